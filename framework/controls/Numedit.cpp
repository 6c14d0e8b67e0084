/*
 * A numeric edit control keeps a double value_ and a formatted text_, and mirrors both text and
 * caret into a QLineEdit peer. Property setters store their value and call Invalidate, which
 * rebuilds the text through FormatText (rounding, percent, comma, currency or general form,
 * parentheses and colour). Typing passes through KeyPress, which swallows, redirects or rewrites
 * keys, and every text change ends in Change, which parses the cleaned text back into value_,
 * reformats it and places the caret again. The flags formatting_, invalidating_, settingValue_ and
 * peerSync_ stop these paths re-entering each other and stop the control and its peer from echoing
 * changes back and forth. DoEnter strips the currency sign and parentheses for editing and may
 * widen the decimals, and DoExit restores them.
 */
#include "framework/controls/Numedit.h"
#include "rtl/MensagensRtl.h"

#include "framework/services/cUtil.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/PublishedProps.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <cmath>

using namespace ui;

namespace {

// Only ASCII '0' to '9' count as digits; other Unicode digits are rejected.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The peer: a line edit whose clipboard commands go to the control's handlers.
class NumberLineEdit : public QLineEdit {
public:
    // owner_ is not owned by the peer; the peer's clipboard menu calls back into it.
    NumberLineEdit(QWidget* parent, TCustomNumberEdit* owner) : QLineEdit(parent), owner_(owner) {}

protected:
    // Replaces the default menu with three actions routed through RunGuarded to the control's
    // handlers, so the clipboard works with the control's value rather than the raw selection. Cut
    // is enabled only with a selection on a writable edit, and Paste only when writable.
    void contextMenuEvent(QContextMenuEvent* e) override {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Recortar"), this, [this] { RunGuarded(owner_, [&] { owner_->CutMessage(); }); })
            ->setEnabled(hasSelectedText() && !isReadOnly());
        menu.addAction(QStringLiteral("Copiar"), this, [this] { RunGuarded(owner_, [&] { owner_->CopyMessage(); }); });
        menu.addAction(QStringLiteral("Colar"), this, [this] { RunGuarded(owner_, [&] { owner_->PasteMessage(); }); })
            ->setEnabled(!isReadOnly());
        menu.exec(e->globalPos());
    }

private:
    TCustomNumberEdit* owner_;
};

}  // namespace

// ---------------------------------------------------------------- construction and properties

TCustomNumberEdit::TCustomNumberEdit(classes::TComponent* AOwner) : TCustomEdit(AOwner) {
    SetBounds(0, 0, 121, 21);
    SetColor(clWindow);
    SetTabStop(true);
    // The text is never written to form resources as a caption.
    SetControlStyle(ControlStyle() & ~unsigned(csSetCaption));
    // The text starts in the positive colour; applyColour switches it once a negative value is
    // formatted.
    font_->SetColor(positiveColor_);
    text_ = QStringLiteral("0.00");
}

// An out-of-range value is dropped, leaving value_ unchanged, with an error dialog only when
// ShowRangeError is set. While settingValue_ is raised, Change only fires OnChange instead of
// reparsing the redisplayed text. The flag is cleared before any exception is rethrown.
void TCustomNumberEdit::SetValue(double v) {
    if (!InRange(v)) {
        if (ShowRangeError) mostraErro(OutOfRangeErrorMessage);
        return;
    }
    value_ = v;
    // A nested call, such as roundValue's during this redisplay, only stores the value; the
    // running FormatText then formats it.
    if (settingValue_) return;
    settingValue_ = true;
    try {
        Invalidate();
    } catch (...) {
        settingValue_ = false;
        throw;
    }
    settingValue_ = false;
}

void TCustomNumberEdit::SetNumericFormat(TNumericFormat v) {
    if (v == numericFormat_) return;
    numericFormat_ = v;
    Invalidate();
}

void TCustomNumberEdit::SetDecimalFigures(int v) {
    // The count is limited to 0..15; 16 or -1 throws before anything changes.
    if (v > 15 || v < 0) throw ENumberEditControl(QStringLiteral("Invalid number of decimal figures"));
    if (v == decimalFigures_) return;
    decimalFigures_ = v;
    // The design count is what DoExit restores and what roundValue and Change compare against when
    // DoEnter or backspace has changed decimalFigures_.
    designDecimalFigures_ = v;
    Invalidate();
}

void TCustomNumberEdit::SetCurrencySign(const String& v) {
    // The sign is cut to 10 characters, e.g. "abcdefghijkl" is kept as "abcdefghij".
    const String s = v.left(10);
    if (s == currencySign_) return;
    currencySign_ = s;
    Invalidate();
}

void TCustomNumberEdit::SetThousandSeparator(QChar v) {
    if (v == thousandSeparator_) return;
    thousandSeparator_ = v;
    Invalidate();
}

void TCustomNumberEdit::SetDecimalseparator(QChar v) {
    if (v == decimalSeparator_) return;
    decimalSeparator_ = v;
    Invalidate();
}

void TCustomNumberEdit::SetRoundNumber(bool v) {
    if (v == roundNumber_) return;
    roundNumber_ = v;
    Invalidate();
}

void TCustomNumberEdit::SetParenthesisForMinus(bool v) {
    if (v == parenthesisForMinus_) return;
    parenthesisForMinus_ = v;
    Invalidate();
}

void TCustomNumberEdit::SetPositiveColor(TColor v) {
    if (v == positiveColor_) return;
    positiveColor_ = v;
    Invalidate();
}

void TCustomNumberEdit::SetNegativeColor(TColor v) {
    if (v == negativeColor_) return;
    negativeColor_ = v;
    Invalidate();
}

