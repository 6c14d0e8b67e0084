// The embedded emulation of the ERP (Oracle) and the portal (SQL Server) on SQLite,
// driven through TADOConnection/TADOQuery with the statements the integrator sends.
#include "AdoTestSupport.h"

#include "rtl/Clock.h"

using namespace adotest;

namespace {

// An emulated database on the Oracle dialect holding the tables the ERP tests need. The tables are
// created without the oxopf schema, yet the tests name them as oxopf.x and expect them found.
// ox_sequencia keeps one counter row per sequence name, and ox_procedimento keeps the bodies that
// a `begin ... end;` call runs.
struct OracleDb : EmulatedDb {
    OracleDb() : EmulatedDb(QStringLiteral("Oracle")) {
        // COLLATE NOCASE on the key lets a sequence be named in any case. The test below expects
        // the first NEXTVAL to give 1 from this row's starting 0.
        exec(QStringLiteral("CREATE TABLE ox_sequencia(nome TEXT PRIMARY KEY COLLATE NOCASE, valor INTEGER)"));
        exec(QStringLiteral("INSERT INTO ox_sequencia(nome, valor) VALUES('opf_seq_log_integracao', 0)"));
        // Each row is a procedure: its name (which may carry a package prefix), its parameter
        // names, and a body of statements ended by ';'. The parameters are bound in the body as
        // :name, as the package test below relies on.
        exec(QStringLiteral("CREATE TABLE ox_procedimento(nome TEXT PRIMARY KEY COLLATE NOCASE, parametros TEXT, corpo TEXT)"));
        exec(QStringLiteral("CREATE TABLE opf_log_integracao(LOG_IN_CODIGO NUMBER(10), LOG_DT_CADASTRO DATE, "
                            "LOG_ST_DESCRICAO VARCHAR2(4000), LOG_ST_TEXTO VARCHAR2(4000))"));
        exec(QStringLiteral("CREATE TABLE opf_tmp_integra_cto_cessao(contrato_nro VARCHAR2(20), dt_cessao DATE, "
                            "cod_cliente VARCHAR2(10), vlr NUMBER(15,2))"));
    }
    // Each value goes through rtl::QuotedStr, so a body holding quotes is stored as one literal.
    // An example is the empty parameter list of prc_opf_integra_cto_retorno.
    void addProcedure(const QString& name, const QString& params, const QString& body) {
        exec(QStringLiteral("INSERT INTO ox_procedimento(nome, parametros, corpo) VALUES(%1, %2, %3)")
                 .arg(rtl::QuotedStr(name), rtl::QuotedStr(params), rtl::QuotedStr(body)));
    }
};

// An emulated database on the SQL Server dialect, whose tables the tests name as integ.x. lote is
// VARCHAR(3) so that a four-character value can show the truncation error later on.
struct PortalDb : EmulatedDb {
    PortalDb() : EmulatedDb(QStringLiteral("SQLServer")) {
        exec(QStringLiteral("CREATE TABLE ox_procedimento(nome TEXT PRIMARY KEY COLLATE NOCASE, parametros TEXT, corpo TEXT)"));
        exec(QStringLiteral("CREATE TABLE contrato(contrato_nro VARCHAR(20), dt_contrato DATE, vlr_contrato NUMERIC(15,2), "
                            "dthora DATETIME, lote VARCHAR(3))"));
        exec(QStringLiteral("CREATE TABLE log(tabela VARCHAR(60), atividade VARCHAR(200), registros INT, dthora DATETIME)"));
    }
};

}  // namespace

// The fake clock fixes what sysdate returns, so the stored date reads back as 31/12/2025 23:15:07
// below.
TEST(OracleEmulation, LogRowsUseTheSequenceSysdateAndEmptyTextAsNull) {
    rtl::FakeClock clock(rtl::EncodeDate(2025, 12, 31) + rtl::EncodeTime(23, 15, 7, 0));
    // The clock is process-wide, so the test restores it with SetClock(nullptr) at its end. EXPECT
    // failures do not return early, so that line is always reached.
    rtl::SetClock(&clock);
    OracleDb db;
    // Each open of the NEXTVAL query advances the counter: 0 becomes 1, then 1 becomes 2.
    for (int expected = 1; expected <= 2; ++expected)
        EXPECT_EQ(db.open(QStringLiteral("SELECT oxopf.opf_seq_log_integracao.NEXTVAL Log_in_Cod from dual"))
                      .FieldByName(QStringLiteral("Log_in_Cod"))->AsInteger(),
                  expected);
    // The statement is split over two SQL lines. The doubled quote in O''Brien is stored as a
    // single quote, and the Oracle dialect stores the '' of LOG_ST_TEXTO as NULL.
    db.q->SQL().clear();
    db.q->SQL() << QStringLiteral("INSERT INTO oxopf.opf_log_integracao(LOG_IN_CODIGO, LOG_DT_CADASTRO, LOG_ST_DESCRICAO, LOG_ST_TEXTO)")
                << QStringLiteral("VALUES(3, sysdate, 'Não foram encontrados contratos de Gestão de Repasses. O''Brien', '')");
    // ExecSQL returns the number of rows the INSERT touched.
    EXPECT_EQ(db.q->ExecSQL(), 1);
    EXPECT_EQ(db.rows(QStringLiteral("select LOG_IN_CODIGO, to_char(LOG_DT_CADASTRO, 'DD/MM/YYYY HH24:MI:SS') d, "
                                     "LOG_ST_DESCRICAO, LOG_ST_TEXTO from oxopf.opf_log_integracao")),
              QStringList{QStringLiteral("3|31/12/2025 23:15:07|Não foram encontrados contratos de Gestão de Repasses. O'Brien|<null>")});
    // Because '' was stored as NULL, comparing with '' matches no row and the count is 0.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*)total_inserir from oxopf.opf_log_integracao where LOG_ST_TEXTO = ''")),
              QStringLiteral("0"));
    rtl::SetClock(nullptr);
}

