/*
 * Implements the fields, field lists, field and index definitions, and parameters of the dataset
 * layer. A TField reads and writes through its TDataSet. Readers first ask currentCell for the
 * current record's stored cell and fall back to Value, while writers pass each non-null value
 * through the subclass's Convert before SetFieldValue, so each type subclass decides parsing,
 * rounding and range checks. TFields keeps the visible field list apart from the slot layout that
 * records are stored in, and FixSlots can freeze that layout so a field that leaves does not shift
 * the others. TFieldDef::CreateField builds the field class the dataset picks for a type and
 * shapes it from the server's attributes, and TParams packs parameters into arrays and unpacks
 * them, checking the type numbers before they become enums.
 */
#include "DB.h"
#include "MensagensDados.h"
#include "DBFilter.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace data {

using rtl::EConvertError;

// ================================================================ TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

// A field destroyed while attached is detached rather than only removed, so its slot becomes null
// instead of keeping a pointer to a dead field (see TFields::Detach).
TField::~TField() {
    if (dataSet_) dataSet_->Fields().Detach(this);
}

void TField::SetDataSet(TDataSet* ds) {
    if (ds == dataSet_) return;
    // Fields may join a dataset only while it is closed. Leaving is allowed at any time, because a
    // null ds skips this check.
    if (ds && ds->Active()) throw EDatabaseError(mensagens::Texto(mensagens::kIncluirCampoAberto).arg(fieldName_));
    if (dataSet_) dataSet_->Fields().Detach(this);
    dataSet_ = ds;
    if (ds) ds->Fields().Add(this);
}

void TField::SetFieldKind(TFieldKind k) {
    // The kind can change only while the dataset is closed; on an open one this raises with the
    // field's name.
    if (dataSet_ && dataSet_->Active())
        throw EDatabaseError(mensagens::Texto(mensagens::kAlterarCampoAberto).arg(fieldName_));
    fieldKind_ = k;
}

int TField::Index() const { return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1; }

int TField::DisplayWidth() const {
    // A width set explicitly (>= 0) wins. Otherwise text fields use Size, or the label's length
    // when Size is 0: a Size 20 string field gives 20, and one with Size 0 labelled "Name" gives
    // 4. Types not listed give 10.
    if (displayWidth_ >= 0) return displayWidth_;
    switch (dataType_) {
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar:
        return size_ > 0 ? size_ : static_cast<int>(DisplayLabel().size());
    case ftBoolean: return 5;
    case ftSmallint: return 6;
    case ftDate: return 10;
    case ftTime: return 8;
    case ftDateTime: case ftTimeStamp: return 18;
    default: return 10;
    }
}

bool TField::IsNull() const {
    // While OnValidate runs, the value under validation is tested instead of the stored one.
    // Otherwise a cached cell of the current record is checked before the dataset's own null test,
    // so no Variant is built.
    if (validating_ || !dataSet_) return Value().IsEmptyOrNull();
    if (const TCellView* c = dataSet_->cachedCell(this)) return c->IsEmptyOrNull();
    return dataSet_->FieldIsNull(this);
}

Variant TField::Value() const {
    // During validation Value returns the pending value, so an OnValidate handler reads the
    // candidate value through the field itself. A field with no dataset reads as Null.
    if (validating_) return pending_;
    if (!dataSet_) return Variant::Null();
    return dataSet_->GetFieldValue(this);
}

void TField::SetValue(const Variant& v) {
    if (!dataSet_) throw EDatabaseError(mensagens::Texto(mensagens::kCampoSemConjunto).arg(fieldName_));
    // Empty and Null both store Null without calling Convert. Any other value is converted by the
    // subclass first, so a bad value raises before the dataset sees it.
    dataSet_->SetFieldValue(this, v.IsEmptyOrNull() ? Variant::Null() : Convert(v));
}

// Old and current values are answered by the dataset's overrides; in the client dataset they come
// from the change log and, during reconciliation, from the server's values. Without a dataset they
// are Null. NewValue is simply the edited value.
Variant TField::OldValue() const { return dataSet_ ? dataSet_->GetOldFieldValue(this) : Variant::Null(); }
Variant TField::NewValue() const { return Value(); }
Variant TField::CurValue() const { return dataSet_ ? dataSet_->GetCurFieldValue(this) : Variant::Null(); }

