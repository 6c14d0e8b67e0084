// Controls on Qt: every windowed control owns a QWidget peer created on
// demand; the control keeps its own state so logic never lives in the peer.
#pragma once

#include "classes/Component.h"
#include "classes/Timer.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace ui {

using classes::TComponent;
using classes::TObject;
using rtl::String;

using TColor = uint32_t;
// System colours carry the high byte 0xFF and the system index, as the original did.
constexpr TColor clScrollBar = 0xFF000000, clBackground = 0xFF000001, clActiveCaption = 0xFF000002,
                 clMenu = 0xFF000004, clWindow = 0xFF000005, clWindowText = 0xFF000008,
                 clBtnFace = 0xFF00000F, clBtnText = 0xFF000012, clHighlight = 0xFF00000D,
                 clGrayText = 0xFF000011, cl3DLight = 0xFF000016,
                 clInfoBk = 0xFF000018, clMenuBar = 0xFF00001E, clDefault = 0x20000000, clNone = 0x1FFFFFFF;
// Plain colours are 0x00BBGGRR.
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clNavy = 0x800000,
                 clRed = 0x0000FF, clLime = 0x00FF00, clBlue = 0xFF0000, clWhite = 0xFFFFFF,
                 clGray = 0x808080, clSilver = 0xC0C0C0, clYellow = 0x00FFFF;
QColor ColorToQColor(TColor c);

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Control style flags; they describe the control and drive no behaviour here.
enum TControlStyleFlag : unsigned {
    csAcceptsControls = 1 << 0, csCaptureMouse = 1 << 1, csDesignInteractive = 1 << 2, csClickEvents = 1 << 3,
    csFramed = 1 << 4, csSetCaption = 1 << 5, csOpaque = 1 << 6, csDoubleClicks = 1 << 7,
    csFixedWidth = 1 << 8, csFixedHeight = 1 << 9, csNoDesignVisible = 1 << 10, csReplicatable = 1 << 11,
    csNoStdEvents = 1 << 12, csDisplayDragImage = 1 << 13, csReflector = 1 << 14, csActionClient = 1 << 15,
    csMenuEvents = 1 << 16
};
using TControlStyle = unsigned;

// Drag events, published by controls that forms may wire up.
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TObject*& DragObject)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
enum TShiftFlag { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                    mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11 };

// Windows virtual-key codes used by the framework's key handling.
constexpr int VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_TAB = 0x09, VK_F1 = 0x70, VK_SPACE = 0x20;
constexpr int VK_BACK = 0x08, VK_INSERT = 0x2D, VK_DELETE = 0x2E;
int QtKeyToVirtualKey(int qtKey);
TShiftState QtModifiersToShift(Qt::KeyboardModifiers m);

class TWinControl;

class TFont : public classes::TPersistent {
    OX_OBJECT(TFont, classes::TPersistent)
public:
    String Name = QStringLiteral("Tahoma");
    int Height = -11;
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    std::function<void()> OnChange;

    // Rounded, as the original's MulDiv did: 16 pt survives the trip through Height.
    int Size() const { return (-Height * 72 + (Height < 0 ? 48 : -48)) / 96; }
    void SetSize(int pt) { Height = -(pt * 96 + 36) / 72; changed(); }
    void SetName(const String& n) { Name = n; changed(); }
    void SetHeight(int h) { Height = h; changed(); }
    void SetColor(TColor c) { Color = c; changed(); }
    void SetStyle(TFontStyles s) { Style = s; changed(); }
    void Assign(classes::TPersistent* source) override;
    QFont ToQFont() const;

private:
    void changed() { if (OnChange) OnChange(); }
};

class TControl : public TComponent {
    OX_OBJECT(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner = nullptr);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    virtual int ClientWidth() const { return width_; }
    virtual int ClientHeight() const { return height_; }
    virtual void SetClientSize(int w, int h) { SetBounds(left_, top_, w, h); }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible here and in every parent up the chain.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v);

    String Caption() const { return caption_; }
    virtual void SetCaption(const String& c);
    String Hint() const { return hint_; }
    void SetHint(const String& h);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool v) { parentShowHint_ = v; }

    TColor Color() const { return color_; }
    virtual void SetColor(TColor c);
    bool ParentColor() const { return parentColor_; }
    virtual void SetParentColor(bool v);
    // The colour actually shown: the parent's when ParentColor is on.
    TColor EffectiveColor() const;
    // Edits, memos and lists show their colour behind the text, enabled or not.
    void UseColorForTextArea();
    TFont* Font() const { return font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int v) { helpContext_ = v; }

    TNotifyEvent OnClick;
    virtual void Click();

    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle s) { controlStyle_ = s; }

    // The Qt peer; windowed controls create it on demand, graphic ones too
    // (a QLabel stands in for a painted control).
    QWidget* Handle();
    bool HandleAllocated() const { return !peer_.isNull(); }
    // Renders the control (and its children) to an image, for checks and screenshots.
    QImage RenderToImage();

    // Dialog keys (Enter, Esc) broadcast by a form; true when handled.
    virtual bool DialogKey(int key, TShiftState shift);

    void Repaint() { if (HandleAllocated()) peer_->update(); }
    virtual void Invalidate() { Repaint(); }

    // Streaming: a read control is placed into the control it was written in.
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;

protected:
    virtual QWidget* CreatePeer(QWidget* parentWidget) = 0;
    // Runs once the peer and the peers of the children exist.
    virtual void PeerCreated() {}
    // Copies the control's state into its peer.
    virtual void UpdatePeer();
    void destroyPeer();
    QWidget* peerOrNull() const { return peer_.data(); }
    void Notification(TComponent* component, classes::TOperation operation) override;

    TFont* font_;

private:
    friend class TWinControl;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true, enabled_ = true;
    String caption_, hint_;
    bool showHint_ = false, parentShowHint_ = true;
    TColor color_ = clBtnFace;
    bool parentColor_ = false, parentFont_ = true;
    int helpContext_ = 0;
    TControlStyle controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    QPointer<QWidget> peer_;
};

class TWinControl : public TControl {
    OX_OBJECT(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner = nullptr);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int v) { tabOrder_ = v; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v) { tabStop_ = v; }
    // Can take the focus: showing, enabled, up the whole parent chain.
    virtual bool CanFocus() const;
    virtual void SetFocus();
    bool Focused() const;

    // Lays out aligned children within the client area.
    virtual void Realign();
    // A child laid out its own aligned children again outside this control's
    // layout (one of them shown, hidden or resized): a control whose layout
    // depends on what its children hold answers it.
    virtual void ChildRealigned(TWinControl* child) { (void)child; }
    // Client area origin and size in this control's coordinates.
    virtual QRect ClientRect() const { return QRect(0, 0, ClientWidth(), ClientHeight()); }

    bool DialogKey(int key, TShiftState shift) override;
    // Streaming: the child controls that root owns, in their order.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

protected:
    void UpdatePeer() override;
    // Widget that hosts child peers (a group box's or panel's own widget by default).
    virtual QWidget* ChildHost() { return Handle(); }

public:
    void SetBounds(int left, int top, int width, int height) override;

private:
    friend class TControl;
    void insertControl(TControl* c);
    void removeControl(TControl* c);
    void alignChildren();
    std::vector<TControl*> controls_;
    int tabOrder_ = -1;
    bool tabStop_ = false;
    bool realigning_ = false;
};

// Catches whatever leaves an event handler and hands it to the application.
using classes::RunGuarded;

}  // namespace ui
