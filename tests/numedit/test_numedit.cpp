// The numeric edit: formatting, the key and paste state machine, entering and
// leaving, the bound edit and its calculator button. Expected texts and carets
// are worked out by hand from the edit's rules.
#include "tests/IniciaFramework.h"
#include "data/DBClient.h"
#include "framework/controls/Numedit.h"
#include "framework/controls/cDBNumEdit.h"
#include "framework/controls/uFormCalc.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets gtest stream QString values into assertion messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
// Quotes printed strings so an empty text shows as "" in failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace ui;
using classes::GetPropValue;

namespace {

// Each test gets a fresh 300x200 form. Every edit made by make has the form as owner and parent,
// and TearDown deletes only the form.
class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        teste::IniciaFrameworkComoPrograma();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
    }
    void TearDown() override { delete form; }

    // T defaults to TNumberEdit and must be constructible from a TForm* owner.
    template <class T = TNumberEdit>
    T* make() {
        auto* e = new T(form);
        e->SetParent(form);
        return e;
    }

    TForm* form = nullptr;
    // Message dialogs raised during a test are read back from dlg.dialogs.Messages, with their
    // count, text, type and buttons.
    ScopedScriptedDialogs dlg;
};

// ---------------------------------------------------------------- properties

TEST_F(NumEditTest, ConstructorDefaultsReadByName) {
    // Each default is read through GetPropValue by its published name, so a change to a name fails
    // here as well as a change to a value.
    auto* e = make();
    const std::pair<const char*, const char*> casos[] = {
        {"Value", "0"}, {"NumericFormat", "nfComma"}, {"DecimalFigures", "2"}, {"CurrencySign", "$"},
        {"ThousandSeparator", ","}, {"Decimalseparator", "."}, {"RoundNumber", "False"},
        {"ParenthesisForMinus", "False"}, {"PositiveColor", "0"}, {"NegativeColor", "255"},
        {"MinimumAllowedValue", "0"}, {"MaximumAllowedValue", "0"},
        {"OutOfRangeErrorMessage", "Number out of range"}, {"ShowRangeError", "True"}, {"BeepOnError", "True"},
        {"ActOnEnter", "False"}, {"Alignment", "taRightJustify"}, {"AllowNegativeNumber", "True"},
        {"LockDecimalFigures", "False"}, {"ForceLimitedDecimals", "False"}};
    // Streams the property name so a failure shows which default differs.
    for (const auto& [nome, esperado] : casos)
        EXPECT_EQ(GetPropValue(e, QString::fromLatin1(nome)).AsString(), QString::fromUtf8(esperado)) << nome;
    EXPECT_EQ(e->Text(), "0.00");
    // The caption style is off for this control.
    EXPECT_FALSE(e->ControlStyle() & csSetCaption);
}

// The message of the ENumberEditControl that f raises, or "" when none.
QString erroDe(const std::function<void()>& f) {
    // Any exception other than ENumberEditControl passes through and fails the test, so an empty
    // result means nothing was thrown.
    try {
        f();
    } catch (const ENumberEditControl& x) {
        return x.Message;
    }
    return {};
}

// Sixteen decimal figures are refused. Both bounds start at 0, so a minimum of 10 exceeds the
// maximum and is refused. Raising the maximum to 100 first lets the minimum 10 in, and then a
// maximum of 5 falls below it. While loading, neither guard applies, and the currency sign is cut
// to ten characters: "R$ 1234567".
TEST_F(NumEditTest, PropertyGuards) {
    auto* e = make();
    EXPECT_EQ(erroDe([&] { e->SetDecimalFigures(16); }), "Invalid number of decimal figures");
    // Above the maximum 0.
    EXPECT_EQ(erroDe([&] { e->SetMinimumAllowedValue(10); }),
              "Minimum allowed value cannot be larger than the maximum allowed value.");
    e->SetMaximumAllowedValue(100);
    e->SetMinimumAllowedValue(10);
    EXPECT_EQ(erroDe([&] { e->SetMaximumAllowedValue(5); }),
              "Maximum allowed value cannot be smaller than the minimum allowed value.");
    // While read from a form resource the minimum is taken as it comes.
    auto* r = make();
    r->BeginLoading();
    r->SetMinimumAllowedValue(10);
    EXPECT_EQ(r->MinimumAllowedValue(), 10);
    r->SetCurrencySign("R$ 123456789012");
    EXPECT_EQ(r->CurrencySign(), "R$ 1234567");
}

