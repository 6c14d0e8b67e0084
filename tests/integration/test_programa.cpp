// End to end as users run it: the built program, started as a process from a
// folder holding Conexao.ini and two .udl files, performs one whole run on a
// generated pair and ends by itself.
#include "Apoio.h"
#include "Fixture.h"
#include "Oraculo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <csignal>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#ifndef PROGRAMA_INTEGRADOR
#error "PROGRAMA_INTEGRADOR must name the built program"
#endif
#ifndef PROGRAMA_HORA_CURTA
#error "PROGRAMA_HORA_CURTA must name the program built with an hour of one second"
#endif

namespace {

using namespace oraculo;

// Lays the built program in the folder with a Conexao.ini naming the
// folder's portal.udl and the given ERP .udl, and starts it from elsewhere:
// it finds its files beside itself.
void iniciaPrograma(QProcess& p, const QString& pasta, const QString& udlErp,
                    const QString& construido = QStringLiteral(PROGRAMA_INTEGRADOR)) {
    const QString programa = pasta + QStringLiteral("/Proj_Integracao_Lumeira");
    ASSERT_TRUE(QFile::copy(construido, programa));
    QFile ini(pasta + QStringLiteral("/Conexao.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n[CALCULASALDO]\r\nBOOLEAN=S\r\n"
                             "[INTEGRAEXTRATO]\r\nBOOLEAN=S\r\n")
                  .arg(pasta + QStringLiteral("/portal.udl"), udlErp)
                  .toUtf8());
    ini.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());
    p.start(programa, {});
}

// A generated pair of the given size in the folder.
void geraPar(const QTemporaryDir& pasta, int contratos) {
    ASSERT_TRUE(pasta.isValid());
    dbgen::OpcoesGeracao o;
    o.contratos = contratos;
    dbgen::gerarBases(pasta.path(), o);
}

// The end state of a whole run against the rules, from the staging rows the
// ERP procedures give (esperado.db in the folder).
void verificaParCompleto(const QTemporaryDir& pasta) {
    Banco b;
    b.anexa(pasta.filePath(QStringLiteral("esperado.db")), "s");
    b.anexa(pasta.filePath(QStringLiteral("erp.db")), "e");
    b.anexa(pasta.filePath(QStringLiteral("portal.db")), "p");
    for (const auto& c : copiasEmLote()) {
        verificaCopia(b, c, false);
        const QString e = QString::fromLatin1(c.origem).replace(QStringLiteral("s."), QStringLiteral("e."));
        EXPECT_EQ(b.conta(QStringLiteral("select count(*) from %1").arg(e)),
                  b.conta(QStringLiteral("select count(*) from %1 t where %2").arg(QString::fromLatin1(c.origem),
                                                                                   QString::fromLatin1(c.filtro))))
            << c.origem;
    }
    for (const auto& c : recargas()) verificaCopia(b, c, true);
}