void TCustomNumberEdit::SetMinimumAllowedValue(double v) {
    // While csReading is set the check is skipped, so the minimum may be loaded before the
    // maximum. The maximum setter has no such exemption.
    if (v > maximumAllowedValue_ && !HasState(classes::csReading))
        throw ENumberEditControl(
            QStringLiteral("Minimum allowed value cannot be larger than the maximum allowed value."));
    minimumAllowedValue_ = v;
}

void TCustomNumberEdit::SetMaximumAllowedValue(double v) {
    if (v < minimumAllowedValue_)
        throw ENumberEditControl(
            QStringLiteral("Maximum allowed value cannot be smaller than the minimum allowed value."));
    maximumAllowedValue_ = v;
}

void TCustomNumberEdit::SetAlignment(TAlignment v) {
    if (v == alignment_) return;
    alignment_ = v;
    UpdatePeer();  // the window is made again with the new alignment
}

// No equality check: the peer is always updated.
void TCustomNumberEdit::SetReadOnly(bool v) {
    readOnly_ = v;
    UpdatePeer();
}

bool TCustomNumberEdit::InRange(double v) const {
    // Equal limits turn the check off, e.g. 0 and 0 accept any value. Otherwise both bounds are
    // inclusive: 0..100 accepts 100 and rejects 100.01.
    return minimumAllowedValue_ == maximumAllowedValue_ || (minimumAllowedValue_ <= v && v <= maximumAllowedValue_);
}

// After the properties are loaded, the text is rebuilt once from the loaded value and format.
void TCustomNumberEdit::Loaded() {
    TCustomEdit::Loaded();
    Invalidate();
}

// ---------------------------------------------------------------- text, caret, peer

void TCustomNumberEdit::SetText(const String& t) { setTextInternal(t); }

// formatting_ is raised so Change only fires OnChange and does not parse the message as a number;
// the caret then goes to the start.
void TCustomNumberEdit::ShowMessageText(const String& t) {
    const bool antes = formatting_;
    formatting_ = true;
    setTextInternal(t);
    formatting_ = antes;
    SetSelStart(0);
}

// All text writes pass through here. Equal text is a no-op. The caret is clamped into the new text
// and the selection cleared, so caret 7 over a new "1,00" becomes 4. The peer is updated unless it
// is itself the source, and Change runs last.
void TCustomNumberEdit::setTextInternal(const String& t) {
    if (t == text_) return;
    text_ = t;
    selStart_ = std::min<int>(selStart_, text_.size());
    selLength_ = 0;
    // peerSync_ marks writes made by the control, so the peer's signal handlers and
    // pushCaretToPeer do not feed them back.
    if (auto* e = qobject_cast<QLineEdit*>(peerOrNull()); e && !peerSync_) {
        peerSync_ = true;
        e->setText(t);
        peerSync_ = false;
        pushCaretToPeer();
    }
    Change();
}

void TCustomNumberEdit::ReplaceText(const String& t) {
    if (auto* e = qobject_cast<QLineEdit*>(peerOrNull()); e && !peerSync_) {
        // Selecting all and inserting keeps the change on the edit's undo stack.
        peerSync_ = true;
        e->selectAll();
        e->insert(t);
        peerSync_ = false;
    }
    setTextInternal(t);
}

void TCustomNumberEdit::SetSelStart(int p) {
    // The caret is clamped to 0..length, and the selection collapses.
    selStart_ = std::clamp<int>(p, 0, text_.size());
    selLength_ = 0;
    pushCaretToPeer();
}

void TCustomNumberEdit::SetSelLength(int n) {
    // A selection cannot run past the end: with length 6 and start 4, asking for 5 gives 2.
    selLength_ = std::clamp<int>(n, 0, text_.size() - selStart_);
    pushCaretToPeer();
}

void TCustomNumberEdit::SelectAll() {
    selStart_ = 0;
    selLength_ = text_.size();
    pushCaretToPeer();
}

// The peer's text is reset only when it differs, then either the selection or the caret is set,
// using the same start.
void TCustomNumberEdit::pushCaretToPeer() {
    auto* e = qobject_cast<QLineEdit*>(peerOrNull());
    if (!e || peerSync_) return;
    peerSync_ = true;
    if (e->text() != text_) e->setText(text_);
    if (selLength_ > 0) e->setSelection(selStart_, selLength_);
    else e->setCursorPosition(selStart_);
    peerSync_ = false;
}

// Reads the peer's caret or selection back after the user moves it there. Writes made during
// peerSync_ are ignored, since the control's own values are already current.
void TCustomNumberEdit::pullFromPeer() {
    auto* e = qobject_cast<QLineEdit*>(peerOrNull());
    if (!e || peerSync_) return;
    if (e->hasSelectedText()) {
        selStart_ = e->selectionStart();
        selLength_ = e->selectedText().size();
    } else {
        selStart_ = e->cursorPosition();
        selLength_ = 0;
    }
}

// Only textEdited, which fires for user edits and not for setText, changes text_ and runs Change.
// The caret and selection signals only refresh selStart_ and selLength_.
QWidget* TCustomNumberEdit::CreatePeer(QWidget* parentWidget) {
    auto* e = new NumberLineEdit(parentWidget, this);
    e->setText(text_);
    QObject::connect(e, &QLineEdit::textEdited, e, [this, e](const QString& t) {
        if (peerSync_) return;
        RunGuarded(this, [&] {
            // The text is assigned directly, not through setTextInternal, because the peer already
            // holds it; pullFromPeer runs before Change so Change sees the peer's caret.
            text_ = t;
            pullFromPeer();
            Change();
        });
        (void)e;
    });
    QObject::connect(e, &QLineEdit::cursorPositionChanged, e, [this] { pullFromPeer(); });
    QObject::connect(e, &QLineEdit::selectionChanged, e, [this] { pullFromPeer(); });
    return e;
}

