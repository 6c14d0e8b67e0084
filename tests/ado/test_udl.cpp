// Data link files, init strings and the provider mapping.
#include "AdoTestSupport.h"

#include "ado/Backend.h"
#include "ado/Udl.h"

using namespace adotest;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// One init string holds four quoting rules, and each encoding and layout must parse to the same
// four values. The lookups use "provider" and "PASSWORD" against "Provider" and "Password", so
// keys must match without regard to case.
TEST(Udl, ReadsEveryEncodingWindowsAndEditorsWrite) {
    QTemporaryDir dir;
    // Worked values: Password="p;a""ss" gives p;a"ss, because the ';' inside double quotes does
    // not end the pair and a doubled quote stands for one. User ID='jo''ão' gives jo'ão by the
    // same rule for single quotes. Data Source=srv,1433 keeps its comma.
    const QString init = QStringLiteral("Provider=SQLOLEDB.1;Password=\"p;a\"\"ss\";User ID='jo''ão';Data Source=srv,1433");
    // The UTF-8 forms use LF line ends and add a line beginning with ';' that the reader has to
    // skip. The capitals case uses CRLF and "[OLEDB]", so both the line ends and the section
    // name's case vary.
    const QByteArray utf8 = QStringLiteral("[oledb]\n; comment\n%1\n").arg(init).toUtf8();
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"utf16 bom", udlUtf16(init)},
        {"utf8 bom", QByteArray("\xEF\xBB\xBF") + utf8},
        {"utf8", utf8},
        {"section in capitals", QStringLiteral("[OLEDB]\r\n%1\r\n").arg(init).toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one file name, so the case name given to SCOPED_TRACE is what tells a
        // failure apart.
        const QString path = dir.filePath(QStringLiteral("x.udl"));
        writeBytes(path, c.bytes);
        // ReadUdlFile turns the file bytes into the init string text, and Parse splits that text
        // into keyed values.
        const ado::TInitString s = ado::TInitString::Parse(ado::ReadUdlFile(path));
        EXPECT_EQ(s.Value(QStringLiteral("provider")), QStringLiteral("SQLOLEDB.1"));
        EXPECT_EQ(s.Value(QStringLiteral("PASSWORD")), QStringLiteral("p;a\"ss"));
        EXPECT_EQ(s.Value(QStringLiteral("User ID")), QStringLiteral("jo'ão"));
        EXPECT_EQ(s.Value(QStringLiteral("Data Source")), QStringLiteral("srv,1433"));
    }
}

// Each bad file reaches the reader through a "FILE NAME=" connection string and Open. The message
// must hold the file's path and the reason, must never hold the password text, and must leave the
// connection closed.
TEST(Udl, BadFilesGiveAnErrorNamingTheFileAndNeverThePassword) {
    QTemporaryDir dir;
    const struct { const char* name; QByteArray bytes; const char* expected; } cases[] = {
        {"empty.udl", QByteArray(), "está vazio"},
        {"nosection.udl", QByteArray("Provider=SQLOLEDB;Password=secret\r\n"), "não há seção [oledb]"},
        {"onlycomments.udl", udlUtf16(QStringLiteral("; nothing here")), "não há seção [oledb]"},
        {"unterminated.udl", udlUtf16(QStringLiteral("Provider=SQLOLEDB;Password='secret")), "aspas sem o fechamento"},
        {"nokey.udl", udlUtf16(QStringLiteral("Provider=SQLOLEDB;secret")), "palavra-chave sem valor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is named after its case, so the path in the message also shows which file
        // failed.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeBytes(path, c.bytes);
        ado::TADOConnection conn;
        conn.SetConnectionString(QStringLiteral("FILE NAME=") + path);
        const QString msg = errorOf([&] { conn.Open(); });
        EXPECT_TRUE(msg.contains(path)) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.expected))) << msg.toStdString();
        // "secret" sits in a password before the missing section, inside an unclosed quote and as
        // a bare keyword with no '='. None of those may be echoed in the message.
        EXPECT_FALSE(msg.contains(QStringLiteral("secret"))) << msg.toStdString();
        EXPECT_FALSE(conn.Connected());
    }
    // The missing file is tested apart because no file is written for it; its message is "não
    // encontrado" with the path.
    ado::TADOConnection conn;
    const QString missing = dir.filePath(QStringLiteral("missing.udl"));
    conn.SetConnectionString(QStringLiteral("FILE NAME=") + missing);
    const QString msg = errorOf([&] { conn.Open(); });
    EXPECT_TRUE(msg.contains(missing) && msg.contains(QStringLiteral("não encontrado"))) << msg.toStdString();
}

