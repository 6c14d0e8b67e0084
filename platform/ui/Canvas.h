// A drawing surface with the original platform's canvas members: font,
// brush, text measurement and text output, over any Qt paint device.
#pragma once

#include "Controls.h"
#include "ExtCtrls.h"

#include <QPaintDevice>

namespace ui {

// Right and Bottom lie one past the last pixel, as the original's rectangles did.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    bool operator==(const TRect&) const = default;
};
inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }

struct TSize {
    int cx = 0, cy = 0;
    bool operator==(const TSize&) const = default;
};

// DrawText formats.
enum : unsigned {
    DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_WORDBREAK = 0x10,
    DT_EXPANDTABS = 0x40, DT_NOPREFIX = 0x800
};

class TCanvas : public classes::TPersistent {
    OX_OBJECT(TCanvas, classes::TPersistent)
public:
    // The canvas draws on device, which the caller keeps alive.
    explicit TCanvas(QPaintDevice* device = nullptr);
    ~TCanvas() override;

    QPaintDevice* Device() const { return device_; }
    void SetDevice(QPaintDevice* device) { device_ = device; }
    TFont* Font() const { return font_; }
    TBrush* Brush() const { return brush_; }

    TSize TextExtent(const String& text) const;
    int TextWidth(const String& text) const { return TextExtent(text).cx; }
    int TextHeight(const String& text) const { return TextExtent(text).cy; }

    // Fills rect with the brush (nothing for a clear brush).
    void FillRect(const TRect& rect);
    // Text with its top-left at (x, y), on the brush unless the brush is clear.
    void TextOut(int x, int y, const String& text);
    // TextOut clipped to rect, rect first filled with the brush.
    void TextRect(const TRect& rect, int x, int y, const String& text);
    // Formatted text inside rect (DT_* flags), no background.
    void DrawText(const String& text, const TRect& rect, unsigned format);
    // Copies source's srcRect into dest on this canvas.
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect);
    TColor Pixels(int x, int y) const;

    // The colour the device shows for c: c itself on a true-colour device,
    // the closest palette entry on an indexed or monochrome one.
    TColor NearestColor(TColor c) const;

private:
    TFont* font_;
    TBrush* brush_;
    QPaintDevice* device_;
};

}  // namespace ui
