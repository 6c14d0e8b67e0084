// The statements a whole run sends, in order, and the data both databases hold
// after it, compared with streams recorded in fluxos/: a change to how the run
// is built that sends one statement differently, or in another order, shows
// here. The clock is fixed, so the texts carry no varying dates.
// OX_REGRAVA_FLUXOS=1 writes the files anew (only for a change meant to alter
// what the run sends).
#include "Apoio.h"
#include "Fixture.h"
#include "Oraculo.h"
#include "integration/ExecucaoIntegracao.h"

#include <QApplication>
#include <QFile>
#include <array>

#ifndef PASTA_FLUXOS
#error "PASTA_FLUXOS must name the folder of the recorded streams"
#endif

namespace {

struct Caso {
    const char* nome;
    const char* ini;     // Conexao.ini beyond the two paths
    const char* erp;     // SQL run on the ERP file before the run
    const char* portal;  // SQL run on the portal file before the run
};

const Caso kCasos[] = {
    {"completa", "", "", ""},
    // Without the statement: neither its staging procedure nor its copy runs.
    {"sem_extrato", "[INTEGRAEXTRATO]\r\nBOOLEAN=N\r\n[CALCULASALDO]\r\nBOOLEAN=N\r\n", "", ""},
    // The first staging delete block of the contracts fails once, after its
    // batch was committed: the step's retry after the pause.
    {"exclusao_falha_uma_vez", "",
     "create trigger falha_exclusao before delete on opf_tmp_integra_ctos "
     "when not exists (select 1 from opf_log_integracao where log_st_descricao = '##Erro ao executar InsereIntegContrato') "
     "begin select raise(abort, 'exclusao recusada'); end",
     ""},
    // The portal refuses the banks on the step's first two attempts (each
    // writes its start row to the portal log), then takes them.
    {"banco_recusado_duas_vezes", "", "",
     "create trigger recusa before insert on banco "
     "when (select count(*) from log where tabela = 'Banco' and atividade = 'INI') < 3 "
     "begin select raise(abort, 'banco recusado'); end"},
};

class FluxoInstrucoes : public IntegradorTest, public ::testing::WithParamInterface<Caso> {
protected:
    // The pair as the case has it: generated, Conexao.ini, the case's SQL.
    void prepara(const Caso& c) {
        criaBases(5);
        escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                       .arg(caminho(QStringLiteral("portal.udl")), caminho(QStringLiteral("erp.udl"))) +
                   QString::fromLatin1(c.ini));
        if (*c.erp) sql(QStringLiteral("erp.db"), QString::fromLatin1(c.erp));
        if (*c.portal) sql(QStringLiteral("portal.db"), QString::fromLatin1(c.portal));
    }
};

QString registro(const std::vector<Instrucao>& instrucoes, const QMap<QString, QStringList>& dados) {
    QString s;
    for (const auto& i : instrucoes) s += (i.portal ? QStringLiteral("-- portal\n") : QStringLiteral("-- erp\n")) + i.sql + QLatin1Char('\n');
    for (auto it = dados.begin(); it != dados.end(); ++it) {
        s += QStringLiteral("== ") + it.key() + QLatin1Char('\n');
        for (const QString& l : it.value()) s += l + QLatin1Char('\n');
    }
    return s;
}

// Compares one run's statements and end data with the case's recorded stream.
void confereComGravado(const Caso& c, const std::vector<Instrucao>& instrucoes, const QString& pasta) {
    // The folder's name is the only text that changes from one run to the next.
    QString obtido = registro(instrucoes, dadosDoPar(pasta));
    obtido.replace(pasta, QStringLiteral("<pasta>"));

    const QString arquivo = QStringLiteral(PASTA_FLUXOS "/%1.txt").arg(QString::fromLatin1(c.nome));
    if (qEnvironmentVariableIsSet("OX_REGRAVA_FLUXOS")) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(obtido.toUtf8());
        return;
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    const QString esperado = QString::fromUtf8(f.readAll());
    if (obtido == esperado) return;
    // Where they part, with a little of what came before.
    const QStringList a = esperado.split(QLatin1Char('\n')), b = obtido.split(QLatin1Char('\n'));
    int i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    FAIL() << "line " << i + 1 << " of " << arquivo.toStdString() << "\nexpected: " << a.value(i).left(400).toStdString()
           << "\nsent:     " << b.value(i).left(400).toStdString() << "\nafter:    " << a.value(i - 1).left(400).toStdString();
}

TEST_P(FluxoInstrucoes, RodadaEnviaAsMesmasInstrucoesNaMesmaOrdem) {
    const Caso& c = GetParam();
    prepara(c);
    std::vector<Instrucao> instrucoes;
    {
        CapturaInstrucoes cap;
        criaJanela();
        instrucoes = cap.instrucoes;
    }
    ASSERT_TRUE(app->Terminated());
    confereComGravado(c, instrucoes, dir.path());
}

