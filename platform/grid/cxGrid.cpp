/*
 * Shows a dataset in a grid: columns bound to fields by name, a data controller that copies every
 * held record into its own table and builds filtered, sorted and grouped display rows from that
 * copy, views that own the columns and save or restore their layout as XML, and a QTreeView window
 * that refills a QStandardItemModel from those rows. Data flows from the dataset through TDataLink
 * callbacks to the controller (releia, guarda, buildRows), then to the grid's LayoutChanged and
 * UpdatePeer. Focus flows both ways, through SetFocusedRowIndex and FocusChanged, and the grid's
 * enchendo_ flag stops each side from echoing the other. Header and footer menus are rebuilt on
 * every right-click, and their actions touch a column only while the active view still holds it.
 */
#include "cxGrid.h"
#include "MensagensGrade.h"

#include "cxclasses/cxClasses.h"
#include "data/DBClient.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QMap>
#include <QStandardItemModel>
#include <QTreeView>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace grid {

namespace {
// The suite's Boolean texts, as the resource table has them.
String TextoLogico(bool v) {
    // Boolean cells, check-box cells and yes/no summaries all use these texts, so they read alike.
    return cx::cxGetResourceString(cx::TcxArea::Editors, v ? QStringLiteral("True") : QStringLiteral("False"));
}
}  // namespace

// ---------------------------------------------------------------- columns

TcxGridColumn::TcxGridColumn(classes::TComponent* AOwner)
    : classes::TComponent(AOwner), properties_(std::make_unique<TcxTextEditProperties>()) {}

// The column leaves its view's list, so the view never keeps a pointer to a destroyed column; the
// view's destructor clears view_ in turn.
TcxGridColumn::~TcxGridColumn() {
    if (view_) {
        auto& v = view_->columns_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

// The column's position in its view's columns_, or -1 when it belongs to no view.
int TcxGridColumn::Index() const {
    if (!view_) return -1;
    const auto& v = view_->columns_;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

// The column is taken out first and the position clamped to the remaining count: with 3 other
// columns, 10 puts it last (3) and -2 puts it first (0).
void TcxGridColumn::SetIndex(int i) {
    if (!view_) return;
    auto& v = view_->columns_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    i = std::clamp(i, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + i, this);
}

void TcxGridColumn::SetFieldName(const String& n) {
    fieldName_ = n;
    Changed();
}

// Looked up by name in the controller's current dataset on each call; null with no view, an empty
// name or no dataset.
data::TField* TcxGridColumn::Field() const {
    if (!view_ || fieldName_.isEmpty()) return nullptr;
    data::TDataSet* ds = view_->DataController().DataSet();
    return ds ? ds->FindField(fieldName_) : nullptr;
}

void TcxGridColumn::SetProperties(std::unique_ptr<TcxCustomEditProperties> p) {
    properties_ = std::move(p);
    Changed();
}

// Summary is not listed here; StoreToStream adds it only when Options.Summaries is set.
QStringList TcxGridColumn::StoredProperties() const {
    return {QStringLiteral("Index"),     QStringLiteral("Visible"),    QStringLiteral("Width"),
            QStringLiteral("SortOrder"), QStringLiteral("SortIndex"),  QStringLiteral("GroupIndex"),
            QStringLiteral("Caption")};
}

// Unknown names give an empty Variant.
Variant TcxGridColumn::GetStoredValue(const String& n) const {
    if (n == QLatin1String("Index")) return Variant(Index());
    if (n == QLatin1String("Visible")) return Variant(Visible);
    if (n == QLatin1String("Width")) return Variant(Width);
    if (n == QLatin1String("SortOrder")) return Variant(static_cast<int>(SortOrder));
    if (n == QLatin1String("SortIndex")) return Variant(SortIndex);
    if (n == QLatin1String("GroupIndex")) return Variant(GroupIndex);
    if (n == QLatin1String("Caption")) return Variant(Caption);
    if (n == QLatin1String("Summary")) return Variant(static_cast<int>(FooterSummary));
    return Variant();
}

// Values arrive as text. Visible is true only for "True", "1" or "true"; the enums are clamped, so
// a SortOrder of "7" becomes 2 and a Summary of "-1" becomes 0; unknown names are ignored.
void TcxGridColumn::SetStoredValue(const String& n, const Variant& v) {
    const String t = rtl::VarToStr(v);
    if (n == QLatin1String("Index")) SetIndex(t.toInt());
    else if (n == QLatin1String("Visible")) Visible = t == QLatin1String("True") || t == QLatin1String("1") || t == QLatin1String("true");
    else if (n == QLatin1String("Width")) Width = t.toInt();
    else if (n == QLatin1String("SortOrder")) SortOrder = static_cast<TcxDataSortOrder>(std::clamp(t.toInt(), 0, 2));
    else if (n == QLatin1String("SortIndex")) SortIndex = t.toInt();
    else if (n == QLatin1String("GroupIndex")) GroupIndex = t.toInt();
    else if (n == QLatin1String("Caption")) Caption = t;
    else if (n == QLatin1String("Summary")) FooterSummary = static_cast<TcxSummaryKind>(std::clamp(t.toInt(), 0, 5));
}

// Check-box columns compare the value's text with ValueChecked's text, so a ValueChecked of "S"
// and a value "S" give the true text; native Booleans also read as those texts; any other value is
// its VarToStr.
String TcxGridColumn::DataText(int RecordIndex) const {
    String t;
    if (view_ && !fieldName_.isEmpty()) {
        const Variant v = view_->DataController().Value(RecordIndex, fieldName_);
        if (auto* cb = dynamic_cast<TcxCheckBoxProperties*>(properties_.get()))
            t = TextoLogico(rtl::VarToStr(v) == rtl::VarToStr(cb->ValueChecked));
        else if (v.VarType() == rtl::varBoolean)
            t = TextoLogico(v.AsBoolean());
        else
            t = rtl::VarToStr(v);
    }
    // OnGetDataText gets the last word, even for a column with no view or field, where it starts
    // from an empty text.
    if (OnGetDataText) OnGetDataText(const_cast<TcxGridColumn*>(this), RecordIndex, t);
    return t;
}

// Returns false and changes nothing unless the column is a check box, editing is allowed, the
// field exists and is writable, and the record index is within the dataset.
bool TcxGridColumn::ToggleCheckValue(int RecordIndex) {
    auto* cb = dynamic_cast<TcxCheckBoxProperties*>(properties_.get());
    if (!cb || !view_ || !view_->OptionsDataEditing) return false;
    data::TField* f = Field();
    data::TDataSet* ds = view_->DataController().DataSet();
    if (!f || !ds || !ds->Active() || RecordIndex < 0 || RecordIndex >= ds->RecordCount() || f->ReadOnly) return false;
    // The state is read from the controller's copy; a value equal to neither checked text counts
    // as unchecked, so the toggle writes ValueChecked.
    const bool marcado = rtl::VarToStr(view_->DataController().Value(RecordIndex, fieldName_)) ==
                         rtl::VarToStr(cb->ValueChecked);
    // RecNo is 1-based, so record index 4 is RecNo 5.
    ds->SetRecNo(RecordIndex + 1);
    ds->Edit();
    try {
        f->SetValue(marcado ? cb->ValueUnchecked : cb->ValueChecked);
        ds->Post();
    } catch (...) {
        // A failed set or post is cancelled, leaving the record as it was, before the exception
        // goes on.
        ds->Cancel();
        throw;
    }
    if (OnEditValueChanged) OnEditValueChanged(this);
    return true;
}

// ---------------------------------------------------------------- data controller

class TcxGridDataController::Ligacao : public data::TDataLink {
public:
    // Forwards the dataset link's notifications to the controller.
    explicit Ligacao(TcxGridDataController* c) : c_(c) {}

protected:
    void ActiveChanged() override { c_->DoActiveChanged(); }
    void DataSetChanged() override { c_->dadosAlterados(); }
    // A scroll changes only the current record, so only the focus is synced and nothing is read
    // again.
    void DataSetScrolled(int) override { c_->sincronizaFoco(); }
    void LayoutChanged() override { c_->Refresh(); }

private:
    TcxGridDataController* c_;
};

TcxGridDataController::TcxGridDataController(TcxCustomGridView* View)
    : view_(View), link_(std::make_unique<Ligacao>(this)) {}

TcxGridDataController::~TcxGridDataController() = default;

data::TDataSource* TcxGridDataController::DataSource() const { return link_->DataSource(); }

// updating_ is raised around SetDataSource so the link's own activation does not refresh;
// DoDataSourceChanged then refreshes once.
void TcxGridDataController::SetDataSource(data::TDataSource* ds) {
    ++updating_;  // the link's own activation is covered by the refresh below
    link_->SetDataSource(ds);
    --updating_;
    DoDataSourceChanged();
}

data::TDataSet* TcxGridDataController::DataSet() const { return link_->DataSet(); }

void TcxGridDataController::DoDataSourceChanged() { Refresh(); }

// Skipped while updating_ is raised; the matching EndUpdate refreshes instead.
void TcxGridDataController::DoActiveChanged() {
    if (updating_ == 0) Refresh();
}

void TcxGridDataController::SetGridMode(bool v) {
    DataModeGrid = v;
    Refresh();
}

// Works only in grid mode, with an active dataset in browse state; returns whether records were
// added.
bool TcxGridDataController::FetchMore(bool All) {
    data::TDataSet* ds = DataSet();
    // A record being edited is posted by the user, never by a fetch.
    if (!DataModeGrid || !ds || !ds->Active() || ds->State() != data::dsBrowse) return false;
    const int antes = ds->RecordCount();
    if (All) {
        ds->FetchAllRecords();
        // Nothing arrived, so nothing is rebuilt.
        if (ds->RecordCount() == antes) return false;
        Refresh();
        return true;
    }
    // The packet's arrival tells the link, which rebuilds the rows.
    auto* cds = dynamic_cast<data::TClientDataSet*>(ds);
    // Only a TClientDataSet can bring one more packet; success needs a non-empty packet and a
    // larger record count.
    return cds && cds->GetNextPacket() > 0 && ds->RecordCount() > antes;
}

// Each call undoes one level of updating_; the refresh runs only when the outermost level ends,
// and a call at 0 does nothing.
void TcxGridDataController::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0) Refresh();
}

// Copies every field of every record into Nomes and Registros, in field and record order; an
// absent or closed dataset leaves both empty.
bool TcxGridDataController::leRegistros(std::vector<String>& Nomes, std::vector<std::vector<Variant>>& Registros) const {
    data::TDataSet* ds = DataSet();
    // Always returns true.
    if (!ds || !ds->Active()) return true;
    // Out of grid mode every record is loaded; in it only those already held.
    if (!DataModeGrid) ds->FetchAllRecords();
    const int n = ds->Fields().Count();
    for (int i = 0; i < n; ++i) Nomes.push_back(ds->Fields()[i]->FieldName());
    const int total = ds->RecordCount();
    Registros.reserve(static_cast<size_t>(total));
    for (int r = 0; r < total; ++r) {
        std::vector<Variant> linha;
        linha.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) linha.push_back(ds->RecordValue(r, ds->Fields()[i]));
        Registros.push_back(std::move(linha));
    }
    return true;
}

