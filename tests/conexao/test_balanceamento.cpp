// The load balancer against stand-in connection managers on loopback.
#include "Fixture.h"

#include "framework/services/cOxDataAccess.h"
#include "framework/services/uPing.h"
#include "rtl/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using std::nullopt;

namespace {

// Parts before the first dot form the cache key ChaveServidor returns, so this name keys as
// "SrvOx2000", like "SrvOx2000.DM_Usuario_Server".
const QString kNomeServidor = QStringLiteral("SrvOx2000.DM_Orvex2000_Server");

// One row of the choice table: a load per manager in table order and the index of the manager
// expected to be chosen.
struct CasoEscolha {
    const char* nome;
    std::vector<std::optional<int>> cargas;  // negative: the count fails; nullopt: nothing listens
    int escolhido;                          // -1: none
};

// Expected choice is the lowest load, a tie going to the earlier slot ("2 2 9" picks 0), and
// unreachable slots skipped ("-1 4 4" picks 1); with user 0 every row is expected to end
// Connected, even when nothing answers.
TEST_F(Gerenciadores, LeastLoadedChosenTiesToFirstUnreachableNever) {
    const std::vector<CasoEscolha> casos{
        {"5 3 3", {5, 3, 3}, 1},
        {"tie at first", {2, 2, 9}, 0},
        {"count fails", {-1, 4, 4}, 1},
        {"closed port", {nullopt, 8, 2}, 2},
        {"all unreachable", {-1, nullopt, -1}, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Cria numbers the managers and table slots by cms.size(), so each case starts empty or
        // its managers would land after the previous case's.
        cms.clear();
        tabela = {};
        Cria(c.cargas);
        // A fresh balancer per case carries no servers or choice over; this reader skips the
        // fixture's arquivoExiste check and start counter.
        lb = std::make_unique<TOxLoadBalance>();
        lb->LeArquivoCliente = [this] { lb->RecebeServidores(tabela); return true; };
        lb->LeArquivoConfig = [] {};
        lb->IniciaGerenciador = [] {};
        lb->Connect(0, QString(), QString());
        EXPECT_TRUE(lb->Connected);
        EXPECT_FALSE(lb->ProbePending);
        for (size_t i = 0; i < c.cargas.size(); ++i) {
            // Slots that failed or had no listener show Indisponivel: {nullopt, 8, 2} gives
            // Indisponivel, 8, 2.
            const int esperado = c.cargas[i] && *c.cargas[i] >= 0 ? *c.cargas[i] : TOxLoadBalance::Indisponivel;
            EXPECT_EQ(lb->Servers[i].Load, esperado) << i;
        }
        if (c.escolhido < 0) {
            EXPECT_TRUE(lb->SelectedHost.isEmpty());
        } else {
            EXPECT_EQ(lb->SelectedPort, tabela.Servers[static_cast<size_t>(c.escolhido)].Port);
        }
    }
}

// Loads 5 3 3: every manager is asked its count in table order, then only cm1 (the first of the
// tied 3s) gets the Login, with the name in upper case.
TEST_F(Gerenciadores, LoginGoesToTheChosenManagerAfterTheProbe) {
    Cria({5, 3, 3});
    lb->Connect(7, QStringLiteral("ana"), QStringLiteral("segredo"));
    EXPECT_TRUE(lb->Connected);
    EXPECT_EQ(lb->UserName, QStringLiteral("ANA"));
    EXPECT_EQ(log->Resumo(), (QStringList{"cm0:OrvexConnectionManagerService.GetUsuariosConectados",
                                          "cm1:OrvexConnectionManagerService.GetUsuariosConectados",
                                          "cm2:OrvexConnectionManagerService.GetUsuariosConectados",
                                          "cm1:OrvexConnectionManagerService.Login"}));
    const auto sessoes = cms[1]->Sessoes();
    ASSERT_EQ(sessoes.size(), 1u);
    EXPECT_EQ(sessoes[0].UserId, 7);
    EXPECT_EQ(sessoes[0].Nome, QStringLiteral("ANA"));
    EXPECT_EQ(sessoes[0].Password, QStringLiteral("segredo"));
    EXPECT_EQ(sessoes[0].ComputerName, GetNomeComputadorAplicacao());
    EXPECT_EQ(sessoes[0].NumeroIP, QStringLiteral("127.0.0.1"));
    EXPECT_DOUBLE_EQ(sessoes[0].DateId, ClientId);
    EXPECT_EQ(gerenciadorIniciado, 1);  // the first manager is on this computer

    // The same user again: nothing sent. Another user: the first is logged out first.
    log->Clear();
    lb->Connect(7, QStringLiteral("ana"), QStringLiteral("segredo"));
    EXPECT_TRUE(log->Entries().empty());
    // A different user makes the balancer log the old one out at cm1 before probing and logging
    // the new one in.
    lb->Connect(8, QStringLiteral("bia"), QString());
    const QStringList r = log->Resumo();
    ASSERT_GE(r.size(), 2);
    EXPECT_EQ(r.first(), QStringLiteral("cm1:OrvexConnectionManagerService.Logout"));
    EXPECT_EQ(r.last(), QStringLiteral("cm1:OrvexConnectionManagerService.Login"));  // 3 users now everywhere but cm0
    EXPECT_EQ(cms[1]->Sessoes().size(), 1u);
    EXPECT_EQ(cms[1]->Sessoes()[0].Nome, QStringLiteral("BIA"));
}

// cm0 wins at first with load 1; raising it to 50 before Reconnect makes cm1 (load 4) the least
// loaded, and the login there reuses the password given to the first Connect.
TEST_F(Gerenciadores, ReconnectLogsOutProbesAgainAndLogsIn) {
    Cria({1, 4});
    lb->Connect(7, QStringLiteral("ana"), QStringLiteral("pw"));
    EXPECT_EQ(lb->SelectedPort, tabela.Servers[0].Port);
    cms[0]->SetUsuarios(50);
    log->Clear();
    lb->Reconnect();
    EXPECT_EQ(log->Resumo(), (QStringList{"cm0:OrvexConnectionManagerService.Logout",
                                          "cm0:OrvexConnectionManagerService.GetUsuariosConectados",
                                          "cm1:OrvexConnectionManagerService.GetUsuariosConectados",
                                          "cm1:OrvexConnectionManagerService.Login"}));
    EXPECT_TRUE(cms[0]->Sessoes().empty());
    EXPECT_EQ(cms[1]->Sessoes().at(0).Password, QStringLiteral("pw"));
    // Disconnect clears the choice and ends the session at the manager it logged in to.
    lb->Disconnect();
    EXPECT_FALSE(lb->Connected);
    EXPECT_TRUE(lb->SelectedHost.isEmpty());
    EXPECT_TRUE(cms[1]->Sessoes().empty());
}

// Both slots unreachable (count fails, port closed), so Connect raises the no-server notice.
TEST_F(Gerenciadores, ConnectFailures) {
    Cria({-1, nullopt});
    EXPECT_EQ(MensagemDe([&] { lb->Connect(7, QStringLiteral("a"), QString()); }),
              QStringLiteral("ATENÇÃO!!! Não foi encontrado nenhum Servidor disponível."));
    EXPECT_FALSE(lb->Connected);  // so that the next connect tries again

    cms.clear();
    tabela = {};
    Cria({2});
    // Only Login fails here, so the probe succeeds and the error text joins host:port and the
    // manager's message with carriage returns.
    cms[0]->InjetaFalha(standins::Falha{.Classe = QStringLiteral("Exception"),
                                        .Mensagem = QStringLiteral("Usuário bloqueado"),
                                        .SoMetodo = QStringLiteral("Login")});
    EXPECT_EQ(MensagemDe([&] { lb->Connect(9, QStringLiteral("a"), QString()); }),
              QStringLiteral("ATENÇÃO!!! Erro ao conectar no ORVEXCONNECTIONMANAGER.\r127.0.0.1:%1\rUsuário bloqueado")
                  .arg(tabela.Servers[0].Port));
    EXPECT_FALSE(lb->Connected);
    lb->Connect(9, QStringLiteral("a"), QString());  // the failure was not remembered
    EXPECT_TRUE(lb->Connected);

    // Disconnected first, since a connected balancer given the same user sends nothing again.
    lb->Disconnect();
    arquivoExiste = false;
    // Written out rather than through MensagemDe so that the exception's type, EOxError, is
    // checked along with its text.
    try {
        lb->Connect(9, QStringLiteral("a"), QString());
        FAIL() << "nothing raised";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Arquivo Config\\OrvexClient.xml não encontrado !!!"));
    }
}

// An echo that fails marks a manager unreachable before it is asked anything: cm0 gets no request
// at all.
TEST_F(Gerenciadores, NoEchoMeansUnreachableWithoutAsking) {
    Cria({1, 2});
    // The first manager gets no echo; the second answers.
    int chamadas = 0;
    // False on the first call, true afterwards; the probe pings each host with a 500 ms timeout.
    lb->FazPing = [&](const QString& host, int timeout) {
        EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(timeout, 500);
        return ++chamadas > 1;
    };
    lb->Connect(0, QString(), QString());
    EXPECT_EQ(lb->Servers[0].Load, TOxLoadBalance::Indisponivel);
    EXPECT_EQ(log->Resumo(), QStringList{"cm1:OrvexConnectionManagerService.GetUsuariosConectados"});
    EXPECT_EQ(lb->SelectedPort, tabela.Servers[1].Port);
}

// Every application-server call raises the not-connected notice before Connect.
TEST_F(Gerenciadores, AppServerPortsAreCachedByKeyForgottenAndRaisedForTcp) {
    Cria({1});
    const String naoConectado = QStringLiteral("ATENÇÃO!!! Não CONECTADO ao ORVEXCONNECTIONMANAGER");
    String chave;
    bool novo = false;
    EXPECT_EQ(MensagemDe([&] { lb->GetAppServerPort(nullptr, kNomeServidor, chave, novo); }), naoConectado);
    EXPECT_EQ(MensagemDe([&] { lb->ForgetAppServer(kNomeServidor); }), naoConectado);
    EXPECT_EQ(MensagemDe([&] { lb->GetAppServerFlag(kNomeServidor); }), naoConectado);

    cms[0]->SetPortaServidor(kNomeServidor, 211);
    lb->Connect(7, QStringLiteral("a"), QString());
    log->Clear();
    // On a TCP manager the reported port 211 comes back as 311 (PortaTCP adds 100), and the first
    // lookup of a key reports it as new.
    EXPECT_EQ(lb->GetAppServerPort(nullptr, kNomeServidor, chave, novo), 311);
    EXPECT_EQ(chave, QStringLiteral("SrvOx2000"));
    EXPECT_TRUE(novo);
    // Same key "SrvOx2000", so the cached port answers without a second request.
    EXPECT_EQ(lb->GetAppServerPort(nullptr, QStringLiteral("SrvOx2000.DM_Usuario_Server"), chave, novo), 311);
    EXPECT_FALSE(novo);  // same key
    EXPECT_FALSE(lb->GetAppServerFlag(kNomeServidor));
    EXPECT_EQ(log->Of(QStringLiteral("OrvexConnectionManagerService.GetHTTPServerPort")).size(), 1u);
    // After forgetting, the next lookup asks again, sending the full server name and pStartServer
    // set.
    lb->ForgetAppServer(kNomeServidor);
    EXPECT_EQ(lb->GetAppServerPort(nullptr, kNomeServidor, chave, novo), 311);
    EXPECT_TRUE(novo);
    const auto pedidos = log->Of(QStringLiteral("OrvexConnectionManagerService.GetHTTPServerPort"));
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].Parametros[QStringLiteral("pServerName")].AsVariant().AsString(), kNomeServidor);
    EXPECT_TRUE(pedidos[1].Parametros[QStringLiteral("pStartServer")].AsVariant().AsBoolean());
}

