// Datasets, fields, parameters, data sources and data links, shaped like the
// original platform's DB unit so that framework code reads the same.
// TDataSet keeps the cursor, the edit buffer, the event order, filters,
// indexes, ranges and master/detail; a descendant supplies the record
// storage through the Internal* hooks, addressed by stable record ids.
#pragma once

#include "classes/Component.h"
#include "PackedValues.h"
#include "rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace data {

using classes::TComponent;
using classes::TObject;
using classes::TPersistent;
using rtl::String;
using rtl::Variant;

RTL_EXCEPTION_CLASS(EDatabaseError, rtl::EDatabaseError)

// Ordinals as the original platform numbered them (framework code takes the type modulo 128,
// so the underlying type is fixed: a kind with 128 added is still a valid value).
enum TFieldType : int {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
    ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
    ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
    ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
    ftWideMemo, ftOraTimeStamp, ftOraInterval
};

enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
    dsBlockRead, dsInternalCalc, dsOpening
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = unsigned;

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

enum TIndexOption : unsigned {
    ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8, ixExpression = 16, ixNonMaintained = 32
};
using TIndexOptions = unsigned;

enum TDataAction { daFail, daAbort, daRetry };

enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord, deUpdateState,
    deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl, deParentScroll, deConnectChange,
    deReconcileError, deDisabledStateChange
};

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TUpdateKind { ukModify, ukInsert, ukDelete };

using TRecId = int64_t;

// A record's identity; stays valid while the record lives.
class TBookmark {
public:
    TBookmark() = default;
    explicit TBookmark(TRecId id) : id_(id) {}
    bool IsEmpty() const { return id_ < 0; }
    TRecId Id() const { return id_; }
    bool operator==(const TBookmark& o) const { return id_ == o.id_; }

private:
    TRecId id_ = -1;
};

class TDataSet;
class TDataSource;
class TField;

// Orders two values of one field: Null first, numbers and dates by value,
// texts case-insensitively first and then lower case before upper case.
int CompareValues(const Variant& a, const Variant& b, bool caseInsensitive = false);


// ---------------------------------------------------------------- fields

using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, String& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const String& Text)>;

class TField : public TComponent {
    OX_OBJECT(TField, TComponent)
public:
    explicit TField(TComponent* AOwner = nullptr);
    ~TField() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ds);
    String FieldName() const { return fieldName_; }
    void SetFieldName(const String& n) { fieldName_ = n; }
    TFieldType DataType() const { return dataType_; }
    TFieldKind FieldKind() const { return fieldKind_; }
    void SetFieldKind(TFieldKind k);
    bool Calculated() const { return fieldKind_ == fkCalculated; }
    bool Lookup() const { return fieldKind_ == fkLookup; }
    int Size() const { return size_; }
    virtual void SetSize(int s) { size_ = s; }
    int Index() const;   // position in the dataset's fields
    int FieldNo() const { return Index() + 1; }
    // Where the record keeps this field's value: fixed while the dataset is
    // open, whatever happens to the order of the field list.
    int Slot() const;  // defined after TDataSet
    virtual bool IsBlob() const { return false; }

    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    String Origin;
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
    // Name/value attributes the data packet carried for this field.
    std::vector<std::pair<String, Variant>> Attributes;

    String DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const String& l) { displayLabel_ = l; }
    String DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int w) { displayWidth_ = w; }

    // Lookup fields: KeyFields of this dataset match LookupKeyFields of LookupDataSet.
    TDataSet* LookupDataSet = nullptr;
    String KeyFields, LookupKeyFields, LookupResultField;

    // The value of the current record (or of the record being edited).
    Variant Value() const;
    void SetValue(const Variant& v);
    Variant AsVariant() const { return Value(); }
    void SetAsVariant(const Variant& v) { SetValue(v); }
    bool IsNull() const;
    void Clear() { SetValue(Variant::Null()); }
    // The value before the record's pending changes, the value being written,
    // and the value the server holds (during reconciliation).
    Variant OldValue() const;
    Variant NewValue() const;
    void SetNewValue(const Variant& v);
    Variant CurValue() const;

    virtual String AsString() const;
    virtual void SetAsString(const String& s);
    virtual int AsInteger() const;
    virtual void SetAsInteger(int v) { SetValue(Variant(v)); }
    virtual int64_t AsLargeInt() const;
    virtual void SetAsLargeInt(int64_t v) { SetValue(Variant(v)); }
    virtual double AsFloat() const;
    virtual void SetAsFloat(double v) { SetValue(Variant(v)); }
    virtual double AsCurrency() const { return AsFloat(); }
    virtual void SetAsCurrency(double v) { SetValue(Variant::FromCurrency(v)); }
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool v) { SetValue(Variant(v)); }
    virtual rtl::TDateTime AsDateTime() const;
    virtual void SetAsDateTime(rtl::TDateTime v) { SetValue(Variant::FromDate(v)); }

    // The text shown (DisplayText) and the text edited (Text), through OnGetText when set.
    String DisplayText() const;
    String Text() const;
    void SetText(const String& text);

    TFieldNotifyEvent OnValidate;  // before the value is stored; the new value reads back
    TFieldNotifyEvent OnChange;    // after it is stored
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    // Turns an assigned value into the field's own type; raises on a bad value.
    virtual Variant Convert(const Variant& v) const = 0;
    // Runs OnValidate with v readable as the field's value.
    virtual void Validate(const Variant& v);
    virtual void Change();

