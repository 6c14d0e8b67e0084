// The runtime designer driven as a user drives it: mouse and keys through the
// window system on an offscreen window holding a design panel and elements.
#include "framework/designer/CRBlockfrm.h"
#include "framework/designer/uCRFormDesigner.h"
#include "framework/services/cUtilErros.h"
#include "tests/EntradaJanela.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>
#include <memory>
#include <ostream>
#include <qpa/qwindowsysteminterface.h>

// Lets gtest print QString values in failure messages, including the expected and actual sides of
// QString comparisons and the QString streamed in the last test, by converting each one with
// toStdString.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

using namespace designer;
using ui::TControl;

namespace {

// Packs a control's Left, Top, Width and Height into one QRect so a test can check all four in one
// comparison. The values are relative to the parent: the panel for elements, and also the panel
// for the frame, as SettingsKeepTheirLimits checks.
QRect bounds(const TControl* c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); }

// Records each message text instead of showing a dialog and always answers mrOk. SetUp installs it
// and TearDown removes it. The block dialog test counts Vistas and reads the first text shown.
class Mensagens : public IExibidorMensagens {
public:
    QStringList Vistas;
    int ExibeMessageDlg(const rtl::String& Msg, uint8_t, const TBotoesMsg&, int, int, int, bool) override {
        Vistas << Msg;
        return ui::mrOk;
    }
};

// Builds a fresh host form for each test with a designer, then a design panel, then optional
// elements; input is synthesised at window-system level so it reaches the form the way a real
// user's input would. The designer is made and activated before the panel, and
// SettingsKeepTheirLimits checks that the panel then reports it as its designer.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::EnsureQtApplication();
        // An application is created only when none exists; app owns only one made here.
        if (!ui::Application) app = std::make_unique<ui::TApplication>();
        RegisterDesignElements();
        // An exception inside an event handler fails the test.
        ui::Application->OnException = [](classes::TObject*, const rtl::Exception& e) {
            // ADD_FAILURE records a failure and lets the test go on, so the exception stops at the
            // handler and the run continues.
            ADD_FAILURE() << "exception in a handler: " << e.Message.toStdString();
        };
        // Hands the designer code a pointer to the fixture's own member; TearDown sets it back to
        // nullptr before the fixture and mensagens are destroyed.
        SetExibidorMensagens(&mensagens);
        // The form is the only object the fixture owns. The designer, the panel and every element
        // are created with the form as owner and are held only as raw pointers, so the fixture
        // never deletes them itself.
        form = std::make_unique<ui::TForm>(nullptr);
        form->SetName(QStringLiteral("FormHost"));
        // 700 x 480 leaves room for the panel at (20, 30) of 600 x 400, which ends at 620 x 430.
        form->SetClientSize(700, 480);
        designer = new TCRFormDesigner(form.get());
        designer->SetName(QStringLiteral("Designer"));
        designer->SetActive(true);
        panel = new TCRBasePanel(form.get());
        panel->SetName(QStringLiteral("Painel"));
        panel->SetParent(form.get());
        // The painting test relies on the panel's position, and the centring test relies on its
        // width of 600.
        panel->SetBounds(20, 30, 600, 400);
        panel->SetColor(ui::clWhite);
    }
    void TearDown() override {
        // The form goes first, so exceptions and messages raised while it is destroyed still reach
        // the handler and the recorder; both are cleared only afterwards.
        form.reset();
        ui::Application->OnException = nullptr;
        SetExibidorMensagens(nullptr);
    }

    // Elements are owned by the form but parented to the panel, so they appear in panel->Controls
    // and are freed with the form.
    template <class T>
    T* elemento(int l, int t, int w, int h) {
        auto* e = new T(form.get());
        e->SetParent(panel);
        e->SetBounds(l, t, w, h);
        return e;
    }

    // Must run before any mouse or key helper, because synthetic window-system events need a shown
    // window that is also active. processEvents lets the show and the activation take effect
    // first.
    void mostra() {
        form->Show();
        form->Handle()->activateWindow();
        QCoreApplication::processEvents();
    }

    // Mouse input at a point of the panel's client area.
    void mouse(QEvent::Type tipo, QPoint p, Qt::MouseButton botao, Qt::MouseButtons estado,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Callers give points in panel coordinates; the event goes to the top-level window, so
        // each point is mapped through the panel's widget to the window, and to global coordinates
        // for the screen position.
        QWidget* janela = form->Handle();
        const QPoint local = panel->Handle()->mapTo(janela, p);
        using WSI = QWindowSystemInterface;
        // SynchronousDelivery handles the event right away, and processEvents then drains whatever
        // the handlers posted, so the next expectation sees the result.
        WSI::handleMouseEvent<WSI::SynchronousDelivery>(janela->windowHandle(), QPointF(local),
                                                        QPointF(janela->mapToGlobal(local)), estado, botao, tipo, mods);
        QCoreApplication::processEvents();
    }
    // On press the button is both the one that changed and the one held; on release the held state
    // is NoButton, because nothing stays down.
    void aperta(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, p, b, b, mods);
    }
    // The changed button is NoButton; estado tells hover (NoButton) from a drag (LeftButton).
    void move(QPoint p, Qt::MouseButtons estado, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseMove, p, Qt::NoButton, estado, mods);
    }
    void solta(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton, mods);
    }
    void clica(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
        aperta(p, mods, b);
        solta(p, mods, b);
    }
    // Press, move and release with the left button.
    void arrasta(QPoint de, QPoint para, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        aperta(de, mods);
        move(para, Qt::LeftButton, mods);
        solta(para, mods);
    }
    // Sends no text with the keys; KeysGoToTheDesignerNeverIntoTheElements uses its own helper to
    // send text that an edit could take in.
    void tecla(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* janela = form->Handle();
        using WSI = QWindowSystemInterface;
        WSI::handleKeyEvent<WSI::SynchronousDelivery>(janela->windowHandle(), QEvent::KeyPress, key, mods);
        WSI::handleKeyEvent<WSI::SynchronousDelivery>(janela->windowHandle(), QEvent::KeyRelease, key, mods);
        QCoreApplication::processEvents();
    }
    // The frame shown around the selection. For a single control its bounds start 2 pixels outside
    // the control and are 5 pixels larger: a 60 x 20 control at (100, 100) gives (98, 98, 65, 25).
    TStretchHandle* frame() const { return designer->StretchHandle(); }
    std::vector<TControl*> selecao() const { return frame()->Selection(); }
    // Counts only design elements among the panel's children, so the frame, which is also a child
    // of the panel, does not add to the count.
    int elementosNoPainel() const {
        int n = 0;
        for (int i = 0; i < panel->ControlCount(); ++i) n += IsDesignElement(panel->Controls(i)) ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the application made here outlives mensagens and
    // the form.
    std::unique_ptr<ui::TApplication> app;
    Mensagens mensagens;
    std::unique_ptr<ui::TForm> form;
    TCRFormDesigner* designer = nullptr;
    TCRBasePanel* panel = nullptr;
};

