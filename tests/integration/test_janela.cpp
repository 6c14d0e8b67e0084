/*
 * Checks the main window of the integration program through the test fixture. The fixture supplies
 * a fake clock (`relogio`), a dialog service that records messages and hands out preset file
 * choices (`dialogos`), and `escreveIni` for writing `Conexao.ini`. The first tests check the
 * layout, the reading and saving of `Conexao.ini`, the `.udl` pickers and the hourly timer. The
 * later tests show the window on the offscreen platform, grab its backing store during a retry
 * pause and after the run, and count coloured pixels to prove the marks were really painted. The
 * last test swaps in the real Qt dialog service to see where a message box opens.
 */
#include "Fixture.h"

#include "Apoio.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QApplication>
#include <QTimer>
#include <QWidget>

using namespace ui;

// Checks captions, sizes, the dialog settings and the 3600000 ms timer, then saves renders of both
// pages.
TEST_F(IntegradorTest, JanelaComSeusComponentesECapturaOffscreen) {
    auto* f = criaJanela();
    EXPECT_EQ(f->Caption(), QStringLiteral("Integração - Orvex/Lumeira"));
    EXPECT_EQ(f->ClientWidth(), 319);
    EXPECT_EQ(f->ClientHeight(), 319);
    EXPECT_EQ(f->PC_Integracao->ActivePage(), f->Ts_Conexao);
    EXPECT_EQ(f->Ts_Conexao->Caption(), QStringLiteral("Conexão"));
    EXPECT_EQ(f->Ts_Integracao->Caption(), QStringLiteral("Integração"));
    EXPECT_EQ(f->Gb_SQLServer->Caption(), QStringLiteral("Caminho da conexão para o SQL Server (*.udl)"));
    EXPECT_EQ(f->Gb_Oracle->Caption(), QStringLiteral("Caminho da conexão para o Oracle (*.udl)"));
    EXPECT_EQ(f->ck_CalculaSaldo->Caption(), QStringLiteral("Calcular do saldo dos contratos"));
    EXPECT_EQ(f->ck_IntegrarExtrato->Caption(), QStringLiteral("Realizar integração do extrato financeiro"));
    EXPECT_EQ(f->Bt_Salvar->Caption(), QStringLiteral("Salvar Parâmetros"));
    EXPECT_EQ(f->Bt_Salvar->Hint(), QStringLiteral("Salva os caminhos das conexões .udl em um arquivo .ini\r\n"
                                                   "no mesmo diretório onde o executável se encontra."));
    EXPECT_FALSE(f->bt_Retorno->Visible());
    EXPECT_EQ(f->Timer->Interval(), 3600000u);
    EXPECT_TRUE(f->Timer->Enabled());
    EXPECT_EQ(f->dlgCaminhoUdl->DefaultExt, QStringLiteral("*.udl"));
    EXPECT_EQ(f->dlgCaminhoUdl->Filter, QStringLiteral("Arquivos Udl (*.udl)|*.udl"));
    EXPECT_EQ(f->dlgCaminhoUdl->QtNameFilters(), QStringList{QStringLiteral("Arquivos Udl (*.udl)")});  // the pattern once
    EXPECT_EQ(f->dlgCaminhoUdl->Options, unsigned(ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing));
    EXPECT_FALSE(f->sbSqlServer->SpeedButtonOptions.CanBeFocused);

    // Every row of the step panel: a caption and two hidden marks.
    int linhas = 0;
    // Every control on the step panel must be a label. The OK and X labels must be hidden, and the
    // rest are counted as rows.
    for (int i = 0; i < f->Panel1->ControlCount(); ++i) {
        auto* l = dynamic_cast<TLabel*>(f->Panel1->Controls(i));
        ASSERT_NE(l, nullptr);
        if (l->Caption() == QLatin1String("OK") || l->Caption() == QLatin1String("X")) EXPECT_FALSE(l->Visible()) << l->Name().toStdString();
        else ++linhas;
    }
    EXPECT_EQ(linhas, 17);
    // 17 rows × 3 labels = 51 controls.
    EXPECT_EQ(f->Panel1->ControlCount(), 51);
    EXPECT_EQ(f->LbIntDashBoard->Caption(), QStringLiteral("Integração do DashBoard:"));
    EXPECT_EQ(f->FindComponent(QStringLiteral("LbExecPrcSqlX")), f->LbExecPrcSqlX);

    // The render has the client size, 319 × 319. The saved images are for looking at and are not
    // compared.
    const QImage img = f->RenderToImage();
    EXPECT_EQ(img.size(), QSize(319, 319));
    QDir().mkpath(QStringLiteral(PASTA_IMAGENS));
    img.save(QStringLiteral(PASTA_IMAGENS "/integrador_conexao.png"));
    // The second image is taken after switching to the integration page.
    f->PC_Integracao->SetActivePage(f->Ts_Integracao);
    f->RenderToImage().save(QStringLiteral(PASTA_IMAGENS "/integrador_integracao.png"));
}

