/*
 * Turns Request and Response values into the MessagePack envelopes of Message.h and back, on top
 * of the wire codec's Variant packing and parsing. A complex value travels either as a map whose
 * "@" entry names a struct type or as an array headed by an ext naming an array type; both
 * directions look the type up in the registry and fail when it is unknown. Decoding parses the
 * bytes, checks the envelope's version, kind and length, then reads the id, the names and the
 * parameter list. A response can be encoded with its large byte arrays kept apart (EncodedMessage)
 * and flattened into one buffer only when needed.
 */
#include "Message.h"

#include "MensagensRemoting.h"
#include "WireCodec.h"

namespace remoting {

using namespace wire;

namespace {

// The key under which a struct map carries its type name; decoding skips it when reading fields.
const QString kTypeKey = QStringLiteral("@");

// Returns a copy of the registered description; an unknown name raises EROProtocolError, on
// encoding as on decoding.
ComplexTypeInfo requireType(const String& name) {
    auto info = FindComplexType(name);
    if (!info) throw EROProtocolError(mensagens::Texto(mensagens::kTipoComplexoDesconhecido).arg(name));
    return *info;
}

void packValue(Packer& pk, const Value& v) {
    switch (v.GetKind()) {
    case Value::Kind::Scalar:
        return PackVariant(pk, v.AsVariant());
    case Value::Kind::Struct: {
        requireType(v.TypeName());
        // One entry more than the fields, for the "@" type entry written first.
        pk.pack_map(static_cast<uint32_t>(v.Fields().size() + 1));
        PackString(pk, kTypeKey);
        PackString(pk, v.TypeName());
        for (const auto& [name, field] : v.Fields()) {
            PackString(pk, name);
            packValue(pk, field);
        }
        return;
    }
    case Value::Kind::Array: {
        requireType(v.TypeName());
        const QByteArray name = v.TypeName().toUtf8();
        // Items plus one, because the first element is the ext that names the array's type.
        pk.pack_array(static_cast<uint32_t>(v.Count() + 1));
        pk.pack_ext(static_cast<uint32_t>(name.size()), extComplexArray);
        pk.pack_ext_body(name.constData(), static_cast<uint32_t>(name.size()));
        for (const auto& item : v.Items()) packValue(pk, item);
        return;
    }
    }
}

// Checks a value against the declared type of its field or array slot.
void checkDeclared(const Value& v, const String& declared, const String& where) {
    // A declared type that is not complex demands a scalar; a complex one accepts a nil scalar,
    // otherwise it needs the same type name compared case-insensitively. For example, declared
    // "TPoint" passes a struct "tpoint" and fails a struct "TLine".
    auto info = FindComplexType(declared);
    if (!info) {
        if (!v.IsScalar()) Malformed(mensagens::Texto(mensagens::kComplexoNoEscalar).arg(where));
        return;
    }
    if (v.IsScalar() && v.AsVariant().IsEmptyOrNull()) return;  // nil reference
    if (v.IsScalar() || v.TypeName().compare(info->Name, Qt::CaseInsensitive) != 0)
        Malformed(mensagens::Texto(mensagens::kNaoEDoTipo).arg(where, info->Name));
}

Value unpackValue(const msgpack::object& o, int depth, const QByteArray* message = nullptr) {
    // Depth grows by one per struct field or array item, so a value nested past kMaxDepth is
    // refused before the recursion goes deeper.
    if (depth > kMaxDepth) Malformed(mensagens::Texto(mensagens::kAninhadaDemais));
    if (o.type == msgpack::type::MAP) {
        const auto& m = o.via.map;
        String typeName;
        // A first pass finds the type name; if "@" appears twice, the last one counts.
        for (uint32_t i = 0; i < m.size; ++i)
            if (UnpackString(m.ptr[i].key) == kTypeKey) typeName = UnpackString(m.ptr[i].val);
        if (typeName.isEmpty()) Malformed(mensagens::Texto(mensagens::kStructSemTipo));
        const ComplexTypeInfo info = requireType(typeName);
        if (info.IsArray) Malformed(mensagens::Texto(mensagens::kMatrizNaoStruct).arg(info.Name));
        Value v = Value::Struct(info.Name);
        for (uint32_t i = 0; i < m.size; ++i) {
            const String name = UnpackString(m.ptr[i].key);
            if (name == kTypeKey) continue;
            Value field = unpackValue(m.ptr[i].val, depth + 1, message);
            // Every declaration of that name is checked, not only the first; a field with no
            // declaration passes unchecked.
            for (const auto& decl : info.Fields)
                if (decl.Name.compare(name, Qt::CaseInsensitive) == 0)
                    checkDeclared(field, decl.TypeName, mensagens::Texto(mensagens::kCampoDe).arg(info.Name, name));
            v.Field(name) = std::move(field);  // undeclared fields are kept, not dropped
        }
        return v;
    }
    // Only an array whose first element is an ext of the complex-array type is a complex array;
    // any other array, an empty one included, falls through to a plain Variant.
    if (o.type == msgpack::type::ARRAY && o.via.array.size > 0 && o.via.array.ptr[0].type == msgpack::type::EXT &&
        o.via.array.ptr[0].via.ext.type() == extComplexArray) {
        const auto& ext = o.via.array.ptr[0].via.ext;
        const ComplexTypeInfo info = requireType(QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size)));
        if (!info.IsArray) Malformed(mensagens::Texto(mensagens::kStructNaoMatriz).arg(info.Name));
        Value v = Value::Array(info.Name);
        // Starts at 1 to skip the ext header.
        for (uint32_t i = 1; i < o.via.array.size; ++i) {
            Value item = unpackValue(o.via.array.ptr[i], depth + 1, message);
            checkDeclared(item, info.ElementType, mensagens::Texto(mensagens::kItemDe).arg(info.Name));
            v.Add(item);
        }
        return v;
    }
    // message is passed through; the QByteArray overload of DecodeResponse supplies it so that a
    // data packet can share the received buffer.
    return Value(UnpackVariant(o, depth, message));
}

