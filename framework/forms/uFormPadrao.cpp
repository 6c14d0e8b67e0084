/*
 * Implements the standard data form: it builds its menus, tool bar panel, status bar and client
 * panel in code, keeps two lists of data sources, and saves their changes through the application
 * server. Subclasses register their main sources with RegistraDataSources or
 * RegistraDataSourcesTodos and may add more with AddDataSource. The first registered source, or
 * else the first added one, is the master: it is opened first, and every save goes through its
 * remote server. GravaAlteracoes posts open edits, merges the added sources in for that one pass,
 * sends all deltas in a single apply call, and clears the change logs only once the server has
 * accepted them. The lists exist only after FormCreate has run, so registering, opening and saving
 * all depend on it.
 */
#include "uFormPadrao.h"

#include "framework/controls/cOxDataControls.h"
#include "framework/forms/FiltroTeclas.h"
#include "framework/forms/uDataModuleGeral.h"
#include "framework/forms/uFormAud_VisualizaLogMod.h"
#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxFastScriptAbs.h"
#include "framework/services/cOxGravacaoIncerta.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "data/DataPacket.h"
#include "remoting/Exceptions.h"
#include "ui/Cursors.h"
#include "ui/Dialogs.h"
#include "ui/MsgCtrls.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

using rtl::Variant;
using namespace ui;

namespace {

// Class name that marks a source as usable without a dataset; ehEspecifica compares against it.
constexpr const char* FonteEspecifica = "TOxDataSourceEspecifico";

// True only for a non-null source whose class name matches exactly; such sources pass the dataset
// checks in registra and AddDataSource.
bool ehEspecifica(const data::TDataSource* f) { return f && f->ClassName() == QLatin1String(FonteEspecifica); }

// Returns the framework client dataset behind a source, or null when the source is null or its
// dataset is of another type.
TOxClientDataSet* oxDe(const data::TDataSource* f) {
    return f ? dynamic_cast<TOxClientDataSet*>(f->DataSet()) : nullptr;
}

// The screen cursor for the length of a block, back to the default one at its end.
struct CursorEspera {
    CursorEspera() { SetScreenCursor(crSQLWait); }
    // Runs on every exit from the block, including a throw, so a failed save does not leave the
    // wait cursor showing.
    ~CursorEspera() { SetScreenCursor(crDefault); }
};

// A menu item owned by the form, appended to a parent.
TMenuItem* item(classes::TComponent* dono, TMenuItem* pai, const char* legenda, const char* nome = nullptr,
                TNotifyEvent clique = nullptr) {
    auto* i = new TMenuItem(dono);
    // Items without a name, such as separators and top-level headings, stay unnamed.
    if (nome) i->SetName(QString::fromLatin1(nome));
    i->Caption = QString::fromUtf8(legenda);
    i->OnClick = std::move(clique);
    // The parent appends in call order, so the order of calls here is the order of the menu.
    pai->Add(i);
    return i;
}

}  // namespace

// Wraps the base peer with a filter on the created widget. The filter turns each window
// deactivation into FormDeactivate, run through RunGuarded. The destructor deletes the filter.
QWidget* TFormPadrao::CreatePeer(QWidget* parentWidget) {
    QWidget* w = TFormPadraoPrim::CreatePeer(parentWidget);
    filtroDesativacao_ =
        new forms::FiltroEventoJanela(w, QEvent::WindowDeactivate, [this] { RunGuarded(this, [this] { FormDeactivate(this); }); });
    return w;
}

