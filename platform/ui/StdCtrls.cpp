/*
 * Builds the standard controls on Qt widgets. Each control creates its Qt peer in CreatePeer,
 * pushes its own fields into that peer in UpdatePeer, and routes Qt signals back to its own
 * methods through RunGuarded. The control's fields hold the state and the peer mirrors them, so
 * setters change the field first and then refresh the peer. Tab sheets and the page control keep a
 * two-way link in which the page control's list decides tab order and the active page. Buttons
 * reach their form through GetParentForm to set its modal result.
 */
#include "StdCtrls.h"

#include <QMenu>
#include <QPointer>
#include <algorithm>
#include "Forms.h"
#include "rtl/Clock.h"

#include <QCheckBox>
#include <algorithm>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace ui {

// Walks up the Parent chain starting at the control itself, so a form that is passed in returns
// itself; the result is nullptr when no ancestor is a form.
TCustomForm* GetParentForm(TControl* control) {
    for (TControl* c = control; c; c = c->Parent())
        if (auto* f = dynamic_cast<TCustomForm*>(c)) return f;
    return nullptr;
}

// The image of another bitmap is copied and nullptr clears the image; any other source goes to
// TPersistent::Assign.
void TBitmap::Assign(classes::TPersistent* source) {
    if (auto* b = dynamic_cast<TBitmap*>(source)) {
        Image = b->Image;
        return;
    }
    if (!source) {
        Image = QImage();
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
    SetBounds(0, 0, 65, 13);
    // The label takes its parent's colour by default.
    SetParentColor(true);
}

void TLabel::SetCaption(const String& c) {
    TControl::SetCaption(c);
    // While loading, sizing waits for Loaded, which runs it once every property has been read.
    if (!HasState(classes::csLoading)) adjustBounds();
}

void TLabel::Loaded() {
    TControl::Loaded();
    adjustBounds();
}

void TLabel::adjustBounds() {
    if (!AutoSize) return;
    const QFontMetrics fm(Font()->ToQFont());
    // With AutoSize on, the width becomes the caption's advance and the height the font's line
    // height, measured in the label's font; Left and Top stay as they are.
    TControl::SetBounds(Left(), Top(), fm.horizontalAdvance(Caption()), fm.height());
}

QWidget* TLabel::CreatePeer(QWidget* parentWidget) { return new QLabel(parentWidget); }

void TLabel::UpdatePeer() {
    TControl::UpdatePeer();
    if (auto* l = qobject_cast<QLabel*>(peerOrNull())) {
        l->setText(Caption());
        // Centre and right map to their Qt flags, and any other value gives left; the text is
        // top-aligned in every case.
        l->setAlignment(Alignment == taCenter ? Qt::AlignHCenter | Qt::AlignTop
                        : Alignment == taRightJustify ? Qt::AlignRight | Qt::AlignTop
                                                      : Qt::AlignLeft | Qt::AlignTop);
        l->setFont(Font()->ToQFont());
        // A transparent label does not fill its background, so the parent shows through.
        l->setAutoFillBackground(!Transparent);
    }
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
    SetBounds(0, 0, 121, 21);
    SetColor(clWindow);
    SetTabStop(true);
}

String TEdit::Text() const { return text_; }

void TEdit::SetText(const String& t) {
    // An unchanged text returns before OnChange, so repeating a value raises no event.
    if (t == text_) return;
    text_ = t;
    // When the change comes from the user, the peer already holds t, so it is not written again.
    if (auto* e = qobject_cast<QLineEdit*>(peerOrNull()); e && e->text() != t) e->setText(t);
    Change();
}

void TEdit::Change() {
    if (OnChange) OnChange(this);
}

QWidget* TEdit::CreatePeer(QWidget* parentWidget) {
    auto* e = new QLineEdit(parentWidget);
    e->setText(text_);
    // textEdited fires only for user edits and not for setText, so writes made from code do not
    // loop back through here.
    QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString& t) {
        RunGuarded(this, [&] { SetText(t); });
    });
    return e;
}

