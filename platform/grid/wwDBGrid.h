// The list grid of the data-aware suite: shows the records of a data source,
// one column per entry of its column list (or per visible field when the list
// is empty), and lets descendants take part in title clicks, cell texts and
// drawing, column changes and leaving the grid.
#pragma once

#include "data/DB.h"
#include <QPointer>
#include "ui/Canvas.h"
#include "ui/StdCtrls.h"

class QTableView;

namespace infopower {

using rtl::String;
using ui::TColor;
using ui::TShiftState;

enum TwwDBGridOption : unsigned {
    dgEditing = 1 << 0, dgTitles = 1 << 1, dgIndicator = 1 << 2, dgColumnResize = 1 << 3, dgColLines = 1 << 4,
    dgRowLines = 1 << 5, dgTabs = 1 << 6, dgRowSelect = 1 << 7, dgAlwaysShowSelection = 1 << 8,
    dgConfirmDelete = 1 << 9, dgCancelOnExit = 1 << 10, dgWordWrap = 1 << 11, dgShowCellHint = 1 << 12
};
using TwwDBGridOptions = unsigned;

enum TwwMemoAttribute : unsigned { mSizeable = 1, mWordWrap = 2, mGridShow = 4, mViewOnly = 8, mDisableDialog = 16 };
using TwwMemoAttributes = unsigned;

enum TwwEditControlOption : unsigned { ecoCheckboxSingleClick = 1, ecoSearchOwnerForm = 2, ecoDisableEditorIfReadOnly = 4 };
using TwwEditControlOptions = unsigned;

enum TwwMultiSelectOption : unsigned { msoAutoUnselect = 1, msoShiftSelect = 2 };
using TwwMultiSelectOptions = unsigned;

enum TGridDrawStateFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

struct TGridCoord {
    int X = -1, Y = -1;  // column (the indicator is column 0 when shown), row (0 = titles)
};

// One entry of the column list: field, display width (characters), title, read-only flag.
struct TwwColumn {
    String FieldName;
    int DisplayWidth = 0;
    String Title;
    String ReadOnly;  // "T" or "F"
};

// "FIELD\tWIDTH\tTITLE\tREADONLY" -> its parts (missing parts empty).
TwwColumn ParseColumnLine(const String& line);

class TwwDBGrid;

// The grid family's base: controls placed in a grid (its cell editors) know
// they stand inside one by this class.
class TCustomGrid : public ui::TWinControl {
    OX_OBJECT(TCustomGrid, ui::TWinControl)
public:
    using ui::TWinControl::TWinControl;
};

using TCalcTitleAttributesEvent =
    std::function<void(classes::TObject* Sender, const String& FieldName, ui::TFont* AFont, TColor& ABrush)>;
using TCalcCellColorsEvent = std::function<void(classes::TObject* Sender, data::TField* Field,
                                                TGridDrawState State, bool Highlight, ui::TFont* AFont,
                                                ui::TBrush* ABrush)>;
using TKeyPressEvent = std::function<void(classes::TObject* Sender, QChar& Key)>;
using TKeyEvent = std::function<void(classes::TObject* Sender, int& Key, TShiftState Shift)>;

class TwwDBGrid : public TCustomGrid {
    OX_OBJECT(TwwDBGrid, TCustomGrid)
public:
    explicit TwwDBGrid(classes::TComponent* AOwner = nullptr);
    ~TwwDBGrid() override;

    data::TDataSource* DataSource() const;
    void SetDataSource(data::TDataSource* ds);
    data::TDataSet* DataSet() const;
    data::TDataLink* DataLink() const;

    // The column list; empty: the grid shows the dataset's visible fields.
    QStringList Selected;
    // Takes a changed column list into the display.
    void ApplySelected();
    // True when the grid shows its dataset's fields directly.
    bool UseTFields() const { return Selected.isEmpty(); }

    // The columns on display, in order.
    int ColumnCount() const;
    TwwColumn Column(int index) const;
    data::TField* ColumnField(int index) const;
    // The current column (data columns from 0) and the field under it.
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int index);
    data::TField* SelectedField() const { return ColumnField(selectedIndex_); }

