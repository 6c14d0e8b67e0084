// Data packets: how a client dataset's metadata and rows travel between a
// provider and a client dataset, and how they are saved to a file.
//
// Our own self-describing binary format. Integers are big-endian; a text is
// a u32 byte length followed by UTF-16BE (0xFFFFFFFF for a null text).
//   magic "OXDP", u16 version (1)
//   u32 n, then n packet attributes       (text name, value)
//   u32 n, then n fields:
//       text name, u16 field type (TFieldType), i32 size, u32 flags
//       (1 required, 2 read-only, provider flags shifted left by 8),
//       u32 m, then m field attributes    (text name, value)
//   u32 n, then n rows:
//       u8 update status (TUpdateStatus), i64 row id,
//       one value per field (for a deleted row, its original values),
//       and for a modified row one more value per field: the original values
//   value: u8 tag, then
//       0 unassigned, 1 null, 2 boolean (u8), 3 int32, 4 int64, 5 double,
//       6 currency (double), 7 date (double, days since 30/12/1899),
//       8 text, 9 array (i32 low bound, u32 count, values),
//       10 byte array (i32 low bound, u32 count, the bytes)
// As a Variant the packet is a 0-based byte array sharing the encoded bytes,
// as the wire carries binary data.
#pragma once

#include "DB.h"
#include "PackedValues.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace data {

using TAttributes = std::vector<std::pair<String, Variant>>;
// Names match without regard to case; an absent name reads Unassigned.
Variant FindAttribute(const TAttributes& a, const String& name);
void PutAttribute(TAttributes& a, const String& name, const Variant& value);

struct TPacketField {
    String Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    bool ReadOnly = false;
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
    TAttributes Attributes;
};

// -1 when absent; names match without regard to case.
int FieldIndexOf(const std::vector<TPacketField>& fields, const String& name);

struct TPacketRow {
    TUpdateStatus Status = usUnmodified;
    int64_t RowId = 0;
    std::vector<Variant> Values;
    std::vector<Variant> Original;  // modified rows only
};

// Writes a packet row by row straight into its bytes, so a provider streaming
// a query never holds its rows as values. Finish hands the packet over once.
class TPacketWriter {
public:
    TPacketWriter(const TAttributes& attributes, const std::vector<TPacketField>& fields);
    // One value per field (missing ones are Null); a modified row also gives its originals.
    void AddRow(TUpdateStatus status, int64_t rowId, const std::vector<Variant>& values,
                const std::vector<Variant>& original = {});
    // A packet whose attributes and fields are another writer's (its Header()).
    TPacketWriter(const QByteArray& header, size_t fieldCount);
    // The bytes before the rows: the same for every packet with these attributes and fields.
    QByteArray Header() const { return out_.left(countAt_); }
    int RowCount() const { return rows_; }
    // Where the rows begin, and the bytes written so far.
    qsizetype RowsAt() const { return countAt_ + 4; }
    qsizetype Size() const { return used_; }
    // Whole rows another writer with the same fields wrote, taken as they are.
    void AddEncodedRows(const char* bytes, qsizetype n, int rows);
    QByteArray Finish();

    // A row written value by value in field order, with no Variant per value
    // (a provider reading its cursor); each gives the bytes AddRow gives for
    // the Variant named. A modified row needs AddRow (its originals).
    void BeginRow(TUpdateStatus status, int64_t rowId);
    void AddNull();                         // Variant::Null()
    void AddInteger(int64_t v);             // Variant(int) when it fits, else Variant(int64_t)
    void AddDouble(double v);               // Variant(double)
    void AddDate(double d);                 // Variant::FromDate(d)
    // A null pointer gives a null text, as it gives a null QString.
    void AddUtf8(const char* utf8, qsizetype n);      // Variant(QString::fromUtf8(utf8, n))
    void AddLatin1(const char* latin1, qsizetype n);  // Variant(QString::fromLatin1(latin1, n))
    void AddValue(const Variant& v);
    // Missing values are Null, as with AddRow; more values than fields raise std::logic_error.
    void EndRow();

private:
    void cell();
    QByteArray out_;
    qsizetype used_ = 0;  // bytes written; out_ may run ahead
    qsizetype countAt_ = 0;
    size_t width_ = 0;
    int rows_ = 0;
    size_t cells_ = 0;  // values of the row being written
    bool inRow_ = false;
};

struct TDataPacket {
    TAttributes Attributes;
    std::vector<TPacketField> Fields;
    std::vector<TPacketRow> Rows;

    int FieldIndex(const String& name) const;  // -1 when absent
    Variant Attribute(const String& name) const { return FindAttribute(Attributes, name); }
    void SetAttribute(const String& name, const Variant& value) { PutAttribute(Attributes, name, value); }

    QByteArray Encode() const;
    // Raises EDatabaseError for anything that is not a whole packet.
    static TDataPacket Decode(const QByteArray& bytes);
    Variant ToVariant() const { return BytesToVariant(Encode()); }
    static TDataPacket FromVariant(const Variant& v) { return Decode(VariantToBytes(v)); }

    static Variant BytesToVariant(const QByteArray& bytes);
    // A byte array, or a text of one character per byte.
    static QByteArray VariantToBytes(const Variant& v);
};

struct TPackedRow {
    TUpdateStatus Status = usUnmodified;
    int64_t RowId = 0;
    TPackedValues Values;
    TPackedValues Original;  // modified rows only
};

// A packet read for a store that keeps its records packed: the header when
// made, then the rows straight from the bytes into packed records, with no
// Variant per value. The bytes are shared, not copied.
class TPacketReader {
public:
    // Raises EDatabaseError when the bytes do not begin with a whole header.
    explicit TPacketReader(const QByteArray& bytes);
    TAttributes Attributes;
    std::vector<TPacketField> Fields;
    int RowCount() const { return static_cast<int>(rowCount_); }
    int FieldIndex(const String& name) const { return FieldIndexOf(Fields, name); }
    // Every row in order to take, each in from.size() slots: slot s takes the
    // packet's column from[s] (-1: Null). A row cut short or damaged raises
    // EDatabaseError when it is reached, after the rows before it were given.
    // With `in` (RowBytes and this from, kept by the caller while the rows
    // live), rows are records over those bytes instead of copies of their values.
    void Rows(const std::vector<int>& from, const TPackedSource* in, const std::function<void(TPackedRow&)>& take) const;
    // The bytes to keep for records read in place: the packet's own, shared,
    // or a copy of its rows when its header is a large share of it.
    QByteArray RowBytes() const;
    // The bytes before the row count (attributes and fields), sharing the packet's.
    QByteArray Header() const { return bytes_.left(rowsAt_ - 4); }
    // The rows of a packet that begins with header's bytes, without reading
    // that header again: Attributes and Fields stay empty (they are header's).
    // Nothing when the packet begins otherwise.
    static std::optional<TPacketReader> AfterHeader(const QByteArray& bytes, const QByteArray& header, size_t fieldCount);

private:
    TPacketReader() = default;
    QByteArray bytes_;
    qsizetype rowsAt_ = 0;
    quint32 rowCount_ = 0;
    size_t fieldCount_ = 0;
};

}  // namespace data
