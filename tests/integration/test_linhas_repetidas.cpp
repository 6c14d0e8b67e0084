// Staging rows that produce the same INSERT text: every one of them reaches
// the portal exactly once, with or without a failed statement in between.
// The expectation is the staging table itself, read before the copy.
#include "Apoio.h"
#include "Fixture.h"
#include "Oraculo.h"
#include "integration/RelatorioExecucao.h"

#include <QRegularExpression>

namespace {

class LinhasRepetidasTest : public IntegradorTest {
protected:
    TForm_Integracao_Lumeira* janela() { return janelaConectada(4); }

    // 241 banks; row 121 (first of the second batch) repeats row 1 in every
    // column and row 200 repeats row 150, inside the second batch.
    void bancosRepetidos() {
        sql(QStringLiteral("erp.db"),
            QStringLiteral("delete from opf_tmp_integra_banco; "
                           "with recursive i(n) as (select 1 union all select n + 1 from i where n < 241) "
                           "insert into opf_tmp_integra_banco(codigo, nome, cod_orvex) "
                           "select printf('%03d', m), 'Banco ' || m, m from "
                           "(select n, case n when 121 then 1 when 200 then 150 else n end m from i order by n)"));
    }

    // 241 contracts, all distinct in staging; row 125 differs from row 5 only
    // in the columns the copy reads but does not write (client, association).
    void contratosIguaisNoQueEscreve() {
        sql(QStringLiteral("erp.db"),
            QStringLiteral("delete from opf_tmp_integra_ctos; "
                           "with recursive i(n) as (select 1 union all select n + 1 from i where n < 241) "
                           "insert into opf_tmp_integra_ctos(contrato_nro, cliente, ass_in_codigo, cod_bloco, unidade, vlr_contrato) "
                           "select printf('C%03d', m), 'Cliente ' || n, n, 'B1', 'U' || m, 1000 + m from "
                           "(select n, case n when 125 then 5 else n end m from i order by n)"));
    }

    QStringList bancos(const QString& arquivo, const QString& tabela) {
        QStringList l;
        for (const auto& r : sql(arquivo, QStringLiteral("select codigo, nome, cod_orvex from %1").arg(tabela)))
            l << r.join(QLatin1Char('|'));
        l.sort();
        return l;
    }
    QStringList contratos(const QString& arquivo, const QString& tabela) {
        QStringList l;
        for (const auto& r : sql(arquivo, QStringLiteral("select contrato_nro, cod_bloco, unidade, vlr_contrato from %1").arg(tabela)))
            l << r.join(QLatin1Char('|'));
        l.sort();
        return l;
    }
};

TEST_F(LinhasRepetidasTest, BancosIguaisEmLotesDiferentesChegamTodosSemFalha) {
    auto* f = janela();
    bancosRepetidos();
    const QStringList staging = bancos(QStringLiteral("erp.db"), QStringLiteral("opf_tmp_integra_banco"));
    ASSERT_EQ(staging.size(), 241);
    f->Execucao().ExecutaProcesso(QStringLiteral("InsereIntegBanco"));
    EXPECT_EQ(bancos(QStringLiteral("portal.db"), QStringLiteral("banco")), staging);
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_tmp_integra_banco")), 0);
    EXPECT_EQ(sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_texto from opf_log_integracao "
                                                           "where log_st_descricao = 'Fim da integração Tabela Banco'"))
                  .value(0).value(0).toStdString(),
              "Inserido(s) 241 registro(s)");
}

TEST_F(LinhasRepetidasTest, ContratosIguaisEmTudoQueSeEscreveChegamTodos) {
    auto* f = janela();
    contratosIguaisNoQueEscreve();
    const QStringList staging = contratos(QStringLiteral("erp.db"), QStringLiteral("opf_tmp_integra_ctos"));
    ASSERT_EQ(staging.size(), 241);
    f->Execucao().ExecutaProcesso(QStringLiteral("InsereIntegContrato"));
    EXPECT_EQ(contratos(QStringLiteral("portal.db"), QStringLiteral("contrato")), staging);
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_tmp_integra_ctos")), 0);
}

// Which statement of the bank copy fails once, and which of its occurrences.
struct FalhaUnica {
    const char* nome;
    const char* prefixo;
    int ocorrencia;
};

void PrintTo(const FalhaUnica& f, std::ostream* os) { *os << f.nome; }

