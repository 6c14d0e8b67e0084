/*
 * Builds the Qt peers of the combo box, the status bar and the paint box. The combo box keeps its
 * items and text in items_ and text_, and UpdatePeer pushes them into a QComboBox. The user's
 * picks come back through Select or Escolhe, while atualizando_ drops the signals the peer fires
 * during that push. The status bar and paint box paint from their control's state on each paint
 * event, so the setters only repaint.
 */
#include "ComCtrls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

namespace ui {

// ---------------------------------------------------------------- TComboBox

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 145, 21);
    SetColor(clWindow);
    SetTabStop(true);
}

void TComboBox::SetItems(const QStringList& items) {
    items_ = items;
    // Sorting ignores case, so an item's index may differ from its place in the list that was
    // given.
    if (Sorted) items_.sort(Qt::CaseInsensitive);
    UpdatePeer();
}

void TComboBox::SetText(const String& t) {
    text_ = t;
    UpdatePeer();
}

void TComboBox::SetItemIndex(int i) { SetText(i >= 0 && i < items_.size() ? items_.at(i) : String()); }

void TComboBox::AddItem(const String& item) {
    items_ << item;
    if (Sorted) items_.sort(Qt::CaseInsensitive);
    UpdatePeer();
}

void TComboBox::DeleteItem(int i) {
    if (i < 0 || i >= items_.size()) return;
    items_.removeAt(i);
    // A drop-down list can show only an item, so a text that no longer matches any item is
    // cleared; an editable box keeps it.
    if (Style == csDropDownList && !items_.contains(text_)) text_.clear();
    UpdatePeer();
}

void TComboBox::Select(int i) {
    SetItemIndex(i);
    // OnSelect takes the place of OnChange: Change runs only when no OnSelect is set.
    if (OnSelect) OnSelect(this);
    else Change();
}

void TComboBox::Escolhe(const String& t) {
    text_ = t;
    UpdatePeer();
    Change();
}

void TComboBox::Change() {
    if (OnChange) OnChange(this);
}

QWidget* TComboBox::CreatePeer(QWidget* parentWidget) {
    auto* c = new QComboBox(parentWidget);
    c->setEditable(Style == csDropDown);
    c->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(c, &QComboBox::activated, c, [this, c](int i) {
        if (atualizando_) return;
        RunGuarded(this, [&] {
            // When the peer's entry at i still matches items_ at i, it is a pick from the list and
            // goes to Select. Otherwise only its text is taken, through Escolhe.
            if (i >= 0 && i < items_.size() && c->itemText(i) == items_.at(i)) Select(i);
            else Escolhe(c->itemText(i));
        });
    });
    // Only an editable box has a line edit, and pressing Return there commits the typed text.
    if (c->lineEdit())
        QObject::connect(c->lineEdit(), &QLineEdit::returnPressed, c, [this, c] {
            RunGuarded(this, [&] { Escolhe(c->currentText()); });
        });
    return c;
}

void TComboBox::UpdatePeer() {
    TWinControl::UpdatePeer();
    if (auto* c = qobject_cast<QComboBox*>(peerOrNull())) {
        atualizando_ = true;
        QStringList atuais;
        for (int i = 0; i < c->count(); ++i) atuais << c->itemText(i);
        // An unchanged list is not cleared and refilled, since clearing would also reset the
        // current entry.
        if (atuais != items_) {
            c->clear();
            c->addItems(items_);
        }
        // A DropDownCount of zero or less still shows one row.
        c->setMaxVisibleItems(std::max(1, DropDownCount));
        // A text that is not an item gives index -1, which leaves no current entry.
        if (Style == csDropDownList) c->setCurrentIndex(static_cast<int>(items_.indexOf(text_)));
        else c->setCurrentText(text_);
        atualizando_ = false;
    }
}

// ---------------------------------------------------------------- TStatusBar

namespace {

class BarraStatus : public QWidget {
public:
    BarraStatus(QWidget* parent, TStatusBar* bar) : QWidget(parent), bar_(bar) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (bar_->SimplePanel()) {
            p.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, bar_->SimpleText());
            return;
        }
        int x = 0;
        for (int i = 0; i < bar_->PanelCount(); ++i) {
            const TStatusPanel& pn = bar_->Panel(i);
            // The last panel stretches to the bar's right edge but never gets narrower than its
            // own Width. For example, panels of 50 and 80 on a bar 200 wide give the second panel
            // 150.
            const int w = i == bar_->PanelCount() - 1 ? std::max(pn.Width, width() - x) : pn.Width;
            const QRect r(x + 1, 2, w - 3, height() - 4);
            p.setPen(palette().mid().color());
            p.drawRect(r);
            if (pn.OwnerDraw) {
                // An owner-drawn panel with no OnDrawPanel shows only its border.
                if (bar_->OnDrawPanel) bar_->OnDrawPanel(bar_, i, p, r.adjusted(1, 1, 0, 0));
            } else {
                p.setPen(palette().windowText().color());
                p.drawText(r.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, pn.Text);
            }
            x += w;
        }
    }

private:
    TStatusBar* bar_;
};

class CaixaPintura : public QWidget {
public:
    CaixaPintura(QWidget* parent, TPaintBox* box) : QWidget(parent), box_(box) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (box_->OnPaint) RunGuarded(box_, [&] { box_->OnPaint(box_, p); });
    }

private:
    TPaintBox* box_;
};

}  // namespace

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
}

void TStatusBar::AddPanel(const TStatusPanel& p) {
    panels_.push_back(p);
    Repaint();
}

void TStatusBar::SetPanelText(int i, const String& t) {
    // Panel uses at(), so an index out of range throws; an unchanged text skips the repaint.
    if (Panel(i).Text == t) return;
    Panel(i).Text = t;
    Repaint();
}

void TStatusBar::SetSimplePanel(bool v) {
    simplePanel_ = v;
    Repaint();
}

void TStatusBar::SetSimpleText(const String& t) {
    simpleText_ = t;
    Repaint();
}

QWidget* TStatusBar::CreatePeer(QWidget* parentWidget) { return new BarraStatus(parentWidget, this); }

// ---------------------------------------------------------------- TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 105, 105); }

QWidget* TPaintBox::CreatePeer(QWidget* parentWidget) { return new CaixaPintura(parentWidget, this); }

}  // namespace ui
