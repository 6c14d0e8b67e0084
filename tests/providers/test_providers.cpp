// Client datasets against the stand-in application server's SQLite providers:
// provider requests and releases, packets, metadata, apply with refused
// records, lookup commands and the padrão request; in process and over TCP.
#include "framework/services/cOxAppServer.h"
#include "framework/services/cUtilErros.h"
#include "standins/AppServerStandin.h"
#include "standins/ProvedoresStandin.h"
#include "tests/erros_servidor/ServidorFixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <sqlite3.h>
#include <set>

using data::TClientDataSet;
using data::TDataPacket;
using rtl::Variant;

namespace {

// Wraps a UTF-8 literal as a Variant string, so requests with accented text such as "PARANÁ" or
// "Não" keep their characters instead of going through Latin-1.
Variant Txt(const char* s) { return Variant(QString::fromUtf8(s)); }

// Message 17's template as the server keeps it; the others are not used here.
class Mensagens : public IServicoErros {
public:
    // Only number 17 gets a real template: %0 takes the operation ("Inserir", "Alterar",
    // "Excluir"), %1 the dataset's name and %2 the server's text, which is the shape the
    // refused-record test checks. Any other number comes back as "Erro N", e.g. 5 gives "Erro 5".
    rtl::String TextoMensagem(int Numero) override {
        if (Numero == 17) return QStringLiteral("Não foi possível %0 o registro de %1: %2");
        return QStringLiteral("Erro %1").arg(Numero);
    }
    // Returns 1 at once without showing anything, so an error that reaches the dialog never waits
    // for a user during a run.
    int MostraDialogoErro(const TDadosDialogoErro&) override { return 1; }
};

// What the request log shows of the provider traffic: opcodes and method names.
QStringList Trafego(const standins::CallLog& log) {
    // Builds the sequence the traffic checks compare against, e.g. {"9", "AS_GetRecords",
    // "AS_GetRecords", "AS_GetRecords", "10"} for an open, fetch-to-end and release. Entries
    // outside the IAppServer interface are skipped.
    QStringList out;
    for (const auto& c : log.Entries()) {
        if (!c.Metodo.startsWith(QLatin1String("IAppServer."))) continue;
        // "IAppServer." is 11 characters long, so this leaves the bare method name.
        const String m = c.Metodo.mid(11);
        if (m == QLatin1String("AS_DataRequest")) {
            const Variant d = c.Parametros[QStringLiteral("Data")].AsVariant();
            const String prov = c.Parametros[QStringLiteral("ProviderName")].AsVariant().AsString();
            // With no provider name the request is a server opcode and is listed by its number (9,
            // 10, 56…). Sent to a named provider, its first element is listed as text, such as a
            // lookup command's letter. The first element is read at LowBound so an array not based
            // at zero still works.
            out << (prov.isEmpty() ? QString::number(d[d.LowBound()].AsInteger()) : rtl::VarToStr(d[d.LowBound()]));
        } else {
            out << m;
        }
    }
    return out;
}

class Provedores : public ::testing::Test {
protected:
    // The error service is registered before any dataset runs, so message 17 is built from the
    // Mensagens template. The dataset's name is the "CDS_Cidade_" that appears as %1 in that
    // message.
    void SetUp() override {
        app.AtivaProvedores();
        SetServicoErros(&mensagens);
        cds.SetName(QStringLiteral("CDS_Cidade_"));
        cds.SetAppServer(&servidor);
    }
    // Unregisters the message service before the fixture's member goes away, so nothing is left
    // pointing at it.
    void TearDown() override { SetServicoErros(nullptr); }

    // [9, "PR_OXFASTSCRIPT_", owner, table (, sql)]: the provider's name.
    String Pede(const char* tabela, const char* sql = nullptr) {
        // Opcode 9 with the provider prefix, owner and table; the optional fifth element is the
        // SQL the provider runs, otherwise it reads the whole table.
        std::vector<Variant> v{Op(9), Txt("PR_OXFASTSCRIPT_"), Txt("OXGLO"), Txt(tabela)};
        if (sql) v.push_back(Txt(sql));
        // The request travels as a zero-based Variant array of four or five elements, copied one
        // by one from the vector.
        Variant pedido = Variant::CreateArray(0, static_cast<int>(v.size()) - 1);
        for (size_t i = 0; i < v.size(); ++i) pedido[static_cast<int>(i)] = v[i];
        // The empty provider name sends this to the server itself rather than to a provider; the
        // reply is the new provider's name.
        return servidor.AS_DataRequest(String(), pedido).AsString();
    }
    // Opcode 10 drops the provider on the server; releasing the same name twice is ignored, as the
    // released-provider test shows.
    void Libera(const String& nome) { servidor.AS_DataRequest(String(), Variant::Of({Op(10), Variant(nome)})); }
    // Ordered by code, so tests can rely on the cities coming back as 1, 2, 3.
    void AbreCidades() {
        cds.SetProviderName(Pede("GLO_CIDADE", "SELECT * FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"));
        cds.Open();
    }
    // Reads the database directly, bypassing the client dataset, to see what was really stored
    // after an apply.
    Variant Valor(const char* sql) { return app.Provedores()->Consulta(QString::fromUtf8(sql)); }
    // Sends a request to a named provider and decodes the reply as a data packet; the lookup
    // commands answer this way.
    TDataPacket Comando(const String& provedor, const Variant& dados) {
        return TDataPacket::FromVariant(servidor.AS_DataRequest(provedor, dados));
    }

