/*
 * Client side of the application server: globals for session and timing state, a channel wrapper
 * that switches between TCP and HTTP, and TOxRemoteServer, which gets a host and port from the
 * load balancer, logs in and sends data requests. InicializaOxDataAccess builds the shared
 * objects: the idle timer, OxConfig and the general server. FinalizaOxDataAccess frees them. The
 * idle timer counts the minutes that EnviaKeepAlive and the inactivity notice read. ChamaServidor
 * is the usual way in. It connects, packs a two-dimensional array into a flat request, unpacks an
 * array reply, and decides after a failure whether to repeat the request, report its outcome as
 * uncertain, or end the program.
 */
#include "cOxDataAccess.h"

#include "framework/services/cDbUtil.h"
#include "framework/services/cOxConfig.h"
#include "framework/services/cOxGravacaoIncerta.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cOxLocalServer.h"
#include "framework/services/cUtil.h"
#include "framework/services/tcpip.h"
#include "remoting/Exceptions.h"
#include "framework/services/cOxJanelas.h"

using rtl::Variant;

// Sent as the session's ClientId unless the server runs in process; InicializaOxDataAccess takes
// it again at start-up.
rtl::TDateTime ClientId = rtl::Now();
// Made by InicializaOxDataAccess and used by the idle notice; the server's destructor sets it back
// to nullptr.
TOxRemoteServer* ServidorRemotoGeral = nullptr;
TOxRemoteServer* ServidorPadrao = nullptr;
// When not empty, NomeEfetivo puts it in place of the "SrvOx2000" part of a server name.
String PrefixoServidor;
// Pairs of (name before the first dot, replacement), applied in order by NomeEfetivo.
std::vector<std::pair<String, String>> AliasesServidor;
String FilialPadrao = QStringLiteral("0");
bool ModoSemInterface = false;
bool KeepAliveDesligado = false;
// Both counters grow by one on each tick of TimerAtividade, that is once a minute; EnviaKeepAlive
// and the idle notice reset them.
int MinutosKeepAlive = 0;
int MinutosSemAtividade = 0;
ToxTimer* TimerAtividade = nullptr;
// Ten minutes: long reports fit, a dead server does not hold the caller for days.
int TimeoutPedidoServidor = 600000;

// ------------------------------------------------------------ TOxHttpChannel

TOxHttpChannel::TOxHttpChannel(classes::TComponent* AOwner)
    : TComponent(AOwner),
      tcp_(std::make_shared<remoting::TcpChannel>(QString(), 0)),
      http_(std::make_shared<remoting::HttpChannel>(QString(), 0)) {
    // The same limit on both channels, so switching UsaHttp does not change the largest message
    // accepted.
    tcp_->Settings.MaxMessageSize = TamanhoMaximoPacote;
    http_->Settings.MaxMessageSize = TamanhoMaximoPacote;
}

// Delegates to the owner-only constructor so both channels exist before Configura sets them.
TOxHttpChannel::TOxHttpChannel(classes::TComponent* Servidor, bool AUsaHttp, int Porta, const String& Host)
    : TOxHttpChannel(Servidor) {
    Configura(Host, Porta, AUsaHttp);
}

// The flag is set first; host and port then disconnect only when they actually change.
void TOxHttpChannel::Configura(const String& Host, int Porta, bool AUsaHttp) {
    UsaHttp = AUsaHttp;
    SetHost(Host);
    SetPort(Porta);
}

// The TCP channel holds the current host and port; the HTTP channel is copied from it after each
// change, so both point at the same endpoint.
void TOxHttpChannel::SetHost(const String& Host) {
    if (Host == tcp_->Host()) return;
    tcp_->SetHost(Host);
    tcp_->Disconnect();
    http_->SetHost(tcp_->Host());
    http_->SetPort(tcp_->Port());
}

void TOxHttpChannel::SetPort(int Porta) {
    if (Porta == tcp_->Port()) return;
    tcp_->SetPort(Porta);
    tcp_->Disconnect();
    http_->SetHost(tcp_->Host());
    http_->SetPort(tcp_->Port());
}

