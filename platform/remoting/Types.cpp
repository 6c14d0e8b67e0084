/*
 * Keeps one process-wide registry of complex types behind a mutex and builds Values from it. A
 * Struct of a registered type starts with each declared field, holding empty nested structs and
 * arrays, and Resize pads an array with its element type's empty value. Type lookups ignore case
 * and return copies, so no caller holds the lock afterwards. Struct fields, VariantList entries
 * and Params are vectors searched linearly by name without regard to case; they keep insertion
 * order, and a name already present has its value replaced in place.
 */
#include "Types.h"
#include "MensagensRemoting.h"

#include "Exceptions.h"

#include <QHash>
#include <mutex>

namespace remoting {

using mensagens::Texto;

// ---------------------------------------------------------- type registry

namespace {

// Built on the first call of typeRegistry, as a function-local static. It registers VariantList in
// advance as an open struct with no declared fields, so Value::Struct of that name starts empty.
struct TypeRegistry {
    std::mutex lock;
    // Only the key is upper-cased. Name keeps the spelling it was registered with, and Struct and
    // Array copy that spelling into the value: a lookup of "point" for a type registered as
    // "Point" yields "Point".
    QHash<QString, ComplexTypeInfo> types;  // keyed by upper-cased name

    TypeRegistry() {
        ComplexTypeInfo list;
        list.Name = QString::fromLatin1(VariantList::TypeName);
        list.Open = true;
        types.insert(list.Name.toUpper(), list);
    }
};

TypeRegistry& typeRegistry() {
    static TypeRegistry r;
    return r;
}

// A second registration under a name equal but for case replaces the first.
void registerType(ComplexTypeInfo info) {
    auto& r = typeRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    r.types.insert(info.Name.toUpper(), std::move(info));
}

// Returns the first match without regard to case, or -1 when there is none.
int indexOfField(const std::vector<Value::Field_>& fields, const String& name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].first.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// The empty value a declared field or array item starts as.
Value emptyOf(const String& typeName) {
    // Any name that is not registered, such as a scalar name like "Integer", gives an Unassigned
    // scalar.
    if (auto info = FindComplexType(typeName))
        return info->IsArray ? Value::Array(info->Name) : Value::Struct(info->Name);
    return Value();
}

}  // namespace

void RegisterStructType(const String& name, std::vector<FieldDecl> fields) {
    ComplexTypeInfo info;
    info.Name = name;
    info.Fields = std::move(fields);
    registerType(std::move(info));
}

void RegisterArrayType(const String& name, const String& elementType) {
    ComplexTypeInfo info;
    info.Name = name;
    info.IsArray = true;
    info.ElementType = elementType;
    registerType(std::move(info));
}

// Returns a copy, so the result stays valid after the lock is released and after later
// registrations.
std::optional<ComplexTypeInfo> FindComplexType(const String& name) {
    auto& r = typeRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.types.constFind(name.toUpper());
    if (it == r.types.constEnd()) return std::nullopt;
    return *it;
}

// ------------------------------------------------------------------ Value

Value Value::Struct(const String& typeName) {
    // An unregistered typeName still gives a struct, with no fields and the name kept as passed.
    Value v;
    v.kind_ = Kind::Struct;
    v.type_ = typeName;
    if (auto info = FindComplexType(typeName)) {
        v.type_ = info->Name;
        for (const auto& f : info->Fields) v.fields_.emplace_back(f.Name, emptyOf(f.TypeName));
    }
    return v;
}

Value Value::Array(const String& typeName) {
    Value v;
    v.kind_ = Kind::Array;
    auto info = FindComplexType(typeName);
    v.type_ = info ? info->Name : typeName;
    return v;
}

const Variant& Value::AsVariant() const {
    if (kind_ != Kind::Scalar)
        throw EROException(mensagens::Texto(mensagens::kComplexoNaoVariante).arg(type_));
    return scalar_;
}

// An absent name is appended as an Unassigned field after the declared ones.
Value& Value::Field(const String& name) {
    const int i = indexOfField(fields_, name);
    if (i >= 0) return fields_[i].second;
    fields_.emplace_back(name, Value());
    return fields_.back().second;
}

const Value& Value::Field(const String& name) const {
    // One shared Unassigned value, so the returned reference stays valid for any caller.
    static const Value empty;
    const int i = indexOfField(fields_, name);
    return i >= 0 ? fields_[i].second : empty;
}

bool Value::HasField(const String& name) const { return indexOfField(fields_, name) >= 0; }

Value& Value::Item(int index) {
    if (index < 0 || index >= Count())
        throw EROException(mensagens::Texto(mensagens::kIndiceMatrizLimites).arg(index));
    return items_[index];
}

// Reuses the bounds check of the non-const overload, which changes nothing.
const Value& Value::Item(int index) const { return const_cast<Value*>(this)->Item(index); }

Value& Value::Add(const Value& item) {
    items_.push_back(item);
    return items_.back();
}

void Value::Delete(int index) {
    if (index < 0 || index >= Count()) throw EROException(mensagens::Texto(mensagens::kIndiceInvalido).arg(index));
    items_.erase(items_.begin() + index);
}

// A negative count clears the array and a smaller count drops the tail. When growing, every new
// slot copies one blank: an array type whose element is a registered struct Point, resized from 1
// to 3, gains two empty Point structs.
void Value::Resize(int count) {
    if (count < 0) count = 0;
    if (count < Count()) {
        items_.resize(count);
        return;
    }
    const auto info = FindComplexType(type_);
    const Value blank = info ? emptyOf(info->ElementType) : Value();
    items_.resize(count, blank);
}

// Scalars must also agree in VarType, so an Integer 1 and a Double 1 are unequal. Type names
// ignore case, but fields compare pairwise in order, so the same fields in another order are
// unequal.
bool Value::operator==(const Value& o) const {
    if (kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::Scalar: return scalar_.VarType() == o.scalar_.VarType() && scalar_ == o.scalar_;
    case Kind::Struct: return type_.compare(o.type_, Qt::CaseInsensitive) == 0 && fields_ == o.fields_;
    case Kind::Array: return type_.compare(o.type_, Qt::CaseInsensitive) == 0 && items_ == o.items_;
    }
    return false;
}

// ----------------------------------------------------------- VariantList

void VariantList::Set(const String& name, const Variant& value) {
    // Replaces the first entry whose name matches, or appends a new one.
    for (auto& [n, v] : entries_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) { v = value; return; }
    entries_.emplace_back(name, value);
}

Variant VariantList::Get(const String& name) const {
    for (const auto& [n, v] : entries_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return Variant();
}

bool VariantList::Has(const String& name) const {
    for (const auto& e : entries_)
        if (e.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Removes every entry whose name matches, not only the first.
void VariantList::Remove(const String& name) {
    std::erase_if(entries_, [&](const auto& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// The registered VariantList type declares no fields, so the struct starts empty and each entry is
// appended in order.
Value VariantList::ToValue() const {
    Value v = Value::Struct(QString::fromLatin1(TypeName));
    for (const auto& [n, val] : entries_) v.Field(n) = val;
    return v;
}

VariantList VariantList::FromValue(const Value& v) {
    if (!v.IsStruct() || v.TypeName().compare(QLatin1String(TypeName), Qt::CaseInsensitive) != 0)
        throw EROException(mensagens::Texto(mensagens::kListaVariantesEsperada));
    VariantList list;
    // Every field must be a scalar; a nested struct or array makes AsVariant throw.
    for (const auto& [n, val] : v.Fields()) list.entries_.emplace_back(n, val.AsVariant());
    return list;
}

// ---------------------------------------------------------------- Params

namespace {
// Names equal but for case; names of another length never are, so most are
// told apart without comparing a character (a request looks up each of its
// parameters by name). ASCII, as names nearly always are, is compared here:
// Qt's case folding costs more than the rest of a lookup; anything else goes
// to Qt.
bool sameName(const String& a, const String& b) {
    // Unequal lengths return at once.
    if (a.size() != b.size()) return false;
    const auto* x = a.utf16();
    const auto* y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t p = x[i], q = y[i];
        if (p == q) continue;
        // When either character is outside ASCII, the whole pair goes to Qt.
        if (p >= 0x80 || q >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        if (p >= 'A' && p <= 'Z') p += 'a' - 'A';
        if (q >= 'A' && q <= 'Z') q += 'a' - 'A';
        if (p != q) return false;
    }
    return true;
}
}  // namespace

// A matching name takes the new value and flag but keeps its place in the list.
Params& Params::Add(const String& name, const Value& value, ParamFlag flag) {
    for (auto& p : list_)
        if (sameName(p.Name, name)) { p.Val = value; p.Flag = flag; return *this; }
    list_.push_back(Param{name, value, flag});
    return *this;
}

const Param* Params::Find(const String& name) const {
    for (const auto& p : list_)
        if (sameName(p.Name, name)) return &p;
    return nullptr;
}

const Value& Params::operator[](const String& name) const {
    if (const Param* p = Find(name)) return p->Val;
    throw EROProtocolError(Texto(mensagens::kParametroAusente).arg(name));
}

// Returns the first parameter flagged Result, whatever its name; SetResult always uses the name
// "Result".
const Value& Params::Result() const {
    static const Value empty;
    for (const auto& p : list_)
        if (p.Flag == ParamFlag::Result) return p.Val;
    return empty;
}

}  // namespace remoting
