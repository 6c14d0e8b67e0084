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

#include <QByteArray>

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

struct TPacketRow {
    TUpdateStatus Status = usUnmodified;
    int64_t RowId = 0;
    std::vector<Variant> Values;
    std::vector<Variant> Original;  // modified rows only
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

}  // namespace data
