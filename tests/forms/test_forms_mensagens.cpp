/*
 * Tests the message-box layer through its real windows. Each test opens a box with
 * ExibeMessageDlg, MensagemDlg or the progress form, and drives it from the event loop:
 * teste::QuandoModalAbrir hands the opened form to a callback, which inspects it and then clicks a
 * button or sends keys. The Mensagens fixture calls InstalaMensagemDlg before each test and clears
 * the message displayer afterwards. Modalidade adds a second window whose button is clicked while
 * a question is up. Progresso owns a TFormMensagem for the progress-window tests, and several
 * tests save rendered images for visual checks.
 */
#include "framework/forms/uFormMensagem.h"
#include "framework/forms/uFormMessageDlg.h"
#include "framework/services_ui/cUtilDialogos.h"
#include "ui/Dialogs.h"
#include "rtl/Classes.h"
#include "tests/EntradaJanela.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <memory>
#include <ostream>

// Lets gtest and `<<` chains print QString values in failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
// gtest uses PrintTo when it shows a QString in an EXPECT_EQ mismatch; the quotes make empty and
// blank strings visible.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace ui;

namespace {

// Literals are decoded as UTF-8, so accented captions such as "Não" compare equal to the QString
// the form returns.
QString S(const char* s) { return QString::fromUtf8(s); }

// Sends a key to whatever has the focus in the form's window, as the keyboard would.
void Tecla(TForm* f, int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* janela = f->Handle();
    QWidget* foco = QApplication::focusWidget();
    // If nothing has focus, or the focus is in another window, the key goes to the form's own
    // window, so a test never types into an unrelated window.
    QWidget* alvo = foco && foco->window() == janela ? foco : janela;
    // sendEvent delivers the press and the release synchronously, so the key has had its effect by
    // the time Tecla returns.
    QKeyEvent desce(QEvent::KeyPress, tecla, mods);
    QApplication::sendEvent(alvo, &desce);
    QKeyEvent sobe(QEvent::KeyRelease, tecla, mods);
    QApplication::sendEvent(alvo, &sobe);
}

// The window manager's close request (the close button or Alt+F4 on the desktop).
void PedeFechar(TForm* f) {
    // A default QCloseEvent is sent straight to the window. In KeysAndCloseCommand a non-closable
    // box is expected to still be open after it.
    QCloseEvent e;
    QApplication::sendEvent(f->Handle(), &e);
}

bool Aberta(TForm* f) { return f->Handle()->isVisible(); }

// An unnamed button adds an empty entry, which gives strings such as "Cancel,No," in the button
// table.
QString Nomes(const std::vector<TButton*>& botoes) {
    QStringList l;
    for (TButton* b : botoes) l << b->Name();
    return l.join(QLatin1Char(','));
}

class Mensagens : public ::testing::Test {
protected:
    // The Qt application must exist before any widget. A TApplication is created only when no
    // global Application exists, and app_ owns it for the fixture's lifetime. The title is set
    // because kind 4 shows it as its caption.
    void SetUp() override {
        EnsureQtApplication();
        if (!Application) app_ = std::make_unique<TApplication>();
        Application->SetTitle(S("Integrador de Teste"));
        InstalaMensagemDlg();
    }
    // Clears the message displayer at the end of each test.
    void TearDown() override { SetExibidorMensagens(nullptr); }

    // Shows the box; `acao` runs from the event loop once it is open. A box that
    // `acao` leaves open is closed with 99 so a failing test cannot hang.
    int Exibe(const QString& msg, uint8_t tipo, const TBotoesMsg& botoes, std::function<void(TFormMessageDlg*)> acao,
              int help = 0, int largura = 0, int foco = 0, bool fechavel = true) {
        // Counts how often the open callback fired. The check after the call fails if the box
        // never showed, or if a second modal form opened during the same call.
        int vezes = 0;
        teste::QuandoModalAbrir espera([&](TCustomForm* f) {
            ++vezes;
            auto* box = dynamic_cast<TFormMessageDlg*>(f);
            // An ASSERT inside a lambda returns only from the lambda. On a form of the wrong type,
            // acao is skipped and the box is left open.
            ASSERT_NE(box, nullptr);
            acao(box);
        });
        // The trailing arguments are forwarded in the order help context, button width, focus
        // index, closable.
        const int r = ExibeMessageDlg(msg, tipo, botoes, help, largura, foco, fechavel);
        EXPECT_EQ(vezes, 1);
        return r;
    }

