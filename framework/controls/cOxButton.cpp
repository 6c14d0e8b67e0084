/*
 * Implements the framework's button on top of TcxButton, a speed-button variant that starts
 * unfocusable, and a bit button whose kind sets the default and cancel flags, caption, modal
 * result and a glyph. Property setters store their value and end in Changed, which refreshes the
 * peer and repaints. The setters that widen or narrow the button for a drop-down part skip
 * resizing while a resource is loading. Kind glyphs are painted at run time, once per kind, and
 * cached in static arrays. Registration publishes the custom button's properties, then each
 * subclass's own, then registers the component classes.
 */
#include "cOxButton.h"

#include "ui/ExtCtrls.h"
#include "ui/Forms.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

using namespace ui;

// ---------------------------------------------------------------- TOxCustomButton

TOxCustomButton::TOxCustomButton(classes::TComponent* AOwner) : TcxButton(AOwner) {
    // Keeps the position and gives the default size of 22 by 23.
    SetBounds(Left(), Top(), 22, 23);
    // SetControlStyle replaces the whole style, so csOpaque starts set; only updateOpaqueStyle,
    // run when Flat or Opaque changes, takes it away.
    SetControlStyle(csCaptureMouse | csOpaque | csDoubleClicks);
    SetColor(clWindow);
    SetParentColor(true);
    SetParentFont(true);
    SetShowHint(true);  // also turns ParentShowHint off
    // Only the speed-button option is set here; SetFlat compares against flat_, not against this
    // option.
    SpeedButtonOptions.Flat = true;
}

// The mask is created lazily by GlyphMask and owned by the button; a button that never asked for
// one deletes a null pointer, which does nothing.
TOxCustomButton::~TOxCustomButton() { delete glyphMask_; }

// Runs after the resource has set every property, so the colour checked is the one the resource
// stored.
void TOxCustomButton::Loaded() {
    TcxButton::Loaded();
    const TColor c = Color();
    // A colour equal to one of these three system colours counts as not chosen and the parent's
    // colour takes over; any other colour is kept.
    if (c == clWindow || c == clBtnFace || c == clMenuBar) SetParentColor(true);
    // Whatever the resource gave these, they follow the colour the button shows.
    Colors.Default = EffectiveColor();
    Colors.Disabled = EffectiveColor();
    // Pushes the new colours to the peer and repaints.
    Changed();
}

// Adds nothing to the base handling.
void TOxCustomButton::Notification(classes::TComponent* component, classes::TOperation operation) {
    TcxButton::Notification(component, operation);
}

// A button that has a drop-down menu when its peer is created becomes a drop-down kind; without a
// menu the kind is left as it was.
QWidget* TOxCustomButton::CreatePeer(QWidget* parentWidget) {
    if (DropDownMenu()) Kind = cxbkDropDownButton;
    return TcxButton::CreatePeer(parentWidget);
}

// A disabled button ignores the click entirely, neither hook included; otherwise OnBeforeClick
// runs, then the base click, then OnAfterClick.
void TOxCustomButton::Click() {
    if (!Enabled()) return;
    if (OnBeforeClick) OnBeforeClick(this);
    TcxButton::Click();
    if (OnAfterClick) OnAfterClick(this);
}

// Enter fires only a Default button and Escape only a Cancel button, with no Shift, Ctrl or Alt
// held, a focusable parent, and the button enabled and visible; Ctrl+Enter on a default button
// goes to the base instead.
bool TOxCustomButton::DialogKey(int key, TShiftState shift) {
    const bool wanted = (key == VK_RETURN && Default()) || (key == VK_ESCAPE && Cancel());
    if (wanted && (shift & (ssShift | ssCtrl | ssAlt)) == 0 && Parent() && Parent()->CanFocus() && Enabled() &&
        Visible()) {
        // Returning true marks the key as handled, so it goes no further.
        Click();
        return true;
    }
    return TcxButton::DialogKey(key, shift);
}

// Every setter ends here, so the peer and the painting follow each property change.
void TOxCustomButton::Changed() {
    UpdatePeer();
    Invalidate();
}

// The opaque style stays when Opaque is on or the button is not flat; only a flat button with
// Opaque off loses csOpaque.
void TOxCustomButton::updateOpaqueStyle() {
    const TControlStyle s = ControlStyle();
    SetControlStyle(opaque_ || !flat_ ? s | csOpaque : s & ~unsigned(csOpaque));
}

