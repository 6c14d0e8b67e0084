/*
 * Keeps the process-wide list of open forms behind the Screen pointer, with bounds-checked indexed
 * access and a lookup of the form that owns the active window.
 */
#include "Screen.h"
#include "Forms.h"
#include "rtl/MensagensRtl.h"

#include <QApplication>
#include <algorithm>

namespace ui {

namespace {
TScreen screenInstance;
}
TScreen* const Screen = &screenInstance;

TCustomForm* TScreen::Forms(int index) const {
    // An index outside 0..FormCount()-1 throws EListError carrying the index.
    if (index < 0 || index >= FormCount())
        throw rtl::EListError(rtl::mensagens::Texto(rtl::mensagens::kIndiceLista).arg(index));
    return forms_[static_cast<size_t>(index)];
}

TCustomForm* TScreen::ActiveForm() const {
    // With no QApplication, no window can be active.
    QWidget* active = QApplication::instance() ? QApplication::activeWindow() : nullptr;
    if (!active) return nullptr;
    for (TCustomForm* f : forms_)
        if (f->HandleAllocated() && f->Handle() == active) return f;
    return nullptr;
}

void TScreen::AddForm(TCustomForm* form) { forms_.push_back(form); }

// Every occurrence of the form is erased.
void TScreen::RemoveForm(TCustomForm* form) { forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end()); }

}  // namespace ui
