#include "Etapas.h"

#include "rtl/SysUtils.h"

namespace integracao {

const std::vector<Etapa>& Etapas() {
    using T = TipoEtapa;
    static const std::vector<Etapa> etapas = {
        {"LimpaTabelas", T::LimpaStaging, "", kTabelaLogErp, LinhaStaging, false},
        {"PopulaContrato", T::ProcedimentoSaldo, "oxopf.pck_opf_integracao.prc_opf_integra_ctos", kTabelaLogErp, LinhaStaging, false},
        {"PopulaContratoCessao", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_cessao", kTabelaLogErp, LinhaStaging, false},
        {"PopulaContratoParticipante", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_participante", kTabelaLogErp, LinhaStaging, false},
        {"PopulaContratoCliente", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_cliente", kTabelaLogErp, LinhaStaging, false},
        {"PopulaCtoContato", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_contato", kTabelaLogErp, LinhaStaging, false},
        {"PopulaBloco", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_bloco", kTabelaLogErp, LinhaStaging, false},
        {"PopulaBanco", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_banco", kTabelaLogErp, LinhaStaging, false},
        {"PopulaEmpreendimento", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_empreendimento", kTabelaLogErp, LinhaStaging, false},
        {"PopulaAssessoria", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_assessoria", kTabelaLogErp, LinhaStaging, false},
        {"PopulaCidade", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_cidade", kTabelaLogErp, LinhaStaging, false},
        {"PopulaModalidade", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_modalidade", kTabelaLogErp, LinhaStaging, false},
        {"PopulaCtoStatus", T::ProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_cto_status", kTabelaLogErp, LinhaStaging, false},
        {"PopulaExtrato", T::UltimoProcedimentoErp, "oxopf.pck_opf_integracao.prc_opf_integra_extrato_cli", kTabelaLogErp, LinhaStaging, true},
        {"LimpaTabelasSQLServer", T::LimpaPortal, "", kTabelaLogErp, LinhaStaging, false},
        {"InsereIntegContrato", T::CopiaLote, "InsereIntegContrato", "Contrato", LinhaContrato, false},
        {"InsereIntegContratoCessao", T::CopiaLote, "InsereIntegContratoCessao", "Contrato_Cessao", LinhaCessao, false},
        {"InsereIntegContratoParticipante", T::CopiaLote, "InsereIntegContratoParticipante", "Contrato_Participante", LinhaParticipante, false},
        {"InsereIntegCliente", T::CopiaLote, "InsereIntegCliente", "Cliente", LinhaCliente, false},
        {"InsereIntegClienteContato", T::CopiaLote, "InsereIntegClienteContato", "Cliente_Contato", LinhaContato, false},
        {"InsereIntegBloco", T::Recarga, "InsereIntegBloco", "Bloco", LinhaBloco, false},
        {"InsereIntegBanco", T::CopiaLote, "InsereIntegBanco", "Banco", LinhaBanco, false},
        {"InsereIntegEmpreendimento", T::Recarga, "InsereIntegEmpreendimento", "Empreendimento", LinhaEmpreendimento, false},
        {"InsereIntegAssessoria", T::Recarga, "InsereIntegAssessoria", "Assessoria", LinhaAssessoria, false},
        {"InsereIntegCidade", T::Cidade, "", "Cidade", LinhaCidade, false},
        {"InsereIntegModalidade", T::Recarga, "InsereIntegModalidade", "Modalidade", LinhaModalidade, false},
        {"InsereIntegContratoStatus", T::CopiaLote, "InsereIntegContratoStatus", "Contrato_Status", LinhaCtoStatus, false},
        {"InsereIntegExtrato", T::CopiaLote, "InsereIntegExtrato", "Extrato", LinhaExtrato, true},
        {"Exec_SP_Integracao_Orvex", T::ProcedimentoPortal, "sp_integracao_orvex", "sp_Integracao_Orvex", LinhaProcedurePortal, false},
        {"InsereContratoRetorno", T::Retorno, "", "Contrato_Retorno", LinhaRetorno, false},
        {"InsereDashBoard", T::Dashboard, "", "Repasse_DashBoard", LinhaDashboard, false},
    };
    return etapas;
}

const Etapa* AchaEtapa(const QString& chave) {
    for (const Etapa& e : Etapas())
        if (chave == QLatin1String(e.chave)) return &e;
    return nullptr;
}

const Etapa& EtapaPorChave(const QString& chave) {
    if (const Etapa* e = AchaEtapa(chave)) return *e;
    throw rtl::Exception(QStringLiteral("step not defined: %1").arg(chave));
}

}  // namespace integracao
