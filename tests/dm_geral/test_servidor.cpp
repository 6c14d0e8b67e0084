// The general data module's requests to the application server: the version
// check at connection (match, mismatch, exemptions), the next code, the
// server's date and time, the login date and the three level requests.
#include "ServidorGeral.h"

#include "framework/forms/cNiveis.h"

#include <QDate>
#include <cmath>

namespace {

// Gives the version tests their own suite name over the shared ServidorGeral fixture.
class VersaoServidor : public ServidorGeral {};

// A mismatch throws EAbort, makes ExitCode nonzero, terminates the application and shows one
// message. "8.1" against "8.1" matches. Server "TESTE" or "BUG" and client "DEBUG" or "demo" are
// exempt. A run that goes on records two version requests and a mismatch stops after one.
// SistemaVersao 343 sends none. With "8.1_10.2" the part after the underscore appears as the
// "Versão Banco" line.
TEST_F(VersaoServidor, MismatchEndsTheProgramUnlessAVersionIsExempt) {
    const struct {
        const char* servidor;
        const char* cliente;
        int sistemaVersao;
        bool encerra;
        int pedidos46;             // version requests seen by the server
        QStringList textos;        // lines the message shows
    } casos[] = {
        {"8.1", "8.1", 0, false, 2, {}},
        {"8.1_10.2", "8.0", 0, true, 1, {QStringLiteral("Versão Client : 8.0\r"), QStringLiteral("Versão Server : 8.1\r"),
                                         QStringLiteral("Versão Banco : 10.2\r")}},
        {"8.1", "8.0", 0, true, 1, {QStringLiteral("Versão Client : 8.0\r"), QStringLiteral("Versão Server : 8.1\r")}},
        {"TESTE", "8.0", 0, false, 2, {}},
        {"8.1", "DEBUG", 0, false, 2, {}},
        {"8.1", "demo", 0, false, 2, {}},
        {"BUG", "8.0", 0, false, 2, {}},  // occurs inside "DEBUG, TESTE, DEMO"
        {"8.1", "8.0", 343, false, 0, {}},
    };
    // Each case starts the server anew through Inicia with its own --versao.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.servidor) + " / " + c.cliente);
        Inicia({QStringLiteral("--versao"), QString::fromUtf8(c.servidor)});
        modulo->SetVersao(QString::fromUtf8(c.cliente));
        modulo->SistemaVersao = c.sistemaVersao;
        bool abortou = false;
        try {
            modulo->ConectaServidor();
        } catch (const rtl::EAbort&) {
            abortou = true;
        }
        EXPECT_EQ(abortou, c.encerra);
        // ExitCode is global, which is why the loop resets it to 0 at the end.
        EXPECT_EQ(rtl::ExitCode != 0, c.encerra);
        EXPECT_EQ(app->Terminated(), c.encerra);
        ASSERT_EQ(dialogos.dialogs.Messages.size(), c.encerra ? 1u : 0u);
        if (c.encerra) {
            const String texto = dialogos.dialogs.Messages[0].Text;
            for (const QString& t : c.textos) EXPECT_TRUE(texto.contains(t)) << texto.toStdString();
            // A two-line case has a server version without an underscore part, so the message must
            // not contain a bank line.
            if (c.textos.size() == 2) { EXPECT_FALSE(texto.contains(QLatin1String("Versão Banco"))) << texto.toStdString(); }
        }
        EXPECT_EQ(Quantos(Pedidos(), QStringLiteral("AS_DataRequest 46")), c.pedidos46);

        // Next case from a clean state.
        dialogos.dialogs.Messages.clear();
        rtl::ExitCode = 0;
        // The load balance and the terminated application would carry into the next case.
        // Finishing the balance and replacing app gives the next Inicia a fresh start, and the
        // global pointer is cleared before the delete.
        FinalizaOxLoadBalance();
        ui::Application = nullptr;
        delete app;
        app = new ui::TApplication();
        ui::Application = app;
    }
}

// The single configured server is port 1 on the loopback and the ping hook always reports false.
// ConectaServidor therefore cannot reach anything and must throw EOxError with the fixed
// application-server text.
TEST_F(VersaoServidor, ConnectionFailureNamesTheApplicationServer) {
    Inicia();
    FinalizaOxLoadBalance();
    TOxServidoresCliente nenhum;
    nenhum.Servers[0] = TOxServidorConfig{QStringLiteral("127.0.0.1"), 1, false};  // nothing listens there
    // The hook captures a copy of nenhum, hands it over through RecebeServidores and reports
    // success.
    OxLoadBalance()->LeArquivoCliente = [nenhum] {
        OxLoadBalance()->RecebeServidores(nenhum);
        return true;
    };
    OxLoadBalance()->FazPing = [](const rtl::String&, int) { return false; };
    try {
        modulo->ConectaServidor();
        FAIL() << "connected to nothing";
    } catch (const EOxError& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Erro ao Conectar com o SERVIDOR DE APLICAÇÕES.\r")))
            << e.Message.toStdString();
    }
}

