// The base form against the stand-ins program over TCP: captions with the
// active company, the window's information and the help keys, and the
// per-form scripts (loading, cache, events, functions, editor, table rules)
// with the test engine plugged in through the interpreter contract.
#include "tests/IniciaFramework.h"
#include "FormsTeste.h"
#include "InterpretadorTeste.h"

#include "framework/forms/uFormORVEX.h"
#include "framework/services_ui/cHelpOrvex.h"
#include "classes/Packages.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "tests/dm_geral/ServidorGeral.h"

using namespace teste;
using rtl::String;
using rtl::Variant;

namespace {

// Runs the given statements on the test database file in a single sqlite3_exec call. The global
// tables are reached through the attached `<banco>.oxglo` file under the prefix OXGLO. If the file
// does not open, ASSERT_EQ returns from this helper at once, and no statement runs.
void ExecutaNoBanco(const QString& banco, const QString& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(banco.toUtf8().constData(), &db), SQLITE_OK);
    // If another connection holds a lock, this waits up to 5000 ms for it to clear instead of
    // failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    // The ATTACH goes ahead of the caller's SQL, so statements like `INSERT INTO OXGLO.GLO_PADRAO`
    // resolve in the same exec call.
    const QString tudo = QStringLiteral("ATTACH DATABASE '%1.oxglo' AS OXGLO; ").arg(banco) + sql;
    char* erro = nullptr;
    const int rc = sqlite3_exec(db, tudo.toUtf8().constData(), nullptr, nullptr, &erro);
    // SQLite's error text is added to the failure, and an empty string is used when it gave none.
    EXPECT_EQ(rc, SQLITE_OK) << (erro ? erro : "");
    sqlite3_free(erro);
    sqlite3_close(db);
}

// A help service that records every address the form asks to open, so the help-key test can check
// the addresses. It always answers that a connection exists.
class AjudaGravada : public IServicoAjudaOnline {
public:
    std::vector<String> Enderecos;
    bool ExisteConexaoInternet() override { return true; }
    void AbreEndereco(const String& Endereco) override { Enderecos.push_back(Endereco); }
};

// Records the text of each message dialog and answers 1 for every one of them. The compile-error
// test counts these texts to show a message appears only once.
class MensagensGravadas : public IExibidorMensagens {
public:
    std::vector<String> Textos;
    int ExibeMessageDlg(const String& Msg, uint8_t, const TBotoesMsg&, int, int, int, bool) override {
        Textos.push_back(Msg);
        return 1;
    }
};

// A form under a name of its own, so its script key is that name.
template <const char* Nome>
class TFormNomeado : public TFormTeste {
public:
    // Gives the form the name held in the template argument. That name, upper-cased, is the key
    // the form's script row is looked up by; for example `FormCliente` loads row `FORMCLIENTE`.
    explicit TFormNomeado(classes::TComponent* AOwner = nullptr) : TFormTeste(AOwner) { SetName(QString::fromLatin1(Nome)); }
};
// Template arguments of type `const char*` need arrays with linkage, so the names are
// namespace-scope constexpr arrays and not literals.
constexpr char kCliente[] = "FormCliente";
constexpr char kSemLinha[] = "FormSemLinha";
constexpr char kPrincipal[] = "FormPrinc";
using TFormCliente = TFormNomeado<kCliente>;