// What a run tells and asks, written down; the settings come from Conexao.ini
// as the run reads it, nobody is there to answer, and a connection failure
// does not stop the run (as at the program's start).
struct Registro : integracao::AcompanhaExecucao {
    struct Marca {
        int linha;
        bool ok, visivel;
    };
    std::vector<Marca> marcas;
    int repinturas = 0, mensagens = 0, leituras = 0;
    QStringList avisos;
    std::vector<bool> encerramentos;
    integracao::ParametrosExecucao p;

    void mostraMarca(int linha, bool ok, bool visivel) override { marcas.push_back({linha, ok, visivel}); }
    void repinta() override { ++repinturas; }
    void processaMensagens() override { ++mensagens; }
    integracao::ParametrosExecucao parametros() override { return p; }
    void parametrosLidos(const integracao::ParametrosExecucao& lidos) override {
        p = lidos;
        ++leituras;
    }
    void avisa(const QString& texto, bool) override { avisos << texto; }
    bool paraNaFalhaDeConexao() override { return false; }
    bool semOperador() override { return true; }
    void encerraPrograma(bool comTemporizador) override { encerramentos.push_back(comTemporizador); }

    // The marks on show at the end, row by row: "OK", "X", "OK X" or "".
    QStringList visiveis() const {
        QStringList r(integracao::QtdeLinhasEtapa);
        std::vector<std::array<bool, 2>> v(integracao::QtdeLinhasEtapa, {false, false});
        for (const Marca& m : marcas) v[size_t(m.linha)][m.ok ? 0 : 1] = m.visivel;
        for (int i = 0; i < integracao::QtdeLinhasEtapa; ++i) {
            QStringList l;
            if (v[size_t(i)][0]) l << QStringLiteral("OK");
            if (v[size_t(i)][1]) l << QStringLiteral("X");
            r[i] = l.join(QLatin1Char(' '));
        }
        return r;
    }
};

// The engine alone, no window made: the same statements in the same order and
// the same data at the end as the program's run of the case, and the marks a
// window would show.
TEST_P(FluxoInstrucoes, ExecucaoSemJanelaEnviaAsMesmasInstrucoes) {
    const Caso& c = GetParam();
    prepara(c);
    oraculo::stagingEsperada(caminho(QStringLiteral("erp.db")), caminho(QStringLiteral("esperado.db")));
    const auto widgetsAntes = QApplication::allWidgets().size();

    Registro r;
    r.p = integracao::LeConexaoIni(false);
    std::vector<Instrucao> instrucoes;
    {
        integracao::ExecucaoIntegracao execucao(r);
        CapturaInstrucoes cap;
        ASSERT_NO_THROW(execucao.Executa());
        instrucoes = cap.instrucoes;
        EXPECT_EQ(execucao.FalhaConexao(), 0);
        EXPECT_FALSE(execucao.EmExecucao());
    }
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsAntes) << "the run made a widget";
    EXPECT_FALSE(app->Terminated());
    EXPECT_TRUE(r.encerramentos.empty());
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(QLatin1Char('\n')).toStdString();
    confereComGravado(c, instrucoes, dir.path());

    // Every row's OK mark; an X shown for a failed attempt is hidden again
    // when the step is retried. A batched copy or a reload is marked only
    // when its staging table had rows (those the ERP procedures give, run here
    // on a copy). Without the statement option neither its row nor the
    // staging row (shown by the statement procedure only) is marked.
    using namespace integracao;
    const std::pair<int, const char*> fontes[] = {
        {LinhaContrato, "opf_tmp_integra_ctos"}, {LinhaCessao, "opf_tmp_integra_cto_cessao"},
        {LinhaParticipante, "opf_tmp_integra_participante"}, {LinhaCliente, "opf_tmp_integra_cliente"},
        {LinhaContato, "opf_tmp_integra_contato"}, {LinhaBloco, "opf_tmp_integra_bloco"},
        {LinhaBanco, "opf_tmp_integra_banco"}, {LinhaEmpreendimento, "opf_tmp_integra_empreendimento"},
        {LinhaAssessoria, "opf_tmp_integra_assessoria"}, {LinhaModalidade, "opf_tmp_integra_modalidade"},
        {LinhaCtoStatus, "opf_tmp_integra_cto_status"}, {LinhaExtrato, "opf_tmp_integra_extratocli"}};
    QStringList esperadas(QtdeLinhasEtapa, QStringLiteral("OK"));
    for (const auto& [linha, tabela] : fontes)
        if (conta(QStringLiteral("esperado.db"), QStringLiteral("select count(*) from %1").arg(QLatin1String(tabela))) == 0)
            esperadas[linha] = QString();
    if (!r.p.integraExtrato) esperadas[LinhaExtrato] = esperadas[LinhaStaging] = QString();
    EXPECT_EQ(r.visiveis(), esperadas);
    // The settings were read again before the statements, and a retry
    // paints the window before its pause.
    EXPECT_GT(r.leituras, 50);
    const bool comFalha = *c.erp || *c.portal;
    EXPECT_EQ(r.repinturas > 0, comFalha);
    EXPECT_GT(r.mensagens, 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, FluxoInstrucoes, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

}  // namespace
