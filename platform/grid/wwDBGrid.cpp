/*
 * Shows a dataset's records in a Qt table view and edits them. A data link forwards the dataset's
 * notifications to the grid, whose DataChanged rebuilds a model holding each record's display
 * texts and then puts the view's current row on the dataset's record. The view passes Qt mouse,
 * key and focus events to the grid's handlers through RunGuarded, and the delegate paints cells
 * through DrawDataCell and hosts editor controls from CreateCellEditor. Columns come either from
 * the dataset's visible fields or from the tab-separated Selected lines, depending on UseTFields.
 * The syncing_ and refusing flags keep the grid's own cursor and row moves from being taken for
 * the user's.
 */
#include "wwDBGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include "ui/Menus.h"

namespace infopower {

using namespace ui;
using data::TDataSet;
using data::TField;

// Splits a Selected line at tabs into field name, width in characters, title and read-only flag:
// "CUSTNO\t10\tName\tT" gives CUSTNO, 10, Name and "T". Missing parts come back empty, and a
// missing or non-numeric width reads as 0.
TwwColumn ParseColumnLine(const String& line) {
    const QStringList p = line.split(QLatin1Char('\t'));
    TwwColumn c;
    c.FieldName = p.value(0);
    c.DisplayWidth = p.value(1).toInt();
    c.Title = p.value(2);
    c.ReadOnly = p.value(3);
    return c;
}

// ---------------------------------------------------------------- data link

class TwwGridLink : public data::TDataLink {
public:
    // Turns data-link notifications into grid calls: content, layout and record changes rebuild
    // the model, while a scroll only moves the current row.
    explicit TwwGridLink(TwwDBGrid* grid) : grid_(grid) {}

protected:
    void ActiveChanged() override { grid_->LinkActive(Active()); }
    void DataSetChanged() override { grid_->DataChanged(); }
    void DataSetScrolled(int) override { grid_->syncCurrentRow(); }
    void LayoutChanged() override { grid_->DataChanged(); }
    void RecordChanged(TField*) override { grid_->DataChanged(); }
    void EditingChanged() override {}

private:
    TwwDBGrid* grid_;
};

// ---------------------------------------------------------------- model

// A snapshot of the records on display, rebuilt whenever the dataset changes.
class TwwGridModel : public QAbstractTableModel {
public:
    explicit TwwGridModel(TwwDBGrid* grid) : grid_(grid) {}

