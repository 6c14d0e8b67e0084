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
    RegisterProperty(cls, Str<C>(QStringLiteral("Name"), [](const C& f) { return f.Name; },
                                 [](C& f, const String& v) { f.SetName(v); }));
    RegisterProperty(cls, Color<C>(QStringLiteral("Color"), [](const C& f) { return f.Color; },
                                   [](C& f, TColor v) { f.SetColor(v); }));
    RegisterProperty(cls, Int<C>(QStringLiteral("Size"), [](const C& f) { return f.Size(); },
                                 [](C& f, int v) { f.SetSize(v); }));
    RegisterProperty(cls, Int<C>(QStringLiteral("Height"), [](const C& f) { return f.Height; },
                                 [](C& f, int v) { f.SetHeight(v); }));
    RegisterProperty(cls, Prop<C>(
                              QStringLiteral("Style"), classes::tkSet, QStringLiteral("TFontStyles"),
                              [](const C& f) { return Variant(static_cast<int>(f.Style)); },
                              [](C& f, const Variant& v) { f.SetStyle(static_cast<TFontStyles>(v.AsInteger())); }));
}

// Font and ParentFont without the colour, for controls that do not publish one.
void publishFontOnly(const TClassInfo* cls) {
    using C = TControl;
    RegisterProperty(cls, Bool<C>(QStringLiteral("ParentFont"), [](const C& c) { return c.ParentFont(); },
                                  [](C& c, bool v) { c.SetParentFont(v); }));
    RegisterProperty(cls, Object<C>(QStringLiteral("Font"), QStringLiteral("TFont"),
                                    [](const C& c) -> TObject* { return c.Font(); },
                                    [](C& c, TObject* v) { c.Font()->Assign(dynamic_cast<classes::TPersistent*>(v)); }));
}

void publishWinControl(const TClassInfo* cls, bool caption, bool color) {
    PublishControl(cls);
    if (color) PublishAppearance(cls);
    else publishFontOnly(cls);
    if (caption) PublishCaption(cls);
    PublishTabbing(cls);
}

void publishEditEvents(const TClassInfo* cls) {
    using C = TCustomEdit;
    RegisterProperty(cls, Event<C>(QStringLiteral("OnKeyDown"), QStringLiteral("TKeyEvent"),
                                   [](const C& c) { return bool(c.OnKeyDown); }));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnKeyPress"), QStringLiteral("TKeyPressEvent"),
                                   [](const C& c) { return bool(c.OnKeyPress); }));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnKeyUp"), QStringLiteral("TKeyEvent"),
                                   [](const C& c) { return bool(c.OnKeyUp); }));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnEnter"), QStringLiteral("TNotifyEvent"),
                                   [](const C& c) { return bool(c.OnEnter); }));
    RegisterProperty(cls, Event<C>(QStringLiteral("OnExit"), QStringLiteral("TNotifyEvent"),
                                   [](const C& c) { return bool(c.OnExit); }));
}

// What the edit and the memo share: the control, its key events, Text and ReadOnly.
template <class C>
void publishTextEdit(const TClassInfo* cls) {
    publishWinControl(cls, false, true);
    publishEditEvents(cls);
    RegisterProperty(cls, Str<C>(QStringLiteral("Text"), [](const C& c) { return c.Text(); },
                                 [](C& c, const String& v) { c.SetText(v); }));
    RegisterProperty(cls, Bool<C>(QStringLiteral("ReadOnly"), [](const C& c) { return c.ReadOnly; },
                                  [](C& c, bool v) { c.ReadOnly = v; }));
}

