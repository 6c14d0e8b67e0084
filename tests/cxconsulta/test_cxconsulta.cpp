// The lookups' search window: the positioning condition for each kind of
// column, the synthetic rows' filter, and the list narrowing against the
// stand-ins program over TCP as the operator types.
#include "framework/forms/uFormCxConsulta.h"
#include "framework/controls/cOxDBEditConsulta.h"
#include "framework/controls/cOxDBGrid.h"
#include "framework/forms/uDataModuleStyles.h"
#include "framework/forms/uFormPadraoCxGrid.h"
#include "framework/services/cOxConsulta.h"
#include "framework/services/uDM_OxReportAbs.h"
#include "tests/grades/RelatorioTeste.h"
#include "rtl/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Screen.h"
#include "tests/dm_geral/ServidorGeral.h"
#include "tests/EntradaJanela.h"

#include <QApplication>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

using rtl::String;
using rtl::Variant;

namespace {

// One case for MontaCondicaoPosiciona: the column's name and type, optional display items, the
// text typed, whether a condition applies, and the WHERE text expected when it does.
struct CasoCondicao {
    const char* nome;
    data::TFieldType tipo;
    const char* itens;  // display items, "label\tvalue" lines joined by '|'
    const char* texto;
    bool aplica;
    const char* condicao;
};

// Makes a field of the given type owned by dono; any type other than string or integer becomes a
// date-time field, which is what the date cases need.
data::TField* campo(classes::TComponent* dono, data::TFieldType tipo, const String& nome) {
    data::TField* f = nullptr;
    switch (tipo) {
    case data::ftString: f = new TOxStringField(dono); break;
    case data::ftInteger: f = new TOxIntegerField(dono); break;
    default: f = new TOxDateTimeField(dono); break;
    }
    f->SetFieldName(nome);
    return f;
}

// What the grid's window shows, read from the window: one line per data row,
// the cells under the given fields joined by "|" (an empty cell as "<null>").
QStringList LinhasExibidas(grid::TcxGrid* g, const QStringList& campos) {
    QStringList r;
    auto* t = qobject_cast<QTreeView*>(g->Handle());
    // Returns a single explanatory entry instead of rows when the view or a column is missing, so
    // a failing comparison shows the reason.
    if (!t || !g->ActiveView()) return {QStringLiteral("no window")};
    std::vector<int> posicoes;
    for (const QString& campo : campos) {
        // A column's model index is its place among the visible, ungrouped columns: with A
        // visible, B hidden and C visible, C is at 1. When two columns share the field name, the
        // last one counts.
        int pos = 0, achou = -1;
        for (int i = 0; i < g->ActiveView()->ColumnCount(); ++i) {
            grid::TcxGridColumn* c = g->ActiveView()->Columns(i);
            if (!c->Visible || c->GroupIndex >= 0) continue;
            if (c->FieldName().compare(campo, Qt::CaseInsensitive) == 0) achou = pos;
            ++pos;
        }
        if (achou < 0) return {QStringLiteral("no column ") + campo};
        posicoes.push_back(achou);
    }
    QAbstractItemModel* m = t->model();
    // Group rows, marked by PapelGrupo, are descended into rather than listed, so a grouped view
    // gives its data rows flattened in display order.
    std::function<void(const QModelIndex&)> percorre = [&](const QModelIndex& pai) {
        for (int i = 0; i < m->rowCount(pai); ++i) {
            const QModelIndex x = m->index(i, 0, pai);
            if (x.data(grid::TcxCustomGridView::PapelGrupo).toBool()) {
                percorre(x);
                continue;
            }
            QStringList celulas;
            for (int p : posicoes) {
                const QString v = m->index(i, p, pai).data(Qt::DisplayRole).toString();
                // An empty string in a cell also reads as "<null>", the same as a null.
                celulas << (v.isEmpty() ? QStringLiteral("<null>") : v);
            }
            r << celulas.join(QLatin1Char('|'));
        }
    };
    percorre(QModelIndex());
    return r;
}

// Datasets fetch packets of n rows while it lives.
class PacoteDe {
public:
    // Saves the global TamanhoPacote and sets n; the destructor puts the old value back, so a test
    // holding one as a local restores it on any exit, a failed ASSERT included.
    explicit PacoteDe(uint16_t n) : antes_(TamanhoPacote) { TamanhoPacote = n; }
    ~PacoteDe() { TamanhoPacote = antes_; }

private:
    uint16_t antes_;
};

}  // namespace

TEST(PosicionamentoConsulta, ConditionForEachKindOfColumn) {
    // A string column matches the upper-cased start, with quotes doubled, so D'OESTE gives
    // 'D''OESTE%'; for NOTA_BO_PAGA, "SI" gives 'S%' and "NÃO" gives 'N%'. With display items, "F"
    // picks the labels starting with F, Física and Filial, giving IN ('F','L'), and a text no
    // label starts with gives the always-false 1 = 0. A full dd/mm/yyyy date gives a TO_DATE
    // equality. An integer column rejects "12A", gives >= for digits, and treats an empty text as
    // 0.
    const CasoCondicao casos[] = {
        {"NOTA_BO_PAGA", data::ftString, "", "SI", true, "UPPER(NOTA_BO_PAGA) LIKE 'S%'"},
        {"NOTA_BO_PAGA", data::ftString, "", "NÃO", true, "UPPER(NOTA_BO_PAGA) LIKE 'N%'"},
        {"CID_ST_NOME", data::ftString, "", "D'OESTE", true, "UPPER(CID_ST_NOME) LIKE 'D''OESTE%'"},
        {"PES_CH_TIPO", data::ftString, "Física\tF|Jurídica\tJ|Filial\tL", "F", true, "PES_CH_TIPO IN ('F','L')"},
        {"PES_CH_TIPO", data::ftString, "Física\tF|Jurídica\tJ", "X", true, "1 = 0"},
        {"NOT_DT_EMISSAO", data::ftDateTime, "", "01/02/2010", true,
         "NOT_DT_EMISSAO = TO_DATE ('01/02/2010', 'DD/MM/YYYY')"},
        {"NOT_DT_EMISSAO", data::ftDateTime, "", "1/2/2010", true, ""},
        {"CID_IN_CODIGO", data::ftInteger, "", "12A", false, ""},
        {"CID_IN_CODIGO", data::ftInteger, "", "12", true, "CID_IN_CODIGO>=12"},
        {"CID_IN_CODIGO", data::ftInteger, "", "", true, "CID_IN_CODIGO>=0"},
    };
    // Owns every field the loop makes, so they are freed when the test ends.
    classes::TComponent dono;
    for (const CasoCondicao& c : casos) {
        data::TField* f = campo(&dono, c.tipo, QString::fromUtf8(c.nome));
        if (*c.itens) {
            rtl::TStringList itens;
            for (const QString& l : QString::fromUtf8(c.itens).split(QLatin1Char('|'))) itens.Add(l);
            // Display items are set through TOxCampo; only string cases here carry items.
            dynamic_cast<TOxCampo*>(f)->SetDisplayItems(itens);
        }
        const TCondicaoPosiciona r = MontaCondicaoPosiciona(f, QString::fromUtf8(c.texto));
        EXPECT_EQ(r.Aplica, c.aplica) << c.nome << " " << c.texto;
        // The WHERE text is compared only when a condition applies.
        if (c.aplica) { EXPECT_EQ(r.W, QString::fromUtf8(c.condicao)) << c.nome << " " << c.texto; }
    }
}

TEST(PosicionamentoConsulta, TableSourcePrefixesTheColumn) {
    // With TableSource "C", both the condition (W) and the column reference (R) are qualified as
    // C.CID_ST_NOME.
    classes::TComponent dono;
    auto* f = new TOxStringField(&dono);
    f->SetFieldName(QStringLiteral("CID_ST_NOME"));
    f->TableSource = QStringLiteral("C");
    const TCondicaoPosiciona r = MontaCondicaoPosiciona(f, QStringLiteral("CU"));
    EXPECT_EQ(r.W, QStringLiteral("UPPER(C.CID_ST_NOME) LIKE 'CU%'"));
    EXPECT_EQ(r.R, QStringLiteral("C.CID_ST_NOME"));
}

