// The maintenance window's search against the stand-ins program over TCP:
// values typed in the search bar, the rows of the page "Filtro" against the
// same condition run by SQLite on the stand-in's file, compound mode and its
// history, leaving the filter page, the filter's provider released, and the
// search choices offered again by the next window.
#include "tests/EntradaJanela.h"
#include "tests/formbase/FormsTeste.h"

#include "framework/forms/uFormHistoricoFiltro.h"
#include "framework/forms/uFormPadraoCxGrid.h"
#include "framework/forms/uFormProcurarManutencao.h"
#include "tests/formpadrao/FormPadraoTeste.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

using namespace teste;
using rtl::String;
using rtl::Variant;

namespace {

// A dataset kept outside the windows (as a data module keeps one), or nullptr.
TOxClientDataSet* CidadesCompartilhadas = nullptr;

class TFormCidades : public TFormPadraoCxGrid {
public:
    explicit TFormCidades(classes::TComponent* AOwner = nullptr) : TFormPadraoCxGrid(AOwner) {
        SetName(QStringLiteral("FormCidadesFiltro"));
        SetClientSize(640, 360);
        CL_Cidade_ = CidadesCompartilhadas ? CidadesCompartilhadas : ConjuntoTeste(this, "CL_Cidade_", "GLO_CIDADE");
        CL_Cidade_->SetPkFields(QStringLiteral("CID_IN_CODIGO"));
        Ds_Cidade = new TOxDataSource(this);
        Ds_Cidade->SetName(QStringLiteral("Ds_Cidade"));
        Ds_Cidade->SetDataSet(CL_Cidade_);
    }
    TOxClientDataSet* CL_Cidade_;
    TOxDataSource* Ds_Cidade;

protected:
    void FormCreate(classes::TObject* Sender) override {
        TFormPadraoCxGrid::FormCreate(Sender);
        CL_Cidade_->Open();
        RegistraDataSources({Ds_Cidade});
    }
};

// The rows of one query on the stand-in's file, parameters bound in order.
QStringList Codigos(const QString& banco, const QString& sql, const QStringList& valores) {
    QStringList linhas;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return {"no file"};
    sqlite3_exec(db, QStringLiteral("ATTACH DATABASE '%1.oxglo' AS OXGLO").arg(banco).toUtf8().constData(), nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        linhas << QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        for (int i = 0; i < valores.size(); ++i)
            sqlite3_bind_text(st, i + 1, valores[i].toUtf8().constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) linhas << QString::number(sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return linhas;
}

class FiltroManutencao : public ServidorFormPadrao {
protected:
    void SetUp() override {
        ServidorFormPadrao::SetUp();
        app->OnException = [this](classes::TObject*, const rtl::Exception& e) { Excecoes << e.Message; };
        // Accents, quotes, Cyrillic and mixed case, beside the three sample cities.
        for (const char* v : {"(10, 'SÃO JOSÉ D''OESTE', 'SC', NULL)", "(11, 'São Paulo', 'SP', NULL)",
                              "(12, 'ASSÃO', 'PR', NULL)", "(13, 'Sao Carlos', 'SP', NULL)",
                              "(14, 'МОСКВА D''OR', 'SP', NULL)", "(15, 'Joinville São', 'SC', NULL)"})
            ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES ") + QString::fromUtf8(v)),
                      QStringLiteral("FEITO"));
    }
    void TearDown() override {
        delete form;
        form = nullptr;
        CidadesCompartilhadas = nullptr;
        compartilhado.reset();
        ServidorFormPadrao::TearDown();
    }
    // A working dataset that outlives the windows, as one of a data module does.
    TOxClientDataSet* Compartilhado() {
        compartilhado.reset(ConjuntoTeste(nullptr, "CL_Cidade_", "GLO_CIDADE"));
        CidadesCompartilhadas = compartilhado.get();
        return compartilhado.get();
    }
    std::unique_ptr<TOxClientDataSet> compartilhado;
    TFormCidades* Abre() {
        form = CriaForm<TFormCidades>(nullptr);
        Ativa(form);
        return form;
    }
    // Chooses the condition with the keyboard, from the first one down.
    void Condicao(int indice) {
        form->Cb_Tipo->SetFocus();
        QApplication::processEvents();
        Tecla(form, Qt::Key_Home);
        for (int i = 0; i < indice; ++i) Tecla(form, Qt::Key_Down);
        ASSERT_EQ(form->Cb_Tipo->Text(), TFormPadraoPrimManutencao::Condicoes().value(indice));
    }
    // Types the value in the search bar and presses Enter there.
    void Procura(const QString& valor) {
        form->Ed_Procurar->SetFocus();
        QApplication::processEvents();
        form->Ed_Procurar->SetText(String());
        Digita(form, valor);
        ASSERT_EQ(form->Ed_Procurar->Text(), valor);
        Tecla(form, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));  // as a keyboard sends it
    }
    // The codes the filter page's grid shows, in its order.
    QStringList CodigosNaGrade() {
        QStringList s;
        grid::TcxGridDataController& dc = form->Gd_FiltroTableView->DataController();
        for (int r = 0; r < dc.RecordCount(); ++r) s << dc.Value(r, QStringLiteral("CID_IN_CODIGO")).AsString();
        return s;
    }
    // Clicks a page's tab through the window system.
    void ClicaAba(ui::TTabSheet* aba) {
        auto* tw = qobject_cast<QTabWidget*>(form->Pc_Grid->Handle());
        ASSERT_NE(tw, nullptr);
        const int i = tw->indexOf(aba->Handle());
        ASSERT_GE(i, 0);
        ASSERT_TRUE(tw->isTabVisible(i));
        // Never twice on the same spot: two quick clicks there make a double click.
        static int vez = 0;
        const QRect r = tw->tabBar()->tabRect(i);
        CliqueJanela(tw->tabBar(), r.center() + QPoint((vez++ % 2) ? r.width() / 4 : -r.width() / 4, 0));
    }
    int Liberacoes(const QStringList& pedidos) { return Quantos(pedidos, QStringLiteral("AS_DataRequest 10")); }
    // A search, back to the table, Campinas renamed there and not saved, and a new search.
    void EditaNaTabelaEProcuraDeNovo(TFormCidades* f) {
        Condicao(2);
        Procura(QStringLiteral("são"));
        ClicaAba(f->Ts_Grid);
        ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 3));
        f->CL_Cidade_->Edit();
        f->CL_Cidade_->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Campinas d'Oeste"));
        f->CL_Cidade_->Post();
        Procura(QStringLiteral("jos"));
    }

    TFormCidades* form = nullptr;
    QStringList Excecoes;
};

