/*
 * Holds the run's steps as one static table built on first use. A step is found by its exact,
 * case-sensitive name, either as a pointer or as a reference that throws. Callers walk Etapas() in
 * order for a run and look up single steps by the names that appear in logs.
 */
#include "Etapas.h"

#include "rtl/SysUtils.h"

namespace integracao {

const std::vector<Etapa>& Etapas() {
    using T = TipoEtapa;
    // All ERP staging steps share the staging row and the ERP log table. Only PopulaContrato is
    // ProcedimentoSaldo, getting ('S') or ('N'); PopulaExtrato, as UltimoProcedimentoErp, closes
    // the staging phase. For CopiaLote and Recarga rows, definicao is the name under which
    // ExecucaoIntegracao finds the copy's definition; Cidade, Retorno and Dashboard leave it
    // empty, since their copies are written out in code. Only PopulaExtrato and InsereIntegExtrato
    // carry doExtrato, so turning the statement option off skips both.
    static const std::vector<Etapa> etapas = {
        {"LimpaTabelas", T::LimpaStaging, "", "- Limpando tabelas temporárias", "- Limpando tabelas temporárias", kTabelaLogErp, LinhaStaging, false},
        {"PopulaContrato", T::ProcedimentoSaldo, "oxopf.pck_opf_integracao.prc_opf_integra_ctos", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaContratoCessao", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_cessao", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaContratoParticipante", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_participante", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaContratoCliente", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_cliente", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaCtoContato", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_contato", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaBloco", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_bloco", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaBanco", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_banco", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaEmpreendimento", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_empreendimento", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaAssessoria", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_assessoria", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaCidade", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_cidade", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaModalidade", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_modalidade", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaCtoStatus", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_cto_status", "", "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaExtrato", T::UltimoProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_extrato_cli", "", "", kTabelaLogErp, LinhaStaging, true},
        {"LimpaTabelasSQLServer", T::LimpaPortal, "", "- Limpando tabelas SQL Server", "", kTabelaLogErp, LinhaStaging, false},
        {"InsereIntegContrato", T::CopiaLote, "InsereIntegContrato", "Tabela Contrato", "Contrato", "Contrato", LinhaContrato, false},
        {"InsereIntegContratoCessao", T::CopiaLote, "InsereIntegContratoCessao", "Tabela Contrato Cessão", "Contrato_Cessao", "Contrato_Cessao", LinhaCessao, false},
        {"InsereIntegContratoParticipante", T::CopiaLote, "InsereIntegContratoParticipante", "Tabela Contrato Participante", "Contrato_Participante", "Contrato_Participante", LinhaParticipante, false},
        {"InsereIntegCliente", T::CopiaLote, "InsereIntegCliente", "Tabela Cliente", "Cliente", "Cliente", LinhaCliente, false},
        {"InsereIntegClienteContato", T::CopiaLote, "InsereIntegClienteContato", "Tabela Cliente Contato", "Cliente_Contato", "Cliente_Contato", LinhaContato, false},
        {"InsereIntegBloco", T::Recarga, "InsereIntegBloco", "Tabela Bloco", "Bloco", "Bloco", LinhaBloco, false},
        {"InsereIntegBanco", T::CopiaLote, "InsereIntegBanco", "Tabela Banco", "Banco", "Banco", LinhaBanco, false},
        {"InsereIntegEmpreendimento", T::Recarga, "InsereIntegEmpreendimento", "Tabela Empreendimento", "Empreendimento", "Empreendimento", LinhaEmpreendimento, false},
        {"InsereIntegAssessoria", T::Recarga, "InsereIntegAssessoria", "Tabela Assessoria", "Assessoria", "Assessoria", LinhaAssessoria, false},
        {"InsereIntegCidade", T::Cidade, "", "Tabela Cidade", "Cidade", "Cidade", LinhaCidade, false},
        {"InsereIntegModalidade", T::Recarga, "InsereIntegModalidade", "Tabela Modalidade", "Modalidade", "Modalidade", LinhaModalidade, false},
        {"InsereIntegContratoStatus", T::CopiaLote, "InsereIntegContratoStatus", "Tabela Contrato_Status", "Contrato_Status", "Contrato_Status", LinhaCtoStatus, false},
        {"InsereIntegExtrato", T::CopiaLote, "InsereIntegExtrato", "Tabela Extrato", "Extrato", "Extrato", LinhaExtrato, true},
        {"Exec_SP_Integracao_Orvex", T::ProcedimentoPortal, "sp_integracao_orvex", "Proc sp_integracao_orvex", "sp_integracao_orvex", "sp_Integracao_Orvex", LinhaProcedurePortal, false},
        {"InsereContratoRetorno", T::Retorno, "", "Tabela Contrato Retorno", "Contrato_Retorno", "Contrato_Retorno", LinhaRetorno, false},
        {"InsereDashBoard", T::Dashboard, "", "Tabela Repasse DashBoard", "Repasse_DashBoard", "Repasse_DashBoard", LinhaDashboard, false},
    };
    // The same vector serves every call, so the pointers AchaEtapa returns into it stay valid for
    // the program's life.
    return etapas;
}

const Etapa* AchaEtapa(const QString& chave) {
    // Linear search over the thirty-one rows, comparing the QString with the Latin-1 name;
    // 'limpatabelas' does not match 'LimpaTabelas'.
    for (const Etapa& e : Etapas())
        if (chave == QLatin1String(e.chave)) return &e;
    return nullptr;
}

const Etapa& EtapaPorChave(const QString& chave) {
    if (const Etapa* e = AchaEtapa(chave)) return *e;
    // An unknown name raises rtl::Exception; used where the caller names a step that must exist,
    // such as ExecutaEtapa, LimpaTabelas and DescricaoLote.
    throw rtl::Exception(QStringLiteral("step not defined: %1").arg(chave));
}

}  // namespace integracao
