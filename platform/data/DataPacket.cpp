#include "DataPacket.h"
#include "MensagensDados.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <stdexcept>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace data {

namespace {

constexpr char kMagic[4] = {'O', 'X', 'D', 'P'};
constexpr quint16 kVersion = 1;
constexpr int kMaxDepth = 32;

[[noreturn]] void damaged(const char* what) {
    throw EDatabaseError(mensagens::Texto(mensagens::kPacoteDanificado).arg(mensagens::Texto(what)));
}

// The packet's bytes, written straight into one buffer (big-endian, as the format says).
// The buffer runs ahead of the bytes written (used), so a value costs no resize;
// whoever owns it cuts it to used at the end.
class Writer {
public:
    Writer(QByteArray& o, qsizetype& u) : out(o), used(u) {}
    QByteArray& out;
    qsizetype& used;
    // Room for n more bytes at the end, to be written at once.
    char* grow(qsizetype n) {
        const qsizetype at = used;
        if (at + n > out.size()) out.resize(std::max<qsizetype>(at + n, 2 * out.size()));
        used = at + n;
        return out.data() + at;
    }
    void raw(const char* p, qsizetype n) {
        if (n > 0) std::memcpy(grow(n), p, static_cast<size_t>(n));
    }
    void u8(quint8 v) { *grow(1) = static_cast<char>(v); }
    // A tag byte and a big-endian value, in one step.
    template <typename T>
    void tagged(quint8 tag, T v) {
        char* o = grow(1 + sizeof(T));
        *o = static_cast<char>(tag);
        qToBigEndian(v, o + 1);
    }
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
        char* o = grow(4 + t.size() * 2);
        qToBigEndian(static_cast<quint32>(t.size()) * 2, o);
        qToBigEndian<char16_t>(reinterpret_cast<const char16_t*>(t.constData()), t.size(), o + 4);
    }

private:
    template <typename T>
    void put(T v) {
        qToBigEndian(v, grow(sizeof(T)));
    }
};

