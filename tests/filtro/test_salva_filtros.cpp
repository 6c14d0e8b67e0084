// Saved filter sets against the stand-ins program over TCP: what reaches
// OXGLO.GLO_CONFIG is read straight from its SQLite file and parsed with Qt's
// XML reader, not through the configuration store.
#include "framework/controls/cOxDataControls.h"
#include "framework/controls/cOxStandard.h"
#include "framework/forms/uFormSalvaFiltros.h"
#include "framework/services/cOxConfig.h"
#include "tests/dm_geral/ServidorGeral.h"
#include "ui/MoreStdCtrls.h"

#include <QXmlStreamReader>

namespace {

// One stored set: its title and its elements in order, "name=value".
struct Conjunto {
    QString Titulo;
    QStringList Valores;
    bool operator==(const Conjunto&) const = default;
};

void PrintTo(const Conjunto& c, std::ostream* os) {
    *os << "[" << c.Titulo.toStdString() << ": " << c.Valores.join(QStringLiteral(", ")).toStdString() << "]";
}

std::vector<Conjunto> LeDocumento(const QString& xml) {
    std::vector<Conjunto> saida;
    QXmlStreamReader r(xml);
    QStringList caminho;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            caminho << r.name().toString();
            if (caminho == QStringList{"DOCUMENT", "FILTROS", "FILTRO"}) saida.push_back({});
            if (caminho.size() == 4) {
                const QString nome = r.name().toString();
                const QString texto = r.readElementText();
                caminho.removeLast();
                if (nome == QLatin1String("TITULO")) saida.back().Titulo = texto;
                else saida.back().Valores << nome + QLatin1Char('=') + texto;
            }
        } else if (r.isEndElement()) {
            caminho.removeLast();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << "\n" << xml.toStdString();
    return saida;
}

// The framework's message box, answering from a queue (Cancel when empty).
class CaixaRoteirizada : public IExibidorMensagens {
public:
    std::vector<QString> Mostradas;
    std::deque<int> Respostas;
    int ExibeMessageDlg(const rtl::String& Msg, uint8_t, const TBotoesMsg&, int, int, int, bool) override {
        Mostradas.push_back(Msg);
        if (Respostas.empty()) return ui::mrCancel;
        const int r = Respostas.front();
        Respostas.pop_front();
        return r;
    }
};

class SalvaFiltros : public ServidorGeral {
protected:
    void SetUp() override {
        ServidorGeral::SetUp();
        Inicia();
        SetExibidorMensagens(&caixa);
        if (!OxConfig) OxConfig = new TOxConfig(nullptr);
        OxConfig->UsuarioConfig = UsuarioLogado;
        form = std::make_unique<ui::TForm>(nullptr);
        form->SetName(QStringLiteral("FormPedidos"));
        painel = new ToxPanel(form.get());
        painel->SetParent(form.get());
        painel->SetName(QStringLiteral("Pn_Campos"));
        grupo = new ToxPanel(form.get());  // controls inside a nested panel count too
        grupo->SetParent(painel);
        grupo->SetName(QStringLiteral("Pn_Grupo"));
        nome = cria<ToxEdit>("Ed_Nome", painel);
        vazio = cria<ToxEdit>("Ed_Vazio", painel);
        ativo = cria<ui::TCheckBox>("Ck_Ativo", grupo);
        inativo = cria<ui::TCheckBox>("Ck_Inativo", grupo);
        valor = cria<TOxDBNumEdit>("Ne_Valor", grupo);
        cidade = cria<ToxEdit>("Ed_Cidade", grupo);

        // A combo bound to the organisation of a record being edited.
        pedido = std::make_unique<TOxClientDataSet>();
        pedido->FieldDefs().Add(QStringLiteral("ORG_IN_CODIGO"), data::ftInteger);
        pedido->CreateDataSet();
        pedido->Append();
        fonte = std::make_unique<data::TDataSource>();
        fonte->SetDataSet(pedido.get());
        org = cria<TOxDBComboBox>("Cb_Org", painel);
        org->Items = QStringList{QStringLiteral("Matriz\t10"), QStringLiteral("Filial Sul\t11")};
        org->MapList = true;
        org->SetDataSource(fonte.get());
        org->SetDataField(QStringLiteral("ORG_IN_CODIGO"));
    }
    void TearDown() override {
        form.reset();
        fonte.reset();
        pedido.reset();
        delete OxConfig;
        OxConfig = nullptr;
        SetExibidorMensagens(nullptr);
        ServidorGeral::TearDown();
    }

