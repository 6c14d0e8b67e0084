// Values and type rules of the two emulated servers: implicit conversions on insert,
// dates in their text forms, to_date/to_char and CONVERT.
#pragma once

#include "rtl/SysUtils.h"

#include <string>
#include <string_view>

namespace ado::sql {

enum class Dialect { Oracle, SqlServer };

struct Value {
    enum Kind { Null, Int, Real, Text } kind = Null;
    qint64 i = 0;
    double d = 0;
    rtl::String s;

    static Value null() { return {}; }
    static Value integer(qint64 v) { Value x; x.kind = Int; x.i = v; return x; }
    static Value real(double v) { Value x; x.kind = Real; x.d = v; return x; }
    static Value text(const rtl::String& v) { Value x; x.kind = Text; x.s = v; return x; }
    bool isNull() const { return kind == Null; }
    bool isNumber() const { return kind == Int || kind == Real; }
    double number() const { return kind == Int ? double(i) : d; }
    rtl::String toText() const;  // numbers as the engine writes them
};

// A column's declared type, as far as conversions care.
struct ColumnType {
    enum Kind { Other, Integer, Numeric, Text, Date, DateTime } kind = Other;
    int precision = -1;  // NUMBER(p,s), DECIMAL(p,s): p digits in all; -1 when not given
    int scale = -1;   // NUMERIC(p,s): s; -1 when not given
    int length = -1;  // VARCHAR(n): n; -1 when not given
    bool fixed = false;  // CHAR(n)
};
ColumnType ParseDeclType(const rtl::String& declType);

struct DateParts {
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    bool hasTime = false;
};
bool ValidDate(const DateParts& p);
// 'YYYY-MM-DD', 'YYYY-MM-DD HH:MM[:SS[.fff]]' or with a 'T'.
bool ParseIsoDate(const rtl::String& text, DateParts& out);
bool ParseIsoDate(QStringView text, DateParts& out);
rtl::String FormatIso(const DateParts& p, bool withTime);

// The value stored into a column of the given type, or an error as the server words it.
Value ConvertForColumn(const Value& v, const ColumnType& type, Dialect dialect, const rtl::String& column);

// Oracle to_date / to_char with the format elements DD MM YYYY YY HH24 HH MI SS.
Value OracleToDate(const Value& v, const rtl::String& format);
Value OracleToChar(const Value& v, const rtl::String& format);
// OracleToChar of a text value with a text format, both in UTF-8, on the bytes: the result
// in out, or false when either is not plain ASCII (or too long) and OracleToChar must decide.
bool OracleToCharAscii(std::string_view value, std::string_view format, std::string& out);

// T-SQL CONVERT(type, value [, style]).
Value TsqlConvert(const rtl::String& type, const Value& v, int style);
Value TsqlConvert(const ColumnType& type, const Value& v, int style);  // the type already parsed

}  // namespace ado::sql
