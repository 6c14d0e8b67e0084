/*
 * Backs the speed button with an auto-raised, checkable tool button whose checked state mirrors
 * down_. A click changes down_ only when GroupIndex is nonzero, then refreshes the peer and runs
 * Click.
 */
#include "Buttons.h"

#include <QToolButton>

namespace ui {

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 23, 22); }

void TSpeedButton::SetDown(bool v) {
    down_ = v;
    UpdatePeer();
}

void TSpeedButton::SetEnabled(bool v) {
    TControl::SetEnabled(v);
    UpdatePeer();
}

QWidget* TSpeedButton::CreatePeer(QWidget* parentWidget) {
    auto* b = new QToolButton(parentWidget);
    b->setAutoRaise(true);
    b->setCheckable(true);
    QObject::connect(b, &QToolButton::clicked, b, [this] {
        RunGuarded(this, [this] {
            // With GroupIndex 0, down_ stays as it was and UpdatePeer undoes Qt's own toggle, so
            // the button springs back up.
            if (GroupIndex != 0) down_ = AllowAllUp ? !down_ : true;
            UpdatePeer();
            Click();
        });
    });
    return b;
}

void TSpeedButton::UpdatePeer() {
    TControl::UpdatePeer();
    if (auto* b = qobject_cast<QToolButton*>(peerOrNull())) {
        b->setText(Caption());
        b->setChecked(down_);
        b->setEnabled(Enabled());
    }
}

}  // namespace ui
