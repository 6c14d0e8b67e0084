// The audit data module "DM_Auditoria": the audit application server
// Rs_Auditoria, the datasets over its schema OXADT, their field texts and
// defaults, and the server's three numbered requests. One per process, made
// by InicializaDMAuditoria before any window exists; nothing connects then.
#pragma once

#include "classes/DataModule.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxFields.h"

#include <functional>

class TDM_Auditoria : public classes::TDataModule {
    OX_OBJECT(TDM_Auditoria, classes::TDataModule)
public:
    static constexpr const char* NomeServidor = "SrvOrvexAuditoria.DM_Auditoria_Server";

    explicit TDM_Auditoria(classes::TComponent* AOwner = nullptr);
    ~TDM_Auditoria() override;

    TOxRemoteServer* Rs_Auditoria = nullptr;
    TOxClientDataSet *CL_Processos_ = nullptr, *CL_Ocorrencia_ = nullptr, *CL_ListaOcorrencias_ = nullptr,
                     *CL_DadosOcorrencia_ = nullptr, *CL_CamposProcesso_ = nullptr, *CL_CamposProcessoBkp_ = nullptr,
                     *CL_Filtro_ = nullptr, *CL_CamposFiltro_ = nullptr, *CL_FiltraCamposProcesso_ = nullptr,
                     *CL_ListaCamposFiltro_ = nullptr, *CL_TabelaOracle_ = nullptr, *CL_FiltraCamposTabela_ = nullptr;
    TOxCLookup *Lk_TabelaOracle_ = nullptr, *Lk_FiltraCamposTabela_ = nullptr;

    // A dataset's data source: "Ds_" + the name without "CL_".
    TOxDataSource* Fonte(const TOxClientDataSet* DataSet) const;

    // [204, Processo, Ocorrencia] loaded into CL_DadosOcorrencia_ (closed first).
    // Any failure raises EOxError "Não foi possível obter os dados da
    // ocorrência\rErro: " + its message.
    void BuscaDadosOcorrencia(int Processo, int Ocorrencia);
    // [205, Processo, Filtro(, True)] into CL_ListaOcorrencias_: with ComoSQL
    // the answer is its command text and it opens, else the answer is its
    // packet. The list-scroll flag is off meanwhile and on at the end, also
    // after a failure (raised as BuscaDadosOcorrencia's).
    void BuscaListaOcorrencias(int Processo, const rtl::Variant& Filtro, bool ComoSQL);
    // [211, Data]: the server's text of the date.
    String DataParaTexto(rtl::TDateTime Data);

    // While set, moving in CL_ListaOcorrencias_ loads the current occurrence's fields.
    bool RolagemLista() const { return rolagemLista_; }
    void SetRolagemLista(bool Valor) { rolagemLista_ = Valor; }
    // Told after a move in the list loaded a non-empty set of fields (the log
    // viewer expands its groups there).
    std::function<void()> AoCarregarDadosLista;

    // The navigation of the list and of CL_Ocorrencia_: first, prior, next, last.
    enum TNavegacao { nvPrimeiro, nvAnterior, nvProximo, nvUltimo };
    static bool NavegacaoHabilitada(data::TDataSource* Fonte, TNavegacao Acao);
    static void Navega(data::TDataSource* Fonte, TNavegacao Acao);

    // The operation letter's text ("D", "I", "U"); empty for an empty value.
    static String TextoOperacao(const String& Valor);
    // The filter types of CL_Filtro_ and their texts.
    static String TextoTipoFiltro(int Tipo);
    static int TipoFiltroDoTexto(const String& Texto);  // -1: not a type

private:
    void aposAbrir(data::TDataSet* DataSet);
    void preencheFiltro();
    bool rolagemLista_ = false;
};

// The process-wide module; nullptr before InicializaDMAuditoria.
extern TDM_Auditoria* DM_Auditoria;

// The unit's start-up (after the styles module): creates the module, owned by
// ui::Application when there is one. A second call does nothing.
void InicializaDMAuditoria();
void FinalizaDMAuditoria();