// Reads what Writer wrote; a read past the end leaves ok false and zeros.
class Reader {
public:
    explicit Reader(const QByteArray& b) : p_(b.constData()), end_(b.constData() + b.size()) {}
    Reader(const char* p, const char* end) : p_(p), end_(end) {}
    bool ok = true;
    const char* here() const { return p_; }
    qsizetype available() const { return end_ - p_; }
    bool raw(char* to, qsizetype n) {
        if (!need(n)) return false;
        std::memcpy(to, p_, static_cast<size_t>(n));
        p_ += n;
        return true;
    }
    // n bytes where they lie, skipped; null (and ok false) past the end.
    const char* take(qsizetype n) {
        if (!need(n)) return nullptr;
        const char* at = p_;
        p_ += n;
        return at;
    }
    qsizetype offset(const char* base) const { return p_ - base; }
    void seek(const char* base, qsizetype at) { p_ = base + at; }
    // Past bytes already checked to be there (skipPlain).
    void skipTo(const char* p) { p_ = p; }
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

Variant readValue(Reader& s, int depth);

// The value after its tag.
Variant readTagged(Reader& s, quint8 tag, int depth) {
    switch (tag) {
    case 0: return Variant();
    case 1: return Variant::Null();
    case 2: return Variant(s.u8() != 0);
    case 3: return Variant(static_cast<int>(s.i32()));
    case 4: return Variant(static_cast<int64_t>(s.i64()));
    case 5: return Variant(s.f64());
    case 6: return Variant::FromCurrency(s.f64());
    case 7: {
        const double d = s.f64();
        if (s.ok && !rtl::IsValidDateTime(d)) damaged(mensagens::kPacoteDataForaFaixa);
        return Variant::FromDate(d);
    }
    case 8: return Variant(s.text());
    case 9: {
        if (depth > kMaxDepth) damaged(mensagens::kPacoteAninhado);
        const qint32 low = s.i32();
        const quint32 count = s.u32();
        if (!s.ok || count > static_cast<quint64>(s.available()) || !boundsFit(low, count)) damaged(mensagens::kPacoteMatriz);
        if (count == 0) return Variant::CreateArray(low, low - 1);
        Variant a = Variant::CreateArray(low, low + static_cast<int>(count) - 1);
        for (quint32 i = 0; i < count; ++i) a[low + static_cast<int>(i)] = readValue(s, depth + 1);
        return a;
    }
    case 10: {
        const qint32 low = s.i32();
        const quint32 count = s.u32();
        if (!s.ok || count > static_cast<quint64>(s.available()) || !boundsFit(low, count)) damaged(mensagens::kPacoteBytes);
        QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
        s.raw(bytes.data(), bytes.size());
        return Variant::FromBytes(bytes, low);
    }
    default:
        if (!s.ok) damaged(mensagens::kPacoteTruncado);
        damaged(mensagens::kPacoteMarcaValor);
    }
}

Variant readValue(Reader& s, int depth) { return readTagged(s, s.u8(), depth); }

void writeAttributes(Writer& s, const TAttributes& a) {
    s.u32(static_cast<quint32>(a.size()));
    for (const auto& [name, value] : a) {
        s.text(name);
        writeValue(s, value);
    }
}

TAttributes readAttributes(Reader& s) {
    const quint32 n = s.u32();
    if (!s.ok || n > static_cast<quint64>(s.available())) damaged(mensagens::kPacoteAtributos);
    TAttributes out;
    for (quint32 i = 0; i < n; ++i) {
        QString name = s.text();
        out.emplace_back(std::move(name), readValue(s, 0));
    }
    return out;
}

// Magic, version, attributes and fields; leaves s at the row count.
void readHeader(Reader& s, TAttributes& attributes, std::vector<TPacketField>& fields) {
    char magic[4] = {};
    if (!s.raw(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) damaged(mensagens::kPacoteNaoE);
    if (s.u16() != kVersion) damaged(mensagens::kPacoteVersao);
    attributes = readAttributes(s);
    const quint32 nf = s.u32();
    if (!s.ok || nf > static_cast<quint64>(s.available())) damaged(mensagens::kPacoteCampos);
    for (quint32 i = 0; i < nf; ++i) {
        TPacketField f;
        f.Name = s.text();
        const quint16 type = s.u16();
        const qint32 size = s.i32();
        const quint32 flags = s.u32();
        if (!s.ok) damaged(mensagens::kPacoteTruncado);
        if (type > ftOraInterval) damaged(mensagens::kPacoteTipoCampo);
        f.DataType = static_cast<TFieldType>(type);
        f.Size = size;
        f.Required = flags & 1u;
        f.ReadOnly = flags & 2u;
        f.ProviderFlags = flags >> 8;
        f.Attributes = readAttributes(s);
        fields.push_back(std::move(f));
    }
}

// A row's update status and id.
void readRowHead(Reader& s, TUpdateStatus& status, int64_t& id) {
    const quint8 st = s.u8();
    id = s.i64();
    if (!s.ok) damaged(mensagens::kPacoteTruncado);
    if (st > usDeleted) damaged(mensagens::kPacoteSituacaoLinha);
    status = static_cast<TUpdateStatus>(st);
}

quint32 readRowCount(Reader& s) {
    const quint32 nr = s.u32();
    if (!s.ok || nr > static_cast<quint64>(s.available())) damaged(mensagens::kPacoteLinhas);
    return nr;
}

// One value of a row as found in the bytes: a scalar as its type and eight
// bytes, a text where its UTF-16BE characters lie, an array already read.
struct Cell {
    rtl::TVarType type = rtl::varNull;
    uint64_t bits = 0;
    const char* chars = nullptr;  // a text's characters; null for a null text
    quint32 length = 0;           // characters
    int array = -1;               // index into the row's arrays
};

template <typename T>
uint64_t bitsOf(T v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof(T));
    return b;
}

// Reads one value into c, checking it as readValue does.
void readCell(Reader& s, Cell& c, std::vector<Variant>& arrays) {
    c = Cell{};
    const quint8 tag = s.u8();
    switch (tag) {
    case 0: c.type = rtl::varEmpty; break;
    case 1: break;
    case 2: c.type = rtl::varBoolean; c.bits = s.u8() != 0 ? 1 : 0; break;
    case 3: c.type = rtl::varInteger; c.bits = static_cast<uint64_t>(static_cast<int64_t>(s.i32())); break;
    case 4: c.type = rtl::varInt64; c.bits = static_cast<uint64_t>(s.i64()); break;
    case 5: c.type = rtl::varDouble; c.bits = bitsOf(s.f64()); break;
    case 6: {
        const Variant v = Variant::FromCurrency(s.f64());
        c.type = v.VarType();
        c.bits = v.RawBits();
        break;
    }
    case 7: {
        const double d = s.f64();
        if (s.ok && !rtl::IsValidDateTime(d)) damaged(mensagens::kPacoteDataForaFaixa);
        c.type = rtl::varDate;
        c.bits = bitsOf(d);
        break;
    }
    case 8: {
        c.type = rtl::varUString;
        const quint32 bytes = s.u32();
        if (bytes == 0xFFFFFFFFu || !s.ok) break;  // a null text (or cut short: raised below)
        if (bytes % 2 != 0) {
            s.ok = false;
            break;
        }
        c.chars = s.take(bytes);
        c.length = bytes / 2;
        break;
    }
    default:
        if (!s.ok) damaged(mensagens::kPacoteTruncado);
        c.array = static_cast<int>(arrays.size());
        arrays.push_back(readTagged(s, tag, 0));
        c.type = arrays.back().VarType();
        break;
    }
    if (!s.ok) damaged(mensagens::kPacoteTruncado);
}

// Reads a row's n values into cells.
void scanValues(Reader& s, quint32 n, std::vector<Cell>& cells, std::vector<Variant>& arrays) {
    cells.resize(n);
    for (quint32 k = 0; k < n; ++k) readCell(s, cells[k], arrays);
}

// Steps over a row's n values where each is a plain scalar or text, checked
// as readCell checks it; false, with s left where it was, at anything else
// (currency, an array, a damaged value): readCell then reads the row and
// raises what it finds. A row read in place needs no more: its records read
// their values from the bytes.
bool skipPlain(Reader& s, quint32 n) {
    const char* p = s.here();
    const qsizetype left = s.available();
    const char* end = p + left;
    for (quint32 k = 0; k < n; ++k) {
        if (p >= end) return false;
        const qsizetype room = end - p;
        switch (static_cast<quint8>(*p)) {
        case 0: case 1: p += 1; break;
        case 2:
            if (room < 2) return false;
            p += 2;
            break;
        case 3:
            if (room < 5) return false;
            p += 5;
            break;
        case 4: case 5:
            if (room < 9) return false;
            p += 9;
            break;
        case 7:
            if (room < 9 || !rtl::IsValidDateTime(std::bit_cast<double>(qFromBigEndian<quint64>(p + 1)))) return false;
            p += 9;
            break;
        case 8: {
            if (room < 5) return false;
            const quint32 bytes = qFromBigEndian<quint32>(p + 1);
            p += 5;
            if (bytes == 0xFFFFFFFFu) break;
            if (bytes % 2 != 0 || bytes > static_cast<quint64>(end - p)) return false;
            p += bytes;
            break;
        }
        default: return false;
        }
    }
    s.skipTo(p);
    return true;
}

// Where the values of the row last read in place begin, as far as they were
// stepped over: reading a row's fields one by one then walks it once, not once
// per field. One per thread, so readers on other threads never share it; plain
// data, so it has nothing to destroy when its thread ends.
struct RowWalk {
    static constexpr int kKept = 64;  // values past these are stepped over from the last kept
    uint64_t serial = 0;
    const char* row = nullptr;
    int known = 0;         // values whose offsets are in at
    quint32 at[kKept]{};   // at[j]: offset of value j from the row's start
};
// Initial-exec: the library is loaded with the program, so the walk is found
// at a fixed offset from the thread pointer instead of through a lookup call
// at every read.
[[gnu::tls_model("initial-exec")]] thread_local RowWalk lastWalk;

// Past the value p stands on, in a row read in place: such a row was checked
// whole when first read and holds no array, so its tags alone give the sizes.
[[gnu::always_inline]] inline const char* pastPlaced(const char* p) {
    switch (static_cast<quint8>(*p)) {
    case 0: case 1: return p + 1;
    case 2: return p + 2;
    case 3: return p + 5;
    case 8: {
        const quint32 n = qFromBigEndian<quint32>(p + 1);
        return p + 5 + (n == 0xFFFFFFFFu ? 0 : n);
    }
    default: return p + 9;
    }
}

// Where value k of a row read in place begins. A row met for the first time
// is walked at once as far as the values its records read, so reading its
// fields one by one costs no step each.
const char* walkTo(const TPackedSource& source, const char* row, int k) {
    RowWalk& w = lastWalk;
    int last = k;
    if (w.row != row || w.serial != source.serial) {
        w.serial = source.serial;
        w.row = row;
        w.at[0] = 0;
        w.known = 1;
        last = std::max(last, std::min(source.LastFrom(), RowWalk::kKept - 1));
    }
    if (last < w.known) return row + w.at[k];
    const char* p = row + w.at[w.known - 1];
    const char* atK = k < w.known ? row + w.at[k] : nullptr;
    for (int j = w.known - 1; j < last; ++j) {
        if (j == k) atK = p;
        p = pastPlaced(p);
        if (j + 1 < RowWalk::kKept) w.at[j + 1] = static_cast<quint32>(p - row);
    }
    w.known = std::max(w.known, std::min(last + 1, RowWalk::kKept));
    return atK ? atK : p;  // k is the last value walked, or one before it
}

// The same, without a call when the walk already went past k (the usual read
// of a row's fields one by one, each asked whether it is null first). A
// source's serial is never another's, so it alone tells the sources apart.
inline const char* cellAt(const TPackedSource& source, const char* row, int k) {
    const RowWalk& w = lastWalk;
    if (w.row == row && w.serial == source.serial && k < w.known) return row + w.at[k];
    return walkTo(source, row, k);
}

// The cells laid out in slots: slot i takes cell from[i] (-1 or absent: Null).
TPackedValues packCells(const std::vector<Cell>& cells, const std::vector<Variant>& arrays, const std::vector<int>& from) {
    size_t chars = 0;
    for (int k : from)
        if (k >= 0 && static_cast<size_t>(k) < cells.size() && cells[static_cast<size_t>(k)].chars)
            chars += cells[static_cast<size_t>(k)].length;
    TPackedValues::Builder b(from.size(), chars);
    for (size_t i = 0; i < from.size(); ++i) {
        const int k = from[i];
        if (k < 0 || static_cast<size_t>(k) >= cells.size()) continue;
        const Cell& c = cells[static_cast<size_t>(k)];
        if (c.array >= 0) b.array(i, arrays[static_cast<size_t>(c.array)]);
        else if (c.type != rtl::varUString) b.scalar(i, c.type, c.bits);
        else if (!c.chars) b.nullText(i);
        else qFromBigEndian<char16_t>(c.chars, c.length, b.text(i, c.length));
    }
    return b.take();
}

}  // namespace

