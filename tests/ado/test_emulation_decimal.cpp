// Amounts written into NUMBER(p,s) and DECIMAL(p,s) columns of the emulated databases, by
// the integrator's own statements and by the procedure bodies, against what the real
// servers store: the value rounded half away from zero to the column's scale, and an error
// when the digits left of the point, after that rounding, exceed p - s.
#include "AdoTestSupport.h"

#include "ado/SqlLexer.h"

#include "db/GeradorBases.h"

#include <QDir>

using namespace adotest;

namespace {

const QString kOracle = QStringLiteral("ORA-01438: value larger than specified precision allowed for this column");
const QString kSqlServer = QStringLiteral("Arithmetic overflow error converting numeric to data type numeric.");
const QString kSqlServerTexto = QStringLiteral("Arithmetic overflow error converting varchar to data type numeric.");

const char* const kTabela = "CREATE TABLE t(k INT, n4 NUMBER(15,4), n2 DECIMAL(15,2), c NUMBER(10), p DECIMAL(5,2))";
const char* const kProcedimentos = "CREATE TABLE ox_procedimento(nome TEXT PRIMARY KEY COLLATE NOCASE, parametros TEXT, corpo TEXT)";

struct Caso {
    const char* dialect;
    const char* corpo;     // body of the procedure "prc" ('' for none), in the engine's own SQL
    const char* preparo;   // run first ('' for none)
    const char* comando;   // the write under test
    const char* consulta;  // what is read back afterwards
    const char* esperado;  // its rows joined by ";", columns by "|"
    const QString* erro;   // the server's error, or nullptr when the write succeeds
};

// NUMBER(15,4) holds |v| < 10^11 and DECIMAL(15,2) |v| < 10^13, after rounding to the scale;
// NUMBER(10) holds whole numbers below 10^10, DECIMAL(5,2) |v| < 10^3.
const Caso kCasos[] = {
    // Statements sent through the connection.
    {"Oracle", "", "", "INSERT INTO oxopf.t(k, n4) VALUES(1, 1e+20)", "select count(*) from t", "0", &kOracle},
    {"Oracle", "", "", "INSERT INTO oxopf.t(k, n4) VALUES(1, 99999999999.99995)", "select count(*) from t", "0", &kOracle},
    {"Oracle", "", "", "INSERT INTO oxopf.t(k, n4) VALUES(1, -99999999999.9999)", "select count(*) from t where n4 = -99999999999.9999", "1", nullptr},
    {"Oracle", "", "", "INSERT INTO oxopf.t(k, c) VALUES(1, 12345678901)", "select count(*) from t", "0", &kOracle},
    {"Oracle", "", "", "INSERT INTO oxopf.t(k, c) VALUES(1, '100000000000')", "select count(*) from t", "0", &kOracle},
    {"Oracle", "", "", "INSERT INTO oxopf.t(k, c) VALUES(1, 9999999999.4)", "select c from t", "9999999999", nullptr},
    {"Oracle", "", "INSERT INTO oxopf.t(k, n4) VALUES(1, 1)", "UPDATE oxopf.t SET n4 = 2.00005 WHERE k = 1",
     "select count(*) from t where n4 = 2.0001", "1", nullptr},
    {"Oracle", "", "INSERT INTO oxopf.t(k, n4) VALUES(1, 1)", "UPDATE oxopf.t SET k = 2, n4 = 1e20 WHERE k = 1",
     "select k, n4 from t", "1|1", &kOracle},
    {"Oracle", "", "", "INSERT INTO oxopf.t(k, n4) SELECT 1, 12.3449999 FROM dual", "select count(*) from t where n4 = 12.345", "1", nullptr},
    {"SQLServer", "", "", "INSERT INTO integ.t(k, n2) VALUES(1, 1e+20)", "select count(*) from t", "0", &kSqlServer},
    {"SQLServer", "", "", "INSERT INTO integ.t(k, n2) VALUES(1, 100000000000000000/100.00)", "select count(*) from t", "0", &kSqlServer},
    {"SQLServer", "", "", "INSERT INTO integ.t(k, p) VALUES(1, 999.995)", "select count(*) from t", "0", &kSqlServer},
    {"SQLServer", "", "", "INSERT INTO integ.t(k, p, n2) VALUES(1, 999.994, 9999999999999.99)",
     "select count(*) from t where p = 999.99 and n2 = 9999999999999.99", "1", nullptr},
    {"SQLServer", "", "", "INSERT INTO integ.t(k, n2) VALUES(1, '100000000000000')", "select count(*) from t", "0", &kSqlServerTexto},
    {"SQLServer", "", "", "INSERT INTO integ.t(k, n2) VALUES(1, -0.005)", "select count(*) from t where n2 = -0.01", "1", nullptr},
    {"SQLServer", "", "INSERT INTO integ.t(k, n2) VALUES(1, 1)", "UPDATE integ.t SET n2 = 0.125 WHERE k = 1",
     "select count(*) from t where n2 = 0.13", "1", nullptr},
    {"SQLServer", "", "", "INSERT INTO integ.t(k, n2) SELECT 1, 1e20", "select count(*) from t", "0", &kSqlServer},
    // Statements of a procedure body.
    {"Oracle", "INSERT INTO oxopf.t(k, n4) SELECT 1, 12.3449999 UNION ALL SELECT 2, -0.00005", "",
     "begin prc; end;", "select k from t where n4 in (12.345, -0.0001) order by k", "1;2", nullptr},
    {"Oracle", "WITH v(x) AS (SELECT 2.00005) INSERT INTO oxopf.t(k, n4, c) SELECT 1, x, x FROM v", "",
     "begin prc; end;", "select count(*) from t where n4 = 2.0001 and c = 2", "1", nullptr},
    {"Oracle", "INSERT INTO oxopf.t(k, n4) VALUES(1, 5); INSERT INTO oxopf.t(k, c) SELECT 2, 1e10", "",
     "begin prc; end;", "select count(*) from t", "0", &kOracle},
    {"Oracle", "UPDATE oxopf.t SET n4 = n4 * 1e11 WHERE k = 1", "INSERT INTO oxopf.t(k, n4) VALUES(1, 1)",
     "begin prc; end;", "select n4 from t", "1", &kOracle},
    {"SQLServer", "INSERT INTO integ.t(k, n2) VALUES(1, 0.125); UPDATE integ.t SET (k, n2) = (2, n2 + 0.005) WHERE k = 1", "",
     "exec prc", "select k from t where n2 = 0.14", "2", nullptr},
    {"SQLServer", "INSERT INTO integ.t(k, n2) SELECT 1, 1e13", "", "exec prc", "select count(*) from t", "0", &kSqlServer},
    {"SQLServer",
     "INSERT INTO integ.t(k, n2) VALUES(1, 1); "
     "INSERT INTO integ.t(k, n2) VALUES(1, 2.345) ON CONFLICT(k) DO UPDATE SET n2 = excluded.n2 + 0.005",
     "CREATE UNIQUE INDEX t_k ON t(k)", "exec prc", "select count(*) from t where k = 1 and n2 = 2.36", "1", nullptr},
};

QString linhas(EmulatedDb& db, const QString& sql) { return db.rows(sql).join(QLatin1Char(';')); }

}  // namespace