TEST(FiltroSinteticoConsulta, ShownAndHiddenSyntheticRows) {
    // FiltroSintetico adds or removes the clause that hides synthetic rows, (NOT (TIPO = 'S')).
    // Hiding appends it, joined by AND to any filter already present. Showing removes it together
    // with its AND, gives an empty filter when it was the whole filter, and leaves a filter
    // without it untouched.
    const struct {
        const char* filtro;
        bool exibir;
        const char* esperado;
    } casos[] = {
        {"", false, "(NOT (TIPO = 'S'))"},
        {"ATIVO = 'S'", false, "ATIVO = 'S' AND (NOT (TIPO = 'S'))"},
        {"ATIVO = 'S' AND (NOT (TIPO = 'S'))", true, "ATIVO = 'S'"},
        {"(NOT (TIPO = 'S'))", true, ""},
        {"ATIVO = 'S'", true, "ATIVO = 'S'"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FiltroSintetico(QString::fromLatin1(c.filtro), QStringLiteral("TIPO"), QStringLiteral("S"), c.exibir),
                  QString::fromLatin1(c.esperado))
            << c.filtro;
}

// Starts the test server and a cities dataset, CL_Cidade_, read through the general module's
// remote server. DataSetConsultaPedido points the search window at cds: showing the window opens
// it, and narrowing rewrites its SQL.
class CxConsultaServidor : public ServidorGeral {
protected:
    void SetUp() override {
        ServidorGeral::SetUp();
        ModoSemInterface = false;
        Inicia();
        // DM_Geral is global; TFormCidadesGrade reads its remote server in its constructor.
        DM_Geral = modulo.get();
        dono = std::make_unique<classes::TComponent>();
        cds = new TOxClientDataSet(dono.get());
        cds->SetName(QStringLiteral("CL_Cidade_"));
        cds->SetServidorRemoto(DM_Geral->Rs_Orvex2000);
        cds->TableOwner = QStringLiteral("OXGLO");
        cds->TableName = QStringLiteral("GLO_CIDADE");
        cds->SQL().SetText(QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE\nORDER BY CID_IN_CODIGO"));
        DataSetConsultaPedido = cds;
    }
    void TearDown() override {
        // The window goes first, while the cds it reads still exists; form may be null here, which
        // delete accepts. The globals tests set are cleared, then dono frees cds, and the server
        // goes last.
        delete form;
        DataSetConsultaPedido = nullptr;
        FieldSintetico.clear();
        ValueSintetico.clear();
        dono.reset();
        DM_Geral = nullptr;
        ServidorGeral::TearDown();
    }
    void Mostra() {
        // The window gets one column, on CID_ST_NOME; processEvents lets showing finish before the
        // test reads the dataset.
        form = CriaForm<TFormCxConsulta>(nullptr);
        auto* col = form->Gd_EdicaoTableView->CreateColumn();
        col->SetName(QStringLiteral("Gd_EdicaoTableViewCID_ST_NOME"));
        col->SetFieldName(QStringLiteral("CID_ST_NOME"));
        col->Caption = QStringLiteral("Cidade");
        col->Width = 200;
        form->Show();
        QApplication::processEvents();
    }
    QStringList Nomes() {
        QStringList r;
        // Walks cds from First to Eof, which leaves its cursor at the end.
        for (cds->First(); !cds->Eof(); cds->Next()) r << cds->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString();
        return r;
    }
    std::unique_ptr<classes::TComponent> dono;
    TOxClientDataSet* cds = nullptr;
    TFormCxConsulta* form = nullptr;
};

TEST_F(CxConsultaServidor, TypingNarrowsTheListOnTheServer) {
    Mostra();
    ASSERT_TRUE(cds->Active());
    EXPECT_EQ(Nomes(), LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO")));
    QWidget* ed = form->Ed_Posiciona->Handle();
    ed->activateWindow();
    ed->setFocus();
    // Keys go to the positioning edit, which upper-cases them, so "jo" reads "JO"; typing starts
    // oxTimer1 instead of narrowing at once.
    QTest::keyClicks(ed, QStringLiteral("jo"));
    EXPECT_EQ(form->Ed_Posiciona->Text(), QStringLiteral("JO"));
    EXPECT_TRUE(form->oxTimer1->Enabled());
    // Calling the timer handler by hand stands in for the wait; the narrowed rows come from the
    // server ordered by name.
    form->oxTimer1->OnTimer(form->oxTimer1);  // the 1.5 s pause after the last key
    EXPECT_EQ(Nomes(), LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE "
                                                           "WHERE UPPER(CID_ST_NOME) LIKE 'JO%' ORDER BY CID_ST_NOME")));
    // The base SQL gets the typed start as a WHERE on lines of its own, and its ORDER BY is
    // replaced by one on the searched column; CRLF line ends are normalised before comparing.
    EXPECT_EQ(cds->SQL().Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(),
              QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE\nWHERE\nUPPER(CID_ST_NOME) LIKE 'JO%'\nOrder By CID_ST_NOME"));
    // Clearing the text gives the whole list back, without the ordering.
    QTest::keyClick(ed, Qt::Key_Backspace);
    QTest::keyClick(ed, Qt::Key_Backspace);
    form->oxTimer1->OnTimer(form->oxTimer1);
    EXPECT_EQ(Nomes().size(), LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE")).size());
    const QImage img = form->Handle()->grab().toImage();
    img.save(QStringLiteral("cxconsulta.png"));
}

// A query whose own condition has an OR is narrowed as a whole: the rows are
// those SQLite gives for (condition) AND the typed start.
TEST_F(CxConsultaServidor, TypingNarrowsAQueryWhoseConditionHasAnOr) {
    // Three cities, two from SP and one from PR, where the J name from PR (Jacarezinho) has to
    // stay out once the OR is narrowed as a whole.
    for (const char* linha : {"(20, 'Jundiaí', 'SP', NULL)", "(21, 'Jacarezinho', 'PR', NULL)", "(22, 'Sorocaba', 'SP', NULL)"})
        ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES ") + QString::fromUtf8(linha)),
                  QStringLiteral("FEITO"));
    cds->SQL().SetText(
        QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE\nWHERE UF_ST_SIGLA='SP' OR UF_ST_SIGLA='SC'\nORDER BY CID_IN_CODIGO"));
    Mostra();
    ASSERT_TRUE(cds->Active());
    QWidget* ed = form->Ed_Posiciona->Handle();
    ed->activateWindow();
    ed->setFocus();
    QTest::keyClicks(ed, QStringLiteral("j"));
    form->oxTimer1->OnTimer(form->oxTimer1);  // the 1.5 s pause after the last key
    const QStringList esperadas = LinhasNoBanco(
        banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE (UF_ST_SIGLA='SP' OR UF_ST_SIGLA='SC') "
                              "AND UPPER(CID_ST_NOME) LIKE 'J%' ORDER BY CID_ST_NOME"));
    // Pinning the expected rows keeps the test from passing on an empty result: applying AND to
    // the whole OR leaves Joinville and Jundiaí.
    ASSERT_EQ(esperadas, (QStringList{QStringLiteral("Joinville"), QStringLiteral("Jundiaí")}));
    EXPECT_EQ(Nomes(), esperadas);
}

// A query whose ORDER BY shares a line with other clauses narrows as one whose
// ORDER BY stands on its own line; an ORDER BY inside a sub-query stays.
TEST_F(CxConsultaServidor, TypingNarrowsAOneLineQueryWithOrderBy) {
    // The expected rows come from one SQL holding both the condition and the narrowing; each of
    // the four forms below has to narrow to it.
    const QStringList esperadas = LinhasNoBanco(
        banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE UF_ST_SIGLA <> 'PR' "
                              "AND UPPER(CID_ST_NOME) LIKE 'J%' ORDER BY CID_ST_NOME"));
    ASSERT_EQ(esperadas, QStringList{QStringLiteral("Joinville")});
    // The forms are: ORDER BY on the WHERE's line, on its own line, in lower case with DESC, and
    // inside a sub-query whose ORDER BY stays within the parentheses.
    for (const char* sql : {"SELECT * FROM OXGLO.GLO_CIDADE WHERE UF_ST_SIGLA <> 'PR' ORDER BY CID_IN_CODIGO",
                            "SELECT * FROM OXGLO.GLO_CIDADE WHERE UF_ST_SIGLA <> 'PR'\nORDER BY CID_IN_CODIGO",
                            "SELECT * FROM OXGLO.GLO_CIDADE\nWHERE UF_ST_SIGLA <> 'PR' order by CID_IN_CODIGO DESC",
                            "SELECT * FROM OXGLO.GLO_CIDADE WHERE UF_ST_SIGLA IN (SELECT UF_ST_SIGLA FROM OXGLO.GLO_UF "
                            "WHERE UF_ST_SIGLA <> 'PR' ORDER BY UF_ST_SIGLA) ORDER BY CID_IN_CODIGO"}) {
        SCOPED_TRACE(sql);
        // Closed first so that the next Mostra opens cds on the new SQL.
        cds->Close();
        cds->SQL().SetText(QString::fromUtf8(sql));
        Mostra();
        ASSERT_TRUE(cds->Active());
        QWidget* ed = form->Ed_Posiciona->Handle();
        ed->activateWindow();
        ed->setFocus();
        QTest::keyClicks(ed, QStringLiteral("j"));
        form->oxTimer1->OnTimer(form->oxTimer1);  // the 1.5 s pause after the last key
        EXPECT_TRUE(cds->Active());
        EXPECT_EQ(Nomes(), esperadas);
        EXPECT_EQ(LinhasExibidas(form->Gd_Edicao, {QStringLiteral("CID_ST_NOME")}), esperadas);
        // Each form gets its own window; deleting it and setting it to null keeps TearDown from
        // freeing it again.
        delete form;
        form = nullptr;
    }
}

// The query window has no main menu: nothing above its tool bar.
TEST_F(CxConsultaServidor, TheWindowHasNoMenuBar) {
    Mostra();
    for (int i = 0; i < form->ControlCount(); ++i)
        EXPECT_NE(form->Controls(i)->ClassName(), QStringLiteral("TBarraMenu"));
    EXPECT_EQ(form->Handle()->findChildren<QMenuBar*>().size(), 0);
}

TEST_F(CxConsultaServidor, TheWindowShowsTheRowsTheDatasetHolds) {
    Mostra();
    ASSERT_TRUE(cds->Active());
    const QStringList esperadas =
        LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"));
    ASSERT_FALSE(esperadas.isEmpty());
    EXPECT_EQ(LinhasExibidas(form->Gd_Edicao, {QStringLiteral("CID_ST_NOME")}), esperadas);
    const QImage img = form->Handle()->grab().toImage();
    img.save(QStringLiteral("cxconsulta_linhas.png"));
    // Narrowing the list shows the narrowed rows.
    form->Ed_Posiciona->SetText(QStringLiteral("J"));
    form->oxTimer1->OnTimer(form->oxTimer1);
    EXPECT_EQ(LinhasExibidas(form->Gd_Edicao, {QStringLiteral("CID_ST_NOME")}),
              LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE "
                                                  "WHERE UPPER(CID_ST_NOME) LIKE 'J%' ORDER BY CID_ST_NOME")));
}

