/*
 * Tests a range of runtime helpers: float formatting, date serials and their range checks, integer
 * parsing, exception ancestry, the fake clock, INI files and variants. A date is a double whose
 * whole part counts days from 1899-12-30, and several tests use Qt's QDate as a separate reference
 * for that count. Each test stands alone: the fake clock is installed only while its
 * ScopedFakeClock lives, and the variant test sets NullStrictConvert back to true after changing
 * it.
 */
#include "rtl/SysUtils.h"
#include "rtl/Clock.h"
#include "rtl/IniFiles.h"
#include "rtl/Variant.h"
#include "rtl/DateTimeParts.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QFile>
#include <cmath>
#include <QTemporaryDir>

using namespace rtl;

// Fifteen significant digits hide binary noise, so 0.1+0.2 prints as 0,3 and 1234.5678*100 as
// 123456,78. Exponent form starts below 0.0001 and at 1E15, written with no plus sign and no
// leading zeros.
TEST(FloatToStr, GeneralFormatFifteenDigits) {
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char(',');
    const struct { double v; const char* text; } cases[] = {
        {0, "0"}, {123456, "123456"}, {1250, "1250"}, {12.5, "12,5"}, {-0.25, "-0,25"},
        {0.0001, "0,0001"}, {0.00001, "1E-5"}, {1.5e-6, "1,5E-6"}, {1e15, "1E15"},
        {123456789012345.0, "123456789012345"}, {0.1 + 0.2, "0,3"}, {123456.78 * 100, "12345678"},
        {1234.5678 * 100, "123456,78"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v, fs), QString::fromUtf8(c.text)) << c.v;
}

TEST(Dates, EncodeDecodeAndFormat) {
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2025, 12, 31), 46022.0);
    int y, m, d;
    // DecodeDate ignores the fraction, here 18:00, and gives 2025-12-31.
    DecodeDate(46022.75, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20251231);
    TFormatSettings fs;
    fs.DateSeparator = QLatin1Char('-');
    // The '/' in the pattern prints as the settings' DateSeparator, so the output uses '-'.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), EncodeDate(2024, 12, 31) + EncodeTime(7, 5, 9, 0), fs),
              QStringLiteral("31-12-2024 07:05:09"));
    // 2023 is not a leap year, so 29 February does not exist.
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
}

TEST(Dates, DecodeCoversYearsOneTo9999AndRefusesTheRest) {
    // The oracle is Qt's proleptic Gregorian calendar.
    const QDate base(1899, 12, 30);
    for (const QDate& q : {QDate(1, 1, 1), QDate(4, 2, 29), QDate(1600, 12, 31), QDate(9999, 12, 31)}) {
        int y, m, d;
        const double days = double(base.daysTo(q));
        // Before the base day the time is subtracted, so noon is days - 0.5 there and days + 0.5
        // after it.
        DecodeDate(days < 0 ? days - 0.5 : days + 0.5, y, m, d);  // noon of that day
        EXPECT_EQ(QDate(y, m, d), q) << q.toString(Qt::ISODate).toStdString();
    }
    // MinDateTime is the serial of 0001-01-01 and MaxDateTime the start of the day after
    // 9999-12-31, so MaxDateTime itself is invalid.
    EXPECT_EQ(double(base.daysTo(QDate(1, 1, 1))), MinDateTime);
    EXPECT_EQ(double(base.daysTo(QDate(9999, 12, 31))) + 1, MaxDateTime);
    // NaN, the infinities, huge values and anything at or beyond the bounds must be refused alike
    // by validation, decoding and formatting.
    const double bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1568703643346.0, MaxDateTime, MinDateTime - 1, -1e300};
    for (double v : bad) {
        EXPECT_FALSE(IsValidDateTime(v)) << v;
        int y, m, d, h, mi, s, ms;
        EXPECT_THROW(DecodeDate(v, y, m, d), EConvertError) << v;
        EXPECT_THROW(DecodeTime(v, h, mi, s, ms), EConvertError) << v;
        EXPECT_THROW(DateTimeToStr(v), EConvertError) << v;
    }
}

