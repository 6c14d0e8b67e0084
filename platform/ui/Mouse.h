// Mouse events of controls: button and shift state as the original platform
// gave them, a filter that hands a peer's mouse input to a control, and the
// delivery of a button message to a control (as SendMessage did).
#pragma once

#include "ui/Controls.h"

#include <QPoint>
#include <functional>

class QMouseEvent;

namespace ui {

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Mouse buttons in a shift state, beside ssShift, ssAlt and ssCtrl.
constexpr TShiftState ssLeft = 8, ssRight = 16, ssMiddle = 32;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// What a control does with its peer's mouse input; each returns true when
// the peer's own handling is to be skipped. X and Y are in the control's
// coordinates, also for events that reach a widget inside the peer.
struct TMouseHandlers {
    std::function<bool(TMouseButton, TShiftState, int, int)> Down, Up;
    std::function<bool(TShiftState, int, int)> Move;
    // The peer's own handling runs after a handler that does not skip it;
    // the event then ends there and never reaches the parent's window.
    bool KeepToPeer = false;
};

// Watches the peer, and with innerWidgets every widget inside it (the parts
// of a composite peer; never for a container, whose children are other
// controls' peers). The filter dies with the peer.
void InstallMouseHandlers(QWidget* peer, TMouseHandlers handlers, bool innerWidgets);

TShiftState MouseShift(const QMouseEvent& e);
bool MouseButtonOf(const QMouseEvent& e, TMouseButton& button);

// Delivers a button press (down) or release to the control's peer at a point
// in the control's coordinates, with the given key flags.
void SendMouseButton(TControl* target, bool down, TMouseButton button, TShiftState shift, QPoint point);

}  // namespace ui