// Per the comment on Open, db.udl names the emulated SQLite provider. It wins over the SQLOLEDB
// set on the component, so Open succeeds without any SQL Server.
TEST(Udl, ProviderNamedInTheFileOverridesTheComponentsOwn) {
    EmulatedDb db(QStringLiteral("SQLServer"));
    ado::TADOConnection conn;
    conn.SetProvider(QStringLiteral("SQLOLEDB"));  // as the window sets it
    conn.SetConnectionString(QStringLiteral("FILE NAME=") + db.dir.filePath(QStringLiteral("db.udl")));
    conn.Open();  // OxSQLite from the file: no SQL Server is asked
    EXPECT_TRUE(conn.Connected());

    // A plain init string works as well; without a provider the component's own is used.
    ado::TADOConnection plain;
    // With no Provider key in the string, the component's own OxSQLite.1 is used. The Dialect in
    // Extended Properties is required by this provider, as the Portuguese messages test shows.
    plain.SetProvider(QStringLiteral("OxSQLite.1"));
    plain.SetConnectionString(QStringLiteral("Data Source=%1;Extended Properties=\"Dialect=Oracle\"")
                                  .arg(db.dir.filePath(QStringLiteral("db.sqlite"))));
    plain.Open();
    EXPECT_TRUE(plain.Connected());
}