protected:
    virtual void GetText(String& text, bool displayText) const;
    void SetDataType(TFieldType t) { dataType_ = t; }
    [[noreturn]] void ConvertError(const String& text, const char* kind) const;
    Variant ConvertNumber(const Variant& v, const char* kind, bool integral) const;
    // The current value read in place (TDataSet::CurrentCell), when it can be.
    bool currentCell(TCellView& out) const;

private:
    friend class TDataSet;
    friend class TFields;
    TDataSet* dataSet_ = nullptr;
    mutable int slotHint_ = -1;  // where SlotOf last found this field
    bool autoField_ = false;  // made by the dataset from its definitions
    String fieldName_, displayLabel_;
    TFieldType dataType_ = ftUnknown;
    TFieldKind fieldKind_ = fkData;
    int size_ = 0;
    int displayWidth_ = -1;
    bool validating_ = false;
    Variant pending_;
};

class TStringField : public TField {
    OX_OBJECT(TStringField, TField)
public:
    explicit TStringField(TComponent* AOwner = nullptr);
    bool FixedChar = false;
    // A text longer than Size raises: the store never cuts silently.
    Variant Convert(const Variant& v) const override;
};

class TWideStringField : public TStringField {
    OX_OBJECT(TWideStringField, TStringField)
public:
    explicit TWideStringField(TComponent* AOwner = nullptr);
};

// Numbers shown with DisplayFormat and edited with EditFormat (FormatFloat masks).
class TNumericField : public TField {
    OX_OBJECT(TNumericField, TField)
public:
    explicit TNumericField(TComponent* AOwner = nullptr) : TField(AOwner) {}
    String DisplayFormat, EditFormat;
    String AsString() const override;

protected:
    void GetText(String& text, bool displayText) const override;
    virtual String DefaultText(bool displayText) const;
};

class TIntegerField : public TNumericField {
    OX_OBJECT(TIntegerField, TNumericField)
public:
    explicit TIntegerField(TComponent* AOwner = nullptr);
    // Both 0: no range check.
    int64_t MinValue = 0, MaxValue = 0;
    Variant Convert(const Variant& v) const override;

protected:
    int64_t lowest_ = INT32_MIN, highest_ = INT32_MAX;
};

class TSmallintField : public TIntegerField {
    OX_OBJECT(TSmallintField, TIntegerField)
public:
    explicit TSmallintField(TComponent* AOwner = nullptr);
};

class TWordField : public TIntegerField {
    OX_OBJECT(TWordField, TIntegerField)
public:
    explicit TWordField(TComponent* AOwner = nullptr);
};

class TAutoIncField : public TIntegerField {
    OX_OBJECT(TAutoIncField, TIntegerField)
public:
    explicit TAutoIncField(TComponent* AOwner = nullptr);
};

class TLargeintField : public TNumericField {
    OX_OBJECT(TLargeintField, TNumericField)
public:
    explicit TLargeintField(TComponent* AOwner = nullptr);
    Variant Convert(const Variant& v) const override;
};

class TFloatField : public TNumericField {
    OX_OBJECT(TFloatField, TNumericField)
public:
    explicit TFloatField(TComponent* AOwner = nullptr);
    bool Currency = false;  // shown with two decimals and thousands separators
    int Precision = 15;
    Variant Convert(const Variant& v) const override;

protected:
    String DefaultText(bool displayText) const override;
};

class TCurrencyField : public TFloatField {
    OX_OBJECT(TCurrencyField, TFloatField)
public:
    explicit TCurrencyField(TComponent* AOwner = nullptr);
    Variant Convert(const Variant& v) const override;  // kept to four decimals
};

