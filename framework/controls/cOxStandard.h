// The framework's standard controls: the platform's label, edit, memo, list
// box, panel, group box, check box and page control with the framework's
// fonts, colours and extra events; the tool-bar and window wrappers; and the
// application-wide hint controller whose hints carry a title before "~".
#pragma once

#include "framework/controls/cOxButton.h"
#include "ui/Hints.h"
#include "ui/MoreStdCtrls.h"
#include "ui/ToolBars.h"

#include <QList>

// ---------------------------------------------------------------- wrappers without behaviour

class ToxPopupMenu : public ui::TPopupMenu {
    OX_OBJECT(ToxPopupMenu, ui::TPopupMenu)
public:
    using ui::TPopupMenu::TPopupMenu;
};

class ToxMinMax : public ui::TMinMax {
    OX_OBJECT(ToxMinMax, ui::TMinMax)
public:
    using ui::TMinMax::TMinMax;
};

class ToxToolBar97 : public ui::TToolbar97 {
    OX_OBJECT(ToxToolBar97, ui::TToolbar97)
public:
    using ui::TToolbar97::TToolbar97;
};

class ToxDock97 : public ui::TDock97 {
    OX_OBJECT(ToxDock97, ui::TDock97)
public:
    using ui::TDock97::TDock97;
};

class ToxToolBarSep97 : public ui::TToolbarSep97 {
    OX_OBJECT(ToxToolBarSep97, ui::TToolbarSep97)
public:
    using ui::TToolbarSep97::TToolbarSep97;
};

class ToxToolBarButton97 : public TOxSpeedButton {
    OX_OBJECT(ToxToolBarButton97, TOxSpeedButton)
public:
    using TOxSpeedButton::TOxSpeedButton;
};

class ToxMSOfficeCaption : public ui::TMSOfficeCaption {
    OX_OBJECT(ToxMSOfficeCaption, ui::TMSOfficeCaption)
public:
    using ui::TMSOfficeCaption::TMSOfficeCaption;
};

// ---------------------------------------------------------------- label

class ToxLabel : public ui::TLabel {
    OX_OBJECT(ToxLabel, ui::TLabel)
public:
    using ui::TLabel::TLabel;
    // "MS Sans Serif" from a form resource becomes "Tahoma".
    void Loaded() override;
    // The focus control follows: enabled state, then its colour and font colour by name.
    void SetEnabled(bool v) override;
    ui::TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(ui::TWinControl* c);

protected:
    void Notification(classes::TComponent* component, classes::TOperation operation) override;

private:
    void enabledChanged();
    ui::TWinControl* focusControl_ = nullptr;
};

// ---------------------------------------------------------------- edit, memo, list box

class ToxEdit : public ui::TEdit {
    OX_OBJECT(ToxEdit, ui::TEdit)
public:
    using ui::TEdit::TEdit;
    String TagTexto;
    ui::TKeyPressEvent OnAfterKeyPress;
    ui::TKeyEvent OnAfterKeyDown, OnAfterKeyUp;

    // The platform's handling (OnKey...), then OnAfterKey... with the same key.
    void KeyPress(QChar& Key) override;
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void KeyUp(uint16_t& Key, ui::TShiftState Shift) override;
    void DoEnter() override;
};

class ToxMemo : public ui::TMemo {
    OX_OBJECT(ToxMemo, ui::TMemo)
public:
    using ui::TMemo::TMemo;
    void DoEnter() override;
};

class ToxListBox : public ui::TListBox {
    OX_OBJECT(ToxListBox, ui::TListBox)
public:
    using ui::TListBox::TListBox;
    void DoEnter() override;
};

// ---------------------------------------------------------------- panel

class ToxPanel : public ui::TPanel {
    OX_OBJECT(ToxPanel, ui::TPanel)
public:
    explicit ToxPanel(classes::TComponent* AOwner = nullptr);
    // A resource colour of clBtnFace becomes clWindow.
    void Loaded() override;
};