void TOxCustomButton::SetAlignment(TAlignment v) {
    if (v == alignment_) return;
    alignment_ = v;
    Changed();
}

// The caption is cleared for dmGlyphOnly even when the mode did not change, so calling this again
// removes a caption set in between.
void TOxCustomButton::SetDisplayMode(TButtonDisplayMode v) {
    if (v != displayMode_) {
        displayMode_ = v;
        Changed();
    }
    if (displayMode_ == dmGlyphOnly) SetCaption(String());
}

// dropdown_ is set when either this flag or a drop-down menu is; the repaint happens only when
// that result changes and an arrow or combo part would show it.
void TOxCustomButton::SetDropdownAlways(bool v) {
    if (v == dropdownAlways_) return;
    dropdownAlways_ = v;
    const bool was = dropdown_;
    dropdown_ = dropdownAlways_ || DropDownMenu();
    if (was != dropdown_ && (dropdownArrow_ || dropdownCombo_)) Changed();
}

void TOxCustomButton::SetDropdownArrow(bool v) {
    if (v == dropdownArrow_) return;
    dropdownArrow_ = v;
    Changed();
}

void TOxCustomButton::SetDropdownArrowWidth(int v) {
    // The arrow is never narrower than 7; 3 becomes 7.
    v = std::max(v, 7);
    if (v == dropdownArrowWidth_) return;
    const int old = dropdownArrowWidth_;
    dropdownArrowWidth_ = v;
    // In combo mode outside loading, the button grows or shrinks by the difference: width 60,
    // arrow 10 changed to 14, gives 64; the width never goes below 1.
    if (!Loading() && dropdownCombo_) SetWidth(std::max(1, Width() + v - old));
    Changed();
}

void TOxCustomButton::SetDropdownCombo(bool v) {
    if (v == dropdownCombo_) return;
    dropdownCombo_ = v;
    // A resource already stores the widened width.
    if (!Loading()) {
        // The combo part takes the arrow width plus 2: with an arrow of 10, turning combo on makes
        // a width of 40 into 52, and turning it off brings 52 back to 40.
        const int delta = dropdownArrowWidth_ + 2;
        SetWidth(v ? Width() + delta : std::max(1, Width() - delta));
    }
    Changed();
}

void TOxCustomButton::SetFlat(bool v) {
    if (v == flat_) return;
    flat_ = v;
    // Keeps the speed-button option in step with flat_ before the opaque style is recomputed from
    // both flags.
    SpeedButtonOptions.Flat = v;
    updateOpaqueStyle();
    Changed();
}

void TOxCustomButton::SetOpaque(bool v) {
    if (v == opaque_) return;
    opaque_ = v;
    updateOpaqueStyle();
    Changed();
}

// The mask is created on first request; the published GlyphMask property reads through here, so
// merely reading it creates the mask.
TBitmap* TOxCustomButton::GlyphMask() {
    if (!glyphMask_) glyphMask_ = new TBitmap;
    return glyphMask_;
}

void TOxCustomButton::SetGlyphMask(const TBitmap* b) {
    // Copies the image rather than keeping the pointer, so the caller keeps ownership of b; a null
    // argument leaves an empty image.
    GlyphMask()->Image = b ? b->Image : QImage();
    Changed();
}

void TOxCustomButton::SetNoBorder(bool v) {
    if (v == noBorder_) return;
    noBorder_ = v;
    Changed();
}

void TOxCustomButton::SetOldDisabledStyle(bool v) {
    if (v == oldDisabledStyle_) return;
    oldDisabledStyle_ = v;
    Changed();
}

// ---------------------------------------------------------------- TOxSpeedButton

TOxSpeedButton::TOxSpeedButton(classes::TComponent* AOwner) : TOxCustomButton(AOwner) {
    // Speed buttons take no focus unless CanBeFocused is set.
    SpeedButtonOptions.CanBeFocused = false;
}

// Writes straight into the speed-button options, which are also published on the custom button.
void TOxSpeedButton::SetCanBeFocused(bool v) {
    if (v == SpeedButtonOptions.CanBeFocused) return;
    SpeedButtonOptions.CanBeFocused = v;
    Changed();
}

// ---------------------------------------------------------------- kinds and glyphs

