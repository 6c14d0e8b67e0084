/*
 * Runtime helpers: exceptions, one process-wide set of format settings, integer and float
 * conversion, and dates kept as days since 30/12/1899 with the time as the fraction. There is also
 * date formatting and parsing, text and path helpers, file reading, and allocator tuning.
 * Conversions read the TFormatSettings that FormatSettings() returns unless given one, so changing
 * it or calling ResetFormatSettings affects every later call. Dates are built by EncodeDate and
 * EncodeTime and taken apart by DecodeDate and DecodeTime, which check the range first and throw
 * EConvertError. FormatDateTime and the ToStr functions rest on these decoders. KeepFreedMemory
 * sets up the allocator and calls AdviseHeapGrowth, which callers run again once the heap may have
 * grown.
 */
#include "SysUtils.h"
#include "Heap.h"
#include "MensagensRtl.h"
#include "Clock.h"
#include "rtl/DateTimeParts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <atomic>
#include <unistd.h>
#include <limits>

namespace rtl {

// ---------------------------------------------------------------- exceptions

bool Exception::InheritsFrom(const String& name) const {
    // The match is on the names ancestry() lists, without regard to case, so "eabort" matches
    // "EAbort".
    for (const auto& n : ancestry())
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

const char* Exception::what() const noexcept {
    // The text is kept in what_ so that the returned pointer stays valid after this call, until
    // the next what() or the exception's end.
    what_ = Message.toStdString();
    return what_.c_str();
}

void Abort() { throw EAbort(QStringLiteral("Operation aborted")); }

// --------------------------------------------------------- process formats

TFormatSettings& FormatSettings() {
    // A single instance per process, built on first use; every overload without a settings
    // argument reads it.
    static TFormatSettings fs;
    return fs;
}

void ResetFormatSettings() { FormatSettings() = TFormatSettings(); }

// ------------------------------------------------------------ conversions

String IntToStr(int64_t value) { return QString::number(value); }

// Leading blanks are skipped, then one sign is allowed, then "$" or "0x" switches to base 16.
// Trailing blanks and any other character fail.
bool TryStrToInt64(const String& text, int64_t& value) {
    int i = 0;
    const int n = text.size();
    while (i < n && text[i] == QLatin1Char(' ')) ++i;
    bool neg = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        neg = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it fails.
    if (i >= n) return false;
    unsigned long long acc = 0;
    for (; i < n; ++i) {
        const int d = QChar(text[i]).isDigit() ? text[i].unicode() - '0'
                      : (base == 16 && QStringLiteral("abcdefABCDEF").contains(text[i]))
                          ? (text[i].toLower().unicode() - 'a' + 10)
                          : -1;
        if (d < 0 || d >= base) return false;
        acc = acc * base + static_cast<unsigned>(d);
        // The accumulated value may reach one past INT64_MAX, since only a negative number can use
        // that. The check runs after each digit, so a long string cannot overflow acc.
        if (acc > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()) + 1ULL)
            return false;
    }
    if (!neg && acc > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()))
        return false;
    // 0 - acc wraps in unsigned arithmetic: "-9223372036854775808" gives acc = 2^63, and the
    // result is INT64_MIN.
    value = neg ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
    return true;
}

bool TryStrToInt(const String& text, int& value) {
    int64_t v = 0;
    if (!TryStrToInt64(text, v)) return false;
    // Hexadecimal literals wrap into the 32-bit range as the original parse did.
    const bool hex = text.contains(QLatin1Char('$')) || text.contains(QLatin1String("0x"), Qt::CaseInsensitive);
    // "$FFFFFFFF" parses to 4294967295 and wraps to -1. A decimal 4294967295 falls through to the
    // range check and fails.
    if (hex && v >= 0 && v <= 0xFFFFFFFFLL) {
        value = static_cast<int>(static_cast<uint32_t>(v));
        return true;
    }
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const String& text) {
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(mensagens::Texto(mensagens::kInteiroInvalido).arg(text));
    return v;
}

