#include "CustomEdit.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {

class InputFilter : public QObject {
public:
    InputFilter(QObject* parent, TInputHooks hooks) : QObject(parent), hooks_(std::move(hooks)) {}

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
        // leave, and getting it back does not enter it again: a control is
        // entered and left only as the focus moves within its window.
        case QEvent::FocusIn:
            if (entered_ && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) break;
            entered_ = true;
            if (hooks_.Enter) RunGuarded(nullptr, [&] { hooks_.Enter(); });
            break;
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason &&
                static_cast<QWidget*>(watched)->isVisible())
                break;
            entered_ = false;
            if (hooks_.Exit) RunGuarded(nullptr, [&] { hooks_.Exit(); });
            break;
        default:
            break;
        }
        return swallow;
    }

private:
    TInputHooks hooks_;
    bool replaying_ = false;
    bool entered_ = false;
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
