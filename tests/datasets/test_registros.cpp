// Around each record: proposals and totals of proportional values, sequences
// and generated keys, required fields, the protection field, event order.
#include "Apoio.h"

namespace {

using data::ftFloat;
using data::ftInteger;
using data::ftString;

// Fixture for the record tests; its helper fills the provider's table R with one row per tuple,
// numbering ID from 1, and returns an unopened dataset whose proportional value and percentage
// come from VALOR and PERC.
class Registros : public BaseDataSets {
protected:
    // Rows of (VALOR, PERC, NAT).
    std::unique_ptr<TOxClientDataSet> Rateio(const std::vector<std::tuple<double, double, const char*>>& linhas) {
        // The table is created on first use and reused by later calls in the same test. Its
        // columns are set again and its rows cleared before the new ones go in, so a loop over
        // cases does not pile up rows from earlier cases.
        auto& t = prov.Tabelas[QStringLiteral("R")];
        t.Campos = {Campo("ID", ftInteger), Campo("VALOR", ftFloat), Campo("PERC", ftFloat), Campo("NAT", ftString, 1)};
        t.Linhas.clear();
        int id = 0;
        for (const auto& [v, p, n] : linhas)
            t.Linhas.push_back({Variant(++id), Variant(v), Variant(p), Variant(QString::fromLatin1(n))});
        // The field names are set before the caller opens the dataset. Every test here opens it
        // itself, after any further settings such as the nature field or a master source.
        auto ds = Novo(QStringLiteral("R"));
        ds->FieldVlProporcional = QStringLiteral("VALOR");
        ds->FieldPercentual = QStringLiteral("PERC");
        return ds;
    }
};

TEST_F(Registros, NewRowProposesWhatIsLeftOfTheBase) {
    struct Caso {
        const char* nome;
        std::vector<std::tuple<double, double, const char*>> linhas;
        double valor, perc;
    };
    // Value and percentage are proposed separately: each is what the existing rows leave of the
    // base (1000) or of 100, never below zero. With 300 and 200 the new row gets 1000 - 500 = 500.
    // With 700 and 500 the sum 1200 passes the base, so it gets 0. With 40 and 35 it gets 100 - 75
    // = 25, while the value, with no values used, stays at the whole 1000.
    const Caso casos[] = {
        {"values 300 and 200 of 1000", {{300, 0, "D"}, {200, 0, "D"}}, 500, 100},
        {"rows beyond the base", {{700, 0, "D"}, {500, 0, "D"}}, 0, 100},
        {"percentages 40 and 35", {{0, 40, "D"}, {0, 35, "D"}}, 1000, 25},
        {"percentages beyond 100", {{0, 60, "D"}, {0, 50, "D"}}, 1000, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto ds = Rateio(c.linhas);
        ds->Open();
        // The base is set after Open and before Append, and the proposal is worked out from it, so
        // this order matters.
        ds->ValorBase = 1000;
        ds->Append();
        EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("VALOR"))->AsFloat(), c.valor);
        EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("PERC"))->AsFloat(), c.perc);
        // Cancel drops the proposed row, so nothing from it reaches the table.
        ds->Cancel();
    }
}

TEST_F(Registros, RedistributionPutsTheCentOnTheLastRow) {
    // Each row is 33.3333% of 1000, that is 333.333, rounded to 333.33. The three sum to 999.99,
    // and the missing 0.01 is expected on the last row only, giving 333.34.
    auto ds = Rateio({{0, 33.3333, "D"}, {0, 33.3333, "D"}, {0, 33.3333, "D"}});
    ds->Open();
    ds->ValorBase = 1000;
    // With true the values are redistributed from the percentages; BalanceByNature passes false,
    // and there the row values stay as loaded.
    ds->CalculaTotais(true);
    std::vector<double> valores;
    for (ds->First(); !ds->Eof(); ds->Next()) valores.push_back(ds->FieldByName(QStringLiteral("VALOR"))->AsFloat());
    EXPECT_EQ(valores, (std::vector<double>{333.33, 333.33, 333.34}));
    EXPECT_DOUBLE_EQ(ds->ValorUsado, 999.99);  // the sum before the cent was added
    // Both flags are expected back to false once the recalculation ends, so later edits are not
    // treated as part of it.
    EXPECT_FALSE(AtualizandoCampos);
    EXPECT_FALSE(ds->Recalculando);
}

