/*
 * Draws and drives the selection frame the form designer lays over its elements: a window covering
 * the union of the selected controls plus a small margin, with grab squares painted at each
 * element's corners. A private QWidget peer turns Qt paint, mouse and key events into calls on the
 * frame's Paint, MouseDown, MouseMove, MouseUp and KeyDown. A left press on a selected element
 * starts a drag that shows a rubber band on the parent, and the release applies the snapped,
 * size-limited bounds to the selected elements unless one of their block flags forbids it. Presses
 * elsewhere go to the control beneath or to the designer's panel handlers, and keys hand selection
 * walking, deletion and clipboard work to the designer.
 */
#include "uStretchHandle.h"

#include "framework/designer/CRBlockfrm.h"
#include "framework/designer/uCRDesigner.h"
#include "framework/services/cUtilPropriedades.h"
#include "framework/services_ui/cUtilJanelas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWidget>

namespace designer {

using ui::TMouseButton;

namespace {

// Virtual keys of the arrows the frame takes.
constexpr int VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;

// Maps the arrows to the constants KeyDown switches on; Backtab arrives for Shift+Tab, so folding
// it into Tab lets KeyDown pick the prior element from the Shift flag.
int virtualKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Backtab: return ui::VK_TAB;
    default: return ui::QtKeyToVirtualKey(qtKey);
    }
}

// The frame's window: paints the handles only, hands mouse and keys to the frame.
class FramePeer : public QWidget {
public:
    // Mouse tracking lets buttonless moves reach MouseMove, which sets the resize cursor for the
    // handle under the pointer; strong focus lets the frame take keys.
    FramePeer(TStretchHandle* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        owner_->Paint(p);
    }
    void mousePressEvent(QMouseEvent* e) override { button(e, true); }
    // A double click reaches MouseDown as one more press.
    void mouseDoubleClickEvent(QMouseEvent* e) override { button(e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override { button(e, false); }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        const ui::TShiftState s = ui::MouseShift(*e);
        ui::RunGuarded(owner_, [&] { owner_->MouseMove(s, p.x(), p.y()); });
    }
    // Arrow keys and Tab belong to the frame, not to focus navigation.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            bool handled = false;
            const int vk = virtualKey(k->key());
            const ui::TShiftState s = ui::QtModifiersToShift(k->modifiers());
            ui::RunGuarded(owner_, [&] { handled = owner_->KeyDown(vk, s); });
            // Only keys KeyDown reports as consumed stop here; every other key and event falls
            // through to QWidget's own handling.
            if (handled) return true;
        }
        return QWidget::event(e);
    }

private:
    void button(QMouseEvent* e, bool down) {
        ui::TMouseButton b;
        // Buttons MouseButtonOf cannot map are dropped, so neither handler sees them.
        if (!ui::MouseButtonOf(*e, b)) return;
        const QPoint p = e->position().toPoint();
        const ui::TShiftState s = ui::MouseShift(*e);
        ui::RunGuarded(owner_, [&] {
            if (down) owner_->MouseDown(b, s, p.x(), p.y());
            else owner_->MouseUp(b, s, p.x(), p.y());
        });
    }
    TStretchHandle* owner_;
};

// Rounds down to a grid multiple for non-negative values, e.g. snap(21, 8) = 16; integer division
// truncates toward zero, so snap(-7, 8) = 0.
int snap(int v, int grid) { return (v / grid) * grid; }

}  // namespace

// Starts as a hidden, disabled 24×24 window; AddElement shows, enables and sizes it for the first
// selected element.
TStretchHandle::TStretchHandle(classes::TComponent* AOwner) : ui::TWinControl(AOwner) {
    SetBounds(0, 0, 24, 24);
    SetVisible(false);
    SetEnabled(false);
    SetTabStop(true);
}

TStretchHandle::~TStretchHandle() {
    captureMouse(false);
    // The rubber band's parent is the host's widget, not this window, so it has to be deleted
    // here.
    if (band_) delete band_.data();
}

void TStretchHandle::SetColor(TColor c) {
    color_ = c;
    Repaint();
}

void TStretchHandle::SetSecondaryColor(TColor c) {
    secondaryColor_ = c;
    Repaint();
}

QWidget* TStretchHandle::CreatePeer(QWidget* parentWidget) { return new FramePeer(this, parentWidget); }

void TStretchHandle::UpdatePeer() {
    ui::TWinControl::UpdatePeer();
    // With background autofill off, only the squares Paint draws cover the parent's controls.
    if (QWidget* w = peerOrNull()) w->setAutoFillBackground(false);
}