    // In browse state the whole snapshot is rebuilt by walking the dataset. In any other state
    // only the current record is read, and only an edited record's row is refreshed in place.
    // Other states, such as inserting, leave the rows unchanged.
    void Rebuild() {
        TDataSet* ds = grid_->DataSet();
        if (ds && ds->Active() && grid_->DataLink()->Active() && ds->State() != data::dsBrowse) {
            // Editing: only the current record can be read; its row shows what was typed
            // and the other rows stay as they were.
            current_ = rowTexts();
            // RecNo counts from 1, while model rows count from 0.
            const int linha = ds->RecNo() - 1;
            if (linha >= 0 && linha < rowCount() && ds->State() == data::dsEdit) {
                rows_[static_cast<size_t>(linha)] = current_;
                // With no columns the range collapses to column 0 instead of going negative.
                emit dataChanged(index(linha, 0), index(linha, std::max(0, columnCount() - 1)));
            }
            return;
        }
        // Every path out, including the rethrow below, ends the reset, so the view is never left
        // waiting inside one.
        beginResetModel();
        rows_.clear();
        if (ds && ds->Active() && grid_->DataLink()->Active()) {
            // Reading the rows moves the cursor: the form's scroll handlers stay out of it.
            const int keep = ds->RecNo();
            const auto antes = ds->BeforeScroll, depois = ds->AfterScroll;
            ds->BeforeScroll = nullptr;
            ds->AfterScroll = nullptr;
            // Keeps bound controls, this grid included, from reacting to every Next: DataChanged
            // returns early while controls are disabled.
            ds->DisableControls();
            auto restaura = [&] {
                ds->EnableControls();
                ds->BeforeScroll = antes;
                ds->AfterScroll = depois;
            };
            try {
                for (ds->First(); !ds->Eof(); ds->Next()) rows_.push_back(rowTexts());
                // A RecNo of 0 means there was no record to return to.
                if (keep > 0) ds->SetRecNo(keep);
            } catch (...) {
                restaura();
                endResetModel();
                throw;
            }
            restaura();
        }
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return grid_->ColumnCount(); }
    QVariant data(const QModelIndex& index, int role) const override {
        // Only text is served; colors and fonts come from DrawDataCell.
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        if (index.row() >= rowCount()) return {};
        // value() gives an empty string for a column beyond the stored row.
        return rows_[static_cast<size_t>(index.row())].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal) return {};
        if (section >= grid_->ColumnCount()) return {};
        TField* f = grid_->ColumnField(section);
        if (role == Qt::DisplayRole) return grid_->Column(section).Title;
        // Each of these roles builds a fresh font and color and asks DoCalcTitleAttributes again,
        // so the title event runs once per role and section queried.
        if (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::FontRole) {
            TFont font;
            font.Assign(grid_->TitleFont());
            TColor color = grid_->TitleColor;
            grid_->DoCalcTitleAttributes(f, &font, color);
            if (role == Qt::BackgroundRole) return QBrush(ColorToQColor(color));
            if (role == Qt::ForegroundRole) return QBrush(ColorToQColor(font.Color));
            return font.ToQFont();
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        TField* field = grid_->ColumnField(index.column());
        // Blobs and memos are not typed into a cell: their own editors open on them.
        // A read-only dataset opens no editor that could only fail.
        TDataSet* ds = grid_->DataSet();
        // A cell is editable only when the grid allows editing, the field is writable and not a
        // blob, the dataset can be modified, and the column line is not marked "T".
        if ((grid_->Options & dgEditing) && field && !field->ReadOnly && !field->IsBlob() && ds && ds->CanModify() &&
            grid_->Column(index.column()).ReadOnly != "T")
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        TField* field = grid_->ColumnField(index.column());
        TDataSet* ds = grid_->DataSet();
        if (!field || !ds) return false;
        bool ok = false;
        // Moves the dataset to the edited row, enters edit state if browsing, then sets the text.
        // ok stays false unless every step finished, so Qt keeps the edit as not applied.
        RunGuarded(grid_, [&] {
            if (ds->RecNo() != index.row() + 1) ds->SetRecNo(index.row() + 1);
            if (ds->State() == data::dsBrowse) ds->Edit();
            field->SetText(value.toString());
            ok = true;
        });
        return ok;
    }

private:
    // One display text per column, taken in the grid's column order; a column without a field
    // gives an empty text.
    QStringList rowTexts() const {
        QStringList r;
        for (int c = 0; c < grid_->ColumnCount(); ++c) r << grid_->CellText(grid_->ColumnField(c));
        return r;
    }
    TwwDBGrid* grid_;
    std::vector<QStringList> rows_;
    QStringList current_;
};

// ---------------------------------------------------------------- view

// Paints the cells and hands their editing to the grid: a control the grid
// chooses for the field, or the plain text editor.
class TwwCellDelegate : public QStyledItemDelegate {
public:
    TwwCellDelegate(TwwDBGrid* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
    // Turns Qt's selected and focused states into grid draw flags and lets the grid paint the cell
    // onto the painter's device.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        TGridDrawState state = 0;
        if (option.state & QStyle::State_Selected) state |= gdSelected;
        if (option.state & QStyle::State_HasFocus) state |= gdFocused;
        TCanvas canvas(painter->device());
        const QRect r = option.rect;
        painter->save();
        RunGuarded(grid_, [&] {
            // QRect right() and bottom() are inclusive, so 1 is added for the exclusive TRect: a
            // cell at x 0 with width 100 has right() 99 and becomes Right 100.
            grid_->DrawDataCell(&canvas, Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                                grid_->ColumnField(index.column()), index.data().toString(), state);
        });
        painter->restore();
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        TWinControl* c = nullptr;
        // The grid's control is shown through its own Qt widget; without one, Qt's default text
        // editor is used.
        RunGuarded(grid_, [&] { c = grid_->openEditor(index.column()); });
        if (!c) return QStyledItemDelegate::createEditor(parent, option, index);
        return c->Handle();
    }
    // A bound control loads its field by itself.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (!grid_->editorOf(editor)) QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        TWinControl* c = grid_->editorOf(editor);
        // A grid control writes its value through CommitCellEditor, not through the model's
        // setData.
        if (!c) return QStyledItemDelegate::setModelData(editor, model, index);
        RunGuarded(grid_, [&] { grid_->CommitCellEditor(c); });
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        TWinControl* c = grid_->editorOf(editor);
        if (!c) return QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        const QRect r = option.rect;
        c->SetBounds(r.left(), r.top(), r.width(), r.height());
    }
    // A grid control is handed back to the grid, which hides it and deletes it later, instead of
    // letting Qt delete it at once.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        TWinControl* c = grid_->editorOf(editor);
        if (!c) return QStyledItemDelegate::destroyEditor(editor, index);
        grid_->releaseEditor(c);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The editor's own drop-down or a message box taking the focus for a
        // moment does not end the editing.
        if (e->type() == QEvent::FocusOut) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
            QWidget* agora = QApplication::focusWidget();
            // Returning false lets the focus-out pass without the delegate's handling, so the
            // editor is neither committed nor closed.
            if (r == Qt::PopupFocusReason || r == Qt::ActiveWindowFocusReason || QApplication::activePopupWidget() ||
                (agora && agora->window() != static_cast<QWidget*>(o)->window()))
                return false;
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    TwwDBGrid* grid_;
};

