/*
 * Implements a dataset that reads records from an internal store through virtual Internal* calls,
 * keeps a view of visible record ids, and moves a cursor over that view. The view is built from
 * the store's order: rows outside the master key, the range or the filter are dropped, and the
 * rest are sorted by the index keys. Edits are written into a buffer, or into a key buffer while a
 * key is being set, and Post or Cancel ends them. Calculated and lookup values are worked out into
 * a copy of the record under dsCalcFields. Each state change and move goes from the dataset to its
 * data sources and from each source to its data links, which field-bound controls use to show and
 * write values. The registration at the end publishes properties and events by name.
 */
#include "DB.h"
#include "MensagensDados.h"

#include "classes/Published.h"
#include "DBFilter.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <exception>

namespace data {

// ================================================================ comparing values

int CompareValues(const Variant& a, const Variant& b, bool caseInsensitive) {
    // Empty and null come before every other value, and two of them are equal: CompareValues(Null,
    // 5) gives -1 and CompareValues(Null, Empty) gives 0.
    const bool an = a.IsEmptyOrNull(), bn = b.IsEmptyOrNull();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (a.IsString() && b.IsString()) {
        // Two strings are first compared without regard to case. Only when that ties and
        // caseInsensitive is false does a case-sensitive pass decide, so "abc" against "ABD" gives
        // -1 either way.
        const int c = a.AsString().compare(b.AsString(), Qt::CaseInsensitive);
        if (c != 0 || caseInsensitive) return c < 0 ? -1 : (c > 0 ? 1 : 0);
        // Same letters: lower case first, as a dictionary orders them.
        const int s = a.AsString().compare(b.AsString(), Qt::CaseSensitive);
        // The sign is turned round. Qt puts "A" before "a" case-sensitively, so "Abc" against
        // "abc" gives s < 0, and the result 1 puts the upper-case word after the lower-case one.
        return s < 0 ? 1 : (s > 0 ? -1 : 0);
    }
    // false (0) against true (1) gives -1, so false sorts first.
    if (a.VarType() == rtl::varBoolean && b.VarType() == rtl::varBoolean)
        return int(a.AsBoolean()) - int(b.AsBoolean());
    double x = 0, y = 0;
    // Anything else is compared as numbers. When either value cannot be read as a double, the
    // rtl::Exception path compares both as text, honouring caseInsensitive.
    try {
        x = a.AsDouble();
        y = b.AsDouble();
    } catch (const rtl::Exception&) {
        const int c = a.AsString().compare(b.AsString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Date-times by the instant: the whole part is the day and, before
    // 30/12/1899, the fraction counts the time of day away from zero.
    if ((a.VarType() == rtl::varDate || b.VarType() == rtl::varDate) && !a.IsString() && !b.IsString()) {
        // Example: 5.25 against 5.75 has the same whole part 5, so the fractions 0.25 and 0.75
        // decide (-1). -1.25 against -1.75 also compares 0.25 with 0.75, giving -1.
        const double dx = std::trunc(x), dy = std::trunc(y);
        if (dx != dy) return dx < dy ? -1 : 1;
        x = std::fabs(x - dx);
        y = std::fabs(y - dy);
    }
    // Plain numbers, or the time-of-day fractions of the same day, compare by size.
    return x < y ? -1 : (x > y ? 1 : 0);
}

namespace {

// The text types that recordMatches compares as strings, where loCaseInsensitive and loPartialKey
// apply. Every other type is converted to the field's type first.
bool isTextType(TFieldType t) {
    return t == ftString || t == ftWideString || t == ftFixedChar || t == ftFixedWideChar || t == ftMemo ||
           t == ftWideMemo || t == ftFmtMemo || t == ftGuid;
}

// The two states that hold an edit buffer. dsSetKey writes to the key buffer and is checked apart
// from these.
bool isEditState(TDataSetState s) { return s == dsEdit || s == dsInsert; }

}  // namespace

// ================================================================ data links

TDataLink::~TDataLink() {
    // Takes the link out of its source's list, so the source never calls a link that no longer
    // exists.
    if (dataSource_) {
        auto& l = dataSource_->links_;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
}

// Moves the link from the old source's list to the new one. The early return for the same source
// means this path never lists a link twice. updateState then fires ActiveChanged and
// EditingChanged if the new source's state differs.
void TDataLink::SetDataSource(TDataSource* ds) {
    if (ds == dataSource_) return;
    if (dataSource_) {
        auto& l = dataSource_->links_;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    dataSource_ = ds;
    if (ds) ds->links_.push_back(this);
    updateState();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

// Asks the source to edit only when the link is writable and the source is browsing. The dataset's
// state change reaches this link through deUpdateState during that call, so editing_ already
// reflects the outcome when it is returned.
bool TDataLink::Edit() {
    if (!ReadOnly && dataSource_ && dataSource_->State() == dsBrowse) dataSource_->Edit();
    return editing_;
}

// updating_ is set while UpdateData writes the control's value, so the field-change events that
// write raises do not call RecordChanged back. Calling it back would reset the control's modified
// flag. The flag is cleared on both the normal and the exception path.
void TDataLink::UpdateRecord() {
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

// Active means the source is in any state but dsInactive. Editing also counts dsSetKey.
// ActiveChanged and EditingChanged fire, in that order, only when their flag actually flips.
void TDataLink::updateState() {
    const TDataSetState s = dataSource_ ? dataSource_->State() : dsInactive;
    const bool nowActive = s != dsInactive;
    if (nowActive != active_) {
        active_ = nowActive;
        ActiveChanged();
    }
    const bool nowEditing = active_ && (s == dsEdit || s == dsInsert || s == dsSetKey);
    if (nowEditing != editing_) {
        editing_ = nowEditing;
        EditingChanged();
    }
}

// For field and record changes, info carries the changed TField*, where 0 means the whole record.
// For a scroll it carries the distance moved.
void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
    switch (event) {
    case deUpdateState: updateState(); break;
    case deFieldChange:
    case deRecordChange:
        if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
        break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(static_cast<int>(info)); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    default: break;
    }
}

// The same name returns early; any other name re-resolves the field at once.
void TFieldDataLink::SetFieldName(const String& name) {
    if (name == fieldName_) return;
    fieldName_ = name;
    updateField();
}

// A field is looked up only while the link is active and has a name, so closing or clearing the
// name leaves field_ null. A change of field tells the control that both its editability and its
// value changed.
void TFieldDataLink::updateField() {
    TField* f = nullptr;
    if (Active() && !fieldName_.isEmpty()) f = DataSet()->FindField(fieldName_);
    if (f != field_) {
        field_ = f;
        EditingChanged();
        RecordChanged(nullptr);
    }
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

// Only a stored (fkData) field that is not read-only, of a dataset that can be modified, through a
// link that is not read-only, counts as modifiable.
bool TFieldDataLink::CanModify() const {
    return !ReadOnly && field_ && !field_->ReadOnly && field_->DataSet() && field_->DataSet()->CanModify() &&
           field_->FieldKind() == fkData;
}

// The field is re-resolved before OnActiveChange, so the handler already sees the field of the
// newly opened, or closed, dataset.
void TFieldDataLink::ActiveChanged() {
    updateField();
    if (OnActiveChange) OnActiveChange(Control);
}

void TFieldDataLink::LayoutChanged() { updateField(); }

// A null field means the whole record changed. The control is told to reload, and any pending
// unwritten edit in it is forgotten.
void TFieldDataLink::RecordChanged(TField* field) {
    if (field == nullptr || field == field_) {
        if (OnDataChange) OnDataChange(Control);
        modified_ = false;
    }
}

void TFieldDataLink::EditingChanged() {
    if (OnEditingChange) OnEditingChange(Control);
}

// Writes only what the control marked as modified, through OnUpdateData. The flag is cleared even
// when there is no field or handler.
void TFieldDataLink::UpdateData() {
    if (modified_) {
        if (field_ && OnUpdateData) OnUpdateData(Control);
        modified_ = false;
    }
}

// ================================================================ TDataSource

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

// Leaves the dataset first, then detaches every link. The loop runs over a copy because
// SetDataSource erases each link from links_.
TDataSource::~TDataSource() {
    if (dataSet_) dataSet_->RemoveDataSource(this);
    dataSet_ = nullptr;
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->SetDataSource(nullptr);
}

// Unregisters from the old dataset and registers with the new one; updateState then tells the
// links if the effective state changed.
void TDataSource::SetDataSet(TDataSet* ds) {
    if (ds == dataSet_) return;
    if (dataSet_) dataSet_->RemoveDataSource(this);
    dataSet_ = ds;
    if (ds) ds->AddDataSource(this);
    updateState();
}

// A disabled source reports dsInactive to its links whatever its dataset's state is.
void TDataSource::SetEnabled(bool v) {
    enabled_ = v;
    updateState();
}

// Without AutoEdit, typing into a control does not put the dataset into edit.
void TDataSource::Edit() {
    if (AutoEdit && dataSet_ && state_ == dsBrowse) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* ds) const { return dataSet_ == ds; }

void TDataSource::Notification(TComponent* component, classes::TOperation operation) {
    TComponent::Notification(component, operation);
}

// The state is dsInactive when the source is disabled or unlinked. Each link in a copy of the list
// is checked for membership again before it is told, because one link's handler may detach others.
void TDataSource::updateState() {
    const TDataSetState s = enabled_ && dataSet_ ? dataSet_->State() : dsInactive;
    if (s == state_) return;
    state_ = s;
    for (TDataLink* l : std::vector<TDataLink*>(links_))
        if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->DataEvent(deUpdateState, 0);
    if (OnStateChange) OnStateChange(this);
}

// deUpdateState recomputes the state and stops. Every other event is dropped while the source is
// inactive. Otherwise the links hear it first and OnDataChange fires after them, with the field
// for field and record changes and null for whole-set changes.
void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (state_ == dsInactive) return;
    for (TDataLink* l : std::vector<TDataLink*>(links_))
        if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->DataEvent(event, info);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(info));
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange) OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData) OnUpdateData(this);
        break;
    default: break;
    }
}

// ================================================================ master link

// The detail's link to its master: any move or key change of the master re-selects the detail's rows.
class MasterLink : public TDataLink {
public:
    // detail_ is the dataset whose rows follow the master; the link is owned by it through
    // masterLink_.
    explicit MasterLink(TDataSet* detail) : detail_(detail) {}

protected:
    void ActiveChanged() override { detail_->masterChanged(); }
    void DataSetChanged() override { detail_->masterChanged(); }
    void DataSetScrolled(int) override { detail_->masterChanged(); }
    // A whole-record change (null field) is ignored. A single field's change re-selects the detail
    // rows only when the field is named in masterFields_, trimmed and without regard to case. For
    // example, "Id; Code" reacts to a change of field "code".
    void RecordChanged(TField* field) override {
        if (!field) return;
        for (const String& n : detail_->masterFields_.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (n.trimmed().compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
                detail_->masterChanged();
                return;
            }
    }

private:
    TDataSet* detail_;
};

// ================================================================ TDataSet

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) { RegisterDataClasses(); }

// masterLink_ goes first so the link leaves the master source's list. The sources are then
// unhooked and the fields made automatically are deleted. The while loop expects
// SetDataSet(nullptr) to take each remaining declared field out of fields_.
TDataSet::~TDataSet() {
    // Descendants close in their own destructor, while their storage lives.
    masterLink_.reset();
    for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->SetDataSet(nullptr);
    DestroyFields();
    while (fields_.Count() > 0) fields_[0]->SetDataSet(nullptr);
}

// The dataset's name, when it has one, prefixes the message, as in "Orders: message".
void TDataSet::DatabaseError(const String& message) const {
    throw EDatabaseError(Name().isEmpty() ? message : Name() + QStringLiteral(": ") + message);
}

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError(mensagens::Texto(mensagens::kConjuntoFechado));
}

// Maps a column type to the field class made for it; a type without a class gives nullptr.
// SetActive also uses it to tell whether an automatic field still has the right class for a
// reopened column.
const classes::TClassInfo* TDataSet::GetFieldClass(TFieldType type) const {
    switch (type) {
    case ftString: case ftFixedChar: case ftGuid: case ftOraInterval: return TStringField::StaticClassInfo();
    case ftWideString: case ftFixedWideChar: return TWideStringField::StaticClassInfo();
    case ftSmallint: return TSmallintField::StaticClassInfo();
    case ftInteger: return TIntegerField::StaticClassInfo();
    case ftWord: return TWordField::StaticClassInfo();
    case ftAutoInc: return TAutoIncField::StaticClassInfo();
    case ftLargeint: return TLargeintField::StaticClassInfo();
    case ftFloat: return TFloatField::StaticClassInfo();
    case ftCurrency: return TCurrencyField::StaticClassInfo();
    case ftBCD: return TBCDField::StaticClassInfo();
    case ftFMTBcd: return TFMTBCDField::StaticClassInfo();
    case ftBoolean: return TBooleanField::StaticClassInfo();
    case ftDate: return TDateField::StaticClassInfo();
    case ftTime: return TTimeField::StaticClassInfo();
    case ftDateTime: return TDateTimeField::StaticClassInfo();
    case ftTimeStamp: case ftOraTimeStamp: return TSQLTimeStampField::StaticClassInfo();
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: case ftTypedBinary: case ftOraBlob:
        return TBlobField::StaticClassInfo();
    case ftMemo: case ftFmtMemo: case ftOraClob: return TMemoField::StaticClassInfo();
    case ftWideMemo: return TWideMemoField::StaticClassInfo();
    default: return nullptr;
    }
}

// Fields are made from the definitions only when there are none yet. autoField_ marks them as the
// dataset's own, for DestroyFields and for the check made at open.
void TDataSet::CreateFields() {
    if (fields_.Count() > 0) return;
    for (int i = 0; i < fieldDefs_.Count(); ++i) fieldDefs_[i].CreateField(this, this)->autoField_ = true;
}

// The fields to delete are collected first, so fields_ is not walked while its members are being
// deleted. Declared fields are left alone.
void TDataSet::DestroyFields() {
    std::vector<TField*> own;
    for (int i = 0; i < fields_.Count(); ++i)
        if (fields_[i]->autoField_) own.push_back(fields_[i]);
    for (TField* f : own) delete f;
}

TField* TDataSet::FieldByName(const String& name) const {
    TField* f = FindField(name);
    if (!f) DatabaseError(mensagens::Texto(mensagens::kCampoNaoEncontrado).arg(name));
    return f;
}

// One name gives the plain value; several give a zero-based array in the order named, so "A;B"
// gives [A, B].
Variant TDataSet::FieldValues(const String& names) const {
    const std::vector<TField*> fs = fieldList(names);
    if (fs.size() == 1) return fs[0]->Value();
    Variant out = Variant::CreateArray(0, static_cast<int>(fs.size()) - 1);
    for (size_t i = 0; i < fs.size(); ++i) out[static_cast<int>(i)] = fs[i]->Value();
    return out;
}

// valueList checks that the values match the field count, so a mismatch raises before any field is
// written.
void TDataSet::SetFieldValues(const String& names, const Variant& values) {
    const std::vector<TField*> fs = fieldList(names);
    const std::vector<Variant> vs = valueList(values, fs.size());
    for (size_t i = 0; i < fs.size(); ++i) fs[i]->SetValue(vs[i]);
}

// The modified flag survives only into an edit state. The links hear of every real state change
// through deUpdateState.
void TDataSet::SetState(TDataSetState s) {
    if (s == state_) return;
    state_ = s;
    modified_ = modified_ && isEditState(s);
    DataEvent(deUpdateState, 0);
}

void TDataSet::AddDataSource(TDataSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void TDataSet::RemoveDataSource(TDataSource* s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end()); }

// While controls are disabled, every event is dropped; EnableControls sends one catch-up refresh.
void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
    if (disableCount_ > 0) return;
    for (TDataSource* s : std::vector<TDataSource*>(sources_))
        if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) s->DataEvent(event, info);
}