const TBitBtnKindInfo& BitBtnKindInfo(TBitBtnKind kind) {
    // One entry per TBitBtnKind, in the kind's order: default flag, cancel flag, caption, modal
    // result and glyph resource name; the first entry, for the custom kind, has neither caption
    // nor glyph.
    static const std::array<TBitBtnKindInfo, 11> kinds{{
        {false, false, "", mrNone, ""},
        {true, false, "OK", mrOk, "BBOK"},
        {false, true, "Cancel", mrCancel, "BBCANCEL"},
        {false, false, "&Help", mrNone, "BBHELP"},
        {true, false, "&Yes", mrYes, "BBYES"},
        {false, true, "&No", mrNo, "BBNO"},
        {false, false, "&Close", mrNone, "BBCLOSE"},
        {false, false, "Abort", mrAbort, "BBABORT"},
        {false, false, "&Retry", mrRetry, "BBRETRY"},
        {false, false, "&Ignore", mrIgnore, "BBIGNORE"},
        {false, false, "&All", mrAll, "BBALL"},
    }};
    // at() throws std::out_of_range for a kind value outside the eleven entries.
    return kinds.at(static_cast<size_t>(kind));
}

namespace {

// Every glyph is painted on a square cell of this side; the finished image is twice as wide.
constexpr int kGlyphSize = 18;

// Round caps and joins keep thick strokes smooth at this small size.
QPen strokePen(const QColor& c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// dx shifts the tick sideways; the all-kind glyph draws two ticks, at -2 and +2.
void drawCheck(QPainter& p, const QColor& c, double dx = 0) {
    p.setPen(strokePen(c, 2.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(3 + dx, 9.5), QPointF(7 + dx, 13.5), QPointF(15 + dx, 4)});
}

void drawCross(QPainter& p, const QColor& c) {
    p.setPen(strokePen(c, 2.6));
    p.drawLine(QPointF(4, 4), QPointF(14, 14));
    p.drawLine(QPointF(14, 4), QPointF(4, 14));
}

// Each picture is drawn on an 18x18 cell.
void drawGlyph(QPainter& p, const String& name) {
    // These three colours are shared by several glyphs.
    const QColor green(0, 128, 0), red(192, 0, 0), blue(0, 64, 192);
    if (name == QLatin1String("BBOK")) {
        drawCheck(p, green);
    } else if (name == QLatin1String("BBYES")) {
        p.setPen(strokePen(green, 1.2));
        p.setBrush(QColor(210, 240, 210));
        p.drawEllipse(QRectF(1, 1, 16, 16));
        drawCheck(p, green);
    } else if (name == QLatin1String("BBALL")) {
        drawCheck(p, QColor(0, 160, 0), -2);
        drawCheck(p, green, 2);
    } else if (name == QLatin1String("BBCANCEL")) {
        drawCross(p, red);
    } else if (name == QLatin1String("BBNO")) {
        p.setPen(strokePen(red, 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2.5, 2.5, 13, 13));
        p.drawLine(QPointF(5, 13), QPointF(13, 5));
    } else if (name == QLatin1String("BBHELP")) {
        p.setPen(strokePen(blue, 1));
        p.setBrush(blue);
        p.drawEllipse(QRectF(1, 1, 16, 16));
        QPainterPath q;
        q.moveTo(6.5, 7);
        // Qt counts arc angles counter-clockwise, so a negative sweep of 270 from 180 degrees
        // draws the hook of the question mark clockwise before the stem drops to 11.
        q.arcTo(QRectF(6.5, 4, 5, 5), 180, -270);
        q.lineTo(9, 11);
        p.setPen(strokePen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(q);
        // The dot of the question mark, below the stem.
        p.drawPoint(QPointF(9, 14));
    } else if (name == QLatin1String("BBCLOSE")) {
        p.setPen(strokePen(QColor(90, 50, 20), 1));
        p.setBrush(QColor(170, 110, 50));
        p.drawRect(QRectF(4.5, 1.5, 9, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 200, 0));
        p.drawEllipse(QRectF(10, 8, 2.5, 2.5));
    } else if (name == QLatin1String("BBABORT")) {
        QPolygonF oct;
        for (int i = 0; i < 8; ++i) {
            // Vertices start at 22.5 degrees and step by 45 at radius 8 around the centre (9, 9),
            // so the octagon's flat edges face up, down, left and right.
            const double a = (22.5 + 45.0 * i) * 3.14159265358979 / 180.0;
            oct << QPointF(9 + 8 * std::cos(a), 9 + 8 * std::sin(a));
        }
        p.setPen(strokePen(QColor(128, 0, 0), 1));
        p.setBrush(red);
        p.drawPolygon(oct);
        p.setPen(strokePen(Qt::white, 2.4));
        p.drawLine(QPointF(5.5, 9), QPointF(12.5, 9));
    } else if (name == QLatin1String("BBRETRY")) {
        p.setPen(strokePen(blue, 2.2));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: the arc starts at the top and runs 270 degrees
        // counter-clockwise, leaving the top-right quarter open for the arrowhead.
        p.drawArc(QRectF(3, 3, 12, 12), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        // The arrowhead sits at the top end of the arc, in the open quarter.
        p.drawPolygon(QPolygonF{QPointF(8, 0.5), QPointF(13, 3), QPointF(8, 6)});
    } else if (name == QLatin1String("BBIGNORE")) {
        p.setPen(strokePen(QColor(96, 96, 96), 2));
        p.drawLine(QPointF(9, 10), QPointF(9, 16));
        QPainterPath hop;
        hop.moveTo(2, 14);
        // A curved hop from lower left over to the right, ending beside the arrowhead drawn below.
        hop.cubicTo(3, 3, 15, 3, 15, 12);
        p.setPen(strokePen(green, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hop);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF{QPointF(12, 11), QPointF(18, 11), QPointF(15, 16)});
    }
}

}  // namespace

// Draws a kind's glyph into an image at run time.
QImage LoadGlyphResource(const String& name) {
    static const QStringList known{QStringLiteral("BBOK"), QStringLiteral("BBCANCEL"), QStringLiteral("BBHELP"),
                                   QStringLiteral("BBYES"), QStringLiteral("BBNO"), QStringLiteral("BBCLOSE"),
                                   QStringLiteral("BBABORT"), QStringLiteral("BBRETRY"), QStringLiteral("BBIGNORE"),
                                   QStringLiteral("BBALL")};
    // A name outside this list gives a null QImage, which is what a kind without a glyph receives.
    if (!known.contains(name)) return QImage();
    QImage cell(kGlyphSize, kGlyphSize, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        // The painter lives in its own scope and is finished before the pixels are read.
        QPainter p(&cell);
        p.setRenderHint(QPainter::Antialiasing);
        drawGlyph(p, name);
    }
    // Enabled picture on the left, a greyed copy on the right.
    QImage out(kGlyphSize * 2, kGlyphSize, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    // Converted to the output's format, so each pixel copies over unchanged.
    const QImage enabled = cell.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x) {
            const QRgb px = enabled.pixel(x, y);
            out.setPixel(x, y, px);
            // Grey runs from 128 to 255: a black pixel gives 128, a white one 255, and the alpha
            // is kept, so transparent parts stay transparent.
            const int g = 128 + qGray(px) / 2;
            out.setPixel(x + kGlyphSize, y, qRgba(g, g, g, qAlpha(px)));
        }
    return out;
}

// Each kind's glyph is built on first request and then kept for the life of the program, so the
// reference returned stays valid.
const TBitmap& BitBtnKindGlyph(TBitBtnKind kind) {
    static std::array<TBitmap, 11> cache;
    static std::array<bool, 11> made{};
    const auto i = static_cast<size_t>(kind);
    // made.at throws std::out_of_range for a kind outside the table, before the cache is touched.
    if (!made.at(i)) {
        cache[i].Image = LoadGlyphResource(QString::fromLatin1(BitBtnKindInfo(kind).GlyphResource));
        made[i] = true;
    }
    return cache[i];
}

// ---------------------------------------------------------------- TOxBitBtn

TOxBitBtn::TOxBitBtn(classes::TComponent* AOwner) : TOxCustomButton(AOwner) {}

// The kind is read back against the table: once Default, Cancel or ModalResult differ from the
// kind's entry, kind_ becomes bkCustom and stays so, even after the flags are put back. A bkOK
// button whose Default is turned off reports bkCustom.
TBitBtnKind TOxBitBtn::Kind() const {
    if (kind_ != bkCustom) {
        const TBitBtnKindInfo& k = BitBtnKindInfo(kind_);
        if (Default() != k.Default || Cancel() != k.Cancel || ModalResult() != k.ModalResult) kind_ = bkCustom;
    }
    return kind_;
}

void TOxBitBtn::SetKind(TBitBtnKind v) {
    // Compares against Kind(), so a kind that has turned custom can be set again and reapplied.
    if (v == Kind()) return;
    if (v != bkCustom) {
        const TBitBtnKindInfo& k = BitBtnKindInfo(v);
        // bkCustom skips this block and leaves the flags, caption, modal result and glyph as they
        // are.
        SetDefault(k.Default);
        SetCancel(k.Cancel);
        // A caption the resource gives wins over the kind's.
        if (!(Loading() && !Caption().isEmpty())) SetCaption(QString::fromLatin1(k.Caption));
        SetModalResult(k.ModalResult);
        SetGlyph(&BitBtnKindGlyph(v));
        // The kind glyph holds two pictures side by side: enabled on the left, greyed on the
        // right.
        NumGlyphs = 2;
    }
    kind_ = v;
    Changed();
}

void TOxBitBtn::SetStyle(TButtonStyle v) {
    if (v == style_) return;
    style_ = v;
    Changed();
}

void TOxBitBtn::Click() {
    if (!Enabled()) return;
    const TBitBtnKind kind = Kind();
    // A help button shows the first non-zero help context found up the parent chain and skips the
    // hooks and the normal click; with none found, it clicks like any button.
    if (kind == bkHelp) {
        for (TControl* c = this; c; c = c->Parent())
            if (c->HelpContext() != 0) {
                // With no Application nothing is shown, but the normal click is still skipped.
                if (Application) Application->HelpContext(c->HelpContext());
                return;
            }
    } else if (kind == bkClose) {
        // A close button closes its form and skips the hooks and the normal click; with no parent
        // form it clicks normally.
        if (TCustomForm* form = GetParentForm(this)) {
            form->Close();
            return;
        }
    }
    TOxCustomButton::Click();
}

// ---------------------------------------------------------------- published properties

namespace {

using namespace ui::published;

// Registers TcxButton's glyph properties on the class given, used for both the speed and the bit
// button.
void publishImage(const classes::TClassInfo* cls) {
    using C = TcxButton;
    RegisterProperty(cls, Object<C>(QStringLiteral("Glyph"), QStringLiteral("TBitmap"), &C::Glyph, &C::SetGlyph));
    RegisterProperty(cls, Enum<C>(QStringLiteral("Layout"), QStringLiteral("TButtonLayout"), ButtonLayoutNames(),
                                  &C::Layout));
    RegisterProperty(cls, Int<C>(QStringLiteral("Margin"), &C::Margin));
    RegisterProperty(cls, Int<C>(QStringLiteral("NumGlyphs"), &C::NumGlyphs, QStringLiteral("TNumGlyphs")));
    RegisterProperty(cls, Int<C>(QStringLiteral("Spacing"), &C::Spacing));
}

void publishCustomButton() {
    using C = TOxCustomButton;
    const auto* cls = C::StaticClassInfo();
    PublishControl(cls);
    PublishAppearance(cls);
    PublishCaption(cls);
    PublishTabbing(cls);

    // The platform button's own.
    RegisterProperty(cls, Bool<C>(QStringLiteral("Default"), &C::Default, &C::SetDefault));
    RegisterProperty(cls, Bool<C>(QStringLiteral("Cancel"), &C::Cancel, &C::SetCancel));
    RegisterProperty(cls, Int<C>(QStringLiteral("ModalResult"), &C::ModalResult, &C::SetModalResult,
                                 QStringLiteral("TModalResult")));
    RegisterProperty(cls, Object<C>(QStringLiteral("DropDownMenu"), QStringLiteral("TPopupMenu"), &C::DropDownMenu,
                                    &C::SetDropDownMenu));
    // The options have no accessors, so the dotted names reach each member through lambdas.
    RegisterProperty(cls, Bool<C>(QStringLiteral("SpeedButtonOptions.Flat"),
                                  [](const C& c) { return c.SpeedButtonOptions.Flat; },
                                  [](C& c, bool v) { c.SpeedButtonOptions.Flat = v; }));
    RegisterProperty(cls, Bool<C>(QStringLiteral("SpeedButtonOptions.CanBeFocused"),
                                  [](const C& c) { return c.SpeedButtonOptions.CanBeFocused; },
                                  [](C& c, bool v) { c.SpeedButtonOptions.CanBeFocused = v; }));
    RegisterProperty(cls, Bool<C>(QStringLiteral("SpeedButtonOptions.Transparent"),
                                  [](const C& c) { return c.SpeedButtonOptions.Transparent; },
                                  [](C& c, bool v) { c.SpeedButtonOptions.Transparent = v; }));
    RegisterProperty(cls, Int<C>(QStringLiteral("SpeedButtonOptions.GroupIndex"),
                                 [](const C& c) { return c.SpeedButtonOptions.GroupIndex; },
                                 [](C& c, int v) { c.SpeedButtonOptions.GroupIndex = v; }));
    RegisterProperty(cls, Bool<C>(QStringLiteral("SpeedButtonOptions.Down"),
                                  [](const C& c) { return c.SpeedButtonOptions.Down; },
                                  [](C& c, bool v) { c.SpeedButtonOptions.Down = v; }));
    RegisterProperty(cls, Bool<C>(QStringLiteral("SpeedButtonOptions.AllowAllUp"),
                                  [](const C& c) { return c.SpeedButtonOptions.AllowAllUp; },
                                  [](C& c, bool v) { c.SpeedButtonOptions.AllowAllUp = v; }));
    // Pointer-to-member pairs give one property per colour; each lambda captures its member
    // pointer by value, so it keeps its own member after the loop.
    const std::pair<const char*, TColor TcxButtonColors::*> colors[] = {
        {"Colors.Default", &TcxButtonColors::Default}, {"Colors.Normal", &TcxButtonColors::Normal},
        {"Colors.Hot", &TcxButtonColors::Hot},         {"Colors.Pressed", &TcxButtonColors::Pressed},
        {"Colors.Disabled", &TcxButtonColors::Disabled}};
    for (const auto& [name, member] : colors)
        RegisterProperty(cls, Color<C>(QString::fromLatin1(name), [m = member](const C& c) { return c.Colors.*m; },
                                       [m = member](C& c, TColor v) { c.Colors.*m = v; }));

    // The framework's own.
    RegisterProperty(cls, Enum<C>(QStringLiteral("Alignment"), QStringLiteral("TAlignment"), AlignmentNames(),
                                  &C::Alignment, &C::SetAlignment));
    RegisterProperty(cls, Enum<C>(QStringLiteral("DisplayMode"), QStringLiteral("TButtonDisplayMode"),
                                  {QStringLiteral("dmBoth"), QStringLiteral("dmGlyphOnly"), QStringLiteral("dmTextOnly")},
                                  &C::DisplayMode, &C::SetDisplayMode));
    RegisterProperty(cls, Bool<C>(QStringLiteral("DropdownAlways"), &C::DropdownAlways, &C::SetDropdownAlways));
    RegisterProperty(cls, Bool<C>(QStringLiteral("DropdownArrow"), &C::DropdownArrow, &C::SetDropdownArrow));
    RegisterProperty(cls, Int<C>(QStringLiteral("DropdownArrowWidth"), &C::DropdownArrowWidth,
                                 &C::SetDropdownArrowWidth));
    RegisterProperty(cls, Bool<C>(QStringLiteral("DropdownCombo"), &C::DropdownCombo, &C::SetDropdownCombo));
    RegisterProperty(cls, Bool<C>(QStringLiteral("Flat"), &C::Flat, &C::SetFlat));
    // The getter goes through GlyphMask, so reading creates the mask; writing anything that is not
    // a TBitmap clears the mask through the null cast.
    RegisterProperty(cls, Object<C>(QStringLiteral("GlyphMask"), QStringLiteral("TBitmap"),
                                    [](const C& c) -> TObject* { return const_cast<C&>(c).GlyphMask(); },
                                    [](C& c, TObject* v) { c.SetGlyphMask(dynamic_cast<TBitmap*>(v)); }));
    RegisterProperty(cls,
                     Bool<C>(QStringLiteral("HighlightWhenDown"), &C::HighlightWhenDown, &C::SetHighlightWhenDown));
    RegisterProperty(cls, Int<C>(QStringLiteral("ImageIndex"), &C::ImageIndex, &C::SetImageIndex,
                                 QStringLiteral("TImageIndex")));
    // Reads as null, and any value written is dropped.
    RegisterProperty(cls, Object<C>(QStringLiteral("Images"), QStringLiteral("TCustomImageList"),
                                    [](const C&) -> TObject* { return nullptr; }, [](C&, TObject*) {}));
    RegisterProperty(cls, Bool<C>(QStringLiteral("NoBorder"), &C::NoBorder, &C::SetNoBorder));
    RegisterProperty(cls, Bool<C>(QStringLiteral("OldDisabledStyle"), &C::OldDisabledStyle, &C::SetOldDisabledStyle));
    RegisterProperty(cls, Bool<C>(QStringLiteral("Opaque"), &C::Opaque, &C::SetOpaque));
    RegisterProperty(cls, Bool<C>(QStringLiteral("Repeating"), &C::Repeating, &C::SetRepeating));
    RegisterProperty(cls, Int<C>(QStringLiteral("RepeatDelay"), &C::RepeatDelay, &C::SetRepeatDelay));
    RegisterProperty(cls, Int<C>(QStringLiteral("RepeatInterval"), &C::RepeatInterval, &C::SetRepeatInterval));
    RegisterProperty(cls, Bool<C>(QStringLiteral("ShowBorderWhenInactive"), &C::ShowBorderWhenInactive,
                                  &C::SetShowBorderWhenInactive));
    static const QStringList imagens{
        "siNone", "siInsert", "siEdit", "siDelete", "siRefresh", "siClose", "siFirst", "siPrior", "siLast", "siNext",
        "siZoom", "siOk", "siCancel", "siPrint", "siExclude", "siExecute", "siNew", "siFind", "siFilter", "siApply",
        "siUndo", "siArrow_R", "siArrow_L", "siArrow_U", "siArrow_D", "siArrow_AR", "siArrow_AL", "siArrow_T",
        "siArrow_B", "siPreview", "siEMail"};
    RegisterProperty(cls, Enum<C>(QStringLiteral("OxImagem"), QStringLiteral("TSetOxImagem"), imagens, &C::OxImagem,
                                  &C::SetOxImagem));

    // These four are registered with a test of whether the handler is set, not with a member
    // pointer.
    const std::pair<const char*, std::function<bool(const C&)>> events[] = {
        {"OnBeforeClick", [](const C& c) { return bool(c.OnBeforeClick); }},
        {"OnAfterClick", [](const C& c) { return bool(c.OnAfterClick); }},
        {"OnMouseEnter", [](const C& c) { return bool(c.OnMouseEnter); }},
        {"OnMouseExit", [](const C& c) { return bool(c.OnMouseExit); }},
    };
    for (const auto& [name, assigned] : events)
        RegisterProperty(cls, Event<C>(QString::fromLatin1(name), QStringLiteral("TNotifyEvent"), assigned));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnDropdown"), QStringLiteral("TButtonDropdownEvent"),
                                   &C::OnDropdown));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnDragDrop"), QStringLiteral("TDragDropEvent"), &C::OnDragDrop));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnDragOver"), QStringLiteral("TDragOverEvent"), &C::OnDragOver));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnEndDrag"), QStringLiteral("TEndDragEvent"), &C::OnEndDrag));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnStartDrag"), QStringLiteral("TStartDragEvent"), &C::OnStartDrag));
}

}  // namespace

