// The table of Variant kinds every encoding and channel test runs.
#pragma once

#include "rtl/Variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace remoting_test {

using rtl::Variant;

// One row of the table: the name labels failures in ExpectSame and starts the index path it
// builds, and the value is what a test sends out and expects back.
struct VariantCase {
    std::string name;
    Variant value;
};

// Bounds run from low to low + count - 1, and element i holds i % 256. For example, byteArray(1,
// 4) has bounds 1..4 holding 0, 1, 2, 3, while a count of 0 gives bounds (low, low - 1), an empty
// array.
inline Variant byteArray(int low, int count) {
    Variant v = Variant::CreateArray(low, low + count - 1, rtl::varByte);
    for (int i = 0; i < count; ++i) v[low + i] = Variant::Typed(rtl::varByte, i % 256);
    return v;
}

// Each byte value twice, zero bytes first.
inline QByteArray everyByte() {
    QByteArray b;
    // 512 passes with i % 256 wrap back to zero once, so bytes 0..255 appear twice.
    for (int i = 0; i < 512; ++i) b.append(static_cast<char>(i % 256));
    return b;
}

inline std::vector<VariantCase> VariantCases() {
    // Four elements with bounds 5..8, so index 8 is the last.
    Variant oneDim = Variant::CreateArray(5, 8);
    oneDim[5] = Variant(7);
    oneDim[6] = Variant(QStringLiteral("seis"));
    oneDim[7] = Variant::Null();  // element 8 stays Unassigned

    // Each pair gives one dimension's low and high bound, making 2 by 3. Each cell holds i * 10 +
    // j, so (2, -1) holds 19.
    Variant twoDim = Variant::CreateArray({{1, 2}, {-1, 1}});
    for (int i = 1; i <= 2; ++i)
        for (int j = -1; j <= 1; ++j) twoDim.At({i, j}) = Variant(i * 10 + j);

    // Typed 2 by 2 by 2 with k fastest, so n runs 0..7 and (1, 1, 4) holds 7.
    Variant threeDim = Variant::CreateArray({{0, 1}, {0, 1}, {3, 4}}, rtl::varInteger);
    int n = 0;
    for (int i = 0; i <= 1; ++i)
        for (int j = 0; j <= 1; ++j)
            for (int k = 3; k <= 4; ++k) threeDim.At({i, j, k}) = Variant(n++);

    // Arrays nested three deep, with a byte array as a sibling element.
    Variant nested = Variant::Of({Variant(1), Variant::Of({Variant(QStringLiteral("a")), Variant::Of({Variant(true)})}),
                                  byteArray(0, 3)});

    // With the unpaired surrogate added, the string is three UTF-16 units that have no valid UTF-8
    // form.
    QString lone = QStringLiteral("a");
    lone.append(QChar(0xD800));  // high surrogate without its pair
    lone.append(QLatin1Char('b'));

    // Most numeric cases sit at one end of their type's range. UINT64_MAX goes in as the int64
    // with every bit set.
    return {
        {"Unassigned", Variant()},
        {"Null", Variant::Null()},
        {"BooleanTrue", Variant(true)},
        {"BooleanFalse", Variant(false)},
        {"Smallint", Variant::Typed(rtl::varSmallint, -32768)},
        {"Integer", Variant(INT_MIN)},
        {"ShortInt", Variant::Typed(rtl::varShortInt, -128)},
        {"Byte", Variant::Typed(rtl::varByte, 255)},
        {"Word", Variant::Typed(rtl::varWord, 65535)},
        {"LongWord", Variant::Typed(rtl::varLongWord, 4294967295LL)},
        {"Int64", Variant(static_cast<int64_t>(INT64_MIN))},
        {"UInt64", Variant::Typed(rtl::varUInt64, static_cast<int64_t>(UINT64_MAX))},
        {"Single", Variant::FromSingle(1.1f)},
        {"Double", Variant(0.1)},
        {"Currency", Variant::FromCurrency(922337203685.4775)},
        {"CurrencyNegative", Variant::FromCurrency(-0.0001)},
        {"Date", Variant::FromDate(45292.75)},
        {"DateBefore1899", Variant::FromDate(-693593.5)},
        {"String", Variant(QStringLiteral("Integração Orvex/Lumeira € \U0001D11E"))},
        {"EmptyString", Variant(QString())},
        {"LoneSurrogate", Variant(lone)},
        {"ArrayLowBound5", oneDim},
        {"Array2D", twoDim},
        {"Array3DTyped", threeDim},
        {"EmptyArray", Variant::CreateArray(0, -1)},
        {"NestedArrays", nested},
        {"ByteBlob", byteArray(0, 300)},
        {"EmptyBlob", byteArray(0, 0)},
        {"ByteArrayLowBound1", byteArray(1, 4)},
        {"PackedBlobEveryByteValue", Variant::FromBytes(everyByte())},
        {"PackedBlobLowBound1", Variant::FromBytes(QByteArray("\0a\0", 3), 1)},
        {"PackedEmptyBlob", Variant::FromBytes(QByteArray())},
    };
}

// Same kind, same value, same bounds and element type, all the way down.
inline void ExpectSame(const Variant& expected, const Variant& actual, const std::string& where) {
    // Asserted first, so a wrong kind stops the comparison before any accessor of that kind runs
    // on it.
    ASSERT_EQ(expected.VarType(), actual.VarType()) << where;
    if (expected.IsArray()) {
        ASSERT_EQ(expected.ElementType(), actual.ElementType()) << where;
        ASSERT_EQ(expected.ArrayData()->bounds, actual.ArrayData()->bounds) << where;
        // Recursion builds paths such as "ArrayLowBound5[6]", with indices taken from the array's
        // own bounds.
        if (expected.DimCount() == 1) {  // through element access: byte arrays keep no items
            for (int i = expected.LowBound(); i <= expected.HighBound(); ++i)
                ExpectSame(expected[i], actual[i], where + "[" + std::to_string(i) + "]");
            return;
        }
        // Arrays of two or more dimensions are compared on their flat items. The index in the
        // label is the flat position, not a bound.
        const auto& a = expected.ArrayData()->items;
        const auto& b = actual.ArrayData()->items;
        ASSERT_EQ(a.size(), b.size()) << where;
        for (size_t i = 0; i < a.size(); ++i) ExpectSame(a[i], b[i], where + "[" + std::to_string(i) + "]");
        return;
    }
    // Unassigned and Null carry nothing beyond their type, which has already been matched.
    if (expected.IsEmptyOrNull()) return;
    if (expected.IsString()) {
        EXPECT_EQ(expected.AsString(), actual.AsString()) << where;  // UTF-16 units compared
    } else if (expected.VarType() == rtl::varSingle || expected.VarType() == rtl::varDouble ||
               expected.VarType() == rtl::varCurrency || expected.VarType() == rtl::varDate) {
        EXPECT_EQ(expected.AsDouble(), actual.AsDouble()) << where;  // exact, not near
    } else {
        // All remaining kinds, Boolean included, are compared as 64-bit integers. UInt64 therefore
        // matches through its signed form.
        EXPECT_EQ(expected.AsInt64(), actual.AsInt64()) << where;
    }
}

}  // namespace remoting_test