// The TCP setting serves as the current value for both channels; an unchanged value does nothing.
void TOxHttpChannel::SetRequestTimeout(int Ms) {
    if (Ms == tcp_->Settings.RequestTimeoutMs) return;
    tcp_->Settings.RequestTimeoutMs = Ms;
    http_->Settings.RequestTimeoutMs = Ms;
}

void TOxHttpChannel::SetConnectTimeout(int Ms) {
    tcp_->Settings.ConnectTimeoutMs = Ms;
    http_->Settings.ConnectTimeoutMs = Ms;
}

// UsaHttp is read at each call, so changing it switches the channel handed to the next login or
// client.
std::shared_ptr<remoting::Channel> TOxHttpChannel::GetCanal() const {
    if (UsaHttp) return http_;
    return tcp_;
}


// conecta uses a non-empty HostConexao in place of the balancer's selected host.
void DefineHostConexao(TOxRemoteServer& Servidor, const String& Host) { Servidor.HostConexao = Host; }

// ----------------------------------------------------------- TOxRemoteServer

TOxRemoteServer::TOxRemoteServer(classes::TComponent* AOwner)
    : TComponent(AOwner), loginService_(std::make_unique<TLoginService_Proxy>(nullptr)) {}

// Frees the objects held in ObjetosNomeados, then clears any global that still points at this
// server so none is left dangling.
TOxRemoteServer::~TOxRemoteServer() {
    for (int i = 0; i < ObjetosNomeados.Count(); ++i) delete ObjetosNomeados.GetObject(i);
    if (ServidorPadrao == this) ServidorPadrao = nullptr;
    if (ServidorRemotoGeral == this) ServidorRemotoGeral = nullptr;
}

// Example: ServerName "SrvOx2000.DM_Orvex2000_Server" with PrefixoServidor "X" becomes
// "X.DM_Orvex2000_Server"; an alias ("x", "Y") then gives "Y.DM_Orvex2000_Server", matched
// ignoring case. Each alias sees the result of the earlier ones.
String TOxRemoteServer::NomeEfetivo() const {
    String nome = ServerName;
    if (!PrefixoServidor.isEmpty() && nome.toUpper().startsWith(QLatin1String("SRVOX2000.")))
        nome = PrefixoServidor + nome.mid(nome.indexOf(QLatin1Char('.')));
    for (const auto& [de, para] : AliasesServidor) {
        const int p = nome.indexOf(QLatin1Char('.'));
        const String antes = p < 0 ? nome : nome.left(p);
        if (antes.toUpper() == de.toUpper()) nome = para + nome.mid(de.size());
    }
    return nome;
}

// The period is the last day of MesPeriodo in AnoPeriodo (month 2 of a leap year gives day 29).
// Without a valid month and a year it is a fixed far-off date. Every entry of VariaveisSessao is
// copied, including ones set elsewhere such as the session id.
void TOxRemoteServer::PreencheVariaveis(TVariaveisStructArray& Variaveis) {
    TOxLoadBalance* lb = OxLoadBalance();
    rtl::TDateTime competencia;
    if (MesPeriodo >= 1 && MesPeriodo <= 12 && AnoPeriodo != 0)
        competencia = rtl::EncodeDate(AnoPeriodo, MesPeriodo, DiasNoMes(AnoPeriodo, MesPeriodo));
    else
        competencia = rtl::EncodeDate(2199, 12, 31);
    // An in-process server (UsuarioLocal not 0) reports its own user, computer, address and client
    // id instead of the balancer's.
    const bool local = UsuarioLocal != 0;
    VariaveisSessao.Set(QStringLiteral("UserId"), local ? UsuarioLocal : lb->UserId);
    VariaveisSessao.Set(QStringLiteral("UserName"), local ? NomeUsuarioLocal : lb->UserName);
    VariaveisSessao.Set(QStringLiteral("ComputerName"), local ? ComputadorLocal : GetNomeComputadorAplicacao());
    VariaveisSessao.Set(QStringLiteral("EnderecoIP"), local ? EnderecoLocal : GetLocalIPStr());
    VariaveisSessao.Set(QStringLiteral("ClientId"), Variant::FromDate(local ? ClientIdLocal : ClientId));
    VariaveisSessao.Set(QStringLiteral("FilialDefault"), FilialPadrao);
    VariaveisSessao.Set(QStringLiteral("competencia"), Variant::FromDate(competencia));
    for (const auto& [nome, valor] : VariaveisSessao.Entries()) Variaveis.Add({nome, valor});
}