// lendo_ is set while the dataset is read, so a Refresh or dadosAlterados reached during the read
// returns at once; it is cleared again on failure.
bool TcxGridDataController::releia() {
    lendo_ = true;
    std::vector<String> nomes;
    std::vector<std::vector<Variant>> registros;
    try {
        leRegistros(nomes, registros);
    } catch (...) {
        lendo_ = false;
        throw;
    }
    lendo_ = false;
    return guarda(nomes, registros);
}

// Rows are rebuilt even when guarda found the same data, because column sorting, grouping or the
// filter may be what changed.
void TcxGridDataController::Refresh() {
    if (lendo_) return;
    releia();
    buildRows();
    sincronizaFoco();
}

namespace {
// Same value of the same kind: a text "1" and the number 1 differ on screen.
bool mesmoValor(const Variant& a, const Variant& b) { return a.VarType() == b.VarType() && a == b; }
}  // namespace

// Compares the new copy with the held one field by field; when all are equal it returns false and
// geracao_ stays the same, otherwise the held copy is replaced and geracao_ counts up.
bool TcxGridDataController::guarda(std::vector<String>& Nomes, std::vector<std::vector<Variant>>& Registros) {
    bool iguais = Nomes == fieldNames_ && Registros.size() == records_.size();
    for (size_t r = 0; iguais && r < Registros.size(); ++r)
        for (size_t i = 0; iguais && i < Registros[r].size(); ++i) iguais = mesmoValor(Registros[r][i], records_[r][i]);
    // Geracao lets UpdatePeer tell whether record indexes kept from the last fill still name the
    // same records.
    if (iguais) return false;
    fieldNames_ = std::move(Nomes);
    records_ = std::move(Registros);
    ++geracao_;
    return true;
}

// Skipped while reading, while updating_ is raised, or while a record is being edited.
void TcxGridDataController::dadosAlterados() {
    if (lendo_ || updating_ > 0) return;
    data::TDataSet* ds = DataSet();
    // A record being edited shows once it is posted.
    if (ds && ds->Active() && ds->State() != data::dsBrowse) return;
    // Rows are rebuilt only when the data really changed; the focus is synced either way.
    if (releia()) buildRows();
    sincronizaFoco();
}

// Moves the focused row to the dataset's current record, but only in browse state.
void TcxGridDataController::sincronizaFoco() {
    data::TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->State() != data::dsBrowse) return;
    // RecNo 1 is record index 0; 0 or less means no current record.
    const int rec = ds->RecNo() - 1;
    if (rec < 0) return;
    // Already on that record: nothing to do. This is also why SetFocusedRowIndex moving the
    // dataset does not move the focus back through this path.
    if (focusedRow_ >= 0 && focusedRow_ < RowCount() && !Rows(focusedRow_).Group && Rows(focusedRow_).RecordIndex == rec)
        return;
    // The first data row showing the record takes the focus; a record filtered out or inside a
    // collapsed group leaves the focus where it was.
    for (int i = 0; i < RowCount(); ++i)
        if (!Rows(i).Group && Rows(i).RecordIndex == rec) {
            focusedRow_ = i;
            // The window follows only when this view is the active one.
            if (view_ && view_->Control() && view_->Control()->ActiveView() == view_) view_->Control()->FocusChanged();
            return;
        }
}

// Field names match without regard to case, through a linear search; an index out of range, or an
// unknown field, gives an empty Variant.
Variant TcxGridDataController::Value(int RecordIndex, const String& FieldName) const {
    if (RecordIndex < 0 || RecordIndex >= RecordCount()) return Variant();
    for (size_t i = 0; i < fieldNames_.size(); ++i)
        if (fieldNames_[i].compare(FieldName, Qt::CaseInsensitive) == 0) return records_[RecordIndex][i];
    return Variant();
}

// Builds the rows in a temporary controller with the same view, records and Filter but an empty
// collapsed_ list, so every group and record appears and this controller's rows, focus and
// collapsed state stay as they are.
std::vector<TcxRow> TcxGridDataController::AllRows() const {
    std::vector<TcxRow> r;
    // Rebuild with nothing collapsed, without touching the controller's state.
    TcxGridDataController copia(view_);
    copia.fieldNames_ = fieldNames_;
    copia.records_ = records_;
    copia.Filter = Filter;
    copia.buildRows();
    return copia.rows_;
}

// Rebuilds rows_ in three steps: filter the records, sort them by grouping and sorting columns,
// then walk them emitting group header rows and data rows.
void TcxGridDataController::buildRows() {
    rows_.clear();
    if (!view_) return;
    std::vector<int> recs;
    for (int i = 0; i < RecordCount(); ++i) {
        bool aceita = true;
        // A record stays only when every filter item's text equals the column's DataText, or the
        // raw value's text when no column has that field; so a check-box column filters on its
        // yes/no text.
        for (const TcxFilterItem& f : Filter) {
            TcxGridColumn* c = view_->ColumnByFieldName(f.FieldName);
            const String t = c ? c->DataText(i) : rtl::VarToStr(Value(i, f.FieldName));
            if (t != f.Value) aceita = false;
        }
        if (aceita) recs.push_back(i);
    }
    // Grouping columns are ordered by GroupIndex and sorted columns by SortIndex; stable sorts
    // keep view order for equal indexes.
    std::vector<TcxGridColumn*> grupos, ordem;
    for (int i = 0; i < view_->ColumnCount(); ++i) {
        TcxGridColumn* c = view_->Columns(i);
        if (c->GroupIndex >= 0) grupos.push_back(c);
        if (c->SortOrder != soNone) ordem.push_back(c);
    }
    std::stable_sort(grupos.begin(), grupos.end(), [](auto* a, auto* b) { return a->GroupIndex < b->GroupIndex; });
    // Compared with the last build so OnGroupingChanged fires only when the set or order of
    // grouping columns changed.
    const bool outroAgrupamento = grupos != grouping_;
    grouping_ = grupos;
    std::stable_sort(ordem.begin(), ordem.end(), [](auto* a, auto* b) { return a->SortIndex < b->SortIndex; });
    std::vector<std::pair<TcxGridColumn*, bool>> chaves;
    // Grouping columns come first as sort keys and run ascending unless soDescending, so an
    // unsorted grouping column still groups in ascending order.
    for (auto* g : grupos) chaves.push_back({g, g->SortOrder != soDescending});
    // Sorted columns that also group are left out, since they are already keys; the others run
    // ascending only for soAscending.
    for (auto* o : ordem)
        if (o->GroupIndex < 0) chaves.push_back({o, o->SortOrder == soAscending});
    // The stable sort keeps the dataset's order among records with equal keys.
    std::stable_sort(recs.begin(), recs.end(), [&](int a, int b) {
        for (auto& [c, asc] : chaves) {
            const int d = data::CompareValues(Value(a, c->FieldName()), Value(b, c->FieldName()));
            if (d != 0) return asc ? d < 0 : d > 0;
        }
        return false;
    });
    QStringList aberto;  // group keys open at each level
    for (int r : recs) {
        String chave;
        bool visivel = true;
        for (size_t n = 0; n < grupos.size(); ++n) {
            const String texto = grupos[n]->DataText(r);
            // The key holds every level's text so far, joined with a 0x1f separator: grouping by
            // two columns, values A then X give key "\x1fA\x1fX", so X under A and X under B
            // collapse independently.
            chave += QLatin1Char('\x1f') + texto;
            // A level whose key differs from the open one starts a new group: deeper open levels
            // are dropped and this key opened, and the header row takes the first record of the
            // group.
            if (aberto.size() <= static_cast<int>(n) || aberto[n] != chave) {
                while (aberto.size() > static_cast<int>(n)) aberto.removeLast();
                aberto << chave;
                // Groups are open unless their key is in collapsed_.
                const bool expandido = std::find(collapsed_.begin(), collapsed_.end(), chave) == collapsed_.end();
                if (visivel) {
                    TcxRow g;
                    g.Group = true;
                    g.Level = static_cast<int>(n);
                    g.RecordIndex = r;
                    g.Text = grupos[n]->Caption + QStringLiteral(" : ") + texto;
                    g.Key = chave;
                    g.Expanded = expandido;
                    rows_.push_back(g);
                }
                // Once any level is collapsed, deeper headers and the record itself are hidden.
                visivel = visivel && expandido;
            } else {
                // A record continuing a group that is already open inherits that group's collapsed
                // state.
                visivel = visivel && std::find(collapsed_.begin(), collapsed_.end(), chave) == collapsed_.end();
            }
        }
        if (visivel) {
            TcxRow d;
            d.Level = static_cast<int>(grupos.size());
            d.RecordIndex = r;
            rows_.push_back(d);
        }
    }
    // The focused row is clamped into the new row count; with no rows it becomes -1.
    if (focusedRow_ >= RowCount()) focusedRow_ = RowCount() - 1;
    if (focusedRow_ < 0 && RowCount() > 0) focusedRow_ = 0;
    // The grid refills its window from the new rows.
    if (view_->Control()) view_->Control()->LayoutChanged();
    if (outroAgrupamento && OnGroupingChanged) OnGroupingChanged(this);
}

// Counts the columns with GroupIndex of 0 or more, whatever their order.
int TcxGridDataController::GroupingCount() const {
    int n = 0;
    for (int i = 0; view_ && i < view_->ColumnCount(); ++i) n += view_->Columns(i)->GroupIndex >= 0 ? 1 : 0;
    return n;
}

// Forgetting every collapsed key opens all groups.
void TcxGridDataController::ExpandAll() {
    collapsed_.clear();
    buildRows();
}

// Uses AllRows, because rows_ lacks groups hidden inside collapsed parents, and every group key
// must be collected.
void TcxGridDataController::CollapseAll() {
    collapsed_.clear();
    for (const TcxRow& r : AllRows())
        if (r.Group) collapsed_.push_back(r.Key);
    buildRows();
}

// Every column leaves grouping at once, and the rows are rebuilt once.
void TcxGridDataController::ClearGrouping() {
    if (!view_) return;
    for (int i = 0; i < view_->ColumnCount(); ++i) view_->Columns(i)->GroupIndex = -1;
    buildRows();
}

