// The record-maintenance window: a data form with the working grid on the
// page "Tabela", the button bar (insert, delete, edit, refresh, close, zoom,
// listing), the search bar of the tool bar, an optional zoom panel under the
// grid and the insert/edit/delete keys. Concrete windows bind their own edit
// dialog to Bo_PropriedadesClick and Bo_AdicionarClick.
#pragma once

#include "framework/controls/cDBBtn.h"
#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/forms/cPanelExpert.h"
#include "framework/forms/uFormHistoricoFiltro.h"
#include "framework/forms/uFormPadrao.h"
#include "ui/ExtCtrls.h"

#include <map>
#include <memory>

namespace grid {
class TcxCustomGridView;
}
class TOxClientDataSet;
class TFormProcurarManutencao;

class TFormPadraoPrimManutencao : public TFormPadrao, public IDonoFiltro {
    OX_OBJECT(TFormPadraoPrimManutencao, TFormPadrao)
public:
    explicit TFormPadraoPrimManutencao(classes::TComponent* AOwner = nullptr);
    // Releases the filter's provider while the form's members still exist.
    ~TFormPadraoPrimManutencao() override;

    // ------------------------------------------------ search bar
    ToxPanel* Pn_Combo = nullptr;
    ui::TLabel* Lb_Procurar = nullptr;
    TOxDBComboBox *Cb_Procurar = nullptr, *Cb_Tipo = nullptr;
    ToxEdit *Ed_Procurar = nullptr, *Ed_ProcurarNum = nullptr;
    TOxDBNumEdit* Ed_ProcurarFloat = nullptr;
    TOxDBDateEdit* Ed_ProcurarDate = nullptr;
    TOxBitBtn* Sb_Procurar = nullptr;
    // ------------------------------------------------ pages and zoom
    ToxExtPageControl* Pc_Grid = nullptr;
    ui::TTabSheet *Ts_Grid = nullptr, *Ts_Filtro = nullptr;
    ui::TSplitter* SplitterZoom = nullptr;
    ToxPanel* Pn_Zoom = nullptr;
    ToxPanel* Pn_BaseTreeView = nullptr;
    // ------------------------------------------------ button bar
    Tc_PanelExpert* Pn_BaseBotoes = nullptr;
    ToxPanel *Pn_BaseBotoesAux = nullptr, *Pn_BaseBotoesLeft = nullptr;
    TOxBitBtn *Bo_Refresh = nullptr, *Bo_Adicionar = nullptr, *Bo_Remover = nullptr, *Bo_Propriedades = nullptr,
              *Bo_Fechar = nullptr, *Sb_Zoom = nullptr, *Bo_Listagem = nullptr, *Bo_Importacao = nullptr;
    ToxDBBtn *Bo_First = nullptr, *Bo_Prev = nullptr, *Bo_Next = nullptr, *Bo_Last = nullptr;
    ui::TMenuItem *miAtualizar = nullptr, *mi_Atualizar = nullptr;
    TOxDataSource* Ds_Manutencao = nullptr;
    // ------------------------------------------------ compound mode buttons and the search popup
    ToxPanel* Pn_Historico = nullptr;
    TOxBitBtn *Bo_AtivaFiltroComposto = nullptr, *Bo_Historico = nullptr, *Bo_ListagemDireta = nullptr;
    ui::TPopupMenu* MnPop_Procurar = nullptr;

    // ------------------------------------------------ filter state (made in FormCreate)
    TOxClientDataSet* DataSetFiltro = nullptr;
    TOxDataSource* DataSourceFiltro = nullptr;     // bound to the filter page's grid
    TOxDataSource* DataSourceResultado = nullptr;  // on DataSetFiltro while a filter exists
    // The SQL conditions, one line each, and one readable line per condition
    // at the same index: whatever adds or removes a condition does the same
    // to its history line.
    std::unique_ptr<rtl::TStringList> CondicoesFiltro, HistoricoFiltro;
    std::map<String, rtl::Variant> ParametrosFiltro;  // parameter name -> value, sorted by name
    std::unique_ptr<rtl::TStringList> CamposFiltro;   // Cb_Procurar's items when the filter page was set up
    TFormProcurarManutencao* FormProcurar = nullptr;  // made on first use
    bool FiltroComposto = false, FiltroSincronizado = false, DadosFiltroNoMestre = false;
    data::TDataSet* DataSetOrigem = nullptr;
    data::TDataSource* DataSourceOrigem = nullptr;
    ui::TTabSheet* PaginaOrigem = nullptr;
    String ProviderOrigem;
    data::TDataSet* DataSetMestre = nullptr;
    // The kind of the field being added.
    bool CampoTexto = false, CampoData = false, CampoMemo = false, CampoNumerico = false;

    // The working grid's view (not owned); nullptr in forms without a grid.
    grid::TcxCustomGridView* VisaoGrid = nullptr;