void RegistraClassesOxButton() {
    // The custom button's properties go first, before the subclasses add their own.
    publishCustomButton();
    {
        using C = TOxSpeedButton;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Bool<C>(QStringLiteral("CanBeFocused"), &C::CanBeFocused, &C::SetCanBeFocused));
        publishImage(cls);
        classes::RegisterComponentClass<C>();
    }
    {
        using C = TOxBitBtn;
        const auto* cls = C::StaticClassInfo();
        // Eleven names in the same order as the kind table's eleven entries.
        static const QStringList kinds{"bkCustom", "bkOK",    "bkCancel", "bkHelp",   "bkYes", "bkNo",
                                       "bkClose",  "bkAbort", "bkRetry",  "bkIgnore", "bkAll"};
        RegisterProperty(cls, Enum<C>(QStringLiteral("Kind"), QStringLiteral("TBitBtnKind"), kinds, &C::Kind,
                                      &C::SetKind));
        RegisterProperty(cls, Enum<C>(QStringLiteral("Style"), QStringLiteral("TButtonStyle"),
                                      {QStringLiteral("bsAutoDetect"), QStringLiteral("bsWin31"), QStringLiteral("bsNew")},
                                      &C::Style, &C::SetStyle));
        publishImage(cls);
        classes::RegisterComponentClass<C>();
    }
    // The base button class is registered as well, so a resource can name it too.
    classes::RegisterComponentClass<TOxCustomButton>();
}
