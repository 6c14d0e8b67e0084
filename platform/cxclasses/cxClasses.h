// Built-in texts of the grid and editor suite, replaceable at run time.
// Each text the suite shows is a resource string: it is identified by its
// area and its English text; when the same English text is a resource string
// of its own twice in one area, the occurrence (1, 2, ...) tells them apart.
// Controls ask for the current text wherever they would show the English one.
#pragma once

#include <QString>
#include <vector>

namespace cx {

enum class TcxArea {
    DateInput,       // words typed into date editors
    Editors,         // editor placeholders, menus, Boolean texts, messages
    DataController,  // data controller errors
    Filter,          // filter operators, value lists, filter builder
    Masks,           // masked editors and regular expressions
    Grid,            // grid prompts, customization, confirmations
    GridMenus,       // column-header, group-row and footer menus
    GridExport,      // grid export
    Scheduler,       // scheduler
    SpellChecker     // spell checker
};

struct TcxResourceStringId {
    TcxArea area = TcxArea::Editors;
    QString english;
    int occurrence = 1;
    bool operator==(const TcxResourceStringId&) const = default;
};

// The text shown for a resource string: its replacement once one was set,
// else its English text.
QString cxGetResourceString(const TcxResourceStringId& id);
inline QString cxGetResourceString(TcxArea area, const QString& english, int occurrence = 1) {
    return cxGetResourceString({area, english, occurrence});
}

// Replaces the text of a resource string. The first call for a string
// records the text it had then (cxGetOriginalResourceString).
void cxSetResourceString(const TcxResourceStringId& id, const QString& text);

// The text a resource string had before its first replacement (its English
// text when it was never replaced).
QString cxGetOriginalResourceString(const TcxResourceStringId& id);

// The replaced resource strings, in the order of their first replacement.
std::vector<TcxResourceStringId> cxReplacedResourceStrings();

}  // namespace cx
