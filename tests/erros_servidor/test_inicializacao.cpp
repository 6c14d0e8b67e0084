// The framework's start-up, the idle timer on the injectable clock, the
// keep-alive window, the forced disconnection and the version check.
#include "ServidorFixture.h"

#include "framework/services/cDbUtil.h"
#include "framework/services/cOxConfig.h"
#include "framework/services/cOxFastScriptAbs.h"
#include "framework/services/uDM_OxReportAbs.h"
#include "framework/services_ui/uInicializacao.h"
#include "rtl/Clock.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"

using rtl::Variant;

namespace {

constexpr uint64_t kMinuto = 60000;

// Finalises first so InicializaFramework really runs here: as checked below, a second run while
// the framework is up changes nothing. NullStrictConvert is set to true so the later EXPECT_FALSE
// proves that start-up itself turns it off.
TEST(Inicializacao, RunsOnceInOrderAndTheApplicationOwnsWhatItMade) {
    ui::EnsureQtApplication();
    ui::TApplication aplicacao;
    FinalizaFramework();
    rtl::NullStrictConvert() = true;
    InicializaFramework();
    const QStringList etapas{"OrvexLibrary_Intf", "cOxLoadBalance", "cOxDataAccess",
                             "cUtil",             "uDM_OxReportAbs", "cOxFastScriptAbs"};
    EXPECT_EQ(EtapasInicializacao(), etapas);
    // The application holds exactly three components, in creation order: the load balancer, the
    // idle timer and the remote server. The report and configuration objects are not among them.
    ASSERT_EQ(aplicacao.ComponentCount(), 3);
    EXPECT_EQ(aplicacao.Components(0), OxLoadBalance());
    EXPECT_EQ(aplicacao.Components(1), TimerAtividade);
    EXPECT_EQ(aplicacao.Components(2), ServidorRemotoGeral);
    ASSERT_NE(TimerAtividade, nullptr);
    EXPECT_EQ(TimerAtividade->ClassName(), QStringLiteral("ToxTimer"));
    // The timer starts disabled, so the idle tests below enable it themselves before advancing the
    // clock.
    EXPECT_FALSE(TimerAtividade->Enabled());
    EXPECT_EQ(TimerAtividade->Interval(), 60000u);
    EXPECT_EQ(ServidorRemotoGeral->ServerName, QStringLiteral("SrvOx2000.DM_Orvex2000_Server"));
    // The contracts: the report object made from the class registered under its name.
    ASSERT_NE(ClasseRelatorio, nullptr);
    EXPECT_EQ(QString::fromLatin1(ClasseRelatorio->Name), QStringLiteral("TDM_OxReportAbs"));
    ASSERT_NE(RelatorioAtual, nullptr);
    // The report and the configuration object have no owner. FinalizaFramework must clear them
    // itself, as the checks after it show.
    EXPECT_EQ(RelatorioAtual->Owner(), nullptr);
    ASSERT_NE(ClasseInterpretador, nullptr);
    EXPECT_EQ(QString::fromLatin1(ClasseInterpretador->Name), QStringLiteral("ToxFastScriptInterpretadorAbs"));
    EXPECT_NE(OxConfig, nullptr);
    EXPECT_EQ(OxConfig->Owner(), nullptr);
    EXPECT_FALSE(rtl::NullStrictConvert());
    // With strict conversion off, a null variant reads as an empty string instead of failing.
    EXPECT_EQ(Variant::Null().AsString(), QString());
    EXPECT_EQ(rtl::FormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_FALSE(ModoSemInterface);

    // Kept so the second run can be shown to reuse the same server instead of creating a new one.
    TOxRemoteServer* servidor = ServidorRemotoGeral;
    InicializaFramework();  // a second run changes nothing
    EXPECT_EQ(EtapasInicializacao(), etapas);
    EXPECT_EQ(aplicacao.ComponentCount(), 3);
    EXPECT_EQ(ServidorRemotoGeral, servidor);

    // Filled only so the finalisation below can be seen clearing it.
    FormulaNome = QStringLiteral("F1");
    FinalizaFramework();
    EXPECT_EQ(RelatorioAtual, nullptr);
    EXPECT_TRUE(FormulaNome.isEmpty());
    EXPECT_EQ(ServidorRemotoGeral, nullptr);
    EXPECT_EQ(TimerAtividade, nullptr);
    EXPECT_EQ(OxConfig, nullptr);
    EXPECT_EQ(aplicacao.ComponentCount(), 0);
}

// The idle timer and the keep-alive against the stand-in application server.
class Ociosidade : public ComServidor {
protected:
    // The framework's data access is restarted after the fixture's fake clock member exists, so
    // the new idle timer ticks on that clock. Posted messages are captured instead of being
    // delivered.
    void SetUp() override {
        ui::EnsureQtApplication();
        ComServidor::SetUp();
        UsuarioLogado = 0;
        FinalizaOxDataAccess();
        InicializaOxDataAccess();  // the timer runs on the fake clock
        manipulador = ui::AddPostedMessageHandler([this](ui::TCustomForm*, const ui::TPostedMessage& m) {
            mensagens.push_back(m);
        });
    }
    // Runs before the members are destroyed, so the timer is finalised while the fake clock is
    // still alive. The handler is removed before the main form is deleted.
    void TearDown() override {
        ui::RemovePostedMessageHandler(manipulador);
        delete principal;
        FinalizaOxDataAccess();
        ComServidor::TearDown();
    }
    void ComJanelaPrincipal() {
        principal = new ui::TForm(nullptr);
        principal->Handle();
        aplicacao.SetMainForm(principal);
    }
    // Counts the captured posted messages whose Msg equals msg, whatever their parameters.
    int conta(unsigned msg) const {
        return static_cast<int>(std::count_if(mensagens.begin(), mensagens.end(),
                                              [msg](const ui::TPostedMessage& m) { return m.Msg == msg; }));
    }
    rtl::ScopedFakeClock relogio;
    ui::TApplication aplicacao;
    ui::TForm* principal = nullptr;
    std::vector<ui::TPostedMessage> mensagens;
    int manipulador = 0;
};

// With no logged user the counters still advance once per tick (200 minutes give 200 each), but no
// idle notice is posted.
TEST_F(Ociosidade, NoNoticeWithoutALoggedUser) {
    ComJanelaPrincipal();
    TimerAtividade->SetEnabled(true);
    relogio.clock.Advance(200 * kMinuto);
    EXPECT_EQ(MinutosSemAtividade, 200);
    EXPECT_EQ(MinutosKeepAlive, 200);
    EXPECT_EQ(conta(WM_SEMATIVIDADE), 0);
}

// 89 ticks post nothing and the 90th posts one notice. Another 90 give a second, so the idle count
// restarts after each notice. With a main window the server is never called.
TEST_F(Ociosidade, NoticePostedToTheMainWindowEvery90Minutes) {
    ComJanelaPrincipal();
    UsuarioLogado = 7;
    TimerAtividade->SetEnabled(true);
    relogio.clock.Advance(89 * kMinuto);
    EXPECT_EQ(conta(WM_SEMATIVIDADE), 0);
    relogio.clock.Advance(kMinuto);
    EXPECT_EQ(conta(WM_SEMATIVIDADE), 1);  // delivered within the tick
    EXPECT_EQ(mensagens[0].WParam, 0);
    EXPECT_EQ(mensagens[0].LParam, 0);
    relogio.clock.Advance(90 * kMinuto);
    EXPECT_EQ(conta(WM_SEMATIVIDADE), 2);
    EXPECT_TRUE(app.Opcodes().empty());
}

// With no main window, each 90-minute period goes to the server instead: 180 minutes give opcode
// 58 twice and post nothing.
TEST_F(Ociosidade, WithoutAMainWindowTheServerIsTold) {
    UsuarioLogado = 7;
    TimerAtividade->SetEnabled(true);
    relogio.clock.Advance(180 * kMinuto);
    EXPECT_EQ(app.Opcodes(), (std::vector<int>{58, 58}));
    EXPECT_TRUE(mensagens.empty());
}

TEST_F(Ociosidade, KeepAliveOnlyBetween4And120Minutes) {
    ChamaServidor(servidor.get(), {Op(16)});
    TimerAtividade->SetEnabled(true);
    struct Caso {
        int minutos;
        bool envia;
    };
    // The send window is 5 to 119 minutes inclusive. At 4 nothing is sent and the counter is kept.
    // At 120 and 300 nothing is sent either, yet the counter is reset to 0, as the check after the
    // call shows.
    for (const Caso& c : {Caso{0, false}, Caso{4, false}, Caso{5, true}, Caso{119, true}, Caso{120, false}, Caso{300, false}}) {
        SCOPED_TRACE(c.minutos);
        // Cleared for each case so that only this case's clock advance sets the counter.
        MinutosKeepAlive = 0;
        relogio.clock.Advance(static_cast<uint64_t>(c.minutos) * kMinuto);
        const size_t antes = app.Opcodes().size();
        EXPECT_EQ(EnviaKeepAlive(servidor.get()), c.envia);
        EXPECT_EQ(app.Opcodes().size(), antes + (c.envia ? 1u : 0u));
        if (c.envia) { EXPECT_EQ(app.Opcodes().back(), 55); }
        EXPECT_EQ(MinutosKeepAlive, c.minutos > 4 ? 0 : c.minutos);
    }
    // Neither the off switch nor a disconnected server sends anything, and both leave the counter
    // at 10.
    MinutosKeepAlive = 10;
    KeepAliveDesligado = true;
    EXPECT_FALSE(EnviaKeepAlive(servidor.get()));
    KeepAliveDesligado = false;
    servidor->SetConnected(false);
    EXPECT_FALSE(EnviaKeepAlive(servidor.get()));  // an open connects first; a closed server gets none
    EXPECT_EQ(MinutosKeepAlive, 10);
}

// With a main window it only posts the disconnection (WParam 1) and aborts with EAbort. It shows
// no dialog and leaves the exit code at 0.
TEST_F(Ociosidade, DisconnectionWithAMainWindowOnlyPostsAndAborts) {
    ComJanelaPrincipal();
    bool abortado = false;
    try {
        EncerraPorDesconexao(nullptr);
    } catch (const rtl::EAbort&) {
        abortado = true;
    }
    EXPECT_TRUE(abortado);
    aplicacao.ProcessMessages();
    ASSERT_EQ(conta(WM_DESCONEXAO), 1);
    EXPECT_EQ(mensagens[0].WParam, 1);
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());
    EXPECT_EQ(rtl::ExitCode, 0);
}

// With no main window it shows one dialog, sets exit code 1 and terminates the application. Given
// an exception, the dialog text is the exception's message with a period added.
TEST_F(Ociosidade, DisconnectionWithoutAMainWindowShowsAndEnds) {
    SetServicoErros(nullptr);
    EncerraPorDesconexao(nullptr);
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogos.dialogs.Messages[0].Text.startsWith(
        QStringLiteral("ATENÇÃO!!! Um mecanismo externo desconectou seu usuário.\r\nO SISTEMA SERÁ AGORA ENCERRADO.")));
    EXPECT_EQ(rtl::ExitCode, 1);
    EXPECT_TRUE(aplicacao.Terminated());
    // Reset so the second call can be seen setting exit code 1 again.
    rtl::ExitCode = 0;
    const rtl::Exception falha(QStringLiteral("Sessão encerrada pelo administrador"));
    EncerraPorDesconexao(&falha);
    EXPECT_EQ(dialogos.dialogs.Messages.back().Text, QStringLiteral("Sessão encerrada pelo administrador."));
    EXPECT_EQ(rtl::ExitCode, 1);
}

