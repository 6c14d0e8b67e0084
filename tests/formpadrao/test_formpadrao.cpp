// The data form against the stand-ins program over TCP: insert, edit and
// delete saved in one combined apply, the delta array and provider text the
// server receives, a refused record, a connection failure during the save,
// a reset server, and closing with pending changes in a detail.
#include "framework/forms/uFormPadrao.h"
#include "framework/services/cUtilErros.h"
#include "tests/dm_geral/ServidorGeral.h"
#include "tests/formpadrao/FormPadraoTeste.h"
#include "tests/formbase/InterpretadorTeste.h"
#include "ui/Cursors.h"
#include "ui/MsgCtrls.h"

#include <QRegularExpression>
#include <QApplication>

using rtl::String;
using rtl::Variant;

namespace {

using Caixa = CaixaTeste;

// Thin local name for ConjuntoTeste: a client dataset owned by dono, with the general module's
// Rs_Orvex2000 as its remote server and OXGLO.<tabela> as its table. It reads DM_Geral, so it
// works only after ServidorFormPadrao::SetUp has set that module.
TOxClientDataSet* conjunto(classes::TComponent* dono, const char* nome, const char* tabela) {
    return ConjuntoTeste(dono, nome, tabela);
}

// Builds a named source over ds. ds may be null; RegistrationNeedsADatasetWithFields uses that to
// get the "DataSet não informado" refusal.
TOxDataSource* fonte(classes::TComponent* dono, const char* nome, data::TDataSet* ds) {
    auto* f = new TOxDataSource(dono);
    f->SetName(QString::fromLatin1(nome));
    f->SetDataSet(ds);
    return f;
}

// A registration form: states, their cities and people; the datasets are
// opened by the subclass before it registers them, as its designer would have
// given them their fields.
class TFormCadastro : public TFormPadrao {
public:
    // All six components are owned by the form, so deleting the form frees them. Nothing is opened
    // here; FormCreate opens the datasets.
    explicit TFormCadastro(classes::TComponent* AOwner = nullptr) : TFormPadrao(AOwner) {
        SetName(QStringLiteral("FormCadastro"));
        CL_UF_ = conjunto(this, "CL_UF_", "GLO_UF");
        CL_Cidade_ = conjunto(this, "CL_Cidade_", "GLO_CIDADE");
        CL_Pessoa_ = conjunto(this, "CL_Pessoa_", "GLO_PESSOA");
        Ds_UF = fonte(this, "Ds_UF", CL_UF_);
        Ds_Cidade = fonte(this, "Ds_Cidade", CL_Cidade_);
        Ds_Pessoa = fonte(this, "Ds_Pessoa", CL_Pessoa_);
    }
    TOxClientDataSet *CL_UF_, *CL_Cidade_, *CL_Pessoa_;
    TOxDataSource *Ds_UF, *Ds_Cidade, *Ds_Pessoa;

protected:
    // The base runs first. Each dataset is then opened so it has its fields before
    // RegistraDataSources, which refuses a dataset without fields. Registration order UF, city,
    // person is the order the apply lists them in, master first. Tests that call
    // RegistraDataSources again after creation replace this list; the sizes checked in
    // AnAdditionalSourceIsSavedAfterThePrimaryOnesOnlyDuringTheSave show it.
    void FormCreate(classes::TObject* Sender) override {
        TFormPadrao::FormCreate(Sender);
        for (TOxClientDataSet* ds : {CL_UF_, CL_Cidade_, CL_Pessoa_}) ds->Open();
        RegistraDataSources({Ds_UF, Ds_Cidade, Ds_Pessoa});
        AbreDataSets();
    }
};

// Holds one form at a time in form. TearDown frees it before the base TearDown clears DM_Geral and
// the message box, as the header requires of subclasses.
class FormPadrao : public ServidorFormPadrao {
protected:
    void TearDown() override {
        delete form;
        form = nullptr;
        ServidorFormPadrao::TearDown();
    }
    // Kept in form so that TearDown frees it even when an assertion ends the test early.
    TFormCadastro* Abre() {
        form = CriaForm<TFormCadastro>(nullptr);
        return form;
    }
    // Reads the database file directly, not through the form. Each row comes back as its columns
    // joined by '|', and a null shows as "<null>", as the expectations below show.
    QStringList Linhas(const QString& sql) { return LinhasNoBanco(banco, sql); }
    // The request lines of one kind (after the stand-in ended).
    static QStringList De(const QStringList& pedidos, const QString& metodo) {
        // A plain substring filter that keeps request order, so the indexOf and lastIndexOf
        // comparisons in the tests stay valid.
        QStringList r;
        for (const QString& p : pedidos)
            if (p.contains(metodo)) r << p;
        return r;
    }
    // An edit typed into a dataset's record, as a bound control writes it.
    static void Escreve(data::TDataSet* ds, const char* campo, const Variant& v) {
        // Edit is entered only from browse. After Append the record is already in insert state, so
        // the value is written there and the record stays unposted. Several tests leave it that
        // way before Grava or a close.
        if (ds->State() == data::dsBrowse) ds->Edit();
        ds->FieldByName(QString::fromLatin1(campo))->SetValue(v);
    }
    // A form whose additional source reads GLO_UF through a query provider
    // and holds one change (the name of SC); the table name is the one its
    // table provider is asked for. Null when the set-up failed.
    TOxClientDataSet* ConsultaAlterada(const char* tabela) {
        // Registers a query provider in the stands-in program. On any failure it returns null, so
        // the caller's ASSERT_NE ends the test.
        if (standins->Comando(QStringLiteral("provedor RDM_PR_CONSULTA_UF SELECT * FROM OXGLO.GLO_UF ORDER BY 1")) !=
            QStringLiteral("FEITO"))
            return nullptr;
        // Stored in form before anything else can fail, so TearDown frees it on every path.
        form = CriaForm<TFormCadastro>(nullptr);
        auto* consulta = conjunto(form, "CL_Consulta_", tabela);
        consulta->SetProviderName(QStringLiteral("RDM_PR_CONSULTA_UF"));
        consulta->Open();
        // Replaces the three sources from FormCreate with UF alone. The query is then added as an
        // additional source, so the save carries only the query's change.
        form->RegistraDataSources({form->Ds_UF});
        form->AddDataSource(fonte(form, "Ds_Consulta", consulta));
        // Leaves the form in form for TearDown and reports failure as null.
        if (!consulta->Locate(QStringLiteral("UF_ST_SIGLA"), QStringLiteral("SC"), {})) return nullptr;
        // Left in edit without Post; Grava has to post it.
        Escreve(consulta, "UF_ST_NOME", QStringLiteral("Santa Catarina (SC)"));
        return consulta;
    }
    // Queues one failure of that method in the stands-in program, with that exception class and
    // text. Each call queues one more.
    void Falha(const QString& metodo, const QString& classe, const QString& texto) {
        ASSERT_EQ(standins->Comando(QStringLiteral("falha %1 %2|%3").arg(metodo, classe, texto)), QStringLiteral("FEITO"));
    }

