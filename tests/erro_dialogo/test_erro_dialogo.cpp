// The error dialog against the stand-in application server over TCP: the
// records by number, plain texts, the details, the report and its archive,
// keys through the window system, and the dialog's modality.
#include "framework/forms/uFormErroOrvex.h"
#include "framework/forms/uFormMessageDlg.h"
#include "tests/EntradaJanela.h"
#include "tests/erros_servidor/ServidorFixture.h"

#include "rtl/Clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QWindow>
#include <QDeadlineTimer>
#include <QThread>
#include <condition_variable>
#include <map>
#include <mutex>
#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace ui;
using rtl::String;
using rtl::Variant;

namespace {

// Turns a UTF-8 literal into QString; the accented literals in this file depend on it.
QString S(const char* s) { return QString::fromUtf8(s); }

// The deletion thread's delay on a clock the test holds: Sleep returns at
// once unless the test closes the gate, and it may be called from any thread.
class RelogioPortao : public rtl::IClock {
public:
    // Fixed time, zero ticks and timers that never fire. Only Sleep matters to these tests.
    rtl::TDateTime Now() override { return 46000.5; }
    uint64_t TickCount() override { return 0; }
    // Records the requested delay and wakes EsperaDormir. It then blocks while the gate is closed;
    // with the gate open it returns right after recording.
    void Sleep(unsigned ms) override {
        std::unique_lock<std::mutex> l(m_);
        dormidas_.push_back(ms);
        cv_.notify_all();
        cv_.wait(l, [this] { return aberto_; });
    }
    int StartTimer(unsigned, std::function<void()>) override { return 0; }
    void StopTimer(int) override {}

    // Closes the gate and forgets earlier delays, so EsperaDormir then reports only delays asked
    // for after this call.
    void Fecha() {
        std::lock_guard<std::mutex> l(m_);
        aberto_ = false;
        dormidas_.clear();
    }
    // Reopens the gate and releases every thread blocked in Sleep.
    void Abre() {
        std::lock_guard<std::mutex> l(m_);
        aberto_ = true;
        cv_.notify_all();
    }
    // Waits (bounded) until a thread is in its delay; returns the delays asked.
    std::vector<unsigned> EsperaDormir() {
        std::unique_lock<std::mutex> l(m_);
        // Bounded at 30 s. If no delay arrives, it returns an empty vector and the caller's
        // comparison fails instead of hanging.
        cv_.wait_for(l, std::chrono::seconds(30), [this] { return !dormidas_.empty(); });
        return dormidas_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<unsigned> dormidas_;
    bool aberto_ = true;
};

// Installed once: detached deletion threads may still read it at the end.
RelogioPortao& Relogio() {
    // Function-local static: the clock is created and installed by the first call only, and never
    // deleted.
    static RelogioPortao* r = [] {
        auto* novo = new RelogioPortao;
        rtl::SetClock(novo);
        return novo;
    }();
    return *r;
}

// A message record as the server keeps it: [number, ?, kind, ?, message, cause, solution, additional].
struct Registro {
    // Kind letter. Its first character picks the icon and buttons ("A", "I", "E", "C"); only
    // exactly "E" builds the details.
    const char* tipo;
    const char* mensagem;
    // The optional texts default to empty, so a record may give just kind and message.
    const char* causa = "";
    const char* solucao = "";
    const char* adicional = "";
};

// A key pressed and released through the window system, to the focused window.
void Tecla(TCustomForm* f, int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Events go to the form's native window; a failed ASSERT here returns from this helper only.
    QWindow* w = f->Handle()->windowHandle();
    ASSERT_NE(w, nullptr);
    using WSI = QWindowSystemInterface;
    // Synchronous delivery handles each event before returning; processEvents then runs whatever
    // those handlers posted.
    WSI::handleKeyEvent<WSI::SynchronousDelivery>(w, QEvent::KeyPress, tecla, mods);
    WSI::handleKeyEvent<WSI::SynchronousDelivery>(w, QEvent::KeyRelease, tecla, mods);
    QCoreApplication::processEvents();
}

// Memo text split on '\n'; a message stored with '\r' shows here as separate lines.
QStringList Linhas(TCustomMemo* m) { return m->Text().split(QLatin1Char('\n')); }

// Fixture: a TCP application server whose answers to requests 63, 67 and 532 are replaced with the
// test's own, plus a per-test report folder, fixed period and branch, and the gated clock.
class DialogoErro : public ComServidor {
protected:
    void SetUp() override {
        ComServidor::SetUp();
        EnsureQtApplication();
        // Creates a TApplication only when none exists yet; app_ owns it.
        if (!Application) app_ = std::make_unique<TApplication>();
        // Reopens the gate in case an earlier test ended with it closed.
        Relogio().Abre();
        InstalaDialogoErro();
        // The folder is named after the test and emptied then recreated, so suffixes such as "
        // (1).rar" depend only on this test's saves.
        pasta = QStringLiteral(PASTA_TESTE "/") +
                QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(pasta).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(pasta));
        PastaRelatorioErro = pasta;
        // These globals appear in the details as "Período Orvex: 3/2026" and "Filial: 01-SP".
        MesPeriodo = 3;
        AnoPeriodo = 2026;
        FilialPadrao = QStringLiteral("01-SP");
        // Request 63 carries the record number in pedido[1]. The answer is an array 0..7: [0]
        // number, [2] kind, [4..7] message, cause, solution, additional. An unknown number answers
        // kind "E" with "Erro não encontrado! (n)".
        app.SetResposta(63, [this](const Variant& pedido) {
            const int n = pedido[1].AsInteger();
            auto it = registros.find(n);
            Variant r = Variant::CreateArray(0, 7);
            r[0] = n;
            if (it == registros.end()) {
                r[2] = QStringLiteral("E");
                r[4] = S("Erro não encontrado! (%1)").arg(n);
                return r;
            }
            r[2] = S(it->second.tipo);
            r[4] = S(it->second.mensagem);
            r[5] = S(it->second.causa);
            r[6] = S(it->second.solucao);
            r[7] = S(it->second.adicional);
            return r;
        });
        // The version answered to 67 appears in the details as "Versão Oracle Client: 19.3.0".
        app.SetResposta(67, [](const Variant&) { return Variant(QStringLiteral("19.3.0")); });
        // Each 532 request is recorded before `falha532` is checked, so a failing request is still
        // counted.
        app.SetResposta(532, [this](const Variant& pedido) {
            pedidos532.push_back(pedido);
            if (falha532) throw remoting::EROException(QStringLiteral("ORA-00942: table or view does not exist"));
            return Variant();
        });
    }
    void TearDown() override {
        // These are process globals; clearing them keeps one test's error service, folder and
        // handler out of the next.
        SetServicoErros(nullptr);
        PastaRelatorioErro.clear();
        Application->OnException = nullptr;
        ComServidor::TearDown();
    }

