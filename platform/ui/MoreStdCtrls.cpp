/*
 * Wraps a Qt plain-text edit, list widget, check box and tab widget as controls whose state is
 * kept in fields and copied to the peer by UpdatePeer. Peer signals come back through the same
 * setters, and comparisons or signal blockers stop that round trip from looping. TMinMax works on
 * its owner form's window once the owner has one.
 */
#include "MoreStdCtrls.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace ui {

// ---------------------------------------------------------------- TCustomMemo

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
    SetBounds(0, 0, 185, 89);
    SetColor(clWindow);
    SetTabStop(true);
}

void TCustomMemo::SetText(const String& t) {
    // Equal text returns at once, so OnChange is not raised and the peer's textChanged cannot loop
    // back here.
    if (t == text_) return;
    text_ = t;
    // The peer is rewritten only when its text differs, so text that came from the peer is not
    // written back.
    if (auto* e = qobject_cast<QPlainTextEdit*>(peerOrNull()); e && e->toPlainText() != t) e->setPlainText(t);
    Change();
}

void TCustomMemo::Change() {
    if (OnChange) OnChange(this);
}

QWidget* TCustomMemo::CreatePeer(QWidget* parentWidget) {
    auto* e = new QPlainTextEdit(parentWidget);
    e->setPlainText(text_);
    // Typing in the peer reaches SetText, and through it Change and OnChange.
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [this, e] {
        RunGuarded(this, [&] { SetText(e->toPlainText()); });
    });
    return e;
}

void TCustomMemo::UpdatePeer() {
    TCustomEdit::UpdatePeer();
    UseColorForTextArea();
    if (auto* e = qobject_cast<QPlainTextEdit*>(peerOrNull())) {
        e->setReadOnly(ReadOnly);
        e->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }
}

// ---------------------------------------------------------------- TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 121, 97);
    SetColor(clWindow);
    SetTabStop(true);
}

void TCustomListBox::SetItems(const QStringList& items) {
    items_ = items;
    // A shorter list drops a selection that no longer fits: index 3 with two items becomes -1.
    if (itemIndex_ >= items_.size()) itemIndex_ = -1;
    UpdatePeer();
}

void TCustomListBox::SetItemIndex(int i) {
    // Any index outside the list, such as -2 or the item count, is stored as -1.
    itemIndex_ = i >= 0 && i < items_.size() ? i : -1;
    UpdatePeer();
}

void TCustomListBox::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TCustomListBox::DoExit() {
    if (OnExit) OnExit(this);
}

QWidget* TCustomListBox::CreatePeer(QWidget* parentWidget) {
    auto* l = new QListWidget(parentWidget);
    QObject::connect(l, &QListWidget::currentRowChanged, l, [this](int row) {
        // A row that already equals itemIndex_ does not raise Click.
        if (row != itemIndex_) RunGuarded(this, [&] {
                itemIndex_ = row;
                Click();
            });
    });
    return l;
}

void TCustomListBox::UpdatePeer() {
    TWinControl::UpdatePeer();
    UseColorForTextArea();
    if (auto* l = qobject_cast<QListWidget*>(peerOrNull())) {
        QStringList shown;
        for (int i = 0; i < l->count(); ++i) shown << l->item(i)->text();
        // The list is rebuilt only when its texts differ; signals are blocked so that clearing and
        // refilling do not reach the row handler and overwrite itemIndex_.
        if (shown != items_) {
            const QSignalBlocker block(l);
            l->clear();
            l->addItems(items_);
        }
        if (l->currentRow() != itemIndex_) {
            const QSignalBlocker block(l);
            l->setCurrentRow(itemIndex_);
        }
    }
}

void TCustomListBox::PeerCreated() {
    TWinControl::PeerCreated();
    TInputHooks h;
    h.Enter = [this] { DoEnter(); };
    h.Exit = [this] { DoExit(); };
    InstallInputHooks(peerOrNull(), std::move(h));
}

// ---------------------------------------------------------------- TCustomCheckBox

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

