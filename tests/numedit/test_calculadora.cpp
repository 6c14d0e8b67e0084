// The calculator form driven through the window system: key sequences with
// results worked out by hand, its resource, and the bound edit's button.
#include "framework/controls/uFormCalc.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets gtest stream QString values into assertion messages by converting them to std::string.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
// gtest uses PrintTo when it prints a failing value, and the quotes keep an empty or blank display
// visible in the message.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace ui;

namespace {

// One row of the parameterised test. The sequence is split on spaces and each token goes to passo.
// The expected text is checked both through the framework and through the QLineEdit. An empty
// caption stands for "0.00", the display at showing. A resultado of -1 means the form must still
// be visible after the sequence; the test then closes it with Escape, so ShowModal returns
// mrCancel.
struct Caso {
    const char* nome;
    const char* sequencia;  // tokens: a typed character, Fn a function key, B<x> a button, K3 the keypad's 3
    bool limitado;          // ForceLimitedDecimals, as a bound edit passes it
    const char* texto;      // what the display shows
    const char* legenda;    // the display panel's caption
    int resultado;          // the modal result, or -1 while the form stays open
};

// Results worked out by hand from the calculator's rules; a failure shows its
// word in the display itself and no key or button closes with OK after it.
const Caso casos[] = {
    {"sum by keys closes", "5 + 3 =", false, "8.00", "", mrOk},
    {"sum by the button stays open", "5 + 3 B=", false, "8.00", "", -1},
    {"division is cut when limited", "1 0 / 3 =", true, "3.33", "", mrOk},
    {"two thirds cut to 0.66", "2 / 3 =", true, "0.66", "", mrOk},
    {"two thirds shown rounded when not limited", "2 / 3 =", false, "0.67", "", mrOk},
    {"division by zero by the button", "7 / 0 B=", false, "Error", "Error", -1},
    {"division by zero by the key stays open", "7 / 0 =", false, "Error", "Error", -1},
    {"equals again after a failure stays open", "7 / 0 = =", false, "Error", "Error", -1},
    {"a digit after a failure starts anew", "7 / 0 = 4 =", false, "4.00", "Error", mrOk},
    {"subtraction takes the later from the earlier", "8 - 3 =", false, "5.00", "", mrOk},
    {"product", "6 * 7 =", false, "42.00", "", mrOk},
    {"chained operators compute as they go", "2 + 3 + 4 =", false, "9.00", "", mrOk},
    {"a digit after a result starts anew", "5 + 3 B= 2 + 1 =", false, "3.00", "", mrOk},
    {"factorial of 4", "4 F1", false, "24.00", "", -1},
    {"factorial of 2.5 fails", "2 . 5 F1", false, "Error", "Error", -1},
    {"factorial of 0", "0 F1", false, "1.00", "", -1},
    {"factorial of 171 overflows", "1 7 1 F1", false, "Error", "Error", -1},
    {"power by the button", "2 B^ 1 0 B=", false, "1,024.00", "", -1},
    {"power of zero base fails", "0 B^ 2 B=", false, "Error", "Error", -1},
    {"power of negative base fails", "2 F10 B^ 2 B=", false, "Error", "Error", -1},
    {"reciprocal", "4 F2", false, "0.25", "", -1},
    {"reciprocal of zero", "0 F2", false, "error", "error", -1},
    {"square", "1 2 F3", false, "144.00", "", -1},
    {"square root", "9 F4", false, "3.00", "", -1},
    {"square root of a negative", "4 F12 F4", false, "Error", "Error", -1},
    {"sine of 30 degrees on F6", "3 0 F6", false, "0.50", "", -1},
    {"cosine of 60 degrees on F7", "6 0 F7", false, "0.50", "", -1},
    {"tangent of 45 degrees", "4 5 F8", false, "1.00", "", -1},
    {"logarithm of zero", "0 F9", false, "Error", "Error", -1},
    {"exponential", "1 F11", false, "2.72", "", -1},
    {"exponential overflows", "1 0 0 0 F11", false, "Error", "Error", -1},
    {"sign change", "9 F10", false, "-9.00", "", -1},
    {"clear with C", "5 C", false, "0.00", "", -1},
    {"clear with c", "5 c", false, "0.00", "", -1},
    {"keypad 3 types 3 and its release does not clear", "5 K3", false, "53.00", "", -1},
    {"other characters are consumed", "5 x", false, "5.00", "", -1},
    {"escape cancels", "5 Esc", false, "5.00", "", mrCancel},
};

// Shows a case in gtest output by its description and key sequence rather than by the bytes of the
// struct.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome << ": " << c.sequencia; }

// The calculator form as its caller opens it, driven through the window system.
class CalculatorKeys : public ::testing::TestWithParam<Caso> {
protected:
    // Creates a TApplication only when the global Application is null, so app_ holds one only in
    // that case. Each case gets a new calculator whose display starts at 0 with 2 decimals, which
    // is why an untouched caption reads "0.00".
    void SetUp() override {
        EnsureQtApplication();
        if (!Application) app_ = std::make_unique<TApplication>();
        calc = new ToxCalculator(Application);
        calc->NumberEdit1->SetDecimalFigures(2);
        calc->NumberEdit1->SetValue(0);
    }
    // calc is deleted here explicitly, so no display or tape state carries from one case to the
    // next.
    void TearDown() override { delete calc; }

