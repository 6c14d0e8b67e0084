// The grid suite: a grid control holding views over a dataset, columns, the
// data controller that turns records into rows (sorted, grouped, filtered,
// expandable), footer summaries, layout storage, a registry of views by name
// and the export of the rows to a workbook or an HTML page.
#pragma once

#include "data/DB.h"
#include "rtl/Classes.h"
#include "ui/Controls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace grid {

using rtl::String;
using rtl::Variant;

enum TcxDataSortOrder { soNone, soAscending, soDescending };
enum TcxLookAndFeelKind { lfFlat, lfStandard, lfUltraFlat, lfOffice11, lfOther };
enum TcxSummaryKind { skNone, skSum, skCount, skMin, skMax, skAverage };

// Editor properties of a column; only the check box's are distinct.
class TcxCustomEditProperties : public classes::TPersistent {
    OX_OBJECT(TcxCustomEditProperties, classes::TPersistent)
};
class TcxTextEditProperties : public TcxCustomEditProperties {
    OX_OBJECT(TcxTextEditProperties, TcxCustomEditProperties)
};
class TcxCheckBoxProperties : public TcxCustomEditProperties {
    OX_OBJECT(TcxCheckBoxProperties, TcxCustomEditProperties)
public:
    Variant ValueChecked = Variant(true);
    Variant ValueUnchecked = Variant(false);
};

class TcxCustomGridView;
class TcxGrid;
class TcxGridPopupMenu;

class TcxGridColumn : public classes::TComponent {
    OX_OBJECT(TcxGridColumn, classes::TComponent)
public:
    explicit TcxGridColumn(classes::TComponent* AOwner = nullptr);
    ~TcxGridColumn() override;

    TcxCustomGridView* GridView() const { return view_; }
    int Index() const;
    void SetIndex(int i);

    String Caption;
    bool Visible = true;
    int Width = 64;
    TcxDataSortOrder SortOrder = soNone;
    int SortIndex = -1;  // order among sorted columns
    int GroupIndex = -1;
    bool OptionsSorting = true;
    bool ShowCaption = true;
    Qt::Alignment HeaderAlignmentHorz = Qt::AlignLeft;
    Qt::Alignment HeaderGlyphAlignmentHorz = Qt::AlignLeft;
    QImage HeaderGlyph;
    String HeaderHint;
    TcxSummaryKind FooterSummary = skNone;

    // DataBinding.FieldName: the bound field's name ('' when unbound).
    String FieldName() const { return fieldName_; }
    void SetFieldName(const String& n);
    data::TField* Field() const;

    TcxCustomEditProperties* Properties() const { return properties_.get(); }
    // Replaces the editor properties (nullptr: none) and notifies the change.
    void SetProperties(std::unique_ptr<TcxCustomEditProperties> p);

    // Layout storage: the names stored for this column, and their values.
    virtual QStringList StoredProperties() const;
    virtual Variant GetStoredValue(const String& Name) const;
    virtual void SetStoredValue(const String& Name, const Variant& Value);
    // Any change of the column's definition.
    virtual void Changed() {}
    // The text shown for a record; OnGetDataText may change it.
    virtual String DataText(int RecordIndex) const;
    std::function<void(TcxGridColumn* Sender, int RecordIndex, String& Text)> OnGetDataText;
    // A check-box cell changed by the user (click or Space), after its record was posted.
    std::function<void(TcxGridColumn* Sender)> OnEditValueChanged;
    // The user's toggle of a check-box cell: the record is edited, given the
    // other value and posted; false when the column or view cannot be edited.
    bool ToggleCheckValue(int RecordIndex);

private:
    friend class TcxCustomGridView;
    TcxCustomGridView* view_ = nullptr;
    String fieldName_;
    std::unique_ptr<TcxCustomEditProperties> properties_;
};