bool TStretchHandle::IsSelected(TControl* c) const {
    return std::find(selection_.begin(), selection_.end(), c) != selection_.end();
}

void TStretchHandle::SetCursor(ui::TCursor c) {
    cursor_ = c;
    // The cursor is remembered even before the window exists, but applied only once the handle is
    // allocated.
    if (HandleAllocated()) Handle()->setCursor(QCursor(Qt::CursorShape(ui::CursorShape(c))));
}

void TStretchHandle::captureMouse(bool on) {
    if (!HandleAllocated()) return;
    QWidget* w = Handle();
    // A grab is taken only by a visible window and released only when this window holds it, so
    // unmatched calls do nothing.
    if (on && w->isVisible()) w->grabMouse();
    else if (!on && QWidget::mouseGrabber() == w) w->releaseMouse();
}

// ---------------------------------------------------------------- selection

void TStretchHandle::AddElement(TControl* control) {
    // Null and already selected controls are ignored; a control under another parent replaces the
    // selection, since the frame sits in a single parent.
    if (!control || IsSelected(control)) return;
    if (!selection_.empty() && control->Parent() != selection_.front()->Parent()) ClearSelection();
    if (selection_.empty()) {
        SetParent(control->Parent());
        eraseDragRect();
        SetEnabled(true);
        SetVisible(true);
        // The frame reaches 2 pixels left and above and 3 right and below: a control at (10,20)
        // sized 100×30 gives a frame at (8,18) sized 105×35.
        SetBounds(control->Left() - 2, control->Top() - 2, control->Width() + 5, control->Height() + 5);
    } else {
        // Later elements widen the frame to the union of its bounds and the new element's margins.
        const int l = std::min(Left(), control->Left() - 2), t = std::min(Top(), control->Top() - 2);
        const int r = std::max(Left() + Width(), control->Left() + control->Width() + 3);
        const int b = std::max(Top() + Height(), control->Top() + control->Height() + 3);
        SetBounds(l, t, r - l, b - t);
    }
    selection_.push_back(control);
    String hint;
    // The hint is shown only for a single element; with two or more it is set empty.
    if (selection_.size() == 1) GetPropString(control, QStringLiteral("Hint"), hint);
    SetHint(hint);
    // zone_ returns to the body (0), so a new selection starts as a move until MouseMove picks a
    // handle.
    zone_ = 0;
    // At run time the frame is raised above its siblings and, when shown and enabled, grabs the
    // mouse and focus so following moves and keys come to it.
    if (!HasState(classes::csDesigning) && Parent()) {
        QWidget* w = Handle();
        w->raise();
        if (Visible() && Enabled()) {
            captureMouse(true);
            if (CanFocus()) SetFocus();
        }
    }
    UpdateHost();
    UpdateInfo();
    if (designer_) designer_->ShowFont(GetPropFont(control));
}

void TStretchHandle::ClearSelection() {
    // Resets drag and lock state and hides the frame and band; the size drops to 24×24 but the
    // position is kept.
    captureMouse(false);
    selection_.clear();
    dragging_ = false;
    locked_ = false;
    eraseDragRect();
    SetEnabled(false);
    SetVisible(false);
    SetBounds(Left(), Top(), 24, 24);
    // The window stays where it is while it handles input: it may be inside
    // one of its own events now; it follows the next selection's parent.
}

void TStretchHandle::DeselectAll() {
    // Unlike ClearSelection, also refreshes the designer's host controls and info text and shows
    // the panel's font.
    ClearSelection();
    UpdateHost();
    UpdateInfo();
    if (designer_ && designer_->PanelParent()) designer_->ShowFont(designer_->PanelParent()->Font());
}

void TStretchHandle::RemoveElement(TControl* control) {
    auto it = std::find(selection_.begin(), selection_.end(), control);
    if (it == selection_.end()) return;
    selection_.erase(it);
    // Remaining elements get a refitted frame; with none left the frame releases the mouse and
    // hides in place.
    if (!selection_.empty()) {
        FitToSelection();
    } else {
        captureMouse(false);
        locked_ = false;
        dragging_ = false;
        SetEnabled(false);
        SetVisible(false);
    }
    UpdateHost();
}

