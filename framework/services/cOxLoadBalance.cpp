/*
 * Chooses a connection manager and talks to it. Connect reads OrvexClient.xml through the
 * LeArquivoCliente seam, which hands the table to RecebeServidores; that refills Servers, empties
 * the AppServers port cache and marks a probe pending. Connect then probes when needed, picks the
 * least loaded manager and logs in. GetAppServerPort asks that manager, or the report server, for
 * application server ports and caches them by key. Every call goes through one channel that aponta
 * re-points before each call. The shared state (the single balancer and its selection) is guarded
 * by the re-entrant lock from SecaoCriticaBalanceamento.
 */
#include "cOxLoadBalance.h"

#include "framework/services/cOxDataAccess.h"
#include "framework/services/cUtil.h"
#include "framework/services/tcpip.h"
#include "framework/services/uPing.h"

#include "rtl/Clock.h"
#include "framework/services/cOxJanelas.h"

#include <QFileInfo>

namespace {

// Raised by the port calls when no connect has succeeded.
const char* const kNaoConectado = "ATENÇÃO!!! Não CONECTADO ao ORVEXCONNECTIONMANAGER";

// The balancer OxLoadBalance returns. The destructor clears it, so a balancer freed by its owner
// is never handed out again.
TOxLoadBalance* balanceador = nullptr;

}  // namespace

void EncerraPrograma(int CodigoSaida) {
    // ExitCode only ever rises: with ExitCode 2, EncerraPrograma(1) keeps 2.
    if (CodigoSaida > rtl::ExitCode) rtl::ExitCode = CodigoSaida;
    Janelas().Termina();
}

int PortaTCP(int Porta) { return Porta + 100; }

String ChaveServidor(const String& NomeServidor) {
    // A name without a dot is its own key.
    const int p = NomeServidor.indexOf(QLatin1Char('.'));
    return p < 0 ? NomeServidor : NomeServidor.left(p);
}

std::recursive_mutex& SecaoCriticaBalanceamento() {
    // A function-local static, so it is created on first call; InicializaOxLoadBalance calls this
    // early so the lock exists before any connect.
    static std::recursive_mutex m;
    return m;
}

TOxLoadBalance::TOxLoadBalance(classes::TComponent* AOwner)
    : TComponent(AOwner), canal_(new TOxHttpChannel(this)) {
    // The proxy is bound to the channel here, and aponta binds it again after each
    // reconfiguration.
    servico_ = std::make_unique<TOrvexConnectionManagerService_Proxy>(canal_->GetCanal());
    // False when there is no configuration object or its file was not read. Otherwise the servers
    // it read go through RecebeServidores, which leaves a probe pending.
    LeArquivoCliente = [this] {
        if (!OxConfig || !OxConfig->LeArquivoCliente()) return false;
        RecebeServidores(OxConfig->ServidoresCliente());
        return true;
    };
    LeArquivoConfig = [] {
        if (OxConfig) OxConfig->LeArquivoConfig();
    };
    // May throw EPingIndisponivel; sonda treats that as "try the service call".
    FazPing = [](const String& Host, int Timeout) { return Ping(Host, Timeout); };
    IniciaGerenciador = [] { IniciaOrvexConnectionManager(); };
}

TOxLoadBalance::~TOxLoadBalance() {
    // Clears the global only when it points at this object.
    if (balanceador == this) balanceador = nullptr;
}

void TOxLoadBalance::aponta(const String& Host, int Port, bool UsaHttp) {
    canal_->Configura(Host, Port, UsaHttp);
    // The proxy is given the channel again after Configura, so the next call goes to the new host.
    servico_->SetChannel(canal_->GetCanal());
}

void TOxLoadBalance::RecebeServidores(const TOxServidoresCliente& Tabela) {
    // Every slot is copied, empty ones included. Load starts at 0 until the next probe sets it.
    for (int i = 0; i < OxMaxServidores; ++i) {
        const TOxServidorConfig& s = Tabela.Servers[static_cast<size_t>(i)];
        Servers[static_cast<size_t>(i)] = TOxServidorBalanceado{s.Host, s.Port, s.UsaHttp, 0};
    }
    // Cached ports belong to the old managers, so the cache is emptied.
    AppServers = {};
    ReportServer = Tabela.ReportServer;
    ProbePending = true;
}

