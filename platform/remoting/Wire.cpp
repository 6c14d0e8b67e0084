/*
 * Converts Variants to and from MessagePack. PackVariant writes each scalar as a native
 * MessagePack type where one fits and as a fixed-size extension otherwise. An array becomes either
 * a bin, for byte data, or a MessagePack array led by a header extension. Parse checks incoming
 * bytes in two passes: a counting walk that refuses element counts larger than the bytes present,
 * then the real unpack with a nesting limit, with texts and bins left where they lie.
 * UnpackVariant then rebuilds the Variant, checking each extension's size and kind, and raises
 * Malformed on anything else. EncodeVariant and DecodeVariant chain these for a single value.
 */
#include "WireCodec.h"

#include "BigEndian.h"
#include "Exceptions.h"
#include "MensagensRemoting.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace remoting {
namespace wire {

namespace {

void packExt(Packer& pk, int8_t type, const char* data, uint32_t size) {
    pk.pack_ext(size, type);
    pk.pack_ext_body(data, size);
}

// Every high surrogate must be followed by a low one, and no low surrogate may stand alone. Only
// such text can become UTF-8; anything else goes to the UTF-16 extension.
bool wellFormedUtf16(const String& s) {
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !s.at(i + 1).isLowSurrogate()) return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// The kinds an array may declare for its elements.
bool isElementKind(rtl::TVarType t) {
    switch (t) {
    case rtl::varEmpty: case rtl::varNull: case rtl::varSmallint: case rtl::varInteger: case rtl::varSingle:
    case rtl::varDouble: case rtl::varCurrency: case rtl::varDate: case rtl::varOleStr: case rtl::varBoolean:
    case rtl::varVariant: case rtl::varShortInt: case rtl::varByte: case rtl::varWord: case rtl::varLongWord:
    case rtl::varInt64: case rtl::varUInt64: case rtl::varString: case rtl::varUString:
        return true;
    default:
        return false;
    }
}

bool isIntegerKind(rtl::TVarType t) {
    switch (t) {
    case rtl::varSmallint: case rtl::varShortInt: case rtl::varByte: case rtl::varWord:
    case rtl::varLongWord: case rtl::varInt64: case rtl::varUInt64:
        return true;
    default:
        return false;
    }
}

// Byte data qualifies when it is one-dimensional, starts at index 0, and every item is itself a
// varByte. Such data travels as a MessagePack bin and comes back as Variant::FromBytes.
bool isByteBlob(const Variant& v) {
    const auto* a = v.ArrayData();
    if (v.ElementType() != rtl::varByte || a->bounds.size() != 1 || a->bounds[0].first != 0) return false;
    for (const auto& item : a->items)
        if (item.VarType() != rtl::varByte) return false;
    return true;
}

void packBin(Packer& pk, const char* data, size_t size) {
    if (size > UINT32_MAX) throw EROProtocolError(mensagens::Texto(mensagens::kBytesDemaisEnviar));
    pk.pack_bin(static_cast<uint32_t>(size));
    pk.pack_bin_body(data, static_cast<uint32_t>(size));
}

// Packed bytes with low bound 0 are written as a bin. When the buffer collects shared arrays and
// the bytes reach kSharedArrayBytes, only the bin's length prefix is written. The array itself is
// recorded along with the offset in bytes where its body belongs, so those bytes are not copied
// into the buffer.
void packArray(Packer& pk, const Variant& v) {
    const auto* a = v.ArrayData();
    if (const QByteArray* packed = v.PackedBytes()) {
        if (a->bounds[0].first == 0 && pk.buffer.arrays && packed->size() >= kSharedArrayBytes &&
            packed->size() <= static_cast<qsizetype>(UINT32_MAX)) {
            pk.pack_bin(static_cast<uint32_t>(packed->size()));
            pk.buffer.arrays->emplace_back(pk.buffer.bytes.size(), *packed);
            return;
        }
        if (a->bounds[0].first == 0) return packBin(pk, packed->constData(), static_cast<size_t>(packed->size()));
        Variant general = v;  // another low bound goes element by element, as any array
        general[a->bounds[0].first] = v[a->bounds[0].first];
        return packArray(pk, general);
    }
    if (isByteBlob(v)) {
        std::string bytes(a->items.size(), '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(a->items[i].AsInt64());
        return packBin(pk, bytes.data(), bytes.size());
    }
    // Header layout: two bytes of element type, high byte first; one byte of dimension count;
    // then, for each dimension, the low and high bounds as 32-bit big-endian values. Example: a
    // one-dimensional Integer array [0..2] gets an 11-byte header, and the MessagePack array holds
    // 4 elements, the header first.
    std::string header(3 + 8 * a->bounds.size(), '\0');
    header[0] = static_cast<char>((v.ElementType() >> 8) & 0xFF);
    header[1] = static_cast<char>(v.ElementType() & 0xFF);
    header[2] = static_cast<char>(a->bounds.size());
    for (size_t d = 0; d < a->bounds.size(); ++d) {
        be::Put32(&header[3 + 8 * d], static_cast<uint32_t>(a->bounds[d].first));
        be::Put32(&header[7 + 8 * d], static_cast<uint32_t>(a->bounds[d].second));
    }
    pk.pack_array(static_cast<uint32_t>(a->items.size() + 1));
    packExt(pk, extVariantArray, header.data(), static_cast<uint32_t>(header.size()));
    for (const auto& item : a->items) PackVariant(pk, item);
}

// n bytes at `at` of whole, sharing its buffer (one more reference to it).
QByteArray slice(const QByteArray& whole, const char* at, qsizetype n) {
    QByteArray w = whole;
    QByteArray::DataPointer& d = w.data_ptr();
    if (!d.d_ptr()) return QByteArray(at, n);  // raw data: nothing to share
    d.d_ptr()->ref();
    return QByteArray(QByteArray::DataPointer(d.d_ptr(), const_cast<char*>(at), n));
}

// Every message check runs before anything is allocated for the array. Items fill the array row by
// row. Example: bounds [1..2] x [0..1] give count 2 × 2 = 4, so the MessagePack array must hold 5
// elements. The indices then run (1,0), (1,1), (2,0), (2,1).
Variant unpackArray(const msgpack::object& o, int depth, const QByteArray* message) {
    const auto& arr = o.via.array;
    if (arr.size == 0 || arr.ptr[0].type != msgpack::type::EXT || arr.ptr[0].via.ext.type() != extVariantArray)
        Malformed(mensagens::Texto(mensagens::kMatrizSemCabecalho));
    const auto& ext = arr.ptr[0].via.ext;
    const char* h = ext.data();
    if (ext.size < 3) Malformed(mensagens::Texto(mensagens::kCabecalhoCurto));
    const auto elemType = static_cast<rtl::TVarType>((static_cast<unsigned char>(h[0]) << 8) | static_cast<unsigned char>(h[1]));
    if (!isElementKind(elemType)) Malformed(mensagens::Texto(mensagens::kTipoElementoDesconhecido).arg(int(elemType)));
    const size_t dims = static_cast<unsigned char>(h[2]);
    if (dims == 0 || ext.size != 3 + 8 * dims) Malformed(mensagens::Texto(mensagens::kCabecalhoTamanhoErrado));
    std::vector<std::pair<int, int>> bounds;
    uint64_t count = 1;
    for (size_t d = 0; d < dims; ++d) {
        const int lo = static_cast<int32_t>(be::Get32(h + 3 + 8 * d));
        const int hi = static_cast<int32_t>(be::Get32(h + 7 + 8 * d));
        bounds.emplace_back(lo, hi);
        const int64_t len = static_cast<int64_t>(hi) - lo + 1;
        // An empty or reversed dimension makes the count 0, and only an array holding nothing but
        // its header matches that.
        count = len > 0 ? count * static_cast<uint64_t>(len) : 0;
        if (count > arr.size) break;  // checked below; stops overflow on hostile bounds
    }
    // Bounds must match the items present, so a header cannot make us allocate.
    if (count != arr.size - 1) Malformed(mensagens::Texto(mensagens::kLimitesNaoBatem));
    Variant v = Variant::CreateArray(bounds, elemType);
    std::vector<int> idx(dims);
    for (size_t d = 0; d < dims; ++d) idx[d] = bounds[d].first;
    for (uint32_t i = 1; i < arr.size; ++i) {
        v.At(idx) = UnpackVariant(arr.ptr[i], depth + 1, message);
        for (size_t d = dims; d-- > 0;) {  // row by row: last index fastest
            if (++idx[d] <= bounds[d].second) break;
            idx[d] = bounds[d].first;
        }
    }
    return v;
}

}  // namespace

void Malformed(const QString& what) {
    throw EROProtocolError(mensagens::Texto(mensagens::kMensagemMalformada).arg(what));
}

// Three paths. ASCII text of at most 256 units is copied straight into the message. Other
// well-formed text is converted to UTF-8. Text with unpaired surrogates is written as an extension
// of little-endian 16-bit units, so every unit survives.
void PackString(Packer& pk, const String& s) {
    // Plain ASCII, as names and most values are, is its own UTF-8: narrowed
    // straight into the message, without a converted copy.
    if (const qsizetype n = s.size(); n <= 256) {
        const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
        char narrow[256];
        char16_t any = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // ORing all units together leaves a value below 0x80 only when every unit is ASCII:
            // "abc" passes, "é" gives 0xE9 and falls through.
            any |= u[i];
            narrow[i] = static_cast<char>(u[i]);
        }
        if (any < 0x80) {
            pk.pack_str(static_cast<uint32_t>(n));
            pk.pack_str_body(narrow, static_cast<uint32_t>(n));
            return;
        }
    }
    if (wellFormedUtf16(s)) {
        const QByteArray u = s.toUtf8();
        pk.pack_str(static_cast<uint32_t>(u.size()));
        pk.pack_str_body(u.constData(), static_cast<uint32_t>(u.size()));
        return;
    }
    std::string raw(static_cast<size_t>(s.size()) * 2, '\0');
    for (int i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        raw[2 * i] = static_cast<char>(c & 0xFF);
        raw[2 * i + 1] = static_cast<char>(c >> 8);
    }
    packExt(pk, extUtf16, raw.data(), static_cast<uint32_t>(raw.size()));
}

String UnpackString(const msgpack::object& o) {
    if (o.type == msgpack::type::STR)
        return QString::fromUtf8(o.via.str.ptr, static_cast<qsizetype>(o.via.str.size));
    // An odd size cannot hold whole 16-bit units, so it is refused as not text.
    if (o.type == msgpack::type::EXT && o.via.ext.type() == extUtf16 && o.via.ext.size % 2 == 0) {
        const char* p = o.via.ext.data();
        String s(static_cast<qsizetype>(o.via.ext.size / 2), Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(p[2 * i]) |
                                               (static_cast<unsigned char>(p[2 * i + 1]) << 8)));
        return s;
    }
    Malformed(mensagens::Texto(mensagens::kTextoEsperado));
}

