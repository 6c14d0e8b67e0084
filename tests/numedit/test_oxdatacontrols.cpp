// The shared behaviour of the data-aware controls, seen through the framework's
// number control driven by real widgets: focus events, the record-modified
// message, last values and the future-date limit without a parameter source.
#include "data/DBClient.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/controls/cOxDBEditConsulta.h"
#include "framework/controls/uFormCalc.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services_ui/cUtilDialogos.h"
#include "framework/services/cUtilErros.h"
#include "rtl/Clock.h"
#include "tests/CaixasMensagem.h"
#include "tests/IniciaFramework.h"
#include "tests/numedit/PaisDeGrade.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"
#include "ui/Screen.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QToolButton>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <deque>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <ostream>

// Streams a QString as its std::string form, so a QString can be appended to an assertion's
// message, as the box-text checks further down do.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
// gtest uses PrintTo to print compared values when an assertion fails; the QString is printed
// inside quotes so leading blanks such as those of "  José" stay visible.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Prints a string list as its entries joined by ", ", so a failed comparison of the focus log or
// of the collected question texts shows every entry.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(", ").toStdString(); }

using namespace ui;

namespace {

// The form class registered through OX_OBJECT; "FormaDeTeste" is also the name that ultimo passes
// to LeUltimoValor when it reads a control's remembered value.
class FormaDeTeste : public TForm {
    OX_OBJECT(FormaDeTeste, TForm)
public:
    using TForm::TForm;
};

// A shown form with a dataset and a count of the record-modified messages it got.
class FormaComDados : public ::testing::Test {
protected:
    // The framework is started as a program before any form exists. The dataset is owned by the
    // fixture, while the data source is owned by the form. Each derived fixture adds its fields
    // and creates the dataset in its own SetUp.
    void SetUp() override {
        teste::IniciaFrameworkComoPrograma();
        form = new FormaDeTeste(nullptr);
        form->SetBounds(0, 0, 400, 300);
        ds = std::make_unique<data::TClientDataSet>();
        src = new data::TDataSource(form);
        // Only record-modified messages posted to this form are counted. The handler id is kept so
        // that TearDown can remove the handler before the form that the lambda compares against is
        // deleted.
        mensagens = AddPostedMessageHandler([this](TCustomForm* alvo, const TPostedMessage& m) {
            if (alvo == form && m.Msg == WM_REGISTROALTERADO) ++registroAlterado;
        });
    }
    // The handler is removed before the form is deleted, and the form's deletion takes the data
    // source and the controls it owns with it. The unique_ptr frees the dataset later, when the
    // fixture itself is destroyed.
    void TearDown() override {
        RemovePostedMessageHandler(mensagens);
        delete form;
    }

    // Shows and activates the form and drains the event queue, so that later key clicks sent to
    // janela's window reach whichever control has focus. Each test calls this only after its
    // controls are built and bound.
    void mostra() {
        form->Show();
        janela = form->Handle();
        janela->activateWindow();
        QApplication::processEvents();
    }
    // Processing events after SetFocus lets the enter and exit events run before the caller checks
    // anything, and so does the write-back that leaving a control triggers.
    void foca(TWinControl* c) {
        c->SetFocus();
        QApplication::processEvents();
    }
    // Each character becomes a key click on the form's window and therefore goes to the focused
    // control. toLatin1 limits this to Latin-1 keys, which is why the ç test sends its own event
    // instead.
    void digita(const QString& s) {
        for (QChar c : s) QTest::keyClick(janela->windowHandle(), c.toLatin1());
    }
    // Reads the value remembered for the named control of FormaDeTeste. An empty string means
    // nothing was stored, as happens after entering and leaving a control without changing it.
    QString ultimo(const char* nome) {
        rtl::Variant v;
        LeUltimoValor("FormaDeTeste", nome, v);
        return v.AsString();
    }

    FormaDeTeste* form = nullptr;
    QWidget* janela = nullptr;
    std::unique_ptr<data::TClientDataSet> ds;
    data::TDataSource* src = nullptr;
    // mensagens holds the id of the posted-message handler; registroAlterado is the count that
    // some tests reset in the middle of a check.
    int mensagens = 0, registroAlterado = 0;
    // Scripts the framework's dialogs for the lifetime of the fixture; a test reads what they
    // collected through dlg.dialogs.Messages.
    ScopedScriptedDialogs dlg;
};

// Binds a number edit to a float field that holds 10 and places a plain edit beside it. Moving
// focus to the plain edit is what makes the number edit write its field and store its last value.
class DataControlsTest : public FormaComDados {
protected:
    void SetUp() override {
        FormaComDados::SetUp();
        // One record with SALDO 10 is posted before the data source gets the dataset, so the edit
        // starts by showing 10,00 while the dataset is browsing.
        ds->FieldDefs().Add("SALDO", data::ftFloat);
        ds->CreateDataSet();
        ds->Append();
        ds->FieldByName("SALDO")->SetAsFloat(10);
        ds->Post();
        src->SetDataSet(ds.get());

        num = new TOxDBNumEdit(form);
        num->SetName("NumSaldo");
        num->SetParent(form);
        num->SetBounds(10, 10, 120, 18);
        num->SetDataSource(src);
        num->SetDataField("SALDO");
        outro = new ToxEdit(form);
        outro->SetParent(form);
        outro->SetBounds(10, 40, 120, 21);
        form->DoCreate();  // the form is built: its components' loading step

        // The six handlers append their names to log. The first test checks that each transition
        // runs Before, then the plain event, then After, for entering and then for leaving.
        num->Foco().OnBeforeEnter = [this](TObject*) { log << "BeforeEnter"; };
        num->OnEnter = [this](TObject*) { log << "Enter"; };
        num->Foco().OnAfterEnter = [this](TObject*) { log << "AfterEnter"; };
        num->Foco().OnBeforeExit = [this](TObject*) { log << "BeforeExit"; };
        num->OnExit = [this](TObject*) { log << "Exit"; };
        num->Foco().OnAfterExit = [this](TObject*) { log << "AfterExit"; };
        // The form is shown only after every handler is set, so even the first focus change is
        // logged.
        mostra();
    }
    // Types one character through the same key path that digita uses.
    void tecla(char c) { digita(QString(QLatin1Char(c))); }
    // Remembered value of the number edit, which was named NumSaldo above.
    QString ultimo() { return FormaComDados::ultimo("NumSaldo"); }