void TStretchHandle::FitToSelection() {
    if (selection_.empty()) return;
    // Same margins as AddElement: elements at (10,10) 20×20 and (50,40) 10×10 give l=10, t=10,
    // r=60, b=50 and a frame at (8,8) sized 55×45.
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
    for (TControl* c : selection_) {
        l = std::min(l, c->Left());
        t = std::min(t, c->Top());
        r = std::max(r, c->Left() + c->Width());
        b = std::max(b, c->Top() + c->Height());
    }
    SetBounds(l - 2, t - 2, r - (l - 2) + 3, b - (t - 2) + 3);
}

TControl* TStretchHandle::ElementAt(QPoint p) const {
    for (TControl* c : selection_) {
        // The hit area runs from two pixels left and above the element to one right and three
        // below, inclusive, since QRect's two-point form includes the bottom-right corner; the
        // first selected element containing the point wins.
        const QRect r(QPoint(c->Left() - 2, c->Top() - 2), QPoint(c->Left() + c->Width() + 2 - 1, c->Top() + c->Height() + 4 - 1));
        if (r.contains(p)) return c;
    }
    return nullptr;
}

void TStretchHandle::Notification(classes::TComponent* component, classes::TOperation operation) {
    ui::TWinControl::Notification(component, operation);
    // Only removals matter: a removed designer is forgotten so later calls skip it, and a removed
    // selected control leaves the selection, which is refitted or hidden.
    if (operation != classes::opRemove) return;
    if (component == designer_) designer_ = nullptr;
    if (auto* c = dynamic_cast<TControl*>(component); c && IsSelected(c)) {
        selection_.erase(std::find(selection_.begin(), selection_.end(), c));
        if (selection_.empty()) {
            captureMouse(false);
            locked_ = false;
            dragging_ = false;
            SetEnabled(false);
            SetVisible(false);
        } else {
            FitToSelection();
        }
    }
}

void TStretchHandle::UpdateHost() {
    if (designer_) designer_->UpdateHostControls();
}

void TStretchHandle::UpdateInfo() {
    if (designer_) designer_->UpdateInfoText();
}

// ---------------------------------------------------------------- geometry

int TStretchHandle::ZoneAt(QRect r, QPoint p) {
    // Each handle point owns a 12×12 square centred on it: zones 1–4 are the corners, 5–8 the top,
    // left, bottom and right midpoints, 0 the body, meaning a move. Later tests overwrite earlier
    // ones, so with width 10, mx is 5 and the point (2,0) near both (0,0) and (5,0) gets zone 5.
    auto near = [&](int x, int y) { return p.x() >= x - 6 && p.x() < x + 6 && p.y() >= y - 6 && p.y() < y + 6; };
    const int mx = r.left() + r.width() / 2, my = r.top() + r.height() / 2;
    const int right = r.left() + r.width(), bottom = r.top() + r.height();
    int zone = 0;
    if (near(r.left(), r.top())) zone = 1;
    if (near(right, r.top())) zone = 2;
    if (near(r.left(), bottom)) zone = 3;
    if (near(right, bottom)) zone = 4;
    if (near(mx, r.top())) zone = 5;
    if (near(r.left(), my)) zone = 6;
    if (near(mx, bottom)) zone = 7;
    if (near(right, my)) zone = 8;
    return zone;
}

QRect TStretchHandle::DragBounds(QRect f, QPoint s, QPoint to, int zone, int gx, int gy, int minW, int minH) {
    // A grid of at least 1 keeps snap from dividing by zero.
    gx = std::max(1, gx);
    gy = std::max(1, gy);
    int L = f.left(), T = f.top(), W = f.width(), H = f.height();
    const int X = to.x(), Y = to.y();
    // A move shifts by the pointer's travel, then snaps: frame (8,18), start (50,10), pointer
    // (63,10), grid 8 gives L = snap(21) = 16 and T = snap(18) = 16.
    if (zone == 0) {
        L = snap(X + f.left() - s.x(), gx);
        T = snap(Y + f.top() - s.y(), gy);
    }
    // Left-edge zones keep the right edge fixed, so the snapped new left sets the width; the
    // top-edge zones below do the same vertically.
    if (zone == 1 || zone == 3 || zone == 6) {
        const int right = f.left() + f.width();
        L = snap(X + f.left() - s.x(), gx);
        W = right - L;
    }
    if (zone == 1 || zone == 2 || zone == 5) {
        const int bottom = f.top() + f.height();
        T = snap(Y + f.top() - s.y(), gy);
        H = bottom - T;
    }
    // Right and bottom edges take the pointer's travel as a change in size.
    if (zone == 2 || zone == 4 || zone == 8) W = snap(X + f.width() - s.x(), gx);
    if (zone == 3 || zone == 4 || zone == 7) H = snap(Y + f.height() - s.y(), gy);
    // The minimum is applied to the size only, so an edge pulled past the opposite one keeps its
    // new left or top and the size is raised to the minimum.
    return QRect(L, T, std::max(W, minW), std::max(H, minH));
}

