/*
 * Builds plain frame peers for docks, tool bars and separators, and turns the caption component's
 * three texts into the owning form's window title. A dock's position only chooses its alignment.
 * TextoBarra joins the visible, non-empty texts, and Repaint writes them into the title once the
 * form has a window, after the form's own caption where no company text shows.
 */
#include "ToolBars.h"

#include <QFrame>

namespace ui {

TDock97::TDock97(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 185, 9);
    SetAlign(alTop);
}

void TDock97::SetPosition(TDockPosition p) {
    position_ = p;
    // Indexed by TDockPosition in declaration order, so dpRight (3) gives alRight.
    static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
    SetAlign(aligns[p]);
}

QWidget* TDock97::CreatePeer(QWidget* parentWidget) { return new QFrame(parentWidget); }

TToolbar97::TToolbar97(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 100, 22); }

QWidget* TToolbar97::CreatePeer(QWidget* parentWidget) {
    auto* f = new QFrame(parentWidget);
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return f;
}

TToolbarSep97::TToolbarSep97(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 6, 22); }

QWidget* TToolbarSep97::CreatePeer(QWidget* parentWidget) {
    auto* f = new QFrame(parentWidget);
    f->setFrameStyle(Blank ? QFrame::NoFrame : QFrame::VLine | QFrame::Sunken);
    return f;
}

String TMSOfficeCaption::TextoBarra() const {
    QStringList partes;
    for (const TTextoBarra* t : {&CompanyText, &AppNameText, &CaptionText})
        if (t->Visible && !t->Caption.isEmpty()) partes << t->Caption;
    return partes.join(QLatin1Char(' '));
}

void TMSOfficeCaption::Repaint() {
    auto* form = dynamic_cast<TControl*>(Owner());
    // With the component disabled, the owner not a control, or no window allocated yet, there is
    // no title to set and nothing changes.
    if (!Enabled || !form || !form->HandleAllocated()) return;
    // Where the bar names no company text, the form's own caption stands
    // first: a dialog without a title of its own still says what it is.
    QStringList partes;
    if ((!CompanyText.Visible || CompanyText.Caption.isEmpty()) && !form->Caption().isEmpty()) partes << form->Caption();
    if (const String texto = TextoBarra(); !texto.isEmpty()) partes << texto;
    form->Handle()->setWindowTitle(partes.join(QLatin1Char(' ')));
}

}  // namespace ui
