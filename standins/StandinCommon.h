// What the test peers share: the log of every request they receive, failures
// injected by tests, and hosting a dispatcher on loopback TCP or HTTP.
#pragma once

#include "remoting/Dispatcher.h"
#include "remoting/Servers.h"

#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <vector>

namespace standins {

using rtl::String;
using rtl::Variant;

// One request as a peer received it.
struct Chamada {
    String Peer;    // which stand-in answered
    String Metodo;  // "Service.Method"
    remoting::Params Parametros;
};

// Shared by several peers so a test can assert the order across them. Only the
// latest calls are kept: a stand-in left running would otherwise hold every
// request it ever served.
class CallLog {
public:
    static constexpr size_t MaxEntradas = 10000;
    // A request as it comes, before it runs.
    void Add(const String& peer, const String& metodo, const remoting::Params& parametros);
    std::vector<Chamada> Entries() const;
    // "Peer:Service.Method" for every entry, in order.
    QStringList Resumo() const;
    // Entries of one method ("Service.Method", case ignored).
    std::vector<Chamada> Of(const String& metodo) const;
    void Clear();
    // Called with every request as it is added, in order (the stand-ins
    // program prints them). guarda false: the requests are only echoed, not
    // kept, where nothing reads them back.
    using Eco = std::function<void(const String& peer, const String& metodo, const remoting::Params& parametros)>;
    void SetEco(Eco eco, bool guarda = true);

private:
    mutable std::mutex lock_;
    std::deque<Chamada> entries_;
    Eco eco_;
    bool guarda_ = true;
};

// A failure sent under any class name with any fields, as the real servers do.
class FalhaInjetada : public remoting::EROException {
public:
    FalhaInjetada(const String& classe, const String& mensagem, remoting::FieldList campos = {})
        : EROException(mensagem), Classe(classe) {
        Fields = std::move(campos);
    }
    String ClassName() const override { return Classe; }
    String Classe;
};

// The failures a test can queue for a peer.
struct Falha {
    String Classe = QStringLiteral("Exception");
    String Mensagem{};
    remoting::FieldList Campos{};
    String SoMetodo{};  // empty: the next request of any method; else only that method
    // Instead of an exception, the connection closes without a reply: before
    // the request runs, after it ran (and committed), or before it runs while
    // the request is kept to run later, after the client gave up
    // (ExecutaAtrasados), as a server thread that goes on does.
    enum class Queda { Nenhuma, AntesDeExecutar, DepoisDeExecutar, Tarde };
    Queda Derruba = Queda::Nenhuma;
    // The failure is answered after the request ran (and committed).
    bool DepoisDeExecutar = false;
    // Run on the peer's database at the drop or the failure, as another
    // user's change that lands before the client can read anything back.
    String SqlDeOutroUsuario{};

    static Falha Conexao(const String& texto = QStringLiteral("Falha de comunicação com o servidor remoto"));
    static Falha ServidorReiniciado();  // "SERVER WAS RESET"
    static Falha ErroAplicacao(const String& texto = QStringLiteral("ORA-20199: Registro bloqueado"));
    static Falha VersaoIncompativel();
    static Falha OxRO(int codigo, const String& texto);  // class EOxROException with its fields
    static Falha Derrubada(const String& metodo, Queda quando);
    // The request runs, then "SERVER WAS RESET" is answered.
    static Falha ReiniciadoAposExecutar(const String& metodo);
};

// Base of the peers: a dispatcher, the log, queued failures, optional hosting.
class Standin {
public:
    Standin(String nome, std::shared_ptr<CallLog> log);
    // Derived peers stop the server in their own destructor (Para), so no
    // request runs on their state while it is destroyed.
    virtual ~Standin();

    remoting::Dispatcher& GetDispatcher() { return dispatcher_; }
    CallLog& Log() { return *log_; }
    const String& Nome() const { return nome_; }

    // Queues a failure for the next matching request (count times).
    void InjetaFalha(const Falha& f, int vezes = 1);
    // Milliseconds every request waits before it is answered (time-out tests).
    void SetAtraso(int ms);

    // Hosts the dispatcher on the given port (0: any free port); returns the port.
    int IniciaTcp(const String& host = QStringLiteral("127.0.0.1"), int porta = 0);
    int IniciaHttp(const String& host = QStringLiteral("127.0.0.1"), int porta = 0);
    int Porta() const;
    void Para();
    // Closes open connections (a dropped link); the server keeps listening.
    void DerrubaConexoes();
    // Runs the requests kept by a Tarde drop, in arrival order; returns how
    // many ran (a request that fails counts too: it ran).
    int ExecutaAtrasados();

protected:
    // Registers a method whose requests are logged and may fail on demand.
    void Registra(const String& servico, const String& metodo, remoting::MethodHandler h);
    // Runs another user's statement on the peer's data (Falha::SqlDeOutroUsuario).
    virtual void ExecutaDeOutroUsuario(const String& sql);
    mutable std::mutex lock_;  // guards the state of the derived peers

private:
    // Logs the request ("Service.Method") and takes its queued failure, if any.
    std::optional<Falha> antes(const String& nome, const String& metodo, const remoting::Params& in);
    std::mutex atrasadosLock_;
    std::vector<std::function<void()>> atrasados_;
    String nome_;
    std::shared_ptr<CallLog> log_;
    remoting::Dispatcher dispatcher_;
    std::unique_ptr<remoting::Server> server_;
    std::mutex falhasLock_;
    std::deque<Falha> falhas_;
    int atrasoMs_ = 0;
};

}  // namespace standins
