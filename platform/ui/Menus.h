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
    bool Default = false;      // drawn bold; the menu's choice on a double click
    bool RadioItem = false;    // checked items of one GroupIndex exclude each other
    int GroupIndex = 0;
    QKeySequence ShortCut;
    TNotifyEvent OnClick;

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }
    TMenuItem* Parent() const { return parent_; }
    // Appends the item as a child. Children are freed with their parent, by
    // Delete and by Clear; an item freed first leaves its parent.
    void Add(TMenuItem* item);
    // Takes the child out without freeing it.
    void Remove(TMenuItem* item);
    // Frees the child at Index.
    void Delete(int Index);
    // Frees every child.
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    // The first direct child with this caption, nullptr when none.
    TMenuItem* Find(const String& caption) const;
    // The direct child of that component name, without regard to case, or nullptr.
    TMenuItem* FindByName(const String& name) const;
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
