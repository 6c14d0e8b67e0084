/*
 * An event filter hands a peer's mouse presses, releases, moves and double clicks to a control's
 * handlers in control coordinates, optionally also from the widgets inside the peer. The handlers'
 * return values decide whether the peer's own handling and the parent's window still see the
 * event. Helpers translate Qt's buttons and modifiers to the control's shift and button values,
 * and build a button event to send straight to a control's window.
 */
#include "Mouse.h"

#include <QApplication>
#include <QMouseEvent>

namespace ui {

namespace {

class MouseFilter : public QObject {
public:
    MouseFilter(QWidget* peer, TMouseHandlers h) : QObject(peer), peer_(peer), h_(std::move(h)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        // Any other event passes through the filter untouched.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonDblClick)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        auto* e = static_cast<QMouseEvent*>(event);
        // Events from widgets inside the peer are mapped into the peer's coordinates.
        const QPoint p = w == peer_ ? e->position().toPoint() : w->mapTo(peer_, e->position().toPoint());
        const TShiftState shift = MouseShift(*e);
        bool consumed = false;
        RunGuarded(nullptr, [&] {
            TMouseButton b;
            if (type == QEvent::MouseMove) {
                if (h_.Move) consumed = h_.Move(shift, p.x(), p.y());
            } else if (MouseButtonOf(*e, b)) {
                // A double click counts as a button down.
                const bool down = type != QEvent::MouseButtonRelease;
                const auto& f = down ? h_.Down : h_.Up;
                if (f) consumed = f(b, shift, p.x(), p.y());
            }
        });
        // The widget handles the event now, and the filter then reports it as handled so Qt does
        // not deliver it a second time.
        if (!consumed && h_.KeepToPeer) {
            static_cast<QObject*>(w)->event(event);
            consumed = true;
        }
        // A handled event stops here: Qt hands an ignored one on to the parent's window.
        if (consumed) event->accept();
        return consumed;
    }

private:
    QWidget* peer_;
    TMouseHandlers h_;
};

}  // namespace

TShiftState MouseShift(const QMouseEvent& e) {
    // The buttons held during the event are added: Shift with the left button held gives the Shift
    // flag plus ssLeft.
    TShiftState s = QtModifiersToShift(e.modifiers());
    const Qt::MouseButtons b = e.buttons();
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

bool MouseButtonOf(const QMouseEvent& e, TMouseButton& button) {
    switch (e.button()) {
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    default: return false;
    }
}

void InstallMouseHandlers(QWidget* peer, TMouseHandlers handlers, bool innerWidgets) {
    // The filter's parent is the peer, so it is deleted with it; one filter serves the peer and
    // its inner widgets.
    auto* f = new MouseFilter(peer, std::move(handlers));
    peer->installEventFilter(f);
    if (innerWidgets)
        for (QWidget* child : peer->findChildren<QWidget*>()) child->installEventFilter(f);
}

void SendMouseButton(TControl* target, bool down, TMouseButton button, TShiftState shift, QPoint point) {
    QWidget* w = target->Handle();
    const Qt::MouseButton qb = button == mbLeft ? Qt::LeftButton : button == mbRight ? Qt::RightButton : Qt::MiddleButton;
    // Only ssShift is passed on as a key flag.
    const Qt::KeyboardModifiers mods = (shift & ssShift) ? Qt::ShiftModifier : Qt::NoModifier;
    QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(point),
                  QPointF(w->mapToGlobal(point)), qb, down ? Qt::MouseButtons(qb) : Qt::MouseButtons(Qt::NoButton),
                  mods);
    // Delivered synchronously, before this function returns.
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace ui
