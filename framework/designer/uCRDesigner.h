// The runtime designer component and the panel it works on. The designer
// keeps the settings, the design state, the host's buttons and menu items
// and the internal clipboard; the selection frame (uStretchHandle) does the
// editing, and the form designer (uCRFormDesigner) fills in the operations.
#pragma once

#include "framework/designer/uStretchHandle.h"
#include "rtl/Classes.h"
#include "ui/Buttons.h"
#include "ui/ComCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

#include <functional>
#include <memory>

namespace designer {

class TCRDesigner;

// The panel whose controls are designed.
class TCRBasePanel : public ui::TWinControl {
    OX_OBJECT(TCRBasePanel, ui::TWinControl)
public:
    explicit TCRBasePanel(classes::TComponent* AOwner = nullptr);
    // Mouse input goes to the designer that took the panel (no element).
    TCRDesigner* Designer() const { return designer_; }
    void SetDesigner(TCRDesigner* d) { designer_ = d; }

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void PeerCreated() override;

private:
    TCRDesigner* designer_ = nullptr;
};

class TCRSpeedButtons : public classes::TPersistent {
    OX_OBJECT(TCRSpeedButtons, classes::TPersistent)
public:
    explicit TCRSpeedButtons(TCRDesigner* d) : Designer(d) {}
    TCRDesigner* Designer;
    ui::TSpeedButton *TextLeftAlign = nullptr, *TextRightAlign = nullptr, *TextCenter = nullptr,
                     *CopyToClipboard = nullptr, *CutToClipboard = nullptr, *PasteFromClipboard = nullptr,
                     *Delete = nullptr, *SendToBack = nullptr, *BringToFront = nullptr, *AlignLeft = nullptr,
                     *AlignRight = nullptr, *AlignTop = nullptr, *AlignBottom = nullptr,
                     *AlignCenterHorizontal = nullptr, *AlignCenterVertical = nullptr,
                     *AlignParentCenterHorizontal = nullptr, *AlignParentCenterVertical = nullptr,
                     *AlignEqualSpaceHorizontal = nullptr, *AlignEqualSpaceVertical = nullptr,
                     *FontBold = nullptr, *FontItalic = nullptr, *FontUnderline = nullptr, *Ruler = nullptr,
                     *NormalDesign = nullptr;
    // Every reference, for clearing a removed one, in the order of Names().
    std::vector<ui::TSpeedButton**> All();
    static const QStringList& Names();
};

class TCRMenuItems : public classes::TPersistent {
    OX_OBJECT(TCRMenuItems, classes::TPersistent)
public:
    explicit TCRMenuItems(TCRDesigner* d) : Designer(d) {}
    TCRDesigner* Designer;
    ui::TMenuItem *CopyToClipboard = nullptr, *CutToClipboard = nullptr, *PasteFromClipboard = nullptr,
                  *Delete = nullptr, *SendToBack = nullptr, *BringToFront = nullptr, *AlignLeft = nullptr,
                  *AlignRight = nullptr, *AlignTop = nullptr, *AlignBottom = nullptr, *CenterHorizontal = nullptr,
                  *CenterVertical = nullptr, *ParentCenterHorizontal = nullptr, *ParentCenterVertical = nullptr,
                  *EqualSpaceHorizontal = nullptr, *EqualSpaceVertical = nullptr;
    std::vector<ui::TMenuItem**> All();
    static const QStringList& Names();
};

using OXDShowInfoString = String;
using TQRDShowInfoEvent = std::function<void(classes::TComponent* Component, OXDShowInfoString& Info)>;
using TQRDEditPropertiesEvent =
    std::function<void(TCRDesigner* QRD, classes::TComponent* Component, bool& EditResult)>;
using TQRDSelectionChangedEvent = std::function<void(TCRDesigner* QRD, int NumberOfSelections)>;
using TQRDesignStateChangedEvent = std::function<void(TCRDesigner* QRD, uint16_t NewState)>;
using TQRDeleteElementEvent = std::function<void(TCRDesigner* QRD, classes::TComponent* Component, bool& DoDelete)>;
using TOxBeforeCopyToClipboardEvent = std::function<void(std::vector<TControl*>& ComponentList, bool& DoCopy)>;

// Rubber band start x when no band is drawn.
constexpr int kNoBand = -10000;

class TCRDesigner : public classes::TComponent {
    OX_OBJECT(TCRDesigner, classes::TComponent)
public:
    explicit TCRDesigner(classes::TComponent* AOwner = nullptr);
    ~TCRDesigner() override;