// The row is clamped into range; with no rows the focus becomes -1.
void TcxGridDataController::SetFocusedRowIndex(int i) {
    if (RowCount() == 0) {
        focusedRow_ = -1;
        return;
    }
    focusedRow_ = std::clamp(i, 0, RowCount() - 1);
    data::TDataSet* ds = DataSet();
    const int rec = Rows(focusedRow_).RecordIndex;
    // A data row moves the dataset to its record; a group row moves the focus only.
    if (ds && ds->Active() && !Rows(focusedRow_).Group && rec >= 0 && rec < ds->RecordCount()) ds->SetRecNo(rec + 1);
    // The window follows only when this view is the active one.
    if (view_ && view_->Control() && view_->Control()->ActiveView() == view_) view_->Control()->FocusChanged();
}

// A group row reports the first record of its group, since buildRows gives group headers that
// record index.
int TcxGridDataController::FocusedRecordIndex() const {
    return focusedRow_ >= 0 && focusedRow_ < RowCount() ? Rows(focusedRow_).RecordIndex : -1;
}

// Does nothing when no data row shows the record, for example when it is filtered out or
// collapsed.
void TcxGridDataController::SetFocusedRecordIndex(int r) {
    for (int i = 0; i < RowCount(); ++i)
        if (!Rows(i).Group && Rows(i).RecordIndex == r) {
            SetFocusedRowIndex(i);
            return;
        }
}

// Runs over AllRows, so records in collapsed groups count while filtered-out ones do not. Example:
// values 2, 5, "x" and null give n 3, numeros 2, a sum of 7, an average of 3.5 and a count of 3.
Variant TcxGridDataController::Summary(const TcxGridColumn* c) const {
    std::vector<TcxRow> todas = AllRows();
    double soma = 0;
    int n = 0, numeros = 0;
    Variant menor, maior;
    for (const TcxRow& r : todas) {
        if (r.Group) continue;
        const Variant v = Value(r.RecordIndex, c->FieldName());
        if (v.IsEmptyOrNull()) continue;
        ++n;
        // Texts and yes/no values are counted and ordered, never added up.
        if (v.IsNumeric() && v.VarType() != rtl::varBoolean) {
            ++numeros;
            soma += v.AsDouble();
        }
        if (menor.IsEmptyOrNull() || data::CompareValues(v, menor) < 0) menor = v;
        if (maior.IsEmptyOrNull() || data::CompareValues(v, maior) > 0) maior = v;
    }
    switch (c->FooterSummary) {
        // A column with no values sums to 0; one holding only texts or yes/no values has no sum.
        case skSum: return numeros > 0 || n == 0 ? Variant(soma) : Variant();
        case skCount: return Variant(n);
        case skMin: return menor;
        case skMax: return maior;
        // The average divides by the numeric values only, not by n.
        case skAverage: return numeros > 0 ? Variant(soma / numeros) : Variant();
        default: return Variant();
    }
}

// No summary kind, or no column, gives an empty text.
String TcxGridDataController::SummaryText(const TcxGridColumn* c) const {
    if (!c || c->FooterSummary == skNone) return String();
    const Variant v = Summary(c);
    // A yes/no maximum or minimum reads as the cells do.
    if (v.VarType() == rtl::varBoolean) return TextoLogico(v.AsBoolean());
    return rtl::VarToStr(v);
}

// ---------------------------------------------------------------- views

TcxCustomGridView::TcxCustomGridView(classes::TComponent* AOwner) : classes::TComponent(AOwner) {}

// Columns outliving the view see no view from now on, and the grid drops the view from its list.
TcxCustomGridView::~TcxCustomGridView() {
    for (TcxGridColumn* c : columns_) c->view_ = nullptr;
    columns_.clear();
    if (grid_) grid_->Notification(this, classes::opRemove);
}

// The controller is created on first use, through the virtual CreateDataController.
TcxGridDataController& TcxCustomGridView::DataController() {
    if (!controller_) controller_ = CreateDataController();
    return *controller_;
}

std::unique_ptr<TcxGridDataController> TcxCustomGridView::CreateDataController() {
    return std::make_unique<TcxGridDataController>(this);
}

// Columns are owned by the view's Owner, not by the view; the view only lists them.
TcxGridColumn* TcxCustomGridView::CreateItem() { return new TcxGridColumn(Owner()); }
TcxGridColumn* TcxGridDBTableView::CreateItem() { return new TcxGridDBColumn(Owner()); }
TcxGridColumn* TcxGridDBBandedTableView::CreateItem() { return new TcxGridDBBandedColumn(Owner()); }

// Each new column is added at the end of the view's list.
TcxGridColumn* TcxCustomGridView::CreateColumn() {
    TcxGridColumn* c = CreateItem();
    c->view_ = this;
    columns_.push_back(c);
    // With free notification, a column destroyed elsewhere reaches Notification and is pruned from
    // columns_.
    FreeNotification(c);
    return c;
}

// Removes any destroyed component from columns_; components that are not columns match nothing
// there.
void TcxCustomGridView::Notification(classes::TComponent* c, classes::TOperation op) {
    classes::TComponent::Notification(c, op);
    if (op == classes::opRemove) columns_.erase(std::remove(columns_.begin(), columns_.end(), c), columns_.end());
}

TcxGridColumn* TcxCustomGridView::ColumnByFieldName(const String& f) const {
    for (TcxGridColumn* c : columns_)
        if (c->FieldName().compare(f, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

// Adds one column per dataset field with its label and visibility, then refreshes once; it adds to
// columns already present rather than replacing them.
void TcxCustomGridView::CreateAllItems() {
    data::TDataSet* ds = DataController().DataSet();
    if (!ds) return;
    for (int i = 0; i < ds->Fields().Count(); ++i) {
        data::TField* f = ds->Fields()[i];
        TcxGridColumn* c = CreateColumn();
        c->SetFieldName(f->FieldName());
        c->Caption = f->DisplayLabel();
        c->Visible = f->Visible;
        // With a view named "tv" and a field "ID" the column is named "tvID", but only when the
        // owner has no component with that name yet.
        if (!Name().isEmpty()) {
            const String nome = Name() + f->FieldName();
            if (!Owner() || !Owner()->FindComponent(nome)) c->SetName(nome);
        }
    }
    DataController().Refresh();
}

void TcxCustomGridView::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0) DataController().Refresh();
}

namespace {
// Marker that opens every stored layout, checked before anything else is read.
const QByteArray kMarca("OXCXGV1");
}

// Writes the marker, the XML size as 4 little-endian bytes, then XML: VIEW with a NAME, a COLUMN
// per column holding P elements keyed by N, and FILTER elements keyed by FIELD.
void TcxCustomGridView::StoreToStream(rtl::TStream& Stream, const String& StoreName, const TcxStoreOptions& Options) {
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("VIEW"));
    w.writeAttribute(QStringLiteral("NAME"), StoreName);
    for (TcxGridColumn* c : columns_) {
        w.writeStartElement(QStringLiteral("COLUMN"));
        w.writeAttribute(QStringLiteral("NAME"), c->Name());
        QStringList props = c->StoredProperties();
        // Summary is stored only when asked for, and restored only when asked for.
        if (Options.Summaries) props << QStringLiteral("Summary");
        for (const String& p : props) {
            w.writeStartElement(QStringLiteral("P"));
            w.writeAttribute(QStringLiteral("N"), p);
            w.writeCharacters(rtl::VarToStr(c->GetStoredValue(p)));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    if (Options.Filter)
        for (const TcxFilterItem& f : DataController().Filter) {
            w.writeStartElement(QStringLiteral("FILTER"));
            w.writeAttribute(QStringLiteral("FIELD"), f.FieldName);
            w.writeCharacters(f.Value);
            w.writeEndElement();
        }
    w.writeEndElement();
    w.writeEndDocument();
    const quint32 n = static_cast<quint32>(xml.size());
    Stream.WriteBytes(kMarca);
    // A size of 300 is written as bytes 0x2C, 0x01, 0x00, 0x00.
    const char tam[4] = {char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char((n >> 24) & 0xff)};
    Stream.WriteBuffer(tam, 4);
    Stream.WriteBytes(xml);
}

// Reads the whole block, then applies it only when the stored VIEW name equals StoreName; a wrong
// marker, a size past the stream's end, or bad XML raise EReadError.
void TcxCustomGridView::RestoreFromStream(rtl::TStream& Stream, const String& StoreName, const TcxStoreOptions& Options) {
    if (Stream.ReadBytes(kMarca.size()) != kMarca) throw rtl::EReadError(mensagens::Texto(mensagens::kLayoutInvalido));
    unsigned char tam[4];
    Stream.ReadBuffer(tam, 4);
    // The top byte is widened to quint32 before the shift by 24.
    const quint32 n = tam[0] | (tam[1] << 8) | (tam[2] << 16) | (quint32(tam[3]) << 24);
    // The stored size must fit in what is left of the stream.
    if (n > Stream.Size() - Stream.Position()) throw rtl::EReadError(mensagens::Texto(mensagens::kLayoutInvalido));
    const QByteArray xml = Stream.ReadBytes(n);
    QXmlStreamReader r(xml);
    struct Coluna {
        String nome;
        std::vector<std::pair<String, String>> props;
    };
    std::vector<Coluna> colunas;
    std::vector<TcxFilterItem> filtro;
    String nomeVista;
    // A P element seen before any COLUMN is ignored.
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == QLatin1String("VIEW")) nomeVista = r.attributes().value(QLatin1String("NAME")).toString();
        else if (r.name() == QLatin1String("COLUMN")) colunas.push_back({r.attributes().value(QLatin1String("NAME")).toString(), {}});
        else if (r.name() == QLatin1String("P") && !colunas.empty()) {
            const String p = r.attributes().value(QLatin1String("N")).toString();
            colunas.back().props.push_back({p, r.readElementText()});
        } else if (r.name() == QLatin1String("FILTER")) {
            const String f = r.attributes().value(QLatin1String("FIELD")).toString();
            filtro.push_back({f, r.readElementText()});
        }
    }
    if (r.hasError()) throw rtl::EReadError(mensagens::Texto(mensagens::kLayoutInvalidoMotivo).arg(r.errorString()));
    if (nomeVista != StoreName) return;  // stored for another view
    // Grouped between BeginUpdate and EndUpdate so the view refreshes once at the end.
    BeginUpdate();
    std::vector<std::pair<TcxGridColumn*, int>> indices;
    // Columns are matched by name without regard to case, the last match winning; then by a
    // DataBinding.FieldName entry; then, only with CreateMissingItems, a new column is made.
    for (const Coluna& c : colunas) {
        TcxGridColumn* col = nullptr;
        for (TcxGridColumn* x : columns_)
            if (!c.nome.isEmpty() && x->Name().compare(c.nome, Qt::CaseInsensitive) == 0) col = x;
        if (!col) {
            // A column named differently may still be bound to the same field.
            for (const auto& [p, v] : c.props)
                if (p == QLatin1String("DataBinding.FieldName") && !v.isEmpty()) col = ColumnByFieldName(v);
        }
        if (!col) {
            if (!Options.CreateMissingItems) continue;
            col = CreateColumn();
            if (!c.nome.isEmpty() && (!Owner() || !Owner()->FindComponent(c.nome))) col->SetName(c.nome);
        }
        // Index entries are held back so every column's position is set after all others exist.
        for (const auto& [p, v] : c.props) {
            if (p == QLatin1String("Index")) {
                indices.push_back({col, v.toInt()});
                continue;
            }
            if (p == QLatin1String("Summary") && !Options.Summaries) continue;
            col->SetStoredValue(p, Variant(v));
        }
    }
    // Positions are applied in ascending stored order so one insert does not push aside a column
    // placed before it: stored 2, 0 and 1 are applied as 0, 1, 2.
    std::stable_sort(indices.begin(), indices.end(), [](auto& a, auto& b) { return a.second < b.second; });
    for (auto& [col, i] : indices) col->SetIndex(i);
    // The filter is replaced as a whole, even with an empty list.
    if (Options.Filter) DataController().Filter = filtro;
    EndUpdate();
}

