// The code-lookup edit and the lookup combo on a shown form, driven through
// the window system, over lookups answered by the stand-in application
// server over TCP; the search window is a recording double behind its interface.
#include "framework/controls/cOxDBEditConsulta.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxConsulta.h"
#include "framework/services/cUtilErros.h"
#include "tests/conexao/ServidorConectado.h"
#include "tests/numedit/PaisDeGrade.h"
#include "classes/DataModule.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

// Let gtest print QString and QStringList values as text when an EXPECT_EQ on them fails, as with
// the erros list.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QLatin1String(", ")).toStdString(); }

namespace {

using rtl::Variant;
using namespace ui;

class FormaConsulta : public TForm {
    OX_OBJECT(FormaConsulta, TForm)
public:
    using TForm::TForm;
};

// The search window: records what it was handed and picks the row the test names.
class JanelaGravadora : public IOxJanelaConsulta {
public:
    // Value returned from MostraConsulta; the tests leave 1 for a chosen row and set 2 for a
    // cancelled search.
    int Resposta = 1;
    // The CID_IN_CODIGO the window moves the lookup dataset to before returning, which the caller
    // takes as the chosen row.
    int Codigo = 0;
    // A copy of DadosConsulta is taken at each call, so later changes to it do not alter what was
    // recorded.
    std::vector<TOxDadosConsulta> Recebidos;
    std::vector<int> Filtros;  // the filter kind each search started with
    int MostraConsulta(TOxCLookup*) override {
        Recebidos.push_back(DadosConsulta);
        // The filter kind is recorded only when the dataset is a TOxClientDataSet, so Filtros can
        // be shorter than Recebidos.
        if (auto* ox = dynamic_cast<TOxClientDataSet*>(DadosConsulta.DataSet)) Filtros.push_back(ox->FiltroPesquisa);
        // Opening before Locate is needed: the chosen row is whatever row the dataset stands on
        // when this returns.
        DadosConsulta.DataSet->Open();
        DadosConsulta.DataSet->Locate(QStringLiteral("CID_IN_CODIGO"), Variant(Codigo));
        return Resposta;
    }
};

// Connects to the application server and builds the lookup chain fonte, dsFonte, lk, the edited
// record rec with one Curitiba row, and a shown form holding the edit, its description, the combo
// and a plain edit used to move focus away.
class Consulta : public ServidorConectado {
protected:
    void SetUp() override {
        ServidorConectado::SetUp();
        Conecta(false);
        app.AtivaProvedores();
        EnsureQtApplication();
        // A TApplication is made only when none exists; app_ owns it, so it ends with the test.
        if (!Application) app_ = std::make_unique<TApplication>();
        RegistraClassesOxDBEditConsulta();
        // Searches started by F2 or the edit's button reach the recording window instead of a real
        // one; TearDown unsets it.
        SetJanelaConsulta(&janela);

        // dono owns fonte, dsFonte and lk, so resetting it in TearDown frees the whole lookup
        // chain.
        dono = std::make_unique<classes::TComponent>();
        fonte = new TOxClientDataSet(dono.get());
        fonte->SetName(QStringLiteral("CDS_Cidade_"));
        fonte->SetServidorRemoto(servidor.get());
        fonte->TableOwner = QStringLiteral("OXGLO");
        fonte->TableName = QStringLiteral("GLO_CIDADE");
        // This title appears in the validation messages as "na tabela[Cidades]".
        fonte->Titulo = QStringLiteral("Cidades");
        // FormID 120 is the form number the double-click test expects from the dataset when the
        // control has none.
        fonte->FormID = 120;
        fonte->SetPkFields(QStringLiteral("CID_IN_CODIGO"));
        fonte->SQL().SetText(QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE"));
        dsFonte = new TOxDataSource(dono.get());
        dsFonte->SetDataSet(fonte);
        lk = new TOxCLookup(dono.get());
        lk->SetName(QStringLiteral("LK_Cidade"));
        lk->SetLookupSource(dsFonte);

        // The record being edited: a customer's city.
        rec = std::make_unique<TOxClientDataSet>();
        rec->SetName(QStringLiteral("CDS_Cliente_"));
        // An in-memory record with the three city fields; the appended row holds code 1, Curitiba,
        // PR, and every test starts from it.
        rec->FieldDefs().Add(QStringLiteral("CID_IN_CODIGO"), data::ftInteger);
        rec->FieldDefs().Add(QStringLiteral("CID_ST_NOME"), data::ftString, 60);
        rec->FieldDefs().Add(QStringLiteral("UF_ST_SIGLA"), data::ftString, 2);
        rec->CreateDataSet();
        rec->Append();
        poeCidade(1, "Curitiba", "PR");
        rec->Post();

        principal = new FormaConsulta(nullptr);
        principal->SetName(QStringLiteral("Principal"));
        Application->SetMainForm(principal);
        form = new FormaConsulta(nullptr);
        form->SetName(QStringLiteral("FormCliente"));
        form->SetBounds(0, 0, 420, 160);
        fonteRec = new data::TDataSource(form);
        fonteRec->SetDataSet(rec.get());

        edit = new TOxDBEditConsulta(form);
        edit->SetName(QStringLiteral("EdCidade"));
        edit->SetParent(form);
        edit->SetBounds(10, 10, 80, 21);
        edit->SetTabOrder(0);
        // Fields set between BeginLoading and Loaded are applied as after loading from a form
        // file; the lowercase display field with a trailing semicolon still resolves to
        // CID_IN_CODIGO, as the text "2" shown later confirms.
        edit->BeginLoading();
        edit->SetDisplayField(QStringLiteral("cid_in_codigo;"));
        // Data and lookup fields pair by position, so a valid typed code copies its lookup row's
        // code and name into the record; typing 2 copies Joinville.
        edit->SetDataFields(QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"));
        edit->SetLookupFields(QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"));
        edit->Loaded();
        edit->SetDataSource(fonteRec);
        edit->SetLookup(lk);
        descricao = new TOxDBText(form);
        descricao->SetParent(form);
        descricao->SetBounds(100, 10, 150, 21);
        descricao->SetDataField(QStringLiteral("CID_ST_NOME"));
        // The description label is refreshed from the lookup row, not from the record's own copy
        // of the name.
        edit->SetAtualizaControl(descricao);

        combo = new ToxDBLookupCombo(form);
        combo->SetName(QStringLiteral("CbCidade"));
        combo->SetParent(form);
        combo->SetBounds(10, 50, 150, 21);
        combo->SetTabOrder(1);
        // The combo shows the city name and on leaving copies the code and state of the chosen
        // lookup row into the record.
        combo->LookupField = QStringLiteral("CID_ST_NOME");
        combo->LookupFields = QStringLiteral("CID_IN_CODIGO;UF_ST_SIGLA");
        combo->DataFields = QStringLiteral("CID_IN_CODIGO;UF_ST_SIGLA");
        combo->SetDataSource(fonteRec);
        combo->SetDataField(QStringLiteral("CID_ST_NOME"));
        combo->SetLookup(lk);

        // Third in the tab order; focusing it makes the edit or combo run its leaving checks.
        outro = new TEdit(form);
        outro->SetParent(form);
        outro->SetBounds(10, 90, 120, 21);
        outro->SetTabStop(true);
        outro->SetTabOrder(2);

        // Every posted message is kept with its target form so contagem can count them; the
        // handler id is removed in TearDown.
        mensagens = AddPostedMessageHandler([this](TCustomForm* alvo, const TPostedMessage& m) {
            recebidas.push_back({alvo, m});
        });
        // Exceptions raised while handling events go to OnException instead of escaping, so
        // validation errors are checked as message strings in erros.
        Application->OnException = [this](classes::TObject*, const rtl::Exception& e) { erros << e.Message; };
        form->Show();
        // Activating the window and processing events lets the simulated keys reach the focused
        // control.
        form->Handle()->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override {
        Application->OnException = nullptr;
        RemovePostedMessageHandler(mensagens);
        SetJanelaConsulta(nullptr);
        // The form and its controls go first, while the record and the lookup they point at still
        // exist.
        delete form;
        Application->SetMainForm(nullptr);
        delete principal;
        rec.reset();
        dono.reset();
        ServidorConectado::TearDown();
    }

    // Puts code, name and state into the record while AtualizandoCampos is raised; test cases call
    // it to return to the Curitiba row before typing.
    void poeCidade(Variant codigo, const char* nome, const char* uf) {
        RestauraFlag r(AtualizandoCampos);
        AtualizandoCampos = true;
        rec->FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetValue(codigo);
        rec->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QString::fromUtf8(nome));
        rec->FieldByName(QStringLiteral("UF_ST_SIGLA"))->SetAsString(QString::fromUtf8(uf));
    }
    QString campo(const char* nome) const { return rec->FieldByName(QString::fromLatin1(nome))->AsString(); }
    void foca(TWinControl* c) {
        c->SetFocus();
        QApplication::processEvents();
    }
    void digita(const QString& s) {
        // Each character is sent as a Latin-1 key to the form's window and lands in the focused
        // control; characters outside Latin-1 become 0.
        for (QChar c : s) QTest::keyClick(form->Handle()->windowHandle(), c.toLatin1());
        QApplication::processEvents();
    }
    void tecla(Qt::Key k) {
        QTest::keyClick(form->Handle()->windowHandle(), k);
        QApplication::processEvents();
    }
    // Null when the control's widget is not a QLineEdit.
    QLineEdit* peer(TWinControl* c) { return qobject_cast<QLineEdit*>(c->Handle()); }
    // Counts posted messages matching both id and target; two WM_REGISTROALTERADO posts to the
    // form give 2.
    int contagem(unsigned msg, TCustomForm* alvo) const {
        int n = 0;
        for (const auto& [a, m] : recebidas) n += (m.Msg == msg && a == alvo);
        return n;
    }
    // The combo's single tool button is its drop-down; a failed ASSERT here returns only from this
    // helper, not from the calling test.
    void abreLista() {
        auto botoes = peer(combo)->findChildren<QToolButton*>();
        ASSERT_EQ(botoes.size(), 1);
        QTest::mouseClick(botoes.first(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(combo->ListVisible());
    }
    void clicaLinha(QTableWidget* lista, int linha) {
        // The click goes to the centre of the row's first cell, in viewport coordinates.
        const QRect r = lista->visualItemRect(lista->item(linha, 0));
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }
    void salvaImagem(const char* nome) {
        // PASTA_IMAGENS is the folder the screenshots are written to; a failed save fails the
        // test.
        const QString caminho = QStringLiteral(PASTA_IMAGENS "/") + QString::fromLatin1(nome);
        ASSERT_TRUE(form->Handle()->grab().save(caminho)) << caminho.toStdString();
    }

    JanelaGravadora janela;
    std::unique_ptr<TApplication> app_;
    std::unique_ptr<classes::TComponent> dono;
    TOxClientDataSet* fonte = nullptr;
    TOxDataSource* dsFonte = nullptr;
    TOxCLookup* lk = nullptr;
    std::unique_ptr<TOxClientDataSet> rec;
    FormaConsulta* principal = nullptr;
    FormaConsulta* form = nullptr;
    data::TDataSource* fonteRec = nullptr;
    TOxDBEditConsulta* edit = nullptr;
    TOxDBText* descricao = nullptr;
    ToxDBLookupCombo* combo = nullptr;
    TEdit* outro = nullptr;
    int mensagens = 0;
    std::vector<std::pair<TCustomForm*, TPostedMessage>> recebidas;
    QStringList erros;
};

TEST_F(Consulta, LeavingTheEditChecksTheTypedCodeAgainstTheServer) {
    struct Caso {
        const char* nome;
        const char* digitado;  // "\b" erases
        const char* erro;      // nullptr: accepted
        Variant codigo;
        const char* cidade;
        bool focoVolta;
        int registroAlterado;  // the control's own, plus one per copied field that validation accepted
    };
    // An unknown code raises one error, keeps the focus in the edit and clears its text; typing 5
    // then erasing it leaves an empty code, which is accepted with one message; a valid code sends
    // one message plus one per copied field, here 1 + 2.
    const Caso casos[] = {
        {"a code that exists", "2", nullptr, Variant(2), "Joinville", false, 1 + 2},
        {"an unknown code", "99", "Um registro com valor[99]\rnão existe\rna tabela[Cidades]", Variant::Null(), "", true, 0},
        {"an empty code", "5\b", nullptr, Variant::Null(), "", false, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        rec->Edit();
        // Each case starts again from code 1, Curitiba, in edit state.
        poeCidade(1, "Curitiba", "PR");
        erros.clear();
        recebidas.clear();
        foca(edit);
        // Selecting all makes the typed text replace the "1" already shown.
        edit->SelectAll();
        QApplication::processEvents();
        for (QChar ch : QString::fromLatin1(c.digitado)) {
            if (ch == QLatin1Char('\b'))
                tecla(Qt::Key_Backspace);
            else
                digita(QString(ch));
        }
        // Moving focus away is what triggers the check of the typed code.
        foca(outro);
        EXPECT_EQ(erros, c.erro ? QStringList{QString::fromUtf8(c.erro)} : QStringList{});
        const Variant v = rec->FieldByName(QStringLiteral("CID_IN_CODIGO"))->Value();
        // Null-ness is compared first, and the integer only when a code is expected, since a null
        // has no value to compare.
        EXPECT_EQ(v.IsEmptyOrNull(), c.codigo.IsEmptyOrNull());
        if (!c.codigo.IsEmptyOrNull()) { EXPECT_EQ(v.AsInteger(), c.codigo.AsInteger()); }
        EXPECT_EQ(campo("CID_ST_NOME"), QString::fromUtf8(c.cidade));
        EXPECT_EQ(descricao->Caption(), QString::fromUtf8(c.cidade));
        EXPECT_EQ(edit->Focused(), c.focoVolta);
        if (c.erro) { EXPECT_EQ(edit->Text(), QString()); }
        EXPECT_EQ(contagem(WM_REGISTROALTERADO, form), c.registroAlterado);
        // Cancel drops the case's changes so the next case starts from the posted Curitiba row.
        rec->Cancel();
    }
}

TEST_F(Consulta, WithoutTheForeignKeyTestAnyCodeIsTakenIntoTheDisplayField) {
    // With TestaFK off, 77 is taken into the record although no city has that code, and its name
    // stays null.
    edit->TestaFK = false;
    rec->Edit();
    foca(edit);
    edit->SelectAll();
    digita(QStringLiteral("77"));
    foca(outro);
    EXPECT_TRUE(erros.isEmpty());
    EXPECT_EQ(rec->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 77);
    EXPECT_TRUE(rec->FieldByName(QStringLiteral("CID_ST_NOME"))->IsNull());  // no such city
    EXPECT_TRUE(outro->Focused());
    rec->Cancel();
}

TEST_F(Consulta, TheTextOfTheCurrentRecordComesFromItsKeyAndTheDescriptionFromTheLookup) {
    rec->Edit();
    // The record's name is deliberately stale, so the description must come from the lookup's row.
    poeCidade(2, "nome antigo", "SC");
    rec->Post();
    // Clearing the log lets only the requests made by this refresh be counted; exactly one data
    // request whose Data array starts with "L" is expected.
    log->Clear();
    edit->AtualizaTexto();
    EXPECT_EQ(edit->Text(), QStringLiteral("2"));
    EXPECT_EQ(descricao->Caption(), QStringLiteral("Joinville"));  // the lookup's row, not the record's copy
    EXPECT_FALSE(edit->Modificado());
    int pedidosL = 0;
    for (const auto& c : log->Of(QStringLiteral("IAppServer.AS_DataRequest"))) {
        const Variant d = c.Parametros[QStringLiteral("Data")].AsVariant();
        if (d.IsArray() && rtl::VarToStr(d[d.LowBound()]) == QLatin1String("L")) ++pedidosL;
    }
    EXPECT_EQ(pedidosL, 1);

    // What a control without its settings says.
    ScopedScriptedDialogs dlg;
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* texto;
    };
    // The cases run in order: the second first restores the lookup removed by the first, so only
    // the empty display field is reported.
    const Caso casos[] = {
        {"no lookup", [this] { edit->SetLookup(nullptr); }, "Falta setar o Lookup do controle EdCidade"},
        {"no display field", [this] { edit->SetLookup(lk); edit->SetDisplayField(String()); },
         "O DisplayField do controle EdCidade está em branco!!!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dlg.dialogs.Messages.clear();
        c.prepara();
        edit->AtualizaTexto();
        ASSERT_EQ(dlg.dialogs.Messages.size(), 1u);
        EXPECT_EQ(dlg.dialogs.Messages[0].Text, QString::fromUtf8(c.texto));
    }
}

TEST_F(Consulta, ALookupNamedByDataModuleIsBoundAfterLoadingAndTypedLettersFollowTheCase) {
    classes::TDataModule dm;
    dm.SetName(QStringLiteral("DM_Cadastros"));
    auto* lkModulo = new TOxCLookup(&dm);
    lkModulo->SetName(QStringLiteral("LK_Estado"));
    lkModulo->SetLookupSource(dsFonte);
    auto* e = new TOxDBEditConsulta(form);
    e->SetParent(form);
    e->SetBounds(200, 90, 80, 21);
    e->BeginLoading();
    // A "module.component" name is resolved on Loaded to LK_Estado inside the data module named
    // DM_Cadastros.
    e->LookupClass = QStringLiteral("DM_Cadastros.LK_Estado");
    // Upper case makes the typed "sc" appear as "SC".
    e->CharCase = ecUpperCase;
    e->Loaded();
    EXPECT_EQ(e->Lookup(), lkModulo);
    QApplication::processEvents();
    foca(e);
    digita(QStringLiteral("sc"));
    EXPECT_EQ(e->Text(), QStringLiteral("SC"));
    EXPECT_TRUE(e->Modificado());
    delete lkModulo;  // no reference outlives the lookup
    EXPECT_EQ(e->Lookup(), nullptr);
}

TEST_F(Consulta, SyntheticRowsAreRefusedUnlessAllowed) {
    // Code 2 is Joinville, state SC, the row matched by this synthetic field and value, so it is
    // refused unless SelecionaSintetico allows it.
    edit->Opcoes()->SetFieldSintetico(QStringLiteral("uf_st_sigla"));
    edit->Opcoes()->SetValueSintetico(QStringLiteral("sc"));
    for (bool permite : {false, true}) {
        SCOPED_TRACE(permite);
        edit->Opcoes()->SelecionaSintetico = permite;
        rec->Edit();
        erros.clear();
        foca(edit);
        edit->SelectAll();
        digita(QStringLiteral("2"));
        foca(outro);
        EXPECT_EQ(erros, permite ? QStringList{}
                                 : QStringList{QString::fromUtf8("Um registro com valor[2]\rnão pode ser selecionado\rna tabela[Cidades]")});
        EXPECT_EQ(campo("CID_ST_NOME"), permite ? QStringLiteral("Joinville") : QString());
        rec->Cancel();
    }
}

TEST_F(Consulta, F2AndTheButtonSearchAndTheChosenRowLandsInTheRecord) {
    struct Caso {
        const char* nome;
        bool peloBotao;
        int codigo;
        const char* cidade;
    };
    // LookupFormID 77 is passed to the search window for this search only; the lookup's own
    // FormIDConsulta stays 0.
    edit->LookupFormID = 77;
    // The search by F2 picks Campinas, code 3, and the one by button picks Joinville, code 2.
    for (const Caso& c : {Caso{"F2", false, 3, "Campinas"}, Caso{"button", true, 2, "Joinville"}}) {
        SCOPED_TRACE(c.nome);
        janela.Recebidos.clear();
        janela.Codigo = c.codigo;
        recebidas.clear();
        foca(edit);
        if (c.peloBotao) {
            auto botoes = peer(edit)->findChildren<QToolButton*>();
            ASSERT_EQ(botoes.size(), 1);
            QTest::mouseClick(botoes.first(), Qt::LeftButton);
            QApplication::processEvents();
        } else
            tecla(Qt::Key_F2);
        ASSERT_EQ(janela.Recebidos.size(), 1u);
        const TOxDadosConsulta& d = janela.Recebidos[0];
        EXPECT_EQ(d.FormID, 77);  // the control's form number, for this search only
        EXPECT_EQ(lk->FormIDConsulta, 0);
        EXPECT_EQ(d.CampoOpcao, QString());  // no synthetic field set
        EXPECT_EQ(d.Opcao3, true);  // synthetic rows shown by default
        // The record was browsing; choosing a row put it into edit.
        EXPECT_EQ(rec->State(), data::dsEdit);
        EXPECT_EQ(rec->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), c.codigo);
        EXPECT_EQ(campo("CID_ST_NOME"), QString::fromUtf8(c.cidade));
        EXPECT_EQ(edit->Text(), QString::number(c.codigo));
        EXPECT_EQ(descricao->Caption(), QString::fromUtf8(c.cidade));
        // The focus went on to the next control, and leaving marked the record changed.
        EXPECT_TRUE(combo->Focused());
        EXPECT_EQ(contagem(WM_REGISTROALTERADO, form), 1);
        EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('|')).toStdString();
        // Cancel returns the record to browse, which the cancelled search below relies on.
        rec->Cancel();
    }
    // A cancelled search changes nothing.
    janela.Resposta = 2;
    janela.Codigo = 1;
    foca(edit);
    tecla(Qt::Key_F2);
    EXPECT_EQ(rec->State(), data::dsBrowse);
    EXPECT_EQ(campo("CID_ST_NOME"), QStringLiteral("Curitiba"));
    EXPECT_TRUE(edit->Focused());
    salvaImagem("consulta_edit.png");
}

TEST_F(Consulta, TheSearchStartsWithTheDefaultFilterUntilTheWindowKeptARow) {
    // The first search starts with the default filter, which the window sees as kind 2.
    edit->Opcoes()->FiltroDefault = sSubStr;
    janela.Codigo = 2;
    foca(edit);
    tecla(Qt::Key_F2);
    ASSERT_EQ(janela.Filtros.size(), 1u);
    EXPECT_EQ(janela.Filtros[0], 2);  // "que Contenha"
    rec->Cancel();
    // The window kept a row and its own filter kind: the default no longer applies.
    lk->DataSetAtual()->LinhaPesquisa = 4;
    lk->DataSetAtual()->FiltroPesquisa = 1;
    foca(edit);
    tecla(Qt::Key_F2);
    ASSERT_EQ(janela.Filtros.size(), 2u);
    EXPECT_EQ(janela.Filtros[1], 1);
    rec->Cancel();
}

TEST_F(Consulta, InsideAGridASearchKeepsTheFocusAndLeavingTellsTheGrid) {
    foca(outro);
    // Placing the edit inside the grid changes two rules: a search keeps the focus, and leaving
    // also tells the grid.
    auto* grade = new pais_grade::TwwDBGrid(form);
    grade->SetParent(form);
    grade->SetBounds(260, 40, 150, 40);
    edit->SetParent(grade);
    edit->SetBounds(5, 5, 80, 21);
    QApplication::processEvents();
    int paraGrade = 0;
    // Counts WM_REGISTROALTERADO messages delivered to the grid; it is removed before the test
    // ends.
    const int id = AddControlMessageHandler([&](TWinControl* alvo, const TPostedMessage& m) {
        if (alvo == grade && m.Msg == WM_REGISTROALTERADO) ++paraGrade;
    });
    janela.Codigo = 3;
    foca(edit);
    tecla(Qt::Key_F2);
    EXPECT_TRUE(edit->Focused());  // no move to the next control inside a grid
    EXPECT_EQ(campo("CID_ST_NOME"), QStringLiteral("Campinas"));
    // Only the leaving is counted from here: one message to the grid and one posted to the form.
    recebidas.clear();
    foca(outro);
    EXPECT_EQ(paraGrade, 1);
    EXPECT_EQ(contagem(WM_REGISTROALTERADO, form), 1);
    RemoveControlMessageHandler(id);
    rec->Cancel();
}

TEST_F(Consulta, PasteDropsTrailingBlanksAndRespectsReadOnly) {
    foca(edit);
    // The trailing blanks are dropped on paste, leaving "3", which on leaving copies Campinas.
    QApplication::clipboard()->setText(QStringLiteral("3   "));
    tecla(Qt::Key_Delete);  // nothing to delete; marks the text changed
    QTest::keyClick(form->Handle()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(edit->Text(), QStringLiteral("3"));
    EXPECT_EQ(rec->State(), data::dsEdit);
    foca(outro);
    EXPECT_EQ(campo("CID_ST_NOME"), QStringLiteral("Campinas"));
    rec->Cancel();
    // Neither a read-only edit nor a record that cannot change takes a paste.
    struct Caso {
        const char* nome;
        bool editSoLeitura, registroSoLeitura;
    };
    for (const Caso& c : {Caso{"read-only edit", true, false}, Caso{"read-only record", false, true}}) {
        SCOPED_TRACE(c.nome);
        foca(outro);
        // The text is emptied while the focus is elsewhere, so the paste below is the only thing
        // that could fill it.
        edit->SetText(String());
        edit->ReadOnly = c.editSoLeitura;
        rec->SetReadOnly(c.registroSoLeitura);
        foca(edit);
        QTest::keyClick(form->Handle()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(edit->Text(), QString());
        EXPECT_EQ(rec->State(), data::dsBrowse);
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
        // Both read-only settings are restored so the next case tests only its own one.
        edit->ReadOnly = false;
        rec->SetReadOnly(false);
    }
}

TEST_F(Consulta, DoubleClickAsksTheMainWindowToOpenTheLookupsForm) {
    struct Caso {
        const char* nome;
        int lookupFormID;
        int formDoDataSet;
        // Expected WParam: the control's LookupFormID when set, otherwise the dataset's FormID;
        // when both are 0, no message is sent.
        int esperado;  // 0: nothing sent
    };
    const Caso casos[] = {
        {"from the dataset", 0, 120, 120},
        {"the control's own", 45, 120, 45},
        {"neither", 0, 0, 0},
    };
    // Each case is run for both controls, six double-clicks in all.
    for (TWinControl* controle : {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(combo)})
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(controle->Name().toStdString()) + " " + c.nome);
            // Both controls get the case's values, so whichever is clicked sees them.
            edit->LookupFormID = c.lookupFormID;
            combo->LookupFormID = c.lookupFormID;
            fonte->FormID = c.formDoDataSet;
            recebidas.clear();
            QTest::mouseDClick(peer(controle), Qt::LeftButton);
            QApplication::processEvents();
            std::vector<TPostedMessage> abre;
            for (const auto& [alvo, m] : recebidas)
                if (m.Msg == 0x8000) {
                    EXPECT_EQ(alvo, principal);
                    abre.push_back(m);
                }
            ASSERT_EQ(abre.size(), c.esperado ? 1u : 0u);
            if (c.esperado) {
                EXPECT_EQ(abre[0].WParam, c.esperado);
                EXPECT_EQ(abre[0].LParam, reinterpret_cast<intptr_t>(form));
            }
        }
}

TEST_F(Consulta, AComboWhoseTextIsNoRowTakesTheFocusBackAndCopiesNothing) {
    foca(combo);
    combo->SelectAll();
    // The list moves to the first name starting with the text, but "Joi" is not that name, so
    // leaving must refuse it.
    digita(QStringLiteral("Joi"));  // the list stands on Joinville, the text is not its name
    ASSERT_EQ(combo->TextoDaLinha(), QStringLiteral("Joinville"));
    foca(outro);
    EXPECT_TRUE(combo->Focused());
    // The refused text copied nothing: the record still holds Curitiba's code 1 and PR.
    EXPECT_EQ(rec->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 1);
    EXPECT_EQ(campo("UF_ST_SIGLA"), QStringLiteral("PR"));
    EXPECT_EQ(campo("CID_ST_NOME"), QStringLiteral("Curitiba"));

    // Choosing the row from the list copies its fields on leaving.
    recebidas.clear();
    abreLista();
    auto* lista = qobject_cast<QTableWidget*>(combo->ListWindow());
    ASSERT_NE(lista, nullptr);
    lista->grab().save(QStringLiteral(PASTA_IMAGENS "/consulta_combo_lista.png"));
    // Row index 2 is Campinas, the third city; the click closes the list and destroys its window.
    clicaLinha(lista, 2);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->ListWindow(), nullptr);
    EXPECT_EQ(combo->Text(), QStringLiteral("Campinas"));
    EXPECT_EQ(contagem(WM_REGISTROALTERADO, form), 1);  // the list closed on a changed text
    salvaImagem("consulta_combo.png");
    foca(outro);
    EXPECT_TRUE(outro->Focused());
    // Leaving now copies Campinas's code 3 and state SP.
    EXPECT_EQ(rec->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 3);
    EXPECT_EQ(campo("UF_ST_SIGLA"), QStringLiteral("SP"));
    EXPECT_EQ(campo("CID_ST_NOME"), QStringLiteral("Campinas"));
}

TEST_F(Consulta, InsideAGridAComboWhoseTextIsNoRowLetsTheFocusGoAndCopiesNothing) {
    foca(outro);
    auto* grade = new pais_grade::TwwDBGrid(form);
    grade->SetParent(form);
    grade->SetBounds(200, 40, 200, 40);
    combo->SetParent(grade);
    combo->SetBounds(5, 5, 150, 21);
    QApplication::processEvents();
    foca(combo);
    combo->SelectAll();
    digita(QStringLiteral("Joi"));
    foca(outro);
    // Inside a grid the mismatched text no longer holds the focus, but still nothing is copied.
    EXPECT_TRUE(outro->Focused());  // no focus taken back inside a grid
    EXPECT_EQ(rec->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 1);
    EXPECT_EQ(campo("UF_ST_SIGLA"), QStringLiteral("PR"));
    rec->Cancel();
}

TEST_F(Consulta, TheComboListShowsEveryLookupRowUnderItsTitles) {
    // Each entry is field, number and title separated by tabs; the titles become the list's column
    // headers.
    combo->Selected = QStringList{QStringLiteral("CID_ST_NOME\t20\tCidade"), QStringLiteral("UF_ST_SIGLA\t2\tUF")};
    foca(combo);
    abreLista();
    auto* lista = qobject_cast<QTableWidget*>(combo->ListWindow());
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(lista->isVisible());
    ASSERT_EQ(lista->columnCount(), 2);
    EXPECT_EQ(lista->horizontalHeaderItem(0)->text(), QStringLiteral("Cidade"));
    EXPECT_EQ(lista->horizontalHeaderItem(1)->text(), QStringLiteral("UF"));
    // The rows of the stand-in's city table, in its order.
    const QStringList esperadas{QStringLiteral("Curitiba PR"), QStringLiteral("Joinville SC"), QStringLiteral("Campinas SP")};
    QStringList vistas;
    for (int r = 0; r < lista->rowCount(); ++r) vistas << lista->item(r, 0)->text() + ' ' + lista->item(r, 1)->text();
    EXPECT_EQ(vistas, esperadas);
    lista->grab().save(QStringLiteral(PASTA_IMAGENS "/consulta_combo_colunas.png"));

    // Escape closes it without a choice; Down opens it again and Enter takes the marked row.
    QTest::keyClick(lista, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(combo->ListVisible());
    // Escape leaves the text as the record's Curitiba.
    EXPECT_EQ(combo->Text(), QStringLiteral("Curitiba"));
    tecla(Qt::Key_Down);
    lista = qobject_cast<QTableWidget*>(combo->ListWindow());
    ASSERT_NE(lista, nullptr);
    // Reopening by Down selects the row the lookup table stands on; one more Down and Enter take
    // Joinville.
    EXPECT_EQ(lista->currentRow(), 0);  // the row the table stands on
    QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), QStringLiteral("Joinville"));
    foca(outro);
    EXPECT_EQ(rec->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 2);
    EXPECT_EQ(campo("UF_ST_SIGLA"), QStringLiteral("SC"));
}

TEST_F(Consulta, EnteringAComboWithATextReopensItsClosedTableAndMatchesTheText) {
    foca(outro);
    combo->LookupTable()->Close();
    ASSERT_EQ(combo->Text(), QStringLiteral("Curitiba"));
    foca(combo);
    // A closed lookup table is opened again on entering, and the existing text is matched to a
    // row.
    EXPECT_TRUE(combo->LookupTable()->Active());
    EXPECT_TRUE(combo->TextoConfere());
    foca(outro);  // a matching text lets the focus go
    EXPECT_TRUE(outro->Focused());
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// The combo's table is the cities' dataset of the form, with a city renamed
// and not yet saved, and a filter that shows no row: entering the combo reads
// the table again and the rename stays, to be saved.
TEST_F(Consulta, EnteringAComboWhoseTableShowsNoRowKeepsItsPendingChanges) {
    // The city's rename is posted but not applied, then filtered out of view, before the combo
    // uses this dataset.
    foca(outro);
    fonte->Open();
    ASSERT_TRUE(fonte->Locate(QStringLiteral("CID_IN_CODIGO"), Variant(2), {}));
    fonte->Edit();
    fonte->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Joinville Norte"));
    fonte->Post();
    fonte->SetFilter(QStringLiteral("CID_IN_CODIGO = 999"));
    fonte->SetFiltered(true);
    ASSERT_TRUE(fonte->IsEmpty());
    combo->SetLookupTable(fonte);
    ASSERT_EQ(combo->Text(), QStringLiteral("Curitiba"));
    foca(combo);
    EXPECT_TRUE(fonte->Active());
    // Reading the table again on entering keeps the one pending change.
    EXPECT_EQ(fonte->ChangeCount(), 1);
    foca(outro);
    fonte->SetFiltered(false);
    // Zero errors from ApplyUpdates: the rename reached the server, as the query below confirms.
    EXPECT_EQ(fonte->ApplyUpdates(0), 0);
    EXPECT_EQ(app.Provedores()->Consulta(QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2")).AsString(),
              QStringLiteral("Joinville Norte"));
}

TEST_F(Consulta, AComboWithoutLookupSaysSoAndIsDisabled) {
    ScopedScriptedDialogs dlg;
    auto* semLookup = new ToxDBLookupCombo(form);
    semLookup->SetName(QStringLiteral("CbSemLookup"));
    semLookup->SetParent(form);
    semLookup->SetBounds(200, 50, 100, 21);
    QApplication::processEvents();
    foca(semLookup);
    // Entering the combo reports the missing lookup and disables it; the last recorded message is
    // the one checked.
    EXPECT_FALSE(semLookup->Enabled());
    ASSERT_FALSE(dlg.dialogs.Messages.empty());
    EXPECT_EQ(dlg.dialogs.Messages.back().Text, QStringLiteral("Falta setar o Lookup do controle CbSemLookup"));
}

}  // namespace

namespace {

// The form closing and opening the datasets behind its controls: the lookup
// tables are closed and the code-lookup edit and its description emptied; on
// opening, the edit shows the record's code and the description its lookup row.
TEST_F(Consulta, ClosingTheFormsDatasetsClosesTheLookupsAndOpeningShowsTheTextsAgain) {
    rec->Edit();
    poeCidade(2, "nome antigo", "SC");
    rec->Post();
    edit->AtualizaTexto();
    combo->AtualizaTexto();
    ASSERT_TRUE(lk->DataSetAtual()->Active());
    ASSERT_EQ(descricao->Caption(), QStringLiteral("Joinville"));
    // The full dataset is opened too, so its closing can be checked.
    lk->AbreDataSetCompleto();
    ASSERT_TRUE(lk->DataSetCompleto()->Active());

    // Closing affects the lookup datasets and the control texts, not the record, which the form
    // closes itself.
    AbreFechaDataSetsControles(form, false);
    EXPECT_FALSE(lk->DataSetAtual()->Active());
    EXPECT_FALSE(lk->DataSetCompleto()->Active());
    // The combo's table may be null after closing, hence the check before Active.
    EXPECT_FALSE(combo->LookupTable() && combo->LookupTable()->Active());
    EXPECT_EQ(edit->Text(), QString());
    EXPECT_EQ(descricao->Caption(), QString());
    EXPECT_TRUE(rec->Active());  // the form closes its own datasets

    // Reopening refills the edit from the record's code and the description from its lookup row,
    // and reopens the combo's table.
    AbreFechaDataSetsControles(form, true);
    EXPECT_EQ(edit->Text(), QStringLiteral("2"));
    EXPECT_EQ(descricao->Caption(), QStringLiteral("Joinville"));
    ASSERT_NE(combo->LookupTable(), nullptr);
    EXPECT_TRUE(combo->LookupTable()->Active());
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

}  // namespace