// The two driver variables are cleared first so the default drivers, FreeTDS and Oracle, appear.
// Traced: "db01,1433" splits into SERVER=db01;PORT=1433, 'p;x' becomes PWD={p;x}, "db01\inst"
// stays whole with no PORT, (local) becomes localhost and SSPI becomes Trusted_Connection=yes.
// With the default driver, SQL Server providers add ClientCharset=UTF-8. Oracle providers map Data
// Source to DBQ. MSDASQL passes Extended Properties through as they are. OxSQLite maps to an empty
// string.
TEST(Udl, ProvidersMapOntoOdbcDrivers) {
    qunsetenv("OX_ODBC_SQLSERVER_DRIVER");
    qunsetenv("OX_ODBC_ORACLE_DRIVER");
    const struct { const char* init; const char* odbc; } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=db01,1433;Initial Catalog=portal;User ID=u;Password='p;x'",
         "DRIVER=FreeTDS;SERVER=db01;PORT=1433;DATABASE=portal;UID=u;PWD={p;x};ClientCharset=UTF-8;"},
        {"Provider=MSOLEDBSQL;Data Source=db01\\inst;Initial Catalog=portal;User ID=u;Password=p",
         "DRIVER=FreeTDS;SERVER=db01\\inst;DATABASE=portal;UID=u;PWD=p;ClientCharset=UTF-8;"},
        {"Provider=SQLNCLI11;Data Source=(local);Integrated Security=SSPI",
         "DRIVER=FreeTDS;SERVER=localhost;Trusted_Connection=yes;ClientCharset=UTF-8;"},
        {"Provider=OraOLEDB.Oracle.1;Data Source=ERP;User ID=oxopf;Password=s", "DRIVER=Oracle;DBQ=ERP;UID=oxopf;PWD=s;"},
        {"Provider=MSDAORA.1;Data Source=ERP;User ID=oxopf;Password=s", "DRIVER=Oracle;DBQ=ERP;UID=oxopf;PWD=s;"},
        {"Provider=MSDASQL.1;Extended Properties=\"DRIVER=SQLite3;Database=/tmp/a.db\"", "DRIVER=SQLite3;Database=/tmp/a.db"},
        {"Provider=OxSQLite.1;Data Source=a.db", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ado::detail::OdbcConnectionString(ado::TInitString::Parse(QString::fromLatin1(c.init))), QString::fromLatin1(c.odbc))
            << c.init;
    // With the variables set, their values become the DRIVER. For SQL Server no ClientCharset is
    // added. Providers without a ".1" suffix map the same way.
    qputenv("OX_ODBC_SQLSERVER_DRIVER", "ODBC Driver 18 for SQL Server");
    qputenv("OX_ODBC_ORACLE_DRIVER", "Oracle 21 ODBC driver");
    EXPECT_EQ(ado::detail::OdbcConnectionString(ado::TInitString::Parse(QStringLiteral("Provider=SQLOLEDB;Data Source=h"))),
              QStringLiteral("DRIVER=ODBC Driver 18 for SQL Server;SERVER=h;"));
    EXPECT_EQ(ado::detail::OdbcConnectionString(ado::TInitString::Parse(QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=T"))),
              QStringLiteral("DRIVER=Oracle 21 ODBC driver;DBQ=T;"));
    // Clearing the variables again keeps later tests in the same process on the default drivers.
    qunsetenv("OX_ODBC_SQLSERVER_DRIVER");
    qunsetenv("OX_ODBC_ORACLE_DRIVER");
}

// Each failing init string is read from a UTF-16 file. The message must contain the expected text
// and never the password. For the two server cases, only a '[' from the driver's text is required.
// A missing emulated database file without a Dialect reports the Dialect, which shows that the
// Dialect is checked before the file.
TEST(Udl, ConnectionFailuresCarryTheDriverTextWithoutCredentials) {
    QTemporaryDir dir;
    const struct { const char* init; const char* expected; } cases[] = {
        {"Provider=SQLOLEDB;Data Source=127.0.0.1,1;Initial Catalog=x;User ID=sa;Password=TopSecret1", "["},
        {"Provider=OraOLEDB.Oracle;Data Source=NOWHERE;User ID=oxopf;Password=TopSecret1", "["},
        {"Provider=NoSuchProvider.1;Password=TopSecret1", "O provedor não foi encontrado"},
        {"Provider=OxSQLite.1;Data Source=missing.db;Extended Properties=\"Dialect=Oracle\";Password=TopSecret1", "missing.db"},
        {"Provider=OxSQLite.1;Data Source=missing.db;Password=TopSecret1", "Dialect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.init);
        writeBytes(dir.filePath(QStringLiteral("c.udl")), udlUtf16(QString::fromLatin1(c.init)));
        ado::TADOConnection conn;
        // The short timeout keeps the unreachable server cases, port 1 on loopback and the unknown
        // "NOWHERE", from stalling the test.
        conn.SetConnectionTimeout(2);
        conn.SetConnectionString(QStringLiteral("FILE NAME=") + dir.filePath(QStringLiteral("c.udl")));
        QString msg;
        // Only EOleException is caught here. If Open succeeded, msg would stay empty and the
        // contains check would fail.
        try {
            conn.Open();
        } catch (const rtl::EOleException& e) {
            msg = e.Message;
        }
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.expected))) << msg.toStdString();
        EXPECT_FALSE(msg.contains(QStringLiteral("TopSecret1"))) << msg.toStdString();
        EXPECT_FALSE(conn.Connected());
    }
}