// ---------------------------------------------------------------- check box

class ToxCheckBox;

// Geometry of the check box: where the mark, the caption and the focus frame go.
class ToxcxCustomCheckBoxViewData {
public:
    QSize CheckSize{13, 13};   // the platform's check-mark size
    bool InPlace = false;      // drawn inside a grid cell
    int InPlaceInset = 0;      // 0 or -1 in a grid cell

    QRect PlaceCheck(const QRect& bounds, ui::TAlignment alignment) const;
    QRect PlaceCaption(const QRect& bounds, const QRect& check, ui::TAlignment alignment) const;
    // Empty without caption, without focus or when centred.
    QRect FocusRect(const QRect& captionArea, ui::TAlignment alignment, const String& caption, const QFont& font,
                    int textFlags, bool focused, bool fullFocusRect) const;
    // The natural height of the content: 3 pixels less than the platform's.
    static int NaturalHeight(int platformHeight) { return platformHeight - 3; }
};

// The check box's own properties; AllowGrayed and the two values are the
// platform check box's.
class ToxcxCheckBoxProperties : public classes::TPersistent {
    OX_OBJECT(ToxcxCheckBoxProperties, classes::TPersistent)
public:
    explicit ToxcxCheckBoxProperties(ToxCheckBox* owner) : owner_(owner) {}
    ui::TAlignment Alignment = ui::taLeftJustify;
    bool ReadOnly = false;
    bool MultiLine = false;
    bool FullFocusRect = false;
    bool AllowGrayed() const;
    void SetAllowGrayed(bool v);
    rtl::Variant ValueChecked() const;
    void SetValueChecked(const rtl::Variant& v);
    rtl::Variant ValueUnchecked() const;
    void SetValueUnchecked(const rtl::Variant& v);
    // The view data that lays the control out.
    ToxcxCustomCheckBoxViewData ViewData() const { return ToxcxCustomCheckBoxViewData{}; }

private:
    ToxCheckBox* owner_;
};

class ToxCheckBox : public ui::TcxCheckBox {
    OX_OBJECT(ToxCheckBox, ui::TcxCheckBox)
public:
    explicit ToxCheckBox(classes::TComponent* AOwner = nullptr);
    ~ToxCheckBox() override;

    String TagTexto;
    ui::TNotifyEvent OnBeforeClick, OnAfterClick, OnEnter;
    ToxcxCheckBoxProperties* OxProperties() const { return properties_; }

    ui::TCheckBoxState State() const;
    // Values other than the three states are ignored.
    void SetState(ui::TCheckBoxState s);
    void SetChecked(bool v);
    // A changed value raises OnClick, except while the box is being loaded.
    void SetEditValue(const rtl::Variant& v);
    ui::TAlignment Alignment() const { return properties_->Alignment; }
    void SetAlignment(ui::TAlignment a);
    bool AllowGrayed() const { return properties_->AllowGrayed(); }
    void SetAllowGrayed(bool v) { properties_->SetAllowGrayed(v); }
    bool ReadOnly() const { return properties_->ReadOnly; }
    void SetReadOnly(bool v) { properties_->ReadOnly = v; }
    bool WordWrap() const { return properties_->MultiLine; }
    void SetWordWrap(bool v);
    String ValueChecked() const { return properties_->ValueChecked().AsString(); }
    void SetValueChecked(const String& v) { properties_->SetValueChecked(v); }
    String ValueUnchecked() const { return properties_->ValueUnchecked().AsString(); }
    void SetValueUnchecked(const String& v) { properties_->SetValueUnchecked(v); }
    // Style flags set at creation.
    bool NativeStyle = true, TransparentBorder = false, ParentBackground = true, Transparent = false;
    // True once a form resource set State with an OnClick bound.
    bool StateSetWhileLoading() const { return stateSetWhileLoading_; }