class TwwGridView : public QTableView {
public:
    // Sets up the view for one grid: the cell delegate, title clicks routed through this view's
    // event filter, movable titles and 18-pixel rows.
    explicit TwwGridView(TwwDBGrid* grid, QWidget* parent) : QTableView(parent), grid_(grid) {
        setItemDelegate(new TwwCellDelegate(grid, this));
        horizontalHeader()->viewport()->installEventFilter(this);
        horizontalHeader()->setSectionsMovable(true);
        verticalHeader()->setDefaultSectionSize(18);
        // Resizes are passed to the grid only while a button is held on the titles, so resizes
        // made by code are not stored as the user's widths.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int secao, int, int nova) {
            if (arrastando_) RunGuarded(grid_, [&] { grid_->userResizedColumn(secao, nova); });
        });
        // The move is taken once the header is done with the mouse.
        connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int de, int para) {
            if (!arrastando_) return;
            // Queued so the grid reorders its columns after the header has finished its own move.
            QMetaObject::invokeMethod(
                this, [this, de, para] { RunGuarded(grid_, [&] { grid_->userMovedColumn(de, para); }); },
                Qt::QueuedConnection);
        });
    }
    TwwDBGrid* grid_;
    // Set while the grid moves the current cell itself, so currentChanged does not report that
    // move as the user's.
    bool refusing = false;
    bool arrastando_ = false;  // a button is down on the titles: resizes and moves are the user's