// The condition a "que Contenha" search on a text column stands for.
const QString Contem = QStringLiteral("SELECT CID_IN_CODIGO FROM OXGLO.GLO_CIDADE WHERE UPPER(CID_ST_NOME) LIKE '%' || ? || '%'");

TEST_F(FiltroManutencao, ContainsSearchShowsTheRowsTheEngineFinds) {
    TFormCidades* f = Abre();
    ASSERT_EQ(f->Cb_Procurar->Text(), QStringLiteral("Cidade"));
    ASSERT_TRUE(f->Ed_Procurar->Visible());
    Condicao(2);
    for (const char* valor : {"são", "d'o", "москва", "xyz"}) {
        const QString v = QString::fromUtf8(valor);
        SCOPED_TRACE(v.toStdString());
        Procura(v);
        EXPECT_TRUE(Excecoes.isEmpty()) << Excecoes.join('\n').toStdString();
        EXPECT_EQ(f->Pc_Grid->ActivePage(), f->Ts_Filtro);
        EXPECT_TRUE(f->Ts_Filtro->TabVisible);
        EXPECT_EQ(f->Ts_Filtro->Caption(), QStringLiteral("Filtro - Tabela"));
        QStringList esperado = Codigos(banco, Contem, {v.toUpper()});
        EXPECT_EQ(esperado.isEmpty(), v == QLatin1String("xyz"));
        QStringList visto = CodigosNaGrade();
        std::sort(esperado.begin(), esperado.end());
        std::sort(visto.begin(), visto.end());
        EXPECT_EQ(visto, esperado);
        // The provider's text with the markers and the condition, and the value in upper case.
        const String sql = f->DataSetFiltro->SQL().Text();
        EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE\r\n/* FILTRO PROCURAR - INÍCIO */\r\n"
                                                  "WHERE  UPPER(CID_ST_NOME) LIKE '%' || :CID_ST_NOME || '%'\r\n"
                                                  "/* FILTRO PROCURAR - FIM */")))
            << sql.toStdString();
        EXPECT_EQ(f->DataSetFiltro->Params().FindParam(QStringLiteral("CID_ST_NOME"))->Value().AsString(), v.toUpper());
        EXPECT_EQ(f->LinhasHistorico(), QStringList{QStringLiteral("Cidade que Contenha '%1'").arg(v)});
        // Each search on the table page starts a new filter: the working dataset keeps every row.
        ClicaAba(f->Ts_Grid);
        EXPECT_EQ(f->CL_Cidade_->RecordCount(), 9);
    }
}

