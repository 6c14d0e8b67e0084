// The edit family's common base with the key and focus events, and the hook
// that routes a peer's key and focus events back to its control.
#pragma once

#include "Controls.h"

#include <cstdint>

namespace ui {

using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, QChar& Key)>;

// Key codes are virtual-key codes; a handler that zeroes the key swallows it,
// one that replaces a character has the new one typed instead.
struct TInputHooks {
    std::function<void(uint16_t& Key, TShiftState Shift)> KeyDown, KeyUp;
    std::function<void(QChar& Key)> KeyPress;
    std::function<void()> Enter, Exit;
};
void InstallInputHooks(QWidget* peer, TInputHooks hooks);

class TCustomEdit : public TWinControl {
    OX_OBJECT(TCustomEdit, TWinControl)
public:
    using TWinControl::TWinControl;

    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter, OnExit;

    // The peer calls these; each raises its event.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(QChar& Key);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void DoEnter();
    virtual void DoExit();

protected:
    void PeerCreated() override;
};

}  // namespace ui
