// A frame: a container placed on forms as one piece.
#pragma once

#include "Controls.h"

namespace ui {

class TFrame : public TWinControl {
    OX_OBJECT(TFrame, TWinControl)
public:
    explicit TFrame(TComponent* AOwner = nullptr);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
};

}  // namespace ui
