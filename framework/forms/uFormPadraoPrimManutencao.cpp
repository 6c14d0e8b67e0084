/*
 * Maintenance window over a working dataset, with a search that builds a separate filter.
 * Sb_ProcurarClick turns the search bar's field, condition and value, or the compound dialog's
 * rows, into SQL conditions and parameters for DataSetFiltro, which copies the working dataset's
 * definition, gets its own server provider and shows on the "Filtro" page. Editing from that page,
 * or leaving it, runs SincronizaFiltro, which loads the filter's rows into the working dataset or
 * moves it to the chosen record. Pc_GridChange puts the registered master back on the way back.
 * Insert, edit and delete set Operacao, and a deletion is saved at once.
 */
#include "uFormPadraoPrimManutencao.h"

#include "framework/forms/uFiltroProcurar.h"
#include "framework/forms/uFormMensagem.h"
#include "framework/forms/uFormProcurarManutencao.h"
#include "framework/services/cDbUtil.h"
#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cUtil.h"
#include "framework/services_ui/cUtilDialogos.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "grid/cxGrid.h"
#include "ui/Cursors.h"
#include "ui/Dialogs.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

using namespace ui;
using rtl::Variant;

namespace {

// Creates a component owned by dono, named nome and placed on pai; as its owner, the form frees
// it.
template <class T>
T* cria(classes::TComponent* dono, TWinControl* pai, const char* nome) {
    auto* c = new T(dono);
    c->SetName(QString::fromLatin1(nome));
    c->SetParent(pai);
    return c;
}

// A tool button 75 wide and left-aligned, with its caption and hint read as UTF-8 and clique as
// its click handler (nullptr leaves it with none).
TOxBitBtn* botao(classes::TComponent* dono, TWinControl* pai, const char* nome, const char* legenda, const char* dica,
                 TNotifyEvent clique) {
    auto* b = cria<TOxBitBtn>(dono, pai, nome);
    b->SetCaption(QString::fromUtf8(legenda));
    b->SetHint(QString::fromUtf8(dica));
    b->OnClick = std::move(clique);
    // Side by side inside their group, in creation order.
    b->SetAlign(alLeft);
    b->SetWidth(75);
    b->SetLeft(10000);
    return b;
}

}  // namespace

// Suffix that tells Cb_ProcurarChange which value editor to show and tells the filter builder what
// kind of field is searched: ";M" memo, ";S" string, ";D" date, ";I" integer, ";F" float. A float
// field whose name holds "_IN_" counts as an integer, so "VEN_IN_QTDE" stored as a float still
// gets ";I" and the digits-only editor. Any other type gets no suffix, and so the plain text
// editor.
String TFormPadraoPrimManutencao::CodigoTipo(const data::TField* f) {
    if (f->DataType() == data::ftMemo) return QStringLiteral(";M");
    if (dynamic_cast<const data::TStringField*>(f)) return QStringLiteral(";S");
    switch (f->DataType()) {
    case data::ftDateTime: case data::ftDate: return QStringLiteral(";D");
    case data::ftInteger: case data::ftSmallint: case data::ftWord: case data::ftAutoInc: return QStringLiteral(";I");
    case data::ftFloat: case data::ftCurrency: case data::ftBCD:
        return f->FieldName().contains(QLatin1String("_IN_")) ? QStringLiteral(";I") : QStringLiteral(";F");
    default: return String();
    }
}

// The conditions offered in Cb_Tipo. A condition's position here is the code passed to
// MontaFiltroProcurar and stored in FiltroPesquisa, so the order has to stay as it is.
const QStringList& TFormPadraoPrimManutencao::Condicoes() {
    static const QStringList c{QStringLiteral("que Inicie com"), QStringLiteral("Igual a"), QStringLiteral("que Contenha"),
                               QStringLiteral("Maior que"), QStringLiteral("Menor que"), QStringLiteral("Maior ou Igual a"),
                               QStringLiteral("Menor ou Igual a"), QStringLiteral("Diferente de"),
                               QStringLiteral("que Não Contenha")};
    return c;
}