    // Shows the dialog through `mostra` (a framework entry point); `acao` runs
    // once it is on screen. Returns the entry point's result.
    int Mostra(const std::function<int()>& mostra, const std::function<void(TFormErroOrvex*)>& acao) {
        // Counts how often a modal form opens during `mostra`, expecting exactly one, and runs
        // `acao` on it cast to the error dialog.
        int vezes = 0;
        teste::QuandoModalAbrir espera([&](TCustomForm* f) {
            ++vezes;
            auto* dlg = dynamic_cast<TFormErroOrvex*>(f);
            ASSERT_NE(dlg, nullptr);
            acao(dlg);
        });
        const int r = mostra();
        EXPECT_EQ(vezes, 1);
        return r;
    }

    // Saves the window's picture in the build tree and returns it.
    QImage Foto(TFormErroOrvex* f, const QString& nome) {
        // Processes pending events so the latest layout and paint are in the grabbed picture.
        QCoreApplication::processEvents();
        const QImage img = f->Handle()->grab().toImage();
        EXPECT_FALSE(img.isNull());
        EXPECT_TRUE(QDir().mkpath(QStringLiteral(PASTA_TESTE "/fotos")));
        EXPECT_TRUE(img.save(QStringLiteral(PASTA_TESTE "/fotos/") + nome + QStringLiteral(".png")));
        return img;
    }

    // The details the stand-in and the test's settings give, one item per line.
    QStringList DetalhesEsperados(const QString& origem) const {
        // The 14 lines in memo order. `origem` follows "Origem do erro:", as in " Client" for a
        // plain text, " Server" for a server-prefixed one, " Oracle" for an ORA text, or empty for
        // a numbered record.
        return {S("Origem do erro: ") + origem,
                S("Versão Oracle Client: 19.3.0"),
                S("Versão Server Orvex: 4.0.0"),
                S("Base de dados: Falha ao coletar"),  // no configuration object in this test
                S("Tipo de conexão: Falha ao coletar"),
                S("Caminho dos relatórios: "),
                S("Computador: 127.0.0.1"),
                S("Server Name: SrvOx2000.DM_Orvex2000_Server"),
                S("Porta: %1").arg(app.Porta()),
                S("Server: 127.0.0.1"),
                S("Filial: 01-SP"),
                S("Versão: DEBUG"),
                S("Usuário atual: 7"),
                S("Período Orvex: 3/2026")};
    }

    // The archive's entries and their texts, read by Python's zip reader.
    std::map<QString, QByteArray> LeZip(const QString& arquivo) {
        QProcess py;
        // The script verifies each entry's checksum, then writes every entry as name, NUL, decimal
        // length, NUL, data.
        py.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "assert z.testzip() is None\n"
                                 "for i in z.infolist():\n"
                                 "    d = z.read(i)\n"
                                 "    sys.stdout.buffer.write(i.filename.encode() + b'\\0' + str(len(d)).encode() + b'\\0' + d)\n"),
                  arquivo});
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        const QByteArray out = py.readAllStandardOutput();
        std::map<QString, QByteArray> r;
        // Parses that stream. For "r.txt\0" "3\0abc": a=5, b=7, n=3, the entry "r.txt" gets "abc",
        // and p moves to 11.
        for (int p = 0; p < out.size();) {
            const int a = out.indexOf('\0', p), b = out.indexOf('\0', a + 1);
            // Stops at a truncated record instead of reading past the end.
            if (a < 0 || b < 0) break;
            const int n = out.mid(a + 1, b - a - 1).toInt();
            r[QString::fromUtf8(out.mid(p, a - p))] = out.mid(b + 1, n);
            p = b + 1 + n;
        }
        return r;
    }

    String Projeto() const {
        String nome;
        // The project name used in every report and archive file name.
        TFormErroOrvex::GetNomeProjeto(nome);
        return nome;
    }

    // Records served to request 63, filled in by each test before it shows a number.
    std::map<int, Registro> registros;
    // Every 532 request received, in order.
    std::vector<Variant> pedidos532;
    bool falha532 = false;
    QString pasta;
    std::unique_ptr<TApplication> app_;
};

// ---------------------------------------------------------------- kinds