class FalhaUnicaTest : public LinhasRepetidasTest, public ::testing::WithParamInterface<FalhaUnica> {};

TEST_P(FalhaUnicaTest, CadaBancoUmaVezNoPortal) {
    auto* f = janela();
    bancosRepetidos();
    const QStringList staging = bancos(QStringLiteral("erp.db"), QStringLiteral("opf_tmp_integra_banco"));
    CapturaInstrucoes cap;
    int vistas = 0;
    const QString prefixo = QString::fromLatin1(GetParam().prefixo);
    cap.falha = [&](int, const Instrucao& i) { return i.sql.startsWith(prefixo) && ++vistas == GetParam().ocorrencia; };
    f->Execucao().ExecutaProcesso(QStringLiteral("InsereIntegBanco"));
    ASSERT_EQ(cap.falhas, 1);
    EXPECT_EQ(relogio.clock.Sleeps, std::vector<unsigned>{300000});
    EXPECT_EQ(bancos(QStringLiteral("portal.db"), QStringLiteral("banco")), staging);
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_tmp_integra_banco")), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bancos, FalhaUnicaTest,
    ::testing::Values(FalhaUnica{"PrimeiraExclusaoDepoisDoLoteGravado", "begin Delete oxopf.opf_tmp_integra_banco", 1},
                      FalhaUnica{"SegundaExclusaoDepoisDoLoteGravado", "begin Delete oxopf.opf_tmp_integra_banco", 2},
                      FalhaUnica{"SegundoLoteDeInserts", "INSERT INTO integ.banco", 2},
                      FalhaUnica{"UltimoLoteDeInserts", "INSERT INTO integ.banco", 3}),
    [](const ::testing::TestParamInfo<FalhaUnica>& i) { return std::string(i.param.nome); });

// Identical staging rows whose delete cannot match (a NULL or empty key
// column, which the ERP reads as NULL), in different batches of one step.
struct Indelevel {
    const char* nome;
    const char* etapa;    // step key
    const char* tabela;   // staging table
    const char* destino;  // portal table of the oracle's copy
    const char* linhas;   // SQL filling the staging table
    int total;            // staging rows
    // Statements made to fail once each: prefix and occurrence, counted
    // among the statements no earlier entry has made to fail.
    std::vector<std::pair<const char*, int>> falhas;
};

void PrintTo(const Indelevel& c, std::ostream* os) { *os << c.nome; }

// 241 contacts: rows 3 and 123 are the same contact without a phone, rows 7
// and 200 the same contact with an empty phone, row 240 repeats row 3 again.
const char* kContatos =
    "delete from opf_tmp_integra_contato; "
    "with recursive i(n) as (select 1 union all select n + 1 from i where n < 241) "
    "insert into opf_tmp_integra_contato(cpf_cliente, fone, tipo, cod_orvex) "
    "select printf('%011d', m), case when m = 3 then null when m = 7 then '' else printf('9%08d', m) end, "
    "       'Celular', m from (select n, case n when 123 then 3 when 240 then 3 when 200 then 7 else n end m "
    "                          from i order by n)";

// 2 600 statement rows: rows 10, 130 and 2 550 lack the contract number,
// rows 20 and 2 520 the instalment number; each group is the same row.
const char* kExtrato =
    "delete from opf_tmp_integra_extratocli; "
    "with recursive i(n) as (select 1 union all select n + 1 from i where n < 2600) "
    "insert into opf_tmp_integra_extratocli(contrato_nro, parcela_nro, parcela_tipo, sequencia, vlr_original, vlr_pago) "
    "select case when m = 10 then null else printf('C%05d', m) end, case when m = 20 then null else printf('%d', m) end, "
    "       'PM', m, 100 + m / 4.0, m / 8.0 "
    "from (select n, case n when 130 then 10 when 2550 then 10 when 2520 then 20 else n end m from i order by n)";

// 361 contacts of 121 clients: rows 1 to 121 fill the first batch and a
// row of the second; every later row is another phone type of one of them,
// under the same client and phone, so the first batch's delete block takes
// 240 rows out of staging before they are sent.
const char* kContatosMesmaChave =
    "delete from opf_tmp_integra_contato; "
    "with recursive i(n) as (select 1 union all select n + 1 from i where n < 361) "
    "insert into opf_tmp_integra_contato(cpf_cliente, fone, tipo, cod_orvex) "
    "select printf('%011d', m), printf('9%08d', m), 'Tipo ' || ((n - 1) / 121), m "
    "from (select n, (n - 1) % 121 + 1 m from i order by n)";