// Fixed-point numbers: Size is the number of decimals.
class TBCDField : public TNumericField {
    OX_OBJECT(TBCDField, TNumericField)
public:
    explicit TBCDField(TComponent* AOwner = nullptr);
    bool Currency = false;
    int Precision = 18;
    Variant Convert(const Variant& v) const override;

protected:
    String DefaultText(bool displayText) const override;
};

class TFMTBCDField : public TBCDField {
    OX_OBJECT(TFMTBCDField, TBCDField)
public:
    explicit TFMTBCDField(TComponent* AOwner = nullptr);
};

class TBooleanField : public TField {
    OX_OBJECT(TBooleanField, TField)
public:
    explicit TBooleanField(TComponent* AOwner = nullptr);
    // "true text;false text"
    String DisplayValues;
    String AsString() const override;
    Variant Convert(const Variant& v) const override;
};

// Dates shown with DisplayFormat (FormatDateTime masks) or the process formats.
class TDateTimeField : public TField {
    OX_OBJECT(TDateTimeField, TField)
public:
    explicit TDateTimeField(TComponent* AOwner = nullptr);
    String DisplayFormat, EditFormat;
    String AsString() const override;
    Variant Convert(const Variant& v) const override;

protected:
    void GetText(String& text, bool displayText) const override;
    virtual String DefaultFormat() const;
};

class TDateField : public TDateTimeField {
    OX_OBJECT(TDateField, TDateTimeField)
public:
    explicit TDateField(TComponent* AOwner = nullptr);
    Variant Convert(const Variant& v) const override;  // the time of day is dropped

protected:
    String DefaultFormat() const override;
};

class TTimeField : public TDateTimeField {
    OX_OBJECT(TTimeField, TDateTimeField)
public:
    explicit TTimeField(TComponent* AOwner = nullptr);

protected:
    String DefaultFormat() const override;
};

class TSQLTimeStampField : public TDateTimeField {
    OX_OBJECT(TSQLTimeStampField, TDateTimeField)
public:
    explicit TSQLTimeStampField(TComponent* AOwner = nullptr);
};

// Binary data held as a text of one character per byte (Latin-1).
class TBlobField : public TField {
    OX_OBJECT(TBlobField, TField)
public:
    explicit TBlobField(TComponent* AOwner = nullptr);
    bool IsBlob() const override { return true; }
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& b);
    Variant Convert(const Variant& v) const override;
};

class TMemoField : public TBlobField {
    OX_OBJECT(TMemoField, TBlobField)
public:
    explicit TMemoField(TComponent* AOwner = nullptr);
};

class TWideMemoField : public TMemoField {
    OX_OBJECT(TWideMemoField, TMemoField)
public:
    explicit TWideMemoField(TComponent* AOwner = nullptr);
};

// The dataset's fields in order; names match without regard to case.
class TFields {
public:
    int Count() const { return static_cast<int>(list_.size()); }
    TField* operator[](int i) const { return list_.at(static_cast<size_t>(i)); }
    TField* Fields(int i) const { return (*this)[i]; }
    TField* FindField(const String& name) const;
    TField* FieldByName(const String& name) const;  // raises EDatabaseError
    TField* FieldByNumber(int fieldNo) const;
    int IndexOf(const TField* f) const;
    // The list's order is the display order; Add, Remove and Clear change it
    // freely. The storage slots follow it only while the dataset is closed.
    void Add(TField* f);
    void Remove(TField* f);
    void Clear();
    // Takes a field out for good (it leaves the dataset or is freed).
    void Detach(TField* f);

    // Storage: the field kept in each slot (null for a field freed while open).
    int SlotCount() const { return static_cast<int>(slots_.size()); }
    TField* SlotField(int slot) const { return slots_.at(static_cast<size_t>(slot)); }
    // Asked for every value read: the slot the field was last found in is tried first.
    int SlotOf(const TField* f) const {
        const auto hint = static_cast<size_t>(f->slotHint_);
        if (hint < slots_.size() && slots_[hint] == f) return static_cast<int>(hint);
        return findSlot(f);
    }
    // Only the dataset calls this: True at open (slots taken from the list's
    // order), False at close.
    void FixSlots(bool fixed);

private:
    int findSlot(const TField* f) const;
    std::vector<TField*> list_;
    std::vector<TField*> slots_;
    bool fixed_ = false;
};

// ---------------------------------------------------------------- field definitions

struct TFieldDef {
    String Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    bool ReadOnly = false;
    int Precision = 0;
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
    std::vector<std::pair<String, Variant>> Attributes;
    // Builds the field class of the definition (the dataset's GetFieldClass), owned by owner.
    TField* CreateField(TComponent* owner, TDataSet* ds) const;
};