class BaseFormServidor : public ServidorGeral {
protected:
    // Sets up the framework before the server, then installs the recording message display and
    // keeps the previous one for TearDown. It registers `TFormTeste` so a form can be created from
    // a row's class name. The seeded rows are: 10, the active script for FORMCLIENTE; 11, its
    // `_EXTRA` companion text; 12, an inactive row ('I'); 13, a row with NULL status; 14, a row
    // naming class TFormTeste; 15, a row with NULL text; and 16, a row under pattern 4, whereas
    // GLO_PADRAO holds 3.
    void SetUp() override {
        teste::IniciaFrameworkComoPrograma();
        ServidorGeral::SetUp();
        // Turned off because these tests read window titles and visibility and send keys to the
        // forms.
        ModoSemInterface = false;
        antesMensagens_ = ExibidorMensagens();
        SetExibidorMensagens(&mensagens);
        Inicia();
        DM_Geral = modulo.get();
        classes::RegisterComponentClass<TFormTeste>();
        ExecutaNoBanco(banco, QStringLiteral(
            "INSERT INTO OXGLO.GLO_PADRAO VALUES ('0', 60, NULL, '2020-01-01', 3, 0);"
            "INSERT INTO OXGLO.GLO_FORMULA (FOR_IN_CODIGO, FOR_ST_NOME, FOR_CH_TIPOFORMULA, FOR_ST_FORMULA, FOR_TAB_IN_CODIGO,"
            " FOR_PAD_IN_CODIGO, SIS_IN_CODIGO, FOR_BO_GLOBAL, FOR_CH_STATUS, FOR_ST_FORMCLASS) VALUES"
            " (10, 'FORMCLIENTE', 'A', 'procedure OnFormShow; begin end;', 60, 3, 0, 'S', 'A', NULL),"
            " (11, 'FORMCLIENTE_EXTRA', 'A', '// ligado à tela', 60, 3, 0, 'S', 'A', NULL),"
            " (12, 'FORMINATIVO', 'A', 'x := 1;', 60, 3, 0, 'S', 'I', NULL),"
            " (13, 'FORMSEMSTATUS', 'A', 'x := 1;', 60, 3, 0, 'S', NULL, NULL),"
            " (14, 'FORMFILHO', 'A', NULL, 60, 3, 0, 'S', 'A', 'TFormTeste'),"
            " (15, 'FORMTESTE', 'A', NULL, 60, 3, 0, 'S', 'A', NULL),"
            " (16, 'FORMOUTRAPAD', 'A', 'x := 1;', 60, 4, 0, 'S', 'A', NULL);"));
    }
    // Destroys the forms first, while the data module and server still exist, because destroying a
    // form fires its script's OnFormDestroy and clears the current interpreter. After that it puts
    // every global the tests change back to its default, so the next test starts from the same
    // state.
    void TearDown() override {
        forms_.clear();
        UsaScripts = false;
        ScriptsHabilitados = true;
        EditorScriptHabilitado = false;
        ModoDesenvolvimento = false;
        MostraInfoControles = false;
        DM_Geral = nullptr;
        SetExibidorMensagens(antesMensagens_);
        ModuloChamador.clear();
        SistemaChamador = FormIDChamador = 0;
        ServidorGeral::TearDown();
    }
    // Creates a form with no owner and keeps it in `forms_`. The form is destroyed when `forms_`
    // is cleared, either in TearDown or in Pedidos543.
    template <class T = TFormTeste>
    T* Novo() {
        T* f = CriaForm<T>(nullptr);
        forms_.emplace_back(f);
        return f;
    }
    // Destroys the open forms first, so everything they sent is counted. It then returns how many
    // recorded requests contain " 543". The script tests use this as the number of times a script
    // row was fetched.
    int Pedidos543() {
        forms_.clear();
        return Quantos(Pedidos(), QStringLiteral(" 543"));
    }

    // Owned forms, in creation order. Clearing the vector deletes them.
    std::vector<std::unique_ptr<ui::TCustomForm>> forms_;
    MensagensGravadas mensagens;
    IExibidorMensagens* antesMensagens_ = nullptr;
};

// ------------------------------------------------------------ captions, information, help

TEST_F(BaseFormServidor, TheCaptionShowsTheActiveCompanyAndTheWorkingPeriod) {
    // The caption period is built from the module's year and month, with a short month name such
    // as "Mar" for 3 or "Dez" for 12.
    modulo->SetAno(2026);
    modulo->SetMes(3);
    TOxClientDataSet* org = modulo->DataSet(QStringLiteral("CL_Org_Atual_"));
    org->Open();
    ASSERT_FALSE(org->IsEmpty());
    const String fantasia = org->FieldByName(QStringLiteral("ORG_ST_FANTASIA"))->AsString();
    // Pins the seeded company's trade name, so a change to the seed data fails here and not in the
    // caption checks below.
    ASSERT_EQ(fantasia, QStringLiteral("Orvex ") + org->FieldByName(QStringLiteral("ORG_ST_NOME"))->AsString());
    TFormTeste* f = Novo();
    EXPECT_EQ(f->TextoPeriodo(), QStringLiteral("[%1 - Mar/2026]").arg(fantasia));
    modulo->SetMes(12);
    EXPECT_EQ(f->TextoPeriodo(), QStringLiteral("[%1 - Dez/2026]").arg(fantasia));
    // With year 0 the period is dropped and only the bracketed name is left.
    modulo->Ano = 0;
    EXPECT_EQ(f->TextoPeriodo(), QStringLiteral("[%1]").arg(fantasia));
    modulo->Ano = 2026;
    // The main form shows the replacement name when there is one.
    auto* principal = Novo<TFormNomeado<kPrincipal>>();
    EXPECT_EQ(principal->TextoPeriodo(), QStringLiteral("[%1 - Dez/2026]").arg(fantasia));
    modulo->NomeFormPrincipal = QStringLiteral("Lumeira Repasses");
    EXPECT_EQ(principal->TextoPeriodo(), QStringLiteral("[Lumeira Repasses - Dez/2026]"));
    EXPECT_EQ(f->TextoPeriodo(), QStringLiteral("[%1 - Dez/2026]").arg(fantasia));
    f->TituloJanela = QStringLiteral("Cadastro de Clientes");
    Ativa(f);
    // Once the form is activated, its window title is `TituloJanela`, a space, and the period
    // text.
    EXPECT_EQ(f->Handle()->windowTitle(), QStringLiteral("Cadastro de Clientes [%1 - Dez/2026]").arg(fantasia));
}