TEST_F(DialogoErro, EachKindShowsItsIconNameButtonsAndCloses) {
    struct Caso {
        const char* tipo;
        const char* icone;
        const char* caption;
        const char* botoes;  // visible buttons
        bool detalhes;       // the details link
        int resultadoEsc;
    } casos[] = {
        {"A", "Im_Atencao", "Alerta 101", "Bt_Ok", false, 1},
        {"I", "Im_Informacao", "Informação 102", "Bt_Ok", false, 1},
        {"E", "Im_Principal", "Erro 103", "Bt_Arquivo,Bt_Ok", true, 1},
        {"C", "Im_Pergunta", "Confirmação 104", "Bt_Sim,Bt_Nao", false, 7},
        // Another letter keeps the resource's look, and builds no details.
        {"X", "Im_Principal", "Erro 105", "Bt_Arquivo,Bt_Ok", false, 1},
        // Only the first character picks the kind; the details need exactly "E".
        {"Ex", "Im_Principal", "Erro 106", "Bt_Arquivo,Bt_Ok", false, 1},
    };
    // Numbers run from 101, one per case, so each caption ends with its own number.
    int numero = 101;
    std::map<QString, QImage> figuras;  // the icon's square in each picture, by kind
    for (const Caso& c : casos) {
        // Every case uses the same texts, so only the kind letter changes what is drawn.
        registros[numero] = {c.tipo, "Falha ao gravar o pedido 12-A", "O pedido já existe",
                             "Use outro número", "Tabela PED-01"};
        const int r = Mostra([&] { return MostraErroNumero(numero); }, [&](TFormErroOrvex* f) {
            QStringList icones, botoes;
            for (TImage* i : {f->Im_Principal, f->Im_Atencao, f->Im_Informacao, f->Im_Pergunta})
                if (i->Visible()) icones << i->Name();
            for (TOxBitBtn* b : {f->Bt_Arquivo, f->Bt_Sim, f->Bt_Nao, f->Bt_Ok})
                if (b->Visible() && b->Handle()->isVisible()) botoes << b->Name();
            EXPECT_EQ(icones.join(','), S(c.icone)) << c.tipo;
            EXPECT_EQ(f->Caption(), S(c.caption));
            EXPECT_EQ(f->Handle()->windowTitle(), S(c.caption));
            EXPECT_EQ(botoes.join(','), S(c.botoes)) << c.tipo;
            EXPECT_EQ(f->Pn_LinkDetalhes->Handle()->isVisible(), c.detalhes) << c.tipo;
            EXPECT_EQ(f->Mm_Erro->Text(), S("Falha ao gravar o pedido 12-A"));
            EXPECT_EQ(f->Mm_InformacaoAdicional->Text(), S("Tabela PED-01"));
            const QImage foto = Foto(f, QStringLiteral("numerado_%1").arg(S(c.tipo)));
            // Each picture is cut at Im_Principal's place, so the squares compare whatever icon
            // sits there for each kind.
            const QPoint canto = f->Im_Principal->Handle()->mapTo(f->Handle(), QPoint(0, 0));
            figuras[S(c.tipo)] = foto.copy(QRect(canto, QSize(32, 32)));
            // Esc answers 1, or 7 for a confirmation.
            Tecla(f, Qt::Key_Escape);
        });
        EXPECT_EQ(r, c.resultadoEsc) << c.tipo;
        ++numero;
    }
    // The pictures show one icon per kind, and the resource's for another letter.
    EXPECT_NE(figuras["A"], figuras["E"]);
    EXPECT_NE(figuras["I"], figuras["E"]);
    EXPECT_NE(figuras["C"], figuras["E"]);
    EXPECT_NE(figuras["A"], figuras["I"]);
    EXPECT_NE(figuras["C"], figuras["I"]);
    EXPECT_EQ(figuras["X"], figuras["E"]);
    // A white square of the same format, so the comparison shows the error icon actually drew
    // pixels.
    QImage branco(32, 32, figuras["E"].format());
    branco.fill(Qt::white);
    EXPECT_NE(figuras["E"], branco) << "an icon is drawn";
    // Each laid-out record was reported to the server with its number.
    ASSERT_EQ(pedidos532.size(), 6u);
    // The first report's element 0 is a Word variant and element 1 is the record number 101.
    EXPECT_EQ(pedidos532[0][0].VarType(), rtl::varWord);
    EXPECT_EQ(pedidos532[0][1].AsInteger(), 101);
}

TEST_F(DialogoErro, ConfirmationFocusesSimAndAnswersByButton) {
    registros[20] = {"C", "Excluir o registro?"};
    struct Caso {
        const char* botao;
        int esperado;
    } casos[] = {{"Bt_Sim", 6}, {"Bt_Nao", 7}, {"fechar", 7}};
    for (const Caso& c : casos) {
        const int r = Mostra([] { return MostraErroNumero(20); }, [&](TFormErroOrvex* f) {
            EXPECT_TRUE(f->Bt_Sim->Focused());
            if (S(c.botao) == QLatin1String("fechar"))
                f->Close();  // the window's close command
            else
                teste::CliqueJanela(f->FindComponent(S(c.botao)) == f->Bt_Sim ? f->Bt_Sim : f->Bt_Nao);
        });
        EXPECT_EQ(r, c.esperado) << c.botao;
    }
    // An alert's OK gives 1, and so does its close command.
    registros[21] = {"A", "Atenção ao prazo"};
    EXPECT_EQ(Mostra([] { return MostraErroNumero(21); }, [](TFormErroOrvex* f) { teste::CliqueJanela(f->Bt_Ok); }), 1);
    EXPECT_EQ(Mostra([] { return MostraErroNumero(21); }, [](TFormErroOrvex* f) { f->Close(); }), 1);
}