// Only an exact "N" unticks the statement option; "S", lowercase "n", an empty value or a missing
// key leave it ticked.
TEST_F(IntegradorTest, LeituraDoArquivoIni) {
    const struct {
        const char* linha;  // INTEGRAEXTRATO section body
        bool marcado;
    } casos[] = {{"BOOLEAN=N\r\n", false}, {"BOOLEAN=S\r\n", true}, {"BOOLEAN=n\r\n", true},
                 {"BOOLEAN=\r\n", true}, {"OUTRA=N\r\n", true}};
    auto* f = criaJanela();
    for (const auto& c : casos) {
        escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=C:\\Dados\\Sql Server\\portal.udl\r\n[INTEGRAEXTRATO]\r\n") +
                   QString::fromLatin1(c.linha));
        // Reloads the file written just above into the form.
        f->ArquivoIni(QStringLiteral("L"));
        EXPECT_EQ(f->ck_IntegrarExtrato->Checked(), c.marcado) << c.linha;
        EXPECT_EQ(f->ck_IntegrarExtrato->DisplayText(), c.marcado ? QStringLiteral("Sim") : QStringLiteral("Não"));
        // `CALCULASALDO` is absent from the file and stays ticked; the absent Oracle section
        // leaves its edit empty.
        EXPECT_TRUE(f->ck_CalculaSaldo->Checked());
        EXPECT_EQ(f->Ed_SQLSERVER->Text(), QStringLiteral("C:\\Dados\\Sql Server\\portal.udl"));
        EXPECT_EQ(f->Ed_Oracle->Text(), QString());
    }
    f->ck_IntegrarExtrato->SetEditValue(rtl::Variant::Null());
    EXPECT_FALSE(f->ck_IntegrarExtrato->Checked());  // a null value shows unticked
}

// Without `Conexao.ini` there is no connection log. The first hourly tick ends the program,
// disables the timer and shows no dialog.
TEST_F(IntegradorTest, SemIniNaoHaExecucaoEOPrimeiroTiqueEncerra) {
    auto* f = criaJanela();
    EXPECT_EQ(f->Ed_SQLSERVER->Text(), QString());
    EXPECT_EQ(f->Ed_Oracle->Text(), QString());
    EXPECT_TRUE(f->ck_CalculaSaldo->Checked());
    EXPECT_TRUE(f->ck_IntegrarExtrato->Checked());
    EXPECT_FALSE(app->Terminated());
    EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("LogConexao.log"))));
    relogio.clock.Advance(3600000 - 1);
    EXPECT_FALSE(app->Terminated());
    relogio.clock.Advance(1);
    EXPECT_TRUE(app->Terminated());
    EXPECT_FALSE(f->Timer->Enabled());
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());
}