// The emulation accepts dates typed as dd/mm/yyyy text. A `begin ... end;` block is undone as a
// whole when any one of its statements fails.
TEST(OracleEmulation, DeleteBlockIsAtomicAndComparesDateTextWithDates) {
    OracleDb db;
    // to_date with an explicit format. Row C2 gets a NULL date and C3 gets plain text in the DATE
    // column.
    db.exec(QStringLiteral("INSERT INTO oxopf.opf_tmp_integra_cto_cessao VALUES('C1', to_date('31/12/2025','DD/MM/YYYY'), '7', 1)"));
    db.exec(QStringLiteral("INSERT INTO oxopf.opf_tmp_integra_cto_cessao VALUES('C2', null, '8', 2)"));
    // 750/100 must give 7.5, not the integer 7; the expected row "C3|01/02/2024|7.5" checks this.
    db.exec(QStringLiteral("INSERT INTO oxopf.opf_tmp_integra_cto_cessao VALUES('C3', '01/02/2024', '9', 750/100)"));
    EXPECT_EQ(db.rows(QStringLiteral("select contrato_nro, to_char(dt_cessao, 'DD/MM/YYYY') dt_cessao, vlr "
                                     "from oxopf.opf_tmp_integra_cto_cessao order by 1")),
              (QStringList{QStringLiteral("C1|31/12/2025|1"), QStringLiteral("C2|<null>|2"), QStringLiteral("C3|01/02/2024|7.5")}));

    // One statement of the block fails: none of its deletes stays done.
    const QString failing = QStringLiteral(
        "begin Delete oxopf.opf_tmp_integra_cto_cessao where contrato_nro='C1' and dt_cessao='31/12/2025' and cod_cliente='7';"
        "Delete oxopf.opf_tmp_integra_cto_cessao where contrato_nro='C3' and dt_cessao='31/02/2024' and cod_cliente='9'; end;");
    // The second delete names 31/02/2024, a day that does not exist. The count of 3 afterwards
    // shows the first delete (C1) was rolled back too.
    EXPECT_TRUE(errorOf([&] { db.exec(failing); }).contains(QStringLiteral("ORA-01847")));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from oxopf.opf_tmp_integra_cto_cessao")), QStringLiteral("3"));

    // The integrator's block: dd/mm/yyyy compared with the DATE column; '' (NULL) matches nothing.
    db.exec(QStringLiteral(
        "begin Delete oxopf.opf_tmp_integra_cto_cessao where contrato_nro='C1' and dt_cessao='31/12/2025' and cod_cliente='7';"
        "Delete oxopf.opf_tmp_integra_cto_cessao where contrato_nro='C2' and dt_cessao='' and cod_cliente='8';\n"
        "DELETE oxopf.opf_tmp_integra_cto_cessao WHERE contrato_nro='C3' and dt_cessao='01/02/2024' and cod_cliente='9'; END;"));
    // C1 and C3 match their text dates. C2 stays because its NULL date never equals ''.
    EXPECT_EQ(db.rows(QStringLiteral("select contrato_nro from oxopf.opf_tmp_integra_cto_cessao")), QStringList{QStringLiteral("C2")});
    // truncate table is accepted as a plain statement here; inside a block, the failures table
    // below expects it to be rejected.
    db.exec(QStringLiteral("truncate table oxopf.opf_tmp_integra_cto_cessao"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*)total from oxopf.opf_tmp_integra_cto_cessao")), QStringLiteral("0"));
}

// Each format element of to_char is checked on two fixed dates and on a NULL.
TEST(OracleEmulation, ToCharWritesEachFormatElementOfADate) {
    OracleDb db;
    // 15:09:05 gives 15 under HH24 and 03 under HH, the 12-hour clock.
    db.exec(QStringLiteral("INSERT INTO oxopf.opf_log_integracao(LOG_IN_CODIGO, LOG_DT_CADASTRO) "
                           "VALUES(1, to_date('04/07/2025 15:09:05', 'DD/MM/YYYY HH24:MI:SS'))"));
    // Midnight plus 30 minutes shows as 12:30 under HH, and the leap day 29/02/2024 is accepted.
    db.exec(QStringLiteral("INSERT INTO oxopf.opf_log_integracao(LOG_IN_CODIGO, LOG_DT_CADASTRO) "
                           "VALUES(2, to_date('29/02/2024 00:30:00', 'DD/MM/YYYY HH24:MI:SS'))"));
    // A NULL date makes every to_char column <null>.
    db.exec(QStringLiteral("INSERT INTO oxopf.opf_log_integracao(LOG_IN_CODIGO, LOG_DT_CADASTRO) VALUES(3, null)"));
    // Upper and lower case elements, the 12-hour clock, and a separator outside ASCII.
    EXPECT_EQ(db.rows(QStringLiteral("select LOG_IN_CODIGO, to_char(LOG_DT_CADASTRO, 'DD/MM/YYYY'), to_char(LOG_DT_CADASTRO, 'dd/mm/yy'), "
                                     "to_char(LOG_DT_CADASTRO, 'YYYY-MM-DD HH24:MI:SS'), to_char(LOG_DT_CADASTRO, 'HH:MI'), "
                                     "to_char(LOG_DT_CADASTRO, 'DD·MM·YYYY') from oxopf.opf_log_integracao order by 1")),
              (QStringList{QStringLiteral("1|04/07/2025|04/07/25|2025-07-04 15:09:05|03:09|04·07·2025"),
                           QStringLiteral("2|29/02/2024|29/02/24|2024-02-29 00:30:00|12:30|29·02·2024"),
                           QStringLiteral("3|<null>|<null>|<null>|<null>|<null>")}));
}

// A package procedure is called by its name with the oxopf schema in front. Its arguments are
// bound to the body's :parameters, and its body either commits whole or not at all.
TEST(OracleEmulation, PackageProceduresRunAtomicallyWithTheirArguments) {
    OracleDb db;
    // The body clears the table, then inserts two rows whose cod_cliente is the argument passed
    // for p_calcula_saldo.
    db.addProcedure(QStringLiteral("pck_opf_integracao.prc_opf_integra_ctos"), QStringLiteral("p_calcula_saldo"),
                    QStringLiteral("DELETE FROM oxopf.opf_tmp_integra_cto_cessao;\n"
                                   "INSERT INTO oxopf.opf_tmp_integra_cto_cessao(contrato_nro, cod_cliente) VALUES('A', :p_calcula_saldo);\n"
                                   "INSERT INTO oxopf.opf_tmp_integra_cto_cessao(contrato_nro, cod_cliente) VALUES('B', :p_calcula_saldo);"));
    // This body deletes first and then fails on a missing table. It is used below to show the
    // delete is undone.
    db.addProcedure(QStringLiteral("pck_opf_integracao.prc_opf_integra_cto_retorno"), QString(),
                    QStringLiteral("DELETE FROM oxopf.opf_tmp_integra_cto_cessao; INSERT INTO oxopf.no_such_table VALUES(1);"));
    // The body's DELETE clears the rows of the previous run. Each run therefore leaves exactly A
    // and B followed by its own argument: AS, BS, then AN, BN.
    for (const QString& arg : {QStringLiteral("S"), QStringLiteral("N")}) {
        db.q->SQL().clear();
        // Begin, the call and End; go in as three SQL lines.
        db.q->SQL() << QStringLiteral("Begin") << QStringLiteral("oxopf.pck_opf_integracao.prc_opf_integra_ctos('%1');").arg(arg)
                    << QStringLiteral("End;");
        db.q->ExecSQL();
        EXPECT_EQ(db.rows(QStringLiteral("select contrato_nro || cod_cliente from oxopf.opf_tmp_integra_cto_cessao order by 1")),
                  (QStringList{QStringLiteral("A") + arg, QStringLiteral("B") + arg}));
    }
    // Each malformed or failing call must raise an error containing the listed code. The expected
    // pairs are: a failing body, an unknown procedure, an extra argument, a call missing its ';',
    // truncate inside a block, a select with nowhere to put its rows, a call outside any block,
    // and a plain statement ending in ';'.
    const struct { const char* sql; const char* error; } failures[] = {
        {"begin\noxopf.pck_opf_integracao.prc_opf_integra_cto_retorno;\nend;", "ORA-00942"},
        {"begin oxopf.pck_opf_integracao.prc_nao_existe; end;", "PLS-00201"},
        {"begin oxopf.pck_opf_integracao.prc_opf_integra_ctos('S', 'x'); end;", "PLS-00306"},
        {"begin oxopf.pck_opf_integracao.prc_opf_integra_ctos('S') end;", "PLS-00103"},
        {"begin truncate table oxopf.opf_tmp_integra_cto_cessao; end;", "PLS-00103"},
        {"begin select * from dual; end;", "PLS-00428"},
        {"oxopf.pck_opf_integracao.prc_opf_integra_ctos('S')", "ORA-00900"},
        {"delete from oxopf.opf_tmp_integra_cto_cessao;", "ORA-00911"},
    };
    for (const auto& f : failures) {
        const QString msg = errorOf([&] { db.exec(QString::fromUtf8(f.sql)); });
        EXPECT_TRUE(msg.contains(QLatin1String(f.error))) << f.sql << " -> " << msg.toStdString();
        // After every failure, the AN and BN rows from the last run are still there. None of these
        // calls, including the one whose body deleted first, left a change behind.
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from oxopf.opf_tmp_integra_cto_cessao")), QStringLiteral("2")) << f.sql;
    }
}

// Several INSERTs go in one command. The SQL Server dialect converts dates with style 103 and
// divides amounts into NUMERIC(15,2).
TEST(PortalEmulation, GluedBatchConvertsDatesAndAmountsLikeSqlServer) {
    rtl::FakeClock clock(rtl::EncodeDate(2025, 6, 1) + rtl::EncodeTime(8, 30, 0, 0));
    rtl::SetClock(&clock);
    PortalDb db;
    // The first two statements are split by ';' and the second and third are glued with no
    // separator; the emulation must still run all three. exec returns the total rows touched, 3.
    const int n = db.exec(
        QStringLiteral("INSERT INTO integ.contrato(contrato_nro, dt_contrato, vlr_contrato, dthora) VALUES('1', CONVERT(Date,'31/12/2025',103), 123456/100.00, getdate());"
                       "INSERT INTO integ.contrato(contrato_nro, dt_contrato, vlr_contrato, dthora) VALUES('2', CONVERT(Date,'',103), 12345.678/100.00, getdate())"
                       "INSERT INTO integ.contrato(contrato_nro, dt_contrato, vlr_contrato, dthora) VALUES('', null, 0/100.00, getdate())"));
    EXPECT_EQ(n, 3);
    // Traced values: 123456/100.00 gives 1234.56. 12345.678/100.00 gives 123.45678, rounded to
    // 123.46 by the column. An empty date under CONVERT gives 01/01/1900, and getdate() gives the
    // fake clock's 01/06/2025. Ordering by contrato_nro puts the '' row first.
    EXPECT_EQ(db.rows(QStringLiteral("select contrato_nro, Convert(char(10), dt_contrato,103)dt_contrato, vlr_contrato, "
                                     "CONVERT(CHAR(10), dthora, 103) d from integ.contrato order by contrato_nro")),
              (QStringList{QStringLiteral("|<null>|0|01/06/2025"), QStringLiteral("1|31/12/2025|1234.56|01/06/2025"),
                           QStringLiteral("2|01/01/1900|123.46|01/06/2025")}));
    // '' is a value in SQL Server: only the row with a number passes "<> ''".
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*)total_inserido from integ.contrato where contrato_nro <> ''")), QStringLiteral("2"));
    // A DATE column is read back as a date variant, not as text.
    EXPECT_EQ(db.open(QStringLiteral("select dt_contrato from integ.contrato where contrato_nro = '1'")).Fields(0)->Value().VarType(),
              rtl::varDate);
    rtl::SetClock(nullptr);
}

