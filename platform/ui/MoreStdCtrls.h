// Memo, list box, standard check box, the page control with extra tab
// positions and the window-size limiter.
#pragma once

#include "StdCtrls.h"

#include <QStringList>

namespace ui {


class TCustomMemo : public TCustomEdit {
    OX_OBJECT(TCustomMemo, TCustomEdit)
public:
    explicit TCustomMemo(TComponent* AOwner = nullptr);
    String Text() const { return text_; }
    void SetText(const String& t);
    QStringList Lines() const { return text_.split(QLatin1Char('\n')); }
    bool ReadOnly = false;
    bool WordWrap = true;
    TNotifyEvent OnChange;
    // Every change of the text; raises OnChange.
    virtual void Change();

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    String text_;
};

class TMemo : public TCustomMemo {
    OX_OBJECT(TMemo, TCustomMemo)
public:
    using TCustomMemo::TCustomMemo;
};

class TCustomListBox : public TWinControl {
    OX_OBJECT(TCustomListBox, TWinControl)
public:
    explicit TCustomListBox(TComponent* AOwner = nullptr);
    QStringList Items() const { return items_; }
    void SetItems(const QStringList& items);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);
    TNotifyEvent OnEnter, OnExit;
    virtual void DoEnter();
    virtual void DoExit();

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
    void PeerCreated() override;

private:
    QStringList items_;
    int itemIndex_ = -1;
};

class TListBox : public TCustomListBox {
    OX_OBJECT(TListBox, TCustomListBox)
public:
    using TCustomListBox::TCustomListBox;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBox : public TWinControl {
    OX_OBJECT(TCustomCheckBox, TWinControl)
public:
    explicit TCustomCheckBox(TComponent* AOwner = nullptr);
    TCheckBoxState State() const { return state_; }
    // A change of state raises OnClick, as setting a check box does.
    virtual void SetState(TCheckBoxState s);
    bool Checked() const { return state_ == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    bool AllowGrayed = false;
    TAlignment Alignment = taRightJustify;
    // The user's click: the next state in turn.
    void Click() override;
    TNotifyEvent OnEnter, OnExit;
    virtual void DoEnter();

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;
    void PeerCreated() override;

private:
    TCheckBoxState state_ = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox {
    OX_OBJECT(TCheckBox, TCustomCheckBox)
public:
    using TCustomCheckBox::TCustomCheckBox;
};

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };

class TExtPageControl : public TPageControl {
    OX_OBJECT(TExtPageControl, TPageControl)
public:
    using TPageControl::TPageControl;
    TTabPosition TabPosition() const { return tabPosition_; }
    void SetTabPosition(TTabPosition p);

protected:
    void UpdatePeer() override;

private:
    TTabPosition tabPosition_ = tpTop;
};

// Limits the size of the form that owns it; 0 means no limit.
class TMinMax : public TComponent {
    OX_OBJECT(TMinMax, TComponent)
public:
    using TComponent::TComponent;
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
    bool Enabled = true;
    // The size the owner may take for the one asked.
    QSize Limit(const QSize& wanted) const;
    void Loaded() override;
    // Applies the limits to the owner form's window.
    void Apply();
};

}  // namespace ui
