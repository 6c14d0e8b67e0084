// The modal edit dialog driven through the window system: its resource, the
// Enter and Ctrl+Enter keys, the Fechar button, the sliding field search and
// the status-bar information against the stand-ins program.
#include "tests/CaixasMensagem.h"
#include "tests/EntradaJanela.h"
#include "tests/IniciaFramework.h"
#include "tests/formbase/FormsTeste.h"

#include "framework/controls/cOxDBEditConsulta.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/services/cOxConsulta.h"
#include "framework/forms/uFormOrvexManutencao.h"
#include "framework/services/cUtilErros.h"
#include "rtl/Clock.h"
#include "tests/dm_geral/ServidorGeral.h"

#include <QDir>
#include <QMenu>

using namespace teste;
using rtl::String;

// A dialog as an edit window builds one: two bound edits and a plain one on "Geral".
class TDialogoTeste : public TFormOrvexManutencao {
    OX_OBJECT(TDialogoTeste, TFormOrvexManutencao)
public:
    // The dialog's own Ts_Geral page must already exist when this body runs, since every edit
    // below is parented to it. The edits are created in the order Nome, Cidade, Obs with rising
    // tops, and the Enter test depends on focus moving through them in that same sequence.
    explicit TDialogoTeste(classes::TComponent* AOwner = nullptr) : TFormOrvexManutencao(AOwner) {
        SetName(QStringLiteral("DialogoTeste"));
        Dados = new TOxClientDataSet(this);
        Dados->FieldDefs().Add(QStringLiteral("CLI_ST_NOME"), data::ftString, 40);
        Dados->FieldDefs().Add(QStringLiteral("CLI_ST_CIDADE"), data::ftString, 40);
        // All field definitions have to be added before CreateDataSet. Otherwise FieldByName in
        // the tests finds no CLI_ST_NOME or CLI_ST_CIDADE field.
        Dados->CreateDataSet();
        Fonte = new data::TDataSource(this);
        Fonte->SetDataSet(Dados);
        // The parameter is generic so the same helper serves both TOxDBEdit and the plain ToxEdit.
        // It returns the pointer with its own type, so the result can be stored in the typed
        // members. Each edit is placed at left 10, 200 by 21, with a tab stop.
        auto edita = [this](auto* e, const char* nome, int top) {
            e->SetName(QString::fromLatin1(nome));
            e->SetParent(Ts_Geral);
            e->SetBounds(10, top, 200, 21);
            e->SetTabStop(true);
            return e;
        };
        EdNome = edita(new TOxDBEdit(this), "Ed_Nome", 10);
        EdNome->SetDataSource(Fonte);
        EdNome->SetDataField(QStringLiteral("CLI_ST_NOME"));
        EdCidade = edita(new TOxDBEdit(this), "Ed_Cidade", 40);
        EdCidade->SetDataSource(Fonte);
        EdCidade->SetDataField(QStringLiteral("CLI_ST_CIDADE"));
        // Ed_Obs is bound to no field. It is where Enter lands after Ed_Cidade, and it holds the
        // focus before Ctrl+F in the search test.
        EdObs = edita(new ToxEdit(this), "Ed_Obs", 70);
    }
    // These members are public so the tests can reach them. Each object is created with the dialog
    // as owner, and no test deletes them itself.
    TOxClientDataSet* Dados;
    data::TDataSource* Fonte;
    TOxDBEdit *EdNome, *EdCidade;
    ToxEdit* EdObs;
};

