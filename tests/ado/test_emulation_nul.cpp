// A NUL character where the engine expects a statement, in a batch, a block or a
// stored procedure body: the command fails with the engine's text for a missing
// command, nothing of it stays, and the connection goes on working.
#include "AdoTestSupport.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace adotest;

namespace {

const QString kSemComando = QStringLiteral("Command text was not set for the command object.");

struct Outcome {
    bool finished = false;
    QString error;  // of the command ('' when it ran)
    QString after;  // of the next statement on the same connection
};

// Runs the command on a connection of its own in a child process, followed by one
// more insert on that connection; a child that has not answered within the limit
// is killed and counted as hung, so a loop that never ends fails the test instead
// of holding the suite.
Outcome runGuarded(EmulatedDb& db, const QString& command, const QString& next) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ado::TADOConnection conn;
        conn.SetConnectionString(QStringLiteral("FILE NAME=") + db.dir.filePath(QStringLiteral("db.udl")));
        conn.SetLoginPrompt(false);
        ado::TADOQuery q;
        QString error = errorOf([&] {
            conn.Open();
            q.SetConnection(&conn);
            q.SQL() << command;
            q.ExecSQL();
        });
        const QString after = errorOf([&] {
            q.SQL().clear();
            q.SQL() << next;
            q.ExecSQL();
        });
        const QByteArray out = (error + QChar(0x1f) + after).toUtf8();
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0) break;
            done += n;
        }
        _exit(0);
    }
    close(fds[1]);
    Outcome o;
    pollfd p{fds[0], POLLIN, 0};
    QByteArray in;
    // The child answers once, all at once, and exits: its end of the pipe closing is the answer.
    while (poll(&p, 1, 5000) > 0) {
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) { o.finished = true; break; }
        in.append(buf, n);
    }
    close(fds[0]);
    if (!o.finished) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    const QList<QByteArray> parts = in.split('\x1f');
    if (o.finished && parts.size() == 2) {
        o.error = QString::fromUtf8(parts[0]);
        o.after = QString::fromUtf8(parts[1]);
    } else {
        o.finished = false;
    }
    return o;
}

struct Case {
    const char* name;
    const char* dialect;
    const char* body;     // procedure body; '#' stands for a NUL (nullptr: no procedure)
    const char* command;  // '#' stands for a NUL
    const char* error;    // nullptr: the command runs
    const char* rows;     // of t after the command and the next insert
};

QString withNul(const char* text) { return QString::fromUtf8(text).replace(QLatin1Char('#'), QChar(0)); }

}  // namespace

TEST(EmulationNul, ANulWhereAStatementShouldBeginFailsTheWholeCommandAndLeavesTheConnectionAsItWas) {
    const Case cases[] = {
        // Stored procedure bodies, called as the integrator calls them.
        {"body starting with a NUL", "Oracle", "#insert into t(s) values('a'); insert into t(s) values('b');",
         "begin oxopf.pck.prc; end;", "Command text", "depois"},
        {"NUL between the statements of a body", "Oracle", "insert into t(s) values('a');#insert into t(s) values('b');",
         "begin oxopf.pck.prc; end;", "Command text", "depois"},
        {"NUL after the last statement of a body", "Oracle", "insert into t(s) values('a'); insert into t(s) values('b');#",
         "begin oxopf.pck.prc; end;", "Command text", "depois"},
        {"portal body starting with a NUL", "SQLServer", "#insert into t(s) values('a'); insert into t(s) values('b')",
         "exec pck.prc", "Command text", "depois"},
        {"NUL between the statements of a portal body", "SQLServer", "insert into t(s) values('a');#insert into t(s) values('b')",
         "exec pck.prc", "Command text", "depois"},
        {"body ending in blanks and a comment", "Oracle", "insert into t(s) values('a'); insert into t(s) values('b');\n -- fim\n",
         "begin oxopf.pck.prc; end;", nullptr, "a,b,depois"},
        {"portal body ending in blanks", "SQLServer", "insert into t(s) values('a'); insert into t(s) values('b');  \n",
         "exec pck.prc", nullptr, "a,b,depois"},
        // Portal batches and ERP blocks sent as command text.
        {"NUL between the statements of a batch", "SQLServer", nullptr,
         "insert into t(s) values('a'); #insert into t(s) values('b');", "Command text", "depois"},
        {"NUL after the last statement of a batch", "SQLServer", nullptr,
         "insert into t(s) values('a'); insert into t(s) values('b');#", "Command text", "depois"},
        {"NUL between the statements of a glued batch", "SQLServer", nullptr,
         "insert into t(s) values('a')#insert into t(s) values('b')", "Command text", "depois"},
        {"NUL between the statements of a block", "Oracle", nullptr,
         "begin insert into t(s) values('a'); #insert into t(s) values('b'); end;", "Command text", "depois"},
        {"NUL after a statement", "Oracle", nullptr, "insert into t(s) values('a')#", "Command text", "depois"},
        {"batch without a NUL", "SQLServer", nullptr, "insert into t(s) values('a'); insert into t(s) values('b');", nullptr,
         "a,b,depois"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedDb db{QString::fromLatin1(c.dialect)};
        db.exec(QStringLiteral("CREATE TABLE t(s VARCHAR(10))"));
        db.exec(QStringLiteral("CREATE TABLE ox_procedimento(nome TEXT PRIMARY KEY COLLATE NOCASE, parametros TEXT, corpo TEXT)"));
        if (c.body) {
            // The NUL is put in place by the engine, as a changed procedure would hold it.
            db.exec(QStringLiteral("insert into ox_procedimento(nome, parametros, corpo) values('pck.prc', '', %1)")
                        .arg(rtl::QuotedStr(QString::fromUtf8(c.body))));
            db.exec(QStringLiteral("update ox_procedimento set corpo = replace(corpo, '#', char(0))"));
            ASSERT_EQ(db.scalar(QStringLiteral("select count(*) from ox_procedimento where instr(corpo, char(0)) > 0")),
                      QString::fromLatin1(QByteArray(c.body).contains('#') ? "1" : "0"));
        }
        const Outcome o = runGuarded(db, withNul(c.command), QStringLiteral("insert into t(s) values('depois')"));
        if (!o.finished) {
            ADD_FAILURE() << "the command did not end";
            continue;
        }
        if (c.error) EXPECT_TRUE(o.error.contains(kSemComando)) << o.error.toStdString();
        else EXPECT_EQ(o.error, QString());
        EXPECT_EQ(o.after, QString());
        EXPECT_EQ(db.rows(QStringLiteral("select s from t order by s")).join(QLatin1Char(',')), QString::fromLatin1(c.rows));
    }
}
