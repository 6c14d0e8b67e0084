/*
 * Google Test cases for the framework's speed button and bit button, and for its image, shape,
 * splitter, static text and file dialog classes. The fixture starts the framework and builds a
 * visible form before each test, and `make` creates controls owned by that form, parented to it or
 * to a given panel. Many checks read and write properties by name through `GetPropValue` and
 * `SetPropValue`, so they cover the published property tables as well as the setters. Resource
 * loading is imitated by calling `BeginLoading`, setting properties, then `Loaded`. Click handlers
 * append to a `QStringList`, so a test can check which events fired and in what order.
 */
#include "tests/IniciaFramework.h"
#include "framework/controls/cOxAdditional.h"
#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxDialogs.h"
#include "framework/controls/cOxStandard.h"
#include "ui/Forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failures for Qt strings.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
// Google Test calls these `PrintTo` overloads when an assertion fails, so a `QString` prints
// quoted and a `QStringList` prints as its items joined by commas.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(", ").toStdString(); }

using namespace ui;
using rtl::Variant;
using classes::GetPropValue;
using classes::SetPropValue;

namespace {

// Fixture shared by every test below; each test gets a fresh framework start and a fresh form.
class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The framework must be started before any control is created, so this comes first.
        teste::IniciaFrameworkComoPrograma();
        // The form has no owner and is deleted in `TearDown`; any control a test does not delete
        // itself is left with the form as its owner.
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
        // The form is made visible so that key handling and focus checks see a showing parent.
        form->SetVisible(true);  // focusable without showing a window
    }
    void TearDown() override { delete form; }

    template <class T>
    T* make(TWinControl* parent = nullptr) {
        // The owner is always the form, whatever the parent, so ownership and parenting are set
        // independently.
        auto* b = new T(form);
        b->SetParent(parent ? parent : form);
        return b;
    }

    // Wires the three click events to a log.
    void record(TOxCustomButton* b, QStringList& log) {
        // The handlers capture `log` by reference, so the list must stay alive for as long as the
        // button can still fire these events.
        b->OnBeforeClick = [&log](TObject*) { log << "before"; };
        b->OnClick = [&log](TObject*) { log << "click"; };
        b->OnAfterClick = [&log](TObject*) { log << "after"; };
    }

    TForm* form = nullptr;
};

// ---------------------------------------------------------------- defaults, read by name

TEST_F(ButtonsTest, CreatedButtonsHoldTheFrameworkDefaults) {
    auto* sb = make<TOxSpeedButton>();
    auto* bb = make<TOxBitBtn>();
    struct Case {
        const char* prop;
        Variant expected;
    } cases[] = {
        {"Width", 22},
        {"Height", 23},
        {"Color", static_cast<int>(clWindow)},
        {"ParentColor", true},
        {"ParentShowHint", false},
        {"ShowHint", true},
        {"ParentFont", true},
        {"Alignment", "taCenter"},
        {"DisplayMode", "dmBoth"},
        {"DropdownAlways", false},
        {"DropdownArrow", true},
        {"DropdownArrowWidth", 9},
        {"DropdownCombo", false},
        {"Flat", true},
        {"SpeedButtonOptions.Flat", true},
        {"HighlightWhenDown", true},
        {"ImageIndex", -1},
        {"NoBorder", false},
        {"OldDisabledStyle", false},
        {"Opaque", true},
        {"Repeating", false},
        {"RepeatDelay", 400},
        {"RepeatInterval", 100},
        {"ShowBorderWhenInactive", false},
        {"OxImagem", "siNone"},
        {"Layout", "blGlyphLeft"},
        {"Margin", -1},
        {"NumGlyphs", 1},
        {"Spacing", 4},
    };
    // Both button classes are checked against the same table through their common base class, so a
    // default that differs between them fails with the class named in the trace.
    for (TOxCustomButton* b : {static_cast<TOxCustomButton*>(sb), static_cast<TOxCustomButton*>(bb)})
        for (const auto& c : cases) {
            SCOPED_TRACE((b->ClassName() + "." + c.prop).toStdString());
            // Expected and actual values are both compared as strings, so integers, booleans and
            // enum names such as `taCenter` share one comparison.
            EXPECT_EQ(GetPropValue(b, QString::fromLatin1(c.prop)).AsString(), c.expected.AsString());
        }
    // The speed button's control style must be exactly these three flags, with no others set.
    EXPECT_EQ(sb->ControlStyle(), (TControlStyle(csCaptureMouse | csOpaque | csDoubleClicks)));
    EXPECT_FALSE(sb->HasGlyphMask());
    // The two classes differ on focus: the speed button reports `CanBeFocused` false by name,
    // while the bit button's options hold it true.
    EXPECT_EQ(GetPropValue(sb, "CanBeFocused").AsBoolean(), false);
    EXPECT_TRUE(bb->SpeedButtonOptions.CanBeFocused);
    EXPECT_EQ(GetPropValue(bb, "Kind").AsString(), "bkCustom");
    EXPECT_EQ(GetPropValue(bb, "Style").AsString(), "bsAutoDetect");
}