// A failing batch outside a transaction keeps the statements that ran before the failure. Inside
// an explicit transaction, RollbackTrans removes them.
TEST(PortalEmulation, BatchFailingHalfWayRaisesAndKeepsTheStatementsBefore) {
    PortalDb db;
    // Builds 120 glued INSERTs. Row i gets i*100/100.00, which is i. Only row badRow gets the text
    // '12,50', which cannot become a numeric. batch(0) has no bad row because i starts at 1.
    auto batch = [](int badRow) {
        QString sql;
        for (int i = 1; i <= 120; ++i)
            sql += QStringLiteral("INSERT INTO integ.contrato(contrato_nro, vlr_contrato) VALUES('%1', %2)")
                       .arg(i)
                       .arg(i == badRow ? QStringLiteral("'12,50'") : QStringLiteral("%1/100.00").arg(i * 100));
        return sql;
    };
    // Rows 1 to 56 run before row 57 fails, so 56 rows remain.
    const QString msg = errorOf([&] { db.exec(batch(57)); });
    EXPECT_TRUE(msg.contains(QStringLiteral("Error converting data type varchar to numeric"))) << msg.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from integ.contrato")), QStringLiteral("56"));

    db.exec(QStringLiteral("truncate table integ.contrato"));
    // With a transaction open, the same failure leaves its first 56 rows uncommitted, and rolling
    // back leaves 0.
    db.conn->BeginTrans();
    EXPECT_TRUE(db.conn->InTransaction());
    EXPECT_FALSE(errorOf([&] { db.exec(batch(57)); }).isEmpty());
    db.conn->RollbackTrans();
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from integ.contrato")), QStringLiteral("0"));
    db.conn->BeginTrans();
    // A batch with no bad row, committed, gives all 120 rows.
    db.exec(batch(0));
    db.conn->CommitTrans();
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from integ.contrato")), QStringLiteral("120"));
    // Delete without FROM is accepted. The row kept is '7', whose amount is 700/100.00, which is
    // 7.
    db.exec(QStringLiteral("Delete integ.contrato where contrato_nro <> '7'"));
    EXPECT_EQ(db.scalar(QStringLiteral("select vlr_contrato from integ.contrato")), QStringLiteral("7"));
}

