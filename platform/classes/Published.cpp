#include "Published.h"

namespace classes::published {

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
