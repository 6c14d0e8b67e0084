// The module window against the stand-ins program over TCP: the logged
// user's rights on a form's components and on the data modules' datasets,
// the refused form, the period menus, the module open/close notices and the
// shared windows that live as long as their owner.
#include "tests/IniciaFramework.h"
#include "framework/forms/uFormModulo.h"
#include "framework/forms/uFormMensagem.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilProcessos.h"
#include "tests/dm_geral/ServidorGeral.h"
#include "ui/Screen.h"

using rtl::String;
using namespace ui;

namespace {

// Adds only the OX_OBJECT declaration and the inherited constructors to TFormModulo, so the
// fixture can create module windows through CriaForm.
class TFormModuloTeste : public TFormModulo {
    OX_OBJECT(TFormModuloTeste, TFormModulo)
public:
    using TFormModulo::TFormModulo;
};

// A form of system 1 with one component of each kind the rights name.
class TFormContas : public TFormORVEX {
    OX_OBJECT(TFormContas, TFormORVEX)
public:
    // Each component gets the name its rights row looks up. The two sheets show their name without
    // the first three characters ("Ts_Dados" becomes "Dados"). Bt_Oculto starts hidden, and the
    // rights test expects it hidden for both users.
    explicit TFormContas(classes::TComponent* AOwner) : TFormORVEX(AOwner) {
        auto* pc = new TPageControl(this);
        pc->SetName(QStringLiteral("Pc_Contas"));
        pc->SetParent(this);
        pc->SetBounds(0, 0, 270, 120);
        for (const char* nome : {"Ts_Dados", "Ts_Outra"}) {
            auto* ts = new TTabSheet(this);
            ts->SetName(QString::fromLatin1(nome));
            ts->SetCaption(QString::fromLatin1(nome).mid(3));
            ts->SetPageControl(pc);
        }
        auto botao = [this](const char* nome) {
            auto* b = new TOxSpeedButton(this);
            b->SetName(QString::fromLatin1(nome));
            b->SetParent(this);
            return b;
        };
        botao("Bt_Salvar");
        botao("Bt_Oculto")->SetVisible(false);  // hidden by design, no rights row
        auto* ed = new ToxEdit(this);
        ed->SetName(QStringLiteral("Ed_Valor"));
        ed->SetParent(this);
        // The ribbon tab, bar items, menu item, action and toolbar are owned by the form but given
        // no parent, so naming them is all that is needed for FindComponent to reach them.
        auto nomeia = [](classes::TComponent* c, const char* nome) { c->SetName(QString::fromLatin1(nome)); };
        nomeia(new TdxRibbonTab(this), "RibbonTabExtra");
        nomeia(new TcxBarEditItem(this), "BarEd_Busca");
        nomeia(new TMenuItem(this), "mi_Excluir");
        nomeia(new TAction(this), "Ac_Imprimir");
        nomeia(new TdxBarButton(this), "Bb_Exportar");
        nomeia(new TdxBarSubItem(this), "Bs_Mais");
        nomeia(new TdxBar(this), "Br_Ferramentas");
    }
};

// The main window of a host: it hears which module closed.
class TFormPrincipalHost : public TFormORVEXPrim {
    OX_OBJECT(TFormPrincipalHost, TFormORVEXPrim)
public:
    using TFormORVEXPrim::TFormORVEXPrim;
    // Keeps every form it is told of, in order. The close test expects exactly one entry, the
    // module window.
    void ModuloFechado(ui::TForm* Form) override { Fechados.push_back(Form); }
    std::vector<ui::TForm*> Fechados;
};

// Whether a named component of the form is shown, by its kind.
bool Visivel(classes::TComponent* dono, const char* nome) {
    // A missing name records a failure but does not stop the test: every cast below then fails and
    // the answer is false.
    classes::TComponent* c = dono->FindComponent(QString::fromLatin1(nome));
    if (!c) ADD_FAILURE() << "missing " << nome;
    // The kinds are tried in this order and the first match answers. Tab sheets answer by
    // TabVisible, and only a control matching none of the earlier kinds falls to Visible().
    if (auto* t = dynamic_cast<TTabSheet*>(c)) return t->TabVisible;
    if (auto* t = dynamic_cast<TdxRibbonTab*>(c)) return t->Visible;
    // A bar item counts as shown only when its Visible is ivAlways; any other value reads as
    // hidden.
    if (auto* i = dynamic_cast<TdxBarItem*>(c)) return i->Visible == ivAlways;
    if (auto* b = dynamic_cast<TdxBar*>(c)) return b->Visible;
    if (auto* m = dynamic_cast<TMenuItem*>(c)) return m->Visible;
    if (auto* a = dynamic_cast<TAction*>(c)) return a->Visible;
    if (auto* k = dynamic_cast<TControl*>(c)) return k->Visible();
    return false;
}

// Each test starts the framework as a program, then the server fixture, then Inicia. A data module
// DM_Teste holds three client datasets whose access masks the rights rows set.
class ModuloServidor : public ServidorGeral {
protected:
    void SetUp() override {
        teste::IniciaFrameworkComoPrograma();
        ServidorGeral::SetUp();
        ModoSemInterface = false;
        Inicia();
        // DM_Geral points at the base fixture's module, and TearDown clears it before the base
        // TearDown runs.
        DM_Geral = modulo.get();
        dm = std::make_unique<classes::TDataModule>();
        dm->SetName(QStringLiteral("DM_Teste"));
        for (const char* nome : {"CL_Pessoa_", "CL_Conta_", "CL_Livre_"}) {
            auto* d = new TOxClientDataSet(dm.get());
            d->SetName(QString::fromLatin1(nome));
        }
        // The opener globals start empty and zero in every test; the refused-form test seeds and
        // reads them.
        ModuloChamador.clear();
        SistemaChamador = FormIDChamador = 0;
    }
    void TearDown() override {
        // The windows are destroyed first, while dm, DM_Geral and the server fixture still exist.
        // Then the test data module goes.
        forms.clear();
        dm.reset();
        DM_Geral = nullptr;
        ModuloChamador.clear();
        SistemaChamador = FormIDChamador = 0;
        ServidorGeral::TearDown();
    }
    // The window has no owner; forms owns it. Its name and Modulo both take the given name. A
    // codigo of 0 (the default) is the case that sends no open notice in the open/close test.
    TFormModuloTeste* NovoModulo(const char* nome, int sistema, int codigo = 0) {
        auto* m = CriaForm<TFormModuloTeste>(nullptr);
        forms.emplace_back(m);
        m->SetName(QString::fromLatin1(nome));
        m->Modulo = QString::fromLatin1(nome);
        m->SistemaModulo = sistema;
        m->CodigoModulo = codigo;
        return m;
    }
    // Opened as a module window opens its forms: the right first, then the form.
    TFormContas* AbreContas(TFormModulo* m, int formID) {
        // The right is checked with the form id before the form exists. The form created next
        // reports that FormID and the module's system (10 and 1 in the rights test).
        m->VerificaPermissaoForm(nullptr, nullptr, formID);
        return CriaForm<TFormContas>(m);
    }
    uint8_t Acesso(const char* nome) {
        // The mask is read from DM_Teste by name: consult 1, insert 2, edit 4, delete 8.
        return dm->Find<TOxClientDataSet>(QString::fromLatin1(nome))->Acesso();
    }

