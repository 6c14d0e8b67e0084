#include "Cases.h"
#include "ChamadasDoSistema.h"
#include "ProxyRoteiro.h"

#include "remoting/Client.h"
#include "remoting/Servers.h"

#include <chrono>
#include <functional>
#include <condition_variable>
#include <ctime>
#include <mutex>

using namespace remoting;
using namespace remoting_test;

namespace {

// A registered exception class with fields of its own, as a framework would declare one.
class ETestWireError : public EROException {
public:
    using EROException::EROException;
    ETestWireError(const String& msg, const String& errorMessage, int errorCode)
        : EROException(msg), ErrorMessage(errorMessage), ErrorCode(errorCode) {}
    String ClassName() const override { return QStringLiteral("ETestWireError"); }
    String ErrorMessage;
    int ErrorCode = 0;
    void WriteFields(FieldList& out) const override {
        out = {{QStringLiteral("ErrorCode"), Variant(ErrorCode)}, {QStringLiteral("ErrorMessage"), Variant(ErrorMessage)}};
    }
    void ReadFields(const FieldList& in) override {
        EROException::ReadFields(in);
        ErrorCode = Field(QStringLiteral("ErrorCode")).AsInteger();
        ErrorMessage = Field(QStringLiteral("ErrorMessage")).AsString();
    }
};

// A gate the test opens; a handler waiting on it is a server that does not answer.
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait_for(l, std::chrono::seconds(10), [this] { return open_; });  // bound in case a test fails
    }
    void Open() {
        std::lock_guard<std::mutex> l(m_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

enum class Transport { Local, Tcp, Http };

void PrintTo(Transport t, std::ostream* os) {
    *os << (t == Transport::Local ? "Local" : t == Transport::Tcp ? "Tcp" : "Http");
}

const QString kService = QStringLiteral("TestService");

}  // namespace

class RemotingChannel : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override {
        RegisterStructType(QStringLiteral("TVariaveisStruct"),
                           {{QStringLiteral("Nome"), QStringLiteral("String")}, {QStringLiteral("Valor"), QStringLiteral("Variant")}});
        RegisterArrayType(QStringLiteral("TVariaveisStructArray"), QStringLiteral("TVariaveisStruct"));
        RegisterExceptionClass<ETestWireError>();

        dispatcher.Register(kService, QStringLiteral("Echo"), [this](const Params& in, Params& out) {
            ++calls;
            out.SetResult(in[QStringLiteral("Value")]);
            if (const Param* p = in.Find(QStringLiteral("Counter"))) out.Add(p->Name, p->Val.AsVariant().AsInteger() + 1, ParamFlag::InOut);
        });
        dispatcher.Register(
            QStringLiteral("LoginService"), QStringLiteral("Login"),
            [](const Params& in, Params& out) {
                const Value& vars = in[QStringLiteral("pVariaveis")];
                QStringList names;
                for (const auto& item : vars.Items()) names << item.Field(QStringLiteral("Nome")).AsVariant().AsString();
                out.SetResult(QStringLiteral("%1:%2").arg(in[QStringLiteral("pUserName")].AsVariant().AsString(), names.join(',')));
            },
            {{QStringLiteral("pUserId"), ParamFlag::In, QStringLiteral("Integer")},
             {QStringLiteral("pUserName"), ParamFlag::In, QStringLiteral("String")},
             {QStringLiteral("pVariaveis"), ParamFlag::In, QStringLiteral("TVariaveisStructArray")}});
        dispatcher.Register(kService, QStringLiteral("Raise"), [](const Params& in, Params&) {
            const String kind = in[QStringLiteral("Kind")].AsVariant().AsString();
            if (kind == QLatin1String("registered")) throw ETestWireError(QStringLiteral("Falha X"), QStringLiteral("detalhe"), 42);
            if (kind == QLatin1String("convert")) throw rtl::EConvertError(QStringLiteral("'abc' is not a valid integer value"));
            throw std::runtime_error("plain failure");
        });
        dispatcher.Register(kService, QStringLiteral("Hang"), [this](const Params&, Params& out) {
            gate.Wait();
            out.SetResult(true);
        });
        dispatcher.Register(kService, QStringLiteral("Drop"), [this](const Params&, Params&) {
            ++calls;
            throw DropConnection{};
        });
        dispatcher.Register(kService, QStringLiteral("Big"), [](const Params& in, Params& out) {
            out.SetResult(QString(in[QStringLiteral("Size")].AsVariant().AsInteger(), QLatin1Char('x')));
        });

        switch (GetParam()) {
        case Transport::Local:
            channel = std::make_shared<LocalChannel>(dispatcher);
            break;
        case Transport::Tcp:
            server = std::make_unique<TcpServer>(dispatcher);
            server->Start();
            channel = std::make_shared<TcpChannel>(QStringLiteral("127.0.0.1"), server->Port());
            break;
        case Transport::Http:
            server = std::make_unique<HttpServer>(dispatcher);
            server->Start();
            channel = std::make_shared<HttpChannel>(QStringLiteral("http://127.0.0.1:%1/bin").arg(server->Port()));
            break;
        }
        client = std::make_unique<Client>(channel);
    }

    void TearDown() override {
        gate.Open();
        server.reset();
    }

    Dispatcher dispatcher;
    std::unique_ptr<Server> server;
    std::shared_ptr<Channel> channel;
    std::unique_ptr<Client> client;
    Gate gate;
    std::atomic<int> calls{0};
};