void TField::SetNewValue(const Variant& v) {
    if (!dataSet_) throw EDatabaseError(mensagens::Texto(mensagens::kCampoSemConjunto).arg(fieldName_));
    // Converted as in SetValue, but handed to SetNewFieldValue. During reconciliation the client
    // dataset uses it to correct what will be sent again.
    dataSet_->SetNewFieldValue(this, v.IsEmptyOrNull() ? Variant::Null() : Convert(v));
}

void TField::Validate(const Variant& v) {
    if (!OnValidate) return;
    // The previous pending value and flag are saved and restored on both the normal and the
    // exceptional exit. A validation nested inside a handler therefore unwinds to the outer one,
    // and a handler that raises leaves the field as it was.
    const Variant old = pending_;
    const bool was = validating_;
    pending_ = v;
    validating_ = true;
    try {
        OnValidate(this);
    } catch (...) {
        validating_ = was;
        pending_ = old;
        throw;
    }
    validating_ = was;
    pending_ = old;
}

void TField::Change() {
    if (OnChange) OnChange(this);
}

// A stored value of the current record is read where it lies: the readers
// below take these first, so reading a fetched row makes no Variant.
namespace {
// Variant::AsInt64 and AsDouble of the kinds a packet's numbers come in.
inline bool plainInteger(const TCellView& c, int64_t& out) {
    // Only integer cells qualify, and their bits hold the value itself. Any other type returns
    // false, so the caller falls back to the slower Scalar conversion.
    if (c.type != rtl::varInteger && c.type != rtl::varInt64) return false;
    out = static_cast<int64_t>(c.bits);
    return true;
}
inline bool plainFloat(const TCellView& c, double& out) {
    // Double, date and currency cells are read as the bit pattern of a double. Integer cells are
    // widened, so a varInteger cell with bits 3 gives 3.0.
    if (c.type == rtl::varDouble || c.type == rtl::varDate || c.type == rtl::varCurrency) out = std::bit_cast<double>(c.bits);
    else if (c.type == rtl::varInteger || c.type == rtl::varInt64) out = static_cast<double>(static_cast<int64_t>(c.bits));
    else return false;
    return true;
}
}  // namespace

String TField::AsString() const {
    // Null reads as an empty string. Text cells are returned as they lie and other cells go
    // through Scalar. When currentCell finds no cell, the Variant from Value is used instead.
    if (TCellView c; currentCell(c)) {
        if (c.IsEmptyOrNull()) return String();
        if (c.IsText()) return c.Text();
        return c.Scalar().AsString();
    }
    Variant v = Value();
    return v.IsEmptyOrNull() ? String() : std::move(v).AsString();
}

void TField::SetAsString(const String& s) {
    // An empty text clears every field but a text one.
    const bool textual = dataType_ == ftString || dataType_ == ftWideString || dataType_ == ftFixedChar ||
                         dataType_ == ftMemo || dataType_ == ftWideMemo || dataType_ == ftFixedWideChar;
    // So SetAsString("") on an integer field stores Null instead of failing in ConvertNumber.
    if (s.isEmpty() && !textual) SetValue(Variant::Null());
    else SetValue(Variant(s));
}

int TField::AsInteger() const {
    // Text cells skip the fast path so strings are converted by Variant. A failed conversion is
    // reported by ConvertError with the text, the integer kind and the field name. Null reads as
    // 0.
    if (TCellView c; currentCell(c) && !c.IsText()) {
        if (c.IsEmptyOrNull()) return 0;
        int64_t i = 0;
        return plainInteger(c, i) ? static_cast<int>(i) : c.Scalar().AsInteger();
    }
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return 0;
    try {
        return v.AsInteger();
    } catch (const rtl::EVariantError&) {
        ConvertError(v.AsString(), mensagens::kTipoInteiro);
    }
}

int64_t TField::AsLargeInt() const {
    // Same scheme as AsInteger, but keeping the full 64-bit value.
    if (TCellView c; currentCell(c) && !c.IsText()) {
        if (c.IsEmptyOrNull()) return 0;
        int64_t i = 0;
        return plainInteger(c, i) ? i : c.Scalar().AsInt64();
    }
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return 0;
    try {
        return v.AsInt64();
    } catch (const rtl::EVariantError&) {
        ConvertError(v.AsString(), mensagens::kTipoInteiro);
    }
}