TEST_F(CxConsultaServidor, ChoosingOnTheFilterPageAddsTheFilterRowAndChoosesIt) {
    Mostra();
    const int antes = cds->RecordCount();
    // A search result on the page "Filtro", with a row the list does not hold.
    data::TClientDataSet filtro;
    filtro.FieldDefs().Add(QStringLiteral("CID_IN_CODIGO"), data::ftInteger);
    filtro.FieldDefs().Add(QStringLiteral("CID_ST_NOME"), data::ftString, 60);
    filtro.FieldDefs().Add(QStringLiteral("UF_ST_SIGLA"), data::ftString, 2);
    filtro.FieldDefs().Add(QStringLiteral("SO_NO_FILTRO"), data::ftString, 5);
    filtro.CreateDataSet();
    filtro.Append();
    filtro.FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetValue(Variant(77));
    filtro.FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("São José dos Pinhais"));
    filtro.FieldByName(QStringLiteral("UF_ST_SIGLA"))->SetAsString(QStringLiteral("PR"));
    filtro.FieldByName(QStringLiteral("SO_NO_FILTRO"))->SetAsString(QStringLiteral("x"));
    filtro.Post();
    form->DataSourceFiltro->SetDataSet(&filtro);
    form->ExibeResultadoFiltro();
    form->Pc_Grid->SetActivePage(form->Ts_Filtro);
    EXPECT_TRUE(form->Bo_Propriedades->Enabled());
    // On the filter page, Bo_Propriedades chooses the filter's current row: the window closes with
    // mrOk, and the row is appended to cds, which stays on it with the shared fields copied.
    form->Bo_Propriedades->Click();
    EXPECT_EQ(form->ModalResult(), ui::mrOk);
    EXPECT_EQ(cds->RecordCount(), antes + 1);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 77);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString(), QStringLiteral("São José dos Pinhais"));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("UF_ST_SIGLA"))->AsString(), QStringLiteral("PR"));
    // The window's own filter dataset is put back before the local filtro is destroyed at the end
    // of the test, since the window lives until TearDown.
    form->DataSourceFiltro->SetDataSet(form->DataSetFiltro);
}

TEST_F(CxConsultaServidor, GroupingLoadsEveryRecordAndExpandsTheGroups) {
    // Codes 4 to 9 go to PR when odd and to SP when even, so the grouping below yields more than
    // one group.
    for (int i = 4; i <= 9; ++i)
        ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES (%1, 'Cidade %1', '%2', NULL)")
                                        .arg(i)
                                        .arg(i % 2 ? QStringLiteral("PR") : QStringLiteral("SP"))),
                  QStringLiteral("FEITO"));
    // Lives to the end of the test, so the dataset opened by Mostra reads 3 rows per packet and
    // grid mode first shows only 3.
    const PacoteDe pacote(3);
    Mostra();
    ASSERT_TRUE(form->Gd_EdicaoTableView->DataController().IsGridMode());
    EXPECT_EQ(LinhasExibidas(form->Gd_Edicao, {QStringLiteral("CID_ST_NOME")}).size(), 3);
    grid::TcxGridColumn* uf = form->Gd_EdicaoTableView->CreateColumn();
    uf->SetFieldName(QStringLiteral("UF_ST_SIGLA"));
    uf->Caption = QStringLiteral("UF");
    uf->GroupIndex = 0;
    // After the grouped UF column is added, Refresh rebuilds the view, which leaves grid mode and
    // loads every row; both lists are sorted because grouping reorders the rows.
    form->Gd_EdicaoTableView->DataController().Refresh();
    EXPECT_FALSE(form->Gd_EdicaoTableView->DataController().IsGridMode());
    QStringList vistas = LinhasExibidas(form->Gd_Edicao, {QStringLiteral("CID_ST_NOME")});
    vistas.sort();
    QStringList todas = LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE"));
    todas.sort();
    EXPECT_EQ(vistas, todas);
    form->Handle()->grab().toImage().save(QStringLiteral("consulta_agrupada.png"));
}

TEST_F(CxConsultaServidor, AHeaderClickOnTheFilterPageLoadsEveryRowAndKeepsThePacketSize) {
    for (int i = 4; i <= 9; ++i)
        ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES (%1, 'Cidade %1', 'PR', NULL)").arg(i)),
                  QStringLiteral("FEITO"));
    const PacoteDe pacote(2);
    Mostra();
    // The search result, read two rows at a time and shown in grid mode.
    auto* filtro = new TOxClientDataSet(dono.get());
    filtro->SetName(QStringLiteral("CL_Filtro_"));
    filtro->SetServidorRemoto(DM_Geral->Rs_Orvex2000);
    filtro->TableOwner = QStringLiteral("OXGLO");
    filtro->TableName = QStringLiteral("GLO_CIDADE");
    filtro->SQL().SetText(QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"));
    filtro->Open();
    grid::TcxGridDataController& dc = form->Gd_FiltroTableView->DataController();
    // Grid mode is set before the data source, so only the 2 records fetched are in the view. A
    // header click then has to leave grid mode and load every row without changing the dataset's
    // PacketRecords.
    dc.SetGridMode(true);
    form->DataSourceFiltro->SetDataSet(filtro);
    form->ExibeResultadoFiltro();
    ASSERT_EQ(dc.RecordCount(), 2);
    ASSERT_GT(form->Gd_FiltroTableView->ColumnCount(), 0);
    form->Gd_FiltroTableView->DoColumnHeaderClick(form->Gd_FiltroTableView->Columns(0));
    EXPECT_FALSE(dc.IsGridMode());
    EXPECT_EQ(dc.RecordCount(), LinhasNoBanco(banco, QStringLiteral("SELECT 1 FROM OXGLO.GLO_CIDADE")).size());
    EXPECT_EQ(filtro->PacketRecords, 2);
    // The window's own filter dataset is restored before the test ends.
    form->DataSourceFiltro->SetDataSet(form->DataSetFiltro);
}

TEST_F(CxConsultaServidor, PrintSendsTheWorkingGridToTheReportPackage) {
    // Registers the report module class and points ClasseRelatorio at it for this test only;
    // Impressos collects one "grid|layout|title" entry per print and is cleared so only this print
    // counts.
    classes::RegisterComponentClass<TDM_OxReport>();
    const classes::TClassInfo* anterior = ClasseRelatorio;
    ClasseRelatorio = TDM_OxReport::StaticClassInfo();
    TDM_OxReport::Impressos().clear();
    Mostra();
    form->Gd_EdicaoTableView->Titulo = QStringLiteral("Cidades do Paraná");
    form->Bo_Imprimir->Click();
    FinalizaDM_OxReportAbs();
    // Restored before the checks, so a failing check cannot leave the report class changed. The
    // expected layout name is the window's name, '_', the view's name and then the dataset's name.
    ClasseRelatorio = anterior;
    // The layout name of a query window's view carries its dataset's name.
    EXPECT_EQ(TDM_OxReport::Impressos(),
              QStringList{QStringLiteral("Gd_Edicao|FormCxConsulta_Gd_EdicaoTableViewCL_Cidade_|Cidades do Paraná")});
}

