// The calculator: its engine driven by key sequences (results worked out by
// hand), and the form driven through the window system.
#include "framework/controls/uFormCalc.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace ui;

namespace {

struct Caso {
    const char* nome;
    const char* sequencia;  // tokens: a key character, Fn a function key, B<x> a button, R<n> a key release
    bool limitado;          // ForceLimitedDecimals, as a bound edit passes it
    const char* texto;      // the display
    const char* legenda;    // the display panel's caption
    TAcaoCalculadora ultima;
};

const Caso casos[] = {
    {"sum by keys closes", "5 + 3 =", false, "8.00", "", TAcaoCalculadora::FechaOk},
    {"sum by the button stays open", "5 + 3 B=", false, "8.00", "", TAcaoCalculadora::Nada},
    {"division is cut when limited", "1 0 / 3 =", true, "3.33", "", TAcaoCalculadora::FechaOk},
    {"two thirds cut to 0.66", "2 / 3 =", true, "0.66", "", TAcaoCalculadora::FechaOk},
    {"two thirds shown rounded when not limited", "2 / 3 =", false, "0.67", "", TAcaoCalculadora::FechaOk},
    {"division by zero by the button", "7 / 0 B=", false, "0.00", "Error", TAcaoCalculadora::Nada},
    {"division by zero by the key stays open", "7 / 0 =", false, "0.00", "Error", TAcaoCalculadora::Nada},
    {"subtraction takes the later from the earlier", "8 - 3 =", false, "5.00", "", TAcaoCalculadora::FechaOk},
    {"product", "6 * 7 =", false, "42.00", "", TAcaoCalculadora::FechaOk},
    {"chained operators compute as they go", "2 + 3 + 4 =", false, "9.00", "", TAcaoCalculadora::FechaOk},
    {"a digit after a result starts anew", "5 + 3 = 2 + 1 =", false, "3.00", "", TAcaoCalculadora::FechaOk},
    {"factorial of 4", "4 F1", false, "24.00", "", TAcaoCalculadora::Nada},
    {"factorial of 2.5 fails", "2 . 5 F1", false, "2.50", "Error", TAcaoCalculadora::Nada},
    {"factorial of 0", "0 F1", false, "1.00", "", TAcaoCalculadora::Nada},
    {"factorial of 171 overflows", "1 7 1 F1", false, "171.00", "Error", TAcaoCalculadora::Nada},
    {"power by the button", "2 B^ 1 0 B=", false, "1,024.00", "", TAcaoCalculadora::Nada},
    {"power of zero base fails", "0 B^ 2 B=", false, "2.00", "Error", TAcaoCalculadora::Nada},
    {"power of negative base fails", "2 F10 B^ 2 B=", false, "2.00", "Error", TAcaoCalculadora::Nada},
    {"reciprocal", "4 F2", false, "0.25", "", TAcaoCalculadora::Nada},
    {"reciprocal of zero", "0 F2", false, "0.00", "error", TAcaoCalculadora::Nada},
    {"square", "1 2 F3", false, "144.00", "", TAcaoCalculadora::Nada},
    {"square root", "9 F4", false, "3.00", "", TAcaoCalculadora::Nada},
    {"square root of a negative", "4 F12 F4", false, "-4.00", "Error", TAcaoCalculadora::Nada},
    {"sine of 30 degrees on F6", "3 0 F6", false, "0.50", "", TAcaoCalculadora::Nada},
    {"cosine of 60 degrees on F7", "6 0 F7", false, "0.50", "", TAcaoCalculadora::Nada},
    {"tangent of 45 degrees", "4 5 F8", false, "1.00", "", TAcaoCalculadora::Nada},
    {"logarithm of zero", "0 F9", false, "0.00", "Error", TAcaoCalculadora::Nada},
    {"exponential", "1 F11", false, "2.72", "", TAcaoCalculadora::Nada},
    {"exponential overflows", "1 0 0 0 F11", false, "1,000.00", "Error", TAcaoCalculadora::Nada},
    {"sign change", "9 F10", false, "-9.00", "", TAcaoCalculadora::Nada},
    {"clear with C", "5 C", false, "0.00", "", TAcaoCalculadora::Nada},
    {"clear with c", "5 c", false, "0.00", "", TAcaoCalculadora::Nada},
    {"keypad 3 released does not clear", "5 R99", false, "5.00", "", TAcaoCalculadora::Nada},
    {"other characters are consumed", "5 x", false, "5.00", "", TAcaoCalculadora::Nada},
    {"escape cancels", "5 \x1b", false, "5.00", "", TAcaoCalculadora::FechaCancela},
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome << ": " << c.sequencia; }

class CalculatorEngine : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override {
        EnsureQtApplication();
        motor = std::make_unique<TMotorCalculadora>();
        display = new TNumberEdit(motor.get());  // owned by the engine, which answers as its calculator
        motor->SetDisplay(display);
        display->SetDecimalFigures(2);
        display->LockDecimalFigures = true;
        display->SetValue(0);
        display->SelectAll();
    }