// exec runs the body stored in ox_procedimento. When a statement of the body fails, the statements
// before it in that body are undone.
TEST(PortalEmulation, ExecRunsTheProcedureBodyAtomically) {
    PortalDb db;
    // The quotes inside the body are doubled once for the outer literal.
    db.exec(QStringLiteral("INSERT INTO integ.ox_procedimento VALUES('sp_integracao_orvex', '', "
                           "'INSERT INTO integ.log(tabela) VALUES(''a''); INSERT INTO integ.log(tabela) VALUES(''b'')')"));
    // The two inserts of the body run, giving 2 rows.
    db.exec(QStringLiteral("exec sp_integracao_orvex"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from integ.log")), QStringLiteral("2"));
    // The new body deletes everything and then selects from a missing table. The dbo. prefix on
    // the call is accepted, the error names the procedure, and the count stays 2, so the delete
    // was undone.
    db.exec(QStringLiteral("UPDATE integ.ox_procedimento SET corpo = 'DELETE FROM integ.log; SELECT * FROM integ.nada'"));
    EXPECT_TRUE(errorOf([&] { db.exec(QStringLiteral("exec dbo.sp_integracao_orvex")); }).contains(QStringLiteral("sp_integracao_orvex")));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from integ.log")), QStringLiteral("2"));
    // An unknown procedure raises its own message.
    EXPECT_TRUE(errorOf([&] { db.exec(QStringLiteral("exec sp_nao_existe")); }).contains(QStringLiteral("Could not find stored procedure")));
}

// Each case uses a fresh database with one table t. The insert must raise the listed text and
// leave t empty.
TEST(Emulation, ValuesTheServerWouldRejectRaise) {
    // Columns are n NUMERIC(15,2), i INT, d DATE and s VARCHAR(3). For Oracle, dd/mm/yyyy text is
    // accepted, but an impossible day or another date order is not. The to_date case only checks
    // the "ORA-01" prefix. For SQL Server, plain '31/12/2025' without CONVERT style 103 is
    // rejected. In both dialects 'abcd' is one character too long for s.
    const struct { const char* dialect; const char* insert; const char* error; } cases[] = {
        {"Oracle", "INSERT INTO oxopf.t(n) VALUES('abc')", "ORA-01722"},
        {"Oracle", "INSERT INTO oxopf.t(d) VALUES('31/02/2025')", "ORA-01847"},
        {"Oracle", "INSERT INTO oxopf.t(d) VALUES('2025/13/01')", "ORA-01861"},
        {"Oracle", "INSERT INTO oxopf.t(d) VALUES(to_date('2025','DD/MM/YYYY'))", "ORA-01"},
        {"Oracle", "INSERT INTO oxopf.t(s) VALUES('abcd')", "ORA-12899"},
        {"SQLServer", "INSERT INTO integ.t(n) VALUES('abc')", "Error converting data type varchar to numeric"},
        {"SQLServer", "INSERT INTO integ.t(i) VALUES('x1')", "Conversion failed when converting the varchar value 'x1'"},
        {"SQLServer", "INSERT INTO integ.t(d) VALUES(CONVERT(Date,'32/01/2025',103))", "Conversion failed when converting date"},
        {"SQLServer", "INSERT INTO integ.t(d) VALUES('31/12/2025')", "Conversion failed when converting date"},
        {"SQLServer", "INSERT INTO integ.t(s) VALUES('abcd')", "String or binary data would be truncated"},
    };
    for (const auto& c : cases) {
        EmulatedDb db{QString::fromLatin1(c.dialect)};
        db.exec(QStringLiteral("CREATE TABLE t(n NUMERIC(15,2), i INT, d DATE, s VARCHAR(3))"));
        const QString msg = errorOf([&] { db.exec(QString::fromLatin1(c.insert)); });
        EXPECT_TRUE(msg.contains(QLatin1String(c.error))) << c.insert << " -> " << msg.toStdString();
        // A failed insert must not leave a row behind.
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
    }
}

// Text, numbers and NULLs must read back as written on both dialects.
TEST(Emulation, QuotesAccentsAndNullsRoundTrip) {
    // FormatSettings is process-wide. The ',' separator makes AsString give "1234,5", and the
    // reset at the end restores the defaults for other tests.
    rtl::ResetFormatSettings();
    rtl::FormatSettings().DecimalSeparator = QLatin1Char(',');
    for (const char* dialect : {"Oracle", "SQLServer"}) {
        SCOPED_TRACE(dialect);
        EmulatedDb db{QString::fromLatin1(dialect)};
        db.exec(QStringLiteral("CREATE TABLE t(k INT, s VARCHAR(100), v NUMERIC(15,2))"));
        db.exec(QStringLiteral("INSERT INTO t(k, s, v) VALUES(1, 'O''Brien -- São João /* ação */ ; ''x''', 1234.5)"));
        db.exec(QStringLiteral("INSERT INTO t(k, s, v) VALUES(2, NULL, NULL)"));
        auto& q = db.open(QStringLiteral("select k, s, v from t order by k"));
        EXPECT_EQ(q.RecordCount(), 2);
        // FieldByName finds column s when asked for "S". The doubled quotes come back single.
        EXPECT_EQ(q.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("O'Brien -- São João /* ação */ ; 'x'"));
        EXPECT_EQ(q.FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("1234,5"));
        EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("v"))->AsFloat(), 1234.5);
        q.Next();
        // On the second row, s is NULL: both the field and its variant report it.
        EXPECT_TRUE(q.FieldByName(QStringLiteral("s"))->IsNull());
        EXPECT_TRUE(q.FieldByName(QStringLiteral("s"))->Value().IsNull());
        // A NULL reads as an empty string and, in the next check, as 0.0.
        EXPECT_EQ(q.FieldByName(QStringLiteral("s"))->AsString(), QString());
        EXPECT_EQ(q.FieldByName(QStringLiteral("v"))->AsFloat(), 0.0);
        EXPECT_EQ(q.FieldByName(QStringLiteral("k"))->AsInteger(), 2);
    }
    rtl::ResetFormatSettings();
}

