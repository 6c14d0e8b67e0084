// Wire encoding of rtl::Variant on MessagePack.
//
// Every Variant becomes one MessagePack value. Plain MessagePack types carry
// the kinds whose type they pin down on their own; ext types carry the rest.
//
//   Variant kind                     MessagePack form
//   -------------------------------  ----------------------------------------------
//   Unassigned                       ext 0, empty payload
//   Null                             nil
//   Boolean                          true / false
//   Integer (32-bit, the default)    int (any width MessagePack chooses)
//   Smallint, ShortInt, Byte, Word,  ext 1: 1 byte VarType code, then the value as
//   LongWord, Int64, UInt64          8 bytes big-endian two's complement
//   Single                           float 32
//   Double                           float 64
//   Currency                         ext 2: value x 10000 as 8 bytes big-endian int64
//                                    (exact to the four decimals currency keeps)
//   Date (TDateTime)                 ext 3: 8 bytes big-endian IEEE double
//   String (well-formed UTF-16)      str, UTF-8
//   String with a lone surrogate     ext 4: the UTF-16 code units, little-endian
//   Byte array (one dimension, low   bin (blobs such as data packets stay compact)
//   bound 0, every element a Byte)
//   Any other array                  array: [ext 5 header, item, item, ...]
//                                    header: element VarType (2 bytes BE), dimension
//                                    count (1 byte), then per dimension low and high
//                                    bound (4 bytes BE signed each); items follow row
//                                    by row, first dimension slowest, each a Variant.
//
// Ext codes 6 and up and MessagePack maps are left to the message layer
// (complex types); a bare Variant never uses them.
#pragma once

#include "rtl/Variant.h"

#include <string>

namespace remoting {

using rtl::String;
using rtl::Variant;

// Ext type codes shared by the Variant and message encodings.
enum WireExt : int8_t {
    extUnassigned = 0,
    extTypedInt = 1,
    extCurrency = 2,
    extDate = 3,
    extUtf16 = 4,
    extVariantArray = 5,
    extComplexArray = 6,
};

// A Variant alone as bytes, and back (the bytes must hold exactly one value;
// anything else raises EROProtocolError).
std::string EncodeVariant(const Variant& v);
Variant DecodeVariant(const std::string& bytes);

}  // namespace remoting