// 600 instalments: from row 121 on each repeats the contract and number of
// the row 120 before it, under another instalment type.
const char* kExtratoMesmaChave =
    "delete from opf_tmp_integra_extratocli; "
    "with recursive i(n) as (select 1 union all select n + 1 from i where n < 600) "
    "insert into opf_tmp_integra_extratocli(contrato_nro, parcela_nro, parcela_tipo, sequencia, vlr_original, vlr_pago) "
    "select printf('C%05d', m), printf('%d', m), 'T' || ((n - 1) / 120), n, 100 + n / 4.0, n / 8.0 "
    "from (select n, (n - 1) % 120 + 1 m from i order by n)";

// 241 cessions whose dates carry a time of day, which the delete's date text
// never matches; row 7 carries none.
const char* kCessoesComHora =
    "delete from opf_tmp_integra_cto_cessao; "
    "with recursive i(n) as (select 1 union all select n + 1 from i where n < 241) "
    "insert into opf_tmp_integra_cto_cessao(contrato_nro, cpf_cliente, dt_cessao, cod_cliente) "
    "select printf('C%05d', n), printf('%011d', n), "
    "       case n when 7 then '2024-03-10' else printf('2024-03-%02d 10:30:00', n % 28 + 1) end, n from i order by n";

// The same with one cession at a time of day, row 5, in the first batch.
const char* kUmaCessaoComHora =
    "delete from opf_tmp_integra_cto_cessao; "
    "with recursive i(n) as (select 1 union all select n + 1 from i where n < 241) "
    "insert into opf_tmp_integra_cto_cessao(contrato_nro, cpf_cliente, dt_cessao, cod_cliente) "
    "select printf('C%05d', n), printf('%011d', n), "
    "       case n when 5 then '2024-03-05 10:30:00' else printf('2024-03-%02d', n % 28 + 1) end, n from i order by n";

class IndelevelTest : public LinhasRepetidasTest, public ::testing::WithParamInterface<Indelevel> {};

TEST_P(IndelevelTest, CadaLinhaLidaChegaUmaVezAoPortal) {
    const Indelevel& c = GetParam();
    auto* f = janela();
    sql(QStringLiteral("erp.db"), QString::fromLatin1(c.linhas));
    ASSERT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.tabela))),
              c.total);
    // The staging rows as they stand before the copy: the oracle's source.
    const QString fonte = caminho(QStringLiteral("fonte.db"));
    ASSERT_TRUE(QFile::copy(caminho(QStringLiteral("erp.db")), fonte));

    CapturaInstrucoes cap;
    std::vector<int> vistas(c.falhas.size(), 0);
    cap.falha = [&](int, const Instrucao& i) {
        for (size_t k = 0; k < c.falhas.size(); ++k)
            if (i.sql.startsWith(QString::fromLatin1(c.falhas[k].first)) && ++vistas[k] == c.falhas[k].second) return true;
        return false;
    };
    integracao::Relatorio().inicioRodada();
    f->Execucao().ExecutaProcesso(QString::fromLatin1(c.etapa));
    ASSERT_EQ(cap.falhas, int(c.falhas.size()));
    ::testing::internal::CaptureStdout();
    integracao::Relatorio().fimRodada(integracao::DesfechoExecucao::Concluida);
    const QString resumo = QString::fromStdString(::testing::internal::GetCapturedStdout());
    // The summary: the staging count of the first attempt, the portal table's count, the failed attempts.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n\\s*%1\\s+%2\\s+%2\\s+%3\\n").arg(QString::fromLatin1(c.etapa)).arg(c.total).arg(c.falhas.size()))
                    .match(resumo).hasMatch())
        << resumo.toStdString();

    oraculo::Banco b;
    b.anexa(fonte, "s");
    b.anexa(caminho(QStringLiteral("erp.db")), "e");
    b.anexa(caminho(QStringLiteral("portal.db")), "p");
    for (const auto& copia : oraculo::copiasEmLote()) {
        if (QByteArray(copia.destino) != c.destino) continue;
        oraculo::verificaCopia(b, copia, false);
        // Left in staging: the rows whose delete cannot match.
        const QString tabela = QString::fromLatin1(c.tabela);
        EXPECT_EQ(b.conta(QStringLiteral("select count(*) from e.%1").arg(tabela)),
                  b.conta(QStringLiteral("select count(*) from s.%1 t where %2").arg(tabela, QString::fromLatin1(copia.filtro))));
    }
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.destino).mid(2))),
              c.total);
    // The end row the ERP log gets after the last attempt.
    const auto fins = sql(QStringLiteral("erp.db"), QStringLiteral("select log_st_texto from opf_log_integracao "
                                                                   "where log_st_descricao like 'Fim da integração Tabela %' "
                                                                   "order by log_in_codigo desc"));
    ASSERT_FALSE(fins.isEmpty());
    EXPECT_EQ(fins[0][0], QStringLiteral("Inserido(s) %1 registro(s)").arg(c.total));
    EXPECT_EQ(sql(QStringLiteral("portal.db"), QStringLiteral("select registros from log where atividade = 'FIM' order by rowid desc"))
                  .value(0).value(0),
              QString::number(c.total));
}