double TField::AsFloat() const {
    // Integer cells are widened to double by plainFloat; a string goes through Variant::AsDouble
    // and raises a conversion error with the number kind.
    if (TCellView c; currentCell(c) && !c.IsText()) {
        if (c.IsEmptyOrNull()) return 0;
        double d = 0;
        return plainFloat(c, d) ? d : c.Scalar().AsDouble();
    }
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return 0;
    try {
        return v.AsDouble();
    } catch (const rtl::EVariantError&) {
        ConvertError(v.AsString(), mensagens::kTipoNumero);
    }
}

bool TField::AsBoolean() const {
    // Unlike the numeric readers, this always builds the Variant; Null reads as false.
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return false;
    try {
        return v.AsBoolean();
    } catch (const rtl::EVariantError&) {
        ConvertError(v.AsString(), mensagens::kTipoLogico);
    }
}

rtl::TDateTime TField::AsDateTime() const {
    // Stored dates are doubles and are read by the fast path. A string value is parsed by
    // filter::TryTextToDateTime and raises a date conversion error when it does not parse. Null
    // reads as 0.
    if (TCellView c; currentCell(c) && !c.IsText()) {
        if (c.IsEmptyOrNull()) return 0;
        double d = 0;
        return plainFloat(c, d) ? d : c.Scalar().AsDouble();
    }
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return 0;
    if (v.IsString()) {
        rtl::TDateTime d = 0;
        if (filter::TryTextToDateTime(v.AsString(), d)) return d;
        ConvertError(v.AsString(), mensagens::kTipoData);
    }
    return v.AsDouble();
}

// The base text ignores whether it is for display or for editing; subclasses with formats override
// it.
void TField::GetText(String& text, bool) const { text = AsString(); }

String TField::DisplayText() const {
    String t;
    // An OnGetText handler replaces GetText entirely. The const_cast is needed because the handler
    // takes a non-const field. DisplayText passes true and Text passes false.
    if (OnGetText) OnGetText(const_cast<TField*>(this), t, true);
    else GetText(t, true);
    return t;
}

String TField::Text() const {
    String t;
    if (OnGetText) OnGetText(const_cast<TField*>(this), t, false);
    else GetText(t, false);
    return t;
}

void TField::SetText(const String& text) {
    // An OnSetText handler replaces the default parsing, which goes through SetAsString and thus
    // Convert.
    if (OnSetText) OnSetText(this, text);
    else SetAsString(text);
}

void TField::ConvertError(const String& text, const char* kind) const {
    // Always throws, so callers in value-returning paths never fall through past it.
    throw EConvertError(mensagens::Texto(mensagens::kValorInvalido)
                            .arg(text, mensagens::Texto(kind), fieldName_));
}

Variant TField::ConvertNumber(const Variant& v, const char* kind, bool integral) const {
    // For strings in integral kinds a whole-number parse is tried first so large integers keep
    // full precision, then a float parse: "12" gives int64 12, while "12.5" gives double 12.5 even
    // for an integer field, which the subclass rounds later. Non-strings keep an int64 for
    // integral kinds unless they are double, single, currency or date, which stay double. Arrays
    // are refused.
    if (v.IsArray()) ConvertError(QStringLiteral("(array)"), kind);
    if (v.IsString()) {
        const String s = v.AsString();
        if (integral) {
            int64_t i = 0;
            if (rtl::TryStrToInt64(s, i)) return Variant(i);
        }
        double d = 0;
        if (!rtl::TryStrToFloat(s, d)) ConvertError(s, kind);
        return Variant(d);
    }
    try {
        if (integral && !(v.VarType() == rtl::varDouble || v.VarType() == rtl::varSingle ||
                          v.VarType() == rtl::varCurrency || v.VarType() == rtl::varDate))
            return Variant(v.AsInt64());
        return Variant(v.AsDouble());
    } catch (const rtl::EVariantError&) {
        ConvertError(v.AsString(), kind);
    }
}

// ================================================================ text fields

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftString);
    // Strings are limited to 20 characters until a definition or the user sets another size.
    SetSize(20);
}