TEST_F(FiltroManutencao, CompoundModeAddsConditionsAndUndoingTheLastShowsTheTable) {
    TFormCidades* f = Abre();
    CliqueJanela(f->Bo_AtivaFiltroComposto);
    ASSERT_TRUE(f->FiltroComposto);
    EXPECT_TRUE(f->Bo_Historico->Visible());
    EXPECT_FALSE(f->Bo_AtivaFiltroComposto->Visible());
    Condicao(2);
    Procura(QStringLiteral("são"));
    Procura(QStringLiteral("jos"));
    EXPECT_TRUE(Excecoes.isEmpty()) << Excecoes.join('\n').toStdString();
    EXPECT_EQ(f->CondicoesFiltro->ToStringList(),
              (QStringList{QStringLiteral(" UPPER(CID_ST_NOME) LIKE '%' || :CID_ST_NOME || '%'"),
                           QStringLiteral("AND UPPER(CID_ST_NOME) LIKE '%' || :CID_ST_NOME_1 || '%'")}));
    EXPECT_EQ(f->LinhasHistorico(), (QStringList{QStringLiteral("Cidade que Contenha 'são' E"),
                                                 QStringLiteral("Cidade que Contenha 'jos'")}));
    EXPECT_EQ(f->Bo_Historico->Hint(), QStringLiteral("Histórico filtro composto~Exibe a lista de condições do filtro composto"));
    QStringList esperado = Codigos(banco, Contem + QStringLiteral(" AND UPPER(CID_ST_NOME) LIKE '%' || ? || '%'"),
                                   {QStringLiteral("SÃO"), QStringLiteral("JOS")});
    EXPECT_EQ(esperado, QStringList{QStringLiteral("10")});
    EXPECT_EQ(CodigosNaGrade(), esperado);
    if (const QString png = qEnvironmentVariable("FILTRO_PNG"); !png.isEmpty()) f->RenderToImage().save(png);

    // The history dialog undoes the first line, then the only one left.
    bool visto = false;
    QuandoAbrir<TFormHistoricoFiltro> espera([&](TFormHistoricoFiltro* h) {
        visto = true;
        EXPECT_EQ(h->Caption(), QStringLiteral("Histórico do Filtro - Tabela"));
        h->CL_Items_->First();
        CliqueJanela(h->Bo_Desfazer);
        EXPECT_EQ(f->CondicoesFiltro->ToStringList(),
                  QStringList{QStringLiteral(" UPPER(CID_ST_NOME) LIKE '%' || :CID_ST_NOME_1 || '%'")});
        EXPECT_EQ(f->LinhasHistorico(), QStringList{QStringLiteral("Cidade que Contenha 'jos'")});
        QStringList so = Codigos(banco, Contem, {QStringLiteral("JOS")});
        QStringList grade = CodigosNaGrade();
        std::sort(grade.begin(), grade.end());
        EXPECT_EQ(grade, so);
        CliqueJanela(h->Bo_Desfazer);
    });
    CliqueJanela(f->Bo_Historico);
    EXPECT_TRUE(visto);
    EXPECT_TRUE(f->CondicoesFiltro->ToStringList().isEmpty());
    EXPECT_EQ(f->Pc_Grid->ActivePage(), f->Ts_Grid);
    EXPECT_FALSE(f->Ts_Filtro->TabVisible);
    EXPECT_FALSE(qobject_cast<QTabWidget*>(f->Pc_Grid->Handle())->isTabVisible(1));
    EXPECT_TRUE(f->FiltroComposto);
}

TEST_F(FiltroManutencao, LeavingTheFilterPagePositionsTheWorkingRowAndReleasesTheProviderOnce) {
    // The working dataset outlives the window, so only the filter's release is counted at the end.
    TOxClientDataSet* ds = Compartilhado();
    TFormCidades* f = Abre();
    Condicao(2);
    Procura(QStringLiteral("são"));
    ASSERT_EQ(CodigosNaGrade().size(), Codigos(banco, Contem, {QStringLiteral("SÃO")}).size());
    ASSERT_GE(CodigosNaGrade().size(), 2);
    const String provider = f->DataSetFiltro->ProviderName();
    EXPECT_TRUE(provider.startsWith(QStringLiteral("PR_OXFASTSCRIPT_")));
    EXPECT_NE(provider, f->CL_Cidade_->ProviderName());
    // The user picks the last row of the filter.
    f->DataSetFiltro->Last();
    const int escolhido = f->DataSetFiltro->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger();
    const int antes = Liberacoes(standins->Recebidos());
    ClicaAba(f->Ts_Grid);
    EXPECT_TRUE(Excecoes.isEmpty()) << Excecoes.join('\n').toStdString();
    EXPECT_EQ(Liberacoes(standins->Recebidos()) - antes, 1);
    EXPECT_EQ(f->Pc_Grid->ActivePage(), f->Ts_Grid);
    EXPECT_FALSE(f->Ts_Filtro->TabVisible);
    EXPECT_TRUE(f->DataSetFiltro->ProviderName().isEmpty());
    EXPECT_EQ(f->CL_Cidade_->RecordCount(), 9);
    EXPECT_EQ(f->CL_Cidade_->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), escolhido);
    EXPECT_EQ(f->Ds_Manutencao->DataSet(), f->CL_Cidade_);
    // The working dataset still reads its whole table from its own provider.
    f->Bo_Refresh->Click();
    EXPECT_EQ(f->CL_Cidade_->RecordCount(), 9);

    // A new filter; destroying the form releases its provider too.
    Procura(QStringLiteral("são"));
    ASSERT_FALSE(f->DataSetFiltro->ProviderName().isEmpty());
    const int antesFim = Liberacoes(standins->Recebidos());
    delete form;
    form = nullptr;
    EXPECT_EQ(Liberacoes(standins->Recebidos()) - antesFim, 1);
    // The working dataset's provider was not the one released.
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 9);
}