class TFieldDefs {
public:
    TFieldDef& Add(const String& name, TFieldType type, int size = 0, bool required = false);
    int Count() const { return static_cast<int>(defs_.size()); }
    const TFieldDef& Items(int i) const { return defs_.at(static_cast<size_t>(i)); }
    TFieldDef& Items(int i) { return defs_.at(static_cast<size_t>(i)); }
    const TFieldDef& operator[](int i) const { return Items(i); }
    int IndexOf(const String& name) const;
    const TFieldDef* Find(const String& name) const;
    void Clear() { defs_.clear(); }

private:
    std::vector<TFieldDef> defs_;
};

// ---------------------------------------------------------------- index definitions

struct TIndexDef {
    String Name;
    String Fields;         // "A;B"
    TIndexOptions Options = 0;
    String DescFields;     // fields sorted descending when the whole index is not
    String CaseInsFields;  // fields compared case-insensitively when the whole index is not
};

class TIndexDefs {
public:
    TIndexDef& Add(const String& name, const String& fields, TIndexOptions options = 0);
    int Count() const { return static_cast<int>(defs_.size()); }
    const TIndexDef& Items(int i) const { return defs_.at(static_cast<size_t>(i)); }
    int IndexOf(const String& name) const;
    const TIndexDef* Find(const String& name) const;
    void Delete(int i) { defs_.erase(defs_.begin() + i); }
    void Clear() { defs_.clear(); }

private:
    std::vector<TIndexDef> defs_;
};

// ---------------------------------------------------------------- parameters

class TParam {
public:
    TParam() = default;
    TParam(const String& name, TFieldType type, TParamType paramType)
        : Name(name), DataType(type), ParamType(paramType) {}
    String Name;
    TFieldType DataType = ftUnknown;
    TParamType ParamType = ptUnknown;
    Variant Value() const { return value_; }
    void SetValue(const Variant& v);
    bool IsNull() const { return value_.IsEmptyOrNull(); }
    void Clear() { value_ = Variant::Null(); }
    String AsString() const { return rtl::VarToStr(value_); }
    void SetAsString(const String& s) { set(Variant(s), ftString); }
    int AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
    void SetAsInteger(int v) { set(Variant(v), ftInteger); }
    double AsFloat() const { return IsNull() ? 0 : value_.AsDouble(); }
    void SetAsFloat(double v) { set(Variant(v), ftFloat); }
    bool AsBoolean() const { return !IsNull() && value_.AsBoolean(); }
    void SetAsBoolean(bool v) { set(Variant(v), ftBoolean); }
    rtl::TDateTime AsDateTime() const { return IsNull() ? 0 : value_.AsDouble(); }
    void SetAsDateTime(rtl::TDateTime v) { set(Variant::FromDate(v), ftDateTime); }

private:
    void set(const Variant& v, TFieldType t);
    Variant value_ = Variant::Null();
};

class TParams : public TPersistent {
    OX_OBJECT(TParams, TPersistent)
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParam& Items(int i) { return *items_.at(static_cast<size_t>(i)); }
    const TParam& Items(int i) const { return *items_.at(static_cast<size_t>(i)); }
    TParam& operator[](int i) { return Items(i); }
    TParam* FindParam(const String& name) const;
    TParam& ParamByName(const String& name) const;  // raises EDatabaseError
    TParam& CreateParam(TFieldType type, const String& name, TParamType paramType);
    void AddParam(const TParam& p) { items_.push_back(std::make_unique<TParam>(p)); }
    void Delete(int i) { items_.erase(items_.begin() + i); }
    void Clear() { items_.clear(); }
    // "A;B" reads or writes several values as an array.
    Variant ParamValues(const String& names) const;
    void SetParamValues(const String& names, const Variant& values);
    void Assign(TPersistent* source) override;
    // [[name, value, data type, param type], ...]: how parameters travel to a provider.
    Variant Pack() const;
    void Unpack(const Variant& packed);

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

// ---------------------------------------------------------------- data links

class TDataLink {
public:
    TDataLink() = default;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;
    virtual ~TDataLink();

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* ds);
    TDataSet* DataSet() const;
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly = false;
    // Puts the dataset in edit mode when the source allows it; true when editing.
    bool Edit();
    // Lets the control write its pending value (deUpdateRecord).
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, intptr_t info);
    void updateState();
    TDataSource* dataSource_ = nullptr;
    bool active_ = false, editing_ = false, updating_ = false;
};

using TLinkNotifyEvent = std::function<void(TObject* Sender)>;