    // Grava with the next applies failing so many times with that text; a
    // failure that reaches the caller must carry it.
    bool GravaComFalhas(TFormPadrao* f, int vezes, const QString& texto) {
        // One queued failure per failed apply. For example, vezes = 2 makes the first two applies
        // fail and lets the third run.
        for (int i = 0; i < vezes; ++i) Falha(QStringLiteral("AS_ApplyUpdates"), QStringLiteral("EROException"), texto);
        // Grava either returns false or throws. A throw counts as not saved, but only after
        // checking that the queued text reached the caller.
        try {
            return f->Grava();
        } catch (const rtl::Exception& e) {
            EXPECT_TRUE(e.Message.contains(texto)) << e.Message.toStdString();
            return false;
        }
    }

    TFormCadastro* form = nullptr;
};

// The server name that follows each provider in the apply's request line ("provider,server;").
const QString kServidor = QStringLiteral("SrvOx2000.DM_Orvex2000_Server");

}  // namespace

// City 9 is inserted here because this fixture, unlike ServidorComQuedas, seeds no such row.
TEST_F(FormPadrao, InsertEditAndDeleteOfMasterAndDetailsGoInOneApply) {
    // A city nobody lives in, so that it can go.
    ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES (9, 'Sem uso', 'SP', NULL)")),
              QStringLiteral("FEITO"));
    TFormCadastro* f = Abre();
    // A new state, a new city in it, a renamed city and a deleted one.
    f->CL_UF_->Append();
    Escreve(f->CL_UF_, "UF_ST_SIGLA", QStringLiteral("RS"));
    Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Rio Grande do Sul"));
    f->CL_Cidade_->Append();
    Escreve(f->CL_Cidade_, "CID_IN_CODIGO", 4);
    Escreve(f->CL_Cidade_, "CID_ST_NOME", QStringLiteral("Porto Alegre d'Oeste"));
    Escreve(f->CL_Cidade_, "UF_ST_SIGLA", QStringLiteral("RS"));
    f->CL_Cidade_->Post();
    ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 1, {}));
    Escreve(f->CL_Cidade_, "CID_ST_NOME", QStringLiteral("Curitiba – Capital"));
    f->CL_Cidade_->Post();
    ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 9, {}));
    f->CL_Cidade_->Delete();

    // One Grava clears every dataset's change log and puts the wait cursor back.
    EXPECT_TRUE(f->Grava());
    EXPECT_EQ(f->CL_UF_->ChangeCount(), 0);
    EXPECT_EQ(f->CL_Cidade_->ChangeCount(), 0);
    EXPECT_EQ(ui::ScreenCursor(), ui::crDefault);
    // Read after the save, because these are the names the apply line carries.
    const QString provUF = f->CL_UF_->ProviderName(), provCid = f->CL_Cidade_->ProviderName();

    EXPECT_EQ(Linhas(QStringLiteral("SELECT UF_ST_SIGLA, UF_ST_NOME FROM OXGLO.GLO_UF ORDER BY 1")),
              (QStringList{QStringLiteral("PR|Paraná"), QStringLiteral("RS|Rio Grande do Sul"),
                           QStringLiteral("SC|Santa Catarina"), QStringLiteral("SP|São Paulo")}));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME, UF_ST_SIGLA FROM OXGLO.GLO_CIDADE ORDER BY 1")),
              (QStringList{QStringLiteral("1|Curitiba – Capital|PR"), QStringLiteral("2|Joinville|SC"),
                           QStringLiteral("3|Campinas|SP"), QStringLiteral("4|Porto Alegre d'Oeste|RS")}));

    // The form goes before Pedidos is read; TearDown then finds form null and frees nothing twice.
    delete form;
    form = nullptr;
    const QStringList pedidos = Pedidos();
    const QStringList applies = De(pedidos, QStringLiteral("AS_ApplyUpdates"));
    // All three datasets' changes travel in a single apply.
    ASSERT_EQ(applies.size(), 1) << applies.join(QLatin1Char('\n')).toStdString();
    // Master first, then the detail; the people had no changes.
    EXPECT_TRUE(applies[0].endsWith(QStringLiteral(" %1,%2;%3,%2; Delta[0..3]=pacote,pacote,vazio,Null OwnerData=VERIF_SESSIONID")
                                        .arg(provUF, kServidor, provCid)))
        << applies[0].toStdString();
    // The session check and the form's number come before the apply.
    const int iApply = pedidos.indexOf(applies[0]);
    // The request numbers are matched only by their order. Each must exist and appear in the
    // sequence 71, 45, 61, apply.
    const int i71 = pedidos.indexOf(QRegularExpression(QStringLiteral(".*AS_DataRequest 71$")));
    const int i45 = pedidos.indexOf(QRegularExpression(QStringLiteral(".*AS_DataRequest 45$")));
    // lastIndexOf from iApply picks the 61 nearest before the apply, however many were sent
    // earlier.
    const int i61 = pedidos.lastIndexOf(QRegularExpression(QStringLiteral(".*AS_DataRequest 61$")), iApply);
    EXPECT_TRUE(i71 >= 0 && i71 < i45 && i45 < i61 && i61 < iApply) << i71 << " " << i45 << " " << i61 << " " << iApply;
}

