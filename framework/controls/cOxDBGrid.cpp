/*
 * Extends the data grid with title-click sorting, its own cell texts and cell editors, a
 * unique-key check on leaving a column, and a popup menu for export, print and saved column
 * layouts. Layouts are stored under a name built by MontaNomeConfiguracao from the owner and grid
 * names, so that call must run before any layout read or write. The first time a layout is
 * applied, a snapshot of the designed columns and fields is taken so that RestauraConfigOriginal
 * can return to it. configNodeName_ holds the entry now shown; saving writes to it, or asks for a
 * title and creates a new entry when it is empty.
 */
#include "cOxDBGrid.h"

#include "cOxConfigGrid.h"
#include "cOxDataControls.h"
#include "cOxDialogs.h"
#include "cxclasses/cxClasses.h"
#include "grid/cxGrid.h"
#include "uFormPropriedadesGrid.h"
#include "framework/services/cDbUtil.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cUtil.h"
#include "framework/services_ui/cUtilDialogos.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/uDM_OxReportAbs.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Shell.h"

#include <QFile>
#include <algorithm>
#include <QFontMetrics>

#include <cmath>

using namespace ui;
using namespace infopower;
using data::TDataSet;
using data::TField;
using rtl::String;

namespace {

// Her directory lists the entry: it is hers to write.
bool listadaParaUsuario(const TLayoutsGrid& l, const String& entrada) {
    // An entry counts only if it is in the user's group and its name matches case-insensitively;
    // it may sit in either list, so a common-list entry of another group does not count.
    const int g = TConfiguracoesGrid::GrupoUsuario();
    auto dela = [&](const TEntradaGrid& e) { return e.Grupo == g && e.Nome.compare(entrada, Qt::CaseInsensitive) == 0; };
    return std::any_of(l.Comuns.begin(), l.Comuns.end(), dela) || std::any_of(l.DoUsuario.begin(), l.DoUsuario.end(), dela);
}

// One function-local editor is shared by every grid; it stays empty until RegistraEditorRichGrid
// sets it, which is why DblClick tests it before calling.
TExibeEditorRich& editorRich() {
    static TExibeEditorRich editor;
    return editor;
}

// Memo fields are never sorted, and their cells show AsString rather than DisplayText.
bool EhMemo(const TField* f) {
    return f->DataType() == data::ftMemo || f->DataType() == data::ftFmtMemo || f->DataType() == data::ftWideMemo;
}

// These captions also serve as the keys itemMenu and SetHabilitaConfiguracao search for, so menu
// items are found by their text.
const char* const kExportarExcel = "Exportar para Excel";
const char* const kExportarHTML = "Exportar para HTML";
const char* const kConfiguracao = "Configuração";
const char* const kSalvarConfiguracao = "Salvar Configuração";
const char* const kImprimir = "Imprimir";
const char* const kConfigOriginal = "Config. Original";

// Converts the UTF-8 literals, some of which have accented letters, into String.
String U(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Replaces any editor registered before.
void RegistraEditorRichGrid(TExibeEditorRich Editor) { editorRich() = std::move(Editor); }

// ---------------------------------------------------------------- creation

TOxDBGrid::TOxDBGrid(classes::TComponent* AOwner) : TwwDBGrid(AOwner), orderFont_(new TFont) {
    TitleColor = clMenuBar;
    TitleFont()->Color = 0x800000;
    TitleFont()->Name = QStringLiteral("Tahoma");
    orderFont_->Color = 0xFFFFFF;
    // With the indicator column off, MouseUp needs no column offset; Loaded clears it again after
    // the streamed properties load.
    Options &= ~(dgConfirmDelete | dgIndicator);
    EditControlOptions |= ecoCheckboxSingleClick;
    MultiSelectOptions |= msoShiftSelect;

    // The grid's own commands, in the order the menu shows them.
    popup_ = new ToxPopupMenu(nullptr);
    // A "-" caption becomes a separator. A null action gives an item with no click handler;
    // "Configuração" gets its submenu later in MontaMenuConfiguracao.
    struct Comando { const char* caption; void (TOxDBGrid::*acao)(); };
    const Comando comandos[] = {
        {"-", nullptr}, {kConfiguracao, nullptr}, {"-", nullptr},
        {kExportarExcel, &TOxDBGrid::ExportaExcel}, {kExportarHTML, &TOxDBGrid::ExportaHTML}, {"-", nullptr},
        {kSalvarConfiguracao, &TOxDBGrid::SalvaConfiguracao}, {"-", nullptr}, {kImprimir, &TOxDBGrid::Imprime},
    };
    for (const Comando& c : comandos) {
        TNotifyEvent acao;
        // Binds the member-function pointer to this grid, so each item calls its command on the
        // grid that built the menu.
        if (c.acao) acao = [this, f = c.acao](classes::TObject*) { (this->*f)(); };
        popup_->Items()->Add(novoItem(U(c.caption), acao));
    }
    PopupMenu = popup_;
}

// Every item gets tag 1; separators and headings are passed an empty click handler.
TMenuItem* TOxDBGrid::novoItem(const String& caption, TNotifyEvent onClick) {
    auto* item = new TMenuItem(Application);
    item->Caption = caption;
    item->SetTag(1);
    item->OnClick = std::move(onClick);
    return item;
}

namespace {
// Walks from the last child back so the remaining indices stay valid. Each grandchild is freed
// before its parent is removed and deleted, so the whole subtree goes.
void LiberaItens(TMenuItem* item) {
    while (item->Count() > 0) {
        TMenuItem* filho = item->Items(item->Count() - 1);
        LiberaItens(filho);
        item->Remove(filho);
        delete filho;
    }
}
}  // namespace

TOxDBGrid::~TOxDBGrid() {
    // The designed layout is put back without recording it in the store (DoMenu false), and this
    // happens before the menu it marks is freed.
    RunGuarded(this, [this] { RestauraConfigOriginal(false); });
    // Detaches the menu only when it is still this grid's own, so a menu the form assigned later
    // is not touched.
    if (PopupMenu == popup_) PopupMenu = nullptr;
    LiberaItens(popup_->Items());
    delete popup_;
    delete orderFont_;
}

void TOxDBGrid::Loaded() {
    TwwDBGrid::Loaded();
    MemoAttributes |= mDisableDialog;
    Options &= ~dgIndicator;
    for (TFont* f : {Font(), TitleFont()}) {
        // Forms designed with the old default font get Tahoma at height -13 instead; other fonts
        // stay as designed.
        if (f->Name == QLatin1String("MS Sans Serif")) {
            f->Name = QStringLiteral("Tahoma");
            f->Height = -13;
        }
    }
    // Maps the old default title colours to the new ones the constructor uses; UpdatePeer then
    // applies the changes.
    if (TitleColor == clBtnFace) TitleColor = clMenuBar;
    if (TitleFont()->Color == clBlack) TitleFont()->Color = clWindowText;
    UpdatePeer();
}

// ---------------------------------------------------------------- sorting

void TOxDBGrid::MouseDown(Qt::MouseButton button, TShiftState shift, int X, int Y) {
    TwwDBGrid::MouseDown(button, shift, X, Y);
    // MouseUp sorts only when the button is released on this exact point, so dragging to resize or
    // move a column does not sort.
    mouseDown_ = QPoint(X, Y);
}

void TOxDBGrid::MouseUp(Qt::MouseButton button, TShiftState shift, int X, int Y) {
    TwwDBGrid::MouseUp(button, shift, X, Y);
    if (QPoint(X, Y) != mouseDown_ || !OrderByEnabled) return;
    const TGridCoord c = MouseCoord(X, Y);
    const int indicador = (Options & dgIndicator) ? 1 : 0;
    // Row 0 is the title row. With the indicator on, grid column 0 is the indicator, so a click at
    // X=3 sorts data column 2.
    if (c.Y != 0 || c.X < indicador) return;
    ordenaPorTitulo(shift, c.X - indicador);
}

void TOxDBGrid::ordenaPorTitulo(TShiftState shift, int coluna) {
    TDataSet* ds = DataSet();
    TField* campo = ColumnField(coluna);
    // Only an active dataset and a stored field can sort; calculated, lookup and memo fields are
    // ignored.
    if (!ds || !ds->Active() || !campo || campo->Calculated() || campo->Lookup() || EhMemo(campo)) return;
    Invalidate();
    const String nome = campo->FieldName().toUpper();
    auto* ox = dynamic_cast<TOxClientDataSet*>(ds);
    // A click without Shift, or any click on a dataset with IndiceOriginal set, leaves this field
    // as the only mark. Shift adds a new field, or removes one already marked unless it is the
    // last mark.
    if (!(shift & ssShift) || (ox && !ox->IndiceOriginal.isEmpty())) {
        marcas_ = QStringList{nome};
    } else if (!marcas_.contains(nome)) {
        marcas_ << nome;
    } else if (marcas_.size() > 1) {
        marcas_.removeAll(nome);
    }
    // A new field starts ascending, and the same field clicked again flips direction: NOME
    // ascending, NOME descending, then CODIGO ascending.
    ultimoAscendente_ = nome != ultimoCampo_ ? true : !ultimoAscendente_;
    ultimoCampo_ = nome;
    // The index call receives only the clicked field and its direction; marcas_ decides only which
    // titles DoCalcTitleAttributes paints.
    if (ox) DefineIndiceGrid(ox, campo->FieldName(), ultimoAscendente_);
}

void TOxDBGrid::DoCalcTitleAttributes(TField* field, TFont* font, TColor& color) {
    TwwDBGrid::DoCalcTitleAttributes(field, font, color);
    // Marks are stored in upper case, so the field name is upper-cased to match.
    if (field && marcas_.contains(field->FieldName().toUpper())) {
        color = oxOrderColor;
        font->Assign(orderFont_);
    }
}

// ---------------------------------------------------------------- cells

String TOxDBGrid::CellText(TField* field) const {
    if (!field) return String();
    // The text is built in order: memo or display text, then the boolean wording, then a display
    // item, then the OnBeforeDrawField event, each overriding what came before.
    String texto = EhMemo(field) ? field->AsString() : field->DisplayText();
    // A yes/no field without texts of its own reads as the suite's check boxes
    // and the grid's exports do.
    if (auto* logico = dynamic_cast<data::TBooleanField*>(field);
        logico && logico->DisplayValues.isEmpty() && !logico->IsNull() && !logico->OnGetText)
        texto = cx::cxGetResourceString(cx::TcxArea::Editors, logico->AsBoolean() ? QStringLiteral("True") : QStringLiteral("False"));
    String item;
    RetornaDisplayItemCampo(field, item);
    // A non-empty display item from RetornaDisplayItemCampo replaces any text built so far.
    if (!item.isEmpty()) texto = item;
    if (OnBeforeDrawField) OnBeforeDrawField(texto, field);
    return texto;
}

void TOxDBGrid::DoCalcCellColors(TField* field, TGridDrawState state, bool highlight, TFont* font, TBrush* brush) {
    // Cells with no field skip the base colour calculation.
    if (field) TwwDBGrid::DoCalcCellColors(field, state, highlight, font, brush);
}

void TOxDBGrid::DrawDataCell(TCanvas* canvas, const TRect& rect, TField* field, const String& text,
                             TGridDrawState state) {
    TwwDBGrid::DrawDataCell(canvas, rect, field, text, state);
    if (OnDrawDataCellProtegido) OnDrawDataCellProtegido(this, rect, field, state);
}

void TOxDBGrid::DblClick() {
    TwwDBGrid::DblClick();
    TField* campo = SelectedField();
    // The rich editor opens only for a memo field, when the grid is not view-only and an editor is
    // registered; OnAfterDblClick fires in every case.
    if (campo && EhMemo(campo) && !(MemoAttributes & mViewOnly) && editorRich())
        editorRich()(Owner(), DataSource(), campo);
    if (OnAfterDblClick) OnAfterDblClick(this);
}

// ---------------------------------------------------------------- cell editors

namespace {

bool EhInteiro(const TField* f) {
    switch (f->DataType()) {
        case data::ftSmallint: case data::ftInteger: case data::ftWord: case data::ftLargeint: case data::ftAutoInc:
            return true;
        default: return false;
    }
}

bool EhNumero(const TField* f) {
    switch (f->DataType()) {
        case data::ftFloat: case data::ftCurrency: case data::ftBCD: case data::ftFMTBcd: return true;
        default: return EhInteiro(f);
    }
}

// Decimal places of a number cell: none for integers; a float takes those of
// its display format (two without one), and never fewer than its value holds,
// so opening the cell does not round what is stored.
int CasasDecimais(TField* f) {
    // Example: format "#,##0.00" counts the two zeros after the point, giving 2; a value of 1.2345
    // prints as "1.2345000000", chops to "2345" and raises this to 4. "0.00 kg" also gives 2,
    // because counting stops at the blank.
    if (EhInteiro(f)) return 0;
    int casas = 2;
    if (auto* n = dynamic_cast<data::TNumericField*>(f)) {
        const int ponto = n->DisplayFormat.indexOf(QLatin1Char('.'));
        if (ponto >= 0) {
            int k = 0;
            for (int i = ponto + 1; i < n->DisplayFormat.size() && (n->DisplayFormat[i] == QLatin1Char('0') ||
                                                                     n->DisplayFormat[i] == QLatin1Char('#'));
                 ++i)
                ++k;
            casas = k;
        }
    }
    if (!f->IsNull()) {
        // The value prints with ten decimals, hence the cap of 10 at the end.
        String frac = QString::number(f->AsFloat(), 'f', 10).section(QLatin1Char('.'), 1);
        while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
        casas = std::max(casas, static_cast<int>(frac.size()));
    }
    return std::min(casas, 10);
}

// A date cell: a date field, or a date-and-time one (the server's DATE
// columns) whose value has no time of day, which the date edit would lose.
bool EhData(TField* f) {
    if (f->DataType() == data::ftDate) return true;
    if (f->DataType() != data::ftDateTime && f->DataType() != data::ftTimeStamp) return false;
    // A value of 45000.0 makes this a date cell; 45000.5 keeps a text edit, so the time is not
    // dropped. A null value counts as a date.
    return f->IsNull() || f->AsDateTime() == std::floor(f->AsDateTime());
}

}  // namespace

TWinControl* TOxDBGrid::CreateCellEditor(TField* campo) {
    // Boolean fields get no editor and use the grid's own check box.
    if (!campo || !DataSource() || campo->DataType() == data::ftBoolean) return nullptr;
    // The form owns them, as it owns the controls a designer places in a grid:
    // the record-modified message goes to it.
    classes::TComponent* dono = Owner();
    if (EhNumero(campo)) {
        auto* n = new TOxDBNumEdit(dono);
        // Decimal figures are set between BeginLoading and Loaded, as a streamed property would
        // be, and the editor is bound only afterwards.
        n->BeginLoading();
        n->SetDecimalFigures(CasasDecimais(campo));
        n->Loaded();
        n->SetDataSource(DataSource());
        n->SetDataField(campo->FieldName());
        return n;
    }
    TDBEdit* e = EhData(campo) ? static_cast<TDBEdit*>(new TOxDBDateEdit(dono)) : static_cast<TDBEdit*>(new TOxDBEdit(dono));
    e->BeginLoading();
    e->Loaded();
    e->SetDataSource(DataSource());
    e->SetDataField(campo->FieldName());
    return e;
}

void TOxDBGrid::CommitCellEditor(TWinControl* editor) {
    if (auto* n = dynamic_cast<TOxDBNumEdit*>(editor)) {
        // Only a number the user changed is written: a cell opened and left puts nothing in edit.
        TField* f = n->Field();
        // A null field is written only if the user typed non-blank text. A filled field is written
        // only when the value differs by FloatIgual: 10.5 left as 10.5 writes nothing, while 10.5
        // changed to 11 calls UpdateData.
        if (f && (f->IsNull() ? !n->Text().trimmed().isEmpty() && n->Modificado() : !FloatIgual(f->AsFloat(), n->Value())))
            n->UpdateData();
    } else if (auto* e = dynamic_cast<TDBEdit*>(editor)) {
        // Other editors push their text through their data link's UpdateRecord.
        e->DataLink().UpdateRecord();
    }
}

void TOxDBGrid::CancelCellEditor(TWinControl* editor) {
    // Unbound, its exit writes nothing.
    if (auto* n = dynamic_cast<ToxCustomDBNumEdit*>(editor)) n->SetDataSource(nullptr);
    else if (auto* e = dynamic_cast<TDBEdit*>(editor)) e->SetDataSource(nullptr);
}

// ---------------------------------------------------------------- columns, focus and keys

void TOxDBGrid::verificaChaveUnica() {
    auto* ox = dynamic_cast<TOxClientDataSet*>(DataSet());
    TField* campo = SelectedField();
    // The check needs a TOxClientDataSet with FieldUK set and a selected field.
    if (!ox || !campo || ox->FieldUK.isEmpty()) return;
    const QStringList uk = ox->FieldUK.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool nomeia = false;
    // FieldUK is a ";"-list whose names are trimmed and compared case-insensitively; "CODIGO;
    // CNPJ" covers a selected field named cnpj.
    for (const String& n : uk) nomeia = nomeia || n.trimmed().compare(campo->FieldName(), Qt::CaseInsensitive) == 0;
    // UKInValida is read from the field's own properties; when it is true the exception stops the
    // caller before the base class runs.
    if (nomeia && GetPropBoolean(campo, QStringLiteral("UKInValida")))
        throw EOxError(QStringLiteral("%1 %2 já está cadastrado.").arg(campo->DisplayLabel(), campo->AsString()));
}

void TOxDBGrid::ColExit() {
    // Checked before the base ColExit, so a duplicate key raises and OnAfterColExit does not fire.
    verificaChaveUnica();
    TwwDBGrid::ColExit();
    if (OnAfterColExit) OnAfterColExit(this);
}

void TOxDBGrid::ColEnter() {
    TwwDBGrid::ColEnter();
    if (OnAfterColEnter) OnAfterColEnter(this);
}

void TOxDBGrid::DoExit() {
    // Same check when focus leaves the grid, again before the base DoExit.
    verificaChaveUnica();
    TwwDBGrid::DoExit();
}

void TOxDBGrid::DoEnter() {
    TwwDBGrid::DoEnter();
    // The application hint is refreshed only when a data source is bound.
    if (DataSource()) ChamaOnHintAplicacao();
}

void TOxDBGrid::KeyPress(QChar& key) {
    // Each after-event runs once the base class is done, so the handler sees the key as the base
    // left it.
    TwwDBGrid::KeyPress(key);
    if (OnAfterKeyPress) OnAfterKeyPress(this, key);
}

void TOxDBGrid::KeyDown(int& key, TShiftState shift) {
    TwwDBGrid::KeyDown(key, shift);
    if (OnAfterKeyDown) OnAfterKeyDown(this, key, shift);
}

void TOxDBGrid::KeyUp(int& key, TShiftState shift) {
    TwwDBGrid::KeyUp(key, shift);
    if (OnAfterKeyUp) OnAfterKeyUp(this, key, shift);
}

// ---------------------------------------------------------------- data link

void TOxDBGrid::LinkActive(bool active) {
    TwwDBGrid::LinkActive(active);
    if (active) {
        // The snapshot is taken before the menu applies any default layout; otherwise the
        // "original" would record a saved layout.
        if (OxLoadBalance() && OxLoadBalance()->Connected && MontaNomeConfiguracao()) {
            if (!temFotografia()) tiraFotografia();
            MontaMenuConfiguracao();
        }
        // Once cleared, later activations skip the menu rebuild until EditaConfiguracao sets this
        // again.
        reconstroiMenu_ = false;
        return;
    }
    auto* ox = dynamic_cast<TOxClientDataSet*>(DataSet());
    // On deactivation, a single mark left by the last click is cleared when the dataset keeps no
    // CampoOrdenado.
    if (marcas_ == QStringList{ultimoCampo_} && ox && ox->CampoOrdenado.isEmpty()) {
        marcas_.clear();
        ultimoCampo_.clear();
    }
}

// ---------------------------------------------------------------- exports and print

void TOxDBGrid::ExportaExcel() { exporta(true); }
void TOxDBGrid::ExportaHTML() { exporta(false); }

void TOxDBGrid::exporta(bool excel) {
    const String extensaoProposta = excel ? QStringLiteral(".xls") : QStringLiteral(".html");
    ToxSaveDialog dlg(nullptr);
    dlg.Filter = excel ? QStringLiteral("Excel|*.xls") : QStringLiteral("HTML|*.html");
    dlg.InitialDir = QStringLiteral("Meus Documentos");
    dlg.FileName = Name() + extensaoProposta;
    if (!dlg.Execute()) return;
    const QStringList partes = dlg.Filter.split(QLatin1Char('|'));
    // For "Excel|*.xls" the split gives ["Excel", "*.xls"]; index 2*1-1=1 takes "*.xls", which
    // becomes ".xls". A bare "*." falls back to the extension the user typed.
    String extensao = partes.value(2 * std::max(dlg.FilterIndex, 1) - 1).remove(QLatin1Char('*'));
    if (extensao == QLatin1String(".")) extensao = rtl::ExtractFileExt(dlg.FileName);
    String arquivo = rtl::ChangeFileExt(dlg.FileName, extensao);

    String anterior, destino = arquivo;
    // For Excel, RedirecionaArquivoTemp may send the export to destino and fill anterior with the
    // chosen name; the file is moved there after export.
    if (excel) RedirecionaArquivoTemp(arquivo, anterior, destino);

    TDataSet* ds = DataSet();
    // Without a dataset the dialog has already run, but nothing is written.
    if (!ds) return;
    // A hidden suite grid over the same data writes the file, so both grid
    // families export through one piece of code.
    // The views and columns it makes belong to its owner, which frees them all.
    classes::TComponent dono(nullptr);
    // The hidden grid is owned by the stack component dono, which frees it and its views when the
    // function returns.
    grid::TcxGrid& oculto = *new grid::TcxGrid(&dono);
    oculto.SetName(Name());
    grid::TcxCustomGridView* vista = oculto.CreateView();
    const int larguraX = QFontMetrics(Font()->ToQFont()).horizontalAdvance(QLatin1Char('X'));
    for (int i = 0; i < ColumnCount(); ++i) {
        TField* f = ColumnField(i);
        if (!f) continue;
        grid::TcxGridColumn* c = vista->CreateColumn();
        c->SetFieldName(f->FieldName());
        // Widths are in pixels: an 'X' 7 pixels wide times a display width of 10 gives 70.
        // UseTFields decides whether the field's or the column's width is used.
        c->Width = larguraX * (UseTFields() ? f->DisplayWidth() : Column(i).DisplayWidth);
        c->Caption = f->DisplayName();
    }
    // Every record, walked without the form's scroll handler.
    const auto depoisRolar = ds->AfterScroll;
    // While the export walks every record, the scroll handler is removed and controls are
    // disabled; volta restores the bookmark if it is still valid, the controls and the handler, on
    // both the normal and the exception path.
    ds->AfterScroll = nullptr;
    const data::TBookmark marca = ds->GetBookmark();
    ds->DisableControls();
    auto volta = [&] {
        if (ds->BookmarkValid(marca)) ds->GotoBookmark(marca);
        ds->EnableControls();
        ds->AfterScroll = depoisRolar;
    };
    try {
        vista->DataController().SetDataSource(DataSource());
        if (excel)
            grid::ExportGridToExcel(destino, &oculto, true, true, true, QStringLiteral("xls"));
        else
            grid::ExportGridToHTML(destino, &oculto, true, true, QStringLiteral("html"));
        // The hidden view is unbound before volta moves the dataset back.
        vista->DataController().SetDataSource(nullptr);
    } catch (...) {
        volta();
        throw;
    }
    volta();
    // HTML files are not opened after export.
    if (!excel) return;
    String final = destino;
    if (!anterior.isEmpty()) {
        QFile::remove(anterior);
        // When the rename fails, the file written under the temporary name is the one opened.
        if (QFile::rename(destino, anterior)) final = anterior;
    }
    ShellOpen(final);
}

void TOxDBGrid::Imprime() {
    // Refreshes nomeBase_, which the print uses as its name.
    MontaNomeConfiguracao();
    ImprimeGridRelatorio(this, nomeBase_, Titulo);
}

// ---------------------------------------------------------------- layouts

bool TOxDBGrid::MontaNomeConfiguracao() {
    nomeBase_.clear();
    classes::TComponent* dono = Owner();
    if (!dono) return false;
    // Owner "FormCliente" with grid "Grid1" gives "FormCliente_Grid1". A TFormConsulta owner also
    // appends its dataset's name, so one such form keeps separate layouts per dataset.
    String nome = dono->Name() + QLatin1Char('_') + Name();
    if (dono->ClassName() == QLatin1String("TFormConsulta")) {
        if (!DataSet()) return false;
        nome += DataSet()->Name();
    }
    // nomeBase_ was cleared at the start, so a false return leaves it empty.
    nomeBase_ = nome;
    return true;
}

bool TOxDBGrid::temFotografia() const {
    // A snapshot exists once Selected held any text or at least one field was recorded.
    return !(colunasProjetadas_.join(QLatin1Char('\n')).isEmpty() && camposProjetados_.empty());
}

void TOxDBGrid::tiraFotografia() {
    colunasProjetadas_ = Selected;
    camposProjetados_.clear();
    if (TDataSet* ds = DataSet())
        for (int i = 0; i < ds->Fields().Count(); ++i) {
            TField* f = ds->Fields()[i];
            // Each field is stored as "NAME;True" or "NAME;False" together with its pointer, so
            // that RestauraConfigOriginal can restore both order and visibility.
            camposProjetados_.push_back(
                {f->FieldName() + (f->Visible ? QStringLiteral(";True") : QStringLiteral(";False")), f});
        }
}

TMenuItem* TOxDBGrid::itemMenu(const String& caption) const {
    // Searches only the top-level items, by caption, of whatever menu is currently assigned.
    if (!PopupMenu) return nullptr;
    TMenuItem* raiz = PopupMenu->Items();
    for (int i = 0; i < raiz->Count(); ++i)
        if (raiz->Items(i)->Caption == caption) return raiz->Items(i);
    return nullptr;
}

void TOxDBGrid::marcaSomente(TMenuItem* item) {
    if (TMenuItem* sub = itemMenu(U(kConfiguracao)))
        for (int i = 0; i < sub->Count(); ++i) sub->Items(i)->Checked = sub->Items(i) == item;
}

void TOxDBGrid::marcaOriginal() {
    TMenuItem* sub = itemMenu(U(kConfiguracao));
    TMenuItem* original = nullptr;
    for (int i = 0; sub && i < sub->Count(); ++i)
        if (sub->Items(i)->Caption == U(kConfigOriginal)) original = sub->Items(i);
    marcaSomente(original);
}

void TOxDBGrid::MontaMenuConfiguracao() {
    TMenuItem* sub = itemMenu(U(kConfiguracao));
    // Nothing happens unless a rebuild is pending and the submenu exists.
    if (!reconstroiMenu_ || !sub) return;
    TLayoutsGrid layouts;
    // Applies the default layout, or the designed one when there is none.
    auto aplicaPadrao = [&] {
        int grupo = 0;
        String entrada;
        // The store's default is used only when it is set, is not the kDefault marker,
        // configuration is enabled and the key splits; otherwise the designed layout comes back.
        if (!layouts.Default.isEmpty() && layouts.Default != TConfiguracoesGrid::kDefault && habilitaConfiguracao_ &&
            TConfiguracoesGrid::SeparaChave(layouts.Default, grupo, entrada)) {
            TMenuItem* escolhido = nullptr;
            for (int i = 0; i < sub->Count() && !layouts.TituloPadrao.isEmpty(); ++i)
                if (sub->Items(i)->Caption == layouts.TituloPadrao && sub->Items(i)->Enabled) escolhido = sub->Items(i);
            marcaSomente(escolhido);
            CarregaConfiguracao(grupo, entrada);
            configNodeName_ = entrada;
        } else {
            marcaOriginal();
            RestauraConfigOriginal(false);
            // No entry is worn (the one worn may just have been deleted): the next save asks a title.
            configNodeName_.clear();
            Titulo.clear();
        }
    };
    try {
        // Items and keys are cleared together, because each layout item's tag indexes chaves_.
        LiberaItens(sub);
        chaves_.clear();
        sub->Add(novoItem(QStringLiteral("Edição"), [this](classes::TObject*) { EditaConfiguracao(); }));
        sub->Add(novoItem(QStringLiteral("-")));
        sub->Add(novoItem(U(kConfigOriginal), [this](classes::TObject*) { RestauraConfigOriginal(true); }));
        layouts = TConfiguracoesGrid(nomeBase_).LeLayouts();
        for (const TEntradaGrid& e : layouts.Comuns) adicionaLayout(sub, QStringLiteral("Comum"), e.Titulo, e.Chave());
        for (const TEntradaGrid& e : layouts.DoUsuario)
            adicionaLayout(sub, QStringLiteral("Usuário"), e.Titulo, e.Chave());
    } catch (...) {
        // The default is applied even when reading the list fails, and the error is then rethrown.
        aplicaPadrao();
        throw;
    }
    aplicaPadrao();
}

TMenuItem* TOxDBGrid::adicionaLayout(TMenuItem* sub, const String& cabecalho, const String& titulo,
                                     const String& chave) {
    // The first entry of a list brings its separator and disabled heading.
    bool temCabecalho = false;
    for (int i = 0; i < sub->Count(); ++i)
        temCabecalho = temCabecalho || (!sub->Items(i)->Enabled && sub->Items(i)->Caption == cabecalho);
    if (!temCabecalho)
        for (const String& c : {QStringLiteral("-"), cabecalho}) {
            TMenuItem* h = novoItem(c);
            h->Enabled = false;
            sub->Add(h);
        }
    TMenuItem* item = novoItem(titulo);
    // The tag is the index of this entry's key in chaves_.
    item->SetTag(static_cast<int>(chaves_.size()));
    chaves_ << chave;
    item->OnClick = [this, item](classes::TObject*) { escolheLayout(item); };
    sub->Add(item);
    return item;
}

void TOxDBGrid::escolheLayout(TMenuItem* item) {
    marcaSomente(item);
    // QStringList::value gives an empty string for a tag outside the list, rather than failing.
    const String chave = chaves_.value(item->Tag());
    int grupo = 0;
    String entrada;
    if (!TConfiguracoesGrid::SeparaChave(chave, grupo, entrada)) return;
    CarregaConfiguracao(grupo, entrada);
    // A later save goes to the layout now worn, never over the one worn before.
    configNodeName_ = entrada;
    // Records the choice in the store once the name can be built.
    if (MontaNomeConfiguracao()) TConfiguracoesGrid(nomeBase_).EscolheLayout(chave);
}

void TOxDBGrid::CarregaConfiguracao(int Grupo, const String& Entrada) {
    if (!OxLoadBalance() || !OxLoadBalance()->Connected || !MontaNomeConfiguracao()) return;
    try {
        // Taken here too, so a layout applied before LinkActive can still be undone.
        if (!temFotografia()) tiraFotografia();
        rtl::TMemoryStream stream;
        TConfiguracoesGrid::LeEntrada(Grupo, Entrada.toUpper(), stream);
        // An empty stream changes nothing and does not notify the owner.
        if (stream.Size() > 0) {
            LeXMLConfiguracao(rtl::DecodeText(stream.Bytes()));
            if (auto* dono = dynamic_cast<IGradeLayoutAlterado*>(Owner())) dono->LayoutGridAlterado();
        }
    } catch (const rtl::Exception&) {
        // A layout that cannot be read or applied leaves the grid as it is.
    }
}

void TOxDBGrid::LeXMLConfiguracao(const String& Xml) {
    String titulo;
    QStringList campos;
    if (!LeEntradaLista(Xml.toUtf8(), titulo, campos)) return;
    // The title is taken even when the entry lists no fields.
    Titulo = titulo;
    const QStringList anterior = Selected;
    if (campos.isEmpty()) return;
    QStringList nova;
    for (const String& c : campos)
        if (c.contains(QLatin1Char(';'))) nova << String(c).replace(QLatin1Char(';'), QLatin1Char('\t'));
    if (CheckNewFields) {
        for (const String& linha : anterior) {
            const String campo = linha.section(QLatin1Char('\t'), 0, 0);
            bool existe = false;
            for (const String& n : nova)
                existe = existe || n.section(QLatin1Char('\t'), 0, 0).compare(campo, Qt::CaseInsensitive) == 0;
            // With CheckNewFields, columns shown before but missing from the layout are appended
            // at the end, so a field added after the layout was saved still appears.
            if (!existe) nova << linha;
        }
    }
    Selected = nova;
    ApplySelected();
}

String TOxDBGrid::GeraXMLConfiguracao() const {
    // At design time nothing is produced.
    if (HasState(classes::csDesigning)) return String();
    QStringList campos;
    if (UseTFields()) {
        for (int i = 0; i < ColumnCount(); ++i) {
            TField* f = ColumnField(i);
            const bool somenteLeitura = f->ReadOnly || Column(i).ReadOnly == QLatin1String("T");
            campos << QStringLiteral("%1;%2;%3;%4")
                          .arg(f->FieldName())
                          .arg(f->DisplayWidth())
                          .arg(f->DisplayLabel(), somenteLeitura ? QStringLiteral("T") : QStringLiteral("F"));
        }
    } else {
        for (const String& linha : Selected) {
            const QStringList p = linha.split(QLatin1Char('\t'));
            // Missing parts become empty strings, and a missing read-only flag becomes "F".
            campos << QStringList{p.value(0), p.value(1), p.value(2), p.size() > 3 ? p[3] : QStringLiteral("F")}
                          .join(QLatin1Char(';'));
        }
    }
    return rtl::DecodeText(MontaEntradaLista(Titulo, campos));
}

void TOxDBGrid::CriaEntradaConfiguracao(const String& TituloEntrada, String& Entrada) {
    // Asks the store for a new entry name under the given title.
    Entrada = TConfiguracoesGrid(nomeBase_).CriaEntradaPopup(TituloEntrada);
}

void TOxDBGrid::SalvaConfiguracao() {
    bool novaEntrada = false;
    // An entry her directory does not list (a common default, or one deleted)
    // is never written from here: the arrangement becomes her own entry.
    if (MontaNomeConfiguracao() && !listadaParaUsuario(TConfiguracoesGrid(nomeBase_).LeLayouts(), configNodeName_))
        configNodeName_.clear();
    // With no entry in use, the user names one; cancelling or giving a blank title saves nothing.
    if (configNodeName_.isEmpty()) {
        String resposta;
        if (!InputQueryCampos(QStringLiteral("Configuração da Grid"), QStringLiteral("Título da configuração:"),
                              String(), String(), 200, resposta) ||
            resposta.isEmpty())
            return;
        if (!MontaNomeConfiguracao()) return;
        String entrada;
        CriaEntradaConfiguracao(resposta, entrada);
        configNodeName_ = entrada;
        Titulo = resposta;
        novaEntrada = true;
    }
    if (!MontaNomeConfiguracao()) return;
    const QByteArray xml = GeraXMLConfiguracao().toUtf8();
    rtl::TMemoryStream stream;
    stream.Write(xml.constData(), xml.size());
    stream.Seek(0, rtl::soBeginning);
    // The grid's columns are written as XML to the entry in configNodeName_.
    TConfiguracoesGrid::GravaEntrada(configNodeName_, stream);
    // The new entry is listed, and worn, at once: it is already the user's default.
    if (TMenuItem* sub = novaEntrada ? itemMenu(U(kConfiguracao)) : nullptr)
        marcaSomente(adicionaLayout(sub, QStringLiteral("Usuário"), Titulo,
                                    TConfiguracoesGrid::Chave(TConfiguracoesGrid::GrupoUsuario(), configNodeName_)));
}

void TOxDBGrid::RestauraConfigOriginal(bool DoMenu) {
    if (colunasProjetadas_.isEmpty()) {
        // The grid showed its dataset's fields: their designed order and visibility.
        TDataSet* ds = DataSet();
        // Removing and re-adding each field in recorded order moves it to the end, so the fields
        // end up in their designed order with their designed visibility.
        for (const auto& [texto, campo] : camposProjetados_) {
            // At the first field no longer in the dataset, the loop stops and the fields after it
            // are not reordered.
            if (!ds || ds->Fields().IndexOf(campo) < 0) break;  // a field that left the dataset
            ds->Fields().Remove(campo);
            ds->Fields().Add(campo);
            campo->Visible = texto.contains(QStringLiteral(";True"));
        }
        if (!camposProjetados_.empty()) {
            // Emptying Selected makes the grid show the dataset's fields.
            Selected.clear();
            ApplySelected();
        }
    } else if (Parent()) {
        Selected = colunasProjetadas_;
        ApplySelected();
    }
    marcaOriginal();
    if (!DoMenu) return;
    // The designed layout belongs to no entry: the next save asks a title and makes a new one,
    // never writing over the layout worn before.
    configNodeName_.clear();
    Titulo.clear();
    // Records in the store that the original layout was chosen.
    if (MontaNomeConfiguracao()) TConfiguracoesGrid(nomeBase_).EscolheOriginal();
}

void TOxDBGrid::EditaConfiguracao() {
    classes::TComponent* dono = Owner();
    {
        // The dialog is scoped, so it is destroyed before the menu is rebuilt.
        TFormPropriedadesGrid f(dono, this, DataSource(), (dono ? dono->Name() : String()) + QLatin1Char('_') + Name());
        f.ShowModal();
    }
    // The menu follows the directory as the list left it, and the grid wears its default.
    reconstroiMenu_ = true;
    if (MontaNomeConfiguracao()) MontaMenuConfiguracao();
}

void TOxDBGrid::SetHabilitaConfiguracao(bool v) {
    if (v == habilitaConfiguracao_) return;
    habilitaConfiguracao_ = v;
    if (!PopupMenu) return;
    TMenuItem* raiz = PopupMenu->Items();
    for (int i = 0; i < raiz->Count(); ++i) {
        const String c = raiz->Items(i)->Caption;
        if (c == U(kConfiguracao) || c == U(kSalvarConfiguracao)) {
            raiz->Items(i)->Visible = v;
            // The separator just above each item is hidden or shown with it.
            if (i > 0 && raiz->Items(i - 1)->IsLine()) raiz->Items(i - 1)->Visible = v;
        }
    }
    if (!v) {
        TMenuItem* sub = itemMenu(U(kConfiguracao));
        bool temOriginal = false;
        for (int i = 0; sub && i < sub->Count(); ++i) temOriginal = temOriginal || sub->Items(i)->Caption == U(kConfigOriginal);
        // When configuration is turned off, the designed layout comes back, but only if the
        // submenu has already been built.
        if (temOriginal) RestauraConfigOriginal(false);
    }
}