// ---------------------------------------------------------------- heights

TEST_F(DialogoErro, HeightsFollowThePanelsAndTheLines) {
    // Only a one-line message: four panels hidden (58 each), the message 46.
    registros[30] = {"A", "Prazo vencido"};
    Mostra([] { return MostraErroNumero(30); }, [](TFormErroOrvex* f) {
        EXPECT_EQ(f->Pn_Erro->Height(), 46);
        // 346 - 4*58 - 12 = 102: four hidden 58-pixel panels, and the message panel at 46 instead
        // of 58.
        EXPECT_EQ(f->ClientHeight(), 346 - 4 * 58 + (46 - 58));
        EXPECT_FALSE(f->Pn_Causa->Visible());
        EXPECT_FALSE(f->Pn_Solucao->Visible());
        EXPECT_FALSE(f->Pn_InformacaoAdicional->Visible());
        EXPECT_FALSE(f->Pn_LinkDetalhes->Visible());
        EXPECT_EQ(f->Handle()->height(), f->ClientHeight());
    });
    // 25 lines: 410.
    QStringList linhas;
    // 25 lines joined with '\r' show as 25 memo lines and make the message panel 410 high.
    for (int i = 1; i <= 25; ++i) linhas << QStringLiteral("linha %1").arg(i);
    const QByteArray longa = linhas.join(QLatin1Char('\r')).toUtf8();
    registros[31] = {"I", longa.constData()};
    Mostra([] { return MostraErroNumero(31); }, [](TFormErroOrvex* f) {
        EXPECT_EQ(Linhas(f->Mm_Erro).size(), 25);
        EXPECT_EQ(f->Pn_Erro->Height(), 410);
    });
    // Every text of one line, and details: the details open and close by 200.
    registros[32] = {"E", "Falhou", "Causa curta", "Solução curta", "Mais"};
    Mostra([] { return MostraErroNumero(32); }, [this](TFormErroOrvex* f) {
        // Evaluates to 180: three one-line texts at 26 instead of 58, the message at 46, and the
        // 200-pixel details closed.
        const int fechado = 346 + (200 - 58) + (46 - 58) + 3 * (26 - 58) - 200;
        EXPECT_EQ(f->ClientHeight(), fechado);
        EXPECT_EQ(f->Pn_Causa->Height(), 26);
        EXPECT_FALSE(f->Pn_Detalhes->Visible());
        EXPECT_TRUE(f->Im_Expande->Visible());
        Foto(f, QStringLiteral("numerado_E_recolhido"));
        // Alt+D opens the details and adds exactly their 200 pixels to the window.
        Tecla(f, Qt::Key_D, Qt::AltModifier);
        EXPECT_TRUE(f->DetalhesVisiveis);
        EXPECT_TRUE(f->Pn_Detalhes->Handle()->isVisible());
        EXPECT_EQ(f->Pn_Detalhes->Height(), 200);
        EXPECT_EQ(f->ClientHeight(), fechado + 200);
        EXPECT_TRUE(f->Im_Recolhe->Visible());
        EXPECT_FALSE(f->Im_Expande->Visible());
        // The details sit under the buttons.
        EXPECT_EQ(f->Pn_Detalhes->Top(), f->Pn_Botoes->Top() + f->Pn_Botoes->Height());
        EXPECT_EQ(f->Pn_Detalhes->Top() + f->Pn_Detalhes->Height(), f->ClientHeight());
        EXPECT_EQ(Linhas(f->Mm_Detalhes), DetalhesEsperados(QString()));
        Foto(f, QStringLiteral("numerado_E_expandido"));
        // Clicking the link closes the details and restores the earlier height.
        teste::CliqueJanela(f->Pn_LinkDetalhes);
        EXPECT_FALSE(f->DetalhesVisiveis);
        EXPECT_EQ(f->ClientHeight(), fechado);
        EXPECT_FALSE(f->Pn_Detalhes->Handle()->isVisible());
    });
    // Alt+D without details opens an empty 200-pixel panel.
    Mostra([] { return MostraErroNumero(30); }, [](TFormErroOrvex* f) {
        // A record without details still gets an empty 200-pixel panel from Alt+D.
        const int antes = f->ClientHeight();
        Tecla(f, Qt::Key_D, Qt::AltModifier);
        EXPECT_TRUE(f->Pn_Detalhes->Handle()->isVisible());
        EXPECT_EQ(f->Pn_Detalhes->Height(), 200);
        EXPECT_EQ(f->ClientHeight(), antes + 200);
        EXPECT_EQ(f->Mm_Detalhes->Text(), QString());
        // Alt with Shift is not the shortcut.
        Tecla(f, Qt::Key_D, Qt::AltModifier | Qt::ShiftModifier);
        // Alt+Shift+D did not toggle, so the panel opened above is still open.
        EXPECT_TRUE(f->DetalhesVisiveis);
    });
}

// ---------------------------------------------------------------- texts

TEST_F(DialogoErro, ParametersFillMessageCauseAndSolutionOnly) {
    // Every field holds %0, but only message, cause and solution get the parameter; the additional
    // text keeps "%0".
    registros[40] = {"A", "Campo %0 inválido", "O campo %0 é obrigatório", "Preencha %0", "%0"};
    Mostra([] { return MostraErroNumeroParam(40, Variant::Of({Variant(QStringLiteral("X"))})); },
           [](TFormErroOrvex* f) {
               EXPECT_EQ(f->Mm_Erro->Text(), S("Campo X inválido"));
               EXPECT_EQ(f->Mm_Causa->Text(), S("O campo X é obrigatório"));
               EXPECT_EQ(f->Mm_Solucao->Text(), S("Preencha X"));
               EXPECT_EQ(f->Mm_InformacaoAdicional->Text(), S("%0"));
           });
}