void TEdit::SetPasswordChar(QChar c) {
    passwordChar_ = c;
    UpdatePeer();
}

void TEdit::SetSelection(int start, int length) {
    const int size = static_cast<int>(Text().size());
    // Start is clamped to 0..text length, and length to what remains after start. For example,
    // text of 5, start 7 and length 3 give start 5 and length 0.
    selStart_ = std::clamp(start, 0, size);
    selLength_ = std::clamp(length, 0, size - selStart_);
    UpdatePeer();
}

void TEdit::UpdatePeer() {
    TWinControl::UpdatePeer();
    auto* e = qobject_cast<QLineEdit*>(peerOrNull());
    if (!e) return;
    if (e->text() != text_) e->setText(text_);
    UseColorForTextArea();
    e->setReadOnly(ReadOnly);
    // A MaxLength of zero or less leaves the peer's limit as it is.
    if (MaxLength > 0) e->setMaxLength(MaxLength);
    // A null PasswordChar means normal echo and clears the style sheet that sets the mask.
    if (passwordChar_.isNull()) {
        e->setEchoMode(QLineEdit::Normal);
        e->setStyleSheet(QString());
    } else {
        e->setEchoMode(QLineEdit::Password);
        // Qt takes the mask character from the style.
        e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(passwordChar_.unicode()));
    }
    // Only a non-empty selection is pushed to the peer.
    if (selLength_ > 0) e->setSelection(selStart_, selLength_);
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TButton::Click() {
    if (!Enabled()) return;
    // The form's modal result is set from modalResult_ before TWinControl::Click runs;
    // TcxButton::Click does this afterwards, and only for a value other than mrNone.
    if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(modalResult_);
    TWinControl::Click();
}

bool TButton::DialogKey(int key, TShiftState shift) {
    // Return clicks a default button and Escape a cancel button, only with no modifier held and
    // only when the button can take focus.
    if (((key == VK_RETURN && default_) || (key == VK_ESCAPE && cancel_)) && shift == 0 && CanFocus()) {
        Click();
        return true;
    }
    return false;
}

QWidget* TButton::CreatePeer(QWidget* parentWidget) {
    auto* b = new QPushButton(parentWidget);
    QObject::connect(b, &QPushButton::clicked, b, [this] { RunGuarded(this, [&] { Click(); }); });
    return b;
}

void TButton::UpdatePeer() {
    TWinControl::UpdatePeer();
    if (auto* b = qobject_cast<QPushButton*>(peerOrNull())) {
        b->setText(Caption());
        b->setDefault(default_);
    }
}

// ---------------------------------------------------------------- TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 105); }

QRect TGroupBox::ClientRect() const {
    // The client area leaves 2 pixels at the sides and bottom, and 6 at the top, or 15 when there
    // is a caption. For example, 185 by 105 with a caption gives origin 2,15 and size 181 by 88.
    const int top = Caption().isEmpty() ? 6 : 15;
    return QRect(2, top, std::max(0, Width() - 4), std::max(0, Height() - top - 2));
}

QWidget* TGroupBox::CreatePeer(QWidget* parentWidget) { return new QGroupBox(parentWidget); }

void TGroupBox::UpdatePeer() {
    TWinControl::UpdatePeer();
    if (auto* g = qobject_cast<QGroupBox*>(peerOrNull())) g->setTitle(Caption());
}

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 41); }

QRect TPanel::ClientRect() const {
    // Each side is inset by BorderWidth.
    return TWinControl::ClientRect().adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
}

// Clears both bevels and the 3D look, then refreshes the peer, which then draws with no frame.
void TPanel::SetFlat() {
    BevelOuter = bvNone;
    BevelInner = bvNone;
    Ctl3D = false;
    UpdatePeer();
}

