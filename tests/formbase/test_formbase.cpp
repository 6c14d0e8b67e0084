// The base form over real widgets offscreen: creation, the field search and
// its keys, the child and hot keys, Ctrl+Q, identity hints, captions without
// a server, the printer popup and the routing of form requests.
#include "tests/IniciaFramework.h"
#include "FormsTeste.h"
#include "tests/EntradaJanela.h"

#include "framework/forms/uDataModuleGeral.h"
#include "framework/forms/uFormORVEX.h"
#include "ui/Menus.h"
#include "framework/services/cUtil.h"
#include "framework/services_ui/cUtilDialogos.h"
#include "rtl/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Printers.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

using namespace teste;
using rtl::String;

namespace {

// The search colours as the form resource and the field search give them:
// every hit yellow ($FFFF), the current one 4495863, the counter 16640452,
// the counter without hits 11319547.
constexpr ui::TColor Amarelo = 0x00FFFF, Laranja = 4495863, CorContador = 16640452, CorSemAchados = 11319547;

// Each test builds forms on the real framework, with a fake clock and scripted dialogs, and resets
// the globals it touches afterwards.
class BaseForm : public ::testing::Test {
protected:
    // Starting the framework as the program does must have made the general data module; the fake
    // clock records each sleep instead of waiting, which lets the search strip's slide be checked
    // step by step.
    void SetUp() override {
        teste::IniciaFrameworkComoPrograma();
        ASSERT_NE(DM_Geral, nullptr);  // the start-up made it
        rtl::SetClock(&relogio);
        MostraInfoControles = false;
    }
    // Forms are destroyed first, while the fake clock is still installed, and then every global a
    // test may have set goes back to its neutral value for the next test.
    void TearDown() override {
        forms_.clear();
        rtl::SetClock(nullptr);
        ModuloChamador.clear();
        SistemaChamador = FormIDChamador = 0;
        MostraInfoControles = false;
        ProcTeclaCtrlAltF5 = nullptr;
        ProcTeclaCtrlAltF8 = nullptr;
        ModoDesenvolvimento = false;
    }
    // Forms are made through CriaForm and held in forms_, so each lives until TearDown whatever
    // the test asserts.
    template <class T = TFormTeste>
    T* Novo() {
        T* f = CriaForm<T>(nullptr);
        forms_.emplace_back(f);
        return f;
    }
    // The names of the hits in their order.
    static QStringList Achados(TFormORVEX* f) {
        QStringList nomes;
        TOxClientDataSet* d = f->CL_CampoEncontrado_;
        // The current hit is remembered so that walking the list leaves the search where it was.
        const int atual = d->RecNo();
        for (d->First(); !d->Eof(); d->Next()) nomes << d->FieldByName(QStringLiteral("COMPONENT_NAME"))->AsString();
        // Back at the first record, the loop steps forward to the remembered record number,
        // stopping at the end if that number is never reached.
        d->First();
        while (d->RecNo() != atual && !d->Eof()) d->Next();
        return nomes;
    }