    std::unique_ptr<TApplication> app_;
};

// ---------------------------------------------------------------- buttons

TEST_F(Mensagens, DefaultAndCancelButtonsByTheRows) {
    // One row per button set, with the expected comma-joined names, captions, default buttons and
    // cancel button. In the row {Cancel,No,Cancel}, "Cancel," means both Cancel buttons are
    // default; the unnamed one contributes the empty entry.
    struct Caso {
        TBotoesMsg botoes;
        const char* nomes;
        const char* captions;
        const char* padroes;   // names of the default buttons
        const char* cancelar;  // name of the cancel button, "" for none
    } casos[] = {
        {{bmYes, bmNo}, "Yes,No", "Sim,Não", "Yes", "No"},
        {{bmOK}, "OK", "OK", "OK", ""},
        {{bmOK, bmCancel, bmNo}, "OK,Cancel,No", "OK,Cancelar,Não", "OK", "No"},
        {{bmYes, bmRetry}, "Yes,Retry", "Sim,Repetir", "Yes", "Retry"},
        // Names are unique in a form: the second Cancel stays unnamed.
        {{bmCancel, bmNo, bmCancel}, "Cancel,No,", "Cancelar,Não,Cancelar", "Cancel,", "No"},
        {{bmAbort, bmIgnore, bmAll, bmNoToAll, bmYesToAll}, "Abort,Ignore,All,NoToAll,YesToAll",
         "Abortar,Ignorar,Todos,Não para Todos,Sim para Todos", "Abort", "YesToAll"},
    };
    // Each case closes its box by clicking the first button, so the loop moves on to the next row.
    for (const auto& c : casos) {
        Exibe(S("Confirma?"), tmConfirmar, c.botoes, [&](TFormMessageDlg* f) {
            const auto botoes = f->Botoes();
            EXPECT_EQ(Nomes(botoes), S(c.nomes));
            QStringList captions, padroes;
            for (TButton* b : botoes) {
                captions << b->Caption();
                if (b->Default()) padroes << b->Name();
            }
            EXPECT_EQ(captions.join(QLatin1Char(',')), S(c.captions));
            EXPECT_EQ(padroes.join(QLatin1Char(',')), S(c.padroes));
            // The button names label the failing row.
            EXPECT_EQ(f->BotaoCancelar() ? f->BotaoCancelar()->Name() : QString(), S(c.cancelar)) << c.nomes;
            botoes[0]->Click();
        });
    }
}

TEST_F(Mensagens, EveryButtonKindReturnsItsResult) {
    // The result code expected for each button kind. bmHelp is always placed first, so index 1 is
    // the button under test.
    const std::pair<TBotaoMsg, int> casos[] = {{bmYes, 6},    {bmNo, 7},    {bmOK, 1},        {bmCancel, 2},
                                               {bmAbort, 3},  {bmRetry, 4}, {bmIgnore, 5},    {bmAll, 8},
                                               {bmNoToAll, 9}, {bmYesToAll, 10}};
    for (const auto& [botao, resultado] : casos) {
        const int r = Exibe(S("x"), tmAtencao, {bmHelp, botao}, [](TFormMessageDlg* f) {
            // The help button neither closes the box nor sets a result.
            f->Botoes()[0]->Click();
            EXPECT_TRUE(Aberta(f));
            f->Botoes()[1]->Click();
        });
        // Prints the enum value to identify the failing case.
        EXPECT_EQ(r, resultado) << botao;
    }
}

TEST_F(Mensagens, KeysAndCloseCommand) {
    // Fecha is the window-manager close request; AltF4 is the same request from the keyboard.
    enum Acao { Esc, Enter, Fecha, AltF4 };
    struct Caso {
        TBotoesMsg botoes;
        int foco;
        bool fechavel;
        Acao acao;
        int esperado;  // 99: the box stayed open
    } casos[] = {
        {{bmYes, bmNo}, 0, true, Esc, 7},
        {{bmYes, bmNo}, 0, true, Enter, 6},
        {{bmYes, bmNo}, 1, true, Enter, 7},   // Enter presses the focused button
        {{bmOK}, 0, true, Esc, 99},           // no cancel button: Esc does nothing
        {{bmOK}, 0, true, Fecha, 2},
        {{bmOK}, 0, true, AltF4, 2},
        {{bmOK}, 0, false, Fecha, 99},        // not closable: close refused
        {{bmOK}, 0, false, AltF4, 99},
        {{bmYes, bmNo}, 0, false, Esc, 7},    // but Esc still presses the cancel button
        {{bmOK, bmCancel}, 5, true, Enter, 1}, // a focus index outside the row is ignored
    };
    for (const auto& c : casos) {
        // foco and fechavel go through Exibe's trailing parameters. The help context and the width
        // stay 0.
        const int r = Exibe(S("Pergunta"), tmConfirmar, c.botoes, [&](TFormMessageDlg* f) {
            switch (c.acao) {
            case Esc: Tecla(f, Qt::Key_Escape); break;
            case Enter: Tecla(f, Qt::Key_Return); break;
            case Fecha: PedeFechar(f); break;
            case AltF4: Tecla(f, Qt::Key_F4, Qt::AltModifier); break;
            }
        }, 0, 0, c.foco, c.fechavel);
        // The case index is the pointer difference from the start of the array.
        EXPECT_EQ(r, c.esperado) << "case " << (&c - casos);
    }
}

// With focus index 2 the Cancel button gets focus and leads the tab order (Cancel 0, Yes 1, No 2),
// and Tab from Cancel moves to Yes.
TEST_F(Mensagens, FocusIndexLeadsTheTabOrder) {
    Exibe(S("Salvar?"), tmConfirmar, {bmYes, bmNo, bmCancel}, [](TFormMessageDlg* f) {
        const auto b = f->Botoes();
        EXPECT_EQ(f->ActiveControl(), b[2]);
        EXPECT_EQ(b[2]->TabOrder(), 0);
        EXPECT_EQ(b[0]->TabOrder(), 1);
        EXPECT_EQ(b[1]->TabOrder(), 2);
        EXPECT_TRUE(b[2]->Focused());
        EXPECT_EQ(b[2]->Handle()->nextInFocusChain(), b[0]->Handle());
        // Clicking No closes the box.
        b[1]->Click();
    }, 0, 0, 2);
}

// ---------------------------------------------------------------- window

TEST_F(Mensagens, WindowOptions) {
    // Each row gives the help context and the closable flag, and expects the help and close
    // buttons in the title bar to follow them: help 500 adds the help button, and a non-closable
    // box loses the close button.
    struct Caso {
        int help;
        bool fechavel;
        bool botaoAjuda, botaoFechar;
    } casos[] = {{0, true, false, true}, {500, true, true, true}, {0, false, false, false}};
    for (const auto& c : casos) {
        Exibe(S("x"), tmInformacao, {bmOK}, [&](TFormMessageDlg* f) {
            // The flags are read from the native window the form wraps.
            const Qt::WindowFlags flags = f->Handle()->windowFlags();
            EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
            EXPECT_EQ(bool(flags & Qt::WindowContextHelpButtonHint), c.botaoAjuda);
            EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), c.botaoFechar);
            EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
            EXPECT_EQ(f->HelpContext(), c.help);
            f->Botoes()[0]->Click();
        }, c.help, 0, 0, c.fechavel);
    }
}

