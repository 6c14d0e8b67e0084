/*
 * Reads and writes an object's published properties by name through the type information
 * FindPropInfo returns. Every public routine first resolves the name with localiza, which follows
 * dotted names through object-valued properties, then checks the property's kind before reading
 * through its Get or GetObject hook or writing through Set or SetObject. A name that does not
 * resolve, or a property of the wrong kind, makes getters return false, 0 or empty text and makes
 * setters do nothing. ordinal turns any property value into one integer and is shared by the
 * ordinal, boolean, enumeration and integer getters.
 */
#include "framework/services/cUtilPropriedades.h"

using classes::TObject;
using classes::TPropInfo;
using namespace classes;

namespace {

// The object that holds the property and its information; a name with points
// walks through object properties ("Font.Color").
struct Alvo {
    TObject* Obj = nullptr;
    const TPropInfo* Info = nullptr;
    // Only Info decides success; Obj may be the object passed in or one reached through a dotted
    // path.
    explicit operator bool() const { return Info != nullptr; }
};

// The whole name is tried first, so a property whose own name contains a point wins over a path.
// Otherwise the part before the first point must be a class-kind property with a getter, and the
// rest is resolved recursively on the object it returns: "Font.Color" reads Font, then looks up
// "Color" on it. A leading point (ponto 0) or a null sub-object yields an empty Alvo.
Alvo localiza(const TObject* obj, const String& nome) {
    if (!obj || nome.isEmpty()) return {};
    if (const TPropInfo* p = FindPropInfo(obj, nome)) return {const_cast<TObject*>(obj), p};
    const int ponto = nome.indexOf(QLatin1Char('.'));
    if (ponto <= 0) return {};
    const TPropInfo* p = FindPropInfo(obj, nome.left(ponto));
    if (!p || p->Kind != tkClass || !p->GetObject) return {};
    return localiza(p->GetObject(obj), nome.mid(ponto + 1));
}

// The four string kinds accepted by GetPropString and SetPropString.
bool tipoTexto(TTypeKind k) { return k == tkString || k == tkLString || k == tkWString || k == tkUString; }

// A property without a getter reads as an empty variant.
rtl::Variant le(const Alvo& a) { return a.Info->Get ? a.Info->Get(a.Obj) : rtl::Variant(); }

// The ordinal a property of any kind yields: enumerations by position,
// characters by code, object references by address.
int64_t ordinal(const Alvo& a) {
    const TPropInfo& p = *a.Info;
    // Object properties give the pointer's address, or 0 without a getter.
    if (p.Kind == tkClass) return p.GetObject ? reinterpret_cast<intptr_t>(p.GetObject(a.Obj)) : 0;
    const rtl::Variant v = le(a);
    const auto tipo = v.VarType();
    if (tipo == rtl::varBoolean) return v.AsBoolean() ? 1 : 0;  // a variant's True converts to -1
    // Text is matched against the enumeration names without case: with EnumNames {"A","B"} the
    // text "b" gives 1. A one-character text of a character kind gives its UTF-16 code.
    if (tipo == rtl::varUString || tipo == rtl::varString || tipo == rtl::varOleStr) {
        const String texto = v.AsString();
        for (int i = 0; i < p.EnumNames.size(); ++i)
            if (p.EnumNames[i].compare(texto, Qt::CaseInsensitive) == 0) return i;
        if ((p.Kind == tkChar || p.Kind == tkWChar) && texto.size() == 1) return texto[0].unicode();
    }
    // Anything else is converted to a 64-bit integer; empty, null or unconvertible values give 0
    // instead of raising.
    try {
        return v.IsEmptyOrNull() ? 0 : v.AsInt64();
    } catch (const rtl::Exception&) {
        return 0;
    }
}

// A property with no Set hook is left unchanged without notice.
void escreve(const Alvo& a, const rtl::Variant& v) {
    if (a.Info->Set) a.Info->Set(a.Obj, v);
}

}  // namespace

bool ExistePropriedade(const TObject* Obj, const String& Nome) { return bool(localiza(Obj, Nome)); }

// Valor is set to null on every failure, so it never keeps a stale pointer.
bool GetPropObjeto(const TObject* Obj, const String& Nome, TObject*& Valor) {
    const Alvo a = localiza(Obj, Nome);
    if (!a || a.Info->Kind != tkClass || !a.Info->GetObject) {
        Valor = nullptr;
        return false;
    }
    Valor = a.Info->GetObject(a.Obj);
    return true;
}