void TStretchHandle::ApplyBounds(QRect nb) {
    // Moves and resizes are judged against the frame's current bounds; one element with BlockMove
    // stops any move of the whole selection, one with BlockResize any resize, and the info text is
    // refreshed either way.
    const int L = Left(), T = Top(), W = Width(), H = Height();
    const bool moves = nb.left() != L || nb.top() != T;
    const bool resizes = nb.width() != W || nb.height() != H;
    bool blocked = false;
    for (TControl* c : selection_) {
        if (moves && ElementFlag(c, QStringLiteral("BlockMove"))) blocked = true;
        if (resizes && ElementFlag(c, QStringLiteral("BlockResize"))) blocked = true;
    }
    if (!blocked) {
        const int minW = designer_ ? designer_->MinElementWidth() : 5;
        const int minH = designer_ ? designer_->MinElementHeight() : 5;
        for (TControl* c : selection_) {
            // A single element's frame is its size plus 5, so a pure move keeps its AutoSize; a
            // resize, or a change to a selection whose frame differs from that element's own
            // extent, sets AutoSize to 0.
            if (nb.width() != c->Width() + 5 || nb.height() != c->Height() + 5)
                SetPropEnum(c, QStringLiteral("AutoSize"), 0);
            // Each element moves by the frame's offset and grows by its size change: a frame
            // widened from 105 to 121 makes a 100-wide element 116, never below the designer's
            // minimum.
            c->SetBounds(c->Left() + nb.left() - L, c->Top() + nb.top() - T,
                         std::max(minW, c->Width() + nb.width() - W), std::max(minH, c->Height() + nb.height() - H));
        }
        SetBounds(nb.left(), nb.top(), std::max(minW + 6, nb.width()), std::max(minH + 6, nb.height()));
    }
    UpdateInfo();
}

// ---------------------------------------------------------------- painting

void TStretchHandle::Paint(QPainter& p) {
    const bool designing = HasState(classes::csDesigning);
    // Multiple selections at run time use the secondary colour; designing or a single element uses
    // the main one.
    const QColor fill = ui::ColorToQColor(designing || selection_.size() <= 1 ? color_ : secondaryColor_);
    auto square = [&](int x, int y) { p.fillRect(QRect(x, y, 5, 5), fill); };
    if (designing) {
        square(0, 0);
        square(Width() - 5, 0);
        square(0, Height() - 5);
        square(Width() - 5, Height() - 5);
        return;
    }
    for (TControl* c : selection_) {
        // Positions are relative to the frame; for one element l and t are 0 and r is width+4, so
        // the squares at r-4 end on the frame's last column.
        const int l = c->Left() - 2 - Left(), t = c->Top() - 2 - Top();
        const int r = c->Left() + c->Width() + 2 - Left(), b = c->Top() + c->Height() + 2 - Top();
        square(l, t);
        square(r - 4, t);
        square(l, b - 4);
        square(r - 4, b - 4);
        // Midpoint squares appear only for a single element, matching MouseMove, which consults
        // ZoneAt only then.
        if (selection_.size() == 1) {
            const int mx = (l + r) / 2, my = (t + b) / 2;
            square(mx - 2, t);
            square(mx - 2, b - 4);
            square(l, my - 2);
            square(r - 4, my - 2);
        }
    }
}

void TStretchHandle::drawDragRect(const QRect& frameBounds) {
    if (!Parent()) return;
    QWidget* host = Parent()->Handle();
    // The band is created on the parent's widget on first use and moved over when the frame has
    // since changed parent.
    if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, host);
    if (band_->parentWidget() != host) band_->setParent(host);
    // The band shows the element area: the frame minus the margins AddElement added.
    dragRect_ = frameBounds.adjusted(2, 2, -3, -3);
    band_->setGeometry(dragRect_);
    band_->show();
}

void TStretchHandle::eraseDragRect() {
    if (band_) band_->hide();
    dragRect_ = QRect();
}

