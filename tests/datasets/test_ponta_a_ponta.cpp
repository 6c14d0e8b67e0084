// A framework dataset as a form uses it, against the stand-ins program running
// as its own process over TCP: opened on a table provider, fetched packet by
// packet to the end, edited, inserted into and deleted from, saved in one call.
// The rows are then read from the stand-in's SQLite file directly.
#include "Apoio.h"

#include "tests/conexao/Balanceador.h"
#include "tests/conexao/ProcessoStandins.h"

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

// One value of the stand-in's database file, read without the stand-in.
QString valorNoBanco(const QString& arquivo, const QString& sql) {
    sqlite3* db = nullptr;
    QString r = QStringLiteral("<null>");
    if (sqlite3_open_v2(arquivo.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_type(st, 0) != SQLITE_NULL)
            r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return r;
}

class PontaAPonta : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        banco = pasta.filePath(QStringLiteral("standins.db"));
        standins = std::make_unique<ProcessoStandins>(banco);
        ASSERT_GT(standins->PortaGerenciador, 0);
        SetServicoErros(&erros);
        ModoSemInterface = true;
        UsuarioLogado = 7;
        TOxServidoresCliente tabela;
        tabela.Servers[0] = TOxServidorConfig{QStringLiteral("127.0.0.1"), standins->PortaGerenciador, false};
        ConectaBalanceador(tabela);
        servidor = std::make_unique<TOxRemoteServer>();
        servidor->ServerName = QStringLiteral("SrvOx2000.DM_Orvex2000_Server");
        servidor->SetName(QStringLiteral("Rs_Orvex2000"));
    }
    void TearDown() override {
        servidor.reset();
        FinalizaOxLoadBalance();
        UsuarioLogado = 0;
        ModoSemInterface = false;
        SetServicoErros(nullptr);
    }

    QTemporaryDir pasta{QDir::current().filePath(QStringLiteral("ponta-a-ponta-XXXXXX"))};
    QString banco;
    std::unique_ptr<ProcessoStandins> standins;
    std::unique_ptr<TOxRemoteServer> servidor;
    ErrosTeste erros;
};

TEST_F(PontaAPonta, TableDatasetFetchesToTheEndAndSavesEveryChangeInOneCall) {
    TOxClientDataSet ds;
    ds.SetName(QStringLiteral("CDS_Pessoa_"));
    ds.SetServidorRemoto(servidor.get());
    ds.TableOwner = QStringLiteral("OXGLO");
    ds.TableName = QStringLiteral("GLO_PESSOA");
    ds.SQL().SetText(QStringLiteral("SELECT * FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO"));
    ds.Open();
    EXPECT_TRUE(ds.ProviderName().startsWith(QLatin1String("PR_OXFASTSCRIPT_")));
    EXPECT_EQ(ds.RecordCount(), 100);  // one packet of 100 rows at open

    // To the end: the stand-in holds 250 people "Pessoa 001" .. "Pessoa 250".
    int linhas = 0;
    long long somaCodigos = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int codigo = ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger();
        ASSERT_EQ(ds.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString(),
                  QStringLiteral("Pessoa %1").arg(codigo, 3, 10, QLatin1Char('0')));
        somaCodigos += codigo;
        ++linhas;
    }
    EXPECT_EQ(linhas, 250);
    EXPECT_EQ(somaCodigos, 250LL * 251 / 2);  // each code once
    EXPECT_EQ(ds.RecordCount(), 250);

    ASSERT_TRUE(ds.Locate(QStringLiteral("PES_IN_CODIGO"), Variant(10), {}));
    ds.Edit();
    ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(QStringLiteral("D'Ávila Ñandú"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("PES_IN_CODIGO"), Variant(20), {}));
    ds.Delete();
    ds.Append();
    ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->SetAsInteger(251);
    ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(QStringLiteral("Zé Ω"));
    ds.FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetAsInteger(2);
    ds.Post();
    ASSERT_EQ(ds.ChangeCount(), 3);
    EXPECT_EQ(ds.ApplyUpdates(0), 0);
    EXPECT_EQ(ds.ChangeCount(), 0);

    const QString oxglo = banco + QStringLiteral(".oxglo");
    EXPECT_EQ(valorNoBanco(oxglo, QStringLiteral("SELECT PES_ST_NOME FROM GLO_PESSOA WHERE PES_IN_CODIGO = 10")),
              QStringLiteral("D'Ávila Ñandú"));
    EXPECT_EQ(valorNoBanco(oxglo, QStringLiteral("SELECT COUNT(*) FROM GLO_PESSOA WHERE PES_IN_CODIGO = 20")),
              QStringLiteral("0"));
    EXPECT_EQ(valorNoBanco(oxglo, QStringLiteral("SELECT PES_ST_NOME || '|' || CID_IN_CODIGO FROM GLO_PESSOA "
                                                 "WHERE PES_IN_CODIGO = 251")),
              QStringLiteral("Zé Ω|2"));
    EXPECT_EQ(valorNoBanco(oxglo, QStringLiteral("SELECT COUNT(*) FROM GLO_PESSOA")), QStringLiteral("250"));

    servidor->SetConnected(false);
    const QStringList pedidos = standins->Encerra();
    EXPECT_EQ(standins->CodigoSaida(), 0);
    EXPECT_EQ(pedidos.filter(QStringLiteral("IAppServer.AS_GetRecords")).size(), 3);  // 100 + 100 + 50 rows
    EXPECT_EQ(pedidos.filter(QStringLiteral("IAppServer.AS_ApplyUpdates")).size(), 1);
}

}  // namespace