class TcxGridDBColumn : public TcxGridColumn {
    OX_OBJECT(TcxGridDBColumn, TcxGridColumn)
public:
    using TcxGridColumn::TcxGridColumn;
};
class TcxGridDBBandedColumn : public TcxGridDBColumn {
    OX_OBJECT(TcxGridDBBandedColumn, TcxGridDBColumn)
public:
    using TcxGridDBColumn::TcxGridDBColumn;
};

// One row the controller shows: a group row or a record.
struct TcxRow {
    bool Group = false;
    int Level = 0;          // grouping depth
    int RecordIndex = -1;   // the record (first record of the group for a group row)
    String Text;            // a group row's caption
    String Key;             // a group row's identity, for its expansion
    bool Expanded = true;
};

// Colours one data cell takes; clDefault keeps the view's own.
struct TcxContentStyle {
    ui::TColor TextColor = ui::clDefault;
    ui::TColor Color = ui::clDefault;
    ui::TFontStyles FontStyle = 0;
};

// One condition of a view's filter: the column's text equals Value.
struct TcxFilterItem {
    String FieldName;
    String Value;
};

// The controller follows its source: the dataset opening, closing or changing
// its records rebuilds the rows; a scroll moves the focused row.
class TcxGridDataController : public classes::TPersistent {
    OX_OBJECT(TcxGridDataController, classes::TPersistent)
public:
    explicit TcxGridDataController(TcxCustomGridView* View);
    ~TcxGridDataController() override;
    TcxCustomGridView* GridView() const { return view_; }

    data::TDataSource* DataSource() const;
    // Runs DoDataSourceChanged.
    void SetDataSource(data::TDataSource* ds);
    data::TDataSet* DataSet() const;
    // Grid mode: the rows are the records the dataset already holds, and more
    // are asked for (FetchMore) when the user reaches their end; off, every
    // record is loaded so totals can be made.
    bool DataModeGrid = false;
    bool IsGridMode() const { return DataModeGrid; }
    void SetGridMode(bool v);
    // Grid mode: the dataset's next packet (All: every record left) becomes
    // rows; the dataset's current record stays. True when records came.
    bool FetchMore(bool All = false);

    // Re-reads the records and rebuilds the rows.
    void Refresh();
    int RecordCount() const { return static_cast<int>(records_.size()); }
    Variant Value(int RecordIndex, const String& FieldName) const;
    // Rows after filter, sort and grouping; records inside collapsed groups are left out.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const TcxRow& Rows(int i) const { return rows_.at(static_cast<size_t>(i)); }
    // Every row as if all groups were expanded.
    std::vector<TcxRow> AllRows() const;
    void ExpandAll();
    void CollapseAll();
    void ClearGrouping();

    int FocusedRowIndex() const { return focusedRow_; }
    void SetFocusedRowIndex(int i);
    int FocusedRecordIndex() const;
    void SetFocusedRecordIndex(int r);

    std::vector<TcxFilterItem> Filter;  // applied on Refresh
    // Told when a rebuild finds other grouping columns than the last one did.
    std::function<void(TcxGridDataController* Sender)> OnGroupingChanged;
    int GroupingCount() const;
    Variant Summary(const TcxGridColumn* c) const;
    // The footer's text for a column: its summary, '' without one.
    String SummaryText(const TcxGridColumn* c) const;

    void BeginUpdate() { ++updating_; }
    void EndUpdate();
    // Grows whenever the records read differ from the ones held before: a row
    // selection made on older records does not carry over to new ones.
    int Geracao() const { return geracao_; }

protected:
    // The data source changed: by default re-reads the rows.
    virtual void DoDataSourceChanged();
    // The source's dataset opened or closed: by default re-reads the rows.
    virtual void DoActiveChanged();

private:
    class Ligacao;
    friend class Ligacao;
    void buildRows();
    // Reads the records (no cursor move); false when the dataset cannot be read now.
    bool leRegistros(std::vector<String>& Nomes, std::vector<std::vector<Variant>>& Registros) const;
    // The dataset changed: rebuild only when its records differ from the ones held.
    void dadosAlterados();
    // The focused row follows the dataset's current record.
    void sincronizaFoco();
    TcxCustomGridView* view_;
    std::unique_ptr<Ligacao> link_;
    bool lendo_ = false;
    int geracao_ = 0;
    // Takes the records read; false when they equal the ones held.
    bool guarda(std::vector<String>& Nomes, std::vector<std::vector<Variant>>& Registros);
    // Reads the records again; true when they changed.
    bool releia();
    std::vector<String> fieldNames_;
    std::vector<std::vector<Variant>> records_;
    std::vector<TcxRow> rows_;
    std::vector<String> collapsed_;
    std::vector<TcxGridColumn*> grouping_;
    int focusedRow_ = -1;
    int updating_ = 0;
};

