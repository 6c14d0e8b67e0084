// The maintenance window against the stand-ins program over TCP: insert, edit,
// delete, deleting the rows selected in the grid's window, refreshing with
// a changed detail, the keys, the search field list and the zoom panel.
#include "framework/forms/uFormMensagem.h"
#include "framework/forms/uFormPadraoCxGrid.h"
#include "framework/services/cUtilErros.h"
#include "tests/formpadrao/FormPadraoTeste.h"
#include "ui/Dialogs.h"
#include "ui/MsgCtrls.h"

#include <QApplication>
#include <QTest>
#include <QTreeView>

using rtl::String;
using rtl::Variant;

namespace {

// Cities with their people as a detail; every row in the grid's window.
class TFormCidades : public TFormPadraoCxGrid {
public:
    // Both datasets and both data sources are created here with the form as their owner, but
    // nothing is opened yet. FormCreate opens the datasets after the base form has set itself up.
    explicit TFormCidades(classes::TComponent* AOwner = nullptr) : TFormPadraoCxGrid(AOwner) {
        SetName(QStringLiteral("FormCidades"));
        CL_Cidade_ = ConjuntoTeste(this, "CL_Cidade_", "GLO_CIDADE");
        CL_Pessoa_ = ConjuntoTeste(this, "CL_Pessoa_", "GLO_PESSOA");
        Ds_Cidade = new TOxDataSource(this);
        Ds_Cidade->SetName(QStringLiteral("Ds_Cidade"));
        Ds_Cidade->SetDataSet(CL_Cidade_);
        Ds_Pessoa = new TOxDataSource(this);
        Ds_Pessoa->SetName(QStringLiteral("Ds_Pessoa"));
        Ds_Pessoa->SetDataSet(CL_Pessoa_);
    }
    TOxClientDataSet *CL_Cidade_, *CL_Pessoa_;
    TOxDataSource *Ds_Cidade, *Ds_Pessoa;
    // Counts the property clicks that leave the form in edit mode (Operacao == 1). The first test
    // expects exactly one after a single click.
    int Edicoes = 0;