// "Solução:" splits off the solution. The report copy keeps trailing spaces and the memo is
// trimmed. A leading "Atenção:" stays, while an "Atenção:" after other text cuts everything up to
// and including it. In the last case the memo loses the surrounding blanks and the final two-byte
// character, and its '\r' becomes a line break.
TEST_F(DialogoErro, PlainTextsSplitTheirSolution) {
    struct Caso {
        const char* texto;
        const char* mensagem;  // as stored for the report
        const char* memo;      // as shown
        const char* solucao;
    } casos[] = {
        {"Falhou. Solução: Reinicie", "Falhou. ", "Falhou.", "Reinicie"},
        {"Atenção: Falhou", "Atenção: Falhou", "Atenção: Falhou", ""},
        {"Aviso Atenção: disco cheio Solução: libere espaço", "disco cheio ", "disco cheio", "libere espaço"},
        {"  \r\nLinha 1\rLinha 2\xC3\xBF  ", "  \r\nLinha 1\rLinha 2\xC3\xBF  ", "Linha 1\nLinha 2", ""},
    };
    for (const Caso& c : casos) {
        Mostra([&] { return MostraErro(S(c.texto)); }, [&](TFormErroOrvex* f) {
            EXPECT_EQ(f->Caption(), S("Erro"));
            EXPECT_EQ(f->RelMensagem, S(c.mensagem));
            EXPECT_EQ(f->Mm_Erro->Text(), S(c.memo));
            EXPECT_EQ(f->RelSolucao, S(c.solucao));
            EXPECT_EQ(f->Pn_Solucao->Visible(), *c.solucao != 0);
            EXPECT_FALSE(f->Pn_Causa->Visible());
            EXPECT_TRUE(f->Bt_Arquivo->Visible());
            EXPECT_TRUE(f->Pn_LinkDetalhes->Visible());
            // Plain texts get the origin " Client" in the details.
            EXPECT_EQ(Linhas(f->Mm_Detalhes), DetalhesEsperados(S(" Client")));
            String rel;
            f->MontaRelatorio(rel);
            // A plain text reports number 0 under the opening separator.
            EXPECT_TRUE(rel.startsWith(S("---------------------------\r\nErro: 0\r\n"))) << rel.toStdString();
        });
    }
    // No numbered record was asked for, and nothing was reported to the server.
    for (int op : app.Opcodes()) EXPECT_NE(op, 63);
    EXPECT_TRUE(pedidos532.empty());
}

TEST_F(DialogoErro, PlainPicturesWithAndWithoutDetails) {
    Mostra([] { return MostraErro(S("Não foi possível abrir o arquivo de-para. Solução: Verifique a pasta")); },
           [this](TFormErroOrvex* f) {
               Foto(f, QStringLiteral("simples_recolhido"));
               Tecla(f, Qt::Key_D, Qt::AltModifier);
               EXPECT_TRUE(f->Pn_Detalhes->Handle()->isVisible());
               Foto(f, QStringLiteral("simples_expandido"));
           });
}

TEST_F(DialogoErro, DetailsSayWhatCouldNotBeCollected) {
    // No balancer session: the server cannot be reached.
    OxLoadBalance()->Disconnect();
    OxLoadBalance()->UserId = 0;
    // With the balancer disconnected and user 0, every field that needs the server reads "Falha ao
    // coletar" and the computer is blank. The period still comes from the globals.
    Mostra([] { return MostraErro(S("Falha local")); }, [](TFormErroOrvex* f) {
        const QStringList l = Linhas(f->Mm_Detalhes);
        ASSERT_EQ(l.size(), 14);
        EXPECT_EQ(l[1], S("Versão Oracle Client: Falha ao coletar"));
        EXPECT_EQ(l[2], S("Versão Server Orvex: Falha ao coletar"));
        EXPECT_EQ(l[6], S("Computador: "));
        EXPECT_EQ(l[8], S("Porta: Falha ao coletar"));
        EXPECT_EQ(l[9], S("Server: Falha ao coletar"));
        EXPECT_EQ(l[13], S("Período Orvex: 3/2026"));
    });
}