    std::shared_ptr<standins::CallLog> log = std::make_shared<standins::CallLog>();
    standins::AppServerStandin app{QStringLiteral("app"), log};
    // Declared after app because members are built in declaration order and this channel takes
    // app's dispatcher at construction.
    TOxProvedorRemoto servidor{std::make_shared<remoting::LocalChannel>(app.GetDispatcher())};
    Mensagens mensagens;
    TClientDataSet cds;
};

TEST_F(Provedores, OpensFetchesInPacketsOfAHundredAndReleasesInOrder) {
    // No SQL given, so the provider reads all of GLO_PESSOA, which holds 250 rows.
    const String nome = Pede("GLO_PESSOA");
    EXPECT_TRUE(nome.startsWith(QLatin1String("PR_OXFASTSCRIPT_")));
    cds.SetProviderName(nome);
    // Open brings only the first packet, which is why RecordCount is 100 right after it.
    cds.PacketRecords = 100;
    cds.Open();
    EXPECT_EQ(cds.RecordCount(), 100);
    std::vector<int> codigos;
    // Walking to Eof pulls the rest on demand: 250 rows come as 100 + 100 + 50, three
    // AS_GetRecords in all.
    for (cds.First(); !cds.Eof(); cds.Next()) codigos.push_back(cds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger());
    cds.Close();
    // Released after Close, so the log ends with the opcode 10 that Trafego lists as "10".
    Libera(nome);

    // Every row once, in order: each packet goes on where the last stopped.
    ASSERT_EQ(codigos.size(), 250u);
    for (int i = 0; i < 250; ++i) EXPECT_EQ(codigos[static_cast<size_t>(i)], i + 1);
    EXPECT_EQ(Trafego(*log), (QStringList{"9", "AS_GetRecords", "AS_GetRecords", "AS_GetRecords", "10"}));
    const auto fetches = log->Of(QStringLiteral("IAppServer.AS_GetRecords"));
    // Only the first fetch asks for metadata and a reset of the cursor; the following ones just
    // continue, with options 0.
    const int opcoes[] = {data::grMetaData | data::grReset, 0, 0};
    for (size_t i = 0; i < fetches.size(); ++i) {
        // Every fetch, including the last one that returns 50 rows, asks for the packet size of
        // 100.
        EXPECT_EQ(fetches[i].Parametros[QStringLiteral("Count")].AsVariant().AsInteger(), 100);
        EXPECT_EQ(fetches[i].Parametros[QStringLiteral("Options")].AsVariant().AsInteger(), opcoes[i]);
    }
    // After opcode 10 the server no longer holds the name, so a stale client cannot reach it.
    EXPECT_FALSE(app.Provedores()->Provedores().contains(nome));
}

TEST_F(Provedores, AReleasedProviderIsNamedInTheFailure) {
    const String nome = Pede("GLO_UF");
    Libera(nome);
    Libera(nome);  // a second release is ignored
    // The dataset is given the name as if still valid; Open is what finds out it is gone.
    cds.SetProviderName(nome);
    try {
        cds.Open();
        FAIL() << "opened a released provider";
    } catch (const rtl::Exception& e) {
        // The client asks for a new provider when the text names the one it lost.
        EXPECT_TRUE(e.Message.toUpper().contains(QLatin1String("PR_OXFASTSCRIPT_"))) << e.Message.toStdString();
    }
}

// A provider serves the table it was made for: a registration that names
// another table is refused as from a client that does not hold it, and the
// provider goes on reading its own table. A server started again on the same
// file never hands out a name it gave before.
TEST_F(Provedores, AProviderKeepsItsTableAndItsNameIsNeverGivenTwice) {
    // Provider built for GLO_CIDADE without SQL, so it serves the whole city table.
    const String cidades = Pede("GLO_CIDADE");
    try {
        // Opcode 56 tries to re-register this provider on GLO_PESSOA; the reply is the same
        // "Provedor não encontrado" a client with an unknown name would get.
        servidor.AS_DataRequest(String(), Variant::Of({Op(56), Variant(cidades), Txt("OXGLO"), Txt("GLO_PESSOA"),
                                                       Txt("SELECT * FROM OXGLO.GLO_PESSOA")}));
        FAIL() << "a provider of GLO_CIDADE took GLO_PESSOA";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message.toStdString(), ("Provedor não encontrado: " + cidades).toStdString());
    }
    // The refused re-registration leaves the provider intact: it still reads its 3 cities,
    // Curitiba first.
    cds.SetProviderName(cidades);
    cds.Open();
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CID_ST_NOME"))->AsString(), QStringLiteral("Curitiba"));

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("p.db"));
    // Every name handed out across the three runs goes into one set; a repeat makes insert return
    // false.
    std::set<QString> dados;
    for (int inicio = 0; inicio < 3; ++inicio) {
        // Built inside the loop, so each run destroys the server and starts a new one on the same
        // file.
        standins::ProvedoresStandin p(arquivo);
        // More than a thousand in the last run.
        for (int i = 0; i < (inicio == 2 ? 1500 : 3); ++i) {
            const QString nome = p.Opcode(Variant::Of({Op(9), Txt("PR_OXFASTSCRIPT_"), Txt("OXGLO"), Txt("GLO_UF")})).AsString();
            EXPECT_TRUE(dados.insert(nome).second) << nome.toStdString() << " given twice";
        }
    }
    // 3 + 3 + 1500: a smaller set would mean some name was given twice.
    EXPECT_EQ(dados.size(), 1506u);
}