// Time-outs, dropped connections and dead ports exist only for the socket channels.
class RemotingNetworkChannel : public RemotingChannel {};

TEST_P(RemotingChannel, EveryVariantKindTravelsBothWays) {
    for (const auto& c : VariantCases()) {
        const Params out = client->Call(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), c.value}});
        ExpectSame(c.value, out.Result().AsVariant(), c.name);
    }
}

// Large arrays go out from their own buffers beside the rest of the reply;
// every byte must arrive in place, whatever the socket takes at a time.
TEST_P(RemotingChannel, ByteArraysOfEverySizeTravelWhole) {
    for (const int size : {0, 1, 4095, 4096, 4097, 5 * 1024 * 1024 + 3}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31) ^ (i >> 8));
        const Params out = client->Call(kService, QStringLiteral("Echo"),
                                        {{QStringLiteral("Value"), Variant::FromBytes(bytes)},
                                         {QStringLiteral("Counter"), Value(size), ParamFlag::InOut}});
        const QByteArray* back = out.Result().AsVariant().PackedBytes();
        ASSERT_NE(back, nullptr) << size;
        EXPECT_TRUE(*back == bytes) << size;
        EXPECT_EQ(out[QStringLiteral("Counter")].AsVariant().AsInteger(), size + 1);
    }
}

TEST_P(RemotingChannel, InOutParametersAndStructArraysTravel) {
    const Params out = client->Call(kService, QStringLiteral("Echo"),
                                    {{QStringLiteral("Value"), Variant()}, {QStringLiteral("Counter"), Value(41), ParamFlag::InOut}});
    EXPECT_EQ(out[QStringLiteral("Counter")].AsVariant().AsInteger(), 42);

    Value vars = Value::Array(QStringLiteral("TVariaveisStructArray"));
    for (const char* name : {"UserId", "ComputerName", "competencia"}) {
        Value& item = vars.Add(Value::Struct(QStringLiteral("TVariaveisStruct")));
        item.Field(QStringLiteral("Nome")) = QString::fromLatin1(name);
    }
    const Params login = {{QStringLiteral("pUserId"), Value(7)},
                          {QStringLiteral("pUserName"), Value(QStringLiteral("ADMIN"))},
                          {QStringLiteral("pPassword"), Value(QStringLiteral("x"))},
                          {QStringLiteral("pVariaveis"), vars}};
    EXPECT_EQ(client->CallResult(QStringLiteral("LoginService"), QStringLiteral("Login"), login).AsVariant().AsString(),
              QStringLiteral("ADMIN:UserId,ComputerName,competencia"));
}

