/*
 * Converts values between text, numbers and dates the way each emulated dialect would, raising
 * each dialect's error text as rtl::EOleException. ParseDeclType turns a declared type into a
 * ColumnType, and ConvertForColumn uses it to coerce a value for a column, passing numbers to
 * implicitNumber and dates to implicitDate and checking text length itself. Dates are parsed into
 * DateParts by the Scan cursor or by format elements, and are kept as ISO text written by
 * FormatIso. TsqlConvert caches parsed types per thread before applying a style, and OracleToDate,
 * OracleToChar and OracleToCharAscii read and write dates through format elements.
 */
#include "ado/SqlValues.h"

#include <QHash>

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace ado::sql {

using rtl::String;

namespace {

// Every conversion error leaves through here; being [[noreturn]], a dialect branch such as the
// Dialect::Oracle fail in implicitDate never falls through to the next fail.
[[noreturn]] void fail(const String& msg) { throw rtl::EOleException(msg); }

// v zero-padded to width digits; written directly, as dates are formatted once per value.
String padded(int v, int width) {
    // Negative values take the QString::arg path; the rest are padded by hand below.
    if (v < 0) return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
    String s = QString::number(v);
    // padded(7, 2) gives "7" and then "07"; a value already as wide as width or wider, such as
    // 12345 at width 4, is returned unchanged.
    if (s.size() < width) s.prepend(String(width - s.size(), QLatin1Char('0')));
    return s;
}

// m must be 1..12, as it indexes the table; ValidDate and OracleToDate check the month before
// calling. February gives 29 when rtl::IsLeapYear(y) holds.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && rtl::IsLeapYear(y) ? 29 : days[m - 1];
}

// Trims, checks the shape with the regex, then reads an integer when there is no point or
// exponent. " 42 " gives integer 42, "1e3" gives real 1000, and "99999999999999999999" overflows
// toLongLong and becomes a real. out is left unchanged on failure.
bool parseNumber(const String& text, Value& out) {
    const String t = text.trimmed();
    // At least one digit is required on one side of the point, so "." and "1,5" are rejected while
    // "1." and ".5" pass.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(t).hasMatch()) return false;
    bool ok = false;
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1Char('E'))) {
        const qlonglong v = t.toLongLong(&ok);
        if (ok) { out = Value::integer(v); return true; }
    }
    const double d = t.toDouble(&ok);
    if (!ok) return false;
    out = Value::real(d);
    return true;
}

// Half away from zero on the decimal the value stands for (its first 15 significant
// digits, what a double holds of a decimal), as the servers round a decimal: 8.995
// and 100.005/100 are stored as 9.00 and 1.0001 though their doubles lie just below.
// Only a value next to a half is looked at as text.
double roundTo(double v, int scale) {
    // Fast path: when x is not within a small tolerance of a half, std::round is right. For v
    // 2.344 at scale 2, x is 234.4 and the result is 2.34.
    const double f = std::pow(10.0, scale);
    const double x = v * f;
    const double r = std::round(x);
    const double ax = std::abs(x);
    if (!std::isfinite(x) || std::abs(ax - std::floor(ax) - 0.5) > 1e-6 + ax * 1e-15) return r / f;
    // 400 characters hold the fixed form of the largest double (309 integer digits) with up to 20
    // decimals.
    char buf[400];
    // The count of integer digits of |v| (0 below 1) decides how many decimals make up 15
    // significant digits, with at least scale+1 so the dropped digit is printed.
    const int inteiros = std::abs(v) >= 1 ? static_cast<int>(std::floor(std::log10(std::abs(v)))) + 1 : 0;
    const int decimais = std::clamp(15 - inteiros, scale + 1, 20);
    // The text is of |v|, and copysign restores the sign afterwards, so -8.995 rounds away from
    // zero to -9.00.
    const auto fim = std::to_chars(buf, buf + sizeof buf, std::abs(v), std::chars_format::fixed, decimais).ptr;
    const char* ponto = std::find(buf, fim, '.');
    const char* digito = ponto + 1 + scale;  // the first digit the scale drops
    // Worked case 8.995 at scale 2: x is 899.4999…, near a half; 14 decimals print
    // "8.99500000000000", the digit after two decimals is '5', so 899 + 1 over 100 gives 9.00.
    const bool acima = ponto != fim && digito < fim && *digito >= '5';
    // Since ax lies next to n + 0.5, floor(ax) is n, and 1 is added only when the dropped digit is
    // 5 or more.
    return std::copysign(std::floor(ax) + (acima ? 1.0 : 0.0), v) / f;
}