    // Sleeps collects the duration of each sleep requested through the clock.
    rtl::FakeClock relogio;
    std::unique_ptr<ui::TApplication> app_;
    std::vector<std::unique_ptr<ui::TCustomForm>> forms_;
    // Message boxes are answered by script and kept in dialogs.Messages instead of being shown.
    ui::ScopedScriptedDialogs dialogos;
};

// The opener globals are set before creation, and the hint list gets an entry, to show that
// creation copies the first and empties the second.
TEST_F(BaseForm, CreationCopiesTheOpenerValuesAndSetsTheFormUp) {
    ModuloChamador = QStringLiteral("FINANCEIRO");
    SistemaChamador = 12;
    FormIDChamador = 210;
    ListaHintsInfo->Add(QStringLiteral("Name: velho"));
    TFormTeste* f = Novo();
    EXPECT_EQ(f->Modulo, QStringLiteral("FINANCEIRO"));
    EXPECT_EQ(f->Sistema, 12);
    EXPECT_EQ(f->FormID, 210);
    EXPECT_TRUE(f->KeyPreview);
    EXPECT_TRUE(f->CarregaScriptAoCriar);
    EXPECT_FALSE(f->ScriptSuspenso);
    EXPECT_EQ(f->Script, nullptr);
    ASSERT_NE(f->Niveis, nullptr);
    ASSERT_NE(f->BarraTitulo, nullptr);
    EXPECT_EQ(ListaHintsInfo->Count(), 0);
    // The maximum size is checked against the primary screen of the offscreen platform.
    const QSize tela = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(f->MinMax->MaxWidth, tela.width());
    EXPECT_EQ(f->MinMax->MaxHeight, tela.height());
    // The hit datasets are open and empty from creation, before any search has run.
    EXPECT_TRUE(f->CL_CampoEncontrado_->Active());
    EXPECT_TRUE(f->CL_CampoEncontrado_->IsEmpty());
    EXPECT_TRUE(f->CL_HerancaDoCampoEncontrado_->Active());
    EXPECT_FALSE(f->Pn_BasePesquisa->Visible());
}

// A form whose creation handler fails never reaches its caller.
class TFormQueFalha : public TFormORVEX {
    OX_OBJECT(TFormQueFalha, TFormORVEX)
public:
    using TFormORVEX::TFormORVEX;

protected:
    // The base creation handler runs first, so the throw comes after the base form is fully set
    // up.
    void FormCreate(classes::TObject* Sender) override {
        TFormORVEX::FormCreate(Sender);
        throw rtl::Exception(QStringLiteral("falhou ao criar"));
    }
};

TEST_F(BaseForm, AnExceptionWhileCreatingReachesTheCreatorAndTheFormIsGone) {
    const int antes = ui::Screen->FormCount();
    // The form count must not change, so the failed form is not left registered with the screen.
    EXPECT_THROW(CriaForm<TFormQueFalha>(nullptr), rtl::Exception);
    EXPECT_EQ(ui::Screen->FormCount(), antes);
}

TEST_F(BaseForm, CtrlFSlidesTheStripInAndTypingFindsFieldsByCaption) {
    TFormTeste* f = Novo();
    Ativa(f);
    // The focus starts on another field, so the test shows Ctrl+F moving it into the search box.
    f->EdOutro->SetFocus();
    QCoreApplication::processEvents();
    // Earlier sleeps are dropped so only the slide-in is counted.
    relogio.Sleeps.clear();
    Tecla(f, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(f->Pn_BasePesquisa->Visible());
    // The strip ends right-aligned in the client area, two pixels from the top.
    EXPECT_EQ(f->Pn_BasePesquisa->Top(), 2);
    EXPECT_EQ(f->Pn_BasePesquisa->Left(), f->ClientWidth() - f->Pn_BasePesquisa->Width());
    // From -30 to 2 one pixel at a time, 10 ms each.
    EXPECT_EQ(relogio.Sleeps, std::vector<unsigned>(33, 10));
    EXPECT_EQ(QApplication::focusWidget(), f->Ed_Pesq_Campo->Handle());

    // The search box has the focus, so the typed keys land there.
    Digita(f, QStringLiteral("nome"));
    EXPECT_EQ(f->Ed_Pesq_Campo->Text(), QStringLiteral("nome"));
    // Outermost page first, then top, then left; the label on the hidden tab is no hit.
    // The "Nomes" tab sits above its page's label at 30.
    EXPECT_EQ(Achados(f), (QStringList{"Lb_Cliente", "Ck_Nota", "Ts_Nomes", "Lb_Fantasia"}));
    // The counter reads current position "de" hit count.
    EXPECT_EQ(f->TextoContador(), QStringLiteral("1 de 4"));
    // A screenshot is saved in the working directory to check the look by eye.
    f->Handle()->grab().save(QStringLiteral("formbase-pesquisa.png"));
    // The current hit turns orange and loses its transparency, every other hit turns yellow, and
    // the hidden tab's label keeps its parent's colour.
    EXPECT_EQ(f->LbCliente->Color(), Laranja);
    EXPECT_FALSE(f->LbCliente->Transparent);
    EXPECT_EQ(f->LbFantasia->Color(), Amarelo);
    EXPECT_EQ(f->CkNota->Color(), Amarelo);
    EXPECT_TRUE(f->LbOculto->ParentColor());

    // Ctrl+N walks on, switching pages; after the last it wraps to the first.
    Tecla(f, Qt::Key_N, Qt::ControlModifier);
    // Ck_Nota is the second hit, so it takes the orange and Lb_Cliente goes back to yellow.
    EXPECT_EQ(f->TextoContador(), QStringLiteral("2 de 4"));
    EXPECT_EQ(f->CkNota->Color(), Laranja);
    EXPECT_EQ(f->LbCliente->Color(), Amarelo);
    // The third hit is the Nomes tab itself, and reaching it brings its page forward.
    Tecla(f, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f->Pc->ActivePage(), f->Abas[1]);
    // Moving on reaches the fourth hit, Lb_Fantasia, and the next step wraps to Lb_Cliente on the
    // first page.
    Tecla(f, Qt::Key_N, Qt::ControlModifier);
    Tecla(f, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f->TextoContador(), QStringLiteral("1 de 4"));
    EXPECT_EQ(f->Pc->ActivePage(), f->Abas[0]);
    // Ctrl+P before the first wraps to the last, and the hit's field takes the focus.
    Tecla(f, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(f->TextoContador(), QStringLiteral("4 de 4"));
    EXPECT_EQ(f->Pc->ActivePage(), f->Abas[1]);
    EXPECT_EQ(QApplication::focusWidget(), f->EdFantasia->Handle());  // Lb_Fantasia's field
}

// Each search step below is checked by the counter text and the counter's colour.
TEST_F(BaseForm, TheCounterTellsNoHitsAndEscClosesTheStrip) {
    TFormTeste* f = Novo();
    Ativa(f);
    Tecla(f, Qt::Key_F, Qt::ControlModifier);
    // "cli" appears only in the caption "Nome do cliente", hence one hit.
    Digita(f, QStringLiteral("cli"));
    ASSERT_EQ(f->TextoContador(), QStringLiteral("1 de 1"));
    // Typing goes on from the end, so the search text becomes "clizz" and matches nothing; the
    // counter turns to its no-hit colour and the former hit gets its parent's colour back.
    Digita(f, QStringLiteral("zz"));
    EXPECT_EQ(f->TextoContador(), QStringLiteral("0 de 0"));
    EXPECT_EQ(f->Lb_Qtdd->Color(), CorSemAchados);
    EXPECT_TRUE(f->LbCliente->ParentColor());
    // The navigation keys do nothing without hits.
    Tecla(f, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f->TextoContador(), QStringLiteral("0 de 0"));
    // An empty search text gives an empty counter in its normal colour rather than "0 de 0".
    f->Ed_Pesq_Campo->SetText(String());
    EXPECT_EQ(f->TextoContador(), String());
    EXPECT_EQ(f->Lb_Qtdd->Color(), CorContador);

    // Hits are made again so the test can see Esc clear them, and the sleeps start afresh so only
    // the slide-out is counted.
    Digita(f, QStringLiteral("nome"));
    relogio.Sleeps.clear();
    Tecla(f, Qt::Key_Escape);
    EXPECT_FALSE(f->Pn_BasePesquisa->Visible());
    // Sliding back out takes the same 33 one-pixel steps of 10 ms, ending hidden at -30.
    EXPECT_EQ(f->Pn_BasePesquisa->Top(), -30);
    EXPECT_EQ(relogio.Sleeps, std::vector<unsigned>(33, 10));
    // Closing empties both hit datasets and gives every hit its parent's colour and transparency
    // back.
    EXPECT_TRUE(f->CL_CampoEncontrado_->IsEmpty());
    EXPECT_TRUE(f->CL_HerancaDoCampoEncontrado_->IsEmpty());
    EXPECT_TRUE(f->LbCliente->ParentColor());
    EXPECT_TRUE(f->LbCliente->Transparent);
    // Esc in the strip closes it and is no action key for the form.
    EXPECT_TRUE(f->Acoes.empty());
}

TEST_F(BaseForm, EnterInTheSearchBoxMovesToTheCurrentHitsField) {
    TFormTeste* f = Novo();
    Ativa(f);
    Tecla(f, Qt::Key_F, Qt::ControlModifier);
    Digita(f, QStringLiteral("fantasia"));
    ASSERT_EQ(f->TextoContador(), QStringLiteral("1 de 1"));
    Tecla(f, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->EdFantasia->Handle());
}

TEST_F(BaseForm, KeysTypedInAChildControlReachTheActionAndKeyHooks) {
    // Each case gives a key, its modifiers, the action codes expected through ExecutaAcaoTecla and
    // the key code and shift state expected through ProcessaTecla.
    struct Caso {
        int tecla;
        Qt::KeyboardModifiers mods;
        std::vector<int> acoes;
        int vk;
        ui::TShiftState shift;
    };
    // Return, Ctrl+Return, Esc, Ctrl+Insert and Ctrl+Delete map to actions 1, 2, 3, 5 and 6; plain
    // Insert and Shift+A give no action, yet every key still reaches ProcessaTecla once.
    const std::vector<Caso> casos{
        {Qt::Key_Return, Qt::NoModifier, {1}, 0x0D, 0},
        {Qt::Key_Return, Qt::ControlModifier, {2}, 0x0D, ui::ssCtrl},
        {Qt::Key_Escape, Qt::NoModifier, {3}, 0x1B, 0},
        {Qt::Key_Insert, Qt::ControlModifier, {5}, 0x2D, ui::ssCtrl},
        {Qt::Key_Delete, Qt::ControlModifier, {6}, 0x2E, ui::ssCtrl},
        {Qt::Key_Insert, Qt::NoModifier, {}, 0x2D, 0},
        {Qt::Key_A, Qt::ShiftModifier, {}, 'A', ui::ssShift},
    };
    TFormTeste* f = Novo();
    Ativa(f);
    for (const Caso& c : casos) {
        // The focus is put back on the form's own edit each time, since an action key may have
        // moved it, and both records are emptied.
        f->EdOutro->SetFocus();
        QCoreApplication::processEvents();
        f->Acoes.clear();
        f->Teclas.clear();
        Tecla(f, c.tecla, c.mods);
        EXPECT_EQ(f->Acoes, c.acoes) << "key " << c.tecla;
        ASSERT_EQ(f->Teclas.size(), 1u) << "key " << c.tecla;
        EXPECT_EQ(f->Teclas[0].first, c.vk);
        EXPECT_EQ(f->Teclas[0].second, c.shift);
    }
}

TEST_F(BaseForm, CtrlQPutsTheRememberedValueBackAndMovesOn) {
    TFormTeste* f = Novo();
    // A one-record dataset holding "Ana", owned by the form, feeds a data-aware edit added to the
    // form at run time.
    auto* dados = new data::TClientDataSet(f);
    dados->FieldDefs().Add(QStringLiteral("NOME"), data::ftString, 40);
    dados->CreateDataSet();
    dados->Append();
    dados->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("Ana"));
    dados->Post();
    auto* fonte = new data::TDataSource(f);
    fonte->SetDataSet(dados);
    auto* edit = new TOxDBEdit(f);
    edit->SetName(QStringLiteral("Ed_Nome"));
    edit->SetParent(f);
    edit->SetBounds(300, 250, 100, 21);
    edit->SetTabStop(true);
    edit->SetDataSource(fonte);
    edit->SetDataField(QStringLiteral("NOME"));
    Ativa(f);

    // Nothing remembered: the control and the focus stay.
    edit->SetFocus();
    // With nothing remembered for this form and control, Ctrl+Q must change neither the text, the
    // focus nor the dataset's browse state.
    QCoreApplication::processEvents();
    Tecla(f, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("Ana"));
    EXPECT_EQ(QApplication::focusWidget(), edit->Handle());
    EXPECT_EQ(dados->State(), data::dsBrowse);

    // The value is remembered under the form's class name and the control's name, the pair Ctrl+Q
    // looks up; accents and an apostrophe show the text is kept as it is.
    GravaUltimoValor(QStringLiteral("TFormTeste"), QStringLiteral("Ed_Nome"), rtl::Variant(QStringLiteral("João d'Ávila")));
    Tecla(f, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("João d'Ávila"));
    // Writing the value puts the dataset into edit, and the focus then moves off the control.
    EXPECT_EQ(dados->State(), data::dsEdit);
    EXPECT_NE(QApplication::focusWidget(), edit->Handle());
}

TEST_F(BaseForm, CtrlF10ShowsEachControlsIdentityAtTheNextActivation) {
    TFormTeste* f = Novo();
    // A hint of the field's own, with a tilde and semicolons, must survive the identity hints.
    f->EdFantasia->SetHint(QStringLiteral("Título~texto; com ponto e vírgula"));
    Ativa(f);
    f->EdOutro->SetFocus();
    QCoreApplication::processEvents();
    // Ctrl+F10 turns on a global setting; the hints change only at a later activation, so
    // Ed_Cliente's hint is still empty right after the key.
    Tecla(f, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_TRUE(MostraInfoControles);
    EXPECT_EQ(f->EdCliente->Hint(), String());
    TFormTeste* outro = Novo();
    Ativa(outro);
    // Activating another form and coming back is what applies the identity hints.
    Ativa(f);
    // An identity hint gives name and class, top and left, split by carriage returns.
    EXPECT_EQ(f->EdCliente->Hint(),
              QStringLiteral("Name: Ed_Cliente:ToxEdit\rTop: %1\rLeft: %2").arg(f->EdCliente->Top()).arg(f->EdCliente->Left()));
    EXPECT_EQ(f->EdFantasia->Hint(), QStringLiteral("Título~texto; com ponto e vírgula"));
    EXPECT_TRUE(f->ShowHint());
    // Pressing Ctrl+F10 again turns the global setting back off.
    Tecla(f, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_FALSE(MostraInfoControles);
}

// The hooks are given capture-less lambdas, so what they record is kept in these globals.
int chamadasF5 = 0, chamadasF8 = 0;
ui::TForm* formF8 = nullptr;

TEST_F(BaseForm, CtrlAltF5AndF8CallTheirProceduresOnlyWhenSet) {
    TFormTeste* f = Novo();
    Ativa(f);
    chamadasF5 = chamadasF8 = 0;
    Tecla(f, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
    Tecla(f, Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(chamadasF5 + chamadasF8, 0);
    // Before these hooks are set, the two keys call nothing.
    ProcTeclaCtrlAltF5 = [](ui::TForm*) { ++chamadasF5; };
    ProcTeclaCtrlAltF8 = [](std::vector<data::TDataSource*>* fontes, int aux, ui::TForm* form) {
        ++chamadasF8;
        EXPECT_EQ(fontes, nullptr);
        EXPECT_EQ(aux, 0);
        formF8 = form;
    };
    Tecla(f, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
    Tecla(f, Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier);
    // Ctrl+F5 without Alt must not reach the F5 hook, so each count stays at one.
    Tecla(f, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(chamadasF5, 1);
    EXPECT_EQ(chamadasF8, 1);
    EXPECT_EQ(formF8, f);
}

TEST_F(BaseForm, TheCaptionShowsTheWindowTitleAndThePeriodWithoutACompany) {
    // The period is set, yet the caption below shows no company, only the title and the no-company
    // text.
    DM_Geral->SetAno(2026);
    DM_Geral->SetMes(3);
    TFormTeste* f = Novo();
    f->TituloJanela = QStringLiteral("Cadastro de Clientes");
    // Not active and not forced: nothing changes.
    f->AtualizaCaption(nullptr, false);
    EXPECT_EQ(f->BarraTitulo->CompanyText.Caption, String());
    // Forcing the update fills the title bar even though the form isn't active: the window title,
    // then the no-company text, with the caption part hidden.
    f->AtualizaCaption(nullptr, true);
    EXPECT_EQ(f->BarraTitulo->CompanyText.Caption, QStringLiteral("Cadastro de Clientes"));
    EXPECT_EQ(f->BarraTitulo->AppNameText.Caption, QStringLiteral("[Nenhuma empresa ativa]"));
    EXPECT_FALSE(f->BarraTitulo->CaptionText.Visible);
    Ativa(f);
    // The native window title joins the two parts with one space.
    EXPECT_EQ(f->Handle()->windowTitle(), QStringLiteral("Cadastro de Clientes [Nenhuma empresa ativa]"));
    f->Handle()->grab().save(QStringLiteral("formbase-caption.png"));
}

TEST_F(BaseForm, ACaptionWithADatasetShowsItsTitleAndItsCaptionFields) {
    TFormTeste* f = Novo();
    auto* d = new TOxClientDataSet(f);
    d->Titulo = QStringLiteral("Clientes");
    d->FieldDefs().Add(QStringLiteral("CODIGO"), data::ftInteger);
    d->FieldDefs().Add(QStringLiteral("NOME"), data::ftString, 40);
    d->FieldDefs().Add(QStringLiteral("VAZIO"), data::ftString, 10);
    d->CreateDataSet();
    d->Append();
    d->FieldByName(QStringLiteral("CODIGO"))->SetAsInteger(12);
    d->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("Maria"));
    d->Post();
    // Caption fields are split at ';' and empty values skipped: CODIGO gives 12, VAZIO is null and
    // left out, NOME gives Maria, making " - 12 Maria ".
    d->CaptionFields = QStringLiteral("CODIGO;VAZIO;NOME");
    f->AtualizaCaption(d, true);
    EXPECT_EQ(f->BarraTitulo->CompanyText.Caption, QStringLiteral("Clientes"));
    EXPECT_TRUE(f->BarraTitulo->AppNameText.Visible);
    EXPECT_EQ(f->BarraTitulo->AppNameText.Caption, QStringLiteral("[Nenhuma empresa ativa]"));
    EXPECT_EQ(f->BarraTitulo->CaptionText.Caption, QStringLiteral(" - 12 Maria "));
    EXPECT_TRUE(f->BarraTitulo->CaptionText.Visible);
}

// A plain main window that opens forms by number, and a module window, known by its class name.
class TFormPrincipalTeste : public TFormORVEX {
    OX_OBJECT(TFormPrincipalTeste, TFormORVEX)
public:
    using TFormORVEX::TFormORVEX;
    // A request as received: the form asking, its window and the form number.
    struct Pedido {
        ui::TForm* Form;
        QWidget* Janela;
        int FormID;
    };
    std::vector<Pedido> Pedidos;
    int Periodos = 0;
    std::vector<String> Mensagens;
    void AbreFormID(ui::TForm* Form, QWidget* Janela, int FormID) override { Pedidos.push_back({Form, Janela, FormID}); }
    void PeriodoAlterado() override { ++Periodos; }
    // A fixed answer, so a test can see the main form's return value reach the form that handed
    // the message on.
    int RepassaMensagemPrincipal(const String& Texto) override {
        Mensagens.push_back(Texto);
        return 42;
    }
};

// Implementing the permission check interface is what marks a main form as a module window.
class TFormModulo : public TFormPrincipalTeste, public IVerificaPermissaoForm {
    OX_OBJECT(TFormModulo, TFormPrincipalTeste)
public:
    using TFormPrincipalTeste::TFormPrincipalTeste;
    std::vector<Pedido> Verificados;
    // Requests are only recorded; nothing is opened.
    void VerificaPermissaoForm(ui::TForm* Form, QWidget* Janela, int FormID) override {
        Verificados.push_back({Form, Janela, FormID});
    }
};

TEST_F(BaseForm, ExecutaFormIDGoesToTheModuleWindowsCheckOrToThePlainMainForm) {
    auto* principal = Novo<TFormPrincipalTeste>();
    app_ ? app_->SetMainForm(principal) : ui::Application->SetMainForm(principal);
    TFormTeste* f = Novo();
    // A plain main form gets the request through AbreFormID, with the asking form, its window and
    // the number.
    f->ExecutaFormID(320);
    ASSERT_EQ(principal->Pedidos.size(), 1u);
    EXPECT_EQ(principal->Pedidos[0].Form, f);
    EXPECT_EQ(principal->Pedidos[0].Janela, f->Handle());
    EXPECT_EQ(principal->Pedidos[0].FormID, 320);

    auto* modulo = Novo<TFormModulo>();
    // With the module window as main form, the request goes through its permission check and
    // AbreFormID is not called, on it or on the earlier main form.
    ui::Application->SetMainForm(modulo);
    f->ExecutaFormID(210);
    ASSERT_EQ(modulo->Verificados.size(), 1u);
    EXPECT_EQ(modulo->Verificados[0].Form, f);
    EXPECT_EQ(modulo->Verificados[0].FormID, 210);
    EXPECT_TRUE(modulo->Pedidos.empty());
    EXPECT_EQ(principal->Pedidos.size(), 1u);
    // On a module window the caption shows its own title whatever the dataset.
    modulo->TituloJanela = QStringLiteral("Financeiro");
    modulo->AtualizaCaption(modulo->CL_CampoEncontrado_, true);
    EXPECT_EQ(modulo->BarraTitulo->CompanyText.Caption, QStringLiteral("Financeiro"));
    // The main form is cleared before the fixture destroys the forms.
    ui::Application->SetMainForm(nullptr);
}

TEST_F(BaseForm, TheMainFormHearsPeriodChangesAndMessagesHandedOnByOtherForms) {
    TFormTeste* f = Novo();
    // With no main form a handed-on message returns 0.
    EXPECT_EQ(f->RepassaMensagemPrincipal(QStringLiteral("sem principal")), 0);
    auto* principal = Novo<TFormPrincipalTeste>();
    ui::Application->SetMainForm(principal);
    // Each real change of year or month tells the main form once; Mes % 12 + 1 keeps the month in
    // 1..12, so 12 becomes 1.
    DM_Geral->SetAno(static_cast<uint16_t>(DM_Geral->Ano + 1));
    EXPECT_EQ(principal->Periodos, 1);
    DM_Geral->SetMes(static_cast<uint16_t>(DM_Geral->Mes % 12 + 1));
    EXPECT_EQ(principal->Periodos, 2);
    // Setting the month it already has tells the main form nothing.
    DM_Geral->SetMes(DM_Geral->Mes);
    EXPECT_EQ(principal->Periodos, 2);
    EXPECT_EQ(f->RepassaMensagemPrincipal(QStringLiteral("Relatório pronto")), 42);
    EXPECT_EQ(principal->Mensagens, std::vector<String>{QStringLiteral("Relatório pronto")});
    ui::Application->SetMainForm(nullptr);
}

TEST_F(BaseForm, TheListingFillsTheReportRequestAndAsksTheMainFormForForm1111) {
    auto* principal = Novo<TFormPrincipalTeste>();
    ui::Application->SetMainForm(principal);
    TFormTeste* f = Novo();
    f->Modulo = QStringLiteral("FATURAMENTO");
    // The listing takes the report name, the system and the title from its arguments and the
    // module from the form.
    f->ExecutaListagem(f, QStringLiteral("Listagem_TFormTeste"), 7, QStringLiteral("Clientes"));
    EXPECT_EQ(ParamGerador.Form, f);
    // The report name is stored upper-cased.
    EXPECT_EQ(ParamGerador.NomeRelatorio, QStringLiteral("LISTAGEM_TFORMTESTE"));
    EXPECT_EQ(ParamGerador.Titulo, QStringLiteral("Clientes"));
    EXPECT_EQ(ParamGerador.Modulo, QStringLiteral("FATURAMENTO"));
    EXPECT_EQ(ParamGerador.Sistema, 7);
    ASSERT_EQ(principal->Pedidos.size(), 1u);
    // Filling the request ends with the main form being asked for form 1111.
    EXPECT_EQ(principal->Pedidos[0].FormID, 1111);
    ui::Application->SetMainForm(nullptr);
}

class ImpressorasTeste : public ui::IServicoImpressao {
public:
    std::vector<ui::TRegistroImpressora> Lista;
    // A copy of Lista is returned on each call, so changing Lista changes what the next popup
    // shows.
    std::vector<ui::TRegistroImpressora> Impressoras() override { return Lista; }
};

TEST_F(BaseForm, ThePrinterPopupListsThePrintersAndHandsTheChosenAddress) {
    ImpressorasTeste servico;
    // Each record gives name, server, share and address; a record with server and share is
    // addressed as server, backslash, share, and one without them by its address.
    servico.Lista = {{QStringLiteral("Laser"), String(), String(), QStringLiteral("usb://HP/LaserJet")},
                     {QStringLiteral("Fiscal"), QStringLiteral("srv01"), QStringLiteral("NotaFiscal"), QStringLiteral("ipp")}};
    // The previous service is kept so it can be put back at the end of the test.
    ui::IServicoImpressao* antes = ui::SetServicoImpressao(&servico);
    TFormTeste* f = Novo();
    Ativa(f);
    // Opening the popup builds one item per printer, tagged with its index, and fills the form's
    // name-to-address map.
    f->oxPopupImpressao->Popup(10, 10);
    ASSERT_EQ(f->oxPopupImpressao->ItemCount(), 2);
    EXPECT_EQ(f->oxPopupImpressao->Items(0)->Caption, QStringLiteral("Laser"));
    EXPECT_EQ(f->oxPopupImpressao->Items(1)->Tag(), 1);
    EXPECT_EQ(f->Impressoras.at(QStringLiteral("Laser")), QStringLiteral("usb://HP/LaserJet"));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Triggering the second item passes its caption and the built address to
    // ImpressoraSelecionada.
    menu->actions().at(1)->trigger();
    menu->close();
    ASSERT_EQ(f->Impressoras_.size(), 1u);
    EXPECT_EQ(f->Impressoras_[0].first, QStringLiteral("Fiscal"));
    EXPECT_EQ(f->Impressoras_[0].second, QStringLiteral("srv01\\NotaFiscal"));

    servico.Lista.clear();
    // With no printers, the popup has no items, the map is emptied and one message is shown.
    f->oxPopupImpressao->Popup(10, 10);
    EXPECT_EQ(f->oxPopupImpressao->ItemCount(), 0);
    EXPECT_TRUE(f->Impressoras.empty());
    // The message arrives through the scripted dialogs, not a real box.
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogos.dialogs.Messages[0].Text, QStringLiteral("Nenhuma Impressora Configurada!"));
    if (auto* m = QApplication::activePopupWidget()) m->close();
    ui::SetServicoImpressao(antes);
}

// Records the developer hook of Ctrl+F12.
class TFormDesenho : public TFormTeste {
    OX_OBJECT(TFormDesenho, TFormTeste)
public:
    using TFormTeste::TFormTeste;
    int Desenhos = 0;
    // Counts the calls, so each case can check the hook ran at most once.
    void AtivaModoDesenho() override { ++Desenhos; }
};

TEST_F(BaseForm, CtrlF12SwitchesDesignModeOnlyForADeveloperOnASuspendedScript) {
    struct Caso {
        bool desenvolvimento, suspenso, desenha;
    };
    // Design mode is switched on only with developer mode and a suspended script together; each
    // case uses a new form.
    for (const Caso c : {Caso{false, true, false}, Caso{true, false, false}, Caso{true, true, true}}) {
        ModoDesenvolvimento = c.desenvolvimento;
        auto* f = Novo<TFormDesenho>();
        f->ScriptSuspenso = c.suspenso;
        Ativa(f);
        Tecla(f, Qt::Key_F12, Qt::ControlModifier);
        EXPECT_EQ(f->ModoDesenho, c.desenha);
        EXPECT_EQ(f->Desenhos, c.desenha ? 1 : 0);
    }
    // Developer mode is a global, so it is reset here as well as in TearDown.
    ModoDesenvolvimento = false;
}

TEST_F(BaseForm, ActivatingAFormWithASuspendedScriptRemovesTheIdentityHints) {
    // The identity hints are on from the start, so the first activation already shows them.
    MostraInfoControles = true;
    TFormTeste* f = Novo();
    Ativa(f);
    ASSERT_TRUE(f->EdCliente->Hint().startsWith(QStringLiteral("Name: Ed_Cliente:ToxEdit")));
    // Suspending the script alone changes nothing until the form is activated again, which is when
    // the hints are removed.
    f->ScriptSuspenso = true;
    TFormTeste* outro = Novo();
    Ativa(outro);
    Ativa(f);
    EXPECT_EQ(f->EdCliente->Hint(), String());
}

TEST_F(BaseForm, ExecutaFormModalUsesTheOpenFormOfTheClassOrANewOne) {
    // Registering the class lets ExecutaFormModal create it from its class info.
    classes::RegisterComponentClass<TFormDesenho>();
    TFormTeste* f = Novo();
    const int antes = ui::Screen->FormCount();
    int resultado = 0;
    {
        // The guard answers the modal as soon as it opens, and Visto confirms that it did open.
        QuandoModalAbrir fecha([](ui::TCustomForm* modal) { modal->SetModalResult(ui::mrOk); });
        resultado = f->ExecutaFormModal(f, TFormDesenho::StaticClassInfo());
        EXPECT_TRUE(fecha.Visto());
    }
    EXPECT_EQ(resultado, ui::mrOk);
    // The first call leaves exactly one new form, owned by the form that asked.
    ASSERT_EQ(ui::Screen->FormCount(), antes + 1);
    auto* criado = dynamic_cast<TFormDesenho*>(ui::Screen->Forms(antes));
    ASSERT_NE(criado, nullptr);
    EXPECT_EQ(criado->Owner(), f);
    {
        QuandoModalAbrir fecha([](ui::TCustomForm* modal) { modal->SetModalResult(ui::mrCancel); });
        EXPECT_EQ(f->ExecutaFormModal(f, TFormDesenho::StaticClassInfo()), ui::mrCancel);
    }
    // The second call reuses the form made before, so the count stays the same.
    EXPECT_EQ(ui::Screen->FormCount(), antes + 1);
    // A class that is no form gives 0.
    EXPECT_EQ(f->ExecutaFormModal(f, ToxEdit::StaticClassInfo()), 0);
}

TEST_F(BaseForm, ExisteBPLLooksForThePackageBesideTheProgram) {
    TFormTeste* f = Novo();
    // The base form finds no such package beside the program and says so.
    EXPECT_FALSE(f->ExisteBPL(QStringLiteral("PacoteQueNaoExiste")));
    TFormORVEXPrim prim;
    // The primitive form answers true even for a package that does not exist.
    EXPECT_TRUE(prim.ExisteBPL(QStringLiteral("PacoteQueNaoExiste")));
}

}  // namespace