TEST_F(Mensagens, HelpPostsTheContextToTheMainForm) {
    // A local form becomes the main form, so posted messages have a known target. The previous
    // main form is restored at the end.
    TForm principal;
    TCustomForm* anterior = Application->MainForm();
    Application->SetMainForm(&principal);
    std::vector<std::tuple<TCustomForm*, unsigned, intptr_t, intptr_t>> recebidas;
    // Records the target and parameters of every posted message. The returned id is used to remove
    // the handler at the end.
    const int id = AddPostedMessageHandler([&](TCustomForm* alvo, const TPostedMessage& m) {
        recebidas.emplace_back(alvo, m.Msg, m.WParam, m.LParam);
    });
    bool chamouAjuda = false;
    // The flag shows that the application's help hook is not used on this path.
    Application->OnHelp = [&](int) { chamouAjuda = true; };

    const int r = Exibe(S("Ajuda?"), tmInformacao, {bmOK}, [&](TFormMessageDlg* f) {
        Tecla(f, Qt::Key_F1);
        EXPECT_TRUE(Aberta(f));
        EXPECT_TRUE(recebidas.empty());  // posted, not sent
        f->Botoes()[0]->Click();
    }, 500);
    // Delivers the posted message, which is queued until the event loop runs after the box closes.
    QCoreApplication::processEvents();
    EXPECT_EQ(r, 1);
    ASSERT_EQ(recebidas.size(), 1u);
    // One message to the main form, with code 0x8023, WParam equal to the help context 500, and
    // LParam 0.
    EXPECT_EQ(recebidas[0], std::make_tuple(static_cast<TCustomForm*>(&principal), 0x8023u, intptr_t(500), intptr_t(0)));
    EXPECT_FALSE(chamouAjuda);

    // Without a help context F1 posts nothing.
    Exibe(S("Sem ajuda"), tmInformacao, {bmOK}, [&](TFormMessageDlg* f) {
        Tecla(f, Qt::Key_F1);
        f->Botoes()[0]->Click();
    });
    QCoreApplication::processEvents();
    // The second box has help context 0, so the count is still one.
    EXPECT_EQ(recebidas.size(), 1u);

    RemovePostedMessageHandler(id);
    Application->OnHelp = nullptr;
    Application->SetMainForm(anterior);
}

