// Servers that host a dispatcher on a thread of their own: length-prefixed
// TCP frames, or HTTP/1.1 POST to /bin. One thread per connection, at most
// MaxConnections of them: further clients wait in the listen queue until one
// ends. A connection that sends nothing for IdleTimeoutMs is closed; bodies
// are read as they arrive, so memory follows the bytes received.
#pragma once

#include "Dispatcher.h"
#include "Socket.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace remoting {

class Server {
public:
    explicit Server(const Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
    virtual ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds (port 0: any free port) and starts accepting; raises EROConnectionError.
    void Start(const String& host = QStringLiteral("127.0.0.1"), int port = 0);
    int Port() const { return listener_.Port(); }
    bool Active() const { return acceptThread_.joinable(); }
    // Closes the listener and every connection, and waits for handlers to end.
    void Stop();
    // Closes the open connections and waits for their threads; the server keeps listening.
    void DropConnections();
    // Connections being served now.
    size_t ConnectionCount();

    // Set before Start.
    size_t MaxConnections = 64;
    int IdleTimeoutMs = 120000;
    // The whole body of one request must arrive within this, however steadily
    // its bytes trickle in (as the head must within IdleTimeoutMs); else the
    // connection is closed.
    int BodyTimeoutMs = 120000;

protected:
    // Serves one connection until it closes or is shut down (Stop,
    // DropConnections); wakeFd, once set, also ends a wait to write.
    virtual void serve(net::Socket& s, int wakeFd) = 0;
    const Dispatcher& dispatcher_;

private:
    struct Connection {
        net::Socket socket;
        std::thread thread;
        bool done = false;
    };
    void acceptLoop();
    void reap(bool all);

    net::Listener listener_;
    net::WakeEvent stop_;
    std::thread acceptThread_;
    std::mutex lock_;
    std::condition_variable slotFree_;
    bool stopping_ = false;
    std::list<std::shared_ptr<Connection>> connections_;
};

class TcpServer : public Server {
public:
    using Server::Server;
    ~TcpServer() override { Stop(); }

protected:
    void serve(net::Socket& s, int wakeFd) override;
};

class HttpServer : public Server {
public:
    using Server::Server;
    ~HttpServer() override { Stop(); }

protected:
    void serve(net::Socket& s, int wakeFd) override;
};

}  // namespace remoting
