// Real servers through unixODBC.
#include "ado/Backend.h"
#include "ado/MensagensAdo.h"
#include "rtl/DateTimeParts.h"

#include <sql.h>
#include <sqlext.h>

#include <QDate>
#include <QDateTime>

namespace ado::detail {

using mensagens::Texto;

using rtl::String;
using rtl::Variant;

namespace {

// The buffers built by wide are read back and forth as UTF-16, so the build stops if SQLWCHAR is
// not two bytes wide.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC is expected with 16-bit SQLWCHAR");

// Copies the string's UTF-16 code units into a zero-filled vector one element longer than the
// text, so the result ends in a terminator and can be passed with SQL_NTS; for "abc" the vector
// holds 4 elements, the last one 0.
std::vector<SQLWCHAR> wide(const String& s) {
    std::vector<SQLWCHAR> w(s.size() + 1, 0);
    std::copy(s.utf16(), s.utf16() + s.size(), w.begin());
    return w;
}

// Reads the handle's diagnostic records 1 through 20, stopping at the first one SQLGetDiagRecW
// does not return, and formats each as "[state] message". Records whose state begins with 01 go to
// a separate list that is returned only when no other record was found. The lines are joined with
// CRLF, and an empty result means the driver gave no record at all.
String diagnostics(SQLSMALLINT type, SQLHANDLE h) {
    QStringList out, warnings;
    for (SQLSMALLINT i = 1; i <= 20; ++i) {
        SQLWCHAR state[6] = {0};
        SQLWCHAR msg[2048] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, h, i, state, &native, msg, SQLSMALLINT(std::size(msg)), &len);
        if (!SQL_SUCCEEDED(rc)) break;
        // fromUtf16 without a length reads up to the terminator, which the zero-filled buffers
        // guarantee.
        const String text = QString::fromUtf16(reinterpret_cast<const char16_t*>(msg));
        const String st = QString::fromUtf16(reinterpret_cast<const char16_t*>(state));
        // Warnings only tell the story when nothing else does ("Can't open lib ...").
        QStringList& lista = st.startsWith(QStringLiteral("01")) ? warnings : out;
        const String linha = QStringLiteral("[%1] %2").arg(st, text);
        if (!lista.contains(linha)) lista << linha;  // some drivers repeat a record
    }
    return (out.isEmpty() ? warnings : out).join(QStringLiteral("\r\n"));
}

class OdbcBackend final : public Backend {
public:
    // Allocates an ODBC 3 environment and a connection handle, sets the login timeout, and
    // connects with the given string without any driver dialog. On failure both handles are freed
    // before the exception leaves, because a constructor that throws never reaches the destructor.
    OdbcBackend(const String& cs, const OpenOptions& opts) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
            throw rtl::EOleException(Texto(mensagens::kOdbcNaoIniciou));
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        // A timeout of zero or less is passed as 0, and anything above 3600 seconds is capped at
        // one hour.
        const int login = ClampTimeout(opts.connectTimeout, 3600);
        SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(login)), 0);
        auto w = wide(cs);
        // The completed connection string the driver writes back is never read; the buffer is
        // there only because the call takes one.
        SQLWCHAR outBuf[1024];
        SQLSMALLINT outLen = 0;
        const SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, w.data(), SQL_NTS, outBuf, SQLSMALLINT(std::size(outBuf)),
                                               &outLen, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            // The driver's own text; the connection string (with its password) is never echoed.
            String msg = diagnostics(SQL_HANDLE_DBC, dbc_);
            // Diagnostics are read before release, because freeing the connection handle discards
            // its records.
            release();
            if (msg.isEmpty()) msg = Texto(mensagens::kOdbcNaoConectou);
            throw rtl::EOleException(msg);
        }
    }
    ~OdbcBackend() override { release(); }

    // Runs one SQL text on a fresh statement handle and walks every result the batch produces. The
    // first result with columns is fetched into res.data, and the row counts of the other results
    // are summed into rowsAffected. Errors from any result are collected and thrown together at
    // the end, after Guard has freed the handle.
    ExecResult execute(const String& sql, int timeoutSeconds) override {
        SQLHSTMT st = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st)))
            throw rtl::EOleException(diagnostics(SQL_HANDLE_DBC, dbc_));
        // Guard frees the statement handle on every exit, including the exception thrown at the
        // end.
        struct Guard { SQLHSTMT h; ~Guard() { SQLFreeHandle(SQL_HANDLE_STMT, h); } } guard{st};
        // Query timeouts of zero or less become 0, and larger ones are capped at 24 hours.
        const int t = ClampTimeout(timeoutSeconds, 24 * 3600);
        SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(t)), 0);
        auto w = wide(sql);
        ExecResult res;
        QStringList errors;
        SQLRETURN rc = SQLExecDirectW(st, w.data(), SQL_NTS);
        // Every result of the batch is drained, so an error in a later statement is never lost.
        for (int guardCount = 0; guardCount < 1000000; ++guardCount) {
            if (rc == SQL_INVALID_HANDLE) { errors << Texto(mensagens::kOdbcHandleInvalido); break; }
            if (rc == SQL_ERROR) {
                String d = diagnostics(SQL_HANDLE_STMT, st);
                if (d.isEmpty()) d = Texto(mensagens::kOdbcErroSemTexto);
                // A driver that keeps answering with the same error has nothing more to give.
                if (!errors.isEmpty() && errors.last() == d) break;
                errors << d;
            } else if (rc != SQL_NO_DATA) {
                SQLSMALLINT cols = 0;
                SQLNumResultCols(st, &cols);
                if (cols > 0) {
                    // Only the first result set of the batch is fetched. Later result sets are not
                    // read, and SQLMoreResults moves past their rows.
                    if (!res.hasResultSet) {
                        fetchAll(st, cols, res.data, errors);
                        res.hasResultSet = true;
                    }
                } else {
                    SQLLEN n = 0;
                    // Counts of zero or less are not added, which also covers the -1 that
                    // SQLRowCount gives when it cannot tell the count.
                    if (SQL_SUCCEEDED(SQLRowCount(st, &n)) && n > 0) res.rowsAffected += n;
                }
            }
            rc = SQLMoreResults(st);
            if (rc == SQL_NO_DATA) break;
        }
        if (!errors.isEmpty()) throw rtl::EOleException(errors.join(QStringLiteral("\r\n")));
        return res;
    }

    // Turning autocommit off makes the next statement open a transaction; commitTrans or
    // rollbackTrans ends it and turns autocommit back on.
    void beginTrans() override {
        check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    }
    void commitTrans() override { endTrans(SQL_COMMIT); }
    void rollbackTrans() override { endTrans(SQL_ROLLBACK); }