    TCRBasePanel* PanelParent() const { return panelParent_; }
    void SetPanelParent(TCRBasePanel* p);
    bool AllowBlockEdit = false;
    ui::TCursor AddCursor = ui::crDefault;
    // Zero is taken as one: a grid of zero pixels snaps nothing.
    uint16_t GridSizeX() const { return gridX_; }
    void SetGridSizeX(uint16_t v) { gridX_ = v == 0 ? 1 : v; }
    uint16_t GridSizeY() const { return gridY_; }
    void SetGridSizeY(uint16_t v) { gridY_ = v == 0 ? 1 : v; }
    uint16_t KeyboardMoveX = 1, KeyboardMoveY = 1;
    // Values of 4 or less are ignored.
    uint16_t MinElementWidth() const { return minW_; }
    void SetMinElementWidth(uint16_t v) { if (v > 4) minW_ = v; }
    uint16_t MinElementHeight() const { return minH_; }
    void SetMinElementHeight(uint16_t v) { if (v > 4) minH_ = v; }
    ui::TPanel* InfoPanel() const { return infoPanel_; }
    void SetInfoPanel(ui::TPanel* p);
    ui::TComboBox* FontComboBox() const { return fontCombo_; }
    void SetFontComboBox(ui::TComboBox* c);
    ui::TComboBox* FontSizeComboBox() const { return fontSizeCombo_; }
    void SetFontSizeComboBox(ui::TComboBox* c);
    TCRSpeedButtons* SpeedButtons() const { return speedButtons_.get(); }
    TCRMenuItems* MenuItems() const { return menuItems_.get(); }
    // Key=text lines; writing copies them.
    rtl::TStrings* RuntimeMessages() const { return messages_.get(); }
    void SetRuntimeMessages(const rtl::TStrings& lines);
    bool AutoEditAfterInsert = true, ShowComponentFrames = false;
    TColor ComponentFrameColor = 0x808080;
    int ComponentFrameStyle = 2;  // psDot

    ui::TNotifyEvent OnActivatePanelParent;
    TQRDShowInfoEvent OnShowInfo;
    TQRDEditPropertiesEvent OnEditProperties;
    TQRDSelectionChangedEvent OnSelectionChanged;
    TQRDesignStateChangedEvent OnDesignStateChanged;
    TQRDeleteElementEvent OnDeleteElement;
    TOxBeforeCopyToClipboardEvent OnBeforeCopyToClipboard;

    uint16_t DesignState() const { return designState_; }
    void SetDesignState(uint16_t state);
    // The panel mouse operations act only while this is set; the host sets it.
    bool Active() const { return active_; }
    void SetActive(bool v) { active_ = v; }
    bool TemporaryNames() const { return tempNames_; }
    void SetTemporaryNames(bool v) { tempNames_ = v; }
    bool KeepTool() const { return keepTool_; }
    void SetKeepTool(bool v) { keepTool_ = v; }
    TStretchHandle* StretchHandle() const { return handle_; }
    rtl::TMemoryStream& ClipboardStream() { return clipboard_; }
    QPoint BandStart() const { return bandStart_; }
    QPoint BandCurrent() const { return bandCurrent_; }

    // True when the property edit was accepted (or nobody edits).
    bool EditProperties(classes::TComponent* component);
    // A panel was created in the owner.
    virtual void PanelCreated(TCRBasePanel*) {}
    // Fits the frame to the selection and repaints it.
    void RefreshHandle();
    void Loaded() override;

    virtual void PanelMouseDown(ui::TMouseButton Button, TShiftState Shift, int X, int Y, TControl* Element);
    virtual void PanelMouseUp(ui::TMouseButton Button, TShiftState Shift, int X, int Y, TControl* Element);
    virtual void PanelMouseMove(TShiftState Shift, int X, int Y, TControl* Element);
    virtual void CopyToClipboard();
    virtual void CutToClipboard();
    virtual void PasteFromClipboard();
    virtual void SelectNext();
    virtual void SelectPrior();
    virtual void UpdateCursor();
    virtual void ElementInfo(TControl* Element, String& Info);
    virtual void DeleteElements();
    virtual void CenterHorizontally();

    // The font controls follow a font (one or no control selected: show it;
    // several: only lose agreement).
    void ShowFont(const ui::TFont* font);
    // Enables the host's buttons and menu items for the selection's size and
    // raises OnSelectionChanged.
    void UpdateHostControls();
    // The information panel shows the single selected element's text.
    void UpdateInfoText();

protected:
    void Notification(classes::TComponent* component, classes::TOperation operation) override;

    TCRBasePanel* panelParent_ = nullptr;
    TStretchHandle* handle_ = nullptr;
    uint16_t designState_ = 0;
    bool active_ = false;
    QPoint bandStart_{kNoBand, 0}, bandCurrent_{kNoBand, 0};
    rtl::TMemoryStream clipboard_;
    bool tempNames_ = false;
    bool keepTool_ = false;
    std::vector<TControl*> pasting_;

private:
    uint16_t gridX_ = 1, gridY_ = 1, minW_ = 5, minH_ = 5;
    ui::TPanel* infoPanel_ = nullptr;
    ui::TComboBox *fontCombo_ = nullptr, *fontSizeCombo_ = nullptr;
    std::unique_ptr<TCRSpeedButtons> speedButtons_;
    std::unique_ptr<TCRMenuItems> menuItems_;
    std::unique_ptr<rtl::TStrings> messages_;
};

// Publishes the designer's, the frame's and the panel's properties and
// registers the classes; called once before any of them is streamed.
void RegisterDesignerClasses();

// Element protection, read by name; a missing property reads False.
bool IsDesignElement(const classes::TObject* c);
bool ElementFlag(const classes::TObject* c, const String& flag);

}  // namespace designer