    TOxDBNumEdit* num = nullptr;
    ToxEdit* outro = nullptr;
    QStringList log;
};

TEST_F(DataControlsTest, FocusEventsInOrderAndNoLastValueWithoutAChange) {
    // Focus changes and key clicks depend on the form being the active one, so the test stops here
    // if it is not.
    ASSERT_EQ(Screen->ActiveForm(), form);
    foca(num);
    foca(outro);
    EXPECT_EQ(log, QStringList({"BeforeEnter", "Enter", "AfterEnter", "BeforeExit", "Exit", "AfterExit"}));
    // Entering and leaving with no typing stores no last value, posts no message and leaves the
    // dataset browsing.
    EXPECT_EQ(ultimo(), "");
    EXPECT_EQ(registroAlterado, 0);
    EXPECT_EQ(ds->State(), data::dsBrowse);
}

TEST_F(DataControlsTest, TypedValueSendsTheMessageAndIsRemembered) {
    foca(num);
    // The field's 10 is shown with two decimals and a comma as the decimal separator.
    EXPECT_EQ(num->Text(), "10,00");
    tecla('7');  // over the whole text
    // Every keystroke that changes the text posts one message: 7, the comma and 5 make three in
    // all, as checked below.
    EXPECT_EQ(registroAlterado, 1);
    EXPECT_FALSE(num->ActOnEnter);  // the control never moves the focus itself
    EXPECT_TRUE(num->Modificado());
    tecla(',');
    tecla('5');
    EXPECT_EQ(registroAlterado, 3);
    foca(outro);
    // Leaving stores the shown text 7,50 as the last value, writes 7.5 into the field and clears
    // the modified flag.
    EXPECT_EQ(ultimo(), "7,50");
    EXPECT_FALSE(num->Modificado());
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), 7.5);
}

TEST_F(DataControlsTest, SeparatorsWithoutDecimalsAreSwallowed) {
    // With zero decimals the text shows 10, and neither the comma nor the dot may enter it.
    num->SetDecimalFigures(0);
    foca(num);
    // The caret goes between the 1 and the 0, so the Delete sent later removes the 0 and leaves 1.
    num->SetSelStart(1);
    QApplication::processEvents();
    tecla(',');
    tecla('.');
    EXPECT_EQ(num->Text(), "10");
    // A swallowed key changes nothing, so no message is posted; the Delete that follows is the
    // first real change.
    EXPECT_EQ(registroAlterado, 0);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Delete);
    EXPECT_EQ(registroAlterado, 1);
    EXPECT_EQ(num->Text(), "1");
}

TEST_F(DataControlsTest, FutureDateLimitWithoutParameterSourceIsNone) {
    // The fake clock's time carries half a day. The limit date loaded afterwards is the same day
    // without the time, 46000.
    rtl::ScopedFakeClock relogio(46000.5);
    // With no parameter source the mode loads as N, meaning no limit, and the date is still taken
    // from the clock.
    CarregaLimiteDataFutura();
    EXPECT_EQ(ModoLimiteDataFutura().AsString(), "N");
    EXPECT_DOUBLE_EQ(DataLimiteDataFutura().AsDouble(), 46000);
}

TEST_F(DataControlsTest, RoutinesReadTheBindingByName) {
    data::TDataSource* fonte = nullptr;
    QString campo;
    // The binding is read through the DataSource and DataField properties. The plain edit has
    // neither, so it yields a null source and an empty field name.
    GetDataSourceDataField(num, fonte, campo);
    EXPECT_EQ(fonte, src);
    EXPECT_EQ(campo, "SALDO");
    GetDataSourceDataField(outro, fonte, campo);
    EXPECT_EQ(fonte, nullptr);
    EXPECT_EQ(campo, "");
    // The value is protected through the control's bound field: this is true for the bound number
    // edit and false for the unbound edit.
    EXPECT_TRUE(ProtegeCampoControle(num, rtl::Variant(3.0)));
    EXPECT_FALSE(ProtegeCampoControle(outro, rtl::Variant(3.0)));
    AbreFechaDataSetsControles(form, true);  // already open: left alone
    EXPECT_TRUE(ds->Active());
    // A closed dataset behind a control is opened; this one has no provider to open from.
    ds->Close();
    // A closed client dataset with no provider cannot open, so the framework exception raised by
    // the open passes out of the routine.
    EXPECT_THROW(AbreFechaDataSetsControles(form, true), rtl::Exception);
    AbreFechaDataSetsControles(form, false);
    EXPECT_FALSE(ds->Active());
}

TEST_F(DataControlsTest, WithoutAParentTheEditsChangeDoesNotRun) {
    // A control on the stack with no owner and no parent.
    TOxDBNumEdit solto(nullptr);
    int mudancas = 0;
    solto.OnChange = [&](TObject*) { ++mudancas; };
    solto.SetText("12");
    // With no parent, setting the text fires no OnChange; once the control is parented, the same
    // kind of change does.
    EXPECT_EQ(mudancas, 0);
    solto.SetParent(form);
    solto.SetText("13");
    EXPECT_GT(mudancas, 0);
    // The parent is cleared before the stack object goes out of scope, which leaves the form with
    // only the children it had before.
    solto.SetParent(nullptr);
}

TEST_F(DataControlsTest, CalculatorChangeIsRememberedOnExit) {
    foca(num);
    // The checks after Click rely on Click returning only once the calculator has closed. This
    // zero-delay timer runs inside that wait, finds the one visible top-level window other than
    // the form and drives it.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != janela) {
                w->activateWindow();
                QApplication::processEvents();
                // The shown 10 is multiplied by 3, and Return accepts the result of 30.
                QTest::keyClick(w->windowHandle(), '*');
                QTest::keyClick(w->windowHandle(), '3');
                QTest::keyClick(w->windowHandle(), Qt::Key_Return);
                return;
            }
    });
    num->Button()->Click();
    // The calculator's result replaces the text and marks the control as modified, just as typing
    // would.
    EXPECT_EQ(num->Text(), "30,00");
    EXPECT_TRUE(num->Modificado());
    // Activation returns from the calculator to the form window first, so that moving the focus
    // afterwards is a real exit from the number edit.
    janela->activateWindow();
    QApplication::processEvents();
    foca(outro);
    EXPECT_EQ(ultimo(), "30,00");
}

// Backspace with the whole text selected (as entering selects it) deletes it
// all, as Delete does; the emptied text stays empty and the value is 0.
TEST_F(DataControlsTest, BackspaceOverTheWholeTextEmptiesIt) {
    ds->Edit();
    ds->FieldByName("SALDO")->SetAsFloat(-7.25);
    ds->Post();
    foca(outro);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);  // back into the edit
    // These asserts pin down the starting state: the edit has focus, shows -7,25 with its minus,
    // and has its whole text selected, as Shift+Tab entry leaves it.
    ASSERT_TRUE(num->Focused());
    ASSERT_EQ(num->Text(), "-7,25");
    ASSERT_EQ(num->SelLength(), num->Text().size());
    QTest::keyClick(janela->windowHandle(), Qt::Key_Backspace);
    EXPECT_EQ(num->Text(), "");
    // The framework's Text and the QLineEdit underneath are both checked, so the empty text is
    // known to have reached the widget as well.
    EXPECT_EQ(qobject_cast<QLineEdit*>(num->Handle())->text(), "");
    foca(outro);
    // An emptied text written back on leaving reads as 0 in the field.
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), 0);
}