namespace {

// A panel shows its caption centred inside its bevel.
class PanelFrame : public QFrame {
public:
    using QFrame::QFrame;
    String Caption;

protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        if (Caption.isEmpty()) return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // The caption is drawn centred in the contents rect, in the palette's text colour.
        p.drawText(contentsRect(), Qt::AlignCenter, Caption);
    }
};

}  // namespace

QWidget* TPanel::CreatePeer(QWidget* parentWidget) { return new PanelFrame(parentWidget); }

void TPanel::UpdatePeer() {
    TWinControl::UpdatePeer();
    if (auto* f = dynamic_cast<PanelFrame*>(peerOrNull())) {
        // Without either bevel there is no frame; otherwise only the outer bevel chooses between
        // sunken and raised.
        if (BevelOuter == bvNone && BevelInner == bvNone) f->setFrameStyle(QFrame::NoFrame);
        else f->setFrameStyle(QFrame::Panel | (BevelOuter == bvLowered ? QFrame::Sunken : QFrame::Raised));
        // A repaint is asked for only when the caption changed.
        if (f->Caption != Caption()) {
            f->Caption = Caption();
            f->update();
        }
    }
}

// ---------------------------------------------------------------- pages

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) { SetAlign(alClient); }

// Detaching on destruction takes the sheet out of its page control's list.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

// The sheet leaves the old control's list first, is then reparented, and finally joins the new
// control, which appends it and syncs the tabs.
void TTabSheet::SetPageControl(TPageControl* pc) {
    if (pc == pageControl_) return;
    if (pageControl_) pageControl_->removePage(this);
    pageControl_ = pc;
    SetParent(pc);
    if (pc) pc->addPage(this);
}

// Finds the sheet's position by a linear search of the page control's list; -1 when it is not
// attached.
int TTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    for (int i = 0; i < pageControl_->PageCount(); ++i)
        if (pageControl_->Pages(i) == this) return i;
    return -1;
}

void TTabSheet::SetCaption(const String& c) {
    TWinControl::SetCaption(c);
    if (pageControl_) pageControl_->syncTabs();
}

namespace {

// A tab page's widget lies where its tab widget puts it: a new size from
// there becomes the page's, and its aligned controls follow.
class PaginaAba : public QWidget {
public:
    // The widget is created without a parent; the tab widget adopts it when syncTabs adds it as a
    // tab.
    explicit PaginaAba(TTabSheet* folha) : QWidget(nullptr), folha_(folha) {}

protected:
    // The tab widget decides the page's size, so the page control realigns. Nothing happens while
    // either side is being destroyed.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        TPageControl* pc = folha_->PageControl();
        if (!pc || pc->HasState(classes::csDestroying) || folha_->HasState(classes::csDestroying)) return;
        RunGuarded(pc, [pc] { pc->Realign(); });
    }

private:
    TTabSheet* folha_;
};

}  // namespace

QWidget* TTabSheet::CreatePeer(QWidget*) { return new PaginaAba(this); }

void TTabSheet::SetTabVisible(bool v) {
    TabVisible = v;
    if (pageControl_) pageControl_->syncTabs();
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
}

void TPageControl::addPage(TTabSheet* p) {
    pages_.push_back(p);
    // The first page added becomes active when none is.
    if (!active_) active_ = p;
    syncTabs();
}

void TPageControl::removePage(TTabSheet* p) {
    pages_.erase(std::remove(pages_.begin(), pages_.end(), p), pages_.end());
    // Removing the active page makes the first remaining page active, or none; no OnChange is
    // raised for this.
    if (active_ == p) active_ = pages_.empty() ? nullptr : pages_.front();
    // The tab is removed only when the sheet's widget exists; indexOf finds which tab that is.
    if (auto* tw = qobject_cast<QTabWidget*>(peerOrNull()); tw && p->HandleAllocated())
        tw->removeTab(tw->indexOf(p->Handle()));
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // A page of another control is ignored; nullptr is accepted and clears the active page.
    if (page && page->PageControl() != this) return;
    if (page == active_) return;
    active_ = page;
    syncTabs();
    Change();
}