// Once the window exists, it gets the control's caret and selection.
void TCustomNumberEdit::PeerCreated() {
    TCustomEdit::PeerCreated();
    pushCaretToPeer();
}

// Copies alignment, read-only state, frame, maximum length and text and background colours into
// the peer, then restores the caret, which setAlignment or setReadOnly could otherwise leave out
// of step.
void TCustomNumberEdit::UpdatePeer() {
    TCustomEdit::UpdatePeer();
    auto* e = qobject_cast<QLineEdit*>(peerOrNull());
    if (!e) return;
    // Any alignment other than right or centre shows left-aligned.
    const Qt::Alignment h = alignment_ == taRightJustify ? Qt::AlignRight
                            : alignment_ == taCenter     ? Qt::AlignHCenter
                                                         : Qt::AlignLeft;
    e->setAlignment(h | Qt::AlignVCenter);
    e->setReadOnly(readOnly_);
    e->setFrame(BorderStyle == bsSingle);
    // A MaxLength of zero or less leaves the peer's own limit unchanged.
    if (MaxLength > 0) e->setMaxLength(MaxLength);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Text, ColorToQColor(font_->Color));
    pal.setColor(QPalette::Base, ColorToQColor(EffectiveColor()));
    e->setPalette(pal);
    pushCaretToPeer();
}

// ---------------------------------------------------------------- formatting

String TCustomNumberEdit::FormatNumber(double v) const {
    // The pattern is "#,###" plus "." and one zero per decimal figure, e.g. "#,###.00" for 2, and
    // the control's separators replace those in the output.
    rtl::TFormatSettings fs;
    fs.DecimalSeparator = decimalSeparator_;
    fs.ThousandSeparator = thousandSeparator_;
    String pattern = QStringLiteral("#,###");
    if (decimalFigures_ > 0) pattern += QLatin1Char('.') + String(decimalFigures_, QLatin1Char('0'));
    String s = rtl::FormatFloat(pattern, v, fs);
    // "#" prints no leading zero, so 0.5 with 2 figures comes out as ".50" and becomes "0.50".
    if (s.startsWith(decimalSeparator_)) s.prepend(QLatin1Char('0'));
    // With no decimals, zero prints as nothing and becomes "0".
    if (s.isEmpty()) s = QStringLiteral("0");
    return s;
}

// The general form uses only the decimal separator and never groups thousands.
String TCustomNumberEdit::generalText(double v) const {
    rtl::TFormatSettings fs;
    fs.DecimalSeparator = decimalSeparator_;
    return rtl::FloatToStr(v, fs);
}

// With RoundNumber set, or with a calculator owner, ForceLimitedDecimals and either changed
// decimals or an open list, the value is rounded half away from zero. With 0 figures, 2.5 gives
// trunc(3)=3 and -2.5 gives -3. Otherwise, when that owner has a computed result or an open list,
// the value is cut to decimalFigures_ instead. Without such an owner, only RoundNumber applies.
void TCustomNumberEdit::roundValue() {
    const double s = std::pow(10.0, decimalFigures_);
    const double v = value_;
    auto* calc = dynamic_cast<ICalculatorHost*>(Owner());
    const bool calcForce = calc && ForceLimitedDecimals;
    // Rounding goes through SetValue, so a rounded value outside the limits is dropped.
    if (roundNumber_ || (calcForce && (decimalFigures_ != designDecimalFigures_ || calc->ListaCasasAberta()))) {
        SetValue(v >= 0 ? std::trunc(v * s + 0.5) / s : std::trunc(v * s - 0.5) / s);
    } else if (calcForce && (calc->ResultadoCalculado() || calc->ListaCasasAberta())) {
        // Cut through the printed product, so 3.3333 × 100 reads back as 333.333333333333.
        double produto = 0;
        rtl::TryStrToFloat(rtl::FloatToStr(v * s), produto);
        SetValue(std::trunc(produto) / s);
    }
}

// Colour changes only when negatives are allowed, and the peer is refreshed only when the colour
// actually changes.
void TCustomNumberEdit::applyColour() {
    if (!AllowNegativeNumber) return;
    const TColor c = value_ < 0 ? negativeColor_ : positiveColor_;
    if (font_->Color != c) {
        font_->SetColor(c);
        UpdatePeer();
    }
}

// The prefix length keeps the caret after the currency sign and the minus or opening parenthesis:
// "R$" with parentheses on a negative value gives "R$(", 3 characters.
String TCustomNumberEdit::prefixo() const {
    String p = numericFormat_ == nfCurrency ? currencySign_ : String();
    if (value_ < 0) p += parenthesisForMinus_ ? QLatin1Char('(') : QLatin1Char('-');
    return p;
}

// The suffix length keeps the caret before '%' and the closing parenthesis of a negative value.
String TCustomNumberEdit::sufixo() const {
    String s = numericFormat_ == nfPercent ? QStringLiteral("%") : String();
    if (value_ < 0 && parenthesisForMinus_) s += QLatin1Char(')');
    return s;
}

