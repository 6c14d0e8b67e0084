// The ODBC backend against a real server: a private PostgreSQL cluster started for
// the suite, reached through unixODBC and the PostgreSQL driver behind MSDASQL.
#include "AdoTestSupport.h"

#include <QDir>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace adotest;

namespace {

// initdb and pg_ctl of the newest PostgreSQL installed.
QString pastaBinarios() {
    QDir raiz(QStringLiteral("/usr/lib/postgresql"));
    QStringList versoes = raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Version folders sorted by their numeric value, largest first: "16" (16.0) comes before "9.6"
    // (9.6). A name that is not a number reads as 0 and sorts last.
    std::sort(versoes.begin(), versoes.end(), [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    // The first version that has initdb wins; if none has it, the empty string tells inicia to
    // give up.
    for (const QString& v : versoes)
        if (QFileInfo::exists(raiz.filePath(v + QStringLiteral("/bin/initdb")))) return raiz.filePath(v + QStringLiteral("/bin"));
    return QString();
}

// A cluster in a temporary folder, listening only on a unix socket in that folder.
class ServidorPostgres {
public:
    ServidorPostgres() : pasta_(QStringLiteral("/tmp/ox-pg-XXXXXX")) {}
    // Only a server that inicia started is stopped. With -m immediate and -w, pg_ctl returns once
    // the server is down, which happens before pasta_ is destroyed with the folder.
    ~ServidorPostgres() {
        if (iniciado_) roda(QStringLiteral("pg_ctl"), {QStringLiteral("stop"), QStringLiteral("-D"), dados(), QStringLiteral("-m"),
                                                       QStringLiteral("immediate"), QStringLiteral("-w")});
    }

    // '' when the server is up, else what went wrong.
    QString inicia() {
        bin_ = pastaBinarios();
        if (bin_.isEmpty()) return QStringLiteral("PostgreSQL server binaries not found under /usr/lib/postgresql (scripts/setup.sh installs them)");
        if (!pasta_.isValid()) return QStringLiteral("temporary folder: ") + pasta_.errorString();
        // The server refuses to run as root: as root, the tools run as the postgres user, who gets the folder.
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("postgres");
            if (!pw) return QStringLiteral("running as root and there is no postgres system user to run the server");
            usuario_ = QStringLiteral("postgres");
            // Only the top folder changes owner; initdb, run as postgres, then creates dados
            // inside it.
            if (chown(QFile::encodeName(pasta_.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
                return QStringLiteral("could not give %1 to the postgres user").arg(pasta_.path());
        }
        QString saida;
        // Creates a superuser named ox with trust authentication, so connections need no password.
        // The encoding is UTF8 with the C locale, and -N skips syncing files to disk.
        if (!roda(QStringLiteral("initdb"), {QStringLiteral("-D"), dados(), QStringLiteral("-U"), QStringLiteral("ox"),
                                             QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                             QStringLiteral("--locale=C"), QStringLiteral("-N")},
                  &saida))
            return QStringLiteral("initdb failed: ") + saida;
        // -k puts the socket in the private folder and an empty listen_addresses turns off TCP.
        // The port only picks the socket's file name, and fsync=off spares disk syncs.
        const QString opcoes = QStringLiteral("-k %1 -c listen_addresses='' -p %2 -c fsync=off").arg(pasta_.path()).arg(Porta);
        // -w -t 60 waits up to 60 seconds for the server to accept connections. The server's
        // output goes to servidor.log, which is quoted back on failure.
        if (!roda(QStringLiteral("pg_ctl"), {QStringLiteral("start"), QStringLiteral("-D"), dados(), QStringLiteral("-w"),
                                             QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-l"),
                                             pasta_.filePath(QStringLiteral("servidor.log")), QStringLiteral("-o"), opcoes},
                  &saida)) {
            QFile log(pasta_.filePath(QStringLiteral("servidor.log")));
            // If the log cannot be opened, readAll yields nothing and only pg_ctl's output is
            // returned.
            log.open(QIODevice::ReadOnly);
            return QStringLiteral("pg_ctl start failed: ") + saida + QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll());
        }
        // Set only after a successful start, so the destructor never tries to stop a server that
        // is not running.
        iniciado_ = true;
        return QString();
    }

    QString pasta() const { return pasta_.path(); }
    static constexpr int Porta = 5432;  // only names the socket file in the private folder

private:
    QString dados() const { return pasta_.filePath(QStringLiteral("dados")); }
    // args is taken by value, so the prepends below leave the caller's list alone.
    bool roda(const QString& ferramenta, QStringList args, QString* saida = nullptr) const {
        QString programa = QDir(bin_).filePath(ferramenta);
        if (!usuario_.isEmpty()) {
            args.prepend(programa);
            // As root, "initdb -D x" becomes "runuser -u postgres -- <bin>/initdb -D x".
            args = QStringList{QStringLiteral("-u"), usuario_, QStringLiteral("--")} + args;
            programa = QStringLiteral("runuser");
        }
        QProcess p;
        // stdout and stderr are merged, so saida holds both in the order they were written.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(pasta_.path());
        p.start(programa, args);
        // False when the tool did not finish within 120 s, crashed, or exited with a non-zero
        // code.
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        // errorString comes first, so a program that never started still leaves a reason in saida.
        if (saida) *saida = p.errorString() + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    QTemporaryDir pasta_;
    QString bin_, usuario_;
    bool iniciado_ = false;
};

class PostgresOdbc : public ::testing::Test {
protected:
    // One server serves the whole suite. It starts once before the first test, and its failure
    // text is kept so SetUp can report it in every test.
    static void SetUpTestSuite() {
        servidor_ = new ServidorPostgres();
        falha_ = new QString(servidor_->inicia());
    }
    // Deleting the server stops it and removes its folder.
    static void TearDownTestSuite() {
        delete servidor_;
        delete falha_;
        servidor_ = nullptr;
        falha_ = nullptr;
    }
    void SetUp() override {
        // No server is a failure: this machine is set up to have one.
        ASSERT_TRUE(falha_->isEmpty()) << "The PostgreSQL test server could not be started: " << falha_->toStdString();
        // "postgres" is the database initdb creates in every new cluster.
        abre(QStringLiteral("postgres"));
        q.SetConnection(&conn);
        q.SetCommandTimeout(600000);
        // Every test starts from a fresh, empty table t, created by a two-statement text in one
        // ExecSQL.
        exec(QStringLiteral("DROP TABLE IF EXISTS t; CREATE TABLE t(k INTEGER PRIMARY KEY, s VARCHAR(50), v NUMERIC(15,2), d DATE)"));
    }

    // Connects through a .udl file as the integrator does; the driver name is the one odbcinst.ini registers.
    void abre(const QString& banco, const QString& extra = QString()) {
        const QString udl = dir.filePath(QStringLiteral("pg.udl"));
        // Server is the socket folder; a path there makes the PostgreSQL client use a unix socket.
        // extra lands right after UID=ox inside the quotes, so ";PWD=x" gives "UID=ox;PWD=x".
        writeBytes(udl, udlUtf16(QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\""
                                                "DRIVER={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;UID=ox%4\"")
                                     .arg(servidor_->pasta())
                                     .arg(ServidorPostgres::Porta)
                                     .arg(banco, extra)));
        // Closing first lets abre reconnect a connection that is already open, as test 448 does.
        conn.Close();
        conn.SetConnectionString(QStringLiteral("FILE NAME=") + udl);
        conn.SetConnectionTimeout(15000);  // as the integrator sets it
        conn.SetCommandTimeout(999999999);
        conn.Open();
    }
    int exec(const QString& sql) {
        q.SQL().clear();
        q.SQL() << sql;
        return q.ExecSQL();
    }
    // Each row is its columns joined by "|", with NULL written as <null>, so a NULL and an empty
    // string stay apart.
    QStringList linhas(const QString& sql) {
        // q may still be open from an earlier Open, so it is closed before its SQL is replaced.
        q.Close();
        q.SQL().clear();
        q.SQL() << sql;
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            QStringList cols;
            for (int i = 0; i < q.FieldCount(); ++i)
                cols << (q.Fields(i)->IsNull() ? QStringLiteral("<null>") : q.Fields(i)->AsString());
            out << cols.join(QLatin1Char('|'));
        }
        q.Close();
        return out;
    }

    static ServidorPostgres* servidor_;
    static QString* falha_;
    QTemporaryDir dir;
    ado::TADOConnection conn;
    ado::TADOQuery q;
};

ServidorPostgres* PostgresOdbc::servidor_ = nullptr;
QString* PostgresOdbc::falha_ = nullptr;

// insercoes(10, 13, 12) gives keys 10, 11, 1, 13: the repeated position takes key 1, which the
// fixture rows already hold. The text column keeps the position's own number, 'r12'.
QString insercoes(int primeira, int ultima, int repetida = 0, const QString& separador = QStringLiteral(";")) {
    QStringList s;
    for (int k = primeira; k <= ultima; ++k)
        s << QStringLiteral("INSERT INTO t(k, s) VALUES(%1, 'r%2')").arg(k == repetida ? 1 : k).arg(k);
    // With "\r\n" as the separator there is no ";" between statements, and PostgreSQL sees one
    // malformed statement.
    return s.join(separador);
}

}  // namespace

TEST_F(PostgresOdbc, StatementsBatchesAndRowsRoundTrip) {
    // Resets the number and date formats, so AsString and AsFloat below do not depend on the
    // machine's settings.
    rtl::ResetFormatSettings();
    // One batch, three statements, each of them counted.
    EXPECT_EQ(exec(QStringLiteral("INSERT INTO t VALUES(1, 'O''Brien São João', 1234.5, '2025-12-31');\r\n"
                                  "INSERT INTO t VALUES(2, NULL, NULL, NULL);\r\n"
                                  "INSERT INTO t VALUES(3, '', 750/100.0, '1900-01-01')")),
              3);
    EXPECT_EQ(q.RowsAffected(), 3);
    // The NULL row 2 is left out by WHERE k <> 2; row 3's '' becomes '!'.
    EXPECT_EQ(exec(QStringLiteral("UPDATE t SET s = s || '!' WHERE k <> 2")), 2);

    q.SQL().clear();
    q.SQL() << QStringLiteral("select k, s, v, d from t") << QStringLiteral("order by k");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);
    // An INTEGER column arrives as a 64-bit integer variant.
    EXPECT_EQ(q.FieldByName(QStringLiteral("k"))->Value().VarType(), rtl::varInt64);
    EXPECT_EQ(q.FieldByName(QStringLiteral("s"))->AsString(), QStringLiteral("O'Brien São João!"));
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("v"))->AsFloat(), 1234.5);
    EXPECT_EQ(q.FieldByName(QStringLiteral("d"))->Value().VarType(), rtl::varDate);
    // The date is compared as the day number EncodeDate gives for 31/12/2025.
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("d"))->AsFloat(), rtl::EncodeDate(2025, 12, 31));
    // Moves to k = 2, whose s and v are NULL.
    q.Next();
    EXPECT_TRUE(q.FieldByName(QStringLiteral("s"))->IsNull());
    EXPECT_TRUE(q.FieldByName(QStringLiteral("v"))->Value().IsNull());
    q.Close();
    // '' stays a value here, as in SQL Server; exact division as in Oracle.
    EXPECT_EQ(linhas(QStringLiteral("select k, s, v from t where k = 3")), QStringList{QStringLiteral("3|!|7.5")});

    // A batch that ends with a query: the statements run and the rows are read.
    EXPECT_EQ(linhas(QStringLiteral("DELETE FROM t WHERE k = 2; select count(*) total from t")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(linhas(QStringLiteral("select count(*) total from t")), QStringList{QStringLiteral("2")});

    // The DELETE inside the transaction is undone by the rollback, so both rows remain.
    conn.BeginTrans();
    exec(QStringLiteral("DELETE FROM t"));
    conn.RollbackTrans();
    EXPECT_EQ(linhas(QStringLiteral("select count(*) total from t")), QStringList{QStringLiteral("2")});
}

// PostgreSQL runs a multi-statement text as one implicit transaction: when any
// statement fails, the ones before it are undone too, and the error reaches the caller.
TEST_F(PostgresOdbc, FailureAnywhereInABatchRaisesTheDriversTextAndLeavesNothingDone) {
    const struct {
        const char* nome;
        QString lote;
        const char* erro;
    } casos[] = {
        {"third of four", insercoes(10, 13, 12), "duplicate key value violates unique constraint"},
        {"first", insercoes(20, 22, 20), "duplicate key value violates unique constraint"},
        {"120 without separators: one syntax error", insercoes(100, 219, 156, QStringLiteral("\r\n")), "syntax error"},
        {"57th of 120", insercoes(100, 219, 156), "duplicate key value violates unique constraint"},
        {"last, a query", insercoes(30, 32) + QStringLiteral("; select 1/0"), "division by zero"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from exactly rows 1 and 2, so a partly applied batch would show up as
        // extra rows.
        exec(QStringLiteral("DELETE FROM t"));
        ASSERT_EQ(exec(QStringLiteral("INSERT INTO t(k, s) VALUES(1, 'existente'); INSERT INTO t(k, s) VALUES(2, 'existente')")), 2);
        QString erro;
        // Only EOleException is caught; any other exception escapes and fails the test.
        try {
            exec(c.lote);
            ADD_FAILURE() << "the batch was reported as done";
        } catch (const rtl::EOleException& e) {
            erro = e.Message;
        }
        EXPECT_TRUE(erro.contains(QLatin1String(c.erro))) << erro.toStdString();
        // After the failure no row may be counted as changed, not even those of statements before
        // the failing one.
        EXPECT_EQ(q.RowsAffected(), 0);
        EXPECT_EQ(linhas(QStringLiteral("select k, s from t order by k")), (QStringList{QStringLiteral("1|existente"), QStringLiteral("2|existente")}));
    }
}

TEST_F(PostgresOdbc, ConnectionFailuresCarryTheDriversTextWithoutThePassword) {
    // A missing database with a password in the extra text: the error must name the database but
    // not echo the password.
    QString erro = errorOf([&] { abre(QStringLiteral("nao_existe"), QStringLiteral(";PWD=TopSecret1")); });
    EXPECT_TRUE(erro.contains(QStringLiteral("database \"nao_existe\" does not exist"))) << erro.toStdString();
    EXPECT_FALSE(erro.contains(QStringLiteral("TopSecret1")));
    EXPECT_FALSE(conn.Connected());
    // The same conn object must be able to connect again after the failed attempt.
    abre(QStringLiteral("postgres"));
    EXPECT_EQ(linhas(QStringLiteral("select 'ok' r")), QStringList{QStringLiteral("ok")});
}
