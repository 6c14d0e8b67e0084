// The grids and their owning form against the stand-in application server:
// a saved layout chosen from either grid's popup tells the form, and the list
// grid's "Edição" manages its layouts through the layout list and editor.
#include "framework/controls/cOxConfigGrid.h"
#include "framework/controls/cOxCxGrid.h"
#include "framework/controls/cOxCxGridViews.h"
#include "framework/controls/cOxDBGrid.h"
#include "framework/controls/uFormPropriedadesGrid.h"
#include "framework/forms/uFormORVEX.h"
#include "data/DBClient.h"
#include "tests/EntradaJanela.h"
#include "tests/grades/LayoutsServidor.h"
#include "ui/Menus.h"

#include <QApplication>
#include <QDir>

using rtl::String;
using teste::QuandoAbrir;
using ui::TMenuItem;

// Lets googletest print a QString quoted in failure messages, so a mismatched caption or layout
// row reads as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Joins the rows with " | " so a mismatched layout list, whose rows hold tabs, still reads on one
// line.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }

namespace {

// The owning form counts the grids' notices.
class FormLigada : public TFormORVEX {
    OX_OBJECT(FormLigada, TFormORVEX)
public:
    using TFormORVEX::TFormORVEX;
    // Counts each call of LayoutGridAlterado. The tests compare counts before and after a choice,
    // so one notice per choice shows as a step of one.
    int Avisos = 0;
    void LayoutGridAlterado() override {
        ++Avisos;
        // The base handler still runs, so the form behaves as it would without the counting.
        TFormORVEX::LayoutGridAlterado();
    }
};

// The list grid's designed columns. Each row is the field, width, caption and a last letter,
// separated by tabs: the same four parts a saved FIELD entry holds with semicolons. So
// "CIDADE;15;Cidade;F" in kEntradaCidade becomes "CIDADE\t15\tCidade\tF" in Selected.
const QStringList kProjetadas = {QString::fromUtf8("CODIGO\t6\tCódigo\tF"), "NOME\t30\tNome\tF"};
// The server key of the list grid's layout list. It matches the form name set in SetUp and the
// grid name set in gradeLista, upper-cased, followed by _CONFIG.
const char* const kDirLista = "FORMLIGADA_GRPESSOAS_CONFIG";
// A saved layout titled "Por cidade" with two fields, CIDADE at width 15 and NOME at width 30.
const char* const kEntradaCidade =
    "<DOCUMENT><TITULO>Por cidade</TITULO><FIELDS><FIELD NAME=\"CIDADE;15;Cidade;F\"/>"
    "<FIELD NAME=\"NOME;30;Nome da pessoa;T\"/></FIELDS></DOCUMENT>";

// A submenu item by its caption, leading blanks aside.
TMenuItem* Procura(TMenuItem* m, const QStringList& caminho) {
    // Walks the path one caption per menu level. Once a level has no match, m is null, the inner
    // loop stops at once and the result stays nullptr through the remaining levels.
    for (const QString& c : caminho) {
        TMenuItem* achado = nullptr;
        for (int i = 0; m && i < m->Count() && !achado; ++i)
            if (m->Items(i)->Caption.trimmed() == c) achado = m->Items(i);
        // A missing caption makes m null here, and that null is what Procura returns.
        m = achado;
    }
    return m;
}

class GradesDoForm : public LayoutsServidor {
protected:
    void SetUp() override {
        LayoutsServidor::SetUp();
        ui::EnsureQtApplication();
        // An application object is made only when none exists yet, and TearDown drops it again
        // through app_.
        if (!ui::Application) app_ = std::make_unique<ui::TApplication>();
        form = CriaForm<FormLigada>(nullptr);
        form->SetName("FormLigada");
        form->SetClientSize(600, 400);
        ds = new data::TClientDataSet(form);
        ds->FieldDefs().Add("CODIGO", data::ftInteger);
        ds->FieldDefs().Add("NOME", data::ftString, 30);
        ds->FieldDefs().Add("CIDADE", data::ftString, 30);
        ds->CreateDataSet();
        // Two rows, Ana in Recife and Zé in Natal. fromUtf8 keeps the accented name intact.
        for (auto [codigo, nome, cidade] : {std::tuple{1, "Ana", "Recife"}, std::tuple{2, "Zé", "Natal"}}) {
            ds->Append();
            ds->FieldByName("CODIGO")->SetAsInteger(codigo);
            ds->FieldByName("NOME")->SetAsString(QString::fromUtf8(nome));
            ds->FieldByName("CIDADE")->SetAsString(QString::fromUtf8(cidade));
            ds->Post();
        }
        src = new data::TDataSource(form);
        src->SetDataSet(ds);
    }
    // Steps run in the reverse of SetUp: the form goes before the application object, and both go
    // before the server is torn down.
    void TearDown() override {
        delete form;
        app_.reset();
        LayoutsServidor::TearDown();
    }
    // Each call makes a new grid named GrPessoas, the name in kDirLista. Selected is set to the
    // designed columns before the data source is bound.
    TOxDBGrid* gradeLista() {
        auto* g = new TOxDBGrid(form);
        g->SetName("GrPessoas");
        g->SetParent(form);
        g->SetBounds(0, 0, 600, 200);
        g->Selected = kProjetadas;
        g->SetDataSource(src);
        return g;
    }
    // A folder beside the test executable, created when missing, that receives the editor
    // screenshot.
    String pasta() {
        const String p = QCoreApplication::applicationDirPath() + QStringLiteral("/ligacoes_saida");
        QDir().mkpath(p);
        return p;
    }