// A cursor over date text: every value of a run passes here, so no regular expressions.
struct Scan {
    // A view only: the text it looks at must outlive the Scan, which is why callers build it from
    // their own trimmed text.
    QStringView t;
    qsizetype i = 0;
    bool end() const { return i >= t.size(); }
    bool digit() const { return !end() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); }
    // Between min and max digits; false when fewer.
    bool number(int minDigits, int maxDigits, int& out) {
        // Reads at most maxDigits digits and leaves i after them; out is set even on failure.
        // number(2, 2, …) on "7:" reads one digit and returns false.
        int n = 0, v = 0;
        while (n < maxDigits && digit()) { v = v * 10 + (t[i].unicode() - '0'); ++i; ++n; }
        out = v;
        return n >= minDigits;
    }
    bool take(char c) {
        // Consumes c only when it is the next character, so a failed take leaves the cursor where
        // it was.
        if (end() || t[i] != QLatin1Char(c)) return false;
        ++i;
        return true;
    }
    bool takeAny(const char* cs) {
        // The first character of cs found at the cursor is consumed, so separators may be mixed:
        // "01-02/2024" is accepted.
        for (; *cs; ++cs)
            if (take(*cs)) return true;
        return false;
    }
    bool spaces() {
        // True only when at least one blank was consumed, which parseNumericDate requires between
        // date and time.
        const qsizetype from = i;
        while (!end() && t[i].isSpace()) ++i;
        return i > from;
    }
    // [:SS[.fff]] after HH:MM
    bool seconds(DateParts& p) {
        // No ':' means no seconds, and p.s keeps the value it had.
        if (!take(':')) return true;
        if (!number(2, 2, p.s)) return false;
        if (take('.')) {
            // Fraction digits are read one at a time and thrown away, in any number; a '.' with no
            // digit after it fails.
            int ignored = 0;
            if (!digit()) return false;
            while (digit()) number(1, 1, ignored);
        }
        return true;
    }
};

// Day, month and year of 'dd/mm/yyyy'-like text in the given field order ("dmy" or "mdy"),
// optionally followed by blanks and H:MM[:SS[.fff]].
bool parseNumericDate(const String& text, const char* order, DateParts& out) {
    // Day and month take one or two digits, the year exactly four; "5/3/2024" and "05.03.2024
    // 9:05:30.123" both parse.
    Scan sc{QStringView(text).trimmed()};
    int a = 0, b = 0;
    DateParts p;
    if (!sc.number(1, 2, a) || !sc.takeAny("/.-") || !sc.number(1, 2, b) || !sc.takeAny("/.-") || !sc.number(4, 4, p.y)) return false;
    if (!sc.end()) {
        // The time needs blanks before it, an hour of one or two digits, minutes of two digits,
        // then optional seconds.
        if (!sc.spaces() || !sc.number(1, 2, p.h) || !sc.take(':') || !sc.number(2, 2, p.mi) || !sc.seconds(p)) return false;
        p.hasTime = true;
    }
    // Anything left over, such as a trailing letter, rejects the whole text.
    if (!sc.end()) return false;
    // With "dmy", "05/03/2024" gives day 5 and month 3; with "mdy" it gives month 5 and day 3.
    // Nothing is range-checked here, so callers follow with ValidDate.
    p.d = order[0] == 'd' ? a : b;
    p.m = order[0] == 'd' ? b : a;
    out = p;
    return true;
}

}  // namespace

String Value::toText() const {
    switch (kind) {
    case Int: return QString::number(i);
    case Real: {
        // Whole reals below 1e15 keep a ".0", so 3.0 becomes "3.0"; others use 15 significant
        // digits, so 2.5 stays "2.5" and 1e20 becomes "1e+20".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d)) + QStringLiteral(".0");
        return QString::number(d, 'g', 15);
    }
    case Text: return s;
    default: return String();
    }
}

