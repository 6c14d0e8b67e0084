// The login service, the session-variable structures and the wire exception,
// against the stand-in application server.
#include "framework/services/AsyncLibrary_Intf.h"
#include "framework/services/OrvexLibrary_Intf.h"
#include "framework/services/cOxROException.h"
#include "standins/AppServerStandin.h"

#include <gtest/gtest.h>

using rtl::Variant;

namespace {

// Registers the OxRO exception class before each test so the remoting layer can rebuild it from
// the wire, and removes the registration afterwards.
class ServicosRemotos : public ::testing::Test {
protected:
    void SetUp() override { RegistraOxROException(); }
    void TearDown() override { DesregistraOxROException(); }
    standins::AppServerStandin app;
};

TEST_F(ServicosRemotos, LoginCarriesVariablesInOrderOverLocalAndTcp) {
    TVariaveisStructArray vars;
    vars.Add({QStringLiteral("UserId"), Variant(7)});
    vars.Add({QStringLiteral("competencia"), Variant::FromDate(45322)});
    vars.Add({QStringLiteral("X_SessionID"), Variant::Null()});
    const int porta = app.IniciaTcp();
    std::vector<std::shared_ptr<remoting::Channel>> canais{
        std::make_shared<remoting::LocalChannel>(app.GetDispatcher()),
        std::make_shared<remoting::TcpChannel>(QStringLiteral("127.0.0.1"), porta)};
    for (auto& canal : canais) {
        TLoginService_Proxy proxy(canal);
        proxy.Login(7, QStringLiteral("ANA"), QStringLiteral("pw"), vars);
        EXPECT_TRUE(proxy.ServerEmUso());
    }
    const auto logins = app.Logins();
    ASSERT_EQ(logins.size(), 2u);
    for (const auto& l : logins) {
        EXPECT_EQ(l.UserId, 7);
        EXPECT_EQ(l.UserName, QStringLiteral("ANA"));
        ASSERT_EQ(l.Variaveis.size(), 3u);
        EXPECT_EQ(l.Variaveis[0].first, QStringLiteral("UserId"));
        EXPECT_EQ(l.Variaveis[1].second, Variant::FromDate(45322));
        EXPECT_TRUE(l.Variaveis[2].second.IsNull());
    }
    // Each channel makes exactly one Login followed by one ServerEmUso, in that order.
    EXPECT_EQ(app.Log().Resumo(), (QStringList{"app:LoginService.Login", "app:LoginService.ServerEmUso",
                                               "app:LoginService.Login", "app:LoginService.ServerEmUso"}));
}

// An empty variable list still travels as a typed array under the name pVariaveis, not as a
// missing parameter.
TEST_F(ServicosRemotos, LoginWithoutVariablesSendsAnEmptyArray) {
    TLoginService_Proxy proxy(std::make_shared<remoting::LocalChannel>(app.GetDispatcher()));
    proxy.Login(1, QStringLiteral("A"), QString(), TVariaveisStructArray());
    const auto calls = app.Log().Of(QStringLiteral("LoginService.Login"));
    ASSERT_EQ(calls.size(), 1u);
    const remoting::Value& v = calls[0].Parametros[QStringLiteral("pVariaveis")];
    EXPECT_TRUE(v.IsArray());
    EXPECT_EQ(v.TypeName(), QStringLiteral("TVariaveisStructArray"));
    EXPECT_EQ(v.Count(), 0);
}

TEST(VariaveisStructArray, ItemsResizeAssignAndBounds) {
    TVariaveisStructArray a;
    a.Add({QStringLiteral("A"), Variant(1)});
    a.Add({QStringLiteral("B"), Variant(2)});
    // Growing past the added items fills the new slot with an empty name and an empty value.
    a.Resize(3);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_TRUE(a.Item(2).Nome.isEmpty());
    EXPECT_TRUE(a.Item(2).Valor.IsEmpty());
    TVariaveisStructArray b;
    // Assign copies the items, so deleting from b leaves a with its three.
    b.Assign(a);
    b.Delete(0);
    EXPECT_EQ(b.Item(0).Nome, QStringLiteral("B"));
    EXPECT_EQ(a.Count(), 3);  // the copy is its own
    // Returns the text of the rtl::Exception the call raises, or a marker text when it raises
    // nothing.
    const auto mensagem = [](auto&& f) {
        try {
            f();
        } catch (const rtl::Exception& e) {
            return e.Message;
        }
        return QStringLiteral("nothing raised");
    };
    // Item and Delete reject an out-of-range index with different texts.
    EXPECT_EQ(mensagem([&] { a.Item(5); }), QStringLiteral("Índice de matriz fora dos limites (5)."));
    EXPECT_EQ(mensagem([&] { a.Delete(9); }), QStringLiteral("Índice inválido 9"));
}

// After InstalaErroOxRO, an application error, an EOxError and a connection failure all reach the
// proxy as EOxROException, with the server text in both Message and ErrorMessage and ErrorCode 0.
TEST_F(ServicosRemotos, AnyServerFailureArrivesAsOxROExceptionWithItsText) {
    InstalaErroOxRO(app.GetDispatcher());
    const std::vector<standins::Falha> casos{standins::Falha::ErroAplicacao(QStringLiteral("Falha X")),
                                             standins::Falha{.Classe = QStringLiteral("EOxError"), .Mensagem = QStringLiteral("Falha X")},
                                             standins::Falha::Conexao(QStringLiteral("Falha X"))};
    TLoginService_Proxy proxy(std::make_shared<remoting::LocalChannel>(app.GetDispatcher()));
    for (const auto& f : casos) {
        app.InjetaFalha(f);
        try {
            proxy.Logout();
            // ADD_FAILURE rather than FAIL, so the remaining cases still run.
            ADD_FAILURE() << "no failure for " << f.Classe.toStdString();
        } catch (const EOxROException& e) {
            EXPECT_EQ(e.Message, QStringLiteral("Falha X"));
            EXPECT_EQ(e.ErrorMessage, QStringLiteral("Falha X"));
            EXPECT_EQ(e.ErrorCode, 0);
        }
    }
}

// An EOxROException injected with code 42 crosses TCP with its code and text intact.
TEST_F(ServicosRemotos, OxROExceptionKeepsItsFieldsAcrossTheWire) {
    const int porta = app.IniciaTcp();
    app.InjetaFalha(standins::Falha::OxRO(42, QStringLiteral("Tabela bloqueada")));
    TLoginService_Proxy proxy(std::make_shared<remoting::TcpChannel>(QStringLiteral("127.0.0.1"), porta));
    try {
        proxy.Logout();
        FAIL() << "no failure";
    } catch (const EOxROException& e) {
        EXPECT_EQ(e.ErrorCode, 42);
        EXPECT_EQ(e.ErrorMessage, QStringLiteral("Tabela bloqueada"));
        EXPECT_EQ(e.Message, QStringLiteral("Tabela bloqueada"));
    }
    // Written by a server of ours and read again.
    remoting::Dispatcher d;
    // A handler on a plain dispatcher throws one with distinct Message and ErrorMessage and a
    // negative code, showing each field is carried on its own.
    d.Register(QStringLiteral("S"), QStringLiteral("M"), [](const remoting::Params&, remoting::Params&) {
        throw EOxROException(QStringLiteral("m"), QStringLiteral("detalhe"), -3);
    });
    remoting::Client c(std::make_shared<remoting::LocalChannel>(d));
    try {
        c.Call(QStringLiteral("S"), QStringLiteral("M"));
        FAIL() << "no failure";
    } catch (const EOxROException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("m"));
        EXPECT_EQ(e.ErrorMessage, QStringLiteral("detalhe"));
        EXPECT_EQ(e.ErrorCode, -3);
    }
}