// ---------------------------------------------------------------- formatting

TEST_F(NumEditTest, FormatsWithTheControlsOwnSeparators) {
    // One formatting row: value, decimals, the thousands and decimal separators, the format, and
    // the text expected.
    struct Caso {
        double valor;
        int decimais;
        char milhar, decimal;
        TNumericFormat formato;
        const char* texto;
    };
    // -0.5 prints as "-.50", with no leading zero. The currency sign goes before the minus:
    // "$-1,234.50". Swapped separators give "1.234,50". nfGeneral prints "1234.5" without grouping
    // even with 2 decimals, and percent appends "%".
    const Caso casos[] = {
        {0, 2, ',', '.', nfComma, "0.00"},           {1234.5, 2, ',', '.', nfComma, "1,234.50"},
        {0, 0, ',', '.', nfComma, "0"},              {-0.5, 2, ',', '.', nfComma, "-.50"},
        {1234567.891, 2, ',', '.', nfComma, "1,234,567.89"}, {1234.5, 2, '.', ',', nfComma, "1.234,50"},
        {12.5, 2, ',', '.', nfPercent, "12.50%"},    {1234.5, 2, ',', '.', nfCurrency, "$1,234.50"},
        {-1234.5, 2, ',', '.', nfCurrency, "$-1,234.50"}, {1234.5, 2, ',', '.', nfGeneral, "1234.5"},
        {7, 0, ',', '.', nfComma, "7"}};
    const auto antes = rtl::FormatSettings();
    for (const Caso& c : casos) {
        auto* e = make();
        e->SetThousandSeparator(QLatin1Char(c.milhar));
        e->SetDecimalseparator(QLatin1Char(c.decimal));
        e->SetDecimalFigures(c.decimais);
        e->SetNumericFormat(c.formato);
        e->SetValue(c.valor);
        EXPECT_EQ(e->Text(), c.texto) << c.valor;
    }
    EXPECT_EQ(rtl::FormatSettings().DecimalSeparator, antes.DecimalSeparator);
    EXPECT_EQ(rtl::FormatSettings().ThousandSeparator, antes.ThousandSeparator);
}

TEST_F(NumEditTest, ParenthesesColoursAndRounding) {
    auto* e = make();
    e->SetParenthesisForMinus(true);
    e->SetValue(-5);
    EXPECT_EQ(e->Text(), "(5.00)");
    EXPECT_EQ(e->Font()->Color, clRed);
    e->SetValue(5);
    EXPECT_EQ(e->Text(), "5.00");
    EXPECT_EQ(e->Font()->Color, clBlack);

    auto* r = make();
    r->SetRoundNumber(true);
    r->SetValue(1.125);  // exact in binary: half goes away from zero
    EXPECT_DOUBLE_EQ(r->Value(), 1.13);
    r->SetValue(-1.125);
    EXPECT_DOUBLE_EQ(r->Value(), -1.13);
    r->SetDecimalFigures(0);
    r->SetValue(2.5);
    EXPECT_DOUBLE_EQ(r->Value(), 3);
    EXPECT_EQ(r->Text(), "3");
}

// ---------------------------------------------------------------- the key state machine

// Keys: a character is typed; '\b' is Backspace, '\x7f' the Delete key.
struct CasoTecla {
    // One typing row. The value is set and its text asserted first, so a formatting change fails
    // apart from the key logic. The caret and selection are then set, the keys are typed, and the
    // final text and caret are checked.
    const char* nome;
    double valor;
    const char* texto;  // the formatted text of valor, checked first
    int caret, selecao;
    const char* teclas;
    const char* textoFinal;
    int caretFinal;
    TNumericFormat formato = nfComma;
};