void TPageControl::Change() {
    if (OnChange) OnChange(this);
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int i) {
    // An index out of range clears the active page.
    SetActivePage(i >= 0 && i < PageCount() ? pages_[static_cast<size_t>(i)] : nullptr);
}

QRect TPageControl::ClientRect() const {
    // Once shown, the pages take the place the tab widget gives them, around
    // its tabs as its style draws them.
    if (auto* tw = qobject_cast<QTabWidget*>(peerOrNull()); tw && tw->isVisible())
        if (auto* pilha = tw->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly)) return pilha->geometry();
    // Before the tab widget is shown, a fixed estimate is used: 4 pixels at the sides and bottom,
    // 24 at the top. For example, 289 by 193 gives origin 4,24 and size 281 by 165.
    return QRect(4, 24, std::max(0, Width() - 8), std::max(0, Height() - 28));
}

QWidget* TPageControl::CreatePeer(QWidget* parentWidget) {
    auto* tw = new QTabWidget(parentWidget);
    // A user's tab change asks OnChanging first. A veto or an exception puts the old tab back
    // through syncTabs, and only an accepted change sets active_ and raises OnChange. When
    // syncTabs selects the active page, the p != active_ test makes this handler do nothing.
    QObject::connect(tw, &QTabWidget::currentChanged, tw, [this, tw](int index) {
        RunGuarded(this, [&] {
            QWidget* w = tw->widget(index);
            for (TTabSheet* p : pages_)
                if (p->HandleAllocated() && p->Handle() == w && p != active_) {
                    bool pode = true;
                    try {
                        if (OnChanging) OnChanging(this, pode);
                    } catch (...) {
                        syncTabs();
                        throw;
                    }
                    if (!pode) {
                        syncTabs();  // back to the page that stays
                        return;
                    }
                    active_ = p;
                    Change();
                    return;
                }
        });
    });
    return tw;
}

QWidget* TPageControl::ChildHost() { return nullptr; }

// Adds each page that is not yet a tab, in list order, or else refreshes its text, then sets each
// tab's visibility and finally selects the active page.
void TPageControl::syncTabs() {
    auto* tw = qobject_cast<QTabWidget*>(peerOrNull());
    if (!tw) return;
    for (TTabSheet* p : pages_) {
        QWidget* w = p->Handle();
        const int idx = tw->indexOf(w);
        if (idx < 0) tw->addTab(w, p->Caption());
        else tw->setTabText(idx, p->Caption());
        tw->setTabVisible(tw->indexOf(w), p->TabVisible);
    }
    if (active_ && active_->HandleAllocated()) tw->setCurrentWidget(active_->Handle());
}

// ---------------------------------------------------------------- TcxCheckBox

TcxCheckBox::TcxCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
}

void TcxCheckBox::SetEditValue(const rtl::Variant& v) {
    // An equal value of a different variant type is still stored and raises OnChange.
    if (v == value_ && v.VarType() == value_.VarType()) return;
    value_ = v;
    UpdatePeer();
    if (OnChange) OnChange(this);
}

TcxCheckBoxState TcxCheckBox::State() const {
    // An empty or null value, or one matching neither the checked nor the unchecked value, falls
    // to NullStyle: unchecked for nssUnchecked and grayed otherwise.
    if (!value_.IsEmptyOrNull()) {
        if (value_ == Properties.ValueChecked) return cbsChecked;
        if (value_ == Properties.ValueUnchecked) return cbsUnchecked;
    }
    return Properties.NullStyle == nssUnchecked ? cbsUnchecked : cbsGrayed;
}