// Empty or invalid text, or a value outside int, gives def.
int StrToIntDef(const String& text, int def) {
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

namespace {

// Decimal digits (no trailing zeros) and the exponent such that value = 0.DIGITS * 10^exp.
void decompose(double value, int precision, QString& digits, int& exp10, bool& negative) {
    // Negative zero has its sign bit set but reports no sign.
    negative = std::signbit(value) && value != 0.0;
    const double a = std::fabs(value);
    if (a == 0.0) {
        digits = QString();
        exp10 = 0;
        return;
    }
    char buf[64];
    // "%.*e" with precision - 1 gives precision significant digits. 1234.5 gives
    // "1.23450000000000e+03", so mant is "12345" once trailing zeros are stripped, and exp10 is 4.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, a);
    // buf: d.ddddde[+-]xx
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('e'));
    QString mant = s.left(e);
    mant.remove(QLatin1Char('.'));
    const int ex = s.mid(e + 1).toInt();
    while (mant.endsWith(QLatin1Char('0'))) mant.chop(1);
    digits = mant;
    exp10 = ex + 1;
}

}  // namespace

String FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

String FloatToStr(double value, const TFormatSettings& fs) {
    // NaN and the infinities are handled before decompose, which would not produce digits for
    // them.
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString digits;
    int exp10 = 0;
    bool neg = false;
    decompose(value, 15, digits, exp10, neg);
    if (digits.isEmpty()) return QStringLiteral("0");
    QString out;
    if (neg) out += QLatin1Char('-');
    // Outside 10^-4 to 10^15 the value goes to scientific form. 1e-5 has exp10 -4 and gives
    // "1E-5"; 1e15 has exp10 16 and gives "1E15".
    if (exp10 > 15 || exp10 < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += fs.DecimalSeparator;
            out += digits.mid(1);
        }
        out += QLatin1Char('E');
        const int e = exp10 - 1;
        if (e < 0) out += QLatin1Char('-');
        out += QString::number(std::abs(e));
        return out;
    }
    // Values below 1 get -exp10 zeros after the separator: 0.00012 has digits "12" and exp10 -3,
    // giving "0" + separator + "000" + "12".
    if (exp10 <= 0) {
        out += QLatin1Char('0');
        out += fs.DecimalSeparator;
        out += QString(-exp10, QLatin1Char('0'));
        out += digits;
        return out;
    }
    // For 1234.5 (digits "12345", exp10 4), the first four digits, the separator, then "5". For
    // 1e14, "1" is padded with fourteen zeros.
    if (digits.size() <= exp10) {
        out += digits;
        out += QString(exp10 - digits.size(), QLatin1Char('0'));
    } else {
        out += digits.left(exp10);
        out += fs.DecimalSeparator;
        out += digits.mid(exp10);
    }
    return out;
}

String FloatToStrFixed(double value, int decimals) {
    // QString::number always uses '.', so the process separator is put in afterwards.
    QString s = QString::number(value, 'f', decimals);
    s.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return s;
}

bool TryStrToFloat(const String& text, double& value) { return TryStrToFloat(text, value, FormatSettings()); }

bool TryStrToFloat(const String& text, double& value, const TFormatSettings& fs) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QChar dec = fs.DecimalSeparator;
    // The process decimal separator is the only one accepted.
    if (dec != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.'))) return false;
        t.replace(dec, QLatin1Char('.'));
    }
    for (const QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
              c == QLatin1Char('e') || c == QLatin1Char('E')))
            return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) return false;
    value = v;
    return true;
}

double StrToFloat(const String& text) {
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw EConvertError(mensagens::Texto(mensagens::kNumeroInvalido).arg(text));
    return v;
}

String FormatFloat(const String& format, double value) { return FormatFloat(format, value, FormatSettings()); }

