// What a run tells whoever shows it, and what it asks of them; the run itself
// knows no widget.
#pragma once

#include <QString>

namespace integracao {

// The two .udl paths and the two options a run works with.
struct ParametrosExecucao {
    QString oracle;
    QString sqlServer;
    bool calculaSaldo = true;
    bool integraExtrato = true;
};

class AcompanhaExecucao {
public:
    virtual ~AcompanhaExecucao() = default;
    // Shows or hides the OK (ok) or X mark of a row of steps (LinhaEtapa).
    virtual void mostraMarca(int linha, bool ok, bool visivel) = 0;
    // Paints now: a pause that blocks the message loop follows.
    virtual void repinta() = 0;
    // Handles what waits between two steps (clicks, paints, timer ticks).
    virtual void processaMensagens() = 0;
    // The paths and options as they stand now: an operator may change them
    // between two steps.
    virtual ParametrosExecucao parametros() = 0;
    // Conexao.ini was read again (before a reconnect): what it holds stands
    // from now on.
    virtual void parametrosLidos(const ParametrosExecucao& p) = 0;
    // A notice of the run (erro: an error, else a warning).
    virtual void avisa(const QString& texto, bool erro) = 0;
    // A connection that fails at the start of a run stops it with a notice;
    // otherwise the run goes on and the failure is only logged.
    virtual bool paraNaFalhaDeConexao() = 0;
    // Nobody is there to answer: the program runs by itself.
    virtual bool semOperador() = 0;
    // The run ends the program; comTemporizador: the hourly re-run stops too.
    virtual void encerraPrograma(bool comTemporizador) = 0;
};

}  // namespace integracao