// Only the third source changed, yet its packet takes Delta[0]. Packets fill the front of the
// array and the unchanged sources' slots follow as vazio.
TEST_F(FormPadrao, OnlyTheSecondDetailChangedFillsTheFirstElement) {
    TFormCadastro* f = Abre();
    ASSERT_TRUE(f->CL_Pessoa_->Locate(QStringLiteral("PES_IN_CODIGO"), 5, {}));
    // Double quotes and an apostrophe must survive the packet unchanged into the stored row.
    Escreve(f->CL_Pessoa_, "PES_ST_NOME", QStringLiteral("Nome com \"aspas\" e 'apóstrofo'"));
    EXPECT_TRUE(f->Grava());
    const QString prov = f->CL_Pessoa_->ProviderName();
    EXPECT_EQ(Linhas(QStringLiteral("SELECT PES_ST_NOME FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 5")),
              QStringList{QStringLiteral("Nome com \"aspas\" e 'apóstrofo'")});
    delete form;
    form = nullptr;
    const QStringList applies = De(Pedidos(), QStringLiteral("AS_ApplyUpdates"));
    ASSERT_EQ(applies.size(), 1);
    EXPECT_TRUE(applies[0].endsWith(
        QStringLiteral(" %1,%2; Delta[0..3]=pacote,vazio,vazio,Null OwnerData=VERIF_SESSIONID").arg(prov, kServidor)))
        << applies[0].toStdString();
}

// A database trigger refuses only the name 'X', so the master insert of MG is valid by itself. The
// test shows it is undone along with the refused city edit.
TEST_F(FormPadrao, ARefusedRecordUndoesTheWholeSaveAndIsShown) {
    TFormCadastro* f = Abre();
    ASSERT_EQ(standins->Comando(QStringLiteral(
                  "sql CREATE TRIGGER OXGLO.RECUSA BEFORE UPDATE OF CID_ST_NOME ON GLO_CIDADE WHEN NEW.CID_ST_NOME = 'X' "
                  "BEGIN SELECT RAISE(ABORT, 'Nome de cidade recusado'); END")),
              QStringLiteral("FEITO"));
    f->CL_UF_->Append();
    Escreve(f->CL_UF_, "UF_ST_SIGLA", QStringLiteral("MG"));
    Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Minas Gerais"));
    ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 2, {}));
    Escreve(f->CL_Cidade_, "CID_ST_NOME", QStringLiteral("X"));
    // The save started from the menu as a user does; the failure reaches the application's handler.
    ui::RunGuarded(f, [f] { f->Grava(); });
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogos.dialogs.Messages[0].Text.contains(QStringLiteral("Nome de cidade recusado")))
        << dialogos.dialogs.Messages[0].Text.toStdString();
    // After the failed save both datasets still hold their change, so the user can correct the
    // city and save again.
    EXPECT_EQ(f->CL_UF_->ChangeCount(), 1);
    EXPECT_EQ(f->CL_Cidade_->ChangeCount(), 1);
    EXPECT_EQ(ui::ScreenCursor(), ui::crDefault);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_UF WHERE UF_ST_SIGLA = 'MG'")), QStringList{"0"});
    EXPECT_EQ(Linhas(QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2")),
              QStringList{"Joinville"});
}

// Each case gives the failures queued, the answers to the retry question, the expected outcome,
// the questions asked and the applies sent. For example, "second failure asks, yes": the apply
// fails, is retried silently, fails again, asks, and the third apply stores the row, so three
// applies.
TEST_F(FormPadrao, AConnectionFailureDuringTheSaveIsRecoveredWithoutDuplicates) {
    struct Caso {
        const char* nome;
        int falhas;
        std::vector<int> respostas;
        bool gravado;
        size_t perguntas;
        int applies;
    };
    const std::vector<Caso> casos{
        {"first failure retried silently", 1, {}, true, 0, 2},
        {"second failure asks, yes", 2, {ui::mrYes}, true, 1, 3},
        {"second failure asks, no", 2, {ui::mrNo}, false, 1, 2},
    };
    // Each case gets its own state key (Z0, Z1, Z2), so one case's row count never sees another's
    // row.
    int sigla = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TFormCadastro* f = Abre();
        const QString uf = QStringLiteral("Z%1").arg(sigla++);
        f->CL_UF_->Append();
        Escreve(f->CL_UF_, "UF_ST_SIGLA", uf);
        Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Região %1").arg(uf));
        caixa.Textos.clear();
        caixa.Respostas = c.respostas;
        // The communication failure text is what makes the form retry. Compare
        // RepeatsAskedByErroGravacaoAreBounded, where retries come from ErroGravacao.
        EXPECT_EQ(GravaComFalhas(f, c.falhas, QStringLiteral("Falha de comunicação com o servidor remoto")), c.gravado);
        ASSERT_EQ(caixa.Textos.size(), c.perguntas);
        if (c.perguntas) { EXPECT_TRUE(caixa.Textos[0].endsWith(QStringLiteral("Tenta a gravação novamente ?"))); }
        EXPECT_EQ(f->CL_UF_->ChangeCount(), c.gravado ? 0 : 1);
        // Exactly one row after the retries: the failed applies stored nothing, so the retry did
        // not duplicate it.
        EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_UF WHERE UF_ST_SIGLA = '%1'").arg(uf)),
                  QStringList{c.gravado ? QStringLiteral("1") : QStringLiteral("0")});
        delete form;
        form = nullptr;
    }
    const QStringList applies = De(Pedidos(), QStringLiteral("AS_ApplyUpdates"));
    // The sum of the cases' applies, 2 + 3 + 2, read from the whole request log once the last form
    // is gone.
    EXPECT_EQ(applies.size(), 2 + 3 + 2);
}

// The "reinicia" command has the stands-in program run the apply and then answer with the reset.
// The ES case queues a reset failure that runs nothing.
TEST_F(FormPadrao, AResetServerDuringTheSaveIsNeverTakenAsSavedNorSentAgain) {
    // "SERVER WAS RESET" says nothing of whether the server ran the apply: it
    // is read back, never sent again. Reset after it ran: found stored, done.
    // Reset before: unknown, the changes stay pending, and the user's own
    // save stores the row once.
    struct Caso {
        const char* uf;
        bool executou;
    };
    for (const Caso& c : {Caso{"RJ", true}, Caso{"ES", false}}) {
        SCOPED_TRACE(c.uf);
        TFormCadastro* f = Abre();
        f->CL_UF_->Append();
        Escreve(f->CL_UF_, "UF_ST_SIGLA", QString::fromLatin1(c.uf));
        Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Estado"));
        // Counted from the live log before the save, so the check below covers only this case's
        // applies.
        const int antes = De(standins->Recebidos(), QStringLiteral("AS_ApplyUpdates")).size();
        if (c.executou) {
            ASSERT_EQ(standins->Comando(QStringLiteral("reinicia AS_ApplyUpdates")), QStringLiteral("FEITO"));
        }
        const bool gravado =
            c.executou ? f->Grava() : GravaComFalhas(f, 1, QStringLiteral("Session expired: SERVER WAS RESET"));
        EXPECT_EQ(gravado, c.executou);
        // Exactly one apply in both cases: unlike the communication failure above, a reset is
        // never retried automatically.
        EXPECT_EQ(De(standins->Recebidos(), QStringLiteral("AS_ApplyUpdates")).size(), antes + 1);
        EXPECT_EQ(f->CL_UF_->ChangeCount(), c.executou ? 0 : 1);
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_UF WHERE UF_ST_SIGLA = '%1'").arg(c.uf);
        EXPECT_EQ(Linhas(sql), QStringList{c.executou ? QStringLiteral("1") : QStringLiteral("0")});
        // Changes left pending by the unknown outcome must still save normally, and only once.
        if (!c.executou) {
            // Saved again by the user: the row arrives exactly once.
            EXPECT_TRUE(f->Grava());
            EXPECT_EQ(Linhas(sql), QStringList{QStringLiteral("1")});
        }
        delete form;
        form = nullptr;
    }
}