namespace {

// A maintenance window over the cities, its grid in grid mode or in full mode.
class TFormCidadesGrade : public TFormPadraoCxGrid {
public:
    // The mode and packet size of the next window made.
    static inline bool Totalizador = false;
    // Read in the constructor as the dataset's PacketRecords; -1 when a test sets none.
    static inline int Pacote = -1;
    // Totalizador is copied at construction, so a test can set it, make the window and reset it
    // straight away, as the full-mode block does. DM_Geral has to point at the fixture's module
    // before a window is built.
    explicit TFormCidadesGrade(classes::TComponent* AOwner) : TFormPadraoCxGrid(AOwner) {
        SetName(QStringLiteral("FormCidadesGrade"));
        totalizador_ = Totalizador;
        CL_Cidade_ = new TOxClientDataSet(this);
        CL_Cidade_->SetName(QStringLiteral("CL_Cidade_"));
        CL_Cidade_->SetServidorRemoto(DM_Geral->Rs_Orvex2000);
        CL_Cidade_->TableOwner = QStringLiteral("OXGLO");
        CL_Cidade_->TableName = QStringLiteral("GLO_CIDADE");
        CL_Cidade_->SQL().SetText(QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"));
        CL_Cidade_->PacketRecords = Pacote;
        Ds_Cidade = new TOxDataSource(this);
        Ds_Cidade->SetName(QStringLiteral("Ds_Cidade"));
        Ds_Cidade->SetDataSet(CL_Cidade_);
    }
    TOxClientDataSet* CL_Cidade_;
    TOxDataSource* Ds_Cidade;

protected:
    // PermiteTotalizador, set from the copy after the base FormCreate, decides whether the grid
    // comes up in grid mode (false) or full mode (true), as the next test asserts; the dataset is
    // opened and its data source registered afterwards.
    void FormCreate(classes::TObject* Sender) override {
        TFormPadraoCxGrid::FormCreate(Sender);
        PermiteTotalizador = totalizador_;
        CL_Cidade_->Open();
        RegistraDataSources({Ds_Cidade});
    }
    bool totalizador_ = false;
};

}  // namespace

TEST_F(CxConsultaServidor, GridModeShowsTheFirstRowsAndFullModeEveryRow) {
    // Six rows join the three already there, nine in all, read 4 per packet: grid mode shows codes
    // for rows 1 to 4, and full mode shows all nine.
    for (int i = 4; i <= 9; ++i)
        ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES (%1, 'Cidade %1', 'PR', NULL)").arg(i)),
                  QStringLiteral("FEITO"));
    const QStringList todas = LinhasNoBanco(
        banco, QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"));
    ASSERT_EQ(todas.size(), 9);
    const QStringList campos{QStringLiteral("CID_IN_CODIGO"), QStringLiteral("CID_ST_NOME")};
    const PacoteDe pacote(4);
    for (bool totalizador : {false, true}) {
        SCOPED_TRACE(totalizador ? "full mode" : "grid mode");
        TFormCidadesGrade::Totalizador = totalizador;
        TFormCidadesGrade::Pacote = 4;
        // Each mode gets its own window, deleted at the end of the iteration.
        auto* f = CriaForm<TFormCidadesGrade>(nullptr);
        f->Show();
        QApplication::processEvents();
        ASSERT_EQ(f->Gd_EdicaoTableView->DataController().IsGridMode(), !totalizador);
        const QStringList vistas = LinhasExibidas(f->Gd_Edicao, campos);
        // Grid mode shows the first packet only; full mode brings every row in.
        EXPECT_EQ(vistas, totalizador ? todas : todas.mid(0, 4)) << vistas.join(QLatin1Char(',')).toStdString();
        if (!totalizador) {
            f->Handle()->grab().toImage().save(QStringLiteral("grade_modo_grade.png"));
            // Moving past the last row held brings the next packet into the window.
            f->CL_Cidade_->Last();
            EXPECT_EQ(LinhasExibidas(f->Gd_Edicao, campos), todas);
        }
        delete f;
    }
}

// 250 cities read in packets of 100: the user reaches every row through the
// grid's window, each packet asked for when the rows held run out.
TEST_F(CxConsultaServidor, GridModeBringsTheNextPacketsWhenTheUserReachesTheEnd) {
    // Codes 4 to 250 join the three rows already there, 250 in all, read 100 per packet.
    ASSERT_EQ(standins->Comando(QStringLiteral(
                  "sql WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
                  "INSERT INTO OXGLO.GLO_CIDADE SELECT i, 'Cidade ' || i, 'PR', NULL FROM n")),
              QStringLiteral("FEITO"));
    const QString consulta = QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO");
    QStringList todas = LinhasNoBanco(banco, consulta);
    ASSERT_EQ(todas.size(), 250);
    const QStringList campos{QStringLiteral("CID_IN_CODIGO"), QStringLiteral("CID_ST_NOME")};
    TFormCidadesGrade::Totalizador = false;
    TFormCidadesGrade::Pacote = 100;
    // One window per block, freed by its unique_ptr when the block ends; t is the tree view that
    // receives keys and is checked for focus.
    struct Janela {
        std::unique_ptr<TFormCidadesGrade> f{CriaForm<TFormCidadesGrade>(nullptr)};
        QTreeView* t = nullptr;
        Janela() {
            f->Show();
            QApplication::processEvents();
            t = qobject_cast<QTreeView*>(f->Gd_Edicao->Handle());
        }
        // The code in the window's current row.
        QString Focada() const { return t->currentIndex().siblingAtColumn(0).data().toString(); }
        // The focused row lies whole inside the rows area.
        void FocadaVisivel() const {
            // The current row's visual rectangle has to lie wholly inside the viewport, that is,
            // scrolled fully into view.
            const QRect r = t->visualRect(t->currentIndex());
            EXPECT_TRUE(t->viewport()->rect().contains(r))
                << "row at y " << r.top() << ".." << r.bottom() << ", rows area " << t->viewport()->height() << " high";
        }
    };
    // The code, the part before the first '|', of row i of the expected list.
    auto codigo = [&](int i) { return todas[i].section(QLatin1Char('|'), 0, 0); };
    {
        Janela j;
        ASSERT_TRUE(j.f->Gd_EdicaoTableView->DataController().IsGridMode());
        ASSERT_EQ(LinhasExibidas(j.f->Gd_Edicao, campos), todas.mid(0, 100));
        // Down from the first row to one past the last row held.
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(j.t, Qt::Key_Down);
            QApplication::processEvents();
        }
        EXPECT_EQ(LinhasExibidas(j.f->Gd_Edicao, campos), todas.mid(0, 200));
        EXPECT_EQ(j.Focada(), codigo(100));
        EXPECT_EQ(j.f->CL_Cidade_->RecNo(), 101);
        // A change left pending, then Ctrl+End: every row, the change kept, the last row focused.
        j.f->CL_Cidade_->Edit();
        j.f->CL_Cidade_->FieldByName(QStringLiteral("CID_ST_NOME"))->SetValue(QStringLiteral("Cidade alterada"));
        j.f->CL_Cidade_->Post();
        const int pendentes = j.f->CL_Cidade_->ChangeCount();
        EXPECT_EQ(pendentes, 1);
        QTest::keyClick(j.t, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        QStringList esperadas = todas;
        // Row 100 carries the changed name in the expected list.
        esperadas[100] = codigo(100) + QStringLiteral("|Cidade alterada");
        EXPECT_EQ(LinhasExibidas(j.f->Gd_Edicao, campos), esperadas);
        EXPECT_EQ(j.Focada(), codigo(249));
        j.FocadaVisivel();
        EXPECT_EQ(j.f->CL_Cidade_->RecNo(), 250);
        EXPECT_EQ(j.f->CL_Cidade_->ChangeCount(), pendentes);
        // The pending change is dropped before the window is destroyed.
        j.f->CL_Cidade_->CancelUpdates();
    }
    {
        // The scroll bar taken to the bottom brings the next packet; the focused row stays.
        Janela j;
        // Taking the scroll bar to its maximum brings the second packet in but moves neither the
        // focus nor the record.
        j.t->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QApplication::processEvents();
        EXPECT_EQ(LinhasExibidas(j.f->Gd_Edicao, campos), todas.mid(0, 200));
        EXPECT_EQ(j.Focada(), codigo(0));
        EXPECT_EQ(j.f->CL_Cidade_->RecNo(), 1);
        // End alone goes to the last row as well.
        QTest::keyClick(j.t, Qt::Key_End);
        QApplication::processEvents();
        EXPECT_EQ(LinhasExibidas(j.f->Gd_Edicao, campos), todas);
        EXPECT_EQ(j.Focada(), codigo(249));
        j.FocadaVisivel();
        j.f->Handle()->grab().toImage().save(QStringLiteral("grade_modo_grade_fim.png"));
    }
    {
        // The navigator's next record past the last row held, then Page Down to the end.
        Janela j;
        // Focus on index 99, the last row of the first packet; navigator action 3, the next
        // record, moves to record 101 and fetches the second packet.
        j.f->Gd_EdicaoTableView->DataController().SetFocusedRowIndex(99);
        j.f->Gd_EdicaoTableView->DoNavigatorAction(3);
        EXPECT_EQ(LinhasExibidas(j.f->Gd_Edicao, campos).size(), 200);
        EXPECT_EQ(j.f->CL_Cidade_->RecNo(), 101);
        // Page Down until the record passes 200, with at most 200 presses so a grid that never
        // fetches cannot loop forever.
        for (int i = 0; i < 200 && j.f->CL_Cidade_->RecNo() <= 200; ++i) {
            QTest::keyClick(j.t, Qt::Key_PageDown);
            QApplication::processEvents();
        }
        EXPECT_EQ(LinhasExibidas(j.f->Gd_Edicao, campos), todas);
        EXPECT_GT(j.f->CL_Cidade_->RecNo(), 200);
        EXPECT_EQ(j.Focada(), codigo(j.f->CL_Cidade_->RecNo() - 1));
    }
    {
        // Full mode: the grid rebuilt on screen, then End and Ctrl+End reach the last row in sight.
        TFormCidadesGrade::Totalizador = true;
        Janela j;
        TFormCidadesGrade::Totalizador = false;
        ASSERT_FALSE(j.f->Gd_EdicaoTableView->DataController().IsGridMode());
        // Refresh rebuilds the grid on screen before the keys are sent.
        j.f->Gd_EdicaoTableView->DataController().Refresh();
        QApplication::processEvents();
        // Home first takes the focus back to the top; then End, and on the second pass Ctrl+End,
        // has to focus the last row and scroll it fully into view.
        for (const auto modificador : {Qt::NoModifier, Qt::ControlModifier}) {
            QTest::keyClick(j.t, Qt::Key_Home, modificador);
            QTest::keyClick(j.t, Qt::Key_End, modificador);
            QApplication::processEvents();
            EXPECT_EQ(j.Focada(), codigo(249));
            j.FocadaVisivel();
        }
    }
}

// Packets of 1: the only row fetched deleted while the fetch of the next one
// fails; the delete stays pending. A list grid shown over the dataset then
// lists the rows left, as sqlite3 reads them, not only its titles.
TEST_F(CxConsultaServidor, AListGridOverADatasetWhoseFetchedRowsWentShowsTheRowsLeft) {
    // Rows 4 and 5 join the three, five in all, four of which are not code 1.
    ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES (4, 'Cidade 4', 'PR', NULL), "
                                               "(5, 'Cidade 5', 'PR', NULL)")),
              QStringLiteral("FEITO"));
    const QStringList restantes = LinhasNoBanco(
        banco, QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO <> 1 ORDER BY CID_IN_CODIGO"));
    ASSERT_EQ(restantes.size(), 4);
    // With packets of 1, opening cds fetches only the row with code 1.
    const PacoteDe pacote(1);
    cds->Open();
    ASSERT_EQ(cds->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 1);
    // The server is told to fail the next AS_GetRecords; deleting the only row fetched then throws
    // while the next row is fetched, yet the delete stays in the change log.
    ASSERT_EQ(standins->Comando(QStringLiteral("falha AS_GetRecords EOxError|ORA-01555: snapshot too old")), QStringLiteral("FEITO"));
    EXPECT_THROW(cds->Delete(), rtl::Exception);
    EXPECT_EQ(cds->ChangeCount(), 1);
    // A plain list grid filling the form over cds; its model has to list code and name for the
    // four rows left, in the database's order.
    auto* f = new ui::TForm(dono.get());
    f->SetCaption(QStringLiteral("Cidades"));
    f->SetBounds(0, 0, 420, 220);
    auto* fonte = new data::TDataSource(f);
    fonte->SetDataSet(cds);
    auto* g = new TOxDBGrid(f);
    g->SetParent(f);
    g->SetAlign(ui::alClient);
    g->SetDataSource(fonte);
    f->Show();
    QApplication::processEvents();
    auto* v = qobject_cast<QAbstractItemView*>(g->Handle());
    ASSERT_NE(v, nullptr);
    QStringList linhas;
    for (int r = 0; r < v->model()->rowCount(); ++r)
        linhas << v->model()->index(r, 0).data().toString() + QLatin1Char('|') + v->model()->index(r, 1).data().toString();
    EXPECT_EQ(linhas, restantes);
    f->Handle()->grab().toImage().save(QStringLiteral("grade_lista_apagada.png"));
    delete f;
}

