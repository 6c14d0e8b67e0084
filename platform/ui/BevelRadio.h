// The bevel line and the radio button.
#pragma once

#include "Controls.h"

namespace ui {

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A drawn frame or line; it takes no input.
class TBevel : public TControl {
    OX_OBJECT(TBevel, TControl)
public:
    explicit TBevel(TComponent* AOwner = nullptr);
    TBevelShape Shape = bsBox;
    TBevelStyle Style = bsLowered;
    // Puts the bevel behind its siblings.
    void SendToBack();

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
};

class TRadioButton : public TWinControl {
    OX_OBJECT(TRadioButton, TWinControl)
public:
    explicit TRadioButton(TComponent* AOwner = nullptr);
    bool Checked() const { return checked_; }
    // Checking one unchecks its siblings, as radio buttons in one parent do.
    void SetChecked(bool v);
    void Click() override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    bool checked_ = false;
};

}  // namespace ui