void TDataSet::DisableControls() {
    // Only the outermost DisableControls records the state, so nested calls pair up with nested
    // EnableControls.
    if (disableCount_++ == 0) disabledState_ = state_;
}

// Extra calls at zero do nothing. Inner calls only count down; the last one sends a state update
// if the state moved while disabled, and a full data change if open.
void TDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ > 0) return;
    // One refresh for everything the links missed.
    if (disabledState_ != state_) DataEvent(deUpdateState, 0);
    if (Active()) DataEvent(deDataSetChange, 0);
}

// ------------------------------------------------ reading records

TDataSet::PeekScope::PeekScope(const TDataSet* ds, TRecId id, TDataSetState temp)
    : ds_(const_cast<TDataSet*>(ds)), oldId_(ds->peekId_), oldState_(ds->state_) {
    // Field reads are pointed at record id in state temp for the scope's life. The destructor puts
    // back the previous id and state, so scopes can nest.
    ds_->peekId_ = id;
    ds_->state_ = temp;
}

TDataSet::PeekScope::~PeekScope() {
    ds_->peekId_ = oldId_;
    ds_->state_ = oldState_;
}

// Stored kinds (data and internal-calc) are read straight from the store. Calculated and lookup
// values come from the per-record cache, which calculates them on first use.
Variant TDataSet::slotValue(TRecId id, int slot) const {
    const TField* f = fields_.SlotField(slot);
    if (!f) return Variant::Null();
    if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc)
        return InternalRecordValue(id, slot);
    return calcValues(id).at(static_cast<size_t>(slot));
}

// On a miss, the whole record is read, its calculated and lookup slots are filled, and it is kept
// under its id. The returned reference stays valid until calcCache_ is cleared or that id is
// erased.
const std::vector<Variant>& TDataSet::calcValues(TRecId id) const {
    auto it = calcCache_.find(id);
    if (it != calcCache_.end()) return it->second;
    std::vector<Variant> rec = InternalRecordValues(id);
    calculateFields(rec);
    return calcCache_[id] = std::move(rec);
}

