// The framework's standard controls, hint controller and tool-bar classes.
#include "tests/IniciaFramework.h"
#include "framework/controls/cOxStandard.h"
#include "ui/Forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <memory>
#include <ostream>

// Lets googletest print QString values, converted through toStdString, when an EXPECT_EQ comparing
// them fails; without it the failure message would show the object's raw bytes instead of the
// text.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

using namespace ui;
using classes::TObject;

namespace {

// A windowed control that publishes nothing.
class TSemPropriedades : public TWinControl {
    // The label test uses this control as a focus control to show that, lacking a published Color
    // and Font, only its enabled state follows the label's.
    OX_OBJECT(TSemPropriedades, TWinControl)
public:
    using TWinControl::TWinControl;

protected:
    // The peer is a bare QWidget under the given parent, which gives the control a Handle() to
    // receive events but no editing behaviour of its own.
    QWidget* CreatePeer(QWidget* parent) override { return new QWidget(parent); }
};

// A string grid of 50x20 cells whose texts are kept by column.
class TGradeTeste : public TWinControl, public IOxGradeHint {
    // Answers the hint controller's grid queries through IOxGradeHint: a point maps to a cell 50
    // pixels wide and 20 high, and the cell's text is read from Colunas by column, then by row.
    OX_OBJECT(TGradeTeste, TWinControl)
public:
    using TWinControl::TWinControl;
    // Returned by HintCelulas; GridCellHints sets it false so the controller falls back on the
    // grid's own Hint.
    bool Hints = true;
    // Indexed as Colunas[column][row], so column 1, row 1 is "b2" and column 0, row 1 is "a2".
    // Only columns 0 and 1 exist, so a point in column 2 has no text.
    QList<QStringList> Colunas{{"a1", "a2"}, {"b1", "b2"}};
    // Holds the last point handed to SetPosicaoMouse, so GridCellHints can check that the
    // controller passed the grid the point it was asked about.
    QPoint Mouse;
    bool HintCelulas() const override { return Hints; }
    const QList<QStringList>* ColunasTexto() const override { return &Colunas; }
    void SetPosicaoMouse(const QPoint& p) override { Mouse = p; }
    // Integer division picks the cell: (60, 25) gives c = 60 / 50 = 1 and l = 25 / 20 = 1, the
    // text "b2". The result is true for any point not left of or above the origin, however far
    // out, so (120, 5) still returns true with c = 2, a column past the list. c and l are written
    // even when the result is false.
    bool CelulaEm(const QPoint& p, int& c, int& l) const override {
        c = p.x() / 50;
        l = p.y() / 20;
        return p.x() >= 0 && p.y() >= 0;
    }
    // The inverse of CelulaEm: cell (0, 1) covers x 0..49 and y 20..39. GridCellHints expects the
    // hint for that cell to be placed 46 pixels below the grid's origin, beneath the cell's bottom
    // edge.
    QRect RetanguloCelula(int c, int l) const override { return QRect(c * 50, l * 20, 50, 20); }

protected:
    QWidget* CreatePeer(QWidget* parent) override { return new QWidget(parent); }
};

// Each test gets a fresh 420x300 form that owns every control cria makes, so nothing outlives the
// test. OnHint and OnShowHint are cleared at both ends because tests set them to lambdas that
// capture locals by reference, which would be left dangling for the next test.
class ControlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The framework has to be started before Application is touched on the following lines.
        teste::IniciaFrameworkComoPrograma();
        Application->OnHint = nullptr;
        Application->OnShowHint = nullptr;
        // Made without an owner, so only the fixture's unique_ptr decides when the form, and
        // everything it owns, is destroyed.
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 420, 300);
    }
    void TearDown() override {
        // Destroys the form and, through ownership, every control cria made for the test.
        form.reset();
        Application->OnHint = nullptr;
        Application->OnShowHint = nullptr;
    }

    // Makes a T owned by the form, so TearDown frees it, and parents it to pai or, when pai is
    // null, to the form. Tests delete a control themselves only to check what happens after it is
    // freed.
    template <class T>
    T* cria(TWinControl* pai = nullptr) {
        auto* c = new T(form.get());
        c->SetParent(pai ? pai : form.get());
        return c;
    }

    std::unique_ptr<TForm> form;
};

// ---------------------------------------------------------------- label

