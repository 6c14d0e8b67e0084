// The steps of a run, in order: one row each says what the step is, what it
// runs, how its start and end rows are described in both logs, where its
// abandonment is logged, which row of the window shows its marks and whether
// the statement option turns it off.
#pragma once

#include <QString>
#include <vector>

namespace integracao {

enum class TipoEtapa {
    LimpaStaging,         // empties the ERP staging tables
    ProcedimentoErp,      // runs a staging procedure on the ERP
    ProcedimentoSaldo,    // the same, with the balance option as its argument
    UltimoProcedimentoErp,  // the same, and closes the staging phase in logs and marks
    LimpaPortal,          // empties the portal tables the batched copies fill
    CopiaLote,            // staging rows to the portal in batches, each row then deleted
    Recarga,              // a portal table emptied and filled again row by row
    Cidade,               // cities, reloaded only when the counts differ
    ProcedimentoPortal,   // runs the portal's procedure
    Retorno,              // portal returns to the ERP, then the ERP's procedure
    Dashboard,            // portal dashboard rows to the ERP
};

// The portal log table of the ERP-side steps, and of a name that is no step.
inline constexpr const char* kTabelaLogErp = "Procedures Oracle";

struct Etapa {
    const char* chave;      // the step's name in logs and messages
    TipoEtapa tipo;
    const char* definicao;  // procedure or copy definition, by kind
    // Its start and end rows: the ERP log's description and the portal log's
    // table. Empty for a staging procedure, whose rows name the procedure,
    // and for a log the step writes no row to.
    const char* descricaoLog;
    const char* rotuloLog;
    const char* tabelaLog;  // portal log table of an abandoned step
    int linha;              // row of the window whose marks it sets
    bool doExtrato;         // runs only with the statement option on
};

// The window's rows of marks, in the order of the window.
enum LinhaEtapa {
    LinhaStaging, LinhaContrato, LinhaCessao, LinhaParticipante, LinhaCliente, LinhaContato, LinhaBloco,
    LinhaBanco, LinhaEmpreendimento, LinhaAssessoria, LinhaCidade, LinhaModalidade, LinhaCtoStatus,
    LinhaExtrato, LinhaProcedurePortal, LinhaRetorno, LinhaDashboard, QtdeLinhasEtapa
};

// Every step, in run order.
const std::vector<Etapa>& Etapas();
// The step of the given name: nullptr, or an exception, for an unknown one.
const Etapa* AchaEtapa(const QString& chave);
const Etapa& EtapaPorChave(const QString& chave);
// Whether the step runs under the statement option as it is now.
inline bool EtapaRoda(const Etapa& e, bool integraExtrato) { return integraExtrato || !e.doExtrato; }

}  // namespace integracao