Variant TStringField::Convert(const Variant& v) const {
    if (v.IsArray()) ConvertError(QStringLiteral("(array)"), mensagens::kTipoTexto);
    // Booleans become "True" or "False". Text longer than a positive Size raises: with Size 20, 21
    // characters fail. Size 0 sets no limit.
    const String s = v.VarType() == rtl::varBoolean ? (v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False"))
                                                     : v.AsString();
    if (Size() > 0 && s.size() > Size())
        throw EDatabaseError(mensagens::Texto(mensagens::kTextoLongo).arg(FieldName()).arg(Size()));
    return Variant(s);
}

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { SetDataType(ftWideString); }

// ================================================================ numbers

String TNumericField::AsString() const {
    // The plain text of the number, in the process decimal separator.
    return IsNull() ? String() : DefaultText(false);
}

String TNumericField::DefaultText(bool) const {
    // The base numeric text is the value as a 64-bit integer; the float and BCD fields override
    // it.
    const Variant v = Value();
    return v.IsEmptyOrNull() ? String() : rtl::IntToStr(v.AsInt64());
}

void TNumericField::GetText(String& text, bool displayText) const {
    const Variant v = Value();
    if (v.IsEmptyOrNull()) {
        text.clear();
        return;
    }
    // Display text uses DisplayFormat. Edit text uses EditFormat, falling back to DisplayFormat
    // when EditFormat is empty. With neither set, DefaultText decides.
    const String& fmt = displayText || EditFormat.isEmpty() ? DisplayFormat : EditFormat;
    text = fmt.isEmpty() ? DefaultText(displayText) : rtl::FormatFloat(fmt, v.AsDouble());
}

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftInteger); }

Variant TIntegerField::Convert(const Variant& v) const {
    // Double results are rounded, so "2.6" stores 3. The value is then checked against the type's
    // own bounds and, when MinValue or MaxValue is non-zero, against that range as well; both zero
    // means no user range. For example, a TSmallintField given 40000 raises the out-of-range
    // error.
    Variant n = ConvertNumber(v, mensagens::kTipoInteiro, true);
    double d = n.AsDouble();
    if (n.VarType() == rtl::varDouble) d = std::round(d);
    if (d < static_cast<double>(lowest_) || d > static_cast<double>(highest_) ||
        ((MinValue != 0 || MaxValue != 0) && (d < static_cast<double>(MinValue) || d > static_cast<double>(MaxValue))))
        throw EDatabaseError(mensagens::Texto(mensagens::kValorForaDaFaixa).arg(rtl::VarToStr(v), FieldName()));
    return Variant(static_cast<int>(d));
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
    // Bounds of a signed 16-bit value, checked by TIntegerField::Convert.
    SetDataType(ftSmallint);
    lowest_ = -32768;
    highest_ = 32767;
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
    // Bounds of an unsigned 16-bit value.
    SetDataType(ftWord);
    lowest_ = 0;
    highest_ = 65535;
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftLargeint); }

Variant TLargeintField::Convert(const Variant& v) const {
    const Variant n = ConvertNumber(v, mensagens::kTipoInteiro, true);
    // A fractional value is rounded half away from zero, so "7.5" stores 8.
    if (n.VarType() == rtl::varDouble) return Variant(static_cast<int64_t>(std::llround(n.AsDouble())));
    return Variant(n.AsInt64());
}

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

Variant TFloatField::Convert(const Variant& v) const { return Variant(ConvertNumber(v, mensagens::kTipoNumero, false).AsDouble()); }

String TFloatField::DefaultText(bool displayText) const {
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return String();
    // The Currency flag switches to two fixed decimals, with thousands grouping only in display
    // text; otherwise FloatToStr gives the shortest plain text.
    if (Currency) return rtl::FormatFloat(displayText ? QStringLiteral("#,##0.00") : QStringLiteral("0.00"), v.AsDouble());
    return rtl::FloatToStr(v.AsDouble());
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
    SetDataType(ftCurrency);
    // Currency is set so DefaultText shows two decimals.
    Currency = true;
}

Variant TCurrencyField::Convert(const Variant& v) const {
    return Variant::FromCurrency(ConvertNumber(v, mensagens::kTipoMoeda, false).AsDouble());
}

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
    // For this field Size counts decimal places (see Convert), four by default.
    SetDataType(ftBCD);
    SetSize(4);
}

Variant TBCDField::Convert(const Variant& v) const {
    const double d = ConvertNumber(v, mensagens::kTipoDecimal, false).AsDouble();
    // Size is clamped to 0..15 decimal places: with Size 4, 1.234567 stores 1.2346, and Size 20
    // behaves as 15.
    const double scale = std::pow(10.0, std::max(0, std::min(Size(), 15)));
    return Variant(std::round(d * scale) / scale);
}

