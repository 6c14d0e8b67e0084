#include "CustomEdit.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <functional>

namespace ui {

namespace {

// Hears every focus-in of the application while it is installed.
class FocusLanding : public QObject {
public:
    explicit FocusLanding(std::function<void(QWidget*)> landed) : landed_(std::move(landed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) landed_(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> landed_;
};

class InputFilter : public QObject {
public:
    InputFilter(QWidget* peer, TInputHooks hooks)
        : QObject(peer), hooks_(std::move(hooks)), landing_([this](QWidget* w) { focusLanded(w); }) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (replaying_) return false;
        bool swallow = false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            const TShiftState shift = QtModifiersToShift(e->modifiers());
            if (hooks_.KeyDown) {
                uint16_t key = static_cast<uint16_t>(QtKeyToVirtualKey(e->key()));
                if (key != 0) {
                    RunGuarded(nullptr, [&] { hooks_.KeyDown(key, shift); });
                    if (key == 0) return true;
                }
            }
            // Delete types no character, as on the original platform.
            if (hooks_.KeyPress && !e->text().isEmpty() && e->text().at(0) != QChar(0x7F)) {
                QChar original = e->text().at(0);
                // Ctrl with a letter types its control character (Ctrl+V is 0x16), never the letter.
                if ((e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier) &&
                    original.unicode() < 128 && original.isLetter())
                    original = QChar(original.toUpper().unicode() - 64);
                QChar key = original;
                RunGuarded(nullptr, [&] { hooks_.KeyPress(key); });
                if (key.isNull()) return true;
                if (key != original) {
                    // The handler chose another character: type that one instead.
                    QKeyEvent replacement(QEvent::KeyPress, 0, e->modifiers(), QString(key));
                    replaying_ = true;
                    QCoreApplication::sendEvent(watched, &replacement);
                    replaying_ = false;
                    return true;
                }
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            if (hooks_.KeyUp) {
                uint16_t key = static_cast<uint16_t>(QtKeyToVirtualKey(e->key()));
                if (key != 0) {
                    RunGuarded(nullptr, [&] { hooks_.KeyUp(key, QtModifiersToShift(e->modifiers())); });
                    swallow = key == 0;
                }
            }
            break;
        }
        // Another window taking the activation does not make the control
        // leave, nor does a menu opened from the bar or a pop-up, though Qt
        // gives them the focus: a control is entered and left only as the
        // focus moves between the controls of its window.
        case QEvent::FocusIn:
            if (entered_) break;
            entered_ = true;
            if (hooks_.Enter) RunGuarded(nullptr, [&] { hooks_.Enter(); });
            break;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (static_cast<QWidget*>(watched)->isVisible()) {
                if (reason == Qt::ActiveWindowFocusReason) break;
                if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) {
                    // Left only if the focus goes on from the menu to another control.
                    if (entered_ && !watching_) {
                        watching_ = true;
                        QCoreApplication::instance()->installEventFilter(&landing_);
                    }
                    break;
                }
            }
            leave();
            break;
        }
        default:
            break;
        }
        return swallow;
    }

private:
    void stopWatching() {
        if (!watching_) return;
        watching_ = false;
        QCoreApplication::instance()->removeEventFilter(&landing_);
    }
    void leave() {
        stopWatching();
        entered_ = false;
        if (hooks_.Exit) RunGuarded(nullptr, [&] { hooks_.Exit(); });
    }
    // Where the focus went after a menu took it: back to the control, to
    // another window or the menu bar (still inside), or to another control of
    // its window, which is leaving before that control is entered.
    void focusLanded(QWidget* w) {
        auto* peer = static_cast<QWidget*>(parent());
        if (w == peer || peer->isAncestorOf(w)) {
            stopWatching();
            return;
        }
        if (w->window() != peer->window() || qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w)) return;
        leave();
    }

    TInputHooks hooks_;
    bool replaying_ = false;
    bool entered_ = false;
    bool watching_ = false;
    FocusLanding landing_;
};

}  // namespace

void InstallInputHooks(QWidget* peer, TInputHooks hooks) {
    if (!peer) return;
    peer->installEventFilter(new InputFilter(peer, std::move(hooks)));
}

void TCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TCustomEdit::KeyPress(QChar& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TCustomEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TCustomEdit::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TCustomEdit::DoExit() {
    if (OnExit) OnExit(this);
}

namespace {

// Focus that moves while a window is torn down enters and leaves nothing: the
// handlers would reach a form that is already half destroyed.
bool emDestruicao(const TControl* c) {
    for (const TControl* p = c; p; p = p->Parent())
        if (p->HasState(classes::csDestroying)) return true;
    for (const classes::TComponent* o = c->Owner(); o; o = o->Owner())
        if (o->HasState(classes::csDestroying)) return true;
    return false;
}

}  // namespace

void TCustomEdit::PeerCreated() {
    TWinControl::PeerCreated();
    TInputHooks h;
    h.KeyDown = [this](uint16_t& k, TShiftState s) { KeyDown(k, s); };
    h.KeyUp = [this](uint16_t& k, TShiftState s) { KeyUp(k, s); };
    h.KeyPress = [this](QChar& k) { KeyPress(k); };
    h.Enter = [this] {
        if (!emDestruicao(this)) DoEnter();
    };
    h.Exit = [this] {
        if (!emDestruicao(this)) DoExit();
    };
    InstallInputHooks(peerOrNull(), std::move(h));
}

}  // namespace ui