TOxServidorConfig TOxLoadBalance::ServidorSelecionado() const {
    return TOxServidorConfig{SelectedHost, SelectedPort, SelectedUsaHttp};
}

void TOxLoadBalance::sonda() {
    // The caller's time-outs are saved here and restored after the loop, because each probe
    // shortens them to TimeoutProbe.
    const int timeoutPedido = canal_->GetRequestTimeout();
    const int timeoutConexao = canal_->GetConnectTimeout();
    for (TOxServidorBalanceado& s : Servers) {
        if (s.Host.isEmpty()) continue;
        // Marked unavailable first, so a failed ping or call leaves 9999. Connect's choice skips
        // that value, because its search starts at 9999 and needs a strictly smaller load.
        s.Load = Indisponivel;
        // One unreachable manager never stops the probe of the others.
        try {
            aponta(s.Host, s.Port, s.UsaHttp);
            canal_->SetRequestTimeout(TimeoutProbe);
            canal_->SetConnectTimeout(TimeoutProbe);
            bool responde;
            try {
                responde = FazPing(s.Host, TimeoutPing);
            } catch (const EPingIndisponivel&) {
                // Without ICMP the user-count call, bounded by its time-out, is the probe.
                responde = true;
            }
            // The load is the manager's connected-user count. A ping that answers false leaves it
            // at Indisponivel.
            if (responde) s.Load = servico_->GetUsuariosConectados();
        } catch (...) {
            s.Load = Indisponivel;
        }
    }
    canal_->SetRequestTimeout(timeoutPedido);
    canal_->SetConnectTimeout(timeoutConexao);
}

void TOxLoadBalance::Connect(int AUserId, const String& AUserName, const String& APassword) {
    // The same user already connected needs nothing. A different user is logged out first.
    if (Connected && AUserId == UserId) return;
    if (Connected) Disconnect();
    UserId = AUserId;
    UserName = AUserName.toUpper();
    Password = APassword;
    ComputerName = GetNomeComputadorAplicacao();

    std::lock_guard<std::recursive_mutex> trava(SecaoCriticaBalanceamento());
    // The destructor runs on every way out, throws included, so the flags file is re-read after
    // every connect attempt.
    struct RelerConfig {
        TOxLoadBalance* b;
        ~RelerConfig() {
            try {
                if (b->LeArquivoConfig) b->LeArquivoConfig();
            } catch (...) {
                // A broken flags file must not hide the connect's own outcome.
            }
        }
    } releitura{this};

    if (!LeArquivoCliente || !LeArquivoCliente())
        throw EOxError(QStringLiteral("Arquivo Config\\OrvexClient.xml não encontrado !!!"));
    // With FixedServer, every used slot is pointed at the report server again after each re-read
    // of the table.
    if (FixedServer) ForceCrystalServer();

    const String primeiro = Servers[0].Host.toUpper();
    // When the first server is this computer, a local connection manager is started; if none can
    // be found, IniciaOrvexConnectionManager ends the program.
    if (!primeiro.isEmpty() &&
        (primeiro == QLatin1String("LOCALHOST") || primeiro == QLatin1String("127.0.0.1") ||
         primeiro == GetNomeComputador().toUpper() || primeiro == GetLocalIPStr()))
        if (IniciaGerenciador) IniciaGerenciador();

    // Without a user interface nobody refreshes by hand: every connect probes.
    if (ProbePending || ModoSemInterface) sonda();
    ProbePending = false;

    // A new choice is made for a probe-only connect or when no host is selected yet; a re-login
    // keeps its host. Example: loads {12, 9999, 5} select the third slot; on ties the first slot
    // wins. When every load is 9999, SelectedHost stays empty.
    if (UserId == 0 || SelectedHost.isEmpty()) {
        SelectedHost.clear();
        SelectedPort = 0;
        SelectedUsaHttp = false;
        int menor = Indisponivel;
        for (const TOxServidorBalanceado& s : Servers) {
            if (s.Host.isEmpty() || s.Load >= menor) continue;
            menor = s.Load;
            SelectedHost = s.Host;
            SelectedPort = s.Port;
            SelectedUsaHttp = s.UsaHttp;
        }
        // Set even when nothing was found; for UserId 0 that is the end of the connect.
        Connected = true;
    }
    if (UserId == 0) return;

    // A failed login leaves the balancer disconnected, so the next connect tries again.
    if (SelectedHost.isEmpty()) {
        Connected = false;
        throw rtl::Exception(QStringLiteral("ATENÇÃO!!! Não foi encontrado nenhum Servidor disponível."));
    }
    aponta(SelectedHost, SelectedPort, SelectedUsaHttp);
    try {
        servico_->Login(UserId, UserName, Password, ComputerName, GetLocalIPStr(), ClientId);
    } catch (const std::exception& e) {
        Connected = false;
        // The message comes from rtl::Exception's Message when the failure is one, else from
        // what().
        const auto* rtlErro = dynamic_cast<const rtl::Exception*>(&e);
        throw rtl::Exception(QStringLiteral("ATENÇÃO!!! Erro ao conectar no ORVEXCONNECTIONMANAGER.\r%1:%2\r%3")
                                 .arg(SelectedHost)
                                 .arg(SelectedPort)
                                 .arg(rtlErro ? rtlErro->Message : QString::fromUtf8(e.what())));
    }
    Connected = true;
}

