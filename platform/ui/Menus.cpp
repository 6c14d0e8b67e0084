#include "Menus.h"

#include "StdCtrls.h"

namespace ui {

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    Clear();
    if (parent_) {
        auto& v = parent_->items_;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->get() == this) {
                it->release();  // being destroyed already
                v.erase(it);
                break;
            }
    }
}

void TMenuItem::Add(TMenuItem* Item) {
    Item->parent_ = this;
    items_.emplace_back(Item);
}

void TMenuItem::Delete(int Index) {
    std::unique_ptr<TMenuItem> item = std::move(items_.at(static_cast<size_t>(Index)));
    items_.erase(items_.begin() + Index);
    item->parent_ = nullptr;
}

void TMenuItem::Clear() {
    while (!items_.empty()) Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i) == Item) return i;
    return -1;
}

TMenuItem* TMenuItem::Find(const String& ACaption) const {
    for (const auto& i : items_)
        if (i->Caption == ACaption) return i.get();
    return nullptr;
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), items_(std::make_unique<TMenuItem>()) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::DoPopup() {
    if (OnPopup) OnPopup(this);
}

}  // namespace ui
