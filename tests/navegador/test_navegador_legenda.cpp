// The navigator buttons over an in-memory dataset, clicked as a user clicks
// them, and the legend item's geometry, colours and clicks.
#include "data/DBClient.h"
#include "framework/controls/cDBBtn.h"
#include "framework/controls/cOxLegenda.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace ui;

namespace {

// A bare TForm subclass that hosts the buttons and legends.
class Forma : public TForm {
    OX_OBJECT(Forma, TForm)
public:
    using TForm::TForm;
};

// The order gives the letters of habilitados. Each kind is also used as the index into botoes and
// the hint names, so these eight kinds take places 0 to 7 in this order.
constexpr std::array<TTipoBtn, 8> kTipos = {oxBtFirst, oxBtPrev,   oxBtNext, oxBtLast,
                                            oxBtInsert, oxBtDelete, oxBtEdit, oxBtFind};

// Each test gets a 300x80 form with eight buttons, 30 wide at a 32-pixel pitch from x=4 (4, 36, …
// 228). All are bound through one data source to a client dataset with a 20-character NOME field.
class Navegador : public ::testing::Test {
public:
    void SetUp() override {
        EnsureQtApplication();
        // A TApplication is made only when none exists, and app_ keeps it only in that case.
        if (!Application) app_ = std::make_unique<TApplication>();
        form = new Forma(nullptr);
        form->SetBounds(0, 0, 300, 80);
        ds = std::make_unique<data::TClientDataSet>();
        ds->FieldDefs().Add("NOME", data::ftString, 20);
        src = new data::TDataSource(form);
        src->SetDataSet(ds.get());
        int x = 4;
        for (TTipoBtn t : kTipos) {
            auto* b = new ToxDBBtn(form);
            b->SetParent(form);
            b->SetBounds(x, 4, 30, 24);
            x += 32;
            b->SetOxTipo(t);
            b->SetDataSource(src);
            botoes[t] = b;
        }
    }
    // Deleting the form also frees the buttons and src, which it owns; ds is freed by its
    // unique_ptr.
    void TearDown() override { delete form; }

    // An empty list leaves the dataset created and open but with no rows. Otherwise the cursor
    // ends on the first name.
    void abre(std::initializer_list<const char*> nomes) {
        ds->CreateDataSet();
        for (const char* n : nomes) {
            ds->Append();
            ds->FieldByName("NOME")->SetAsString(QString::fromUtf8(n));
            ds->Post();
        }
        ds->First();
    }
    // One letter per kind in kTipos order, T when enabled: three rows with the cursor on the first
    // give "FFTTTTTT".
    QString habilitados() const {
        QString s;
        for (TTipoBtn t : kTipos) s += botoes[t]->Enabled() ? 'T' : 'F';
        return s;
    }
    // Events are processed before the click so the shown form and button exist on screen, and
    // after it so the click's effects have run.
    void clica(TTipoBtn t) {
        form->Show();
        QApplication::processEvents();
        QTest::mouseClick(botoes[t]->Handle(), Qt::LeftButton);
        QApplication::processEvents();
    }
    QString nome() const { return ds->FieldByName("NOME")->AsString(); }

