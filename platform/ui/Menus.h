// Menu items of popup menus: a tree of captioned, tagged items with click handlers.
#pragma once

#include "Controls.h"

#include <memory>
#include <vector>

namespace ui {

// A menu item owns its sub-items; freeing one takes it out of its parent.
// Caption "-" is a separator.
class TMenuItem : public TComponent {
    OX_OBJECT(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent* AOwner = nullptr);
    ~TMenuItem() override;

    String Caption;
    String Hint;
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    TNotifyEvent OnClick;

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
    TMenuItem* Parent() const { return parent_; }
    // Takes ownership of Item and appends it.
    void Add(TMenuItem* Item);
    // Frees the sub-item at Index.
    void Delete(int Index);
    void Clear();
    int IndexOf(const TMenuItem* Item) const;
    // The first direct sub-item with this caption, nullptr when none.
    TMenuItem* Find(const String& ACaption) const;
    // Runs OnClick with this item as Sender.
    virtual void Click();

private:
    std::vector<std::unique_ptr<TMenuItem>> items_;
    TMenuItem* parent_ = nullptr;
};

}  // namespace ui
