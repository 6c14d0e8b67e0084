// The data form: a form over remote client datasets. It registers its data
// sources (primary ones: the master first, then its details; additional ones
// when needed), opens, closes and empties their datasets, saves the pending
// changes of all of them in ONE combined apply call to the application server
// (session check, form number, delta array, provider text, reconnect and
// retry), cancels, deletes the current record, and asks on closing whether
// unsaved changes are to be saved. It carries the tool-bar and status-bar
// menus of every data window, the window information and the audit-log menu.
//
// Subclasses register their sources in FormCreate (RegistraDataSources, master
// first), which opens the master; open the others with AbreDataSet or
// AbreDataSets; save with Grava or Salva, or discard with Cancela.
#pragma once

#include "framework/forms/uFormPadraoPrim.h"
#include "ui/BevelRadio.h"
#include "ui/ComCtrls.h"
#include "ui/Menus.h"

#include <vector>

// Cancels a data form's pending changes (sent by the host windows).
inline constexpr unsigned WM_CANCELAALTERACOES = 0x8006;

// The combined apply gives up after this many repeats asked by ErroGravacao.
inline constexpr int MaxRepeticoesErroGravacao = 10;

class TFormPadrao : public TFormPadraoPrim {
    OX_OBJECT(TFormPadrao, TFormPadraoPrim)
public:
    explicit TFormPadrao(classes::TComponent* AOwner = nullptr);
    ~TFormPadrao() override;

    // ------------------------------------------------ components
    ui::TBevel* Bv_Top = nullptr;
    ToxPanel* Pn_BaseToolBar = nullptr;  // a subclass's tool buttons
    ToxPanel* Pn_BaseGrid = nullptr;     // a subclass's grids and editors
    ui::TStatusBar* Sb_FormPadrao = nullptr;
    ui::TMainMenu* Mn_Principal = nullptr;
    ui::TMenuItem *miInserir = nullptr, *miApagar = nullptr, *miPropriedades = nullptr, *miFechar = nullptr;
    ui::TMenuItem *mi_NaoExibir = nullptr, *mi_Alto = nullptr, *mi_Baixo = nullptr, *mi_BarraStatusMenu = nullptr;
    ui::TMenuItem *mi_Informacoesdajanela1 = nullptr, *mi_SepAuditoria = nullptr, *mi_OcorrenciaAuditoria = nullptr;
    ui::TMenuItem *Mi_AjudaProcesso = nullptr, *Mi_AjudaTela = nullptr, *Mi_HistoricoAlteracoes = nullptr;
    ui::TPopupMenu* MnPop_Principal = nullptr;
    ui::TMenuItem *mi_Inserir = nullptr, *mi_Apagar = nullptr, *mi_Editar = nullptr;
    ui::TMenuItem *mi_PopNaoExibir = nullptr, *mi_PopAlto = nullptr, *mi_PopBaixo = nullptr, *mi_BarradeStatus = nullptr;

    // ------------------------------------------------ state
    bool Alterado() const { return alterado_; }
    void SetAlterado(bool Valor);
    bool MonitoraAlteracoes = false;
    // 0 inserting, 1 editing, 2 deleting (written by the maintenance forms).
    uint8_t Operacao = 0;
    std::vector<data::TDataSource*>* DataSources() { return dataSources_.get(); }
    std::vector<data::TDataSource*>* DataSourcesAdicionais() { return adicionais_.get(); }
    data::TDataSource* DataSourceAtual = nullptr;
    bool DataSourcesRegistrados = false;
    bool MantemCacheLocal = false;