// Empty text means a value of zero, and the text stays empty so typing can start fresh. Otherwise
// the value is rounded, except in general format, then formatted and coloured, and written with
// formatting_ raised so Change does not reparse it.
void TCustomNumberEdit::FormatText() {
    if (text_.isEmpty()) {
        value_ = 0;
        return;
    }
    if (numericFormat_ != nfGeneral) roundValue();
    String s;
    switch (numericFormat_) {
    case nfPercent: s = FormatNumber(value_) + QLatin1Char('%'); break;
    case nfComma: s = FormatNumber(value_); break;
    case nfCurrency:
        currencyFormatting_ = true;
        s = currencySign_ + FormatNumber(value_);
        currencyFormatting_ = false;
        break;
    case nfGeneral: s = generalText(value_); break;
    }
    applyColour();
    // The minus is replaced by parentheses around the whole text: "-1,234.50" becomes
    // "(1,234.50)".
    if (value_ < 0 && parenthesisForMinus_) {
        const int menos = s.indexOf(QLatin1Char('-'));
        if (menos >= 0) s.remove(menos, 1);
        s = QLatin1Char('(') + s + QLatin1Char(')');
    }
    const bool old = formatting_;
    formatting_ = true;
    setTextInternal(s);
    formatting_ = old;
}

// The general text is written first, so text_ is never empty and FormatText does not take its
// empty-text exit that zeroes the value. Both flags stop setters and Change from re-entering, and
// they are cleared before any exception is rethrown.
void TCustomNumberEdit::Invalidate() {
    if (formatting_ || invalidating_) return;
    invalidating_ = true;
    formatting_ = true;
    try {
        setTextInternal(generalText(value_));
        FormatText();
    } catch (...) {
        invalidating_ = formatting_ = false;
        throw;
    }
    invalidating_ = formatting_ = false;
    Repaint();
}

// ---------------------------------------------------------------- entering and leaving

void TCustomNumberEdit::DoEnter() {
    // The parentheses and currency sign are saved and cleared while the control has focus, so
    // editing sees only sign, digits and separators, and the text is reformatted when either was
    // in effect.
    formatting_ = true;
    try {
        TCustomEdit::DoEnter();
        savedParenthesis_ = parenthesisForMinus_;
        savedCurrencySign_ = currencySign_;
        const bool again = parenthesisForMinus_ || numericFormat_ == nfCurrency;
        parenthesisForMinus_ = false;
        currencySign_.clear();
        if (again) FormatText();

        designDecimalFigures_ = decimalFigures_;
        int precisa = 0;
        if (!LockDecimalFigures) {
            const double a = std::fabs(value_);
            // The fraction's significant digits set the needed figures: 3.14159 gives "0.14159", 7
            // characters less 2 for "0.", so 5. Percent subtracts 4 instead of 2.
            double frac = (a - std::trunc(a)) + 1e-16;
            // A value with no fraction gives exactly 1e-16 here; resetting it to 0 leaves "0", so
            // no decimals are needed.
            if (frac == 1e-16) frac = 0;
            String s = QString::number(frac, 'g', 12);
            // The platform's general format writes "1E-5", not "1e-05".
            s.replace(QStringLiteral("e-0"), QStringLiteral("E-")).replace(QStringLiteral("e-"), QStringLiteral("E-"));
            while (s.endsWith(QLatin1Char('0'))) s.chop(1);
            precisa = std::max<int>(0, s.size() - (numericFormat_ == nfPercent ? 4 : 2));
        }
        // The decimals only widen, never below the design count, and only when that count is
        // nonzero: with 2 design figures, 1.125 shows 3.
        if (designDecimalFigures_ > 0) {
            const int novo = std::max(precisa, designDecimalFigures_);
            if (novo != decimalFigures_) {
                decimalFigures_ = novo;
                FormatText();
            }
        }
        const int suf = sufixo().size();
        // The caret goes just before the decimal separator: "1,234.50" with 2 figures and no
        // suffix gives 8-2-0-1 = 5, the separator's index.
        if (decimalFigures_ > 0) SetSelStart(text_.size() - decimalFigures_ - suf - 1);
        else SetSelStart(text_.size() - suf);
        if (AutoSelect) SelectAll();
    } catch (...) {
        formatting_ = false;
        throw;
    }
    formatting_ = false;
}

// The design decimals, parentheses and currency sign come back, and the text is reformatted with
// formatting_ raised so Change does not reparse it.
void TCustomNumberEdit::DoExit() {
    formatting_ = true;
    try {
        TCustomEdit::DoExit();
        decimalFigures_ = designDecimalFigures_;
        parenthesisForMinus_ = savedParenthesis_;
        currencySign_ = savedCurrencySign_;
        FormatText();
    } catch (...) {
        formatting_ = false;
        throw;
    }
    formatting_ = false;
}

// ---------------------------------------------------------------- keys