class PedidosGerais : public ServidorGeral {};

// Codes are counted per key: key 60 gives 1 then 2, and key 40 starts again at 1. The three
// ProximoCodigo calls match the three requests counted for 2.
TEST_F(PedidosGerais, NextCodeDateAndLoginDateComeFromTheServer) {
    Inicia();
    EXPECT_EQ(modulo->ProximoCodigo(60), 1);
    EXPECT_EQ(modulo->ProximoCodigo(60), 2);
    EXPECT_EQ(modulo->ProximoCodigo(40), 1);
    const QDate hoje = QDate::currentDate();
    const double dia = rtl::EncodeDate(hoje.year(), hoje.month(), hoje.day());
    const double agora = modulo->DataHoraServidor();
    EXPECT_GE(agora, dia);
    // The 1e-9 margin absorbs rounding at the day boundary.
    EXPECT_LT(agora, dia + 1.0 + 1e-9);
    // floor keeps only the day part of the date-time value, so both dates must fall on the same
    // day.
    EXPECT_EQ(std::floor(modulo->DataLoginServidor()), std::floor(agora));
    const QStringList pedidos = Pedidos();
    EXPECT_EQ(Quantos(pedidos, QStringLiteral("AS_DataRequest 2")), 3);
    EXPECT_EQ(Quantos(pedidos, QStringLiteral("AS_DataRequest 16")), 1);
    EXPECT_EQ(Quantos(pedidos, QStringLiteral("AS_DataRequest 54")), 1);
}

// Each BuscaNivel call sends one request and loads the reply into the given dataset. The result is
// one record whose fields repeat the arguments in order.
TEST_F(PedidosGerais, LevelCallbacksLoadTheReplyIntoTheDataset) {
    Inicia();
    TDM_Geral* m = modulo.get();
    TNiveis niveis;
    EXPECT_EQ(niveis.Flag(), 1);
    EXPECT_EQ(niveis.Lista()->Count(), 0);
    // The lambdas hold a raw pointer, and modulo outlives niveis inside this test.
    niveis.BuscaNivel1 = [m](classes::TObject* s, data::TClientDataSet* d, int a, int b) { m->BuscaNivel1(s, d, a, b); };
    niveis.BuscaNivel2 = [m](classes::TObject* s, data::TClientDataSet* d, const std::vector<Variant>& v) { m->BuscaNivel2(s, d, v); };
    niveis.BuscaNivel3 = [m](classes::TObject* s, data::TClientDataSet* d, const std::vector<Variant>& v) { m->BuscaNivel3(s, d, v); };

    data::TClientDataSet ds;
    // Reads every field of the current record as text, in field order.
    const auto valores = [&ds] {
        QStringList r;
        for (int i = 0; i < ds.Fields().Count(); ++i) r << ds.Fields()[i]->AsString();
        return r;
    };
    niveis.BuscaNivel1(nullptr, &ds, 5, 9);
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(valores(), (QStringList{"5", "9"}));

    const auto t = [](const char* s) { return Variant(QString::fromUtf8(s)); };
    // The quote and the non-ASCII text check that values pass through the request unchanged.
    // Integers come back as "1" and "2".
    niveis.BuscaNivel2(nullptr, &ds, {t("a"), t("b"), t("c"), t("d"), t("e"), t("f"), Variant(1), Variant(2), t("g'h"), t("ção")});
    EXPECT_EQ(valores(), (QStringList{"a", "b", "c", "d", "e", "f", "1", "2", "g'h", "ção"}));
    niveis.BuscaNivel3(nullptr, &ds, {t("v"), t("w"), t("x"), t("y"), t("z"), Variant(3), Variant(4), t("Ω")});
    EXPECT_EQ(valores(), (QStringList{"v", "w", "x", "y", "z", "3", "4", "Ω"}));
    // Each level call replaces the dataset's contents rather than appending, so exactly one record
    // remains.
    EXPECT_EQ(ds.RecordCount(), 1);

    const QStringList pedidos = Pedidos();
    // Each of the three level calls sent exactly one request.
    for (const char* op : {"AS_DataRequest 22", "AS_DataRequest 23", "AS_DataRequest 24"})
        EXPECT_EQ(Quantos(pedidos, QString::fromLatin1(op)), 1) << op;
}

}  // namespace
