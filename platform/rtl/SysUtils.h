// Run-time library: strings, exceptions, process formats and conversions.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <string>
#include <cstdint>
#include <optional>

namespace rtl {

using String = QString;
using TDateTime = double;  // days since 30/12/1899, fraction = time of day

// ---------------------------------------------------------------- exceptions

class Exception : public std::exception {
public:
    explicit Exception(const String& message = String()) : Message(message) {}
    ~Exception() override = default;

    String Message;

    virtual String ClassName() const { return QStringLiteral("Exception"); }
    // True when this class or one of its ancestors has the given name.
    virtual bool InheritsFrom(const String& name) const;
    const char* what() const noexcept override;

protected:
    virtual QStringList ancestry() const { return {QStringLiteral("Exception")}; }

private:
    mutable std::string what_;
};

#define RTL_EXCEPTION_CLASS(Name, Base)                                        \
    class Name : public Base {                                                 \
    public:                                                                    \
        using base_type = Base;                                                \
        using base_type::base_type;                                            \
        ::rtl::String ClassName() const override { return QStringLiteral(#Name); } \
    protected:                                                                 \
        QStringList ancestry() const override {                                \
            QStringList l = base_type::ancestry();                                  \
            l.prepend(QStringLiteral(#Name));                                  \
            return l;                                                          \
        }                                                                      \
    };

// The silent abort: application handling shows nothing for it.
RTL_EXCEPTION_CLASS(EAbort, Exception)
RTL_EXCEPTION_CLASS(EConvertError, Exception)
RTL_EXCEPTION_CLASS(EInOutError, Exception)
RTL_EXCEPTION_CLASS(EVariantError, Exception)
RTL_EXCEPTION_CLASS(EListError, Exception)
RTL_EXCEPTION_CLASS(EStreamError, Exception)
RTL_EXCEPTION_CLASS(EInvalidOperation, Exception)
RTL_EXCEPTION_CLASS(EComponentError, Exception)
RTL_EXCEPTION_CLASS(EPropertyError, Exception)
RTL_EXCEPTION_CLASS(EDatabaseError, Exception)
RTL_EXCEPTION_CLASS(EOleException, Exception)
RTL_EXCEPTION_CLASS(EOSError, Exception)

[[noreturn]] void Abort();

// --------------------------------------------------------- process formats

struct TFormatSettings {
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    String ShortDateFormat = QStringLiteral("m/d/yyyy");
    String LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    String ShortTimeFormat = QStringLiteral("hh:nn");
    String LongTimeFormat = QStringLiteral("hh:nn:ss");
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    String TimeAMString = QStringLiteral("AM");
    String TimePMString = QStringLiteral("PM");
};

// The process-wide settings read by every conversion.
TFormatSettings& FormatSettings();
// Restores the system defaults (tests use it to start from a known state).
void ResetFormatSettings();

// ------------------------------------------------------------ conversions

String IntToStr(int64_t value);
// Pascal integer parse: leading blanks, a sign and a "$" or "0x" hex prefix.
bool TryStrToInt(const String& text, int& value);
bool TryStrToInt64(const String& text, int64_t& value);
int StrToInt(const String& text);          // raises EConvertError
int StrToIntDef(const String& text, int def);

// General float format with 15 significant digits and the process decimal separator.
String FloatToStr(double value);
String FloatToStr(double value, const TFormatSettings& fs);
// Fixed format with the given decimals, no thousands separator.
String FloatToStrFixed(double value, int decimals);
bool TryStrToFloat(const String& text, double& value);
// The same with the given separators instead of the process-wide ones.
bool TryStrToFloat(const String& text, double& value, const TFormatSettings& fs);
double StrToFloat(const String& text);     // raises EConvertError
// Delphi FormatFloat subset: "0", "#", ".", ",", literal text.
String FormatFloat(const String& format, double value);
String FormatFloat(const String& format, double value, const TFormatSettings& fs);

// Dates
TDateTime EncodeDate(int year, int month, int day);      // raises EConvertError
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// Dates from 1/1/0001 up to the end of 31/12/9999.
constexpr TDateTime MinDateTime = -693593.0;
constexpr TDateTime MaxDateTime = 2958466.0;  // excluded: 1/1/10000
// Finite and within the range above.
bool IsValidDateTime(TDateTime dt);
// Both raise EConvertError for a value IsValidDateTime refuses (and so do
// the texts made from dates).
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
bool IsLeapYear(int year);
String FormatDateTime(const String& format, TDateTime dt);
String FormatDateTime(const String& format, TDateTime dt, const TFormatSettings& fs);
String DateToStr(TDateTime dt);
String TimeToStr(TDateTime dt);
String DateTimeToStr(TDateTime dt);
bool TryStrToDate(const String& text, TDateTime& out);
TDateTime StrToDate(const String& text);   // raises EConvertError

// Now, Date and Time read the injectable clock (rtl/Clock.h).
TDateTime Now();
TDateTime Date();
TDateTime Time();

// ------------------------------------------------------------ text helpers

String UpperCase(const String& s);   // ASCII only
String LowerCase(const String& s);   // ASCII only
String AnsiUpperCase(const String& s);
String AnsiLowerCase(const String& s);
String Trim(const String& s);        // chars <= ' '
String QuotedStr(const String& s);   // 'O''Brien'
String StringOfChar(QChar c, int count);
int Pos(const String& sub, const String& s);     // 1-based, 0 when absent
String Copy(const String& s, int index, int count);  // 1-based

// ------------------------------------------------------------ files

String IncludeTrailingPathDelimiter(const String& path);
String ExtractFilePath(const String& fileName);   // with trailing delimiter
String ExtractFileName(const String& fileName);
String ExtractFileExt(const String& fileName);
String ChangeFileExt(const String& fileName, const String& ext);
bool FileExists(const String& fileName);
bool DirectoryExists(const String& dir);
bool DeleteFile(const String& fileName);
// The whole content of a file, read with a handful of system calls (settings and link
// files are read before every connection); nothing when it cannot be opened or read,
// with errno telling why.
std::optional<QByteArray> ReadFileBytes(const String& fileName);
// Full name of the running program file, and its folder with trailing "/".
// The status the program ends with (0 unless something asked for another);
// the program's entry returns it.
extern int ExitCode;
String ApplicationExeName();
String ApplicationFolder();
// Tests and the program entry may fix the program file name.
void SetApplicationExeName(const String& fullName);
// Called first by the program entry: freed memory stays in the process for the
// next dataset or batch instead of going back to the system after each one.
void KeepFreedMemory();

}  // namespace rtl