int FieldIndexOf(const std::vector<TPacketField>& fields, const String& name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

int TDataPacket::FieldIndex(const String& name) const { return FieldIndexOf(Fields, name); }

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
    Writer s(out_, used_);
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
    countAt_ = used_;
    s.u32(0);  // the row count, written by Finish
}

TPacketWriter::TPacketWriter(const QByteArray& header, size_t fieldCount)
    : out_(header), used_(header.size()), countAt_(header.size()), width_(fieldCount) {
    Writer s(out_, used_);
    s.u32(0);
}

void TPacketWriter::AddRow(TUpdateStatus status, int64_t rowId, const std::vector<Variant>& values,
                           const std::vector<Variant>& original) {
    if (inRow_) throw std::logic_error("a row begun inside another");
    Writer s(out_, used_);
    s.u8(static_cast<quint8>(status));
    s.i64(rowId);
    for (size_t i = 0; i < width_; ++i) writeValue(s, i < values.size() ? values[i] : Variant::Null());
    if (status == usModified)
        for (size_t i = 0; i < width_; ++i) writeValue(s, i < original.size() ? original[i] : Variant::Null());
    ++rows_;
}

void TPacketWriter::BeginRow(TUpdateStatus status, int64_t rowId) {
    if (inRow_ || status == usModified) throw std::logic_error("a row begun inside another, or a modified row without originals");
    Writer(out_, used_).tagged(static_cast<quint8>(status), static_cast<quint64>(rowId));
    inRow_ = true;
    cells_ = 0;
}

