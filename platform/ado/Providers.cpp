// Maps OLE DB provider names onto the backends.
#include "ado/Backend.h"

#include <algorithm>

namespace ado::detail {

using rtl::String;

void ResultSet::addText(const char16_t* text, std::size_t length) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (blocks_.empty() || blockUsed_ + length > blockSize_) {
        blockSize_ = std::max(kBlock, length);
        blocks_.push_back(std::make_unique<char16_t[]>(blockSize_));
        blockUsed_ = 0;
    }
    std::copy(text, text + length, blocks_.back().get() + blockUsed_);
    Cell c{Cell::Text, uint32_t(length), {0}};
    c.t = {uint32_t(blocks_.size() - 1), uint32_t(blockUsed_)};
    blockUsed_ += length;
    cells_.push_back(c);
}

void ResultSet::addVariant(const rtl::Variant& v) {
    if (v.IsEmptyOrNull()) { addNull(); return; }
    Cell c{Cell::Boxed, 0, {0}};
    c.boxed = boxed_.size();
    boxed_.push_back(v);
    cells_.push_back(c);
}

rtl::Variant ResultSet::value(int row, int column) const {
    const Cell& c = at(row, column);
    switch (c.type) {
    case Cell::Null: return rtl::Variant::Null();
    case Cell::Int: return rtl::Variant(c.i);
    case Cell::Real: return rtl::Variant(c.d);
    case Cell::Date: return rtl::Variant::FromDate(c.d);
    case Cell::Text: return rtl::Variant(String(reinterpret_cast<const QChar*>(blocks_[c.t.block].get() + c.t.pos), qsizetype(c.length)));
    case Cell::Boxed: break;
    }
    return boxed_[c.boxed];
}

int64_t ResultSet::integerAt(int row, int column) const {
    const Cell& c = at(row, column);
    if (c.type == Cell::Int) return c.i;
    return value(row, column).AsInt64();
}

int ClampTimeout(int seconds, int maxSeconds) {
    if (seconds <= 0) return 0;
    return std::min(seconds, maxSeconds);
}

namespace {

String envOr(const char* name, const char* def) {
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString::fromLatin1(def) : QString::fromLocal8Bit(v);
}

// ODBC attribute value, braced when it holds characters the parser would split on.
String odbcValue(const String& v) {
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}')) ||
        v != v.trimmed()) {
        String e = v;
        e.replace(QLatin1Char('}'), QStringLiteral("}}"));
        return QLatin1Char('{') + e + QLatin1Char('}');
    }
    return v;
}

void add(String& cs, const char* key, const String& value) {
    if (value.isEmpty()) return;
    cs += QString::fromLatin1(key) + QLatin1Char('=') + odbcValue(value) + QLatin1Char(';');
}

bool isProvider(const String& provider, std::initializer_list<const char*> prefixes) {
    const String p = provider.trimmed().toLower();
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char* pre) { return p.startsWith(QString::fromLatin1(pre)); });
}

bool isEmulation(const String& provider) { return isProvider(provider, {"oxsqlite"}); }

}  // namespace

String OdbcConnectionString(const TInitString& props) {
    const String provider = props.Value(QStringLiteral("Provider"));
    String cs;
    if (isProvider(provider, {"sqloledb", "sqlncli", "msoledbsql"})) {
        const String driver = envOr("OX_ODBC_SQLSERVER_DRIVER", "FreeTDS");
        add(cs, "DRIVER", driver);
        // "host\instance", "host,port" or "tcp:host,port"
        String server = props.Value(QStringLiteral("Data Source"));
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
        if (cs.isEmpty() && props.Has(QStringLiteral("Data Source"))) {
            add(cs, "DSN", props.Value(QStringLiteral("Data Source")));
            add(cs, "UID", props.Value(QStringLiteral("User ID")));
            add(cs, "PWD", props.Value(QStringLiteral("Password")));
        }
        return cs;
    }
    return String();
}

std::unique_ptr<Backend> OpenBackend(const OpenOptions& opts) {
    const String provider = opts.props.Value(QStringLiteral("Provider"));
    if (provider.trimmed().isEmpty())
        throw rtl::EOleException(QStringLiteral("No provider was named for the connection."));
    if (isEmulation(provider)) return OpenEmulation(opts);
    const String cs = OdbcConnectionString(opts.props);
    if (cs.isEmpty()) {
        if (isProvider(provider, {"msdasql"}))
            throw rtl::EOleException(QStringLiteral("Provider MSDASQL needs an ODBC connection string in Extended Properties."));
        throw rtl::EOleException(QStringLiteral("Provider cannot be found. It may not be properly installed. (%1)").arg(provider));
    }
    return OpenOdbc(cs, opts);
}

}  // namespace ado::detail