// Kinds 0 to 4: the expected caption and whether an icon is shown. Kind 4 has no icon and takes
// the application title set in SetUp.
TEST_F(Mensagens, CaptionAndIconByKind) {
    struct Caso {
        uint8_t tipo;
        const char* caption;
        bool icone;
    } casos[] = {{0, "Atenção", true}, {1, "Erro", true}, {2, "Informação", true}, {3, "Confirmar", true},
                 {4, "Integrador de Teste", false}};
    // Carries the icon's left edge from the earlier kinds into kind 4. This relies on kind 4 being
    // the last row.
    int margemIcone = -1;
    for (const auto& c : casos) {
        Exibe(S("Texto da mensagem"), c.tipo, {bmOK}, [&](TFormMessageDlg* f) {
            EXPECT_EQ(f->Caption(), S(c.caption));
            auto* imagem = f->Find<TImage>(S("Image"));
            auto* texto = f->Find<TLabel>(S("Message"));
            ASSERT_NE(texto, nullptr);
            EXPECT_EQ(texto->Caption(), S("Texto da mensagem"));
            EXPECT_EQ(imagem != nullptr, c.icone);
            if (imagem) {
                // The icon is 32 by 32, and the text starts to the right of it.
                EXPECT_EQ(QSize(imagem->Width(), imagem->Height()), QSize(32, 32));
                EXPECT_FALSE(imagem->Picture()->Empty());
                EXPECT_GT(texto->Left(), imagem->Left() + 32);
                margemIcone = imagem->Left();
            } else {
                EXPECT_EQ(texto->Left(), margemIcone);  // the text takes the icon's place
            }
            // Saves one image per kind in the working directory for visual inspection.
            f->RenderToImage().save(QStringLiteral("test_forms_mensagens_tipo%1.png").arg(c.tipo));
            f->Botoes()[0]->Click();
        });
    }
}

// ---------------------------------------------------------------- layout

struct Medidas {
    int larguraBotao = 0, alturaBotao = 0, esquerda = 0, intervalo = 0, topo = 0, largura = 0;
};