// The first registered source is a plain local TClientDataSet, which has fields, so registration
// accepts it. Grava must then throw, leave its change pending and still restore the cursor.
TEST_F(FormPadrao, AMasterThatIsNotAServerDatasetIsNeverReportedAsSaved) {
    form = CriaForm<TFormCadastro>(nullptr);
    auto* local = new data::TClientDataSet(form);
    local->FieldDefs().Add(QStringLiteral("COD"), data::ftInteger);
    local->CreateDataSet();
    auto* ds = new data::TDataSource(form);
    ds->SetDataSet(local);
    form->RegistraDataSources({ds, form->Ds_Cidade});
    local->Append();
    local->FieldByName(QStringLiteral("COD"))->SetValue(1);
    local->Post();
    EXPECT_THROW(form->Grava(), rtl::Exception);
    EXPECT_EQ(local->ChangeCount(), 1);
    EXPECT_EQ(ui::ScreenCursor(), ui::crDefault);
}

// Closing the form, or one of its sources by name as a program's form does,
// while a city's edit is pending: the question comes first; Cancel keeps it
// open with the edit, No lets the close drop it, Yes saves it and closes.
TEST_F(FormPadrao, ClosingWithPendingDetailChangesAsks) {
    struct Caso {
        const char* nome;
        int resposta;
        bool fechou;
        const char* nomeNoBanco;
    };
    // Each answer is tried both through the form's close menu and through FechaDataSetsDe on the
    // city source.
    for (const bool porNome : {false, true})
        for (const Caso& c : {Caso{"cancel keeps it open", ui::mrCancel, false, "Joinville"},
                              Caso{"no discards", ui::mrNo, true, "Joinville"},
                              Caso{"yes saves and closes", ui::mrYes, true, "Joinville Norte"}}) {
            SCOPED_TRACE(std::string(porNome ? "a source by name, " : "the form, ") + c.nome);
            TFormCadastro* f = Abre();
            f->Show();
            ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 2, {}));
            Escreve(f->CL_Cidade_, "CID_ST_NOME", QStringLiteral("Joinville Norte"));
            f->CL_Cidade_->Post();
            caixa.Textos.clear();
            caixa.Respostas = {c.resposta};
            // A cancelled FechaDataSetsDe ends with EAbort; an accepted one returns normally.
            if (!porNome)
                f->miFechar->Click();
            else if (c.fechou)
                f->FechaDataSetsDe({f->Ds_Cidade});
            else
                EXPECT_THROW(f->FechaDataSetsDe({f->Ds_Cidade}), rtl::EAbort);
            ASSERT_EQ(caixa.Textos.size(), 1u);
            EXPECT_EQ(caixa.Textos[0], QStringLiteral("Grava as alterações efetuadas?"));
            // Closing by name closes only that dataset, so the master UF stays active in every
            // case.
            EXPECT_EQ(porNome ? !f->CL_Cidade_->Active() : !f->Visible(), c.fechou);
            EXPECT_TRUE(f->CL_UF_->Active());
            if (!c.fechou) {
                EXPECT_EQ(f->CL_Cidade_->ChangeCount(), 1);
            }
            EXPECT_EQ(Linhas(QStringLiteral("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2")),
                      QStringList{QString::fromUtf8(c.nomeNoBanco)});
            // Puts city 2's original name back in the database, so the next case starts from
            // "Joinville" whatever this one saved.
            ASSERT_EQ(standins->Comando(
                          QStringLiteral("sql UPDATE OXGLO.GLO_CIDADE SET CID_ST_NOME = 'Joinville' WHERE CID_IN_CODIGO = 2")),
                      QStringLiteral("FEITO"));
            delete form;
            form = nullptr;
        }
}

// The master's required name emptied and still in edit when the form
// closes: No drops the edit with the rest (no post, so no "required" refusal
// that would keep the user in the form), Cancel keeps it as typed.
TEST_F(FormPadrao, NoDropsAnEditThatCouldNotBePosted) {
    // SC's name is posted while PR's required name is emptied and left in edit. No must drop both
    // without trying to post PR; Cancel must keep PR's edit exactly as typed and SC's posted
    // change pending.
    for (const int resposta : {ui::mrCancel, ui::mrNo}) {
        SCOPED_TRACE(resposta == ui::mrNo ? "no" : "cancel");
        TFormCadastro* f = Abre();
        f->Show();
        ASSERT_TRUE(f->CL_UF_->Locate(QStringLiteral("UF_ST_SIGLA"), QStringLiteral("SC"), {}));
        Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Santa Catarina (SC)"));
        f->CL_UF_->Post();
        ASSERT_TRUE(f->CL_UF_->Locate(QStringLiteral("UF_ST_SIGLA"), QStringLiteral("PR"), {}));
        Escreve(f->CL_UF_, "UF_ST_NOME", Variant());
        caixa.Textos.clear();
        caixa.Respostas = {resposta};
        f->miFechar->Click();
        ASSERT_EQ(caixa.Textos.size(), 1u);
        EXPECT_EQ(caixa.Textos[0], QStringLiteral("Grava as alterações efetuadas?"));
        if (resposta == ui::mrNo) {
            EXPECT_FALSE(f->Visible());
            EXPECT_EQ(f->CL_UF_->ChangeCount(), 0);
        } else {
            EXPECT_TRUE(f->Visible());
            EXPECT_EQ(f->CL_UF_->State(), data::dsEdit);
            EXPECT_TRUE(f->CL_UF_->FieldByName(QStringLiteral("UF_ST_NOME"))->IsNull());
            EXPECT_EQ(f->CL_UF_->ChangeCount(), 1);
        }
        // Neither answer writes anything: the database keeps both original names.
        EXPECT_EQ(Linhas(QStringLiteral("SELECT UF_ST_SIGLA || '=' || UF_ST_NOME FROM OXGLO.GLO_UF "
                                        "WHERE UF_ST_SIGLA IN ('PR', 'SC') ORDER BY 1")),
                  (QStringList{QStringLiteral("PR=Paraná"), QStringLiteral("SC=Santa Catarina")}));
        delete form;
        form = nullptr;
    }
}