void packParams(Packer& pk, const Params& params) {
    pk.pack_array(static_cast<uint32_t>(params.Count()));
    for (const auto& p : params.List()) {
        pk.pack_array(3);
        PackString(pk, p.Name);
        pk.pack_uint8(static_cast<uint8_t>(p.Flag));
        packValue(pk, p.Val);
    }
}

Params unpackParams(const msgpack::object& o, const QByteArray* message = nullptr) {
    if (o.type != msgpack::type::ARRAY) Malformed(mensagens::Texto(mensagens::kListaParametrosEsperada));
    Params params;
    for (uint32_t i = 0; i < o.via.array.size; ++i) {
        const auto& p = o.via.array.ptr[i];
        if (p.type != msgpack::type::ARRAY || p.via.array.size != 3) Malformed(mensagens::Texto(mensagens::kParametroRuim));
        const int64_t flag = UnpackInt(p.via.array.ptr[1]);
        // Flags outside 0 to 3 are refused before the cast, so no out-of-range ParamFlag is made.
        if (flag < 0 || flag > 3) Malformed(mensagens::Texto(mensagens::kIndicadorParametroRuim).arg(flag));
        // Values start at depth 1, the parameter list counting as one level.
        params.Add(UnpackString(p.via.array.ptr[0]), unpackValue(p.via.array.ptr[2], 1, message),
                   static_cast<ParamFlag>(flag));
    }
    return params;
}

std::string finish(Buffer& buf) { return std::move(buf.bytes); }

// Room for a message whose parameters carry byte arrays (data packets): set
// aside once, so a large packet is neither copied by growth nor held twice.
void reserveFor(Buffer& buf, const Params& params) {
    // 256 bytes plus, for each byte array, its size and 8 for its header: two 1000-byte packets
    // reserve 256 + 2 × 1008 = 2272. Only scalar parameters are counted; bytes nested in structs
    // are not.
    size_t bytes = 256;
    for (const auto& p : params.List())
        if (p.Val.IsScalar())
            if (const QByteArray* b = p.Val.AsVariant().PackedBytes()) bytes += static_cast<size_t>(b->size()) + 8;
    buf.bytes.reserve(bytes);
}

// Checks the envelope and returns its elements.
const msgpack::object* envelope(const msgpack::object& o, int kind, uint32_t size) {
    // Checking the size before indexing makes a[0] to a[2] exist; the version is checked before
    // the length, so a message of another version reports its version.
    if (o.type != msgpack::type::ARRAY || o.via.array.size < 3) Malformed(mensagens::Texto(mensagens::kNaoMensagem));
    const msgpack::object* a = o.via.array.ptr;
    if (UnpackInt(a[0]) != kWireVersion) Malformed(mensagens::Texto(mensagens::kVersaoNaoSuportada).arg(UnpackInt(a[0])));
    // A kind of -1 skips this check; decodeResponse passes -1 and tells the kinds apart itself.
    if (kind >= 0 && UnpackInt(a[1]) != kind) Malformed(mensagens::Texto(mensagens::kTipoMensagemInesperado));
    if (o.via.array.size != size) Malformed(mensagens::Texto(mensagens::kElementosErrados));
    return a;
}

uint64_t unpackId(const msgpack::object& o) {
    // Only a non-negative integer is an id; MessagePack reads 0 as a positive integer too, so 0 is
    // accepted.
    if (o.type != msgpack::type::POSITIVE_INTEGER) Malformed(mensagens::Texto(mensagens::kIdMensagemRuim));
    return o.via.u64;
}

}  // namespace

std::string EncodeRequest(const Request& r) {
    Buffer buf;
    reserveFor(buf, r.Parameters);
    Packer pk(buf);
    pk.pack_array(6);
    pk.pack_int(kWireVersion);
    pk.pack_int(0);
    pk.pack_uint64(r.Id);
    PackString(pk, r.Service);
    PackString(pk, r.Method);
    packParams(pk, r.Parameters);
    return finish(buf);
}

