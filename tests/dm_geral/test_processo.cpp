// The version check as the program lives it: a host of the general data
// module, run as its own process against the stand-ins program, ends with a
// failure status and the incompatibility message when its version does not
// match the server's, and ends normally when it matches or is exempt; it
// writes nothing on its error output either way.
#include "tests/conexao/ProcessoStandins.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#ifndef PROGRAMA_HOSPEDE
#error "PROGRAMA_HOSPEDE must name the built host program"
#endif

namespace {

TEST(ProcessoVersao, AMismatchEndsTheHostWithAFailureStatus) {
    const struct {
        const char* servidor;
        const char* cliente;
        int codigo;
        const char* primeira;  // first line printed
        const char* mensagem;  // part of the message shown, "" for none
    } casos[] = {
        {"8.1_10.2", "8.0", 1, "abortado", "Versão Server : 8.1|Versão Banco : 10.2|"},
        {"8.1", "8.1", 0, "conectado", ""},
        {"TESTE", "8.0", 0, "conectado", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.servidor);
        QTemporaryDir pasta(QDir::current().filePath(QStringLiteral("dm-geral-processo-XXXXXX")));
        ASSERT_TRUE(pasta.isValid());
        ProcessoStandins standins(pasta.filePath(QStringLiteral("standins.db")),
                                  {QStringLiteral("--versao"), QString::fromUtf8(c.servidor)});
        ASSERT_GT(standins.PortaGerenciador, 0);
        QProcess hospede;
        // A runtime folder of its own, so that Qt has nothing to warn about.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta.path());
        hospede.setProcessEnvironment(env);
        hospede.start(QStringLiteral(PROGRAMA_HOSPEDE),
                      {QString::number(standins.PortaGerenciador), QString::fromUtf8(c.cliente)});
        ASSERT_TRUE(hospede.waitForFinished(60000));
        // A sanitizer reports on the error output and ends with status 1,
        // the very status a mismatch ends with: nothing may come there.
        const QByteArray erros = hospede.readAllStandardError();
        EXPECT_TRUE(erros.isEmpty()) << "the host wrote on its error output:\n" << erros.toStdString();
        const QStringList linhas =
            QString::fromUtf8(hospede.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(hospede.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(hospede.exitCode(), c.codigo);
        ASSERT_FALSE(linhas.isEmpty());
        EXPECT_EQ(linhas.first(), QString::fromUtf8(c.primeira));
        const QStringList mensagens = linhas.filter(QStringLiteral("mensagem "));
        if (*c.mensagem) {
            ASSERT_EQ(mensagens.size(), 1) << linhas.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(mensagens.first().contains(QString::fromUtf8(c.mensagem))) << mensagens.first().toStdString();
        } else {
            EXPECT_TRUE(mensagens.isEmpty()) << linhas.join(QLatin1Char('\n')).toStdString();
        }
        standins.Encerra();
    }
}

}  // namespace