// Ignored while loading or destroying, and when the state would not change.
void TOxRemoteServer::SetConnected(bool Valor) {
    if (HasState(classes::csLoading) || HasState(classes::csDestroying)) return;
    if (Valor == conectado_) return;
    TOxLoadBalance* lb = OxLoadBalance();
    // Disconnecting: a logged-in session is sent opcode 41 and its cached port is forgotten, but
    // only while the balancer is still connected.
    if (!Valor) {
        if (lb->Connected) {
            if (Logado) {
                try {
                    AS_DataRequest(String(), Variant::Of({Variant::Typed(rtl::varByte, 41)}));
                } catch (...) {
                    // The session may already be gone; the logout is a courtesy.
                }
            }
            lb->ForgetAppServer(NomeEfetivo());
        }
        conectado_ = false;
        if (canal_) canal_->GetCanal()->Disconnect();
        VariaveisSessao.Set(Name() + QStringLiteral("_SessionID"), Variant::Null());
        if (AfterDisconnect) AfterDisconnect(this);
        return;
    }
    // The balancer has credentials but lost its link. It gets up to three reconnect attempts, each
    // with a probe marked pending.
    if (lb->UserId != 0 && !lb->UserName.isEmpty() && !lb->Connected) {
        for (int i = 0; i < 3 && !lb->Connected; ++i) {
            lb->ProbePending = true;
            try {
                lb->Reconnect();
            } catch (...) {
                // Counted as a failed attempt.
            }
        }
    }
    if (!lb->Connected) throw EOxError(QStringLiteral("Não foi possível conectar no OrvexConnectionManager.exe!"));
    if (BeforeConnect) BeforeConnect(this);
    // conectado_ and Logado are set only after conecta returns, so a failed connection leaves the
    // server disconnected.
    conecta();
    conectado_ = true;
    if (AfterConnect) AfterConnect(this);
    Logado = true;
}

// Time-outs go straight to the caller. Any other failure allows one more login. An in-process
// server retries on the same channel. A remote one drops its cached port, asks the balancer again
// and moves canal_ to the new port with the same host and HTTP flag. A failure of that second
// login propagates.
void TOxRemoteServer::login(const String& Nome, const String& Host, const std::shared_ptr<remoting::Channel>& Canal) {
    TOxLoadBalance* lb = OxLoadBalance();
    TVariaveisStructArray variaveis;
    PreencheVariaveis(variaveis);
    loginService_->SetChannel(Canal);
    try {
        loginService_->Login(UsuarioLogado, lb->UserName, lb->Password, variaveis);
    } catch (const remoting::EROTimeout&) {
        // One time-out is enough: the user is asked, not kept waiting for more.
        throw;
    } catch (...) {
        // In process there is no port to ask again.
        if (UsuarioLocal != 0) {
            loginService_->Login(UsuarioLogado, lb->UserName, lb->Password, variaveis);
            return;
        }
        // A stale cached port: ask again and log in where the manager says now.
        lb->ForgetAppServer(Nome);
        String chave;
        bool novo;
        const int nova = lb->GetAppServerPort(this, Nome, chave, novo);
        canal_->Configura(Host, nova, canal_->UsaHttp);
        loginService_->SetChannel(canal_->GetCanal());
        loginService_->Login(UsuarioLogado, lb->UserName, lb->Password, variaveis);
    }
}