// The caller's form ID 210 and system 1 decide which information the server returns. Element 0 is
// the window's title and element 2 is the system's name.
TEST_F(BaseFormServidor, TheWindowsInformationAndTheHelpKeysUseTheServer) {
    AjudaGravada ajuda;
    IServicoAjudaOnline* antes = SetServicoAjudaOnline(&ajuda);
    FormIDChamador = 210;
    SistemaChamador = 1;
    TFormTeste* f = Novo();
    Variant info;
    f->GetInformacoesJanela(info);
    ASSERT_TRUE(info.IsArray());
    EXPECT_EQ(info[0].AsString(), QStringLiteral("Cadastro de Clientes"));
    EXPECT_EQ(info[2].AsString(), QStringLiteral("Financeiro"));

    f->TituloJanela = QStringLiteral("Cadastro de Clientes");
    Ativa(f);
    // Moves focus to a child edit and lets the event loop run, so the key presses below reach the
    // form through a focused control.
    f->EdOutro->SetFocus();
    QCoreApplication::processEvents();
    Tecla(f, Qt::Key_F1);
    Tecla(f, Qt::Key_F1, Qt::ControlModifier);
    // F1 and Ctrl+F1 each open one address, and both end in the same search built from the system
    // name and the title joined by '+'.
    ASSERT_EQ(ajuda.Enderecos.size(), 2u);
    for (const String& e : ajuda.Enderecos)
        EXPECT_TRUE(e.endsWith(QStringLiteral("search?utf8=%E2%9C%93&query=Financeiro+Cadastro+de+Clientes"))) << e.toStdString();
    SetServicoAjudaOnline(antes);
}

// ------------------------------------------------------------ scripts

TEST_F(BaseFormServidor, WithScriptsOffNoFormAsksForItsScript) {
    // `UsaScripts` is false by default (TearDown resets it), so even with an engine present no
    // script is made, no event runs and no row is fetched.
    MotorScriptTeste motor;
    TFormCliente* f = Novo<TFormCliente>();
    EXPECT_EQ(f->Script, nullptr);
    EXPECT_EQ(f->Interpretador, nullptr);
    EXPECT_TRUE(TScriptTeste::Eventos().empty());
    EXPECT_EQ(Pedidos543(), 0);
}

// With scripts on but no engine, the row is still fetched once, yet the form opens with no script.
TEST_F(BaseFormServidor, WithoutAnEngineAFormWithARowOpensWithoutAScript) {
    UsaScripts = true;
    TFormCliente* f = Novo<TFormCliente>();
    EXPECT_EQ(f->Script, nullptr);
    EXPECT_TRUE(modulo->ExisteScript(QStringLiteral("FORMCLIENTE")));
    EXPECT_EQ(Pedidos543(), 1);
}

// Checks one full load. The script component is named OXFASTSCRIPT and owned by the form. Its text
// comes from row FORMCLIENTE, and its linked text comes from the `FORMCLIENTE_EXTRA` row. The
// interpreter is tied to the script with flag 1 and to the module's script data. Loading leaves
// the logged-in user unchanged.
TEST_F(BaseFormServidor, AScriptLoadsRunsItsEventsAndIsFetchedOncePerRun) {
    MotorScriptTeste motor;
    UsaScripts = true;
    const int usuarioAntes = UsuarioLogado;
    TFormCliente* f = Novo<TFormCliente>();
    ASSERT_NE(f->Script, nullptr);
    auto* script = dynamic_cast<TScriptTeste*>(f->Script);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Name(), QStringLiteral("OXFASTSCRIPT"));
    EXPECT_EQ(script->Owner(), f);
    EXPECT_TRUE(script->Preparado);
    EXPECT_EQ(script->FormDefinido, f);
    EXPECT_EQ(script->RemoteServer, modulo->Rs_Orvex2000);
    EXPECT_EQ(script->NomeCarregado, QStringLiteral("FORMCLIENTE"));
    EXPECT_EQ(script->TextoCarregado, QStringLiteral("procedure OnFormShow; begin end;"));
    EXPECT_EQ(script->Vinculados, QStringLiteral("// ligado à tela"));
    auto* inter = dynamic_cast<TInterpretadorTeste*>(f->Interpretador);
    ASSERT_NE(inter, nullptr);
    EXPECT_EQ(inter->Script, script);
    EXPECT_EQ(inter->Flag, 1);
    EXPECT_EQ(inter->DadosAtual(), modulo->DadosScript);
    EXPECT_EQ(UsuarioLogado, usuarioAntes);

    // What the form registered in its script.
    const TfsScriptTeste& fs = script->Fs;
    // The form registers nine methods in its script. Only the first two and the last are compared
    // by text.
    ASSERT_EQ(fs.Metodos.size(), 9u);
    EXPECT_EQ(fs.Metodos[0], QStringLiteral("function CarregaDataModuleCustom(Name: String): TForm"));
    EXPECT_EQ(fs.Metodos[1], QStringLiteral("procedure ExecutaFormID(ID: Integer)"));
    EXPECT_EQ(fs.Metodos[8], QStringLiteral("function FormAtivo: TFormTeste"));
    EXPECT_EQ(fs.Constantes.at(QStringLiteral("SW_SHOW")).AsInteger(), 5);
    EXPECT_EQ(fs.Constantes.at(QStringLiteral("SW_SHOWNORMAL")).AsInteger(), 1);
    // The form itself is the first form registered, and the data module is registered too.
    ASSERT_FALSE(fs.Forms.empty());
    EXPECT_EQ(fs.Forms[0], f);
    EXPECT_NE(std::find(fs.Forms.begin(), fs.Forms.end(), modulo.get()), fs.Forms.end());

    // Events: created, shown, closed (a False answer keeps it open), destroyed.
    EXPECT_EQ(TScriptTeste::Eventos(), std::vector<String>{QStringLiteral("OnFormCreate")});
    // Activating the form runs the script's OnFormShow and also the form's own OnFormShow handler,
    // once each. It makes this form's interpreter the current one and prefixes the company caption
    // with "(C) ".
    int mostrado = 0;
    f->OnFormShow = [&](classes::TObject*) { ++mostrado; };
    Ativa(f);
    EXPECT_EQ(mostrado, 1);
    EXPECT_EQ(InterpretadorAtual, f->Interpretador);
    EXPECT_TRUE(f->BarraTitulo->CompanyText.Caption.startsWith(QStringLiteral("(C) ")));
    // A False answer from the script's OnFormClose keeps the window open. Answering 0 lets the
    // second Close hide it, so OnFormClose appears twice in the event list.
    TScriptTeste::Respostas()[QStringLiteral("OnFormClose")] = Variant(false);
    f->Close();
    EXPECT_TRUE(f->Handle()->isVisible());
    TScriptTeste::Respostas()[QStringLiteral("OnFormClose")] = Variant(0);
    f->Close();
    EXPECT_FALSE(f->Handle()->isVisible());
    // Destroying the form fires OnFormDestroy and clears the current interpreter.
    forms_.clear();
    EXPECT_EQ(TScriptTeste::Eventos(), (std::vector<String>{"OnFormCreate", "OnFormShow", "OnFormClose", "OnFormClose",
                                                             "OnFormDestroy"}));
    EXPECT_EQ(InterpretadorAtual, nullptr);

    // The row stays cached: a second form of that name does not ask again,
    // while a name without a row is asked at every creation.
    Novo<TFormCliente>();
    Novo<TFormNomeado<kSemLinha>>();
    Novo<TFormNomeado<kSemLinha>>();
    EXPECT_EQ(Pedidos543(), 1 + 2);
}