void TOxLoadBalance::Disconnect() {
    std::lock_guard<std::recursive_mutex> trava(SecaoCriticaBalanceamento());
    // Limpa's destructor clears the selection and Connected on every way out, even when Logout
    // throws.
    struct Limpa {
        TOxLoadBalance* b;
        ~Limpa() {
            b->SelectedHost.clear();
            b->Connected = false;
        }
    } limpa{this};
    // No manager was chosen, so there is no session to log out.
    if (SelectedHost.isEmpty()) return;
    aponta(SelectedHost, SelectedPort, SelectedUsaHttp);
    servico_->Logout(UserName, ComputerName);
}

void TOxLoadBalance::Reconnect() {
    // Copies are taken so Connect is not given references to the members it assigns.
    const int u = UserId;
    const String nome = UserName, senha = Password;
    try {
        Disconnect();
    } catch (...) {
        // The old session may already be gone; the new connect decides.
    }
    Connect(u, nome, senha);
}

int TOxLoadBalance::GetAppServerPort(TOxRemoteServer* Servidor, const String& NomeServidor, String& Chave, bool& Novo) {
    if (!Connected) throw rtl::Exception(QString::fromUtf8(kNaoConectado));
    std::lock_guard<std::recursive_mutex> trava(SecaoCriticaBalanceamento());
    Chave = ChaveServidor(NomeServidor);
    Novo = true;
    // No manager chosen: 0, with Chave set and Novo true.
    if (SelectedHost.isEmpty()) return 0;
    for (const TOxAppServer& a : AppServers) {
        // A cache hit returns the stored port and sets Novo to false.
        if (!a.Name.isEmpty() && a.Name == Chave) {
            Novo = false;
            return a.Port;
        }
    }
    bool usaHttp;
    // Names containing DM_CRYSTAL_SERVER are asked of the report server, and the remote server's
    // host is set to the report host.
    if (NomeServidor.toUpper().contains(QLatin1String("DM_CRYSTAL_SERVER"))) {
        if (Servidor) DefineHostConexao(*Servidor, ReportServer.Host);
        aponta(ReportServer.Host, ReportServer.Port, ReportServer.UsaHttp);
        usaHttp = ReportServer.UsaHttp;
    } else {
        aponta(SelectedHost, SelectedPort, SelectedUsaHttp);
        usaHttp = SelectedUsaHttp;
    }
    int porta = servico_->GetHTTPServerPort(NomeServidor, true);
    // Not HTTP: the super-TCP port. Example: HTTP port 8080 becomes 8180.
    if (!usaHttp) porta = PortaTCP(porta);
    // A full cache still answers; the port is just asked again next time.
    for (TOxAppServer& a : AppServers) {
        if (!a.Name.isEmpty()) continue;
        a = TOxAppServer{Chave, porta, usaHttp};
        break;
    }
    return porta;
}