// What a layout stream stores and how it is restored.
struct TcxStoreOptions {
    bool Summaries = true;
    bool Filter = false;
    bool CreateMissingItems = false;  // restore: columns the stream names and the view lacks
};

class TcxCustomGridView : public classes::TComponent {
    OX_OBJECT(TcxCustomGridView, classes::TComponent)
public:
    explicit TcxCustomGridView(classes::TComponent* AOwner = nullptr);
    ~TcxCustomGridView() override;

    TcxGrid* Control() const { return grid_; }
    TcxGridDataController& DataController();
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TcxGridColumn* Columns(int i) const { return columns_.at(static_cast<size_t>(i)); }
    TcxGridColumn* ColumnByFieldName(const String& f) const;
    TcxGridColumn* CreateColumn();
    // One column per dataset field, named view name + field name.
    void CreateAllItems();
    TcxLookAndFeelKind LookAndFeelKind = lfStandard;
    // Cells the user may change (check boxes toggle on a click or Space).
    bool OptionsDataEditing = true;
    // The box above the headers where a header dropped groups by its column.
    bool OptionsViewGroupByBox = true;
    // The footer row of summaries; also shown while a column has a summary.
    bool OptionsViewFooter = false;
    bool FooterShown() const;
    // The user's moves on screen: a column shown at another place among the
    // visible ungrouped ones, grouped (at the end of the grouping) or not.
    void MoveVisibleColumn(int From, int To);
    void GroupByColumn(TcxGridColumn* Column, bool Group);

    // Layout: written under StoreName, marking its own end, so data may follow.
    void StoreToStream(rtl::TStream& Stream, const String& StoreName, const TcxStoreOptions& Options);
    // Reads one layout from the stream's position; raises on a damaged one.
    void RestoreFromStream(rtl::TStream& Stream, const String& StoreName, const TcxStoreOptions& Options);
    // Settings of another view of the same kind (columns included).
    virtual void AssignSettings(TcxCustomGridView* Source);

    void BeginUpdate() { ++updating_; }
    void EndUpdate();

    // Navigator actions: 0 first, 1 prior page, 2 prior, 3 next, 4 next page, 5 last.
    void DoNavigatorAction(int Action);
    int PageSize = 20;

