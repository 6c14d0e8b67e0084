/*
 * Gives the bevel and the radio button their Qt peers. A bevel is a frame that lets mouse events
 * through, with a frame style that follows Shape and Style. A radio button's checked state lives
 * in checked_ and not in Qt. Checking one unchecks the other radio buttons among its parent's
 * controls, then refreshes its own peer.
 */
#include "BevelRadio.h"

#include <QFrame>
#include <QRadioButton>

namespace ui {

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 50, 50); }

QWidget* TBevel::CreatePeer(QWidget* parentWidget) {
    auto* f = new QFrame(parentWidget);
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    return f;
}

void TBevel::UpdatePeer() {
    TControl::UpdatePeer();
    auto* f = qobject_cast<QFrame*>(peerOrNull());
    if (!f) return;
    // Only bsLowered gives a sunken shadow; any other style is raised.
    const int shadow = Style == bsLowered ? QFrame::Sunken : QFrame::Raised;
    switch (Shape) {
    case bsTopLine: case bsBottomLine: f->setFrameStyle(QFrame::HLine | shadow); break;
    case bsLeftLine: case bsRightLine: f->setFrameStyle(QFrame::VLine | shadow); break;
    case bsSpacer: f->setFrameStyle(QFrame::NoFrame); break;
    // bsBox and bsFrame both end here and draw a box.
    default: f->setFrameStyle(QFrame::Box | shadow); break;
    }
}

void TBevel::SendToBack() {
    if (QWidget* w = Handle()) w->lower();
}

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 113, 17);
    SetTabStop(true);
}

void TRadioButton::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    // Each sibling gets SetChecked(false), which returns at once for one already unchecked and,
    // with v false, goes no further.
    if (v && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); r && r != this) r->SetChecked(false);
    UpdatePeer();
}

void TRadioButton::Click() {
    SetChecked(true);
    TWinControl::Click();
}

QWidget* TRadioButton::CreatePeer(QWidget* parentWidget) {
    auto* b = new QRadioButton(parentWidget);
    // Exclusivity comes from SetChecked, so Qt's own grouping is turned off and checked_ decides
    // what the peer shows.
    b->setAutoExclusive(false);
    QObject::connect(b, &QRadioButton::clicked, b, [this] { RunGuarded(this, [&] { Click(); }); });
    return b;
}

void TRadioButton::UpdatePeer() {
    TWinControl::UpdatePeer();
    if (auto* b = qobject_cast<QRadioButton*>(peerOrNull())) {
        b->setText(Caption());
        b->setChecked(checked_);
    }
}

}  // namespace ui