protected:
    // Title clicks reach the grid as mouse down and up in the grid's coordinates.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == horizontalHeader()->viewport() &&
            (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)) {
            auto* me = static_cast<QMouseEvent*>(e);
            // The point is mapped from the header viewport into the view's coordinates, the same
            // space MouseCoord reads.
            const QPoint p = horizontalHeader()->viewport()->mapTo(this, me->position().toPoint());
            const TShiftState shift = QtModifiersToShift(me->modifiers());
            RunGuarded(grid_, [&] {
                if (e->type() == QEvent::MouseButtonPress) grid_->MouseDown(me->button(), shift, p.x(), p.y());
                else grid_->MouseUp(me->button(), shift, p.x(), p.y());
            });
            // With resizing allowed the titles also take the user's border drags and moves.
            if (!(grid_->Options & dgColumnResize) || me->button() != Qt::LeftButton) return true;
            if (e->type() == QEvent::MouseButtonPress) arrastando_ = true;
            else  // the release still moves the title it carries
                QMetaObject::invokeMethod(this, [this] { arrastando_ = false; }, Qt::QueuedConnection);
            return false;
        }
        return QTableView::eventFilter(o, e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // The grid sees the press before Qt moves the current cell, and the release only after Qt
        // has handled it.
        const QPoint p = viewport()->mapTo(this, e->position().toPoint());
        RunGuarded(grid_, [&] { grid_->MouseDown(e->button(), QtModifiersToShift(e->modifiers()), p.x(), p.y()); });
        QTableView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPoint p = viewport()->mapTo(this, e->position().toPoint());
        QTableView::mouseReleaseEvent(e);
        RunGuarded(grid_, [&] { grid_->MouseUp(e->button(), QtModifiersToShift(e->modifiers()), p.x(), p.y()); });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTableView::mouseDoubleClickEvent(e);
        RunGuarded(grid_, [&] { grid_->DblClick(); });
    }
    void keyPressEvent(QKeyEvent* e) override {
        const int original = QtKeyToVirtualKey(e->key());
        int key = original;
        // The handler gets the virtual key by reference and can set it to 0 to stop Qt from seeing
        // it.
        RunGuarded(grid_, [&] { grid_->KeyDown(key, QtModifiersToShift(e->modifiers())); });
        // A key with no virtual code (0 from the start) is never treated as eaten.
        if (original != 0 && key == 0) return;  // the handler ate the key
        QTableView::keyPressEvent(e);
        // KeyPress follows Qt's own handling and gets only the first character of the typed text.
        if (!e->text().isEmpty()) {
            QChar c = e->text().at(0);
            RunGuarded(grid_, [&] { grid_->KeyPress(c); });
        }
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        int key = QtKeyToVirtualKey(e->key());
        RunGuarded(grid_, [&] { grid_->KeyUp(key, QtModifiersToShift(e->modifiers())); });
        QTableView::keyReleaseEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override {
        QTableView::focusInEvent(e);
        RunGuarded(grid_, [&] { grid_->DoEnter(); });
    }
    void focusOutEvent(QFocusEvent* e) override {
        QTableView::focusOutEvent(e);
        // The focus going into a cell's editor stays in the grid.
        if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) return;
        // Another window taking over (a message box, a menu) leaves the grid the form's
        // focused control: not an exit, or a refusal's own box would be refused again.
        if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
        // Any other focus loss is an exit from the grid.
        leaveGrid();
    }
    void leaveGrid() {
        // refused stays set unless DoExit returns, and the focus is pulled back only if the view
        // is still shown.
        bool refused = true;
        RunGuarded(grid_, [&] {
            grid_->DoExit();
            refused = false;
        });
        // A refused exit takes the focus back.
        if (refused && isVisible()) setFocus(Qt::OtherFocusReason);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QTableView::currentChanged(current, previous);
        // Also skips the invalid index a model reset leaves behind.
        if (refusing || !current.isValid()) return;
        grid_->userMovedTo(current.row(), current.column());
    }
    // Tab out of a cell's editor moves on only when the grid lets the column go;
    // a refused move leaves no editor open in the next cell.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        // Reverting tells a grid control to drop its typed value before Qt closes it.
        if (hint == QAbstractItemDelegate::RevertModelCache)
            if (TWinControl* c = grid_->editorOf(editor)) RunGuarded(grid_, [&] { grid_->CancelCellEditor(c); });
        const bool segue = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
        // Tab hints reach Qt as NoHint, so Qt does not move and open the next editor by itself;
        // the move below goes through the grid's column checks.
        QTableView::closeEditor(editor, segue ? QAbstractItemDelegate::NoHint : hint);
        // The focus went from the editor straight out of the grid: the grid is left,
        // once the focus has settled (a refusal's message box and its taking the
        // focus back must not run inside Qt's own focus change).
        if (!segue && !hasFocus())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QWidget* f = QApplication::focusWidget();
                    // Only a focus that went to another widget in the same window counts as
                    // leaving the grid.
                    if (f && f != this && !isAncestorOf(f) && f->window() == window()) leaveGrid();
                },
                Qt::QueuedConnection);
        if (!segue) return;
        const QModelIndex destino =
            moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
        if (!destino.isValid()) return;
        setCurrentIndex(destino);
        // If userMovedTo refused the column, the current index is not the destination, so no
        // editor opens there.
        if (currentIndex() == destino && (destino.flags() & Qt::ItemIsEditable)) edit(destino);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        // Without a popup menu the event is dropped, so no default menu appears.
        if (!grid_->PopupMenu) return;
        const QPoint p = e->globalPos();
        RunGuarded(grid_, [&] { grid_->PopupMenu->Popup(p.x(), p.y()); });
    }
};

// ---------------------------------------------------------------- grid