TEST_F(FormPadrao, WindowInformationShowsTheServersRecord) {
    // Set only around creation, because the form takes its number while it is created. It goes
    // back to 0 so later forms do not inherit 210.
    FormIDChamador = 210;
    TFormCadastro* f = Abre();
    FormIDChamador = 0;
    f->Show();
    // A picture of the window beside the test, to look at.
    f->Handle()->grab().save(QDir::current().filePath(QStringLiteral("formpadrao.png")));
    f->mi_Informacoesdajanela1->Click();
    ASSERT_EQ(caixa.Textos.size(), 1u);
    // The lines of the information box are separated by '\r'.
    EXPECT_EQ(caixa.Textos[0], QStringLiteral("Nome: FormCadastro\rNº: 210\rDescrição: Cadastro de Clientes\r"
                                              "Classe: TFormPadrao\rSistema: Financeiro\rSistema Nº: 1"));
}

TEST_F(FormPadrao, AuditLogsAreRefusedForARecordBeingInserted) {
    // The appended record is left unposted, still being inserted, when the audit menu is used.
    TFormCadastro* f = Abre();
    f->CL_UF_->Append();
    f->mi_OcorrenciaAuditoria->Click();
    ASSERT_EQ(caixa.Textos.size(), 1u);
    EXPECT_EQ(caixa.Textos[0], QStringLiteral("Não há logs de auditoria para registros em inclusão"));
}

namespace {

// A source that may stand without a dataset.
class TOxDataSourceEspecifico : public TOxDataSource {
    // The third case of RegistrationNeedsADatasetWithFields registers this source without a
    // dataset and gets no error. A plain TOxDataSource without one is refused.
    OX_OBJECT(TOxDataSourceEspecifico, TOxDataSource)
public:
    using TOxDataSource::TOxDataSource;
};

// A form whose ErroGravacao asks for the apply again every time.
class TFormRepete : public TFormCadastro {
public:
    using TFormCadastro::TFormCadastro;
    // Counts ErroGravacao calls. Returning false for each one asks for the apply again every time.
    int Erros = 0;
    bool ErroGravacao(const rtl::Exception&) override {
        ++Erros;
        return false;
    }
};

}  // namespace

// The same form registers three lists in turn. A refused list leaves no sources registered, and an
// accepted one leaves all of them. Each error text ends with the offending component's name.
TEST_F(FormPadrao, RegistrationNeedsADatasetWithFields) {
    form = CriaForm<TFormCadastro>(nullptr);
    auto* semDataSet = fonte(form, "Ds_Vazio", nullptr);
    // A client dataset with no field definitions, so it has no fields.
    auto* semCampos = fonte(form, "Ds_SemCampos", new data::TClientDataSet(form));
    semCampos->DataSet()->SetName(QStringLiteral("CL_SemCampos_"));
    auto* especifica = new TOxDataSourceEspecifico(form);
    especifica->SetName(QStringLiteral("Ds_Especifica"));
    struct Caso {
        std::vector<data::TDataSource*> fontes;
        const char* erro;
    };
    for (const Caso& c : {Caso{{form->Ds_UF, semDataSet}, "DataSet não informado Ds_Vazio"},
                          Caso{{form->Ds_UF, semCampos}, "Campos não foram definidos CL_SemCampos_"},
                          Caso{{form->Ds_UF, especifica, form->Ds_Cidade}, ""}}) {
        SCOPED_TRACE(c.erro);
        String erro;
        try {
            form->RegistraDataSources(c.fontes);
        } catch (const EOxError& e) {
            erro = e.Message;
        }
        EXPECT_EQ(erro, QString::fromUtf8(c.erro));
        EXPECT_EQ(form->GetDataSources()->size(), erro.isEmpty() ? c.fontes.size() : 0u);
    }
}

// Pessoa is added twice but kept once. After the save, GetDataSources still holds only the two
// primary sources, so the additional one joins only the save. In the apply it comes after them:
// city, then person.
TEST_F(FormPadrao, AnAdditionalSourceIsSavedAfterThePrimaryOnesOnlyDuringTheSave) {
    form = CriaForm<TFormCadastro>(nullptr);
    form->RegistraDataSources({form->Ds_UF, form->Ds_Cidade});
    form->AddDataSource(form->Ds_Pessoa);
    form->AddDataSource(form->Ds_Pessoa);  // once only
    form->AbreDataSets();
    ASSERT_TRUE(form->CL_Pessoa_->Locate(QStringLiteral("PES_IN_CODIGO"), 7, {}));
    Escreve(form->CL_Pessoa_, "PES_ST_NOME", QStringLiteral("Пётр Ильич"));
    ASSERT_TRUE(form->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 2, {}));
    // Writing the same value still counts as an edit. The null aliquota written next must reach
    // the database as a real null.
    Escreve(form->CL_Cidade_, "CID_ST_NOME", QStringLiteral("Joinville"));  // unchanged value, still an edit
    Escreve(form->CL_Cidade_, "CID_RE_ALIQUOTA", Variant::Null());
    EXPECT_TRUE(form->Grava());
    EXPECT_EQ(form->GetDataSources()->size(), 2u);
    const QString provCid = form->CL_Cidade_->ProviderName(), provPes = form->CL_Pessoa_->ProviderName();
    EXPECT_EQ(Linhas(QStringLiteral("SELECT PES_ST_NOME FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 7")),
              QStringList{QStringLiteral("Пётр Ильич")});
    EXPECT_EQ(Linhas(QStringLiteral("SELECT CID_RE_ALIQUOTA FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2")),
              QStringList{QStringLiteral("<null>")});
    delete form;
    form = nullptr;
    const QStringList applies = De(Pedidos(), QStringLiteral("AS_ApplyUpdates"));
    ASSERT_EQ(applies.size(), 1);
    EXPECT_TRUE(applies[0].endsWith(QStringLiteral(" %1,%3;%2,%3; Delta[0..3]=pacote,pacote,vazio,Null OwnerData=VERIF_SESSIONID")
                                        .arg(provCid, provPes, kServidor)))
        << applies[0].toStdString();
}