// The local channel is made once, but the "ROLocalServer" component is looked up in the owner on
// every call. Without it, error 11 is raised with the owner's and this server's names.
std::shared_ptr<remoting::Channel> TOxRemoteServer::canalLocal() {
    if (!canalLocal_) canalLocal_ = std::make_shared<TOxCanalLocal>();
    TOxLocalServer* servidor = Owner() ? Owner()->Find<TOxLocalServer>(QStringLiteral("ROLocalServer")) : nullptr;
    if (!servidor)
        throw EOxError::CreateNumero(11, Variant::Of({Variant(Owner() ? Owner()->Name() : String()), Variant(Name())}));
    canalLocal_->Aponta(servidor->Dispatcher);
    canalLocal_->Settings.RequestTimeoutMs = TimeoutPedidoServidor;
    return canalLocal_;
}

// One pass connects in process or remotely. After the first success the remote host is kept in
// HostConexao, so later connections reuse it.
void TOxRemoteServer::conecta() {
    TOxLoadBalance* lb = OxLoadBalance();
    const String nome = NomeEfetivo();
    while (true) {
        try {
            if (UsuarioLocal != 0) {
                const auto canal = canalLocal();
                if (FazLogin) login(nome, String(), canal);
                dados_ = std::make_unique<remoting::Client>(canal);
                break;
            }
            String host = lb->SelectedHost;
            String chave;
            bool novo;
            const int porta = lb->GetAppServerPort(this, nome, chave, novo);
            const bool usaHttp = lb->GetAppServerFlag(nome);
            if (!HostConexao.isEmpty())
                host = HostConexao;
            else
                HostConexao = host;
            // The balancer's HTTP flag counts only when the channel is first made; later passes
            // keep the channel's own UsaHttp.
            if (!canal_) canal_ = new TOxHttpChannel(this, usaHttp, porta, host);
            canal_->SetRequestTimeout(TimeoutPedidoServidor);
            canal_->Configura(host, porta, canal_->UsaHttp);
            if (FazLogin) login(nome, host, canal_->GetCanal());
            dados_ = std::make_unique<remoting::Client>(canal_->GetCanal());
            break;
        } catch (const remoting::EROException& e) {
            // Clearing the host lets the next attempt take the balancer's selected host again.
            HostConexao.clear();
            if (e.InheritsFrom(QStringLiteral("EROTimeout"))) {
                // Not a second pass after a time-out: the question comes now.
                TentativasConexao = 0;
                throw;
            }
            // The first ordinary failure reconnects the balancer and loops once more. The second
            // resets the counter and raises, either unchanged without FazLogin or as a message
            // naming the server.
            if (TentativasConexao == 0) {
                lb->ProbePending = true;
                lb->Reconnect();
                ++TentativasConexao;
                continue;
            }
            TentativasConexao = 0;
            if (!FazLogin) throw;
            remoting::EROException falha(QStringLiteral("Não foi possível conectar ao server [") + nome +
                                         QStringLiteral("] \r[") + e.Message + QStringLiteral("]\r") +
                                         QStringLiteral("Verificar se o OrvexConnectionManager.exe está ativo."));
            // The reason stays known to the retry whatever the wording.
            e.WriteFields(falha.Fields);
            throw falha;
        }
    }
    TentativasConexao = 0;
}

// Reapplied before each call, so a new TimeoutPedidoServidor reaches channels already open.
void TOxRemoteServer::aplicaTimeout() {
    if (canal_) canal_->SetRequestTimeout(TimeoutPedidoServidor);
}

// Needs a client made by conecta; otherwise it raises a connection error naming the server.
Variant TOxRemoteServer::AS_DataRequest(const String& ProviderName, const Variant& Data) {
    if (!dados_) throw remoting::EROConnectionError(QStringLiteral("O servidor [%1] não está conectado").arg(ServerName));
    aplicaTimeout();
    remoting::Params p;
    p.Add(QStringLiteral("ProviderName"), ProviderName);
    p.Add(QStringLiteral("Data"), Data);
    return dados_->CallResult(QString::fromLatin1(ServicoDados), QStringLiteral("AS_DataRequest"), p).AsVariant();
}

