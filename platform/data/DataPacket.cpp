#include "DataPacket.h"

#include <QDataStream>
#include <QIODevice>
#include <cstring>

namespace data {

namespace {

constexpr char kMagic[4] = {'O', 'X', 'D', 'P'};
constexpr quint16 kVersion = 1;
constexpr int kMaxDepth = 32;

[[noreturn]] void damaged(const char* what) {
    throw EDatabaseError(QStringLiteral("Damaged data packet: %1").arg(QString::fromLatin1(what)));
}

void writeValue(QDataStream& s, const Variant& v) {
    if (v.IsArray()) {
        s << quint8(9) << qint32(v.LowBound()) << quint32(v.Count());
        for (int i = v.LowBound(); i <= v.HighBound(); ++i) writeValue(s, v[i]);
        return;
    }
    switch (v.VarType()) {
    case rtl::varEmpty: s << quint8(0); break;
    case rtl::varNull: s << quint8(1); break;
    case rtl::varBoolean: s << quint8(2) << quint8(v.AsBoolean() ? 1 : 0); break;
    case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte: case rtl::varWord:
        s << quint8(3) << qint32(v.AsInteger());
        break;
    case rtl::varLongWord: case rtl::varInt64: case rtl::varUInt64: s << quint8(4) << qint64(v.AsInt64()); break;
    case rtl::varSingle: case rtl::varDouble: s << quint8(5) << v.AsDouble(); break;
    case rtl::varCurrency: s << quint8(6) << v.AsDouble(); break;
    case rtl::varDate: s << quint8(7) << v.AsDouble(); break;
    default: s << quint8(8) << v.AsString(); break;
    }
}

Variant readValue(QDataStream& s, int depth) {
    quint8 tag = 0;
    s >> tag;
    switch (tag) {
    case 0: return Variant();
    case 1: return Variant::Null();
    case 2: { quint8 b = 0; s >> b; return Variant(b != 0); }
    case 3: { qint32 i = 0; s >> i; return Variant(static_cast<int>(i)); }
    case 4: { qint64 i = 0; s >> i; return Variant(static_cast<int64_t>(i)); }
    case 5: { double d = 0; s >> d; return Variant(d); }
    case 6: { double d = 0; s >> d; return Variant::FromCurrency(d); }
    case 7: {
        double d = 0;
        s >> d;
        if (s.status() == QDataStream::Ok && !rtl::IsValidDateTime(d)) damaged("date out of range");
        return Variant::FromDate(d);
    }
    case 8: { QString t; s >> t; return Variant(t); }
    case 9: {
        if (depth > kMaxDepth) damaged("arrays nested too deep");
        qint32 low = 0;
        quint32 count = 0;
        s >> low >> count;
        if (s.status() != QDataStream::Ok || count > static_cast<quint32>(s.device()->bytesAvailable())) damaged("bad array");
        if (count == 0) return Variant::CreateArray(low, low - 1);
        Variant a = Variant::CreateArray(low, low + static_cast<int>(count) - 1);
        for (quint32 i = 0; i < count; ++i) a[low + static_cast<int>(i)] = readValue(s, depth + 1);
        return a;
    }
    default: damaged("unknown value tag");
    }
}

void writeAttributes(QDataStream& s, const TAttributes& a) {
    s << quint32(a.size());
    for (const auto& [name, value] : a) {
        s << name;
        writeValue(s, value);
    }
}

TAttributes readAttributes(QDataStream& s) {
    quint32 n = 0;
    s >> n;
    if (s.status() != QDataStream::Ok || n > static_cast<quint32>(s.device()->bytesAvailable())) damaged("bad attribute count");
    TAttributes out;
    for (quint32 i = 0; i < n; ++i) {
        QString name;
        s >> name;
        out.emplace_back(name, readValue(s, 0));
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

QByteArray TDataPacket::Encode() const {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    s.writeRawData(kMagic, 4);
    s << kVersion;
    writeAttributes(s, Attributes);
    s << quint32(Fields.size());
    for (const TPacketField& f : Fields) {
        const quint32 flags = (f.Required ? 1u : 0u) | (f.ReadOnly ? 2u : 0u) | (f.ProviderFlags << 8);
        s << f.Name << quint16(f.DataType) << qint32(f.Size) << flags;
        writeAttributes(s, f.Attributes);
    }
    s << quint32(Rows.size());
    const size_t width = Fields.size();
    for (const TPacketRow& r : Rows) {
        s << quint8(r.Status) << qint64(r.RowId);
        for (size_t i = 0; i < width; ++i) writeValue(s, i < r.Values.size() ? r.Values[i] : Variant::Null());
        if (r.Status == usModified)
            for (size_t i = 0; i < width; ++i) writeValue(s, i < r.Original.size() ? r.Original[i] : Variant::Null());
    }
    return out;
}

TDataPacket TDataPacket::Decode(const QByteArray& bytes) {
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    char magic[4] = {};
    if (s.readRawData(magic, 4) != 4 || std::memcmp(magic, kMagic, 4) != 0) damaged("not a data packet");
    quint16 version = 0;
    s >> version;
    if (version != kVersion) damaged("unknown version");
    TDataPacket p;
    p.Attributes = readAttributes(s);
    quint32 nf = 0;
    s >> nf;
    if (s.status() != QDataStream::Ok || nf > static_cast<quint32>(s.device()->bytesAvailable())) damaged("bad field count");
    for (quint32 i = 0; i < nf; ++i) {
        TPacketField f;
        quint16 type = 0;
        qint32 size = 0;
        quint32 flags = 0;
        s >> f.Name >> type >> size >> flags;
        if (type > ftOraInterval) damaged("unknown field type");
        f.DataType = static_cast<TFieldType>(type);
        f.Size = size;
        f.Required = flags & 1u;
        f.ReadOnly = flags & 2u;
        f.ProviderFlags = flags >> 8;
        f.Attributes = readAttributes(s);
        p.Fields.push_back(std::move(f));
    }
    quint32 nr = 0;
    s >> nr;
    if (s.status() != QDataStream::Ok || nr > static_cast<quint32>(s.device()->bytesAvailable())) damaged("bad row count");
    p.Rows.reserve(nr);
    for (quint32 i = 0; i < nr; ++i) {
        TPacketRow r;
        quint8 status = 0;
        qint64 id = 0;
        s >> status >> id;
        if (status > usDeleted) damaged("bad row status");
        r.Status = static_cast<TUpdateStatus>(status);
        r.RowId = id;
        r.Values.reserve(nf);
        for (quint32 k = 0; k < nf; ++k) r.Values.push_back(readValue(s, 0));
        if (r.Status == usModified)
            for (quint32 k = 0; k < nf; ++k) r.Original.push_back(readValue(s, 0));
        if (s.status() != QDataStream::Ok) damaged("truncated");
        p.Rows.push_back(std::move(r));
    }
    if (s.status() != QDataStream::Ok) damaged("truncated");
    return p;
}

Variant TDataPacket::BytesToVariant(const QByteArray& bytes) {
    if (bytes.isEmpty()) return Variant::Null();
    Variant v = Variant::CreateArray(0, static_cast<int>(bytes.size()) - 1, rtl::varByte);
    for (int i = 0; i < bytes.size(); ++i) v[i] = Variant::Typed(rtl::varByte, static_cast<unsigned char>(bytes[i]));
    return v;
}

QByteArray TDataPacket::VariantToBytes(const Variant& v) {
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
