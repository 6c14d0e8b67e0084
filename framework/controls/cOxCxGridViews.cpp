/*
 * Gives the framework's grid views saved layouts, a data controller that prepares the popup and
 * loads layouts when the data source changes, a column with a check-all header, and start-up
 * registration. TOxConfigVista is mixed into both table views and holds the per-view state: the
 * base configuration name, the entry keys indexed by menu item Tag, a snapshot of the original
 * layout and the current entry name. When a data source is set, the controller calls PreparaPopup
 * and then CarregaConfiguracao. That call snapshots the original layout once, builds the
 * "Configuração" submenu and applies the default entry. Clicking an entry loads it, saving writes
 * the view under the current or a new titled entry, and restoring replays the snapshot.
 */
#include "framework/controls/cOxCxGridViews.h"

#include "framework/controls/cOxCxGrid.h"
#include "framework/controls/cTraduzTextosCx.h"
#include "framework/services/cDbUtil.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxConfig.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtil.h"
#include "framework/services_ui/cUtilDialogos.h"
#include "framework/services/cUtilProcessos.h"

#include <QImage>
#include <algorithm>
#include <QPainter>


namespace {

// Her directory lists the entry: it is hers to write.
bool listadaParaUsuario(const TLayoutsGrid& l, const String& entrada) {
    // True only when an entry of the current user's group has this name, compared
    // case-insensitively, in either list; a same-named entry of another group gives false.
    const int g = TConfiguracoesGrid::GrupoUsuario();
    auto dela = [&](const TEntradaGrid& e) { return e.Grupo == g && e.Nome.compare(entrada, Qt::CaseInsensitive) == 0; };
    return std::any_of(l.Comuns.begin(), l.Comuns.end(), dela) || std::any_of(l.DoUsuario.begin(), l.DoUsuario.end(), dela);
}

// The layouts submenu is found by this caption, so an item with any other caption is not found.
const String kConfiguracao = QStringLiteral("Configuração");
const String kOriginal = QStringLiteral("Config. Original");
// Saved entries and the original snapshot are written and read under this name; the old format in
// CarregaConfiguracaoAntiga uses none.
const String kAView = QStringLiteral("AView");

// Every layout load checks this first and does nothing without a connection.
bool Conectado() { return OxLoadBalance()->Connected; }

// Null when there is no grid or popup, or no item with this caption; every caller then returns
// without touching the menu.
ui::TMenuItem* ItemConfiguracao(TOxCxGrid* g) {
    if (!g || !g->PopupMenu()) return nullptr;
    return grid::FindMenuItemByCaption(g->PopupMenu()->Items(), kConfiguracao);
}

// Only a view left with no columns gets one per field, so a loaded layout's columns are never
// doubled.
void CriaColunasSemColunas(grid::TcxCustomGridView* v) {
    if (v->ColumnCount() == 0) v->CreateAllItems();
}

}  // namespace

// ---------------------------------------------------------------- shared view behaviour

TOxConfigVista::TOxConfigVista(grid::TcxCustomGridView* Vista, bool Banded) : vista_(Vista), banded_(Banded) {}

// vivo_ is shared through weak_ptr with each entry's click handler; setting it false here turns
// clicks that arrive after the view is gone into no-ops.
TOxConfigVista::~TOxConfigVista() { *vivo_ = false; }

TOxCxGrid* TOxConfigVista::Grade() const { return dynamic_cast<TOxCxGrid*>(vista_->Control()); }

// Options for saved entries: summaries always, the filter only for banded views, and items named
// in the stream but absent from the view are created.
grid::TcxStoreOptions TOxConfigVista::OpcoesEntrada() const {
    grid::TcxStoreOptions o;
    o.Summaries = true;
    o.Filter = banded_;
    o.CreateMissingItems = true;
    return o;
}

bool TOxConfigVista::TemColunaOrdenada() const {
    for (int i = 0; i < vista_->ColumnCount(); ++i)
        if (vista_->Columns(i)->SortOrder != grid::soNone) return true;
    return false;
}

// 0 when there is no dataset or it is closed.
int TOxConfigVista::Registros() const {
    data::TDataSet* ds = vista_->DataController().DataSet();
    return ds && ds->Active() ? ds->RecordCount() : 0;
}

