// The real servers' schema scripts as the emulation takes them: each statement in the
// engine's words, and what the objects then do through an emulated connection.
#include "AdoTestSupport.h"

#include "ado/SchemaScript.h"

using namespace adotest;
using ado::sql::Dialect;
using ado::sql::TranslateSchemaScript;

namespace {

struct CasoEsquema {
    const char* nome;
    Dialect dialeto;
    const char* script;
    QStringList esperado;  // the statements; empty when the script is refused
};

// A table statement emitted before each sequence's insert; IF NOT EXISTS lets it repeat, and case
// 2 expects it twice.
const QString kSequencias = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS ox_sequencia (\n  nome  TEXT PRIMARY KEY COLLATE NOCASE,\n  valor INTEGER NOT NULL DEFAULT 0\n)");

// Sequence rows store one below START WITH: s1's START WITH 5 becomes valor 4, and test 526 shows
// the first NEXTVAL then gives 5.
const CasoEsquema kCasosEsquema[] = {
    {"oracle: schema prefix and character lengths go, layout and comments stay", Dialect::Oracle,
     "-- header\nCREATE TABLE OXOPF.t (\n  a VARCHAR2(4000 CHAR), -- note\n  b NUMBER(15,4) DEFAULT 0 NOT NULL,\n"
     "  c VARCHAR2(10 BYTE) REFERENCES oxopf.u(x)\n);\nCREATE INDEX ix_t ON oxopf.t(b);\n",
     {"CREATE TABLE t (\n  a VARCHAR2(4000), -- note\n  b NUMBER(15,4) DEFAULT 0 NOT NULL,\n  c VARCHAR2(10) REFERENCES u(x)\n)",
      "CREATE INDEX ix_t ON t(b)"}},
    {"oracle: a sequence is a row of the engine's counters", Dialect::Oracle,
     "CREATE SEQUENCE oxopf.s1 START WITH 5 INCREMENT BY 1 NOCACHE NOCYCLE;\nCREATE SEQUENCE s2;",
     {kSequencias, "INSERT INTO ox_sequencia(nome, valor) VALUES('s1', 4)", kSequencias,
      "INSERT INTO ox_sequencia(nome, valor) VALUES('s2', 0)"}},
    {"oracle: a sequence that counts by two is refused", Dialect::Oracle, "CREATE SEQUENCE s INCREMENT BY 2;", {}},
    {"oracle: a package is refused, not skipped", Dialect::Oracle,
     "CREATE TABLE t (a NUMBER);\nCREATE OR REPLACE PACKAGE p AS\n  PROCEDURE x;\nEND p;\n/\n", {}},
    {"sql server: the schema guard and GO go, IDENTITY is the engine's counting key", Dialect::SqlServer,
     "IF SCHEMA_ID('integ') IS NULL EXEC('CREATE SCHEMA integ');\nGO\n"
     "CREATE TABLE integ.[log] (\n  id        INT IDENTITY(1,1) PRIMARY KEY,\n  registros INT\n)\nGO\n"
     "CREATE INDEX ix_log ON integ.[log](registros)\nGO\n",
     {"CREATE TABLE [log] (\n  id        INTEGER PRIMARY KEY AUTOINCREMENT,\n  registros INT\n)", "CREATE INDEX ix_log ON [log](registros)"}},
    {"sql server: an IDENTITY that does not start at 1 is refused", Dialect::SqlServer,
     "CREATE TABLE t (id INT IDENTITY(100,1) PRIMARY KEY)", {}},
    {"sql server: an IDENTITY that is not the key is refused", Dialect::SqlServer, "CREATE TABLE t (id INT IDENTITY(1,1), n INT)", {}},
    {"sql server: a statement that changes data is refused", Dialect::SqlServer,
     "CREATE TABLE t (n INT)\nGO\nDELETE FROM t\nGO\n", {}},
};

class EsquemaDoServidor : public ::testing::TestWithParam<CasoEsquema> {};

TEST_P(EsquemaDoServidor, TraduzOuRecusa) {
    const CasoEsquema& c = GetParam();
    // The schema whose prefix the translation strips: oxopf for Oracle, integ for SQL Server.
    const QString esquema = c.dialeto == Dialect::Oracle ? QStringLiteral("oxopf") : QStringLiteral("integ");
    QStringList obtido;
    // errorOf returns the exception text, or an empty string when the call succeeds, which is what
    // 514 checks.
    const QString erro = errorOf([&] { obtido = TranslateSchemaScript(QString::fromUtf8(c.script), c.dialeto, esquema); });
    if (c.esperado.isEmpty()) {
        EXPECT_TRUE(erro.startsWith(QStringLiteral("O banco de dados emulado não tem equivalente"))) << erro.toStdString();
    } else {
        EXPECT_EQ(erro, QString());
        // Each list is joined into one std::string so that a mismatch prints the whole expected
        // and actual scripts.
        EXPECT_EQ(obtido.join(QStringLiteral("\n;\n")).toStdString(), c.esperado.join(QStringLiteral("\n;\n")).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, EsquemaDoServidor, ::testing::ValuesIn(kCasosEsquema),
                         [](const auto& info) { return "caso" + std::to_string(info.index); });

// What the translated objects do through a connection of the dialect: Oracle's NEXTVAL
// starts at START WITH and counts on; SQL Server's IDENTITY never hands out a number twice,
// not even the last one after its row was deleted.
TEST(EsquemaDoServidorNaConexao, SequenciaEIdentidadeContamComoNoServidor) {
    EmulatedDb erp(QStringLiteral("Oracle"));
    // Each translated statement is run on its own, in the order returned.
    for (const QString& s : TranslateSchemaScript(QStringLiteral("CREATE SEQUENCE oxopf.s START WITH 5 NOCACHE;"), Dialect::Oracle,
                                                  QStringLiteral("oxopf")))
        erp.exec(s);
    EXPECT_EQ(erp.scalar(QStringLiteral("SELECT s.NEXTVAL FROM dual")), QStringLiteral("5"));
    // With or without the oxopf prefix, NEXTVAL reads the same counter: 5, then 6.
    EXPECT_EQ(erp.scalar(QStringLiteral("SELECT oxopf.s.NEXTVAL FROM dual")), QStringLiteral("6"));

    EmulatedDb portal(QStringLiteral("SQLServer"));
    for (const QString& s : TranslateSchemaScript(QStringLiteral("CREATE TABLE integ.[log] (\n  id INT IDENTITY(1,1) PRIMARY KEY,\n"
                                                                 "  tabela VARCHAR(100)\n)\nGO\n"),
                                                  Dialect::SqlServer, QStringLiteral("integ")))
        portal.exec(s);
    // Two inserts in one batch with no ";" take ids 1 and 2.
    portal.exec(QStringLiteral("INSERT INTO [log](tabela) VALUES('a') INSERT INTO [log](tabela) VALUES('b')"));
    portal.exec(QStringLiteral("DELETE FROM [log] WHERE tabela = 'b'"));
    // Deleting 'b' frees id 2, but the next insert still gets 3, because AUTOINCREMENT does not
    // reuse numbers.
    portal.exec(QStringLiteral("INSERT INTO integ.[log](tabela) VALUES('c')"));
    EXPECT_EQ(portal.rows(QStringLiteral("SELECT id, tabela FROM [log] ORDER BY id")), (QStringList{"1|a", "3|c"}));
}

}  // namespace
