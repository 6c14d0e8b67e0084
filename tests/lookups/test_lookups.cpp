// Lookups against the stand-in application server over loopback: the provider
// commands "E", "P", "L", "M" and "S" sent by the private current copy, the
// copies' names and releases, and the search window reached through a double.
#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxConfig.h"
#include "framework/services/cOxConsulta.h"
#include "framework/services/cUtilErros.h"
#include "tests/conexao/ServidorConectado.h"
#include "ui/Screen.h"

namespace {

using data::TField;
using rtl::Variant;

// The plain messages, recorded instead of shown.
class Mensagens : public IExibidorMensagens {
public:
    // Each message is recorded in order and never shown. The dialog call always answers 1.
    QStringList Textos;
    int ExibeMessageDlg(const rtl::String& Msg, uint8_t, const TBotoesMsg&, int, int, int, bool) override {
        Textos << Msg;
        return 1;
    }
};

// Numbered errors as "E<n>:" and their parameters.
class Erros : public IServicoErros {
public:
    rtl::String TextoMensagem(int Numero) override {
        return QStringLiteral("E") + QString::number(Numero) + (Numero == 2 ? QStringLiteral(":%0") : QStringLiteral(":%0|%1"));
    }
    int MostraDialogoErro(const TDadosDialogoErro&) override { return 1; }
};

class Lookups : public ServidorConectado {
protected:
    // The base SetUp runs first so the server exists before providers are activated. The source
    // dataset points at OXGLO.GLO_CIDADE with key CID_IN_CODIGO but is never opened here. The
    // lookup LK_Cidade reads the source through DS_Cidade_, and dono owns all three.
    void SetUp() override {
        ServidorConectado::SetUp();
        Conecta(false);
        app.AtivaProvedores();
        SetServicoErros(&erros);
        SetExibidorMensagens(&mensagens);
        ModoSemInterface = true;
        dono = std::make_unique<classes::TComponent>();
        fonte = new TOxClientDataSet(dono.get());
        fonte->SetName(QStringLiteral("CDS_Cidade_"));
        fonte->SetServidorRemoto(servidor.get());
        fonte->TableOwner = QStringLiteral("OXGLO");
        fonte->TableName = QStringLiteral("GLO_CIDADE");
        fonte->SetPkFields(QStringLiteral("CID_IN_CODIGO"));
        fonte->SQL().SetText(QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE"));
        ds = new TOxDataSource(dono.get());
        ds->SetName(QStringLiteral("DS_Cidade_"));
        ds->SetDataSet(fonte);
        lk = new TOxCLookup(dono.get());
        lk->SetName(QStringLiteral("LK_Cidade"));
        lk->SetLookupSource(ds);
    }
    void TearDown() override {
        // The components owned by dono go first, while the error service, message display and
        // server still stand. The globals are cleared afterwards and the base teardown runs last.
        dono.reset();
        SetExibidorMensagens(nullptr);
        SetServicoErros(nullptr);
        ModoSemInterface = false;
        ServidorConectado::TearDown();
    }
    // The lookup commands sent, each as its elements in text.
    std::vector<QStringList> Comandos() const {
        std::vector<QStringList> r;
        for (const auto& c : log->Of(QStringLiteral("IAppServer.AS_DataRequest"))) {
            // Calls without a provider name are left out of the result.
            if (c.Parametros[QStringLiteral("ProviderName")].AsVariant().AsString().isEmpty()) continue;
            const Variant d = c.Parametros[QStringLiteral("Data")].AsVariant();
            QStringList l;
            for (int i = d.LowBound(); i <= d.HighBound(); ++i) l << (d[i].IsArray() ? QStringLiteral("[]") : rtl::VarToStr(d[i]));
            r.push_back(l);
        }
        return r;
    }
    // A local target dataset with the given integer and text fields.
    std::unique_ptr<TOxClientDataSet> Alvo(std::initializer_list<std::pair<const char*, data::TFieldType>> campos) {
        auto a = std::make_unique<TOxClientDataSet>();
        a->SetName(QStringLiteral("CDS_Alvo_"));
        for (const auto& [nome, tipo] : campos) a->FieldDefs().Add(QString::fromLatin1(nome), tipo, tipo == data::ftString ? 60 : 0);
        a->CreateDataSet();
        // The Append leaves one row in insert state, so tests can assign fields right away.
        a->Append();
        return a;
    }
    // The tests compare this list before and after an operation to see that a copy's provider was
    // handed back.
    QStringList ProvedoresVivos() const { return app.Provedores()->Provedores(); }

    Erros erros;
    Mensagens mensagens;
    std::unique_ptr<classes::TComponent> dono;
    TOxClientDataSet* fonte = nullptr;
    TOxDataSource* ds = nullptr;
    TOxCLookup* lk = nullptr;
};

TEST_F(Lookups, ExistsAsksWithTheForeignKeyNameAndReleasesTheCopysProvider) {
    auto alvo = Alvo({{"CIDADE", data::ftInteger}});
    auto* campo = dynamic_cast<TOxIntegerField*>(alvo->FieldByName(QStringLiteral("CIDADE")));
    ASSERT_NE(campo, nullptr);
    // FieldNameFK sends the target field under the source's key name. That is why the command
    // below carries CID_IN_CODIGO, not CIDADE.
    campo->FieldNameFK = QStringLiteral("CID_IN_CODIGO");
    const QStringList antes = ProvedoresVivos();
    struct Caso {
        int valor;
        bool existe;
    };
    // Code 2 exists on the server and code 9 does not. Each case sends exactly one "E" command.
    for (const Caso c : {Caso{2, true}, Caso{9, false}}) {
        SCOPED_TRACE(c.valor);
        log->Clear();
        // The flag is raised only around the assignment and lowered before the lookup runs, as in
        // every test here.
        AtualizandoCampos = true;
        campo->SetAsInteger(c.valor);
        AtualizandoCampos = false;
        EXPECT_EQ(lk->ExisteValor(campo), c.existe);
        const auto cmds = Comandos();
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0], (QStringList{"E", "", "CID_IN_CODIGO", QString::number(c.valor), ""}));
        EXPECT_EQ(ProvedoresVivos(), antes);  // the copy's own provider went back
    }
    // The answer came from the server command alone: the source dataset stays closed.
    EXPECT_FALSE(fonte->Active());  // the source's rows are never fetched
    // The private copy is named "CL_Atual_" followed by the lookup's name.
    EXPECT_EQ(lk->DataSetAtual()->Name(), QStringLiteral("CL_Atual_LK_Cidade"));
}