// Only an owner that implements IGradeLayoutAlterado hears of the change.
void TOxConfigVista::LayoutAlterado() {
    if (auto* f = dynamic_cast<IGradeLayoutAlterado*>(vista_->Owner())) f->LayoutGridAlterado();
}

// Every layout read and write is keyed by this name, so it is rebuilt before each. Owner "F", view
// "tv" and dataset "cds" on a TFormCxConsulta give "F_tvcds"; other owners give "F_tv".
void TOxConfigVista::MontaNomeConfiguracao() {
    classes::TComponent* dono = vista_->Owner();
    String nome = (dono ? dono->Name() : String()) + QLatin1Char('_') + vista_->Name();
    data::TDataSet* ds = vista_->DataController().DataSet();
    if (dono && dono->ClassName() == QLatin1String("TFormCxConsulta") && ds) nome += ds->Name();
    // A shared search grid keeps separate layouts per calling edit: its lookup
    // owner names the edit in element 5 of its search options.
    if (auto* lookup = dono ? dynamic_cast<TOxCLookup*>(dono->Owner()) : nullptr) {
        const rtl::Variant& opcoes = lookup->OpcoesPesquisa;
        // Only an exact TOxCLookup with a shared grid qualifies; HighBound(1) > 4 makes sure
        // element 5 exists before it is read.
        if (lookup->ClassName() == QLatin1String("TOxCLookup") && lookup->GridLookupCompartilhado &&
            opcoes.IsArray() && opcoes.HighBound(1) > 4)
            nome += rtl::VarToStr(opcoes[5]);
    }
    NomeBaseConfiguracao = nome;
}

// Unchecks every item of the submenu, then sets only "Config. Original" to Marcado.
void TOxConfigVista::MarcaConfigOriginal(bool Marcado) {
    ui::TMenuItem* c = ItemConfiguracao(Grade());
    if (!c) return;
    for (int i = 0; i < c->Count(); ++i) c->Items(i)->Checked = false;
    if (ui::TMenuItem* o = grid::FindMenuItemByCaption(c, kOriginal)) o->Checked = Marcado;
}

// Only keyed entries are in ItensMenu, so separators and headers are left as they are.
void TOxConfigVista::MarcaItemConfiguracao(ui::TMenuItem* Item) {
    for (const TMenuItemPopupCx& m : ItensMenu)
        if (m.Item) m.Item->Checked = m.Item == Item;
}

// Rows with an empty Chave (separators and headers) get no handler and no key. Each keyed row
// takes the next index of ItensConfiguracao as its Tag, so the third keyed row gets Tag 2.
void TOxConfigVista::AdicionaItemConfiguracao(const String& Caption, const String& Chave, bool Desabilitado) {
    ui::TMenuItem* c = ItemConfiguracao(Grade());
    if (!c) return;
    auto* item = new ui::TMenuItem(Grade()->PopupMenu());
    item->Caption = Caption;
    item->Enabled = !Desabilitado;
    if (!Chave.isEmpty()) {
        ItensConfiguracao << Chave;
        ItensMenu.push_back({item});
        item->SetTag(ItensConfiguracao.size() - 1);
        std::weak_ptr<bool> vivo = vivo_;
        // The handler runs only while the view is alive; the raw this is used only after the weak
        // check passes.
        item->OnClick = [this, vivo](classes::TObject* s) {
            if (auto v = vivo.lock(); v && *v) ConfiguracaoClick(s);
        };
    }
    c->Add(item);
}