// The whole part counts days from 1899-12-30 and the fraction is the time of
// day as its absolute value: 1899-12-29 06:00 is -1.25, not -0.75.
TEST(Dates, TimesBeforeTheBaseDayCountAwayFromZero) {
    const QDate base(1899, 12, 30);
    const struct { QDate day; int h, mi, s, ms; const char* text; } cases[] = {
        {QDate(1800, 6, 1), 10, 0, 0, 0, "01/06/1800 10:00:00.000"},
        {QDate(1899, 12, 29), 12, 0, 0, 500, "29/12/1899 12:00:00.500"},
        {QDate(1, 1, 1), 0, 0, 0, 1, "01/01/0001 00:00:00.001"},
        {QDate(1899, 12, 30), 0, 0, 0, 0, "30/12/1899 00:00:00.000"},
        {QDate(1900, 1, 1), 6, 0, 0, 0, "01/01/1900 06:00:00.000"},
    };
    TFormatSettings fs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double days = double(base.daysTo(c.day));
        // Time of day as a fraction of 86,400,000 ms; 12:00:00.500 is about 0.50000579, so on
        // 1899-12-29 (day -1) the serial is about -1.50000579.
        const double time = (((c.h * 60.0 + c.mi) * 60 + c.s) * 1000 + c.ms) / 86400000.0;
        const double expected = days < 0 ? days - time : days + time;
        // CombineDateTime must subtract the time for days before the base day instead of adding
        // it.
        const double encoded = CombineDateTime(EncodeDate(c.day.year(), c.day.month(), c.day.day()), EncodeTime(c.h, c.mi, c.s, c.ms));
        EXPECT_DOUBLE_EQ(encoded, expected);
        EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss.zzz"), expected, fs), QString::fromUtf8(c.text));
        int64_t d = 0, msOfDay = 0;
        // SplitDateTime gives the signed day count and the non-negative milliseconds into that
        // day, and DateTimeFromDays rebuilds the same serial from them.
        SplitDateTime(expected, d, msOfDay);
        EXPECT_EQ(d, qint64(days));
        EXPECT_EQ(msOfDay, ((c.h * 60 + c.mi) * 60 + c.s) * 1000 + c.ms);
        EXPECT_DOUBLE_EQ(DateTimeFromDays(d, msOfDay), expected);
    }
    // Less than half a millisecond before midnight rounds to the next day's
    // start, the later day on either side of the base day.
    const double quase = (86400000.0 - 0.4) / 86400000.0;
    // The milliseconds round up to 86,400,000, which turns into the next day with 0 ms; before the
    // base day that next day is one nearer zero, so day -1 becomes day 0.
    for (const QDate dia : {QDate(1899, 12, 29), QDate(1900, 1, 1)}) {
        SCOPED_TRACE(dia.toString(Qt::ISODate).toStdString());
        const double days = double(base.daysTo(dia));
        int64_t d = 0, msOfDay = -1;
        SplitDateTime(days < 0 ? days - quase : days + quase, d, msOfDay);
        EXPECT_EQ(d, qint64(base.daysTo(dia.addDays(1))));
        EXPECT_EQ(msOfDay, 0);
    }
    // A value below MinDateTime stays valid while it lies within that first day, because its
    // fraction is a time of that day and not an earlier day.
    EXPECT_TRUE(IsValidDateTime(MinDateTime - 0.999));  // 01/01/0001 23:58:33.6
    EXPECT_FALSE(IsValidDateTime(MinDateTime - 1));
}

// Leading spaces and a $ hexadecimal prefix are accepted; trailing spaces, values outside int and
// empty text fail.
TEST(StrToInt, PascalRules) {
    int v = 0;
    EXPECT_TRUE(TryStrToInt(QStringLiteral("  -42"), v));
    EXPECT_EQ(v, -42);
    EXPECT_TRUE(TryStrToInt(QStringLiteral("$FF"), v));
    EXPECT_EQ(v, 255);
    EXPECT_FALSE(TryStrToInt(QStringLiteral("12 "), v));
    EXPECT_FALSE(TryStrToInt(QStringLiteral("99999999999"), v));
    EXPECT_FALSE(TryStrToInt(QString(), v));
}

