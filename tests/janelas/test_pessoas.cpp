// The people's window of OxJanelas against the stand-ins program, as a user
// works it: the framework started as the program starts it, the window shown,
// the edit dialog opened by "Editar", keys and the clipboard through the window
// system, the real message boxes read and answered, and what was stored read
// from the stand-ins' SQLite file.
#include "app/JanelaPessoas.h"
#include "app/JanelasFramework.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/controls/cOxStandard.h"
#include "framework/controls/uFormCalc.h"
#include "framework/forms/uFormAud_VisualizaLogMod.h"
#include "framework/forms/uFormErroOrvex.h"
#include "framework/forms/uFormMessageDlg.h"
#include "tests/CaixasMensagem.h"
#include "tests/EntradaJanela.h"
#include "tests/IniciaFramework.h"
#include "tests/ajuda/JanelaAjuda.h"
#include "tests/conexao/Balanceador.h"
#include "tests/dm_geral/ServidorGeral.h"
#include "tests/formbase/FormsTeste.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QTime>

using namespace teste;

inline void PrintTo(const QRect& r, std::ostream* os) { *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("] [")).toStdString() << ']'; }

namespace {

class Pessoas : public ::testing::Test {
protected:
    void SetUp() override {
        IniciaFrameworkComoPrograma();
        ASSERT_TRUE(pasta.isValid());
        banco = pasta.filePath(QStringLiteral("standins.db"));
        standins = std::make_unique<ProcessoStandins>(banco);
        ASSERT_GT(standins->PortaGerenciador, 0);
        TOxServidoresCliente tabela;
        tabela.Servers[0] = TOxServidorConfig{QStringLiteral("127.0.0.1"), standins->PortaGerenciador, false};
        ConectaBalanceador(tabela);
        IniciaSessao(7);
        janela.reset(CriaForm<TFormPessoas>(nullptr));
        Ativa(janela.get());
    }
    void TearDown() override {
        janela.reset();
        OxLoadBalance()->Disconnect();
        UsuarioLogado = 0;
    }
    QString LimiteNoBanco(int pessoa) {
        return LinhasNoBanco(banco, QStringLiteral("SELECT PES_RE_LIMITE FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = %1")
                                        .arg(pessoa))
            .value(0);
    }
    // Opens the dialog with a click on `botao` ("Editar", "Inserir"), runs
    // `acao` in it and gives back its modal result.
    int Dialogo(ui::TWinControl* botao, const std::function<void(TFormEdicaoPessoa*)>& acao) {
        int resultado = -1;
        QuandoAbrir<TFormEdicaoPessoa> espera([&](TFormEdicaoPessoa* d) {
            acao(d);
            resultado = d->ModalResult();
        });
        CliqueJanela(botao);
        EXPECT_TRUE(espera.Visto());
        return resultado;
    }
    // The dialog of the current person, opened with "Editar".
    int Edita(const std::function<void(TFormEdicaoPessoa*, TOxDBNumEdit*)>& acao) {
        return Dialogo(janela->Bo_Propriedades, [&](TFormEdicaoPessoa* d) {
            auto* limite = dynamic_cast<TOxDBNumEdit*>(d->FindComponent(QStringLiteral("Ed_PES_RE_LIMITE")));
            ASSERT_NE(limite, nullptr);
            acao(d, limite);
        });
    }
    // The framework's question on screen, answered with the button named Botao
    // ("Yes", "No", "Cancel"); its text goes to Perguntas.
    void Responde(const char* Botao) {
        auto* espera = new QuandoAbrir<TFormMessageDlg>([this, Botao](TFormMessageDlg* q) {
            if (auto* m = dynamic_cast<ui::TLabel*>(q->FindComponent(QStringLiteral("Message")))) Perguntas << m->Caption();
            if (auto* b = dynamic_cast<ui::TButton*>(q->FindComponent(QString::fromLatin1(Botao)))) CliqueJanela(b);
        });
        esperas.emplace_back(espera);
    }
    // The user closes the window and answers its question "Sim".
    void FechaGravando() {
        Responde("Yes");
        janela->Close();
        QCoreApplication::processEvents();
        EXPECT_EQ(Perguntas, QStringList{QStringLiteral("Grava as alterações efetuadas?")});
    }
    // The limit edit focused with its text selected, as a click and Home,
    // Shift+End leave it.
    static void FocaLimite(TFormEdicaoPessoa* d, TOxDBNumEdit* limite) {
        CliqueJanela(limite);
        limite->SelectAll();
        QCoreApplication::processEvents();
        (void)d;
    }

