// What the servers bound: header syntax, silent peers, the number of
// connections served at once, and running out of file descriptors.
#include "remoting/Channels.h"
#include "remoting/Client.h"
#include "remoting/Servers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace remoting;

namespace {

const QString kService = QStringLiteral("TestService");
const QString kHost = QStringLiteral("127.0.0.1");
// Only a bound for a test that fails; a passing test never waits this long.
const net::Deadline guard() { return net::Deadline::After(10000); }

class ServerLimits : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher.Register(kService, QStringLiteral("Echo"), [this](const Params& in, Params& out) {
            ++calls;
            out.SetResult(in[QStringLiteral("Value")]);
        });
    }
    static std::string status(net::Socket& s) {
        std::string line;
        EXPECT_EQ(s.ReadLine(line, 1000, guard()), net::IoResult::Ok);
        return line;
    }
    static int echo(int port, int value) {
        Client c(std::make_shared<TcpChannel>(kHost, port));
        return c.CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(value)}}).AsVariant().AsInteger();
    }
    Dispatcher dispatcher;
    std::atomic<int> calls{0};
};

}  // namespace

TEST_F(ServerLimits, ALengthThatIsNotADecimalNumberIsRefused) {
    HttpServer http(dispatcher);
    http.Start();
    for (const char* header : {"Content-Length: abc", "Content-Length: -5", "Content-Length: 5x",
                               "Content-Length: 5\r\nContent-Length: 6"}) {
        SCOPED_TRACE(header);
        net::Socket s = net::Socket::Connect(kHost, http.Port(), 1000);
        ASSERT_EQ(s.WriteAll(std::string("POST /bin HTTP/1.1\r\nHost: x\r\n") + header + "\r\n\r\nhello", guard()), net::IoResult::Ok);
        EXPECT_EQ(status(s), "HTTP/1.1 400 Bad Request");
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(ServerLimits, TheClientRefusesAReplyWithoutADecimalLength) {
    // A peer that answers any request with a length that is not a number.
    net::Listener l;
    l.Bind(kHost, 0);
    net::WakeEvent never;
    std::thread peer([&] {
        net::Socket s = l.Accept(never.Fd());
        std::string line;
        while (s.ReadLine(line, 8192, guard()) == net::IoResult::Ok && !line.empty()) {
        }
        char body;
        s.ReadExact(&body, 1, guard());  // read whole, so closing sends no reset
        s.WriteAll(std::string("HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n"), guard());
    });
    HttpChannel channel(QStringLiteral("http://127.0.0.1:%1/bin").arg(l.Port()));
    try {
        channel.Exchange("x");
        ADD_FAILURE() << "no exception";
    } catch (const EROProtocolError& e) {
        EXPECT_TRUE(e.Message.endsWith(QStringLiteral("Content-Length inválido"))) << e.Message.toStdString();
    }
    peer.join();
}

TEST_F(ServerLimits, ASilentConnectionIsClosedPastTheIdleTimeOut) {
    TcpServer tcp(dispatcher);
    HttpServer http(dispatcher);
    tcp.IdleTimeoutMs = http.IdleTimeoutMs = 100;
    tcp.Start();
    http.Start();
    struct Case {
        const char* name;
        Server* server;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {"tcp, nothing sent", &tcp, ""},
        {"tcp, a 50 MB frame announced and 3 bytes sent", &tcp, std::string("\x03\x20\x00\x00", 4) + "abc"},
        {"http, half a head", &http, "POST /bin HTTP/1.1\r\nHost: x\r\n"},
        {"http, a body announced and not sent", &http, "POST /bin HTTP/1.1\r\nContent-Length: 52428800\r\n\r\nabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net::Socket s = net::Socket::Connect(kHost, c.server->Port(), 1000);
        ASSERT_EQ(s.WriteAll(c.sent, guard()), net::IoResult::Ok);
        char b;
        EXPECT_EQ(s.ReadExact(&b, 1, guard()), net::IoResult::Closed);
    }
    // A connection in use is served as before.
    EXPECT_EQ(echo(tcp.Port(), 4), 4);
}

TEST_F(ServerLimits, ConnectionsBeyondTheLimitWaitForAFreeThread) {
    TcpServer tcp(dispatcher);
    tcp.MaxConnections = 2;
    tcp.Start();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 2; ++i) {
        clients.push_back(std::make_unique<Client>(std::make_shared<TcpChannel>(kHost, tcp.Port())));
        EXPECT_EQ(clients.back()->CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(i)}}).AsVariant().AsInteger(), i);
    }
    // Twenty more idle clients: no more threads than the limit.
    std::vector<net::Socket> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(net::Socket::Connect(kHost, tcp.Port(), 1000));
    EXPECT_LE(tcp.ConnectionCount(), 2u);
    // A third caller is served once one of the first two has gone.
    std::atomic<int> third{-1};
    std::thread t([&] { third = echo(tcp.Port(), 3); });
    EXPECT_LE(tcp.ConnectionCount(), 2u);
    idle.clear();
    clients.clear();
    t.join();
    EXPECT_EQ(third, 3);
    EXPECT_LE(tcp.ConnectionCount(), 2u);
}

TEST_F(ServerLimits, OutOfDescriptorsAWaitingClientIsTurnedAwayAndTheServerGoesOn) {
    TcpServer tcp(dispatcher);
    tcp.Start();
    // The client's descriptor exists before the limit is lowered.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(lowestFree);  // no descriptor number is free below this
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(tcp.Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int rc = ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Turned away: the connection ends (a server that kept retrying accept
    // would leave it hanging until the guard).
    timeval tv{10, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char b;
    const ssize_t n = rc == 0 ? ::recv(client, &b, 1, 0) : 0;
    const int err = errno;
    ::setrlimit(RLIMIT_NOFILE, &old);
    ::close(client);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(n == 0 || (n < 0 && err == ECONNRESET)) << "recv " << n << " errno " << err;
    // With descriptors back, the server serves again.
    EXPECT_EQ(echo(tcp.Port(), 5), 5);
}