int64_t UnpackInt(const msgpack::object& o) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        // Unsigned values above INT64_MAX do not fit the int64_t result.
        if (o.via.u64 > static_cast<uint64_t>(INT64_MAX)) Malformed(mensagens::Texto(mensagens::kInteiroForaFaixa));
        return static_cast<int64_t>(o.via.u64);
    }
    if (o.type == msgpack::type::NEGATIVE_INTEGER) return o.via.i64;
    Malformed(mensagens::Texto(mensagens::kInteiroEsperado));
}

void PackVariant(Packer& pk, const Variant& v) {
    char buf[9];
    const rtl::TVarType t = v.VarType();
    if (v.IsArray()) return packArray(pk, v);
    switch (t) {
    case rtl::varEmpty: return packExt(pk, extUnassigned, nullptr, 0);
    case rtl::varNull: pk.pack_nil(); return;
    case rtl::varBoolean: v.AsBoolean() ? pk.pack_true() : pk.pack_false(); return;
    // Only varInteger is written as a plain MessagePack integer, and every plain integer decodes
    // as varInteger. Other integer kinds go to extTypedInt, whose first byte keeps the kind.
    case rtl::varInteger: pk.pack_int64(v.AsInt64()); return;
    case rtl::varSingle: pk.pack_float(static_cast<float>(v.AsDouble())); return;
    case rtl::varDouble: pk.pack_double(v.AsDouble()); return;
    case rtl::varCurrency:
        // Stored as a count of ten-thousandths, rounded to the nearest one: 1.23456 is stored as
        // 12346 and decodes as 1.2346.
        be::Put64(buf, static_cast<uint64_t>(std::llround(v.AsDouble() * 10000.0)));
        return packExt(pk, extCurrency, buf, 8);
    case rtl::varDate: {
        // The double's bits are sent unchanged, high byte first, so the date decodes to the same
        // value.
        const double d = v.AsDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        be::Put64(buf, bits);
        return packExt(pk, extDate, buf, 8);
    }
    case rtl::varOleStr: case rtl::varString: case rtl::varUString:
        return PackString(pk, v.AsString());
    default:
        if (isIntegerKind(t)) {
            buf[0] = static_cast<char>(t);
            be::Put64(buf + 1, static_cast<uint64_t>(v.AsInt64()));
            return packExt(pk, extTypedInt, buf, 9);
        }
        throw EROProtocolError(mensagens::Texto(mensagens::kVarianteNaoEnviavel).arg(static_cast<int>(t)));
    }
}

