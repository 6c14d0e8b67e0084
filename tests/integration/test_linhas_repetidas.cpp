// Staging rows that produce the same INSERT text: every one of them reaches
// the portal exactly once, with or without a failed statement in between.
// The expectation is the staging table itself, read before the copy.
#include "Apoio.h"
#include "Fixture.h"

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
    f->ExecutaProcesso(QStringLiteral("InsereIntegBanco"));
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
    f->ExecutaProcesso(QStringLiteral("InsereIntegContrato"));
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
    f->ExecutaProcesso(QStringLiteral("InsereIntegBanco"));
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

}  // namespace