TEST_F(Provedores, PacketsCarryTheFieldMetadata) {
    // A named provider known to the server, opened without asking for one with opcode 9.
    cds.SetProviderName(QStringLiteral("RDM_PR_CONSULTA_PESSOA"));
    cds.PacketRecords = 10;
    cds.Open();
    // tamanho 0 means the size is not checked; each pair in atributos is a field attribute's name
    // and the value FindAttribute must return.
    struct Caso {
        const char* campo;
        data::TFieldType tipo;
        int tamanho;
        bool chave, obrigatorio;
        const char* rotulo;
        std::vector<std::pair<const char*, Variant>> atributos;
    };
    const Caso casos[] = {
        {"PES_IN_CODIGO", data::ftInteger, 0, true, true, "Código", {{"PrimaryKey", true}, {"ForeingKey", false}}},
        {"PES_ST_NOME", data::ftString, 80, false, true, "Nome", {{"Protegido", false}, {"Habilitado", true}}},
        {"PES_ST_CPF", data::ftString, 14, false, false, "CPF", {{"Protegido", true}}},
        {"CID_IN_CODIGO", data::ftInteger, 0, false, false, "Cidade",
         {{"ForeingKey", true}, {"TableSource", Txt("OXGLO.GLO_CIDADE")}}},
        {"PES_DT_CADASTRO", data::ftDateTime, 0, false, false, "PES_DT_CADASTRO", {}},
        {"PES_RE_LIMITE", data::ftFloat, 0, false, false, "Limite de crédito", {{"Habilitado", false}}},
        {"PES_CH_ATIVO", data::ftString, 1, false, false, "PES_CH_ATIVO", {{"Required", false}}},
        // A joined column is shown but never written.
        {"CID_ST_NOME", data::ftString, 60, false, false, "CID_ST_NOME", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        const data::TField* f = cds.FieldByName(QString::fromLatin1(c.campo));
        EXPECT_EQ(f->DataType(), c.tipo);
        // Integer, date and float fields carry 0 here, so their size is left unchecked.
        if (c.tamanho) { EXPECT_EQ(f->Size(), c.tamanho); }
        // The key comes over as the pfInKey provider flag, not as an attribute alone.
        EXPECT_EQ((f->ProviderFlags & data::pfInKey) != 0, c.chave);
        EXPECT_EQ(f->Required, c.obrigatorio);
        EXPECT_EQ(f->DisplayLabel(), QString::fromUtf8(c.rotulo));
        for (const auto& [nome, valor] : c.atributos) EXPECT_EQ(data::FindAttribute(f->Attributes, QString::fromLatin1(nome)), valor) << nome;
    }
    // The joined city name has pfInUpdate cleared, so an apply never writes it back to the person
    // table.
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CID_ST_NOME"))->ProviderFlags & data::pfInUpdate, 0u);
    cds.First();
    // The first person's values, checking that a date reads as a date and the join brings the city
    // name.
    EXPECT_EQ(cds.FieldByName(QStringLiteral("PES_DT_CADASTRO"))->Value(), Variant::FromDate(rtl::EncodeDate(2020, 1, 2)));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CID_ST_NOME"))->AsString(), QStringLiteral("Joinville"));
}

TEST_F(Provedores, InsertEditAndDeleteGoInOneCall) {
    // City 9 has nobody living in it, so deleting it is allowed, unlike city 3, which the foreign
    // key protects.
    app.Provedores()->Executa(QStringLiteral("INSERT INTO OXGLO.GLO_CIDADE VALUES (9, 'Sem uso', 'SP', NULL)"));
    AbreCidades();
    // Three changes are held in the dataset: an insert of city 4, an edit of city 2 and a delete
    // of city 9.
    cds.Append();
    cds.FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetAsInteger(4);
    cds.FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Londrina"));
    cds.FieldByName(QStringLiteral("UF_ST_SIGLA"))->SetAsString(QStringLiteral("PR"));
    cds.Post();
    ASSERT_TRUE(cds.Locate(QStringLiteral("CID_IN_CODIGO"), Variant(2)));
    cds.Edit();
    cds.FieldByName(QStringLiteral("CID_RE_ALIQUOTA"))->SetAsFloat(0.05);
    cds.Post();
    ASSERT_TRUE(cds.Locate(QStringLiteral("CID_IN_CODIGO"), Variant(9)));
    cds.Delete();
    // Cleared here so Trafego shows only what the apply sends.
    log->Clear();

    // A limit of 0 errors and none found; the three changes go in a single AS_ApplyUpdates and the
    // change log empties.
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(Trafego(*log), QStringList{"AS_ApplyUpdates"});
    EXPECT_EQ(Valor("SELECT CID_ST_NOME || '/' || UF_ST_SIGLA FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 4").AsString(),
              QStringLiteral("Londrina/PR"));
    EXPECT_DOUBLE_EQ(Valor("SELECT CID_RE_ALIQUOTA FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2").AsDouble(), 0.05);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 9").AsInteger(), 0);
}

// One refused record in a call of three: the other two are applied, the refusal
// comes back as message 17 with the operation and the server's text.
TEST_F(Provedores, ARefusedRecordComesBackAsError17WhileTheOthersApply) {
    // preparo, when set, is SQL run on the fresh server before the dataset opens; operacao and
    // texto are what the error message must hold.
    struct Caso {
        const char* nome;
        const char* preparo;  // makes the server refuse the record
        std::function<void(TClientDataSet&)> recusado;
        const char* operacao;
        const char* texto;
    };
    const Caso casos[] = {
        {"insert of a key that exists", nullptr,
         [](TClientDataSet& d) {
             d.Append();
             d.FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetAsInteger(1);
             d.FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Outra"));
             d.FieldByName(QStringLiteral("UF_ST_SIGLA"))->SetAsString(QStringLiteral("PR"));
             d.Post();
         },
         "Inserir", "UNIQUE constraint failed"},
        {"edit refused by a rule of the database",
         "CREATE TRIGGER OXGLO.REGRA BEFORE UPDATE OF CID_ST_NOME ON GLO_CIDADE WHEN NEW.CID_ST_NOME = '' "
         "BEGIN SELECT RAISE(ABORT, 'ORA-20001: Nome da cidade obrigatório'); END",
         [](TClientDataSet& d) {
             d.Locate(QStringLiteral("CID_IN_CODIGO"), Variant(2));
             d.Edit();
             d.FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QString());
             d.Post();
         },
         "Alterar", "ORA-20001: Nome da cidade obrigatório"},
        {"delete of a city people live in", nullptr,
         [](TClientDataSet& d) {
             d.Locate(QStringLiteral("CID_IN_CODIGO"), Variant(3));
             d.Delete();
         },
         "Excluir", "FOREIGN KEY constraint failed"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new server per case, so the changes and the trigger of one case do not reach the next.
        standins::AppServerStandin servidorNovo;
        servidorNovo.AtivaProvedores();
        if (c.preparo) servidorNovo.Provedores()->Executa(QString::fromUtf8(c.preparo));
        TOxProvedorRemoto as{std::make_shared<remoting::LocalChannel>(servidorNovo.GetDispatcher())};
        TClientDataSet d;
        d.SetName(QStringLiteral("CDS_Cidade_"));
        d.SetAppServer(&as);
        // With this handler the refusal is expected to surface from ApplyUpdates as the EOxError
        // caught below.
        d.OnReconcileError = ErroAtualizacao;
        d.SetProviderName(as.AS_DataRequest(String(), Variant::Of({Op(9), Txt("PR_OXFASTSCRIPT_"), Txt("OXGLO"), Txt("GLO_CIDADE")})).AsString());
        d.Open();
        // The first of three changes, an edit of city 1 that the server accepts.
        d.Locate(QStringLiteral("CID_IN_CODIGO"), Variant(1));
        d.Edit();
        d.FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Curitiba (PR)"));
        d.Post();
        // The second change, the one this case makes the server refuse.
        c.recusado(d);
        // The third change, a new city 5, placed after the refused one so the apply must carry on
        // past it.
        d.Append();
        d.FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetAsInteger(5);
        d.FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Blumenau"));
        d.FieldByName(QStringLiteral("UF_ST_SIGLA"))->SetAsString(QStringLiteral("SC"));
        d.Post();

        try {
            // A limit of -1 sets no bound on errors, so the good records are applied in spite of
            // the refusal.
            d.ApplyUpdates(-1);
            // ADD_FAILURE rather than FAIL, so the checks on the database below still run when
            // nothing is thrown.
            ADD_FAILURE() << "no error for the refused record";
        } catch (const EOxError& e) {
            EXPECT_EQ(e.NumeroErro, 17);
            // The template filled with the operation as %0 and the dataset's name as %1; e.g. "Não
            // foi possível Inserir o registro de CDS_Cidade_: ".
            EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Não foi possível %1 o registro de CDS_Cidade_: ")
                                                 .arg(QString::fromLatin1(c.operacao))))
                << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.texto))) << e.Message.toStdString();
        }
        auto valor = [&](const char* sql) { return servidorNovo.Provedores()->Consulta(QString::fromUtf8(sql)); };
        EXPECT_EQ(valor("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 1").AsString(), QStringLiteral("Curitiba (PR)"));
        EXPECT_EQ(valor("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 5").AsString(), QStringLiteral("Blumenau"));
        EXPECT_EQ(d.ChangeCount(), 1);  // the refused record stays for the user
        // Three cities plus Blumenau: the duplicate insert adds nothing, the blank name is not
        // written and city 3 stays.
        EXPECT_EQ(valor("SELECT COUNT(*) FROM OXGLO.GLO_CIDADE").AsInteger(), 4);
    }
}

