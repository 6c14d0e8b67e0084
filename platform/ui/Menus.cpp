/*
 * Menu items form a tree through parent links, and FillMenu turns an item's children into Qt
 * actions and submenus whenever a menu is built. A pop-up builds a new QMenu on each Popup. The
 * main menu puts a bar control on the form, and that bar refills each drop-down from the current
 * items every time it opens, so changes to the items show on the next opening.
 */
#include "Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace ui {

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Leaving the parent's list and clearing the children's links keeps later Add or Remove calls on
// those items from reaching this freed item; the children themselves are not freed here.
TMenuItem::~TMenuItem() {
    if (parent_) parent_->Remove(this);
    for (TMenuItem* c : items_) c->parent_ = nullptr;
}

void TMenuItem::Add(TMenuItem* item) {
    // An item sits in at most one list, so adding it elsewhere first takes it out of its old
    // parent.
    if (item->parent_) item->parent_->Remove(item);
    item->parent_ = this;
    items_.push_back(item);
}

void TMenuItem::Remove(TMenuItem* item) {
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    if (item->parent_ == this) item->parent_ = nullptr;
}

// Compares the component name without regard to case and returns the first match.
TMenuItem* TMenuItem::Find(const String& name) const {
    for (TMenuItem* c : items_)
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

void TMenuItem::Click() {
    if (Enabled && OnClick) OnClick(this);
}

void TMenuItem::FillMenu(QMenu* menu) {
    for (TMenuItem* c : items_) {
        // A hidden item is left out together with all its children.
        if (!c->Visible) continue;
        if (c->IsLine()) {
            menu->addSeparator();
            continue;
        }
        // An item with children becomes a submenu; its own Enabled, Checked and OnClick are not
        // applied to it.
        if (c->Count() > 0) {
            QMenu* sub = menu->addMenu(c->Caption);
            c->FillMenu(sub);
            continue;
        }
        QAction* a = menu->addAction(c->Caption);
        a->setEnabled(c->Enabled);
        // Only a checked item is made checkable, so unchecked items show no check mark.
        a->setCheckable(c->Checked);
        a->setChecked(c->Checked);
        a->setStatusTip(c->Hint);
        a->setShortcut(c->ShortCut);
        a->setObjectName(c->Name());
        QPointer<QObject> guard(a);
        // The menu is the connection's context, so the connection ends when the menu is destroyed.
        QObject::connect(a, &QAction::triggered, menu, [c] { RunGuarded(c, [c] { c->Click(); }); });
    }
}

// ---------------------------------------------------------------- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() {
    // The items' owner frees them; only the root is ours.
    delete items_;
}

// OnPopup runs before the menu is built, so items it changes show at once; the menu deletes itself
// when it closes.
void TPopupMenu::Popup(int X, int Y) {
    if (OnPopup) OnPopup(this);
    auto* menu = new QMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(Name());
    items_->FillMenu(menu);
    menu->popup(QPoint(X, Y));
}

// ---------------------------------------------------------------- TMainMenu

namespace {

// The bar across the top of a form.
class TBarraMenu : public TWinControl {
    OX_OBJECT(TBarraMenu, TWinControl)
public:
    TBarraMenu(TComponent* owner, TMainMenu* menu) : TWinControl(owner), menu_(menu) { SetHeight(22); }

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override {
        auto* bar = new QMenuBar(parentWidget);
        for (int i = 0; i < menu_->Items()->Count(); ++i) {
            TMenuItem* top = menu_->Items()->Items(i);
            QMenu* m = bar->addMenu(top->Caption);
            m->setObjectName(top->Name());
            // On each opening OnOpenItem runs first, then the drop-down is rebuilt from the items.
            QObject::connect(m, &QMenu::aboutToShow, m, [this, top, m] {
                RunGuarded(top, [&] {
                    if (menu_->OnOpenItem) menu_->OnOpenItem(top);
                    m->clear();
                    top->FillMenu(m);
                });
            });
            QObject::connect(m, &QMenu::hovered, m, [this, top](QAction* a) {
                RunGuarded(top, [&] {
                    // FillMenu named each action after its item, so this finds the item among
                    // top's direct children, or gives nullptr.
                    if (menu_->OnSelectItem) menu_->OnSelectItem(top->Find(a->objectName()));
                });
            });
            QObject::connect(m, &QMenu::aboutToHide, m, [this, top] {
                RunGuarded(top, [&] {
                    // Closing the drop-down reports that no item is highlighted.
                    if (menu_->OnSelectItem) menu_->OnSelectItem(nullptr);
                });
            });
        }
        return bar;
    }

private:
    TMainMenu* menu_;
};

TMenuItem* procuraAtalho(const TMenuItem* item, const QKeySequence& key) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* c = item->Items(i);
        // An empty shortcut never matches; each child is checked before its own children, and
        // those before the next sibling.
        if (!c->ShortCut.isEmpty() && c->ShortCut == key) return c;
        if (TMenuItem* d = procuraAtalho(c, key)) return d;
    }
    return nullptr;
}

}  // namespace

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) {}

TMainMenu::~TMainMenu() { delete items_; }

// A form that is not a TWinControl gets no bar; the bar is owned by the form and aligned to its
// top.
void TMainMenu::Attach(TControl* form) {
    auto* host = dynamic_cast<TWinControl*>(form);
    if (!host) return;
    auto* bar = new TBarraMenu(form, this);
    bar->SetAlign(alTop);
    bar->SetParent(host);
}

void TMainMenu::OpenItem(TMenuItem* top) {
    if (OnOpenItem) OnOpenItem(top);
    // Click runs OnClick only when the item is enabled, while OnOpenItem is raised either way.
    top->Click();
}

TMenuItem* TMainMenu::FindShortCut(const QKeySequence& key) const { return procuraAtalho(items_, key); }

}  // namespace ui