TEST_F(ControlesTest, LabelLoadedReplacesMsSansSerifOnly) {
    // Each case is a font name set during loading and the name expected after Loaded: "MS Sans
    // Serif" is swapped for "Tahoma", while another name such as "Arial" passes through unchanged.
    const struct {
        const char* recurso;
        const char* esperado;
    } casos[] = {{"MS Sans Serif", "Tahoma"}, {"Arial", "Arial"}};
    for (const auto& c : casos) {
        auto* l = cria<ToxLabel>();
        // BeginLoading followed by Loaded reproduces a control read from a resource; the font name
        // is checked only after Loaded.
        l->BeginLoading();
        l->Font()->SetName(c.recurso);
        l->Loaded();
        EXPECT_EQ(l->Font()->Name, c.esperado) << c.recurso;
    }
}

// The label pushes its enabled state onto its focus control: disabling gives the control cl3DLight
// and clGrayText, and enabling gives clWindow and clWindowText.
TEST_F(ControlesTest, LabelGreysItsFocusControlByName) {
    auto* l = cria<ToxLabel>();
    auto* e = cria<ToxEdit>();
    l->SetFocusControl(e);
    l->SetEnabled(false);
    EXPECT_FALSE(e->Enabled());
    EXPECT_EQ(e->Color(), cl3DLight);
    EXPECT_EQ(e->Font()->Color, clGrayText);
    l->SetEnabled(true);
    EXPECT_TRUE(e->Enabled());
    EXPECT_EQ(e->Color(), clWindow);
    EXPECT_EQ(e->Font()->Color, clWindowText);

    // Without published Color or Font only the enabled state follows.
    auto* s = cria<TSemPropriedades>();
    // Kept to show that the colour of a control without a published Color is left as it was when
    // the label is disabled.
    const TColor cor = s->Color();
    l->SetFocusControl(s);
    l->SetEnabled(false);
    EXPECT_FALSE(s->Enabled());
    EXPECT_EQ(s->Color(), cor);

    // A freed focus control is let go of.
    delete s;
    EXPECT_EQ(l->FocusControl(), nullptr);
    EXPECT_NO_THROW(l->SetEnabled(true));
}

// ---------------------------------------------------------------- edit keys and entering

TEST_F(ControlesTest, EditRaisesAfterKeyEventsWithTheKeyTheFirstHandlerLeft) {
    // Each After handler sees the key as its plain handler left it. The key-down handler turns 65
    // (Qt::Key_A) into 'Z' (90), so the after-down handler logs 90; the release is a separate
    // event, so both key-up handlers log 65.
    auto* e = cria<ToxEdit>();
    QStringList log;
    // Replacing 'a' with 'b' here reaches OnAfterKeyPress and also changes the character typed
    // into the edit.
    e->OnKeyPress = [&](TObject*, QChar& k) {
        log << QStringLiteral("press ") + k;
        if (k == QLatin1Char('a')) k = QLatin1Char('b');
    };
    e->OnAfterKeyPress = [&](TObject*, QChar& k) { log << QStringLiteral("after press ") + k; };
    e->OnKeyDown = [&](TObject*, uint16_t& k, TShiftState) {
        log << QStringLiteral("down %1").arg(k);
        k = 'Z';
    };
    e->OnAfterKeyDown = [&](TObject*, uint16_t& k, TShiftState) { log << QStringLiteral("after down %1").arg(k); };
    e->OnKeyUp = [&](TObject*, uint16_t& k, TShiftState) { log << QStringLiteral("up %1").arg(k); };
    e->OnAfterKeyUp = [&](TObject*, uint16_t& k, TShiftState) { log << QStringLiteral("after up %1").arg(k); };

    QWidget* w = e->Handle();
    // Both events carry key code Qt::Key_A (65) and text "a"; sending the press yields the
    // key-down handlers and then the key-press handlers, in the order the log expects.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    EXPECT_EQ(log, (QStringList{"down 65", "after down 90", "press a", "after press b", "up 65", "after up 65"}));
    // The edit shows "b": the character left by OnKeyPress is the one inserted, while the 'Z' set
    // in OnKeyDown does not change what is typed.
    EXPECT_EQ(e->Text(), "b");  // the replaced character is typed
}