// Copies Source's layout and filter through a memory stream: the target gets, position by
// position, columns bound to the source's fields, then the stored settings are restored onto them.
void TcxCustomGridView::AssignSettings(TcxCustomGridView* Source) {
    rtl::TMemoryStream s;
    TcxStoreOptions o;
    o.Filter = true;
    o.CreateMissingItems = true;
    Source->StoreToStream(s, QStringLiteral("Copy"), o);
    // Target columns beyond the source's count are left as they are.
    for (int i = 0; i < Source->ColumnCount(); ++i) {
        TcxGridColumn* src = Source->Columns(i);
        TcxGridColumn* c = i < ColumnCount() ? Columns(i) : CreateColumn();
        c->SetFieldName(src->FieldName());
    }
    s.SetPosition(0);
    // Columns of the copy carry no names: match them by field.
    RestoreFromStream(s, QStringLiteral("Copy"), o);
}

// Actions 0 to 5 focus the first row, one page back, one row back, one row on, one page on, and
// the last row; SetFocusedRowIndex clamps, so row 3 with PageSize 10 going back lands on row 0.
void TcxCustomGridView::DoNavigatorAction(int Action) {
    TcxGridDataController& dc = DataController();
    const int atual = dc.FocusedRowIndex();
    switch (Action) {
        case 0: dc.SetFocusedRowIndex(0); break;
        case 1: dc.SetFocusedRowIndex(atual - PageSize); break;
        case 2: dc.SetFocusedRowIndex(atual - 1); break;
        // Past the rows held, grid mode asks the dataset for more.
        case 3:
        case 4: {
            const int alvo = atual + (Action == 3 ? 1 : PageSize);
            // In grid mode, packets are fetched until the target row exists or nothing more
            // arrives.
            while (alvo >= dc.RowCount() && dc.FetchMore()) {
            }
            dc.SetFocusedRowIndex(alvo);
            break;
        }
        // Every record is fetched first so the last row is the dataset's last.
        case 5:
            dc.FetchMore(true);
            dc.SetFocusedRowIndex(dc.RowCount() - 1);
            break;
        default: break;
    }
}

// A click on a sortable column makes its sort ascending unless it already was, in which case it
// becomes descending, and makes it the only sorted column.
void TcxCustomGridView::DoColumnHeaderClick(TcxGridColumn* Column) {
    const bool ordena = Column && Column->OptionsSorting;
    if (ordena) {
        Column->SortOrder = Column->SortOrder == soAscending ? soDescending : soAscending;
        // Grouped columns keep their sort order, since it orders their groups.
        for (TcxGridColumn* c : columns_)
            if (c != Column && c->GroupIndex < 0) c->SortOrder = soNone;
        Column->SortIndex = 0;
        DataController().Refresh();
    }
    // OnColumnHeaderClick fires even for columns that do not sort; OnSortingChanged fires only
    // when the sort changed.
    if (OnColumnHeaderClick) OnColumnHeaderClick(this, Column);
    if (ordena && OnSortingChanged) OnSortingChanged(this);
}

// The footer shows when it is switched on or when any visible column has a summary kind.
bool TcxCustomGridView::FooterShown() const {
    if (OptionsViewFooter) return true;
    for (TcxGridColumn* c : columns_)
        if (c->FooterSummary != skNone && c->Visible) return true;
    return false;
}

namespace {
// Visible columns that do not group, in view order, which is also the order of the window's model
// columns, so header section i is element i.
std::vector<TcxGridColumn*> ColunasNaTela(const TcxCustomGridView* v) {
    std::vector<TcxGridColumn*> r;
    for (int i = 0; v && i < v->ColumnCount(); ++i)
        if (v->Columns(i)->Visible && v->Columns(i)->GroupIndex < 0) r.push_back(v->Columns(i));
    return r;
}
}  // namespace

// Moves a column among those on screen; both indexes count on-screen columns only, and
// out-of-range or equal indexes do nothing.
void TcxCustomGridView::MoveVisibleColumn(int From, int To) {
    std::vector<TcxGridColumn*> vis = ColunasNaTela(this);
    const int n = static_cast<int>(vis.size());
    if (From < 0 || From >= n || To < 0 || To >= n || From == To) return;
    TcxGridColumn* c = vis[static_cast<size_t>(From)];
    vis.erase(vis.begin() + From);
    vis.insert(vis.begin() + To, c);
    columns_.erase(std::remove(columns_.begin(), columns_.end(), c), columns_.end());
    // Hidden and grouped columns keep their places: c goes just before the
    // column now shown after it, or just after the one shown before it.
    auto pos = To + 1 < n ? std::find(columns_.begin(), columns_.end(), vis[static_cast<size_t>(To) + 1])
                          : std::find(columns_.begin(), columns_.end(), vis[static_cast<size_t>(To) - 1]) + 1;
    // Example: with columns A, hidden H, B and C, moving A from 0 to 2 gives H, B, C, A; moving C
    // from 2 to 0 gives C, A, H, B.
    columns_.insert(pos, c);
    if (grid_ && grid_->ActiveView() == this) grid_->LayoutChanged();
}

// Does nothing when the column is already in the requested state.
void TcxCustomGridView::GroupByColumn(TcxGridColumn* Column, bool Group) {
    if (!Column || (Column->GroupIndex >= 0) == Group) return;
    if (Group) {
        int ultimo = -1;
        // A new grouping column goes after the others: with group indexes 0 and 1 in use it gets
        // 2.
        for (TcxGridColumn* c : columns_) ultimo = std::max(ultimo, c->GroupIndex);
        Column->GroupIndex = ultimo + 1;
    } else {
        // Later levels move up to close the gap: with 0, 1 and 2, removing 1 turns 2 into 1.
        const int saiu = Column->GroupIndex;
        Column->GroupIndex = -1;
        for (TcxGridColumn* c : columns_)
            if (c->GroupIndex > saiu) --c->GroupIndex;
    }
    DataController().Refresh();
}

// ---------------------------------------------------------------- registry

namespace {
// A function-local static, so the map exists on first use whatever the order in which static
// objects are initialized.
QMap<String, TcxGridViewFactory>& Registro() {
    static QMap<String, TcxGridViewFactory> r;
    return r;
}
}  // namespace

// A second registration under the same name replaces the first.
void RegisterGridView(const String& Name, TcxGridViewFactory Factory) { Registro().insert(Name, std::move(Factory)); }
void UnregisterGridView(const String& Name) { Registro().remove(Name); }
// An unknown name gives an empty factory.
TcxGridViewFactory FindGridView(const String& Name) { return Registro().value(Name); }

// ---------------------------------------------------------------- grid

TcxGrid::TcxGrid(classes::TComponent* AOwner) : ui::TWinControl(AOwner) { SetBounds(0, 0, 250, 200); }

// The views outlive the grid without a pointer back to it.
TcxGrid::~TcxGrid() {
    for (TcxCustomGridView* v : views_) v->grid_ = nullptr;
}

TcxCustomGridView* TcxGrid::CreateDefaultView() { return new TcxGridDBTableView(Owner()); }

TcxCustomGridView* TcxGrid::CreateView() {
    TcxCustomGridView* v = CreateDefaultView();
    AddView(v);
    return v;
}

// The view added last becomes the active one, and the window is refilled for it.
void TcxGrid::AddView(TcxCustomGridView* View) {
    View->grid_ = this;
    views_.push_back(View);
    active_ = View;
    LayoutChanged();
}

void TcxGrid::Notification(classes::TComponent* c, classes::TOperation op) {
    ui::TWinControl::Notification(c, op);
    if (op != classes::opRemove) return;
    views_.erase(std::remove(views_.begin(), views_.end(), c), views_.end());
    // When the active view goes, the last remaining view becomes active, or none.
    if (active_ == c) active_ = views_.empty() ? nullptr : views_.back();
    if (popup_ == c) popup_ = nullptr;
}

// Returns true when the grid's own popup menu should show; a handler that sets handled suppresses
// it.
bool TcxGrid::DoContextPopup(QPoint MousePos) {
    bool handled = false;
    if (OnContextPopup) OnContextPopup(this, MousePos, handled);
    return !handled;
}

// Null for a section outside the active view's on-screen columns, or with no active view.
TcxGridColumn* TcxGrid::colunaDaSecao(int Secao) const {
    const std::vector<TcxGridColumn*> vis = ColunasNaTela(active_);
    return Secao >= 0 && Secao < static_cast<int>(vis.size()) ? vis[static_cast<size_t>(Secao)] : nullptr;
}

namespace {
// Menus built per right-click by the platform menu of each grid.
std::vector<TcxGridPopupMenu*>& MenusDeGrade() {
    static std::vector<TcxGridPopupMenu*> m;
    return m;
}
}  // namespace

// The first registered menu whose Grid is this grid, or null.
TcxGridPopupMenu* TcxGrid::GridPopupMenu() const {
    for (TcxGridPopupMenu* m : MenusDeGrade())
        if (m->Grid == this) return m;
    return nullptr;
}