// "digits before the separator group thousands": the caret at 1 in "0.00", typing 1234, gives
// "1,234.00" with the caret at 5, just before the separator. "backspace after a thousands
// separator": the caret at 3 in "12,345.00", after the comma, removes the 2, giving "1,345.00"
// with the caret at 1.
const CasoTecla casosTecla[] = {
    {"digit over the whole text", 0, "0.00", 0, 4, "5", "5.00", 1},
    {"digits over the whole text then more", 0, "0.00", 0, 4, "12", "12.00", 2},
    {"digit after the separator overwrites", 12, "12.00", 3, 0, "3", "12.30", 4},
    {"nothing after the last decimal", 12.3, "12.30", 5, 0, "7", "12.30", 5},
    {"digits before the separator group thousands", 0, "0.00", 1, 0, "1234", "1,234.00", 5},
    {"minus puts a sign in front", 12.5, "12.50", 2, 0, "-", "-12.50", 3},
    {"minus twice takes it away", 12.5, "12.50", 2, 0, "--", "12.50", 2},
    {"minus on zero replaces the zero", 0, "0.00", 1, 0, "-", "-.00", 2},
    {"digit before the separator of -.50", -0.5, "-.50", 1, 0, "3", "-3.50", 2},
    {"decimal overwrite in -.50", -0.5, "-.50", 2, 0, "7", "-.70", 3},
    {"decimal overwrite past thousands", 1234, "1,234.00", 6, 0, "5", "1,234.50", 7},
    {"decimal key jumps to the first decimal", 12.34, "12.34", 1, 0, ".", "12.34", 3},
    {"backspace at the end steps left", 12.3, "12.30", 5, 0, "\b", "12.30", 4},
    {"backspace twice zeroes the decimals", 12.3, "12.30", 5, 0, "\b\b", "12.00", 3},
    {"backspace after the separator deletes the digit before", 12.3, "12.30", 3, 0, "\b", "1.30", 1},
    {"backspace after a thousands separator", 12345, "12,345.00", 3, 0, "\b", "1,345.00", 1},
    {"backspace over the whole text empties it", 5, "5.00", 0, 4, "\b", "", 0},
    {"delete steps over the separator", 12.3, "12.30", 2, 0, "\x7f", "12.00", 4},
    {"letters are dropped", 12, "12.00", 2, 0, "a+", "12.00", 2},
    {"caret in the sign moves after it", -5, "-5.00", 0, 0, "1", "-15.00", 2},
    {"percent: overwrite keeps the sign", 12.5, "12.50%", 3, 0, "7", "12.70%", 4, nfPercent},
};

// Names a failing row by its description.
void PrintTo(const CasoTecla& c, std::ostream* os) { *os << c.nome; }

// Combines the form fixture with the table rows.
class KeyTable : public NumEditTest, public ::testing::WithParamInterface<CasoTecla> {};

// Delete is a key, not a character, so '\x7f' goes through PressKey. Everything else, Backspace
// included, goes through TypeKey. No row may raise a message.
TEST_P(KeyTable, TypingGivesTextAndCaret) {
    const CasoTecla& c = GetParam();
    auto* e = make();
    e->SetNumericFormat(c.formato);
    e->SetValue(c.valor);
    ASSERT_EQ(e->Text(), c.texto);
    e->SetSelStart(c.caret);
    e->SetSelLength(c.selecao);
    for (const char* k = c.teclas; *k; ++k) {
        if (*k == '\x7f') e->PressKey(VK_DELETE);
        else e->TypeKey(QLatin1Char(*k));
    }
    EXPECT_EQ(e->Text(), c.textoFinal);
    EXPECT_EQ(e->SelStart(), c.caretFinal);
    EXPECT_TRUE(dlg.dialogs.Messages.empty());
}