TEST_F(FiltroManutencao, AFilterWithoutKeyFieldsCannotBeSynchronised) {
    TFormCidades* f = Abre();
    Condicao(2);
    Procura(QStringLiteral("são"));
    ASSERT_EQ(f->Pc_Grid->ActivePage(), f->Ts_Filtro);
    ASSERT_FALSE(CodigosNaGrade().isEmpty());
    f->DataSetFiltro->SetPkFields(String());
    ClicaAba(f->Ts_Grid);
    ASSERT_EQ(Excecoes.size(), 1);
    EXPECT_EQ(Excecoes[0], QStringLiteral("Não está definida a propriedade PKFields da tabela GLO_CIDADE. "));
    // The filter page stays.
    EXPECT_EQ(f->Pc_Grid->ActivePage(), f->Ts_Filtro);
    EXPECT_EQ(qobject_cast<QTabWidget*>(f->Pc_Grid->Handle())->currentIndex(), 1);
}

TEST_F(FiltroManutencao, TheChoicesStoredAtCloseAreOfferedByTheNextForm) {
    TOxClientDataSet* ds = Compartilhado();
    TFormCidades* f = Abre();
    // "UF" and "Diferente de", chosen with the keyboard.
    f->Cb_Procurar->SetFocus();
    QApplication::processEvents();
    Tecla(f, Qt::Key_End);
    ASSERT_EQ(f->Cb_Procurar->Text(), QStringLiteral("UF"));
    EXPECT_TRUE(f->Ed_Procurar->Visible());
    Condicao(7);
    CliqueJanela(f->Bo_Fechar);
    EXPECT_FALSE(f->Handle()->isVisible());
    delete form;
    form = nullptr;
    EXPECT_EQ(ds->LinhaPesquisa, 2);
    EXPECT_EQ(ds->FiltroPesquisa, 7);
    TFormCidades* g = Abre();
    EXPECT_EQ(g->Cb_Procurar->Text(), QStringLiteral("UF"));
    EXPECT_EQ(g->Cb_Tipo->Text(), QStringLiteral("Diferente de"));
}

TEST_F(FiltroManutencao, TheCompoundDialogGivesOneHistoryLinePerCondition) {
    TFormCidades* f = Abre();
    ASSERT_TRUE(f->Ed_Procurar->Text().isEmpty());
    bool visto = false;
    QuandoAbrir<TFormProcurarManutencao> espera([&](TFormProcurarManutencao* d) {
        visto = true;
        auto escolhe = [&](const QString& P, int descidas, const QString& valor) {
            auto* cb = d->Find<TOxDBComboBox>(QStringLiteral("Cb_") + P);
            cb->SetFocus();
            QApplication::processEvents();
            for (int i = 0; i < descidas; ++i) Tecla(d, Qt::Key_Down);
            auto* e = d->Find<ToxEdit>(QStringLiteral("EdI_") + P);
            e->SetFocus();
            QApplication::processEvents();
            Digita(d, valor);
        };
        escolhe(QStringLiteral("CID_ST_NOME"), 3, QStringLiteral("são"));  // "que Contenha"
        escolhe(QStringLiteral("UF_ST_SIGLA"), 2, QStringLiteral("sc"));   // "Igual a"
        CliqueJanela(d->Bo_OK);
    });
    CliqueJanela(f->Sb_Procurar);
    ASSERT_TRUE(visto);
    EXPECT_TRUE(Excecoes.isEmpty()) << Excecoes.join('\n').toStdString();
    EXPECT_EQ(f->CondicoesFiltro->Count(), 2);
    EXPECT_EQ(f->LinhasHistorico(), (QStringList{QStringLiteral("Cidade que Contenha 'são' E"),
                                                 QStringLiteral("UF Igual a 'sc'")}));
    const QStringList esperado =
        Codigos(banco, Contem + QStringLiteral(" AND UPPER(UF_ST_SIGLA) = ?"), {QStringLiteral("SÃO"), QStringLiteral("SC")});
    EXPECT_EQ(esperado, QStringList{QStringLiteral("10")});
    EXPECT_EQ(CodigosNaGrade(), esperado);
    // Undoing the first line takes its condition with it.
    f->RemoveCondicoes({QStringLiteral("0")});
    EXPECT_EQ(f->LinhasHistorico(), QStringList{QStringLiteral("UF Igual a 'sc'")});
    EXPECT_EQ(f->CondicoesFiltro->ToStringList(), QStringList{QStringLiteral(" UPPER(UF_ST_SIGLA) = :UF_ST_SIGLA")});
    QStringList grade = CodigosNaGrade();
    QStringList sc =
        Codigos(banco, QStringLiteral("SELECT CID_IN_CODIGO FROM OXGLO.GLO_CIDADE WHERE UPPER(UF_ST_SIGLA) = ?"), {"SC"});
    std::sort(grade.begin(), grade.end());
    std::sort(sc.begin(), sc.end());
    EXPECT_EQ(sc.size(), 3);
    EXPECT_EQ(grade, sc);
}

