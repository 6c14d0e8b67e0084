// The list grid's saved layouts against the stand-in application server:
// the default applied when the grid opens, the submenu, choosing, saving,
// going back to the designed layout, and a grid without layout commands.
#include "framework/controls/cOxDBGrid.h"
#include "data/DBClient.h"
#include "framework/controls/cOxConfigGrid.h"
#include "framework/controls/uFormPropriedadesGrid.h"
#include "tests/EntradaJanela.h"
#include "tests/grades/LayoutsServidor.h"
#include "ui/Menus.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <qpa/qwindowsysteminterface.h>
#include <QMouseEvent>
#include <QTest>
#include <QTableView>
#include <QHeaderView>

using rtl::String;
using ui::TMenuItem;

// Lets googletest print a QString in failure messages as its text in quotes; it is declared in the
// global namespace, where QString is, so googletest finds it.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Prints a QStringList with its items joined by " | ", so a failed comparison of column or menu
// lists shows each item.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }

namespace {

// A form type of the test's own. The name given in criaForm, together with the grid's name, makes
// the "FormPessoas_GrPessoas" base name the layouts are checked under.
class FormPessoas : public ui::TForm {
    OX_OBJECT(FormPessoas, ui::TForm)
public:
    using ui::TForm::TForm;
};

// The designed columns, one tab-separated string each: field, width, title and a T/F flag. For
// example, "CODIGO\t6\tCódigo\tF" is CODIGO, 6 wide, titled Código, flag F. Comparing Selected
// with this list tells whether the designed layout is in force.
const QStringList kProjetadas = {QString::fromUtf8("CODIGO\t6\tCódigo\tF"), "NOME\t30\tNome\tF"};
// The directory row that lists one level's layouts. Each entry is a row named after it with "_1",
// "_2" and so on added, as the tests write and expect them.
const char* const kDiretorio = "FORMPESSOAS_GRPESSOAS_CONFIG";
const char* const kEntradaCidade =
    "<DOCUMENT><TITULO>Por cidade</TITULO><FIELDS><FIELD NAME=\"CIDADE;15;Cidade;F\"/>"
    "<FIELD NAME=\"NOME;30;Nome da pessoa;T\"/></FIELDS></DOCUMENT>";

// Builds the form, dataset and grid, but binds nothing until abre(). This lets each test write its
// stored rows with Linha first, and the grid reads them when it opens.
class GradeLayouts : public LayoutsServidor {
protected:
    void SetUp() override {
        // The server fixture comes first, so the rows Linha writes and Conteudo reads exist before
        // any grid is made.
        LayoutsServidor::SetUp();
        ui::EnsureQtApplication();
        // An application object left by an earlier test is reused; app_ owns only the one made
        // here, so it is released with the fixture.
        if (!ui::Application) app_ = std::make_unique<ui::TApplication>();
        criaForm();
    }
    // The user's next run: the form made again as the program makes it.
    void novaExecucao() {
        // The old form goes first and criaForm replaces every pointer. The grid then starts again
        // from kProjetadas and reads the stored layouts anew when abre() runs.
        delete form;
        criaForm();
    }
    void criaForm() {
        form = new FormPessoas(nullptr);
        form->SetName("FormPessoas");
        ds = new data::TClientDataSet(form);
        // The fields are defined before CreateDataSet, so FieldByName finds them afterwards. The
        // dataset holds no rows unless a test appends them.
        ds->FieldDefs().Add("CODIGO", data::ftInteger);
        ds->FieldDefs().Add("NOME", data::ftString, 30);
        ds->FieldDefs().Add("CIDADE", data::ftString, 30);
        ds->CreateDataSet();
        src = new data::TDataSource(form);
        grid = new TOxDBGrid(form);
        grid->SetName("GrPessoas");
        grid->SetParent(form);
        // The designed layout is set before the grid has a data source. Tests of a fields-based
        // grid clear it again before abre().
        grid->Selected = kProjetadas;
    }
    void TearDown() override {
        // Deletes whichever form is current, the one from SetUp or the last novaExecucao; a test
        // that deleted it itself leaves nullptr here.
        delete form;
        LayoutsServidor::TearDown();
    }
    // Binding the source to the dataset and the grid to the source is the moment the tests expect
    // the stored default to be applied and the layout submenu to be built.
    void abre() {
        src->SetDataSet(ds);
        grid->SetDataSource(src);
    }
    // Looks only among the top-level items of the grid's own popup, by exact caption, and returns
    // nullptr when none matches.
    TMenuItem* comando(const char* caption) {
        TMenuItem* raiz = grid->PopupProprio()->Items();
        for (int i = 0; i < raiz->Count(); ++i)
            if (raiz->Items(i)->Caption == QString::fromUtf8(caption)) return raiz->Items(i);
        return nullptr;
    }
    TMenuItem* submenu() { return comando("Configuração"); }
    // "Salvar Configuração" from the popup, the title prompt answered; whether the prompt came.
    bool salvaComTitulo(const char* titulo) {
        teste::QuandoModalAbrir espera([&](ui::TCustomForm* d) {
            d->Find<ui::TEdit>("Edit_0")->SetText(QString::fromUtf8(titulo));
            d->Find<ui::TButton>("Bt_Ok")->Click();
        });
        comando("Salvar Configuração")->Click();
        return espera.Visto();
    }
    // The left button pressed at `de` on the titles, moved in five steps and released at `para`.
    void arrastaTitulos(QHeaderView* h, QPoint de, QPoint para) {
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, de);
        // Each step goes a fifth of the way. From (100,10) to (150,10), for example, the moves
        // land on x = 110, 120, 130, 140 and 150.
        for (int i = 1; i <= 5; ++i) {
            const QPoint p = de + (para - de) * i / 5;
            // The moves are built by hand with the left button held in their button state, so the
            // header takes them as a drag under a pressed button.
            QMouseEvent m(QEvent::MouseMove, QPointF(p), h->viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &m);
        }
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, para);
        QApplication::processEvents();
    }
    // The titles on screen, left to right.
    QStringList titulos() {
        auto* vista = static_cast<QTableView*>(grid->Handle());
        QHeaderView* h = vista->horizontalHeader();
        QStringList r;
        // logicalIndex(v) maps the visual position v to the model column, so titles come out in
        // screen order after a drag has moved sections.
        for (int v = 0; v < h->count(); ++v) r << vista->model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
        return r;
    }
    // Captions of the layout submenu, separators "-" included. With marcados, only the checked
    // ones are kept. The list is empty when there is no submenu.
    QStringList itens(bool marcados = false) {
        QStringList r;
        TMenuItem* sub = submenu();
        for (int i = 0; sub && i < sub->Count(); ++i)
            if (!marcados || sub->Items(i)->Checked) r << sub->Items(i)->Caption;
        return r;
    }
    TMenuItem* item(const QString& caption) {
        TMenuItem* sub = submenu();
        for (int i = 0; sub && i < sub->Count(); ++i)
            if (sub->Items(i)->Caption == caption) return sub->Items(i);
        // Records a failure but lets the test go on; the caller then gets nullptr.
        ADD_FAILURE() << "no item " << caption.toStdString();
        return nullptr;
    }
    String padraoUsuario() {
        // Reads the user directory (level 7, as the tests write it), whose children come back as
        // "NAME=text". The 8 characters of "DEFAULT=" are dropped:
        // "DEFAULT=7-FORMPESSOAS_GRPESSOAS_CONFIG_4" gives "7-FORMPESSOAS_GRPESSOAS_CONFIG_4".
        for (const QString& f : FilhosDiretorio(Conteudo(7, kDiretorio)))
            if (f.startsWith("DEFAULT=")) return f.mid(8);
        // Returned when the user directory has no DEFAULT child at all. This differs from the
        // literal "DEFAULT" that choosing "Config. Original" stores.
        return "(none)";
    }

    FormPessoas* form = nullptr;
    data::TClientDataSet* ds = nullptr;
    data::TDataSource* src = nullptr;
    TOxDBGrid* grid = nullptr;
    std::unique_ptr<ui::TApplication> app_;
};

