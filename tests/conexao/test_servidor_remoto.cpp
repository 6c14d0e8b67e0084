// The remote server's connect and login, and the remote call by opcode with
// its retry rules, against a stand-in manager and application server.
#include "ServidorConectado.h"

using rtl::Variant;

namespace {

// Fixture giving each test a connected server with the period set to month 2 of 2024 and the
// default branch "01".
class Conexao : public ServidorConectado {
protected:
    void SetUp() override {
        ServidorConectado::SetUp();
        AnoPeriodo = 2024;
        MesPeriodo = 2;
        FilialPadrao = QStringLiteral("01");
        Conecta(false);
    }
    void TearDown() override {
        // The period lives in globals shared by every test, so it is zeroed here and does not leak
        // into tests that follow.
        AnoPeriodo = MesPeriodo = 0;
        ServidorConectado::TearDown();
    }
};

TEST_F(Conexao, LoginCarriesTheSessionVariables) {
    ChamaServidor(servidor.get(), {Op(55)});
    EXPECT_TRUE(servidor->Connected());
    EXPECT_TRUE(servidor->Logado);
    const auto logins = app.Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].UserId, 7);
    EXPECT_EQ(logins[0].UserName, QStringLiteral("ANA"));
    EXPECT_EQ(logins[0].Password, QStringLiteral("pw"));
    // The variables are compared as an ordered vector, so their order is checked too. competencia
    // is the last day of the period: the 29th, because 2024 is a leap year.
    const std::vector<std::pair<QString, Variant>> esperado{
        {"UserId", Variant(7)},
        {"UserName", Variant(QStringLiteral("ANA"))},
        {"ComputerName", Variant(GetNomeComputadorAplicacao())},
        {"EnderecoIP", Variant(QStringLiteral("127.0.0.1"))},
        {"ClientId", Variant::FromDate(ClientId)},
        {"FilialDefault", Variant(QStringLiteral("01"))},
        {"competencia", Variant::FromDate(rtl::EncodeDate(2024, 2, 29))}};
    EXPECT_EQ(logins[0].Variaveis, esperado);
    EXPECT_EQ(app.Opcodes(), std::vector<int>{55});
}

TEST_F(Conexao, CompetenciaIsTheLastDayOfThePeriod) {
    struct Caso {
        uint16_t ano, mes;
        rtl::TDateTime data;
    };
    // Month 1 gives day 31 and month 2 of the leap year gives 29. A zero period and month 13 both
    // give one fixed far-off date instead of failing.
    for (const Caso& c : {Caso{2024, 1, rtl::EncodeDate(2024, 1, 31)}, Caso{2024, 2, rtl::EncodeDate(2024, 2, 29)},
                          Caso{0, 0, rtl::EncodeDate(2199, 12, 31)}, Caso{2024, 13, rtl::EncodeDate(2199, 12, 31)}}) {
        AnoPeriodo = c.ano;
        MesPeriodo = c.mes;
        TVariaveisStructArray a;
        servidor->PreencheVariaveis(a);
        // The period date is read from the last variable PreencheVariaveis fills, so it must stay
        // last in the list.
        EXPECT_EQ(a.Item(a.Count() - 1).Valor, Variant::FromDate(c.data)) << c.ano << "/" << c.mes;
    }
}

TEST_F(Conexao, TwoDimensionalArrayFlattenedAndAnswerRebuilt) {
    // A 2 by 3 array, indexed 0..1 by 0..2 and filled with i*10+j so that each cell shows its own
    // position.
    Variant m = Variant::CreateArray({{0, 1}, {0, 2}});
    for (int i = 0; i <= 1; ++i)
        for (int j = 0; j <= 2; ++j) m.At({i, j}) = i * 10 + j;
    const Variant eco = ChamaServidor(servidor.get(), {Op(77), Variant(QStringLiteral("x")), m});
    ASSERT_TRUE(eco.IsArray());
    EXPECT_EQ(eco.HighBound(), 9);
    EXPECT_EQ(eco[2], Variant(QStringLiteral("ArrayMultiDimensional;3;0,1;0,2")));
    // Cells go row by row with the last index varying fastest: (0,0), (0,1), (0,2), (1,0) and so
    // on give 0, 1, 2, 10, 11, 12.
    const int ordem[] = {0, 1, 2, 10, 11, 12};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(eco[3 + k], Variant(ordem[k])) << k;
    EXPECT_TRUE(eco[9].IsEmpty());

    // The reply goes the other way. A header with bounds 1..2 and 0..1 plus four values is rebuilt
    // into a 2-dimensional array, last index fastest, so (1,0)=1, (1,1)=2, (2,0)=3 and (2,1)=4.
    app.SetResposta(78, [](const Variant&) {
        return Variant::Of({Variant(QStringLiteral("ArrayMultiDimensional;1,2;0,1")), 1, 2, 3, 4});
    });
    const Variant r = ChamaServidor(servidor.get(), {Op(78)});
    ASSERT_EQ(r.DimCount(), 2);
    EXPECT_EQ(r.LowBound(1), 1);
    EXPECT_EQ(r.HighBound(2), 1);
    EXPECT_EQ(r.At({1, 0}), Variant(1));
    EXPECT_EQ(r.At({1, 1}), Variant(2));
    EXPECT_EQ(r.At({2, 0}), Variant(3));
    EXPECT_EQ(r.At({2, 1}), Variant(4));

    // One-dimensional and empty two-dimensional arguments go as they are.
    const Variant vazio = Variant::CreateArray({{0, -1}, {0, 2}});
    // With nothing flattened, the echo holds just three items: the opcode, the list and the empty
    // array. The list comes back unchanged.
    const Variant eco2 = ChamaServidor(servidor.get(), {Op(77), Variant::Of({1, 2}), vazio});
    EXPECT_EQ(eco2.HighBound(), 2);
    EXPECT_EQ(eco2[1], Variant::Of({1, 2}));
}

