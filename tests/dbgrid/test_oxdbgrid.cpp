// The framework's list grid driven as a user drives it: title clicks through
// the window system, keys that leave a column, a double click on a memo cell,
// and the pop-up commands; exports read back by LibreOffice and by libxml2's
// HTML parser.
#include "tests/IniciaFramework.h"
#include "framework/controls/cOxDBGrid.h"
#include "framework/forms/uFormEditRich2.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxFields.h"
#include "framework/services/uDM_OxReportAbs.h"
#include "tests/CaixasMensagem.h"
#include "tests/richtext/LibreOffice.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Screen.h"
#include "ui/Shell.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <memory>

using namespace ui;
using data::TField;

// Lets gtest failure messages stream a QString with <<, for example the path in LinhasHtml's parse
// failure.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
// These PrintTo overloads make failed EXPECT_EQ checks on QString or QStringList show readable
// text: quoted strings, and lists joined with " | ".
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }

namespace {

// An empty form class. Its instance is named "FormaLista" in SetUp, and that name becomes the
// first part of the grid's configuration base name.
class FormaLista : public TForm {
    OX_OBJECT(FormaLista, TForm)
public:
    using TForm::TForm;
};

// The report module a printing package would bring.
struct Impressao {
    // The grid passed to the most recent ImprimeGrid call.
    classes::TComponent* grid = nullptr;
    String config, titulo;
    // Counts ImprimeGrid calls. Each call stores the previous count plus one.
    int vezes = 0;
};
// A function-local static, so the record outlives any report module instance. Tests can read it
// after the print command has returned.
Impressao& UltimaImpressao() {
    static Impressao i;
    return i;
}
// A report module whose ImprimeGrid only records its arguments. The print test makes the grid use
// this class by pointing ClasseRelatorio at it.
class TDM_OxReport : public TDM_OxReportAbs {
    OX_OBJECT(TDM_OxReport, TDM_OxReportAbs)
public:
    using TDM_OxReportAbs::TDM_OxReportAbs;
    void ImprimeGrid(classes::TComponent* Grid, const String& NomeConfig, const String& Titulo) override {
        // Replaces the whole record at once and keeps counting: a second print in the same process
        // would leave vezes at 2.
        UltimaImpressao() = {Grid, NomeConfig, Titulo, UltimaImpressao().vezes + 1};
    }
};

// A shell service that only records each path passed to Open. Tests install it with
// SetShellService and read abertos to see which exported file would have been opened.
class ShellVisto : public IShellService {
public:
    QStringList abertos;
    void Open(const String& f) override { abertos << f; }
};

struct Pessoa {
    int codigo;
    const char* nome;
    double valor;
    const char* obs;
};
// Names in mixed case, accents, quotes and markup.
const Pessoa kPessoas[] = {
    {3, "carla", 1.5, "primeira linha"},
    {1, "Ana \"Aninha\" O'Neil", 20, "<b>negrito</b>"},
    {4, "Élio & Cia", -3.25, "ação"},
    {2, "bruno", 0, ""},
};

class GradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        teste::IniciaFrameworkComoPrograma();
        form = new FormaLista(nullptr);
        form->SetName("FormaLista");
        form->SetBounds(0, 0, 560, 260);
        // The dataset, data source and grid are all created with the form as owner. TearDown
        // deletes only the form.
        ds = new TOxClientDataSet(form);
        // This name ends the base name expected on a query form:
        // "FormConsulta_Gr_ConsultaCDS_Pessoa_".
        ds->SetName("CDS_Pessoa_");
        ds->FieldDefs().Add("CODIGO", data::ftInteger);
        ds->FieldDefs().Add("NOME", data::ftString, 40);
        ds->FieldDefs().Add("VALOR", data::ftFloat);
        // OBS is a memo. Its title must not sort, its cells are not editable in place, and a
        // double click on them goes to the rich editor.
        ds->FieldDefs().Add("OBS", data::ftMemo);
        ds->CreateDataSet();
        // Only CODIGO and OBS get display labels. Export headers therefore read
        // "Código|NOME|VALOR|Observação".
        ds->FieldByName("CODIGO")->SetDisplayLabel(QString::fromUtf8("Código"));
        ds->FieldByName("OBS")->SetDisplayLabel(QString::fromUtf8("Observação"));
        // Rows are appended in table order, so the codes start as 3, 1, 4, 2. Row 0 is carla (3)
        // and row 2 is Élio (4).
        for (const Pessoa& p : kPessoas) {
            ds->Append();
            ds->FieldByName("CODIGO")->SetAsInteger(p.codigo);
            ds->FieldByName("NOME")->SetAsString(QString::fromUtf8(p.nome));
            ds->FieldByName("VALOR")->SetAsFloat(p.valor);
            ds->FieldByName("OBS")->SetAsString(QString::fromUtf8(p.obs));
            ds->Post();
        }
        // Makes carla the current record. This is why the unique-key messages name code 3.
        ds->First();
        src = new data::TDataSource(form);
        src->SetDataSet(ds);
        grid = new TOxDBGrid(form);
        grid->SetName("Gr_Pessoas");
        grid->SetParent(form);
        grid->SetBounds(8, 8, 540, 200);
        // The grid is given a BeginLoading/Loaded pair, as a streamed grid would get, so Loaded's
        // adjustments run before the data source is attached.
        grid->BeginLoading();
        grid->Loaded();
        grid->SetDataSource(src);
        // One folder per test: CTest runs the tests of this program side by side.
        pasta = QDir::current().absoluteFilePath(
            QStringLiteral("saida_") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears leftovers from an earlier run. CancelledExportWritesNothing relies on the folder
        // starting empty.
        QDir(pasta).removeRecursively();
        QDir().mkpath(pasta);
    }
    void TearDown() override {
        delete form;
        // Tests point the shell service at a local ShellVisto that dies with the test body, so the
        // pointer is cleared here.
        SetShellService(nullptr);
    }
    void mostra() {
        // Showing the form and then processing events gives the view real geometry before sections
        // and cells are measured.
        form->Show();
        QApplication::processEvents();
    }
    // Assumes the grid's Handle is a QTableView. Every helper that reads the view goes through
    // this cast.
    QTableView* vista() { return static_cast<QTableView*>(grid->Handle()); }
    // Clicks a column title through the window system.
    void clicaTitulo(int coluna, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QHeaderView* h = vista()->horizontalHeader();
        // Aims at the middle of the section in viewport coordinates. A section starting at 0 with
        // width 80 is clicked at x 40, at half the header's height.
        const QPoint p(h->sectionViewportPosition(coluna) + h->sectionSize(coluna) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, p);
        QApplication::processEvents();
    }
    QStringList ordem(const char* campo) {
        QStringList r;
        // Walks from First to Eof and leaves the dataset past the last row. Callers that need a
        // particular record must position it again.
        for (ds->First(); !ds->Eof(); ds->Next()) r << ds->FieldByName(campo)->AsString();
        return r;
    }
    QColor corTitulo(int coluna) {
        QHeaderView* h = vista()->horizontalHeader();
        // Renders the header and samples 3 pixels right of the section's left edge, at mid height,
        // away from the caption text.
        const QImage img = h->grab().toImage();
        return img.pixelColor(h->sectionViewportPosition(coluna) + 3, h->height() / 2);
    }
    // The header style shades its background: near enough to the colour asked.
    static bool Perto(const QColor& a, const QColor& b) {
        // Each channel may differ by at most 47. For example, (0,128,128) and (20,140,110) count
        // as near.
        return std::abs(a.red() - b.red()) < 48 && std::abs(a.green() - b.green()) < 48 &&
               std::abs(a.blue() - b.blue()) < 48;
    }
    TMenuItem* comando(const char* caption) {
        // Only top-level items of the grid's popup are searched, and the caption must match
        // exactly.
        TMenuItem* raiz = grid->PopupMenu->Items();
        for (int i = 0; i < raiz->Count(); ++i)
            if (raiz->Items(i)->Caption == QString::fromUtf8(caption)) return raiz->Items(i);
        // A missing caption records a non-fatal failure, and the function returns null.
        ADD_FAILURE() << "no command " << caption;
        return nullptr;
    }

