// A panel that lays its push buttons side by side with equal widths; the
// maintenance forms use one as their button bar.
#pragma once

#include "ui/StdCtrls.h"

#include <map>
#include <vector>

// The widths a layout narrows for want of room, and the widths the controls
// have with room enough, to give back once there is room again. A width set
// from elsewhere meanwhile becomes the control's own.
class TLargurasNaturais {
public:
    int Natural(const ui::TControl* c) const;
    // Gives c the width, remembering its natural one.
    void Aplica(ui::TControl* c, int largura);
    // Forgets the controls not in `vivos`.
    void Mantem(const std::vector<ui::TControl*>& vivos);

private:
    struct Largura {
        int natural, aplicada;
    };
    std::map<const ui::TControl*, Largura> larguras_;
};

class ToxPanelExpert : public ui::TPanel {
    OX_OBJECT(ToxPanelExpert, ui::TPanel)
public:
    explicit ToxPanelExpert(classes::TComponent* AOwner = nullptr);

    // Direct push-button children at lefts 1, 1 + w + 5, ... with width
    // w = (Width - 5n + 5) div n, never below 0; the first button not at top 0
    // gives its top and height to the buttons after it.
    void ArrumaBotoes();
    // The groups of buttons (panels aligned left or right) side by side
    // without covering each other: at their own widths where the panel has
    // room for them; where it has not, the room after their buttons goes,
    // the right groups' first; where even their buttons do not fit, the
    // buttons narrow alike.
    void AjustaGrupos();

    void SetBounds(int left, int top, int width, int height) override;
    void Realign() override;
    void ChildRealigned(ui::TWinControl* child) override;

protected:
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;

private:
    TLargurasNaturais larguras_;
    bool alinhando_ = false;
};

class Tc_PanelExpert : public ToxPanelExpert {
    OX_OBJECT(Tc_PanelExpert, ToxPanelExpert)
public:
    using ToxPanelExpert::ToxPanelExpert;
};