    TColor TitleColor = ui::clBtnFace;
    ui::TFont* TitleFont() const { return titleFont_; }
    TwwDBGridOptions Options = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                               dgTabs | dgConfirmDelete | dgCancelOnExit;
    TwwMemoAttributes MemoAttributes = 0;
    TwwEditControlOptions EditControlOptions = 0;
    TwwMultiSelectOptions MultiSelectOptions = 0;
    // Columns of a new layout's fields missing from the list are kept at the end.
    bool CheckNewFields = false;
    // Shown at the mouse on a right click.
    ui::TPopupMenu* PopupMenu = nullptr;

    // The cell under a point of the grid (titles are row 0).
    TGridCoord MouseCoord(int X, int Y) const;
    // Row index (from 1) of each record on display and the current one.
    int RowCount() const;

    TCalcTitleAttributesEvent OnCalcTitleAttributes;
    TCalcCellColorsEvent OnCalcCellColors;
    ui::TNotifyEvent OnColEnter, OnColExit, OnDblClick, OnEnter, OnExit, OnTitleButtonClick;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown, OnKeyUp;

    // Text a data cell shows for a field, read while the dataset stands on the cell's record.
    virtual String CellText(data::TField* field) const;
    // Title attributes of a column, given the title colour and font: raises OnCalcTitleAttributes.
    virtual void DoCalcTitleAttributes(data::TField* field, ui::TFont* font, TColor& color);
    // Cell colours; raised for every cell.
    virtual void DoCalcCellColors(data::TField* field, TGridDrawState state, bool highlight, ui::TFont* font,
                                  ui::TBrush* brush);
    // Draws one data cell: background, then its text (CellText of its record).
    virtual void DrawDataCell(ui::TCanvas* canvas, const ui::TRect& rect, data::TField* field, const String& text,
                              TGridDrawState state);

    // Input entry points (the peer calls them; tests of descendants may too).
    virtual void MouseDown(Qt::MouseButton button, TShiftState shift, int X, int Y);
    virtual void MouseUp(Qt::MouseButton button, TShiftState shift, int X, int Y);
    virtual void DblClick();
    virtual void KeyPress(QChar& key);
    virtual void KeyDown(int& key, TShiftState shift);
    virtual void KeyUp(int& key, TShiftState shift);
    virtual void DoEnter();
    // Leaving the grid; an exception keeps the focus here.
    virtual void DoExit();
    // Leaving and entering a column; an exception in ColExit keeps the column.
    virtual void ColExit();
    virtual void ColEnter();

    // Repaints titles and cells.
    void Invalidate() override;

    // Cell editing (dgEditing; F2, a typed character or a double click on an
    // editable cell). The control that edits a cell of this field, bound to it
    // by the caller's rules; nullptr: the grid's own text editor. The grid
    // parents it, lays it over the cell, focuses it and frees it once the user
    // leaves the cell.
    virtual ui::TWinControl* CreateCellEditor(data::TField* field);
    // Writes what the editor holds into its field (Enter, Tab, leaving the cell).
    virtual void CommitCellEditor(ui::TWinControl* editor);
    // Escape: the editor goes without writing anything more.
    virtual void CancelCellEditor(ui::TWinControl* editor);
    // The cell editor on screen, or nullptr.
    ui::TWinControl* CellEditor() const;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void PeerCreated() override;
    void UpdatePeer() override;
    void Notification(classes::TComponent* component, classes::TOperation operation) override;
    // Cell editors live in the rows' window.
    QWidget* ChildHost() override;
    virtual void LinkActive(bool active);
    // Dataset rows changed: the display is rebuilt.
    virtual void DataChanged();
    QTableView* View() const;

private:
    friend class TwwGridLink;
    friend class TwwGridModel;
    friend class TwwGridView;
    friend class TwwCellDelegate;
    void syncCurrentRow();
    // The delegate's side of cell editors.
    ui::TWinControl* openEditor(int column);
    ui::TWinControl* editorOf(const QWidget* peer) const;
    void releaseEditor(ui::TWinControl* editor);
    void deleteReleasedEditors();
    void userMovedTo(int row, int column);
    // The user dragged a column's border or moved its title: the column list
    // (or the field's display width) follows, so a saved layout keeps it.
    void userResizedColumn(int column, int pixels);
    void userMovedColumn(int from, int to);
    class TwwGridLink* link_;
    // Dies with the peer that holds it.
    QPointer<class TwwGridModel> model_;
    ui::TFont* titleFont_;
    int selectedIndex_ = 0;
    bool syncing_ = false;
    std::vector<ui::TWinControl*> editors_;   // on screen
    std::vector<ui::TWinControl*> released_;  // closed, freed once their events are over
};

}  // namespace infopower
