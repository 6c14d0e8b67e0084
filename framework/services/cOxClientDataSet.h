// The framework's remote client dataset: providers asked of the application
// server by opcode, opening and fetching with the reconnect-and-retry rules,
// the keep-alive, the local cache, parameters from masters and padrões, grid
// sorting; around each record: rights, keys, sequences, proportional values,
// required fields, protected data, delete confirmation and refused changes.
#pragma once

#include "data/DBClient.h"
#include "framework/services/cDbUtil.h"
#include "framework/services/cOxFields.h"

#include <cstdint>
#include <functional>
#include <memory>

class TOxRemoteServer;

// ------------------------------------------------------ process-wide state

// The local cache: off unless a host turns it on; files PastaCache/<name>.DTA.
extern bool UsaCache;
extern String PastaCache;
// Rows per packet of a top-level dataset.
extern uint16_t TamanhoPacote;

inline constexpr const char* ProviderTabela = "PR_OXFASTSCRIPT_";

class TOxClientDataSet : public data::TClientDataSet, public IOxDataSetPadrao {
    OX_OBJECT(TOxClientDataSet, data::TClientDataSet)
public:
    explicit TOxClientDataSet(classes::TComponent* AOwner = nullptr);
    ~TOxClientDataSet() override;

    // ------------------------------------------------ server and provider
    TOxRemoteServer* ServidorRemoto() const override { return servidor_; }
    void SetServidorRemoto(TOxRemoteServer* Servidor);
    String BaseProvider;
    // Rights: 1 open, 2 insert, 4 edit, 8 delete; without 1 nothing is kept.
    uint8_t Acesso() const { return acesso_; }
    void SetAcesso(uint8_t Valor) { acesso_ = (Valor & 1) ? Valor : 0; }
    bool LimpaParametros = true;
    int LimiteRegistros = 0;

    rtl::TStringList& SQL() { return *sql_; }
    const rtl::TStringList& SQL() const { return *sql_; }
    void SetSQL(const rtl::TStrings& Linhas);
    rtl::TStringList& ControlType() { return *controlType_; }
    bool ValidateWithMask = true;

    // ------------------------------------------------ metadata
    String PkFields() const { return pkFields_; }
    void SetPkFields(const String& Valor);
    String KeyFields;
    String FieldPadrao() const { return fieldPadrao_; }
    void SetFieldPadrao(const String& Valor);
    String Titulo, TableName, TableOwner;
    String FieldSequencial, FieldPercentual, FieldNatureza, FieldUK, FieldNatBase, FieldVlBase, FieldVlProporcional;
    TOxDataSource* OxMasterSource() const { return oxMasterSource_; }
    void SetOxMasterSource(TOxDataSource* Fonte);
    String CaptionFields;
    int FormID = 0;
    String NomeCache;
    String NomeArquivoCache;
    String IndiceOriginal, CampoOrdenado;
    bool UsaDadoProtegido = false;
    // A calculated field made next to the default fields at every open (and
    // dropped with them at close); OnCalcFields gives its value. A field the
    // provider already sends under that name wins.
    void AdicionaCampoCalculado(const String& Nome, data::TFieldType Tipo, int Tamanho = 0);
    // The current record's protected-data column holds "S".
    bool DadoProtegido();
    String ColunaProtecao;
    String Marcador = QStringLiteral("DEBUG");

    // The search window's result.
    int LinhaPesquisa = -1;
    // The filter kind the search window starts with (a TSetFiltro of the
    // code-lookup edit); set by the edit while LinhaPesquisa was never set.
    int FiltroPesquisa = 0;
    String TextoPesquisa;
    bool Pesquisado = false;
    TOxDataSource* FonteLookup = nullptr;

    // ------------------------------------------------ totals and sequences
    int UltimoSequencial = 0;
    double ValorBase = 0, ValorUsado = 0, PercentualUsado = 0;
    // The difference left by the last totals.
    double Diferenca = 0;
    QChar Natureza, NaturezaSaldo;
    bool Recalculando = false;
    bool ValidandoPost = false;

    // ------------------------------------------------ framework events
    data::TDataSetNotifyEvent OnBeforeOpen, OnAfterOpen, OnBeforeClose, OnAfterClose, OnBeforeInsert, OnAfterInsert,
        OnBeforeEdit, OnAfterEdit, OnBeforePost, OnAfterPost, OnBeforeCancel, OnAfterCancel, OnBeforeDelete,
        OnAfterDelete, OnBeforeRefresh, OnAfterRefresh, OnBeforeScroll, OnAfterScroll, OnCLNewRecord, OnCLCalcFields,
        OnProtegeCampos;

    // ------------------------------------------------ operations
    void SolicitaProvider(const String& Nome);
    void RegistraSQLProvider();
    // When the failure says the server no longer knows this dataset's table
    // provider (it restarted), takes a new one for the same table, keeping the
    // rows and their pending changes, and answers true: nothing was applied.
    bool RenovaProviderEsquecido(const rtl::Exception& E);
    // The failure says the server no longer knows this dataset's table
    // provider by its name: the request never ran.
    bool ProviderEsquecido(const rtl::Exception& E) const;
    void SetParametros(const rtl::Variant& Valores);
    void AplicaPadrao();
    // Runs the command; a SELECT (or no SQL) opens the dataset instead.
    // A command whose reply was lost is never run again: EOxDesfechoIncerto.
    void ExecutaSQL();
    virtual void DoProtegeCampos();
    bool ConfirmaExclusao();
    void CalculaTotais(bool Redistribui);
    void ValidaObrigatorios();
    void PreencheChavesMestre();
    void GeraChaves();
    void ValorBaseAlterado();
    void NaturezaBaseAlterada();

