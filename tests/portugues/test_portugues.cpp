// What a Portuguese-speaking user reads: the titles and buttons of the boxes
// on screen, the yes/no texts of the grids and their exports, the platform's
// messages and Qt's own windows, each read from the window the user sees.
// The expected texts are written out here: the framework's box titles
// "Atenção", "Erro", "Informação", "Confirmar"; the suite's "Verdadeiro" and
// "Falso" and "Não foi possível criar o arquivo de exportação"; the platform
// messages as their reviewed tables word them.
#include "framework/controls/cOxDBGrid.h"
#include "framework/controls/cOxDialogs.h"
#include "framework/services/cOxClientDataSet.h"
#include "grid/cxGrid.h"
#include "tests/CaixasMensagem.h"
#include "tests/EntradaJanela.h"
#include "tests/IniciaFramework.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using rtl::String;
using rtl::Variant;
using namespace ui;

// Gives googletest a printer for QString, so a failed EXPECT_EQ shows the text in quotes instead
// of raw object bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Lists print joined by " | ", so a failed button comparison reads like Não | Sim.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }

namespace {

// Decodes the literal as UTF-8, so accented words such as "Atenção" or "Zé" reach Qt as the same
// characters the screen shows.
QString U(const char* s) { return QString::fromUtf8(s); }

class FormaTeste : public TForm {
    OX_OBJECT(FormaTeste, TForm)
public:
    using TForm::TForm;
};

class Portugues : public ::testing::Test {
protected:
    void SetUp() override { teste::IniciaFrameworkComoPrograma(); }
    // Pumps the event queue a fixed twenty times rather than waiting on a condition, so shows,
    // clicks and posted events have run before a test reads the screen.
    static void espera() {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
    }
};

// Each case opens one MessageDlg and checks the box's title, its text, and its set of button
// captions; button order is not part of the check.
TEST_F(Portugues, ThePlatformsBoxesAreTitledAndButtonedInPortuguese) {
    const struct {
        TMsgDlgType tipo;
        TMsgDlgButtons botoes;
        const char* titulo;
        const char* legendas;
    } casos[] = {
        {mtWarning, mbOK, "Atenção", "OK"},
        {mtError, mbOK, "Erro", "OK"},
        {mtInformation, mbOK, "Informação", "OK"},
        {mtConfirmation, mbYes | mbNo, "Confirmar", "Sim|Não"},
        {mtConfirmation, mbOK | mbCancel, "Confirmar", "OK|Cancelar"},
    };
    for (const auto& c : casos) {
        // A new reader on each pass, so Titulos[0] is this case's box and not one left over from
        // an earlier case.
        teste::LeitorCaixas caixas;
        MessageDlg(U("Deseja Salvar as Alterações???"), c.tipo, c.botoes, 0);
        // ASSERT rather than EXPECT, so a case that opened no box stops before the [0] reads
        // below.
        ASSERT_EQ(caixas.Titulos.size(), 1) << c.titulo;
        EXPECT_EQ(caixas.Titulos[0], U(c.titulo));
        EXPECT_EQ(caixas.Textos[0], U("Deseja Salvar as Alterações???"));
        // Botoes[0] holds one box's captions joined by '|'; sorting both lists makes "Não|Sim"
        // equal "Sim|Não".
        QStringList lidas = caixas.Botoes[0].split('|');
        lidas.sort();
        QStringList esperadas = U(c.legendas).split('|');
        esperadas.sort();
        EXPECT_EQ(lidas, esperadas) << c.titulo;
    }
}

// The click handler throws and nothing in the test catches it, so the box comes from the
// framework's own handling of the click; the expected text ends with a period that the thrown
// message lacks.
TEST_F(Portugues, AFailureNobodyHandledIsShownUnderErro) {
    FormaTeste form(nullptr);
    form.SetBounds(0, 0, 200, 80);
    auto* botao = new TButton(&form);
    botao->SetParent(&form);
    botao->SetBounds(8, 8, 120, 25);
    botao->OnClick = [](classes::TObject*) { throw rtl::Exception(U("Não foi possível gravar")); };
    form.Show();
    // The form must be shown and settled before the click, and the reader starts only afterwards,
    // so only the failure's box is recorded.
    espera();
    teste::LeitorCaixas caixas;
    teste::CliqueJanela(botao);
    espera();
    EXPECT_EQ(caixas.Titulos, QStringList{U("Erro")});
    EXPECT_EQ(caixas.Textos, QStringList{U("Não foi possível gravar.")});
}

// The list grid over a yes/no field: Ana active, Zé not.
class ListaLogica : public Portugues {
protected:
    // Two rows in insertion order, row 0 Ana and row 1 Zé; ATIVO is the second field, which is why
    // the tests read column 1.
    void SetUp() override {
        Portugues::SetUp();
        form = new FormaTeste(nullptr);
        form->SetName(QStringLiteral("FormaTeste"));
        form->SetBounds(0, 0, 420, 200);
        ds = new TOxClientDataSet(form);
        ds->SetName(QStringLiteral("CDS_Ativos_"));
        ds->FieldDefs().Add(QStringLiteral("NOME"), data::ftString, 20);
        ds->FieldDefs().Add(QStringLiteral("ATIVO"), data::ftBoolean);
        ds->CreateDataSet();
        for (auto [nome, ativo] : {std::pair{"Ana", true}, std::pair{"Zé", false}}) {
            ds->Append();
            ds->FieldByName(QStringLiteral("NOME"))->SetAsString(U(nome));
            ds->FieldByName(QStringLiteral("ATIVO"))->SetValue(Variant(ativo));
            ds->Post();
        }
        // Puts the cursor back on row 0 after the appends left it on the last row.
        ds->First();
        fonte = new data::TDataSource(form);
        fonte->SetDataSet(ds);
        grade = new TOxDBGrid(form);
        grade->SetName(QStringLiteral("Gr_Ativos"));
        grade->SetParent(form);
        grade->SetBounds(8, 8, 400, 180);
        grade->SetDataSource(fonte);
        form->Show();
        // Activates the window so typed keys reach this form and not whatever window had focus
        // before.
        form->Handle()->activateWindow();
        espera();
    }
    // Only the form is deleted; the dataset, data source and grid were all constructed with the
    // form as their owner.
    void TearDown() override { delete form; }
    // The grid's handle is its QTableView, and cells are read and clicked through that view.
    QTableView* vista() { return static_cast<QTableView*>(grade->Handle()); }
    // Keys go where the focus is; the grid when a closed box left none.
    QWidget* foco() { return QApplication::focusWidget() ? QApplication::focusWidget() : vista(); }
    // Reads the view model's display text, meaning what the cell shows rather than the field's
    // stored value.
    QString celula(int linha, int coluna) { return vista()->model()->index(linha, coluna).data().toString(); }
    // Clicks the centre of the ATIVO cell, opens the editor with F2, selects the old text with
    // Ctrl+A so typing replaces it, and commits with Return.
    void digitaNaCelula(int linha, const char* texto) {
        const QPoint p = vista()->visualRect(vista()->model()->index(linha, 1)).center();
        teste::CliqueJanela(vista()->viewport(), p);
        QTest::keyClick(foco(), Qt::Key_F2);
        espera();
        QTest::keyClick(foco(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(foco(), U(texto));
        QTest::keyClick(foco(), Qt::Key_Return);
        espera();
    }
    FormaTeste* form = nullptr;
    TOxClientDataSet* ds = nullptr;
    data::TDataSource* fonte = nullptr;
    TOxDBGrid* grade = nullptr;
};

// Shows that typed Portuguese words map back to booleans: the rows swap from Verdadeiro/Falso to
// Falso/Verdadeiro with no box shown.
TEST_F(ListaLogica, YesNoCellsReadVerdadeiroAndFalsoAndTakeThemTypedBack) {
    EXPECT_EQ(celula(0, 1), U("Verdadeiro"));
    EXPECT_EQ(celula(1, 1), U("Falso"));
    teste::LeitorCaixas caixas;
    digitaNaCelula(0, "Falso");
    digitaNaCelula(1, "Verdadeiro");
    EXPECT_TRUE(caixas.Textos.isEmpty()) << caixas.Textos.join('|').toStdString();
    // Return can leave the row still in edit, so it is posted here before the stored values are
    // read back.
    if (ds->State() != data::dsBrowse) ds->Post();
    ds->First();
    EXPECT_FALSE(ds->FieldByName(QStringLiteral("ATIVO"))->AsBoolean());
    ds->Next();
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("ATIVO"))->AsBoolean());
    EXPECT_EQ(celula(0, 1), U("Falso"));
    EXPECT_EQ(celula(1, 1), U("Verdadeiro"));
    // A word that is neither is refused in Portuguese.
    digitaNaCelula(0, "talvez");
    ASSERT_EQ(caixas.Textos.size(), 1);
    EXPECT_EQ(caixas.Titulos[0], U("Erro"));
    EXPECT_EQ(caixas.Textos[0], U("'talvez' não é um valor lógico válido para o campo 'ATIVO'."));
}

// Picks the file a user would type, and leaves the boxes to the real dialogs.
class EscolheArquivo : public QtDialogService {
public:
    QString arquivo;
    // Fills in the path without showing a window and reports that the user confirmed; the second
    // argument is ignored.
    bool ExecuteFileDialog(TOpenDialog& dialog, bool) override {
        dialog.FileName = arquivo;
        dialog.Files = QStringList{arquivo};
        return true;
    }
};

TEST_F(ListaLogica, AFailedExportSaysSoInPortuguese) {
    teste::LeitorCaixas caixas;
    EscolheArquivo escolha;
    QTemporaryDir pasta;
    // The subfolder nao_existe is never created inside the temporary folder, so creating the
    // export file there has to fail.
    escolha.arquivo = pasta.filePath(QStringLiteral("nao_existe/lista.html"));
    SetDialogService(&escolha);
    TMenuItem* exportar = nullptr;
    // Only the popup's top-level items are searched, and the item is matched by its Portuguese
    // caption.
    TMenuItem* raiz = grade->PopupMenu->Items();
    for (int i = 0; i < raiz->Count(); ++i)
        if (raiz->Items(i)->Caption == U("Exportar para HTML")) exportar = raiz->Items(i);
    ASSERT_NE(exportar, nullptr);
    RunGuarded(exportar, [&] { exportar->Click(); });  // as the menu's action runs it
    espera();
    // Cleared before the asserts, because an early return would otherwise leave the service
    // pointing at the local escolha after it is destroyed.
    SetDialogService(nullptr);
    ASSERT_EQ(caixas.Textos.size(), 1);
    EXPECT_EQ(caixas.Titulos[0], U("Erro"));
    // The %1 placeholder receives the exact path that was chosen, and the reason clause that
    // follows is in Portuguese.
    EXPECT_EQ(caixas.Textos[0], U("Não foi possível criar o arquivo de exportação \"%1\". Não existe o arquivo ou pasta.")
                                    .arg(escolha.arquivo));
}

// The maximum of true and false is true, so the footer and both exported files must print
// Verdadeiro and never the English True.
TEST_F(Portugues, AYesNoMaximumReadsVerdadeiroInTheFooterAndBothExports) {
    FormaTeste form(nullptr);
    form.SetBounds(0, 0, 420, 240);
    data::TClientDataSet cds(&form);
    cds.FieldDefs().Add(QStringLiteral("NOME"), data::ftString, 20);
    cds.FieldDefs().Add(QStringLiteral("ATIVO"), data::ftBoolean);
    cds.CreateDataSet();
    for (auto [nome, ativo] : {std::pair{"Ana", true}, std::pair{"Zé", false}}) {
        cds.Append();
        cds.FieldByName(QStringLiteral("NOME"))->SetAsString(U(nome));
        cds.FieldByName(QStringLiteral("ATIVO"))->SetValue(Variant(ativo));
        cds.Post();
    }
    data::TDataSource fonte(&form);
    fonte.SetDataSet(&cds);
    auto* g = new grid::TcxGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 400, 220);
    grid::TcxCustomGridView* v = g->CreateView();
    v->DataController().SetDataSource(&fonte);
    v->CreateAllItems();
    v->ColumnByFieldName(QStringLiteral("ATIVO"))->FooterSummary = grid::skMax;
    v->OptionsViewFooter = true;
    form.Show();
    espera();
    // What the footer paints.
    EXPECT_EQ(v->DataController().SummaryText(v->ColumnByFieldName(QStringLiteral("ATIVO"))), U("Verdadeiro"));
    QTemporaryDir pasta;
    // Both exports use the base name "a" with their own extension, which produces a.html and a.xls
    // in the same folder.
    grid::ExportGridToHTML(pasta.filePath(QStringLiteral("a")), g, true, true, QStringLiteral("html"));
    grid::ExportGridToExcel(pasta.filePath(QStringLiteral("a")), g, true, true, true, QStringLiteral("xls"));
    for (const char* ext : {"a.html", "a.xls"}) {
        QFile f(pasta.filePath(QString::fromLatin1(ext)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ext;
        const QString texto = QString::fromUtf8(f.readAll());
        // Exactly two matches: Ana's cell and the footer; Zé's row reads Falso.
        EXPECT_EQ(texto.count(U("Verdadeiro")), 2) << ext << ": Ana's cell and the footer";
        EXPECT_FALSE(texto.contains(QStringLiteral("True"))) << ext;
    }
}

// Qt's own file dialog, as the framework's open dialog shows it.
TEST_F(Portugues, QtsFileDialogSpeaksBrazilianPortuguese) {
    QTemporaryDir pasta;
    QDir(pasta.path()).mkdir(QStringLiteral("contratos"));
    QStringList tipos, cabecalhos, botoes;
    QString data;
    QTimer olho;
    // A zero-interval timer keeps firing inside the dialog's modal loop until the dialog is up and
    // its model has read the folder; only then does it record and close.
    QObject::connect(&olho, &QTimer::timeout, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!fd) return;
        auto* modelo = fd->findChild<QFileSystemModel*>();
        if (!modelo) return;
        const QModelIndex i = modelo->index(pasta.filePath(QStringLiteral("contratos")));
        // Column 2 is the type; it stays empty while the file system model is still filling in the
        // folder.
        if (!i.isValid() || modelo->data(i.siblingAtColumn(2)).toString().isEmpty()) return;  // still being read
        olho.stop();
        tipos << modelo->data(i.siblingAtColumn(2)).toString();
        data = modelo->data(i.siblingAtColumn(3)).toString();
        for (int c = 0; c < 4; ++c) cabecalhos << modelo->headerData(c, Qt::Horizontal).toString();
        // The '&' mnemonic markers are stripped, so "&Abrir" compares as "Abrir".
        for (QAbstractButton* b : fd->findChild<QDialogButtonBox*>()->buttons()) botoes << b->text().remove('&');
        // Rejecting the dialog is what lets Execute return and the test continue.
        fd->reject();
    });
    olho.start(0);
    ToxOpenDialog dlg(nullptr);
    dlg.InitialDir = pasta.path();
    dlg.Filter = QStringLiteral("UDL|*.udl");
    {
        // The reader is scoped to the Execute call alone and ends as soon as the dialog closes.
        teste::LeitorCaixas real;  // the real dialogs, not a scripted service
        dlg.Execute();
    }
    EXPECT_EQ(tipos, QStringList{U("Pasta")});
    EXPECT_EQ(cabecalhos, (QStringList{U("Nome"), U("Tamanho"), U("Tipo"), U("Data de modificação")}));
    botoes.sort();
    EXPECT_EQ(botoes, (QStringList{U("Abrir"), U("Cancelar")}));
    // Day, month and year in the Brazilian order, numbers only: no English month.
    const QDateTime quando = QFileInfo(pasta.filePath(QStringLiteral("contratos"))).lastModified();
    // startsWith, because the date column also carries the time after the day, month and year.
    EXPECT_TRUE(data.startsWith(quando.toString(QStringLiteral("dd/MM/yyyy")))) << data.toStdString();
}

}  // namespace
