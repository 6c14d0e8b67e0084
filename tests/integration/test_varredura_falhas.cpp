// Fault-injection sweep: every statement the steps of a run send is made to
// fail once, in turn; after its retry the run must leave the same data as a
// run without faults. No row lost, none doubled.
#include "Apoio.h"
#include "Fixture.h"

#include <QDir>

namespace {

constexpr int kFatias = 8;      // shards, run in parallel by ctest
constexpr int kContratos = 10;  // small, so that the sweep stays fast

// Statements whose single failure changes the outcome on purpose.
bool excluida(const Instrucao& i) {
    // The city step reads the portal table without retry: a failure there
    // shows the X mark and leaves integ.cidade as it was.
    if (i.portal && i.sql == QLatin1String("select * from integ.cidade")) return true;
    return false;
}

class VarreduraFalhas : public IntegradorTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        IntegradorTest::SetUp();
        dbgen::OpcoesGeracao o;
        o.contratos = kContratos;
        dbgen::gerarBases(modelo.path(), o);
        escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                       .arg(caminho(QStringLiteral("portal.udl")), caminho(QStringLiteral("erp.udl"))));
    }

    struct Resultado {
        std::vector<Instrucao> instrucoes;
        bool terminou = false;
        int falhas = 0;
        size_t pausas = 0;
    };

    // One unattended run on a freshly generated pair.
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

    QTemporaryDir modelo{pastaTemporaria()};  // the generated pair, copied afresh before each run
};

TEST_P(VarreduraFalhas, CadaInstrucaoDasEtapasFalhandoUmaVezNaoPerdeNemDuplicaLinhas) {
    const Resultado base = executa(nullptr);
    ASSERT_TRUE(base.terminou);
    ASSERT_EQ(base.pausas, 0u);
    const auto referencia = dadosDoPar(dir.path());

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

    int varridas = 0;
    for (int k = inicio; k < fim; ++k) {
        if (k % kFatias != GetParam() || excluida(base.instrucoes[k])) continue;
        ++varridas;
        const Resultado r = executa([k](int pos, const Instrucao&) { return pos == k; });
        const QString onde = QStringLiteral("statement %1: %2").arg(k).arg(base.instrucoes[k].sql.left(160));
        ASSERT_EQ(r.falhas, 1) << onde.toStdString();
        EXPECT_TRUE(r.terminou) << onde.toStdString();
        EXPECT_EQ(r.pausas, 1u) << onde.toStdString();
        EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_log_integracao "
                                                                 "where log_st_descricao like '##Erro ao executar %'")),
                  1)
            << onde.toStdString();
        EXPECT_EQ(diferenca(referencia, dadosDoPar(dir.path())).toStdString(), std::string()) << onde.toStdString();
    }
    EXPECT_GT(varridas, 30);
}

INSTANTIATE_TEST_SUITE_P(Fatias, VarreduraFalhas, ::testing::Range(0, kFatias));

}  // namespace
