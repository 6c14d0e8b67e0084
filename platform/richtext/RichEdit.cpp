/*
 * Keeps a rich edit's text in a QTextDocument the control owns, so text, selection and formats
 * work with or without a window. When a window is created, a QTextEdit subclass is given that same
 * document and the selection saved so far. From then on, Cursor and SetCursor read and write the
 * window's cursor instead of the saved one. The attribute classes read formats through Cursor and
 * write them through the edit's mergeFormat or SetCursor. Loading, saving and plain text go
 * through the RTF functions, and every event handler runs inside RunGuarded.
 */
#include "RichEdit.h"

#include "Rtf.h"
#include "rtl/SysUtils.h"
#include "ui/Menus.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace richtext {

using namespace ui;

namespace {

// The window of a TCustomRichEdit: it sends its context menu, double-click and clipboard keys on
// to the edit, and changes how Enter behaves.
class RichPeer : public QTextEdit {
public:
    RichPeer(QWidget* parent, TCustomRichEdit* edit) : QTextEdit(parent), edit_(edit) {}

protected:
    void contextMenuEvent(QContextMenuEvent* e) override {
        RunGuarded(edit_, [&] { edit_->ContextPopup(e->globalPos()); });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTextEdit::mouseDoubleClickEvent(e);
        RunGuarded(edit_, [&] { edit_->DblClick(); });
    }
    void keyPressEvent(QKeyEvent* e) override {
        // The hooks run before QTextEdit acts on the key, so a handler can prepare the edit before
        // the cut or paste happens.
        if (e == QKeySequence::Cut) RunGuarded(edit_, [&] { edit_->BeforeCut(); });
        else if (e == QKeySequence::Paste) RunGuarded(edit_, [&] { edit_->BeforePaste(); });
        QTextCursor c = textCursor();
        if (!c.hasSelection()) {
            // With no selection, the typing format loses the reader-only markers FormatoDoDigitado
            // clears, so new text does not carry them.
            const QTextCharFormat atual = c.charFormat(), digitado = FormatoDoDigitado(atual);
            if (digitado != atual) setCurrentCharFormat(digitado);
        }
        // Enter on an empty paragraph outside a list makes a new line in its
        // formats; Qt would only drop them there and make no line. In a list
        // item the new item takes the item's formats and the item keeps its
        // space after, which Qt takes away: items alike stay one list when saved.
        const bool vazio = c.block().length() == 1;
        // This is true for an empty paragraph outside a list, or a non-empty list item; an empty
        // list item and a non-empty plain paragraph go to Qt.
        if (e == QKeySequence::InsertParagraphSeparator && !isReadOnly() && !c.hasSelection() &&
            vazio == !c.currentList()) {
            // The cursor is fetched again because setCurrentCharFormat above may have changed its
            // character format.
            c = textCursor();
            c.insertBlock(c.blockFormat(), c.charFormat());
            setTextCursor(c);
            ensureCursorVisible();
            return;
        }
        QTextEdit::keyPressEvent(e);
    }

private:
    TCustomRichEdit* edit_;
};

// Conversion is left to ColorToQColor; CorDe below is the reverse, packing the colour as red |
// green << 8 | blue << 16.
QColor CorQt(TColor c) { return ColorToQColor(c); }

// Example: QColor(255, 128, 0) becomes 0x0080FF, with red in the low byte.
TColor CorDe(const QColor& q) {
    return static_cast<TColor>(q.red() | (q.green() << 8) | (q.blue() << 16));
}

}  // namespace

// ---------------------------------------------------------------- attributes

String TTextAttributes::Name() const {
    // A format naming no family falls back to the document's default font.
    const QTextCharFormat f = edit_->Cursor().charFormat();
    const QStringList fams = f.fontFamilies().toStringList();
    return fams.isEmpty() ? edit_->Document().defaultFont().family() : fams.first();
}

void TTextAttributes::SetName(const String& v) {
    QTextCharFormat f;
    f.setFontFamilies({v});
    edit_->mergeFormat(f);
}

int TTextAttributes::Size() const {
    const double p = edit_->Cursor().charFormat().fontPointSize();
    // A point size of 0 means none was set, so the default size is used; 10.5 rounds to 11.
    return p > 0 ? qRound(p) : edit_->Document().defaultFont().pointSize();
}

