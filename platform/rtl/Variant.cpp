/*
 * Implements Variant's conversions, its arrays and its equality. Each scalar conversion switches
 * on type_, reading i_ for integer kinds and Boolean and d_ for float kinds. Unassigned reads as
 * empty or zero, and Null does too only when NullStrictConvert() is off. Array data sits behind a
 * shared_ptr and is copied by ensureUnique only when a writable element reference is requested; a
 * packed Byte array is unpacked at that point, while const reads take their elements from one
 * static table of 256 Byte variants.
 */
#include "Variant.h"

#include "rtl/MensagensRtl.h"
#include <climits>
#include <cmath>
#include <utility>

namespace rtl {

// One flag for the whole process, on at start; callers assign through the reference. When it is
// off, Null reads as '', 0 or false instead of raising.
bool& NullStrictConvert() {
    static bool strict = true;
    return strict;
}

Variant Variant::FromCurrency(double c) {
    Variant v;
    v.type_ = varCurrency;
    // Rounds to four decimals: 1.23456 becomes 12345.6, rounds to 12346, and is stored as 1.2346.
    v.d_ = std::round(c * 10000.0) / 10000.0;
    return v;
}

Variant Variant::Typed(TVarType type, int64_t value) {
    Variant v;
    v.type_ = type;
    v.i_ = value;
    return v;
}

bool Variant::IsNumeric() const {
    switch (type_) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64: case varUInt64:
    case varBoolean:
        return true;
    default:
        return false;
    }
}

static bool isFloatType(TVarType t) {
    return t == varSingle || t == varDouble || t == varCurrency || t == varDate;
}

static void nullError() {
    throw EVariantError(mensagens::Texto(mensagens::kVarianteNaoConverte).arg(QStringLiteral("Null"), QStringLiteral("String")));
}

String Variant::AsString() const& {
    switch (type_) {
    case varEmpty: return String();
    case varNull:
        if (NullStrictConvert()) nullError();
        return String();
    case varBoolean: return i_ ? QStringLiteral("True") : QStringLiteral("False");
    case varDate: return DateTimeToStr(d_);
    case varSingle: case varDouble: case varCurrency: return FloatToStr(d_);
    case varUString: case varOleStr: case varString: return s_;
    default:
        // Array types are varArray combined with the element type, so they fall to this default
        // branch together with the integer kinds.
        if (IsArray()) throw EVariantError(mensagens::Texto(mensagens::kConversaoVariante));
        return QString::number(i_);
    }
}

// Only a string moves its text out; other kinds go through the const overload, and as_const keeps
// this call from picking itself again.
String Variant::AsString() && {
    if (IsString()) return std::move(s_);
    return std::as_const(*this).AsString();
}

int64_t Variant::AsInt64() const {
    switch (type_) {
    case varEmpty: return 0;
    case varNull:
        if (NullStrictConvert())
            throw EVariantError(mensagens::Texto(mensagens::kVarianteNaoConverte).arg(QStringLiteral("Null"), QStringLiteral("Integer")));
        return 0;
    case varUString: case varOleStr: case varString: {
        int64_t v = 0;
        // Text is tried as an integer first, then as a float rounded to nearest with halves away
        // from zero, so "2.5" gives 3.
        if (TryStrToInt64(s_, v)) return v;
        double d = 0;
        if (TryStrToFloat(s_, d)) return static_cast<int64_t>(std::llround(d));
        throw EVariantError(mensagens::Texto(mensagens::kVarianteNaoConverte).arg(QStringLiteral("String"), QStringLiteral("Integer")));
    }
    // Boolean True reads as -1, as in the original platform.
    case varBoolean: return i_ ? -1 : 0;
    default:
        if (IsArray()) throw EVariantError(mensagens::Texto(mensagens::kConversaoVariante));
        if (isFloatType(type_)) return static_cast<int64_t>(std::llround(d_));  // banker's rounding aside
        return i_;
    }
}

double Variant::AsDouble() const {
    switch (type_) {
    case varEmpty: return 0;
    case varNull:
        if (NullStrictConvert())
            throw EVariantError(mensagens::Texto(mensagens::kVarianteNaoConverte).arg(QStringLiteral("Null"), QStringLiteral("Double")));
        return 0;
    case varUString: case varOleStr: case varString: {
        double d = 0;
        if (TryStrToFloat(s_, d)) return d;
        throw EVariantError(mensagens::Texto(mensagens::kVarianteNaoConverte).arg(QStringLiteral("String"), QStringLiteral("Double")));
    }
    case varBoolean: return i_ ? -1 : 0;
    default:
        if (IsArray()) throw EVariantError(mensagens::Texto(mensagens::kConversaoVariante));
        return isFloatType(type_) ? d_ : static_cast<double>(i_);
    }
}