TEST_F(BaseFormServidor, TheRowsStatusAndTheSwitchDecideWhetherAScriptLoads) {
    MotorScriptTeste motor;
    UsaScripts = true;
    struct Caso {
        const char* nome;
        bool habilitados;
        bool carrega;
        bool avisa;
    };
    // Static, so the arrays have the storage that a template argument needs even though they are
    // declared inside the function.
    static constexpr char kInativo[] = "FormInativo", kSemStatus[] = "FormSemStatus", kOutraPad[] = "FormOutraPad";
    // Case by case: status 'I', NULL status and a row under pattern 4 (the module's pattern is 3)
    // give no script. Only the active row loads. With `ScriptsHabilitados` false that same row
    // loads nothing and shows one warning instead.
    const std::vector<std::pair<Caso, std::function<TFormORVEX*()>>> casos{
        {{"inativa", true, false, false}, [this] { return Novo<TFormNomeado<kInativo>>(); }},
        {{"sem status", true, false, false}, [this] { return Novo<TFormNomeado<kSemStatus>>(); }},
        {{"de outro padrão", true, false, false}, [this] { return Novo<TFormNomeado<kOutraPad>>(); }},
        {{"ativa", true, true, false}, [this] { return Novo<TFormCliente>(); }},
        {{"desabilitadas", false, false, true}, [this] { return Novo<TFormCliente>(); }},
    };
    for (const auto& [c, cria] : casos) {
        ScriptsHabilitados = c.habilitados;
        // Cleared for each case, so the dialog count belongs to that case alone.
        dialogos.dialogs.Messages.clear();
        TFormORVEX* f = cria();
        EXPECT_EQ(f->Script != nullptr, c.carrega) << c.nome;
        ASSERT_EQ(dialogos.dialogs.Messages.size(), c.avisa ? 1u : 0u) << c.nome;
        if (c.avisa) {
            EXPECT_EQ(dialogos.dialogs.Messages[0].Text, QStringLiteral("ATENÇÃO: Execução de Scripts DESABILITADA !!!"));
        }
    }
}

TEST_F(BaseFormServidor, AScriptThatFailsToLoadIsReportedAndTheFormOpensWithoutIt) {
    MotorScriptTeste motor;
    UsaScripts = true;
    // Makes the next load fail with this text. The form must then open with no script, no
    // interpreter and no leftover OXFASTSCRIPT component, and it must show one dialog with the
    // script name and the error.
    TScriptTeste::FalhaCarga() = QStringLiteral("texto corrompido");
    TFormCliente* f = Novo<TFormCliente>();
    EXPECT_EQ(f->Script, nullptr);
    EXPECT_EQ(f->Interpretador, nullptr);
    EXPECT_EQ(f->FindComponent(QStringLiteral("OXFASTSCRIPT")), nullptr);
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogos.dialogs.Messages[0].Text, QStringLiteral("ATENÇÃO: Erro executando Script FORMCLIENTE \rtexto corrompido"));
}

