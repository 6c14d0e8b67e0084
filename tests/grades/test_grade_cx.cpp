// The framework's grid on a form: its popup commands, the saved layouts of its
// view against the stand-in application server, keyboard navigation, the
// check-all column header and the exports read back by real programs.
#include "tests/IniciaFramework.h"
#include "framework/controls/cOxCxGrid.h"
#include "framework/controls/cOxCxGridViews.h"
#include "framework/controls/uFormPropriedadesGrid.h"
#include "framework/services/cUtil.h"
#include "framework/services/uDM_OxReportAbs.h"
#include "tests/grades/RelatorioTeste.h"
#include "tests/EntradaJanela.h"
#include "tests/grades/LayoutsServidor.h"

#include "cxclasses/cxClasses.h"
#include "data/DBClient.h"
#include "framework/services/cOxClientDataSet.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTreeView>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

using rtl::String;
using rtl::Variant;

// Declared at global scope beside QString so gtest finds it and prints a failing QString as quoted
// text rather than bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Records every path the grid asks to open; installed through SetAbreArquivo in the fixture, so
// export tests check this list and no program is launched.
class AbreRegistrado : public IAbreArquivo {
public:
    void Abre(const String& a) override { abertos << a; }
    QStringList abertos;
};

// The menu as "caption[level] tag enabled", separators included.
QStringList Arvore(ui::TMenuItem* raiz, int nivel = 0) {
    QStringList r;
    for (int i = 0; i < raiz->Count(); ++i) {
        ui::TMenuItem* m = raiz->Items(i);
        // One line per item: two spaces of indent per level, the caption, the tag, then " off"
        // when disabled and " checked" when checked; separators come out with caption "-", as in
        // "- 1".
        r << QStringLiteral("%1%2 %3%4%5")
                 .arg(QString(nivel * 2, QLatin1Char(' ')), m->Caption)
                 .arg(m->Tag())
                 .arg(m->Enabled ? QString() : QStringLiteral(" off"))
                 .arg(m->Checked ? QStringLiteral(" checked") : QString());
        // Depth-first: a submenu's items follow their parent directly, one level deeper.
        r << Arvore(m, nivel + 1);
    }
    return r;
}

ui::TMenuItem* Item(ui::TPopupMenu* p, const QStringList& caminho) {
    // Starts at the root and follows one caption per level through FindMenuItemByCaption; nullptr
    // as soon as one step finds nothing.
    ui::TMenuItem* m = p->Items();
    for (const QString& c : caminho) {
        m = grid::FindMenuItemByCaption(m, c);
        if (!m) return nullptr;
    }
    return m;
}

// The user opens the popup where the cursor is, then dismisses it.
void AbrePopup(ui::TPopupMenu& p) {
    // Popup runs the menu's OnPopup and shows it; processEvents lets it appear, and closing it
    // afterwards keeps the next step from finding a menu still open.
    p.Popup(QCursor::pos().x(), QCursor::pos().y());
    QCoreApplication::processEvents();
    if (QWidget* w = QApplication::activePopupWidget()) w->close();
}

// ---------------------------------------------------------------- the user's mouse and keys

using WSI = QWindowSystemInterface;

// Declared here because tests above its definition call it.
QStringList LinhasPlanilha(const String& xls, const String& pasta);

