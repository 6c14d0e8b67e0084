// A panel that lays its push buttons side by side with equal widths; the
// maintenance forms use one as their button bar.
#pragma once

#include "ui/StdCtrls.h"

class ToxPanelExpert : public ui::TPanel {
    OX_OBJECT(ToxPanelExpert, ui::TPanel)
public:
    explicit ToxPanelExpert(classes::TComponent* AOwner = nullptr);

    // Direct push-button children at lefts 1, 1 + w + 5, ... with width
    // w = (Width - 5n + 5) div n, never below 0; the first button not at top 0
    // gives its top and height to the buttons after it.
    void ArrumaBotoes();

    void SetBounds(int left, int top, int width, int height) override;
    void Realign() override;

protected:
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;
};

class Tc_PanelExpert : public ToxPanelExpert {
    OX_OBJECT(Tc_PanelExpert, ToxPanelExpert)
public:
    using ToxPanelExpert::ToxPanelExpert;
};