TEST_F(GradeLayouts, CommonDefaultIsAppliedWhenTheGridOpensAndListedUnderComum) {
    // A level-0 directory whose DEFAULT names entry 1 of that level with a "0-" prefix. Level 7
    // holds a separate entry 2, so the menu should show both sections.
    Linha(0, kDiretorio,
          "<DOCUMENT><DEFAULT>0-FORMPESSOAS_GRPESSOAS_CONFIG_1</DEFAULT>"
          "<FORMPESSOAS_GRPESSOAS_CONFIG_1>Por cidade</FORMPESSOAS_GRPESSOAS_CONFIG_1></DOCUMENT>");
    Linha(0, "FORMPESSOAS_GRPESSOAS_CONFIG_1", kEntradaCidade);
    Linha(7, kDiretorio,
          "<DOCUMENT><FORMPESSOAS_GRPESSOAS_CONFIG_2>Minha</FORMPESSOAS_GRPESSOAS_CONFIG_2></DOCUMENT>");
    abre();
    // The base name keeps the mixed case of the form and grid names, while the stored rows use the
    // upper-case form.
    EXPECT_EQ(grid->NomeBaseConfiguracao(), "FormPessoas_GrPessoas");
    EXPECT_EQ(grid->Selected, QStringList({"CIDADE\t15\tCidade\tF", "NOME\t30\tNome da pessoa\tT"}));
    EXPECT_EQ(grid->Titulo, "Por cidade");
    EXPECT_EQ(grid->ConfigNodeName(), "FORMPESSOAS_GRPESSOAS_CONFIG_1");
    // Level-0 entries are expected under the "Comum" heading and level-7 ones under "Usuário",
    // each section after a separator.
    EXPECT_EQ(itens(), QString::fromUtf8("Edição|-|Config. Original|-|Comum|Por cidade|-|Usuário|Minha").split('|'));
    EXPECT_EQ(itens(true), QStringList{"Por cidade"});
    // The section heading is listed but disabled, so it cannot be chosen as a layout.
    EXPECT_FALSE(item("Comum")->Enabled);
    EXPECT_EQ(grid->ChavesConfiguracao(),
              QStringList({"0-FORMPESSOAS_GRPESSOAS_CONFIG_1", "7-FORMPESSOAS_GRPESSOAS_CONFIG_2"}));
    // 1 is the position of Minha's key in the ChavesConfiguracao list just checked.
    EXPECT_EQ(item("Minha")->Tag(), 1);
}