void TOxConfigVista::MontaMenuConfiguracao(bool Aplica) {
    // Both lists are emptied first so Tags restart at 0 and stay matched to ItensConfiguracao.
    ItensConfiguracao.clear();
    ItensMenu.clear();
    MontaNomeConfiguracao();
    const TConfiguracoesGrid cfg(NomeBaseConfiguracao);
    const TLayoutsGrid l = cfg.LeLayouts();
    // The separator and the disabled header are added just before a block's first item, so an
    // empty list adds nothing.
    auto bloco = [&](const QList<TEntradaGrid>& itens, const String& cabecalho) {
        for (int i = 0; i < itens.size(); ++i) {
            if (i == 0) {
                AdicionaItemConfiguracao(QStringLiteral("-"), String(), true);
                AdicionaItemConfiguracao(cabecalho, String(), true);
            }
            AdicionaItemConfiguracao(itens[i].Titulo, itens[i].Chave(), false);
        }
    };
    bloco(l.Comuns, QStringLiteral("Comum"));
    bloco(l.DoUsuario, QStringLiteral("Usuário"));
    // The old-format layout is tried only when UsuarioOrvex is false, the user's directory is
    // empty and there is no default.
    if (!TConfiguracoesGrid::UsuarioOrvex() && l.DiretorioUsuarioVazio && l.Default.isEmpty()) CarregaConfiguracaoAntiga();
    // With a default, the first entry whose caption equals TituloPadrao is checked instead of
    // Original. Its entry becomes current even when Aplica is false and nothing is loaded.
    if (l.TemEntradaPadrao) {
        for (int i = 0; i < static_cast<int>(ItensMenu.size()); ++i)
            if (ItensMenu[i].Item->Caption == l.TituloPadrao) {
                MarcaConfigOriginal(false);
                MarcaItemConfiguracao(ItensMenu[i].Item);
                break;
            }
        if (Aplica) CarregaConfiguracaoUsuario(l.GrupoPadrao, l.EntradaPadrao);
        ConfigNodeName = l.EntradaPadrao;
    } else {
        // With no default, a later restore copies the fields' visibility onto the columns.
        AplicaVisibilidadeCampos = true;
        MarcaConfigOriginal(true);
    }
}

void TOxConfigVista::ConfiguracaoClick(classes::TObject* Sender) {
    auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
    if (!item) return;
    MarcaConfigOriginal(false);
    MarcaItemConfiguracao(item);
    item->Checked = true;
    // value() gives an empty key for a Tag out of range. SeparaChave then fails and the item stays
    // checked while the layout is unchanged.
    const String chave = ItensConfiguracao.value(item->Tag());
    int grupo = 0;
    String entrada;
    if (!TConfiguracoesGrid::SeparaChave(chave, grupo, entrada)) return;
    CarregaConfiguracaoUsuario(grupo, entrada);
    ConfigNodeName = entrada;
    // The choice is recorded only after the entry has been loaded.
    TConfiguracoesGrid(NomeBaseConfiguracao).EscolheLayout(chave);
}

// An empty entry or one that fails to read leaves the view as it is; no exception leaves this
// method.
void TOxConfigVista::CarregaConfiguracaoUsuario(int Grupo, const String& Entrada) {
    if (!Conectado()) return;
    try {
        MontaNomeConfiguracao();
        rtl::TMemoryStream s;
        TConfiguracoesGrid::LeEntrada(Grupo, Entrada, s);
        if (s.Size() == 0) return;
        // A view without columns first gets one per field. Their visibility is not the layout's,
        // so AplicaVisibilidadeCampos makes a later restore copy field visibility.
        if (vista_->ColumnCount() == 0) {
            vista_->CreateAllItems();
            AplicaVisibilidadeCampos = true;
        }
        vista_->RestoreFromStream(s, kAView, OpcoesEntrada());
        // The title follows the layout; a stream that ends right after the layout keeps the
        // current Titulo.
        if (s.Position() < s.Size()) Titulo = LeShortString(s);
        LayoutAlterado();
        data::TDataSet* ds = vista_->DataController().DataSet();
        // Sort orders read from the layout reach the dataset only when it is open.
        if (ds && ds->Active()) ReaplicaOrdenacao();
    } catch (...) {
        // A layout that cannot be read leaves the view as it is.
    }
}

