// Hints: what a hint is about (THintInfo), the window that shows one with a
// bold title over its text, and the grid suite's hint-style controller that
// shows the hints of every control once it is global.
#pragma once

#include "Controls.h"

#include <QPoint>
#include <QRect>

class QWidget;

namespace ui {

struct THintInfo {
    TControl* HintControl = nullptr;
    QPoint CursorPos;        // in the control
    QRect CursorRect;        // in the control; the hint goes when the mouse leaves it
    QPoint HintPos;          // screen position of the window
    int HintMaxWidth = 0;    // 0: no limit
    TColor HintColor = clInfoBk;
};

// The text before "|" of a hint ("short|long").
String GetShortHint(const String& hint);

// A window with an optional bold title line over the hint text.
class THintWindow {
public:
    THintWindow();
    ~THintWindow();
    THintWindow(const THintWindow&) = delete;
    THintWindow& operator=(const THintWindow&) = delete;

    void ActivateHint(const QPoint& pos, const String& caption, const String& text, TColor color,
                      const TFont& captionFont, const TFont& font, int maxWidth);
    void ReleaseHandle();
    bool Visible() const;
    String Caption() const { return caption_; }
    String Text() const { return text_; }
    TColor Color() const { return color_; }
    QImage RenderToImage();

private:
    QWidget* widget();
    QWidget* widget_ = nullptr;
    String caption_, text_;
    TColor color_ = clInfoBk;
};

class TcxHintStyle : public classes::TPersistent {
    OX_OBJECT(TcxHintStyle, classes::TPersistent)
public:
    TcxHintStyle();
    ~TcxHintStyle() override;
    TFont* CaptionFont() const { return captionFont_; }
    TFont* Font() const { return font_; }
    // Character sets of the two fonts (1: the default set).
    int CaptionFontCharset = 1, FontCharset = 1;
    TColor Color = clInfoBk;
    int MaxWidth = 0;

private:
    TFont* captionFont_;
    TFont* font_;
};

using TcxShowHintEvent = std::function<void(TObject* Sender, String& HintStr, bool& CanShow, THintInfo& HintInfo)>;
using TcxShowHintExEvent =
    std::function<void(TObject* Sender, String& Caption, String& HintStr, bool& CanShow, THintInfo& HintInfo)>;

class TcxHintStyleController : public TComponent {
    OX_OBJECT(TcxHintStyleController, TComponent)
public:
    // Takes over the application's hint-show handler (chaining to it) until destroyed.
    explicit TcxHintStyleController(TComponent* AOwner = nullptr);
    ~TcxHintStyleController() override;

    // A global controller shows the hints of every control of the application.
    bool Global() const { return global_; }
    void SetGlobal(bool v);
    TcxHintStyle* HintStyle() const { return hintStyle_; }
    int HintShortPause = 50, HintPause = 500, HintHidePause = 2500;
    TcxShowHintEvent OnShowHint;
    TcxShowHintExEvent OnShowHintEx;

    // Shows the hint of a control for the mouse at pos (control coordinates):
    // the application's handler, OnShowHint, then OnShowHintEx decide. True when shown.
    bool ShowHintFor(TControl* control, const QPoint& pos);
    void HideHint();
    THintWindow& HintWindow() { return window_; }

    // True when handler is the hook a controller installed in the application.
    static bool IsControllerHook(const std::function<void(String&, bool&, THintInfo&)>& handler);

protected:
    // What the destructor puts back into the application.
    void SetRestoredApplicationShowHint(std::function<void(String&, bool&, THintInfo&)> handler) {
        savedAppShowHint_ = std::move(handler);
    }

private:
    bool global_ = false;
    TcxHintStyle* hintStyle_;
    THintWindow window_;
    QObject* filter_ = nullptr;
    std::function<void(String&, bool&, THintInfo&)> savedAppShowHint_;
};

// The control whose peer is widget, searched through the screen's forms; nullptr when none.
TControl* FindControlOfPeer(QWidget* widget);

}  // namespace ui
