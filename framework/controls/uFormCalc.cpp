/*
 * A pop-up calculator. TMotorCalculadora keeps the arithmetic state (two operands, a pending
 * operator and an error flag) and a tape of entries, and works directly on the number edit that
 * serves as its display. ToxCalculator builds the form in code and routes buttons and keys into
 * the engine. Keys reach the engine through an event filter on the display: a typed character goes
 * to Caractere, and a key without text goes to TeclaSolta on release, with TeclaTratada keeping
 * one key from being handled twice. The engine answers FechaOk or FechaCancela, and the filter
 * turns these into closing the form.
 */
#include "framework/controls/uFormCalc.h"

#include "ui/BevelRadio.h"

#include <QKeyEvent>
#include <QWidget>
#include <cmath>

using namespace ui;

namespace {

bool ehDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The tape writes numbers with "." whatever the process separator is.
String textoGeral(double v) {
    rtl::TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char('.');
    return rtl::FloatToStr(v, fs);
}

}  // namespace

// ---------------------------------------------------------------- engine

TMotorCalculadora::TMotorCalculadora(classes::TComponent* AOwner, TCustomNumberEdit* display)
    : TComponent(AOwner), display_(display) {}

void TMotorCalculadora::entradaFita(const String& s) {
    Fita << s;
    // LinhaFita always points at the newest tape line.
    LinhaFita = Fita.size() - 1;
}

void TMotorCalculadora::empilha() {
    // Atual becomes Anterior and the display's value becomes the new Atual. A shown result is
    // already on the tape from BotaoIgual, so it is not written twice, and the next digit starts a
    // new number.
    Anterior = Atual;
    Atual = display_->Value();
    if (!ResultadoMostrado) entradaFita(textoGeral(Atual));
    NovaEntrada = true;
    ResultadoMostrado = false;
}

void TMotorCalculadora::erro(const String& texto) {
    Legenda = texto;
    // The display panel lies under the display: the display itself shows the
    // word, so a failure is never taken for a result.
    EmErro = true;
    display_->ShowMessageText(texto);
    // The form's OnLegenda puts the text into Panel1's caption.
    if (OnLegenda) OnLegenda(texto);
}

void TMotorCalculadora::saiDoErro() {
    if (!EmErro) return;
    // The display is repainted only when an error is actually left.
    EmErro = false;
    display_->Invalidate();
}

double TMotorCalculadora::angulo() const {
    const double v = display_->Value();
    // Example: 90 in degrees gives 90 · π / 180 = 1.5708.
    return Graus ? v * M_PI / 180.0 : v;
}

void TMotorCalculadora::novoNumeroSeDevido() {
    // Runs before each digit. When a new entry is due it empties the display to 0 with the caret
    // after that 0. A shown result is pushed first, so it becomes the left operand of a following
    // operator.
    saiDoErro();
    if (!NovaEntrada) return;
    if (ResultadoMostrado) empilha();
    display_->SetValue(0);
    display_->SetSelStart(1);
    NovaEntrada = false;
    ResultadoMostrado = false;
}

void TMotorCalculadora::BotaoNumero(QChar c) {
    novoNumeroSeDevido();
    display_->TypeKey(c);
}

void TMotorCalculadora::BotaoLimpa() {
    saiDoErro();
    // The old value is pushed, and written to the tape, before the display returns to 0.
    empilha();
    display_->SetValue(0);
    display_->SetSelStart(1);
}

void TMotorCalculadora::BotaoTrocaSinal() {
    saiDoErro();
    display_->SetValue(-display_->Value());
    // The caret goes before the decimal part: "-12.50" with 2 decimals has 6 characters, so 6 - 2
    // - 1 = 3, after "-12".
    display_->SetSelStart(display_->Text().size() - display_->DecimalFigures() - 1);
}

void TMotorCalculadora::BotaoOperador(const String& caption, const String& operador) {
    saiDoErro();
    // A pending operation is finished first: 2 + 3 followed by * shows 5, which the push below
    // makes the left operand, so a following 4 and = give 20.
    BotaoIgual();
    empilha();
    entradaFita(caption);
    Operador = operador;
}