Variant UnpackVariant(const msgpack::object& o, int depth, const QByteArray* message) {
    if (depth > kMaxDepth) Malformed(mensagens::Texto(mensagens::kAninhadaDemais));
    switch (o.type) {
    case msgpack::type::NIL: return Variant::Null();
    case msgpack::type::BOOLEAN: return Variant(o.via.boolean);
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER: {
        const int64_t i = UnpackInt(o);
        // Plain integers decode to a 32-bit Integer, so values outside that range are refused
        // rather than cut down.
        if (i < INT32_MIN || i > INT32_MAX) Malformed(mensagens::Texto(mensagens::kInteiroForaFaixa));
        return Variant(static_cast<int>(i));
    }
    case msgpack::type::FLOAT32: return Variant::FromSingle(static_cast<float>(o.via.f64));
    case msgpack::type::FLOAT64: return Variant(o.via.f64);
    case msgpack::type::STR: return Variant(UnpackString(o));
    case msgpack::type::BIN: {
        if (o.via.bin.size > static_cast<uint32_t>(INT32_MAX)) Malformed(mensagens::Texto(mensagens::kBytesDemais));
        const auto n = static_cast<qsizetype>(o.via.bin.size);
        // A large array (a data packet) keeps the message's bytes rather than a
        // copy of them; a small one is copied, so it never pins a large message.
        if (message && 2 * n >= message->size() && o.via.bin.ptr >= message->constData() &&
            o.via.bin.ptr + n <= message->constData() + message->size())
            return Variant::FromBytes(slice(*message, o.via.bin.ptr, n));
        return Variant::FromBytes(QByteArray(o.via.bin.ptr, n));
    }
    case msgpack::type::ARRAY: return unpackArray(o, depth, message);
    case msgpack::type::EXT: {
        const auto& ext = o.via.ext;
        switch (ext.type()) {
        case extUnassigned:
            // Each extension must have exactly the size it is written with; any other size breaks
            // out to Malformed, naming the extension type.
            if (ext.size != 0) break;
            return Variant();
        case extTypedInt: {
            if (ext.size != 9) break;
            const auto kind = static_cast<rtl::TVarType>(static_cast<unsigned char>(ext.data()[0]));
            if (!isIntegerKind(kind)) break;
            return Variant::Typed(kind, static_cast<int64_t>(be::Get64(ext.data() + 1)));
        }
        case extCurrency:
            if (ext.size != 8) break;
            return Variant::FromCurrency(static_cast<double>(static_cast<int64_t>(be::Get64(ext.data()))) / 10000.0);
        case extDate: {
            if (ext.size != 8) break;
            const uint64_t bits = be::Get64(ext.data());
            double d;
            std::memcpy(&d, &bits, 8);
            return Variant::FromDate(d);
        }
        case extUtf16: return Variant(UnpackString(o));
        default: break;
        }
        Malformed(mensagens::Texto(mensagens::kExtDesconhecido).arg(ext.type()));
    }
    default: break;
    }
    Malformed(mensagens::Texto(mensagens::kNaoVariante));
}

