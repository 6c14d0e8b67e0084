// What the integrator tells whoever started it: each error and each wait on
// stderr as it happens, a summary per step on stdout when a run ends, and the
// program's exit status. The database logs and LogConexao.log are kept apart.
#pragma once

#include "rtl/SysUtils.h"

#include <QList>
#include <QString>

namespace integracao {

enum class DesfechoExecucao {
    Nenhuma,       // no run was made
    Concluida,     // the run wrote its end rows
    Abandonada,    // a step failed on every attempt; the run was given up
    Interrompida,  // the run stopped before its end rows (connection, log write, ...)
    Bloqueada,     // another run holds the databases: none was made
    Parada,        // a stop signal ended the run
};

class RelatorioExecucao {
public:
    void inicioRodada();
    // The step now running (its key); it has a line in the summary, and the
    // counts that follow belong to it.
    void etapa(const QString& chave);
    // Rows the step's source holds at its first attempt; a step that never
    // says has nothing to compare and shows "-".
    void paraInserir(const QString& descricao, int quantidade);
    void inseridos(const QString& descricao, int quantidade);
    // An error, with where it happened; only its first line goes out. A
    // failed attempt of the current step also counts in its "erros" column.
    void erro(const QString& onde, const QString& mensagem, bool tentativaFalhou = false);
    // A wait: why, and until when.
    void espera(const QString& porque, rtl::TDateTime ate);
    // Ends the run: prints the summary of its steps on stdout.
    void fimRodada(DesfechoExecucao desfecho);
    // The summary fimRodada prints, as it stands now.
    QString textoResumo(DesfechoExecucao desfecho) const;
    // The program ends without a run, for the given reason.
    void semRodada(DesfechoExecucao desfecho) { ultimo_ = desfecho; }

    DesfechoExecucao ultimoDesfecho() const { return ultimo_; }
    // The current run has printed its summary already.
    bool encerrada() const { return encerrada_; }
    // 0 when the last run completed; see the README for the others.
    int codigoSaida() const { return codigoDe(ultimo_); }
    static constexpr int codigoDe(DesfechoExecucao d) {
        switch (d) {
        case DesfechoExecucao::Concluida: return 0;
        case DesfechoExecucao::Abandonada: return 1;
        case DesfechoExecucao::Interrompida: return 2;
        case DesfechoExecucao::Nenhuma: return 3;
        case DesfechoExecucao::Bloqueada: return 4;
        case DesfechoExecucao::Parada: return 5;
        }
        return 2;
    }

private:
    struct Etapa {
        QString nome;
        int paraInserir = -1;
        int inseridos = -1;
        int erros = 0;
    };
    Etapa& atual(const QString& descricao);

    QList<Etapa> etapas_;
    QString etapaAtual_;
    DesfechoExecucao ultimo_ = DesfechoExecucao::Nenhuma;
    bool encerrada_ = false;
};

// The one the program's window writes to; its exit status is read by main.
RelatorioExecucao& Relatorio();

// Says on stderr what the program waits for and until when, once a wait on
// a server has lasted a few seconds: a server that accepts the connection and
// never answers would otherwise hold the program silent until the driver's
// time-out.
class AvisoDeEspera {
public:
    AvisoDeEspera(const QString& porque, rtl::TDateTime ate);
    ~AvisoDeEspera();
    AvisoDeEspera(const AvisoDeEspera&) = delete;
    AvisoDeEspera& operator=(const AvisoDeEspera&) = delete;
};

}  // namespace integracao