TEST_F(Provedores, MoreErrorsThanAllowedApplyNothing) {
    AbreCidades();
    // Two changes: an edit that would succeed alone and a delete the foreign key refuses.
    cds.Locate(QStringLiteral("CID_IN_CODIGO"), Variant(1));
    cds.Edit();
    cds.FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Curitiba (PR)"));
    cds.Post();
    cds.Locate(QStringLiteral("CID_IN_CODIGO"), Variant(3));
    cds.Delete();  // refused: people live there
    // The limit is 0 errors and one occurs, so the call returns 1 and the edit is not kept either.
    EXPECT_EQ(cds.ApplyUpdates(0), 1);
    EXPECT_EQ(Valor("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 1").AsString(), QStringLiteral("Curitiba"));
    // Both changes stay in the dataset, ready for another apply.
    EXPECT_EQ(cds.ChangeCount(), 2);
}

TEST_F(Provedores, AnEditOfARowChangedMeanwhileIsRefusedWithTheServersValues) {
    AbreCidades();
    // The row is changed behind the client's back after its fetch, so the client's original value
    // no longer matches.
    app.Provedores()->Executa(QStringLiteral("UPDATE OXGLO.GLO_CIDADE SET CID_ST_NOME = 'Joinville SC' WHERE CID_IN_CODIGO = 2"));
    cds.Locate(QStringLiteral("CID_IN_CODIGO"), Variant(2));
    cds.Edit();
    cds.FieldByName(QStringLiteral("CID_ST_NOME"))->SetAsString(QStringLiteral("Joinville (SC)"));
    cds.Post();
    Variant atual;
    String texto;
    // Records what the handler sees: the message and CurValue, the value the server now holds;
    // raCancel then drops the edit from the dataset.
    cds.OnReconcileError = [&](TClientDataSet* d, data::EReconcileError& e, data::TUpdateKind, data::TReconcileAction& a) {
        texto = e.Message;
        atual = d->FieldByName(QStringLiteral("CID_ST_NOME"))->CurValue();
        a = data::raCancel;
    };
    // One error, the stale edit, and the server row keeps the other user's value.
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(texto, QString::fromUtf8("Registro não encontrado ou alterado por outro usuário"));
    EXPECT_EQ(atual, Variant(QStringLiteral("Joinville SC")));
    EXPECT_EQ(Valor("SELECT CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2").AsString(), QStringLiteral("Joinville SC"));
}

TEST_F(Provedores, ConfigurationDocumentsAreReadAndWritten) {
    // This provider reads configuration documents by group code and document name given as
    // parameters.
    cds.SetProviderName(QStringLiteral("Pr_Config_"));
    // Closes, replaces the two parameters and reopens, so each call reads one user's document
    // afresh.
    auto abre = [&](int usuario, const char* nome) {
        cds.Close();
        cds.Params().Clear();
        cds.Params().CreateParam(data::ftInteger, QStringLiteral("GRU_IN_CODIGO"), data::ptInput).SetAsInteger(usuario);
        cds.Params().CreateParam(data::ftString, QStringLiteral("CON_ST_NOME"), data::ptInput).SetAsString(QString::fromLatin1(nome));
        cds.Open();
    };
    abre(7, "GRADE_PESSOAS");
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CON_BL_CONFIG"))->AsString(), QStringLiteral("<DOCUMENT><LARGURA>120</LARGURA></DOCUMENT>"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CON_ST_NOME"))->DisplayLabel(), QStringLiteral("Documento"));

    // An existing document changed, and a new one for another user.
    cds.Edit();
    cds.FieldByName(QStringLiteral("CON_BL_CONFIG"))->SetAsString(QStringLiteral("<DOCUMENT><LARGURA>150</LARGURA></DOCUMENT>"));
    cds.Post();
    // Edit of user 7's document, applied with no errors.
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    abre(3, "GRADE_PESSOAS");
    // User 3 has no document yet, so the next Post is an insert.
    EXPECT_EQ(cds.RecordCount(), 0);
    cds.Append();
    cds.FieldByName(QStringLiteral("GRU_IN_CODIGO"))->SetAsInteger(3);
    cds.FieldByName(QStringLiteral("CON_ST_NOME"))->SetAsString(QStringLiteral("GRADE_PESSOAS"));
    cds.FieldByName(QStringLiteral("CON_BL_CONFIG"))->SetAsString(QStringLiteral("<DOCUMENT><COR>azul</COR></DOCUMENT>"));
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(0), 0);

    abre(7, "GRADE_PESSOAS");
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CON_BL_CONFIG"))->AsString(), QStringLiteral("<DOCUMENT><LARGURA>150</LARGURA></DOCUMENT>"));
    abre(3, "GRADE_PESSOAS");
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CON_BL_CONFIG"))->AsString(), QStringLiteral("<DOCUMENT><COR>azul</COR></DOCUMENT>"));
    // User 0's document is untouched by either apply.
    abre(0, "GRADE_PESSOAS");
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CON_BL_CONFIG"))->AsString(), QStringLiteral("<DOCUMENT><LARGURA>80</LARGURA></DOCUMENT>"));
    // Three documents: users 7 and 3 from this test plus user 0's.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM OXGLO.GLO_CONFIG").AsInteger(), 3);
}

TEST_F(Provedores, NamedProviderRequestAndCommandRegistration) {
    // Opcode 9 with only a provider name returns an array of the name and its SQL instead of a new
    // name.
    const Variant r = servidor.AS_DataRequest(String(), Variant::Of({Op(9), Txt("RDM_PR_CONSULTA_PESSOA")}));
    ASSERT_TRUE(r.IsArray());
    EXPECT_EQ(r[0].AsString(), QStringLiteral("RDM_PR_CONSULTA_PESSOA"));
    EXPECT_TRUE(r[1].AsString().startsWith(QLatin1String("SELECT P.*")));
    // An unknown named provider raises instead of returning an empty reply.
    EXPECT_THROW(servidor.AS_DataRequest(String(), Variant::Of({Op(9), Txt("RDM_PR_NAO_EXISTE")})), rtl::Exception);

    // [56, provider, owner, table, command]: later fetches run the command.
    const String nome = Pede("GLO_PESSOA");
    // Same table as the provider was made for, so the new command is taken and later fetches run
    // it.
    servidor.AS_DataRequest(String(), Variant::Of({Op(56), Variant(nome), Txt("OXGLO"), Txt("GLO_PESSOA"),
                                                   Txt("SELECT * FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO <= 5")}));
    cds.SetProviderName(nome);
    cds.Open();
    // Only codes 1 to 5 pass the registered command's filter.
    EXPECT_EQ(cds.RecordCount(), 5);
}