TEST_F(Registros, BalanceByNature) {
    struct Caso {
        const char* natureza;
        double base;
        double diferenca;
        const char* saldo;
    };
    const Caso casos[] = {
        {"D", 500, 100, "C"},   // balance 600 beyond the base
        {"D", 1000, 400, "D"},  // balance 600 within it
        {"C", 500, 100, "C"},   // balance -600
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.natureza);
        // The same two rows in every case: 700 of nature D and 100 of nature C. ValorUsado adds
        // them up as 800 whatever the dataset's nature, while the balance nets them to 600 on the
        // D side.
        auto ds = Rateio({{700, 0, "D"}, {100, 0, "C"}});
        // The nature field is named before Open, while the dataset's own nature is set after it,
        // together with the base.
        ds->FieldNatureza = QStringLiteral("NAT");
        ds->Open();
        ds->Natureza = QLatin1Char(c.natureza[0]);
        ds->ValorBase = c.base;
        ds->CalculaTotais(false);
        EXPECT_DOUBLE_EQ(ds->Diferenca, c.diferenca);
        EXPECT_EQ(ds->NaturezaSaldo, QLatin1Char(c.saldo[0]));
        EXPECT_DOUBLE_EQ(ds->ValorUsado, 800);
    }
}

TEST_F(Registros, MasterBaseValueFollowsTheMaster) {
    prov.Tabelas[QStringLiteral("M")].Campos = {Campo("ID", ftInteger), Campo("TOTAL", ftFloat)};
    prov.Tabelas[QStringLiteral("M")].Linhas = {{Variant(1), Variant(800.0)}};
    // The master table has one row whose TOTAL is 800, and the detail reads its base from that
    // field through the data source.
    auto mestre = Novo(QStringLiteral("M"));
    TOxDataSource fonte;
    fonte.SetDataSet(mestre.get());
    mestre->Open();
    auto ds = Rateio({{300, 0, "D"}});
    // FieldVlBase names a field of the master, not of the detail's table R.
    ds->FieldVlBase = QStringLiteral("TOTAL");
    ds->SetOxMasterSource(&fonte);
    ds->Open();
    // The base is taken from the master as soon as the detail opens, before any row is added.
    EXPECT_DOUBLE_EQ(ds->ValorBase, 800);
    ds->Append();
    // The proposal works as it does with a fixed base: 800 less the existing 300.
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("VALOR"))->AsFloat(), 500);
    ds->Cancel();
    mestre->Edit();
    // The master is only being edited, not posted, and the detail's base already follows the new
    // value.
    mestre->FieldByName(QStringLiteral("TOTAL"))->SetAsFloat(1000);
    EXPECT_DOUBLE_EQ(ds->ValorBase, 1000);
}

TEST_F(Registros, SequenceFollowsNewAndCancelledRows) {
    auto& t = prov.Tabelas[QStringLiteral("S")];
    t.Campos = {Campo("SEQ", ftInteger), Campo("NOME", ftString, 10)};
    // The highest number sits in the middle row, so the counter can come out as 5 only if all rows
    // are scanned, not just the last.
    t.Linhas = {{Variant(1), Variant("a")}, {Variant(5), Variant("b")}, {Variant(3), Variant("c")}};
    auto ds = Novo(QStringLiteral("S"));
    ds->FieldSequencial = QStringLiteral("SEQ");
    ds->Open();
    EXPECT_EQ(ds->UltimoSequencial, 5);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("SEQ"))->AsInteger(), 1);  // back on the first row
    struct Passo {
        bool mudaAntes;
        int esperado;
    };
    // Append takes the next number, raising the counter and putting it in SEQ. A Cancel while SEQ
    // still holds that number gives it back, so 6 returns to 5. Once the field has been changed,
    // here to 40, the counter stays at 6.
    for (const Passo p : {Passo{false, 5}, Passo{true, 6}}) {
        ds->Append();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("SEQ"))->AsInteger(), ds->UltimoSequencial);
        if (p.mudaAntes) ds->FieldByName(QStringLiteral("SEQ"))->SetAsInteger(40);
        ds->Cancel();
        EXPECT_EQ(ds->UltimoSequencial, p.esperado);
    }
}

