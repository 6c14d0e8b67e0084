// The ODBC path, exercised for real through the SQLite ODBC driver behind MSDASQL.
#include "AdoTestSupport.h"

using namespace adotest;

namespace {

// Each instance has its own temporary folder holding the .udl file and the SQLite database.
// Because dir is declared first, it is built before conn opens and destroyed after q and conn, so
// the files outlive the connection.
struct OdbcDb {
    QTemporaryDir dir;
    ado::TADOConnection conn;
    ado::TADOQuery q;

    OdbcDb() {
        const QString udl = dir.filePath(QStringLiteral("odbc.udl"));
        // The database path sits inside Extended Properties, which MSDASQL hands to the ODBC
        // driver as its connection string. The .udl text is written as UTF-16 through udlUtf16.
        writeBytes(udl, udlUtf16(QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;"
                                                "Extended Properties=\"DRIVER=SQLite3;Database=%1\"")
                                     .arg(dir.filePath(QStringLiteral("odbc.db")))));
        conn.SetConnectionString(QStringLiteral("FILE NAME=") + udl);
        conn.SetCommandTimeout(999999999);  // as the integrator sets it: capped, not refused
        conn.Open();
        q.SetConnection(&conn);
        // The query carries its own timeout, set apart from the connection's.
        q.SetCommandTimeout(600000);
    }
    int exec(const QString& sql) {
        q.SQL().clear();
        q.SQL() << sql;
        // Returns what ExecSQL reports as the count of rows changed.
        return q.ExecSQL();
    }
    int count() {
        q.SQL().clear();
        q.SQL() << QStringLiteral("select count(*)total from t");
        q.Open();
        // The alias is written "total" but read as "TOTAL", so this lookup relies on field names
        // matching without regard to case.
        const int n = q.FieldByName(QStringLiteral("TOTAL"))->AsInteger();
        q.Close();
        return n;
    }
};

}  // namespace

TEST(Odbc, FailuresAnywhereInTheCommandReachTheCaller) {
    OdbcDb db;
    db.exec(QStringLiteral("CREATE TABLE t(k INTEGER PRIMARY KEY, s VARCHAR(50))"));
    QString batch;
    // 120 statements in one text; for i = 57 the key is 3, giving VALUES(3, 'r3'), so a driver
    // that did run batches would still hit a duplicate key.
    for (int i = 1; i <= 120; ++i) batch += QStringLiteral("INSERT INTO t(k, s) VALUES(%1, 'r%1');").arg(i == 57 ? 3 : i);
    // The SQLite driver refuses batches outright; the refusal is raised, never taken for success.
    const QString refused = errorOf([&] { db.exec(batch); });
    EXPECT_TRUE(refused.contains(QStringLiteral("only one SQL statement allowed"))) << refused.toStdString();
    // The same rows sent one statement at a time, with all 120 keys distinct, so the count below
    // is 120.
    for (int i = 1; i <= 120; ++i) db.exec(QStringLiteral("INSERT INTO t(k, s) VALUES(%1, 'r%1')").arg(i));
    EXPECT_EQ(db.count(), 120);
    // Each case pairs a command with a fragment of the error text, matched regardless of case.
    // -9223372036854775807 - 1 is the smallest 64-bit integer, and its abs cannot be represented.
    const struct { const char* sql; const char* error; } cases[] = {
        {"INSERT INTO t(k, s) VALUES(3, 'again')", "UNIQUE"},
        // fails on its 57th row, while the result is being read
        {"select k, CASE WHEN k = 57 THEN abs(-9223372036854775807 - 1) ELSE k END v from t order by k", "integer overflow"},
        {"select * from nada", "no such table"},
    };
    for (const auto& c : cases) {
        db.q.SQL().clear();
        db.q.SQL() << QString::fromLatin1(c.sql);
        // Open rather than ExecSQL, so failures raised while preparing, executing or fetching all
        // pass through the same call.
        const QString msg = errorOf([&] { db.q.Open(); });
        EXPECT_TRUE(msg.contains(QLatin1String(c.error), Qt::CaseInsensitive)) << c.sql << " -> " << msg.toStdString();
        EXPECT_FALSE(db.q.Active());
    }
}

TEST(Odbc, QuotesAccentsAndNullsRoundTripAndTransactionsWork) {
    OdbcDb db;
    db.exec(QStringLiteral("CREATE TABLE t(k INTEGER, s VARCHAR(50), v REAL)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES(1, 'O''Brien São João', 12.5)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES(2, NULL, NULL)"));
    db.q.SQL().clear();
    db.q.SQL() << QStringLiteral("select k, s, v from t") << QStringLiteral("order by k");
    db.q.Open();
    ASSERT_EQ(db.q.RecordCount(), 2);
    EXPECT_EQ(db.q.FieldByName(QStringLiteral("s"))->AsString(), QStringLiteral("O'Brien São João"));
    EXPECT_DOUBLE_EQ(db.q.FieldByName(QStringLiteral("v"))->AsFloat(), 12.5);
    EXPECT_EQ(db.q.FieldByName(QStringLiteral("k"))->AsInteger(), 1);
    // Row 2 holds NULL in s and v; AsString of the NULL v gives an empty string.
    db.q.Last();
    EXPECT_TRUE(db.q.FieldByName(QStringLiteral("s"))->Value().IsNull());
    EXPECT_EQ(db.q.FieldByName(QStringLiteral("v"))->AsString(), QString());
    db.q.Close();

    // The DELETE runs inside the transaction, and rolling it back must leave both rows.
    db.conn.BeginTrans();
    db.exec(QStringLiteral("DELETE FROM t"));
    db.conn.RollbackTrans();
    EXPECT_EQ(db.count(), 2);
}