// Request 532 throws, yet the dialog shows its record and returns 1, and only one report was
// attempted.
TEST_F(DialogoErro, AFailingReportOfTheLayoutStillShowsTheError) {
    falha532 = true;
    registros[50] = {"I", "Processo concluído"};
    const int r = Mostra([] { return MostraErroNumero(50); }, [](TFormErroOrvex* f) {
        EXPECT_EQ(f->Mm_Erro->Text(), S("Processo concluído"));
        teste::CliqueJanela(f->Bt_Ok);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(pedidos532.size(), 1u);
}

// The stand-in's own answers to 63, 67 and 532, without the test's overrides:
// what a developer sees running the dialog by hand against the stand-in program.
TEST_F(DialogoErro, TheStandinsOwnRecordsReachTheDialog) {
    // Empty handlers put back the server's own answers. The two records carry non-Latin text and
    // quotes, and 4199 is left unknown.
    app.SetResposta(63, {});
    app.SetResposta(67, {});
    app.SetResposta(532, {});
    app.SetMensagem(4101, {QStringLiteral("E"), S("Pedido 'PED-7' já faturado"), S("Нет доступа: 仓库 fechado"),
                           S("Estorne a nota \"12\" antes"), S("Tabela PED-01")});
    app.SetMensagem(4102, {QStringLiteral("I"), S("Processo concluído"), QString(), QString(), QString()});
    struct Caso {
        int numero;
        const char *caption, *mensagem, *causa, *solucao, *adicional;
    } casos[] = {
        {4101, "Erro 4101", "Pedido 'PED-7' já faturado", "Нет доступа: 仓库 fechado", "Estorne a nota \"12\" antes",
         "Tabela PED-01"},
        {4102, "Informação 4102", "Processo concluído", "", "", ""},
        {4199, "Erro 4199", "Erro não encontrado!", "", "", ""},
    };
    for (const Caso& c : casos) {
        const int r = Mostra([&] { return MostraErroNumero(c.numero); }, [&](TFormErroOrvex* f) {
            EXPECT_EQ(f->Caption(), S(c.caption));
            EXPECT_EQ(f->Mm_Erro->Text(), S(c.mensagem));
            EXPECT_EQ(f->Mm_Causa->Text(), S(c.causa));
            EXPECT_EQ(f->Mm_Solucao->Text(), S(c.solucao));
            EXPECT_EQ(f->Mm_InformacaoAdicional->Text(), S(c.adicional));
            // Only the error kind builds details; its Oracle line matches the server's own answer
            // to 67.
            if (S(c.caption).startsWith(QStringLiteral("Erro"))) {
                EXPECT_EQ(Linhas(f->Mm_Detalhes).value(1), S("Versão Oracle Client: 19.3.0"));
            }
            teste::CliqueJanela(f->Bt_Ok);
        });
        EXPECT_EQ(r, 1) << c.numero;
    }
    // Each record was asked once and its layout reported once.
    const std::vector<int> ops = app.Opcodes();
    // Each of the three numbers was fetched once through 63 and reported once through 532.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 63), 3);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 532), 3);
}

// The stand-in's own texts for the numbers the framework raises itself show
// what those numbers carry: 1 an empty required field [label, title], 17 a
// change the server refused [kind, dataset, the server's text].
TEST_F(DialogoErro, TheStandinsTextsForTheFrameworksOwnNumbersShowTheirParameters) {
    app.SetResposta(63, {});
    const struct {
        int numero;
        std::vector<const char*> parametros;
    } casos[] = {
        {1, {"Nome", "Pessoas"}},
        {17, {"Alterar", "CDS_Pessoa_", "NOT NULL constraint failed: GLO_PESSOA.PES_ST_NOME"}},
    };
    for (const auto& c : casos) {
        // The bounds are inclusive: two parameters give elements 0..1.
        Variant v = Variant::CreateArray(0, static_cast<int>(c.parametros.size()) - 1);
        for (size_t i = 0; i < c.parametros.size(); ++i) v[static_cast<int>(i)] = S(c.parametros[i]);
        const EOxError e = EOxError::CreateNumero(c.numero, v);
        // Each parameter appears in the server's text, and no '%' placeholder is left unfilled.
        for (const char* p : c.parametros) EXPECT_TRUE(e.Message.contains(S(p))) << c.numero << ": " << e.Message.toStdString();
        EXPECT_FALSE(e.Message.contains(QLatin1Char('%'))) << e.Message.toStdString();
    }
}

// EOxError built from a number string fetches the record with no dialog and sets UltimoErro.
// CreateNumero fills the parameters, and an unknown number resets UltimoErro to 0.
TEST_F(DialogoErro, ServerTextsComeThroughAHiddenDialogThatLogsOut) {
    registros[13] = {"E", "Registro %0 bloqueado"};
    UltimoErro = 0;
    EOxError e(QStringLiteral("13"));
    EXPECT_EQ(e.Message, S("Registro %0 bloqueado"));
    EXPECT_EQ(UltimoErro, 13);
    EOxError p = EOxError::CreateNumero(13, Variant::Of({Variant(QStringLiteral("PED-7"))}));
    EXPECT_EQ(p.Message, S("Registro PED-7 bloqueado"));
    // An unknown number drops the remembered error.
    EOxError d(QStringLiteral("999"));
    EXPECT_TRUE(d.Message.contains(S("Erro não encontrado!")));
    EXPECT_EQ(UltimoErro, 0);
    // Each fetch logged in, asked and logged out; no dialog was shown.
    const std::vector<int> ops = app.Opcodes();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 63), 3);
    // Three fetches: two for 13, one for 999. Each is counted once under 63 and once under 41.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 41), 3);
    EXPECT_EQ(teste::FormModal(), nullptr);
}

// ---------------------------------------------------------------- report and archive