// Builds the whole menu, the bevel, the tool bar panel, the status bar and the client panel, then
// wires close queries and posted messages to this form.
TFormPadrao::TFormPadrao(classes::TComponent* AOwner) : TFormPadraoPrim(AOwner) {
    KeyPreview = true;
    // Adapts a member handler into a TNotifyEvent bound to this form; every click that calls a
    // method here goes through it.
    auto h = [this](void (TFormPadrao::*m)(classes::TObject*)) {
        return TNotifyEvent([this, m](classes::TObject* s) { (this->*m)(s); });
    };
    Mn_Principal = new TMainMenu(this);
    Mn_Principal->SetName(QStringLiteral("Mn_Principal"));
    TMenuItem* raiz = Mn_Principal->Items();
    TMenuItem* tabela = item(this, raiz, "&Tabela");
    // Inserir, Apagar and Editar are only created and named here; they get no click handler.
    miInserir = item(this, tabela, "&Inserir", "miInserir");
    miApagar = item(this, tabela, "&Apagar", "miApagar");
    miPropriedades = item(this, tabela, "&Editar", "miPropriedades");
    item(this, tabela, "-");
    miFechar = item(this, tabela, "&Fechar", "miFechar", h(&TFormPadrao::miFecharClick));
    TMenuItem* editar = item(this, raiz, "&Editar");
    item(this, editar, "&Recortar");
    item(this, editar, "&Copiar");
    item(this, editar, "&Colar");
    TMenuItem* exibir = item(this, raiz, "&Exibir");
    TMenuItem* barra = item(this, exibir, "Barra de &Ferramentas");
    // The main menu and the popup share the same three tool bar handlers, and each handler checks
    // whichever item was clicked.
    mi_NaoExibir = item(this, barra, "&Não Exibir", "mi_NaoExibir", h(&TFormPadrao::mi_NaoExibirClick));
    mi_Alto = item(this, barra, "&Alto", "mi_Alto", h(&TFormPadrao::mi_AltoClick));
    mi_Baixo = item(this, barra, "&Baixo", "mi_Baixo", h(&TFormPadrao::mi_BaixoClick));
    mi_BarraStatusMenu = item(this, exibir, "Barra de &Status", "mi_BarraStatus", h(&TFormPadrao::mi_BarradeStatusClick));
    item(this, exibir, "-");
    mi_Informacoesdajanela1 = item(this, exibir, "Informações desta Janela", "mi_Informacoesdajanela1",
                                   h(&TFormPadrao::mi_Informacoesdajanela1Click));
    // The audit separator, the audit item and the change history item all start hidden.
    mi_SepAuditoria = item(this, exibir, "-");
    mi_SepAuditoria->Visible = false;
    mi_OcorrenciaAuditoria = item(this, exibir, "Logs de Auditoria", "mi_OcorrenciaAuditoria",
                                  h(&TFormPadrao::mi_OcorrenciaAuditoriaClick));
    mi_OcorrenciaAuditoria->Visible = false;
    TMenuItem* ajuda = item(this, raiz, "&Ajuda");
    Mi_AjudaProcesso = item(this, ajuda, "Ajuda &Processo", "Mi_AjudaProcesso", h(&TFormPadrao::Mi_AjudaProcessoClick));
    // F1 opens process help and Ctrl+F1 opens screen help.
    Mi_AjudaProcesso->ShortCut = QKeySequence(Qt::Key_F1);
    Mi_AjudaTela = item(this, ajuda, "Ajuda &Tela", "Mi_AjudaTela", h(&TFormPadrao::Mi_AjudaTelaClick));
    Mi_AjudaTela->ShortCut = QKeySequence(Qt::CTRL | Qt::Key_F1);
    Mi_HistoricoAlteracoes = item(this, ajuda, "&Histórico de alterações", "Mi_HistoricoAlteracoes",
                                  h(&TFormPadrao::Mi_HistoricoAlteracoesClick));
    Mi_HistoricoAlteracoes->Visible = false;
    // The menu bar is the first control aligned to the top.
    Mn_Principal->Attach(this);
    // The bevel and then the tool bar panel stack below the menu; the client panel takes whatever
    // space the top and bottom controls leave.
    Bv_Top = new TBevel(this);
    Bv_Top->SetName(QStringLiteral("Bv_Top"));
    Bv_Top->SetParent(this);
    Bv_Top->SetAlign(alTop);
    Bv_Top->SetHeight(2);
    Pn_BaseToolBar = new ToxPanel(this);
    Pn_BaseToolBar->SetName(QStringLiteral("Pn_BaseToolBar"));
    Pn_BaseToolBar->SetParent(this);
    Pn_BaseToolBar->SetAlign(alTop);
    Pn_BaseToolBar->SetHeight(63);
    Pn_BaseToolBar->SetCaption(String());
    Pn_BaseToolBar->BevelOuter = bvNone;
    Sb_FormPadrao = new TStatusBar(this);
    Sb_FormPadrao->SetName(QStringLiteral("Sb_FormPadrao"));
    Sb_FormPadrao->SetParent(this);
    Sb_FormPadrao->SetAlign(alBottom);
    Sb_FormPadrao->SetHeight(25);
    // Panel 0 holds a fixed label; panel 1 is filled with the user name in FormShow.
    Sb_FormPadrao->AddPanel(TStatusPanel{QStringLiteral("Usuário"), 100, false});
    Sb_FormPadrao->AddPanel(TStatusPanel{String(), 50, false});
    Pn_BaseGrid = new ToxPanel(this);
    Pn_BaseGrid->SetName(QStringLiteral("Pn_BaseGrid"));
    Pn_BaseGrid->SetParent(this);
    Pn_BaseGrid->SetAlign(alClient);
    Pn_BaseGrid->SetCaption(String());
    MinMax->MinWidth = 450;
    MinMax->MinHeight = 300;


    MnPop_Principal = new TPopupMenu(this);
    MnPop_Principal->SetName(QStringLiteral("MnPop_Principal"));
    TMenuItem* pop = MnPop_Principal->Items();
    mi_Inserir = item(this, pop, "&Inserir", "mi_Inserir");
    mi_Apagar = item(this, pop, "&Apagar", "mi_Apagar");
    mi_Editar = item(this, pop, "&Editar", "mi_Editar");
    item(this, pop, "-");
    TMenuItem* barraPop = item(this, pop, "&Barra de Ferramentas");
    mi_PopNaoExibir = item(this, barraPop, "&Não Exibir", "mi_PopNaoExibir", h(&TFormPadrao::mi_NaoExibirClick));
    mi_PopAlto = item(this, barraPop, "&Alto", "mi_PopAlto", h(&TFormPadrao::mi_AltoClick));
    mi_PopBaixo = item(this, barraPop, "&Baixo", "mi_PopBaixo", h(&TFormPadrao::mi_BaixoClick));
    mi_BarradeStatus = item(this, pop, "Ba&rra de Status", "mi_BarradeStatus", h(&TFormPadrao::mi_BarradeStatusClick));

    // Close queries go to FormCloseQuery, which can keep the form open when the user cancels or a
    // save fails.
    OnCloseQuery = [this](classes::TObject* s, bool& pode) { FormCloseQuery(s, pode); };
    // The handler receives messages posted to any form and acts only on those for this one. The
    // token is kept so the destructor can remove the handler.
    tratador_ = AddPostedMessageHandler([this](TCustomForm* alvo, const TPostedMessage& m) {
        if (alvo == this) trataMensagem(m.Msg);
    });
}

TFormPadrao::~TFormPadrao() {
    // The filter is deleted first, so a deactivation during teardown no longer reaches this form.
    delete filtroDesativacao_.data();
    RemovePostedMessageHandler(tratador_);
    // The base's destroy handler runs after this: the lists go first.
    RunGuarded(this, [this] { FechaDataSets(); });
    // The lists are reset only after the datasets are closed. Anything that later reaches
    // FechaDataSets or GetDataSourceMestre then sees null lists and returns early.
    dataSources_.reset();
    adicionais_.reset();
    // The hint handler is cleared only while the application object still exists.
    if (Application) Application->OnHint = nullptr;
}