void TPacketWriter::cell() {
    if (!inRow_ || cells_ >= width_) throw std::logic_error("a value outside a row, or more values than fields");
    ++cells_;
}

void TPacketWriter::AddNull() {
    cell();
    *Writer(out_, used_).grow(1) = char(1);
}

void TPacketWriter::AddInteger(int64_t v) {
    cell();
    Writer s(out_, used_);
    if (v >= INT32_MIN && v <= INT32_MAX) s.tagged(3, static_cast<quint32>(static_cast<qint32>(v)));
    else s.tagged(4, static_cast<quint64>(v));
}

void TPacketWriter::AddDouble(double v) {
    cell();
    Writer(out_, used_).tagged(5, std::bit_cast<quint64>(v));
}

void TPacketWriter::AddDate(double d) {
    cell();
    Writer(out_, used_).tagged(7, std::bit_cast<quint64>(d));
}

namespace {
// Latin-1 bytes as UTF-16BE: a zero byte before each, sixteen at a time.
void widen(const char* in, qsizetype n, char* o) {
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), _mm_unpacklo_epi8(zero, x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i + 16), _mm_unpackhi_epi8(zero, x));
    }
    if (i + 8 <= n) {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), _mm_unpacklo_epi8(zero, x));
        i += 8;
    }