// Over HTTP the reported port is used as it is and the server's flag reads true.
TEST_F(Gerenciadores, HttpManagerPortUnchangedAndFlagKept) {
    Cria({1}, true);
    cms[0]->SetPortaServidor(kNomeServidor, 8099);
    lb->Connect(7, QStringLiteral("a"), QString());
    String chave;
    bool novo;
    EXPECT_EQ(lb->GetAppServerPort(nullptr, kNomeServidor, chave, novo), 8099);
    EXPECT_TRUE(lb->GetAppServerFlag(kNomeServidor));
}

// The default port 500 answers every name as 600; once OxMaxServidores keys are cached, a further
// key is not stored, so each lookup of it sends a request and reports it as new.
TEST_F(Gerenciadores, FullPortCacheStillAnswers) {
    Cria({1});
    cms[0]->SetPortaPadrao(500);
    lb->Connect(7, QStringLiteral("a"), QString());
    String chave;
    bool novo;
    for (int i = 0; i < OxMaxServidores; ++i)
        EXPECT_EQ(lb->GetAppServerPort(nullptr, QStringLiteral("S%1.X").arg(i), chave, novo), 600);
    log->Clear();
    EXPECT_EQ(lb->GetAppServerPort(nullptr, QStringLiteral("Extra.X"), chave, novo), 600);
    EXPECT_EQ(lb->GetAppServerPort(nullptr, QStringLiteral("Extra.X"), chave, novo), 600);
    EXPECT_TRUE(novo);  // not cached, asked again
    EXPECT_EQ(log->Entries().size(), 2u);
}