// Builds the search bar, the compound-filter buttons, the pages with the zoom panel, the bottom
// button bar with its navigation buttons, and the extra menu entries. All of them go on the tool
// bar, grid panel and menus of the data form.
TFormPadraoPrimManutencao::TFormPadraoPrimManutencao(classes::TComponent* AOwner) : TFormPadrao(AOwner) {
    // Turns a member function of this class into a click handler bound to this form.
    auto h = [this](void (TFormPadraoPrimManutencao::*m)(classes::TObject*)) {
        return TNotifyEvent([this, m](classes::TObject* s) { (this->*m)(s); });
    };
    SetClientSize(622, 329);
    MinMax->MinWidth = 512;
    // Search bar.
    Pn_Combo = cria<ToxPanel>(this, Pn_BaseToolBar, "Pn_Combo");
    Pn_Combo->SetAlign(alLeft);
    Pn_Combo->SetCaption(String());
    Pn_Combo->BevelOuter = bvNone;
    Pn_Combo->SetWidth(420);
    Lb_Procurar = cria<TLabel>(this, Pn_Combo, "Lb_Procurar");
    Lb_Procurar->SetCaption(QStringLiteral("Procurar"));
    Lb_Procurar->SetBounds(4, 6, 50, 13);
    Cb_Procurar = cria<TOxDBComboBox>(this, Pn_Combo, "Cb_Procurar");
    Cb_Procurar->MapList = true;
    Cb_Procurar->SetHint(QStringLiteral("Campo a ser pesquisado"));
    Cb_Procurar->SetBounds(4, 22, 140, 21);
    Cb_Tipo = cria<TOxDBComboBox>(this, Pn_Combo, "Cb_Tipo");
    Cb_Tipo->SetHint(QStringLiteral("Condição de pesquisa"));
    Cb_Tipo->SetBounds(148, 22, 120, 21);
    Ed_Procurar = cria<ToxEdit>(this, Pn_Combo, "Ed_Procurar");
    Ed_Procurar->SetHint(QStringLiteral("Valor a ser pesquisado"));
    Ed_ProcurarNum = cria<ToxEdit>(this, Pn_Combo, "Ed_ProcurarNum");
    Ed_ProcurarFloat = cria<TOxDBNumEdit>(this, Pn_Combo, "Ed_ProcurarFloat");
    // Its separators are the data-aware edit's own, set by its loading step.
    Ed_ProcurarFloat->SetDecimalFigures(2);
    Ed_ProcurarFloat->AllowNegativeNumber = true;
    Ed_ProcurarFloat->SetButtonVisible(false);
    Ed_ProcurarDate = cria<TOxDBDateEdit>(this, Pn_Combo, "Ed_ProcurarDate");
    // The four value editors share one place; Cb_ProcurarChange shows only the one that matches
    // the searched field's type.
    for (TControl* e : std::initializer_list<TControl*>{Ed_Procurar, Ed_ProcurarNum, Ed_ProcurarFloat, Ed_ProcurarDate})
        e->SetBounds(272, 22, 140, 21);
    Ed_Procurar->OnKeyPress = [this](classes::TObject* s, QChar& k) { Ed_ProcurarKeyPress(s, k); };
    // Enter in any value editor runs the search, and the same handler keeps Ed_ProcurarNum to
    // digits.
    Ed_ProcurarNum->OnKeyPress = Ed_Procurar->OnKeyPress;
    Sb_Procurar = botao(this, Pn_BaseToolBar, "Sb_Procurar", "Procurar", "Pesquisa Registros com o Critério Selecionado",
                        nullptr);
    // Sb_Procurar sits at the tool bar's right edge, apart from the left-aligned search panel.
    Sb_Procurar->SetAlign(alRight);
    Sb_Procurar->SetWidth(80);
    Sb_Procurar->OnClick = h(&TFormPadraoPrimManutencao::Sb_ProcurarClick);
    Cb_Procurar->OnChange = h(&TFormPadraoPrimManutencao::Cb_ProcurarChange);
    Ed_ProcurarFloat->OnKeyPress = Ed_Procurar->OnKeyPress;
    Ed_ProcurarDate->OnKeyPress = Ed_Procurar->OnKeyPress;
    // Compound mode.
    Pn_Historico = cria<ToxPanel>(this, Pn_BaseToolBar, "Pn_Historico");
    Pn_Historico->SetAlign(alLeft);
    Pn_Historico->SetLeft(10000);
    Pn_Historico->SetCaption(String());
    Pn_Historico->BevelOuter = bvNone;
    Pn_Historico->SetWidth(30);
    Bo_AtivaFiltroComposto = botao(this, Pn_Historico, "Bo_AtivaFiltroComposto", "",
                                   "Filtro composto~Ativa/desativa o filtro composto",
                                   h(&TFormPadraoPrimManutencao::Bo_AtivaFiltroCompostoClick));
    Bo_Historico = botao(this, Pn_Historico, "Bo_Historico", "",
                         "Histórico Filtro Composto~Exibe a lista de condições do filtro composto",
                         h(&TFormPadraoPrimManutencao::Bo_HistoricoClick));
    // Only the toggle shows at first; Bo_AtivaFiltroCompostoClick swaps it with Bo_Historico each
    // time compound mode changes.
    Bo_Historico->SetVisible(false);
    Bo_ListagemDireta = botao(this, Pn_Historico, "Bo_ListagemDireta", "", "Exporta/Imprime dados selecionados", nullptr);
    Bo_ListagemDireta->SetVisible(false);
    for (TOxBitBtn* b : {Bo_AtivaFiltroComposto, Bo_Historico, Bo_ListagemDireta}) {
        b->SetWidth(26);
        b->SetCaption(QStringLiteral("+"));
        b->SetShowHint(true);
    }
    // The shared "+" caption stays on the toggle, while the history and listing buttons get their
    // own letters.
    Bo_Historico->SetCaption(QStringLiteral("H"));
    Bo_ListagemDireta->SetCaption(QStringLiteral("L"));
    // Its two entries get no click handler here.
    MnPop_Procurar = new TPopupMenu(this);
    MnPop_Procurar->SetName(QStringLiteral("MnPop_Procurar"));
    MnPop_Procurar->AddItem(QStringLiteral("&Código"), 0, nullptr);
    MnPop_Procurar->AddItem(QStringLiteral("&Nome"), 0, nullptr);
    // Pages and zoom.
    Pn_BaseTreeView = cria<ToxPanel>(this, Pn_BaseGrid, "Pn_BaseTreeView");
    Pn_BaseTreeView->SetAlign(alLeft);
    Pn_BaseTreeView->SetVisible(false);
    Pn_Zoom = cria<ToxPanel>(this, Pn_BaseGrid, "Pn_Zoom");
    Pn_Zoom->SetAlign(alBottom);
    Pn_Zoom->SetHeight(100);
    Pn_Zoom->SetVisible(false);
    Pn_Zoom->SetCaption(String());
    // A height of 0 hides the splitter while the zoom panel is hidden; Sb_ZoomClick gives it 4
    // pixels when the panel shows.
    SplitterZoom = cria<TSplitter>(this, Pn_BaseGrid, "SplitterZoom");
    SplitterZoom->SetAlign(alBottom);
    SplitterZoom->SetHeight(0);
    Pc_Grid = cria<ToxExtPageControl>(this, Pn_BaseGrid, "Pc_Grid");
    Pc_Grid->SetAlign(alClient);
    Ts_Grid = new TTabSheet(this);
    Ts_Grid->SetName(QStringLiteral("Ts_Grid"));
    Ts_Grid->SetPageControl(Pc_Grid);
    Ts_Grid->SetCaption(QStringLiteral("Tabela"));
    Ts_Filtro = new TTabSheet(this);
    Ts_Filtro->SetName(QStringLiteral("Ts_Filtro"));
    Ts_Filtro->SetPageControl(Pc_Grid);
    Ts_Filtro->SetCaption(QStringLiteral("Filtro"));
    // The filter page stays hidden until the first search shows it.
    Ts_Filtro->TabVisible = false;
    // A page change runs the filter synchronisation (Pc_GridChanging) and the switch of the
    // maintenance source (Pc_GridChange), unless ativaPagina is making the switch.
    Pc_Grid->OnChanging = [this](classes::TObject* s, bool& pode) { Pc_GridChanging(s, pode); };
    Pc_Grid->OnChange = h(&TFormPadraoPrimManutencao::Pc_GridChange);
    // Button bar: the right group first, so it lies at the right.
    Pn_BaseBotoes = cria<Tc_PanelExpert>(this, this, "Pn_BaseBotoes");
    Pn_BaseBotoes->SetAlign(alBottom);
    Pn_BaseBotoes->SetHeight(33);
    Pn_BaseBotoes->SetCaption(String());
    Pn_BaseBotoesAux = cria<ToxPanel>(this, Pn_BaseBotoes, "Pn_BaseBotoesAux");
    Pn_BaseBotoesAux->SetAlign(alRight);
    Pn_BaseBotoesAux->SetWidth(460);
    Pn_BaseBotoesAux->SetCaption(String());
    Pn_BaseBotoesLeft = cria<ToxPanel>(this, Pn_BaseBotoes, "Pn_BaseBotoesLeft");
    Pn_BaseBotoesLeft->SetAlign(alLeft);
    Pn_BaseBotoesLeft->SetWidth(150);
    Pn_BaseBotoesLeft->SetCaption(String());
    Bo_Refresh = botao(this, Pn_BaseBotoesAux, "Bo_Refresh", "A&tualizar", "Carrega Novamente os Registros",
                       h(&TFormPadraoPrimManutencao::mi_AtualizarClick));
    Bo_Adicionar = botao(this, Pn_BaseBotoesAux, "Bo_Adicionar", "&Inserir", "Insere um Novo Registro",
                         [this](classes::TObject* s) { Bo_AdicionarClick(s); });
    Bo_Remover = botao(this, Pn_BaseBotoesAux, "Bo_Remover", "&Apagar", "Apaga o Registro Corrente",
                       [this](classes::TObject* s) { Bo_RemoverClick(s); });
    Bo_Propriedades = botao(this, Pn_BaseBotoesAux, "Bo_Propriedades", "&Editar", "Edita o Registro Corrente",
                            [this](classes::TObject* s) { Bo_PropriedadesClick(s); });
    Bo_Fechar = botao(this, Pn_BaseBotoesAux, "Bo_Fechar", "&Fechar", "Fecha Janela",
                      h(&TFormPadraoPrimManutencao::Bo_FecharClick));
    Sb_Zoom = botao(this, Pn_BaseBotoesAux, "Sb_Zoom", "&Zoom", "Visualiza Detalhes do Registro Corrente",
                    h(&TFormPadraoPrimManutencao::Sb_ZoomClick));
    Bo_Listagem = botao(this, Pn_BaseBotoesLeft, "Bo_Listagem", "&Listagem", "Executa o Gerador de Relatórios",
                        h(&TFormPadraoPrimManutencao::Bo_ListagemClick));
    Bo_Importacao = botao(this, Pn_BaseBotoesLeft, "Bo_Importacao", "I&mportar", "Importa Registros", nullptr);
    // Ds_Manutencao follows whichever dataset the window works on, master or filter; the
    // navigation buttons and the caption updates hang on it.
    Ds_Manutencao = new TOxDataSource(this);
    Ds_Manutencao->SetName(QStringLiteral("Ds_Manutencao"));
    Ds_Manutencao->OnDataChange = [this](classes::TObject* s, data::TField* f) { Ds_ManutencaoDataChange(s, f); };
    const std::pair<ToxDBBtn**, std::pair<const char*, TTipoBtn>> nav[] = {
        {&Bo_First, {"Bo_First", oxBtFirst}}, {&Bo_Prev, {"Bo_Prev", oxBtPrev}},
        {&Bo_Next, {"Bo_Next", oxBtNext}}, {&Bo_Last, {"Bo_Last", oxBtLast}}};
    const char* legendas[] = {"&Primeiro", "A&nterior", "P&róximo", "Últim&o"};
    // The four navigation buttons are created on the right group, hidden and disabled.
    for (int i = 0; i < 4; ++i) {
        ToxDBBtn* b = cria<ToxDBBtn>(this, Pn_BaseBotoesAux, nav[i].second.first);
        b->SetOxTipo(nav[i].second.second);
        b->SetCaption(QString::fromUtf8(legendas[i]));
        b->SetDataSource(Ds_Manutencao);
        b->SetAlign(alLeft);
        b->SetVisible(false);
        b->SetEnabled(false);
        *nav[i].first = b;
    }
    // Menus.
    miInserir->OnClick = Bo_Adicionar->OnClick;
    miApagar->OnClick = Bo_Remover->OnClick;
    miPropriedades->OnClick = Bo_Propriedades->OnClick;
    mi_Inserir->OnClick = Bo_Adicionar->OnClick;
    mi_Apagar->OnClick = Bo_Remover->OnClick;
    mi_Editar->OnClick = Bo_Propriedades->OnClick;
    // Atualizar goes, after a separator, under the menu that holds the status-bar entry; the popup
    // menu gets its own copy.
    TMenuItem* exibir = mi_BarraStatusMenu->Parent();
    auto* sep = new TMenuItem(this);
    sep->Caption = QStringLiteral("-");
    exibir->Add(sep);
    miAtualizar = new TMenuItem(this);
    miAtualizar->SetName(QStringLiteral("miAtualizar"));
    miAtualizar->Caption = QStringLiteral("A&tualizar");
    miAtualizar->OnClick = Bo_Refresh->OnClick;
    exibir->Add(miAtualizar);
    auto* sepPop = new TMenuItem(this);
    sepPop->Caption = QStringLiteral("-");
    MnPop_Principal->Items()->Add(sepPop);
    mi_Atualizar = new TMenuItem(this);
    mi_Atualizar->SetName(QStringLiteral("mi_Atualizar"));
    mi_Atualizar->Caption = QStringLiteral("A&tualizar");
    mi_Atualizar->OnClick = Bo_Refresh->OnClick;
    MnPop_Principal->Items()->Add(mi_Atualizar);
}

TFormPadraoPrimManutencao::~TFormPadraoPrimManutencao() {
    // The window's teardown moves the focus: nothing of this class may answer it.
    QObject::disconnect(vigiaZoom_);
    // Tears down in a fixed order: the filter's server provider, then the compound dialog, then
    // any filter rows held by the master, and last the filter lists.
    RunGuarded(this, [this] { LiberaProviderFiltro(); });
    liberaFormProcurar();
    // When the filter's rows were put into the master (DadosFiltroNoMestre), the master's data is
    // set to null.
    if (DadosFiltroNoMestre && DataSetMestre) {
        if (auto* cds = dynamic_cast<data::TClientDataSet*>(DataSetMestre)) RunGuarded(this, [cds] { cds->SetData(Variant::Null()); });
    }
    CondicoesFiltro.reset();
    HistoricoFiltro.reset();
    CamposFiltro.reset();
}

// Each realignment of the form or of the tool bar, and the creation of the window, fits the search
// bar again to the room that is left.
void TFormPadraoPrimManutencao::Realign() {
    TFormPadrao::Realign();
    ajustaBarraProcura();
}

void TFormPadraoPrimManutencao::ChildRealigned(ui::TWinControl* Child) {
    TFormPadrao::ChildRealigned(Child);
    if (Child == Pn_BaseToolBar) ajustaBarraProcura();
}