TwwDBGrid::TwwDBGrid(classes::TComponent* AOwner)
    : TCustomGrid(AOwner), link_(new TwwGridLink(this)), titleFont_(new TFont) {
    // Default bounds of 320 by 120 pixels.
    SetBounds(0, 0, 320, 120);
    SetTabStop(true);
    SetColor(clWindow);
}

TwwDBGrid::~TwwDBGrid() {
    // Released editors go first, then the open ones, each after its free notification is removed
    // so deleting it does not call back into the grid.
    deleteReleasedEditors();
    // Iterates over a copy, so the loop does not depend on editors_ changing while editors are
    // deleted.
    for (TWinControl* c : std::vector<TWinControl*>(editors_)) {
        c->RemoveFreeNotification(this);
        delete c;
    }
    editors_.clear();
    // A null link_ makes Notification return at once for components freed during the rest of the
    // teardown.
    delete link_;
    link_ = nullptr;
    delete titleFont_;
}

data::TDataSource* TwwDBGrid::DataSource() const { return link_->DataSource(); }
data::TDataLink* TwwDBGrid::DataLink() const { return link_; }
TDataSet* TwwDBGrid::DataSet() const { return link_->DataSet(); }

void TwwDBGrid::SetDataSource(data::TDataSource* ds) {
    // The free notification moves to the new source, so Notification can drop it if it is freed.
    if (DataSource()) DataSource()->RemoveFreeNotification(this);
    link_->SetDataSource(ds);
    if (ds) ds->FreeNotification(this);
    DataChanged();
}

void TwwDBGrid::Notification(classes::TComponent* component, classes::TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation != classes::opRemove || !link_) return;
    // Clears every pointer to a freed component: the data source, the popup menu and both editor
    // lists.
    if (component == DataSource()) {
        link_->SetDataSource(nullptr);
        DataChanged();
    }
    if (component == PopupMenu) PopupMenu = nullptr;
    for (auto* lista : {&editors_, &released_})
        lista->erase(std::remove(lista->begin(), lista->end(), component), lista->end());
}

QWidget* TwwDBGrid::ChildHost() {
    // Editors are placed on the viewport, where the delegate's cell rectangles are measured.
    QTableView* v = View();
    return v ? v->viewport() : Handle();
}

// No editor control here, so each cell falls back to Qt's text editor.
TWinControl* TwwDBGrid::CreateCellEditor(TField*) { return nullptr; }
void TwwDBGrid::CommitCellEditor(TWinControl*) {}
void TwwDBGrid::CancelCellEditor(TWinControl*) {}

// The most recently opened editor that has not been released.
TWinControl* TwwDBGrid::CellEditor() const { return editors_.empty() ? nullptr : editors_.back(); }

TWinControl* TwwDBGrid::openEditor(int column) {
    TField* field = ColumnField(column);
    TWinControl* c = field ? CreateCellEditor(field) : nullptr;
    if (!c) return nullptr;
    // The free notification lets Notification drop the editor from the lists if it is freed
    // elsewhere.
    c->FreeNotification(this);
    editors_.push_back(c);
    c->SetParent(this);
    return c;
}

TWinControl* TwwDBGrid::editorOf(const QWidget* peer) const {
    // Controls without a Qt widget never match.
    for (TWinControl* c : editors_)
        if (c->HandleAllocated() && c->Handle() == peer) return c;
    return nullptr;
}

void TwwDBGrid::releaseEditor(TWinControl* editor) {
    editors_.erase(std::remove(editors_.begin(), editors_.end(), editor), editors_.end());
    if (editor->HandleAllocated()) editor->Handle()->hide();
    // Its own key or focus event may still be running, with a message box's loop
    // inside it: it goes once the event loop that sent that event is back, as
    // Qt's deferred deletion waits.
    released_.push_back(editor);
    // deleteLater destroys the marker only once the event loop regains control, and its destroyed
    // signal then deletes the released editors. Without a view they wait for the destructor.
    if (QTableView* v = View()) {
        auto* marca = new QObject;
        QObject::connect(marca, &QObject::destroyed, v, [this] { deleteReleasedEditors(); });
        marca->deleteLater();
    }
}

