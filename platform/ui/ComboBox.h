// The plain combo box: a list of texts and the text shown.
#pragma once

#include "ui/Controls.h"

namespace ui {

class TComboBox : public TWinControl {
    OX_OBJECT(TComboBox, TWinControl)
public:
    explicit TComboBox(TComponent* AOwner = nullptr);
    QStringList Items;
    String Text() const { return text_; }
    void SetText(const String& t);
    // -1 when the text is not an item.
    int ItemIndex() const { return Items.indexOf(text_); }
    void SetItemIndex(int i);
    TNotifyEvent OnChange;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    String text_;
};

}  // namespace ui