TEST_F(FiltroManutencao, EditingOnTheFilterPageSavesThatRowAndRefreshesTheFilter) {
    TFormCidades* f = Abre();
    Condicao(2);
    Procura(QStringLiteral("são"));
    ASSERT_TRUE(f->DataSetFiltro->Locate(QStringLiteral("CID_IN_CODIGO"), 12));
    CliqueJanela(f->Bo_Propriedades);
    EXPECT_EQ(f->Operacao, 1);
    EXPECT_EQ(f->Pc_Grid->ActivePage(), f->Ts_Filtro);
    ASSERT_EQ(f->CL_Cidade_->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 12);
    // Where a concrete window's dialog edits the row.
    f->CL_Cidade_->Edit();
    f->CL_Cidade_->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("ASSÃO D'ÁGUA"));
    f->CL_Cidade_->Post();
    ASSERT_TRUE(f->Grava());
    EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME FROM OXGLO.GLO_CIDADE "
                                                  "WHERE CID_IN_CODIGO IN (10, 12) ORDER BY 1")),
              (QStringList{QStringLiteral("10|SÃO JOSÉ D'OESTE"), QStringLiteral("12|ASSÃO D'ÁGUA")}));
    EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_CIDADE")), QStringList{QStringLiteral("9")});
    // The filter's row shows the saved value, with nothing left to send.
    EXPECT_EQ(f->DataSetFiltro->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 12);
    EXPECT_EQ(f->DataSetFiltro->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString(), QStringLiteral("ASSÃO D'ÁGUA"));
    EXPECT_EQ(f->DataSetFiltro->ChangeCount(), 0);
    // Back on the table: every row again.
    ClicaAba(f->Ts_Grid);
    EXPECT_TRUE(Excecoes.isEmpty()) << Excecoes.join('\n').toStdString();
    EXPECT_EQ(f->CL_Cidade_->RecordCount(), 9);
}

TEST_F(FiltroManutencao, EnteringTheZoomPanelDisablesInsertEditAndDelete) {
    TFormCidades* f = Abre();
    auto* detalhe = new ToxEdit(f);
    detalhe->SetParent(f->Pn_Zoom);
    detalhe->SetBounds(8, 8, 120, 21);
    f->Sb_Zoom->SetVisible(true);
    CliqueJanela(f->Sb_Zoom);
    ASSERT_TRUE(f->Pn_Zoom->Visible());
    struct Caso {
        ui::TWinControl* alvo;
        bool habilitados;
    };
    for (const Caso& c : {Caso{detalhe, false}, Caso{f->Ed_Procurar, true}}) {
        CliqueJanela(c.alvo);
        for (ui::TControl* b : std::initializer_list<ui::TControl*>{f->Bo_Adicionar, f->Bo_Remover, f->Bo_Propriedades})
            EXPECT_EQ(b->Enabled(), c.habilitados) << b->Name().toStdString();
        for (ui::TMenuItem* m : {f->mi_Inserir, f->mi_Editar, f->mi_Apagar}) EXPECT_EQ(m->Enabled, c.habilitados);
    }
    // The search popup of the concrete windows.
    ASSERT_EQ(f->MnPop_Procurar->ItemCount(), 2);
    EXPECT_EQ(f->MnPop_Procurar->Items(0)->Caption, QStringLiteral("&Código"));
    EXPECT_EQ(f->MnPop_Procurar->Items(1)->Caption, QStringLiteral("&Nome"));
}

TEST_F(FiltroManutencao, DeletingOnTheFilterPageDeletesThatRowOnly) {
    TFormCidades* f = Abre();
    Condicao(2);
    Procura(QStringLiteral("são"));
    ASSERT_TRUE(f->DataSetFiltro->Locate(QStringLiteral("CID_IN_CODIGO"), 12));
    caixa.Textos.clear();
    CliqueJanela(f->Bo_Remover);
    EXPECT_TRUE(Excecoes.isEmpty()) << Excecoes.join('\n').toStdString();
    EXPECT_EQ(caixa.Textos, std::vector<String>{QStringLiteral("Confirma a Exclusão deste Registro?")});
    EXPECT_EQ(f->Operacao, 1);
    EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT CID_IN_CODIGO FROM OXGLO.GLO_CIDADE ORDER BY 1")),
              (QStringList{"1", "2", "3", "10", "11", "13", "14", "15"}));
    // The filter is read again without the row; the working dataset holds the whole table.
    EXPECT_EQ(CodigosNaGrade(), QStringList{QStringLiteral("10")});
    EXPECT_EQ(f->CL_Cidade_->RecordCount(), 8);
}