TEST_F(FormPadrao, RepeatsAskedByErroGravacaoAreBounded) {
    struct Caso {
        int falhas;
        bool gravado;
        int erros;
    };
    // The second case queues more failures than the bound allows. For example, if
    // MaxRepeticoesErroGravacao were 3, eight failures would be queued, ErroGravacao would be
    // called four times, and the save would give up unsaved.
    for (const Caso& c : {Caso{2, true, 2}, Caso{MaxRepeticoesErroGravacao + 5, false, MaxRepeticoesErroGravacao + 1}}) {
        SCOPED_TRACE(c.falhas);
        auto* f = CriaForm<TFormRepete>(nullptr);
        form = f;
        f->CL_UF_->Append();
        Escreve(f->CL_UF_, "UF_ST_SIGLA", c.gravado ? QStringLiteral("AC") : QStringLiteral("AM"));
        Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Norte"));
        caixa.Textos.clear();
        EXPECT_EQ(GravaComFalhas(f, c.falhas, QStringLiteral("ORA-20199: Registro bloqueado")), c.gravado);
        EXPECT_EQ(f->Erros, c.erros);
        // ErroGravacao decides the repeat, so no question reaches the message box.
        EXPECT_TRUE(caixa.Textos.empty());
        EXPECT_EQ(f->CL_UF_->ChangeCount(), c.gravado ? 0 : 1);
        delete form;
        form = nullptr;
    }
    // Only AC, whose failures ran out within the bound, was stored.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT UF_ST_SIGLA FROM OXGLO.GLO_UF WHERE UF_ST_SIGLA IN ('AC', 'AM')")),
              QStringList{QStringLiteral("AC")});
}

TEST_F(FormPadrao, ADifferentSessionIdReconnectsBeforeTheSave) {
    TFormCadastro* f = Abre();
    f->CL_UF_->Append();
    Escreve(f->CL_UF_, "UF_ST_SIGLA", QStringLiteral("AP"));
    Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Amapá"));
    // The first save stores the session id under "<server name>_SessionID" in VariaveisSessao.
    EXPECT_TRUE(f->Grava());  // stores the session id
    TOxRemoteServer* rs = DM_Geral->Rs_Orvex2000;
    const QString chave = rs->Name() + QStringLiteral("_SessionID");
    const Variant primeira = rs->VariaveisSessao.Get(chave);
    ASSERT_FALSE(primeira.IsEmptyOrNull());
    // A different id than the server's makes the next save log in again before applying.
    rs->VariaveisSessao.Set(chave, primeira.AsDouble() + 100);
    ASSERT_TRUE(f->CL_UF_->Locate(QStringLiteral("UF_ST_SIGLA"), QStringLiteral("AP"), {}));
    Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Amapá (novo)"));
    EXPECT_TRUE(f->Grava());
    // A new login, whose id the server now answers, is remembered.
    EXPECT_NE(rs->VariaveisSessao.Get(chave).AsDouble(), primeira.AsDouble() + 100);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT UF_ST_NOME FROM OXGLO.GLO_UF WHERE UF_ST_SIGLA = 'AP'")),
              QStringList{QStringLiteral("Amapá (novo)")});
    delete form;
    form = nullptr;
    const QStringList pedidos = Pedidos();
    // Two logins in the whole log show the mismatch caused one new login, not one per request.
    EXPECT_EQ(De(pedidos, QStringLiteral("LoginService.Login")).size(), 2) << pedidos.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FormPadrao, MessagesMarkAndCancelChanges) {
    TFormCadastro* f = Abre();
    // Ignored while MonitoraAlteracoes is false.
    ui::SendFormMessage(f, WM_REGISTROALTERADO, 0, 0);
    EXPECT_FALSE(f->Alterado());  // not monitoring
    f->MonitoraAlteracoes = true;
    ui::SendFormMessage(f, WM_REGISTROALTERADO, 0, 0);
    EXPECT_TRUE(f->Alterado());
    f->CL_UF_->Append();
    Escreve(f->CL_UF_, "UF_ST_SIGLA", QStringLiteral("TO"));
    Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Tocantins"));
    f->CL_UF_->Post();
    // Cancelling drops the posted TO insert from both the change log and the data, and clears
    // Alterado.
    ui::SendFormMessage(f, WM_CANCELAALTERACOES, 0, 0);
    EXPECT_FALSE(f->Alterado());
    EXPECT_EQ(f->CL_UF_->ChangeCount(), 0);
    EXPECT_FALSE(f->CL_UF_->Locate(QStringLiteral("UF_ST_SIGLA"), QStringLiteral("TO"), {}));
    EXPECT_FALSE(f->CL_Cidade_->Active());  // details closed
}

// City 8 is inserted first, so deleting it touches no other row.
TEST_F(FormPadrao, DeletingSendsTheRecordAtOnceThroughItsOwnProvider) {
    ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_CIDADE VALUES (8, 'Apagável', 'PR', NULL)")),
              QStringLiteral("FEITO"));
    TFormCadastro* f = Abre();
    ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 8, {}));
    // Exclui sends the deletion at once, without Grava: nothing stays pending and the row is gone.
    f->Exclui(f->Ds_Cidade);
    EXPECT_EQ(f->CL_Cidade_->ChangeCount(), 0);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 8")), QStringList{"0"});
}

TEST_F(FormPadrao, WhileDeletingTheCloseQueryCancelsWithoutAsking) {
    TFormCadastro* f = Abre();
    f->Show();
    f->CL_UF_->Append();
    Escreve(f->CL_UF_, "UF_ST_SIGLA", QStringLiteral("PI"));
    Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Piauí"));
    f->CL_UF_->Post();
    // With Operacao set to 2, closing asks nothing and drops the posted PI insert instead of
    // saving it.
    f->Operacao = 2;
    f->miFechar->Click();
    EXPECT_TRUE(caixa.Textos.empty());
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(f->CL_UF_->ChangeCount(), 0);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_UF WHERE UF_ST_SIGLA = 'PI'")), QStringList{"0"});
}