TEST_F(Provedores, ExecuteRunsTheCommandWithParameters) {
    cds.SetProviderName(Pede("GLO_UF"));
    // Execute runs CommandText with the dataset's parameters through the provider, bound by name.
    cds.CommandText = QStringLiteral("UPDATE OXGLO.GLO_UF SET UF_ST_NOME = :NOME WHERE UF_ST_SIGLA = :UF");
    // A non-ASCII value, checked to arrive unchanged.
    cds.Params().CreateParam(data::ftString, QStringLiteral("NOME"), data::ptInput).SetAsString(QStringLiteral("PARANÁ"));
    cds.Params().CreateParam(data::ftString, QStringLiteral("UF"), data::ptInput).SetAsString(QStringLiteral("PR"));
    cds.Execute();
    EXPECT_EQ(Valor("SELECT UF_ST_NOME FROM OXGLO.GLO_UF WHERE UF_ST_SIGLA = 'PR'").AsString(), QStringLiteral("PARANÁ"));
}

// A date column stored as text travels as the date-time SQLite reads in it
// (days since 1899-12-30), its time to the millisecond in whatever form
// SQLite reads it, a time alone as julianday reads it; the empty text travels
// as no date. A text SQLite reads no date in, a day the calendar does not
// have and "now" fail the fetch naming the column and the row.
TEST_F(Provedores, DateTextsTravelAsTheDaysSQLiteCountsOrFailTheFetch) {
    // lidoComo null means the fetch must fail; an empty lidoComo means the value comes back Null.
    struct Caso {
        const char* guardado;
        const char* lidoComo;  // what SQLite's julianday reads; null: no date, "" for the empty text
    };
    const Caso casos[] = {
        {"2024-02-29 13:45:10", "2024-02-29 13:45:10"}, {"2000-02-29 23:59:59", "2000-02-29 23:59:59"},
        {"1900-02-28", "1900-02-28"}, {"1899-12-30", "1899-12-30"}, {"1899-12-29 12:00:00", "1899-12-29 12:00:00"},
        {"0001-01-01", "0001-01-01"}, {"9999-12-31 00:00:01", "9999-12-31 00:00:01"}, {"1600-03-01", "1600-03-01"},
        {"1800-06-01 10:00:00", "1800-06-01 10:00:00"}, {"1899-12-29 12:00:00.500", "1899-12-29 12:00:00.500"},
        {"0001-01-01 00:00:00.001", "0001-01-01 00:00:00.001"}, {"1900-01-01 06:00", "1900-01-01 06:00"},
        {"2024-01-01T10:20:30", "2024-01-01T10:20:30"}, {"2024-01-01 24:00:00", "2024-01-01 24:00:00"},
        {"2024-01-01 10:20", "2024-01-01 10:20"}, {"2020-01-01 10:00:00.500", "2020-01-01 10:00:00.500"},
        {"2020-01-01 10:00:00.123456", "2020-01-01 10:00:00.123456"}, {"2020-01-01T23:59:59.9999", "2020-01-01T23:59:59.9999"},
        {"2020-01-01 10:00:00 -03:00", "2020-01-01 10:00:00 -03:00"}, {"2020-01-01 10:00:00 ", "2020-01-01 10:00:00 "},
        {"10:20:30", "10:20:30"}, {"", ""},
        {"2020-01-01 10:00:00 fim", nullptr}, {"2020-01-01 1:00", nullptr},
        {"1900-02-29", nullptr}, {"2023-02-29", nullptr}, {"2023-04-31", nullptr}, {"2023-13-01", nullptr},
        {"2023-00-10", nullptr}, {"0000-01-01", nullptr}, {"2024-1-01", nullptr}, {"2024-01-0a", nullptr},
        {"Março", nullptr}, {"now", nullptr}, {" ", nullptr},
    };
    // The column is declared DATE but each value is stored as the literal text of its case.
    app.Provedores()->Executa(QStringLiteral("CREATE TABLE main.DATAS (N INTEGER, D DATE)"));
    int n = 0;
    // N numbers the rows in case order, so each case is fetched alone and is always row 1 of its
    // packet.
    for (const Caso& c : casos)
        app.Provedores()->Executa(QStringLiteral("INSERT INTO main.DATAS VALUES (%1, '%2')").arg(n++).arg(QString::fromUtf8(c.guardado)));
    n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardado);
        const QString sql = QStringLiteral("SELECT D FROM main.DATAS WHERE N = %1").arg(n++);
        // Texts that must fail: the error names column D and row 1 and quotes the stored text.
        if (!c.lidoComo) {
            QString erro;
            try {
                app.Provedores()->Pacote(sql);
            } catch (const rtl::Exception& e) {
                erro = e.Message;
            }
            EXPECT_EQ(erro, QStringLiteral("Coluna D, linha 1: o valor '%1' não se lê como data entre os anos 1 e 9999")
                                .arg(QString::fromUtf8(c.guardado)));
            continue;
        }
        const TDataPacket p = TDataPacket::FromVariant(app.Provedores()->Pacote(sql));
        ASSERT_EQ(p.Rows.size(), 1u);
        const Variant& v = p.Rows[0].Values[0];
        // The empty text is the one case that arrives as Null instead of a date.
        if (!*c.lidoComo) {
            EXPECT_TRUE(v.IsNull());
            continue;
        }
        ASSERT_EQ(v.VarType(), rtl::varDate);
        // Before 1899-12-30 the time counts away from zero: 1899-12-29 06:00 is -1.25.
        const double dias = Valor(QStringLiteral("SELECT julianday(date('%1')) - julianday('1899-12-30')")
                                      .arg(QString::fromUtf8(c.lidoComo)).toUtf8().constData()).AsDouble();
        // The time of day as a fraction of a day; for 1900-01-01 06:00 that is 0.25, so the
        // expected value is 2 + 0.25 = 2.25.
        const double hora = Valor(QStringLiteral("SELECT julianday('%1') - julianday(date('%1'))")
                                      .arg(QString::fromUtf8(c.lidoComo)).toUtf8().constData()).AsDouble();
        // For 1899-12-29 12:00:00 dias is -1 and hora 0.5, so the expected value is -1 - 0.5 =
        // -1.5.
        EXPECT_NEAR(v.AsDouble(), dias < 0 ? dias - hora : dias + hora, 1e-9);
    }
}