// Links one control to one field of the source's dataset.
class TFieldDataLink : public TDataLink {
public:
    String FieldName() const { return fieldName_; }
    void SetFieldName(const String& name);
    TField* Field() const { return field_; }
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    void Reset();  // drops the control's pending value
    bool CanModify() const;
    TObject* Control = nullptr;  // passed as Sender to the events
    TLinkNotifyEvent OnDataChange, OnEditingChange, OnUpdateData, OnActiveChange;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void updateField();
    String fieldName_;
    TField* field_ = nullptr;
    bool modified_ = false;
};

// ---------------------------------------------------------------- data source

using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TDataSource : public TComponent {
    OX_OBJECT(TDataSource, TComponent)
public:
    explicit TDataSource(TComponent* AOwner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool AutoEdit = true;
    TDataSetState State() const { return state_; }
    // Starts editing when AutoEdit allows it.
    void Edit();
    bool IsLinkedTo(TDataSet* ds) const;

    TDataChangeEvent OnDataChange;
    TNotifyEvent OnStateChange, OnUpdateData;

    int DataLinkCount() const { return static_cast<int>(links_.size()); }

    // Called by the dataset.
    void DataEvent(TDataEvent event, intptr_t info);

protected:
    void Notification(TComponent* component, classes::TOperation operation) override;

private:
    friend class TDataLink;
    void updateState();
    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    TDataSetState state_ = dsInactive;
    std::vector<TDataLink*> links_;
};

// ---------------------------------------------------------------- dataset

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, rtl::EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;

namespace filter { class Expr; }

class TDataSet : public TComponent {
    OX_OBJECT(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent* AOwner = nullptr);
    ~TDataSet() override;

    // ------------------------------------------------ open and close
    bool Active() const { return state_ != dsInactive; }
    virtual void SetActive(bool v);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return state_; }
    // Re-reads the data, staying on the same record when it still exists.
    void Refresh();

    // ------------------------------------------------ fields
    TFields& Fields() { return fields_; }
    const TFields& Fields() const { return fields_; }
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    TField* FindField(const String& name) const { return fields_.FindField(name); }
    TField* FieldByName(const String& name) const;  // raises EDatabaseError
    // "A;B" reads several values as an array.
    Variant FieldValues(const String& names) const;
    void SetFieldValues(const String& names, const Variant& values);
    bool AutoCalcFields = true;
    // The field class for a field type; descendants give their own classes.
    virtual const classes::TClassInfo* GetFieldClass(TFieldType type) const;

    // ------------------------------------------------ navigation
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    virtual int MoveBy(int distance);
    // Another cursor on the same records may have deleted the current one.
    bool Bof() const {
        followShared();
        goneAtEnd_ = false;
        return bof_;
    }
    bool Eof() const {
        followShared();
        goneAtEnd_ = false;
        return eof_;
    }
    bool IsEmpty() const;
    int RecordCount() const;
    // A field's value in the record at a 0-based position of the visible order;
    // the cursor stays and no event fires (Null out of range).
    Variant RecordValue(int Index, const TField* Field) const;
    // Brings every record a fetch-on-demand store still holds back; the cursor stays.
    void FetchAllRecords() { if (Active() && state_ == dsBrowse) FetchAll(); }
    // 1-based position of the current record; -1 when there is none or a new one is being inserted.
    int RecNo() const;
    void SetRecNo(int n);

    // ------------------------------------------------ bookmarks
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& b);
    void FreeBookmark(TBookmark& b) { b = TBookmark(); }
    bool BookmarkValid(const TBookmark& b) const;
    // -1, 0 or 1 by the records' places in the current order; an empty bookmark comes first.
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // ------------------------------------------------ controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // ------------------------------------------------ searching
    // Finds the first record whose fields (names separated by ";") hold the
    // values (one value, or an array for several fields) and makes it current.
    virtual bool Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options = 0);
    // The result fields' values of the first matching record (an array for several), Null when none; the cursor stays.
    virtual Variant Lookup(const String& keyFields, const Variant& keyValues, const String& resultFields);

    // ------------------------------------------------ filters
    String Filter() const { return filterText_; }
    void SetFilter(const String& text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool v);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions o);

    // ------------------------------------------------ indexes and keys
    String IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const String& names);
    String IndexName() const { return indexName_; }
    void SetIndexName(const String& name);
    TIndexDefs& IndexDefs() { return indexDefs_; }
    // The fields of the current index.
    std::vector<TField*> IndexFields() const;
    void SetKey();
    void EditKey() { SetKey(); }
    bool GotoKey();
    bool FindKey(const std::vector<Variant>& keyValues);
    // Keeps only the records whose index fields lie between the two lists (inclusive).
    void SetRange(const std::vector<Variant>& startValues, const std::vector<Variant>& endValues);
    void CancelRange();

    // ------------------------------------------------ master/detail
    TDataSource* MasterSource() const { return masterSource_; }
    void SetMasterSource(TDataSource* src);
    String MasterFields() const { return masterFields_; }
    void SetMasterFields(const String& names);

    // ------------------------------------------------ editing
    void Edit();
    void Insert();
    void Append();
    virtual void Post();
    virtual void Cancel();
    void Delete();
    // Posts a pending edit or insert.
    void CheckBrowseMode();
    void UpdateRecord();  // asks the data links for pending control values
    bool Modified() const { return modified_; }
    bool CanModify() const { return !readOnly_; }

    // ------------------------------------------------ events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnPostError, OnDeleteError, OnEditError;

    // ------------------------------------------------ used by fields, sources and links
    Variant GetFieldValue(const TField* field) const;
    bool FieldIsNull(const TField* field) const;  // GetFieldValue(field).IsEmptyOrNull(), without making the value
    // The value GetFieldValue would give, read in place, when the field is a
    // stored one of the current record in browse and the store keeps it as a
    // scalar or a text; false otherwise (then GetFieldValue is the way).
    bool CurrentCell(const TField* field, TCellView& out) const;
    void SetFieldValue(TField* field, const Variant& v);
    virtual Variant GetOldFieldValue(const TField* field) const { return GetFieldValue(field); }
    virtual Variant GetCurFieldValue(const TField* field) const { return GetOldFieldValue(field); }
    virtual void SetNewFieldValue(TField* field, const Variant& v) { SetFieldValue(field, v); }
    void DataEvent(TDataEvent event, intptr_t info);
    void AddDataSource(TDataSource* s);
    void RemoveDataSource(TDataSource* s);

