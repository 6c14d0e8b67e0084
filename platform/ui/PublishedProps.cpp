/*
 * Registers the named, typed properties of the platform's fonts, controls, forms and helper
 * components, so that they can be read and written by name. Shared helpers register groups that
 * several classes use, such as control basics, appearance or font only, caption, tabbing and key
 * events, and each class block then adds its own. Each registration pairs a name, a kind or type
 * name, and a getter with an optional setter, given either as member pointers or as lambdas.
 * PublishStandardProperties runs the whole registration and then RegistraClassesExtCtrls, once,
 * through a function-local static.
 */
#include "PublishedProps.h"

#include "ExtCtrls.h"
#include "Forms.h"
#include "Hints.h"
#include "MoreStdCtrls.h"
#include "ToolBars.h"

namespace ui {

namespace {

using namespace published;
using classes::RegisterProperty;
using classes::TClassInfo;

void publishFont() {
    using C = TFont;
    const auto* cls = C::StaticClassInfo();
    RegisterProperty(cls, Str<C>(QStringLiteral("Name"), &C::Name, &C::SetName));
    RegisterProperty(cls, Color<C>(QStringLiteral("Color"), &C::Color, &C::SetColor));
    RegisterProperty(cls, Int<C>(QStringLiteral("Size"), &C::Size, &C::SetSize));
    RegisterProperty(cls, Int<C>(QStringLiteral("Height"), &C::Height, &C::SetHeight));
    // The Style set travels through the Variant as its integer value and is cast back to
    // TFontStyles on write, under the set kind and the TFontStyles type name.
    RegisterProperty(cls, Prop<C>(
                              QStringLiteral("Style"), classes::tkSet, QStringLiteral("TFontStyles"),
                              [](const C& f) { return Variant(static_cast<int>(f.Style)); },
                              [](C& f, const Variant& v) { f.SetStyle(static_cast<TFontStyles>(v.AsInteger())); }));
}

// Font and ParentFont without the colour, for controls that do not publish one.
void publishFontOnly(const TClassInfo* cls) {
    using C = TControl;
    // These entries are registered against the given class but accessed as TControl, so any
    // derived class can share them.
    RegisterProperty(cls, Bool<C>(QStringLiteral("ParentFont"), &C::ParentFont, &C::SetParentFont));
    // Writing Font copies the given object's settings into the control's existing font with Assign
    // and does not replace the pointer; an object that is not a TPersistent reaches Assign as
    // nullptr after the cast.
    RegisterProperty(cls, Object<C>(QStringLiteral("Font"), QStringLiteral("TFont"),
                                    [](const C& c) -> TObject* { return c.Font(); },
                                    [](C& c, TObject* v) { c.Font()->Assign(dynamic_cast<classes::TPersistent*>(v)); }));
}

// PublishControl and PublishTabbing are added in every case; color chooses the full appearance
// group over the font pair, and caption adds Caption.
void publishWinControl(const TClassInfo* cls, bool caption, bool color) {
    PublishControl(cls);
    if (color) PublishAppearance(cls);
    else publishFontOnly(cls);
    if (caption) PublishCaption(cls);
    PublishTabbing(cls);
}

// These events are bound to TCustomEdit's members, so every edit-derived class goes through the
// same registrations.
void publishEditEvents(const TClassInfo* cls) {
    using C = TCustomEdit;
    RegisterProperty(cls, Event<C>(QStringLiteral("OnKeyDown"), QStringLiteral("TKeyEvent"), &C::OnKeyDown));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnKeyPress"), QStringLiteral("TKeyPressEvent"), &C::OnKeyPress));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnKeyUp"), QStringLiteral("TKeyEvent"), &C::OnKeyUp));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnEnter"), QStringLiteral("TNotifyEvent"), &C::OnEnter));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnExit"), QStringLiteral("TNotifyEvent"), &C::OnExit));
}

// What the edit and the memo share: the control, its key events, Text and ReadOnly.
template <class C>
void publishTextEdit(const TClassInfo* cls) {
    // Text edits get the appearance group, colour included, and no Caption.
    publishWinControl(cls, false, true);
    publishEditEvents(cls);
    RegisterProperty(cls, Str<C>(QStringLiteral("Text"), &C::Text, &C::SetText));
    // ReadOnly is registered from the member alone, with no setter function.
    RegisterProperty(cls, Bool<C>(QStringLiteral("ReadOnly"), &C::ReadOnly));
}