void TFormPadraoPrimManutencao::PeerCreated() {
    TFormPadrao::PeerCreated();
    ajustaBarraProcura();
}

// Where the tool bar lacks room for the search bar beside the compound-filter
// buttons and "Procurar", the value editors give up theirs, down to a least
// width, so that no control lies over another.
void TFormPadraoPrimManutencao::ajustaBarraProcura() {
    // Nothing shows before the window exists; PeerCreated fits the bar then.
    if (ajustandoProcura_ || !HandleAllocated() || !Pn_Combo || !Ed_ProcurarDate || !Pn_BaseToolBar ||
        HasState(classes::csDestroying))
        return;
    // Applying the widths realigns the tool bar, which calls ChildRealigned and so this method
    // again. The flag stops that recursion, and Fim clears it on every exit, an exception
    // included.
    ajustandoProcura_ = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{ajustandoProcura_};
    // resto is the tool bar's width left after every other visible left- or right-aligned control,
    // such as Pn_Historico and Sb_Procurar.
    int resto = Pn_BaseToolBar->ClientRect().width();
    for (int i = 0; i < Pn_BaseToolBar->ControlCount(); ++i) {
        TControl* c = Pn_BaseToolBar->Controls(i);
        if (c != Pn_Combo && c->Visible() && (c->Align() == alLeft || c->Align() == alRight)) resto -= c->Width();
    }
    TControl* const editores[] = {Ed_Procurar, Ed_ProcurarNum, Ed_ProcurarFloat, Ed_ProcurarDate};
    constexpr int menorEditor = 60;
    const int natural = larguraProcura_.Natural(Pn_Combo);
    // cede is what the search panel gives up, bounded so that no editor drops under menorEditor.
    // Example: the panel's natural width is 420, each editor's is 140, and resto is 350. Then
    // podeCeder = min(420, 80) = 80 and cede = 70, so the editors become 70 wide and the panel
    // 350. An editor narrower than 60 by nature makes podeCeder negative, and then nothing cedes.
    int podeCeder = natural;
    for (TControl* e : editores) podeCeder = std::min(podeCeder, larguraProcura_.Natural(e) - menorEditor);
    const int cede = std::clamp(natural - resto, 0, std::max(0, podeCeder));
    // All four editors shrink by the same amount, since they share one place and any of them may
    // be the one showing.
    for (TControl* e : editores) larguraProcura_.Aplica(e, larguraProcura_.Natural(e) - cede);
    larguraProcura_.Aplica(Pn_Combo, natural - cede);
}

// Clears each pointer whose component is being removed, so later code finds nullptr rather than a
// freed object. The FreeNotification calls on these components are what make them report here.
void TFormPadraoPrimManutencao::Notification(classes::TComponent* AComponent, classes::TOperation Operation) {
    TFormPadrao::Notification(AComponent, Operation);
    if (Operation != classes::opRemove) return;
    if (AComponent == DataSetMestre) DataSetMestre = nullptr;
    if (AComponent == DataSetOrigem) DataSetOrigem = nullptr;
    if (AComponent == DataSourceOrigem) DataSourceOrigem = nullptr;
    if (AComponent == PaginaOrigem) PaginaOrigem = nullptr;
    if (AComponent == FormProcurar) FormProcurar = nullptr;
    if (AComponent == DataSetFiltro) DataSetFiltro = nullptr;
}

void TFormPadraoPrimManutencao::FormCreate(classes::TObject* Sender) {
    // Runs the data form's FormCreate first, then builds the filter dataset, its two sources and
    // its lists, and puts the search bar into its starting state.
    TFormPadrao::FormCreate(Sender);
    Cb_Tipo->Items = Condicoes();
    // The filter's dataset, sources and lists.
    DataSetFiltro = new TOxClientDataSet(this);
    DataSetFiltro->SetName(QStringLiteral("DataSetFiltro"));
    DataSourceFiltro = new TOxDataSource(this);
    DataSourceFiltro->SetName(QStringLiteral("DataSourceFiltro"));
    DataSourceFiltro->SetDataSet(DataSetFiltro);
    DataSourceResultado = new TOxDataSource(this);
    DataSourceResultado->SetName(QStringLiteral("DataSourceResultado"));
    CondicoesFiltro = std::make_unique<rtl::TStringList>();
    HistoricoFiltro = std::make_unique<rtl::TStringList>();
    CamposFiltro = std::make_unique<rtl::TStringList>();
    ParametrosFiltro.clear();
    mi_Alto->Checked = true;
    Pn_BaseToolBar->SetVisible(true);
    Ed_Procurar->SetText(String());
    Ed_ProcurarNum->SetText(String());
    for (TControl* e : std::initializer_list<TControl*>{Ed_ProcurarNum, Ed_ProcurarFloat, Ed_ProcurarDate}) e->SetHeight(21);
    Sb_Zoom->SetVisible(Pn_Zoom->ControlCount() > 0);
    SplitterZoom->SetHeight(0);
    // Importar shows only when a click handler has been given to it by now; the constructor gives
    // it none.
    Bo_Importacao->SetVisible(static_cast<bool>(Bo_Importacao->OnClick));
    // At the start there is no compound mode, no synchronised filter and no filter rows in the
    // master; each search sets the field kinds.
    FiltroComposto = FiltroSincronizado = DadosFiltroNoMestre = false;
    CampoTexto = CampoData = CampoMemo = CampoNumerico = false;
    // Matches the visible value editor to whatever field Cb_Procurar holds now.
    Cb_ProcurarChange(Cb_Procurar);
}

void TFormPadraoPrimManutencao::FormShow(classes::TObject* Sender) {
    // The grid page is made active through ativaPagina, so the page-change handlers skip their
    // filter work. The filter dataset is then closed, and watching the focus for the zoom panel
    // begins once the window exists.
    TFormPadrao::FormShow(Sender);
    DataSourceResultado->SetDataSet(nullptr);
    if (Ts_Grid->TabVisible && Pc_Grid->Visible()) {
        if (Pc_Grid->CanFocus()) Pc_Grid->SetFocus();
        ativaPagina(Ts_Grid);
    }
    DataSetFiltro->Close();
    vigiaZoom();
}

void TFormPadraoPrimManutencao::FormActivate(classes::TObject* Sender) {
    // Refreshes the caption from the maintenance dataset, and opens the working dataset if
    // something closed it.
    TFormPadrao::FormActivate(Sender);
    AtualizaCaption(Ds_Manutencao->DataSet(), false);
    data::TDataSet* ds = DataSetTrabalho();
    if (ds && !ds->Active()) ds->Open();
}

void TFormPadraoPrimManutencao::Ds_ManutencaoDataChange(classes::TObject*, data::TField* Field) {
    data::TDataSet* ds = Ds_Manutencao->DataSet();
    // Field is null when the record changes, on a scroll or a refresh, rather than when one
    // field's value does. Only then, in browse state and for a dataset with "CaptionFields", is
    // the caption refreshed.
    if (Field || !ds || Ds_Manutencao->State() != data::dsBrowse) return;
    String campos;
    GetPropString(ds, QStringLiteral("CaptionFields"), campos);
    if (!campos.isEmpty()) AtualizaCaption(ds, false);
}

void TFormPadraoPrimManutencao::FormClose(classes::TObject* Sender, TCloseAction& Action) {
    // Stores the chosen search field and condition in the master's client dataset (LinhaPesquisa,
    // FiltroPesquisa), which CarregaCamposProcurar reads to preselect them; then frees the
    // compound dialog.
    TFormPadrao::FormClose(Sender, Action);
    // The choices of the search bar are offered again by the next form on this dataset.
    data::TDataSource* mestre = GetDataSourceMestre();
    if (auto* cds = mestre ? dynamic_cast<TOxClientDataSet*>(mestre->DataSet()) : nullptr) {
        // Cb_Procurar shows only the label, so the item whose part before the tab equals that text
        // gives the index. When no item matches, nothing is stored for the field.
        const int campo = Cb_Procurar->Items.indexOf([this] {
            for (const String& i : Cb_Procurar->Items)
                if (i.section(QLatin1Char('\t'), 0, 0) == Cb_Procurar->Text()) return i;
            return String();
        }());
        const int tipo = Cb_Tipo->Items.indexOf(Cb_Tipo->Text());
        if (campo >= 0) cds->LinhaPesquisa = campo;
        if (tipo >= 0) cds->FiltroPesquisa = tipo;
    }
    liberaFormProcurar();
}

void TFormPadraoPrimManutencao::liberaFormProcurar() {
    // The dialog is built for one field list; freeing it makes the next compound search in
    // Sb_ProcurarClick build a new one from the current list.
    delete FormProcurar;
    FormProcurar = nullptr;
}

// Entering and leaving the zoom panel, followed through the application's focus.
void TFormPadraoPrimManutencao::vigiaZoom() {
    // Connected once per window. The window's peer is the connection's context, so the connection
    // ends with the window, and the destructor disconnects it first. dentroZoom_ keeps the last
    // state, so Pn_ZoomEnter and Pn_ZoomExit run only when the focus crosses the panel's edge.
    // Moving from the grid into a panel editor calls Pn_ZoomEnter; moving between two panel
    // editors calls nothing.
    if (vigiandoZoom_ || !HandleAllocated()) return;
    vigiandoZoom_ = true;
    QPointer<QWidget> janela = Handle();
    vigiaZoom_ = QObject::connect(qApp, &QApplication::focusChanged, Handle(), [this, janela](QWidget*, QWidget* agora) {
        if (!janela || !Pn_Zoom->HandleAllocated()) return;
        const bool dentro = agora && Pn_Zoom->Handle()->isAncestorOf(agora);
        if (dentro == dentroZoom_) return;
        dentroZoom_ = dentro;
        RunGuarded(this, [&] { dentro ? Pn_ZoomEnter(Pn_Zoom) : Pn_ZoomExit(Pn_Zoom); });
    });
}