String FormatFloat(const String& format, double value, const TFormatSettings& fs) {
    // Count the decimals asked for and whether thousands are grouped.
    const int dot = format.indexOf(QLatin1Char('.'));
    int minDec = 0, maxDec = 0;
    if (dot >= 0) {
        for (int i = dot + 1; i < format.size(); ++i) {
            if (format[i] == QLatin1Char('0')) { ++minDec; ++maxDec; }
            else if (format[i] == QLatin1Char('#')) ++maxDec;
            else break;
        }
    }
    const bool group = format.left(dot < 0 ? format.size() : dot).contains(QLatin1Char(','));
    // The magnitude is rounded to maxDec places, and the sign is added back only at the end.
    QString s = QString::number(std::fabs(value), 'f', maxDec);
    QString intPart = s, frac;
    const int p = s.indexOf(QLatin1Char('.'));
    if (p >= 0) {
        intPart = s.left(p);
        frac = s.mid(p + 1);
    }
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    int minInt = 0;
    for (int i = 0; i < (dot < 0 ? format.size() : dot); ++i)
        if (format[i] == QLatin1Char('0')) ++minInt;
    // With no '0' before the point, a zero integer part is left out: 0.5 with "#.##" gives just
    // the separator and "5".
    if (intPart == QLatin1String("0") && minInt == 0) intPart.clear();
    while (intPart.size() < minInt) intPart.prepend(QLatin1Char('0'));
    if (group) {
        QString g;
        for (int i = 0; i < intPart.size(); ++i) {
            // A separator goes before each digit that has a multiple of three digits after it:
            // "1234567" becomes 1, 234, 567.
            if (i > 0 && (intPart.size() - i) % 3 == 0) g += fs.ThousandSeparator;
            g += intPart[i];
        }
        intPart = g;
    }
    QString out = intPart;
    if (!frac.isEmpty()) out += fs.DecimalSeparator + frac;
    // The minus is left off when rounding leaves only zeros, so -0.001 with "0.00" gives "0.00",
    // not "-0.00".
    const bool zero = QString(out).remove(QRegularExpression(QStringLiteral("[^1-9]"))).isEmpty();
    if (value < 0 && !zero) out.prepend(QLatin1Char('-'));
    return out;
}

// ------------------------------------------------------------------- dates

bool IsLeapYear(int y) { return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0); }

