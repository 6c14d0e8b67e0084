// A request reaches the application server at most once: a server that runs a
// request and loses the connection before replying, or one that stalls, is
// never sent the request again without the user's answer. Over real loopback
// TCP and HTTP, through a scripted peer between the client and the stand-in.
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

String Pergunta(const String& falha) {
    return QStringLiteral("O Servidor no momento não se encontra disponivel.\r\n( ") + falha +
           QStringLiteral(" )Tenta a gravação novamente ?");
}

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

TEST_P(Entrega, ARequestRunThenCutOffIsSentAgainOnlyWhenTheUserSaysYes) {
    struct Caso {
        int resposta;
        int execucoes;  // how often the server ran opcode 77
    };
    for (const Caso& c : {Caso{ui::mrNo, 1}, Caso{ui::mrYes, 2}}) {
        SCOPED_TRACE(c.resposta);
        const int antes = Quantos(77);
        dialogos.dialogs.Messages.clear();
        dialogos.dialogs.Answers = {c.resposta};
        proxy->Roteiro("AS_DataRequest", ProxyRoteiro::Acao::Derruba);
        String falha;
        Variant r;
        try {
            r = ChamaServidor(servidor.get(), {Op(77), Variant(QStringLiteral("único"))});
        } catch (const remoting::EROConnectionLost& e) {
            falha = e.Message;
        }
        EXPECT_EQ(Quantos(77) - antes, c.execucoes);
        ASSERT_EQ(Perguntas().size(), 1u);  // asked at once, not after a silent second run
        EXPECT_EQ(Perguntas()[0].Type, ui::mtConfirmation);
        if (c.resposta == ui::mrNo) {
            EXPECT_FALSE(falha.isEmpty());  // the caller sees the connection error
            EXPECT_EQ(Perguntas()[0].Text, Pergunta(falha));
        } else {
            EXPECT_TRUE(falha.isEmpty());
            EXPECT_EQ(r[1].AsString(), QStringLiteral("único"));
        }
    }
    EXPECT_EQ(proxy->Aplicados(), 2);
}

TEST_P(Entrega, AnApplyCutOffAfterTheServerSavedKeepsTheChangesPendingAndSavesNothingTwice) {
    const String nome = ChamaServidor(servidor.get(), {Op(9), Variant(QStringLiteral("PR_OXFASTSCRIPT_")), Variant(QStringLiteral("OXGLO")),
                                                        Variant(QStringLiteral("GLO_CIDADE")),
                                                        Variant(QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"))})
                            .AsString();
    TOxClientDataSet ds;
    ds.SetName(QStringLiteral("Cds_Cidade_"));
    ds.SetServidorRemoto(servidor.get());
    ds.SetProviderName(nome);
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

    dialogos.dialogs.Answers = {ui::mrNo};
    proxy->Roteiro("AS_ApplyUpdates", ProxyRoteiro::Acao::Derruba);
    String falha;
    try {
        ds.ApplyUpdates(0);
    } catch (const rtl::Exception& e) {
        falha = e.Message;
        EXPECT_TRUE(e.InheritsFrom(QStringLiteral("EROConnectionLost"))) << e.ClassName().toStdString();
    }
    EXPECT_FALSE(falha.isEmpty());
    ASSERT_EQ(Perguntas().size(), 1u);
    EXPECT_EQ(Perguntas()[0].Text, Pergunta(falha));
    EXPECT_EQ(ds.ChangeCount(), 2);  // pending: the user was told, nothing was merged
    EXPECT_EQ(log->Of(QStringLiteral("IAppServer.AS_ApplyUpdates")).size(), 1u);
    // The server applied the one call it received, once.
    EXPECT_EQ(app.Provedores()->Consulta(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_CIDADE WHERE CID_ST_NOME = 'Londrina'")).AsInteger(), 1);
    EXPECT_EQ(app.Provedores()->Consulta(QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2")).AsString(),
              QStringLiteral("Joinville (SC)"));
}

TEST_P(Entrega, AStalledServerTimesOutOnceThenTheUserIsAsked) {
    // The login stalls, or a request once connected; the time-out setting is
    // lowered after the server connected and applies to it all the same.
    struct Caso {
        const char* marca;
        const char* metodo;
        bool conectaAntes;
    };
    for (const Caso& c : {Caso{"Login", "LoginService.Login", false}, Caso{"AS_DataRequest", "IAppServer.AS_DataRequest", true}}) {
        SCOPED_TRACE(c.marca);
        servidor->SetConnected(false);
        TimeoutPedidoServidor = 60000;
        if (c.conectaAntes) ChamaServidor(servidor.get(), {Op(46)});
        TimeoutPedidoServidor = 300;
        log->Clear();
        dialogos.dialogs.Messages.clear();
        dialogos.dialogs.Answers = {ui::mrNo};
        proxy->Roteiro(c.marca, ProxyRoteiro::Acao::Segura);
        const auto inicio = std::chrono::steady_clock::now();
        String falha;
        try {
            ChamaServidor(servidor.get(), {Op(78)});
        } catch (const remoting::EROTimeout& e) {
            falha = e.Message;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
        EXPECT_TRUE(falha.startsWith(QStringLiteral("The server did not answer within 300 ms"))) << falha.toStdString();
        ASSERT_EQ(Perguntas().size(), 1u);
        EXPECT_EQ(Perguntas()[0].Text, Pergunta(falha));
        EXPECT_EQ(log->Of(QString::fromLatin1(c.metodo)).size(), 1u);  // ran at most once
        if (c.conectaAntes) EXPECT_LE(Quantos(78), 1);
        else EXPECT_EQ(Quantos(78), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(, Entrega, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Http" : "Tcp"; });

}  // namespace
