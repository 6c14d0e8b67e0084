// Maps OLE DB provider names onto the backends.
#include "ado/Backend.h"
#include "ado/MensagensAdo.h"

#include <algorithm>

namespace ado::detail {

using mensagens::Texto;

using rtl::String;

namespace {
// A Text cell's 64-bit payload packs three fields. The block index sits above bit 44, the offset
// inside that block takes the 20 bits below it, and the byte length takes the low 24 bits.
constexpr std::size_t kBlockBits = 20;  // positions inside a block
constexpr std::size_t kLengthBits = 24;
}  // namespace

// Copies a text cell's UTF-8 bytes into the current block and records a packed reference to them.
// A text of 2^24 bytes (16 MiB) or more does not fit the length field, so it is decoded and stored
// as a boxed Variant instead.
void ResultSet::addText(const char* utf8, std::size_t bytes) {
    if (bytes >= (std::size_t(1) << kLengthBits)) {  // a text this long is kept whole
        addVariant(rtl::Variant(String::fromUtf8(utf8, qsizetype(bytes))));
        return;
    }
    // A new block starts when there is none yet or the text does not fit in what is left of the
    // current one, and the rest of the old block stays unused. Block sizes double from 4096 bytes
    // up to 1 MiB, but a single longer text gets a block of its own size, so a 3 MB text gets a 3
    // MB block.
    if (blocks_.empty() || blockUsed_ + bytes > blockSize_) {
        // Small results stay small; large ones grow to blocks of 1 MiB.
        blockSize_ = std::max(std::min(std::max<std::size_t>(4096, blockSize_ * 2), std::size_t(1) << kBlockBits), bytes);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));  // filled as cells come
        blockUsed_ = 0;
    }
    std::copy(utf8, utf8 + bytes, blocks_.back().get() + blockUsed_);
    // Example: the block at index 2, offset 100 and length 5 pack to (2 << 44) | (100 << 24) | 5.
    push(Text, (uint64_t(blocks_.size() - 1) << (kBlockBits + kLengthBits)) | (uint64_t(blockUsed_) << kLengthBits) | bytes);
    blockUsed_ += bytes;
}

// Empty and null Variants are stored as Null cells; any other value is copied into boxed_, and the
// cell holds its index there.
void ResultSet::addVariant(const rtl::Variant& v) {
    if (v.IsEmptyOrNull()) { addNull(); return; }
    push(Boxed, boxed_.size());
    boxed_.push_back(v);
}

// Rebuilds a cell's Variant from its type tag. Int, Real and Date payloads hold the raw bits of
// the number. Text unpacks block, offset and length and decodes the UTF-8 again, and Boxed indexes
// boxed_.
rtl::Variant ResultSet::value(int row, int column) const {
    const std::size_t k = index(row, column);
    const uint64_t p = payloads_[k];
    switch (Type(types_[k])) {
    case Null: return rtl::Variant::Null();
    case Int: return rtl::Variant(int64_t(p));
    case Real: return rtl::Variant(std::bit_cast<double>(p));
    case Date: return rtl::Variant::FromDate(std::bit_cast<double>(p));
    case Text: {
        const char* at = blocks_[p >> (kBlockBits + kLengthBits)].get() + ((p >> kLengthBits) & ((uint64_t(1) << kBlockBits) - 1));
        return rtl::Variant(String::fromUtf8(at, qsizetype(p & ((uint64_t(1) << kLengthBits) - 1))));
    }
    case Boxed: break;
    }
    return boxed_[p];
}

// Serves text without building a Variant: Null gives an empty string and Text is decoded directly.
// Every other type returns false, so the caller falls back to value.
bool ResultSet::textAt(int row, int column, String& out) const {
    const std::size_t k = index(row, column);
    switch (Type(types_[k])) {
    case Null: out = String(); return true;
    case Text: {
        const uint64_t p = payloads_[k];
        const char* at = blocks_[p >> (kBlockBits + kLengthBits)].get() + ((p >> kLengthBits) & ((uint64_t(1) << kBlockBits) - 1));
        out = String::fromUtf8(at, qsizetype(p & ((uint64_t(1) << kLengthBits) - 1)));
        return true;
    }
    default: return false;
    }
}

// Null reads as 0, Int and Real convert directly, and Date, Text and Boxed return false.
bool ResultSet::numberAt(int row, int column, double& out) const {
    const std::size_t k = index(row, column);
    switch (Type(types_[k])) {
    case Null: out = 0; return true;
    case Int: out = static_cast<double>(int64_t(payloads_[k])); return true;
    case Real: out = std::bit_cast<double>(payloads_[k]); return true;
    default: return false;
    }
}

// Int cells are read straight from the payload; any other cell goes through its Variant's AsInt64.
int64_t ResultSet::integerAt(int row, int column) const {
    const std::size_t k = index(row, column);
    if (types_[k] == Int) return int64_t(payloads_[k]);
    return value(row, column).AsInt64();
}

// Zero or less means no limit in the ODBC attributes this feeds and is returned as 0. Positive
// values are capped, so ClampTimeout(5000, 3600) gives 3600.
int ClampTimeout(int seconds, int maxSeconds) {
    if (seconds <= 0) return 0;
    return std::min(seconds, maxSeconds);
}

