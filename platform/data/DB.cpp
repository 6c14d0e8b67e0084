#include "DB.h"

#include <algorithm>

namespace data {

using rtl::EConvertError;

// ================================================================ TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
    if (dataSet_) dataSet_->Fields().Remove(this);
}

void TField::SetDataSet(TDataSet* ds) {
    if (ds == dataSet_) return;
    if (dataSet_) dataSet_->Fields().Remove(this);
    dataSet_ = ds;
    if (ds) ds->Fields().Add(this);
}

int TField::Index() const { return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1; }

Variant TField::Value() const {
    if (!dataSet_) return Variant::Null();
    return dataSet_->GetFieldValue(this);
}

void TField::SetValue(const Variant& v) {
    if (!dataSet_) throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(fieldName_));
    dataSet_->SetFieldValue(this, v.IsEmptyOrNull() ? Variant::Null() : Convert(v));
}

String TField::AsString() const {
    const Variant v = Value();
    return v.IsEmptyOrNull() ? String() : v.AsString();
}

void TField::SetAsString(const String& s) {
    // An empty text clears every field but a string one.
    if (s.isEmpty() && dataType_ != ftString) SetValue(Variant::Null());
    else SetValue(Variant(s));
}

int TField::AsInteger() const {
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return 0;
    try {
        return v.AsInteger();
    } catch (const rtl::EVariantError&) {
        ConvertError(v.AsString(), "integer");
    }
}

double TField::AsFloat() const {
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return 0;
    try {
        return v.AsDouble();
    } catch (const rtl::EVariantError&) {
        ConvertError(v.AsString(), "floating point");
    }
}

bool TField::AsBoolean() const {
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return false;
    try {
        return v.AsBoolean();
    } catch (const rtl::EVariantError&) {
        ConvertError(v.AsString(), "boolean");
    }
}

rtl::TDateTime TField::AsDateTime() const {
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return 0;
    if (v.IsString()) {
        rtl::TDateTime d = 0;
        if (rtl::TryStrToDate(v.AsString(), d)) return d;
        ConvertError(v.AsString(), "date");
    }
    return v.AsDouble();
}

void TField::ConvertError(const String& text, const char* kind) const {
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                            .arg(text, QString::fromLatin1(kind), fieldName_));
}

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftString);
    SetSize(20);
}

Variant TStringField::Convert(const Variant& v) const {
    const String s = v.AsString();
    if (Size() > 0 && s.size() > Size())
        throw EDatabaseError(QStringLiteral("Value of field '%1' is longer than its size %2")
                                 .arg(FieldName())
                                 .arg(Size()));
    return Variant(s);
}

TIntegerField::TIntegerField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftInteger); }

Variant TIntegerField::Convert(const Variant& v) const {
    if (v.IsString()) {
        int i = 0;
        if (!rtl::TryStrToInt(v.AsString(), i)) ConvertError(v.AsString(), "integer");
        return Variant(i);
    }
    if (v.IsArray()) ConvertError(QStringLiteral("(array)"), "integer");
    return Variant(v.AsInteger());
}

TFloatField::TFloatField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftFloat); }

Variant TFloatField::Convert(const Variant& v) const {
    if (v.IsString()) {
        double d = 0;
        if (!rtl::TryStrToFloat(v.AsString(), d)) ConvertError(v.AsString(), "floating point");
        return Variant(d);
    }
    if (v.IsArray()) ConvertError(QStringLiteral("(array)"), "floating point");
    return Variant(v.AsDouble());
}

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

String TBooleanField::AsString() const {
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return String();
    return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
}

Variant TBooleanField::Convert(const Variant& v) const {
    if (v.IsString()) {
        const String s = v.AsString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0)
            return Variant(true);
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0)
            return Variant(false);
        ConvertError(s, "boolean");
    }
    if (v.IsArray()) ConvertError(QStringLiteral("(array)"), "boolean");
    return Variant(v.AsBoolean());
}

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

String TDateTimeField::AsString() const {
    const Variant v = Value();
    return v.IsEmptyOrNull() ? String() : rtl::DateTimeToStr(v.AsDouble());
}

Variant TDateTimeField::Convert(const Variant& v) const {
    if (v.IsString()) {
        rtl::TDateTime d = 0;
        if (!rtl::TryStrToDate(v.AsString(), d)) ConvertError(v.AsString(), "date");
        return Variant::FromDate(d);
    }
    if (v.IsArray()) ConvertError(QStringLiteral("(array)"), "date");
    return Variant::FromDate(v.AsDouble());
}

// ================================================================ TFields

