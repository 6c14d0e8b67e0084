// Each construct the integrator sends, run on the emulation, against the result the
// real server (Oracle or SQL Server) gives for it.
#include "AdoTestSupport.h"

#include "rtl/Clock.h"

using namespace adotest;

namespace {

const char* const kTabela = "CREATE TABLE t(k INT, s VARCHAR(20), d DATE, n NUMERIC(15,2), n4 NUMBER(15,4), m MONEY)";

struct Caso {
    const char* dialect;
    const char* preparo;    // run first, '' for none
    const char* comando;    // the construct under test
    int afetadas;           // rows the server reports changed, -1 when a query
    const char* consulta;   // what is read back
    const char* esperado;   // rows joined by ";", columns by "|"
};

// The server's answers, as Oracle 19c and SQL Server 2019 give them.
const Caso kCasos[] = {
    // Oracle stores '' as NULL; SQL Server keeps an empty string.
    {"Oracle", "", "INSERT INTO oxopf.t(k, s) VALUES(1, '')", 1, "select k, nvl(s, 'nulo') from t where s is null", "1|nulo"},
    {"Oracle", "", "select count(*) from dual where '' is null", -1, "", "1"},
    {"SQLServer", "", "INSERT INTO integ.t(k, s) VALUES(1, '')", 1, "select k, isnull(s, 'nulo') from t where s = ''", "1|"},
    // CONVERT(Date, '', 103) is 1 January 1900.
    {"SQLServer", "", "INSERT INTO integ.t(k, d) VALUES(1, CONVERT(Date,'',103))", 1,
     "select Convert(char(10), d, 103) from integ.t", "01/01/1900"},
    {"SQLServer", "", "select Convert(char(10), CONVERT(Date,'',103), 103)", -1, "", "01/01/1900"},
    // Oracle divides exactly; T-SQL divides integers as integers.
    {"Oracle", "", "select 750/100 from dual", -1, "", "7.5"},
    {"Oracle", "", "INSERT INTO oxopf.t(k, n) VALUES(1, 750/100)", 1, "select n from t", "7.5"},
    {"SQLServer", "", "select 750/100", -1, "", "7"},
    // A column of declared scale stores the value rounded to it, whatever the computation left.
    {"Oracle", "", "INSERT INTO oxopf.t(k, n4) VALUES(1, 760557.3399999999/100)", 1,
     "select count(*) from t where n4 = 7605.5734", "1"},
    {"SQLServer", "", "INSERT INTO integ.t(k, n) VALUES(1, 123456.789/100.00)", 1,
     "select count(*) from t where n = 1234.57", "1"},
    {"SQLServer", "", "INSERT INTO integ.t(k, m) VALUES(1, 1.23456)", 1, "select count(*) from t where m = 1.2346", "1"},
    // A half in the last kept decimal goes away from zero, as the servers round the
    // decimal they were sent, even where the nearest double lies just below it.
    {"SQLServer", "", "INSERT INTO integ.t(k, n) VALUES(1, 899.5/100.00)", 1, "select count(*) from t where n = 9.00", "1"},
    {"SQLServer", "", "INSERT INTO integ.t(k, n) VALUES(1, 492956.5/100.00)", 1, "select count(*) from t where n = 4929.57", "1"},
    {"SQLServer", "", "INSERT INTO integ.t(k, n) VALUES(1, -899.5/100.00)", 1, "select count(*) from t where n = -9.00", "1"},
    {"SQLServer", "", "INSERT INTO integ.t(k, n) VALUES(1, 267.5/100.00)", 1, "select count(*) from t where n = 2.68", "1"},
    {"SQLServer", "", "INSERT INTO integ.t(k, n) VALUES(1, 899.4999/100.00)", 1, "select count(*) from t where n = 8.99", "1"},
    {"Oracle", "", "INSERT INTO oxopf.t(k, n4) VALUES(1, 100.005/100)", 1, "select count(*) from t where n4 = 1.0001", "1"},
    {"SQLServer", "", "select 750/100.00", -1, "", "7.5"},
    // An Oracle DATE compared with 'dd/mm/yyyy' text: the text becomes a date at midnight.
    {"Oracle",
     "INSERT INTO oxopf.t(k, d) VALUES(1, to_date('31/12/2025','DD/MM/YYYY'))",
     "Delete oxopf.t where d='31/12/2025'", 1, "select count(*) from t", "0"},
    {"Oracle",
     "INSERT INTO oxopf.t(k, d) VALUES(1, to_date('31/12/2025 10:00','DD/MM/YYYY HH24:MI'))",
     "Delete oxopf.t where d='31/12/2025'", 0, "select count(*) from t", "1"},
    {"Oracle",
     "INSERT INTO oxopf.t(k, d) VALUES(1, to_date('01/02/2024','DD/MM/YYYY'))",
     "begin Delete oxopf.t where k=1 and d='01/02/2024'; Delete oxopf.t where k=2 and d=''; end;", 1,
     "select count(*) from t", "0"},
    // A T-SQL batch: statements with and without ";" between them.
    {"SQLServer", "",
     "INSERT INTO integ.t(k) VALUES(1);INSERT INTO integ.t(k) VALUES(2) INSERT INTO integ.t(k) VALUES(3)\r\n"
     "INSERT INTO integ.t(k) VALUES(4);\r\n",
     4, "select k from t order by k", "1;2;3;4"},
    {"SQLServer", "", "INSERT INTO integ.t(k) VALUES(1) INSERT INTO integ.t(k) VALUES(2)", 2,
     "select count(*) from t", "2"},
    // The portal procedure.
    {"SQLServer",
     "CREATE TABLE ox_procedimento(nome TEXT PRIMARY KEY, parametros TEXT, corpo TEXT); "
     "INSERT INTO integ.ox_procedimento VALUES('sp_integracao_orvex', '', "
     "'INSERT INTO integ.t(k) VALUES(10); UPDATE integ.t SET s = ''feito'' WHERE k = 10')",
     "exec sp_integracao_orvex", 2, "select k, s from t", "10|feito"},
};

QString linhas(EmulatedDb& db, const QString& sql) { return db.rows(sql).join(QLatin1Char(';')); }

}  // namespace

