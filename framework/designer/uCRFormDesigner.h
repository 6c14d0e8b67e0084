// The designer for framework forms: inserting its seven element kinds,
// selecting with the mouse and a rubber band, walking from element to
// element, deleting, and copy, cut and paste through component streaming.
#pragma once

#include "framework/controls/cOxDBEditConsulta.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/controls/cOxStandard.h"
#include "framework/designer/uCRDesigner.h"

#include <QPointer>

class QRubberBand;

namespace designer {

class TCRFormDesigner;

// What every design-time element adds to its framework control: the designer
// it hands its mouse to, and the protection flags.
template <class Base>
class TCRDesignElement : public Base {
public:
    explicit TCRDesignElement(classes::TComponent* AOwner) : Base(AOwner) { formDesigner_ = firstDesigner(AOwner); }
    TCRFormDesigner* FormDesigner() const { return formDesigner_; }
    void SetFormDesigner(TCRFormDesigner* d) { formDesigner_ = d; }
    bool BlockDelete = false, BlockMove = false, BlockResize = false, BlockEdit = false;

protected:
    // The check box also does its own handling after the designer's.
    virtual bool KeepsOwnMouse() const { return false; }
    void PeerCreated() override;
    void Notification(classes::TComponent* component, classes::TOperation operation) override;

private:
    static TCRFormDesigner* firstDesigner(classes::TComponent* owner);
    TCRFormDesigner* formDesigner_ = nullptr;
};

class TCRDesignLabel : public TCRDesignElement<ToxLabel> {
    OX_OBJECT(TCRDesignLabel, ToxLabel)
public:
    using TCRDesignElement<ToxLabel>::TCRDesignElement;
};

class TCRDesignEdit : public TCRDesignElement<ToxEdit> {
    OX_OBJECT(TCRDesignEdit, ToxEdit)
public:
    using TCRDesignElement<ToxEdit>::TCRDesignElement;
};

class TCRDesignMemo : public TCRDesignElement<ToxMemo> {
    OX_OBJECT(TCRDesignMemo, ToxMemo)
public:
    using TCRDesignElement<ToxMemo>::TCRDesignElement;
};

class TCRDesignCheckBox : public TCRDesignElement<ToxCheckBox> {
    OX_OBJECT(TCRDesignCheckBox, ToxCheckBox)
public:
    using TCRDesignElement<ToxCheckBox>::TCRDesignElement;

protected:
    bool KeepsOwnMouse() const override { return true; }
};

class TCRDesignEditDate : public TCRDesignElement<TOxDBDateEdit> {
    OX_OBJECT(TCRDesignEditDate, TOxDBDateEdit)
public:
    explicit TCRDesignEditDate(classes::TComponent* AOwner = nullptr);
};

class TCRDesignLookup : public TCRDesignElement<TOxDBComboBox> {
    OX_OBJECT(TCRDesignLookup, TOxDBComboBox)
public:
    using TCRDesignElement<TOxDBComboBox>::TCRDesignElement;
};

class TCRDesignConsulta : public TCRDesignElement<TOxDBEditConsulta> {
    OX_OBJECT(TCRDesignConsulta, TOxDBEditConsulta)
public:
    explicit TCRDesignConsulta(classes::TComponent* AOwner = nullptr);
};

class TCRFormDesigner : public TCRDesigner {
    OX_OBJECT(TCRFormDesigner, TCRDesigner)
public:
    explicit TCRFormDesigner(classes::TComponent* AOwner = nullptr);
    ~TCRFormDesigner() override;

    // The first panel created in the owner while none is set.
    void PanelCreated(TCRBasePanel* panel) override;

    // X and Y are in the element's coordinates, or in the panel's client area
    // when no element is given.
    void PanelMouseDown(ui::TMouseButton Button, TShiftState Shift, int X, int Y, TControl* Element) override;
    void PanelMouseUp(ui::TMouseButton Button, TShiftState Shift, int X, int Y, TControl* Element) override;
    void PanelMouseMove(TShiftState Shift, int X, int Y, TControl* Element) override;
    void CopyToClipboard() override;
    void CutToClipboard() override;
    void PasteFromClipboard() override;
    void SelectNext() override;
    void SelectPrior() override;
    void DeleteElements() override;

protected:
    void Notification(classes::TComponent* component, classes::TOperation operation) override;

private:
    QPoint toScreen(int X, int Y, TControl* Element) const;
    void drawBand();
    void selectNeighbour(bool next);
    QPointer<QRubberBand> band_;
};

// Registers the element classes for streaming by class name.
void RegisterDesignElements();

}  // namespace designer