// A lookup whose next key is fixed, or fails.
class LookupFixo : public TOxCLookup {
public:
    // The key handed out by every request; the tests set it to 5 before use.
    Variant Proxima = Variant(1);
    bool Falha = false;
    // The count goes up before the failure is thrown, so a failing request is counted too.
    int Pedidos = 0;
    Variant BuscaMaxPk(data::TField*) override {
        ++Pedidos;
        if (Falha) throw rtl::Exception(QStringLiteral("sem acesso"));
        return Proxima;
    }
};

TEST_F(Registros, KeysComeFromTheLookupsNextKey) {
    auto& t = prov.Tabelas[QStringLiteral("K")];
    t.Campos = {Campo("ID", ftInteger), Campo("FK", ftInteger), Campo("SEQ", ftInteger), Campo("NOME", ftString, 10)};
    t.Linhas = {{Variant(4), Variant(1), Variant(1), Variant("a")}};
    struct Caso {
        const char* campo;
        bool pk, fk;
        bool gerada;
    };
    // A key is asked of the lookup when the field is a primary key or has no key flag at all. A
    // foreign key alone is left empty. The sequence field is numbered by the sequence, even when
    // it is flagged as a primary key.
    const Caso casos[] = {
        {"ID", true, false, true},   // primary key
        {"ID", false, false, true},  // no key flags: not a foreign key
        {"ID", true, true, true},    // both: a primary key
        {"FK", false, true, false},  // foreign key only
        {"SEQ", true, false, false}, // the sequence field numbers itself
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + (c.pk ? " pk" : "") + (c.fk ? " fk" : ""));
        auto ds = Novo(QStringLiteral("K"));
        ds->FieldSequencial = QStringLiteral("SEQ");
        ds->Open();
        LookupFixo lk;
        TOxDataSource fonte;
        // The lookup reads from the same dataset the field belongs to.
        fonte.SetDataSet(ds.get());
        lk.SetLookupSource(&fonte);
        lk.Proxima = Variant(5);
        auto* f = dynamic_cast<TOxIntegerField*>(ds->FieldByName(QString::fromLatin1(c.campo)));
        ASSERT_NE(f, nullptr);
        f->PrimaryKey = c.pk;
        f->ForeingKey = c.fk;
        f->SetDisplayLookup(&lk);
        ds->Append();
        // Only the generated cases call the lookup, once each, and only they have the field
        // checked for 5.
        EXPECT_EQ(lk.Pedidos, c.gerada ? 1 : 0);
        if (c.gerada) { EXPECT_EQ(f->AsInteger(), 5); }
        ds->Cancel();
        // lk is destroyed before ds at the end of each pass, so the field is detached from it
        // first.
        f->SetDisplayLookup(nullptr);
    }
}