QRect TStretchHandle::dragTarget(TShiftState shift, QPoint p) const {
    // Shift switches the grid off for this drag.
    const bool free = (shift & ui::ssShift) || !designer_;
    // Without a designer the grid is 1 and the minimum size 5.
    const int gx = free ? 1 : designer_->GridSizeX(), gy = free ? 1 : designer_->GridSizeY();
    const int minW = designer_ ? designer_->MinElementWidth() : 5, minH = designer_ ? designer_->MinElementHeight() : 5;
    return DragBounds(QRect(Left(), Top(), Width(), Height()), dragStart_, p, zone_, gx, gy, minW, minH);
}

QPoint TStretchHandle::clampToParent(int X, int Y) const {
    if (!Parent()) return QPoint(X, Y);
    // Keeps the point inside the parent's client area, in frame coordinates: frame Left 150,
    // parent 200 wide, X 70 gives 220, clamped to 200, returned as 50.
    const int px = std::clamp(X + Left(), 0, Parent()->ClientWidth());
    const int py = std::clamp(Y + Top(), 0, Parent()->ClientHeight());
    return QPoint(px - Left(), py - Top());
}

// ---------------------------------------------------------------- mouse

void TStretchHandle::passOn(bool down, TMouseButton button, TShiftState shift, QPoint p) {
    ui::TWinControl* parent = Parent();
    if (!parent) return;
    TControl* target = nullptr;
    // A window control under the point first; then, as the parent's own
    // dispatch did, a painted control.
    for (int pass = 0; pass < 2 && !target; ++pass)
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            // Skips this frame, any other frame and hidden controls.
            if (c == this || dynamic_cast<TStretchHandle*>(c) || !c->Visible()) continue;
            // Pass 0 takes only window controls, pass 1 only the others.
            if ((dynamic_cast<ui::TWinControl*>(c) != nullptr) != (pass == 0)) continue;
            if (QRect(c->Left(), c->Top(), c->Width(), c->Height()).contains(p)) {
                target = c;
                break;
            }
        }
    // The point is made relative to the target; only Shift is passed on, as a flag.
    if (target) ui::SendMouseButton(target, down, button, shift & ui::ssShift, p - QPoint(target->Left(), target->Top()));
    else ui::SendMouseButton(parent, down, button, shift & ui::ssShift, p);
}

void TStretchHandle::editElement(TControl* element) {
    // BlockEdit or a missing designer stops editing.
    if (ElementFlag(element, QStringLiteral("BlockEdit")) || !designer_) return;
    if (designer_->EditProperties(element)) {
        // Reselecting after a successful edit refits the frame and refreshes hint, info and font.
        ClearSelection();
        AddElement(element);
    }
}

void TStretchHandle::MouseDown(TMouseButton button, TShiftState shift, int X, int Y) {
    if (HasState(classes::csDesigning)) return;
    // P is in the parent's coordinates, as the panel handlers and passOn expect.
    const QPoint P(X + Left(), Y + Top());
    const bool normal = !designer_ || designer_->DesignState() == 0;
    if (normal && button == ui::mbLeft && (shift & ui::ssCtrl)) {
        if (designer_) designer_->PanelMouseDown(button, shift, P.x(), P.y(), nullptr);
        return;
    }
    // Outside the normal design state no element is hit, so every press passes through.
    TControl* el = normal ? ElementAt(P) : nullptr;
    if (!el) {
        SetCursor(ui::crDefault);
        passOn(true, button, shift, P);
        return;
    }
    // Shift+right opens the block form, right edits, Shift+left drops an element from a multiple
    // selection, and left starts a drag unless locked.
    if (button == ui::mbRight && (shift & ui::ssShift)) {
        if (!dragging_ && designer_ && designer_->AllowBlockEdit && IsDesignElement(el)) ShowBlockForm(this, el);
    } else if (button == ui::mbRight) {
        if (!dragging_) editElement(el);
    } else if (button == ui::mbLeft && (shift & ui::ssShift) && selection_.size() > 1) {
        RemoveElement(el);
    } else if (button == ui::mbLeft && !locked_) {
        dragging_ = true;
        // dragStart_ is in frame coordinates, like the points DragBounds later compares with it.
        dragStart_ = QPoint(X, Y);
    }
}

