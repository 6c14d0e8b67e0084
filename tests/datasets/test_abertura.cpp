// Opening, fetching, saving and running commands against the provider double:
// rights, the retry rules, one apply for all changes, the cache, SQL helpers.
#include "Apoio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Provider "P" gets three rows, with ID 1..3 and NOME n1..n3.
class Abertura : public BaseDataSets {
protected:
    void SetUp() override {
        BaseDataSets::SetUp();
        auto& t = prov.Tabelas[QStringLiteral("P")];
        t.Campos = {Campo("ID", data::ftInteger), Campo("NOME", data::ftString, 20)};
        for (int i = 1; i <= 3; ++i) t.Linhas.push_back({Variant(i), Variant(QStringLiteral("n%1").arg(i))});
    }
};

// Rights bits as the case names use them: 1 open, 2 insert, 4 edit, 8 delete. So 14, 13, 11 and 7
// each lack one bit, and 15 has all of them. A refused open reaches no provider. The other
// refusals come after one successful fetch, so the log holds one call.
TEST_F(Abertura, RightsAreCheckedBeforeAnythingReachesTheServer) {
    struct Caso {
        const char* nome;
        uint8_t acesso;
        std::function<void(TOxClientDataSet&)> acao;
        int erro;
        int chamadasDepois;  // calls the double saw after the open
    };
    const Caso casos[] = {
        {"open without 1", 14, [](TOxClientDataSet& d) { d.Open(); }, 9, 0},
        {"insert without 2", 13, [](TOxClientDataSet& d) { d.Open(); d.Insert(); }, 5, 1},
        {"edit without 4", 11, [](TOxClientDataSet& d) { d.Open(); d.Edit(); }, 6, 1},
        {"delete without 8", 7, [](TOxClientDataSet& d) { d.Open(); d.Delete(); }, 7, 1},
        {"all rights", 15, [](TOxClientDataSet& d) { d.Open(); d.Edit(); d.Cancel(); }, 0, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clearing the log makes each case count only its own calls.
        prov.Chamadas.clear();
        auto ds = Novo();
        ds->SetAcesso(c.acesso);
        EXPECT_EQ(NumeroErro([&] { c.acao(*ds); }), c.erro);
        EXPECT_EQ(prov.Chamadas.size(), c.chamadasDepois);
    }
}

// The user's OnBeforeOpen handler still runs. The refusal (9) comes afterwards and before any
// packet is requested, and the dataset stays closed.
TEST_F(Abertura, NoRightToOpenIsRaisedWhenTheCursorOpensAfterTheBeforeOpenWork) {
    auto ds = Novo();
    ds->SetAcesso(14);
    QStringList ordem;
    ds->OnBeforeOpen = [&ordem](data::TDataSet*) { ordem << QStringLiteral("OnBeforeOpen"); };
    EXPECT_EQ(NumeroErro([&] { ds->Open(); }), 9);
    EXPECT_EQ(ordem, QStringList{QStringLiteral("OnBeforeOpen")});
    EXPECT_FALSE(ds->Active());
    EXPECT_TRUE(prov.Chamadas.isEmpty());  // no packet was asked for
}

// A rights byte without the open bit reads back as 0, while one with it (3) is kept as given.
TEST_F(Abertura, RightsByteWithoutOpenKeepsNothing) {
    auto ds = Novo();
    ds->SetAcesso(14);
    EXPECT_EQ(ds->Acesso(), 0);
    ds->SetAcesso(3);
    EXPECT_EQ(ds->Acesso(), 3);
}

// The append is made under full rights. After the insert right is removed, both Post and a new
// Append raise 5.
TEST_F(Abertura, InsertedRecordWithoutRightTwoIsRefusedAtPost) {
    auto ds = Novo();
    ds->Open();
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(9);
    ds->SetAcesso(13);
    EXPECT_EQ(NumeroErro([&] { ds->Post(); }), 5);
    EXPECT_EQ(NumeroErro([&] { ds->Cancel(); ds->Append(); }), 5);
}

// Connection failures get one silent retry, and a second one ends the open because there is no one
// to ask. An application error is not retried. A reset is retried once, and a second reset raises
// instead of opening empty. buscas counts every fetch, failed ones included.
TEST_F(Abertura, OpenFailuresFollowTheClassifier) {
    struct Caso {
        const char* nome;
        std::vector<const char*> falhas;
        bool abre;
        int buscas;
    };
    const Caso casos[] = {
        {"connection failure once: silent retry", {"Falha de comunicação com o servidor remoto"}, true, 2},
        {"two connection failures, no one to ask", {"Remote failure", "Remote failure"}, false, 2},
        {"application error", {"ORA-20199: Registro bloqueado"}, false, 1},
        {"reset once: retried", {"SERVER WAS RESET"}, true, 2},
        {"reset twice: the failure, not a silent empty open", {"SERVER WAS RESET", "SERVER WAS RESET"}, false, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        prov.Chamadas.clear();
        for (const char* f : c.falhas) prov.Falha(QStringLiteral("AS_GetRecords"), QString::fromUtf8(f));
        auto ds = Novo();
        bool levantou = false;
        try {
            ds->Open();
        } catch (const rtl::Exception&) {
            levantou = true;
        }
        // Leftover failures are dropped so they cannot hit the next case's fetches.
        prov.Falhas.clear();
        EXPECT_EQ(ds->Active(), c.abre);
        EXPECT_EQ(levantou, !c.abre);
        EXPECT_EQ(prov.Quantas(QStringLiteral("AS_GetRecords")), c.buscas);
        if (c.abre) { EXPECT_EQ(ds->RecordCount(), 3); }
    }
}

// Extends P to 250 rows. With PacketRecords -1 the open brings 100 rows and the property then
// reads 100. With -2 the open brings all 250 and the property reads -1. In both cases Last fetches
// the rest.
TEST_F(Abertura, TopLevelDatasetsFetchPacketsOfTamanhoPacote) {
    auto& t = prov.Tabelas[QStringLiteral("P")];
    for (int i = 4; i <= 250; ++i) t.Linhas.push_back({Variant(i), Variant(QStringLiteral("n"))});
    struct Caso {
        int packet;
        int depoisDeAbrir;
        int registro;
    };
    for (const Caso c : {Caso{-1, 100, 100}, Caso{-2, 250, -1}}) {
        SCOPED_TRACE(c.packet);
        auto ds = Novo();
        ds->PacketRecords = c.packet;
        ds->Open();
        EXPECT_EQ(ds->RecordCount(), c.depoisDeAbrir);
        EXPECT_EQ(ds->PacketRecords, c.registro);
        ds->Last();
        EXPECT_EQ(ds->RecordCount(), 250);
    }
}

// Three changes: an inserted row with ID 4, an edited row with ID 1 (after First), and a deleted
// row with ID 2 (after Next). A multiset compares their states without depending on their order in
// the delta.
TEST_F(Abertura, InsertEditAndDeleteGoInOneApply) {
    auto ds = Novo();
    ds->Open();
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
    ds->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("novo"));
    ds->Post();
    ds->First();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("mudado"));
    ds->Post();
    ds->Next();
    ds->Delete();
    ASSERT_EQ(ds->ChangeCount(), 3);
    EXPECT_EQ(ds->ApplyUpdates(0), 0);
    EXPECT_EQ(prov.Quantas(QStringLiteral("AS_ApplyUpdates")), 1);
    ASSERT_EQ(prov.Deltas.size(), 1u);
    std::multiset<int> estados;
    for (const auto& r : prov.Deltas[0].Rows) estados.insert(r.Status);
    EXPECT_EQ(estados, (std::multiset<int>{data::usModified, data::usInserted, data::usDeleted}));
    EXPECT_EQ(ds->ChangeCount(), 0);
}

