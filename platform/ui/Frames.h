// A frame (a container placed on forms as one piece) and the plain
// drop-down list combo.
#pragma once

#include "Controls.h"

#include <QStringList>

namespace ui {

class TFrame : public TWinControl {
    OX_OBJECT(TFrame, TWinControl)
public:
    explicit TFrame(TComponent* AOwner = nullptr);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
};

// A list that drops down; its text is always one of its items (or empty).
class TComboBox : public TWinControl {
    OX_OBJECT(TComboBox, TWinControl)
public:
    explicit TComboBox(TComponent* AOwner = nullptr);

    const QStringList& Items() const { return items_; }
    void SetItems(const QStringList& items);
    void AddItem(const String& item);
    // Removes item i; the selection moves to none when it was that item.
    void DeleteItem(int i);
    int IndexOf(const String& item) const { return static_cast<int>(items_.indexOf(item)); }
    // -1: no item.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);
    String Text() const;
    int DropDownCount = 8;
    bool AutoDropDown = false;
    // The user chose an item from the list.
    TNotifyEvent OnSelect;
    // Chooses item i as the user does: the index, then OnSelect.
    void Select(int i);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    QStringList items_;
    int itemIndex_ = -1;
    bool atualizandoPeer_ = false;
};

}  // namespace ui