namespace {

// This is the widget holding keyboard focus in the whole application. Tests compare it with a
// control's Handle(), not with the control itself.
QWidget* Foco() { return QApplication::focusWidget(); }

class DialogoEdicao : public ::testing::Test {
protected:
    // The framework is started as the program before every test, so each dialog is built the same
    // way the program would build it.
    void SetUp() override { IniciaFrameworkComoPrograma(); }
    // The owner is null, so the unique_ptr is the only owner. The dialog is destroyed when the
    // test ends.
    std::unique_ptr<TDialogoTeste> Novo() { return std::unique_ptr<TDialogoTeste>(CriaForm<TDialogoTeste>(nullptr)); }
    // Shows the dialog modally, runs `acao` inside its loop, and returns the modal result.
    int Modal(TDialogoTeste* f, const std::function<void(TDialogoTeste*)>& acao, bool* visto = nullptr) {
        // The waiter must be armed before ShowModal, because ShowModal blocks inside its own loop.
        // The action must end that loop with a button or a key, or ShowModal never returns.
        QuandoModalAbrir espera([&](ui::TCustomForm*) { acao(f); });
        const int r = f->ShowModal();
        // The caller may pass null for visto when it does not care. The flag is read while espera
        // is still in scope.
        if (visto) *visto = espera.Visto();
        return r;
    }
};

// Where each control of the resource stands: (name, class, parent, visible).
struct Peca {
    const char* Nome;
    const char* Classe;
    // This is compared with the parent's Name(). A control placed directly on the form therefore
    // expects "DialogoTeste", the name the constructor sets.
    const char* Pai;
    bool Visivel;
};

TEST_F(DialogoEdicao, TheResourceHoldsThePagesButtonsAndStatusBarPopup) {
    auto f = Novo();
    EXPECT_EQ(f->ClientWidth(), 370);
    EXPECT_EQ(f->ClientHeight(), 231);
    const Peca pecas[] = {
        {"Pn_ToolBarEdicao", "ToxPanel", "DialogoTeste", false}, {"Pn_Base", "ToxPanel", "DialogoTeste", true},
        {"PageControl1", "TPageControl", "Pn_Base", true},        {"Pn_ToolBar", "ToxPanel", "DialogoTeste", true},
        {"Pn_BaseBotoesAux", "ToxPanel", "Pn_ToolBar", true},     {"Bo_OK", "TOxBitBtn", "Pn_BaseBotoesAux", true},
        {"Bo_Cancela", "TOxBitBtn", "Pn_BaseBotoesAux", true},    {"Pn_Base_Fechar", "ToxPanel", "Pn_ToolBar", false},
        {"Bo_Fechar", "TOxBitBtn", "Pn_Base_Fechar", true},       {"Pn_SpaceBottom", "ToxPanel", "DialogoTeste", false},
        {"StatusBar1", "TStatusBar", "DialogoTeste", true},
    };
    // SCOPED_TRACE labels every failure with the control's name. The ASSERTs stop the test before
    // a missing control or parent is dereferenced.
    for (const Peca& p : pecas) {
        SCOPED_TRACE(p.Nome);
        // FindComponent returns any component. Anything that is not a TControl casts to null and
        // fails the next assertion.
        auto* c = dynamic_cast<ui::TControl*>(f->FindComponent(QString::fromLatin1(p.Nome)));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->ClassName(), QString::fromLatin1(p.Classe));
        ASSERT_NE(c->Parent(), nullptr);
        EXPECT_EQ(c->Parent()->Name(), QString::fromLatin1(p.Pai));
        EXPECT_EQ(c->Visible(), p.Visivel);
    }
    EXPECT_EQ(f->Pn_ToolBarEdicao->Height(), 25);
    EXPECT_EQ(f->Pn_ToolBar->Height(), 27);
    EXPECT_EQ(f->StatusBar1->Height(), 19);
    EXPECT_EQ(f->Pn_ToolBar->Color(), ui::clMenuBar);
    // Captions, results and sizes of the buttons.
    const std::tuple<TOxBitBtn*, const char*, int> botoes[] = {
        {f->Bo_OK, "&OK", ui::mrOk}, {f->Bo_Cancela, "&Cancela", ui::mrCancel}, {f->Bo_Fechar, "&Fechar", ui::mrNone}};
    // Fechar carries mrNone, so clicking it closes the dialog without a modal result, as the
    // Fechar tests below expect.
    for (const auto& [b, legenda, resultado] : botoes) {
        EXPECT_EQ(b->Caption(), QString::fromUtf8(legenda));
        EXPECT_EQ(b->ModalResult(), resultado);
        EXPECT_EQ(b->Width(), 80);
        EXPECT_EQ(b->Height(), 24);
    }
    EXPECT_EQ(f->Ts_Geral->Caption(), QStringLiteral("Geral"));
    EXPECT_EQ(f->PageControl1->ActivePage(), f->Ts_Geral);
    // The status bar's popup.
    const std::pair<const char*, const char*> itens[] = {{"Informações desta Janela", ""},
                                                         {"Ajuda de Processo", "F1"},
                                                         {"Ajuda de Tela", "Ctrl+F1"},
                                                         {"Histórico de Modificações", "Shift+F1"}};
    // This is asserted before the loop so that Items(i) for i from 0 to 3 stays within range.
    ASSERT_EQ(f->Mn_FormInform->ItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f->Mn_FormInform->Items(i)->Caption, QString::fromUtf8(itens[i].first));
        // An empty text gives an empty QKeySequence. The first item is therefore expected to carry
        // no shortcut at all.
        EXPECT_EQ(f->Mn_FormInform->Items(i)->ShortCut, QKeySequence(QString::fromLatin1(itens[i].second)));
        EXPECT_EQ(f->Mn_FormInform->Items(i)->Tag(), 0);
    }
    // Geometry is only settled once the dialog is shown and its pending events are processed. The
    // positions below are read after that.
    f->Show();
    QCoreApplication::processEvents();
    // The button group sits at the right of the tool bar, above the status bar.
    const QRect ok = f->Bo_OK->Handle()->geometry(), barra = f->Pn_ToolBar->Handle()->geometry();
    // The button group's right edge must meet the client width of 370 read at the top of the test.
    EXPECT_EQ(f->Pn_BaseBotoesAux->Left() + f->Pn_BaseBotoesAux->Width(), 370);
    // QRect::bottom() is top plus height minus one. For example, a 27-pixel bar at y 185 has
    // bottom 211, so the status bar must start at 212, with no gap between the two.
    EXPECT_EQ(barra.bottom() + 1, f->StatusBar1->Top());
    EXPECT_GT(ok.width(), 0);
    // The page control fills the base panel but for its 3-pixel border.
    EXPECT_EQ(QRect(f->PageControl1->Left(), f->PageControl1->Top(), f->PageControl1->Width(), f->PageControl1->Height()),
              QRect(3, 3, f->Pn_Base->Width() - 6, f->Pn_Base->Height() - 6));
    // When MANUTENCAO_PNG is unset or empty, nothing is rendered.
    if (const QString png = qEnvironmentVariable("MANUTENCAO_PNG"); !png.isEmpty()) f->RenderToImage().save(png);
}