    // IOxDataSetPadrao
    int PadraoCache() const override { return padrao_; }
    void SetPadraoCache(int Padrao) override { padrao_ = Padrao; }

    // ------------------------------------------------ platform overrides
    void SetActive(bool v) override;
    const classes::TClassInfo* GetFieldClass(data::TFieldType Tipo) const override;
    int MoveBy(int Distance) override;
    rtl::Variant Lookup(const String& KeyFields, const rtl::Variant& KeyValues, const String& ResultFields) override;
    void Post() override;
    void Cancel() override;
    rtl::Variant DataRequest(const rtl::Variant& Data) override;

protected:
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;
    void CreateFields() override;
    void InternalInitFieldDefs() override;
    void InternalClose() override;
    rtl::Variant DoGetRecords(int Count, int& RecsOut, int Options, const String& CommandText,
                              rtl::Variant& Params) override;
    bool InternalFetchMore() override;
    // A save whose reply was lost is read back by key (ConfereGravacao): found
    // stored it counts as done, found absent it is sent again, anything else
    // raises EOxDesfechoIncerto with the changes still pending.
    rtl::Variant DoApplyUpdates(const rtl::Variant& Delta, int MaxErrors, int& ErrorCount) override;

    void DoBeforeOpen() override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void DoAfterClose() override;
    void DoBeforeInsert() override;
    void DoAfterInsert() override;
    void DoBeforeEdit() override;
    void DoAfterEdit() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void DoBeforeCancel() override;
    void DoAfterCancel() override;
    void DoBeforeDelete() override;
    void DoAfterDelete() override;
    void DoBeforeScroll() override;
    void DoAfterScroll() override;
    void DoBeforeRefresh() override;
    void DoAfterRefresh() override;
    void DoOnNewRecord() override;
    void DoOnCalcFields() override;

private:
    class LinkMestre;
    std::vector<data::TFieldDef> calculados_;  // AdicionaCampoCalculado
    void conecta();
    void desconecta();
    // The one reconnect-and-retry loop around every request the dataset sends:
    // connect, run the body; a failure goes through RepeteAposFalhaServidor
    // (version check, classifier; accepted: disconnect and repeat unless it
    // said done), then, when the rule allows, one retry with a new provider
    // (the body is told to renew it). Nested inside another such loop it runs
    // once and leaves the failure to the outer one. A lost reply that reaches
    // it came from a read and is repeated like any connection failure: a body
    // that writes turns its own lost reply, time-out or "SERVER WAS RESET"
    // into EOxDesfechoIncerto (or, for a save read back whole, success).
    struct Regra {
        bool RenovaProvider = false;   // a forgotten provider is replaced once
        // True: no silent first repeat
        bool PerguntaAntesDeRepetir = false;
        std::function<void()> AoReconectar;  // after a reconnect, before the repeat
    };
    template <class Corpo>
    auto noServidor(const Regra& R, Corpo corpo) -> decltype(corpo(false));
    bool erroProvider(const rtl::Exception& E) const;
    void providerTabela();
    // True when the dataset stayed open on the new provider: its rows are to
    // be read anew, with the pending changes laid over them.
    bool renovaProvider(bool Igualdade);
    void criaCampoProtecao();
    void ligaLinksMestre();
    void sqlAlterado();
    String arquivoCache() const;

    TOxRemoteServer* servidor_ = nullptr;
    std::shared_ptr<data::IAppServer> appServerDoServidor_;
    uint8_t acesso_ = 15;
    std::unique_ptr<rtl::TStringList> sql_, controlType_;
    String pkFields_, fieldPadrao_;
    TOxDataSource* oxMasterSource_ = nullptr;
    int padrao_ = 0;
    bool abrindo_ = false, reabreAposBusca_ = false, carregandoCache_ = false;
    bool repetindo_ = false;  // inside noServidor
    // The provider was replaced outside a fetch (a save found it forgotten):
    // the new one's cursor does not stand after the rows held, so the next
    // fetch reads the data anew.
    bool provedorSemCursor_ = false;
    std::unique_ptr<LinkMestre> linkValor_, linkNatureza_;
    bool handlersLigados_ = true;
};

// ------------------------------------------------------------------ routines

// Registers the dataset class and the field classes and publishes their
// properties; the framework's start-up runs it, later calls do nothing.
void RegistraClassesOxClientDataSet();

int IndiceParametro(data::TClientDataSet* DataSet, const String& Nome);
data::TParam& ParametroPorNome(data::TClientDataSet* DataSet, const String& Nome);
// Cuts from SQL the first line holding "ORDER" and all after it; returns them
// joined by carriage returns.
void RetiraOrderBy(TOxClientDataSet* DataSet, String& OrderBy);
void DefineIndiceGrid(TOxClientDataSet* DataSet, const String& Campo, bool Ascendente);
void ApagaCacheReabre(TOxClientDataSet* DataSet);
// The table's "%_BO_HASH" column, asked of the server; empty on any failure.
void ColunaHashProtecao(const String& Owner, const String& Tabela, String& Coluna);