void TwwDBGrid::deleteReleasedEditors() {
    // Moved out first, so editors released while these are deleted go into a fresh list; clear
    // leaves the moved-from vector in a known empty state.
    const std::vector<TWinControl*> lista = std::move(released_);
    released_.clear();
    for (TWinControl* c : lista) {
        c->RemoveFreeNotification(this);
        delete c;
    }
}

int TwwDBGrid::ColumnCount() const {
    // In Selected mode there is one column per line; otherwise one per visible field.
    if (!UseTFields()) return static_cast<int>(Selected.size());
    TDataSet* ds = DataSet();
    if (!ds) return 0;
    int n = 0;
    for (int i = 0; i < ds->Fields().Count(); ++i) n += ds->Fields()[i]->Visible ? 1 : 0;
    return n;
}

TwwColumn TwwDBGrid::Column(int index) const {
    if (!UseTFields()) {
        // A line without a title shows the field's display label.
        TwwColumn c = ParseColumnLine(Selected.value(index));
        if (c.Title.isEmpty())
            if (TField* f = ColumnField(index)) c.Title = f->DisplayLabel();
        return c;
    }
    TwwColumn c;
    if (TField* f = ColumnField(index)) {
        c.FieldName = f->FieldName();
        c.DisplayWidth = f->DisplayWidth();
        c.Title = f->DisplayLabel();
        c.ReadOnly = f->ReadOnly ? "T" : "F";
    }
    return c;
}

TField* TwwDBGrid::ColumnField(int index) const {
    TDataSet* ds = DataSet();
    if (!ds || index < 0) return nullptr;
    if (!UseTFields()) {
        if (index >= Selected.size()) return nullptr;
        return ds->FindField(ParseColumnLine(Selected[index]).FieldName);
    }
    int n = 0;
    for (int i = 0; i < ds->Fields().Count(); ++i)
        if (ds->Fields()[i]->Visible && n++ == index) return ds->Fields()[i];
    return nullptr;
}

void TwwDBGrid::SetSelectedIndex(int index) {
    if (QTableView* v = View()) {
        const QModelIndex cur = v->currentIndex();
        // With a view, the move goes through currentChanged and userMovedTo, which run ColExit and
        // ColEnter and store the column. With no current cell, row 0 is used. Without a view, the
        // column is only stored.
        v->setCurrentIndex(model_->index(cur.isValid() ? cur.row() : 0, index));
    } else {
        selectedIndex_ = index;
    }
}

void TwwDBGrid::ApplySelected() { DataChanged(); }

int TwwDBGrid::RowCount() const { return model_ ? model_->rowCount() : 0; }

TGridCoord TwwDBGrid::MouseCoord(int X, int Y) const {
    QTableView* v = View();
    if (!v) return {};
    QHeaderView* h = v->horizontalHeader();
    const QPoint hp = h->viewport()->mapFrom(v, QPoint(X, Y));
    // Title row is 0 and data rows count from 1. With the indicator shown, columns shift by one
    // too: the third column of the second data row gives (3, 2). Points outside any cell give -1.
    const int indicator = (Options & dgIndicator) ? 1 : 0;
    if (h->isVisible() && h->viewport()->rect().contains(hp)) {
        const int col = h->logicalIndexAt(hp.x());
        return {col < 0 ? -1 : col + indicator, 0};
    }
    const QPoint vp = v->viewport()->mapFrom(v, QPoint(X, Y));
    const int row = v->rowAt(vp.y()), col = v->columnAt(vp.x());
    return {col < 0 ? -1 : col + indicator, row < 0 ? -1 : row + 1};
}

String TwwDBGrid::CellText(TField* field) const { return field ? field->DisplayText() : String(); }

void TwwDBGrid::DoCalcTitleAttributes(TField* field, TFont* font, TColor& color) {
    if (OnCalcTitleAttributes) OnCalcTitleAttributes(this, field ? field->FieldName() : String(), font, color);
}

void TwwDBGrid::DoCalcCellColors(TField* field, TGridDrawState state, bool highlight, TFont* font, TBrush* brush) {
    if (OnCalcCellColors) OnCalcCellColors(this, field, state, highlight, font, brush);
}