// Checks cursor movement, field lookup and the errors raised for misuse. It also checks that a
// closed connection comes back by itself.
TEST(Emulation, QueryNavigationAndMisuse) {
    PortalDb db;
    // Two glued inserts give rows a and b.
    db.exec(QStringLiteral("INSERT INTO integ.log(tabela) VALUES('a') INSERT INTO integ.log(tabela) VALUES('b')"));
    auto& q = db.open(QStringLiteral("select tabela from integ.log order by tabela"));
    EXPECT_TRUE(q.Active());
    // Right after opening, the cursor is on the first row and Bof is true.
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("a"));
    q.Last();
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("b"));
    q.Prior();
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("a"));
    q.Next();
    q.Next();
    EXPECT_TRUE(q.Eof());
    // FindField gives nullptr for an unknown name, while FieldByName raises with the message
    // below.
    EXPECT_EQ(q.FindField(QStringLiteral("nada")), nullptr);
    EXPECT_EQ(errorOf([&] { q.FieldByName(QStringLiteral("nada")); }), QStringLiteral("Campo 'nada' não encontrado"));

    // Opening a statement without rows raises; the text stays for the error report.
    db.q->Close();
    db.q->SQL().clear();
    db.q->SQL() << QStringLiteral("INSERT INTO integ.log(tabela)") << QStringLiteral("VALUES('c')");
    EXPECT_THROW(db.q->Open(), rtl::EDatabaseError);
    // SQLText joins the SQL lines and ends each one with CR LF.
    EXPECT_EQ(db.q->SQLText(), QStringLiteral("INSERT INTO integ.log(tabela)\r\nVALUES('c')\r\n"));
    db.q->SQL().clear();
    db.q->SQL() << QStringLiteral("INSERT INTO integ.nada VALUES(1)");
    // The failed ExecSQL still leaves its text readable for the report.
    EXPECT_THROW(db.q->ExecSQL(), rtl::EOleException);
    EXPECT_EQ(db.q->SQLText(), QStringLiteral("INSERT INTO integ.nada VALUES(1)\r\n"));

    // Closing the connection closes its queries; the next command opens it again.
    db.open(QStringLiteral("select * from integ.log"));
    // Closing the connection deactivates the query opened on it.
    db.conn->Close();
    EXPECT_FALSE(db.q->Active());
    // scalar opens the query again, which reopens the connection: a, b and c give 3.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from integ.log")), QStringLiteral("3"));
    EXPECT_TRUE(db.conn->Connected());
}

