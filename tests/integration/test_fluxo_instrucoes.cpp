// The statements a whole run sends, in order, and the data both databases hold
// after it, compared with streams recorded in fluxos/: a change to how the run
// is built that sends one statement differently, or in another order, shows
// here. The clock is fixed, so the texts carry no varying dates.
// OX_REGRAVA_FLUXOS=1 writes the files anew (only for a change meant to alter
// what the run sends).
#include "Apoio.h"
#include "Fixture.h"

#include <QFile>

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

class FluxoInstrucoes : public IntegradorTest, public ::testing::WithParamInterface<Caso> {};

QString registro(const std::vector<Instrucao>& instrucoes, const QMap<QString, QStringList>& dados) {
    QString s;
    for (const auto& i : instrucoes) s += (i.portal ? QStringLiteral("-- portal\n") : QStringLiteral("-- erp\n")) + i.sql + QLatin1Char('\n');
    for (auto it = dados.begin(); it != dados.end(); ++it) {
        s += QStringLiteral("== ") + it.key() + QLatin1Char('\n');
        for (const QString& l : it.value()) s += l + QLatin1Char('\n');
    }
    return s;
}

TEST_P(FluxoInstrucoes, RodadaEnviaAsMesmasInstrucoesNaMesmaOrdem) {
    const Caso& c = GetParam();
    criaBases(5);
    escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                   .arg(caminho(QStringLiteral("portal.udl")), caminho(QStringLiteral("erp.udl"))) +
               QString::fromLatin1(c.ini));
    if (*c.erp) sql(QStringLiteral("erp.db"), QString::fromLatin1(c.erp));
    if (*c.portal) sql(QStringLiteral("portal.db"), QString::fromLatin1(c.portal));
    std::vector<Instrucao> instrucoes;
    {
        CapturaInstrucoes cap;
        criaJanela();
        instrucoes = cap.instrucoes;
    }
    ASSERT_TRUE(app->Terminated());
    // The folder's name is the only text that changes from one run to the next.
    QString obtido = registro(instrucoes, dadosDoPar(dir.path()));
    obtido.replace(dir.path(), QStringLiteral("<pasta>"));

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

INSTANTIATE_TEST_SUITE_P(Casos, FluxoInstrucoes, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

}  // namespace
