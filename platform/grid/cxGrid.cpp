#include "cxGrid.h"

#include "cxclasses/cxClasses.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QStandardItemModel>
#include <QTreeView>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace grid {

// ---------------------------------------------------------------- columns

TcxGridColumn::TcxGridColumn(classes::TComponent* AOwner)
    : classes::TComponent(AOwner), properties_(std::make_unique<TcxTextEditProperties>()) {}

TcxGridColumn::~TcxGridColumn() {
    if (view_) {
        auto& v = view_->columns_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

int TcxGridColumn::Index() const {
    if (!view_) return -1;
    const auto& v = view_->columns_;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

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

data::TField* TcxGridColumn::Field() const {
    if (!view_ || fieldName_.isEmpty()) return nullptr;
    data::TDataSet* ds = view_->DataController().DataSet();
    return ds ? ds->FindField(fieldName_) : nullptr;
}

void TcxGridColumn::SetProperties(std::unique_ptr<TcxCustomEditProperties> p) {
    properties_ = std::move(p);
    Changed();
}

QStringList TcxGridColumn::StoredProperties() const {
    return {QStringLiteral("Index"),     QStringLiteral("Visible"),    QStringLiteral("Width"),
            QStringLiteral("SortOrder"), QStringLiteral("SortIndex"),  QStringLiteral("GroupIndex"),
            QStringLiteral("Caption")};
}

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

void TcxGridColumn::SetStoredValue(const String& n, const Variant& v) {
    const String t = rtl::VarToStr(v);
    if (n == QLatin1String("Index")) SetIndex(t.toInt());
    else if (n == QLatin1String("Visible")) Visible = t == QLatin1String("True") || t == QLatin1String("1") || t == QLatin1String("true");
    else if (n == QLatin1String("Width")) Width = t.toInt();
    else if (n == QLatin1String("SortOrder")) SortOrder = static_cast<TcxDataSortOrder>(std::clamp(t.toInt(), 0, 2));
    else if (n == QLatin1String("SortIndex")) SortIndex = t.toInt();
    else if (n == QLatin1String("GroupIndex")) GroupIndex = t.toInt();
    else if (n == QLatin1String("Caption")) Caption = t;
    else if (n == QLatin1String("Summary")) FooterSummary = static_cast<TcxSummaryKind>(std::clamp(t.toInt(), 0, 4));
}

String TcxGridColumn::DataText(int RecordIndex) const {
    String t;
    if (view_ && !fieldName_.isEmpty()) {
        const Variant v = view_->DataController().Value(RecordIndex, fieldName_);
        if (auto* cb = dynamic_cast<TcxCheckBoxProperties*>(properties_.get()))
            t = rtl::VarToStr(v) == rtl::VarToStr(cb->ValueChecked) ? QStringLiteral("True") : QStringLiteral("False");
        else
            t = rtl::VarToStr(v);
    }
    if (OnGetDataText) OnGetDataText(const_cast<TcxGridColumn*>(this), RecordIndex, t);
    return t;
}

// ---------------------------------------------------------------- data controller

class TcxGridDataController::Ligacao : public data::TDataLink {
public:
    explicit Ligacao(TcxGridDataController* c) : c_(c) {}

protected:
    void ActiveChanged() override { c_->DoActiveChanged(); }
    void DataSetChanged() override { c_->dadosAlterados(); }
    void DataSetScrolled(int) override { c_->sincronizaFoco(); }
    void LayoutChanged() override { c_->Refresh(); }

private:
    TcxGridDataController* c_;
};

TcxGridDataController::TcxGridDataController(TcxCustomGridView* View)
    : view_(View), link_(std::make_unique<Ligacao>(this)) {}

TcxGridDataController::~TcxGridDataController() = default;

data::TDataSource* TcxGridDataController::DataSource() const { return link_->DataSource(); }

void TcxGridDataController::SetDataSource(data::TDataSource* ds) {
    ++updating_;  // the link's own activation is covered by the refresh below
    link_->SetDataSource(ds);
    --updating_;
    DoDataSourceChanged();
}

data::TDataSet* TcxGridDataController::DataSet() const { return link_->DataSet(); }

void TcxGridDataController::DoDataSourceChanged() { Refresh(); }

void TcxGridDataController::DoActiveChanged() {
    if (updating_ == 0) Refresh();
}

void TcxGridDataController::SetGridMode(bool v) {
    DataModeGrid = v;
    Refresh();
}

void TcxGridDataController::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0) Refresh();
}

bool TcxGridDataController::leRegistros(std::vector<String>& Nomes, std::vector<std::vector<Variant>>& Registros) const {
    data::TDataSet* ds = DataSet();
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

bool TcxGridDataController::guarda(std::vector<String>& Nomes, std::vector<std::vector<Variant>>& Registros) {
    bool iguais = Nomes == fieldNames_ && Registros.size() == records_.size();
    for (size_t r = 0; iguais && r < Registros.size(); ++r)
        for (size_t i = 0; iguais && i < Registros[r].size(); ++i) iguais = mesmoValor(Registros[r][i], records_[r][i]);
    if (iguais) return false;
    fieldNames_ = std::move(Nomes);
    records_ = std::move(Registros);
    ++geracao_;
    return true;
}

void TcxGridDataController::dadosAlterados() {
    if (lendo_ || updating_ > 0) return;
    data::TDataSet* ds = DataSet();
    // A record being edited shows once it is posted.
    if (ds && ds->Active() && ds->State() != data::dsBrowse) return;
    if (releia()) buildRows();
    sincronizaFoco();
}

void TcxGridDataController::sincronizaFoco() {
    data::TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->State() != data::dsBrowse) return;
    const int rec = ds->RecNo() - 1;
    if (rec < 0) return;
    if (focusedRow_ >= 0 && focusedRow_ < RowCount() && !Rows(focusedRow_).Group && Rows(focusedRow_).RecordIndex == rec)
        return;
    for (int i = 0; i < RowCount(); ++i)
        if (!Rows(i).Group && Rows(i).RecordIndex == rec) {
            focusedRow_ = i;
            if (view_ && view_->Control() && view_->Control()->ActiveView() == view_) view_->Control()->FocusChanged();
            return;
        }
}

Variant TcxGridDataController::Value(int RecordIndex, const String& FieldName) const {
    if (RecordIndex < 0 || RecordIndex >= RecordCount()) return Variant();
    for (size_t i = 0; i < fieldNames_.size(); ++i)
        if (fieldNames_[i].compare(FieldName, Qt::CaseInsensitive) == 0) return records_[RecordIndex][i];
    return Variant();
}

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

void TcxGridDataController::buildRows() {
    rows_.clear();
    if (!view_) return;
    std::vector<int> recs;
    for (int i = 0; i < RecordCount(); ++i) {
        bool aceita = true;
        for (const TcxFilterItem& f : Filter) {
            TcxGridColumn* c = view_->ColumnByFieldName(f.FieldName);
            const String t = c ? c->DataText(i) : rtl::VarToStr(Value(i, f.FieldName));
            if (t != f.Value) aceita = false;
        }
        if (aceita) recs.push_back(i);
    }
    std::vector<TcxGridColumn*> grupos, ordem;
    for (int i = 0; i < view_->ColumnCount(); ++i) {
        TcxGridColumn* c = view_->Columns(i);
        if (c->GroupIndex >= 0) grupos.push_back(c);
        if (c->SortOrder != soNone) ordem.push_back(c);
    }
    std::stable_sort(grupos.begin(), grupos.end(), [](auto* a, auto* b) { return a->GroupIndex < b->GroupIndex; });
    const bool outroAgrupamento = grupos != grouping_;
    grouping_ = grupos;
    std::stable_sort(ordem.begin(), ordem.end(), [](auto* a, auto* b) { return a->SortIndex < b->SortIndex; });
    std::vector<std::pair<TcxGridColumn*, bool>> chaves;
    for (auto* g : grupos) chaves.push_back({g, g->SortOrder != soDescending});
    for (auto* o : ordem)
        if (o->GroupIndex < 0) chaves.push_back({o, o->SortOrder == soAscending});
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
            chave += QLatin1Char('\x1f') + texto;
            if (aberto.size() <= static_cast<int>(n) || aberto[n] != chave) {
                while (aberto.size() > static_cast<int>(n)) aberto.removeLast();
                aberto << chave;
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
                visivel = visivel && expandido;
            } else {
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
    if (focusedRow_ >= RowCount()) focusedRow_ = RowCount() - 1;
    if (focusedRow_ < 0 && RowCount() > 0) focusedRow_ = 0;
    if (view_->Control()) view_->Control()->LayoutChanged();
    if (outroAgrupamento && OnGroupingChanged) OnGroupingChanged(this);
}

int TcxGridDataController::GroupingCount() const {
    int n = 0;
    for (int i = 0; view_ && i < view_->ColumnCount(); ++i) n += view_->Columns(i)->GroupIndex >= 0 ? 1 : 0;
    return n;
}

void TcxGridDataController::ExpandAll() {
    collapsed_.clear();
    buildRows();
}

void TcxGridDataController::CollapseAll() {
    collapsed_.clear();
    for (const TcxRow& r : AllRows())
        if (r.Group) collapsed_.push_back(r.Key);
    buildRows();
}

void TcxGridDataController::ClearGrouping() {
    if (!view_) return;
    for (int i = 0; i < view_->ColumnCount(); ++i) view_->Columns(i)->GroupIndex = -1;
    buildRows();
}

void TcxGridDataController::SetFocusedRowIndex(int i) {
    if (RowCount() == 0) {
        focusedRow_ = -1;
        return;
    }
    focusedRow_ = std::clamp(i, 0, RowCount() - 1);
    data::TDataSet* ds = DataSet();
    const int rec = Rows(focusedRow_).RecordIndex;
    if (ds && ds->Active() && !Rows(focusedRow_).Group && rec >= 0 && rec < ds->RecordCount()) ds->SetRecNo(rec + 1);
    if (view_ && view_->Control() && view_->Control()->ActiveView() == view_) view_->Control()->FocusChanged();
}

int TcxGridDataController::FocusedRecordIndex() const {
    return focusedRow_ >= 0 && focusedRow_ < RowCount() ? Rows(focusedRow_).RecordIndex : -1;
}

void TcxGridDataController::SetFocusedRecordIndex(int r) {
    for (int i = 0; i < RowCount(); ++i)
        if (!Rows(i).Group && Rows(i).RecordIndex == r) {
            SetFocusedRowIndex(i);
            return;
        }
}

Variant TcxGridDataController::Summary(const TcxGridColumn* c) const {
    std::vector<TcxRow> todas = AllRows();
    double soma = 0;
    int n = 0;
    Variant menor, maior;
    for (const TcxRow& r : todas) {
        if (r.Group) continue;
        const Variant v = Value(r.RecordIndex, c->FieldName());
        if (v.IsEmptyOrNull()) continue;
        ++n;
        soma += v.AsDouble();
        if (menor.IsEmptyOrNull() || data::CompareValues(v, menor) < 0) menor = v;
        if (maior.IsEmptyOrNull() || data::CompareValues(v, maior) > 0) maior = v;
    }
    switch (c->FooterSummary) {
        case skSum: return Variant(soma);
        case skCount: return Variant(n);
        case skMin: return menor;
        case skMax: return maior;
        default: return Variant();
    }
}

// ---------------------------------------------------------------- views

TcxCustomGridView::TcxCustomGridView(classes::TComponent* AOwner) : classes::TComponent(AOwner) {}

TcxCustomGridView::~TcxCustomGridView() {
    for (TcxGridColumn* c : columns_) c->view_ = nullptr;
    columns_.clear();
    if (grid_) grid_->Notification(this, classes::opRemove);
}

TcxGridDataController& TcxCustomGridView::DataController() {
    if (!controller_) controller_ = CreateDataController();
    return *controller_;
}

std::unique_ptr<TcxGridDataController> TcxCustomGridView::CreateDataController() {
    return std::make_unique<TcxGridDataController>(this);
}

TcxGridColumn* TcxCustomGridView::CreateItem() { return new TcxGridColumn(Owner()); }
TcxGridColumn* TcxGridDBTableView::CreateItem() { return new TcxGridDBColumn(Owner()); }
TcxGridColumn* TcxGridDBBandedTableView::CreateItem() { return new TcxGridDBBandedColumn(Owner()); }

TcxGridColumn* TcxCustomGridView::CreateColumn() {
    TcxGridColumn* c = CreateItem();
    c->view_ = this;
    columns_.push_back(c);
    FreeNotification(c);
    return c;
}

void TcxCustomGridView::Notification(classes::TComponent* c, classes::TOperation op) {
    classes::TComponent::Notification(c, op);
    if (op == classes::opRemove) columns_.erase(std::remove(columns_.begin(), columns_.end(), c), columns_.end());
}

TcxGridColumn* TcxCustomGridView::ColumnByFieldName(const String& f) const {
    for (TcxGridColumn* c : columns_)
        if (c->FieldName().compare(f, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

void TcxCustomGridView::CreateAllItems() {
    data::TDataSet* ds = DataController().DataSet();
    if (!ds) return;
    for (int i = 0; i < ds->Fields().Count(); ++i) {
        data::TField* f = ds->Fields()[i];
        TcxGridColumn* c = CreateColumn();
        c->SetFieldName(f->FieldName());
        c->Caption = f->DisplayLabel();
        c->Visible = f->Visible;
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
const QByteArray kMarca("OXCXGV1");
}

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
    const char tam[4] = {char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char((n >> 24) & 0xff)};
    Stream.WriteBuffer(tam, 4);
    Stream.WriteBytes(xml);
}

void TcxCustomGridView::RestoreFromStream(rtl::TStream& Stream, const String& StoreName, const TcxStoreOptions& Options) {
    if (Stream.ReadBytes(kMarca.size()) != kMarca) throw rtl::EReadError(QStringLiteral("Invalid grid layout"));
    unsigned char tam[4];
    Stream.ReadBuffer(tam, 4);
    const quint32 n = tam[0] | (tam[1] << 8) | (tam[2] << 16) | (quint32(tam[3]) << 24);
    if (n > Stream.Size() - Stream.Position()) throw rtl::EReadError(QStringLiteral("Invalid grid layout"));
    const QByteArray xml = Stream.ReadBytes(n);
    QXmlStreamReader r(xml);
    struct Coluna {
        String nome;
        std::vector<std::pair<String, String>> props;
    };
    std::vector<Coluna> colunas;
    std::vector<TcxFilterItem> filtro;
    String nomeVista;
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
    if (r.hasError()) throw rtl::EReadError(QStringLiteral("Invalid grid layout: ") + r.errorString());
    if (nomeVista != StoreName) return;  // stored for another view
    BeginUpdate();
    std::vector<std::pair<TcxGridColumn*, int>> indices;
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
        for (const auto& [p, v] : c.props) {
            if (p == QLatin1String("Index")) {
                indices.push_back({col, v.toInt()});
                continue;
            }
            if (p == QLatin1String("Summary") && !Options.Summaries) continue;
            col->SetStoredValue(p, Variant(v));
        }
    }
    std::stable_sort(indices.begin(), indices.end(), [](auto& a, auto& b) { return a.second < b.second; });
    for (auto& [col, i] : indices) col->SetIndex(i);
    if (Options.Filter) DataController().Filter = filtro;
    EndUpdate();
}

void TcxCustomGridView::AssignSettings(TcxCustomGridView* Source) {
    rtl::TMemoryStream s;
    TcxStoreOptions o;
    o.Filter = true;
    o.CreateMissingItems = true;
    Source->StoreToStream(s, QStringLiteral("Copy"), o);
    for (int i = 0; i < Source->ColumnCount(); ++i) {
        TcxGridColumn* src = Source->Columns(i);
        TcxGridColumn* c = i < ColumnCount() ? Columns(i) : CreateColumn();
        c->SetFieldName(src->FieldName());
    }
    s.SetPosition(0);
    // Columns of the copy carry no names: match them by field.
    RestoreFromStream(s, QStringLiteral("Copy"), o);
}

void TcxCustomGridView::DoNavigatorAction(int Action) {
    TcxGridDataController& dc = DataController();
    const int atual = dc.FocusedRowIndex();
    switch (Action) {
        case 0: dc.SetFocusedRowIndex(0); break;
        case 1: dc.SetFocusedRowIndex(atual - PageSize); break;
        case 2: dc.SetFocusedRowIndex(atual - 1); break;
        case 3: dc.SetFocusedRowIndex(atual + 1); break;
        case 4: dc.SetFocusedRowIndex(atual + PageSize); break;
        case 5: dc.SetFocusedRowIndex(dc.RowCount() - 1); break;
        default: break;
    }
}

void TcxCustomGridView::DoColumnHeaderClick(TcxGridColumn* Column) {
    const bool ordena = Column && Column->OptionsSorting;
    if (ordena) {
        Column->SortOrder = Column->SortOrder == soAscending ? soDescending : soAscending;
        for (TcxGridColumn* c : columns_)
            if (c != Column && c->GroupIndex < 0) c->SortOrder = soNone;
        Column->SortIndex = 0;
        DataController().Refresh();
    }
    if (OnColumnHeaderClick) OnColumnHeaderClick(this, Column);
    if (ordena && OnSortingChanged) OnSortingChanged(this);
}

// ---------------------------------------------------------------- registry

namespace {
QMap<String, TcxGridViewFactory>& Registro() {
    static QMap<String, TcxGridViewFactory> r;
    return r;
}
}  // namespace

void RegisterGridView(const String& Name, TcxGridViewFactory Factory) { Registro().insert(Name, std::move(Factory)); }
void UnregisterGridView(const String& Name) { Registro().remove(Name); }
TcxGridViewFactory FindGridView(const String& Name) { return Registro().value(Name); }

// ---------------------------------------------------------------- grid

TcxGrid::TcxGrid(classes::TComponent* AOwner) : ui::TWinControl(AOwner) { SetBounds(0, 0, 250, 200); }

TcxGrid::~TcxGrid() {
    for (TcxCustomGridView* v : views_) v->grid_ = nullptr;
}

TcxCustomGridView* TcxGrid::CreateDefaultView() { return new TcxGridDBTableView(Owner()); }

TcxCustomGridView* TcxGrid::CreateView() {
    TcxCustomGridView* v = CreateDefaultView();
    AddView(v);
    return v;
}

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
    if (active_ == c) active_ = views_.empty() ? nullptr : views_.back();
    if (popup_ == c) popup_ = nullptr;
}

bool TcxGrid::DoContextPopup(QPoint MousePos) {
    bool handled = false;
    if (OnContextPopup) OnContextPopup(this, MousePos, handled);
    return !handled;
}

QWidget* TcxGrid::CreatePeer(QWidget* parentWidget) {
    auto* t = new QTreeView(parentWidget);
    t->setObjectName(QString::fromLatin1(SiteClassName()));
    t->setModel(new QStandardItemModel(t));
    t->setRootIsDecorated(true);
    t->header()->setSectionsClickable(true);
    // The operator moving the window's current row moves the view's focused record.
    QObject::connect(t->selectionModel(), &QItemSelectionModel::currentRowChanged, t,
                     [this](const QModelIndex& atual, const QModelIndex&) {
                         if (enchendo_ || !active_ || !atual.isValid()) return;
                         const QVariant r = atual.siblingAtColumn(0).data(TcxCustomGridView::PapelRegistro);
                         if (!r.isValid()) return;
                         ui::RunGuarded(this, [&] { active_->DataController().SetFocusedRecordIndex(r.toInt()); });
                     });
    // A click on a header is the view's header click on that column.
    QObject::connect(t->header(), &QHeaderView::sectionClicked, t, [this](int secao) {
        if (!active_) return;
        int n = 0;
        for (int i = 0; i < active_->ColumnCount(); ++i) {
            TcxGridColumn* c = active_->Columns(i);
            if (!c->Visible || c->GroupIndex >= 0) continue;
            if (n++ == secao) {
                ui::RunGuarded(this, [&] { active_->DoColumnHeaderClick(c); });
                return;
            }
        }
    });
    QObject::connect(t, &QTreeView::doubleClicked, t, [this](const QModelIndex& x) {
        if (!active_ || !active_->OnDblClick || !x.siblingAtColumn(0).data(TcxCustomGridView::PapelRegistro).isValid())
            return;
        ui::RunGuarded(this, [&] { active_->OnDblClick(active_); });
    });
    return t;
}

namespace {
QModelIndex indiceDoRegistro(QStandardItemModel* m, int Registro) {
    const QModelIndexList achados = m->match(m->index(0, 0), TcxCustomGridView::PapelRegistro, Registro, 1,
                                             Qt::MatchExactly | Qt::MatchRecursive);
    return achados.isEmpty() ? QModelIndex() : achados.front();
}
}  // namespace

void TcxGrid::FocusChanged() {
    auto* t = qobject_cast<QTreeView*>(peerOrNull());
    if (!t || !active_ || enchendo_) return;
    auto* m = qobject_cast<QStandardItemModel*>(t->model());
    const int rec = active_->DataController().FocusedRecordIndex();
    const QModelIndex x = rec >= 0 ? indiceDoRegistro(m, rec) : QModelIndex();
    if (!x.isValid() || t->currentIndex().siblingAtColumn(0) == x) return;
    enchendo_ = true;
    t->selectionModel()->setCurrentIndex(x, active_->MultiSelect ? QItemSelectionModel::NoUpdate
                                                                 : QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
    t->scrollTo(x);
    enchendo_ = false;
}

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
    std::vector<QStandardItem*> pais{m->invisibleRootItem()};
    TcxGridDataController& dc = active_->DataController();
    for (int i = 0; i < dc.RowCount(); ++i) {
        const TcxRow& r = dc.Rows(i);
        pais.resize(static_cast<size_t>(r.Level) + 1);
        if (r.Group) {
            auto* g = new QStandardItem(r.Text);
            g->setData(true, TcxCustomGridView::PapelGrupo);
            pais.back()->appendRow(g);
            t->setFirstColumnSpanned(g->row(), g->parent() ? g->parent()->index() : QModelIndex(), true);
            pais.push_back(g);
            continue;
        }
        QList<QStandardItem*> linha;
        for (TcxGridColumn* c : visiveis) {
            String texto = c->DataText(r.RecordIndex);
            if (active_->OnBeforeDrawField) active_->OnBeforeDrawField(active_, r.RecordIndex, c, texto);
            auto* item = new QStandardItem(texto);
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
        if (!linha.isEmpty()) linha.front()->setData(r.RecordIndex, TcxCustomGridView::PapelRegistro);
        pais.back()->appendRow(linha);
    }
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(active_->MultiSelect ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
    bool agrupada = false;
    for (int i = 0; i < dc.RowCount() && !agrupada; ++i) agrupada = dc.Rows(i).Group;
    // Without group rows the first column needs no room for the expanders.
    t->setRootIsDecorated(agrupada);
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
    for (size_t i = 0; i < visiveis.size(); ++i) t->setColumnWidth(static_cast<int>(i), visiveis[i]->Width);
    for (int r : selecionados) {
        const QModelIndex x = indiceDoRegistro(m, r);
        if (x.isValid()) t->selectionModel()->select(x, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    const int focado = dc.FocusedRecordIndex();
    const QModelIndex atual = focado >= 0 ? indiceDoRegistro(m, focado) : QModelIndex();
    if (atual.isValid())
        t->selectionModel()->setCurrentIndex(atual, selecionados.empty() && !active_->MultiSelect
                                                        ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                        : QItemSelectionModel::NoUpdate);
}

std::vector<int> TcxCustomGridView::SelectedRecordIndexes() const {
    std::vector<int> r;
    auto* t = grid_ && grid_->ActiveView() == this ? qobject_cast<QTreeView*>(grid_->peerOrNull()) : nullptr;
    if (!t || !t->selectionModel()) return r;
    QModelIndexList linhas = t->selectionModel()->selectedRows(0);
    std::sort(linhas.begin(), linhas.end());
    for (const QModelIndex& x : linhas) {
        const QVariant v = x.data(PapelRegistro);
        if (v.isValid()) r.push_back(v.toInt());
    }
    return r;
}

void TcxGrid::LayoutChanged() {
    if (HandleAllocated()) UpdatePeer();
}

// ---------------------------------------------------------------- blob edit

TcxDBBlobEdit::TcxDBBlobEdit(classes::TComponent* AOwner) : ui::TWinControl(AOwner) { SetBounds(0, 0, 121, 21); }

QWidget* TcxDBBlobEdit::CreatePeer(QWidget* parentWidget) {
    auto* e = new QLineEdit(parentWidget);
    e->setReadOnly(true);
    return e;
}

// ---------------------------------------------------------------- grid popup menu

void FreeMenuItem(ui::TMenuItem* Item) {
    ClearMenuItem(Item);
    delete Item;
}

void ClearMenuItem(ui::TMenuItem* Parent) {
    while (Parent->Count() > 0) FreeMenuItem(Parent->Items(Parent->Count() - 1));
}

ui::TMenuItem* FindMenuItemByCaption(const ui::TMenuItem* Parent, const String& Caption) {
    for (int i = 0; i < Parent->Count(); ++i)
        if (Parent->Items(i)->Caption == Caption) return Parent->Items(i);
    return nullptr;
}

TcxGridPopupMenu::TcxGridPopupMenu(classes::TComponent* AOwner)
    : classes::TComponent(AOwner), header_(std::make_unique<ui::TPopupMenu>()) {}

TcxGridPopupMenu::~TcxGridPopupMenu() = default;

bool TcxGridPopupMenu::PopupHeaderMenu(TcxGridColumn*) {
    ui::TMenuItem* raiz = header_->Items();
    ClearMenuItem(raiz);
    for (const char* id : {"Sort Ascending", "Sort Descending", "Clear Sorting", "-", "Group By This Field",
                           "Group By Box", "-", "Remove This Column", "Field Chooser", "-", "Best Fit"}) {
        auto* i = new ui::TMenuItem(header_.get());
        i->Caption = *id == '-' ? QStringLiteral("-")
                                : cx::cxGetResourceString(cx::TcxArea::GridMenus, QString::fromLatin1(id));
        raiz->Add(i);
    }
    bool permite = true;
    if (OnPopup) OnPopup(this, header_.get(), gpmHeader, permite);
    // The menu is about to appear.
    if (permite && header_->OnPopup) header_->OnPopup(header_.get());
    return permite;
}

}  // namespace grid