TEST_F(Lookups, SearchSendsTheDisplayFieldFirstAndFillsTheTarget) {
    fonte->FieldDefs().Add(QStringLiteral("CID_ST_NOME"), data::ftString, 60);
    // The priority list ends with a ";". The command below puts the display field first and drops
    // that trailing empty item: "CID_ST_NOME;UF_ST_SIGLA;CID_IN_CODIGO".
    lk->SetPrioridade(QStringLiteral("UF_ST_SIGLA;CID_IN_CODIGO;"));
    auto alvo = Alvo({{"CIDADE", data::ftInteger}, {"NOME", data::ftString}});
    struct Caso {
        const char* texto;
        bool achou;
        Variant cidade;
        bool enviado;
    };
    const Caso casos[] = {
        {"Joinville", true, Variant(2), true},
        {"SP", true, Variant(3), true},   // by the second field of the list
        {"Curi", true, Variant(1), true}, // a prefix
        {"Nada", false, Variant::Null(), true},
        {"", true, Variant::Null(), false},  // an empty text clears the target
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        log->Clear();
        AtualizandoCampos = true;
        // CIDADE starts at 77 in each case, so the result shows whether the target was
        // overwritten, cleared or left alone.
        alvo->FieldByName(QStringLiteral("CIDADE"))->SetAsInteger(77);
        AtualizandoCampos = false;
        // The source fields and target fields pair by position: CID_IN_CODIGO fills CIDADE and
        // CID_ST_NOME fills NOME.
        EXPECT_EQ(lk->ProcuraValor(QString::fromLatin1(c.texto), alvo.get(), QStringLiteral("CID_ST_NOME"),
                                   QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"), QStringLiteral("CIDADE;NOME")),
                  c.achou);
        const Variant v = alvo->FieldByName(QStringLiteral("CIDADE"))->Value();
        EXPECT_EQ(v.IsEmptyOrNull(), c.cidade.IsEmptyOrNull());
        if (!c.cidade.IsEmptyOrNull()) { EXPECT_EQ(v.AsInteger(), c.cidade.AsInteger()); }
        const auto cmds = Comandos();
        // An empty text sends nothing, yet ProcuraValor still returns true and the target is
        // cleared.
        ASSERT_EQ(cmds.size(), c.enviado ? 1u : 0u);
        if (c.enviado) {
            EXPECT_EQ(cmds[0], (QStringList{"P", "", "CID_ST_NOME;UF_ST_SIGLA;CID_IN_CODIGO", QString::fromLatin1(c.texto)}));
        }
        // Whatever ProcuraValor does with the flag, it must be off again when the call returns.
        EXPECT_FALSE(AtualizandoCampos);
    }
    // After the last case, the empty text, NOME is empty as well as CIDADE.
    EXPECT_EQ(alvo->FieldByName(QStringLiteral("NOME"))->Value().IsEmptyOrNull(), true);
}

TEST_F(Lookups, LocateKeyFetchesOnlyWhenTheKeyChangesAndRaisesTwoAndThree) {
    auto alvo = Alvo({{"CID_IN_CODIGO", data::ftInteger}, {"OUTRA", data::ftInteger}});
    TField* chave = alvo->FieldByName(QStringLiteral("CID_IN_CODIGO"));
    struct Caso {
        Variant valor;
        bool achou;
        size_t pedidos;
        const char* nome;
    };
    // Key 3 is fetched once. Asking for 3 again sends no request. Key 99 is asked and not found. A
    // null key sends nothing and returns false.
    const Caso casos[] = {
        {Variant(3), true, 1, "Campinas"},
        {Variant(3), true, 0, "Campinas"},  // the copy already holds that key
        {Variant(99), false, 1, nullptr},
        {Variant::Null(), false, 0, nullptr},  // no key: an empty copy
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(rtl::VarToStr(c.valor).toStdString());
        log->Clear();
        AtualizandoCampos = true;
        chave->SetValue(c.valor);
        AtualizandoCampos = false;
        // No key fields are given here, so they come from the source's PkFields. Clearing those
        // below turns this same call into error 2.
        EXPECT_EQ(lk->LocalizaChave(alvo.get(), String(), String()), c.achou);
        const auto cmds = Comandos();
        ASSERT_EQ(cmds.size(), c.pedidos);
        if (c.pedidos) { EXPECT_EQ(cmds[0], (QStringList{"L", "", "CID_IN_CODIGO", rtl::VarToStr(c.valor)})); }
        if (c.nome) { EXPECT_EQ(lk->DataSetAtual()->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString(), QLatin1String(c.nome)); }
    }

    // No key fields given and none in the source: 2 with the source's name.
    fonte->SetPkFields(String());
    try {
        lk->LocalizaChave(alvo.get(), String(), String());
        FAIL() << "no error";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.NumeroErro, 2);
        EXPECT_TRUE(e.Message.contains(QLatin1String("CDS_Cidade_"))) << e.Message.toStdString();
    }
    // A key the server cannot locate by: 3 with the lookup's name and the failure.
    AtualizandoCampos = true;
    alvo->FieldByName(QStringLiteral("OUTRA"))->SetAsInteger(1);
    AtualizandoCampos = false;
    try {
        // OUTRA is passed as the key field. The server cannot locate by it, so error 3 carries the
        // lookup's name and the failure text, which names OUTRA.
        lk->LocalizaChave(alvo.get(), QStringLiteral("OUTRA"), String());
        FAIL() << "no error";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.NumeroErro, 3);
        EXPECT_TRUE(e.Message.startsWith(QLatin1String("E3:LK_Cidade|"))) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.toUpper().contains(QLatin1String("OUTRA"))) << e.Message.toStdString();
    }
}