TEST_F(ButtonsTest, ClassesAreCreatedByName) {
    // Each pair holds a registered class name and an ancestor that the created object must inherit
    // from.
    const char* names[][2] = {{"TOxSpeedButton", "TcxButton"}, {"TOxBitBtn", "TOxCustomButton"},
                              {"TOxImage", "TImage"},          {"TOxShape", "TShape"},
                              {"TOxSplitter", "TSplitter"},    {"TOxStaticText", "TStaticText"},
                              {"ToxOpenDialog", "TOpenDialog"}, {"ToxSaveDialog", "TSaveDialog"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n[0]);
        // The component is created with no owner, so the `unique_ptr` is its only holder and frees
        // it at the end of the iteration.
        std::unique_ptr<classes::TComponent> c(classes::CreateComponent(QString::fromLatin1(n[0]), nullptr));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->ClassName(), QString::fromLatin1(n[0]));
        EXPECT_TRUE(c->InheritsFrom(QString::fromLatin1(n[1])));
    }
}

// ---------------------------------------------------------------- click

TEST_F(ButtonsTest, ClickRaisesBeforeClickAfterInOrder) {
    // Each case states whether `OnBeforeClick` throws, whether the button is enabled, the expected
    // event log and the modal result the form should end with.
    struct Case {
        const char* name;
        bool beforeThrows;
        bool enabled;
        QStringList expected;
        int modalResult;
    } cases[] = {
        {"plain", false, true, {"before", "click", "after"}, mrOk},
        {"before raises", true, true, {"before"}, mrNone},
        {"disabled", false, false, {}, mrNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = make<TOxSpeedButton>();
        // The button carries `mrOk` and the form is reset to `mrNone`, so the form's modal result
        // shows whether the click reached the point of passing the result on.
        b->SetModalResult(mrOk);
        form->SetModalResult(mrNone);
        QStringList log;
        record(b, log);
        if (c.beforeThrows)
            b->OnBeforeClick = [&log](TObject*) {
                log << "before";
                throw rtl::EAbort(QString());
            };
        b->SetEnabled(c.enabled);
        // A disabled button is expected to raise no event at all, not even `before`.
        if (c.beforeThrows) EXPECT_THROW(b->Click(), rtl::EAbort);
        else b->Click();
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(form->ModalResult(), c.modalResult);
        delete b;
    }
}

// ---------------------------------------------------------------- Enter and Esc

TEST_F(ButtonsTest, EnterAndEscClickByDefaultCancelAndParentFocus) {
    // Each case sets the key and shift state, the button's `Default`/`Cancel` flags and the
    // enabled and visible states, then says whether `HandleDialogKey` should report a click.
    struct Case {
        const char* name;
        bool speed;
        bool isDefault, isCancel;
        int key;
        TShiftState shift;
        bool parentFocusable, enabled, visible;
        bool clicked;
    } cases[] = {
        {"speed button default Enter", true, true, false, VK_RETURN, 0, true, true, true, true},
        {"bit button default Enter", false, true, false, VK_RETURN, 0, true, true, true, true},
        {"cancel Esc", true, false, true, VK_ESCAPE, 0, true, true, true, true},
        {"default Esc", true, true, false, VK_ESCAPE, 0, true, true, true, false},
        {"cancel Enter", true, false, true, VK_RETURN, 0, true, true, true, false},
        {"Ctrl held", true, true, false, VK_RETURN, ssCtrl, true, true, true, false},
        {"Shift held", true, true, false, VK_RETURN, ssShift, true, true, true, false},
        {"Alt held", false, false, true, VK_ESCAPE, ssAlt, true, true, true, false},
        {"parent disabled", true, true, false, VK_RETURN, 0, false, true, true, false},
        {"button disabled", true, true, false, VK_RETURN, 0, true, false, true, false},
        {"button hidden", true, true, false, VK_RETURN, 0, true, true, false, false},
        {"other key", true, true, true, VK_SPACE, 0, true, true, true, false},
    };
    // The table expects Enter to click only a `Default` button and Esc only a `Cancel` one. Any of
    // Ctrl, Shift or Alt held, a disabled parent panel, or a disabled or hidden button stops the
    // click, and Space never clicks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* panel = make<TPanel>();
        panel->SetEnabled(c.parentFocusable);
        TOxCustomButton* b = c.speed ? static_cast<TOxCustomButton*>(make<TOxSpeedButton>(panel))
                                     : static_cast<TOxCustomButton*>(make<TOxBitBtn>(panel));
        b->SetDefault(c.isDefault);
        b->SetCancel(c.isCancel);
        b->SetEnabled(c.enabled);
        b->SetVisible(c.visible);
        QStringList log;
        record(b, log);
        // The return value of `HandleDialogKey` must match whether the full before/click/after
        // sequence ran.
        EXPECT_EQ(form->HandleDialogKey(c.key, c.shift), c.clicked);
        EXPECT_EQ(log, (c.clicked ? QStringList{"before", "click", "after"} : QStringList{}));
        // The button is deleted before its panel, so the panel never outlives its child's deletion
        // out of order.
        delete b;
        delete panel;
    }
}