namespace {

// Walks the bytes without building anything. Every element of an array and
// every key and value of a map takes at least one byte of its own, so the
// elements declared by all containers together cannot outnumber the bytes:
// a five-byte frame that declares 2^32 elements is refused here, before the
// unpacker would set aside room for them.
struct CountCheck : msgpack::null_visitor {
    explicit CountCheck(size_t bytes) : budget(bytes) {}
    // Each declared element uses up one unit of the byte budget, each map entry two. Each
    // container also goes one level deeper, and the walk stops at kMaxDepth + 8 levels.
    bool take(uint64_t n) {
        if (n > budget) return false;
        budget -= n;
        return ++depth <= kMaxDepth + 8;
    }
    bool start_array(uint32_t n) { return take(n); }
    bool end_array() { --depth; return true; }
    bool start_map(uint32_t n) { return take(2 * static_cast<uint64_t>(n)); }
    bool end_map() { --depth; return true; }
    void parse_error(size_t, size_t) { error = true; }
    void insufficient_bytes(size_t, size_t) { truncated = true; }
    uint64_t budget;
    int depth = 0;
    bool error = false;
    bool truncated = false;
};

}  // namespace

// Both passes must succeed. After the counting walk, a failure flagged neither truncated nor a
// parse error was refused by the budget or depth limit; the depth decides which of the two is
// reported.
msgpack::object_handle Parse(const char* bytes, size_t size) {
    CountCheck check(size);
    std::size_t scanned = 0;
    if (!msgpack::parse(bytes, size, scanned, check)) {
        if (check.truncated) Malformed(mensagens::Texto(mensagens::kTruncada));
        if (check.error) Malformed(mensagens::Texto(mensagens::kNaoMessagePack));
        Malformed(check.depth > kMaxDepth + 8 ? mensagens::Texto(mensagens::kAninhadaDemais)
                                              : mensagens::Texto(mensagens::kElementosDemais));
    }
    // Nesting is bounded here too, before our own recursion sees the object.
    const msgpack::unpack_limit limit(0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff,
                                      kMaxDepth + 8);
    std::size_t offset = 0;
    msgpack::object_handle oh;
    try {
        // Texts and byte arrays are read where they lie in bytes, not copied into the
        // handle's zone first: the handle is used only while bytes lives.
        const auto inPlace = [](msgpack::type::object_type, std::size_t, void*) { return true; };
        // The unpack limit leaves every count unbounded, since the counting walk has already
        // checked them, and bounds only the nesting depth.
        oh = msgpack::unpack(bytes, size, offset, inPlace, nullptr, limit);
    } catch (const msgpack::insufficient_bytes&) {
        Malformed(mensagens::Texto(mensagens::kTruncada));
    } catch (const std::exception& e) {
        Malformed(QString::fromUtf8(e.what()));
    }
    // The buffer must hold exactly one object; any bytes after it are refused.
    if (offset != size) Malformed(mensagens::Texto(mensagens::kBytesSobrando));
    return oh;
}

}  // namespace wire

// Packs one Variant into a fresh buffer and hands over its bytes.
std::string EncodeVariant(const Variant& v) {
    wire::Buffer buf;
    wire::Packer pk(buf);
    wire::PackVariant(pk, v);
    return std::move(buf.bytes);
}

// The handle points into bytes, which outlives it within this call.
Variant DecodeVariant(const std::string& bytes) {
    auto oh = wire::Parse(bytes);
    return wire::UnpackVariant(oh.get());
}

}  // namespace remoting