static int daysInMonth(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be from 1 to 12; TryEncodeDate checks this before calling.
    return m == 2 && IsLeapYear(y) ? 29 : d[m - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    // day becomes the day of the year: 30/12/1899 gives 30 + 334 = 364.
    for (int m = 1; m < month; ++m) day += daysInMonth(year, m);
    const int y = year - 1;
    // The days before 1/1/year count leap days by the Gregorian rules. For 1899, y = 1898 gives
    // 692770 + 474 - 18 + 4 + 364 = 693594, and subtracting that constant makes 30/12/1899 day 0.
    out = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + day - 693594);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r = 0;
    if (!TryEncodeDate(year, month, day, r)) throw EConvertError(mensagens::Texto(mensagens::kArgumentoData));
    return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        throw EConvertError(mensagens::Texto(mensagens::kArgumentoHora));
    // The result is a fraction of a day: 12:00:00.000 gives 0.5.
    return (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / 86400000.0;
}

TDateTime CombineDateTime(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

void SplitDateTime(TDateTime dt, int64_t& days, int64_t& msOfDay) {
    const double whole = std::trunc(dt);
    days = static_cast<int64_t>(whole);
    msOfDay = std::llround(std::fabs(dt - whole) * 86400000.0);
    if (msOfDay >= 86400000) {
        msOfDay = 0;
        ++days;  // the next day is the later one on either side of the base day
    }
}

TDateTime DateTimeFromDays(int64_t days, int64_t msOfDay) {
    return CombineDateTime(static_cast<double>(days), static_cast<double>(msOfDay) / 86400000.0);
}

// The times of 1/1/0001 run from MinDateTime down to, not reaching, MinDateTime - 1.
bool IsValidDateTime(TDateTime dt) { return std::isfinite(dt) && dt > MinDateTime - 1 && dt < MaxDateTime; }

// The message shows up to 17 significant digits so the exact value rejected is visible.
static void checkDateTime(TDateTime dt) {
    if (!IsValidDateTime(dt))
        throw EConvertError(mensagens::Texto(mensagens::kValorDataInvalido).arg(dt, 0, 'g', 17));
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    checkDateTime(dt);
    // Day 0 (30/12/1899) becomes 693593 days since 1/1/0001, counting from 0.
    int64_t t = static_cast<int64_t>(std::trunc(dt)) + 693594 - 1;  // days since 1/1/0001, 0-based
    // Gregorian decomposition
    int64_t n = t;
    int64_t y400 = n / 146097; n %= 146097;
    // The 400-year cycle's last day would give a fifth century or a fifth year; clamping to 3
    // keeps it as day 365 of the leap year.
    int64_t y100 = n / 36524; if (y100 == 4) y100 = 3; n -= y100 * 36524;
    int64_t y4 = n / 1461; n %= 1461;
    int64_t y1 = n / 365; if (y1 == 4) y1 = 3; n -= y1 * 365;
    year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    int d = static_cast<int>(n);
    month = 1;
    // What remains of n is the 0-based day of the year, taken apart month by month.
    while (d >= daysInMonth(year, month)) { d -= daysInMonth(year, month); ++month; }
    day = d + 1;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
    checkDateTime(dt);
    double frac = std::fabs(dt - std::trunc(dt));
    int64_t ms = static_cast<int64_t>(std::llround(frac * 86400000.0));
    // A time that rounds up to midnight is clamped to 23:59:59.999 rather than moved to the next
    // day, so it stays paired with the day DecodeDate gives for the same value.
    if (ms >= 86400000) ms = 86399999;
    hour = static_cast<int>(ms / 3600000); ms %= 3600000;
    min = static_cast<int>(ms / 60000); ms %= 60000;
    sec = static_cast<int>(ms / 1000);
    msec = static_cast<int>(ms % 1000);
}

String FormatDateTime(const String& format, TDateTime dt) { return FormatDateTime(format, dt, FormatSettings()); }

String FormatDateTime(const String& format, TDateTime dt, const TFormatSettings& fs) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
    static const char* shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* longDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* longMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                       "August", "September", "October", "November", "December"};
    // The C++ % keeps the sign, hence the + 7 before the second % 7. Day 0 gives (-1 % 7 + 7) % 7
    // = 6, Saturday, and day -1 gives 5.
    const int dow = static_cast<int>((static_cast<int64_t>(std::trunc(dt)) - 1) % 7 + 7) % 7;  // 0 = Sunday
    QString out;
    const QString f = format;
    bool lastWasHour = false;
    int i = 0;
    // run counts how many times the current letter repeats in a row, in either case.
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c) ++n;
        return n;
    };
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        // Text in single or double quotes is copied as it stands; an unclosed quote takes the rest
        // of the format.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int j = f.indexOf(c, i + 1);
            const int end = j < 0 ? f.size() : j;
            out += f.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // '/' and ':' become the settings' separators and leave lastWasHour as it is, so in "h:m"
        // the m still means minutes.
        if (c == QLatin1Char('/')) { out += fs.DateSeparator; ++i; continue; }
        if (c == QLatin1Char(':')) { out += fs.TimeSeparator; ++i; continue; }
        if (lc == QLatin1Char('d')) {
            const int n = run(QLatin1Char('d'));
            if (n == 1) out += QString::number(d);
            else if (n == 2) out += QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
            else if (n == 3) out += QLatin1String(shortDays[dow]);
            else if (n == 4) out += QLatin1String(longDays[dow]);
            else if (n == 5) out += FormatDateTime(fs.ShortDateFormat, dt, fs);
            else out += FormatDateTime(fs.LongDateFormat, dt, fs);
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const int n = run(QLatin1Char('y'));
            // One or two y's give the year modulo 100 in two digits; three or more give four
            // digits.
            out += n <= 2 ? QStringLiteral("%1").arg(y % 100, 2, 10, QLatin1Char('0'))
                          : QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
            i += n;
            continue;
        }
        if (lc == QLatin1Char('m')) {
            const int n = run(QLatin1Char('m'));
            // m or mm right after an hour field gives minutes. Only d and m fields clear the flag,
            // so in "hh:mm" the m follows the hour.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(mi) : QStringLiteral("%1").arg(mi, 2, 10, QLatin1Char('0'));
            } else if (n == 1) out += QString::number(mo);
            else if (n == 2) out += QStringLiteral("%1").arg(mo, 2, 10, QLatin1Char('0'));
            else if (n == 3) out += QLatin1String(shortMonths[mo - 1]);
            else out += QLatin1String(longMonths[mo - 1]);
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('h')) {
            const int n = run(QLatin1Char('h'));
            out += n == 1 ? QString::number(h) : QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
            i += n;
            lastWasHour = true;
            continue;
        }
        if (lc == QLatin1Char('n')) {
            const int n = run(QLatin1Char('n'));
            out += n == 1 ? QString::number(mi) : QStringLiteral("%1").arg(mi, 2, 10, QLatin1Char('0'));
            i += n;
            continue;
        }
        if (lc == QLatin1Char('s')) {
            const int n = run(QLatin1Char('s'));
            out += n == 1 ? QString::number(s) : QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
            i += n;
            continue;
        }
        if (lc == QLatin1Char('z')) {
            const int n = run(QLatin1Char('z'));
            out += n == 1 ? QString::number(ms) : QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
            i += n;
            continue;
        }
        if (lc == QLatin1Char('t')) {
            const int n = run(QLatin1Char('t'));
            // A single t expands to the short time format; two or more expand to the long one.
            out += FormatDateTime(n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs);
            i += n;
            continue;
        }
        // Any other character, including a blank, is copied to the output as it stands.
        out += c;
        ++i;
    }
    return out;
}