void TCustomNumberEdit::KeyPress(QChar& Key) {
    const QChar bs(8), enter(13), menos(QLatin1Char('-'));
    if (readOnly_) {
        Key = QChar();
        return;
    }
    if (Key == menos && !AllowNegativeNumber) {
        if (BeepOnError) beep();
        Key = QChar();
        return;
    }
    if (!(Key == bs || Key == menos || isDigit(Key) || Key == decimalSeparator_ || Key == enter)) {
        Key = QChar();
        return;
    }
    previousText_ = text_;
    keyCaret_ = selStart_;
    backspace_ = false;
    wholeSelection_ = selLength_ == text_.size();

    // A digit over a full selection replaces the value: "1,234.00" all selected and 7 typed gives
    // value 7 with the caret after it.
    if (wholeSelection_ && isDigit(Key)) {
        SetValue(Key.digitValue());
        SetSelStart(1);
        Key = QChar();
        return;
    }

    const int dec = text_.indexOf(decimalSeparator_);
    if (Key != bs && Key != enter) {
        if (dec >= 0 && selStart_ == text_.size()) {
            Key = QChar();  // nothing is typed after the last decimal
            return;
        }
        // Digits in the decimal part overwrite rather than insert: "12.30" with the caret at 3 and
        // 5 typed sets position 3 in "12.30", gives "12.50", and leaves the caret after the 5.
        if (isDigit(Key) && dec >= 0 && selStart_ > dec) {
            int caret = selStart_ + 1;
            String limpo = cleanText(text_, true);
            // Cleaning drops characters such as '%', so the text can shrink; the caret is clamped
            // so the last character is overwritten instead of indexing past the end.
            if (caret > limpo.size()) caret = limpo.size();
            limpo[caret - 1] = Key;
            // Formatting may drop a leading zero ("-0,70" shows "-,70"): the
            // caret keeps its place among the decimals, not from the start,
            // or the next digit would land after the last decimal and be lost.
            const int decimaisAntes = caret - limpo.indexOf(decimalSeparator_);
            ReplaceText(limpo);
            const int d = text_.indexOf(decimalSeparator_);
            SetSelStart(d >= 0 ? d + decimaisAntes : caret);
            Key = QChar();
            return;
        }
    }

    // Backspace over a selection deletes the selection, as Delete does: the
    // caret steps below would drop it and delete one character only (over a
    // selected "-7" of "-7,25" that would be the minus alone).
    if (Key == bs && selLength_ > 0) {
        TCustomEdit::KeyPress(Key);
        return;
    }

    // With the caret in the decimal part and the figures widened above the design count, one
    // figure is dropped. Otherwise decimalBackspace_ stays set, and Change moves the caret one
    // step back when it ends after the separator.
    if (Key == bs) {
        decimalBackspace_ = true;
        if (selStart_ >= text_.size() - sufixo().size() - decimalFigures_) {
            decimalBackspace_ = false;
            if (decimalFigures_ >= 2) {
                if (decimalFigures_ > designDecimalFigures_) --decimalFigures_;
                else decimalBackspace_ = true;
            }
        }
        backspace_ = true;
        // Backspace just after a separator first steps over it, so the digit before it is deleted:
        // in "1,234" with the caret at 2, the '1' goes.
        if (selStart_ > 1 && text_[selStart_ - 1] == decimalSeparator_) SetSelStart(selStart_ - 1);
        if (selStart_ > 1 && text_[selStart_ - 1] == thousandSeparator_) SetSelStart(selStart_ - 1);
    }

    const int pre = prefixo().size();
    // The caret never stays inside the prefix; it moves to just after the sign, minus or '('.
    if (selStart_ < pre) SetSelStart(pre);

    if (Key == enter && ActOnEnter) {
        Key = QChar();
        if (QWidget* w = peerOrNull()) {
            // The next widget of the window that takes the focus by tab.
            for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
                if (n->isVisible() && n->isEnabled() && (n->focusPolicy() & Qt::TabFocus) && n->window() == w->window()) {
                    n->setFocus(Qt::TabFocusReason);
                    break;
                }
        }
        return;
    }

    // The separator is never inserted in formatted modes: with one present, the caret jumps just
    // after it.
    if (Key == decimalSeparator_ && numericFormat_ != nfGeneral) {
        Key = QChar();
        if (dec >= 0) SetSelStart(dec + 1);
        else if (decimalFigures_ > 0 && !text_.contains(QRegularExpression(QStringLiteral("[0-9]")))) {
            // A comma typed first (on an emptied text or after the minus)
            // means 0,...: the decimals appear and the caret goes to the first.
            const bool temMenos = text_.contains(menos);
            const String zero = FormatNumber(0);
            // On "-" this gives "-" plus ".00" from "0.00", i.e. "-.00" with the caret at 2, which
            // Change keeps as zero.
            setTextInternal(temMenos ? menos + zero.mid(zero.indexOf(decimalSeparator_)) : zero);
            SetSelStart(text_.indexOf(decimalSeparator_) + 1);
        }
        return;
    }

    // Backspace right after the currency sign is swallowed, so the sign is not deleted.
    if (Key == bs && numericFormat_ == nfCurrency && selStart_ == currencySign_.size()) {
        Key = QChar();
        return;
    }

    // The minus toggles the sign wherever the caret is. An existing minus is removed and the caret
    // moves left. Otherwise a minus goes in front, replacing a leading '0', so "0.00" becomes
    // "-.00" and the caret moves right.
    if (Key == menos) {
        Key = QChar();
        const int caret = selStart_;
        const int pos = text_.indexOf(menos);
        if (pos >= 0) {
            setTextInternal(String(text_).remove(pos, 1));
            SetSelStart(caret - 1);
        } else {
            if (text_.startsWith(QLatin1Char('0'))) setTextInternal(menos + text_.mid(1));
            else setTextInternal(menos + text_);
            SetSelStart(caret + 1);
        }
        return;
    }

    // Digits in the integer part, plain backspace and Enter without ActOnEnter reach the base
    // class here.
    TCustomEdit::KeyPress(Key);
}

// Delete without modifiers steps over a separator at the caret, so the next digit is the one
// deleted; this needs two characters after the caret. The paste and copy shortcuts zero Key so
// nothing else handles them. Copy takes the selected text or, without a selection, the whole text.
void TCustomNumberEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomEdit::KeyDown(Key, Shift);
    if (Key == VK_DELETE && Shift == 0) {
        if (selStart_ <= text_.size() - 2) {
            if (text_[selStart_] == decimalSeparator_) SetSelStart(selStart_ + 1);
            if (selStart_ < text_.size() && text_[selStart_] == thousandSeparator_) SetSelStart(selStart_ + 1);
        }
    } else if ((Key == 'V' && Shift == ssCtrl) || (Key == VK_INSERT && Shift == ssShift)) {
        clipboardPasteKey();
        Key = 0;
    } else if ((Key == 'C' && Shift == ssCtrl) || (Key == VK_INSERT && Shift == ssCtrl)) {
        const String s = selLength_ > 0 ? text_.mid(selStart_, selLength_) : text_;
        QApplication::clipboard()->setText(s);
        Key = 0;
    }
}