TEST_F(BaseFormServidor, AScriptThatDoesNotCompileMarksTheCaptionAndTellsOnce) {
    MotorScriptTeste motor;
    UsaScripts = true;
    TFormCliente* f = Novo<TFormCliente>();
    ASSERT_NE(f->Script, nullptr);
    // The compile error is set after the form is made, and the caption is refreshed twice. The
    // caption gets the "(CE) " prefix, but the message display receives the error only once.
    dynamic_cast<TScriptTeste*>(f->Script)->Fs.Erro = QStringLiteral("Identificador não declarado: 'x'");
    f->AtualizaCaption(nullptr, true);
    f->AtualizaCaption(nullptr, true);
    EXPECT_TRUE(f->BarraTitulo->CompanyText.Caption.startsWith(QStringLiteral("(CE) ")));
    ASSERT_EQ(mensagens.Textos.size(), 1u);
    EXPECT_EQ(mensagens.Textos[0], QStringLiteral("Problemas na customização desta tela:\n\r Identificador não declarado: "
                                                  "'x'\n\rEntre em contato com o suporte Orvex."));
}

// A main form that records each form ID it is asked to open instead of opening it. ExecutaFormID
// goes through this override.
class TFormPrincipalScripts : public TFormORVEX {
    OX_OBJECT(TFormPrincipalScripts, TFormORVEX)
public:
    using TFormORVEX::TFormORVEX;
    std::vector<int> Pedidos;
    // Takes the place of opening a form: each requested ID is only recorded in `Pedidos`.
    void AbreFormID(ui::TForm*, QWidget*, int FormID) override { Pedidos.push_back(FormID); }
};

TEST_F(BaseFormServidor, TheScriptsFunctionsOpenFormsAndReportMissingFiles) {
    MotorScriptTeste motor;
    UsaScripts = true;
    auto* principal = Novo<TFormPrincipalScripts>();
    ui::Application->SetMainForm(principal);
    TFormCliente* f = Novo<TFormCliente>();
    f->Modulo = QStringLiteral("VENDAS");
    f->Sistema = 2;
    // The calls below go straight through the script's registered functions, which return forms as
    // integers holding their addresses.
    TfsScriptTeste& fs = dynamic_cast<TScriptTeste*>(f->Script)->Fs;

    EXPECT_EQ(fs.Chama(QStringLiteral("FormAtivo"), {}).AsInt64(), reinterpret_cast<intptr_t>(f));
    fs.Chama(QStringLiteral("ExecutaFormID"), {Variant(320)});
    EXPECT_EQ(principal->Pedidos, std::vector<int>{320});

    // The name " formFilho " is trimmed and upper-cased to FORMFILHO. The row's class TFormTeste
    // is created, owned by the calling form, and given that form's Modulo and Sistema. The class
    // pair is then registered in the script.
    const Variant filho = fs.Chama(QStringLiteral("ExecutaForm"), {Variant(QStringLiteral(" formFilho "))});
    auto* novo = reinterpret_cast<ui::TCustomForm*>(static_cast<intptr_t>(filho.AsInt64()));
    ASSERT_NE(novo, nullptr);
    EXPECT_EQ(novo->Name(), QStringLiteral("FORMFILHO"));
    EXPECT_EQ(novo->Owner(), f);
    EXPECT_EQ(novo->ClassName(), QStringLiteral("TFormTeste"));
    EXPECT_EQ(dynamic_cast<TFormORVEX*>(novo)->Modulo, QStringLiteral("VENDAS"));
    EXPECT_EQ(dynamic_cast<TFormORVEX*>(novo)->Sistema, 2);
    ASSERT_FALSE(fs.Classes.empty());
    EXPECT_EQ(fs.Classes.back(), std::make_pair(QStringLiteral("TFormTeste"), QStringLiteral("TCustomForm")));
    // Asked again, the open form is the answer.
    EXPECT_EQ(fs.Chama(QStringLiteral("ExecutaForm"), {Variant(QStringLiteral("FORMFILHO"))}).AsInt64(), filho.AsInt64());
    // A name without a row gives nil.
    EXPECT_EQ(fs.Chama(QStringLiteral("ExecutaForm"), {Variant(QStringLiteral("NADA"))}).AsInt64(), 0);

    // A missing executable raises EOxError that quotes the path as given.
    try {
        fs.Chama(QStringLiteral("ExecutaExe"), {Variant(QStringLiteral("/nao/existe/app")), Variant(QStringLiteral("x"))});
        ADD_FAILURE() << "no error";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Aplicativo (/nao/existe/app) não encontrado!"));
    }
    // The package name is upper-cased and its extension replaced, so "Nada.dll" is reported as
    // NADA.BPL.
    try {
        fs.Chama(QStringLiteral("ExecutaFormBPL"), {Variant(QStringLiteral("Nada.dll")), Variant(QStringLiteral("Tela"))});
        ADD_FAILURE() << "no error";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("BPL (NADA.BPL) não encontrada!"));
    }
    // Clears the main form before the fixture destroys `principal`.
    ui::Application->SetMainForm(nullptr);
}

