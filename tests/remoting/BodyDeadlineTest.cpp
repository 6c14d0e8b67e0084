// A request body must arrive whole within the body deadline: a client that
// keeps a connection by sending a byte now and then, each within the idle
// time-out, is dropped all the same, and so stops holding a server thread.
#include "remoting/Servers.h"

#include <gtest/gtest.h>

using namespace remoting;

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

// Feeds `corpo` one byte at a time, each after waiting up to `intervaloMs`
// for the server to close; answers whether the server closed the connection
// before the body was all sent.
bool FechouNoMeio(int porta, const std::string& cabeca, const std::string& corpo, int intervaloMs) {
    net::Socket s = net::Socket::Connect(kHost, porta, 1000);
    if (s.WriteAll(cabeca, net::Deadline::After(1000)) != net::IoResult::Ok) return true;
    for (char c : corpo) {
        char b;
        const net::IoResult r = s.ReadExact(&b, 1, net::Deadline::After(intervaloMs));
        if (r == net::IoResult::Closed || r == net::IoResult::Failed) return true;
        if (s.WriteAll(std::string(1, c), net::Deadline::After(1000)) != net::IoResult::Ok) return true;
    }
    return false;
}

TEST(BodyDeadline, ATricklingBodyIsDroppedAtTheDeadlineThoughEachByteComesInTime) {
    Dispatcher dispatcher;
    TcpServer tcp(dispatcher);
    HttpServer http(dispatcher);
    // Bytes come every 40 ms, well within the idle time-out; the body would
    // take 4 s, far past the deadline.
    tcp.IdleTimeoutMs = http.IdleTimeoutMs = 5000;
    tcp.BodyTimeoutMs = http.BodyTimeoutMs = 300;
    tcp.Start();
    http.Start();
    const std::string corpo(100, 'x');
    EXPECT_TRUE(FechouNoMeio(tcp.Port(), std::string("\x00\x00\x00\x64", 4), corpo, 40)) << "tcp";
    EXPECT_TRUE(FechouNoMeio(http.Port(), "POST /bin HTTP/1.1\r\nContent-Length: 100\r\n\r\n", corpo, 40)) << "http";
}

}  // namespace