private:
    void check(SQLRETURN rc) {
        if (!SQL_SUCCEEDED(rc)) throw rtl::EOleException(diagnostics(SQL_HANDLE_DBC, dbc_));
    }
    // Autocommit is restored before SQLEndTran's result is checked, so a failed commit still
    // leaves the connection in autocommit mode while its error is thrown.
    void endTrans(SQLSMALLINT how) {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, how);
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        check(rc);
    }

    // Turns a cell's text into a typed value by its SQL type. Integer types become int64, and
    // DECIMAL or NUMERIC with scale 0 also become int64 when they parse as one, otherwise double.
    // Floating types become double, and dates and timestamps become the rtl date value. Text that
    // does not parse keeps its original string, so "12.5" in an INTEGER column stays "12.5".
    static Variant convert(const String& text, SQLSMALLINT type, SQLSMALLINT scale) {
        switch (type) {
        case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_BIT: {
            bool ok = false;
            const qlonglong v = text.toLongLong(&ok);
            return ok ? Variant(int64_t(v)) : Variant(text);
        }
        case SQL_DECIMAL: case SQL_NUMERIC: {
            bool ok = false;
            if (scale == 0) {
                const qlonglong v = text.toLongLong(&ok);
                if (ok) return Variant(int64_t(v));
            }
            const double d = text.toDouble(&ok);
            return ok ? Variant(d) : Variant(text);
        }
        case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: {
            bool ok = false;
            const double d = text.toDouble(&ok);
            return ok ? Variant(d) : Variant(text);
        }
        case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP: case SQL_DATE: case SQL_TIMESTAMP: {
            // Only the first 19 characters are parsed, so fractional seconds are dropped. A
            // date-only value fails this format and falls through to the date form on the next
            // line, at midnight.
            QDateTime dt = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid()) dt = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
            if (!dt.isValid()) return Variant(text);
            const QDate d = dt.date();
            const QTime tm = dt.time();
            return Variant::FromDate(rtl::CombineDateTime(rtl::EncodeDate(d.year(), d.month(), d.day()),
                                                          rtl::EncodeTime(tm.hour(), tm.minute(), tm.second(), 0)));
        }
        default:
            return Variant(text);
        }
    }

    // Describes each column first, recording its name, SQL type and scale, then fetches the rows
    // in order. Each cell is read as wide text through SQLGetData and passed to convert. A fetch
    // failure records its diagnostics and stops the rows, and the rows already read remain in out.
    void fetchAll(SQLHSTMT st, SQLSMALLINT cols, ResultSet& out, QStringList& errors) {
        std::vector<SQLSMALLINT> types(cols), scales(cols);
        for (SQLSMALLINT c = 1; c <= cols; ++c) {
            SQLWCHAR name[256] = {0};
            SQLSMALLINT nameLen = 0, type = 0, scale = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(st, c, name, SQLSMALLINT(std::size(name)), &nameLen, &type, &size, &scale, &nullable);
            out.columns << QString::fromUtf16(reinterpret_cast<const char16_t*>(name));
            types[c - 1] = type;
            scales[c - 1] = scale;
        }
        for (;;) {
            const SQLRETURN rc = SQLFetch(st);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) { errors << diagnostics(SQL_HANDLE_STMT, st); break; }
            for (SQLSMALLINT c = 1; c <= cols; ++c) {
                String text;
                bool isNull = false;
                SQLWCHAR buf[4096];
                // Long values arrive in pieces: the driver returns SQL_SUCCESS_WITH_INFO while
                // more data remains and SQL_SUCCESS with the last piece, so pieces are appended
                // until then.
                for (;;) {
                    SQLLEN ind = 0;
                    const SQLRETURN g = SQLGetData(st, c, SQL_C_WCHAR, buf, sizeof(buf), &ind);
                    if (g == SQL_NO_DATA) break;
                    if (!SQL_SUCCEEDED(g)) { errors << diagnostics(SQL_HANDLE_STMT, st); break; }
                    if (ind == SQL_NULL_DATA) { isNull = true; break; }
                    // One element is kept for the terminator the driver writes, so a full piece
                    // holds 4095 characters. When ind is SQL_NO_TOTAL or exceeds that, the piece
                    // is taken as full; otherwise ind is a byte count and is halved, so 20 bytes
                    // gives 10 characters.
                    const qsizetype maxChars = qsizetype(std::size(buf)) - 1;
                    const qsizetype got = (ind == SQL_NO_TOTAL || ind / qsizetype(sizeof(SQLWCHAR)) > maxChars)
                                              ? maxChars : ind / qsizetype(sizeof(SQLWCHAR));
                    text += QString::fromUtf16(reinterpret_cast<const char16_t*>(buf), got);
                    if (g == SQL_SUCCESS) break;
                }
                if (isNull) out.addNull();
                else out.addVariant(convert(text, types[c - 1], scales[c - 1]));
            }
        }
    }

    // Disconnects and frees the connection before the environment that owns it. Each handle is
    // reset to null, so a later call skips what is already freed.
    void release() {
        if (dbc_) {
            SQLDisconnect(dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            dbc_ = SQL_NULL_HDBC;
        }
        if (env_) {
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
            env_ = SQL_NULL_HENV;
        }
    }

    // Both handles start null, so release can tell which of them were allocated.
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

}  // namespace

// A failed connection surfaces here as the constructor's EOleException.
std::unique_ptr<Backend> OpenOdbc(const String& cs, const OpenOptions& opts) {
    return std::make_unique<OdbcBackend>(cs, opts);
}

}  // namespace ado::detail