// Old-format layouts carry no view name and only the filter. A column with no field name takes its
// own name minus the view name: in view "tv", column "tvCODE" binds "CODE".
void TOxConfigVista::CarregaConfiguracaoAntiga() {
    try {
        rtl::TMemoryStream s;
        TConfiguracoesGrid(NomeBaseConfiguracao).LeLayoutAntigo(s);
        if (s.Size() == 0) return;
        grid::TcxStoreOptions o;
        o.Filter = true;
        vista_->RestoreFromStream(s, String(), o);
        const int prefixo = vista_->Name().size();
        for (int i = 0; i < vista_->ColumnCount(); ++i) {
            grid::TcxGridColumn* c = vista_->Columns(i);
            if (c->FieldName().isEmpty()) c->SetFieldName(c->Name().mid(prefixo));
        }
        // The title follows the layout.
        if (s.Position() < s.Size()) Titulo = LeShortString(s);
        LayoutAlterado();
    } catch (...) {
    }
}

void TOxConfigVista::CarregaConfiguracao() {
    if (!Conectado()) return;
    MontaNomeConfiguracao();
    // The original is captured only once, while the stream is empty, so later data-source changes
    // keep the designed layout instead of a loaded one.
    if (LayoutOriginal.Size() == 0) {
        grid::TcxStoreOptions o;
        o.Filter = banded_;
        vista_->StoreToStream(LayoutOriginal, kAView, o);
    }
    MontaMenuConfiguracao(true);
}

// Picks the sorted column with the lowest SortIndex; with none sorted nothing changes.
void TOxConfigVista::ReaplicaOrdenacao() {
    grid::TcxGridColumn* primeira = nullptr;
    for (int i = 0; i < vista_->ColumnCount(); ++i) {
        grid::TcxGridColumn* c = vista_->Columns(i);
        if (c->SortOrder != grid::soNone && (!primeira || c->SortIndex < primeira->SortIndex)) primeira = c;
    }
    if (!primeira) return;
    vista_->BeginUpdate();
    data::TDataSet* ds = vista_->DataController().DataSet();
    try {
        if (ds) {
            ds->DisableControls();
            // Moves to the last record and back to the first with controls disabled. Only a
            // TOxClientDataSet then gets an index on the first sort column, in its direction.
            vista_->DataController().DataModeGrid = false;
            ds->Last();
            ds->First();
            if (auto* cds = dynamic_cast<TOxClientDataSet*>(ds))
                DefineIndiceGrid(cds, primeira->FieldName(), primeira->SortOrder == grid::soAscending);
            ds->EnableControls();
        }
    } catch (...) {
        if (ds) ds->EnableControls();
        vista_->EndUpdate();
        throw;
    }
    vista_->EndUpdate();
}

// Clears every column's sort order and refreshes the controller so rows show unsorted.
void TOxConfigVista::LimpaOrdenacao() {
    for (int i = 0; i < vista_->ColumnCount(); ++i) vista_->Columns(i)->SortOrder = grid::soNone;
    vista_->DataController().Refresh();
}

void TOxConfigVista::CriaEntradaConfiguracao(const String& ATitulo, String& Entrada) {
    Entrada = TConfiguracoesGrid(NomeBaseConfiguracao).CriaEntradaPopup(ATitulo);
}

void TOxConfigVista::SalvaConfiguracao() {
    // The user hears of a lost sort order before the title is asked.
    const bool semOrdem = OrdenacaoForaDoLayout(Registros(), TemColunaOrdenada());
    MontaNomeConfiguracao();
    // An entry her directory does not list (a common default, or one deleted)
    // is never written from here: the arrangement becomes her own entry.
    if (!listadaParaUsuario(TConfiguracoesGrid(NomeBaseConfiguracao).LeLayouts(), ConfigNodeName)) ConfigNodeName.clear();
    if (ConfigNodeName.isEmpty()) {
        String resposta;
        InputQueryCampos(QStringLiteral("Configuração da Grid"), QStringLiteral("Título da configuração:"), String(),
                         String(), 200, resposta);
        // An empty or cancelled title writes nothing.
        if (resposta.isEmpty()) return;
        String entrada;
        CriaEntradaConfiguracao(resposta, entrada);
        ConfigNodeName = entrada;
        Titulo = resposta;
    }
    rtl::TMemoryStream s;
    // Stream order is the view layout, then the short-string title, which
    // CarregaConfiguracaoUsuario reads back in that order.
    armazena(s, semOrdem);
    GravaShortString(s, Titulo);
    TConfiguracoesGrid::GravaEntrada(ConfigNodeName, s);
}