    FormaLista* form = nullptr;
    TOxClientDataSet* ds = nullptr;
    data::TDataSource* src = nullptr;
    TOxDBGrid* grid = nullptr;
    QString pasta;
    // Scripted dialogs: tests queue answers in FilesToPick and read back the recorded Messages and
    // FileDialogs.
    ScopedScriptedDialogs dlg;
};

TEST_F(GradeTest, CreatedWithTheFrameworkLookAndItsPopupCommands) {
    // A new grid, never loaded, shows the defaults set at construction.
    auto* novo = new TOxDBGrid(form);
    EXPECT_EQ(novo->TitleColor, clMenuBar);
    EXPECT_EQ(novo->TitleFont()->Color, 0x800000u);
    EXPECT_EQ(novo->TitleFont()->Name, "Tahoma");
    EXPECT_EQ(novo->oxOrderColor, 0x808000u);
    EXPECT_EQ(novo->oxOrderFont()->Color, 0xFFFFFFu);
    EXPECT_TRUE(novo->OrderByEnabled);
    EXPECT_TRUE(novo->HabilitaConfiguracao());
    EXPECT_FALSE(novo->Options & infopower::dgIndicator);
    EXPECT_FALSE(novo->Options & infopower::dgConfirmDelete);
    EXPECT_TRUE(novo->EditControlOptions & infopower::ecoCheckboxSingleClick);
    EXPECT_TRUE(novo->MultiSelectOptions & infopower::msoShiftSelect);
    // The popup must be the grid's own menu. The loop below also expects Tag 1 on every item,
    // separators included.
    ASSERT_EQ(novo->PopupMenu, novo->PopupProprio());
    QStringList captions;
    TMenuItem* raiz = novo->PopupMenu->Items();
    for (int i = 0; i < raiz->Count(); ++i) {
        captions << raiz->Items(i)->Caption;
        EXPECT_EQ(raiz->Items(i)->Tag(), 1) << raiz->Items(i)->Caption;
    }
    // Separators appear as "-" in this list, so the expected list fixes both the commands and
    // their grouping.
    EXPECT_EQ(captions, QString::fromUtf8("-|Configuração|-|Exportar para Excel|Exportar para HTML|-|"
                                          "Salvar Configuração|-|Imprimir").split('|'));
}

