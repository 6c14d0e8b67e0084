/*
 * Converts a variant written to a published property by name into a character or an enumeration
 * ordinal, raising EPropertyError for any value outside what the property can hold.
 */
#include "Published.h"
#include "MensagensClasses.h"

namespace classes::published {

using mensagens::Texto;

QChar CharOf(const Variant& v) {
    const auto tipo = v.VarType();
    if (tipo == rtl::varUString || tipo == rtl::varString || tipo == rtl::varOleStr) {
        const String t = v.AsString();
        // An empty text gives the null character, which a Char property reads back as none.
        return t.isEmpty() ? QChar() : t[0];
    }
    if (v.IsEmptyOrNull()) return QChar();
    const int codigo = v.AsInteger();
    // A QChar holds one UTF-16 unit, so codes above 0xFFFF are refused rather than cut down.
    if (codigo < 0 || codigo > 0xFFFF)
        throw rtl::EPropertyError(Texto(mensagens::kCaractereInvalido).arg(codigo));
    return QChar(static_cast<char16_t>(codigo));
}

int EnumOrdinal(const String& propName, const QStringList& names, const Variant& v) {
    if (v.VarType() == rtl::varUString || v.VarType() == rtl::varString || v.VarType() == rtl::varOleStr) {
        const String text = v.AsString();
        // Names are tried before numbers: with names {"alLeft", "alRight"}, "ALRIGHT" gives 1, and
        // so does "1".
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(text, Qt::CaseInsensitive) == 0) return i;
        bool ok = false;
        const int n = text.toInt(&ok);
        // A numeric text counts only as an ordinal in range, so "5" against two names raises.
        if (ok && n >= 0 && n < names.size()) return n;
        throw rtl::EPropertyError(Texto(mensagens::kValorPropriedadeInvalido).arg(text, propName));
    }
    const int n = v.AsInteger();
    if (n < 0 || n >= names.size())
        throw rtl::EPropertyError(Texto(mensagens::kValorPropriedadeInvalido).arg(n).arg(propName));
    return n;
}

}  // namespace classes::published