// A single-value query of a date column, on rows sqlite3 wrote into the
// server's file, reads the value as a fetch of the same row does: a text
// SQLite reads a date in as that date (days from 1899-12-30, as julianday
// counts them), the empty text as no date, and a text that is no date, a day
// the calendar lacks or "now" fails naming the column and the row, with the
// fetch's own words, instead of coming back as the stored text.
TEST_F(Provedores, ASingleValueQueryReadsADateColumnAsTheFetchDoes) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("consulta.db"));
    // The server opens the file first; sqlite3 then writes the rows into that same file from
    // outside.
    standins::ProvedoresStandin pv(arquivo);
    const char* const guardados[] = {"2024-02-29 13:45:10", "1800-06-01 10:00", "", "abc", "2023-02-30", "now"};
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(arquivo.toUtf8().constData(), &db), SQLITE_OK);
    QString sql = QStringLiteral("CREATE TABLE DATAS (N INTEGER, D DATE);");
    for (int i = 0; i < int(std::size(guardados)); ++i)
        sql += QStringLiteral("INSERT INTO DATAS VALUES (%1, '%2');").arg(i).arg(QLatin1String(guardados[i]));
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < int(std::size(guardados)); ++i) {
        const QString guardado = QLatin1String(guardados[i]);
        SCOPED_TRACE(guardado.toStdString());
        // What sqlite3 reads: days from 1899-12-30, or NULL for no date.
        sqlite3_stmt* st = nullptr;
        // The reference value comes from sqlite3 itself: days from the base day as one continuous
        // number, NULL when it reads no date.
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT julianday(D) - julianday('1899-12-30') FROM DATAS WHERE N = ?1", -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int(st, 1, i);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        // "now" and "2023-02-30" are treated as no date whatever sqlite3 returns for them,
        // matching the refusal the server gives.
        const bool data = sqlite3_column_type(st, 0) != SQLITE_NULL && guardado != QLatin1String("now") &&
                          guardado != QLatin1String("2023-02-30");
        // Read before finalize; used only when the row holds a date.
        const double dias = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        Variant v;
        QString erro;
        try {
            // The single-value query through the server; a failure leaves v unset and keeps the
            // message for the checks below.
            v = pv.Consulta(QStringLiteral("SELECT D FROM main.DATAS WHERE N = %1").arg(i));
        } catch (const rtl::Exception& e) {
            erro = e.Message;
        }
        if (guardado.isEmpty()) {
            EXPECT_TRUE(v.IsNull());
        } else if (data) {
            ASSERT_EQ(v.VarType(), rtl::varDate) << erro.toStdString();
            // sqlite3 counts on through the day; the date-time's whole part is
            // the day and its fraction the time, away from zero before 1899-12-30.
            const double dia = std::floor(dias), hora = dias - dia;
            EXPECT_NEAR(v.AsDouble(), dia < 0 ? dia - hora : dia + hora, 1e-8);
        } else {
            EXPECT_EQ(erro.toStdString(),
                      QStringLiteral("Coluna D, linha 1: o valor '%1' não se lê como data entre os anos 1 e 9999").arg(guardado).toStdString());
        }
    }
    // Closed at the end, so the file stays open for every case in the loop.
    sqlite3_close(db);
}

// A time before 1899-12-30 reads, shows after Post, is written back and reads
// again as it was typed.
TEST_F(Provedores, ATimeBeforeTheBaseDayKeepsItsHourThroughPostApplyAndReopen) {
    // Row 1 lies before the base day and carries half a second; row 2 lies after it.
    app.Provedores()->Executa(QStringLiteral("CREATE TABLE OXGLO.T_DATAS (ID NUMBER(9) PRIMARY KEY, D DATE); "
                                             "INSERT INTO OXGLO.T_DATAS VALUES (1, '1899-12-29 12:00:00.500'), (2, '1900-01-01 06:00:00')"));
    cds.SetProviderName(Pede("T_DATAS", "SELECT * FROM OXGLO.T_DATAS ORDER BY ID"));
    cds.Open();
    // Formats every row's D to the millisecond, so a time off by any fraction of a day shows in
    // the text.
    const auto texto = [this] {
        QStringList r;
        for (cds.First(); !cds.Eof(); cds.Next())
            r << rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), cds.FieldByName(QStringLiteral("D"))->AsDateTime());
        return r;
    };
    EXPECT_EQ(texto(), (QStringList{"1899-12-29 12:00:00.500", "1900-01-01 06:00:00.000"}));
    ASSERT_TRUE(cds.Locate(QStringLiteral("ID"), Variant(1)));
    cds.Edit();
    // The date is typed in the current short date format, so SetAsString parses it under the same
    // settings that format it.
    cds.FieldByName(QStringLiteral("D"))->SetAsString(
        rtl::FormatDateTime(rtl::FormatSettings().ShortDateFormat, rtl::EncodeDate(1800, 6, 1)) + QStringLiteral(" 10:00:00"));
    cds.Post();
    EXPECT_EQ(texto(), (QStringList{"1800-06-01 10:00:00.000", "1900-01-01 06:00:00.000"}));
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    // Compares the stored text itself, not a value parsed back from it.
    EXPECT_EQ(Valor("SELECT D = '1800-06-01 10:00:00' FROM OXGLO.T_DATAS WHERE ID = 1").AsInteger(), 1);  // the stored text
    cds.Close();
    // Reopening reads the written text back through the fetch, ending the round trip.
    cds.Open();
    EXPECT_EQ(texto(), (QStringList{"1800-06-01 10:00:00.000", "1900-01-01 06:00:00.000"}));
}