data::TDataSet* TFormPadraoPrimManutencao::DataSetTrabalho() const {
    // nullptr when there is no current source, or when that source has no dataset.
    return DataSourceAtual ? DataSourceAtual->DataSet() : nullptr;
}

// A button counts as usable only when it is both enabled and visible; the key actions and the menu
// entries go through this test too.
bool TFormPadraoPrimManutencao::botaoAtivo(const TOxBitBtn* b) const { return b->Enabled() && b->Visible(); }

void TFormPadraoPrimManutencao::reabre(data::TDataSet* ds) {
    // Changes still pending (a save that failed or whose outcome is unknown) stay.
    if (auto* cds = dynamic_cast<data::TClientDataSet*>(ds)) {
        cds->Reopen();
    } else {
        ds->Close();
        ds->Open();
    }
    // The grid's rows are read again so that they match the dataset's records.
    if (VisaoGrid && VisaoGrid->DataController().DataSet() == ds) {
        VisaoGrid->DataController().Refresh();
        if (VisaoGrid->Control()) VisaoGrid->Control()->LayoutChanged();
    }
}

void TFormPadraoPrimManutencao::reabreFiltro() {
    // Reads the filter rows again and binds the filter page's grid to them anew.
    reabre(DataSetFiltro);
    ExibeResultadoFiltro();  // the page's grid reads the rows again
}

void TFormPadraoPrimManutencao::fechaZoom() {
    // Closing goes through the zoom button's toggle so that the splitter follows; a hidden panel
    // is left alone.
    if (Pn_Zoom->Visible()) Sb_ZoomClick(Sb_Zoom);
}

// ------------------------------------------------------------ search bar

void TFormPadraoPrimManutencao::CarregaCamposProcurar(data::TDataSet* DataSet) {
    // Rebuilds the search list as "label<TAB>column;type" items, sorted by label. A field is left
    // out when its label is just its name, or its name holds TAB_IN_CODIGO or PAD_IN_CODIGO past
    // its first character. Blobs other than memos are left out too, and so is a TOxCampo that is
    // not both filter-visible and enabled. Example: the string field "CLI_ST_NOME", labelled
    // "Nome" with TableSource "C", gives "Nome<TAB>C.CLI_ST_NOME;S".
    if (!DataSet) return;
    Cb_Procurar->SetText(String());
    Cb_Procurar->Items.clear();
    Cb_Procurar->MapList = true;
    QStringList itens;
    for (int i = 0; i < DataSet->Fields().Count(); ++i) {
        data::TField* f = DataSet->Fields()[i];
        const String nome = f->FieldName();
        if (f->DisplayLabel() == nome) continue;
        if (nome.indexOf(QLatin1String("TAB_IN_CODIGO")) > 0 || nome.indexOf(QLatin1String("PAD_IN_CODIGO")) > 0) continue;
        if (f->IsBlob() && f->DataType() != data::ftMemo) continue;
        const auto* campo = dynamic_cast<const TOxCampo*>(f);
        if (campo && !(campo->FilterVisible && campo->Habilitado)) continue;
        const String tabela = campo ? campo->TableSource : String();
        String coluna = nome;
        // A TableSource holding a point is already the full column and replaces the name; one
        // without a point goes in front of the name.
        if (tabela.contains(QLatin1Char('.'))) coluna = tabela;
        else if (!tabela.isEmpty()) coluna = tabela + QLatin1Char('.') + nome;
        itens << f->DisplayLabel() + QLatin1Char('\t') + coluna + CodigoTipo(f);
    }
    itens.sort();
    Cb_Procurar->Items = itens;
    int escolhido = -1;
    auto* cds = dynamic_cast<TOxClientDataSet*>(DataSet);
    // The stored line index wins while it lies inside the sorted list. Next comes an item labelled
    // "Nome", then one labelled "Extenso", then the first item; an empty list selects nothing.
    if (cds && cds->LinhaPesquisa >= 0 && cds->LinhaPesquisa < itens.size()) escolhido = cds->LinhaPesquisa;
    for (const char* rotulo : {"Nome", "Extenso"}) {
        if (escolhido >= 0) break;
        for (int i = 0; i < itens.size() && escolhido < 0; ++i)
            if (itens[i].section(QLatin1Char('\t'), 0, 0) == QLatin1String(rotulo)) escolhido = i;
        if (escolhido >= 0) break;
    }
    if (escolhido < 0 && !itens.isEmpty()) escolhido = 0;
    if (escolhido >= 0) Cb_Procurar->SetText(itens[escolhido].section(QLatin1Char('\t'), 0, 0));
    // The stored condition index, or 0 ("que Inicie com") for datasets that store none; an index
    // outside Cb_Tipo's list leaves the condition empty.
    const int tipo = cds ? cds->FiltroPesquisa : 0;
    Cb_Tipo->SetText(tipo >= 0 && tipo < Cb_Tipo->Items.size() ? Cb_Tipo->Items[tipo] : String());
    // Shows the editor for the chosen field and empties the values.
    Cb_ProcurarChange(Cb_Procurar);
    // The compound dialog is rebuilt for the new list.
    liberaFormProcurar();
}

void TFormPadraoPrimManutencao::Cb_ProcurarChange(classes::TObject*) {
    // The suffix after the stored value's last ';' picks the editor: ";I", ";F" and ";D" get the
    // typed editors, anything else the text editor. For a value with no ';', lastIndexOf gives -1,
    // so mid returns the whole value and matches none of them. Every editor is emptied, so a value
    // typed for another field never carries over.
    const String valor = Cb_Procurar->ValorArmazenado(Cb_Procurar->Text());
    const String tipo = valor.mid(valor.lastIndexOf(QLatin1Char(';')));
    Ed_ProcurarNum->SetVisible(tipo == QLatin1String(";I"));
    Ed_ProcurarFloat->SetVisible(tipo == QLatin1String(";F"));
    Ed_ProcurarDate->SetVisible(tipo == QLatin1String(";D"));
    Ed_Procurar->SetVisible(!Ed_ProcurarNum->Visible() && !Ed_ProcurarFloat->Visible() && !Ed_ProcurarDate->Visible());
    Ed_Procurar->SetText(String());
    Ed_ProcurarNum->SetText(String());
    Ed_ProcurarFloat->SetText(String());
    Ed_ProcurarDate->SetText(String());
}

void TFormPadraoPrimManutencao::Ed_ProcurarKeyPress(classes::TObject* Sender, QChar& Key) {
    // Enter is swallowed and runs the search through Sb_Procurar's handler. Ed_ProcurarNum accepts
    // only digits, backspace (8), and the control codes 3 and 22 that Ctrl+C and Ctrl+V produce;
    // any other key is dropped.
    if (Key == QChar(13)) {
        Key = QChar();
        if (Sb_Procurar->OnClick) Sb_Procurar->OnClick(Sb_Procurar);
        return;
    }
    if (Sender == Ed_ProcurarNum && !Key.isDigit() && Key != QChar(8) && Key != QChar(3) && Key != QChar(22)) Key = QChar();
}

// ------------------------------------------------------------ keys, layouts, sources

void TFormPadraoPrimManutencao::ExecutaAcaoTecla(uint8_t Acao) {
    // Key actions 2, 5 and 6 press Editar, Inserir and Apagar. Other codes do nothing, and so do
    // buttons that are hidden or disabled.
    TOxBitBtn* b = Acao == 2 ? Bo_Propriedades : Acao == 5 ? Bo_Adicionar : Acao == 6 ? Bo_Remover : nullptr;
    if (b && botaoAtivo(b)) b->Click();
}

void TFormPadraoPrimManutencao::LayoutGridAlterado() {
    // After the base handles the layout change, the search list is rebuilt from the maintenance
    // dataset, whose labels and visible fields feed it.
    TFormPadrao::LayoutGridAlterado();
    CarregaCamposProcurar(Ds_Manutencao->DataSet());
}

void TFormPadraoPrimManutencao::RegistraDataSources(const std::vector<data::TDataSource*>& Fontes) {
    // Remembers the master's dataset as registered (DataSetMestre, which Pc_GridChange puts back
    // after a filter) and its provider name. When the dataset has a "Titulo", it replaces the grid
    // page's caption and the table menu's caption, but only while they still hold "Tabela" and
    // "&Tabela".
    TFormPadrao::RegistraDataSources(Fontes);
    data::TDataSource* mestre = GetDataSourceMestre();
    data::TDataSet* ds = mestre ? mestre->DataSet() : nullptr;
    // The filter starts from the master as registered.
    DataSetMestre = ds;
    if (ds) ds->FreeNotification(this);
    if (auto* cds = dynamic_cast<data::TClientDataSet*>(ds)) ProviderOrigem = cds->ProviderName();
    String titulo;
    if (ds) GetPropTexto(ds, QStringLiteral("Titulo"), titulo);
    if (titulo.isEmpty()) return;
    if (Ts_Grid->Caption() == QLatin1String("Tabela")) Ts_Grid->SetCaption(titulo);
    TMenuItem* tabela = miInserir->Parent();
    if (tabela && tabela->Caption == QLatin1String("&Tabela")) tabela->Caption = QStringLiteral("&") + titulo;
}

void TFormPadraoPrimManutencao::AbreDataSet(data::TDataSource* Fonte) {
    // Opening the source that is already current and open would only rebuild the search list and
    // lose the chosen field, so the call returns at once.
    if (Fonte && Fonte == DataSourceAtual && Fonte->DataSet() && Fonte->DataSet()->Active()) return;
    TFormPadrao::AbreDataSet(Fonte);
    if (!Fonte) return;
    // The search list follows the source just opened, and Ds_Manutencao is pointed at the current
    // source's dataset.
    CarregaCamposProcurar(Fonte->DataSet());
    if (DataSourceAtual) Ds_Manutencao->SetDataSet(DataSourceAtual->DataSet());
}