// WM_REGISTROALTERADO marks the form changed only while MonitoraAlteracoes is on, and
// FormDeactivate turns that off. WM_CANCELAALTERACOES drops pending changes through Cancela. Any
// other message is ignored.
void TFormPadrao::trataMensagem(unsigned Msg) {
    if (Msg == WM_REGISTROALTERADO) {
        if (MonitoraAlteracoes) SetAlterado(true);
    } else if (Msg == WM_CANCELAALTERACOES) {
        Cancela();
    }
}

void TFormPadrao::SetAlterado(bool Valor) {
    if (alterado_ != Valor) alterado_ = Valor;
}

// ------------------------------------------------------------ lifecycle

void TFormPadrao::FormCreate(classes::TObject* Sender) {
    // The base runs first; then the flags are reset and both source lists are created. The list
    // methods below dereference those lists.
    TFormPadraoPrim::FormCreate(Sender);
    alterado_ = false;
    MonitoraAlteracoes = false;
    MantemCacheLocal = false;
    ReaplicaProtecao = false;
    mi_BarradeStatus->Checked = true;
    mi_PopNaoExibir->Checked = true;
    dataSources_ = std::make_unique<std::vector<data::TDataSource*>>();
    adicionais_ = std::make_unique<std::vector<data::TDataSource*>>();
}

void TFormPadrao::FormShow(classes::TObject* Sender) {
    TFormPadraoPrim::FormShow(Sender);
    // Status panel 1 receives the user name, but only when the general data module exists.
    if (DM_Geral) Sb_FormPadrao->SetPanelText(1, DM_Geral->NomeUsuario);
    // ReaplicaProtecao is off after FormCreate; when set, control protection is applied again on
    // each show.
    if (ReaplicaProtecao) AplicaProtecaoControles(this);
}

// While deactivated, the form no longer turns WM_REGISTROALTERADO into a changed flag.
void TFormPadrao::FormDeactivate(classes::TObject*) { MonitoraAlteracoes = false; }

void TFormPadrao::FormClose(classes::TObject* Sender, TCloseAction& Action) {
    TFormPadraoPrim::FormClose(Sender, Action);
    // The form is freed after closing. The client panel is then passed to
    // AbreFechaDataSetsControles with false.
    Action = caFree;
    AbreFechaDataSetsControles(Pn_BaseGrid, false);
}

// Pending means an active client dataset whose change log is non-empty or whose state is edit or
// insert. Any other type, or null, counts as clean. Example: active, ChangeCount 0 and state
// dsEdit gives true.
bool TFormPadrao::TemPendentes(data::TDataSet* DataSet) {
    auto* cds = dynamic_cast<data::TClientDataSet*>(DataSet);
    return cds && cds->Active() &&
           (cds->ChangeCount() > 0 || cds->State() == data::dsEdit || cds->State() == data::dsInsert);
}

// Checks the registered list and then the added list, stopping at the first source with pending
// changes. A null list, as before FormCreate or after destruction, is skipped.
bool TFormPadrao::TemAlteracoesPendentes() const {
    for (const auto* lista : {dataSources_.get(), adicionais_.get()}) {
        if (!lista) continue;
        for (data::TDataSource* f : *lista)
            if (f && TemPendentes(f->DataSet())) return true;
    }
    return false;
}

void TFormPadrao::FormCloseQuery(classes::TObject*, bool& CanClose) {
    // The close is allowed by default. Only a cancel from the user, a failed save or a thrown
    // error turns it off.
    CanClose = true;
    try {
        // Every dataset counts, details included: a changed detail is not lost silently.
        if (!alterado_) SetAlterado(TemAlteracoesPendentes());
        // With nothing pending, or with Operacao equal to 2, the changes are cancelled quietly and
        // the form closes even if that cancel throws.
        if (!alterado_ || Operacao == 2) {
            try {
                Cancela();
            } catch (...) {
            }
            return;
        }
        const int r = MensagemDlg(QStringLiteral("Grava as alterações efetuadas?"), tmConfirmar, {bmYes, bmNo, bmCancel});
        // Cancel keeps the form open. Yes closes only when the save returns true. No drops the
        // changes and closes.
        if (r == mrCancel) {
            CanClose = false;
        } else if (r == mrYes) {
            CanClose = Grava();
        } else {
            Cancela();
        }
    } catch (const rtl::Exception& e) {
        // A framework error from the check, the dialog, the save or the cancel keeps the form open
        // and is passed to the application's handler.
        CanClose = false;
        if (Application) Application->HandleException(this, e);
    }
}

// ------------------------------------------------------------ sources

void TFormPadrao::registra(const std::vector<data::TDataSource*>& Fontes, bool ComIsencoes) {
    // The flag is set before anything can throw, so DesabilitaControles and HabilitaControles work
    // on the list even after a failed registration.
    DataSourcesRegistrados = true;
    // Query forms registering with exemptions keep their datasets open. In every other case, the
    // datasets of both lists are closed before the list is replaced.
    const bool consulta = InheritsFrom(QStringLiteral("TFormCxConsulta")) || InheritsFrom(QStringLiteral("TFormConsulta"));
    if (!(ComIsencoes && consulta)) FechaDataSets();
    try {
        dataSources_->clear();
        // Only the exact class TFormCxConsulta, compared case-insensitively and only with
        // exemptions, skips the field check.
        const bool cxConsulta = ComIsencoes && ClassName().toUpper() == QLatin1String("TFORMCXCONSULTA");
        for (data::TDataSource* f : Fontes) {
            const bool especifica = ehEspecifica(f);
            // A null source, or a source with no dataset that is not of the specific kind, aborts
            // the whole registration.
            if (!f || (!f->DataSet() && !especifica))
                throw EOxError(QStringLiteral("DataSet não informado ") + (f ? f->Name() : String()));
            // A dataset must have fields or field definitions, unless the source is specific or
            // the form is that query class.
            if (!especifica && !cxConsulta && f->DataSet()->Fields().Count() == 0 && f->DataSet()->FieldDefs().Count() == 0)
                throw EOxError(QStringLiteral("Campos não foram definidos ") + f->DataSet()->Name());
            dataSources_->push_back(f);
        }
        // Only the master, which is the first registered source, is opened here.
        AbreDataSet(GetDataSourceMestre());
    } catch (...) {
        // On any failure the list is left empty rather than half filled; DataSourcesRegistrados
        // stays true.
        dataSources_->clear();
        throw;
    }
}

