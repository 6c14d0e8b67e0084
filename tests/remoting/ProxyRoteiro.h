// A scripted peer on loopback TCP between a client and a real server. It
// passes the bytes both ways; after a request holding a marker text it either
// drops the connection as the server's reply begins (the server ran the
// request, the client gets no byte of the reply) or holds the reply back (a
// stalled server). Plain POSIX sockets, so it shares no code with the layer
// it tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace remoting_test {

class ProxyRoteiro {
public:
    enum class Acao { Derruba, Segura };

    explicit ProxyRoteiro(int portaServidor) : destino_(portaServidor) {
        if (::pipe(parar_) != 0) throw std::runtime_error("pipe");
        escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = endereco(0);
        if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta_, 16) != 0)
            throw std::runtime_error("proxy listen");
        socklen_t n = sizeof a;
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        aceita_ = std::thread([this] { aceita(); });
    }
    ~ProxyRoteiro() {
        [[maybe_unused]] auto n = ::write(parar_[1], "x", 1);
        aceita_.join();
        for (auto& t : ligacoes_) t.join();
        ::close(escuta_);
        ::close(parar_[0]);
        ::close(parar_[1]);
    }
    int Porta() const { return porta_; }

    // The next `vezes` requests whose bytes contain `marca` meet `acao`.
    void Roteiro(const std::string& marca, Acao acao, int vezes = 1) {
        std::lock_guard<std::mutex> g(lock_);
        for (int i = 0; i < vezes; ++i) roteiro_.push_back({marca, acao});
    }
    // Replies dropped or held so far.
    int Aplicados() const { return aplicados_; }

private:
    struct Passo {
        std::string marca;
        Acao acao;
    };
    static sockaddr_in endereco(int porta) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(porta));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    void aceita() {
        for (;;) {
            pollfd f[2] = {{escuta_, POLLIN, 0}, {parar_[0], POLLIN, 0}};
            if (::poll(f, 2, -1) < 0 || (f[1].revents & POLLIN)) return;
            const int c = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            ligacoes_.emplace_back([this, c] { liga(c); });
        }
    }
    // One client connection and its own connection to the server.
    void liga(int cliente) {
        const int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = endereco(destino_);
        if (servidor < 0 || ::connect(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(cliente);
            if (servidor >= 0) ::close(servidor);
            return;
        }
        std::string pedido;  // the bytes of the request under way
        bool armado = false;
        Acao acao = Acao::Derruba;
        bool segurando = false;
        char buf[65536];
        for (;;) {
            pollfd f[3] = {{cliente, POLLIN, 0}, {segurando ? -1 : servidor, POLLIN, 0}, {parar_[0], POLLIN, 0}};
            if (::poll(f, 3, -1) < 0 || (f[2].revents & POLLIN)) break;
            if (f[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(cliente, buf, sizeof buf, 0);
                if (n <= 0) break;
                pedido.append(buf, static_cast<size_t>(n));
                if (!armado) {
                    std::lock_guard<std::mutex> g(lock_);
                    if (!roteiro_.empty() && pedido.find(roteiro_.front().marca) != std::string::npos) {
                        armado = true;
                        acao = roteiro_.front().acao;
                        roteiro_.pop_front();
                    }
                }
                if (::send(servidor, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
            }
            if (f[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (armado) {
                    // The reply begins: the server has run the request.
                    ++aplicados_;
                    if (acao == Acao::Derruba) break;
                    segurando = true;  // nothing more reaches the client
                    continue;
                }
                const ssize_t n = ::recv(servidor, buf, sizeof buf, 0);
                if (n <= 0) break;
                pedido.clear();
                if (::send(cliente, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
            }
        }
        ::close(cliente);
        ::close(servidor);
    }

    int destino_;
    int porta_ = 0;
    int escuta_ = -1;
    int parar_[2] = {-1, -1};
    std::thread aceita_;
    std::list<std::thread> ligacoes_;
    std::mutex lock_;
    std::deque<Passo> roteiro_;
    std::atomic<int> aplicados_{0};
};

}  // namespace remoting_test