    template <class C>
    C* cria(const char* nomeControle, ui::TWinControl* pai) {
        auto* c = new C(form.get());
        c->SetName(QString::fromLatin1(nomeControle));
        c->SetParent(pai);
        return c;
    }

    std::unique_ptr<TSalvaFiltros> novoQuadro() {
        auto q = std::make_unique<TSalvaFiltros>(form.get());
        q->Inicia(painel);
        return q;
    }

    QStringList Itens(TSalvaFiltros& q) { return q.Cb_Filtros->Items(); }

    // The user's stored document, read from the stand-in's file.
    std::vector<Conjunto> Guardado() {
        const QStringList linhas = LinhasNoBanco(
            banco, QStringLiteral("SELECT CAST(CON_BL_CONFIG AS TEXT) FROM OXGLO.GLO_CONFIG WHERE GRU_IN_CODIGO = 7 "
                                  "AND CON_ST_NOME = 'FILTRO_FORMPEDIDOS'"));
        if (linhas.size() != 1) {
            ADD_FAILURE() << "rows: " << linhas.join('\n').toStdString();
            return {};
        }
        return LeDocumento(linhas.first());
    }

    std::unique_ptr<ui::TForm> form;
    ToxPanel* painel = nullptr;
    ToxPanel* grupo = nullptr;
    ToxEdit *nome = nullptr, *vazio = nullptr, *cidade = nullptr;
    ui::TCheckBox *ativo = nullptr, *inativo = nullptr;
    TOxDBNumEdit* valor = nullptr;
    TOxDBComboBox* org = nullptr;
    std::unique_ptr<TOxClientDataSet> pedido;
    std::unique_ptr<data::TDataSource> fonte;
    CaixaRoteirizada caixa;
    std::vector<QString>& mensagens = caixa.Mostradas;
    std::deque<int>& respostas = caixa.Respostas;
};

TEST_F(SalvaFiltros, ConfirmingStoresTheFilledControlsAsTheLastFilterAndANewFrameReadsThemBack) {
    auto q = novoQuadro();
    EXPECT_EQ(Itens(*q), QStringList{QStringLiteral("Último Filtro")});
    EXPECT_TRUE(LinhasNoBanco(banco, QStringLiteral("SELECT 1 FROM OXGLO.GLO_CONFIG WHERE CON_ST_NOME LIKE 'FILTRO%'"))
                    .isEmpty());

    nome->SetText(QStringLiteral("José d'Ávila & <Filhos> 北京"));
    ativo->SetChecked(true);
    inativo->SetChecked(false);  // not written
    valor->SetValue(0);          // not written
    cidade->SetText(QStringLiteral("Recife"));
    org->SetText(QStringLiteral("Matriz"));  // organisation combos are never written
    q->SalvaUltimoFiltro();

    // The nested panel stands first among its parent's controls, so its own come first.
    const std::vector<Conjunto> esperado = {
        {QStringLiteral("Último Filtro"),
         {QStringLiteral("Ck_Ativo=True"), QStringLiteral("Ed_Cidade=Recife"),
          QStringLiteral("Ed_Nome=José d'Ávila & <Filhos> 北京")}}};
    EXPECT_EQ(Guardado(), esperado);

    // Another frame, as the next opening of the dialog: values come back,
    // the unchecked box stays unchecked, the stale text is cleared.
    q.reset();
    nome->SetText(QString());
    ativo->SetChecked(false);
    inativo->SetChecked(true);
    cidade->SetText(QStringLiteral("outra"));
    vazio->SetText(QStringLiteral("antigo"));
    auto q2 = novoQuadro();
    EXPECT_EQ(nome->Text(), QStringLiteral("José d'Ávila & <Filhos> 北京"));
    EXPECT_TRUE(ativo->Checked());
    EXPECT_FALSE(inativo->Checked());
    EXPECT_EQ(cidade->Text(), QStringLiteral("Recife"));
    EXPECT_EQ(vazio->Text(), QString());
    // The organisation (not consolidating) shows no item after clearing and restoring alike.
    EXPECT_EQ(org->Text(), QString());

    form->SetBounds(0, 0, 540, 200);
    q2->SetParent(form.get());
    q2->SetAlign(ui::alTop);
    if (const QString png = qEnvironmentVariable("SALVA_FILTROS_PNG"); !png.isEmpty()) form->RenderToImage().save(png);
}

TEST_F(SalvaFiltros, NamedSetsAreSavedOnceChosenAndDeletedOnlyWhenConfirmed) {
    auto q = novoQuadro();
    // Cancelling the name asks and does nothing more.
    q->Bo_NovoFiltro->Click();
    ASSERT_EQ(dialogos.dialogs.Inputs.size(), 1u);
    EXPECT_EQ(dialogos.dialogs.Inputs[0].Caption, QStringLiteral("Novo Filtro"));
    EXPECT_EQ(dialogos.dialogs.Inputs[0].Prompt, QStringLiteral("Nome"));
    EXPECT_EQ(Itens(*q), QStringList{QStringLiteral("Último Filtro")});

    nome->SetText(QStringLiteral("sobra"));
    dialogos.dialogs.InputAnswers.push_back(QStringLiteral("Clientes PE"));
    q->Bo_NovoFiltro->Click();
    EXPECT_EQ(Itens(*q), (QStringList{QStringLiteral("Último Filtro"), QStringLiteral("Clientes PE")}));
    EXPECT_EQ(q->Cb_Filtros->Text(), QStringLiteral("Clientes PE"));
    EXPECT_EQ(nome->Text(), QString());  // a new set starts empty

    nome->SetText(QStringLiteral("Ana"));
    q->Bo_SalvaConfig->Click();
    cidade->SetText(QStringLiteral("Olinda"));
    q->Bo_SalvaConfig->Click();  // the same name again: still one set
    EXPECT_EQ(Guardado(), (std::vector<Conjunto>{
                              {QStringLiteral("Clientes PE"), {QStringLiteral("Ed_Cidade=Olinda"), QStringLiteral("Ed_Nome=Ana")}}}));

    // Choosing the default set (never stored) leaves the panel as it is; choosing
    // the named one fills it.
    nome->SetText(QStringLiteral("x"));
    q->Cb_Filtros->Select(0);
    EXPECT_EQ(nome->Text(), QStringLiteral("x"));
    q->Cb_Filtros->Select(1);
    EXPECT_EQ(nome->Text(), QStringLiteral("Ana"));
    EXPECT_EQ(cidade->Text(), QStringLiteral("Olinda"));

    // Deleting the default set is refused without a question.
    q->Cb_Filtros->SetItemIndex(0);
    q->Bo_ExcluiFiltro->Click();
    EXPECT_TRUE(mensagens.empty());

    // "No" keeps the set; "Yes" removes it from the list, and from the store
    // only with the next save.
    q->Cb_Filtros->Select(1);
    respostas.push_back(ui::mrNo);
    q->Bo_ExcluiFiltro->Click();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0], QStringLiteral("Confirma a Exclusão deste Filtro ?"));
    EXPECT_EQ(Itens(*q).size(), 2);
    respostas.push_back(ui::mrYes);
    q->Bo_ExcluiFiltro->Click();
    EXPECT_EQ(Itens(*q), QStringList{QStringLiteral("Último Filtro")});
    EXPECT_EQ(Guardado().size(), 1u);
    // The default set was never stored, so the panel kept its values.
    EXPECT_EQ(cidade->Text(), QStringLiteral("Olinda"));
    cidade->SetText(QString());
    nome->SetText(QStringLiteral("Bia"));
    q->Bo_SalvaConfig->Click();
    EXPECT_EQ(Guardado(), (std::vector<Conjunto>{{QStringLiteral("Último Filtro"), {QStringLiteral("Ed_Nome=Bia")}}}));
}