protected:
    // The notifications: each fires its published event; descendants override and call up.
    virtual void DoBeforeOpen() { fire(BeforeOpen); }
    virtual void DoAfterOpen() { fire(AfterOpen); }
    virtual void DoBeforeClose() { fire(BeforeClose); }
    virtual void DoAfterClose() { fire(AfterClose); }
    virtual void DoBeforeInsert() { fire(BeforeInsert); }
    virtual void DoAfterInsert() { fire(AfterInsert); }
    virtual void DoBeforeEdit() { fire(BeforeEdit); }
    virtual void DoAfterEdit() { fire(AfterEdit); }
    virtual void DoBeforePost() { fire(BeforePost); }
    virtual void DoAfterPost() { fire(AfterPost); }
    virtual void DoBeforeCancel() { fire(BeforeCancel); }
    virtual void DoAfterCancel() { fire(AfterCancel); }
    virtual void DoBeforeDelete() { fire(BeforeDelete); }
    virtual void DoAfterDelete() { fire(AfterDelete); }
    virtual void DoBeforeScroll() { fire(BeforeScroll); }
    virtual void DoAfterScroll() { fire(AfterScroll); }
    virtual void DoBeforeRefresh() { fire(BeforeRefresh); }
    virtual void DoAfterRefresh() { fire(AfterRefresh); }
    virtual void DoOnNewRecord() { fire(OnNewRecord); }
    virtual void DoOnCalcFields() { fire(OnCalcFields); }

    // Record storage, supplied by a descendant.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Live record ids in storage order.
    virtual const std::vector<TRecId>& InternalRecordOrder() const = 0;
    virtual const std::vector<Variant>& InternalRecordValues(TRecId id) const = 0;
    // One value of a record; stores that keep records packed make only that one.
    virtual Variant InternalRecordValue(TRecId id, int slot) const {
        return InternalRecordValues(id).at(static_cast<size_t>(slot));
    }
    virtual bool InternalRecordIsNull(TRecId id, int slot) const { return InternalRecordValue(id, slot).IsEmptyOrNull(); }
    // One value of a record read in place (TCellView); false when the store
    // cannot (arrays, or no such value): the caller then asks InternalRecordValue.
    // A store that gives them counts every change of its records in
    // StoredRecordChanges: the dataset keeps the current record's views until then.
    virtual bool InternalRecordCell(TRecId, int, TCellView&) const { return false; }
    // Every slot of a record at once, as InternalRecordCell reads each: ok[s] true where it could.
    virtual void InternalRecordCells(TRecId id, std::vector<TCellView>& out, std::vector<uint8_t>& ok) const {
        for (size_t s = 0; s < out.size(); ++s) ok[s] = InternalRecordCell(id, static_cast<int>(s), out[s]);
    }
    // Stores a new record before another (-1: at the end) and returns its id.
    virtual TRecId InternalInsertRecord(TRecId before, std::vector<Variant> values) = 0;
    virtual void InternalUpdateRecord(TRecId id, std::vector<Variant> values) = 0;
    virtual void InternalDeleteRecord(TRecId id) = 0;
    // Fetch on demand: another packet of records; false when nothing more came.
    virtual bool InternalFetchMore() { return false; }
    virtual bool InternalHasMore() const { return false; }
    virtual void InternalRefresh() {}
    virtual void InternalCancelEdit() {}
    virtual void InternalEdit() {}
    // Fills FieldDefs before the fields are made (a packet's metadata, for example).
    virtual void InternalInitFieldDefs() {}
    void Notification(TComponent* component, classes::TOperation operation) override;

    // Creates the fields from FieldDefs when none exist yet.
    virtual void CreateFields();
    // Fields the dataset made itself go with DestroyFields; persistent ones stay.
    void DestroyFields();
    static void MarkDefaultField(TField* f) { f->autoField_ = true; }
    [[noreturn]] void DatabaseError(const String& message) const;
    void CheckActive() const;
    void SetState(TDataSetState s);
    void fire(const TDataSetNotifyEvent& e) { if (e) e(this); }
    void FetchAll();
    // Rebuilds the visible order (filter, range, index) and keeps the cursor on keep when it stays visible.
    void Resync(TRecId keep);
    // After the store changed under the cursor: rebuild the order and tell the links.
    void DataChanged(TRecId keep);
    // After a fetch added records at the end of the store's order, which held had
    // records before: the view grows by them alone when nothing filters or sorts
    // it (else as DataChanged), and the links are told.
    void RecordsFetched(size_t had);
    // The records are shared with other cursors, which change them too: count
    // is the shared data's count of changes, and this cursor builds its view
    // anew whenever the count moved on since it last looked (null: not shared).
    // The pointer holds on to the shared data.
    void FollowChanges(std::shared_ptr<const uint64_t> count) {
        sharedCount_ = std::move(count);
        sharedSeen_ = sharedCount_ ? *sharedCount_ : 0;
    }
    bool SharedChanged() const { return sharedCount_ && *sharedCount_ != sharedSeen_; }
    // Takes in what other cursors changed (in browse); false when the current
    // record went with it: the cursor then stands on the record that followed.
    bool followShared() const {
        return !SharedChanged() || const_cast<TDataSet*>(this)->takeShared();
    }
    TRecId CurrentId() const {  // -1 when none
        return cur_ >= 0 && cur_ < static_cast<int>(view_.size()) ? view_[static_cast<size_t>(cur_)] : -1;
    }
    void SetReadOnly(bool v) { readOnly_ = v; }
    // Reads fields from a record that is not current (filters, reconciliation).
    class PeekScope {
    public:
        PeekScope(const TDataSet* ds, TRecId id, TDataSetState temp);
        ~PeekScope();

    private:
        TDataSet* ds_;
        TRecId oldId_;
        TDataSetState oldState_;
    };

