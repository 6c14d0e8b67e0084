/*
 * Core of the runtime designer. TCRDesigner creates a TStretchHandle frame (except at design time)
 * and keeps references, not owned, to the panel it designs, an info panel, two font combos, and
 * the host's speed buttons and menu items. Free notifications clear each of these references. The
 * selection count drives which host controls are enabled and how the font controls display.
 * TCRBasePanel paints its effective color and forwards mouse events to the designer attached to
 * it. RegisterDesignerClasses publishes the streamable properties of these classes once per
 * process.
 */
#include "uCRDesigner.h"

#include "framework/services/cUtilPropriedades.h"
#include "framework/services_ui/cUtilJanelas.h"
#include "classes/Published.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"

#include <QPainter>
#include <QWidget>

namespace designer {

// A control counts as a design element exactly when it publishes a BlockDelete property.
bool IsDesignElement(const classes::TObject* c) {
    return classes::FindPropInfo(c, QStringLiteral("BlockDelete")) != nullptr;
}

bool ElementFlag(const classes::TObject* c, const String& flag) { return GetPropBoolean(c, flag); }

// ---------------------------------------------------------------- panel

namespace {

class PanelPeer : public QWidget {
public:
    // owner_ is the panel whose color is painted; the peer does not own it.
    PanelPeer(TCRBasePanel* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The whole client rect is filled with the panel's effective color on every paint.
        p.fillRect(rect(), ui::ColorToQColor(owner_->EffectiveColor()));
    }

private:
    TCRBasePanel* owner_;
};

}  // namespace

TCRBasePanel::TCRBasePanel(classes::TComponent* AOwner) : ui::TWinControl(AOwner) {
    SetBounds(0, 0, 185, 41);
    // csAcceptsControls lets other controls be placed on the panel.
    SetControlStyle(ControlStyle() | ui::csAcceptsControls);
    // Designers of the owner hear of the panel once it is whole.
    if (AOwner)
        for (int i = 0; i < AOwner->ComponentCount(); ++i)
            if (auto* d = dynamic_cast<TCRDesigner*>(AOwner->Components(i))) d->PanelCreated(this);
}

QWidget* TCRBasePanel::CreatePeer(QWidget* parentWidget) { return new PanelPeer(this, parentWidget); }

// The native peer must exist before handlers can be installed on its handle, so this runs after
// the base PeerCreated. Each handler returns true only while designer_ is set.
void TCRBasePanel::PeerCreated() {
    ui::TWinControl::PeerCreated();
    ui::TMouseHandlers h;
    h.Down = [this](ui::TMouseButton b, TShiftState s, int x, int y) {
        if (designer_) designer_->PanelMouseDown(b, s, x, y, nullptr);
        return designer_ != nullptr;
    };
    h.Up = [this](ui::TMouseButton b, TShiftState s, int x, int y) {
        if (designer_) designer_->PanelMouseUp(b, s, x, y, nullptr);
        return designer_ != nullptr;
    };
    h.Move = [this](TShiftState s, int x, int y) {
        if (designer_) designer_->PanelMouseMove(s, x, y, nullptr);
        return designer_ != nullptr;
    };
    ui::InstallMouseHandlers(Handle(), std::move(h), false);
}

// ---------------------------------------------------------------- references

std::vector<ui::TSpeedButton**> TCRSpeedButtons::All() {
    // The order must match Names() entry for entry, because publishReferences pairs name i with
    // All()[i]. Both lists hold 24 entries.
    return {&TextLeftAlign, &TextRightAlign, &TextCenter, &CopyToClipboard, &CutToClipboard, &PasteFromClipboard,
            &Delete, &SendToBack, &BringToFront, &AlignLeft, &AlignRight, &AlignTop, &AlignBottom,
            &AlignCenterHorizontal, &AlignCenterVertical, &AlignParentCenterHorizontal, &AlignParentCenterVertical,
            &AlignEqualSpaceHorizontal, &AlignEqualSpaceVertical, &FontBold, &FontItalic, &FontUnderline, &Ruler,
            &NormalDesign};
}

const QStringList& TCRSpeedButtons::Names() {
    static const QStringList n{"TextLeftAlign", "TextRightAlign", "TextCenter", "CopyToClipboard", "CutToClipboard",
                               "PasteFromClipboard", "Delete", "SendToBack", "BringToFront", "AlignLeft", "AlignRight",
                               "AlignTop", "AlignBottom", "AlignCenterHorizontal", "AlignCenterVertical",
                               "AlignParentCenterHorizontal", "AlignParentCenterVertical", "AlignEqualSpaceHorizontal",
                               "AlignEqualSpaceVertical", "FontBold", "FontItalic", "FontUnderline", "Ruler",
                               "NormalDesign"};
    return n;
}

const QStringList& TCRMenuItems::Names() {
    static const QStringList n{"CopyToClipboard", "CutToClipboard", "PasteFromClipboard", "Delete", "SendToBack",
                               "BringToFront", "AlignLeft", "AlignRight", "AlignTop", "AlignBottom",
                               "CenterHorizontal", "CenterVertical", "ParentCenterHorizontal",
                               "ParentCenterVertical", "EqualSpaceHorizontal", "EqualSpaceVertical"};
    return n;
}

// Same order as Names(): 16 entries, paired by index.
std::vector<ui::TMenuItem**> TCRMenuItems::All() {
    return {&CopyToClipboard, &CutToClipboard, &PasteFromClipboard, &Delete, &SendToBack, &BringToFront,
            &AlignLeft, &AlignRight, &AlignTop, &AlignBottom, &CenterHorizontal, &CenterVertical,
            &ParentCenterHorizontal, &ParentCenterVertical, &EqualSpaceHorizontal, &EqualSpaceVertical};
}

// ---------------------------------------------------------------- designer

TCRDesigner::TCRDesigner(classes::TComponent* AOwner)
    : classes::TComponent(AOwner),
      speedButtons_(std::make_unique<TCRSpeedButtons>(this)),
      menuItems_(std::make_unique<TCRMenuItems>(this)),
      messages_(std::make_unique<rtl::TStringList>()) {
    // The frame exists only outside design time. It is owned by the designer's owner and parented
    // to that owner when the owner is a windowed control.
    if (!HasState(classes::csDesigning)) {
        handle_ = new TStretchHandle(AOwner);
        handle_->SetDesigner(this);
        if (auto* w = dynamic_cast<ui::TWinControl*>(AOwner)) handle_->SetParent(w);
    }
}

TCRDesigner::~TCRDesigner() {
    // The designed panel is detached so it no longer holds a pointer to this designer.
    if (panelParent_) panelParent_->SetDesigner(nullptr);
    // The frame serves this designer only; it goes with it (a designer read
    // from a damaged stream leaves no frame behind in the form).
    if (TStretchHandle* h = handle_) {
        // handle_ is cleared and the frame detached before the frame is deleted, so nothing
        // running during the delete reaches the frame through this designer.
        handle_ = nullptr;
        h->SetDesigner(nullptr);
        delete h;
    }
}

void TCRDesigner::SetPanelParent(TCRBasePanel* p) {
    // Setting the same panel again does nothing, so notification and designer links are not
    // repeated.
    if (p == panelParent_) return;
    // The old panel is detached only if it still points to this designer.
    if (panelParent_ && panelParent_->Designer() == this) panelParent_->SetDesigner(nullptr);
    panelParent_ = p;
    if (p) {
        p->FreeNotification(this);
        p->SetDesigner(this);
        // The frame moves into the panel only when nothing is selected and the designer is not
        // loading. While loading, Loaded does the move after streaming ends.
        if (handle_ && !HasState(classes::csLoading) && handle_->SelectionCount() == 0) handle_->SetParent(p);
    }
}

void TCRDesigner::Loaded() {
    classes::TComponent::Loaded();
    if (handle_ && panelParent_) handle_->SetParent(panelParent_);
}

void TCRDesigner::SetInfoPanel(ui::TPanel* p) {
    infoPanel_ = p;
    if (p) p->FreeNotification(this);
}

void TCRDesigner::SetFontComboBox(ui::TComboBox* c) {
    fontCombo_ = c;
    if (c) c->FreeNotification(this);
}

void TCRDesigner::SetFontSizeComboBox(ui::TComboBox* c) {
    fontSizeCombo_ = c;
    if (c) c->FreeNotification(this);
}

// Copies the lines; the designer keeps its own list.
void TCRDesigner::SetRuntimeMessages(const rtl::TStrings& lines) { messages_->Assign(lines); }

void TCRDesigner::Notification(classes::TComponent* component, classes::TOperation operation) {
    classes::TComponent::Notification(component, operation);
    // Only removals matter. The removed component is compared with every held reference, and each
    // match is cleared.
    if (operation != classes::opRemove) return;
    if (component == handle_) handle_ = nullptr;
    if (component == panelParent_) panelParent_ = nullptr;
    if (component == infoPanel_) infoPanel_ = nullptr;
    if (component == fontCombo_) fontCombo_ = nullptr;
    if (component == fontSizeCombo_) fontSizeCombo_ = nullptr;
    // All() returns the addresses of the fields, so each matching host button or menu item is
    // cleared in place.
    for (auto** ref : speedButtons_->All())
        if (*ref == component) *ref = nullptr;
    for (auto** ref : menuItems_->All())
        if (*ref == component) *ref = nullptr;
    // Erase-remove drops every occurrence of the component from the pending paste list.
    pasting_.erase(std::remove(pasting_.begin(), pasting_.end(), component), pasting_.end());
}

void TCRDesigner::SetDesignState(uint16_t state) {
    // Setting an unchanged state does nothing. A change updates the cursor, presses NormalDesign
    // when the state returns to 0, and fires OnDesignStateChanged.
    if (state == designState_) return;
    designState_ = state;
    UpdateCursor();
    if (state == 0 && speedButtons_->NormalDesign) speedButtons_->NormalDesign->SetDown(true);
    if (OnDesignStateChanged) OnDesignStateChanged(this, state);
}

bool TCRDesigner::EditProperties(classes::TComponent* component) {
    // result starts true and the handler may set it false. In that case there is no invalidate and
    // no font refresh.
    bool result = true;
    if (OnEditProperties) OnEditProperties(this, component, result);
    if (result) {
        if (auto* c = dynamic_cast<TControl*>(component)) c->Invalidate();
        ShowFont(GetPropFont(component));
        // Pending messages are processed so the invalidated control repaints before returning.
        if (ui::Application) ui::Application->ProcessMessages();
    }
    return result;
}

void TCRDesigner::RefreshHandle() {
    if (!handle_) return;
    handle_->FitToSelection();
    handle_->Repaint();
}

void TCRDesigner::UpdateHostControls() {
    // Without a frame the count is 0 and everything below is disabled. Thresholds: one control for
    // clipboard, delete, z-order and parent centering; two for aligning controls to each other;
    // three for equal spacing. With 2 selected, alignment is on and equal spacing is off. Paste is
    // not touched here.
    const int n = handle_ ? handle_->SelectionCount() : 0;
    auto item = [](ui::TMenuItem* m, bool on) { if (m) m->Enabled = on; };
    auto button = [](ui::TSpeedButton* b, bool on) { if (b) b->SetEnabled(on); };
    TCRMenuItems& m = *menuItems_;
    TCRSpeedButtons& b = *speedButtons_;
    for (auto* mi : {m.CopyToClipboard, m.CutToClipboard, m.Delete, m.SendToBack, m.BringToFront,
                     m.ParentCenterHorizontal, m.ParentCenterVertical})
        item(mi, n >= 1);
    for (auto* sb : {b.TextLeftAlign, b.TextRightAlign, b.TextCenter, b.CutToClipboard, b.CopyToClipboard, b.Delete,
                     b.SendToBack, b.BringToFront, b.AlignParentCenterHorizontal, b.AlignParentCenterVertical})
        button(sb, n >= 1);
    for (auto* mi : {m.AlignLeft, m.AlignRight, m.AlignTop, m.AlignBottom, m.CenterHorizontal, m.CenterVertical})
        item(mi, n >= 2);
    for (auto* sb : {b.AlignLeft, b.AlignRight, b.AlignTop, b.AlignBottom, b.AlignCenterHorizontal,
                     b.AlignCenterVertical})
        button(sb, n >= 2);
    item(m.EqualSpaceHorizontal, n >= 3);
    item(m.EqualSpaceVertical, n >= 3);
    button(b.AlignEqualSpaceHorizontal, n >= 3);
    button(b.AlignEqualSpaceVertical, n >= 3);
    if (OnSelectionChanged) OnSelectionChanged(this, n);
}

void TCRDesigner::UpdateInfoText() {
    // With exactly one element, ElementInfo fills the info panel and OnShowInfo is not called.
    // Otherwise the panel is blanked and OnShowInfo receives a null control and a fresh info
    // value.
    if (handle_ && handle_->SelectionCount() == 1) {
        String info;
        ElementInfo(handle_->Selected(0), info);
        if (infoPanel_) infoPanel_->SetCaption(info);
        return;
    }
    if (infoPanel_) infoPanel_->SetCaption(String());
    if (OnShowInfo) {
        OXDShowInfoString info;
        OnShowInfo(nullptr, info);
    }
}

void TCRDesigner::ShowFont(const ui::TFont* font) {
    if (!font) return;
    const int n = handle_ ? handle_->SelectionCount() : 0;
    TCRSpeedButtons& b = *speedButtons_;
    const std::pair<ui::TSpeedButton*, ui::TFontStyles> styles[] = {
        {b.FontBold, ui::fsBold}, {b.FontItalic, ui::fsItalic}, {b.FontUnderline, ui::fsUnderline}};
    const String size = QString::number(font->Size());
    // Several selected: a name or size that differs from what the boxes show blanks them, and a
    // style the font lacks raises its button. This branch never presses a button or fills a box.
    if (n > 1) {
        // Several controls: only disagreement shows.
        if (fontCombo_ && fontCombo_->Text() != font->Name) fontCombo_->SetText(String());
        if (fontSizeCombo_ && fontSizeCombo_->Text() != size) fontSizeCombo_->SetText(String());
        for (const auto& [button, style] : styles)
            if (button && !(font->Style & style)) button->SetDown(false);
        return;
    }
    // A name not in the list gives index -1 from indexOf.
    if (fontCombo_) fontCombo_->SetItemIndex(fontCombo_->Items().indexOf(font->Name));
    if (fontSizeCombo_) fontSizeCombo_->SetText(size);
    for (const auto& [button, style] : styles)
        if (button) button->SetDown((font->Style & style) != 0);
}

// ---------------------------------------------------------------- operations

void TCRDesigner::PanelMouseDown(ui::TMouseButton, TShiftState, int, int, TControl*) {
    // Only OnActivatePanelParent fires; the button, shift state, coordinates and control are
    // ignored.
    if (OnActivatePanelParent) OnActivatePanelParent(this);
}

void TCRDesigner::PanelMouseUp(ui::TMouseButton, TShiftState, int, int, TControl*) {}
void TCRDesigner::PanelMouseMove(TShiftState, int, int, TControl*) {}
void TCRDesigner::CopyToClipboard() {}
void TCRDesigner::CutToClipboard() {}
void TCRDesigner::PasteFromClipboard() {}
void TCRDesigner::SelectNext() {}
void TCRDesigner::SelectPrior() {}
void TCRDesigner::DeleteElements() {}

void TCRDesigner::UpdateCursor() {
    // Any nonzero design state shows AddCursor on the frame; state 0 restores the default cursor.
    if (handle_) handle_->SetCursor(designState_ != 0 ? AddCursor : ui::crDefault);
}

void TCRDesigner::ElementInfo(TControl*, String& Info) { Info.clear(); }

void TCRDesigner::CenterHorizontally() {
    // Nothing happens without a selection. Centering uses the parent of the first selected
    // element.
    if (!handle_ || handle_->SelectionCount() == 0) return;
    ui::TWinControl* parent = handle_->Selected(0)->Parent();
    if (!parent) return;
    // Rounded half, as the platform's Round does (to even on .5).
    const double half = (parent->Width() - handle_->Width()) / 2.0;
    const int left = static_cast<int>(std::nearbyint(half));
    // Only left changes. With a parent 300 wide and a frame 103 wide, half is 98.5, which
    // nearbyint rounds to 98.
    handle_->ApplyBounds(QRect(left, handle_->Top(), handle_->Width(), handle_->Height()));
}

}  // namespace designer