    // The base handler runs first, so Operacao already holds the state that this click produced
    // when it is checked here.
    void Bo_PropriedadesClick(classes::TObject* Sender) override {
        TFormPadraoCxGrid::Bo_PropriedadesClick(Sender);
        if (Operacao == 1) ++Edicoes;  // where a concrete window opens its dialog
    }

protected:
    // The base FormCreate must run before the datasets open. Both data sources are registered, and
    // the people dataset has to be among them: the refresh test expects its pending change to
    // raise the save question.
    void FormCreate(classes::TObject* Sender) override {
        TFormPadraoCxGrid::FormCreate(Sender);
        PermiteTotalizador = true;
        CL_Cidade_->Open();
        CL_Pessoa_->Open();
        RegistraDataSources({Ds_Cidade, Ds_Pessoa});
    }
};

class Manutencao : public ServidorFormPadrao {
protected:
    // The form is deleted before the base fixture tears down the server side, so the form's
    // datasets go away while their connection still exists. Clearing the pointer keeps a later
    // teardown from deleting it twice.
    void TearDown() override {
        delete form;
        form = nullptr;
        ServidorFormPadrao::TearDown();
    }
    // Sends "sql " plus the statement to the server's command channel and requires the reply
    // FEITO. A failed ASSERT inside this void helper returns from the helper only, and the calling
    // test keeps running.
    void Sql(const QString& s) { ASSERT_EQ(standins->Comando(QStringLiteral("sql ") + s), QStringLiteral("FEITO")); }
    // Events are processed after Show so the grid's native window exists before Janela or
    // Seleciona look for it.
    TFormCidades* Abre() {
        form = CriaForm<TFormCidades>(nullptr);
        form->Show();
        QApplication::processEvents();
        return form;
    }
    QStringList Linhas(const QString& sql) { return LinhasNoBanco(banco, sql); }
    // Each row comes back as "code|name" ordered by code, for example "1|Curitiba".
    QStringList Cidades() { return Linhas(QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY 1")); }
    // Switches to edit only from browse, so a field written during an insert stays in the new
    // record. Nothing is posted here; Grava, Post or Cancel does that later.
    static void Escreve(data::TDataSet* ds, const char* campo, const Variant& v) {
        if (ds->State() == data::dsBrowse) ds->Edit();
        ds->FieldByName(QString::fromLatin1(campo))->SetValue(v);
    }
    // Yields null when the grid's handle is not a QTreeView, and Seleciona asserts on that.
    QTreeView* Janela() { return qobject_cast<QTreeView*>(form->Gd_Edicao->Handle()); }
    // Ctrl+click on the grid's row whose first cell reads Texto.
    void Seleciona(const QString& Texto, bool Ctrl = true) {
        // The match searches column 0 by display text and must find exactly one row. Without Ctrl
        // the click starts a new selection; with Ctrl it adds to the current one.
        QTreeView* t = Janela();
        ASSERT_NE(t, nullptr);
        const QModelIndexList achados =
            t->model()->match(t->model()->index(0, 0), Qt::DisplayRole, Texto, 1, Qt::MatchExactly);
        ASSERT_EQ(achados.size(), 1) << Texto.toStdString();
        const QRect r = t->visualRect(achados[0]);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Ctrl ? Qt::ControlModifier : Qt::NoModifier, r.center());
    }
    TFormCidades* form = nullptr;
};

}  // namespace

// Runs one insert, one edit and one delete through the buttons on the three seeded cities, then
// checks the table row by row.
TEST_F(Manutencao, InsertEditAndDeleteThroughTheButtons) {
    TFormCidades* f = Abre();
    // Insert.
    f->Bo_Adicionar->Click();
    // Adicionar leaves Operacao at 0 while inserting, and Propriedades sets it to 1.
    // Bo_PropriedadesClick uses that value to count edits.
    EXPECT_EQ(f->Operacao, 0);
    ASSERT_EQ(f->CL_Cidade_->State(), data::dsInsert);
    Escreve(f->CL_Cidade_, "CID_IN_CODIGO", 7);
    Escreve(f->CL_Cidade_, "CID_ST_NOME", QStringLiteral("São José dos Pinhais"));
    Escreve(f->CL_Cidade_, "UF_ST_SIGLA", QStringLiteral("PR"));
    ASSERT_TRUE(f->Grava());
    // Edit.
    ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 2, {}));
    f->Bo_Propriedades->Click();
    EXPECT_EQ(f->Operacao, 1);
    EXPECT_EQ(f->Edicoes, 1);
    Escreve(f->CL_Cidade_, "CID_ST_NOME", QStringLiteral("Joinville d'Oeste"));
    ASSERT_TRUE(f->Grava());
    // Delete the current record after its own question.
    ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 7, {}));
    // The captured texts are cleared so that only the question raised by the delete is compared.
    caixa.Textos.clear();
    f->Bo_Remover->Click();
    EXPECT_EQ(caixa.Textos, std::vector<String>{QStringLiteral("Confirma a Exclusão deste Registro?")});
    EXPECT_EQ(f->Operacao, 1);
    EXPECT_TRUE(f->CL_Cidade_->Active());
    // Code 7 was inserted and then deleted, and code 2 keeps its new name, so exactly the three
    // seeded cities remain.
    EXPECT_EQ(Cidades(), (QStringList{QStringLiteral("1|Curitiba"), QStringLiteral("2|Joinville d'Oeste"),
                                      QStringLiteral("3|Campinas")}));
}