// With exemptions: query forms keep their datasets open, and TFormCxConsulta skips the field
// check.
void TFormPadrao::RegistraDataSources(const std::vector<data::TDataSource*>& Fontes) { registra(Fontes, true); }

// Without exemptions: datasets are always closed first, and fields are checked on every source.
void TFormPadrao::RegistraDataSourcesTodos(const std::vector<data::TDataSource*>& Fontes) { registra(Fontes, false); }

// Each source enters the added list once; adding it again changes nothing. Only while no source is
// registered is the master opened, and then the master is the first added source, not necessarily
// this one.
void TFormPadrao::AddDataSource(data::TDataSource* Fonte) {
    if (!Fonte || (!Fonte->DataSet() && !ehEspecifica(Fonte)))
        throw EOxError(QStringLiteral("DataSet não informado ") + (Fonte ? Fonte->Name() : String()));
    if (std::find(adicionais_->begin(), adicionais_->end(), Fonte) == adicionais_->end()) adicionais_->push_back(Fonte);
    if (dataSources_->empty()) AbreDataSet(GetDataSourceMestre());
}

// Returns null while the lists do not exist. Otherwise it returns the first registered source,
// else the first added one, else null.
data::TDataSource* TFormPadrao::GetDataSourceMestre() {
    if (!dataSources_ || !adicionais_) return nullptr;
    if (!dataSources_->empty()) return dataSources_->front();
    if (!adicionais_->empty()) return adicionais_->front();
    return nullptr;
}

void TFormPadrao::AbreDataSet(data::TDataSource* Fonte) {
    // The source becomes the current one even when nothing is opened.
    DataSourceAtual = Fonte;
    // UsaCache is turned off for this open unless MantemCacheLocal is set. Volta restores the
    // earlier value on every exit, including the early return and a throw.
    const bool cache = UsaCache;
    if (!MantemCacheLocal) UsaCache = false;
    struct Volta {
        bool v;
        ~Volta() { UsaCache = v; }
    } volta{cache};
    if (!Fonte || !Fonte->DataSet() || Fonte->DataSet()->Active()) return;
    data::TDataSet* ds = Fonte->DataSet();
    auto* cds = dynamic_cast<data::TClientDataSet*>(ds);
    auto* ox = dynamic_cast<TOxClientDataSet*>(ds);
    // A framework dataset with a master is created empty when the master is inserting, and is
    // opened otherwise.
    if (ox && ox->OxMasterSource() && ox->OxMasterSource()->DataSet()) {
        if (ox->OxMasterSource()->DataSet()->State() == data::dsInsert)
            ox->CreateDataSet();
        else
            ox->Open();
    } else if (cds && !cds->ProviderName().isEmpty()) {
        ReabreDataSets({ds});
    } else if (cds) {
        cds->CreateDataSet();
    } else {
        ds->Open();
    }
}

// Opens each enabled source of both lists in order. The first framework error is shown, the form
// closes, and the remaining sources stay closed.
void TFormPadrao::AbreDataSets() {
    try {
        for (const auto* lista : {dataSources_.get(), adicionais_.get()})
            for (data::TDataSource* f : *lista)
                if (f && f->Enabled()) AbreDataSet(f);
    } catch (const rtl::Exception& e) {
        ShowMessage(e.Message);
        Close();
    }
}

void TFormPadrao::DesabilitaControles() {
    // Does nothing until a registration has run, and touches only the registered list. It disables
    // in list order, while HabilitaControles enables in reverse, so each pair of calls nests.
    if (!DataSourcesRegistrados) return;
    for (data::TDataSource* f : *dataSources_)
        if (f && f->DataSet()) f->DataSet()->DisableControls();
}

void TFormPadrao::HabilitaControles() {
    if (!DataSourcesRegistrados) return;
    for (auto it = dataSources_->rbegin(); it != dataSources_->rend(); ++it)
        if (*it && (*it)->DataSet()) (*it)->DataSet()->EnableControls();
}

// Empties each active client dataset of the registered list, from the last registered to the
// first. Controls are re-enabled whether or not a step throws.
void TFormPadrao::LimpaDataSets() {
    DesabilitaControles();
    try {
        for (auto it = dataSources_->rbegin(); it != dataSources_->rend(); ++it) {
            auto* cds = *it ? dynamic_cast<data::TClientDataSet*>((*it)->DataSet()) : nullptr;
            if (cds && cds->Active()) {
                cds->EmptyDataSet();
                cds->First();
            }
        }
    } catch (...) {
        HabilitaControles();
        throw;
    }
    HabilitaControles();
}

// Closes the registered sources and then the added ones, each list from last to first. Returns at
// once when the lists do not exist.
void TFormPadrao::FechaDataSets() {
    if (!dataSources_ || !adicionais_) return;
    DesabilitaControles();
    try {
        for (const auto* lista : {dataSources_.get(), adicionais_.get()})
            for (auto it = lista->rbegin(); it != lista->rend(); ++it)
                if (*it && (*it)->DataSet()) (*it)->DataSet()->SetActive(false);
    } catch (...) {
        HabilitaControles();
        throw;
    }
    HabilitaControles();
}