    // One token; returns what the last key asked of the form.
    TAcaoCalculadora passo(const QString& t) {
        if (t.size() > 1 && t[0] == QLatin1Char('F')) {
            // A function key arrives only as a release.
            return motor->TeclaSolta(static_cast<uint16_t>(111 + t.mid(1).toInt()));
        }
        if (t.size() > 1 && t[0] == QLatin1Char('R')) return motor->TeclaSolta(static_cast<uint16_t>(t.mid(1).toInt()));
        if (t.size() > 1 && t[0] == QLatin1Char('B')) {
            const QChar b = t[1];
            if (b == QLatin1Char('=')) motor->BotaoIgual();
            else if (b == QLatin1Char('^')) motor->BotaoOperador("F5 y^x", "y^x");
            else if (b.isDigit() || b == QLatin1Char('.')) motor->BotaoNumero(b);
            else motor->BotaoOperador(QString(b), QString(b));
            return TAcaoCalculadora::Nada;
        }
        QChar k = t[0];
        const TAcaoCalculadora a = motor->Caractere(k);
        if (!k.isNull()) display->TypeKey(k);
        motor->TeclaSolta(static_cast<uint16_t>(t[0].toUpper().unicode()));  // handled as a character: skipped
        return a;
    }

    std::unique_ptr<TMotorCalculadora> motor;
    TNumberEdit* display = nullptr;
    ScopedScriptedDialogs dlg;
};

TEST_P(CalculatorEngine, KeySequence) {
    const Caso& c = GetParam();
    display->ForceLimitedDecimals = c.limitado;
    TAcaoCalculadora ultima = TAcaoCalculadora::Nada;
    for (const QString& t : QString::fromLatin1(c.sequencia).split(' ', Qt::SkipEmptyParts)) ultima = passo(t);
    EXPECT_EQ(display->Text(), c.texto);
    EXPECT_EQ(motor->Legenda, c.legenda);
    EXPECT_EQ(int(ultima), int(c.ultima));
    EXPECT_TRUE(dlg.dialogs.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Casos, CalculatorEngine, ::testing::ValuesIn(casos), [](const auto& info) {
    QString n = QString::fromLatin1(info.param.nome);
    n.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    return n.toStdString();
});

TEST_F(CalculatorEngine, CutValuesAndTheTape) {
    display->ForceLimitedDecimals = true;
    for (const char* t : {"1", "0", "/", "3", "="}) passo(t);
    EXPECT_DOUBLE_EQ(display->Value(), 3.33);
    EXPECT_EQ(motor->Fita, QStringList({"10", "/", "3", "-----------", "3.33"}));
    EXPECT_EQ(motor->LinhaFita, 4);
    passo("F1");
    EXPECT_EQ(motor->Fita.mid(5), QStringList({"F1 x!"}));  // a shown result is not written again
    EXPECT_EQ(motor->Legenda, "Error");
    passo("6");
    passo("F6");
    EXPECT_EQ(motor->Fita.mid(6), QStringList({"6", "F7 sin"}));
}

// ---------------------------------------------------------------- the form

class CalculatorForm : public ::testing::Test {
protected:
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

    void clica(TControl* c) { QTest::mouseClick(c->Handle(), Qt::LeftButton); }

    ToxCalculator* calc = nullptr;
    std::unique_ptr<TApplication> app_;
};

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

TEST_F(CalculatorForm, ButtonsThenEqualsKeyCloseWithTheResult) {
    calc->NumberEdit1->SetValue(12);
    QString depoisDoBotao;
    const int r = modal([&](QWidget* janela) {
        ASSERT_EQ(QApplication::focusWidget(), calc->NumberEdit1->Handle());
        clica(calc->btn5);
        clica(calc->btnPlus);
        clica(calc->btn3);
        clica(calc->btnEqual);
        depoisDoBotao = calc->NumberEdit1->Text();
        EXPECT_TRUE(calc->Handle()->isVisible());  // the button leaves it open
        calc->RenderToImage().save(QDir::current().filePath("calculadora.png"));
        QTest::keyClick(janela->windowHandle(), '*');
        QTest::keyClick(janela->windowHandle(), '2');
        QTest::keyClick(janela->windowHandle(), Qt::Key_Return);
    });
    EXPECT_EQ(depoisDoBotao, "8.00");
    EXPECT_EQ(r, mrOk);
    EXPECT_DOUBLE_EQ(calc->NumberEdit1->Value(), 16);
}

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