namespace designer {

namespace {

// References to the host's buttons or menu items, published by name.
template <class Holder, class Ref>
void publishReferences(const QStringList& names) {
    using namespace classes::published;
    // One Object property is published per name. The getter and setter index All() by the name's
    // position. The setter's dynamic_cast stores nullptr for an object of the wrong class, and a
    // stored reference is registered for free notification with the holder's designer.
    const auto* cls = Holder::StaticClassInfo();
    for (int i = 0; i < names.size(); ++i)
        classes::RegisterProperty(
            cls, Object<Holder>(names[i], QString::fromLatin1(Ref::StaticClassInfo()->Name),
                                [i](const Holder& h) -> classes::TObject* { return *const_cast<Holder&>(h).All()[i]; },
                                [i](Holder& h, classes::TObject* v) {
                                    auto* r = dynamic_cast<Ref*>(v);
                                    *h.All()[i] = r;
                                    if (r && h.Designer) r->FreeNotification(h.Designer);
                                }));
}

}  // namespace

void RegisterDesignerClasses() {
    // A static local initialized by a lambda runs the registration only once, even across threads.
    static const bool done = [] {
        using namespace classes::published;
        using classes::RegisterProperty;
        publishReferences<TCRSpeedButtons, ui::TSpeedButton>(TCRSpeedButtons::Names());
        publishReferences<TCRMenuItems, ui::TMenuItem>(TCRMenuItems::Names());
        {
            using C = TCRDesigner;
            const auto* cls = C::StaticClassInfo();
            RegisterProperty(cls, Str<C>(QStringLiteral("Name"), &C::Name, &C::SetName));
            RegisterProperty(cls, Object<C>(QStringLiteral("PanelParent"), QStringLiteral("TCRBasePanel"),
                                            &C::PanelParent, &C::SetPanelParent));
            RegisterProperty(cls, Bool<C>(QStringLiteral("AllowBlockEdit"), &C::AllowBlockEdit));
            RegisterProperty(cls, Int<C>(QStringLiteral("AddCursor"), [](const C& c) { return int(c.AddCursor); },
                                         [](C& c, int v) { c.AddCursor = ui::TCursor(v); }, QStringLiteral("TCursor")));
            // Word-typed properties: each set value is cast to uint16_t, so an out-of-range int
            // wraps. For example, 70000 becomes 4464.
            const std::pair<const char*, std::pair<std::function<int(const C&)>, std::function<void(C&, int)>>> words[] = {
                {"GridSizeX", {[](const C& c) { return int(c.GridSizeX()); }, [](C& c, int v) { c.SetGridSizeX(uint16_t(v)); }}},
                {"GridSizeY", {[](const C& c) { return int(c.GridSizeY()); }, [](C& c, int v) { c.SetGridSizeY(uint16_t(v)); }}},
                {"KeyboardMoveX", {[](const C& c) { return int(c.KeyboardMoveX); }, [](C& c, int v) { c.KeyboardMoveX = uint16_t(v); }}},
                {"KeyboardMoveY", {[](const C& c) { return int(c.KeyboardMoveY); }, [](C& c, int v) { c.KeyboardMoveY = uint16_t(v); }}},
                {"MinElementWidth", {[](const C& c) { return int(c.MinElementWidth()); }, [](C& c, int v) { c.SetMinElementWidth(uint16_t(v)); }}},
                {"MinElementHeight", {[](const C& c) { return int(c.MinElementHeight()); }, [](C& c, int v) { c.SetMinElementHeight(uint16_t(v)); }}},
            };
            for (const auto& [name, access] : words)
                RegisterProperty(cls, Int<C>(QString::fromLatin1(name), access.first, access.second, QStringLiteral("Word")));
            RegisterProperty(cls, Object<C>(QStringLiteral("InfoPanel"), QStringLiteral("TPanel"), &C::InfoPanel,
                                            &C::SetInfoPanel));
            RegisterProperty(cls, Object<C>(QStringLiteral("FontComboBox"), QStringLiteral("TComboBox"),
                                            &C::FontComboBox, &C::SetFontComboBox));
            RegisterProperty(cls, Object<C>(QStringLiteral("FontSizeComboBox"), QStringLiteral("TComboBox"),
                                            &C::FontSizeComboBox, &C::SetFontSizeComboBox));
            RegisterProperty(cls, Object<C>(QStringLiteral("SpeedButtons"), QStringLiteral("TCRSpeedButtons"),
                                            &C::SpeedButtons));
            RegisterProperty(cls,
                             Object<C>(QStringLiteral("MenuItems"), QStringLiteral("TCRMenuItems"), &C::MenuItems));
            RegisterProperty(cls, Str<C>(QStringLiteral("RuntimeMessages"), [](const C& c) { return c.RuntimeMessages()->Text(); },
                                         [](C& c, const String& v) { c.RuntimeMessages()->SetText(v); }));
            RegisterProperty(cls, Bool<C>(QStringLiteral("AutoEditAfterInsert"), &C::AutoEditAfterInsert));
            RegisterProperty(cls, Bool<C>(QStringLiteral("ShowComponentFrames"), &C::ShowComponentFrames));
            RegisterProperty(cls, ui::published::Color<C>(QStringLiteral("ComponentFrameColor"),
                                                          &C::ComponentFrameColor));
            // The position of each name in this list is the stored enum value, psSolid being 0.
            static const QStringList penStyles{"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"};
            RegisterProperty(cls, Enum<C>(QStringLiteral("ComponentFrameStyle"), QStringLiteral("TPenStyle"), penStyles,
                                          &C::ComponentFrameStyle));
            // Events are published with only an "is assigned" getter and no setter.
            const std::pair<const char*, std::function<bool(const C&)>> events[] = {
                {"OnActivatePanelParent", [](const C& c) { return bool(c.OnActivatePanelParent); }},
                {"OnShowInfo", [](const C& c) { return bool(c.OnShowInfo); }},
                {"OnEditProperties", [](const C& c) { return bool(c.OnEditProperties); }},
                {"OnSelectionChanged", [](const C& c) { return bool(c.OnSelectionChanged); }},
                {"OnDesignStateChanged", [](const C& c) { return bool(c.OnDesignStateChanged); }},
                {"OnDeleteElement", [](const C& c) { return bool(c.OnDeleteElement); }},
                {"OnBeforeCopyToClipboard", [](const C& c) { return bool(c.OnBeforeCopyToClipboard); }},
            };
            for (const auto& [name, assigned] : events)
                RegisterProperty(cls, Event<C>(QString::fromLatin1(name), QStringLiteral("TNotifyEvent"), assigned));
        }
        {
            using C = TStretchHandle;
            const auto* cls = C::StaticClassInfo();
            // The common control properties are published first, then the frame's own.
            ui::published::PublishControl(cls);
            RegisterProperty(cls, ui::published::Color<C>(QStringLiteral("Color"), &C::Color, &C::SetColor));
            RegisterProperty(cls, ui::published::Color<C>(QStringLiteral("SecondaryColor"), &C::SecondaryColor,
                                                          &C::SetSecondaryColor));
            RegisterProperty(cls, Bool<C>(QStringLiteral("Locked"), &C::Locked, &C::SetLocked));
            RegisterProperty(cls, Int<C>(QStringLiteral("DragCursor"), [](const C& c) { return int(c.DragCursor); },
                                         [](C& c, int v) { c.DragCursor = ui::TCursor(v); }, QStringLiteral("TCursor")));
        }
        {
            using C = TCRBasePanel;
            const auto* cls = C::StaticClassInfo();
            ui::published::PublishControl(cls);
            RegisterProperty(cls, Object<C>(QStringLiteral("Font"), QStringLiteral("TFont"), &C::Font));
            // Only TCRBasePanel is registered here as a component class that can be created by
            // name.
            classes::RegisterComponentClass<C>();
        }
        return true;
    }();
    (void)done;
}

}  // namespace designer
