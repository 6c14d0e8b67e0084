/*
 * Implements the canvas drawing members on a Qt paint device. Each call opens its own QPainter on
 * device_, draws with the canvas's font and brush, and closes it again. A canvas with no device
 * draws nothing. Pixels and NearestColor read images directly, and CopyRect writes indexed images
 * pixel by pixel.
 */
#include "Canvas.h"
#include "Forms.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace ui {

namespace {

// Red goes in the low byte, green in the next and blue in the third, and alpha is dropped; for
// example (255, 128, 0) gives 0x0080FF.
TColor FromQColor(const QColor& c) {
    return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) | (static_cast<TColor>(c.blue()) << 16);
}

}  // namespace

TCanvas::TCanvas(QPaintDevice* device) : font_(new TFont), brush_(new TBrush), device_(device) {}

TCanvas::~TCanvas() {
    delete font_;
    delete brush_;
}

TSize TCanvas::TextExtent(const String& text) const {
    EnsureQtApplication();
    // With no device the metrics come from the font alone, so text can be measured before any
    // surface exists.
    const QFontMetrics fm = device_ ? QFontMetrics(font_->ToQFont(), device_) : QFontMetrics(font_->ToQFont());
    return TSize{fm.horizontalAdvance(text), fm.height()};
}

void TCanvas::FillRect(const TRect& rect) {
    if (!device_ || brush_->Style == bsClear) return;
    QPainter p(device_);
    p.fillRect(rect.ToQRect(), ColorToQColor(brush_->Color));
}

void TCanvas::TextOut(int x, int y, const String& text) {
    const TSize ext = TextExtent(text);
    TextRect(Rect(x, y, x + ext.cx, y + ext.cy), x, y, text);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const String& text) {
    if (!device_) return;
    // FillRect's painter is closed before this one opens, so the background lies under the text.
    FillRect(rect);
    QPainter p(device_);
    p.setClipRect(rect.ToQRect());
    p.setFont(font_->ToQFont());
    p.setPen(ColorToQColor(font_->Color));
    const QFontMetrics fm(p.font(), device_);
    // drawText takes a baseline, so adding the ascent makes y the top of the text.
    p.drawText(x, y + fm.ascent(), text);
}

void TCanvas::DrawText(const String& text, const TRect& rect, unsigned format) {
    if (!device_) return;
    QPainter p(device_);
    p.setFont(font_->ToQFont());
    p.setPen(ColorToQColor(font_->Color));
    int flags = Qt::AlignTop;
    // DT_RIGHT wins over DT_CENTER. With neither, the text is left-aligned, since DT_LEFT is zero.
    flags |= (format & DT_RIGHT) ? Qt::AlignRight : (format & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    // Without DT_NOPREFIX an ampersand marks the next letter.
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    p.drawText(rect.ToQRect(), flags, text);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect) {
    if (!device_ || !source.device_) return;
    // Only an image can be a source; with any other device the call does nothing.
    auto* img = dynamic_cast<QImage*>(source.device_);
    if (!img) return;
    auto* target = dynamic_cast<QImage*>(device_);
    if (target && target->format() == QImage::Format_Indexed8) {
        // Qt cannot paint on an indexed image: map the pixels onto its palette.
        const QImage part = img->copy(srcRect.ToQRect())
                                .scaled(dest.Width(), dest.Height())
                                .convertToFormat(QImage::Format_Indexed8, target->colorTable());
        // Pixels that fall outside the target are skipped, so dest may overhang the image's edges.
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (target->valid(dest.Left + x, dest.Top + y))
                    target->setPixel(dest.Left + x, dest.Top + y, part.pixelIndex(x, y));
        return;
    }
    QPainter p(device_);
    p.drawImage(dest.ToQRect(), *img, srcRect.ToQRect());
}

TColor TCanvas::Pixels(int x, int y) const {
    auto* img = dynamic_cast<QImage*>(device_);
    if (!img || !img->valid(x, y)) return clNone;
    return FromQColor(img->pixelColor(x, y));
}

TColor TCanvas::NearestColor(TColor c) const {
    const QColor want = ColorToQColor(c);
    auto* img = dynamic_cast<QImage*>(device_);
    if (!img) return FromQColor(want);
    if (img->format() == QImage::Format_Indexed8 || img->format() == QImage::Format_Mono ||
        img->format() == QImage::Format_MonoLSB) {
        const QList<QRgb> table = img->colorTable();
        if (table.isEmpty()) return FromQColor(want);
        QRgb best = table.first();
        // -1 means no entry has been seen yet. Distances are squared RGB differences, and on a tie
        // the earlier entry is kept.
        long bestDist = -1;
        for (QRgb e : table) {
            const long dr = qRed(e) - want.red(), dg = qGreen(e) - want.green(), db = qBlue(e) - want.blue();
            const long d = dr * dr + dg * dg + db * db;
            if (bestDist < 0 || d < bestDist) {
                bestDist = d;
                best = e;
            }
        }
        return FromQColor(QColor(best));
    }
    // Low-colour formats keep fewer bits per channel.
    QImage one(1, 1, img->format());
    one.setPixelColor(0, 0, want);
    return FromQColor(one.pixelColor(0, 0));
}

}  // namespace ui
