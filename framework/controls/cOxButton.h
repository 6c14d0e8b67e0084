// The framework's buttons: every framework window places these rather than
// the platform's, so all of them share the same defaults and get the extra
// OnBeforeClick / OnAfterClick events around each click.
#pragma once

#include "ui/StdCtrls.h"

namespace ui {
class TCustomImageList;
}

using rtl::String;

enum TButtonDisplayMode { dmBoth, dmGlyphOnly, dmTextOnly };

// Picture names that form resources set on buttons; they select nothing.
enum TSetOxImagem {
    siNone, siInsert, siEdit, siDelete, siRefresh, siClose, siFirst, siPrior, siLast, siNext, siZoom, siOk,
    siCancel, siPrint, siExclude, siExecute, siNew, siFind, siFilter, siApply, siUndo, siArrow_R, siArrow_L,
    siArrow_U, siArrow_D, siArrow_AR, siArrow_AL, siArrow_T, siArrow_B, siPreview, siEMail
};

using TButtonDropdownEvent = std::function<void(classes::TObject* Sender, bool& ShowMenu, bool& RemoveClicks)>;

class TOxCustomButton : public ui::TcxButton {
    OX_OBJECT(TOxCustomButton, ui::TcxButton)
public:
    explicit TOxCustomButton(classes::TComponent* AOwner = nullptr);
    ~TOxCustomButton() override;

    void Loaded() override;
    // Before, the button's own click, after; an exception in OnBeforeClick ends it.
    void Click() override;
    // Enter/Esc: judged on Default/Cancel and the parent's focusability, so a
    // button that never takes the focus still answers.
    bool DialogKey(int key, ui::TShiftState shift) override;

    ui::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(ui::TAlignment v);
    TButtonDisplayMode DisplayMode() const { return displayMode_; }
    void SetDisplayMode(TButtonDisplayMode v);
    bool DropdownAlways() const { return dropdownAlways_; }
    void SetDropdownAlways(bool v);
    bool DropdownArrow() const { return dropdownArrow_; }
    void SetDropdownArrow(bool v);
    int DropdownArrowWidth() const { return dropdownArrowWidth_; }
    void SetDropdownArrowWidth(int v);
    bool DropdownCombo() const { return dropdownCombo_; }
    void SetDropdownCombo(bool v);
    bool Flat() const { return flat_; }
    void SetFlat(bool v);
    // Created empty on first read; owned by the button.
    ui::TBitmap* GlyphMask();
    // Copies the given bitmap into the button's own mask.
    void SetGlyphMask(const ui::TBitmap* b);
    bool HasGlyphMask() const { return glyphMask_ != nullptr; }
    bool HighlightWhenDown() const { return highlightWhenDown_; }
    void SetHighlightWhenDown(bool v) { highlightWhenDown_ = v; }
    int ImageIndex() const { return -1; }
    void SetImageIndex(int) {}
    ui::TCustomImageList* Images() const { return nullptr; }
    void SetImages(ui::TCustomImageList*) {}
    bool NoBorder() const { return noBorder_; }
    void SetNoBorder(bool v);
    bool OldDisabledStyle() const { return oldDisabledStyle_; }
    void SetOldDisabledStyle(bool v);
    bool Opaque() const { return opaque_; }
    void SetOpaque(bool v);
    bool Repeating() const { return repeating_; }
    void SetRepeating(bool v) { repeating_ = v; }
    int RepeatDelay() const { return repeatDelay_; }
    void SetRepeatDelay(int v) { repeatDelay_ = v; }
    int RepeatInterval() const { return repeatInterval_; }
    void SetRepeatInterval(int v) { repeatInterval_ = v; }
    bool ShowBorderWhenInactive() const { return showBorderWhenInactive_; }
    void SetShowBorderWhenInactive(bool v) { showBorderWhenInactive_ = v; }
    TSetOxImagem OxImagem() const { return siNone; }
    void SetOxImagem(TSetOxImagem) {}

    ui::TNotifyEvent OnBeforeClick, OnAfterClick;
    TButtonDropdownEvent OnDropdown;          // kept, never raised
    ui::TNotifyEvent OnMouseEnter, OnMouseExit;   // kept, never raised
    ui::TDragDropEvent OnDragDrop;
    ui::TDragOverEvent OnDragOver;
    ui::TEndDragEvent OnEndDrag;
    ui::TStartDragEvent OnStartDrag;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void Notification(classes::TComponent* component, classes::TOperation operation) override;
    // The click of the platform button, without the extra events.
    void PlainClick() { ui::TcxButton::Click(); }
    // Applies a changed value to the peer and redraws.
    void Changed();
    bool Loading() const { return HasState(classes::csLoading); }

private:
    void updateOpaqueStyle();

    ui::TAlignment alignment_ = ui::taCenter;
    TButtonDisplayMode displayMode_ = dmBoth;
    bool dropdownAlways_ = false, dropdownArrow_ = true, dropdownCombo_ = false;
    int dropdownArrowWidth_ = 9;
    bool flat_ = true, highlightWhenDown_ = true, noBorder_ = false, oldDisabledStyle_ = false, opaque_ = true;
    bool repeating_ = false, showBorderWhenInactive_ = false;
    int repeatDelay_ = 400, repeatInterval_ = 100;
    ui::TBitmap* glyphMask_ = nullptr;
    bool dropdown_ = false;  // DropdownAlways or a drop-down menu set
};

// Tool-bar button: never takes the focus.
class TOxSpeedButton : public TOxCustomButton {
    OX_OBJECT(TOxSpeedButton, TOxCustomButton)
public:
    explicit TOxSpeedButton(classes::TComponent* AOwner = nullptr);
    bool CanBeFocused() const { return SpeedButtonOptions.CanBeFocused; }
    void SetCanBeFocused(bool v);
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };

// What a kind sets on the button.
struct TBitBtnKindInfo {
    bool Default;
    bool Cancel;
    const char* Caption;
    int ModalResult;
    const char* GlyphResource;
};
const TBitBtnKindInfo& BitBtnKindInfo(TBitBtnKind kind);
// The process-wide glyph of a kind (enabled and disabled side by side),
// drawn on first use; empty for bkCustom.
const ui::TBitmap& BitBtnKindGlyph(TBitBtnKind kind);
// The glyph bitmaps by resource name ("BBOK", "BBCANCEL", ...); null image when unknown.
QImage LoadGlyphResource(const String& name);

// Button with a standard kind that sets its caption, glyph and modal result.
class TOxBitBtn : public TOxCustomButton {
    OX_OBJECT(TOxBitBtn, TOxCustomButton)
public:
    explicit TOxBitBtn(classes::TComponent* AOwner = nullptr);
    // Turns to bkCustom once Default, Cancel or ModalResult no longer match the kind.
    TBitBtnKind Kind() const;
    void SetKind(TBitBtnKind v);
    TButtonStyle Style() const { return style_; }
    void SetStyle(TButtonStyle v);
    // bkHelp shows the help of the nearest help context; bkClose closes the form.
    void Click() override;

private:
    mutable TBitBtnKind kind_ = bkCustom;
    TButtonStyle style_ = bsAutoDetect;
};

void RegistraClassesOxButton();
