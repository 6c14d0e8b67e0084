// The pop-up calculator: a four-function keypad over a numeric edit, a hidden
// tape, and scientific functions on the function keys. TMotorCalculadora is
// the arithmetic and key handling on a display edit; ToxCalculator is the
// borderless modal form that wears it.
#pragma once

#include "framework/controls/Numedit.h"
#include "framework/controls/cOxStandard.h"
#include "ui/Forms.h"

#include <QStringList>

namespace ui {
class TBevel;
class TRadioButton;
}

// What a character (or a released key code) asked the form to do.
enum class TAcaoCalculadora { Nada, FechaOk, FechaCancela };

class TMotorCalculadora : public classes::TComponent, public ICalculatorHost {
    OX_OBJECT(TMotorCalculadora, classes::TComponent)
public:
    // The display is not owned; it may be owned by the engine itself.
    explicit TMotorCalculadora(classes::TComponent* AOwner = nullptr, TCustomNumberEdit* display = nullptr);
    void SetDisplay(TCustomNumberEdit* d) { display_ = d; }
    TCustomNumberEdit* Display() const { return display_; }

    double Atual = 0, Anterior = 0;  // current and previous operand
    String Operador;                 // pending operator, empty when none
    bool NovaEntrada = false;        // the next digit starts a new number
    bool ResultadoMostrado = false;  // the display holds the result of "="
    bool TeclaTratada = false;       // the last character key was handled
    bool Graus = true;               // angles in degrees ("deg" checked)
    bool ListaAberta = false;        // the decimal-places list is open
    QStringList Fita;                // the tape
    int LinhaFita = -1;              // its selected line
    String Legenda;                  // the display panel's caption ("Error")
    bool EmErro = false;             // a failure shows in the display until the next key acts
    std::function<void(const String&)> OnLegenda;

    bool ResultadoCalculado() const override { return ResultadoMostrado; }
    bool ListaCasasAberta() const override { return ListaAberta; }

    // ---- the keypad's buttons
    // A digit or "." button: starts a new number if due, then types the character.
    void BotaoNumero(QChar c);
    void BotaoLimpa();
    void BotaoTrocaSinal();
    // "+", "-", "*", "/" with the caption as operator; the power button passes "y^x".
    void BotaoOperador(const String& caption, const String& operador);
    // "=": false when the computation failed ("Error" shown) and while a
    // failure shows (nothing is computed then).
    bool BotaoIgual();

    // ---- the keyboard (the form sees every key first)
    // A character: consumed (Key zeroed) unless it must reach the display.
    TAcaoCalculadora Caractere(QChar& Key);
    // A key release: codes of keys not handled as characters act as character codes.
    TAcaoCalculadora TeclaSolta(uint16_t Key);
    // The function of a key code (F1 112 ... F12 123); false when none.
    bool Funcao(int codigo);

private:
    TAcaoCalculadora trataCodigo(int codigo, QChar& Key, bool veioDeCaractere);
    void empilha();
    void entradaFita(const String& s);
    void erro(const String& texto);
    void saiDoErro();
    void novoNumeroSeDevido();
    double angulo() const;
    TCustomNumberEdit* display_;
};

class ToxCalculator : public ui::TForm, public ICalculatorHost {
    OX_OBJECT(ToxCalculator, ui::TForm)
public:
    explicit ToxCalculator(classes::TComponent* AOwner = nullptr);

    ToxPanel* pnlBack;
    ui::TBevel* Bevel1;
    TOxSpeedButton *btnOK, *btnCancel;
    ToxPanel* Panel1;
    TNumberEdit* NumberEdit1;
    ToxListBox *ListBox1, *ListBox2;
    TOxSpeedButton* btnTape;
    ui::TRadioButton *RadioButton1, *RadioButton2;
    ToxDock97* oxDock97;
    ToxToolBar97 *oxToolBar971, *oxToolBar972, *oxToolBar973, *oxToolBar974, *oxToolBar975, *oxToolBar976;
    TOxSpeedButton *btn0, *btn1, *btn2, *btn3, *btn4, *btn5, *btn6, *btn7, *btn8, *btn9, *btnPeriod;
    TOxSpeedButton *btnDecimalFigures, *btnClear, *btnPlus, *btnMinus, *btnMultiply, *btnDivide, *btnPlusMinus,
        *btnEqual;
    TOxSpeedButton *btnSin, *btnCos, *btnTan, *btnlnx, *btnExp, *btnFact, *btn1Over, *btnSqr, *btnSqrt, *btnPower;

    TMotorCalculadora* Motor() const { return motor_; }
    bool ResultadoCalculado() const override { return motor_->ResultadoCalculado(); }
    bool ListaCasasAberta() const override { return motor_->ListaCasasAberta(); }

    // The handlers of the form resource.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void btnDecimalFiguresClick();
    void ListBox1Click();
    void btnTapeClick();
    void ListBox2Click();
    void Panel1Click();

protected:
    void PeerCreated() override;

private:
    TOxSpeedButton* botao(ToxToolBar97* barra, const char* nome, const String& caption, int x);
    void instalaTeclado(QObject* alvo);
    TMotorCalculadora* motor_;
};

void RegistraClassesFormCalc();