    // One token, sent as a user gives it.
    void passo(const QString& t) {
        // Every token goes to the calculator's window as a whole, as a keystroke does, and not to
        // one control. The ASSERT returns only from passo when there is no window.
        QWindow* w = calc->Handle()->windowHandle();
        ASSERT_NE(w, nullptr);
        // "Esc" and "K3" are tested before the F and B prefixes. "F<n>" maps to Key_F1 + n - 1, so
        // "F10" is Key_F1 + 9 = Key_F10. "K3" is Key_3 with the keypad modifier. Any other token
        // sends its first character.
        if (t == QLatin1String("Esc")) QTest::keyClick(w, Qt::Key_Escape);
        else if (t == QLatin1String("K3")) QTest::keyClick(w, Qt::Key_3, Qt::KeypadModifier);
        else if (t.size() > 1 && t[0] == QLatin1Char('F'))
            QTest::keyClick(w, Qt::Key(Qt::Key_F1 + t.mid(1).toInt() - 1));
        else if (t.size() > 1 && t[0] == QLatin1Char('B')) {
            // '=' and '^' pick btnEqual and btnPower directly. Any other character is matched
            // against the captions of the digit, period and operator buttons, so "B5" would click
            // the button captioned "5".
            const QChar b = t[1];
            TOxSpeedButton* botao = b == QLatin1Char('=')   ? calc->btnEqual
                                    : b == QLatin1Char('^') ? calc->btnPower
                                                            : nullptr;
            for (TOxSpeedButton* x : {calc->btn0, calc->btn1, calc->btn2, calc->btn3, calc->btn4, calc->btn5, calc->btn6,
                                      calc->btn7, calc->btn8, calc->btn9, calc->btnPeriod, calc->btnPlus, calc->btnMinus,
                                      calc->btnMultiply, calc->btnDivide})
                if (!botao && x->Caption() == QString(b)) botao = x;
            // Streams the token so a failure names the button that was not found.
            ASSERT_NE(botao, nullptr) << t.toStdString();
            // The power button lies on a hidden tool bar: shown for this case.
            if (!botao->Parent()->Visible()) botao->Parent()->SetVisible(true);
            // A real mouse click on the button's widget, so the button's own handler runs just as
            // it does for a user.
            QTest::mouseClick(botao->Handle(), Qt::LeftButton);
        } else
            QTest::keyClick(w, t[0].toLatin1());
        // Flushes the events each token caused before the next token is sent or the display is
        // read.
        QApplication::processEvents();
    }

