/*
 * Provides two dialogs for keeping named column layouts of a grid. The list dialog fills an
 * in-memory dataset of entry names and titles from TConfiguracoesGrid and opens the editor, either
 * empty (insert) or with the stored stream of the focused entry (edit). The editor borrows the
 * target grid by reparenting it into its lower group box as a live preview, lists the data
 * source's fields with "S"/"N" visibility ticks, and applies those ticks to the grid. On Ok it
 * serializes layout and title into a stream saved under the entry's name, writing the row straight
 * into the list dialog's CL_Config_. The destructor and OnClose return the grid to its own parent.
 */
#include "framework/controls/uFormPropriedadesGrid.h"

#include "framework/controls/cOxCxGridViews.h"
#include "framework/controls/cOxDBGrid.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"

namespace {

// Field names of the list and column datasets; the Coluna calls below repeat them as literals, so
// a rename must change both places.
const String kNome = QStringLiteral("CFG_ST_NOME");
const String kTitulo = QStringLiteral("CFG_ST_TITULO");
const String kVisivel = QStringLiteral("COL_BO_VISIVEL");
const String kCampo = QStringLiteral("COL_ST_FIELD");
const String kNomeCampo = QStringLiteral("COL_ST_NOMECAMPO");
const String kDescricao = QStringLiteral("COL_ST_DESCRICAO");

// When this is false, loading the entry list and restoring a cx-grid layout are both skipped.
bool Conectado() { return OxLoadBalance()->Connected; }

// The form owns the button, so it frees it; caption and hint are read as UTF-8 because they carry
// accented text, and every button gets the same 80x25 size.
TOxSpeedButton* Botao(ui::TForm* f, ui::TWinControl* pai, const char* nome, const char* caption, const char* hint,
                      int left, int top) {
    auto* b = new TOxSpeedButton(f);
    b->SetName(QString::fromLatin1(nome));
    b->SetParent(pai);
    b->SetCaption(QString::fromUtf8(caption));
    b->SetHint(QString::fromUtf8(hint));
    b->SetFlat(true);
    b->SetBounds(left, top, 80, 25);
    return b;
}

// The size applies to width only for right alignment and to height for top or bottom; a
// client-aligned panel ignores it. The size is set before the alignment is.
ui::TPanel* Painel(ui::TForm* f, ui::TWinControl* pai, const char* nome, ui::TAlign a, int tamanho) {
    auto* p = new ui::TPanel(f);
    p->SetName(QString::fromLatin1(nome));
    p->SetParent(pai);
    if (a == ui::alRight) p->SetWidth(tamanho);
    else if (a != ui::alClient) p->SetHeight(tamanho);
    p->SetAlign(a);
    p->SetCaption(String());
    p->SetFlat();
    return p;
}

// A column bound to a dataset field by name, with its width, visibility and caption set.
grid::TcxGridColumn* Coluna(grid::TcxGridDBTableView* v, const char* campo, int largura, bool visivel,
                            const char* titulo) {
    grid::TcxGridColumn* c = v->CreateColumn();
    c->SetFieldName(QString::fromLatin1(campo));
    c->Width = largura;
    c->Visible = visivel;
    c->Caption = QString::fromUtf8(titulo);
    return c;
}

// Accepts null, so callers can pass GridCx even when the target grid is the list grid.
grid::TcxCustomGridView* VistaAtiva(grid::TcxGrid* g) { return g ? g->ActiveView() : nullptr; }

// A field is shown by the list grid when its column list names it, or, for a
// grid that shows the dataset's fields, when the field is visible.
bool VisivelNaLista(TOxDBGrid* g, data::TField* f) {
    // Selected lines are tab-separated with the field name first, as AplicaColunas builds them:
    // "VALOR\t12\tValor\tF" matches field "valor", because the compare ignores case.
    if (g->UseTFields()) return f->Visible;
    for (const String& linha : g->Selected)
        if (linha.section(QLatin1Char('\t'), 0, 0).compare(f->FieldName(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- list

TFormPropriedadesGrid::TFormPropriedadesGrid(classes::TComponent* AOwner, ui::TWinControl* AGrid,
                                             data::TDataSource* AFonteDados, const String& ANomeGrid)
    : ui::TForm(AOwner) {
    SetCaption(QStringLiteral("Propriedades do Grid"));
    SetClientSize(513, 288);
    Font()->Name = QStringLiteral("Tahoma");
    Position = ui::poScreenCenter;

    // Not persisted: CarregaListaConfiguracoes rebuilds it from storage each time it runs.
    CL_Config_ = new data::TClientDataSet(this);
    CL_Config_->SetName(QStringLiteral("CL_Config_"));
    CL_Config_->FieldDefs().Add(kNome, data::ftString, 100);
    CL_Config_->FieldDefs().Add(kTitulo, data::ftString, 200);
    // Deleting the last row must disable Edit and Delete, so the buttons are re-evaluated after
    // each delete.
    CL_Config_->AfterDelete = [this](data::TDataSet* d) { CL_Config_AfterDelete(d); };
    Ds_Config_ = new data::TDataSource(this);
    Ds_Config_->SetName(QStringLiteral("Ds_Config_"));
    Ds_Config_->SetDataSet(CL_Config_);

    // Creation order drives layout: the bottom and right panels take their space first and the
    // client panel fills what remains. Bt_Fechar sits at 513-88=425, so its right edge is at 505,
    // 8 pixels from the border.
    FlowPanel2 = Painel(this, this, "FlowPanel2", ui::alBottom, 33);
    Bt_Fechar = Botao(this, FlowPanel2, "Bt_Fechar", "Fechar", "", 513 - 88, 4);
    Pn_BotoesConfig = Painel(this, this, "Pn_BotoesConfig", ui::alRight, 92);
    Bt_InsereConfig = Botao(this, Pn_BotoesConfig, "Bt_InsereConfig", "Inserir", "Inserir nova configuração de grid", 6, 8);
    Bt_EditaConfig = Botao(this, Pn_BotoesConfig, "Bt_EditaConfig", "Editar", "Editar configuração de grid", 6, 38);
    Bt_ExcluiConfig = Botao(this, Pn_BotoesConfig, "Bt_ExcluiConfig", "Excluir", "Excluir configuração de grid", 6, 68);
    Pn_ListaConfig = Painel(this, this, "Pn_ListaConfig", ui::alClient, 0);
    Gd_ListaConfig = new grid::TcxGrid(this);
    Gd_ListaConfig->SetName(QStringLiteral("Gd_ListaConfig"));
    Gd_ListaConfig->SetParent(Pn_ListaConfig);
    Gd_ListaConfig->SetAlign(ui::alClient);
    Tv_ListaConfig = new grid::TcxGridDBTableView(this);
    Tv_ListaConfig->SetName(QStringLiteral("Tv_ListaConfig"));
    Gd_ListaConfig->AddView(Tv_ListaConfig);
    Coluna(Tv_ListaConfig, "CFG_ST_NOME", 100, false, "CFG_ST_NOME");
    Coluna(Tv_ListaConfig, "CFG_ST_TITULO", 400, true, "Título");
    Tv_ListaConfig->OptionsDataEditing = false;
    Tv_ListaConfig->OptionsViewGroupByBox = false;
    Tv_ListaConfig->OnDblClick = [this](grid::TcxCustomGridView* v) { Tv_ListaConfigDblClick(v); };

    Bt_InsereConfig->OnClick = [this](classes::TObject* s) { Bt_InsereConfigClick(s); };
    Bt_EditaConfig->OnClick = [this](classes::TObject* s) { Bt_EditaConfigClick(s); };
    Bt_ExcluiConfig->OnClick = [this](classes::TObject* s) { Bt_ExcluiConfigClick(s); };
    Bt_Fechar->OnClick = [this](classes::TObject* s) { Bt_FecharClick(s); };

    // NomeGrid must be set before the load below, which reads it; Grid is only passed on to the
    // editor.
    FonteDados = AFonteDados;
    NomeGrid = ANomeGrid;
    CarregaListaConfiguracoes();
    Grid = AGrid;
    HabilitaDesabilitaBtnEditaExcluir();
}

TFormPropriedadesGrid::~TFormPropriedadesGrid() = default;

void TFormPropriedadesGrid::CarregaListaConfiguracoes() {
    // Close followed by CreateDataSet drops every row, so offline the list is left active but
    // empty.
    CL_Config_->Close();
    CL_Config_->CreateDataSet();
    Tv_ListaConfig->DataController().SetDataSource(Ds_Config_);
    // Offline the grid stays bound to the empty dataset and the button update leaves Edit and
    // Delete disabled.
    if (!Conectado()) return;
    QList<TEntradaGrid> lista;
    TConfiguracoesGrid(NomeGrid).CarregaDiretorioUsuario(&lista);
    for (const TEntradaGrid& e : lista) {
        CL_Config_->Append();
        CL_Config_->FieldByName(kNome)->SetAsString(e.Nome);
        CL_Config_->FieldByName(kTitulo)->SetAsString(e.Titulo);
        CL_Config_->Post();
    }
    // Focusing the first row makes Edit and Delete act on the first entry until the user picks
    // another.
    CL_Config_->First();
    Tv_ListaConfig->DataController().Refresh();
    Tv_ListaConfig->DataController().SetFocusedRowIndex(0);
}

void TFormPropriedadesGrid::HabilitaDesabilitaBtnEditaExcluir() {
    const bool temLinhas = CL_Config_->Active() && !CL_Config_->IsEmpty();
    Bt_EditaConfig->SetEnabled(temLinhas);
    // Delete is always enabled exactly when Edit is.
    Bt_ExcluiConfig->SetEnabled(Bt_EditaConfig->Enabled());
}

void TFormPropriedadesGrid::CL_Config_AfterDelete(data::TDataSet*) { HabilitaDesabilitaBtnEditaExcluir(); }

// Walks the whole dataset and returns its entries in row order, each tagged with the user group.
// Focada receives the 0-based index of the current record (RecNo 3 gives 2), or -1 when the
// dataset is inactive or has no current record. Controls are disabled so the walk does not repaint
// the grid, and the cursor is restored afterwards.
QList<TEntradaGrid> TFormPropriedadesGrid::Entradas(int* Focada) const {
    QList<TEntradaGrid> r;
    if (Focada) *Focada = -1;
    if (!CL_Config_->Active()) return r;
    const int atual = CL_Config_->RecNo();
    CL_Config_->DisableControls();
    for (CL_Config_->First(); !CL_Config_->Eof(); CL_Config_->Next())
        r.append(TEntradaGrid{CL_Config_->FieldByName(kNome)->AsString(), CL_Config_->FieldByName(kTitulo)->AsString(),
                              TConfiguracoesGrid::GrupoUsuario()});
    if (atual > 0) CL_Config_->SetRecNo(atual);
    CL_Config_->EnableControls();
    if (Focada && atual > 0) *Focada = atual - 1;
    return r;
}

void TFormPropriedadesGrid::Bt_InsereConfigClick(classes::TObject*) {
    {
        TFormPropriedadesGridEd ed(this, Grid, NomeGrid, nullptr, FonteDados);
        ed.ShowModal();
    }
    HabilitaDesabilitaBtnEditaExcluir();
}

void TFormPropriedadesGrid::Bt_EditaConfigClick(classes::TObject*) {
    if (!CL_Config_->Active() || CL_Config_->IsEmpty()) return;
    // The focused entry's stored bytes are read by name; passing the stream puts the editor in
    // mode "A".
    rtl::TMemoryStream s;
    TConfiguracoesGrid::LeEntradaUsuario(CL_Config_->FieldByName(kNome)->AsString(), s);
    TFormPropriedadesGridEd ed(this, Grid, NomeGrid, &s, FonteDados);
    ed.ShowModal();
}

void TFormPropriedadesGrid::Bt_ExcluiConfigClick(classes::TObject*) {
    if (!CL_Config_->Active() || CL_Config_->IsEmpty()) return;
    if (MensagemDlg(QStringLiteral("Deseja realmente excluir a configuração?"), tmConfirmar, {bmYes, bmNo}) != ui::mrYes)
        return;
    // Storage is deleted before the row, so if ExcluiEntrada throws, the row stays in the list.
    TConfiguracoesGrid(NomeGrid).ExcluiEntrada(CL_Config_->FieldByName(kNome)->AsString());
    CL_Config_->Delete();
    Tv_ListaConfig->DataController().Refresh();
}

void TFormPropriedadesGrid::Bt_FecharClick(classes::TObject*) {
    int focada = -1;
    const QList<TEntradaGrid> lista = Entradas(&focada);
    // Controls are re-enabled on both paths; a failure in FechaLista is rethrown, which leaves the
    // dialog open and ListaVazia unchanged.
    CL_Config_->DisableControls();
    try {
        TConfiguracoesGrid(NomeGrid).FechaLista(lista, focada);
    } catch (...) {
        CL_Config_->EnableControls();
        throw;
    }
    CL_Config_->EnableControls();
    ListaVazia = lista.isEmpty();
    // The dataset is closed only after the entries were handed to FechaLista.
    CL_Config_->Close();
    SetModalResult(ui::mrOk);
    Close();
}

// ---------------------------------------------------------------- editor

TFormPropriedadesGridEd::TFormPropriedadesGridEd(TFormPropriedadesGrid* AOwner, ui::TWinControl* Grid,
                                                 const String& ANomeGrid, rtl::TStream* Entrada,
                                                 data::TDataSource* AFonteDados)
    : ui::TForm(AOwner) {
    SetCaption(QStringLiteral("Edição de Campos da Grid"));
    SetClientSize(553, 479);
    Font()->Name = QStringLiteral("Tahoma");
    Position = ui::poScreenCenter;

    // One row per offered field; visibility is stored as the string "S" or "N", which the checkbox
    // properties below map to checked and unchecked.
    CL_Colunas_ = new data::TClientDataSet(this);
    CL_Colunas_->SetName(QStringLiteral("CL_Colunas_"));
    CL_Colunas_->FieldDefs().Add(kVisivel, data::ftString, 1);
    CL_Colunas_->FieldDefs().Add(kCampo, data::ftString, 100);
    CL_Colunas_->FieldDefs().Add(kNomeCampo, data::ftString, 100);
    CL_Colunas_->FieldDefs().Add(kDescricao, data::ftString, 200);
    Ds_Colunas_ = new data::TDataSource(this);
    Ds_Colunas_->SetName(QStringLiteral("Ds_Colunas_"));
    Ds_Colunas_->SetDataSet(CL_Colunas_);

    Pn_TituloConfigGrid = Painel(this, this, "Pn_TituloConfigGrid", ui::alTop, 47);
    Lb_Titulo = new ui::TLabel(this);
    Lb_Titulo->SetName(QStringLiteral("Lb_Titulo"));
    Lb_Titulo->SetParent(Pn_TituloConfigGrid);
    Lb_Titulo->SetCaption(QStringLiteral("Título:"));
    Lb_Titulo->SetBounds(8, 6, 40, 13);
    Ed_Titulo = new ui::TEdit(this);
    Ed_Titulo->SetName(QStringLiteral("Ed_Titulo"));
    Ed_Titulo->SetParent(Pn_TituloConfigGrid);
    Ed_Titulo->SetBounds(8, 21, 537, 21);
    Pn_Rodape = Painel(this, this, "Pn_Rodape", ui::alBottom, 33);
    Cb_MarcaTodos = new ui::TCheckBox(this);
    Cb_MarcaTodos->SetName(QStringLiteral("Cb_MarcaTodos"));
    Cb_MarcaTodos->SetParent(Pn_Rodape);
    Cb_MarcaTodos->SetCaption(QStringLiteral("&Marcar/Desmarcar todos"));
    Cb_MarcaTodos->SetBounds(8, 8, 160, 17);
    // Ok at 553-176=377 and Cancel at 553-88=465, both 80 wide, leaves an 8-pixel gap between them
    // and at the right edge.
    Bt_Ok = Botao(this, Pn_Rodape, "Bt_Ok", "Ok", "", 553 - 176, 4);
    Bt_Cancelar = Botao(this, Pn_Rodape, "Bt_Cancelar", "Cancelar", "", 553 - 88, 4);
    // Created before Gb_Colunas so the bottom 150 pixels go to the preview and the column grid
    // fills the rest.
    Gb_ConfigTemp = new ui::TGroupBox(this);
    Gb_ConfigTemp->SetName(QStringLiteral("Gb_ConfigTemp"));
    Gb_ConfigTemp->SetParent(this);
    Gb_ConfigTemp->SetCaption(QStringLiteral(" Configuração das Colunas "));
    Gb_ConfigTemp->SetHeight(150);
    Gb_ConfigTemp->SetAlign(ui::alBottom);
    Gb_Colunas = new ui::TGroupBox(this);
    Gb_Colunas->SetName(QStringLiteral("Gb_Colunas"));
    Gb_Colunas->SetParent(this);
    Gb_Colunas->SetCaption(QStringLiteral(" Seleção de Colunas "));
    Gb_Colunas->SetAlign(ui::alClient);
    Gd_SelecaoColunas = new grid::TcxGrid(this);
    Gd_SelecaoColunas->SetName(QStringLiteral("Gd_SelecaoColunas"));
    Gd_SelecaoColunas->SetParent(Gb_Colunas);
    Gd_SelecaoColunas->SetAlign(ui::alClient);
    Tv_SelecaoColunas = new grid::TcxGridDBTableView(this);
    Tv_SelecaoColunas->SetName(QStringLiteral("Tv_SelecaoColunas"));
    Gd_SelecaoColunas->AddView(Tv_SelecaoColunas);
    grid::TcxGridColumn* visivel = Coluna(Tv_SelecaoColunas, "COL_BO_VISIVEL", 35, true, "Visível");
    auto cb = std::make_unique<grid::TcxCheckBoxProperties>();
    cb->ValueChecked = rtl::Variant(QStringLiteral("S"));
    cb->ValueUnchecked = rtl::Variant(QStringLiteral("N"));
    visivel->SetProperties(std::move(cb));
    visivel->OnEditValueChanged = [this](grid::TcxGridColumn* c) {
        Tv_SelecaoColunasCOL_BO_VISIVELPropertiesEditValueChanged(c);
    };
    Tv_SelecaoColunas->OptionsViewGroupByBox = false;
    Coluna(Tv_SelecaoColunas, "COL_ST_FIELD", 100, false, "COL_ST_FIELD");
    Coluna(Tv_SelecaoColunas, "COL_ST_NOMECAMPO", 122, true, "Campo");
    Coluna(Tv_SelecaoColunas, "COL_ST_DESCRICAO", 392, true, "Descrição");

    OnShow = [this](classes::TObject* s) { FormShow(s); };
    OnClose = [this](classes::TObject* s, ui::TCloseAction& a) { FormClose(s, a); };
    Bt_Ok->OnClick = [this](classes::TObject* s) { Bt_OkClick(s); };
    Bt_Cancelar->OnClick = [this](classes::TObject* s) { Bt_CancelarClick(s); };
    Cb_MarcaTodos->OnClick = [this](classes::TObject* s) { Cb_MarcaTodosClick(s); };

    // 1.
    Configuracoes = AOwner->CL_Config_;
    FonteDados = AFonteDados;
    NomeGrid = ANomeGrid;
    // "A" edits an existing entry read from the stream; "I" inserts a new one.
    Modo = Entrada ? QStringLiteral("A") : QStringLiteral("I");
    // 2. The grid itself becomes the preview.
    if ((GridCx = dynamic_cast<grid::TcxGrid*>(Grid))) {
        // The original parent is saved before reparenting, because the destructor and FormClose
        // use it to put the grid back.
        PaiOriginal = GridCx->Parent();
        GridCx->SetParent(Gb_ConfigTemp);
        if (Entrada && Conectado()) {
            try {
                // An empty stream or a grid without an active view keeps the grid's current layout
                // and leaves the title editable; filter state is restored only for the banded
                // view.
                if (Entrada->Size() > 0 && VistaAtiva(GridCx)) {
                    grid::TcxStoreOptions o;
                    o.CreateMissingItems = true;
                    o.Filter = dynamic_cast<TOxcxGridDBBandedTableView*>(VistaAtiva(GridCx)) != nullptr;
                    Entrada->SetPosition(0);
                    VistaAtiva(GridCx)->RestoreFromStream(*Entrada, QStringLiteral("AView"), o);
                    // The stream holds the view data followed by a short string with the title, as
                    // Bt_OkClick writes it; the title is read only if bytes remain.
                    Ed_Titulo->SetText(Entrada->Position() < Entrada->Size() ? LeShortString(*Entrada) : String());
                    // A saved entry keeps its title.
                    Ed_Titulo->SetEnabled(false);
                }
            } catch (...) {
                // The editor then starts from the grid's current layout.
            }
        }
    }
    // 3. The list grid: its entry is the XML document, whose title can change.
    if ((GridLista = dynamic_cast<TOxDBGrid*>(Grid))) {
        // Unlike the cx branch this one does not check the connection; its title stays editable
        // because the title is stored inside the XML.
        PaiOriginal = GridLista->Parent();
        GridLista->SetParent(Gb_ConfigTemp);
        if (Entrada && Entrada->Size() > 0) {
            try {
                // The whole stream is read as text from position 0 and decoded before it is
                // parsed.
                QByteArray bytes(static_cast<int>(Entrada->Size()), '\0');
                Entrada->SetPosition(0);
                Entrada->Read(bytes.data(), bytes.size());
                GridLista->LeXMLConfiguracao(rtl::DecodeText(bytes));
                Ed_Titulo->SetText(GridLista->Titulo);
            } catch (...) {
                // The editor then starts from the grid's current columns.
            }
        }
    }
    // 4.
    CarregaColunas();
}

// Prefers the cx grid; null when the grid was neither kind, in which case nothing was moved.
ui::TWinControl* TFormPropriedadesGridEd::gradeMovida() const {
    if (GridCx) return GridCx;
    return GridLista;
}

TFormPropriedadesGridEd::~TFormPropriedadesGridEd() {
    // The grid never stays inside a dialog that is going away.
    ui::TWinControl* g = gradeMovida();
    // Reparents only if FormClose has not already done it.
    if (g && PaiOriginal && g->Parent() != PaiOriginal) g->SetParent(PaiOriginal);
}

bool TFormPropriedadesGridEd::ColunaDisponivelParaConfiguracao(data::TField* Field) {
    static const QStringList classes{QStringLiteral("TOxMemoField"),  QStringLiteral("TOxStringField"),
                                     QStringLiteral("TOxSmallIntField"), QStringLiteral("TOxIntegerField"),
                                     QStringLiteral("TOxFloatField"), QStringLiteral("TOxDateTimeField")};
    // Fields of other classes are always offered; fields of the listed classes only when they are
    // TOxCampo with FilterVisible set. Class names are compared without case.
    if (!classes.contains(Field->ClassName(), Qt::CaseInsensitive)) return true;
    auto* c = dynamic_cast<TOxCampo*>(Field);
    return c && c->FilterVisible;
}

void TFormPropriedadesGridEd::CarregaColunas() {
    CL_Colunas_->Close();
    CL_Colunas_->CreateDataSet();
    Tv_SelecaoColunas->DataController().SetDataSource(Ds_Colunas_);
    data::TDataSet* ds = FonteDados ? FonteDados->DataSet() : nullptr;
    if (ds) {
        grid::TcxCustomGridView* v = VistaAtiva(GridCx);
        for (int i = 0; i < ds->Fields().Count(); ++i) {
            data::TField* f = ds->Fields()[i];
            // Fields whose display name contains an underscore are never offered.
            if (!ColunaDisponivelParaConfiguracao(f) || f->DisplayName().contains(QLatin1Char('_'))) continue;
            // For the list grid v is null, and visibility comes from VisivelNaLista instead of a
            // column.
            grid::TcxGridColumn* c = v ? v->ColumnByFieldName(f->FieldName()) : nullptr;
            String descricao = f->FieldName();
            const String classe = f->ClassName();
            // The description defaults to the field name; memo fields use ImpExpLabel and the
            // other listed classes use Hint.
            if (auto* ox = dynamic_cast<TOxCampo*>(f)) {
                if (classe == QLatin1String("TOxMemoField")) descricao = ox->ImpExpLabel;
                else if (classe == QLatin1String("TOxStringField") || classe == QLatin1String("TOxIntegerField") ||
                         classe == QLatin1String("TOxFloatField") || classe == QLatin1String("TOxSmallIntField") ||
                         classe == QLatin1String("TOxDateTimeField"))
                    descricao = ox->Hint;
            }
            CL_Colunas_->Append();
            bool visivel = c && c->Visible;
            if (GridLista) visivel = VisivelNaLista(GridLista, f);
            CL_Colunas_->FieldByName(kVisivel)->SetAsString(visivel ? QStringLiteral("S") : QStringLiteral("N"));
            CL_Colunas_->FieldByName(kCampo)->SetAsString(f->FieldName());
            CL_Colunas_->FieldByName(kNomeCampo)->SetAsString(f->DisplayName());
            CL_Colunas_->FieldByName(kDescricao)->SetAsString(descricao);
            CL_Colunas_->Post();
        }
    }
    CL_Colunas_->First();
    Tv_SelecaoColunas->DataController().Refresh();
}

void TFormPropriedadesGridEd::AplicaColunas() {
    // Posting a pending edit first makes the tick being edited count.
    if (CL_Colunas_->State() == data::dsEdit || CL_Colunas_->State() == data::dsInsert) CL_Colunas_->Post();
    // The focused field is remembered so that the cursor can be relocated after the walks below
    // move it.
    const String focado = CL_Colunas_->IsEmpty() ? String() : CL_Colunas_->FieldByName(kCampo)->AsString();
    grid::TcxCustomGridView* v = VistaAtiva(GridCx);
    CL_Colunas_->DisableControls();
    try {
        if (v) {
            v->BeginUpdate();
            for (CL_Colunas_->First(); !CL_Colunas_->Eof(); CL_Colunas_->Next()) {
                const String campo = CL_Colunas_->FieldByName(kCampo)->AsString();
                const bool marcado = CL_Colunas_->FieldByName(kVisivel)->AsString() == QLatin1String("S");
                // A field that already has a column only toggles it; a ticked field without a
                // column gets a new visible column captioned with its display name; an unticked
                // one without a column is ignored.
                if (grid::TcxGridColumn* c = v->ColumnByFieldName(campo)) {
                    c->Visible = marcado;
                } else if (marcado) {
                    grid::TcxGridColumn* n = v->CreateColumn();
                    n->SetFieldName(campo);
                    n->Caption = CL_Colunas_->FieldByName(kNomeCampo)->AsString();
                    n->Visible = true;
                }
            }
            v->EndUpdate();
        }
        // The list grid's selection is rebuilt from the ticked rows in dataset order, one
        // tab-joined line per field: name, display width, label, then "T" or "F" for read-only.
        // Ticked names not found in the source dataset are skipped.
        if (GridLista) {
            data::TDataSet* ds = FonteDados ? FonteDados->DataSet() : nullptr;
            QStringList lista;
            for (CL_Colunas_->First(); !CL_Colunas_->Eof(); CL_Colunas_->Next()) {
                if (CL_Colunas_->FieldByName(kVisivel)->AsString() != QLatin1String("S")) continue;
                data::TField* f = ds ? ds->FindField(CL_Colunas_->FieldByName(kCampo)->AsString()) : nullptr;
                if (!f) continue;
                lista << QStringList{f->FieldName(), QString::number(f->DisplayWidth()), f->DisplayLabel(),
                                     f->ReadOnly ? QStringLiteral("T") : QStringLiteral("F")}
                             .join(QLatin1Char('\t'));
            }
            GridLista->Selected = lista;
            GridLista->ApplySelected();
        }
    } catch (...) {
        // Controls are re-enabled before the failure is rethrown so the column grid keeps
        // repainting.
        CL_Colunas_->EnableControls();
        throw;
    }
    if (!focado.isEmpty()) CL_Colunas_->Locate(kCampo, rtl::Variant(focado));
    CL_Colunas_->EnableControls();
    Tv_SelecaoColunas->DataController().Refresh();
}

void TFormPropriedadesGridEd::Cb_MarcaTodosClick(classes::TObject*) {
    // Sets every row to the checkbox's state, restores the cursor, and only then applies the
    // result to the preview in one pass.
    const int atual = CL_Colunas_->RecNo();
    const String valor = Cb_MarcaTodos->Checked() ? QStringLiteral("S") : QStringLiteral("N");
    CL_Colunas_->DisableControls();
    for (CL_Colunas_->First(); !CL_Colunas_->Eof(); CL_Colunas_->Next()) {
        CL_Colunas_->Edit();
        CL_Colunas_->FieldByName(kVisivel)->SetAsString(valor);
        CL_Colunas_->Post();
    }
    if (atual > 0) CL_Colunas_->SetRecNo(atual);
    CL_Colunas_->EnableControls();
    AplicaColunas();
}

// Gathers every existing entry name and restores the list's cursor, so NovaEntrada can return a
// name not among them.
String TFormPropriedadesGridEd::ProximoNomeConfiguracao() {
    QStringList nomes;
    const int atual = Configuracoes->RecNo();
    Configuracoes->DisableControls();
    for (Configuracoes->First(); !Configuracoes->Eof(); Configuracoes->Next())
        nomes << Configuracoes->FieldByName(kNome)->AsString();
    if (atual > 0) Configuracoes->SetRecNo(atual);
    Configuracoes->EnableControls();
    return TConfiguracoesGrid(NomeGrid).NovaEntrada(nomes, false);
}

void TFormPropriedadesGridEd::Bt_OkClick(classes::TObject*) {
    const String titulo = Ed_Titulo->Text().trimmed();
    // Throwing keeps the dialog open with the title focused; only the trimmed title must be
    // non-empty.
    if (titulo.isEmpty()) {
        if (Ed_Titulo->CanFocus()) Ed_Titulo->SetFocus();
        throw rtl::Exception(QStringLiteral("É obrigatório informar o título da configuração."));
    }
    // Duplicates are checked only when inserting, comparing the untrimmed text exactly, and
    // therefore case-sensitively, with each stored title.
    if (Modo == QLatin1String("I") && Configuracoes->Active()) {
        bool repetido = false;
        const int atual = Configuracoes->RecNo();
        Configuracoes->DisableControls();
        for (Configuracoes->First(); !Configuracoes->Eof(); Configuracoes->Next())
            if (Configuracoes->FieldByName(kTitulo)->AsString() == Ed_Titulo->Text()) repetido = true;
        if (atual > 0) Configuracoes->SetRecNo(atual);
        Configuracoes->EnableControls();
        if (repetido) {
            if (Ed_Titulo->CanFocus()) Ed_Titulo->SetFocus();
            throw rtl::Exception(
                QStringLiteral("Já existe uma configuração com o título informado.\rPor favor escolha um nome diferente!"));
        }
    }
    if (CL_Colunas_->State() == data::dsEdit || CL_Colunas_->State() == data::dsInsert) CL_Colunas_->Post();
    rtl::TMemoryStream s;
    // For the list grid the stream holds UTF-8 XML with the title inside it; otherwise it holds
    // the view layout followed by the title as a short string, the form the constructor reads
    // back.
    if (GridLista) {
        GridLista->Titulo = Ed_Titulo->Text();
        const QByteArray xml = GridLista->GeraXMLConfiguracao().toUtf8();
        s.Write(xml.constData(), xml.size());
        s.Seek(0, rtl::soBeginning);
    } else {
        if (grid::TcxCustomGridView* v = VistaAtiva(GridCx)) ArmazenaLayoutEntrada(v, s);
        GravaShortString(s, Ed_Titulo->Text());
    }
    // Edit mode retitles the list's current row, the one focused when the editor was opened.
    // Insert appends a row under a fresh name, which then becomes the current row, so the save
    // below uses that row's name.
    if (Modo == QLatin1String("A")) {
        Configuracoes->Edit();
        Configuracoes->FieldByName(kTitulo)->SetAsString(Ed_Titulo->Text());
        Configuracoes->Post();
    } else {
        const String nome = ProximoNomeConfiguracao();
        Configuracoes->Append();
        Configuracoes->FieldByName(kNome)->SetAsString(nome);
        Configuracoes->FieldByName(kTitulo)->SetAsString(Ed_Titulo->Text());
        Configuracoes->Post();
        // The table view is given the new entry's name.
        if (auto* t = dynamic_cast<TOxCxGridDBTableView*>(VistaAtiva(GridCx))) t->ConfigNodeName = nome;
    }
    // Writes the stream under the name of the current row, whether it was edited or appended.
    TConfiguracoesGrid::GravaEntrada(Configuracoes->FieldByName(kNome)->AsString(), s);
    if (auto* lista = dynamic_cast<TFormPropriedadesGrid*>(Owner())) lista->Tv_ListaConfig->DataController().Refresh();
    SetModalResult(ui::mrOk);
}

void TFormPropriedadesGridEd::Bt_CancelarClick(classes::TObject*) {
    // Asks for confirmation only when the list has no entries; otherwise Cancel closes at once.
    const bool semLinhas = !Configuracoes->Active() || Configuracoes->IsEmpty();
    if (semLinhas &&
        MensagemDlg(QStringLiteral("Se a configuração não for salva a grid permanecerá com a configuração atual até que a "
                                   "tela seja fechada.\rQuando a tela for aberta novamente as configurações efetuadas "
                                   "terão sido perdidas.\r\rDeseja realmente cancelar?"),
                    tmConfirmar, {bmYes, bmNo}) != ui::mrYes)
        return;
    SetModalResult(ui::mrCancel);
}

void TFormPropriedadesGridEd::FormShow(classes::TObject*) {
    if (Ed_Titulo->CanFocus()) Ed_Titulo->SetFocus();
}

void TFormPropriedadesGridEd::FormClose(classes::TObject*, ui::TCloseAction&) {
    // Returns the grid to its parent as soon as the dialog closes, before the editor is destroyed.
    if (ui::TWinControl* g = gradeMovida(); g && PaiOriginal) g->SetParent(PaiOriginal);
}