// With SemOrdenacao, sort orders are saved, cleared for the store and put back even when storing
// throws. volta stops at the smaller of both counts.
void TOxConfigVista::armazena(rtl::TStream& s, bool SemOrdenacao) {
    const grid::TcxStoreOptions o = OpcoesEntrada();
    if (!SemOrdenacao) {
        vista_->StoreToStream(s, kAView, o);
        return;
    }
    // The view's layout with every sort order cleared; the view on screen keeps its sorting.
    std::vector<grid::TcxDataSortOrder> ordens;
    for (int i = 0; i < vista_->ColumnCount(); ++i) ordens.push_back(vista_->Columns(i)->SortOrder);
    for (int i = 0; i < vista_->ColumnCount(); ++i) vista_->Columns(i)->SortOrder = grid::soNone;
    auto volta = [&] {
        for (int i = 0; i < vista_->ColumnCount() && i < static_cast<int>(ordens.size()); ++i)
            vista_->Columns(i)->SortOrder = ordens[i];
    };
    try {
        vista_->StoreToStream(s, kAView, o);
    } catch (...) {
        volta();
        throw;
    }
    volta();
}

// Views that are not TOxConfigVista are stored with only CreateMissingItems. Others make the same
// sort decision as a save.
void ArmazenaLayoutEntrada(grid::TcxCustomGridView* Vista, rtl::TStream& Stream) {
    auto* v = dynamic_cast<TOxConfigVista*>(Vista);
    if (!v) {
        grid::TcxStoreOptions o;
        o.CreateMissingItems = true;
        Vista->StoreToStream(Stream, kAView, o);
        return;
    }
    v->ArmazenaEntrada(Stream);
}

void TOxConfigVista::ArmazenaEntrada(rtl::TStream& s) { armazena(s, OrdenacaoForaDoLayout(Registros(), TemColunaOrdenada())); }

void TOxConfigVista::RestauraConfigOriginal() {
    MontaNomeConfiguracao();
    TConfiguracoesGrid(NomeBaseConfiguracao).EscolheOriginal();
    // Without a snapshot nothing is replayed, but sorting, data and menu are still reset.
    if (LayoutOriginal.Size() > 0) {
        // Only banded views drop grouping before the replay.
        if (banded_) vista_->DataController().ClearGrouping();
        LayoutOriginal.SetPosition(0);
        grid::TcxStoreOptions o;
        o.Filter = banded_;
        try {
            vista_->RestoreFromStream(LayoutOriginal, kAView, o);
        } catch (...) {
        }
    }
    // Sorting is cleared even when the snapshot held one.
    LimpaOrdenacao();
    data::TDataSet* ds = vista_->DataController().DataSet();
    if (ds && ds->Active()) {
        // Client datasets are reopened; other datasets are closed and opened again.
        if (auto* cds = dynamic_cast<data::TClientDataSet*>(ds)) {
            cds->Reopen();  // pending changes stay
        } else {
            ds->Close();
            ds->Open();
        }
        vista_->DataController().Refresh();
    }
    // Only when a load created columns from fields, and only for columns bound to a field.
    if (AplicaVisibilidadeCampos)
        for (int i = 0; i < vista_->ColumnCount(); ++i)
            if (data::TField* f = vista_->Columns(i)->Field()) vista_->Columns(i)->Visible = f->Visible;
    // The entry worn before is no longer on screen: the next save asks a
    // title and makes a new entry instead of overwriting that one.
    ConfigNodeName.clear();
    Titulo.clear();
    MarcaConfigOriginal(true);
}

// ---------------------------------------------------------------- data controller

void TOxCxGridDBDataController::DoDataSourceChanged() {
    // Acts only for a TOxConfigVista view with a control and a data source. Both updates are ended
    // on error before rethrowing, and columns are created after they end. The base handler always
    // runs last.
    grid::TcxCustomGridView* v = GridView();
    auto* config = dynamic_cast<TOxConfigVista*>(v);
    if (DataSource() && v && v->Control() && config) {
        v->BeginUpdate();
        BeginUpdate();
        try {
            if (auto* g = dynamic_cast<TOxCxGrid*>(v->Control())) PreparaPopup(g);
            config->CarregaConfiguracao();
        } catch (...) {
            EndUpdate();
            v->EndUpdate();
            throw;
        }
        EndUpdate();
        v->EndUpdate();
        CriaColunasSemColunas(v);
    }
    grid::TcxGridDataController::DoDataSourceChanged();
}

