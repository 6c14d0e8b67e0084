// Key events of a whole window (its own and its children's) seen before the
// focused control gets them, as a form with key preview sees them.
#pragma once

#include "ui/Controls.h"

#include <QObject>
#include <functional>

class QEvent;

namespace forms {

enum class TEventoTecla { Desce, Sobe, Ajuda };

class FiltroTeclas : public QObject {
public:
    // Returns true to swallow the key. Ajuda: a help request of the caption's button.
    using Tratador = std::function<bool(TEventoTecla evento, int& tecla, ui::TShiftState shift)>;
    // Lives as a child of the window, so it goes with it.
    FiltroTeclas(QWidget* janela, ui::TObject* dono, Tratador tratador);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    QWidget* janela_;
    ui::TObject* dono_;
    Tratador tratador_;
};

// One kind of event of a window (activation, deactivation) runs a handler;
// lives as a child of the window.
class FiltroEventoJanela : public QObject {
public:
    FiltroEventoJanela(QWidget* janela, int tipoEvento, std::function<void()> tratador);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    int tipo_;
    std::function<void()> tratador_;
};

}  // namespace forms
