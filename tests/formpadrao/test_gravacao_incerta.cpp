// Requests whose reply never comes, against the stand-ins program over TCP:
// the stand-in closes the connection after it ran and committed a request (the
// reply is lost) or after it read it but before running it. What the server
// holds is read straight from its SQLite file; what it received, from the
// request lines it printed. Every question is answered Yes, so a request sent
// again on a Yes would show in both.
#include "framework/forms/uFormPadrao.h"
#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxGravacaoIncerta.h"
#include "tests/formpadrao/FormPadraoTeste.h"

#include <functional>

using rtl::String;
using rtl::Variant;

namespace {

class GravacaoIncerta : public ServidorComQuedas {
protected:
    void SetUp() override {
        ServidorComQuedas::SetUp();
        if (HasFatalFailure()) return;
        caixa.Respostas.clear();  // Yes to everything
    }
    void TearDown() override {
        ds.reset();
        ServidorFormPadrao::TearDown();
    }
    // The class of what the step raised, empty when it raised nothing.
    String Falha(const std::function<void()>& passo) {
        try {
            passo();
        } catch (const rtl::Exception& e) {
            mensagem = e.Message;
            return e.ClassName();
        }
        return String();
    }
    // Requests received so far whose line holds the text.
    int Recebidos(const QString& texto) {
        int n = 0;
        for (const QString& l : standins->Recebidos())
            if (l.contains(texto)) ++n;
        return n;
    }
    // Request lines of one opcode sent through the data request.
    int Opcodes(int opcode) {
        int n = 0;
        for (const QString& l : standins->Recebidos())
            if (l.endsWith(QStringLiteral("AS_DataRequest %1").arg(opcode))) ++n;
        return n;
    }
    bool PerguntouSeRepete() const {
        for (const String& t : caixa.Textos)
            if (t.contains(QStringLiteral("Tenta a gravação novamente"))) return true;
        return false;
    }
    std::string Tabela(const QString& sql) { return LinhasNoBanco(banco, sql).join(QStringLiteral("; ")).toStdString(); }
    void Abre(const char* tabela) {
        ds.reset(ConjuntoTeste(nullptr, "CL_Teste_", tabela));
        ds->Open();
    }
    static void Escreve(data::TDataSet* d, const char* campo, const Variant& v) {
        if (d->State() == data::dsBrowse) d->Edit();
        d->FieldByName(QString::fromLatin1(campo))->SetValue(v);
    }

    std::unique_ptr<TOxClientDataSet> ds;
    String mensagem;
};

const QString kCidades = QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY 1");
const QString kNotas = QStringLiteral("SELECT ANO_ST_TEXTO, ANO_IN_QTDE FROM OXGLO.GLO_ANOTACAO ORDER BY 1, 2");

struct CasoApply {
    const char* nome;
    const char* alteracao;  // insere, edita, exclui (cities, keyed) or nota (keyless)
    const char* queda;      // depois: committed, reply lost; antes: read, never run
    bool incerto;           // raises EOxDesfechoIncerto, changes left pending
    int applies;            // applies the stand-in received
    const char* linhas;     // the table afterwards
};

void PrintTo(const CasoApply& c, std::ostream* os) { *os << c.nome; }

class ApplyDoConjunto : public GravacaoIncerta, public ::testing::WithParamInterface<CasoApply> {};

}  // namespace