// A stack button with no parent and no form does not handle Enter, even when it is the default
// button.
TEST_F(ButtonsTest, ButtonWithoutParentIgnoresEnter) {
    TOxSpeedButton b;
    b.SetDefault(true);
    bool clicked = false;
    b.OnClick = [&](TObject*) { clicked = true; };
    EXPECT_FALSE(b.DialogKey(VK_RETURN, 0));
    EXPECT_FALSE(clicked);
}

// ---------------------------------------------------------------- loading

TEST_F(ButtonsTest, LoadedTakesParentColourForWindowColoursAndOverwritesColors) {
    // Each case says whether the resource stores a colour and which one, then the `ParentColor`
    // flag and the colour expected after `Loaded`.
    struct Case {
        const char* name;
        bool setColor;
        TColor color;
        bool parentColor;
        TColor shown;
    } cases[] = {
        {"no colour in resource", false, 0, true, clRed},
        {"clBtnFace", true, clBtnFace, true, clRed},
        {"clWindow", true, clWindow, true, clRed},
        {"clMenuBar", true, clMenuBar, true, clRed},
        {"own colour", true, clYellow, false, clYellow},
    };
    // One red panel serves every case; each case creates and deletes its own button on it.
    auto* panel = make<TPanel>();
    panel->SetColor(clRed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = make<TOxSpeedButton>(panel);
        b->BeginLoading();
        if (c.setColor) SetPropValue(b, "Color", static_cast<int>(c.color));
        // `Colors.Default` and `Colors.Disabled` are loaded as lime and navy, but after `Loaded`
        // the test expects both to equal the shown colour in every case.
        SetPropValue(b, "Colors.Default", static_cast<int>(clLime));
        SetPropValue(b, "Colors.Disabled", static_cast<int>(clNavy));
        b->Loaded();
        EXPECT_EQ(b->ParentColor(), c.parentColor);
        EXPECT_EQ(b->EffectiveColor(), c.shown);
        EXPECT_EQ(b->Colors.Default, c.shown);
        EXPECT_EQ(b->Colors.Disabled, c.shown);
        delete b;
    }
}

// After `Loaded`, the stored `siClose` and image index 4 read back as `siNone` and -1, and a
// stored `CanBeFocused` of false makes `CanFocus` false.
TEST_F(ButtonsTest, ResourceValuesThatSelectNothingLoadWithoutError) {
    auto* b = make<TOxBitBtn>();
    b->BeginLoading();
    SetPropValue(b, "OxImagem", "siClose");
    SetPropValue(b, "ImageIndex", 4);
    SetPropValue(b, "SpeedButtonOptions.CanBeFocused", false);
    b->Loaded();
    EXPECT_EQ(GetPropValue(b, "OxImagem").AsString(), "siNone");
    EXPECT_EQ(b->OxImagem(), siNone);
    EXPECT_EQ(GetPropValue(b, "ImageIndex").AsInteger(), -1);
    EXPECT_FALSE(b->CanFocus());
    const auto* images = classes::FindPropInfo(b, "Images");
    ASSERT_TRUE(images && images->SetObject);
    // The form is handed to the `Images` setter, and the following line expects the property to
    // read back as null.
    images->SetObject(b, form);
    EXPECT_EQ(images->GetObject(b), nullptr);
    // An enum name that the property does not know raises `EPropertyError` rather than being
    // ignored.
    EXPECT_THROW(SetPropValue(b, "OxImagem", "siNowhere"), rtl::EPropertyError);
}

