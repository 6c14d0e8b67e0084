// Variant: Unassigned and Null kept apart, typed scalars, arrays with bounds.
#pragma once

#include "SysUtils.h"
#include <QByteArray>
#include <memory>
#include <vector>

namespace rtl {

enum TVarType : uint16_t {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varString = 0x0100,
    varUString = 0x0102,
    varArray = 0x2000,
};

class Variant;

// A (possibly multi-dimensional) array of variants with its bounds. A
// one-dimensional array of Byte keeps its bytes in one shared buffer instead
// (packed): data packets and blobs stay one piece from encoder to store.
struct VarArrayData {
    std::vector<std::pair<int, int>> bounds;  // (low, high) per dimension
    std::vector<Variant> items;               // row-major, first dimension slowest; empty when packed
    bool packed = false;
    QByteArray bytes;                         // the elements when packed
};

class Variant {
public:
    Variant() = default;  // Unassigned
    Variant(bool v) : type_(varBoolean), i_(v ? 1 : 0) {}
    Variant(int v) : type_(varInteger), i_(v) {}
    Variant(int64_t v) : type_(varInt64), i_(v) {}
    Variant(double v) : type_(varDouble), d_(v) {}
    Variant(const char* v) : type_(varUString), s_(QString::fromUtf8(v)) {}
    Variant(const String& v) : type_(varUString), s_(v) {}

    static Variant Null() { Variant v; v.type_ = varNull; return v; }
    static Variant FromDate(TDateTime d) { Variant v; v.type_ = varDate; v.d_ = d; return v; }
    static Variant FromCurrency(double c);  // kept to four decimals
    static Variant Typed(TVarType type, int64_t value);  // integer kinds of a given width
    static Variant FromSingle(float f) { Variant v; v.type_ = varSingle; v.d_ = f; return v; }

    TVarType VarType() const { return type_; }
    bool IsEmpty() const { return type_ == varEmpty; }
    bool IsNull() const { return type_ == varNull; }
    bool IsEmptyOrNull() const { return type_ == varEmpty || type_ == varNull; }
    bool IsArray() const { return (type_ & varArray) != 0; }
    bool IsNumeric() const;
    bool IsString() const { return type_ == varUString || type_ == varOleStr || type_ == varString; }

    // Conversions follow the original platform: Unassigned reads as '' or 0,
    // Null raises EVariantError unless NullStrictConvert() is off.
    String AsString() const&;
    // A value about to go hands its text over instead of sharing it.
    String AsString() &&;
    int64_t AsInt64() const;
    int AsInteger() const { return static_cast<int>(AsInt64()); }
    double AsDouble() const;
    bool AsBoolean() const;
    TDateTime AsDate() const { return AsDouble(); }

    // Arrays
    static Variant CreateArray(int low, int high, TVarType elementType = varVariant);
    static Variant CreateArray(const std::vector<std::pair<int, int>>& bounds, TVarType elementType = varVariant);
    static Variant Of(std::initializer_list<Variant> items);  // 0-based one-dimensional
    // A Byte array over the bytes, sharing them (no copy); bounds low .. low + size - 1.
    static Variant FromBytes(const QByteArray& bytes, int low = 0);
    // The packed bytes of a Byte array, shared; null when the array is not packed
    // (writing an element through a reference unpacks it, see operator[]).
    const QByteArray* PackedBytes() const { return arr_ && arr_->packed ? &arr_->bytes : nullptr; }
    int DimCount() const;
    int LowBound(int dim = 1) const;
    int HighBound(int dim = 1) const;
    int Count() const { return IsArray() ? HighBound(1) - LowBound(1) + 1 : 0; }
    // One-dimensional element; out of bounds raises EVariantError. Reading a
    // packed Byte array costs nothing; the writable reference unpacks it into
    // one Variant per element, so fill byte arrays with FromBytes instead.
    Variant& operator[](int index);
    const Variant& operator[](int index) const;
    Variant& At(const std::vector<int>& indices);
    const Variant& At(const std::vector<int>& indices) const;
    TVarType ElementType() const { return elemType_; }
    const VarArrayData* ArrayData() const { return arr_.get(); }  // items empty when packed

    // A scalar as its type and eight bytes, for stores that keep cells packed:
    // Raw(v.VarType(), v.RawBits(), text) gives v back (text: a string's characters).
    uint64_t RawBits() const { return static_cast<uint64_t>(i_); }
    static Variant Raw(TVarType type, uint64_t bits, String text = String()) {
        Variant v;
        v.type_ = type;
        v.i_ = static_cast<int64_t>(bits);
        v.s_ = std::move(text);
        return v;
    }
    const String& StringRef() const { return s_; }

    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    void ensureUnique();
    void unpack();
    // Kept small: datasets and packets hold one Variant per cell.
    TVarType type_ = varEmpty;
    TVarType elemType_ = varVariant;
    union {
        int64_t i_ = 0;  // integer kinds and Boolean
        double d_;       // Single, Double, Currency and Date
    };
    String s_;
    std::shared_ptr<VarArrayData> arr_;  // copy-on-write
};

bool& NullStrictConvert();
String VarToStr(const Variant& v);   // Null and Unassigned give ''
bool VarIsNull(const Variant& v);
bool VarIsEmpty(const Variant& v);
bool VarIsArray(const Variant& v);

}  // namespace rtl
