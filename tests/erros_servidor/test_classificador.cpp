// The remote-error classifier on real-looking server texts, and the retry rule
// built on it: a loop that obeys it ends.
#include "ServidorFixture.h"

#include "framework/services/cDbUtil.h"
#include "framework/services/cOxGravacaoIncerta.h"
#include "remoting/Exceptions.h"

#include <deque>
#include <functional>
#include <iterator>

using rtl::Variant;

namespace {

struct Caso {
    const char* texto;
    int tentativas;
    std::deque<int> respostas;  // answers of the question, when asked
    bool semInterface;
    bool aceita, concluido;
    int tentativasDepois;
    size_t perguntas;
};

class Classificador : public ::testing::Test {
protected:
    void SetUp() override { SetExibidorMensagens(&exibidor); }
    void TearDown() override {
        SetExibidorMensagens(nullptr);
        ModoSemInterface = false;
    }
    ui::ScopedScriptedDialogs dialogos;
    ExibidorScript exibidor;
};

TEST_F(Classificador, VerdictsOnServerTexts) {
    const Caso casos[] = {
        {"Remote connection failure", 0, {}, false, true, false, 1, 0},
        {"Remote connection failure", 1, {ui::mrYes}, false, true, false, 2, 1},
        {"Remote connection failure", 1, {ui::mrNo}, false, false, true, 2, 1},
        {"Remote connection failure", 1, {}, true, false, true, 2, 0},
        {"Session expired: SERVER WAS RESET", 0, {}, false, true, false, 1, 0},
        {"Session expired: Server was reset", 1, {}, false, true, true, 2, 0},
        {"ORA-20199: Saldo insuficiente para a operação", 3, {}, false, false, true, 0, 0},
        {"ORA-00060: deadlock detected while waiting for resource", 0, {}, false, true, false, 1, 0},
        {"Access violation at address 0040A1B2 in module 'SrvOx2000.exe'", 0, {}, false, true, false, 1, 0},
        {"Uma conexão com o servidor não pôde ser estabelecida", 0, {}, false, true, false, 1, 0},
        {"Conexão indisponível no momento", 0, {}, false, true, false, 1, 0},
        {"Server busy, try again later", 0, {}, false, true, false, 1, 0},
        {"ERRO DE MEMÓRIA NO SERVIDOR", 0, {}, false, true, false, 1, 0},
        // ASCII upper-casing: an accented lower-case letter does not match.
        {"memória insuficiente", 2, {}, false, false, true, 0, 0},
        {"ORA-00001: unique constraint (OXGLO.PK_GLO_FORMULA) violated", 2, {}, false, false, true, 0, 0},
        {"Campo obrigatório não informado", 0, {}, false, false, true, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        dialogos.dialogs.Messages.clear();
        dialogos.dialogs.Answers = c.respostas;
        ModoSemInterface = c.semInterface;
        int tentativas = c.tentativas;
        bool concluido = true;
        const bool aceita = AvaliaErroServidor(rtl::Exception(QString::fromUtf8(c.texto)), tentativas, concluido);
        EXPECT_EQ(aceita, c.aceita);
        if (aceita) { EXPECT_EQ(concluido, c.concluido); }
        EXPECT_EQ(tentativas, c.tentativasDepois);
        ASSERT_EQ(dialogos.dialogs.Messages.size(), c.perguntas);
        if (c.perguntas) {
            EXPECT_EQ(dialogos.dialogs.Messages[0].Text,
                      QStringLiteral("O Servidor no momento não se encontra disponivel.\r\n( ") +
                          QString::fromUtf8(c.texto) + QStringLiteral(" )Tenta a gravação novamente ?"));
            EXPECT_EQ(dialogos.dialogs.Messages[0].Type, ui::mtConfirmation);
        }
    }
}

// A failure after which the server may have run the request (its reply lost,
// or not in time), or one already found of unknown outcome, is never accepted,
// whatever the user would answer and whatever its text. One that never reached
// the server, or that the caller found may be sent again, keeps the silent
// first retry and the question after it.
TEST_F(Classificador, ARequestThatMayHaveRunIsNeverRetried) {
    struct CasoClasse {
        std::function<void()> lanca;
        int tentativas;
        bool aceita;
        size_t perguntas;
    };
    const auto tempo = [] { throw remoting::EROTimeout(QStringLiteral("The server did not answer within 300 ms (h:1)")); };
    const auto perdida = [] { throw remoting::EROConnectionLost(QStringLiteral("Connection failure: no reply (h:1)")); };
    const auto incerto = [] { throw EOxDesfechoIncerto(QStringLiteral("Falha remota: RPC failure")); };
    const auto naoEnviado = [] {
        throw remoting::EROConnectionError(QStringLiteral("Connection to the server could not be established (h:1)"));
    };
    const auto repetivel = [] { throw EOxNaoExecutado(QStringLiteral("no reply (h:1)")); };
    const CasoClasse casos[] = {
        {tempo, 0, false, 0},      {tempo, 1, false, 0},     {perdida, 0, false, 0}, {perdida, 1, false, 0},
        {incerto, 0, false, 0},    {naoEnviado, 0, true, 0}, {repetivel, 0, true, 0}, {repetivel, 1, true, 1},
    };
    for (size_t i = 0; i < std::size(casos); ++i) {
        const CasoClasse& c = casos[i];
        SCOPED_TRACE(i);
        dialogos.dialogs.Messages.clear();
        dialogos.dialogs.Answers = {ui::mrYes};
        ModoSemInterface = false;
        int tentativas = c.tentativas;
        bool concluido = true;
        try {
            c.lanca();
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(AvaliaErroServidor(e, tentativas, concluido), c.aceita);
            if (c.aceita) {
                EXPECT_FALSE(concluido);
                EXPECT_EQ(tentativas, c.tentativas + 1);
            }
            ASSERT_EQ(dialogos.dialogs.Messages.size(), c.perguntas);
            if (c.perguntas) {
                EXPECT_EQ(dialogos.dialogs.Messages[0].Text,
                          QStringLiteral("O Servidor no momento não se encontra disponivel.\r\n( ") + e.Message +
                              QStringLiteral(" )Tenta a gravação novamente ?"));
            }
        }
    }
}

TEST_F(Classificador, WithoutAMessageBoxTheFailureReachesTheCaller) {
    SetExibidorMensagens(nullptr);
    int tentativas = 1;
    bool concluido = true;
    EXPECT_FALSE(AvaliaErroServidor(rtl::Exception(QStringLiteral("RPC server unavailable")), tentativas, concluido));
}

// A loop that repeats while the verdict is "accepted and not done" ends after
// at most two attempts of a failure that never heals, unless the user says Yes.
TEST_F(Classificador, ALoopObeyingItCannotSpin) {
    for (const char* texto : {"Session expired: SERVER WAS RESET", "Remote connection failure", "ORA-20199: x",
                              "Falha geral", "qualquer outra coisa"}) {
        for (bool semInterface : {false, true}) {
            SCOPED_TRACE(std::string(texto) + (semInterface ? " sem interface" : ""));
            ModoSemInterface = semInterface;
            dialogos.dialogs.Answers = {ui::mrNo, ui::mrNo, ui::mrNo};
            int tentativas = 0, envios = 0;
            for (;;) {
                ++envios;
                ASSERT_LE(envios, 2);
                bool concluido = true;
                if (!AvaliaErroServidor(rtl::Exception(QString::fromLatin1(texto)), tentativas, concluido) || concluido)
                    break;
            }
        }
    }
}

class RegraRepeticao : public ComServidor {};

// Each repetition runs on a new session, no logout goes over a broken one, and
// a request whose server keeps resetting ends with the failure.
TEST_F(RegraRepeticao, AResetServerEndsTheRequestDisconnectedWithoutLogout) {
    ChamaServidor(servidor.get(), {Op(55)});
    const size_t logins = app.Logins().size();
    standins::Falha f = standins::Falha::ServidorReiniciado();
    f.SoMetodo = QStringLiteral("AS_DataRequest");
    app.InjetaFalha(f, 50);
    int tentativas = 0, envios = 0;
    String falha;
    for (;;) {
        ++envios;
        ASSERT_LE(envios, 3);
        try {
            servidor->SetConnected(true);
            servidor->AS_DataRequest(String(), Variant::Of({Op(77)}));
            break;
        } catch (const rtl::Exception& e) {
            if (!RepeteAposFalhaServidor(servidor.get(), e, tentativas)) {
                falha = e.Message;
                break;
            }
        }
    }
    EXPECT_EQ(envios, 2);
    EXPECT_TRUE(falha.contains(QLatin1String("SERVER WAS RESET")));
    EXPECT_FALSE(servidor->Connected());
    EXPECT_FALSE(servidor->Logado);
    EXPECT_EQ(app.Logins().size(), logins + 1);
    const auto ops = app.Opcodes();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 41), 0);
}