TEST_F(Conexao, ConnectionErrorRetriedSilentlyOnceThenAsked) {
    ChamaServidor(servidor.get(), {Op(55)});
    const auto falha = NosPedidos(standins::Falha::Conexao(QStringLiteral("Falha de comunicação remota")));
    struct Caso {
        int falhas;
        std::deque<int> respostas;
        bool passa;
        size_t perguntas;
    };
    // Each case injects that many connection failures. One failure is retried with no question. A
    // second asks the user: yes retries, and no raises the failure's message.
    for (const Caso& c : {Caso{1, {}, true, 0}, Caso{2, {ui::mrYes}, true, 1}, Caso{2, {ui::mrNo}, false, 1}}) {
        // The trace tag is the number of failures times ten plus the number of queued answers.
        SCOPED_TRACE(c.falhas * 10 + static_cast<int>(c.respostas.size()));
        dialogos.dialogs.Messages.clear();
        dialogos.dialogs.Answers = c.respostas;
        app.InjetaFalha(falha, c.falhas);
        const size_t logins = app.Logins().size();
        if (c.passa) {
            EXPECT_EQ(ChamaServidor(servidor.get(), {Op(55)}), Variant());
            // Each retry logs in again, so the login count grows by the number of failures.
            EXPECT_EQ(app.Logins().size(), logins + static_cast<size_t>(c.falhas));  // a new session each time
        } else {
            EXPECT_EQ(MensagemDe([&] { ChamaServidor(servidor.get(), {Op(55)}); }),
                      QStringLiteral("Falha de comunicação remota"));
        }
        ASSERT_EQ(dialogos.dialogs.Messages.size(), c.perguntas);
        if (c.perguntas) {
            // The confirmation text puts the failure's own message between parentheses.
            EXPECT_EQ(dialogos.dialogs.Messages[0].Text,
                      QStringLiteral("O Servidor no momento não se encontra disponivel.\r\n"
                                     "( Falha de comunicação remota )Tenta a gravação novamente ?"));
            EXPECT_EQ(dialogos.dialogs.Messages[0].Type, ui::mtConfirmation);
        }
    }
}

TEST_F(Conexao, ApplicationErrorPassesThroughAndResetNeverAnswersEmpty) {
    ChamaServidor(servidor.get(), {Op(55)});
    const size_t logins = app.Logins().size();
    // An error raised by the application reaches the caller with its message. It leaves the
    // connection and the session as they were, so no new login happens.
    app.InjetaFalha(standins::Falha::ErroAplicacao(QStringLiteral("ORA-20199: Saldo insuficiente")));
    try {
        ChamaServidor(servidor.get(), {Op(77)});
        FAIL() << "nothing raised";
    } catch (const EOxROException& e) {  // carried as the framework's wire exception
        EXPECT_EQ(e.Message, QStringLiteral("ORA-20199: Saldo insuficiente"));
    }
    EXPECT_TRUE(servidor->Connected());
    EXPECT_EQ(app.Logins().size(), logins);

    // A reset server may have run the request: one that may write is not
    // sent again; a read is, once, on a new session.
    app.InjetaFalha(NosPedidos(standins::Falha::ServidorReiniciado()));
    EXPECT_TRUE(MensagemDe([&] { ChamaServidor(servidor.get(), {Op(77), 5}); })
                    .contains(QStringLiteral("não é possível saber se o pedido foi executado")));
    app.InjetaFalha(NosPedidos(standins::Falha::ServidorReiniciado()));
    EXPECT_EQ(ChamaServidor(servidor.get(), {Op(46)}).AsString(), QString::fromLatin1(standins::AppServerStandin::VersaoServidor));
    app.InjetaFalha(NosPedidos(standins::Falha::ServidorReiniciado()), 2);
    // With two resets in a row the single resend also fails, and the reset message reaches the
    // caller.
    EXPECT_TRUE(MensagemDe([&] { ChamaServidor(servidor.get(), {Op(46)}); }).contains(QLatin1String("SERVER WAS RESET")));
    // None of the reset cases asks the user anything.
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());
}