TField* TFields::FindField(const String& name) const {
    for (TField* f : list_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

int TFields::IndexOf(const TField* f) const {
    const auto it = std::find(list_.begin(), list_.end(), f);
    return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
}

void TFields::Remove(TField* f) { list_.erase(std::remove(list_.begin(), list_.end(), f), list_.end()); }

// ================================================================ TFieldDefs

TField* TFieldDef::CreateField(TComponent* owner, TDataSet* ds) const {
    TField* f = nullptr;
    switch (DataType) {
    case ftString: f = new TStringField(owner); break;
    case ftInteger: f = new TIntegerField(owner); break;
    case ftFloat: f = new TFloatField(owner); break;
    case ftBoolean: f = new TBooleanField(owner); break;
    case ftDateTime: f = new TDateTimeField(owner); break;
    default: throw EDatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(Name));
    }
    f->SetFieldName(Name);
    if (DataType == ftString) f->SetSize(Size);
    f->Required = Required;
    f->SetDataSet(ds);
    return f;
}

void TFieldDefs::Add(const String& name, TFieldType type, int size, bool required) {
    if (name.isEmpty()) throw EDatabaseError(QStringLiteral("Field name missing"));
    if (IndexOf(name) >= 0) throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    defs_.push_back(TFieldDef{name, type, size, required});
}

int TFieldDefs::IndexOf(const String& name) const {
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// ================================================================ TDataSet

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
    // Descendants close in their own destructor, while their storage lives.
    DestroyFields();
}

void TDataSet::DatabaseError(const String& message) const {
    throw EDatabaseError(Name().isEmpty() ? message : Name() + QStringLiteral(": ") + message);
}

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CreateFields() {
    if (fields_.Count() > 0) return;
    for (int i = 0; i < fieldDefs_.Count(); ++i) fieldDefs_[i].CreateField(this, this);
}

void TDataSet::DestroyFields() {
    std::vector<TField*> own;
    for (int i = 0; i < fields_.Count(); ++i)
        if (fields_[i]->Owner() == this) own.push_back(fields_[i]);
    for (TField* f : own) delete f;
}

TField* TDataSet::FieldByName(const String& name) const {
    TField* f = FindField(name);
    if (!f) DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

void TDataSet::SetActive(bool v) {
    if (v == Active()) return;
    if (v) {
        DoEvent(BeforeOpen);
        InternalOpen();
        CreateFields();
        state_ = dsBrowse;
        modified_ = false;
        setCursor(InternalRecordCount() > 0 ? 0 : -1);
        bof_ = true;
        eof_ = cur_ < 0;
        DoEvent(AfterOpen);
        DoEvent(AfterScroll);
    } else {
        DoEvent(BeforeClose);
        // A pending edit is dropped, as closing always did.
        state_ = dsInactive;
        buffer_.clear();
        cur_ = -1;
        bof_ = eof_ = true;
        InternalClose();
        DoEvent(AfterClose);
    }
}

int TDataSet::RecordCount() const {
    CheckActive();
    return InternalRecordCount();
}

int TDataSet::RecNo() const {
    CheckActive();
    if (state_ == dsInsert || cur_ < 0) return -1;
    return cur_ + 1;
}

void TDataSet::setCursor(int index) { cur_ = index; }

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    DoEvent(BeforeScroll);
    setCursor(InternalRecordCount() > 0 ? 0 : -1);
    bof_ = true;
    eof_ = cur_ < 0;
    DoEvent(AfterScroll);
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    DoEvent(BeforeScroll);
    setCursor(InternalRecordCount() - 1);
    eof_ = true;
    bof_ = cur_ < 0;
    DoEvent(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
    CheckActive();
    CheckBrowseMode();
    int moved = 0;
    DoEvent(BeforeScroll);
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = eof_ = false;
        const int count = InternalRecordCount();
        while (distance > 0) {
            if (cur_ + 1 >= count) {
                eof_ = true;
                break;
            }
            ++cur_;
            ++moved;
            --distance;
        }
        while (distance < 0) {
            if (cur_ <= 0) {
                bof_ = true;
                break;
            }
            --cur_;
            --moved;
            ++distance;
        }
    }
    DoEvent(AfterScroll);
    return moved;
}

void TDataSet::SetRecNo(int n) {
    CheckActive();
    CheckBrowseMode();
    if (n < 1 || n > InternalRecordCount() || n - 1 == cur_) return;
    DoEvent(BeforeScroll);
    setCursor(n - 1);
    bof_ = eof_ = false;
    DoEvent(AfterScroll);
}

bool TDataSet::recordMatches(int index, const std::vector<TField*>& fields, const std::vector<Variant>& values,
                             TLocateOptions options) const {
    const std::vector<Variant>& rec = InternalRecord(index);
    for (size_t k = 0; k < fields.size(); ++k) {
        const Variant& have = rec.at(static_cast<size_t>(fields[k]->Index()));
        const Variant& want = values[k];
        if (want.IsEmptyOrNull() || have.IsEmptyOrNull()) {
            if (want.IsEmptyOrNull() != have.IsEmptyOrNull()) return false;
            continue;
        }
        if (fields[k]->DataType() == ftString) {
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
            if (!(have == converted)) return false;
        }
    }
    return true;
}

bool TDataSet::Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckActive();
    CheckBrowseMode();
    std::vector<TField*> fields;
    for (const String& name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(FieldByName(name.trimmed()));
    if (fields.empty()) DatabaseError(QStringLiteral("No key fields given"));
    std::vector<Variant> values;
    if (fields.size() == 1 && !keyValues.IsArray()) {
        values.push_back(keyValues);
    } else {
        if (!keyValues.IsArray() || keyValues.Count() != static_cast<int>(fields.size()))
            DatabaseError(QStringLiteral("Number of key values does not match the key fields"));
        for (int i = keyValues.LowBound(); i <= keyValues.HighBound(); ++i) values.push_back(keyValues[i]);
    }
    DoEvent(BeforeScroll);
    const int count = InternalRecordCount();
    for (int i = 0; i < count; ++i) {
        if (recordMatches(i, fields, values, options)) {
            setCursor(i);
            bof_ = eof_ = false;
            DoEvent(AfterScroll);
            return true;
        }
    }
    return false;
}

Variant TDataSet::GetFieldValue(const TField* field) const {
    const int i = field->Index();
    if (state_ == dsEdit || state_ == dsInsert) return buffer_.at(static_cast<size_t>(i));
    if (state_ == dsInactive || cur_ < 0) return Variant::Null();
    return InternalRecord(cur_).at(static_cast<size_t>(i));
}

void TDataSet::SetFieldValue(TField* field, const Variant& v) {
    if (state_ != dsEdit && state_ != dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field->ReadOnly) DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
    buffer_.at(static_cast<size_t>(field->Index())) = v;
    modified_ = true;
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) Post();
}