    QTemporaryDir pasta{QDir::current().filePath(QStringLiteral("pessoas-XXXXXX"))};
    QString banco;
    std::unique_ptr<ProcessoStandins> standins;
    std::unique_ptr<TFormPessoas> janela;
    QStringList Perguntas;
    std::vector<std::unique_ptr<QuandoAbrir<TFormMessageDlg>>> esperas;
};

// 21 digits typed into "Limite" (NUMBER(15,2): 13 digits before the comma):
// every digit that does not fit is refused with a box, none is dropped
// silently, and Cancela leaves the stored limit as it was.
TEST_F(Pessoas, DigitsTheLimitCannotHoldAreRefusedWithABox) {
    const QString antes = LimiteNoBanco(1);
    LeitorCaixas caixas;
    QString mostrado;
    const int r = Edita([&](TFormEdicaoPessoa* d, TOxDBNumEdit* limite) {
        FocaLimite(d, limite);
        Tecla(d, Qt::Key_Delete);
        Digita(d, QStringLiteral("123456789012345678901"));
        mostrado = limite->Text();
        Ativa(d);
        CliqueJanela(d->Bo_Cancela);
    });
    EXPECT_EQ(r, ui::mrCancel);
    ASSERT_EQ(caixas.Textos.size(), 8) << caixas.Textos.join('\n').toStdString();
    for (const QString& t : caixas.Textos)
        EXPECT_TRUE(t.startsWith(QStringLiteral("O valor digitado não cabe no campo \"Limite\""))) << t.toStdString();
    EXPECT_EQ(mostrado, QStringLiteral("1.234.567.890.123,00"));
    janela.reset();
    EXPECT_EQ(LimiteNoBanco(1), antes);
}

// A paste (Ctrl+V) and the calculator's ✓ that would put a number the limit
// cannot hold are refused with the same box and leave the edit as it was; a
// paste that fits, after them, is what the window stores.
TEST_F(Pessoas, APasteOrACalculatorResultTheLimitCannotHoldIsRefused) {
    const QString antes = LimiteNoBanco(1);
    ASSERT_EQ(antes.toDouble(), 10.5);
    LeitorCaixas caixas;
    QStringList mostrados;
    int recusas = 0;
    const int r = Edita([&](TFormEdicaoPessoa* d, TOxDBNumEdit* limite) {
        FocaLimite(d, limite);
        QApplication::clipboard()->setText(QStringLiteral("123456789012345678901"));
        Tecla(d, Qt::Key_V, Qt::ControlModifier);
        mostrados << limite->Text();
        recusas = caixas.Textos.size();
        Ativa(d);
        // The calculator: 9999999999999 × 1000, and its ✓.
        QuandoAbrir<ToxCalculator> calculadora([](ToxCalculator* c) {
            QWindow* w = c->Handle()->windowHandle();
            for (char k : QByteArray("9999999999999*1000")) QTest::keyClick(w, k);
            CliqueJanela(c->btnOK);
        });
        CliqueJanela(limite->Button());
        EXPECT_TRUE(calculadora.Visto());
        mostrados << limite->Text();
        Ativa(d);
        FocaLimite(d, limite);
        QApplication::clipboard()->setText(QStringLiteral("1.234,56"));
        Tecla(d, Qt::Key_V, Qt::ControlModifier);
        mostrados << limite->Text();
        Tecla(d, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(r, ui::mrOk);
    EXPECT_EQ(recusas, 1);
    ASSERT_EQ(caixas.Textos.size(), 2) << caixas.Textos.join('\n').toStdString();
    for (const QString& t : caixas.Textos)
        EXPECT_TRUE(t.startsWith(QStringLiteral("O valor digitado não cabe no campo \"Limite\""))) << t.toStdString();
    EXPECT_EQ(mostrados, (QStringList{QStringLiteral("10,50"), QStringLiteral("10,50"), QStringLiteral("1.234,56")}));
    FechaGravando();
    EXPECT_EQ(LimiteNoBanco(1).toDouble(), 1234.56);
}

// "Cadastro" of person 1 written with sqlite3, with a time or without, on
// either side of 30/12/1899; in the dialog of "Editar" Up or Down pressed on
// it: the edit shows the day on or back with the time kept, Tab writes it into
// the field, and OK and closing store it. 30/12/1899 is a day like any other:
// shown, spun on from, and stored. The days come from QDate::addDays.
TEST_F(Pessoas, UpAndDownOnCadastroSpinTheShownDayAndKeepItsTime) {
    const struct {
        const char* guardado;  // as sqlite3 writes it
        int tecla, vezes;
    } casos[] = {{"1800-06-01 10:00:00", Qt::Key_Up, 1},   {"1800-06-01 10:00:00", Qt::Key_Down, 1},
                 {"1899-12-29 12:00:00", Qt::Key_Up, 2},   {"1899-12-31 06:00:00", Qt::Key_Down, 2},
                 {"2024-02-28 23:59:59", Qt::Key_Up, 1},   {"0001-01-02 00:00:01", Qt::Key_Down, 1},
                 {"1899-12-29", Qt::Key_Up, 1},            {"1899-12-31", Qt::Key_Down, 2},
                 {"1899-12-29", Qt::Key_Up, 2},            {"2025-12-31", Qt::Key_Up, 1}};
    const QDate base(1899, 12, 30);
    for (const auto& c : casos) {
        const QString guardado = QString::fromLatin1(c.guardado);
        SCOPED_TRACE(QStringLiteral("%1, %2 x%3").arg(guardado, c.tecla == Qt::Key_Up ? "Up" : "Down").arg(c.vezes).toStdString());
        ASSERT_NO_FATAL_FAILURE(EscreveNoBanco(
            banco, QStringLiteral("UPDATE OXGLO.GLO_PESSOA SET PES_DT_CADASTRO = '%1' WHERE PES_IN_CODIGO = 1").arg(guardado)));
        janela.reset(CriaForm<TFormPessoas>(nullptr));
        Ativa(janela.get());
        Perguntas.clear();
        esperas.clear();
        const QDate dia = QDate::fromString(guardado.left(10), QStringLiteral("yyyy-MM-dd"))
                              .addDays(c.tecla == Qt::Key_Up ? c.vezes : -c.vezes);
        const QString hora = guardado.mid(11);
        const QString mostra = dia.toString(QStringLiteral("dd/MM/yyyy")) + (hora.isEmpty() ? QString() : QLatin1Char(' ') + hora);
        // Days from 30/12/1899, the time of day counted away from zero.
        const double dias = double(base.daysTo(dia));
        const double fracao = hora.isEmpty() ? 0 : QTime(0, 0).secsTo(QTime::fromString(hora, QStringLiteral("HH:mm:ss"))) / 86400.0;
        QString antes, depois, noCampo;
        const int r = Edita([&](TFormEdicaoPessoa* d, TOxDBNumEdit*) {
            auto* cadastro = dynamic_cast<TOxDBDateEdit*>(d->FindComponent(QStringLiteral("Ed_PES_DT_CADASTRO")));
            ASSERT_NE(cadastro, nullptr);
            CliqueJanela(cadastro);
            antes = cadastro->Text();
            if (&c == &casos[0]) d->Handle()->grab().save(QStringLiteral("data_antes_do_giro.png"));
            for (int i = 0; i < c.vezes; ++i) Tecla(d, c.tecla);
            depois = cadastro->Text();
            if (&c == &casos[0]) d->Handle()->grab().save(QStringLiteral("data_depois_do_giro.png"));
            Tecla(d, Qt::Key_Tab);
            data::TField* f = janela->CL_Pessoa_->FieldByName(QStringLiteral("PES_DT_CADASTRO"));
            noCampo = f->IsNull() ? QStringLiteral("<null>") : QString::number(f->AsDateTime(), 'f', 8);
            CliqueJanela(d->Bo_OK);
        });
        EXPECT_EQ(r, ui::mrOk);
        EXPECT_EQ(antes.left(10).toStdString(),
                  QDate::fromString(guardado.left(10), QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy")).toStdString());
        EXPECT_EQ(depois.toStdString(), mostra.toStdString());
        EXPECT_EQ(noCampo.toStdString(), QString::number(dias < 0 ? dias - fracao : dias + fracao, 'f', 8).toStdString());
        FechaGravando();
        EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT PES_DT_CADASTRO FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 1")),
                  QStringList{dia.toString(QStringLiteral("yyyy-MM-dd")) + (hora.isEmpty() ? QString() : QLatin1Char(' ') + hora)});
    }
}

// Message 1 of the server, "O campo "%0" de %1 é obrigatório.", with the
// field's label and the title of the window's dataset.
QString Obrigatorio(const char* rotulo) {
    return QStringLiteral("O campo \"%1\" de Pessoas é obrigatório.").arg(QString::fromUtf8(rotulo));
}

// "Nome" left empty and OK clicked, in the dialog of "Editar" (person 1, the
// name erased with Backspace, Delete or Ctrl+X), of "Inserir" (a new code) and
// of "Inserir" with nothing typed at all: the error box names the first
// required field left empty, the dialog stays open with what was typed, and
// nothing reaches the database. Then Cancela leaves the people as before, with
// nothing to save on closing, or a name typed and OK clicked again is saved on
// closing (each case types its own, so each save shows).
TEST_F(Pessoas, AnEmptyNameIsRefusedOnOKWithTheDialogKeptOpen) {
    const struct {
        const char* caso;
        bool inserir, corrige;
        int codigo;  // 0: nothing typed
        const char* recusado;
        int apaga = Qt::Key_Backspace;  // the key that erases the selected name
    } casos[] = {{"Editar, Cancela", false, false, 1, "Nome"},
                 {"Editar, nome", false, true, 1, "Nome"},
                 {"Editar, Ctrl+X, nome", false, true, 1, "Nome", Qt::Key_X},
                 {"Editar, Delete, Cancela", false, false, 1, "Nome", Qt::Key_Delete},
                 {"Inserir, Cancela", true, false, 900, "Nome"},
                 {"Inserir, nome", true, true, 901, "Nome"},
                 {"Inserir sem nada, Cancela", true, false, 0, "Código"}};
    const QString pessoas = QStringLiteral("SELECT PES_IN_CODIGO, PES_ST_NOME, PES_RE_LIMITE FROM OXGLO.GLO_PESSOA "
                                           "ORDER BY PES_IN_CODIGO");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        janela.reset(CriaForm<TFormPessoas>(nullptr));
        Ativa(janela.get());
        Perguntas.clear();
        esperas.clear();
        const QStringList antes = LinhasNoBanco(banco, pessoas);
        const int linhas = janela->CL_Pessoa_->RecordCount();
        LeitorCaixas caixas;
        QStringList mostrados, noMeio;
        bool aberto = false;
        const int r = Dialogo(c.inserir ? janela->Bo_Adicionar : janela->Bo_Propriedades, [&](TFormEdicaoPessoa* d) {
            auto* codigo = dynamic_cast<TOxDBNumEdit*>(d->FindComponent(QStringLiteral("Ed_PES_IN_CODIGO")));
            auto* nome = dynamic_cast<TOxDBEdit*>(d->FindComponent(QStringLiteral("Ed_PES_ST_NOME")));
            auto* limite = dynamic_cast<TOxDBNumEdit*>(d->FindComponent(QStringLiteral("Ed_PES_RE_LIMITE")));
            ASSERT_TRUE(codigo && nome && limite);
            // What the user types into a field: a click on it, its text selected and replaced.
            auto digita = [d, &c](auto* e, const QString& texto) {
                CliqueJanela(e);
                e->SelectAll();
                if (c.apaga == Qt::Key_Delete) Tecla(d, Qt::Key_Delete);
                else if (c.apaga == Qt::Key_X) Tecla(d, Qt::Key_X, Qt::ControlModifier, QStringLiteral("x"));
                else Tecla(d, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
                Digita(d, texto);
            };
            if (c.codigo) {
                if (c.inserir) digita(codigo, QString::number(c.codigo));
                digita(nome, QString());
                digita(limite, QStringLiteral("77"));
            }
            // The error's box is read and closed; the user comes back to the dialog.
            auto clicaOK = [&] {
                CliqueJanela(d->Bo_OK);
                QCoreApplication::processEvents();
                if (d->Handle()->isVisible()) Ativa(d);
            };
            clicaOK();
            aberto = d->Handle()->isVisible() && d->ModalResult() == ui::mrNone;
            if (!aberto) return;
            mostrados = QStringList{codigo->Text(), nome->Text(), limite->Text()};
            noMeio = LinhasNoBanco(banco, pessoas);
            if (!c.corrige) {
                CliqueJanela(d->Bo_Cancela);
                return;
            }
            digita(nome, QString::fromUtf8(c.caso));
            clicaOK();
        });
        EXPECT_EQ(caixas.Textos, QStringList{Obrigatorio(c.recusado)});
        ASSERT_TRUE(aberto) << "the dialog closed on OK with the name empty";
        if (c.codigo)
            EXPECT_EQ(mostrados, (QStringList{QString::number(c.codigo), QString(),
                                              QStringLiteral("77,00")}));
        else EXPECT_EQ(mostrados.value(1), QString());
        EXPECT_EQ(noMeio, antes);
        if (!c.corrige) {
            EXPECT_EQ(r, ui::mrCancel);
            EXPECT_EQ(janela->CL_Pessoa_->State(), data::dsBrowse);
            EXPECT_EQ(janela->CL_Pessoa_->RecordCount(), linhas);
            janela->Close();
            QCoreApplication::processEvents();
            EXPECT_EQ(Perguntas, QStringList()) << "nothing is left to save";
            EXPECT_EQ(LinhasNoBanco(banco, pessoas), antes);
            continue;
        }
        EXPECT_EQ(r, ui::mrOk) << "the named person is accepted";
        FechaGravando();
        const QStringList salvo = LinhasNoBanco(banco, QStringLiteral("SELECT PES_ST_NOME, PES_RE_LIMITE FROM "
                                                                      "OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = %1")
                                                           .arg(c.codigo))
                                      .value(0)
                                      .split(QLatin1Char('|'));
        ASSERT_EQ(salvo.size(), 2);
        EXPECT_EQ(salvo[0], QString::fromUtf8(c.caso));
        EXPECT_EQ(salvo[1].toDouble(), 77.0);
    }
}

// A value the field refuses when the user leaves its edit (a code beyond
// NUMBER(9), a name longer than its 80 characters, a date that does not
// exist), typed into person 1 and left by a click on OK or first by Tab: the
// field's error is shown, and each OK after it shows it again with the dialog
// kept open and what was typed still in the edit; nothing reaches the
// database. Cancela then leaves the person as before, with nothing to save on
// closing the window.
TEST_F(Pessoas, AValueTheFieldRefusesKeepsTheDialogOpenOnEveryOK) {
    const struct {
        const char* campo;
        QString digitado, mostrado, erro;
        bool tab;  // left with Tab before OK
    } casos[] = {
        {"Ed_PES_IN_CODIGO", QStringLiteral("99999999999"), QStringLiteral("99.999.999.999"),
         QStringLiteral("99999999999 não é um valor válido para o campo 'PES_IN_CODIGO'."), false},
        {"Ed_PES_IN_CODIGO", QStringLiteral("99999999999"), QStringLiteral("99.999.999.999"),
         QStringLiteral("99999999999 não é um valor válido para o campo 'PES_IN_CODIGO'."), true},
        {"Ed_CID_IN_CODIGO", QStringLiteral("3000000000"), QStringLiteral("3.000.000.000"),
         QStringLiteral("3000000000 não é um valor válido para o campo 'CID_IN_CODIGO'."), false},
        {"Ed_PES_ST_NOME", QString(81, QLatin1Char('n')), QString(81, QLatin1Char('n')),
         QStringLiteral("O valor do campo 'PES_ST_NOME' é maior que o seu tamanho 80."), false},
        {"Ed_PES_DT_CADASTRO", QStringLiteral("31/02/2020"), QStringLiteral("31/02/2020"),
         QStringLiteral("'31/02/2020' não é um valor de data válido para o campo 'PES_DT_CADASTRO'."), true},
    };
    const QString pessoas = QStringLiteral("SELECT * FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO");
    const QStringList antes = LinhasNoBanco(banco, pessoas);
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + (c.tab ? " Tab" : ""));
        janela.reset(CriaForm<TFormPessoas>(nullptr));
        Ativa(janela.get());
        Perguntas.clear();
        esperas.clear();
        LeitorCaixas caixas;
        QStringList mostrados, abertos;
        const int r = Dialogo(janela->Bo_Propriedades, [&](TFormEdicaoPessoa* d) {
            auto* e = dynamic_cast<ui::TWinControl*>(d->FindComponent(QString::fromLatin1(c.campo)));
            ASSERT_NE(e, nullptr);
            auto* linha = qobject_cast<QLineEdit*>(e->Handle());
            ASSERT_NE(linha, nullptr);
            CliqueJanela(e);
            linha->selectAll();
            Tecla(d, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
            Digita(d, c.digitado);
            if (c.tab) {
                Tecla(d, Qt::Key_Tab);
                QCoreApplication::processEvents();
                if (d->Handle()->isVisible()) Ativa(d);
            }
            for (int vez = 0; vez < 2; ++vez) {
                CliqueJanela(d->Bo_OK);
                QCoreApplication::processEvents();
                if (!d->Handle()->isVisible() || d->ModalResult() != ui::mrNone) return;
                Ativa(d);
                abertos << QString::number(vez);
                mostrados << linha->text();
            }
            EXPECT_EQ(LinhasNoBanco(banco, pessoas), antes);
            CliqueJanela(d->Bo_Cancela);
        });
        EXPECT_EQ(abertos, (QStringList{QStringLiteral("0"), QStringLiteral("1")})) << "the dialog closed on OK";
        EXPECT_EQ(r, ui::mrCancel);
        EXPECT_GE(caixas.Textos.size(), 2);
        for (const QString& t : caixas.Textos) EXPECT_EQ(t, c.erro);
        EXPECT_EQ(mostrados, QStringList(abertos.size(), c.mostrado));
        EXPECT_EQ(janela->CL_Pessoa_->State(), data::dsBrowse);
        Responde("No");  // only if asked, which it must not be
        janela->Close();
        QCoreApplication::processEvents();
        EXPECT_EQ(Perguntas, QStringList()) << "nothing is left to save";
        EXPECT_EQ(LinhasNoBanco(banco, pessoas), antes);
    }
}

// Codes are whole numbers (NUMBER(9), "_IN_" in their names): the dialog of
// "Editar" shows person 1's code and city as the database holds them, without
// decimals, and the limit with its two; in the dialog of "Inserir" a comma
// typed into the code is ignored, and the code saved is the digits typed.
TEST_F(Pessoas, CodesShowAsWholeNumbersInTheDialog) {
    const QStringList pessoa1 = LinhasNoBanco(banco, QStringLiteral("SELECT PES_IN_CODIGO, CID_IN_CODIGO, PES_RE_LIMITE "
                                                                    "FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 1"))
                                    .value(0)
                                    .split(QLatin1Char('|'));
    ASSERT_EQ(pessoa1.size(), 3);
    QStringList mostrados;
    auto textos = [&](TFormEdicaoPessoa* d) {
        QStringList t;
        for (const char* nome : {"Ed_PES_IN_CODIGO", "Ed_CID_IN_CODIGO", "Ed_PES_RE_LIMITE"})
            t << qobject_cast<QLineEdit*>(dynamic_cast<ui::TWinControl*>(d->FindComponent(QString::fromLatin1(nome)))->Handle())
                     ->text();
        return t;
    };
    EXPECT_EQ(Dialogo(janela->Bo_Propriedades,
                      [&](TFormEdicaoPessoa* d) {
                          mostrados = textos(d);
                          CliqueJanela(d->Bo_Cancela);
                      }),
              ui::mrCancel);
    EXPECT_EQ(mostrados, (QStringList{pessoa1[0], pessoa1[1], QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                                  .toString(pessoa1[2].toDouble(), 'f', 2)}));
    QString codigoDigitado;
    LeitorCaixas caixas;
    EXPECT_EQ(Dialogo(janela->Bo_Adicionar,
                      [&](TFormEdicaoPessoa* d) {
                          auto* codigo = dynamic_cast<TOxDBNumEdit*>(d->FindComponent(QStringLiteral("Ed_PES_IN_CODIGO")));
                          auto* nome = dynamic_cast<TOxDBEdit*>(d->FindComponent(QStringLiteral("Ed_PES_ST_NOME")));
                          CliqueJanela(codigo);
                          codigo->SelectAll();
                          Digita(d, QStringLiteral("98,7"));
                          codigoDigitado = codigo->Text();
                          CliqueJanela(nome);
                          Digita(d, QStringLiteral("Inteiro"));
                          CliqueJanela(d->Bo_OK);
                      }),
              ui::mrOk);
    EXPECT_EQ(codigoDigitado, QStringLiteral("987"));
    EXPECT_EQ(caixas.Textos, QStringList());
    FechaGravando();
    EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT PES_ST_NOME FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 987")),
              QStringList{QStringLiteral("Inteiro")});
}

// The window's layout as the window system shows it: every control of the
// window by name, with where it lies in the window and whether it shows.
class PessoasLayout : public Pessoas {
protected:
    using Geometrias = std::map<QString, QString>;
    Geometrias Layout() {
        QWidget* w = janela->Handle();
        Geometrias g;
        for (int i = 0; i < janela->ComponentCount(); ++i) {
            auto* c = dynamic_cast<ui::TControl*>(janela->Components(i));
            if (!c || !c->HandleAllocated()) continue;
            g[c->Name()] = Descreve(c->Handle());
        }
        for (auto* barra : w->findChildren<QTabBar*>()) g[QStringLiteral("tab bar")] = Descreve(barra);
        return g;
    }
    QRect NaJanela(QWidget* c) const { return QRect(c->mapTo(janela->Handle(), QPoint(0, 0)), c->size()); }
    QRect NaJanela(ui::TControl* c) const { return NaJanela(c->Handle()); }
    QString Descreve(QWidget* c) const {
        const QRect r = NaJanela(c);
        return QStringLiteral("%1,%2 %3x%4%5").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
            .arg(c->isVisible() ? QString() : QStringLiteral(" hidden"));
    }
    // The window given `tamanho` by the window system, as a drag of its border does.
    void Redimensiona(QSize tamanho) {
        janela->Handle()->resize(tamanho);
        QCoreApplication::processEvents();
        ASSERT_EQ(janela->Handle()->size(), tamanho);
    }
    void Foto(const QString& nome) {
        QDir().mkpath(QStringLiteral("layout_pessoas"));
        janela->Handle()->grab().save(QStringLiteral("layout_pessoas/") + nome + QStringLiteral(".png"));
    }
    static QStringList Diferencas(const Geometrias& antes, const Geometrias& depois) {
        QStringList d;
        for (const auto& [nome, g] : antes)
            if (depois.count(nome) == 0 || depois.at(nome) != g)
                d << nome + QStringLiteral(": ") + g + QStringLiteral(" -> ") + (depois.count(nome) ? depois.at(nome) : QString());
        return d;
    }
};

// Resized larger, smaller, or both, and back to its first size, the window
// lays out every control as it did when first shown: the grid flush under
// the "Pessoas" tab, the button bars where they were.
TEST_F(PessoasLayout, ResizedAndBackToItsSizeTheWindowLaysOutAsAtFirst) {
    Ativa(janela.get());
    QWidget* w = janela->Handle();
    const QSize inicial = w->size();
    ASSERT_EQ(inicial, QSize(622, 329));
    const Geometrias primeira = Layout();
    Foto(QStringLiteral("antes"));
    EXPECT_EQ(NaJanela(janela->Gd_Edicao), NaJanela(janela->Ts_Grid)) << "the grid fills its page from the start";
    const std::vector<std::vector<QSize>> sequencias = {
        {QSize(1100, 800)}, {QSize(520, 350)}, {QSize(1100, 800), QSize(520, 350)}, {QSize(623, 329), QSize(622, 330)}};
    for (const auto& sequencia : sequencias) {
        QString passos;
        for (const QSize t : sequencia) {
            Redimensiona(t);
            passos += QStringLiteral("%1x%2 ").arg(t.width()).arg(t.height());
            Foto(QStringLiteral("em_%1x%2").arg(t.width()).arg(t.height()));
        }
        Redimensiona(inicial);
        SCOPED_TRACE(passos.toStdString());
        EXPECT_EQ(Diferencas(primeira, Layout()), QStringList());
    }
    Foto(QStringLiteral("depois"));
    // The status bar hidden and shown again from its menu lays out again too.
    janela->mi_BarradeStatus->Click();
    janela->mi_BarradeStatus->Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Diferencas(primeira, Layout()), QStringList());
}

// At 900x600 each aligned control takes its side of what its parent has left:
// the top bars from the top, the status bar and the button bar from the
// bottom, the grid's panel all between; in the button bar the list group at
// the left and the other buttons at the right; the grid fills the tab's page
// right under its tab. At 520 wide, too narrow for both groups (150 + 460),
// the right group gives up the room after its five buttons (5 x 75) first
// and the list group the rest: the groups meet without overlapping.
TEST_F(PessoasLayout, AResizedWindowPlacesEachAlignedControlOnItsSide) {
    Ativa(janela.get());
    const struct {
        QSize t;
        int esquerda, direita;
    } casos[] = {{QSize(900, 600), 150, 460}, {QSize(520, 350), 520 - 5 * 75, 5 * 75}};
    for (const auto& [t, esquerda, direita] : casos) {
        SCOPED_TRACE(t.width());
        Redimensiona(t);
        Foto(QStringLiteral("regras_%1x%2").arg(t.width()).arg(t.height()));
        // The client area is what the menu bar leaves of the window.
        auto* menu = janela->Handle()->findChild<QMenuBar*>();
        ASSERT_NE(menu, nullptr);
        const int W = t.width(), H = t.height(), M = NaJanela(menu).bottom() + 1;
        EXPECT_EQ(NaJanela(menu).top(), 0);
        EXPECT_EQ(NaJanela(janela->Bv_Top), QRect(0, M, W, 2));
        EXPECT_EQ(NaJanela(janela->Pn_BaseToolBar), QRect(0, M + 2, W, 63));
        ASSERT_TRUE(janela->Sb_FormPadrao->Handle()->isVisible());
        EXPECT_EQ(NaJanela(janela->Sb_FormPadrao), QRect(0, H - 25, W, 25));
        EXPECT_EQ(NaJanela(janela->Pn_BaseBotoes), QRect(0, H - 25 - 33, W, 33));
        const QRect grade(0, M + 65, W, H - 25 - 33 - 65 - M);
        EXPECT_EQ(NaJanela(janela->Pn_BaseGrid), grade);
        EXPECT_EQ(NaJanela(janela->Pc_Grid), grade.adjusted(janela->Pn_BaseGrid->BorderWidth, janela->Pn_BaseGrid->BorderWidth,
                                                             -janela->Pn_BaseGrid->BorderWidth, -janela->Pn_BaseGrid->BorderWidth));
        const int botoes = H - 25 - 33;
        EXPECT_EQ(NaJanela(janela->Pn_BaseBotoesLeft), QRect(0, botoes, esquerda, 33));
        EXPECT_EQ(NaJanela(janela->Pn_BaseBotoesAux), QRect(W - direita, botoes, direita, 33));
        // The page lies right under the tabs, inside the page control, and the grid fills it.
        auto* barra = janela->Pc_Grid->Handle()->findChild<QTabBar*>();
        ASSERT_NE(barra, nullptr);
        const QRect aba = NaJanela(barra), pagina = NaJanela(janela->Ts_Grid);
        EXPECT_EQ(aba.top(), NaJanela(janela->Pc_Grid).top());
        EXPECT_GE(pagina.top(), aba.bottom() + 1);
        EXPECT_LE(pagina.top(), aba.bottom() + 1 + 2) << "no band between the tab and its page";
        EXPECT_TRUE(NaJanela(janela->Pc_Grid).contains(pagina));
        EXPECT_EQ(NaJanela(janela->Gd_Edicao), pagina);
    }
}

// What of a control the window draws: its rectangle cut by every parent's.
QRect Desenhado(QWidget* c, QWidget* janela) {
    QRect r(c->mapTo(janela, QPoint(0, 0)), c->size());
    for (QWidget* p = c->parentWidget(); p && p != janela; p = p->parentWidget())
        r &= QRect(p->mapTo(janela, QPoint(0, 0)), p->size());
    return r & janela->rect();
}

// From the least width the window tracks (512) to the width it was made for
// (622), down and up again, each button the window shows is whole inside the
// window, wide enough for its caption, answers the pointer on every part of
// it, and no other control of the window is drawn over it. Zoom shown after
// the window is on screen (a window that fills the zoom panel) and Importar
// (a window that handles it) are placed the same way, and Zoom opens its
// panel. At 622 the two groups of the button bar are as they were made: the
// list group 150 wide at the left, the others 460 wide at the right, each
// button 75 wide.
TEST_F(PessoasLayout, EveryButtonIsWholeAndUncoveredAtEveryWidth) {
    Ativa(janela.get());
    QWidget* w = janela->Handle();
    const int altura = w->height();
    struct Caso {
        const char* nome;
        bool zoom, importar;
    };
    const Caso casos[] = {{"as_shown", false, false}, {"zoom", true, false}, {"zoom_importar", true, true}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.zoom && !janela->Sb_Zoom->Visible()) {
            auto* detalhe = new ToxEdit(janela.get());
            detalhe->SetParent(janela->Pn_Zoom);
            detalhe->SetBounds(8, 8, 120, 21);
            janela->Sb_Zoom->SetVisible(true);
        }
        if (caso.importar) {
            janela->Bo_Importacao->OnClick = [](classes::TObject*) {};
            janela->Bo_Importacao->SetVisible(true);
        }
        for (const int largura : {622, 610, 560, 512, 560, 610, 622}) {
            SCOPED_TRACE(largura);
            Redimensiona(QSize(largura, altura));
            Foto(QStringLiteral("botoes_%1_%2").arg(QString::fromLatin1(caso.nome)).arg(largura));
            std::map<QWidget*, QString> controles;
            for (int i = 0; i < janela->ComponentCount(); ++i) {
                auto* c = dynamic_cast<ui::TControl*>(janela->Components(i));
                if (c && c->HandleAllocated() && c->Handle()->isVisible() && c->Handle() != w)
                    controles[c->Handle()] = c->Name();
            }
            int botoes = 0;
            for (const auto& [b, nome] : controles) {
                auto* botao = qobject_cast<QAbstractButton*>(b);
                if (!botao) continue;
                ++botoes;
                const QRect r = NaJanela(b);
                EXPECT_EQ(Desenhado(b, w), r) << nome.toStdString() << " is cut";
                const QString legenda = QString(botao->text()).remove(QLatin1Char('&'));
                EXPECT_GE(r.width(), botao->fontMetrics().horizontalAdvance(legenda) + 6) << nome.toStdString();
                for (const auto& [o, outro] : controles) {
                    if (o == b || o->isAncestorOf(b) || b->isAncestorOf(o)) continue;
                    EXPECT_FALSE(Desenhado(o, w).intersects(r)) << outro.toStdString() << " over " << nome.toStdString();
                }
                for (const QPoint p : {r.center(), r.topLeft() + QPoint(1, 1), r.bottomRight() - QPoint(1, 1),
                                       QPoint(r.left() + 1, r.bottom() - 1), QPoint(r.right() - 1, r.top() + 1)}) {
                    QWidget* achado = w->childAt(p);
                    EXPECT_TRUE(achado == b || b->isAncestorOf(achado))
                        << nome.toStdString() << " at " << p.x() << ',' << p.y() << " answers "
                        << (controles.count(achado) ? controles.at(achado).toStdString() : std::string("another"));
                }
            }
            EXPECT_GE(botoes, 8 + caso.zoom + caso.importar);
            if (largura == 622) {
                const int y = NaJanela(janela->Pn_BaseBotoes).top();
                EXPECT_EQ(NaJanela(janela->Pn_BaseBotoesLeft), QRect(0, y, 150, 33));
                EXPECT_EQ(NaJanela(janela->Pn_BaseBotoesAux), QRect(622 - 460, y, 460, 33));
                for (ui::TControl* b : std::initializer_list<ui::TControl*>{
                         janela->Bo_Listagem, janela->Bo_Importacao, janela->Bo_Refresh, janela->Bo_Adicionar,
                         janela->Bo_Remover, janela->Bo_Propriedades, janela->Bo_Fechar, janela->Sb_Zoom})
                    EXPECT_EQ(b->Handle()->width(), 75) << b->Name().toStdString();
            }
        }
        if (caso.zoom) {
            // Zoom at the least width opens and closes its panel.
            Redimensiona(QSize(512, altura));
            CliqueJanela(janela->Sb_Zoom);
            EXPECT_TRUE(janela->Pn_Zoom->Visible());
            CliqueJanela(janela->Sb_Zoom);
            EXPECT_FALSE(janela->Pn_Zoom->Visible());
        }
    }
}

class AjudaPessoas : public Pessoas {
protected:
    void SetUp() override {
        // Opened from a module window of the system "Financeiro" (code 1), as window 210.
        FormIDChamador = 210;
        SistemaChamador = 1;
        Pessoas::SetUp();
        anterior = SetServicoAjudaOnline(&rede);
    }
    void TearDown() override {
        SetServicoAjudaOnline(nullptr);
        FormIDChamador = SistemaChamador = 0;
        Pessoas::TearDown();
    }
    // The boxes the user reads while `acao` runs, each closed with Enter.
    static QStringList CaixasDurante(const std::function<void()>& acao) {
        LeitorCaixas caixas;
        acao();
        QCoreApplication::processEvents();
        return caixas.Textos;
    }
    // The network and the browser are the world's: the machine's connection as
    // the test says, and the addresses the browser is asked to open.
    DesktopGravado rede;
    IServicoAjudaOnline* anterior = nullptr;
};

const QString SemInternet = QStringLiteral(
    "Ops! Estamos tentando conectar com a base de conhecimento, mas seu computador não possui uma conexão com a "
    "internet. Por favor, verifique sua conexão com a internet.");

// F1 and Ctrl+F1 on the window each open, once, the search for the window's
// title (its dataset's "Pessoas") in its system, named by the system table.
TEST_F(AjudaPessoas, F1AndCtrlF1OpenTheKnowledgeBaseForTheWindow) {
    const QString sistema = LinhasNoBanco(banco, QStringLiteral("SELECT SIS_ST_NOME FROM OXGLO.GLO_SISTEMA WHERE "
                                                                "SIS_IN_CODIGO = 1")).value(0);
    ASSERT_EQ(sistema, QStringLiteral("Financeiro"));
    const QString endereco = Busca + sistema + QStringLiteral("+Pessoas");
    Ativa(janela.get());
    EXPECT_EQ(CaixasDurante([&] { Tecla(janela.get(), Qt::Key_F1); }), QStringList());
    EXPECT_EQ(rede.Abertos, QStringList{endereco});
    EXPECT_EQ(CaixasDurante([&] { Tecla(janela.get(), Qt::Key_F1, Qt::ControlModifier); }), QStringList());
    EXPECT_EQ(rede.Abertos, (QStringList{endereco, endereco}));
}

// Without a connection each key shows the reason once and opens nothing; with
// the connection back the next F1 opens the help.
TEST_F(AjudaPessoas, WithoutAConnectionEachKeyShowsWhyOnce) {
    rede.Conectado = false;
    Ativa(janela.get());
    EXPECT_EQ(CaixasDurante([&] { Tecla(janela.get(), Qt::Key_F1); }), QStringList{SemInternet});
    Ativa(janela.get());
    EXPECT_EQ(CaixasDurante([&] { Tecla(janela.get(), Qt::Key_F1, Qt::ControlModifier); }), QStringList{SemInternet});
    EXPECT_TRUE(rede.Abertos.isEmpty()) << rede.Abertos.join('\n').toStdString();
    rede.Conectado = true;
    Ativa(janela.get());
    EXPECT_EQ(CaixasDurante([&] { Tecla(janela.get(), Qt::Key_F1); }), QStringList());
    EXPECT_EQ(rede.Abertos.size(), 1);
}

// The audit viewer of person 1, as the people's window opens it: its "?" and
// F1 open the search for its title; without a connection "?" shows why.
TEST_F(AjudaPessoas, TheAuditViewersHelpButtonAndF1) {
    Variant filtro = Variant::CreateArray({{0, 0}, {0, 1}});
    filtro.At({0, 0}) = Variant(QStringLiteral("OXGLO.GLO_PESSOA"));
    filtro.At({0, 1}) = Variant(QStringLiteral("PES_IN_CODIGO_NEW='1' OR PES_IN_CODIGO_OLD='1'"));
    const QString processo = LinhasNoBanco(banco + QStringLiteral(".auditoria.oxadt"),
                                           QStringLiteral("SELECT ADP_ST_DESCRICAO FROM ADT_PROCESSO WHERE ADP_IN_CODIGO = 1"))
                                 .value(0);
    ASSERT_EQ(processo, QStringLiteral("Cadastro de Pessoas"));
    QStringList semRede, caixas;
    QuandoAbrir<TFormAud_VisualizaLogMod> espera([&](TFormAud_VisualizaLogMod* v) {
        caixas << CaixasDurante([&] { CliqueJanela(v->Bt_Help); });
        caixas << CaixasDurante([&] { Tecla(v, Qt::Key_F1); });
        rede.Conectado = false;
        semRede = CaixasDurante([&] { CliqueJanela(v->Bt_Help); });
        CliqueJanela(v->Bo_FechaFiltro);
    });
    TFormAud_VisualizaLogMod::ExibeLogAuditoria(filtro);
    ASSERT_TRUE(espera.Visto());
    EXPECT_EQ(caixas, QStringList());
    const QString endereco = Busca + QStringLiteral("Financeiro+Visualiza%C3%A7%C3%A3o+de+Logs+-+") +
                             QString(processo).replace(QLatin1Char(' '), QLatin1Char('+'));
    EXPECT_EQ(rede.Abertos, (QStringList{endereco, endereco}));
    EXPECT_EQ(semRede, QStringList{SemInternet});
}

}  // namespace