// For the calculation, state becomes dsCalcFields and peekBuf_ points at values. GetFieldValue and
// SetFieldValue inside OnCalcFields then read and write this vector. The previous state, buffer
// and id are restored whether the calculation ends normally or throws.
void TDataSet::calculateFields(std::vector<Variant>& values) const {
    if (!hasCalc_) return;
    auto* self = const_cast<TDataSet*>(this);
    const TDataSetState oldState = state_;
    std::vector<Variant>* oldBuf = peekBuf_;
    const TRecId oldId = peekId_;
    self->state_ = dsCalcFields;
    peekBuf_ = &values;
    peekId_ = -1;
    auto restore = [&] {
        self->state_ = oldState;
        peekBuf_ = oldBuf;
        peekId_ = oldId;
    };
    try {
        // Calculated and lookup slots start as Null, so a value not set by the handler is not left
        // over from an earlier pass.
        for (int i = 0; i < fields_.SlotCount(); ++i) {
            TField* f = fields_.SlotField(i);
            if (f && (f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup)) values[static_cast<size_t>(i)] = Variant::Null();
        }
        for (int i = 0; i < fields_.SlotCount(); ++i) {
            TField* f = fields_.SlotField(i);
            if (!f || f->FieldKind() != fkLookup || !f->LookupDataSet || !f->LookupDataSet->Active()) continue;
            // The key is read from this record's own key fields: one field gives a scalar, several
            // give an array, matching what Lookup's valueList expects.
            const std::vector<TField*> keys = fieldList(f->KeyFields);
            Variant key;
            if (keys.size() == 1) key = values[static_cast<size_t>(keys[0]->Slot())];
            else {
                key = Variant::CreateArray(0, static_cast<int>(keys.size()) - 1);
                for (size_t k = 0; k < keys.size(); ++k) key[static_cast<int>(k)] = values[static_cast<size_t>(keys[k]->Slot())];
            }
            // A key not found in the lookup dataset gives Null, as Lookup returns.
            values[static_cast<size_t>(i)] = f->LookupDataSet->Lookup(f->LookupKeyFields, key, f->LookupResultField);
        }
        self->DoOnCalcFields();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Keeps the cells of one record. They are re-read only when another id is asked for or
// StoredRecordChanges moved since the last read. Only data and internal-calc slots count as read,
// so other kinds always get nullptr here.
const TCellView* TDataSet::storedCell(TRecId id, int slot) const {
    const uint64_t changes = StoredRecordChanges.load(std::memory_order_relaxed);
    if (id != cellsId_ || changes != cellsAt_) {
        const auto n = static_cast<size_t>(fields_.SlotCount());
        if (cells_.size() != n) {
            cells_.resize(n);
            cellsRead_.resize(n);
        }
        InternalRecordCells(id, cells_, cellsRead_);  // says of every slot whether it could
        // Only a stored field's cell is its value.
        for (size_t s = 0; s < n; ++s) {
            const TField* f = fields_.SlotField(static_cast<int>(s));
            if (!f || (f->FieldKind() != fkData && f->FieldKind() != fkInternalCalc)) cellsRead_[s] = 0;
        }
        cellsId_ = id;
        cellsAt_ = changes;
    }
    const auto s = static_cast<size_t>(slot);
    // An out-of-range slot or a slot the store could not give as a cell returns nullptr, and the
    // caller falls back to a value read.
    return s < cellsRead_.size() && cellsRead_[s] ? &cells_[s] : nullptr;
}

bool TDataSet::FieldIsNull(const TField* field) const {
    if (const TCellView* c = cachedCell(field)) return c->IsEmptyOrNull();
    followShared();
    readCurrent();
    if (readsNothing()) return true;
    // Slot() is where this very field sits.
    const int slot = field->Slot();
    // The common case, a stored field of the current record in browse: asked of the store.
    if (slot >= 0 && !peekBuf_ && peekId_ < 0 && state_ == dsBrowse &&
        (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) {
        // A negative id means there is no current record, which reads as null.
        const TRecId id = CurrentId();
        if (id < 0) return true;
        if (const TCellView* c = storedCell(id, slot)) return c->IsEmptyOrNull();
        return InternalRecordIsNull(id, slot);
    }
    return GetFieldValue(field).IsEmptyOrNull();
}

// Gives a cell only on the same fast path that GetFieldValue takes: browse state, no peek, stored
// field. out is left untouched when false is returned.
bool TDataSet::CurrentCell(const TField* field, TCellView& out) const {
    followShared();
    readCurrent();
    if (readsNothing()) return false;
    const int slot = field->Slot();
    // Only where GetFieldValue asks the store for the current record (see there).
    if (slot < 0 || peekBuf_ || peekId_ >= 0 || state_ != dsBrowse ||
        (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc))
        return false;
    const TRecId id = CurrentId();
    if (id < 0) return false;
    const TCellView* c = storedCell(id, slot);
    if (c) out = *c;
    return c != nullptr;
}

// length counts UTF-16 units. Little-endian text is copied as is; big-endian text is byte-swapped
// into a newly allocated string.
String TCellView::Text() const {
    if (!text) return String();
    if (!bigEndian) return String(reinterpret_cast<const QChar*>(text), static_cast<qsizetype>(length));
    String t(static_cast<qsizetype>(length), Qt::Uninitialized);
    qFromBigEndian<char16_t>(text, t.size(), t.data());
    return t;
}

// Precedence of a read: the calculation buffer, then a peeked record, then the state's own buffer
// (edit, insert or key), and otherwise the current record. A field without a slot reads as Null.
Variant TDataSet::GetFieldValue(const TField* field) const {
    followShared();
    readCurrent();
    const int slot = field->Slot();
    if (slot < 0 || readsNothing()) return Variant::Null();
    // The common case first, as in FieldIsNull.
    if (!peekBuf_ && peekId_ < 0 && state_ == dsBrowse &&
        (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) {
        const TRecId id = CurrentId();
        return id < 0 ? Variant::Null() : InternalRecordValue(id, slot);
    }
    if (peekBuf_) return (*peekBuf_).at(static_cast<size_t>(slot));
    if (peekId_ >= 0) return slotValue(peekId_, slot);
    switch (state_) {
    case dsEdit:
    case dsInsert: return buffer_.at(static_cast<size_t>(slot));
    case dsSetKey: return keyBuffer_.at(static_cast<size_t>(slot));
    case dsInactive: return Variant::Null();
    default: {
        const TRecId id = CurrentId();
        return id < 0 ? Variant::Null() : slotValue(id, slot);
    }
    }
}

// There are three write targets. Inside OnCalcFields, the calculation buffer takes non-data fields
// only. In dsSetKey, the key buffer takes any field. In edit or insert, the edit buffer takes
// writable data and internal-calc fields.
void TDataSet::SetFieldValue(TField* field, const Variant& v) {
    const int slot = field->Slot();
    if (slot < 0) DatabaseError(mensagens::Texto(mensagens::kCampoDeOutroConjunto).arg(field->FieldName()));
    if (state_ == dsCalcFields && peekBuf_) {
        if (field->FieldKind() == fkData)
            DatabaseError(mensagens::Texto(mensagens::kCampoNaoAlteravel).arg(field->DisplayName()));
        (*peekBuf_)[static_cast<size_t>(slot)] = v;
        return;
    }
    if (state_ == dsSetKey) {
        field->Validate(v);
        keyBuffer_[static_cast<size_t>(slot)] = v;
        field->Change();
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
        return;
    }
    if (!isEditState(state_)) DatabaseError(mensagens::Texto(mensagens::kNaoEditando));
    if ((field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc) || field->ReadOnly)
        DatabaseError(mensagens::Texto(mensagens::kCampoNaoAlteravel).arg(field->DisplayName()));
    field->Validate(v);
    buffer_[static_cast<size_t>(slot)] = v;
    modified_ = true;
    // With AutoCalcFields, calculated and lookup values are recomputed after each write, before
    // OnChange and the links see it.
    if (hasCalc_ && AutoCalcFields) calculateFields(buffer_);
    field->Change();
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

// ------------------------------------------------ open and close

void TDataSet::SetActive(bool v) {
    // Opening runs in this order: definitions, fields, slots, store, sort keys and filter, then
    // the view. Closing clears every buffer and the view before the store closes.
    if (v == Active()) return;
    // An open that fails leaves nothing open behind it.
    auto desfazAbertura = [this] {
        try {
            InternalClose();
        } catch (...) {
        }
        fields_.FixSlots(false);
    };
    if (v) {
        DoBeforeOpen();
        // A before-open that opened the dataset itself (from a file) leaves nothing to do.
        if (Active()) return;
        try {
            InternalInitFieldDefs();
            // The fields made at an earlier open go when this open's definitions
            // give another column list or type (another query, or a column an
            // earlier empty answer typed otherwise): they would read the new
            // values as the old types. Declared fields stay as declared.
            if (fieldDefs_.Count() > 0 && fields_.Count() > 0) {
                // proprios stays true only while every field is automatic; the loop stops at the
                // first declared field. dados counts the data fields. Example: two automatic
                // fields against three new definitions gives 2 != 3, so they are remade.
                bool proprios = true, difere = false;
                int dados = 0;
                for (int i = 0; i < fields_.Count() && proprios; ++i) {
                    const TField* f = fields_[i];
                    proprios = f->autoField_;
                    if (f->FieldKind() != fkData) continue;
                    ++dados;
                    const TFieldDef* d = fieldDefs_.Find(f->FieldName());
                    if (!d || GetFieldClass(d->DataType) != f->ClassInfo()) difere = true;
                }
                if (proprios && (difere || dados != fieldDefs_.Count())) DestroyFields();
            }
            CreateFields();
            fields_.FixSlots(true);
            // A declared data field with no matching column fails the open by name.
            for (int i = 0; i < fields_.Count(); ++i)
                if (fields_[i]->FieldKind() == fkData && fieldDefs_.Count() > 0 && !fieldDefs_.Find(fields_[i]->FieldName()))
                    DatabaseError(mensagens::Texto(mensagens::kCampoNaoEncontrado).arg(fields_[i]->FieldName()));
            InternalOpen();
            // hasCalc_ lets calculateFields skip all work for datasets without calculated or
            // lookup fields.
            hasCalc_ = false;
            for (int i = 0; i < fields_.Count(); ++i)
                if (fields_[i]->FieldKind() == fkCalculated || fields_[i]->FieldKind() == fkLookup) hasCalc_ = true;
            buildSortKeys();
            if (filtered_) compileFilter();
        } catch (...) {
            desfazAbertura();
            throw;
        }
        modified_ = false;
        state_ = dsBrowse;  // the view reads records; links hear of it below
        // Sorting or a range needs every row, so everything is fetched before the view is built.
        if (!sortKeys_.empty() || rangeOn_) FetchAll();
        masterChangedQuiet();
        Resync(-1);
        // A filter that hides the first packets: the rows still to come may be shown.
        if (int pos = -1; view_.empty() && InternalHasMore()) {
            try {
                // pos of -1 asks fetchPast to fetch until at least one row is visible, or until
                // the provider has no more.
                fetchPast(pos);
            } catch (...) {
                state_ = dsInactive;
                view_.clear();
                calcCache_.clear();
                desfazAbertura();
                throw;
            }
        }
        cur_ = view_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = view_.empty();
        // state_ is set back to dsInactive so SetState(dsBrowse) is a real change and the links
        // hear deUpdateState.
        state_ = dsInactive;
        SetState(dsBrowse);
        DoAfterOpen();
        if (!view_.empty()) DoAfterScroll();
    } else {
        DoBeforeClose();
        // Links hear of the close before the buffers and view are emptied.
        SetState(dsInactive);
        buffer_.clear();
        keyBuffer_.clear();
        view_.clear();
        calcCache_.clear();
        cur_ = -1;
        bof_ = eof_ = true;
        modified_ = false;
        try {
            InternalClose();
        } catch (...) {
            fields_.FixSlots(false);
            throw;
        }
        fields_.FixSlots(false);
        DoAfterClose();
    }
}

// Any edit is finished first. The current record id is kept across the store refresh, so the
// cursor stays on it if it is still visible.
void TDataSet::Refresh() {
    CheckBrowseMode();
    DoBeforeRefresh();
    const TRecId keep = CurrentId();
    InternalRefresh();
    Resync(keep);
    if (!view_.empty()) bof_ = eof_ = false;
    DataEvent(deDataSetChange, 0);
    DoAfterRefresh();
}

// ------------------------------------------------ the visible order

bool TDataSet::inRange(const std::vector<int>& slotList, const std::vector<Variant>& low, const std::vector<Variant>& high,
                       TRecId id) const {
    // An unassigned bound sets no limit on that side; a null bound still compares, with null
    // lowest. Example: low [10], high [20]: 15 passes and 25 fails. Case insensitivity comes from
    // the index key at the same position.
    for (size_t i = 0; i < slotList.size(); ++i) {
        const Variant v = slotValue(id, slotList[i]);
        const bool ci = i < sortKeys_.size() && sortKeys_[i].caseIns;
        if (i < low.size() && !low[i].IsEmpty() && CompareValues(v, low[i], ci) < 0) return false;
        if (i < high.size() && !high[i].IsEmpty() && CompareValues(v, high[i], ci) > 0) return false;
    }
    return true;
}

bool TDataSet::passes(TRecId id) const {
    // The tests run cheapest first: master key, range, filter text, then OnFilterRecord.
    // detailEmpty_ hides every row.
    if (detailOn_ && (detailEmpty_ || !inRange(detailSlots_, detailValues_, detailValues_, id))) return false;
    if (rangeOn_ && !inRange(rangeSlots_, rangeLow_, rangeHigh_, id)) return false;
    if (!filtered_) return true;
    if (filterExpr_ && !filter::Accepts(*filterExpr_, [&](int slot) { return slotValue(id, slot); }, filterOptions_))
        return false;
    if (OnFilterRecord) {
        // During the handler, field reads return record id in dsFilter state, and the scope
        // restores them afterwards.
        PeekScope peek(this, id, dsFilter);
        bool accept = true;
        OnFilterRecord(const_cast<TDataSet*>(this), accept);
        if (!accept) return false;
    }
    return true;
}

// With none of these in force, the view is a plain copy of the store's order.
bool TDataSet::needsFullResync() const { return filtered_ || rangeOn_ || detailOn_ || !sortKeys_.empty(); }

// Rebuilds the view from the store's order and drops every cached calculation. stable_sort keeps
// the store's order between rows whose keys tie. The cursor goes to keep if it is still visible,
// else to the old position clamped. Example: an old position of 7 in a view that shrank to 5 rows
// gives 4.
void TDataSet::Resync(TRecId keep) {
    const int oldPos = cur_;
    calcCache_.clear();
    view_.clear();
    const std::vector<TRecId>& order = InternalRecordOrder();
    view_.reserve(order.size());
    if (!needsFullResync()) {
        view_ = order;
    } else {
        for (TRecId id : order)
            if (passes(id)) view_.push_back(id);
        if (!sortKeys_.empty()) {
            std::stable_sort(view_.begin(), view_.end(), [this](TRecId a, TRecId b) {
                for (const SortKey& k : sortKeys_) {
                    int c = CompareValues(slotValue(a, k.slot), slotValue(b, k.slot), k.caseIns);
                    if (k.desc) c = -c;
                    if (c != 0) return c < 0;
                }
                return false;
            });
        }
    }
    cur_ = -1;
    if (keep >= 0) {
        const auto it = std::find(view_.begin(), view_.end(), keep);
        if (it != view_.end()) cur_ = static_cast<int>(it - view_.begin());
    }
    if (cur_ < 0 && !view_.empty()) cur_ = std::clamp(oldPos, 0, static_cast<int>(view_.size()) - 1);
    if (view_.empty()) bof_ = eof_ = true;
    seenShared();
}

bool TDataSet::takeShared() {
    // An edit in progress takes them in when it is posted or cancelled.
    if (state_ != dsBrowse) return true;
    // The ids after and before the current one are taken before the rebuild, to find a successor
    // if the current record disappears.
    const TRecId keep = CurrentId();
    const bool atEnd = eof_, atStart = bof_;
    seenShared();  // a filter that reads fields while the view is built does not come back here
    std::vector<TRecId> after, before;
    if (keep >= 0) {
        after.assign(view_.begin() + cur_ + 1, view_.end());
        before.assign(view_.begin(), view_.begin() + cur_);
    }
    Resync(keep);
    const bool kept = keep < 0 || CurrentId() == keep;
    std::exception_ptr failed;
    if (!kept) {
        // The record went: the cursor goes to the first of those that followed it
        // that is still there.
        std::unordered_map<TRecId, int> at;
        at.reserve(view_.size());
        // Maps each visible id to its new position, so each candidate is found in constant time.
        for (size_t i = 0; i < view_.size(); ++i) at.emplace(view_[i], static_cast<int>(i));
        cur_ = -1;
        for (TRecId id : after)
            if (const auto it = at.find(id); it != at.end()) {
                cur_ = it->second;
                break;
            }
        // None is: the record after the nearest one before it that is still
        // there (rows fetched since come there), unless that one was met before.
        if (cur_ < 0) {
            int prev = -1;
            for (auto it = before.rbegin(); it != before.rend() && prev < 0; ++it)
                if (const auto p = at.find(*it); p != at.end()) prev = p->second;
            // Example: before [a, b], rebuilt view [a, x, c] with b gone. prev is 0 (a), so next
            // is 1, and x, not seen before, becomes current. If view[next] was one of before, the
            // cursor stays unset.
            const auto next = static_cast<size_t>(prev + 1);
            if (next < view_.size() && std::find(before.begin(), before.end(), view_[next]) == before.end())
                cur_ = static_cast<int>(next);
        }
        // Nothing after it yet: the rows still to come, as after a Delete of its own.
        if (cur_ < 0 && InternalHasMore()) {
            int pos = static_cast<int>(view_.size()) - 1;
            try {
                // Fetching from the last visible row; a row appearing after it becomes current.
                if (fetchPast(pos)) cur_ = pos + 1;
            } catch (...) {
                failed = std::current_exception();
            }
        }
    }
    // None followed it: the cursor is past the end, on the last record, and a
    // Next goes on to the rows still to be fetched, if any.
    const bool pastEnd = !kept && cur_ < 0;
    // When the record went and nothing follows it, the cursor sits on the last visible row. Eof is
    // set only when the provider has no more rows either.
    if (pastEnd) cur_ = static_cast<int>(view_.size()) - 1;
    arrive(view_.empty() ? -1 : cur_);
    bof_ = view_.empty() || (kept && atStart && cur_ == 0);
    eof_ = view_.empty() || (kept && atEnd && cur_ == static_cast<int>(view_.size()) - 1) || (pastEnd && !InternalHasMore());
    DataEvent(deDataSetChange, 0);
    // Set after the links were told: what they read is not the caller's reading.
    onSuccessor_ = !kept && !pastEnd && !view_.empty();
    // With none left after it, a read of the record gone must not read the one
    // before it as if it were the next: there is no record until the caller
    // asks for Eof or moves.
    goneAtEnd_ = pastEnd && eof_ && !view_.empty();
    // Rethrown only after the cursor, flags and links are consistent, so a failed fetch leaves a
    // usable dataset.
    if (failed) std::rethrow_exception(failed);
    return kept;
}

// Rebuilds around keep and tells the links. Bof and Eof are both set only for an empty view.
void TDataSet::DataChanged(TRecId keep) {
    if (!Active()) return;
    Resync(keep);
    arrive(cur_);
    bof_ = eof_ = view_.empty();
    DataEvent(deDataSetChange, 0);
}

// Appends only the newly fetched ids. Example: had 100, view 100 ids ending at order[99]: ids 100
// onward are appended. Otherwise the caller rebuilds in full.
bool TDataSet::appendFetched(size_t had) {
    // The view is in step with the order when nothing filters or sorts it and it
    // ends where the order ended before the fetch.
    const std::vector<TRecId>& order = InternalRecordOrder();
    if (needsFullResync() || view_.size() != had || order.size() < had ||
        (had > 0 && view_.back() != order[had - 1]))
        return false;
    // Grown as the order grew, not doubled: a large fetch touches less new memory.
    if (order.size() > view_.capacity()) view_.reserve(std::max(order.size(), order.capacity()));
    view_.insert(view_.end(), order.begin() + static_cast<std::ptrdiff_t>(had), order.end());
    seenShared();
    return true;
}

void TDataSet::RecordsFetched(size_t had) {
    if (!Active()) return;
    // When the view cannot simply be extended, it is rebuilt around the current id.
    if (!appendFetched(had)) return DataChanged(CurrentId());
    // A view that was empty gets its first row as current.
    arrive(cur_ < 0 && !view_.empty() ? 0 : cur_);
    bof_ = eof_ = view_.empty();
    DataEvent(deDataSetChange, 0);
}

// Fetches until the provider has no more, and rebuilds only when something actually arrived.
void TDataSet::FetchAll() {
    bool any = false;
    while (InternalHasMore() && InternalFetchMore()) any = true;
    if (any && Active()) Resync(CurrentId());
}

// Raises record-not-found after clearing goneAtEnd_, so the next read after the error reads
// normally.
void TDataSet::recordGone() const {
    // Told so, the caller knows where the cursor stands: on the record after it, or the last one.
    goneAtEnd_ = false;
    DatabaseError(mensagens::Texto(mensagens::kRegistroNaoEncontrado));
}

// Every move ends here. It clears the successor and gone-at-end flags, and it drops the cached
// calculation of the record arrived at, so its calculated fields are worked out afresh.
void TDataSet::arrive(int pos) {
    cur_ = pos;
    onSuccessor_ = false;
    goneAtEnd_ = false;
    // Calculated values are worked out again whenever the cursor comes to a record.
    const TRecId id = CurrentId();
    if (hasCalc_ && id >= 0) calcCache_.erase(id);
}

// A named index wins over IndexFieldNames; a missing index or field raises. Index-wide options
// apply to every key, and DescFields or CaseInsFields add single fields. Example: Fields "A;B"
// with DescFields "B" sorts A ascending and B descending.
void TDataSet::buildSortKeys() {
    std::vector<SortKey> keys;
    QStringList names;
    TIndexOptions all = 0;
    QStringList desc, caseIns;
    if (!indexName_.isEmpty()) {
        const TIndexDef* def = indexDefs_.Find(indexName_);
        if (!def) DatabaseError(mensagens::Texto(mensagens::kIndiceNaoEncontrado).arg(indexName_));
        names = def->Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        all = def->Options;
        desc = def->DescFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        caseIns = def->CaseInsFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    } else {
        names = indexFieldNames_.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    auto listed = [](const QStringList& l, const String& n) {
        for (const String& x : l)
            if (x.trimmed().compare(n, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (const String& raw : names) {
        const String n = raw.trimmed();
        TField* f = FieldByName(n);
        keys.push_back(SortKey{f->Slot(), (all & ixDescending) != 0 || listed(desc, n),
                               (all & ixCaseInsensitive) != 0 || listed(caseIns, n)});
    }
    sortKeys_ = std::move(keys);
}

// The fields of the sort keys, in key order; FindKey, SetRange and the master keys take their
// leading entries.
std::vector<TField*> TDataSet::IndexFields() const {
    std::vector<TField*> out;
    for (const SortKey& k : sortKeys_) out.push_back(fields_.SlotField(k.slot));
    return out;
}

void TDataSet::SetIndexFieldNames(const String& names) {
    // Switching from a named index to field names still reorders even when the names are equal.
    if (names == indexFieldNames_ && indexName_.isEmpty()) return;
    const String oldNames = indexFieldNames_, oldName = indexName_;
    indexFieldNames_ = names;
    indexName_.clear();
    reorder(oldNames, oldName);
}

void TDataSet::SetIndexName(const String& name) {
    if (name == indexName_) return;
    const String oldNames = indexFieldNames_, oldName = indexName_;
    indexName_ = name;
    indexFieldNames_.clear();
    reorder(oldNames, oldName);
}

// On a failed build, the previous names are restored and their keys rebuilt before rethrowing.
// Success fetches all rows, reselects the master key and rebuilds around the current record.
void TDataSet::reorder(const String& oldNames, const String& oldName) {
    if (!Active()) return;
    CheckBrowseMode();
    try {
        buildSortKeys();
    } catch (...) {
        indexFieldNames_ = oldNames;
        indexName_ = oldName;
        buildSortKeys();
        throw;
    }
    FetchAll();
    masterChangedQuiet();
    Resync(CurrentId());
    if (!view_.empty()) bof_ = eof_ = false;
    DataEvent(deDataSetChange, 0);
}

// ------------------------------------------------ filters

void TDataSet::compileFilter() {
    // An unknown field name raises while parsing. Names are resolved to slots, so filter::Accepts
    // reads values by slot.
    filterExpr_.reset();
    if (!filtered_ || filterText_.trimmed().isEmpty()) return;
    filterExpr_ = filter::Parse(filterText_, [this](const String& name) {
        TField* f = FindField(name);
        if (!f) DatabaseError(mensagens::Texto(mensagens::kCampoNaoEncontrado).arg(name));
        return filter::FieldRef{f->Slot(), f->DataType(), f->FieldName()};
    });
}

// Finishes any edit, recompiles and rebuilds, then goes to the first row.
void TDataSet::refilter() {
    if (!Active()) return;
    CheckBrowseMode();
    compileFilter();
    Resync(-1);
    First();
}

void TDataSet::SetFilter(const String& text) {
    if (text == filterText_) return;
    const String old = filterText_;
    filterText_ = text;
    // While closed or unfiltered, the text is only stored. A text that fails to apply is replaced
    // by the old one before the error propagates.
    if (!Active() || !filtered_) return;
    try {
        refilter();
    } catch (...) {
        filterText_ = old;
        refilter();
        throw;
    }
}

void TDataSet::SetFiltered(bool v) {
    if (v == filtered_) return;
    // A failed switch puts the previous flag back and reapplies it before rethrowing.
    filtered_ = v;
    try {
        refilter();
    } catch (...) {
        filtered_ = !v;
        refilter();
        throw;
    }
}

void TDataSet::SetFilterOptions(TFilterOptions o) {
    if (o == filterOptions_) return;
    filterOptions_ = o;
    if (filtered_) refilter();
}

// ------------------------------------------------ ranges, keys and master/detail

void TDataSet::SetKey() {
    CheckBrowseMode();
    keyBuffer_.assign(static_cast<size_t>(fields_.SlotCount()), Variant::Null());
    SetState(dsSetKey);
    DataEvent(deDataSetChange, 0);
}

// Uses the leading index keys up to the first empty one. For index "A;B" with only A set, rows
// match on A alone. The first exact match in view order becomes current. No key at all ends key
// mode without moving and returns false.
bool TDataSet::GotoKey() {
    if (state_ != dsSetKey) DatabaseError(mensagens::Texto(mensagens::kNaoDefinindoChave));
    std::vector<TField*> fs;
    std::vector<Variant> vals;
    for (const SortKey& k : sortKeys_) {
        const Variant& v = keyBuffer_[static_cast<size_t>(k.slot)];
        if (v.IsEmptyOrNull()) break;
        fs.push_back(fields_.SlotField(k.slot));
        vals.push_back(v);
    }
    SetState(dsBrowse);
    if (fs.empty()) {
        DataEvent(deDataSetChange, 0);
        return false;
    }
    DoBeforeScroll();
    FetchAll();
    for (size_t i = 0; i < view_.size(); ++i) {
        if (recordMatches(view_[i], fs, vals, 0)) {
            arrive(static_cast<int>(i));
            bof_ = eof_ = false;
            DataEvent(deDataSetChange, 0);
            DoAfterScroll();
            return true;
        }
    }
    DataEvent(deDataSetChange, 0);
    return false;
}

// More values than index fields cancels key mode and raises. Null values stay null, and others are
// converted by the index field at their position.
bool TDataSet::FindKey(const std::vector<Variant>& keyValues) {
    SetKey();
    const std::vector<TField*> idx = IndexFields();
    if (keyValues.size() > idx.size()) {
        Cancel();
        DatabaseError(mensagens::Texto(mensagens::kMaisChavesQueIndice));
    }
    for (size_t i = 0; i < keyValues.size(); ++i)
        keyBuffer_[static_cast<size_t>(idx[i]->Slot())] = keyValues[i].IsEmptyOrNull() ? Variant::Null() : idx[i]->Convert(keyValues[i]);
    return GotoKey();
}

// n is the longer list, and a missing or unassigned entry means no bound there. Example: start
// [1], end [5, "z"] gives n = 2, low [1, none] and high [5, "z"].
void TDataSet::SetRange(const std::vector<Variant>& startValues, const std::vector<Variant>& endValues) {
    CheckBrowseMode();
    const std::vector<TField*> idx = IndexFields();
    const size_t n = std::max(startValues.size(), endValues.size());
    if (n > idx.size()) DatabaseError(mensagens::Texto(mensagens::kMaisFaixaQueIndice));
    rangeSlots_.clear();
    rangeLow_.clear();
    rangeHigh_.clear();
    for (size_t i = 0; i < n; ++i) {
        rangeSlots_.push_back(idx[i]->Slot());
        auto conv = [&](const std::vector<Variant>& l) {
            if (i >= l.size() || l[i].IsEmpty()) return Variant();
            return l[i].IsNull() ? Variant::Null() : idx[i]->Convert(l[i]);
        };
        rangeLow_.push_back(conv(startValues));
        rangeHigh_.push_back(conv(endValues));
    }
    rangeOn_ = true;
    FetchAll();
    Resync(-1);
    First();
}

// Does nothing without a range; otherwise shows all rows again from the first.
void TDataSet::CancelRange() {
    if (!rangeOn_) return;
    CheckBrowseMode();
    rangeOn_ = false;
    Resync(-1);
    First();
}

// A source of this same dataset is refused. FreeNotification makes Notification clear the link if
// the source is destroyed. The MasterLink is made on first use and kept.
void TDataSet::SetMasterSource(TDataSource* src) {
    if (src == masterSource_) return;
    if (src && src->DataSet() == this) DatabaseError(mensagens::Texto(mensagens::kLigacaoCircular));
    if (masterSource_) masterSource_->RemoveFreeNotification(this);
    masterSource_ = src;
    if (!masterLink_) masterLink_ = std::make_unique<MasterLink>(this);
    masterLink_->SetDataSource(src);
    if (src) src->FreeNotification(this);
    masterChanged();
}

void TDataSet::SetMasterFields(const String& names) {
    if (names == masterFields_) return;
    masterFields_ = names;
    masterChanged();
}

void TDataSet::Notification(TComponent* component, classes::TOperation operation) {
    TComponent::Notification(component, operation);
    // The master source is going away: its link is dropped and detail filtering is switched off,
    // so every row can be shown.
    if (operation == classes::opRemove && component == masterSource_) {
        masterSource_ = nullptr;
        if (masterLink_) masterLink_->SetDataSource(nullptr);
        detailOn_ = false;
    }
}

// Each master field pairs with the detail field at the same position in the current index, else
// with the detail field of the same name. Example: masterFields "CustId" with index "CustId;Date"
// filters the detail on its CustId. A closed or empty master, or any null master value, hides
// every detail row.
void TDataSet::masterChangedQuiet() {
    const QStringList names = masterFields_.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TDataSet* master = masterSource_ ? masterSource_->DataSet() : nullptr;
    detailOn_ = master && !names.isEmpty();
    detailSlots_.clear();
    detailValues_.clear();
    detailEmpty_ = false;
    if (!detailOn_) return;
    // The detail's keys: the first fields of its index, else the fields named like the master's.
    const std::vector<TField*> idx = IndexFields();
    for (int i = 0; i < names.size(); ++i) {
        TField* f = static_cast<size_t>(i) < idx.size() ? idx[static_cast<size_t>(i)] : FieldByName(names[i].trimmed());
        detailSlots_.push_back(f->Slot());
    }
    // A master being inserted still gives its key, so an empty master in dsInsert still shows the
    // rows matching its new record's key.
    if (!master->Active() || (master->IsEmpty() && master->State() != dsInsert)) {
        detailEmpty_ = true;
        return;
    }
    for (const String& n : names) {
        const Variant v = master->FieldByName(n.trimmed())->Value();
        if (v.IsEmptyOrNull()) detailEmpty_ = true;
        detailValues_.push_back(v);
    }
}

// Finishes any edit, reselects the rows and goes to the first.
void TDataSet::masterChanged() {
    if (!Active()) return;
    CheckBrowseMode();
    masterChangedQuiet();
    Resync(-1);
    First();
}

// ------------------------------------------------ navigation

bool TDataSet::IsEmpty() const {
    followShared();
    return view_.empty();
}

// Counts only the rows fetched and visible, not those the provider still holds.
int TDataSet::RecordCount() const {
    CheckActive();
    followShared();
    return static_cast<int>(view_.size());
}

Variant TDataSet::RecordValue(int Index, const TField* Field) const {
    CheckActive();
    followShared();
    // Index is zero-based over the view; an out-of-range index or a foreign field gives Null.
    if (!Field || Field->Slot() < 0 || Index < 0 || Index >= static_cast<int>(view_.size())) return Variant::Null();
    return slotValue(view_[static_cast<size_t>(Index)], Field->Slot());
}

int TDataSet::RecNo() const {
    CheckActive();
    followShared();
    // One-based position; -1 while inserting or when there is no current record.
    if (state_ == dsInsert || cur_ < 0) return -1;
    return cur_ + 1;
}

void TDataSet::First() {
    CheckBrowseMode();
    followShared();
    DoBeforeScroll();
    // Nothing fetched is shown (deleted, or hidden by a filter): the rows still
    // to come may be.
    if (int pos = -1; view_.empty()) fetchPast(pos);
    arrive(view_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = view_.empty();
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

// Last fetches every row first, so the last visible row is the true last one.
void TDataSet::Last() {
    CheckBrowseMode();
    followShared();
    DoBeforeScroll();
    FetchAll();
    arrive(static_cast<int>(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

// Returns the distance actually moved. Example: at position 1 of a three-row view with nothing
// more to fetch, MoveBy(5) stops at 2, returns 1 and sets Eof.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    followShared();
    int moved = 0;
    // Standing on the record after one that went is a step forward already.
    const bool stepped = onSuccessor_ && distance > 0;
    if (stepped) {
        --distance;
        moved = 1;
    }
    // Past the last record after it went: a step back is the record before it.
    const bool steppedBack = goneAtEnd_ && distance < 0;
    if (steppedBack) {
        ++distance;
        moved = -1;
    }
    DoBeforeScroll();
    // A move against a flag already set does nothing, not even the scroll events, unless one of
    // the steps above already counted.
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_) || stepped || steppedBack) {
        bof_ = eof_ = false;
        int pos = cur_;
        while (distance > 0) {
            if (pos + 1 >= static_cast<int>(view_.size()) && !fetchPast(pos)) {
                eof_ = true;
                break;
            }
            ++pos;
            ++moved;
            --distance;
        }
        while (distance < 0) {
            if (pos <= 0) {
                bof_ = true;
                break;
            }
            --pos;
            --moved;
            ++distance;
        }
        if (view_.empty()) bof_ = eof_ = true;
        arrive(view_.empty() ? -1 : pos);
        DataEvent(deDataSetScroll, moved);
        DoAfterScroll();
    }
    return moved;
}

// Fetches packets until a row exists past pos. When a rebuild is needed, pos is moved to where the
// same record now sits. Returns false once the provider has no more.
bool TDataSet::fetchPast(int& pos) {
    while (pos + 1 >= static_cast<int>(view_.size())) {
        const size_t had = InternalRecordOrder().size();
        if (!InternalHasMore() || !InternalFetchMore()) return false;
        if (!appendFetched(had)) {
            const TRecId here = pos >= 0 && pos < static_cast<int>(view_.size()) ? view_[static_cast<size_t>(pos)] : -1;
            Resync(here);
            if (here >= 0) pos = cur_;
        }
    }
    return true;
}

void TDataSet::SetRecNo(int n) {
    CheckBrowseMode();
    followShared();
    // An out-of-range number or the current position is silently ignored.
    if (n < 1 || n > static_cast<int>(view_.size()) || n - 1 == cur_) return;
    DoBeforeScroll();
    arrive(n - 1);
    bof_ = eof_ = false;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

// ------------------------------------------------ bookmarks

TBookmark TDataSet::GetBookmark() const {
    // Empty while closed or inserting, because a new record has no id yet.
    if (!Active() || state_ == dsInsert) return TBookmark();
    return TBookmark(CurrentId());
}

bool TDataSet::BookmarkValid(const TBookmark& b) const {
    followShared();
    return Active() && !b.IsEmpty() && std::find(view_.begin(), view_.end(), b.Id()) != view_.end();
}

void TDataSet::GotoBookmark(const TBookmark& b) {
    CheckBrowseMode();
    followShared();
    // An empty bookmark, or one whose record is no longer visible, raises record-not-found.
    const auto it = b.IsEmpty() ? view_.end() : std::find(view_.begin(), view_.end(), b.Id());
    if (it == view_.end()) DatabaseError(mensagens::Texto(mensagens::kRegistroNaoEncontrado));
    DoBeforeScroll();
    arrive(static_cast<int>(it - view_.begin()));
    bof_ = eof_ = false;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    // Empty bookmarks come first. Two records both missing from the view compare by id, since
    // their positions are equal.
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
    followShared();
    const auto pa = std::find(view_.begin(), view_.end(), a.Id()), pb = std::find(view_.begin(), view_.end(), b.Id());
    if (pa == pb) return a.Id() < b.Id() ? -1 : (a.Id() > b.Id() ? 1 : 0);
    return pa < pb ? -1 : 1;
}

// ------------------------------------------------ searching

std::vector<TField*> TDataSet::fieldList(const String& names) const {
    std::vector<TField*> out;
    for (const String& name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) out.push_back(FieldByName(name.trimmed()));
    if (out.empty()) DatabaseError(mensagens::Texto(mensagens::kNenhumCampo));
    return out;
}

// A single field accepts a plain value. Otherwise an array of exactly count entries is needed,
// taken from LowBound upward.
std::vector<Variant> TDataSet::valueList(const Variant& values, size_t count) const {
    std::vector<Variant> out;
    if (count == 1 && !values.IsArray()) {
        out.push_back(values);
        return out;
    }
    if (!values.IsArray() || values.Count() != static_cast<int>(count))
        DatabaseError(mensagens::Texto(mensagens::kChavesNaoConferem));
    for (int i = values.LowBound(); i <= values.HighBound(); ++i) out.push_back(values[i]);
    return out;
}

// Null only matches null. Text fields compare whole or by prefix with loPartialKey. Other types
// convert the wanted value to the field's type, and a value that cannot be converted simply does
// not match.
bool TDataSet::recordMatches(TRecId id, const std::vector<TField*>& fields, const std::vector<Variant>& values,
                             TLocateOptions options) const {
    for (size_t k = 0; k < fields.size(); ++k) {
        const Variant have = slotValue(id, fields[k]->Slot());
        const Variant& want = values[k];
        if (want.IsEmptyOrNull() || have.IsEmptyOrNull()) {
            if (want.IsEmptyOrNull() != have.IsEmptyOrNull()) return false;
            continue;
        }
        if (isTextType(fields[k]->DataType())) {
            const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const String h = have.AsString(), w = want.AsString();
            const bool ok = (options & loPartialKey) ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
            if (!ok) return false;
        } else {
            Variant converted;
            try {
                converted = fields[k]->Convert(want);
            } catch (const rtl::Exception&) {
                return false;
            }
            if (CompareValues(have, converted) != 0) return false;
        }
    }
    return true;
}

// Fetches every row, then returns the first matching id in view order, or -1.
TRecId TDataSet::findRecord(const String& keyFields, const Variant& keyValues, TLocateOptions options) {
    const std::vector<TField*> fields = fieldList(keyFields);
    const std::vector<Variant> values = valueList(keyValues, fields.size());
    followShared();
    FetchAll();
    for (TRecId id : view_)
        if (recordMatches(id, fields, values, options)) return id;
    return -1;
}

bool TDataSet::Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    fieldList(keyFields);
    valueList(keyValues, fieldList(keyFields).size());
    // The arguments are validated before BeforeScroll fires. When nothing matches, BeforeScroll
    // has fired but the cursor stays put and AfterScroll does not fire.
    DoBeforeScroll();
    const TRecId id = findRecord(keyFields, keyValues, options);
    if (id < 0) return false;
    arrive(static_cast<int>(std::find(view_.begin(), view_.end(), id) - view_.begin()));
    bof_ = eof_ = false;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
    return true;
}

// Searches without moving the cursor or firing scroll events. A single result field gives a
// scalar, several give an array.
Variant TDataSet::Lookup(const String& keyFields, const Variant& keyValues, const String& resultFields) {
    CheckActive();
    const std::vector<TField*> results = fieldList(resultFields);
    const TRecId id = findRecord(keyFields, keyValues, 0);
    if (id < 0) return Variant::Null();
    if (results.size() == 1) return slotValue(id, results[0]->Slot());
    Variant out = Variant::CreateArray(0, static_cast<int>(results.size()) - 1);
    for (size_t i = 0; i < results.size(); ++i) out[static_cast<int>(i)] = slotValue(id, results[i]->Slot());
    return out;
}

// ------------------------------------------------ editing

void TDataSet::checkOperation(const std::function<void()>& op, const TDataSetErrorEvent& onError) {
    while (true) {
        try {
            op();
            return;
        } catch (rtl::EDatabaseError& e) {
            if (!onError) throw;
            TDataAction action = daFail;
            onError(this, e, action);
            if (action == daFail) throw;
            if (action == daAbort) rtl::Abort();
        }
    }
}

// A key being set is posted. An edit first lets the controls write their pending values, then
// posts if anything changed and cancels otherwise.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ == dsSetKey) {
        Post();
        return;
    }
    if (isEditState(state_)) {
        UpdateRecord();
        if (modified_) Post();
        else Cancel();
    }
}

// Asks every link to write its control's value into the buffer.
void TDataSet::UpdateRecord() {
    if (!isEditState(state_) && state_ != dsSetKey) DatabaseError(mensagens::Texto(mensagens::kNaoEditando));
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::Edit() {
    CheckActive();
    if (isEditState(state_)) return;
    // An empty dataset is edited by inserting a new record.
    if (view_.empty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    // The record shown went through another cursor: not another one edited in its place.
    if (!followShared()) recordGone();
    if (view_.empty()) {
        Insert();
        return;
    }
    if (readOnly_) DatabaseError(mensagens::Texto(mensagens::kSomenteLeitura));
    DoBeforeEdit();
    checkOperation(
        [this] {
            // The buffer is the store's record with its calculated and lookup values filled in.
            buffer_ = InternalRecordValues(CurrentId());
            calculateFields(buffer_);
            InternalEdit();
        },
        OnEditError);
    SetState(dsEdit);
    modified_ = false;
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

// beforeInsert_ is where Cancel returns to. insertBefore_ is -1 for Append, so the record goes at
// the end.
void TDataSet::beginInsert(bool append) {
    CheckBrowseMode();
    followShared();
    if (readOnly_) DatabaseError(mensagens::Texto(mensagens::kSomenteLeitura));
    DoBeforeInsert();
    DoBeforeScroll();
    beforeInsert_ = CurrentId();
    insertBefore_ = append ? -1 : CurrentId();
    buffer_.assign(static_cast<size_t>(fields_.SlotCount()), Variant::Null());
    // A detail's new record starts with its master's key.
    if (detailOn_)
        for (size_t i = 0; i < detailSlots_.size() && i < detailValues_.size(); ++i)
            buffer_[static_cast<size_t>(detailSlots_[i])] = detailValues_[i];
    calculateFields(buffer_);
    bof_ = false;
    eof_ = append;
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // A failing OnNewRecord leaves browse mode on the record that was current.
        buffer_.clear();
        SetState(dsBrowse);
        Resync(beforeInsert_);
        throw;
    }
    modified_ = false;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Insert() {
    CheckActive();
    beginInsert(false);
}

void TDataSet::Append() {
    CheckActive();
    beginInsert(true);
}

// Required writable data fields must hold a value. Calculated and lookup slots are nulled in the
// copy given to the store. Without a full rebuild, a new id goes into the view before
// insertBefore_, or at the end, and becomes current.
void TDataSet::internalPost() {
    for (int i = 0; i < fields_.SlotCount(); ++i) {
        TField* f = fields_.SlotField(i);
        if (f && f->Required && !f->ReadOnly && f->FieldKind() == fkData && buffer_.at(static_cast<size_t>(i)).IsEmptyOrNull())
            DatabaseError(mensagens::Texto(mensagens::kCampoObrigatorio).arg(f->DisplayName()));
    }
    std::vector<Variant> values = buffer_;
    for (int i = 0; i < fields_.SlotCount(); ++i)
        if (fields_.SlotField(i) && (fields_.SlotField(i)->FieldKind() == fkCalculated || fields_.SlotField(i)->FieldKind() == fkLookup))
            values[static_cast<size_t>(i)] = Variant::Null();
    TRecId id;
    // Other cursors changed the shared records meanwhile: the view is built anew.
    const bool rebuild = needsFullResync() || SharedChanged();
    if (state_ == dsInsert) {
        id = InternalInsertRecord(insertBefore_, std::move(values));
        if (!rebuild) {
            // The common case keeps the order without a full rebuild.
            const auto at = insertBefore_ < 0 ? view_.end() : std::find(view_.begin(), view_.end(), insertBefore_);
            const auto placed = view_.insert(at, id);
            cur_ = static_cast<int>(placed - view_.begin());
        }
    } else {
        id = CurrentId();
        // When shared records changed, an edited record no longer in the store raises before
        // anything is written.
        if (SharedChanged()) {
            const std::vector<TRecId>& order = InternalRecordOrder();
            if (std::find(order.begin(), order.end(), id) == order.end())
                DatabaseError(mensagens::Texto(mensagens::kRegistroNaoEncontrado));
        }
        InternalUpdateRecord(id, std::move(values));
    }
    buffer_.clear();
    calcCache_.erase(id);
    SetState(dsBrowse);
    if (rebuild) Resync(id);
    else seenShared();
    bof_ = eof_ = view_.empty();
}

// Posting a key only ends key mode. An edit flushes the controls, lets the links leave edit, and
// then writes under OnPostError.
void TDataSet::Post() {
    CheckActive();
    if (state_ == dsSetKey) {
        SetState(dsBrowse);
        DataEvent(deDataSetChange, 0);
        return;
    }
    if (!isEditState(state_)) DatabaseError(mensagens::Texto(mensagens::kNaoEditando));
    UpdateRecord();
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    checkOperation([this] { internalPost(); }, OnPostError);
    DataEvent(deDataSetChange, 0);
    DoAfterPost();
}

// Ending key mode just returns to browse. An insert returns to the record that was current, or to
// the last row if it is gone. Shared changes are taken in first.
void TDataSet::Cancel() {
    CheckActive();
    if (state_ == dsSetKey) {
        SetState(dsBrowse);
        DataEvent(deDataSetChange, 0);
        return;
    }
    if (!isEditState(state_)) return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    const bool wasInsert = state_ == dsInsert;
    buffer_.clear();
    SetState(dsBrowse);
    modified_ = false;
    InternalCancelEdit();
    if (SharedChanged()) {
        if (wasInsert) Resync(beforeInsert_);
        else takeShared();
    }
    if (wasInsert) {
        const auto it = std::find(view_.begin(), view_.end(), beforeInsert_);
        cur_ = it != view_.end() ? static_cast<int>(it - view_.begin()) : static_cast<int>(view_.size()) - 1;
    }
    arrive(cur_);
    bof_ = eof_ = view_.empty();
    DataEvent(deDataSetChange, 0);
    DoAfterCancel();
}

// An insert or key being set is cancelled rather than deleted. An edit of a record that went
// elsewhere raises once the edit is cancelled.
void TDataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert || state_ == dsSetKey) {
        Cancel();
        return;
    }
    if (state_ == dsEdit && SharedChanged()) {
        const TRecId editing = CurrentId();
        Cancel();
        if (CurrentId() != editing) DatabaseError(mensagens::Texto(mensagens::kRegistroNaoEncontrado));
    }
    // The record shown went through another cursor: not another one deleted in its place.
    if (!followShared()) recordGone();
    if (view_.empty()) DatabaseError(mensagens::Texto(mensagens::kConjuntoVazio));
    if (readOnly_) DatabaseError(mensagens::Texto(mensagens::kSomenteLeitura));
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    checkOperation(
        [this] {
            const TRecId id = CurrentId();
            InternalDeleteRecord(id);
            calcCache_.erase(id);
            view_.erase(view_.begin() + cur_);
            seenShared();
        },
        OnDeleteError);
    buffer_.clear();
    SetState(dsBrowse);
    // Deleting the last visible row puts the cursor on the new last one.
    const bool wasLast = cur_ >= static_cast<int>(view_.size());
    if (wasLast) cur_ = static_cast<int>(view_.size()) - 1;
    arrive(cur_);
    bof_ = eof_ = view_.empty();
    // The last record fetched went while the provider has more: the cursor
    // goes on to the next one, as a Next would, or the rows after it could
    // not be reached.
    if (wasLast && InternalHasMore()) {
        int pos = cur_;
        try {
            arrive(fetchPast(pos) ? pos + 1 : pos);
        } catch (...) {
            arrive(std::min(pos, static_cast<int>(view_.size()) - 1));
            bof_ = eof_ = view_.empty();
            DataEvent(deDataSetChange, 0);
            // The record went and its deletion stays pending: whoever follows
            // deletions (totals) hears of it; only the move after it failed.
            DoAfterDelete();
            DoAfterScroll();
            throw;
        }
        bof_ = eof_ = view_.empty();
    }
    DataEvent(deDataSetChange, 0);
    DoAfterDelete();
    DoAfterScroll();
}

// ================================================================ published properties

namespace {

using namespace classes::published;

// Every published class gets Name and Tag through its own accessors.
template <class C>
void publishNameAndTag(const classes::TClassInfo* cls) {
    classes::RegisterProperty(cls, Str<C>("Name", &C::Name, &C::SetName));
    classes::RegisterProperty(cls, Int<C>("Tag", &C::Tag, &C::SetTag));
}

// Publishes the dataset's properties and its event handlers by name and handler type.
void publishDataSet() {
    using C = TDataSet;
    const auto* cls = C::StaticClassInfo();
    publishNameAndTag<C>(cls);
    classes::RegisterProperty(cls, Bool<C>("Active", &C::Active, &C::SetActive));
    classes::RegisterProperty(cls, Str<C>("Filter", &C::Filter, &C::SetFilter));
    classes::RegisterProperty(cls, Bool<C>("Filtered", &C::Filtered, &C::SetFiltered));
    classes::RegisterProperty(cls, Int<C>("FilterOptions", [](const C& c) { return static_cast<int>(c.FilterOptions()); },
                                              [](C& c, int v) { c.SetFilterOptions(static_cast<TFilterOptions>(v)); }));
    classes::RegisterProperty(cls, Bool<C>("AutoCalcFields", &C::AutoCalcFields));
// Registers member N as an event property named #N with handler type T.
#define OX_DS_EVENT(N, T) classes::RegisterProperty(cls, Event<C>(#N, T, &C::N))
    OX_DS_EVENT(BeforeOpen, "TDataSetNotifyEvent"); OX_DS_EVENT(AfterOpen, "TDataSetNotifyEvent");
    OX_DS_EVENT(BeforeClose, "TDataSetNotifyEvent"); OX_DS_EVENT(AfterClose, "TDataSetNotifyEvent");
    OX_DS_EVENT(BeforeInsert, "TDataSetNotifyEvent"); OX_DS_EVENT(AfterInsert, "TDataSetNotifyEvent");
    OX_DS_EVENT(BeforeEdit, "TDataSetNotifyEvent"); OX_DS_EVENT(AfterEdit, "TDataSetNotifyEvent");
    OX_DS_EVENT(BeforePost, "TDataSetNotifyEvent"); OX_DS_EVENT(AfterPost, "TDataSetNotifyEvent");
    OX_DS_EVENT(BeforeCancel, "TDataSetNotifyEvent"); OX_DS_EVENT(AfterCancel, "TDataSetNotifyEvent");
    OX_DS_EVENT(BeforeDelete, "TDataSetNotifyEvent"); OX_DS_EVENT(AfterDelete, "TDataSetNotifyEvent");
    OX_DS_EVENT(BeforeScroll, "TDataSetNotifyEvent"); OX_DS_EVENT(AfterScroll, "TDataSetNotifyEvent");
    OX_DS_EVENT(BeforeRefresh, "TDataSetNotifyEvent"); OX_DS_EVENT(AfterRefresh, "TDataSetNotifyEvent");
    OX_DS_EVENT(OnNewRecord, "TDataSetNotifyEvent"); OX_DS_EVENT(OnCalcFields, "TDataSetNotifyEvent");
    OX_DS_EVENT(OnFilterRecord, "TFilterRecordEvent");
    OX_DS_EVENT(OnPostError, "TDataSetErrorEvent"); OX_DS_EVENT(OnDeleteError, "TDataSetErrorEvent");
    OX_DS_EVENT(OnEditError, "TDataSetErrorEvent");
#undef OX_DS_EVENT
}

// Publishes the field properties shared by all field classes, then the extra ones of each kind,
// and registers the concrete field classes so they can be made by name.
void publishFields() {
    {
        using C = TField;
        const auto* cls = C::StaticClassInfo();
        publishNameAndTag<C>(cls);
        classes::RegisterProperty(cls, Str<C>("FieldName", &C::FieldName, &C::SetFieldName));
        classes::RegisterProperty(cls, Str<C>("DisplayLabel", &C::DisplayLabel, &C::SetDisplayLabel));
        classes::RegisterProperty(cls, Int<C>("DisplayWidth", &C::DisplayWidth, &C::SetDisplayWidth));
        classes::RegisterProperty(cls, Int<C>("Size", &C::Size, &C::SetSize));
        classes::RegisterProperty(cls, Bool<C>("Required", &C::Required));
        classes::RegisterProperty(cls, Bool<C>("ReadOnly", &C::ReadOnly));
        classes::RegisterProperty(cls, Bool<C>("Visible", &C::Visible));
        classes::RegisterProperty(cls, Str<C>("Origin", &C::Origin));
        classes::RegisterProperty(cls, Int<C>("ProviderFlags", [](const C& c) { return static_cast<int>(c.ProviderFlags); },
                                                  [](C& c, int v) { c.ProviderFlags = static_cast<TProviderFlags>(v); }));
        classes::RegisterProperty(
            cls, Enum<C>("FieldKind", "TFieldKind",
                         {QStringLiteral("fkData"), QStringLiteral("fkCalculated"), QStringLiteral("fkLookup"),
                          QStringLiteral("fkInternalCalc"), QStringLiteral("fkAggregate")},
                         &C::FieldKind, &C::SetFieldKind));
        classes::RegisterProperty(cls, Str<C>("KeyFields", &C::KeyFields));
        classes::RegisterProperty(cls, Str<C>("LookupKeyFields", &C::LookupKeyFields));
        classes::RegisterProperty(cls, Str<C>("LookupResultField", &C::LookupResultField));
        classes::RegisterProperty(cls, Object<C>("LookupDataSet", "TDataSet", [](const C& c) -> TObject* { return c.LookupDataSet; },
                                                 [](C& c, TObject* v) { c.LookupDataSet = dynamic_cast<TDataSet*>(v); }));
        classes::RegisterProperty(cls, Event<C>("OnChange", "TFieldNotifyEvent", &C::OnChange));
        classes::RegisterProperty(cls, Event<C>("OnValidate", "TFieldNotifyEvent", &C::OnValidate));
        classes::RegisterProperty(cls, Event<C>("OnGetText", "TFieldGetTextEvent", &C::OnGetText));
        classes::RegisterProperty(cls, Event<C>("OnSetText", "TFieldSetTextEvent", &C::OnSetText));
    }
    {
        using C = TNumericField;
        const auto* cls = C::StaticClassInfo();
        classes::RegisterProperty(cls, Str<C>("DisplayFormat", &C::DisplayFormat));
        classes::RegisterProperty(cls, Str<C>("EditFormat", &C::EditFormat));
    }
    {
        using C = TDateTimeField;
        const auto* cls = C::StaticClassInfo();
        classes::RegisterProperty(cls, Str<C>("DisplayFormat", &C::DisplayFormat));
        classes::RegisterProperty(cls, Str<C>("EditFormat", &C::EditFormat));
    }
    {
        using C = TFloatField;
        const auto* cls = C::StaticClassInfo();
        classes::RegisterProperty(cls, Bool<C>("Currency", &C::Currency));
        classes::RegisterProperty(cls, Int<C>("Precision", &C::Precision));
    }
    {
        using C = TBCDField;
        const auto* cls = C::StaticClassInfo();
        classes::RegisterProperty(cls, Bool<C>("Currency", &C::Currency));
        classes::RegisterProperty(cls, Int<C>("Precision", &C::Precision));
    }
    {
        using C = TBooleanField;
        classes::RegisterProperty(C::StaticClassInfo(), Str<C>("DisplayValues", &C::DisplayValues));
    }
    {
        using C = TStringField;
        classes::RegisterProperty(C::StaticClassInfo(), Bool<C>("FixedChar", &C::FixedChar));
    }
    classes::RegisterComponentClass<TStringField>();
    classes::RegisterComponentClass<TWideStringField>();
    classes::RegisterComponentClass<TIntegerField>();
    classes::RegisterComponentClass<TSmallintField>();
    classes::RegisterComponentClass<TWordField>();
    classes::RegisterComponentClass<TAutoIncField>();
    classes::RegisterComponentClass<TLargeintField>();
    classes::RegisterComponentClass<TFloatField>();
    classes::RegisterComponentClass<TCurrencyField>();
    classes::RegisterComponentClass<TBCDField>();
    classes::RegisterComponentClass<TFMTBCDField>();
    classes::RegisterComponentClass<TBooleanField>();
    classes::RegisterComponentClass<TDateTimeField>();
    classes::RegisterComponentClass<TDateField>();
    classes::RegisterComponentClass<TTimeField>();
    classes::RegisterComponentClass<TSQLTimeStampField>();
    classes::RegisterComponentClass<TBlobField>();
    classes::RegisterComponentClass<TMemoField>();
    classes::RegisterComponentClass<TWideMemoField>();
}

// Publishes the source's link to its dataset, its switches and events, and registers the class.
void publishDataSource() {
    using C = TDataSource;
    const auto* cls = C::StaticClassInfo();
    publishNameAndTag<C>(cls);
    classes::RegisterProperty(cls, Object<C>("DataSet", "TDataSet", &C::DataSet, &C::SetDataSet));
    classes::RegisterProperty(cls, Bool<C>("AutoEdit", &C::AutoEdit));
    classes::RegisterProperty(cls, Bool<C>("Enabled", &C::Enabled, &C::SetEnabled));
    classes::RegisterProperty(cls, Event<C>("OnDataChange", "TDataChangeEvent", &C::OnDataChange));
    classes::RegisterProperty(cls, Event<C>("OnStateChange", "TNotifyEvent", &C::OnStateChange));
    classes::RegisterProperty(cls, Event<C>("OnUpdateData", "TNotifyEvent", &C::OnUpdateData));
    classes::RegisterComponentClass<TDataSource>();
}

}  // namespace

// The static local runs the three publish steps once, however many datasets are constructed, since
// each constructor calls this.
void RegisterDataClasses() {
    static const bool done = [] {
        publishDataSet();
        publishFields();
        publishDataSource();
        return true;
    }();
    (void)done;
}

}  // namespace data