    // ------------------------------------------------ virtual operations (in slot order)
    // The script's "AtualizaAntesGravacao": its Boolean answer, else True. False vetoes the save.
    virtual bool AtualizaAntesGravacao();
    virtual void AtualizaAposGravacao();
    // After the datasets are posted, before the changes are gathered.
    virtual void AntesAplicarAtualizacoes();
    // The combined apply failed. True: the failure is classified; False: sent again at once.
    // Not asked when the apply went out and its reply was lost, unless the rows
    // read back show it was not stored: such an apply is never sent again blindly.
    virtual bool ErroGravacao(const rtl::Exception& E);
    // Takes the focus from Controle so its editor writes its field; Proximo (default
    // Controle) when it can take the focus again, else nullptr.
    virtual ui::TWinControl* SaiControleAtivo(ui::TWinControl* Controle, ui::TWinControl* Proximo);
    virtual void RegistraDataSources(const std::vector<data::TDataSource*>& Fontes);
    virtual void RegistraDataSourcesTodos(const std::vector<data::TDataSource*>& Fontes);
    // Opens every enabled source; a failure is shown and closes the form.
    virtual void AbreDataSets();
    virtual void LimpaDataSets();
    virtual void FechaDataSets();
    virtual void FechaDataSetsDetalhe();
    virtual void DesabilitaControles();
    virtual void HabilitaControles();
    virtual void AbreDataSetsDe(const std::vector<data::TDataSource*>& Fontes);
    virtual void FechaDataSetsDe(const std::vector<data::TDataSource*>& Fontes);
    virtual void AbreDataSet(data::TDataSource* Fonte);
    virtual void AddDataSource(data::TDataSource* Fonte);
    virtual data::TDataSource* GetDataSourceMestre();
    // Closes the details, cancels the master's pending changes, clears Alterado.
    virtual void Cancela();
    virtual bool Grava();
    virtual bool Salva();
    // Deletes the current record and applies it at once through the dataset's provider.
    virtual void Exclui(data::TDataSource* Fonte);
    virtual void VerificaSessao();

    // ------------------------------------------------ base form overrides
    void AdicionaFuncoesScript(ToxFastScriptAbs* Script) override;
    std::vector<data::TDataSource*>* GetDataSources() override { return dataSources_.get(); }

    // The save behind Grava and Salva; True when the changes were sent and taken.
    // An apply whose reply was lost counts as saved only when its rows are read
    // back as sent; when that cannot be told, its changes are dropped, the rows
    // read again and EOxError says the outcome is unknown.
    bool GravaAlteracoes();
    // Whether any dataset of the form (primary and additional) holds pending changes.
    bool TemAlteracoesPendentes() const;
    // Changes not yet sent: in the change log, or a record being edited or inserted.
    static bool TemPendentes(data::TDataSet* DataSet);
    // The text "Informações desta Janela" shows, from the server's answer.
    String TextoInformacoes(const rtl::Variant& Informacoes) const;

    // Menu handlers (the main menu and the popup share them).
    void miFecharClick(classes::TObject* Sender);
    void mi_NaoExibirClick(classes::TObject* Sender);
    void mi_AltoClick(classes::TObject* Sender);
    void mi_BaixoClick(classes::TObject* Sender);
    void mi_BarradeStatusClick(classes::TObject* Sender);
    void mi_Informacoesdajanela1Click(classes::TObject* Sender);
    void mi_OcorrenciaAuditoriaClick(classes::TObject* Sender);
    void Mi_AjudaProcessoClick(classes::TObject* Sender);
    void Mi_AjudaTelaClick(classes::TObject* Sender);
    void Mi_HistoricoAlteracoesClick(classes::TObject* Sender);

    void FormCloseQuery(classes::TObject* Sender, bool& CanClose);
    void FormDeactivate(classes::TObject* Sender);

protected:
    void FormCreate(classes::TObject* Sender) override;
    void FormShow(classes::TObject* Sender) override;
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action) override;
    // Deactivating the window runs FormDeactivate.
    QWidget* CreatePeer(QWidget* parentWidget) override;

private:
    // Removed first on destruction: hiding the window while it is torn down
    // deactivates it, and the handler must not reach a half-destroyed form.
    QPointer<QObject> filtroDesativacao_;
    void registra(const std::vector<data::TDataSource*>& Fontes, bool ComIsencoes);
    void trataMensagem(unsigned Msg);
    bool alterado_ = false;
    std::unique_ptr<std::vector<data::TDataSource*>> dataSources_, adicionais_;
    int tratador_ = 0;
};
