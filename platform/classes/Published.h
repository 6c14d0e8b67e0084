// Helpers that declare typed published properties from getters and setters,
// shared by every layer that publishes properties by name. An empty setter
// makes the property read-only (a write by name raises).
//
// Getter and setter may be member functions, so that a property that only
// forwards is one line:
//     RegisterProperty(cls, Bool<C>(QStringLiteral("Checked"), &C::Checked, &C::SetChecked));
// and a plain data member is read and written as it stands:
//     RegisterProperty(cls, Bool<C>(QStringLiteral("ReadOnly"), &C::ReadOnly));
// Members of a base class of C serve too.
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

template <class C, class E, class B>
TPropInfo Enum(const String& name, const String& typeName, const QStringList& names, E B::*m) {
    return Enum<C>(name, typeName, names, [m](const C& c) { return int(c.*m); }, [m](C& c, int v) { c.*m = E(v); });
}

template <class C, class E, class BG, class BS>
TPropInfo Enum(const String& name, const String& typeName, const QStringList& names, E (BG::*get)() const,
               void (BS::*set)(E)) {
    return Enum<C>(
        name, typeName, names, [get](const C& c) { return int((c.*get)()); },
        [set](C& c, int v) { (c.*set)(E(v)); });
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

template <class C, class B>
TPropInfo Bool(const String& name, bool B::*m) {
    return Bool<C>(name, [m](const C& c) { return c.*m; }, [m](C& c, bool v) { c.*m = v; });
}

template <class C>
TPropInfo Int(const String& name, std::function<int(const C&)> get, std::function<void(C&, int)> set,
              const String& typeName = QStringLiteral("Integer")) {
    return Prop<C>(
        name, tkInteger, typeName, [get](const C& c) { return Variant(get(c)); },
        set ? std::function<void(C&, const Variant&)>([set](C& c, const Variant& v) { set(c, v.AsInteger()); })
            : nullptr);
}

template <class C, class B>
TPropInfo Int(const String& name, int B::*m, const String& typeName = QStringLiteral("Integer")) {
    return Int<C>(name, [m](const C& c) { return c.*m; }, [m](C& c, int v) { c.*m = v; }, typeName);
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

template <class C, class B>
TPropInfo Char(const String& name, QChar B::*m) {
    return Char<C>(name, [m](const C& c) { return c.*m; }, [m](C& c, QChar v) { c.*m = v; });
}

template <class C>
TPropInfo Str(const String& name, std::function<String(const C&)> get, std::function<void(C&, const String&)> set) {
    return Prop<C>(
        name, tkUString, QStringLiteral("String"), [get](const C& c) { return Variant(get(c)); },
        set ? std::function<void(C&, const Variant&)>([set](C& c, const Variant& v) { set(c, rtl::VarToStr(v)); })
            : nullptr);
}

template <class C, class B>
TPropInfo Str(const String& name, String B::*m) {
    return Str<C>(name, [m](const C& c) { return c.*m; }, [m](C& c, const String& v) { c.*m = v; });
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

// A setter taking a pointer to T gets the object given by name only when it
// is a T (nullptr otherwise).
template <class C, class G, class T, class B>
TPropInfo Object(const String& name, const String& typeName, G get, void (B::*set)(T*)) {
    return Object<C>(name, typeName, std::function<TObject*(const C&)>(get),
                     [set](C& c, TObject* v) { (c.*set)(dynamic_cast<T*>(v)); });
}

// Events read back whether a handler is assigned; handlers are wired in code.
template <class C>
TPropInfo Event(const String& name, const String& typeName, std::function<bool(const C&)> assigned) {
    return Prop<C>(name, tkMethod, typeName, [assigned](const C& c) { return Variant(assigned(c)); });
}

// An event given as the handler member: assigned when the handler is.
template <class C, class F, class B>
TPropInfo Event(const String& name, const String& typeName, F B::*handler) {
    return Event<C>(name, typeName, [handler](const C& c) { return bool(c.*handler); });
}

}  // namespace classes::published
