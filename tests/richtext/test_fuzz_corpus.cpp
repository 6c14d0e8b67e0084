// Every input of the reader's fuzz corpus goes through a harness's checks
// (a failing one aborts the test): built once with each harness, the suite
// named after it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho);

#ifndef SUITE_CORPUS
#define SUITE_CORPUS RtfCorpus
#endif

TEST(SUITE_CORPUS, EveryInputLoadsOrRaisesAndReadsBackTheSame) {
    const QDir pasta(QStringLiteral(PASTA_CORPUS));
    const QStringList arquivos = pasta.entryList(QDir::Files);
    ASSERT_FALSE(arquivos.isEmpty());
    for (const QString& nome : arquivos) {
        SCOPED_TRACE(nome.toStdString());
        QFile f(pasta.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())), 0);
    }
}