// Closes every registered source except the first, from last to first. Example: with four sources,
// indexes 3, 2 and 1 are closed and index 0 stays open; with one source or none, the loop does not
// run.
void TFormPadrao::FechaDataSetsDetalhe() {
    if (!dataSources_) return;
    DesabilitaControles();
    try {
        for (size_t i = dataSources_->size(); i > 1; --i) {
            data::TDataSource* f = (*dataSources_)[i - 1];
            if (f && f->DataSet()) f->DataSet()->SetActive(false);
        }
    } catch (...) {
        HabilitaControles();
        throw;
    }
    HabilitaControles();
}

void TFormPadrao::AbreDataSetsDe(const std::vector<data::TDataSource*>& Fontes) {
    for (data::TDataSource* dada : Fontes) {
        // The given sources are matched to registered ones by dataset name, not by pointer, and
        // those already active are skipped.
        if (!dada || !dada->DataSet() || dada->DataSet()->Active()) continue;
        for (data::TDataSource* f : *dataSources_) {
            if (!f || !f->DataSet() || f->DataSet()->Name() != dada->DataSet()->Name()) continue;
            classes::TObject* obj = nullptr;
            // When the matched dataset's DataSource property holds a browsing framework source,
            // that master is put into edit before the detail opens.
            if (GetPropObjeto(f->DataSet(), QStringLiteral("DataSource"), obj))
                if (auto* mestre = dynamic_cast<TOxDataSource*>(obj); mestre && mestre->DataSet() &&
                                                                     mestre->DataSet()->State() == data::dsBrowse)
                    mestre->DataSet()->Edit();
            // AbreDataSet also makes each opened source the current one, so the last match opened
            // ends up current.
            AbreDataSet(f);
        }
    }
}

void TFormPadrao::FechaDataSetsDe(const std::vector<data::TDataSource*>& Fontes) {
    std::vector<data::TDataSet*> fechar;
    // Collects the registered datasets whose names match the given ones; the same dataset is
    // collected twice if two given sources share its name.
    for (data::TDataSource* dada : Fontes) {
        if (!dada || !dada->DataSet()) continue;
        for (data::TDataSource* f : *dataSources_)
            if (f && f->DataSet() && f->DataSet()->Name() == dada->DataSet()->Name()) fechar.push_back(f->DataSet());
    }
    // A close drops what was not sent: the user decides first, as on closing the form.
    if (std::any_of(fechar.begin(), fechar.end(), &TemPendentes)) {
        const int r = MensagemDlg(QStringLiteral("Grava as alterações efetuadas?"), tmConfirmar, {bmYes, bmNo, bmCancel});
        // Cancel, or Yes followed by a failed save, stops through Abort and nothing is closed. No
        // closes the datasets and drops their changes.
        if (r == mrCancel || (r == mrYes && !Grava())) rtl::Abort();
    }
    for (data::TDataSet* ds : fechar) ds->Close();
}

// ------------------------------------------------------------ cancel, delete

void TFormPadrao::Cancela() {
    // Fim resets the cursor and clears the changed flag on every exit, even when closing or
    // cancelling throws.
    struct Fim {
        TFormPadrao* f;
        ~Fim() {
            SetScreenCursor(crDefault);
            f->SetAlterado(false);
        }
    } fim{this};
    // Details are closed rather than undone. The master's change log is cancelled only when the
    // master is an active client dataset.
    FechaDataSetsDetalhe();
    data::TDataSource* m = GetDataSourceMestre();
    if (auto* cds = m ? dynamic_cast<data::TClientDataSet*>(m->DataSet()) : nullptr; cds && cds->Active())
        cds->CancelUpdates();
}

void TFormPadrao::Exclui(data::TDataSource* Fonte) {
    // Does nothing when there is no dataset, no field, a null first field, or a dataset that is
    // not a client dataset.
    if (!Fonte || !Fonte->DataSet()) return;
    data::TDataSet* ds = Fonte->DataSet();
    if (ds->Fields().Count() == 0 || ds->Fields()[0]->IsNull()) return;
    auto* cds = dynamic_cast<data::TClientDataSet*>(ds);
    if (!cds) return;
    Variant r;
    // The script can veto the delete: only a boolean false result stops it, and an empty or
    // non-boolean result lets it go ahead.
    ExecutaEventoScript(QStringLiteral("ExcluiRegistro"), r);
    if (r.VarType() == rtl::varBoolean && !r.AsBoolean()) return;
    cds->Delete();
    // The delete is sent to the server at once, with zero errors tolerated.
    cds->ApplyUpdates(0);
}

// ------------------------------------------------------------ save

bool TFormPadrao::AtualizaAntesGravacao() {
    Variant r;
    ExecutaEventoScript(QStringLiteral("AtualizaAntesGravacao"), r);
    // Same rule as the delete veto: the save stops only on a boolean false from the script.
    return r.VarType() == rtl::varBoolean ? r.AsBoolean() : true;
}

void TFormPadrao::AtualizaAposGravacao() {
    Variant r;
    // The script's result is ignored.
    ExecutaEventoScript(QStringLiteral("AtualizaAposGravacao"), r);
}

// Empty hook, run after the posts and before the apply.
void TFormPadrao::AntesAplicarAtualizacoes() {}

// True lets the error go on to the general handling. False makes GravaAlteracoes apply again, at
// most MaxRepeticoesErroGravacao times.
bool TFormPadrao::ErroGravacao(const rtl::Exception&) { return true; }