remoting::Params TOxRemoteServer::ChamaServicoDados(const String& Metodo, const remoting::Params& Parametros) {
    if (!dados_) throw remoting::EROConnectionError(QStringLiteral("O servidor [%1] não está conectado").arg(ServerName));
    aplicaTimeout();
    return dados_->Call(QString::fromLatin1(ServicoDados), Metodo, Parametros);
}

// ------------------------------------------------------------- start-up

ToxTimer::ToxTimer(classes::TComponent* AOwner) : TTimer(AOwner) {}

// Clears the global so the idle timer is not reached after it is freed.
ToxTimer::~ToxTimer() {
    if (TimerAtividade == this) TimerAtividade = nullptr;
}

namespace {
bool inicializada = false;
}

// Runs once until FinalizaOxDataAccess clears the flag. The timer is created disabled with a
// one-minute interval and is owned by the application. InicializaOrvexLibrary runs before OxConfig
// is made.
void InicializaOxDataAccess() {
    if (inicializada) return;
    inicializada = true;
    // COM has no meaning here; the remoting types are registered by their unit.
    MinutosKeepAlive = 0;
    KeepAliveDesligado = false;
    if (!TimerAtividade) {
        TimerAtividade = new ToxTimer(Janelas().Aplicacao());
        TimerAtividade->SetEnabled(false);
        TimerAtividade->SetInterval(60000);
        TimerAtividade->OnTimer = &TEventHandleSemAtividade::TimerSemAtividade;
    }
    rtl::NullStrictConvert() = false;
    ModoSemInterface = false;
    ClientId = rtl::Now();
    InicializaOrvexLibrary();  // the shared message's types
    if (!OxConfig) OxConfig = new TOxConfig(nullptr);
    MinutosSemAtividade = 0;
    if (!ServidorRemotoGeral) {
        ServidorRemotoGeral = new TOxRemoteServer(Janelas().Aplicacao());
        ServidorRemotoGeral->ServerName = QStringLiteral("SrvOx2000.DM_Orvex2000_Server");
    }
}

// The server's and the timer's destructors also clear their globals. Resetting the flag lets a
// later InicializaOxDataAccess rebuild everything.
void FinalizaOxDataAccess() {
    delete ServidorRemotoGeral;
    ServidorRemotoGeral = nullptr;
    delete TimerAtividade;
    TimerAtividade = nullptr;
    delete OxConfig;
    OxConfig = nullptr;
    inicializada = false;
}

// ---------------------------------------------- idle timer and keep-alive

void TEventHandleSemAtividade::TimerSemAtividade(classes::TObject*) {
    ++MinutosKeepAlive;
    ++MinutosSemAtividade;
    // Nothing is due until a user is logged in and the idle minutes reach
    // MinutosAvisoSemAtividade.
    if (UsuarioLogado == 0 || MinutosSemAtividade < MinutosAvisoSemAtividade) return;
    // Counted from now even when the notice fails, so a failure is not repeated every minute.
    MinutosSemAtividade = 0;
    // The main window handles the notice when it accepts the message. Otherwise the general server
    // is sent opcode 58.
    if (Janelas().PostaJanelaPrincipal(WM_SEMATIVIDADE, 0, 0)) {
        Janelas().ProcessaMensagens();
    } else if (ServidorRemotoGeral) {
        ChamaServidor(ServidorRemotoGeral, {Variant::Typed(rtl::varByte, 58)});
    }
}

// Returns true only when opcode 55 was sent. Example: MinutosKeepAlive 5 on a connected server
// sends it and resets the count to 0. Counts of 4 or less send nothing, and 120 or more only
// resets the count without sending.
bool EnviaKeepAlive(TOxRemoteServer* Server) {
    if (!Server || !Server->Connected() || KeepAliveDesligado) return false;
    if (MinutosKeepAlive >= 120) {
        MinutosKeepAlive = 0;
        return false;
    }
    if (MinutosKeepAlive <= 4) return false;
    // Counted as sent before it goes: one whose reply was lost is not sent
    // again when the caller repeats its work.
    MinutosKeepAlive = 0;
    ChamaServidor(Server, {Variant::Typed(rtl::varByte, 55)});
    return true;
}

// ------------------------------------------- disconnection and version check