TEST_F(DialogoEdicao, CtrlEnterWhileEditingPostsTheRecordAndClosesWithOk) {
    auto f = Novo();
    // Append before the dialog opens leaves the dataset in dsInsert, so the typed text goes into
    // an unposted record.
    f->Dados->Append();
    const int r = Modal(f.get(), [](TDialogoTeste* d) {
        d->EdNome->SetFocus();
        QCoreApplication::processEvents();
        Digita(d, QStringLiteral("Ana"));
        EXPECT_EQ(d->Dados->State(), data::dsInsert);
        Tecla(d, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(r, ui::mrOk);
    // The state is back to dsBrowse and there is one record. Together these show the appended
    // record was posted, not cancelled.
    EXPECT_EQ(f->Dados->State(), data::dsBrowse);
    EXPECT_EQ(f->Dados->RecordCount(), 1);
    EXPECT_EQ(f->Dados->FieldByName(QStringLiteral("CLI_ST_NOME"))->AsString(), QStringLiteral("Ana"));
}

// The number edit writes its field only when it is left: Ctrl+Enter typed in it
// still posts what was typed, on a record that was only being browsed.
TEST_F(DialogoEdicao, CtrlEnterInANumberEditPostsTheValueTyped) {
    auto f = Novo();
    // This dataset is separate from Dados, and the dialog owns it. Its single record is posted
    // with 12.5, so it is only being browsed when the number edit takes focus.
    auto* dados = new TOxClientDataSet(f.get());
    dados->FieldDefs().Add(QStringLiteral("CLI_RE_LIMITE"), data::ftFloat);
    dados->CreateDataSet();
    dados->Append();
    dados->FieldByName(QStringLiteral("CLI_RE_LIMITE"))->SetAsFloat(12.5);
    dados->Post();
    auto* fonte = new data::TDataSource(f.get());
    fonte->SetDataSet(dados);
    auto* limite = new TOxDBNumEdit(f.get());
    limite->SetName(QStringLiteral("Ed_Limite"));
    // At top 100 it sits below Ed_Obs, which is at 70.
    limite->SetParent(f->Ts_Geral);
    limite->SetBounds(10, 100, 120, 21);
    limite->SetDataSource(fonte);
    limite->SetDataField(QStringLiteral("CLI_RE_LIMITE"));
    const int r = Modal(f.get(), [&](TDialogoTeste* d) {
        limite->SetFocus();
        QCoreApplication::processEvents();
        // Only after this typing and Ctrl+Enter should the field read 37. No focus change happens
        // in between to write the field first.
        Digita(d, QStringLiteral("37"));
        Tecla(d, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(r, ui::mrOk);
    EXPECT_EQ(dados->State(), data::dsBrowse);
    // EXPECT_DOUBLE_EQ allows for the few last-bit differences a float conversion can bring.
    EXPECT_DOUBLE_EQ(dados->FieldByName(QStringLiteral("CLI_RE_LIMITE"))->AsFloat(), 37.0);
}

TEST_F(DialogoEdicao, CtrlEnterOnTheFocusedOkWithFecharHiddenDoesNothing) {
    auto f = Novo();
    const int r = Modal(f.get(), [](TDialogoTeste* d) {
        // The focus is placed on OK itself while Pn_Base_Fechar keeps its hidden state from the
        // resource.
        d->Bo_OK->SetFocus();
        QCoreApplication::processEvents();
        // The focus is captured before the key, so the test can check that Ctrl+Enter did not move
        // it either.
        QWidget* antes = Foco();
        Tecla(d, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(d->Handle()->isVisible());
        EXPECT_EQ(d->ModalResult(), ui::mrNone);
        EXPECT_EQ(Foco(), antes);
        // Ctrl+Enter left the dialog open, so the action must close it itself, or ShowModal would
        // never return.
        CliqueJanela(d->Bo_Cancela);
    });
    EXPECT_EQ(r, ui::mrCancel);
}

TEST_F(DialogoEdicao, CtrlEnterWithOkDisabledUsesAVisibleFechar) {
    auto f = Novo();
    // With OK disabled and the Fechar panel made visible before the dialog is shown, Ctrl+Enter
    // has only Fechar to act on.
    f->Bo_OK->SetEnabled(false);
    f->Pn_Base_Fechar->SetVisible(true);
    f->Dados->Append();
    bool visto = false;
    const int r = Modal(
        f.get(),
        [](TDialogoTeste* d) {
            d->EdNome->SetFocus();
            QCoreApplication::processEvents();
            Digita(d, QStringLiteral("Bia"));
            Tecla(d, Qt::Key_Return, Qt::ControlModifier);
        },
        &visto);
    // This confirms the action really ran inside the modal loop. Otherwise the result below could
    // come from a dialog that closed some other way.
    ASSERT_TRUE(visto);
    // The dialog is hidden, yet the result is mrNone, because Fechar's ModalResult is mrNone.
    EXPECT_EQ(r, ui::mrNone);
    EXPECT_FALSE(f->Handle()->isVisible());
    // Fechar leaves the record in edit, but with the typed value written.
    EXPECT_EQ(f->Dados->State(), data::dsInsert);
    EXPECT_EQ(f->Dados->FieldByName(QStringLiteral("CLI_ST_NOME"))->AsString(), QStringLiteral("Bia"));
}

TEST_F(DialogoEdicao, EnterMovesToTheNextControlAndKeepsTheDialogOpen) {
    auto f = Novo();
    const int r = Modal(f.get(), [](TDialogoTeste* d) {
        // Here Append is called inside the open dialog, unlike the earlier tests.
        d->Dados->Append();
        d->EdNome->SetFocus();
        QCoreApplication::processEvents();
        Digita(d, QStringLiteral("Caio"));
        // Plain Enter moves the focus to the next control instead of closing. Two presses go from
        // Nome to Cidade and then to Obs.
        Tecla(d, Qt::Key_Return);
        EXPECT_EQ(Foco(), d->EdCidade->Handle());
        Tecla(d, Qt::Key_Return);
        EXPECT_EQ(Foco(), d->EdObs->Handle());
        EXPECT_TRUE(d->Handle()->isVisible());
        EXPECT_EQ(d->ModalResult(), ui::mrNone);
        // Leaving the edit wrote its value; nothing was posted.
        EXPECT_EQ(d->Dados->FieldByName(QStringLiteral("CLI_ST_NOME"))->AsString(), QStringLiteral("Caio"));
        EXPECT_EQ(d->Dados->State(), data::dsInsert);
        // The dialog is still open, so Cancela ends the modal loop.
        CliqueJanela(d->Bo_Cancela);
    });
    EXPECT_EQ(r, ui::mrCancel);
}

TEST_F(DialogoEdicao, FecharLeavesTheModalResultAtNone) {
    auto f = Novo();
    f->Pn_Base_Fechar->SetVisible(true);
    f->Dados->Append();
    const int r = Modal(f.get(), [](TDialogoTeste* d) {
        d->EdCidade->SetFocus();
        QCoreApplication::processEvents();
        // The text carries an accented letter, so the check at the end also covers non-ASCII text
        // written through the edit.
        Digita(d, QStringLiteral("Récife"));
        CliqueJanela(d->Bo_Fechar);
    });
    EXPECT_EQ(r, ui::mrNone);
    EXPECT_FALSE(f->Handle()->isVisible());
    EXPECT_EQ(f->Dados->FieldByName(QStringLiteral("CLI_ST_CIDADE"))->AsString(), QStringLiteral("Récife"));
}

TEST_F(DialogoEdicao, OkAndCancelaGiveTheirResultsByClick) {
    // A fresh dialog is made for each expected result, so the second ShowModal does not start from
    // a closed dialog. The lambda captures esperado by value.
    for (int esperado : {ui::mrOk, ui::mrCancel}) {
        auto f = Novo();
        const int r = Modal(f.get(), [esperado](TDialogoTeste* d) {
            CliqueJanela(esperado == ui::mrOk ? d->Bo_OK : d->Bo_Cancela);
        });
        EXPECT_EQ(r, esperado);
    }
}

// A clock that notes where the search strip stands at every pause.
class RelogioTopos : public rtl::FakeClock {
public:
    // Nothing is recorded until Painel is set. Form creation can therefore sleep without adding
    // entries.
    ui::TControl* Painel = nullptr;
    std::vector<int> Topos;
    void Sleep(unsigned ms) override {
        // The top is sampled before each sleep, so every entry is where the strip stood at that
        // pause.
        if (Painel) Topos.push_back(Painel->Top());
        FakeClock::Sleep(ms);
    }
};

TEST_F(DialogoEdicao, CtrlFSlidesTheSearchStripDownAtTheRightEdge) {
    RelogioTopos relogio;
    // The fake clock is installed globally before the dialog is created. It is removed only after
    // the dialog is destroyed, at the end of the test.
    rtl::SetClock(&relogio);
    auto f = Novo();
    relogio.Painel = f->Pn_BasePesquisa;
    Ativa(f.get());
    f->EdObs->SetFocus();
    QCoreApplication::processEvents();
    // The old text is set here so the test can check that Ctrl+F clears the search field.
    f->Ed_Pesq_Campo->SetText(QStringLiteral("antigo"));
    Tecla(f.get(), Qt::Key_F, Qt::ControlModifier);
    std::vector<int> esperado;
    // The values run from -30 to 2 inclusive, which is 33 tops, matching the 33 sleeps of 10 ms.
    // The strip moves one pixel per pause and ends at top 2.
    for (int t = -30; t <= 2; ++t) esperado.push_back(t);
    EXPECT_EQ(relogio.Topos, esperado);
    EXPECT_EQ(relogio.Sleeps, std::vector<unsigned>(33, 10));
    EXPECT_EQ(f->Pn_BasePesquisa->Top(), 2);
    // The strip's right edge meets the client width, so it hangs at the dialog's right edge.
    EXPECT_EQ(f->Pn_BasePesquisa->Left() + f->Pn_BasePesquisa->Width(), f->ClientWidth());
    EXPECT_TRUE(f->Pn_BasePesquisa->Visible());
    EXPECT_EQ(f->Ed_Pesq_Campo->Text(), QString());
    EXPECT_EQ(Foco(), f->Ed_Pesq_Campo->Handle());
    // A second Ctrl+F with the strip shown does not slide again.
    relogio.Topos.clear();
    // The strip is already visible, so this Ctrl+F must not sleep at all and Topos stays empty.
    Tecla(f.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(relogio.Topos.empty());
    // The dialog is destroyed while relogio is still the installed clock. Only then is the clock
    // reset to none.
    f.reset();
    rtl::SetClock(nullptr);
}

// ------------------------------------------------------------ against the stand-ins

class MensagensGravadas : public IExibidorMensagens {
public:
    // Each entry is a message's text with its type byte, in the order the messages were raised.
    std::vector<std::pair<String, uint8_t>> Textos;
    int ExibeMessageDlg(const String& Msg, uint8_t Tipo, const TBotoesMsg&, int, int, int, bool) override {
        Textos.emplace_back(Msg, Tipo);
        // Every message is answered with mrOk and nothing is shown on screen, so the code under
        // test carries on as if OK had been pressed.
        return ui::mrOk;
    }
};

class DialogoServidor : public ServidorGeral {
protected:
    void SetUp() override {
        teste::IniciaFrameworkComoPrograma();
        ServidorGeral::SetUp();
        // The previous displayer is saved so TearDown can put it back. This fixture's recorder is
        // used only while the test runs.
        antes_ = ExibidorMensagens();
        SetExibidorMensagens(&mensagens);
        Inicia();
        // DM_Geral is a global pointer to this fixture's module. It must be set before any dialog
        // reads Rs_Orvex2000 from it.
        DM_Geral = modulo.get();
    }
    void TearDown() override {
        // The steps run in reverse order of SetUp. FormIDChamador and SistemaChamador are zeroed
        // so a later test does not inherit the 210 set by the window-information test.
        DM_Geral = nullptr;
        SetExibidorMensagens(antes_);
        FormIDChamador = SistemaChamador = 0;
        ServidorGeral::TearDown();
    }
    MensagensGravadas mensagens;
    IExibidorMensagens* antes_ = nullptr;
};

// A city code typed in the dialog, checked against the stand-in's cities.
class DialogoCidade : public DialogoServidor {
protected:
    void SetUp() override {
        // The program's start-up first: the edit's properties are read by name.
        IniciaFrameworkComoPrograma();
        DialogoServidor::SetUp();
        // The dialog is created only after the base SetUp, so DM_Geral already points at the
        // module used on the next lines.
        f.reset(CriaForm<TDialogoTeste>(nullptr));
        cidades = new TOxClientDataSet(f.get());
        cidades->SetName(QStringLiteral("CDS_Cidade_"));
        cidades->SetServidorRemoto(DM_Geral->Rs_Orvex2000);
        cidades->TableOwner = QStringLiteral("OXGLO");
        cidades->TableName = QStringLiteral("GLO_CIDADE");
        cidades->Titulo = QStringLiteral("Cidades");
        cidades->SetPkFields(QStringLiteral("CID_IN_CODIGO"));
        cidades->SQL().SetText(QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE"));
        auto* fonteCidades = new TOxDataSource(f.get());
        fonteCidades->SetDataSet(cidades);
        auto* lk = new TOxCLookup(f.get());
        lk->SetName(QStringLiteral("LK_Cidade"));
        lk->SetLookupSource(fonteCidades);
        // The bound dataset holds one posted record, code 1 "Curitiba", in browse state. The edit
        // therefore starts out showing an existing code.
        dados = new TOxClientDataSet(f.get());
        dados->FieldDefs().Add(QStringLiteral("CID_IN_CODIGO"), data::ftInteger);
        dados->FieldDefs().Add(QStringLiteral("CID_ST_NOME"), data::ftString, 60);
        dados->CreateDataSet();
        dados->Append();
        dados->FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetAsInteger(1);
        dados->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Curitiba"));
        dados->Post();
        auto* fonte = new data::TDataSource(f.get());
        fonte->SetDataSet(dados);
        edit = new TOxDBEditConsulta(f.get());
        edit->SetName(QStringLiteral("Ed_CodCidade"));
        edit->SetParent(f->Ts_Geral);
        edit->SetBounds(10, 100, 80, 21);
        // The display, data and lookup fields are set between BeginLoading and Loaded, as when the
        // edit is read from a resource. The data source and lookup are attached only after Loaded.
        edit->BeginLoading();
        edit->SetDisplayField(QStringLiteral("cid_in_codigo;"));
        edit->SetDataFields(QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"));
        // The tests expect a valid code to fill CID_ST_NOME from the city table as well, not only
        // CID_IN_CODIGO.
        edit->SetLookupFields(QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"));
        edit->Loaded();
        edit->SetDataSource(fonte);
        edit->SetLookup(lk);
    }
    void TearDown() override {
        f.reset();
        DialogoServidor::TearDown();
    }
    // The city the stand-in's file holds under a code.
    QString CidadeNoBanco(int codigo) {
        // The city table is queried directly, not through the dialog. QStringList::value(0) gives
        // an empty string when no row matches, which is how a missing code shows up.
        return LinhasNoBanco(banco, QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = %1")
                                        .arg(codigo))
            .value(0);
    }
    int Modal(TDialogoTeste* d, const std::function<void(TDialogoTeste*)>& acao) {
        QuandoModalAbrir espera([&](ui::TCustomForm*) { acao(d); });
        return d->ShowModal();
    }
    // The window system gives the activation back to the dialog once the
    // refusal's box is gone (the offscreen platform leaves that to us).
    static void VoltaAoDialogo(TDialogoTeste* d) {
        // The dialog must hold activation again before further keys are sent, so they reach the
        // edit rather than nothing.
        d->Handle()->activateWindow();
        QCoreApplication::processEvents();
    }
    // Types a code over the edit's text.
    void DigitaCodigo(const QString& codigo) {
        edit->SetFocus();
        QCoreApplication::processEvents();
        // Selecting all first makes the typed code replace the current text, such as "1", instead
        // of being added to it.
        edit->SelectAll();
        Digita(f.get(), codigo);
    }
    std::unique_ptr<TDialogoTeste> f;
    TOxClientDataSet *cidades = nullptr, *dados = nullptr;
    TOxDBEditConsulta* edit = nullptr;
};

// A refused code with Ctrl+Enter: the refusal shows, the dialog stays open
// with the focus on the edit and nothing posted; the valid code typed next is
// what Ctrl+Enter stores.
TEST_F(DialogoCidade, ARefusedCodeKeepsTheDialogOpenAndTheNextCodeIsStored) {
    // These preconditions come first: code 99 is absent from the table and code 2 is present.
    // Otherwise the test would not exercise a refusal followed by a valid code.
    ASSERT_EQ(CidadeNoBanco(99), QString());
    ASSERT_FALSE(CidadeNoBanco(2).isEmpty());
    teste::LeitorCaixas caixas;  // the refusal's box on screen, read and closed with Enter
    bool aberto = false, focado = false;
    int recusas = 0;
    const int r = Modal(f.get(), [&](TDialogoTeste* d) {
        DigitaCodigo(QStringLiteral("99"));
        Tecla(d, Qt::Key_Return, Qt::ControlModifier);
        QCoreApplication::processEvents();
        // The boxes are counted right after the refused Ctrl+Enter, before anything else can raise
        // another.
        recusas = caixas.Textos.size();
        VoltaAoDialogo(d);
        aberto = d->Handle()->isVisible() && d->ModalResult() == ui::mrNone;
        focado = edit->Focused();
        // If the refusal closed the dialog, nothing more is typed into it. The failure is then
        // reported by the expectations after ShowModal returns.
        if (!aberto) return;
        DigitaCodigo(QStringLiteral("2"));
        Tecla(d, Qt::Key_Return, Qt::ControlModifier);
    });
    ASSERT_EQ(recusas, 1);
    EXPECT_TRUE(caixas.Textos[0].startsWith(QStringLiteral("Um registro com valor[99]"))) << caixas.Textos[0].toStdString();
    EXPECT_TRUE(aberto);
    EXPECT_TRUE(focado);
    EXPECT_EQ(r, ui::mrOk);
    EXPECT_EQ(dados->State(), data::dsBrowse);
    EXPECT_EQ(dados->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 2);
    EXPECT_EQ(dados->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString(), CidadeNoBanco(2));
}

// On the Tab path: the refusal brings the focus back to the edit, and the valid
// code typed next is taken when the edit is left.
TEST_F(DialogoCidade, AfterARefusedCodeOnTabTheFocusIsBackAndTheNextCodeIsTaken) {
    teste::LeitorCaixas caixas;
    bool focadoAposRecusa = false, saiu = false;
    int recusas = 0;
    const int r = Modal(f.get(), [&](TDialogoTeste* d) {
        DigitaCodigo(QStringLiteral("99"));
        Tecla(d, Qt::Key_Tab);
        QCoreApplication::processEvents();
        // Only the refusal from leaving the edit with Tab should have produced a box by this
        // point.
        recusas = caixas.Textos.size();
        VoltaAoDialogo(d);
        focadoAposRecusa = edit->Focused();
        Digita(d, QStringLiteral("3"));
        Tecla(d, Qt::Key_Tab);
        QCoreApplication::processEvents();
        // True only if the second Tab left the edit. That means code 3 was accepted and the focus
        // was not held back.
        saiu = !edit->Focused();
        CliqueJanela(d->Bo_OK);
    });
    EXPECT_EQ(recusas, 1);
    // Still one box after the second Tab, so code 3 raised no refusal.
    EXPECT_EQ(caixas.Textos.size(), 1);
    EXPECT_TRUE(focadoAposRecusa);
    EXPECT_TRUE(saiu);
    EXPECT_EQ(r, ui::mrOk);
    EXPECT_EQ(dados->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 3);
    EXPECT_EQ(dados->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString(), CidadeNoBanco(3));
}

TEST_F(DialogoServidor, WindowInformationShowsNameNumberTitleClassAndSystem) {
    // The caller's ID is set before the dialog is created, and the new dialog takes it as its
    // FormID.
    FormIDChamador = 210;
    std::unique_ptr<TDialogoTeste> f(CriaForm<TDialogoTeste>(nullptr));
    ASSERT_EQ(f->FormID, 210);
    // The query joins title, system code and system name with '|' into a single row. After the
    // split, partes[0] is the title, partes[1] the system code and partes[2] the system name.
    const QStringList janela = LinhasNoBanco(
        banco, QStringLiteral("SELECT J.JAN_ST_TITULO || '|' || J.SIS_IN_CODIGO || '|' || S.SIS_ST_NOME FROM "
                              "OXGLO.GLO_JANELA J JOIN OXGLO.GLO_SISTEMA S ON S.SIS_IN_CODIGO = J.SIS_IN_CODIGO "
                              "WHERE J.JAN_IN_CODIGO = 210"));
    ASSERT_EQ(janela.size(), 1);
    const QStringList partes = janela.first().split(QLatin1Char('|'));
    // A right click on the status bar opens its popup; the first item is chosen with the keyboard.
    Ativa(f.get());
    QWidget* barra = f->StatusBar1->Handle();
    QWindow* w = f->Handle()->windowHandle();
    // The point is the status bar's centre in dialog coordinates, since the window receives
    // window-local positions. The global position comes from mapToGlobal.
    const QPointF local = barra->mapTo(f->Handle(), barra->rect().center());
    using WSI = QWindowSystemInterface;
    // A right-button press followed by a release, both delivered synchronously, so each is handled
    // before the call returns. On release the held buttons are NoButton.
    WSI::handleMouseEvent<WSI::SynchronousDelivery>(w, local, w->mapToGlobal(local.toPoint()), Qt::RightButton,
                                                    Qt::RightButton, QEvent::MouseButtonPress);
    WSI::handleMouseEvent<WSI::SynchronousDelivery>(w, local, w->mapToGlobal(local.toPoint()), Qt::NoButton,
                                                    Qt::RightButton, QEvent::MouseButtonRelease);
    QCoreApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("Mn_FormInform"));
    QStringList legendas;
    for (QAction* a : menu->actions()) legendas << a->text();
    EXPECT_EQ(legendas, (QStringList{QStringLiteral("Informações desta Janela"), QStringLiteral("Ajuda de Processo"),
                                     QStringLiteral("Ajuda de Tela"), QStringLiteral("Histórico de Modificações")}));
    // Down highlights the first item and Return triggers it. Each key is followed by processing so
    // the menu reacts before the next one.
    for (int tecla : {int(Qt::Key_Down), int(Qt::Key_Return)}) {
        WSI::handleKeyEvent<WSI::SynchronousDelivery>(menu->windowHandle(), QEvent::KeyPress, tecla, Qt::NoModifier);
        QCoreApplication::processEvents();
    }
    // Exactly one message must be recorded, and it comes through MensagensGravadas rather than a
    // real box.
    ASSERT_EQ(mensagens.Textos.size(), 1u);
    // The lines are separated by '\r'. Descrição takes the title, Sistema the system name and
    // Sistema Nº the system code.
    EXPECT_EQ(mensagens.Textos[0].first,
              QStringLiteral("Nome: DialogoTeste\rNº: 210\rDescrição: %1\rClasse: TDialogoTeste\rSistema: %2\r"
                             "Sistema Nº: %3")
                  .arg(partes[0], partes[2], partes[1]));
    EXPECT_EQ(mensagens.Textos[0].second, tmInformacao);
}

}  // namespace