class TFormConsulta : public TForm {
    OX_OBJECT(TFormConsulta, TForm)
public:
    using TForm::TForm;
};

TEST_F(GradeTest, BaseNameIsOwnerAndGridAndOnTheQueryFormAlsoTheDataset) {
    // Fixture grid: owner name, an underscore, then the grid name.
    EXPECT_TRUE(grid->MontaNomeConfiguracao());
    EXPECT_EQ(grid->NomeBaseConfiguracao(), "FormaLista_Gr_Pessoas");
    TFormConsulta consulta(nullptr);
    consulta.SetName("FormConsulta");
    // On a TFormConsulta the base name also needs the dataset, so it stays empty until a data
    // source is set.
    auto* g = new TOxDBGrid(&consulta);
    g->SetName("Gr_Consulta");
    EXPECT_FALSE(g->MontaNomeConfiguracao());  // no dataset: no layouts at all
    EXPECT_TRUE(g->NomeBaseConfiguracao().isEmpty());
    g->SetDataSource(src);
    EXPECT_TRUE(g->MontaNomeConfiguracao());
    EXPECT_EQ(g->NomeBaseConfiguracao(), "FormConsulta_Gr_ConsultaCDS_Pessoa_");
}

TEST_F(GradeTest, RightClickShowsThePopupWithItsCommands) {
    mostra();
    // A right click through the window system, which turns it into a context-menu request.
    QWidget* janela = vista()->window();
    // The centre of cell (1,1) is mapped from the viewport to the top-level window and then to the
    // screen. Both points are needed for window-system events.
    const QRect r = vista()->visualRect(vista()->model()->index(1, 1));
    const QPointF local = vista()->viewport()->mapTo(janela, r.center());
    const QPointF global = janela->mapToGlobal(local.toPoint());
    using WSI = QWindowSystemInterface;
    // A press followed by a release, each delivered synchronously, so the context-menu request has
    // been handled before events are processed.
    WSI::handleMouseEvent<WSI::SynchronousDelivery>(janela->windowHandle(), local, global, Qt::RightButton,
                                                    Qt::RightButton, QEvent::MouseButtonPress);
    WSI::handleMouseEvent<WSI::SynchronousDelivery>(janela->windowHandle(), local, global, Qt::NoButton,
                                                    Qt::RightButton, QEvent::MouseButtonRelease);
    QApplication::processEvents();
    QMenu* menu = nullptr;
    // The last visible top-level QMenu found is taken as the popup.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_NE(menu, nullptr);
    QStringList textos;
    for (QAction* a : menu->actions()) textos << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_TRUE(textos.contains("Exportar para Excel")) << textos.join('|').toStdString();
    EXPECT_TRUE(textos.contains("Imprimir"));
    // Closes the popup so it does not stay open after this test.
    menu->close();
}

TEST_F(GradeTest, LoadingTurnsTheOldLookIntoTheFrameworkOne) {
    // Each case gives a font, title colours and the values expected after Loaded. The first case
    // is expected to change font, height (-11 to -13) and colours; the second keeps Arial and its
    // custom colours.
    struct Caso { const char* fonte; TColor corTitulo, fonteTitulo; const char* fonteEsperada; int altura;
                  TColor corEsperada, fonteTituloEsperada; };
    const Caso casos[] = {
        {"MS Sans Serif", clBtnFace, clBlack, "Tahoma", -13, clMenuBar, clWindowText},
        {"Arial", clWhite, clRed, "Arial", -11, clWhite, clRed},
    };
    for (const Caso& c : casos) {
        auto* g = new TOxDBGrid(form);
        // Properties are set between BeginLoading and Loaded, as streamed values would be, because
        // Loaded is where the grid's look is adjusted.
        g->BeginLoading();
        g->Options |= infopower::dgIndicator;
        g->Font()->Name = c.fonte;
        g->Font()->Height = -11;
        g->TitleFont()->Name = c.fonte;
        g->TitleFont()->Height = -11;
        g->TitleColor = c.corTitulo;
        g->TitleFont()->Color = c.fonteTitulo;
        g->Loaded();
        EXPECT_EQ(g->Font()->Name, c.fonteEsperada);
        EXPECT_EQ(g->Font()->Height, c.altura);
        EXPECT_EQ(g->TitleFont()->Name, c.fonteEsperada);
        EXPECT_EQ(g->TitleColor, c.corEsperada);
        EXPECT_EQ(g->TitleFont()->Color, c.fonteTituloEsperada);
        // In both cases, loading removes the indicator column and turns on mDisableDialog.
        EXPECT_FALSE(g->Options & infopower::dgIndicator);
        EXPECT_TRUE(g->MemoAttributes & infopower::mDisableDialog);
    }
}