TEST_P(RemotingChannel, ServerExceptionsAreRaisedAgainByClassName) {
    try {
        client->Call(kService, QStringLiteral("Raise"), {{QStringLiteral("Kind"), Value(QStringLiteral("registered"))}});
        FAIL() << "no exception";
    } catch (const ETestWireError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Falha X"));
        EXPECT_EQ(e.ErrorMessage, QStringLiteral("detalhe"));
        EXPECT_EQ(e.ErrorCode, 42);
    }
    // Unregistered classes keep their name; their text survives.
    const std::vector<std::tuple<const char*, QString, QString>> unknown = {
        {"convert", QStringLiteral("EConvertError"), QStringLiteral("'abc' is not a valid integer value")},
        {"plain", QStringLiteral("Exception"), QStringLiteral("plain failure")},
    };
    for (const auto& [kind, className, message] : unknown) {
        try {
            client->Call(kService, QStringLiteral("Raise"), {{QStringLiteral("Kind"), Value(QString::fromLatin1(kind))}});
            FAIL() << kind;
        } catch (const ERORemoteException& e) {
            EXPECT_EQ(e.RemoteClassName, className);
            EXPECT_EQ(e.Message, message);
            EXPECT_TRUE(e.InheritsFrom(QStringLiteral("EROException")));
        }
    }
}

TEST_P(RemotingChannel, CallsTheServerCannotRouteAreRefusedClearly) {
    const std::vector<std::tuple<QString, QString, Params, QString>> cases = {
        {QStringLiteral("NoService"), QStringLiteral("Echo"), {}, QStringLiteral("Serviço \"NoService\" desconhecido")},
        {kService, QStringLiteral("NoMethod"), {}, QStringLiteral("Método \"NoMethod\" do serviço \"TestService\" desconhecido")},
        {QStringLiteral("LoginService"), QStringLiteral("Login"), {{QStringLiteral("pUserId"), Value(1)}},
         QStringLiteral("O parâmetro \"pUserName\" não foi informado na chamada de LoginService.Login")},
        {QStringLiteral("LoginService"), QStringLiteral("Login"),
         {{QStringLiteral("pUserId"), Value(1)}, {QStringLiteral("pUserName"), Value(QStringLiteral("A"))}, {QStringLiteral("pVariaveis"), Value(3)}},
         QStringLiteral("O parâmetro \"pVariaveis\" de LoginService.Login deve ser do tipo TVariaveisStructArray")},
    };
    for (const auto& [service, method, params, message] : cases) {
        try {
            client->Call(service, method, params);
            ADD_FAILURE() << message.toStdString();
        } catch (const EROProtocolError& e) {
            EXPECT_EQ(e.Message, message);
        }
    }
}

TEST_P(RemotingChannel, OversizeMessagesAreRefusedOnBothSides) {
    // Client side: refused before anything is sent.
    channel->Settings.MaxMessageSize = 1000;
    try {
        client->Call(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(QString(2000, QLatin1Char('a')))}});
        FAIL() << "no exception";
    } catch (const EROMessageTooLarge& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Pedido de "))) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.endsWith(QStringLiteral("excede o tamanho máximo de mensagem de 1000 bytes")));
    }
    EXPECT_EQ(calls, 0);
    // A reply over the client's limit.
    EXPECT_THROW(client->Call(kService, QStringLiteral("Big"), {{QStringLiteral("Size"), Value(2000)}}), EROMessageTooLarge);
    channel->Settings.MaxMessageSize = kDefaultMaxMessageSize;

    // Server side: a request over its limit, and a reply it will not send.
    dispatcher.MaxMessageSize = 1000;
    const std::vector<std::pair<Params, std::pair<QString, QString>>> cases = {
        {{{QStringLiteral("Value"), Value(QString(2000, QLatin1Char('a')))}}, {QStringLiteral("Echo"), QStringLiteral("Pedido de ")}},
        {{{QStringLiteral("Size"), Value(2000)}}, {QStringLiteral("Big"), QStringLiteral("Resposta de ")}},
    };
    for (const auto& [params, expect] : cases) {
        try {
            client->Call(kService, expect.first, params);
            ADD_FAILURE() << expect.first.toStdString();
        } catch (const EROMessageTooLarge& e) {
            EXPECT_TRUE(e.Message.startsWith(expect.second)) << e.Message.toStdString();
            EXPECT_TRUE(e.Message.endsWith(QStringLiteral("excede o tamanho máximo de mensagem de 1000 bytes")));
        }
    }
    EXPECT_EQ(calls, 0);
    // The channel is usable afterwards.
    EXPECT_EQ(client->CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(5)}}).AsVariant().AsInteger(), 5);
}

