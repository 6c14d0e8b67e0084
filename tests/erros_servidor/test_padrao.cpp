// The table's padrão asked of the stand-in application server with opcode 1.
#include "ServidorFixture.h"

#include "data/DBClient.h"
#include "framework/services/cDbUtil.h"

using rtl::Variant;

namespace {

// Stands for the framework's remote dataset: a client dataset with a padrão cache.
class DataSetPadrao : public data::TClientDataSet, public IOxDataSetPadrao {
public:
    // Stands in for a remote dataset whose cached padrão starts at 0. RetornaPadrao is expected to
    // treat 0 as "not yet asked".
    explicit DataSetPadrao(TOxRemoteServer* s) : servidor_(s) {}
    int PadraoCache() const override { return padrao_; }
    void SetPadraoCache(int p) override { padrao_ = p; }
    TOxRemoteServer* ServidorRemoto() const override { return servidor_; }

private:
    TOxRemoteServer* servidor_;
    int padrao_ = 0;
};

// Opcode 1 records each request and answers with resposta. The default answer {7, 1234.5} comes
// back as padrao 7 and numero 1234.5.
class Padrao : public ComServidor {
protected:
    void SetUp() override {
        ComServidor::SetUp();
        app.SetResposta(1, [this](const Variant& pedido) {
            pedidos.push_back(pedido);
            return resposta;
        });
    }
    std::vector<Variant> pedidos;
    Variant resposta = Variant::Of({7, 1234.5});
};

// The request is opcode, branch, table, text, date and sign flag, in that order. A branch of "0"
// is replaced by FilialPadrao ("03"), while an explicit "05" is sent as given.
TEST_F(Padrao, RequestCarriesBranchTableTextDateAndSign) {
    FilialPadrao = QStringLiteral("03");
    double numero = -1;
    int padrao = -1;
    const rtl::TDateTime data = rtl::EncodeDate(2024, 2, 1);
    BuscaPadraoServidor(servidor.get(), 60, QStringLiteral("0"), numero, padrao, true, data, QStringLiteral("0"));
    EXPECT_EQ(padrao, 7);
    EXPECT_DOUBLE_EQ(numero, 1234.5);
    ASSERT_EQ(pedidos.size(), 1u);
    const Variant& p = pedidos[0];
    ASSERT_EQ(p.Count(), 6);
    EXPECT_EQ(p[0].AsInteger(), 1);
    EXPECT_EQ(p[1], Variant(QStringLiteral("03")));  // "0" means the default branch
    EXPECT_EQ(p[2], Variant(60));
    EXPECT_EQ(p[3], Variant(QStringLiteral("0")));
    EXPECT_EQ(p[4], Variant::FromDate(data));
    EXPECT_EQ(p[5], Variant(true));

    BuscaPadraoServidor(servidor.get(), 40, QStringLiteral("X"), numero, padrao, false, data, QStringLiteral("05"));
    EXPECT_EQ(pedidos[1][1], Variant(QStringLiteral("05")));
    EXPECT_EQ(pedidos[1][5], Variant(false));
}

// A first element of 0, a plain string or an empty answer all give padrão 1. After a non-array
// answer numero is left at 0.
TEST_F(Padrao, ZeroOrNoArrayReadsAsOne) {
    double numero = -1;
    int padrao = -1;
    for (const Variant& r : {Variant::Of({0, 9}), Variant(QStringLiteral("sem padrão")), Variant()}) {
        resposta = r;
        BuscaPadraoServidor(servidor.get(), 60, QStringLiteral("0"), numero, padrao, true, 0, QStringLiteral("0"));
        EXPECT_EQ(padrao, 1);
    }
    EXPECT_EQ(numero, 0);  // no array: the number stays cleared
}

// An empty FilialPadrao is itself set to "0", and "0" is what the request carries.
TEST_F(Padrao, EmptyDefaultBranchBecomesZero) {
    FilialPadrao.clear();
    double numero;
    int padrao;
    BuscaPadraoServidor(servidor.get(), 60, QStringLiteral("0"), numero, padrao, true, 0, QStringLiteral("0"));
    EXPECT_EQ(FilialPadrao, QStringLiteral("0"));
    EXPECT_EQ(pedidos[0][1], Variant(QStringLiteral("0")));
}

// The period is corrected only in the request. Month 0 of 2024 gives 2024-01-01, and year 1900
// with month 13 gives 2000-01-01. The second call is answered from the dataset's cache.
TEST_F(Padrao, DataSetAsksOnceForTheFirstDayOfTheCorrectedPeriod) {
    struct Caso {
        uint16_t ano, mes;
        rtl::TDateTime data;
    };
    for (const Caso& c : {Caso{2024, 3, rtl::EncodeDate(2024, 3, 1)}, Caso{2024, 0, rtl::EncodeDate(2024, 1, 1)},
                          Caso{1900, 13, rtl::EncodeDate(2000, 1, 1)}}) {
        // Trace key: year times 100 plus month, e.g. 2024 and 3 give 202403.
        SCOPED_TRACE(c.ano * 100 + c.mes);
        AnoPeriodo = c.ano;
        MesPeriodo = c.mes;
        pedidos.clear();
        DataSetPadrao ds(servidor.get());
        EXPECT_EQ(RetornaPadrao(&ds, 350), 7);
        EXPECT_EQ(RetornaPadrao(&ds, 350), 7);  // cached: the server is asked once
        ASSERT_EQ(pedidos.size(), 1u);
        EXPECT_EQ(pedidos[0][2], Variant(350));
        EXPECT_EQ(pedidos[0][4], Variant::FromDate(c.data));
        EXPECT_EQ(AnoPeriodo, c.ano);  // the period itself is left alone
    }
}

// A zero answer is cached as 1. A dataset without the padrão interface gets 0 and makes no
// request, so only one request is recorded.
TEST_F(Padrao, ZeroAnswerIsStoredAsOneAndOtherDataSetsHaveNone) {
    resposta = Variant::Of({0, 0});
    DataSetPadrao ds(servidor.get());
    EXPECT_EQ(RetornaPadrao(&ds, 51), 1);
    EXPECT_EQ(ds.PadraoCache(), 1);
    data::TClientDataSet simples;
    EXPECT_EQ(RetornaPadrao(&simples, 51), 0);
    EXPECT_TRUE(pedidos.size() == 1u);
}

// The text form always asks table 53 and puts the text in slot 3. A null dataset raises the
// message below before any request.
TEST_F(Padrao, TextVariantUsesTable53AndNeedsADataSet) {
    DataSetPadrao ds(servidor.get());
    EXPECT_EQ(RetornaPadraoTexto(&ds, QStringLiteral("NF-E")), 7);
    EXPECT_EQ(pedidos[0][2], Variant(53));
    EXPECT_EQ(pedidos[0][3], Variant(QStringLiteral("NF-E")));
    EXPECT_EQ(MensagemDe([] { RetornaPadraoTexto(nullptr, QStringLiteral("x")); }),
              QStringLiteral("Não está definido o DataSet para achar o Padrão."));
}

// An application error on AS_DataRequest reaches the caller with its message. A single connection
// failure is retried without a message, and the retry's answer (7) is returned.
TEST_F(Padrao, ServerFailuresFollowTheRetryRules) {
    standins::Falha f = standins::Falha::ErroAplicacao(QStringLiteral("ORA-20199: Tabela sem padrão"));
    f.SoMetodo = QStringLiteral("AS_DataRequest");
    app.InjetaFalha(f);
    double numero;
    int padrao;
    EXPECT_EQ(MensagemDe([&] {
                  BuscaPadraoServidor(servidor.get(), 60, QStringLiteral("0"), numero, padrao, true, 0, QStringLiteral("0"));
              }),
              QStringLiteral("ORA-20199: Tabela sem padrão"));
    f = standins::Falha::Conexao(QStringLiteral("Falha de comunicação remota"));
    f.SoMetodo = QStringLiteral("AS_DataRequest");
    app.InjetaFalha(f);  // the first connection failure is retried silently
    BuscaPadraoServidor(servidor.get(), 60, QStringLiteral("0"), numero, padrao, true, 0, QStringLiteral("0"));
    EXPECT_EQ(padrao, 7);
}

}  // namespace