TEST_F(Gerenciadores, ReportServerNameAskedAtTheReportManager) {
    Cria({1});
    auto relatorios = std::make_unique<standins::ConnectionManagerStandin>(QStringLiteral("cm1"), log);
    tabela.ReportServer = {QStringLiteral("127.0.0.2"), relatorios->IniciaTcp(QStringLiteral("127.0.0.2")), false};
    cms.push_back(std::move(relatorios));
    cms[1]->SetPortaServidor(QStringLiteral("SrvOx2000Crystal.DM_Crystal_Server"), 700);
    lb->Connect(7, QStringLiteral("a"), QString());
    TOxRemoteServer servidor;
    String chave;
    bool novo;
    // Asked at the report manager, not cm0: its 700 comes back as 800 and the remote server is
    // pointed at the report host.
    EXPECT_EQ(lb->GetAppServerPort(&servidor, QStringLiteral("SrvOx2000Crystal.DM_Crystal_Server"), chave, novo), 800);
    EXPECT_EQ(servidor.HostConexao, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(log->Of(QStringLiteral("OrvexConnectionManagerService.GetHTTPServerPort")).at(0).Peer,
              QStringLiteral("cm1"));
}

// The program's path sits two folders deep so the search for OrvexConnectionManager can reach the
// parent folder; the fake clock records sleeps instead of waiting.
TEST_F(Gerenciadores, LocalManagerNotFoundEndsTheProgramWithFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
    const String anterior = rtl::ApplicationExeName();
    rtl::SetApplicationExeName(dir.path() + QStringLiteral("/a/b/programa"));
    rtl::ScopedFakeClock relogio;

    IniciaOrvexConnectionManager();
    EXPECT_EQ(rtl::ExitCode, 1);
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogos.dialogs.Messages[0].Text,
              QStringLiteral("Não foi possível inicializar o OrvexConnectionManager.\r"
                             "Entre em contato com o administrador do sistema."));
    EXPECT_EQ(dialogos.dialogs.Messages[0].Type, ui::mtError);

    // Found in a parent folder: started, waited for, the program goes on.
    rtl::ExitCode = 0;
    const String programa = dir.path() + QStringLiteral("/a/OrvexConnectionManager");
    // Any program that exits at once serves as the manager found in the parent folder; its start
    // is followed by one 1000 ms wait.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), programa));
    IniciaOrvexConnectionManager();
    EXPECT_EQ(rtl::ExitCode, 0);
    EXPECT_EQ(relogio.clock.Sleeps, std::vector<unsigned>{1000});
    rtl::SetApplicationExeName(anterior);
}