String DateToStr(TDateTime dt) { return FormatDateTime(FormatSettings().ShortDateFormat, dt); }
String TimeToStr(TDateTime dt) { return FormatDateTime(FormatSettings().LongTimeFormat, dt); }
String DateTimeToStr(TDateTime dt) {
    int h, mi, s, ms;
    DecodeTime(dt, h, mi, s, ms);
    // A value at exactly midnight shows only the date.
    if (h == 0 && mi == 0 && s == 0 && ms == 0) return DateToStr(dt);
    return DateToStr(dt) + QLatin1Char(' ') + TimeToStr(dt);
}

bool TryStrToDate(const String& text, TDateTime& out) {
    // Order of day, month and year follows the short date format.
    const QString fmt = FormatSettings().ShortDateFormat.toLower();
    // The positions of the first d, m and y in the short date format fix which part is day, month
    // or year. For "dd/mm/yyyy" the positions 0, 3 and 6 sort to day, month, year.
    const int pd = fmt.indexOf(QLatin1Char('d')), pm = fmt.indexOf(QLatin1Char('m')), py = fmt.indexOf(QLatin1Char('y'));
    const QStringList parts = text.trimmed().split(FormatSettings().DateSeparator);
    if (parts.size() != 3) return false;
    QList<QPair<int, int>> order = {{pd, 0}, {pm, 1}, {py, 2}};
    std::sort(order.begin(), order.end());
    int v[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        // order[k].second is the field that the k-th part of the text fills.
        v[order[k].second] = parts[k].trimmed().toInt(&ok);
        if (!ok) return false;
    }
    int year = v[2];
    // A year written with one or two digits is placed in 1950 to 2049: "24" becomes 2024 and "75"
    // becomes 1975.
    if (parts[order.indexOf(qMakePair(py, 2))].trimmed().size() <= 2) year += year < 50 ? 2000 : 1900;
    return TryEncodeDate(year, v[1], v[0], out);
}

