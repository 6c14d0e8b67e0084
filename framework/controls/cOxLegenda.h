// Legend item: a coloured square followed by a caption, explaining the row
// colour of a grid.
#pragma once

#include "Numedit.h"  // TBorderStyle
#include "ui/StdCtrls.h"

class TOxLegendaPainel;

class TOxLegenda : public ui::TWinControl {
    OX_OBJECT(TOxLegenda, ui::TWinControl)
public:
    explicit TOxLegenda(classes::TComponent* AOwner = nullptr);

    // The caption panel shows it; the legend widens (never narrows) to fit it.
    void SetCaption(const rtl::String& c) override;
    // The legend's own colour and the caption panel's.
    void SetColor(ui::TColor c) override;
    ui::TColor ButtonColor() const { return buttonColor_; }
    void SetButtonColor(ui::TColor c);
    ui::TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(ui::TBevelCut v);
    ui::TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(ui::TBevelCut v);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int v);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);
    // Also raised by a click on the square or the caption, with that panel as Sender.
    void SetOnClick(ui::TNotifyEvent handler);

    // A resource colour of clBtnFace becomes clWindow.
    void Loaded() override;
    // The square stays as wide as the legend is high.
    void SetBounds(int left, int top, int width, int height) override;

    ui::TPanel* Quadro() const;
    ui::TPanel* Painel() const;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;

private:
    friend class TOxLegendaPeer;
    void applyToSquare();
    TOxLegendaPainel* quadro_;
    TOxLegendaPainel* painel_;
    ui::TColor buttonColor_ = 0;
    ui::TBevelCut bevelInner_ = ui::bvRaised, bevelOuter_ = ui::bvNone;
    int bevelWidth_ = 2, borderWidth_ = 0;
    TBorderStyle borderStyle_ = bsNone;
};