TEST(ProgramaIntegrador, ExecucaoCompletaComoProcessoSemDialogoETerminaSozinho) {
    QTemporaryDir pasta{pastaTemporaria()};
    ASSERT_NO_FATAL_FAILURE(geraPar(pasta, 200));
    {
        // A cession without date: its staging delete cannot match, by design.
        Banco b;
        b.anexa(pasta.filePath(QStringLiteral("erp.db")), "e");
        b.exec(QStringLiteral("update e.opf_contrato_cessao set ces_dt_cessao = null where rowid = (select min(s.rowid) "
                              "from e.opf_contrato_cessao s join e.opf_contrato c on c.cto_in_codigo = s.cto_in_codigo "
                              "join e.opf_associativo a on a.ass_in_codigo = c.ass_in_codigo "
                              "where a.ass_bo_gestaorepasse = 'S' and c.cto_st_numero is not null)"));
    }
    // The staging rows the ERP procedures will produce, from a copy taken now.
    stagingEsperada(pasta.filePath(QStringLiteral("erp.db")), pasta.filePath(QStringLiteral("esperado.db")));

    QProcess p;
    iniciaPrograma(p, pasta.path(), pasta.filePath(QStringLiteral("erp.udl")));
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool terminou = p.waitForFinished(120000);
    if (!terminou) p.kill();
    ASSERT_TRUE(terminou) << "the program did not end by itself";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    const QString erros = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << erros.toStdString();
    // Nothing on stderr on a normal run; the summary on stdout.
    EXPECT_EQ(erros.toStdString(), std::string());
    EXPECT_TRUE(saida.contains(QStringLiteral("Resumo da integração (concluída):"))) << saida.toStdString();

    // Batched copies (each staging row in its portal table as encoded, gone
    // from staging unless its delete cannot match: a NULL key) and reloads.
    verificaParCompleto(pasta);

    Banco b;
    b.anexa(pasta.filePath(QStringLiteral("esperado.db")), "s");
    b.anexa(pasta.filePath(QStringLiteral("erp.db")), "e");
    b.anexa(pasta.filePath(QStringLiteral("portal.db")), "p");
    EXPECT_GT(b.conta(QStringLiteral("select count(*) from p.contrato")), 120);
    EXPECT_GT(b.conta(QStringLiteral("select count(*) from e.opf_tmp_integra_cto_cessao")), 0)
        << "the cession without date stays in staging";
    // The city rule, the return and the dashboard.
    EXPECT_GT(b.conta(QStringLiteral("select count(*) from e.opf_tmp_integra_ctos_retorno")), 0);
    // The return procedure took the returned values into the contracts.
    EXPECT_EQ(b.conta(QStringLiteral("select count(*) from e.opf_contrato where cto_dt_retorno is not null")),
              b.conta(QStringLiteral("select count(distinct r.contrato_nro) from e.opf_tmp_integra_ctos_retorno r "
                                     "join e.opf_contrato c on c.cto_in_codigo = r.contrato_nro")));

    // The ERP log: start and end of the run and of each step, no error.
    QStringList esperado{QStringLiteral("***Inicio da integração (Orvex -> Lumeira)***"),
                         QStringLiteral("Inicio da integração - Limpando tabelas temporárias")};
    for (const char* proc : {"prc_opf_integra_ctos('S')", "prc_opf_integra_cessao", "prc_opf_integra_participante",
                             "prc_opf_integra_cliente", "prc_opf_integra_contato", "prc_opf_integra_bloco",
                             "prc_opf_integra_banco", "prc_opf_integra_empreendimento", "prc_opf_integra_assessoria",
                             "prc_opf_integra_cidade", "prc_opf_integra_modalidade", "prc_opf_integra_cto_status",
                             "prc_opf_integra_extrato_cli"})
        esperado << QStringLiteral("Inicio da integração - oxopf.pck_opf_integracao.") + QString::fromLatin1(proc);
    esperado << QStringLiteral("Inicio da integração - Limpando tabelas SQL Server");
    const char* etapas[][3] = {
        {"Tabela Contrato", "Contrato", "p.contrato"},
        {"Tabela Contrato Cessão", "Contrato_Cessao", "p.contrato_cessao"},
        {"Tabela Contrato Participante", "Contrato_Participante", "p.contrato_participante"},
        {"Tabela Cliente", "Cliente", "p.cliente"},
        {"Tabela Cliente Contato", "Cliente_Contato", "p.cliente_contato"},
        {"Tabela Bloco", "Bloco", "p.bloco"},
        {"Tabela Banco", "Banco", "p.banco"},
        {"Tabela Empreendimento", "Empreendimento", "p.empreend"},
        {"Tabela Assessoria", "Assessoria", "p.assessoria"},
        {"Tabela Cidade", "Cidade", "p.cidade"},
        {"Tabela Modalidade", "Modalidade", "p.modalidade"},
        {"Tabela Contrato_Status", "Contrato_Status", "p.Contrato_Status"},
        {"Tabela Extrato", "Extrato", "p.Extrato"},
        {"Proc sp_integracao_orvex", "sp_integracao_orvex", nullptr},
        {"Tabela Contrato Retorno", "Contrato_Retorno", "e.opf_tmp_integra_ctos_retorno"},
        {"Tabela Repasse DashBoard", "Repasse_DashBoard", "e.opf_tmp_repassedashboard"}};
    QList<QStringList> portal{{QStringLiteral("<null>"), QStringLiteral("INI"), QStringLiteral("<null>")},
                              {QStringLiteral("Procedures Oracle"), QStringLiteral("INI"), QStringLiteral("<null>")},
                              {QStringLiteral("- Limpando tabelas temporárias"), QStringLiteral("INI"), QStringLiteral("<null>")}};
    for (int i = 2; i < 15; ++i)
        portal << QStringList{QStringLiteral("- ") + esperado[i].mid(QStringLiteral("Inicio da integração - ").size() + 25),
                              QStringLiteral("INI"), QStringLiteral("<null>")};
    portal << QStringList{QStringLiteral("Procedures Oracle"), QStringLiteral("FIM"), QStringLiteral("0")};
    for (const auto& e : etapas) {
        const int n = e[2] ? b.conta(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(e[2]))) : 0;
        esperado << QStringLiteral("Inicio da integração ") + QString::fromUtf8(e[0])
                 << QStringLiteral("Fim da integração ") + QString::fromUtf8(e[0]);
        portal << QStringList{QString::fromLatin1(e[1]), QStringLiteral("INI"), QStringLiteral("<null>")}
               << QStringList{QString::fromLatin1(e[1]), QStringLiteral("FIM"), QString::number(n)};
    }
    esperado << QStringLiteral("***Fim da integração (Orvex -> Lumeira)***");
    portal << QStringList{QStringLiteral("<null>"), QStringLiteral("FIM"), QStringLiteral("<null>")};
    QStringList erp;
    for (const auto& l : b.linhas(QStringLiteral("select log_st_descricao from e.opf_log_integracao order by log_in_codigo")))
        erp << l[0];
    EXPECT_EQ(erp, esperado);
    EXPECT_EQ(b.linhas(QStringLiteral("select tabela, atividade, registros from p.log order by rowid")), portal);
    // The summary's line for the contract copy: rows to insert, rows in the portal, no error.
    const int contratos = b.conta(QStringLiteral("select count(*) from s.opf_tmp_integra_ctos"));
    const QRegularExpression linhaContratos(QStringLiteral("\\n\\s*InsereIntegContrato\\s+%1\\s+%2\\s+0\\n")
                                                 .arg(contratos)
                                                 .arg(b.conta(QStringLiteral("select count(*) from p.contrato"))));
    EXPECT_TRUE(linhaContratos.match(saida).hasMatch()) << saida.toStdString();
    // Steps without a staging count have nothing to compare: "-", beside what they inserted.
    const struct {
        const char* etapa;
        const char* tabela;
    } semFonte[] = {{"InsereIntegCidade", "p.cidade"},
                    {"InsereContratoRetorno", "e.opf_tmp_integra_ctos_retorno"},
                    {"InsereDashBoard", "e.opf_tmp_repassedashboard"}};
    for (const auto& e : semFonte) {
        const int n = b.conta(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(e.tabela)));
        EXPECT_GT(n, 0) << e.etapa;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n\\s*%1\\s+-\\s+%2\\s+0\\n").arg(QString::fromLatin1(e.etapa)).arg(n))
                        .match(saida)
                        .hasMatch())
            << e.etapa << "\n" << saida.toStdString();
    }
    // The end row of the contract copy counts what is in the portal table.
    EXPECT_EQ(b.linhas(QStringLiteral("select log_st_texto from e.opf_log_integracao where log_st_descricao = "
                                      "'Fim da integração Tabela Contrato'"))[0][0],
              QStringLiteral("Inserido(s) %1 registro(s)").arg(b.conta(QStringLiteral("select count(*) from p.contrato"))));

    QFile log(pasta.filePath(QStringLiteral("LogConexao.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    const QStringList linhas = texto.split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 3) << texto.toStdString();  // two lines, each ending with CR LF
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Conexão com o Oracle     : OK      "))) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Conexão com o SQL Server : OK      "))) << linhas[1].toStdString();
    EXPECT_TRUE(linhas[2].isEmpty());
}