// ---------------------------------------------------------------- setters

TEST_F(ButtonsTest, DropdownArrowWidthNeverBelowSeven) {
    struct Case {
        int value, expected;
    } cases[] = {{3, 7}, {-5, 7}, {7, 7}, {8, 8}, {20, 20}};
    for (const auto& c : cases) {
        auto* b = make<TOxSpeedButton>();
        SetPropValue(b, "DropdownArrowWidth", c.value);
        EXPECT_EQ(b->DropdownArrowWidth(), c.expected) << c.value;
        // With `DropdownCombo` off, changing the arrow width must not change the button's width of
        // 22.
        EXPECT_EQ(b->Width(), 22) << "no combo, no width change";
        delete b;
    }
}

// At run time, switching combo mode on widens the button from 22 to 33 with the default 9-pixel
// arrow. A later arrow change from 9 to 12 adds the same 3 pixels, and switching it off returns
// the width to 22.
TEST_F(ButtonsTest, DropdownComboWidensAtRunTimeOnly) {
    auto* b = make<TOxSpeedButton>();
    b->SetDropdownCombo(true);
    EXPECT_EQ(b->Width(), 33);
    b->SetDropdownCombo(true);  // unchanged value: nothing
    EXPECT_EQ(b->Width(), 33);
    b->SetDropdownArrowWidth(12);  // the arrow grows by 3, so does the button
    EXPECT_EQ(b->Width(), 36);
    b->SetDropdownCombo(false);
    EXPECT_EQ(b->Width(), 22);

    auto* narrow = make<TOxSpeedButton>();
    // While loading, the stored width of 10 is kept, even though combo mode and a wider arrow are
    // set before `Loaded`.
    narrow->BeginLoading();
    narrow->SetWidth(10);
    narrow->SetDropdownCombo(true);
    narrow->SetDropdownArrowWidth(15);
    narrow->Loaded();
    EXPECT_EQ(narrow->Width(), 10) << "a resource's width stands as stored";
    narrow->SetDropdownArrowWidth(9);
    narrow->SetDropdownCombo(false);
    // After the run-time arrow shrink and the switch out of combo mode, the test expects the width
    // to come out at 1.
    EXPECT_EQ(narrow->Width(), 1);
}

// Switching to glyph-only clears the caption each time it is set, even when the mode is already
// glyph-only. A caption set afterwards is kept, and switching to text-only does not bring back a
// cleared caption.
TEST_F(ButtonsTest, GlyphOnlyModeClearsCaptionWithoutBlockingLaterCaptions) {
    auto* b = make<TOxSpeedButton>();
    b->SetCaption("Salvar");
    SetPropValue(b, "DisplayMode", "dmGlyphOnly");
    EXPECT_EQ(b->Caption(), "");
    b->SetCaption("Salvar");
    EXPECT_EQ(b->Caption(), "Salvar");
    b->SetDisplayMode(dmGlyphOnly);  // already the mode: clears again
    EXPECT_EQ(b->Caption(), "");
    b->SetCaption("Texto");
    b->SetDisplayMode(dmTextOnly);
    EXPECT_EQ(b->Caption(), "Texto");
}

