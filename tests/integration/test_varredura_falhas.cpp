// Fault-injection sweep: every statement the steps of a run send is made to
// fail once, in turn, and the step's next attempt fails again at its first
// batch of INSERTs. After its retries the run must leave the end state that
// the copies' rules give for the staging rows: each staging row once in its
// portal table, as encoded, and gone from staging unless its delete cannot
// match. The expectation comes from the ERP procedures run by SQLite on a
// copy of the source data and from the column tables in Oraculo.h.
#include "Apoio.h"
#include "Fixture.h"
#include "Oraculo.h"

#include <QDir>

namespace {

using namespace oraculo;

constexpr int kFatias = 16;     // shards, run in parallel by ctest
constexpr int kContratos = 10;  // small, so that the sweep stays fast

// Statements whose single failure changes the outcome on purpose.
bool excluida(const Instrucao& i) {
    // The city step reads the portal table without retry: a failure there
    // shows the X mark and leaves integ.cidade as it was.
    if (i.portal && i.sql == QLatin1String("select * from integ.cidade")) return true;
    return false;
}

// 250 banks, more than two batches: row 5 repeats row 4 (same batch), row
// 130 repeats row 10 (next batch), row 245 repeats row 244 (last batch), row
// 200 shares its code (the delete's key) with row 20 under another name.
// Rows 100 and 230 are the same bank without a code, rows 110 and 241 the
// same bank with an empty code: their deletes cannot match, and each pair
// lies in two batches. Names carry quotes, CJK and an emoji.
const char* kBancos =
    "create table ox_fixture_banco(n integer, codigo varchar2(5), nome varchar2(100), cod_orvex number(10));"
    "with recursive i(n) as (select 1 union all select n + 1 from i where n < 250) "
    "insert into ox_fixture_banco select n, "
    "  case when n in (100, 230) then null when n in (110, 241) then '' "
    "       else printf('%03d', case n when 5 then 4 when 130 then 10 when 245 then 244 "
    "                                                    when 200 then 20 else n end) end, "
    "  case n when 5 then 'Banco 4' when 130 then 'Banco 10' when 245 then 'Banco 244' when 7 then 'Banco D''Ávila' "
    "         when 8 then '银行 八号' when 9 then 'Banco 🏦' when 230 then 'Banco 100' when 241 then 'Banco 110' "
    "         else 'Banco ' || n end, "
    "  case n when 5 then 4 when 130 then 10 when 245 then 244 when 230 then 100 when 241 then 110 else n end from i;"
    "update ox_procedimento set corpo = 'DELETE FROM oxopf.opf_tmp_integra_banco; "
    "INSERT INTO oxopf.opf_tmp_integra_banco (codigo, nome, cod_orvex) "
    "SELECT codigo, nome, cod_orvex FROM oxopf.ox_fixture_banco ORDER BY n;' "
    "where nome = 'pck_opf_integracao.prc_opf_integra_banco';"
    // 2 600 statement rows, past the extra portal reconnect at 2 500: rows 10,
    // 130 and 2 550 are the same row without a contract number, rows 20 and
    // 2 520 the same row without an instalment number.
    "create table ox_fixture_extrato(n integer, contrato_nro varchar2(20), parcela_nro varchar2(10), sequencia number(4),"
    "                                vlr_original number(15,4), vlr_pago number(15,4));"
    "with recursive i(n) as (select 1 union all select n + 1 from i where n < 2600) "
    "insert into ox_fixture_extrato select n, case when m = 10 then null else printf('X%05d', m) end, "
    "  case when m = 20 then null else printf('%d', m) end, m, 100 + m / 4.0, m / 8.0 "
    "from (select n, case n when 130 then 10 when 2550 then 10 when 2520 then 20 else n end m from i);"
    "update ox_procedimento set corpo = 'DELETE FROM oxopf.opf_tmp_integra_extratocli; "
    "INSERT INTO oxopf.opf_tmp_integra_extratocli (contrato_nro, parcela_nro, parcela_tipo, sequencia, vlr_original, vlr_pago) "
    "SELECT contrato_nro, parcela_nro, ''PM'', sequencia, vlr_original, vlr_pago FROM oxopf.ox_fixture_extrato ORDER BY n;' "
    "where nome = 'pck_opf_integracao.prc_opf_integra_extrato_cli';"
    // 250 contacts of 121 clients: from row 122 on each is another phone
    // type of a client and phone of the first batch, so that batch's delete
    // block takes 128 rows out of staging before they are sent.
    "create table ox_fixture_contato(n integer, cpf_cliente varchar2(20), fone varchar2(20), tipo varchar2(20), "
    "                                cod_orvex number(10));"
    "with recursive i(n) as (select 1 union all select n + 1 from i where n < 250) "
    "insert into ox_fixture_contato select n, printf('%011d', m), printf('9%08d', m), 'Tipo ' || ((n - 1) / 121), m "
    "from (select n, (n - 1) % 121 + 1 m from i);"
    "update ox_procedimento set corpo = 'DELETE FROM oxopf.opf_tmp_integra_contato; "
    "INSERT INTO oxopf.opf_tmp_integra_contato (cpf_cliente, fone, tipo, cod_orvex) "
    "SELECT cpf_cliente, fone, tipo, cod_orvex FROM oxopf.ox_fixture_contato ORDER BY n;' "
    "where nome = 'pck_opf_integracao.prc_opf_integra_contato';"
    // One more cession of every contract the run copies, on a date with a
    // time of day, which the staging delete's date text never matches.
    "insert into opf_contrato_cessao(ces_in_codigo, cto_in_codigo, cli_in_codigo, ces_dt_cessao) "
    "select 900000 + c.cto_in_codigo, c.cto_in_codigo, (select min(cli_in_codigo) from opf_cliente), "
    "       printf('2024-05-%02d 10:30:00', c.cto_in_codigo % 28 + 1) "
    "from opf_contrato c join opf_associativo a on a.ass_in_codigo = c.ass_in_codigo "
    "where a.ass_bo_gestaorepasse = 'S' and c.cto_st_numero is not null;";

class VarreduraFalhas : public IntegradorTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        IntegradorTest::SetUp();
        dbgen::OpcoesGeracao o;
        o.contratos = kContratos;
        dbgen::gerarBases(modelo.path(), o);
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(modelo.filePath(QStringLiteral("erp.db")).toUtf8().constData(), &db), SQLITE_OK);
            char* erro = nullptr;
            const int rc = sqlite3_exec(db, kBancos, nullptr, nullptr, &erro);
            const std::string texto = erro ? erro : "";
            sqlite3_free(erro);
            sqlite3_close(db);
            ASSERT_EQ(rc, SQLITE_OK) << texto;
        }
        // The staging rows the ERP procedures give, from a copy of the source.
        stagingEsperada(modelo.filePath(QStringLiteral("erp.db")), esperado.filePath(QStringLiteral("erp.db")));
        {
            Banco b;
            b.anexa(esperado.filePath(QStringLiteral("erp.db")), "s");
            ASSERT_EQ(b.conta(QStringLiteral("select count(*) from s.opf_tmp_integra_banco")), 250);
            ASSERT_EQ(b.conta(QStringLiteral("select count(*) from s.opf_tmp_integra_extratocli")), 2600);
            ASSERT_EQ(b.conta(QStringLiteral("select count(*) from s.opf_tmp_integra_contato")), 250);
            ASSERT_GT(b.conta(QStringLiteral("select count(*) from s.opf_tmp_integra_cto_cessao where dt_cessao like '% 10:30:00'")), 0);
        }
        escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                       .arg(caminho(QStringLiteral("portal.udl")), caminho(QStringLiteral("erp.udl"))));
    }

    struct Resultado {
        std::vector<Instrucao> instrucoes;
        bool terminou = false;
        int falhas = 0;
        size_t pausas = 0;
    };

    // One unattended run on a fresh copy of the generated pair.
    Resultado executa(std::function<bool(int, const Instrucao&)> falha) {
        delete app;  // the previous window goes with its application
        app = new ui::TApplication();
        for (const QString& nome : QDir(modelo.path()).entryList(QDir::Files)) {
            QFile::remove(caminho(nome));
            QFile::copy(modelo.filePath(nome), caminho(nome));
        }
        const size_t pausasAntes = relogio.clock.Sleeps.size();
        Resultado r;
        {
            CapturaInstrucoes cap;
            cap.falha = std::move(falha);
            criaJanela();
            r.instrucoes = cap.instrucoes;
            r.falhas = cap.falhas;
        }
        r.terminou = app->Terminated();
        r.pausas = relogio.clock.Sleeps.size() - pausasAntes;
        return r;
    }

    // The end state against the one the rules give.
    void verificaFinal(const std::string& onde) {
        Banco b;
        b.anexa(esperado.filePath(QStringLiteral("erp.db")), "s");
        b.anexa(caminho(QStringLiteral("erp.db")), "e");
        b.anexa(caminho(QStringLiteral("portal.db")), "p");
        for (const auto& c : copiasEmLote()) {
            verificaCopia(b, c, false, onde);
            // What stays in staging: the rows whose delete cannot match.
            const QString tabela = QString::fromLatin1(c.origem).mid(2);
            EXPECT_EQ(b.conta(QStringLiteral("select count(*) from e.%1").arg(tabela)),
                      b.conta(QStringLiteral("select count(*) from s.%1 t where %2").arg(tabela, QString::fromLatin1(c.filtro))))
                << tabela.toStdString() << onde;
        }
        for (const auto& c : recargas()) verificaCopia(b, c, true, onde);
        EXPECT_EQ(b.conta(QStringLiteral("select count(*) from p.banco")), 250) << onde;
        EXPECT_EQ(b.conta(QStringLiteral("select count(*) from p.extrato")), 2600) << onde;
        EXPECT_EQ(b.conta(QStringLiteral("select count(*) from p.cliente_contato")), 250) << onde;
        EXPECT_EQ(b.conta(QStringLiteral("select count(*) from e.opf_log_integracao where log_st_descricao = "
                                         "'***Fim da integração (Orvex -> Lumeira)***'")),
                  1)
            << onde;
    }

    QTemporaryDir modelo{pastaTemporaria()};    // the generated pair, copied afresh before each run
    QTemporaryDir esperado{pastaTemporaria()};  // the source run through the procedures by SQLite
};