TEST_F(FiltroManutencao, ASecondSearchKeepsUnsavedChangesOfTheWorkingRows) {
    TFormCidades* f = Abre();
    EditaNaTabelaEProcuraDeNovo(f);
    EXPECT_TRUE(Excecoes.isEmpty()) << Excecoes.join('\n').toStdString();
    EXPECT_EQ(f->Pc_Grid->ActivePage(), f->Ts_Filtro);
    EXPECT_GT(f->CL_Cidade_->ChangeCount(), 0);
    ASSERT_TRUE(f->Grava());
    EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 3")),
              QStringList{QStringLiteral("Campinas d'Oeste")});
}

// The search bar's number edit, built with the window, takes the decimal comma
// of the data-aware edits and no calculator button: the rows found are those
// SQLite holds with the value typed.
TEST_F(FiltroManutencao, TheNumberSearchFindsTheValueTypedWithADecimalComma) {
    for (const char* sql :
         {"INSERT INTO main.DICIONARIO (OWNER, TABELA, CAMPO, ROTULO, PROTEGIDO, HABILITADO) VALUES "
          "('OXGLO', 'GLO_CIDADE', 'CID_RE_ALIQUOTA', 'Alíquota', 'N', 'S')",
          "UPDATE OXGLO.GLO_CIDADE SET CID_RE_ALIQUOTA = 5 WHERE CID_IN_CODIGO IN (11, 13)",
          "UPDATE OXGLO.GLO_CIDADE SET CID_RE_ALIQUOTA = 500 WHERE CID_IN_CODIGO = 14",
          "UPDATE OXGLO.GLO_CIDADE SET CID_RE_ALIQUOTA = 1234.56 WHERE CID_IN_CODIGO = 12",
          "UPDATE OXGLO.GLO_CIDADE SET CID_RE_ALIQUOTA = 123.456 WHERE CID_IN_CODIGO = 15"})
        ASSERT_EQ(standins->Comando(QStringLiteral("sql ") + QString::fromUtf8(sql)), QStringLiteral("FEITO"));
    struct Caso {
        const char* Digitado;
        const char* Mostrado;
        const char* Valor;  // as SQLite reads it
    };
    for (const Caso& c : {Caso{"5", "5,00", "5"}, Caso{"1234,56", "1.234,56", "1234.56"}}) {
        SCOPED_TRACE(c.Digitado);
        TFormCidades* f = Abre();
        // "Alíquota" comes first by label.
        f->Cb_Procurar->SetFocus();
        QApplication::processEvents();
        Tecla(f, Qt::Key_Home);
        ASSERT_EQ(f->Cb_Procurar->Text(), QStringLiteral("Alíquota"));
        ASSERT_TRUE(f->Ed_ProcurarFloat->Visible());
        EXPECT_FALSE(f->Ed_ProcurarFloat->ButtonVisible());
        Condicao(1);  // "Igual a"
        f->Ed_ProcurarFloat->SetFocus();
        QApplication::processEvents();
        Digita(f, QString::fromUtf8(c.Digitado));
        EXPECT_EQ(f->Ed_ProcurarFloat->Text(), QString::fromUtf8(c.Mostrado));
        Tecla(f, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        EXPECT_TRUE(Excecoes.isEmpty()) << Excecoes.join('\n').toStdString();
        const QStringList esperado = Codigos(
            banco, QStringLiteral("SELECT CID_IN_CODIGO FROM OXGLO.GLO_CIDADE WHERE CID_RE_ALIQUOTA = ? ORDER BY 1"),
            {QString::fromUtf8(c.Valor)});
        ASSERT_FALSE(esperado.isEmpty());
        QStringList visto = CodigosNaGrade();
        std::sort(visto.begin(), visto.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        EXPECT_EQ(visto, esperado);
        delete form;
        form = nullptr;
    }
}

// A row edited on the filter page and not yet saved: going back to the table
// asks, as closing does. Yes saves it, No drops it, Cancel stays on the filter
// page with the change still there to save.
TEST_F(FiltroManutencao, LeavingTheFilterPageWithAnUnsavedEditAsksFirst) {
    const QString pergunta = QStringLiteral("Grava as alterações efetuadas?");
    struct Caso {
        int Resposta;
        const char* NoBanco;  // the name SQLite holds for city 12 in the end
        bool NaTabela;
    };
    for (const Caso& c : {Caso{ui::mrYes, "ASSÃO D'ÁGUA", true}, Caso{ui::mrNo, "ASSÃO", true},
                          Caso{ui::mrCancel, "ASSÃO D'ÁGUA", false}}) {
        SCOPED_TRACE(c.Resposta);
        ASSERT_EQ(standins->Comando(QStringLiteral("sql UPDATE OXGLO.GLO_CIDADE SET CID_ST_NOME = 'ASSÃO' WHERE CID_IN_CODIGO = 12")),
                  QStringLiteral("FEITO"));
        TFormCidades* f = Abre();
        Condicao(2);
        Procura(QStringLiteral("são"));
        ASSERT_TRUE(f->DataSetFiltro->Locate(QStringLiteral("CID_IN_CODIGO"), 12));
        CliqueJanela(f->Bo_Propriedades);
        ASSERT_EQ(f->CL_Cidade_->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 12);
        // Where a concrete window's dialog edits the row.
        f->CL_Cidade_->Edit();
        f->CL_Cidade_->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("ASSÃO D'ÁGUA"));
        f->CL_Cidade_->Post();
        caixa.Textos.clear();
        caixa.Respostas = {c.Resposta};
        ClicaAba(f->Ts_Grid);
        EXPECT_EQ(caixa.Textos, std::vector<String>{pergunta});
        EXPECT_EQ(f->Pc_Grid->ActivePage() == f->Ts_Grid, c.NaTabela);
        if (!c.NaTabela) {
            EXPECT_GT(f->CL_Cidade_->ChangeCount(), 0);
            ASSERT_TRUE(f->Grava());
        }
        EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 12")),
                  QStringList{QString::fromUtf8(c.NoBanco)});
        EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_CIDADE")), QStringList{"9"});
        delete form;
        form = nullptr;
    }
}