TEST_P(RemotingNetworkChannel, AServerThatNeverAnswersHitsTheRequestTimeout) {
    channel->Settings.RequestTimeoutMs = 150;
    // A second client's connection, answered and then left idle.
    std::shared_ptr<Channel> other;
    if (GetParam() == Transport::Tcp) other = std::make_shared<TcpChannel>(QStringLiteral("127.0.0.1"), server->Port());
    else other = std::make_shared<HttpChannel>(QStringLiteral("http://127.0.0.1:%1/bin").arg(server->Port()));
    EXPECT_EQ(Client(other).CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(7)}}).AsVariant().AsInteger(), 7);
    // Both ends sleep while they wait: the client for its reply, the idle
    // connection's server thread for a request. Either kept awake through the
    // wait would burn a core for all of it.
    const auto processCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    const double cpuBefore = processCpu();
    try {
        client->Call(kService, QStringLiteral("Hang"));
        FAIL() << "no exception";
    } catch (const EROTimeout& e) {
        EXPECT_EQ(e.Message, QStringLiteral("O servidor não respondeu em 150 ms (127.0.0.1:%1)").arg(server->Port()));
    }
    EXPECT_LT(processCpu() - cpuBefore, 75.0) << "ms of CPU while waiting 150 ms for a reply";
    gate.Open();
    // The next call connects again and is answered.
    EXPECT_EQ(client->CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(1)}}).AsVariant().AsInteger(), 1);
}

TEST_P(RemotingNetworkChannel, ADroppedConnectionIsOpenedAgain) {
    EXPECT_EQ(client->CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(1)}}).AsVariant().AsInteger(), 1);
    server->DropConnections();
    EXPECT_EQ(client->CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(2)}}).AsVariant().AsInteger(), 2);
    EXPECT_EQ(calls, 2);
}

// A call on a kept connection asks the system nothing before it sends: its
// send follows the last read of the reply before it.
TEST_P(RemotingNetworkChannel, ACallOnAKeptConnectionSendsWithoutAskingFirst) {
    auto echo = [&](int v) {
        return client->CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(v)}}).AsVariant().AsInteger();
    };
    EXPECT_EQ(echo(0), 0);  // the connection is made and kept
    ChamadasDoSistema chamadas;
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(echo(i), i);
    const std::vector<std::string>& feitas = chamadas.Feitas();
    ASSERT_FALSE(feitas.empty());
    EXPECT_EQ(feitas.front(), "sendmsg");
    int envios = 0;
    for (size_t k = 0; k < feitas.size(); ++k) {
        if (feitas[k] != "sendmsg") continue;
        ++envios;
        if (k > 0) {
            EXPECT_EQ(feitas[k - 1], "recv") << "before send " << envios;
        }
    }
    EXPECT_EQ(envios, 5);
}

// An exchange on a kept connection costs the client two system calls: the
// request goes out in one, the reply comes in one, with no poll before it.
TEST_P(RemotingNetworkChannel, AnExchangeIsOneSendAndOneReceive) {
    auto echo = [&](int v) {
        return client->CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(v)}}).AsVariant().AsInteger();
    };
    channel->Settings.RequestTimeoutMs = 30000;
    EXPECT_EQ(echo(0), 0);  // the connection is made and kept
    std::vector<std::string> esperadas;
    ChamadasDoSistema chamadas;
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(echo(i), i);
        esperadas.insert(esperadas.end(), {"sendmsg", "recv"});
    }
    EXPECT_EQ(chamadas.Feitas(), esperadas);
}