// On an emptied text the minus comes first; every digit typed after it counts.
TEST_F(DataControlsTest, DigitsTypedAfterAMinusOnAnEmptiedTextAreAllKept) {
    // Each case holds the keys typed, the text shown right after typing, and the value found in
    // the field after leaving.
    struct Caso {
        const char* Digitado;
        const char* Mostrado;
        double Valor;
    };
    // A dot typed on an emptied text reads as the decimal point, so -5.5 shows as -5,50. Thousands
    // dots are inserted into the display as digits arrive, so -1234,56 shows as -1.234,56.
    for (const Caso& c : {Caso{"-50", "-50,00", -50}, Caso{"-5.5", "-5,50", -5.5}, Caso{"-1234,56", "-1.234,56", -1234.56},
                          Caso{"-7", "-7,00", -7}}) {
        SCOPED_TRACE(c.Digitado);
        // Each case enters again, showing the previous case's value fully selected, so the Delete
        // below starts every case from an empty text.
        foca(num);
        QTest::keyClick(janela->windowHandle(), Qt::Key_Delete);  // the whole text, selected on entry
        ASSERT_EQ(num->Text(), "");
        digita(QString::fromLatin1(c.Digitado));
        EXPECT_EQ(num->Text(), QString::fromLatin1(c.Mostrado));
        foca(outro);
        EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), c.Valor);
    }
}

// What is typed after emptying the edit is the number stored: no digit lost,
// a leading comma reads as 0,..., and the sign is the one the user typed.
TEST_F(DataControlsTest, EveryTypedDigitAndTheTypedSignAreStored) {
    struct Caso {
        const char* Digitado;
        double Valor;
    };
    // The cases include a comma typed first, with and without a minus, and a zero right after the
    // comma, so that losing a digit or the sign would change the value.
    for (const Caso& c : {Caso{"-0,75", -0.75}, Caso{",5", 0.5}, Caso{"-,5", -0.5}, Caso{"0,75", 0.75},
                          Caso{"-,25", -0.25}, Caso{"12,5", 12.5}, Caso{"-3,05", -3.05}}) {
        SCOPED_TRACE(c.Digitado);
        foca(num);
        QTest::keyClick(janela->windowHandle(), Qt::Key_Delete);  // the whole text, selected on entry
        ASSERT_EQ(num->Text(), "");
        digita(QString::fromLatin1(c.Digitado));
        // The value is checked only after leaving, because leaving is when the text is written
        // into the field.
        foca(outro);
        EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), c.Valor);
    }
}

// Backspace over a selection deletes the selection: over "-7" of "-7,25" what
// is left is ",25", never the positive 7,25.
TEST_F(DataControlsTest, BackspaceOverASelectedPartDeletesThatPart) {
    ds->Edit();
    ds->FieldByName("SALDO")->SetAsFloat(-7.25);
    ds->Post();
    foca(num);
    ASSERT_EQ(num->Text(), "-7,25");
    // Home followed by two Shift+Right selects the first two characters, "-7".
    QTest::keyClick(janela->windowHandle(), Qt::Key_Home);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(qobject_cast<QLineEdit*>(num->Handle())->selectedText(), "-7");
    QTest::keyClick(janela->windowHandle(), Qt::Key_Backspace);
    foca(outro);
    // What is left, ",25", reads as 0.25, positive, because the minus was part of the deleted
    // selection.
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), 0.25);
    // The 7 of "7,25" selected and deleted keeps the minus.
    ds->Edit();
    ds->FieldByName("SALDO")->SetAsFloat(-7.25);
    ds->Post();
    foca(num);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Home);
    // Home and a plain Right put the caret after the minus, and Shift+Right then selects only the
    // 7.
    QTest::keyClick(janela->windowHandle(), Qt::Key_Right);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(qobject_cast<QLineEdit*>(num->Handle())->selectedText(), "7");
    QTest::keyClick(janela->windowHandle(), Qt::Key_Backspace);
    foca(outro);
    // ",25" with the minus still in front reads as -0.25.
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), -0.25);
}

// A number the field cannot hold is refused with a message while it is typed:
// a float field keeps 15 significant digits, so with two decimals 13 digits
// fit before the comma (as in a NUMBER(15,2) column); a fixed-point field of
// precision 9 and 4 decimals takes 5.
TEST_F(DataControlsTest, ANumberTheFieldCannotHoldIsRefusedBeforeItIsStored) {
    // caixas.Textos collects the text of each message box shown while the object lives.
    teste::LeitorCaixas caixas;
    foca(num);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Delete);
    // Twenty-one digits are typed on an emptied text. The first 13 are kept and each of the 8
    // digits after them is refused with its own box.
    digita(QStringLiteral("123456789012345678901"));
    ASSERT_FALSE(caixas.Textos.isEmpty());
    EXPECT_TRUE(caixas.Textos.first().contains(QStringLiteral("não cabe"))) << caixas.Textos.first();
    EXPECT_TRUE(caixas.Textos.first().contains(QStringLiteral("13 dígitos"))) << caixas.Textos.first();
    EXPECT_EQ(caixas.Textos.size(), 8);  // one per digit beyond the thirteenth
    // The 13 kept digits are shown with thousands dots and two decimals.
    EXPECT_EQ(num->Text(), "1.234.567.890.123,00");
    janela->activateWindow();  // back from the boxes
    QApplication::processEvents();
    foca(outro);
    // The field receives exactly the 13-digit integer that was kept, with nothing rounded.
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), 1234567890123.0);
}