TEST_F(Conexao, VersionMismatchEndsTheProgram) {
    app.InjetaFalha(NosPedidos(standins::Falha::VersaoIncompativel()));
    // With the error service cleared, the mismatch is shown in an error dialog and the exit code
    // is set to 1.
    SetServicoErros(nullptr);
    EXPECT_TRUE(MensagemDe([&] { ChamaServidor(servidor.get(), {Op(46)}); }).contains(QLatin1String(" incompatibilidade ")));
    EXPECT_EQ(rtl::ExitCode, 1);
    ASSERT_FALSE(dialogos.dialogs.Messages.empty());  // shown before the end
    EXPECT_EQ(dialogos.dialogs.Messages[0].Type, ui::mtError);
}

TEST_F(Conexao, DisconnectLogsOutOnlyWhenLoggedAndClearsTheSessionId) {
    ChamaServidor(servidor.get(), {Op(55)});
    servidor->VariaveisSessao.Set(QStringLiteral("Rs_Orvex2000_SessionID"), 99);
    // Disconnecting while logged in sends one more call, recorded as 41, and sets the session id
    // variable to Null.
    servidor->SetConnected(false);
    EXPECT_EQ(app.Opcodes(), (std::vector<int>{55, 41}));
    EXPECT_TRUE(servidor->VariaveisSessao.Get(QStringLiteral("Rs_Orvex2000_SessionID")).IsNull());
    ChamaServidor(servidor.get(), {Op(55)});
    // The next login sends that variable as Null, last in its list.
    const auto ultima = app.Logins().back().Variaveis.back();  // sent as Null at the next login
    EXPECT_EQ(ultima.first, QStringLiteral("Rs_Orvex2000_SessionID"));
    EXPECT_TRUE(ultima.second.IsNull());
    // With Logado false the disconnect sends nothing, so the opcodes gain only the 55 of the login
    // above. The cached port for kNome is still dropped.
    servidor->Logado = false;
    log->Clear();
    servidor->SetConnected(false);
    EXPECT_EQ(app.Opcodes(), (std::vector<int>{55, 41, 55}));
    String chave;
    bool novo;
    OxLoadBalance()->GetAppServerPort(nullptr, kNome, chave, novo);
    EXPECT_TRUE(novo);  // the port was forgotten
}

TEST_F(Conexao, FailedLoginUsesThePortAskedForAgain) {
    TOxLoadBalance* g = OxLoadBalance();
    String chave;
    bool novo;
    const int antiga = g->GetAppServerPort(nullptr, kNome, chave, novo);  // cached now
    standins::AppServerStandin novoServidor(QStringLiteral("app2"), log);
    const int nova = novoServidor.IniciaTcp();
    // The manager is told nova - 100, and the connection that succeeds is on nova itself. This
    // matches the 100 that the configuration tests show being added to TCP ports.
    cms[0]->SetPortaServidor(kNome, nova - 100);
    app.Para();  // the cached port no longer answers
    ChamaServidor(servidor.get(), {Op(55)});
    EXPECT_EQ(novoServidor.Logins().size(), 1u);
    EXPECT_EQ(servidor->Canal()->GetPort(), nova);
    EXPECT_NE(antiga, nova);
    EXPECT_EQ(novoServidor.Opcodes(), std::vector<int>{55});
}

TEST_F(Conexao, PrefixAndAliasesRenameTheServer) {
    struct Caso {
        QString prefixo, nome, esperado;
        std::vector<std::pair<QString, QString>> aliases;
    };
    // With no prefix the name stays. A prefix replaces the part before the dot for kNome but not
    // for Outro.DM_X. An alias key, matched regardless of case, replaces the part before the dot.
    const std::vector<Caso> casos{
        {"", kNome, kNome, {}},
        {"SrvTeste", kNome, "SrvTeste.DM_Orvex2000_Server", {}},
        {"SrvTeste", "Outro.DM_X", "Outro.DM_X", {}},
        {"", "SrvOrvexAuditoria.DM_Auditoria_Server", "SrvAud2.DM_Auditoria_Server", {{"srvorvexauditoria", "SrvAud2"}}},
    };
    for (const Caso& c : casos) {
        PrefixoServidor = c.prefixo;
        AliasesServidor = c.aliases;
        servidor->ServerName = c.nome;
        EXPECT_EQ(servidor->NomeEfetivo(), c.esperado);
    }
    // Prefix and aliases are globals, so they are cleared for the tests that follow.
    PrefixoServidor.clear();
    AliasesServidor.clear();
}

}  // namespace