TEST_F(Registros, DefaultLookupGivesHighestKeyPlusOneAndFailureRaisesFour) {
    auto& t = prov.Tabelas[QStringLiteral("K")];
    t.Campos = {Campo("ID", ftInteger), Campo("NOME", ftString, 10)};
    t.Linhas = {{Variant(4), Variant("a")}, {Variant(9), Variant("b")}, {Variant(2), Variant("c")}};
    auto ds = Novo(QStringLiteral("K"));
    ds->Open();
    // The lookup reads from a second dataset over the same table, not from the one being appended
    // to.
    auto origem = Novo(QStringLiteral("K"));
    TOxCLookup lk;
    TOxDataSource fonte;
    fonte.SetDataSet(origem.get());
    lk.SetLookupSource(&fonte);
    auto* f = dynamic_cast<TOxIntegerField*>(ds->FieldByName(QStringLiteral("ID")));
    f->PrimaryKey = true;
    f->SetDisplayLookup(&lk);
    ds->Append();
    // The default lookup returns one above the highest key in the table: keys 4, 9 and 2 give 10,
    // not one above the last row.
    EXPECT_EQ(f->AsInteger(), 10);
    ds->Cancel();
    LookupFixo falha;
    falha.Falha = true;
    f->SetDisplayLookup(&falha);
    // When the lookup throws, Append raises error number 4 and leaves the dataset browsing, with
    // no insert left half made and the field-update flag cleared.
    EXPECT_EQ(NumeroErro([&] { ds->Append(); }), 4);
    EXPECT_EQ(ds->State(), data::dsBrowse);
    EXPECT_FALSE(AtualizandoCampos);
    // falha and lk are destroyed before ds, so the field is detached before the test ends.
    f->SetDisplayLookup(nullptr);
}