// A failure in the calculator shows in its display, and its OK button then
// leaves the bound value as it was.
TEST_F(DataControlsTest, ACalculatorFailureIsShownAndItsOkWritesNothing) {
    // 12.5 is the value that the failing calculation must leave untouched.
    ds->Edit();
    ds->FieldByName("SALDO")->SetAsFloat(12.5);
    ds->Post();
    foca(num);
    QString mostrado;
    bool abertoAposOk = false;
    // Runs inside Click's wait. The calculator is searched for among the Application's components,
    // and the last match is the one used.
    QTimer::singleShot(0, [&] {
        ToxCalculator* calc = nullptr;
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto* c = dynamic_cast<ToxCalculator*>(Application->Components(i))) calc = c;
        ASSERT_NE(calc, nullptr);
        QWindow* w = calc->Handle()->windowHandle();
        calc->Handle()->activateWindow();
        QApplication::processEvents();
        // 7 / 0 followed by = fails, and the display text is captured before OK is pressed.
        for (char k : {'7', '/', '0'}) QTest::keyClick(w, k);
        QTest::mouseClick(calc->btnEqual->Handle(), Qt::LeftButton);
        mostrado = qobject_cast<QLineEdit*>(calc->NumberEdit1->Handle())->text();
        // A picture of the failed calculator is saved in the working directory; no check reads it.
        calc->RenderToImage().save(QDir::current().filePath("calculadora_erro.png"));
        // After the failure, OK must leave the window open. If it stays open, Escape closes it so
        // that Click can return.
        QTest::mouseClick(calc->btnOK->Handle(), Qt::LeftButton);
        QApplication::processEvents();
        abertoAposOk = calc->Handle()->isVisible();
        if (abertoAposOk) QTest::keyClick(w, Qt::Key_Escape);
    });
    num->Button()->Click();
    // The display reads Error and OK did not close the window, while the text and the field keep
    // 12,50.
    EXPECT_EQ(mostrado, "Error");
    EXPECT_TRUE(abertoAposOk);
    EXPECT_EQ(num->Text(), "12,50");
    janela->activateWindow();
    QApplication::processEvents();
    foca(outro);
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), 12.5);
}

// The OK button finishes a pending operation as "=" would: 5 + 3 and OK
// writes 8; a failed pending operation (7 / 0) keeps the form open.
TEST_F(DataControlsTest, CalculatorOkFinishesThePendingOperation) {
    // Each case holds the keys typed before OK, whether OK closes the calculator, and the field
    // value after leaving.
    struct Caso {
        std::vector<char> Teclas;
        bool Fecha;
        double Valor;
    };
    // 9 - 2 * 3 giving 21 shows that each operator finishes the one pending before it, working
    // left to right. A lone 4 with nothing pending is written as it is, and 7 / 0 leaves 12.5.
    for (const Caso& c : {Caso{{'5', '+', '3'}, true, 8}, Caso{{'9', '-', '2', '*', '3'}, true, 21},
                          Caso{{'7', '/', '0'}, false, 12.5}, Caso{{'4'}, true, 4}}) {
        // Every case first restores 12.5, so a case that writes nothing shows the restored value.
        ds->Edit();
        ds->FieldByName("SALDO")->SetAsFloat(12.5);
        ds->Post();
        foca(num);
        bool abertoAposOk = false;
        // c is captured by reference, which holds because the timer fires inside this iteration's
        // Click while c is still the current case.
        QTimer::singleShot(0, [&] {
            ToxCalculator* calc = nullptr;
            for (int i = 0; i < Application->ComponentCount(); ++i)
                if (auto* k = dynamic_cast<ToxCalculator*>(Application->Components(i))) calc = k;
            ASSERT_NE(calc, nullptr);
            QWindow* w = calc->Handle()->windowHandle();
            calc->Handle()->activateWindow();
            QApplication::processEvents();
            for (char k : c.Teclas) QTest::keyClick(w, k);
            QTest::mouseClick(calc->btnOK->Handle(), Qt::LeftButton);
            QApplication::processEvents();
            abertoAposOk = calc->Handle()->isVisible();
            // Escape is sent only when OK did not close the window, so Click returns in every
            // case.
            if (abertoAposOk) QTest::keyClick(w, Qt::Key_Escape);
        });
        num->Button()->Click();
        EXPECT_EQ(abertoAposOk, !c.Fecha);
        janela->activateWindow();
        QApplication::processEvents();
        foca(outro);
        EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), c.Valor);
    }
}

}  // namespace

// ---------------------------------------------------------------- the other bound controls

namespace {

// Questions of the framework's message box, answered from a queue.
class Perguntas : public IExibidorMensagens {
public:
    // Every message text shown, in the order it was shown.
    QStringList Textos;
    // Answers are taken from the front of the queue; once the queue is empty, every question is
    // answered mrYes.
    std::deque<int> Respostas;
    // Only the message text is kept; the icon, the buttons and the remaining arguments are
    // ignored.
    int ExibeMessageDlg(const rtl::String& Msg, uint8_t, const TBotoesMsg&, int, int, int, bool) override {
        Textos << Msg;
        if (Respostas.empty()) return mrYes;
        const int r = Respostas.front();
        Respostas.pop_front();
        return r;
    }
};

// A single record holds NOME with two leading blanks and ATIVO set to S, while OBS and DATA stay
// null. The framework's questions go to perguntas for as long as the fixture lives.
class BoundControlsTest : public FormaComDados {
protected:
    void SetUp() override {
        FormaComDados::SetUp();
        // TearDown resets the displayer to null only after the form and its controls have been
        // deleted.
        SetExibidorMensagens(&perguntas);
        ds->FieldDefs().Add("NOME", data::ftString, 40);
        ds->FieldDefs().Add("OBS", data::ftString, 2000);
        ds->FieldDefs().Add("DATA", data::ftDateTime);
        ds->FieldDefs().Add("ATIVO", data::ftString, 1);
        ds->CreateDataSet();
        ds->Append();
        // The leading blanks let tests tell which controls keep them: the edit shows them, while
        // the text label and the dependent controls trim them.
        ds->FieldByName("NOME")->SetAsString("  José");
        ds->FieldByName("ATIVO")->SetAsString("S");
        ds->Post();
        src->SetDataSet(ds.get());
    }
    void TearDown() override {
        FormaComDados::TearDown();
        SetExibidorMensagens(nullptr);
    }

    // Creates a T on the form, runs it through its loading step as a form resource would, and only
    // then binds the source and field. The name given is also the key under which its last value
    // is remembered.
    template <class T>
    T* liga(const char* nome, const char* campo, int y) {
        auto* c = new T(form);
        c->SetName(nome);
        c->SetParent(form);
        c->SetBounds(10, y, 150, 21);
        c->BeginLoading();
        c->Loaded();
        c->SetDataSource(src);
        c->SetDataField(campo);
        return c;
    }

