// OLE DB init strings and the .udl files that hold them.
#pragma once

#include "rtl/SysUtils.h"

#include <QList>
#include <QPair>

namespace ado {

// "Key=Value;Key='quoted; value'" pairs; keys are matched without regard to case.
class TInitString {
public:
    // Raises rtl::EOleException when the text cannot be read as pairs.
    static TInitString Parse(const rtl::String& text);

    bool Has(const rtl::String& key) const;
    rtl::String Value(const rtl::String& key) const;  // '' when absent
    void Set(const rtl::String& key, const rtl::String& value);
    void Remove(const rtl::String& key);
    const QList<QPair<rtl::String, rtl::String>>& Items() const { return items_; }

private:
    QList<QPair<rtl::String, rtl::String>> items_;
};

// Reads the init string of a .udl file: UTF-16LE with BOM as Windows writes it,
// UTF-8 with or without BOM, or ASCII. Raises rtl::EOleException naming the file
// when it is missing, empty or malformed.
rtl::String ReadUdlFile(const rtl::String& fileName);

}  // namespace ado
