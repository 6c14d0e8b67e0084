// The selection frame of the runtime designer: it holds the selected
// controls (all of one parent, which is its own parent), paints their
// handles, and does the mouse and keyboard editing of position and size.
#pragma once

#include "ui/Controls.h"
#include "ui/Cursors.h"
#include "ui/Mouse.h"

#include <QPointer>
#include <QRect>
#include <vector>

class QRubberBand;

namespace designer {

using rtl::String;
using ui::TColor;
using ui::TControl;
using ui::TShiftState;

class TCRDesigner;

class TStretchHandle : public ui::TWinControl {
    OX_OBJECT(TStretchHandle, ui::TWinControl)
public:
    explicit TStretchHandle(classes::TComponent* AOwner = nullptr);
    ~TStretchHandle() override;

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TColor SecondaryColor() const { return secondaryColor_; }
    void SetSecondaryColor(TColor c);
    // While set no mouse drag starts; cleared with the selection.
    bool Locked() const { return locked_; }
    void SetLocked(bool v) { locked_ = v; }
    ui::TCursor DragCursor = ui::crDrag;

    TCRDesigner* Designer() const { return designer_; }
    void SetDesigner(TCRDesigner* d) { designer_ = d; }

    // The selection, in the order the controls were added.
    const std::vector<TControl*>& Selection() const { return selection_; }
    int SelectionCount() const { return static_cast<int>(selection_.size()); }
    TControl* Selected(int i) const { return selection_.at(static_cast<size_t>(i)); }
    bool IsSelected(TControl* c) const;

    void AddElement(TControl* control);
    void ClearSelection();
    void DeselectAll();
    void RemoveElement(TControl* control);
    void FitToSelection();
    // The selected control at a point of the parent's client area, or none.
    TControl* ElementAt(QPoint p) const;
    // The hit zone (0 move, 1..8 edges and corners) of the last mouse move.
    int HitZone() const { return zone_; }
    // The hit zone of a point in the frame's own coordinates, for one selected control.
    static int ZoneAt(QRect clientRect, QPoint p);
    // The frame bounds a drag to (x, y) gives, before the minimum sizes.
    static QRect DragBounds(QRect frame, QPoint start, QPoint to, int zone, int gridX, int gridY, int minW, int minH);

    // The one path for mouse and keyboard: refused when a selected control
    // blocks the move or the resize; the information text follows in any case.
    void ApplyBounds(QRect bounds);
    // The cursor shape the frame shows (for checks; the peer shows it too).
    ui::TCursor CurrentCursor() const { return cursor_; }
    void SetCursor(ui::TCursor c);

    // Mouse and keys, as the peer delivers them (X, Y in frame coordinates).
    void MouseDown(ui::TMouseButton button, TShiftState shift, int X, int Y);
    void MouseMove(TShiftState shift, int X, int Y);
    void MouseUp(ui::TMouseButton button, TShiftState shift, int X, int Y);
    // True when the key was handled.
    bool KeyDown(int key, TShiftState shift);

    // The host controls, the information text and the font controls after a change.
    void UpdateHost();
    void UpdateInfo();
    void Paint(class QPainter& p);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    // The window is never filled: the selected controls show through.
    void UpdatePeer() override;
    void Notification(classes::TComponent* component, classes::TOperation operation) override;

private:
    void passOn(bool down, ui::TMouseButton button, TShiftState shift, QPoint p);
    void drawDragRect(const QRect& frameBounds);
    void eraseDragRect();
    QPoint clampToParent(int X, int Y) const;
    // The frame bounds a drag from the start to p gives.
    QRect dragTarget(TShiftState shift, QPoint p) const;
    void captureMouse(bool on);
    void editElement(TControl* element);

    TColor color_ = 0, secondaryColor_ = 0x808080;
    bool locked_ = false;
    TCRDesigner* designer_ = nullptr;
    std::vector<TControl*> selection_;
    bool dragging_ = false;
    QPoint dragStart_;
    int zone_ = 0;
    QRect dragRect_;  // last drawn, null when none
    QPointer<QRubberBand> band_;
    ui::TCursor cursor_ = ui::crDefault;
};

}  // namespace designer