int64_t GetPropOrdinal(const TObject* Obj, const String& Nome) {
    const Alvo a = localiza(Obj, Nome);
    return a ? ordinal(a) : 0;
}

// Only exactly 1 counts as true, which is why ordinal maps a boolean variant to 1 and not -1.
bool GetPropBoolean(const TObject* Obj, const String& Nome) { return GetPropOrdinal(Obj, Nome) == 1; }

// Object properties give empty text, and a value that fails to convert leaves Valor empty.
void GetPropTexto(const TObject* Obj, const String& Nome, String& Valor) {
    Valor.clear();
    const Alvo a = localiza(Obj, Nome);
    if (!a || a.Info->Kind == tkClass) return;
    const rtl::Variant v = le(a);  // a getter's own exception propagates
    try {
        if (!v.IsEmptyOrNull()) Valor = v.AsString();
    } catch (const rtl::EVariantError&) {
    }
}

bool GetPropEnum(const TObject* Obj, const String& Nome, uint8_t& Valor) {
    const Alvo a = localiza(Obj, Nome);
    if (!a || a.Info->Kind != tkEnumeration) return false;
    // The ordinal is cut to eight bits: position 256 would read as 0.
    Valor = static_cast<uint8_t>(ordinal(a));
    return true;
}

bool GetPropString(const TObject* Obj, const String& Nome, String& Valor) {
    Valor.clear();
    const Alvo a = localiza(Obj, Nome);
    // Only the kind decides the result: a string property with an empty value still returns true.
    if (!a || !tipoTexto(a.Info->Kind)) return false;
    const rtl::Variant v = le(a);
    if (!v.IsEmptyOrNull()) Valor = v.AsString();
    return true;
}

bool GetPropInteger(const TObject* Obj, const String& Nome, int& Valor) {
    Valor = 0;
    const Alvo a = localiza(Obj, Nome);
    if (!a || a.Info->Kind != tkInteger) return false;
    // The 64-bit ordinal is narrowed to int.
    Valor = static_cast<int>(ordinal(a));
    return true;
}

void SetPropObjeto(TObject* Obj, const String& Nome, TObject* Valor) {
    const Alvo a = localiza(Obj, Nome);
    // Object properties are written only through SetObject; the plain Set hook is not used.
    if (a && a.Info->Kind == tkClass && a.Info->SetObject) a.Info->SetObject(a.Obj, Valor);
}

void SetPropEnum(TObject* Obj, const String& Nome, uint8_t Valor) {
    const Alvo a = localiza(Obj, Nome);
    // The position is written as an integer variant, not as the enumeration's name.
    if (a && a.Info->Kind == tkEnumeration) escreve(a, rtl::Variant(static_cast<int>(Valor)));
}

void SetPropString(TObject* Obj, const String& Nome, const String& Valor) {
    const Alvo a = localiza(Obj, Nome);
    if (a && tipoTexto(a.Info->Kind)) escreve(a, rtl::Variant(Valor));
}

void SetPropOrdinal(TObject* Obj, const String& Nome, int64_t Valor) {
    const Alvo a = localiza(Obj, Nome);
    if (!a) return;
    // Floats, strings and every other kind fall to default and are ignored.
    switch (a.Info->Kind) {
    case tkInteger:
    case tkEnumeration:
    case tkSet:
        // Longint semantics: system colours and the like wrap to negative values.
        escreve(a, rtl::Variant(static_cast<int>(static_cast<uint32_t>(Valor))));
        break;
    case tkChar:
    case tkWChar:
        // Only the low 16 bits become the character: 0x10041 writes 'A'.
        escreve(a, rtl::Variant(String(QChar(static_cast<char16_t>(Valor)))));
        break;
    case tkClass:
        // The integer is taken back as an object address, the inverse of what ordinal returns for
        // tkClass.
        if (a.Info->SetObject) a.Info->SetObject(a.Obj, reinterpret_cast<TObject*>(static_cast<intptr_t>(Valor)));
        break;
    default:
        break;
    }
}

void SetPropFloat(TObject* Obj, const String& Nome, double Valor) {
    const Alvo a = localiza(Obj, Nome);
    if (a && a.Info->Kind == tkFloat) escreve(a, rtl::Variant(Valor));
}

// A null object inherits from nothing.
bool HerdaDeClasse(const TObject* Obj, const String& NomeClasse) { return Obj && Obj->InheritsFrom(NomeClasse); }
