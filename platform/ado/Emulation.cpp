// The embedded emulation: an ERP (Oracle) or portal (SQL Server) database kept in a
// SQLite file, with the SQL of each dialect translated token by token.
//
// Dialect rules kept here:
// - Oracle: one statement per command, or an anonymous "begin ... end;" block that is
//   atomic (an unhandled error rolls back every statement of the block, as Oracle does).
// - T-SQL: a batch of statements, with or without ";" between them. A failing statement
//   stops the batch and raises; the statements before it stay committed (each runs in
//   autocommit) unless the connection is inside BeginTrans. Real servers may carry on
//   after some statement-level errors; stopping keeps a half-done batch visible at once.
#include "ado/Backend.h"
#include "ado/MensagensAdo.h"
#include "ado/SqlLexer.h"
#include "ado/SqlValues.h"

#include "rtl/Clock.h"
#include "rtl/DateTimeParts.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <array>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ado::detail {

using mensagens::Texto;

using rtl::String;
using rtl::Variant;
using namespace ado::sql;

namespace {

[[noreturn]] void fail(const String& msg) { throw rtl::EOleException(msg); }

QByteArray utf8(const String& s) { return s.toUtf8(); }

Value fromSqlite(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Value::real(sqlite3_value_double(v));
    case SQLITE_NULL: return Value::null();
    default: return Value::text(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    }
}

void toSqlite(sqlite3_context* ctx, const Value& v) {
    switch (v.kind) {
    case Value::Null: sqlite3_result_null(ctx); break;
    case Value::Int: sqlite3_result_int64(ctx, v.i); break;
    case Value::Real: sqlite3_result_double(ctx, v.d); break;
    case Value::Text: {
        const QByteArray b = utf8(v.s);
        sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    }
}

// Wraps a scalar function so that our exceptions become SQLite errors.
template <class F>
void guarded(sqlite3_context* ctx, F&& f) {
    try {
        toSqlite(ctx, f());
    } catch (const rtl::Exception& e) {
        const QByteArray b = utf8(e.Message);
        sqlite3_result_error(ctx, b.constData(), b.size());
    }
}

// Declared types repeat on every row and every value: each is parsed once.
const ColumnType& declType(const String& decl) {
    thread_local QHash<String, ColumnType> parsed;
    auto it = parsed.constFind(decl);
    if (it == parsed.constEnd()) it = parsed.insert(decl, ParseDeclType(decl));
    return *it;
}

Dialect dialectOf(sqlite3_context* ctx) { return *static_cast<Dialect*>(sqlite3_user_data(ctx)); }

// The clock as the current command reads it (see Emulation::now).
String commandNow(sqlite3_context* ctx);

void fnNow(sqlite3_context* ctx, int, sqlite3_value**) {
    guarded(ctx, [ctx] { return Value::text(commandNow(ctx)); });
}
void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        return OracleToDate(fromSqlite(argv[0]), argc > 1 ? fromSqlite(argv[1]).toText() : QStringLiteral("DD/MM/YYYY"));
    });
}
void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A date column formatted on every row of a query: done on the engine's bytes.
    if (argc == 2 && sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        thread_local std::string out;
        const auto bytes = [](sqlite3_value* v) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
            return std::string_view(t, std::size_t(sqlite3_value_bytes(v)));
        };
        if (OracleToCharAscii(bytes(argv[0]), bytes(argv[1]), out)) {
            sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
            return;
        }
    }
    guarded(ctx, [&] { return OracleToChar(fromSqlite(argv[0]), argc > 1 ? fromSqlite(argv[1]).toText() : String()); });
}
void fnConvert(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        const int style = argc > 2 ? int(fromSqlite(argv[2]).number()) : 0;
        return TsqlConvert(fromSqlite(argv[0]).toText(), fromSqlite(argv[1]), style);
    });
}
// ox_conv(value, declared type, column): the implicit conversion of a value stored into a column.
// The type and the column are constants of the statement: read once per prepared statement.
struct ConvTarget {
    ColumnType type;
    String column;
};
void fnConv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto* target = static_cast<ConvTarget*>(sqlite3_get_auxdata(ctx, 1));
    ConvTarget local;
    if (!target) {
        local = {declType(fromSqlite(argv[1]).toText()), fromSqlite(argv[2]).toText()};
        target = new ConvTarget(local);
        // Freed at once, and not kept, when the argument is not a constant.
        sqlite3_set_auxdata(ctx, 1, target, [](void* p) { delete static_cast<ConvTarget*>(p); });
        target = static_cast<ConvTarget*>(sqlite3_get_auxdata(ctx, 1));
        if (!target) target = &local;
    }
    guarded(ctx, [&] { return ConvertForColumn(fromSqlite(argv[0]), target->type, dialectOf(ctx), target->column); });
}

// Statements of a batch are handed on as spans of the command's token list, not copies.
TokenSpan spanOf(const Tokens& t) { return TokenSpan(t.constData(), std::size_t(t.size())); }
Tokens copyOf(TokenSpan t) { return Tokens(t.begin(), t.end()); }

bool isKeyword(const Token& t) {
    static const char* const kw[] = {"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "ON", "SET", "VALUES",
                                     "GROUP", "ORDER", "HAVING", "UNION", "SELECT", "OUTER", "AS", "USING", "WITH"};
    for (const char* k : kw)
        if (t.isWord(k)) return true;
    return false;
}

struct ColumnInfo {
    String name;
    String declType;
};

struct TableRef {
    String schema, table, alias;
};

// Reads "name" or "schema.name" at i; returns the index after it, or -1.
int readName(const Tokens& t, int i, QStringList& parts) {
    parts.clear();
    if (i >= t.size() || !t[i].isName()) return -1;
    parts << t[i].text;
    ++i;
    while (i + 1 < t.size() && t[i].isOp(".") && t[i + 1].isName()) {
        parts << t[i + 1].text;
        i += 2;
    }
    return i;
}

// A value the plan of a statement shape binds to one of its parameters.
struct Operand {
    int literal = -1;  // index of a literal of the statement, or -1 for the constant
    Value constant;
    bool negate = false;
};

struct Slot {
    enum Kind { Literal, NextVal, Now, Arithmetic, Convert, ToDate } kind = Literal;
    int literal = -1;        // Literal: which literal of the statement
    bool textLiteral = false;
    QStringList sequence;    // NextVal: schema (may be empty) and name
    std::vector<Operand> operands;  // Arithmetic: operands and operators; Convert/ToDate: arguments
    std::vector<char> ops;
    ColumnType convertTo;    // Convert: the target type, parsed once for the plan
    bool convert = false;    // passes through the implicit conversion of a column
    ColumnType type;
    String column;
};

// A statement shape translated once: its SQLite statement, prepared and kept, and what
// each parameter receives. Parameter ?N is params[N - 1].
struct Plan {
    sqlite3_stmt* stmt = nullptr;
    std::vector<Slot> params;
    std::vector<char> bound;  // per parameter: still in the prepared text (not folded into another slot)
    ~Plan() { sqlite3_finalize(stmt); }
};

bool typeWord(const Token& t) {
    static const char* const words[] = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "VARCHAR2", "NUMBER", "NUMERIC", "DECIMAL",
                                        "DEC", "FLOAT", "DATETIME2", "BINARY", "VARBINARY", "TIME", "DATETIMEOFFSET"};
    for (const char* w : words)
        if (t.isWord(w)) return true;
    return false;
}

// A number that is part of a type, as in CONVERT(char(10), ...) or NUMERIC(15,2).
bool typeArgument(TokenSpan t, std::size_t i) {
    if (i >= 2 && t[i - 1].isOp("(") && typeWord(t[i - 2])) return true;
    return i >= 4 && t[i - 1].isOp(",") && t[i - 2].kind == Tok::Number && t[i - 3].isOp("(") && typeWord(t[i - 4]);
}

// A numeric literal: an integer as SQLite reads it, or a real whose text is kept in s
// until the engine reads it (SQLite's reading of a long decimal may differ from the
// correctly rounded one in its last bit, and the emulation must store what it stored).
Value numberLiteral(const String& text) {
    // Most literals are short runs of digits: read here, without a conversion of the text.
    if (!text.isEmpty() && text.size() <= 18) {
        qint64 v = 0;
        bool digits = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9') { digits = false; break; }
            v = v * 10 + (u - u'0');
        }
        if (digits) return Value::integer(v);
    }
    bool ok = false;
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('E'))) {
        const qlonglong v = text.toLongLong(&ok);
        if (ok) return Value::integer(v);
    }
    Value v = Value::real(0);
    v.s = text;
    return v;
}

// SQLite's arithmetic on two numbers: integers stay integers unless they overflow,
// integer division truncates, division by zero gives NULL.
Value arithmetic(const Value& a, char op, const Value& b) {
    if (a.isNull() || b.isNull()) return Value::null();
    if (a.kind == Value::Int && b.kind == Value::Int) {
        qint64 r = 0;
        switch (op) {
        case '+': if (!__builtin_add_overflow(a.i, b.i, &r)) return Value::integer(r); break;
        case '-': if (!__builtin_sub_overflow(a.i, b.i, &r)) return Value::integer(r); break;
        case '*': if (!__builtin_mul_overflow(a.i, b.i, &r)) return Value::integer(r); break;
        default:
            if (b.i == 0) return Value::null();
            if (!(a.i == std::numeric_limits<qint64>::min() && b.i == -1)) return Value::integer(a.i / b.i);
        }
    }
    const double x = a.number(), y = b.number();
    switch (op) {
    case '+': return Value::real(x + y);
    case '-': return Value::real(x - y);
    case '*': return Value::real(x * y);
    default: return y == 0 ? Value::null() : Value::real(x / y);
    }
}