TEST_F(Manutencao, DeletingSeveralSelectedRowsDeletesExactlyThose) {
    // Codes 10 to 14 are added to the three seeded cities, which gives 3 + 5 = 8 grid records.
    for (int i = 10; i <= 14; ++i) Sql(QStringLiteral("INSERT INTO OXGLO.GLO_CIDADE VALUES (%1, 'Cidade %1', 'SP', NULL)").arg(i));
    TFormCidades* f = Abre();
    ASSERT_EQ(f->Gd_EdicaoTableView->DataController().RecordCount(), 8);
    struct Caso {
        QStringList selecao;
        int resposta;
        QStringList restam;
    };
    // The cases share the table and run in order. No keeps all eight rows. Yes on 11, 13 and 14
    // leaves five. Yes on 12 and 10 then leaves 1, 2 and 3, and that works only because the
    // earlier case already removed the others.
    const Caso casos[] = {
        // No keeps every row.
        {{QStringLiteral("11"), QStringLiteral("13")}, ui::mrNo,
         {"1", "2", "3", "10", "11", "12", "13", "14"}},
        {{QStringLiteral("11"), QStringLiteral("13"), QStringLiteral("14")}, ui::mrYes, {"1", "2", "3", "10", "12"}},
        {{QStringLiteral("12"), QStringLiteral("10")}, ui::mrYes, {"1", "2", "3"}},
    };
    // The global message form lives only for this loop. Each case checks that it is hidden again
    // after the deletion.
    FormMensagemGlobal = new TFormMensagem(nullptr);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.selecao.join(QLatin1Char(',')).toStdString());
        // The first row is clicked without Ctrl so the previous case's selection is replaced. The
        // rest are added with Ctrl, and the form must count exactly that many selected rows.
        Seleciona(c.selecao[0], false);
        for (int i = 1; i < c.selecao.size(); ++i) Seleciona(c.selecao[i]);
        ASSERT_EQ(f->GetQtdeSelecionados(), c.selecao.size());
        caixa.Textos.clear();
        // Queues the one answer that the single multi-row question is expected to consume.
        caixa.Respostas = {c.resposta};
        f->Bo_Remover->Click();
        EXPECT_EQ(caixa.Textos,
                  std::vector<String>{QStringLiteral("Confirma a exclusão do(s) registro(s) selecionado(s)?")});
        EXPECT_EQ(Linhas(QStringLiteral("SELECT CID_IN_CODIGO FROM OXGLO.GLO_CIDADE ORDER BY 1")), c.restam);
        EXPECT_FALSE(FormMensagemGlobal->Visible());
        EXPECT_EQ(f->Operacao, 1);
    }
    delete FormMensagemGlobal;
    FormMensagemGlobal = nullptr;
}

// Posts a change to one person and then refreshes twice: Cancel keeps everything, Yes saves it and
// re-reads the cities.
TEST_F(Manutencao, RefreshAsksWhenADetailHasPendingChanges) {
    TFormCidades* f = Abre();
    const QStringList antes = Linhas(QStringLiteral("SELECT PES_ST_NOME FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 5"));
    ASSERT_EQ(antes.size(), 1);
    ASSERT_TRUE(f->CL_Pessoa_->Locate(QStringLiteral("PES_IN_CODIGO"), 5, {}));
    Escreve(f->CL_Pessoa_, "PES_ST_NOME", QStringLiteral("Nome novo"));
    // Post keeps the new name only in the dataset's change log (ChangeCount > 0); the table still
    // holds the name read into antes.
    f->CL_Pessoa_->Post();
    // Cancel: nothing saved, nothing dropped.
    caixa.Respostas = {ui::mrCancel};
    f->Bo_Refresh->Click();
    EXPECT_EQ(caixa.Textos, std::vector<String>{QStringLiteral("Grava as alterações efetuadas?")});
    EXPECT_GT(f->CL_Pessoa_->ChangeCount(), 0);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT PES_ST_NOME FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 5")), antes);
    // Yes: saved, then the cities read again.
    Sql(QStringLiteral("INSERT INTO OXGLO.GLO_CIDADE VALUES (20, 'Nova', 'SP', NULL)"));
    caixa.Textos.clear();
    caixa.Respostas = {ui::mrYes};
    f->miAtualizar->Click();
    EXPECT_EQ(caixa.Textos, std::vector<String>{QStringLiteral("Grava as alterações efetuadas?")});
    EXPECT_EQ(Linhas(QStringLiteral("SELECT PES_ST_NOME FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 5")),
              QStringList{QStringLiteral("Nome novo")});
    EXPECT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 20, {}));
}

// Posts an edit to Campinas, then tries to insert: Cancel aborts the insert, and No drops the edit
// and starts the insert.
TEST_F(Manutencao, InsertingOverPendingEditsAsksFirst) {
    TFormCidades* f = Abre();
    ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 3, {}));
    Escreve(f->CL_Cidade_, "CID_ST_NOME", QStringLiteral("Campinas alterada"));
    f->CL_Cidade_->Post();
    caixa.Respostas = {ui::mrCancel};
    f->Bo_Adicionar->Click();
    EXPECT_EQ(caixa.Textos, std::vector<String>{QStringLiteral("Grava as alterações efetuadas?")});
    // After Cancel the dataset stays in browse with the change still pending, so no insert was
    // started.
    EXPECT_EQ(f->CL_Cidade_->State(), data::dsBrowse);
    EXPECT_GT(f->CL_Cidade_->ChangeCount(), 0);
    // No: the edit is dropped and the insert starts.
    caixa.Respostas = {ui::mrNo};
    f->Bo_Adicionar->Click();
    EXPECT_EQ(f->CL_Cidade_->State(), data::dsInsert);
    // The insert started after No is cancelled. ChangeCount 0 then shows that No discarded the
    // posted edit, and the table still has the original name.
    f->CL_Cidade_->Cancel();
    EXPECT_EQ(f->CL_Cidade_->ChangeCount(), 0);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 3")),
              QStringList{QStringLiteral("Campinas")});
}