void TDataSet::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    if (InternalRecordCount() == 0) {
        Append();
        return;
    }
    DoEvent(BeforeEdit);
    buffer_ = InternalRecord(cur_);
    state_ = dsEdit;
    modified_ = false;
    DoEvent(AfterEdit);
}

void TDataSet::beginInsert(bool append) {
    CheckActive();
    CheckBrowseMode();
    DoEvent(BeforeInsert);
    DoEvent(BeforeScroll);
    beforeInsert_ = cur_;
    insertAt_ = append || cur_ < 0 ? InternalRecordCount() : cur_;
    buffer_.assign(static_cast<size_t>(fields_.Count()), Variant::Null());
    state_ = dsInsert;
    modified_ = false;
    bof_ = eof_ = false;
    if (append) eof_ = true;
    DoEvent(OnNewRecord);
    DoEvent(AfterInsert);
    DoEvent(AfterScroll);
}

void TDataSet::Insert() { beginInsert(false); }
void TDataSet::Append() { beginInsert(true); }

void TDataSet::Post() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    DoEvent(BeforePost);
    for (int i = 0; i < fields_.Count(); ++i)
        if (fields_[i]->Required && buffer_.at(static_cast<size_t>(i)).IsEmptyOrNull())
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(fields_[i]->DisplayLabel()));
    if (state_ == dsInsert) {
        cur_ = InternalInsertRecord(insertAt_, std::move(buffer_));
        bof_ = eof_ = false;
    } else {
        InternalUpdateRecord(cur_, std::move(buffer_));
    }
    buffer_.clear();
    state_ = dsBrowse;
    modified_ = false;
    DoEvent(AfterPost);
}

void TDataSet::Cancel() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    DoEvent(BeforeCancel);
    const bool wasInsert = state_ == dsInsert;
    buffer_.clear();
    state_ = dsBrowse;
    modified_ = false;
    if (wasInsert) {
        setCursor(beforeInsert_ >= 0 && beforeInsert_ < InternalRecordCount() ? beforeInsert_
                                                                              : InternalRecordCount() - 1);
        bof_ = cur_ <= 0;
        eof_ = cur_ < 0;
    }
    DoEvent(AfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (InternalRecordCount() == 0) DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    CheckBrowseMode();
    DoEvent(BeforeDelete);
    DoEvent(BeforeScroll);
    InternalDeleteRecord(cur_);
    const int count = InternalRecordCount();
    if (cur_ >= count) cur_ = count - 1;
    bof_ = eof_ = count == 0;
    DoEvent(AfterDelete);
    DoEvent(AfterScroll);
}

}  // namespace data
