// Menu items: caption, enabled and checked state, click event.
#pragma once

#include "ui/Controls.h"

namespace ui {

class TMenuItem : public TComponent {
    OX_OBJECT(TMenuItem, TComponent)
public:
    using TComponent::TComponent;
    String Caption;
    bool Enabled = true;
    bool Checked = false;
    TNotifyEvent OnClick;
    void Click() { if (Enabled && OnClick) OnClick(this); }
};

}  // namespace ui