    ToxCalculator* calc = nullptr;
    std::unique_ptr<TApplication> app_;
    // The test requires dlg.dialogs.Messages to be empty at the end, because every failure here
    // must show in the display and not as a message.
    ScopedScriptedDialogs dlg;
};

// ShowModal blocks in its own event loop, so the sequence is queued with a zero-delay timer that
// runs once that loop is up. The lambda captures the locals by reference because they are read
// only after ShowModal returns. If the form is still open after the sequence, aberto records this
// and Escape closes it, so the test cannot hang.
TEST_P(CalculatorKeys, KeySequence) {
    const Caso& c = GetParam();
    // For example, 2 / 3 = 0.666…: when limited it is cut to "0.66", otherwise it is shown rounded
    // as "0.67".
    calc->NumberEdit1->ForceLimitedDecimals = c.limitado;
    QString texto, visto, legenda;
    bool aberto = false;
    QTimer::singleShot(0, [&] {
        // Activates the form and flushes events before the first key, so the keys reach the
        // calculator.
        calc->Handle()->activateWindow();
        QApplication::processEvents();
        for (const QString& t : QString::fromLatin1(c.sequencia).split(' ', Qt::SkipEmptyParts)) passo(t);
        // visto is what the widget paints, and texto is what the framework reports. qobject_cast
        // yields null when the handle is not a QLineEdit, and visto is then empty.
        auto* linha = qobject_cast<QLineEdit*>(calc->NumberEdit1->Handle());
        visto = linha ? linha->text() : QString();
        texto = calc->NumberEdit1->Text();
        legenda = calc->Panel1->Caption();
        aberto = calc->Handle()->isVisible();
        if (aberto) QTest::keyClick(calc->Handle()->windowHandle(), Qt::Key_Escape);
    });
    // Returns once a closing key or the lambda's Escape ends the modal loop.
    const int r = calc->ShowModal();
    EXPECT_EQ(texto, c.texto);
    EXPECT_EQ(visto, c.texto);  // what the window shows
    // The panel's caption is the display's text at showing, or the failure's word.
    if (QString::fromLatin1(c.legenda).isEmpty()) EXPECT_EQ(legenda, QStringLiteral("0.00"));
    else EXPECT_EQ(legenda, c.legenda);
    // "5 + 3 B=" stays open with "8.00", so the lambda's Escape gives mrCancel. "5 + 3 =" closes
    // by itself with mrOk.
    if (c.resultado < 0) {
        EXPECT_TRUE(aberto);
        EXPECT_EQ(r, mrCancel);
    } else {
        EXPECT_FALSE(aberto);
        EXPECT_EQ(r, c.resultado);
    }
    EXPECT_TRUE(dlg.dialogs.Messages.empty());
}

// Turns each description into a test name by collapsing every run of non-alphanumeric characters
// into one underscore; "sum by keys closes" becomes "sum_by_keys_closes". Descriptions must stay
// distinct after this.
INSTANTIATE_TEST_SUITE_P(Casos, CalculatorKeys, ::testing::ValuesIn(casos), [](const auto& info) {
    QString n = QString::fromLatin1(info.param.nome);
    n.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    return n.toStdString();
});

// With limited decimals, 10 / 3 stores 3.33 itself, not only its text. The tape holds the
// operands, the operator, a rule line and the result. F1 on 3.33 fails and adds only "F1 x!". The
// F6 key writes the sine button's caption, "F7 sin", as ResourceAndCreation shows.
TEST_F(CalculatorKeys, CutValuesAndTheTape) {
    calc->NumberEdit1->ForceLimitedDecimals = true;
    QStringList fita1, fita2, fita3;
    double valor = 0;
    String legenda;
    QTimer::singleShot(0, [&] {
        calc->Handle()->activateWindow();
        QApplication::processEvents();
        for (const char* t : {"1", "0", "/", "3", "B="}) passo(QString::fromLatin1(t));
        // The button leaves the form open, so the value is read and the sequence continues in the
        // same session.
        valor = calc->NumberEdit1->Value();
        fita1 = calc->Motor()->Fita;
        passo(QStringLiteral("F1"));
        fita2 = calc->Motor()->Fita;
        legenda = calc->Panel1->Caption();
        passo(QStringLiteral("6"));
        passo(QStringLiteral("F6"));
        fita3 = calc->Motor()->Fita;
        QTest::keyClick(calc->Handle()->windowHandle(), Qt::Key_Escape);
    });
    calc->ShowModal();
    EXPECT_DOUBLE_EQ(valor, 3.33);
    EXPECT_EQ(fita1, QStringList({"10", "/", "3", "-----------", "3.33"}));
    // mid(5) skips the five lines of the first calculation.
    EXPECT_EQ(fita2.mid(5), QStringList({"F1 x!"}));  // a shown result is not written again
    EXPECT_EQ(legenda, "Error");
    // mid(6) skips those five lines and "F1 x!".
    EXPECT_EQ(fita3.mid(6), QStringList({"6", "F7 sin"}));
}

// ---------------------------------------------------------------- the form

class CalculatorForm : public ::testing::Test {
protected:
    // Like CalculatorKeys, but NumberEdit1 keeps the values the resource gives it, which
    // ResourceAndCreation checks.
    void SetUp() override {
        EnsureQtApplication();
        if (!Application) app_ = std::make_unique<TApplication>();
        calc = new ToxCalculator(Application);
    }
    void TearDown() override { delete calc; }