TEST_F(Mensagens, ButtonWidthAndRowLayout) {
    // Shows a Yes/No/Cancel box with the given button width and returns the measurements of its
    // row.
    auto mede = [&](int largura) {
        Medidas m;
        Exibe(S("Continuar?"), tmConfirmar, {bmYes, bmNo, bmCancel}, [&](TFormMessageDlg* f) {
            const auto b = f->Botoes();
            m.larguraBotao = b[0]->Width();
            m.alturaBotao = b[0]->Height();
            m.esquerda = b[0]->Left();
            // The gap between the first two buttons, from the right edge of one to the left edge
            // of the next.
            m.intervalo = b[1]->Left() - b[0]->Left() - b[0]->Width();
            m.topo = b[0]->Top();
            m.largura = f->ClientWidth();
            for (TButton* x : b) {
                EXPECT_EQ(x->Top(), m.topo);
                EXPECT_EQ(x->Width(), m.larguraBotao);
            }
            // The three buttons are evenly spaced.
            EXPECT_EQ(b[2]->Left() - b[1]->Left(), b[1]->Left() - b[0]->Left());
            // The row is centred in the client area.
            EXPECT_LE(std::abs(m.esquerda - (f->ClientWidth() - (b[2]->Left() + b[2]->Width()))), 1);
            // The space under the row equals the icon's top offset, so the top and bottom margins
            // match.
            EXPECT_EQ(m.topo + m.alturaBotao + (f->Find<TImage>(S("Image"))->Top()), f->ClientHeight());
            if (largura == 80) f->RenderToImage().save(QStringLiteral("test_forms_mensagens_largura80.png"));
            b[0]->Click();
        }, 0, largura);
        return m;
    };
    // Widths of zero and -5 must give the same button width as 50.
    const Medidas zero = mede(0), negativa = mede(-5), cinquenta = mede(50), oitenta = mede(80);
    EXPECT_EQ(zero.larguraBotao, cinquenta.larguraBotao);
    EXPECT_EQ(negativa.larguraBotao, cinquenta.larguraBotao);
    // 80 dialog units against 50: the ratio holds within the pixel rounding.
    EXPECT_NEAR(oitenta.larguraBotao * 50.0 / cinquenta.larguraBotao, 80.0, 1.0);
    // A row wider than the text widens the window by it.
    EXPECT_EQ(oitenta.largura - cinquenta.largura, 3 * (oitenta.larguraBotao - cinquenta.larguraBotao));
    // The buttons must not touch.
    EXPECT_GT(cinquenta.intervalo, 0);
}

TEST_F(Mensagens, LongMessageWrapsAtHalfTheScreen) {
    QString longa;
    // Forty copies of a sentence give a text far wider than any screen.
    for (int i = 0; i < 40; ++i) longa += S("O lançamento não pode ser excluído. ");
    const int tela = QGuiApplication::primaryScreen()->geometry().width();
    Exibe(longa, tmAtencao, {bmOK}, [&](TFormMessageDlg* f) {
        auto* texto = f->Find<TLabel>(S("Message"));
        // The label is capped at half the screen width and stays within 60 pixels of it, so the
        // text wraps close to that limit.
        EXPECT_LE(texto->Width(), tela / 2);
        EXPECT_GT(texto->Width(), tela / 2 - 60);
        // The label is taller than four lines of the form's font.
        EXPECT_GT(texto->Height(), 4 * QFontMetrics(f->Font()->ToQFont()).height());
        EXPECT_LT(f->Width(), tela);
        // Centred on the screen.
        EXPECT_LE(std::abs(f->Left() - (tela / 2 - f->Width() / 2)), 1);
        // The client area fits the text with a button row below it.
        EXPECT_GE(f->ClientHeight(), texto->Top() + texto->Height() + f->Botoes()[0]->Height());
        f->RenderToImage().save(QStringLiteral("test_forms_mensagens_longa.png"));
        f->Botoes()[0]->Click();
    });
}

// ---------------------------------------------------------------- entry and refusals

TEST_F(Mensagens, MensagemDlgShowsTheBox) {
    // Index 0 answers Yes (6) and index 1 answers No (7). The click goes through the window system
    // instead of calling Click().
    for (const auto& [indice, esperado] : {std::pair{0, 6}, std::pair{1, 7}}) {
        // `indice = indice` captures a copy of the loop variable for the callback.
        teste::QuandoModalAbrir espera([indice = indice](TCustomForm* f) {
            teste::CliqueJanela(dynamic_cast<TFormMessageDlg*>(f)->Botoes()[indice]);
        });
        EXPECT_EQ(MensagemDlg(S("Gravar as alterações ?"), tmConfirmar, {bmYes, bmNo}), esperado);
    }
}

// Kinds 5 and 255 are outside the caption table, and button values 11 and -1 are outside the
// button kinds. Each must throw EOxError with "inválido" in its message.
TEST_F(Mensagens, KindsOutsideTheTablesAreRefused) {
    const int forms = Screen->FormCount();
    const std::pair<uint8_t, TBotoesMsg> casos[] = {
        {5, {bmOK}}, {255, {bmOK}}, {0, {bmOK, static_cast<TBotaoMsg>(11)}}, {0, {static_cast<TBotaoMsg>(-1)}}};
    for (const auto& [tipo, botoes] : casos) {
        try {
            ExibeMessageDlg(S("x"), tipo, botoes, 0, 0, 0, true);
            ADD_FAILURE() << "accepted kind " << int(tipo);
        } catch (const EOxError& e) {
            EXPECT_TRUE(e.Message.contains(S("inválido"))) << e.Message;
        }
    }
    // A refused call leaves no extra form on the screen.
    EXPECT_EQ(Screen->FormCount(), forms);
}