// Returns the control to focus next, if it can take focus, and null otherwise. That control is
// Proximo, or Controle itself when Proximo is null.
TWinControl* TFormPadrao::SaiControleAtivo(TWinControl* Controle, TWinControl* Proximo) {
    if (!Controle) return nullptr;
    if (!Proximo) Proximo = Controle;
    // Moving the focus away makes the editor write its text into its field.
    if (Controle->Focused())
        if (QWidget* w = Controle->Handle()) w->clearFocus();
    return Proximo->CanFocus() ? Proximo : nullptr;
}

// Grava and Salva both run the full save.
bool TFormPadrao::Grava() { return GravaAlteracoes(); }
bool TFormPadrao::Salva() { return GravaAlteracoes(); }

// Checks that the master's server still holds the same session. It sends the last day of the
// form's period, or today when the year is not positive or the month is outside 1 to 12, and then
// reads the session number from call 45.
void TFormPadrao::VerificaSessao() {
    TOxClientDataSet* mestre = oxDe(GetDataSourceMestre());
    TOxRemoteServer* R = mestre ? mestre->ServidorRemoto() : nullptr;
    if (!R) return;
    const int ano = AnoPeriodo, mes = MesPeriodo;
    const rtl::TDateTime ultimo =
        (ano > 0 && mes >= 1 && mes <= 12) ? rtl::EncodeDate(ano, mes, DiasNoMes(ano, mes)) : rtl::Date();
    ChamaServidor(R, {Variant(71), Variant::FromDate(ultimo)});
    double S = ChamaServidor(R, {Variant(45)}).AsDouble();
    const String nome = R->Name() + QStringLiteral("_SessionID");
    const Variant guardada = R->VariaveisSessao.Get(nome);
    const String filial = rtl::VarToStr(R->VariaveisSessao.Get(QStringLiteral("FilialDefault")));
    // A stored id that differs from the current one, or a non-empty default branch that differs
    // from FilialPadrao, forces a reconnect and a fresh id. An empty stored id never counts as
    // different.
    const bool outraSessao = !guardada.IsEmptyOrNull() && guardada.AsDouble() != S;
    if (outraSessao || (!filial.isEmpty() && filial != FilialPadrao)) {
        R->SetConnected(false);
        R->SetConnected(true);
        S = ChamaServidor(R, {Variant(45)}).AsDouble();
    }
    // The id stored here is what the next check compares against.
    R->VariaveisSessao.Set(nome, Variant(S));
}