TEST_F(Lookups, NextKeyFromTheMaximumOrTheSequence) {
    struct Caso {
        const char* nome;
        const char* sql;
        const char* sequencia;
        const char* preparo;
        Variant esperado;
        QStringList comando;
    };
    // "M" returns the maximum key plus one: 3 gives 4, and after inserting 41 it gives 42. That
    // row stays for the later cases. With no rows the result is 1. "S" sends the sequence name and
    // returns NEXTVAL + 1, so 5 and then 6.
    const Caso casos[] = {
        {"maximum 3", "SELECT * FROM OXGLO.GLO_CIDADE", "", nullptr, Variant(4), {"M", "", "CID_IN_CODIGO", ""}},
        {"maximum 41", "SELECT * FROM OXGLO.GLO_CIDADE", "", "INSERT INTO OXGLO.GLO_CIDADE VALUES (41, 'Londrina', 'PR', NULL)",
         Variant(42), {"M", "", "CID_IN_CODIGO", ""}},
        {"empty table", "SELECT * FROM OXGLO.GLO_CIDADE WHERE 0", "", nullptr, Variant(1), {"M", "", "CID_IN_CODIGO", ""}},
        // The sequence stands at 3: NEXTVAL gives 4, and the next key is that value + 1.
        {"sequence", "SELECT * FROM OXGLO.GLO_CIDADE", "SEQ_GLO_CIDADE", nullptr, Variant(5), {"S", "SEQ_GLO_CIDADE", ""}},
        {"sequence again", "SELECT * FROM OXGLO.GLO_CIDADE", "SEQ_GLO_CIDADE", nullptr, Variant(6), {"S", "SEQ_GLO_CIDADE", ""}},
    };
    auto alvo = Alvo({{"CID_IN_CODIGO", data::ftInteger}});
    const QStringList antes = ProvedoresVivos();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        log->Clear();
        if (c.preparo) app.Provedores()->Executa(QString::fromLatin1(c.preparo));
        fonte->SQL().SetText(QString::fromLatin1(c.sql));
        lk->SequenceName = QString::fromLatin1(c.sequencia);
        // The value starts at -5 so a result left untouched would fail the check.
        Variant proxima = Variant(-5);
        lk->BuscaMaxPk(alvo.get(), proxima);
        ASSERT_FALSE(proxima.IsEmptyOrNull());
        EXPECT_EQ(proxima.AsInteger(), c.esperado.AsInteger());
        const auto cmds = Comandos();
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0], c.comando);
        // Every case hands back the copy's provider, whichever command it sent.
        EXPECT_EQ(ProvedoresVivos(), antes);
    }
    // BuscaMaxPk took this field from the source's keys, since the lookup was given none of its
    // own.
    EXPECT_EQ(lk->PkFieldsMax(), QStringLiteral("CID_IN_CODIGO"));  // taken from the source's keys
}