// Only the full version-mismatch text, or any EOxIncompativel whatever its text, ends the program
// with one error dialog. Texts that only contain the word end nothing and show nothing.
TEST_F(Ociosidade, VersionIncompatibilityEndsTheProgram) {
    struct Caso {
        const char* texto;
        bool classe;
        bool encerra;
    };
    const Caso casos[] = {
        {"Versão do cliente com incompatibilidade com a versão do servidor", false, true},
        {"Há incompatibilidade", false, false},
        {"Erro: incompatibilidade, verifique", false, false},
        {"Erro: incompatibilidade.", false, false},
        {"Cliente 4.0 e servidor 3.9", true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        rtl::ExitCode = 0;
        dialogos.dialogs.Messages.clear();
        const String texto = QString::fromUtf8(c.texto);
        if (c.classe)
            VerificaIncompatibilidade(EOxIncompativel(texto));
        else
            VerificaIncompatibilidade(rtl::Exception(texto));
        EXPECT_EQ(rtl::ExitCode, c.encerra ? 1 : 0);
        ASSERT_EQ(dialogos.dialogs.Messages.size(), c.encerra ? 1u : 0u);
        if (c.encerra) { EXPECT_EQ(dialogos.dialogs.Messages[0].Type, ui::mtError); }
    }
}

}  // namespace