void TOxCxGridDBDataController::DoActiveChanged() {
    // A view bound while its dataset was closed gets its columns when it opens.
    grid::TcxCustomGridView* v = GridView();
    data::TDataSet* ds = DataSet();
    // Creates columns only for a TOxConfigVista view that is still empty when its dataset becomes
    // active.
    if (v && v->Control() && dynamic_cast<TOxConfigVista*>(v) && ds && ds->Active() && v->ColumnCount() == 0)
        v->CreateAllItems();
    grid::TcxGridDataController::DoActiveChanged();
}

// ---------------------------------------------------------------- views

TOxCxGridDBTableView::TOxCxGridDBTableView(classes::TComponent* AOwner)
    : grid::TcxGridDBTableView(AOwner), TOxConfigVista(this, false) {}
TOxCxGridDBTableView::~TOxCxGridDBTableView() = default;

// Both view kinds use this controller, so a data-source change prepares the popup and loads
// layouts.
std::unique_ptr<grid::TcxGridDataController> TOxCxGridDBTableView::CreateDataController() {
    return std::make_unique<TOxCxGridDBDataController>(this);
}

// Columns made by the table view are TOxCxGridDBColumn, owned by the view's owner.
grid::TcxGridColumn* TOxCxGridDBTableView::CreateItem() { return new TOxCxGridDBColumn(Owner()); }

// The base click runs first. A check-box header then flips Marcado, redraws its glyph and writes
// the matching value to the rows.
void TOxCxGridDBTableView::DoColumnHeaderClick(grid::TcxGridColumn* Column) {
    grid::TcxGridDBTableView::DoColumnHeaderClick(Column);
    auto* c = dynamic_cast<TOxCxGridDBColumn*>(Column);
    if (!c || !c->ShowCheckBoxHeader()) return;
    c->Marcado = !c->Marcado;
    c->HeaderGlyph = TOxCxGridDBColumn::BitmapCabecalho(LookAndFeelKind, c->Marcado);
    c->MarcaTodosRegistros(c->Marcado);
}

TOxcxGridDBBandedTableView::TOxcxGridDBBandedTableView(classes::TComponent* AOwner)
    : grid::TcxGridDBBandedTableView(AOwner), TOxConfigVista(this, true) {}
TOxcxGridDBBandedTableView::~TOxcxGridDBBandedTableView() = default;

std::unique_ptr<grid::TcxGridDataController> TOxcxGridDBBandedTableView::CreateDataController() {
    return std::make_unique<TOxCxGridDBDataController>(this);
}

// ---------------------------------------------------------------- column

namespace {
bool EhCheckBox(const grid::TcxCustomEditProperties* p) {
    return p && p->ClassName() == QLatin1String("TcxCheckBoxProperties");
}
}  // namespace

// A header can be turned on only over check-box properties; otherwise the flag goes false and the
// glyph is cleared. Turning on starts unchecked, stops sorting, hides the caption, centres the
// glyph and keeps any existing hint.
void TOxCxGridDBColumn::SetShowCheckBoxHeader(bool Value) {
    if (Value == showCheckBoxHeader_) return;
    if (!Value || !EhCheckBox(Properties())) {
        showCheckBoxHeader_ = false;
        HeaderGlyph = QImage();
        return;
    }
    showCheckBoxHeader_ = true;
    HeaderGlyph = BitmapCabecalho(GridView() ? GridView()->LookAndFeelKind : grid::lfStandard, false);
    Marcado = false;
    OptionsSorting = false;
    ShowCaption = false;
    HeaderAlignmentHorz = Qt::AlignHCenter;
    HeaderGlyphAlignmentHorz = Qt::AlignHCenter;
    Width = 25;
    if (HeaderHint.isEmpty()) HeaderHint = QStringLiteral("Utilize esta coluna para marcar\rou desmarcar os registros");
}