// Drops the status column first, so that opening the editor has to have the server add it back.
TEST_F(BaseFormServidor, CtrlF11EditsTheFormsScriptAndSavesItOnTheServer) {
    // An older table without the status column: the editor has the server complete it first.
    ExecutaNoBanco(banco, QStringLiteral("ALTER TABLE OXGLO.GLO_FORMULA DROP COLUMN FOR_CH_STATUS;"));
    MotorScriptTeste motor;
    UsaScripts = true;
    EditorScriptHabilitado = true;
    ModoDesenvolvimento = true;
    static constexpr char kNova[] = "FormNova";
    // The server's code generator is ahead of the rows already in the table.
    for (int i = 0; i < 20; ++i) modulo->ProximoCodigo(60);
    auto* f = Novo<TFormNomeado<kNova>>();
    EXPECT_EQ(f->Script, nullptr);
    // The text the editor hands back. The starting text it receives is checked separately below.
    TInterpretadorTeste::TextoNovo() = QStringLiteral("procedure OnFormShow;\nbegin\n  ShowMessage('Olá');\nend;");
    Ativa(f);
    f->EdOutro->SetFocus();
    QCoreApplication::processEvents();
    // Ctrl+F11 with editing and development mode on opens the editor for FORMNOVA. The form has no
    // row, so its script is created at that point.
    Tecla(f, Qt::Key_F11, Qt::ControlModifier);
    ASSERT_NE(f->Script, nullptr);
    ASSERT_EQ(TInterpretadorTeste::Editados().size(), 1u);
    EXPECT_EQ(TInterpretadorTeste::Editados()[0].first, QStringLiteral("FORMNOVA"));
    // The starting text the engine made is what the editor got.
    // (the script's lines joined as text lists join them, with CR LF)
    EXPECT_EQ(TInterpretadorTeste::Editados()[0].second.trimmed(), QStringLiteral("procedure OnFormShow;\r\nbegin\r\nend;"));
    // After editing, no script is in edit, and control information is switched on.
    EXPECT_FALSE(EditandoScript);
    EXPECT_TRUE(MostraInfoControles);
    const QStringList linhas = LinhasNoBanco(
        banco, QStringLiteral("SELECT FOR_ST_NOME, replace(FOR_ST_FORMULA, char(10), '|'), FOR_CH_STATUS, FOR_BO_GLOBAL, "
                              "FOR_CH_LINGUAGEM, FOR_CH_CONVERSAO, FOR_IN_CHECK, SIS_IN_CODIGO, FOR_BO_HASH "
                              "FROM OXGLO.GLO_FORMULA WHERE FOR_ST_NOME = 'FORMNOVA'"));
    ASSERT_EQ(linhas.size(), 1) << linhas.join(QLatin1Char('\n')).toStdString();
    // The SQL replaced each line feed with '|'. The formula's three line breaks therefore spread
    // it over c[1] to c[4], and the seven other columns start at c[5].
    const QStringList c = linhas[0].split(QLatin1Char('|'));
    EXPECT_EQ(c[0], QStringLiteral("FORMNOVA"));
    EXPECT_EQ(c.mid(1, 4).join(QLatin1Char('\n')), QStringLiteral("procedure OnFormShow;\nbegin\n  ShowMessage('Olá');\nend;"));
    EXPECT_EQ(c.mid(5), (QStringList{"A", "S", "VB", "C", "0", "0", "N"}));
    // The status column is back, shown by name.
    EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('GLO_FORMULA', 'OXGLO') "
                                                  "WHERE name = 'FOR_CH_STATUS'")),
              QStringList{"1"});
    // The restored status column is shown by name: the field maps 'A' to "Ativa" and 'I' to
    // "Inativa".
    auto* status = dynamic_cast<TOxCampo*>(modulo->DataSet(QStringLiteral("CL_Forms_"))->FindField(QStringLiteral("FOR_CH_STATUS")));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->MapList);
    ASSERT_NE(status->DisplayItems(), nullptr);
    EXPECT_EQ(status->DisplayItems()->Text(), QStringLiteral("Ativa\tA\r\nInativa\tI\r\n"));
    EXPECT_EQ(Quantos(Pedidos(), QStringLiteral(" 510")), 1);
}