String TBCDField::DefaultText(bool displayText) const {
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return String();
    if (Currency) return rtl::FormatFloat(displayText ? QStringLiteral("#,##0.00") : QStringLiteral("0.00"), v.AsDouble());
    return rtl::FloatToStr(v.AsDouble());
}

TFMTBCDField::TFMTBCDField(TComponent* AOwner) : TBCDField(AOwner) {
    // The FMTBCD variant keeps eight decimal places by default.
    SetDataType(ftFMTBcd);
    SetSize(8);
}

// ================================================================ booleans

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

String TBooleanField::AsString() const {
    const Variant v = Value();
    if (v.IsEmptyOrNull()) return String();
    // DisplayValues "Yes;No" gives "Yes" or "No". Any other shape, such as no ';' or three parts,
    // falls back to True and False.
    const QStringList parts = DisplayValues.split(QLatin1Char(';'));
    if (parts.size() == 2 && !DisplayValues.isEmpty()) return v.AsBoolean() ? parts[0] : parts[1];
    return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
}

Variant TBooleanField::Convert(const Variant& v) const {
    if (v.IsString()) {
        // Strings are trimmed and compared case-insensitively. The two DisplayValues words are
        // tried first, each only when non-empty, so "Yes;" makes only "Yes" mean true. The fixed
        // words follow, and any other text raises.
        const String s = v.AsString().trimmed();
        const QStringList parts = DisplayValues.split(QLatin1Char(';'));
        if (parts.size() == 2 && !DisplayValues.isEmpty()) {
            if (!parts[0].isEmpty() && s.compare(parts[0], Qt::CaseInsensitive) == 0) return Variant(true);
            if (!parts[1].isEmpty() && s.compare(parts[1], Qt::CaseInsensitive) == 0) return Variant(false);
        }
        // The users' words are taken as well as the stored ones.
        for (const char* t : {"true", "t", "verdadeiro", "v"})
            if (s.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) return Variant(true);
        for (const char* f : {"false", "f", "falso"})
            if (s.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) return Variant(false);
        ConvertError(s, mensagens::kTipoLogico);
    }
    if (v.IsArray()) ConvertError(QStringLiteral("(array)"), mensagens::kTipoLogico);
    // Non-string values use Variant's own boolean conversion.
    return Variant(v.AsBoolean());
}

// ================================================================ dates

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

// An empty default makes GetText fall back to DateTimeToStr; TDateField and TTimeField supply
// their own defaults.
String TDateTimeField::DefaultFormat() const { return String(); }

String TDateTimeField::AsString() const {
    String t;
    // AsString is the edit text, so an EditFormat or DisplayFormat shapes it too.
    GetText(t, false);
    return t;
}

void TDateTimeField::GetText(String& text, bool displayText) const {
    const Variant v = Value();
    if (v.IsEmptyOrNull()) {
        text.clear();
        return;
    }
    // The format is chosen as in TNumericField::GetText, then the subclass default, then
    // DateTimeToStr.
    String fmt = displayText || EditFormat.isEmpty() ? DisplayFormat : EditFormat;
    if (fmt.isEmpty()) fmt = DefaultFormat();
    text = fmt.isEmpty() ? rtl::DateTimeToStr(v.AsDouble()) : rtl::FormatDateTime(fmt, v.AsDouble());
}

Variant TDateTimeField::Convert(const Variant& v) const {
    // Strings are parsed with the same TryTextToDateTime as AsDateTime. Numbers are taken as the
    // date value directly, and both results are stored as date Variants.
    if (v.IsString()) {
        rtl::TDateTime d = 0;
        if (!filter::TryTextToDateTime(v.AsString(), d)) ConvertError(v.AsString(), mensagens::kTipoData);
        return Variant::FromDate(d);
    }
    if (v.IsArray()) ConvertError(QStringLiteral("(array)"), mensagens::kTipoData);
    try {
        return Variant::FromDate(v.AsDouble());
    } catch (const rtl::EVariantError&) {
        ConvertError(v.AsString(), mensagens::kTipoData);
    }
}

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }

// Without formats, a date shows in the process short date format.
String TDateField::DefaultFormat() const { return rtl::FormatSettings().ShortDateFormat; }

Variant TDateField::Convert(const Variant& v) const {
    const Variant d = TDateTimeField::Convert(v);
    // The time of day is dropped, so 45000.75 stores 45000.
    return Variant::FromDate(std::trunc(d.AsDouble()));
}

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