void TwwDBGrid::DrawDataCell(TCanvas* canvas, const TRect& rect, TField* field, const String& text,
                             TGridDrawState state) {
    const bool highlight = state & gdSelected;
    canvas->Brush()->Color = highlight ? clHighlight : Color();
    canvas->Font()->Assign(Font());
    // Highlighted text is white unless OnCalcCellColors changes it.
    if (highlight) canvas->Font()->Color = 0xFFFFFF;
    DoCalcCellColors(field, state, highlight, canvas->Font(), canvas->Brush());
    canvas->FillRect(rect);
    if (!field) return;
    // Text is inset 2 pixels on the left, top and right.
    canvas->DrawText(text, Rect(rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom), DT_LEFT | DT_NOPREFIX);
}

void TwwDBGrid::MouseDown(Qt::MouseButton, TShiftState, int, int) {}
void TwwDBGrid::MouseUp(Qt::MouseButton button, TShiftState, int X, int Y) {
    // Only a left-button release on the title row fires OnTitleButtonClick.
    if (button == Qt::LeftButton && MouseCoord(X, Y).Y == 0 && OnTitleButtonClick) OnTitleButtonClick(this);
}
void TwwDBGrid::DblClick() { if (OnDblClick) OnDblClick(this); }
void TwwDBGrid::KeyPress(QChar& key) { if (OnKeyPress) OnKeyPress(this, key); }
void TwwDBGrid::KeyDown(int& key, TShiftState shift) { if (OnKeyDown) OnKeyDown(this, key, shift); }
void TwwDBGrid::KeyUp(int& key, TShiftState shift) { if (OnKeyUp) OnKeyUp(this, key, shift); }
void TwwDBGrid::DoEnter() { if (OnEnter) OnEnter(this); }
void TwwDBGrid::DoExit() { if (OnExit) OnExit(this); }
void TwwDBGrid::ColExit() { if (OnColExit) OnColExit(this); }
void TwwDBGrid::ColEnter() { if (OnColEnter) OnColEnter(this); }

void TwwDBGrid::Invalidate() {
    if (QTableView* v = View()) {
        v->horizontalHeader()->viewport()->update();
        v->viewport()->update();
    }
}

QTableView* TwwDBGrid::View() const { return static_cast<QTableView*>(const_cast<TwwDBGrid*>(this)->peerOrNull()); }

QWidget* TwwDBGrid::CreatePeer(QWidget* parentWidget) {
    auto* v = new TwwGridView(this, parentWidget);
    // The model is parented to the view, so it is destroyed along with it.
    model_ = new TwwGridModel(this);
    model_->setParent(v);
    v->setModel(model_);
    model_->Rebuild();
    return v;
}

void TwwDBGrid::PeerCreated() {
    TWinControl::PeerCreated();
    UpdatePeer();
    // The view starts on the dataset's record, not on its first row.
    syncCurrentRow();
}

