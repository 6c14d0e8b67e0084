#include "Published.h"

namespace classes::published {

QChar CharOf(const Variant& v) {
    const auto tipo = v.VarType();
    if (tipo == rtl::varUString || tipo == rtl::varString || tipo == rtl::varOleStr) {
        const String t = v.AsString();
        return t.isEmpty() ? QChar() : t[0];
    }
    if (v.IsEmptyOrNull()) return QChar();
    const int codigo = v.AsInteger();
    if (codigo < 0 || codigo > 0xFFFF)
        throw rtl::EPropertyError(QStringLiteral("Invalid character code %1").arg(codigo));
    return QChar(static_cast<char16_t>(codigo));
}

int EnumOrdinal(const String& propName, const QStringList& names, const Variant& v) {
    if (v.VarType() == rtl::varUString || v.VarType() == rtl::varString || v.VarType() == rtl::varOleStr) {
        const String text = v.AsString();
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(text, Qt::CaseInsensitive) == 0) return i;
        bool ok = false;
        const int n = text.toInt(&ok);
        if (ok && n >= 0 && n < names.size()) return n;
        throw rtl::EPropertyError(QStringLiteral("Invalid property value %1 for %2").arg(text, propName));
    }
    const int n = v.AsInteger();
    if (n < 0 || n >= names.size())
        throw rtl::EPropertyError(QStringLiteral("Invalid property value %1 for %2").arg(n).arg(propName));
    return n;
}

}  // namespace classes::published
