#include "StandinCommon.h"
#include "MensagensStandins.h"

#include <chrono>
#include <thread>

namespace standins {

// The callback runs even when storing is off. When storing, the oldest entry is dropped once more
// than MaxEntradas are held, so the log keeps the latest calls.
void CallLog::Add(const String& peer, const String& metodo, const remoting::Params& parametros) {
    std::lock_guard<std::mutex> g(lock_);
    if (eco_) eco_(peer, metodo, parametros);
    if (!guarda_) return;
    entries_.push_back(Chamada{peer, metodo, parametros});
    if (entries_.size() > MaxEntradas) entries_.pop_front();
}

void CallLog::SetEco(Eco eco, bool guarda) {
    std::lock_guard<std::mutex> g(lock_);
    eco_ = std::move(eco);
    guarda_ = guarda;
}

// Copies under the lock so that Resumo and Of can iterate without holding it.
std::vector<Chamada> CallLog::Entries() const {
    std::lock_guard<std::mutex> g(lock_);
    return {entries_.begin(), entries_.end()};
}

QStringList CallLog::Resumo() const {
    QStringList l;
    for (const auto& c : Entries()) l << c.Peer + QLatin1Char(':') + c.Metodo;
    return l;
}

// Entries are logged by antes under the "service.method" name, so the argument must have that full
// form to match them.
std::vector<Chamada> CallLog::Of(const String& metodo) const {
    std::vector<Chamada> r;
    for (const auto& c : Entries())
        if (c.Metodo.compare(metodo, Qt::CaseInsensitive) == 0) r.push_back(c);
    return r;
}

void CallLog::Clear() {
    std::lock_guard<std::mutex> g(lock_);
    entries_.clear();
}

Falha Falha::Conexao(const String& texto) { return Falha{.Classe = QStringLiteral("EROException"), .Mensagem = texto}; }
Falha Falha::ServidorReiniciado() {
    return Falha{.Classe = QStringLiteral("EROException"), .Mensagem = QStringLiteral("Session expired: SERVER WAS RESET")};
}
Falha Falha::ErroAplicacao(const String& texto) { return Falha{.Classe = QStringLiteral("Exception"), .Mensagem = texto}; }
Falha Falha::VersaoIncompativel() {
    return Falha{.Classe = QStringLiteral("EOxIncompativel"),
                 .Mensagem = QStringLiteral("Versão do cliente com incompatibilidade com a versão do servidor")};
}
// Puts the code and the text into Campos as well as the message.
Falha Falha::OxRO(int codigo, const String& texto) {
    return Falha{.Classe = QStringLiteral("EOxROException"), .Mensagem = texto,
                 .Campos = {{QStringLiteral("ErrorCode"), Variant(codigo)}, {QStringLiteral("ErrorMessage"), Variant(texto)}}};
}

// Leaves Classe and Mensagem empty, so only the connection drop applies.
Falha Falha::Derrubada(const String& metodo, Falha::Queda quando) {
    Falha f;
    f.SoMetodo = metodo;
    f.Derruba = quando;
    return f;
}

Falha Falha::ReiniciadoAposExecutar(const String& metodo) {
    Falha f = ServidorReiniciado();
    f.SoMetodo = metodo;
    f.DepoisDeExecutar = true;
    return f;
}

Standin::Standin(String nome, std::shared_ptr<CallLog> log)
    : nome_(std::move(nome)), log_(log ? std::move(log) : std::make_shared<CallLog>()) {}

Standin::~Standin() { Para(); }

// Each copy is used up by one matching call: vezes = 3 fails the next three matching calls.
void Standin::InjetaFalha(const Falha& f, int vezes) {
    std::lock_guard<std::mutex> g(falhasLock_);
    for (int i = 0; i < vezes; ++i) falhas_.push_back(f);
}

void Standin::SetAtraso(int ms) {
    std::lock_guard<std::mutex> g(falhasLock_);
    atrasoMs_ = ms;
}

// Any running server is stopped first. The return value is the port the new server reports, not
// the argument.
int Standin::IniciaTcp(const String& host, int porta) {
    Para();
    server_ = std::make_unique<remoting::TcpServer>(dispatcher_);
    server_->Start(host, porta);
    return server_->Port();
}

int Standin::IniciaHttp(const String& host, int porta) {
    Para();
    server_ = std::make_unique<remoting::HttpServer>(dispatcher_);
    server_->Start(host, porta);
    return server_->Port();
}

int Standin::Porta() const { return server_ ? server_->Port() : 0; }

void Standin::Para() {
    if (server_) server_->Stop();
    server_.reset();
}

void Standin::DerrubaConexoes() {
    if (server_) server_->DropConnections();
}

// Swaps the queue out under the lock so the handlers run without it. Calls queued while they run
// wait for the next call here.
int Standin::ExecutaAtrasados() {
    std::vector<std::function<void()>> fila;
    {
        std::lock_guard<std::mutex> g(atrasadosLock_);
        fila.swap(atrasados_);
    }
    for (auto& f : fila) {
        try {
            f();
        } catch (...) {
            // Nobody waits for its answer: a failure only means it did not commit.
        }
    }
    return static_cast<int>(fila.size());
}

void Standin::ExecutaDeOutroUsuario(const String&) {
    throw remoting::EROException(mensagens::Texto(mensagens::kSemDadosOutroUsuario));
}

void Standin::Registra(const String& servico, const String& metodo, remoting::MethodHandler h) {
    const String nome = servico + QLatin1Char('.') + metodo;
    dispatcher_.Register(servico, metodo, [this, nome, metodo, h](const remoting::Params& in, remoting::Params& out) {
        const std::optional<Falha> falha = antes(nome, metodo, in);
        if (!falha) {
            h(in, out);
            return;
        }
        auto outroUsuario = [&] {
            if (!falha->SqlDeOutroUsuario.isEmpty()) ExecutaDeOutroUsuario(falha->SqlDeOutroUsuario);
        };
        switch (falha->Derruba) {
        case Falha::Queda::AntesDeExecutar:
            outroUsuario();
            throw remoting::DropConnection{};
        // The handler and a copy of its input are queued, and its output is thrown away. It runs
        // only when ExecutaAtrasados is called.
        case Falha::Queda::Tarde: {
            std::lock_guard<std::mutex> g(atrasadosLock_);
            atrasados_.push_back([h, in] {
                remoting::Params semResposta;
                h(in, semResposta);
            });
        }
            outroUsuario();
            throw remoting::DropConnection{};
        // The handler runs and may commit, but the client gets a dropped connection instead of the
        // answer.
        case Falha::Queda::DepoisDeExecutar:
            h(in, out);
            outroUsuario();
            throw remoting::DropConnection{};
        case Falha::Queda::Nenhuma:
            break;
        }
        // With no drop, the injected exception is thrown, after the handler has run when
        // DepoisDeExecutar is set (ReiniciadoAposExecutar).
        if (falha->DepoisDeExecutar) h(in, out);
        outroUsuario();
        throw FalhaInjetada(falha->Classe, falha->Mensagem, falha->Campos);
    });
}

std::optional<Falha> Standin::antes(const String& nome, const String& metodo, const remoting::Params& in) {
    log_->Add(nome_, nome, in);
    int atraso = 0;
    std::optional<Falha> falha;
    {
        std::lock_guard<std::mutex> g(falhasLock_);
        atraso = atrasoMs_;
        // Takes the first match in queue order and removes it. An empty SoMetodo matches any call.
        // A non-empty one matches either the bare method or the "service.method" name.
        for (auto it = falhas_.begin(); it != falhas_.end(); ++it) {
            if (it->SoMetodo.isEmpty() || it->SoMetodo.compare(metodo, Qt::CaseInsensitive) == 0 ||
                it->SoMetodo.compare(nome, Qt::CaseInsensitive) == 0) {
                falha = *it;
                falhas_.erase(it);
                break;
            }
        }
    }
    // The delay is applied outside the lock, to every call whether or not a failure matched.
    if (atraso > 0) std::this_thread::sleep_for(std::chrono::milliseconds(atraso));
    return falha;
}

}  // namespace standins