    // A click on a column header: flips the column's sort (when allowed), then the event.
    virtual void DoColumnHeaderClick(TcxGridColumn* Column);
    std::function<void(TcxCustomGridView* Sender, TcxGridColumn* Column)> OnColumnHeaderClick;
    // The colours of one data cell of a record.
    std::function<void(TcxCustomGridView* Sender, int RecordIndex, TcxGridColumn* Item, TcxContentStyle& Style)>
        OnGetContentStyle;
    // Group rows in the window carry true under this role.
    static constexpr int PapelGrupo = Qt::UserRole + 1;
    // A data row's first cell carries its record index under this role.
    static constexpr int PapelRegistro = Qt::UserRole + 2;
    // A cell drawn by the program: after the content style; Done keeps the view from adding its own.
    std::function<void(TcxCustomGridView* Sender, int RecordIndex, TcxGridColumn* Item, TcxContentStyle& Style,
                       bool& Done)>
        OnCustomDrawCell;
    // The text of a cell just before it is drawn.
    std::function<void(TcxCustomGridView* Sender, int RecordIndex, TcxGridColumn* Item, String& Text)>
        OnBeforeDrawField;
    // A double click on a row of the window.
    std::function<void(TcxCustomGridView* Sender)> OnDblClick;
    // The sorting changed by a header click (after OnColumnHeaderClick).
    std::function<void(TcxCustomGridView* Sender)> OnSortingChanged;
    // Row selection of several rows (Ctrl and Shift clicks in the window).
    bool MultiSelect = false;
    // The records of the rows selected in the window, in row order.
    std::vector<int> SelectedRecordIndexes() const;
    int SelectedRecordCount() const { return static_cast<int>(SelectedRecordIndexes().size()); }

protected:
    virtual std::unique_ptr<TcxGridDataController> CreateDataController();
    virtual TcxGridColumn* CreateItem();
    void Notification(classes::TComponent* c, classes::TOperation op) override;

private:
    friend class TcxGrid;
    friend class TcxGridColumn;
    TcxGrid* grid_ = nullptr;
    std::unique_ptr<TcxGridDataController> controller_;
    std::vector<TcxGridColumn*> columns_;
    int updating_ = 0;
};

class TcxGridTableView : public TcxCustomGridView {
    OX_OBJECT(TcxGridTableView, TcxCustomGridView)
public:
    using TcxCustomGridView::TcxCustomGridView;
};
class TcxGridDBTableView : public TcxGridTableView {
    OX_OBJECT(TcxGridDBTableView, TcxGridTableView)
public:
    using TcxGridTableView::TcxGridTableView;

protected:
    TcxGridColumn* CreateItem() override;
};
class TcxGridDBBandedTableView : public TcxGridDBTableView {
    OX_OBJECT(TcxGridDBBandedTableView, TcxGridDBTableView)
public:
    using TcxGridDBTableView::TcxGridDBTableView;

protected:
    TcxGridColumn* CreateItem() override;
};
class TcxGridChartView : public TcxCustomGridView {
    OX_OBJECT(TcxGridChartView, TcxCustomGridView)
public:
    using TcxCustomGridView::TcxCustomGridView;
};

// Views by registered name.
using TcxGridViewFactory = std::function<TcxCustomGridView*(classes::TComponent* Owner)>;
void RegisterGridView(const String& Name, TcxGridViewFactory Factory);
void UnregisterGridView(const String& Name);
TcxGridViewFactory FindGridView(const String& Name);

class TcxGrid : public ui::TWinControl {
    OX_OBJECT(TcxGrid, ui::TWinControl)
public:
    explicit TcxGrid(classes::TComponent* AOwner = nullptr);
    ~TcxGrid() override;

    // Makes a view of the default class, attached to this grid and active.
    TcxCustomGridView* CreateView();
    // Attaches a view (owned by its Owner) and makes it active.
    void AddView(TcxCustomGridView* View);
    TcxCustomGridView* ActiveView() const { return active_; }
    TcxCustomGridView* FocusedView() const { return active_; }
    int ViewCount() const { return static_cast<int>(views_.size()); }

    ui::TPopupMenu* PopupMenu() const { return popup_; }
    virtual void SetPopupMenu(ui::TPopupMenu* p) { popup_ = p; }
    // A context popup is about to show; Handled suppresses it.
    std::function<void(TObject* Sender, QPoint MousePos, bool& Handled)> OnContextPopup;
    // Returns true when the popup menu may appear.
    bool DoContextPopup(QPoint MousePos);
    // Fills the window from the active view's rows.
    void LayoutChanged();
    // The grid received the focus.
    virtual void DoEnter() {}
    // The platform menu of headers, footers and group rows serving this grid, or nullptr.
    TcxGridPopupMenu* GridPopupMenu() const;
    // Moves the window's current row to the active view's focused row.
    void FocusChanged();
    // The inner window's class name, as the popup hooks compare it.
    static const char* SiteClassName() { return "TcxGridSite"; }

protected:
    virtual TcxCustomGridView* CreateDefaultView();
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
    void Notification(classes::TComponent* c, classes::TOperation op) override;

private:
    friend class TcxCustomGridView;
    friend class TcxGridSite;
    friend class CabecalhoGrade;
    // The active view's column shown in a header section, nullptr when none.
    TcxGridColumn* colunaDaSecao(int Secao) const;
    std::vector<TcxCustomGridView*> views_;
    TcxCustomGridView* active_ = nullptr;
    ui::TPopupMenu* popup_ = nullptr;
    bool enchendo_ = false;  // the window is being filled or moved by the view
    const TcxCustomGridView* vistaExibida_ = nullptr;  // the view and records generation the window shows
    int geracaoExibida_ = -1;
};