// Thousands separators are removed and spaces trimmed, so "1.234,5" with '.' for thousands parses
// as 1234,5. Text that still fails shows a message instead of the beep PasteMessage gives, and
// AceitaValor decides whether the value is taken.
void TCustomNumberEdit::clipboardPasteKey() {
    const String clip = QApplication::clipboard()->text();
    if (clip.isEmpty()) return;
    try {
        const String s = AllTrim(StringReplaceEx(clip, String(thousandSeparator_), String(), rfReplaceAll, false));
        double v = 0;
        if (!parse(s, v)) throw rtl::EConvertError(rtl::mensagens::Texto(rtl::mensagens::kNumeroInvalido).arg(s));
        if (AceitaValor(v)) SetValue(v);
    } catch (const rtl::EConvertError&) {
        mostraErro(QStringLiteral("O valor colado não é um número válido."));
    } catch (const rtl::Exception& e) {
        mostraErro(QStringLiteral("Não foi possível colar o valor da área de trabalho.\rErro: ") + e.Message);
    }
}

// Removing the selection goes through setTextInternal, so Change reparses what is left, and the
// caret stays at the cut point when it still fits.
void TCustomNumberEdit::CutMessage() {
    // The value before the cut goes to the clipboard: what the user took away.
    const double antes = value_;
    if (selLength_ > 0 && !readOnly_) {
        const int p = selStart_;
        setTextInternal(String(text_).remove(selStart_, selLength_));
        if (text_.size() >= p) SetSelStart(p);
    }
    QApplication::clipboard()->setText(generalText(antes));
}

// Copies the whole value in general form, whatever is selected, unlike Ctrl+C in KeyDown.
void TCustomNumberEdit::CopyMessage() { QApplication::clipboard()->setText(generalText(value_)); }

// Keeps only digits, '+', exponent letters, the decimal separator and a minus when allowed. With
// sign "R$" and ',' for decimals, "R$ 1.234,56" becomes "1234,56"; any parse failure beeps.
void TCustomNumberEdit::PasteMessage() {
    String s = QApplication::clipboard()->text();
    if (!currencySign_.isEmpty()) s.remove(currencySign_);
    String limpo;
    for (QChar c : s)
        if (isDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('E') || c == QLatin1Char('e') ||
            c == decimalSeparator_ || (c == QLatin1Char('-') && AllowNegativeNumber))
            limpo += c;
    double v = 0;
    if (!parse(limpo, v)) {
        beep();
        return;
    }
    if (AceitaValor(v)) SetValue(v);
}

// ---------------------------------------------------------------- the text change

String TCustomNumberEdit::cleanText(const String& s, bool keepThousands) const {
    String r;
    for (QChar c : s)
        if (isDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('E') ||
            c == QLatin1Char('e') || c == decimalSeparator_ || (keepThousands && c == thousandSeparator_))
            r += c;
    return r;
}

// The control's own separators are used, and failure returns false rather than throwing.
bool TCustomNumberEdit::parse(const String& s, double& v) const {
    rtl::TFormatSettings fs;
    fs.DecimalSeparator = decimalSeparator_;
    fs.ThousandSeparator = thousandSeparator_;
    return rtl::TryStrToFloat(s, v, fs);
}