Request DecodeRequest(const std::string& bytes) {
    auto oh = Parse(bytes);
    // Kind 0 with exactly six elements; it is decoded without a message buffer, unlike the
    // QByteArray overload of DecodeResponse.
    const msgpack::object* a = envelope(oh.get(), 0, 6);
    Request r;
    r.Id = unpackId(a[2]);
    r.Service = UnpackString(a[3]);
    r.Method = UnpackString(a[4]);
    r.Parameters = unpackParams(a[5]);
    return r;
}

size_t EncodedMessage::Size() const {
    // The length once flattened: the envelope bytes plus every array kept apart.
    size_t n = Bytes.size();
    for (const auto& a : Arrays) n += static_cast<size_t>(a.second.size());
    return n;
}

std::string EncodedMessage::Flatten() const {
    std::string out;
    out.reserve(Size());
    size_t at = 0;
    // Each array goes in at its offset in Bytes, so the offsets must ascend: Bytes "abcdef" with
    // Arrays [(2, "XY")] flattens to "abXYcdef".
    for (const auto& [place, array] : Arrays) {
        out.append(Bytes, at, place - at);
        out.append(array.constData(), static_cast<size_t>(array.size()));
        at = place;
    }
    // The tail after the last offset, or all of Bytes when there are no arrays.
    out.append(Bytes, at);
    return out;
}

EncodedMessage EncodeResponseParts(const Response& r) {
    EncodedMessage m;
    Buffer buf;
    // Hands the buffer m.Arrays to fill, so whatever goes there travels beside Bytes instead of
    // inside it.
    buf.arrays = &m.Arrays;
    Packer pk(buf);
    if (!r.IsError) {
        pk.pack_array(4);
        pk.pack_int(kWireVersion);
        pk.pack_int(1);
        pk.pack_uint64(r.Id);
        packParams(pk, r.Parameters);
    } else {
        pk.pack_array(6);
        pk.pack_int(kWireVersion);
        pk.pack_int(2);
        pk.pack_uint64(r.Id);
        PackString(pk, r.Error.ClassName);
        PackString(pk, r.Error.Message);
        // Fields keep their order on the wire; each value is packed as a plain Variant, never as a
        // complex Value.
        pk.pack_map(static_cast<uint32_t>(r.Error.Fields.size()));
        for (const auto& [name, value] : r.Error.Fields) {
            PackString(pk, name);
            PackVariant(pk, value);
        }
    }
    m.Bytes = std::move(buf.bytes);
    return m;
}

std::string EncodeResponse(const Response& r) { return EncodeResponseParts(r).Flatten(); }

namespace {

Response decodeResponse(const msgpack::object& o, const QByteArray* message) {
    // Passing the array's own size makes envelope's length check always pass, and the shape is
    // checked below by kind; a non-array is refused by envelope before its size matters.
    const msgpack::object* a = envelope(o, -1, o.type == msgpack::type::ARRAY ? o.via.array.size : 0);
    Response r;
    r.Id = unpackId(a[2]);
    const int64_t kind = UnpackInt(a[1]);
    // A result needs exactly four elements; any other kind or shape must be a six-element
    // exception with a map, or decoding fails.
    if (kind == 1 && o.via.array.size == 4) {
        r.Parameters = unpackParams(a[3], message);
        return r;
    }
    if (kind != 2 || o.via.array.size != 6 || a[5].type != msgpack::type::MAP) Malformed(mensagens::Texto(mensagens::kNaoResposta));
    r.IsError = true;
    r.Error.ClassName = UnpackString(a[3]);
    r.Error.Message = UnpackString(a[4]);
    const auto& m = a[5].via.map;
    for (uint32_t i = 0; i < m.size; ++i)
        r.Error.Fields.emplace_back(UnpackString(m.ptr[i].key), UnpackVariant(m.ptr[i].val, 1));
    return r;
}

}  // namespace

Response DecodeResponse(const std::string& bytes) {
    auto oh = Parse(bytes);
    // There is no buffer to share, so the string overload passes null.
    return decodeResponse(oh.get(), nullptr);
}

Response DecodeResponse(const QByteArray& bytes) {
    auto oh = Parse(bytes.constData(), static_cast<size_t>(bytes.size()));
    // Passes the received buffer so that large byte arrays in the reply can share it.
    return decodeResponse(oh.get(), &bytes);
}

std::string EncodeValue(const Value& v) {
    Buffer buf;
    Packer pk(buf);
    packValue(pk, v);
    return finish(buf);
}

Value DecodeValue(const std::string& bytes) {
    auto oh = Parse(bytes);
    // A lone value starts at depth 0, one level shallower than a parameter's value.
    return unpackValue(oh.get(), 0);
}

}  // namespace remoting