// The first substring that matches decides the kind, and DATETIME is tested before DATE.
// "VARCHAR(50)" gives Text of length 50, "CHAR(10)" fixed text, "DECIMAL(10,2)" Numeric with
// precision 10 and scale 2, "MONEY" scale 4; an unmatched type keeps ColumnType's defaults.
ColumnType ParseDeclType(const String& declType) {
    ColumnType t;
    const String u = declType.toUpper();
    // Captures the first "(n)" or "(n, m)" of the upper-cased type.
    static const QRegularExpression args(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const auto m = args.match(u);
    if (u.contains(QStringLiteral("INT"))) t.kind = ColumnType::Integer;
    else if (u.contains(QStringLiteral("CHAR")) || u.contains(QStringLiteral("CLOB")) || u.contains(QStringLiteral("TEXT"))) {
        t.kind = ColumnType::Text;
        if (m.hasMatch()) t.length = m.captured(1).toInt();
        // Only a type starting with CHAR and without VAR is fixed, so "NCHAR(10)" is not.
        t.fixed = !u.contains(QStringLiteral("VAR")) && u.startsWith(QStringLiteral("CHAR"));
    } else if (u.contains(QStringLiteral("DATETIME")) || u.contains(QStringLiteral("TIMESTAMP"))) t.kind = ColumnType::DateTime;
    else if (u.contains(QStringLiteral("DATE"))) t.kind = ColumnType::Date;
    else if (u.contains(QStringLiteral("REAL")) || u.contains(QStringLiteral("FLOA")) || u.contains(QStringLiteral("DOUB")) ||
             u.contains(QStringLiteral("NUM")) || u.contains(QStringLiteral("DEC")) || u.contains(QStringLiteral("MONEY"))) {
        t.kind = ColumnType::Numeric;
        // With one argument the scale is 0: "NUMERIC(10)" and "FLOAT(53)" both get scale 0.
        if (m.hasMatch()) t.scale = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
        else if (u.contains(QStringLiteral("MONEY"))) t.scale = 4;  // money and smallmoney keep 4 decimals
        // Only the exact types count decimal digits; FLOAT(n) counts bits.
        if (m.hasMatch() && (u.startsWith(QStringLiteral("NUM")) || u.startsWith(QStringLiteral("DEC"))))
            t.precision = m.captured(1).toInt();
    }
    return t;
}

bool ValidDate(const DateParts& p) {
    // The month is range-checked before daysInMonth indexes its table, thanks to the
    // short-circuit; 2023-02-29 fails on the day.
    return p.y >= 1 && p.y <= 9999 && p.m >= 1 && p.m <= 12 && p.d >= 1 && p.d <= daysInMonth(p.y, p.m) &&
           p.h >= 0 && p.h < 24 && p.mi >= 0 && p.mi < 60 && p.s >= 0 && p.s < 60;
}

bool ParseIsoDate(const String& text, DateParts& out) { return ParseIsoDate(QStringView(text), out); }

bool ParseIsoDate(QStringView text, DateParts& out) {
    Scan sc{text.trimmed()};
    DateParts p;
    // Month and day need exactly two digits, so "2024-3-5" is rejected.
    if (!sc.number(4, 4, p.y) || !sc.take('-') || !sc.number(2, 2, p.m) || !sc.take('-') || !sc.number(2, 2, p.d)) return false;
    if (!sc.end()) {
        // One space or 'T' separates date and time: "2024-03-05T14:30" parses with hasTime set.
        if (!sc.takeAny(" T") || !sc.number(2, 2, p.h) || !sc.take(':') || !sc.number(2, 2, p.mi) || !sc.seconds(p)) return false;
        p.hasTime = true;
    }
    // out is written only on success.
    if (!sc.end() || !ValidDate(p)) return false;
    out = p;
    return true;
}

// Assumes the ranges ValidDate checks; a field with more digits than its width keeps only its low
// digits.
String FormatIso(const DateParts& p, bool withTime) {
    char16_t b[19];
    auto put = [&](int at, int value, int digits) {
        // Writes digits right to left into their slot, dividing by ten each step.
        for (int k = digits - 1; k >= 0; --k, value /= 10) b[at + k] = char16_t(u'0' + value % 10);
    };
    put(0, p.y, 4);
    b[4] = u'-';
    put(5, p.m, 2);
    b[7] = u'-';
    put(8, p.d, 2);
    if (withTime) {
        b[10] = u' ';
        put(11, p.h, 2);
        b[13] = u':';
        put(14, p.mi, 2);
        b[16] = u':';
        put(17, p.s, 2);
    }
    // Ten characters give "2024-03-05"; nineteen give "2024-03-05 14:30:00".
    return String(reinterpret_cast<const QChar*>(b), withTime ? 19 : 10);
}

namespace {

// Text into a date column, by each server's implicit conversion rules.
Value implicitDate(const Value& v, Dialect dialect, bool dateOnly) {
    // A number can never become a date here; each dialect raises its own clash message.
    if (v.isNumber()) {
        if (dialect == Dialect::Oracle) fail(QStringLiteral("ORA-00932: inconsistent datatypes: expected DATE got NUMBER"));
        fail(QStringLiteral("Operand type clash: int is incompatible with date"));
    }
    // Null never reaches here, as ConvertForColumn returns it first.
    const String t = v.s.trimmed();
    DateParts p;
    bool ok = ParseIsoDate(t, p);
    if (!ok) {
        if (dialect == Dialect::Oracle) {
            // The session's date format is DD/MM/YYYY.
            if (!parseNumericDate(t, "dmy", p)) fail(QStringLiteral("ORA-01861: literal does not match format string"));
            // The month is checked before ValidDate so a bad month gets ORA-01843 rather than the
            // day-of-month error.
            if (p.m < 1 || p.m > 12) fail(QStringLiteral("ORA-01843: not a valid month"));
            if (!ValidDate(p)) fail(QStringLiteral("ORA-01847: day of month must be between 1 and last day of month"));
            ok = true;
        } else {
            // Compact form: "20240305" is 5 March 2024.
            static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
            const auto m = compact.match(t);
            if (m.hasMatch()) {
                p.y = m.captured(1).toInt();
                p.m = m.captured(2).toInt();
                p.d = m.captured(3).toInt();
                ok = ValidDate(p);
            } else if (t.isEmpty()) {
                // Blank text becomes 1900-01-01 outside Dialect::Oracle.
                p = DateParts{1900, 1, 1};
                ok = true;
            } else {
                ok = parseNumericDate(t, "mdy", p) && ValidDate(p);  // us_english: month first
            }
            if (!ok) fail(QStringLiteral("Conversion failed when converting date and/or time from character string."));
        }
    }
    // Dialect::SqlServer always writes a datetime column with its time, midnight as "00:00:00",
    // and a date column without it.
    if (dialect == Dialect::SqlServer) return Value::text(FormatIso(p, !dateOnly));
    // Other dialects add the time only when it is not midnight: "2024-03-05 00:00" is stored as
    // "2024-03-05".
    return Value::text(FormatIso(p, p.hasTime && (p.h || p.mi || p.s)));
}

Value implicitNumber(const Value& v, const ColumnType& type, Dialect dialect, const String& column) {
    Value n = v;
    if (v.kind == Value::Text) {
        // Blank text into an integer column is 0 under Dialect::SqlServer.
        if (dialect == Dialect::SqlServer && v.s.trimmed().isEmpty() && type.kind == ColumnType::Integer)
            return Value::integer(0);
        if (!parseNumber(v.s, n)) {
            if (dialect == Dialect::Oracle) fail(QStringLiteral("ORA-01722: invalid number"));
            if (type.kind == ColumnType::Integer)
                fail(QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.").arg(v.s));
            fail(QStringLiteral("Error converting data type varchar to numeric."));
        }
    }
    Q_UNUSED(column);
    // Beyond the range of a 64-bit integer a whole number stays a real.
    const auto whole = [](double r) { return std::abs(r) < 9.2e18 ? Value::integer(qint64(r)) : Value::real(r); };
    if (type.kind == ColumnType::Integer) {
        // Dialect::Oracle rounds half away from zero (2.5 gives 3), the others truncate toward
        // zero (2.9 gives 2, -2.9 gives -2).
        if (n.kind == Value::Real) return whole(dialect == Dialect::Oracle ? std::round(n.d) : std::trunc(n.d));
        return n;
    }
    // A negative scale leaves the number as parsed.
    if (type.scale < 0) return n;
    const double r = roundTo(n.number(), type.scale);
    // The digits left of the point, after rounding to the scale, must fit the precision.
    if (type.precision > 0 && !(std::abs(r) < std::pow(10.0, type.precision - type.scale))) {
        if (dialect == Dialect::Oracle) fail(QStringLiteral("ORA-01438: value larger than specified precision allowed for this column"));
        fail(QStringLiteral("Arithmetic overflow error converting %1 to data type numeric.")
                 .arg(v.kind == Value::Text ? QStringLiteral("varchar") : QStringLiteral("numeric")));
    }
    // Scale 0 yields an integer: NUMERIC(10) given 2.5 stores 3.
    return type.scale == 0 ? whole(r) : Value::real(r);
}

}  // namespace

Value ConvertForColumn(const Value& v, const ColumnType& type, Dialect dialect, const String& column) {
    if (v.isNull()) return v;
    // Under Dialect::Oracle empty text is NULL for every column type, before the type is looked
    // at.
    if (dialect == Dialect::Oracle && v.kind == Value::Text && v.s.isEmpty()) return Value::null();
    switch (type.kind) {
    case ColumnType::Integer:
    case ColumnType::Numeric:
        return implicitNumber(v, type, dialect, column);
    case ColumnType::Date:
    case ColumnType::DateTime:
        return implicitDate(v, dialect, type.kind == ColumnType::Date);
    case ColumnType::Text: {
        // Any value is turned to text first, so real 3.0 is stored as "3.0".
        const String t = v.toText();
        // A negative length means no limit; a longer value fails rather than being cut, unlike
        // TsqlConvert.
        if (type.length >= 0 && t.size() > type.length) {
            if (dialect == Dialect::Oracle)
                fail(QStringLiteral("ORA-12899: value too large for column \"%1\" (actual: %2, maximum: %3)")
                         .arg(column.toUpper()).arg(t.size()).arg(type.length));
            fail(QStringLiteral("String or binary data would be truncated in column '%1'.").arg(column));
        }
        return Value::text(t);
    }
    default:
        // Other kinds pass through unchanged.
        return v;
    }
}

Value OracleToDate(const Value& v, const String& format) {
    // Null or empty text gives NULL. Elements absent from the format default to year 1, month 1,
    // day 1.
    if (v.isNull() || (v.kind == Value::Text && v.s.isEmpty())) return Value::null();
    const String in = v.toText().trimmed();
    const String fmt = format.toUpper();
    DateParts p{1, 1, 1};
    int i = 0, f = 0;
    // Fewer digits than the maximum are accepted, so "5/3/2024" matches "DD/MM/YYYY"; no digit at
    // all raises ORA-01858.
    auto readNum = [&](int maxDigits, int& out) {
        int digits = 0, val = 0;
        while (i < in.size() && digits < maxDigits && in[i].isDigit()) { val = val * 10 + in[i].digitValue(); ++i; ++digits; }
        if (digits == 0) fail(QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"));
        out = val;
    };
    while (f < fmt.size()) {
        // Input running out before the format does raises ORA-01840.
        if (i >= in.size()) fail(QStringLiteral("ORA-01840: input value not long enough for date format"));
        const String rest = fmt.mid(f);
        // Longer elements are tried first, so YYYY is not read as two YY and HH24 not as HH.
        if (rest.startsWith(QStringLiteral("YYYY"))) { readNum(4, p.y); f += 4; }
        else if (rest.startsWith(QStringLiteral("YY"))) { readNum(2, p.y); p.y += 2000; f += 2; }
        else if (rest.startsWith(QStringLiteral("MM"))) { readNum(2, p.m); f += 2; }
        else if (rest.startsWith(QStringLiteral("DD"))) { readNum(2, p.d); f += 2; }
        else if (rest.startsWith(QStringLiteral("HH24"))) { readNum(2, p.h); p.hasTime = true; f += 4; }
        else if (rest.startsWith(QStringLiteral("HH"))) { readNum(2, p.h); p.hasTime = true; f += 2; }
        else if (rest.startsWith(QStringLiteral("MI"))) { readNum(2, p.mi); p.hasTime = true; f += 2; }
        else if (rest.startsWith(QStringLiteral("SS"))) { readNum(2, p.s); p.hasTime = true; f += 2; }
        else if (!fmt[f].isLetterOrNumber()) {
            if (in[i].isLetterOrNumber()) fail(QStringLiteral("ORA-01861: literal does not match format string"));
            ++i;
            ++f;
        } else fail(QStringLiteral("ORA-01821: date format not recognized"));
    }
    if (i < in.size()) fail(QStringLiteral("ORA-01830: date format picture ends before converting entire input string"));
    // The month is checked before the day because daysInMonth indexes by month.
    if (p.m < 1 || p.m > 12) fail(QStringLiteral("ORA-01843: not a valid month"));
    if (p.d < 1 || p.d > daysInMonth(p.y, p.m)) fail(QStringLiteral("ORA-01847: day of month must be between 1 and last day of month"));
    if (p.h > 23) fail(QStringLiteral("ORA-01850: hour must be between 0 and 23"));
    if (p.mi > 59) fail(QStringLiteral("ORA-01851: minutes must be between 0 and 59"));
    if (p.s > 59) fail(QStringLiteral("ORA-01852: seconds must be between 0 and 59"));
    // The time is written only when it is not midnight.
    return Value::text(FormatIso(p, p.h || p.mi || p.s));
}

namespace {

// Writes p in the format elements of fmt (upper case) to out; other characters are
// copied from orig (the format as written). out.put(char16_t) receives each character.
template <class Out>
void formatDateInto(const DateParts& p, QStringView fmt, QStringView orig, Out& out) {
    // Digits are never cut: year 12345 at width 4 gives "12345"; a negative value goes through
    // padded.
    auto num = [&](int v, int width) {
        if (v < 0) {
            for (QChar c : padded(v, width)) out.put(c.unicode());
            return;
        }
        // Twelve slots hold every digit of an int.
        char16_t b[12];
        int n = 0;
        do { b[n++] = char16_t(u'0' + v % 10); v /= 10; } while (v);
        for (int k = n; k < width; ++k) out.put(u'0');
        while (n) out.put(b[--n]);
    };
    // Every row of a query formats its dates here: the elements are told apart by their
    // characters, not by a search per element.
    const qsizetype n = fmt.size();
    // Bounds-checked, so an element near the end of fmt never reads past it.
    auto at = [&](qsizetype f, const char* w) {
        for (qsizetype k = 0; w[k]; ++k)
            if (f + k >= n || fmt[f + k] != QLatin1Char(w[k])) return false;
        return true;
    };
    qsizetype f = 0;
    while (f < n) {
        if (at(f, "YYYY")) { num(p.y, 4); f += 4; }
        else if (at(f, "YY")) { num(p.y % 100, 2); f += 2; }
        else if (at(f, "MM")) { num(p.m, 2); f += 2; }
        else if (at(f, "DD")) { num(p.d, 2); f += 2; }
        else if (at(f, "HH24")) { num(p.h, 2); f += 4; }
        else if (at(f, "HH")) { num(p.h % 12 == 0 ? 12 : p.h % 12, 2); f += 2; }
        else if (at(f, "MI")) { num(p.mi, 2); f += 2; }
        else if (at(f, "SS")) { num(p.s, 2); f += 2; }
        else { out.put(orig[f].unicode()); ++f; }
    }
}

String formatDate(const DateParts& p, const String& format) {
    struct ToString {
        String s;
        void put(char16_t c) { s += QChar(c); }
    } out;
    const String fmt = format.toUpper();
    out.s.reserve(fmt.size() + 4);
    // Matching is on the upper-cased copy, so "dd/mm/yyyy" works and gives "05/03/2024" for 5
    // March 2024.
    formatDateInto(p, fmt, format, out);
    return out.s;
}

String oracleNumberText(const Value& v) {
    if (v.kind == Value::Int) return QString::number(v.i);
    // Reals get 15 significant digits with no leading zero: 0.5 gives ".5", -0.25 gives "-.25",
    // 3.0 gives "3".
    String s = QString::number(v.d, 'g', 15);
    if (s.startsWith(QStringLiteral("0."))) s = s.mid(1);
    else if (s.startsWith(QStringLiteral("-0."))) s = QLatin1Char('-') + s.mid(2);
    return s;
}

}  // namespace

Value OracleToChar(const Value& v, const String& format) {
    if (v.isNull()) return v;
    if (v.isNumber()) return Value::text(oracleNumberText(v));
    DateParts p;
    // Text that is not an ISO date, or any text when format is empty, is returned unchanged.
    if (!format.isEmpty() && ParseIsoDate(v.s, p)) return Value::text(formatDate(p, format));
    return v;
}

bool OracleToCharAscii(std::string_view value, std::string_view format, std::string& out) {
    constexpr std::size_t most = 64;
    // Returns false when it cannot handle the input, so the caller can take the String path; these
    // limits keep both inputs within the 64-slot stack buffers.
    if (format.empty() || value.size() > most || format.size() > most) return false;
    char16_t v[most], f[most], fu[most];
    for (std::size_t k = 0; k < value.size(); ++k) {
        if (static_cast<unsigned char>(value[k]) >= 0x80) return false;
        v[k] = char16_t(value[k]);
    }
    for (std::size_t k = 0; k < format.size(); ++k) {
        const char c = format[k];
        if (static_cast<unsigned char>(c) >= 0x80) return false;
        f[k] = char16_t(c);
        // fu is the upper-case copy matched for elements; f keeps the characters as written for
        // copying.
        fu[k] = char16_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    DateParts p;
    if (!ParseIsoDate(QStringView(v, qsizetype(value.size())), p)) {
        // This branch replaces out entirely, so the clear below is needed only on the date path.
        out.assign(value);  // not a date: the text as it is
        return true;
    }
    struct ToBytes {
        std::string& s;
        // Only digits, a '-' from padded, and format characters already checked to be below 0x80
        // reach here.
        void put(char16_t c) { s.push_back(char(c)); }  // ASCII: the format's own characters and digits
    } sink{out};
    out.clear();
    formatDateInto(p, QStringView(fu, qsizetype(format.size())), QStringView(f, qsizetype(format.size())), sink);
    return true;
}

Value TsqlConvert(const String& type, const Value& v, int style) {
    // The same few types come with every row: each is parsed once.
    thread_local QHash<String, ColumnType> parsed;
    auto it = parsed.constFind(type);
    if (it == parsed.constEnd()) {
        // Emptied whole at 1024 entries, which bounds its memory.
        if (parsed.size() >= 1024) parsed.clear();
        it = parsed.insert(String(type.constData(), type.size()), ParseDeclType(type));  // a deep copy: type may view a statement
    }
    return TsqlConvert(*it, v, style);
}

Value TsqlConvert(const ColumnType& t, const Value& v, int style) {
    if (v.isNull()) return v;
    switch (t.kind) {
    case ColumnType::Date:
    case ColumnType::DateTime: {
        // Numbers go to ConvertForColumn, which raises the type-clash error.
        if (v.isNumber()) return ConvertForColumn(v, t, Dialect::SqlServer, String());
        const String text = v.s.trimmed();
        DateParts p;
        bool ok = false;
        if (text.isEmpty()) { p = DateParts{1900, 1, 1}; ok = true; }
        else if (style == 103 || style == 3 || style == 104 || style == 105) ok = parseNumericDate(text, "dmy", p) && ValidDate(p);
        else if (style == 101 || style == 1) ok = parseNumericDate(text, "mdy", p) && ValidDate(p);
        if (!ok) return ConvertForColumn(Value::text(text), t, Dialect::SqlServer, String());
        // Date gives ten characters, DateTime nineteen.
        return Value::text(FormatIso(p, t.kind == ColumnType::DateTime));
    }
    case ColumnType::Text: {
        String out = v.toText();
        DateParts p;
        if (v.kind == Value::Text && ParseIsoDate(v.s, p)) {
            switch (style) {
            case 103: out = formatDate(p, QStringLiteral("DD/MM/YYYY")); break;
            case 101: out = formatDate(p, QStringLiteral("MM/DD/YYYY")); break;
            case 104: out = formatDate(p, QStringLiteral("DD.MM.YYYY")); break;
            case 105: out = formatDate(p, QStringLiteral("DD-MM-YYYY")); break;
            case 112: out = formatDate(p, QStringLiteral("YYYYMMDD")); break;
            // Other styles write ISO text, with the time whenever the input had one, even
            // midnight; style 112 above gives "20240305".
            default: out = FormatIso(p, p.hasTime); break;
            }
        }
        // Over-long text is cut here rather than failing as in ConvertForColumn.
        if (t.length >= 0 && out.size() > t.length) out = out.left(t.length);
        // Fixed types are padded with blanks: CHAR(5) given "ab" gives "ab   ".
        if (t.fixed && t.length > out.size()) out += String(t.length - out.size(), QLatin1Char(' '));
        return Value::text(out);
    }
    case ColumnType::Integer:
    case ColumnType::Numeric:
        // Numbers follow the Dialect::SqlServer column rules, errors included.
        return ConvertForColumn(v, t, Dialect::SqlServer, String());
    default:
        return v;
    }
}

}  // namespace ado::sql