// A value its field cannot hold as it is is never read as another: a text or
// a fraction in a whole-number field, bytes in a text field, a number of days
// outside years 1 to 9999 in a date field. The fetch that reaches it fails
// naming the column and the row; the rows before it read as stored, and a
// column without a declared type keeps the type of its first value in every
// packet. Packets of 100 and of 1.
TEST_F(Provedores, AValueItsFieldCannotHoldFailsNamingItsColumnAndRow) {
    // V has no declared type, so each of its values keeps the SQLite type it was inserted with; N
    // is declared whole-number and gets 2.0 and 2.5.
    app.Provedores()->Executa(QStringLiteral(
        "CREATE TABLE OXGLO.T_MISTA (ID NUMBER(9), V, D TIMESTAMP, N NUMBER(9)); INSERT INTO OXGLO.T_MISTA VALUES "
        "(1, NULL, '2020-01-01', 1), (2, 5, 20200101, 2.0), (3, 'texto', 2958466, 2.5), (4, 2.5, -693594, 'x'), "
        "(5, X'00AB', NULL, NULL)"));
    const struct {
        const char *nome, *sql, *erro;
        // The rows that must read before the failing one, as "ID|value".
        QStringList antes;  // what the rows before it read as
    } casos[] = {
        {"untyped, whole number first", "SELECT ID, V FROM OXGLO.T_MISTA ORDER BY ID",
         "Coluna V, linha 3: o valor 'texto' não se lê como número inteiro", {"1|<null>", "2|5"}},
        {"untyped, text first", "SELECT ID, V FROM OXGLO.T_MISTA WHERE ID >= 3 ORDER BY ID",
         "Coluna V, linha 3: o valor binário de 2 bytes não se lê como texto", {"3|texto", "4|2.5"}},
        {"untyped, fraction first", "SELECT ID, CASE WHEN ID % 2 = 0 THEN 'par' ELSE ID * 1.5 END AS V FROM OXGLO.T_MISTA ORDER BY ID",
         "Coluna V, linha 2: o valor 'par' não se lê como número", {"1|1.5"}},
        {"date", "SELECT ID, D FROM OXGLO.T_MISTA ORDER BY ID",
         "Coluna D, linha 2: o valor '20200101' não se lê como data entre os anos 1 e 9999", {"1|43831"}},  // 2020-01-01
        {"date after the last day", "SELECT ID, D FROM OXGLO.T_MISTA WHERE ID >= 3 ORDER BY ID",
         "Coluna D, linha 1: o valor '2958466' não se lê como data entre os anos 1 e 9999", {}},
        {"date before the first", "SELECT ID, D FROM OXGLO.T_MISTA WHERE ID >= 4 ORDER BY ID",
         "Coluna D, linha 1: o valor '-693594' não se lê como data entre os anos 1 e 9999", {}},
        {"declared whole number", "SELECT ID, N FROM OXGLO.T_MISTA ORDER BY ID",
         "Coluna N, linha 3: o valor '2.5' não se lê como número inteiro", {"1|1", "2|2"}},
    };
    for (const auto& c : casos)
        for (const int pacote : {100, 1}) {
            SCOPED_TRACE(QStringLiteral("%1, packets of %2").arg(QLatin1String(c.nome)).arg(pacote).toStdString());
            TClientDataSet ds;
            ds.SetAppServer(&servidor);
            // A fresh provider per case and packet size, so a failure in one leaves nothing behind
            // for the next.
            ds.SetProviderName(Pede("T_MISTA", c.sql));
            ds.PacketRecords = pacote;
            QStringList lidas;
            QString erro;
            try {
                // Any fetch may throw, the one Open makes or one a later Next makes, and the try
                // covers both.
                for (ds.Open(); !ds.Eof(); ds.Next()) {
                    data::TField* f = ds.Fields()[1];
                    lidas << ds.Fields()[0]->AsString() + QLatin1Char('|') +
                                 (f->IsNull() ? QStringLiteral("<null>")
                                  : f->DataType() == data::ftDateTime ? QString::number(f->AsDateTime(), 'g', 15)
                                                                       : f->AsString());
                }
            } catch (const rtl::Exception& e) {
                erro = e.Message;
            }
            EXPECT_EQ(erro.toStdString(), c.erro);
            // With packets of 100 the first packet holds the row: nothing is read.
            EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(),
                      (pacote == 1 ? c.antes : QStringList()).join(QLatin1Char(',')).toStdString());
        }
}