// The program as a process against a broken pair: it says on stderr what
// failed and why, waits for its hourly tick saying so, and when stopped
// (SIGTERM, as systemd does) leaves with a non-zero status and the summary of
// the run that did not complete.
struct ParFalho {
    const char* nome;
    void (*estraga)(const QString& pasta, QString& udlErp);
    const char* erroEsperado;  // a piece of the stderr text
};

void PrintTo(const ParFalho& c, std::ostream* os) { *os << c.nome; }

const ParFalho kParesFalhos[] = {
    {"UdlDoErpFaltando",
     [](const QString& pasta, QString& udlErp) { udlErp = pasta + QStringLiteral("/nao_existe.udl"); },
     "ERRO em conexão com o Oracle ("},
    {"ArquivoDoErpDanificado",
     [](const QString& pasta, QString&) {
         QFile f(pasta + QStringLiteral("/erp.db"));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(QByteArray(4096, '\x5a'));
     },
     "ERRO em conexão com o Oracle ("},
    {"ArquivoDoErpVazio",
     [](const QString& pasta, QString&) {
         QFile f(pasta + QStringLiteral("/erp.db"));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
     },
     "ERRO em conexão com o Oracle ("},
    {"ArquivoDoErpFaltando",
     [](const QString& pasta, QString&) { ASSERT_TRUE(QFile::remove(pasta + QStringLiteral("/erp.db"))); },
     "ERRO em conexão com o Oracle ("},
};

