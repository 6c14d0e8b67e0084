// The general data module without a server: what its creation sets, the
// working period with FimPeriodo and the notices it sends to the windows,
// the padrões forgotten on a change and the script data.
#include "framework/forms/uDataModuleGeral.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <gtest/gtest.h>

using rtl::String;

namespace {

// A window that hears the period: the main form or a module window.
class JanelaTeste : public ui::TForm, public IOxJanelaPeriodo {
public:
    // JanelaModulo returns the Modulo flag. The tests pass false for the window set as main form
    // and true for a module window, and the two kinds receive different notices.
    JanelaTeste(classes::TComponent* Dono, bool Modulo) : ui::TForm(Dono), modulo_(Modulo) {}
    // Each callback appends one text as it is called. A test can then compare the whole list to
    // check both which notices arrived and their order. Tests clear it before each step they
    // check.
    QStringList Avisos;
    void PeriodoAlterado() override { Avisos << QStringLiteral("PeriodoAlterado"); }
    bool JanelaModulo() const override { return modulo_; }
    void LegendasAno(const String& Proximo, const String& Anterior) override {
        // Recorded as "Anos <next> <previous>". After SetAno(2025) the expected entry is "Anos
        // 2026 2024", the year plus one and minus one.
        Avisos << QStringLiteral("Anos %1 %2").arg(Proximo, Anterior);
    }
    void AtualizaPeriodo() override { Avisos << QStringLiteral("AtualizaPeriodo"); }
    // The position is not the month itself: SetMes(7) is expected to yield "Mes 6" and SetMes(8)
    // "Mes 7", one less each time.
    void ClicaMes(int Posicao) override { Avisos << QStringLiteral("Mes %1").arg(Posicao); }

private:
    bool modulo_;
};

class Periodo : public ::testing::Test {
protected:
    // The application must exist before any TDM_Geral is built. InicializaDataModuleGeral makes it
    // the module's owner, and the period notices go to its main form.
    void SetUp() override {
        ui::EnsureQtApplication();
        app = new ui::TApplication();
        ui::Application = app;
    }
    // The global module is finished while the application still exists, and the global pointer is
    // cleared before the delete. The exe name and AnoPeriodo/MesPeriodo are reset because
    // constructors and setters write them, and the next test would otherwise start from the last
    // values.
    void TearDown() override {
        FinalizaDataModuleGeral();
        ui::Application = nullptr;
        delete app;
        rtl::SetApplicationExeName(QString());
        AnoPeriodo = MesPeriodo = 0;
    }
    ui::TApplication* app = nullptr;
};

// Ano and Mes are seeded from the current date, so on a day in February 2024 FimPeriodo would be
// EncodeDate(2024, 2, 29). The remote server names and the query provider are configured, but no
// connection is opened.
TEST_F(Periodo, CreationSetsTheModuleUpWithoutAServer) {
    const QDate hoje = QDate::currentDate();
    InicializaDataModuleGeral();
    ASSERT_NE(DM_Geral, nullptr);
    EXPECT_EQ(DM_Geral->Name(), QStringLiteral("DM_Geral"));
    EXPECT_EQ(DM_Geral->Owner(), app);
    EXPECT_EQ(ServidorPadrao, DM_Geral->Rs_Orvex2000);
    EXPECT_EQ(DM_Geral->Ano, hoje.year());
    EXPECT_EQ(DM_Geral->Mes, hoje.month());
    EXPECT_EQ(AnoPeriodo, hoje.year());
    EXPECT_EQ(MesPeriodo, hoje.month());
    EXPECT_EQ(DM_Geral->VersaoClient, QStringLiteral("DEBUG"));
    EXPECT_TRUE(DM_Geral->AvisaPeriodo);
    EXPECT_EQ(DM_Geral->SistemaFormulas2, -1);
    EXPECT_EQ(DM_Geral->SistemaFormulas3, -1);
    EXPECT_EQ(DM_Geral->Usuario, 0);
    EXPECT_TRUE(DM_Geral->DiretorioExe.endsWith(QLatin1Char('/')));
    EXPECT_EQ(QDir(DM_Geral->DiretorioExe).absolutePath(), QDir(rtl::ApplicationFolder()).absolutePath());
    EXPECT_FALSE(DM_Geral->Rs_Orvex2000->Connected());
    EXPECT_EQ(DM_Geral->Rs_Orvex2000->ServerName, QStringLiteral("SrvOx2000.DM_Orvex2000_Server"));
    EXPECT_EQ(DM_Geral->Rs_Usuario->ServerName, QStringLiteral("SrvOx2000.DM_Usuario_Server"));
    EXPECT_EQ(DM_Geral->Rs_Crystal->ServerName, QStringLiteral("SrvOx2000Crystal.DM_Crystal_Server"));
    EXPECT_EQ(DM_Geral->Cl_Query->ProviderName(), QStringLiteral("RDM_Pr_Temp"));
    EXPECT_EQ(DM_Geral->Cl_Query->ServidorRemoto(), DM_Geral->Rs_Orvex2000);
    ASSERT_NE(DM_Geral->DadosScript, nullptr);
    EXPECT_EQ(DM_Geral->DadosScript->Owner(), DM_Geral);
    // The expected last day comes from QDate::daysInMonth, independent of the module's own
    // calculation.
    const QDate fim(hoje.year(), hoje.month(), hoje.daysInMonth());
    EXPECT_EQ(DM_Geral->FimPeriodo, rtl::EncodeDate(fim.year(), fim.month(), fim.day()));
    // After the repeated call exactly one data module is counted.
    InicializaDataModuleGeral();  // a second start-up keeps the module
    EXPECT_EQ(classes::DataModuleCount(), 1);
}

// The constructor reads the executable name, so each case sets the name first and builds a fresh
// TDM_Geral. The first two names are marked and "Orvex" is not.
TEST_F(Periodo, TheMarkedExecutableSwitchesTheCreditOn) {
    const struct {
        const char* programa;
        bool marcado;
    } casos[] = {{"/opt/erp/Proj_Integracao_Lumeira", true}, {"/opt/erp/lumeira.exe", true}, {"/opt/erp/Orvex", false}};
    for (const auto& c : casos) {
        rtl::SetApplicationExeName(QString::fromLatin1(c.programa));
        TDM_Geral m;
        EXPECT_EQ(m.ExecutavelMarcado, c.marcado) << c.programa;
    }
}

// The cases cover the leap-year rules. February has 29 days in 2024 and 2000, and 28 in 2023, 1900
// and 2100. A 30-day month, 31-day months and December are also included. Each setter also copies
// its value into AnoPeriodo or MesPeriodo.
TEST_F(Periodo, FimPeriodoIsTheLastDayOfTheMonth) {
    TDM_Geral m;
    const struct {
        int ano, mes;
    } casos[] = {{2024, 2}, {2023, 2}, {2000, 2}, {1900, 2}, {2100, 2}, {2024, 4}, {2024, 12}, {2025, 1}, {2025, 11}};
    for (const auto& c : casos) {
        // The year is set before the month, so the FimPeriodo checked afterwards reflects the
        // final pair.
        m.SetAno(static_cast<uint16_t>(c.ano));
        m.SetMes(static_cast<uint16_t>(c.mes));
        const QDate d(c.ano, c.mes, 1);
        EXPECT_EQ(m.FimPeriodo, rtl::EncodeDate(c.ano, c.mes, d.daysInMonth())) << c.ano << "/" << c.mes;
        EXPECT_EQ(AnoPeriodo, c.ano);
        EXPECT_EQ(MesPeriodo, c.mes);
    }
}

// SetMes(0) becomes January instead of being rejected. After it, Mes is 1 and FimPeriodo is 31
// January 2024, and those values are checked again after each rejected month.
TEST_F(Periodo, MonthZeroIsJanuaryAndOnlyOneToTwelveAreAccepted) {
    TDM_Geral m;
    m.SetAno(2024);
    m.SetMes(5);
    m.SetMes(0);
    EXPECT_EQ(m.Mes, 1);
    EXPECT_EQ(m.FimPeriodo, rtl::EncodeDate(2024, 1, 31));
    // 65535 is the largest uint16_t value.
    for (uint16_t invalido : {13, 99, 65535}) {
        // Values above 12 throw EOxError and leave Mes, MesPeriodo and FimPeriodo exactly as they
        // were.
        EXPECT_THROW(m.SetMes(invalido), EOxError) << invalido;
        EXPECT_EQ(m.Mes, 1);
        EXPECT_EQ(MesPeriodo, 1);
        EXPECT_EQ(m.FimPeriodo, rtl::EncodeDate(2024, 1, 31));
    }
}

// A real change tells the main form only PeriodoAlterado. It tells the module window
// AtualizaPeriodo plus either the year legends or the month position.
TEST_F(Periodo, ChangesReachTheMainFormAndEveryModuleWindow) {
    auto* principal = new JanelaTeste(app, false);
    app->SetMainForm(principal);
    auto* modulo = new JanelaTeste(app, true);
    TDM_Geral m;
    // Setting March 2024 first makes the following SetAno(2025) and SetMes(7) real changes. The
    // notices from this preparation are then cleared.
    m.SetAno(2024);
    m.SetMes(3);
    principal->Avisos.clear();
    modulo->Avisos.clear();

    m.SetAno(2025);
    EXPECT_EQ(principal->Avisos, QStringList{QStringLiteral("PeriodoAlterado")});
    // On a year change the legends come before AtualizaPeriodo. On a month change AtualizaPeriodo
    // comes before the month position.
    EXPECT_EQ(modulo->Avisos, (QStringList{QStringLiteral("Anos 2026 2024"), QStringLiteral("AtualizaPeriodo")}));
    modulo->Avisos.clear();
    principal->Avisos.clear();
    m.SetMes(7);
    EXPECT_EQ(principal->Avisos, QStringList{QStringLiteral("PeriodoAlterado")});
    EXPECT_EQ(modulo->Avisos, (QStringList{QStringLiteral("AtualizaPeriodo"), QStringLiteral("Mes 6")}));

    // The same values again: nothing is told, but FimPeriodo is computed again.
    modulo->Avisos.clear();
    principal->Avisos.clear();
    // Zeroing FimPeriodo shows that each setter writes it back, as 31 July 2025, even when the
    // value is unchanged.
    m.FimPeriodo = 0;
    m.SetAno(2025);
    EXPECT_EQ(m.FimPeriodo, rtl::EncodeDate(2025, 7, 31));
    m.FimPeriodo = 0;
    m.SetMes(7);
    EXPECT_EQ(m.FimPeriodo, rtl::EncodeDate(2025, 7, 31));
    EXPECT_TRUE(principal->Avisos.isEmpty());
    EXPECT_TRUE(modulo->Avisos.isEmpty());

    // With AvisaPeriodo off the main form hears nothing; module windows still do.
    m.AvisaPeriodo = false;
    // Only the month changes, from 7 to 8, so the module window receives position 7.
    m.SetMes(8);
    EXPECT_TRUE(principal->Avisos.isEmpty());
    EXPECT_EQ(modulo->Avisos, (QStringList{QStringLiteral("AtualizaPeriodo"), QStringLiteral("Mes 7")}));
}

// Building a TDM_Geral while a main form exists queues one message for that form. The handler sees
// it only once processEvents runs.
TEST_F(Periodo, CreationPostsThePeriodMessageToAnExistingMainForm) {
    auto* principal = new JanelaTeste(app, false);
    app->SetMainForm(principal);
    std::vector<unsigned> recebidas;
    // Messages for other targets are ignored. The handler captures recebidas by reference, so it
    // is removed before recebidas leaves scope.
    const int id = ui::AddPostedMessageHandler([&](ui::TCustomForm* alvo, const ui::TPostedMessage& msg) {
        if (alvo == principal) recebidas.push_back(msg.Msg);
    });
    {
        TDM_Geral m;
        EXPECT_TRUE(recebidas.empty());  // posted, not sent
        // Events are processed while m is still alive, inside the block.
        QCoreApplication::processEvents();
    }
    ui::RemovePostedMessageHandler(id);
    EXPECT_EQ(recebidas, std::vector<unsigned>{32778u});
}

// doForm is created with form as its owner and is not deleted on its own; form is deleted at the
// end.
TEST_F(Periodo, APeriodChangeMakesEveryDatasetAskItsPadraoAgain) {
    TDM_Geral m;
    m.SetAno(2024);
    m.SetMes(1);
    auto* form = new ui::TForm(app);
    auto* doForm = new TOxClientDataSet(form);
    // The test stops if the module has no dataset with this name.
    TOxClientDataSet* doModulo = m.DataSet(QStringLiteral("CL_Acao_"));
    ASSERT_NE(doModulo, nullptr);
    // The two datasets get different nonzero marks, so a reset of either one shows as 0.
    const auto marca = [&] {
        doForm->SetPadraoCache(4);
        doModulo->SetPadraoCache(2);
    };
    marca();
    // Changing the month from 1 to 2 clears the cached padrão of both the form's dataset and the
    // module's own dataset. The year change from 2024 to 2025 does the same.
    m.SetMes(2);
    EXPECT_EQ(doForm->PadraoCache(), 0);
    EXPECT_EQ(doModulo->PadraoCache(), 0);
    marca();
    m.SetAno(2025);
    EXPECT_EQ(doForm->PadraoCache(), 0);
    EXPECT_EQ(doModulo->PadraoCache(), 0);
    marca();
    m.SetAno(2025);  // unchanged: the padrões stay
    EXPECT_EQ(doForm->PadraoCache(), 4);
    EXPECT_EQ(doModulo->PadraoCache(), 2);
    delete form;
}

// GetDados copies period, user and name from the module into DadosScript. The name with an accent
// and an apostrophe checks that the text arrives unchanged.
TEST_F(Periodo, TheScriptDataAsksTheModule) {
    TDM_Geral m;
    m.SetAno(2026);
    m.SetMes(12);
    m.Usuario = 7;
    m.NomeUsuario = QStringLiteral("João d'Ávila");
    m.DadosScript->GetDados();
    EXPECT_EQ(m.DadosScript->Mes, 12);
    EXPECT_EQ(m.DadosScript->Ano, 2026);
    EXPECT_EQ(m.DadosScript->Usuario, 7);
    EXPECT_EQ(m.DadosScript->NomeUsuario, QStringLiteral("João d'Ávila"));
    EXPECT_EQ(m.DadosScript->Organizacao, 0);  // no current organisation open
    EXPECT_EQ(m.DadosScript->ComputadorAplicacao, GetNomeComputadorAplicacao());
}

}  // namespace