TEST(Rede, AddressesAndEcho) {
    TEnderecoIP e;
    HostToIP(QStringLiteral("127.0.0.1"), e);
    EXPECT_EQ(IPAddrToStr(e), QStringLiteral("127.0.0.1"));
    HostToIP(QString(), e);
    EXPECT_EQ(IPAddrToStr(e), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(IPAddrToStr({10, 1, 2, 3}), QStringLiteral("10.1.2.3"));
    FonteNomeHost = [] { return QString(); };  // a host name that does not resolve
    EXPECT_EQ(GetLocalIPStr(), QStringLiteral("127.0.0.1"));
    FonteNomeHost = nullptr;
    EXPECT_EQ(PortaTCP(211), 311);
    EXPECT_EQ(ChaveServidor(kNomeServidor), QStringLiteral("SrvOx2000"));
    EXPECT_EQ(ChaveServidor(QStringLiteral("Sem")), QStringLiteral("Sem"));
    // Where the system forbids unprivileged echo requests, Ping raises instead, and only the
    // message naming the Linux ping_group_range setting is checked.
    try {
        EXPECT_TRUE(Ping(QStringLiteral("127.0.0.1"), 500));
    } catch (const EPingIndisponivel& e) {
        EXPECT_TRUE(e.Message.contains(QLatin1String("net.ipv4.ping_group_range"))) << e.Message.toStdString();
    }
}

// Built with false (TCP) on port 211; the HTTP target is formed even so, while the channel itself
// is TCP until Configura asks for HTTP.
TEST(OxHttpChannel, PortChangeKeepsHostAndKindPicksTheChannel) {
    TOxHttpChannel c(nullptr, false, 211, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(c.HttpTarget(), QStringLiteral("http://127.0.0.1:211/bin"));
    c.SetPort(300);
    EXPECT_EQ(c.HttpTarget(), QStringLiteral("http://127.0.0.1:300/bin"));
    EXPECT_EQ(c.GetHost(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(c.GetCanal()->Description().startsWith(QLatin1String("tcp://")));
    c.Configura(QStringLiteral("127.0.0.1"), 300, true);
    EXPECT_EQ(c.GetCanal()->Description(), QStringLiteral("http://127.0.0.1:300/bin"));
    // The timeout is passed down into the current channel's settings, not only kept by the
    // wrapper.
    c.SetRequestTimeout(1234);
    EXPECT_EQ(c.GetRequestTimeout(), 1234);
    EXPECT_EQ(c.GetCanal()->Settings.RequestTimeoutMs, 1234);
}

}  // namespace