bool TFormPadrao::GravaAlteracoes() {
    CursorEspera cursor;
    VerificaSessao();
    // Unless Operacao is 2, focus leaves the active editor so its text reaches the field, and the
    // script can stop the save before anything is posted.
    if (Operacao != 2) {
        SetActiveControl(SaiControleAtivo(ActiveControl(), nullptr));
        if (!AtualizaAntesGravacao()) return false;
    }
    // The additional sources take part in this save only.
    std::vector<data::TDataSource*> mesclados;
    // Only added sources that are not already registered are appended, and mesclados records them
    // so Restaura removes exactly those.
    for (data::TDataSource* f : *adicionais_)
        if (std::find(dataSources_->begin(), dataSources_->end(), f) == dataSources_->end()) {
            dataSources_->push_back(f);
            mesclados.push_back(f);
        }
    // On every exit, normal or thrown, Restaura re-enables controls if they were disabled and
    // takes the merged sources back out. The registered list ends as it was before the call.
    struct Restaura {
        TFormPadrao* f;
        std::vector<data::TDataSource*>& m;
        bool habilitar = false;
        ~Restaura() {
            if (habilitar) f->HabilitaControles();
            for (data::TDataSource* x : m) {
                auto it = std::find(f->dataSources_->begin(), f->dataSources_->end(), x);
                if (it != f->dataSources_->end()) f->dataSources_->erase(it);
            }
        }
    } restaura{this, mesclados};
    // lista refers to the member list itself, so it includes the merged sources for the whole
    // save.
    std::vector<data::TDataSource*>& lista = *dataSources_;

    if (Operacao != 2) {
        DesabilitaControles();
        restaura.habilitar = true;
        // Any active dataset still in edit or insert is posted, so its changes enter the change
        // log before deltas are read.
        for (data::TDataSource* f : lista)
            if (f && f->DataSet() && f->DataSet()->Active() && f->DataSet()->State() != data::dsBrowse)
                f->DataSet()->Post();
    }
    AntesAplicarAtualizacoes();

    TOxClientDataSet* mestre = oxDe(GetDataSourceMestre());
    // Nothing can be sent for a master that is not the framework's dataset:
    // the changes stay pending rather than being reported as saved.
    if (!mestre || !mestre->ServidorRemoto())
        throw EOxError(QStringLiteral("As alterações não foram gravadas: o conjunto de dados principal não é do servidor de aplicação."));
    TOxRemoteServer* servidor = mestre->ServidorRemoto();

    // tentativas goes to AvaliaErroServidor. repeticoes counts the retries that ErroGravacao asks
    // for. providersRenovados allows only one pass after renewing forgotten providers.
    int tentativas = 0, repeticoes = 0;
    bool providersRenovados = false;
    // Each pass rebuilds the deltas from the current logs and sends them in one call. A continue
    // with concluido still true ends the loop the same way a successful apply does.
    for (bool concluido = false; !concluido;) {
        concluido = true;
        const int n = static_cast<int>(lista.size());
        // The array has n+1 slots, 0 to n, and slot n is null. Example: three sources with two
        // changed put deltas in slots 0 and 1, and slot 3 holds null.
        Variant deltas = Variant::CreateArray(0, n);
        deltas[n] = Variant::Null();
        String provedores;
        int k = 0;
        std::vector<TGravacaoEnviada> enviados;
        for (data::TDataSource* f : lista) {
            TOxClientDataSet* ds = oxDe(f);
            if (!ds || !ds->Active()) continue;
            if (ds->ServidorRemoto()) ds->ServidorRemoto()->SetConnected(true);
            // CheckBrowseMode runs before the change count is read. Datasets with no changes or no
            // provider add nothing to the call.
            ds->CheckBrowseMode();
            if (ds->ChangeCount() == 0 || ds->ProviderName().isEmpty()) continue;
            if (ds->ProviderName().toUpper().contains(QLatin1String("RDM_PR_CONSULTA_"))) {
                // A query provider cannot apply: the table's provider takes its changes.
                std::unique_ptr<TOxClientDataSet> copia(new TOxClientDataSet(nullptr));
                // The data is copied together with its change log, so closing the dataset and
                // switching provider keeps the user's edits.
                copia->SetData(ds->Data());
                ds->Close();
                Variant p;
                try {
                    p = ChamaServidor(ds->ServidorRemoto(), {Variant(9), Variant(String()), Variant(ds->TableOwner),
                                                             Variant(ds->TableName)});
                } catch (...) {
                    // The user's changes never go with the copy.
                    ds->SetData(copia->Data());
                    throw;
                }
                // The reply to call 9 becomes the provider name; call 56 is then made with that
                // provider and the table.
                ds->SetProviderName(rtl::VarToStr(p));
                ds->SetData(copia->Data());
                ChamaServidor(ds->ServidorRemoto(), {Variant(56), Variant(ds->ProviderName()), Variant(ds->TableOwner),
                                                     Variant(ds->TableName)});
            }
            try {
                ds->RegistraSQLProvider();
            } catch (const rtl::Exception& e) {
                // The server forgot the provider (it restarted): nothing is applied yet.
                if (!ds->RenovaProviderEsquecido(e)) throw;
            }
            // provedores gets one "name,server;" entry per sent dataset, in the same order as the
            // deltas. Example: two datasets give "P1,S1;P2,S2;".
            provedores += ds->ProviderName() + QLatin1Char(',') + (ds->ServidorRemoto() ? ds->ServidorRemoto()->ServerName
                                                                                        : String()) +
                          QLatin1Char(';');
            deltas[k] = ds->Delta();
            // enviados pairs each dataset with the delta it sent, so the outcome can be checked
            // when the reply is lost.
            enviados.emplace_back(ds, deltas[k]);
            ++k;
        }
        bool enviado = false;
        try {
            ChamaServidor(servidor, {Variant(61), Variant(FormID)});
            TOxProvedorRemoto provedor(servidor);
            int erros = 0;
            Variant dono(QStringLiteral("VERIF_SESSIONID"));
            // enviado becomes true only after call 61 and the provider are set up, so an error
            // from either is known to have sent nothing.
            enviado = true;
            provedor.AS_ApplyUpdates(provedores, deltas, 0, erros, dono);
        } catch (const rtl::Exception& e) {
            // The apply went out whole and its reply never came: the server
            // may have stored it, or may store it later, and sending it again
            // could store it twice or undo what someone did since. Only what
            // the server holds can show it done; it is never sent again.
            if (enviado && PodeTerExecutado(e)) {
                AbandonaSessao(servidor);
                // A confirmed store follows the success path: concluido is still true, so the loop
                // ends and the logs are merged.
                if (ConfereGravacao(servidor, enviados) == TDesfechoGravacao::Gravada) continue;
                // The changes stay pending, as after any failed save: saving
                // them again is the user's choice, once they have checked.
                throw EOxDesfechoIncerto(MensagemGravacaoIncerta(e.Message));
            }
            // A provider the server no longer knows (it restarted) proves
            // the apply never ran: it goes once more through new ones.
            if (!providersRenovados) {
                bool renovado = false;
                // Every sent dataset is asked to renew, not only those up to the first that
                // succeeds.
                for (const TGravacaoEnviada& g : enviados) renovado = g.first->RenovaProviderEsquecido(e) || renovado;
                if (renovado) {
                    providersRenovados = true;
                    concluido = false;
                    continue;
                }
            }
            if (!ErroGravacao(e)) {
                // A subclass asked for the apply again; it may not ask forever.
                if (++repeticoes > MaxRepeticoesErroGravacao) throw;
                concluido = false;
                continue;
            }
            VerificaIncompatibilidade(e);
            // The connection is dropped before the classifier runs; the classifier decides whether
            // another pass follows.
            servidor->SetConnected(false);
            bool feito = true;
            // A false result is final: messages naming the external mechanism or a system shutdown
            // end the application through EncerraPorDesconexao, and every other error is rethrown.
            if (!AvaliaErroServidor(e, tentativas, feito)) {
                if (e.Message.contains(QLatin1String("mecanismo externo")) ||
                    e.Message.contains(QLatin1String("sistema será encerrado")))
                    EncerraPorDesconexao(&e);
                throw;
            }
            // A request the classifier ended is a failure: the changes stay
            // pending, never taken as saved.
            if (feito) throw;
            // Otherwise another pass runs, and the session is checked again first when the server
            // is still disconnected.
            concluido = false;
            if (!servidor->Connected()) VerificaSessao();
        }
    }
    // The logs are merged only after the server has taken the deltas, so the changes no longer
    // count as pending.
    for (data::TDataSource* f : lista)
        if (auto* cds = dynamic_cast<data::TClientDataSet*>(f ? f->DataSet() : nullptr); cds && cds->Active())
            cds->MergeChangeLog();
    try {
        // An error in the after-save script is reported, but the save still counts as done.
        AtualizaAposGravacao();
    } catch (const rtl::Exception& e) {
        if (Application) Application->HandleException(this, e);
    }
    SetAlterado(false);
    return true;
}

// ------------------------------------------------------------ script