// Same naming rule as the calculator table: runs of non-alphanumerics become one underscore.
INSTANTIATE_TEST_SUITE_P(Casos, KeyTable, ::testing::ValuesIn(casosTecla), [](const auto& info) {
    QString n = QString::fromLatin1(info.param.nome);
    n.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    return n.toStdString();
});

// Each minus flips the stored value's sign and the font colour. On zero, "-.00" stays as typed
// while the value still compares equal to 0.
TEST_F(NumEditTest, MinusColoursAndZeroStaysTyped) {
    auto* e = make();
    e->SetValue(12.5);
    e->TypeKey('-');
    EXPECT_EQ(e->Value(), -12.5);
    EXPECT_EQ(e->Font()->Color, clRed);
    e->TypeKey('-');
    EXPECT_EQ(e->Value(), 12.5);
    EXPECT_EQ(e->Font()->Color, clBlack);

    e->SetValue(0);
    e->SetSelStart(1);
    e->TypeKey('-');
    EXPECT_EQ(e->Text(), "-.00");
    EXPECT_EQ(e->Value(), 0);
}

// A minus is dropped when negatives are off, and a digit is dropped when the edit is read-only, so
// the text is unchanged both times.
TEST_F(NumEditTest, RefusedKeysReadOnlyAndNoNegatives) {
    auto* e = make();
    e->SetValue(12);
    e->SetSelStart(1);
    e->AllowNegativeNumber = false;
    e->TypeKey('-');
    EXPECT_EQ(e->Text(), "12.00");
    e->SetReadOnly(true);
    e->TypeKey('5');
    EXPECT_EQ(e->Text(), "12.00");
}

// '0' at caret 3 of "100.00" makes 1000, above the maximum 100. One error with only OK is shown,
// and the text and value return to 100. SetValue(250) is refused with a second message. With
// ShowRangeError off it is refused silently, so the count stays at 2.
TEST_F(NumEditTest, OutOfRangeAndUnparsableTextPutThePreviousTextBack) {
    auto* e = make();
    e->SetMaximumAllowedValue(100);
    e->SetValue(100);
    e->SetSelStart(3);
    e->TypeKey('0');  // 1000
    ASSERT_EQ(dlg.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dlg.dialogs.Messages[0].Text, "Number out of range");
    EXPECT_EQ(dlg.dialogs.Messages[0].Type, mtError);
    EXPECT_EQ(dlg.dialogs.Messages[0].Buttons, unsigned(mbOK));
    EXPECT_EQ(e->Text(), "100.00");
    EXPECT_EQ(e->Value(), 100);
    e->SetValue(250);
    EXPECT_EQ(dlg.dialogs.Messages.size(), 2u);
    EXPECT_EQ(e->Value(), 100);
    e->ShowRangeError = false;
    e->SetValue(250);
    EXPECT_EQ(dlg.dialogs.Messages.size(), 2u);

    // Both bounds at 0 mean no range check at all.
    auto* livre = make();  // both bounds 0: anything goes
    livre->SetValue(-1e9);
    EXPECT_EQ(livre->Value(), -1e9);

    // In the general format, '.' is inserted literally, giving "1..5", which cannot be parsed. The
    // message quotes it, and text and value go back to 1.5.
    auto* g = make();
    g->SetNumericFormat(nfGeneral);
    g->SetValue(1.5);
    ASSERT_EQ(g->Text(), "1.5");
    g->SetSelStart(1);
    g->TypeKey('.');  // typed as is in the general format
    EXPECT_EQ(dlg.dialogs.Messages.back().Text, QString::fromUtf8("1..5 não é um número válido"));
    EXPECT_EQ(g->Text(), "1.5");
    EXPECT_EQ(g->Value(), 1.5);
}

// ---------------------------------------------------------------- entering and leaving