TEST_F(SalvaFiltros, ADamagedStoredDocumentGivesOnlyTheDefaultSet) {
    rtl::TStringStream ruim(QStringLiteral("<DOCUMENT><FILTROS><FILTRO><TITULO>A</TITULO>"));
    OxConfig->GravaConfiguracaoUsuario(QStringLiteral("FILTRO_FormPedidos"), ruim);
    nome->SetText(QStringLiteral("mantido"));
    auto q = novoQuadro();
    EXPECT_EQ(Itens(*q), QStringList{QStringLiteral("Último Filtro")});
    EXPECT_EQ(nome->Text(), QStringLiteral("mantido"));
    // Saving replaces it with a sound document.
    q->SalvaUltimoFiltro();
    EXPECT_EQ(Guardado(), (std::vector<Conjunto>{{QStringLiteral("Último Filtro"), {QStringLiteral("Ed_Nome=mantido")}}}));
}

TEST_F(SalvaFiltros, WithoutAStoreYetTheFrameMakesOneAndSaves) {
    delete OxConfig;
    OxConfig = nullptr;
    nome->SetText(QStringLiteral("Ana"));
    auto q = novoQuadro();
    ASSERT_NE(OxConfig, nullptr);
    OxConfig->UsuarioConfig = UsuarioLogado;
    q->SalvaUltimoFiltro();
    EXPECT_EQ(Guardado(), (std::vector<Conjunto>{{QStringLiteral("Último Filtro"), {QStringLiteral("Ed_Nome=Ana")}}}));
}

}  // namespace
