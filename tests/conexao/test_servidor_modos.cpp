// The remote server in local mode, over HTTP, and without a user interface;
// the objects every server carries.
#include "ServidorConectado.h"

#include "framework/services/cOxLocalServer.h"

using rtl::Variant;

namespace {

// Error-text service for these tests: number 11 yields a template with %0 and %1 placeholders, any
// other number a generic text, and the error dialog returns 1 without showing anything.
class TextosErro : public IServicoErros {
public:
    rtl::String TextoMensagem(int Numero) override {
        return Numero == 11 ? QStringLiteral("Componente ROLocalServer não encontrado em %0 (servidor %1).")
                            : QStringLiteral("Erro %1").arg(Numero);
    }
    int MostraDialogoErro(const TDadosDialogoErro&) override { return 1; }
};

// Restores the global error service and interface mode, which tests in this file change.
class Modos : public ServidorConectado {
protected:
    void TearDown() override {
        SetServicoErros(nullptr);
        ModoSemInterface = false;
        ServidorConectado::TearDown();
    }
};

TEST_F(Modos, LocalModeTalksToTheOwnersLocalServerWithItsOwnIdentity) {
    Conecta(false);
    log->Clear();
    app.Para();  // in process: nothing listens, nothing is asked of the manager
    classes::TComponent dono;
    dono.SetName(QStringLiteral("DM_Teste"));
    auto* local = new TOxLocalServer(&dono);
    local->SetName(QStringLiteral("ROLocalServer"));
    local->Dispatcher = std::shared_ptr<const remoting::Dispatcher>(std::shared_ptr<void>(), &app.GetDispatcher());
    // A nonzero UsuarioLocal selects local mode, and the Local fields set below become the
    // identity variables sent at login.
    auto* s = new TOxRemoteServer(&dono);
    s->SetName(QStringLiteral("Rs_Local"));
    s->ServerName = kNome;
    s->UsuarioLocal = 5;
    s->NomeUsuarioLocal = QStringLiteral("LOCAL");
    s->ComputadorLocal = QStringLiteral("maquina");
    s->EnderecoLocal = QStringLiteral("10.0.0.5");
    s->ClientIdLocal = 45000.5;

    // The echo of opcode 77 comes back through the local server, and the server holds no network
    // channel.
    EXPECT_EQ(ChamaServidor(s, {Op(77), 1}), Variant::Of({77, 1}));
    EXPECT_EQ(s->Canal(), nullptr);
    ASSERT_EQ(app.Logins().size(), 1u);
    const auto vars = app.Logins()[0].Variaveis;
    const std::vector<std::pair<QString, Variant>> identidade{{"UserId", Variant(5)},
                                                              {"UserName", Variant(QStringLiteral("LOCAL"))},
                                                              {"ComputerName", Variant(QStringLiteral("maquina"))},
                                                              {"EnderecoIP", Variant(QStringLiteral("10.0.0.5"))},
                                                              {"ClientId", Variant::FromDate(45000.5)}};
    ASSERT_GE(vars.size(), identidade.size());
    // The first five session variables carry the local identity, in this order.
    EXPECT_EQ(std::vector(vars.begin(), vars.begin() + 5), identidade);
    EXPECT_EQ(app.Logins()[0].UserId, 7);  // the login itself carries the logged user

    // The retry rule holds in process too: a dropped session is logged in again.
    app.InjetaFalha(NosPedidos(standins::Falha::Conexao(QStringLiteral("Falha remota"))));
    // The failed request is answered with an empty value after a second login, without any
    // question.
    EXPECT_EQ(ChamaServidor(s, {Op(55)}), Variant());
    EXPECT_EQ(app.Logins().size(), 2u);
    s->SetConnected(false);
    // Opcode 41 is the one recorded once SetConnected(false) runs.
    EXPECT_EQ(app.Opcodes(), (std::vector<int>{77, 55, 41}));  // the failed request never reached it
    // Local mode never asks the manager for an HTTP port.
    EXPECT_TRUE(log->Of(QStringLiteral("OrvexConnectionManagerService.GetHTTPServerPort")).empty());
}

// Error 11 is raised when the owner holds no TOxLocalServer named ROLocalServer; a plain component
// of that name does not count.
TEST_F(Modos, LocalModeWithoutTheLocalServerRaisesError11) {
    Conecta(false);
    TextosErro textos;
    SetServicoErros(&textos);
    classes::TComponent dono;
    dono.SetName(QStringLiteral("DM_Teste"));
    auto* outro = new classes::TComponent(&dono);  // the name alone is not enough
    outro->SetName(QStringLiteral("ROLocalServer"));
    struct Caso {
        classes::TComponent* dono;
        const char* texto;
    };
    // With an owner, %0 becomes the owner's name and %1 the server's name.
    for (const Caso& c : {Caso{&dono, "Componente ROLocalServer não encontrado em DM_Teste (servidor Rs_Local)."},
                          // an empty parameter leaves its placeholder
                          Caso{nullptr, "Componente ROLocalServer não encontrado em %0 (servidor Rs_Local)."}}) {
        // An ownerless server is held by semDono; an owned one is left to its owner.
        std::unique_ptr<TOxRemoteServer> semDono;
        TOxRemoteServer* s = c.dono ? new TOxRemoteServer(c.dono) : (semDono = std::make_unique<TOxRemoteServer>()).get();
        s->SetName(QStringLiteral("Rs_Local"));
        s->ServerName = kNome;
        s->UsuarioLocal = 5;
        try {
            s->SetConnected(true);
            ADD_FAILURE() << "nothing raised";
        } catch (const EOxError& e) {
            EXPECT_EQ(e.NumeroErro, 11);
            EXPECT_EQ(e.Message, QString::fromUtf8(c.texto)) << e.Message.toStdString();
        }
        EXPECT_FALSE(s->Connected());
    }
    EXPECT_TRUE(app.Logins().empty());
}

// A TOxLocalServer with no Dispatcher fails with the unreachable-server text, its parts separated
// by carriage returns, and counts no connection attempt.
TEST_F(Modos, LocalServerWithoutServicesFailsLikeAnUnreachableServer) {
    Conecta(false);
    classes::TComponent dono;
    auto* local = new TOxLocalServer(&dono);
    local->SetName(QStringLiteral("ROLocalServer"));
    auto* s = new TOxRemoteServer(&dono);
    s->ServerName = kNome;
    s->UsuarioLocal = 5;
    EXPECT_EQ(MensagemDe([&] { s->SetConnected(true); }),
              QStringLiteral("Não foi possível conectar ao server [SrvOx2000.DM_Orvex2000_Server] \r"
                             "[O servidor local não tem serviços a chamar]\r"
                             "Verificar se o OrvexConnectionManager.exe está ativo."));
    EXPECT_FALSE(s->Connected());
    EXPECT_EQ(s->TentativasConexao, 0);
}

TEST_F(Modos, RequestsAndLoginTravelOverHttp) {
    Conecta(true);
    log->Clear();
    // A 2 by 2 array of strings with a non-ASCII character exercises multidimensional variants
    // over HTTP.
    Variant m = Variant::CreateArray({{0, 1}, {0, 1}});
    for (int i = 0; i <= 1; ++i)
        for (int j = 0; j <= 1; ++j) m.At({i, j}) = QStringLiteral("ç%1%2").arg(i).arg(j);
    const Variant eco = ChamaServidor(servidor.get(), {Op(77), m});
    ASSERT_NE(servidor->Canal(), nullptr);
    EXPECT_TRUE(servidor->Canal()->UsaHttp);
    EXPECT_EQ(servidor->Canal()->GetPort(), portaApp);  // no +100 over HTTP
    // The channel description is the HTTP URL on the loopback address with the /bin path.
    EXPECT_EQ(servidor->Canal()->GetCanal()->Description(), QStringLiteral("http://127.0.0.1:%1/bin").arg(portaApp));
    EXPECT_EQ(eco[1], Variant(QStringLiteral("ArrayMultiDimensional;2;0,1;0,1")));
    EXPECT_EQ(eco[5], Variant(QStringLiteral("ç11")));
    ASSERT_EQ(app.Logins().size(), 1u);
    EXPECT_EQ(app.Logins()[0].UserName, QStringLiteral("ANA"));

    // A kept connection closed by the server is opened again without a new login.
    app.DerrubaConexoes();
    // The version request succeeds on a reopened connection, and the login count stays at one.
    EXPECT_EQ(ChamaServidor(servidor.get(), {Op(46)}), Variant(QStringLiteral("4.0.0")));
    EXPECT_EQ(app.Logins().size(), 1u);
    servidor->SetConnected(false);
    EXPECT_FALSE(app.Logado());
    EXPECT_EQ(app.Opcodes(), (std::vector<int>{77, 46, 41}));
    // Over the whole test the manager is asked once for the HTTP port, then one login and three
    // data requests reach the application server.
    EXPECT_EQ(log->Resumo(), (QStringList{"cm0:OrvexConnectionManagerService.GetHTTPServerPort",
                                          "app:LoginService.Login", "app:IAppServer.AS_DataRequest",
                                          "app:IAppServer.AS_DataRequest", "app:IAppServer.AS_DataRequest"}));
}

// With an interface, the injected busy failure asks the retry question once and, answered yes, the
// request passes; without one, nothing is asked and the failure text propagates.
TEST_F(Modos, WithoutInterfaceTheRetryQuestionIsNotAsked) {
    Conecta(true);
    // A first request opens the session, so the injected failures hit requests rather than the
    // login.
    ChamaServidor(servidor.get(), {Op(55)});
    const auto falha = NosPedidos(standins::Falha::Conexao(QStringLiteral("Servidor remoto ocupado")));
    struct Caso {
        bool semInterface;
        bool passa;
        size_t perguntas;
    };
    for (const Caso& c : {Caso{false, true, 1}, Caso{true, false, 0}}) {
        SCOPED_TRACE(c.semInterface);
        ModoSemInterface = c.semInterface;
        dialogos.dialogs.Messages.clear();
        dialogos.dialogs.Answers = {ui::mrYes};
        app.InjetaFalha(falha, 2);
        if (c.passa)
            EXPECT_EQ(ChamaServidor(servidor.get(), {Op(55)}), Variant());
        else
            EXPECT_EQ(MensagemDe([&] { ChamaServidor(servidor.get(), {Op(55)}); }),
                      QStringLiteral("Servidor remoto ocupado"));
        EXPECT_EQ(dialogos.dialogs.Messages.size(), c.perguntas);
    }
}

// With an interface, a second Connect reuses the earlier probe and asks the manager once; without
// one every Connect probes, giving two calls.
TEST_F(Gerenciadores, WithoutInterfaceEveryConnectProbes) {
    Cria({2});
    for (const bool semInterface : {false, true}) {
        SCOPED_TRACE(semInterface);
        ModoSemInterface = semInterface;
        bool lido = false;
        // A reader that hands the table over once, so only the setting can ask for a new probe.
        lb->LeArquivoCliente = [&] {
            if (!lido) lb->RecebeServidores(tabela);
            lido = true;
            return true;
        };
        log->Clear();
        lb->Connect(0, QString(), QString());
        lb->Disconnect();
        lb->Connect(0, QString(), QString());
        EXPECT_EQ(log->Of(QStringLiteral("OrvexConnectionManagerService.GetUsuariosConectados")).size(),
                  semInterface ? 2u : 1u);
        EXPECT_EQ(lb->SelectedPort, tabela.Servers[0].Port);
        lb->Disconnect();
    }
    ModoSemInterface = false;
}

// Counts its own destruction through the referenced counter, to see which objects a server frees.
class Contado : public classes::TObject {
public:
    explicit Contado(int& n) : n_(n) {}
    ~Contado() override { ++n_; }

private:
    int& n_;
};

// Checks a new server's defaults, and that destroying it deletes each object stored in
// ObjetosNomeados, while an entry without an object adds nothing to the count.
TEST(OxRemoteServer, CarriesAsyncParametersAndFreesItsNamedObjects) {
    int liberados = 0;
    {
        TOxRemoteServer s;
        EXPECT_TRUE(s.ParamsAsync.Habilitado);
        EXPECT_EQ(s.ParamsAsync.Valor, 0);
        EXPECT_TRUE(s.ParamsAsync.Aguarda);
        EXPECT_TRUE(s.FazLogin);
        EXPECT_EQ(s.UsuarioLocal, 0);  // remote mode
        EXPECT_EQ(s.ObjetosNomeados.Count(), 0);
        s.ObjetosNomeados.AddObject(QStringLiteral("a"), new Contado(liberados));
        s.ObjetosNomeados.AddObject(QStringLiteral("b"), new Contado(liberados));
        s.ObjetosNomeados.Add(QStringLiteral("sem objeto"));
    }
    EXPECT_EQ(liberados, 2);
}

}  // namespace