TEST_F(Provedores, LookupCommands) {
    const String cidades = Pede("GLO_CIDADE");
    const String config = QStringLiteral("Pr_Config_");
    // Null parameters: the city provider takes none.
    const Variant semParams = Variant::Null();
    // Name and value pairs the configuration provider needs before it can run a command.
    const Variant paramsConfig = Variant::Of({Variant::Of({Txt("GRU_IN_CODIGO"), Variant(7)}),
                                              Variant::Of({Txt("CON_ST_NOME"), Txt("GRADE_PESSOAS")})});
    struct Caso {
        const char* nome;
        // The provider the command goes to: the city one made here or the named configuration one.
        String provedor;
        Variant pedido;
        const char* campo;  // of the first row
        // Unassigned marks a case that must return no row.
        Variant esperado;   // Unassigned: no row
    };
    // E answers EXISTE 1 or 0; P searches each ';'-separated field for the text, so "curi" finds
    // Curitiba; L looks up by key values; M gives the maximum; S takes the next value of a
    // sequence named with or without its owner, 4 then 5.
    const Caso casos[] = {
        {"E, value exists", cidades, Variant::Of({Txt("E"), semParams, Txt("UF_ST_SIGLA"), Txt("SC"), Txt("CID_IN_CODIGO")}), "EXISTE", Variant(1)},
        {"E, value missing", cidades, Variant::Of({Txt("E"), semParams, Txt("UF_ST_SIGLA"), Txt("RS"), Txt("CID_IN_CODIGO")}), "EXISTE", Variant(0)},
        {"P, first field", cidades, Variant::Of({Txt("P"), semParams, Txt("CID_ST_NOME;CID_IN_CODIGO"), Txt("Joinville")}), "CID_IN_CODIGO", Variant(2)},
        {"P, second field", cidades, Variant::Of({Txt("P"), semParams, Txt("CID_ST_NOME;CID_IN_CODIGO"), Txt("3")}), "CID_ST_NOME", Txt("Campinas")},
        {"P, prefix", cidades, Variant::Of({Txt("P"), semParams, Txt("CID_ST_NOME"), Txt("curi")}), "CID_IN_CODIGO", Variant(1)},
        {"P, nothing", cidades, Variant::Of({Txt("P"), semParams, Txt("CID_ST_NOME"), Txt("Xique")}), "CID_IN_CODIGO", Variant()},
        {"L, one key", cidades, Variant::Of({Txt("L"), semParams, Txt("CID_IN_CODIGO"), Variant(3)}), "CID_ST_NOME", Txt("Campinas")},
        {"L, two keys", config,
         Variant::Of({Txt("L"), paramsConfig, Txt("GRU_IN_CODIGO;CON_ST_NOME"), Variant::Of({Variant(7), Txt("GRADE_PESSOAS")})}),
         "CON_BL_CONFIG", Txt("<DOCUMENT><LARGURA>120</LARGURA></DOCUMENT>")},
        {"M", cidades, Variant::Of({Txt("M"), semParams, Txt("CID_IN_CODIGO"), Txt("")}), "MAXIMO", Variant(3)},
        {"S", cidades, Variant::Of({Txt("S"), Txt("OXGLO.SEQ_GLO_CIDADE"), Txt("")}), "NEXTVAL", Variant(4)},
        {"S again", cidades, Variant::Of({Txt("S"), Txt("SEQ_GLO_CIDADE"), Txt("")}), "NEXTVAL", Variant(5)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TDataPacket p = Comando(c.provedor, c.pedido);
        // IsEmpty singles out the Unassigned marker from a real 0.
        if (c.esperado.IsEmpty()) {
            EXPECT_TRUE(p.Rows.empty());
            EXPECT_GE(p.FieldIndex(QString::fromLatin1(c.campo)), 0);  // the fields still come
            continue;
        }
        ASSERT_FALSE(p.Rows.empty());
        const int k = p.FieldIndex(QString::fromLatin1(c.campo));
        ASSERT_GE(k, 0);
        EXPECT_EQ(p.Rows[0].Values[static_cast<size_t>(k)], c.esperado);
    }
    // The maximum of an empty table is Null: the next key is then 1.
    app.Provedores()->Executa(QStringLiteral("DELETE FROM OXGLO.GLO_CONFIG"));
    // The configuration table was emptied just above, so the maximum comes back as one row holding
    // Null.
    const TDataPacket vazio = Comando(config, Variant::Of({Txt("M"), paramsConfig, Txt("GRU_IN_CODIGO"), Txt("")}));
    ASSERT_EQ(vazio.Rows.size(), 1u);
    EXPECT_TRUE(vazio.Rows[0].Values[0].IsNull());
    // An unknown sequence raises instead of returning a value.
    EXPECT_THROW(Comando(cidades, Variant::Of({Txt("S"), Txt("SEQ_NAO_EXISTE"), Txt("")})), rtl::Exception);
    // A field list carrying more SQL is refused rather than run.
    EXPECT_THROW(Comando(cidades, Variant::Of({Txt("E"), semParams, Txt("X; DROP TABLE Y"), Txt("1"), Txt("")})), rtl::Exception);
}

TEST_F(Provedores, DefaultValuesByOpcode1) {
    struct Caso {
        const char* filial;
        int tabela;
        const char* texto;
        rtl::TDateTime data;
        int padrao;
        double numero;
    };
    const Caso casos[] = {
        {"01", 60, "0", rtl::EncodeDate(2023, 6, 1), 3, 0},
        {"01", 60, "0", rtl::EncodeDate(2024, 2, 1), 4, 12},
        {"01", 53, "CONTABIL", rtl::EncodeDate(2024, 2, 1), 7, 0},
        {"01", 60, "0", rtl::EncodeDate(2019, 12, 31), 0, 0},  // before any padrão
        {"02", 60, "0", rtl::EncodeDate(2024, 2, 1), 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        // Opcode 1 takes branch, table, text, date and a flag, and answers an array of the padrão
        // number and a numeric value.
        const Variant r = servidor.AS_DataRequest(
            String(), Variant::Of({Op(1), Txt(c.filial), Variant(c.tabela), Txt(c.texto), Variant::FromDate(c.data), Variant(true)}));
        ASSERT_TRUE(r.IsArray());
        // 0 for a date before any padrão and for branch "02", which has none for this table.
        EXPECT_EQ(r[0].AsInteger(), c.padrao);
        EXPECT_DOUBLE_EQ(r[1].AsDouble(), c.numero);
    }
}

// A server over files reads each page of them through the memory its
// fetches read them from, every byte of both files, grown ones too.
TEST(ProvedoresArquivo, EveryPageOfTheFilesIsReadWhereTheFetchesReadIt) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString banco = pasta.filePath(QStringLiteral("provedores.db"));
    standins::ProvedoresStandin p(banco);
    // Adds the codes 1000 to 6000, 5001 rows, so the ".oxglo" file grows well beyond its starting
    // size.
    p.Executa(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM s WHERE i < 6000) "
                             "INSERT INTO OXGLO.GLO_PESSOA SELECT i, printf('Pessoa %06d', i), NULL, 1, NULL, NULL, 'S' FROM s"));
    // Both files count: the main one and the one holding the OXGLO tables.
    const qint64 arquivos = QFileInfo(banco).size() + QFileInfo(banco + QStringLiteral(".oxglo")).size();
    // Checks the growth really happened, so the read below covers grown pages.
    ASSERT_GT(QFileInfo(banco + QStringLiteral(".oxglo")).size(), 64 * 1024);
    // The bytes read must equal the two files' sizes together, every page read once.
    EXPECT_EQ(p.AquecePaginas(), arquivos);
    // Read again, the rows are the same.
    EXPECT_EQ(p.Consulta(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_PESSOA")).AsInteger(), 5001 + standins::ProvedoresStandin::RegistrosExemplo);
}

// ------------------------------------------------------------ over loopback TCP

// The manager and the application server on loopback TCP, through the balancer.
class ProvedoresTcp : public ComServidor {
protected:
    // The connection points at the server the base fixture started, so datasets reach it over
    // loopback TCP.
    void SetUp() override {
        ComServidor::SetUp();
        app.AtivaProvedores();
        conexao.SetServidor(servidor.get());
    }
    void TearDown() override {
        // Detached before the base fixture stops the server, so the connection never points at a
        // stopped server.
        conexao.SetServidor(nullptr);
        ComServidor::TearDown();
    }
    TOxConexaoAppServer conexao;
};

TEST_F(ProvedoresTcp, OpensFetchesAndAppliesThroughTheRemoteServer) {
    // The provider is requested over TCP with opcode 9, as the in-process tests do.
    const String nome = ChamaServidor(servidor.get(), {Op(9), Txt("PR_OXFASTSCRIPT_"), Txt("OXGLO"), Txt("GLO_PESSOA")}).AsString();
    TClientDataSet d;
    d.SetRemoteServer(&conexao);
    d.SetProviderName(nome);
    d.PacketRecords = 100;
    d.Open();
    // Last pulls every remaining packet: 250 rows in three fetches of 100.
    d.Last();
    EXPECT_EQ(d.RecordCount(), 250);
    // The last row, the one the edit below changes.
    EXPECT_EQ(d.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString(), QStringLiteral("Pessoa 250"));
    d.Edit();
    d.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(QStringLiteral("Pessoa duzentos e cinquenta"));
    d.Post();
    // The edit goes back over TCP with no errors.
    EXPECT_EQ(d.ApplyUpdates(0), 0);
    d.Close();
    ChamaServidor(servidor.get(), {Op(10), Variant(nome)});

    EXPECT_EQ(app.Provedores()->Consulta(QStringLiteral("SELECT PES_ST_NOME FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 250")).AsString(),
              QStringLiteral("Pessoa duzentos e cinquenta"));
    QStringList trafego = Trafego(*log);
    // Same sequence as in process: open, three fetches, one apply, release.
    EXPECT_EQ(trafego, (QStringList{"9", "AS_GetRecords", "AS_GetRecords", "AS_GetRecords", "AS_ApplyUpdates", "10"}));
    // One login means every call, from opcode 9 to opcode 10, ran in a single session.
    EXPECT_EQ(app.Logins().size(), 1u);  // one session for all of it
}

}  // namespace