// ---------------------------------------------------------------- modality

// Another window of the program with a button, clicked through the window system.
class Modalidade : public Mensagens {
protected:
    // The other window has no owner and is held by `outra`. The button is created with `outra` as
    // its owner and parent. processEvents lets the window show before anything is clicked.
    void SetUp() override {
        Mensagens::SetUp();
        outra = std::make_unique<TForm>(nullptr);
        outra->SetCaption(S("Outra janela"));
        outra->SetBounds(10, 10, 320, 120);
        botao = new TButton(outra.get());
        botao->SetParent(outra.get());
        botao->SetCaption(S("Gravar"));
        botao->SetBounds(20, 20, 120, 30);
        botao->OnClick = [this](classes::TObject*) { ++cliques; };
        outra->Show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The other window is destroyed before the base teardown clears the displayer.
        outra.reset();
        Mensagens::TearDown();
    }

    // Runs `pergunta`; once Qt lists a modal window, clicks the other form's
    // button, notes the clicks so far, then closes the question.
    int CliquesDuranteAPergunta(const std::function<void()>& pergunta) {
        // Stays -1 if the question never appeared within the allowed tries.
        int durante = -1;
        // The timer callbacks use this object as their context, and Qt drops a pending single-shot
        // callback when its context is destroyed. So a callback still queued when this method
        // returns never touches its dead locals.
        QObject contexto;
        // Reschedules itself through zero-delay timers, up to 200 times. It polls from inside the
        // nested event loop that `pergunta` runs.
        std::function<void(int)> espera = [&](int tentativas) {
            QTimer::singleShot(0, &contexto, [&, tentativas] {
                // The question is up once Qt lists a modal window or a form runs its modal loop.
                QWidget* modal = QApplication::activeModalWidget();
                TCustomForm* form = teste::FormModal();
                if (!modal && !form) {
                    if (tentativas > 0) espera(tentativas - 1);
                    return;
                }
                // Pending events are handled so the modal state is in effect before the click.
                QCoreApplication::processEvents();
                teste::CliqueJanela(botao);
                durante = cliques;
                // A framework form is closed through its modal result, and a plain Qt dialog
                // through reject().
                if (form) form->SetModalResult(mrCancel);
                else if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            });
        };
        // The first poll is queued before `pergunta` starts, so it fires inside the question's own
        // loop.
        espera(200);
        pergunta();
        return durante;
    }

    std::unique_ptr<TForm> outra;
    TButton* botao = nullptr;
    int cliques = 0;
};

// Baseline: with no question up, a click through the window system reaches the button.
TEST_F(Modalidade, TheClickReachesTheButtonWhenNoQuestionIsUp) {
    teste::CliqueJanela(botao);
    EXPECT_EQ(cliques, 1);
}

TEST_F(Modalidade, EveryQuestionBlocksTheOtherWindows) {
    TFormMensagem progresso(nullptr);
    TForm dialogo(nullptr);
    // `outra` spans x 10 to 330 and y 10 to 130, so a dialog at 400,300 cannot cover the button
    // being clicked.
    dialogo.SetBounds(400, 300, 200, 100);
    const std::pair<const char*, std::function<void()>> perguntas[] = {
        {"MensagemDlg", [] { MensagemDlg(S("Gravar as alterações ?"), tmConfirmar, {bmYes, bmNo}); }},
        {"MostraMensagemLista", [] {
             rtl::TStringList lista;
             MostraMensagemLista(lista, S("Chave"), QString());
         }},
        {"Esc on the progress window", [&] {
             progresso.Show();
             Tecla(&progresso, Qt::Key_Escape);
             progresso.Hide();
         }},
        {"InputQueryCampos", [] {
             QString valores;
             InputQueryCampos(S("Configuração da Grid"), S("Título da configuração:"), QString(), QString(), 200,
                              valores);
         }},
        {"the platform's MessageDlg", [] { ui::MessageDlg(S("Continuar?"), mtConfirmation, mbYes | mbNo, 0); }},
        {"a form's ShowModal", [&] { dialogo.ShowModal(); }},
        {"the open dialog", [] {
             TOpenDialog abrir(nullptr);
             abrir.Execute();
         }},
    };
    // Every question must block the click while it is up, and no click may arrive late after it
    // closes.
    for (const auto& [nome, pergunta] : perguntas) {
        EXPECT_EQ(CliquesDuranteAPergunta(pergunta), 0) << nome;
        EXPECT_EQ(cliques, 0) << nome;
    }
    // Once the questions are answered the other window takes clicks again.
    teste::CliqueJanela(botao);
    EXPECT_EQ(cliques, 1);
    // A form shown modally once is modeless when shown again.
    dialogo.Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    teste::CliqueJanela(botao);
    EXPECT_EQ(cliques, 2);
    dialogo.Close();
}