// Returns true when nothing is pending or the operation succeeds, and false when a failure shows
// or this operation fails. Closing with the display as result relies on this.
bool TMotorCalculadora::BotaoIgual() {
    if (EmErro) return false;
    if (Operador.isEmpty()) return true;
    // Pushes the second operand, so Anterior is the left one and Atual the right. Example 8 - 3:
    // after 8 and "-", the 3 on the display is pushed, giving p 8, c 3 and r 5.
    empilha();
    ResultadoMostrado = true;
    entradaFita(QStringLiteral("-----------"));
    const double p = Anterior, c = Atual;
    double r = 0;
    bool falhou = false;
    if (Operador == QLatin1String("+")) r = c + p;
    else if (Operador == QLatin1String("-")) r = p - c;
    else if (Operador == QLatin1String("*")) r = p * c;
    else if (Operador == QLatin1String("/")) {
        if (c == 0) falhou = true;
        else r = p / c;
    } else if (Operador == QLatin1String("y^x")) {
        // The logarithm of a base at or below zero has no value.
        if (p <= 0) falhou = true;
        else r = std::exp(c * std::log(p));
    }
    // An overflow such as 1e200 * 1e200 is infinite and also counts as failure.
    if (!falhou && !std::isfinite(r)) falhou = true;
    // On failure the display keeps the second operand, and that is what the tape line below
    // records before the error shows.
    if (!falhou) display_->SetValue(r);
    // Cleared on success and failure alike, so the next "=" finds nothing pending.
    Operador.clear();
    entradaFita(display_->Text());
    if (falhou) erro(QStringLiteral("Error"));
    return !falhou;
}

bool TMotorCalculadora::Funcao(int codigo) {
    struct F {
        int codigo;
        const char* fita;
    };
    // Each key code is paired with its tape text; an unlisted code returns false below before any
    // state changes.
    static const F tabela[] = {{112, "F1 x!"},  {113, "F2 1/x"}, {114, "F3 x^2"}, {115, "F4 sqr"},  {117, "F7 sin"},
                               {118, "F6 cos"}, {119, "F8 tan"}, {120, "F9 lnx"}, {122, "F10 Exp"}};
    const F* f = nullptr;
    for (const F& t : tabela)
        if (t.codigo == codigo) f = &t;
    if (!f) return false;
    saiDoErro();
    // The argument is pushed, and the result replaces the display, so a following operator can use
    // it.
    empilha();
    entradaFita(QString::fromLatin1(f->fita));
    const double v = display_->Value();
    double r = 0;
    String falha;
    switch (codigo) {
    case 112:
        // Only whole numbers are accepted: 5 gives 5 · 4 · 3 · 2 · 1 = 120, and the loop stops
        // once x reaches 0.
        if (v != std::trunc(v)) falha = QStringLiteral("Error");
        else {
            r = 1;
            for (double x = v; x > 0; x -= 1) {
                r *= x;
                if (!std::isfinite(r)) {  // no factorial beyond the largest number
                    falha = QStringLiteral("Error");
                    break;
                }
            }
        }
        break;
    case 113:
        if (v == 0) falha = QStringLiteral("error");
        else r = 1 / v;
        break;
    case 114: r = v * v; break;
    case 115:
        if (v < 0) falha = QStringLiteral("Error");
        else r = std::sqrt(v);
        break;
    case 117: r = std::sin(angulo()); break;
    case 118: r = std::cos(angulo()); break;
    case 119:
        if (std::cos(angulo()) == 0) falha = QStringLiteral("Error");
        else r = std::sin(angulo()) / std::cos(angulo());
        break;
    case 120:
        if (v <= 0) falha = QStringLiteral("Error");
        else r = std::log(v);
        break;
    case 122: r = std::exp(v); break;
    }
    // A result such as exp(1000) overflows to infinity and is reported as a failure.
    if (falha.isEmpty() && !std::isfinite(r)) falha = QStringLiteral("Error");
    if (!falha.isEmpty()) erro(falha);
    else display_->SetValue(r);
    // True means the code was a function key, whether or not the function failed.
    return true;
}