    Perguntas perguntas;
};

TEST_F(BoundControlsTest, EditTypesIntoTheFieldAndOnlyLettersAndDigitsWhenAsked) {
    auto* e = liga<TOxDBEdit>("EdNome", "NOME", 10);
    auto* saida = liga<TOxDBEdit>("EdSaida", "OBS", 40);
    // The edit shows the stored text with its blanks intact, and the height stays at the 21 passed
    // to SetBounds.
    EXPECT_EQ(e->Text(), "  José");
    EXPECT_EQ(e->Height(), 21);
    int teclasVistas = 0;
    e->OnKeyPress = [&](TObject*, QChar&) { ++teclasVistas; };
    // SomenteAlfa lets only letters and digits in; the keys it refuses never reach OnKeyPress.
    e->SomenteAlfa = true;
    mostra();
    foca(e);
    auto* le = qobject_cast<QLineEdit*>(e->Handle());
    // The caret is moved to the end so that accepted keys append to the text.
    le->setCursorPosition(le->text().size());
    // Space, the minus and ç are all refused: OnKeyPress sees none of them and no message is
    // posted.
    QTest::keyClick(janela->windowHandle(), Qt::Key_Space);
    QTest::keyClick(janela->windowHandle(), '-');
    // No key of the test keyboard types it: the event goes straight to the edit.
    QKeyEvent cedilha(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("ç"));
    QApplication::sendEvent(le, &cedilha);
    EXPECT_EQ(teclasVistas, 0);
    EXPECT_EQ(registroAlterado, 0);
    // a and 1 both pass and are seen by OnKeyPress, and the Backspace below then removes the 1.
    digita("a1");
    EXPECT_EQ(teclasVistas, 2);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Backspace);
    EXPECT_EQ(e->Text(), "  Joséa");
    // Typing put the dataset into edit. Leaving then writes the field and stores the last value
    // with the blanks kept.
    EXPECT_EQ(ds->State(), data::dsEdit);
    EXPECT_GE(registroAlterado, 2);
    foca(saida);
    EXPECT_EQ(ds->FieldByName("NOME")->AsString(), "  Joséa");
    EXPECT_EQ(ultimo("EdNome"), "  Joséa");
}

TEST_F(BoundControlsTest, EditWithoutFieldRaisesAfterTheKeyWasHandled) {
    // An edit that is never given a source or a field.
    auto* e = new TOxDBEdit(form);
    e->SetName("EdSolto");
    e->SetParent(form);
    e->SetBounds(10, 10, 150, 21);
    mostra();
    foca(e);
    // The key still enters the text, and only afterwards is the missing binding reported, once,
    // through the scripted dialogs with the control's name.
    digita("x");
    EXPECT_EQ(e->Text(), "x");
    ASSERT_EQ(dlg.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dlg.dialogs.Messages[0].Text, "Faltou Setar o DataSource ou o DataField do Controle --> EdSolto.");
}

TEST_F(BoundControlsTest, MemoSwitchesKeyPreviewAndRemembersALongTextCut) {
    auto* m = liga<TOxDBMemo>("MmObs", "OBS", 10);
    auto* e = liga<TOxDBEdit>("EdNome", "NOME", 120);
    // KeyPreview starts on so the switch can be seen: entering the memo turns it off, and leaving
    // restores it.
    form->KeyPreview = true;
    mostra();
    foca(m);
    EXPECT_FALSE(form->KeyPreview);
    // The field takes all 700 characters, while the remembered last value keeps only the first
    // 500.
    const QString longo(700, QLatin1Char('x'));
    QTest::keyClicks(m->Handle(), longo);
    EXPECT_EQ(m->Text().size(), 700);
    EXPECT_GE(registroAlterado, 1);
    foca(e);
    EXPECT_TRUE(form->KeyPreview);
    EXPECT_EQ(ultimo("MmObs"), QString(500, QLatin1Char('x')));
    EXPECT_EQ(ds->FieldByName("OBS")->AsString(), longo);
}

