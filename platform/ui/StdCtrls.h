// Standard controls, the timer, and the grid-suite check box and button.
#pragma once

#include "Controls.h"
#include "CustomEdit.h"

#include <QImage>

class QTabWidget;

namespace ui {

// A bitmap held by a control (glyphs, masks).
class TBitmap : public classes::TPersistent {
    OX_OBJECT(TBitmap, classes::TPersistent)
public:
    QImage Image;
    bool Empty() const { return Image.isNull(); }
    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
    void Assign(classes::TPersistent* source) override;
};

class TMenuItem;

// A pop-up menu; its items live in Menus.h.
class TPopupMenu : public TComponent {
    OX_OBJECT(TPopupMenu, TComponent)
public:
    explicit TPopupMenu(TComponent* AOwner = nullptr);
    ~TPopupMenu() override;
    // The invisible root whose children are the menu's items.
    TMenuItem* Items() const { return items_; }
    // The top-level items, in order.
    int ItemCount() const;
    TMenuItem* Items(int i) const;
    // Appends a top-level item owned by the menu.
    TMenuItem* AddItem(const String& caption, int tag, TNotifyEvent onClick);
    void ClearItems();
    TNotifyEvent OnPopup;
    // The menu is about to appear: runs OnPopup.
    void DoPopup();
    // OnPopup, then the items shown at that screen point until one is chosen or the menu closes.
    virtual void Popup(int X, int Y);

private:
    TMenuItem* items_;
    QPointer<QWidget> menu_;  // the menu on screen, closed with this one
};

class TLabel : public TControl {
    OX_OBJECT(TLabel, TControl)
public:
    explicit TLabel(TComponent* AOwner = nullptr);
    bool AutoSize = true;
    bool Transparent = true;
    TAlignment Alignment = taLeftJustify;
    // Sizes to the text when AutoSize is on, except while loading: the
    // stored size stands until Loaded.
    void SetCaption(const String& c) override;
    void Loaded() override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    void adjustBounds();
};

class TEdit : public TCustomEdit {
    OX_OBJECT(TEdit, TCustomEdit)
public:
    explicit TEdit(TComponent* AOwner = nullptr);
    String Text() const;
    void SetText(const String& t);
    bool ReadOnly = false;
    int MaxLength = 0;
    TNotifyEvent OnChange;
    // Every change of the text; raises OnChange.
    virtual void Change();

    // The character shown for each typed one; a null character shows the text.
    QChar PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(QChar c);
    // The selection, kept while the edit has no window.
    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    void SetSelection(int start, int length);
    void SelectAll() { SetSelection(0, static_cast<int>(Text().size())); }
    String SelText() const { return Text().mid(selStart_, selLength_); }

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    String text_;
    QChar passwordChar_;
    int selStart_ = 0, selLength_ = 0;
};

class TButton : public TWinControl {
    OX_OBJECT(TButton, TWinControl)
public:
    explicit TButton(TComponent* AOwner = nullptr);
    bool Default() const { return default_; }
    void SetDefault(bool v) { default_ = v; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int v) { modalResult_ = v; }
    // Click sets the owning form's modal result first, as buttons on dialogs do.
    void Click() override;
    bool DialogKey(int key, TShiftState shift) override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    bool default_ = false, cancel_ = false;
    int modalResult_ = mrNone;
};

class TGroupBox : public TWinControl {
    OX_OBJECT(TGroupBox, TWinControl)
public:
    explicit TGroupBox(TComponent* AOwner = nullptr);
    QRect ClientRect() const override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
    OX_OBJECT(TPanel, TWinControl)
public:
    explicit TPanel(TComponent* AOwner = nullptr);
    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;
    bool Ctl3D = true;
    // Flat: no bevels, as the integrator's step panel is drawn.
    void SetFlat();
    // Space kept free inside the edges; aligned children stay within it.
    int BorderWidth = 0;
    QRect ClientRect() const override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
};

class TPageControl;

class TTabSheet : public TWinControl {
    OX_OBJECT(TTabSheet, TWinControl)
public:
    explicit TTabSheet(TComponent* AOwner = nullptr);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* pc);
    int PageIndex() const;
    bool TabVisible = true;
    void SetCaption(const String& c) override;
    // TabVisible, shown at once by the page control.
    void SetTabVisible(bool v);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;

private:
    TPageControl* pageControl_ = nullptr;
};