    FormLigada* form = nullptr;
    data::TClientDataSet* ds = nullptr;
    data::TDataSource* src = nullptr;
    std::unique_ptr<ui::TApplication> app_;
};

TEST_F(GradesDoForm, ALayoutChosenFromTheListGridsPopupTellsTheForm) {
    // Seeds the server with a list holding one entry, _CONFIG_4 titled "Por cidade", and with that
    // entry's layout. The list has no DEFAULT line.
    Linha(7, kDirLista, "<DOCUMENT><FORMLIGADA_GRPESSOAS_CONFIG_4>Por cidade</FORMLIGADA_GRPESSOAS_CONFIG_4></DOCUMENT>");
    Linha(7, "FORMLIGADA_GRPESSOAS_CONFIG_4", kEntradaCidade);
    TOxDBGrid* g = gradeLista();
    // With no default in the list, the new grid keeps its designed columns and the form receives
    // no notice.
    EXPECT_EQ(form->Avisos, 0);  // no default: the designed columns, nothing applied
    Procura(g->PopupMenu->Items(), {QString::fromUtf8("Configuração"), "Por cidade"})->Click();
    // Choosing the entry replaces the columns with its two fields, captions included: "Nome da
    // pessoa" and the T flag come from kEntradaCidade.
    EXPECT_EQ(g->Selected, QStringList({"CIDADE\t15\tCidade\tF", "NOME\t30\tNome da pessoa\tT"}));
    EXPECT_EQ(form->Avisos, 1);
    // Going back to the designed layout applies no saved layout.
    Procura(g->PopupMenu->Items(), {QString::fromUtf8("Configuração"), "Config. Original"})->Click();
    // "Config. Original" brings back kProjetadas, and the notice count stays at 1.
    EXPECT_EQ(g->Selected, kProjetadas);
    EXPECT_EQ(form->Avisos, 1);
}

TEST_F(GradesDoForm, ALayoutChosenFromTheFrameworkGridsPopupTellsTheForm) {
    auto* grade = new TOxCxGrid(form);
    grade->SetName("GdPessoas");
    grade->SetParent(form);
    grade->SetBounds(0, 0, 600, 200);
    // The view is made by the grid, so its popup's layout items act on this view. All three
    // columns start visible.
    auto* vista = dynamic_cast<TOxCxGridDBTableView*>(grade->CreateView());
    vista->SetName("TvPessoas");
    for (const char* campo : {"CODIGO", "NOME", "CIDADE"}) {
        grid::TcxGridColumn* c = vista->CreateColumn();
        c->SetFieldName(QString::fromLatin1(campo));
        c->Caption = QString::fromLatin1(campo);
    }
    vista->DataController().SetDataSource(src);
    EXPECT_EQ(form->Avisos, 0);
    // A layout without the city, saved under a title the user types.
    vista->ColumnByFieldName("CIDADE")->Visible = false;
    {
        // The save command opens a modal dialog. This handler types the title and presses OK, as a
        // user would.
        teste::QuandoModalAbrir espera([&](ui::TCustomForm* d) {
            d->Find<ui::TEdit>("Edit_0")->SetText(QString::fromUtf8("Sem cidade"));
            d->Find<ui::TButton>("Bt_Ok")->Click();
        });
        Procura(grade->PopupMenu()->Items(), {QString::fromUtf8("Salvar Configuração")})->Click();
        // If the dialog never opened, no layout was saved and the later lookup of "Sem cidade"
        // would find nothing.
        ASSERT_TRUE(espera.Visto());
    }
    // The user shows the city again by hand, then chooses the saved layout.
    vista->ColumnByFieldName("CIDADE")->Visible = true;
    // The count is taken after saving, so the check below measures only the choice of the saved
    // layout.
    const int antes = form->Avisos;
    TMenuItem* salvo = Procura(grade->PopupMenu()->Items(), {QString::fromUtf8("Configuração"), "Sem cidade"});
    ASSERT_NE(salvo, nullptr);
    salvo->Click();
    // Applying the saved layout hides CIDADE again, undoing the manual change made after saving.
    EXPECT_FALSE(vista->ColumnByFieldName("CIDADE")->Visible);
    EXPECT_EQ(form->Avisos, antes + 1);
}

// Rows of the column list as "FIELD=S|N".
QStringList Oferecidos(TFormPropriedadesGridEd* ed) {
    // Walks the editor's column dataset from First to Eof. Each row gives "FIELD=" followed by the
    // COL_BO_VISIVEL text, so the order matches the editor's list.
    QStringList r;
    for (ed->CL_Colunas_->First(); !ed->CL_Colunas_->Eof(); ed->CL_Colunas_->Next())
        r << ed->CL_Colunas_->FieldByName("COL_ST_FIELD")->AsString() + "=" +
                 ed->CL_Colunas_->FieldByName("COL_BO_VISIVEL")->AsString();
    return r;
}

// The user ticks or unticks a field's box.
void Marca(TFormPropriedadesGridEd* ed, const char* campo, const char* valor) {
    // A failed ASSERT here returns only from Marca, so the calling test goes on running.
    ASSERT_TRUE(ed->CL_Colunas_->Locate("COL_ST_FIELD", rtl::Variant(QString::fromLatin1(campo))));
    ed->CL_Colunas_->Edit();
    ed->CL_Colunas_->FieldByName("COL_BO_VISIVEL")->SetAsString(QString::fromLatin1(valor));
    // The change handler is called directly, as the control would call it. That call is what
    // updates the preview grid.
    ed->Tv_SelecaoColunasCOL_BO_VISIVELPropertiesEditValueChanged();
}

TEST_F(GradesDoForm, EdicaoOnTheListGridInsertsAndRenamesALayoutThroughTheListForm) {
    TOxDBGrid* g = gradeLista();
    // The new CIDADE column's width is read from the dataset rather than fixed here. The expected
    // rows below are built from it.
    const String largura = QString::number(ds->FieldByName("CIDADE")->DisplayWidth());
    auto edicao = [&] { Procura(g->PopupMenu->Items(), {QString::fromUtf8("Configuração"), QString::fromUtf8("Edição")})->Click(); };

    // The outer handler drives the layout list form and the inner one drives the editor it opens.
    // The edit button starts disabled because the list is still empty.
    QuandoAbrir<TFormPropriedadesGrid> insere([&](TFormPropriedadesGrid* f) {
        EXPECT_EQ(f->Caption(), "Propriedades do Grid");
        EXPECT_FALSE(f->Bt_EditaConfig->Enabled());
        QuandoAbrir<TFormPropriedadesGridEd> editor([&](TFormPropriedadesGridEd* ed) {
            EXPECT_EQ(ed->GridLista, g);
            EXPECT_EQ(g->Parent(), ed->Gb_ConfigTemp);
            EXPECT_EQ(Oferecidos(ed), QStringList({"CODIGO=S", "NOME=S", "CIDADE=N"}));
            Marca(ed, "CODIGO", "N");
            Marca(ed, "CIDADE", "S");
            // The preview is the grid itself.
            EXPECT_EQ(g->Selected, QStringList({"NOME\t30\tNOME\tF", "CIDADE\t" + largura + "\tCIDADE\tF"}));
            ed->Ed_Titulo->SetText("Por cidade");
            EXPECT_TRUE(ed->Handle()->grab().save(pasta() + "/editor_lista.png"));
            ed->Bt_Ok->Click();
        });
        f->Bt_InsereConfig->Click();
        EXPECT_TRUE(editor.Visto());
        // Inserting from this form leaves exactly one entry in the list.
        EXPECT_EQ(f->Entradas().size(), 1);
        f->Bt_Fechar->Click();
    });
    edicao();
    ASSERT_TRUE(insere.Visto());
    EXPECT_EQ(g->Parent(), form);
    // The entry is numbered _1, and the list's DEFAULT line now points at it next to the entry's
    // title.
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, kDirLista)),
              QStringList({"DEFAULT=7-FormLigada_GrPessoas_CONFIG_1", "FormLigada_GrPessoas_CONFIG_1=Por cidade"}));
    EXPECT_EQ(ElementosEntradaLista(Conteudo(7, "FORMLIGADA_GRPESSOAS_CONFIG_1")),
              QStringList({"DOCUMENT", "TITULO=Por cidade", "FIELDS", "FIELD=NOME;30;NOME;F",
                           "FIELD=CIDADE;" + largura + ";CIDADE;F"}));
    // The list's default is the layout the grid now wears, and the form was told.
    EXPECT_EQ(g->ConfigNodeName().toUpper(), "FORMLIGADA_GRPESSOAS_CONFIG_1");
    // At least one notice is required, not exactly one.
    EXPECT_GE(form->Avisos, 1);
    EXPECT_TRUE(Procura(g->PopupMenu->Items(), {QString::fromUtf8("Configuração"), "Por cidade"})->Checked);

    // Altering: the title comes from the entry and can change.
    QuandoAbrir<TFormPropriedadesGrid> altera([&](TFormPropriedadesGrid* f) {
        QuandoAbrir<TFormPropriedadesGridEd> editor([&](TFormPropriedadesGridEd* ed) {
            // Mode "A" is the alter path: the editor takes the entry's title and lets it be
            // changed.
            EXPECT_EQ(ed->Modo, "A");
            EXPECT_EQ(ed->Ed_Titulo->Text(), "Por cidade");
            EXPECT_TRUE(ed->Ed_Titulo->Enabled());
            // A title with an en dash and Greek letters checks that text outside Latin-1 survives
            // the trip through the server.
            ed->Ed_Titulo->SetText(QString::fromUtf8("Cidades – ΩΜ"));
            ed->Bt_Ok->Click();
        });
        f->Bt_EditaConfig->Click();
        EXPECT_TRUE(editor.Visto());
        f->Bt_Fechar->Click();
    });
    edicao();
    ASSERT_TRUE(altera.Visto());
    // Altering keeps the same entry key and DEFAULT line. Only the title changes, both in the list
    // and inside the entry (lida[1]).
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, kDirLista)),
              QStringList({"DEFAULT=7-FormLigada_GrPessoas_CONFIG_1",
                           QString::fromUtf8("FormLigada_GrPessoas_CONFIG_1=Cidades – ΩΜ")}));
    const QStringList lida = ElementosEntradaLista(Conteudo(7, "FORMLIGADA_GRPESSOAS_CONFIG_1"));
    ASSERT_GE(lida.size(), 2);
    EXPECT_EQ(lida[1], QString::fromUtf8("TITULO=Cidades – ΩΜ"));
}

}  // namespace