TEST_F(Lookups, ADatasetThatNumbersItselfGetsNoKeyAndKeepsItsField) {
    auto alvo = std::make_unique<TOxClientDataSet>();
    alvo->FieldDefs().Add(QStringLiteral("ID"), data::ftInteger);
    alvo->FieldDefs().Add(QStringLiteral("SEQ"), data::ftInteger);
    alvo->CreateDataSet();
    // SEQ is set as the dataset's FieldSequencial and ID is marked as a key. BuscaMaxPk then sets
    // the result to null rather than leaving the 7.
    alvo->FieldSequencial = QStringLiteral("SEQ");
    auto* id = dynamic_cast<TOxIntegerField*>(alvo->FieldByName(QStringLiteral("ID")));
    ASSERT_NE(id, nullptr);
    id->PrimaryKey = true;
    Variant proxima = Variant(7);
    lk->BuscaMaxPk(alvo.get(), proxima);
    EXPECT_TRUE(proxima.IsEmptyOrNull());  // "no key", not a stale value
    id->SetDisplayLookup(lk);
    log->Clear();
    EXPECT_NO_THROW(alvo->Append());
    // With the lookup on ID, neither Append nor GeraChaves sends a command, and ID stays null.
    EXPECT_NO_THROW(alvo->GeraChaves());
    EXPECT_TRUE(id->IsNull());
    EXPECT_TRUE(Comandos().empty());
    alvo->Cancel();
    id->SetDisplayLookup(nullptr);
}