// Only the text differs: TTimeField keeps TDateTimeField::Convert, so a stored value keeps any
// date part it was given.
String TTimeField::DefaultFormat() const { return rtl::FormatSettings().LongTimeFormat; }

TSQLTimeStampField::TSQLTimeStampField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTimeStamp); }

// ================================================================ blobs

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }

// Binary data is held as a string with one Latin-1 character per byte, so AsBytes and SetAsBytes
// round-trip every byte value; an empty array clears the field.
QByteArray TBlobField::AsBytes() const { return AsString().toLatin1(); }

void TBlobField::SetAsBytes(const QByteArray& b) {
    if (b.isEmpty()) Clear();
    else SetValue(Variant(QString::fromLatin1(b)));
}

Variant TBlobField::Convert(const Variant& v) const {
    // Packed bytes and arrays of integers both become the one-character-per-byte string. Each
    // element is masked to its low byte, so [65, 321] gives "AA".
    if (const QByteArray* bytes = v.PackedBytes()) return Variant(QString::fromLatin1(*bytes));
    if (v.IsArray()) {
        // A byte array, as the wire carries binary data.
        String s;
        for (int i = v.LowBound(); i <= v.HighBound(); ++i) s += QChar(static_cast<ushort>(v[i].AsInteger() & 0xFF));
        return Variant(s);
    }
    return Variant(v.AsString());
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }

TWideMemoField::TWideMemoField(TComponent* AOwner) : TMemoField(AOwner) { SetDataType(ftWideMemo); }

// ================================================================ TFields

