/*
 * Checks the dialog and control helpers: the InputQueryCampos multi-field dialog, the store of
 * last-used values, data-entry class detection, enabling and disabling edits with their labels,
 * the screen cursor, and aligned text drawing. DialogosTest starts the framework as a program. Its
 * ask helper calls InputQueryCampos and hooks the next modal form with QuandoModalAbrir, so each
 * test's answer callback can inspect and close the dialog. Layout checks use Medidor's dialog
 * units, converted to pixels with MulDiv the same way the dialog is expected to size itself. The
 * drawing tests paint onto QImage canvases and read back pixels.
 */
#include "tests/IniciaFramework.h"
#include "framework/controls/cOxStandard.h"
#include "framework/services/cUtil.h"
#include "framework/services_ui/cUtilDialogos.h"
#include "tests/EntradaJanela.h"

#include "data/DBClient.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/Screen.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

// Lets gtest print a QString in failure messages as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using rtl::String;
using rtl::Variant;

// A data-entry class as the framework's data-aware controls name it.
class TOxDBEdit : public ui::TEdit {
    // The label test relies on this class being seen under its own name: its label is greyed,
    // while a plain TEdit's label is not.
    OX_OBJECT(TOxDBEdit, ui::TEdit)
public:
    using ui::TEdit::TEdit;
};

namespace {

// Computes a*b/c rounded to nearest with a 64-bit product. A horizontal dialog unit is a quarter
// of the average character width and a vertical one an eighth of its height. For example,
// MulDiv(63, 16, 8) = (1008 + 4) / 8 = 126.
int MulDiv(int a, int b, int c) { return static_cast<int>((static_cast<int64_t>(a) * b + c / 2) / c); }

class DialogosTest : public ::testing::Test {
protected:
    void SetUp() override {
        teste::IniciaFrameworkComoPrograma();
    }

    // Runs InputQueryCampos with `answer` acting on the dialog once it shows.
    bool ask(const String& titulo, const String& rotulos, const String& senhas, const String& padroes, int largura,
             String& valores, std::function<void(ui::TForm*)> answer) {
        // The form count is taken first, so the callback can check that exactly one form was added
        // and the caller can check that it was freed.
        const int forms = ui::Screen->FormCount();
        // Every answer used in this file ends the dialog through a button, a key or Close, which
        // lets the modal call return.
        teste::QuandoModalAbrir espera([&](ui::TCustomForm* f) {
            auto* d = dynamic_cast<ui::TForm*>(f);
            // An ASSERT inside the lambda leaves only the lambda, not the test.
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(ui::Screen->FormCount(), forms + 1);
            answer(d);
        });
        // On OK, valores receives each edit's text joined by ';'. On cancel it is emptied.
        const bool ok = InputQueryCampos(titulo, rotulos, senhas, padroes, largura, valores);
        EXPECT_TRUE(espera.Visto());
        EXPECT_EQ(ui::Screen->FormCount(), forms) << "the dialog is freed";
        return ok;
    }

