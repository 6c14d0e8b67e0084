// What a run tells whoever shows it; the run itself knows no widget.
#pragma once

namespace integracao {

class AcompanhaExecucao {
public:
    virtual ~AcompanhaExecucao() = default;
    // Shows or hides the OK (ok) or X mark of a row of steps (LinhaEtapa).
    virtual void mostraMarca(int linha, bool ok, bool visivel) = 0;
    // Paints now: a pause that blocks the message loop follows.
    virtual void repinta() = 0;
    // Handles what waits between two steps (clicks, paints, timer ticks).
    virtual void processaMensagens() = 0;
};

}  // namespace integracao