TEST_F(Lookups, CopiesAreNamedUniquelyAndAMissingSourceIsSaid) {
    auto* outro = new TOxClientDataSet(dono.get());
    // A component already named CL_Atual_LK_Outro under the same owner pushes lk2's copy to the
    // name CL_Atual_LK_Outro1.
    outro->SetName(QStringLiteral("CL_Atual_LK_Outro"));
    auto* lk2 = new TOxCLookup(dono.get());
    lk2->SetName(QStringLiteral("LK_Outro"));
    data::TClientDataSet simples;
    TOxDataSource fonteSimples;
    fonteSimples.SetName(QStringLiteral("DS_Simples"));
    fonteSimples.SetDataSet(&simples);
    struct Caso {
        data::TDataSource* fonte;
        const char* mensagem;
    };
    // A null source is reported with the lookup's name. A plain TClientDataSet is rejected with
    // the data source's name. DS_Cidade_ is accepted with no message.
    const Caso casos[] = {
        {nullptr, "LookupSource ou DataSet não informado no Lookup LK_Outro !!!"},
        {&fonteSimples, "DataSet Inválido p/ o Lookup DS_Simples !!!"},
        {ds, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem ? c.mensagem : "valid");
        mensagens.Textos.clear();
        lk2->SetLookupSource(c.fonte);
        EXPECT_EQ(lk2->PreparaDataSetAtual(true, true), c.mensagem == nullptr);
        EXPECT_EQ(mensagens.Textos, c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList{});
        // The copy keeps the same name through all three attempts, whether preparation failed or
        // not.
        EXPECT_EQ(lk2->DataSetAtual()->Name(), QStringLiteral("CL_Atual_LK_Outro1"));
    }
    // The prepared copy: the source's definition, a provider of its own, the lookup's data source.
    TOxClientDataSet* copia = lk2->DataSetAtual();
    EXPECT_EQ(copia->TableName, QStringLiteral("GLO_CIDADE"));
    EXPECT_EQ(copia->PkFields(), QStringLiteral("CID_IN_CODIGO"));
    EXPECT_TRUE(copia->ProviderName().startsWith(QLatin1String("PR_OXFASTSCRIPT_")));
    EXPECT_EQ(fonte->FonteLookup, lk2->FonteAtual());
    EXPECT_EQ(lk2->FonteAtual()->DataSet(), copia);
    // The lookup source is cleared before the lookup is deleted.
    lk2->SetLookupSource(nullptr);
    delete lk2;  // its copies and data source go with it; its provider is released
    EXPECT_EQ(dono->FindComponent(QStringLiteral("CL_Atual_LK_Outro1")), nullptr);
}

// The search window: records what it was handed and answers as told.
class JanelaGravadora : public IOxJanelaConsulta {
public:
    // The value MostraConsulta returns: the tests use 1 for OK and 2 for cancel.
    int Resposta = 1;
    std::vector<TOxDadosConsulta> Recebidos;
    std::function<void(data::TDataSet*)> Usuario;
    // Records a copy of the DadosConsulta it was handed, then runs Usuario, if set, on that
    // dataset to act as the user.
    int MostraConsulta(TOxCLookup*) override {
        Recebidos.push_back(DadosConsulta);
        if (Usuario) Usuario(DadosConsulta.DataSet);
        return Resposta;
    }
};

