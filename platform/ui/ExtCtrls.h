// Image, shape, splitter and static text, plus helpers that publish the
// properties of controls so they can be read and written by name.
#pragma once

#include "StdCtrls.h"
#include "classes/Published.h"

class QPainter;

namespace ui {

// ---------------------------------------------------------------- publishing helpers

namespace published {

using namespace classes::published;
using classes::TPropInfo;
using classes::TTypeKind;
using rtl::Variant;

template <class C>
TPropInfo Color(const String& name, std::function<TColor(const C&)> get, std::function<void(C&, TColor)> set) {
    return Prop<C>(
        name, classes::tkInteger, QStringLiteral("TColor"),
        [get](const C& c) { return Variant(static_cast<int>(get(c))); },
        [set](C& c, const Variant& v) { set(c, static_cast<TColor>(v.AsInteger())); });
}

template <class C, class B>
TPropInfo Color(const String& name, TColor B::*m) {
    return Color<C>(name, [m](const C& c) { return c.*m; }, [m](C& c, TColor v) { c.*m = v; });
}

// What every control publishes: position, size, alignment, visibility, hints, OnClick.
void PublishControl(const classes::TClassInfo* cls);
// Colour, parent colour and font.
void PublishAppearance(const classes::TClassInfo* cls);
// Caption.
void PublishCaption(const classes::TClassInfo* cls);
// Tab order and tab stop of windowed controls.
void PublishTabbing(const classes::TClassInfo* cls);

const QStringList& AlignmentNames();
const QStringList& ButtonLayoutNames();

}  // namespace published

// Registers the image, shape, splitter and static text with their properties;
// part of PublishStandardProperties.
void RegistraClassesExtCtrls();

// ---------------------------------------------------------------- TPen, TBrush

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TPen : public classes::TPersistent {
    OX_OBJECT(TPen, classes::TPersistent)
public:
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    void Assign(classes::TPersistent* source) override;
};

class TBrush : public classes::TPersistent {
    OX_OBJECT(TBrush, classes::TPersistent)
public:
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    void Assign(classes::TPersistent* source) override;
};

// ---------------------------------------------------------------- TImage

class TImage : public TControl {
    OX_OBJECT(TImage, TControl)
public:
    explicit TImage(TComponent* AOwner = nullptr);
    ~TImage() override;
    // The picture shown; assigning copies it.
    TBitmap* Picture() const { return picture_; }
    void SetPicture(const TBitmap* b);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v) { stretch_ = v; UpdatePeer(); }
    bool Center() const { return center_; }
    void SetCenter(bool v) { center_ = v; UpdatePeer(); }
    bool Proportional() const { return proportional_; }
    void SetProportional(bool v) { proportional_ = v; UpdatePeer(); }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v) { transparent_ = v; UpdatePeer(); }
    bool IncrementalDisplay = false;
    TNotifyEvent OnDblClick;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    void fitToPicture();
    TBitmap* picture_;
    bool autoSize_ = false, stretch_ = false, center_ = false, proportional_ = false, transparent_ = false;
};

// ---------------------------------------------------------------- TShape

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TControl {
    OX_OBJECT(TShape, TControl)
public:
    explicit TShape(TComponent* AOwner = nullptr);
    ~TShape() override;
    TPen* Pen() const { return pen_; }
    TBrush* Brush() const { return brush_; }
    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType s) { shape_ = s; Repaint(); }
    // Pen or brush changed in place: draw again.
    void StyleChanged() { Repaint(); }
    // Paints the shape into a painter of the control's size.
    void PaintShape(QPainter& p) const;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;

private:
    TPen* pen_;
    TBrush* brush_;
    TShapeType shape_ = stRectangle;
};

// ---------------------------------------------------------------- TSplitter

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

// Resizes the control aligned against it on the same side.
class TSplitter : public TControl {
    OX_OBJECT(TSplitter, TControl)
public:
    explicit TSplitter(TComponent* AOwner = nullptr);
    int MinSize = 30;
    bool AutoSnap = true;
    bool Beveled = false;
    TResizeStyle ResizeStyle = rsPattern;
    TNotifyEvent OnMoved;
    std::function<void(TObject* Sender, int& NewSize, bool& Accept)> OnCanResize;

    // The sibling the splitter sizes, or nullptr.
    TControl* ResizedControl() const;
    // Moves the splitter by delta pixels (right/down positive); the sibling's
    // size never goes below MinSize. Returns true when something moved.
    bool MoveBy(int delta);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
};

// ---------------------------------------------------------------- TStaticText

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

class TStaticText : public TWinControl {
    OX_OBJECT(TStaticText, TWinControl)
public:
    explicit TStaticText(TComponent* AOwner = nullptr);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a) { alignment_ = a; UpdatePeer(); }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    TStaticBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TStaticBorderStyle s) { borderStyle_ = s; UpdatePeer(); }
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool v) { showAccelChar_ = v; UpdatePeer(); }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v) { transparent_ = v; UpdatePeer(); }
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* c);
    void SetCaption(const String& c) override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
    void Notification(TComponent* component, classes::TOperation operation) override;

private:
    void fitToText();
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true, showAccelChar_ = true, transparent_ = false;
    TStaticBorderStyle borderStyle_ = sbsNone;
    TWinControl* focusControl_ = nullptr;
};

}  // namespace ui
