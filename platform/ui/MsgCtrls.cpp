/*
 * Keeps a progress bar's minimum, maximum and position consistent, and delivers numbered messages
 * to handlers kept in per-kind registries. Handlers are added and removed by id; each delivery
 * walks a copy of the registry and runs each handler guarded. Form messages can be queued for
 * later or sent at once, while control messages are sent at once, going to the form handlers when
 * the target is a form.
 */
#include "MsgCtrls.h"
#include "Forms.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <algorithm>
#include <map>

namespace ui {

// ---------------------------------------------------------------- TProgressBar

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 150, 16); }

void TProgressBar::SetMin(int v) {
    min_ = v;
    // Raising the minimum above the maximum lifts the maximum too: with 0..100 at 50, SetMin(80)
    // gives 80..100 and position 80.
    max_ = std::max(max_, min_);
    SetPosition(position_);
}

void TProgressBar::SetMax(int v) {
    max_ = v;
    // Lowering the maximum below the minimum lowers the minimum to match, then the position is
    // re-clamped.
    min_ = std::min(min_, max_);
    SetPosition(position_);
}

void TProgressBar::SetPosition(int v) {
    position_ = std::clamp(v, min_, max_);
    UpdatePeer();
}

QWidget* TProgressBar::CreatePeer(QWidget* parentWidget) {
    auto* b = new QProgressBar(parentWidget);
    b->setTextVisible(false);
    return b;
}

void TProgressBar::UpdatePeer() {
    TWinControl::UpdatePeer();
    if (auto* b = qobject_cast<QProgressBar*>(peerOrNull())) {
        b->setRange(min_, max_);
        b->setValue(position_);
    }
}

// ---------------------------------------------------------------- posted messages

namespace {

// The installed handlers of one kind, by id.
template <class Handler>
struct Registro {
    // A function-local static, so each handler type has one map, created on first use.
    static std::map<int, Handler>& Todos() {
        static std::map<int, Handler> h;
        return h;
    }
    static int Adiciona(Handler handler) {
        // Ids start at 1, rise per handler type and are never reused.
        static int next = 0;
        Todos()[++next] = std::move(handler);
        return next;
    }
};

std::map<int, TPostedMessageHandler>& handlers() { return Registro<TPostedMessageHandler>::Todos(); }

}  // namespace

int AddPostedMessageHandler(TPostedMessageHandler handler) { return Registro<TPostedMessageHandler>::Adiciona(std::move(handler)); }

void RemovePostedMessageHandler(int id) { handlers().erase(id); }

void PostFormMessage(TCustomForm* target, unsigned msg, intptr_t wParam, intptr_t lParam) {
    if (!target) return;
    // The form's window going away (with the form) cancels the delivery.
    QPointer<QWidget> janela = target->Handle();
    const TPostedMessage m{msg, wParam, lParam};
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [janela, target, m] {
            if (!janela) return;
            // The registry is copied so that a handler may add or remove handlers; one removed
            // during the loop still runs this time.
            auto copia = handlers();
            for (auto& par : copia) RunGuarded(target, [&] { par.second(target, m); });
        },
        Qt::QueuedConnection);
}

void SendFormMessage(TCustomForm* target, unsigned msg, intptr_t wParam, intptr_t lParam) {
    if (!target) return;
    const TPostedMessage m{msg, wParam, lParam};
    auto copia = handlers();
    for (auto& par : copia) RunGuarded(target, [&] { par.second(target, m); });
}

int AddControlMessageHandler(TControlMessageHandler handler) {
    return Registro<TControlMessageHandler>::Adiciona(std::move(handler));
}

void RemoveControlMessageHandler(int id) { Registro<TControlMessageHandler>::Todos().erase(id); }

void SendControlMessage(TWinControl* target, unsigned msg, intptr_t wParam, intptr_t lParam) {
    if (!target) return;
    // A form target goes to the form-message handlers, not the control-message ones.
    if (auto* f = dynamic_cast<TCustomForm*>(target)) return SendFormMessage(f, msg, wParam, lParam);
    const TPostedMessage m{msg, wParam, lParam};
    auto copia = Registro<TControlMessageHandler>::Todos();
    for (auto& par : copia) RunGuarded(target, [&] { par.second(target, m); });
}

}  // namespace ui