void TTextAttributes::SetSize(int v) {
    QTextCharFormat f;
    f.setFontPointSize(v);
    edit_->mergeFormat(f);
}

TFontStyles TTextAttributes::Style() const {
    const QTextCharFormat f = edit_->Cursor().charFormat();
    TFontStyles s = 0;
    if (f.fontWeight() >= QFont::DemiBold) s |= fsBold;
    if (f.fontItalic()) s |= fsItalic;
    if (f.fontUnderline()) s |= fsUnderline;
    if (f.fontStrikeOut()) s |= fsStrikeOut;
    return s;
}

void TTextAttributes::SetStyle(TFontStyles v) {
    QTextCharFormat f;
    // All four properties are set, so any style missing from v is turned off, not left as it was.
    f.setFontWeight(v & fsBold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(v & fsItalic);
    f.setFontUnderline(v & fsUnderline);
    f.setFontStrikeOut(v & fsStrikeOut);
    edit_->mergeFormat(f);
}

TColor TTextAttributes::Color() const {
    const QTextCharFormat f = edit_->Cursor().charFormat();
    // A format with no foreground brush reports clWindowText.
    return f.hasProperty(QTextFormat::ForegroundBrush) ? CorDe(f.foreground().color()) : clWindowText;
}

void TTextAttributes::SetColor(TColor v) {
    QTextCharFormat f;
    f.setForeground(CorQt(v));
    edit_->mergeFormat(f);
}

void TTextAttributes::Assign(const TFont& font) {
    QTextCharFormat f;
    f.setFontFamilies({font.Name});
    f.setFontPointSize(font.Size());
    f.setFontWeight(font.Style & fsBold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.Style & fsItalic);
    f.setFontUnderline(font.Style & fsUnderline);
    f.setFontStrikeOut(font.Style & fsStrikeOut);
    f.setForeground(CorQt(font.Color));
    edit_->mergeFormat(f);
}

void TTextAttributes::AssignTo(TFont& f) const {
    f.Name = Name();
    // Points become a negative pixel height at 96 dpi, rounded: size 10 gives -(960 + 36) / 72 =
    // -13.
    f.Height = -(Size() * 96 + 36) / 72;
    f.Style = Style();
    f.Color = Color();
    // OnChange fires once, after every field is set.
    if (f.OnChange) f.OnChange();
}

TAlignment TParaAttributes::Alignment() const {
    const Qt::Alignment a = edit_->Cursor().blockFormat().alignment();
    if (a & Qt::AlignHCenter) return taCenter;
    // Justified text has no TAlignment of its own here and reads as left.
    if (a & (Qt::AlignRight | Qt::AlignTrailing)) return taRightJustify;
    return taLeftJustify;
}

void TParaAttributes::SetAlignment(TAlignment a) {
    QTextCursor c = edit_->Cursor();
    QTextBlockFormat f;
    f.setAlignment(a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
    // The alignment is merged into every block the selection touches, and SetCursor writes the
    // result back.
    c.mergeBlockFormat(f);
    edit_->SetCursor(c);
}

// ---------------------------------------------------------------- the edit

TCustomRichEdit::TCustomRichEdit(classes::TComponent* AOwner)
    : TCustomEdit(AOwner),
      doc_(std::make_unique<QTextDocument>()),
      cursor_(std::make_unique<QTextCursor>(doc_.get())),
      selAttributes_(this),
      paragraph_(this) {
    SetBounds(0, 0, 185, 89);
    SetColor(clWindow);
    SetTabStop(true);
    // In points, so the RTF written carries the size the user sees.
    doc_->setDefaultFont(QFont(font_->Name, font_->Size()));
    // The document is the connection's context object, so the disconnect in the destructor removes
    // this handler.
    QObject::connect(doc_.get(), &QTextDocument::contentsChanged, doc_.get(),
                     [this] { RunGuarded(this, [this] { Change(); }); });
}

TCustomRichEdit::~TCustomRichEdit() {
    // The window gets a new document it owns before doc_ is freed, so it never holds a pointer to
    // a deleted document.
    if (auto* e = qobject_cast<QTextEdit*>(peerOrNull())) {
        QObject::disconnect(doc_.get(), nullptr, e, nullptr);
        e->setDocument(new QTextDocument(e));
    }
    QObject::disconnect(doc_.get(), nullptr, nullptr, nullptr);
    // The saved cursor is released in the body, before any member, including doc_, is destroyed.
    cursor_.reset();
}

QTextCursor TCustomRichEdit::Cursor() const {
    if (auto* e = qobject_cast<QTextEdit*>(peerOrNull())) return e->textCursor();
    return *cursor_;
}

// With a window, selection notices come from the signals connected in CreatePeer; without one,
// SelectionChange is called here.
void TCustomRichEdit::SetCursor(const QTextCursor& c) {
    if (auto* e = qobject_cast<QTextEdit*>(peerOrNull())) {
        e->setTextCursor(c);
        return;
    }
    *cursor_ = c;
    SelectionChange();
}

// With a window, mergeCurrentCharFormat is also called, so an empty selection changes the format
// of the next typed text.
void TCustomRichEdit::mergeFormat(const QTextCharFormat& f) {
    QTextCursor c = Cursor();
    c.mergeCharFormat(f);
    if (auto* e = qobject_cast<QTextEdit*>(peerOrNull())) {
        e->setTextCursor(c);
        e->mergeCurrentCharFormat(f);
    } else {
        *cursor_ = c;
    }
}

String TCustomRichEdit::Text() const {
    return doc_->toPlainText();
}

void TCustomRichEdit::SetText(const String& t) {
    TextoParaDocumento(t, *doc_);
    // TextoParaDocumento picks a wrap mode for the document, and the window must be told it too.
    quebraDoDocumento();
}

void TCustomRichEdit::LoadFromBytes(const QByteArray& data) {
    // Only bytes starting with "{\rtf" after white space are read as RTF; everything else, or
    // anything when PlainText is set, loads as UTF-8.
    if (!PlainText && PareceRtf(data)) {
        CarregaRtf(data, *doc_);  // raises before anything changes
        quebraDoDocumento();
    } else {
        SetText(QString::fromUtf8(data));
    }
}

void TCustomRichEdit::quebraDoDocumento() {
    // The window keeps its own wrap mode and would give it back to the document.
    if (auto* e = qobject_cast<QTextEdit*>(peerOrNull())) e->setWordWrapMode(doc_->defaultTextOption().wrapMode());
}

QByteArray TCustomRichEdit::SaveToBytes() const {
    return PlainText ? doc_->toPlainText().toUtf8() : DocumentoParaRtf(*doc_);
}

void TCustomRichEdit::LoadFromFile(const String& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw rtl::EInOutError(QStringLiteral("Não foi possível abrir o arquivo %1").arg(fileName));
    LoadFromBytes(f.readAll());
}

void TCustomRichEdit::SaveToFile(const String& fileName) const {
    QFile f(fileName);
    const QByteArray dados = SaveToBytes();
    // A short write counts as failure, just like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
        throw rtl::EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1").arg(fileName));
}

void TCustomRichEdit::SetReadOnly(bool v) {
    readOnly_ = v;
    // UpdatePeer passes readOnly_ on to the window.
    UpdatePeer();
}

int TCustomRichEdit::SelStart() const { return Cursor().selectionStart(); }

int TCustomRichEdit::SelLength() const {
    const QTextCursor c = Cursor();
    return c.selectionEnd() - c.selectionStart();
}

void TCustomRichEdit::SetSelStart(int v) {
    QTextCursor c = Cursor();
    // The highest valid position is characterCount() - 1, because the count includes the final
    // paragraph end: "abc" allows 0..3.
    c.setPosition(std::clamp(v, 0, doc_->characterCount() - 1));
    SetCursor(c);
}

void TCustomRichEdit::SetSelLength(int v) {
    QTextCursor c = Cursor();
    const int ini = c.selectionStart();
    // The anchor is placed at the selection start, so a negative v selects backwards from there.
    c.setPosition(ini);
    c.setPosition(std::clamp(ini + v, 0, doc_->characterCount() - 1), QTextCursor::KeepAnchor);
    SetCursor(c);
}

String TCustomRichEdit::SelText() const {
    String s = Cursor().selectedText();
    // selectedText marks paragraph ends with U+2029; they become "\n" so the result matches
    // Text().
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

void TCustomRichEdit::SetSelText(const String& t) {
    QTextCursor c = Cursor();
    c.insertText(t);
    SetCursor(c);
}

void TCustomRichEdit::SelectAll() {
    QTextCursor c(doc_.get());
    c.select(QTextCursor::Document);
    SetCursor(c);
}

void TCustomRichEdit::ClearSelection() {
    QTextCursor c = Cursor();
    c.removeSelectedText();
    SetCursor(c);
}

void TCustomRichEdit::CutToClipboard() {
    BeforeCut();
    CopyToClipboard();
    // When read-only, a cut only copies, but BeforeCut still runs.
    if (!readOnly_) ClearSelection();
}

void TCustomRichEdit::CopyToClipboard() {
    // Only plain text is copied; an empty selection leaves the clipboard as it was.
    if (SelLength() > 0) QApplication::clipboard()->setText(SelText());
}

void TCustomRichEdit::PasteFromClipboard() {
    BeforePaste();
    if (!readOnly_) SetSelText(QApplication::clipboard()->text());
}

int TCustomRichEdit::FindText(const String& SearchStr, int StartPos, int Length, TSearchTypes Options) const {
    if (SearchStr.isEmpty()) return -1;
    QTextDocument::FindFlags flags;
    if (Options & stMatchCase) flags |= QTextDocument::FindCaseSensitively;
    if (Options & stWholeWord) flags |= QTextDocument::FindWholeWords;
    // A negative StartPos searches from 0.
    const QTextCursor achado = doc_->find(SearchStr, std::max(0, StartPos), flags);
    if (achado.isNull()) return -1;
    // A negative Length means no limit. Example: StartPos 10 and Length 5 reject a match ending at
    // 16, since 16 > 15.
    if (Length >= 0 && achado.selectionEnd() > StartPos + Length) return -1;
    return achado.selectionStart();
}

void TCustomRichEdit::SetPopupMenu(TPopupMenu* m) {
    popupMenu_ = m;
    // FreeNotification makes Notification clear popupMenu_ when the menu is destroyed.
    if (m) m->FreeNotification(this);
}

void TCustomRichEdit::Notification(classes::TComponent* c, classes::TOperation op) {
    TCustomEdit::Notification(c, op);
    if (op == classes::opRemove && c == popupMenu_) popupMenu_ = nullptr;
}

void TCustomRichEdit::PrintTo(QPrinter& printer, const String& Caption) const {
    printer.setDocName(Caption);
    doc_->print(&printer);
}

void TCustomRichEdit::Print(const String& Caption) {
    // Raises before a QPrinter is created when the system lists no printers.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        throw rtl::Exception(QStringLiteral("Nenhuma impressora instalada"));
    QPrinter printer(QPrinterInfo::defaultPrinter());
    PrintTo(printer, Caption);
}

void TCustomRichEdit::Change() {
    if (OnChange) OnChange(this);
}

void TCustomRichEdit::SelectionChange() {
    if (OnSelectionChange) OnSelectionChange(this);
}

void TCustomRichEdit::ContextPopup(const QPoint& At) {
    // The OnContextPopup handler runs first, then the menu appears at the same screen point.
    if (OnContextPopup) OnContextPopup(this, At);
    if (popupMenu_) popupMenu_->Popup(At.x(), At.y());
}

void TCustomRichEdit::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

QWidget* TCustomRichEdit::CreatePeer(QWidget* parentWidget) {
    auto* e = new RichPeer(parentWidget, this);
    // The wrap mode is set before the document is attached, so the window gives back the
    // document's mode rather than its own.
    e->setWordWrapMode(doc_->defaultTextOption().wrapMode());
    e->setDocument(doc_.get());
    e->setTextCursor(*cursor_);
    // Caret moves and selection changes both raise SelectionChange; with the window as context,
    // the connections end when the window does.
    auto avisa = [this] { RunGuarded(this, [this] { SelectionChange(); }); };
    QObject::connect(e, &QTextEdit::cursorPositionChanged, e, avisa);
    QObject::connect(e, &QTextEdit::selectionChanged, e, avisa);
    return e;
}

void TCustomRichEdit::UpdatePeer() {
    TCustomEdit::UpdatePeer();
    // UseColorForTextArea runs after the base update has applied its own settings.
    UseColorForTextArea();
    if (auto* e = qobject_cast<QTextEdit*>(peerOrNull())) {
        e->setReadOnly(readOnly_);
        // Read-only still moves the caret and selects with the keys, as the original did.
        if (readOnly_)
            e->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Tab inserts a tab character only when WantTabs is set; otherwise it moves focus.
        e->setTabChangesFocus(!WantTabs);
    }
}

}  // namespace richtext