void publishStandard() {
    {
        using C = classes::TComponent;
        const auto* cls = C::StaticClassInfo();
        // Name and Tag are registered once, on TComponent.
        RegisterProperty(cls, Str<C>(QStringLiteral("Name"), &C::Name, &C::SetName));
        RegisterProperty(cls, Int<C>(QStringLiteral("Tag"), &C::Tag, &C::SetTag));
    }
    publishFont();
    {
        using C = TLabel;
        const auto* cls = C::StaticClassInfo();
        // The label takes the groups directly and gets no tabbing.
        PublishControl(cls);
        PublishAppearance(cls);
        PublishCaption(cls);
        RegisterProperty(cls, Bool<C>(QStringLiteral("AutoSize"), &C::AutoSize));
        // The field has no setter, so the write lambda repaints the label itself to show the
        // change.
        RegisterProperty(cls, Bool<C>(QStringLiteral("Transparent"), [](const C& c) { return c.Transparent; },
                                      [](C& c, bool v) {
                                          c.Transparent = v;
                                          c.Repaint();
                                      }));
        // The alignment names come from AlignmentNames(), the same list TCheckBox uses below.
        RegisterProperty(cls, Enum<C>(QStringLiteral("Alignment"), QStringLiteral("TAlignment"), AlignmentNames(),
                                      &C::Alignment));
    }
    {
        using C = TEdit;
        const auto* cls = C::StaticClassInfo();
        publishTextEdit<C>(cls);
        RegisterProperty(cls, Int<C>(QStringLiteral("MaxLength"), &C::MaxLength));
        RegisterProperty(cls, Char<C>(QStringLiteral("PasswordChar"), &C::PasswordChar, &C::SetPasswordChar));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnChange"), QStringLiteral("TNotifyEvent"), &C::OnChange));
    }
    {
        using C = TMemo;
        const auto* cls = C::StaticClassInfo();
        publishTextEdit<C>(cls);
        RegisterProperty(cls, Bool<C>(QStringLiteral("WordWrap"), &C::WordWrap));
    }
    {
        using C = TListBox;
        const auto* cls = C::StaticClassInfo();
        publishWinControl(cls, false, true);
        RegisterProperty(cls, Int<C>(QStringLiteral("ItemIndex"), &C::ItemIndex, &C::SetItemIndex));
    }
    {
        using C = TButton;
        const auto* cls = C::StaticClassInfo();
        // Buttons publish Caption and only the font pair, with no Color.
        publishWinControl(cls, true, false);
        RegisterProperty(cls, Bool<C>(QStringLiteral("Default"), &C::Default, &C::SetDefault));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Cancel"), &C::Cancel, &C::SetCancel));
        // ModalResult is an integer property carrying the TModalResult type name.
        RegisterProperty(cls, Int<C>(QStringLiteral("ModalResult"), &C::ModalResult, &C::SetModalResult,
                                     QStringLiteral("TModalResult")));
    }
    publishWinControl(TGroupBox::StaticClassInfo(), true, true);
    {
        using C = TPanel;
        const auto* cls = C::StaticClassInfo();
        publishWinControl(cls, true, true);
        // One name list serves both bevel properties; the integer written is cast straight to
        // TBevelCut, so the order of these names has to follow that enum's values.
        static const QStringList bevels{QStringLiteral("bvNone"), QStringLiteral("bvLowered"),
                                        QStringLiteral("bvRaised"), QStringLiteral("bvSpace")};
        RegisterProperty(cls, Enum<C>(QStringLiteral("BevelOuter"), QStringLiteral("TPanelBevel"), bevels,
                                      [](const C& c) { return int(c.BevelOuter); },
                                      [](C& c, int v) {
                                          // Each bevel write repaints the panel.
                                          c.BevelOuter = TBevelCut(v);
                                          c.Repaint();
                                      }));
        RegisterProperty(cls, Enum<C>(QStringLiteral("BevelInner"), QStringLiteral("TPanelBevel"), bevels,
                                      [](const C& c) { return int(c.BevelInner); },
                                      [](C& c, int v) {
                                          c.BevelInner = TBevelCut(v);
                                          c.Repaint();
                                      }));
    }
    {
        using C = TPageControl;
        const auto* cls = C::StaticClassInfo();
        // Page controls publish neither Caption nor Color.
        publishWinControl(cls, false, false);
        // ActivePage is an object property typed TTabSheet and is written through SetActivePage.
        RegisterProperty(cls, Object<C>(QStringLiteral("ActivePage"), QStringLiteral("TTabSheet"), &C::ActivePage,
                                        &C::SetActivePage));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnChange"), QStringLiteral("TNotifyEvent"), &C::OnChange));
    }
    {
        using C = TExtPageControl;
        RegisterProperty(C::StaticClassInfo(), Enum<C>(QStringLiteral("TabPosition"), QStringLiteral("TTabPosition"),
                                                       {QStringLiteral("tpTop"), QStringLiteral("tpBottom"),
                                                        QStringLiteral("tpLeft"), QStringLiteral("tpRight")},
                                                       &C::TabPosition, &C::SetTabPosition));
    }
    {
        using C = TTabSheet;
        const auto* cls = C::StaticClassInfo();
        // Tab sheets get the font pair and Caption, with no colour and no tabbing.
        PublishControl(cls);
        publishFontOnly(cls);
        PublishCaption(cls);
        RegisterProperty(cls, Bool<C>(QStringLiteral("TabVisible"), &C::TabVisible));
    }
    {
        using C = TcxCheckBox;
        const auto* cls = C::StaticClassInfo();
        publishWinControl(cls, true, true);
        RegisterProperty(cls, Bool<C>(QStringLiteral("Checked"), &C::Checked, &C::SetChecked));
        // EditValue is registered with the tkVariant kind, so a value of any variant type can be
        // stored.
        RegisterProperty(cls, Prop<C>(QStringLiteral("EditValue"), classes::tkVariant, QStringLiteral("Variant"),
                                      &C::EditValue, &C::SetEditValue));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnChange"), QStringLiteral("TNotifyEvent"), &C::OnChange));
    }
    {
        using C = TCheckBox;
        const auto* cls = C::StaticClassInfo();
        publishWinControl(cls, true, true);
        RegisterProperty(cls, Bool<C>(QStringLiteral("Checked"), &C::Checked, &C::SetChecked));
        // The State names are listed in the order unchecked, checked, grayed.
        RegisterProperty(
            cls, Enum<C>(QStringLiteral("State"), QStringLiteral("TCheckBoxState"),
                         {QStringLiteral("cbUnchecked"), QStringLiteral("cbChecked"), QStringLiteral("cbGrayed")},
                         &C::State, &C::SetState));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AllowGrayed"), &C::AllowGrayed));
        RegisterProperty(cls, Enum<C>(QStringLiteral("Alignment"), QStringLiteral("TLeftRight"), AlignmentNames(),
                                      &C::Alignment));
    }
    {
        using C = TCustomForm;
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        PublishAppearance(cls);
        PublishCaption(cls);
        // Forms add the client size with setters and KeyPreview from the field.
        RegisterProperty(cls, Int<C>(QStringLiteral("ClientWidth"), &C::ClientWidth, &C::SetClientWidth));
        RegisterProperty(cls, Int<C>(QStringLiteral("ClientHeight"), &C::ClientHeight, &C::SetClientHeight));
        RegisterProperty(cls, Bool<C>(QStringLiteral("KeyPreview"), &C::KeyPreview));
    }
    // Unlike TButton, TcxButton gets the full appearance group as well as Caption.
    publishWinControl(TcxButton::StaticClassInfo(), true, true);
    {
        using C = TDock97;
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        PublishAppearance(cls);
        RegisterProperty(cls, Enum<C>(QStringLiteral("Position"), QStringLiteral("TDockPosition"),
                                      {QStringLiteral("dpTop"), QStringLiteral("dpBottom"), QStringLiteral("dpLeft"),
                                       QStringLiteral("dpRight")},
                                      &C::Position, &C::SetPosition));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AllowDrag"), &C::AllowDrag));
    }
    {
        using C = TToolbar97;
        const auto* cls = C::StaticClassInfo();
        // The toolbar adds Caption before the font pair, with no colour and no tabbing.
        PublishControl(cls);
        PublishCaption(cls);
        publishFontOnly(cls);
        RegisterProperty(cls, Int<C>(QStringLiteral("DockPos"), &C::DockPos));
        RegisterProperty(cls, Int<C>(QStringLiteral("DockRow"), &C::DockRow));
        RegisterProperty(cls, Bool<C>(QStringLiteral("CloseButton"), &C::CloseButton));
        RegisterProperty(cls, Bool<C>(QStringLiteral("DragHandle"), &C::DragHandle));
    }
    {
        using C = TToolbarSep97;
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        RegisterProperty(cls, Bool<C>(QStringLiteral("Blank"), &C::Blank));
    }
    {
        using C = TMSOfficeCaption;
        const auto* cls = C::StaticClassInfo();
        // TMSOfficeCaption gets only its own fields and none of the control groups.
        RegisterProperty(cls, Bool<C>(QStringLiteral("Enabled"), &C::Enabled));
        RegisterProperty(cls, Color<C>(QStringLiteral("ColorActive"), &C::ColorActive));
        RegisterProperty(cls, Color<C>(QStringLiteral("ColorInactive"), &C::ColorInactive));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AppNameFirst"), &C::AppNameFirst));
    }
    {
        using C = TMinMax;
        const auto* cls = C::StaticClassInfo();
        // Each pair ties a property name to a pointer to an int member, so the four sizes share
        // one loop; fromLatin1 turns the plain C string into the name.
        const std::pair<const char*, int TMinMax::*> sizes[] = {{"MinWidth", &TMinMax::MinWidth},
                                                                {"MinHeight", &TMinMax::MinHeight},
                                                                {"MaxWidth", &TMinMax::MaxWidth},
                                                                {"MaxHeight", &TMinMax::MaxHeight}};
        for (const auto& [name, m] : sizes)
            RegisterProperty(cls, Int<C>(QString::fromLatin1(name), m));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Enabled"), &C::Enabled));
    }
    {
        using C = TcxHintStyle;
        const auto* cls = C::StaticClassInfo();
        // Both fonts of the hint style are written by Assign into the existing font objects; a
        // value that is not a TFont becomes nullptr in the cast.
        RegisterProperty(cls, Object<C>(QStringLiteral("CaptionFont"), QStringLiteral("TFont"),
                                        [](const C& c) -> TObject* { return c.CaptionFont(); },
                                        [](C& c, TObject* v) { c.CaptionFont()->Assign(dynamic_cast<TFont*>(v)); }));
        RegisterProperty(cls, Object<C>(QStringLiteral("Font"), QStringLiteral("TFont"),
                                        [](const C& c) -> TObject* { return c.Font(); },
                                        [](C& c, TObject* v) { c.Font()->Assign(dynamic_cast<TFont*>(v)); }));
        RegisterProperty(cls, Color<C>(QStringLiteral("Color"), &C::Color));
        RegisterProperty(cls, Int<C>(QStringLiteral("MaxWidth"), &C::MaxWidth));
    }
    {
        using C = TcxHintStyleController;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Bool<C>(QStringLiteral("Global"), &C::Global, &C::SetGlobal));
        // HintStyle is registered from the accessor alone, with no setter.
        RegisterProperty(cls, Object<C>(QStringLiteral("HintStyle"), QStringLiteral("TcxHintStyle"), &C::HintStyle));
        // The three pause values use the same name and member-pointer loop as the TMinMax sizes.
        const std::pair<const char*, int TcxHintStyleController::*> pauses[] = {
            {"HintShortPause", &C::HintShortPause}, {"HintPause", &C::HintPause}, {"HintHidePause", &C::HintHidePause}};
        for (const auto& [name, m] : pauses)
            RegisterProperty(cls, Int<C>(QString::fromLatin1(name), m));
    }
}

}  // namespace

void PublishStandardProperties() {
    // The comma expression runs both registrations while the static is first initialised. C++ runs
    // that initialisation once, even when first calls overlap, so later calls only read done.
    static const bool done = (publishStandard(), RegistraClassesExtCtrls(), true);
    (void)done;
}

}  // namespace ui