TEST_F(CxConsultaServidor, BarredSyntheticRowBeepsAndStaysOpen) {
    // Rows of UF SC are synthetic: shown but not selectable. On such a row Bo_Propriedades is
    // disabled, and key action 1 beeps once and leaves the window open; on a PR row the same
    // action closes it with mrOk.
    FieldSintetico = QStringLiteral("UF_ST_SIGLA");
    ValueSintetico = QStringLiteral("SC");
    ExibirSintetico = true;
    SelecionaSintetico = false;
    // Counts beeps instead of making them; hooked through SetSonsSistema and unhooked once the
    // barred choice has been tried.
    struct Sons : ui::ISonsSistema {
        int n = 0;
        void Beep(unsigned) override { ++n; }
    } sons;
    ui::SetSonsSistema(&sons);
    Mostra();
    ASSERT_TRUE(cds->Locate(QStringLiteral("UF_ST_SIGLA"), QStringLiteral("SC"), {}));
    EXPECT_FALSE(form->Bo_Propriedades->Enabled());
    form->ExecutaAcaoTecla(1);
    ui::SetSonsSistema(nullptr);
    EXPECT_EQ(sons.n, 1);
    EXPECT_EQ(form->ModalResult(), ui::mrNone);
    ASSERT_TRUE(cds->Locate(QStringLiteral("UF_ST_SIGLA"), QStringLiteral("PR"), {}));
    EXPECT_TRUE(form->Bo_Propriedades->Enabled());
    form->ExecutaAcaoTecla(1);
    EXPECT_EQ(form->ModalResult(), ui::mrOk);
}

TEST_F(CxConsultaServidor, EverySixthWheelNotificationMovesOneRecord) {
    // Each wheel event carries 120, one notch. Five downward notches leave the record at 1, the
    // sixth moves it to 2, and six upward notches bring it back to 1.
    Mostra();
    cds->First();
    // Wheel notifications over the grid, dispatched as the window system delivers them.
    QWidget* area = qobject_cast<QTreeView*>(form->Gd_Edicao->Handle())->viewport();
    auto roda = [&](int passo) {
        // Sent to the viewport with a matching global position, then events are processed so any
        // queued move runs.
        QWheelEvent e(QPointF(10, 10), area->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, passo), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &e);
        QApplication::processEvents();
    };
    for (int i = 0; i < 5; ++i) roda(-120);
    EXPECT_EQ(cds->RecNo(), 1);
    roda(-120);
    EXPECT_EQ(cds->RecNo(), 2);
    for (int i = 0; i < 6; ++i) roda(120);
    EXPECT_EQ(cds->RecNo(), 1);
}

TEST_F(CxConsultaServidor, ClosingReleasesTheRequestedProvider) {
    // With no SQL and a provider name, the window asks the server for a provider by name
    // (ProviderPedido), reads its rows and fills SQLBase.
    cds->SQL().Clear();
    cds->SetProviderName(QStringLiteral("RDM_PR_CONSULTA_PESSOA"));
    Mostra();
    ASSERT_TRUE(form->ProviderPedido);
    ASSERT_TRUE(cds->Active());
    const String entregue = cds->ProviderName();
    EXPECT_FALSE(form->SQLBase.isEmpty());
    form->Close();
    QApplication::processEvents();
    delete form;
    form = nullptr;
    // The window, and then cds with dono, are freed before the server's log is read.
    dono.reset();
    const QStringList pedidos = Pedidos();
    // The provider asked by name at show is released once, after the rows were read.
    const int pedido = pedidos.indexOf(QRegularExpression(QStringLiteral(".*AS_DataRequest 9$")));
    const int leitura = pedidos.indexOf(QRegularExpression(QStringLiteral(".*AS_GetRecords ") + QRegularExpression::escape(entregue)));
    const QStringList liberacoes = pedidos.filter(QRegularExpression(QStringLiteral("AS_DataRequest 10$")));
    EXPECT_EQ(liberacoes.size(), 1) << pedidos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pedido >= 0 && pedido < leitura && leitura < pedidos.indexOf(liberacoes.value(0)));
}

namespace {

// The providers the stand-in program holds now.
QStringList ProvedoresVivos(TOxRemoteServer* Servidor) {
    // Asks the server for its provider names; a result that is not an array gives an empty list,
    // since IsArray is tested in the loop condition.
    const Variant v = Servidor->ChamaServicoDados(QStringLiteral("AS_GetProviderNames"), {}).Result().AsVariant();
    QStringList r;
    for (int i = v.LowBound(); v.IsArray() && i <= v.HighBound(); ++i) r << rtl::VarToStr(v[i]);
    return r;
}

}  // namespace

// A table provider made on request, as a lookup makes one for its copy: the
// window asks for it by its name, which brings the provider's SQL, and gives
// back at close the provider it was handed, once.
TEST_F(CxConsultaServidor, ATableProviderIsAskedByNameAndTheOneHandedOverIsReleasedOnce) {
    const QString sql = QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE WHERE UF_ST_SIGLA <> 'SP'\nORDER BY CID_ST_NOME");
    // Makes a provider the way a lookup does: a byte 9 followed by the base name, owner, table and
    // SQL. The server answers with a name that starts with the base.
    const String feito = rtl::VarToStr(ChamaServidor(
        DM_Geral->Rs_Orvex2000, {Variant::Typed(rtl::varByte, 9), Variant(QStringLiteral("PR_OXFASTSCRIPT_")),
                                 Variant(QStringLiteral("OXGLO")), Variant(QStringLiteral("GLO_CIDADE")), Variant(sql)}));
    ASSERT_TRUE(feito.startsWith(QLatin1String("PR_OXFASTSCRIPT_")));
    // cds then points at that provider, with no SQL of its own.
    cds->SQL().Clear();
    cds->BaseProvider = QStringLiteral("PR_OXFASTSCRIPT_");
    cds->SetProviderName(feito);
    Mostra();
    ASSERT_TRUE(cds->Active());
    EXPECT_TRUE(form->ProviderPedido);
    EXPECT_TRUE(form->ProviderOriginal.isEmpty());
    // The window asks for a provider of its own by the base name and gets a new name, not the one
    // made above, which is released when the new one comes.
    const String pedido = cds->ProviderName();
    EXPECT_TRUE(pedido.startsWith(QLatin1String("PR_OXFASTSCRIPT_")) && pedido != feito) << pedido.toStdString();
    EXPECT_EQ(form->ProviderOrigem, pedido);
    // The base is the text the provider was made with; the rows are the engine's for it.
    EXPECT_EQ(form->SQLBase.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(), sql);
    EXPECT_EQ(cds->BaseProvider, QStringLiteral("PR_OXFASTSCRIPT_"));
    EXPECT_EQ(Nomes(), LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE "
                                                           "WHERE UF_ST_SIGLA <> 'SP' ORDER BY CID_ST_NOME")));
    EXPECT_FALSE(ProvedoresVivos(DM_Geral->Rs_Orvex2000).contains(feito));
    EXPECT_TRUE(ProvedoresVivos(DM_Geral->Rs_Orvex2000).contains(pedido));
    // Closing releases the window's provider but leaves cds open with its ProviderName cleared, so
    // the lookup can still read the rows.
    form->Close();
    QApplication::processEvents();
    // The rows stay for the lookup to read; the provider is gone from the server.
    EXPECT_TRUE(cds->Active());
    EXPECT_TRUE(cds->ProviderName().isEmpty());
    EXPECT_FALSE(ProvedoresVivos(DM_Geral->Rs_Orvex2000).contains(pedido));
    delete form;
    form = nullptr;
    dono.reset();
    const QStringList pedidos = Pedidos();
    const int porNome = pedidos.lastIndexOf(QRegularExpression(QStringLiteral(".*AS_DataRequest 9$")));
    const int leitura = pedidos.lastIndexOf(QRegularExpression(QStringLiteral(".*AS_GetRecords ") + QRegularExpression::escape(pedido)));
    // After the last ask by name there are two releases, one for feito and one at close; only the
    // close release comes after the last read of pedido.
    QStringList depois = pedidos.mid(porNome + 1);
    // One release for the provider handed over (when the new one came), one at close.
    EXPECT_EQ(depois.filter(QRegularExpression(QStringLiteral("AS_DataRequest 10$"))).size(), 2) << pedidos.join('\n').toStdString();
    EXPECT_EQ(pedidos.mid(leitura + 1).filter(QRegularExpression(QStringLiteral("AS_DataRequest 10$"))).size(), 1)
        << pedidos.join('\n').toStdString();
}

// An open dataset whose SQL list is empty: the window takes its base SQL from
// the provider itself, and narrows the list on it.
TEST_F(CxConsultaServidor, TheBaseOfAnOpenDatasetWithoutSqlComesFromItsProvider) {
    const QString sql = QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE WHERE UF_ST_SIGLA <> 'SP'");
    // Three more cities, one per state, so that narrowing on J under the provider's condition (UF
    // not SP) keeps Jacarezinho and Jaraguá do Sul and drops Jaú.
    ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES (4, 'Jacarezinho', 'PR', NULL), "
                                               "(5, 'Jaú', 'SP', NULL), (6, 'Jaraguá do Sul', 'SC', NULL)")),
              QStringLiteral("FEITO"));
    // The server defines RDM_PR_CONSULTA_CIDADE on that SQL.
    ASSERT_EQ(standins->Comando(QStringLiteral("provedor RDM_PR_CONSULTA_CIDADE ") + sql), QStringLiteral("FEITO"));
    cds->SQL().Clear();
    cds->SetProviderName(QStringLiteral("RDM_PR_CONSULTA_CIDADE"));
    // Opened before the window, so the window asks for no provider (ProviderPedido stays false)
    // and takes SQLBase from the open provider, asking for its current SQL once.
    cds->Open();
    Mostra();
    EXPECT_FALSE(form->ProviderPedido);
    EXPECT_EQ(form->SQLBase, sql);
    form->Ed_Posiciona->SetText(QStringLiteral("J"));
    form->oxTimer1->OnTimer(form->oxTimer1);
    EXPECT_EQ(Nomes(), LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE UF_ST_SIGLA <> 'SP' "
                                                           "AND UPPER(CID_ST_NOME) LIKE 'J%' ORDER BY CID_ST_NOME")));
    delete form;
    form = nullptr;
    dono.reset();
    EXPECT_EQ(Quantos(Pedidos(), QStringLiteral("AS_DataRequest RDM_PR_CONSULTA_CIDADE SQLAtual")), 1);
}

