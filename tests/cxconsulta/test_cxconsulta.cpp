// The lookups' search window: the positioning condition for each kind of
// column, the synthetic rows' filter, and the list narrowing against the
// stand-ins program over TCP as the operator types.
#include "framework/forms/uFormCxConsulta.h"
#include "framework/forms/uFormPadraoCxGrid.h"
#include "tests/dm_geral/ServidorGeral.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

using rtl::String;

namespace {

struct CasoCondicao {
    const char* nome;
    data::TFieldType tipo;
    const char* itens;  // display items, "label\tvalue" lines joined by '|'
    const char* texto;
    bool aplica;
    const char* condicao;
};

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
    if (!t || !g->ActiveView()) return {QStringLiteral("no window")};
    std::vector<int> posicoes;
    for (const QString& campo : campos) {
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
                celulas << (v.isEmpty() ? QStringLiteral("<null>") : v);
            }
            r << celulas.join(QLatin1Char('|'));
        }
    };
    percorre(QModelIndex());
    return r;
}

}  // namespace

TEST(PosicionamentoConsulta, ConditionForEachKindOfColumn) {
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
    classes::TComponent dono;
    for (const CasoCondicao& c : casos) {
        data::TField* f = campo(&dono, c.tipo, QString::fromUtf8(c.nome));
        if (*c.itens) {
            rtl::TStringList itens;
            for (const QString& l : QString::fromUtf8(c.itens).split(QLatin1Char('|'))) itens.Add(l);
            dynamic_cast<TOxCampo*>(f)->SetDisplayItems(itens);
        }
        const TCondicaoPosiciona r = MontaCondicaoPosiciona(f, QString::fromUtf8(c.texto));
        EXPECT_EQ(r.Aplica, c.aplica) << c.nome << " " << c.texto;
        if (c.aplica) EXPECT_EQ(r.W, QString::fromUtf8(c.condicao)) << c.nome << " " << c.texto;
    }
}

TEST(PosicionamentoConsulta, TableSourcePrefixesTheColumn) {
    classes::TComponent dono;
    auto* f = new TOxStringField(&dono);
    f->SetFieldName(QStringLiteral("CID_ST_NOME"));
    f->TableSource = QStringLiteral("C");
    const TCondicaoPosiciona r = MontaCondicaoPosiciona(f, QStringLiteral("CU"));
    EXPECT_EQ(r.W, QStringLiteral("UPPER(C.CID_ST_NOME) LIKE 'CU%'"));
    EXPECT_EQ(r.R, QStringLiteral("C.CID_ST_NOME"));
}

TEST(FiltroSinteticoConsulta, ShownAndHiddenSyntheticRows) {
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

class CxConsultaServidor : public ServidorGeral {
protected:
    void SetUp() override {
        ServidorGeral::SetUp();
        ModoSemInterface = false;
        Inicia();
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
        delete form;
        DataSetConsultaPedido = nullptr;
        FieldSintetico.clear();
        ValueSintetico.clear();
        dono.reset();
        DM_Geral = nullptr;
        ServidorGeral::TearDown();
    }
    void Mostra() {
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
    QTest::keyClicks(ed, QStringLiteral("jo"));
    EXPECT_EQ(form->Ed_Posiciona->Text(), QStringLiteral("JO"));
    EXPECT_TRUE(form->oxTimer1->Enabled());
    form->oxTimer1->OnTimer(form->oxTimer1);  // the 1.5 s pause after the last key
    EXPECT_EQ(Nomes(), LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE "
                                                           "WHERE UPPER(CID_ST_NOME) LIKE 'JO%' ORDER BY CID_ST_NOME")));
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

namespace {

// A maintenance window over the cities, its grid in grid mode or in full mode.
class TFormCidadesGrade : public TFormPadraoCxGrid {
public:
    // The mode and packet size of the next window made.
    static inline bool Totalizador = false;
    static inline int Pacote = -1;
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
    for (int i = 4; i <= 9; ++i)
        ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES (%1, 'Cidade %1', 'PR', NULL)").arg(i)),
                  QStringLiteral("FEITO"));
    const QStringList todas = LinhasNoBanco(
        banco, QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"));
    ASSERT_EQ(todas.size(), 9);
    const QStringList campos{QStringLiteral("CID_IN_CODIGO"), QStringLiteral("CID_ST_NOME")};
    // Packets of four rows.
    const uint16_t pacote = TamanhoPacote;
    TamanhoPacote = 4;
    struct Volta {
        uint16_t p;
        ~Volta() { TamanhoPacote = p; }
    } volta{pacote};
    for (bool totalizador : {false, true}) {
        SCOPED_TRACE(totalizador ? "full mode" : "grid mode");
        TFormCidadesGrade::Totalizador = totalizador;
        TFormCidadesGrade::Pacote = 4;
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

TEST_F(CxConsultaServidor, BarredSyntheticRowBeepsAndStaysOpen) {
    FieldSintetico = QStringLiteral("UF_ST_SIGLA");
    ValueSintetico = QStringLiteral("SC");
    ExibirSintetico = true;
    SelecionaSintetico = false;
    Mostra();
    ASSERT_TRUE(cds->Locate(QStringLiteral("UF_ST_SIGLA"), QStringLiteral("SC"), {}));
    EXPECT_FALSE(form->Bo_Propriedades->Enabled());
    form->ExecutaAcaoTecla(1);
    EXPECT_EQ(form->Avisos, 1);
    EXPECT_EQ(form->ModalResult(), ui::mrNone);
    ASSERT_TRUE(cds->Locate(QStringLiteral("UF_ST_SIGLA"), QStringLiteral("PR"), {}));
    EXPECT_TRUE(form->Bo_Propriedades->Enabled());
    form->ExecutaAcaoTecla(1);
    EXPECT_EQ(form->ModalResult(), ui::mrOk);
}

TEST_F(CxConsultaServidor, EverySixthWheelNotificationMovesOneRecord) {
    Mostra();
    cds->First();
    for (int i = 0; i < 5; ++i) form->FormMouseWheelDown();
    EXPECT_EQ(cds->RecNo(), 1);
    form->FormMouseWheelDown();
    EXPECT_EQ(cds->RecNo(), 2);
    for (int i = 0; i < 6; ++i) form->FormMouseWheelUp();
    EXPECT_EQ(cds->RecNo(), 1);
}

TEST_F(CxConsultaServidor, ClosingReleasesTheRequestedProvider) {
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
    dono.reset();
    const QStringList pedidos = Pedidos();
    // The provider asked by name at show is released once, after the rows were read.
    const int pedido = pedidos.indexOf(QRegularExpression(QStringLiteral(".*AS_DataRequest 9$")));
    const int leitura = pedidos.indexOf(QRegularExpression(QStringLiteral(".*AS_GetRecords ") + QRegularExpression::escape(entregue)));
    const QStringList liberacoes = pedidos.filter(QRegularExpression(QStringLiteral("AS_DataRequest 10$")));
    EXPECT_EQ(liberacoes.size(), 1) << pedidos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pedido >= 0 && pedido < leitura && leitura < pedidos.indexOf(liberacoes.value(0)));
}