TEST_F(NumEditTest, FocusedTextIsPlainAndWidened) {
    // Entering removes the currency sign and AutoSelect selects all 8 characters of "1,234.50".
    // Parentheses become a minus while focused, with the caret at 2. Decimals widen to 4 so 1.2345
    // shows whole, and go back to 2 on exit. With ForceLimitedDecimals, the first typed key drops
    // the widening: '0' at caret 1 gives "10.23". LockDecimalFigures stops the widening.
    auto* c = make();
    c->SetNumericFormat(nfCurrency);
    c->SetValue(1234.5);
    EXPECT_EQ(c->Text(), "$1,234.50");
    c->DoEnter();
    EXPECT_EQ(c->Text(), "1,234.50");
    EXPECT_EQ(c->SelLength(), 8);  // AutoSelect
    c->DoExit();
    EXPECT_EQ(c->Text(), "$1,234.50");

    auto* p = make();
    p->SetParenthesisForMinus(true);
    p->SetValue(-5);
    p->AutoSelect = false;
    p->DoEnter();
    EXPECT_EQ(p->Text(), "-5.00");
    EXPECT_EQ(p->SelStart(), 2);  // just before the separator
    p->DoExit();
    EXPECT_EQ(p->Text(), "(5.00)");

    auto* w = make();
    w->SetValue(1.2345);
    EXPECT_EQ(w->Text(), "1.23");
    w->DoEnter();
    EXPECT_EQ(w->DecimalFigures(), 4);
    EXPECT_EQ(w->Text(), "1.2345");
    w->DoExit();
    EXPECT_EQ(w->DecimalFigures(), 2);
    EXPECT_EQ(w->Text(), "1.23");

    // Forced limits drop the widened decimal as soon as the user types.
    w->ForceLimitedDecimals = true;
    w->DoEnter();
    w->SetSelStart(1);
    w->TypeKey('0');
    EXPECT_EQ(w->Text(), "10.23");
    EXPECT_EQ(w->DecimalFigures(), 2);
    EXPECT_EQ(w->SelStart(), 1);

    auto* l = make();
    l->LockDecimalFigures = true;
    l->SetValue(1.2345);
    l->DoEnter();
    EXPECT_EQ(l->Text(), "1.23");
}

// Backspace over the text selected on entry empties it. Leaving keeps it empty instead of "0.00",
// yet Value reads 0.
TEST_F(NumEditTest, EmptiedTextStaysEmptyAfterLeaving) {
    auto* e = make();
    e->SetValue(12);
    e->DoEnter();
    e->TypeKey('\b');  // whole text selected
    EXPECT_EQ(e->Text(), "");
    e->DoExit();
    EXPECT_EQ(e->Text(), "");
    EXPECT_EQ(e->Value(), 0);
}

// ---------------------------------------------------------------- clipboard

TEST_F(NumEditTest, PasteKeysAndPasteMessage) {
    // Ctrl+V accepts grouping, surrounding blanks and a sign. Shift+Insert with "abc" shows one
    // message and keeps -7.5. PasteMessage takes "$ -12.5" as -12.5. With negatives off, it drops
    // the sign and keeps 3.25 instead of refusing. Unparsable text adds no message and keeps the
    // value.
    auto* clip = QApplication::clipboard();
    auto* e = make();
    struct Caso {
        const char* area;
        double valor;
    };
    for (const Caso& c : {Caso{"1,234.56", 1234.56}, Caso{"  42  ", 42}, Caso{"-7.5", -7.5}}) {
        clip->setText(QString::fromLatin1(c.area));
        e->PressKey('V', ssCtrl);
        EXPECT_DOUBLE_EQ(e->Value(), c.valor) << c.area;
    }
    clip->setText("abc");
    e->PressKey(VK_INSERT, ssShift);
    ASSERT_EQ(dlg.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dlg.dialogs.Messages[0].Text, QString::fromUtf8("O valor colado não é um número válido."));
    EXPECT_DOUBLE_EQ(e->Value(), -7.5);

    // The message path: sign and blanks fall out; a failure only beeps.
    auto* m = make();
    m->SetNumericFormat(nfCurrency);
    clip->setText("$ -12.5");
    m->PasteMessage();
    EXPECT_DOUBLE_EQ(m->Value(), -12.5);
    m->AllowNegativeNumber = false;
    clip->setText("$ -3.25");
    m->PasteMessage();
    EXPECT_DOUBLE_EQ(m->Value(), 3.25);
    clip->setText("xyz");
    m->PasteMessage();
    EXPECT_DOUBLE_EQ(m->Value(), 3.25);
    EXPECT_EQ(dlg.dialogs.Messages.size(), 1u);
}