TEST_F(FormPadrao, ToolBarAndStatusBarMenus) {
    TFormCadastro* f = Abre();
    struct Caso {
        // Pointer to a menu item member, so one table can click different items of the same form.
        ui::TMenuItem* TFormCadastro::*item;
        bool barraVisivel;
        ui::TAlign alinhamento;
    };
    // The cases run in order and build on one another. mi_PopNaoExibir hides the bar but leaves
    // the bottom alignment from the previous click, and only mi_PopAlto moves it to the top.
    for (const Caso& c : {Caso{&TFormCadastro::mi_Baixo, true, ui::alBottom},
                          Caso{&TFormCadastro::mi_PopNaoExibir, false, ui::alBottom},
                          Caso{&TFormCadastro::mi_PopAlto, true, ui::alTop}}) {
        ui::TMenuItem* i = f->*c.item;
        i->Click();
        EXPECT_TRUE(i->Checked) << i->Name().toStdString();
        EXPECT_EQ(f->Pn_BaseToolBar->Visible(), c.barraVisivel) << i->Name().toStdString();
        EXPECT_EQ(f->Pn_BaseToolBar->Align(), c.alinhamento) << i->Name().toStdString();
    }
    EXPECT_TRUE(f->mi_BarradeStatus->Checked);
    // The status bar's own menu item clears mi_BarradeStatus, and clicking mi_BarradeStatus shows
    // the bar again.
    f->mi_BarraStatusMenu->Click();
    EXPECT_FALSE(f->mi_BarradeStatus->Checked);
    EXPECT_FALSE(f->Sb_FormPadrao->Visible());
    f->mi_BarradeStatus->Click();
    EXPECT_TRUE(f->Sb_FormPadrao->Visible());
}

namespace {

// A form's script that answers its events from a table and records them.
class TScriptRespostas : public ToxFastScriptAbs {
    OX_OBJECT(TScriptRespostas, ToxFastScriptAbs)
public:
    using ToxFastScriptAbs::ToxFastScriptAbs;
    TfsScriptTeste Fs;
    // Answers looked up by event name.
    std::map<String, Variant> Respostas;
    std::vector<String> Eventos;
    TfsScript* Script() override { return &Fs; }
    Variant ExecutaFuncao(const String& Nome, std::vector<Variant>&) override {
        Eventos.push_back(Nome);
        // operator[] inserts an empty Variant for an unlisted name, so such an event gets no
        // answer. The second case of ScriptEventsVetoOrFollowTheSaveAndTheDelete shows that no
        // answer lets the action go on.
        return Respostas[Nome];
    }
};

}  // namespace

TEST_F(FormPadrao, ScriptEventsVetoOrFollowTheSaveAndTheDelete) {
    struct Caso {
        const char* nome;
        Variant antes, exclui;
        bool gravado, excluido;
        std::vector<String> eventos;
    };
    // A false answer vetoes the action. After a vetoed save AtualizaAposGravacao is never called,
    // so the recorded events differ per case.
    const std::vector<Caso> casos{
        {"the script vetoes", Variant(false), Variant(false), false, false,
         {QStringLiteral("AtualizaAntesGravacao"), QStringLiteral("ExcluiRegistro")}},
        {"no answer lets it go", Variant(), Variant(), true, true,
         {QStringLiteral("AtualizaAntesGravacao"), QStringLiteral("AtualizaAposGravacao"), QStringLiteral("ExcluiRegistro")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // INSERT OR IGNORE because the first case's vetoed delete leaves city 8 in place, and a
        // plain insert would then collide on its key.
        ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT OR IGNORE INTO OXGLO.GLO_CIDADE VALUES (8, 'Apagável', 'PR', NULL)")),
                  QStringLiteral("FEITO"));
        TFormCadastro* f = Abre();
        // Owned by the form, so it is freed with the form.
        auto* script = new TScriptRespostas(f);
        script->Respostas[QStringLiteral("AtualizaAntesGravacao")] = c.antes;
        script->Respostas[QStringLiteral("ExcluiRegistro")] = c.exclui;
        f->Script = script;
        f->CL_UF_->Append();
        Escreve(f->CL_UF_, "UF_ST_SIGLA", QStringLiteral("RR"));
        Escreve(f->CL_UF_, "UF_ST_NOME", QStringLiteral("Roraima"));
        EXPECT_EQ(f->Grava(), c.gravado);
        EXPECT_EQ(ui::ScreenCursor(), ui::crDefault);
        EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_UF WHERE UF_ST_SIGLA = 'RR'")),
                  QStringList{c.gravado ? QStringLiteral("1") : QStringLiteral("0")});
        ASSERT_TRUE(f->CL_Cidade_->Locate(QStringLiteral("CID_IN_CODIGO"), 8, {}));
        f->Exclui(f->Ds_Cidade);
        EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 8")),
                  QStringList{c.excluido ? QStringLiteral("0") : QStringLiteral("1")});
        EXPECT_EQ(script->Eventos, c.eventos);
        // The script is detached before the form that owns it is deleted.
        f->Script = nullptr;
        delete form;
        form = nullptr;
    }
}

TEST_F(FormPadrao, AScriptAddsASourceByName) {
    form = CriaForm<TFormCadastro>(nullptr);
    form->RegistraDataSources({form->Ds_UF});
    // On the stack, so only the registration is exercised, not ownership by the form.
    TScriptRespostas script;
    form->AdicionaFuncoesScript(&script);
    // AdicionaFuncoesScript gives the script the form's remote server and declares AddDataSource
    // in its script engine.
    EXPECT_EQ(script.RemoteServer, DM_Geral->Rs_Orvex2000);
    ASSERT_NE(std::find(script.Fs.Metodos.begin(), script.Fs.Metodos.end(),
                        QStringLiteral("procedure AddDataSource(Ds: TDataSource)")),
              script.Fs.Metodos.end());
    // The script passes only the source's name. The form resolves it to its own component and adds
    // it as an additional source, not a primary one.
    EXPECT_EQ(script.Fs.Chama(QStringLiteral("AddDataSource"), {Variant(QStringLiteral("Ds_Pessoa"))}).AsInteger(), 0);
    ASSERT_EQ(form->DataSourcesAdicionais()->size(), 1u);
    EXPECT_EQ(form->DataSourcesAdicionais()->front(), form->Ds_Pessoa);
}

