// The framework in a real process against the stand-ins program: a server
// that reports a version mismatch makes the program end by itself, after its
// normal end (FinalizaFramework) ran, with a failure status, and nothing on
// its error output.
#include "ProcessoStandins.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#ifndef PROGRAMA_HOSPEDE
#error "PROGRAMA_HOSPEDE must name the framework host program"
#endif

namespace {

struct Execucao {
    int codigo = -1;
    QStringList linhas;
    QByteArray erros;  // its error output, where a sanitizer reports
};

// Installs the host program as the ERP installs its programs (bin/ beside
// Config/OrvexClient.xml naming the manager) and runs it to its end.
Execucao executaHospede(const QTemporaryDir& pasta, const QString& host, int portaGerenciador) {
    const QDir raiz(pasta.path());
    raiz.mkpath(QStringLiteral("inst/bin"));
    raiz.mkpath(QStringLiteral("inst/Config"));
    const QString programa = raiz.filePath(QStringLiteral("inst/bin/HospedeFramework"));
    QFile::remove(programa);
    if (!QFile::copy(QStringLiteral(PROGRAMA_HOSPEDE), programa)) return {};
    QFile xml(raiz.filePath(QStringLiteral("inst/Config/OrvexClient.xml")));
    if (!xml.open(QIODevice::WriteOnly)) return {};
    // A TCP manager is configured 100 below the port it listens on.
    xml.write(QStringLiteral("<?xml version=\"1.0\"?>\n<ORVEX><COMPUTADORES/><GRUPO_CONFIG><DEFAULT><SERVERS>"
                             "<SERVER1><ACTIVE>TRUE</ACTIVE><APPLSERVER>%1</APPLSERVER><SERVERPORT>%2</SERVERPORT>"
                             "<CONNECTTYPE>TCP</CONNECTTYPE></SERVER1></SERVERS></DEFAULT></GRUPO_CONFIG></ORVEX>\n")
                  .arg(host)
                  .arg(portaGerenciador - 100)
                  .toUtf8());
    xml.close();
    QProcess p;
    p.setProgram(programa);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta.path());  // nothing for Qt to warn about
    p.setProcessEnvironment(env);
    p.start();
    Execucao r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.linhas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.erros = p.readAllStandardError();
    return r;
}

TEST(Processo, VersionMismatchEndsTheProgramWithAFailureAfterItsNormalEnd) {
    // 127.0.0.2: a first manager on 127.0.0.1 would make the framework start a local one.
    const QString host = QStringLiteral("127.0.0.2");
    struct Caso {
        const char* nome;
        bool incompativel;
        int codigo;
        const char* resposta;
    };
    const Caso casos[] = {
        {"same version", false, 0, "versao 4.0.0"},
        {"version mismatch", true, 1, "falha Versão do cliente com incompatibilidade com a versão do servidor"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta(QDir::current().filePath(QStringLiteral("processo-XXXXXX")));
        ASSERT_TRUE(pasta.isValid());
        QStringList opcoes{QStringLiteral("--host"), host};
        if (c.incompativel) opcoes << QStringLiteral("--versao-incompativel");
        ProcessoStandins standins(pasta.filePath(QStringLiteral("standins.db")), opcoes);
        ASSERT_GT(standins.PortaGerenciador, 0);

        const Execucao e = executaHospede(pasta, host, standins.PortaGerenciador);
        EXPECT_EQ(e.codigo, c.codigo) << e.linhas.join(QLatin1Char('\n')).toStdString();
        // Status 1 is also a sanitizer's at exit: the error output tells them apart.
        EXPECT_TRUE(e.erros.isEmpty()) << "the program wrote on its error output:\n" << e.erros.toStdString();
        ASSERT_GE(e.linhas.size(), 2);
        EXPECT_EQ(e.linhas[0], QString::fromUtf8(c.resposta));
        EXPECT_EQ(e.linhas[1], QStringLiteral("FinalizaFramework"));
        if (c.incompativel) {
            // Shown once, before the end.
            ASSERT_EQ(e.linhas.size(), 3);
            EXPECT_EQ(e.linhas[2],
                      QStringLiteral("mensagem Versão do cliente com incompatibilidade com a versão do servidor."));
        }
        const QStringList pedidos = standins.Encerra();
        EXPECT_EQ(standins.CodigoSaida(), 0);
        EXPECT_EQ(pedidos.filter(QStringLiteral("AS_DataRequest 46")).size(), 1);  // asked once, never again
    }
}

// Whoever feeds the stand-ins waits for an answer to each line: a line it
// does not understand, or one missing its arguments, is answered "ERRO".
TEST(Processo, EveryCommandLineIsAnswered) {
    QTemporaryDir pasta(QDir::current().filePath(QStringLiteral("processo-XXXXXX")));
    ASSERT_TRUE(pasta.isValid());
    ProcessoStandins standins(pasta.filePath(QStringLiteral("standins.db")));
    ASSERT_GT(standins.PortaGerenciador, 0);
    const struct {
        const char* linha;
        bool aceita;
    } casos[] = {
        {"foo", false},        {"falha", false},           {"derruba", false},
        {"reinicia", false},   {"esquece extra", false},   {"derruba AS_GetRecords logo", false},
        {"mensagem 5 Z t", false}, {"mensagem 5 A Período encerrado.", true}, {"esquece", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        const QString resposta = standins.Comando(QString::fromUtf8(c.linha));
        if (c.aceita)
            EXPECT_EQ(resposta, QStringLiteral("FEITO"));
        else
            EXPECT_TRUE(resposta.startsWith(QStringLiteral("ERRO "))) << resposta.toStdString();
    }
    standins.Encerra();
}

}  // namespace
