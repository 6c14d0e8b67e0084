// The speed button: a flat tool button that can stay pressed (Down).
#pragma once

#include "ui/Controls.h"

namespace ui {

class TSpeedButton : public TControl {
    OX_OBJECT(TSpeedButton, TControl)
public:
    explicit TSpeedButton(TComponent* AOwner = nullptr);
    int GroupIndex = 0;
    bool AllowAllUp = false;
    bool Down() const { return down_; }
    void SetDown(bool v);
    void SetEnabled(bool v) override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    bool down_ = false;
};

}  // namespace ui