TEST(Emulation, StatementsOfOneShapeEachGetTheirOwnValues) {
    // The same statement text with other literals, as a run sends thousands of them:
    // each execution draws its own sequence value and converts its own values.
    rtl::ScopedFakeClock clock(rtl::EncodeDate(2025, 6, 1) + rtl::EncodeTime(8, 30, 0, 0));
    // Two INSERTs that differ only in their literals must each draw a new sequence value and store
    // their own converted values.
    OracleDb erp;
    for (int i = 0; i < 3; ++i) {
        // i == 1 gives an empty text, which QuotedStr turns into ''; the Oracle dialect stores
        // that as NULL.
        const QString texto = i == 1 ? QString() : QStringLiteral("t%1").arg(i);
        erp.exec(QStringLiteral("INSERT INTO oxopf.opf_log_integracao(LOG_IN_CODIGO, LOG_DT_CADASTRO, LOG_ST_DESCRICAO, LOG_ST_TEXTO) "
                                "VALUES(oxopf.opf_seq_log_integracao.NEXTVAL, sysdate, 'd%1', %2)")
                     .arg(i)
                     .arg(rtl::QuotedStr(texto)));
    }
    // The sequence gives 1, 2 and 3, and all three rows share the fake clock's time.
    EXPECT_EQ(erp.rows(QStringLiteral("select LOG_IN_CODIGO, to_char(LOG_DT_CADASTRO, 'DD/MM/YYYY HH24:MI:SS') d, LOG_ST_DESCRICAO, "
                                      "LOG_ST_TEXTO from oxopf.opf_log_integracao order by 1")),
              (QStringList{QStringLiteral("1|01/06/2025 08:30:00|d0|t0"), QStringLiteral("2|01/06/2025 08:30:00|d1|<null>"),
                           QStringLiteral("3|01/06/2025 08:30:00|d2|t2")}));

    // 12345/100 gives 123.45, -7/4 gives -1.75 rather than a truncated integer, and 10/3 gives
    // 3.33 at the column's two decimals. An empty date gives NULL.
    erp.exec(QStringLiteral("INSERT INTO oxopf.opf_tmp_integra_cto_cessao VALUES('C1', '31/12/2025', '7', 12345/100)"));
    erp.exec(QStringLiteral("INSERT INTO oxopf.opf_tmp_integra_cto_cessao VALUES('C2', '01/02/2024', '8', -7/4)"));
    erp.exec(QStringLiteral("INSERT INTO oxopf.opf_tmp_integra_cto_cessao VALUES('C3', '', '9', 10/3)"));
    EXPECT_EQ(erp.rows(QStringLiteral("select contrato_nro, to_char(dt_cessao, 'DD/MM/YYYY') d, vlr from oxopf.opf_tmp_integra_cto_cessao "
                                      "order by 1")),
              (QStringList{QStringLiteral("C1|31/12/2025|123.45"), QStringLiteral("C2|01/02/2024|-1.75"), QStringLiteral("C3|<null>|3.33")}));
    // The second execution of a shape fails on its own value only.
    const QString del = QStringLiteral("begin Delete oxopf.opf_tmp_integra_cto_cessao where contrato_nro='%1' and dt_cessao='%2'; end;");
    // This run deletes C1.
    erp.exec(del.arg(QStringLiteral("C1"), QStringLiteral("31/12/2025")));
    // 31/02/2024 raises, and C2 stays.
    EXPECT_TRUE(errorOf([&] { erp.exec(del.arg(QStringLiteral("C2"), QStringLiteral("31/02/2024"))); }).contains(QStringLiteral("ORA-01847")));
    erp.exec(del.arg(QStringLiteral("C2"), QStringLiteral("02/01/2024")));  // another day: nothing matches
    erp.exec(del.arg(QStringLiteral("C3"), QString()));                     // '' is NULL: nothing matches
    // Only C1 was deleted.
    EXPECT_EQ(erp.rows(QStringLiteral("select contrato_nro from oxopf.opf_tmp_integra_cto_cessao order by 1")),
              (QStringList{QStringLiteral("C2"), QStringLiteral("C3")}));

    // The same shape on the portal, glued three times. Each copy converts its own date, amount and
    // lote.
    PortalDb portal;
    const QString ins = QStringLiteral("INSERT INTO integ.contrato(contrato_nro, dt_contrato, vlr_contrato, dthora, lote) "
                                       "VALUES('%1', CONVERT(Date,'%2',103), %3/100.00, getdate(), %4)");
    // Row 2's empty date becomes 01/01/1900 and its lote '' stays an empty text, not NULL. Row 3's
    // 30419089.264799995/100.00 is 304190.89264799995, which rounds to 304190.89.
    portal.exec(ins.arg(QStringLiteral("1"), QStringLiteral("31/12/2025"), QStringLiteral("123456"), QStringLiteral("'A'")) +
                ins.arg(QStringLiteral("2"), QString(), QStringLiteral("12345.678"), QStringLiteral("''")) +
                ins.arg(QStringLiteral("3"), QStringLiteral("29/02/2024"), QStringLiteral("30419089.264799995"), QStringLiteral("'C'")));
    // 30/02/2024 does not exist, so the statement raises and inserts nothing.
    EXPECT_TRUE(errorOf([&] { portal.exec(ins.arg(QStringLiteral("4"), QStringLiteral("30/02/2024"), QStringLiteral("1"),
                                                  QStringLiteral("'D'"))); })
                    .contains(QStringLiteral("Conversion failed when converting date")));
    // 'ABCD' has four characters for the three of lote, so nothing is inserted.
    EXPECT_TRUE(errorOf([&] { portal.exec(ins.arg(QStringLiteral("5"), QStringLiteral("01/01/2024"), QStringLiteral("1"),
                                                  QStringLiteral("'ABCD'"))); })
                    .contains(QStringLiteral("would be truncated")));
    // Only the three glued rows are there; the two failed statements left nothing.
    EXPECT_EQ(portal.rows(QStringLiteral("select contrato_nro, Convert(char(10), dt_contrato, 103) d, vlr_contrato, "
                                         "CONVERT(CHAR(10), dthora, 103) h, lote from integ.contrato order by 1")),
              (QStringList{QStringLiteral("1|31/12/2025|1234.56|01/06/2025|A"), QStringLiteral("2|01/01/1900|123.46|01/06/2025|"),
                           QStringLiteral("3|29/02/2024|304190.89|01/06/2025|C")}));
}