namespace {

// An unset or empty variable yields the default; a set one is decoded with the local 8-bit
// encoding.
String envOr(const char* name, const char* def) {
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString::fromLatin1(def) : QString::fromLocal8Bit(v);
}

// ODBC attribute value, braced when it holds characters the parser would split on.
String odbcValue(const String& v) {
    // Leading or trailing white space also forces braces, so it is kept as part of the value.
    // Inside the braces each } is doubled, so "a;b}" becomes "{a;b}}}".
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}')) ||
        v != v.trimmed()) {
        String e = v;
        e.replace(QLatin1Char('}'), QStringLiteral("}}"));
        return QLatin1Char('{') + e + QLatin1Char('}');
    }
    return v;
}

void add(String& cs, const char* key, const String& value) {
    // Empty values are left out entirely, so no "KEY=;" pair is ever written.
    if (value.isEmpty()) return;
    cs += QString::fromLatin1(key) + QLatin1Char('=') + odbcValue(value) + QLatin1Char(';');
}

// Matches by prefix, case-insensitively and after trimming, so " SQLOLEDB.1" matches "sqloledb".
bool isProvider(const String& provider, std::initializer_list<const char*> prefixes) {
    const String p = provider.trimmed().toLower();
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char* pre) { return p.startsWith(QString::fromLatin1(pre)); });
}

bool isEmulation(const String& provider) { return isProvider(provider, {"oxsqlite"}); }

}  // namespace

// Builds an ODBC connection string from the OLE DB properties of the recognised providers and
// returns an empty string for any other provider. SQL Server providers use the driver named by
// OX_ODBC_SQLSERVER_DRIVER (FreeTDS by default), and Oracle providers use OX_ODBC_ORACLE_DRIVER.
// MSDASQL passes its Extended Properties through, or falls back to a DSN built from Data Source.
String OdbcConnectionString(const TInitString& props) {
    const String provider = props.Value(QStringLiteral("Provider"));
    String cs;
    if (isProvider(provider, {"sqloledb", "sqlncli", "msoledbsql"})) {
        const String driver = envOr("OX_ODBC_SQLSERVER_DRIVER", "FreeTDS");
        add(cs, "DRIVER", driver);
        // "host\instance", "host,port" or "tcp:host,port"
        String server = props.Value(QStringLiteral("Data Source"));
        // Example: "tcp:db1,1433" gives SERVER=db1 and PORT=1433, while "host\instance" has no
        // comma and goes into SERVER whole.
        if (server.startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive)) server = server.mid(4);
        String port;
        const int comma = server.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            port = server.mid(comma + 1).trimmed();
            server = server.left(comma).trimmed();
        }
        if (server == QStringLiteral(".") || server.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0)
            server = QStringLiteral("localhost");
        add(cs, "SERVER", server);
        add(cs, "PORT", port);
        add(cs, "DATABASE", props.Value(QStringLiteral("Initial Catalog")));
        const String integrated = props.Value(QStringLiteral("Integrated Security"));
        if (integrated.compare(QStringLiteral("SSPI"), Qt::CaseInsensitive) == 0 ||
            integrated.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            add(cs, "Trusted_Connection", QStringLiteral("yes"));
        add(cs, "UID", props.Value(QStringLiteral("User ID")));
        add(cs, "PWD", props.Value(QStringLiteral("Password")));
        // ClientCharset is added only when the driver name contains "tds", in any case.
        if (driver.contains(QStringLiteral("tds"), Qt::CaseInsensitive)) add(cs, "ClientCharset", QStringLiteral("UTF-8"));
        return cs;
    }
    if (isProvider(provider, {"oraoledb.oracle", "msdaora"})) {
        add(cs, "DRIVER", envOr("OX_ODBC_ORACLE_DRIVER", "Oracle"));
        add(cs, "DBQ", props.Value(QStringLiteral("Data Source")));
        add(cs, "UID", props.Value(QStringLiteral("User ID")));
        add(cs, "PWD", props.Value(QStringLiteral("Password")));
        return cs;
    }
    if (isProvider(provider, {"msdasql"})) {
        cs = props.Value(QStringLiteral("Extended Properties"));
        // An MSDASQL provider with neither Extended Properties nor Data Source leaves the string
        // empty, which OpenBackend reports with its own message.
        if (cs.isEmpty() && props.Has(QStringLiteral("Data Source"))) {
            add(cs, "DSN", props.Value(QStringLiteral("Data Source")));
            add(cs, "UID", props.Value(QStringLiteral("User ID")));
            add(cs, "PWD", props.Value(QStringLiteral("Password")));
        }
        return cs;
    }
    return String();
}

// Chooses the backend from the Provider property: the emulation for oxsqlite providers, otherwise
// ODBC with the translated connection string. A blank provider, an unrecognised provider and an
// MSDASQL provider without ODBC settings each raise a different message.
std::unique_ptr<Backend> OpenBackend(const OpenOptions& opts) {
    const String provider = opts.props.Value(QStringLiteral("Provider"));
    if (provider.trimmed().isEmpty())
        throw rtl::EOleException(Texto(mensagens::kSemProvedor));
    if (isEmulation(provider)) return OpenEmulation(opts);
    const String cs = OdbcConnectionString(opts.props);
    if (cs.isEmpty()) {
        if (isProvider(provider, {"msdasql"}))
            throw rtl::EOleException(Texto(mensagens::kMsdasqlSemOdbc));
        throw rtl::EOleException(Texto(mensagens::kProvedorNaoEncontrado).arg(provider));
    }
    return OpenOdbc(cs, opts);
}

}  // namespace ado::detail