TAcaoCalculadora TMotorCalculadora::trataCodigo(int codigo, QChar& Key, bool veioDeCaractere) {
    const QChar c(codigo);
    // The key is cleared so the display never types it.
    if (codigo == '=' || codigo == 13) {
        Key = QChar();
        // A failed "=" leaves the form open, so nobody takes the 0 as a result.
        return BotaoIgual() ? TAcaoCalculadora::FechaOk : TAcaoCalculadora::Nada;
    }
    if (codigo == '*' || codigo == '+' || codigo == '-' || codigo == '/') {
        saiDoErro();
        // A pending operation is finished only if a number was typed since the last push; a second
        // operator pressed right after the first simply replaces it.
        if (!NovaEntrada) BotaoIgual();
        empilha();
        entradaFita(String(c));
        Operador = String(c);
        Key = QChar();
        return TAcaoCalculadora::Nada;
    }
    // Escape closes the form without a result.
    if (codigo == 27) {
        Key = QChar();
        return TAcaoCalculadora::FechaCancela;
    }
    if (codigo == 'C' || codigo == 'c') {
        BotaoLimpa();
        Key = QChar();
        return TAcaoCalculadora::Nada;
    }
    if (ehDigito(c) || c == QLatin1Char('.')) {
        novoNumeroSeDevido();  // the character itself then reaches the display
        return TAcaoCalculadora::Nada;
    }
    // Only the release path, which carries no character, reaches the sign change or the functions.
    // Any other character, such as a letter, is swallowed by clearing Key below.
    if (!veioDeCaractere) {
        if (codigo == 121 || codigo == 123) BotaoTrocaSinal();
        else Funcao(codigo);
    }
    Key = QChar();
    return TAcaoCalculadora::Nada;
}

TAcaoCalculadora TMotorCalculadora::Caractere(QChar& Key) {
    // Marks the key so that its release, which still reaches TeclaSolta, is not handled a second
    // time.
    TeclaTratada = true;
    return trataCodigo(Key.unicode(), Key, true);
}

TAcaoCalculadora TMotorCalculadora::TeclaSolta(uint16_t Key) {
    // Each release clears the mark, so the next key starts fresh.
    const bool tratada = TeclaTratada;
    TeclaTratada = false;
    // Keypad 3 has the code of "c" and must not clear.
    if (tratada || Key == 99 || Key == 0) return TAcaoCalculadora::Nada;
    QChar k(Key);
    return trataCodigo(Key, k, false);
}

// ---------------------------------------------------------------- form

namespace {

// Sees the keys of the display (and of the form) before they do.
class TecladoCalculadora : public QObject {
public:
    TecladoCalculadora(QObject* parent, ToxCalculator* form) : QObject(parent), form_(form) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* e = static_cast<QKeyEvent*>(event);
        TAcaoCalculadora acao = TAcaoCalculadora::Nada;
        bool consumida = false;
        RunGuarded(form_, [&] {
            if (event->type() == QEvent::KeyPress) {
                // Keys without text, such as function keys, are left to their release.
                if (e->text().isEmpty()) return;
                QChar k = e->text().at(0);
                acao = form_->Motor()->Caractere(k);
                // The event is eaten only when the engine cleared the character; digits and "."
                // pass on, and the display types them.
                consumida = k.isNull();
            } else if (!e->isAutoRepeat()) {
                const int vk = QtKeyToVirtualKey(e->key());
                acao = form_->Motor()->TeclaSolta(static_cast<uint16_t>(vk));
            }
            // FechaOk closes through the modal result mrOk; FechaCancela closes the form without
            // one.
            if (acao == TAcaoCalculadora::FechaOk) form_->SetModalResult(mrOk);
            else if (acao == TAcaoCalculadora::FechaCancela) form_->Close();
        });
        // Releases are never eaten.
        return consumida;
    }

private:
    ToxCalculator* form_;
};

// Buttons are 28 by 22 pixels on bars 25 high; the same sizes place the function-key labels.
constexpr int larguraBotao = 28, alturaBotao = 22, alturaBarra = 25;

}  // namespace

TOxSpeedButton* ToxCalculator::botao(ToxToolBar97* barra, const char* nome, const String& caption, int x) {
    auto* b = new TOxSpeedButton(this);
    b->SetName(QString::fromLatin1(nome));
    b->SetParent(barra);
    b->SetCaption(caption);
    // Column x starts 2 + 28 · x pixels in, so the fourth button (x 3) sits at 86.
    b->SetBounds(2 + x * larguraBotao, 1, larguraBotao, alturaBotao);
    b->SetFlat(true);
    b->SetCanBeFocused(false);
    return b;
}