// Wearing the common default, the user arranges the grid and saves: a title
// is asked and the arrangement becomes her own entry, listed in her menu and
// worn when the form opens again; the common entry stays as it was.
TEST_F(GradeLayouts, ASaveOverTheCommonDefaultBecomesTheUsersOwnLayout) {
    Linha(0, kDiretorio,
          "<DOCUMENT><DEFAULT>0-FORMPESSOAS_GRPESSOAS_CONFIG_1</DEFAULT>"
          "<FORMPESSOAS_GRPESSOAS_CONFIG_1>Por cidade</FORMPESSOAS_GRPESSOAS_CONFIG_1></DOCUMENT>");
    Linha(0, "FORMPESSOAS_GRPESSOAS_CONFIG_1", kEntradaCidade);
    abre();
    ASSERT_EQ(grid->Titulo, "Por cidade");
    // The user's own rearrangement, set and applied as if made on screen.
    grid->Selected = QStringList{"NOME\t25\tNome\tT"};
    grid->ApplySelected();
    // The prompt is expected even though an entry is worn, because that entry is a common one.
    EXPECT_TRUE(salvaComTitulo("Só nomes"));
    // The common entry is compared character for character with what was stored.
    EXPECT_EQ(Conteudo(0, "FORMPESSOAS_GRPESSOAS_CONFIG_1"), QString::fromUtf8(kEntradaCidade));
    // The new user entry takes number 1, since level 7 had none. The user's default now points at
    // it with a "7-" prefix.
    EXPECT_EQ(padraoUsuario(), "7-FORMPESSOAS_GRPESSOAS_CONFIG_1");
    novaExecucao();
    abre();
    EXPECT_EQ(grid->Selected, QStringList{"NOME\t25\tNome\tT"});
    EXPECT_EQ(itens(), QString::fromUtf8("Edição|-|Config. Original|-|Comum|Por cidade|-|Usuário|Só nomes").split('|'));
    EXPECT_EQ(itens(true), QStringList{QString::fromUtf8("Só nomes")});
}

// The layout worn is deleted in the list ("Edição", "Excluir", Yes, "Fechar"
// with the list empty): the grid wears no entry and no title any more, so the
// next save asks a title and makes an entry the next run can choose.
TEST_F(GradeLayouts, AfterTheWornLayoutIsDeletedTheNextSaveMakesANewEntry) {
    abre();
    grid->Selected = QStringList{"NOME\t25\tNome\tT"};
    grid->ApplySelected();
    ASSERT_TRUE(salvaComTitulo("Larga"));
    // A Yes is queued before the delete is clicked, so the confirmation it raises is answered
    // without a person.
    teste::QuandoAbrir<TFormPropriedadesGrid> esvazia([&](TFormPropriedadesGrid* f) {
        dialogos.dialogs.Answers.push_back(ui::mrYes);
        f->Bt_ExcluiConfig->Click();
        f->Bt_Fechar->Click();
    });
    item("Edição")->Click();
    ASSERT_TRUE(esvazia.Visto());
    // Deleting the worn entry leaves the grid with no entry name and no title, which is what makes
    // the next save ask again.
    EXPECT_EQ(grid->ConfigNodeName(), String());
    EXPECT_EQ(grid->Titulo, String());
    grid->Selected = QStringList{"CIDADE\t12\tCidade\tF"};
    grid->ApplySelected();
    EXPECT_TRUE(salvaComTitulo("Cidade"));
    novaExecucao();
    abre();
    // "Larga" is gone, and with no level-0 entries the "Comum" section is not listed at all.
    EXPECT_EQ(itens(), QString::fromUtf8("Edição|-|Config. Original|-|Usuário|Cidade").split('|'));
    EXPECT_EQ(itens(true), QStringList{"Cidade"});
    EXPECT_EQ(grid->Selected, QStringList{"CIDADE\t12\tCidade\tF"});
}