// The dataset's own save (the configuration and script stores, the form's
// delete): changes found stored exactly as sent count as done; anything else
// is reported unknown and never sent again.
TEST_P(ApplyDoConjunto, ALostReplyIsReadBackByKeyAndNeverSentTwice) {
    const CasoApply& c = GetParam();
    const bool nota = QLatin1String(c.alteracao) == QLatin1String("nota");
    Abre(nota ? "GLO_ANOTACAO" : "GLO_CIDADE");
    const QLatin1String a(c.alteracao);
    if (a == QLatin1String("insere")) {
        ds->Append();
        Escreve(ds.get(), "CID_IN_CODIGO", 4);
        Escreve(ds.get(), "CID_ST_NOME", QStringLiteral("Londrina d'Oeste – Καλημέρα"));
        Escreve(ds.get(), "UF_ST_SIGLA", QStringLiteral("PR"));
        ds->Post();
    } else if (a == QLatin1String("edita")) {
        ASSERT_TRUE(ds->Locate(QStringLiteral("CID_IN_CODIGO"), 2, {}));
        Escreve(ds.get(), "CID_ST_NOME", QStringLiteral("Joinville – Norte"));
        ds->Post();
    } else if (a == QLatin1String("exclui")) {
        ASSERT_TRUE(ds->Locate(QStringLiteral("CID_IN_CODIGO"), 9, {}));
        ds->Delete();
    } else {
        ds->Append();
        Escreve(ds.get(), "ANO_ST_TEXTO", QStringLiteral("Lembrete"));
        Escreve(ds.get(), "ANO_IN_QTDE", 1);
        ds->Post();
    }
    ASSERT_EQ(ds->ChangeCount(), 1);
    ASSERT_EQ(standins->Comando(QStringLiteral("derruba AS_ApplyUpdates %1").arg(QLatin1String(c.queda))),
              QStringLiteral("FEITO"));

    const String classe = Falha([&] { ds->ApplyUpdates(0); });

    EXPECT_EQ(Tabela(nota ? kNotas : kCidades), std::string(c.linhas));
    EXPECT_EQ(Recebidos(QStringLiteral("AS_ApplyUpdates")), c.applies);
    EXPECT_FALSE(PerguntouSeRepete());
    if (c.incerto) {
        EXPECT_EQ(classe, QStringLiteral("EOxDesfechoIncerto"));
        EXPECT_TRUE(mensagem.contains(QStringLiteral("não foi possível confirmar que as alterações foram gravadas")))
            << mensagem.toStdString();
        EXPECT_EQ(ds->ChangeCount(), 1);  // pending, for the user to check
    } else {
        EXPECT_TRUE(classe.isEmpty()) << classe.toStdString() << ": " << mensagem.toStdString();
        EXPECT_EQ(ds->ChangeCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ConexaoCaida, ApplyDoConjunto,
    ::testing::Values(
        CasoApply{"KeyedInsertStoredCountsAsDone", "insere", "depois", false, 1,
                  "1|Curitiba; 2|Joinville; 3|Campinas; 4|Londrina d'Oeste – Καλημέρα; 9|Sem uso"},
        CasoApply{"KeyedEditStoredCountsAsDone", "edita", "depois", false, 1,
                  "1|Curitiba; 2|Joinville – Norte; 3|Campinas; 9|Sem uso"},
        CasoApply{"KeyedDeleteStoredCountsAsDone", "exclui", "depois", false, 1, "1|Curitiba; 2|Joinville; 3|Campinas"},
        // Nothing found proves nothing: the server may still run it.
        CasoApply{"KeyedInsertNeverRunIsUnknownAndNotSentAgain", "insere", "antes", true, 1,
                  "1|Curitiba; 2|Joinville; 3|Campinas; 9|Sem uso"},
        CasoApply{"KeyedDeleteNeverRunIsUnknownAndNotSentAgain", "exclui", "antes", true, 1,
                  "1|Curitiba; 2|Joinville; 3|Campinas; 9|Sem uso"},
        CasoApply{"KeylessInsertStoredIsUnknownAndNotDuplicated", "nota", "depois", true, 1,
                  "Lembrete|1; Lembrete|1; Lembrete|1"},
        CasoApply{"KeylessInsertNeverRunIsUnknownAndNotSentAgain", "nota", "antes", true, 1, "Lembrete|1; Lembrete|1"}),
    [](const ::testing::TestParamInfo<CasoApply>& i) { return std::string(i.param.nome); });

namespace {

struct CasoOpcode {
    const char* nome;
    int opcode;
    std::vector<Variant> argumentos;
    const char* queda;  // depois, antes, or reinicia: run, then answered "SERVER WAS RESET"
    bool incerto;  // raises EOxDesfechoIncerto instead of answering
    int recebidos;  // requests of that opcode the stand-in received
};

void PrintTo(const CasoOpcode& c, std::ostream* os) { *os << c.nome; }

class OpcodeIncerto : public GravacaoIncerta, public ::testing::WithParamInterface<CasoOpcode> {};

// The last code the stand-in gave out for a table, from its file; 0 before the first.
int UltimoCodigo(const QString& banco, int tabela) {
    const QStringList l = LinhasNoBanco(
        banco, QStringLiteral("SELECT PRC_IN_ULTIMO FROM OXGLO.STANDIN_PROXIMO_CODIGO WHERE TAB_IN_CODIGO = %1").arg(tabela));
    return l.isEmpty() ? 0 : l[0].toInt();
}

// Providers alive on the stand-in.
int Provedores(TOxRemoteServer* s) {
    s->SetConnected(true);
    return TOxProvedorRemoto(s).AS_GetProviderNames().Count();
}

}  // namespace

// A numbered request is sent again after a lost reply only when it reads or
// changes nothing when run twice; a next code is never taken twice.
TEST_P(OpcodeIncerto, OnlyARequestThatCanRunTwiceIsSentAgain) {
    const CasoOpcode& c = GetParam();
    TOxRemoteServer* s = DM_Geral->Rs_Orvex2000;
    s->SetConnected(true);
    const int codigoAntes = UltimoCodigo(banco, 77);
    const int modulosAntes = LinhasNoBanco(banco, QStringLiteral("SELECT * FROM OXGLO.STANDIN_AVISO_MODULO")).size();
    const int antes = Opcodes(c.opcode);
    const bool reinicia = QLatin1String(c.queda) == QLatin1String("reinicia");
    const int provedoresAntes = Provedores(s);
    ASSERT_EQ(standins->Comando(reinicia ? QStringLiteral("reinicia AS_DataRequest")
                                         : QStringLiteral("derruba AS_DataRequest %1").arg(QLatin1String(c.queda))),
              QStringLiteral("FEITO"));

    std::vector<Variant> pedido{Variant(c.opcode)};
    pedido.insert(pedido.end(), c.argumentos.begin(), c.argumentos.end());
    Variant resposta;
    const String classe = Falha([&] { resposta = ChamaServidor(s, pedido); });

    EXPECT_EQ(Opcodes(c.opcode) - antes, c.recebidos);
    EXPECT_FALSE(PerguntouSeRepete());
    const bool rodou = QLatin1String(c.queda) != QLatin1String("antes");
    if (c.incerto) {
        EXPECT_EQ(classe, QStringLiteral("EOxDesfechoIncerto"));
        EXPECT_TRUE(mensagem.contains(QStringLiteral("não é possível saber se o pedido foi executado"))) << mensagem.toStdString();
    } else {
        EXPECT_TRUE(classe.isEmpty()) << classe.toStdString() << ": " << mensagem.toStdString();
        EXPECT_FALSE(resposta.IsEmpty());
    }
    if (c.opcode == 2) {
        // Taken once when it ran, none when it did not; the next one follows it.
        EXPECT_EQ(UltimoCodigo(banco, 77), codigoAntes + (rodou ? 1 : 0));
        EXPECT_EQ(ChamaServidor(s, {Variant(2), Variant(77)}).AsInteger(), codigoAntes + (rodou ? 2 : 1));
        EXPECT_EQ(UltimoCodigo(banco, 77), codigoAntes + (rodou ? 2 : 1));
    }
    // One provider made, not a second one left orphaned.
    if (c.opcode == 9) { EXPECT_EQ(Provedores(s), provedoresAntes + (rodou ? 1 : 0)); }
    if (c.opcode == 50) {
        EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT * FROM OXGLO.STANDIN_AVISO_MODULO")).size(),
                  modulosAntes + (rodou ? 1 : 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ConexaoCaida, OpcodeIncerto,
    ::testing::Values(CasoOpcode{"NextCodeRunIsNotRunAgain", 2, {Variant(77)}, "depois", true, 1},
                      CasoOpcode{"NextCodeNeverRunIsUnknownAndNotSentAgain", 2, {Variant(77)}, "antes", true, 1},
                      CasoOpcode{"ModuleClosedIsNotRecordedTwice", 50, {Variant(12)}, "depois", true, 1},
                      CasoOpcode{"ServerDateIsReadAgain", 16, {}, "depois", false, 2},
                      CasoOpcode{"NextCodeRunThenResetIsNotRunAgain", 2, {Variant(77)}, "reinicia", true, 1},
                      CasoOpcode{"ModuleClosedThenResetIsNotRecordedTwice", 50, {Variant(12)}, "reinicia", true, 1},
                      CasoOpcode{"ProviderMadeIsNotMadeTwice", 9,
                                 {Variant(QStringLiteral("PR_OXFASTSCRIPT_")), Variant(QStringLiteral("OXGLO")),
                                  Variant(QStringLiteral("GLO_CIDADE"))},
                                 "depois", true, 1},
                      CasoOpcode{"ProviderMadeThenResetIsNotMadeTwice", 9,
                                 {Variant(QStringLiteral("PR_OXFASTSCRIPT_")), Variant(QStringLiteral("OXGLO")),
                                  Variant(QStringLiteral("GLO_CIDADE"))},
                                 "reinicia", true, 1},
                      CasoOpcode{"ServerDateAfterAResetIsReadAgain", 16, {}, "reinicia", false, 2}),
    [](const ::testing::TestParamInfo<CasoOpcode>& i) { return std::string(i.param.nome); });

// A command is not a read: one whose reply was lost is not run again.
TEST_F(GravacaoIncerta, ACommandWhoseReplyWasLostIsNotRunAgain) {
    ds.reset(ConjuntoTeste(nullptr, "CL_Comando_", "GLO_ANOTACAO"));
    ds->SQL().SetText(QStringLiteral("UPDATE OXGLO.GLO_ANOTACAO SET ANO_IN_QTDE = ANO_IN_QTDE + 1"));
    DM_Geral->Rs_Orvex2000->SetConnected(true);
    ASSERT_EQ(standins->Comando(QStringLiteral("derruba AS_Execute depois")), QStringLiteral("FEITO"));

    EXPECT_EQ(Falha([&] { ds->ExecutaSQL(); }), QStringLiteral("EOxDesfechoIncerto"));

    EXPECT_EQ(Tabela(kNotas), "Lembrete|2; Lembrete|2");  // run once, not twice
    EXPECT_EQ(Recebidos(QStringLiteral("AS_Execute")), 1);
    EXPECT_FALSE(PerguntouSeRepete());
}


// A lookup's provider requests read, except "S", which takes a sequence's
// next value: that one is never taken twice after a lost reply.
TEST_F(GravacaoIncerta, OnlyALookupsReadingRequestIsSentAgain) {
    struct Caso {
        const char* nome;
        std::vector<Variant> pedido;
        bool incerto;
        int recebidos;
        int sequencia;  // SEQ_GLO_CIDADE's value afterwards (3 before)
    };
    const Caso casos[] = {
        {"sequence", {Variant(QStringLiteral("S")), Variant(QStringLiteral("SEQ_GLO_CIDADE")), Variant(String())}, true, 1, 4},
        {"row by key", {Variant(QStringLiteral("L")), Variant(), Variant(QStringLiteral("CID_IN_CODIGO")), Variant(2)}, false, 2, 4},
    };
    Abre("GLO_CIDADE");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString comando = QStringLiteral(" ") + c.pedido[0].AsString();
        auto enviados = [&] {
            int n = 0;
            for (const QString& l : standins->Recebidos())
                if (l.contains(QLatin1String("AS_DataRequest")) && l.endsWith(comando)) ++n;
            return n;
        };
        // Connected first, so that the drop meets the lookup's request.
        ds->ServidorRemoto()->SetConnected(true);
        const int antes = enviados();
        ASSERT_EQ(standins->Comando(QStringLiteral("derruba AS_DataRequest depois")), QStringLiteral("FEITO"));
        Variant pedido = Variant::CreateArray(0, static_cast<int>(c.pedido.size()) - 1);
        for (size_t i = 0; i < c.pedido.size(); ++i) pedido[static_cast<int>(i)] = c.pedido[i];
        Variant resposta;
        const String classe = Falha([&] { resposta = ds->DataRequest(pedido); });
        EXPECT_EQ(enviados() - antes, c.recebidos);
        EXPECT_EQ(classe, c.incerto ? QStringLiteral("EOxDesfechoIncerto") : String()) << mensagem.toStdString();
        if (!c.incerto) { EXPECT_FALSE(resposta.IsEmpty()); }
        EXPECT_EQ(LinhasNoBanco(banco, QStringLiteral("SELECT VALOR FROM SEQUENCIAS WHERE NOME = 'SEQ_GLO_CIDADE'")),
                  QStringList{QString::number(c.sequencia)});
        EXPECT_FALSE(PerguntouSeRepete());
    }
}

// The keep-alive before an open is not a read: one whose reply was lost is
// not sent again, and the open goes on.
TEST_F(GravacaoIncerta, AnOpenWhoseKeepAliveReplyWasLostSendsItOnce) {
    DM_Geral->Rs_Orvex2000->SetConnected(true);
    MinutosKeepAlive = 10;
    const int antes = Opcodes(55);
    ASSERT_EQ(standins->Comando(QStringLiteral("derruba AS_DataRequest depois")), QStringLiteral("FEITO"));

    EXPECT_TRUE(Falha([&] { Abre("GLO_CIDADE"); }).isEmpty()) << mensagem.toStdString();

    EXPECT_EQ(Opcodes(55) - antes, 1);
    EXPECT_EQ(QString::number(ds->RecordCount()), LinhasNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_CIDADE")).value(0));
    EXPECT_FALSE(PerguntouSeRepete());
}