void TCustomCheckBox::SetState(TCheckBoxState s) {
    // An out-of-range value or the current state changes nothing and raises no OnClick.
    if (s < cbUnchecked || s > cbGrayed || s == state_) return;
    state_ = s;
    UpdatePeer();
    // The base Click is called, since this class's Click would move on to the next state.
    TWinControl::Click();
}

void TCustomCheckBox::Click() {
    if (!Enabled()) return;
    switch (state_) {
    case cbUnchecked: SetState(cbChecked); break;
    // Clicks cycle unchecked, checked, grayed (only with AllowGrayed), then unchecked again.
    case cbChecked: SetState(AllowGrayed ? cbGrayed : cbUnchecked); break;
    default: SetState(cbUnchecked); break;
    }
}

void TCustomCheckBox::DoEnter() {
    if (OnEnter) OnEnter(this);
}

QWidget* TCustomCheckBox::CreatePeer(QWidget* parentWidget) {
    auto* c = new QCheckBox(parentWidget);
    // The box has already changed itself; Click works out the next state from state_ and
    // UpdatePeer sets the box to it.
    QObject::connect(c, &QCheckBox::clicked, c, [this] { RunGuarded(this, [&] { Click(); }); });
    return c;
}

void TCustomCheckBox::UpdatePeer() {
    TWinControl::UpdatePeer();
    if (auto* c = qobject_cast<QCheckBox*>(peerOrNull())) {
        c->setText(Caption());
        // A grayed state keeps the box three-state even without AllowGrayed, so it can still be
        // drawn partly checked.
        c->setTristate(AllowGrayed || state_ == cbGrayed);
        c->setCheckState(state_ == cbChecked ? Qt::Checked : state_ == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
        // Left justification puts the caption on the left of the box by reversing the layout.
        c->setLayoutDirection(Alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
    }
}

void TCustomCheckBox::PeerCreated() {
    TWinControl::PeerCreated();
    TInputHooks h;
    h.Enter = [this] { DoEnter(); };
    InstallInputHooks(peerOrNull(), std::move(h));
}

// ---------------------------------------------------------------- TExtPageControl

void TExtPageControl::SetTabPosition(TTabPosition p) {
    tabPosition_ = p;
    UpdatePeer();
}

void TExtPageControl::UpdatePeer() {
    TPageControl::UpdatePeer();
    if (auto* tw = qobject_cast<QTabWidget*>(peerOrNull())) {
        // Indexed in TTabPosition order, so tpTop gives North and tpRight gives East.
        static const QTabWidget::TabPosition positions[] = {QTabWidget::North, QTabWidget::South, QTabWidget::West,
                                                             QTabWidget::East};
        tw->setTabPosition(positions[tabPosition_]);
    }
}

// ---------------------------------------------------------------- TMinMax

QSize TMinMax::Limit(const QSize& wanted) const {
    if (!Enabled) return wanted;
    // With MinWidth 200 and MaxWidth 300, a wanted width of 150 gives 200 and one of 400 gives
    // 300; when the minimum exceeds the maximum, the maximum wins.
    int w = std::max(wanted.width(), MinWidth), h = std::max(wanted.height(), MinHeight);
    if (MaxWidth > 0) w = std::min(w, MaxWidth);
    if (MaxHeight > 0) h = std::min(h, MaxHeight);
    return QSize(w, h);
}

void TMinMax::Loaded() {
    TComponent::Loaded();
    Apply();
}

void TMinMax::Apply() {
    auto* form = dynamic_cast<TWinControl*>(Owner());
    // Nothing happens until the owner is a TWinControl with a window; Loaded calls this once the
    // owner's streaming is done.
    if (!form || !Enabled || !form->HandleAllocated()) return;
    QWidget* w = form->Handle();
    w->setMinimumSize(MinWidth, MinHeight);
    // A zero maximum becomes Qt's largest widget size, so that side has no limit.
    w->setMaximumSize(MaxWidth > 0 ? MaxWidth : QWIDGETSIZE_MAX, MaxHeight > 0 ? MaxHeight : QWIDGETSIZE_MAX);
}

}  // namespace ui