TDateTime StrToDate(const String& text) {
    TDateTime r = 0;
    if (!TryStrToDate(text, r)) throw EConvertError(mensagens::Texto(mensagens::kDataInvalida).arg(text));
    return r;
}

TDateTime Now() { return Clock().Now(); }
// floor, not trunc, gives the day, and Time is what is left, always from 0 up to but not reaching
// 1.
TDateTime Date() { return std::floor(Now()); }
TDateTime Time() { const TDateTime n = Now(); return n - std::floor(n); }

// ------------------------------------------------------------ text helpers

String UpperCase(const String& s) {
    QString r = s;
    for (auto& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return r;
}

String LowerCase(const String& s) {
    QString r = s;
    for (auto& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return r;
}

String AnsiUpperCase(const String& s) { return s.toUpper(); }
String AnsiLowerCase(const String& s) { return s.toLower(); }

String Trim(const String& s) {
    int b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}

String QuotedStr(const String& s) {
    QString r = s;
    // Each single quote is doubled inside the added outer quotes: it's becomes 'it''s'.
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

String StringOfChar(QChar c, int count) { return count > 0 ? QString(count, c) : QString(); }

// Positions count from 1; 0 means not found, and an empty sub also gives 0.
int Pos(const String& sub, const String& s) {
    if (sub.isEmpty()) return 0;
    return s.indexOf(sub) + 1;
}

String Copy(const String& s, int index, int count) {
    // index counts from 1, and one below 1 is taken as 1. A count running past the end stops at
    // the end.
    if (index < 1) index = 1;
    if (count <= 0 || index > s.size()) return QString();
    return s.mid(index - 1, count);
}

// ------------------------------------------------------------ files

String IncludeTrailingPathDelimiter(const String& path) {
    // A trailing '/' or '\' is kept as it is; otherwise a '/' is added.
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) return path;
    return path + QLatin1Char('/');
}

String ExtractFilePath(const String& fileName) {
    const int p = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    // The path keeps its last delimiter, so "a/b.txt" gives "a/"; a bare name gives an empty path.
    return p < 0 ? QString() : fileName.left(p + 1);
}

String ExtractFileName(const String& fileName) {
    const int p = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return fileName.mid(p + 1);
}

String ExtractFileExt(const String& fileName) {
    const QString name = ExtractFileName(fileName);
    const int p = name.lastIndexOf(QLatin1Char('.'));
    // Only the name part is searched, so "dir.d/file" has no extension. The extension includes its
    // dot.
    return p < 0 ? QString() : name.mid(p);
}

String ChangeFileExt(const String& fileName, const String& ext) {
    const QString name = ExtractFileName(fileName);
    const int p = name.lastIndexOf(QLatin1Char('.'));
    // The old extension is cut off and ext appended: "a/b.txt" with ".ini" gives "a/b.ini". A name
    // with no dot gets ext added.
    const QString base = p < 0 ? fileName : fileName.left(fileName.size() - name.size() + p);
    return base + ext;
}

bool FileExists(const String& fileName) {
    const QFileInfo fi(fileName);
    // A directory of that name does not count as a file.
    return fi.exists() && fi.isFile();
}

bool DirectoryExists(const String& dir) { return QFileInfo(dir).isDir(); }

bool DeleteFile(const String& fileName) { return QFile::remove(fileName); }

std::optional<QByteArray> ReadFileBytes(const String& fileName) {
    const QByteArray name = QFile::encodeName(fileName);
    int fd;
    // open and read are retried when a signal interrupts them.
    do fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    QByteArray raw;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
            raw.append(buf, n);
            continue;
        }
        // errno is saved before close and restored afterwards, so a caller sees the read's error
        // rather than one from close.
        const int err = errno;
        ::close(fd);
        // End of file returns everything read; an empty file gives an empty array, not nullopt.
        if (n == 0) return raw;
        errno = err;
        return std::nullopt;
    }
}

static QString& exeNameOverride() {
    // Set by SetApplicationExeName; an empty string means no override.
    static QString s;
    return s;
}