// ------------------------------------------------------------ insert, edit, delete, refresh

void TFormPadraoPrimManutencao::Bo_AdicionarClick(classes::TObject*) {
    // Insert mode sets Operacao to 0. Pending changes go through FormCloseQuery first, and a
    // refusal there leaves everything as it was. A dataset that is already inserting gets no
    // second insert, and a closed one is opened first.
    if (!botaoAtivo(Bo_Adicionar)) return;
    Operacao = 0;
    data::TDataSet* ds = DataSetTrabalho();
    if (!ds) return;
    auto* cds = dynamic_cast<TOxClientDataSet*>(ds);
    // Dropping pending edits asks first, as closing the window does.
    if (cds && cds->Active() && TemAlteracoesPendentes()) {
        bool continua = true;
        FormCloseQuery(this, continua);
        if (!continua) return;
    }
    if (ds->State() != data::dsInsert) {
        if (!ds->Active()) ds->Open();
        ds->Insert();
    }
    fechaZoom();
}

void TFormPadraoPrimManutencao::Bo_PropriedadesClick(classes::TObject*) {
    data::TDataSet* ds = DataSetTrabalho();
    // Edit mode sets Operacao to 1. An empty working dataset is let through only on the filter
    // page. There SincronizaFiltro first loads the filter's rows and locates the chosen one, and
    // it throws EAbort when the user cancels its question.
    if (!ds || !botaoAtivo(Bo_Propriedades)) return;
    if (ds->IsEmpty() && Pc_Grid->ActivePage() != Ts_Filtro) return;
    Operacao = 1;
    if (Pc_Grid->ActivePage() == Ts_Filtro) SincronizaFiltro();
    fechaZoom();
}

void TFormPadraoPrimManutencao::Bo_RemoverClick(classes::TObject*) {
    data::TDataSet* ds = DataSetTrabalho();
    // Delete mode keeps Operacao at 2 for the whole deletion and sets it back to 1 afterwards on
    // every path. Several selected grid rows go through ExcluiSelecionados, and one record through
    // the dataset's own confirmation. A dataset that is not a TOxClientDataSet, with only one row
    // selected, deletes nothing.
    if (!ds || !ds->Active() || ds->IsEmpty() || !botaoAtivo(Bo_Remover)) return;
    Operacao = 2;
    const bool naFiltro = Pc_Grid->ActivePage() == Ts_Filtro;
    if (naFiltro) SincronizaFiltro();
    bool confirmado = false;
    if (VisaoGrid && GetQtdeSelecionados() > 1) {
        confirmado = ExcluiSelecionados();
    } else if (auto* cds = dynamic_cast<TOxClientDataSet*>(ds)) {
        confirmado = cds->ConfirmaExclusao();
    }
    if (confirmado) {
        // Confirmed deletions are saved at once with Grava. The dataset, and on the filter page
        // the filter too, are read again whether the save worked or threw, so the grid is back in
        // step with the records. A failure is passed on afterwards.
        try {
            Grava();
        } catch (...) {
            reabre(ds);
            if (naFiltro) reabreFiltro();
            Operacao = 1;
            throw;
        }
        reabre(ds);
        if (naFiltro) reabreFiltro();
    }
    Operacao = 1;
}