TEST_P(VarreduraFalhas, CadaInstrucaoDasEtapasFalhandoUmaVezDeixaCadaLinhaUmaVez) {
    const Resultado base = executa(nullptr);
    ASSERT_TRUE(base.terminou);
    ASSERT_EQ(base.pausas, 0u);
    verificaFinal(" (run without faults)");

    // The steps' statements lie between the control-table check and the
    // run's end rows (sequence read, ERP row, portal row). The run's start
    // rows and the control check sit outside any step: a failure there leaves
    // the run before any step, by design.
    int inicio = -1;
    for (int i = 0; i < int(base.instrucoes.size()); ++i)
        if (base.instrucoes[i].sql.startsWith(QLatin1String("select * from oxopf.opf_associativo a"))) inicio = i + 1;
    ASSERT_GT(inicio, 0);
    const int fim = int(base.instrucoes.size()) - 3;
    ASSERT_TRUE(base.instrucoes[fim + 1].sql.contains(QStringLiteral("***Fim da integração")));
    ASSERT_GT(fim - inicio, 200);

    int varridas = 0, dobradas = 0;
    for (int k = inicio; k < fim; ++k) {
        if (k % kFatias != GetParam() || excluida(base.instrucoes[k])) continue;
        ++varridas;
        // Statement k fails; the step's next attempt then fails as well at
        // its first batch of INSERTs to the portal, if it sends one (the rows
        // a delete took out of staging go first).
        int fase = 0;
        const Resultado r = executa([k, &fase](int pos, const Instrucao& i) {
            if (pos == k) {
                fase = 1;
                return true;
            }
            if (fase == 1 && !i.portal && i.sql.contains(QLatin1String("'##Erro ao executar "))) fase = 2;
            if (fase == 2 && !i.portal && i.sql.contains(QLatin1String("'Fim da integração "))) fase = 3;
            if (fase == 2 && i.portal && i.sql.startsWith(QLatin1String("INSERT INTO ")) &&
                !i.sql.startsWith(QLatin1String("INSERT INTO integ.log"))) {
                fase = 3;
                return true;
            }
            return false;
        });
        const std::string onde =
            QStringLiteral(" (statement %1 failing: %2)").arg(k).arg(base.instrucoes[k].sql.left(160)).toStdString();
        ASSERT_GE(r.falhas, 1) << onde;
        ASSERT_LE(r.falhas, 2) << onde;
        dobradas += r.falhas == 2;
        EXPECT_TRUE(r.terminou) << onde;
        EXPECT_EQ(r.pausas, size_t(r.falhas)) << onde;
        EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao "
                                                                 "where log_st_descricao like '##Erro ao executar %'")),
                  r.falhas)
            << onde;
        verificaFinal(onde);
    }
    // Every statement of the shard but the few excluded ones.
    EXPECT_GE(varridas, (fim - inicio) / kFatias - 2);
    // Most failures are in the batched copies, whose retry fails again.
    EXPECT_GT(dobradas, varridas / 4);
}

INSTANTIATE_TEST_SUITE_P(Fatias, VarreduraFalhas, ::testing::Range(0, kFatias),
                         [](const ::testing::TestParamInfo<int>& i) { return "Fatia" + std::to_string(i.param); });

}  // namespace