TEST_F(ButtonsTest, OpaqueStyleFollowsOpaqueOrNotFlat) {
    struct Case {
        bool flat, opaque, opaqueStyle;
    } cases[] = {{true, true, true}, {true, false, false}, {false, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        auto* b = make<TOxSpeedButton>();
        b->SetFlat(c.flat);
        b->SetOpaque(c.opaque);
        EXPECT_EQ((b->ControlStyle() & csOpaque) != 0, c.opaqueStyle) << c.flat << c.opaque;
        // `Flat` is mirrored into `SpeedButtonOptions.Flat` whatever the opaque setting is.
        EXPECT_EQ(b->SpeedButtonOptions.Flat, c.flat);
        delete b;
    }
}

// The button creates its own empty mask bitmap and keeps returning that same object.
// `SetGlyphMask` takes the given image's content (here 4 by 4) but not the caller's bitmap
// pointer.
TEST_F(ButtonsTest, GlyphMaskIsOwnedAndCopiedIn) {
    auto* b = make<TOxSpeedButton>();
    TBitmap* mask = b->GlyphMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->Empty());
    EXPECT_EQ(b->GlyphMask(), mask);
    TBitmap given;
    given.Image = QImage(4, 4, QImage::Format_ARGB32);
    b->SetGlyphMask(&given);
    EXPECT_EQ(b->GlyphMask()->Width(), 4);
    EXPECT_NE(b->GlyphMask(), &given);
}

TEST_F(ButtonsTest, DropDownMenuMakesADropDownButtonAndIsLetGoWhenFreed) {
    auto* b = make<TOxSpeedButton>();
    auto* menu = new TPopupMenu(form);
    // `DropdownAlways` together with an assigned menu makes the button take the drop-down kind.
    SetPropValue(b, "DropdownAlways", true);
    b->SetDropDownMenu(menu);
    // Asking for `Handle` forces the window to be created, and the kind is checked after that.
    b->Handle();
    EXPECT_EQ(b->Kind, cxbkDropDownButton);
    // Deleting the menu must clear the button's reference to it, so the button keeps no dangling
    // pointer.
    delete menu;
    EXPECT_EQ(b->DropDownMenu(), nullptr);
}

// ---------------------------------------------------------------- kinds