    // Owns every window a test makes. Erasing an entry destroys that window, which the
    // shared-windows test uses to retire an owner.
    std::vector<std::unique_ptr<TCustomForm>> forms;
    std::unique_ptr<classes::TDataModule> dm;
};

// ------------------------------------------------------------ rights

TEST_F(ModuloServidor, RightsHideComponentsForARestrictedUserAndComeBackForAFullUser) {
    // System 1, form 10: the rows served for that pair decide what each user sees.
    TFormModuloTeste* m = NovoModulo("Financeiro", 1);
    TFormContas* f = AbreContas(m, 10);
    ASSERT_EQ(f->FormID, 10);
    ASSERT_EQ(f->Sistema, 1);

    // User 7's profile hides what its rows mark "N"; user 8's shows everything.
    const struct {
        const char* nome;
        bool usuario7, usuario8;
    } componentes[] = {
        {"Ts_Dados", false, true},      {"Ts_Outra", true, true},      {"RibbonTabExtra", false, true},
        {"Bt_Salvar", false, true},     {"BarEd_Busca", false, true},  {"Ed_Valor", true, true},
        {"mi_Excluir", false, true},    {"Ac_Imprimir", false, true},  {"Bb_Exportar", false, true},
        {"Bs_Mais", false, true},       {"Br_Ferramentas", false, true}, {"Bt_Oculto", false, false},
    };
    // "CL" rows: consult 1, insert 2, edit 4, delete 8; without consult nothing is kept.
    const struct {
        const char* nome;
        uint8_t usuario7, usuario8;
    } conjuntos[] = {{"CL_Pessoa_", 1 + 4, 15}, {"CL_Conta_", 0, 15}, {"CL_Livre_", 15, 15}};

    // Going 7, then 8, then 7 shows that full rights bring the hidden components back, and that
    // switching back hides them again.
    for (int usuario : {7, 8, 7}) {
        SCOPED_TRACE(usuario);
        DM_Geral->Usuario = usuario;
        // Each call follows a change of user, so each reads the rights again; three calls make the
        // three reads counted at the end.
        m->AtualizaOrganizacao();
        EXPECT_EQ(m->UltimoUsuario, usuario);
        for (const auto& c : componentes)
            EXPECT_EQ(Visivel(f, c.nome), usuario == 7 ? c.usuario7 : c.usuario8) << c.nome;
        for (const auto& d : conjuntos) EXPECT_EQ(Acesso(d.nome), usuario == 7 ? d.usuario7 : d.usuario8) << d.nome;
        // Applying the rights leaves the rights dataset with no filter, neither active nor
        // written.
        EXPECT_FALSE(m->CL_Comp_Usuario_->Filtered());
        EXPECT_TRUE(m->CL_Comp_Usuario_->Filter().isEmpty());
    }
    // The rights read as "Sim"/"Não".
    data::TField* visivel = m->CL_Comp_Usuario_->FieldByName(QStringLiteral("CAC_BO_VISIBLE"));
    EXPECT_EQ(visivel->DisplayLabel(), QStringLiteral("Visivel na tela"));
    // Each display item pairs the shown text and the stored value with a tab, "Sim\tS" first.
    auto* campo = dynamic_cast<TOxCampo*>(visivel);
    ASSERT_NE(campo, nullptr);
    ASSERT_NE(campo->DisplayItems(), nullptr);
    EXPECT_EQ(campo->DisplayItems()->Count(), 2);
    EXPECT_EQ(campo->DisplayItems()->IndexOf(QStringLiteral("Sim\tS")), 0);
    EXPECT_EQ(campo->DisplayItems()->IndexOf(QStringLiteral("Não\tN")), 1);
    // The tab that lost its sheet is not the page shown.
    EXPECT_EQ(f->Find<TPageControl>(QStringLiteral("Pc_Contas"))->ActivePage()->Name(), QStringLiteral("Ts_Outra"));

    // The rights were read three times, one per change of user, never more.
    forms.clear();
    // The count is taken after the windows are gone, so every request they sent is in the log.
    EXPECT_EQ(Quantos(Pedidos(), QStringLiteral("AS_GetRecords Pr_Comp_Usuario_")), 3);
}

// Which profile's rows a module window holds now.
QStringList Perfis(TFormModulo* m) {
    // Walks every row from the first and keeps each distinct profile code in the order first met;
    // the cursor ends at Eof.
    QStringList r;
    TOxClientDataSet* d = m->CL_Comp_Usuario_;
    for (d->First(); !d->Eof(); d->Next()) {
        const String p = d->FieldByName(QStringLiteral("PER_IN_CODIGO"))->AsString();
        if (!r.contains(p)) r << p;
    }
    return r;
}

// The trace shows that a window skips the read only when the last key read overall is its own
// system and user and it was the reader. For example, a reads again after b (system 2), and a with
// user 8 reads even though c just read system 1 and user 8.
TEST_F(ModuloServidor, RightsAreReadAgainWheneverTheirKeyChanges) {
    TFormModuloTeste* a = NovoModulo("Financeiro", 1);
    TFormModuloTeste* b = NovoModulo("Compras", 2);
    TFormModuloTeste* c = NovoModulo("Contas", 1);
    const struct {
        TFormModulo* janela;
        int usuario;
        bool le;           // the rows are read from the server
        const char* perfil;
    } passos[] = {
        {a, 7, true, "1"},  {a, 7, false, "1"},  // same key: nothing read
        {b, 7, true, "1"},  {a, 7, true, "1"},   // two systems alternate the key
        {c, 8, true, "2"},                       // another user, in another window of system 1
        {a, 8, true, "2"},                       // the key is the last one read, but not by this window
        {a, 8, false, "2"},
    };
    // The expected reads are counted from the table and compared with the requests the server
    // logged.
    int lidas = 0;
    for (const auto& p : passos) {
        SCOPED_TRACE(p.janela->Name().toStdString() + " " + std::to_string(p.usuario));
        DM_Geral->Usuario = p.usuario;
        p.janela->CarregaPermissoes();
        if (p.le) ++lidas;
        // A window holds one profile's rows at a time: user 7 gives profile 1 and user 8 gives
        // profile 2.
        EXPECT_EQ(Perfis(p.janela), QStringList{QString::fromLatin1(p.perfil)});
    }
    forms.clear();
    EXPECT_EQ(Quantos(Pedidos(), QStringLiteral("AS_GetRecords Pr_Comp_Usuario_")), lidas);
}

// With MostraInfoControles on, a hint starting "Name:" is listed once per distinct text. A repeat
// adds nothing, a plain hint adds nothing, and a new "Name:" text adds a second entry. With it
// off, nothing is listed.
TEST_F(ModuloServidor, IdentityHintsAreListedOnceWhileTheyAreShown) {
    TFormModuloTeste* m = NovoModulo("Financeiro", 1);
    ASSERT_NE(HintGlobal, nullptr);
    auto* campo = new ToxEdit(m);
    campo->SetParent(m);
    m->Show();
    const struct {
        bool mostra;
        const char* texto;
        int lista;  // entries after the hint
    } casos[] = {
        {false, "Name: Ed_Valor:ToxEdit", 0}, {true, "Name: Ed_Valor:ToxEdit", 1},
        {true, "Name: Ed_Valor:ToxEdit", 1},  {true, "Valor da conta", 1},
        {true, "Name: Bt_Salvar:TOxSpeedButton", 2},
    };
    // The list starts empty so each row's count is the total after that hint.
    ListaHintsInfo->Clear();
    for (const auto& c : casos) {
        MostraInfoControles = c.mostra;
        campo->SetHint(QString::fromLatin1(c.texto));
        EXPECT_TRUE(HintGlobal->ShowHintFor(campo, QPoint(2, 2)));  // the mouse rests on the field
        HintGlobal->HideHint();
        EXPECT_EQ(ListaHintsInfo->Count(), c.lista) << c.texto;
    }
    // The global is switched off again so other tests list no hints.
    MostraInfoControles = false;
}

// For user 7 the request is refused with EOxError and the opener values keep what was there. For
// user 8 they become the module's name and system. FormIDChamador is 20 in both cases.
TEST_F(ModuloServidor, ARefusedFormRaisesAndLeavesTheOpenerValues) {
    TFormModuloTeste* m = NovoModulo("Financeiro", 1);
    auto* host = new TFormPrincipalHost(nullptr);
    forms.emplace_back(host);
    // The module window itself is the main form here, so the form's request reaches it; host is
    // only kept in forms.
    app->SetMainForm(m);
    TFormContas* f = AbreContas(m, 10);
    const struct {
        int usuario;
        bool recusado;
    } casos[] = {{7, true}, {8, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.usuario);
        DM_Geral->Usuario = c.usuario;
        m->AtualizaOrganizacao();
        // The values "Anterior" and 99 show whether the call wrote over the opener.
        ModuloChamador = QStringLiteral("Anterior");
        SistemaChamador = 99;
        String mensagem;
        try {
            f->ExecutaFormID(20);  // a form asks the main window to open form 20
        } catch (const EOxError& e) {
            mensagem = e.Message;
        }
        EXPECT_EQ(FormIDChamador, 20);
        if (c.recusado) {
            EXPECT_EQ(mensagem, QStringLiteral("ATENÇÃO !!! Usuário NÃO Autorizado a executar este Cadastro/Processo."));
            EXPECT_EQ(ModuloChamador, QStringLiteral("Anterior"));
            EXPECT_EQ(SistemaChamador, 99);
        } else {
            EXPECT_TRUE(mensagem.isEmpty()) << mensagem.toStdString();
            EXPECT_EQ(ModuloChamador, QStringLiteral("Financeiro"));
            EXPECT_EQ(SistemaChamador, 1);
        }
    }
    // The main form is cleared before TearDown destroys the windows.
    app->SetMainForm(nullptr);
}

// ------------------------------------------------------------ period

TEST_F(ModuloServidor, ThePeriodMenusDriveTheWorkingPeriod) {
    TFormModuloTeste* m = NovoModulo("Financeiro", 1);
    TFormModuloTeste* outro = NovoModulo("Compras", 2);
    // Setting the year updates the year captions of every module window, not only one: 2026 gives
    // 2027 and 2025.
    DM_Geral->SetAno(2026);
    DM_Geral->SetMes(1);
    for (TFormModulo* j : {m, outro}) {
        EXPECT_EQ(j->mi_ProxAno->Caption, QStringLiteral("2027"));
        EXPECT_EQ(j->mi_PrevAno->Caption, QStringLiteral("2025"));
    }
    const char* meses[] = {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho",
                           "Julho", "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};
    // The first twelve items are the months, tagged 1 to 12 in order.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(m->Pm_Meses->Items(i)->Caption, QString::fromUtf8(meses[i]));
        EXPECT_EQ(m->Pm_Meses->Items(i)->Tag(), i + 1);
    }
    auto marcados = [](TFormModulo* j) {
        QStringList r;
        for (int i = 0; i < j->Pm_Meses->ItemCount(); ++i)
            if (j->Pm_Meses->Items(i)->Checked) r << j->Pm_Meses->Items(i)->Caption;
        return r;
    };
    // The user picks March in one window; every window marks it.
    m->Pm_Meses->Items(2)->Click();
    EXPECT_EQ(DM_Geral->Mes, 3);
    EXPECT_EQ(MesPeriodo, 3);
    EXPECT_EQ(marcados(m), QStringList{QStringLiteral("Março")});
    EXPECT_EQ(marcados(outro), QStringList{QStringLiteral("Março")});
    // The next year, then the previous one.
    m->mi_ProxAno->Click();
    EXPECT_EQ(DM_Geral->Ano, 2027);
    EXPECT_EQ(AnoPeriodo, 2027);
    EXPECT_EQ(outro->mi_ProxAno->Caption, QStringLiteral("2028"));
    EXPECT_EQ(outro->mi_PrevAno->Caption, QStringLiteral("2026"));
    outro->mi_PrevAno->Click();
    EXPECT_EQ(DM_Geral->Ano, 2026);
    // After the year goes back to 2026 with month 3 kept, the period ends on the last day of that
    // month.
    EXPECT_EQ(DM_Geral->FimPeriodo, rtl::EncodeDate(2026, 3, 31));
    // Cancel changes nothing.
    m->mi_Cancelar->Click();
    // Items(13) lies past the twelve months. Clicking it after Cancel leaves year 2026 and month
    // 3.
    m->Pm_Meses->Items(13)->Click();
    EXPECT_EQ(DM_Geral->Ano, 2026);
    EXPECT_EQ(DM_Geral->Mes, 3);
}

// ------------------------------------------------------------ open and close

TEST_F(ModuloServidor, TheServerHearsTheModuleOpenAndClose) {
    // Module 5 sends both notices, module 0 only the close, and module 1 only the open. That gives
    // two of opcode 68 (open) and two of opcode 50 (close).
    const struct {
        int codigo;
        bool abre, fecha;
    } casos[] = {{5, true, true}, {0, false, true}, {1, true, false}};
    for (const auto& c : casos) {
        // Each window is shown and then closed, but destroyed only by forms.clear below.
        TFormModuloTeste* m = NovoModulo("Financeiro", 1, c.codigo);
        m->Show();
        m->Close();
    }
    // The windows are destroyed before the log is read, so every notice has been sent.
    forms.clear();
    const QStringList pedidos = Pedidos();
    EXPECT_EQ(Quantos(pedidos, QStringLiteral("AS_DataRequest 68")), 2);
    EXPECT_EQ(Quantos(pedidos, QStringLiteral("AS_DataRequest 50")), 2);
    // What the server received, in order: opcode, module, opened, remote session.
    const QStringList avisos = LinhasNoBanco(
        banco, QStringLiteral("SELECT AVI_IN_OPCODE, MOD_IN_CODIGO, AVI_ST_ABERTO, AVI_ST_SESSAO FROM OXGLO.STANDIN_AVISO_MODULO "
                              "ORDER BY AVI_IN_SEQUENCIA"));
    ASSERT_EQ(avisos.size(), 4) << avisos.join(QLatin1Char(' ')).toStdString();
    const QString sessao = SessaoRemota();
    // An open notice carries "True" and the remote session; close notices carry nulls in both
    // columns.
    EXPECT_EQ(avisos[0], QStringLiteral("68|5|True|") + sessao);
    EXPECT_EQ(avisos[1], QStringLiteral("50|5|<null>|<null>"));
    EXPECT_EQ(avisos[2], QStringLiteral("50|0|<null>|<null>"));
    EXPECT_EQ(avisos[3], QStringLiteral("68|1|True|") + sessao);
}

// The contas window f is owned by the module and hides when it closes; solto has no owner and
// stays shown. The main form hears of the module's close once.
TEST_F(ModuloServidor, ClosingTheModuleClosesItsWindowsAndTellsTheMainForm) {
    auto* host = new TFormPrincipalHost(nullptr);
    forms.emplace_back(host);
    app->SetMainForm(host);
    TFormModuloTeste* m = NovoModulo("Financeiro", 1);
    TFormContas* f = AbreContas(m, 10);
    auto* solto = CriaForm<TFormContas>(nullptr);
    forms.emplace_back(solto);
    m->Show();
    f->Show();
    solto->Show();
    // For a look at the window: written in the build tree.
    m->Handle()->grab().save(QStringLiteral("modulo.png"));
    f->Handle()->grab().save(QStringLiteral("modulo_contas.png"));
    m->Close();
    EXPECT_FALSE(f->Visible());
    EXPECT_TRUE(solto->Visible());
    ASSERT_EQ(host->Fechados.size(), 1u);
    EXPECT_EQ(host->Fechados[0], m);
    app->SetMainForm(nullptr);
}

// With no DM_Seguranca the rights dataset uses DM_Geral's Rs_Orvex2000. A module window created
// after a data module DM_Seguranca with Rs_Seguranca exists uses that server.
TEST_F(ModuloServidor, TheSecurityModulesServerReadsTheRightsWhenThereIsOne) {
    TFormModuloTeste* comum = NovoModulo("Financeiro", 1);
    DM_Geral->Usuario = 7;
    comum->CarregaPermissoes();
    EXPECT_EQ(comum->CL_Comp_Usuario_->ServidorRemoto(), DM_Geral->Rs_Orvex2000);

    classes::TDataModule seguranca;
    seguranca.SetName(QStringLiteral("DM_Seguranca"));
    auto* rs = new TOxRemoteServer(&seguranca);
    rs->SetName(QStringLiteral("Rs_Seguranca"));
    TFormModuloTeste* m = NovoModulo("Compras", 2);
    EXPECT_EQ(m->CL_Comp_Usuario_->ServidorRemoto(), rs);
    // The window made while seguranca exists is destroyed here, before seguranca and rs leave
    // scope.
    forms.pop_back();
}

// ------------------------------------------------------------ shared windows

TEST_F(ModuloServidor, SharedWindowsGoWithTheirOwner) {
    // The message and query windows are made once, owned by the first module, and go with it. The
    // hint moves to each new module window. Once all owners are gone, all three globals are null.
    TFormModuloTeste* primeiro = NovoModulo("Financeiro", 1);
    ASSERT_NE(FormMensagemGlobal, nullptr);
    ASSERT_NE(HintGlobal, nullptr);
    EXPECT_EQ(FormMensagemGlobal->Owner(), primeiro);
    EXPECT_EQ(HintGlobal->Owner(), primeiro);
    // The program registers the query window's class at start-up: one is made with the first module.
    ASSERT_NE(FormCxConsultaGlobal, nullptr);
    EXPECT_EQ(FormCxConsultaGlobal->ClassName(), QStringLiteral("TFormCxConsulta"));
    EXPECT_EQ(FormCxConsultaGlobal->Owner(), primeiro);

    TFormModuloTeste* segundo = NovoModulo("Compras", 2);
    EXPECT_EQ(FormMensagemGlobal->Owner(), primeiro);  // made once
    EXPECT_EQ(FormCxConsultaGlobal->Owner(), primeiro);
    EXPECT_EQ(HintGlobal->Owner(), segundo);

    // NovoModulo appends, so the first entry is primeiro.
    forms.erase(forms.begin());  // the first module window goes
    EXPECT_EQ(FormMensagemGlobal, nullptr);
    EXPECT_EQ(FormCxConsultaGlobal, nullptr);
    ASSERT_NE(HintGlobal, nullptr);
    EXPECT_EQ(HintGlobal->Owner(), segundo);

    TFormModuloTeste* terceiro = NovoModulo("Vendas", 3);
    ASSERT_NE(FormMensagemGlobal, nullptr);
    EXPECT_EQ(FormMensagemGlobal->Owner(), terceiro);
    ASSERT_NE(FormCxConsultaGlobal, nullptr);
    EXPECT_EQ(FormCxConsultaGlobal->Owner(), terceiro);
    // The window made again for the third module takes text like the first one did.
    FormMensagemGlobal->SetLinha1(QStringLiteral("Calculando"));

    forms.clear();
    EXPECT_EQ(FormMensagemGlobal, nullptr);
    EXPECT_EQ(FormCxConsultaGlobal, nullptr);
    EXPECT_EQ(HintGlobal, nullptr);
}

}  // namespace
