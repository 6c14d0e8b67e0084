#include "DataPacket.h"

#include <QtEndian>
#include <climits>
#include <cstring>

namespace data {

namespace {

constexpr char kMagic[4] = {'O', 'X', 'D', 'P'};
constexpr quint16 kVersion = 1;
constexpr int kMaxDepth = 32;

[[noreturn]] void damaged(const char* what) {
    throw EDatabaseError(QStringLiteral("Damaged data packet: %1").arg(QString::fromLatin1(what)));
}

// The packet's bytes, written straight into one buffer (big-endian, as the format says).
class Writer {
public:
    explicit Writer(QByteArray& o) : out(o) {}
    QByteArray& out;
    void raw(const char* p, qsizetype n) { out.append(p, n); }
    void u8(quint8 v) { out.append(static_cast<char>(v)); }
    void u16(quint16 v) { put(v); }
    void u32(quint32 v) { put(v); }
    void i32(qint32 v) { put(static_cast<quint32>(v)); }
    void i64(qint64 v) { put(static_cast<quint64>(v)); }
    void f64(double d) {
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        put(bits);
    }
    // u32 byte length (0xFFFFFFFF for a null text), then UTF-16BE.
    void text(const QString& t) {
        if (t.isNull()) return u32(0xFFFFFFFFu);
        u32(static_cast<quint32>(t.size()) * 2);
        const qsizetype at = out.size();
        out.resize(at + t.size() * 2);
        qToBigEndian<char16_t>(t.utf16(), t.size(), out.data() + at);
    }

private:
    template <typename T>
    void put(T v) {
        char b[sizeof(T)];
        qToBigEndian(v, b);
        out.append(b, sizeof(T));
    }
};

// Reads what Writer wrote; a read past the end leaves ok false and zeros.
class Reader {
public:
    explicit Reader(const QByteArray& b) : p_(b.constData()), end_(b.constData() + b.size()) {}
    bool ok = true;
    qsizetype available() const { return end_ - p_; }
    bool raw(char* to, qsizetype n) {
        if (!need(n)) return false;
        std::memcpy(to, p_, static_cast<size_t>(n));
        p_ += n;
        return true;
    }
    quint8 u8() { return get<quint8>(); }
    quint16 u16() { return get<quint16>(); }
    quint32 u32() { return get<quint32>(); }
    qint32 i32() { return static_cast<qint32>(get<quint32>()); }
    qint64 i64() { return static_cast<qint64>(get<quint64>()); }
    double f64() {
        const quint64 bits = get<quint64>();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    QString text() {
        const quint32 n = u32();
        if (n == 0xFFFFFFFFu || !ok) return QString();
        if (n % 2 != 0 || !need(n)) {
            ok = false;
            return QString();
        }
        QString t(static_cast<qsizetype>(n / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(p_, t.size(), t.data());
        p_ += n;
        return t;
    }

private:
    bool need(qsizetype n) {
        if (ok && n >= 0 && available() >= n) return true;
        ok = false;
        return false;
    }
    template <typename T>
    T get() {
        if (!need(sizeof(T))) return T(0);
        const T v = qFromBigEndian<T>(p_);
        p_ += sizeof(T);
        return v;
    }
    const char* p_;
    const char* end_;
};

void writeValue(Writer& s, const Variant& v) {
    if (const QByteArray* bytes = v.PackedBytes()) {
        s.u8(10);
        s.i32(v.LowBound());
        s.u32(static_cast<quint32>(bytes->size()));
        s.raw(bytes->constData(), bytes->size());
        return;
    }
    if (v.IsArray()) {
        s.u8(9);
        s.i32(v.LowBound());
        s.u32(static_cast<quint32>(v.Count()));
        for (int i = v.LowBound(); i <= v.HighBound(); ++i) writeValue(s, v[i]);
        return;
    }
    switch (v.VarType()) {
    case rtl::varEmpty: s.u8(0); break;
    case rtl::varNull: s.u8(1); break;
    case rtl::varBoolean: s.u8(2); s.u8(v.AsBoolean() ? 1 : 0); break;
    case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte: case rtl::varWord:
        s.u8(3);
        s.i32(v.AsInteger());
        break;
    case rtl::varLongWord: case rtl::varInt64: case rtl::varUInt64: s.u8(4); s.i64(v.AsInt64()); break;
    case rtl::varSingle: case rtl::varDouble: s.u8(5); s.f64(v.AsDouble()); break;
    case rtl::varCurrency: s.u8(6); s.f64(v.AsDouble()); break;
    case rtl::varDate: s.u8(7); s.f64(v.AsDouble()); break;
    default: s.u8(8); s.text(v.AsString()); break;
    }
}

// The high bound low + count - 1 must be an int too.
bool boundsFit(qint32 low, quint32 count) {
    const qint64 high = static_cast<qint64>(low) + count - 1;
    return high >= INT_MIN && high <= INT_MAX;
}

Variant readValue(Reader& s, int depth) {
    switch (s.u8()) {
    case 0: return Variant();
    case 1: return Variant::Null();
    case 2: return Variant(s.u8() != 0);
    case 3: return Variant(static_cast<int>(s.i32()));
    case 4: return Variant(static_cast<int64_t>(s.i64()));
    case 5: return Variant(s.f64());
    case 6: return Variant::FromCurrency(s.f64());
    case 7: {
        const double d = s.f64();
        if (s.ok && !rtl::IsValidDateTime(d)) damaged("date out of range");
        return Variant::FromDate(d);
    }
    case 8: return Variant(s.text());
    case 9: {
        if (depth > kMaxDepth) damaged("arrays nested too deep");
        const qint32 low = s.i32();
        const quint32 count = s.u32();
        if (!s.ok || count > static_cast<quint64>(s.available()) || !boundsFit(low, count)) damaged("bad array");
        if (count == 0) return Variant::CreateArray(low, low - 1);
        Variant a = Variant::CreateArray(low, low + static_cast<int>(count) - 1);
        for (quint32 i = 0; i < count; ++i) a[low + static_cast<int>(i)] = readValue(s, depth + 1);
        return a;
    }
    case 10: {
        const qint32 low = s.i32();
        const quint32 count = s.u32();
        if (!s.ok || count > static_cast<quint64>(s.available()) || !boundsFit(low, count)) damaged("bad byte array");
        QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
        s.raw(bytes.data(), bytes.size());
        return Variant::FromBytes(bytes, low);
    }
    default:
        if (!s.ok) damaged("truncated");
        damaged("unknown value tag");
    }
}

void writeAttributes(Writer& s, const TAttributes& a) {
    s.u32(static_cast<quint32>(a.size()));
    for (const auto& [name, value] : a) {
        s.text(name);
        writeValue(s, value);
    }
}

TAttributes readAttributes(Reader& s) {
    const quint32 n = s.u32();
    if (!s.ok || n > static_cast<quint64>(s.available())) damaged("bad attribute count");
    TAttributes out;
    for (quint32 i = 0; i < n; ++i) {
        QString name = s.text();
        out.emplace_back(std::move(name), readValue(s, 0));
    }
    return out;
}

}  // namespace

int TDataPacket::FieldIndex(const String& name) const {
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

Variant FindAttribute(const TAttributes& a, const String& name) {
    for (const auto& [n, v] : a)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return Variant();
}

void PutAttribute(TAttributes& a, const String& name, const Variant& value) {
    for (auto& [n, v] : a)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    a.emplace_back(name, value);
}

TPacketWriter::TPacketWriter(const TAttributes& attributes, const std::vector<TPacketField>& fields)
    : width_(fields.size()) {
    Writer s(out_);
    s.raw(kMagic, 4);
    s.u16(kVersion);
    writeAttributes(s, attributes);
    s.u32(static_cast<quint32>(fields.size()));
    for (const TPacketField& f : fields) {
        const quint32 flags = (f.Required ? 1u : 0u) | (f.ReadOnly ? 2u : 0u) | (f.ProviderFlags << 8);
        s.text(f.Name);
        s.u16(static_cast<quint16>(f.DataType));
        s.i32(f.Size);
        s.u32(flags);
        writeAttributes(s, f.Attributes);
    }
    countAt_ = out_.size();
    s.u32(0);  // the row count, written by Finish
}

void TPacketWriter::AddRow(TUpdateStatus status, int64_t rowId, const std::vector<Variant>& values,
                           const std::vector<Variant>& original) {
    Writer s(out_);
    s.u8(static_cast<quint8>(status));
    s.i64(rowId);
    for (size_t i = 0; i < width_; ++i) writeValue(s, i < values.size() ? values[i] : Variant::Null());
    if (status == usModified)
        for (size_t i = 0; i < width_; ++i) writeValue(s, i < original.size() ? original[i] : Variant::Null());
    ++rows_;
}

QByteArray TPacketWriter::Finish() {
    qToBigEndian(static_cast<quint32>(rows_), out_.data() + countAt_);
    return std::move(out_);
}

QByteArray TDataPacket::Encode() const {
    TPacketWriter w(Attributes, Fields);
    for (const TPacketRow& r : Rows) w.AddRow(r.Status, r.RowId, r.Values, r.Original);
    return w.Finish();
}

TDataPacket TDataPacket::Decode(const QByteArray& bytes) {
    Reader s(bytes);
    char magic[4] = {};
    if (!s.raw(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) damaged("not a data packet");
    if (s.u16() != kVersion) damaged("unknown version");
    TDataPacket p;
    p.Attributes = readAttributes(s);
    const quint32 nf = s.u32();
    if (!s.ok || nf > static_cast<quint64>(s.available())) damaged("bad field count");
    for (quint32 i = 0; i < nf; ++i) {
        TPacketField f;
        f.Name = s.text();
        const quint16 type = s.u16();
        const qint32 size = s.i32();
        const quint32 flags = s.u32();
        if (!s.ok) damaged("truncated");
        if (type > ftOraInterval) damaged("unknown field type");
        f.DataType = static_cast<TFieldType>(type);
        f.Size = size;
        f.Required = flags & 1u;
        f.ReadOnly = flags & 2u;
        f.ProviderFlags = flags >> 8;
        f.Attributes = readAttributes(s);
        p.Fields.push_back(std::move(f));
    }
    const quint32 nr = s.u32();
    if (!s.ok || nr > static_cast<quint64>(s.available())) damaged("bad row count");
    p.Rows.reserve(nr);
    for (quint32 i = 0; i < nr; ++i) {
        TPacketRow r;
        const quint8 status = s.u8();
        const qint64 id = s.i64();
        if (status > usDeleted) damaged("bad row status");
        r.Status = static_cast<TUpdateStatus>(status);
        r.RowId = id;
        r.Values.reserve(nf);
        for (quint32 k = 0; k < nf; ++k) r.Values.push_back(readValue(s, 0));
        if (r.Status == usModified)
            for (quint32 k = 0; k < nf; ++k) r.Original.push_back(readValue(s, 0));
        if (!s.ok) damaged("truncated");
        p.Rows.push_back(std::move(r));
    }
    if (!s.ok) damaged("truncated");
    return p;
}

Variant TDataPacket::BytesToVariant(const QByteArray& bytes) {
    if (bytes.isEmpty()) return Variant::Null();
    return Variant::FromBytes(bytes);
}

QByteArray TDataPacket::VariantToBytes(const Variant& v) {
    if (const QByteArray* bytes = v.PackedBytes()) return *bytes;
    QByteArray out;
    if (v.IsArray()) {
        // Straight over the items: indexing builds an index list per element.
        const auto& items = v.ArrayData()->items;
        out.resize(static_cast<qsizetype>(items.size()));
        char* p = out.data();
        for (const Variant& b : items) *p++ = static_cast<char>(b.AsInt64() & 0xFF);
    } else if (v.IsString()) {
        out = v.AsString().toLatin1();
    }
    return out;
}

}  // namespace data
