// Named XML documents of OXGLO.GLO_CONFIG through the configuration object,
// its own remote server and the stand-in application server's providers.
#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxConfig.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilProcessos.h"
#include "tests/conexao/ServidorConectado.h"

using rtl::String;
using rtl::Variant;

namespace {

// Error service installed in SetUp. Number 17 gets a template with three placeholders, so the
// failed-write test can compare the whole text built from it. In that test %0 takes the change
// ("Inserir"/"Excluir"), %1 the dataset ("Cds_Config") and %2 the database text. Every other
// number becomes "Mensagem N", which is how the no-document cases see "Mensagem 13".
class Mensagens : public IServicoErros {
public:
    String TextoMensagem(int Numero) override {
        if (Numero == 17) return QStringLiteral("Não foi possível %0 o registro de %1: %2");
        return QStringLiteral("Mensagem %1").arg(Numero);
    }
    // Answers 1 without showing anything, so no test here waits on a dialog raised through this
    // service.
    int MostraDialogoErro(const TDadosDialogoErro&) override { return 1; }
};

// Fixture: a connected application server with its providers active, the global balancer
// configuration hook detached for the test, and a fresh TOxConfig for each test.
class Documentos : public ServidorConectado {
protected:
    // The configuration object is created last, once the connection, the error service and the
    // cleared hook are all in place.
    void SetUp() override {
        ServidorConectado::SetUp();
        app.AtivaProvedores();
        Conecta(false);
        SetServicoErros(&mensagens);
        // Kept so that TearDown can put the global hook back exactly as it was before the test.
        balanceadorConfig = BalanceadorConfig;
        BalanceadorConfig = nullptr;  // the server table is the test's
        config = std::make_unique<TOxConfig>();
    }
    void TearDown() override {
        // The configuration object goes first, while the test's hook and error service are still
        // set. Then each global is reset: the hook to its saved value, the error service to none
        // and ModoSemInterface to false.
        config.reset();
        BalanceadorConfig = balanceadorConfig;
        SetServicoErros(nullptr);
        ModoSemInterface = false;
        ServidorConectado::TearDown();
    }