void TOxCxGridDBColumn::Changed() {
    // A column moved off check-box properties loses its header.
    if (!EhCheckBox(Properties())) SetShowCheckBoxHeader(false);
}

// Only the four listed kinds have a name. Any other kind gives '', which makes BitmapCabecalho
// return a null image.
String TOxCxGridDBColumn::NomeBitmapCabecalho(grid::TcxLookAndFeelKind Tipo, bool Marcado) {
    const char* nome = nullptr;
    switch (Tipo) {
        case grid::lfFlat: nome = Marcado ? "01LFFLAT_CHECK" : "02LFFLAT_UNCHECK"; break;
        case grid::lfStandard: nome = Marcado ? "01LFSTANDARD_CHECK" : "02LFSTANDARD_UNCHECK"; break;
        case grid::lfUltraFlat: nome = Marcado ? "01LFULTRAFLAT_CHECK" : "02LFULTRAFLAT_UNCHECK"; break;
        case grid::lfOffice11: nome = Marcado ? "01LFOFFICE11_CHECK" : "02LFOFFICE11_UNCHECK"; break;
        default: return String();
    }
    return QString::fromLatin1(nome);
}

// Draws a 13 x 13 white box with a border colour chosen by kind, and a two-stroke tick when
// Marcado.
QImage TOxCxGridDBColumn::BitmapCabecalho(grid::TcxLookAndFeelKind Tipo, bool Marcado) {
    if (NomeBitmapCabecalho(Tipo, Marcado).isEmpty()) return QImage();
    // 13 x 13 check box drawn in the kind's manner.
    QImage img(13, 13, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Tipo == grid::lfOffice11 ? QColor(0x1c, 0x51, 0xa0) : QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, 12, 12);
    if (Marcado) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(3, 6, 5, 9);
        p.drawLine(5, 9, 10, 3);
    }
    return img;
}

void TOxCxGridDBColumn::MarcaTodosRegistros(bool AMarcado) {
    auto* cb = dynamic_cast<grid::TcxCheckBoxProperties*>(Properties());
    grid::TcxCustomGridView* v = GridView();
    if (!cb || !v) return;
    // The value written is the properties' own ValueChecked or ValueUnchecked.
    const rtl::Variant valor = AMarcado ? cb->ValueChecked : cb->ValueUnchecked;
    // The glyph changes even when no row can be written, for example on an empty or closed
    // dataset.
    HeaderGlyph = BitmapCabecalho(v->LookAndFeelKind, AMarcado);
    grid::TcxGridDataController& dc = v->DataController();
    data::TDataSet* ds = dc.DataSet();
    data::TField* f = Field();
    if (!ds || !ds->Active() || ds->IsEmpty() || !f) return;
    const int focado = dc.FocusedRecordIndex();
    std::vector<int> registros;
    // Grid mode writes records 0 to RecordCount-1. Otherwise only the view's data rows are written
    // and group rows are skipped.
    if (dc.IsGridMode()) {
        for (int i = 0; i < ds->RecordCount(); ++i) registros.push_back(i);
    } else {
        // Only the rows the view holds; a view filtered to none changes nothing.
        for (const grid::TcxRow& r : dc.AllRows())
            if (!r.Group) registros.push_back(r.RecordIndex);
    }
    ds->DisableControls();
    try {
        for (int r : registros) {
            // RecNo counts from 1, so index 0 goes to record 1.
            ds->SetRecNo(r + 1);
            ds->Edit();
            f->SetValue(valor);
            ds->Post();
        }
    } catch (...) {
        ds->EnableControls();
        dc.Refresh();
        throw;
    }
    ds->EnableControls();
    dc.Refresh();
    // Focus returns to its record after the refresh, unless nothing was focused.
    if (focado >= 0) dc.SetFocusedRecordIndex(focado);
}

QStringList TOxCxGridDBColumn::StoredProperties() const {
    // Adds the field binding to the stored properties, so saved layouts carry each column's field
    // name.
    return grid::TcxGridDBColumn::StoredProperties() << QStringLiteral("DataBinding.FieldName");
}