// ---------------------------------------------------------------- tables

TEST(StretchHandleGeometry, HitZonesOfAFrame) {
    // A frame of 65 x 25: corners at (0,0), (65,0), (0,25), (65,25); the
    // middles of its edges at x 32 and y 12; a zone reaches 6 pixels around.
    const QRect r(0, 0, 65, 25);
    // Zone numbers as the table uses them: 1 to 4 are the top-left, top-right, bottom-left and
    // bottom-right corners, 5 to 8 are the middles of the top, left, bottom and right edges, and 0
    // is no zone. Corners are measured from the last pixels, 64 and 24. (59, 5) is 5 away from
    // (64, 0) on each axis and is still zone 2, while (25, 0) is 7 away from the top middle at 32
    // and gets 0.
    struct Caso {
        QPoint p;
        int zona;
    } casos[] = {
        {{0, 0}, 1},   {{5, 5}, 1},   {{6, 6}, 0},  {{64, 0}, 2},  {{59, 5}, 2},   {{0, 24}, 3},  {{5, 19}, 3},
        {{64, 24}, 4}, {{59, 19}, 4}, {{32, 0}, 5}, {{27, 3}, 5},  {{37, 3}, 5},   {{0, 12}, 6},  {{32, 24}, 7},
        {{64, 12}, 8}, {{20, 12}, 0}, {{45, 8}, 0}, {{25, 0}, 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TStretchHandle::ZoneAt(r, c.p), c.zona) << c.p.x() << "," << c.p.y();
    // A small frame: the middle of an edge lies within reach of a corner and wins.
    EXPECT_EQ(TStretchHandle::ZoneAt(QRect(0, 0, 11, 11), QPoint(1, 1)), 6);
}

// DragBounds takes the frame, the drag start, the current point, the zone, the grid in x and y,
// and the minimum width and height, 5 x 5 here. Zone 0 moves the frame. In the top-left case the
// drag of (4, 5) gives (12, 13), and the size shrinks to 61 x 20, so the right and bottom edges
// stay at 73 and 33.
TEST(StretchHandleGeometry, SnappingOfMovesAndResizes) {
    // Frame (8, 8, 65, 25); the drag starts at (10, 10) in the frame.
    const QRect f(8, 8, 65, 25);
    const QPoint s(10, 10);
    struct Caso {
        const char* nome;
        QPoint para;
        int zona, grade;
        QRect esperado;
    } casos[] = {
        // 9 to the right: 17 snaps to 16 on a grid of 8; to 17 with no grid.
        {"move grid 8", {19, 10}, 0, 8, {16, 8, 65, 25}},
        {"move grid 1", {19, 10}, 0, 1, {17, 8, 65, 25}},
        // 1 and -1 both round toward zero.
        {"move up-left grid 8", {3, 1}, 0, 8, {0, 0, 65, 25}},
        {"right edge grid 8", {30, 10}, 8, 8, {8, 8, 80, 25}},
        {"bottom edge grid 8", {10, 21}, 7, 8, {8, 8, 65, 32}},
        {"top-left keeps the far edges", {14, 15}, 1, 1, {12, 13, 61, 20}},
        {"bottom-left", {6, 20}, 3, 1, {4, 8, 69, 35}},
        {"top-right", {20, 6}, 2, 1, {8, 4, 75, 29}},
        {"top keeps the bottom", {10, 6}, 5, 1, {8, 4, 65, 29}},
        {"left keeps the right", {15, 10}, 6, 1, {13, 8, 60, 25}},
        {"shrunk below the minimum", {-100, -100}, 4, 1, {8, 8, 5, 5}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TStretchHandle::DragBounds(f, s, c.para, c.zona, c.grade, c.grade, 5, 5), c.esperado) << c.nome;
}

// A grid of 0 is raised to 1 and a minimum below 5 is raised to 5; larger values are kept as
// given.
TEST_F(DesignerTest, SettingsKeepTheirLimits) {
    designer->SetGridSizeX(0);
    designer->SetGridSizeY(0);
    EXPECT_EQ(designer->GridSizeX(), 1);
    EXPECT_EQ(designer->GridSizeY(), 1);
    designer->SetMinElementWidth(3);
    designer->SetMinElementHeight(4);
    EXPECT_EQ(designer->MinElementWidth(), 5);
    EXPECT_EQ(designer->MinElementHeight(), 5);
    designer->SetMinElementWidth(9);
    EXPECT_EQ(designer->MinElementWidth(), 9);
    EXPECT_EQ(panel->Designer(), designer) << "the first panel made in the form is the designed one";
    EXPECT_EQ(frame()->Parent(), panel);
}

// ---------------------------------------------------------------- mouse

TEST_F(DesignerTest, DraggingALabelSnapsToTheGridUnlessShiftIsHeld) {
    // Only the x grid is set, and the drag is purely horizontal. It is the frame that snaps, not
    // the label: the frame's left 8 plus the 9-pixel drag gives 17, which snaps to 16, and the
    // label sits 2 inside it at 18. With Shift nothing snaps, so the frame lands at 17 and the
    // label at 19.
    designer->SetGridSizeX(8);
    struct Caso {
        Qt::KeyboardModifiers mods;
        int esquerda;
    } casos[] = {{Qt::NoModifier, 18}, {Qt::ShiftModifier, 19}};
    auto* label = elemento<TCRDesignLabel>(10, 40, 40, 16);
    // Without this a label could size itself to its text and change the bounds the expectations
    // compare.
    label->AutoSize = false;
    mostra();
    for (const Caso& c : casos) {
        // Both cases start from the same bounds, because the previous case moved the label.
        label->SetBounds(10, 40, 40, 16);
        clica({15, 45});
        ASSERT_EQ(selecao(), std::vector<TControl*>{label});
        EXPECT_EQ(bounds(frame()), QRect(8, 38, 45, 21));
        arrasta({15, 45}, {24, 45}, c.mods);
        EXPECT_EQ(bounds(label), QRect(c.esquerda, 40, 40, 16));
        EXPECT_EQ(bounds(frame()), QRect(c.esquerda - 2, 38, 45, 21)) << "the frame follows";
        clica({500, 350});  // the empty panel
        EXPECT_TRUE(selecao().empty());
    }
}

// The bounds are set after AutoSize is turned on, so the label starts at 60 x 20 and the frame at
// (98, 98, 65, 25). The hover at (160, 120) lies at (62, 22) in the frame, 2 pixels from its last
// corner pixel, which gives zone 4.
TEST_F(DesignerTest, DraggingACornerResizesAndSwitchesAutoSizeOff) {
    auto* label = elemento<TCRDesignLabel>(100, 100, 60, 20);
    label->AutoSize = true;
    label->SetBounds(100, 100, 60, 20);
    mostra();
    clica({120, 110});
    ASSERT_EQ(bounds(frame()), QRect(98, 98, 65, 25));
    // Hovering near the frame's bottom-right corner picks the resize zone.
    move({160, 120}, Qt::NoButton);
    EXPECT_EQ(frame()->HitZone(), 4);
    EXPECT_EQ(frame()->CurrentCursor(), ui::crSizeNWSE);
    arrasta({160, 120}, {180, 130});
    EXPECT_EQ(bounds(label), QRect(100, 100, 80, 30));
    EXPECT_FALSE(label->AutoSize);
    // Shrinking below the minimum stops at 5 x 5.
    designer->SetMinElementWidth(3);
    clica({110, 110});
    // Taken from the frame's current geometry: after the resize to 80 x 30 the frame is (98, 98,
    // 85, 35), so the point is (180, 130), 3 pixels inside its far corner.
    const QPoint canto(frame()->Left() + frame()->Width() - 3, frame()->Top() + frame()->Height() - 3);
    move(canto, Qt::NoButton);
    ASSERT_EQ(frame()->HitZone(), 4);
    arrasta(canto, {20, 20});
    EXPECT_EQ(bounds(label), QRect(100, 100, 5, 5));
}

// One blocked element among the selection makes the mouse drag and the plain arrows leave every
// selected element in place, while Shift+arrows still resize all of them until that element also
// blocks resizing.
TEST_F(DesignerTest, ABlockedElementStopsMovesButNotResizesOfTheSelection) {
    auto* a = elemento<TCRDesignEdit>(50, 50, 60, 20);
    auto* b = elemento<TCRDesignEdit>(50, 100, 60, 20);
    b->BlockMove = true;
    mostra();
    clica({60, 60});
    clica({60, 110}, Qt::ShiftModifier);
    ASSERT_EQ(selecao().size(), 2u);
    arrasta({70, 60}, {120, 90});
    tecla(Qt::Key_Right);
    tecla(Qt::Key_Down);
    EXPECT_EQ(bounds(a), QRect(50, 50, 60, 20));
    EXPECT_EQ(bounds(b), QRect(50, 100, 60, 20));
    // Shift + arrows resize every selected element by one pixel each.
    tecla(Qt::Key_Right, Qt::ShiftModifier);
    tecla(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(bounds(a), QRect(50, 50, 61, 21));
    EXPECT_EQ(bounds(b), QRect(50, 100, 61, 21));
    b->BlockResize = true;
    tecla(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(bounds(a).width(), 61);
    // Without the block the arrows move.
    b->BlockMove = b->BlockResize = false;
    // Plain arrows move the selection by KeyboardMoveX, so Left takes both elements from 50 to 46.
    designer->KeyboardMoveX = 4;
    tecla(Qt::Key_Left);
    EXPECT_EQ(bounds(a), QRect(46, 50, 61, 21));
    EXPECT_EQ(bounds(b), QRect(46, 100, 61, 21));
}

// The click selects tocado, so the Ctrl press at (150, 115) lands inside its frame; it clears the
// selection and starts a band. The band from there to (85, 210) spans x 85 to 150 and y 115 to
// 210, which overlaps the edit at (100..160, 100..120) and the memo at (10..90, 200..240) but not
// the edit at 300.
TEST_F(DesignerTest, RubberBandSelectsWhatItTouches) {
    auto* tocado = elemento<TCRDesignEdit>(100, 100, 60, 20);
    auto* fora = elemento<TCRDesignEdit>(300, 300, 60, 20);
    auto* tambem = elemento<TCRDesignMemo>(10, 200, 80, 40);
    mostra();
    clica({110, 110});  // something selected: the band starts through the frame
    aperta({150, 115}, Qt::ControlModifier);
    EXPECT_TRUE(selecao().empty());
    move({85, 210}, Qt::LeftButton, Qt::ControlModifier);
    solta({85, 210}, Qt::ControlModifier);
    const auto s = selecao();
    EXPECT_EQ(s.size(), 2u);
    EXPECT_NE(std::find(s.begin(), s.end(), tocado), s.end()) << "touched by its corner";
    EXPECT_NE(std::find(s.begin(), s.end(), tambem), s.end());
    EXPECT_EQ(std::find(s.begin(), s.end(), fora), s.end());
    // kNoBand in BandStart's x means no band is in progress once the button is released.
    EXPECT_EQ(designer->BandStart().x(), kNoBand);
    // From the empty panel, drawn upwards.
    clica({550, 20});
    aperta({400, 350}, Qt::ControlModifier);
    move({250, 250}, Qt::LeftButton, Qt::ControlModifier);
    solta({250, 250}, Qt::ControlModifier);
    EXPECT_EQ(selecao(), std::vector<TControl*>{fora});
}

// ---------------------------------------------------------------- insertion

TEST_F(DesignerTest, EachInsertionStateMakesItsElement) {
    // Each design state is a character; a click while it is set inserts that kind of element at
    // the click point and sets the state back to 0.
    struct Caso {
        char estado;
        const char* classe;
        QSize tamanho;  // empty: the label's own text size
        const char* propriedade;
        const char* valor;
    } casos[] = {
        {'2', "TCRDesignLabel", {}, "Caption", "Label"},
        {'3', "TCRDesignEdit", {60, 20}, "Text", "FormEdit"},
        {'4', "TCRDesignEditDate", {80, 20}, "Text", ""},
        {'5', "TCRDesignLookup", {80, 20}, "Text", "FormLookup"},
        {'6', "TCRDesignConsulta", {80, 20}, "Text", "FormConsulta"},
        {'7', "TCRDesignCheckBox", {80, 20}, "ValueChecked", "S"},
        {'8', "TCRDesignMemo", {270, 175}, "Text", "FormMemo"},
    };
    std::vector<uint16_t> estados;
    // Each SetDesignState fires this once, and each insertion fires it once more on the way back
    // to 0, which gives 2 x 7 = 14 calls.
    designer->OnDesignStateChanged = [&](TCRDesigner*, uint16_t s) { estados.push_back(s); };
    int edicoes = 0;
    designer->OnEditProperties = [&](TCRDesigner*, classes::TComponent*, bool& ok) {
        ++edicoes;
        ok = true;
    };
    mostra();
    // Rows 30 apart keep each new element clear of the previous one, so the next click lands on
    // empty panel; the tall memo is inserted last.
    int y = 5;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.classe);
        designer->SetDesignState(uint16_t(c.estado));
        clica({40, y});
        ASSERT_EQ(selecao().size(), 1u);
        TControl* e = selecao().front();
        EXPECT_EQ(e->ClassName(), QString::fromLatin1(c.classe));
        EXPECT_EQ(e->Owner(), form.get());
        EXPECT_EQ(e->Parent(), panel);
        EXPECT_EQ(QPoint(e->Left(), e->Top()), QPoint(40, y));
        if (!c.tamanho.isEmpty()) { EXPECT_EQ(QSize(e->Width(), e->Height()), c.tamanho); }
        EXPECT_EQ(classes::GetPropValue(e, QString::fromLatin1(c.propriedade)).AsString(), QString::fromUtf8(c.valor));
        EXPECT_EQ(designer->DesignState(), 0);
        y += 30;
    }
    EXPECT_EQ(edicoes, 7);
    EXPECT_EQ(estados.size(), 14u) << "each kind chosen, then back to 0";
    // Counting back from the last child: the memo is last, the check box is before it, and the
    // consulta is before that.
    auto* consulta = dynamic_cast<TCRDesignConsulta*>(panel->Controls(panel->ControlCount() - 3));
    ASSERT_NE(consulta, nullptr);
    EXPECT_FALSE(consulta->TestaFK);
    EXPECT_FALSE(consulta->TabOnDropDown);
    auto* check = dynamic_cast<TCRDesignCheckBox*>(panel->Controls(panel->ControlCount() - 2));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->Caption(), QString());
    EXPECT_EQ(check->ValueUnchecked(), QStringLiteral("N"));
}

TEST_F(DesignerTest, ARefusedEditAfterInsertingLeavesNoElement) {
    // Refusing the edit that follows an insertion removes the new element from the panel and from
    // the form's components and leaves the selection empty.
    designer->OnEditProperties = [](TCRDesigner*, classes::TComponent*, bool& ok) { ok = false; };
    mostra();
    const int antes = form->ComponentCount();
    designer->SetDesignState('2');
    clica({100, 100});
    EXPECT_EQ(form->ComponentCount(), antes);
    EXPECT_EQ(elementosNoPainel(), 0);
    EXPECT_EQ(designer->DesignState(), 0);
    EXPECT_TRUE(selecao().empty());
}

// ---------------------------------------------------------------- clipboard

TEST_F(DesignerTest, CopyingTwoElementsAndPastingTwiceGivesTwoOffsetUnnamedPairs) {
    // Only the copies are checked for names and tags; the originals a and b stay as they are,
    // which the end of the test confirms for a.
    auto* a = elemento<TCRDesignEdit>(40, 40, 60, 20);
    a->SetName(QStringLiteral("Ed_Nome"));
    a->SetText(QStringLiteral("João"));
    a->SetTag(5);
    auto* b = elemento<TCRDesignCheckBox>(40, 80, 80, 20);
    b->SetName(QStringLiteral("ck_Ativo"));
    mostra();
    clica({50, 50});
    clica({50, 90}, Qt::ShiftModifier);
    ASSERT_EQ(selecao().size(), 2u);
    tecla(Qt::Key_C, Qt::ControlModifier);
    // The offset does not build up: both pastes put the pair at the copied bounds plus 8, (48, 48)
    // and (48, 88).
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        // The second time under temporary names, which end unnamed with tag 0.
        designer->SetTemporaryNames(vez == 2);
        tecla(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(elementosNoPainel(), 2 + 2 * vez);
        const auto s = selecao();
        ASSERT_EQ(s.size(), 2u);
        // Every paste offsets the copied pair by 8, whatever was selected.
        EXPECT_EQ(s[0]->ClassName(), QStringLiteral("TCRDesignEdit"));
        EXPECT_EQ(bounds(s[0]), QRect(48, 48, 60, 20));
        EXPECT_EQ(static_cast<TCRDesignEdit*>(s[0])->Text(), QStringLiteral("João"));
        EXPECT_EQ(s[0]->Tag(), vez == 1 ? 5 : 0);
        EXPECT_EQ(s[1]->ClassName(), QStringLiteral("TCRDesignCheckBox"));
        EXPECT_EQ(bounds(s[1]), QRect(48, 88, 80, 20));
        for (TControl* c : s) {
            EXPECT_EQ(c->Name(), QString());
            EXPECT_EQ(c->Parent(), panel);
            EXPECT_EQ(classes::FindPropInfo(c, QStringLiteral("FormDesigner"))->GetObject(c), designer);
        }
    }
    EXPECT_EQ(bounds(a), QRect(40, 40, 60, 20));
    EXPECT_EQ(a->Name(), QStringLiteral("Ed_Nome"));
}

// Ctrl+X puts both elements on the clipboard, but only the element without BlockDelete leaves the
// panel; a later paste brings back both, in selection order, with BlockDelete still set on the
// copied edit.
TEST_F(DesignerTest, CutCopiesBothButDeletesOnlyTheUnprotected) {
    auto* protegido = elemento<TCRDesignEdit>(40, 40, 60, 20);
    protegido->BlockDelete = true;
    auto* livre = elemento<TCRDesignLabel>(40, 80, 60, 20);
    livre->AutoSize = false;
    livre->SetCaption(QStringLiteral("Livre"));
    mostra();
    clica({50, 50});
    clica({50, 90}, Qt::ShiftModifier);
    tecla(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(elementosNoPainel(), 1);
    EXPECT_EQ(panel->Controls(0) == protegido || panel->Controls(1) == protegido, true);
    EXPECT_TRUE(selecao().empty());
    // With nothing selected the paste goes onto the panel.
    tecla(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(selecao().empty()) << "nothing focused to take the key";
    // The key did not paste, so the designer's own method is called directly to paste.
    designer->PasteFromClipboard();
    EXPECT_EQ(elementosNoPainel(), 3);
    ASSERT_EQ(selecao().size(), 2u);
    EXPECT_EQ(static_cast<TCRDesignLabel*>(selecao()[1])->Caption(), QStringLiteral("Livre"));
    EXPECT_TRUE(static_cast<TCRDesignEdit*>(selecao()[0])->BlockDelete);
}

TEST_F(DesignerTest, DeleteAsksTheHostAndNeverFreesThePanel) {
    auto* a = elemento<TCRDesignEdit>(40, 40, 60, 20);
    auto* b = elemento<TCRDesignEdit>(140, 40, 60, 20);
    QStringList perguntados;
    // Asked once per selected element, in selection order, which the lefts 40 and 140 show; apaga
    // decides each one.
    designer->OnDeleteElement = [&](TCRDesigner*, classes::TComponent* c, bool& apaga) {
        perguntados << QString::number(static_cast<TControl*>(c)->Left());
        apaga = static_cast<TControl*>(c) == a;
    };
    mostra();
    clica({50, 50});
    clica({150, 50}, Qt::ShiftModifier);
    tecla(Qt::Key_Delete);
    EXPECT_EQ(perguntados, (QStringList{"40", "140"}));
    EXPECT_EQ(elementosNoPainel(), 1);
    EXPECT_EQ(panel->Controls(panel->ControlCount() - 1), b);
    // Tab from the last element selects the panel; Delete leaves it be.
    designer->OnDeleteElement = nullptr;
    // Reselects b, the last remaining element, so that Tab moves on to the panel.
    clica({150, 50});
    tecla(Qt::Key_Tab);
    ASSERT_EQ(selecao(), std::vector<TControl*>{panel});
    tecla(Qt::Key_Delete);
    EXPECT_EQ(form->FindComponent(QStringLiteral("Painel")), panel);
    EXPECT_EQ(elementosNoPainel(), 1);
}

// ---------------------------------------------------------------- navigation

TEST_F(DesignerTest, TabWalksInReadingOrder) {
    // Created out of reading order. Tab goes row by row, then left to right: b (20, 10), a (200,
    // 10), d (10, 60), c (100, 60), and finally the panel. Backtab walks the same order backwards,
    // from c to d to a.
    auto* a = elemento<TCRDesignEdit>(200, 10, 60, 20);
    auto* b = elemento<TCRDesignEdit>(20, 10, 60, 20);
    auto* c = elemento<TCRDesignEdit>(100, 60, 60, 20);
    auto* d = elemento<TCRDesignEdit>(10, 60, 60, 20);
    mostra();
    clica({110, 70});
    tecla(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(selecao(), std::vector<TControl*>{d});
    tecla(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(selecao(), std::vector<TControl*>{a});
    clica({30, 20});
    std::vector<TControl*> visitados{selecao().front()};
    for (int i = 0; i < 4; ++i) {
        tecla(Qt::Key_Tab);
        visitados.push_back(selecao().front());
    }
    EXPECT_EQ(visitados, (std::vector<TControl*>{b, a, d, c, panel}));
}

// ---------------------------------------------------------------- host controls

TEST_F(DesignerTest, HostControlsFollowTheSelection) {
    auto* alinha = new ui::TMenuItem(form.get());
    auto* iguais = new ui::TSpeedButton(form.get());
    auto* negrito = new ui::TSpeedButton(form.get());
    auto* info = new ui::TPanel(form.get());
    // The alignment item is disabled for one selected element and enabled for two. The
    // equal-spacing button needs three. The bold button is down only while every selected element
    // is bold.
    designer->MenuItems()->AlignLeft = alinha;
    designer->SpeedButtons()->AlignEqualSpaceHorizontal = iguais;
    designer->SpeedButtons()->FontBold = negrito;
    designer->SetInfoPanel(info);
    std::vector<int> contagens;
    designer->OnSelectionChanged = [&](TCRDesigner*, int n) { contagens.push_back(n); };
    std::vector<classes::TComponent*> infos;
    // Fires with nullptr once for each multiple selection, here two and then three elements; with
    // one element the info panel's caption is cleared instead.
    designer->OnShowInfo = [&](classes::TComponent* c, OXDShowInfoString&) { infos.push_back(c); };
    info->SetCaption(QStringLiteral("antes"));
    auto* a = elemento<TCRDesignEdit>(10, 10, 60, 20);
    auto* b = elemento<TCRDesignEdit>(10, 50, 60, 20);
    auto* c = elemento<TCRDesignEdit>(10, 90, 60, 20);
    a->Font()->SetStyle(ui::fsBold);
    b->Font()->SetStyle(ui::fsBold);
    mostra();
    clica({20, 20});
    EXPECT_FALSE(alinha->Enabled);
    EXPECT_TRUE(negrito->Down());
    clica({20, 60}, Qt::ShiftModifier);
    EXPECT_TRUE(alinha->Enabled);
    EXPECT_FALSE(iguais->Enabled());
    EXPECT_TRUE(negrito->Down()) << "two bold controls agree";
    clica({20, 100}, Qt::ShiftModifier);
    EXPECT_TRUE(iguais->Enabled());
    EXPECT_FALSE(negrito->Down()) << "a third, not bold, disagrees";
    EXPECT_EQ(contagens, (std::vector<int>{1, 2, 3}));
    // One element: the panel shows its (empty) information; several: the host is told with no component.
    EXPECT_EQ(info->Caption(), QString());
    EXPECT_EQ(infos, (std::vector<classes::TComponent*>{nullptr, nullptr}));
    // A removed reference is cleared.
    delete iguais;
    EXPECT_EQ(designer->SpeedButtons()->AlignEqualSpaceHorizontal, nullptr);
    (void)c;
}

// ---------------------------------------------------------------- block dialog

TEST_F(DesignerTest, BlockDialogWritesNameFlagsAndBounds) {
    // Records message dialogs in dialogs.Messages instead of showing them, so the error count and
    // text below can be checked.
    ui::ScopedScriptedDialogs dialogos;
    designer->AllowBlockEdit = true;
    // A name=value pair; the invalid-name message reaches Mensagens as "Nome inválido".
    designer->RuntimeMessages()->Add(QStringLiteral("Invalid componentname=Nome inválido"));
    auto* e = elemento<TCRDesignEdit>(40, 40, 60, 20);
    e->SetName(QStringLiteral("Ed_Um"));
    e->SetHint(QStringLiteral("antes"));
    mostra();
    clica({50, 50});
    struct Caso {
        const char* nome;
        const char* esquerda;
        bool aceita;
        QRect esperado;
        QString nomeFinal;
        int mensagens, erros;
    } casos[] = {
        {"Ed_Dois", "70", true, {70, 45, 61, 22}, "Ed_Dois", 0, 0},
        {"1 inválido", "80", true, {80, 45, 61, 22}, "Ed_Dois", 1, 0},
        {"Ed_Tres", "", true, {80, 45, 61, 22}, "Ed_Tres", 1, 1},
        {"Ed_Cancela", "5", false, {80, 45, 61, 22}, "Ed_Tres", 1, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::QuandoModalAbrir quando([&](ui::TCustomForm* f) {
            auto* d = dynamic_cast<TCRBlockForm*>(f);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->HintEdit->Text(), e->Hint());
            // Saves the dialog's image in the working directory; nothing is asserted about it.
            d->RenderToImage().save(QStringLiteral("designer_bloco.png"));
            d->NameEdit->SetText(QString::fromUtf8(c.nome));
            d->Edit1->SetText(QString::fromLatin1(c.esquerda));
            d->Edit2->SetText(QStringLiteral("45"));
            d->Edit3->SetText(QStringLiteral("61"));
            d->Edit4->SetText(QStringLiteral("22"));
            d->HintEdit->SetText(QStringLiteral("depois"));
            d->MoveCheckBox->SetChecked(true);
            teste::CliqueJanela(c.aceita ? d->Button1 : d->Button2);
        });
        // Follows the element as it moves, staying 10 pixels inside its top-left corner: at (70,
        // 45) the click lands at (80, 55). Shift with a right click opens the block dialog.
        clica({50 + e->Left() - 40, 50 + e->Top() - 40}, Qt::ShiftModifier, Qt::RightButton);
        EXPECT_TRUE(quando.Visto());
        EXPECT_EQ(bounds(e), c.esperado);
        EXPECT_EQ(e->Name(), c.nomeFinal);
        EXPECT_EQ(mensagens.Vistas.size(), c.mensagens);
        EXPECT_EQ(static_cast<int>(dialogos.dialogs.Messages.size()), c.erros);
        EXPECT_EQ(e->BlockMove, c.aceita);
        EXPECT_EQ(e->Hint(), QStringLiteral("depois"));
        // Unblocked again so that every case starts from the same flags.
        e->BlockMove = false;
        // The element is selected again alone, the frame around its new bounds.
        ASSERT_EQ(selecao(), std::vector<TControl*>{e});
        EXPECT_EQ(bounds(frame()), QRect(e->Left() - 2, e->Top() - 2, e->Width() + 5, e->Height() + 5));
    }
    EXPECT_EQ(mensagens.Vistas.value(0), QStringLiteral("Nome inválido"));
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogos.dialogs.Messages[0].Text, QStringLiteral("Invalid top, left, width or height value!"));
    EXPECT_EQ(dialogos.dialogs.Messages[0].Type, ui::mtError);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- painting

TEST_F(DesignerTest, HandlesArePaintedInTheFrameColours) {
    auto* a = elemento<TCRDesignEdit>(100, 100, 60, 20);
    auto* b = elemento<TCRDesignMemo>(100, 200, 120, 60);
    a->SetText(QStringLiteral("FormEdit"));
    b->SetText(QStringLiteral("FormMemo"));
    auto* l = elemento<TCRDesignLabel>(300, 100, 60, 20);
    l->SetCaption(QStringLiteral("Label"));
    frame()->SetColor(ui::clBlue);
    frame()->SetSecondaryColor(ui::clRed);
    mostra();
    // The middle of a side's square, in the window's image: the panel sits at
    // (20, 30), a square starts 2 pixels outside the control and is 5 wide.
    auto pixel = [&](const QImage& img, int x, int y) {
        return img.pixelColor(panel->Handle()->mapTo(form->Handle(), QPoint(x, y)));
    };
    clica({110, 110});
    QImage um = form->RenderToImage();
    um.save(QStringLiteral("designer_um.png"));
    EXPECT_EQ(pixel(um, 100, 100), QColor(Qt::blue)) << "top-left corner";
    // The edit spans x 100 to 160, so its top middle square is centred at 130.
    EXPECT_EQ(pixel(um, 130, 100), QColor(Qt::blue)) << "middle of the top edge";
    EXPECT_NE(pixel(um, 130, 110), QColor(Qt::blue));
    // The control shows through the frame: its text darkens some pixel of its middle row.
    bool texto = false;
    // Checks x 102 to 157, the edit's width without the 2-pixel margins, for any dark pixel.
    for (int x = 102; x < 158; ++x) texto = texto || pixel(um, x, 110).lightness() < 128;
    EXPECT_TRUE(texto) << "the selected edit's text is hidden by the frame";
    clica({110, 210}, Qt::ShiftModifier);
    QImage dois = form->RenderToImage();
    dois.save(QStringLiteral("designer_dois.png"));
    EXPECT_EQ(pixel(dois, 100, 100), QColor(Qt::red)) << "several selected: the secondary colour";
    EXPECT_NE(pixel(dois, 130, 100), QColor(Qt::red)) << "no middle squares for several";
    (void)a;
    (void)b;
}

}  // namespace

namespace {

// ---------------------------------------------------------------- editing

TEST_F(DesignerTest, RightClickAndEnterEditUnlessTheElementBlocksIt) {
    auto* livre = elemento<TCRDesignEdit>(40, 40, 60, 20);
    auto* travado = elemento<TCRDesignEdit>(40, 100, 60, 20);
    travado->BlockEdit = true;
    std::vector<classes::TComponent*> editados;
    designer->OnEditProperties = [&](TCRDesigner*, classes::TComponent* c, bool& ok) {
        editados.push_back(c);
        ok = true;
    };
    mostra();
    // Nothing selected: a right click on the panel edits the panel.
    clica({300, 300}, Qt::NoModifier, Qt::RightButton);
    clica({50, 50});
    clica({50, 50}, Qt::NoModifier, Qt::RightButton);
    tecla(Qt::Key_Return);
    clica({50, 110});
    clica({50, 110}, Qt::NoModifier, Qt::RightButton);
    tecla(Qt::Key_Return);
    EXPECT_EQ(editados, (std::vector<classes::TComponent*>{panel, livre, livre}));
    EXPECT_EQ(selecao(), std::vector<TControl*>{travado});
}

TEST_F(DesignerTest, ALockedFrameStartsNoDragAndCentringMovesTheSelection) {
    auto* e = elemento<TCRDesignEdit>(40, 40, 60, 20);
    mostra();
    clica({50, 50});
    // Locked after the click, so the selection and frame are already in place.
    frame()->SetLocked(true);
    move({52, 51}, Qt::NoButton);
    EXPECT_EQ(frame()->CurrentCursor(), ui::crNo);
    arrasta({50, 50}, {150, 150});
    EXPECT_EQ(bounds(e), QRect(40, 40, 60, 20));
    // Centred in the panel (600 wide): the frame of 65 lands at (600 - 65) / 2 = 267.5, rounded to 268.
    designer->CenterHorizontally();
    EXPECT_EQ(frame()->Left(), 268);
    EXPECT_EQ(e->Left(), 270);
    // Clearing the selection unlocks the frame.
    clica({500, 350});
    EXPECT_FALSE(frame()->Locked());
}

}  // namespace

// Elements being designed take no keys of their own: typing, Backspace and
// Delete never edit an element's text, whether the frame kept the focus or an
// element was given it; the keys act on the selection instead.
TEST_F(DesignerTest, KeysGoToTheDesignerNeverIntoTheElements) {
    auto* um = elemento<TCRDesignEdit>(10, 10, 100, 22);
    um->SetText(QStringLiteral("um"));
    auto* dois = elemento<TCRDesignEdit>(10, 60, 100, 22);
    dois->SetText(QStringLiteral("dois"));
    auto* tres = elemento<TCRDesignMemo>(200, 10, 120, 60);
    tres->SetText(QStringLiteral("tres"));
    mostra();
    // Sends the key with its text, so an edit that received it would insert the characters.
    auto digita = [&](int key, const QString& texto) {
        QWidget* janela = form->Handle();
        using WSI = QWindowSystemInterface;
        WSI::handleKeyEvent<WSI::SynchronousDelivery>(janela->windowHandle(), QEvent::KeyPress, key, Qt::NoModifier, texto);
        WSI::handleKeyEvent<WSI::SynchronousDelivery>(janela->windowHandle(), QEvent::KeyRelease, key, Qt::NoModifier, texto);
        QCoreApplication::processEvents();
    };
    // Deleted elements are freed, so texts are read only from controls still found among the
    // panel's children, to avoid touching a freed pointer.
    auto noPainel = [&](const TControl* c) {
        for (int i = 0; i < panel->ControlCount(); ++i)
            if (panel->Controls(i) == c) return true;
        return false;
    };
    auto textos = [&] {
        QStringList t;
        for (TControl* c : {static_cast<TControl*>(um), static_cast<TControl*>(dois), static_cast<TControl*>(tres)})
            if (noPainel(c)) t << classes::GetPropValue(c, QStringLiteral("Text")).AsString();
        return t;
    };

    // A click selects; typing then changes nothing, nor does the element take the focus.
    clica(QPoint(30, 20));
    ASSERT_EQ(selecao(), std::vector<TControl*>{um});
    digita(Qt::Key_X, "x");
    digita(Qt::Key_Backspace, {});
    EXPECT_FALSE(um->Handle()->hasFocus());
    EXPECT_EQ(textos(), QStringList({"um", "dois", "tres"}));

    // The element handed the focus (as Tab navigation or code may do): keys still go to the designer.
    um->Handle()->setFocus(Qt::TabFocusReason);
    digita(Qt::Key_Y, "y");
    digita(Qt::Key_Right, {});
    EXPECT_EQ(textos(), QStringList({"um", "dois", "tres"}));
    // One arrow press moves the selection by 1 pixel, from 10 to 11.
    EXPECT_EQ(bounds(um), QRect(11, 10, 100, 22)) << "the arrow moved the selection";

    // Tab walks to the next element; Delete deletes it and touches no text.
    digita(Qt::Key_Tab, {});
    ASSERT_EQ(selecao().size(), 1u);
    TControl* proximo = selecao().front();
    ASSERT_NE(proximo, um);
    digita(Qt::Key_Delete, {});
    EXPECT_FALSE(noPainel(proximo)) << "Delete deleted the selected element";
    EXPECT_EQ(textos().size(), 2);
    for (const QString& t : textos()) EXPECT_TRUE(t == "um" || t == "dois" || t == "tres") << t;
    // Texts are listed in the order um, dois, tres, skipping deleted ones, so um stays first
    // whichever element Tab reached.
    EXPECT_EQ(textos().first(), "um");
}