namespace {

// A failure while showing the error is swallowed, so the caller still reaches EncerraPrograma.
void exibeExcecao(const rtl::Exception& E) {
    try {
        Janelas().MostraExcecao(E);
    } catch (...) {
        // The program ends all the same.
    }
}

}  // namespace

// When the main window takes WM_DESCONEXAO, EAbort stops the caller's work and the window handles
// the end. Otherwise E, or a fixed notice when E is null, is shown and the process ends with code
// 1.
void EncerraPorDesconexao(const rtl::Exception* E) {
    if (Janelas().PostaJanelaPrincipal(WM_DESCONEXAO, 1, 0)) {
        throw rtl::EAbort(String());
    }
    if (E) {
        exibeExcecao(*E);
    } else {
        try {
            MostraErro(QStringLiteral("ATENÇÃO!!! Um mecanismo externo desconectou seu usuário.\r\n"
                                      "O SISTEMA SERÁ AGORA ENCERRADO.\r\nInforme o Administrador do Sistema."));
        } catch (...) {
            // The program ends all the same.
        }
    }
    EncerraPrograma(1);
}

// The check matches the class EOxIncompativel, or a message that contains " incompatibilidade "
// with both spaces; either ends the process.
void VerificaIncompatibilidade(const rtl::Exception& E) {
    if (!E.InheritsFrom(QStringLiteral("EOxIncompativel")) && !E.Message.contains(QLatin1String(" incompatibilidade ")))
        return;
    exibeExcecao(EOxIncompativel(E.Message));
    EncerraPrograma(1);
}

// True means send the request again. When AvaliaErroServidor declines, the session is left as it
// is. Otherwise the session is abandoned, and the request is repeated only while concluido is
// false.
bool RepeteAposFalhaServidor(TOxRemoteServer* Server, const rtl::Exception& E, int& Tentativas) {
    VerificaIncompatibilidade(E);
    bool concluido = true;
    if (!AvaliaErroServidor(E, Tentativas, concluido)) return false;
    // No logout over a broken session.
    AbandonaSessao(Server);
    return !concluido;
}

// ------------------------------------------------------------- remote call

namespace {

// Marks a request or reply element as the header of a flattened two-dimensional array.
const char* const kCabecalho = "ArrayMultiDimensional";

// Only a two-dimensional array of Variants whose first dimension is not empty is packed.
bool EhArray2D(const Variant& v) {
    return v.IsArray() && v.DimCount() == 2 && v.ElementType() == rtl::varVariant && v.HighBound(1) >= v.LowBound(1);
}

}  // namespace

// Example: three values with a [0..1, 0..2] array at position 1. Slot 1 becomes
// "ArrayMultiDimensional;3;0,1;0,2", and the six elements follow the three values row by row, from
// index 3 on.
Variant InsereCabecalhoArray(const std::vector<Variant>& Valores, int Posicao) {
    const Variant& a = Valores[static_cast<size_t>(Posicao)];
    const int n = static_cast<int>(Valores.size());
    const int lo1 = a.LowBound(1), hi1 = a.HighBound(1), lo2 = a.LowBound(2), hi2 = a.HighBound(2);
    Variant pedido = Variant::CreateArray(0, n + (hi1 + 1) * (hi2 + 1));
    for (int i = 0; i < n; ++i) pedido[i] = Valores[static_cast<size_t>(i)];
    pedido[Posicao] = QStringLiteral("%1;%2;%3,%4;%5,%6").arg(QString::fromLatin1(kCabecalho)).arg(n).arg(lo1).arg(hi1).arg(lo2).arg(hi2);
    int k = n;
    for (int i = lo1; i <= hi1; ++i)
        for (int j = lo2; j <= hi2; ++j) pedido[k++] = a.At({i, j});
    return pedido;
}

