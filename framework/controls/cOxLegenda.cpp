/*
 * Builds a legend control from two child panels of a private panel class: a square on the left and
 * a caption panel that fills the rest. Each panel paints through its own frame widget: the
 * background, an optional sunken edge, the outer bevel, the border gap, the inner bevel and then
 * the caption. The legend's own peer paints the legend's colour and the square's rectangle in
 * ButtonColor. Edge settings live on the legend, and applyToSquare copies them to the square, so
 * every edge setter ends there. SetOnClick gives both panels and the legend the same handler, so a
 * click on any of the three raises it.
 */
#include "cOxLegenda.h"

#include <QFontMetrics>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

using namespace ui;

// The square and the caption of a legend: a panel that paints its own colour,
// its bevels and its caption left-justified, and reports its clicks.
class TOxLegendaPainel : public TPanel {
    OX_OBJECT(TOxLegendaPainel, TPanel)
public:
    using TPanel::TPanel;
    // Number of one-pixel outline pairs drawn by each bevel that is not bvNone.
    int BevelWidth = 1;
    int BorderWidth = 0;               // panel colour between the outer and the inner bevel
    TBorderStyle BorderStyle = bsNone;  // bsSingle: a sunken edge around it all

    // The edge fields are plain fields read only while painting, so after changing them the peer
    // must be updated and repainted through this.
    void Refresh() { UpdatePeer(); Repaint(); }

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
};

namespace {

class PainelFrame : public QFrame {
public:
    PainelFrame(TOxLegendaPainel* painel, QWidget* parent) : QFrame(parent), painel_(painel) {
        setAutoFillBackground(true);
    }

protected:
    // Edges are drawn from the outside inward. Each call of linhas draws one outline and moves
    // inset one pixel in, so the caption starts after every edge. Example: bsSingle, outer bvNone,
    // BorderWidth 2, inner bvRaised with BevelWidth 2 gives inset 2, then 4, then 6, so the text
    // starts 6 pixels from the left.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, ColorToQColor(painel_->EffectiveColor()));
        int inset = 0;
        // Top and left lines take the first colour, bottom and right the second; swapping the two
        // turns a raised outline into a sunken one.
        auto linhas = [&](const QColor& claroSuperior, const QColor& escuroInferior) {
            const QRect b = r.adjusted(inset, inset, -inset - 1, -inset - 1);
            p.setPen(claroSuperior);
            p.drawLine(b.topLeft(), b.topRight());
            p.drawLine(b.topLeft(), b.bottomLeft());
            p.setPen(escuroInferior);
            p.drawLine(b.bottomLeft(), b.bottomRight());
            p.drawLine(b.topRight(), b.bottomRight());
            ++inset;
        };
        if (painel_->BorderStyle == bsSingle) {
            // The sunken window edge: shadow and highlight, then dark shadow and light.
            linhas(QColor(128, 128, 128), QColor(255, 255, 255));
            linhas(QColor(0, 0, 0), QColor(192, 192, 192));
        }
        auto bevel = [&](TBevelCut cut) {
            if (cut == bvNone) return;
            const QColor light(255, 255, 255), dark(128, 128, 128);
            const bool raised = cut == bvRaised;
            for (int i = 0; i < painel_->BevelWidth; ++i) linhas(raised ? light : dark, raised ? dark : light);
        };
        bevel(painel_->BevelOuter);
        // The border only widens the gap: the panel colour filled at the start shows between the
        // two bevels. A negative width counts as zero.
        inset += std::max(0, painel_->BorderWidth);
        bevel(painel_->BevelInner);
        if (!painel_->Caption().isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            p.setFont(font());
            // Only the left side is inset; the text is centred vertically over the full height.
            p.drawText(r.adjusted(inset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, painel_->Caption());
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A release outside the panel, after a press that was dragged away, raises no click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            RunGuarded(painel_, [this] { painel_->Click(); });
    }

private:
    TOxLegendaPainel* painel_;
};

}  // namespace

QWidget* TOxLegendaPainel::CreatePeer(QWidget* parentWidget) { return new PainelFrame(this, parentWidget); }

// The legend's own surface: its colour, the square's rectangle in ButtonColor,
// and the press-and-release click.
class TOxLegendaPeer : public QWidget {
public:
    TOxLegendaPeer(TOxLegenda* legenda, QWidget* parent) : QWidget(parent), legenda_(legenda) {}

protected:
    // The square's rectangle is painted here as well, under the child panel, using the square's
    // current geometry.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ColorToQColor(legenda_->Color()));
        const TPanel* q = legenda_->Quadro();
        p.fillRect(QRect(q->Left(), q->Top(), q->Width(), q->Height()), ColorToQColor(legenda_->ButtonColor()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Pressing only arms the click while the legend is enabled, and only the left button arms
        // it.
        if (e->button() == Qt::LeftButton && legenda_->Enabled()) pressed_ = true;
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!pressed_ || e->button() != Qt::LeftButton) return;
        // The flag is cleared before the bounds test, so a release outside also disarms the next
        // click.
        pressed_ = false;
        if (!rect().contains(e->position().toPoint())) return;
        update();
        RunGuarded(legenda_, [this] { legenda_->Click(); });
    }

private:
    TOxLegenda* legenda_;
    bool pressed_ = false;
};

TOxLegenda::TOxLegenda(classes::TComponent* AOwner) : TWinControl(AOwner) {
    // The base setter is used so that the default 65 by 17 size is set without the square-width
    // handling of this class's SetBounds.
    TWinControl::SetBounds(0, 0, 65, 17);
    painel_ = new TOxLegendaPainel(this);
    painel_->SetParent(this);
    // The base setter skips the override's equality check and repaint; the caption panel gets
    // clWindow on its own below.
    TControl::SetColor(clWindow);
    quadro_ = new TOxLegendaPainel(this);
    quadro_->SetParent(this);
    // Not following the parent colour lets the square keep ButtonColor instead of the legend's
    // colour.
    quadro_->SetParentColor(false);
    // The square starts 17 by 17 from the default height, before alLeft alignment holds it to the
    // left edge.
    quadro_->SetBounds(0, 0, Height(), Height());
    quadro_->SetAlign(alLeft);
    // Copies the default edges (inner raised, width 2) so the square looks raised from the start.
    applyToSquare();
    // Places the caption panel 3 pixels past the square before alClient takes over its layout.
    painel_->SetLeft(quadro_->Width() + 3);
    painel_->SetAlign(alClient);
    painel_->BevelOuter = bvNone;
    painel_->BevelInner = bvNone;
    painel_->SetColor(clWindow);
    SetEnabled(true);
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks |
                    csReplicatable);
}