INSTANTIATE_TEST_SUITE_P(
    Repetidas, IndelevelTest,
    ::testing::Values(
        Indelevel{"ContatosSemFalha", "InsereIntegClienteContato", "opf_tmp_integra_contato", "p.cliente_contato", kContatos, 241, {}},
        Indelevel{"ExtratoSemFalha", "InsereIntegExtrato", "opf_tmp_integra_extratocli", "p.Extrato", kExtrato, 2600, {}},
        // The third batch fails once: the retry reads every contact without a
        // phone again, each of them already in the portal once.
        Indelevel{"ContatosTerceiroLoteFalha", "InsereIntegClienteContato", "opf_tmp_integra_contato", "p.cliente_contato",
                  kContatos, 241, {{"INSERT INTO INTEG.CLIENTE_CONTATO", 3}}},
        // Then the count at the end of the retry fails as well: the third
        // attempt still finds those contacts in the portal.
        Indelevel{"ContatosDuasTentativasFalham", "InsereIntegClienteContato", "opf_tmp_integra_contato", "p.cliente_contato",
                  kContatos, 241, {{"INSERT INTO INTEG.CLIENTE_CONTATO", 3}, {"select count(*)total_inserido from integ.cliente_contato", 1}}},
        // A delete block fails after its batch is in the portal, then the
        // second attempt, whose first batch is all rows already in the portal,
        // fails at its first INSERT.
        Indelevel{"ExtratoExclusaoEDepoisLoteFalham", "InsereIntegExtrato", "opf_tmp_integra_extratocli", "p.Extrato", kExtrato, 2600,
                  {{"begin Delete oxopf.opf_tmp_integra_extratocli", 2}, {"INSERT INTO integ.Extrato", 3}}},
        // The second batch fails when 240 rows are out of staging already;
        // the retry fails again on the first batch of those owed rows.
        Indelevel{"ContatosDevidosFalhamDuasVezes", "InsereIntegClienteContato", "opf_tmp_integra_contato", "p.cliente_contato",
                  kContatosMesmaChave, 361, {{"INSERT INTO INTEG.CLIENTE_CONTATO", 2}, {"INSERT INTO INTEG.CLIENTE_CONTATO", 2}}},
        // The same, then the delete block of the owed rows' first batch.
        Indelevel{"ExtratoDevidoComExclusaoQueFalha", "InsereIntegExtrato", "opf_tmp_integra_extratocli", "p.Extrato",
                  kExtratoMesmaChave, 600,
                  {{"INSERT INTO integ.Extrato", 2}, {"begin Delete oxopf.opf_tmp_integra_extratocli", 2},
                   {"INSERT INTO integ.Extrato", 3}}},
        Indelevel{"CessaoComHoraELoteQueFalha", "InsereIntegContratoCessao", "opf_tmp_integra_cto_cessao", "p.contrato_cessao",
                  kUmaCessaoComHora, 241, {{"INSERT INTO INTEG.contrato_cessao", 2}}},
        Indelevel{"CessoesComHoraEContagemQueFalha", "InsereIntegContratoCessao", "opf_tmp_integra_cto_cessao",
                  "p.contrato_cessao", kCessoesComHora, 241,
                  {{"select count(*)total_inserido from integ.contrato_cessao", 1}}}),
    [](const ::testing::TestParamInfo<Indelevel>& i) { return std::string(i.param.nome); });

}  // namespace