TEST_F(Manutencao, KeysClickTheirButtonOnlyWhenItIsEnabledAndVisible) {
    TFormCidades* f = Abre();
    struct Caso {
        Qt::Key tecla;
        // A pointer to member lets one table of cases drive all three buttons of the same form.
        TOxBitBtn* TFormCidades::*botao;
        bool visivel;
        bool espera;
    };
    const Caso casos[] = {
        {Qt::Key_Return, &TFormCidades::Bo_Propriedades, true, true},
        {Qt::Key_Return, &TFormCidades::Bo_Propriedades, false, false},
        {Qt::Key_Insert, &TFormCidades::Bo_Adicionar, true, true},
        {Qt::Key_Insert, &TFormCidades::Bo_Adicionar, false, false},
        {Qt::Key_Delete, &TFormCidades::Bo_Remover, true, true},
        {Qt::Key_Delete, &TFormCidades::Bo_Remover, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.tecla) + (c.visivel ? " visible" : " hidden"));
        // Every case starts from browse, whatever state the previous one left behind.
        if (f->CL_Cidade_->State() != data::dsBrowse) f->CL_Cidade_->Cancel();
        TOxBitBtn* b = f->*c.botao;
        b->SetVisible(c.visivel);
        int cliques = 0;
        // The handler is saved and replaced by a counter, then restored after the key. Visibility
        // goes back to true so the next case starts with every button shown.
        const ui::TNotifyEvent antes = b->OnClick;
        b->OnClick = [&cliques](classes::TObject*) { ++cliques; };
        f->Gd_Edicao->SetFocus();
        QApplication::processEvents();
        // The key goes to whichever widget holds focus after the grid is focused and events are
        // processed, with Ctrl held. Each key must click its button once when shown and never when
        // hidden.
        QTest::keyClick(QApplication::focusWidget(), c.tecla, Qt::ControlModifier);
        EXPECT_EQ(cliques, c.espera ? 1 : 0);
        b->OnClick = antes;
        b->SetVisible(true);
    }
}

TEST_F(Manutencao, SearchFieldsOfTheCitiesAndTheZoomPanel) {
    TFormCidades* f = Abre();
    // The labelled fields only, sorted by label, with their type codes.
    EXPECT_EQ(f->Cb_Procurar->Items,
              (QStringList{QStringLiteral("Cidade\tCID_ST_NOME;S"), QStringLiteral("Código\tCID_IN_CODIGO;I"),
                           QStringLiteral("UF\tUF_ST_SIGLA;S")}));
    // This condition list has nine entries and ends with "que Não Contenha". The compound dialog's
    // list also has an empty first entry and ends with "Entre".
    EXPECT_EQ(f->Cb_Tipo->Items.size(), 9);
    EXPECT_EQ(f->Cb_Tipo->Items.value(8), QStringLiteral("que Não Contenha"));
    // The zoom panel toggles with the splitter four pixels tall, just above it.
    auto* detalhe = new ui::TPanel(f);
    detalhe->SetParent(f->Pn_Zoom);
    f->Sb_Zoom->SetVisible(true);
    struct Caso {
        bool visivel;
        int altura;
    };
    // Three clicks open, close and reopen the panel, so it is still open when the refresh check
    // below runs.
    const Caso casos[] = {{true, 4}, {false, 0}, {true, 4}};
    for (const Caso& c : casos) {
        f->Sb_Zoom->Click();
        EXPECT_EQ(f->Pn_Zoom->Visible(), c.visivel);
        EXPECT_EQ(f->SplitterZoom->Height(), c.altura);
        // Whenever the panel shows, the splitter's bottom edge meets the panel's top edge.
        if (c.visivel) { EXPECT_EQ(f->SplitterZoom->Top() + f->SplitterZoom->Height(), f->Pn_Zoom->Top()); }
    }
    // Refreshing closes an open zoom panel.
    f->Bo_Refresh->Click();
    EXPECT_FALSE(f->Pn_Zoom->Visible());
    EXPECT_EQ(f->SplitterZoom->Height(), 0);
    // Saves a snapshot of the form, after the refresh, as manutencao.png in the working directory.
    QImage img = f->Handle()->grab().toImage();
    img.save(QStringLiteral("manutencao.png"));
}