// Headers that draw their column's glyph where the column aligns it.
class CabecalhoGrade : public QHeaderView {
public:
    CabecalhoGrade(QWidget* pai, TcxGrid* g) : QHeaderView(Qt::Horizontal, pai), grade_(g) {
        // As a tree view's own header.
        setStretchLastSection(true);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    // Paints the section as the style does, then the column's HeaderGlyph, if it has one, on top.
    void paintSection(QPainter* p, const QRect& r, int secao) const override {
        // The style leaves an empty clip behind: the glyph is drawn with the painter as it was.
        p->save();
        QHeaderView::paintSection(p, r, secao);
        p->restore();
        const TcxGridColumn* c = grade_->colunaDaSecao(secao);
        if (!c || c->HeaderGlyph.isNull()) return;
        const QSize t = c->HeaderGlyph.size();
        int x = r.left() + 4;
        // Example: a section at 100, 80 wide, with a 16-pixel glyph: centred at 132, right-aligned
        // at 179 - 4 - 16 = 159, otherwise at 104.
        if (c->HeaderGlyphAlignmentHorz & Qt::AlignHCenter) x = r.left() + (r.width() - t.width()) / 2;
        else if (c->HeaderGlyphAlignmentHorz & Qt::AlignRight) x = r.right() - 4 - t.width();
        p->drawImage(QPoint(x, r.top() + (r.height() - t.height()) / 2), c->HeaderGlyph);
    }

private:
    TcxGrid* grade_;
};

// The grid's window: the rows with their headers, the group-by box above the
// headers and the footer of summaries under the rows. What the user does
// there (a right-click, a border or header dragged, a header dropped on the
// box, a check cell clicked or given Space) goes to the grid's view.
class TcxGridSite : public QTreeView {
public:
    TcxGridSite(QWidget* pai, TcxGrid* g);

    // The box above the headers.
    class Caixa : public QWidget {
    public:
        Caixa(TcxGridSite* s) : QWidget(s), site_(s) {}
        // Grouped columns as the box draws them, left to right.
        std::vector<std::pair<TcxGridColumn*, QRect>> Itens() const {
            std::vector<std::pair<TcxGridColumn*, QRect>> r;
            TcxCustomGridView* v = site_->grade_->ActiveView();
            if (!v) return r;
            std::vector<TcxGridColumn*> g;
            for (int i = 0; i < v->ColumnCount(); ++i)
                if (v->Columns(i)->GroupIndex >= 0) g.push_back(v->Columns(i));
            std::stable_sort(g.begin(), g.end(), [](auto* a, auto* b) { return a->GroupIndex < b->GroupIndex; });
            // Chips start 6 pixels in, are the caption's width plus 16, and leave 6 between them:
            // captions 40 and 30 wide give chips at 6 and 68.
            int x = 6;
            const QFontMetrics fm(font());
            for (TcxGridColumn* c : g) {
                const int w = fm.horizontalAdvance(c->Caption) + 16;
                r.push_back({c, QRect(x, 5, w, height() - 10)});
                x += w + 6;
            }
            return r;
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), palette().color(QPalette::Dark));
            const auto itens = Itens();
            if (itens.empty()) {
                p.setPen(palette().color(QPalette::BrightText));
                p.drawText(rect().adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           cx::cxGetResourceString(cx::TcxArea::Grid,
                                                   QStringLiteral("Drag a column header here to group by that column")));
                return;
            }
            for (const auto& [c, r] : itens) {
                p.fillRect(r, palette().color(QPalette::Button));
                p.setPen(palette().color(QPalette::Shadow));
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.setPen(palette().color(QPalette::ButtonText));
                p.drawText(r, Qt::AlignCenter, c->Caption);
            }
        }
        // A right-click on a chip opens the header menu for that grouping column; elsewhere in the
        // box nothing happens.
        void contextMenuEvent(QContextMenuEvent* e) override {
            for (const auto& [c, r] : Itens())
                if (r.contains(e->pos())) {
                    site_->menuCabecalho(c, e->globalPos());
                    return;
                }
        }

    private:
        TcxGridSite* site_;
    };

    // The footer: one cell of summary under each header.
    class Rodape : public QWidget {
    public:
        Rodape(TcxGridSite* s) : QWidget(s), site_(s) {}

    protected:
        // Draws the summary of each on-screen column right-aligned under its header section.
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), palette().color(QPalette::Button));
            TcxCustomGridView* v = site_->grade_->ActiveView();
            if (!v) return;
            QHeaderView* h = site_->header();
            for (int i = 0; i < h->count(); ++i) {
                TcxGridColumn* c = site_->grade_->colunaDaSecao(i);
                String texto;
                // Nothing may leave a paint handler: a summary that cannot be worked out shows blank.
                try {
                    if (c) texto = v->DataController().SummaryText(c);
                } catch (const std::exception&) {
                    texto.clear();
                }
                // Positions come from the header's viewport, so cells stay under their headers
                // when scrolled sideways.
                const QRect r(h->sectionViewportPosition(i), 2, h->sectionSize(i), height() - 4);
                if (texto.isEmpty()) continue;
                p.setPen(palette().color(QPalette::Shadow));
                p.drawRect(r.adjusted(1, 0, -2, -1));
                p.setPen(palette().color(QPalette::ButtonText));
                p.drawText(r.adjusted(3, 0, -5, 0), Qt::AlignVCenter | Qt::AlignRight, texto);
            }
        }
        // A right-click opens the footer menu for the column under the pointer.
        void contextMenuEvent(QContextMenuEvent* e) override {
            QHeaderView* h = site_->header();
            TcxGridColumn* c = site_->grade_->colunaDaSecao(h->logicalIndexAt(e->pos().x()));
            if (!c) return;
            site_->entra();
            if (TcxGridPopupMenu* m = site_->grade_->GridPopupMenu()) m->ShowFooterMenu(c, e->globalPos());
        }

    private:
        TcxGridSite* site_;
    };

    // The right-click on a header: the grid is entered, then its header menu shows.
    void menuCabecalho(TcxGridColumn* c, QPoint global) {
        // Enters the grid first, then shows the header menu when a grid menu is registered for
        // this grid.
        entra();
        if (TcxGridPopupMenu* m = grade_->GridPopupMenu()) m->ShowHeaderMenu(c, global);
    }
    // The click that lands in the grid enters it.
    void entra() {
        // Enters the grid: the site takes focus, or DoEnter runs at once when the focus did not
        // arrive.
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        // A window not yet active delivers the focus later; the grid is entered now.
        if (!hasFocus()) ui::RunGuarded(grade_, [&] { grade_->DoEnter(); });
    }
    // Shows or hides the box and footer for the active view's options, lays them out again, and
    // repaints them.
    void Atualiza() {
        caixa_->setVisible(grade_->ActiveView() && grade_->ActiveView()->OptionsViewGroupByBox);
        rodape_->setVisible(grade_->ActiveView() && grade_->ActiveView()->FooterShown());
        updateGeometries();
        caixa_->update();
        rodape_->update();
    }

protected:
    // Re-entered calls return at once, since setViewportMargins below can lay the view out again.
    void updateGeometries() override {
        if (ajustando_) return;
        ajustando_ = true;
        const int topo = verticalScrollBar()->value();
        QTreeView::updateGeometries();
        const int hc = header()->isHidden() ? 0 : header()->height();
        // The box is 34 pixels tall; the footer is one line of text plus 10.
        const int hg = caixa_->isVisibleTo(this) ? 34 : 0;
        const int hr = rodape_->isVisibleTo(this) ? fontMetrics().height() + 10 : 0;
        const int alturaVista = viewport()->height();
        // The top margin holds the box above the header; the bottom margin holds the footer.
        setViewportMargins(0, hg + hc, 0, hr);
        // The tree sized its scroll bar, and cut the top row to it, for the viewport without the box and the footer.
        if (viewport()->height() != alturaVista) {
            ajustaBarraVertical(alturaVista);
            verticalScrollBar()->setValue(topo);
        }
        const QRect vg = viewport()->geometry();
        // The header, box and footer are placed by hand around the viewport, inside those margins.
        header()->setGeometry(vg.left(), vg.top() - hc, vg.width(), hc);
        caixa_->setGeometry(vg.left(), vg.top() - hc - hg, vg.width(), hg);
        rodape_->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), hr);
        ajustando_ = false;
    }
    // Sizes the vertical scroll bar for the viewport's new height; alturaAntes is the height it
    // was sized for.
    void ajustaBarraVertical(int alturaAntes) {
        QScrollBar* b = verticalScrollBar();
        const int altura = viewport()->height();
        if (verticalScrollMode() == ScrollPerPixel) {
            // Per pixel, a viewport that shrank by 40 pixels adds 40 to the maximum.
            b->setRange(0, std::max(0, b->maximum() + alturaAntes - altura));
            b->setPageStep(altura);
            return;
        }
        // Per item, maximum plus page step is the count of rows. As many rows as fit, counted up
        // from the last one, make the page: 20 rows of 18 pixels in 100 give a page of 5 and a
        // range of 0 to 15.
        const int linhas = b->maximum() + b->pageStep();
        int cabem = 0;
        int soma = 0;
        for (QModelIndex x = ultimaLinha(); x.isValid(); x = indexAbove(x)) {
            soma += rowHeight(x);
            if (soma > altura) break;
            ++cabem;
        }
        // At least one row per page, even when none fits.
        if (linhas > 0) cabem = std::clamp(cabem, 1, linhas);
        b->setRange(0, std::max(0, linhas - cabem));
        b->setPageStep(cabem);
    }
    // The last row shown, the deepest open group's last child.
    QModelIndex ultimaLinha() const {
        // Follows the last child down while it is expanded, so the result is the bottom row on
        // screen.
        QModelIndex x;
        for (;;) {
            const int n = model() ? model()->rowCount(x) : 0;
            if (n == 0 || (x.isValid() && !isExpanded(x))) return x;
            x = model()->index(n - 1, 0, x);
        }
    }
    // With an active view and no rows, a message is drawn at the top of the viewport.
    void paintEvent(QPaintEvent* e) override {
        QTreeView::paintEvent(e);
        if (model()->rowCount() > 0 || !grade_->ActiveView()) return;
        // A view without rows says so.
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Text));
        p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                   cx::cxGetResourceString(cx::TcxArea::Grid, QStringLiteral("<No data to display>")));
    }
    // Gaining focus enters the grid.
    void focusInEvent(QFocusEvent* e) override {
        QTreeView::focusInEvent(e);
        ui::RunGuarded(grade_, [&] { grade_->DoEnter(); });
    }
    // The grid's own popup menu shows unless OnContextPopup handled the click.
    void contextMenuEvent(QContextMenuEvent* e) override {
        ui::RunGuarded(grade_, [&] {
            if (!grade_->DoContextPopup(e->pos())) return;
            if (ui::TPopupMenu* p = grade_->PopupMenu()) p->Popup(e->globalPos().x(), e->globalPos().y());
        });
    }
    // Space with no modifier toggles the check box of the focused cell's column, or else of the
    // only check-box column on screen.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier) {
            const QModelIndex x = currentIndex();
            // The record number lives on column 0 of data rows; group rows have none, so Space
            // goes on to the tree for them.
            const QVariant r = x.siblingAtColumn(0).data(TcxCustomGridView::PapelRegistro);
            TcxGridColumn* c = grade_->colunaDaSecao(x.column());
            // A focused cell that is not a check box falls back to the single check-box column;
            // with zero or several of those, c is null.
            if (!dynamic_cast<TcxCheckBoxProperties*>(c ? c->Properties() : nullptr)) c = colunaMarcavelUnica();
            if (r.isValid() && c) {
                ui::RunGuarded(grade_, [&] { c->ToggleCheckValue(r.toInt()); });
                return;
            }
        }
        // A key that goes past the rows held first brings the dataset's next ones.
        if (e->key() == Qt::Key_End) buscaMais(true);
        else if (e->key() == Qt::Key_Down && !indexBelow(currentIndex()).isValid()) buscaMais(false);
        else if (e->key() == Qt::Key_PageDown && !indexBelow(indexAt(QPoint(0, viewport()->height() - 1))).isValid())
            buscaMais(false);
        // More records are fetched before the tree handles the key, so End, Down or PageDown can
        // move into the new rows.
        QTreeView::keyPressEvent(e);
    }
    // Grid mode: more records from the dataset; the rows on screen stay where they were.
    void buscaMais(bool tudo) {
        // Only grid mode fetches more; otherwise this does nothing.
        TcxCustomGridView* v = grade_->active_;
        if (!v || !v->DataController().IsGridMode()) return;
        const int topo = verticalScrollBar()->value();
        bool veio = false;
        ui::RunGuarded(grade_, [&] { veio = v->DataController().FetchMore(tudo); });
        if (!veio) return;
        // The refill is laid out at once so the saved scroll position can be restored over the new
        // rows.
        executeDelayedItemsLayout();
        verticalScrollBar()->setValue(topo);
    }
    bool eventFilter(QObject* o, QEvent* e) override;
    // A double click is one action: its first click toggled a check cell, its second does not.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // duplo_ keeps the click signal sent during this double click from toggling a check cell a
        // second time; mouseReleaseEvent clears it.
        duplo_ = true;
        duploAvisado_ = false;
        QTreeView::mouseDoubleClickEvent(e);
        // The first click's toggle rebuilt the rows, so Qt took this for a new press: the
        // double click still reaches the view.
        if (!duploAvisado_) duploClique(indexAt(e->position().toPoint()));
    }
    // Marks the double click as handled and raises the view's OnDblClick, but only on a data row.
    void duploClique(const QModelIndex& x) {
        duploAvisado_ = true;
        TcxCustomGridView* v = grade_->active_;
        if (!v || !v->OnDblClick || !x.isValid() || !x.siblingAtColumn(0).data(TcxCustomGridView::PapelRegistro).isValid())
            return;
        ui::RunGuarded(grade_, [&] { v->OnDblClick(v); });
    }
    // The double click is over once its button is released.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QTreeView::mouseReleaseEvent(e);
        duplo_ = false;
    }

