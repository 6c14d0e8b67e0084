// The framework's connection to the application server: the two transport
// channels, the remote server with its login session, the remote call by
// opcode, and the process-wide state they share.
#pragma once

#include "classes/Component.h"
#include "remoting/Channels.h"
#include "framework/services/OrvexLibrary_Intf.h"
#include "remoting/Client.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "classes/Timer.h"

#include <functional>
#include <utility>
#include <vector>

#include <memory>

using rtl::String;

// The date and time at which the framework started; sent as the client id.
extern rtl::TDateTime ClientId;

// The HTTP and the super-TCP channel between which a connection chooses.
class TOxHttpChannel : public classes::TComponent {
    OX_OBJECT(TOxHttpChannel, classes::TComponent)
public:
    static constexpr size_t TamanhoMaximoPacote = 0x3200000;

    explicit TOxHttpChannel(classes::TComponent* AOwner = nullptr);
    TOxHttpChannel(classes::TComponent* Servidor, bool AUsaHttp, int Porta, const String& Host);

    void Configura(const String& Host, int Porta, bool AUsaHttp);
    // A change drops the kept connection and re-targets the HTTP channel.
    void SetHost(const String& Host);
    void SetPort(int Porta);
    String GetHost() const { return tcp_->Host(); }
    int GetPort() const { return tcp_->Port(); }
    void SetRequestTimeout(int Ms);
    int GetRequestTimeout() const { return tcp_->Settings.RequestTimeoutMs; }
    void SetConnectTimeout(int Ms);
    int GetConnectTimeout() const { return tcp_->Settings.ConnectTimeoutMs; }
    String HttpTarget() const { return http_->TargetUrl(); }
    // The HTTP channel when UsaHttp, else the super-TCP one.
    std::shared_ptr<remoting::Channel> GetCanal() const;

    bool UsaHttp = false;

private:
    std::shared_ptr<remoting::TcpChannel> tcp_;
    std::shared_ptr<remoting::HttpChannel> http_;
};

// Parameters for asynchronous server calls, made with every remote server;
// nothing reads them.
struct TOxParamsAsync {
    bool Habilitado = true;
    int32_t Valor = 0;
    bool Aguarda = true;
};

class TOxLocalServer;
class TOxCanalLocal;
class TOxRemoteServer;
// The host a remote server keeps using once connected (the report server's,
// for the report server object).
void DefineHostConexao(TOxRemoteServer& Servidor, const String& Host);

class TOxRemoteServer : public classes::TComponent {
    OX_OBJECT(TOxRemoteServer, classes::TComponent)
public:
    using TEvento = std::function<void(TOxRemoteServer* Sender)>;
    static constexpr const char* ServicoDados = "IAppServer";

    explicit TOxRemoteServer(classes::TComponent* AOwner = nullptr);
    ~TOxRemoteServer() override;

    // "SrvOx2000.DM_Orvex2000_Server": server program, dot, server object.
    String ServerName;
    bool Connected() const { return conectado_; }
    // True: the balancer's manager gives the port, then the login; False: the
    // logout (opcode 41) while logged in, and the balancer forgets the port.
    void SetConnected(bool Valor);
    // The name connected under: the prefix setting and the aliases applied.
    String NomeEfetivo() const;
    // Fills the session variables, then copies every entry into Variaveis.
    void PreencheVariaveis(TVariaveisStructArray& Variaveis);
    // The data request of the application server; raises what the server raised.
    rtl::Variant AS_DataRequest(const String& ProviderName, const rtl::Variant& Data);
    // Any method of the application server's data service, parameters by name;
    // returns the out, in-out and result ones. Raises what the server raised.
    remoting::Params ChamaServicoDados(const String& Metodo, const remoting::Params& Parametros);

    TEvento BeforeConnect, AfterConnect, AfterDisconnect;
    remoting::VariantList VariaveisSessao;
    bool Logado = false;
    int TentativasConexao = 0;
    bool FazLogin = true;
    // The host this server keeps using once connected; cleared when a connect fails.
    String HostConexao;
    TOxHttpChannel* Canal() const { return canal_; }

    // Local mode (UsuarioLocal not 0): requests go in process to the owner's
    // component "ROLocalServer" and the login carries this identity.
    int UsuarioLocal = 0;
    String NomeUsuarioLocal, ComputadorLocal, EnderecoLocal;
    rtl::TDateTime ClientIdLocal = 0;