TPanel* TOxLegenda::Quadro() const { return quadro_; }
TPanel* TOxLegenda::Painel() const { return painel_; }

void TOxLegenda::applyToSquare() {
    // Only the square receives the stored edges; the caption panel keeps the bvNone bevels set in
    // the constructor.
    quadro_->BevelInner = bevelInner_;
    quadro_->BevelOuter = bevelOuter_;
    quadro_->BevelWidth = bevelWidth_;
    quadro_->BorderWidth = borderWidth_;
    quadro_->BorderStyle = borderStyle_;
    quadro_->Refresh();
    // Realigning lets a square whose size changed push the caption panel over.
    Realign();
}

void TOxLegenda::SetCaption(const rtl::String& c) {
    // Setting the same caption again neither refreshes nor resizes.
    if (c == Caption()) return;
    TWinControl::SetCaption(c);
    painel_->SetCaption(c);
    painel_->Refresh();
    // Width needed is the caption plus one extra 'I' of slack, plus the square. Example: if the
    // text with 'I' advances 43 pixels and the square is 17 wide, precisa is 60. A 65-wide legend
    // is left as it is; a 50-wide one grows to 60.
    const int precisa = QFontMetrics(Font()->ToQFont()).horizontalAdvance(c + QLatin1Char('I')) + quadro_->Width();
    if (Width() < precisa) SetWidth(precisa);
}

void TOxLegenda::SetColor(TColor c) {
    if (c == Color()) return;
    TWinControl::SetColor(c);
    painel_->SetColor(c);
    Repaint();
}

void TOxLegenda::SetButtonColor(TColor c) {
    if (c == buttonColor_) return;
    // Stored here because the legend's peer paints the square's rectangle with it, and also given
    // to the square panel itself.
    buttonColor_ = c;
    quadro_->SetColor(c);
    Repaint();
}

// These four setters have no equality check, so each call re-applies the edges and realigns even
// when the value is unchanged.
void TOxLegenda::SetBevelInner(TBevelCut v) { bevelInner_ = v; applyToSquare(); }
void TOxLegenda::SetBevelOuter(TBevelCut v) { bevelOuter_ = v; applyToSquare(); }
void TOxLegenda::SetBevelWidth(int v) { bevelWidth_ = v; applyToSquare(); }
void TOxLegenda::SetBorderWidth(int v) { borderWidth_ = v; applyToSquare(); }

void TOxLegenda::SetBorderStyle(TBorderStyle v) {
    if (v == borderStyle_) return;
    borderStyle_ = v;
    applyToSquare();
}

void TOxLegenda::SetOnClick(TNotifyEvent handler) {
    // Only this setter reaches the two panels; assigning OnClick alone changes only the legend's
    // own surface.
    OnClick = handler;
    quadro_->OnClick = handler;
    painel_->OnClick = handler;
}

void TOxLegenda::Loaded() {
    // The comparison runs after the base Loaded so that it sees the colour the resource set.
    TWinControl::Loaded();
    if (Color() == clBtnFace) SetColor(clWindow);
}

void TOxLegenda::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
    // The square follows the new height. For example, height 24 makes it 24 wide, and realigning
    // moves the caption panel to match.
    if (quadro_ && quadro_->Width() != height) {
        quadro_->SetWidth(height);
        Realign();
    }
}

QWidget* TOxLegenda::CreatePeer(QWidget* parentWidget) { return new TOxLegendaPeer(this, parentWidget); }
