/*
 * Implements the image, shape, splitter and static text controls, and publishes their properties
 * so they can be read and written by name. Each control builds its Qt widget in CreatePeer and
 * pushes its state to it in UpdatePeer. Setters store a field and then refit the bounds or refresh
 * the peer. The published helpers attach property descriptors to a class's info.
 * RegistraClassesExtCtrls combines the shared groups with class-specific properties and then
 * registers each component class.
 */
#include "ExtCtrls.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

namespace ui {

// ---------------------------------------------------------------- publishing helpers

namespace published {


// The static local list is built on the first call and shared by every later caller.
const QStringList& AlignmentNames() {
    static const QStringList n{QStringLiteral("taLeftJustify"), QStringLiteral("taRightJustify"),
                               QStringLiteral("taCenter")};
    return n;
}

const QStringList& ButtonLayoutNames() {
    static const QStringList n{QStringLiteral("blGlyphLeft"), QStringLiteral("blGlyphRight"),
                               QStringLiteral("blGlyphTop"), QStringLiteral("blGlyphBottom")};
    return n;
}

// Registers the properties every control here shares. The Align names are listed in the order
// alNone through alClient.
void PublishControl(const classes::TClassInfo* cls) {
    using C = TControl;
    static const QStringList alignNames{QStringLiteral("alNone"), QStringLiteral("alTop"), QStringLiteral("alBottom"),
                                        QStringLiteral("alLeft"), QStringLiteral("alRight"), QStringLiteral("alClient")};
    RegisterProperty(cls, Str<C>(QStringLiteral("Name"), &C::Name, &C::SetName));
    RegisterProperty(cls, Int<C>(QStringLiteral("Tag"), &C::Tag, &C::SetTag));
    RegisterProperty(cls, Int<C>(QStringLiteral("Left"), &C::Left, &C::SetLeft));
    RegisterProperty(cls, Int<C>(QStringLiteral("Top"), &C::Top, &C::SetTop));
    RegisterProperty(cls, Int<C>(QStringLiteral("Width"), &C::Width, &C::SetWidth));
    RegisterProperty(cls, Int<C>(QStringLiteral("Height"), &C::Height, &C::SetHeight));
    RegisterProperty(cls, Enum<C>(QStringLiteral("Align"), QStringLiteral("TAlign"), alignNames, &C::Align,
                                  &C::SetAlign));
    RegisterProperty(cls, Bool<C>(QStringLiteral("Visible"), &C::Visible, &C::SetVisible));
    RegisterProperty(cls, Bool<C>(QStringLiteral("Enabled"), &C::Enabled, &C::SetEnabled));
    RegisterProperty(cls, Str<C>(QStringLiteral("Hint"), &C::Hint, &C::SetHint));
    RegisterProperty(cls, Bool<C>(QStringLiteral("ShowHint"), &C::ShowHint, &C::SetShowHint));
    RegisterProperty(cls, Bool<C>(QStringLiteral("ParentShowHint"), &C::ParentShowHint, &C::SetParentShowHint));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnClick"), QStringLiteral("TNotifyEvent"), &C::OnClick));
}

void PublishAppearance(const classes::TClassInfo* cls) {
    using C = TControl;
    RegisterProperty(cls, Color<C>(QStringLiteral("Color"), &C::Color, &C::SetColor));
    RegisterProperty(cls, Bool<C>(QStringLiteral("ParentColor"), &C::ParentColor, &C::SetParentColor));
    RegisterProperty(cls, Bool<C>(QStringLiteral("ParentFont"), &C::ParentFont, &C::SetParentFont));
    // Font is published as an object. The getter returns the control's own font, and the setter
    // copies the given object's values into that font through Assign, so the pointer returned by
    // Font() stays the same.
    RegisterProperty(cls, Object<C>(QStringLiteral("Font"), QStringLiteral("TFont"),
                                    [](const C& c) -> TObject* { return c.Font(); },
                                    [](C& c, TObject* v) { c.Font()->Assign(dynamic_cast<classes::TPersistent*>(v)); }));
}

void PublishCaption(const classes::TClassInfo* cls) {
    using C = TControl;
    RegisterProperty(cls, Str<C>(QStringLiteral("Caption"), &C::Caption, &C::SetCaption));
}

void PublishTabbing(const classes::TClassInfo* cls) {
    using C = TWinControl;
    // TabOrder is published as an integer with the type name TTabOrder.
    RegisterProperty(cls, Int<C>(QStringLiteral("TabOrder"), &C::TabOrder, &C::SetTabOrder,
                                 QStringLiteral("TTabOrder")));
    RegisterProperty(cls, Bool<C>(QStringLiteral("TabStop"), &C::TabStop, &C::SetTabStop));
}

}  // namespace published

// ---------------------------------------------------------------- TPen, TBrush

void TPen::Assign(classes::TPersistent* source) {
    // Another pen copies colour, width and style. Any other source is passed on to
    // TPersistent::Assign.
    if (auto* p = dynamic_cast<TPen*>(source)) {
        Color = p->Color;
        Width = p->Width;
        Style = p->Style;
        return;
    }
    TPersistent::Assign(source);
}

void TBrush::Assign(classes::TPersistent* source) {
    // Another brush copies colour and style. Any other source is passed on to TPersistent::Assign.
    if (auto* b = dynamic_cast<TBrush*>(source)) {
        Color = b->Color;
        Style = b->Style;
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* AOwner) : TControl(AOwner), picture_(new TBitmap) {
    // New images are 105 by 105. csReplicatable is added to the existing style bits and does not
    // replace them.
    SetBounds(0, 0, 105, 105);
    SetControlStyle(ControlStyle() | csReplicatable);
}

// The image owns picture_, created in the constructor, and frees it here.
TImage::~TImage() { delete picture_; }

// Copies the image out of b, and a null b clears it. fitToPicture runs before UpdatePeer so that
// scaling uses the new bounds.
void TImage::SetPicture(const TBitmap* b) {
    picture_->Image = b ? b->Image : QImage();
    fitToPicture();
    UpdatePeer();
}

void TImage::SetAutoSize(bool v) {
    autoSize_ = v;
    fitToPicture();
}

// Resizes only with AutoSize on and a picture present, and keeps Left and Top. A 320 by 200
// picture makes the control 320 by 200.
void TImage::fitToPicture() {
    if (autoSize_ && !picture_->Empty()) SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
}

QWidget* TImage::CreatePeer(QWidget* parentWidget) { return new QLabel(parentWidget); }

// Scales when Stretch is set, or when Proportional is set and the picture is larger than the
// control. For a 100 by 100 control and a 200 by 50 picture with Proportional, the result is 100
// by 25. Stretch alone gives 100 by 100. A smaller picture under Proportional alone keeps its
// natural size.
void TImage::UpdatePeer() {
    TControl::UpdatePeer();
    auto* l = qobject_cast<QLabel*>(peerOrNull());
    if (!l) return;
    l->setAutoFillBackground(false);
    if (picture_->Empty()) {
        l->setPixmap(QPixmap());
        return;
    }
    QPixmap pm = QPixmap::fromImage(picture_->Image);
    const bool shrink = proportional_ && (pm.width() > Width() || pm.height() > Height());
    if (stretch_ || shrink)
        pm = pm.scaled(Width(), Height(), proportional_ ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
    l->setPixmap(pm);
    l->setAlignment(center_ ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

// ---------------------------------------------------------------- TShape

namespace {
class ShapeWidget : public QWidget {
public:
    // Hands every paint event to TShape::PaintShape, sized to the widget.
    ShapeWidget(TShape* shape, QWidget* parent) : QWidget(parent), shape_(shape) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        shape_->PaintShape(p);
    }

private:
    TShape* shape_;
};
}  // namespace

// New shapes are 65 by 65. The shape owns pen_ and brush_ and deletes them in its destructor.
TShape::TShape(TComponent* AOwner) : TControl(AOwner), pen_(new TPen), brush_(new TBrush) {
    SetBounds(0, 0, 65, 65);
    SetControlStyle(ControlStyle() | csReplicatable);
}

TShape::~TShape() {
    delete pen_;
    delete brush_;
}

// psClear gives a zero-width pen, and any other style draws at least one pixel wide. Brush styles
// other than bsClear all fill with the solid brush colour.
void TShape::PaintShape(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const int pw = pen_->Style == psClear ? 0 : std::max(1, pen_->Width);
    QPen pen(ColorToQColor(pen_->Color), pw);
    // Indexed by TPenStyle, so this table follows its declaration order: psClear maps to NoPen and
    // psInsideFrame to a solid line.
    static const Qt::PenStyle penStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                             Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    pen.setStyle(penStyles[pen_->Style]);
    p.setPen(pen);
    p.setBrush(brush_->Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(ColorToQColor(brush_->Color)));
    // Insets by half the pen width so the stroke, which is centred on the outline, stays inside
    // the widget. With width 3 on a 65 by 40 control, x = y = 1, w = 62 and h = 37.
    int x = pw / 2, y = pw / 2, w = Width() - pw, h = Height() - pw;
    // Square kinds use the shorter side and are centred. In that example the side is 37 and x
    // becomes 1 + (62 - 37) / 2 = 13.
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        const int side = std::min(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    // Clamping to zero keeps controls smaller than the pen from giving a negative rectangle.
    const QRect r(x, y, std::max(0, w), std::max(0, h));
    switch (shape_) {
    case stRectangle: case stSquare: p.drawRect(r); break;
    case stRoundRect: case stRoundSquare: {
        // The corner radius is a quarter of the shorter side, so 37 gives 9.
        const int radius = std::min(w, h) / 4;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case stEllipse: case stCircle: p.drawEllipse(r); break;
    }
}

QWidget* TShape::CreatePeer(QWidget* parentWidget) { return new ShapeWidget(this, parentWidget); }

// ---------------------------------------------------------------- TSplitter

namespace {
class SplitterWidget : public QFrame {
public:
    SplitterWidget(TSplitter* s, QWidget* parent) : QFrame(parent), splitter_(s) {}

protected:
    // Stores the press point in global coordinates, which stay valid if the resize moves the
    // splitter's own widget.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) last_ = e->globalPosition().toPoint();
    }
    // Only dragging with the left button counts, and only the axis that matches the splitter's
    // alignment is used.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        const QPoint pos = e->globalPosition().toPoint();
        const bool horizontal = splitter_->Align() == alLeft || splitter_->Align() == alRight;
        const int delta = horizontal ? pos.x() - last_.x() : pos.y() - last_.y();
        if (delta == 0) return;
        RunGuarded(splitter_, [&] {
            // last_ advances only when MoveBy resized something, so a clamped or refused drag
            // keeps measuring from the same point.
            if (splitter_->MoveBy(delta)) last_ = pos;
        });
    }

private:
    TSplitter* splitter_;
    QPoint last_;
};
}  // namespace

// New splitters are 3 wide by 100 high and aligned left.
TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner) {
    SetBounds(0, 0, 3, 100);
    SetAlign(alLeft);
}

// Finds the first visible sibling with the same Align whose far edge touches the splitter's near
// edge. With an alLeft splitter at Left 150, a panel at Left 0 and Width 150 matches because 0 +
// 150 = 150. Splitters aligned none or client find nothing.
TControl* TSplitter::ResizedControl() const {
    TWinControl* p = Parent();
    if (!p) return nullptr;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align()) continue;
        switch (Align()) {
        case alLeft: if (c->Left() + c->Width() == Left()) return c; break;
        case alRight: if (c->Left() == Left() + Width()) return c; break;
        case alTop: if (c->Top() + c->Height() == Top()) return c; break;
        case alBottom: if (c->Top() == Top() + Height()) return c; break;
        default: break;
        }
    }
    return nullptr;
}

// An alLeft splitter next to a 150-wide panel turns delta 20 into width 170. Delta -130 gives 20,
// which is raised to MinSize 30. An alRight splitter with delta 20 gives 130.
bool TSplitter::MoveBy(int delta) {
    TControl* c = ResizedControl();
    if (!c) return false;
    const bool horizontal = Align() == alLeft || Align() == alRight;
    const int old = horizontal ? c->Width() : c->Height();
    // Right and bottom siblings grow when the splitter moves towards the origin.
    int size = (Align() == alLeft || Align() == alTop) ? old + delta : old - delta;
    size = std::max(size, MinSize);
    // OnCanResize may change size or refuse the move. A size it changes is not clamped to MinSize
    // again.
    if (OnCanResize) {
        bool accept = true;
        OnCanResize(this, size, accept);
        if (!accept) return false;
    }
    // Reports false when nothing changes, so OnMoved does not fire and the mouse handler keeps its
    // start point.
    if (size == old) return false;
    if (horizontal) c->SetWidth(size);
    else c->SetHeight(size);
    if (OnMoved) OnMoved(this);
    return true;
}

QWidget* TSplitter::CreatePeer(QWidget* parentWidget) { return new SplitterWidget(this, parentWidget); }

// The cursor follows the drag axis, and Beveled chooses between a raised panel and no frame.
void TSplitter::UpdatePeer() {
    TControl::UpdatePeer();
    if (auto* f = qobject_cast<QFrame*>(peerOrNull())) {
        const bool horizontal = Align() == alLeft || Align() == alRight;
        f->setCursor(horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
        f->setFrameStyle(Beveled ? QFrame::Panel | QFrame::Raised : QFrame::NoFrame);
        f->setAutoFillBackground(true);
    }
}

// ---------------------------------------------------------------- TStaticText

TStaticText::TStaticText(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 65, 17); }

void TStaticText::SetAutoSize(bool v) {
    autoSize_ = v;
    fitToText();
}

// The caption is stored first so fitToText measures the new text.
void TStaticText::SetCaption(const String& c) {
    TWinControl::SetCaption(c);
    fitToText();
}

// Runs only when AutoSize is on. The width is the text advance plus two pixels per side for any
// border, and the height is the font height plus the same.
void TStaticText::fitToText() {
    if (!autoSize_) return;
    const QFontMetrics fm(Font()->ToQFont());
    String shown = Caption();
    // Removes each ampersand not followed by another one, as the label will show it: "&File"
    // becomes "File" and "&&Save" becomes "&Save".
    if (showAccelChar_) shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const int frame = borderStyle_ == sbsNone ? 0 : 2;
    TControl::SetBounds(Left(), Top(), fm.horizontalAdvance(shown) + 2 * frame, fm.height() + 2 * frame);
}

// FreeNotification makes Notification clear focusControl_ when that control is removed. Passing
// null only clears the field.
void TStaticText::SetFocusControl(TWinControl* c) {
    focusControl_ = c;
    if (c) c->FreeNotification(this);
}

// Clears the link when the focus control is removed, so FocusControl never returns a pointer to it
// afterwards.
void TStaticText::Notification(TComponent* component, classes::TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == classes::opRemove && component == focusControl_) focusControl_ = nullptr;
}