bool Variant::AsBoolean() const {
    switch (type_) {
    case varEmpty: return false;
    case varNull:
        if (NullStrictConvert())
            throw EVariantError(mensagens::Texto(mensagens::kVarianteNaoConverte).arg(QStringLiteral("Null"), QStringLiteral("Boolean")));
        return false;
    case varUString: case varOleStr: case varString:
        if (s_.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (s_.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
        // Other text goes through AsDouble: "0" is false, "2" is true, and text that is not a
        // number raises EVariantError.
        return AsDouble() != 0;
    default:
        return isFloatType(type_) ? d_ != 0 : i_ != 0;
    }
}

Variant Variant::CreateArray(int low, int high, TVarType elementType) {
    return CreateArray(std::vector<std::pair<int, int>>{{low, high}}, elementType);
}

Variant Variant::CreateArray(const std::vector<std::pair<int, int>>& bounds, TVarType elementType) {
    Variant v;
    // The varArray bit is what IsArray tests; the element type is also kept in elemType_.
    v.type_ = static_cast<TVarType>(varArray | elementType);
    v.elemType_ = elementType;
    v.arr_ = std::make_shared<VarArrayData>();
    v.arr_->bounds = bounds;
    size_t n = 1;
    // The element count is the product of the extents, and an inverted dimension counts as zero:
    // bounds {(1,3),(0,1)} give 3 * 2 = 6 items.
    for (const auto& [lo, hi] : bounds) n *= static_cast<size_t>(hi >= lo ? hi - lo + 1 : 0);
    // Only one-dimensional Byte arrays are packed; Byte arrays with more dimensions keep one
    // Variant per element.
    if (elementType == varByte && bounds.size() == 1) {
        // Zero bytes, as a new byte array of the original platform holds.
        v.arr_->packed = true;
        v.arr_->bytes = QByteArray(static_cast<qsizetype>(n), '\0');
        return v;
    }
    v.arr_->items.resize(n);
    return v;
}

Variant Variant::FromBytes(const QByteArray& bytes, int low) {
    // Computed in 64 bits so that low + size - 1 cannot overflow int: four bytes at low 0 give
    // high 3, and an empty buffer gives high low - 1, a zero count.
    const int64_t high = static_cast<int64_t>(low) + bytes.size() - 1;
    if (high > INT_MAX || high < INT_MIN) throw EVariantError(mensagens::Texto(mensagens::kIndiceVariante));
    Variant v;
    v.type_ = static_cast<TVarType>(varArray | varByte);
    v.elemType_ = varByte;
    v.arr_ = std::make_shared<VarArrayData>();
    v.arr_->bounds = {{low, static_cast<int>(high)}};
    v.arr_->packed = true;
    v.arr_->bytes = bytes;
    return v;
}

// The element a packed byte array hands out for each byte value.
static const Variant& byteVariant(unsigned char b) {
    // Built once on first use; the references handed out stay valid for the life of the program.
    static const std::vector<Variant> all = [] {
        std::vector<Variant> v;
        v.reserve(256);
        for (int i = 0; i < 256; ++i) v.push_back(Variant::Typed(varByte, i));
        return v;
    }();
    return all[b];
}

void Variant::unpack() {
    if (!arr_ || !arr_->packed) return;
    // Copies the buffer handle before clearing it, so the loop reads bytes that stay alive
    // (QByteArray copies are implicitly shared).
    const QByteArray bytes = arr_->bytes;
    arr_->items.clear();
    arr_->items.reserve(static_cast<size_t>(bytes.size()));
    for (const char c : bytes) arr_->items.push_back(byteVariant(static_cast<unsigned char>(c)));
    arr_->packed = false;
    arr_->bytes.clear();
}

Variant Variant::Of(std::initializer_list<Variant> items) {
    // An empty list gives bounds (0, -1) and no items.
    Variant v = CreateArray(0, static_cast<int>(items.size()) - 1);
    int i = 0;
    for (const auto& it : items) v.arr_->items[i++] = it;
    return v;
}

int Variant::DimCount() const { return IsArray() ? static_cast<int>(arr_->bounds.size()) : 0; }

int Variant::LowBound(int dim) const {
    if (!IsArray() || dim < 1 || dim > DimCount()) throw EVariantError(mensagens::Texto(mensagens::kIndiceVariante));
    return arr_->bounds[dim - 1].first;
}

int Variant::HighBound(int dim) const {
    if (!IsArray() || dim < 1 || dim > DimCount()) throw EVariantError(mensagens::Texto(mensagens::kIndiceVariante));
    return arr_->bounds[dim - 1].second;
}

void Variant::ensureUnique() {
    // A copy is taken only while another Variant shares the data, so writes through the returned
    // reference never show in the other holders.
    if (arr_ && arr_.use_count() > 1) arr_ = std::make_shared<VarArrayData>(*arr_);
}

static size_t flatIndex(const VarArrayData& a, const std::vector<int>& idx) {
    if (idx.size() != a.bounds.size()) throw EVariantError(mensagens::Texto(mensagens::kIndiceVariante));
    size_t flat = 0;
    for (size_t d = 0; d < idx.size(); ++d) {
        const auto [lo, hi] = a.bounds[d];
        if (idx[d] < lo || idx[d] > hi) throw EVariantError(mensagens::Texto(mensagens::kIndiceVariante));
        // Row-major: with bounds {(1,3),(0,1)} and indices {2,1}, the first step gives 1 and the
        // second gives 1 * 2 + 1 = 3.
        flat = flat * static_cast<size_t>(hi - lo + 1) + static_cast<size_t>(idx[d] - lo);
    }
    return flat;
}

Variant& Variant::At(const std::vector<int>& indices) {
    if (!IsArray()) throw EVariantError(mensagens::Texto(mensagens::kVarianteNaoMatriz));
    // The index is checked before copying or unpacking, so a bad index raises without touching the
    // data. ensureUnique runs before unpack so that only this Variant's own copy gets unpacked.
    const size_t at = flatIndex(*arr_, indices);
    ensureUnique();
    unpack();
    return arr_->items[at];
}

const Variant& Variant::At(const std::vector<int>& indices) const {
    if (!IsArray()) throw EVariantError(mensagens::Texto(mensagens::kVarianteNaoMatriz));
    const size_t at = flatIndex(*arr_, indices);
    // Reading a packed array returns the shared table entry and leaves the bytes packed.
    if (arr_->packed) return byteVariant(static_cast<unsigned char>(arr_->bytes[static_cast<qsizetype>(at)]));
    return arr_->items[at];
}

// One-dimensional access is the common case (packets, argument lists): no index list.
static size_t flatIndex1(const VarArrayData& a, int index) {
    if (a.bounds.size() != 1 || index < a.bounds[0].first || index > a.bounds[0].second)
        throw EVariantError(mensagens::Texto(mensagens::kIndiceVariante));
    return static_cast<size_t>(index - a.bounds[0].first);
}

Variant& Variant::operator[](int index) {
    if (!IsArray()) throw EVariantError(mensagens::Texto(mensagens::kVarianteNaoMatriz));
    const size_t at = flatIndex1(*arr_, index);
    ensureUnique();
    unpack();
    return arr_->items[at];
}

const Variant& Variant::operator[](int index) const {
    if (!IsArray()) throw EVariantError(mensagens::Texto(mensagens::kVarianteNaoMatriz));
    const size_t at = flatIndex1(*arr_, index);
    if (arr_->packed) return byteVariant(static_cast<unsigned char>(arr_->bytes[static_cast<qsizetype>(at)]));
    return arr_->items[at];
}

bool Variant::operator==(const Variant& o) const {
    if (IsArray() || o.IsArray()) {
        // When only one side is an array, the IsArray mismatch returns before the other side's
        // empty arr_ is dereferenced.
        if (IsArray() != o.IsArray() || arr_->bounds != o.arr_->bounds) return false;
        if (arr_->packed && o.arr_->packed) return arr_->bytes == o.arr_->bytes;
        if (!arr_->packed && !o.arr_->packed) return arr_->items == o.arr_->items;
        // One packed, one not: both are one-dimensional with the same bounds.
        for (int i = arr_->bounds[0].first; i <= arr_->bounds[0].second; ++i)
            if (!((*this)[i] == o[i])) return false;
        return true;
    }
    // Unassigned and Null are equal only to a value of the same kind, never to 0 or ''.
    if (type_ == varEmpty || o.type_ == varEmpty || type_ == varNull || o.type_ == varNull)
        return type_ == o.type_;
    if (IsString() && o.IsString()) return s_ == o.s_;
    // A string against any other kind compares as text, so Variant(1) == "1" and Variant(true) ==
    // "True" both hold.
    if (IsString() || o.IsString()) return AsString() == o.AsString();
    if (isFloatType(type_) || isFloatType(o.type_)) return AsDouble() == o.AsDouble();
    // Remaining integer kinds compare as Int64, so Boolean True equals Integer -1.
    return AsInt64() == o.AsInt64();
}

// Checks for Unassigned and Null first, so the strict Null setting never raises here.
String VarToStr(const Variant& v) { return v.IsEmptyOrNull() ? String() : v.AsString(); }
bool VarIsNull(const Variant& v) { return v.IsNull(); }
bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
bool VarIsArray(const Variant& v) { return v.IsArray(); }

}  // namespace rtl