ToxCalculator::ToxCalculator(classes::TComponent* AOwner) : TForm(AOwner) {
    SetName(QStringLiteral("oxCalculator"));
    SetCaption(QStringLiteral("oxCalculator"));
    SetClientSize(152, 133);
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetHeight(-11);
    KeyPreview = true;
    SetShowHint(true);
    Position = poDefault;

    pnlBack = new ToxPanel(this);
    pnlBack->SetName(QStringLiteral("pnlBack"));
    pnlBack->SetParent(this);
    pnlBack->SetAlign(alClient);
    pnlBack->BevelOuter = bvRaised;

    Bevel1 = new TBevel(this);
    Bevel1->SetName(QStringLiteral("Bevel1"));
    Bevel1->SetParent(pnlBack);
    Bevel1->SetBounds(0, 0, 152, 27);
    Bevel1->Shape = bsBottomLine;

    Panel1 = new ToxPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    Panel1->SetParent(pnlBack);
    Panel1->SetBounds(3, 3, 104, 21);
    Panel1->SetColor(clWhite);
    Panel1->BevelOuter = bvNone;

    // The display uses "." for decimals, as textoGeral and ListBox2Click do when they write and
    // read tape lines.
    NumberEdit1 = new TNumberEdit(this);
    NumberEdit1->SetName(QStringLiteral("NumberEdit1"));
    NumberEdit1->SetParent(Panel1);
    NumberEdit1->SetBounds(0, 0, 104, 21);
    NumberEdit1->SetNumericFormat(nfComma);
    NumberEdit1->SetDecimalFigures(2);
    NumberEdit1->SetDecimalseparator(QLatin1Char('.'));
    NumberEdit1->SetThousandSeparator(QLatin1Char(','));
    NumberEdit1->ForceLimitedDecimals = false;
    NumberEdit1->LockDecimalFigures = false;
    NumberEdit1->AllowNegativeNumber = true;
    NumberEdit1->ActOnEnter = false;
    NumberEdit1->BeepOnError = true;
    NumberEdit1->ShowRangeError = true;

    btnOK = new TOxSpeedButton(this);
    btnOK->SetName(QStringLiteral("btnOK"));
    btnOK->SetParent(pnlBack);
    btnOK->SetBounds(108, 3, 21, 21);
    btnOK->SetFlat(true);
    btnOK->SetCanBeFocused(false);
    btnOK->SetGlyph(&BitBtnKindGlyph(bkOK));
    btnOK->NumGlyphs = 2;
    // A pending operation is finished first, as "="; never while a failure
    // shows (the display holds no result then), nor after this one failed.
    btnOK->OnClick = [this](TObject*) {
        if (motor_->BotaoIgual()) SetModalResult(mrOk);
    };

    btnCancel = new TOxSpeedButton(this);
    btnCancel->SetName(QStringLiteral("btnCancel"));
    btnCancel->SetParent(pnlBack);
    btnCancel->SetBounds(129, 3, 21, 21);
    btnCancel->SetFlat(true);
    btnCancel->SetCanBeFocused(false);
    btnCancel->SetGlyph(&BitBtnKindGlyph(bkCancel));
    btnCancel->NumGlyphs = 2;
    btnCancel->OnClick = [this](TObject*) { SetModalResult(mrCancel); };

    ListBox1 = new ToxListBox(this);
    ListBox1->SetName(QStringLiteral("ListBox1"));
    ListBox1->SetParent(pnlBack);
    ListBox1->SetVisible(false);
    QStringList casas{QStringLiteral("0")};
    // Item i stands for i decimals: item 3 is "0." + "00" + "1" = "0.001", and the last is 11
    // decimals. btnDecimalFiguresClick and ListBox1Click rely on the index being the decimal
    // count.
    for (int i = 1; i < 12; ++i) casas << QStringLiteral("0.") + String(i - 1, QLatin1Char('0')) + QLatin1Char('1');
    ListBox1->SetItems(casas);

    ListBox2 = new ToxListBox(this);
    ListBox2->SetName(QStringLiteral("ListBox2"));
    ListBox2->SetParent(pnlBack);
    ListBox2->SetVisible(false);

    btnTape = new TOxSpeedButton(this);
    btnTape->SetName(QStringLiteral("btnTape"));
    btnTape->SetParent(pnlBack);
    btnTape->SetCaption(QStringLiteral("..."));
    btnTape->SetHint(QStringLiteral("Histórico"));
    btnTape->SetBounds(108, 3, 21, 21);
    btnTape->SetVisible(false);
    btnTape->OnClick = [this](TObject*) { btnTapeClick(); };

    RadioButton1 = new TRadioButton(this);
    RadioButton1->SetName(QStringLiteral("RadioButton1"));
    RadioButton1->SetParent(pnlBack);
    RadioButton1->SetCaption(QStringLiteral("deg"));
    RadioButton1->SetChecked(true);
    RadioButton1->SetVisible(false);
    RadioButton2 = new TRadioButton(this);
    RadioButton2->SetName(QStringLiteral("RadioButton2"));
    RadioButton2->SetParent(pnlBack);
    RadioButton2->SetCaption(QStringLiteral("rad"));
    RadioButton2->SetVisible(false);
    for (TRadioButton* r : {RadioButton1, RadioButton2})
        r->OnClick = [this](TObject*) {
            motor_->Graus = RadioButton1->Checked();
            NumberEdit1->SetFocus();
        };

    oxDock97 = new ToxDock97(this);
    oxDock97->SetName(QStringLiteral("oxDock97"));
    oxDock97->SetParent(pnlBack);
    oxDock97->AllowDrag = false;
    oxDock97->SetAlign(alNone);
    // Six rows of 25 pixels start just below the 27-pixel bevel.
    oxDock97->SetBounds(0, 27, 152, 6 * alturaBarra);
    ToxToolBar97** barras[] = {&oxToolBar971, &oxToolBar972, &oxToolBar973,
                               &oxToolBar974, &oxToolBar975, &oxToolBar976};
    for (int i = 0; i < 6; ++i) {
        auto* b = new ToxToolBar97(this);
        b->SetName(QStringLiteral("oxToolBar97%1").arg(i + 1));
        b->SetParent(oxDock97);
        b->SetBounds(0, i * alturaBarra, 152, alturaBarra);
        b->DockRow = i;
        b->DragHandle = false;
        b->CloseButton = false;
        *barras[i] = b;
    }
    // The function rows start hidden; their keys still work from the keyboard through the filter.
    oxToolBar975->SetVisible(false);
    oxToolBar976->SetVisible(false);

    // The function-key labels lie behind the tool bars.
    const char* rotulos[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F11"};
    for (int i = 0; i < 10; ++i) {
        auto* l = new ToxLabel(this);
        l->SetName(QStringLiteral("Label%1").arg(i + 1));
        l->SetParent(pnlBack);
        l->SetCaption(QString::fromLatin1(rotulos[i]));
        l->SetParentFont(false);
        l->Font()->SetName(QStringLiteral("Arial"));
        l->Font()->SetStyle(fsBold);
        // Five labels per row, under bar rows 5 and 6: i 0 lands at y = 27 + 4 · 25 + 4 = 131, and
        // i 5 one row lower at 156.
        l->SetBounds(4 + (i % 5) * larguraBotao, 27 + (4 + i / 5) * alturaBarra + 4, 24, 14);
    }
    oxDock97->SetParent(nullptr);
    oxDock97->SetParent(pnlBack);  // in front of the labels

    motor_ = new TMotorCalculadora(this, NumberEdit1);
    motor_->OnLegenda = [this](const String& s) { Panel1->SetCaption(s); };

    auto numero = [this](TOxSpeedButton* b) {
        // The caption's first character is typed, so "." behaves like a digit.
        b->OnClick = [this, b](TObject*) { motor_->BotaoNumero(b->Caption().at(0)); };
    };
    btn7 = botao(oxToolBar971, "btn7", QStringLiteral("7"), 0);
    btn8 = botao(oxToolBar971, "btn8", QStringLiteral("8"), 1);
    btn9 = botao(oxToolBar971, "btn9", QStringLiteral("9"), 2);
    // No caption and disabled; its click opens the decimal-places list.
    btnDecimalFigures = botao(oxToolBar971, "btnDecimalFigures", String(), 3);
    btnDecimalFigures->SetHint(QStringLiteral("Casas Decimais"));
    btnDecimalFigures->SetEnabled(false);
    btnDecimalFigures->OnClick = [this](TObject*) { btnDecimalFiguresClick(); };
    btnClear = botao(oxToolBar971, "btnClear", QStringLiteral("C"), 4);
    btnClear->OnClick = [this](TObject*) { motor_->BotaoLimpa(); };
    btn4 = botao(oxToolBar972, "btn4", QStringLiteral("4"), 0);
    btn5 = botao(oxToolBar972, "btn5", QStringLiteral("5"), 1);
    btn6 = botao(oxToolBar972, "btn6", QStringLiteral("6"), 2);
    btnPlus = botao(oxToolBar972, "btnPlus", QStringLiteral("+"), 3);
    btnMinus = botao(oxToolBar972, "btnMinus", QStringLiteral("-"), 4);
    btn1 = botao(oxToolBar973, "btn1", QStringLiteral("1"), 0);
    btn2 = botao(oxToolBar973, "btn2", QStringLiteral("2"), 1);
    btn3 = botao(oxToolBar973, "btn3", QStringLiteral("3"), 2);
    btnMultiply = botao(oxToolBar973, "btnMultiply", QStringLiteral("*"), 3);
    btnDivide = botao(oxToolBar973, "btnDivide", QStringLiteral("/"), 4);
    btn0 = botao(oxToolBar974, "btn0", QStringLiteral("0"), 0);
    btnPeriod = botao(oxToolBar974, "btnPeriod", QStringLiteral("."), 1);
    btnPlusMinus = botao(oxToolBar974, "btnPlusMinus", QStringLiteral("+/-"), 2);
    btnPlusMinus->OnClick = [this](TObject*) { motor_->BotaoTrocaSinal(); };
    btnEqual = botao(oxToolBar974, "btnEqual", QStringLiteral("="), 3);
    btnEqual->OnClick = [this](TObject*) { motor_->BotaoIgual(); };
    for (TOxSpeedButton* b : {btn0, btn1, btn2, btn3, btn4, btn5, btn6, btn7, btn8, btn9, btnPeriod}) numero(b);
    for (TOxSpeedButton* b : {btnPlus, btnMinus, btnMultiply, btnDivide})
        b->OnClick = [this, b](TObject*) { motor_->BotaoOperador(b->Caption(), b->Caption()); };

    btnSin = botao(oxToolBar975, "btnSin", QStringLiteral("F7 sin"), 0);
    btnCos = botao(oxToolBar975, "btnCos", QStringLiteral("F6 cos"), 1);
    btnTan = botao(oxToolBar975, "btnTan", QStringLiteral("F8 tan"), 2);
    btnlnx = botao(oxToolBar975, "btnlnx", QStringLiteral("F9 lnx"), 3);
    btnExp = botao(oxToolBar975, "btnExp", QStringLiteral("F10 Exp"), 4);
    btnFact = botao(oxToolBar976, "btnFact", QStringLiteral("F1 x!"), 0);
    btn1Over = botao(oxToolBar976, "btn1Over", QStringLiteral("F2 1/x"), 1);
    btnSqr = botao(oxToolBar976, "btnSqr", QStringLiteral("F3 x^2"), 2);
    btnSqrt = botao(oxToolBar976, "btnSqrt", QStringLiteral("F4 sqr"), 3);
    btnPower = botao(oxToolBar976, "btnPower", QStringLiteral("F5 y^x"), 4);
    // The function buttons call the handlers of their keys.
    const std::pair<TOxSpeedButton*, int> funcoes[] = {{btnSin, 117}, {btnCos, 118}, {btnTan, 119}, {btnlnx, 120},
                                                       {btnExp, 122}, {btnFact, 112}, {btn1Over, 113},
                                                       {btnSqr, 114}, {btnSqrt, 115}};
    for (const auto& [b, codigo] : funcoes) {
        const int k = codigo;
        b->OnClick = [this, k](TObject*) { motor_->Funcao(k); };
    }
    // Unlike the other function buttons, y^x takes two operands: its caption goes to the tape and
    // "y^x" to Operador.
    btnPower->OnClick = [this](TObject*) { motor_->BotaoOperador(btnPower->Caption(), QStringLiteral("y^x")); };

    // The modal form is activated as it shows.
    ListBox1->OnClick = [this](TObject*) { ListBox1Click(); };
    ListBox2->OnClick = [this](TObject*) { ListBox2Click(); };
    Panel1->OnClick = [this](TObject*) { Panel1Click(); };
    OnShow = [this](TObject*) {
        FormShow();
        FormActivate();
    };
    OnCreate = [this](TObject*) { FormCreate(); };
    // FormCreate, bound just above, runs here once every child exists.
    DoCreate();
}

void ToxCalculator::FormCreate() {
    NumberEdit1->LockDecimalFigures = true;
    // Panel1 takes on the display's offset and height, and the display then sits at its corner;
    // with the display at 0,0 only the height changes.
    Panel1->SetBounds(Panel1->Left() + NumberEdit1->Left(), Panel1->Top() + NumberEdit1->Top(), Panel1->Width(),
                      NumberEdit1->Height());
    NumberEdit1->SetBounds(0, 0, NumberEdit1->Width(), NumberEdit1->Height());
    // The engine starts with no result shown, no key pending and no operator.
    motor_->ResultadoMostrado = false;
    motor_->TeclaTratada = false;
    motor_->Operador.clear();
    Bevel1->SendToBack();
    // Width becomes 152 - 5 = 147. With bars 25 high, height is 27 + 4 · 25 + 10 = 137, so only
    // the four digit rows fit and the function rows and labels lie below.
    SetClientSize(ClientWidth() - 5, Bevel1->Height() + 4 * oxToolBar971->Height() + 10);
}

void ToxCalculator::FormShow() {
    Panel1->SetCaption(NumberEdit1->Text());
    NumberEdit1->SetSelStart(1);
}

void ToxCalculator::FormActivate() { NumberEdit1->SelectAll(); }

void ToxCalculator::btnDecimalFiguresClick() {
    ListBox1->SetBounds(0, btnDecimalFigures->Top() + btnDecimalFigures->Height(), 120, 100);
    ListBox1->SetItemIndex(NumberEdit1->DecimalFigures());
    // A second click hides the list again; ListaAberta mirrors its visibility for the engine.
    ListBox1->SetVisible(!ListBox1->Visible());
    motor_->ListaAberta = ListBox1->Visible();
}

void ToxCalculator::ListBox1Click() {
    // With no selection the decimals stay as they are.
    if (ListBox1->ItemIndex() >= 0) NumberEdit1->SetDecimalFigures(ListBox1->ItemIndex());
    NumberEdit1->SetFocus();
    ListBox1->SetVisible(false);
    motor_->ListaAberta = false;
    NumberEdit1->Invalidate();
}

void ToxCalculator::btnTapeClick() {
    ListBox2->SetItems(motor_->Fita);
    // The list's right edge lines up with the button's: left = button left + width - 120.
    ListBox2->SetBounds(btnTape->Left() + btnTape->Width() - 120, btnTape->Top() + btnTape->Height(), 120, 100);
    // The newest tape line is selected.
    ListBox2->SetItemIndex(ListBox2->Items().size() - 1);
    ListBox2->SetVisible(!ListBox2->Visible());
}

void ToxCalculator::ListBox2Click() {
    const int i = ListBox2->ItemIndex();
    if (i >= 0 && i < ListBox2->Items().size()) {
        double v = 0;
        rtl::TFormatSettings fs;
        fs.DecimalSeparator = QLatin1Char('.');
        const String linha = ListBox2->Items().at(i);
        // Only lines that read as a number with "." reach the display; operator captions and the
        // dashed line are skipped.
        if (rtl::TryStrToFloat(linha, v, fs)) NumberEdit1->SetText(linha);
    }
    NumberEdit1->SetFocus();
    ListBox2->SetVisible(false);
}

void ToxCalculator::Panel1Click() {
    // A click on the panel acts as a click on whichever list is open.
    if (ListBox1->Visible()) ListBox1Click();
    else if (ListBox2->Visible()) ListBox2Click();
    else NumberEdit1->SetFocus();
}

void ToxCalculator::instalaTeclado(QObject* alvo) {
    // The filter is a child of its target and goes with it.
    if (alvo) alvo->installEventFilter(new TecladoCalculadora(alvo, this));
}

void ToxCalculator::PeerCreated() {
    TForm::PeerCreated();
    // Installed after the display's own filter, so it runs first. The buttons
    // never take the focus, so every key reaches the display.
    instalaTeclado(NumberEdit1->Handle());
}

void RegistraClassesFormCalc() {
    // Registration runs on the first call only.
    static const bool feito = [] {
        classes::RegisterComponentClass<ToxCalculator>();
        return true;
    }();
    (void)feito;
}