QWidget* TStaticText::CreatePeer(QWidget* parentWidget) { return new QLabel(parentWidget); }

void TStaticText::UpdatePeer() {
    TWinControl::UpdatePeer();
    auto* l = qobject_cast<QLabel*>(peerOrNull());
    if (!l) return;
    // QLabel shows a mnemonic only with a buddy; otherwise drop the single ampersands.
    String shown = Caption();
    if (showAccelChar_) shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    l->setText(shown);
    // Each alignment keeps the text at the top, and any value other than centre or right is
    // treated as left.
    l->setAlignment(alignment_ == taCenter ? Qt::AlignHCenter | Qt::AlignTop
                    : alignment_ == taRightJustify ? Qt::AlignRight | Qt::AlignTop
                                                   : Qt::AlignLeft | Qt::AlignTop);
    l->setFrameStyle(borderStyle_ == sbsNone ? QFrame::NoFrame
                     : borderStyle_ == sbsSingle ? QFrame::Box | QFrame::Plain
                                                 : QFrame::Panel | QFrame::Sunken);
    // The background fill is off when Transparent is set, so the parent shows through.
    l->setAutoFillBackground(!transparent_);
}

// ---------------------------------------------------------------- registration

void RegistraClassesExtCtrls() {
    using namespace published;
    {
        using C = TImage;
        // Plain fields such as IncrementalDisplay are published through member pointers with no
        // setter function, while the others go through setters that refit or refresh the peer.
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        RegisterProperty(cls, Object<C>(QStringLiteral("Picture"), QStringLiteral("TPicture"), &C::Picture,
                                        &C::SetPicture));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AutoSize"), &C::AutoSize, &C::SetAutoSize));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Center"), &C::Center, &C::SetCenter));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Stretch"), &C::Stretch, &C::SetStretch));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Proportional"), &C::Proportional, &C::SetProportional));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Transparent"), &C::Transparent, &C::SetTransparent));
        RegisterProperty(cls, Bool<C>(QStringLiteral("IncrementalDisplay"), &C::IncrementalDisplay));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnDblClick"), QStringLiteral("TNotifyEvent"), &C::OnDblClick));
        classes::RegisterComponentClass<C>();
    }
    {
        // These lists follow the declaration order of TPenStyle and TBrushStyle, and must change
        // whenever those enums change.
        static const QStringList penStyles{QStringLiteral("psSolid"), QStringLiteral("psDash"),
                                           QStringLiteral("psDot"), QStringLiteral("psDashDot"),
                                           QStringLiteral("psDashDotDot"), QStringLiteral("psClear"),
                                           QStringLiteral("psInsideFrame")};
        static const QStringList brushStyles{QStringLiteral("bsSolid"), QStringLiteral("bsClear"),
                                             QStringLiteral("bsHorizontal"), QStringLiteral("bsVertical"),
                                             QStringLiteral("bsFDiagonal"), QStringLiteral("bsBDiagonal"),
                                             QStringLiteral("bsCross"), QStringLiteral("bsDiagCross")};
        RegisterProperty(TPen::StaticClassInfo(), Color<TPen>(QStringLiteral("Color"), &TPen::Color));
        RegisterProperty(TPen::StaticClassInfo(), Int<TPen>(QStringLiteral("Width"), &TPen::Width));
        RegisterProperty(TPen::StaticClassInfo(),
                         Enum<TPen>(QStringLiteral("Style"), QStringLiteral("TPenStyle"), penStyles, &TPen::Style));
        RegisterProperty(TBrush::StaticClassInfo(), Color<TBrush>(QStringLiteral("Color"), &TBrush::Color));
        RegisterProperty(TBrush::StaticClassInfo(), Enum<TBrush>(QStringLiteral("Style"), QStringLiteral("TBrushStyle"),
                                                                 brushStyles, &TBrush::Style));

        using C = TShape;
        // The shape names follow the declaration order of TShapeType.
        static const QStringList shapes{QStringLiteral("stRectangle"), QStringLiteral("stSquare"),
                                        QStringLiteral("stRoundRect"), QStringLiteral("stRoundSquare"),
                                        QStringLiteral("stEllipse"), QStringLiteral("stCircle")};
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        // Pen and Brush are published as objects whose setters copy values into the owned pen or
        // brush. StyleChanged then repaints, because changing them in place triggers no paint.
        RegisterProperty(cls, Object<C>(QStringLiteral("Pen"), QStringLiteral("TPen"),
                                        [](const C& c) -> TObject* { return c.Pen(); },
                                        [](C& c, TObject* v) {
                                            c.Pen()->Assign(dynamic_cast<classes::TPersistent*>(v));
                                            c.StyleChanged();
                                        }));
        RegisterProperty(cls, Object<C>(QStringLiteral("Brush"), QStringLiteral("TBrush"),
                                        [](const C& c) -> TObject* { return c.Brush(); },
                                        [](C& c, TObject* v) {
                                            c.Brush()->Assign(dynamic_cast<classes::TPersistent*>(v));
                                            c.StyleChanged();
                                        }));
        RegisterProperty(cls, Enum<C>(QStringLiteral("Shape"), QStringLiteral("TShapeType"), shapes, &C::Shape,
                                      &C::SetShape));
        classes::RegisterComponentClass<C>();
    }
    {
        using C = TSplitter;
        // The resize style names follow the declaration order of TResizeStyle.
        static const QStringList styles{QStringLiteral("rsNone"), QStringLiteral("rsLine"), QStringLiteral("rsUpdate"),
                                        QStringLiteral("rsPattern")};
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        PublishAppearance(cls);
        // MinSize is published with the type name NaturalNumber.
        RegisterProperty(cls, Int<C>(QStringLiteral("MinSize"), &C::MinSize, QStringLiteral("NaturalNumber")));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AutoSnap"), &C::AutoSnap));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Beveled"), &C::Beveled));
        RegisterProperty(cls, Enum<C>(QStringLiteral("ResizeStyle"), QStringLiteral("TResizeStyle"), styles,
                                      &C::ResizeStyle));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnMoved"), QStringLiteral("TNotifyEvent"), &C::OnMoved));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnCanResize"), QStringLiteral("TCanResizeEvent"),
                                       &C::OnCanResize));
        classes::RegisterComponentClass<C>();
    }
    {
        using C = TStaticText;
        // The border names follow the declaration order of TStaticBorderStyle.
        static const QStringList borders{QStringLiteral("sbsNone"), QStringLiteral("sbsSingle"),
                                         QStringLiteral("sbsSunken")};
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        PublishAppearance(cls);
        PublishCaption(cls);
        PublishTabbing(cls);
        RegisterProperty(cls, Enum<C>(QStringLiteral("Alignment"), QStringLiteral("TAlignment"), AlignmentNames(),
                                      &C::Alignment, &C::SetAlignment));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AutoSize"), &C::AutoSize, &C::SetAutoSize));
        RegisterProperty(cls, Enum<C>(QStringLiteral("BorderStyle"), QStringLiteral("TStaticBorderStyle"), borders,
                                      &C::BorderStyle, &C::SetBorderStyle));
        RegisterProperty(cls, Bool<C>(QStringLiteral("ShowAccelChar"), &C::ShowAccelChar, &C::SetShowAccelChar));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Transparent"), &C::Transparent, &C::SetTransparent));
        // FocusControl is written through SetFocusControl, so a value set by name also registers
        // the free notification.
        RegisterProperty(cls, Object<C>(QStringLiteral("FocusControl"), QStringLiteral("TWinControl"), &C::FocusControl,
                                        &C::SetFocusControl));
        classes::RegisterComponentClass<C>();
    }
}

}  // namespace ui