    // OnBeforeClick, the platform click (none when read-only), OnAfterClick.
    void Click() override;
    virtual void DoEnter();

    // The rectangles the control is drawn from, for its current size and state.
    QRect CheckRect() const;
    QRect CaptionRect() const;
    QRect FocusRect(bool focused) const;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
    void PeerCreated() override;

private:
    ToxcxCheckBoxProperties* properties_;
    bool stateSetWhileLoading_ = false;
};

// ---------------------------------------------------------------- group box

class ToxGroupBox : public ui::TGroupBox {
    OX_OBJECT(ToxGroupBox, ui::TGroupBox)
public:
    explicit ToxGroupBox(classes::TComponent* AOwner = nullptr);

    bool ExibeCheckBox() const { return exibeCheckBox_; }
    void SetExibeCheckBox(bool v);
    // The caption without the blanks that make room for the check mark.
    String Caption() const;
    void SetCaption(const String& c) override;
    bool Checked() const { return caixa_->Checked(); }
    // Enables or disables the contents and raises OnCheckBoxClick.
    void SetChecked(bool v);
    ui::TNotifyEvent OnCheckBoxClick, OnEnter;
    ToxCheckBox* CaixaMarcacao() const { return caixa_; }
    int LarguraMarca() const { return larguraMarca_; }
    virtual void DoEnter();

protected:
    void PeerCreated() override;

private:
    void caixaClicada();
    int larguraTexto(const String& s) const;

    ToxCheckBox* caixa_;
    int larguraMarca_;
    String prefixo_;
    String captionSalvo_;
    bool trocando_ = false;
    bool exibeCheckBox_ = false;
};

// ---------------------------------------------------------------- page control

class ToxExtPageControl : public ui::TExtPageControl {
    OX_OBJECT(ToxExtPageControl, ui::TExtPageControl)
public:
    using ui::TExtPageControl::TExtPageControl;

protected:
    // Without a parent (being destroyed or not placed) a tab change is ignored.
    void Change() override;
};

// ---------------------------------------------------------------- hints

// What a string grid of the framework offers its cell hints: the cell texts
// by column, the switch, and the geometry of its cells.
class IOxGradeHint {
public:
    virtual ~IOxGradeHint() = default;
    virtual bool HintCelulas() const = 0;
    virtual const QList<QStringList>* ColunasTexto() const = 0;  // nullptr when missing
    virtual void SetPosicaoMouse(const QPoint& p) = 0;
    virtual bool CelulaEm(const QPoint& p, int& coluna, int& linha) const = 0;
    virtual QRect RetanguloCelula(int coluna, int linha) const = 0;  // control coordinates
};

// Fills the hint of a framework string grid: the text of the cell under the
// mouse, shown 6 pixels below the cell.
void PreencheHintGrade(String& HintStr, ui::THintInfo& HintInfo);

class TOxHint : public ui::TcxHintStyleController {
    OX_OBJECT(TOxHint, ui::TcxHintStyleController)
public:
    explicit TOxHint(classes::TComponent* AOwner = nullptr);
    ~TOxHint() override;
    void Loaded() override;
    bool MostraHintControles = false;

    static constexpr ui::TColor CorHint = 0xF2E4D7;
    static constexpr ui::TColor CorHintControles = 0xE1FFFF;

private:
    void mostraHint(TObject* Sender, String& Caption, String& HintStr, bool& CanShow, ui::THintInfo& HintInfo);
};

// Calls the application's OnHint, as entering a framework control does.
void ChamaOnHintAplicacao();

// Registers the unit's classes and publishes their properties (and the
// platform's); runs at start-up, later calls do nothing.
void RegistraClassesOxStandard();
// Registers every class of the framework's controls (buttons, additional,
// dialogs, standard, rich text, data-aware controls, number edit and
// calculator, lookup edits) once; the framework's start-up calls it.
void RegistraClassesControles();
