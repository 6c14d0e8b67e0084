/*
 * Implements the Oracle functions as SQLite scalar callbacks and the text rewrite that lets a bare
 * sysdate reach one of them. RegistraFuncoesOracle has to run on a connection before any statement
 * using these names is prepared there, and TraduzSqlOracle is applied to SQL text before it is
 * prepared. nvl, decode and trunc are registered as deterministic; sysdate is not, since it reads
 * the clock on each call.
 */
#include "standins/ParametrosStandin.h"

#include "rtl/Clock.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace standins {

namespace {

void nvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // argv[1] is returned whenever argv[0] is NULL, even when argv[1] is NULL too.
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

bool iguais(sqlite3_value* a, sqlite3_value* b) {
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    // NULL equals only NULL, unlike SQL's =, so decode(x, NULL, r) gives r when x is NULL.
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) return ta == tb;
    const bool numA = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, numB = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    // Integers and floats compare as doubles, so 1 equals 1.0.
    if (numA && numB) return sqlite3_value_double(a) == sqlite3_value_double(b);
    // Any other pair compares byte for byte as text, case included: 1 against '1' matches, while
    // 1.0 against '1' does not.
    const int na = sqlite3_value_bytes(a), nb = sqlite3_value_bytes(b);
    const unsigned char* sa = sqlite3_value_text(a);
    const unsigned char* sb = sqlite3_value_text(b);
    return na == nb && std::memcmp(sa, sb, static_cast<size_t>(na)) == 0;
}

void decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 3) {
        sqlite3_result_error(ctx, "decode needs at least three arguments", -1);
        return;
    }
    // Pairs start at argv[1]. For decode(x,1,'a',2,'b','z'), argc is 6: the loop tests i=1 and
    // i=3, stops at i=5, and 'z' is the default.
    int i = 1;
    for (; i + 1 < argc; i += 2)
        if (iguais(argv[0], argv[i])) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    if (i < argc)
        sqlite3_result_value(ctx, argv[i]);  // the default
    else
        sqlite3_result_null(ctx);
}

void trunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Any non-null value is read as a double and cut toward zero: -2.5 gives -2, and the date
    // 45000.75 gives 45000, its midnight.
    sqlite3_result_double(ctx, std::trunc(sqlite3_value_double(argv[0])));
}

void sysdate(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, rtl::Clock().Now()); }

}  // namespace

void RegistraFuncoesOracle(sqlite3* db) {
    const int f = SQLITE_UTF8;
    sqlite3_create_function(db, "nvl", 2, f | SQLITE_DETERMINISTIC, nullptr, nvl, nullptr, nullptr);
    sqlite3_create_function(db, "decode", -1, f | SQLITE_DETERMINISTIC, nullptr, decode, nullptr, nullptr);
    sqlite3_create_function(db, "trunc", 1, f | SQLITE_DETERMINISTIC, nullptr, trunc, nullptr, nullptr);
    sqlite3_create_function(db, "sysdate", 0, f, nullptr, sysdate, nullptr, nullptr);
}

rtl::String TraduzSqlOracle(const rtl::String& sql) {
    if (!sql.contains(QLatin1String("sysdate"), Qt::CaseInsensitive)) return sql;
    // Outside quoted texts only: the pieces at odd indexes are the quoted ones.
    static const QRegularExpression palavra(QStringLiteral("\\bsysdate\\b(?!\\s*\\()"),
                                            QRegularExpression::CaseInsensitiveOption);
    // A doubled quote inside a literal splits off an empty outside piece, so parity holds: a
    // 'it''s' b gives "a ", "it", "", "s", " b", with the texts at odd indexes.
    QStringList partes = sql.split(QLatin1Char('\''));
    for (int i = 0; i < partes.size(); i += 2) partes[i].replace(palavra, QStringLiteral("sysdate()"));
    return partes.join(QLatin1Char('\''));
}

}  // namespace standins