class ProgramaComParFalho : public ::testing::TestWithParam<ParFalho> {};

TEST_P(ProgramaComParFalho, DizOQueFalhouEEncerraComStatusDeFalha) {
    QTemporaryDir pasta{pastaTemporaria()};
    ASSERT_NO_FATAL_FAILURE(geraPar(pasta, 5));
    QString udlErp = pasta.filePath(QStringLiteral("erp.udl"));
    GetParam().estraga(pasta.path(), udlErp);
    const QFileInfo erpAntes(pasta.filePath(QStringLiteral("erp.db")));
    const bool existiaErp = erpAntes.exists();
    const qint64 tamanhoErp = existiaErp ? erpAntes.size() : -1;
    QProcess p;
    iniciaPrograma(p, pasta.path(), udlErp);
    ASSERT_TRUE(p.waitForStarted(10000));
    // The program waits for its hourly tick and says so; then it is stopped.
    QString erros;
    for (int i = 0; i < 600 && !erros.contains(QStringLiteral("próximo tique")); ++i) {
        p.waitForReadyRead(100);
        erros += QString::fromUtf8(p.readAllStandardError());
        ASSERT_EQ(p.state(), QProcess::Running) << erros.toStdString();
    }
    ASSERT_TRUE(erros.contains(QStringLiteral("próximo tique"))) << erros.toStdString();
    // Still the process that was started, under its own name (pgrep, a cron
    // wrapper against overlapping runs), with the environment it was given.
    const QString proc = QStringLiteral("/proc/%1/").arg(p.processId());
    QFile comm(proc + QStringLiteral("comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(comm.readAll()).trimmed(), QStringLiteral("Proj_Integracao_Lumeira").left(15));
    QFile ambiente(proc + QStringLiteral("environ"));
    ASSERT_TRUE(ambiente.open(QIODevice::ReadOnly));
    QStringList recebido = QString::fromUtf8(ambiente.readAll()).split(QLatin1Char('\0'), Qt::SkipEmptyParts);
    recebido.removeIf([](const QString& v) { return v.startsWith(QLatin1String("XDG_RUNTIME_DIR=")); });  // set when missing
    QStringList dado = p.processEnvironment().toStringList();
    dado.removeIf([](const QString& v) { return v.startsWith(QLatin1String("XDG_RUNTIME_DIR=")); });
    recebido.sort();
    dado.sort();
    EXPECT_EQ(recebido, dado);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    const bool terminou = p.waitForFinished(30000);
    if (!terminou) p.kill();
    ASSERT_TRUE(terminou);
    erros += QString::fromUtf8(p.readAllStandardError());
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2) << erros.toStdString();
    EXPECT_TRUE(erros.contains(QString::fromUtf8(GetParam().erroEsperado))) << erros.toStdString();
    EXPECT_TRUE(erros.contains(QStringLiteral("a última integração não terminou; o programa termina no próximo tique")))
        << erros.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Resumo da integração (interrompida):"))) << saida.toStdString();
    EXPECT_FALSE(saida.contains(QStringLiteral("concluída"))) << saida.toStdString();
    QFile log(pasta.filePath(QStringLiteral("LogConexao.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString linhasLog = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(linhasLog.contains(QStringLiteral("Conexão com o SQL Server : OK      "))) << linhasLog.toStdString();
    // The ERP side failed: its line says so, and never OK.
    EXPECT_TRUE(linhasLog.contains(QStringLiteral("Conexão com o Oracle     : Falha"))) << linhasLog.toStdString();
    EXPECT_FALSE(linhasLog.contains(QStringLiteral("Conexão com o Oracle     : OK"))) << linhasLog.toStdString();
    // A missing, empty or damaged database file is left as it was: never made into a new database.
    const QFileInfo erp(pasta.filePath(QStringLiteral("erp.db")));
    EXPECT_EQ(erp.exists(), existiaErp);
    if (existiaErp) { EXPECT_EQ(erp.size(), tamanhoErp); }
}

INSTANTIATE_TEST_SUITE_P(Pares, ProgramaComParFalho, ::testing::ValuesIn(kParesFalhos),
                         [](const ::testing::TestParamInfo<ParFalho>& i) { return std::string(i.param.nome); });

// Unattended with the portal down at the start: the program built with an
// hour of one second (its own clock seam; real Qt timer, real dialog service,
// offscreen). Down for good, the run is repeated at 1, 2, 3 and 4 hours and
// the fifth tick ends the program with status 2; a portal back before a tick
// gives a completed run and status 0. Either way the program ends by itself.
struct PortalFora {
    const char* nome;
    bool volta;        // portal.udl is back after the start-up run
    int tentativas;    // runs that try the portal
    int status;
    const char* resumo;
};

void PrintTo(const PortalFora& c, std::ostream* os) { *os << c.nome; }

class ProgramaComPortalFora : public ::testing::TestWithParam<PortalFora> {};

TEST_P(ProgramaComPortalFora, TerminaSozinhoPelaRegraDaHora) {
    const PortalFora& c = GetParam();
    QTemporaryDir pasta{pastaTemporaria()};
    ASSERT_NO_FATAL_FAILURE(geraPar(pasta, 5));
    const QString udl = pasta.filePath(QStringLiteral("portal.udl"));
    const QString guardado = pasta.filePath(QStringLiteral("portal.udl.fora"));
    ASSERT_TRUE(QFile::rename(udl, guardado));
    QProcess p;
    iniciaPrograma(p, pasta.path(), pasta.filePath(QStringLiteral("erp.udl")), QStringLiteral(PROGRAMA_HORA_CURTA));
    ASSERT_TRUE(p.waitForStarted(10000));
    QString erros;
    bool voltou = false;
    QElapsedTimer decorrido;
    decorrido.start();
    while (p.state() != QProcess::NotRunning && decorrido.elapsed() < 90000) {
        p.waitForReadyRead(50);
        erros += QString::fromUtf8(p.readAllStandardError());
        // The start-up run has failed and the program waits for its first tick.
        if (c.volta && !voltou && erros.contains(QStringLiteral("nova integração (1 de 4) no próximo tique"))) {
            ASSERT_TRUE(QFile::rename(guardado, udl));
            voltou = true;
        }
    }
    const bool terminou = p.state() == QProcess::NotRunning || p.waitForFinished(1000);
    if (!terminou) p.kill();
    ASSERT_TRUE(terminou) << "the program did not end by itself: " << erros.toStdString();
    erros += QString::fromUtf8(p.readAllStandardError());
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.status) << erros.toStdString();
    EXPECT_EQ(voltou, c.volta);
    EXPECT_TRUE(saida.trimmed().split(QLatin1Char('\n')).filter(QStringLiteral("Resumo da integração")).last() ==
                QString::fromUtf8(c.resumo))
        << saida.toStdString();

    // One line per connection attempt: every run tries the ERP, then the portal.
    QFile log(pasta.filePath(QStringLiteral("LogConexao.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(linhas.filter(QStringLiteral("Conexão com o Oracle     : OK")).size(), c.tentativas);
    EXPECT_EQ(linhas.filter(QStringLiteral("Conexão com o SQL Server : Falha")).size(), c.volta ? 1 : c.tentativas);
    EXPECT_EQ(linhas.filter(QStringLiteral("Conexão com o SQL Server : OK")).size(), c.volta ? 1 : 0);
    // Each failed portal connection is on stderr, naming the .udl.
    EXPECT_EQ(erros.count(QStringLiteral("ERRO em conexão com o SQL Server (") + udl + QLatin1Char(')')),
              c.volta ? 1 : c.tentativas)
        << erros.toStdString();
    if (!c.volta) {
        for (int i = 1; i <= 4; ++i)
            EXPECT_TRUE(erros.contains(QStringLiteral("nova integração (%1 de 4) no próximo tique").arg(i))) << erros.toStdString();
        // The last word on stderr is the end it announced, which came.
        EXPECT_TRUE(erros.trimmed().split(QLatin1Char('\n')).last().contains(
            QStringLiteral("a última integração não terminou; o programa termina no próximo tique")))
            << erros.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Portal, ProgramaComPortalFora,
    ::testing::Values(PortalFora{"ForaDeVez", false, 5, 2, "Resumo da integração (interrompida):"},
                      PortalFora{"VoltaAntesDoTique", true, 2, 0, "Resumo da integração (concluída):"}),
    [](const ::testing::TestParamInfo<PortalFora>& i) { return std::string(i.param.nome); });

// A step that fails on every attempt, as a process with an hour of one second
// (its five-minute pauses last 83 ms): 71 attempts, the run abandoned, status
// 1, and the summary counts 71 failed attempts for the step.
TEST(ProgramaIntegrador, EtapaQueSempreFalhaContaSuasTentativas) {
    QTemporaryDir pasta{pastaTemporaria()};
    ASSERT_NO_FATAL_FAILURE(geraPar(pasta, 5));
    {
        Banco b;
        b.anexa(pasta.filePath(QStringLiteral("portal.db")), "p");
        b.exec(QStringLiteral("update p.ox_procedimento set corpo = 'INSERT INTO integ.nao_existe VALUES(1)' "
                              "where nome = 'sp_integracao_orvex'"));
    }
    QProcess p;
    iniciaPrograma(p, pasta.path(), pasta.filePath(QStringLiteral("erp.udl")), QStringLiteral(PROGRAMA_HORA_CURTA));
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool terminou = p.waitForFinished(120000);
    if (!terminou) p.kill();
    ASSERT_TRUE(terminou);
    const QString erros = QString::fromUtf8(p.readAllStandardError());
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 1) << erros.toStdString();
    EXPECT_EQ(erros.count(QStringLiteral("ERRO em Exec_SP_Integracao_Orvex (tentativa ")), 71);
    EXPECT_TRUE(saida.contains(QStringLiteral("Resumo da integração (abandonada):"))) << saida.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n\\s*Exec_SP_Integracao_Orvex\\s+\\S+\\s+\\S+\\s+71\\n")).match(saida).hasMatch())
        << saida.toStdString();
}

// Reads the process's stderr into erros until it holds texto or the process
// ends; false when it never came.
bool esperaErro(QProcess& p, QString& erros, const QString& texto, int limiteMs = 120000) {
    QElapsedTimer t;
    t.start();
    while (!erros.contains(texto) && t.elapsed() < limiteMs) {
        if (p.state() == QProcess::NotRunning) {
            erros += QString::fromUtf8(p.readAllStandardError());
            return erros.contains(texto);
        }
        p.waitForReadyRead(50);
        erros += QString::fromUtf8(p.readAllStandardError());
    }
    return erros.contains(texto);
}

// Starts the program already laid in the folder (a second instance).
void iniciaDeNovo(QProcess& p, const QString& pasta) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());
    p.start(pasta + QStringLiteral("/Proj_Integracao_Lumeira"), {});
}

// Finishes the process (killing it if it does not end in time) and says whether it ended.
bool termina(QProcess& p, int ms) {
    const bool fim = p.state() == QProcess::NotRunning || p.waitForFinished(ms);
    if (!fim) {
        p.kill();
        p.waitForFinished(5000);
    }
    return fim;
}

// A new run on the pair, which must complete and leave every table as the rules give.
void rodaDeNovoEVerifica(const QTemporaryDir& pasta) {
    QProcess p;
    iniciaDeNovo(p, pasta.path());
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(termina(p, 180000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    verificaParCompleto(pasta);
}

// A run waiting in its retry pause holds the pair: a second start names the
// holder and leaves with status 4 without touching either database; the
// first, stopped by SIGTERM in its pause, ends at once with status 5; a new
// run then completes on the same pair, every table as the rules give.
TEST(ProgramaIntegrador, SegundaExecucaoNoMesmoParEParadaNaPausa) {
    QTemporaryDir pasta{pastaTemporaria()};
    ASSERT_NO_FATAL_FAILURE(geraPar(pasta, 60));
    QString corpo;
    {
        Banco b;
        b.anexa(pasta.filePath(QStringLiteral("portal.db")), "p");
        corpo = b.linhas(QStringLiteral("select corpo from p.ox_procedimento where nome = 'sp_integracao_orvex'")).value(0).value(0);
        b.exec(QStringLiteral("update p.ox_procedimento set corpo = 'INSERT INTO integ.nao_existe VALUES(1)' "
                              "where nome = 'sp_integracao_orvex'"));
    }
    stagingEsperada(pasta.filePath(QStringLiteral("erp.db")), pasta.filePath(QStringLiteral("esperado.db")));

    QProcess primeira;
    iniciaPrograma(primeira, pasta.path(), pasta.filePath(QStringLiteral("erp.udl")));
    ASSERT_TRUE(primeira.waitForStarted(10000));
    QString errosPrimeira;
    ASSERT_TRUE(esperaErro(primeira, errosPrimeira, QStringLiteral("Exec_SP_Integracao_Orvex: nova tentativa em 5 minutos")))
        << errosPrimeira.toStdString();
    QFile logConexao(pasta.filePath(QStringLiteral("LogConexao.log")));
    ASSERT_TRUE(logConexao.open(QIODevice::ReadOnly));
    const QByteArray linhasAntes = logConexao.readAll();
    logConexao.close();

    QProcess segunda;
    iniciaDeNovo(segunda, pasta.path());
    ASSERT_TRUE(segunda.waitForStarted(10000));
    ASSERT_TRUE(termina(segunda, 30000)) << "the second start did not leave";
    const QString errosSegunda = QString::fromUtf8(segunda.readAllStandardError());
    EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda.exitCode(), 4) << errosSegunda.toStdString();
    EXPECT_TRUE(errosSegunda.contains(QStringLiteral("está em uso por outra execução do integrador (processo %1, ")
                                          .arg(primeira.processId())))
        << errosSegunda.toStdString();
    EXPECT_TRUE(QString::fromUtf8(segunda.readAllStandardOutput()).isEmpty());
    ASSERT_TRUE(logConexao.open(QIODevice::ReadOnly));
    EXPECT_EQ(logConexao.readAll(), linhasAntes) << "the second start connected";
    logConexao.close();
    ASSERT_EQ(primeira.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(primeira.processId()), SIGTERM);
    ASSERT_TRUE(termina(primeira, 10000)) << "the pause did not end on SIGTERM";
    errosPrimeira += QString::fromUtf8(primeira.readAllStandardError());
    const QString saida = QString::fromUtf8(primeira.readAllStandardOutput());
    EXPECT_EQ(primeira.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(primeira.exitCode(), 5) << errosPrimeira.toStdString();
    EXPECT_TRUE(errosPrimeira.contains(QStringLiteral("ERRO em programa: sinal 15 recebido; a integração para e o programa termina")))
        << errosPrimeira.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Resumo da integração (parada por sinal):"))) << saida.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n\\s*Exec_SP_Integracao_Orvex\\s+\\S+\\s+\\S+\\s+1\\n")).match(saida).hasMatch())
        << saida.toStdString();

    // The portal's procedure mended, the next run completes on the pair the stopped one left.
    {
        Banco b;
        b.anexa(pasta.filePath(QStringLiteral("portal.db")), "p");
        b.exec(QStringLiteral("update p.ox_procedimento set corpo = %1 where nome = 'sp_integracao_orvex'").arg(rtl::QuotedStr(corpo)));
    }
    rodaDeNovoEVerifica(pasta);
}

// SIGTERM while the contracts are being copied: the run stops before its
// next statement with status 5, the portal holds whole batches only and the
// run has no end rows; the next run leaves every table as the rules give.
TEST(ProgramaIntegrador, SinalNaCopiaParaEntreInstrucoes) {
    QTemporaryDir pasta{pastaTemporaria()};
    ASSERT_NO_FATAL_FAILURE(geraPar(pasta, 1500));
    stagingEsperada(pasta.filePath(QStringLiteral("erp.db")), pasta.filePath(QStringLiteral("esperado.db")));
    QProcess p;
    iniciaPrograma(p, pasta.path(), pasta.filePath(QStringLiteral("erp.udl")));
    ASSERT_TRUE(p.waitForStarted(10000));
    // The contract copy has begun when the portal log shows its start row.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(pasta.filePath(QStringLiteral("portal.db")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(db, 2000);
    bool naCopia = false;
    QElapsedTimer t;
    t.start();
    while (!naCopia && p.state() == QProcess::Running && t.elapsed() < 120000) {
        naCopia = !linhasSqlite(db, QStringLiteral("select 1 from log where tabela = 'Contrato' and atividade = 'INI'")).isEmpty();
        if (!naCopia) p.waitForFinished(5);
    }
    sqlite3_close(db);
    ASSERT_TRUE(naCopia) << "the run ended before its contract copy";
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(termina(p, 20000)) << "the run did not stop on SIGTERM";
    const QString erros = QString::fromUtf8(p.readAllStandardError());
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 5) << erros.toStdString();
    EXPECT_TRUE(erros.contains(QStringLiteral("sinal 15 recebido; a integração para e o programa termina"))) << erros.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Resumo da integração (parada por sinal):"))) << saida.toStdString();
    {
        Banco b;
        b.anexa(pasta.filePath(QStringLiteral("esperado.db")), "s");
        b.anexa(pasta.filePath(QStringLiteral("erp.db")), "e");
        b.anexa(pasta.filePath(QStringLiteral("portal.db")), "p");
        EXPECT_EQ(b.conta(QStringLiteral("select count(*) from e.opf_log_integracao "
                                         "where log_st_descricao = '***Fim da integração (Orvex -> Lumeira)***'")),
                  0);
        const int contratos = b.conta(QStringLiteral("select count(*) from p.contrato"));
        EXPECT_TRUE(contratos % 120 == 0 || contratos == b.conta(QStringLiteral("select count(*) from s.opf_tmp_integra_ctos")))
            << contratos << " contracts: half a batch";
    }
    rodaDeNovoEVerifica(pasta);
}

// A SQL Server that accepts the connection and never answers: the program
// says on stderr what it waits for and until when, and SIGTERM ends it at
// once with status 5, though the driver's time-out is far off.
TEST(ProgramaIntegrador, SinalDuranteConexaoSemRespostaEncerraLogo) {
    QTemporaryDir pasta{pastaTemporaria()};
    ASSERT_NO_FATAL_FAILURE(geraPar(pasta, 5));
    // Listens on a loopback port, and never accepts, reads nor answers.
    struct Mudo {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        ~Mudo() { close(fd); }
    } mudo;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_TRUE(mudo.fd >= 0 && bind(mudo.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                getsockname(mudo.fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 && listen(mudo.fd, 4) == 0);
    {
        QFile u(pasta.filePath(QStringLiteral("portal.udl")));
        ASSERT_TRUE(u.open(QIODevice::WriteOnly | QIODevice::Truncate));
        u.write(QStringLiteral("[oledb]\r\nProvider=SQLOLEDB.1;Password=x;User ID=sa;Initial Catalog=portal;Data Source=127.0.0.1,%1\r\n")
                    .arg(ntohs(a.sin_port))
                    .toUtf8());
    }
    QProcess p;
    iniciaPrograma(p, pasta.path(), pasta.filePath(QStringLiteral("erp.udl")));
    ASSERT_TRUE(p.waitForStarted(10000));
    pollfd espera{mudo.fd, POLLIN, 0};
    ASSERT_EQ(poll(&espera, 1, 60000), 1) << "the program never tried the portal";
    QString erros;
    EXPECT_TRUE(esperaErro(p, erros, QStringLiteral("aguarda a conexão com o SQL Server"), 30000)) << erros.toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(termina(p, 10000)) << "the connection wait did not end on SIGTERM";
    erros += QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 5) << erros.toStdString();
    EXPECT_TRUE(erros.contains(QStringLiteral("ERRO em programa: sinal 15 recebido; a integração para e o programa termina")))
        << erros.toStdString();
}

}  // namespace