// A reply is unpacked only when its first element is text that contains the tag. Example:
// "ArrayMultiDimensional;1,2;0,1" builds a [1..2, 0..1] array from the next four elements. Any
// other reply comes back unchanged.
Variant ReconstroiResposta(const Variant& Resposta) {
    if (!Resposta.IsArray() || Resposta.DimCount() != 1 || Resposta.Count() < 1) return Resposta;
    const int base = Resposta.LowBound();
    const Variant& cabeca = Resposta[base];
    if (!(cabeca.VarType() == rtl::varUString || cabeca.VarType() == rtl::varString || cabeca.VarType() == rtl::varOleStr))
        return Resposta;
    const String texto = cabeca.AsString();
    if (!texto.contains(QLatin1String(kCabecalho))) return Resposta;
    const QStringList partes = texto.split(QLatin1Char(';'));
    // Fewer than three parts, or bounds that are not pairs, raise EConvertError.
    if (partes.size() < 3) throw rtl::EConvertError(QStringLiteral("'%1' não é um cabeçalho de matriz válido").arg(texto));
    const QStringList d1 = partes[1].split(QLatin1Char(',')), d2 = partes[2].split(QLatin1Char(','));
    if (d1.size() != 2 || d2.size() != 2)
        throw rtl::EConvertError(QStringLiteral("'%1' não é um cabeçalho de matriz válido").arg(texto));
    const int lo1 = rtl::StrToInt(d1[0]), hi1 = rtl::StrToInt(d1[1]);
    const int lo2 = rtl::StrToInt(d2[0]), hi2 = rtl::StrToInt(d2[1]);
    Variant r = Variant::CreateArray({{lo1, hi1}, {lo2, hi2}});
    int k = base + 1;
    // When the reply runs out of elements, the remaining cells are left unset.
    for (int i = lo1; i <= hi1; ++i)
        for (int j = lo2; j <= hi2; ++j, ++k)
            if (k <= Resposta.HighBound()) r.At({i, j}) = Resposta[k];
    return r;
}

// The opcode is the first value when it is a scalar that is not empty. A non-numeric one leaves
// -1, which then meets OpcodeRepetivel like any other opcode.
Variant ChamaServidor(TOxRemoteServer* Server, const std::vector<Variant>& Valores) {
    int opcode = -1;
    try {
        if (!Valores.empty() && !Valores[0].IsArray() && !Valores[0].IsEmptyOrNull()) opcode = Valores[0].AsInteger();
    } catch (const rtl::Exception&) {
        // Not a number: no opcode that may be sent twice.
    }
    int tentativas = 0;
    while (true) {
        bool enviado = false;
        try {
            // A failure here, before enviado is set, means the request never left, such as a lost
            // login reply.
            Server->SetConnected(true);
            Variant pedido;
            // Only the first two-dimensional array is packed; without one the values go as a plain
            // array in their order.
            for (size_t i = 0; i < Valores.size(); ++i)
                if (EhArray2D(Valores[i])) {
                    pedido = InsereCabecalhoArray(Valores, static_cast<int>(i));
                    break;
                }
            if (pedido.IsEmpty()) {
                pedido = Variant::CreateArray(0, static_cast<int>(Valores.size()) - 1);
                for (size_t i = 0; i < Valores.size(); ++i) pedido[static_cast<int>(i)] = Valores[i];
            }
            enviado = true;
            return ReconstroiResposta(Server->AS_DataRequest(String(), pedido));
        } catch (const rtl::Exception& e) {
            // A request that went out may have run, or may still run: only a
            // read is sent again. A lost login reply leaves the request unsent.
            if (enviado && PodeTerExecutado(e) && !OpcodeRepetivel(opcode)) {
                AbandonaSessao(Server);
                throw EOxDesfechoIncerto(MensagemPedidoIncerto(e.Message));
            }
            // Here the request was unsent, its opcode repeatable, or PodeTerExecutado said it
            // cannot have run. Such an error is judged as EOxNaoExecutado, while the original
            // exception is the one raised when no repeat follows.
            if (remoting::RequestMayHaveRun(e)) {
                if (!RepeteAposFalhaServidor(Server, EOxNaoExecutado(e.Message), tentativas)) throw;
                continue;
            }
            if (!RepeteAposFalhaServidor(Server, e, tentativas)) throw;  // a finished request is never an empty success
        }
    }
}