rtl::Variant TOxCxGridDBColumn::GetStoredValue(const String& Name) const {
    if (Name == QLatin1String("DataBinding.FieldName")) return rtl::Variant(FieldName());
    return grid::TcxGridDBColumn::GetStoredValue(Name);
}

void TOxCxGridDBColumn::SetStoredValue(const String& Name, const rtl::Variant& Value) {
    if (Name == QLatin1String("DataBinding.FieldName")) {
        // Only an unbound column takes the stored field; a bound one keeps its own.
        if (FieldName().isEmpty()) SetFieldName(rtl::VarToStr(Value));
        return;
    }
    grid::TcxGridDBColumn::SetStoredValue(Name, Value);
}

// The display item from RetornaDisplayItem replaces the data text only when it is not empty.
String TOxCxGridDBColumn::DataText(int RecordIndex) const {
    String t = grid::TcxGridDBColumn::DataText(RecordIndex);
    if (data::TField* f = Field()) {
        String d;
        RetornaDisplayItem(f, t, d);
        if (!d.isEmpty()) t = d;
    }
    return t;
}

// ---------------------------------------------------------------- look-and-feels and start-up

const TOxCxLayoutLookAndFeel LayoutLookAndFeels[5] = {
    {"TOxCxLayoutStandardLookAndFeel", "TdxLayoutStandardLookAndFeel", "OxStandard"},
    {"TOxCxLayoutOfficeLookAndFeel", "TdxLayoutOfficeLookAndFeel", "OxOffice"},
    {"TOxCxLayoutWebLookAndFeel", "TdxLayoutWebLookAndFeel", "OxWeb"},
    {"TOxCxLayoutCxLookAndFeel", "TdxLayoutCxLookAndFeel", "Use TOxCxLookAndFeel"},
    {"TOxCxLayoutSkinLookAndFeel", "TdxLayoutSkinLookAndFeel", "OxSkin"},
};

// Starts with the library's five layout look-and-feel classes. InicializaOxCxGrid replaces them
// with the framework's classes, and FinalizaOxCxGrid then leaves the list empty.
QStringList& ListaLayoutLookAndFeels() {
    static QStringList l{QStringLiteral("TdxLayoutStandardLookAndFeel"), QStringLiteral("TdxLayoutOfficeLookAndFeel"),
                         QStringLiteral("TdxLayoutWebLookAndFeel"), QStringLiteral("TdxLayoutCxLookAndFeel"),
                         QStringLiteral("TdxLayoutSkinLookAndFeel")};
    return l;
}

// Registers the component classes and both view kinds, fills the look-and-feel list from the
// Classe of each table row, and then translates the grid texts.
void InicializaOxCxGrid() {
    classes::RegisterComponentClass<TOxCxGrid>();
    classes::RegisterComponentClass<TOxCxGridDBColumn>();
    classes::RegisterComponentClass<TOxCxDbBlobEdit>();
    classes::RegisterComponentClass<TOxCxNavBarGroup>();
    grid::RegisterGridView(QStringLiteral("Orvex DB Table"),
                           [](classes::TComponent* o) { return new TOxCxGridDBTableView(o); });
    grid::RegisterGridView(QStringLiteral("Orvex DB Banded Table"),
                           [](classes::TComponent* o) { return new TOxcxGridDBBandedTableView(o); });
    QStringList& l = ListaLayoutLookAndFeels();
    l.clear();
    for (const TOxCxLayoutLookAndFeel& x : LayoutLookAndFeels) l << QString::fromLatin1(x.Classe);
    TraduzTextosCx();
}

// Unregisters only the two view kinds and removes the framework's names from the list; the
// component classes stay registered.
void FinalizaOxCxGrid() {
    grid::UnregisterGridView(QStringLiteral("Orvex DB Table"));
    grid::UnregisterGridView(QStringLiteral("Orvex DB Banded Table"));
    QStringList& l = ListaLayoutLookAndFeels();
    for (const TOxCxLayoutLookAndFeel& x : LayoutLookAndFeels) l.removeAll(QString::fromLatin1(x.Classe));
}