// A reopened connection reads the database file as it is now on disk, whether it was swapped or
// removed.
TEST(Emulation, ReopeningAfterTheFileWasReplacedOrRemovedSeesTheFileAsItIsNow) {
    PortalDb db;
    db.exec(QStringLiteral("INSERT INTO integ.log(tabela) VALUES('antes')"));
    const QString file = db.dir.filePath(QStringLiteral("db.sqlite"));
    // The connection is closed before the file is swapped.
    db.conn->Close();

    // Another copy of the database put in its place, as a restore would.
    const QString other = db.dir.filePath(QStringLiteral("other.sqlite"));
    // The other copy is built directly through SQLite, with a log table holding one row.
    createDatabaseFile(other);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE log(tabela VARCHAR(60)); INSERT INTO log VALUES('restaurado')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(other, file));
    // After reopening, only the restored row is found; 'antes' belonged to the replaced file.
    db.conn->Open();
    EXPECT_EQ(db.rows(QStringLiteral("select tabela from integ.log")), QStringList{QStringLiteral("restaurado")});

    db.conn->Close();
    // With the file gone, Open raises a "não encontrado" error and does not create an empty file
    // in its place.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(errorOf([&] { db.conn->Open(); }).contains(QStringLiteral("não encontrado")));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(Emulation, BatchRowsThatDifferOnlyInALiteralsKindOrInOneNameKeepTheirOwnMeaning) {
    PortalDb db;
    // The columns have no declared type, so SQLite keeps each value's own storage class. This
    // shows what kind of value each literal was bound as.
    db.exec(QStringLiteral("CREATE TABLE sem_tipo(v, w)"));
    // One command, each statement a near copy of the one before it.
    db.exec(QStringLiteral("INSERT INTO sem_tipo(v) VALUES(1) INSERT INTO sem_tipo(v) VALUES('1') INSERT INTO sem_tipo(v) VALUES(1.5) "
                           "INSERT INTO sem_tipo(w) VALUES(2) INSERT INTO sem_tipo(v, w) VALUES(3, 'x') INSERT INTO sem_tipo(v) VALUES(4)"));
    db.conn->Close();  // the rows read back by the engine itself, from the file
    sqlite3* raw = nullptr;
    // The file is read directly through SQLite, not through the emulation.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db.dir.filePath(QStringLiteral("db.sqlite"))).constData(), &raw), SQLITE_OK);
    QStringList got;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT typeof(v), quote(v), typeof(w), quote(w) FROM sem_tipo ORDER BY rowid", -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        got << QStringLiteral("%1 %2 %3 %4").arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                                                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))),
                                                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))));
    sqlite3_finalize(st);
    sqlite3_close(raw);
    // 1, '1' and 1.5 must stay integer, text and real even in near-identical statements. The
    // columns not named in each INSERT stay NULL.
    EXPECT_EQ(got, (QStringList{QStringLiteral("integer 1 null NULL"), QStringLiteral("text '1' null NULL"),
                                QStringLiteral("real 1.5 null NULL"), QStringLiteral("null NULL integer 2"),
                                QStringLiteral("integer 3 text 'x'"), QStringLiteral("integer 4 null NULL")}));
}