TEST_F(BoundControlsTest, MemoHandsCtrlQToItsForm) {
    auto* m = liga<TOxDBMemo>("MmObs", "OBS", 10);
    std::vector<std::pair<TObject*, uint16_t>> recebidas;
    // Records each key-up that reaches the form, together with its sender and key.
    form->OnKeyUp = [&](TObject* s, uint16_t& k, TShiftState) { recebidas.emplace_back(s, k); };
    mostra();
    foca(m);
    QTest::keyClicks(m->Handle(), "abc");
    // Ctrl+Q reaches the form's OnKeyUp with the form as the sender and Q as the key.
    QTest::keyClick(m->Handle(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(recebidas.size(), 1u);
    EXPECT_EQ(recebidas[0].first, form);
    EXPECT_EQ(recebidas[0].second, uint16_t('Q'));
    EXPECT_EQ(m->Text(), "abc");  // the memo itself takes nothing from it
    // Other keys stay with the memo.
    QTest::keyClick(m->Handle(), Qt::Key_W, Qt::ControlModifier);
    // Neither Ctrl+W nor a plain Q adds an entry.
    QTest::keyClick(m->Handle(), Qt::Key_Q);
    EXPECT_EQ(recebidas.size(), 1u);
}

// Without a parameter source there is no limit: a far date typed passes unasked.
// (An unchanged date beyond a real limit: test_datafutura, against the stand-ins.)
TEST_F(BoundControlsTest, DateEditWithoutLimitAsksNothing) {
    // The clock is fixed so the limit check has a stable today, even though no limit applies here.
    rtl::ScopedFakeClock relogio(46000.5);
    auto* d = liga<TOxDBDateEdit>("DtData", "DATA", 10);
    auto* e = liga<TOxDBEdit>("EdNome", "NOME", 40);
    mostra();
    foca(d);
    // Each of the ten characters typed is a change, so at least ten messages are posted.
    digita("01/01/2099");
    EXPECT_GE(registroAlterado, 10);
    foca(e);
    EXPECT_TRUE(perguntas.Textos.isEmpty());  // no parameter source: no limit
    EXPECT_EQ(ModoLimiteDataFutura().AsString(), "N");
    // The typed date is remembered exactly as it was typed.
    EXPECT_EQ(ultimo("DtData"), "01/01/2099");
}

TEST_F(BoundControlsTest, DateEditCalendarDropsDownFromTheButtonAndTakesTheDayChosen) {
    rtl::ScopedFakeClock relogio(46000.5);  // 09/12/2025, a Tuesday
    auto* d = liga<TOxDBDateEdit>("DtData", "DATA", 10);
    auto* e = liga<TOxDBEdit>("EdNome", "NOME", 40);
    // The first weekday set between BeginLoading and Loaded is replaced by loading, so the
    // calendar opens with Sunday first.
    d->BeginLoading();
    d->PrimeiroDiaSemana = 3;  // a form resource's setting, overridden on loading
    d->Loaded();
    mostra();
    foca(d);
    // The date edit carries exactly one tool button, and a click on it opens the calendar.
    auto botoes = d->Handle()->findChildren<QToolButton*>();
    ASSERT_EQ(botoes.size(), 1);
    QTest::mouseClick(botoes.first(), Qt::LeftButton);
    QApplication::processEvents();
    auto* cal = qobject_cast<QCalendarWidget*>(d->JanelaCalendario());
    ASSERT_NE(cal, nullptr);
    EXPECT_TRUE(cal->isVisible());
    EXPECT_EQ(cal->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(cal->selectedDate(), QDate(2025, 12, 9));  // no date yet: today
    // Weekend day names are drawn in pure red on a white base.
    for (Qt::DayOfWeek dia : {Qt::Saturday, Qt::Sunday})
        EXPECT_EQ(cal->weekdayTextFormat(dia).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(cal->palette().color(QPalette::Base), QColor(255, 255, 255));
    // A picture of the open calendar is saved for inspection; no check reads it.
    cal->grab().save(QDir::current().filePath("calendario_data.png"));

    // Escape closes it unchanged; Alt+Down opens it again; two days on and Enter take the day.
    QTest::keyClick(cal, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(d->JanelaCalendario(), nullptr);
    EXPECT_EQ(d->Text(), "");
    EXPECT_EQ(ds->State(), data::dsBrowse);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Down, Qt::AltModifier);
    QApplication::processEvents();
    cal = qobject_cast<QCalendarWidget*>(d->JanelaCalendario());
    ASSERT_NE(cal, nullptr);
    // The day grid is the calendar's item view, and keys go to it directly. From the selected 9th,
    // two presses of Right reach the 11th.
    QWidget* dias = cal->findChild<QAbstractItemView*>();
    ASSERT_NE(dias, nullptr);
    QTest::keyClick(dias, Qt::Key_Right);
    QTest::keyClick(dias, Qt::Key_Right);
    QTest::keyClick(dias, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(d->JanelaCalendario(), nullptr);
    EXPECT_EQ(d->Text(), "11/12/2025");
    // Taking a day puts the dataset into edit, but the field receives the date only when the edit
    // is left.
    EXPECT_EQ(ds->State(), data::dsEdit);
    foca(e);
    // The stored value is the chosen day with no time part.
    EXPECT_EQ(ds->FieldByName("DATA")->AsDateTime(), rtl::EncodeDate(2025, 12, 11));
    EXPECT_EQ(ultimo("DtData"), "11/12/2025");  // a chosen day counts as a change

    // Up and Down spin the day, across the month and the year.
    struct Caso {
        const char* inicio;
        Qt::Key tecla;
        int vezes;
        const char* fim;
    };
    // 30/12/2025 moved up three times crosses the year to 02/01/2026. 01/03/2024 moved down once
    // gives 29/02/2024, since 2024 is a leap year.
    for (const Caso& c : {Caso{"30/12/2025", Qt::Key_Up, 3, "02/01/2026"}, Caso{"01/03/2024", Qt::Key_Down, 1, "29/02/2024"}}) {
        SCOPED_TRACE(c.inicio);
        // The text is set before entering, so the spinning starts from the case's date.
        d->SetText(c.inicio);
        foca(d);
        for (int i = 0; i < c.vezes; ++i) QTest::keyClick(janela->windowHandle(), c.tecla);
        EXPECT_EQ(d->Text(), c.fim);
        foca(e);
        // Spun dates count as changes and are remembered when the edit is left.
        EXPECT_EQ(ultimo("DtData"), c.fim);
    }
}

// 30/12/1899 taken in the calendar is that day, shown and written into the
// field, not taken for no date; Up goes on from it to the next day.
TEST_F(BoundControlsTest, TheCalendarsDayBeforeTheFirstOf1900IsADay) {
    auto* d = liga<TOxDBDateEdit>("DtData", "DATA", 10);
    auto* e = liga<TOxDBEdit>("EdNome", "NOME", 40);
    mostra();
    // Starting from 31/12/1899 opens the calendar on that day, and Left then moves one day back.
    d->SetText(QStringLiteral("31/12/1899"));
    foca(d);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Down, Qt::AltModifier);
    QApplication::processEvents();
    auto* cal = qobject_cast<QCalendarWidget*>(d->JanelaCalendario());
    ASSERT_NE(cal, nullptr);
    QWidget* dias = cal->findChild<QAbstractItemView*>();
    ASSERT_NE(dias, nullptr);
    QTest::keyClick(dias, Qt::Key_Left);
    QTest::keyClick(dias, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(d->Text(), "30/12/1899");
    foca(e);
    data::TField* f = ds->FieldByName("DATA");
    EXPECT_FALSE(f->IsNull());
    EXPECT_EQ(f->AsDateTime(), 0.0);  // days since 30/12/1899
    foca(d);
    // Up from day 0 goes forward to 31/12/1899.
    QTest::keyClick(janela->windowHandle(), Qt::Key_Up);
    EXPECT_EQ(d->Text(), "31/12/1899");
}

// What forms, filters and the designer read and write by name on each control.
TEST_F(BoundControlsTest, EachControlPublishesItsPropertiesAndEvents) {
    // Called before the controls are built and their properties are looked up by name.
    RegistraClassesOxDBEditConsulta();
    // Focus events are expected on the focusable controls, while key events are expected only on
    // the plain, number and code-lookup edits.
    const QStringList foco{"OnBeforeEnter", "OnAfterEnter", "OnBeforeExit", "OnAfterExit"};
    const QStringList teclas{"OnAfterKeyPress", "OnAfterKeyDown", "OnAfterKeyUp"};
    struct Caso {
        TComponent* controle;
        QStringList propriedades;
    };
    // The form owns these controls, so TearDown frees them; casos[7] is the code-lookup edit used
    // below.
    const Caso casos[] = {
        {new TOxDBText(form), {"DataSource", "DataField"}},
        {new TOxDBCheckBox(form),
         {"DataSource", "DataField", "AllowGrayed", "ReadOnly", "WordWrap", "Alignment", "ValueChecked", "ValueUnchecked",
          "Properties", "OnOxClick", "OnBeforeClick", "OnAfterClick"}},
        {new TOxDBMemo(form), QStringList{"DataSource", "DataField"} + foco},
        {new TOxDBEdit(form), QStringList{"DataSource", "DataField", "Password", "SomenteAlfa"} + foco + teclas},
        {new TOxDBDateEdit(form), QStringList{"DataSource", "DataField", "TagTexto"} + foco},
        {new TOxDBNumEdit(form), QStringList{"DataSource", "DataField", "TagTexto"} + foco + teclas},
        {new TOxDBComboBox(form), QStringList{"DataSource", "DataField", "PasswordChar"} + foco},
        {new TOxDBEditConsulta(form),
         QStringList{"Lookup", "LookupClass", "DataSource", "DataFields", "LookupFields", "DisplayField", "DisplayLkField",
                     "DataLkFields", "TestaFK", "UsaLkPrioridade", "LookupFormID", "AtualizaControl", "AtualizaControl2",
                     "Opcoes", "CharCase", "TabOnDropDown", "OnDropDown", "TagTexto"} + foco + teclas},
        {new ToxDBLookupCombo(form),
         QStringList{"Lookup", "LookupClass", "LookupFields", "DataFields", "LookupFormID", "TestaFK", "AtualizaControl",
                     "AtualizaControl2", "LookupTable", "DataSource", "DataField"} + foco},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.controle->ClassInfo()->Name);
        // Only existence is checked here: every listed name must be found on its control.
        for (const QString& p : c.propriedades) EXPECT_TRUE(ExistePropriedade(c.controle, p)) << p.toStdString();
    }
    // Values go through the setters: upper case without the trailing ";".
    auto* ec = static_cast<TOxDBEditConsulta*>(casos[7].controle);
    SetPropString(ec, "DataFields", "cid_in_codigo;cid_st_nome;");
    EXPECT_EQ(ec->DataFields(), "CID_IN_CODIGO;CID_ST_NOME");
    // Opcoes is a nested object published as a property. Setting its ValueSintetico by name also
    // goes through the setter, which turns s into S.
    classes::TObject* opcoes = nullptr;
    ASSERT_TRUE(GetPropObjeto(ec, "Opcoes", opcoes));
    SetPropString(opcoes, "ValueSintetico", "s");
    EXPECT_EQ(ec->Opcoes()->ValueSintetico(), "S");
    // Both of these flags read true on a new code-lookup edit.
    EXPECT_TRUE(GetPropBoolean(ec, "TestaFK"));
    EXPECT_TRUE(GetPropBoolean(ec, "TabOnDropDown"));
    // An event read as a boolean tells whether a handler is assigned: OnAfterExit now has one,
    // while OnBeforeExit does not.
    ec->Foco().OnAfterExit = [](TObject*) {};
    EXPECT_TRUE(GetPropBoolean(ec, "OnAfterExit"));
    EXPECT_FALSE(GetPropBoolean(ec, "OnBeforeExit"));
}

TEST_F(BoundControlsTest, TextAndCheckBox) {
    auto* t = liga<TOxDBText>("TxNome", "NOME", 10);
    // The text label shows NOME with its leading blanks trimmed.
    EXPECT_EQ(t->Caption(), QString::fromUtf8("José"));
    // The colour and the sunken border are the label's own defaults, with nothing set here.
    EXPECT_EQ(t->Color(), TColor(0xE9E9E9));
    EXPECT_EQ(t->BorderStyle(), sbsSunken);

    // A check box with checked and unchecked values but no field loads unchecked.
    auto* solto = new TOxDBCheckBox(form);
    solto->SetParent(form);
    solto->SetBounds(10, 100, 150, 21);
    solto->SetValueChecked("S");
    solto->SetValueUnchecked("N");
    solto->BeginLoading();
    solto->Loaded();
    EXPECT_FALSE(solto->Checked());

    // Bound to ATIVO, which holds S, the check box starts checked.
    auto* c = new TOxDBCheckBox(form);
    c->SetParent(form);
    c->SetBounds(10, 60, 150, 21);
    c->SetValueChecked("S");
    c->SetValueUnchecked("N");
    c->SetDataSource(src);
    c->SetDataField("ATIVO");
    EXPECT_TRUE(c->Checked());
    QStringList log;
    c->OnOxClick = [&](TObject*) { log << "OxClick"; };
    mostra();
    // A click unchecks the box, fires OnOxClick once, writes N into the field and posts one
    // message.
    QTest::mouseClick(c->Handle(), Qt::LeftButton);
    EXPECT_FALSE(c->Checked());
    EXPECT_EQ(log, QStringList({"OxClick"}));
    EXPECT_EQ(ds->FieldByName("ATIVO")->AsString(), "N");
    EXPECT_EQ(registroAlterado, 1);
    // A picture of the form is saved for inspection; no check reads it.
    form->RenderToImage().save(QDir::current().filePath("controles_dados.png"));
}

}  // namespace

// ---------------------------------------------------------------- the combo box

namespace {

class ComboTest : public FormaComDados {
protected:
    void SetUp() override {
        FormaComDados::SetUp();
        situ = new TOxStringField(ds.get());
        situ->SetFieldName("SITU");
        situ->SetSize(1);
        situ->SetDataSet(ds.get());
        // Each line of the display items is the shown text, a tab, and the stored value.
        situ->MapList = true;
        rtl::TStringList itens;
        itens.SetText("Ativo\tA\nInativo\tI");
        situ->SetDisplayItems(itens);
        // Records the value handed to the field's protection hook each time the hook runs, so
        // tests can see whether the stored code or the shown text was passed.
        situ->OnProtegeCampo = [this](data::TDataSet*, const rtl::Variant& v) { protegidos << v.AsString(); };
        situ->Loaded();
        ds->CreateDataSet();
        ds->Append();
        situ->SetAsString("I");
        ds->Post();
        src->SetDataSet(ds.get());
        combo = new TOxDBComboBox(form);
        combo->SetName("CbSitu");
        combo->SetParent(form);
        combo->SetBounds(10, 10, 150, 21);
        combo->SetDataSource(src);
        combo->SetDataField("SITU");
        combo->BeginLoading();
        combo->Loaded();
        outro = new ToxEdit(form);
        outro->SetParent(form);
        outro->SetBounds(10, 40, 150, 21);
    }
    TOxStringField* situ = nullptr;
    TOxDBComboBox* combo = nullptr;
    ToxEdit* outro = nullptr;
    QStringList protegidos;
};

TEST_F(ComboTest, ChoiceThroughTheWidgetMapsTheStoredValue) {
    // The combo shows the mapped text for the stored I, and its height stays at the 21 given.
    EXPECT_EQ(combo->Text(), "Inativo");
    EXPECT_EQ(combo->Height(), 21);
    mostra();
    foca(combo);
    protegidos.clear();
    QTest::keyClick(janela->windowHandle(), Qt::Key_Up);  // "Ativo"
    EXPECT_EQ(combo->Text(), "Ativo");
    // The choice calls the protection hook with the stored A, not the shown text.
    EXPECT_EQ(protegidos, QStringList({"A"}));
    EXPECT_EQ(registroAlterado, 1);  // the list closed with another value
    foca(outro);
    // Leaving writes the field, whose validation tells the form too; then the combo does.
    EXPECT_EQ(registroAlterado, 3);
    EXPECT_EQ(situ->AsString(), "A");
    // The remembered last value is the shown text, not the stored code.
    EXPECT_EQ(ultimo("CbSitu"), "Ativo");
    form->RenderToImage().save(QDir::current().filePath("combo_dados.png"));
}

TEST_F(ComboTest, AComboInsideAGridTellsTheGridAsWellAsItsForm) {
    // Each case builds a parent for the combo and gives the number of record-modified messages
    // that one choice must post to that parent.
    struct Caso {
        const char* nome;
        std::function<TWinControl*(TComponent*)> cria;
        int paraGrade;
    };
    // The TCustomGrid descendant and the grid site receive the message, while a panel whose name
    // merely mentions a grid receives none.
    const Caso casos[] = {
        {"a descendant of TCustomGrid", [](TComponent* d) { return new pais_grade::TwwDBGrid(d); }, 1},
        {"the grid site", [](TComponent* d) { return new pais_grade::TcxGridSite(d); }, 1},
        {"a panel whose name only says grid", [](TComponent* d) { return new pais_grade::TPainelGridLayout(d); }, 0},
    };
    mostra();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TWinControl* pai = c.cria(form);
        pai->SetParent(form);
        pai->SetBounds(200, 10, 180, 60);
        combo->SetParent(pai);
        combo->SetBounds(5, 5, 150, 21);
        QApplication::processEvents();
        int paraGrade = 0;
        // Counts messages posted to the parent control itself, separately from the form's count.
        const int id = AddControlMessageHandler([&](TWinControl* alvo, const TPostedMessage& m) {
            if (alvo == pai && m.Msg == WM_REGISTROALTERADO) ++paraGrade;
        });
        ds->Edit();
        situ->SetAsString("I");
        combo->SetText("Inativo");
        foca(combo);
        registroAlterado = 0;
        QTest::keyClick(janela->windowHandle(), Qt::Key_Up);  // "Ativo": the list closes with a choice
        EXPECT_EQ(registroAlterado, 1);
        EXPECT_EQ(paraGrade, c.paraGrade);
        foca(outro);
        EXPECT_EQ(paraGrade, 2 * c.paraGrade);  // and again on leaving with another value
        RemoveControlMessageHandler(id);
        // Cancel ends the case's edit before the combo returns to the form and the case's parent
        // is deleted.
        ds->Cancel();
        combo->SetParent(form);
        delete pai;
    }
}

TEST_F(ComboTest, NoProtectionHookWhileTheFormIsCancelled) {
    protegidos.clear();
    // While the form's modal result is mrCancel, setting the text does not call the protection
    // hook; with mrNone it calls the hook with the stored I.
    form->SetModalResult(mrCancel);
    combo->SetText("Ativo");
    EXPECT_TRUE(protegidos.isEmpty());
    form->SetModalResult(mrNone);
    combo->SetText("Inativo");
    EXPECT_EQ(protegidos, QStringList({"I"}));
}

}  // namespace

namespace {

TEST_F(BoundControlsTest, DependentTextAndOpeningShowTheMappedText) {
    // With a key, the control's field is read from the dataset given and trimmed. An empty key
    // clears the text, and with no dataset the source's own dataset is used.
    auto* t = liga<TOxDBText>("TxNome", "NOME", 10);
    auto outros = std::make_unique<data::TClientDataSet>();
    outros->FieldDefs().Add("NOME", data::ftString, 40);
    outros->CreateDataSet();
    outros->Append();
    // The leading blanks show that the text placed in the control is trimmed.
    outros->FieldByName("NOME")->SetAsString("   Ana");
    outros->Post();
    AtualizaTextosControles("7", src, outros.get(), t);
    EXPECT_EQ(t->Caption(), "Ana");
    AtualizaTextosControles("", src, outros.get(), t);
    EXPECT_EQ(t->Caption(), "");
    AtualizaTextosControles("7", src, nullptr, t);  // the source's dataset
    EXPECT_EQ(t->Caption(), QString::fromUtf8("José"));
}


// A code-lookup edit or a lookup combo as the dependent control: the display
// field (or the combo's first shown lookup field) is found in the dataset given,
// else in the source's; a code-lookup edit says when neither has it.
TEST_F(BoundControlsTest, DependentLookupControlsShowTheirFieldFromEitherDataset) {
    // Both dependent controls are bound to NOME, so a fallback to the source's dataset shows José.
    auto* alvo = liga<TOxDBEditConsulta>("EdDependente", "NOME", 10);
    auto* combo = liga<ToxDBLookupCombo>("CbDependente", "NOME", 40);
    auto outros = std::make_unique<data::TClientDataSet>();
    outros->FieldDefs().Add("UF", data::ftString, 3);
    outros->FieldDefs().Add("CIDADE", data::ftString, 40);
    outros->CreateDataSet();
    outros->Append();
    // Leading blanks in both fields show that the text placed in the control is trimmed.
    outros->FieldByName("UF")->SetAsString(" PR");
    outros->FieldByName("CIDADE")->SetAsString("  Curitiba");
    outros->Post();
    struct Caso {
        const char* nome;
        TControl* alvo;
        std::function<void()> prepara;
        const char* chave;
        const char* antes;
        const char* texto;
        const char* pergunta;  // nullptr: none
    };
    // antes is put into the control first, so a case that changes nothing still shows x.
    const Caso casos[] = {
        {"edit, field of the dataset given", alvo, [&] { alvo->SetDisplayField("CIDADE"); }, "7", "x", "Curitiba", nullptr},
        {"edit, field of the source", alvo, [&] { alvo->SetDisplayField("NOME"); }, "7", "x", "José", nullptr},
        {"edit, field nowhere", alvo, [&] { alvo->SetDisplayField("CID_ST_NOME"); }, "7", "x", "x",
         "Campo não encontrado[CID_ST_NOME]"},
        {"edit, empty key", alvo, [&] { alvo->SetDisplayField("CIDADE"); }, "", "x", "", nullptr},
        {"edit, empty display field", alvo, [&] { alvo->SetDisplayField(""); }, "7", "x", "", nullptr},
        {"combo, first shown field", combo, [&] { combo->Selected = {"UF\t2\tUF", "CIDADE\t20\tCidade"}; }, "7", "x",
         "PR", nullptr},
        {"combo, without shown fields its own field", combo, [&] { combo->Selected.clear(); }, "7", "x", "José", nullptr},
        {"combo, field nowhere changes nothing", combo, [&] { combo->Selected = {"CID_ST_NOME\t20"}; }, "7", "x", "x",
         nullptr},
        {"combo, empty key", combo, [&] { combo->Selected = {"UF\t2"}; }, "", "x", "", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        perguntas.Textos.clear();
        c.prepara();
        // Both kinds of control are cast to TEdit to set and read their text.
        auto* ed = dynamic_cast<TEdit*>(c.alvo);
        ed->SetText(QString::fromUtf8(c.antes));
        AtualizaTextosControles(QString::fromUtf8(c.chave), src, outros.get(), c.alvo);
        EXPECT_EQ(ed->Text(), QString::fromUtf8(c.texto));
        // Only the edit whose display field exists nowhere asks a question; no combo case asks
        // anything.
        EXPECT_EQ(perguntas.Textos, c.pergunta ? QStringList{QString::fromUtf8(c.pergunta)} : QStringList{});
    }
}

}  // namespace
