// The check every test that starts the stand-ins program makes at its end: a
// program that writes on its error output (as a sanitizer reports, at exit)
// or ends otherwise than with 0 fails the test. A script stands in for the
// program here, saying the same first line and then misbehaving at its end.
#include "tests/conexao/ProcessoStandins.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString Script(const QTemporaryDir& dir, const char* fim) {
    const QString caminho = dir.filePath(QStringLiteral("standins.sh"));
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\necho 'PRONTO gerenciador=1 servidor=2'\ncat > /dev/null\n") + fim + "\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return caminho;
}

TEST(ProcessoStandins, AReportOnTheErrorOutputAtTheEndFailsTheTest) {
    QTemporaryDir dir;
    const QString programa = Script(dir, "echo '==1==ERROR: AddressSanitizer: heap-use-after-free' >&2");
    EXPECT_NONFATAL_FAILURE(
        {
            ProcessoStandins p(QStringLiteral("banco"), {}, programa);
            EXPECT_EQ(p.PortaServidor, 2);
        },
        "AddressSanitizer: heap-use-after-free");
}

TEST(ProcessoStandins, AnExitOtherThanZeroFailsTheTest) {
    QTemporaryDir dir;
    const QString programa = Script(dir, "exit 3");
    EXPECT_NONFATAL_FAILURE({ ProcessoStandins p(QStringLiteral("banco"), {}, programa); }, "exit code 3");
    const QString morto = Script(dir, "kill -SEGV $$");
    EXPECT_NONFATAL_FAILURE({ ProcessoStandins p(QStringLiteral("banco"), {}, morto); }, "abnormally");
}

TEST(ProcessoStandins, AQuietProgramEndingWithZeroPasses) {
    QTemporaryDir dir;
    ProcessoStandins p(QStringLiteral("banco"), {}, Script(dir, "exit 0"));
    p.Encerra();
    EXPECT_EQ(p.CodigoSaida(), 0);
}

}  // namespace