void TFormPadrao::AdicionaFuncoesScript(ToxFastScriptAbs* Script) {
    // Adds AddDataSource to the script. When the master is a framework dataset, its remote server
    // also becomes the script's server.
    TFormPadraoPrim::AdicionaFuncoesScript(Script);
    TfsScript* fs = Script ? Script->Script() : nullptr;
    if (!fs) return;
    data::TDataSource* m = GetDataSourceMestre();
    if (TOxClientDataSet* ox = oxDe(m)) Script->RemoteServer = ox->ServidorRemoto();
    fs->AddMethod(QStringLiteral("procedure AddDataSource(Ds: TDataSource)"),
                  [this](classes::TObject*, const String&, const String& Metodo, std::vector<Variant>& p) {
                      // The script names the source; it is looked up among the form's components.
                      if (Metodo.toUpper() == QLatin1String("ADDDATASOURCE") && !p.empty())
                          AddDataSource(dynamic_cast<data::TDataSource*>(FindComponent(rtl::VarToStr(p[0]))));
                      // Always returns 0, whatever the method name or arguments. A name that
                      // matches no source makes AddDataSource throw, because the cast then yields
                      // null.
                      return Variant(0);
                  },
                  QStringLiteral("ctForms"));
    // The component that owns the master's dataset is exposed to the script as well.
    if (m && m->DataSet() && m->DataSet()->Owner()) fs->AddForm(m->DataSet()->Owner());
}

// ------------------------------------------------------------ menus

void TFormPadrao::miFecharClick(classes::TObject*) { Close(); }

void TFormPadrao::mi_NaoExibirClick(classes::TObject* Sender) {
    // Checks the clicked item, whether it is in the main menu or the popup, and hides the tool
    // bar.
    if (auto* i = dynamic_cast<TMenuItem*>(Sender)) i->Checked = true;
    Pn_BaseToolBar->SetVisible(false);
}

void TFormPadrao::mi_AltoClick(classes::TObject* Sender) {
    // Shows the tool bar aligned to the top.
    if (auto* i = dynamic_cast<TMenuItem*>(Sender)) i->Checked = true;
    Pn_BaseToolBar->SetVisible(true);
    Pn_BaseToolBar->SetAlign(alTop);
}

void TFormPadrao::mi_BaixoClick(classes::TObject* Sender) {
    // Shows the tool bar aligned to the bottom.
    if (auto* i = dynamic_cast<TMenuItem*>(Sender)) i->Checked = true;
    Pn_BaseToolBar->SetVisible(true);
    Pn_BaseToolBar->SetAlign(alBottom);
}

void TFormPadrao::mi_BarradeStatusClick(classes::TObject*) {
    // Both menus toggle the status bar from the popup item's check mark.
    mi_BarradeStatus->Checked = !mi_BarradeStatus->Checked;
    Sb_FormPadrao->SetVisible(mi_BarradeStatus->Checked);
}

String TFormPadrao::TextoInformacoes(const Variant& I) const {
    // Builds the text from the server's reply: element 0 is the description, 2 the system and 1
    // the system number. A missing element, or a reply that is not an array, gives empty text.
    // Lines are separated by carriage returns.
    auto el = [&I](int i) { return I.IsArray() && i <= I.HighBound() ? rtl::VarToStr(I[I.LowBound() + i]) : String(); };
    const String cr = QStringLiteral("\r");
    // The first arg call fills %1 to %9; the second fills the lowest markers left, %10 and %11.
    return QStringLiteral("Nome: %1%2Nº: %3%4Descrição: %5%6Classe: %7%8Sistema: %9%10Sistema Nº: %11")
        .arg(Name(), cr, QString::number(FormID), cr, el(0), cr, ClassName(), cr, el(2))
        .arg(cr, el(1));
}

void TFormPadrao::mi_Informacoesdajanela1Click(classes::TObject*) {
    // Call 508 with the form id goes to the data module's server, or to ServidorPadrao when the
    // module does not exist.
    const Variant r = ChamaServidor(DM_Geral ? DM_Geral->Rs_Orvex2000 : ServidorPadrao, {Variant(508), Variant(FormID)});
    MensagemDlg(TextoInformacoes(r), tmInformacao, {bmOK});
}

void TFormPadrao::mi_OcorrenciaAuditoriaClick(classes::TObject*) {
    // The log needs at least one registered source, and the first must not be inserting.
    if (!dataSources_ || dataSources_->empty()) {
        MensagemDlg(QStringLiteral("A visualização dos logs de auditoria não pode ser acessada a partir desta tela."),
                    tmInformacao, {bmOK});
        return;
    }
    data::TDataSet* primeiro = dataSources_->front()->DataSet();
    if (primeiro && primeiro->State() == data::dsInsert) {
        MensagemDlg(QStringLiteral("Não há logs de auditoria para registros em inclusão"), tmInformacao, {bmOK});
        return;
    }
    try {
        std::vector<TOxClientDataSet*> dados;
        // Non-framework datasets enter the list as null entries. Errors while building the filter
        // or showing the log are shown as information, not raised.
        for (data::TDataSource* f : *dataSources_) dados.push_back(oxDe(f));
        TFormAud_VisualizaLogMod::ExibeLogAuditoria(TFormAud_VisualizaLogMod::MontaFiltroAuditoria(dados));
    } catch (const rtl::Exception& e) {
        MensagemDlg(e.Message, tmInformacao, {bmOK});
    }
}

void TFormPadrao::Mi_AjudaProcessoClick(classes::TObject*) { FormHelp(3, 0); }
void TFormPadrao::Mi_AjudaTelaClick(classes::TObject*) { ExibeAjudaTela(); }
void TFormPadrao::Mi_HistoricoAlteracoesClick(classes::TObject*) { ExibeHistoricoAlteracoes(); }