TEST_F(Abertura, SaveCutByServerResetIsNotSentAgainAndStaysPending) {
    // The server may have committed before the reset: sending again on a new
    // session could save twice (or answer error 17 for rows already saved).
    auto ds = Novo();
    ds->Open();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("x"));
    ds->Post();
    ds->Last();
    ds->Delete();
    // The failure text carries the reset marker, and the raised message must repeat it and say
    // that the changes remain pending.
    prov.Falha(QStringLiteral("AS_ApplyUpdates"), QStringLiteral("Session expired: SERVER WAS RESET"));
    String texto;
    try {
        ds->ApplyUpdates(0);
    } catch (const EOxError& e) {
        texto = e.Message;
    }
    EXPECT_TRUE(texto.contains(QLatin1String("continuam pendentes"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QLatin1String("SERVER WAS RESET"))) << texto.toStdString();
    EXPECT_EQ(prov.Quantas(QStringLiteral("AS_ApplyUpdates")), 1);
    // Both the edit and the delete are still held locally after the cut save.
    EXPECT_EQ(ds->ChangeCount(), 2);
    // Nothing was lost: the user's next save sends the same changes.
    EXPECT_EQ(ds->ApplyUpdates(0), 0);
    EXPECT_EQ(prov.Quantas(QStringLiteral("AS_ApplyUpdates")), 2);
    EXPECT_EQ(prov.Deltas.back().Rows.size(), 2u);
    EXPECT_EQ(ds->ChangeCount(), 0);
}