TEST_F(DialogoErro, SavedReportAndArchiveOfANumberedError) {
    registros[55] = {"E", "Falha ao gravar o pedido 12-A", "O pedido já existe", "Use outro número",
                     "Tabela PED-01"};
    const String projeto = Projeto();
    ASSERT_FALSE(projeto.isEmpty());
    // The text report is named project + user + ".txt". The archive base is project_host_number.
    const QString txt = pasta + QLatin1Char('/') + projeto + QStringLiteral("7.txt");
    const QString base = pasta + QLatin1Char('/') + projeto + QStringLiteral("_127.0.0.1_55");
    QStringList esperado = {S("---------------------------"), S("Erro: 55"), S("---------------------------"),
                            S("Mensagem: Falha ao gravar o pedido 12-A"), S("Causa: O pedido já existe"),
                            S("Solução: Use outro número"), QString(), S("Detalhes: ")};
    // "ORA-20001: pMensagemBD;55" shows record 55, with the origin " Oracle".
    esperado << DetalhesEsperados(S(" Oracle"));
    esperado << S("Informações Adicionais: Tabela PED-01") << S("---------------------------");
    const QString relatorio = esperado.join(QStringLiteral("\r\n"));

    // With the gate closed, the deletion thread blocks in its delay, so the text file can be
    // checked before it goes.
    Relogio().Fecha();
    Mostra([] { return MostraErro(S("ORA-20001: pMensagemBD;55")); }, [&](TFormErroOrvex* f) {
        String rel;
        f->MontaRelatorio(rel);
        EXPECT_EQ(rel, relatorio);
        teste::CliqueJanela(f->Bt_Arquivo);
        ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
        // The saved path ends in ".rar", although LeZip reads the archive as a zip.
        EXPECT_EQ(dialogos.dialogs.Messages[0].Text, S("Arquivo salvo em: ") + base + QStringLiteral(".rar"));
        EXPECT_EQ(dialogos.dialogs.Messages[0].Type, mtInformation);
        EXPECT_TRUE(f->Handle()->isVisible()) << "the dialog stays open";
        // A second save keeps the first archive.
        teste::CliqueJanela(f->Bt_Arquivo);
        ASSERT_EQ(dialogos.dialogs.Messages.size(), 2u);
        // The second save gets " (1)" instead of replacing the first archive.
        EXPECT_EQ(dialogos.dialogs.Messages[1].Text, S("Arquivo salvo em: ") + base + QStringLiteral(" (1).rar"));
        QFile t(txt);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(t.readAll()), relatorio);
        teste::CliqueJanela(f->Bt_Ok);
    });
    for (const QString& arquivo : {base + QStringLiteral(".rar"), base + QStringLiteral(" (1).rar")}) {
        const auto zip = LeZip(arquivo);
        ASSERT_EQ(zip.size(), 1u) << arquivo.toStdString();
        EXPECT_EQ(zip.begin()->first, projeto + QStringLiteral("7.txt"));
        EXPECT_EQ(QString::fromUtf8(zip.begin()->second), relatorio);
    }
    // Closing started the removal of the text report, after its delay; the archives stay.
    EXPECT_EQ(Relogio().EsperaDormir(), std::vector<unsigned>({1500}));
    EXPECT_TRUE(QFileInfo::exists(txt)) << "nothing goes before the delay";
    // Releases the deletion and polls up to 30 s for the text file to disappear.
    Relogio().Abre();
    QDeadlineTimer limite(30000);
    while (QFileInfo::exists(txt) && !limite.hasExpired()) QThread::yieldCurrentThread();
    EXPECT_FALSE(QFileInfo::exists(txt));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".rar")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(" (1).rar")));
    // Saving leaves the project name in the global NomeProjetoRelatorioErro.
    EXPECT_EQ(NomeProjetoRelatorioErro, projeto);
}

// "x Mensagem do servidor: " is cut off and the origin is " Server". The report keeps the
// following space (two spaces after "Mensagem:") and the trailing one.
TEST_F(DialogoErro, SavedReportAndArchiveOfAPlainError) {
    const String projeto = Projeto();
    const QString arquivo = pasta + QLatin1Char('/') + projeto + QStringLiteral("_127.0.0.1_0.rar");
    QStringList esperado = {S("---------------------------"), S("Erro: 0"), S("---------------------------"),
                            S("Mensagem:  Não foi possível ler o arquivo. "), S("Solução: Verifique-o"), QString(),
                            S("Detalhes: ")};
    esperado << DetalhesEsperados(S(" Server")) << S("---------------------------");
    // The server's prefix and the character after it are cut; the report keeps the rest untrimmed.
    Mostra([] { return MostraErro(S("x Mensagem do servidor: Não foi possível ler o arquivo. Solução: Verifique-o")); },
           [&](TFormErroOrvex* f) {
               teste::CliqueJanela(f->Bt_Arquivo);
               ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
               EXPECT_EQ(dialogos.dialogs.Messages[0].Text, S("Arquivo salvo em: ") + arquivo);
           });
    const auto zip = LeZip(arquivo);
    ASSERT_EQ(zip.size(), 1u);
    EXPECT_EQ(zip.begin()->first, projeto + QStringLiteral("7.txt"));
    EXPECT_EQ(QString::fromUtf8(zip.begin()->second), esperado.join(QStringLiteral("\r\n")));
}

// With HOME redirected and the folder empty, the archive lands in the home folder's absolute path,
// and PastaRelatorioErro itself stays empty.
TEST_F(DialogoErro, AnEmptyReportFolderMeansTheHomeFolder) {
    const QByteArray casaAntiga = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(pasta));
    PastaRelatorioErro.clear();
    Mostra([] { return MostraErro(S("Sem pasta")); }, [&](TFormErroOrvex* f) {
        teste::CliqueJanela(f->Bt_Arquivo);
        ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
        const QString esperado = QFileInfo(pasta).absoluteFilePath() + QLatin1Char('/') + Projeto() +
                                 QStringLiteral("_127.0.0.1_0.rar");
        EXPECT_EQ(dialogos.dialogs.Messages[0].Text, S("Arquivo salvo em: ") + esperado);
        EXPECT_TRUE(QFileInfo::exists(esperado));
    });
    qputenv("HOME", casaAntiga);
    EXPECT_TRUE(PastaRelatorioErro.isEmpty());
}