TEST_F(GradeLayouts, ChoosingALayoutAppliesItAndMakesItTheUsersDefault) {
    // A user entry with no DEFAULT in its directory: opening must keep the designed columns.
    Linha(7, kDiretorio,
          "<DOCUMENT><FORMPESSOAS_GRPESSOAS_CONFIG_4>Por cidade</FORMPESSOAS_GRPESSOAS_CONFIG_4></DOCUMENT>");
    Linha(7, "FORMPESSOAS_GRPESSOAS_CONFIG_4", kEntradaCidade);
    abre();
    EXPECT_EQ(grid->Selected, kProjetadas);
    EXPECT_EQ(itens(true), QStringList{"Config. Original"});

    // Choosing applies the entry and writes it as the user's DEFAULT in the same step.
    item("Por cidade")->Click();
    EXPECT_EQ(grid->Selected, QStringList({"CIDADE\t15\tCidade\tF", "NOME\t30\tNome da pessoa\tT"}));
    EXPECT_EQ(itens(true), QStringList{"Por cidade"});
    EXPECT_EQ(padraoUsuario(), "7-FORMPESSOAS_GRPESSOAS_CONFIG_4");

    item("Config. Original")->Click();
    EXPECT_EQ(grid->Selected, kProjetadas);
    EXPECT_EQ(itens(true), QStringList{"Config. Original"});
    // Going back to the design stores the literal word DEFAULT rather than removing the child.
    EXPECT_EQ(padraoUsuario(), "DEFAULT");
}

