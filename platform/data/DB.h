// Datasets: states, navigation, fields, events and Locate, shaped like the
// original platform's DB unit so that framework code reads the same.
// TDataSet keeps the cursor, the edit buffer and the event order; a
// descendant supplies the record storage through the Internal* hooks.
#pragma once

#include "classes/Component.h"
#include "rtl/Variant.h"

#include <functional>
#include <memory>
#include <vector>

namespace data {

using classes::TComponent;
using classes::TObject;
using rtl::String;
using rtl::Variant;

RTL_EXCEPTION_CLASS(EDatabaseError, rtl::EDatabaseError)

enum TFieldType { ftUnknown, ftString, ftInteger, ftFloat, ftBoolean, ftDateTime };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

class TDataSet;

// ---------------------------------------------------------------- fields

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
    int Size() const { return size_; }
    virtual void SetSize(int s) { size_ = s; }
    int Index() const;   // position in the dataset's fields
    int FieldNo() const { return Index() + 1; }
    bool Required = false;
    bool ReadOnly = false;
    String DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const String& l) { displayLabel_ = l; }

    // The value of the current record (or of the record being edited).
    Variant Value() const;
    void SetValue(const Variant& v);
    bool IsNull() const { return Value().IsEmptyOrNull(); }
    void Clear() { SetValue(Variant::Null()); }

    virtual String AsString() const;
    virtual void SetAsString(const String& s);
    virtual int AsInteger() const;
    virtual void SetAsInteger(int v) { SetValue(Variant(v)); }
    virtual double AsFloat() const;
    virtual void SetAsFloat(double v) { SetValue(Variant(v)); }
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool v) { SetValue(Variant(v)); }
    virtual rtl::TDateTime AsDateTime() const;
    virtual void SetAsDateTime(rtl::TDateTime v) { SetValue(Variant::FromDate(v)); }

    // Turns an assigned value into the field's own type; raises on a bad value.
    virtual Variant Convert(const Variant& v) const = 0;

protected:
    void SetDataType(TFieldType t) { dataType_ = t; }
    [[noreturn]] void ConvertError(const String& text, const char* kind) const;

private:
    TDataSet* dataSet_ = nullptr;
    String fieldName_, displayLabel_;
    TFieldType dataType_ = ftUnknown;
    int size_ = 0;
};

class TStringField : public TField {
    OX_OBJECT(TStringField, TField)
public:
    explicit TStringField(TComponent* AOwner = nullptr);
    // A text longer than Size raises: the store never cuts silently.
    Variant Convert(const Variant& v) const override;
};

class TIntegerField : public TField {
    OX_OBJECT(TIntegerField, TField)
public:
    explicit TIntegerField(TComponent* AOwner = nullptr);
    Variant Convert(const Variant& v) const override;
};

class TFloatField : public TField {
    OX_OBJECT(TFloatField, TField)
public:
    explicit TFloatField(TComponent* AOwner = nullptr);
    Variant Convert(const Variant& v) const override;
};

class TBooleanField : public TField {
    OX_OBJECT(TBooleanField, TField)
public:
    explicit TBooleanField(TComponent* AOwner = nullptr);
    String AsString() const override;
    Variant Convert(const Variant& v) const override;
};

class TDateTimeField : public TField {
    OX_OBJECT(TDateTimeField, TField)
public:
    explicit TDateTimeField(TComponent* AOwner = nullptr);
    String AsString() const override;
    Variant Convert(const Variant& v) const override;
};

// The dataset's fields in order; names match without regard to case.
class TFields {
public:
    int Count() const { return static_cast<int>(list_.size()); }
    TField* operator[](int i) const { return list_.at(static_cast<size_t>(i)); }
    TField* Fields(int i) const { return (*this)[i]; }
    TField* FindField(const String& name) const;
    int IndexOf(const TField* f) const;
    void Add(TField* f) { list_.push_back(f); }
    void Remove(TField* f);
    void Clear() { list_.clear(); }

private:
    std::vector<TField*> list_;
};

// ---------------------------------------------------------------- field definitions

struct TFieldDef {
    String Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    // Builds the field class of the definition, owned by the dataset's owner.
    TField* CreateField(TComponent* owner, TDataSet* ds) const;
};

class TFieldDefs {
public:
    void Add(const String& name, TFieldType type, int size = 0, bool required = false);
    int Count() const { return static_cast<int>(defs_.size()); }
    const TFieldDef& Items(int i) const { return defs_.at(static_cast<size_t>(i)); }
    const TFieldDef& operator[](int i) const { return Items(i); }
    int IndexOf(const String& name) const;
    void Clear() { defs_.clear(); }

private:
    std::vector<TFieldDef> defs_;
};

// ---------------------------------------------------------------- dataset

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;

class TDataSet : public TComponent {
    OX_OBJECT(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent* AOwner = nullptr);
    ~TDataSet() override;

    // ------------------------------------------------ open and close
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool v);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return state_; }

    // ------------------------------------------------ fields
    TFields& Fields() { return fields_; }
    const TFields& Fields() const { return fields_; }
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    TField* FindField(const String& name) const { return fields_.FindField(name); }
    TField* FieldByName(const String& name) const;  // raises EDatabaseError
    Variant FieldValues(const String& name) const { return FieldByName(name)->Value(); }

    // ------------------------------------------------ navigation
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    // 1-based position of the current record; -1 when there is none or a new one is being inserted.
    int RecNo() const;
    void SetRecNo(int n);

    // Finds the first record whose fields (names separated by ";") hold the
    // values (one value, or an array for several fields) and makes it current.
    bool Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options = 0);

    // ------------------------------------------------ editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit or insert.
    void CheckBrowseMode();
    bool Modified() const { return modified_; }

    // ------------------------------------------------ events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord;

    // ------------------------------------------------ used by fields
    Variant GetFieldValue(const TField* field) const;
    void SetFieldValue(TField* field, const Variant& v);

protected:
    // Record storage, supplied by a descendant. Records are addressed 0-based.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual int InternalRecordCount() const = 0;
    virtual const std::vector<Variant>& InternalRecord(int index) const = 0;
    // Stores a record at index (inserting shifts the rest) and returns where it now lies.
    virtual int InternalInsertRecord(int index, std::vector<Variant> values) = 0;
    virtual void InternalUpdateRecord(int index, std::vector<Variant> values) = 0;
    virtual void InternalDeleteRecord(int index) = 0;

    // Creates the fields from FieldDefs when none exist yet.
    void CreateFields();
    void DestroyFields();
    [[noreturn]] void DatabaseError(const String& message) const;
    void CheckActive() const;
    void DoEvent(const TDataSetNotifyEvent& e) { if (e) e(this); }

private:
    void checkFieldsBelongToThis(TField* f) const;
    void setCursor(int index);
    bool recordMatches(int index, const std::vector<TField*>& fields, const std::vector<Variant>& values,
                       TLocateOptions options) const;
    void beginInsert(bool append);

    TFields fields_;
    TFieldDefs fieldDefs_;
    TDataSetState state_ = dsInactive;
    int cur_ = -1;           // current record index, -1 when empty
    bool bof_ = true, eof_ = true;
    std::vector<Variant> buffer_;  // the record being edited or inserted
    int insertAt_ = -1;            // where an inserted record goes
    int beforeInsert_ = -1;        // current record before Insert/Append, for Cancel
    bool modified_ = false;
};

}  // namespace data
