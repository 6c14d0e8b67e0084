// Test input through the window system, as a user's mouse gives it: the
// event goes through Qt's check of modal windows, which sendEvent and the
// QTest helpers pass by. Link Qt6::GuiPrivate to use it.
#pragma once

#include "ui/Forms.h"
#include "ui/Screen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <qpa/qwindowsysteminterface.h>

namespace teste {

// The time stamps of the clicks below (ms): each click comes well after the
// one before, as a user's separate clicks do, so two clicks on one spot are
// never taken for a double click unless the test makes one.
inline ulong& RelogioCliques() {
    static ulong t = 1000000;
    return t;
}

namespace detalhe {
// Presses and releases the left button at a point of the widget at time t.
inline void Clique(QWidget* alvo, QPoint ponto, ulong t) {
    QWidget* janela = alvo->window();
    QWindow* w = janela->windowHandle();
    ASSERT_NE(w, nullptr) << "the widget's window is not on screen";
    const QPointF local = alvo->mapTo(janela, ponto);
    const QPointF global = janela->mapToGlobal(local.toPoint());
    using WSI = QWindowSystemInterface;
    WSI::handleMouseEvent<WSI::SynchronousDelivery>(w, t, local, global, Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress);
    WSI::handleMouseEvent<WSI::SynchronousDelivery>(w, t + 5, local, global, Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease);
    QCoreApplication::processEvents();
}
}  // namespace detalhe

// Presses and releases the left button at a point of the widget.
inline void CliqueJanela(QWidget* alvo, QPoint ponto) {
    RelogioCliques() += 5000;
    detalhe::Clique(alvo, ponto, RelogioCliques());
}

// One mouse event at a point of the widget, with the pointer moved there first
// (a press, a release or a move while buttons are held).
inline void EventoRato(QWidget* alvo, QPoint ponto, QEvent::Type tipo, Qt::MouseButton botao,
                       Qt::MouseButtons estado) {
    QWidget* janela = alvo->window();
    QWindow* w = janela->windowHandle();
    ASSERT_NE(w, nullptr) << "the widget's window is not on screen";
    const QPointF local = alvo->mapTo(janela, ponto);
    QCursor::setPos(janela->mapToGlobal(local.toPoint()));
    using WSI = QWindowSystemInterface;
    WSI::handleMouseEvent<WSI::SynchronousDelivery>(w, local, janela->mapToGlobal(local.toPoint()), estado, botao,
                                                    tipo);
    QCoreApplication::processEvents();
}

// Two clicks at one point in quick succession: the window system makes the
// second press a double click, as it does for a user's.
inline void DuploCliqueJanela(QWidget* alvo, QPoint ponto) {
    RelogioCliques() += 5000;
    detalhe::Clique(alvo, ponto, RelogioCliques());
    detalhe::Clique(alvo, ponto, RelogioCliques() + 50);
}

// A key pressed and released through the window system on the window of
// `alvo`, with the text it types.
inline void TeclaJanela(QWidget* alvo, int tecla, const QString& texto = {},
                        Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWindow* w = alvo->window()->windowHandle();
    ASSERT_NE(w, nullptr) << "the widget's window is not on screen";
    using WSI = QWindowSystemInterface;
    WSI::handleKeyEvent<WSI::SynchronousDelivery>(w, QEvent::KeyPress, tecla, mods, texto);
    WSI::handleKeyEvent<WSI::SynchronousDelivery>(w, QEvent::KeyRelease, tecla, mods, texto);
    QCoreApplication::processEvents();
}

// Over the middle of the widget.
inline void CliqueJanela(QWidget* alvo) { CliqueJanela(alvo, alvo->rect().center()); }

inline void CliqueJanela(ui::TWinControl* controle) { CliqueJanela(controle->Handle()); }

// The modal form on screen, or nullptr.
inline ui::TCustomForm* FormModal() {
    for (int i = 0; i < ui::Screen->FormCount(); ++i) {
        ui::TCustomForm* f = ui::Screen->Forms(i);
        if (f->IsModal() && f->HandleAllocated() && f->Handle()->isVisible()) return f;
    }
    return nullptr;
}

// Runs `acao` from the event loop once a modal form is on screen (from inside
// its own loop). A form that `acao` leaves open is closed with `fecha`, so a
// failing test cannot hang. The wait ends with the object.
class QuandoModalAbrir {
public:
    explicit QuandoModalAbrir(std::function<void(ui::TCustomForm*)> acao, int fecha = 99)
        : acao_(std::move(acao)), fecha_(fecha) {
        espera(200);
    }
    // Whether a modal form appeared and `acao` ran.
    bool Visto() const { return visto_; }

private:
    void espera(int tentativas) {
        QTimer::singleShot(0, &contexto_, [this, tentativas] {
            ui::TCustomForm* f = FormModal();
            if (!f) {
                if (tentativas > 0) espera(tentativas - 1);
                return;
            }
            visto_ = true;
            // The window system's activation of the new window comes first.
            QCoreApplication::processEvents();
            QPointer<QWidget> janela = f->Handle();
            acao_(f);
            if (janela && janela->isVisible() && f->IsModal()) f->SetModalResult(fecha_);
        });
    }

    std::function<void(ui::TCustomForm*)> acao_;
    int fecha_;
    bool visto_ = false;
    QObject contexto_;
};

// Runs `acao` once a modal form of class F is on screen (the innermost one).
template <class F>
class QuandoAbrir {
public:
    explicit QuandoAbrir(std::function<void(F*)> acao) : acao_(std::move(acao)) { espera(200); }
    bool Visto() const { return visto_; }

private:
    void espera(int n) {
        QTimer::singleShot(0, &ctx_, [this, n] {
            F* f = nullptr;
            for (int i = 0; i < ui::Screen->FormCount(); ++i)
                if (auto* x = dynamic_cast<F*>(ui::Screen->Forms(i)); x && x->IsModal() && x->HandleAllocated() &&
                                                                       x->Handle()->isVisible())
                    f = x;
            if (!f) {
                if (n > 0) espera(n - 1);
                return;
            }
            visto_ = true;
            QCoreApplication::processEvents();
            acao_(f);
            if (f->IsModal() && f->ModalResult() == ui::mrNone) f->SetModalResult(ui::mrCancel);
        });
    }
    std::function<void(F*)> acao_;
    bool visto_ = false;
    QObject ctx_;
};

}  // namespace teste