TEST_F(ButtonsTest, KindSetsFlagsCaptionModalResultAndGlyph) {
    // Each row gives a kind, its name, the `Default` and `Cancel` flags, the caption, the modal
    // result as a number and the resource name of its glyph.
    struct Case {
        TBitBtnKind kind;
        const char* name;
        bool isDefault, isCancel;
        const char* caption;
        int modalResult;
        const char* glyph;
    } cases[] = {
        {bkOK, "bkOK", true, false, "OK", 1, "BBOK"},
        {bkCancel, "bkCancel", false, true, "Cancel", 2, "BBCANCEL"},
        {bkHelp, "bkHelp", false, false, "&Help", 0, "BBHELP"},
        {bkYes, "bkYes", true, false, "&Yes", 6, "BBYES"},
        {bkNo, "bkNo", false, true, "&No", 7, "BBNO"},
        {bkClose, "bkClose", false, false, "&Close", 0, "BBCLOSE"},
        {bkAbort, "bkAbort", false, false, "Abort", 3, "BBABORT"},
        {bkRetry, "bkRetry", false, false, "&Retry", 4, "BBRETRY"},
        {bkIgnore, "bkIgnore", false, false, "&Ignore", 5, "BBIGNORE"},
        {bkAll, "bkAll", false, false, "&All", 8, "BBALL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = make<TOxBitBtn>();
        // Start from the opposite flags so every one is seen to change.
        b->SetDefault(!c.isDefault);
        b->SetCancel(!c.isCancel);
        // `mrNoToAll` is a starting result that no row expects, so every row's modal result is
        // seen to be set by the kind.
        b->SetModalResult(mrNoToAll);
        // The kind is set by name, which also checks that the property accepts each enum name.
        SetPropValue(b, "Kind", c.name);
        EXPECT_EQ(b->Default(), c.isDefault);
        EXPECT_EQ(b->Cancel(), c.isCancel);
        EXPECT_EQ(b->Caption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(b->ModalResult(), c.modalResult);
        EXPECT_EQ(b->NumGlyphs, 2);
        EXPECT_EQ(b->Glyph()->Image, LoadGlyphResource(c.glyph));
        // Each kind glyph is 36 by 18, which holds two 18-pixel frames and matches `NumGlyphs` of
        // 2.
        EXPECT_EQ(b->Glyph()->Width(), 36);
        EXPECT_EQ(b->Glyph()->Height(), 18);
        EXPECT_EQ(GetPropValue(b, "Kind").AsString(), QString::fromLatin1(c.name));
        delete b;
    }
}

TEST_F(ButtonsTest, GlyphCacheIsSharedAndEachKindHasItsOwnPicture) {
    // `BitBtnKindGlyph` returns a reference to a shared cached bitmap, so two calls for the same
    // kind give the same address.
    EXPECT_EQ(&BitBtnKindGlyph(bkOK), &BitBtnKindGlyph(bkOK));
    EXPECT_TRUE(BitBtnKindGlyph(bkCustom).Empty());
    // The outer loop checks that each kind's image is present and that its two halves differ. The
    // inner loop compares every later kind, so every pair of kinds is checked to be distinct.
    for (int a = bkOK; a <= bkAll; ++a) {
        const QImage img = BitBtnKindGlyph(TBitBtnKind(a)).Image;
        ASSERT_FALSE(img.isNull()) << a;
        // Left half coloured, right half the greyed copy.
        EXPECT_NE(img.copy(0, 0, 18, 18), img.copy(18, 0, 18, 18)) << a;
        for (int b = a + 1; b <= bkAll; ++b) EXPECT_NE(img, BitBtnKindGlyph(TBitBtnKind(b)).Image) << a << " " << b;
    }
    // Asking for a resource name that does not exist yields a null image rather than an error.
    EXPECT_TRUE(LoadGlyphResource("BBNOTHERE").isNull());
}

TEST_F(ButtonsTest, KindReadsCustomOnceItsValuesAreChanged) {
    // Each case applies one change to a button that was just set to `bkOK`.
    struct Case {
        const char* name;
        std::function<void(TOxBitBtn*)> change;
    } cases[] = {
        {"modal result", [](TOxBitBtn* b) { b->SetModalResult(mrCancel); }},
        {"default", [](TOxBitBtn* b) { b->SetDefault(false); }},
        {"cancel", [](TOxBitBtn* b) { b->SetCancel(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = make<TOxBitBtn>();
        b->SetKind(bkOK);
        c.change(b);
        // A change to any value the kind had set makes `Kind` read `bkCustom`, while the kind's
        // glyph and caption stay as they were.
        EXPECT_EQ(b->Kind(), bkCustom);
        EXPECT_EQ(b->Glyph()->Image, BitBtnKindGlyph(bkOK).Image) << "the glyph stays";
        EXPECT_EQ(b->Caption(), "OK");
        // Asking for the kind again applies it again.
        b->SetKind(bkOK);
        // Setting `bkOK` again restores its modal result and flags, which proves that the kind's
        // values are applied again and not skipped.
        EXPECT_EQ(b->ModalResult(), mrOk);
        EXPECT_TRUE(b->Default());
        EXPECT_FALSE(b->Cancel());
        delete b;
    }
}

// Switching to `bkCustom` changes only the kind; the caption, default flag, modal result and glyph
// left by `bkYes` all stay.
TEST_F(ButtonsTest, CustomKindChangesNothingButTheKind) {
    auto* b = make<TOxBitBtn>();
    b->SetKind(bkYes);
    b->SetKind(bkCustom);
    EXPECT_EQ(b->Kind(), bkCustom);
    EXPECT_EQ(b->Caption(), "&Yes");
    EXPECT_TRUE(b->Default());
    EXPECT_EQ(b->ModalResult(), mrYes);
    EXPECT_FALSE(b->Glyph()->Empty());
}

TEST_F(ButtonsTest, ResourceCaptionWinsOverTheKindsWhileLoading) {
    struct Case {
        const char* caption;
        const char* expected;
    } cases[] = {{"Gravar", "Gravar"}, {"", "OK"}};
    for (const auto& c : cases) {
        auto* b = make<TOxBitBtn>();
        b->BeginLoading();
        SetPropValue(b, "Caption", c.caption);
        SetPropValue(b, "Kind", "bkOK");
        b->Loaded();
        EXPECT_EQ(b->Caption(), QString::fromLatin1(c.expected));
        EXPECT_EQ(b->Kind(), bkOK);
        EXPECT_EQ(b->ModalResult(), mrOk);
        delete b;
    }
    // At run time there is no such protection: setting a kind overwrites a caption set earlier.
    auto* runtime = make<TOxBitBtn>();
    runtime->SetCaption("Gravar");
    // Passing through `bkCancel` first makes the following `bkOK` a real change of kind.
    runtime->SetKind(bkCancel);
    runtime->SetKind(bkOK);
    EXPECT_EQ(runtime->Caption(), "OK");
    EXPECT_TRUE(runtime->Default());
    EXPECT_EQ(runtime->ModalResult(), mrOk);
}

// ---------------------------------------------------------------- help and close

TEST_F(ButtonsTest, HelpButtonShowsNearestHelpContextOrClicksPlainly) {
    std::vector<int> shown;
    // `Application` is global, so the handler that captures the local `shown` is cleared at the
    // end of the test.
    Application->OnHelp = [&](int ctx) { shown.push_back(ctx); };
    struct Case {
        const char* name;
        int panelContext, buttonContext;
        // A help button shows its own help context if it is non-zero, otherwise its parent's. With
        // no context anywhere in the chain it behaves as a plain click and fires the three events.
        int expectedHelp;  // 0: a plain click
    } cases[] = {
        {"from the parent", 77, 0, 77},
        {"the button's own first", 77, 12, 12},
        {"none in the chain", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        auto* panel = make<TPanel>();
        panel->SetHelpContext(c.panelContext);
        auto* b = make<TOxBitBtn>(panel);
        b->SetKind(bkHelp);
        b->SetHelpContext(c.buttonContext);
        QStringList log;
        record(b, log);
        b->Click();
        if (c.expectedHelp) {
            EXPECT_EQ(shown, std::vector<int>{c.expectedHelp});
            // When help is shown, none of the click events fire.
            EXPECT_TRUE(log.isEmpty());
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(log, (QStringList{"before", "click", "after"}));
        }
        delete b;
        delete panel;
    }
    Application->OnHelp = nullptr;
}

TEST_F(ButtonsTest, CloseButtonClosesItsFormWithoutClickEvents) {
    int closes = 0;
    // The handler counts close requests and sets `caNone`, so the form stays open for the rest of
    // the test.
    form->OnClose = [&](TObject*, TCloseAction& a) {
        ++closes;
        a = caNone;
    };
    auto* b = make<TOxBitBtn>();
    b->SetKind(bkClose);
    QStringList log;
    record(b, log);
    // A close-kind button on a form asks that form to close once and raises no click events.
    b->Click();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(log.isEmpty());

    // Outside any form it is a plain button.
    TPanel loose;
    // The orphan sits on a panel that belongs to no form, so clicking it falls back to the normal
    // event sequence.
    TOxBitBtn orphan;
    orphan.SetParent(&loose);
    orphan.SetKind(bkClose);
    QStringList orphanLog;
    record(&orphan, orphanLog);
    orphan.Click();
    EXPECT_EQ(orphanLog, (QStringList{"before", "click", "after"}));
    // The orphan is detached from the panel before the two stack objects are destroyed.
    orphan.SetParent(nullptr);
}

// ---------------------------------------------------------------- dialogs

TEST_F(ButtonsTest, FrameworkDialogsRunThroughTheDialogService) {
    // The scripted dialog service is in effect for this scope and records each file dialog
    // request. Its queued answers are a path for the first dialog and an empty string for the
    // second, which makes the second `Execute` return false.
    ScopedScriptedDialogs scripted;
    scripted.dialogs.FilesToPick = {"/tmp/dados.xls", ""};
    ToxSaveDialog save(form);
    save.DefaultExt = "xls";
    save.Filter = "Excel|*.xls";
    ToxOpenDialog open(form);
    open.Options |= ofFileMustExist;
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/dados.xls");
    EXPECT_FALSE(open.Execute());
    ASSERT_EQ(scripted.dialogs.FileDialogs.size(), 2u);
    EXPECT_TRUE(scripted.dialogs.FileDialogs[0].Save);
    EXPECT_EQ(scripted.dialogs.FileDialogs[0].DefaultExt, "xls");
    EXPECT_EQ(scripted.dialogs.FileDialogs[0].Filter, "Excel|*.xls");
    EXPECT_FALSE(scripted.dialogs.FileDialogs[1].Save);
    // The open dialog's options are its defaults, `ofHideReadOnly` and `ofEnableSizing`, plus the
    // `ofFileMustExist` flag the test added.
    EXPECT_EQ(scripted.dialogs.FileDialogs[1].Options, (TOpenOptions(ofHideReadOnly | ofEnableSizing | ofFileMustExist)));
}

// ---------------------------------------------------------------- additional controls

TEST_F(ButtonsTest, AdditionalClassesPublishTheirBasesProperties) {
    // Each row names a class, one property inherited from its base and a value; the value is
    // written and read back by name and compared as strings.
    struct Case {
        const char* cls;
        const char* prop;
        Variant value;
    } cases[] = {
        {"TOxImage", "Stretch", true},       {"TOxImage", "Width", 40},
        {"TOxShape", "Shape", "stCircle"},   {"TOxSplitter", "MinSize", 50},
        {"TOxSplitter", "Align", "alTop"},   {"TOxStaticText", "Caption", "Total"},
        {"TOxStaticText", "BorderStyle", "sbsSunken"}, {"TOxStaticText", "Alignment", "taRightJustify"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.prop);
        std::unique_ptr<classes::TComponent> obj(classes::CreateComponent(QString::fromLatin1(c.cls), form));
        ASSERT_TRUE(obj);
        SetPropValue(obj.get(), QString::fromLatin1(c.prop), c.value);
        EXPECT_EQ(GetPropValue(obj.get(), QString::fromLatin1(c.prop)).AsString(), c.value.AsString());
    }
}

TEST_F(ButtonsTest, SplitterResizesTheControlAlignedAgainstIt) {
    struct Case {
        TAlign align;
        int delta, expected;
    } cases[] = {{alLeft, 20, 120}, {alLeft, -200, 30}, {alRight, 20, 80}, {alTop, -10, 90}, {alBottom, -10, 110}};
    for (const auto& c : cases) {
        auto* panel = make<TPanel>();
        panel->SetBounds(0, 0, 400, 300);
        auto* side = make<TPanel>(panel);
        const bool horizontal = c.align == alLeft || c.align == alRight;
        side->SetBounds(0, 0, 100, 100);
        side->SetAlign(c.align);
        auto* split = make<TOxSplitter>(panel);
        split->SetAlign(c.align);
        int moved = 0;
        split->OnMoved = [&](TObject*) { ++moved; };
        // The splitter must find the panel aligned against it before the move and, per the later
        // check, still after it.
        ASSERT_EQ(split->ResizedControl(), side) << c.align;
        EXPECT_TRUE(split->MoveBy(c.delta));
        EXPECT_EQ(horizontal ? side->Width() : side->Height(), c.expected) << c.align << " " << c.delta;
        // `OnMoved` fires exactly once for each successful `MoveBy`.
        EXPECT_EQ(moved, 1);
        EXPECT_EQ(split->ResizedControl(), side) << "still against it after the move";
        delete split;
        delete side;
        delete panel;
    }
}

// ---------------------------------------------------------------- drawing

TEST_F(ButtonsTest, ButtonsRenderTheirGlyph) {
    auto* panel = make<TPanel>();
    panel->SetBounds(0, 0, 160, 40);
    auto* ok = make<TOxBitBtn>(panel);
    ok->SetBounds(4, 4, 80, 28);
    ok->SetKind(bkOK);
    auto* speed = make<TOxSpeedButton>(panel);
    speed->SetBounds(100, 4, 28, 28);
    // The retry kind's two-frame glyph is reused on the speed button, so its blue arrow can be
    // looked for in the rendered image.
    speed->SetGlyph(&BitBtnKindGlyph(bkRetry));
    speed->NumGlyphs = 2;
    speed->SetDisplayMode(dmGlyphOnly);
    const QImage img = panel->RenderToImage();
    // The rendering is written to the working directory, where it can be inspected when the colour
    // checks fail.
    img.save("controls_buttons.png");
    // Counts pixels in the rectangle whose red, green and blue each lie within 40 of the wanted
    // colour. Both edges are inclusive, so an 80 by 28 rectangle checks 80 × 28 = 2240 pixels.
    auto countNear = [&](QRect r, QColor want) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor px = img.pixelColor(x, y);
                if (std::abs(px.red() - want.red()) < 40 && std::abs(px.green() - want.green()) < 40 &&
                    std::abs(px.blue() - want.blue()) < 40)
                    ++n;
            }
        return n;
    };
    // More than 10 near-green pixels inside the OK button are taken to mean that its check glyph
    // was drawn.
    EXPECT_GT(countNear(QRect(4, 4, 80, 28), QColor(0, 128, 0)), 10) << "the OK check shows";
    EXPECT_GT(countNear(QRect(100, 4, 28, 28), QColor(0, 64, 192)), 10) << "the retry arrow shows";
}

}  // namespace