// Saving rejects an empty path and two identical paths. Paths that differ only in letter case are
// saved.
TEST_F(IntegradorTest, SalvarParametros) {
    auto* f = criaJanela();
    const struct {
        const char* sql;
        const char* ora;
        const char* aviso;  // nullptr: saved
    } casos[] = {
        {"", "/b/erp.udl", "As duas conexões devem ser cadastradas!"},
        {"/a/portal.udl", "", "As duas conexões devem ser cadastradas!"},
        {"/a/x.udl", "/a/x.udl", "As conexões não podem ser iguais para SQL Server e Oracle!"},
        {"/a/X.udl", "/a/x.udl", nullptr},
    };
    for (const auto& c : casos) {
        // Removing the file every round lets the "not written" check mean this click.
        QFile::remove(caminho(QStringLiteral("Conexao.ini")));
        dialogos.dialogs.Messages.clear();
        f->Ed_SQLSERVER->SetText(QString::fromUtf8(c.sql));
        f->Ed_Oracle->SetText(QString::fromUtf8(c.ora));
        f->ck_CalculaSaldo->SetChecked(false);
        RunGuarded(f, [&] { f->Bt_Salvar->Click(); });  // as a user click: a silent stop shows nothing
        if (c.aviso) {
            ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
            EXPECT_EQ(dialogos.dialogs.Messages[0].Text, QString::fromUtf8(c.aviso));
            EXPECT_EQ(dialogos.dialogs.Messages[0].Type, mtWarning);
            EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("Conexao.ini"))));
        } else {
            EXPECT_TRUE(dialogos.dialogs.Messages.empty());
            rtl::TIniFile ini(caminho(QStringLiteral("Conexao.ini")));
            EXPECT_EQ(ini.ReadString(QStringLiteral("SQLSERVER"), QStringLiteral("CAMINHO"), {}), QStringLiteral("/a/X.udl"));
            EXPECT_EQ(ini.ReadString(QStringLiteral("ORACLE"), QStringLiteral("CAMINHO"), {}), QStringLiteral("/a/x.udl"));
            // The box was unticked just before the click and is saved as "N", while the untouched
            // statement option is saved as "S".
            EXPECT_EQ(ini.ReadString(QStringLiteral("CALCULASALDO"), QStringLiteral("BOOLEAN"), {}), QStringLiteral("N"));
            EXPECT_EQ(ini.ReadString(QStringLiteral("INTEGRAEXTRATO"), QStringLiteral("BOOLEAN"), {}), QStringLiteral("S"));
        }
    }
}

TEST_F(IntegradorTest, EscolhaDoArquivoUdl) {
    auto* f = criaJanela();
    // One pick per click, in order; the empty string stands for a cancelled dialog.
    dialogos.dialogs.FilesToPick = {QStringLiteral("/dados/portal.udl"), QString(), QStringLiteral("/dados/erp.udl")};
    f->sbSqlServer->Click();
    f->sbOracle->Click();  // cancelled: nothing changes
    EXPECT_EQ(f->Ed_SQLSERVER->Text(), QStringLiteral("/dados/portal.udl"));
    EXPECT_EQ(f->Ed_Oracle->Text(), QString());
    f->sbOracle->Click();
    EXPECT_EQ(f->Ed_Oracle->Text(), QStringLiteral("/dados/erp.udl"));
    EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("Conexao.ini"))));  // nothing saved until asked
}

namespace {

// A fake clock that looks at the screen when the run pauses.
class RelogioQueOlha : public rtl::FakeClock {
public:
    // Runs `aoDormir` before the pause is recorded, so the callback sees the screen exactly as the
    // run left it when it paused. An empty callback is skipped.
    void Sleep(unsigned ms) override {
        if (aoDormir) aoDormir();
        FakeClock::Sleep(ms);
    }
    std::function<void()> aoDormir;
};

// What the offscreen screen shows of the window: its backing store, so only
// what was painted.
QImage naTela(TForm_Integracao_Lumeira* f) {
    // Grabs the native window, which is what was painted, not a fresh render.
    return QGuiApplication::primaryScreen()->grabWindow(f->Handle()->winId()).toImage();
}

// Pixels close to a colour (text is drawn with smoothed edges).
int pixels(const QImage& img, QColor cor) {
    // Counts a pixel when its summed RGB distance to the colour is below 90. Against red,
    // (230,20,20) gives 65 and counts; (200,30,30) gives 115 and does not.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - cor.red()) + std::abs(c.green() - cor.green()) + std::abs(c.blue() - cor.blue()) < 90) ++n;
        }
    return n;
}

}  // namespace