class TPageControl : public TWinControl {
    OX_OBJECT(TPageControl, TWinControl)
public:
    explicit TPageControl(TComponent* AOwner = nullptr);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int i) const { return pages_.at(static_cast<size_t>(i)); }
    TTabSheet* ActivePage() const { return active_; }
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int i);
    TNotifyEvent OnChange;
    // The user is about to leave the active page (a tab click); AllowChange
    // false keeps it. Pages set by code change without it, as without OnChange's
    // counterpart in the original platform.
    std::function<void(TObject* Sender, bool& AllowChange)> OnChanging;
    QRect ClientRect() const override;

protected:
    // A change of the active page; raises OnChange.
    virtual void Change();
    QWidget* CreatePeer(QWidget* parentWidget) override;
    QWidget* ChildHost() override;
    void PeerCreated() override { syncTabs(); }

private:
    friend class TTabSheet;
    void addPage(TTabSheet* p);
    void removePage(TTabSheet* p);
    void syncTabs();
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
};

using classes::TTimer;

// The grid suite's check box: an edit value with ticked and unticked values.
enum TcxCheckBoxNullValueShowingStyle { nssUnchecked, nssGrayedChecked, nssInactive };
enum TcxCheckBoxState { cbsUnchecked, cbsChecked, cbsGrayed };

struct TcxCheckBoxProperties {
    rtl::Variant ValueChecked = rtl::Variant(true);
    rtl::Variant ValueUnchecked = rtl::Variant(false);
    rtl::Variant ValueGrayed;
    String DisplayChecked = QStringLiteral("True");
    String DisplayUnchecked = QStringLiteral("False");
    String DisplayGrayed;
    TcxCheckBoxNullValueShowingStyle NullStyle = nssGrayedChecked;
    bool AllowGrayed = false;
};

class TcxCheckBox : public TWinControl {
    OX_OBJECT(TcxCheckBox, TWinControl)
public:
    explicit TcxCheckBox(TComponent* AOwner = nullptr);
    TcxCheckBoxProperties Properties;

    rtl::Variant EditValue() const { return value_; }
    void SetEditValue(const rtl::Variant& v);
    bool Checked() const { return State() == cbsChecked; }
    void SetChecked(bool v);
    TcxCheckBoxState State() const;
    // The text the box shows for its value ("Sim"/"Não").
    String DisplayText() const;
    TNotifyEvent OnChange;
    void Click() override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    rtl::Variant value_ = rtl::Variant(false);
};

// The grid suite's button with speed-button options and colours.
struct TcxSpeedButtonOptions {
    bool Flat = false;
    bool CanBeFocused = true;
    bool Transparent = false;
    int GroupIndex = 0;
    bool Down = false;
    bool AllowAllUp = false;
};
struct TcxButtonColors {
    TColor Default = clDefault, Normal = clDefault, Hot = clDefault, Pressed = clDefault, Disabled = clDefault;
};
enum TcxButtonKind { cxbkStandard, cxbkDropDown, cxbkDropDownButton };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TcxButton : public TWinControl {
    OX_OBJECT(TcxButton, TWinControl)
public:
    explicit TcxButton(TComponent* AOwner = nullptr);
    ~TcxButton() override;
    TcxSpeedButtonOptions SpeedButtonOptions;
    TcxButtonColors Colors;
    TcxButtonKind Kind = cxbkStandard;
    TBitmap* Glyph() const { return glyph_; }
    void SetGlyph(const TBitmap* b);
    TButtonLayout Layout = blGlyphLeft;
    int Margin = -1, NumGlyphs = 1, Spacing = 4;
    TPopupMenu* DropDownMenu() const { return dropDownMenu_; }
    virtual void SetDropDownMenu(TPopupMenu* m) {
        dropDownMenu_ = m;
        if (m) m->FreeNotification(this);
    }
    bool Default() const { return default_; }
    void SetDefault(bool v) { default_ = v; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int v) { modalResult_ = v; }
    bool CanFocus() const override;
    // The suite's click: OnClick, then the owning form's modal result.
    void Click() override;
    bool DialogKey(int key, TShiftState shift) override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
    // A freed drop-down menu is let go of.
    void Notification(TComponent* component, classes::TOperation operation) override;

private:
    TBitmap* glyph_;
    TPopupMenu* dropDownMenu_ = nullptr;
    bool default_ = false, cancel_ = false;
    int modalResult_ = mrNone;
};

// The form that holds a control, or nullptr.
class TCustomForm;
TCustomForm* GetParentForm(TControl* control);

}  // namespace ui