#endif
    for (; i < n; ++i) {
        o[2 * i] = 0;
        o[2 * i + 1] = in[i];
    }
}

// No byte with the high bit set, eight at a time.
bool ascii(const char* p, qsizetype n) {
    quint64 any = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        any |= w;
    }
    for (; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
    return (any & 0x8080808080808080ull) == 0;
}
}  // namespace

void TPacketWriter::AddLatin1(const char* latin1, qsizetype n) {
    cell();
    // No characters: a null text, as QString::fromLatin1(nullptr, 0) gives.
    if (!latin1) return Writer(out_, used_).tagged(8, 0xFFFFFFFFu);
    char* o = Writer(out_, used_).grow(5 + n * 2);
    *o = char(8);
    qToBigEndian(static_cast<quint32>(n) * 2, o + 1);
    widen(latin1, n, o + 5);
}

void TPacketWriter::AddUtf8(const char* utf8, qsizetype n) {
    // Plain ASCII, the common case, is Latin-1 too; anything else goes through QString.
    if (utf8 && !ascii(utf8, n)) return AddValue(Variant(QString::fromUtf8(utf8, n)));
    AddLatin1(utf8, n);
}

void TPacketWriter::AddValue(const Variant& v) {
    cell();
    Writer s(out_, used_);
    writeValue(s, v);
}

void TPacketWriter::EndRow() {
    if (!inRow_) throw std::logic_error("no row to end");
    while (cells_ < width_) AddNull();
    inRow_ = false;
    ++rows_;
}

void TPacketWriter::AddEncodedRows(const char* bytes, qsizetype n, int rows) {
    if (inRow_) throw std::logic_error("rows added inside a row");
    Writer(out_, used_).raw(bytes, n);
    rows_ += rows;
}

QByteArray TPacketWriter::Finish() {
    if (inRow_) throw std::logic_error("a row left unfinished");
    out_.resize(used_);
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
    TDataPacket p;
    readHeader(s, p.Attributes, p.Fields);
    const auto nf = static_cast<quint32>(p.Fields.size());
    const quint32 nr = readRowCount(s);
    p.Rows.reserve(nr);
    for (quint32 i = 0; i < nr; ++i) {
        TPacketRow r;
        readRowHead(s, r.Status, r.RowId);
        r.Values.reserve(nf);
        for (quint32 k = 0; k < nf; ++k) r.Values.push_back(readValue(s, 0));
        if (r.Status == usModified)
            for (quint32 k = 0; k < nf; ++k) r.Original.push_back(readValue(s, 0));
        if (!s.ok) damaged(mensagens::kPacoteTruncado);
        p.Rows.push_back(std::move(r));
    }
    if (!s.ok) damaged(mensagens::kPacoteTruncado);
    return p;
}