// What a user or the integrator's log reads when a connection cannot be made
// or a field is missing, written out in Portuguese as reviewed; the servers'
// own texts (ORA-...) stay as the servers word them.
TEST(Udl, TheFailuresAUserMeetsReadInPortuguese) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    // Builds a path inside the temporary directory. "falta.udl" is never written, so it gives the
    // missing-file message.
    const auto caminho = [&](const char* nome) { return dir.filePath(QString::fromLatin1(nome)); };
    writeBytes(caminho("vazio.udl"), QByteArray());
    writeBytes(caminho("semsecao.udl"), QByteArray("Provider=SQLOLEDB\r\n"));
    writeBytes(caminho("aspas.udl"), udlUtf16(QStringLiteral("Provider=SQLOLEDB;Password='x")));
    writeBytes(caminho("provedor.udl"), udlUtf16(QStringLiteral("Provider=NoSuchProvider.1")));
    writeBytes(caminho("msdasql.udl"), udlUtf16(QStringLiteral("Provider=MSDASQL.1")));
    writeBytes(caminho("dialeto.udl"), udlUtf16(QStringLiteral("Provider=OxSQLite.1;Data Source=a.db")));
    // This file is valid and names a Dialect, but its database "falta.db" does not exist, so the
    // failure comes from the database file.
    writeBytes(caminho("banco.udl"), udlUtf16(QStringLiteral(
                                         "Provider=OxSQLite.1;Data Source=%1;Extended Properties=\"Dialect=Oracle\"")
                                         .arg(caminho("falta.db"))));
    // The texts are compared whole, so any change of wording, quoting or final period breaks the
    // test. The provider and MSDASQL messages name no file path.
    const struct { const char* udl; QString esperado; } casos[] = {
        {"falta.udl", QStringLiteral("Arquivo '%1' não encontrado.").arg(caminho("falta.udl"))},
        {"vazio.udl", QStringLiteral("O arquivo '%1' está vazio.").arg(caminho("vazio.udl"))},
        {"semsecao.udl", QStringLiteral("O arquivo '%1' não é um arquivo de vínculo de dados válido: "
                                        "não há seção [oledb] com um texto de conexão.").arg(caminho("semsecao.udl"))},
        {"aspas.udl", QStringLiteral("O arquivo '%1' não é um arquivo de vínculo de dados válido: O texto de "
                                     "inicialização está malformado (um valor entre aspas sem o fechamento).")
                          .arg(caminho("aspas.udl"))},
        {"provedor.udl",
         QStringLiteral("O provedor não foi encontrado. Talvez não esteja instalado corretamente. (NoSuchProvider.1)")},
        {"msdasql.udl", QStringLiteral("O provedor MSDASQL precisa de um texto de conexão ODBC em Extended Properties.")},
        {"dialeto.udl", QStringLiteral("O banco de dados emulado precisa de Extended Properties=\"Dialect=Oracle\" "
                                       "ou \"Dialect=SQLServer\".")},
        {"banco.udl", QStringLiteral("Arquivo de banco de dados '%1' não encontrado.").arg(caminho("falta.db"))},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.udl);
        ado::TADOConnection conn;
        conn.SetLoginPrompt(false);
        conn.SetConnectionString(QStringLiteral("FILE NAME=") + caminho(c.udl));
        EXPECT_EQ(errorOf([&] { conn.Open(); }), c.esperado);
    }

    // A query on a connection that opened: a missing field, and a second
    // failure after it, a record set asked of a statement without rows.
    EmulatedDb db(QStringLiteral("Oracle"));
    // Opens a query on an emulated Oracle database; asking for a field it does not return must
    // fail with the field's name.
    auto& q = db.open(QStringLiteral("select 1 as um from dual"));
    EXPECT_EQ(errorOf([&] { q.FieldByName(QStringLiteral("DOIS")); }), QStringLiteral("Campo 'DOIS' não encontrado"));
    // The query is closed and its SQL replaced before the block that returns no rows. Open must
    // then refuse to give a record set.
    db.q->Close();
    db.q->SQL().clear();
    db.q->SQL() << QStringLiteral("BEGIN NULL; END;");
    EXPECT_EQ(errorOf([&] { db.q->Open(); }), QStringLiteral("O comando não retorna um conjunto de registros"));
    // A second BeginTrans on an open transaction fails. After RollbackTrans ends it, CommitTrans
    // finds no active transaction, so this order is what produces each message.
    db.conn->BeginTrans();
    EXPECT_EQ(errorOf([&] { db.conn->BeginTrans(); }), QStringLiteral("Já existe uma transação ativa nesta conexão."));
    db.conn->RollbackTrans();
    EXPECT_EQ(errorOf([&] { db.conn->CommitTrans(); }), QStringLiteral("Nenhuma transação está ativa."));
}