void publishStandard() {
    {
        using C = classes::TComponent;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Str<C>(QStringLiteral("Name"), [](const C& c) { return c.Name(); },
                                     [](C& c, const String& v) { c.SetName(v); }));
        RegisterProperty(cls, Int<C>(QStringLiteral("Tag"), [](const C& c) { return c.Tag(); },
                                     [](C& c, int v) { c.SetTag(v); }));
    }
    publishFont();
    {
        using C = TLabel;
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        PublishAppearance(cls);
        PublishCaption(cls);
        RegisterProperty(cls, Bool<C>(QStringLiteral("AutoSize"), [](const C& c) { return c.AutoSize; },
                                      [](C& c, bool v) { c.AutoSize = v; }));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Transparent"), [](const C& c) { return c.Transparent; },
                                      [](C& c, bool v) {
                                          c.Transparent = v;
                                          c.Repaint();
                                      }));
        RegisterProperty(cls, Enum<C>(QStringLiteral("Alignment"), QStringLiteral("TAlignment"), AlignmentNames(),
                                      [](const C& c) { return int(c.Alignment); },
                                      [](C& c, int v) { c.Alignment = TAlignment(v); }));
    }
    {
        using C = TEdit;
        const auto* cls = C::StaticClassInfo();
        publishTextEdit<C>(cls);
        RegisterProperty(cls, Int<C>(QStringLiteral("MaxLength"), [](const C& c) { return c.MaxLength; },
                                     [](C& c, int v) { c.MaxLength = v; }));
        RegisterProperty(cls, Char<C>(QStringLiteral("PasswordChar"), [](const C& c) { return c.PasswordChar(); },
                                      [](C& c, QChar v) { c.SetPasswordChar(v); }));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnChange"), QStringLiteral("TNotifyEvent"),
                                       [](const C& c) { return bool(c.OnChange); }));
    }
    {
        using C = TMemo;
        const auto* cls = C::StaticClassInfo();
        publishTextEdit<C>(cls);
        RegisterProperty(cls, Bool<C>(QStringLiteral("WordWrap"), [](const C& c) { return c.WordWrap; },
                                      [](C& c, bool v) { c.WordWrap = v; }));
    }
    {
        using C = TListBox;
        const auto* cls = C::StaticClassInfo();
        publishWinControl(cls, false, true);
        RegisterProperty(cls, Int<C>(QStringLiteral("ItemIndex"), [](const C& c) { return c.ItemIndex(); },
                                     [](C& c, int v) { c.SetItemIndex(v); }));
    }
    {
        using C = TButton;
        const auto* cls = C::StaticClassInfo();
        publishWinControl(cls, true, false);
        RegisterProperty(cls, Bool<C>(QStringLiteral("Default"), [](const C& c) { return c.Default(); },
                                      [](C& c, bool v) { c.SetDefault(v); }));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Cancel"), [](const C& c) { return c.Cancel(); },
                                      [](C& c, bool v) { c.SetCancel(v); }));
        RegisterProperty(cls, Int<C>(QStringLiteral("ModalResult"), [](const C& c) { return c.ModalResult(); },
                                     [](C& c, int v) { c.SetModalResult(v); }, QStringLiteral("TModalResult")));
    }
    publishWinControl(TGroupBox::StaticClassInfo(), true, true);
    {
        using C = TPanel;
        const auto* cls = C::StaticClassInfo();
        publishWinControl(cls, true, true);
        static const QStringList bevels{QStringLiteral("bvNone"), QStringLiteral("bvLowered"),
                                        QStringLiteral("bvRaised"), QStringLiteral("bvSpace")};
        RegisterProperty(cls, Enum<C>(QStringLiteral("BevelOuter"), QStringLiteral("TPanelBevel"), bevels,
                                      [](const C& c) { return int(c.BevelOuter); },
                                      [](C& c, int v) {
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
        publishWinControl(cls, false, false);
        RegisterProperty(cls, Object<C>(QStringLiteral("ActivePage"), QStringLiteral("TTabSheet"),
                                        [](const C& c) -> TObject* { return c.ActivePage(); },
                                        [](C& c, TObject* v) { c.SetActivePage(dynamic_cast<TTabSheet*>(v)); }));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnChange"), QStringLiteral("TNotifyEvent"),
                                       [](const C& c) { return bool(c.OnChange); }));
    }
    {
        using C = TExtPageControl;
        RegisterProperty(C::StaticClassInfo(),
                         Enum<C>(QStringLiteral("TabPosition"), QStringLiteral("TTabPosition"),
                                 {QStringLiteral("tpTop"), QStringLiteral("tpBottom"), QStringLiteral("tpLeft"),
                                  QStringLiteral("tpRight")},
                                 [](const C& c) { return int(c.TabPosition()); },
                                 [](C& c, int v) { c.SetTabPosition(TTabPosition(v)); }));
    }
    {
        using C = TTabSheet;
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        publishFontOnly(cls);
        PublishCaption(cls);
        RegisterProperty(cls, Bool<C>(QStringLiteral("TabVisible"), [](const C& c) { return c.TabVisible; },
                                      [](C& c, bool v) { c.TabVisible = v; }));
    }
    {
        using C = TcxCheckBox;
        const auto* cls = C::StaticClassInfo();
        publishWinControl(cls, true, true);
        RegisterProperty(cls, Bool<C>(QStringLiteral("Checked"), [](const C& c) { return c.Checked(); },
                                      [](C& c, bool v) { c.SetChecked(v); }));
        RegisterProperty(cls, Prop<C>(QStringLiteral("EditValue"), classes::tkVariant, QStringLiteral("Variant"),
                                      [](const C& c) { return c.EditValue(); },
                                      [](C& c, const Variant& v) { c.SetEditValue(v); }));
        RegisterProperty(cls, Event<C>(QStringLiteral("OnChange"), QStringLiteral("TNotifyEvent"),
                                       [](const C& c) { return bool(c.OnChange); }));
    }
    {
        using C = TCheckBox;
        const auto* cls = C::StaticClassInfo();
        publishWinControl(cls, true, true);
        RegisterProperty(cls, Bool<C>(QStringLiteral("Checked"), [](const C& c) { return c.Checked(); },
                                      [](C& c, bool v) { c.SetChecked(v); }));
        RegisterProperty(cls, Enum<C>(QStringLiteral("State"), QStringLiteral("TCheckBoxState"),
                                      {QStringLiteral("cbUnchecked"), QStringLiteral("cbChecked"),
                                       QStringLiteral("cbGrayed")},
                                      [](const C& c) { return int(c.State()); },
                                      [](C& c, int v) { c.SetState(TCheckBoxState(v)); }));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AllowGrayed"), [](const C& c) { return c.AllowGrayed; },
                                      [](C& c, bool v) { c.AllowGrayed = v; }));
        RegisterProperty(cls, Enum<C>(QStringLiteral("Alignment"), QStringLiteral("TLeftRight"), AlignmentNames(),
                                      [](const C& c) { return int(c.Alignment); },
                                      [](C& c, int v) { c.Alignment = TAlignment(v); }));
    }
    {
        using C = TCustomForm;
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        PublishAppearance(cls);
        PublishCaption(cls);
        RegisterProperty(cls, Int<C>(QStringLiteral("ClientWidth"), [](const C& c) { return c.ClientWidth(); },
                                     [](C& c, int v) { c.SetClientWidth(v); }));
        RegisterProperty(cls, Int<C>(QStringLiteral("ClientHeight"), [](const C& c) { return c.ClientHeight(); },
                                     [](C& c, int v) { c.SetClientHeight(v); }));
        RegisterProperty(cls, Bool<C>(QStringLiteral("KeyPreview"), [](const C& c) { return c.KeyPreview; },
                                      [](C& c, bool v) { c.KeyPreview = v; }));
    }
    publishWinControl(TcxButton::StaticClassInfo(), true, true);
    {
        using C = TDock97;
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        PublishAppearance(cls);
        RegisterProperty(cls, Enum<C>(QStringLiteral("Position"), QStringLiteral("TDockPosition"),
                                      {QStringLiteral("dpTop"), QStringLiteral("dpBottom"), QStringLiteral("dpLeft"),
                                       QStringLiteral("dpRight")},
                                      [](const C& c) { return int(c.Position()); },
                                      [](C& c, int v) { c.SetPosition(TDockPosition(v)); }));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AllowDrag"), [](const C& c) { return c.AllowDrag; },
                                      [](C& c, bool v) { c.AllowDrag = v; }));
    }
    {
        using C = TToolbar97;
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        PublishCaption(cls);
        publishFontOnly(cls);
        RegisterProperty(cls, Int<C>(QStringLiteral("DockPos"), [](const C& c) { return c.DockPos; },
                                     [](C& c, int v) { c.DockPos = v; }));
        RegisterProperty(cls, Int<C>(QStringLiteral("DockRow"), [](const C& c) { return c.DockRow; },
                                     [](C& c, int v) { c.DockRow = v; }));
        RegisterProperty(cls, Bool<C>(QStringLiteral("CloseButton"), [](const C& c) { return c.CloseButton; },
                                      [](C& c, bool v) { c.CloseButton = v; }));
        RegisterProperty(cls, Bool<C>(QStringLiteral("DragHandle"), [](const C& c) { return c.DragHandle; },
                                      [](C& c, bool v) { c.DragHandle = v; }));
    }
    {
        using C = TToolbarSep97;
        const auto* cls = C::StaticClassInfo();
        PublishControl(cls);
        RegisterProperty(cls, Bool<C>(QStringLiteral("Blank"), [](const C& c) { return c.Blank; },
                                      [](C& c, bool v) { c.Blank = v; }));
    }
    {
        using C = TMSOfficeCaption;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Bool<C>(QStringLiteral("Enabled"), [](const C& c) { return c.Enabled; },
                                      [](C& c, bool v) { c.Enabled = v; }));
        RegisterProperty(cls, Color<C>(QStringLiteral("ColorActive"), [](const C& c) { return c.ColorActive; },
                                       [](C& c, TColor v) { c.ColorActive = v; }));
        RegisterProperty(cls, Color<C>(QStringLiteral("ColorInactive"), [](const C& c) { return c.ColorInactive; },
                                       [](C& c, TColor v) { c.ColorInactive = v; }));
        RegisterProperty(cls, Bool<C>(QStringLiteral("AppNameFirst"), [](const C& c) { return c.AppNameFirst; },
                                      [](C& c, bool v) { c.AppNameFirst = v; }));
    }
    {
        using C = TMinMax;
        const auto* cls = C::StaticClassInfo();
        const std::pair<const char*, int TMinMax::*> sizes[] = {{"MinWidth", &TMinMax::MinWidth},
                                                                {"MinHeight", &TMinMax::MinHeight},
                                                                {"MaxWidth", &TMinMax::MaxWidth},
                                                                {"MaxHeight", &TMinMax::MaxHeight}};
        for (const auto& [name, m] : sizes)
            RegisterProperty(cls, Int<C>(QString::fromLatin1(name), [m = m](const C& c) { return c.*m; },
                                         [m = m](C& c, int v) { c.*m = v; }));
        RegisterProperty(cls, Bool<C>(QStringLiteral("Enabled"), [](const C& c) { return c.Enabled; },
                                      [](C& c, bool v) { c.Enabled = v; }));
    }
    {
        using C = TcxHintStyle;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Object<C>(QStringLiteral("CaptionFont"), QStringLiteral("TFont"),
                                        [](const C& c) -> TObject* { return c.CaptionFont(); },
                                        [](C& c, TObject* v) { c.CaptionFont()->Assign(dynamic_cast<TFont*>(v)); }));
        RegisterProperty(cls, Object<C>(QStringLiteral("Font"), QStringLiteral("TFont"),
                                        [](const C& c) -> TObject* { return c.Font(); },
                                        [](C& c, TObject* v) { c.Font()->Assign(dynamic_cast<TFont*>(v)); }));
        RegisterProperty(cls, Color<C>(QStringLiteral("Color"), [](const C& c) { return c.Color; },
                                       [](C& c, TColor v) { c.Color = v; }));
        RegisterProperty(cls, Int<C>(QStringLiteral("MaxWidth"), [](const C& c) { return c.MaxWidth; },
                                     [](C& c, int v) { c.MaxWidth = v; }));
    }
    {
        using C = TcxHintStyleController;
        const auto* cls = C::StaticClassInfo();
        RegisterProperty(cls, Bool<C>(QStringLiteral("Global"), [](const C& c) { return c.Global(); },
                                      [](C& c, bool v) { c.SetGlobal(v); }));
        RegisterProperty(cls, Object<C>(QStringLiteral("HintStyle"), QStringLiteral("TcxHintStyle"),
                                        [](const C& c) -> TObject* { return c.HintStyle(); }));
        const std::pair<const char*, int TcxHintStyleController::*> pauses[] = {
            {"HintShortPause", &C::HintShortPause}, {"HintPause", &C::HintPause}, {"HintHidePause", &C::HintHidePause}};
        for (const auto& [name, m] : pauses)
            RegisterProperty(cls, Int<C>(QString::fromLatin1(name), [m = m](const C& c) { return c.*m; },
                                         [m = m](C& c, int v) { c.*m = v; }));
    }
}

}  // namespace

void PublishStandardProperties() {
    static const bool done = (publishStandard(), RegistraClassesExtCtrls(), true);
    (void)done;
}

}  // namespace ui