TEST_F(BaseFormServidor, TheSyntaxCheckCompilesTheTextUnderEditWithTheEnginesScript) {
    TFormTeste* f = Novo();
    String posicao = QStringLiteral("velha");
    // Without the engine's class its package is loaded, and a missing package is an error.
    ASSERT_EQ(classes::GetClass(QStringLiteral("TOxFastScript")), nullptr);
    // With TOxFastScript not registered, the check tries to load its package and throws
    // EPackageError when the package is missing.
    EXPECT_THROW(f->VerificaSintaxeScript(posicao), classes::EPackageError);

    MotorScriptTeste motor;
    classes::RegisterComponentClass<TOxFastScript>();
    ClasseScript = TOxFastScript::StaticClassInfo();
    FormulaTexto = QStringLiteral("procedure OnFormShow;\nbegin\n  x := ;\nend;");
    TScriptTeste::ErroCompilacao() = QStringLiteral("Expressão esperada");
    // A compile error returns false, writes the position "3:5" into the out-parameter, and shows
    // one information dialog with the error and that position.
    EXPECT_FALSE(f->VerificaSintaxeScript(posicao));
    EXPECT_EQ(posicao, QStringLiteral("3:5"));
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogos.dialogs.Messages[0].Text, QStringLiteral("Sintaxe não está correta!\rExpressão esperada Pos: 3:5"));
    EXPECT_EQ(dialogos.dialogs.Messages[0].Type, ui::mtInformation);
    TScriptTeste::ErroCompilacao().clear();
    // A clean compile returns true, empties the position and shows no dialog.
    EXPECT_TRUE(f->VerificaSintaxeScript(posicao));
    EXPECT_EQ(posicao, String());
    EXPECT_EQ(dialogos.dialogs.Messages.size(), 1u);
    // Each check's temporary script is gone.
    EXPECT_EQ(TScriptTeste::Destruidos().size(), 2u);
    FormulaTexto.clear();
}

// Appending a row fills the defaults. The code is 21 because the generator was called twenty times
// before.
TEST_F(BaseFormServidor, NewFormulaRowsTakeTheirDefaultsAndASyntheticKindProtectsTheText) {
    modulo->Usuario = 8;
    modulo->SistemaFormulas = 4;
    for (int i = 0; i < 20; ++i) modulo->ProximoCodigo(60);
    TOxClientDataSet* formulas = modulo->DataSet(QStringLiteral("Cl_Formula_"));
    formulas->Open();
    formulas->Append();
    auto valor = [formulas](const char* campo) { return formulas->FieldByName(QString::fromLatin1(campo))->AsString(); };
    EXPECT_EQ(valor("FOR_CH_TIPOFORMULA"), QStringLiteral("A"));
    EXPECT_EQ(valor("FOR_CH_LINGUAGEM"), QStringLiteral("VB"));
    EXPECT_EQ(valor("USU_IN_INCLUSAO"), QStringLiteral("8"));
    EXPECT_EQ(valor("FOR_BO_GLOBAL"), QStringLiteral("S"));
    EXPECT_EQ(valor("FOR_IN_CODIGO"), QStringLiteral("21"));
    EXPECT_EQ(valor("FOR_CH_CONVERSAO"), QStringLiteral("C"));
    EXPECT_EQ(valor("FOR_CH_STATUS"), QStringLiteral("A"));
    auto protegido = [formulas](const char* campo) {
        return GetPropBoolean(formulas->FieldByName(QString::fromLatin1(campo)), QStringLiteral("Protegido"));
    };
    EXPECT_FALSE(protegido("FOR_ST_FORMULA"));
    // Kind 'S' protects the description, language and formula fields, while the name stays
    // editable.
    formulas->FieldByName(QStringLiteral("FOR_CH_TIPOFORMULA"))->SetAsString(QStringLiteral("S"));
    for (const char* campo : {"FOR_ST_DESCRICAO", "FOR_CH_LINGUAGEM", "FOR_ST_FORMULA"}) EXPECT_TRUE(protegido(campo)) << campo;
    EXPECT_FALSE(protegido("FOR_ST_NOME"));
    formulas->FieldByName(QStringLiteral("FOR_ST_NOME"))->SetAsString(QStringLiteral("Comissão"));
    // Posting fills the system from `SistemaFormulas` (4) and the user who changed the row (8).
    formulas->Post();
    EXPECT_EQ(valor("SIS_IN_CODIGO"), QStringLiteral("4"));
    EXPECT_EQ(valor("USU_IN_ALTERACAO"), QStringLiteral("8"));
}

TEST_F(BaseFormServidor, ASavedScriptLeavesTheCacheSoTheNextFormFetchesTheNewText) {
    MotorScriptTeste motor;
    UsaScripts = true;
    Novo<TFormCliente>();
    TOxClientDataSet* forms = modulo->DataSet(QStringLiteral("CL_Forms_"));
    forms->Open();
    ASSERT_TRUE(forms->Locate(QStringLiteral("FOR_ST_NOME"), Variant(QStringLiteral("FORMCLIENTE"))));
    forms->Edit();
    // Saving FORMCLIENTE's text through CL_Forms_ takes it out of the cache. The next form fetches
    // it again and loads the new text, so the fetch count reaches 2.
    forms->FieldByName(QStringLiteral("FOR_ST_FORMULA"))->SetAsString(QStringLiteral("procedure OnFormShow; begin Beep; end;"));
    forms->Post();
    forms->ApplyUpdates(0);
    auto* f = Novo<TFormCliente>();
    ASSERT_NE(f->Script, nullptr);
    EXPECT_EQ(dynamic_cast<TScriptTeste*>(f->Script)->TextoCarregado, QStringLiteral("procedure OnFormShow; begin Beep; end;"));
    EXPECT_EQ(Pedidos543(), 2);
}