namespace {

// The rows of integ.log as a program that copies the database file alone would find them.
QStringList logRowsOfACopy(const QString& file, const QString& copy) {
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(copy);
    // A failed copy gives a marker row, so the comparison at the caller fails in a visible way.
    if (!QFile::copy(file, copy)) return {QStringLiteral("<not copied>")};
    sqlite3* raw = nullptr;
    QStringList out;
    // Only the main file was copied, so the rows found are the ones already written into it.
    if (sqlite3_open(QFile::encodeName(copy).constData(), &raw) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT tabela FROM log ORDER BY rowid", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // A failed prepare leaves st null, and finalizing a null statement does nothing in SQLite.
        sqlite3_finalize(st);
    }
    // A handle is closed even when the open failed.
    sqlite3_close(raw);
    return out;
}

}  // namespace

// After each way a reconnect can end, the file the connection left must already hold every
// committed row on its own.
TEST(Emulation, AfterAReconnectEndsTheFileItLeftHoldsEveryCommittedRowByItself) {
    enum class Then { SameDatabaseThenClose, AnotherDatabase, MissingLinkFile };
    for (const Then then : {Then::SameDatabaseThenClose, Then::AnotherDatabase, Then::MissingLinkFile}) {
        // The trace shows 0, 1 or 2 for the case that failed.
        SCOPED_TRACE(int(then));
        PortalDb db;
        // A second database whose connection string is the target of the AnotherDatabase case.
        PortalDb other;
        const QString file = db.dir.filePath(QStringLiteral("db.sqlite"));
        const QString same = db.conn->ConnectionString();
        db.exec(QStringLiteral("INSERT INTO integ.log(tabela) VALUES('antes')"));
        QStringList expected{QStringLiteral("antes")};
        switch (then) {
        case Then::SameDatabaseThenClose:
            // Reconnecting to the same string and writing again: the copy must show both rows once
            // the connection is closed.
            db.conn->Reconnect(same);
            db.exec(QStringLiteral("INSERT INTO integ.log(tabela) VALUES('depois')"));
            expected << QStringLiteral("depois");
            db.conn->Close();
            break;
        case Then::AnotherDatabase:
            // Moving to another database must leave 'antes' in the first file without any explicit
            // Close.
            db.conn->Reconnect(other.conn->ConnectionString());
            EXPECT_TRUE(db.conn->Connected());
            break;
        case Then::MissingLinkFile:
            // A missing link file makes Reconnect raise; the file left behind must still hold
            // 'antes'.
            EXPECT_TRUE(errorOf([&] { db.conn->Reconnect(QStringLiteral("FILE NAME=") + db.dir.filePath(QStringLiteral("nada.udl"))); })
                            .contains(QStringLiteral("não encontrado")));
            break;
        }
        EXPECT_EQ(logRowsOfACopy(file, db.dir.filePath(QStringLiteral("copia.sqlite"))), expected);
    }
}

// A text in which the engine finds no statement (SQLite stops reading at a NUL)
// is refused as an empty text is, on either dialect and either call, and the
// connection goes on working.
TEST(Emulation, TextWithoutAStatementIsRefusedAsAnEmptyOne) {
    // The message expected for a text with no statement in it.
    const QString semComando = QStringLiteral("Command text was not set for the command object.");
    for (const char* dialeto : {"Oracle", "SQLServer"}) {
        SCOPED_TRACE(dialeto);
        EmulatedDb db{QString::fromLatin1(dialeto)};
        db.exec(QStringLiteral("CREATE TABLE t(k INT)"));
        // Each text begins with NUL, so any statement after it is never read: not a count and not
        // an insert.
        for (const QString& texto : {QString(QChar(0)), QString(QChar(0)) + QStringLiteral("select count(*) from t"),
                                     QString(QChar(0)) + QStringLiteral("INSERT INTO t(k) VALUES(1)")}) {
            // Both ExecSQL and Open refuse the text the same way.
            EXPECT_EQ(errorOf([&] { db.exec(texto); }), semComando);
            EXPECT_EQ(errorOf([&] { db.open(texto); }), semComando);
        }
        // The count of 0 shows the INSERT after the NUL did not run, and also that the connection
        // still answers.
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
    }
}