// The key shortcuts copy the displayed text: caret 2, length 3 of "1,234.50" gives "234".
// CopyMessage copies the plain value "1234.5". CutMessage copies the value before emptying the
// text.
TEST_F(NumEditTest, CopyAndCut) {
    auto* clip = QApplication::clipboard();
    auto* e = make();
    e->SetValue(1234.5);
    e->SetSelStart(2);
    e->SetSelLength(3);
    e->PressKey('C', ssCtrl);
    EXPECT_EQ(clip->text(), "234");
    e->SetSelStart(0);
    e->PressKey(VK_INSERT, ssCtrl);
    EXPECT_EQ(clip->text(), "1,234.50");
    e->CopyMessage();
    EXPECT_EQ(clip->text(), "1234.5");
    e->SelectAll();
    e->CutMessage();
    EXPECT_EQ(clip->text(), "1234.5");  // what was cut, not the emptied value
    EXPECT_EQ(e->Text(), "");
    EXPECT_EQ(e->Value(), 0);
}

// ---------------------------------------------------------------- the bound edit

class BoundEditTest : public NumEditTest {
protected:
    // Two records: the first has SALDO null, the second has 0.1 + 0.2, which differs from 0.3 in
    // binary. The cursor starts on the first, and the form owns src.
    void SetUp() override {
        NumEditTest::SetUp();
        ds = std::make_unique<data::TClientDataSet>();
        ds->FieldDefs().Add("SALDO", data::ftFloat);
        ds->CreateDataSet();
        ds->Append();
        ds->Post();  // SALDO Null
        ds->Append();
        ds->FieldByName("SALDO")->SetAsFloat(0.1 + 0.2);
        ds->Post();
        ds->First();
        src = new data::TDataSource(form);
        src->SetDataSet(ds.get());
    }
    // BeginLoading and Loaded run as when read from a form resource, so the load-time defaults
    // apply before binding.
    template <class T>
    T* bound() {
        auto* e = make<T>();
        e->BeginLoading();
        e->Loaded();
        e->SetDataSource(src);
        e->SetDataField("SALDO");
        return e;
    }
    std::unique_ptr<data::TClientDataSet> ds;
    data::TDataSource* src = nullptr;
};

// After loading, the bound edit uses a comma for decimals and a point for thousands, locks and
// forces its decimals, and acts on Enter.
TEST_F(BoundEditTest, DefaultsAfterLoading) {
    auto* e = bound<ToxCustomDBNumEdit>();
    EXPECT_EQ(e->Height(), 18);
    EXPECT_FALSE(e->Autosize);
    EXPECT_TRUE(e->ForceLimitedDecimals);
    EXPECT_TRUE(e->LockDecimalFigures);
    EXPECT_TRUE(e->ActOnEnter);
    EXPECT_EQ(e->Decimalseparator(), QLatin1Char(','));
    EXPECT_EQ(e->ThousandSeparator(), QLatin1Char('.'));
    EXPECT_EQ(GetPropValue(e, "DataField").AsString(), "SALDO");
}