// ------------------------------------------------------------ through a lookup edit

namespace {

// The customer's window, a TForm of its own class, hosting the lookup edit.
class FormaCliente : public ui::TForm {
    OX_OBJECT(FormaCliente, ui::TForm)
public:
    using ui::TForm::TForm;
};

// Counts the system's sounds instead of making them.
class SonsContados : public ui::ISonsSistema {
public:
    // Each beep's type, in call order, for comparing with the expected list.
    std::vector<unsigned> Tocados;
    void Beep(unsigned Tipo) override { Tocados.push_back(Tipo); }
};

}  // namespace

// A customer's city edited with a code-lookup edit over the cities of the
// stand-in program; F2 opens the search window the way the operator does.
class ConsultaPeloLookup : public CxConsultaServidor {
protected:
    void SetUp() override {
        CxConsultaServidor::SetUp();
        // Stops when the base fixture failed, since nothing below can run without its server.
        if (HasFatalFailure()) return;
        // Cleared here; the first test reads it back after F2 to report the state of the lookup's
        // copy.
        DataSetConsultaPedido = nullptr;
        // A fake clock: the window's 1.5 s narrowing pause and its focus timer advance only
        // through relogio.Advance.
        rtl::SetClock(&relogio);
        ui::SetSonsSistema(&sons);
        InicializaDMStyles();
        RegistraFormCxConsulta();
        RegistraClassesOxDBEditConsulta();
        // The module window's instance, whose class the lookups show.
        global = CriaForm<TFormCxConsulta>(dono.get());

        lk = new TOxCLookup(dono.get());
        lk->SetName(QStringLiteral("LK_Cidade"));
        dsFonte = new TOxDataSource(dono.get());
        dsFonte->SetDataSet(cds);
        // The source's key and its SQL; the lookup reads cities through dsFonte.
        cds->SetPkFields(QStringLiteral("CID_IN_CODIGO"));
        cds->SQL().SetText(QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE"));
        lk->SetLookupSource(dsFonte);

        // The customer record is one row, code 1 and Curitiba, written while AtualizandoCampos is
        // set; RestauraFlag puts the flag back when the block ends, before Post.
        rec = std::make_unique<TOxClientDataSet>();
        rec->SetName(QStringLiteral("CDS_Cliente_"));
        rec->FieldDefs().Add(QStringLiteral("CID_IN_CODIGO"), data::ftInteger);
        rec->FieldDefs().Add(QStringLiteral("CID_ST_NOME"), data::ftString, 60);
        rec->CreateDataSet();
        rec->Append();
        {
            RestauraFlag r(AtualizandoCampos);
            AtualizandoCampos = true;
            rec->FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetValue(Variant(1));
            rec->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Curitiba"));
        }
        rec->Post();

        cliente = new FormaCliente(nullptr);
        cliente->SetName(QStringLiteral("FormCliente"));
        cliente->SetBounds(0, 0, 300, 80);
        fonteRec = new data::TDataSource(cliente);
        fonteRec->SetDataSet(rec.get());
        edit = new TOxDBEditConsulta(cliente);
        edit->SetName(QStringLiteral("EdCidade"));
        edit->SetParent(cliente);
        edit->SetBounds(10, 10, 80, 21);
        // Field lists are set between BeginLoading and Loaded, as when read from a resource; the
        // data source and lookup come after Loaded.
        edit->BeginLoading();
        edit->SetDisplayField(QStringLiteral("CID_IN_CODIGO"));
        edit->SetDataFields(QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"));
        edit->SetLookupFields(QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"));
        edit->Loaded();
        edit->SetDataSource(fonteRec);
        edit->SetLookup(lk);
        // Shown, activated and focused, so that F2 reaches the edit through its window.
        cliente->Show();
        cliente->Handle()->activateWindow();
        edit->SetFocus();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The customer window goes first, taking edit and fonteRec with it; rec goes after, so
        // fonteRec never points at a freed dataset.
        delete cliente;
        rec.reset();
        ui::SetSonsSistema(nullptr);
        rtl::SetClock(nullptr);
        // The lookup's search window is unset before the base fixture frees dono and the window it
        // owns.
        SetJanelaConsulta(nullptr);
        CxConsultaServidor::TearDown();
    }
    void Cidades(const QStringList& nomes) {
        // Inserts the names as PR cities with codes from 10, doubling quotes and writing NULL for
        // a null QString. A failed ASSERT here leaves only this helper.
        int codigo = 10;
        for (const QString& n : nomes) {
            QString texto = n;
            texto.replace(QLatin1Char('\''), QLatin1String("''"));
            const QString valor = n.isNull() ? QStringLiteral("NULL") : QStringLiteral("'") + texto + QStringLiteral("'");
            ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES (%1, %2, 'PR', NULL)")
                                            .arg(codigo++)
                                            .arg(valor)),
                      QStringLiteral("FEITO"));
        }
    }
    // The search window the lookup is showing, nullptr when none.
    static TFormCxConsulta* Aberta() {
        // Scans Screen's forms for the first visible search window.
        for (int i = 0; i < ui::Screen->FormCount(); ++i)
            if (auto* f = dynamic_cast<TFormCxConsulta*>(ui::Screen->Forms(i)); f && f->Visible()) return f;
        return nullptr;
    }
    // Presses F2 in the edit; Dentro runs while the search window is up (modal).
    void F2(const std::function<void(TFormCxConsulta*)>& Dentro) {
        bool rodou = false;
        // Waits for the window through the event loop (zero-time timers, a bounded number of turns).
        std::function<void(int)> espera = [&](int voltas) {
            TFormCxConsulta* f = Aberta();
            if (!f) {
                // voltas is copied into each new timer, since the previous turn's value is gone
                // when the next runs; the rest is captured by reference while F2 waits.
                if (voltas > 0) QTimer::singleShot(0, [&, voltas] { espera(voltas - 1); });
                return;
            }
            rodou = true;
            Dentro(f);
            if (Aberta()) f->Bo_FecharClick(f->Bo_Fechar);  // never leave the loop hanging
        };
        QTimer::singleShot(0, [&] { espera(200); });
        QTest::keyClick(cliente->Handle()->windowHandle(), Qt::Key_F2);
        QApplication::processEvents();
        // rodou stays false when the window did not appear within the 200 turns.
        EXPECT_TRUE(rodou) << "the search window did not open";
    }
    static void Tecla(TFormCxConsulta* f, Qt::Key k) {
        QTest::keyClick(f->Handle()->windowHandle(), k);
        QApplication::processEvents();
    }
    // The customer record's "code|name", the same shape as the rows from LinhasExibidas and
    // LinhasNoBanco.
    QString Registro() {
        return rec->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsString() + QLatin1Char('|') +
               rec->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString();
    }
    rtl::FakeClock relogio;
    SonsContados sons;
    TFormCxConsulta* global = nullptr;
    TOxCLookup* lk = nullptr;
    TOxDataSource* dsFonte = nullptr;
    std::unique_ptr<TOxClientDataSet> rec;
    FormaCliente* cliente = nullptr;
    data::TDataSource* fonteRec = nullptr;
    TOxDBEditConsulta* edit = nullptr;
};

TEST_F(ConsultaPeloLookup, F2TypingNarrowsEnterPicksTheRowIntoTheRecord) {
    // Codes 10 to 13; D'Oeste also exercises the quoting in Cidades.
    Cidades({QStringLiteral("Joaçaba"), QStringLiteral("João Pessoa"), QStringLiteral("Jundiaí"), QStringLiteral("D'Oeste")});
    QStringList vistasAntes, vistasDepois;
    F2([&](TFormCxConsulta* f) {
        vistasAntes = LinhasExibidas(f->Gd_Edicao, {QStringLiteral("CID_ST_NOME")});
        f->Handle()->grab().toImage().save(QStringLiteral("consulta_pelo_lookup.png"));
        // The first column is the code: the list narrows to codes from the one typed.
        QWidget* ed = f->Ed_Posiciona->Handle();
        // The modal window comes up active; the focus timer puts the focus in the edit.
        f->Handle()->activateWindow();
        QApplication::processEvents();
        // The first 100 ms let the focus timer put the focus in the positioning edit.
        relogio.Advance(100);
        QTest::keyClicks(ed, QStringLiteral("11"));
        // 1499 ms after the last key nothing has changed; one more millisecond reaches the 1.5 s
        // pause, and the list narrows.
        relogio.Advance(1499);
        // Not yet: the list narrows 1.5 s after the last key.
        EXPECT_EQ(LinhasExibidas(f->Gd_Edicao, {QStringLiteral("CID_ST_NOME")}), vistasAntes);
        relogio.Advance(1);
        // The first column is the code, so the typed 11 narrows to codes of 11 and up, ordered by
        // code.
        vistasDepois = LinhasExibidas(f->Gd_Edicao, {QStringLiteral("CID_IN_CODIGO"), QStringLiteral("CID_ST_NOME")});
        f->Handle()->grab().toImage().save(QStringLiteral("consulta_posicionada.png"));
        // Down in the positioning edit moves to the second row; Enter chooses it.
        ASSERT_EQ(QApplication::focusWidget(), ed);
        // Down in the edit moves the grid to its second row, and Return chooses it.
        Tecla(f, Qt::Key_Down);
        Tecla(f, Qt::Key_Return);
        EXPECT_EQ(f->ModalResult(), ui::mrOk);
    });
    EXPECT_EQ(vistasAntes.size(), LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE")).size());
    const QStringList esperadas = LinhasNoBanco(
        banco, QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME FROM OXGLO.GLO_CIDADE "
                              "WHERE CID_IN_CODIGO >= 11 ORDER BY CID_IN_CODIGO"));
    // At least two rows are needed for Down followed by Return to land on esperadas[1].
    ASSERT_GE(esperadas.size(), 2);
    EXPECT_EQ(vistasDepois, esperadas) << vistasDepois.join(QLatin1Char(',')).toStdString() << " / "
                                       << esperadas.join(QLatin1Char(',')).toStdString();
    // The edited record took the key fields of the row chosen.
    EXPECT_EQ(Registro(), esperadas[1]) << Registro().toStdString() << " copy active " << DataSetConsultaPedido->Active()
                                        << " n " << (DataSetConsultaPedido->Active() ? DataSetConsultaPedido->RecordCount() : -1)
                                        << " rec " << (DataSetConsultaPedido->Active() ? DataSetConsultaPedido->RecNo() : -1);
    EXPECT_EQ(Aberta(), nullptr);
}

TEST_F(ConsultaPeloLookup, EscLeavesTheRecordAsItWas) {
    const QString antes = Registro();
    F2([&](TFormCxConsulta* f) {
        relogio.Advance(100);
        // Down moves the grid's row before Esc, so an unchanged record shows that cancelling
        // discarded that move.
        Tecla(f, Qt::Key_Down);
        Tecla(f, Qt::Key_Escape);
        EXPECT_EQ(f->ModalResult(), ui::mrCancel);
    });
    EXPECT_EQ(Registro(), antes);
    EXPECT_EQ(Aberta(), nullptr);
}

TEST_F(ConsultaPeloLookup, ASyntheticRowCannotBeChosen) {
    // Synthetic rows, UF SC, are set on the edit's options: shown but not selectable.
    edit->Opcoes()->SetFieldSintetico(QStringLiteral("UF_ST_SIGLA"));
    edit->Opcoes()->SetValueSintetico(QStringLiteral("SC"));
    edit->Opcoes()->SelecionaSintetico = false;
    edit->Opcoes()->ExibirSintetico = true;
    cds->Open();  // the lookup's copy takes the source's fields
    const QString antes = Registro();
    F2([&](TFormCxConsulta* f) {
        // The operator clicks the row of the state SC, then presses Enter.
        QTreeView* t = qobject_cast<QTreeView*>(f->Gd_Edicao->Handle());
        ASSERT_NE(t, nullptr);
        // Clicks the row whose UF is uf; its index in LinhasExibidas is its model row because the
        // view has no groups.
        auto clicaLinha = [&](const QString& uf) {
            const int secao = QStringList(LinhasExibidas(f->Gd_Edicao, {QStringLiteral("UF_ST_SIGLA")})).indexOf(uf);
            ASSERT_GE(secao, 0) << uf.toStdString();
            const QRect r = t->visualRect(t->model()->index(secao, 0));
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
            QApplication::processEvents();
        };
        clicaLinha(QStringLiteral("SC"));
        // The click moved the window's dataset onto the SC row, and the options reached the global
        // FieldSintetico.
        EXPECT_EQ(f->DataSetConsulta->FieldByName(QStringLiteral("UF_ST_SIGLA"))->AsString(), QStringLiteral("SC"));
        EXPECT_EQ(FieldSintetico, QStringLiteral("UF_ST_SIGLA"));
        EXPECT_FALSE(f->Bo_Propriedades->Enabled());
        Tecla(f, Qt::Key_Return);
        // Return on that row beeps once with MB_ICONASTERISK, and the window stays open with no
        // result.
        EXPECT_EQ(sons.Tocados, std::vector<unsigned>{ui::MB_ICONASTERISK});
        EXPECT_EQ(f->ModalResult(), ui::mrNone);
        EXPECT_EQ(Aberta(), f);
        clicaLinha(QStringLiteral("PR"));
        EXPECT_TRUE(f->Bo_Propriedades->Enabled());
        f->Handle()->grab().toImage().save(QStringLiteral("consulta_sintetico.png"));
        Tecla(f, Qt::Key_Escape);
    });
    EXPECT_EQ(Registro(), antes);
}

TEST_F(ConsultaPeloLookup, AHeaderClickSortsLikeTheDatabaseAndKeepsTheCurrentRecord) {
    // Duplicates, NULL-free names with accents in one case, mixed case ASCII.
    Cidades({QStringLiteral("avenida"), QStringLiteral("Ávila"), QStringLiteral("Óleo"), QStringLiteral("Égua"),
             QStringLiteral("Lima"), QStringLiteral("Lima"), QStringLiteral("beto"), QStringLiteral("São Paulo"),
             QStringLiteral("Santos")});
    // Every city except code 1 gets a NULL aliquota, so sorting on that column is mostly a tie
    // broken by the order the rows came in.
    ASSERT_EQ(standins->Comando(QStringLiteral("sql UPDATE OXGLO.GLO_CIDADE SET CID_RE_ALIQUOTA = NULL WHERE CID_IN_CODIGO > 1")),
              QStringLiteral("FEITO"));
    QStringList asc, desc, aliquotas;
    String atualAntes, atualDepois;
    F2([&](TFormCxConsulta* f) {
        QTreeView* t = qobject_cast<QTreeView*>(f->Gd_Edicao->Handle());
        ASSERT_NE(t, nullptr);
        // Section indices count visible columns only, matching the header's positions.
        int secao = -1, secaoAliquota = -1, n = 0;
        for (int i = 0; i < f->Gd_EdicaoTableView->ColumnCount(); ++i) {
            grid::TcxGridColumn* c = f->Gd_EdicaoTableView->Columns(i);
            if (!c->Visible) continue;
            if (c->FieldName() == QLatin1String("CID_ST_NOME")) secao = n;
            if (c->FieldName() == QLatin1String("CID_RE_ALIQUOTA")) secaoAliquota = n;
            ++n;
        }
        ASSERT_GE(secao, 0);
        ASSERT_GE(secaoAliquota, 0);
        // The current record before sorting, Égua, has to still be current after the header click.
        ASSERT_TRUE(f->DataSetConsulta->Locate(QStringLiteral("CID_ST_NOME"), QStringLiteral("Égua"), {}));
        atualAntes = f->DataSetConsulta->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsString();
        // Clicks 5 pixels into header section s, at half the header's height.
        auto clica = [&](int s) {
            QHeaderView* h = t->header();
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(s) + 5, h->height() / 2));
            QApplication::processEvents();
        };
        // The first click sorts ascending on the name, which CampoOrdenado and Descendente report.
        clica(secao);
        asc = LinhasExibidas(f->Gd_Edicao, {QStringLiteral("CID_ST_NOME")});
        EXPECT_EQ(f->CampoOrdenado, QStringLiteral("CID_ST_NOME"));
        EXPECT_FALSE(f->Descendente);
        atualDepois = f->DataSetConsulta->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsString();
        // The dataset itself follows the order shown.
        QStringList ordemDados;
        // The dataset's records, read by index, have to follow the order shown.
        for (int r = 0; r < f->DataSetConsulta->RecordCount(); ++r)
            ordemDados << f->DataSetConsulta->RecordValue(r, f->DataSetConsulta->FieldByName(QStringLiteral("CID_ST_NOME"))).AsString();
        EXPECT_EQ(ordemDados, asc);
        clica(secao);
        desc = LinhasExibidas(f->Gd_Edicao, {QStringLiteral("CID_ST_NOME")});
        EXPECT_TRUE(f->Descendente);
        clica(secaoAliquota);
        aliquotas = LinhasExibidas(f->Gd_Edicao, {QStringLiteral("CID_IN_CODIGO")});
        f->Handle()->grab().toImage().save(QStringLiteral("consulta_ordenada.png"));
        Tecla(f, Qt::Key_Escape);
    });
    // SQLite's NOCASE folds only ASCII letters, so "avenida" and "beto" sort among the capitalised
    // names, Santos comes before São Paulo, and Ávila, Égua and Óleo come after every name with an
    // ASCII initial.
    EXPECT_EQ(asc, LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY CID_ST_NOME COLLATE NOCASE")));
    EXPECT_EQ(desc, LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY CID_ST_NOME COLLATE NOCASE DESC")));
    // NULLs first, ties in the order the rows came.
    EXPECT_EQ(aliquotas, LinhasNoBanco(banco, QStringLiteral("SELECT CID_IN_CODIGO FROM OXGLO.GLO_CIDADE "
                                                             "ORDER BY CID_RE_ALIQUOTA, CID_IN_CODIGO")));
    EXPECT_EQ(atualDepois, atualAntes);
}

TEST_F(ConsultaPeloLookup, ADoubleClickOnARowChoosesIt) {
    // A click focuses row 2, the third of three, and the double click chooses it; the record takes
    // that row's code and name.
    QStringList vistas;
    F2([&](TFormCxConsulta* f) {
        vistas = LinhasExibidas(f->Gd_Edicao, {QStringLiteral("CID_IN_CODIGO"), QStringLiteral("CID_ST_NOME")});
        QTreeView* t = qobject_cast<QTreeView*>(f->Gd_Edicao->Handle());
        const QRect r = t->visualRect(t->model()->index(2, 0));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        EXPECT_EQ(f->ModalResult(), ui::mrOk);
    });
    ASSERT_EQ(vistas.size(), 3);
    EXPECT_EQ(vistas, LinhasNoBanco(banco, QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME FROM OXGLO.GLO_CIDADE")));
    EXPECT_EQ(Registro(), vistas[2]);
}

namespace {

// Types the text on the window, one key at a time, as a keyboard sends it.
void Digita(TFormCxConsulta* f, const QString& texto) {
    using WSI = QWindowSystemInterface;
    // Keys go through QWindowSystemInterface synchronously, as the platform delivers them; the key
    // code is the character's upper-case code, which for letters equals Qt's key value, and the
    // text keeps the case typed.
    for (QChar c : texto) {
        const int tecla = c.toUpper().unicode();
        WSI::handleKeyEvent<WSI::SynchronousDelivery>(f->Handle()->windowHandle(), QEvent::KeyPress, tecla,
                                                      Qt::NoModifier, QString(c));
        WSI::handleKeyEvent<WSI::SynchronousDelivery>(f->Handle()->windowHandle(), QEvent::KeyRelease, tecla,
                                                      Qt::NoModifier, QString(c));
        QApplication::processEvents();
    }
}

}  // namespace

// The search bar of the window: field, condition and value chosen with the
// keyboard, the button clicked; the filter page shows the engine's rows for
// that condition, and a double click on one of them makes it the lookup's choice.
TEST_F(ConsultaPeloLookup, TheSearchBarFillsTheFilterPageAndItsRowIsTheOneChosen) {
    // Adds an observation column with the dictionary label "Observação", which the search bar then
    // offers, and cities 10 to 15 with quotes in names and notes.
    for (const char* sql : {
             "sql ALTER TABLE OXGLO.GLO_CIDADE ADD COLUMN CID_ST_OBS VARCHAR(40)",
             "sql INSERT INTO main.DICIONARIO (OWNER, TABELA, CAMPO, ROTULO, PROTEGIDO, HABILITADO) VALUES "
             "('OXGLO', 'GLO_CIDADE', 'CID_ST_OBS', 'Observação', 'N', 'S')",
             "sql INSERT INTO OXGLO.GLO_CIDADE VALUES (10, 'Joaçaba', 'SC', NULL, 'Rio do Peixe'), "
             "(11, 'D''Oeste', 'PR', NULL, NULL), (12, 'Santa Bárbara d''Oeste', 'SP', 0.01, 'Região ''Metropolitana'''), "
             "(13, 'São Jorge d''Oeste', 'PR', NULL, 'Sudoeste'), (14, 'Rio Negro', 'PR', NULL, NULL), "
             "(15, 'Mafra', 'SC', NULL, 'rio negro')"})
        ASSERT_EQ(standins->Comando(QString::fromUtf8(sql)), QStringLiteral("FEITO"));
    // For "rio" with NOT LIKE, NULL notes drop out on the engine's side: of the rows added only 12
    // and 13 pass, since 10 and 15 contain RIO once upper-cased and 11 and 14 are NULL.
    const struct {
        const char* campo;
        int condicao;  // index in the condition list
        const char* valor;
        const char* onde;  // the same condition, for the engine
    } casos[] = {
        {"Cidade", 2, "d'o", "UPPER(CID_ST_NOME) LIKE '%D''O%'"},
        {"Observação", 8, "rio", "UPPER(CID_ST_OBS) NOT LIKE '%RIO%'"},
        {"UF", 7, "pr", "UPPER(UF_ST_SIGLA) <> 'PR'"},
    };
    const QStringList colunas{QStringLiteral("CID_IN_CODIGO"), QStringLiteral("CID_ST_NOME"), QStringLiteral("CID_ST_OBS")};
    std::vector<QStringList> vistas, esperadas;
    QString escolhida;
    F2([&](TFormCxConsulta* f) {
        f->Handle()->activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(f->ProviderPedido);
        for (const auto& c : casos) {
            SCOPED_TRACE(c.valor);
            // Focuses a combo and steps down from Home until its text matches, at most once per
            // item. An ASSERT failure inside ends only the lambda, so HasFatalFailure is checked
            // after each call.
            auto escolhe = [&](TOxDBComboBox* cb, const QString& texto) {
                cb->SetFocus();
                QApplication::processEvents();
                ASSERT_EQ(QApplication::focusWidget(), cb->Handle());
                Tecla(f, Qt::Key_Home);
                for (int i = 0; i < cb->Items.size() && cb->Text() != texto; ++i) Tecla(f, Qt::Key_Down);
                ASSERT_EQ(cb->Text(), texto) << cb->Items.join(QLatin1Char(',')).toStdString();
            };
            escolhe(f->Cb_Procurar, QString::fromUtf8(c.campo));
            if (HasFatalFailure()) return;
            escolhe(f->Cb_Tipo, TFormPadraoPrimManutencao::Condicoes().value(c.condicao));
            if (HasFatalFailure()) return;
            f->Ed_Procurar->SetFocus();
            QApplication::processEvents();
            // Cleared before typing, so the previous case's value is gone.
            f->Ed_Procurar->SetText(String());
            Digita(f, QString::fromUtf8(c.valor));
            // What is typed there goes in upper case.
            ASSERT_EQ(f->Ed_Procurar->Text(), QString::fromUtf8(c.valor).toUpper());
            // Clicking Sb_Procurar runs the search and switches to the filter page.
            teste::CliqueJanela(f->Sb_Procurar);
            EXPECT_EQ(f->Pc_Grid->ActivePage(), f->Ts_Filtro);
            QStringList v = LinhasExibidas(f->Gd_Filtro, colunas);
            QStringList e = LinhasNoBanco(banco, QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME, CID_ST_OBS "
                                                                "FROM OXGLO.GLO_CIDADE WHERE ") +
                                                     QString::fromUtf8(c.onde));
            // Both sides are sorted, so only which rows appear is compared.
            v.sort();
            e.sort();
            vistas.push_back(v);
            esperadas.push_back(e);
        }
        f->Handle()->grab().toImage().save(QStringLiteral("consulta_filtro.png"));
        // The row of Santa Bárbara d'Oeste, double-clicked on the filter page.
        const QStringList linhas = LinhasExibidas(f->Gd_Filtro, colunas);
        // The row with code 12 on the filter page left by the last search (UF not PR); it is
        // clicked, then double-clicked to choose it.
        const int linha = linhas.indexOf(QRegularExpression(QStringLiteral("^12\\|.*")));
        ASSERT_GE(linha, 0) << linhas.join(QLatin1Char(',')).toStdString();
        // escolhida keeps its code and name, the shape Registro returns.
        escolhida = linhas[linha].section(QLatin1Char('|'), 0, 1);
        QTreeView* t = qobject_cast<QTreeView*>(f->Gd_Filtro->Handle());
        ASSERT_NE(t, nullptr);
        const QRect r = t->visualRect(t->model()->index(linha, 0));
        teste::CliqueJanela(t->viewport(), r.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        EXPECT_EQ(f->ModalResult(), ui::mrOk);
    });
    ASSERT_EQ(vistas.size(), std::size(casos));
    for (size_t i = 0; i < vistas.size(); ++i) {
        EXPECT_FALSE(esperadas[i].isEmpty()) << casos[i].valor;
        EXPECT_EQ(vistas[i], esperadas[i]) << casos[i].valor << ": " << vistas[i].join(QLatin1Char(',')).toStdString();
    }
    EXPECT_EQ(escolhida, QStringLiteral("12|Santa Bárbara d'Oeste"));
    EXPECT_EQ(Registro(), escolhida);
    EXPECT_EQ(Aberta(), nullptr);
    // Once the window is gone no provider made for the lookup, the window or its filter is left on the server.
    QApplication::processEvents();
    // Once the window is gone, no provider whose name starts with PR_OXFASTSCRIPT_ may remain on
    // the server.
    EXPECT_EQ(ProvedoresVivos(DM_Geral->Rs_Orvex2000).filter(QStringLiteral("PR_OXFASTSCRIPT_")), QStringList());
}

// Both views are given the grids' sheet "Windows Standard" of the shared style
// module: cells take the window's colours, and a synthetic row's own style
// still wins over the sheet.
TEST_F(ConsultaPeloLookup, BothViewsHaveTheWindowsStandardSheetUnderTheRowStyles) {
    edit->Opcoes()->SetFieldSintetico(QStringLiteral("UF_ST_SIGLA"));
    edit->Opcoes()->SetValueSintetico(QStringLiteral("SC"));
    // SelecionaSintetico is on here, yet the SC rows still take their own background.
    edit->Opcoes()->SelecionaSintetico = true;
    edit->Opcoes()->ExibirSintetico = true;
    cds->Open();
    QStringList fundos;
    F2([&](TFormCxConsulta* f) {
        for (grid::TcxCustomGridView* v : {static_cast<grid::TcxCustomGridView*>(f->Gd_EdicaoTableView),
                                           static_cast<grid::TcxCustomGridView*>(f->Gd_FiltroTableView)}) {
            // Each view's sheet is looked up through the shared style module.
            TcxGridTableViewStyleSheet* folha = DM_Styles->FolhaEstiloDaVista(v);
            ASSERT_NE(folha, nullptr) << v->Name().toStdString();
            EXPECT_EQ(folha->Caption, QStringLiteral("Windows Standard"));
        }
        QTreeView* t = qobject_cast<QTreeView*>(f->Gd_Edicao->Handle());
        ASSERT_NE(t, nullptr);
        const QStringList ufs = LinhasExibidas(f->Gd_Edicao, {QStringLiteral("UF_ST_SIGLA")});
        // Reads the background of column 0 for each row next to its UF, in display order.
        for (int i = 0; i < ufs.size(); ++i)
            fundos << ufs[i] + QLatin1Char('=') +
                          t->model()->index(i, 0).data(Qt::BackgroundRole).value<QBrush>().color().name();
        f->Handle()->grab().toImage().save(QStringLiteral("consulta_folha_estilo.png"));
        Tecla(f, Qt::Key_Escape);
    });
    const QString janela = ui::ColorToQColor(ui::clWindow).name();
    const QString sintetico = ui::ColorToQColor(ui::clInfoBk).name();
    ASSERT_NE(janela, sintetico);
    QStringList esperados;
    // Expected: clInfoBk for SC rows and clWindow for the rest, in the database's row order, which
    // the window keeps.
    for (const QString& uf : LinhasNoBanco(banco, QStringLiteral("SELECT UF_ST_SIGLA FROM OXGLO.GLO_CIDADE")))
        esperados << uf + QLatin1Char('=') + (uf == QLatin1String("SC") ? sintetico : janela);
    EXPECT_EQ(fundos, esperados);
}