TEST(EmulationResults, ConstructsGiveTheRealServersResult) {
    rtl::ResetFormatSettings();
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.comando);
        EmulatedDb db{QString::fromLatin1(c.dialect)};
        db.exec(QString::fromLatin1(kTabela));
        if (*c.preparo) db.exec(QString::fromLatin1(c.preparo));
        const QString comando = QString::fromLatin1(c.comando);
        if (c.afetadas < 0) {
            EXPECT_EQ(linhas(db, comando), QString::fromLatin1(c.esperado));
            continue;
        }
        EXPECT_EQ(db.exec(comando), c.afetadas);
        EXPECT_EQ(linhas(db, QString::fromLatin1(c.consulta)), QString::fromLatin1(c.esperado));
    }
}

// The sequence lives in the database file: every connection, old or new, takes the next value.
TEST(EmulationResults, NextvalCountsUpAcrossConnections) {
    EmulatedDb primeira{QStringLiteral("Oracle")};
    primeira.exec(QStringLiteral("CREATE TABLE ox_sequencia(nome TEXT PRIMARY KEY COLLATE NOCASE, valor INTEGER)"));
    primeira.exec(QStringLiteral("INSERT INTO ox_sequencia(nome, valor) VALUES('opf_seq_log_integracao', 41)"));
    ado::TADOConnection segunda;
    segunda.SetConnectionString(primeira.conn->ConnectionString());
    ado::TADOQuery q2;
    q2.SetConnection(&segunda);
    const QString proximo = QStringLiteral("SELECT oxopf.opf_seq_log_integracao.NEXTVAL Log_in_Cod from dual");
    auto daSegunda = [&] {
        q2.Close();
        q2.SQL().clear();
        q2.SQL() << proximo;
        q2.Open();
        return q2.FieldByName(QStringLiteral("Log_in_Cod"))->AsInteger();
    };
    QList<int> valores;
    valores << primeira.scalar(proximo).toInt() << daSegunda() << primeira.scalar(proximo).toInt();
    primeira.conn->Close();  // a reconnect, as the integrator does before each log row
    primeira.conn->Open();
    valores << primeira.scalar(proximo).toInt() << daSegunda();
    EXPECT_EQ(valores, (QList<int>{42, 43, 44, 45, 46}));
    const QString erro = errorOf([&] { primeira.scalar(QStringLiteral("SELECT oxopf.nao_existe.NEXTVAL from dual")); });
    EXPECT_TRUE(erro.contains(QStringLiteral("ORA-02289"))) << erro.toStdString();
}