void TcxCheckBox::SetChecked(bool v) { SetEditValue(v ? Properties.ValueChecked : Properties.ValueUnchecked); }

String TcxCheckBox::DisplayText() const {
    switch (State()) {
    case cbsChecked: return Properties.DisplayChecked;
    case cbsUnchecked: return Properties.DisplayUnchecked;
    default: return Properties.DisplayGrayed;
    }
}

void TcxCheckBox::Click() {
    if (!Enabled()) return;
    // A click turns checked into unchecked, and unchecked or grayed into checked.
    SetChecked(State() != cbsChecked);
    TWinControl::Click();
}

QWidget* TcxCheckBox::CreatePeer(QWidget* parentWidget) {
    auto* c = new QCheckBox(parentWidget);
    QObject::connect(c, &QCheckBox::clicked, c, [this] { RunGuarded(this, [&] { Click(); }); });
    return c;
}

void TcxCheckBox::UpdatePeer() {
    TWinControl::UpdatePeer();
    if (auto* c = qobject_cast<QCheckBox*>(peerOrNull())) {
        c->setText(Caption());
        // The peer allows a third state only while the value is grayed.
        c->setTristate(State() == cbsGrayed);
        c->setCheckState(State() == cbsChecked ? Qt::Checked : State() == cbsGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    }
}

// ---------------------------------------------------------------- TcxButton

TcxButton::TcxButton(TComponent* AOwner) : TWinControl(AOwner), glyph_(new TBitmap) {
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

TcxButton::~TcxButton() { delete glyph_; }

void TcxButton::SetGlyph(const TBitmap* b) {
    // The caller keeps b; only its image is taken. nullptr clears the glyph.
    glyph_->Image = b ? b->Image : QImage();
    UpdatePeer();
}

void TcxButton::Notification(TComponent* component, classes::TOperation operation) {
    TWinControl::Notification(component, operation);
    // The drop-down menu pointer is dropped when that component is removed, so it never points at
    // a removed menu.
    if (operation == classes::opRemove && component == dropDownMenu_) dropDownMenu_ = nullptr;
}

// Turning CanBeFocused off makes the button unfocusable, which also keeps DialogKey from clicking
// it.
bool TcxButton::CanFocus() const { return SpeedButtonOptions.CanBeFocused && TWinControl::CanFocus(); }

void TcxButton::Click() {
    if (!Enabled()) return;
    TWinControl::Click();
    if (modalResult_ != mrNone)
        if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(modalResult_);
}

bool TcxButton::DialogKey(int key, TShiftState shift) {
    if (((key == VK_RETURN && default_) || (key == VK_ESCAPE && cancel_)) && shift == 0 && CanFocus()) {
        Click();
        return true;
    }
    return false;
}

QWidget* TcxButton::CreatePeer(QWidget* parentWidget) {
    auto* b = new QToolButton(parentWidget);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QObject::connect(b, &QToolButton::clicked, b, [this] { RunGuarded(this, [&] { Click(); }); });
    return b;
}

void TcxButton::UpdatePeer() {
    TWinControl::UpdatePeer();
    if (auto* b = qobject_cast<QToolButton*>(peerOrNull())) {
        b->setText(Caption());
        b->setAutoRaise(SpeedButtonOptions.Flat);
        b->setFocusPolicy(SpeedButtonOptions.CanBeFocused ? Qt::StrongFocus : Qt::NoFocus);
        if (!glyph_->Empty()) {
            // Multi-glyph bitmaps hold the enabled image first.
            const int w = NumGlyphs > 1 ? glyph_->Width() / NumGlyphs : glyph_->Width();
            b->setIcon(QIcon(QPixmap::fromImage(glyph_->Image.copy(0, 0, w, glyph_->Height()))));
            // Icon only when there is no caption, otherwise text beside the icon.
            b->setToolButtonStyle(Caption().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        } else {
            b->setIcon(QIcon());
        }
    }
}

}  // namespace ui