class Emulation final : public Backend {
public:
    explicit Emulation(const OpenOptions& opts) {
        const TInitString ext = TInitString::Parse(opts.props.Value(QStringLiteral("Extended Properties")));
        const String dialect = ext.Value(QStringLiteral("Dialect"));
        if (dialect.compare(QStringLiteral("Oracle"), Qt::CaseInsensitive) == 0) dialect_ = Dialect::Oracle;
        else if (dialect.compare(QStringLiteral("SQLServer"), Qt::CaseInsensitive) == 0) dialect_ = Dialect::SqlServer;
        else fail(Texto(mensagens::kEmuladoSemDialeto));
        schema_ = ext.Value(QStringLiteral("Schema"));
        if (schema_.isEmpty()) schema_ = dialect_ == Dialect::Oracle ? QStringLiteral("oxopf") : QStringLiteral("integ");
        String path = opts.props.Value(QStringLiteral("Data Source"));
        if (path.isEmpty()) fail(Texto(mensagens::kEmuladoSemOrigem));
        if (QFileInfo(path).isRelative() && !opts.baseFolder.isEmpty()) path = QDir(opts.baseFolder).filePath(path);
        // The engine would take a missing or empty file for a new database and start one:
        // the connection must fail instead, or a run would report success on nothing.
        const QFileInfo file(path);
        if (!file.exists()) fail(Texto(mensagens::kBancoNaoEncontrado).arg(path));
        if (!file.isFile()) fail(Texto(mensagens::kBancoNaoArquivo).arg(path));
        if (file.size() == 0) fail(Texto(mensagens::kBancoVazio).arg(path));
        path_ = file.absoluteFilePath();
        identity_ = identityOf(path_);

        // NOMUTEX: an engine serves one connection at a time (the pool hands it out whole),
        // so the engine's own lock around every call would only cost time.
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                            nullptr) != SQLITE_OK)
            fail(Texto(mensagens::kMotorNaoIniciou));
        sqlite3_extended_result_codes(db_, 0);
        setBusyTimeout(opts.connectTimeout);
        sqlite3_busy_handler(db_, &Emulation::busy, this);
        try {
            sqlite3_stmt* st = prepare(QStringLiteral("ATTACH DATABASE ?1 AS \"%1\"").arg(schema_));
            // mode=rw: never created, even if the file goes away meanwhile.
            const QByteArray p = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded() + "?mode=rw";
            sqlite3_bind_text(st, 1, p.constData(), p.size(), SQLITE_TRANSIENT);
            try {
                stepAll(st, nullptr);
                // A file that is not a database may only be noticed on first read.
                exec(QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master").arg(schema_));
            } catch (const rtl::Exception& e) {
                fail(Texto(mensagens::kBancoInvalido).arg(path, e.Message));
            }
            // Every statement commits on its own: without the write-ahead log each
            // commit would wait for the disk twice.
            exec(QStringLiteral("PRAGMA \"%1\".journal_mode=WAL").arg(schema_));
            exec(QStringLiteral("PRAGMA \"%1\".synchronous=NORMAL").arg(schema_));
            // A copy step deletes its staging rows one by one through an index: with the
            // engine's default 2 MiB of pages, a large staging table's index and upper pages
            // fall out of the cache and each delete reads them again.
            exec(QStringLiteral("PRAGMA \"%1\".cache_size=-4096").arg(schema_));
            exec(QStringLiteral("CREATE TEMP TABLE dual(DUMMY VARCHAR(1)); INSERT INTO temp.dual VALUES('X')"));
        } catch (...) {
            sqlite3_close(db_);
            throw;
        }
        const int flags = SQLITE_UTF8;
        sqlite3_create_function_v2(db_, "ox_now", 0, flags, this, fnNow, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db_, "ox_to_date", -1, flags | SQLITE_DETERMINISTIC, &dialect_, fnToDate, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db_, "ox_to_char", -1, flags | SQLITE_DETERMINISTIC, &dialect_, fnToChar, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db_, "ox_convert", -1, flags | SQLITE_DETERMINISTIC, &dialect_, fnConvert, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db_, "ox_conv", 3, flags | SQLITE_DETERMINISTIC, &dialect_, fnConv, nullptr, nullptr, nullptr);
        sqlite3_progress_handler(db_, 10000, &Emulation::progress, this);
    }

    ~Emulation() override {
        plans_.clear();
        for (sqlite3_stmt* st : std::as_const(kept_)) sqlite3_finalize(st);
        sqlite3_close_v2(db_);
    }

    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };
    // Device and inode of a non-empty file; all zero when there is none.
    static Identity identityOf(const String& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return {};
        return {st.st_dev, st.st_ino};
    }
    // Still the file it was opened on: not removed, replaced or emptied since.
    bool sameFile() const { return identity_ == identityOf(path_); }

    // The engine outlives a connection's close while its init string does not change.
    void setBusyTimeout(int connectTimeoutSeconds) { busyTimeoutMs_ = ClampTimeout(connectTimeoutSeconds, 60) * 1000; }
    bool inTransaction() const { return !sqlite3_get_autocommit(db_); }
    // What a close leaves: nothing open, and the file complete by itself (the write-ahead
    // log emptied), so that the file can be copied or replaced while the engine waits.
    // keepLog: the engine is about to serve a new connection at once (a reconnect), so
    // the log stays; it is only flushed to disk, which is what emptying it would have
    // guaranteed of the commits in it. Emptied later by release(false).
    void release(bool keepLog = false) {
        if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        savepoints_ = 0;
        const qint64 changes = sqlite3_total_changes64(db_);
        if (changes == checkpointedAt_) return;
        const QByteArray schema = utf8(schema_);
        if (keepLog) {
            if (changes == syncedAt_) return;
            sqlite3_file* log = nullptr;
            if (sqlite3_file_control(db_, schema.constData(), SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log &&
                log->pMethods && log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) == SQLITE_OK) {
                syncedAt_ = changes;
                return;
            }
            // no log to flush: emptied as on any close
        }
        sqlite3_busy_handler(db_, nullptr, nullptr);  // another connection busy: leave the log to it
        if (sqlite3_wal_checkpoint_v2(db_, schema.constData(), SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK)
            checkpointedAt_ = changes;
        sqlite3_busy_handler(db_, &Emulation::busy, this);
    }

    ExecResult execute(const String& sql, int timeoutSeconds) override {
        timeoutSeconds_ = ClampTimeout(timeoutSeconds, 24 * 3600);  // 0: no limit, as in ADO
        clock_.start();
        now_ = String();
        // Checked when a statement first needs the tables, inside the transaction the
        // command opens for its writes when it opens one: not in one of its own.
        schemaPending_ = true;
        // The token list of the last command is reused: a batch has tens of thousands of
        // tokens, and fresh memory for them on every command costs more than reading them.
        Tokens t = std::move(tokens_);
        struct Back {
            Tokens& t;
            Tokens& keep;
            ~Back() {
                t.clear();  // its texts point into sql
                keep = std::move(t);
            }
        } back{t, tokens_};
        Tokenize(sql, t);
        if (t.isEmpty()) fail(QStringLiteral("Command text was not set for the command object."));
        // The engine stops reading at a NUL outside a literal: what follows it would be
        // dropped unseen, so such a text is refused before any of it runs.
        if (sql.contains(QChar(0)))
            for (const Token& k : t)
                if (k.kind != Tok::String && k.kind != Tok::QuotedIdent && k.text.contains(QChar(0)))
                    fail(QStringLiteral("Command text was not set for the command object."));
        ExecResult res;
        if (dialect_ == Dialect::Oracle) runOracle(t, res);
        else runTsqlBatch(t, res);
        return res;
    }

    // IMMEDIATE: the write lock is taken now, while the busy handler can still wait for it;
    // a transaction that has read cannot wait for it later.
    void beginTrans() override { control(QStringLiteral("BEGIN IMMEDIATE")); }
    void commitTrans() override { control(QStringLiteral("COMMIT")); }
    void rollbackTrans() override { control(QStringLiteral("ROLLBACK")); }

    // The current time as sysdate/getdate() give it: read once per command, so that a
    // batch of rows costs one reading of the system clock and its time zone, not one per row.
    const String& now() const {
        if (now_.isNull()) now_ = rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), rtl::Now());
        return now_;
    }

