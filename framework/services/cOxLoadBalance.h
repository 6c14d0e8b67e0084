// The load balancer: probes the configured connection managers, chooses the
// least loaded, logs the user in there and asks it for the ports of the
// application servers.
#pragma once

#include "classes/Component.h"
#include "framework/services/OrvexConnectionManagerLibrary_Intf.h"
#include "framework/services/cOxConfig.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>

class TOxRemoteServer;
class TOxHttpChannel;

struct TOxServidorBalanceado {
    String Host;  // empty: unused slot
    int Port = 0;
    bool UsaHttp = false;
    int Load = 0;  // connected users; TOxLoadBalance::Indisponivel when unreachable
};

struct TOxAppServer {
    String Name;  // the server name's key; empty: free slot
    int Port = 0;
    bool UsaHttp = false;
};

// The port of a super-TCP server: Porta + 100.
int PortaTCP(int Porta);
// The text before the first "." ("SrvOx2000" for "SrvOx2000.DM_Orvex2000_Server").
String ChaveServidor(const String& NomeServidor);

class TOxLoadBalance : public classes::TComponent, public IOxBalanceadorConfig {
    OX_OBJECT(TOxLoadBalance, classes::TComponent)
public:
    static constexpr int Indisponivel = 9999;
    static constexpr int TimeoutPing = 500;
    static constexpr int TimeoutProbe = 3000;

    explicit TOxLoadBalance(classes::TComponent* AOwner = nullptr);
    ~TOxLoadBalance() override;

    // UserId 0: probe and choose only, no login.
    void Connect(int AUserId, const String& AUserName, const String& APassword);
    void Disconnect();
    void Reconnect();
    // The port of the named application server, cached by its key; Novo is
    // False when the port came from the cache.
    int GetAppServerPort(TOxRemoteServer* Servidor, const String& NomeServidor, String& Chave, bool& Novo);
    void ForgetAppServer(const String& NomeServidor);
    bool GetAppServerFlag(const String& NomeServidor);
    void ForceCrystalServer();
    void SetSelectedHost(const String& Host) { SelectedHost = Host; }

    // The table read from OrvexClient.xml: probe pending, port cache emptied.
    void RecebeServidores(const TOxServidoresCliente& Tabela) override;
    TOxServidorConfig ServidorSelecionado() const override;

    bool Connected = false;
    int UserId = 0;
    String UserName;  // upper case
    String Password;
    String ComputerName;
    String SelectedHost;
    int SelectedPort = 0;
    bool SelectedUsaHttp = false;
    bool ProbePending = true;
    bool FixedServer = false;
    std::array<TOxServidorBalanceado, OxMaxServidores> Servers;
    std::array<TOxAppServer, OxMaxServidores> AppServers;
    TOxServidorConfig ReportServer;

    // Seams, set to the real routines at creation.
    // Reads OrvexClient.xml into this balancer; False when there is no file.
    std::function<bool()> LeArquivoCliente;
    // Re-reads the flags file after a connect.
    std::function<void()> LeArquivoConfig;
    std::function<bool(const String& Host, int Timeout)> FazPing;
    // Starts a connection manager on this computer.
    std::function<void()> IniciaGerenciador;

    // The channel every call to a connection manager goes through.
    TOxHttpChannel& Canal() { return *canal_; }

private:
    void aponta(const String& Host, int Port, bool UsaHttp);
    void sonda();
    TOxHttpChannel* canal_;  // owned as a component
    std::unique_ptr<TOrvexConnectionManagerService_Proxy> servico_;
};

// The lock around connect, disconnect and port lookup (re-entrant: a message
// loop inside a modal box may connect again on the same thread).
std::recursive_mutex& SecaoCriticaBalanceamento();

// The one balancer of the process; created on first use.
TOxLoadBalance* OxLoadBalance();
// Start-up: creates the balancer (owned by the application when there is one)
// and gives the configuration reader its seam.
void InicializaOxLoadBalance();
void FinalizaOxLoadBalance();

// Starts "OrvexConnectionManager" from the executable's folder or a parent when
// it is not running; when none is found, says so and ends the program.
void IniciaOrvexConnectionManager();

// Asks the application to end with the given exit status (rtl::ExitCode, the
// highest asked for wins) and returns: the caller finishes its own handling,
// the message loop stops, and the program's normal end runs.
void EncerraPrograma(int CodigoSaida);