// Shows the window, starts a run from the button with one bank failure, and checks what was on
// screen during the pause and after the run.
TEST_F(IntegradorTest, JanelaNaTelaDuranteAPausaEDepoisDaRodada) {
    escreveIni(QString());
    auto* f = criaJanela();
    criaBases(10);
    f->ArquivoIni(QStringLiteral("L"));
    f->Show();
    f->PC_Integracao->SetActivePage(f->Ts_Integracao);
    QCoreApplication::processEvents();
    // The caption is the form's own, and the window stands in the middle of the screen.
    EXPECT_EQ(f->Handle()->windowTitle(), QStringLiteral("Integração - Orvex/Lumeira"));
    // The window title is the form's caption, not the application's title.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), app->Title());
    const QPoint meio = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The window's centre lies within 4 pixels (Manhattan distance) of the screen centre.
    EXPECT_LE((f->Handle()->geometry().center() - meio).manhattanLength(), 4);

    RelogioQueOlha relogioQueOlha;
    // This clock watches the run's pause; the fixture's clock is restored after the run.
    rtl::SetClock(&relogioQueOlha);
    QImage naPausa;
    bool xNaPausa = false, okDosContratosNaPausa = false;
    relogioQueOlha.aoDormir = [&] {
        naPausa = naTela(f);
        xNaPausa = f->LbBancosX->Visible();
        okDosContratosNaPausa = f->lbCtosOK->Visible();
    };
    CapturaInstrucoes cap;
    bool falhou = false;
    cap.falha = [&](int, const Instrucao& i) {
        // `std::exchange` returns the old flag and sets it, so only the first bank insert fails,
        // giving one pause.
        return i.sql.startsWith(QLatin1String("INSERT INTO integ.banco")) && !std::exchange(falhou, true);
    };
    f->Bt_Exec_Integracao->Click();
    QCoreApplication::processEvents();  // the message loop goes on after the click
    const QImage depois = naTela(f);
    rtl::SetClock(&relogio.clock);

    QDir().mkpath(QStringLiteral(PASTA_IMAGENS));
    naPausa.save(QStringLiteral(PASTA_IMAGENS "/pausa_apos_falha_dos_bancos.png"));
    depois.save(QStringLiteral(PASTA_IMAGENS "/depois_da_rodada.png"));
    ASSERT_FALSE(naPausa.isNull());
    EXPECT_TRUE(xNaPausa);
    EXPECT_TRUE(okDosContratosNaPausa);
    // Painted, not only set: the red X and the green marks of the finished
    // steps are on screen during the pause; after the run, no X and more OKs.
    const QColor vermelho(255, 0, 0), verde(0, 128, 0);
    // During the pause, the bank X is painted red and earlier OK marks are painted green.
    EXPECT_GT(pixels(naPausa, vermelho), 0);
    EXPECT_GT(pixels(naPausa, verde), 0);
    EXPECT_EQ(pixels(depois, vermelho), 0);
    // After the run there is no red and there is more green, because more OK marks are painted.
    EXPECT_GT(pixels(depois, verde), pixels(naPausa, verde));
    EXPECT_FALSE(f->LbBancosX->Visible());
    EXPECT_TRUE(f->LbBancosOK->Visible());
    EXPECT_TRUE(f->LbDashBoardOK->Visible());
}


// The program's own message boxes, as Qt shows them: over the window, with
// the buttons in the user's language.
TEST_F(IntegradorTest, CaixaDeMensagemCentradaNaJanela) {
    escreveIni(QString());
    auto* f = criaJanela();
    f->Show();
    f->Handle()->move(20, 30);
    QCoreApplication::processEvents();
    // Uses the real Qt dialog service so a real message box opens; the fixture's service is put
    // back afterwards.
    ui::QtDialogService qt;
    ui::SetDialogService(&qt);
    QPoint centroDaCaixa;
    // The zero-delay timer fires inside the modal box's event loop. It records the box's frame
    // centre and closes the box; if no modal widget is open, the centre stays (0,0).
    QTimer::singleShot(0, [&] {
        if (QWidget* caixa = QApplication::activeModalWidget()) {
            centroDaCaixa = caixa->frameGeometry().center();
            caixa->close();
        }
    });
    EXPECT_THROW(f->Bt_SalvarClick(f->Bt_Salvar), rtl::EAbort);  // both paths empty: the warning, then a silent stop
    ui::SetDialogService(&dialogos.dialogs);
    // The box's centre lies within 40 pixels of the window's frame centre.
    EXPECT_LE((centroDaCaixa - f->Handle()->frameGeometry().center()).manhattanLength(), 40)
        << centroDaCaixa.x() << "," << centroDaCaixa.y();
}