TEST_F(GradeTest, TitleClicksSortAscendingThenDescendingAndShiftAddsAMark) {
    mostra();
    QStringList nomes;
    for (const Pessoa& p : kPessoas) nomes << QString::fromUtf8(p.nome);
    QStringList asc = nomes;
    // Expected orders come from a case-insensitive compare, so the lowercase names are not all
    // placed after "Ana".
    std::sort(asc.begin(), asc.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList desc = asc;
    std::reverse(desc.begin(), desc.end());

    // A plain click leaves NOME as the only mark. A second click on it reverses the order.
    clicaTitulo(1);  // NOME
    EXPECT_EQ(grid->MarcasOrdenacao(), QStringList{"NOME"});
    EXPECT_EQ(ordem("NOME"), asc);
    clicaTitulo(1);
    EXPECT_EQ(ordem("NOME"), desc);

    // A Shift click adds CODIGO as a second mark after NOME instead of replacing it.
    clicaTitulo(0, Qt::ShiftModifier);  // CODIGO
    EXPECT_EQ(grid->MarcasOrdenacao(), QStringList({"NOME", "CODIGO"}));
    EXPECT_EQ(ordem("CODIGO"), QStringList({"1", "2", "3", "4"}));
    const QColor teal(0x00, 0x80, 0x80);
    // Both marked titles, columns 0 and 1, must be drawn near teal, and the unmarked column 2 must
    // not.
    EXPECT_TRUE(Perto(corTitulo(0), teal)) << corTitulo(0).name();
    EXPECT_TRUE(Perto(corTitulo(1), teal)) << corTitulo(1).name();
    EXPECT_FALSE(Perto(corTitulo(2), teal)) << corTitulo(2).name();
    // The rendered grid is saved in the working directory, not the per-test folder.
    grid->RenderToImage().save(QDir::current().absoluteFilePath("grade_ordenada.png"));

    // Shift on a marked title unmarks it while another stays marked.
    clicaTitulo(1, Qt::ShiftModifier);
    EXPECT_EQ(grid->MarcasOrdenacao(), QStringList{"CODIGO"});
    // A Shift click on the only remaining mark leaves it in place.
    clicaTitulo(0, Qt::ShiftModifier);
    EXPECT_EQ(grid->MarcasOrdenacao(), QStringList{"CODIGO"});
}

TEST_F(GradeTest, MemoTitlesAndDisabledOrderingDoNotSort) {
    mostra();
    const QStringList antes = ordem("CODIGO");
    // Clicking a memo title adds no mark.
    clicaTitulo(3);  // OBS, a memo
    EXPECT_TRUE(grid->MarcasOrdenacao().isEmpty());
    // With ordering switched off, a click on an ordinary title does nothing either. The CODIGO
    // order then matches the one read before.
    grid->OrderByEnabled = false;
    clicaTitulo(1);
    EXPECT_TRUE(grid->MarcasOrdenacao().isEmpty());
    EXPECT_EQ(ordem("CODIGO"), antes);
}

TEST_F(GradeTest, TakenUniqueKeyKeepsTheFocusInItsColumn) {
    // CODIGO is the unique key. The test sets UKInValida by hand to say the key is taken.
    ds->FieldUK = "CODIGO";
    auto* campo = dynamic_cast<TOxCampo*>(ds->FieldByName("CODIGO"));
    ASSERT_NE(campo, nullptr);
    mostra();
    grid->SetFocus();
    grid->SetSelectedIndex(0);
    QApplication::processEvents();
    int saidas = 0;
    // Counts only column exits that complete, after the check has passed.
    grid->OnAfterColExit = [&](classes::TObject*) { ++saidas; };

    campo->UKInValida = true;
    // With the key marked taken, Right shows one message naming carla's code 3, keeps column 0
    // selected and fires no exit handler.
    QTest::keyClick(vista(), Qt::Key_Right);
    ASSERT_EQ(dlg.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dlg.dialogs.Messages[0].Text, QString::fromUtf8("Código 3 já está cadastrado."));
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(saidas, 0);

    campo->UKInValida = false;
    // Once the key is valid, the same key moves to column 1, fires the exit handler once and adds
    // no message.
    QTest::keyClick(vista(), Qt::Key_Right);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(saidas, 1);
    EXPECT_EQ(dlg.dialogs.Messages.size(), 1u);
}

TEST_F(GradeTest, LeavingTheGridWithATakenKeyBringsTheFocusBack) {
    ds->FieldUK = "CODIGO";
    auto* campo = dynamic_cast<TOxCampo*>(ds->FieldByName("CODIGO"));
    auto* outro = new TEdit(form);
    outro->SetParent(form);
    outro->SetBounds(8, 215, 100, 20);
    mostra();
    // Activating the window makes the focus changes below take effect in Qt.
    form->Handle()->activateWindow();
    grid->SetFocus();
    grid->SetSelectedIndex(0);
    QApplication::processEvents();
    ASSERT_TRUE(vista()->hasFocus());
    campo->UKInValida = true;
    // Moving focus to another control while the key is taken shows the message and pulls focus
    // back to the view.
    outro->SetFocus();
    QApplication::processEvents();
    ASSERT_EQ(dlg.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dlg.dialogs.Messages[0].Text, QString::fromUtf8("Código 3 já está cadastrado."));
    EXPECT_TRUE(vista()->hasFocus());
    campo->UKInValida = false;
    // With a valid key, focus stays on the other control and no further message appears.
    outro->SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(outro->Focused());
    EXPECT_EQ(dlg.dialogs.Messages.size(), 1u);
}

TEST_F(GradeTest, ACodeTypedInItsCellThatAnotherRecordHoldsKeepsTheUserInTheColumn) {
    ds->FieldUK = "CODIGO";
    auto* campo = dynamic_cast<TOxCampo*>(ds->FieldByName("CODIGO"));
    ASSERT_NE(campo, nullptr);
    // The form's own rule: a code another person has is marked as taken.
    ds->FieldByName("CODIGO")->OnChange = [&](TField* f) {
        const int typed = f->AsInteger();
        campo->UKInValida = typed == 3 || typed == 1 || typed == 2;
    };
    mostra();
    form->Handle()->activateWindow();
    QApplication::processEvents();
    // Élio's code (row 3): typed over with Ana's 1, then Tab.
    const QRect r = vista()->visualRect(vista()->model()->index(2, 0));
    // A click on cell (2,0) makes Élio's record current.
    QTest::mouseClick(vista()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(ds->FieldByName("NOME")->AsString(), QString::fromUtf8("Élio & Cia"));
    // The keystroke goes to whatever holds focus. That should start the cell editor, which must be
    // the framework's number edit.
    QTest::keyClicks(QApplication::focusWidget(), "1");
    // The code is typed into the framework's number edit.
    ASSERT_NE(grid->CellEditor(), nullptr);
    EXPECT_EQ(grid->CellEditor()->ClassName(), "TOxDBNumEdit");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(dlg.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dlg.dialogs.Messages[0].Text, QString::fromUtf8("Código 1 já está cadastrado."));
    // The taken 1 keeps column 0 selected. The row still shows "1", and the row count of 4 shows
    // no record was added.
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(vista()->model()->index(2, 0).data().toString(), "1") << "the row shows what was typed";
    EXPECT_EQ(vista()->model()->rowCount(), 4);
    // A free code lets the user on; leaving the row stores it.
    ASSERT_EQ(QApplication::focusWidget(), vista()) << "no editor left open in the next cell";
    // Typing 7 opens a plain line edit. Tab with a free code moves on to column 1 without a new
    // message.
    QTest::keyClicks(vista(), "7");
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(dlg.dialogs.Messages.size(), 1u);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    // Moving up leaves the row, so the edit is posted: the dataset is browsing again and the codes
    // read 3, 1, 7, 2.
    QTest::keyClick(vista(), Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(ds->State(), data::dsBrowse);
    EXPECT_EQ(ordem("CODIGO"), QStringList({"3", "1", "7", "2"}));
    // A memo cell takes no typing: the rich-text editor is its editor.
    EXPECT_FALSE(vista()->model()->flags(vista()->model()->index(0, 3)) & Qt::ItemIsEditable);
}

TEST_F(GradeTest, ATakenCodeLeftWithTabShowsItsErrorBoxOnce) {
    ds->FieldUK = "CODIGO";
    auto* campo = dynamic_cast<TOxCampo*>(ds->FieldByName("CODIGO"));
    ASSERT_NE(campo, nullptr);
    ds->FieldByName("CODIGO")->OnChange = [&](TField* f) { campo->UKInValida = f->AsInteger() == 1; };
    mostra();
    form->Handle()->activateWindow();
    QApplication::processEvents();
    // The program's own message boxes; each one the user meets is read and closed with Enter.
    auto caixas = std::make_unique<teste::LeitorCaixas>();
    const QRect r = vista()->visualRect(vista()->model()->index(2, 0));
    QTest::mouseClick(vista()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::keyClicks(QApplication::focusWidget(), "1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    // The texts are copied out before the reader is destroyed. The list must hold exactly one
    // text, so a second box for the same Tab would fail.
    const QStringList vistas = caixas->Textos;
    caixas.reset();
    EXPECT_EQ(vistas, QStringList{QString::fromUtf8("Código 1 já está cadastrado.")});
    EXPECT_EQ(grid->SelectedIndex(), 0);
}

TEST_F(GradeTest, CellTextsHintAndAfterEvents) {
    // Changes only the text drawn for NOME, and ToUpper keeps the accent: "ÉLIO & CIA".
    grid->OnBeforeDrawField = [](String& texto, TField* campo) {
        if (campo->FieldName() == "NOME") texto = texto.toUpper();
    };
    int dicas = 0, teclas = 0, pressionadas = 0, soltas = 0, entradas = 0;
    Application->OnHint = [&](classes::TObject*) { ++dicas; };
    grid->OnAfterKeyDown = [&](classes::TObject*, int&, TShiftState) { ++teclas; };
    grid->OnAfterKeyPress = [&](classes::TObject*, QChar&) { ++pressionadas; };
    grid->OnAfterKeyUp = [&](classes::TObject*, int&, TShiftState) { ++soltas; };
    grid->OnAfterColEnter = [&](classes::TObject*) { ++entradas; };
    grid->ApplySelected();
    mostra();
    form->Handle()->activateWindow();
    grid->SetFocus();
    QApplication::processEvents();
    EXPECT_GE(dicas, 1);
    auto texto = [&](int linha, int coluna) { return vista()->model()->index(linha, coluna).data().toString(); };
    EXPECT_EQ(texto(0, 1), "CARLA");
    EXPECT_EQ(texto(2, 1), QString::fromUtf8("ÉLIO & CIA"));
    EXPECT_EQ(texto(0, 3), "primeira linha");  // memo cells show their text
    // Right and A each give one key down and one key up. Only A has text, so only it gives a key
    // press. Right enters column 1 once.
    QTest::keyClick(vista(), Qt::Key_Right);
    QTest::keyClick(vista(), Qt::Key_A);
    EXPECT_EQ(teclas, 2);
    EXPECT_EQ(soltas, 2);
    EXPECT_EQ(pressionadas, 1);
    EXPECT_EQ(entradas, 1);
    Application->OnHint = nullptr;
}

TEST_F(GradeTest, ShowingTheRowsRunsNoScrollHandlerAndKeepsTheRecord) {
    int rolagens = 0;
    // One counter for both scroll handlers. It is reset after SetRecNo(3), because that call
    // scrolls too.
    ds->AfterScroll = [&](data::TDataSet*) { ++rolagens; };
    ds->BeforeScroll = [&](data::TDataSet*) { ++rolagens; };
    ds->SetRecNo(3);
    rolagens = 0;
    mostra();
    ds->Edit();
    ds->FieldByName("NOME")->SetAsString("Zeca");
    // After the post the grid must show "Zeca" in row 2 without firing a scroll handler. RecNo 3,
    // counted from 1, matches view row 2, counted from 0.
    ds->Post();  // the grid reads every row again
    EXPECT_EQ(vista()->model()->index(2, 1).data().toString(), "Zeca");
    EXPECT_EQ(rolagens, 0);
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(vista()->currentIndex().row(), 2);
}

TEST_F(GradeTest, SortMarksEndWhenTheDatasetCloses) {
    mostra();
    clicaTitulo(1);
    ASSERT_EQ(grid->MarcasOrdenacao(), QStringList{"NOME"});
    // Closing the dataset clears every sort mark.
    ds->Close();
    EXPECT_TRUE(grid->MarcasOrdenacao().isEmpty());
}

TEST_F(GradeTest, DoubleClickOnAMemoCellOpensTheRichEditorUnlessViewOnly) {
    struct Aberto { classes::TComponent* dono; data::TDataSource* fonte; TField* campo; };
    std::vector<Aberto> abertos;
    // The registered callback only records owner, source and field, so the test can count how
    // often the rich editor would open.
    RegistraEditorRichGrid([&](classes::TComponent* o, data::TDataSource* f, TField* c) { abertos.push_back({o, f, c}); });
    int depois = 0;
    grid->OnAfterDblClick = [&](classes::TObject*) { ++depois; };
    mostra();
    auto dobro = [&](int coluna) {
        const QRect r = vista()->visualRect(vista()->model()->index(1, coluna));
        // Each call clicks row 1 of the given column and then double clicks it.
        QTest::mouseClick(vista()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(vista()->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    };
    dobro(3);
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_EQ(abertos[0].dono, form);
    EXPECT_EQ(abertos[0].fonte, src);
    EXPECT_EQ(abertos[0].campo, ds->FieldByName("OBS"));
    dobro(1);  // not a memo
    grid->MemoAttributes |= infopower::mViewOnly;
    dobro(3);
    // Only the first memo double click opens the editor: column 1 is not a memo, and mViewOnly
    // blocks the last call. OnAfterDblClick still runs all 3 times.
    EXPECT_EQ(abertos.size(), 1u);
    EXPECT_EQ(depois, 3);
    // Clears the registration, whose callback captures locals of this test.
    RegistraEditorRichGrid({});
}

TEST_F(GradeTest, MemoCellOpensTheFrameworksRichEditorOnThatField) {
    RegistraEditorRichGrid(ExibeEditorRich);
    ds->Titulo = "Pessoas";
    mostra();
    // Row 2 is Élio's record, code 4. The editor caption joins the dataset Titulo and the field's
    // display label.
    const QRect r = vista()->visualRect(vista()->model()->index(2, 3));
    QTest::mouseClick(vista()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(vista()->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
    TFormEditRich* editor = nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* f = dynamic_cast<TFormEditRich*>(Screen->Forms(i))) editor = f;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Caption(), QString::fromUtf8("Pessoas - Observação"));
    EXPECT_EQ(editor->oxDBRichEdit->DataField(), "OBS");
    EXPECT_EQ(ds->FieldByName("CODIGO")->AsInteger(), 4);  // the double-clicked record
    // The editor leaves the record in edit state, so the test cancels it before deleting the
    // editor.
    EXPECT_EQ(ds->State(), data::dsEdit);
    ds->Cancel();
    delete editor;
    RegistraEditorRichGrid({});
}

// ---------------------------------------------------------------- exports

struct Linha {
    QStringList celulas;
};

// A row as written: the spreadsheet holds numbers (LibreOffice's CSV writes
// them with a dot), the HTML page the text the user sees (decimal comma).
QStringList Esperado(const Pessoa& p, bool comoNaTela) {
    // QString::number gives "1.5", "20", "-3.25" and "0". With comoNaTela set, 1.5 becomes "1,5".
    QString valor = QString::number(p.valor);
    if (comoNaTela) valor.replace(QLatin1Char('.'), QLatin1Char(','));
    return {QString::number(p.codigo), QString::fromUtf8(p.nome), valor, QString::fromUtf8(p.obs)};
}

// Rows of a CSV that LibreOffice wrote (UTF-8, comma, double quotes).
QList<QStringList> LeCsv(const QString& caminho) {
    QFile f(caminho);
    // EXPECT rather than ASSERT, since the function returns a value. A file that fails to open
    // reads as empty and yields no rows.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    QList<QStringList> linhas;
    QStringList atual;
    QString campo;
    bool aspas = false;
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (aspas) {
            // Inside quotes, a doubled quote adds one literal quote, and separators and line
            // breaks are kept in the field. For example, "Ana ""Aninha"" O'Neil" reads as Ana
            // "Aninha" O'Neil.
            if (c == '"' && i + 1 < texto.size() && texto[i + 1] == '"') { campo += '"'; ++i; }
            else if (c == '"') aspas = false;
            else campo += c;
        } else if (c == '"') aspas = true;
        else if (c == ',') { atual << campo; campo.clear(); }
        else if (c == '\n' || c == '\r') {
            // A CR LF pair ends one row, not two.
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
            atual << campo; campo.clear();
            linhas << atual; atual.clear();
        } else campo += c;
    }
    // Adds a last row that has no line break after it. A trailing line break adds no empty row.
    if (!campo.isEmpty() || !atual.isEmpty()) { atual << campo; linhas << atual; }
    return linhas;
}

TEST_F(GradeTest, ExcelExportTakesTheFilterExtensionAndLibreOfficeReadsEveryRow) {
    ShellVisto shell;
    SetShellService(&shell);
    int rolagens = 0;
    ds->AfterScroll = [&](data::TDataSet*) { ++rolagens; };
    // The counter is reset after moving to record 2, because that move scrolls too.
    ds->SetRecNo(2);
    rolagens = 0;
    // The picked name ends in .txt. The export is expected to write pessoas.xls instead, from the
    // filter's extension, and open that file through the shell.
    dlg.dialogs.FilesToPick.push_back(QDir(pasta).absoluteFilePath("pessoas.txt"));
    comando("Exportar para Excel")->Click();

    ASSERT_EQ(dlg.dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(dlg.dialogs.FileDialogs[0].Filter, "Excel|*.xls");
    EXPECT_EQ(dlg.dialogs.FileDialogs[0].InitialDir, "Meus Documentos");
    EXPECT_TRUE(dlg.dialogs.FileDialogs[0].Save);
    const QString xls = QDir(pasta).absoluteFilePath("pessoas.xls");
    ASSERT_TRUE(QFileInfo::exists(xls));
    EXPECT_FALSE(QFileInfo::exists(QDir(pasta).absoluteFilePath("pessoas.txt")));
    EXPECT_EQ(shell.abertos, QStringList{xls});
    // No scroll handler ran during the export, and the current record is still 2. Next counting 1
    // shows the handler was restored.
    EXPECT_EQ(rolagens, 0);
    EXPECT_EQ(ds->RecNo(), 2);
    ds->Next();
    EXPECT_EQ(rolagens, 1);  // the form's handler is back

    // One width per column, in proportion to the fields' display widths (NOME holds 40 characters).
    {
        // The workbook is read as XML, with network access off. The ss prefix is bound to the
        // spreadsheet namespace so the XPath finds the column width attributes.
        xmlDocPtr doc = xmlReadFile(xls.toLocal8Bit().constData(), nullptr, XML_PARSE_NONET);
        ASSERT_NE(doc, nullptr);
        xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
        xmlXPathRegisterNs(ctx, BAD_CAST "ss", BAD_CAST "urn:schemas-microsoft-com:office:spreadsheet");
        xmlXPathObjectPtr cols = xmlXPathEvalExpression(BAD_CAST "//ss:Table/ss:Column/@ss:Width", ctx);
        QList<double> larguras;
        for (int i = 0; cols && cols->nodesetval && i < cols->nodesetval->nodeNr; ++i) {
            xmlChar* t = xmlNodeGetContent(cols->nodesetval->nodeTab[i]);
            larguras << QString::fromUtf8(reinterpret_cast<const char*>(t)).toDouble();
            xmlFree(t);
        }
        xmlXPathFreeObject(cols);
        xmlXPathFreeContext(ctx);
        xmlFreeDoc(doc);
        ASSERT_EQ(larguras.size(), 4);
        // NOME, declared with 40 characters, must be wider than CODIGO, and widths must be
        // positive.
        EXPECT_GT(larguras[1], larguras[0]);
        EXPECT_GT(larguras[0], 0);
    }
    // LibreOffice converts the workbook into a CSV in the test folder. An empty path means the
    // conversion failed.
    const QString csv = teste::ConverteComLibreOffice(xls, "csv:Text - txt - csv (StarCalc):44,34,76", "csv", pasta);
    ASSERT_FALSE(csv.isEmpty());
    const QList<QStringList> linhas = LeCsv(csv);
    // One header row and one row per person, in dataset order.
    ASSERT_EQ(linhas.size(), 1 + int(std::size(kPessoas)));
    EXPECT_EQ(linhas[0], QString::fromUtf8("Código|NOME|VALOR|Observação").split('|'));
    for (size_t i = 0; i < std::size(kPessoas); ++i)
        EXPECT_EQ(linhas[int(i) + 1], Esperado(kPessoas[i], false)) << i;
}

QList<QStringList> LinhasHtml(const QString& caminho) {
    QList<QStringList> r;
    // Parsed as UTF-8 with errors and warnings silenced. A document that does not parse records a
    // failure and gives an empty list.
    htmlDocPtr doc = htmlReadFile(caminho.toLocal8Bit().constData(), "UTF-8", HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    if (!doc) {
        ADD_FAILURE() << "libxml2 cannot parse " << caminho;
        return r;
    }
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathObjectPtr trs = xmlXPathEvalExpression(BAD_CAST "//table//tr", ctx);
    for (int i = 0; trs && trs->nodesetval && i < trs->nodesetval->nodeNr; ++i) {
        QStringList linha;
        // Each element child of a row becomes one cell holding its whole text, so tags inside a
        // cell are flattened. Text nodes between cells are skipped.
        for (xmlNodePtr c = trs->nodesetval->nodeTab[i]->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            xmlChar* t = xmlNodeGetContent(c);
            linha << QString::fromUtf8(reinterpret_cast<const char*>(t));
            xmlFree(t);
        }
        r << linha;
    }
    xmlXPathFreeObject(trs);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    return r;
}

TEST_F(GradeTest, HtmlExportIsATableAnHtmlParserReadsBack) {
    ShellVisto shell;
    SetShellService(&shell);
    grid->Titulo = QString::fromUtf8("Pessoas & Cia");
    // The name has no extension. The export is expected to add .html, and unlike the Excel export
    // it opens nothing through the shell.
    dlg.dialogs.FilesToPick.push_back(QDir(pasta).absoluteFilePath("lista"));
    comando("Exportar para HTML")->Click();
    ASSERT_EQ(dlg.dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(dlg.dialogs.FileDialogs[0].Filter, "HTML|*.html");
    const QString html = QDir(pasta).absoluteFilePath("lista.html");
    ASSERT_TRUE(QFileInfo::exists(html));
    EXPECT_TRUE(shell.abertos.isEmpty());
    const QList<QStringList> linhas = LinhasHtml(html);
    ASSERT_EQ(linhas.size(), 1 + int(std::size(kPessoas)));
    EXPECT_EQ(linhas[0], QString::fromUtf8("Código|NOME|VALOR|Observação").split('|'));
    for (size_t i = 0; i < std::size(kPessoas); ++i)
        EXPECT_EQ(linhas[int(i) + 1], Esperado(kPessoas[i], true)) << i;
}

TEST_F(GradeTest, CancelledExportWritesNothing) {
    ShellVisto shell;
    SetShellService(&shell);
    // An empty pick stands for a cancelled dialog. No file is written and the shell opens nothing.
    dlg.dialogs.FilesToPick.push_back(QString());
    comando("Exportar para Excel")->Click();
    EXPECT_TRUE(QDir(pasta).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(shell.abertos.isEmpty());
}

TEST_F(GradeTest, ColumnListChoosesTheExportedColumns) {
    // Each entry is tab-separated. The export must follow the listed order, NOME then CODIGO, but
    // take captions from the fields' display names and not from the third part.
    grid->Selected = QStringList{"NOME\t20\tNome da pessoa\tF", "CODIGO\t5\tCod\tT"};
    grid->ApplySelected();
    dlg.dialogs.FilesToPick.push_back(QDir(pasta).absoluteFilePath("colunas.html"));
    comando("Exportar para HTML")->Click();
    const QList<QStringList> linhas = LinhasHtml(QDir(pasta).absoluteFilePath("colunas.html"));
    // A header row and four data rows. The first data row is carla, code 3.
    ASSERT_EQ(linhas.size(), 5);
    // Captions are the fields' display names.
    EXPECT_EQ(linhas[0], QString::fromUtf8("NOME|Código").split('|'));
    EXPECT_EQ(linhas[1], QStringList({"carla", "3"}));
}

TEST_F(GradeTest, PrintGoesToTheReportModuleWithBaseNameAndTitle) {
    // The module class is registered and ClasseRelatorio is pointed at it. Both ClasseRelatorio
    // and the current report module are restored or freed at the end.
    classes::RegisterComponentClass<TDM_OxReport>();
    const classes::TClassInfo* antes = ClasseRelatorio;
    ClasseRelatorio = TDM_OxReport::StaticClassInfo();
    grid->Titulo = QString::fromUtf8("Relação de pessoas");
    comando("Imprimir")->Click();
    // vezes is kept in a static that lasts the whole process, so 1 holds only while no other test
    // in this program prints.
    EXPECT_EQ(UltimaImpressao().vezes, 1);
    EXPECT_EQ(UltimaImpressao().grid, grid);
    EXPECT_EQ(UltimaImpressao().titulo, QString::fromUtf8("Relação de pessoas"));
    ClasseRelatorio = antes;
    classes::FreeAndNil(RelatorioAtual);
}

}  // namespace