// The answers of the question boxes, recorded.
class Respostas : public IExibidorMensagens {
public:
    // Every question is answered with this fixed value. The case table uses 6 for yes.
    int Resposta = 7;  // mrNo
    QStringList Perguntas;
    int ExibeMessageDlg(const String& Msg, uint8_t, const TBotoesMsg&, int, int, int, bool) override {
        Perguntas << Msg;
        return Resposta;
    }
};

// Without an interface nothing is asked and the change stays pending after one send. When the user
// answers no, one send is made. When the user answers yes, the same change is sent again and then
// cleared.
TEST_F(Abertura, SaveCutByAConnectionFailureIsSentAgainOnlyWhenTheUserSaysSo) {
    // The reply may have been lost after the server committed: no silent resend.
    struct Caso {
        const char* nome;
        bool comInterface;
        int resposta;
        int envios;
        int pendentes;
    };
    const Caso casos[] = {
        {"no one to ask", false, 0, 1, 1},
        {"the user says no", true, 7, 1, 1},
        {"the user says yes", true, 6, 2, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Respostas respostas;
        respostas.Resposta = c.resposta;
        ModoSemInterface = !c.comInterface;
        SetExibidorMensagens(&respostas);
        prov.Chamadas.clear();
        auto ds = Novo();
        ds->Open();
        ds->Edit();
        ds->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("x"));
        ds->Post();
        prov.Falha(QStringLiteral("AS_ApplyUpdates"), QStringLiteral("Connection closed by the remote server"));
        try {
            ds->ApplyUpdates(0);
        } catch (const rtl::Exception&) {
        }
        EXPECT_EQ(prov.Quantas(QStringLiteral("AS_ApplyUpdates")), c.envios);
        EXPECT_EQ(ds->ChangeCount(), c.pendentes);
        ASSERT_EQ(respostas.Perguntas.size(), c.comInterface ? 1 : 0);
        if (c.comInterface) {
            EXPECT_TRUE(respostas.Perguntas[0].endsWith(QStringLiteral("Tenta a gravação novamente ?")));
        }
        // respostas is local to the loop, so the display is unset before it goes out of scope.
        SetExibidorMensagens(nullptr);
        prov.Falhas.clear();
    }
    // Puts back the interface mode that the fixture's SetUp set.
    ModoSemInterface = true;
}

// The double still logs through the base class, then reports one error row holding the first row's
// RowId, the server's text and 1. The dataset raises 17 with the kind of change, its own name and
// that text, and keeps the change pending.
TEST_F(Abertura, RefusedChangeRaisesSeventeenWithKindAndName) {
    class Recusa : public ProvedorTeste {
    public:
        Variant AS_ApplyUpdates(const String& P, const Variant& Delta, int M, int& ErrorCount, Variant& O) override {
            ProvedorTeste::AS_ApplyUpdates(P, Delta, M, ErrorCount, O);
            const auto pacote = data::TDataPacket::FromVariant(Delta);
            ErrorCount = 1;
            return Variant::Of({Variant::Of({Variant(pacote.Rows[0].RowId), Variant(QStringLiteral("chave duplicada")),
                                             Variant(1)})});
        }
    } recusa;
    // The subclass needs its own copy of the tables so that the open finds provider "P".
    recusa.Tabelas = prov.Tabelas;
    auto ds = Novo();
    ds->SetAppServer(&recusa);
    ds->Open();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("x"));
    ds->Post();
    try {
        ds->ApplyUpdates(0);
        FAIL() << "nothing raised";
    } catch (const EOxError& e) {
        EXPECT_EQ(e.NumeroErro, 17);
        EXPECT_EQ(e.Message, QStringLiteral("E17:Alterar|Cds_Teste_|chave duplicada"));
    }
    EXPECT_EQ(ds->ChangeCount(), 1);
}

