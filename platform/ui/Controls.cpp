#include "Controls.h"
#include "MensagensUi.h"
#include "classes/CarregamentoComponentes.h"
#include "Forms.h"

#include <QApplication>
#include <QLayout>
#include <QPalette>
#include <QScopedValueRollback>
#include <algorithm>

namespace ui {

QColor ColorToQColor(TColor c) {
    if ((c & 0xFF000000) == 0xFF000000) {
        const QPalette pal = QApplication::palette();
        switch (c) {
        case clWindow: return pal.color(QPalette::Base);
        case clWindowText: case clBtnText: return pal.color(QPalette::WindowText);
        case clHighlight: return pal.color(QPalette::Highlight);
        case clInfoBk: return pal.color(QPalette::ToolTipBase);
        case clGrayText: return pal.color(QPalette::Disabled, QPalette::WindowText);
        case cl3DLight: return pal.color(QPalette::Midlight);
        case clMenuBar: case clMenu: case clBtnFace: default: return pal.color(QPalette::Window);
        }
    }
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int QtKeyToVirtualKey(int k) {
    switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_F1: return VK_F1;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // The navigation keys: page up and down, end, home, left, up, right, down.
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    default:
        if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + (k - Qt::Key_F1);
        if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return k;
        return 0;
    }
}

TShiftState QtModifiersToShift(Qt::KeyboardModifiers m) {
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    return s;
}

void TFont::Assign(classes::TPersistent* source) {
    if (auto* f = dynamic_cast<TFont*>(source)) {
        Name = f->Name;
        Height = f->Height;
        Color = f->Color;
        Style = f->Style;
        changed();
        return;
    }
    TPersistent::Assign(source);
}

QFont TFont::ToQFont() const {
    QFont f(Name);
    f.setPixelSize(std::abs(Height) ? std::abs(Height) : 11);
    f.setBold(Style & fsBold);
    f.setItalic(Style & fsItalic);
    f.setUnderline(Style & fsUnderline);
    f.setStrikeOut(Style & fsStrikeOut);
    return f;
}

namespace {

// A widget a Qt layout places (a tab page in its tab widget's stack) has
// coordinates of the layout's own: placing it from the control's bounds
// would move it off the place the layout gave it.
bool PlacedByQtLayout(const QWidget* w) {
    const QWidget* pai = w->parentWidget();
    return pai && pai->layout() && pai->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}

}  // namespace

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(new TFont) {
    font_->OnChange = [this] {
        parentFont_ = false;
        UpdatePeer();
    };
}

TControl::~TControl() {
    SetParent(nullptr);
    destroyPeer();
    delete font_;
}

void TControl::Notification(TComponent* component, classes::TOperation operation) {
    TComponent::Notification(component, operation);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->removeControl(this);
    parent_ = parent;
    if (parent_) {
        parent_->insertControl(this);
        // A parent that already has its peer gets ours at once.
        if (parent_->HandleAllocated()) {
            QWidget* host = parent_->ChildHost();
            if (peer_) {
                // A reparented widget is hidden by Qt until shown again.
                peer_->setParent(host);
                peer_->setVisible(Visible());
            }
            Handle();
        } else if (peer_) {
            // Our window cannot stay in the old parent's: it is made again
            // inside the new parent's window once that exists.
            destroyPeer();
        }
        parent_->Realign();
        // Built in code after its owner's loading step (a row a form adds at
        // run time): the same loading step as a streamed control.
        if (!WasLoaded() && !HasState(classes::csLoading) && classes::ComponentesCarregados(Owner())) Loaded();
    } else if (peer_) {
        destroyPeer();
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const bool move = left != left_ || top != top_;
    left_ = left;
    top_ = top;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (peer_ && peer_->isWindow()) {
        // A window's Left and Top are those of its frame, as the window
        // manager places it; its size is that of the client area. A change of
        // size alone leaves the window where the window manager put it.
        if (move) peer_->move(left_, top_);
        peer_->resize(width_, height_);
    } else if (peer_ && !PlacedByQtLayout(peer_)) {
        peer_->setGeometry(left_, top_, width_, height_);
    }
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::SetAlign(TAlign a) {
    align_ = a;
    if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool v) {
    visible_ = v;
    if (peer_ && !peer_->isWindow()) peer_->setVisible(v);
    if (parent_ && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

void TControl::SetEnabled(bool v) {
    enabled_ = v;
    if (peer_) peer_->setEnabled(v);
}

void TControl::SetCaption(const String& c) {
    caption_ = c;
    UpdatePeer();
}

void TControl::SetHint(const String& h) {
    hint_ = h;
    UpdatePeer();
}

void TControl::SetShowHint(bool v) {
    showHint_ = v;
    parentShowHint_ = false;
    UpdatePeer();
}

void TControl::SetColor(TColor c) {
    color_ = c;
    parentColor_ = false;
    UpdatePeer();
}

void TControl::SetParentColor(bool v) {
    parentColor_ = v;
    UpdatePeer();
}

TColor TControl::EffectiveColor() const {
    if (parentColor_ && parent_) return parent_->EffectiveColor();
    return color_;
}

void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    UpdatePeer();
}

void TControl::Click() {
    if (enabled_ && OnClick) OnClick(this);
}

QWidget* TControl::Handle() {
    if (!peer_) {
        QWidget* host = parent_ ? parent_->ChildHost() : nullptr;
        // Creating the parent's peer creates its children's, ours included.
        if (peer_) return peer_.data();
        peer_ = CreatePeer(host);
        if (peer_->isWindow()) {
            // As in SetBounds: the window's frame goes to Left and Top, so a
            // form at the screen's corner keeps its title bar on the screen.
            peer_->move(left_, top_);
            peer_->resize(width_, height_);
        } else {
            peer_->setGeometry(left_, top_, width_, height_);
        }
        UpdatePeer();
        if (!peer_->isWindow()) peer_->setVisible(visible_);
        peer_->setEnabled(enabled_);
        if (auto* w = dynamic_cast<TWinControl*>(this)) {
            for (TControl* c : w->controls_) c->Handle();
        }
        PeerCreated();
    }
    return peer_.data();
}

QImage TControl::RenderToImage() {
    QWidget* w = Handle();
    // Layouts (tab pages among them) settle only once a window is shown.
    const bool mostrar = w->isWindow() && !w->isVisible();
    if (mostrar) {
        w->setAttribute(Qt::WA_DontShowOnScreen, true);
        w->show();
        QCoreApplication::processEvents();
    }
    w->ensurePolished();
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    w->render(&img);
    if (mostrar) {
        w->hide();
        w->setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    return img;
}

void TControl::destroyPeer() {
    if (peer_) {
        // Children of our peer are detached first so their controls keep theirs.
        QWidget* p = peer_.data();
        peer_.clear();
        delete p;
    }
}

void TControl::UpdatePeer() {
    if (!peer_) return;
    const bool showHint = parentShowHint_ ? (parent_ ? parent_->ShowHint() || parent_->parentShowHint_ : false) : showHint_;
    peer_->setToolTip(showHint || showHint_ ? hint_ : String());
    if (!parentFont_ || !parent_) peer_->setFont(font_->ToQFont());
    QPalette pal = peer_->palette();
    pal.setColor(QPalette::Window, ColorToQColor(EffectiveColor()));
    pal.setColor(QPalette::Active, QPalette::WindowText, ColorToQColor(font_->Color));
    pal.setColor(QPalette::Inactive, QPalette::WindowText, ColorToQColor(font_->Color));
    // A disabled control writes its text grey, whatever its font's colour.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, ColorToQColor(clGrayText));
    peer_->setPalette(pal);
}

void TControl::UseColorForTextArea() {
    if (!peer_) return;
    QPalette pal = peer_->palette();
    pal.setColor(QPalette::Base, ColorToQColor(EffectiveColor()));
    peer_->setPalette(pal);
}

bool TControl::DialogKey(int, TShiftState) { return false; }

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent* parent) {
    if (auto* w = dynamic_cast<TWinControl*>(parent)) SetParent(w);
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    const auto children = controls_;
    for (TControl* c : children)
        if (c->Owner() == root) proc(c);
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    SetState(classes::csDestroying, true);
    // Children owned elsewhere outlive us: detach them and their peers first.
    auto children = controls_;
    for (TControl* c : children) c->SetParent(nullptr);
}

void TWinControl::insertControl(TControl* c) { controls_.push_back(c); }

void TWinControl::removeControl(TControl* c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw rtl::EInvalidOperation(mensagens::Texto(mensagens::kNaoFoca));
    if (QWidget* w = Handle()) w->setFocus();
}

bool TWinControl::Focused() const {
    QWidget* w = peerOrNull();
    return w && w->hasFocus();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    Realign();
}

void TWinControl::Realign() {
    // Placing an aligned child calls back here through its SetBounds.
    if (realigning_) return;
    {
        const QScopedValueRollback<bool> realigning(realigning_, true);
        alignChildren();
    }
    // Told once this layout is over, so that the parent may place us again.
    if (parent_ && !parent_->realigning_) parent_->ChildRealigned(this);
}

void TWinControl::alignChildren() {
    QRect r = ClientRect();
    // Top and bottom first, then left and right, then the client filler.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : controls_) {
            if (c->Align() != pass || !c->Visible()) continue;
            switch (pass) {
            case alTop:
                c->TControl::SetBounds(r.left(), r.top(), r.width(), c->Height());
                r.setTop(r.top() + c->Height());
                break;
            case alBottom:
                c->TControl::SetBounds(r.left(), r.bottom() + 1 - c->Height(), r.width(), c->Height());
                r.setBottom(r.bottom() - c->Height());
                break;
            case alLeft:
                c->TControl::SetBounds(r.left(), r.top(), c->Width(), r.height());
                r.setLeft(r.left() + c->Width());
                break;
            case alRight:
                c->TControl::SetBounds(r.right() + 1 - c->Width(), r.top(), c->Width(), r.height());
                r.setRight(r.right() - c->Width());
                break;
            default:
                c->TControl::SetBounds(r.left(), r.top(), r.width(), r.height());
                break;
            }
            if (auto* w = dynamic_cast<TWinControl*>(c)) w->Realign();
        }
    }
}

void TWinControl::UpdatePeer() {
    TControl::UpdatePeer();
    if (QWidget* w = peerOrNull()) {
        w->setAutoFillBackground(true);
        for (TControl* c : controls_) c->UpdatePeer();
    }
}

bool TWinControl::DialogKey(int key, TShiftState shift) {
    for (TControl* c : controls_)
        if (c->DialogKey(key, shift)) return true;
    return false;
}

}  // namespace ui