Variant TDataPacket::BytesToVariant(const QByteArray& bytes) {
    if (bytes.isEmpty()) return Variant::Null();
    return Variant::FromBytes(bytes);
}

TPacketReader::TPacketReader(const QByteArray& bytes) : bytes_(bytes) {
    Reader s(bytes_);
    readHeader(s, Attributes, Fields);
    rowCount_ = readRowCount(s);
    rowsAt_ = s.offset(bytes_.constData());
    fieldCount_ = Fields.size();
}

std::optional<TPacketReader> TPacketReader::AfterHeader(const QByteArray& bytes, const QByteArray& header, size_t fieldCount) {
    if (header.isEmpty() || bytes.size() < header.size() + 4 ||
        std::memcmp(bytes.constData(), header.constData(), static_cast<size_t>(header.size())) != 0)
        return std::nullopt;
    TPacketReader r;
    r.bytes_ = bytes;
    Reader s(r.bytes_);
    s.seek(r.bytes_.constData(), header.size());
    r.rowCount_ = readRowCount(s);
    r.rowsAt_ = s.offset(r.bytes_.constData());
    r.fieldCount_ = fieldCount;
    return r;
}

void TPacketReader::Rows(const std::vector<int>& from, const TPackedSource* in, const std::function<void(TPackedRow&)>& take) const {
    Reader s(bytes_);
    s.seek(bytes_.constData(), rowsAt_);
    const auto nf = static_cast<quint32>(fieldCount_);
    // Records over the bytes only where they are these bytes (or the rows'
    // copy RowBytes gives) laid out as asked; shift: where in's bytes begin here.
    qsizetype shift = -1;
    if (in && in->from == from && std::all_of(from.begin(), from.end(), [nf](int k) { return k < static_cast<int>(nf); })) {
        if (in->bytes.constData() == bytes_.constData() && in->bytes.size() == bytes_.size()) shift = 0;
        else if (in->bytes.size() == bytes_.size() - rowsAt_) shift = rowsAt_;
    }
    std::vector<Cell> cells;
    std::vector<Variant> arrays;
    // A row holding an array is packed: its array is read once, not at every read.
    const auto values = [&]() {
        const char* at = s.here();
        if (shift >= 0 && skipPlain(s, nf))
            return TPackedValues::In(*in, in->bytes.constData() + (at - bytes_.constData() - shift));
        arrays.clear();
        scanValues(s, nf, cells, arrays);
        return shift >= 0 && arrays.empty() ? TPackedValues::In(*in, in->bytes.constData() + (at - bytes_.constData() - shift))
                                            : packCells(cells, arrays, from);
    };
    for (quint32 i = 0; i < rowCount_; ++i) {
        TPackedRow r;
        readRowHead(s, r.Status, r.RowId);
        r.Values = values();
        if (r.Status == usModified) r.Original = values();
        take(r);
    }
}

QByteArray TPacketReader::RowBytes() const {
    // A packet of a few rows repeats the header that a long fetch's every packet
    // carries: kept for each, it would cost about as much as the rows.
    if (rowsAt_ * 8 <= bytes_.size()) return bytes_;
    return QByteArray(bytes_.constData() + rowsAt_, bytes_.size() - rowsAt_);
}