// A server name the manager does not know: the manager says so in Portuguese
// and the request is tried again silently once, then the user is asked.
TEST_F(RegraRepeticao, AServerTheManagerDoesNotKnowIsTriedAgainAndTheUserAsked) {
    const QString nome = QStringLiteral("SrvOx2000.DM_Desconhecido_Server");
    TOxRemoteServer outro;
    outro.ServerName = nome;
    outro.SetName(QStringLiteral("Rs_Desconhecido"));
    dialogos.dialogs.Answers = {ui::mrNo};
    const String falha = MensagemDe([&] { ChamaServidor(&outro, {Op(55)}); });
    EXPECT_TRUE(falha.contains(QStringLiteral("O servidor %1 não foi encontrado").arg(nome))) << falha.toStdString();
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogos.dialogs.Messages[0].Text.startsWith(
        QStringLiteral("O Servidor no momento não se encontra disponivel.\r\n( ")));
    EXPECT_TRUE(dialogos.dialogs.Messages[0].Text.contains(QStringLiteral("não foi encontrado")));
}

TEST_F(RegraRepeticao, ApplicationErrorLeavesTheSessionAlone) {
    ChamaServidor(servidor.get(), {Op(55)});
    int tentativas = 0;
    EXPECT_FALSE(RepeteAposFalhaServidor(servidor.get(), rtl::Exception(QStringLiteral("ORA-20199: bloqueado")), tentativas));
    EXPECT_TRUE(servidor->Connected());
    EXPECT_TRUE(servidor->Logado);
}

}  // namespace