// A row edited on the table and kept across a new search: editing on the
// filter page asks before the filter's rows take the working rows' place.
TEST_F(FiltroManutencao, EditingOnTheFilterPageOverAnUnsavedTableEditAsksFirst) {
    TFormCidades* f = Abre();
    EditaNaTabelaEProcuraDeNovo(f);
    ASSERT_EQ(f->Pc_Grid->ActivePage(), f->Ts_Filtro);
    ASSERT_GT(f->CL_Cidade_->ChangeCount(), 0);
    caixa.Textos.clear();
    caixa.Respostas = {ui::mrYes};
    CliqueJanela(f->Bo_Propriedades);
    EXPECT_TRUE(Excecoes.isEmpty()) << Excecoes.join('\n').toStdString();
    EXPECT_EQ(caixa.Textos, std::vector<String>{QStringLiteral("Grava as alterações efetuadas?")});
    EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 3")),
              QStringList{QStringLiteral("Campinas d'Oeste")});
    // The filter's row is the one being edited now.
    EXPECT_EQ(f->Operacao, 1);
    EXPECT_EQ(f->CL_Cidade_->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(),
              f->DataSetFiltro->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger());
}

// Campinas renamed on the table and left (posted), then a search that finds
// nothing: going back to the table reads the working rows again, so it asks
// first. Yes saves the name, No drops it, Cancel stays on the filter page with
// the change still there to save.
TEST_F(FiltroManutencao, BackFromASearchThatFoundNothingAsksBeforeDroppingAnEdit) {
    struct Caso {
        int Resposta;
        const char* NoBanco;  // the name SQLite holds for city 3 in the end
        bool NaTabela;
    };
    for (const Caso& c : {Caso{ui::mrYes, "Campinas d'Oeste", true}, Caso{ui::mrNo, "Campinas", true},
                          Caso{ui::mrCancel, "Campinas d'Oeste", false}}) {
        SCOPED_TRACE(c.Resposta);
        ASSERT_EQ(standins->Comando(QStringLiteral("sql UPDATE OXGLO.GLO_CIDADE SET CID_ST_NOME = 'Campinas' WHERE CID_IN_CODIGO = 3")),
                  QStringLiteral("FEITO"));
        TFormCidades* f = Abre();
        ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 3));
        f->CL_Cidade_->Edit();
        f->CL_Cidade_->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Campinas d'Oeste"));
        f->CL_Cidade_->Post();
        Condicao(2);
        Procura(QStringLiteral("nenhuma cidade assim"));
        ASSERT_EQ(f->Pc_Grid->ActivePage(), f->Ts_Filtro);
        ASSERT_TRUE(CodigosNaGrade().isEmpty());
        caixa.Textos.clear();
        caixa.Respostas = {c.Resposta};
        ClicaAba(f->Ts_Grid);
        EXPECT_EQ(caixa.Textos, std::vector<String>{QStringLiteral("Grava as alterações efetuadas?")});
        EXPECT_EQ(f->Pc_Grid->ActivePage() == f->Ts_Grid, c.NaTabela);
        if (!c.NaTabela) {
            EXPECT_GT(f->CL_Cidade_->ChangeCount(), 0);
            ASSERT_TRUE(f->Grava());
        }
        EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 3")),
                  QStringList{QString::fromUtf8(c.NoBanco)});
        delete form;
        form = nullptr;
    }
}

// "code|name" of every city SQLite holds, in code order.
QStringList Cidades(const QString& banco) {
    return LinhasNoBanco(banco, QStringLiteral("SELECT CID_IN_CODIGO || '|' || CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"));
}