// A value of a row read in place, straight from its tag: the row was checked
// whole when first read (dates in range, texts within the bytes, no arrays),
// so nothing is checked again.
static Variant placedValue(const char* p) {
    switch (static_cast<quint8>(*p)) {
    case 0: return Variant::Raw(rtl::varEmpty, 0);
    case 2: return Variant::Raw(rtl::varBoolean, p[1] != 0 ? 1 : 0);
    case 3: return Variant::Raw(rtl::varInteger, static_cast<uint64_t>(static_cast<int64_t>(qFromBigEndian<qint32>(p + 1))));
    case 4: return Variant::Raw(rtl::varInt64, qFromBigEndian<quint64>(p + 1));
    case 5: return Variant::Raw(rtl::varDouble, qFromBigEndian<quint64>(p + 1));
    case 6: return Variant::FromCurrency(std::bit_cast<double>(qFromBigEndian<quint64>(p + 1)));
    case 7: return Variant::Raw(rtl::varDate, qFromBigEndian<quint64>(p + 1));
    case 8: {
        const quint32 bytes = qFromBigEndian<quint32>(p + 1);
        if (bytes == 0xFFFFFFFFu) return Variant::Raw(rtl::varUString, 0);
        String t(static_cast<qsizetype>(bytes / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(p + 5, t.size(), t.data());
        return Variant::Raw(rtl::varUString, 0, std::move(t));
    }
    default: return Variant::Raw(rtl::varNull, 0);
    }
}

Variant TPackedValues::sourceValue(size_t i) const {
    const int k = source_->from[i];
    return k < 0 ? Variant::Raw(rtl::varNull, 0) : placedValue(cellAt(*source_, block_, k));
}

// A value read in place as placedValue reads it, without making the Variant.
[[gnu::always_inline]] static inline void placedView(const char* p, TCellView& out) {
    out.text = nullptr;
    out.bits = 0;
    out.bigEndian = false;
    switch (static_cast<quint8>(*p)) {
    case 0: out.type = rtl::varEmpty; break;
    case 2: out.type = rtl::varBoolean; out.bits = p[1] != 0 ? 1 : 0; break;
    case 3:
        out.type = rtl::varInteger;
        out.bits = static_cast<uint64_t>(static_cast<int64_t>(qFromBigEndian<qint32>(p + 1)));
        break;
    case 4: out.type = rtl::varInt64; out.bits = qFromBigEndian<quint64>(p + 1); break;
    case 5: out.type = rtl::varDouble; out.bits = qFromBigEndian<quint64>(p + 1); break;
    case 6: {
        const Variant c = Variant::FromCurrency(std::bit_cast<double>(qFromBigEndian<quint64>(p + 1)));
        out.type = c.VarType();
        out.bits = c.RawBits();
        break;
    }
    case 7: out.type = rtl::varDate; out.bits = qFromBigEndian<quint64>(p + 1); break;
    case 8: {
        out.type = rtl::varUString;
        const quint32 bytes = qFromBigEndian<quint32>(p + 1);
        if (bytes == 0xFFFFFFFFu) break;
        out.text = p + 5;
        out.length = bytes / 2;
        out.bigEndian = true;
        break;
    }
    default: out.type = rtl::varNull;
    }
}

bool TPackedValues::sourceView(size_t i, TCellView& out) const {
    const int k = source_->from[i];
    if (k < 0) {
        out = TCellView{};
        return true;
    }
    placedView(cellAt(*source_, block_, k), out);
    return true;
}

void TPackedValues::viewAll(std::vector<TCellView>& out, std::vector<uint8_t>& ok) const {
    const size_t n = std::min(out.size(), size());
    std::fill(ok.begin() + static_cast<std::ptrdiff_t>(n), ok.end(), 0);
    const int last = source_ ? source_->LastFrom() : -1;
    if (!source_ || last >= RowWalk::kKept) {
        for (size_t i = 0; i < n; ++i) ok[i] = view(i, out[i]);
        return;
    }
    const std::vector<int>& from = source_->from;
    // Each slot its own column, the usual layout: read in one walk along the row.
    bool inOrder = n == from.size() && static_cast<size_t>(last) + 1 == n;
    for (size_t i = 0; inOrder && i < n; ++i) inOrder = from[i] == static_cast<int>(i);
    if (inOrder) {
        const char* p = block_;
        for (size_t i = 0; i < n; ++i) {
            placedView(p, out[i]);
            ok[i] = 1;
            p = pastPlaced(p);
        }
        return;
    }
    // A row read in place is walked once, its values' places noted on the way.
    const char* at[RowWalk::kKept];
    const char* p = block_;
    for (int k = 0; k <= last; ++k) {
        at[k] = p;
        p = pastPlaced(p);
    }
    for (size_t i = 0; i < n; ++i) {
        const int k = source_->from[i];
        if (k < 0) out[i] = TCellView{};
        else placedView(at[k], out[i]);
        ok[i] = 1;
    }
}

bool TPackedValues::sourceNull(size_t i) const {
    const int k = source_->from[i];
    if (k < 0) return true;
    // Tags 0 and 1 are the empty and null values: no need to decode the value.
    const quint8 tag = static_cast<quint8>(*cellAt(*source_, block_, k));
    return tag == 0 || tag == 1;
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