// Receiving focus makes each framework control call Application->OnHint exactly once, with
// Application rather than the control as the sender; a platform TEdit makes no call.
TEST_F(ControlesTest, EnteringAFrameworkControlCallsTheApplicationOnHint) {
    std::vector<std::pair<const char*, TWinControl*>> controles = {
        {"ToxEdit", cria<ToxEdit>()},         {"ToxMemo", cria<ToxMemo>()},
        {"ToxListBox", cria<ToxListBox>()},   {"ToxCheckBox", cria<ToxCheckBox>()},
        {"ToxGroupBox", cria<ToxGroupBox>()},
    };
    for (auto& [nome, c] : controles) {
        TObject* remetente = nullptr;
        int chamadas = 0;
        // Rebound for each control so the counters start at zero; the lambda captures this
        // iteration's locals by reference and is replaced before they go out of scope.
        Application->OnHint = [&](TObject* s) {
            remetente = s;
            ++chamadas;
        };
        // The focus-in is sent straight to the control's widget, so no real focus change or window
        // activation is needed.
        QFocusEvent entrada(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(c->Handle(), &entrada);
        EXPECT_EQ(chamadas, 1) << nome;
        EXPECT_EQ(remetente, Application) << nome;
    }
    // A platform edit stays quiet.
    int chamadas = 0;
    Application->OnHint = [&](TObject*) { ++chamadas; };
    auto* plano = cria<TEdit>();
    QFocusEvent entrada(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(plano->Handle(), &entrada);
    EXPECT_EQ(chamadas, 0);
}

// ---------------------------------------------------------------- panel

TEST_F(ControlesTest, PanelColours) {
    // A panel created in code starts as clWindow. From a resource, Loaded turns clBtnFace into
    // clWindow and keeps any other colour, such as clRed.
    EXPECT_EQ(cria<ToxPanel>()->Color(), clWindow);
    const struct {
        TColor recurso, esperado;
    } casos[] = {{clBtnFace, clWindow}, {clRed, clRed}, {clWindow, clWindow}};
    for (const auto& c : casos) {
        auto* p = cria<ToxPanel>();
        p->BeginLoading();
        p->SetColor(c.recurso);
        p->Loaded();
        EXPECT_EQ(p->Color(), c.esperado);
    }
}

// ---------------------------------------------------------------- check box

TEST_F(ControlesTest, CheckBoxDefaultsAndClickOrder) {
    // The defaults of a fresh check box; StateSetWhileLoading is false because no state was set
    // between BeginLoading and Loaded.
    auto* c = cria<ToxCheckBox>();
    EXPECT_FALSE(c->AllowGrayed());
    EXPECT_FALSE(c->ReadOnly());
    EXPECT_FALSE(c->WordWrap());
    EXPECT_EQ(c->Alignment(), taRightJustify);
    EXPECT_TRUE(c->ParentColor());
    EXPECT_FALSE(c->StateSetWhileLoading());

    QStringList log;
    c->OnBeforeClick = [&](TObject*) { log << "before"; };
    c->OnClick = [&](TObject*) { log << "click"; };
    c->OnAfterClick = [&](TObject*) { log << "after"; };
    // Click on an unchecked box raises OnBeforeClick, OnClick and OnAfterClick in that order and
    // leaves the box checked.
    c->Click();
    EXPECT_EQ(log, (QStringList{"before", "click", "after"}));
    EXPECT_EQ(c->State(), cbChecked);

    log.clear();
    // With ReadOnly the before and after events still fire, but OnClick is skipped and the state
    // stays cbChecked.
    c->SetReadOnly(true);
    c->Click();
    EXPECT_EQ(log, (QStringList{"before", "after"}));
    EXPECT_EQ(c->State(), cbChecked);
}

TEST_F(ControlesTest, CheckBoxStateAndValues) {
    auto* c = cria<ToxCheckBox>();
    // The edit value is the string for the current state: ValueChecked "S" when checked,
    // ValueUnchecked "N" when unchecked.
    c->SetValueChecked("S");
    c->SetValueUnchecked("N");
    c->SetState(cbChecked);
    EXPECT_EQ(c->EditValue().AsString(), "S");
    // cbGrayed is accepted even though AllowGrayed is false by default.
    c->SetState(cbGrayed);
    EXPECT_EQ(c->State(), cbGrayed);
    // 7 lies outside TCheckBoxState; the setter ignores it, and the box keeps cbGrayed.
    c->SetState(static_cast<TCheckBoxState>(7));
    EXPECT_EQ(c->State(), cbGrayed);
    c->SetState(cbUnchecked);
    EXPECT_EQ(c->EditValue().AsString(), "N");
}

TEST_F(ControlesTest, CheckBoxStateFromAResourceKeepsOnClickForLaterChanges) {
    // While loading, SetState records the state and sets StateSetWhileLoading without raising
    // OnClick. After Loaded, each real change of Checked raises OnClick once, and setting the
    // value the box already has raises nothing.
    auto* c = cria<ToxCheckBox>();
    int cliques = 0;
    c->OnClick = [&](TObject*) { ++cliques; };
    c->BeginLoading();
    c->SetState(cbChecked);
    EXPECT_EQ(cliques, 0);
    EXPECT_TRUE(c->StateSetWhileLoading());
    c->Loaded();
    c->SetChecked(false);
    c->SetChecked(true);
    EXPECT_EQ(cliques, 2);
    c->SetChecked(true);  // no change, no click
    EXPECT_EQ(cliques, 2);
}

TEST_F(ControlesTest, CheckBoxGeometry) {
    // A 13x13 mark in a 100x20 box. Right justify puts the mark at x 1, y (20 - 13) / 2 = 3, and
    // the caption from 1 + 13 + 3 = 17 to the right edge, 83 wide. Left justify puts the mark at
    // 100 - 1 - 13 = 86 and the caption from x 1, 83 wide. Centre puts the mark at (100 - 13) / 2
    // = 43 and the caption over x 1..99.
    ToxcxCustomCheckBoxViewData v;
    v.CheckSize = QSize(13, 13);
    const QRect b(0, 0, 100, 20);
    const struct {
        TAlignment alinhamento;
        QRect marca, legenda;
    } casos[] = {
        {taRightJustify, QRect(1, 3, 13, 13), QRect(17, 0, 83, 20)},
        {taLeftJustify, QRect(86, 3, 13, 13), QRect(1, 0, 83, 20)},
        {taCenter, QRect(43, 3, 13, 13), QRect(1, 0, 99, 20)},
    };
    for (const auto& c : casos) {
        const QRect marca = v.PlaceCheck(b, c.alinhamento);
        EXPECT_EQ(marca, c.marca) << c.alinhamento;
        EXPECT_EQ(v.PlaceCaption(b, marca, c.alinhamento), c.legenda) << c.alinhamento;
    }
    // No wider than the mark: centred, no caption area.
    const QRect estreito(0, 0, 10, 20);
    // In a box only 10 pixels wide the mark shrinks to the box's width at x 0, keeps its 13-pixel
    // height at y 3, and no caption area is left.
    const QRect marca = v.PlaceCheck(estreito, taRightJustify);
    EXPECT_EQ(marca, QRect(0, 3, 10, 13));
    EXPECT_TRUE(v.PlaceCaption(estreito, marca, taRightJustify).isEmpty());
    // Inside a grid the inset is the platform's.
    v.InPlace = true;
    // InPlace drops the 1-pixel left inset, so the mark starts at x 0.
    EXPECT_EQ(v.PlaceCheck(b, taRightJustify).left(), 0);
    v.InPlace = false;

    // The right-justified caption area from the placements above, QRect(17, 0, 83, 20).
    const QRect area = v.PlaceCaption(b, v.PlaceCheck(b, taRightJustify), taRightJustify);
    const QFont fonte = TFont().ToQFont();
    // FocusRect gives an empty rectangle when the sixth argument is false, when the alignment is
    // taCenter, or when the caption is empty.
    EXPECT_TRUE(v.FocusRect(area, taRightJustify, "Ativo", fonte, Qt::AlignLeft, false, false).isEmpty());
    EXPECT_TRUE(v.FocusRect(area, taCenter, "Ativo", fonte, Qt::AlignLeft, true, false).isEmpty());
    EXPECT_TRUE(v.FocusRect(area, taRightJustify, "", fonte, Qt::AlignLeft, true, false).isEmpty());
    // Otherwise the rectangle is not empty and lies within the caption area grown by one pixel to
    // the left, top and right. With the seventh argument true it is exactly that grown area,
    // QRect(16, -1, 85, 21).
    const QRect foco = v.FocusRect(area, taRightJustify, "Ativo", fonte, Qt::AlignLeft, true, false);
    EXPECT_FALSE(foco.isEmpty());
    EXPECT_TRUE(area.adjusted(-1, -1, 1, 0).contains(foco));
    EXPECT_EQ(v.FocusRect(area, taRightJustify, "Ativo", fonte, Qt::AlignLeft, true, true), area.adjusted(-1, -1, 1, 0));
    EXPECT_EQ(ToxcxCustomCheckBoxViewData::NaturalHeight(17), 14);
}

// ---------------------------------------------------------------- group box

TEST_F(ControlesTest, GroupBoxCheckedEnablesItsContents) {
    // A new group box has a hidden caption check box at (7, 0), as wide as LarguraMarca, and
    // starts checked.
    auto* g = cria<ToxGroupBox>();
    ToxCheckBox* caixa = g->CaixaMarcacao();
    EXPECT_EQ(caixa->Left(), 7);
    EXPECT_EQ(caixa->Top(), 0);
    EXPECT_EQ(caixa->Width(), g->LarguraMarca());
    EXPECT_FALSE(caixa->Visible());
    EXPECT_TRUE(g->Checked());

    auto* e1 = cria<ToxEdit>(g);
    auto* e2 = cria<ToxLabel>(g);
    int avisos = 0;
    g->OnCheckBoxClick = [&](TObject* s) {
        EXPECT_EQ(s, g);
        ++avisos;
    };
    // Unchecking disables the group's child controls but leaves its caption check box enabled, and
    // reports through OnCheckBoxClick with the group, not the box, as the sender.
    g->SetChecked(false);
    EXPECT_FALSE(e1->Enabled());
    EXPECT_FALSE(e2->Enabled());
    EXPECT_TRUE(caixa->Enabled());
    EXPECT_EQ(avisos, 1);

    // Clicking the caption box itself checks the group again, re-enables the children and reports
    // a second time.
    caixa->Click();  // the user ticks the caption box
    EXPECT_TRUE(g->Checked());
    EXPECT_TRUE(e1->Enabled());
    EXPECT_EQ(avisos, 2);
}

TEST_F(ControlesTest, GroupBoxShowsAndHidesItsCaptionCheckBox) {
    // Showing the caption check box hands it the group's Caption and Hint and fills the frame's
    // own caption (TGroupBox::Caption) with blanks ending in five spaces, while the group's
    // Caption still answers "Dados". The box then grows past LarguraMarca to fit the text.
    auto* g = cria<ToxGroupBox>();
    g->SetCaption("Dados");
    g->SetHint("Ajuda");
    g->SetExibeCheckBox(true);
    ToxCheckBox* caixa = g->CaixaMarcacao();
    EXPECT_TRUE(caixa->Visible());
    EXPECT_EQ(caixa->Caption(), "Dados");
    EXPECT_EQ(caixa->Hint(), "Ajuda");
    EXPECT_TRUE(g->TGroupBox::Caption().endsWith("     "));
    EXPECT_EQ(g->TGroupBox::Caption().trimmed(), "");
    const int largura = caixa->Width();
    EXPECT_GT(largura, g->LarguraMarca());

    // Hiding the box puts "Dados" back into the frame's caption.
    g->SetExibeCheckBox(false);
    EXPECT_FALSE(caixa->Visible());
    EXPECT_EQ(g->Caption(), "Dados");
    EXPECT_EQ(g->TGroupBox::Caption(), "Dados");

    g->SetExibeCheckBox(true);
    // Showing the box again keeps the width it had the first time.
    EXPECT_EQ(caixa->Width(), largura);  // showing again does not widen the box
}

// ---------------------------------------------------------------- page control

TEST_F(ControlesTest, PageControlWithoutParentIgnoresTabChanges) {
    // The same two-sheet setup runs once without a parent and once parented to the form; changing
    // the active index raises OnChange only in the parented case.
    for (bool comPai : {false, true}) {
        auto* p = new ToxExtPageControl(form.get());
        if (comPai) p->SetParent(form.get());
        // Each sheet is owned by the form and joined to the page control through SetPageControl;
        // there are two, so index 1 exists.
        for (int i = 0; i < 2; ++i) (new TTabSheet(form.get()))->SetPageControl(p);
        int mudancas = 0;
        p->OnChange = [&](TObject*) { ++mudancas; };
        p->SetActivePageIndex(1);
        EXPECT_EQ(mudancas, comPai ? 1 : 0);
    }
}

// ---------------------------------------------------------------- hints

TEST_F(ControlesTest, HintControllerStartsWithTheFrameworkLook) {
    // A new hint controller is global and has the framework's look: background 0xF2E4D7, 600 ms
    // for both pauses, 100000 ms before hiding, Tahoma 8 in black for both caption and text with
    // the caption bold, and MostraHintControles off.
    TOxHint h(form.get());
    EXPECT_TRUE(h.Global());
    EXPECT_FALSE(h.MostraHintControles);
    EXPECT_EQ(h.HintStyle()->Color, TColor(0xF2E4D7));
    EXPECT_EQ(h.HintShortPause, 600);
    EXPECT_EQ(h.HintPause, 600);
    EXPECT_EQ(h.HintHidePause, 100000);
    for (TFont* f : {h.HintStyle()->CaptionFont(), h.HintStyle()->Font()}) {
        EXPECT_EQ(f->Name, "Tahoma");
        EXPECT_EQ(f->Size(), 8);
        EXPECT_EQ(f->Color, clBlack);
    }
    EXPECT_EQ(h.HintStyle()->CaptionFont()->Style, TFontStyles(fsBold));
    EXPECT_EQ(h.HintStyle()->Font()->Style, TFontStyles(0));
    EXPECT_EQ(h.HintStyle()->CaptionFontCharset, 1);
}

TEST_F(ControlesTest, HintsSplitTheirTitleAtTheTilde) {
    // The hint is split at its first '~': the text before it is the title, and the text after it,
    // later tildes included, is the body. With no tilde, or a leading one, the title is empty.
    // With MostraHintControles on, no split is made and the background takes the other colour.
    TOxHint h(form.get());
    auto* e = cria<ToxEdit>();
    const struct {
        const char* hint;
        bool controles;
        const char* titulo;
        const char* texto;
        TColor cor;
    } casos[] = {
        {"Help~Abre o help do módulo.", false, "Help", "Abre o help do módulo.", 0xF2E4D7},
        {"Sem título", false, "", "Sem título", 0xF2E4D7},
        {"~Só o texto", false, "", "Só o texto", 0xF2E4D7},
        {"A~B~C", false, "A", "B~C", 0xF2E4D7},
        {"Help~Abre o help do módulo.", true, "", "Help~Abre o help do módulo.", 0xE1FFFF},
    };
    for (const auto& c : casos) {
        h.MostraHintControles = c.controles;
        e->SetHint(QString::fromUtf8(c.hint));
        // ASSERT ends the test when a hint fails to show, since the window checks that follow only
        // mean something for a hint just shown.
        ASSERT_TRUE(h.ShowHintFor(e, QPoint(2, 2))) << c.hint;
        EXPECT_EQ(h.HintWindow().Caption(), QString::fromUtf8(c.titulo)) << c.hint;
        EXPECT_EQ(h.HintWindow().Text(), QString::fromUtf8(c.texto)) << c.hint;
        EXPECT_EQ(h.HintWindow().Color(), c.cor) << c.hint;
    }
    // An empty hint shows nothing.
    e->SetHint("");
    EXPECT_FALSE(h.ShowHintFor(e, QPoint(2, 2)));

    // A caption that comes in with a text without "~" stays, and the text
    // is kept whole.
    h.MostraHintControles = false;
    // OnShowHintEx called directly with a caption already set: a hint without '~' leaves the
    // caption as it came and the text whole, while a hint with '~' replaces the caption with its
    // own title, "Ajuda" giving way to "Help".
    const struct { const char* caption; const char* hint; const char* titulo; const char* texto; } vindos[] = {
        {"Ajuda", "Abre o help", "Ajuda", "Abre o help"},
        {"", "Abre o help", "", "Abre o help"},
        {"Título longo", "Curto", "Título longo", "Curto"},
        {"Ajuda", "Help~Texto", "Help", "Texto"},
    };
    for (const auto& v : vindos) {
        String caption = QString::fromUtf8(v.caption), hint = QString::fromUtf8(v.hint);
        bool pode = true;
        THintInfo info;
        h.OnShowHintEx(&h, caption, hint, pode, info);
        EXPECT_EQ(caption, QString::fromUtf8(v.titulo)) << v.hint;
        EXPECT_EQ(hint, QString::fromUtf8(v.texto)) << v.hint;
    }
}

TEST_F(ControlesTest, GridCellHints) {
    // (60, 25) falls in cell (1, 1), whose text "b2" becomes the hint, and the grid is told the
    // point. (120, 5) falls in column 2, past the two columns, so there is no text and no hint.
    // With cell hints off, the grid's own "Grade" shows.
    TOxHint h(form.get());
    auto* g = cria<TGradeTeste>();
    g->SetBounds(0, 0, 150, 60);
    g->SetHint("Grade");
    ASSERT_TRUE(h.ShowHintFor(g, QPoint(60, 25)));
    EXPECT_EQ(h.HintWindow().Text(), "b2");
    EXPECT_EQ(g->Mouse, QPoint(60, 25));
    // A column beyond the list: empty, nothing shows.
    EXPECT_FALSE(h.ShowHintFor(g, QPoint(120, 5)));
    // Cell hints off: the grid's own hint.
    g->Hints = false;
    ASSERT_TRUE(h.ShowHintFor(g, QPoint(60, 25)));
    EXPECT_EQ(h.HintWindow().Text(), "Grade");

    // PreencheHintGrade fills in the text and position directly: CursorPos (10, 30) is cell (0,
    // 1), so "a2" replaces the "x" passed in, and HintPos is in screen coordinates, the grid's
    // origin mapped to global plus 46 downwards.
    String texto = "x";
    THintInfo info;
    info.HintControl = g;
    info.CursorPos = QPoint(10, 30);
    g->Hints = true;
    PreencheHintGrade(texto, info);
    EXPECT_EQ(texto, "a2");
    const QPoint origem = g->Handle()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(info.HintPos, origem + QPoint(0, 46));
}

TEST_F(ControlesTest, DestroyedHintControllerLeavesNoHandlerOfItsOwn) {
    // On destruction the controller restores the OnShowHint it found, leaves alone one installed
    // after it, and leaves none when there was none before.
    int antigo = 0, novo = 0;
    String s;
    bool pode = true;
    THintInfo info;
    // The program's handler from before comes back.
    Application->OnShowHint = [&](String&, bool&, THintInfo&) { ++antigo; };
    // Created and destroyed at once; OnShowHint has to be the program's earlier handler again,
    // which the call below reaches.
    delete new TOxHint(nullptr);
    ASSERT_TRUE(bool(Application->OnShowHint));
    // IsControllerHook tells the controller's own hook apart from any other handler.
    EXPECT_FALSE(TcxHintStyleController::IsControllerHook(Application->OnShowHint));
    Application->OnShowHint(s, pode, info);
    EXPECT_EQ(antigo, 1);
    // One installed while the controller lived stays.
    auto* h = new TOxHint(nullptr);
    // Installed while the controller is alive, so the controller's destruction has to keep it.
    Application->OnShowHint = [&](String&, bool&, THintInfo&) { ++novo; };
    delete h;
    Application->OnShowHint(s, pode, info);
    EXPECT_EQ(novo, 1);
    // None before: none after.
    Application->OnShowHint = nullptr;
    delete new TOxHint(nullptr);
    EXPECT_FALSE(bool(Application->OnShowHint));
}

// ---------------------------------------------------------------- registration and picture

TEST_F(ControlesTest, StartUpRegistersTheListBoxAndToolBarClasses) {
    // Start-up registration lets CreateComponent build each of these classes by name, owned by the
    // form, and each result reports that same class name.
    for (const char* nome : {"ToxListBox", "ToxToolBar97", "ToxDock97", "ToxToolBarSep97", "ToxToolBarButton97"}) {
        classes::TComponent* c = classes::CreateComponent(nome, form.get());
        ASSERT_NE(c, nullptr) << nome;
        EXPECT_EQ(c->ClassName(), nome);
    }
    // The tool-bar button class is registered with TOxSpeedButton's class info as its parent.
    EXPECT_TRUE(classes::GetClass("ToxToolBarButton97")->Parent == TOxSpeedButton::StaticClassInfo());
}

TEST_F(ControlesTest, FormWithTheStandardControlsRenders) {
    // Builds a form with each standard control, renders it, and reads pixels back to check where
    // colours and text landed. The PNG files written are not read by the test.
    form->SetCaption("Controles");
    auto* dock = cria<ToxDock97>();
    dock->SetHeight(28);
    auto* barra = cria<ToxToolBar97>(dock);
    barra->SetBounds(2, 2, 120, 24);
    auto* b1 = cria<ToxToolBarButton97>(barra);
    b1->SetBounds(3, 1, 40, 22);
    b1->SetCaption("Novo");
    auto* sep = cria<ToxToolBarSep97>(barra);
    sep->SetBounds(45, 1, 6, 22);
    auto* b2 = cria<ToxToolBarButton97>(barra);
    b2->SetBounds(53, 1, 50, 22);
    b2->SetCaption("Salvar");

    auto* painel = cria<ToxPanel>();
    painel->SetBounds(8, 36, 200, 110);
    auto* l = cria<ToxLabel>(painel);
    l->SetBounds(8, 10, 60, 14);
    l->SetCaption("Nome:");
    auto* e = cria<ToxEdit>(painel);
    e->SetBounds(70, 6, 120, 21);
    e->SetText("Orvex");
    l->SetFocusControl(e);
    auto* l2 = cria<ToxLabel>(painel);
    l2->SetBounds(8, 40, 60, 14);
    l2->SetCaption("Código:");
    auto* e2 = cria<ToxEdit>(painel);
    e2->SetBounds(70, 36, 120, 21);
    l2->SetFocusControl(e2);
    // Disabling the second label greys its focus edit, which the colour checks below read.
    l2->SetEnabled(false);
    auto* c = cria<ToxCheckBox>(painel);
    c->SetBounds(8, 70, 120, 20);
    c->SetCaption("Ativo");
    c->SetChecked(true);

    auto* g = cria<ToxGroupBox>();
    g->SetBounds(216, 36, 190, 110);
    g->SetCaption("Filtro");
    auto* ge = cria<ToxEdit>(g);
    ge->SetBounds(10, 30, 160, 21);
    ge->SetText("contratos");
    // The caption check box is shown and the group unchecked, so the edit inside is disabled and
    // its text is drawn in grey.
    g->SetExibeCheckBox(true);
    g->SetChecked(false);

    auto* pc = cria<ToxExtPageControl>();
    pc->SetBounds(8, 154, 398, 130);
    for (const char* t : {"Integração", "Log"}) {
        auto* s = new TTabSheet(form.get());
        s->SetCaption(QString::fromUtf8(t));
        s->SetPageControl(pc);
    }
    // The memo and list box sit on the first sheet, which has to be showing for their text checks
    // below.
    auto* m = cria<ToxMemo>(pc->Pages(0));
    m->SetBounds(4, 4, 200, 60);
    m->SetText("Linha 1\nLinha 2");
    auto* lb = cria<ToxListBox>(pc->Pages(0));
    lb->SetBounds(210, 4, 170, 60);
    lb->SetItems({"Contratos", "Clientes"});

    // The image covers the whole 420x300 form, so a widget's position in form coordinates is also
    // its pixel position in the image.
    const QImage img = form->RenderToImage();
    ASSERT_EQ(img.size(), QSize(420, 300));
    EXPECT_TRUE(img.save("controls_std.png"));

    // Where each control landed in the picture, and what was drawn there.
    const auto area = [&](TControl* c) {
        QWidget* w = c->Handle();
        return QRect(w->mapTo(form->Handle(), QPoint(0, 0)), w->size());
    };
    // The colour at offset p inside control c, converted from the control's coordinates to image
    // pixels through area.
    const auto cor = [&](TControl* c, QPoint p) { return QColor(img.pixel(area(c).topLeft() + p)); };
    // The darkest grey level inside a rectangle: 255 where nothing was written.
    const auto tinta = [&](const QRect& r) {
        int escuro = 255;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) escuro = std::min(escuro, qGray(img.pixel(x, y)));
        return escuro;
    };
    // The style may shade a field by a step or two.
    const auto perto = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    const QColor janela = ColorToQColor(clWindow), cinza = ColorToQColor(cl3DLight), face = ColorToQColor(clBtnFace);
    // The three system colours have to be told apart under perto, or the colour checks below could
    // pass for the wrong reason.
    ASSERT_FALSE(perto(janela, cinza) || perto(janela, face) || perto(cinza, face));
    EXPECT_EQ(cor(painel, QPoint(150, 100)), janela) << "the framework panel is clWindow";
    // Sampled 6 pixels in from the right edge at mid height, clear of the text at the left.
    EXPECT_TRUE(perto(cor(e, QPoint(e->Width() - 6, e->Height() / 2)), janela));
    EXPECT_TRUE(perto(cor(e2, QPoint(e2->Width() - 6, e2->Height() / 2)), cinza)) << "its disabled label greys the edit";
    // Texts: "Nome:" and "Orvex" in black, the disabled label and group contents in grey.
    EXPECT_LT(tinta(area(l)), 80);
    EXPECT_LT(tinta(area(e).adjusted(2, 2, -2, -2)), 80);
    // The disabled label's darkest pixel has to be at least 40 grey levels lighter than the
    // enabled label's.
    EXPECT_GT(tinta(area(l2)), tinta(area(l)) + 40);
    EXPECT_GT(tinta(area(ge).adjusted(2, 2, -2, -2)), tinta(area(e).adjusted(2, 2, -2, -2)) + 40);
    EXPECT_LT(tinta(area(c)), 80) << "check mark and caption";
    EXPECT_LT(tinta(area(m).adjusted(2, 2, -2, -2)), 80) << "memo lines";
    EXPECT_LT(tinta(area(lb).adjusted(2, 2, -2, -2)), 80) << "list items";
    EXPECT_LT(tinta(area(b2).adjusted(2, 2, -2, -2)), 80) << "tool bar button caption";
    // Nothing outside the panel's text column was written over the panel's empty lower right.
    EXPECT_EQ(tinta(QRect(area(painel).topLeft() + QPoint(140, 75), QSize(50, 25))), qGray(janela.rgb()));

    TOxHint h(form.get());
    e->SetHint("Help~Abre o help do módulo.");
    ASSERT_TRUE(h.ShowHintFor(e, QPoint(5, 5)));
    const QImage dica = h.HintWindow().RenderToImage();
    EXPECT_LE(dica.width(), 300);
    EXPECT_TRUE(dica.save("controls_std_hint.png"));
    // The framework's hint background ($F2E4D7: red 215, green 228, blue 242) and two lines of text.
    EXPECT_EQ(QColor(dica.pixel(dica.width() - 3, dica.height() / 2)), QColor(215, 228, 242));
    // Counts bands of consecutive image rows that hold a dark pixel (grey below 80) between x 2
    // and width - 3; a band is counted where a row with ink follows one without. A title and a
    // body on separate lines give 2.
    int linhasComTinta = 0;
    bool antes = false;
    for (int y = 0; y < dica.height(); ++y) {
        bool tem = false;
        for (int x = 2; x < dica.width() - 2 && !tem; ++x) tem = qGray(dica.pixel(x, y)) < 80;
        if (tem && !antes) ++linhasComTinta;
        antes = tem;
    }
    EXPECT_EQ(linhasComTinta, 2) << "title and text";
}

}  // namespace
