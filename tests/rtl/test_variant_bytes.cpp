// Byte arrays (data packets, blobs) keep their bytes in one buffer but read,
// bound-check and compare element by element as any array of Byte does.
#include "rtl/Variant.h"

#include <gtest/gtest.h>

#include <climits>

using rtl::EVariantError;
using rtl::Variant;

namespace {

// Holds 0, 255, the 127/128 edge of a signed char, a zero inside the data and a letter; the length
// is passed because the data starts with a zero byte.
const QByteArray kBytes("\x00\xff\x7f\x80\x00z", 6);

TEST(VariantByteArray, ElementsReadAsBytesWithinTheBounds) {
    // Low bounds of zero, positive and negative; the high bound is the low bound plus the size
    // minus one.
    for (const int low : {0, 1, -3}) {
        SCOPED_TRACE(low);
        const Variant v = Variant::FromBytes(kBytes, low);
        ASSERT_TRUE(v.IsArray());
        EXPECT_EQ(v.VarType(), rtl::varArray | rtl::varByte);
        EXPECT_EQ(v.ElementType(), rtl::varByte);
        EXPECT_EQ(v.DimCount(), 1);
        EXPECT_EQ(v.LowBound(), low);
        EXPECT_EQ(v.HighBound(), low + 5);
        EXPECT_EQ(v.Count(), 6);
        const int expected[] = {0, 255, 127, 128, 0, 'z'};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(v[low + i].VarType(), rtl::varByte);
            EXPECT_EQ(v[low + i].AsInteger(), expected[i]);
            EXPECT_EQ(v.At({low + i}).AsInteger(), expected[i]);
        }
        // Indices just outside the bounds and at the extremes of int all throw.
        for (const int outside : {low - 1, low + 6, INT_MIN, INT_MAX}) EXPECT_THROW(v[outside], EVariantError) << outside;
        // The array has one dimension, so a two-index access or a second dimension's bound throws.
        EXPECT_THROW(v.At({low, low}), EVariantError);
        EXPECT_THROW(v.LowBound(2), EVariantError);
    }
}

// CreateArray(2, 5) holds 4 zero bytes. An empty array has low bound 0 and high bound -1 whether
// it is built from empty bytes or from the bounds 0..-1, and the two compare equal.
TEST(VariantByteArray, NewAndEmptyArrays) {
    const Variant fresh = Variant::CreateArray(2, 5, rtl::varByte);
    EXPECT_EQ(fresh.Count(), 4);
    for (int i = 2; i <= 5; ++i) {
        EXPECT_EQ(fresh[i].VarType(), rtl::varByte);
        EXPECT_EQ(fresh[i].AsInteger(), 0);
    }
    for (const Variant& empty : {Variant::FromBytes(QByteArray()), Variant::CreateArray(0, -1, rtl::varByte)}) {
        EXPECT_TRUE(empty.IsArray());
        EXPECT_EQ(empty.Count(), 0);
        EXPECT_EQ(empty.LowBound(), 0);
        EXPECT_EQ(empty.HighBound(), -1);
        EXPECT_THROW(empty[0], EVariantError);
    }
    EXPECT_EQ(Variant::FromBytes(QByteArray()), Variant::CreateArray(0, -1, rtl::varByte));
    // Bounds that would not fit an int are refused rather than wrapped.
    EXPECT_THROW(Variant::FromBytes(QByteArray(), INT_MIN), EVariantError);
    // Two bytes starting at INT_MAX would need a high bound of INT_MAX + 1; one byte fits with a
    // high bound of INT_MAX.
    EXPECT_THROW(Variant::FromBytes(QByteArray("ab"), INT_MAX), EVariantError);
    EXPECT_EQ(Variant::FromBytes(QByteArray("a"), INT_MAX).HighBound(), INT_MAX);
}

// An element can be given any variant, even a string; a copy taken beforehand keeps the old bytes.
TEST(VariantByteArray, WritingAnElementChangesThatArrayAlone) {
    Variant a = Variant::FromBytes(QByteArray("abc"));
    const Variant before = a;
    a[1] = Variant::Typed(rtl::varByte, 0);
    a[2] = Variant(QStringLiteral("não é um byte"));
    EXPECT_EQ(a[0].AsInteger(), 'a');
    EXPECT_EQ(a[1].AsInteger(), 0);
    EXPECT_EQ(a[2].AsString(), QStringLiteral("não é um byte"));
    EXPECT_THROW(a[3], EVariantError);
    // The copy taken before still reads the original bytes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(before[i].AsInteger(), "abc"[i]);
    EXPECT_NE(a, before);
}

// Equality compares the bounds and the elements, not how the array was built.
TEST(VariantByteArray, EqualToTheSameBytesFilledOneByOne) {
    Variant filled = Variant::CreateArray(0, 5, rtl::varByte);
    for (int i = 0; i < 6; ++i) filled[i] = Variant::Typed(rtl::varByte, static_cast<unsigned char>(kBytes[i]));
    EXPECT_EQ(filled, Variant::FromBytes(kBytes));
    EXPECT_EQ(Variant::FromBytes(kBytes), filled);
    EXPECT_NE(Variant::FromBytes(kBytes), Variant::FromBytes(kBytes, 1));                // other bounds
    EXPECT_NE(Variant::FromBytes(kBytes), Variant::FromBytes(kBytes.left(5) + 'y'));    // other last byte
}

}  // namespace