void TStretchHandle::MouseMove(TShiftState shift, int X, int Y) {
    if (HasState(classes::csDesigning)) return;
    // A press that emptied the selection (a rubber band's start) goes on to
    // the panel, as it would once this window is out of the way.
    if (selection_.empty()) {
        if (designer_) designer_->PanelMouseMove(shift, X + Left(), Y + Top(), nullptr);
        return;
    }
    // A held left button with no drag underway starts one at this point without drawing yet.
    if ((shift & ui::ssLeft) && !dragging_ && !locked_) {
        dragging_ = true;
        dragStart_ = QPoint(X, Y);
        return;
    }
    if (designer_ && designer_->DesignState() != 0) return;
    // Once the left button is up the grab is released, so later moves reach the windows beneath.
    if (!(shift & ui::ssLeft)) captureMouse(false);
    if (dragging_) {
        const QPoint p = clampToParent(X, Y);
        if (zone_ == 0) SetCursor(DragCursor);
        drawDragRect(dragTarget(shift, p));
        return;
    }
    if (selection_.size() != 1) return;
    zone_ = ZoneAt(QRect(0, 0, Width(), Height()), QPoint(X, Y));
    // Indexed by zone: corners 1 and 4 get the NW–SE cursor, 2 and 3 NE–SW, midpoints vertical or
    // horizontal; a locked body shows crNo.
    static const ui::TCursor shapes[9] = {ui::crDefault, ui::crSizeNWSE, ui::crSizeNESW, ui::crSizeNESW, ui::crSizeNWSE,
                                          ui::crSizeNS,  ui::crSizeWE,   ui::crSizeNS,   ui::crSizeWE};
    SetCursor(zone_ == 0 && locked_ ? ui::crNo : shapes[zone_]);
}

void TStretchHandle::MouseUp(TMouseButton button, TShiftState shift, int X, int Y) {
    if (HasState(classes::csDesigning)) return;
    if (selection_.empty()) {
        if (designer_) designer_->PanelMouseUp(button, shift, X + Left(), Y + Top(), nullptr);
        return;
    }
    // Other buttons and releases without a drag go to the control beneath, as presses do.
    if (button != ui::mbLeft || !dragging_) {
        passOn(false, button, shift, QPoint(X + Left(), Y + Top()));
        return;
    }
    const QPoint p = clampToParent(X, Y);
    eraseDragRect();
    // A release at the press point leaves the bounds alone.
    if (p == dragStart_) {
        Repaint();
    } else {
        ApplyBounds(dragTarget(shift, p));
        // The frame is refitted because element minimums can leave the elements off the dragged
        // target.
        FitToSelection();
        Repaint();
    }
    if (CanFocus()) SetFocus();
    dragging_ = false;
    SetCursor(ui::crDefault);
    captureMouse(false);
}

// ---------------------------------------------------------------- keys

bool TStretchHandle::KeyDown(int key, TShiftState shift) {
    // Without a designer nothing is handled and Qt gets every key.
    if (!designer_) return false;
    const bool ctrl = shift & ui::ssCtrl, sh = shift & ui::ssShift;
    switch (key) {
    case ui::VK_TAB:
        if (sh) designer_->SelectPrior();
        else designer_->SelectNext();
        return true;
    case ui::VK_RETURN:
        // Enter edits only a lone element outside a drag but is always consumed.
        if (selection_.size() == 1 && !dragging_) editElement(selection_.front());
        return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        if (selection_.empty()) return true;
        QRect b(Left(), Top(), Width(), Height());
        // Arrows step by the designer's keyboard amounts without grid snapping; with Shift they
        // resize, so Left narrows by KeyboardMoveX, and ApplyBounds still applies block flags and
        // minimums.
        const int dx = designer_->KeyboardMoveX, dy = designer_->KeyboardMoveY;
        const int sx = key == VK_LEFT ? -dx : key == VK_RIGHT ? dx : 0;
        const int sy = key == VK_UP ? -dy : key == VK_DOWN ? dy : 0;
        if (sh) b.setSize(QSize(b.width() + sx, b.height() + sy));
        else b.translate(sx, sy);
        ApplyBounds(b);
        return true;
    }
    case ui::VK_DELETE:
        designer_->DeleteElements();
        return true;
    case ui::VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes; a plain Insert stays unhandled.
        if (ctrl) designer_->CopyToClipboard();
        else if (sh) designer_->PasteFromClipboard();
        else return false;
        return true;
    case 'C':
        // The letters count only with Ctrl; without it they go back to Qt.
        if (!ctrl) return false;
        designer_->CopyToClipboard();
        return true;
    case 'X':
        if (!ctrl) return false;
        designer_->CutToClipboard();
        return true;
    case 'V':
        if (!ctrl) return false;
        designer_->PasteFromClipboard();
        return true;
    default:
        return false;
    }
}

}  // namespace designer