    // Runs f once the modal loop is up, with the calculator active.
    int modal(std::function<void(QWidget*)> f) {
        QTimer::singleShot(0, [this, f] {
            QWidget* janela = calc->Handle();
            janela->activateWindow();
            QApplication::processEvents();
            f(janela);
        });
        return calc->ShowModal();
    }

    // A real mouse click on the control's widget.
    void clica(TControl* c) { QTest::mouseClick(c->Handle(), Qt::LeftButton); }

    ToxCalculator* calc = nullptr;
    std::unique_ptr<TApplication> app_;
};

// The client height is 27 plus four tool-bar heights plus 10. Tool bars 975 and 976 start hidden,
// which is why passo shows a button's parent before clicking it. The list box starts with 12
// entries, the last "0.00000000001".
TEST_F(CalculatorForm, ResourceAndCreation) {
    EXPECT_EQ(calc->ClientWidth(), 147);
    EXPECT_EQ(calc->ClientHeight(), 27 + 4 * calc->oxToolBar971->Height() + 10);
    EXPECT_TRUE(calc->NumberEdit1->LockDecimalFigures);
    EXPECT_FALSE(calc->NumberEdit1->ForceLimitedDecimals);
    EXPECT_FALSE(calc->oxToolBar975->Visible());
    EXPECT_FALSE(calc->oxToolBar976->Visible());
    EXPECT_FALSE(calc->btnDecimalFigures->Enabled());
    EXPECT_FALSE(calc->btnTape->Visible());
    EXPECT_EQ(calc->ListBox1->Items().size(), 12);
    EXPECT_EQ(calc->ListBox1->Items().at(11), "0.00000000001");
    EXPECT_EQ(calc->btnSin->Caption(), "F7 sin");
    EXPECT_TRUE(calc->KeyPreview);
}

// The display starts at 12. The buttons 5 + 3 = give "8.00" and leave the form open. The keys * 2
// then continue from 8, so 8 * 2 = 16, and Return closes with mrOk and leaves 16 in the edit.
TEST_F(CalculatorForm, ButtonsThenEqualsKeyCloseWithTheResult) {
    calc->NumberEdit1->SetValue(12);
    QString depoisDoBotao;
    const int r = modal([&](QWidget* janela) {
        // The form must open with its number edit focused, or keys typed would go elsewhere.
        ASSERT_EQ(QApplication::focusWidget(), calc->NumberEdit1->Handle());
        clica(calc->btn5);
        clica(calc->btnPlus);
        clica(calc->btn3);
        clica(calc->btnEqual);
        depoisDoBotao = calc->NumberEdit1->Text();
        EXPECT_TRUE(calc->Handle()->isVisible());  // the button leaves it open
        // Saves a picture of the form into the working directory.
        calc->RenderToImage().save(QDir::current().filePath("calculadora.png"));
        QTest::keyClick(janela->windowHandle(), '*');
        QTest::keyClick(janela->windowHandle(), '2');
        QTest::keyClick(janela->windowHandle(), Qt::Key_Return);
    });
    EXPECT_EQ(depoisDoBotao, "8.00");
    EXPECT_EQ(r, mrOk);
    EXPECT_DOUBLE_EQ(calc->NumberEdit1->Value(), 16);
}

// 4 F1 gives 4! = 24, and F10 changes its sign to -24. Then / 0 = fails with "Error" in the panel,
// and the = after the failure does not close with OK, so Escape gives mrCancel.
TEST_F(CalculatorForm, FunctionKeysAndEscape) {
    const int r = modal([&](QWidget* janela) {
        QTest::keyClick(janela->windowHandle(), '4');
        QTest::keyClick(janela->windowHandle(), Qt::Key_F1);
        EXPECT_EQ(calc->NumberEdit1->Text(), "24.00");
        QTest::keyClick(janela->windowHandle(), Qt::Key_F10);
        EXPECT_EQ(calc->NumberEdit1->Text(), "-24.00");
        QTest::keyClick(janela->windowHandle(), '/');
        QTest::keyClick(janela->windowHandle(), '0');
        QTest::keyClick(janela->windowHandle(), '=');
        EXPECT_EQ(calc->Panel1->Caption(), "Error");
        EXPECT_TRUE(calc->Handle()->isVisible());  // no OK with a 0 after the error
        QTest::keyClick(janela->windowHandle(), Qt::Key_Escape);
    });
    EXPECT_EQ(r, mrCancel);
}

}  // namespace
