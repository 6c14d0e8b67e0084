// The lookups' search window: the positioning condition for each kind of
// column, the synthetic rows' filter, and the list narrowing against the
// stand-ins program over TCP as the operator types.
#include "framework/forms/uFormCxConsulta.h"
#include "tests/dm_geral/ServidorGeral.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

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