private:
    friend class TField;
    friend class MasterLink;
    struct SortKey { int slot; bool desc; bool caseIns; };

    void checkOperation(const std::function<void()>& op, const TDataSetErrorEvent& onError);
    void beginInsert(bool append);
    void internalPost();
    bool recordMatches(TRecId id, const std::vector<TField*>& fields, const std::vector<Variant>& values,
                       TLocateOptions options) const;
    std::vector<TField*> fieldList(const String& names) const;
    std::vector<Variant> valueList(const Variant& values, size_t count) const;
    TRecId findRecord(const String& keyFields, const Variant& keyValues, TLocateOptions options);
    Variant slotValue(TRecId id, int slot) const;
    const std::vector<Variant>& calcValues(TRecId id) const;
    void calculateFields(std::vector<Variant>& values) const;
    bool passes(TRecId id) const;
    // The stored cell of the current record (id) at slot, read in place; null
    // when the store does not keep it so. The record's cells are read at once,
    // the first time one is asked for, and serve while the record stays
    // current and unchanged, whatever number of fields read them.
    const TCellView* storedCell(TRecId id, int slot) const;
public:
    // What storedCell read for this field of the current record, while it
    // still serves (a stored field, in browse); null otherwise. Inline, as
    // every field read of a walk over the rows asks it first.
    const TCellView* cachedCell(const TField* f) const {
        const int slot = fields_.SlotOf(f);
        const auto s = static_cast<size_t>(slot);
        if (slot < 0 || s >= cellsRead_.size() || cellsRead_[s] != 1 || state_ != dsBrowse || peekBuf_ || peekId_ >= 0 || goneAtEnd_ ||
            CurrentId() != cellsId_ || StoredRecordChanges.load(std::memory_order_relaxed) != cellsAt_)
            return nullptr;
        return &cells_[s];
    }