TEST(EmulationDecimal, WritesAreRoundedToTheScaleAndRefusedBeyondThePrecision) {
    rtl::ResetFormatSettings();
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(std::string(c.comando) + " / " + c.corpo);
        const QString dialect = QString::fromLatin1(c.dialect);
        EmulatedDb db{dialect};
        db.exec(QString::fromLatin1(kTabela));
        if (*c.corpo) {
            db.exec(QString::fromLatin1(kProcedimentos));
            db.exec(QStringLiteral("INSERT INTO ox_procedimento(nome, parametros, corpo) VALUES('prc', '', %1)")
                        .arg(ado::sql::QuoteString(QString::fromLatin1(c.corpo))));
        }
        if (*c.preparo) db.exec(QString::fromLatin1(c.preparo));
        const QString erro = errorOf([&] { db.exec(QString::fromLatin1(c.comando)); });
        if (c.erro) EXPECT_TRUE(erro.contains(*c.erro)) << erro.toStdString();
        else EXPECT_EQ(erro.toStdString(), "");
        EXPECT_EQ(linhas(db, QString::fromLatin1(c.consulta)).toStdString(), c.esperado);
    }
}

namespace {

// The generated ERP and portal files, written to as the world writes them (the ERP's own
// screens, the portal's users) and opened by the integrator through their .udl files.
class BasesGeradas : public ::testing::Test {
protected:
    void SetUp() override {
        rtl::ResetFormatSettings();
        ASSERT_TRUE(dir_.isValid());
        dbgen::gerarBases(dir_.path(), {20, 5});
        erp_.SetConnectionString(QStringLiteral("FILE NAME=") + dir_.filePath(QStringLiteral("erp.udl")));
        portal_.SetConnectionString(QStringLiteral("FILE NAME=") + dir_.filePath(QStringLiteral("portal.udl")));
        for (ado::TADOConnection* c : {&erp_, &portal_}) {
            c->SetLoginPrompt(false);
            c->Open();
        }
        qErp_.SetConnection(&erp_);
        qPortal_.SetConnection(&portal_);
    }
    // A statement by another program, straight into the file.
    void fora(const char* arquivo, const QString& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir_.filePath(QString::fromLatin1(arquivo))).constData(), &db), SQLITE_OK);
        char* err = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    static QString executa(ado::TADOQuery& q, const QStringList& linhas) {
        return errorOf([&] {
            q.Close();
            q.SQL().clear();
            for (const QString& l : linhas) q.SQL() << l;
            q.ExecSQL();
        });
    }
    static ado::TADOQuery& abre(ado::TADOQuery& q, const QString& sql) {
        q.Close();
        q.SQL().clear();
        q.SQL() << sql;
        q.Open();
        return q;
    }
    QTemporaryDir dir_;
    ado::TADOConnection erp_, portal_;
    ado::TADOQuery qErp_, qPortal_;
};

}  // namespace