TEST_F(Lookups, SearchWindowGetsOptionsFormAndBlankSearchAndReturnsOk) {
    JanelaGravadora janela;
    auto consulta = Alvo({{"CID_IN_CODIGO", data::ftInteger}, {"CID_ST_NOME", data::ftString}});
    // Cancel undoes the row that Alvo appended, leaving the dataset with FormID 12 and no pending
    // row.
    consulta->Cancel();
    consulta->FormID = 12;
    struct Caso {
        const char* nome;
        IOxJanelaConsulta* janela;
        int resposta;
        Variant opcoes;
        int formOverride;
        const char* config;
        bool pesquisaEmBranco;
        bool resultado;
        const char* campo;
        int form;
        bool emBranco;
    };
    // Element 0 names the option field and element 1 gives its value. Elements 2 to 4 become
    // Opcao1 to Opcao3.
    const Variant opcoes = Variant::Of({Variant("CID_ST_NOME"), Variant("Cur"), Variant(true), Variant(false), Variant(true)});
    const Variant opcoesSemCampo = Variant::Of({Variant("NAO_HA"), Variant("x"), Variant(false), Variant(true), Variant(false)});
    // With no window the call returns false. The option field is passed on only when the dataset
    // has it, so "NAO_HA" arrives as "". A FormIDConsulta of 30 overrides the dataset's 12. Config
    // "T" makes every search blank, "E" makes it blank only with the lookup's flag, and "N" never
    // does.
    const Caso casos[] = {
        {"no window", nullptr, 1, opcoes, 0, "T", false, false, nullptr, 0, false},
        {"ok, every search blank", &janela, 1, opcoes, 0, "T", false, true, "CID_ST_NOME", 12, true},
        {"cancel, blank when the lookup asks", &janela, 2, opcoesSemCampo, 30, "E", true, false, "", 30, true},
        {"E without the lookup's flag", &janela, 1, Variant(), 0, "E", false, true, "", 12, false},
        {"N", &janela, 1, opcoes, 0, "N", true, true, "CID_ST_NOME", 12, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        janela.Recebidos.clear();
        janela.Resposta = c.resposta;
        SetJanelaConsulta(c.janela);
        lk->OpcoesPesquisa = c.opcoes;
        lk->FormIDConsulta = c.formOverride;
        lk->PesquisaEmBranco = c.pesquisaEmBranco;
        ParametrosConfig.PesquisaEmBranco = QString::fromLatin1(c.config);
        EXPECT_EQ(lk->AbreConsulta(consulta.get()), c.resultado);
        if (!c.janela) continue;
        ASSERT_EQ(janela.Recebidos.size(), 1u);
        const TOxDadosConsulta& d = janela.Recebidos[0];
        EXPECT_EQ(d.DataSet, consulta.get());
        EXPECT_EQ(d.CampoOpcao, QString::fromLatin1(c.campo));
        EXPECT_EQ(d.FormID, c.form);
        EXPECT_EQ(d.PesquisaEmBranco, c.emBranco);
        if (c.opcoes.IsArray()) {
            EXPECT_EQ(d.Opcao1, c.opcoes[2].AsBoolean());
            EXPECT_EQ(d.Opcao2, c.opcoes[3].AsBoolean());
            EXPECT_EQ(d.Opcao3, c.opcoes[4].AsBoolean());
        } else {
            EXPECT_TRUE(d.ValorOpcao.IsEmptyOrNull());
        }
    }
    // The window and the config setting are globals, so they are reset for the tests that follow.
    SetJanelaConsulta(nullptr);
    ParametrosConfig.PesquisaEmBranco = QStringLiteral("N");
}

TEST_F(Lookups, ASearchOpensTheCopyOnceAndGivesItsOwnProviderBack) {
    JanelaGravadora janela;
    SetJanelaConsulta(&janela);
    int antesDeAbrir = 0;
    // Counts opens that reach the source's before-open handler, while the source itself stays
    // closed.
    fonte->OnBeforeOpen = [&antesDeAbrir](data::TDataSet*) { ++antesDeAbrir; };
    janela.Usuario = [](data::TDataSet* alvo) { alvo->Open(); };
    const QStringList antes = ProvedoresVivos();
    // With nullptr, AbreConsulta searches the lookup's own copy. The window's Usuario opens it.
    EXPECT_TRUE(lk->AbreConsulta(nullptr));
    EXPECT_EQ(antesDeAbrir, 1);
    EXPECT_EQ(ProvedoresVivos(), antes);  // the copy's provider went back
    TOxClientDataSet* copia = lk->DataSetAtual();
    // After the search the copy has no provider name, yet it stays open with the three server
    // rows, Curitiba first.
    EXPECT_TRUE(copia->ProviderName().isEmpty());
    ASSERT_TRUE(copia->Active());  // its rows stay for the controls
    EXPECT_EQ(copia->RecordCount(), 3);
    EXPECT_EQ(copia->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString(), QStringLiteral("Curitiba"));
    EXPECT_FALSE(fonte->Active());
    SetJanelaConsulta(nullptr);
}

TEST_F(Lookups, AnOkSearchHandsTheResultAndFieldOrderToTheSource) {
    JanelaGravadora janela;
    SetJanelaConsulta(&janela);
    fonte->Open();
    int antesDeAbrir = 0;
    fonte->OnBeforeOpen = [&antesDeAbrir](data::TDataSet*) { ++antesDeAbrir; };
    const QStringList ordemAntes{"CID_IN_CODIGO", "CID_ST_NOME", "UF_ST_SIGLA", "CID_RE_ALIQUOTA"};
    // The window opens the copy; the user leaves the name first and picks row 2.
    janela.Usuario = [](data::TDataSet* alvo) {
        // Moves the name field to the front: remove it, collect the remaining fields in order,
        // clear the list, then add the name followed by the rest. It also sets the search row,
        // text and flag on the copy.
        auto* copia = dynamic_cast<TOxClientDataSet*>(alvo);
        copia->Open();
        TField* nome = copia->FieldByName(QStringLiteral("CID_ST_NOME"));
        copia->Fields().Remove(nome);
        std::vector<TField*> resto;
        for (int i = 0; i < copia->Fields().Count(); ++i) resto.push_back(copia->Fields()[i]);
        copia->Fields().Clear();
        copia->Fields().Add(nome);
        for (TField* f : resto) copia->Fields().Add(f);
        copia->LinhaPesquisa = 2;
        copia->TextoPesquisa = QStringLiteral("Join");
        copia->Pesquisado = true;
    };
    QStringList ordem;
    for (int i = 0; i < fonte->Fields().Count(); ++i) ordem << fonte->Fields()[i]->FieldName();
    ASSERT_EQ(ordem, ordemAntes);
    // An OK answer carries the search row, text and flag, and the copy's field order, back to the
    // source.
    EXPECT_TRUE(lk->AbreConsulta(nullptr));
    EXPECT_EQ(fonte->LinhaPesquisa, 2);
    EXPECT_EQ(fonte->TextoPesquisa, QStringLiteral("Join"));
    EXPECT_TRUE(fonte->Pesquisado);
    ordem.clear();
    for (int i = 0; i < fonte->Fields().Count(); ++i) ordem << fonte->Fields()[i]->FieldName();
    EXPECT_EQ(ordem, (QStringList{"CID_ST_NOME", "CID_IN_CODIGO", "UF_ST_SIGLA", "CID_RE_ALIQUOTA"}));
    // The copy was opened once for the window: the source's handler ran once.
    EXPECT_EQ(antesDeAbrir, 1);

    // The rows the source holds (inserted by the stand-in as 1 Curitiba PR
    // 0.02, 2 Joinville SC 0.03) still read under their own names.
    struct Linha {
        int codigo;
        const char* nome;
        const char* uf;
    };
    const Linha linhas[] = {{1, "Curitiba", "PR"}, {2, "Joinville", "SC"}};
    fonte->First();
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.nome);
        EXPECT_EQ(fonte->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), l.codigo);
        EXPECT_EQ(fonte->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString(), QString::fromLatin1(l.nome));
        EXPECT_EQ(fonte->FieldByName(QStringLiteral("UF_ST_SIGLA"))->AsString(), QString::fromLatin1(l.uf));
        // Reads by name still find the right values after the reorder, while index 0 now holds the
        // name.
        EXPECT_EQ(fonte->Fields()[0]->AsString(), QString::fromLatin1(l.nome));  // first in the list now
        fonte->Next();
    }
    // An edit lands in the field edited, and only there.
    fonte->First();
    // Editing the name through its field changes only that column. The code and state of row 1
    // stay as they were.
    fonte->Edit();
    fonte->FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Curitiba (PR)"));
    fonte->Post();
    EXPECT_EQ(fonte->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsInteger(), 1);
    EXPECT_EQ(fonte->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString(), QStringLiteral("Curitiba (PR)"));
    EXPECT_EQ(fonte->FieldByName(QStringLiteral("UF_ST_SIGLA"))->AsString(), QStringLiteral("PR"));
    SetJanelaConsulta(nullptr);
}

}  // namespace
