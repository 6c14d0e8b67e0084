/*
 * Shows styled hint windows in place of Qt's tooltips. GetShortHint keeps the part of a hint
 * before '|'. THintWindow owns a frameless tooltip widget that is created on first use. The widget
 * is sized and painted from one layout function, so the size always matches what is drawn. A
 * TcxHintStyleController wraps Application->OnShowHint while it lives. When global, it filters
 * every ToolTip event in the application, finds the control owning the widget by searching
 * Screen's forms, and calls ShowHintFor. ShowHintFor fills a THintInfo, lets three handlers adjust
 * or veto the hint, then shows or hides the window.
 */
#include "Hints.h"
#include "Forms.h"
#include "Screen.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QWidget>

namespace ui {

// Keeps the text before the first bar: "Save|Saves the file" gives "Save". A hint with no bar is
// returned whole.
String GetShortHint(const String& hint) {
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

// ---------------------------------------------------------------- THintWindow

namespace {

constexpr int kMargin = 4;

// Lays the title and the text out; the same geometry paints and sizes the window.
struct HintLayout {
    QRect titleRect, textRect;
    QSize size;
};

HintLayout layoutHint(const String& caption, const String& text, const QFont& titleFont, const QFont& textFont,
                      int maxWidth) {
    // The margins come out of the wrap width: a maxWidth of 200 wraps text at 192. A maxWidth of
    // zero or less wraps only at 10000.
    const int limit = maxWidth > 0 ? maxWidth - 2 * kMargin : 10000;
    HintLayout l;
    const QRect t = caption.isEmpty() ? QRect()
                                      : QFontMetrics(titleFont).boundingRect(QRect(0, 0, limit, 10000),
                                                                             Qt::TextWordWrap, caption);
    const QRect b = QFontMetrics(textFont).boundingRect(QRect(0, 0, limit, 10000), Qt::TextWordWrap, text);
    l.titleRect = QRect(kMargin, kMargin, t.width(), t.height());
    // The text sits below the title, with a 2-pixel gap only when a caption exists.
    l.textRect = QRect(kMargin, kMargin + t.height() + (caption.isEmpty() ? 0 : 2), b.width(), b.height());
    // Example: a 50×14 title and 120×28 text give a text top of 4+14+2=20 and a bottom of 47. The
    // window then measures 128×52.
    l.size = QSize(std::max(t.width(), b.width()) + 2 * kMargin, l.textRect.bottom() + 1 + kMargin);
    return l;
}

class HintWidget : public QWidget {
public:
    HintWidget() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {}
    String caption, text;
    QColor background;
    QFont titleFont, textFont;
    QColor titleColor, textColor;
    int maxWidth = 0;

    void relayout() { resize(layoutHint(caption, text, titleFont, textFont, maxWidth).size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), background);
        p.setPen(Qt::gray);
        // The rectangle is shrunk by one pixel so the right and bottom border lines fall inside
        // the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const HintLayout l = layoutHint(caption, text, titleFont, textFont, maxWidth);
        if (!caption.isEmpty()) {
            p.setFont(titleFont);
            p.setPen(titleColor);
            p.drawText(l.titleRect, Qt::TextWordWrap, caption);
        }
        p.setFont(textFont);
        p.setPen(textColor);
        p.drawText(l.textRect, Qt::TextWordWrap, text);
    }
};

}  // namespace

THintWindow::THintWindow() = default;

THintWindow::~THintWindow() { delete widget_; }

QWidget* THintWindow::widget() {
    // Creating the widget on demand also lets RenderToImage draw a window that was never shown.
    if (!widget_) widget_ = new HintWidget;
    return widget_;
}

void THintWindow::ActivateHint(const QPoint& pos, const String& caption, const String& text, TColor color,
                               const TFont& captionFont, const TFont& font, int maxWidth) {
    caption_ = caption;
    text_ = text;
    color_ = color;
    auto* w = static_cast<HintWidget*>(widget());
    w->caption = caption;
    w->text = text;
    w->background = ColorToQColor(color);
    w->titleFont = captionFont.ToQFont();
    w->textFont = font.ToQFont();
    w->titleColor = ColorToQColor(captionFont.Color);
    w->textColor = ColorToQColor(font.Color);
    w->maxWidth = maxWidth;
    w->relayout();
    w->move(pos);
    w->show();
}

void THintWindow::ReleaseHandle() {
    // Only hides the widget; it is kept for the next hint.
    if (widget_) widget_->hide();
}

bool THintWindow::Visible() const { return widget_ && widget_->isVisible(); }

QImage THintWindow::RenderToImage() {
    QWidget* w = widget();
    // The widget is drawn over white, so areas it does not paint come out white.
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    w->render(&img);
    return img;
}

// ---------------------------------------------------------------- TcxHintStyle

TcxHintStyle::TcxHintStyle() : captionFont_(new TFont), font_(new TFont) {
    // Captions are bold, and both fonts start black.
    captionFont_->Style = fsBold;
    font_->Color = clBlack;
    captionFont_->Color = clBlack;
}

TcxHintStyle::~TcxHintStyle() {
    delete captionFont_;
    delete font_;
}

// ---------------------------------------------------------------- controller

namespace {

using AppShowHint = std::function<void(String&, bool&, THintInfo&)>;

// Installed in the application while a controller lives; passes on to the
// handler it replaced.
struct ControllerHook {
    TcxHintStyleController* owner;
    AppShowHint previous;
    // Only forwards to the handler it replaced. Its type is what IsControllerHook recognises.
    void operator()(String& hint, bool& canShow, THintInfo& info) const {
        if (previous) previous(hint, canShow, info);
    }
};

// A depth-first search of the control tree. A control without an allocated peer is skipped, but
// its children are still searched.
TControl* findIn(TControl* c, QWidget* widget) {
    if (c->HandleAllocated() && c->Handle() == widget) return c;
    if (auto* w = dynamic_cast<TWinControl*>(c))
        for (int i = 0; i < w->ControlCount(); ++i)
            if (TControl* found = findIn(w->Controls(i), widget)) return found;
    return nullptr;
}

class ToolTipFilter : public QObject {
public:
    explicit ToolTipFilter(TcxHintStyleController* c) : controller_(c) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events that are not tooltips pass on untouched.
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        // The nearest widget up the chain that belongs to a control.
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget())
            if (TControl* c = FindControlOfPeer(w)) {
                const QPoint pos = w->mapFromGlobal(static_cast<QHelpEvent*>(event)->globalPos());
                RunGuarded(controller_, [&] { controller_->ShowHintFor(c, pos); });
                // Returning true consumes the event, so Qt's own tooltip does not appear.
                return true;
            }
        return false;
    }

private:
    TcxHintStyleController* controller_;
};

}  // namespace