TEST_F(Registros, RequiredFieldsAtPost) {
    auto& t = prov.Tabelas[QStringLiteral("O")];
    t.Campos = {Campo("ID", ftInteger), Campo("NOME", ftString, 10, true), Campo("CIDADE", ftString, 10, true),
                Campo("OBS", ftString, 10)};
    struct Caso {
        const char* nome;
        Variant nomeValor, cidade, obs;
        const char* erro;  // the message, or "" when the post goes through
    };
    // Required fields are checked in field order and the first failing one is named, so with both
    // empty only NOME is reported. Empty text counts as missing, just like null. OBS is not
    // required and may stay null.
    const Caso casos[] = {
        {"first required null", Variant::Null(), Variant::Null(), Variant("x"), "E1:NOME|Clientes"},
        {"required empty text", Variant(QStringLiteral("")), Variant("c"), Variant("x"), "E1:NOME|Clientes"},
        {"second required null", Variant("n"), Variant::Null(), Variant("x"), "E1:CIDADE|Clientes"},
        {"all filled", Variant("n"), Variant("c"), Variant::Null(), ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto ds = Novo(QStringLiteral("O"));
        ds->Open();
        ds->Append();
        ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
        ds->FieldByName(QStringLiteral("NOME"))->SetValue(c.nomeValor);
        ds->FieldByName(QStringLiteral("CIDADE"))->SetValue(c.cidade);
        ds->FieldByName(QStringLiteral("OBS"))->SetValue(c.obs);
        String msg;
        try {
            // A failed Post throws EOxError and keeps the dataset in insert state, so the row can
            // still be corrected.
            ds->Post();
        } catch (const EOxError& e) {
            msg = e.Message;
        }
        EXPECT_EQ(msg, QString::fromLatin1(c.erro));
        EXPECT_EQ(ds->State(), *c.erro ? data::dsInsert : data::dsBrowse);
    }
}

TEST_F(Registros, RequiredPrimaryKeyIsLeftToTheKeyRules) {
    auto& t = prov.Tabelas[QStringLiteral("O")];
    t.Campos = {Campo("ID", ftString, 10), Campo("NOME", ftString, 10)};
    auto ds = Novo(QStringLiteral("O"));
    ds->Open();
    auto* id = dynamic_cast<TOxStringField*>(ds->FieldByName(QStringLiteral("ID")));
    // The flags are set on the opened field, after Open.
    id->Required = true;
    id->PrimaryKey = true;
    ds->Append();
    id->SetAsString(QString());  // an empty text, which the platform accepts
    ds->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("n"));
    // Because ID is a primary key it escapes the required check, so the Post succeeds with empty
    // text and the row is kept.
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST_F(Registros, AddedCalculatedFieldsJoinOnlyTheDefaultFields) {
    struct Caso {
        const char* nome;
        const char* coluna;  // the table's second column
        bool persistente;    // a field declared before opening
        const char* campos;  // after opening
        bool calculado;      // TEM_NOME is calculated
    };
    // The calculated field joins only fields the dataset makes itself from the table. When the
    // table already has a column of that name, the column is kept as a data field and no second
    // one is added. When a field was declared before opening, only declared fields exist, so
    // neither NOME nor TEM_NOME appears.
    const Caso casos[] = {
        {"default fields", "NOME", false, "ID,NOME,TEM_NOME", true},
        {"the provider sends the name", "TEM_NOME", false, "ID,TEM_NOME", false},
        {"persistent fields", "NOME", true, "ID", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto& t = prov.Tabelas[QStringLiteral("C")];
        t.Campos = {Campo("ID", ftInteger), Campo(c.coluna, ftString, 10)};
        t.Linhas = {{Variant(1), Variant("a")}, {Variant(2), Variant::Null()}};
        auto ds = Novo(QStringLiteral("C"));
        // It is asked for before Open; the field itself is made at each open.
        ds->AdicionaCampoCalculado(QStringLiteral("TEM_NOME"), data::ftBoolean);
        if (c.persistente) {
            // Created with ds as owner and attached before Open, which makes the dataset use
            // declared fields only.
            auto* id = new data::TIntegerField(ds.get());
            id->SetFieldName(QStringLiteral("ID"));
            id->SetDataSet(ds.get());
        }
        // FindField is used because NOME is absent in two of the cases; there the handler leaves
        // TEM_NOME alone.
        ds->OnCalcFields = [](data::TDataSet* d) {
            if (data::TField* n = d->FindField(QStringLiteral("NOME")))
                d->FieldByName(QStringLiteral("TEM_NOME"))->SetAsBoolean(!n->IsNull());
        };
        // The second pass checks that Close and Open give the same field list, with TEM_NOME
        // neither lost nor doubled.
        for (int vez = 0; vez < 2; ++vez) {  // made again at each open
            ds->Open();
            QStringList nomes;
            for (int i = 0; i < ds->Fields().Count(); ++i) nomes << ds->Fields()[i]->FieldName();
            EXPECT_EQ(nomes.join(','), QString::fromLatin1(c.campos));
            data::TField* f = ds->FindField(QStringLiteral("TEM_NOME"));
            if (c.calculado) {
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->FieldKind(), data::fkCalculated);
                ds->First();
                // The first row has NOME "a" and the second has null, so the calculated value goes
                // true, then false.
                EXPECT_TRUE(f->AsBoolean());
                ds->Next();
                EXPECT_FALSE(f->AsBoolean());
            } else if (f) {
                EXPECT_EQ(f->FieldKind(), data::fkData);
            }
            ds->Close();
        }
    }
}

TEST_F(Registros, ProtectionFieldForTablesWithAHashColumn) {
    struct Caso {
        const char* nome;
        bool usa;
        const char* coluna;
        bool criado;
    };
    // The field is made only when UsaDadoProtegido is on and the table has a hash column, matched
    // in either case.
    const Caso casos[] = {
        {"used, hash column", true, "CLI_BO_HASH", true},
        {"used, lower-case hash column", true, "cli_bo_hash", true},
        {"used, no hash column", true, "CLI_ST_OUTRO", false},
        {"not used", false, "CLI_BO_HASH", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto& t = prov.Tabelas[QStringLiteral("H")];
        t.Campos = {Campo("ID", ftInteger), Campo(c.coluna, ftString, 1)};
        t.Linhas = {{Variant(1), Variant("S")}};
        auto ds = Novo(QStringLiteral("H"));
        ds->UsaDadoProtegido = c.usa;
        ds->Open();
        data::TField* f = ds->FindField(QStringLiteral("CAMPO_PROTEGIDO"));
        // ASSERT stops the case before the field checks when creation and expectation disagree.
        ASSERT_EQ(f != nullptr, c.criado);
        if (f) {
            EXPECT_NE(dynamic_cast<TOxIntegerField*>(f), nullptr);
            EXPECT_EQ(f->FieldKind(), data::fkCalculated);
            EXPECT_EQ(f->DisplayLabel(), QStringLiteral(" "));
            EXPECT_EQ(f->DisplayWidth(), 3);
            EXPECT_TRUE(f->ReadOnly);
            EXPECT_FALSE(f->Visible);
        }
        ds->Close();
        // The field is made again only when it is missing, so after reopening it is found once,
        // not twice.
        ds->Open();  // made again only when missing
        int n = 0;
        for (int i = 0; i < ds->Fields().Count(); ++i)
            if (ds->Fields()[i]->FieldName() == QLatin1String("CAMPO_PROTEGIDO")) ++n;
        EXPECT_EQ(n, c.criado ? 1 : 0);
        // No server to ask for the column: the data is not protected, and the answer is kept.
        EXPECT_FALSE(ds->DadoProtegido());
        // ColunaProtecao keeps the answer "NaoDefinido" when protection is used and stays empty
        // when it is not.
        EXPECT_EQ(ds->ColunaProtecao, c.usa ? QStringLiteral("NaoDefinido") : QString());
    }
}

TEST_F(Registros, FrameworkEventsAroundThePlatforms) {
    prov.Tabelas[QStringLiteral("E")].Campos = {Campo("ID", ftInteger)};
    prov.Tabelas[QStringLiteral("E")].Linhas = {{Variant(1)}};
    auto ds = Novo(QStringLiteral("E"));
    QStringList ordem;
    // Each handler appends its name to ordem. n points to a string literal, so it stays valid
    // after marca returns.
    auto marca = [&ordem](const char* n) { return [&ordem, n](data::TDataSet*) { ordem << QString::fromLatin1(n); }; };
    ds->OnBeforePost = marca("ox-before-post");
    ds->BeforePost = marca("before-post");
    ds->OnAfterPost = marca("ox-after-post");
    ds->AfterPost = marca("after-post");
    ds->OnBeforeEdit = marca("ox-before-edit");
    ds->BeforeEdit = marca("before-edit");
    ds->OnAfterOpen = marca("ox-after-open");
    ds->AfterOpen = marca("after-open");
    ds->OnCLNewRecord = marca("ox-new");
    ds->OnNewRecord = marca("new");
    ds->Open();
    ds->Edit();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(2);
    ds->Post();
    // Here Append fires only the new-record handlers, because no insert handlers are set.
    ds->Append();
    // Before-events run the framework's handler first and the platform's second. After-open,
    // after-post and new-record run the platform's first and the framework's last.
    EXPECT_EQ(ordem, (QStringList{"after-open", "ox-after-open", "ox-before-edit", "before-edit", "ox-before-post",
                                  "before-post", "after-post", "ox-after-post", "new", "ox-new"}));
}

TEST_F(Registros, ConfirmaExclusaoAsksFirst) {
    class Resposta : public IExibidorMensagens {
    public:
        int r = 0;
        QStringList perguntas;
        // Every question is recorded and answered with r, whatever the buttons.
        int ExibeMessageDlg(const String& Msg, uint8_t, const TBotoesMsg&, int, int, int, bool) override {
            perguntas << Msg;
            return r;
        }
    } resposta;
    // The dialog goes to resposta for the rest of the test.
    SetExibidorMensagens(&resposta);
    prov.Tabelas[QStringLiteral("E")].Campos = {Campo("ID", ftInteger)};
    prov.Tabelas[QStringLiteral("E")].Linhas = {{Variant(1)}, {Variant(2)}};
    auto ds = Novo(QStringLiteral("E"));
    ds->Open();
    // An answer of 7 must keep the record and return false; an answer of 6 must delete the current
    // record and return true, leaving one row fewer.
    for (const auto& [r, apaga] : {std::pair{7, false}, std::pair{6, true}}) {
        resposta.r = r;
        const int antes = ds->RecordCount();
        EXPECT_EQ(ds->ConfirmaExclusao(), apaga);
        EXPECT_EQ(ds->RecordCount(), antes - (apaga ? 1 : 0));
    }
    // Only the first question's text is checked.
    EXPECT_EQ(resposta.perguntas.value(0), QStringLiteral("Confirma a Exclusão deste Registro?"));
    // resposta is local, so the global displayer is reset before it goes out of scope.
    SetExibidorMensagens(nullptr);
}

}  // namespace