void CliqueDireito(QWidget* alvo, QPoint ponto) {
    // The press holds the right button; the release carries no buttons, as a real click reports
    // them.
    teste::EventoRato(alvo, ponto, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    teste::EventoRato(alvo, ponto, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
}

// The left button pressed at `de`, moved in steps and released at `para` (both in alvo's coordinates).
void Arrasta(QWidget* alvo, QPoint de, QPoint para) {
    teste::EventoRato(alvo, de, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    // Eight steps from de to para, each with the left button held, so the widget sees a drag in
    // progress rather than one jump; for a 60-pixel drag step 4 sits at +30.
    for (int i = 1; i <= 8; ++i)
        teste::EventoRato(alvo, de + (para - de) * i / 8, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    teste::EventoRato(alvo, para, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

void Tecla(QWidget* alvo, int tecla) {
    // Key events go to the top-level window holding alvo, which passes them to its focus widget;
    // synchronous delivery plus processEvents means the effect is in place when Tecla returns.
    QWindow* w = alvo->window()->windowHandle();
    WSI::handleKeyEvent<WSI::SynchronousDelivery>(w, QEvent::KeyPress, tecla, Qt::NoModifier, QStringLiteral(" "));
    WSI::handleKeyEvent<WSI::SynchronousDelivery>(w, QEvent::KeyRelease, tecla, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::processEvents();
}

// nullptr when the active popup is not a QMenu or there is none.
QMenu* MenuAberto() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// The texts of a menu on screen, separators left out.
QStringList Textos(QMenu* m) {
    QStringList r;
    // A null menu gives an empty list, so "no menu on screen" compares as no texts instead of
    // crashing.
    for (QAction* a : m ? m->actions() : QList<QAction*>())
        if (a->isVisible() && !a->isSeparator()) r << a->text();
    return r;
}

// Clicks the item of that text in the menu on screen.
void Escolhe(QMenu* m, const QString& texto) {
    // ASSERT here ends only this helper; the calling test goes on after the failure is recorded.
    ASSERT_NE(m, nullptr) << "no menu on screen for " << texto.toStdString();
    for (QAction* a : m->actions())
        if (a->isVisible() && a->text() == texto) {
            // A press and release at the centre of the item's own rectangle, as the user clicks
            // it.
            const QPoint p = m->actionGeometry(a).center();
            teste::EventoRato(m, p, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
            teste::EventoRato(m, p, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
            return;
        }
    // Reached only when no visible item matches; the message lists what the menu does show.
    FAIL() << "no item " << texto.toStdString() << " in " << Textos(m).join(QLatin1Char('|')).toStdString();
}

void FechaMenus() {
    while (QWidget* w = QApplication::activePopupWidget()) w->close();
    QCoreApplication::processEvents();
}

// The form with the menus open over it, as the user sees the screen.
QImage Captura(QWidget* janela) {
    // grab() paints only the form; menus are separate top-level windows, so each visible one is
    // drawn over the image at its screen position mapped into the form.
    QImage img = janela->grab().toImage();
    QPainter p(&img);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(w) && w->isVisible()) p.drawImage(janela->mapFromGlobal(w->pos()), w->grab().toImage());
    return img;
}

// The grid's handle is its tree view; nullptr if the handle is another kind of widget.
QTreeView* Janela(TOxCxGrid* g) { return qobject_cast<QTreeView*>(g->Handle()); }

// The headers on screen, left to right.
QStringList Cabecalhos(QTreeView* t) {
    QStringList r;
    for (int v = 0; v < t->header()->count(); ++v)
        r << t->model()->headerData(t->header()->logicalIndex(v), Qt::Horizontal).toString();
    return r;
}

// A point in the middle of the header of that caption.
QPoint NoCabecalho(QTreeView* t, const QString& titulo) {
    // Loops over logical sections; the point is in the header viewport's coordinates, half the
    // section's width from its left edge and half the header's height down.
    for (int i = 0; i < t->header()->count(); ++i)
        if (t->model()->headerData(i, Qt::Horizontal).toString() == titulo)
            return {t->header()->sectionViewportPosition(i) + t->header()->sectionSize(i) / 2, t->header()->height() / 2};
    // A non-fatal failure, then (0, 0), so the test goes on and fails at its own checks.
    ADD_FAILURE() << "no header " << titulo.toStdString();
    return {};
}

// The suite's resource string for that English key in that area, so menus are chosen by the same
// translated text they show.
String Pt(cx::TcxArea area, const char* ingles) { return cx::cxGetResourceString(area, QString::fromLatin1(ingles)); }

// Arvore of a grid's own popup: seven commands between separators, "Configuração" holding "Edição"
// and "Config. Original". Tests mark entries by index: 1 is "Configuração", 4 "Config. Original",
// 12 "Salvar Configuração"; a form item placed first shifts each by one.
const QStringList kComandos{
    QStringLiteral("- 1"),
    QStringLiteral("Configuração 1"),
    QStringLiteral("  Edição 1"),
    QStringLiteral("  - 1"),
    QStringLiteral("  Config. Original 1"),
    QStringLiteral("- 1"),
    QStringLiteral("Expandir todos 1"),
    QStringLiteral("Agrupar todos 1"),
    QStringLiteral("- 1"),
    QStringLiteral("Exportar para Excel 1"),
    QStringLiteral("Exportar para HTML 1"),
    QStringLiteral("- 1"),
    QStringLiteral("Salvar Configuração 1"),
    QStringLiteral("- 1"),
    QStringLiteral("Imprimir 1"),
};

// A form with a grid over the server's people, as a designer leaves it:
// columns for name, city and credit limit, and a check-box column.
struct Tela {
    // The form is a member; the dataset, source, grid and view are created with the form as owner
    // and are not deleted here.
    ui::TForm form;
    TOxClientDataSet* cds;
    data::TDataSource* fonte;
    TOxCxGrid* grade;
    TOxCxGridDBTableView* vista;

    // The dataset is opened on construction, but the view gets its data source only in Abre; tests
    // that shape or store a layout before the saved one is applied rely on that gap.
    Tela(TOxRemoteServer* servidor, ui::TPopupMenu* popup = nullptr) : form(nullptr) {
        form.SetName(QStringLiteral("FormPessoas"));
        cds = new TOxClientDataSet(&form);
        cds->SetName(QStringLiteral("CdsPessoas"));
        cds->SetServidorRemoto(servidor);
        cds->SetProviderName(QStringLiteral("RDM_PR_CONSULTA_PESSOA"));
        cds->Open();
        fonte = new data::TDataSource(&form);
        fonte->SetDataSet(cds);
        grade = new TOxCxGrid(&form);
        grade->SetName(QStringLiteral("GdPessoas"));
        grade->SetParent(&form);
        grade->SetBounds(0, 0, 400, 200);
        // Without a popup the grid keeps its own default one.
        if (popup) grade->SetPopupMenu(popup);
        // CreateView returns the base view type; the cast gives the framework's table view the
        // tests work on.
        vista = dynamic_cast<TOxCxGridDBTableView*>(grade->CreateView());
        vista->SetName(QStringLiteral("TvPessoas"));
        const struct {
            const char* campo;
            const char* titulo;
            int largura;
        } colunas[] = {{"PES_ST_NOME", "Nome", 100},
                       {"CID_ST_NOME", "Cidade", 80},
                       {"PES_RE_LIMITE", "Limite", 60},
                       {"PES_CH_ATIVO", "Ativo", 40}};
        for (const auto& c : colunas) {
            grid::TcxGridColumn* col = vista->CreateColumn();
            col->SetName(QStringLiteral("TvPessoas") + QString::fromLatin1(c.campo));
            col->SetFieldName(QString::fromLatin1(c.campo));
            col->Caption = QString::fromLatin1(c.titulo);
            col->Width = c.largura;
        }
        // Checked and unchecked are the strings "S" and "N", as the people rows store
        // PES_CH_ATIVO.
        auto cb = std::make_unique<grid::TcxCheckBoxProperties>();
        cb->ValueChecked = Variant(QStringLiteral("S"));
        cb->ValueUnchecked = Variant(QStringLiteral("N"));
        Coluna("PES_CH_ATIVO")->SetProperties(std::move(cb));
    }
    // Binding the data source is the step after which the tests see the user's saved layout
    // applied and the popup rebuilt; calling it twice leaves one copy of each command.
    void Abre() { vista->DataController().SetDataSource(fonte); }
    // Opened and shown on screen.
    void Mostra() {
        Abre();
        // Sized and shown only after Abre, so the view is bound before its window first paints.
        form.SetBounds(0, 0, 520, 320);
        form.Show();
        QCoreApplication::processEvents();
    }
    TOxCxGridDBColumn* Coluna(const char* campo) {
        return dynamic_cast<TOxCxGridDBColumn*>(vista->ColumnByFieldName(QString::fromLatin1(campo)));
    }
    void Clica(const QStringList& caminho) {
        // Clicks the item object directly, with no menu on screen; a missing path fails and ends
        // only Clica.
        ui::TMenuItem* m = Item(grade->PopupMenu(), caminho);
        ASSERT_NE(m, nullptr) << caminho.join(QLatin1Char('/')).toStdString();
        m->Click();
    }
    // Visible columns in order as "field:width", sorted ones marked.
    QStringList Colunas() {
        QStringList r;
        for (int i = 0; i < vista->ColumnCount(); ++i) {
            grid::TcxGridColumn* c = vista->Columns(i);
            if (!c->Visible) continue;
            // Example: "PES_RE_LIMITE:60-" is a visible column of width 60 sorted descending;
            // hidden columns are left out.
            r << QStringLiteral("%1:%2%3")
                     .arg(c->FieldName())
                     .arg(c->Width)
                     .arg(c->SortOrder == grid::soAscending    ? QStringLiteral("+")
                          : c->SortOrder == grid::soDescending ? QStringLiteral("-")
                                                               : QString());
        }
        return r;
    }
    // Every person's mark in the dataset, as "name=S" or "name=N".
    QStringList Marcas() {
        QStringList r;
        // Walks the whole dataset, leaving its cursor at the end.
        for (cds->First(); !cds->Eof(); cds->Next())
            r << cds->FieldByName(QStringLiteral("PES_ST_NOME"))->AsString() + QLatin1Char('=') +
                     cds->FieldByName(QStringLiteral("PES_CH_ATIVO"))->AsString();
        return r;
    }
    // The rows the view shows: group captions, or names.
    QStringList Linhas() {
        QStringList r;
        grid::TcxGridDataController& dc = vista->DataController();
        for (int i = 0; i < dc.RowCount(); ++i)
            r << (dc.Rows(i).Group ? QStringLiteral("> ") + dc.Rows(i).Text
                                   : rtl::VarToStr(dc.Value(dc.Rows(i).RecordIndex, QStringLiteral("PES_ST_NOME"))));
        return r;
    }
};

// The connected-server fixture plus the framework started as a program, file opens from exports
// captured, and the people table reset to the same four rows before every test.
class GradeCx : public LayoutsServidor {
protected:
    void SetUp() override {
        LayoutsServidor::SetUp();
        teste::IniciaFrameworkComoPrograma();
        SetAbreArquivo(&abertos);
        app.Provedores()->Executa(QStringLiteral("DELETE FROM OXGLO.GLO_PESSOA"));
        // Cities 1, 3, 1 and 2; limits 10.5, NULL, -3 and 1234.25; marks S, N, N, S. One name
        // holds double quotes and an apostrophe (doubled in the SQL literal) and one is Greek, so
        // exports must quote and encode them.
        app.Provedores()->Executa(QStringLiteral(
            "INSERT INTO OXGLO.GLO_PESSOA (PES_IN_CODIGO, PES_ST_NOME, CID_IN_CODIGO, PES_RE_LIMITE, PES_CH_ATIVO) VALUES "
            "(1, 'Ana', 1, 10.5, 'S'), (2, 'João \"Jô\" d''Ávila', 3, NULL, 'N'), (3, 'Zé', 1, -3, 'N'), "
            "(4, 'Ωμέγα', 2, 1234.25, 'S')"));
    }
    void TearDown() override {
        // The opener is uninstalled before anything else is torn down, so no later open reaches
        // this fixture's recorder.
        SetAbreArquivo(nullptr);
        while (QWidget* w = QApplication::activePopupWidget()) w->close();
        LayoutsServidor::TearDown();
    }
    // Answers the title prompt of a first save.
    void SalvaComTitulo(Tela& t, const String& titulo) {
        // Registered before the click, since the title prompt is modal and the click returns only
        // once it closes; the callback types the title into Edit_0 and presses Bt_Ok.
        teste::QuandoModalAbrir espera([&](ui::TCustomForm* f) {
            f->Find<ui::TEdit>(QStringLiteral("Edit_0"))->SetText(titulo);
            f->Find<ui::TButton>(QStringLiteral("Bt_Ok"))->Click();
        });
        t.Clica({QStringLiteral("Salvar Configuração")});
        // Visto stays false if the save never asked for a title.
        EXPECT_TRUE(espera.Visto());
    }
    String Pasta() {
        // One folder per test, under the application's directory and named after the running test.
        const String p = QCoreApplication::applicationDirPath() + QStringLiteral("/grade_saida/") +
                         QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Emptied and made again on every call, so a test calls it once, before writing its files.
        QDir(p).removeRecursively();
        QDir().mkpath(p);
        return p;
    }
    AbreRegistrado abertos;
};

TEST_F(GradeCx, TheGridsOwnPopupHoldsTheCommandsOnce) {
    Tela t(servidor.get());
    // No popup given: the grid's popup is its own default one.
    EXPECT_EQ(t.grade->PopupMenu(), t.grade->PopupPadrao);
    EXPECT_EQ(t.grade->PopupPadrao->Name(), QStringLiteral("PopupDefaultOrvex"));
    EXPECT_EQ(Arvore(t.grade->PopupMenu()->Items()), kComandos);
    // The second Abre must not add the commands again; the only change from before binding is the
    // check on the designed layout.
    t.Abre();
    t.Abre();
    QStringList esperado = kComandos;
    esperado[4] += QStringLiteral(" checked");  // the designed layout is in force
    EXPECT_EQ(Arvore(t.grade->PopupMenu()->Items()), esperado);
}

TEST_F(GradeCx, AFormPopupKeepsItsOwnItemsAndGetsTheCommands) {
    ui::TForm dono(nullptr);
    ToxPopupMenu popup(&dono);
    popup.SetName(QStringLiteral("PmPessoas"));
    int cliques = 0;
    // After Abre the item tagged 5 is gone from the expected tree, while the one tagged 0 stays
    // first and keeps its handler.
    for (auto [caption, tag] : {std::pair{"Abrir ficha", 0}, std::pair{"Antigo", 5}}) {
        auto* m = new ui::TMenuItem(&popup);
        m->Caption = QString::fromUtf8(caption);
        m->SetTag(tag);
        m->OnClick = [&](classes::TObject*) { ++cliques; };
        popup.Items()->Add(m);
    }
    Tela t(servidor.get(), &popup);
    t.Abre();
    QStringList esperado{QStringLiteral("Abrir ficha 0")};
    esperado << kComandos;
    // Index 5 rather than 4 because the form's own item comes first.
    esperado[5] += QStringLiteral(" checked");
    EXPECT_EQ(Arvore(popup.Items()), esperado);
    // Rebuilding on a second Abre must leave one copy of each command.
    t.Abre();  // rebuilt, not doubled
    EXPECT_EQ(Arvore(popup.Items()), esperado);
    Item(&popup, {QStringLiteral("Abrir ficha")})->Click();
    // The form's item still runs its own handler.
    EXPECT_EQ(cliques, 1);
}

TEST_F(GradeCx, GridsSharingAPopupWithoutHandlerEachGetTheirOwnCopy) {
    // Both grids on one form: build them on the same owner.
    Tela t(servidor.get());
    // Owned by the form, so both grids and the popup share one owner.
    ToxPopupMenu popup(&t.form);
    popup.SetName(QStringLiteral("PmComum"));
    auto* proprio = new ui::TMenuItem(&popup);
    proprio->Caption = QStringLiteral("Detalhes");
    popup.Items()->Add(proprio);
    t.grade->SetPopupMenu(&popup);
    auto* outra = new TOxCxGrid(&t.form);
    outra->SetName(QStringLiteral("GdOutra"));
    outra->SetPopupMenu(&popup);
    auto* vista2 = outra->CreateView();
    vista2->SetName(QStringLiteral("TvOutra"));
    t.Abre();
    vista2->DataController().SetDataSource(t.fonte);
    // The first grid to bind takes a copy named after the popup plus the grid.
    EXPECT_EQ(t.grade->PopupMenu()->Name(), QStringLiteral("PmComumGdPessoas"));
    // Once the first grid has its copy the popup is no longer shared: the
    // second grid keeps the form's popup for itself.
    EXPECT_EQ(outra->PopupMenu(), &popup);
    for (TOxCxGrid* g : {t.grade, outra}) {
        QStringList esperado{QStringLiteral("Detalhes 0")};
        esperado << kComandos;
        esperado[5] += QStringLiteral(" checked");
        EXPECT_EQ(Arvore(g->PopupMenu()->Items()), esperado);
    }
    // Each command acts on its own grid.
    t.Coluna("CID_ST_NOME")->GroupIndex = 0;
    // Both views refreshed after grouping the first one by city; only the first is grouped.
    vista2->DataController().Refresh();
    t.vista->DataController().Refresh();
    // Collapsing all on the first grid leaves its three city groups as its only rows.
    Item(t.grade->PopupMenu(), {QStringLiteral("Agrupar todos")})->Click();
    EXPECT_EQ(t.Linhas().size(), 3);
}

TEST_F(GradeCx, ASharedPopupWithHandlerShowsTheCommandsOnlyOverAGrid) {
    Tela t(servidor.get());
    ToxPopupMenu popup(&t.form);
    popup.SetName(QStringLiteral("PmComum"));
    int doForm = 0;
    // Counts the form's handler, which must run on every opening.
    popup.OnPopup = [&](classes::TObject*) { ++doForm; };
    t.grade->SetPopupMenu(&popup);
    auto* outra = new TOxCxGrid(&t.form);
    outra->SetName(QStringLiteral("GdOutra"));
    outra->SetParent(&t.form);
    outra->SetBounds(0, 210, 400, 100);
    outra->SetPopupMenu(&popup);
    outra->CreateView()->SetName(QStringLiteral("TvOutra"));
    auto* botao = new ui::TButton(&t.form);
    botao->SetParent(&t.form);
    botao->SetBounds(0, 320, 80, 25);
    t.form.SetBounds(0, 0, 420, 360);
    t.Abre();
    QStringList esperado = kComandos;
    // With no grid under the pointer yet, "Configuração" and "Salvar Configuração" are disabled
    // and the designed layout is checked.
    esperado[1] += QStringLiteral(" off");
    esperado[12] += QStringLiteral(" off");
    esperado[4] += QStringLiteral(" checked");
    EXPECT_EQ(Arvore(popup.Items()), esperado);
    t.form.Show();
    QCoreApplication::processEvents();

    struct Caso {
        QWidget* sob;
        bool visivel;
    };
    const QStringList comandos{"Configuração", "Expandir todos", "Agrupar todos", "Exportar para Excel",
                               "Exportar para HTML", "Salvar Configuração", "Imprimir"};
    // Over either grid the commands show; over the button they are hidden, and with no items of
    // its own the popup then lists nothing.
    for (const Caso& c : {Caso{t.grade->Handle(), true}, Caso{botao->Handle(), false}, Caso{outra->Handle(), true}}) {
        const int antes = doForm;
        if (auto* arv = qobject_cast<QTreeView*>(c.sob)) {
            // The user's right-click over a grid's rows.
            CliqueDireito(arv->viewport(), arv->viewport()->rect().center());
        } else {
            // Elsewhere the form opens the popup itself, where the pointer is.
            QCursor::setPos(c.sob->mapToGlobal(c.sob->rect().center()));
            popup.Popup(QCursor::pos().x(), QCursor::pos().y());
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(doForm, antes + 1) << "the form's own handler still runs";
        EXPECT_EQ(Textos(MenuAberto()), c.visivel ? comandos : QStringList());
        FechaMenus();
    }
    // A grid that goes away leaves no handler or item of its own behind.
    delete outra;
    delete t.grade;
    t.grade = nullptr;
    EXPECT_EQ(popup.Items()->Count(), 0);
    const int antes = doForm;
    AbrePopup(popup);
    EXPECT_EQ(doForm, antes + 1);
}

TEST_F(GradeCx, ARightClickOpensTheGridsCommandsAndOnAHeaderItsTrimmedMenu) {
    const String pasta = Pasta();
    Tela t(servidor.get());
    t.Mostra();
    QTreeView* arv = Janela(t.grade);

    // Over the rows: the fifteen commands.
    CliqueDireito(arv->viewport(), arv->visualRect(arv->model()->index(1, 0)).center());
    EXPECT_EQ(Textos(MenuAberto()), (QStringList{"Configuração", "Expandir todos", "Agrupar todos", "Exportar para Excel",
                                                 "Exportar para HTML", "Salvar Configuração", "Imprimir"}));
    EXPECT_TRUE(Captura(t.form.Handle()).save(pasta + QStringLiteral("/popup.png")));
    // Choosing "Configuração" opens its submenu, which becomes the active popup.
    Escolhe(MenuAberto(), QStringLiteral("Configuração"));
    EXPECT_EQ(Textos(MenuAberto()), (QStringList{"Edição", "Config. Original"}));
    FechaMenus();

    // Over a header: the grid is entered and its header menu shows without
    // the field chooser and the remove-column item, in Portuguese.
    CliqueDireito(arv->header()->viewport(), NoCabecalho(arv, QStringLiteral("Cidade")));
    // The shared header menu now points at this grid.
    EXPECT_EQ(TOxCxGrid::GridPopupMenu()->Grid, t.grade);
    const QStringList cabecalho = Textos(MenuAberto());
    EXPECT_TRUE(cabecalho.contains(QStringLiteral("Ordenação Ascendente"))) << cabecalho.join('|').toStdString();
    EXPECT_TRUE(cabecalho.contains(QStringLiteral("Agrupar por este Campo")));
    EXPECT_FALSE(cabecalho.contains(QStringLiteral("Remover esta Coluna")));
    EXPECT_FALSE(cabecalho.contains(QStringLiteral("Escolher Campos")));
    // None of these English captions may remain in the header menu.
    for (const char* ingles : {"Sort Ascending", "Sort Descending", "Clear Sorting", "Group By This Field", "Group By Box",
                               "Footer", "Best Fit", "Best Fit (all columns)"})
        EXPECT_FALSE(cabecalho.contains(QString::fromLatin1(ingles))) << ingles;
    EXPECT_TRUE(Captura(t.form.Handle()).save(pasta + QStringLiteral("/cabecalho.png")));

    // Grouping from the header menu, then collapsing from the grid's popup.
    Escolhe(MenuAberto(), QStringLiteral("Agrupar por este Campo"));
    EXPECT_EQ(Cabecalhos(arv), (QStringList{"Nome", "Limite", "Ativo"}));
    ASSERT_EQ(arv->model()->rowCount(), 3) << "Campinas, Curitiba, Joinville";
    // The grid's popup over the first group row.
    CliqueDireito(arv->viewport(), arv->visualRect(arv->model()->index(0, 0)).center());
    Escolhe(MenuAberto(), QStringLiteral("Agrupar todos"));
    for (int i = 0; i < arv->model()->rowCount(); ++i) EXPECT_FALSE(arv->isExpanded(arv->model()->index(i, 0))) << i;
}

TEST_F(GradeCx, AFormPopupShowsOnARightClickWithTheFormsHandlerRun) {
    Tela t(servidor.get());
    ToxPopupMenu popup(&t.form);
    popup.SetName(QStringLiteral("PmPessoas"));
    int doForm = 0;
    popup.OnPopup = [&](classes::TObject*) { ++doForm; };
    // One item of the form's own, ahead of the grid's commands.
    popup.AddItem(QStringLiteral("Abrir ficha"), 0, nullptr);
    t.grade->SetPopupMenu(&popup);
    t.Mostra();
    QTreeView* arv = Janela(t.grade);
    // Exactly one run of the form's handler per right-click.
    CliqueDireito(arv->viewport(), arv->visualRect(arv->model()->index(0, 0)).center());
    EXPECT_EQ(doForm, 1);
    const QStringList textos = Textos(MenuAberto());
    ASSERT_FALSE(textos.isEmpty());
    // The form's item is listed before the grid's commands.
    EXPECT_EQ(textos.front(), QStringLiteral("Abrir ficha"));
    EXPECT_TRUE(textos.contains(QStringLiteral("Exportar para Excel")));
}

TEST_F(GradeCx, WhatTheUserArrangesOnScreenIsWhatTheSavedLayoutBringsBack) {
    const String pasta = Pasta();
    {
        Tela t(servidor.get());
        t.Mostra();
        QTreeView* arv = Janela(t.grade);
        QHeaderView* cab = arv->header();
        ASSERT_EQ(Cabecalhos(arv), (QStringList{"Nome", "Cidade", "Limite", "Ativo"}));
        // The border of "Nome" dragged 60 pixels to the right.
        const QPoint borda(cab->sectionViewportPosition(0) + cab->sectionSize(0) - 1, cab->height() / 2);
        Arrasta(cab->viewport(), borda, borda + QPoint(60, 0));
        // The section under x = 10, the first one on screen.
        EXPECT_EQ(cab->sectionSize(cab->logicalIndexAt(10)), 160);
        // "Limite" dragged before "Nome".
        Arrasta(cab->viewport(), NoCabecalho(arv, QStringLiteral("Limite")), QPoint(4, cab->height() / 2));
        QCoreApplication::processEvents();
        EXPECT_EQ(Cabecalhos(arv), (QStringList{"Limite", "Nome", "Cidade", "Ativo"}));
        // "Cidade" dropped on the group-by box above the headers.
        Arrasta(cab->viewport(), NoCabecalho(arv, QStringLiteral("Cidade")), QPoint(30, -15));
        QCoreApplication::processEvents();
        EXPECT_EQ(Cabecalhos(arv), (QStringList{"Limite", "Nome", "Ativo"}));
        // Three cities, three group rows.
        EXPECT_EQ(arv->model()->rowCount(), 3);
        // The footer from the header menu, and the sum under "Limite" from the footer's menu.
        CliqueDireito(cab->viewport(), NoCabecalho(arv, QStringLiteral("Limite")));
        // The footer item is picked by its translated resource text.
        Escolhe(MenuAberto(), Pt(cx::TcxArea::GridMenus, "Footer"));
        // Six pixels below the rows' area, inside the footer.
        const int baixo = arv->viewport()->geometry().bottom() + 6;
        // 20 pixels into the first section on screen, now "Limite", so the sum goes under it.
        CliqueDireito(arv, QPoint(cab->sectionViewportPosition(cab->logicalIndexAt(10)) + 20, baixo));
        Escolhe(MenuAberto(), Pt(cx::TcxArea::GridMenus, "Sum"));
        EXPECT_TRUE(arv->grab().save(pasta + QStringLiteral("/rodape.png")));
        // Saved under a title, from the grid's popup.
        teste::QuandoModalAbrir titulo([&](ui::TCustomForm* f) {
            f->Find<ui::TEdit>(QStringLiteral("Edit_0"))->SetText(QStringLiteral("Arrumada"));
            f->Find<ui::TButton>(QStringLiteral("Bt_Ok"))->Click();
        });
        // A right-click over the first row opens the grid's popup.
        CliqueDireito(arv->viewport(), arv->visualRect(arv->model()->index(0, 0)).center());
        Escolhe(MenuAberto(), QStringLiteral("Salvar Configuração"));
        EXPECT_TRUE(titulo.Visto());
    }
    // Opened again: the user's widths, order, grouping and footer.
    Tela t(servidor.get());
    t.Mostra();
    QTreeView* arv = Janela(t.grade);
    EXPECT_EQ(Cabecalhos(arv), (QStringList{"Limite", "Nome", "Ativo"}));
    // Visual position 1 is "Nome", whose dragged width of 160 came back.
    EXPECT_EQ(arv->header()->sectionSize(arv->header()->logicalIndex(1)), 160);
    EXPECT_EQ(arv->model()->rowCount(), 3) << "grouped by city";
    // Picked without an extension; the export adds ".xls".
    dialogos.dialogs.FilesToPick.push_back(pasta + QStringLiteral("/arrumada"));
    CliqueDireito(arv->viewport(), arv->visualRect(arv->model()->index(0, 0)).center());
    Escolhe(MenuAberto(), QStringLiteral("Exportar para Excel"));
    // 10.5 - 3 + 1234.25 under "Limite" closes the sheet.
    EXPECT_EQ(LinhasPlanilha(pasta + QStringLiteral("/arrumada.xls"), pasta),
              (QStringList{QStringLiteral("Limite,Nome,Ativo"), QStringLiteral("Cidade : Campinas,,"),
                           QStringLiteral(",\"João \"\"Jô\"\" d'Ávila\",Falso"), QStringLiteral("Cidade : Curitiba,,"),
                           QStringLiteral("10.5,Ana,Verdadeiro"), QStringLiteral("-3,Zé,Falso"),
                           QStringLiteral("Cidade : Joinville,,"), QStringLiteral("1234.25,Ωμέγα,Verdadeiro"),
                           QStringLiteral("1241.75,,")}));
}

// A border dragged in a window wider than its columns: the header stretches
// the last column to the window's edge, yet the width kept for it (and saved)
// is the one the user set.
TEST_F(GradeCx, ADraggedBorderKeepsTheLastColumnsOwnWidth) {
    Tela t(servidor.get());
    t.Mostra();
    QTreeView* arv = Janela(t.grade);
    QHeaderView* cab = arv->header();
    // The first section's grip dragged 30 pixels left, so "Nome" ends narrower than 100.
    const QPoint borda(cab->sectionViewportPosition(0) + cab->sectionSize(0) - 1, cab->height() / 2);
    Arrasta(cab->viewport(), borda, borda - QPoint(30, 0));
    QCoreApplication::processEvents();
    EXPECT_LT(t.Coluna("PES_ST_NOME")->Width, 100);
    // On screen the last section is wider than its own 40, stretched to the window's edge.
    EXPECT_GT(cab->sectionSize(cab->logicalIndex(cab->count() - 1)), 40) << "stretched on screen";
    // The other columns' own widths stay the designed ones.
    EXPECT_EQ(t.Coluna("CID_ST_NOME")->Width, 80);
    EXPECT_EQ(t.Coluna("PES_RE_LIMITE")->Width, 60);
    EXPECT_EQ(t.Coluna("PES_CH_ATIVO")->Width, 40);
}

// Two names with a yes/no field: Ana active, Zé not.
void NomesEAtivos(data::TClientDataSet& cds) {
    // A string field of size 20 and a boolean, then CreateDataSet builds the in-memory table.
    cds.FieldDefs().Add(QStringLiteral("NOME"), data::ftString, 20);
    cds.FieldDefs().Add(QStringLiteral("ATIVO"), data::ftBoolean);
    cds.CreateDataSet();
    for (auto [nome, ativo] : {std::pair{"Ana", true}, std::pair{"Zé", false}}) {
        // Append, set and Post per record: the first true, the second false.
        cds.Append();
        cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QString::fromUtf8(nome));
        cds.FieldByName(QStringLiteral("ATIVO"))->SetValue(Variant(ativo));
        cds.Post();
    }
}

TEST_F(GradeCx, ThePlatformHeaderMenuHidesAColumnAndTheFieldChooserShowsItAgain) {
    // A plain grid of the suite with its own menu of headers.
    ui::TForm form(nullptr);
    form.SetBounds(0, 0, 420, 240);
    data::TClientDataSet cds(&form);
    NomesEAtivos(cds);
    data::TDataSource fonte(&form);
    fonte.SetDataSet(&cds);
    // A plain suite grid, not the framework's, with a suite TcxGridPopupMenu bound to it, so the
    // header menu keeps the remove and field-chooser items the framework's grid leaves out.
    auto* g = new grid::TcxGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 400, 220);
    grid::TcxGridPopupMenu menu(&form);
    menu.Grid = g;
    grid::TcxCustomGridView* v = g->CreateView();
    v->DataController().SetDataSource(&fonte);
    // One column per field, NOME and ATIVO.
    v->CreateAllItems();
    form.Show();
    QCoreApplication::processEvents();
    auto* arv = qobject_cast<QTreeView*>(g->Handle());
    // Boolean cells read in Portuguese.
    QStringList ativos;
    // Column 1 is the boolean field.
    for (int i = 0; i < arv->model()->rowCount(); ++i) ativos << arv->model()->index(i, 1).data().toString();
    EXPECT_EQ(ativos, (QStringList{"Verdadeiro", "Falso"}));

    CliqueDireito(arv->header()->viewport(), NoCabecalho(arv, QStringLiteral("NOME")));
    // Hides NOME, leaving only ATIVO on screen.
    Escolhe(MenuAberto(), QStringLiteral("Remover esta Coluna"));
    EXPECT_EQ(Cabecalhos(arv), QStringList{"ATIVO"});
    CliqueDireito(arv->header()->viewport(), NoCabecalho(arv, QStringLiteral("ATIVO")));
    Escolhe(MenuAberto(), QStringLiteral("Escolher Campos"));
    QListWidget* lista = nullptr;
    // The chooser is found by its window's object name, then its list widget inside.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("EscolheCampos")) lista = w->findChild<QListWidget*>();
    ASSERT_NE(lista, nullptr);
    // Only the hidden field is offered.
    ASSERT_EQ(lista->count(), 1);
    EXPECT_EQ(lista->item(0)->text(), QStringLiteral("NOME"));
    const QPoint p = lista->visualItemRect(lista->item(0)).center();
    // Press, release, double click, release: the sequence a real double click sends; it brings the
    // column back.
    teste::EventoRato(lista->viewport(), p, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    teste::EventoRato(lista->viewport(), p, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    teste::EventoRato(lista->viewport(), p, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    teste::EventoRato(lista->viewport(), p, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Cabecalhos(arv), (QStringList{"NOME", "ATIVO"}));
    // The double click leaves the chooser open, so it is closed here.
    lista->window()->close();
}

TEST_F(GradeCx, StartUpRegistersTheViewsAndTheFrameworksLookAndFeels) {
    struct Caso {
        const char* nome;
        const char* classe;
    };
    // Each registered view name must build its framework class.
    for (const Caso& c : {Caso{"Orvex DB Table", "TOxCxGridDBTableView"},
                          Caso{"Orvex DB Banded Table", "TOxcxGridDBBandedTableView"}}) {
        grid::TcxGridViewFactory f = grid::FindGridView(QString::fromLatin1(c.nome));
        ASSERT_TRUE(f) << c.nome;
        // Built with no owner, so the unique_ptr deletes it.
        std::unique_ptr<grid::TcxCustomGridView> v(f(nullptr));
        EXPECT_EQ(v->ClassName(), QString::fromLatin1(c.classe));
    }
    for (const char* classe : {"TOxCxGrid", "TOxCxGridDBColumn", "TOxCxDbBlobEdit", "TOxCxNavBarGroup"})
        EXPECT_NE(classes::GetClass(QString::fromLatin1(classe)), nullptr) << classe;
    // The five look-and-feel classes in registration order.
    EXPECT_EQ(ListaLayoutLookAndFeels(),
              (QStringList{"TOxCxLayoutStandardLookAndFeel", "TOxCxLayoutOfficeLookAndFeel", "TOxCxLayoutWebLookAndFeel",
                           "TOxCxLayoutCxLookAndFeel", "TOxCxLayoutSkinLookAndFeel"}));
    // Finalizing must undo every registration.
    FinalizaOxCxGrid();
    EXPECT_FALSE(grid::FindGridView(QStringLiteral("Orvex DB Table")));
    EXPECT_TRUE(ListaLayoutLookAndFeels().isEmpty());
    // Registered again because later tests in this process need the views.
    InicializaOxCxGrid();  // the process's start-up ran once: back to it for the tests that follow
}

TEST_F(GradeCx, KeysMoveAsTheNavigator) {
    Tela t(servidor.get());
    t.Abre();
    // Two rows per page, over four rows.
    t.vista->PageSize = 2;
    struct Caso {
        uint16_t tecla;
        int esperada;  // focused row after the key, from row 1
    };
    // Each key code is sent with row 1 focused; the expected rows stay within 0 and 3, and the
    // last three codes leave the focus where it was.
    for (const Caso& c : {Caso{0x21, 0}, Caso{0x22, 3}, Caso{0x23, 3}, Caso{0x24, 0}, Caso{0x26, 0}, Caso{0x28, 2},
                          Caso{0x25, 1}, Caso{0x27, 1}, Caso{0x0D, 1}}) {
        // Reset before each key so every case starts from row 1.
        t.vista->DataController().SetFocusedRowIndex(1);
        t.grade->NavegaTecla(c.tecla);
        EXPECT_EQ(t.vista->DataController().FocusedRowIndex(), c.esperada) << std::hex << c.tecla;
        // RecNo counts from 1, so the dataset's current record is the focused row plus one.
        EXPECT_EQ(t.cds->RecNo(), c.esperada + 1) << "the dataset follows";
    }
}

TEST_F(GradeCx, LayoutsAreSavedChosenAndResetPerUser) {
    {
        Tela t(servidor.get());
        t.Abre();
        EXPECT_EQ(t.Colunas(), (QStringList{"PES_ST_NOME:100", "CID_ST_NOME:80", "PES_RE_LIMITE:60", "PES_CH_ATIVO:40"}));
        // The user arranges the grid and saves it under a title.
        t.Coluna("CID_ST_NOME")->Visible = false;
        t.Coluna("PES_ST_NOME")->Width = 150;
        t.vista->DoColumnHeaderClick(t.Coluna("PES_RE_LIMITE"));
        t.vista->DoColumnHeaderClick(t.Coluna("PES_RE_LIMITE"));
        SalvaComTitulo(t, QStringLiteral("Limite: maiores à frente"));
        // The view remembers the entry it now wears.
        EXPECT_EQ(t.vista->ConfigNodeName, QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1"));
        EXPECT_EQ(FilhosDiretorio(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")),
                  (QStringList{QStringLiteral("DEFAULT=7-FORMPESSOAS_TVPESSOAS_CONFIG_1"),
                               QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1=Limite: maiores à frente")}));
        QStringList menu = Arvore(Item(t.grade->PopupMenu(), {QStringLiteral("Configuração")}));
        // After the designed layout come a disabled separator and "Usuário" heading, then the
        // saved entry, checked.
        EXPECT_EQ(menu, (QStringList{"Edição 1", "- 1", "Config. Original 1", "- 0 off", "Usuário 0 off",
                                     "Limite: maiores à frente 0 checked"}));
        // Descending by limit: 1234.25, 10.5, -3, then the NULL.
        EXPECT_EQ(t.Linhas(), (QStringList{QStringLiteral("Ωμέγα"), "Ana", QStringLiteral("Zé"),
                                           QStringLiteral("João \"Jô\" d'Ávila")}));

        // Back to the designed layout: columns, widths, no sorting, the dataset's order.
        t.Clica({QStringLiteral("Configuração"), QStringLiteral("Config. Original")});
        EXPECT_EQ(t.Colunas(), (QStringList{"PES_ST_NOME:100", "CID_ST_NOME:80", "PES_RE_LIMITE:60", "PES_CH_ATIVO:40"}));
        EXPECT_EQ(t.Linhas(), (QStringList{"Ana", QStringLiteral("João \"Jô\" d'Ávila"), QStringLiteral("Zé"),
                                           QStringLiteral("Ωμέγα")}));
        EXPECT_TRUE(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG").contains(QStringLiteral("<DEFAULT>DEFAULT</DEFAULT>")));

        // Choosing the saved one again.
        t.Clica({QStringLiteral("Configuração"), QStringLiteral("Limite: maiores à frente")});
        // The saved layout returns, descending sort included, with its title, and DEFAULT points
        // at it again.
        EXPECT_EQ(t.Colunas(), (QStringList{"PES_ST_NOME:150", "PES_RE_LIMITE:60-", "PES_CH_ATIVO:40"}));
        EXPECT_EQ(t.vista->Titulo, QStringLiteral("Limite: maiores à frente"));
        EXPECT_TRUE(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")
                        .contains(QStringLiteral("<DEFAULT>7-FORMPESSOAS_TVPESSOAS_CONFIG_1</DEFAULT>")));

        // A later save goes over the current entry without asking.
        t.Coluna("PES_CH_ATIVO")->Visible = false;
        // A callback that does nothing, only to learn whether a modal opened.
        teste::QuandoModalAbrir semPergunta([](ui::TCustomForm*) {});
        t.Clica({QStringLiteral("Salvar Configuração")});
        EXPECT_FALSE(semPergunta.Visto());
    }
    // The form opened again gets the user's default, and the dataset itself is
    // ordered by the first sorted column, descending.
    Tela t(servidor.get());
    t.Abre();
    EXPECT_EQ(t.Colunas(), (QStringList{"PES_ST_NOME:150", "PES_RE_LIMITE:60-"}));
    EXPECT_EQ(t.vista->Titulo, QStringLiteral("Limite: maiores à frente"));
    QStringList ordem;
    // The NULL limit is left out; only the three known limits are checked for order.
    for (t.cds->First(); !t.cds->Eof(); t.cds->Next())
        if (!t.cds->FieldByName(QStringLiteral("PES_RE_LIMITE"))->IsNull())
            ordem << t.cds->FieldByName(QStringLiteral("PES_ST_NOME"))->AsString();
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("Ωμέγα"), "Ana", QStringLiteral("Zé")}));
}

TEST_F(GradeCx, GoingBackToTheDesignedLayoutNeverSavesOverTheLayoutWornBefore) {
    {
        Tela t(servidor.get());
        t.Abre();
        t.Coluna("PES_ST_NOME")->Width = 150;
        SalvaComTitulo(t, QStringLiteral("Nome largo"));
        // Back to the designed layout, a change, and a save: a new title is asked.
        t.Clica({QStringLiteral("Configuração"), QStringLiteral("Config. Original")});
        t.Coluna("CID_ST_NOME")->Width = 90;
        SalvaComTitulo(t, QStringLiteral("Cidade larga"));
        EXPECT_EQ(Arvore(Item(t.grade->PopupMenu(), {QStringLiteral("Configuração")})),
                  (QStringList{"Edição 1", "- 1", "Config. Original 1", "- 0 off", "Usuário 0 off", "Nome largo 0",
                               "Cidade larga 1 checked"}));
    }
    // Both layouts are there as the user left them.
    Tela t(servidor.get());
    t.Abre();
    // Opened again, the default is the last saved entry: only the city is wider.
    EXPECT_EQ(t.Colunas(), (QStringList{"PES_ST_NOME:100", "CID_ST_NOME:90", "PES_RE_LIMITE:60", "PES_CH_ATIVO:40"}));
    t.Clica({QStringLiteral("Configuração"), QStringLiteral("Nome largo")});
    EXPECT_EQ(t.Colunas(), (QStringList{"PES_ST_NOME:150", "CID_ST_NOME:80", "PES_RE_LIMITE:60", "PES_CH_ATIVO:40"}));
}

TEST_F(GradeCx, AnOldSingleLayoutIsAppliedWithTheTitleThatFollowsIt) {
    {
        Tela modelo(servidor.get());
        modelo.Coluna("CID_ST_NOME")->Visible = false;
        modelo.Coluna("PES_ST_NOME")->Width = 77;
        rtl::TMemoryStream s;
        // Stored with the filter option, followed by a short-string title, under the grid's bare
        // name rather than a "_CONFIG" directory; this form is never bound.
        grid::TcxStoreOptions o;
        o.Filter = true;
        modelo.vista->StoreToStream(s, QString(), o);
        GravaShortString(s, QStringLiteral("Antigo"));
        config->GravaConfiguracao(QStringLiteral("FORMPESSOAS_TVPESSOAS"), s, 7);
    }
    Tela t(servidor.get());
    t.Abre();
    // The old row is applied on Abre with its title, yet the submenu lists no entry and checks the
    // designed layout.
    EXPECT_EQ(t.Colunas(), (QStringList{"PES_ST_NOME:77", "PES_RE_LIMITE:60", "PES_CH_ATIVO:40"}));
    EXPECT_EQ(t.vista->Titulo, QStringLiteral("Antigo"));
    EXPECT_EQ(Arvore(Item(t.grade->PopupMenu(), {QStringLiteral("Configuração")})),
              (QStringList{"Edição 1", "- 1", "Config. Original 1 checked"}));
}

TEST_F(GradeCx, ACommonLayoutReachesUsersWithoutTheirOwn) {
    // This user name maps to the common group 0.
    OxLoadBalance()->UserName = QStringLiteral("ORVEX");
    {
        Tela t(servidor.get());
        t.Abre();
        t.Coluna("PES_RE_LIMITE")->Visible = false;
        SalvaComTitulo(t, QStringLiteral("Sem saldo"));
    }
    // The save went to group 0's directory; group 7 has none.
    EXPECT_TRUE(Conteudo(0, "FORMPESSOAS_TVPESSOAS_CONFIG").contains(QStringLiteral("0-FORMPESSOAS_TVPESSOAS_CONFIG_1")));
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG"), QStringLiteral("(none)"));

    // Back to the user of group 7.
    OxLoadBalance()->UserName = QStringLiteral("ANA");
    Tela t(servidor.get());
    t.Abre();
    // With no directory of the user's own, the common default applies: "Limite" is hidden.
    EXPECT_EQ(t.Colunas(), (QStringList{"PES_ST_NOME:100", "CID_ST_NOME:80", "PES_CH_ATIVO:40"}));
    // A "Comum" heading, then the common entry, checked.
    EXPECT_EQ(Arvore(Item(t.grade->PopupMenu(), {QStringLiteral("Configuração")})),
              (QStringList{"Edição 1", "- 1", "Config. Original 1", "- 0 off", "Comum 0 off", "Sem saldo 0 checked"}));
    // She widens a column and saves: the arrangement becomes her own entry (a
    // title is asked), listed in her menu and worn when the form opens again;
    // the common entry stays as ORVEX left it.
    const String comum = Conteudo(0, "FORMPESSOAS_TVPESSOAS_CONFIG_1");
    t.Coluna("PES_ST_NOME")->Width = 160;
    // Saving while wearing a common entry asks a title and makes entry 1 in the user's own group.
    SalvaComTitulo(t, QStringLiteral("Meu nome largo"));
    EXPECT_EQ(Conteudo(0, "FORMPESSOAS_TVPESSOAS_CONFIG_1"), comum);
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")),
              (QStringList{QStringLiteral("DEFAULT=7-FORMPESSOAS_TVPESSOAS_CONFIG_1"),
                           QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1=Meu nome largo")}));
    {
        // A second form opened while the first is still alive reads the same rows: common entries,
        // then the user's, with the user's default checked.
        Tela reaberta(servidor.get());
        reaberta.Abre();
        EXPECT_EQ(reaberta.Colunas(), (QStringList{"PES_ST_NOME:160", "CID_ST_NOME:80", "PES_CH_ATIVO:40"}));
        EXPECT_EQ(Arvore(Item(reaberta.grade->PopupMenu(), {QStringLiteral("Configuração")})),
                  (QStringList{"Edição 1", "- 1", "Config. Original 1", "- 0 off", "Comum 0 off", "Sem saldo 0",
                               "- 0 off", "Usuário 0 off", "Meu nome largo 1 checked"}));
    }
    // Once she has chosen, her own "designed layout" choice wins over the common default.
    t.Clica({QStringLiteral("Configuração"), QStringLiteral("Sem saldo")});
    t.Clica({QStringLiteral("Configuração"), QStringLiteral("Config. Original")});
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")),
              (QStringList{QStringLiteral("DEFAULT=DEFAULT"), QStringLiteral("FORMPESSOAS_TVPESSOAS_CONFIG_1=Meu nome largo")}));
    Tela outra(servidor.get());
    outra.Abre();
    EXPECT_EQ(outra.Colunas(), (QStringList{"PES_ST_NOME:100", "CID_ST_NOME:80", "PES_RE_LIMITE:60", "PES_CH_ATIVO:40"}));
}

// Two rows ticked with a click each and not saved yet: going back to the
// designed layout lays it over the rows as they are, and the save that
// follows stores both marks.
TEST_F(GradeCx, GoingBackToTheDesignedLayoutKeepsTheTicksNotYetSaved) {
    Tela t(servidor.get());
    t.Mostra();
    QTreeView* arv = Janela(t.grade);
    // The last section is the check column, "Ativo".
    const int secao = arv->header()->count() - 1;
    // Rows 1 and 2 are the two marked N, so one click on each makes all four S.
    for (int linha : {1, 2}) teste::CliqueJanela(arv->viewport(), arv->visualRect(arv->model()->index(linha, secao)).center());
    const QStringList marcadas{"Ana=S", QStringLiteral("João \"Jô\" d'Ávila=S"), QStringLiteral("Zé=S"), QStringLiteral("Ωμέγα=S")};
    ASSERT_EQ(t.Marcas(), marcadas);
    t.Clica({QStringLiteral("Configuração"), QStringLiteral("Config. Original")});
    EXPECT_EQ(t.Marcas(), marcadas);
    // Both marks are still pending changes after the designed layout was applied.
    EXPECT_EQ(t.cds->ChangeCount(), 2);
    // ApplyUpdates(0) returns the number of errors; 0 means both changes were written.
    EXPECT_EQ(t.cds->ApplyUpdates(0), 0);
    // Marks concatenated in code order, as the server now holds them.
    EXPECT_EQ(rtl::VarToStr(app.Provedores()->Consulta(
                  QStringLiteral("SELECT GROUP_CONCAT(PES_CH_ATIVO, '') FROM (SELECT PES_CH_ATIVO FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO)"))),
              QStringLiteral("SSSS"));
}

TEST_F(GradeCx, OverAThousandRecordsTheSavedLayoutCarriesNoSortOrder) {
    // Codes 5 through 1001 make 997 rows; with the four already there, 1001, one over 1000.
    app.Provedores()->Executa(QStringLiteral(
        "WITH RECURSIVE N(I) AS (SELECT 5 UNION ALL SELECT I + 1 FROM N WHERE I < 1001) "
        "INSERT INTO OXGLO.GLO_PESSOA (PES_IN_CODIGO, PES_ST_NOME, PES_CH_ATIVO) SELECT I, 'P' || I, 'N' FROM N"));
    Tela t(servidor.get());
    t.Abre();
    ASSERT_EQ(t.cds->RecordCount(), 1001);
    // One header click: ascending by name.
    t.vista->DoColumnHeaderClick(t.Coluna("PES_ST_NOME"));
    SalvaComTitulo(t, QStringLiteral("Grande"));
    // The save shows the message once.
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogos.dialogs.Messages[0].Text,
              QStringLiteral("Por questões de desempenho, como a consulta tem mais de 1000 linhas, a ordenação não será "
                             "salva juntamente com a configuração da grid."));
    EXPECT_EQ(t.Colunas()[0], QStringLiteral("PES_ST_NOME:100+")) << "the view on screen keeps its sorting";
    Tela outra(servidor.get());
    outra.Abre();
    // Opened again, the saved layout carries no sorting.
    EXPECT_EQ(outra.Colunas()[0], QStringLiteral("PES_ST_NOME:100"));
}

TEST_F(GradeCx, TheCheckBoxHeaderMarksTheRowsTheViewHolds) {
    Tela t(servidor.get());
    t.Abre();
    TOxCxGridDBColumn* ativo = t.Coluna("PES_CH_ATIVO");
    TOxCxGridDBColumn* nome = t.Coluna("PES_ST_NOME");
    nome->SetShowCheckBoxHeader(true);
    // Refused for a column without check-box properties.
    EXPECT_FALSE(nome->ShowCheckBoxHeader()) << "not a check box";
    ativo->SetShowCheckBoxHeader(true);
    EXPECT_TRUE(ativo->ShowCheckBoxHeader());
    // Turning it on sets the width to 25 and this hint, whose line break is a "\r".
    EXPECT_EQ(ativo->Width, 25);
    EXPECT_EQ(ativo->HeaderHint, QStringLiteral("Utilize esta coluna para marcar\rou desmarcar os registros"));
    auto valores = [&] {
        QStringList r;
        for (t.cds->First(); !t.cds->Eof(); t.cds->Next()) r << t.cds->FieldByName(QStringLiteral("PES_CH_ATIVO"))->AsString();
        return r;
    };
    struct Caso {
        std::vector<grid::TcxFilterItem> filtro;
        QStringList esperado;
    };
    // Cases run in order on the same rows: all S, then all N, then a filter to Curitiba, whose
    // people are the first and third rows, marks only those; a filter matching no row changes
    // nothing.
    for (const Caso& c :
         {Caso{{}, {"S", "S", "S", "S"}}, Caso{{}, {"N", "N", "N", "N"}},
          Caso{{{QStringLiteral("CID_ST_NOME"), QStringLiteral("Curitiba")}}, {"S", "N", "S", "N"}},
          // filtered to no row at all: nothing changes
          Caso{{{QStringLiteral("CID_ST_NOME"), QStringLiteral("Lisboa")}}, {"S", "N", "S", "N"}}}) {
        t.vista->DataController().Filter = c.filtro;
        // Refreshed so the header click sees the filtered rows.
        t.vista->DataController().Refresh();
        t.vista->DoColumnHeaderClick(ativo);
        EXPECT_EQ(valores(), c.esperado);
    }
    // Other properties drop the check-box header.
    ativo->SetProperties(std::make_unique<grid::TcxTextEditProperties>());
    EXPECT_FALSE(ativo->ShowCheckBoxHeader());
}

// ---------------------------------------------------------------- exports read back

// The workbook as LibreOffice reads it, converted to CSV.
QStringList LinhasPlanilha(const String& xls, const String& pasta) {
    // Without soffice the result is a one-line message, so the comparison fails with a readable
    // reason.
    const String soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) return {QStringLiteral("soffice not installed")};
    QProcess p;
    // A profile of its own inside the output folder, a headless run, and the workbook converted to
    // CSV in the same folder.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + pasta + QStringLiteral("/perfil"),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), pasta, xls});
    // Waits up to 180000 ms, three minutes.
    if (!p.waitForFinished(180000)) return {QStringLiteral("soffice did not finish")};
    // soffice names the CSV after the workbook's base name.
    QFile f(pasta + QLatin1Char('/') + QFileInfo(xls).completeBaseName() + QStringLiteral(".csv"));
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("no CSV: ") + QString::fromUtf8(p.readAllStandardError())};
    // Empty lines dropped and each line trimmed, which also removes any carriage return.
    QStringList r = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : r) l = l.trimmed();
    return r;
}

// The table rows of an HTML page as libxml2's HTML parser sees them: cells joined by "|".
QStringList LinhasHtml(const String& arquivo) {
    QStringList r;
    // Read as UTF-8, with errors and warnings silenced and no network access.
    htmlDocPtr doc = htmlReadFile(QFile::encodeName(arquivo).constData(), "UTF-8",
                                  HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc) return {QStringLiteral("not parsed")};
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    // Every tr in document order, wherever it sits.
    xmlXPathObjectPtr trs = xmlXPathEvalExpression(BAD_CAST "//tr", ctx);
    for (int i = 0; trs && trs->nodesetval && i < trs->nodesetval->nodeNr; ++i) {
        QStringList cells;
        // Only element children count as cells; text nodes between them are skipped.
        for (xmlNodePtr c = trs->nodesetval->nodeTab[i]->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            // libxml allocates the content; xmlFree releases it after it is copied into a QString.
            xmlChar* t = xmlNodeGetContent(c);
            cells << QString::fromUtf8(reinterpret_cast<const char*>(t));
            xmlFree(t);
        }
        r << cells.join(QLatin1Char('|'));
    }
    // Freed in the reverse order of creation.
    xmlXPathFreeObject(trs);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    return r;
}

TEST_F(GradeCx, ExportsHoldEveryRowWithGroupsExpanded) {
    Tela t(servidor.get());
    t.Abre();
    t.Coluna("CID_ST_NOME")->GroupIndex = 0;
    t.vista->DataController().Refresh();
    // All groups collapsed: the view shows only the three group rows.
    t.grade->AgrupaTodos();
    ASSERT_EQ(t.Linhas(), (QStringList{"> Cidade : Campinas", "> Cidade : Curitiba", "> Cidade : Joinville"}));
    const String pasta = Pasta();

    // A name typed without extension gets ".xls".
    dialogos.dialogs.FilesToPick.push_back(pasta + QStringLiteral("/pessoas"));
    t.Clica({QStringLiteral("Exportar para Excel")});
    const String xls = pasta + QStringLiteral("/pessoas.xls");
    ASSERT_TRUE(QFile::exists(xls));
    // Exactly one file opened, the exported one.
    EXPECT_EQ(abertos.abertos, QStringList{xls});
    ASSERT_EQ(dialogos.dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(dialogos.dialogs.FileDialogs[0].Filter, QStringLiteral("Excel|*.xls"));
    EXPECT_EQ(dialogos.dialogs.FileDialogs[0].InitialDir, QStringLiteral("Meus Documentos"));
    // Every person is exported although the groups are collapsed; the grouped city column is gone,
    // each group becomes a caption row, the NULL limit an empty cell, booleans read in Portuguese,
    // and CSV quoting doubles the inner quotes.
    EXPECT_EQ(LinhasPlanilha(xls, pasta),
              (QStringList{QStringLiteral("Nome,Limite,Ativo"), QStringLiteral("Cidade : Campinas,,"),
                           QStringLiteral("\"João \"\"Jô\"\" d'Ávila\",,Falso"), QStringLiteral("Cidade : Curitiba,,"),
                           QStringLiteral("Ana,10.5,Verdadeiro"), QStringLiteral("Zé,-3,Falso"),
                           QStringLiteral("Cidade : Joinville,,"), QStringLiteral("Ωμέγα,1234.25,Verdadeiro")}));

    dialogos.dialogs.FilesToPick.push_back(pasta + QStringLiteral("/pessoas"));
    t.Clica({QStringLiteral("Exportar para HTML")});
    const String html = pasta + QStringLiteral("/pessoas.html");
    ASSERT_TRUE(QFile::exists(html));
    // The HTML writes the limits with a decimal comma and each group row as one cell.
    EXPECT_EQ(LinhasHtml(html),
              (QStringList{QStringLiteral("Nome|Limite|Ativo"), QStringLiteral("Cidade : Campinas"),
                           QStringLiteral("João \"Jô\" d'Ávila||Falso"), QStringLiteral("Cidade : Curitiba"),
                           QStringLiteral("Ana|10,5|Verdadeiro"), QStringLiteral("Zé|-3|Falso"),
                           QStringLiteral("Cidade : Joinville"), QStringLiteral("Ωμέγα|1234,25|Verdadeiro")}));

    // What the user sees: the grouped rows in the grid's window.
    t.grade->ExpandeTodos();
    t.form.SetBounds(0, 0, 420, 220);
    t.form.Show();
    QCoreApplication::processEvents();
    const QImage tela = t.grade->Handle()->grab().toImage();
    EXPECT_TRUE(tela.save(pasta + QStringLiteral("/grade.png")));

    // A cancelled dialog exports nothing.
    dialogos.dialogs.FilesToPick.push_back(QString());
    t.Clica({QStringLiteral("Exportar para Excel")});
    // Still two: one from each export above, none from the cancelled one.
    EXPECT_EQ(abertos.abertos.size(), 2);
}

// ---------------------------------------------------------------- layout list and editor

using teste::QuandoAbrir;

// The editor's offered fields as "field=S|N".
QStringList Oferecidos(TFormPropriedadesGridEd* ed) {
    QStringList r;
    // The editor's dataset of offered fields; walking it moves its cursor.
    data::TClientDataSet* c = ed->CL_Colunas_;
    for (c->First(); !c->Eof(); c->Next())
        r << c->FieldByName(QStringLiteral("COL_ST_FIELD"))->AsString() + QLatin1Char('=') +
                 c->FieldByName(QStringLiteral("COL_BO_VISIVEL"))->AsString();
    return r;
}

// The row of a field in the editor's list on screen.
QModelIndex LinhaDoCampo(TFormPropriedadesGridEd* ed, const QString& campo) {
    auto* arv = qobject_cast<QTreeView*>(ed->Gd_SelecaoColunas->Handle());
    grid::TcxGridDataController& dc = ed->Tv_SelecaoColunas->DataController();
    for (int i = 0; i < arv->model()->rowCount(); ++i) {
        const QModelIndex x = arv->model()->index(i, 0);
        // Each screen row carries its record index under PapelRegistro; the field name is read
        // from that record.
        const int rec = x.data(grid::TcxCustomGridView::PapelRegistro).toInt();
        if (rtl::VarToStr(dc.Value(rec, QStringLiteral("COL_ST_FIELD"))) == campo) return x;
    }
    return {};
}

// The user clicks the field's "Visível" box when it does not read valor yet.
void Marca(TFormPropriedadesGridEd* ed, const char* campo, const char* valor) {
    auto* arv = qobject_cast<QTreeView*>(ed->Gd_SelecaoColunas->Handle());
    const QModelIndex x = LinhaDoCampo(ed, QString::fromLatin1(campo));
    ASSERT_TRUE(x.isValid()) << campo;
    const bool quer = QByteArray(valor) == "S";
    // Clicks only when the box does not already read valor, so a call with the current value
    // changes nothing.
    if ((x.data(Qt::CheckStateRole).toInt() == Qt::Checked) != quer) {
        // Scrolled into view first, so the row's rectangle is on screen when clicked.
        arv->scrollTo(x);
        teste::CliqueJanela(arv->viewport(), arv->visualRect(x).center());
    }
    EXPECT_EQ(LinhaDoCampo(ed, QString::fromLatin1(campo)).data(Qt::CheckStateRole).toInt() == Qt::Checked, quer)
        << campo;
}

QStringList Lista(TFormPropriedadesGrid* f) {
    QStringList r;
    for (const TEntradaGrid& e : f->Entradas()) r << e.Nome + QLatin1Char('=') + e.Titulo;
    return r;
}

TEST_F(GradeCx, LayoutsAreInsertedEditedAndDeletedInTheListForm) {
    const String pasta = Pasta();
    Tela t(servidor.get());
    t.Abre();
    // Each QuandoAbrir is registered before the click that opens its form, since the form is
    // modal; the editor callbacks are nested inside the list's.
    QuandoAbrir<TFormPropriedadesGrid> lista([&](TFormPropriedadesGrid* f) {
        EXPECT_EQ(f->Caption(), QStringLiteral("Propriedades do Grid"));
        EXPECT_TRUE(f->Handle()->grab().save(pasta + QStringLiteral("/lista_vazia.png")));
        // With no entries, edit and delete are disabled.
        EXPECT_FALSE(f->Bt_EditaConfig->Enabled());
        EXPECT_FALSE(f->Bt_ExcluiConfig->Enabled());
        // Insert: the grid is the live preview inside the editor.
        QuandoAbrir<TFormPropriedadesGridEd> insere([&](TFormPropriedadesGridEd* ed) {
            // While the editor is open the grid lives in its Gb_ConfigTemp as a live preview.
            EXPECT_EQ(t.grade->Parent(), ed->Gb_ConfigTemp);
            EXPECT_TRUE(ed->Ed_Titulo->Enabled());
            const QStringList oferecidos = Oferecidos(ed);
            EXPECT_TRUE(oferecidos.contains(QStringLiteral("PES_ST_NOME=S"))) << oferecidos.join(',').toStdString();
            Marca(ed, "PES_ST_NOME", "N");
            // Unticking in the editor hides the grid's column at once.
            EXPECT_FALSE(t.Coluna("PES_ST_NOME")->Visible);
            // An offered field without a column gets one, at the end, when checked.
            for (const QString& o : oferecidos)
                if (o.endsWith(QLatin1String("=N")) && !t.vista->ColumnByFieldName(o.section('=', 0, 0))) {
                    const QString campo = o.section('=', 0, 0);
                    Marca(ed, campo.toLatin1().constData(), "S");
                    ASSERT_NE(t.vista->ColumnByFieldName(campo), nullptr);
                    EXPECT_EQ(t.vista->Columns(t.vista->ColumnCount() - 1)->FieldName(), campo);
                    Marca(ed, campo.toLatin1().constData(), "N");
                    break;
                }
            struct Caso {
                const char* titulo;
                const char* erro;
            };
            // A title of blanks only is refused with this message.
            for (const Caso& c : {Caso{"   ", "É obrigatório informar o título da configuração."}}) {
                ed->Ed_Titulo->SetText(QString::fromUtf8(c.titulo));
                EXPECT_EQ(MensagemDe([&] { ed->Bt_OkClick(); }), QString::fromUtf8(c.erro));
            }
            // The leading blanks are kept in the stored title.
            ed->Ed_Titulo->SetText(QStringLiteral("  Sem nome"));
            EXPECT_TRUE(ed->Handle()->grab().save(pasta + QStringLiteral("/editor.png")));
            ed->Bt_Ok->Click();
        });
        f->Bt_InsereConfig->Click();
        EXPECT_TRUE(insere.Visto());
        // After the editor closes, the grid returns to its form.
        EXPECT_EQ(t.grade->Parent(), &t.form) << "the grid goes back to its form";
        EXPECT_TRUE(f->Bt_EditaConfig->Enabled());
        EXPECT_TRUE(f->Bt_ExcluiConfig->Enabled());
        EXPECT_EQ(Lista(f), QStringList{QStringLiteral("FormPessoas_TvPessoas_CONFIG_1=  Sem nome")});
        // The entry's row is written when the editor confirms, not when the list closes.
        EXPECT_NE(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG_1"), QStringLiteral("(none)")) << "stored at once";

        // A second insert: the same title is refused, another case is not.
        QuandoAbrir<TFormPropriedadesGridEd> segunda([&](TFormPropriedadesGridEd* ed) {
            ed->Ed_Titulo->SetText(QStringLiteral("  Sem nome"));
            // The same title is refused; one differing only in case is taken.
            EXPECT_EQ(MensagemDe([&] { ed->Bt_OkClick(); }),
                      QStringLiteral("Já existe uma configuração com o título informado.\rPor favor escolha um nome diferente!"));
            Marca(ed, "PES_ST_NOME", "S");
            ed->Ed_Titulo->SetText(QStringLiteral("  SEM NOME"));
            ed->Bt_Ok->Click();
        });
        f->Bt_InsereConfig->Click();
        EXPECT_TRUE(segunda.Visto());
        EXPECT_EQ(Lista(f), (QStringList{QStringLiteral("FormPessoas_TvPessoas_CONFIG_1=  Sem nome"),
                                         QStringLiteral("FormPessoas_TvPessoas_CONFIG_2=  SEM NOME")}));
        // The grid now wears the second entry, named in the case the list gives.
        EXPECT_EQ(t.vista->ConfigNodeName, QStringLiteral("FormPessoas_TvPessoas_CONFIG_2"));

        // Editing the first: its layout comes into the grid, its title cannot change.
        f->CL_Config_->First();
        QuandoAbrir<TFormPropriedadesGridEd> edita([&](TFormPropriedadesGridEd* ed) {
            // An existing entry's title is locked.
            EXPECT_FALSE(ed->Ed_Titulo->Enabled());
            EXPECT_EQ(ed->Ed_Titulo->Text(), QStringLiteral("  Sem nome"));
            EXPECT_FALSE(t.Coluna("PES_ST_NOME")->Visible);
            ed->Bt_Ok->Click();
        });
        f->Bt_EditaConfig->Click();
        EXPECT_TRUE(edita.Visto());

        // Deleting the second, after saying yes.
        f->CL_Config_->Last();
        // Answering no leaves both entries.
        dialogos.dialogs.Answers.push_back(ui::mrNo);
        f->Bt_ExcluiConfig->Click();
        EXPECT_EQ(Lista(f).size(), 2);
        dialogos.dialogs.Answers.push_back(ui::mrYes);
        f->Bt_ExcluiConfig->Click();
        // Asked first, then entry 2 and its row are gone.
        EXPECT_EQ(dialogos.dialogs.Messages.back().Text, QStringLiteral("Deseja realmente excluir a configuração?"));
        EXPECT_EQ(Lista(f), QStringList{QStringLiteral("FormPessoas_TvPessoas_CONFIG_1=  Sem nome")});
        EXPECT_EQ(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG_2"), QStringLiteral("(none)"));
        f->CL_Config_->First();
        EXPECT_TRUE(f->Handle()->grab().save(pasta + QStringLiteral("/lista.png")));
        // Closing settles the directory with the focused first row as the default.
        f->Bt_Fechar->Click();
    });
    t.Clica({QStringLiteral("Configuração"), QStringLiteral("Edição")});
    EXPECT_TRUE(lista.Visto());
    EXPECT_EQ(FilhosDiretorio(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG")),
              (QStringList{QStringLiteral("DEFAULT=7-FormPessoas_TvPessoas_CONFIG_1"),
                           QStringLiteral("FormPessoas_TvPessoas_CONFIG_1=  Sem nome")}));
    // The row focused at closing is the layout the grid now wears.
    EXPECT_FALSE(t.Coluna("PES_ST_NOME")->Visible);
    EXPECT_EQ(Arvore(Item(t.grade->PopupMenu(), {QStringLiteral("Configuração")})),
              (QStringList{"Edição 1", "- 1", "Config. Original 1", "- 0 off", QStringLiteral("Usuário 0 off"),
                           "  Sem nome 0 checked"}));

    // Closing with an empty list deletes the directory and the designed layout is back.
    QuandoAbrir<TFormPropriedadesGrid> esvazia([&](TFormPropriedadesGrid* f) {
        dialogos.dialogs.Answers.push_back(ui::mrYes);
        // Deletes the remaining entry, then closes with an empty list.
        f->Bt_ExcluiConfig->Click();
        f->Bt_Fechar->Click();
    });
    t.Clica({QStringLiteral("Configuração"), QStringLiteral("Edição")});
    EXPECT_TRUE(esvazia.Visto());
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG"), QStringLiteral("(none)"));
    EXPECT_TRUE(t.Coluna("PES_ST_NOME")->Visible);
    // No entry is worn any more.
    EXPECT_EQ(t.vista->ConfigNodeName, QString());
}

TEST_F(GradeCx, TheSaveDialogGivesTheFileTheFiltersExtension) {
    Tela t(servidor.get());
    struct Caso {
        const char* filtro;
        const char* escolhido;  // "" cancels
        const char* padrao;
        const char* esperado;
    };
    // Cases: the filter's extension is added when missing and replaces another one; spaces stay;
    // with "*.*" the default name's extension is used, and with none the pick stays as typed; an
    // empty pick cancels.
    for (const Caso& c : {Caso{"Excel|*.xls", "/d/pessoas", "G.xls", "/d/pessoas.xls"},
                          Caso{"Excel|*.xls", "/d/pessoas.txt", "G.xls", "/d/pessoas.xls"},
                          Caso{"Planilha do Excel|*.xls", "/d/x y", "G.xls", "/d/x y.xls"},
                          Caso{"Todos|*.*", "/d/pessoas", "G.html", "/d/pessoas.html"},
                          Caso{"Todos|*.*", "/d/pessoas.b", "G", "/d/pessoas.b"},
                          Caso{"Excel|*.xls", "", "G.xls", ""}}) {
        dialogos.dialogs.FilesToPick.push_back(QString::fromUtf8(c.escolhido));
        // Set to "antes" to show the call overwrites it, with "" on cancel.
        String arquivo = QStringLiteral("antes");
        t.grade->EscolheArquivo(QString::fromUtf8(c.filtro), QStringLiteral("Meus Documentos"), arquivo,
                                QString::fromUtf8(c.padrao));
        EXPECT_EQ(arquivo, QString::fromUtf8(c.esperado)) << c.escolhido;
    }
}

TEST_F(GradeCx, PrintGoesToTheReportPackageForTheTableViewOnly) {
    // The test's report class is registered and installed as ClasseRelatorio; the previous class
    // is put back at the end.
    classes::RegisterComponentClass<TDM_OxReport>();
    const classes::TClassInfo* anterior = ClasseRelatorio;
    ClasseRelatorio = TDM_OxReport::StaticClassInfo();
    // Impressos is a static list shared across tests, so it starts empty here.
    TDM_OxReport::Impressos().clear();
    {
        Tela t(servidor.get());
        t.Abre();
        t.vista->Titulo = QStringLiteral("Pessoas ativas");
        t.Clica({QStringLiteral("Imprimir")});
        // A banded view prints nothing.
        auto* banded = new TOxcxGridDBBandedTableView(&t.form);
        banded->SetName(QStringLiteral("BvPessoas"));
        t.grade->AddView(banded);
        t.Clica({QStringLiteral("Imprimir")});
    }
    // Finalized before the previous report class is restored.
    FinalizaDM_OxReportAbs();
    ClasseRelatorio = anterior;
    // One print, as grid name, "form_view" configuration name and the view's title.
    EXPECT_EQ(TDM_OxReport::Impressos(), QStringList{QStringLiteral("GdPessoas|FormPessoas_TvPessoas|Pessoas ativas")});
}

TEST_F(GradeCx, AnEmptyTitleOrACancelledEditorLeavesNothingBehind) {
    Tela t(servidor.get());
    t.Abre();
    // The title prompt answered with nothing: the save is abandoned silently.
    SalvaComTitulo(t, QString());
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG"), QStringLiteral("(none)"));
    EXPECT_EQ(t.vista->ConfigNodeName, QString());
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());

    QuandoAbrir<TFormPropriedadesGrid> lista([&](TFormPropriedadesGrid* f) {
        QuandoAbrir<TFormPropriedadesGridEd> editor([&](TFormPropriedadesGridEd* ed) {
            // Unmark all, then mark all: every offered field's column is shown.
            ed->Cb_MarcaTodos->SetChecked(false);
            ed->Cb_MarcaTodos->SetChecked(true);
            ed->Cb_MarcaTodos->SetChecked(false);
            EXPECT_FALSE(t.Coluna("PES_ST_NOME")->Visible);
            ed->Cb_MarcaTodos->SetChecked(true);
            EXPECT_TRUE(t.Coluna("PES_ST_NOME")->Visible);
            for (const QString& o : Oferecidos(ed)) EXPECT_TRUE(o.endsWith(QLatin1String("=S"))) << o.toStdString();
            // With no entry saved yet the user is asked before cancelling.
            dialogos.dialogs.Answers.push_back(ui::mrNo);
            ed->Bt_Cancelar->Click();
            EXPECT_EQ(ed->ModalResult(), ui::mrNone);
            ASSERT_FALSE(dialogos.dialogs.Messages.empty());
            EXPECT_TRUE(dialogos.dialogs.Messages.back().Text.endsWith(QStringLiteral("Deseja realmente cancelar?")));
            // Answering yes closes it as cancelled.
            dialogos.dialogs.Answers.push_back(ui::mrYes);
            ed->Bt_Cancelar->Click();
            EXPECT_EQ(ed->ModalResult(), ui::mrCancel);
        });
        f->Bt_InsereConfig->Click();
        EXPECT_TRUE(editor.Visto());
        // A cancelled insert leaves the list empty.
        EXPECT_TRUE(Lista(f).isEmpty());
        f->Bt_Fechar->Click();
    });
    t.Clica({QStringLiteral("Configuração"), QStringLiteral("Edição")});
    EXPECT_TRUE(lista.Visto());
    EXPECT_EQ(Conteudo(7, "FORMPESSOAS_TVPESSOAS_CONFIG"), QStringLiteral("(none)"));
}


// A 13 x 13 frame of one colour in the image, within the rectangle: its top-left corner, or (-1, -1).
QPoint Moldura(const QImage& img, const QRect& r, QRgb cor) {
    // Tries each top-left that leaves 12 pixels to the right and below, checking the four 13-pixel
    // edges together; the first match in row order is returned.
    for (int y = r.top(); y + 12 <= r.bottom(); ++y)
        for (int x = r.left(); x + 12 <= r.right(); ++x) {
            bool ok = true;
            for (int i = 0; i <= 12 && ok; ++i)
                ok = img.pixel(x + i, y) == cor && img.pixel(x + i, y + 12) == cor && img.pixel(x, y + i) == cor &&
                     img.pixel(x + 12, y + i) == cor;
            if (ok) return {x, y};
        }
    return {-1, -1};
}

TEST_F(GradeCx, TheCheckBoxHeaderIsDrawnAndItsCellsToggleByClickAndSpace) {
    const String pasta = Pasta();
    Tela t(servidor.get());
    t.Coluna("PES_CH_ATIVO")->SetShowCheckBoxHeader(true);
    t.Mostra();
    QTreeView* arv = Janela(t.grade);
    QHeaderView* cab = arv->header();
    const int secao = cab->count() - 1;
    // The tooltip shows the hint with "\n" where HeaderHint holds "\r".
    EXPECT_EQ(cab->model()->headerData(secao, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Utilize esta coluna para marcar\nou desmarcar os registros"));
    // The check column's section within the header.
    const QRect area(cab->sectionViewportPosition(secao), 0, cab->sectionSize(secao), cab->height());
    // The header shows an empty box, centred in its section.
    QImage antes = cab->grab().toImage().convertToFormat(QImage::Format_RGB32);
    antes.save(pasta + QStringLiteral("/cabecalho.png"));
    // The box's frame in the colour passed, searched only inside that section.
    const QPoint caixa = Moldura(antes, area, qRgb(0x80, 0x80, 0x80));
    ASSERT_NE(caixa, QPoint(-1, -1)) << "no check box drawn in the header";
    // The box's centre x is its left plus 6; it must lie within 4 pixels of the section's centre.
    EXPECT_LE(std::abs((caixa.x() + 6) - area.center().x()), 4);
    // Counts pixels darker than gray 64 in the frame's 11 x 11 interior: a tick shows as dark
    // pixels.
    auto pretos = [](const QImage& img, QPoint c) {
        int n = 0;
        for (int y = c.y() + 1; y < c.y() + 12; ++y)
            for (int x = c.x() + 1; x < c.x() + 12; ++x) n += qGray(img.pixel(x, y)) < 64;
        return n;
    };
    EXPECT_EQ(pretos(antes, caixa), 0);
    auto valores = [&] { return t.Marcas(); };
    // A click on the header marks every row and ticks the box.
    teste::CliqueJanela(cab->viewport(), area.center());
    EXPECT_EQ(valores(), (QStringList{"Ana=S", QStringLiteral("João \"Jô\" d'Ávila=S"), QStringLiteral("Zé=S"),
                                      QStringLiteral("Ωμέγα=S")}));
    QImage depois = cab->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint marcada = Moldura(depois, area, qRgb(0x80, 0x80, 0x80));
    ASSERT_NE(marcada, QPoint(-1, -1));
    // More than five dark pixels: the box now shows a tick.
    EXPECT_GT(pretos(depois, marcada), 5) << "the box is ticked";
    EXPECT_TRUE(arv->grab().save(pasta + QStringLiteral("/marcados.png")));

    // One row at a time: a click on Zé's box, Space on Ana's.
    auto celula = [&](int linha) { return arv->model()->index(linha, secao); };
    // Row 2's box toggles from S to N.
    teste::CliqueJanela(arv->viewport(), arv->visualRect(celula(2)).center());
    EXPECT_EQ(valores(), (QStringList{"Ana=S", QStringLiteral("João \"Jô\" d'Ávila=S"), QStringLiteral("Zé=N"),
                                      QStringLiteral("Ωμέγα=S")}));
    EXPECT_EQ(celula(2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // A click in column 0 focuses row 0 without toggling its mark; Space then toggles it.
    teste::CliqueJanela(arv->viewport(), arv->visualRect(arv->model()->index(0, 0)).center());
    Tecla(arv, Qt::Key_Space);
    EXPECT_EQ(valores(), (QStringList{"Ana=N", QStringLiteral("João \"Jô\" d'Ávila=S"), QStringLiteral("Zé=N"),
                                      QStringLiteral("Ωμέγα=S")}));
    EXPECT_EQ(celula(0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

// The check column first on screen, the rows grouped by city: the data row of
// that name under its group.
QModelIndex LinhaAgrupada(QTreeView* arv, const QString& nome, int colunaNome) {
    QAbstractItemModel* m = arv->model();
    // Groups are top-level rows with data rows under them; the index returned is column 0 of the
    // matching row.
    for (int g = 0; g < m->rowCount(); ++g) {
        const QModelIndex grupo = m->index(g, 0);
        for (int i = 0; i < m->rowCount(grupo); ++i)
            if (m->index(i, colunaNome, grupo).data().toString() == nome) return m->index(i, 0, grupo);
    }
    ADD_FAILURE() << "no grouped row " << nome.toStdString();
    return {};
}

// Pixels of the first column's section, in the part a row shows on screen,
// darker than the given grey: a box's frame, or the mark inside it.
int Pixels(const QImage& img, QTreeView* arv, const QModelIndex& x, int cinza) {
    const QRect linha = arv->visualRect(x);
    const int esquerda = arv->header()->sectionViewportPosition(0);
    // Horizontally the first section, vertically the row's own rectangle.
    const QRect celula(esquerda, linha.top(), arv->header()->sectionSize(0), linha.height());
    int n = 0;
    for (int y = celula.top(); y <= celula.bottom(); ++y)
        for (int px = celula.left(); px <= celula.right(); ++px) n += qGray(img.pixel(px, y)) < cinza;
    return n;
}

TEST_F(GradeCx, GroupedRowsShowAndToggleTheirCheckBoxWhenTheCheckColumnComesFirst) {
    const String pasta = Pasta();
    Tela t(servidor.get());
    TOxCxGridDBColumn* ativo = t.Coluna("PES_CH_ATIVO");
    ativo->SetShowCheckBoxHeader(true);
    // The check column moves first on screen and the rows are grouped by city.
    ativo->SetIndex(0);
    t.vista->GroupByColumn(t.Coluna("CID_ST_NOME"), true);
    t.Mostra();
    QTreeView* arv = Janela(t.grade);
    // The check column has no caption, so the first header is empty.
    ASSERT_EQ(Cabecalhos(arv).value(0), QString()) << "the check column is the first on screen";
    const int colunaNome = static_cast<int>(Cabecalhos(arv).indexOf(QStringLiteral("Nome")));
    const QModelIndex ana = LinhaAgrupada(arv, QStringLiteral("Ana"), colunaNome);
    const QModelIndex ze = LinhaAgrupada(arv, QStringLiteral("Zé"), colunaNome);
    ASSERT_TRUE(ana.isValid() && ze.isValid());
    ASSERT_TRUE(ana.parent().isValid()) << "Ana's row sits under her city's group";
    QImage img = arv->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(img.save(pasta + QStringLiteral("/agrupada.png")));
    // Unselected rows: João is marked "N", Ωμέγα "S"; both show a box, only Ωμέγα's is ticked.
    const QModelIndex joao = LinhaAgrupada(arv, QStringLiteral("João \"Jô\" d'Ávila"), colunaNome);
    const QModelIndex omega = LinhaAgrupada(arv, QStringLiteral("Ωμέγα"), colunaNome);
    // Below gray 220 counts frame and mark alike, more than 20 pixels in each row.
    EXPECT_GT(Pixels(img, arv, joao, 220), 20) << "an empty box is drawn in João's row";
    EXPECT_GT(Pixels(img, arv, omega, 220), 20) << "a box is drawn in Ωμέγα's row";
    // Below gray 100 counts only darker pixels; the ticked box has more than five extra.
    EXPECT_GT(Pixels(img, arv, omega, 100), Pixels(img, arv, joao, 100) + 5) << "Ωμέγα's box is ticked";
    // The column's own width is what the user widens, not the room the groups take.
    QHeaderView* cab = arv->header();
    const QPoint borda(cab->sectionViewportPosition(0) + cab->sectionSize(0) - 1, cab->height() / 2);
    // The first section's grip dragged 15 pixels wider leaves the column's Width at 40.
    Arrasta(cab->viewport(), borda, borda + QPoint(15, 0));
    EXPECT_EQ(ativo->Width, 40);

    auto valores = [&] { return t.Marcas(); };
    // A click on Zé's box marks him; Space on Ana's row unmarks her.
    teste::CliqueJanela(arv->viewport(), arv->visualRect(LinhaAgrupada(arv, QStringLiteral("Zé"), colunaNome)).center());
    EXPECT_EQ(valores(), (QStringList{"Ana=S", QStringLiteral("João \"Jô\" d'Ávila=N"), QStringLiteral("Zé=S"),
                                      QStringLiteral("Ωμέγα=S")}));
    // A click on the name cell focuses the row without toggling; Space then unmarks it.
    teste::CliqueJanela(arv->viewport(),
                        arv->visualRect(LinhaAgrupada(arv, QStringLiteral("Ana"), colunaNome).siblingAtColumn(colunaNome)).center());
    Tecla(arv, Qt::Key_Space);
    EXPECT_EQ(valores(), (QStringList{"Ana=N", QStringLiteral("João \"Jô\" d'Ávila=N"), QStringLiteral("Zé=S"),
                                      QStringLiteral("Ωμέγα=S")}));
    EXPECT_TRUE(arv->viewport()->grab().save(pasta + QStringLiteral("/agrupada_depois.png")));
}

// A double click on a check cell, as a user makes it: two presses and releases
// that the window system turns into a double click.
TEST_F(GradeCx, ADoubleClickOnACheckCellTogglesItOnce) {
    Tela t(servidor.get());
    t.Mostra();
    QTreeView* arv = Janela(t.grade);
    const int secao = static_cast<int>(Cabecalhos(arv).indexOf(QStringLiteral("Ativo")));
    ASSERT_GE(secao, 0);
    // Moves the dataset's cursor to that name and reads its mark.
    auto ativo = [&](const char* nome) {
        t.cds->Locate(QStringLiteral("PES_ST_NOME"), Variant(QString::fromUtf8(nome)), 0);
        return t.cds->FieldByName(QStringLiteral("PES_CH_ATIVO"))->AsString();
    };
    int duplos = 0;
    // Counts the view's own double-click handler.
    t.vista->OnDblClick = [&](grid::TcxCustomGridView*) { ++duplos; };
    // Ana "S" and Zé "N": one double click on each box.
    teste::DuploCliqueJanela(arv->viewport(), arv->visualRect(arv->model()->index(0, secao)).center());
    EXPECT_EQ(ativo("Ana"), "N");
    teste::DuploCliqueJanela(arv->viewport(), arv->visualRect(arv->model()->index(2, secao)).center());
    EXPECT_EQ(ativo("Zé"), "S");
    EXPECT_EQ(arv->model()->index(2, secao).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(duplos, 2) << "the view's double-click handler still runs";
    // Two single clicks well apart are two toggles.
    teste::CliqueJanela(arv->viewport(), arv->visualRect(arv->model()->index(3, secao)).center());
    teste::CliqueJanela(arv->viewport(), arv->visualRect(arv->model()->index(1, secao)).center());
    EXPECT_EQ(ativo("Ωμέγα"), "N");
    EXPECT_EQ(ativo("João \"Jô\" d'Ávila"), "S");
}

TEST_F(GradeCx, TheLayoutEditorPreviewsTheGridWhileItsFormIsOnScreen) {
    const String pasta = Pasta();
    Tela t(servidor.get());
    t.Mostra();
    QuandoAbrir<TFormPropriedadesGrid> lista([&](TFormPropriedadesGrid* f) {
        QuandoAbrir<TFormPropriedadesGridEd> insere([&](TFormPropriedadesGridEd* ed) {
            QTreeView* previa = Janela(t.grade);
            // While the editor is open the grid's window is the editor's.
            EXPECT_EQ(previa->window(), ed->Handle()) << "the grid's window is inside the editor";
            EXPECT_TRUE(ed->Gb_ConfigTemp->Handle()->isAncestorOf(previa));
            EXPECT_TRUE(previa->isVisible());
            // The user unticks "Nome" with a click, then ticks it again with Space.
            Marca(ed, "PES_ST_NOME", "N");
            EXPECT_FALSE(Cabecalhos(previa).contains(QStringLiteral("Nome")));
            // Form and editor side by side: widths added, the taller height.
            QImage lado(t.form.Handle()->width() + ed->Handle()->width(),
                        std::max(t.form.Handle()->height(), ed->Handle()->height()), QImage::Format_RGB32);
            lado.fill(Qt::white);
            QPainter p(&lado);
            p.drawImage(0, 0, t.form.Handle()->grab().toImage());
            p.drawImage(t.form.Handle()->width(), 0, ed->Handle()->grab().toImage());
            p.end();
            EXPECT_TRUE(lado.save(pasta + QStringLiteral("/editor_ao_lado.png")));
            auto* selecao = qobject_cast<QTreeView*>(ed->Gd_SelecaoColunas->Handle());
            // Focuses the name field's row, then Space ticks it again.
            selecao->setCurrentIndex(LinhaDoCampo(ed, QStringLiteral("PES_ST_NOME")));
            Tecla(selecao, Qt::Key_Space);
            EXPECT_TRUE(Cabecalhos(previa).contains(QStringLiteral("Nome")));
            Marca(ed, "PES_RE_LIMITE", "N");
            ed->Ed_Titulo->SetText(QStringLiteral("Sem limite"));
            teste::CliqueJanela(ed->Bt_Ok->Handle());
        });
        teste::CliqueJanela(f->Bt_InsereConfig->Handle());
        EXPECT_TRUE(insere.Visto());
        // A double click on the row opens it in the editor.
        QuandoAbrir<TFormPropriedadesGridEd> edita([&](TFormPropriedadesGridEd* ed) {
            EXPECT_EQ(ed->Ed_Titulo->Text(), QStringLiteral("Sem limite"));
            EXPECT_EQ(Janela(t.grade)->window(), ed->Handle());
            teste::CliqueJanela(ed->Bt_Ok->Handle());
        });
        auto* arv = qobject_cast<QTreeView*>(f->Gd_ListaConfig->Handle());
        // Press, release, double click and release on the first row open it in the editor.
        const QPoint p = arv->visualRect(arv->model()->index(0, 0)).center();
        teste::EventoRato(arv->viewport(), p, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        teste::EventoRato(arv->viewport(), p, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        teste::EventoRato(arv->viewport(), p, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
        teste::EventoRato(arv->viewport(), p, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        EXPECT_TRUE(edita.Visto());
        teste::CliqueJanela(f->Bt_Fechar->Handle());
    });
    QTreeView* arv = Janela(t.grade);
    // The path a user takes to the list: right-click, "Configuração", "Edição".
    CliqueDireito(arv->viewport(), arv->visualRect(arv->model()->index(0, 0)).center());
    Escolhe(MenuAberto(), QStringLiteral("Configuração"));
    Escolhe(MenuAberto(), QStringLiteral("Edição"));
    EXPECT_TRUE(lista.Visto());
    // Back on its form, wearing the layout just made.
    arv = Janela(t.grade);
    // After the editor the grid's window is its form again.
    EXPECT_EQ(arv->window(), t.form.Handle());
    EXPECT_TRUE(arv->isVisible());
    // The new layout hides "Limite".
    EXPECT_EQ(Cabecalhos(arv), (QStringList{"Nome", "Cidade", "Ativo"}));
}


TEST_F(GradeCx, AnEmptyGridSaysSoInPortuguese) {
    const String pasta = Pasta();
    app.Provedores()->Executa(QStringLiteral("DELETE FROM OXGLO.GLO_PESSOA"));
    Tela t(servidor.get());
    t.Mostra();
    QTreeView* arv = Janela(t.grade);
    ASSERT_EQ(arv->model()->rowCount(), 0);
    const QImage img = arv->viewport()->grab().toImage();
    EXPECT_TRUE(img.save(pasta + QStringLiteral("/vazia.png")));
    // The text's width in the grid's font, centred at the top of the rows' area.
    const int largura = arv->fontMetrics().horizontalAdvance(QStringLiteral("<Nenhum Registro Encontrado>"));
    int esquerda = img.width(), direita = -1;
    // Scans the top 40 rows for pixels darker than gray 128, keeping the leftmost and rightmost.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                esquerda = std::min(esquerda, x);
                direita = std::max(direita, x);
            }
    ASSERT_GE(direita, 0) << "nothing written";
    // The drawn width within 3 pixels of the text's, and its centre within 3 pixels of the area's.
    EXPECT_LE(std::abs((direita - esquerda + 1) - largura), 3);
    EXPECT_LE(std::abs((esquerda + direita) / 2 - img.width() / 2), 3);
}

TEST_F(GradeCx, AControlMovedIntoAParentWithoutAWindowLeavesItsOldWindow) {
    Tela t(servidor.get());
    t.Mostra();
    ui::TForm outra(nullptr);
    outra.SetBounds(0, 0, 300, 200);
    auto* caixa = new ui::TGroupBox(&outra);
    caixa->SetParent(&outra);
    caixa->SetBounds(0, 0, 280, 180);
    // The group box's form was never shown, so it has no window yet.
    ASSERT_FALSE(caixa->HandleAllocated());
    t.grade->SetParent(caixa);
    // No grid site is left under the old form.
    for (QWidget* w : t.form.Handle()->findChildren<QWidget*>())
        EXPECT_NE(w->objectName(), QLatin1String("TcxGridSite")) << "the grid is gone from its old form";
    outra.Show();
    QCoreApplication::processEvents();
    // Once shown, the grid's window is inside the group box.
    EXPECT_TRUE(caixa->Handle()->isAncestorOf(t.grade->Handle()));
    EXPECT_TRUE(t.grade->Handle()->isVisible());
    t.grade->SetParent(&t.form);
    // Moved back, it belongs to its form's window again.
    EXPECT_EQ(t.grade->Handle()->window(), t.form.Handle());
    EXPECT_TRUE(t.grade->Handle()->isVisible());
}

}  // namespace

// Outside the unnamed namespace but in the same file, so the helpers above are still visible.
TEST_F(GradeCx, FooterSummariesUnderTextColumnsNeitherCrashNorAddText) {
    const String pasta = Pasta();
    Tela t(servidor.get());
    t.Mostra();
    QTreeView* arv = Janela(t.grade);
    QHeaderView* cab = arv->header();
    CliqueDireito(cab->viewport(), NoCabecalho(arv, QStringLiteral("Ativo")));
    Escolhe(MenuAberto(), Pt(cx::TcxArea::GridMenus, "Footer"));
    // Each column's footer gets its summary from the footer's own menu, as the user picks it.
    const struct {
        const char* titulo;
        const char* resumo;
    } escolhas[] = {{"Nome", "Sum"}, {"Cidade", "Max"}, {"Limite", "Min"}, {"Ativo", "Count"}};
    for (const auto& e : escolhas) {
        const QPoint topo = NoCabecalho(arv, QString::fromLatin1(e.titulo));
        // Six pixels below the rows' area, under that header.
        CliqueDireito(arv, QPoint(topo.x(), arv->viewport()->geometry().bottom() + 6));
        Escolhe(MenuAberto(), Pt(cx::TcxArea::GridMenus, e.resumo));
        // The footer is painted with the new summary.
        EXPECT_TRUE(Captura(t.form.Handle()).save(pasta + QStringLiteral("/rodape_") + QString::fromLatin1(e.titulo) +
                                                  QStringLiteral(".png")));
    }
    // The average over the names is offered too, and paints.
    {
        const QPoint topo = NoCabecalho(arv, QStringLiteral("Nome"));
        CliqueDireito(arv, QPoint(topo.x(), arv->viewport()->geometry().bottom() + 6));
        // Average on names is offered and paints; Sum is then chosen again.
        Escolhe(MenuAberto(), Pt(cx::TcxArea::GridMenus, "Average"));
        EXPECT_FALSE(Captura(t.form.Handle()).isNull());
        CliqueDireito(arv, QPoint(topo.x(), arv->viewport()->geometry().bottom() + 6));
        Escolhe(MenuAberto(), Pt(cx::TcxArea::GridMenus, "Sum"));
    }
    dialogos.dialogs.FilesToPick.push_back(pasta + QStringLiteral("/resumos"));
    CliqueDireito(arv->viewport(), arv->visualRect(arv->model()->index(0, 0)).center());
    Escolhe(MenuAberto(), QStringLiteral("Exportar para Excel"));
    const QStringList linhas = LinhasPlanilha(pasta + QStringLiteral("/resumos.xls"), pasta);
    // Header, four people and the footer.
    ASSERT_EQ(linhas.size(), 6) << linhas.join('\n').toStdString();
    // No sum of names; the greatest city; the least limit; four values counted, "S" and "N" alike.
    EXPECT_EQ(linhas.back(), QStringLiteral(",Joinville,-3,4"));
}

TEST_F(GradeCx, ABooleanFieldReadsInPortugueseInTheWorkbook) {
    const String pasta = Pasta();
    ui::TForm form(nullptr);
    form.SetBounds(0, 0, 420, 240);
    data::TClientDataSet cds(&form);
    NomesEAtivos(cds);
    data::TDataSource fonte(&form);
    fonte.SetDataSet(&cds);
    // The framework's grid without CreateAllItems: the columns still come from the dataset, with
    // ATIVO as column 1.
    auto* g = new TOxCxGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 400, 220);
    grid::TcxCustomGridView* v = g->CreateView();
    v->DataController().SetDataSource(&fonte);
    form.Show();
    QCoreApplication::processEvents();
    QTreeView* arv = Janela(g);
    QStringList tela;
    for (int i = 0; i < arv->model()->rowCount(); ++i) tela << arv->model()->index(i, 1).data().toString();
    EXPECT_EQ(tela, (QStringList{"Verdadeiro", "Falso"}));

    dialogos.dialogs.FilesToPick.push_back(pasta + QStringLiteral("/logicos"));
    CliqueDireito(arv->viewport(), arv->visualRect(arv->model()->index(0, 0)).center());
    Escolhe(MenuAberto(), QStringLiteral("Exportar para Excel"));
    // The workbook reads the booleans in Portuguese too.
    EXPECT_EQ(LinhasPlanilha(pasta + QStringLiteral("/logicos.xls"), pasta),
              (QStringList{QStringLiteral("NOME,ATIVO"), QStringLiteral("Ana,Verdadeiro"), QStringLiteral("Zé,Falso")}));
}
