// Values that travel as parameters: Variants, structs of registered complex
// types with named fields, arrays of them; session variable lists; parameters.
#pragma once

#include "rtl/Variant.h"

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace remoting {

using rtl::String;
using rtl::Variant;

class Value {
public:
    enum class Kind { Scalar, Struct, Array };
    using Field_ = std::pair<String, Value>;

    Value() = default;  // Unassigned
    Value(const Variant& v) : scalar_(v) {}
    Value(const String& s) : scalar_(s) {}
    Value(const char* s) : scalar_(s) {}
    Value(int i) : scalar_(i) {}
    Value(int64_t i) : scalar_(i) {}
    Value(bool b) : scalar_(b) {}
    Value(double d) : scalar_(d) {}

    // A struct of a complex type; declared fields of a registered type start
    // out present (Unassigned, or empty nested structs and arrays).
    static Value Struct(const String& typeName);
    static Value Array(const String& typeName);

    Kind GetKind() const { return kind_; }
    bool IsScalar() const { return kind_ == Kind::Scalar; }
    bool IsStruct() const { return kind_ == Kind::Struct; }
    bool IsArray() const { return kind_ == Kind::Array; }
    const String& TypeName() const { return type_; }  // empty for a scalar

    // Raises EROException for a struct or array.
    const Variant& AsVariant() const;

    // Struct fields, by name without regard to case, in declaration order.
    Value& Field(const String& name);  // adds the field when absent
    const Value& Field(const String& name) const;  // Unassigned when absent
    bool HasField(const String& name) const;
    const std::vector<Field_>& Fields() const { return fields_; }

    // Array items. A bad index raises EROException
    // "Array index out of bounds (%d)." / "Invalid index %d" on delete.
    int Count() const { return static_cast<int>(items_.size()); }
    Value& Item(int index);
    const Value& Item(int index) const;
    Value& Add(const Value& item);
    void Delete(int index);
    void Resize(int count);  // new items are empty structs of the element type
    void Clear() { items_.clear(); }
    const std::vector<Value>& Items() const { return items_; }

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    Kind kind_ = Kind::Scalar;
    String type_;
    Variant scalar_;
    std::vector<Field_> fields_;
    std::vector<Value> items_;
};

// ---------------------------------------------------------- complex types

struct FieldDecl {
    String Name;
    String TypeName;  // "Variant", "String", "Integer", ... or a complex type name
};

struct ComplexTypeInfo {
    String Name;
    bool IsArray = false;
    std::vector<FieldDecl> Fields;  // structs
    String ElementType;             // arrays
    bool Open = false;              // a struct that takes any field (VariantList)
};

// Types must be registered on both sides before they travel.
void RegisterStructType(const String& name, std::vector<FieldDecl> fields);
void RegisterArrayType(const String& name, const String& elementType);
std::optional<ComplexTypeInfo> FindComplexType(const String& name);

// ---------------------------------------------------- session variables

// Ordered name/value pairs; names match without regard to case.
class VariantList {
public:
    static constexpr const char* TypeName = "VariantList";

    void Set(const String& name, const Variant& value);
    Variant Get(const String& name) const;  // Unassigned when absent
    bool Has(const String& name) const;
    void Remove(const String& name);
    void Clear() { entries_.clear(); }
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<std::pair<String, Variant>>& Entries() const { return entries_; }

    Value ToValue() const;
    static VariantList FromValue(const Value& v);  // raises unless a VariantList struct

    bool operator==(const VariantList& o) const { return entries_ == o.entries_; }

private:
    std::vector<std::pair<String, Variant>> entries_;
};

// ------------------------------------------------------------ parameters

enum class ParamFlag : uint8_t { In = 0, Out = 1, InOut = 2, Result = 3 };

struct Param {
    String Name;
    Value Val;
    ParamFlag Flag = ParamFlag::In;
};

class Params {
public:
    Params() = default;
    Params(std::initializer_list<Param> list) : list_(list) {}

    // Replaces a parameter of the same name.
    Params& Add(const String& name, const Value& value, ParamFlag flag = ParamFlag::In);
    // Raises EROProtocolError naming the missing parameter.
    const Value& operator[](const String& name) const;
    const Param* Find(const String& name) const;
    bool Has(const String& name) const { return Find(name) != nullptr; }

    // The parameter flagged Result (Unassigned when there is none).
    const Value& Result() const;
    void SetResult(const Value& value) { Add(QStringLiteral("Result"), value, ParamFlag::Result); }

    int Count() const { return static_cast<int>(list_.size()); }
    const std::vector<Param>& List() const { return list_; }

private:
    std::vector<Param> list_;
};

}  // namespace remoting