TControl* FindControlOfPeer(QWidget* widget) {
    if (!widget) return nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (TControl* c = findIn(Screen->Forms(i), widget)) return c;
    return nullptr;
}

TcxHintStyleController::TcxHintStyleController(TComponent* AOwner)
    : TComponent(AOwner), hintStyle_(new TcxHintStyle) {
    // With no Application at construction time, no hook is installed. The destructor then restores
    // only if an Application exists by then.
    if (Application) {
        savedAppShowHint_ = Application->OnShowHint;
        Application->OnShowHint = ControllerHook{this, savedAppShowHint_};
    }
}

TcxHintStyleController::~TcxHintStyleController() {
    SetGlobal(false);
    if (Application) Application->OnShowHint = savedAppShowHint_;
    delete hintStyle_;
}

bool TcxHintStyleController::IsControllerHook(const AppShowHint& handler) {
    return handler.target<ControllerHook>() != nullptr;
}

void TcxHintStyleController::SetGlobal(bool v) {
    if (v == global_) return;
    global_ = v;
    if (v && QCoreApplication::instance()) {
        filter_ = new ToolTipFilter(this);
        QCoreApplication::instance()->installEventFilter(filter_);
    } else if (!v && filter_) {
        delete filter_;  // removes itself from the application
        filter_ = nullptr;
    }
}

bool TcxHintStyleController::ShowHintFor(TControl* control, const QPoint& pos) {
    THintInfo info;
    info.HintControl = control;
    info.CursorPos = pos;
    // CursorRect covers the whole control in its own coordinates.
    info.CursorRect = QRect(0, 0, control ? control->Width() : 0, control ? control->Height() : 0);
    info.HintMaxWidth = hintStyle_->MaxWidth;
    info.HintColor = hintStyle_->Color;
    QPoint origin;
    if (control && control->HandleAllocated()) origin = control->Handle()->mapToGlobal(QPoint(0, 0));
    // The hint appears 20 pixels below the cursor: origin (100,50) and pos (10,5) give (110,75).
    info.HintPos = origin + pos + QPoint(0, 20);
    String hint = control ? GetShortHint(control->Hint()) : String();
    String caption;
    bool canShow = true;
    // The handlers run in this order: the application's, then OnShowHint, then OnShowHintEx. Each
    // may change the text or clear canShow, and only OnShowHintEx can supply a caption.
    if (Application && Application->OnShowHint) Application->OnShowHint(hint, canShow, info);
    if (OnShowHint) OnShowHint(this, hint, canShow, info);
    if (OnShowHintEx) OnShowHintEx(this, caption, hint, canShow, info);
    // A vetoed hint, or one with neither text nor caption, hides any hint already showing.
    if (!canShow || (hint.isEmpty() && caption.isEmpty())) {
        window_.ReleaseHandle();
        return false;
    }
    // The style may have changed in the handlers.
    window_.ActivateHint(info.HintPos, caption, hint, hintStyle_->Color, *hintStyle_->CaptionFont(),
                         *hintStyle_->Font(), info.HintMaxWidth);
    return true;
}

void TcxHintStyleController::HideHint() { window_.ReleaseHandle(); }

}  // namespace ui
