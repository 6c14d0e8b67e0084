/*
 * Builds a line edit with an arrow button at its right end that runs the virtual Procura, and an
 * event filter that turns double clicks into DblClick and the paste shortcut into
 * PasteFromClipboard. The lookup combo on top of it opens, from DropDown, a popup QTableWidget
 * under the edit that holds every row of the lookup dataset, one column per Selected entry.
 * DropDown saves the current text and sets listVisible_. Escolhe moves the dataset to the chosen
 * row and calls CloseUp(true), which takes LookupField's text. Escape, Enter with no current row,
 * or the popup hiding call CloseUp(false). CloseUp then sets modificado_ by comparing the text
 * with the one saved when the list opened.
 */
#include "DropDown.h"

#include "data/DB.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>

namespace infopower {

using namespace ui;

namespace {

// Double clicks and the paste keys of the peer, routed to the control.
class FiltroCombo : public QObject {
public:
    FiltroCombo(QObject* pai, TwwDBCustomCombo* c) : QObject(pai), c_(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick) {
            RunGuarded(c_, [this] { c_->DblClick(); });
            // Returning true consumes the double click, so QLineEdit's own word selection does not
            // also run.
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) {
            RunGuarded(c_, [this] { c_->PasteFromClipboard(); });
            // Consumed, so the edit's built-in paste does not also insert the clipboard;
            // PasteFromClipboard replaces the whole text instead, and does nothing while ReadOnly.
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

void TwwDBCustomCombo::PasteFromClipboard() {
    if (ReadOnly) return;
    SetText(QApplication::clipboard()->text());
}

// Triggers the peer's first action, which is the arrow added in CreatePeer, so its connected
// handler runs; without a peer or an action, Procura is called directly.
void TwwDBCustomCombo::ClicaBotao() {
    if (auto* e = qobject_cast<QLineEdit*>(peerOrNull()))
        if (auto acoes = e->actions(); !acoes.isEmpty()) {
            acoes.first()->trigger();
            return;
        }
    RunGuarded(this, [this] { Procura(); });
}

QWidget* TwwDBCustomCombo::CreatePeer(QWidget* parentWidget) {
    auto* e = qobject_cast<QLineEdit*>(TEdit::CreatePeer(parentWidget));
    // The arrow is the line edit's first action, and ClicaBotao relies on that order.
    QAction* botao = e->addAction(e->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    QObject::connect(botao, &QAction::triggered, e, [this] { RunGuarded(this, [this] { Procura(); }); });
    // The filter is parented to the edit, so it is deleted together with it.
    e->installEventFilter(new FiltroCombo(e, this));
    return e;
}

// ---------------------------------------------------------------- TwwDBLookupCombo

TwwDBLookupCombo::TwwDBLookupCombo(TComponent* AOwner) : TwwDBCustomCombo(AOwner) {}

TwwDBLookupCombo::~TwwDBLookupCombo() {
    listVisible_ = false;  // the list going away is no choice
    // lista_ is a QPointer: it reads null once the popup has deleted itself on close
    // (WA_DeleteOnClose), and deleting null does nothing.
    delete lista_.data();
}

namespace {

// The open list: keys and the list hiding itself are the combo's.
class FiltroLista : public QObject {
public:
    FiltroLista(QObject* pai, TwwDBLookupCombo* c) : QObject(pai), c_(c) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* t = qobject_cast<QTableWidget*>(o);
        if (e->type() == QEvent::KeyPress && t) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                const int linha = t->currentRow();
                // A table row counted from 0 becomes Escolhe's 1-based number; with no current
                // row, Enter closes the list without a choice.
                RunGuarded(c_, [&] { linha >= 0 ? c_->Escolhe(linha + 1) : c_->CloseUp(false); });
                return true;
            }
            if (k == Qt::Key_Escape) {
                RunGuarded(c_, [this] { c_->CloseUp(false); });
                return true;
            }
        }
        // Closed by a click elsewhere: no choice.
        if (e->type() == QEvent::Hide && c_->ListVisible() && c_->ListWindow() == o)
            RunGuarded(c_, [this] { c_->CloseUp(false); });
        // Other events, and a Hide after it has been handled, still go on to the table.
        return false;
    }

private:
    TwwDBLookupCombo* c_;
};

}  // namespace

QWidget* TwwDBLookupCombo::ListWindow() const { return lista_.data(); }

void TwwDBLookupCombo::DropDown() {
    listVisible_ = true;
    // CloseUp recomputes modificado_; textoAoAbrir_ is the text it compares against.
    modificado_ = false;
    textoAoAbrir_ = Text();
    mostraLista();
}

void TwwDBLookupCombo::mostraLista() {
    QWidget* edit = peerOrNull();
    // No list is built without a shown edit or an open lookup dataset; listVisible_ stays true in
    // that case, so the next CloseUp still runs.
    if (!edit || !edit->isVisible() || !lookupTable_ || !lookupTable_->Active()) return;
    struct Coluna {
        data::TField* Campo;
        int Largura;
        String Titulo;
    };
    std::vector<Coluna> colunas;
    // Each entry is split on tabs; a missing width or title falls back to the field's DisplayWidth
    // or DisplayLabel, and unknown fields are skipped.
    const QStringList linhas = Selected.isEmpty() ? QStringList{LookupField} : Selected;
    for (const String& l : linhas) {
        const QStringList partes = l.split(QLatin1Char('\t'));
        data::TField* f = lookupTable_->FindField(partes.value(0));
        if (!f) continue;
        bool ok = false;
        const int largura = partes.value(1).toInt(&ok);
        colunas.push_back({f, ok ? largura : f->DisplayWidth(), partes.size() > 2 ? partes[2] : f->DisplayLabel()});
    }
    if (colunas.empty()) return;
    auto* t = new QTableWidget(0, int(colunas.size()), nullptr);
    t->setWindowFlags(Qt::Popup);
    t->setAttribute(Qt::WA_DeleteOnClose);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setShowGrid(true);
    t->verticalHeader()->hide();
    t->setFont(edit->font());
    const QFontMetrics fm(edit->font());
    QStringList titulos;
    for (int c = 0; c < int(colunas.size()); ++c) {
        titulos << colunas[c].Titulo;
        // The width counts in '0' characters: with '0' 7 pixels wide and a width of 10 that is 70
        // pixels, or the title's width if larger, plus 8 for margins.
        t->setColumnWidth(c, std::max(fm.horizontalAdvance(QLatin1Char('0')) * colunas[c].Largura,
                                      fm.horizontalAdvance(colunas[c].Titulo)) + 8);
    }
    t->setHorizontalHeaderLabels(titulos);
    // Every row, the table left on the row it stood on.
    const int atual = lookupTable_->RecNo();
    // Bound controls are kept from repainting on every Next; on a failure they are enabled again
    // and the half-built table is deleted before the exception is rethrown.
    lookupTable_->DisableControls();
    try {
        lookupTable_->First();
        while (!lookupTable_->Eof()) {
            const int r = t->rowCount();
            t->insertRow(r);
            for (int c = 0; c < int(colunas.size()); ++c) t->setItem(r, c, new QTableWidgetItem(colunas[c].Campo->DisplayText()));
            lookupTable_->Next();
        }
        if (atual > 0) lookupTable_->SetRecNo(atual);
    } catch (...) {
        lookupTable_->EnableControls();
        delete t;
        throw;
    }
    lookupTable_->EnableControls();
    // Table row r holds record r+1 because filling began at First, so RecNo 4 marks row 3.
    if (atual > 0 && atual <= t->rowCount()) t->setCurrentCell(atual - 1, 0);
    for (int r = 0; r < t->rowCount(); ++r) t->setRowHeight(r, fm.height() + 4);
    QObject::connect(t, &QTableWidget::cellClicked, t, [this](int linha, int) {
        RunGuarded(this, [&] { Escolhe(linha + 1); });
    });
    t->installEventFilter(new FiltroLista(t, this));
    int largura = 2;
    for (int c = 0; c < t->columnCount(); ++c) largura += t->columnWidth(c);
    // At most 8 rows tall: a list of 20 rows shows 8 and scrolls, a list of 3 shows 3.
    const int altura = t->horizontalHeader()->sizeHint().height() + std::min(t->rowCount(), 8) * (fm.height() + 4) + 4;
    t->setGeometry(QRect(edit->mapToGlobal(QPoint(0, edit->height())), QSize(std::max(largura, edit->width()), altura)));
    // Stored only once the table is built, so ListWindow stays null for a list that was never
    // shown.
    lista_ = t;
    t->show();
    t->setFocus();
}

void TwwDBLookupCombo::fechaLista() {
    if (QWidget* t = lista_.data()) {
        // Cleared before close, so the Hide event no longer matches ListWindow and the filter does
        // not close the list a second time.
        lista_ = nullptr;
        t->close();
    }
}

void TwwDBLookupCombo::CloseUp(bool Aceito) {
    // A second close, such as the Hide that follows Escape, returns here.
    if (!listVisible_) return;
    listVisible_ = false;
    fechaLista();
    if (Aceito) SetText(TextoDaLinha());
    // Example: opened on text 'a' and a row with text 'b' chosen gives true; Escape leaves 'a' and
    // gives false.
    modificado_ = Text() != textoAoAbrir_;
}

void TwwDBLookupCombo::Escolhe(int Linha) {
    if (!lookupTable_ || !lookupTable_->Active()) return;
    lookupTable_->First();
    // Linha counts from 1: row 3 is First followed by MoveBy(2).
    lookupTable_->MoveBy(Linha - 1);
    CloseUp(true);
}

String TwwDBLookupCombo::TextoDaLinha() const {
    // Empty when the dataset is closed, is empty, or has no LookupField.
    if (!lookupTable_ || !lookupTable_->Active() || lookupTable_->IsEmpty()) return String();
    data::TField* f = lookupTable_->FindField(LookupField);
    return f ? f->Text() : String();
}

// The search runs before the base Change, so Change handlers see the dataset already positioned.
void TwwDBLookupCombo::Change() {
    // Incremental search: the first row whose text starts with what was typed.
    if (lookupTable_ && lookupTable_->Active() && !Text().isEmpty() && !LookupField.isEmpty() &&
        lookupTable_->FindField(LookupField))
        lookupTable_->Locate(LookupField, rtl::Variant(Text()), data::loCaseInsensitive | data::loPartialKey);
    TwwDBCustomCombo::Change();
}

}  // namespace infopower