bool TFormPadraoPrimManutencao::ExcluiSelecionados() {
    // Deletes every selected grid row after one confirmation, with a progress window when the
    // shared message form exists. Returns true when the rows were deleted in the dataset, so that
    // the caller saves them, and false when the user declined or a row failed.
    if (MensagemDlg(QStringLiteral("Confirma a exclusão do(s) registro(s) selecionado(s)?"), tmConfirmar, {bmYes, bmNo}) !=
        mrYes)
        return false;
    grid::TcxGridDataController& dc = VisaoGrid->DataController();
    data::TDataSet* ds = dc.DataSet();
    const std::vector<int> selecionados = VisaoGrid->SelectedRecordIndexes();
    if (FormMensagemGlobal) {
        FormMensagemGlobal->SetLinha1(QStringLiteral("Exclusão"));
        FormMensagemGlobal->SetLinha2(QStringLiteral("Aguarde, excluindo registros..."));
        FormMensagemGlobal->SetMaximo(static_cast<int>(selecionados.size()));
        FormMensagemGlobal->SetPosicao(0);
        FormMensagemGlobal->Show();
    }
    if (Application) Application->ProcessMessages();
    bool ok = true;
    try {
        // Every selected row is found and checked before any goes, so a grid
        // out of step with its dataset deletes nothing rather than other rows.
        std::vector<data::TBookmark> marcas;
        ds->DisableControls();
        try {
            for (int r : selecionados) {
                // The grid's record index r starts at 0 and RecNo at 1, so selected rows 0 and 3
                // are records 1 and 4. Every field of that record has to equal the grid's value,
                // or nothing is deleted.
                ds->SetRecNo(r + 1);
                for (int i = 0; i < ds->Fields().Count(); ++i)
                    if (ds->Fields()[i]->Value() != dc.Value(r, ds->Fields()[i]->FieldName()))
                        throw rtl::Exception(QStringLiteral("A grade não corresponde mais aos dados."));
                marcas.push_back(ds->GetBookmark());
            }
            int feitos = 0;
            // Only after every row has passed are the bookmarked records deleted, one per progress
            // step.
            for (const data::TBookmark& m : marcas) {
                ds->GotoBookmark(m);
                ds->Delete();
                AtualizaProgresso(++feitos, false);
            }
        } catch (...) {
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
    } catch (const rtl::Exception& e) {
        // On an rtl::Exception all pending changes of the dataset are cancelled, which undoes any
        // deletions already made, and the message is shown; other exception types are not caught
        // here.
        ok = false;
        if (auto* cds = dynamic_cast<TOxClientDataSet*>(ds)) cds->CancelUpdates();
        ShowMessage(QStringLiteral("Erro na exclusão! Um ou mais registros não serão excluidos!\r") + e.Message);
    }
    if (FormMensagemGlobal) FormMensagemGlobal->SetVisible(false);
    return ok;
}

void TFormPadraoPrimManutencao::AtualizaProgresso(int Posicao, bool NoMaximo) {
    if (!FormMensagemGlobal) return;
    // NoMaximo fills the bar to Maximo, whatever Posicao is.
    FormMensagemGlobal->SetPosicao(NoMaximo ? FormMensagemGlobal->Maximo : Posicao);
}

void TFormPadraoPrimManutencao::mi_AtualizarClick(classes::TObject*) {
    // On the filter page only the filter is read again. On other pages, pending changes are first
    // dealt with as on closing, and the working client dataset is then reopened with its controls
    // disabled so the grid redraws once. Afterwards the cursor is reset, and an open zoom panel is
    // closed if the zoom button shows with a size.
    if (Pc_Grid->ActivePage() == Ts_Filtro) {
        reabreFiltro();
    } else {
        bool continua = true;
        FormCloseQuery(this, continua);
        if (continua) {
            if (auto* cds = dynamic_cast<TOxClientDataSet*>(DataSetTrabalho())) {
                cds->DisableControls();
                try {
                    reabre(cds);
                } catch (...) {
                    cds->EnableControls();
                    throw;
                }
                cds->EnableControls();
            }
        }
    }
    SetScreenCursor(crDefault);
    if (Sb_Zoom->Visible() && Sb_Zoom->Width() > 0 && Sb_Zoom->Height() > 0) fechaZoom();
}

void TFormPadraoPrimManutencao::Bo_FecharClick(classes::TObject*) { Close(); }

void TFormPadraoPrimManutencao::Sb_ZoomClick(classes::TObject*) {
    // Toggles the zoom panel. The splitter gets 4 pixels, just above the panel, when it shows, and
    // none when it hides.
    Pn_Zoom->SetVisible(!Pn_Zoom->Visible());
    if (Pn_Zoom->Visible()) {
        SplitterZoom->SetHeight(4);
        SplitterZoom->SetTop(Pn_Zoom->Top() - 1);
    } else {
        SplitterZoom->SetHeight(0);
    }
}

void TFormPadraoPrimManutencao::Pn_ZoomEnter(classes::TObject*) {
    ::DesabilitaControles({Bo_Adicionar, Bo_Remover, Bo_Propriedades});
    for (TMenuItem* m : {mi_Inserir, mi_Editar, mi_Apagar}) m->Enabled = false;
}

void TFormPadraoPrimManutencao::Pn_ZoomExit(classes::TObject*) {
    ::HabilitaControles({Bo_Adicionar, Bo_Remover, Bo_Propriedades});
    for (TMenuItem* m : {mi_Inserir, mi_Editar, mi_Apagar}) m->Enabled = true;
}

void TFormPadraoPrimManutencao::Bo_ListagemClick(classes::TObject*) {
    // The report is looked up by "Listagem_" plus the class name (for a class TFormClientes,
    // "Listagem_TFormClientes"), with the window's caption.
    ExecutaListagem(this, QStringLiteral("Listagem_") + ClassName(), 0, Caption());
}

// ------------------------------------------------------------ search and filter page

namespace {

// "label<TAB>column;type" -> column, parameter name (after the column's first point), type letter.
struct ItemProcurar {
    String Coluna, Parametro, Tipo;
};
// Example: "C.CLI_ST_NOME;S" gives column "C.CLI_ST_NOME", type "S" and parameter "CLI_ST_NOME"; a
// column without a point is its own parameter name.
ItemProcurar separaItem(const String& Valor) {
    ItemProcurar i;
    i.Coluna = Valor.section(QLatin1Char(';'), 0, 0);
    i.Tipo = Valor.section(QLatin1Char(';'), 1, 1);
    const int ponto = i.Coluna.indexOf(QLatin1Char('.'));
    i.Parametro = ponto < 0 ? i.Coluna : i.Coluna.mid(ponto + 1);
    return i;
}

// Drops accelerator marks, so "&Clientes" becomes "Clientes".
String semEComercial(String s) { return s.remove(QLatin1Char('&')); }

// The key fields of a dataset, ";"-separated as "PkFields" holds them.
String camposChave(data::TDataSet* ds) {
    String pk;
    GetPropString(ds, QStringLiteral("PkFields"), pk);
    return pk;
}

// True when a scalar is neither empty nor null, or when any element of an array is neither; a key
// made only of nulls is never located.
bool algumNaoNulo(const Variant& v) {
    if (!v.IsArray()) return !v.IsEmptyOrNull();
    for (int i = v.LowBound(); i <= v.HighBound(); ++i)
        if (!v[i].IsEmptyOrNull()) return true;
    return false;
}

// Key values for Locate: the array itself for several fields, its element for one.
Variant valoresLocate(const Variant& v) {
    // Example: a one-element array holding 7 gives 7 for a single key field, while a two-element
    // array stays as it is.
    if (v.IsArray() && v.Count() == 1) return v[v.LowBound()];
    return v;
}

String textoChave(const Variant& v) {
    // Array elements joined with ';', so [7, "A"] gives "7;A"; a value that is not an array gives
    // empty text.
    QStringList partes;
    if (v.IsArray())
        for (int i = v.LowBound(); i <= v.HighBound(); ++i) partes << rtl::VarToStr(v[i]);
    return partes.join(QLatin1Char(';'));
}

String tabelaDe(data::TDataSet* ds) {
    // TableName in upper case, so two datasets count as reading the same table whatever the case;
    // a null dataset gives empty text.
    String t;
    if (ds) GetPropString(ds, QStringLiteral("TableName"), t);
    return t.toUpper();
}

}  // namespace

bool TFormPadraoPrimManutencao::confirmaReleitura() {
    // Asked before the working rows are read again over pending changes of DataSetOrigem. Yes
    // saves and returns Grava's result; No cancels and returns true; Cancel returns false. With
    // nothing pending the answer is true and nothing is asked.
    if (!TemPendentes(DataSetOrigem)) return true;
    const int r = MensagemDlg(QStringLiteral("Grava as alterações efetuadas?"), tmConfirmar, {bmYes, bmNo, bmCancel});
    if (r == mrYes) return Grava();
    if (r == mrNo) {
        Cancela();
        return true;
    }
    return false;
}

void TFormPadraoPrimManutencao::ativaPagina(TTabSheet* Pagina) {
    // mudandoPagina_ makes Pc_GridChanging and Pc_GridChange skip their work while the page is set
    // here. The earlier value comes back afterwards, after an exception too, so nested calls keep
    // it.
    const bool antes = mudandoPagina_;
    mudandoPagina_ = true;
    try {
        Pc_Grid->SetActivePage(Pagina);
    } catch (...) {
        mudandoPagina_ = antes;
        throw;
    }
    mudandoPagina_ = antes;
}

void TFormPadraoPrimManutencao::MontaFiltroProcurar(rtl::TStrings& Condicoes, const String&, const String& Coluna,
                                                    const String& Parametro, uint8_t Condicao, const String&,
                                                    const String& Presenca) {
    // The field kinds found by the last search are handed to the shared builder. When Parametro
    // has a stored value, AjustaValorProcurar adapts it to the condition and to the builder's
    // answer about upper case.
    TTipoCampoProcurar tipo;
    tipo.CampoTexto = CampoTexto;
    tipo.CampoData = CampoData;
    tipo.CampoMemo = CampoMemo;
    tipo.CampoNumerico = CampoNumerico;
    const bool maiusculas = ::MontaFiltroProcurar(Condicoes, tipo, Coluna, Parametro, Condicao, Presenca);
    const auto it = ParametrosFiltro.find(Parametro);
    if (it != ParametrosFiltro.end()) AjustaValorProcurar(it->second, Condicao, maiusculas);
}

void TFormPadraoPrimManutencao::esvaziaListas() {
    // The three lists are emptied together, since condition i and history line i belong together
    // and RemoveCondicoes relies on that.
    CondicoesFiltro->Clear();
    ParametrosFiltro.clear();
    HistoricoFiltro->Clear();
}

void TFormPadraoPrimManutencao::limpaFiltro() {
    // Starts a new filter: the server provider is released and the lists are emptied.
    LiberaProviderFiltro();
    esvaziaListas();
}

void TFormPadraoPrimManutencao::Sb_ProcurarClick(classes::TObject*) {
    data::TDataSet* ds = DataSetTrabalho();
    const String tabela = tabelaDe(ds);
    // Nothing is searched without a working dataset that names its table.
    if (!ds || tabela.isEmpty()) return;
    // 1. The visible typed editor's text is the value.
    if (Ed_ProcurarNum->Visible()) Ed_Procurar->SetText(Ed_ProcurarNum->Text());
    else if (Ed_ProcurarFloat->Visible()) Ed_Procurar->SetText(Ed_ProcurarFloat->Text());
    else if (Ed_ProcurarDate->Visible()) Ed_Procurar->SetText(Ed_ProcurarDate->Text());
    // 2. Without a value the compound dialog asks for the conditions.
    const bool composta = Ed_Procurar->Text().isEmpty();
    if (composta) {
        // The compound dialog is built once per field list and watched with FreeNotification.
        // Cancelling it ends the search before any filter state changes.
        if (!FormProcurar) {
            FormProcurar = CriaForm<TFormProcurarManutencao>(this);
            FormProcurar->FreeNotification(this);
            String nomeTabela;
            GetPropString(ds, QStringLiteral("TableName"), nomeTabela);
            FormProcurar->CriaCampos(Cb_Procurar->Items, Modulo, nomeTabela);
        }
        if (FormProcurar->ShowModal() != mrOk) return;
    }
    // 3. A search from another page starts a new filter; on the filter page only compound mode adds to it.
    if (Pc_Grid->ActivePage() != Ts_Filtro) {
        // A search from a page other than the one the filter came from throws the old filter away;
        // the page is remembered for Pc_GridChange's way back.
        if (PaginaOrigem && PaginaOrigem != Pc_Grid->ActivePage()) limpaFiltro();
        PaginaOrigem = Pc_Grid->ActivePage();
        if (PaginaOrigem) PaginaOrigem->FreeNotification(this);
    } else if (!FiltroComposto) {
        limpaFiltro();
    }
    // 4. The working dataset as the server has it, on the same record. Pending
    // changes are not dropped for it: reopening would lose them unasked.
    if (DataSetOrigem && !TemPendentes(DataSetOrigem)) {
        // The key is read before Close, since reopening moves to the first record. The record is
        // located again only when the new working dataset reads another table and the key holds a
        // value.
        const Variant chave = camposChave(DataSetOrigem).isEmpty() ? Variant() : RetornaValoresChave(DataSetOrigem);
        DataSetOrigem->Close();
        DataSetOrigem->Open();
        if (tabelaDe(ds) != tabelaDe(DataSetOrigem) && algumNaoNulo(chave))
            DataSetOrigem->Locate(camposChave(DataSetOrigem), valoresLocate(chave));
    }
    // 5.
    FiltroSincronizado = false;
    // The working dataset, its source, its provider name and the master's dataset become the
    // filter's origin, each watched for removal.
    DataSetOrigem = ds;
    ds->FreeNotification(this);
    DataSourceOrigem = DataSourceAtual;
    if (DataSourceOrigem) DataSourceOrigem->FreeNotification(this);
    auto* origem = dynamic_cast<TOxClientDataSet*>(ds);
    if (origem) ProviderOrigem = origem->ProviderName();
    if (data::TDataSource* m = GetDataSourceMestre()) {
        DataSetMestre = m->DataSet();
        if (DataSetMestre) DataSetMestre->FreeNotification(this);
    }
    // 6. The kind of the field searched.
    const ItemProcurar item = separaItem(Cb_Procurar->ValorArmazenado(Cb_Procurar->Text()));
    const TTipoCampoProcurar tipo = TipoCampoProcurar(item.Tipo);
    CampoTexto = tipo.CampoTexto;
    CampoData = tipo.CampoData;
    CampoMemo = tipo.CampoMemo;
    CampoNumerico = tipo.CampoNumerico;
    // 7.
    if (!DataSetFiltro->Active() || DataSetFiltro->IsEmpty()) esvaziaListas();
    DataSetFiltro->Close();
    // 8. A new filter copies the working dataset's definition.
    if (Pc_Grid->ActivePage() != Ts_Filtro || DataSetFiltro->ProviderName().isEmpty()) {
        // Without a provider, the filter dataset takes over the working dataset's table, keys,
        // events, index, master link, fields and control types, with empty SQL, so the rows it
        // brings match the working ones.
        if (DataSetFiltro->ProviderName().isEmpty() && origem) {
            DataSetFiltro->TableName = origem->TableName;
            DataSetFiltro->TableOwner = origem->TableOwner;
            DataSetFiltro->CaptionFields = origem->CaptionFields;
            DataSetFiltro->Titulo = origem->Titulo;
            DataSetFiltro->SetPkFields(origem->PkFields());
            DataSetFiltro->SetFieldPadrao(origem->FieldPadrao());
            DataSetFiltro->SetServidorRemoto(origem->ServidorRemoto());
            DataSetFiltro->OnBeforeOpen = origem->OnBeforeOpen;
            DataSetFiltro->OnCLCalcFields = origem->OnCLCalcFields;
            DataSetFiltro->SetIndexFieldNames(origem->IndexFieldNames());
            if (origem->MasterSource()) {
                DataSetFiltro->SetMasterSource(origem->MasterSource());
                DataSetFiltro->SetMasterFields(origem->MasterFields());
            } else {
                DataSetFiltro->SetOxMasterSource(origem->OxMasterSource());
            }
            DataSetFiltro->SQL().Clear();
            LiberaCampos(DataSetFiltro);
            CopiaCampos(origem, DataSetFiltro, false);
            DataSetFiltro->ControlType().Assign(origem->ControlType());
        }
        // Each new filter shows its page, titled after the page it came from (for example "Filtro
        // - Clientes"). It also remembers that page's search list and starts with empty lists.
        ExibeResultadoFiltro();
        if (TTabSheet* ativa = Pc_Grid->ActivePage(); ativa && !ativa->Caption().contains(QLatin1String("Filtro - ")))
            Ts_Filtro->SetCaption(QStringLiteral("Filtro - ") + semEComercial(ativa->Caption()));
        Ts_Filtro->SetTabVisible(true);
        CamposFiltro->Clear();
        for (const String& i : Cb_Procurar->Items) CamposFiltro->Add(i);
        esvaziaListas();
        DataSourceResultado->SetDataSet(DataSetFiltro);
    }
    // 9.
    ativaPagina(Ts_Filtro);
    // A provider is asked of the server under the origin's provider name. Its SQL text is kept as
    // the base into which each later set of conditions is inserted.
    if (DataSetFiltro->ProviderName().isEmpty()) {
        DataSetFiltro->SolicitaProvider(ProviderOrigem);
        sqlProviderFiltro_ = DataSetFiltro->SQL().Text();
    }
    if (!composta) {
        // 10. One condition from the search bar.
        String P = item.Parametro;
        // A parameter name already in use gets the current count added: a second search on
        // CLI_ST_NOME with 2 parameters stored uses CLI_ST_NOME_2.
        if (ParametrosFiltro.count(P)) P += QLatin1Char('_') + String::number(ParametrosFiltro.size());
        Variant valor;
        // Example: "1.234,56" loses its point to become "1234,56", which StrToFloat reads as
        // 1234.56.
        if (item.Tipo == QLatin1String("F")) {
            // The thousands points go; the comma is the process-wide decimal separator.
            valor = Variant(rtl::StrToFloat(String(Ed_Procurar->Text()).remove(QLatin1Char('.'))));
        } else {
            valor = Variant(Ed_Procurar->Text());
        }
        ParametrosFiltro[P] = valor;
        const int antes = CondicoesFiltro->Count();
        const int condicao = Cb_Tipo->Items.indexOf(Cb_Tipo->Text());
        // A condition text that is not in Cb_Tipo's list is passed as 255.
        MontaFiltroProcurar(*CondicoesFiltro, tabela, item.Coluna, P, static_cast<uint8_t>(condicao < 0 ? 255 : condicao),
                            Ed_Procurar->Text(), QStringLiteral(" "));
        if (CondicoesFiltro->Count() == antes) {
            ParametrosFiltro.erase(P);  // no condition: no history line and no parameter either
        } else {
            // When conditions are being added to a filter that has some, the last history line
            // gets " E". The history then reads, for example, "Nome que Inicie com 'Jo' E" and
            // then "Cidade Igual a 'X'".
            if (HistoricoFiltro->Count() > 0)
                HistoricoFiltro->Put(HistoricoFiltro->Count() - 1, HistoricoFiltro->Get(HistoricoFiltro->Count() - 1) +
                                                                       QStringLiteral(" E"));
            HistoricoFiltro->Add(QStringLiteral("%1 %2 '%3'").arg(Cb_Procurar->Text(), Cb_Tipo->Text(), Ed_Procurar->Text()));
        }
    } else {
        // 11. The dialog's rows replace the conditions, each with its readable line.
        esvaziaListas();
        QStringList historico;
        // The dialog writes conditions and parameters straight into the lists, and its readable
        // lines become the history.
        FormProcurar->MontaCondicoes(*CondicoesFiltro, ParametrosFiltro, &historico);
        for (const String& l : historico) HistoricoFiltro->Add(l);
    }
    // 12.
    AplicaFiltroProcurar();
    // The conditions and parameters go into the SQL before the open, and the page's grid is bound
    // again after it.
    DataSetFiltro->Open();
    ExibeResultadoFiltro();  // the page's grid reads the rows that came
    atualizaDicaHistorico();
}

void TFormPadraoPrimManutencao::AplicaFiltroProcurar() {
    // The SQL is rebuilt each time from the provider's own text, so conditions removed earlier do
    // not linger.
    DataSetFiltro->SQL().Clear();
    const String sql = InsereFiltroProcurar(sqlProviderFiltro_, *CondicoesFiltro);
    DataSetFiltro->SQL().SetText(sql);
    // The working dataset's parameters first, then the conditions' own.
    if (auto* origem = dynamic_cast<data::TClientDataSet*>(DataSetOrigem)) {
        for (int i = 0; i < origem->Params().Count(); ++i) {
            const data::TParam& p = origem->Params()[i];
            data::TParam& destino = ParametroPorNome(DataSetFiltro, p.Name);
            destino.DataType = p.DataType;
            destino.SetValue(p.Value());
        }
    }
    // A filter parameter with the same name as one of the origin's overwrites it. Names holding
    // "_DT_" are dates: text is converted with StrToDate, and other values are passed as they are.
    for (const auto& [nome, valor] : ParametrosFiltro) {
        data::TParam& p = ParametroPorNome(DataSetFiltro, nome);
        if (nome.toUpper().contains(QLatin1String("_DT_"))) {
            p.DataType = data::ftDateTime;
            p.SetValue(valor.IsString() ? Variant::FromDate(rtl::StrToDate(valor.AsString())) : valor);
        } else {
            p.SetValue(valor);
        }
    }
    // The before-open work the dataset does with its padrões.
    if (DataSetFiltro->OnBeforeOpen) DataSetFiltro->OnBeforeOpen(DataSetFiltro);
    DataSetFiltro->AplicaPadrao();
}

void TFormPadraoPrimManutencao::atualizaDicaHistorico() {
    // The hint tells whether the history button has conditions to list or only toggles compound
    // mode.
    Bo_Historico->SetHint(HistoricoFiltro->Count() > 0
                              ? QStringLiteral("Histórico filtro composto~Exibe a lista de condições do filtro composto")
                              : QStringLiteral("Filtro composto~Ativa/desativa o filtro composto"));
}

void TFormPadraoPrimManutencao::Bo_AtivaFiltroCompostoClick(classes::TObject*) {
    // Flips compound mode and swaps the two buttons: the toggle hides and the history button
    // shows, or the other way round.
    FiltroComposto = !FiltroComposto;
    const bool ativo = Bo_AtivaFiltroComposto->Visible();
    Bo_AtivaFiltroComposto->SetVisible(!ativo);
    Bo_Historico->SetVisible(ativo);
    atualizaDicaHistorico();
}

QStringList TFormPadraoPrimManutencao::LinhasHistorico() const {
    // Empty when the lists do not exist, that is, before FormCreate or after the destructor.
    return HistoricoFiltro ? HistoricoFiltro->ToStringList() : QStringList();
}

void TFormPadraoPrimManutencao::mostraTabela() {
    ativaPagina(Ts_Grid);
    Ts_Filtro->SetTabVisible(false);
}

void TFormPadraoPrimManutencao::Bo_HistoricoClick(classes::TObject*) {
    // With no history, the button acts as the compound toggle. Otherwise a history window already
    // among the screen's forms is reused, loaded from this form and shown. If no condition is left
    // afterwards, the table page comes back and the filter closes; Desativar leaves compound mode.
    if (HistoricoFiltro->Count() == 0) {
        Bo_AtivaFiltroCompostoClick(Bo_Historico);
        return;
    }
    TFormHistoricoFiltro* h = nullptr;
    for (int i = 0; i < Screen->FormCount() && !h; ++i) h = dynamic_cast<TFormHistoricoFiltro*>(Screen->Forms(i));
    if (!h) h = CriaForm<TFormHistoricoFiltro>(this);
    h->SetCaption(QStringLiteral("Histórico do %1").arg(Ts_Filtro->Caption()));
    h->Carrega(this);
    h->ShowModal();
    if (CondicoesFiltro->Count() == 0) {
        mostraTabela();
        DataSetFiltro->Close();
    }
    h->CL_Items_->Close();
    if (h->Desativar && FiltroComposto) Bo_AtivaFiltroCompostoClick(Bo_Historico);
}

void TFormPadraoPrimManutencao::RemoveCondicoes(const QStringList& Indices) {
    // Indices arrive as text and are applied one at a time, each to the lists as the earlier
    // deletions left them, and those out of range are skipped. A trailing " E" on whatever becomes
    // the last history line is removed.
    for (const String& i : Indices) {
        const int n = i.toInt();
        if (n >= 0 && n < CondicoesFiltro->Count()) CondicoesFiltro->Delete(n);
        if (n >= 0 && n < HistoricoFiltro->Count()) HistoricoFiltro->Delete(n);
        const int ultima = HistoricoFiltro->Count() - 1;
        if (ultima >= 0 && HistoricoFiltro->Get(ultima).endsWith(QLatin1String(" E")))
            HistoricoFiltro->Put(ultima, HistoricoFiltro->Get(ultima).chopped(2));
    }
    // With no condition left, the table page comes back.
    if (CondicoesFiltro->Count() == 0) {
        mostraTabela();
        return;
    }
    SetScreenCursor(crSQLWait);
    try {
        // Strips a leading "AND" from the first condition and a trailing "AND" from the last, past
        // any blanks, so the rest still forms valid SQL. For example, "  AND X = :P" becomes " X =
        // :P"; a line without it comes back unchanged.
        auto semAnd = [](String linha, bool inicio) {
            String t = linha;
            if (inicio) while (!t.isEmpty() && t.front() <= QLatin1Char(' ')) t.remove(0, 1);
            else while (!t.isEmpty() && t.back() <= QLatin1Char(' ')) t.chop(1);
            if (inicio && t.left(3).compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0) return t.mid(3);
            if (!inicio && t.right(3).compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0) return t.chopped(3);
            return linha;
        };
        CondicoesFiltro->Put(0, semAnd(CondicoesFiltro->Get(0), true));
        const int ultima = CondicoesFiltro->Count() - 1;
        CondicoesFiltro->Put(ultima, semAnd(CondicoesFiltro->Get(ultima), false));
        // The filter is reopened with the rebuilt SQL and its grid bound again; the wait cursor is
        // reset on every exit.
        DataSetFiltro->Close();
        AplicaFiltroProcurar();
        DataSetFiltro->Open();
        ExibeResultadoFiltro();
    } catch (...) {
        SetScreenCursor(crDefault);
        throw;
    }
    SetScreenCursor(crDefault);
}

void TFormPadraoPrimManutencao::LiberaProviderFiltro() {
    // Sends the provider's name to a connected server, ignoring a failure. Locally the provider
    // name, base provider and base SQL are then cleared, so the next search asks for a new
    // provider.
    if (!DataSetFiltro) return;
    const String nome = DataSetFiltro->ProviderName();
    TOxRemoteServer* servidor = DataSetFiltro->ServidorRemoto();
    if (servidor && !nome.isEmpty() && servidor->Connected()) {
        try {
            ChamaServidor(servidor, {Variant(10), Variant(nome)});
        } catch (...) {
            // The provider dies with the session anyway.
        }
    }
    DataSetFiltro->Close();
    DataSetFiltro->SetProviderName(String());
    DataSetFiltro->BaseProvider.clear();
    sqlProviderFiltro_.clear();
}

void TFormPadraoPrimManutencao::SincronizaFiltro() {
    // There is nothing to carry over without filter rows.
    if (!DataSetFiltro->Active() || DataSetFiltro->IsEmpty()) return;
    // On the filter page the working rows are replaced by the filter's: never
    // over unsaved changes. Asked before the framework's own field writes begin.
    if (Pc_Grid->ActivePage() == Ts_Filtro && DataSetTrabalho() &&
        tabelaDe(DataSetTrabalho()) == tabelaDe(DataSetFiltro) && !confirmaReleitura())
        throw rtl::EAbort(QStringLiteral("Operation aborted"));
    // AtualizandoCampos stays set for the whole step and is restored on every exit, and the cursor
    // is reset too.
    const bool antes = AtualizandoCampos;
    AtualizandoCampos = true;
    try {
        data::TDataSet* trabalho = DataSetTrabalho();
        const String pk = DataSetFiltro->PkFields();
        // On the filter page, when the working dataset reads the filter's table, a key definition
        // is required and the filter's current key is taken. From the second call on, the filter
        // is read again and that key located. The origin's data is then replaced by the filter's
        // rows, unfiltered and on the same key, and DadosFiltroNoMestre records this for the way
        // back and for the destructor.
        if (Pc_Grid->ActivePage() == Ts_Filtro) {
            if (trabalho && tabelaDe(trabalho) == tabelaDe(DataSetFiltro)) {
                if (pk.isEmpty())
                    throw EOxError(QStringLiteral("Não está definida a propriedade PKFields da tabela %1. ")
                                       .arg(DataSetFiltro->TableName));
                const Variant chave = RetornaValoresChave(DataSetFiltro);
                if (FiltroSincronizado) {
                    DataSetFiltro->Close();
                    DataSetFiltro->Open();
                    if (algumNaoNulo(chave)) DataSetFiltro->Locate(pk, valoresLocate(chave));
                }
                FiltroSincronizado = true;
                if (auto* origem = dynamic_cast<data::TClientDataSet*>(DataSetOrigem)) {
                    origem->Close();
                    origem->SetData(DataSetFiltro->Data());
                    origem->SetFiltered(false);
                    if (algumNaoNulo(chave)) origem->Locate(pk, valoresLocate(chave));
                }
                // chaveSincronizada_ keeps the key, so Pc_GridChange can return to that record
                // after reopening.
                chaveSincronizada_ = chave;
                DadosFiltroNoMestre = true;
            }
        } else if (!pk.isEmpty() && trabalho && trabalho->Fields().Count() == DataSetFiltro->Fields().Count()) {
            SetScreenCursor(crHourGlass);
            const Variant chave = RetornaValoresChave(DataSetFiltro);
            String campos;
            GetPropString(trabalho, QStringLiteral("KeyFields"), campos);
            if (campos.isEmpty()) campos = pk;
            trabalho->Locate(campos, valoresLocate(chave));
            chaveSincronizada_ = chave;
            SetScreenCursor(crDefault);
        }
    } catch (...) {
        SetScreenCursor(crDefault);
        AtualizandoCampos = antes;
        throw;
    }
    AtualizandoCampos = antes;
}

void TFormPadraoPrimManutencao::Pc_GridChanging(classes::TObject*, bool& AllowChange) {
    // Only leaving the filter page outside ativaPagina does anything. With no filter rows, the
    // working rows are read again on the way back, so pending changes are asked about first and a
    // cancel throws EAbort. Otherwise SincronizaFiltro carries the chosen row over.
    AllowChange = true;
    if (mudandoPagina_ || Pc_Grid->ActivePage() != Ts_Filtro) return;
    // With no row found nothing takes the working rows' place, yet going back
    // reads them again: never over unsaved changes.
    if ((!DataSetFiltro->Active() || DataSetFiltro->IsEmpty()) && !confirmaReleitura())
        throw rtl::EAbort(QStringLiteral("Operation aborted"));
    SincronizaFiltro();
}

void TFormPadraoPrimManutencao::Pc_GridChange(classes::TObject*) {
    // Entering the filter page points Ds_Manutencao at the filter, reopens the origin's source
    // when the current one reads another table, and brings back the filter's search list.
    // Returning to the page the filter came from hides the filter page, releases its provider and
    // empties the editors. It also empties the master source's dataset if filter rows were loaded
    // into it, puts the registered master dataset back, and points Ds_Manutencao at it.
    if (mudandoPagina_) return;
    TTabSheet* ativa = Pc_Grid->ActivePage();
    if (ativa == Ts_Filtro) {
        Ds_Manutencao->SetDataSet(DataSetFiltro);
        if (DataSourceOrigem && tabelaDe(DataSetTrabalho()) != tabelaDe(DataSetOrigem)) AbreDataSet(DataSourceOrigem);
        Cb_Procurar->Items = CamposFiltro->ToStringList();
    } else if (ativa && ativa == PaginaOrigem && Ts_Filtro->TabVisible) {
        Ts_Filtro->SetTabVisible(false);
        PaginaOrigem = nullptr;
        LiberaProviderFiltro();
        for (ToxEdit* e : {Ed_Procurar, Ed_ProcurarNum}) e->SetText(String());
        Ed_ProcurarFloat->SetText(String());
        Ed_ProcurarDate->SetText(String());
        if (!DataSetFiltro->Active() || DataSetFiltro->IsEmpty()) esvaziaListas();
        data::TDataSource* mestre = GetDataSourceMestre();
        if (mestre && DataSetMestre) {
            if (auto* cds = dynamic_cast<data::TClientDataSet*>(mestre->DataSet()); cds && DadosFiltroNoMestre)
                cds->SetData(Variant::Null());
            if (mestre->DataSet()) mestre->DataSet()->Close();
            mestre->SetDataSet(DataSetMestre);
        }
        Ds_Manutencao->SetDataSet(mestre ? mestre->DataSet() : nullptr);
        atualizaDicaHistorico();
    }
    // After each page change DadosFiltroNoMestre is cleared. A closed working dataset is reopened
    // through Atualizar when Bo_Refresh is enabled and set back on the synchronised record, and
    // that key is then forgotten.
    DadosFiltroNoMestre = false;
    data::TDataSet* trabalho = DataSetTrabalho();
    if (trabalho && !trabalho->Active() && Bo_Refresh->Enabled()) {
        mi_AtualizarClick(Bo_Refresh);
        // The row chosen on the filter page stays the current one.
        const String pk = camposChave(trabalho);
        if (trabalho->Active() && !pk.isEmpty() && algumNaoNulo(chaveSincronizada_))
            trabalho->Locate(pk, valoresLocate(chaveSincronizada_));
    }
    chaveSincronizada_ = Variant();
}

void TFormPadraoPrimManutencao::AtualizaAposGravacao() {
    // After a save, a filter row on the same table with the same key text as the working record
    // gets the saved values. Its change log is merged, so the copy does not count as a pending
    // change of the filter.
    TFormPadrao::AtualizaAposGravacao();
    data::TDataSet* trabalho = DataSetTrabalho();
    const String pk = trabalho ? camposChave(trabalho) : String();
    if (pk.isEmpty() || !DataSetFiltro->Active() || DataSetFiltro->IsEmpty() || trabalho->IsEmpty() ||
        tabelaDe(trabalho) != tabelaDe(DataSetFiltro))
        return;
    if (textoChave(RetornaValoresChave(trabalho)) != textoChave(RetornaValoresChave(DataSetFiltro))) return;
    DataSetFiltro->Edit();
    CopiaValoresCampos(trabalho, DataSetFiltro, true);
    DataSetFiltro->Post();
    DataSetFiltro->MergeChangeLog();
}
