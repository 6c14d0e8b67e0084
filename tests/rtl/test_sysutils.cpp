#include "rtl/SysUtils.h"
#include "rtl/Clock.h"
#include "rtl/IniFiles.h"
#include "rtl/Variant.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QFile>
#include <cmath>
#include <QTemporaryDir>

using namespace rtl;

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
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2025, 12, 31), 46022.0);
    int y, m, d;
    DecodeDate(46022.75, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20251231);
    TFormatSettings fs;
    fs.DateSeparator = QLatin1Char('-');
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), EncodeDate(2024, 12, 31) + EncodeTime(7, 5, 9, 0), fs),
              QStringLiteral("31-12-2024 07:05:09"));
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
}

TEST(Dates, DecodeCoversYearsOneTo9999AndRefusesTheRest) {
    // The oracle is Qt's proleptic Gregorian calendar.
    const QDate base(1899, 12, 30);
    for (const QDate& q : {QDate(1, 1, 1), QDate(4, 2, 29), QDate(1600, 12, 31), QDate(9999, 12, 31)}) {
        int y, m, d;
        DecodeDate(double(base.daysTo(q)) + 0.5, y, m, d);
        EXPECT_EQ(QDate(y, m, d), q) << q.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(double(base.daysTo(QDate(1, 1, 1))), MinDateTime);
    EXPECT_EQ(double(base.daysTo(QDate(9999, 12, 31))) + 1, MaxDateTime);
    const double bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1568703643346.0, MaxDateTime, MinDateTime - 0.001, -1e300};
    for (double v : bad) {
        EXPECT_FALSE(IsValidDateTime(v)) << v;
        int y, m, d, h, mi, s, ms;
        EXPECT_THROW(DecodeDate(v, y, m, d), EConvertError) << v;
        EXPECT_THROW(DecodeTime(v, h, mi, s, ms), EConvertError) << v;
        EXPECT_THROW(DateTimeToStr(v), EConvertError) << v;
    }
}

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

TEST(Exceptions, AncestryByName) {
    try {
        Abort();
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EAbort"));
        EXPECT_TRUE(e.InheritsFrom(QStringLiteral("exception")));
        EXPECT_FALSE(e.InheritsFrom(QStringLiteral("EConvertError")));
    }
}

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
    Variant a = Variant::CreateArray({{0, 1}, {1, 3}});
    a.At({1, 3}) = Variant(QStringLiteral("x"));
    Variant b = a;  // copies are independent
    b.At({1, 3}) = Variant(7);
    EXPECT_EQ(a.At({1, 3}).AsString(), QStringLiteral("x"));
    EXPECT_EQ(a.DimCount(), 2);
    EXPECT_EQ(a.HighBound(2), 3);
    EXPECT_THROW(a.At({2, 1}), EVariantError);
}