private:
    // ------------------------------------------------------------ SQLite plumbing

    // Waits for another connection's lock on the injectable clock, up to the connection time-out.
    static int busy(void* self, int attempt) {
        auto* e = static_cast<Emulation*>(self);
        if (attempt == 0) e->busySince_ = rtl::GetTickCount();
        const uint64_t waited = rtl::GetTickCount() - e->busySince_;
        if (waited >= uint64_t(e->busyTimeoutMs_)) return 0;
        rtl::Sleep(unsigned(std::min<uint64_t>(attempt < 5 ? 1u << attempt : 50u, e->busyTimeoutMs_ - waited)));
        return 1;
    }

    static int progress(void* self) {
        auto* e = static_cast<Emulation*>(self);
        return e->timeoutSeconds_ > 0 && e->clock_.elapsed() > qint64(e->timeoutSeconds_) * 1000 ? 1 : 0;
    }

    String engineError() const {
        const int code = sqlite3_errcode(db_);
        const String msg = QString::fromUtf8(sqlite3_errmsg(db_));
        if (code == SQLITE_INTERRUPT) return QStringLiteral("Query timeout expired");
        // The engine's text, led by the words the real server would use.
        struct Map { const char* sqlite; const char* oracle; const char* tsql; };
        static const Map maps[] = {
            {"no such table", "ORA-00942: table or view does not exist", "Invalid object name."},
            {"no such column", "ORA-00904: invalid identifier", "Invalid column name."},
            {"UNIQUE constraint failed", "ORA-00001: unique constraint violated", "Violation of PRIMARY KEY or UNIQUE KEY constraint."},
            {"NOT NULL constraint failed", "ORA-01400: cannot insert NULL", "Cannot insert the value NULL into the column."},
            {"syntax error", "ORA-00900: invalid SQL statement", "Incorrect syntax."},
        };
        for (const Map& m : maps)
            if (msg.contains(QLatin1String(m.sqlite)))
                return QString::fromLatin1(dialect_ == Dialect::Oracle ? m.oracle : m.tsql) + QStringLiteral(" (") + msg + QLatin1Char(')');
        return msg;
    }

    sqlite3_stmt* prepare(const String& sql) {
        const QByteArray b = utf8(sql);
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, b.constData(), b.size(), &st, &tail) != SQLITE_OK) fail(engineError());
        // The engine found no statement (it stops reading at a NUL): nothing to run.
        if (!st) fail(QStringLiteral("Command text was not set for the command object."));
        if (tail && !QByteArray(tail).trimmed().isEmpty()) {
            sqlite3_finalize(st);
            fail(Texto(mensagens::kUmComandoPorVez));
        }
        return st;
    }

    // A statement of the emulation's own, prepared once.
    sqlite3_stmt* kept(const String& sql) {
        auto it = kept_.constFind(sql);
        if (it != kept_.constEnd()) return *it;
        sqlite3_stmt* st = prepare(sql);
        kept_.insert(sql, st);
        return st;
    }

    // Another connection may have changed the tables: the shapes translated for them go.
    void checkSchema() {
        if (!schemaVersionStmt_) schemaVersionStmt_ = kept(QStringLiteral("PRAGMA \"%1\".schema_version").arg(schema_));
        sqlite3_stmt* st = schemaVersionStmt_;
        int version = -1;
        if (sqlite3_step(st) == SQLITE_ROW) version = sqlite3_column_int(st, 0);
        sqlite3_reset(st);
        if (version != schemaVersion_) forgetSchema();
        schemaVersion_ = version;
    }

    void ensureSchema() {
        if (!schemaPending_) return;
        schemaPending_ = false;
        checkSchema();
    }

    void forgetSchema() {
        columns_.clear();
        plans_.clear();
        lastPlan_.reset();
        lastPlanKey_.clear();
    }

    // Appends column c of the current row; texts of date columns become dates.
    static void addCell(ResultSet& out, sqlite3_stmt* st, int c, bool dateColumn) {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL: out.addNull(); return;
        case SQLITE_INTEGER: out.addInteger(sqlite3_column_int64(st, c)); return;
        case SQLITE_FLOAT: out.addReal(sqlite3_column_double(st, c)); return;
        default: break;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        const std::size_t bytes = std::size_t(sqlite3_column_bytes(st, c));
        DateParts p;
        if (dateColumn && ParseIsoDate(QString::fromUtf8(text, qsizetype(bytes)), p)) {
            out.addDate(rtl::CombineDateTime(rtl::EncodeDate(p.y, p.m, p.d), rtl::EncodeTime(p.h, p.mi, p.s, 0)));
            return;
        }
        out.addText(text, bytes);
    }

    // Steps a prepared statement to its end, keeping its rows when asked. A statement
    // that is kept for the next run of its shape is reset instead of finalized.
    void stepAll(sqlite3_stmt* st, ExecResult* res, bool keep = false) {
        struct Fin {
            sqlite3_stmt* s;
            bool kept;
            ~Fin() {
                if (kept) { sqlite3_reset(s); sqlite3_clear_bindings(s); }
                else sqlite3_finalize(s);
            }
        } fin{st, keep};
        stepRows(st, res);
    }

    void stepRows(sqlite3_stmt* st, ExecResult* res) {
        const int cols = sqlite3_column_count(st);
        const bool keep = res && cols > 0 && !res->hasResultSet;
        std::vector<char> dateColumn;
        if (keep) {
            for (int c = 0; c < cols; ++c) {
                String name = QString::fromUtf8(sqlite3_column_name(st, c));
                res->data.columns << (dialect_ == Dialect::Oracle ? name.toUpper() : name);
                const char* decl = sqlite3_column_decltype(st, c);
                const ColumnType& ct = declType(decl ? QString::fromLatin1(decl) : String());
                dateColumn.push_back(ct.kind == ColumnType::Date || ct.kind == ColumnType::DateTime);
            }
        }
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(engineError());
            if (keep)
                for (int c = 0; c < cols; ++c) addCell(res->data, st, c, dateColumn[std::size_t(c)]);
        }
        if (res) {
            if (keep) res->hasResultSet = true;
            else if (cols == 0 && !sqlite3_stmt_readonly(st)) res->rowsAffected += sqlite3_changes(db_);
        }
    }

    // Transaction control, sent for nearly every command: prepared once.
    void control(const String& sql) { stepAll(kept(sql), nullptr, true); }

    void exec(const String& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, utf8(sql).constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const String msg = err ? QString::fromUtf8(err) : engineError();
            sqlite3_free(err);
            fail(msg);
        }
    }

    // Runs f inside a savepoint: everything it did is undone when it raises.
    template <class F>
    void atomically(F&& f) {
        if (sqlite3_get_autocommit(db_)) {
            // Outside a transaction the block opens one that holds the write lock from the start.
            control(QStringLiteral("BEGIN IMMEDIATE"));
            try {
                ensureSchema();
                f();
                control(QStringLiteral("COMMIT"));
            } catch (...) {
                if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            return;
        }
        const String sp = QStringLiteral("ox_sp%1").arg(++savepoints_);
        control(QStringLiteral("SAVEPOINT ") + sp);
        try {
            f();
        } catch (...) {
            char* err = nullptr;
            sqlite3_exec(db_, utf8(QStringLiteral("ROLLBACK TO ") + sp + QStringLiteral("; RELEASE ") + sp).constData(), nullptr,
                         nullptr, &err);
            sqlite3_free(err);
            --savepoints_;
            throw;
        }
        control(QStringLiteral("RELEASE ") + sp);
        --savepoints_;
    }

    // ------------------------------------------------------------ catalog

    QList<ColumnInfo> columnsOf(const QStringList& nameParts) {
        const String table = nameParts.last();
        QStringList schemas;
        if (nameParts.size() > 1) schemas << nameParts[nameParts.size() - 2];
        else schemas << QStringLiteral("temp") << QStringLiteral("main") << schema_;
        for (const String& schema : schemas) {
            const String key = (schema + QLatin1Char('.') + table).toLower();
            auto it = columns_.find(key);
            if (it == columns_.end()) {
                QList<ColumnInfo> cols;
                String s = schema, tb = table;
                s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                tb.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                sqlite3_stmt* st = nullptr;
                const QByteArray q = utf8(QStringLiteral("PRAGMA \"%1\".table_info(\"%2\")").arg(s, tb));
                if (sqlite3_prepare_v2(db_, q.constData(), q.size(), &st, nullptr) == SQLITE_OK) {
                    while (sqlite3_step(st) == SQLITE_ROW)
                        cols.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))});
                }
                sqlite3_finalize(st);
                it = columns_.insert(key, cols);
            }
            if (!it->isEmpty()) return *it;
        }
        return {};
    }

    qint64 nextVal(const String& schema, const String& seq) {
        String s = schema.isEmpty() ? schema_ : schema;
        s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        sqlite3_stmt* up = kept(QStringLiteral("UPDATE \"%1\".ox_sequencia SET valor = valor + 1 WHERE nome = ?1").arg(s));
        const QByteArray name = utf8(seq);
        sqlite3_bind_text(up, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        ExecResult r;
        stepAll(up, &r, true);
        if (r.rowsAffected == 0) fail(QStringLiteral("ORA-02289: sequence does not exist (%1)").arg(seq));
        sqlite3_stmt* sel = kept(QStringLiteral("SELECT valor FROM \"%1\".ox_sequencia WHERE nome = ?1").arg(s));
        sqlite3_bind_text(sel, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        ExecResult v;
        stepAll(sel, &v, true);
        return v.data.integerAt(0, 0);
    }

    // ------------------------------------------------------------ translation

    // NEXTVAL: drawn now, or at every run of a shape's plan.
    Token sequenceValue(const String& schema, const String& seq) {
        if (!building_) return Token::number(QString::number(nextVal(schema, seq)));
        Slot sl;
        sl.kind = Slot::NextVal;
        sl.sequence = QStringList{String(schema.constData(), schema.size()), String(seq.constData(), seq.size())};  // outlives the text
        return addSlot(std::move(sl));
    }

    Token addSlot(Slot&& sl) {
        building_->params.push_back(std::move(sl));
        return Token{Tok::Param, QLatin1Char('?') + QString::number(building_->params.size()), true};
    }

    // The slot of a literal parameter token, or nullptr.
    Slot* literalSlot(const Token& t) const {
        if (!building_ || t.kind != Tok::Param || !t.text.startsWith(QLatin1Char('?'))) return nullptr;
        Slot& sl = building_->params[std::size_t(t.text.mid(1).toInt() - 1)];
        return sl.kind == Slot::Literal ? &sl : nullptr;
    }

    // An INSERT value the plan computes in C++: a literal, sums and quotients of numeric
    // literals, CONVERT and to_date of literals, the current time. Other expressions stay SQL.
    bool computable(const Tokens& v, Slot& out) {
        auto numericOperand = [&](int& i, Operand& o) {
            if (i < v.size() && v[i].isOp("-")) { o.negate = true; ++i; }
            if (i >= v.size()) return false;
            if (const Slot* sl = literalSlot(v[i])) {
                if (sl->textLiteral) return false;
                o.literal = sl->literal;
            } else if (v[i].kind == Tok::Number) {
                o.constant = engineNumber(numberLiteral(v[i].text));
            } else {
                return false;
            }
            ++i;
            return true;
        };
        auto literalArg = [&](int i, Operand& o) {
            const Slot* sl = i < v.size() ? literalSlot(v[i]) : nullptr;
            if (!sl) return false;
            o.literal = sl->literal;
            return true;
        };
        const int n = v.size();
        if (n == 3 && v[0].isWord("ox_now") && v[1].isOp("(") && v[2].isOp(")")) { out.kind = Slot::Now; return true; }
        if (n >= 4 && v[0].isWord("ox_convert") && v[1].isOp("(") && v[2].kind == Tok::String && v[3].isOp(",") && v[n - 1].isOp(")")) {
            Operand value, style;
            if (!literalArg(4, value)) return false;
            out.operands = {value};
            if (n == 8 && v[5].isOp(",") && literalArg(6, style)) out.operands.push_back(style);
            else if (n != 6) return false;
            out.kind = Slot::Convert;
            out.convertTo = ParseDeclType(v[2].text);
            return true;
        }
        if (n >= 4 && v[0].isWord("ox_to_date") && v[1].isOp("(") && v[n - 1].isOp(")")) {
            Operand value, format;
            if (!literalArg(2, value)) return false;
            out.operands = {value};
            if (n == 6 && v[3].isOp(",") && literalArg(4, format)) out.operands.push_back(format);
            else if (n != 4) return false;
            out.kind = Slot::ToDate;
            return true;
        }
        int i = 0;
        Operand first;
        if (!numericOperand(i, first)) return false;
        out.operands = {first};
        while (i < n) {
            const bool mul = v[i].isOp("*") || v[i].isOp("/");
            if (!mul && !v[i].isOp("+") && !v[i].isOp("-")) return false;
            // One + or -, or a chain of * and /: no precedence to weigh.
            if (!out.ops.empty() && (!mul || out.ops.back() == '+' || out.ops.back() == '-')) return false;
            out.ops.push_back(char(v[i].text[0].unicode()));
            ++i;
            Operand o;
            if (!numericOperand(i, o)) return false;
            out.operands.push_back(o);
        }
        if (out.ops.empty() && !first.negate && first.literal < 0) return false;  // a bare constant: leave it
        out.kind = Slot::Arithmetic;
        return true;
    }

    // A real literal read by the engine itself, exactly as it reads one in a statement.
    // The same texts come back on every row (the divisor of every amount): each is read once.
    Value engineNumber(Value v) {
        if (v.kind != Value::Real || v.s.isNull()) return v;
        if (v.s == lastRealText_) {
            v.d = lastReal_;
            v.s = String();
            return v;
        }
        // A direct-mapped memo: amounts rarely repeat, so a miss overwrites its slot
        // rather than growing a table that would be emptied again.
        RealRead& slot = realsRead_[qHash(v.s) % realsRead_.size()];
        if (slot.text != v.s) {
            if (!castRealStmt_) castRealStmt_ = kept(QStringLiteral("SELECT CAST(?1 AS REAL)"));
            sqlite3_stmt* st = castRealStmt_;
            sqlite3_bind_text16(st, 1, v.s.constData(), int(v.s.size() * 2), SQLITE_STATIC);
            double d = 0;
            if (sqlite3_step(st) == SQLITE_ROW) d = sqlite3_column_double(st, 0);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            slot.text = String(v.s.constData(), v.s.size());  // a deep copy: v.s may view a statement
            slot.value = d;
        }
        v.d = lastReal_ = slot.value;
        lastRealText_ = slot.text;
        v.s = String();
        return v;
    }

    Value literalValue(int index) const {
        const Value& v = (*literals_)[std::size_t(index)];
        if (dialect_ == Dialect::Oracle && v.kind == Value::Text && v.s.isEmpty()) return Value::null();  // '' is NULL
        return v;
    }

    Value operandValue(const Operand& o) const {
        Value v = o.literal >= 0 ? literalValue(o.literal) : o.constant;
        if (o.negate) v = arithmetic(Value::integer(0), '-', v);
        return v;
    }

    Value slotValue(const Slot& sl) const {
        Value v;
        switch (sl.kind) {
        case Slot::Literal: v = literalValue(sl.literal); break;
        case Slot::NextVal: return v;  // drawn beforehand
        case Slot::Now: v = Value::text(now()); break;
        case Slot::Arithmetic:
            v = operandValue(sl.operands[0]);
            for (std::size_t k = 0; k < sl.ops.size(); ++k) v = arithmetic(v, sl.ops[k], operandValue(sl.operands[k + 1]));
            break;
        case Slot::Convert: {
            const Value style = sl.operands.size() > 1 ? operandValue(sl.operands[1]) : Value::null();
            v = TsqlConvert(sl.convertTo, operandValue(sl.operands[0]), sl.operands.size() > 1 ? int(style.number()) : 0);
            break;
        }
        case Slot::ToDate: {
            const Value format = sl.operands.size() > 1 ? operandValue(sl.operands[1]) : Value::null();
            v = OracleToDate(operandValue(sl.operands[0]), sl.operands.size() > 1 ? format.toText() : QStringLiteral("DD/MM/YYYY"));
            break;
        }
        }
        return sl.convert ? ConvertForColumn(v, sl.type, dialect_, sl.column) : v;
    }

    // Functions, pseudo-columns, literals and operators of the dialect.
    Tokens rewriteExpressions(const Tokens& in) {
        Tokens out;
        const bool ora = dialect_ == Dialect::Oracle;
        for (int i = 0; i < in.size(); ++i) {
            const Token& k = in[i];
            const bool afterDot = i > 0 && in[i - 1].isOp(".");
            const bool call = i + 1 < in.size() && in[i + 1].isOp("(");
            if (ora && k.kind == Tok::String && k.text.isEmpty()) { out << Token::word(QStringLiteral("NULL")); continue; }
            if (ora && k.isOp("/")) { out << Token::op(QStringLiteral("*")) << Token::number(QStringLiteral("1.0")) << k; continue; }
            if (ora && !afterDot && k.isName()) {
                // schema.sequence.NEXTVAL or sequence.NEXTVAL
                if (i + 4 < in.size() && in[i + 1].isOp(".") && in[i + 2].isName() && in[i + 3].isOp(".") && in[i + 4].isWord("NEXTVAL")) {
                    out << sequenceValue(k.text, in[i + 2].text);
                    i += 4;
                    continue;
                }
                if (i + 2 < in.size() && in[i + 1].isOp(".") && in[i + 2].isWord("NEXTVAL")) {
                    out << sequenceValue(String(), k.text);
                    i += 2;
                    continue;
                }
            }
            if (ora && !afterDot && !call && k.isWord("SYSDATE")) {
                out << Token::word(QStringLiteral("ox_now")) << Token::op(QStringLiteral("(")) << Token::op(QStringLiteral(")"));
                continue;
            }
            if (!afterDot && call && k.kind == Tok::Word) {
                static const struct { const char* name; const char* to; bool oracle; } renames[] = {
                    {"TO_DATE", "ox_to_date", true}, {"TO_CHAR", "ox_to_char", true}, {"NVL", "ifnull", true},
                    {"GETDATE", "ox_now", false}, {"ISNULL", "ifnull", false}, {"LEN", "length", false},
                    {"SUBSTRING", "substr", false},
                };
                bool renamed = false;
                for (const auto& r : renames) {
                    if (r.oracle == ora && k.isWord(r.name)) {
                        out << Token::word(QString::fromLatin1(r.to));
                        renamed = true;
                        break;
                    }
                }
                if (renamed) continue;
                if (!ora && k.isWord("CONVERT")) {
                    // CONVERT(type, value [, style]) -> ox_convert('type', value [, style])
                    const int close = MatchParen(in, i + 1);
                    int comma = -1, depth = 0;
                    for (int j = i + 1; j < (close < 0 ? in.size() : close); ++j) {
                        if (in[j].isOp("(")) ++depth;
                        else if (in[j].isOp(")")) --depth;
                        else if (depth == 1 && in[j].isOp(",")) { comma = j; break; }
                    }
                    if (comma < 0) fail(QStringLiteral("Incorrect syntax near 'CONVERT'."));
                    out << Token::word(QStringLiteral("ox_convert")) << Token::op(QStringLiteral("("))
                        << Token::string(Render(in.mid(i + 2, comma - i - 2)));
                    i = comma - 1;
                    continue;
                }
            }
            out << k;
        }
        return out;
    }

    // TRUNCATE TABLE, DELETE without FROM, and new objects created in the database's schema.
    Tokens rewriteHead(Tokens t) {
        if (t.size() >= 3 && t[0].isWord("TRUNCATE") && t[1].isWord("TABLE")) {
            t[0] = Token::word(QStringLiteral("DELETE"));
            t[1] = Token::word(QStringLiteral("FROM"));
        } else if (t.size() >= 2 && t[0].isWord("DELETE") && !t[1].isWord("FROM")) {
            t.insert(1, Token::word(QStringLiteral("FROM")));
        } else if (t.size() >= 3 && t[0].isWord("CREATE")) {
            int i = 1;
            if (t[i].isWord("UNIQUE")) ++i;
            if (i < t.size() && (t[i].isWord("TEMP") || t[i].isWord("TEMPORARY"))) return t;
            if (i < t.size() && (t[i].isWord("TABLE") || t[i].isWord("VIEW") || t[i].isWord("INDEX") || t[i].isWord("TRIGGER"))) {
                ++i;
                if (i + 2 < t.size() && t[i].isWord("IF") && t[i + 1].isWord("NOT") && t[i + 2].isWord("EXISTS")) i += 3;
                if (i < t.size() && t[i].isName() && !(i + 1 < t.size() && t[i + 1].isOp(".")))
                    t.insert(i, Token{Tok::QuotedIdent, schema_, true}), t.insert(i + 1, Token::op(QStringLiteral(".")));
            }
        }
        return t;
    }

    // INSERT ... VALUES(...): each value passes through the column's implicit conversion.
    Tokens coerceInsert(const Tokens& t) {
        if (t.size() < 4 || !t[0].isWord("INSERT")) return t;
        int i = 1;
        if (t[i].isWord("INTO")) ++i;
        QStringList name;
        i = readName(t, i, name);
        if (i < 0) return t;
        const QList<ColumnInfo> cols = columnsOf(name);
        if (cols.isEmpty()) return t;
        QStringList target;
        if (i < t.size() && t[i].isOp("(")) {
            const int close = MatchParen(t, i);
            if (close < 0) return t;
            for (const Tokens& c : SplitTopLevel(t.mid(i + 1, close - i - 1), ","))
                target << (c.size() == 1 ? c[0].text : String());
            i = close + 1;
        } else {
            for (const ColumnInfo& c : cols) target << c.name;
        }
        if (i >= t.size() || !t[i].isWord("VALUES")) return t;
        // The column of each target, found once for the statement (the last of equal names, as before).
        QHash<String, const ColumnInfo*> porNome;
        for (const ColumnInfo& c : cols) porNome.insert(c.name.toLower(), &c);
        std::vector<const ColumnInfo*> colunaAlvo;
        colunaAlvo.reserve(std::size_t(target.size()));
        for (const String& n : target) colunaAlvo.push_back(porNome.value(n.toLower(), nullptr));
        Tokens out = t.mid(0, i + 1);
        ++i;
        while (i < t.size()) {
            if (t[i].isOp(",")) { out << t[i++]; continue; }
            if (!t[i].isOp("(")) { out << t.mid(i); break; }
            const int close = MatchParen(t, i);
            if (close < 0) return t;
            const QList<Tokens> values = SplitTopLevel(t.mid(i + 1, close - i - 1), ",");
            out << t[i];
            for (int v = 0; v < values.size(); ++v) {
                if (v) out << Token::op(QStringLiteral(","));
                const ColumnInfo* ci = v < target.size() ? colunaAlvo[std::size_t(v)] : nullptr;
                if (!ci || values.size() != target.size() || declType(ci->declType).kind == ColumnType::Other) {
                    out << values[v];
                    continue;
                }
                if (building_) {
                    // Converted in C++ when the plan runs: no function call per value.
                    Slot* sl = values[v].size() == 1 ? literalSlot(values[v][0]) : nullptr;
                    Slot computed;
                    if (!sl && computable(values[v], computed)) {
                        out << addSlot(std::move(computed));
                        sl = &building_->params.back();
                    } else if (sl) {
                        out << values[v];
                    }
                    if (sl) {
                        sl->convert = true;
                        sl->type = declType(ci->declType);
                        sl->column = ci->name;
                        continue;
                    }
                }
                out << Token::word(QStringLiteral("ox_conv")) << Token::op(QStringLiteral("(")) << values[v]
                    << Token::op(QStringLiteral(",")) << Token::string(ci->declType) << Token::op(QStringLiteral(","))
                    << Token::string(ci->name) << Token::op(QStringLiteral(")"));
            }
            out << t[close];
            i = close + 1;
        }
        return out;
    }

    QList<TableRef> tablesOf(const Tokens& t) {
        QList<TableRef> refs;
        for (int i = 0; i < t.size(); ++i) {
            if (!(t[i].isWord("FROM") || t[i].isWord("JOIN") || t[i].isWord("UPDATE") || t[i].isWord("INTO"))) continue;
            int j = i + 1;
            for (;;) {
                QStringList name;
                j = readName(t, j, name);
                if (j < 0) break;
                TableRef r{name.size() > 1 ? name[name.size() - 2] : String(), name.last(), name.last()};
                if (j < t.size() && t[j].isWord("AS")) ++j;
                if (j < t.size() && t[j].kind == Tok::Word && !isKeyword(t[j])) r.alias = t[j++].text;
                refs << r;
                if (!(t[i].isWord("FROM") && j < t.size() && t[j].isOp(","))) break;
                ++j;
            }
        }
        return refs;
    }

    // 'dd/mm/yyyy' compared with a date column: the server converts the text to a date.
    Tokens convertDateComparisons(Tokens t) {
        static const char* const ops[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
        auto isCmp = [](const Token& k) {
            for (const char* o : ops)
                if (k.isOp(o)) return true;
            return false;
        };
        QList<TableRef> refs;
        bool refsRead = false;
        for (int i = 0; i < t.size(); ++i) {
            if (!isCmp(t[i])) continue;
            int lit = -1, colEnd = -1;
            auto text = [&](const Token& k) {
                if (k.kind == Tok::String) return true;
                const Slot* sl = literalSlot(k);
                return sl && sl->textLiteral;
            };
            if (i + 1 < t.size() && text(t[i + 1]) && i >= 1 && t[i - 1].isName()) { lit = i + 1; colEnd = i - 1; }
            else if (i >= 1 && text(t[i - 1]) && i + 1 < t.size() && t[i + 1].isName()) { lit = i - 1; colEnd = -(i + 1); }
            if (lit < 0) continue;
            String qualifier, column;
            if (colEnd >= 0) {
                column = t[colEnd].text;
                if (colEnd >= 2 && t[colEnd - 1].isOp(".")) qualifier = t[colEnd - 2].text;
            } else {
                const int c = -colEnd;
                column = t[c].text;
                if (c + 2 < t.size() && t[c + 1].isOp(".") && t[c + 2].isName()) { qualifier = column; column = t[c + 2].text; }
            }
            if (!refsRead) { refs = tablesOf(t); refsRead = true; }
            for (const TableRef& r : refs) {
                if (!qualifier.isEmpty() && qualifier.compare(r.alias, Qt::CaseInsensitive) != 0 &&
                    qualifier.compare(r.table, Qt::CaseInsensitive) != 0)
                    continue;
                QStringList name;
                if (!r.schema.isEmpty()) name << r.schema;
                name << r.table;
                bool found = false;
                for (const ColumnInfo& c : columnsOf(name)) {
                    if (c.name.compare(column, Qt::CaseInsensitive) != 0) continue;
                    const ColumnType& ct = declType(c.declType);
                    if (ct.kind == ColumnType::Date || ct.kind == ColumnType::DateTime) {
                        if (Slot* sl = literalSlot(t[lit])) {
                            sl->convert = true;
                            sl->type = ct;
                            sl->column = c.name;
                        } else {
                            const Value v = ConvertForColumn(Value::text(t[lit].text), ct, dialect_, c.name);
                            t[lit] = v.isNull() ? Token::word(QStringLiteral("NULL")) : Token::string(v.s);
                        }
                    }
                    found = true;
                    break;
                }
                if (found) break;
            }
        }
        return t;
    }

    String translate(const Tokens& stmt) {
        Tokens t = rewriteHead(stmt);
        t = rewriteExpressions(t);
        t = coerceInsert(t);
        t = convertDateComparisons(t);
        const bool write = !t.isEmpty() && (t[0].isWord("UPDATE") || t[0].isWord("INSERT") || t[0].isWord("WITH"));
        // The values of an INSERT ... VALUES were converted above, in the plan.
        return write ? coerceWrites(Render(t), false, true) : Render(t);
    }

    // ------------------------------------------------------------ writes into typed columns

    // Whether a value written into the column passes through ox_conv. numericOnly: number
    // columns alone, for the procedure bodies, which are written for the engine itself.
    static bool converts(const ColumnInfo* c, bool numericOnly) {
        if (!c) return false;
        const ColumnType& ct = declType(c->declType);
        return numericOnly ? ct.kind == ColumnType::Integer || ct.kind == ColumnType::Numeric : ct.kind != ColumnType::Other;
    }

    static const ColumnInfo* columnNamed(const QList<ColumnInfo>& cols, const String& name) {
        for (const ColumnInfo& c : cols)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
        return nullptr;
    }

    static String convClose(const ColumnInfo& c) {
        return QStringLiteral(", %1, %2)").arg(QuoteString(c.declType), QuoteString(c.name));
    }

    // An SQLite statement with every value it writes into a typed column passed through the
    // column's conversion, so that it is rounded and checked as the server would store it:
    // INSERT ... SELECT (and VALUES, unless valuesDone), UPDATE ... SET and an upsert's
    // DO UPDATE SET, after a WITH or not. Text is only inserted, never re-rendered, so the
    // engine's own syntax in a body stays as written. Other statements come back unchanged.
    String coerceWrites(const String& sql, bool numericOnly, bool valuesDone) {
        const Tokens t = Tokenize(sql);
        const int n = t.size();
        struct Edit {
            qsizetype at;
            String text;
        };
        std::vector<Edit> edits;
        // Offsets of words and operators, whose texts are views into sql; n: the end.
        const auto at = [&](int i) { return i < n ? qsizetype(t[i].text.constData() - sql.constData()) : sql.size(); };
        const auto closeAt = [&](int i, const String& text) { edits.push_back({at(i), i < n ? text : QLatin1Char('\n') + text}); };

        // SET a = x, (b, c) = (y, z) ... from token `from`; returns the token after the last.
        const auto assignments = [&](int from, const QList<ColumnInfo>& cols) {
            int start = from, depth = 0;
            for (int j = from;; ++j) {
                if (j < n && t[j].isOp("(")) ++depth;
                else if (j < n && t[j].isOp(")")) --depth;
                const bool stop = j >= n || (depth == 0 && (t[j].isOp(",") || t[j].isOp(";") || t[j].isWord("FROM") ||
                                                            t[j].isWord("WHERE") || t[j].isWord("RETURNING") ||
                                                            t[j].isWord("ORDER") || t[j].isWord("LIMIT") || t[j].isWord("ON")));
                if (!stop) continue;
                if (j - start >= 3 && t[start].isName() && t[start + 1].isOp("=")) {
                    const ColumnInfo* c = columnNamed(cols, t[start].text);
                    if (converts(c, numericOnly)) {
                        edits.push_back({at(start + 1) + 1, QStringLiteral(" ox_conv(")});
                        closeAt(j, convClose(*c));
                    }
                } else if (j - start >= 3 && t[start].isOp("(")) {
                    // (a, b) = (x, y): each value to its column; a row from a query is not taken apart.
                    const int close = MatchParen(t, start);
                    if (close < 0 || close + 1 >= j || !t[close + 1].isOp("=")) return j;
                    std::vector<const ColumnInfo*> targets;
                    for (int k = start + 1; k < close; k += 2) targets.push_back(columnNamed(cols, t[k].text));
                    const int open = close + 2;
                    const bool typed = std::any_of(targets.begin(), targets.end(), [&](const ColumnInfo* c) { return converts(c, numericOnly); });
                    if (typed && (open >= j || !t[open].isOp("(") || MatchParen(t, open) != j - 1 ||
                                  (open + 1 < j && (t[open + 1].isWord("SELECT") || t[open + 1].isWord("VALUES") || t[open + 1].isWord("WITH")))))
                        fail(Texto(mensagens::kLinhaDeValoresNaoSuportada));
                    int element = 0, d = 0, begin = open;
                    for (int k = open + 1; typed && k < j; ++k) {
                        if (t[k].isOp("(")) ++d;
                        else if (t[k].isOp(")") && k < j - 1) --d;
                        if (d == 0 && (t[k].isOp(",") || k == j - 1)) {
                            const ColumnInfo* c = std::size_t(element) < targets.size() ? targets[std::size_t(element)] : nullptr;
                            if (converts(c, numericOnly)) {
                                edits.push_back({at(begin) + 1, QStringLiteral(" ox_conv(")});
                                closeAt(k, convClose(*c));
                            }
                            ++element;
                            begin = k;
                        }
                    }
                }
                if (j >= n || !t[j].isOp(",")) return j;
                start = j + 1;
            }
        };

        int i = 0;
        if (n && t[0].isWord("WITH")) {
            i = 1;
            if (i < n && t[i].isWord("RECURSIVE")) ++i;
            for (;;) {
                if (i >= n || !t[i].isName()) return sql;
                ++i;
                if (i < n && t[i].isOp("(")) {
                    i = MatchParen(t, i);
                    if (i < 0) return sql;
                    ++i;
                }
                if (i >= n || !t[i].isWord("AS")) return sql;
                ++i;
                if (i < n && t[i].isWord("NOT")) ++i;
                if (i < n && t[i].isWord("MATERIALIZED")) ++i;
                if (i >= n || !t[i].isOp("(")) return sql;
                i = MatchParen(t, i);
                if (i < 0) return sql;
                ++i;
                if (i < n && t[i].isOp(",")) { ++i; continue; }
                break;
            }
        }
        if (i >= n) return sql;
        QStringList name;
        if (t[i].isWord("UPDATE")) {
            ++i;
            if (i + 1 < n && t[i].isWord("OR")) i += 2;
            i = readName(t, i, name);
            if (i < 0) return sql;
            const QList<ColumnInfo> cols = columnsOf(name);
            while (i < n && !t[i].isWord("SET")) ++i;  // the alias, INDEXED BY
            if (cols.isEmpty() || i >= n) return sql;
            assignments(i + 1, cols);
        } else if (t[i].isWord("INSERT") || t[i].isWord("REPLACE")) {
            ++i;
            if (i + 1 < n && t[i].isWord("OR")) i += 2;
            if (i >= n || !t[i].isWord("INTO")) return sql;
            i = readName(t, i + 1, name);
            if (i < 0) return sql;
            if (i + 1 < n && t[i].isWord("AS")) i += 2;
            const QList<ColumnInfo> cols = columnsOf(name);
            if (cols.isEmpty()) return sql;
            std::vector<const ColumnInfo*> target;
            if (i < n && t[i].isOp("(")) {
                const int close = MatchParen(t, i);
                if (close < 0) return sql;
                for (const TokenSpan c : SplitTopLevelSpans(TokenSpan(t.constData() + i + 1, std::size_t(close - i - 1)), ","))
                    target.push_back(c.size() == 1 ? columnNamed(cols, c[0].text) : nullptr);
                i = close + 1;
            } else {
                for (const ColumnInfo& c : cols) target.push_back(&c);
            }
            if (i >= n || t[i].isWord("DEFAULT")) return sql;
            // The rows end where the upsert or RETURNING begins.
            int end = i, depth = 0;
            for (; end < n; ++end) {
                if (t[end].isOp("(")) ++depth;
                else if (t[end].isOp(")")) --depth;
                else if (depth == 0 && (t[end].isOp(";") || t[end].isWord("RETURNING") ||
                                        (t[end].isWord("ON") && end + 1 < n && t[end + 1].isWord("CONFLICT"))))
                    break;
            }
            const bool rows = t[i].isWord("SELECT") || t[i].isWord("WITH") || (t[i].isWord("VALUES") && !valuesDone);
            if (rows && std::any_of(target.begin(), target.end(), [&](const ColumnInfo* c) { return converts(c, numericOnly); })) {
                // The rows become a named set whose columns are converted one by one on their way in.
                QStringList names, values;
                for (std::size_t k = 0; k < target.size(); ++k) {
                    const String col = QStringLiteral("ox_c%1").arg(k + 1);
                    names << col;
                    values << (converts(target[k], numericOnly) ? QStringLiteral("ox_conv(") + col + convClose(*target[k]) : col);
                }
                edits.push_back({at(i), QStringLiteral("WITH ox_valores(%1) AS (").arg(names.join(QStringLiteral(", ")))});
                // WHERE: an upsert after a query needs one, or its ON would be read as a join's.
                closeAt(end, QStringLiteral(") SELECT %1 FROM ox_valores WHERE 1 ").arg(values.join(QStringLiteral(", "))));
            }
            for (i = end; i < n && t[i].isWord("ON");) {  // ON CONFLICT ... DO UPDATE SET ...
                while (i < n && !t[i].isWord("SET") && !t[i].isOp(";") && !(t[i].isWord("DO") && i + 1 < n && t[i + 1].isWord("NOTHING"))) ++i;
                if (i >= n || !t[i].isWord("SET")) break;
                i = assignments(i + 1, cols);
                while (i < n && !t[i].isWord("ON") && !t[i].isOp(";") && !t[i].isWord("RETURNING")) ++i;  // its WHERE
            }
        } else {
            return sql;
        }
        if (edits.empty()) return sql;
        std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
        String out;
        out.reserve(sql.size() + 64 * qsizetype(edits.size()));
        qsizetype from = 0;
        for (const Edit& e : edits) {
            out += QStringView(sql).mid(from, e.at - from);
            out += e.text;
            from = e.at;
        }
        out += QStringView(sql).mid(from);
        return out;
    }

    // The shape of a statement: its tokens with each literal as a typed placeholder.
    // Queries keep their literals (they name result columns); DDL is not kept at all.
    // Returns false for a statement that is translated afresh each time.
    static bool shapeOf(TokenSpan t, String& key, std::vector<Value>& literals, QList<int>* positions) {
        if (t.empty() || t[0].isWord("CREATE") || t[0].isWord("DROP") || t[0].isWord("ALTER")) return false;
        const bool query = t[0].isWord("SELECT") || t[0].isWord("WITH");
        bool numbers = !query;
        qsizetype length = 0;
        for (const Token& k : t) {
            const qsizetype n = k.text.size();
            if (numbers && k.kind == Tok::Word && (n == 5 || n == 6) &&
                (k.isWord("ORDER") || k.isWord("GROUP") || k.isWord("LIMIT") || k.isWord("OFFSET")))
                numbers = false;
            length += n + 2;
        }
        // Written in place: one allocation at most, none once the key's capacity has grown.
        key.resize(length);
        QChar* out = key.data();
        for (std::size_t i = 0; i < t.size(); ++i) {
            const Token& k = t[i];
            const bool literal = !query && (k.kind == Tok::String || (numbers && k.kind == Tok::Number && !typeArgument(t, i)));
            if (literal) {
                *out++ = QChar(u'\x02');
                *out++ = QLatin1Char(k.kind == Tok::String ? 'S' : 'N');
                literals.push_back(k.kind == Tok::String ? Value::text(k.text) : numberLiteral(k.text));
                if (positions) *positions << int(i);
                continue;
            }
            *out++ = QChar(u'0' + int(k.kind));
            const qsizetype n = k.text.size();
            const QChar* from = k.text.constData();
            if (n <= 16) {
                for (qsizetype c = 0; c < n; ++c) out[c] = from[c];  // most tokens: shorter than a call to copy them
            } else {
                std::copy_n(from, n, out);
            }
            out += n;
            *out++ = QChar(u'\x01');
        }
        key.truncate(out - key.constData());
        return true;
    }

    void runStatement(TokenSpan stmt, ExecResult& res) {
        ensureSchema();
        String& key = shapeKey_;  // reused: its capacity stays from one statement to the next
        key.resize(0);
        std::vector<Value>& literals = literalsBuf_;  // reused too: statements do not nest
        literals.clear();
        if (!shapeOf(stmt, key, literals, nullptr)) {
            const bool ddl = !stmt.empty() && (stmt[0].isWord("CREATE") || stmt[0].isWord("DROP") || stmt[0].isWord("ALTER"));
            stepAll(prepare(translate(copyOf(stmt))), &res);
            if (ddl) forgetSchema();
            return;
        }
        for (Value& v : literals) v = engineNumber(v);
        // The rows of a batch share one shape: the last plan is checked before the table.
        std::shared_ptr<Plan> plan = lastPlan_ && key == lastPlanKey_ ? lastPlan_ : plans_.value(key);
        literals_ = &literals;
        if (!plan) {
            plan = std::make_shared<Plan>();
            Tokens t = copyOf(stmt);
            QList<int> positions;
            String unused;
            std::vector<Value> values;
            shapeOf(stmt, unused, values, &positions);
            building_ = plan.get();
            struct Done { Plan*& b; ~Done() { b = nullptr; } } done{building_};
            for (int n = 0; n < positions.size(); ++n) {
                Slot sl;
                sl.literal = n;
                sl.textLiteral = values[std::size_t(n)].kind == Value::Text;
                t[positions[n]] = addSlot(std::move(sl));
            }
            plan->stmt = prepare(translate(t));
            for (int n = 1; n <= int(plan->params.size()); ++n)
                plan->bound.push_back(n <= sqlite3_bind_parameter_count(plan->stmt) && sqlite3_bind_parameter_name(plan->stmt, n));
            building_ = nullptr;
            if (plans_.size() >= 4000) plans_.clear();  // queries with ever new literals must not pile up
            plans_.insert(key, plan);
        }
        if (plan != lastPlan_) {
            lastPlan_ = plan;
            lastPlanKey_ = key;
        }
        // Sequences are drawn first, as the server draws them before it converts anything.
        std::vector<Value>& bound = boundBuf_;
        bound.assign(plan->params.size(), Value());
        for (std::size_t n = 0; n < bound.size(); ++n)
            if (plan->params[n].kind == Slot::NextVal)
                bound[n] = Value::integer(nextVal(plan->params[n].sequence[0], plan->params[n].sequence[1]));
        if (textBuf_.size() < bound.size()) textBuf_.resize(bound.size());
        for (std::size_t n = 0; n < bound.size(); ++n) {
            if (!plan->bound[n]) continue;  // folded into another slot
            const Slot& sl = plan->params[n];
            if (sl.kind != Slot::NextVal) bound[n] = slotValue(sl);
            const Value& v = bound[n];
            switch (v.kind) {
            case Value::Null: sqlite3_bind_null(plan->stmt, int(n) + 1); break;
            case Value::Int: sqlite3_bind_int64(plan->stmt, int(n) + 1, v.i); break;
            case Value::Real: sqlite3_bind_double(plan->stmt, int(n) + 1, v.d); break;
            case Value::Text: bindText(plan->stmt, int(n) + 1, v.s, n); break;
            }
        }
        stepAll(plan->stmt, &res, true);
    }

    // Binds parameter i to text s. The engine would convert a UTF-16 text to UTF-8 in memory
    // of its own, on every row; plain ASCII, nearly every value, is narrowed here instead
    // into a buffer that stays until the statement is reset. The length is given: a text
    // that is a view into the statement needs no terminating copy.
    void bindText(sqlite3_stmt* st, int i, const String& s, std::size_t slot) {
        const qsizetype n = s.size();
        const char16_t* from = reinterpret_cast<const char16_t*>(s.constData());
        std::string& to = textBuf_[slot];  // sized for every parameter beforehand: a short text lives inside it
        to.resize(std::size_t(n));
        char16_t seen = 0;
        for (qsizetype k = 0; k < n; ++k) {
            seen |= from[k];
            to[std::size_t(k)] = char(from[k]);
        }
        if (seen < 0x80) sqlite3_bind_text(st, i, to.data(), int(n), SQLITE_STATIC);
        else sqlite3_bind_text16(st, i, s.constData(), int(n * 2), SQLITE_STATIC);
    }

    // ------------------------------------------------------------ procedures

    // "name.name(args)" with nothing after it.
    static bool isCall(const Tokens& t, QStringList& name, QList<Tokens>& args) {
        const int i = readName(t, 0, name);
        if (i < 0) return false;
        args.clear();
        if (i == t.size()) return true;
        if (!t[i].isOp("(") || MatchParen(t, i) != t.size() - 1) return false;
        const Tokens inner = t.mid(i + 1, t.size() - i - 2);
        if (!inner.isEmpty()) args = SplitTopLevel(inner, ",");
        return true;
    }

    Value evaluate(const Tokens& expr) {
        ensureSchema();
        ExecResult r;
        Tokens sel{Token::word(QStringLiteral("SELECT"))};
        sel << expr;
        stepAll(prepare(translate(sel)), &r);
        if (r.data.rowCount() == 0) fail(Texto(mensagens::kExpressaoSemValor));
        const Variant v = r.data.value(0, 0);
        if (v.IsNull()) return Value::null();
        if (v.VarType() == rtl::varInt64) return Value::integer(v.AsInt64());
        if (v.VarType() == rtl::varDouble) return Value::real(v.AsDouble());
        return Value::text(v.AsString());
    }

    void callProcedure(QStringList name, const QList<Tokens>& args, ExecResult& res) {
        const bool ora = dialect_ == Dialect::Oracle;
        if (name.size() > 1 && (name[0].compare(schema_, Qt::CaseInsensitive) == 0 ||
                                (!ora && name[0].compare(QStringLiteral("dbo"), Qt::CaseInsensitive) == 0)))
            name.removeFirst();
        const String procName = name.join(QLatin1Char('.'));
        const String notFound = ora ? QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(procName.toUpper())
                                    : QStringLiteral("Could not find stored procedure '%1'.").arg(procName);
        sqlite3_stmt* st = nullptr;
        const QByteArray q = utf8(QStringLiteral("SELECT parametros, corpo FROM \"%1\".ox_procedimento WHERE nome = ?1").arg(schema_));
        if (sqlite3_prepare_v2(db_, q.constData(), q.size(), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            fail(notFound);
        }
        const QByteArray pn = utf8(procName);
        sqlite3_bind_text(st, 1, pn.constData(), pn.size(), SQLITE_TRANSIENT);
        ExecResult def;
        stepAll(st, &def);
        if (def.data.rowCount() == 0) fail(notFound);
        QStringList params;
        for (const String& p : rtl::VarToStr(def.data.value(0, 0)).split(QLatin1Char(',')))
            if (!p.trimmed().isEmpty()) params << p.trimmed();
        const String body = rtl::VarToStr(def.data.value(0, 1));

        QHash<String, Value> bound;
        for (int a = 0; a < args.size(); ++a) {
            Tokens expr = args[a];
            String pname;
            // named: @p = value (T-SQL) or p => value (Oracle)
            if (expr.size() >= 3 && (expr[1].isOp("=") || expr[1].isOp("=>")) && (expr[0].kind == Tok::Param || expr[0].isName())) {
                pname = expr[0].text;
                if (pname.startsWith(QLatin1Char('@')) || pname.startsWith(QLatin1Char(':'))) pname = pname.mid(1);
                expr = expr.mid(2);
            } else if (a < params.size()) {
                pname = params[a];
            } else {
                fail(ora ? QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(procName.toUpper())
                         : QStringLiteral("Procedure or function '%1' has too many arguments specified.").arg(procName));
            }
            bound.insert(pname.toLower(), evaluate(expr));
        }
        atomically([&] {
            const QByteArray b = utf8(body);
            const char* sql = b.constData();
            const char* end = sql + b.size();
            while (sql < end) {
                sqlite3_stmt* s = nullptr;
                const char* tail = nullptr;
                if (sqlite3_prepare_v2(db_, sql, int(end - sql), &s, &tail) != SQLITE_OK)
                    fail(QStringLiteral("%1: %2").arg(procName, engineError()));
                if (!s) {
                    // Only blanks or comments were left, or the engine stopped reading at a NUL:
                    // what it left unread would never run, and the loop would not move.
                    if (tail < end) fail(QStringLiteral("%1: Command text was not set for the command object.").arg(procName));
                    break;
                }
                // A write into typed columns is prepared again with the columns' conversions.
                if (!sqlite3_stmt_readonly(s)) {
                    const String text = QString::fromUtf8(sql, int(tail - sql));
                    String coerced;
                    try {
                        coerced = coerceWrites(text, true, false);
                    } catch (const rtl::Exception& e) {
                        sqlite3_finalize(s);
                        fail(QStringLiteral("%1: %2").arg(procName, e.Message));
                    }
                    if (coerced != text) {
                        sqlite3_finalize(s);
                        s = nullptr;
                        const QByteArray c = utf8(coerced);
                        if (sqlite3_prepare_v2(db_, c.constData(), c.size(), &s, nullptr) != SQLITE_OK) {
                            sqlite3_finalize(s);
                            fail(QStringLiteral("%1: %2").arg(procName, engineError()));
                        }
                    }
                }
                sql = tail;
                for (const String& p : params) {
                    const QByteArray key = utf8(QLatin1Char(':') + p);
                    const int idx = sqlite3_bind_parameter_index(s, key.constData());
                    if (idx <= 0) continue;
                    const Value v = bound.value(p.toLower());
                    switch (v.kind) {
                    case Value::Null: sqlite3_bind_null(s, idx); break;
                    case Value::Int: sqlite3_bind_int64(s, idx, v.i); break;
                    case Value::Real: sqlite3_bind_double(s, idx, v.d); break;
                    case Value::Text: {
                        const QByteArray tv = utf8(v.s);
                        sqlite3_bind_text(s, idx, tv.constData(), tv.size(), SQLITE_TRANSIENT);
                        break;
                    }
                    }
                }
                try {
                    ExecResult ignored;
                    stepAll(s, &ignored);
                    res.rowsAffected += ignored.rowsAffected;
                } catch (const rtl::Exception& e) {
                    fail(QStringLiteral("%1: %2").arg(procName, e.Message));
                }
            }
        });
        checkSchema();  // a body may have changed the tables
    }

    // ------------------------------------------------------------ Oracle

    void runOracle(const Tokens& t, ExecResult& res) {
        if (t[0].isWord("DECLARE")) fail(Texto(mensagens::kBlocoComDeclaracoes));
        if (t[0].isWord("BEGIN")) { runOracleBlock(t, res); return; }
        if (SplitTopLevelSpans(spanOf(t), ";").size() > 1) fail(QStringLiteral("ORA-00911: invalid character"));
        QStringList name;
        QList<Tokens> args;
        if (!t[0].isWord("SELECT") && !t[0].isWord("WITH") && isCall(t, name, args) && name.size() > 1)
            fail(QStringLiteral("ORA-00900: invalid SQL statement"));
        if (sqlite3_get_autocommit(db_) && writes(t[0])) ownTransaction([&] { runStatement(spanOf(t), res); });
        else runStatement(spanOf(t), res);
    }

    void runOracleBlock(const Tokens& t, ExecResult& res) {
        int endAt = t.size() - 1;
        if (t[endAt].isOp(";")) --endAt;
        else fail(QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following: ;"));
        if (endAt < 1 || !t[endAt].isWord("END"))
            fail(QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following: end"));
        const std::vector<TokenSpan> stmts = SplitTopLevelSpans(spanOf(t).subspan(1, std::size_t(endAt - 1)), ";");
        if (stmts.size() < 2 || !stmts.back().empty())
            fail(QStringLiteral("PLS-00103: Encountered the symbol \"END\" when expecting one of the following: ;"));
        atomically([&] {
            for (std::size_t i = 0; i + 1 < stmts.size(); ++i) {
                const TokenSpan s = stmts[i];
                if (s.empty()) fail(QStringLiteral("PLS-00103: Encountered the symbol \";\""));
                const Token& head = s[0];
                QStringList name;
                QList<Tokens> args;
                if (head.isWord("NULL") && s.size() == 1) continue;
                if (head.isWord("INSERT") || head.isWord("UPDATE") || head.isWord("DELETE")) runStatement(s, res);
                else if (head.isWord("SELECT")) fail(QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"));
                else if (head.isWord("BEGIN") || head.isWord("DECLARE") || head.isWord("IF") || head.isWord("FOR") ||
                         head.isWord("LOOP") || head.isWord("WHILE") || head.isWord("EXCEPTION"))
                    fail(Texto(mensagens::kPlSqlAninhado).arg(head.text.toUpper()));
                else if (isCall(copyOf(s), name, args)) callProcedure(name, args, res);
                else fail(QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(head.text.toUpper()));
            }
        });
    }

    // ------------------------------------------------------------ T-SQL

    static bool startsStatement(TokenSpan cur, const Token& k, const Token* prev) {
        if (cur.empty() || k.kind != Tok::Word) return false;
        const Token& first = cur[0];
        const bool compound = first.isWord("CREATE") || first.isWord("ALTER") || first.isWord("MERGE");
        if (k.isWord("INSERT") || k.isWord("UPDATE") || k.isWord("DELETE")) return !compound;
        if (k.isWord("TRUNCATE") || k.isWord("EXEC") || k.isWord("EXECUTE") || k.isWord("DROP") || k.isWord("CREATE") ||
            k.isWord("ALTER") || k.isWord("DECLARE"))
            return true;
        if (k.isWord("SELECT")) {
            if (prev && (prev->isWord("UNION") || prev->isWord("ALL") || prev->isWord("EXCEPT") || prev->isWord("INTERSECT") ||
                         prev->isWord("AS")))
                return false;
            bool valuesOrSelect = false;
            int depth = 0;
            for (const Token& c : cur) {
                if (c.isOp("(")) ++depth;
                else if (c.isOp(")")) --depth;
                else if (depth == 0 && c.isWord("VALUES")) valuesOrSelect = true;
                else if (depth == 0 && c.isWord("SELECT") && &c != &cur[0]) valuesOrSelect = true;
            }
            if (first.isWord("INSERT") || compound) return valuesOrSelect;
            return true;
        }
        return false;
    }

    // Statements of a batch, with or without ";" between them.
    static std::vector<TokenSpan> splitBatch(const Tokens& t) {
        const TokenSpan all = spanOf(t);
        std::vector<TokenSpan> out;
        std::size_t from = 0;  // the statement being read is all[from, i)
        int depth = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Token& k = all[i];
            if (k.isOp("(")) ++depth;
            else if (k.isOp(")")) --depth;
            if (depth == 0 && k.isOp(";")) {
                if (i > from) out.push_back(all.subspan(from, i - from));
                from = i + 1;
                continue;
            }
            if (depth == 0 && startsStatement(all.subspan(from, i - from), k, i > 0 ? &all[i - 1] : nullptr)) {
                out.push_back(all.subspan(from, i - from));
                from = i;
            }
        }
        if (all.size() > from) out.push_back(all.subspan(from));
        return out;
    }

    void runTsqlBatch(const Tokens& t, ExecResult& res) {
        const std::vector<TokenSpan> statements = splitBatch(t);
        const bool own = sqlite3_get_autocommit(db_) && (statements.size() > 1 || (statements.size() == 1 && writes(statements[0][0])));
        if (own) ownTransaction([&] { runTsqlStatements(statements, res); });
        else runTsqlStatements(statements, res);
    }

    // The statements that change rows, run outside a transaction in one of their own.
    static bool writes(const Token& head) { return head.isWord("INSERT") || head.isWord("UPDATE") || head.isWord("DELETE"); }

    // Outside a transaction each statement counts on its own, but a command commits once:
    // a failing statement is undone alone and those before it (and the sequence values
    // drawn) are committed before the error is raised, as when each commits by itself.
    // The write lock is taken first, so the busy time-out applies.
    template <class F>
    void ownTransaction(F&& f) {
        control(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            ensureSchema();
            f();
        } catch (...) {
            // The engine gives up the whole transaction only on faults of its own (I/O, interruption).
            if (!sqlite3_get_autocommit(db_)) {
                try {
                    control(QStringLiteral("COMMIT"));
                } catch (...) {
                    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                }
            }
            throw;
        }
        try {
            control(QStringLiteral("COMMIT"));
        } catch (...) {
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void runTsqlStatements(const std::vector<TokenSpan>& statements, ExecResult& res) {
        for (const TokenSpan s : statements) {
            if (s[0].isWord("SET") && s.size() >= 2 && s[1].isWord("NOCOUNT")) continue;
            if (s[0].isWord("EXEC") || s[0].isWord("EXECUTE")) {
                QStringList name;
                const Tokens st = copyOf(s);
                const int i = readName(st, 1, name);
                if (i < 0) fail(QStringLiteral("Incorrect syntax near 'exec'."));
                const Tokens rest = st.mid(i);
                callProcedure(name, rest.isEmpty() ? QList<Tokens>() : SplitTopLevel(rest, ","), res);
                continue;
            }
            runStatement(s, res);
        }
    }

    sqlite3* db_ = nullptr;
    Dialect dialect_ = Dialect::Oracle;
    String schema_;
    int timeoutSeconds_ = 0;
    int savepoints_ = 0;
    int busyTimeoutMs_ = 0;
    uint64_t busySince_ = 0;
    int schemaVersion_ = -1;
    bool schemaPending_ = false;  // the current command has not checked it yet
    qint64 checkpointedAt_ = 0;
    qint64 syncedAt_ = 0;  // changes when the log was last flushed to disk without being emptied
    String path_;
    Identity identity_;
    QHash<String, sqlite3_stmt*> kept_;
    sqlite3_stmt* schemaVersionStmt_ = nullptr;  // one of kept_
    sqlite3_stmt* castRealStmt_ = nullptr;       // one of kept_
    struct RealRead {
        String text;
        double value = 0;
    };
    std::array<RealRead, 1024> realsRead_;
    String lastRealText_;  // the last of them, asked again on most rows
    double lastReal_ = 0;
    QHash<String, std::shared_ptr<Plan>> plans_;
    Tokens tokens_;  // the last command's, emptied, for its capacity
    String shapeKey_;
    std::vector<Value> literalsBuf_, boundBuf_;  // of the statement being run
    std::vector<std::string> textBuf_;            // its texts bound as UTF-8, by parameter
    std::shared_ptr<Plan> lastPlan_;  // the plan of the last statement run, and its shape
    String lastPlanKey_;
    Plan* building_ = nullptr;                // the plan being translated, if any
    const std::vector<Value>* literals_ = nullptr;  // its statement's literals
    QElapsedTimer clock_;
    mutable String now_;  // the current command's reading of the clock, once read
    QHash<String, QList<ColumnInfo>> columns_;
};

String commandNow(sqlite3_context* ctx) { return static_cast<Emulation*>(sqlite3_user_data(ctx))->now(); }

}  // namespace

namespace {

// Engines of closed connections, kept open with their prepared shapes: the integrator
// closes and reopens its connections before nearly every statement, and reopening the
// same file with the same init string must not cost a new engine each time.
bool poolGone = false;  // set when the pool goes at the process's end

class EnginePool {
public:
    ~EnginePool() { poolGone = true; }
    std::unique_ptr<Emulation> take(const String& key) {
        std::unique_ptr<Emulation> found;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = idle_.begin(); it != idle_.end(); ++it)
                if (it->first == key) {
                    found = std::move(it->second);
                    idle_.erase(it);
                    break;
                }
        }
        if (found && !found->sameFile()) found.reset();  // opened afresh: a missing or new file is noticed
        return found;
    }
    void give(const String& key, std::unique_ptr<Emulation> engine) {
        engine->release(reopening > 0);
        std::unique_ptr<Emulation> oldest;
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.emplace_front(key, std::move(engine));
        if (idle_.size() > 8) {
            oldest = std::move(idle_.back().second);
            idle_.pop_back();
        }
    }

    // Idle engines whose log a reconnect kept are emptied now, as a close empties it.
    void releaseKeptLogs() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& idle : idle_) idle.second->release();
    }

    static thread_local int reopening;  // ReconnectScope depth of this thread

private:
    std::mutex mutex_;
    std::list<std::pair<String, std::unique_ptr<Emulation>>> idle_;
};

thread_local int EnginePool::reopening = 0;

EnginePool& pool() {
    static EnginePool p;  // closed at the process's end, which checkpoints the write-ahead logs
    return p;
}

// What a connection holds: an engine, handed back to the pool when the connection closes.
class PooledEmulation final : public Backend {
public:
    PooledEmulation(String key, std::unique_ptr<Emulation> engine) : key_(std::move(key)), engine_(std::move(engine)) {}
    ~PooledEmulation() override {
        if (!poolGone) pool().give(key_, std::move(engine_));  // else the engine closes here, as a late connection goes
    }
    ExecResult execute(const String& sql, int timeoutSeconds) override { return engine_->execute(sql, timeoutSeconds); }
    void beginTrans() override { engine_->beginTrans(); }
    void commitTrans() override { engine_->commitTrans(); }
    void rollbackTrans() override { engine_->rollbackTrans(); }

private:
    String key_;
    std::unique_ptr<Emulation> engine_;
};

}  // namespace

ReconnectScope::ReconnectScope() { ++EnginePool::reopening; }

ReconnectScope::~ReconnectScope() {
    if (--EnginePool::reopening == 0 && !poolGone) pool().releaseKeptLogs();
}

std::unique_ptr<Backend> OpenEmulation(const OpenOptions& opts) {
    String key = opts.baseFolder;
    for (const auto& kv : opts.props.Items()) key += QLatin1Char('\n') + kv.first.toLower() + QLatin1Char('=') + kv.second;
    std::unique_ptr<Emulation> engine = pool().take(key);
    if (engine) engine->setBusyTimeout(opts.connectTimeout);
    else engine = std::make_unique<Emulation>(opts);
    return std::make_unique<PooledEmulation>(std::move(key), std::move(engine));
}

}  // namespace ado::detail