TField* TFields::FindField(const String& name) const {
    // Names match case-insensitively, and the first match in list order wins.
    for (TField* f : list_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

TField* TFields::FieldByName(const String& name) const {
    TField* f = FindField(name);
    if (!f) throw EDatabaseError(mensagens::Texto(mensagens::kCampoNaoEncontrado).arg(name));
    return f;
}

TField* TFields::FieldByNumber(int fieldNo) const {
    // Field numbers are 1-based; 0 or a number past Count gives null instead of raising.
    return fieldNo >= 1 && fieldNo <= Count() ? list_[static_cast<size_t>(fieldNo - 1)] : nullptr;
}

int TFields::IndexOf(const TField* f) const {
    const auto it = std::find(list_.begin(), list_.end(), f);
    return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
}

void TFields::Add(TField* f) {
    // The list entry is always added, but a field already holding a slot, such as one kept in
    // fixed slots after Remove, keeps its old slot instead of getting a second one.
    list_.push_back(f);
    if (std::find(slots_.begin(), slots_.end(), f) == slots_.end()) slots_.push_back(f);
}

void TFields::Remove(TField* f) {
    list_.erase(std::remove(list_.begin(), list_.end(), f), list_.end());
    // While slots are fixed, the field keeps its slot, so the records' column positions do not
    // shift.
    if (!fixed_) slots_.erase(std::remove(slots_.begin(), slots_.end(), f), slots_.end());
}

void TFields::Detach(TField* f) {
    Remove(f);
    // The open records keep their layout: the field's slot just stays empty.
    std::replace(slots_.begin(), slots_.end(), f, static_cast<TField*>(nullptr));
}

void TFields::Clear() {
    list_.clear();
    // With fixed slots the layout survives Clear, so fields built again can be checked against it.
    if (!fixed_) slots_.clear();
}

int TFields::findSlot(const TField* f) const {
    const auto it = std::find(slots_.begin(), slots_.end(), f);
    if (it == slots_.end()) return -1;
    // The found position is remembered in slotHint_; a field with no slot returns -1 and leaves
    // the hint unchanged.
    f->slotHint_ = static_cast<int>(it - slots_.begin());
    return f->slotHint_;
}

void TFields::FixSlots(bool fixed) {
    // In both modes the layout is rebuilt from the current list, which drops the null slots left
    // by detached fields.
    fixed_ = fixed;
    slots_ = list_;
}

// ================================================================ definitions

TField* TFieldDef::CreateField(TComponent* owner, TDataSet* ds) const {
    // The dataset picks the class for the type, which is then created by its registered name. No
    // class, or a component that is not a TField, raises the unsupported-type error after that
    // component is deleted.
    const classes::TClassInfo* cls = ds ? ds->GetFieldClass(DataType) : nullptr;
    TComponent* c = cls ? classes::CreateComponent(QString::fromLatin1(cls->Name), owner) : nullptr;
    auto* f = dynamic_cast<TField*>(c);
    if (!f) {
        delete c;
        throw EDatabaseError(mensagens::Texto(mensagens::kTipoNaoSuportado).arg(Name));
    }
    f->SetFieldName(Name);
    // Size is copied only where it means a length or decimal places: text, BCD and BLOB types.
    if (DataType == ftString || DataType == ftWideString || DataType == ftFixedChar || DataType == ftFixedWideChar ||
        DataType == ftBCD || DataType == ftFMTBcd || f->IsBlob())
        f->SetSize(Size);
    if (auto* bcd = dynamic_cast<TBCDField*>(f); bcd && Precision > 0) bcd->Precision = Precision;
    f->Required = Required;
    f->ReadOnly = ReadOnly;
    f->ProviderFlags = ProviderFlags;
    f->Attributes = Attributes;
    // Well-known attributes shape the field as the server describes it.
    for (const auto& [name, value] : Attributes) {
        const String n = name.toUpper();
        if (n == QLatin1String("DISPLAYLABEL")) f->SetDisplayLabel(rtl::VarToStr(value));
        else if (n == QLatin1String("DISPLAYWIDTH")) f->SetDisplayWidth(value.AsInteger());
        else if (n == QLatin1String("VISIBLE")) f->Visible = value.AsBoolean();
        else if (n == QLatin1String("ORIGIN")) f->Origin = rtl::VarToStr(value);
        else if (n == QLatin1String("DISPLAYFORMAT") || n == QLatin1String("EDITFORMAT")) {
            const bool display = n == QLatin1String("DISPLAYFORMAT");
            if (auto* nf = dynamic_cast<TNumericField*>(f)) (display ? nf->DisplayFormat : nf->EditFormat) = rtl::VarToStr(value);
            if (auto* df = dynamic_cast<TDateTimeField*>(f)) (display ? df->DisplayFormat : df->EditFormat) = rtl::VarToStr(value);
        }
    }
    // Applied after the attribute loop, so pfHidden wins over a VISIBLE attribute.
    if (ProviderFlags & pfHidden) f->Visible = false;
    // The field joins the dataset last, after it is fully shaped; on an open dataset this raises
    // as SetDataSet requires.
    f->SetDataSet(ds);
    return f;
}

TFieldDef& TFieldDefs::Add(const String& name, TFieldType type, int size, bool required) {
    // Names must be non-empty and unique without regard to case.
    if (name.isEmpty()) throw EDatabaseError(mensagens::Texto(mensagens::kNomeCampoAusente));
    if (IndexOf(name) >= 0) throw EDatabaseError(mensagens::Texto(mensagens::kCampoDuplicado).arg(name));
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    defs_.push_back(std::move(d));
    return defs_.back();
}

int TFieldDefs::IndexOf(const String& name) const {
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

const TFieldDef* TFieldDefs::Find(const String& name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &defs_[static_cast<size_t>(i)];
}

TIndexDef& TIndexDefs::Add(const String& name, const String& fields, TIndexOptions options) {
    // Index names are unique without regard to case, like field definitions.
    if (IndexOf(name) >= 0) throw EDatabaseError(mensagens::Texto(mensagens::kIndiceDuplicado).arg(name));
    TIndexDef d;
    d.Name = name;
    d.Fields = fields;
    d.Options = options;
    defs_.push_back(std::move(d));
    return defs_.back();
}

int TIndexDefs::IndexOf(const String& name) const {
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

const TIndexDef* TIndexDefs::Find(const String& name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &defs_[static_cast<size_t>(i)];
}

// ================================================================ parameters

void TParam::SetValue(const Variant& v) {
    // An empty value becomes Null. A parameter with no type yet takes one from its first non-null
    // value: varInteger gives ftInteger, varInt64 gives ftLargeint, and unlisted types, strings
    // among them, give ftString. A typed parameter keeps its type.
    value_ = v.IsEmpty() ? Variant::Null() : v;
    if (DataType == ftUnknown && !v.IsEmptyOrNull()) {
        switch (v.VarType()) {
        case rtl::varSmallint: DataType = ftSmallint; break;
        case rtl::varInteger: case rtl::varShortInt: case rtl::varByte: case rtl::varWord: DataType = ftInteger; break;
        case rtl::varInt64: case rtl::varLongWord: case rtl::varUInt64: DataType = ftLargeint; break;
        case rtl::varDouble: case rtl::varSingle: DataType = ftFloat; break;
        case rtl::varCurrency: DataType = ftCurrency; break;
        case rtl::varDate: DataType = ftDateTime; break;
        case rtl::varBoolean: DataType = ftBoolean; break;
        default: DataType = ftString; break;
        }
    }
}

void TParam::set(const Variant& v, TFieldType t) {
    // Unlike SetValue, stores the value and type as given, with no empty-to-Null change and no
    // type inference.
    value_ = v;
    DataType = t;
}

TParam* TParams::FindParam(const String& name) const {
    for (const auto& p : items_)
        if (p->Name.compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const String& name) const {
    TParam* p = FindParam(name);
    if (!p) throw EDatabaseError(mensagens::Texto(mensagens::kParametroNaoEncontrado).arg(name));
    return *p;
}

TParam& TParams::CreateParam(TFieldType type, const String& name, TParamType paramType) {
    items_.push_back(std::make_unique<TParam>(name, type, paramType));
    return *items_.back();
}

Variant TParams::ParamValues(const String& names) const {
    // Names are split on ';', trimmed, and empty parts are skipped. One name gives the plain value
    // and several give a 0-based array, so "A;B" gives [A, B]. An unknown name raises.
    const QStringList list = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (list.size() == 1) return ParamByName(list[0].trimmed()).Value();
    Variant out = Variant::CreateArray(0, static_cast<int>(list.size()) - 1);
    for (int i = 0; i < list.size(); ++i) out[i] = ParamByName(list[i].trimmed()).Value();
    return out;
}

void TParams::SetParamValues(const String& names, const Variant& values) {
    const QStringList list = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // A single name with a non-array value is set directly. Otherwise the value must be an array
    // with one element per name, read from its LowBound, so "A" with [5] also sets A to 5.
    if (list.size() == 1 && !values.IsArray()) {
        ParamByName(list[0].trimmed()).SetValue(values);
        return;
    }
    if (!values.IsArray() || values.Count() != list.size())
        throw EDatabaseError(mensagens::Texto(mensagens::kParametrosNaoConferem));
    for (int i = 0; i < list.size(); ++i) ParamByName(list[i].trimmed()).SetValue(values[values.LowBound() + i]);
}

void TParams::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TParams*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Assigning to itself returns early, because clearing items_ first would destroy the source's
    // parameters.
    if (other == this) return;
    items_.clear();
    for (const auto& p : other->items_) items_.push_back(std::make_unique<TParam>(*p));
}

Variant TParams::Pack() const {
    // Each parameter becomes [name, value, type, parameter type] in list order. No parameters
    // gives Null, not an empty array.
    if (items_.empty()) return Variant::Null();
    Variant out = Variant::CreateArray(0, Count() - 1);
    for (int i = 0; i < Count(); ++i) {
        const TParam& p = Items(i);
        out[i] = Variant::Of({Variant(p.Name), p.Value(), Variant(static_cast<int>(p.DataType)),
                              Variant(static_cast<int>(p.ParamType))});
    }
    return out;
}

void TParams::Unpack(const Variant& packed) {
    // Merges into the list: a non-array input is ignored, malformed entries are skipped, existing
    // parameters keep their type and only take the value, and parameters missing from the input
    // stay as they were.
    if (!packed.IsArray()) return;
    for (int i = packed.LowBound(); i <= packed.HighBound(); ++i) {
        const Variant& e = packed[i];
        if (!e.IsArray() || e.Count() < 2) continue;
        const int lo = e.LowBound();
        const String name = e[lo].AsString();
        TParam* p = FindParam(name);
        if (!p) {
            // Packed parameters come from files and servers: check the kinds before they become enums.
            const int t = e.Count() > 2 ? e[lo + 2].AsInteger() : ftUnknown;
            const int pt = e.Count() > 3 ? e[lo + 3].AsInteger() : ptInput;
            // A missing type defaults to ftUnknown, so SetValue then infers one from the value.
            if (t < ftUnknown || t > ftOraInterval)
                throw EDatabaseError(mensagens::Texto(mensagens::kParametroTipoDesconhecido).arg(name).arg(t));
            if (pt < ptUnknown || pt > ptResult)
                throw EDatabaseError(mensagens::Texto(mensagens::kParametroEspecieDesconhecida).arg(name).arg(pt));
            p = &CreateParam(static_cast<TFieldType>(t), name, static_cast<TParamType>(pt));
        }
        p->SetValue(e[lo + 1]);
    }
}

}  // namespace data