void TwwDBGrid::UpdatePeer() {
    TWinControl::UpdatePeer();
    QTableView* v = View();
    if (!v) return;
    // Toggles the view's features from Options: indicator, titles, edit triggers and row
    // selection.
    v->verticalHeader()->setVisible(Options & dgIndicator);
    v->horizontalHeader()->setVisible(Options & dgTitles);
    v->setEditTriggers((Options & dgEditing) ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                                   QAbstractItemView::DoubleClicked
                                             : QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior((Options & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    const QFontMetrics fm(Font()->ToQFont());
    for (int c = 0; c < ColumnCount(); ++c) {
        const int w = Column(c).DisplayWidth;
        // Width is in characters of 'X' plus 4 pixels: 10 characters at 7 pixels give 74. Columns
        // with no width keep Qt's.
        if (w > 0) v->setColumnWidth(c, fm.horizontalAdvance(QLatin1Char('X')) * w + 4);
    }
}

void TwwDBGrid::LinkActive(bool) { DataChanged(); }

void TwwDBGrid::DataChanged() {
    // syncing_ stops re-entry: Rebuild scrolls the dataset, and the link's notifications would
    // otherwise call back in here.
    if (!model_ || syncing_) return;
    TDataSet* ds = DataSet();
    if (ds && ds->ControlsDisabled()) return;
    syncing_ = true;
    try {
        model_->Rebuild();
    } catch (...) {
        // Cleared before rethrowing, so later changes are not ignored for good.
        syncing_ = false;
        throw;
    }
    syncing_ = false;
    UpdatePeer();
    syncCurrentRow();
}

void TwwDBGrid::syncCurrentRow() {
    QTableView* v = View();
    TDataSet* ds = DataSet();
    if (!v || !ds || !ds->Active() || syncing_) return;
    const int row = ds->RecNo() - 1;
    if (row < 0 || row >= model_->rowCount()) return;
    auto* view = static_cast<TwwGridView*>(v);
    syncing_ = true;
    view->refusing = true;
    // The stored column is clamped to the columns that exist: 5 with 3 columns gives 2. refusing
    // keeps this move from reaching userMovedTo.
    v->setCurrentIndex(model_->index(row, std::clamp(selectedIndex_, 0, std::max(0, ColumnCount() - 1))));
    view->refusing = false;
    syncing_ = false;
}

void TwwDBGrid::userResizedColumn(int column, int pixels) {
    const int x = QFontMetrics(Font()->ToQFont()).horizontalAdvance(QLatin1Char('X'));
    // Reverses UpdatePeer, rounded to the nearest character and at least 1: 74 pixels at 7 per 'X'
    // gives (74 - 4 + 3) / 7 = 10.
    const int largura = std::max(1, (pixels - 4 + x / 2) / std::max(1, x));
    if (UseTFields()) {
        if (TField* f = ColumnField(column)) f->SetDisplayWidth(largura);
        return;
    }
    if (column < 0 || column >= Selected.size()) return;
    QStringList partes = Selected[column].split(QLatin1Char('\t'));
    while (partes.size() < 2) partes << String();
    partes[1] = QString::number(largura);
    Selected[column] = partes.join(QLatin1Char('\t'));
}

void TwwDBGrid::userMovedColumn(int from, int to) {
    if (!UseTFields()) {
        if (from >= 0 && to >= 0 && from < Selected.size() && to < Selected.size()) Selected.move(from, to);
    } else if (TField* movido = ColumnField(from); movido && ColumnField(to) && from != to) {
        // A fields grid shows its dataset's fields in their order: the dragged
        // field takes the place of the one it was dropped on, hidden fields
        // keeping theirs around it.
        TField* alvo = ColumnField(to);
        data::TFields& campos = DataSet()->Fields();
        std::vector<TField*> ordem;
        for (int i = 0; i < campos.Count(); ++i)
            if (campos[i] != movido) ordem.push_back(campos[i]);
        auto onde = std::find(ordem.begin(), ordem.end(), alvo);
        // With A, B and C visible, A dropped on C gives B C A, and C dropped on A gives C A B.
        ordem.insert(to > from ? onde + 1 : onde, movido);
        // The fields are re-added in the new order.
        campos.Clear();
        for (TField* f : ordem) campos.Add(f);
    }
    if (QTableView* v = View()) {
        // The titles show in the column list's order again.
        QHeaderView* h = v->horizontalHeader();
        // Puts the header sections back in logical order, because the column list itself now holds
        // the new order.
        for (int i = 0; i < h->count(); ++i)
            if (h->visualIndex(i) != i) h->moveSection(h->visualIndex(i), i);
    }
    // Rebuilds the rows and widths for the new order.
    DataChanged();
}

void TwwDBGrid::userMovedTo(int row, int column) {
    if (syncing_) return;
    auto* view = static_cast<TwwGridView*>(View());
    if (column != selectedIndex_) {
        // refused stays set unless ColExit returns. The current cell is then put back on the old
        // column, with refusing set so that move is not reported again.
        bool refused = true;
        RunGuarded(this, [&] {
            ColExit();
            refused = false;
        });
        if (refused) {
            view->refusing = true;
            view->setCurrentIndex(model_->index(view->currentIndex().row(), selectedIndex_));
            view->refusing = false;
            return;
        }
        selectedIndex_ = column;
        RunGuarded(this, [&] { ColEnter(); });
    }
    TDataSet* ds = DataSet();
    // syncing_ makes the dataset's scroll notification skip syncCurrentRow while the grid moves
    // the record itself.
    if (ds && ds->Active() && ds->RecNo() != row + 1) {
        syncing_ = true;
        RunGuarded(this, [&] { ds->SetRecNo(row + 1); });
        syncing_ = false;
    }
}

}  // namespace infopower