TEST_F(FormPadrao, AQueryProviderGetsATableProviderBeforeTheApply) {
    // Provider RDM_PR_CONSULTA_UF is a query provider. Its table is GLO_UF, which the server
    // knows.
    TOxClientDataSet* consulta = ConsultaAlterada("GLO_UF");
    ASSERT_NE(consulta, nullptr);
    EXPECT_TRUE(form->Grava());
    // Read after the save: the query's provider is replaced by a table provider whose name starts
    // with PR_OXFASTSCRIPT_, and the apply uses that new name.
    const QString novo = consulta->ProviderName();
    EXPECT_TRUE(novo.startsWith(QStringLiteral("PR_OXFASTSCRIPT_"))) << novo.toStdString();
    EXPECT_EQ(consulta->ChangeCount(), 0);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT UF_ST_NOME FROM OXGLO.GLO_UF WHERE UF_ST_SIGLA = 'SC'")),
              QStringList{QStringLiteral("Santa Catarina (SC)")});
    delete form;
    form = nullptr;
    const QStringList pedidos = Pedidos();
    const QStringList applies = De(pedidos, QStringLiteral("AS_ApplyUpdates"));
    ASSERT_EQ(applies.size(), 1);
    // Two sources give Delta[0..2]: the query's packet first, vazio for the unchanged UF, then
    // Null.
    EXPECT_TRUE(applies[0].endsWith(QStringLiteral(" %1,%2; Delta[0..2]=pacote,vazio,Null OwnerData=VERIF_SESSIONID").arg(novo, kServidor)))
        << applies[0].toStdString();
    // The table's provider asked for (9) and told its table (56) before the apply.
    const int iApply = pedidos.indexOf(applies[0]);
    // Searching backwards from the apply, then from 56, finds the pair sent for this save and not
    // an earlier one.
    const int i56 = pedidos.lastIndexOf(QRegularExpression(QStringLiteral(".*AS_DataRequest 56$")), iApply);
    const int i9 = pedidos.lastIndexOf(QRegularExpression(QStringLiteral(".*AS_DataRequest 9$")), i56);
    EXPECT_TRUE(i9 >= 0 && i9 < i56 && i56 < iApply) << i9 << " " << i56 << " " << iApply;
}

// The table's provider cannot be had (here: the table is unknown to the
// server): the save fails and the query dataset keeps the user's change.
TEST_F(FormPadrao, AQueryProviderWhoseTableProviderFailsKeepsItsChanges) {
    // Only the table name differs from the previous test, and that is enough to make the table
    // provider request fail.
    TOxClientDataSet* consulta = ConsultaAlterada("GLO_UF_INEXISTENTE");
    ASSERT_NE(consulta, nullptr);
    // The query stays open and keeps its unposted edit as typed; nothing reaches the database.
    EXPECT_THROW(form->Grava(), rtl::Exception);
    ASSERT_TRUE(consulta->Active());
    EXPECT_EQ(consulta->ChangeCount(), 1);
    ASSERT_TRUE(consulta->Locate(QStringLiteral("UF_ST_SIGLA"), QStringLiteral("SC"), {}));
    EXPECT_EQ(consulta->FieldByName(QStringLiteral("UF_ST_NOME"))->AsString(), QStringLiteral("Santa Catarina (SC)"));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT UF_ST_NOME FROM OXGLO.GLO_UF WHERE UF_ST_SIGLA = 'SC'")),
              QStringList{QStringLiteral("Santa Catarina")});
}

TEST_F(FormPadrao, SourcesOpenCloseAndEmptyByName) {
    TFormCadastro* f = Abre();
    // Only the city dataset closes; the master stays open.
    f->FechaDataSetsDe({f->Ds_Cidade});
    EXPECT_FALSE(f->CL_Cidade_->Active());
    EXPECT_TRUE(f->CL_UF_->Active());
    f->AbreDataSetsDe({f->Ds_Cidade});
    ASSERT_TRUE(f->CL_Cidade_->Active());
    // Reopening reads every city again; the count must match the database's.
    EXPECT_EQ(QString::number(f->CL_Cidade_->RecordCount()),
              Linhas(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_CIDADE")).value(0));
    // LimpaDataSets empties every dataset but leaves it open, unlike FechaDataSets below.
    f->LimpaDataSets();
    for (TOxClientDataSet* ds : {f->CL_UF_, f->CL_Cidade_, f->CL_Pessoa_}) {
        EXPECT_TRUE(ds->Active()) << ds->Name().toStdString();
        EXPECT_EQ(ds->RecordCount(), 0) << ds->Name().toStdString();
    }
    f->FechaDataSets();
    for (TOxClientDataSet* ds : {f->CL_UF_, f->CL_Cidade_, f->CL_Pessoa_}) EXPECT_FALSE(ds->Active());
}

TEST_F(FormPadrao, ShowingPutsTheUserInTheStatusBarAndLeavingStopsMonitoring) {
    // Set before the form is created and shown; the status bar's two panels show a label and this
    // name.
    DM_Geral->NomeUsuario = QStringLiteral("João da Silva");
    TFormCadastro* f = Abre();
    f->Show();
    EXPECT_EQ(f->Sb_FormPadrao->Panel(0).Text, QStringLiteral("Usuário"));
    EXPECT_EQ(f->Sb_FormPadrao->Panel(1).Text, QStringLiteral("João da Silva"));
    f->MonitoraAlteracoes = true;
    // The form's window becomes active, then another window takes over.
    f->Handle()->activateWindow();
    QApplication::setActiveWindow(f->Handle());
    // The events are processed so the activation reaches the form before the check. Focus moving
    // to another window must end the monitoring.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->MonitoraAlteracoes);
    QWidget outra;
    outra.show();
    outra.activateWindow();
    QApplication::setActiveWindow(&outra);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->MonitoraAlteracoes);
}

TEST_F(FormPadrao, ASourceThatCannotOpenIsShownAndTheFormCloses) {
    TFormCadastro* f = Abre();
    f->Show();
    auto* quebrado = conjunto(f, "CL_Quebrado_", "GLO_UF");
    // Without a table name the dataset depends only on the unknown provider, so its open fails.
    quebrado->TableName.clear();
    quebrado->SetProviderName(QStringLiteral("PR_NAO_EXISTE"));
    f->AddDataSource(fonte(f, "Ds_Quebrado", quebrado));
    // The failure does not reach the caller. It is shown once, naming the provider, and the form
    // closes.
    f->AbreDataSets();
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogos.dialogs.Messages[0].Text.contains(QStringLiteral("PR_NAO_EXISTE")))
        << dialogos.dialogs.Messages[0].Text.toStdString();
    EXPECT_FALSE(f->Visible());
}