// The null field shows "0,00", and entering then leaving writes nothing. On the second record,
// setting 0.3 gives the same "0,30", so the field keeps 0.1 + 0.2. Typing 7 writes 7 on leaving
// and puts the dataset in edit.
TEST_F(BoundEditTest, NullShowsZeroAndLeavingUnchangedWritesNothing) {
    auto* e = bound<ToxCustomDBNumEdit>();
    EXPECT_EQ(e->Text(), "0,00");
    e->DoEnter();
    e->DoExit();
    EXPECT_EQ(ds->State(), data::dsBrowse);
    EXPECT_TRUE(ds->FieldByName("SALDO")->IsNull());

    // 0.1 + 0.2 and 0.3 print the same: the field is left alone.
    ds->Next();
    EXPECT_EQ(e->Text(), "0,30");
    e->DoEnter();
    e->SetValue(0.3);
    e->DoExit();
    EXPECT_EQ(ds->State(), data::dsBrowse);
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), 0.1 + 0.2);

    // A typed value goes to the field on leaving, in edit mode.
    e->DoEnter();
    e->TypeKey('7');  // whole text selected
    EXPECT_EQ(e->Text(), "7,00");
    e->DoExit();
    EXPECT_EQ(ds->State(), data::dsEdit);
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), 7);
    ds->Post();
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), 7);
}

// '.' types the comma separator, moving the caret from 1 to 2 in "0,00", and '5' then gives
// "0,50". Post stores 0.5 without the edit being left. Deleting the source clears the edit's
// DataSource.
TEST_F(BoundEditTest, PostAsksTheEditForItsValueAndPointTypesComma) {
    auto* e = bound<ToxCustomDBNumEdit>();
    ds->Edit();
    e->SetSelStart(1);
    e->TypeKey('.');  // the comma is the separator here
    EXPECT_EQ(e->SelStart(), 2);
    e->TypeKey('5');
    EXPECT_EQ(e->Text(), "0,50");
    ds->Post();
    EXPECT_DOUBLE_EQ(ds->FieldByName("SALDO")->AsFloat(), 0.5);
    delete src;
    src = nullptr;
    EXPECT_EQ(e->DataSource(), nullptr);
}

// ---------------------------------------------------------------- the calculator button, through real widgets

class EditComCalculadora : public ToxDBCNumberEdit {
public:
    using ToxDBCNumberEdit::ToxDBCNumberEdit;
    // Counts the calls the calculator button makes to AlteradoPelaCalculadora.
    int alteracoes = 0;
    void AlteradoPelaCalculadora() override { ++alteracoes; }
};

// The calculator window the button opened.
QWidget* janelaCalculadora() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Calculadora") return w;
    return nullptr;
}

// Sends keys to the focused window through the window system.
void teclas(QWidget* janela, const QString& texto) {
    // '\r' is sent as Return and '\x1b' as Escape; any other character is sent as its Latin-1 key.
    for (QChar c : texto) {
        if (c == QLatin1Char('\r')) QTest::keyClick(janela->windowHandle(), Qt::Key_Return);
        else if (c == QLatin1Char('\x1b')) QTest::keyClick(janela->windowHandle(), Qt::Key_Escape);
        else QTest::keyClick(janela->windowHandle(), c.toLatin1());
    }
}

// Click opens the calculator modally and blocks, so the keys are queued on a timer. "5+3=" closes
// on the = key with 8, which goes into the edit and triggers the hook once. "9" then Escape
// cancels, so the value stays 8 and the count stays 1.
TEST_F(BoundEditTest, CalculatorButtonTakesTheResultOnEqualsKeyAndNothingOnEsc) {
    auto* e = bound<EditComCalculadora>();
    e->SetBounds(10, 10, 120, 18);
    e->CalcCaption = "Calculadora";
    form->Show();
    ds->Edit();

    QString tela;
    QTimer::singleShot(0, [&] {
        QWidget* janela = janelaCalculadora();
        ASSERT_NE(janela, nullptr);
        janela->activateWindow();
        QApplication::processEvents();
        tela = janela->windowTitle();
        teclas(janela, "5+3=");
    });
    e->Button()->Click();
    EXPECT_EQ(tela, "Calculadora");
    EXPECT_DOUBLE_EQ(e->Value(), 8);
    EXPECT_EQ(e->Text(), "8,00");
    EXPECT_EQ(e->alteracoes, 1);

    QTimer::singleShot(0, [&] {
        QWidget* janela = janelaCalculadora();
        ASSERT_NE(janela, nullptr);
        janela->activateWindow();
        QApplication::processEvents();
        teclas(janela, "9\x1b");
    });
    e->Button()->Click();
    EXPECT_DOUBLE_EQ(e->Value(), 8);
    EXPECT_EQ(e->alteracoes, 1);
}

