// Menu items, the main menu of a form, and pop-up menus shown as Qt menus.
#pragma once

#include "StdCtrls.h"

#include <QKeySequence>

class QMenu;
class QMenuBar;

namespace ui {

class TMenuItem : public TComponent {
    OX_OBJECT(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent* AOwner = nullptr);
    ~TMenuItem() override;

    String Caption;      // "-" is a separator
    String Hint;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    QKeySequence ShortCut;
    TNotifyEvent OnClick;

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }
    TMenuItem* Parent() const { return parent_; }
    // Takes the item as a child (it stays owned by its owner).
    void Add(TMenuItem* item);
    void Remove(TMenuItem* item);
    // The child of that name, without regard to case, or nullptr.
    TMenuItem* Find(const String& name) const;
    bool IsLine() const { return Caption == QLatin1String("-"); }
    // The user's choice: OnClick when enabled.
    virtual void Click();

    // Fills a Qt menu with the children; choosing one runs its Click.
    void FillMenu(QMenu* menu);

private:
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
};

// A form's menu bar; its top-level items open drop-down menus.
class TMainMenu : public TComponent {
    OX_OBJECT(TMainMenu, TComponent)
public:
    explicit TMainMenu(TComponent* AOwner = nullptr);
    ~TMainMenu() override;
    TMenuItem* Items() const { return items_; }
    // Raised as a top-level item opens (Sender is that item), before its menu shows.
    TNotifyEvent OnOpenItem;
    // Raised while an item is highlighted, and with nullptr once the menu closes.
    std::function<void(TMenuItem* Item)> OnSelectItem;
    // Puts the bar on the form's window (rebuilt every time an item opens).
    void Attach(TControl* form);
    // Opens a top-level item as the user does: OnOpenItem, then OnClick of the item.
    void OpenItem(TMenuItem* top);
    // The item whose shortcut matches, searched depth first; nullptr when none.
    TMenuItem* FindShortCut(const QKeySequence& key) const;

private:
    TMenuItem* items_;
};

}  // namespace ui