// The ERP package fills staging and takes the portal's return values with statements of its
// own: NUMBER(15,4) keeps 12.3449999 as 12.3450 (so the portal's two decimals are 12.35),
// and a value past the precision fails the call and leaves the tables as they were.
TEST_F(BasesGeradas, TheErpPackageStoresWhatItsColumnsHold) {
    const QString contrato =
        abre(qErp_, QStringLiteral("select min(c.cto_in_codigo) from oxopf.opf_contrato c join oxopf.opf_associativo a "
                                   "on a.ass_in_codigo = c.ass_in_codigo where a.ass_bo_gestaorepasse = 'S'"))
            .Fields(0)
            ->AsString();
    ASSERT_FALSE(contrato.isEmpty());
    fora("erp.db", QStringLiteral("update opf_contrato set cto_re_valor = 12.3449999, cto_re_fgts = -0.00005 "
                                  "where cto_in_codigo = %1").arg(contrato));
    const QStringList ctos{QStringLiteral("Begin"), QStringLiteral("oxopf.pck_opf_integracao.prc_opf_integra_ctos('S');"),
                           QStringLiteral("End;")};
    ASSERT_EQ(executa(qErp_, ctos).toStdString(), "");
    const QString staging = QStringLiteral("select vlr_contrato, vlr_fgts from oxopf.opf_tmp_integra_ctos where cod_orvex = %1").arg(contrato);
    EXPECT_DOUBLE_EQ(abre(qErp_, staging).Fields(0)->AsFloat(), 12.345);
    EXPECT_DOUBLE_EQ(abre(qErp_, staging).Fields(1)->AsFloat(), -0.0001);
    const QString total = QStringLiteral("select count(*) from oxopf.opf_tmp_integra_ctos");
    const int linhas = abre(qErp_, total).Fields(0)->AsInteger();

    fora("erp.db", QStringLiteral("update opf_contrato set cto_re_valor = 1e20 where cto_in_codigo = %1").arg(contrato));
    EXPECT_TRUE(executa(qErp_, ctos).contains(kOracle));
    EXPECT_EQ(abre(qErp_, total).Fields(0)->AsInteger(), linhas);
    EXPECT_DOUBLE_EQ(abre(qErp_, staging).Fields(0)->AsFloat(), 12.345);

    // The return procedure updates the contracts from the returned rows.
    fora("erp.db", QStringLiteral("insert into opf_tmp_integra_ctos_retorno(cod_orvex, flx_re_valorcri) values(%1, 7.77775)").arg(contrato));
    const QStringList retorno{QStringLiteral("Begin"), QStringLiteral("oxopf.pck_opf_integracao.prc_opf_integra_cto_retorno;"),
                              QStringLiteral("End;")};
    ASSERT_EQ(executa(qErp_, retorno).toStdString(), "");
    const QString cri = QStringLiteral("select flx_re_valorcri from oxopf.opf_contrato where cto_in_codigo = %1").arg(contrato);
    EXPECT_DOUBLE_EQ(abre(qErp_, cri).Fields(0)->AsFloat(), 7.7778);
    fora("erp.db", QStringLiteral("update opf_tmp_integra_ctos_retorno set flx_re_valorcri = -1e11"));
    EXPECT_TRUE(executa(qErp_, retorno).contains(kOracle));
    EXPECT_DOUBLE_EQ(abre(qErp_, cri).Fields(0)->AsFloat(), 7.7778);
}

// sp_integracao_orvex copies the contracts into contrato_retorno, DECIMAL(15,2).
TEST_F(BasesGeradas, ThePortalProcedureStoresWhatItsColumnsHold) {
    fora("portal.db", QStringLiteral("insert into contrato(cod_orvex, vlr_cri, vlr_financiamento) values('77', 12.345, 0.125)"));
    ASSERT_EQ(executa(qPortal_, {QStringLiteral("exec sp_integracao_orvex")}).toStdString(), "");
    ado::TADOQuery& r = abre(qPortal_, QStringLiteral("select vlr_cri, vlr_financiamento, vlr_finan_cred from integ.contrato_retorno "
                                                      "where cod_orvex = '77'"));
    EXPECT_DOUBLE_EQ(r.Fields(0)->AsFloat(), 12.35);
    EXPECT_DOUBLE_EQ(r.Fields(1)->AsFloat(), 0.13);
    EXPECT_DOUBLE_EQ(r.Fields(2)->AsFloat(), 0.13);

    fora("portal.db", QStringLiteral("update contrato set vlr_itbi = 1e20"));
    EXPECT_TRUE(executa(qPortal_, {QStringLiteral("exec sp_integracao_orvex")}).contains(kSqlServer));
    EXPECT_EQ(abre(qPortal_, QStringLiteral("select count(*) from integ.contrato_retorno")).Fields(0)->AsInteger(), 1);
}
