/*
 * Keeps a combo box's text in text_ and its list in the public Items, mirrored into an editable
 * QComboBox. When the user changes the text in the peer, text_ is updated and OnChange fires.
 * UpdatePeer blocks the peer's signals, so setting the text in code never fires OnChange.
 */
#include "ComboBox.h"

#include <QComboBox>
#include <QLineEdit>

namespace ui {

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 145, 21); }

void TComboBox::SetText(const String& t) {
    text_ = t;
    UpdatePeer();
}

void TComboBox::SetItemIndex(int i) { SetText(i >= 0 && i < Items.size() ? Items[i] : String()); }

QWidget* TComboBox::CreatePeer(QWidget* parentWidget) {
    auto* c = new QComboBox(parentWidget);
    c->setEditable(true);
    QObject::connect(c, &QComboBox::currentTextChanged, c, [this](const QString& t) {
        if (t == text_) return;
        text_ = t;
        RunGuarded(this, [this] { if (OnChange) OnChange(this); });
    });
    return c;
}

void TComboBox::UpdatePeer() {
    TWinControl::UpdatePeer();
    auto* c = qobject_cast<QComboBox*>(peerOrNull());
    if (!c) return;
    const QSignalBlocker block(c);
    if (c->count() != Items.size()) {
        c->clear();
        c->addItems(Items);
    }
    c->setCurrentIndex(Items.indexOf(text_));
    c->setEditText(text_);
}

}  // namespace ui
