#include "Frames.h"

#include <QComboBox>
#include <QFrame>

namespace ui {

TFrame::TFrame(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 320, 240); }

QWidget* TFrame::CreatePeer(QWidget* parentWidget) { return new QFrame(parentWidget); }

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
}

void TComboBox::SetItems(const QStringList& items) {
    items_ = items;
    if (itemIndex_ >= items_.size()) itemIndex_ = -1;
    UpdatePeer();
}

void TComboBox::AddItem(const String& item) {
    items_ << item;
    UpdatePeer();
}

void TComboBox::DeleteItem(int i) {
    if (i < 0 || i >= items_.size()) return;
    items_.removeAt(i);
    if (itemIndex_ == i) itemIndex_ = -1;
    else if (itemIndex_ > i) --itemIndex_;
    UpdatePeer();
}

void TComboBox::SetItemIndex(int i) {
    itemIndex_ = (i >= 0 && i < items_.size()) ? i : -1;
    UpdatePeer();
}

String TComboBox::Text() const { return itemIndex_ >= 0 ? items_.at(itemIndex_) : String(); }

void TComboBox::Select(int i) {
    SetItemIndex(i);
    if (OnSelect) OnSelect(this);
}

QWidget* TComboBox::CreatePeer(QWidget* parentWidget) {
    auto* c = new QComboBox(parentWidget);
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [this](int i) {
        if (!atualizandoPeer_) RunGuarded(this, [&] { Select(i); });
    });
    return c;
}

void TComboBox::UpdatePeer() {
    TWinControl::UpdatePeer();
    auto* c = qobject_cast<QComboBox*>(peerOrNull());
    if (!c) return;
    atualizandoPeer_ = true;
    QStringList atuais;
    for (int i = 0; i < c->count(); ++i) atuais << c->itemText(i);
    if (atuais != items_) {
        c->clear();
        c->addItems(items_);
    }
    c->setMaxVisibleItems(std::max(1, DropDownCount));
    c->setCurrentIndex(itemIndex_);
    atualizandoPeer_ = false;
}

}  // namespace ui