void TOxLoadBalance::ForgetAppServer(const String& NomeServidor) {
    if (!Connected) throw rtl::Exception(QString::fromUtf8(kNaoConectado));
    std::lock_guard<std::recursive_mutex> trava(SecaoCriticaBalanceamento());
    const String chave = ChaveServidor(NomeServidor);
    for (TOxAppServer& a : AppServers) {
        // Only the first matching entry is freed, and its slot becomes free for reuse.
        if (a.Name.isEmpty() || a.Name != chave) continue;
        a.Name.clear();
        a.Port = 0;
        break;
    }
}

bool TOxLoadBalance::GetAppServerFlag(const String& NomeServidor) {
    if (!Connected) throw rtl::Exception(QString::fromUtf8(kNaoConectado));
    const String chave = ChaveServidor(NomeServidor);
    for (const TOxAppServer& a : AppServers)
        if (!a.Name.isEmpty() && a.Name == chave) return a.UsaHttp;
    return false;
}

void TOxLoadBalance::ForceCrystalServer() {
    // Sets the flag so each later Connect repeats this after re-reading the table.
    FixedServer = true;
    // Only used slots are redirected; empty ones stay unused.
    for (TOxServidorBalanceado& s : Servers) {
        if (s.Host.isEmpty()) continue;
        s.Host = ReportServer.Host;
        s.Port = ReportServer.Port;
        s.UsaHttp = ReportServer.UsaHttp;
    }
}

// ------------------------------------------------------------ the one balancer

TOxLoadBalance* OxLoadBalance() {
    // When used before InicializaOxLoadBalance, the balancer is made without an owner. Inicializa
    // then keeps that one rather than making an application-owned one.
    if (!balanceador) balanceador = new TOxLoadBalance(nullptr);
    return balanceador;
}

void InicializaOxLoadBalance() {
    // The one balancer of the program belongs to the application.
    if (!balanceador) balanceador = new TOxLoadBalance(Janelas().Aplicacao());
    // Forces the lock's static to be created now.
    SecaoCriticaBalanceamento();
    // The configuration reader's seam is set only if nothing else set it.
    if (!BalanceadorConfig) BalanceadorConfig = [] { return static_cast<IOxBalanceadorConfig*>(OxLoadBalance()); };
}

void FinalizaOxLoadBalance() {
    delete balanceador;
    balanceador = nullptr;
}

// ------------------------------------------------------ local connection manager

void IniciaOrvexConnectionManager() {
    const QStringList nomes{QStringLiteral("OrvexConnectionManager"), QStringLiteral("OrvexConnectionManager.exe")};
    // A process running under either name means there is nothing to start.
    for (const String& n : nomes)
        if (ProcessoAtivo(String(), n) != 0) return;
    bool iniciado = false;
    try {
        rtl::TStringList caminhos;
        // Each folder ListaCaminhos gives is tried in order, under both names; the first file
        // found is started, followed by a one-second pause.
        ListaCaminhos(QFileInfo(rtl::ApplicationExeName()).absolutePath(), caminhos);
        for (int i = 0; i < caminhos.Count() && !iniciado; ++i) {
            for (const String& n : nomes) {
                const String arquivo = caminhos[i] + n;
                if (!QFileInfo(arquivo).isFile()) continue;
                ExecutaAplicativo(arquivo, String(), false);
                rtl::Sleep(1000);
                iniciado = true;
                break;
            }
        }
    } catch (...) {
        // Any failure while searching or starting counts as not started.
        iniciado = false;
    }
    if (iniciado) return;
    try {
        MensagemDlg(QStringLiteral("Não foi possível inicializar o OrvexConnectionManager.\r"
                                   "Entre em contato com o administrador do sistema."),
                    tmErro, {bmOK});
    } catch (...) {
        // No message box installed: the program still has to end.
    }
    // Without a connection manager the program cannot work: a failure status.
    EncerraPrograma(1);
}
