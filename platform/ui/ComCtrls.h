// The combo box, the status bar with panels, and the paint box.
#pragma once

#include "Controls.h"

#include <QStringList>

class QPainter;

namespace ui {

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
    OX_OBJECT(TComboBox, TWinControl)
public:
    explicit TComboBox(TComponent* AOwner = nullptr);
    QStringList Items() const { return items_; }
    void SetItems(const QStringList& items);
    // Items kept in order when set (the list is sorted as it is filled).
    bool Sorted = false;
    TComboBoxStyle Style = csDropDown;
    String Text() const { return text_; }
    // Sets the text as the program does: no OnChange.
    void SetText(const String& t);
    // -1 when the text is not an item.
    int ItemIndex() const { return static_cast<int>(items_.indexOf(text_)); }
    // The text of item i; none for an index out of range.
    void SetItemIndex(int i);
    void AddItem(const String& item);
    // Removes item i; a drop-down list showing it then shows nothing.
    void DeleteItem(int i);
    int DropDownCount = 8;
    bool AutoDropDown = false;
    // The user's choice of a text (typed or picked): the text, then OnChange.
    void Escolhe(const String& t);
    // The user's pick of item i from the list: the text, then OnSelect when
    // set, else OnChange.
    void Select(int i);
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    virtual void Change();

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    QStringList items_;
    String text_;
    bool atualizando_ = false;
};

struct TStatusPanel {
    String Text;
    int Width = 50;
    bool OwnerDraw = false;
};

class TStatusBar : public TWinControl {
    OX_OBJECT(TStatusBar, TWinControl)
public:
    explicit TStatusBar(TComponent* AOwner = nullptr);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    TStatusPanel& Panel(int i) { return panels_.at(static_cast<size_t>(i)); }
    void AddPanel(const TStatusPanel& p);
    void SetPanelText(int i, const String& t);
    // One text across the whole bar instead of the panels.
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool v);
    String SimpleText() const { return simpleText_; }
    void SetSimpleText(const String& t);
    // Paints an owner-drawn panel inside that rectangle.
    std::function<void(TStatusBar* Sender, int Panel, QPainter& Painter, const QRect& Rect)> OnDrawPanel;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;

private:
    std::vector<TStatusPanel> panels_;
    bool simplePanel_ = false;
    String simpleText_;
};

// A control that is only painted, by its OnPaint handler.
class TPaintBox : public TControl {
    OX_OBJECT(TPaintBox, TControl)
public:
    explicit TPaintBox(TComponent* AOwner = nullptr);
    std::function<void(TPaintBox* Sender, QPainter& Painter)> OnPaint;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
};

}  // namespace ui