// Without the class registered the client cannot rebuild an EOxROException and raises the generic
// remote exception instead.
TEST_F(ServicosRemotos, UnregisteredClassComesBackAsRemoteException) {
    DesregistraOxROException();
    app.InjetaFalha(standins::Falha::OxRO(1, QStringLiteral("t")));
    TLoginService_Proxy proxy(std::make_shared<remoting::LocalChannel>(app.GetDispatcher()));
    EXPECT_THROW(proxy.Logout(), remoting::ERORemoteException);
}

TEST(AsyncLibrary, ProxySendsOneNamedParameter) {
    remoting::Dispatcher d;
    Variant recebido;
    d.Register(QStringLiteral("Executa_Service"), QStringLiteral("Executa"),
               [&](const remoting::Params& in, remoting::Params&) { recebido = in[QStringLiteral("pParams")].AsVariant(); });
    TExecuta_Service_Proxy proxy(std::make_shared<remoting::LocalChannel>(d));
    proxy.Executa(Variant(QStringLiteral("x")));
    EXPECT_EQ(recebido, Variant(QStringLiteral("x")));
    // Only Executa is registered on this dispatcher, so calling Interrompe is a protocol error
    // rather than a remote exception.
    EXPECT_THROW(proxy.Interrompe(Variant(1)), remoting::EROProtocolError);  // not offered by this server
}

}  // namespace