// ---------------------------------------------------------------- progress window

class Progresso : public Mensagens {
protected:
    void SetUp() override {
        Mensagens::SetUp();
        form = std::make_unique<TFormMensagem>(nullptr);
    }
    void TearDown() override {
        form.reset();
        Mensagens::TearDown();
    }
    std::unique_ptr<TFormMensagem> form;
};

TEST_F(Progresso, PercentageAndBar) {
    form->Show();
    // Until a maximum is set, the bar and the percentage stay hidden.
    EXPECT_FALSE(form->PB->Visible());
    EXPECT_FALSE(form->Pn_Percent->Visible());
    struct Caso {
        int maximo, posicao;
        const char* pct;
    } casos[] = {{10, 5, "50%"}, {3, 1, "33%"}, {3, 2, "67%"}, {3, 3, "100%"}, {200, 1, "1%"}, {200, 3, "2%"}};
    for (const auto& c : casos) {
        form->SetMaximo(c.maximo);
        form->SetPosicao(c.posicao);
        EXPECT_TRUE(form->PB->Visible());
        EXPECT_TRUE(form->Pn_Percent->Visible());
        EXPECT_EQ(form->PB->Max(), c.maximo);
        EXPECT_EQ(form->PB->Position(), c.posicao);
        EXPECT_EQ(form->Pn_Percent->Caption(), S(c.pct)) << c.maximo << "/" << c.posicao;
    }
    // A maximum of 0 hides the bar and the percentage again.
    form->SetMaximo(0);
    EXPECT_FALSE(form->PB->Visible());
    EXPECT_FALSE(form->Pn_Percent->Visible());
    form->Hide();
}

TEST_F(Progresso, OnlyAChangedPositionProcessesEvents) {
    form->Show();
    form->SetMaximo(10);
    form->SetPosicao(4);
    int entregues = 0;
    // The zero-delay timer is a probe: it runs only if something processes events.
    QTimer::singleShot(0, [&] { ++entregues; });
    // The same position again must not process events, so the probe stays pending.
    form->SetPosicao(4);
    EXPECT_EQ(entregues, 0);
    // A new position processes events inside SetPosicao, so the probe runs before the call
    // returns.
    form->SetPosicao(5);
    EXPECT_EQ(entregues, 1);
    form->Hide();
}