private:
    // The row's only check-box column on screen, Space's target when the focused cell is another.
    TcxGridColumn* colunaMarcavelUnica() const {
        // Null when there is no check-box column on screen or more than one.
        TcxGridColumn* r = nullptr;
        for (int i = 0; i < header()->count(); ++i) {
            TcxGridColumn* c = grade_->colunaDaSecao(i);
            if (!dynamic_cast<TcxCheckBoxProperties*>(c ? c->Properties() : nullptr)) continue;
            if (r) return nullptr;
            r = c;
        }
        return r;
    }
    friend class TcxGrid;
    TcxGrid* grade_;
    Caixa* caixa_;
    Rodape* rodape_;
    bool ajustando_ = false;
    int recuo_ = 0;               // what the group levels add to the first column
    bool duplo_ = false;          // the button is down for a double click's second press
    bool duploAvisado_ = false;   // that double click reached the view's handler
    bool arrastando_ = false;     // a button is down on the headers: resizes and moves are the user's
    int secaoArrastada_ = -1;     // the section whose border the user drags (the first one resized)
    int secaoPressionada_ = -1;   // the header pressed, while it may be dropped on the box
    bool soltaNaCaixa_ = false;   // that header was just dropped on the box: it groups, it neither moves nor sorts
};

TcxGridSite::TcxGridSite(QWidget* pai, TcxGrid* g) : QTreeView(pai), grade_(g) {
    // The site carries the grid's class name as its object name.
    setObjectName(QString::fromLatin1(TcxGrid::SiteClassName()));
    caixa_ = new Caixa(this);
    rodape_ = new Rodape(this);
    caixa_->hide();
    rodape_->hide();
    // The custom header draws the column glyphs.
    setHeader(new CabecalhoGrade(this, g));
    setModel(new QStandardItemModel(this));
    setRootIsDecorated(true);
    // Cells are edited in the forms' own controls, never typed over on screen.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(true);
    header()->setFirstSectionMovable(true);
    // The filter watches presses on the headers for resizes, drops on the box and header menus.
    header()->viewport()->installEventFilter(this);
    // The operator moving the window's current row moves the view's focused record.
    QObject::connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                     [this](const QModelIndex& atual, const QModelIndex&) {
                         TcxCustomGridView* v = grade_->active_;
                         // Current-row changes made while the grid fills or moves the focus itself
                         // are not echoed back to the controller.
                         if (grade_->enchendo_ || !v || !atual.isValid()) return;
                         const QVariant r = atual.siblingAtColumn(0).data(TcxCustomGridView::PapelRegistro);
                         if (!r.isValid()) return;
                         ui::RunGuarded(grade_, [&] { v->DataController().SetFocusedRecordIndex(r.toInt()); });
                     });
    // A click on a header is the view's header click on that column.
    QObject::connect(header(), &QHeaderView::sectionClicked, this, [this](int secao) {
        TcxGridColumn* c = grade_->colunaDaSecao(secao);
        // The click that ends a drop on the box is not a sort.
        if (!c || soltaNaCaixa_) return;
        ui::RunGuarded(grade_, [&] { grade_->active_->DoColumnHeaderClick(c); });
    });
    // A border the user drags is the column's width.
    QObject::connect(header(), &QHeaderView::sectionResized, this, [this](int secao, int, int nova) {
        rodape_->update();
        if (grade_->enchendo_ || !arrastando_) return;
        // The header stretches its last section to the window after the drag: that width is not the user's.
        if (secaoArrastada_ < 0) secaoArrastada_ = secao;
        if (secao != secaoArrastada_) return;
        // The first section resized in a drag is the user's; the stored width leaves out the group
        // indent: indent 60 and a first section dragged to 160 gives Width 100.
        if (TcxGridColumn* c = grade_->colunaDaSecao(secao)) c->Width = std::max(0, nova - (secao == 0 ? recuo_ : 0));
    });
    // A header the user moves moves its column; the window is then filled again in the new order.
    QObject::connect(header(), &QHeaderView::sectionMoved, this, [this](int, int de, int para) {
        if (grade_->enchendo_ || soltaNaCaixa_) return;
        TcxCustomGridView* v = grade_->active_;
        if (!v) return;
        // Queued, so the model is rebuilt only after the header has finished its own move; it is
        // skipped when another view became active meanwhile.
        QMetaObject::invokeMethod(
            this, [this, v, de, para] {
                if (grade_->active_ == v) ui::RunGuarded(grade_, [&] { v->MoveVisibleColumn(de, para); });
            },
            Qt::QueuedConnection);
    });
    QObject::connect(header(), &QHeaderView::geometriesChanged, rodape_, [this] { rodape_->update(); });
    QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, rodape_, [this] { rodape_->update(); });
    // The scroll bar taken to the bottom brings the dataset's next records.
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
        // Reacts only to reaching the bottom, never to the top.
        if (grade_->enchendo_ || valor == 0 || valor != verticalScrollBar()->maximum()) return;
        QMetaObject::invokeMethod(
            this, [this] {
                QScrollBar* b = verticalScrollBar();
                if (b->value() > 0 && b->value() == b->maximum()) buscaMais(false);
            },
            Qt::QueuedConnection);
    });
    // A left click on a check-box cell changes its value.
    QObject::connect(this, &QTreeView::clicked, this, [this](const QModelIndex& x) {
        // The click sent during a double click does not toggle again.
        if (duplo_) return;
        const QVariant r = x.siblingAtColumn(0).data(TcxCustomGridView::PapelRegistro);
        TcxGridColumn* c = grade_->colunaDaSecao(x.column());
        if (!r.isValid() || !c || !dynamic_cast<TcxCheckBoxProperties*>(c->Properties())) return;
        ui::RunGuarded(grade_, [&] { c->ToggleCheckValue(r.toInt()); });
    });
    // The tree's own double-click signal goes through duploClique too, so it is handled whichever
    // path arrives first.
    QObject::connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& x) { duploClique(x); });
}

// Handles presses on the header viewport: right-clicks open the header menu, left presses start a
// drag, and a release over the box groups by the pressed column.
bool TcxGridSite::eventFilter(QObject* o, QEvent* e) {
    if (o != header()->viewport()) return QTreeView::eventFilter(o, e);
    switch (e->type()) {
        case QEvent::ContextMenu: {
            auto* m = static_cast<QContextMenuEvent*>(e);
            if (TcxGridColumn* c = grade_->colunaDaSecao(header()->logicalIndexAt(m->pos())))
                menuCabecalho(c, m->globalPos());
            return true;
        }
        case QEvent::MouseButtonDblClick:  // a double click on a border fits the column to its texts
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) break;
            // Until release, resizes come from the user; secaoArrastada_ is set by the first
            // section that resizes.
            arrastando_ = true;
            secaoArrastada_ = -1;
            secaoPressionada_ = header()->logicalIndexAt(m->position().toPoint());
            soltaNaCaixa_ = false;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) break;
            // The pressed section is looked up again at release time, and the drop counts only
            // when the pointer is inside the visible box.
            TcxGridColumn* c = grade_->colunaDaSecao(secaoPressionada_);
            const QPoint naCaixa = caixa_->mapFromGlobal(m->globalPosition().toPoint());
            // soltaNaCaixa_ stays set until the queued call runs, so the header's sectionMoved and
            // sectionClicked handlers skip this drop.
            if (c && caixa_->isVisible() && caixa_->rect().contains(naCaixa)) {
                // Dropped on the box: the header's own move and click are left out.
                soltaNaCaixa_ = true;
                TcxCustomGridView* v = grade_->active_;
                QMetaObject::invokeMethod(
                    this, [this, v, c] {
                        soltaNaCaixa_ = false;
                        // Groups only when the same view is active and the section still names the
                        // same column; otherwise the window is refilled, undoing the header's
                        // move.
                        if (grade_->active_ == v && grade_->colunaDaSecao(secaoPressionada_) == c)
                            ui::RunGuarded(grade_, [&] { v->GroupByColumn(c, true); });
                        else grade_->LayoutChanged();
                        secaoPressionada_ = -1;
                    },
                    Qt::QueuedConnection);
            }
            arrastando_ = false;
            break;
        }
        default: break;
    }
    return QTreeView::eventFilter(o, e);
}

