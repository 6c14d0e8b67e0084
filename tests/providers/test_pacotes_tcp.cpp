// Blobs in data packets over loopback TCP: zero bytes, every byte value,
// non-Latin text, an empty blob, NULL and a blob larger than a read arrive as the database holds them,
// whether one packet brings every row or they come split across fetches.
#include "framework/services/cOxAppServer.h"
#include "standins/AppServerStandin.h"
#include "tests/erros_servidor/ServidorFixture.h"

#include <gtest/gtest.h>

using data::TClientDataSet;
using rtl::Variant;

namespace {

struct Linha {
    int codigo;
    const char* nome;   // UTF-8
    bool nulo;
    QByteArray dados;   // the blob's bytes
};

// Larger than a socket read and than a packet's share of a message: arrives whole all the same.
QByteArray grande() {
    QByteArray b(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return b;
}

QByteArray todosOsBytes() {
    QByteArray b;
    for (int i = 0; i < 256; ++i) b.append(static_cast<char>(255 - i));  // ends in a zero byte
    return b;
}

const std::vector<Linha>& Linhas() {
    static const std::vector<Linha> linhas = {
        {1, "zeros", false, QByteArray("\0\0\0", 3)},
        {2, "Ação — 日本語 🎉", false, QByteArray("texto 日本語 em ação\0fim", 28)},
        {3, "vazio", false, QByteArray()},
        {4, "nulo", true, QByteArray()},
        {5, "todos os bytes", false, todosOsBytes()},
        {6, "grande", false, grande()},
    };
    return linhas;
}

class PacotesTcp : public ComServidor {
protected:
    void SetUp() override {
        ComServidor::SetUp();
        app.AtivaProvedores();
        conexao.SetServidor(servidor.get());
        String sql = QStringLiteral("CREATE TABLE OXGLO.GLO_ANEXO (ANX_IN_CODIGO INTEGER NOT NULL PRIMARY KEY, "
                                    "ANX_ST_NOME VARCHAR(80), ANX_BL_DADOS BLOB);");
        for (const Linha& l : Linhas())
            sql += QStringLiteral("INSERT INTO OXGLO.GLO_ANEXO VALUES (%1, '%2', %3);")
                       .arg(l.codigo)
                       .arg(QString::fromUtf8(l.nome),
                            l.nulo ? QStringLiteral("NULL") : QStringLiteral("X'%1'").arg(QString::fromLatin1(l.dados.toHex())));
        app.Provedores()->Executa(sql);
    }
    void TearDown() override {
        conexao.SetServidor(nullptr);
        ComServidor::TearDown();
    }
    TOxConexaoAppServer conexao;
};

TEST_F(PacotesTcp, BlobsArriveByteForByteInOnePacketOrSplit) {
    // The database's own view of the bytes, so the table above is what the test compares against.
    ASSERT_EQ(app.Provedores()->Consulta(QStringLiteral("SELECT SUM(LENGTH(ANX_BL_DADOS)) FROM OXGLO.GLO_ANEXO")).AsInteger(),
              3 + 28 + 0 + 256 + 300000);
    for (const int pacote : {-1, 2}) {
        SCOPED_TRACE(pacote);
        const String nome =
            ChamaServidor(servidor.get(), {Op(9), Variant(QStringLiteral("PR_OXFASTSCRIPT_")), Variant(QStringLiteral("OXGLO")),
                                           Variant(QStringLiteral("GLO_ANEXO")),
                                           Variant(QStringLiteral("SELECT * FROM OXGLO.GLO_ANEXO ORDER BY ANX_IN_CODIGO"))})
                .AsString();
        TClientDataSet d;
        d.SetRemoteServer(&conexao);
        d.SetProviderName(nome);
        d.PacketRecords = pacote;
        d.Open();
        auto* blob = dynamic_cast<data::TBlobField*>(d.FieldByName(QStringLiteral("ANX_BL_DADOS")));
        ASSERT_NE(blob, nullptr);
        size_t i = 0;
        for (d.First(); !d.Eof(); d.Next(), ++i) {
            ASSERT_LT(i, Linhas().size());
            const Linha& l = Linhas()[i];
            SCOPED_TRACE(l.nome);
            EXPECT_EQ(d.FieldByName(QStringLiteral("ANX_IN_CODIGO"))->AsInteger(), l.codigo);
            EXPECT_EQ(d.FieldByName(QStringLiteral("ANX_ST_NOME"))->AsString(), QString::fromUtf8(l.nome));
            if (l.nulo) { EXPECT_TRUE(blob->IsNull()); }
            EXPECT_EQ(blob->AsBytes(), l.dados);
        }
        EXPECT_EQ(i, Linhas().size());
        d.Close();
        ChamaServidor(servidor.get(), {Op(10), Variant(nome)});
    }
}

}  // namespace