// The server's side of the same exchange: its reply goes out in one call and
// it waits for the next request in the receive itself, with no poll before it;
// stopped while it waits there, it ends at once all the same (TearDown).
TEST_P(RemotingNetworkChannel, TheServerAnswersAndWaitsWithOneSendAndOneReceive) {
    std::unique_ptr<ChamadasDoSistema> rastro;  // made, read and ended on the server's thread
    std::vector<std::vector<std::string>> entre;  // the server's calls between two requests
    dispatcher.Register(kService, QStringLiteral("Trace"), [&](const Params& in, Params& out) {
        if (rastro) entre.push_back(rastro->Feitas());
        rastro.reset();
        if (in[QStringLiteral("Value")].AsVariant().AsInteger() >= 0) rastro = std::make_unique<ChamadasDoSistema>();
        out.SetResult(in[QStringLiteral("Value")]);
    });
    auto trace = [&](int v) {
        return client->CallResult(kService, QStringLiteral("Trace"), {{QStringLiteral("Value"), Value(v)}}).AsVariant().AsInteger();
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(trace(i), i);
    EXPECT_EQ(trace(-1), -1);
    const std::vector<std::vector<std::string>> esperadas(5, std::vector<std::string>{"sendmsg", "recv"});
    EXPECT_EQ(entre, esperadas);
}

// The server closes the kept connection between calls, again and again: each
// next call is answered on a new connection and runs once; closed once more
// and then stopped, the call fails as one the server cannot have run.
TEST_P(RemotingNetworkChannel, EveryCloseOfAKeptConnectionIsMetWithoutARepeat) {
    auto echo = [&](int v) {
        return client->CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(v)}}).AsVariant().AsInteger();
    };
    EXPECT_EQ(echo(0), 0);
    for (int i = 1; i <= 3; ++i) {
        server->DropConnections();
        EXPECT_EQ(echo(i), i);
        EXPECT_EQ(calls, i + 1);
    }
    server.reset();  // closes the kept connection and stops listening
    try {
        echo(9);
        ADD_FAILURE() << "no exception";
    } catch (const EROConnectionError& e) {
        EXPECT_FALSE(RequestMayHaveRun(e)) << e.Message.toStdString();
    }
    EXPECT_EQ(calls, 4);
}

TEST_P(RemotingNetworkChannel, AReplyLostAfterTheServerRanTheRequestIsNeverSentAgain) {
    // The server runs the request and the connection drops before any byte of
    // the reply: on a kept connection and on a fresh one alike.
    ProxyRoteiro proxy(server->Port());
    std::shared_ptr<Channel> viaProxy;
    if (GetParam() == Transport::Tcp)
        viaProxy = std::make_shared<TcpChannel>(QStringLiteral("127.0.0.1"), proxy.Porta());
    else
        viaProxy = std::make_shared<HttpChannel>(QStringLiteral("http://127.0.0.1:%1/bin").arg(proxy.Porta()));
    Client c(viaProxy);
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept connection" : "fresh connection");
        calls = 0;
        if (kept) { EXPECT_EQ(c.CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(1)}}).AsVariant().AsInteger(), 1); }
        const int before = calls;
        proxy.Roteiro("Echo", ProxyRoteiro::Acao::Derruba);
        try {
            c.Call(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(2)}});
            ADD_FAILURE() << "no exception";
        } catch (const EROConnectionLost& e) {
            EXPECT_TRUE(RequestMayHaveRun(e));
        }
        EXPECT_EQ(calls, before + 1);  // ran exactly once
    }
    EXPECT_EQ(proxy.Aplicados(), 2);
    // The next call is answered on a new connection.
    EXPECT_EQ(c.CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(3)}}).AsVariant().AsInteger(), 3);
}

