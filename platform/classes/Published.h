// Helpers that declare typed published properties from getters and setters,
// shared by every layer that publishes properties by name. An empty setter
// makes the property read-only (a write by name raises).
#pragma once

#include "classes/Component.h"

#include <functional>

namespace classes::published {

using rtl::String;
using rtl::Variant;

template <class C>
TPropInfo Prop(const String& name, TTypeKind kind, const String& typeName, std::function<Variant(const C&)> get,
               std::function<void(C&, const Variant&)> set = nullptr) {
    TPropInfo p;
    p.Name = name;
    p.Kind = kind;
    p.TypeName = typeName;
    p.Get = [get](const TObject* o) { return get(*static_cast<const C*>(o)); };
    if (set) p.Set = [set](TObject* o, const Variant& v) { set(*static_cast<C*>(o), v); };
    return p;
}

// The character a variant gives: a text's first character, or a code.
QChar CharOf(const Variant& v);

// Ordinal from a value given either by name (case-insensitive) or by number.
int EnumOrdinal(const String& propName, const QStringList& names, const Variant& v);

// Enumerations read back by name and accept a name or an ordinal.
template <class C>
TPropInfo Enum(const String& name, const String& typeName, const QStringList& names,
               std::function<int(const C&)> get, std::function<void(C&, int)> set) {
    TPropInfo p = Prop<C>(
        name, tkEnumeration, typeName,
        [get, names](const C& c) {
            const int i = get(c);
            return i >= 0 && i < names.size() ? Variant(names[i]) : Variant(i);
        },
        set ? std::function<void(C&, const Variant&)>(
                  [set, names, name](C& c, const Variant& v) { set(c, EnumOrdinal(name, names, v)); })
            : nullptr);
    p.EnumNames = names;
    return p;
}

template <class C>
TPropInfo Bool(const String& name, std::function<bool(const C&)> get, std::function<void(C&, bool)> set) {
    TPropInfo p = Prop<C>(
        name, tkEnumeration, QStringLiteral("Boolean"), [get](const C& c) { return Variant(get(c)); },
        set ? std::function<void(C&, const Variant&)>([set](C& c, const Variant& v) { set(c, v.AsBoolean()); })
            : nullptr);
    p.EnumNames = QStringList{QStringLiteral("False"), QStringLiteral("True")};
    return p;
}

template <class C>
TPropInfo Int(const String& name, std::function<int(const C&)> get, std::function<void(C&, int)> set,
              const String& typeName = QStringLiteral("Integer")) {
    return Prop<C>(
        name, tkInteger, typeName, [get](const C& c) { return Variant(get(c)); },
        set ? std::function<void(C&, const Variant&)>([set](C& c, const Variant& v) { set(c, v.AsInteger()); })
            : nullptr);
}

// A character: read back as its one-character text (empty for none); written
// as a text (its first character) or as a character code. Code 0 is none.
template <class C>
TPropInfo Char(const String& name, std::function<QChar(const C&)> get, std::function<void(C&, QChar)> set) {
    return Prop<C>(
        name, tkWChar, QStringLiteral("Char"),
        [get](const C& c) {
            const QChar ch = get(c);
            return Variant(ch.isNull() ? String() : String(ch));
        },
        set ? std::function<void(C&, const Variant&)>([set](C& c, const Variant& v) { set(c, CharOf(v)); })
            : nullptr);
}

template <class C>
TPropInfo Str(const String& name, std::function<String(const C&)> get, std::function<void(C&, const String&)> set) {
    return Prop<C>(
        name, tkUString, QStringLiteral("String"), [get](const C& c) { return Variant(get(c)); },
        set ? std::function<void(C&, const Variant&)>([set](C& c, const Variant& v) { set(c, rtl::VarToStr(v)); })
            : nullptr);
}

// Object-valued properties (Font, Glyph, DropDownMenu, ...).
template <class C>
TPropInfo Object(const String& name, const String& typeName, std::function<TObject*(const C&)> get,
                 std::function<void(C&, TObject*)> set = nullptr) {
    TPropInfo p;
    p.Name = name;
    p.Kind = tkClass;
    p.TypeName = typeName;
    p.GetObject = [get](const TObject* o) { return get(*static_cast<const C*>(o)); };
    if (set) p.SetObject = [set](TObject* o, TObject* v) { set(*static_cast<C*>(o), v); };
    return p;
}

// Events read back whether a handler is assigned; handlers are wired in code.
template <class C>
TPropInfo Event(const String& name, const String& typeName, std::function<bool(const C&)> assigned) {
    return Prop<C>(name, tkMethod, typeName, [assigned](const C& c) { return Variant(assigned(c)); });
}

}  // namespace classes::published