// Without a home folder the report goes to the temporary folder, shared with
// other users: links planted there under the report's and the archive's
// names lead nowhere; the report is written as new files of our own.
TEST_F(DialogoErro, LinksPlantedInTheTemporaryFolderAreNotFollowed) {
    const QByteArray casaAntiga = qgetenv("HOME"), tmpAntigo = qgetenv("TMPDIR");
    const QString tmp = pasta + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    qputenv("HOME", QFile::encodeName(pasta + QStringLiteral("/sem-casa")));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    PastaRelatorioErro.clear();
    const String projeto = Projeto();
    const QString alvo = pasta + QStringLiteral("/alheio.txt"), alvoNovo = pasta + QStringLiteral("/criado-pelo-link");
    {
        QFile a(alvo);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write("de outro usuário");
    }
    // Built from UsuarioLogado, so the name matches the report file the dialog writes.
    const QString txt = tmp + QLatin1Char('/') + projeto + QString::number(UsuarioLogado) + QStringLiteral(".txt");
    const QString rar = tmp + QLatin1Char('/') + projeto + QStringLiteral("_127.0.0.1_0.rar");
    ASSERT_TRUE(QFile::link(alvo, txt));
    ASSERT_TRUE(QFile::link(alvoNovo, rar));  // a link to nothing yet
    Mostra([] { return MostraErro(S("Plantado")); }, [&](TFormErroOrvex* f) {
        teste::CliqueJanela(f->Bt_Arquivo);
        ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
        // The archive name held by the link is passed over, and the archive is saved as " (1)".
        const QString salvo = tmp + QLatin1Char('/') + projeto + QStringLiteral("_127.0.0.1_0 (1).rar");
        EXPECT_EQ(dialogos.dialogs.Messages[0].Text, S("Arquivo salvo em: ") + salvo);
        const auto zip = LeZip(salvo);
        ASSERT_EQ(zip.size(), 1u);
        EXPECT_TRUE(QString::fromUtf8(zip.begin()->second).contains(S("Mensagem: Plantado")));
        EXPECT_FALSE(QFileInfo(txt).isSymLink()) << "the report is a file of its own";
        teste::CliqueJanela(f->Bt_Ok);
    });
    qputenv("HOME", casaAntiga);
    if (tmpAntigo.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpAntigo);
    QFile a(alvo);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    // The linked file keeps its contents, and the link's missing target was never created.
    EXPECT_EQ(a.readAll(), QByteArray("de outro usuário"));
    EXPECT_FALSE(QFileInfo::exists(alvoNovo));
}

// The folder does not exist, so saving fails. The exception reaches Application->OnException once,
// no success message is shown and the dialog stays open.
TEST_F(DialogoErro, AFolderThatCannotBeWrittenFailsAndTheDialogStays) {
    PastaRelatorioErro = pasta + QStringLiteral("/nao-existe");
    QStringList falhas;
    Application->OnException = [&](TObject*, const rtl::Exception& e) { falhas << e.Message; };
    Mostra([] { return MostraErro(S("Falha")); }, [&](TFormErroOrvex* f) {
        teste::CliqueJanela(f->Bt_Arquivo);
        EXPECT_EQ(falhas.size(), 1);
        EXPECT_TRUE(dialogos.dialogs.Messages.empty()) << "no success reported";
        EXPECT_TRUE(f->Handle()->isVisible());
    });
    // No file was written at the top of the test folder.
    EXPECT_TRUE(QDir(pasta).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

// ---------------------------------------------------------------- keys and modality

TEST_F(DialogoErro, CtrlCCopiesTheReportFromAnyControl) {
    // Ctrl+C copies the MontaRelatorio text, both from the form and from the details memo.
    registros[60] = {"E", "Sem estoque", "Saldo zero"};
    Mostra([] { return MostraErroNumero(60); }, [](TFormErroOrvex* f) {
        String rel;
        f->MontaRelatorio(rel);
        // Presetting the clipboard shows the copy really replaced it.
        QGuiApplication::clipboard()->setText(QStringLiteral("outro"));
        Tecla(f, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), rel);
        // From the details memo, whose own Ctrl+A selects all of it.
        Tecla(f, Qt::Key_D, Qt::AltModifier);
        f->Mm_Detalhes->SetFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(f->Mm_Detalhes->Focused());
        auto* memo = qobject_cast<QPlainTextEdit*>(f->Mm_Detalhes->Handle());
        Tecla(f, Qt::Key_A, Qt::ControlModifier);
        // The memo's own Ctrl+A selects its whole text.
        EXPECT_EQ(memo->textCursor().selectedText().size(), memo->toPlainText().size());
        EXPECT_EQ(memo->cursorWidth(), 0) << "no caret in the details";
        QGuiApplication::clipboard()->setText(QStringLiteral("outro"));
        Tecla(f, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), rel);
        // Esc closes.
        Tecla(f, Qt::Key_Escape);
        EXPECT_FALSE(f->Handle()->isVisible());
    });
}

// Another form's button counts clicks. While the dialog is open, a click on it is not counted;
// after the dialog closes, it is.
TEST_F(DialogoErro, TheDialogIsModal) {
    TForm outra;
    outra.SetBounds(0, 0, 200, 100);
    // Owned by `outra`, so it is destroyed with that form at the end of the test.
    auto* botao = new TButton(&outra);
    botao->SetParent(&outra);
    botao->SetBounds(10, 10, 100, 30);
    int cliques = 0;
    botao->OnClick = [&](TObject*) { ++cliques; };
    outra.Show();
    teste::CliqueJanela(botao);
    ASSERT_EQ(cliques, 1);
    Mostra([] { return MostraErro(S("Modal")); }, [&](TFormErroOrvex* f) {
        EXPECT_TRUE(f->IsModal());
        teste::CliqueJanela(botao);
        EXPECT_EQ(cliques, 1) << "the other window takes no input while the dialog is open";
        teste::CliqueJanela(f->Bt_Ok);
    });
    teste::CliqueJanela(botao);
    EXPECT_EQ(cliques, 2);
}

}  // namespace