    TOxParamsAsync ParamsAsync;
    // Objects kept by name; the server frees them with itself.
    rtl::TStringList ObjetosNomeados;

private:
    void conecta();
    // TimeoutPedidoServidor as it stands now, for the next request.
    void aplicaTimeout();
    void login(const String& Nome, const String& Host, const std::shared_ptr<remoting::Channel>& Canal);
    std::shared_ptr<remoting::Channel> canalLocal();
    bool conectado_ = false;
    TOxHttpChannel* canal_ = nullptr;  // owned as a component
    std::shared_ptr<TOxCanalLocal> canalLocal_;
    std::unique_ptr<TLoginService_Proxy> loginService_;
    std::unique_ptr<remoting::Client> dados_;
};

// ------------------------------------------------------ process-wide state

extern TOxRemoteServer* ServidorRemotoGeral;  // created at start-up
extern TOxRemoteServer* ServidorPadrao;       // set by the general data module
extern String PrefixoServidor;
extern std::vector<std::pair<String, String>> AliasesServidor;
// The default branch code, sent as "FilialDefault".
extern String FilialPadrao;
// The time-out of one request to an application server, in ms; a change
// applies from the next request, also on servers already connected.
extern int TimeoutPedidoServidor;

// Process without a user interface: no questions, failures raised instead.
extern bool ModoSemInterface;
extern bool KeepAliveDesligado;
// Minutes counted by the idle timer since the last keep-alive and since the
// last idle notice.
extern int MinutosKeepAlive;
extern int MinutosSemAtividade;

// Messages to the main window (both parameters 0; WM_DESCONEXAO carries 1 first).
inline constexpr unsigned WM_SEMATIVIDADE = 0x8024;
inline constexpr unsigned WM_DESCONEXAO = 0x8028;
inline constexpr int MinutosAvisoSemAtividade = 90;

// The framework's timer class.
class ToxTimer : public classes::TTimer {
    OX_OBJECT(ToxTimer, classes::TTimer)
public:
    explicit ToxTimer(classes::TComponent* AOwner = nullptr);
    ~ToxTimer() override;
};

// Carries the idle timer's tick handler; no state of its own.
class TEventHandleSemAtividade {
public:
    // Counts a minute; after 90 with a logged user posts WM_SEMATIVIDADE to the
    // main window, or sends [58] on ServidorRemotoGeral when there is none.
    static void TimerSemAtividade(classes::TObject* Sender);
};

// Owned by the application: 60000 ms, disabled. Nothing here enables it.
extern ToxTimer* TimerAtividade;

// Start-up of this unit, in its order; a second call does nothing. The timer,
// ServidorRemotoGeral and the balancer are owned by the application when one exists.
void InicializaOxDataAccess();
void FinalizaOxDataAccess();

// The keep-alive of a dataset open: [55] on a connected server when more than 4
// and fewer than 120 minutes have passed since the last one. True when sent.
// From 120 minutes on the session is presumed gone: counting starts again.
bool EnviaKeepAlive(TOxRemoteServer* Server);

// The server disconnected the user: with a main window WM_DESCONEXAO is posted
// to it and the operation ends with the silent abort; without one the failure
// (or a fixed notice) is shown and the program ends through EncerraPrograma.
void EncerraPorDesconexao(const rtl::Exception* E);
// A version incompatibility (EOxIncompativel, or " incompatibilidade " in the
// text) is shown and ends the program through EncerraPrograma; control then
// returns to the caller.
void VerificaIncompatibilidade(const rtl::Exception& E);

// The rule every retry loop around server work follows after a failure:
// version check, AvaliaErroServidor, and for an accepted failure Logado
// cleared and the server disconnected. True: send again; False: the caller
// raises the failure (also when the classifier said the request is done).
bool RepeteAposFalhaServidor(TOxRemoteServer* Server, const rtl::Exception& E, int& Tentativas);

// ------------------------------------------------------------ remote call

// Sends [opcode, arguments...] as one data request with an empty provider,
// reconnecting and retrying on connection failures. A request whose reply was
// lost, that timed out or was answered "SERVER WAS RESET" is sent again only
// for an opcode of OpcodeRepetivel (a read); any other raises
// EOxDesfechoIncerto. The first two-dimensional
// argument travels flattened behind "ArrayMultiDimensional;"; answers carrying
// that header are rebuilt.
rtl::Variant ChamaServidor(TOxRemoteServer* Server, const std::vector<rtl::Variant>& Valores);

// The steps of the flattening, exposed for tests.
rtl::Variant InsereCabecalhoArray(const std::vector<rtl::Variant>& Valores, int Posicao);
rtl::Variant ReconstroiResposta(const rtl::Variant& Resposta);
