/*
 * Combo edit controls built on a line edit. CreatePeer adds a trailing arrow button that runs
 * Procura, and installs a filter that sends the peer's double clicks and paste keys to DblClick
 * and PasteFromClipboard. The lookup combo keeps list state across three steps: DropDown marks the
 * list open and remembers the text, Escolhe moves the lookup table to a row, and CloseUp copies
 * that row's LookupField text and records whether it differs from the text at opening. While the
 * user types, Change moves the lookup table to the first row that matches.
 */
#include "DropDown.h"

#include "data/DB.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

namespace ui {

namespace {

// Double clicks and the paste keys of the peer, routed to the control.
class FiltroCombo : public QObject {
public:
    FiltroCombo(QObject* pai, TwwDBCustomCombo* c) : QObject(pai), c_(c) {}
    // Returning true consumes the event, so the line edit never sees the double click or its own
    // paste key. Paste then goes only through PasteFromClipboard, which respects ReadOnly.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick) {
            RunGuarded(c_, [this] { c_->DblClick(); });
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) {
            RunGuarded(c_, [this] { c_->PasteFromClipboard(); });
            return true;
        }
        return false;
    }

private:
    TwwDBCustomCombo* c_;
};

}  // namespace

TwwDBCustomCombo::TwwDBCustomCombo(TComponent* AOwner) : TEdit(AOwner) {}

void TwwDBCustomCombo::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

// Pasting into a read-only combo does nothing. Otherwise the whole text is replaced by the
// clipboard text rather than inserted at the cursor.
void TwwDBCustomCombo::PasteFromClipboard() {
    if (ReadOnly) return;
    SetText(QApplication::clipboard()->text());
}

// Fires the peer's first action, which is the arrow added in CreatePeer when the edit had no
// earlier actions, so a click from code follows the same path as a mouse click. With no peer or no
// actions it calls Procura directly.
void TwwDBCustomCombo::ClicaBotao() {
    if (auto* e = qobject_cast<QLineEdit*>(peerOrNull()))
        if (auto acoes = e->actions(); !acoes.isEmpty()) {
            acoes.first()->trigger();
            return;
        }
    RunGuarded(this, [this] { Procura(); });
}

QWidget* TwwDBCustomCombo::CreatePeer(QWidget* parentWidget) {
    // Expects TEdit's peer to be a QLineEdit, because addAction and installEventFilter are called
    // on it directly.
    auto* e = qobject_cast<QLineEdit*>(TEdit::CreatePeer(parentWidget));
    QAction* botao = e->addAction(e->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    QObject::connect(botao, &QAction::triggered, e, [this] { RunGuarded(this, [this] { Procura(); }); });
    // The filter is parented to the line edit, so Qt deletes it together with the peer.
    e->installEventFilter(new FiltroCombo(e, this));
    return e;
}

// ---------------------------------------------------------------- TwwDBLookupCombo

TwwDBLookupCombo::TwwDBLookupCombo(TComponent* AOwner) : TwwDBCustomCombo(AOwner) {}

// Clears modificado_ and stores the current text so that CloseUp can tell whether closing the list
// changed anything.
void TwwDBLookupCombo::DropDown() {
    listVisible_ = true;
    modificado_ = false;
    textoAoAbrir_ = Text();
}

// Does nothing unless DropDown opened the list, so a repeated close leaves the text and
// modificado_ alone. For example, "ABC" at opening with an accepted row reading "ABD" gives
// modificado_ true, and a cancel with no typing gives false.
void TwwDBLookupCombo::CloseUp(bool Aceito) {
    if (!listVisible_) return;
    listVisible_ = false;
    if (Aceito) SetText(TextoDaLinha());
    modificado_ = Text() != textoAoAbrir_;
}

// Linha counts from 1: row 1 stays on First, and row 3 moves two records forward. Without an
// active table the list stays open and the text is left unchanged.
void TwwDBLookupCombo::Escolhe(int Linha) {
    if (!lookupTable_ || !lookupTable_->Active()) return;
    lookupTable_->First();
    lookupTable_->MoveBy(Linha - 1);
    CloseUp(true);
}

// Gives an empty string when there is no table, when it is inactive or empty, or when LookupField
// names no field.
String TwwDBLookupCombo::TextoDaLinha() const {
    if (!lookupTable_ || !lookupTable_->Active() || lookupTable_->IsEmpty()) return String();
    data::TField* f = lookupTable_->FindField(LookupField);
    return f ? f->Text() : String();
}

// With loPartialKey and loCaseInsensitive, typing "ab" stops on a row whose field reads "ABC". The
// base Change runs afterwards, so its handlers already see the table on the located row.
void TwwDBLookupCombo::Change() {
    // Incremental search: the first row whose text starts with what was typed.
    if (lookupTable_ && lookupTable_->Active() && !Text().isEmpty() && !LookupField.isEmpty() &&
        lookupTable_->FindField(LookupField))
        lookupTable_->Locate(LookupField, rtl::Variant(Text()), data::loCaseInsensitive | data::loPartialKey);
    TwwDBCustomCombo::Change();
}

}  // namespace ui
