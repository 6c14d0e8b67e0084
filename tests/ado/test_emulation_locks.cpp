// The embedded databases as files that other processes share: files that are not
// databases, and locks held for a while by another connection.
#include "AdoTestSupport.h"

#include "rtl/Clock.h"

#include <QFileInfo>

using namespace adotest;

namespace {

// Each call rewrites the same x.udl in dir, so the cases of one loop reuse one file; the data
// source is the file name as passed, and the tests expect the engine's errors to name it as a full
// path inside dir.
QString udlFor(const QDir& dir, const QString& dbFile, const QString& dialect) {
    const QString udl = dir.filePath(QStringLiteral("x.udl"));
    writeBytes(udl, udlUtf16(QStringLiteral("Provider=OxSQLite.1;Data Source=%1;Extended Properties=\"Dialect=%2\"").arg(dbFile, dialect)));
    return udl;
}

// A second SQLite connection on the same file, as another process would hold it.
class OtherConnection {
public:
    // Opens a handle apart from the engine's, so a transaction begun through exec holds its lock
    // on the file until COMMIT or until this object is destroyed.
    explicit OtherConnection(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &db_); }
    ~OtherConnection() { sqlite3_close(db_); }
    // Returns the SQLite result code only; the error text is dropped, so callers compare with
    // SQLITE_OK.
    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// Time moves only when the engine waits; the other connection lets go at the first wait.
class ReleasingClock : public rtl::FakeClock {
public:
    OtherConnection* holder = nullptr;
    int releases = 0;
    // Commits the holder's transaction only while the clock has recorded no sleep yet, then
    // records the wait; the engine's retry after its first wait finds the file free, and releases
    // stays at 1.
    void Sleep(unsigned ms) override {
        if (holder && Sleeps.empty()) {
            EXPECT_EQ(holder->exec("COMMIT"), SQLITE_OK);
            ++releases;
        }
        FakeClock::Sleep(ms);
    }
};

}  // namespace

// Each case must fail to connect with a message holding both the path and the reason, leave the
// connection closed, and leave the file's bytes and its neighbours untouched.
TEST(EmbeddedDatabaseFile, MissingEmptyOrForeignFileFailsToConnectAndStaysAsItWas) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    // folder.db is a directory, so that case checks a path that exists but is not a file.
    QDir().mkpath(dir.filePath(QStringLiteral("folder.db")));
    const struct { const char* file; QByteArray bytes; bool create; const char* reason; } cases[] = {
        {"missing.db", QByteArray(), false, "não encontrado"},
        {"empty.db", QByteArray(), true, "está vazio"},
        {"text.db", QByteArray("Conexão com o Oracle\r\nnot a database at all, but long enough to hold a header..........\r\n"), true,
         "não é um banco de dados"},
        {"folder.db", QByteArray(), false, "não é um arquivo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        // missing.db and folder.db are not written; the other two get their exact bytes, including
        // the empty file.
        if (c.create) writeBytes(path, c.bytes);
        ado::TADOConnection conn;
        conn.SetConnectionString(QStringLiteral("FILE NAME=") + udlFor(dir, QString::fromLatin1(c.file), QStringLiteral("Oracle")));
        const QString msg = errorOf([&] { conn.Open(); });
        EXPECT_TRUE(msg.contains(path) && msg.contains(QString::fromUtf8(c.reason))) << msg.toStdString();
        EXPECT_FALSE(conn.Connected());
        const QFileInfo after(path);
        if (c.create) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.bytes);
        } else if (QLatin1String(c.file) == QLatin1String("missing.db")) {
            EXPECT_FALSE(after.exists());
        }
        // Nothing beside it either: no journal or write-ahead log left behind.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    }
}

TEST(EmbeddedDatabaseLocks, WritesWaitForAnotherConnectionsLockInsteadOfFailing) {
    // Each write the integrator sends, while another connection holds the write lock
    // until the engine's first wait.
    const struct { const char* name; const char* dialect; const char* sql; bool inTrans; int left; } cases[] = {
        {"ERP delete block", "Oracle",
         "begin Delete oxopf.t where codigo='1' and dt='31/12/2025'; Delete oxopf.t where codigo='2' and dt='01/01/2026'; end;", false, 1},
        {"portal batch", "SQLServer", "INSERT INTO integ.t(codigo, dt) VALUES('4', '2026-01-02')INSERT INTO integ.t(codigo, dt) VALUES('5', null)",
         false, 5},
        {"portal batch in a transaction", "SQLServer", "Delete integ.t where codigo <> '3'", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedDb db(QString::fromLatin1(c.dialect));
        db.exec(QStringLiteral("CREATE TABLE t(codigo VARCHAR(10), dt DATE)"));
        for (const char* row : {"('1', '2025-12-31')", "('2', '2026-01-01')", "('3', null)"})
            db.exec(QStringLiteral("INSERT INTO t VALUES%1").arg(QLatin1String(row)));

        OtherConnection other(db.dir.filePath(QStringLiteral("db.sqlite")));
        // BEGIN IMMEDIATE takes the write lock before the engine tries to write, so its first
        // write has to wait.
        ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        ReleasingClock clock;
        clock.holder = &other;
        // Installed only for the command under test and reset right after, so no later code keeps
        // a pointer to this stack object.
        rtl::SetClock(&clock);
        const QString schema = QLatin1String(c.dialect) == QLatin1String("Oracle") ? QStringLiteral("oxopf") : QStringLiteral("integ");
        const QString err = errorOf([&] {
            if (c.inTrans) db.conn->BeginTrans();
            db.exec(QString::fromLatin1(c.sql));
            if (c.inTrans) db.conn->CommitTrans();
        });
        rtl::SetClock(nullptr);
        EXPECT_EQ(err, QString());
        // Exactly one release shows the engine waited and retried instead of failing at once.
        EXPECT_EQ(clock.releases, 1);
        // Three rows to start: the block deletes codigo 1 and 2, leaving 1; the batch adds two,
        // giving 5; the transaction deletes all but codigo 3, leaving 1.
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from %1.t").arg(schema)), QString::number(c.left));
    }
}

TEST(EmbeddedDatabaseLocks, LockHeldPastTheTimeOutFailsWithNothingDone) {
    EmulatedDb db(QStringLiteral("Oracle"));
    db.exec(QStringLiteral("CREATE TABLE t(codigo VARCHAR(10))"));
    db.exec(QStringLiteral("INSERT INTO t VALUES('1')"));
    db.exec(QStringLiteral("INSERT INTO t VALUES('2')"));
    // Closed and reopened so the 15-second time-out belongs to the open connection.
    db.conn->Close();
    db.conn->SetConnectionTimeout(15);
    db.conn->Open();

    OtherConnection other(db.dir.filePath(QStringLiteral("db.sqlite")));
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    rtl::FakeClock clock;
    rtl::SetClock(&clock);
    const QString err = errorOf([&] { db.exec(QStringLiteral("begin Delete oxopf.t where codigo='1'; Delete oxopf.t where codigo='2'; end;")); });
    rtl::SetClock(nullptr);
    EXPECT_TRUE(err.contains(QStringLiteral("database is locked"))) << err.toStdString();
    // The engine waited the connection's time-out, measured on its clock, and no longer.
    EXPECT_GE(clock.ElapsedMs(), 15000u);
    EXPECT_LT(clock.ElapsedMs(), 15100u);
    // After the lock is released both rows remain, so neither delete of the block took effect.
    ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from oxopf.t")), QStringLiteral("2"));
}