// The search fields of the people are those the server's dictionary labels
// and enables, read straight from the stand-in's file; a field the client
// itself disables or hides from filters is left out too.
TEST_F(Manutencao, SearchFieldsOfThePeopleLeaveOutDisabledAndUnlabelledOnes) {
    TFormCidades* f = Abre();
    // Loads the people's fields explicitly, because the form's own search list holds the cities'
    // fields.
    f->CarregaCamposProcurar(f->CL_Pessoa_);
    const QStringList doServidor = Linhas(QStringLiteral(
        "SELECT ROTULO FROM main.DICIONARIO WHERE OWNER = 'OXGLO' AND TABELA = 'GLO_PESSOA' AND HABILITADO = 'S' "
        "AND ROTULO IS NOT NULL ORDER BY ROTULO"));
    ASSERT_EQ(doServidor.size(), 4);  // "Limite de crédito" is disabled there, the date and the flag have no label
    QStringList rotulos;
    // Only the label part before the tab is compared. Both lists are sorted by label, so the order
    // must match too.
    for (const QString& item : f->Cb_Procurar->Items) rotulos << item.section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(rotulos, doServidor);
    // The first label becomes the current item, and since it is a text field the text editor shows
    // rather than the numeric one.
    EXPECT_EQ(f->Cb_Procurar->Text(), QStringLiteral("Nome"));
    EXPECT_TRUE(f->Ed_Procurar->Visible());
    EXPECT_FALSE(f->Ed_ProcurarNum->Visible());
    auto* campo = dynamic_cast<TOxCampo*>(f->CL_Pessoa_->FieldByName(QStringLiteral("PES_ST_CPF")));
    ASSERT_NE(campo, nullptr);
    // Each flag is turned off in turn, the list is reloaded and the flag is restored. Either flag
    // alone takes the list from four items to three.
    for (bool TOxCampo::*p : {&TOxCampo::Habilitado, &TOxCampo::FilterVisible}) {
        campo->*p = false;
        f->CarregaCamposProcurar(f->CL_Pessoa_);
        EXPECT_EQ(f->Cb_Procurar->Items.size(), 3);
        EXPECT_FALSE(f->Cb_Procurar->Items.contains(QStringLiteral("CPF\tPES_ST_CPF;S")));
        campo->*p = true;
    }
}

TEST_F(Manutencao, ADatasetChangedUnderTheSelectionDropsItAndDeletesNothing) {
    // Adds codes 10 to 12 so that two rows can be selected while the seeded ones stay untouched.
    for (int i = 10; i <= 12; ++i) Sql(QStringLiteral("INSERT INTO OXGLO.GLO_CIDADE VALUES (%1, 'Cidade %1', 'SP', NULL)").arg(i));
    ui::ScopedScriptedDialogs dialogos;
    TFormCidades* f = Abre();
    Seleciona(QStringLiteral("11"), false);
    Seleciona(QStringLiteral("12"));
    ASSERT_EQ(f->Gd_EdicaoTableView->SelectedRecordCount(), 2);
    // The dataset changes under the selection: the grid reads it again, and
    // a selection made on the old rows does not carry over to the new ones.
    ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 11, {}));
    // The code change is posted while controls are disabled, so the grid sees it only when
    // EnableControls runs. After that, row 21 is visible and no rows are selected.
    f->CL_Cidade_->DisableControls();
    Escreve(f->CL_Cidade_, "CID_IN_CODIGO", 21);
    f->CL_Cidade_->Post();
    f->CL_Cidade_->EnableControls();
    QTreeView* t = Janela();
    EXPECT_EQ(t->model()->match(t->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("21"), 1, Qt::MatchExactly).size(), 1);
    EXPECT_EQ(f->Gd_EdicaoTableView->SelectedRecordCount(), 0);
    // Nothing was ever applied, so dropping the change log leaves the table with its six rows and
    // 11 still under its old code.
    f->CL_Cidade_->CancelUpdates();
    EXPECT_EQ(Linhas(QStringLiteral("SELECT CID_IN_CODIGO FROM OXGLO.GLO_CIDADE ORDER BY 1")),
              (QStringList{"1", "2", "3", "10", "11", "12"}));
}