TEST_F(Progresso, LinesAndRender) {
    form->Show();
    form->SetLinha1(S("A"));
    form->SetLinha2(S("B"));
    form->SetLinha1(S("C"));
    EXPECT_EQ(form->Lb_Linha2->Caption(), S(""));
    form->SetLinha2(S("B"));
    EXPECT_EQ(form->Lb_Linha1->Caption(), S("C"));
    EXPECT_EQ(form->Lb_Linha2->Caption(), S("B"));
    EXPECT_EQ(form->Linha1, S("C"));
    EXPECT_EQ(form->Linha2, S("B"));

    form->SetLinha1(S("Gerando parcelas do contrato 1044"));
    form->SetLinha2(S("Parcela 5 de 10"));
    form->SetMaximo(10);
    form->SetPosicao(5);
    const QImage img = form->RenderToImage();
    img.save(QStringLiteral("test_forms_mensagens_progresso.png"));
    // The percentage is a framework panel: clWindow behind its bold "50%".
    EXPECT_EQ(form->Pn_Percent->ClassName(), S("ToxPanel"));
    EXPECT_EQ(form->Pn_Percent->Color(), clWindow);
    EXPECT_EQ(form->Pn_Percent->Caption(), S("50%"));
    // The panel's rectangle in the form's coordinates, used to index the rendered image.
    const QRect pct(form->Pn_Percent->Handle()->mapTo(form->Handle(), QPoint(0, 0)), form->Pn_Percent->Handle()->size());
    int tinta = 0, fundo = 0;
    // Stays 2 pixels inside each edge to skip the panel's border.
    for (int y = pct.top() + 2; y < pct.bottom() - 1; ++y)
        for (int x = pct.left() + 2; x < pct.right() - 1; ++x) {
            const QColor c(img.pixel(x, y));
            // Pixels with a grey level below 80 count as text; pixels of exactly clWindow count as
            // background.
            tinta += qGray(c.rgb()) < 80;
            fundo += c == ColorToQColor(clWindow);
        }
    EXPECT_GT(tinta, 10) << "the percentage is written";
    EXPECT_GT(fundo, tinta) << "over the window colour";
    EXPECT_EQ(form->ClientWidth(), 701);  // short lines never shrink it
    EXPECT_FALSE(form->Im_Orvex->Enabled());

    form->Hide();
    EXPECT_FALSE(form->Handle()->isVisible());
    // Hiding clears both lines and the maximum and hides the bar, but the position keeps its last
    // value of 5.
    EXPECT_EQ(form->Linha1, S(""));
    EXPECT_EQ(form->Linha2, S(""));
    EXPECT_EQ(form->Lb_Linha1->Caption(), S("Gerando parcelas do contrato 1044"));  // labels keep their text
    EXPECT_EQ(form->Maximo, 0);
    EXPECT_FALSE(form->PB->Visible());
    EXPECT_EQ(form->Posicao, 5);
    // The same first line after hiding is a change again.
    form->Show();
    form->SetLinha1(S("Gerando parcelas do contrato 1044"));
    EXPECT_EQ(form->Linha1, S("Gerando parcelas do contrato 1044"));
    form->Hide();
}

TEST_F(Progresso, TitleAndWidthOnShowing) {
    form->Show();
    // Showing again does not add the suffix a second time.
    EXPECT_EQ(form->Caption(), S(" (Pressione ESC para cancelar)"));
    form->Hide();
    form->Show();
    EXPECT_EQ(form->Caption(), S(" (Pressione ESC para cancelar)"));
    form->Hide();

    // A long line widens the window on the next showing, up to the screen's width.
    const int tela = QGuiApplication::primaryScreen()->geometry().width();
    form->SetLinha1(QString(60, QLatin1Char('W')));
    form->Show();
    // With 60 W's the width is the label width plus 92 and 20, capped at the screen width.
    EXPECT_EQ(form->ClientWidth(), std::min(form->Lb_Linha1->Width() + 92 + 20, tela));
    EXPECT_GT(form->ClientWidth(), 701);
    form->Hide();
    // Four hundred W's exceed any screen, so the width is capped at exactly the screen width.
    form->SetLinha1(QString(400, QLatin1Char('W')));
    form->Show();
    EXPECT_EQ(form->ClientWidth(), tela);
    form->Hide();
}

TEST_F(Progresso, EscAsksWhetherToCancel) {
    form->Show();
    // Answered on the real message box: "Não" first, then "Sim".
    for (const auto& [indice, cancelado] : {std::pair{1, false}, std::pair{0, true}}) {
        QString pergunta, titulo;
        // Records the question text and the box title before answering.
        teste::QuandoModalAbrir espera([&, indice = indice](TCustomForm* f) {
            pergunta = f->Find<TLabel>(S("Message"))->Caption();
            titulo = f->Caption();
            dynamic_cast<TFormMessageDlg*>(f)->Botoes()[indice]->Click();
        });
        Tecla(form.get(), Qt::Key_Escape);
        EXPECT_EQ(pergunta, S("Cancelar o processamento ?"));
        EXPECT_EQ(titulo, S("Confirmar"));
        EXPECT_EQ(form->Cancelado, cancelado);
    }
    // Other keys ask nothing; hiding keeps the request.
    teste::QuandoModalAbrir pergunta([](TCustomForm* f) { dynamic_cast<TFormMessageDlg*>(f)->Botoes()[1]->Click(); });
    Tecla(form.get(), Qt::Key_Return);
    Tecla(form.get(), Qt::Key_A);
    // The release of an Esc pressed elsewhere (the one that answered the box) asks nothing.
    QKeyEvent solta(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form->Handle(), &solta);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pergunta.Visto());
    form->Hide();
    // Hiding the form leaves Cancelado true.
    EXPECT_TRUE(form->Cancelado);
}

}  // namespace