void SetApplicationExeName(const String& fullName) { exeNameOverride() = fullName; }

void KeepFreedMemory() {
    // By default the allocator gives free memory at the top of its heap back to
    // the system past 128 KiB, and maps blocks of a packet's size apart; every
    // page of the next large fetch or batch then faults in again, which on a
    // virtual machine costs more than the work done on it. Blocks under 32 MiB
    // come from the heap, and up to 64 MiB of free heap is kept (malloc_trim
    // still gives it back).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // The heap grows 32 MiB ahead, and what it grows by is backed by 2 MiB
    // pages (AdviseHeapGrowth): a process's first large fetch then faults in
    // a few large pages instead of thousands of 4 KiB ones. The first 32 MiB
    // are taken and advised here, before the start-up's allocations touch
    // them: a 2 MiB span whose first touch took a small page faults in small
    // pages from then on.
    mallopt(M_TOP_PAD, 32 << 20);
    // The first call only records where the heap ends, so the growth forced by the malloc below is
    // found and advised by the second call.
    AdviseHeapGrowth();
    // More than the heap's free top, so that it grows now; volatile, so that
    // the pair is not left out.
    void* volatile grow = malloc(mallinfo2().keepcost + (64 << 10));
    free(grow);
    AdviseHeapGrowth();
    // Then each page of that free top written once, from here. Faulted in by
    // the system alone, a page still costs a virtual machine a fault of its
    // own at the program's first write to it, unseen by the process but paid
    // in its time: a fresh process's first fetch paid one for each 4 KiB it
    // filled. Taken as one block, so nothing else is in it while it is written.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // keepcost is the free space at the top of the heap, which the block below takes almost all
    // of.
    const size_t top = mallinfo2().keepcost;
    if (top > 2 * page) {
        const size_t size = top - 2 * page;  // within the top: the heap does not grow again
        if (auto* reserve = static_cast<volatile char*>(malloc(size))) {
            // One write per page is enough to make the system back that page.
            for (size_t i = 0; i < size; i += page) reserve[i] = 0;
            free(const_cast<char*>(reserve));
        }
    }
}

void AdviseHeapGrowth() {
    // exchange hands each stretch of growth to only one caller, the one that saw the older end;
    // the relaxed load is just a quick exit when nothing has changed.
    static std::atomic<uintptr_t> last{0};  // the heap's end when last seen; it may also shrink
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (end == uintptr_t(-1) || last.load(std::memory_order_relaxed) == end) return;
    const uintptr_t from = last.exchange(end);
    // The first look only notes where the heap ends: what lies below is in use.
    if (from == 0 || end <= from) return;
    // The growth's first part shares a 2 MiB span with what the heap held
    // before, so it can only take small pages: one call faults them all in,
    // instead of a fault for each (on a virtual machine a fault costs about
    // as much as ten pages taken at once). The rest takes large pages where
    // the system allows them on request.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = from & ~(page - 1);
    // The end of the 2 MiB span that from falls in, capped at end. With from at 3 MiB + 4 KiB and
    // end at 36 MiB, pages from 3 MiB + 4 KiB up to 4 MiB are populated, and 4 MiB to 36 MiB is
    // advised for large pages.
    const uintptr_t spanEnd = std::min(end, (from + huge - 1) & ~(huge - 1));
    if (start < spanEnd) madvise(reinterpret_cast<void*>(start), spanEnd - start, MADV_POPULATE_WRITE);
    if (spanEnd < end) madvise(reinterpret_cast<void*>(spanEnd), end - spanEnd, MADV_HUGEPAGE);
}

int ExitCode = 0;

String ApplicationExeName() {
    // An explicit name set earlier wins, then Qt's path once an application object exists, then
    // the link the system keeps for the running process.
    if (!exeNameOverride().isEmpty()) return exeNameOverride();
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The executable's folder always ends in a path delimiter.
String ApplicationFolder() { return IncludeTrailingPathDelimiter(ExtractFilePath(ApplicationExeName())); }

}  // namespace rtl
