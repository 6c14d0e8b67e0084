#include "FiltroTeclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWhatsThis>

namespace forms {

FiltroTeclas::FiltroTeclas(QWidget* janela, ui::TObject* dono, Tratador tratador)
    : QObject(janela), janela_(janela), dono_(dono), tratador_(std::move(tratador)) {
    QApplication::instance()->installEventFilter(this);
}

bool FiltroTeclas::eventFilter(QObject* alvo, QEvent* evento) {
    const auto tipo = evento->type();
    if (tipo != QEvent::KeyPress && tipo != QEvent::KeyRelease && tipo != QEvent::EnterWhatsThisMode) return false;
    auto* w = qobject_cast<QWidget*>(alvo);
    if (!w || w->window() != janela_) return false;
    bool engole = false;
    if (tipo == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        int tecla = 0;
        ui::RunGuarded(dono_, [&] { tratador_(TEventoTecla::Ajuda, tecla, 0); });
        return true;
    }
    auto* k = static_cast<QKeyEvent*>(evento);
    // A key reaches the filter once per widget it travels through: only its first
    // receiver counts (the focused control, or the window when none has the focus).
    QWidget* foco = QApplication::focusWidget();
    QWidget* primeiro = foco && foco->window() == janela_ ? foco : janela_;
    if (w != primeiro) return false;
    int tecla = ui::QtKeyToVirtualKey(k->key());
    if (tecla == 0) return false;
    // A key whose handling failed was taken by the form: it goes no further,
    // or its parent would run the same handling again.
    bool falhou = true;
    ui::RunGuarded(dono_, [&] {
        engole = tratador_(tipo == QEvent::KeyPress ? TEventoTecla::Desce : TEventoTecla::Sobe, tecla,
                           ui::QtModifiersToShift(k->modifiers()));
        falhou = false;
    });
    return engole || falhou;
}

FiltroEventoJanela::FiltroEventoJanela(QWidget* janela, int tipoEvento, std::function<void()> tratador)
    : QObject(janela), tipo_(tipoEvento), tratador_(std::move(tratador)) {
    janela->installEventFilter(this);
}

bool FiltroEventoJanela::eventFilter(QObject*, QEvent* evento) {
    if (evento->type() == tipo_) tratador_();
    return false;
}

}  // namespace forms
