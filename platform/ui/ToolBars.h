// Dockable tool bars, their separators and docks, and the caption-bar
// component. They hold their settings and draw as plain frames; docking and
// floating are not offered.
#pragma once

#include "Controls.h"

namespace ui {

enum TDockPosition { dpTop, dpBottom, dpLeft, dpRight };

class TDock97 : public TWinControl {
    OX_OBJECT(TDock97, TWinControl)
public:
    explicit TDock97(TComponent* AOwner = nullptr);
    TDockPosition Position() const { return position_; }
    void SetPosition(TDockPosition p);
    bool AllowDrag = true;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;

private:
    TDockPosition position_ = dpTop;
};

class TToolbar97 : public TWinControl {
    OX_OBJECT(TToolbar97, TWinControl)
public:
    explicit TToolbar97(TComponent* AOwner = nullptr);
    int DockPos = -1, DockRow = 0;
    bool CloseButton = true;
    bool DragHandle = true;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
};

class TToolbarSep97 : public TControl {
    OX_OBJECT(TToolbarSep97, TControl)
public:
    explicit TToolbarSep97(TComponent* AOwner = nullptr);
    bool Blank = false;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
};

// Gradient caption of the owning form; kept as settings.
class TMSOfficeCaption : public TComponent {
    OX_OBJECT(TMSOfficeCaption, TComponent)
public:
    using TComponent::TComponent;
    bool Enabled = true;
    TColor ColorActive = clActiveCaption;
    TColor ColorInactive = clBtnFace;
    bool AppNameFirst = true;

    // The three texts of the bar: the company, the application name and the caption.
    struct TTextoBarra {
        String Caption;
        bool Visible = true;
    };
    TTextoBarra CompanyText, AppNameText, CaptionText;
    // The visible texts as the bar shows them, in that order, blank-separated.
    String TextoBarra() const;
    // Shows the texts as the title of the owning form's window.
    void Repaint();
};

}  // namespace ui