    template <class T>
    static T* part(ui::TForm* d, const char* name) {
        // Records a failure when the child is missing but still returns it, so later uses show
        // which part was absent.
        T* c = d->Find<T>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // A canvas in a new form's font and the dialog unit measured on it.
    struct Medidor {
        // A 1x1 image is enough because the canvas is only used for text measurement.
        QImage img{1, 1, QImage::Format_ARGB32};
        ui::TCanvas canvas{&img};
        ui::TSize u;
        Medidor() {
            // The probe form exists only to supply a new form's default font. It is destroyed when
            // the constructor ends.
            ui::TForm probe(nullptr);
            canvas.Font()->Assign(probe.Font());
            GetTamanhoMedioCaractere(&canvas, u);
        }
    };
};

// ---------------------------------------------------------------- input dialog

TEST_F(DialogosTest, DialogIsLaidOutInDialogUnitsOfItsFont) {
    Medidor m;
    ui::TCanvas& canvas = m.canvas;
    const ui::TSize u = m.u;
    ASSERT_GT(u.cx, 0);
    // The expected average width is the 52-letter alphabet's width divided by 45, and the height
    // is its text height.
    EXPECT_EQ(u.cx, canvas.TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 45);
    EXPECT_EQ(u.cy, canvas.TextHeight("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const auto h = [&](int x) { return MulDiv(x, u.cx, 4); };
    const auto v = [&](int y) { return MulDiv(y, u.cy, 8); };

    String valores;
    ask("Configuração da Grid", "Título da configuração:", "", "", 200, valores, [&](ui::TForm* d) {
        EXPECT_EQ(d->Caption(), "Configuração da Grid");
        EXPECT_EQ(d->Position, ui::poScreenCenter);
        EXPECT_EQ(d->ClientWidth(), h(200));
        // A single field gives 63 vertical units of client height.
        EXPECT_EQ(d->ClientHeight(), v(63));
        struct Box { const char* name; int left, top, width, height; };
        auto* label = part<ui::TLabel>(d, "Label_0");
        auto* edit = part<ui::TEdit>(d, "Edit_0");
        // Positions in dialog units: label at (8,8) in its natural size, edit at (8,19) and 184
        // wide, buttons 50×14 at x 88 and 146, y 44. Cancel ends at 196, inside the 200-unit
        // width.
        const Box boxes[] = {
            {"Label_0", h(8), v(8), label->Width(), label->Height()},
            {"Edit_0", h(8), v(19), h(184), edit->Height()},
            {"Bt_Ok", h(88), v(44), h(50), v(14)},
            {"Bt_Cancelar", h(146), v(44), h(50), v(14)},
        };
        for (const Box& b : boxes) {
            auto* c = part<ui::TControl>(d, b.name);
            EXPECT_EQ(c->Left(), b.left) << b.name;
            EXPECT_EQ(c->Top(), b.top) << b.name;
            EXPECT_EQ(c->Width(), b.width) << b.name;
            EXPECT_EQ(c->Height(), b.height) << b.name;
            EXPECT_LE(c->Top() + c->Height(), d->ClientHeight()) << b.name;
            EXPECT_LE(c->Left() + c->Width(), d->ClientWidth()) << b.name;
        }
        EXPECT_EQ(label->Caption(), "Título da configuração:");
        EXPECT_EQ(edit->MaxLength, 255);
        auto* ok = part<ui::TButton>(d, "Bt_Ok");
        auto* cancel = part<ui::TButton>(d, "Bt_Cancelar");
        EXPECT_EQ(ok->Caption(), "Ok");
        EXPECT_TRUE(ok->Default());
        EXPECT_EQ(ok->ModalResult(), ui::mrOk);
        EXPECT_EQ(cancel->Caption(), "Cancelar");
        EXPECT_TRUE(cancel->Cancel());
        EXPECT_EQ(cancel->ModalResult(), ui::mrCancel);
        edit->SetText("Minha grade");
        // Writes a picture of the dialog into the working directory for visual inspection.
        d->RenderToImage().save("input_query_campos.png");
        // OK closes the dialog with mrOk, and the edit's text becomes the returned value.
        ok->Click();
    });
    EXPECT_EQ(valores, "Minha grade");
}

TEST_F(DialogosTest, ClientSizeComesFromTheWidthAndTheNumberOfLabels) {
    const ui::TSize u = Medidor().u;
    // Width in horizontal dialog units however narrow; 63 vertical units and
    // 50 pixels more for each label after the first.
    const struct { int largura; const char* rotulos; int w, h; } casos[] = {
        {100, "A", MulDiv(100, u.cx, 4), MulDiv(63, u.cy, 8)},
        {200, "A;B", MulDiv(200, u.cx, 4), MulDiv(63, u.cy, 8) + 50},
        {200, "A;B;C", MulDiv(200, u.cx, 4), MulDiv(63, u.cy, 8) + 100},
    };
    for (const auto& c : casos) {
        String valores;
        ask("T", c.rotulos, "", "", c.largura, valores, [&](ui::TForm* d) {
            EXPECT_EQ(d->ClientWidth(), c.w) << c.rotulos;
            EXPECT_EQ(d->ClientHeight(), c.h) << c.rotulos;
            // The buttons keep their place whatever the width.
            EXPECT_EQ(d->Find<ui::TButton>("Bt_Cancelar")->Left(), MulDiv(146, u.cx, 4));
            // Cancel ends the dialog so the next case can run.
            d->Find<ui::TButton>("Bt_Cancelar")->Click();
        });
    }
}

TEST_F(DialogosTest, EveryLabelGetsItsEditAndTheButtonsStayInside) {
    String valores;
    // The mask "#0" means no password character and "*" masks with '*'. The third default "1"
    // fills Filial, and the fourth field has no default.
    ask("Acesso", "Usuário:;Senha:;Filial:;Observação:", "#0;*;#0", "ana;;1", 200, valores, [&](ui::TForm* d) {
        d->RenderToImage().save("input_query_campos_4.png");
        int prevTop = -1;
        for (int i = 0; i < 4; ++i) {
            auto* l = part<ui::TLabel>(d, QStringLiteral("Label_%1").arg(i).toLatin1().constData());
            auto* e = part<ui::TEdit>(d, QStringLiteral("Edit_%1").arg(i).toLatin1().constData());
            // Each label sits below the previous edit, and each edit sits below its label at the
            // same left.
            EXPECT_GT(l->Top(), prevTop);
            EXPECT_GT(e->Top(), l->Top());
            EXPECT_EQ(e->Left(), l->Left());
            prevTop = e->Top();
        }
        auto* cancel = part<ui::TButton>(d, "Bt_Cancelar");
        EXPECT_GT(cancel->Top(), prevTop);
        // 50 pixels per extra label hold one more label and edit: the buttons stay inside.
        EXPECT_LE(cancel->Left() + cancel->Width(), d->ClientWidth());
        EXPECT_LE(cancel->Top() + cancel->Height(), d->ClientHeight());
        // Return acts as the default OK button. The four fields come back as "ana;;1;", the last
        // one empty.
        d->HandleDialogKey(ui::VK_RETURN, 0);
    });
    EXPECT_EQ(valores, "ana;;1;");
}

TEST_F(DialogosTest, AnswersAndMasks) {
    struct Case {
        const char* name;
        const char* rotulos;
        const char* senhas;
        const char* padroes;
        std::function<void(ui::TForm*)> answer;
        bool ok;
        const char* valores;
    };
    const Case cases[] = {
        {"cancel button", "A;B", "#0;*", "x",
         [](ui::TForm* d) {
             auto* e0 = d->Find<ui::TEdit>("Edit_0");
             auto* e1 = d->Find<ui::TEdit>("Edit_1");
             // "#0" leaves PasswordChar null, while "*" masks the second edit. Defaults are
             // missing for fields past the list, so Edit_1 starts empty.
             EXPECT_TRUE(e0->PasswordChar().isNull());
             EXPECT_EQ(e0->Text(), "x");
             // The default text starts fully selected, so typing replaces it.
             EXPECT_EQ(e0->SelText(), "x") << "all text selected";
             EXPECT_EQ(e1->PasswordChar(), QChar('*'));
             EXPECT_EQ(e1->Text(), "");
             d->Find<ui::TButton>("Bt_Cancelar")->Click();
         },
         false, ""},
        {"first left empty", "A;B", "", "",
         [](ui::TForm* d) {
             d->Find<ui::TEdit>("Edit_1")->SetText("b");
             d->Find<ui::TButton>("Bt_Ok")->Click();
         },
         true, ";b"},
        {"escape cancels", "A", "", "typed",
         [](ui::TForm* d) { EXPECT_TRUE(d->HandleDialogKey(ui::VK_ESCAPE, 0)); }, false, ""},
        {"window closed", "A", "", "typed", [](ui::TForm* d) { d->Close(); }, false, ""},
        {"enter accepts", "A;B", "#35;", "1;2",
         [](ui::TForm* d) {
             // "#35" gives character code 35 as the mask, which is '#'.
             EXPECT_EQ(d->Find<ui::TEdit>("Edit_0")->PasswordChar(), QChar('#'));
             EXPECT_TRUE(d->HandleDialogKey(ui::VK_RETURN, 0));
         },
         true, "1;2"},
    };
    for (const Case& c : cases) {
        // The stale value shows that a cancel clears valores rather than leaving it alone.
        String valores = "stale";
        EXPECT_EQ(ask("T", c.rotulos, c.senhas, c.padroes, 200, valores, c.answer), c.ok) << c.name;
        EXPECT_EQ(valores, QString::fromUtf8(c.valores)) << c.name;
    }
}

// ---------------------------------------------------------------- remembered values

TEST(UltimoValorTest, RoundTripOneRowPerPairAndUnknownGivesEmpty) {
    CriaCacheValores();
    // The store is a single shared data set, so repeated creation returns the same object.
    data::TClientDataSet* cds = CacheValores();
    CriaCacheValores();  // a second call keeps the same store
    EXPECT_EQ(CacheValores(), cds);
    EXPECT_FALSE(cds->LogChanges);
    // Form and component names take 256 characters and the value 500.
    const struct { const char* name; int size; } cols[] = {{"FORM_NAME", 256}, {"COMPONENT_NAME", 256}, {"VALUE", 500}};
    for (const auto& c : cols) EXPECT_EQ(cds->FieldByName(c.name)->Size(), c.size) << c.name;

    // Rows from other tests may already be in the shared store, so only the increase is counted.
    const int antes = cds->RecordCount();
    GravaUltimoValor("TFormCliente", "Ed_Nome", Variant("Ana"));
    GravaUltimoValor("TFormCliente", "Ed_Nome", Variant("Bia"));
    GravaUltimoValor("TFormCliente", "Ed_Cidade", Variant(42));
    GravaUltimoValor("TFormFornecedor", "Ed_Nome", Variant::Null());
    // Four writes add three rows, because writing the same form and component again updates the
    // existing row ("Ana" → "Bia").
    EXPECT_EQ(cds->RecordCount(), antes + 3);

    const struct { const char* form; const char* comp; const char* valor; } reads[] = {
        {"TFormCliente", "Ed_Nome", "Bia"},   {"TFormCliente", "Ed_Cidade", "42"},
        {"TFormFornecedor", "Ed_Nome", ""},   {"TFormCliente", "Ed_Nada", ""},
        {"tformcliente", "Ed_Nome", ""},
    };
    for (const auto& r : reads) {
        // The stale seed shows that a failed lookup still overwrites the variant.
        Variant v = Variant("stale");
        LeUltimoValor(r.form, r.comp, v);
        EXPECT_EQ(v.AsString(), QString::fromLatin1(r.valor)) << r.form << " " << r.comp;
    }
}

TEST(UltimoValorTest, AValueLongerThanTheStoreIsCutNotRaised) {
    // 601 characters, so the 500-character VALUE column keeps 499 'a' and one 'b'.
    const String longo = String(499, 'a') + "bc" + String(100, 'z');
    EXPECT_NO_THROW(GravaUltimoValor("TFormMemo", "Mm_Obs", Variant(longo)));
    Variant v;
    LeUltimoValor("TFormMemo", "Mm_Obs", v);
    EXPECT_EQ(v.AsString(), longo.left(500));
    // After the write the store is back in browse state, with no edit left open.
    EXPECT_EQ(CacheValores()->State(), data::dsBrowse);
}

// ---------------------------------------------------------------- controls

TEST(ControlesTest, DataEntryClassesAreNamesInTheList) {
    const struct { const char* cls; bool entry; } cases[] = {
        {"TOxDBEdit", true}, {"TCustomEdit", true}, {"TEdit", false}, {"ToxDBRichEdit", true},
        {"toxdbedit", false}, {"TOxDBMemo", true}, {"TLabel", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(EhControleEdicao(c.cls), c.entry) << c.cls;
}

TEST_F(DialogosTest, DisablingAnEditAlsoDisablesItsLabelOnTheActiveForm) {
    // Another form first in the screen's list: the labels are looked for on the active one.
    ui::TForm outra(nullptr);
    ui::TForm form(nullptr);
    auto make = [&](auto* c, const char* name) {
        c->SetName(name);
        c->SetParent(&form);
        return c;
    };
    // Creation order sets ComponentIndex: the three edits, then Lb_Cidade, Lb_Solto, Lb_Nome and
    // Lb_Plano. The scan checks below depend on this order.
    auto* nome = make(new TOxDBEdit(&form), "Ed_Nome");
    auto* cidade = make(new TOxDBEdit(&form), "Ed_Cidade");
    auto* plano = make(new ui::TEdit(&form), "Ed_Plano");
    auto* lbCidade = make(new ToxLabel(&form), "Lb_Cidade");
    lbCidade->SetFocusControl(cidade);
    make(new ToxLabel(&form), "Lb_Solto");
    auto* lbNome = make(new ToxLabel(&form), "Lb_Nome");
    lbNome->SetFocusControl(nome);
    auto* lbPlano = make(new ToxLabel(&form), "Lb_Plano");
    lbPlano->SetFocusControl(plano);
    form.SetBounds(0, 0, 300, 200);
    form.Show();
    // Activating the window and processing events makes this form Screen->ActiveForm, where the
    // labels are looked up.
    form.Handle()->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(ui::Screen->ActiveForm(), &form);

    // A null entry is skipped. Each control is disabled, and for data-entry classes the label
    // whose FocusControl it is gets disabled too.
    DesabilitaControles({nome, nullptr, plano});
    EXPECT_FALSE(nome->Enabled());
    EXPECT_FALSE(lbNome->Enabled());
    EXPECT_EQ(nome->Color(), ui::cl3DLight) << "the label greys its edit";
    EXPECT_FALSE(plano->Enabled());
    EXPECT_TRUE(lbPlano->Enabled()) << "a plain TEdit is no data-entry class";
    EXPECT_TRUE(lbCidade->Enabled());

    // The labels found depend on which controls are passed, not on the form's order.
    DesabilitaControles({cidade, nome});
    EXPECT_FALSE(lbCidade->Enabled());
    // Enabling brings back both edits, their labels and the clWindow colour.
    HabilitaControles({nome, cidade});
    EXPECT_TRUE(nome->Enabled() && lbNome->Enabled() && cidade->Enabled() && lbCidade->Enabled());
    EXPECT_EQ(nome->Color(), ui::clWindow);

    // One scan per call: labels passed over are kept, the position ends past the match.
    std::vector<classes::TComponent*> rotulos;
    int indice = 0;
    // Scanning from 0 collects Lb_Cidade, a label with a FocusControl other than this edit, and
    // skips Lb_Solto, which has none. It stops just past Lb_Nome.
    HabilitaLabelDoControle("Ed_Nome", rotulos, indice, false);
    EXPECT_EQ(indice, lbNome->ComponentIndex() + 1);
    EXPECT_EQ(rotulos, std::vector<classes::TComponent*>({lbCidade}));
    HabilitaLabelDoControle("Ed_Cidade", rotulos, indice, false);
    EXPECT_FALSE(lbCidade->Enabled());
    EXPECT_EQ(indice, lbNome->ComponentIndex() + 1) << "found among the labels already seen";
    // An unknown name scans to the end, leaving the index at the component count.
    HabilitaLabelDoControle("Ed_Outro", rotulos, indice, false);
    EXPECT_EQ(indice, form.ComponentCount());
}

TEST(ControlesTest, SetCursorTelaReturnsThePreviousCursor) {
    ui::EnsureQtApplication();
    // Each call returns the cursor it replaces. The first value is put back at the end so the
    // screen cursor is left as it was.
    const ui::TCursor inicial = SetCursorTela(ui::crHourGlass);
    EXPECT_EQ(SetCursorTela(ui::crSQLWait), ui::crHourGlass);
    EXPECT_EQ(SetCursorTela(inicial), ui::crSQLWait);
    EXPECT_EQ(ui::ScreenCursor(), inicial);
}

// Columns of ink (pixels darker than the background) in a row band.
std::pair<int, int> InkSpan(const QImage& img, int top, int bottom) {
    // Returns {-1, -1} when no pixel in the band is dark. Rows run from top up to bottom, with
    // bottom excluded.
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (qGray(img.pixel(x, y)) < 100) {
                if (first < 0) first = x;
                last = x;
            }
    return {first, last};
}

TEST(ControlesTest, AlignedTextSitsWhereTheAlignmentPutsItInsideTheRect) {
    ui::EnsureQtApplication();
    // The rectangle runs from x 20 to 180 and y 5 to 30. Its right edge is outside the fill.
    const ui::TRect r = ui::Rect(20, 5, 180, 30);
    const String texto = "Valor 123";
    struct Case { ui::TAlignment al; const char* name; };
    for (const Case c : {Case{ui::taLeftJustify, "left"}, Case{ui::taRightJustify, "right"}, Case{ui::taCenter, "center"}}) {
        QImage img(200, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        ui::TCanvas canvas(&img);
        canvas.Brush()->Color = ui::clYellow;
        canvas.Font()->Color = ui::clBlack;
        // Margins 4 and 2: left text starts at Left + 4 and right text ends at Right - 3. Centred
        // text starts at the midpoint minus half the width, so a 60-pixel text starts at 20 + 80 -
        // 30 = 70. The tolerances of 2 and 3 pixels allow for glyph side bearings.
        EscreveTextoAlinhado(&canvas, r, 4, 2, texto, c.al);
        const int w = canvas.TextWidth(texto);
        const auto [first, last] = InkSpan(img, r.Top, r.Bottom);
        const int expectedLeft = c.al == ui::taLeftJustify  ? r.Left + 4
                                 : c.al == ui::taRightJustify ? r.Right - w - 3
                                                              : r.Left + r.Width() / 2 - w / 2;
        EXPECT_NEAR(first, expectedLeft, 2) << c.name;
        EXPECT_NEAR(last, expectedLeft + w - 1, 3) << c.name;
        // The brush fills the rectangle, and column r.Right stays white because the fill stops
        // before it.
        EXPECT_EQ(QColor(img.pixel(r.Left, r.Top)), QColor(Qt::yellow)) << c.name << ": rect filled";
        EXPECT_EQ(QColor(img.pixel(r.Right, r.Top)), QColor(Qt::white)) << c.name << ": nothing outside";
    }
    // Clipped to the rect: a long text leaves the outside alone.
    QImage img(200, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    ui::TCanvas canvas(&img);
    canvas.Brush()->Color = ui::clWhite;
    // The last inked column stays under 40, so text overflowing the 40-pixel rectangle is clipped.
    EscreveTextoAlinhado(&canvas, ui::Rect(0, 0, 40, 20), 0, 0, "A long text that does not fit", ui::taLeftJustify);
    EXPECT_EQ(InkSpan(img, 0, 40).second < 40, true);
}

TEST(ControlesTest, ADitheredColourGoesThroughABitmapOntoTheDevicePalette) {
    ui::EnsureQtApplication();
    QImage img(100, 20, QImage::Format_Indexed8);
    // A three-entry palette (black, white and a yellowish olive), with the image filled with entry
    // 1, white.
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(200, 200, 0)});
    img.fill(1);
    ui::TCanvas canvas(&img);
    canvas.Brush()->Color = ui::clYellow;  // not in the palette
    // Yellow is not in the palette, so the canvas maps it to another colour.
    EXPECT_NE(canvas.NearestColor(ui::clYellow), ui::clYellow);
    EscreveTextoAlinhado(&canvas, ui::Rect(10, 0, 90, 20), 2, 2, "Ab", ui::taLeftJustify);
    // The rectangle's bottom-right inner pixel takes palette index 2, the nearest entry to yellow.
    EXPECT_EQ(img.pixelIndex(89, 19), 2) << "filled with the nearest palette colour";
    EXPECT_EQ(img.pixelIndex(5, 5), 1) << "outside untouched";
    int ink = 0;
    // Counting black pixels inside the rectangle confirms that the text was drawn over the fill.
    for (int x = 10; x < 90; ++x)
        for (int y = 0; y < 20; ++y) ink += img.pixelIndex(x, y) == 0;
    EXPECT_GT(ink, 0);
}

}  // namespace