// A reset is never resent because the command may already have run. Three BUSY entries are queued
// but only two sends happen, so the third remains queued and the queue is cleared at the top of
// the next case and again after the loop.
TEST_F(Abertura, ExecutaSQLRetriesWithinTheClassifiersBounds) {
    struct Caso {
        const char* nome;
        std::vector<const char*> falhas;
        bool executa;
        int envios;
    };
    const Caso casos[] = {
        {"clean", {}, true, 1},
        {"one connection failure", {"RPC server unavailable"}, true, 2},
        {"a reset: it may have run, not sent again", {"SERVER WAS RESET"}, false, 1},
        {"connection failures with no one to ask end", {"BUSY", "BUSY", "BUSY"}, false, 2},
        {"application error", {"ORA-20199: x"}, false, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        prov.Chamadas.clear();
        prov.Falhas.clear();
        for (const char* f : c.falhas) prov.Falha(QStringLiteral("AS_Execute"), QString::fromLatin1(f));
        auto ds = Novo();
        ds->SQL().SetText(QStringLiteral("UPDATE T SET A = 1"));
        bool executou = true;
        try {
            ds->ExecutaSQL();
        } catch (const rtl::Exception&) {
            executou = false;
        }
        EXPECT_EQ(executou, c.executa);
        EXPECT_EQ(prov.Quantas(QStringLiteral("AS_Execute")), c.envios);
    }
    prov.Falhas.clear();
}

// A SELECT goes through the open path (AS_GetRecords) and not AS_Execute. The command text ends
// each SQL line with "\r\n".
TEST_F(Abertura, ExecutaSQLOpensForASelect) {
    auto ds = Novo();
    ds->SQL().SetText(QStringLiteral("select * from t"));
    ds->ExecutaSQL();
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(prov.Quantas(QStringLiteral("AS_Execute")), 0);
    EXPECT_EQ(prov.Comandos.back(), QStringLiteral("select * from t\r\n"));
}

// Setting the text closes the dataset and drops the parameter created before. With LimpaParametros
// false, adding a line keeps the parameter, and CommandText joins the lines with "\r\n" after each
// one.
TEST_F(Abertura, SqlChangeClosesAndClearsParametersUnlessKept) {
    auto ds = Novo();
    ds->Open();
    ParametroPorNome(ds.get(), QStringLiteral("A")).SetAsInteger(1);
    ds->SQL().SetText(QStringLiteral("SELECT 1"));
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->Params().Count(), 0);
    ParametroPorNome(ds.get(), QStringLiteral("A")).SetAsInteger(1);
    ds->LimpaParametros = false;
    ds->SQL().Add(QStringLiteral("FROM DUAL"));
    EXPECT_EQ(ds->Params().Count(), 1);
    EXPECT_EQ(ds->CommandText, QStringLiteral("SELECT 1\r\nFROM DUAL\r\n"));
}

// Names are matched without regard to case, so "CODIGO" replaces the value of "Codigo" (giving 7)
// and "Nome" is added as a second entry. A null argument changes nothing. IndiceParametro returns
// -1 for an unknown name.
TEST_F(Abertura, SetParametrosAddsOrReplacesByName) {
    auto ds = Novo();
    ParametroPorNome(ds.get(), QStringLiteral("Codigo")).SetAsInteger(1);
    ds->SetParametros(Variant::Of({Variant::Of({Variant(QStringLiteral("CODIGO")), Variant(7)}),
                                   Variant::Of({Variant(QStringLiteral("Nome")), Variant(QStringLiteral("x"))})}));
    ds->SetParametros(Variant::Null());
    ASSERT_EQ(ds->Params().Count(), 2);
    EXPECT_EQ(ds->Params().ParamByName(QStringLiteral("Codigo")).AsInteger(), 7);
    EXPECT_EQ(IndiceParametro(ds.get(), QStringLiteral("NOME")), 1);
    EXPECT_EQ(IndiceParametro(ds.get(), QStringLiteral("Outro")), -1);
}