// InheritsFrom answers by class name: EAbort counts as an "exception" but not as an EConvertError.
TEST(Exceptions, AncestryByName) {
    try {
        Abort();
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EAbort"));
        EXPECT_TRUE(e.InheritsFrom(QStringLiteral("exception")));
        EXPECT_FALSE(e.InheritsFrom(QStringLiteral("EConvertError")));
    }
}

// Both timers are overdue when Advance runs after the sleep, so each fires once before a fires
// again on its own interval; after a stops, b's 1500 ms interval gives two more ticks in 3000 ms.
// Sleeps records the sleep that was asked for.
TEST(FakeClock, TimersFireInOrderAndSleepDoesNotTick) {
    ScopedFakeClock fake;
    std::vector<int> fired;
    const int a = Clock().StartTimer(1000, [&] { fired.push_back(1); });
    Clock().StartTimer(1500, [&] { fired.push_back(2); });
    Sleep(5000);  // a blocked thread delivers nothing
    EXPECT_TRUE(fired.empty());
    fake.clock.Advance(1000);  // overdue timers tick once, late, then keep their interval
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 1}));
    Clock().StopTimer(a);
    fake.clock.Advance(3000);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 1, 2, 2}));
    EXPECT_EQ(fake.clock.Sleeps, std::vector<unsigned>{5000});
}

// Section and key lookups ignore case. Values lose their outer spaces but keep inner spaces and
// backslashes, and a missing file yields the default. Writing to an existing key replaces its
// value, and a new section goes at the end, so ReadSections keeps file order and the original
// case.
TEST(IniFile, OriginalSemantics) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Conexao.ini"));
    TIniFile missing(name);
    EXPECT_EQ(missing.ReadString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("def")), QStringLiteral("def"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SqlServer]\r\nCaminho=C:\\Dados\\Minha Base\\sql.udl  \r\n[ORACLE]\r\ncaminho = /a b/ora.udl\r\n");
    }
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadString(QStringLiteral("SQLSERVER"), QStringLiteral("CAMINHO"), QString()),
              QStringLiteral("C:\\Dados\\Minha Base\\sql.udl"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("oracle"), QStringLiteral("CAMINHO"), QString()), QStringLiteral("/a b/ora.udl"));
    ini.WriteString(QStringLiteral("ORACLE"), QStringLiteral("CAMINHO"), QStringLiteral("/novo.udl"));
    ini.WriteString(QStringLiteral("CALCULASALDO"), QStringLiteral("BOOLEAN"), QStringLiteral("N"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("ORACLE"), QStringLiteral("caminho"), QString()), QStringLiteral("/novo.udl"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("CALCULASALDO"), QStringLiteral("BOOLEAN"), QString()), QStringLiteral("N"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("SqlServer"), QStringLiteral("ORACLE"), QStringLiteral("CALCULASALDO")}));
}

// An unassigned variant differs from Null: it reads as an empty string, while Null throws on
// conversion unless NullStrictConvert is off, in which case it reads as 0.
TEST(Variant, NullAndUnassignedAndArrays) {
    Variant u, n = Variant::Null();
    EXPECT_TRUE(u.IsEmpty());
    EXPECT_TRUE(n.IsNull());
    EXPECT_NE(u, n);
    EXPECT_EQ(u.AsString(), QString());
    EXPECT_THROW(n.AsString(), EVariantError);
    NullStrictConvert() = false;
    EXPECT_EQ(n.AsInteger(), 0);
    NullStrictConvert() = true;
    // The dimensions run 0..1 and 1..3; arrays copy as values, so changing b leaves a untouched,
    // and the index 2 lies outside the first dimension.
    Variant a = Variant::CreateArray({{0, 1}, {1, 3}});
    a.At({1, 3}) = Variant(QStringLiteral("x"));
    Variant b = a;  // copies are independent
    b.At({1, 3}) = Variant(7);
    EXPECT_EQ(a.At({1, 3}).AsString(), QStringLiteral("x"));
    EXPECT_EQ(a.DimCount(), 2);
    EXPECT_EQ(a.HighBound(2), 3);
    EXPECT_THROW(a.At({2, 1}), EVariantError);
}