    Forma* form = nullptr;
    std::unique_ptr<data::TClientDataSet> ds;
    data::TDataSource* src = nullptr;
    std::array<ToxDBBtn*, 8> botoes{};
    std::unique_ptr<TApplication> app_;
};

// Enabled state of First, Prev, Next, Last, Insert, Delete, Edit, Find.
struct Caso {
    const char* nome;
    std::function<void(Navegador&)> prepara;
    const char* esperado;
};

class NavegadorEstados : public Navegador, public ::testing::WithParamInterface<Caso> {};

TEST_P(NavegadorEstados, EnablingFollowsTheDataset) {
    GetParam().prepara(*this);
    EXPECT_EQ(habilitados(), QString::fromLatin1(GetParam().esperado));
}

// On an empty open dataset only Insert, Edit and Find are enabled. Read-only keeps Next, Last and
// Find, and editing turns only Edit off.
INSTANTIATE_TEST_SUITE_P(
    Tabela, NavegadorEstados,
    ::testing::Values(
        Caso{"NuncaAberto", [](Navegador&) {}, "FFFFFFFF"},
        Caso{"NoPrimeiro", [](Navegador& n) { n.abre({"Ana", "Bia", "Caio"}); }, "FFTTTTTT"},
        Caso{"NoMeio", [](Navegador& n) { n.abre({"Ana", "Bia", "Caio"}); n.ds->Next(); }, "TTTTTTTT"},
        Caso{"NoUltimo", [](Navegador& n) { n.abre({"Ana", "Bia", "Caio"}); n.ds->Last(); }, "TTFFTTTT"},
        Caso{"Vazio", [](Navegador& n) { n.abre({}); }, "FFFFTFTT"},
        Caso{"SomenteLeitura",
             [](Navegador& n) {
                 n.abre({"Ana", "Bia"});
                 // The dataset is made read-only while no source is bound, and binding it again
                 // makes the buttons read the new state.
                 n.src->SetDataSet(nullptr);
                 n.ds->SetReadOnly(true);
                 n.src->SetDataSet(n.ds.get());
             },
             "FFTTFFFT"},
        Caso{"Editando", [](Navegador& n) { n.abre({"Ana", "Bia"}); n.ds->Edit(); }, "FFTTTTFT"},
        Caso{"Fechado", [](Navegador& n) { n.abre({"Ana", "Bia"}); n.ds->Close(); }, "FFFFFFFF"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Moving by clicks: Next turns off at the last row, Prev at the first, and Next comes back after
// Prev.
TEST_F(Navegador, NextAtTheLastRecordIsDisabledAndComesBackAfterMovingBack) {
    abre({"Ana", "Bia", "Caio"});
    clica(oxBtLast);
    EXPECT_EQ(nome(), "Caio");
    EXPECT_FALSE(botoes[oxBtNext]->Enabled());
    clica(oxBtPrev);
    EXPECT_EQ(nome(), "Bia");
    EXPECT_TRUE(botoes[oxBtNext]->Enabled());
    clica(oxBtNext);
    EXPECT_EQ(nome(), "Caio");
    clica(oxBtFirst);
    EXPECT_EQ(nome(), "Ana");
    EXPECT_FALSE(botoes[oxBtPrev]->Enabled());
}

// OnClick still sees Ana because the move happens after it; OnAfterClick sees Bia and gets the
// button as sender.
TEST_F(Navegador, ClickRaisesBeforeAndClickThenActsThenAfter) {
    abre({"Ana", "Bia"});
    QStringList ordem;
    ToxDBBtn* b = botoes[oxBtNext];
    b->OnBeforeClick = [&](classes::TObject*) { ordem << "before:" + nome(); };
    b->OnClick = [&](classes::TObject*) { ordem << "click:" + nome(); };
    b->OnAfterClick = [&](classes::TObject* s) { ordem << "after:" + nome(); EXPECT_EQ(s, b); };
    clica(oxBtNext);
    EXPECT_EQ(ordem, QStringList({"before:Ana", "click:Ana", "after:Bia"}));
}

// Cancel keeps 3 rows with Bia current. Ok removes only Bia, leaving 2 with Caio current. The
// after-click event runs once either way.
TEST_F(Navegador, DeleteAsksAndDeletesOnlyTheCurrentRecordOnOk) {
    struct Resposta { int resposta; int restantes; const char* atual; };
    for (Resposta r : {Resposta{mrCancel, 3, "Bia"}, Resposta{mrOk, 2, "Caio"}}) {
        // Each round builds a new dataset on the same source; the source is unbound at the end so
        // the old dataset is not bound when it is replaced.
        ds = std::make_unique<data::TClientDataSet>();
        ds->FieldDefs().Add("NOME", data::ftString, 20);
        src->SetDataSet(ds.get());
        abre({"Ana", "Bia", "Caio"});
        ds->Next();
        // The scripted dialogs record the message and answer it with the round's result instead of
        // asking.
        ScopedScriptedDialogs dlg;
        dlg.dialogs.Answers.push_back(r.resposta);
        int depois = 0;
        botoes[oxBtDelete]->OnAfterClick = [&](classes::TObject*) { ++depois; };
        clica(oxBtDelete);
        ASSERT_EQ(dlg.dialogs.Messages.size(), 1u);
        EXPECT_EQ(dlg.dialogs.Messages[0].Text, QString::fromUtf8("Você deseja excluir \r\nEsse Registro !!??"));
        EXPECT_EQ(dlg.dialogs.Messages[0].Type, mtConfirmation);
        EXPECT_EQ(dlg.dialogs.Messages[0].Buttons, TMsgDlgButtons(mbOK | mbCancel));
        EXPECT_EQ(ds->RecordCount(), r.restantes);
        EXPECT_EQ(nome(), QString::fromLatin1(r.atual));
        EXPECT_EQ(depois, 1);
        QStringList todos;
        // The walk over all rows runs only after the current row has been checked, since it moves
        // the cursor.
        for (ds->First(); !ds->Eof(); ds->Next()) todos << nome();
        EXPECT_EQ(todos.contains("Bia"), r.resposta != mrOk);
        src->SetDataSet(nullptr);
    }
}

TEST_F(Navegador, InsertButtonAppendsARecordInInsertState) {
    abre({"Ana"});
    clica(oxBtInsert);
    EXPECT_EQ(ds->State(), data::dsInsert);
    EXPECT_FALSE(botoes[oxBtEdit]->Enabled());
}

// The buttons drop their reference to the freed source and disable. TearDown then deletes the form
// without src.
TEST_F(Navegador, FreedDataSourceLeavesTheButtonsDisabledAndUnbound) {
    abre({"Ana", "Bia"});
    delete src;
    for (TTipoBtn t : kTipos) {
        EXPECT_EQ(botoes[t]->DataSource(), nullptr);
        EXPECT_FALSE(botoes[t]->Enabled());
    }
    ds->Next();  // the dataset lives on; nothing reaches the buttons
}

// At run time a hint set by hand survives a change of kind. While designing, each kind replaces
// the hint with its name, looked up by the kind's value.
TEST_F(Navegador, KindNamesBecomeTheHintOnlyAtDesignTime) {
    const char* nomes[] = {"Primeiro", "Anterior", "Próximo", "Último", "Incluir", "Excluir", "Editar", "Procurar"};
    auto* b = new ToxDBBtn(form);
    b->SetHint("Meu");
    b->SetOxTipo(oxBtLast);
    EXPECT_EQ(b->Hint(), "Meu");
    b->SetDesigning(true);
    for (TTipoBtn t : kTipos) {
        b->SetOxTipo(t);
        EXPECT_EQ(b->Hint(), QString::fromUtf8(nomes[t]));
    }
}

// ---------------------------------------------------------------- legend

class Legenda : public Navegador {};

// A new legend is 65x17 and its square is as wide as the legend is high: 17, then 30 after
// SetHeight(30). The caption panel starts at or past the square.
TEST_F(Legenda, CreatedWithTheSquareAsWideAsTheLegendIsHigh) {
    auto* l = new TOxLegenda(form);
    l->SetParent(form);
    EXPECT_EQ(l->Width(), 65);
    EXPECT_EQ(l->Height(), 17);
    EXPECT_EQ(l->Color(), clWindow);
    EXPECT_EQ(l->Painel()->Color(), clWindow);
    EXPECT_EQ(l->BevelInner(), bvRaised);
    EXPECT_EQ(l->BevelOuter(), bvNone);
    EXPECT_EQ(l->BevelWidth(), 2);
    EXPECT_EQ(l->Quadro()->Width(), 17);
    EXPECT_EQ(l->Quadro()->Left(), 0);
    l->SetHeight(30);
    EXPECT_EQ(l->Quadro()->Width(), 30);
    EXPECT_GE(l->Painel()->Left(), 30);
}

// A caption that fits keeps width 111. A longer one sets the width to its text advance plus one
// "I" plus the height (the square). A shorter caption later keeps that width.
TEST_F(Legenda, CaptionWidensButNeverNarrows) {
    auto* l = new TOxLegenda(form);
    l->SetParent(form);
    l->SetWidth(111);
    l->SetCaption(QString::fromUtf8("  Sintético"));
    EXPECT_EQ(l->Width(), 111);
    EXPECT_EQ(l->Painel()->Caption(), QString::fromUtf8("  Sintético"));
    const QString longa = QString::fromUtf8("  Contas sintéticas do plano de contas consolidado");
    l->SetCaption(longa);
    const int precisa = QFontMetrics(l->Font()->ToQFont()).horizontalAdvance(longa + "I") + l->Height();
    EXPECT_EQ(l->Width(), precisa);
    l->SetCaption("A");
    EXPECT_EQ(l->Width(), precisa);
}

TEST_F(Legenda, ResourceColourBtnFaceBecomesWindowAndSquareTakesButtonColor) {
    auto* l = new TOxLegenda(form);
    l->SetParent(form);
    // A clBtnFace colour read while loading becomes clWindow once Loaded runs, on the legend and
    // its panel both.
    l->BeginLoading();
    l->SetColor(clBtnFace);
    l->Loaded();
    EXPECT_EQ(l->Color(), clWindow);
    EXPECT_EQ(l->Painel()->Color(), clWindow);
    EXPECT_EQ(l->Quadro()->Color(), clBtnFace);  // the platform panel colour until set
    // Colours are BGR integers: 0x00C0FF is red FF, green C0, blue 00.
    l->SetButtonColor(0x00C0FF);
    EXPECT_EQ(l->Quadro()->Color(), 0x00C0FFu);
}

// The square and the caption panel each raise the legend's OnClick with themselves as sender. The
// pixel at (18, 48) lies 8 pixels inside the square, which starts at (10, 40).
TEST_F(Legenda, ClickOnSquareOrCaptionRaisesOnClickWithThatPanel) {
    auto* l = new TOxLegenda(form);
    l->SetParent(form);
    l->SetBounds(10, 40, 120, 17);
    l->SetCaption(QString::fromUtf8("  Sintético"));
    l->SetButtonColor(0x00C0FF);
    std::vector<classes::TObject*> remetentes;
    l->SetOnClick([&](classes::TObject* s) { remetentes.push_back(s); });
    form->Show();
    QApplication::processEvents();
    QTest::mouseClick(l->Quadro()->Handle(), Qt::LeftButton);
    QTest::mouseClick(l->Painel()->Handle(), Qt::LeftButton);
    ASSERT_EQ(remetentes.size(), 2u);
    EXPECT_EQ(remetentes[0], l->Quadro());
    EXPECT_EQ(remetentes[1], l->Painel());
    const QImage img = form->RenderToImage();
    img.save(QDir::currentPath() + "/legenda_navegador.png");
    // The square shows the button colour (BGR 0x00C0FF is orange).
    EXPECT_EQ(img.pixelColor(10 + 8, 40 + 8), QColor(0xFF, 0xC0, 0x00));
}

// The square draws its border as a panel does: a sunken edge for bsSingle
// (two lines: shadow, then dark shadow at the top left), BorderWidth pixels of
// its colour between the outer and the inner bevel (raised: white at the top left).
TEST_F(Legenda, TheSquareDrawsItsBorderStyleAndBorderWidth) {
    // Each row gives the square's pixels from the corner inward: with border width 3 the first
    // three lines are orange, and a single border adds two edge lines before the white bevel.
    const QColor laranja(0xFF, 0xC0, 0x00), branco(255, 255, 255);
    struct Caso {
        int Largura;
        TBorderStyle Estilo;
        QColor Canto, Linha1, Linha3, Linha4;  // pixels at (0,0), (1,1), (3,3), (4,4) of the square
    };
    const Caso casos[] = {
        {0, bsNone, branco, branco, laranja, laranja},                     // inner bevel of width 2 only
        {3, bsNone, laranja, laranja, branco, branco},                     // 3 pixels of border first
        {0, bsSingle, QColor(128, 128, 128), QColor(0, 0, 0), branco, laranja},  // edge, then the bevel
    };
    for (const Caso& c : casos) {
        // Width and style are folded into one number to tell the rows apart in failure output.
        SCOPED_TRACE(c.Largura * 10 + int(c.Estilo));
        auto* l = new TOxLegenda(form);
        l->SetParent(form);
        l->SetBounds(10, 40, 120, 30);
        l->SetButtonColor(0x00C0FF);
        l->SetBorderWidth(c.Largura);
        l->SetBorderStyle(c.Estilo);
        form->Show();
        QApplication::processEvents();
        // The square's own widget is grabbed, so the pixel positions are relative to the square.
        const QImage img = l->Quadro()->Handle()->grab().toImage();
        EXPECT_EQ(img.pixelColor(0, 0), c.Canto);
        EXPECT_EQ(img.pixelColor(1, 1), c.Linha1);
        EXPECT_EQ(img.pixelColor(3, 3), c.Linha3);
        EXPECT_EQ(img.pixelColor(4, 4), c.Linha4);
        // At (15, 15) every row is past all borders and shows the button colour.
        EXPECT_EQ(img.pixelColor(15, 15), laranja);
        // Each legend is deleted before the next is placed at the same bounds.
        delete l;
    }
}

}  // namespace