// With the cache on, the file is named after NomeCache and the padrão (CLIENTES_3.DTA), and a
// later open reads it without any fetch. With the cache off, no file is written and each open
// fetches from the provider again.
TEST_F(Abertura, CacheFileCarriesThePadraoAndOpensWithoutTheServer) {
    QTemporaryDir pasta;
    UsaCache = true;
    PastaCache = pasta.path();
    auto ds = Novo();
    ds->NomeCache = QStringLiteral("CLIENTES");
    ds->SetFieldPadrao(QStringLiteral("TAB;PAD;55;"));
    ds->SetPadraoCache(3);
    ds->Open();
    ds->Close();
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("CLIENTES_3.DTA"))));
    const int buscas = prov.Quantas(QStringLiteral("AS_GetRecords"));
    ds->Open();
    EXPECT_EQ(prov.Quantas(QStringLiteral("AS_GetRecords")), buscas);
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->Close();
    // Off (the default): no file, every open asks the provider.
    UsaCache = false;
    QFile::remove(pasta.filePath(QStringLiteral("CLIENTES_3.DTA")));
    ds->Open();
    ds->Close();
    EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("CLIENTES_3.DTA"))));
    EXPECT_EQ(prov.Quantas(QStringLiteral("AS_GetRecords")), buscas + 1);
}

// With no padrão set, the file name has no suffix. Unreadable content makes the open fall back to
// a single fetch from the provider.
TEST_F(Abertura, DamagedCacheFileOpensFromTheServer) {
    QTemporaryDir pasta;
    UsaCache = true;
    PastaCache = pasta.path();
    QFile f(pasta.filePath(QStringLiteral("CLI.DTA")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("lixo");
    f.close();
    auto ds = Novo();
    ds->NomeCache = QStringLiteral("CLI");
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(prov.Quantas(QStringLiteral("AS_GetRecords")), 1);
}

// The cut starts at the first line that contains ORDER BY, matched without regard to case, and
// takes that whole line and everything after it. The cut lines are joined with "\r". With no ORDER
// BY the SQL stays as it is and the cut is empty.
TEST_F(Abertura, RetiraOrderByCutsFromTheFirstOrderLine) {
    struct Caso {
        QStringList sql, ficam;
        const char* cortado;
    };
    const Caso casos[] = {
        {{"SELECT *", "FROM T", "ORDER BY A", "  , B"}, {"SELECT *", "FROM T"}, "ORDER BY A\r  , B"},
        {{"SELECT *", "FROM T"}, {"SELECT *", "FROM T"}, ""},
        {{"select *", "from t order by x"}, {"select *"}, "from t order by x"},
    };
    for (const Caso& c : casos) {
        auto ds = Novo();
        ds->SQL().SetStringList(c.sql);
        String cortado;
        RetiraOrderBy(ds.get(), cortado);
        EXPECT_EQ(ds->SQL().ToStringList(), c.ficam);
        EXPECT_EQ(cortado, QString::fromLatin1(c.cortado));
    }
}

// The grid index is case-insensitive and descending unless asc is true. Sorting n1..n3 puts ID 1
// first when ascending and ID 3 first when descending. Closing the dataset drops the index.
TEST_F(Abertura, GridIndexOnMasterAndDetail) {
    for (bool asc : {false, true}) {
        auto ds = Novo();
        ds->Open();
        DefineIndiceGrid(ds.get(), QStringLiteral("NOME"), asc);
        const data::TIndexDef* d = ds->IndexDefs().Find(QStringLiteral("GridIndex"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Fields, QStringLiteral("NOME"));
        EXPECT_EQ(d->Options, data::ixCaseInsensitive | (asc ? 0u : unsigned(data::ixDescending)));
        EXPECT_EQ(ds->IndexName(), QStringLiteral("GridIndex"));
        ds->First();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), asc ? 1 : 3);
        ds->Close();
        EXPECT_LT(ds->IndexDefs().IndexOf(QStringLiteral("GridIndex")), 0);
    }
    auto mestre = Novo();
    TOxDataSource fonte;
    fonte.SetDataSet(mestre.get());
    auto det = Novo();
    det->SetIndexFieldNames(QStringLiteral("ID"));
    det->SetOxMasterSource(&fonte);
    det->Open();
    // On a detail, the field is appended to the existing index fields and recorded in
    // CampoOrdenado, and Close restores the original "ID".
    DefineIndiceGrid(det.get(), QStringLiteral("NOME"), true);
    EXPECT_EQ(det->IndexFieldNames(), QStringLiteral("ID;NOME"));
    EXPECT_EQ(det->CampoOrdenado, QStringLiteral("NOME"));
    det->Close();
    EXPECT_EQ(det->IndexFieldNames(), QStringLiteral("ID"));
}

}  // namespace