private:
    bool inRange(const std::vector<int>& slotList, const std::vector<Variant>& low, const std::vector<Variant>& high,
                 TRecId id) const;
    bool needsFullResync() const;
    bool takeShared();
    // The current record's fields were read (not another's through a peek).
    void readCurrent() const {
        if (!peekBuf_ && peekId_ < 0) onSuccessor_ = false;
    }
    void seenShared() {
        if (sharedCount_) sharedSeen_ = *sharedCount_;
    }
    bool appendFetched(size_t had);  // false when the view needs a rebuild instead
    // Fetches on demand until a record follows view position pos (-1: none),
    // which stays on its record; false when no more come.
    bool fetchPast(int& pos);
    void buildSortKeys();
    void reorder(const String& oldNames, const String& oldName);
    void compileFilter();
    void refilter();
    void arrive(int pos);  // puts the cursor on a view position and refreshes the current calculated values
    void masterChanged();
    void masterChangedQuiet();

    TFields fields_;
    TFieldDefs fieldDefs_;
    TIndexDefs indexDefs_;
    TDataSetState state_ = dsInactive;
    std::vector<TRecId> view_;  // visible records in order
    int cur_ = -1;              // position in view_, -1 when empty
    std::shared_ptr<const uint64_t> sharedCount_;
    uint64_t sharedSeen_ = 0;
    // The current record went: the cursor stands on the one after it, which a
    // Next then lands on; once its fields are read, Next moves past it.
    mutable bool onSuccessor_ = false;
    // The current record went with none after it: its fields read nothing
    // (not the record before it) until the cursor moves or Eof is asked.
    mutable bool goneAtEnd_ = false;
    // The current record went through another cursor: raised as not found.
    [[noreturn]] void recordGone() const;
    bool readsNothing() const { return goneAtEnd_ && !peekBuf_ && peekId_ < 0 && state_ == dsBrowse; }
    bool bof_ = true, eof_ = true;
    std::vector<Variant> buffer_;  // the record being edited or inserted
    std::vector<Variant> keyBuffer_;
    TRecId insertBefore_ = -1;     // where an inserted record goes
    TRecId beforeInsert_ = -1;     // current record before Insert/Append, for Cancel
    bool modified_ = false;
    bool readOnly_ = false;
    int disableCount_ = 0;
    TDataSetState disabledState_ = dsInactive;
    std::vector<TDataSource*> sources_;

    // reading a record that is not current
    mutable TRecId peekId_ = -1;
    mutable std::vector<Variant>* peekBuf_ = nullptr;
    mutable std::unordered_map<TRecId, std::vector<Variant>> calcCache_;
    // storedCell's: the record, the count of store changes they were read at,
    // and by slot the view and whether it serves (a stored field's, read in place).
    mutable TRecId cellsId_ = -1;
    mutable uint64_t cellsAt_ = 0;
    mutable std::vector<TCellView> cells_;
    mutable std::vector<uint8_t> cellsRead_;
    bool hasCalc_ = false;

    // filter
    String filterText_;
    bool filtered_ = false;
    TFilterOptions filterOptions_ = 0;
    std::shared_ptr<filter::Expr> filterExpr_;

    // order
    String indexFieldNames_, indexName_;
    std::vector<SortKey> sortKeys_;

    // range and master/detail
    bool rangeOn_ = false, rangeEmpty_ = false;
    std::vector<int> rangeSlots_;
    std::vector<Variant> rangeLow_, rangeHigh_;
    bool detailOn_ = false, detailEmpty_ = false;
    std::vector<int> detailSlots_;
    std::vector<Variant> detailValues_;
    TDataSource* masterSource_ = nullptr;
    String masterFields_;
    std::unique_ptr<TDataLink> masterLink_;
};

inline int TField::Slot() const { return dataSet_ ? dataSet_->Fields().SlotOf(this) : -1; }
inline bool TField::currentCell(TCellView& out) const {
    if (validating_ || !dataSet_) return false;
    if (const TCellView* c = dataSet_->cachedCell(this)) {
        out = *c;
        return true;
    }
    return dataSet_->CurrentCell(this, out);
}

// Published properties of the dataset, field and source classes. Done once:
// by the framework's start-up, or by the first dataset made before it.
void RegisterDataClasses();

}  // namespace data
