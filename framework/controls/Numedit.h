// The numeric edit: a single-line edit that always shows its value formatted
// (thousands, fixed decimals, currency or percent sign, negatives in red) and
// keeps that formatting while the user types.
//
// All state (text, caret, selection, value) lives in the control; the Qt peer
// only mirrors it. Without a peer the control is a model that tests drive
// with TypeKey / PressKey, which do what the platform edit does around the
// handlers: KeyPress, the default insertion, then Change.
#pragma once

#include "ui/CustomEdit.h"

using rtl::String;

RTL_EXCEPTION_CLASS(ENumberEditControl, rtl::Exception)

enum TNumericFormat { nfPercent, nfComma, nfCurrency, nfGeneral };
enum TCalcPosition { cpCenter, cpCoordinates };
enum TBorderStyle { bsNone, bsSingle };

// The calculator form that owns a display edit answers these; the edit's
// rounding depends on them.
class ICalculatorHost {
public:
    virtual ~ICalculatorHost() = default;
    // A result has just been computed ("=" shown).
    virtual bool ResultadoCalculado() const = 0;
    // The decimal-places list is open.
    virtual bool ListaCasasAberta() const = 0;
};

class TCustomNumberEdit : public ui::TCustomEdit {
    OX_OBJECT(TCustomNumberEdit, ui::TCustomEdit)
public:
    explicit TCustomNumberEdit(classes::TComponent* AOwner = nullptr);

    // ---- the number
    double Value() const { return value_; }
    // Out of range: the message (when ShowRangeError) and nothing changes.
    void SetValue(double v);
    TNumericFormat NumericFormat() const { return numericFormat_; }
    void SetNumericFormat(TNumericFormat v);
    int DecimalFigures() const { return decimalFigures_; }
    // Above 15 raises ENumberEditControl; also becomes the design value.
    void SetDecimalFigures(int v);
    int DesignDecimalFigures() const { return designDecimalFigures_; }
    String CurrencySign() const { return currencySign_; }
    void SetCurrencySign(const String& v);  // cut to 10 characters
    QChar ThousandSeparator() const { return thousandSeparator_; }
    void SetThousandSeparator(QChar v);
    QChar Decimalseparator() const { return decimalSeparator_; }
    void SetDecimalseparator(QChar v);
    bool RoundNumber() const { return roundNumber_; }
    void SetRoundNumber(bool v);
    bool ParenthesisForMinus() const { return parenthesisForMinus_; }
    void SetParenthesisForMinus(bool v);
    ui::TColor PositiveColor() const { return positiveColor_; }
    void SetPositiveColor(ui::TColor v);
    ui::TColor NegativeColor() const { return negativeColor_; }
    void SetNegativeColor(ui::TColor v);
    double MinimumAllowedValue() const { return minimumAllowedValue_; }
    void SetMinimumAllowedValue(double v);  // above the maximum raises, except while reading
    double MaximumAllowedValue() const { return maximumAllowedValue_; }
    void SetMaximumAllowedValue(double v);  // below the minimum raises
    String OutOfRangeErrorMessage = QStringLiteral("Number out of range");
    bool ShowRangeError = true;
    bool BeepOnError = true;
    bool ActOnEnter = false;
    ui::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(ui::TAlignment v);
    bool AllowNegativeNumber = true;
    bool LockDecimalFigures = false;
    bool ForceLimitedDecimals = false;

    // ---- the usual edit properties
    String Text() const { return text_; }
    // A new text raises Change (the whole typing algorithm unless formatting).
    void SetText(const String& t);
    int MaxLength = 0;
    bool AutoSelect = true;
    bool Autosize = true;
    TBorderStyle BorderStyle = bsSingle;
    bool Ctl3D = true;
    bool HideSelection = true;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    ui::TNotifyEvent OnChange;

    // ---- caret and selection, in characters
    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    void SetSelStart(int p);  // empties the selection
    void SetSelLength(int n);
    void SelectAll();

    // Value range: within the bounds, or any value when they are equal.
    bool InRange(double v) const;
    // The text a value gets from Algorithm 1 with this control's separators.
    String FormatNumber(double v) const;
    // Re-formats the text from the value unless formatting is in progress.
    void Invalidate() override;
    // Shows a word in place of the number (a calculator's failure) without
    // reading it as one: the value stays, and Invalidate shows it again.
    void ShowMessageText(const String& t);
    // Selects the whole text and replaces it, as one undoable edit.
    virtual void ReplaceText(const String& t);
    // Whether a value typed, pasted or computed may be taken; a bound edit
    // refuses, with its message, one that its field cannot hold.
    virtual bool AceitaValor(double v) {
        (void)v;
        return true;
    }

    // ---- the platform's input, run without a window as the peer runs it
    // A character typed: KeyPress, then (if not consumed) the edit inserts it.
    void TypeKey(QChar key);
    // A key pressed: KeyDown, then Delete / Backspace default handling.
    void PressKey(uint16_t key, ui::TShiftState shift = 0);
    // The clipboard messages (context menu, or sent by code).
    void CutMessage();
    void CopyMessage();
    void PasteMessage();

    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void KeyPress(QChar& Key) override;
    void DoEnter() override;
    void DoExit() override;
    virtual void Change();
    void Loaded() override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
    void PeerCreated() override;
    // Algorithm 3 on the current value (the text only matters when empty).
    void FormatText();
    // The text as set by the control itself: no peer echo, then Change.
    void setTextInternal(const String& t);
    String prefixo() const;
    String sufixo() const;
    // Beep and the error box.
    void mostraErro(const String& msg);
    bool formatting() const { return formatting_; }
    void setFormatting(bool v) { formatting_ = v; }
    void setDecimalFiguresOnly(int v) { decimalFigures_ = v; }

private:
    void roundValue();
    void applyColour();
    String cleanText(const String& s, bool keepThousands) const;
    bool parse(const String& s, double& v) const;
    String generalText(double v) const;
    void pushCaretToPeer();
    void pullFromPeer();
    void beep() const;
    // The platform edit's default handling of one character.
    void insertChar(QChar key);
    // The default Delete: the character after the caret or the selection.
    void deleteForward();
    void clipboardPasteKey();

    double value_ = 0;
    TNumericFormat numericFormat_ = nfComma;
    int decimalFigures_ = 2, designDecimalFigures_ = 2;
    String currencySign_ = QStringLiteral("$");
    QChar thousandSeparator_ = QLatin1Char(','), decimalSeparator_ = QLatin1Char('.');
    bool roundNumber_ = false, parenthesisForMinus_ = false;
    ui::TColor positiveColor_ = ui::clBlack, negativeColor_ = ui::clRed;
    double minimumAllowedValue_ = 0, maximumAllowedValue_ = 0;
    ui::TAlignment alignment_ = ui::taRightJustify;
    bool readOnly_ = false;

    String text_;
    int selStart_ = 0, selLength_ = 0;
    int keyCaret_ = 0;  // caret at the last key press, for a refused edit

    bool savedParenthesis_ = false;
    String savedCurrencySign_;
    String previousText_;
    bool backspace_ = false, wholeSelection_ = false, decimalBackspace_ = false;
    bool formatting_ = false, settingValue_ = false, invalidating_ = false, currencyFormatting_ = false;
    bool peerSync_ = false;
};

class TNumberEdit : public TCustomNumberEdit {
    OX_OBJECT(TNumberEdit, TCustomNumberEdit)
public:
    using TCustomNumberEdit::TCustomNumberEdit;
};

// Publishes the properties of TNumberEdit by name; later calls do nothing.
void RegistraClassesNumedit();