// While formatting or setting the value, only OnChange fires, and nothing fires while loading or
// reading. Otherwise the text without the currency sign is cleaned, parsed and range-checked, then
// reformatted with the caret placed again, or rolled back to the text before the last key.
void TCustomNumberEdit::Change() {
    if (formatting_ || settingValue_) {
        if (OnChange) OnChange(this);
        return;
    }
    if (HasState(classes::csLoading) || HasState(classes::csReading)) return;

    String semSinal = text_;
    if (!currencySign_.isEmpty()) {
        const int p = semSinal.indexOf(currencySign_);
        if (p >= 0) semSinal.remove(p, currencySign_.size());
    }
    String limpo = cleanText(semSinal, false);

    int removidos = 0;
    // Widened decimals past the design count lose their last character: "1.234" with 3 figures and
    // 2 design becomes "1.23". removidos keeps the caret arithmetic below in step.
    if (ForceLimitedDecimals && decimalFigures_ > designDecimalFigures_) {
        limpo.chop(1);
        decimalFigures_ = designDecimalFigures_;
        removidos = 1;
    }

    const String aposSinal = numericFormat_ == nfCurrency && text_.startsWith(currencySign_)
                                 ? text_.mid(currencySign_.size())
                                 : text_;
    if (aposSinal.startsWith(QLatin1Char('-') + String(decimalSeparator_))) {
        bool zero = true;
        for (QChar c : limpo)
            if (isDigit(c) && c != QLatin1Char('0')) zero = false;
        if (zero) {
            // "-.00" stays as typed; whatever was typed over reads as zero.
            value_ = 0;
            if (OnChange) OnChange(this);
            return;
        }
    }

    // A leading separator reads as zero: ",5" parses as "0,5".
    if (limpo.startsWith(decimalSeparator_)) limpo.prepend(QLatin1Char('0'));

    const String zeroFmt = FormatNumber(0);
    // Empty text, a lone minus or formatted zero with or without a minus ("0.00", "-0.00") set the
    // value to zero without reformatting, so typing can go on.
    if (limpo.isEmpty() || limpo == QLatin1String("-") || limpo == zeroFmt || limpo == QLatin1Char('-') + zeroFmt) {
        value_ = 0;
        if (designDecimalFigures_ == 0) SetSelStart(text_.size() - sufixo().size());
        if (OnChange) OnChange(this);
        return;
    }

    // formatting_ stops the writes made by FormatText and the rollback from reparsing through this
    // method.
    formatting_ = true;
    const int caretAntes = selStart_;
    const int tamAntes = text_.size();
    const bool tinhaMenos = text_.contains(QLatin1Char('-'));
    const bool tinhaDecimais = text_.contains(decimalSeparator_);
    bool ok = true;
    try {
        double v = 0;
        if (!parse(limpo, v)) {
            ok = false;
            mostraErro(limpo + QStringLiteral(" não é um número válido"));
        } else {
            // A leading '(' marks the parenthesised negative form, whose cleaned text has no
            // minus.
            if (text_.startsWith(QLatin1Char('('))) v = -v;
            if (InRange(v)) value_ = v;
            else {
                ok = false;
                if (ShowRangeError) mostraErro(OutOfRangeErrorMessage);
            }
        }
        if (!ok) {
            // A rejected value restores the text and caret recorded by the last KeyPress.
            setTextInternal(previousText_);
            SetSelStart(keyCaret_);
        } else {
            // "-0" parses as zero and FormatText drops the minus, so it is put back ("-0.00") and
            // the user can keep typing a negative number.
            const bool menosZero = value_ == 0 && limpo.contains(QLatin1Char('-'));
            FormatText();
            if (menosZero) setTextInternal(QLatin1Char('-') + text_);
            // The caret keeps its distance from the end: "12345.50" with the caret at 5 reformats
            // to "12,345.50", giving 9+5-8 = 6, the separator's index.
            int pos = text_.size() + caretAntes - (tamAntes - removidos);
            // A minus lost in reformatting moves the caret back by one.
            if (tinhaMenos && !text_.contains(QLatin1Char('-'))) --pos;
            const int dec = text_.indexOf(decimalSeparator_);
            // Typed without decimals ("-5" after "-" on an emptied text): the
            // caret keeps its place before the decimals the formatting added,
            // or the next digits would land after the last decimal and be lost.
            if (!tinhaDecimais && dec >= 0) pos = dec - (tamAntes - removidos - caretAntes);
            // After a backspace the caret moves one more step left when it ends past the
            // separator, so backspacing walks back through the decimals.
            if (dec >= 0 && pos > dec && decimalBackspace_) pos += backspace_ ? -1 : 1;
            // After a digit replaced a full selection, the caret goes to the separator: "7.00"
            // gives 1.
            if (wholeSelection_ && decimalFigures_ > 0 && dec >= 0) pos = dec;
            SetSelStart(pos);
        }
        // With no design decimals, a zero value puts the caret at the end.
        if (value_ == 0 && designDecimalFigures_ == 0) SetSelStart(text_.size());
    } catch (...) {
        formatting_ = false;
        throw;
    }
    formatting_ = false;
    if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------- platform input without a window

void TCustomNumberEdit::insertChar(QChar key) {
    // Backspace deletes the selection, or else the character before the caret; at position 0 with
    // no selection nothing changes.
    if (key == QChar(8)) {
        if (selLength_ > 0) {
            const int p = selStart_;
            const String t = String(text_).remove(selStart_, selLength_);
            selLength_ = 0;
            selStart_ = p;
            text_ = t;
            pushCaretToPeer();
            Change();
        } else if (selStart_ > 0) {
            const int p = selStart_ - 1;
            selStart_ = p;
            text_ = String(text_).remove(p, 1);
            pushCaretToPeer();
            Change();
        }
        return;
    }
    // Enter and other control characters are never inserted.
    if (key == QChar(13) || key.unicode() < 32) return;
    String t = String(text_).remove(selStart_, selLength_);
    // The limit counts the text after the selection is removed: with 5 characters, 2 selected and
    // MaxLength 5, 3 remain, so the key is inserted.
    if (MaxLength > 0 && t.size() >= MaxLength) return;
    t.insert(selStart_, key);
    selStart_ += 1;
    selLength_ = 0;
    text_ = t;
    pushCaretToPeer();
    Change();
}

// Deletes the selection, or else the one character after the caret; at the end with no selection
// nothing happens.
void TCustomNumberEdit::deleteForward() {
    if (selLength_ == 0 && selStart_ >= text_.size()) return;
    const int n = selLength_ > 0 ? selLength_ : 1;
    text_ = String(text_).remove(selStart_, n);
    selLength_ = 0;
    pushCaretToPeer();
    Change();
}

// KeyPress may swallow or rewrite the key; only a key left non-null is inserted.
void TCustomNumberEdit::TypeKey(QChar key) {
    KeyPress(key);
    if (!key.isNull()) insertChar(key);
}

// KeyDown runs first, so Delete has already stepped over a separator when the character is
// removed.
void TCustomNumberEdit::PressKey(uint16_t key, TShiftState shift) {
    KeyDown(key, shift);
    if (key == VK_DELETE && !readOnly_) deleteForward();
}

// ---------------------------------------------------------------- errors

void TCustomNumberEdit::beep() const {
    // Without an application object there is no beep.
    if (qApp) QApplication::beep();
}

// Beeps only when BeepOnError is set, then shows a modal error dialog.
void TCustomNumberEdit::mostraErro(const String& msg) {
    if (BeepOnError) beep();
    MessageDlg(msg, mtError, mbOK, 0);
}

// ---------------------------------------------------------------- publishing

namespace {

using namespace ui::published;
using classes::RegisterProperty;

// The value names the published NumericFormat property offers.
const QStringList& numericFormatNames() {
    static const QStringList n{QStringLiteral("nfPercent"), QStringLiteral("nfComma"), QStringLiteral("nfCurrency"),
                               QStringLiteral("nfGeneral")};
    return n;
}

// Adapts a double getter and setter to a Variant-based property of kind tkFloat, published with
// type name "Extended".
template <class C>
TPropInfo Float(const String& name, std::function<double(const C&)> get, std::function<void(C&, double)> set) {
    return Prop<C>(
        name, classes::tkFloat, QStringLiteral("Extended"), [get](const C& c) { return Variant(get(c)); },
        [set](C& c, const Variant& v) { set(c, v.AsDouble()); });
}

}  // namespace

// The function-local static runs the registration once; later calls do nothing. Properties are
// registered on TNumberEdit's class info using TCustomNumberEdit's accessors.
void RegistraClassesNumedit() {
    static const bool feito = [] {
        PublishStandardProperties();
        using C = TCustomNumberEdit;
        const auto* cls = TNumberEdit::StaticClassInfo();
        PublishControl(cls);
        PublishAppearance(cls);
        PublishTabbing(cls);
        RegisterProperty(cls, Float<C>(QStringLiteral("Value"), &C::Value, &C::SetValue));
        RegisterProperty(cls, Enum<C>(QStringLiteral("NumericFormat"), QStringLiteral("TNumericFormat"),
                                      numericFormatNames(), &C::NumericFormat, &C::SetNumericFormat));
        RegisterProperty(cls, Int<C>(QStringLiteral("DecimalFigures"), &C::DecimalFigures, &C::SetDecimalFigures,
                                     QStringLiteral("Byte")));
        RegisterProperty(cls, Str<C>(QStringLiteral("CurrencySign"), &C::CurrencySign, &C::SetCurrencySign));
        RegisterProperty(cls, Char<C>(QStringLiteral("ThousandSeparator"), &C::ThousandSeparator,
                                      &C::SetThousandSeparator));
        RegisterProperty(cls, Char<C>(QStringLiteral("Decimalseparator"), &C::Decimalseparator,
                                      &C::SetDecimalseparator));
        RegisterProperty(cls, Bool<C>(QStringLiteral("RoundNumber"), &C::RoundNumber, &C::SetRoundNumber));
        RegisterProperty(cls, Bool<C>(QStringLiteral("ParenthesisForMinus"), &C::ParenthesisForMinus,
                                      &C::SetParenthesisForMinus));
        RegisterProperty(cls, Color<C>(QStringLiteral("PositiveColor"), &C::PositiveColor, &C::SetPositiveColor));
        RegisterProperty(cls, Color<C>(QStringLiteral("NegativeColor"), &C::NegativeColor, &C::SetNegativeColor));
        RegisterProperty(cls, Float<C>(QStringLiteral("MinimumAllowedValue"), &C::MinimumAllowedValue,
                                       &C::SetMinimumAllowedValue));
        RegisterProperty(cls, Float<C>(QStringLiteral("MaximumAllowedValue"), &C::MaximumAllowedValue,
                                       &C::SetMaximumAllowedValue));
        RegisterProperty(cls, Str<C>(QStringLiteral("OutOfRangeErrorMessage"), &C::OutOfRangeErrorMessage));
        // Pairs a published name with a bool member pointer, for properties registered without a
        // setter method.
        struct B {
            const char* name;
            bool C::*field;
        };
        for (const B& b : {B{"ShowRangeError", &C::ShowRangeError}, B{"BeepOnError", &C::BeepOnError},
                           B{"ActOnEnter", &C::ActOnEnter}, B{"AllowNegativeNumber", &C::AllowNegativeNumber},
                           B{"LockDecimalFigures", &C::LockDecimalFigures},
                           B{"ForceLimitedDecimals", &C::ForceLimitedDecimals}, B{"AutoSelect", &C::AutoSelect},
                           B{"Autosize", &C::Autosize}, B{"Ctl3D", &C::Ctl3D},
                           B{"HideSelection", &C::HideSelection}}) {
            RegisterProperty(cls, Bool<C>(QString::fromLatin1(b.name), b.field));
        }
        RegisterProperty(cls, Enum<C>(QStringLiteral("Alignment"), QStringLiteral("TAlignment"), AlignmentNames(),
                                      &C::Alignment, &C::SetAlignment));
        RegisterProperty(cls, Enum<C>(QStringLiteral("BorderStyle"), QStringLiteral("TBorderStyle"),
                                      QStringList{QStringLiteral("bsNone"), QStringLiteral("bsSingle")},
                                      &C::BorderStyle));
        RegisterProperty(cls, Bool<C>(QStringLiteral("ReadOnly"), &C::ReadOnly, &C::SetReadOnly));
        RegisterProperty(cls, Int<C>(QStringLiteral("MaxLength"), &C::MaxLength));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnChange"), QStringLiteral("TNotifyEvent"), &C::OnChange));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnKeyDown"), QStringLiteral("TKeyEvent"), &C::OnKeyDown));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnKeyUp"), QStringLiteral("TKeyEvent"), &C::OnKeyUp));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnKeyPress"), QStringLiteral("TKeyPressEvent"), &C::OnKeyPress));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnEnter"), QStringLiteral("TNotifyEvent"), &C::OnEnter));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnExit"), QStringLiteral("TNotifyEvent"), &C::OnExit));
        classes::RegisterComponentClass<TNumberEdit>();
        return true;
    }();
    (void)feito;
}