TEST_F(GradeLayouts, SavingAsksATitleOnceThenOverwritesTheSameEntry) {
    abre();
    grid->Selected = QStringList{"NOME\t25\tNome\tT", "CODIGO\t4\tCod"};
    grid->ApplySelected();
    String perguntado;
    {
        // The block ends the watcher's life at its brace, so it cannot answer a later dialog.
        teste::QuandoModalAbrir espera([&](ui::TCustomForm* d) {
            perguntado = d->Caption();
            d->Find<ui::TEdit>("Edit_0")->SetText(QString::fromUtf8("Só nomes"));
            d->Find<ui::TButton>("Bt_Ok")->Click();
        });
        comando("Salvar Configuração")->Click();
        EXPECT_TRUE(espera.Visto());
    }
    // The prompt's caption is checked, not only its answer.
    EXPECT_EQ(perguntado, QString::fromUtf8("Configuração da Grid"));
    const String entrada = grid->ConfigNodeName();
    EXPECT_EQ(entrada, "FORMPESSOAS_GRPESSOAS_CONFIG_1");
    EXPECT_EQ(grid->Titulo, QString::fromUtf8("Só nomes"));
    EXPECT_EQ(ElementosEntradaLista(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1")),
              QStringList({"DOCUMENT", QString::fromUtf8("TITULO=Só nomes"), "FIELDS", "FIELD=NOME;25;Nome;T", "FIELD=CODIGO;4;Cod;F"}));
    EXPECT_EQ(padraoUsuario(), "7-FORMPESSOAS_GRPESSOAS_CONFIG_1");

    // The second save asks nothing and replaces the entry's layout.
    grid->Selected = QStringList{"CIDADE\t10\tCidade\tF"};
    grid->ApplySelected();
    comando("Salvar Configuração")->Click();
    // No modal form is open, so the second save asked nothing.
    EXPECT_EQ(teste::FormModal(), nullptr);
    EXPECT_EQ(ElementosEntradaLista(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1")),
              QStringList({"DOCUMENT", QString::fromUtf8("TITULO=Só nomes"), "FIELDS", "FIELD=CIDADE;10;Cidade;F"}));
    // Still "(none)": the second save rewrote entry 1 instead of making a new one.
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_2"), "(none)");
}

TEST_F(GradeLayouts, SavingAfterChoosingALayoutWritesTheChosenEntryOnly) {
    const char* entradaA =
        "<DOCUMENT><TITULO>Layout A</TITULO><FIELDS><FIELD NAME=\"NOME;30;Nome;F\"/></FIELDS></DOCUMENT>";
    // Two user entries with A as the default. Choosing B below moves the default, and the save
    // must touch B alone.
    Linha(7, kDiretorio,
          "<DOCUMENT><DEFAULT>7-FORMPESSOAS_GRPESSOAS_CONFIG_1</DEFAULT>"
          "<FORMPESSOAS_GRPESSOAS_CONFIG_1>Layout A</FORMPESSOAS_GRPESSOAS_CONFIG_1>"
          "<FORMPESSOAS_GRPESSOAS_CONFIG_2>Layout B</FORMPESSOAS_GRPESSOAS_CONFIG_2></DOCUMENT>");
    Linha(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1", entradaA);
    Linha(7, "FORMPESSOAS_GRPESSOAS_CONFIG_2",
          "<DOCUMENT><TITULO>Layout B</TITULO><FIELDS><FIELD NAME=\"CIDADE;15;Cidade;F\"/>"
          "<FIELD NAME=\"CODIGO;6;Cod;T\"/></FIELDS></DOCUMENT>");
    abre();
    ASSERT_EQ(itens(true), QStringList{"Layout A"});
    item("Layout B")->Click();
    comando("Salvar Configuração")->Click();
    EXPECT_EQ(teste::FormModal(), nullptr) << "a chosen layout is saved without a title prompt";
    // A keeps what it held; B holds B's columns under B's title.
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1"), QString::fromUtf8(entradaA));
    EXPECT_EQ(ElementosEntradaLista(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_2")),
              QStringList({"DOCUMENT", "TITULO=Layout B", "FIELDS", "FIELD=CIDADE;15;Cidade;F", "FIELD=CODIGO;6;Cod;T"}));
    // The directory keeps both titles, and its DEFAULT has moved to entry 2 through the choice,
    // not through the save.
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, kDiretorio)),
              QStringList({"DEFAULT=7-FORMPESSOAS_GRPESSOAS_CONFIG_2", "FORMPESSOAS_GRPESSOAS_CONFIG_1=Layout A",
                           "FORMPESSOAS_GRPESSOAS_CONFIG_2=Layout B"}));
}

TEST_F(GradeLayouts, TheUsersDraggedWidthsAndOrderAreWhatTheSaveKeeps) {
    abre();
    form->SetBounds(0, 0, 560, 260);
    grid->SetBounds(0, 0, 540, 240);
    form->Show();
    QApplication::processEvents();
    auto* vista = static_cast<QTableView*>(grid->Handle());
    QHeaderView* h = vista->horizontalHeader();
    // "Nome" widened by ten characters of the grid's font, then moved before "Código".
    const int x = QFontMetrics(grid->Font()->ToQFont()).horizontalAdvance(QLatin1Char('X'));
    // One pixel inside the right edge of column 1 ("Nome") grabs its divider. Nome was 30 wide and
    // is expected saved as 40.
    const QPoint borda(h->sectionViewportPosition(1) + h->sectionSize(1) - 1, h->height() / 2);
    arrastaTitulos(h, borda, borda + QPoint(10 * x, 0));
    // Pressed 20 pixels inside Nome's title and dropped at x = 3, before Código, so the section
    // moves rather than resizes.
    const QPoint nome(h->sectionViewportPosition(1) + 20, h->height() / 2);
    arrastaTitulos(h, nome, QPoint(3, nome.y()));
    EXPECT_EQ(vista->model()->headerData(h->logicalIndex(0), Qt::Horizontal).toString(), "Nome");
    EXPECT_TRUE(salvaComTitulo("Arrastada"));
    // Both the new order and the width in characters (30 + 10 = 40) are expected in the saved
    // entry; Código keeps its designed 6.
    EXPECT_EQ(ElementosEntradaLista(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1")),
              QStringList({"DOCUMENT", "TITULO=Arrastada", "FIELDS", "FIELD=NOME;40;Nome;F",
                           QString::fromUtf8("FIELD=CODIGO;6;Código;F")}));
}

TEST_F(GradeLayouts, AFieldsGridKeepsTheOrderTheUserDragsItsTitlesInto) {
    // The designer's fields, shown as they are: code, name, city.
    auto prepara = [&] {
        grid->Selected.clear();
        ds->FieldByName("CODIGO")->SetDisplayWidth(6);
        ds->FieldByName("NOME")->SetDisplayWidth(30);
        ds->FieldByName("CIDADE")->SetDisplayWidth(15);
        abre();
        form->SetBounds(0, 0, 560, 260);
        grid->SetBounds(0, 0, 540, 240);
        form->Show();
        QApplication::processEvents();
    };
    prepara();
    ASSERT_EQ(titulos(), QStringList({"CODIGO", "NOME", "CIDADE"}));
    // "CIDADE" dragged by its title before "CODIGO", then "CODIGO" after "NOME".
    QHeaderView* h = static_cast<QTableView*>(grid->Handle())->horizontalHeader();
    // CIDADE, the third section, is dragged to the far left: CIDADE, CODIGO, NOME.
    arrastaTitulos(h, QPoint(h->sectionViewportPosition(2) + 20, h->height() / 2), QPoint(3, h->height() / 2));
    EXPECT_EQ(titulos(), QStringList({"CIDADE", "CODIGO", "NOME"}));
    // CODIGO, now second, is dropped 3 pixels short of NOME's right edge, so it lands after NOME.
    arrastaTitulos(h, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2),
                   QPoint(h->sectionViewportPosition(2) + h->sectionSize(2) - 3, h->height() / 2));
    EXPECT_EQ(titulos(), QStringList({"CIDADE", "NOME", "CODIGO"}));
    ASSERT_TRUE(salvaComTitulo("Cidade antes"));
    // Each field is saved with its name as title, its display width and flag F, in the dragged
    // order.
    EXPECT_EQ(ElementosEntradaLista(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1")),
              QStringList({"DOCUMENT", "TITULO=Cidade antes", "FIELDS", "FIELD=CIDADE;15;CIDADE;F", "FIELD=NOME;30;NOME;F",
                           "FIELD=CODIGO;6;CODIGO;F"}));
    // The next run opens the form with the user's layout, in the order dragged.
    novaExecucao();
    prepara();
    // The new run starts with no designed list, and the saved entry still brings back the dragged
    // order.
    EXPECT_EQ(titulos(), QStringList({"CIDADE", "NOME", "CODIGO"}));
    EXPECT_EQ(grid->Titulo, "Cidade antes");
}

TEST_F(GradeLayouts, AFieldsGridSavesItsVisibleFieldsWithTheirReadOnlyFlag) {
    // Hidden CIDADE should be left out, read-only CODIGO saved with T, and a title containing ';'
    // saved as it stands.
    grid->Selected.clear();
    ds->FieldByName("CIDADE")->Visible = false;
    ds->FieldByName("CODIGO")->ReadOnly = true;
    ds->FieldByName("NOME")->SetDisplayLabel(QString::fromUtf8("Nome; completo"));
    abre();
    teste::QuandoModalAbrir espera([&](ui::TCustomForm* d) {
        d->Find<ui::TEdit>("Edit_0")->SetText("Campos");
        d->Find<ui::TButton>("Bt_Ok")->Click();
    });
    comando("Salvar Configuração")->Click();
    ASSERT_TRUE(espera.Visto());
    // The widths are read back from the fields instead of being written as numbers, since the
    // dataset sets them.
    const int largura = ds->FieldByName("NOME")->DisplayWidth();
    EXPECT_EQ(ElementosEntradaLista(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1")),
              QStringList({QStringLiteral("DOCUMENT"), QStringLiteral("TITULO=Campos"), QStringLiteral("FIELDS"),
                           QStringLiteral("FIELD=CODIGO;%1;CODIGO;T").arg(ds->FieldByName("CODIGO")->DisplayWidth()),
                           QStringLiteral("FIELD=NOME;%1;Nome; completo;F").arg(largura)}));
}

TEST_F(GradeLayouts, AnEmptyTitleSavesNothing) {
    abre();
    // Bt_Ok is pressed with the title left empty.
    teste::QuandoModalAbrir espera([&](ui::TCustomForm* d) { d->Find<ui::TButton>("Bt_Ok")->Click(); });
    comando("Salvar Configuração")->Click();
    EXPECT_TRUE(espera.Visto());
    EXPECT_TRUE(grid->ConfigNodeName().isEmpty());
    // Neither the directory nor an entry row was written.
    EXPECT_EQ(Conteudo(7, kDiretorio), "(none)");
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1"), "(none)");
}

TEST_F(GradeLayouts, DamagedEntryLeavesTheDesignedColumns) {
    Linha(7, kDiretorio,
          "<DOCUMENT><DEFAULT>7-FORMPESSOAS_GRPESSOAS_CONFIG_1</DEFAULT>"
          "<FORMPESSOAS_GRPESSOAS_CONFIG_1>Quebrada</FORMPESSOAS_GRPESSOAS_CONFIG_1></DOCUMENT>");
    // The entry's text is cut off in the middle of a tag; opening must fall back to kProjetadas.
    Linha(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1", "<DOCUMENT><FIELDS><FIELD NAME=");
    abre();
    EXPECT_EQ(grid->Selected, kProjetadas);
}

TEST_F(GradeLayouts, FieldsGridGetsItsDesignedOrderAndVisibilityBack) {
    Linha(7, kDiretorio,
          "<DOCUMENT><DEFAULT>7-FORMPESSOAS_GRPESSOAS_CONFIG_1</DEFAULT>"
          "<FORMPESSOAS_GRPESSOAS_CONFIG_1>Cidade</FORMPESSOAS_GRPESSOAS_CONFIG_1></DOCUMENT>");
    Linha(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1", kEntradaCidade);
    grid->Selected.clear();
    // CIDADE is hidden in the design, yet the stored entry shows it, so Selected has two columns
    // after opening.
    ds->FieldByName("CIDADE")->Visible = false;
    abre();
    EXPECT_EQ(grid->Selected.size(), 2);
    item("Config. Original")->Click();
    // Going back empties Selected, and the columns follow the visible fields again: CODIGO and
    // NOME, without CIDADE.
    EXPECT_TRUE(grid->Selected.isEmpty());
    QStringList colunas;
    for (int i = 0; i < grid->ColumnCount(); ++i) colunas << grid->Column(i).FieldName;
    EXPECT_EQ(colunas, QStringList({"CODIGO", "NOME"}));
    EXPECT_EQ(padraoUsuario(), "DEFAULT");
}

TEST_F(GradeLayouts, SwitchingLayoutsOffHidesTheCommandsAndRestoresTheDesign) {
    Linha(7, kDiretorio,
          "<DOCUMENT><DEFAULT>7-FORMPESSOAS_GRPESSOAS_CONFIG_1</DEFAULT>"
          "<FORMPESSOAS_GRPESSOAS_CONFIG_1>Cidade</FORMPESSOAS_GRPESSOAS_CONFIG_1></DOCUMENT>");
    Linha(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1", kEntradaCidade);
    abre();
    ASSERT_NE(grid->Selected, kProjetadas);
    // Switching layouts off brings the design back at once, without the grid being reopened.
    grid->SetHabilitaConfiguracao(false);
    EXPECT_EQ(grid->Selected, kProjetadas);
    QStringList visiveis;
    TMenuItem* raiz = grid->PopupProprio()->Items();
    for (int i = 0; i < raiz->Count(); ++i)
        if (raiz->Items(i)->Visible) visiveis << raiz->Items(i)->Caption;
    // Only the export, print and separator items stay visible; every layout command is hidden.
    EXPECT_EQ(visiveis, QStringList({"-", "Exportar para Excel", "Exportar para HTML", "-", "Imprimir"}));
}

TEST_F(GradeLayouts, NoLayoutCommandsWithoutABalancerOrWithTheFormsOwnPopup) {
    Linha(7, kDiretorio,
          "<DOCUMENT><DEFAULT>7-FORMPESSOAS_GRPESSOAS_CONFIG_1</DEFAULT>"
          "<FORMPESSOAS_GRPESSOAS_CONFIG_1>Cidade</FORMPESSOAS_GRPESSOAS_CONFIG_1></DOCUMENT>");
    Linha(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1", kEntradaCidade);
    // The form's own popup: nothing to build, nothing applied.
    auto* doForm = new ToxPopupMenu(form);
    grid->PopupMenu = doForm;
    abre();
    EXPECT_EQ(grid->Selected, kProjetadas);
    EXPECT_TRUE(itens().isEmpty());

    // A balancer that is not connected: designed columns, empty submenu.
    grid->SetDataSource(nullptr);
    grid->PopupMenu = grid->PopupProprio();
    OxLoadBalance()->Connected = false;
    grid->SetDataSource(src);
    EXPECT_EQ(grid->Selected, kProjetadas);
    EXPECT_TRUE(itens().isEmpty());
    // Set back before the test ends, so that later tests find the balancer connected.
    OxLoadBalance()->Connected = true;
}

}  // namespace

namespace {

// The popup that now has the mouse, as a QMenu, or nullptr when none is open.
QMenu* MenuAberto() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Right-click over the grid's first cell, then the menu path clicked item by item.
void EscolheNoPopup(QTableView* vista, const QStringList& caminho) {
    // Right-clicking the first cell needs at least one row; the test that calls this appends one.
    const QPoint p = vista->visualRect(vista->model()->index(0, 0)).center();
    teste::EventoRato(vista->viewport(), p, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    teste::EventoRato(vista->viewport(), p, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    for (const QString& texto : caminho) {
        // Each click on a submenu item opens that submenu, which becomes the active popup for the
        // next caption.
        QMenu* m = MenuAberto();
        ASSERT_NE(m, nullptr) << "no menu for " << texto.toStdString();
        QAction* achada = nullptr;
        for (QAction* a : m->actions())
            if (a->isVisible() && a->text() == texto) achada = a;
        // A failed ASSERT returns from this function at once, leaving any menu it opened still on
        // screen.
        ASSERT_NE(achada, nullptr) << texto.toStdString();
        const QPoint c = m->actionGeometry(achada).center();
        teste::EventoRato(m, c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        teste::EventoRato(m, c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    }
    while (QWidget* w = QApplication::activePopupWidget()) w->close();
}

// The texts of the "Configuração" submenu as the user opens it, checked ones marked.
QStringList SubmenuNaTela(QTableView* vista) {
    // Opens the popup the same way and reads the "Configuração" submenu's actions without opening
    // it. Separators are skipped, and checked items get " *".
    const QPoint p = vista->visualRect(vista->model()->index(0, 0)).center();
    teste::EventoRato(vista->viewport(), p, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    teste::EventoRato(vista->viewport(), p, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    QStringList r;
    if (QMenu* m = MenuAberto())
        for (QAction* a : m->actions())
            if (a->text() == QString::fromUtf8("Configuração") && a->menu())
                for (QAction* b : a->menu()->actions())
                    if (!b->isSeparator()) r << b->text() + (b->isChecked() ? QStringLiteral(" *") : QString());
    // Dismissed with a click on the form beside the grid, as the user does.
    QWidget* janela = vista->window();
    // Four pixels inside the bottom-right corner of a 560 by 260 form is (556,256), outside the
    // grid at 540 by 240, so the click falls on the form beside it.
    const QPoint fora(janela->width() - 4, janela->height() - 4);
    teste::EventoRato(janela, fora, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    teste::EventoRato(janela, fora, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    return r;
}

}  // namespace

TEST_F(GradeLayouts, GoingBackToTheDesignedLayoutNeverSavesOverTheLayoutWornBefore) {
    auto mostra = [&] {
        // One row is posted so the grid has a first cell to right-click.
        ds->Append();
        ds->FieldByName("CODIGO")->SetAsInteger(1);
        ds->FieldByName("NOME")->SetAsString("Ana");
        ds->Post();
        abre();
        form->SetBounds(0, 0, 560, 260);
        grid->SetBounds(0, 0, 540, 240);
        form->Show();
        form->Handle()->activateWindow();
        QApplication::processEvents();
        return static_cast<QTableView*>(grid->Handle());
    };
    // Run 1: the designed layout saved under "Layout A"; the submenu lists it at once.
    QTableView* vista = mostra();
    {
        teste::QuandoModalAbrir espera([&](ui::TCustomForm* d) {
            d->Find<ui::TEdit>("Edit_0")->SetText("Layout A");
            d->Find<ui::TButton>("Bt_Ok")->Click();
        });
        // Run 1 saves the designed columns through the popup, which must ask for a title.
        EscolheNoPopup(vista, {QString::fromUtf8("Salvar Configuração")});
        ASSERT_TRUE(espera.Visto());
    }
    const QStringList layoutA = ElementosEntradaLista(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1"));
    ASSERT_EQ(layoutA, QStringList({"DOCUMENT", "TITULO=Layout A", "FIELDS", QString::fromUtf8("FIELD=CODIGO;6;Código;F"),
                                    "FIELD=NOME;30;Nome;F"}));
    // The new entry is listed and checked in the same run, with no "Comum" section.
    EXPECT_EQ(SubmenuNaTela(vista),
              QString::fromUtf8("Edição|Config. Original|Usuário|Layout A *").split('|'));

    // Run 2: opened with Layout A; back to the designed layout, "Nome" widened, saved.
    novaExecucao();
    vista = mostra();
    // Run 2 opens wearing Layout A, its stored default.
    ASSERT_EQ(grid->ConfigNodeName(), "FORMPESSOAS_GRPESSOAS_CONFIG_1");
    EscolheNoPopup(vista, {QString::fromUtf8("Configuração"), "Config. Original"});
    EXPECT_EQ(grid->Selected, kProjetadas);
    QHeaderView* h = vista->horizontalHeader();
    const QPoint borda(h->sectionViewportPosition(1) + h->sectionSize(1) - 1, h->height() / 2);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, borda);
    // The same drag as arrastaTitulos, but 12 pixels a step up to 60, widening "Nome".
    for (int i = 1; i <= 5; ++i) {
        const QPoint p = borda + QPoint(12 * i, 0);
        QMouseEvent m(QEvent::MouseMove, QPointF(p), h->viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(h->viewport(), &m);
    }
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, borda + QPoint(60, 0));
    QApplication::processEvents();
    bool perguntou = false;
    {
        teste::QuandoModalAbrir espera([&](ui::TCustomForm* d) {
            perguntou = true;
            d->Find<ui::TEdit>("Edit_0")->SetText("Larga");
            d->Find<ui::TButton>("Bt_Ok")->Click();
        });
        EscolheNoPopup(vista, {QString::fromUtf8("Salvar Configuração")});
    }
    // Going back to the design left no entry worn, so the save must ask for a new title.
    EXPECT_TRUE(perguntou) << "a save from the designed layout asks its title";
    // Layout A is unchanged and Larga is expected as entry 2, different from A.
    EXPECT_EQ(ElementosEntradaLista(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_1")), layoutA) << "Layout A kept";
    const QStringList larga = ElementosEntradaLista(Conteudo(7, "FORMPESSOAS_GRPESSOAS_CONFIG_2"));
    ASSERT_GE(larga.size(), 2);
    EXPECT_EQ(larga[1], "TITULO=Larga");
    EXPECT_NE(larga, layoutA);
}
