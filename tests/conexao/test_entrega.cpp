// A request reaches the application server at most once: a server that runs a
// request and loses the connection before replying, or one that stalls, is
// sent it again only when a second run changes nothing, whatever the user
// answers; a save is read back instead. Over real loopback TCP and HTTP,
// through a scripted peer between the client and the stand-in.
#include "ServidorConectado.h"

#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxClientDataSet.h"
#include "tests/remoting/ProxyRoteiro.h"
#include "ui/Controls.h"

#include <algorithm>
#include <chrono>

using remoting_test::ProxyRoteiro;
using rtl::String;
using rtl::Variant;

namespace {

class Entrega : public ServidorConectado, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ServidorConectado::SetUp();
        timeoutAntes = TimeoutPedidoServidor;
        app.AtivaProvedores();
        Conecta(GetParam());
        // The manager names the scripted peer as the application server.
        proxy = std::make_unique<ProxyRoteiro>(portaApp);
        cms[0]->SetPortaServidor(kNome, GetParam() ? proxy->Porta() : proxy->Porta() - 100);
    }
    void TearDown() override {
        TimeoutPedidoServidor = timeoutAntes;
        servidor.reset();
        proxy.reset();
        ServidorConectado::TearDown();
    }
    int Quantos(int opcode) const {
        const auto o = app.Opcodes();
        return static_cast<int>(std::count(o.begin(), o.end(), opcode));
    }
    const std::vector<ui::ScriptedDialogService::Shown>& Perguntas() { return dialogos.dialogs.Messages; }

    std::unique_ptr<ProxyRoteiro> proxy;
    int timeoutAntes = 0;
};

TEST_P(Entrega, ARequestRunThenCutOffIsSentAgainOnlyWhenRunningItTwiceChangesNothing) {
    struct Caso {
        int opcode;     // 77: a request of its own; 46: the server's version, a read
        bool incerto;   // raises EOxDesfechoIncerto instead of answering
        int execucoes;  // how often the server ran it
    };
    for (const Caso& c : {Caso{77, true, 1}, Caso{46, false, 2}}) {
        SCOPED_TRACE(c.opcode);
        const int antes = Quantos(c.opcode);
        dialogos.dialogs.Messages.clear();
        dialogos.dialogs.Answers = {ui::mrYes, ui::mrYes};
        proxy->Roteiro("AS_DataRequest", ProxyRoteiro::Acao::Derruba);
        String falha, classe;
        Variant r;
        try {
            r = ChamaServidor(servidor.get(), {Op(c.opcode), Variant(QStringLiteral("único"))});
        } catch (const rtl::Exception& e) {
            falha = e.Message;
            classe = e.ClassName();
        }
        EXPECT_EQ(Quantos(c.opcode) - antes, c.execucoes);
        EXPECT_TRUE(Perguntas().empty());  // nothing to ask: the rule decides
        if (c.incerto) {
            EXPECT_EQ(classe, QStringLiteral("EOxDesfechoIncerto"));
            EXPECT_TRUE(falha.contains(QStringLiteral("não é possível saber se o pedido foi executado"))) << falha.toStdString();
        } else {
            EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
            EXPECT_EQ(r.AsString(), QString::fromLatin1(standins::AppServerStandin::VersaoServidor));
        }
    }
    EXPECT_EQ(proxy->Aplicados(), 2);
}

TEST_P(Entrega, AnApplyCutOffAfterTheServerSavedIsFoundSavedAndSavesNothingTwice) {
    const String nome = ChamaServidor(servidor.get(), {Op(9), Variant(QStringLiteral("PR_OXFASTSCRIPT_")), Variant(QStringLiteral("OXGLO")),
                                                        Variant(QStringLiteral("GLO_CIDADE")),
                                                        Variant(QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"))})
                            .AsString();
    TOxClientDataSet ds;
    ds.SetName(QStringLiteral("Cds_Cidade_"));
    ds.SetServidorRemoto(servidor.get());
    ds.SetProviderName(nome);
    // The table its rows are read back from by key.
    ds.TableOwner = QStringLiteral("OXGLO");
    ds.TableName = QStringLiteral("GLO_CIDADE");
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetAsInteger(4);
    ds.FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Londrina"));
    ds.FieldByName(QStringLiteral("UF_ST_SIGLA"))->SetAsString(QStringLiteral("PR"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("CID_IN_CODIGO"), Variant(2)));
    ds.Edit();
    ds.FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Joinville (SC)"));
    ds.Post();
    ASSERT_EQ(ds.ChangeCount(), 2);

    dialogos.dialogs.Answers = {ui::mrYes};
    proxy->Roteiro("AS_ApplyUpdates", ProxyRoteiro::Acao::Derruba);
    ds.ApplyUpdates(0);  // read back by key: both changes are there
    EXPECT_TRUE(Perguntas().empty());
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(log->Of(QStringLiteral("IAppServer.AS_ApplyUpdates")).size(), 1u);
    // The server applied the one call it received, once.
    EXPECT_EQ(app.Provedores()->Consulta(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_CIDADE WHERE CID_ST_NOME = 'Londrina'")).AsInteger(), 1);
    EXPECT_EQ(app.Provedores()->Consulta(QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2")).AsString(),
              QStringLiteral("Joinville (SC)"));
}

TEST_P(Entrega, AStalledServerTimesOutAndOnlyWhatCanRunTwiceIsSentAgain) {
    // The login stalls, or a request once connected; the time-out setting is
    // lowered after the server connected and applies to it all the same. A
    // stalled login leaves the request unsent: it logs in again and sends it.
    struct Caso {
        const char* marca;
        const char* metodo;
        int opcode;
        bool incerto;  // raises EOxDesfechoIncerto instead of answering
        size_t vezes;  // calls of the method the server received
    };
    for (const Caso& c : {Caso{"Login", "LoginService.Login", 78, false, 2},
                          Caso{"AS_DataRequest", "IAppServer.AS_DataRequest", 78, true, 1},
                          Caso{"AS_DataRequest", "IAppServer.AS_DataRequest", 46, false, 2}}) {
        SCOPED_TRACE(std::string(c.marca) + " " + std::to_string(c.opcode));
        const bool login = QLatin1String(c.marca) == QLatin1String("Login");
        servidor->SetConnected(false);
        TimeoutPedidoServidor = 60000;
        if (!login) ChamaServidor(servidor.get(), {Op(46)});
        TimeoutPedidoServidor = 300;
        log->Clear();
        const int antes = Quantos(c.opcode);
        dialogos.dialogs.Messages.clear();
        dialogos.dialogs.Answers = {ui::mrYes};
        proxy->Roteiro(c.marca, ProxyRoteiro::Acao::Segura);
        const auto inicio = std::chrono::steady_clock::now();
        String falha, classe;
        try {
            ChamaServidor(servidor.get(), {Op(c.opcode)});
        } catch (const rtl::Exception& e) {
            falha = e.Message;
            classe = e.ClassName();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
        EXPECT_TRUE(Perguntas().empty());
        EXPECT_EQ(log->Of(QString::fromLatin1(c.metodo)).size(), c.vezes);
        if (c.incerto) {
            EXPECT_EQ(classe, QStringLiteral("EOxDesfechoIncerto"));
            EXPECT_TRUE(falha.contains(QStringLiteral("O servidor não respondeu em 300 ms"))) << falha.toStdString();
            EXPECT_LE(Quantos(c.opcode) - antes, 1);  // ran at most once
        } else {
            EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
            EXPECT_GE(Quantos(c.opcode) - antes, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, Entrega, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Http" : "Tcp"; });

}  // namespace