// Joinville renamed on the table (posted), then "Apagar" on Sao Carlos, whose
// save never reaches the server: the outcome is unknown and the message says
// the changes stay pending. They do, both, and the next save stores them.
TEST_F(FiltroManutencao, ApagarAfterAnUnknownOutcomeKeepsThePendingEdit) {
    TFormCidades* f = Abre();
    const QStringList antes = Cidades(banco);
    ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 2));
    f->CL_Cidade_->Edit();
    f->CL_Cidade_->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Joinville – Norte"));
    f->CL_Cidade_->Post();
    ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 13));
    ASSERT_EQ(standins->Comando(QStringLiteral("derruba AS_ApplyUpdates antes")), QStringLiteral("FEITO"));
    caixa.Textos.clear();
    CliqueJanela(f->Bo_Remover);
    ASSERT_EQ(Excecoes.size(), 1);
    EXPECT_TRUE(Excecoes[0].contains(QStringLiteral("não foi possível confirmar"))) << Excecoes[0].toStdString();
    EXPECT_EQ(Cidades(banco), antes);
    EXPECT_EQ(f->CL_Cidade_->ChangeCount(), 2);
    ASSERT_TRUE(f->Grava());
    QStringList depois = antes;
    depois.replace(1, QStringLiteral("2|Joinville – Norte"));
    depois.removeAll(QStringLiteral("13|Sao Carlos"));
    EXPECT_EQ(Cidades(banco), depois);
}

// After the server forgot its providers (as a restart does) a save is refused
// with "Provedor não encontrado" (the stand-ins' wording) or "Provider ... not
// found" (a server that answers in English): it never ran, so it goes once
// more through a new provider, by the form's save and by the dataset's own.
TEST_F(FiltroManutencao, AfterTheServerForgetsItsProvidersASaveGoesThroughANewOne) {
    for (const bool ingles : {false, true})
    for (const bool peloForm : {true, false}) {
        SCOPED_TRACE(peloForm ? "form" : "dataset");
        SCOPED_TRACE(ingles ? "in English" : "in Portuguese");
        TFormCidades* f = Abre();
        const QString nome = QStringLiteral("Joinville do %1 %2")
                                 .arg(QLatin1String(peloForm ? "Form" : "Conjunto"), QLatin1String(ingles ? "en" : "pt"));
        ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 2));
        f->CL_Cidade_->Edit();
        f->CL_Cidade_->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(nome);
        f->CL_Cidade_->Post();
        ASSERT_EQ(standins->Comando(ingles ? QStringLiteral("falha AS_ApplyUpdates EROException|Provider %1 not found")
                                                 .arg(f->CL_Cidade_->ProviderName())
                                           : QStringLiteral("esquece")),
                  QStringLiteral("FEITO"));
        if (peloForm) EXPECT_TRUE(f->Grava());
        else EXPECT_EQ(f->CL_Cidade_->ApplyUpdates(0), 0);
        EXPECT_EQ(f->CL_Cidade_->ChangeCount(), 0);
        EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2")),
                  QStringList{nome});
        delete form;
        form = nullptr;
    }
}

// Sao Carlos deleted and entered again under the same code in one save: the
// deletion reaches the server first, by either save. A code that is taken
// says why it was refused, not only an error number.
TEST_F(FiltroManutencao, ACodeDeletedAndEnteredAgainInOneSaveIsStored) {
    for (const bool peloForm : {true, false}) {
        SCOPED_TRACE(peloForm ? "form" : "dataset");
        TFormCidades* f = Abre();
        const QString nome = peloForm ? QStringLiteral("São Carlos (form)") : QStringLiteral("São Carlos (conjunto)");
        ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 13));
        f->CL_Cidade_->Delete();
        f->CL_Cidade_->Append();
        f->CL_Cidade_->FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetAsInteger(13);
        f->CL_Cidade_->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(nome);
        f->CL_Cidade_->FieldByName(QStringLiteral("UF_ST_SIGLA"))->SetAsString(QStringLiteral("SP"));
        f->CL_Cidade_->Post();
        if (peloForm) EXPECT_TRUE(f->Grava());
        else EXPECT_EQ(f->CL_Cidade_->ApplyUpdates(0), 0);
        EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 13")),
                  QStringList{nome});
        delete form;
        form = nullptr;
    }
    // Code 2 entered while Joinville holds it.
    TFormCidades* f = Abre();
    f->CL_Cidade_->Append();
    f->CL_Cidade_->FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetAsInteger(2);
    f->CL_Cidade_->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Outra"));
    f->CL_Cidade_->FieldByName(QStringLiteral("UF_ST_SIGLA"))->SetAsString(QStringLiteral("SC"));
    f->CL_Cidade_->Post();
    try {
        f->CL_Cidade_->ApplyUpdates(0);
        ADD_FAILURE() << "a taken code was stored";
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("UNIQUE constraint failed"))) << e.Message.toStdString();
    }
    EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2")),
              QStringList{QStringLiteral("Joinville")});
}

}  // namespace