QWidget* TcxGrid::CreatePeer(QWidget* parentWidget) { return new TcxGridSite(parentWidget, this); }

namespace {
// Searches column 0 at every depth for the item carrying the record number; group items carry
// none.
QModelIndex indiceDoRegistro(QStandardItemModel* m, int Registro) {
    const QModelIndexList achados = m->match(m->index(0, 0), TcxCustomGridView::PapelRegistro, Registro, 1,
                                             Qt::MatchExactly | Qt::MatchRecursive);
    return achados.isEmpty() ? QModelIndex() : achados.front();
}
}  // namespace

// Moves the window's current row to the controller's focused record; skipped while the window is
// being filled.
void TcxGrid::FocusChanged() {
    auto* t = qobject_cast<QTreeView*>(peerOrNull());
    if (!t || !active_ || enchendo_) return;
    auto* m = qobject_cast<QStandardItemModel*>(t->model());
    const int rec = active_->DataController().FocusedRecordIndex();
    const QModelIndex x = rec >= 0 ? indiceDoRegistro(m, rec) : QModelIndex();
    // Already current, or the record is not in the window: nothing to do.
    if (!x.isValid() || t->currentIndex().siblingAtColumn(0) == x) return;
    // Set while the current row changes, so currentRowChanged does not feed back to the
    // controller.
    enchendo_ = true;
    t->selectionModel()->setCurrentIndex(x, active_->MultiSelect ? QItemSelectionModel::NoUpdate
                                                                 : QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
    t->scrollTo(x);
    enchendo_ = false;
}

// Refills the window's model from the active view's rows and columns, keeping the selection and
// focus where the records still show.
void TcxGrid::UpdatePeer() {
    ui::TWinControl::UpdatePeer();
    auto* t = qobject_cast<QTreeView*>(peerOrNull());
    if (!t) return;
    auto* m = qobject_cast<QStandardItemModel*>(t->model());
    // Rows selected before the rebuild stay selected when they are still shown.
    std::vector<int> selecionados;
    // Rows are selected by record; records read again may be other ones.
    const bool mesmos = active_ && vistaExibida_ == active_ && geracaoExibida_ == active_->DataController().Geracao();
    vistaExibida_ = active_;
    geracaoExibida_ = active_ ? active_->DataController().Geracao() : -1;
    if (t->selectionModel() && mesmos)
        for (const QModelIndex& x : t->selectionModel()->selectedRows(0))
            if (x.data(TcxCustomGridView::PapelRegistro).isValid())
                selecionados.push_back(x.data(TcxCustomGridView::PapelRegistro).toInt());
    enchendo_ = true;
    // Clears enchendo_ on every exit, including the early return with no active view and any
    // exception.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{enchendo_};
    m->clear();
    if (!active_) return;
    QStringList titulos;
    std::vector<TcxGridColumn*> visiveis;
    for (int i = 0; i < active_->ColumnCount(); ++i)
        if (active_->Columns(i)->Visible && active_->Columns(i)->GroupIndex < 0) {
            visiveis.push_back(active_->Columns(i));
            titulos << (active_->Columns(i)->ShowCaption ? active_->Columns(i)->Caption : String());
        }
    m->setHorizontalHeaderLabels(titulos);
    // Headers show in the order of the view's columns, with their glyph, hint and alignment.
    QHeaderView* cab = t->header();
    // The header's visual order is reset to the model order, which already follows the view's
    // columns.
    for (int i = 0; i < cab->count(); ++i)
        if (cab->visualIndex(i) != i) cab->moveSection(cab->visualIndex(i), i);
    for (size_t i = 0; i < visiveis.size(); ++i) {
        QStandardItem* h = m->horizontalHeaderItem(static_cast<int>(i));
        TcxGridColumn* c = visiveis[i];
        if (!h) continue;
        if (!c->HeaderHint.isEmpty()) h->setToolTip(String(c->HeaderHint).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        h->setTextAlignment(c->HeaderAlignmentHorz | Qt::AlignVCenter);
    }
    // pais holds the open parent item at each level, the model's root first.
    std::vector<QStandardItem*> pais{m->invisibleRootItem()};
    TcxGridDataController& dc = active_->DataController();
    for (int i = 0; i < dc.RowCount(); ++i) {
        const TcxRow& r = dc.Rows(i);
        // A row at level L hangs under pais[L]: after groups at levels 0 and 1, a group at level 1
        // cuts the list back to the root and the level 0 group.
        pais.resize(static_cast<size_t>(r.Level) + 1);
        if (r.Group) {
            auto* g = new QStandardItem(r.Text);
            g->setData(true, TcxCustomGridView::PapelGrupo);
            pais.back()->appendRow(g);
            // A group's text spans the whole row.
            t->setFirstColumnSpanned(g->row(), g->parent() ? g->parent()->index() : QModelIndex(), true);
            pais.push_back(g);
            continue;
        }
        QList<QStandardItem*> linha;
        for (TcxGridColumn* c : visiveis) {
            String texto = c->DataText(r.RecordIndex);
            // OnBeforeDrawField may change the text shown in the cell.
            if (active_->OnBeforeDrawField) active_->OnBeforeDrawField(active_, r.RecordIndex, c, texto);
            auto* item = new QStandardItem(texto);
            // A check-box cell shows its box; its text stays for readers of the cell.
            if (auto* cb = dynamic_cast<TcxCheckBoxProperties*>(c->Properties())) {
                const bool marcado = rtl::VarToStr(dc.Value(r.RecordIndex, c->FieldName())) ==
                                     rtl::VarToStr(cb->ValueChecked);
                item->setData(marcado ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
                // The check box replaces the display text; the yes/no text stays in the accessible
                // role.
                item->setData(String(), Qt::DisplayRole);
                item->setData(texto, Qt::AccessibleTextRole);
            }
            if (active_->OnGetContentStyle || active_->OnCustomDrawCell) {
                TcxContentStyle estilo;
                if (active_->OnGetContentStyle) active_->OnGetContentStyle(active_, r.RecordIndex, c, estilo);
                bool feito = false;
                if (active_->OnCustomDrawCell) active_->OnCustomDrawCell(active_, r.RecordIndex, c, estilo, feito);
                if (estilo.TextColor != ui::clDefault) item->setForeground(ui::ColorToQColor(estilo.TextColor));
                if (estilo.Color != ui::clDefault) item->setBackground(ui::ColorToQColor(estilo.Color));
                if (estilo.FontStyle) {
                    QFont fonte = t->font();
                    fonte.setItalic(estilo.FontStyle & ui::fsItalic);
                    fonte.setBold(estilo.FontStyle & ui::fsBold);
                    item->setFont(fonte);
                }
            }
            linha << item;
        }
        // The record number is stored on the first cell only; readers look it up through
        // siblingAtColumn(0).
        if (!linha.isEmpty()) linha.front()->setData(r.RecordIndex, TcxCustomGridView::PapelRegistro);
        pais.back()->appendRow(linha);
    }
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(active_->MultiSelect ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
    // Without group rows the tree draws no expander column.
    bool agrupada = false;
    for (int i = 0; i < dc.RowCount() && !agrupada; ++i) agrupada = dc.Rows(i).Group;
    // Without group rows the first column needs no room for the expanders.
    t->setRootIsDecorated(agrupada);
    // Everything is expanded, then collapsed groups are closed again: buildRows emitted no rows
    // under them, so a group item with no children is one the user collapsed.
    t->expandAll();
    // A collapsed group shows as closed.
    std::function<void(const QModelIndex&)> fecha = [&](const QModelIndex& pai) {
        for (int i = 0; i < m->rowCount(pai); ++i) {
            const QModelIndex x = m->index(i, 0, pai);
            if (!x.data(TcxCustomGridView::PapelGrupo).toBool()) continue;
            if (!m->hasChildren(x)) t->setExpanded(x, false);
            fecha(x);
        }
    };
    fecha(QModelIndex());
    // Rows under groups are indented inside the first column: it is widened by
    // that much, so its cells (a check box among them) keep the column's width.
    int nivel = -1;
    for (int i = 0; i < dc.RowCount(); ++i)
        if (!dc.Rows(i).Group) nivel = std::max(nivel, dc.Rows(i).Level);
    // Data rows sit at a depth of grouping levels plus one: two grouping columns with an
    // indentation of 20 widen the first column by 60.
    const int recuo = agrupada && nivel >= 0 ? t->indentation() * (nivel + 1) : 0;
    if (auto* site = dynamic_cast<TcxGridSite*>(t)) site->recuo_ = recuo;
    // The first column's width adds the indent, so its cells keep the column's stored width; the
    // resize handler subtracts the same indent back.
    for (size_t i = 0; i < visiveis.size(); ++i)
        t->setColumnWidth(static_cast<int>(i), visiveis[i]->Width + (i == 0 ? recuo : 0));
    // Selections kept from before the refill are restored row by row.
    for (int r : selecionados) {
        const QModelIndex x = indiceDoRegistro(m, r);
        if (x.isValid()) t->selectionModel()->select(x, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Box and footer follow the new view and rows.
    if (auto* site = dynamic_cast<TcxGridSite*>(t)) site->Atualiza();
    const int focado = dc.FocusedRecordIndex();
    const QModelIndex atual = focado >= 0 ? indiceDoRegistro(m, focado) : QModelIndex();
    // Only a single-selection view with nothing kept selects the focused row; otherwise the
    // focused row becomes current without changing the selection.
    if (atual.isValid())
        t->selectionModel()->setCurrentIndex(atual, selecionados.empty() && !active_->MultiSelect
                                                        ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                        : QItemSelectionModel::NoUpdate);
}

// Empty unless this view is the grid's active view and the window exists.
std::vector<int> TcxCustomGridView::SelectedRecordIndexes() const {
    std::vector<int> r;
    auto* t = grid_ && grid_->ActiveView() == this ? qobject_cast<QTreeView*>(grid_->peerOrNull()) : nullptr;
    if (!t || !t->selectionModel()) return r;
    QModelIndexList linhas = t->selectionModel()->selectedRows(0);
    // Sorted into model order; group rows carry no record number and are skipped.
    std::sort(linhas.begin(), linhas.end());
    for (const QModelIndex& x : linhas) {
        const QVariant v = x.data(PapelRegistro);
        if (v.isValid()) r.push_back(v.toInt());
    }
    return r;
}

// Does nothing until the grid's window exists.
void TcxGrid::LayoutChanged() {
    if (HandleAllocated()) UpdatePeer();
}

// ---------------------------------------------------------------- blob edit

TcxDBBlobEdit::TcxDBBlobEdit(classes::TComponent* AOwner) : ui::TWinControl(AOwner) { SetBounds(0, 0, 121, 21); }

// The blob field is shown in a read-only line edit.
QWidget* TcxDBBlobEdit::CreatePeer(QWidget* parentWidget) {
    auto* e = new QLineEdit(parentWidget);
    e->setReadOnly(true);
    return e;
}

// ---------------------------------------------------------------- grid popup menu

void FreeMenuItem(ui::TMenuItem* Item) {
    // Children are freed before the item itself.
    ClearMenuItem(Item);
    delete Item;
}

// Frees from the last child backwards, so indexes stay valid while items go.
void ClearMenuItem(ui::TMenuItem* Parent) {
    while (Parent->Count() > 0) FreeMenuItem(Parent->Items(Parent->Count() - 1));
}

// The first child whose caption matches exactly, or null.
ui::TMenuItem* FindMenuItemByCaption(const ui::TMenuItem* Parent, const String& Caption) {
    for (int i = 0; i < Parent->Count(); ++i)
        if (Parent->Items(i)->Caption == Caption) return Parent->Items(i);
    return nullptr;
}

// Each menu registers itself so the grid can find it through GridPopupMenu; the destructor removes
// it again.
TcxGridPopupMenu::TcxGridPopupMenu(classes::TComponent* AOwner)
    : classes::TComponent(AOwner), header_(std::make_unique<ui::TPopupMenu>()),
      footer_(std::make_unique<ui::TPopupMenu>()) {
    MenusDeGrade().push_back(this);
}

TcxGridPopupMenu::~TcxGridPopupMenu() {
    auto& m = MenusDeGrade();
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
}

namespace {

// Looks up the menu text by its English key; Ocorrencia picks which occurrence of that key is
// meant.
String TextoMenu(const char* Ingles, int Ocorrencia = 1) {
    return cx::cxGetResourceString(cx::TcxArea::GridMenus, QString::fromLatin1(Ingles), Ocorrencia);
}

// The column, when the grid's active view still holds it.
TcxGridColumn* ColunaViva(TcxGrid* g, TcxGridColumn* c) {
    // Menu actions run later; a column deleted, or a view switched, since the menu was built makes
    // this null and the action is skipped.
    TcxCustomGridView* v = g ? g->ActiveView() : nullptr;
    for (int i = 0; v && i < v->ColumnCount(); ++i)
        if (v->Columns(i) == c) return c;
    return nullptr;
}

// The width that shows the caption and every cell's text of the column.
int LarguraIdeal(TcxGrid* g, TcxGridColumn* c) {
    // Measures with the window's font, or a default font before the window exists; the caption
    // gets 24 pixels of room and each cell 12: a caption 50 wide and a widest cell 90 wide give
    // 102.
    const QFontMetrics fm(g->HandleAllocated() ? g->Handle()->font() : QFont());
    int w = fm.horizontalAdvance(c->Caption) + 24;
    TcxGridDataController& dc = c->GridView()->DataController();
    for (int i = 0; i < dc.RowCount(); ++i)
        if (!dc.Rows(i).Group) w = std::max(w, fm.horizontalAdvance(c->DataText(dc.Rows(i).RecordIndex)) + 12);
    return w;
}

// The field chooser: the hidden columns of the view; a double click shows one again.
void EscolheCampos(TcxGrid* g) {
    // Opens a non-modal tool window listing the active view's hidden columns; it deletes itself on
    // close.
    TcxCustomGridView* v = g->ActiveView();
    if (!v) return;
    auto* d = new QDialog(g->HandleAllocated() ? g->Handle()->window() : nullptr, Qt::Tool);
    d->setObjectName(QStringLiteral("EscolheCampos"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(cx::cxGetResourceString(cx::TcxArea::Grid, QStringLiteral("Customization")));
    auto* lista = new QListWidget(d);
    auto* l = new QVBoxLayout(d);
    l->addWidget(lista);
    // Refilled after each change; it shows nothing once another view becomes active.
    auto enche = [g, v, lista] {
        lista->clear();
        if (g->ActiveView() != v) return;
        for (int i = 0; i < v->ColumnCount(); ++i)
            if (!v->Columns(i)->Visible) {
                auto* item = new QListWidgetItem(v->Columns(i)->Caption, lista);
                // Each item keeps its column's index in the view.
                item->setData(Qt::UserRole, i);
            }
    };
    enche();
    QObject::connect(lista, &QListWidget::itemDoubleClicked, d, [g, v, enche](QListWidgetItem* item) {
        const int i = item->data(Qt::UserRole).toInt();
        // A view switched, or a column index no longer present, is ignored.
        if (g->ActiveView() != v || i >= v->ColumnCount()) return;
        v->Columns(i)->Visible = true;
        g->LayoutChanged();
        enche();
    });
    d->resize(180, 240);
    d->show();
}

}  // namespace

// Rebuilds the header menu on every right-click; every action resolves its column through
// ColunaViva when clicked.
bool TcxGridPopupMenu::PopupHeaderMenu(TcxGridColumn* Column) {
    ui::TMenuItem* raiz = header_->Items();
    ClearMenuItem(raiz);
    TcxGrid* g = Grid;
    auto item = [&](const String& caption, std::function<void(TcxGridColumn*)> acao, bool marcado = false) {
        auto* i = new ui::TMenuItem(header_.get());
        i->Caption = caption;
        i->Checked = marcado;
        // Separators are built with no action.
        if (acao)
            i->OnClick = [g, Column, acao](classes::TObject*) {
                if (TcxGridColumn* c = ColunaViva(g, Column)) acao(c);
            };
        raiz->Add(i);
    };
    auto linha = [&] { item(QStringLiteral("-"), nullptr); };
    auto ordena = [g](TcxDataSortOrder o) {
        return [g, o](TcxGridColumn* c) {
            for (int i = 0; i < c->GridView()->ColumnCount(); ++i)
                if (c->GridView()->Columns(i) != c && c->GridView()->Columns(i)->GroupIndex < 0)
                    c->GridView()->Columns(i)->SortOrder = soNone;
            c->SortOrder = o;
            // Clearing the sort also clears SortIndex to -1; setting one makes the column first
            // with 0.
            c->SortIndex = o == soNone ? -1 : 0;
            c->GridView()->DataController().Refresh();
            if (c->GridView()->OnSortingChanged) c->GridView()->OnSortingChanged(c->GridView());
            (void)g;
        };
    };
    TcxCustomGridView* v = Column ? Column->GridView() : nullptr;
    // Whether the column groups is taken when the menu is built, so the item both reads and acts
    // on that state.
    const bool agrupada = Column && Column->GroupIndex >= 0;
    item(TextoMenu("Sort Ascending"), ordena(soAscending), Column && Column->SortOrder == soAscending);
    item(TextoMenu("Sort Descending"), ordena(soDescending), Column && Column->SortOrder == soDescending);
    item(TextoMenu("Clear Sorting"), ordena(soNone));
    linha();
    item(agrupada ? TextoMenu("Remove from grouping") : TextoMenu("Group By This Field"),
         [agrupada](TcxGridColumn* c) { c->GridView()->GroupByColumn(c, !agrupada); });
    // Switches the group-by box for the column's view and refills the window.
    item(TextoMenu("Group By Box"), [g](TcxGridColumn* c) {
        c->GridView()->OptionsViewGroupByBox = !c->GridView()->OptionsViewGroupByBox;
        g->LayoutChanged();
    }, v && v->OptionsViewGroupByBox);
    item(TextoMenu("Footer"), [g](TcxGridColumn* c) {
        c->GridView()->OptionsViewFooter = !c->GridView()->OptionsViewFooter;
        g->LayoutChanged();
    }, v && v->OptionsViewFooter);
    linha();
    // A hidden column also leaves grouping, since grouped columns are not on screen either.
    item(TextoMenu("Remove This Column"), [g](TcxGridColumn* c) {
        c->Visible = false;
        if (c->GroupIndex >= 0) c->GridView()->GroupByColumn(c, false);
        g->LayoutChanged();
    });
    item(TextoMenu("Field Chooser"), [g](TcxGridColumn*) { EscolheCampos(g); });
    linha();
    // Fits this column only; the next item fits every visible column.
    item(TextoMenu("Best Fit"), [g](TcxGridColumn* c) {
        c->Width = LarguraIdeal(g, c);
        g->LayoutChanged();
    });
    item(TextoMenu("Best Fit (all columns)"), [g](TcxGridColumn* c) {
        TcxCustomGridView* vv = c->GridView();
        for (int i = 0; i < vv->ColumnCount(); ++i)
            if (vv->Columns(i)->Visible) vv->Columns(i)->Width = LarguraIdeal(g, vv->Columns(i));
        g->LayoutChanged();
    });
    // OnPopup may change the items or forbid the menu by clearing permite.
    bool permite = true;
    if (OnPopup) OnPopup(this, header_.get(), gpmHeader, permite);
    return permite;
}

void TcxGridPopupMenu::ShowHeaderMenu(TcxGridColumn* Column, QPoint Global) {
    // The menu appearing runs its own OnPopup (the framework's trimming hooks there).
    if (PopupHeaderMenu(Column)) header_->Popup(Global.x(), Global.y());
}

// Rebuilds the footer menu with one item per summary kind, the column's current kind checked.
void TcxGridPopupMenu::ShowFooterMenu(TcxGridColumn* Column, QPoint Global) {
    ui::TMenuItem* raiz = footer_->Items();
    ClearMenuItem(raiz);
    TcxGrid* g = Grid;
    const struct {
        const char* ingles;
        int ocorrencia;
        TcxSummaryKind tipo;
    } tipos[] = {{"Sum", 1, skSum}, {"Min", 1, skMin}, {"Max", 1, skMax}, {"Count", 1, skCount},
                 {"Average", 1, skAverage}, {"None", 1, skNone}};
    for (const auto& t : tipos) {
        auto* i = new ui::TMenuItem(footer_.get());
        i->Caption = TextoMenu(t.ingles, t.ocorrencia);
        i->Checked = Column && Column->FooterSummary == t.tipo;
        const TcxSummaryKind tipo = t.tipo;
        // The kind is copied into the action; the column is resolved when clicked.
        i->OnClick = [g, Column, tipo](classes::TObject*) {
            if (TcxGridColumn* c = ColunaViva(g, Column)) {
                c->FooterSummary = tipo;
                g->LayoutChanged();
            }
        };
        raiz->Add(i);
    }
    // The footer menu shows only when OnPopup leaves permite set.
    bool permite = true;
    if (OnPopup) OnPopup(this, footer_.get(), gpmFooter, permite);
    if (permite) footer_->Popup(Global.x(), Global.y());
}

}  // namespace grid