// For width 120 and a 15-pixel button, the panel's left is 120 - 15 - 4 = 101 and the text ends 2
// pixels before it, at 99. With the button hidden, both widths are 0 and the text reaches
// ClientWidth - 2.
TEST_F(BoundEditTest, ButtonLayoutAndRendering) {
    auto* e = bound<EditComCalculadora>();
    e->SetBounds(10, 10, 120, 18);
    e->SetValue(-1234.5);
    const int bw = e->Button()->Width();
    EXPECT_GE(bw, 15);
    EXPECT_EQ(e->ButtonPanel()->Left(), 120 - bw - 4);
    EXPECT_EQ(e->TextRect().right(), e->ButtonPanel()->Left() - 2);
    const QImage img = e->RenderToImage();
    img.save(QDir::current().filePath("numedit_botao.png"));
    EXPECT_EQ(img.size(), QSize(120, 18));

    e->SetButtonVisible(false);
    EXPECT_EQ(e->Button()->Width(), 0);
    EXPECT_EQ(e->ButtonPanel()->Width(), 0);
    EXPECT_EQ(e->TextRect().right(), e->ClientWidth() - 2);
    e->SetButtonVisible(true);
    EXPECT_EQ(e->Button()->Width(), 15);
    EXPECT_EQ(e->ButtonPanel()->Width(), 15);  // the layout gives the panel the button's width
}

// ---------------------------------------------------------------- typing through the window system

TEST_F(NumEditTest, TypingIntoTheWidget) {
    // Real keys through the window. Entry selects all of "0.00". "1234" gives "1,234.00" with the
    // caret at 5. ".5" overwrites the first decimal, caret 7. '-' adds a sign, shifting the caret
    // to 8. Backspace removes the 5, giving "-1,234.00" with the caret at 7. With ActOnEnter set,
    // Return moves focus to the other edit.
    auto* e = make();
    e->SetBounds(10, 10, 150, 21);
    auto* outro = make();
    outro->SetBounds(10, 40, 150, 21);
    e->ActOnEnter = true;
    form->Show();
    QWidget* janela = form->Handle();
    janela->activateWindow();
    QApplication::processEvents();
    e->SetFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), e->Handle());
    EXPECT_EQ(e->SelLength(), 4);  // whole text on entry

    teclas(janela, "1234");
    auto* le = qobject_cast<QLineEdit*>(e->Handle());
    EXPECT_EQ(le->text(), "1,234.00");
    EXPECT_EQ(e->Text(), "1,234.00");
    EXPECT_EQ(le->cursorPosition(), 5);
    teclas(janela, ".5");
    EXPECT_EQ(le->text(), "1,234.50");
    EXPECT_EQ(le->cursorPosition(), 7);
    teclas(janela, "-");
    EXPECT_EQ(le->text(), "-1,234.50");
    EXPECT_EQ(le->cursorPosition(), 8);
    EXPECT_EQ(e->Value(), -1234.5);
    QTest::keyClick(janela->windowHandle(), Qt::Key_Backspace);
    EXPECT_EQ(le->text(), "-1,234.00");
    EXPECT_EQ(le->cursorPosition(), 7);
    form->RenderToImage().save(QDir::current().filePath("numedit_digitado.png"));

    teclas(janela, "\r");  // Enter moves on
    EXPECT_EQ(QApplication::focusWidget(), outro->Handle());
    EXPECT_EQ(e->Text(), "-1,234.00");
}

}  // namespace
