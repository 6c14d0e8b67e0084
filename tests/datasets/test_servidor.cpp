// What a dataset sends by opcode through the remote call, against the stand-in
// application server: table providers, keep-alive, SQL registration, release,
// and the replacement of a provider the server forgot.
#include "Apoio.h"

#include "tests/conexao/ServidorConectado.h"

namespace {

// Fixture with a connected server. SetUp routes errors to erros, runs without dialogs and gives
// the provider the table PR_OXFASTSCRIPT_7 with one row, the name the opcode 9 answers below
// return.
class ComServidor : public ServidorConectado {
protected:
    void SetUp() override {
        ServidorConectado::SetUp();
        SetServicoErros(&erros);
        Conecta(false);
        ModoSemInterface = true;
        prov.Tabelas[QStringLiteral("PR_OXFASTSCRIPT_7")].Campos = {Campo("CFG_IN_CODIGO", data::ftInteger)};
        prov.Tabelas[QStringLiteral("PR_OXFASTSCRIPT_7")].Linhas = {{Variant(1)}};
    }
    // The globals are reset, and the error service is detached before erros is destroyed, so later
    // tests start from defaults.
    void TearDown() override {
        ModoSemInterface = false;
        MinutosKeepAlive = 0;
        SetServicoErros(nullptr);
        ServidorConectado::TearDown();
    }
    // The dataset sends its calls to the connected server and reads its rows from prov.
    std::unique_ptr<TOxClientDataSet> Novo() {
        auto ds = std::make_unique<TOxClientDataSet>();
        ds->SetServidorRemoto(servidor.get());
        ds->SetAppServer(&prov);
        return ds;
    }
    ErrosTeste erros;
    ProvedorTeste prov;
};

TEST_F(ComServidor, TableProviderKeepAliveRegistrationAndRelease) {
    std::vector<Variant> pedidos9;
    app.SetResposta(9, [&](const Variant& p) {
        pedidos9.push_back(p);
        return Variant(QStringLiteral("PR_OXFASTSCRIPT_7"));
    });
    struct Caso {
        int minutos;
        std::vector<int> opcodes;
    };
    // With 10 keep-alive minutes opcode 55 comes first; with 3 it is not sent. Both then send 9 to
    // get the provider, then 56, and 10 when the dataset is destroyed.
    for (const Caso& c : {Caso{10, {55, 9, 56, 10}}, Caso{3, {9, 56, 10}}}) {
        SCOPED_TRACE(c.minutos);
        app.Log().Clear();
        // Only opcodes sent after this point belong to the case.
        const size_t antes = app.Opcodes().size();
        MinutosKeepAlive = c.minutos;
        auto ds = Novo();
        ds->TableOwner = QStringLiteral("OXGLO");
        ds->TableName = QStringLiteral("GLO_CONFIG");
        ds->SQL().SetText(QStringLiteral("SELECT * FROM OXGLO.GLO_CONFIG"));
        ds->Open();
        EXPECT_EQ(ds->ProviderName(), QStringLiteral("PR_OXFASTSCRIPT_7"));
        // BaseProvider is the returned name without its trailing number.
        EXPECT_EQ(ds->BaseProvider, QStringLiteral("PR_OXFASTSCRIPT_"));
        EXPECT_EQ(ds->RecordCount(), 1);
        ds.reset();
        const auto todos = app.Opcodes();
        EXPECT_EQ(std::vector<int>(todos.begin() + static_cast<long>(antes), todos.end()), c.opcodes);
    }
    ASSERT_FALSE(pedidos9.empty());
    const Variant& p = pedidos9[0];
    // Element 0 of the request is not checked; elements 1 to 3 carry the base provider, the owner
    // and the table name.
    ASSERT_EQ(p.Count(), 4);
    EXPECT_EQ(p[1].AsString(), QStringLiteral("PR_OXFASTSCRIPT_"));
    EXPECT_EQ(p[2].AsString(), QStringLiteral("OXGLO"));
    EXPECT_EQ(p[3].AsString(), QStringLiteral("GLO_CONFIG"));
}

TEST_F(ComServidor, ForgottenProviderIsReplacedOnce) {
    int pedidos = 0;
    // Each request returns a new name, first with suffix _1, then _2, together with the SQL text.
    app.SetResposta(9, [&](const Variant&) {
        ++pedidos;
        const QString nome = QStringLiteral("RDM_PR_CONSULTA_CLI_%1").arg(pedidos);
        return Variant::Of({Variant(nome), Variant(QStringLiteral("SELECT * FROM CLI"))});
    });
    struct Caso {
        int falhas;
        bool abre;
        int pedidos9;
    };
    for (const Caso& c : {Caso{1, true, 2}, Caso{2, false, 2}}) {
        SCOPED_TRACE(c.falhas);
        pedidos = 0;
        prov.Falhas.clear();
        auto ds = Novo();
        ds->SolicitaProvider(QStringLiteral("RDM_PR_CONSULTA_CLI"));
        // SolicitaProvider takes the SQL from the answer, and the text comes back with a CRLF line
        // end.
        EXPECT_EQ(ds->SQL().Text(), QStringLiteral("SELECT * FROM CLI\r\n"));
        // Only the second name gets rows, copied from the fixture's table.
        prov.Tabelas[QStringLiteral("RDM_PR_CONSULTA_CLI_2")] = prov.Tabelas[QStringLiteral("PR_OXFASTSCRIPT_7")];
        // Each failure makes the records call report the provider numbered i + 1 as unknown.
        for (int i = 0; i < c.falhas; ++i)
            prov.Falha(QStringLiteral("AS_GetRecords"), QStringLiteral("Provider RDM_PR_CONSULTA_CLI_%1 unknown").arg(i + 1));
        bool levantou = false;
        try {
            ds->Open();
        } catch (const rtl::Exception&) {
            levantou = true;
        }
        EXPECT_EQ(ds->Active(), c.abre);
        EXPECT_EQ(levantou, !c.abre);
        // With one failure the dataset asks once more, gets _2 and opens. With two failures it
        // still asks only once more, so there are two requests in both cases, and the second
        // failure is thrown out of Open.
        EXPECT_EQ(pedidos, c.pedidos9);
    }
}

}  // namespace