    // ------------------------------------------------ virtual operations (in slot order)
    // Appends one condition for Coluna by the kind flags; the value stored for
    // Parametro is upper-cased when the condition compares in upper case.
    // Tabela and Valor are not used by the base.
    virtual void MontaFiltroProcurar(rtl::TStrings& Condicoes, const String& Tabela, const String& Coluna,
                                     const String& Parametro, uint8_t Condicao, const String& Valor,
                                     const String& Presenca);
    virtual void ExibeResultadoFiltro() = 0;
    virtual int GetQtdeSelecionados() = 0;
    virtual data::TDataSource* GetDataSourceGrid() = 0;
    virtual void AtualizaProgresso(int Posicao, bool NoMaximo);
    virtual void CarregaCamposProcurar(data::TDataSet* DataSet);

    // ------------------------------------------------ overrides
    void ExecutaAcaoTecla(uint8_t Acao) override;
    void LayoutGridAlterado() override;
    void RegistraDataSources(const std::vector<data::TDataSource*>& Fontes) override;
    void AbreDataSet(data::TDataSource* Fonte) override;

    // ------------------------------------------------ handlers
    virtual void Bo_AdicionarClick(classes::TObject* Sender);
    virtual void Bo_PropriedadesClick(classes::TObject* Sender);
    virtual void Bo_RemoverClick(classes::TObject* Sender);
    void mi_AtualizarClick(classes::TObject* Sender);
    void Bo_FecharClick(classes::TObject* Sender);
    void Sb_ZoomClick(classes::TObject* Sender);
    void Pn_ZoomEnter(classes::TObject* Sender);
    void Pn_ZoomExit(classes::TObject* Sender);
    void Bo_ListagemClick(classes::TObject* Sender);
    void Cb_ProcurarChange(classes::TObject* Sender);
    void Ed_ProcurarKeyPress(classes::TObject* Sender, QChar& Key);
    void Ds_ManutencaoDataChange(classes::TObject* Sender, data::TField* Field);
    void Pc_GridChanging(classes::TObject* Sender, bool& AllowChange);
    void Pc_GridChange(classes::TObject* Sender);
    void Sb_ProcurarClick(classes::TObject* Sender);
    void Bo_AtivaFiltroCompostoClick(classes::TObject* Sender);
    void Bo_HistoricoClick(classes::TObject* Sender);

    // ------------------------------------------------ filter
    // The filter dataset's SQL (the provider's text with the conditions) and parameters.
    void AplicaFiltroProcurar();
    // Positions or reloads the working dataset from the filter page's current row.
    void SincronizaFiltro();
    // Releases the filter's provider on the server (failures ignored).
    void LiberaProviderFiltro();
    // IDonoFiltro: removes conditions with their history lines and reapplies the filter.
    QStringList LinhasHistorico() const override;
    void RemoveCondicoes(const QStringList& Indices) override;
    void AtualizaAposGravacao() override;

    // The nine search conditions; their index is the condition code.
    static const QStringList& Condicoes();
    // The type code of a field's search item: ";S" text, ";M" memo, ";D"
    // date, ";I" whole number (integer fields and number fields named with
    // "_IN_"), ";F" other numbers, empty for the rest.
    static String CodigoTipo(const data::TField* f);
    // The working dataset (the registered master's).
    data::TDataSet* DataSetTrabalho() const;

protected:
    void FormCreate(classes::TObject* Sender) override;
    void FormShow(classes::TObject* Sender) override;
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action) override;
    void FormActivate(classes::TObject* Sender) override;
    // Deletes the selected rows of the working grid; True when it went through.
    virtual bool ExcluiSelecionados();

    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;
    void Realign() override;
    void ChildRealigned(ui::TWinControl* Child) override;
    void PeerCreated() override;

private:
    bool botaoAtivo(const TOxBitBtn* b) const;
    // The search bar within the tool bar's room (see the definition).
    void ajustaBarraProcura();
    TLargurasNaturais larguraProcura_;
    bool ajustandoProcura_ = false;
    // Clears the filter: its provider and the three lists.
    void limpaFiltro();
    // Empties the conditions, their parameters and their history lines together.
    void esvaziaListas();
    void atualizaDicaHistorico();
    void mostraTabela();
    // Sets a page from code: the page handlers run only for the user's changes.
    void ativaPagina(ui::TTabSheet* Pagina);
    void liberaFormProcurar();
    // Before the working rows are read again over unsaved changes: asks
    // "Grava as alterações efetuadas?"; Yes saves (true when the save worked),
    // No drops them, Cancel keeps all (false). True without changes.
    bool confirmaReleitura();
    void vigiaZoom();
    bool mudandoPagina_ = false, dentroZoom_ = false, vigiandoZoom_ = false;
    QMetaObject::Connection vigiaZoom_;
    // The provider's SQL text as the filter's provider request brought it.
    String sqlProviderFiltro_;
    // The key of the row last synchronised from the filter page.
    rtl::Variant chaveSincronizada_;
    void fechaZoom();
    void reabre(data::TDataSet* ds);
    void reabreFiltro();
};