TEST_P(RemotingNetworkChannel, ADeadPortFailsFastWithAClearError) {
    const int port = server->Port();
    server.reset();  // nothing listens there any more
    channel->Settings.ConnectTimeoutMs = 5000;
    const auto start = std::chrono::steady_clock::now();
    try {
        client->Call(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(1)}});
        FAIL() << "no exception";
    } catch (const EROConnectionError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Uma conexão com o servidor não pôde ser estabelecida (127.0.0.1:%1): Conexão recusada").arg(port));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// What a user reads in the box when the server is slow, drops the line or is
// stopped, one after the other on the same client, written out as reviewed.
TEST_P(RemotingNetworkChannel, TheFailuresAUserMeetsReadInPortuguese) {
    channel->Settings.RequestTimeoutMs = 150;
    ProxyRoteiro proxy(server->Port());
    std::shared_ptr<Channel> viaProxy;
    if (GetParam() == Transport::Tcp)
        viaProxy = std::make_shared<TcpChannel>(QStringLiteral("127.0.0.1"), proxy.Porta());
    else
        viaProxy = std::make_shared<HttpChannel>(QStringLiteral("http://127.0.0.1:%1/bin").arg(proxy.Porta()));
    Client porProxy(viaProxy);
    const int porta = server->Port();
    const struct {
        const char* caso;
        std::function<void()> faz;
        QString esperado;
    } casos[] = {
        {"sem resposta", [&] { client->Call(kService, QStringLiteral("Hang")); },
         QStringLiteral("O servidor não respondeu em 150 ms (127.0.0.1:%1)").arg(porta)},
        {"linha caiu",
         [&] {
             proxy.Roteiro("Echo", ProxyRoteiro::Acao::Derruba);
             porProxy.Call(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(2)}});
         },
         QStringLiteral("A conexão foi encerrada antes de chegar a resposta do servidor (127.0.0.1:%1)").arg(proxy.Porta())},
        {"servidor parado",
         [&] {
             gate.Open();
             server.reset();
             client->Call(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(1)}});
         },
         QStringLiteral("Uma conexão com o servidor não pôde ser estabelecida (127.0.0.1:%1): Conexão recusada").arg(porta)},
        {"sem servidor nem porta",
         [&] { Client(std::make_shared<TcpChannel>(QString(), 0)).Call(kService, QStringLiteral("Echo")); },
         QStringLiteral("Uma conexão com o servidor não pôde ser estabelecida (:0): servidor ou porta não informados")},
        {"endereço que não é http",
         [&] { Client(std::make_shared<HttpChannel>(QStringLiteral("ftp://127.0.0.1/bin"))).Call(kService, QStringLiteral("Echo")); },
         QStringLiteral("Não é um endereço http: ftp://127.0.0.1/bin")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            c.faz();
            ADD_FAILURE() << "no exception";
        } catch (const EROException& e) {
            EXPECT_EQ(e.Message, c.esperado);
        }
    }
}

std::string transportName(const ::testing::TestParamInfo<Transport>& info) {
    switch (info.param) {
    case Transport::Local: return "Local";
    case Transport::Tcp: return "Tcp";
    case Transport::Http: return "Http";
    }
    return {};
}

TEST_P(RemotingChannel, AServerThatDropsTheConnectionInsteadOfReplyingLeavesTheRequestRunOnce) {
    try {
        client->Call(kService, QStringLiteral("Drop"), {});
        ADD_FAILURE() << "no exception";
    } catch (const EROConnectionLost& e) {
        EXPECT_TRUE(RequestMayHaveRun(e));
    }
    EXPECT_EQ(calls, 1);
    // The server goes on: the next call is answered.
    EXPECT_EQ(client->CallResult(kService, QStringLiteral("Echo"), {{QStringLiteral("Value"), Value(5)}}).AsVariant().AsInteger(), 5);
    EXPECT_EQ(calls, 2);
}

// Work a method leaves for after its reply: over TCP it is done once the reply
// is out and before the connection's next request runs; in process, over HTTP
// and after a reply that never went out, it is not done at all.
TEST_P(RemotingChannel, WorkLeftForAfterTheReplyRunsBeforeTheNextRequestOnlyOverTcp) {
    std::mutex m;
    QStringList events;
    auto note = [&](const QString& e) {
        std::lock_guard<std::mutex> g(m);
        events << e;
    };
    dispatcher.Register(kService, QStringLiteral("Later"), [&](const Params& in, Params& out) {
        const QString tag = in[QStringLiteral("Tag")].AsVariant().AsString();
        note(QStringLiteral("call ") + tag);
        if (tag != QLatin1String("last")) AfterReply([&note, tag] { note(QStringLiteral("after ") + tag); });
        if (tag == QLatin1String("drop")) throw DropConnection{};
        out.SetResult(true);
    });
    auto call = [&](const char* tag) { client->Call(kService, QStringLiteral("Later"), {{QStringLiteral("Tag"), Value(QString::fromLatin1(tag))}}); };
    call("a");
    EXPECT_THROW(call("drop"), EROConnectionLost);
    call("b");
    call("last");
    std::lock_guard<std::mutex> g(m);
    if (GetParam() == Transport::Tcp)
        EXPECT_EQ(events, (QStringList{"call a", "after a", "call drop", "call b", "after b", "call last"}));
    else
        EXPECT_EQ(events, (QStringList{"call a", "call drop", "call b", "call last"}));
}