// The grid suite's menus over headers, footers and group rows.
enum TcxGridPopupMenuKind { gpmHeader, gpmFooter, gpmGroupRow };
class TcxGridPopupMenu : public classes::TComponent {
    OX_OBJECT(TcxGridPopupMenu, classes::TComponent)
public:
    explicit TcxGridPopupMenu(classes::TComponent* AOwner = nullptr);
    ~TcxGridPopupMenu() override;
    TcxGrid* Grid = nullptr;
    // Raised before a menu appears; AllowPopup false keeps it away.
    std::function<void(TcxGridPopupMenu* Sender, ui::TPopupMenu* Menu, TcxGridPopupMenuKind Kind, bool& AllowPopup)>
        OnPopup;
    ui::TPopupMenu* HeaderMenu() const { return header_.get(); }
    ui::TPopupMenu* FooterMenu() const { return footer_.get(); }
    // Builds the header menu of Column and asks OnPopup; false when it is not to appear.
    bool PopupHeaderMenu(TcxGridColumn* Column);
    // The user's right-click on a header: the menu built, then shown at that screen point.
    void ShowHeaderMenu(TcxGridColumn* Column, QPoint Global);
    // The user's right-click on the footer under Column.
    void ShowFooterMenu(TcxGridColumn* Column, QPoint Global);

private:
    std::unique_ptr<ui::TPopupMenu> header_;
    std::unique_ptr<ui::TPopupMenu> footer_;
};
// Frees a menu item with its sub-items (items do not own their sub-items).
void FreeMenuItem(ui::TMenuItem* Item);
// Frees every sub-item of Parent.
void ClearMenuItem(ui::TMenuItem* Parent);
// The first direct sub-item with this caption, nullptr when none.
ui::TMenuItem* FindMenuItemByCaption(const ui::TMenuItem* Parent, const String& Caption);

// The blob editor bound to a field (text shown in a read-only line; the memo
// pops up on demand) and a navigation-bar group: forms name them in resources.
class TcxDBBlobEdit : public ui::TWinControl {
    OX_OBJECT(TcxDBBlobEdit, ui::TWinControl)
public:
    explicit TcxDBBlobEdit(classes::TComponent* AOwner = nullptr);
    String DataField;
    data::TDataSource* DataSource = nullptr;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
};
class TdxNavBarGroup : public classes::TComponent {
    OX_OBJECT(TdxNavBarGroup, classes::TComponent)
public:
    using classes::TComponent::TComponent;
    String Caption;
    bool Expanded = true;
    bool Visible = true;
};

// Exports every record of the grid's active view, group rows expanded.
// The workbook is Excel 2003 XML (SpreadsheetML): spreadsheet programs open it
// under the ".xls" extension. Raises EInOutError when the file cannot be written.
void ExportGridToExcel(const String& FileName, TcxGrid* Grid, bool Expand = true, bool SaveAll = true,
                       bool UseNativeFormat = true, const String& Ext = QStringLiteral("xls"));
void ExportGridToHTML(const String& FileName, TcxGrid* Grid, bool Expand = true, bool SaveAll = true,
                      const String& Ext = QStringLiteral("html"));

}  // namespace grid