    // Reads document `nome` of user `usuario` into a fresh memory stream, through the provider
    // dataset or the other path as `viaProvider` says. It checks that the read leaves the stream
    // rewound to 0, then decodes the bytes as UTF-8. A missing row gives an empty string, as the
    // user-3 case shows.
    String Le(int usuario, const char* nome, bool viaProvider = true) {
        rtl::TMemoryStream s;
        config->LeConfiguracaoEx(QString::fromUtf8(nome), s, viaProvider, usuario);
        EXPECT_EQ(s.Position(), 0);
        return QString::fromUtf8(s.Bytes());
    }
    // Fills a memory stream with `texto` and hands it to the write operation `f`, so each call
    // only says which store method receives the bytes.
    static void Grava(const std::function<void(rtl::TStream&)>& f, const char* texto) {
        rtl::TMemoryStream s;
        s.WriteBytes(QByteArray(texto));
        f(s);
    }
    // Queries GLO_CONFIG straight through the providers, not through TOxConfig, to see what was
    // really stored. The name is compared exactly, so callers pass the stored upper-case form,
    // such as "FILTRO_CLIENTE" for a write made as "Filtro_Cliente".
    Variant Linha(const char* coluna, int usuario, const char* nome) {
        return app.Provedores()->Consulta(QStringLiteral("SELECT %1 FROM OXGLO.GLO_CONFIG WHERE GRU_IN_CODIGO = %2 AND "
                                                         "CON_ST_NOME = '%3'")
                                              .arg(QString::fromLatin1(coluna), QString::number(usuario), QString::fromUtf8(nome)));
    }
    // Row count of the whole table, taken before and after a sequence of writes to show how many
    // rows were added or that none were left behind.
    int Linhas() { return app.Provedores()->Consulta(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_CONFIG")).AsInteger(); }

    Mensagens mensagens;
    std::function<IOxBalanceadorConfig*()> balanceadorConfig;
    std::unique_ptr<TOxConfig> config;
};

// The store builds its own remote server and a provider dataset tied to it. In no-interface mode
// the server is absent at construction and appears on the first read.
TEST_F(Documentos, TheStoreHasItsOwnServerAndProviderDataset) {
    ASSERT_NE(config->Rs_Config, nullptr);
    ASSERT_NE(config->Cds_Config, nullptr);
    EXPECT_EQ(config->Rs_Config->Name(), QStringLiteral("Rs_Config"));
    EXPECT_EQ(config->Rs_Config->ServerName, QStringLiteral("SrvOx2000.DM_Orvex2000_Server"));
    EXPECT_EQ(config->Cds_Config->ProviderName(), QStringLiteral("Pr_Config_"));
    EXPECT_EQ(config->Cds_Config->ServidorRemoto(), config->Rs_Config);
    EXPECT_FALSE(config->Cds_Config->HasAppServer());  // reached through the server, not given one

    // Set before the second object is built, so that object is constructed in no-interface mode;
    // TearDown resets the flag to false.
    ModoSemInterface = true;
    TOxConfig semInterface;
    EXPECT_EQ(semInterface.Rs_Config, nullptr);
    // Made on first use, so a process without interface still reaches its documents.
    semInterface.UsuarioConfig = 7;
    rtl::TMemoryStream s;
    semInterface.LeConfiguracaoUsuario(QStringLiteral("grade_pessoas"), s);
    EXPECT_NE(semInterface.Rs_Config, nullptr);
    EXPECT_EQ(QString::fromUtf8(s.Bytes()), QStringLiteral("<DOCUMENT><LARGURA>120</LARGURA></DOCUMENT>"));
}

TEST_F(Documentos, PerUserAndCommonRowsAreWrittenUpperCasedAndReadBack) {
    // The two names differ only in case and both land on FILTRO_CLIENTE: the per-user one under
    // the logged-in user 7, the common one under user 0.
    auto usuario = [&](rtl::TStream& s) { config->GravaConfiguracaoUsuario(QStringLiteral("Filtro_Cliente"), s); };
    auto comum = [&](rtl::TStream& s) { config->GravaConfiguracaoComum(QStringLiteral("filtro_cliente"), s); };
    const int antes = Linhas();
    Grava(comum, "<DOCUMENT><A>comum</A></DOCUMENT>");
    Grava(usuario, "<DOCUMENT><A>um</A></DOCUMENT>");
    Grava(usuario, "<DOCUMENT><A>dois</A></DOCUMENT>");  // the row is edited, not added again
    // Three writes give two new rows: one common, one for user 7. The second user write edits the
    // first.
    EXPECT_EQ(Linhas(), antes + 2);
    EXPECT_EQ(Linha("COUNT(*)", 7, "FILTRO_CLIENTE").AsInteger(), 1);
    EXPECT_EQ(Linha("COUNT(*)", 0, "FILTRO_CLIENTE").AsInteger(), 1);

    struct Caso {
        int usuario;
        const char* nome;
        bool viaProvider;
        const char* esperado;
    };
    // The name's case and the read path never change the result. User 3 has no row, so the read
    // gives empty text.
    for (const Caso& c : {Caso{7, "FILTRO_CLIENTE", true, "<DOCUMENT><A>dois</A></DOCUMENT>"},
                          Caso{7, "filtro_Cliente", false, "<DOCUMENT><A>dois</A></DOCUMENT>"},
                          Caso{0, "Filtro_Cliente", true, "<DOCUMENT><A>comum</A></DOCUMENT>"},
                          Caso{0, "filtro_cliente", false, "<DOCUMENT><A>comum</A></DOCUMENT>"},
                          Caso{3, "FILTRO_CLIENTE", true, ""}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.usuario).arg(QString::fromLatin1(c.nome)).arg(c.viaProvider).toStdString());
        EXPECT_EQ(Le(c.usuario, c.nome, c.viaProvider), QString::fromUtf8(c.esperado));
    }
    // The user and common readers pick the user themselves: 7 for the user reader, 0 for the
    // common one.
    rtl::TMemoryStream s;
    config->LeConfiguracaoUsuario(QStringLiteral("filtro_cliente"), s);
    EXPECT_EQ(QString::fromUtf8(s.Bytes()), QStringLiteral("<DOCUMENT><A>dois</A></DOCUMENT>"));
    rtl::TMemoryStream c;
    config->LeConfiguracaoComum(QStringLiteral("FILTRO_CLIENTE"), c);
    EXPECT_EQ(QString::fromUtf8(c.Bytes()), QStringLiteral("<DOCUMENT><A>comum</A></DOCUMENT>"));

    // Removing the user's row leaves the common row of the same name readable.
    config->ExcluiConfiguracaoUsuario(QStringLiteral("filtro_cliente"));
    EXPECT_EQ(Le(7, "FILTRO_CLIENTE"), QString());
    EXPECT_EQ(Le(0, "FILTRO_CLIENTE"), QStringLiteral("<DOCUMENT><A>comum</A></DOCUMENT>"));
    config->ExcluiConfiguracaoComum(QStringLiteral("Filtro_Cliente"));
    config->ExcluiConfiguracaoComum(QStringLiteral("Filtro_Cliente"));  // no row: nothing happens
    EXPECT_EQ(Linhas(), antes);
    // The whole round trip, including the second delete of a missing row, put up no message
    // dialog.
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());
}

TEST_F(Documentos, TheUsersDocumentWinsOverTheCommonOneOfTheSameName) {
    // The stand-in holds GRADE_PESSOAS for everyone (80) and for user 7 (120).
    config->CarregaDocumento(QStringLiteral("grade_pessoas"), UsuarioLogado);
    // UsuarioLogado is user 7 here, so the user's copy (120) wins over the common 80.
    EXPECT_EQ(config->GetValor(QStringLiteral("LARGURA")), Variant(QStringLiteral("120")));
    config->CarregaDocumento(QStringLiteral("GRADE_PESSOAS"), 0);
    EXPECT_EQ(config->GetValor(QStringLiteral("LARGURA")), Variant(QStringLiteral("80")));

    // Changing the user's copy leaves the common one alone.
    config->CarregaDocumento(QStringLiteral("GRADE_PESSOAS"), 7);
    // An integer is set but reads back as the text "200", because values are held as element text
    // in the XML.
    config->SetValor(QStringLiteral("LARGURA"), Variant(200));
    config->SalvaDocumentoUsuario();
    config->CarregaDocumento(QStringLiteral("GRADE_PESSOAS"), 0);
    EXPECT_EQ(config->GetValor(QStringLiteral("LARGURA")), Variant(QStringLiteral("80")));
    config->CarregaDocumento(QStringLiteral("GRADE_PESSOAS"), 7);
    EXPECT_EQ(config->GetValor(QStringLiteral("LARGURA")), Variant(QStringLiteral("200")));
}

// Values are set, replaced, emptied and removed in a document that starts out unstored, and
// accented text survives the save and reload.
TEST_F(Documentos, DocumentValuesAreSetRemovedAndSavedWithAccents) {
    const String acentos = QStringLiteral("Configuração de Ações — ç, ü, €");
    const String nome = QStringLiteral("Filtro_Orçamento");
    config->CarregaDocumento(nome, 7);
    // A name with no row loads as an empty DOCUMENT root, and GetValor then returns the default it
    // is given.
    EXPECT_EQ(config->Documento.documentElement().nodeName(), QStringLiteral("DOCUMENT"));
    EXPECT_EQ(config->GetValor(QStringLiteral("TITULO"), Variant(QStringLiteral("padrão"))), Variant(QStringLiteral("padrão")));
    config->SetValor(QStringLiteral("TITULO"), Variant(acentos));
    config->SetValor(QStringLiteral("DEFAULT"), Variant(QStringLiteral("ENTRADA_1")));
    // An empty value still creates its child, so three children are counted below. Reading it with
    // a default returns the default.
    config->SetValor(QStringLiteral("VAZIO"), Variant(QString()));
    config->SetValor(QStringLiteral("DEFAULT"), Variant(QStringLiteral("ENTRADA_2")));  // the same child again
    config->SalvaDocumento(7);

    // Loading another name drops what was held.
    config->CarregaDocumento(QStringLiteral("OUTRO"), 7);
    EXPECT_EQ(config->GetValor(QStringLiteral("TITULO"), Variant(QStringLiteral("x"))), Variant(QStringLiteral("x")));

    // Loading the lower-cased name finds the row saved under the mixed-case name.
    config->CarregaDocumento(nome.toLower(), 7);
    EXPECT_EQ(config->GetValor(QStringLiteral("TITULO")), Variant(acentos));
    EXPECT_EQ(config->GetValor(QStringLiteral("DEFAULT")), Variant(QStringLiteral("ENTRADA_2")));
    EXPECT_EQ(config->GetValor(QStringLiteral("VAZIO"), Variant(QStringLiteral("DEFAULT"))), Variant(QStringLiteral("DEFAULT")));
    // Three children: TITULO, DEFAULT and VAZIO. Setting DEFAULT a second time replaced its text
    // rather than adding another child.
    EXPECT_EQ(config->Documento.documentElement().childNodes().count(), 3);
    // RemoveValor drops the child. After the save and reload, TITULO falls back to its default
    // "-".
    config->RemoveValor(QStringLiteral("TITULO"));
    config->SalvaDocumento(7);
    config->CarregaDocumento(nome, 7);
    EXPECT_EQ(config->GetValor(QStringLiteral("TITULO"), Variant(QStringLiteral("-"))), Variant(QStringLiteral("-")));
    // Stored as UTF-8 under the upper-cased name.
    EXPECT_EQ(Linha("COUNT(*)", 7, "FILTRO_ORÇAMENTO").AsInteger(), 1);

    // A row written in Latin-1 by an older client reads with its accents.
    QByteArray latin1 = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><DOCUMENT><T>") +
                        QStringLiteral("Ação").toLatin1() + QByteArray("</T></DOCUMENT>");
    rtl::TMemoryStream s;
    s.WriteBytes(latin1);
    // The Latin-1 bytes go in raw through GravaConfiguracao for user 7. The loader follows the XML
    // encoding declaration, so "Ação" comes back intact.
    config->GravaConfiguracao(QStringLiteral("ANTIGO"), s, 7);
    config->CarregaDocumento(QStringLiteral("ANTIGO"), 7);
    EXPECT_EQ(config->GetValor(QStringLiteral("T")), Variant(QStringLiteral("Ação")));
}

// Before any CarregaDocumento, GetValor, SetValor and RemoveValor each raise error 13, which the
// Mensagens service renders as "Mensagem 13".
TEST_F(Documentos, WithoutDocumentOrBalancerConnection) {
    struct Caso {
        const char* operacao;
        std::function<void(TOxConfig&)> f;
    };
    const std::vector<Caso> casos{
        {"GetValor", [](TOxConfig& c) { c.GetValor(QStringLiteral("A"), Variant(1)); }},
        {"SetValor", [](TOxConfig& c) { c.SetValor(QStringLiteral("A"), Variant(1)); }},
        {"RemoveValor", [](TOxConfig& c) { c.RemoveValor(QStringLiteral("A")); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.operacao);
        EXPECT_EQ(MensagemDe([&] { c.f(*config); }), QStringLiteral("Mensagem 13"));
    }
    config->SalvaDocumento(7);  // nothing loaded: nothing written
    // No row was written for user 7 under an empty name.
    EXPECT_EQ(Linha("COUNT(*)", 7, "").AsInteger(), 0);

    config->CarregaDocumento(QStringLiteral("GRADE_PESSOAS"), 7);
    // With the balancer marked disconnected, GetValor returns null even when it is given a
    // default. SetValor and RemoveValor leave the loaded document unchanged, since LARGURA still
    // reads 120 after reconnecting.
    OxLoadBalance()->Connected = false;
    EXPECT_TRUE(config->GetValor(QStringLiteral("LARGURA"), Variant(QStringLiteral("1"))).IsNull());
    config->SetValor(QStringLiteral("LARGURA"), Variant(5));
    config->RemoveValor(QStringLiteral("LARGURA"));
    OxLoadBalance()->Connected = true;
    EXPECT_EQ(config->GetValor(QStringLiteral("LARGURA")), Variant(QStringLiteral("120")));
}

// Logged in as ORVEX, per-user writes, reads, saves and deletes all go to the common row (user 0),
// and user 7's row is never touched.
TEST_F(Documentos, TheUserOrvexAlwaysUsesTheCommonDocuments) {
    OxLoadBalance()->UserName = QStringLiteral("ORVEX");
    // Restores the user name when the test ends, including when an ASSERT returns early.
    struct Restaura {
        ~Restaura() { OxLoadBalance()->UserName = QStringLiteral("ANA"); }
    } restaura;
    const int antes = Linhas();
    Grava([&](rtl::TStream& s) { config->GravaConfiguracaoUsuario(QStringLiteral("grade_pessoas"), s); },
          "<DOCUMENT><LARGURA>90</LARGURA></DOCUMENT>");
    // The row count is unchanged because the common GRADE_PESSOAS row already existed and was
    // edited in place.
    EXPECT_EQ(Linhas(), antes);
    // The blob column is cast to text so its stored bytes can be compared as a string.
    EXPECT_EQ(Linha("CAST(CON_BL_CONFIG AS TEXT)", 0, "GRADE_PESSOAS").AsString(), QStringLiteral("<DOCUMENT><LARGURA>90</LARGURA></DOCUMENT>"));
    EXPECT_EQ(Linha("CAST(CON_BL_CONFIG AS TEXT)", 7, "GRADE_PESSOAS").AsString(), QStringLiteral("<DOCUMENT><LARGURA>120</LARGURA></DOCUMENT>"));

    // Even a read asked for user 7 returns the common document.
    EXPECT_EQ(Le(7, "GRADE_PESSOAS"), QStringLiteral("<DOCUMENT><LARGURA>90</LARGURA></DOCUMENT>"));
    config->CarregaDocumento(QStringLiteral("GRADE_PESSOAS"), 7);
    EXPECT_EQ(config->GetValor(QStringLiteral("LARGURA")), Variant(QStringLiteral("90")));
    config->SetValor(QStringLiteral("COR"), Variant(QStringLiteral("azul")));
    config->SalvaDocumentoUsuario();
    EXPECT_TRUE(Linha("CAST(CON_BL_CONFIG AS TEXT)", 0, "GRADE_PESSOAS").AsString().contains(QStringLiteral("azul")));

    // The user delete removes the common row, and user 7's own row stays.
    config->ExcluiConfiguracaoUsuario(QStringLiteral("GRADE_PESSOAS"));
    EXPECT_EQ(Linha("COUNT(*)", 0, "GRADE_PESSOAS").AsInteger(), 0);
    EXPECT_EQ(Linha("COUNT(*)", 7, "GRADE_PESSOAS").AsInteger(), 1);
}

// Two triggers make an insert named BLOQUEADO, and every delete, fail. With an interface the
// failure is shown as one dialog; without one it is raised as EOxError 17. Either way the dataset
// ends closed and the row count is unchanged.
TEST_F(Documentos, AFailedWriteOrDeleteIsShownOrRaisedAndLeavesNothingPending) {
    // The trigger matches only BLOQUEADO, while the write passes "Bloqueado". It fires because the
    // name is upper-cased before the insert.
    app.Provedores()->Executa(QStringLiteral(
        "CREATE TRIGGER OXGLO.SEM_GRAVAR BEFORE INSERT ON GLO_CONFIG WHEN NEW.CON_ST_NOME = 'BLOQUEADO' "
        "BEGIN SELECT RAISE(ABORT, 'ORA-20002: configuração bloqueada'); END"));
    app.Provedores()->Executa(QStringLiteral(
        "CREATE TRIGGER OXGLO.SEM_EXCLUIR BEFORE DELETE ON GLO_CONFIG "
        "BEGIN SELECT RAISE(ABORT, 'ORA-20003: exclusão proibida'); END"));
    struct Caso {
        const char* nome;
        bool semInterface;
        std::function<void(TOxConfig&)> f;
        const char* mensagem;
    };
    auto grava = [](TOxConfig& c) {
        rtl::TMemoryStream s;
        s.WriteBytes("<DOCUMENT/>");
        c.GravaConfiguracaoUsuario(QStringLiteral("Bloqueado"), s);
    };
    auto exclui = [](TOxConfig& c) { c.ExcluiConfiguracaoComum(QStringLiteral("grade_pessoas")); };
    // In the shown form the message is "Erro ao gravar/excluir a configuração " plus the name as
    // passed, then \r, then template 17 filled in. The raised form carries only the filled
    // template.
    const std::vector<Caso> casos{
        {"write shown", false, grava,
         "Erro ao gravar a configuração Bloqueado\rNão foi possível Inserir o registro de Cds_Config: ORA-20002: "
         "configuração bloqueada"},
        {"write raised", true, grava,
         "Não foi possível Inserir o registro de Cds_Config: ORA-20002: configuração bloqueada"},
        {"delete shown", false, exclui,
         "Erro ao excluir a configuração grade_pessoas\rNão foi possível Excluir o registro de Cds_Config: ORA-20003: "
         "exclusão proibida"},
        {"delete raised", true, exclui,
         "Não foi possível Excluir o registro de Cds_Config: ORA-20003: exclusão proibida"},
    };
    const int antes = Linhas();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared for each case, so the dialog count of 1 refers to this case alone.
        dialogos.dialogs.Messages.clear();
        ModoSemInterface = c.semInterface;
        if (c.semInterface) {
            try {
                c.f(*config);
                ADD_FAILURE() << "nothing raised";
            } catch (const EOxError& e) {
                EXPECT_EQ(e.NumeroErro, 17);
                EXPECT_EQ(e.Message, QString::fromUtf8(c.mensagem));
            }
            EXPECT_TRUE(dialogos.dialogs.Messages.empty());
        } else {
            c.f(*config);
            ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
            EXPECT_EQ(dialogos.dialogs.Messages[0].Text, QString::fromUtf8(c.mensagem));
        }
        ModoSemInterface = false;
        // After a failed write or delete, the dataset is not left open, so later reads start
        // clean.
        EXPECT_FALSE(config->Cds_Config->Active());
        EXPECT_EQ(Linhas(), antes);
    }
    // The store still works after the failures.
    EXPECT_EQ(Le(7, "GRADE_PESSOAS"), QStringLiteral("<DOCUMENT><LARGURA>120</LARGURA></DOCUMENT>"));
}

}  // namespace