INSTANTIATE_TEST_SUITE_P(, RemotingChannel, ::testing::Values(Transport::Local, Transport::Tcp, Transport::Http), transportName);
INSTANTIATE_TEST_SUITE_P(, RemotingNetworkChannel, ::testing::Values(Transport::Tcp, Transport::Http), transportName);

// ------------------------------------------------ the default size limit

TEST(RemotingLimits, TheDefaultLimitIs52428800BytesOnBothSides) {
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.MaxMessageSize, 52428800u);
    TcpServer server(dispatcher);
    server.Start();
    TcpChannel channel(QStringLiteral("127.0.0.1"), server.Port());
    EXPECT_EQ(channel.Settings.MaxMessageSize, 52428800u);

    // One byte over is refused before sending; exactly the limit goes out
    // (and, not being a message, comes back as a protocol error).
    std::string bytes(52428801, '\x01');
    EXPECT_THROW(channel.Exchange(bytes), EROMessageTooLarge);
    bytes.pop_back();
    const Response r = DecodeResponse(channel.Exchange(bytes));
    EXPECT_EQ(r.Error.ClassName, QStringLiteral("EROProtocolError"));
}

TEST(RemotingLimits, ServersRefuseAnAnnouncedOversizeMessageWithoutReadingIt) {
    Dispatcher dispatcher;
    TcpServer tcp(dispatcher);
    HttpServer http(dispatcher);
    tcp.Start();
    http.Start();
    const auto deadline = net::Deadline::After(5000);

    // A frame header announcing one byte over the limit, and no body.
    net::Socket s = net::Socket::Connect(QStringLiteral("127.0.0.1"), tcp.Port(), 1000);
    ASSERT_EQ(s.WriteAll(std::string("\x03\x20\x00\x01", 4), deadline), net::IoResult::Ok);
    char header[4];
    ASSERT_EQ(s.ReadExact(header, 4, deadline), net::IoResult::Ok);
    std::string reply(static_cast<unsigned char>(header[3]) | (static_cast<unsigned char>(header[2]) << 8), '\0');
    ASSERT_EQ(s.ReadExact(reply.data(), reply.size(), deadline), net::IoResult::Ok);
    const Response r = DecodeResponse(reply);
    EXPECT_EQ(r.Error.ClassName, QStringLiteral("EROMessageTooLarge"));
    EXPECT_EQ(r.Error.Message, QStringLiteral("Pedido de 52428801 bytes excede o tamanho máximo de mensagem de 52428800 bytes"));
    char more;
    EXPECT_EQ(s.ReadExact(&more, 1, deadline), net::IoResult::Closed);

    net::Socket h = net::Socket::Connect(QStringLiteral("127.0.0.1"), http.Port(), 1000);
    ASSERT_EQ(h.WriteAll(std::string("POST /bin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 52428801\r\n\r\n"), deadline),
              net::IoResult::Ok);
    std::string status;
    ASSERT_EQ(h.ReadLine(status, 1000, deadline), net::IoResult::Ok);
    EXPECT_EQ(status, "HTTP/1.1 413 Payload Too Large");
}

TEST(RemotingDispatcher, AnErrorHookRewritesEveryOutgoingException) {
    Dispatcher dispatcher;
    dispatcher.Register(kService, QStringLiteral("Fail"), [](const Params&, Params&) {
        throw rtl::EDatabaseError(QStringLiteral("Falha X"));
    });
    dispatcher.OnError = [](RemoteError& err) {
        err.Fields = {{QStringLiteral("ErrorCode"), Variant(0)}, {QStringLiteral("ErrorMessage"), Variant(err.Message)}};
        err.ClassName = QStringLiteral("ETestWireError");
    };
    RegisterExceptionClass<ETestWireError>();
    Client client(std::make_shared<LocalChannel>(dispatcher));
    // Server faults and routing errors alike arrive as the one class.
    for (const QString& method : {QStringLiteral("Fail"), QStringLiteral("Missing")}) {
        try {
            client.Call(kService, method);
            ADD_FAILURE() << method.toStdString();
        } catch (const ETestWireError& e) {
            EXPECT_EQ(e.ErrorMessage, e.Message);
            EXPECT_EQ(e.ErrorCode, 0);
        }
    }
}