TEST_F(BaseFormServidor, TheLookupCopiesOfTheFormulasAreFilteredByKindAndSystem) {
    modulo->SistemaFormulas = 1;
    modulo->SistemaFormulas2 = 5;
    TOxClientDataSet* fonte = modulo->DataSet(QStringLiteral("LkCl_Formula_"));
    struct Caso {
        const char* nome;
        const char* filtro;
        int sistema;
    };
    // Each copy shares the source's OnBeforeOpen handler, and the copy's name decides the result.
    // `_S_` and `_A_` filter by kind. The FORMULA copies get system 1 and the FORMS copy gets 0.
    // Every copy gets system 2 = 5, table 60 and no third system.
    for (const Caso& c : {Caso{"CL_ATUAL_LK_FORMULA_S_", "FOR_CH_TIPOFORMULA = 'S'", 1},
                          Caso{"CL_ATUAL_LK_FORMULA_A_", "FOR_CH_TIPOFORMULA = 'A'", 1},
                          Caso{"CL_ATUAL_LK_FORMS_S_", "FOR_CH_TIPOFORMULA = 'S'", 0}}) {
        auto* copia = new TOxClientDataSet(modulo.get());
        copia->SetName(QString::fromLatin1(c.nome));
        copia->SetServidorRemoto(modulo->Rs_Orvex2000);
        copia->SetProviderName(QStringLiteral("Pr_Formula_"));
        copia->OnBeforeOpen = fonte->OnBeforeOpen;
        copia->Open();
        EXPECT_EQ(copia->Filter(), QString::fromLatin1(c.filtro)) << c.nome;
        EXPECT_TRUE(copia->Filtered());
        // Takes the letter between the quotes, so "FOR_CH_TIPOFORMULA = 'S'" gives "S".
        const QString tipo = QString::fromLatin1(c.filtro).section(QLatin1Char('\''), 1, 1);
        int linhas = 0;
        for (copia->First(); !copia->Eof(); copia->Next(), ++linhas)
            EXPECT_EQ(copia->FieldByName(QStringLiteral("FOR_CH_TIPOFORMULA"))->AsString(), tipo) << c.nome;
        const QStringList esperadas = LinhasNoBanco(
            banco, QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_FORMULA WHERE FOR_CH_TIPOFORMULA = '%1'").arg(tipo));
        // The filtered copy must hold as many rows as the database has of that kind.
        EXPECT_EQ(QString::number(linhas), esperadas.value(0)) << c.nome;
        EXPECT_EQ(copia->Params().ParamByName(QStringLiteral("SIS_IN_CODIGO")).AsInteger(), c.sistema) << c.nome;
        EXPECT_EQ(copia->Params().ParamByName(QStringLiteral("SIS_IN_CODIGO2")).AsInteger(), 5) << c.nome;
        EXPECT_EQ(copia->Params().FindParam(QStringLiteral("SIS_IN_CODIGO3")), nullptr) << c.nome;
        EXPECT_EQ(copia->Params().ParamByName(QStringLiteral("FOR_TAB_IN_CODIGO")).AsInteger(), 60) << c.nome;
        // Each copy is deleted at the end of its case.
        delete copia;
    }
}

TEST_F(BaseFormServidor, ARestrictedFormulaIsEditedOnlyByItsGroups) {
    TOxClientDataSet* formulas = modulo->DataSet(QStringLiteral("Cl_Formula_"));
    TOxClientDataSet* lookup = modulo->DataSet(QStringLiteral("LkCl_Formula_"));
    formulas->Open();
    lookup->Open();
    // The calling dataset's own row decides, whatever row the other one is on.
    ASSERT_TRUE(formulas->Locate(QStringLiteral("FOR_IN_CODIGO"), Variant(1)));
    ASSERT_TRUE(lookup->Locate(QStringLiteral("FOR_IN_CODIGO"), Variant(2)));
    modulo->Usuario = 9;
    modulo->NomeUsuario = QStringLiteral("Zé");
    // User 9 is refused on row 2 with a message listing the users allowed, and the dataset stays
    // in browse.
    try {
        lookup->Edit();
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message, QStringLiteral("O Usuário Zé não possui direito de Acesso nesta formula\rApenas os Usuários ana  "
                                            "João d'Ávila  \rPodem ter acesso a essa formula."));
    }
    EXPECT_EQ(lookup->State(), data::dsBrowse);
    formulas->Edit();  // row 1 is open to everyone
    EXPECT_EQ(formulas->State(), data::dsEdit);
    formulas->Cancel();
    // User 8 is among those allowed, so the same edit succeeds.
    modulo->Usuario = 8;
    lookup->Edit();
    EXPECT_EQ(lookup->State(), data::dsEdit);
    lookup->Cancel();
}

}  // namespace
