// A framework dataset as a form uses it, against the stand-ins program running
// as its own process over TCP: opened on a table provider, fetched packet by
// packet to the end, edited, inserted into and deleted from, saved in one call.
// The rows are then read from the stand-in's SQLite file directly. The program
// reads a cursor's next packet while the client walks the last one: whatever
// the client does between two packets, it ends with the query's rows as SQLite
// itself gives them, each once and in order.
#include "Apoio.h"

#include "framework/services/cOxAppServer.h"

#include "tests/conexao/Balanceador.h"
#include "tests/conexao/ProcessoStandins.h"

#include <algorithm>
#include <functional>
#include <QDate>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <thread>

namespace {

const QString kConsulta = QStringLiteral("SELECT * FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO");
// The name of rows made exact copies of one another, and the table without a key in its own order.
const QString kDuplicata = QString::fromUtf8("dup O'Brien — Ωμέγα 中文 \"q\"");
const QString kSemChave = QStringLiteral("SELECT * FROM OXGLO.GLO_PESSOA_AVULSA");
const QString kOutra = QStringLiteral("SELECT * FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO % 3 = 0 ORDER BY PES_IN_CODIGO DESC");

// Every row a query gives on the stand-in's files, read with sqlite3 without
// the stand-in: the columns as text joined by '|' ("<null>" for NULL).
QStringList noBanco(const QString& banco, const QString& sql) {
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const QByteArray attach = QStringLiteral("ATTACH DATABASE '%1.oxglo' AS OXGLO").arg(banco).toUtf8();
        sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList colunas;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    colunas << (sqlite3_column_type(st, i) == SQLITE_NULL
                                    ? QStringLiteral("<null>")
                                    : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                out << colunas.join(QLatin1Char('|'));
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// One value: the first column of the first row.
QString valorNoBanco(const QString& banco, const QString& sql) { return noBanco(banco, sql).value(0, QStringLiteral("<null>")); }

// "code|name" of the rows a query gives, in its order.
QStringList codigosENomes(const QString& banco, const QString& sql) {
    return noBanco(banco, QStringLiteral("SELECT PES_IN_CODIGO, PES_ST_NOME FROM (%1)").arg(sql));
}

// "code|name" of the rows of a data packet.
QStringList doPacote(const Variant& pacote) {
    QStringList out;
    const data::TDataPacket p = data::TDataPacket::FromVariant(pacote);
    const int codigo = p.FieldIndex(QStringLiteral("PES_IN_CODIGO")), nome = p.FieldIndex(QStringLiteral("PES_ST_NOME"));
    for (const data::TPacketRow& r : p.Rows)
        out << QStringLiteral("%1|%2").arg(r.Values[static_cast<size_t>(codigo)].AsInteger()).arg(r.Values[static_cast<size_t>(nome)].AsString());
    return out;
}

class PontaAPonta : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        banco = pasta.filePath(QStringLiteral("standins.db"));
        standins = std::make_unique<ProcessoStandins>(banco);
        ASSERT_GT(standins->PortaGerenciador, 0);
        SetServicoErros(&erros);
        ModoSemInterface = true;
        UsuarioLogado = 7;
        TOxServidoresCliente tabela;
        tabela.Servers[0] = TOxServidorConfig{QStringLiteral("127.0.0.1"), standins->PortaGerenciador, false};
        ConectaBalanceador(tabela);
        servidor = std::make_unique<TOxRemoteServer>();
        servidor->ServerName = QStringLiteral("SrvOx2000.DM_Orvex2000_Server");
        servidor->SetName(QStringLiteral("Rs_Orvex2000"));
    }
    void TearDown() override {
        servidor.reset();
        FinalizaOxLoadBalance();
        UsuarioLogado = 0;
        ModoSemInterface = false;
        SetServicoErros(nullptr);
    }

    // The application server's interface over TCP, as the framework's remote provider calls it.
    std::unique_ptr<TOxProvedorRemoto> conecta() {
        return std::make_unique<TOxProvedorRemoto>(
            std::make_shared<remoting::TcpChannel>(QStringLiteral("127.0.0.1"), standins->PortaServidor));
    }
    // A dataset on the people's table as a form opens it, on the remote server.
    void abrePessoas(TOxClientDataSet& ds) { abre(ds, QStringLiteral("GLO_PESSOA"), kConsulta); }
    // A dataset on a table of OXGLO as a form opens it, on the remote server.
    void abre(TOxClientDataSet& ds, const QString& tabela, const QString& sql) {
        ds.SetServidorRemoto(servidor.get());
        ds.TableOwner = QStringLiteral("OXGLO");
        ds.TableName = tabela;
        ds.SQL().SetText(sql);
        ds.Open();
    }
    // The row at RecNo linha deleted, or its name edited to "editado" and posted.
    static void mudaLinha(TOxClientDataSet& ds, int linha, bool apaga) {
        ds.SetRecNo(linha);
        if (apaga) {
            ds.Delete();
        } else {
            ds.Edit();
            ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(QStringLiteral("editado"));
            ds.Post();
        }
    }
    // People 1 to 1000, and the same rows in GLO_PESSOA_AVULSA, a table with no primary key.
    void milPessoas() {
        ASSERT_EQ(standins->Comando(QStringLiteral(
                      "sql INSERT INTO OXGLO.GLO_PESSOA (PES_IN_CODIGO, PES_ST_NOME) WITH RECURSIVE n(i) AS "
                      "(SELECT 251 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) SELECT i, 'Pessoa ' || i FROM n; "
                      "CREATE TABLE OXGLO.GLO_PESSOA_AVULSA (PES_IN_CODIGO NUMBER(10), PES_ST_NOME VARCHAR2(60)); "
                      "INSERT INTO OXGLO.GLO_PESSOA_AVULSA SELECT PES_IN_CODIGO, PES_ST_NOME FROM OXGLO.GLO_PESSOA")),
                  QStringLiteral("FEITO"));
    }
    // The table without a key as the people's, with the rows whose codes are
    // in each range made exact copies of one another (code NULL).
    QString copias(const std::vector<std::pair<int, int>>& faixas) {
        QString sql = QStringLiteral("sql DELETE FROM OXGLO.GLO_PESSOA_AVULSA; INSERT INTO OXGLO.GLO_PESSOA_AVULSA "
                                     "SELECT PES_IN_CODIGO, PES_ST_NOME FROM OXGLO.GLO_PESSOA");
        for (const auto& [de, ate] : faixas)
            sql += QStringLiteral("; UPDATE OXGLO.GLO_PESSOA_AVULSA SET PES_IN_CODIGO = NULL, PES_ST_NOME = '%1' "
                                  "WHERE PES_IN_CODIGO BETWEEN %2 AND %3")
                       .arg(QString(kDuplicata).replace(QLatin1Char('\''), QStringLiteral("''")))
                       .arg(de)
                       .arg(ate);
        return standins->Comando(sql);
    }
    // The program stopped (killed at once, or ended as its input closes) and started again on the same ports.
    void reinicia(bool mata) {
        const QStringList portas = standins->MesmasPortas();
        if (mata) standins->Mata();
        else standins->Encerra();
        standins = std::make_unique<ProcessoStandins>(banco, portas);
        ASSERT_EQ(standins->PortaServidor, portas.at(3).toInt());
    }
    // Rows de..ate written into the people's table by another user, named prefixo and their code.
    void acrescentaPessoas(int de, int ate, const QString& prefixo = QStringLiteral("Pessoa ")) {
        ASSERT_EQ(standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_PESSOA (PES_IN_CODIGO, PES_ST_NOME, PES_ST_CPF) "
                                                   "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                                   "SELECT i, '%3' || i, CAST(10000000000 + i * 7 AS TEXT) FROM n")
                                        .arg(de)
                                        .arg(ate)
                                        .arg(prefixo)),
                  QStringLiteral("FEITO"));
    }
    // A table of three columns A, B (the key when chave), C holding the rows
    // "A|B|C", opened whole in packets of pacote; its columns' query for sqlite3.
    QString abreABC(TOxClientDataSet& ds, const QString& tabela, const QStringList& linhas, bool chave, int pacote) {
        tabelaABC(tabela, linhas, chave);
        if (HasFatalFailure()) return QString();
        TamanhoPacote = static_cast<uint16_t>(pacote);
        abre(ds, tabela, QStringLiteral("SELECT * FROM OXGLO.%1").arg(tabela));
        EXPECT_EQ((ds.FieldByName(QStringLiteral("B"))->ProviderFlags & data::pfInKey) != 0, chave);
        return QStringLiteral("SELECT A, B, C FROM OXGLO.%1").arg(tabela);
    }
    void tabelaABC(const QString& tabela, const QStringList& linhas, bool chave) {
        QStringList valores;
        for (const QString& l : linhas) {
            const QStringList v = l.split(QLatin1Char('|'));
            valores << QStringLiteral("('%1', %2, '%3')").arg(v[0], v[1], v[2]);
        }
        ASSERT_EQ(standins->Comando(QStringLiteral("sql CREATE TABLE OXGLO.%1 (A VARCHAR2(10), B NUMBER(9)%2, C VARCHAR2(20)); "
                                                   "INSERT INTO OXGLO.%1 VALUES %3")
                                        .arg(tabela, chave ? QStringLiteral(" PRIMARY KEY") : QString(), valores.join(QLatin1Char(',')))),
                  QStringLiteral("FEITO"));
        ASSERT_EQ(noBanco(banco, QStringLiteral("SELECT A, B, C FROM OXGLO.%1").arg(tabela)), linhas);
    }
    // A walk from the cursor's record (RecNo aqui) to the end, raising
    // nothing, then one from the first: each meets the rows expected, once.
    static void caminhos(TOxClientDataSet& ds, const std::function<QString()>& linha, const QStringList& esperado, int aqui) {
        QStringList lidas;
        QString erro;
        try {
            for (; !ds.Eof() && lidas.size() < 40; ds.Next()) lidas << linha();
        } catch (const rtl::Exception& e) {
            erro = e.Message;
        }
        EXPECT_EQ(erro.toStdString(), "");
        EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.mid(std::max(aqui, 1) - 1).join(QLatin1Char(',')).toStdString());
        lidas.clear();
        for (ds.First(); !ds.Eof() && lidas.size() < 40; ds.Next()) lidas << linha();
        EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
    }
    static Variant Op(int n) { return Variant::Typed(rtl::varByte, n); }
    static String provedor(TOxProvedorRemoto& s, const QString& sql) {
        return s.AS_DataRequest(String(), Variant::Of({Op(9), Variant(QStringLiteral("PR_OXFASTSCRIPT_")), Variant(QStringLiteral("OXGLO")),
                                                       Variant(QStringLiteral("GLO_PESSOA")), Variant(sql)}))
            .AsString();
    }
    // One packet of count rows, after the registration of sql as a dataset sends it.
    static QStringList pacote(TOxProvedorRemoto& s, const String& nome, const QString& sql, int count, bool primeiro = false) {
        s.AS_DataRequest(String(), Variant::Of({Op(56), Variant(nome), Variant(QStringLiteral("OXGLO")),
                                                Variant(QStringLiteral("GLO_PESSOA")), Variant(sql)}));
        int recs = 0;
        Variant params, owner;
        return doPacote(s.AS_GetRecords(nome, count, recs, primeiro ? data::grMetaData | data::grReset : 0, String(), params, owner));
    }

    QTemporaryDir pasta{QDir::current().filePath(QStringLiteral("ponta-a-ponta-XXXXXX"))};
    QString banco;
    std::unique_ptr<ProcessoStandins> standins;
    std::unique_ptr<TOxRemoteServer> servidor;
    ErrosTeste erros;
};

TEST_F(PontaAPonta, TableDatasetFetchesToTheEndAndSavesEveryChangeInOneCall) {
    TOxClientDataSet ds;
    ds.SetName(QStringLiteral("CDS_Pessoa_"));
    ds.SetServidorRemoto(servidor.get());
    ds.TableOwner = QStringLiteral("OXGLO");
    ds.TableName = QStringLiteral("GLO_PESSOA");
    ds.SQL().SetText(QStringLiteral("SELECT * FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO"));
    ds.Open();
    EXPECT_TRUE(ds.ProviderName().startsWith(QLatin1String("PR_OXFASTSCRIPT_")));
    EXPECT_EQ(ds.RecordCount(), 100);  // one packet of 100 rows at open
    // A grid puts the name first while rows are still to come: the later
    // packets still fill each field with its own column.
    data::TField* nome = ds.FieldByName(QStringLiteral("PES_ST_NOME"));
    std::vector<data::TField*> ordem{nome};
    for (int i = 0; i < ds.Fields().Count(); ++i)
        if (ds.Fields()[i] != nome) ordem.push_back(ds.Fields()[i]);
    ds.Fields().Clear();
    for (data::TField* f : ordem) ds.Fields().Add(f);
    ASSERT_EQ(ds.Fields()[0], nome);

    // To the end: the stand-in holds 250 people "Pessoa 001" .. "Pessoa 250".
    int linhas = 0;
    long long somaCodigos = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int codigo = ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger();
        ASSERT_EQ(ds.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString(),
                  QStringLiteral("Pessoa %1").arg(codigo, 3, 10, QLatin1Char('0')));
        somaCodigos += codigo;
        ++linhas;
    }
    EXPECT_EQ(linhas, 250);
    EXPECT_EQ(somaCodigos, 250LL * 251 / 2);  // each code once
    EXPECT_EQ(ds.RecordCount(), 250);

    ASSERT_TRUE(ds.Locate(QStringLiteral("PES_IN_CODIGO"), Variant(10), {}));
    ds.Edit();
    ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(QStringLiteral("D'Ávila Ñandú"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("PES_IN_CODIGO"), Variant(20), {}));
    ds.Delete();
    ds.Append();
    ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->SetAsInteger(251);
    ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(QStringLiteral("Zé Ω"));
    ds.FieldByName(QStringLiteral("CID_IN_CODIGO"))->SetAsInteger(2);
    ds.Post();
    ASSERT_EQ(ds.ChangeCount(), 3);
    EXPECT_EQ(ds.ApplyUpdates(0), 0);
    EXPECT_EQ(ds.ChangeCount(), 0);

    EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT PES_ST_NOME FROM GLO_PESSOA WHERE PES_IN_CODIGO = 10")),
              QStringLiteral("D'Ávila Ñandú"));
    EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM GLO_PESSOA WHERE PES_IN_CODIGO = 20")),
              QStringLiteral("0"));
    EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT PES_ST_NOME || '|' || CID_IN_CODIGO FROM GLO_PESSOA "
                                                 "WHERE PES_IN_CODIGO = 251")),
              QStringLiteral("Zé Ω|2"));
    EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM GLO_PESSOA")), QStringLiteral("250"));

    servidor->SetConnected(false);
    const QStringList pedidos = standins->Encerra();
    EXPECT_EQ(standins->CodigoSaida(), 0);
    EXPECT_EQ(pedidos.filter(QStringLiteral("IAppServer.AS_GetRecords")).size(), 3);  // 100 + 100 + 50 rows
    EXPECT_EQ(pedidos.filter(QStringLiteral("IAppServer.AS_ApplyUpdates")).size(), 1);
}

// Between two packets of 10 (the server has read the next 20 by then), the
// client does one thing; what it holds at the end is what SQLite gives for the
// query, every row once, in order: as it stands then after a new command, as
// it stood at the opening after a write, as a server cursor reads.
TEST_F(PontaAPonta, PacketsAfterAnyStepBetweenThemAreTheQueryRows) {
    enum class Passo { Nada, OutroComando, OutraQuantidade, ORestante, AlteraPeloProvedor, InsereAntes, LiberaEPedeDeNovo };
    struct Caso {
        const char* nome;
        Passo passo;
    };
    const auto s = conecta();
    for (const Caso& c : {Caso{"nothing", Passo::Nada}, Caso{"another command", Passo::OutroComando},
                          Caso{"another count", Passo::OutraQuantidade}, Caso{"all the rest", Passo::ORestante},
                          Caso{"a change through the provider", Passo::AlteraPeloProvedor},
                          Caso{"a row inserted before the client's place", Passo::InsereAntes},
                          Caso{"released and asked again", Passo::LiberaEPedeDeNovo}}) {
        SCOPED_TRACE(c.nome);
        String nome = provedor(*s, kConsulta);
        QStringList lidas = pacote(*s, nome, kConsulta, 10, true);
        QString sql = kConsulta;
        int count = 10;
        QStringList antes;
        switch (c.passo) {
        case Passo::Nada: break;
        case Passo::OutroComando:
            // A new command starts over on its own rows.
            sql = kOutra;
            lidas.clear();
            break;
        case Passo::OutraQuantidade: count = 7; break;
        case Passo::ORestante: count = -1; break;
        case Passo::AlteraPeloProvedor: {
            // Rows 12 (read ahead) and 35 (not read yet) change: neither comes changed.
            antes = codigosENomes(banco, sql);
            Variant params, owner;
            s->AS_Execute(nome, QStringLiteral("UPDATE OXGLO.GLO_PESSOA SET PES_ST_NOME = 'Mudou ' || PES_IN_CODIGO "
                                               "WHERE PES_IN_CODIGO IN (12, 35)"),
                          params, owner);
            break;
        }
        case Passo::InsereAntes: {
            // A row that sorts before the rows given: a cursor past it never gives it.
            antes = codigosENomes(banco, sql);
            Variant params, owner;
            s->AS_Execute(nome, QStringLiteral("INSERT INTO OXGLO.GLO_PESSOA (PES_IN_CODIGO, PES_ST_NOME) VALUES (0, 'Nova')"),
                          params, owner);
            break;
        }
        case Passo::LiberaEPedeDeNovo:
            s->AS_DataRequest(String(), Variant::Of({Op(10), Variant(nome)}));
            nome = provedor(*s, kConsulta);
            lidas.clear();
            break;
        }
        for (;;) {
            const QStringList p = pacote(*s, nome, sql, count);
            lidas += p;
            if (count < 0 || p.size() < count) break;
        }
        const QStringList esperado = antes.isEmpty() ? codigosENomes(banco, sql) : antes;
        ASSERT_EQ(esperado.size(), sql == kConsulta ? 250 : 83);
        if (c.passo == Passo::InsereAntes) {
            EXPECT_EQ(codigosENomes(banco, sql).size(), 251);
            standins->Comando(QStringLiteral("sql DELETE FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 0"));
        }
        EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
        s->AS_DataRequest(String(), Variant::Of({Op(10), Variant(nome)}));
        if (c.passo == Passo::AlteraPeloProvedor) {
            EXPECT_TRUE(lidas.contains(QStringLiteral("12|Pessoa 012")));
            EXPECT_TRUE(lidas.contains(QStringLiteral("35|Pessoa 035")));
            EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT PES_ST_NOME FROM GLO_PESSOA WHERE PES_IN_CODIGO = 35")),
                      QStringLiteral("Mudou 35"));
            standins->Comando(QStringLiteral("sql UPDATE OXGLO.GLO_PESSOA SET PES_ST_NOME = 'Pessoa ' || printf('%03d', PES_IN_CODIGO)"));
        }
    }
}

// A query that fails at its 25th row, in packets of 10: the server's read
// ahead meets the failure, yet the packets before it come whole and in order
// (rows 1 to 20, as SQLite has them), and the fetch that needs row 25 reports
// SQLite's error, as a server reading only when asked would.
TEST_F(PontaAPonta, AFailureWhileReadingAheadComesWithTheFetchThatNeedsItsRow) {
    const QString sql = QStringLiteral(
        "SELECT PES_IN_CODIGO, CASE WHEN PES_IN_CODIGO = 25 THEN abs(-9223372036854775807 - 1) ELSE PES_ST_NOME END "
        "AS PES_ST_NOME FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO");
    const auto s = conecta();
    const String nome = provedor(*s, sql);
    QStringList lidas = pacote(*s, nome, sql, 10, true);
    lidas += pacote(*s, nome, sql, 10);
    EXPECT_EQ(lidas, codigosENomes(banco, kConsulta).mid(0, 20));
    try {
        pacote(*s, nome, sql, 10);
        ADD_FAILURE() << "the fetch of rows 21 to 30 gave no error";
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.Message.contains(QLatin1String("integer overflow"))) << e.Message.toStdString();
    }
    // Asked again from the start, the same query gives the same rows.
    EXPECT_EQ(pacote(*s, nome, sql, 20, true), codigosENomes(banco, kConsulta).mid(0, 20));
}

// A framework dataset paging by 10 loses the link after the server read the
// next packet ahead: before its fetch ran, or after, while an edit of row 3, a
// deletion of row 5 and a new row wait to be saved. It ends with every row of
// the table once, in order, as SQLite holds them, the changes still pending,
// and the walk never starts over; the save then stores them all.
TEST_F(PontaAPonta, DroppedLinkAfterAReadAheadLosesNoRow) {
    const uint16_t tamanho = TamanhoPacote;
    TamanhoPacote = 10;  // the packet size a dataset opened on the server takes
    const QString nome3 = QStringLiteral("Pessoa 003"), nome5 = QStringLiteral("Pessoa 005");
    // The fetch's reply lost before it ran, after it ran, or answered "SERVER WAS RESET".
    const std::pair<const char*, const char*> quedas[] = {
        {"antes", "derruba AS_GetRecords antes"}, {"depois", "derruba AS_GetRecords depois"}, {"reset", "reinicia AS_GetRecords"}};
    for (const auto& [queda, comando] : quedas) {
        SCOPED_TRACE(queda);
        TOxClientDataSet ds;
        abrePessoas(ds);
        ASSERT_EQ(ds.GetNextPacket(), 10);
        ASSERT_TRUE(ds.Locate(QStringLiteral("PES_IN_CODIGO"), Variant(3), {}));
        ds.Edit();
        ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(QStringLiteral("Três %1").arg(QLatin1String(queda)));
        ds.Post();
        ASSERT_TRUE(ds.Locate(QStringLiteral("PES_IN_CODIGO"), Variant(5), {}));
        ds.Delete();
        ds.Append();
        ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->SetAsInteger(900);
        ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(QStringLiteral("Nova %1").arg(QLatin1String(queda)));
        ds.Post();
        ASSERT_EQ(standins->Comando(QLatin1String(comando)), QStringLiteral("FEITO"));
        // Walked to the end: a fetch whose reply was lost reopens the dataset on the way.
        ds.First();
        int passos = 0;
        for (; !ds.Eof(); ds.Next()) ++passos;
        EXPECT_EQ(passos, 250) << "the walk went on from where the reopen found it";
        EXPECT_EQ(ds.ChangeCount(), 3);
        QStringList lidas;
        for (ds.First(); !ds.Eof(); ds.Next())
            lidas << QStringLiteral("%1|%2").arg(ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger())
                         .arg(ds.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString());
        // The new row once (where it was appended), and the rest as SQLite holds
        // them with the pending changes laid over them.
        EXPECT_EQ(lidas.removeAll(QStringLiteral("900|Nova %1").arg(QLatin1String(queda))), 1);
        QStringList esperado = codigosENomes(banco, kConsulta);
        esperado.replace(2, QStringLiteral("3|Três %1").arg(QLatin1String(queda)));
        esperado.removeAt(4);
        EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());

        EXPECT_EQ(ds.ApplyUpdates(0), 0);
        EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT PES_ST_NOME FROM GLO_PESSOA WHERE PES_IN_CODIGO = 3")),
                  QStringLiteral("Três %1").arg(QLatin1String(queda)));
        EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM GLO_PESSOA WHERE PES_IN_CODIGO = 5")),
                  QStringLiteral("0"));
        EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT PES_ST_NOME FROM GLO_PESSOA WHERE PES_IN_CODIGO = 900")),
                  QStringLiteral("Nova %1").arg(QLatin1String(queda)));
        // As it was, for the next case.
        standins->Comando(QStringLiteral("sql DELETE FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO = 900"));
        standins->Comando(QStringLiteral("sql INSERT INTO OXGLO.GLO_PESSOA (PES_IN_CODIGO, PES_ST_NOME) VALUES (5, '%1')").arg(nome5));
        standins->Comando(QStringLiteral("sql UPDATE OXGLO.GLO_PESSOA SET PES_ST_NOME = '%1' WHERE PES_IN_CODIGO = 3").arg(nome3));
    }
    TamanhoPacote = tamanho;
}

// An edit posted on row 3 of a dataset paging by 10, then a fetch past the
// rows the server read ahead ran but its reply was lost or answered "SERVER
// WAS RESET", or the server forgot the provider as a restart does: met by
// Last, by a Locate of row 240 and by a walk. The dataset reconnects or takes
// a new provider and reads its rows anew; it ends with the table's rows as
// SQLite holds them, once each, the edit laid over row 3 and still pending,
// and the save stores it.
TEST_F(PontaAPonta, AnEditPendingSurvivesAFetchWhoseReplyWasLost) {
    const uint16_t tamanho = TamanhoPacote;
    TamanhoPacote = 10;
    enum class Passo { Last, Locate, Caminha, Nenhum };
    const std::pair<const char*, const char*> quedas[] = {
        {"depois", "derruba AS_GetRecords depois"}, {"reset", "reinicia AS_GetRecords"}, {"esquece", "esquece"}};
    const std::pair<const char*, Passo> passos[] = {{"Last", Passo::Last}, {"Locate", Passo::Locate}, {"walk", Passo::Caminha},
                                                   {"save alone", Passo::Nenhum}};
    for (const auto& [queda, comando] : quedas)
        for (const auto& [nomePasso, passo] : passos) {
            // Only a forgotten provider is met by the save itself.
            if (passo == Passo::Nenhum && QLatin1String(comando) != QLatin1String("esquece")) continue;
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(queda), QLatin1String(nomePasso)).toStdString());
            const QString editado = QStringLiteral("Três %1 %2").arg(QLatin1String(queda), QLatin1String(nomePasso));
            TOxClientDataSet ds;
            abrePessoas(ds);
            ASSERT_EQ(ds.RecordCount(), 10);
            // To row 3 by moves: a Locate would read every packet first.
            ds.MoveBy(2);
            ASSERT_EQ(ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger(), 3);
            ds.Edit();
            ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(editado);
            ds.Post();
            if (passo == Passo::Nenhum) ds.Last();
            ASSERT_EQ(standins->Comando(QLatin1String(comando)), QStringLiteral("FEITO"));
            switch (passo) {
            case Passo::Last:
                ds.Last();
                EXPECT_EQ(ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger(), 250);
                break;
            case Passo::Locate:
                EXPECT_TRUE(ds.Locate(QStringLiteral("PES_IN_CODIGO"), Variant(240), {}));
                EXPECT_EQ(ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger(), 240);
                break;
            case Passo::Caminha:
                while (!ds.Eof()) ds.Next();
                break;
            case Passo::Nenhum: break;
            }
            // One move down after it: the place and the edit stay.
            ds.Prior();
            ds.Next();
            EXPECT_EQ(ds.ChangeCount(), 1);
            QStringList lidas;
            for (ds.First(); !ds.Eof(); ds.Next())
                lidas << QStringLiteral("%1|%2").arg(ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger())
                             .arg(ds.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString());
            QStringList esperado = codigosENomes(banco, kConsulta);
            esperado.replace(2, QStringLiteral("3|%1").arg(editado));
            EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());

            EXPECT_EQ(ds.ApplyUpdates(0), 0);
            EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT PES_ST_NOME FROM GLO_PESSOA WHERE PES_IN_CODIGO = 3")).toStdString(),
                      editado.toStdString());
            standins->Comando(QStringLiteral("sql UPDATE OXGLO.GLO_PESSOA SET PES_ST_NOME = 'Pessoa 003' WHERE PES_IN_CODIGO = 3"));
        }
    TamanhoPacote = tamanho;
}

// A walk of 1000 rows in packets of 100 while the server is killed and started
// again on the same ports, at row 251 and again at row 640: it has forgotten
// the session, the provider and its cursor; between them a fetch's first
// request ran but its reply never came, which is sent again as the read it is.
// The walk goes on from the row it stood on, found again by its key or, on a
// table without one, by its place, and meets every row once, in order, as
// SQLite holds them, with or without an edit pending on row 3 (which stays
// pending and is saved to that row alone).
TEST_F(PontaAPonta, AWalkGoesOnFromItsRowAfterTheServerRestarts) {
    const uint16_t tamanho = TamanhoPacote;
    TamanhoPacote = 100;
    ASSERT_NO_FATAL_FAILURE(milPessoas());
    for (const QString& tabela : {QStringLiteral("GLO_PESSOA"), QStringLiteral("GLO_PESSOA_AVULSA")})
        for (const bool comEdicao : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(tabela, comEdicao ? QStringLiteral("an edit pending") : QStringLiteral("no change"))
                             .toStdString());
            const QString consulta = QStringLiteral("SELECT * FROM OXGLO.%1 ORDER BY PES_IN_CODIGO").arg(tabela);
            const QStringList linhasDoBanco = codigosENomes(banco, consulta);
            ASSERT_EQ(linhasDoBanco.size(), 1000);
            const QString editado = QStringLiteral("Três reiniciado");
            TOxClientDataSet ds;
            abre(ds, tabela, consulta);
            ASSERT_EQ(ds.RecordCount(), 100);
            ASSERT_EQ((ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->ProviderFlags & data::pfInKey) != 0,
                      tabela == QLatin1String("GLO_PESSOA"));
            if (comEdicao) {
                ds.MoveBy(2);
                ds.Edit();
                ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(editado);
                ds.Post();
            }
            QStringList lidas;
            int foraDoLugar = 0;  // rows whose RecNo is not their place in the walk
            for (ds.First(); !ds.Eof() && lidas.size() < 2000; ds.Next()) {
                lidas << QStringLiteral("%1|%2").arg(ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger())
                             .arg(ds.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString());
                if (ds.RecNo() != lidas.size()) ++foraDoLugar;
                if (lidas.size() == 251 || lidas.size() == 640) reinicia(true);
                // The connection closed after the next request ran, as when the
                // server dies with it: the fetch's registration of its query.
                if (lidas.size() == 450) {
                    ASSERT_EQ(standins->Comando(QStringLiteral("derruba AS_DataRequest depois")), QStringLiteral("FEITO"));
                }
            }
            EXPECT_EQ(foraDoLugar, 0);
            QStringList esperado = linhasDoBanco;
            if (comEdicao) esperado.replace(2, QStringLiteral("3|%1").arg(editado));
            EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
            EXPECT_EQ(ds.ChangeCount(), comEdicao ? 1 : 0);
            EXPECT_EQ(ds.ApplyUpdates(0), 0);
            // The table as it was, row 3 alone with the edit.
            EXPECT_EQ(codigosENomes(banco, consulta).join(QLatin1Char(',')).toStdString(),
                      esperado.join(QLatin1Char(',')).toStdString());
            standins->Comando(
                QStringLiteral("sql UPDATE OXGLO.%1 SET PES_ST_NOME = 'Pessoa 003' WHERE PES_IN_CODIGO = 3").arg(tabela));
        }
    TamanhoPacote = tamanho;
}

// The same walk on the table without a key, an edit pending on row 3, when
// another user deletes or adds a row before the one it stood on while the
// server restarts: its place no longer holds its row, so the walk stops with
// a clear error instead of meeting a row twice or skipping one. So it does
// when the row it stood on has an exact duplicate next to it, which then
// takes its place. The rows met until then are SQLite's first 300, each once;
// the cursor is then on the first row of the new data, from which a walk
// meets every row SQLite now holds once; the edit stays pending and is saved
// to its row alone.
TEST_F(PontaAPonta, AWalkWithoutAKeyStopsWhenTheRowsBeforeItChangedWhileTheServerRestarted) {
    const uint16_t tamanho = TamanhoPacote;
    TamanhoPacote = 100;
    ASSERT_NO_FATAL_FAILURE(milPessoas());
    const QString consulta = QStringLiteral("SELECT * FROM OXGLO.GLO_PESSOA_AVULSA ORDER BY PES_IN_CODIGO");
    // The walk stops on row 300: the duplicates made before opening, then the change while the server is down.
    const struct {
        const char *nome, *duplicatas, *sql;
    } mudancas[] = {
        {"a row deleted", nullptr, "DELETE FROM OXGLO.GLO_PESSOA_AVULSA WHERE PES_IN_CODIGO = 10"},
        {"a row added", nullptr, "INSERT INTO OXGLO.GLO_PESSOA_AVULSA VALUES (0, 'Nova')"},
        {"a row deleted before rows 300 and 301 alike",
         "UPDATE OXGLO.GLO_PESSOA_AVULSA SET PES_IN_CODIGO = 300, PES_ST_NOME = 'Pessoa 300' WHERE PES_IN_CODIGO = 301",
         "DELETE FROM OXGLO.GLO_PESSOA_AVULSA WHERE PES_IN_CODIGO = 10"},
        {"a row added before rows 299 and 300 alike",
         "UPDATE OXGLO.GLO_PESSOA_AVULSA SET PES_IN_CODIGO = 299, PES_ST_NOME = 'Pessoa 299' WHERE PES_IN_CODIGO = 300",
         "INSERT INTO OXGLO.GLO_PESSOA_AVULSA VALUES (0, 'Nova')"}};
    for (const auto& [nome, duplicatas, sql] : mudancas) {
        SCOPED_TRACE(nome);
        if (duplicatas) {
            ASSERT_EQ(standins->Comando(QStringLiteral("sql ") + QLatin1String(duplicatas)), QStringLiteral("FEITO"));
        }
        const QStringList antes = codigosENomes(banco, consulta);
        ASSERT_EQ(antes.size(), 1000);
        const QString editado = QStringLiteral("Três %1").arg(QLatin1String(nome));
        TOxClientDataSet ds;
        abre(ds, QStringLiteral("GLO_PESSOA_AVULSA"), consulta);
        ds.MoveBy(2);
        ds.Edit();
        ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(editado);
        ds.Post();
        QStringList lidas;
        QString erro;
        try {
            for (ds.First(); !ds.Eof() && lidas.size() < 2000; ds.Next()) {
                lidas << QStringLiteral("%1|%2").arg(ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger())
                             .arg(ds.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString());
                if (lidas.size() == 251) {
                    ASSERT_NO_FATAL_FAILURE(reinicia(true));
                    ASSERT_EQ(standins->Comando(QStringLiteral("sql ") + QLatin1String(sql)), QStringLiteral("FEITO"));
                }
            }
        } catch (const rtl::Exception& e) {
            erro = e.Message;
        }
        EXPECT_EQ(erro.toStdString(), "Os registros mudaram no servidor: sem chave primária, não é possível voltar ao "
                                      "registro 300 em que o conjunto de dados estava");
        QStringList esperado = antes.mid(0, 300);
        esperado.replace(2, QStringLiteral("3|%1").arg(editado));
        EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
        // A caller that goes on after the error starts over on the new data and skips none of its rows.
        EXPECT_EQ(ds.RecNo(), 1);
        QStringList depois;
        for (; !ds.Eof() && depois.size() < 2000; ds.Next())
            depois << QStringLiteral("%1|%2").arg(ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger())
                          .arg(ds.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString());
        QStringList agora = codigosENomes(banco, consulta);
        const qsizetype tres = agora.indexOf(antes.at(2));
        ASSERT_GE(tres, 0);
        agora.replace(tres, QStringLiteral("3|%1").arg(editado));
        EXPECT_EQ(depois.join(QLatin1Char(',')).toStdString(), agora.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(ds.ChangeCount(), 1);
        EXPECT_EQ(ds.ApplyUpdates(0), 0);
        EXPECT_EQ(noBanco(banco, QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_PESSOA_AVULSA WHERE PES_IN_CODIGO = 3 "
                                                "UNION ALL SELECT COUNT(*) FROM OXGLO.GLO_PESSOA_AVULSA "
                                                "WHERE PES_ST_NOME = '%1'").arg(editado)),
                  (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
        ASSERT_EQ(standins->Comando(QStringLiteral(
                      "sql DELETE FROM OXGLO.GLO_PESSOA_AVULSA; INSERT INTO OXGLO.GLO_PESSOA_AVULSA "
                      "SELECT PES_IN_CODIGO, PES_ST_NOME FROM OXGLO.GLO_PESSOA")),
                  QStringLiteral("FEITO"));
    }
    TamanhoPacote = tamanho;
}


// Saving one of several exact copies must not write the others: the server
// refuses the record, changes nothing, and the change stays pending; a row
// alone still saves once.
TEST_F(PontaAPonta, SavingOneOfSeveralExactCopiesWritesNoneAndIsRefused) {
    ASSERT_NO_FATAL_FAILURE(milPessoas());
    const auto prepara = [&] { return copias({{20, 25}}); };
    ASSERT_EQ(prepara(), QStringLiteral("FEITO"));
    const QString todas = QStringLiteral("SELECT IFNULL(PES_IN_CODIGO, 'NULL'), PES_ST_NOME FROM OXGLO.GLO_PESSOA_AVULSA");
    const QStringList antes = noBanco(banco, todas);
    ASSERT_EQ(antes.size(), 1000);
    const struct {
        const char* nome;
        int linha;  // RecNo
        bool apaga, recusado;
    } casos[] = {{"edit of a copy", 22, false, true},
                 {"delete of a copy", 21, true, true},
                 {"edit of a row alone", 30, false, false},
                 {"delete of a row alone", 31, true, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TOxClientDataSet ds;
        ds.SetName(QStringLiteral("CDS_Avulsa_"));
        abre(ds, QStringLiteral("GLO_PESSOA_AVULSA"), kSemChave);
        mudaLinha(ds, c.linha, c.apaga);
        QString erro;
        try {
            EXPECT_EQ(ds.ApplyUpdates(-1), c.recusado ? 1 : 0);
        } catch (const EOxError& e) {
            EXPECT_EQ(e.NumeroErro, 17);
            erro = e.Message;
        }
        EXPECT_EQ(!erro.isEmpty(), c.recusado) << erro.toStdString();
        EXPECT_EQ(ds.ChangeCount(), c.recusado ? 1 : 0);
        QStringList esperado = antes;
        if (!c.recusado) {
            if (c.apaga) esperado.removeAt(c.linha - 1);
            else esperado.replace(c.linha - 1, QStringLiteral("%1|editado").arg(c.linha));
        }
        const QStringList agora = noBanco(banco, todas);
        qsizetype i = 0;
        while (i < agora.size() && i < esperado.size() && agora[i] == esperado[i]) ++i;
        EXPECT_TRUE(agora == esperado) << agora.size() << " rows, the first that differs: " << i + 1 << " "
                                       << agora.value(i).toStdString() << " for " << esperado.value(i).toStdString();
        ds.Close();
        ASSERT_EQ(prepara(), QStringLiteral("FEITO"));
    }
}

// The server's own texts for numbered messages, fetched as the error dialog
// fetches them (opcode 63); the dialog itself is not shown.
class TextosDoServidor : public IServicoErros {
public:
    explicit TextosDoServidor(TOxRemoteServer* s) : servidor_(s) {}
    String TextoMensagem(int Numero) override {
        const Variant r = ChamaServidor(servidor_, {OpcodeRequisicao(63), Variant(Numero)});
        return rtl::VarToStr(r[4]);
    }
    int MostraDialogoErro(const TDadosDialogoErro&) override { return 1; }

private:
    TOxRemoteServer* servidor_;
};

// A refused save names the record's kind, the dataset and the server's reason
// in the server's message 17 "Não foi possível %0 o registro de %1: %2"; a
// dataset made without a component name is named by its title or its table,
// never by the bare placeholder. Each dataset saves twice: the refusal stays.
TEST_F(PontaAPonta, ARefusedSaveNamesItsDatasetInTheServersMessage) {
    ASSERT_NO_FATAL_FAILURE(milPessoas());
    ASSERT_EQ(copias({{20, 25}}), QStringLiteral("FEITO"));
    TextosDoServidor textos(servidor.get());
    SetServicoErros(&textos);
    const QString varios = QStringLiteral("A gravação atingiria 6 registros, não só um");
    const QString alterado = QStringLiteral("Registro não encontrado ou alterado por outro usuário");
    const struct {
        const char* caso;
        const char* nome;
        const char* titulo;
        int linha;  // RecNo
        bool apaga, outroUsuario;
        QString esperado;
    } casos[] = {
        {"named, edit of a copy", "CDS_Avulsa_", "Pessoas avulsas", 22, false, false,
         QStringLiteral("Não foi possível Alterar o registro de CDS_Avulsa_: ") + varios},
        {"unnamed with a title, edit of a copy", "", "Pessoas avulsas", 22, false, false,
         QStringLiteral("Não foi possível Alterar o registro de Pessoas avulsas: ") + varios},
        {"unnamed without a title, edit of a copy", "", "", 23, false, false,
         QStringLiteral("Não foi possível Alterar o registro de OXGLO.GLO_PESSOA_AVULSA: ") + varios},
        {"unnamed without a title, delete of a copy", "", "", 21, true, false,
         QStringLiteral("Não foi possível Excluir o registro de OXGLO.GLO_PESSOA_AVULSA: ") + varios},
        {"unnamed with a title, row changed by another user", "", "Pessoas avulsas", 30, false, true,
         QStringLiteral("Não foi possível Alterar o registro de Pessoas avulsas: ") + alterado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TOxClientDataSet ds;
        ds.SetName(QString::fromLatin1(c.nome));
        ds.Titulo = QString::fromUtf8(c.titulo);
        abre(ds, QStringLiteral("GLO_PESSOA_AVULSA"), kSemChave);
        if (c.outroUsuario)
            ASSERT_EQ(standins->Comando(QStringLiteral("sql UPDATE OXGLO.GLO_PESSOA_AVULSA SET PES_ST_NOME = 'outro' "
                                                       "WHERE PES_IN_CODIGO = %1").arg(c.linha)),
                      QStringLiteral("FEITO"));
        mudaLinha(ds, c.linha, c.apaga);
        for (int vez = 1; vez <= 2; ++vez) {
            SCOPED_TRACE(vez);
            QString erro;
            try {
                ds.ApplyUpdates(-1);
            } catch (const EOxError& e) {
                EXPECT_EQ(e.NumeroErro, 17);
                erro = e.Message;
            }
            EXPECT_EQ(erro.toStdString(), c.esperado.toStdString());
            EXPECT_EQ(ds.ChangeCount(), 1);
        }
        ds.Close();
        ASSERT_EQ(copias({{20, 25}}), QStringLiteral("FEITO"));
    }
    SetServicoErros(&erros);
}

// A walk over the table without a key, with rows alike, a change pending and
// the server restarted with nothing changed on it: the change is back on its
// own row (not on an earlier copy of it, not at the end of the rows fetched),
// and the walk goes on, meeting every row once, each at its place.
TEST_F(PontaAPonta, APendingChangeAmongCopiesKeepsItsPlaceWhenTheServerRestarts) {
    const uint16_t tamanho = TamanhoPacote;
    TamanhoPacote = 100;
    ASSERT_NO_FATAL_FAILURE(milPessoas());
    ASSERT_EQ(copias({{20, 25}, {95, 105}}), QStringLiteral("FEITO"));
    const QStringList antes = codigosENomes(banco, kSemChave);
    ASSERT_EQ(antes.size(), 1000);
    enum class Mudanca { Edita, Insere, Apaga };
    const struct {
        const char* nome;
        Mudanca mudanca;
        int linha;       // RecNo of the change
        int reinicioEm;  // rows read when the server restarts
    } casos[] = {{"an edit of a copy far before", Mudanca::Edita, 22, 100},
                 {"an edit of a copy near the cursor", Mudanca::Edita, 97, 100},
                 {"an edit of a copy, restarted among its copies", Mudanca::Edita, 22, 23},
                 {"an insert in the middle", Mudanca::Insere, 50, 101},
                 {"an insert and a restart among copies", Mudanca::Insere, 97, 102},
                 {"a copy deleted", Mudanca::Apaga, 21, 100}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TOxClientDataSet ds;
        abre(ds, QStringLiteral("GLO_PESSOA_AVULSA"), kSemChave);
        ds.SetRecNo(c.linha);
        QStringList esperado = antes;
        const QString novo = QStringLiteral("0|mudado");
        if (c.mudanca == Mudanca::Apaga) {
            ds.Delete();
            esperado.removeAt(c.linha - 1);
        } else {
            if (c.mudanca == Mudanca::Edita) ds.Edit();
            else ds.Insert();
            ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->SetAsInteger(0);
            ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(QStringLiteral("mudado"));
            ds.Post();
            if (c.mudanca == Mudanca::Edita) esperado.replace(c.linha - 1, novo);
            else esperado.insert(c.linha - 1, novo);
        }
        ASSERT_EQ(ds.ChangeCount(), 1);
        QStringList lidas;
        int foraDoLugar = 0;
        QString erro;
        try {
            for (ds.First(); !ds.Eof() && lidas.size() < 2000; ds.Next()) {
                const data::TField* codigo = ds.FieldByName(QStringLiteral("PES_IN_CODIGO"));
                lidas << (codigo->IsNull() ? QStringLiteral("<null>") : codigo->AsString()) + QLatin1Char('|') +
                             ds.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString();
                if (ds.RecNo() != lidas.size()) ++foraDoLugar;
                if (lidas.size() == c.reinicioEm) ASSERT_NO_FATAL_FAILURE(reinicia(true));
            }
        } catch (const rtl::Exception& e) {
            erro = e.Message;
        }
        EXPECT_EQ(erro.toStdString(), "");
        EXPECT_EQ(foraDoLugar, 0);
        EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(ds.ChangeCount(), 1);
        // The change on its row: read there again after the walk.
        if (c.mudanca != Mudanca::Apaga) {
            ds.SetRecNo(c.linha);
            EXPECT_EQ(ds.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString(), QStringLiteral("mudado"));
            EXPECT_NE(ds.UpdateStatus(), data::usUnmodified);
        }
    }
    TamanhoPacote = tamanho;
}

}  // namespace

namespace {

// "code|name" of every row a framework dataset holds, sorted by code.
QStringList doDataSet(TOxClientDataSet& ds) {
    std::vector<std::pair<int, QString>> linhas;
    for (ds.First(); !ds.Eof(); ds.Next())
        linhas.emplace_back(ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger(),
                            ds.FieldByName(QStringLiteral("PES_ST_NOME"))->AsString());
    std::sort(linhas.begin(), linhas.end());
    QStringList out;
    for (const auto& [codigo, nome] : linhas) out << QStringLiteral("%1|%2").arg(codigo).arg(nome);
    return out;
}

}  // namespace

// A dataset opened in packets of 10 has most rows still on the server when a
// row is written: saved by the dataset itself, or by another user (the `sql`
// command). Walked to the end, it holds the rows of the query as they stood
// when it was opened plus its own saved row, each exactly once; a row another
// user wrote afterwards does not come in, and a row it deletes leaves no copy.
TEST_F(PontaAPonta, RowsWrittenWhilePacketsAreUnfetchedComeOnceAsOfTheOpening) {
    const uint16_t tamanho = TamanhoPacote;
    TamanhoPacote = 10;
    enum class Escrita { PeloDataSet, PeloComandoSql, Ambos };
    struct Caso {
        const char* nome;
        Escrita escrita;
    };
    for (const Caso& c : {Caso{"saved by the dataset", Escrita::PeloDataSet},
                          Caso{"written by another user", Escrita::PeloComandoSql}, Caso{"both", Escrita::Ambos}}) {
        SCOPED_TRACE(c.nome);
        const QStringList naAbertura = codigosENomes(banco, kConsulta);
        ASSERT_EQ(naAbertura.size(), 250);
        TOxClientDataSet ds;
        abrePessoas(ds);
        ASSERT_EQ(ds.RecordCount(), 10);

        QStringList esperado = naAbertura;
        if (c.escrita != Escrita::PeloComandoSql) {
            ds.Append();
            ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->SetAsInteger(3100);
            ds.FieldByName(QStringLiteral("PES_ST_NOME"))->SetAsString(QStringLiteral("Nova 3100"));
            ds.Post();
            ASSERT_EQ(ds.ApplyUpdates(0), 0);
            esperado << QStringLiteral("3100|Nova 3100");
        }
        if (c.escrita != Escrita::PeloDataSet) {
            ASSERT_EQ(standins->Comando(QStringLiteral(
                          "sql INSERT INTO OXGLO.GLO_PESSOA (PES_IN_CODIGO, PES_ST_NOME) VALUES (3200, 'Outra 3200'); "
                          "UPDATE OXGLO.GLO_PESSOA SET PES_ST_NOME = 'Mudou' WHERE PES_IN_CODIGO IN (5, 200)")),
                      QStringLiteral("FEITO"));
        }
        // The server now holds the rows written, each once.
        const int noServidor = valorNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM GLO_PESSOA")).toInt();
        EXPECT_EQ(noServidor, 250 + (c.escrita == Escrita::Ambos ? 2 : 1));
        EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM GLO_PESSOA WHERE PES_IN_CODIGO IN (3100, 3200)")),
                  QString::number(noServidor - 250));

        // Rows 5 (in the first packet) and 200 (not fetched yet) as they were at the opening.
        const QStringList lidas = doDataSet(ds);
        EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(ds.RecordCount(), esperado.size());

        if (c.escrita != Escrita::PeloComandoSql) {
            // Deleting its own row leaves no copy of it behind.
            ASSERT_TRUE(ds.Locate(QStringLiteral("PES_IN_CODIGO"), Variant(3100), {}));
            ds.Delete();
            ASSERT_EQ(ds.ApplyUpdates(0), 0);
            EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM GLO_PESSOA WHERE PES_IN_CODIGO = 3100")),
                      QStringLiteral("0"));
            EXPECT_FALSE(ds.Locate(QStringLiteral("PES_IN_CODIGO"), Variant(3100), {}));
            EXPECT_EQ(ds.RecordCount(), esperado.size() - 1);
        }
        ds.Close();
        ASSERT_EQ(standins->Comando(QStringLiteral(
                      "sql DELETE FROM OXGLO.GLO_PESSOA WHERE PES_IN_CODIGO > 250; UPDATE OXGLO.GLO_PESSOA "
                      "SET PES_ST_NOME = 'Pessoa ' || printf('%03d', PES_IN_CODIGO) WHERE PES_IN_CODIGO IN (5, 200)")),
                  QStringLiteral("FEITO"));
    }
    TamanhoPacote = tamanho;
}

// A cursor opened inside another user's transaction gives the rows it saw at
// its opening even when that transaction is rolled back before the rest is
// fetched, as a server cursor reads as of its opening.
TEST_F(PontaAPonta, ACursorOpenedInATransactionKeepsItsRowsAfterTheRollback) {
    const auto s = conecta();
    const String nome = provedor(*s, kConsulta);
    ASSERT_EQ(standins->Comando(QStringLiteral(
                  "sql BEGIN; INSERT INTO OXGLO.GLO_PESSOA (PES_IN_CODIGO, PES_ST_NOME) VALUES (3300, 'Desfeita')")),
              QStringLiteral("FEITO"));
    const QStringList naAbertura = codigosENomes(banco, kConsulta);  // the file without the open transaction's row
    QStringList lidas = pacote(*s, nome, kConsulta, 10, true);
    ASSERT_EQ(standins->Comando(QStringLiteral("sql ROLLBACK")), QStringLiteral("FEITO"));
    EXPECT_EQ(valorNoBanco(banco, QStringLiteral("SELECT COUNT(*) FROM GLO_PESSOA")), QStringLiteral("250"));
    lidas += pacote(*s, nome, kConsulta, -1);
    EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(),
              (naAbertura + QStringList{QStringLiteral("3300|Desfeita")}).join(QLatin1Char(',')).toStdString());
}

namespace {

// Pages of a file the process holds in its page tables, from the kernel's
// account of its mappings (/proc/<pid>/smaps), and the file's pages.
struct Paginas {
    qint64 mapeadas = 0, arquivo = 0;
};

Paginas paginasMapeadas(qint64 pid, const QString& arquivo) {
    Paginas r;
    r.arquivo = (QFileInfo(arquivo).size() + 4095) / 4096;
    const QString caminho = QFileInfo(arquivo).canonicalFilePath();
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return r;
    bool doArquivo = false;
    for (const QByteArray& l : f.readAll().split('\n')) {
        const QList<QByteArray> campos = l.simplified().split(' ');
        if (campos.size() >= 5 && campos[0].contains('-') && !l.endsWith(':'))  // a mapping's first line
            doArquivo = campos.size() >= 6 && QString::fromUtf8(campos.mid(5).join(' ')) == caminho;
        else if (doArquivo && campos.size() == 3 && campos[0] == "Rss:")
            r.mapeadas += campos[1].toLongLong() / 4;
    }
    return r;
}

// Every field of the people's table, as SQLite gives it and as a dataset's
// fields read it: dates as yyyy-mm-dd, numbers with two decimals ("<null>" for NULL).
const QString kTodosOsCampos = QStringLiteral(
    "SELECT PES_IN_CODIGO, PES_ST_NOME, PES_ST_CPF, CID_IN_CODIGO, date(PES_DT_CADASTRO), printf('%.2f', PES_RE_LIMITE), "
    "PES_CH_ATIVO FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO");

QStringList todosOsCampos(data::TDataSet& ds) {
    const char* nomes[] = {"PES_IN_CODIGO", "PES_ST_NOME", "PES_ST_CPF", "CID_IN_CODIGO", "PES_DT_CADASTRO", "PES_RE_LIMITE", "PES_CH_ATIVO"};
    QStringList linhas;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList colunas;
        for (const char* nome : nomes) {
            const data::TField* f = ds.FieldByName(QLatin1String(nome));
            if (f->IsNull()) colunas << QStringLiteral("<null>");
            else if (f->DataType() == data::ftDateTime || f->DataType() == data::ftDate)
                colunas << QDate(1899, 12, 30).addDays(static_cast<qint64>(f->AsDateTime())).toString(Qt::ISODate);
            else if (f->DataType() == data::ftFloat || f->DataType() == data::ftBCD || f->DataType() == data::ftFMTBcd)
                colunas << QString::asprintf("%.2f", f->AsFloat());
            else colunas << f->AsString();
        }
        linhas << colunas.join(QLatin1Char('|'));
    }
    return linhas;
}

}  // namespace

// A dataset paging by 10 walks all 25 packets, then edits rows of several
// packets, deletes one, appends one, undoes some of it, is cloned, reopened
// with its changes pending, saved, changed and cancelled, and closed and
// opened again. At every step each field of each row reads what SQLite holds
// with the changes laid over it, the original values read what SQLite held
// before the save, and a change undone leaves no original behind.
TEST_F(PontaAPonta, EveryFieldOfManyPacketsReadsAsSQLiteThroughEditsUndoClonesAndReopens) {
    const uint16_t tamanho = TamanhoPacote;
    TamanhoPacote = 10;
    const QStringList banco0 = noBanco(banco, kTodosOsCampos);
    ASSERT_EQ(banco0.size(), 250);
    // SQLite's rows with column c of the row with code `codigo` set to `valor`, or the row removed.
    auto com = [](QStringList linhas, int codigo, int c, const QString& valor) {
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            QStringList col = linhas[i].split(QLatin1Char('|'));
            if (col[0].toInt() != codigo) continue;
            if (c < 0) linhas.removeAt(i);
            else {
                col[c] = valor;
                linhas[i] = col.join(QLatin1Char('|'));
            }
            break;
        }
        return linhas;
    };
    auto para = [](data::TDataSet& ds, int codigo) { return ds.Locate(QStringLiteral("PES_IN_CODIGO"), Variant(codigo), {}); };
    auto texto = [](const Variant& v) { return v.IsNull() ? QStringLiteral("<null>") : v.AsString(); };

    TOxClientDataSet ds;
    abrePessoas(ds);
    ASSERT_EQ(ds.RecordCount(), 10);
    EXPECT_EQ(todosOsCampos(ds).join(QLatin1Char('\n')).toStdString(), banco0.join(QLatin1Char('\n')).toStdString());
    ASSERT_EQ(ds.RecordCount(), 250);

    data::TField* nome = ds.FieldByName(QStringLiteral("PES_ST_NOME"));
    data::TField* cpf = ds.FieldByName(QStringLiteral("PES_ST_CPF"));
    auto poeNome = [&](int codigo, const QString& valor) {
        ASSERT_TRUE(para(ds, codigo));
        ds.Edit();
        nome->SetAsString(valor);
        ds.Post();
    };
    // Row 3 (first packet) edited and undone; row 47 edited twice, the second undone;
    // row 115 cleared; row 203 deleted and undone; row 155 deleted; a new row appended and undone.
    poeNome(3, QStringLiteral("Três"));
    poeNome(47, QStringLiteral("Quarenta e sete"));
    ds.Edit();
    cpf->Clear();
    ds.Post();
    ASSERT_TRUE(para(ds, 115));
    ds.Edit();
    cpf->Clear();
    ds.Post();
    ASSERT_TRUE(para(ds, 203));
    ds.Delete();
    ASSERT_TRUE(para(ds, 155));
    ds.Delete();
    ds.Append();
    ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->SetAsInteger(900);
    nome->SetAsString(QStringLiteral("Nova"));
    ds.Post();
    ASSERT_EQ(ds.ChangeCount(), 6);
    ASSERT_TRUE(ds.UndoLastChange(true));   // the new row
    ASSERT_TRUE(ds.UndoLastChange(true));   // row 155 back
    ASSERT_TRUE(ds.UndoLastChange(true));   // row 203 back
    ASSERT_TRUE(para(ds, 155));
    ds.Delete();
    ASSERT_TRUE(para(ds, 3));
    ds.RevertRecord();
    poeNome(47, QStringLiteral("Outro"));
    ASSERT_TRUE(ds.UndoLastChange(true));   // row 47's name as first edited
    EXPECT_EQ(ds.ChangeCount(), 3);

    QStringList esperado = com(banco0, 47, 1, QStringLiteral("Quarenta e sete"));
    esperado = com(esperado, 47, 2, QStringLiteral("<null>"));
    esperado = com(esperado, 115, 2, QStringLiteral("<null>"));
    esperado = com(esperado, 155, -1, QString());
    // What each step must leave: the rows, the changes pending and what the
    // original values of rows 3, 47, 115 and 203 read (those of `originais`).
    auto confere = [&](data::TDataSet& d, TOxClientDataSet& dono, const QStringList& linhas, const QStringList& originais,
                       int mudancas, const char* passo) {
        SCOPED_TRACE(passo);
        EXPECT_EQ(todosOsCampos(d).join(QLatin1Char('\n')).toStdString(), linhas.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(dono.ChangeCount(), mudancas);
        for (const int codigo : {3, 47, 115, 203}) {
            SCOPED_TRACE(codigo);
            ASSERT_TRUE(para(d, codigo));
            const QStringList col = originais.filter(QRegularExpression(QStringLiteral("^%1\\|").arg(codigo)))[0].split(QLatin1Char('|'));
            EXPECT_EQ(texto(d.FieldByName(QStringLiteral("PES_ST_NOME"))->OldValue()).toStdString(), col[1].toStdString());
            EXPECT_EQ(texto(d.FieldByName(QStringLiteral("PES_ST_CPF"))->OldValue()).toStdString(), col[2].toStdString());
        }
    };
    confere(ds, ds, esperado, banco0, 3, "edited");

    TOxClientDataSet clone;
    clone.CloneCursor(&ds, false, true);
    confere(clone, ds, esperado, banco0, 3, "clone");

    ds.Reopen();
    confere(ds, ds, esperado, banco0, 3, "reopened with the changes pending");
    // Saved: SQLite holds the changes, and they are the original values now.
    ASSERT_EQ(ds.ApplyUpdates(0), 0);
    ASSERT_EQ(noBanco(banco, kTodosOsCampos).join(QLatin1Char('\n')).toStdString(), esperado.join(QLatin1Char('\n')).toStdString());
    confere(ds, ds, esperado, esperado, 0, "saved");
    // Changes after the save, cancelled: the rows as saved, row 62 back in its place.
    poeNome(47, QStringLiteral("Cancelado"));
    ASSERT_TRUE(para(ds, 62));
    ds.Delete();
    ds.CancelUpdates();
    confere(ds, ds, esperado, esperado, 0, "changes cancelled");
    ds.Close();
    ds.Open();
    confere(ds, ds, esperado, esperado, 0, "closed and opened again");
    // A packet's last row deleted before the packets after it came, then put
    // back by an undo or by cancelling: it goes back in its place, not after them.
    for (const bool cancela : {false, true}) {
        ds.Close();
        ds.Open();
        ds.MoveBy(19);
        ASSERT_EQ(ds.FieldByName(QStringLiteral("PES_IN_CODIGO"))->AsInteger(), 20);
        ASSERT_EQ(ds.RecordCount(), 20);
        ds.Delete();
        ds.Last();
        if (cancela) ds.CancelUpdates();
        else ASSERT_TRUE(ds.UndoLastChange(true));
        confere(ds, ds, esperado, esperado, 0, cancela ? "row 20 deleted, cancelled" : "row 20 deleted, undone");
    }
    TamanhoPacote = tamanho;
}

// A program just started holds every page of its tables' file as it holds
// them after serving a while, so its first client's fetch faults none of
// them in; started again, it does so again. First, second and third client,
// and a client after rows were added that grow the file, read the query's rows
// as SQLite gives them.
TEST_F(PontaAPonta, AFreshProgramHoldsItsTablesFileBeforeItsFirstClient) {
    const uint16_t tamanho = TamanhoPacote;
    TamanhoPacote = 100;
    acrescentaPessoas(251, 40000);
    const QString tabelas = banco + QStringLiteral(".oxglo");
    auto leTudo = [this] {
        TOxClientDataSet ds;
        abrePessoas(ds);
        return doDataSet(ds);
    };
    for (int inicio = 1; inicio <= 2; ++inicio) {
        SCOPED_TRACE(QStringLiteral("start %1").arg(inicio).toStdString());
        reinicia(false);
        const Paginas p = paginasMapeadas(standins->Pid(), tabelas);
        EXPECT_GT(p.arquivo, 256);
        EXPECT_EQ(p.mapeadas, p.arquivo);
        for (int cliente = 1; cliente <= 3; ++cliente) {
            SCOPED_TRACE(QStringLiteral("client %1").arg(cliente).toStdString());
            // More rows than the file held: it grows past what was mapped at the start.
            if (cliente == 3) acrescentaPessoas(30001 + 10000 * inicio, 40000 + 10000 * inicio, QStringLiteral("Nova "));
            const QStringList esperado = codigosENomes(banco, kConsulta);
            ASSERT_EQ(esperado.size(), 30000 + 10000 * inicio + (cliente == 3 ? 10000 : 0));
            EXPECT_EQ(leTudo().join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
        }
    }
    TamanhoPacote = tamanho;
}

// Two datasets on two tables, on one client or on two (each its own session),
// in packets of 2. The first edits row 1 and deletes row 2 and keeps them
// pending; the second stands on row 2. The server is killed and started
// again on the same files; the second walks on first, then the first saves.
// A provider name never comes to mean another table: the save changes the
// first table alone, exactly as edited, the second stays as it was, and every
// walk meets each row once, with or without a key.
TEST_F(PontaAPonta, AProviderNameNeverServesAnotherTableAfterTheServerRestarts) {
    const uint16_t tamanho = TamanhoPacote;
    TamanhoPacote = 2;
    const struct {
        const char* nome;
        bool chave, doisClientes;
    } casos[] = {{"one client, keyed", true, false}, {"one client, no key", false, false},
                 {"two clients, keyed", true, true}, {"two clients, no key", false, true}};
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ++n;
        // A server as it starts for the first time on these files.
        ASSERT_NO_FATAL_FAILURE(reinicia(false));
        const QString a = QStringLiteral("F6_A%1").arg(n), b = QStringLiteral("F6_B%1").arg(n);
        for (const QString& t : {a, b})
            ASSERT_EQ(standins->Comando(QStringLiteral("sql CREATE TABLE OXGLO.%1 (N NUMBER(9)%2, S VARCHAR(20)); "
                                                       "INSERT INTO OXGLO.%1 WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL "
                                                       "SELECT i + 1 FROM k WHERE i < 6) SELECT i, '%3-' || i FROM k")
                                            .arg(t, c.chave ? QStringLiteral(" PRIMARY KEY") : QString(),
                                                 t == a ? QStringLiteral("t1") : QStringLiteral("t2"))),
                      QStringLiteral("FEITO"));
        const QString sqlA = QStringLiteral("SELECT * FROM OXGLO.%1 ORDER BY N").arg(a);
        const QString sqlB = QStringLiteral("SELECT * FROM OXGLO.%1 ORDER BY N").arg(b);
        const QStringList linhasB = noBanco(banco, sqlB);
        TOxRemoteServer outro;
        outro.ServerName = servidor->ServerName;
        outro.SetName(QStringLiteral("Rs_Outro"));
        const auto caminha = [](TOxClientDataSet& ds, bool doInicio) {
            QStringList out;
            if (doInicio) ds.First();
            for (; !ds.Eof() && out.size() < 20; ds.Next())
                out << ds.FieldByName(QStringLiteral("N"))->AsString() + QLatin1Char('|') + ds.FieldByName(QStringLiteral("S"))->AsString();
            return out;
        };
        {
            TOxClientDataSet x, y;
            abre(x, a, sqlA);
            y.SetServidorRemoto(c.doisClientes ? &outro : servidor.get());
            y.TableOwner = QStringLiteral("OXGLO");
            y.TableName = b;
            y.SQL().SetText(sqlB);
            y.Open();
            ASSERT_EQ(x.RecordCount(), 2);
            ASSERT_EQ(y.RecordCount(), 2);
            ASSERT_NE(x.ProviderName(), y.ProviderName());
            x.Edit();
            x.FieldByName(QStringLiteral("S"))->SetAsString(QStringLiteral("mudado-em-X"));
            x.Post();
            x.Next();
            x.Delete();
            y.Next();
            ASSERT_EQ(y.FieldByName(QStringLiteral("N"))->AsInteger(), 2);
            ASSERT_NO_FATAL_FAILURE(reinicia(true));

            // The second walks on from row 2 over the restarted server.
            EXPECT_EQ(caminha(y, false).join(QLatin1Char(',')).toStdString(), linhasB.mid(1).join(QLatin1Char(',')).toStdString());
            EXPECT_EQ(x.ChangeCount(), 2);
            QString erro;
            try {
                // Every record refused may be: what was not refused is written.
                EXPECT_EQ(x.ApplyUpdates(-1), 0);
            } catch (const rtl::Exception& e) {
                erro = e.Message;
            }
            EXPECT_EQ(erro.toStdString(), "");
            EXPECT_EQ(x.ChangeCount(), 0);
            EXPECT_EQ(noBanco(banco, sqlA).join(QLatin1Char(',')).toStdString(), "1|mudado-em-X,3|t1-3,4|t1-4,5|t1-5,6|t1-6");
            EXPECT_EQ(noBanco(banco, sqlB).join(QLatin1Char(',')).toStdString(), linhasB.join(QLatin1Char(',')).toStdString());
            EXPECT_EQ(caminha(x, true).join(QLatin1Char(',')).toStdString(), "1|mudado-em-X,3|t1-3,4|t1-4,5|t1-5,6|t1-6");
            EXPECT_EQ(caminha(y, true).join(QLatin1Char(',')).toStdString(), linhasB.join(QLatin1Char(',')).toStdString());
        }
        outro.SetConnected(false);
    }
    TamanhoPacote = tamanho;
}

// Changes pending on a table with rows alike, or with a key an edit changes,
// laid back over the rows read anew: by a Reopen, or by a walk across a
// restart of the server (killed) with nothing changed on it. An inserted
// record comes back before the row that followed it even when an edit is
// pending on that row too, several before one row in their order; each edit
// on its own row; the walk goes on from the cursor's record, meets every row
// once and raises nothing; the save then writes each change once, as sqlite3
// reads the table.
TEST_F(PontaAPonta, AnInsertComesBackBeforeItsRowWhenThatRowIsEditedToo) {
    const uint16_t tamanho = TamanhoPacote;
    struct Passo {
        char tipo;  // 'E' edits C ("B=n" edits B), 'I' inserts "A|B|C" before the row, 'V' goes to the row
        int linha;  // RecNo
        const char* valor;
    };
    const QStringList quatro{"a|1|x", "d|2|dup", "d|2|dup", "u|3|uni"};
    const QStringList quatroComChave{"a|1|x", "d|2|dup", "d|3|dup", "u|4|uni"};
    const QStringList dez{"a|1|x", "d|2|dup", "d|2|dup", "d|2|dup", "u|3|uni", "e|4|e", "e|4|e", "z|5|z", "y|6|y", "x|7|x"};
    QStringList dezComChave;
    for (int i = 0; i < dez.size(); ++i) dezComChave << QStringLiteral("%1|%2|%3").arg(dez[i].section('|', 0, 0)).arg(i + 1).arg(dez[i].section('|', 2));
    const struct {
        const char* nome;
        bool chave;
        int pacote;
        QStringList linhas;
        std::vector<Passo> passos;
        bool reinicia;  // else Reopen
    } casos[] = {
        {"an edited row, reopened", false, 100, quatro, {{'E', 4, "uni2"}, {'I', 4, "i1|10|ins1"}}, false},
        {"a key edited, reopened", true, 100, quatroComChave, {{'E', 4, "B=33"}, {'I', 4, "i1|10|ins1"}}, false},
        {"an edited copy, reopened", false, 100, quatro, {{'E', 3, "dupedit"}, {'I', 3, "i1|10|ins1"}}, false},
        {"an edited copy, packets of 2, restarted", false, 2, dez, {{'E', 3, "dupedit"}, {'I', 3, "i1|10|ins1"}}, true},
        {"two inserts before an edited row and one before row 2, restarted", false, 2, dez,
         {{'E', 5, "uni2"}, {'I', 5, "i1|10|ins1"}, {'I', 6, "i2|11|ins2"}, {'I', 2, "i3|12|ins3"}, {'V', 3, ""}}, true},
        {"inserts before two edited rows, reopened", false, 2, dez,
         {{'E', 5, "uni2"}, {'I', 5, "i1|10|ins1"}, {'E', 10, "zz"}, {'I', 10, "i2|11|ins2"}, {'V', 4, ""}}, false},
        {"inserts before two rows whose keys are edited, restarted", true, 2, dezComChave,
         {{'E', 4, "B=40"}, {'I', 4, "i1|100|ins1"}, {'E', 7, "B=60"}, {'I', 7, "i2|101|ins2"}, {'I', 7, "i3|102|ins3"}, {'V', 2, ""}},
         true}};
    int numero = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A table of its own: the server keeps what it read of a table's columns.
        TOxClientDataSet ds;
        const QString colunas = abreABC(ds, QStringLiteral("T47_%1").arg(++numero), c.linhas, c.chave, c.pacote);
        ASSERT_FALSE(HasFatalFailure());
        QStringList esperado = c.linhas;
        data::TField* a = ds.FieldByName(QStringLiteral("A"));
        data::TField* b = ds.FieldByName(QStringLiteral("B"));
        data::TField* cc = ds.FieldByName(QStringLiteral("C"));
        auto linha = [&] { return QStringLiteral("%1|%2|%3").arg(a->AsString(), b->AsString(), cc->AsString()); };
        int mudancas = 0;
        std::vector<std::pair<QString, QString>> recusadas;  // an edit of a copy, and the row as it stays
        for (const Passo& p : c.passos) {
            ds.MoveBy(p.linha - ds.RecNo());
            ASSERT_EQ(ds.RecNo(), p.linha);
            const QString valor = QLatin1String(p.valor);
            if (p.tipo == 'E') {
                ds.Edit();
                if (valor.startsWith(QLatin1String("B="))) b->SetAsInteger(valor.mid(2).toInt());
                else cc->SetAsString(valor);
                ds.Post();
                QStringList v = esperado[p.linha - 1].split(QLatin1Char('|'));
                const QString antes = v.join(QLatin1Char('|'));
                v[valor.startsWith(QLatin1String("B=")) ? 1 : 2] = valor.startsWith(QLatin1String("B=")) ? valor.mid(2) : valor;
                esperado[p.linha - 1] = v.join(QLatin1Char('|'));
                // The server refuses a save of one of several exact copies.
                if (!c.chave && c.linhas.count(antes) > 1) recusadas.emplace_back(esperado[p.linha - 1], antes);
                ++mudancas;
            } else if (p.tipo == 'I') {
                const QStringList v = valor.split(QLatin1Char('|'));
                ds.Insert();
                a->SetAsString(v[0]);
                b->SetAsInteger(v[1].toInt());
                cc->SetAsString(v[2]);
                ds.Post();
                esperado.insert(p.linha - 1, valor);
                ++mudancas;
            }
            ASSERT_EQ(linha(), esperado[p.linha - 1]);
        }
        const int aqui = ds.RecNo();
        if (c.reinicia) ASSERT_NO_FATAL_FAILURE(reinicia(true));
        else ds.Reopen();
        // From the cursor's record to the end (across the restart), then from the first.
        caminhos(ds, linha, esperado, aqui);
        EXPECT_EQ(ds.ChangeCount(), mudancas);
        int recusado = 0;
        try {
            recusado = ds.ApplyUpdates(-1);
        } catch (const EOxError&) {
            recusado = 1;
        }
        EXPECT_EQ(recusado, recusadas.empty() ? 0 : 1);
        EXPECT_EQ(ds.ChangeCount(), static_cast<int>(recusadas.size()));
        for (const auto& [editada, fica] : recusadas) esperado.replace(esperado.indexOf(editada), fica);
        QStringList salvas = noBanco(banco, colunas);
        salvas.sort();
        esperado.sort();
        EXPECT_EQ(salvas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
    }
    TamanhoPacote = tamanho;
}

// The program's log, read after it was killed at once after the last reply:
// every request answered has its line there, once, and from one client in the
// order sent (each packet's registration before its fetch); so with two
// clients fetching at the same time.
TEST_F(PontaAPonta, EveryAnsweredRequestIsInTheLogOfAProgramKilledRightAfter) {
    for (const int clientes : {1, 2}) {
        SCOPED_TRACE(clientes);
        ASSERT_NO_FATAL_FAILURE(reinicia(false));  // a log of its own
        std::vector<QStringList> enviadas(static_cast<size_t>(clientes));
        const auto busca = [&](int i) {
            const auto s = conecta();
            QStringList& e = enviadas[static_cast<size_t>(i)];
            const String nome = provedor(*s, kConsulta);
            e << QStringLiteral("app IAppServer.AS_DataRequest 9");
            for (bool primeiro = true;; primeiro = false) {
                const QStringList p = pacote(*s, nome, kConsulta, 1, primeiro);
                e << QStringLiteral("app IAppServer.AS_DataRequest 56") << QStringLiteral("app IAppServer.AS_GetRecords ") + nome;
                if (p.isEmpty()) break;
            }
        };
        std::vector<std::thread> outros;
        for (int i = 1; i < clientes; ++i) outros.emplace_back(busca, i);
        busca(0);
        for (std::thread& t : outros) t.join();
        standins->Mata();
        const QStringList linhas = standins->Encerra().filter(QRegularExpression(QStringLiteral("^app IAppServer\\.")));
        QStringList todas;
        for (const QStringList& e : enviadas) todas += e;
        ASSERT_EQ(enviadas[0].size(), 1 + 2 * 251);  // 250 rows one by one, then the empty packet
        if (clientes == 1) {
            EXPECT_EQ(linhas.join(QLatin1Char('\n')).toStdString(), todas.join(QLatin1Char('\n')).toStdString());
        } else {
            QStringList a = linhas, b = todas;
            a.sort();
            b.sort();
            EXPECT_EQ(a.join(QLatin1Char('\n')).toStdString(), b.join(QLatin1Char('\n')).toStdString());
        }
    }
}

// A table without a key whose times are stored in the forms SQLite reads
// besides "yyyy-MM-dd HH:mm:ss": each is read as SQLite's julianday reads it,
// to the millisecond; every row can be edited and saved, found by the time as
// read, and a time with milliseconds given by the user is stored with them.
TEST_F(PontaAPonta, StoredTimesInAnyFormSQLiteReadsAreReadAndTheirRowsSaved) {
    ASSERT_EQ(standins->Comando(QStringLiteral(
                  "sql CREATE TABLE OXGLO.F7_DATAS (S VARCHAR(20), D TIMESTAMP); INSERT INTO OXGLO.F7_DATAS VALUES "
                  "('a', '2020-01-01 10:00:00.500'), ('b', '2020-01-01T10:00:00'), ('c', '2020-01-01 10:00'), "
                  "('d', '2020-01-01 24:00:00'), ('e', '2020-01-01 10:00:00.123456'), ('f', '2020-01-01 10:00:00')")),
              QStringLiteral("FEITO"));
    const QString dias = QStringLiteral("SELECT S, julianday(D) - julianday('1899-12-30') FROM OXGLO.F7_DATAS ORDER BY S");
    const auto confere = [&](TOxClientDataSet& ds, const QStringList& esperado) {
        ASSERT_EQ(esperado.size(), 6);
        int i = 0;
        for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
            SCOPED_TRACE(esperado.value(i).toStdString());
            EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), esperado.value(i).section(QLatin1Char('|'), 0, 0));
            EXPECT_NEAR(ds.FieldByName(QStringLiteral("D"))->AsDateTime(), esperado.value(i).section(QLatin1Char('|'), 1).toDouble(),
                        1e-9);
        }
        EXPECT_EQ(i, 6);
    };
    const QStringList lidas = noBanco(banco, dias);
    TOxClientDataSet ds;
    abre(ds, QStringLiteral("F7_DATAS"), QStringLiteral("SELECT * FROM OXGLO.F7_DATAS ORDER BY S"));
    confere(ds, lidas);
    const QStringList antes = noBanco(banco, QStringLiteral("SELECT S, D FROM OXGLO.F7_DATAS ORDER BY S"));
    // 2020-01-02 11:22:33.456, as days since 1899-12-30.
    const double novo = 43832 + (((11 * 60 + 22) * 60 + 33) * 1000 + 456) / 86400000.0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        ds.FieldByName(QStringLiteral("S"))->SetAsString(ds.FieldByName(QStringLiteral("S"))->AsString() + QLatin1Char('2'));
        if (ds.RecNo() == 1) ds.FieldByName(QStringLiteral("D"))->SetAsDateTime(novo);
        ds.Post();
    }
    QString erro;
    try {
        EXPECT_EQ(ds.ApplyUpdates(0), 0);
    } catch (const rtl::Exception& e) {
        erro = e.Message;
    }
    EXPECT_EQ(erro.toStdString(), "");
    QStringList esperado;
    for (const QString& l : antes)
        esperado << l.section(QLatin1Char('|'), 0, 0) + QLatin1Char('2') + QLatin1Char('|') +
                        (l.startsWith(QLatin1Char('a')) ? QStringLiteral("2020-01-02 11:22:33.456") : l.section(QLatin1Char('|'), 1));
    EXPECT_EQ(noBanco(banco, QStringLiteral("SELECT S, D FROM OXGLO.F7_DATAS ORDER BY S")).join(QLatin1Char(',')).toStdString(),
              esperado.join(QLatin1Char(',')).toStdString());
    // Read again, as stored now.
    ds.Close();
    ds.Open();
    confere(ds, noBanco(banco, dias));
}

// A Delete of the last row fetched while the server has more, in small
// packets, the server killed and started again before it or not: the cursor
// goes on to the next row, the rows left are met once each by a walk from the
// first, and the save deletes just those rows, as sqlite3 reads the table.
// An insert pending before the row deleted keeps its place.
TEST_F(PontaAPonta, ADeleteOfTheLastRowFetchedGoesOnToTheNextRow) {
    const uint16_t tamanho = TamanhoPacote;
    const QStringList linhas{"a|1|x", "b|2|y", "c|3|z", "d|4|w"};
    const struct {
        const char* nome;
        int pacote;
        std::vector<int> apaga;  // RecNo of each Delete, in turn
        bool reinicia;           // before the last Delete
        int em;                  // the row the cursor is on after them (index in linhas)
        int insere = 0;          // RecNo a pending insert goes before, first (0: none)
    } casos[] = {{"packets of 1, the first row", 1, {1}, false, 1},
                 {"packets of 2, both rows of the first", 2, {1, 1}, false, 2},
                 {"packets of 2, the second row", 2, {2}, false, 2},
                 {"packets of 1, the first row, restarted", 1, {1}, true, 1},
                 {"packets of 2, the second row, restarted", 2, {2}, true, 2},
                 {"packets of 2, both rows of the first, restarted", 2, {1, 1}, true, 2},
                 {"packets of 2, an insert before the second row, that row, restarted", 2, {3}, true, 2, 2}};
    int numero = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TOxClientDataSet ds;
        const QString colunas = abreABC(ds, QStringLiteral("T47_D%1").arg(++numero), linhas, false, c.pacote);
        ASSERT_FALSE(HasFatalFailure());
        auto linha = [&] {
            return QStringLiteral("%1|%2|%3").arg(ds.FieldByName(QStringLiteral("A"))->AsString(),
                                                  ds.FieldByName(QStringLiteral("B"))->AsString(),
                                                  ds.FieldByName(QStringLiteral("C"))->AsString());
        };
        QStringList esperado = linhas;
        if (c.insere > 0) {
            ds.MoveBy(c.insere - ds.RecNo());
            ds.Insert();
            ds.FieldByName(QStringLiteral("A"))->SetAsString(QStringLiteral("i"));
            ds.FieldByName(QStringLiteral("B"))->SetAsInteger(50);
            ds.FieldByName(QStringLiteral("C"))->SetAsString(QStringLiteral("novo"));
            ds.Post();
            esperado.insert(c.insere - 1, QStringLiteral("i|50|novo"));
        }
        for (size_t i = 0; i < c.apaga.size(); ++i) {
            ds.MoveBy(c.apaga[i] - ds.RecNo());
            ASSERT_EQ(ds.RecNo(), c.apaga[i]);
            if (c.reinicia && i + 1 == c.apaga.size()) {
                ASSERT_NO_FATAL_FAILURE(reinicia(true));
            }
            ASSERT_EQ(linha().toStdString(), esperado[c.apaga[i] - 1].toStdString());
            ds.Delete();
            esperado.removeAt(c.apaga[i] - 1);
        }
        EXPECT_FALSE(ds.Eof());
        EXPECT_EQ(linha().toStdString(), linhas[c.em].toStdString());
        QStringList lidas;
        for (ds.First(); !ds.Eof() && lidas.size() < 10; ds.Next()) lidas << linha();
        EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(ds.ChangeCount(), static_cast<int>(c.apaga.size()) + (c.insere > 0 ? 1 : 0));
        EXPECT_EQ(ds.ApplyUpdates(0), 0);
        QStringList salvas = noBanco(banco, colunas);
        salvas.sort();
        esperado.sort();
        EXPECT_EQ(salvas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
    }
    TamanhoPacote = tamanho;
}

// Texts that SQLite's julianday reads no date in, written with sqlite3 into
// columns declared DATE, DATETIME and TIMESTAMP among dates it reads, walked
// reading every field, in packets of 100 and of 1. The fetch that reaches one
// fails naming its column and row, at once and again when the walk goes on;
// the rows before it read as julianday reads them, the empty text as no date
// (NULL, as the ERP's database stores an empty text). Mended on the files,
// the dataset reads every row when opened again, and rows whose date is the
// empty text or NULL are found by their date when saved.
TEST_F(PontaAPonta, ATextNoDateInADateColumnFailsTheFetchNamingItsColumnAndRow) {
    const uint16_t tamanho = TamanhoPacote;
    const struct {
        const char *tipo, *texto;
    } casos[] = {{"DATE", "abc"}, {"DATETIME", "2024-13-45"}, {"TIMESTAMP", "2023-02-30"}, {"DATE", "now"},
                 {"TIMESTAMP", "2024-01-05 10:00 fim"}};
    int n = 0;
    for (const auto& c : casos)
        for (const int pacote : {100, 1}) {
            const QString tabela = QStringLiteral("F8_DATAS%1").arg(++n);
            SCOPED_TRACE(QStringLiteral("%1 '%2', packets of %3").arg(QLatin1String(c.tipo), QLatin1String(c.texto)).arg(pacote).toStdString());
            ASSERT_NO_FATAL_FAILURE(EscreveNoBanco(
                banco, QStringLiteral("CREATE TABLE OXGLO.%1 (ID NUMBER(9) PRIMARY KEY, NOME VARCHAR(20), D %2); "
                                      "INSERT INTO OXGLO.%1 VALUES (1, 'um', '2024-01-05'), (2, 'dois', ''), (3, 'tres', NULL), "
                                      "(4, 'quatro', '2024-02-10 10:30:00.250'), (5, 'cinco', '%3'), (6, 'seis', '2024-03-01')")
                           .arg(tabela, QLatin1String(c.tipo), QLatin1String(c.texto))));
            // "ID|NOME|days since 1899-12-30" as sqlite3 reads the rows.
            const QString sql = QStringLiteral("SELECT * FROM OXGLO.%1 ORDER BY ID").arg(tabela);
            const auto esperado = [&] {
                return noBanco(banco, QStringLiteral("SELECT ID, NOME, julianday(D) - julianday('1899-12-30') FROM OXGLO.%1 ORDER BY ID")
                                          .arg(tabela));
            };
            QStringList lidas;
            const auto le = [&](TOxClientDataSet& ds) {
                data::TField* d = ds.FieldByName(QStringLiteral("D"));
                lidas << ds.FieldByName(QStringLiteral("ID"))->AsString() + QLatin1Char('|') +
                             ds.FieldByName(QStringLiteral("NOME"))->AsString() + QLatin1Char('|') +
                             (d->IsNull() ? QStringLiteral("<null>") : QString::number(d->AsDateTime(), 'f', 9));
            };
            const auto confere = [](const QStringList& obtidas, const QStringList& banco) {
                ASSERT_EQ(obtidas.size(), banco.size()) << obtidas.join(QLatin1Char(',')).toStdString();
                for (qsizetype i = 0; i < obtidas.size(); ++i) {
                    SCOPED_TRACE(banco[i].toStdString());
                    EXPECT_EQ(obtidas[i].section(QLatin1Char('|'), 0, 1), banco[i].section(QLatin1Char('|'), 0, 1));
                    const QString a = obtidas[i].section(QLatin1Char('|'), 2), b = banco[i].section(QLatin1Char('|'), 2);
                    if (b == QLatin1String("<null>")) EXPECT_EQ(a.toStdString(), "<null>");
                    else EXPECT_NEAR(a.toDouble(), b.toDouble(), 1e-8);
                }
            };
            TamanhoPacote = static_cast<uint16_t>(pacote);
            TOxClientDataSet ds;
            QString erro;
            try {
                ds.SetServidorRemoto(servidor.get());
                ds.TableOwner = QStringLiteral("OXGLO");
                ds.TableName = tabela;
                ds.SQL().SetText(sql);
                for (ds.Open(); !ds.Eof(); ds.Next()) le(ds);
            } catch (const rtl::Exception& e) {
                erro = e.Message;
            }
            const std::string falha = QStringLiteral("Coluna D, linha 5: o valor '%1' não se lê como data entre os anos 1 e 9999")
                                          .arg(QLatin1String(c.texto))
                                          .toStdString();
            EXPECT_EQ(erro.toStdString(), falha);
            // In packets of 100 the first holds row 5: nothing is read.
            confere(lidas, pacote == 1 ? esperado().mid(0, 4) : QStringList());
            if (pacote == 1) {
                // The walk goes on: the same row fails the same way.
                erro.clear();
                try {
                    ds.Next();
                } catch (const rtl::Exception& e) {
                    erro = e.Message;
                }
                EXPECT_EQ(erro.toStdString(), falha);
            }
            ASSERT_EQ(standins->Comando(QStringLiteral("sql UPDATE OXGLO.%1 SET D = '2024-02-20' WHERE ID = 5").arg(tabela)),
                      QStringLiteral("FEITO"));
            ds.Close();
            lidas.clear();
            for (ds.Open(); !ds.Eof(); ds.Next()) le(ds);
            confere(lidas, esperado());
            // Row 2's empty text given a date, row 3's NULL kept while its name changes.
            ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), Variant(2)));
            ds.Edit();
            ds.FieldByName(QStringLiteral("D"))->SetAsDateTime(45383);  // 2024-04-01
            ds.Post();
            ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), Variant(3)));
            ds.Edit();
            ds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("três"));
            ds.FieldByName(QStringLiteral("D"))->SetAsDateTime(45384);
            ds.Post();
            erro.clear();
            try {
                EXPECT_EQ(ds.ApplyUpdates(0), 0);
            } catch (const rtl::Exception& e) {
                erro = e.Message;
            }
            EXPECT_EQ(erro.toStdString(), "");
            EXPECT_EQ(noBanco(banco, QStringLiteral("SELECT ID, NOME, D FROM OXGLO.%1 WHERE ID IN (2, 3) ORDER BY ID").arg(tabela))
                          .join(QLatin1Char(','))
                          .toStdString(),
                      "2|dois|2024-04-01,3|três|2024-04-02");
        }
    TamanhoPacote = tamanho;
}

// A lookup over an open table dataset whose provider the server forgot when it
// was killed and started again: each question takes a provider of its own, as
// when its copy has none, and is asked once more, answered as sqlite3 reads
// the files; the sequence's next value is taken once, never twice. The copy
// the search window opens takes a new provider as the source would.
TEST_F(PontaAPonta, ALookupWhoseProviderTheRestartedServerForgotAsksANewOneOnce) {
    classes::TComponent dono;
    auto* fonte = new TOxClientDataSet(&dono);
    fonte->SetName(QStringLiteral("CDS_Cidade_"));
    fonte->SetPkFields(QStringLiteral("CID_IN_CODIGO"));
    abre(*fonte, QStringLiteral("GLO_CIDADE"), QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"));
    ASSERT_TRUE(fonte->ProviderName().startsWith(QLatin1String("PR_OXFASTSCRIPT_")));
    auto* fonteDados = new TOxDataSource(&dono);
    fonteDados->SetDataSet(fonte);
    auto* lk = new TOxCLookup(&dono);
    lk->SetName(QStringLiteral("LK_Cidade"));
    lk->SetLookupSource(fonteDados);
    lk->SetPrioridade(QStringLiteral("CID_ST_NOME"));
    TOxClientDataSet alvo;
    alvo.FieldDefs().Add(QStringLiteral("CID_IN_CODIGO"), data::ftInteger, 0);
    alvo.FieldDefs().Add(QStringLiteral("CID_ST_NOME"), data::ftString, 60);
    alvo.CreateDataSet();
    alvo.Append();
    data::TField* codigo = alvo.FieldByName(QStringLiteral("CID_IN_CODIGO"));
    const auto poe = [&](int valor) {
        RestauraFlag r(AtualizandoCampos);
        AtualizandoCampos = true;
        codigo->SetAsInteger(valor);
    };
    const auto sequencia = [&] { return valorNoBanco(banco, QStringLiteral("SELECT VALOR FROM SEQUENCIAS WHERE NOME = 'SEQ_GLO_CIDADE'")); };
    const auto cidade = [&](const QString& condicao) {
        return valorNoBanco(banco, QStringLiteral("SELECT CID_IN_CODIGO || '|' || CID_ST_NOME FROM OXGLO.GLO_CIDADE WHERE ") + condicao);
    };
    const struct {
        const char* nome;
        std::function<QString()> pergunta, noBanco;
    } casos[] = {
        {"E, a code that exists", [&] { poe(2); return QString::number(lk->ExisteValor(codigo)); },
         [&] { return valorNoBanco(banco, QStringLiteral("SELECT COUNT(*) > 0 FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 2")); }},
        {"E, a code that does not", [&] { poe(9); return QString::number(lk->ExisteValor(codigo)); },
         [&] { return valorNoBanco(banco, QStringLiteral("SELECT COUNT(*) > 0 FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 9")); }},
        {"P", [&] {
             const bool achou = lk->ProcuraValor(QStringLiteral("Joinville"), &alvo, QStringLiteral("CID_ST_NOME"),
                                                 QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"), QStringLiteral("CID_IN_CODIGO;CID_ST_NOME"));
             return QStringLiteral("%1 %2|%3").arg(int(achou)).arg(codigo->AsString(), alvo.FieldByName(QStringLiteral("CID_ST_NOME"))->AsString());
         },
         [&] { return QStringLiteral("1 ") + cidade(QStringLiteral("CID_ST_NOME = 'Joinville'")); }},
        {"L", [&] {
             poe(3);
             const bool achou = lk->LocalizaChave(&alvo, QStringLiteral("CID_IN_CODIGO"), String());
             TOxClientDataSet* c = lk->DataSetAtual();
             return QStringLiteral("%1 %2|%3").arg(int(achou)).arg(c->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsString(),
                                                              c->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString());
         },
         [&] { return QStringLiteral("1 ") + cidade(QStringLiteral("CID_IN_CODIGO = 3")); }},
        {"M", [&] {
             Variant proxima;
             lk->BuscaMaxPk(&alvo, proxima);
             return rtl::VarToStr(proxima);
         },
         [&] { return valorNoBanco(banco, QStringLiteral("SELECT MAX(CID_IN_CODIGO) + 1 FROM OXGLO.GLO_CIDADE")); }},
        {"the copy opened", [&] {
             lk->AbreDataSet();
             QStringList linhas;
             TOxClientDataSet* c = lk->DataSetAtual();
             for (c->First(); !c->Eof(); c->Next())
                 linhas << c->FieldByName(QStringLiteral("CID_IN_CODIGO"))->AsString() + QLatin1Char('|') +
                               c->FieldByName(QStringLiteral("CID_ST_NOME"))->AsString();
             c->Close();
             return linhas.join(QLatin1Char(','));
         },
         [&] {
             return noBanco(banco, QStringLiteral("SELECT CID_IN_CODIGO, CID_ST_NOME FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO"))
                 .join(QLatin1Char(','));
         }},
        {"S", [&] {
             const QString antes = sequencia();
             lk->SequenceName = QStringLiteral("SEQ_GLO_CIDADE");
             Variant proxima;
             lk->BuscaMaxPk(&alvo, proxima);
             lk->SequenceName.clear();
             return QStringLiteral("%1 %2").arg(rtl::VarToStr(proxima)).arg(sequencia().toInt() - antes.toInt());
         },
         [&] { return QStringLiteral("%1 1").arg(sequencia().toInt() + 1); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_NO_FATAL_FAILURE(reinicia(true));
        QString resposta;
        try {
            resposta = c.pergunta();
        } catch (const rtl::Exception& e) {
            resposta = e.Message;
        }
        EXPECT_EQ(resposta.toStdString(), c.noBanco().toStdString());
    }
}

// A command run on a table provider the server forgot when it was killed and
// started again is not run: the failure reaches the caller, again at a second
// try, and the table stays as it was. Opened again, the dataset takes a new
// provider, and the command then runs once.
TEST_F(PontaAPonta, ACommandOnAProviderTheRestartedServerForgotIsNotRunUntilTheDatasetOpensAgain) {
    const QString selecao = QStringLiteral("SELECT * FROM OXGLO.GLO_CIDADE ORDER BY CID_IN_CODIGO");
    const QString comando = QStringLiteral("UPDATE OXGLO.GLO_CIDADE SET CID_RE_ALIQUOTA = CID_RE_ALIQUOTA + 1 WHERE CID_IN_CODIGO = 1");
    const QString aliquota = QStringLiteral("SELECT CID_RE_ALIQUOTA FROM OXGLO.GLO_CIDADE WHERE CID_IN_CODIGO = 1");
    const QString antes = valorNoBanco(banco, aliquota);
    TOxClientDataSet ds;
    abre(ds, QStringLiteral("GLO_CIDADE"), selecao);
    const String nome = ds.ProviderName();
    ASSERT_NO_FATAL_FAILURE(reinicia(true));
    ds.SQL().SetText(comando);
    for (int vez = 0; vez < 2; ++vez) {
        QString erro;
        try {
            ds.ExecutaSQL();
        } catch (const rtl::Exception& e) {
            erro = e.Message;
        }
        EXPECT_EQ(erro, QStringLiteral("Provedor não encontrado: ") + nome);
        EXPECT_EQ(valorNoBanco(banco, aliquota), antes);
    }
    ds.SQL().SetText(selecao);
    ds.Open();
    EXPECT_NE(ds.ProviderName(), nome);
    ds.SQL().SetText(comando);
    ds.ExecutaSQL();
    EXPECT_DOUBLE_EQ(valorNoBanco(banco, aliquota).toDouble(), antes.toDouble() + 1);
}

// A table without a key walked in small packets after changes that leave the
// rows fetched so far unlike the server's: every row fetched before the
// cursor deleted (so the rows read anew show nothing before the rows still to
// come), or a row inserted and saved (which the server then holds at its own
// place, not where the dataset shows it). The rows are read anew by a Reopen,
// or by the walk itself across a restart of the server (killed), nothing
// changed on it: the walk goes on from the cursor's record and meets every
// row once, raising nothing; a walk from the first meets them all once; the
// save writes each change once, as sqlite3 reads the table.
TEST_F(PontaAPonta, AWalkWithoutAKeyGoesOnAfterItsFetchedRowsWentOrItsInsertWasSaved) {
    const uint16_t tamanho = TamanhoPacote;
    struct Passo {
        char tipo;  // 'D' deletes the row, 'I' inserts "A|B|C" before it, 'V' goes to it, 'S' saves, 'R' restarts, 'O' reopens
        int linha;  // RecNo
        const char* valor;
    };
    const QStringList dez{"a|1|x", "b|2|y", "c|3|z", "d|4|w", "e|5|v", "f|6|u", "g|7|t", "h|8|s", "i|9|r", "j|10|q"};
    const struct {
        const char* nome;
        int pacote;
        std::vector<Passo> passos;
    } casos[] = {
        {"packets of 1, the first row deleted, reopened", 1, {{'D', 1, ""}, {'O', 0, ""}}},
        {"packets of 1, the first row deleted, restarted", 1, {{'D', 1, ""}, {'R', 0, ""}}},
        {"packets of 1, the first two rows deleted, restarted twice", 1, {{'D', 1, ""}, {'R', 0, ""}, {'D', 1, ""}, {'R', 0, ""}}},
        {"packets of 2, both rows of the first deleted, reopened", 2, {{'D', 1, ""}, {'D', 1, ""}, {'O', 0, ""}}},
        {"packets of 2, an insert saved after a restart", 2, {{'V', 4, ""}, {'I', 4, "n|11|novo"}, {'R', 0, ""}, {'S', 0, ""}}},
        {"packets of 2, an insert saved, then restarted", 2, {{'V', 3, ""}, {'I', 3, "n|11|novo"}, {'S', 0, ""}, {'V', 5, ""}, {'R', 0, ""}}},
        {"packets of 2, an insert saved after a restart, then reopened", 2,
         {{'V', 4, ""}, {'I', 4, "n|11|novo"}, {'R', 0, ""}, {'S', 0, ""}, {'V', 5, ""}, {'O', 0, ""}}},
        {"packets of 2, two inserts saved, reopened, a row deleted, restarted", 2,
         {{'V', 4, ""}, {'I', 4, "n|11|novo"}, {'I', 2, "m|12|outro"}, {'S', 0, ""}, {'O', 0, ""}, {'D', 1, ""}, {'V', 6, ""}, {'R', 0, ""}}}};
    int numero = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TOxClientDataSet ds;
        const QString colunas = abreABC(ds, QStringLiteral("T47_N%1").arg(++numero), dez, false, c.pacote);
        ASSERT_FALSE(HasFatalFailure());
        data::TField* a = ds.FieldByName(QStringLiteral("A"));
        data::TField* b = ds.FieldByName(QStringLiteral("B"));
        data::TField* cc = ds.FieldByName(QStringLiteral("C"));
        auto linha = [&] { return QStringLiteral("%1|%2|%3").arg(a->AsString(), b->AsString(), cc->AsString()); };
        QStringList esperado = dez;
        int pendentes = 0;
        for (const Passo& p : c.passos) {
            if (p.linha > 0) {
                ds.MoveBy(p.linha - ds.RecNo());
                ASSERT_EQ(ds.RecNo(), p.linha);
                ASSERT_EQ(linha().toStdString(), esperado[p.linha - 1].toStdString());
            }
            switch (p.tipo) {
            case 'D':
                ds.Delete();
                esperado.removeAt(p.linha - 1);
                ++pendentes;
                break;
            case 'I': {
                const QStringList v = QString::fromLatin1(p.valor).split(QLatin1Char('|'));
                ds.Insert();
                a->SetAsString(v[0]);
                b->SetAsInteger(v[1].toInt());
                cc->SetAsString(v[2]);
                ds.Post();
                esperado.insert(p.linha - 1, QLatin1String(p.valor));
                ++pendentes;
                break;
            }
            case 'S':
                ASSERT_EQ(ds.ApplyUpdates(0), 0);
                pendentes = 0;
                break;
            case 'R': ASSERT_NO_FATAL_FAILURE(reinicia(true)); break;
            case 'O': ds.Reopen(); break;
            default: break;
            }
            ASSERT_EQ(ds.ChangeCount(), pendentes);
        }
        // From the cursor's record to the end, then from the first.
        const int aqui = ds.RecNo();
        EXPECT_GE(aqui, 1);
        caminhos(ds, linha, esperado, aqui);
        EXPECT_EQ(ds.ChangeCount(), pendentes);
        EXPECT_EQ(ds.ApplyUpdates(0), 0);
        EXPECT_EQ(ds.ChangeCount(), 0);
        QStringList salvas = noBanco(banco, colunas);
        salvas.sort();
        esperado.sort();
        EXPECT_EQ(salvas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
    }
    TamanhoPacote = tamanho;
}

// Rows 1 to 10 in packets of 1 or 2, with nothing of what was fetched shown:
// the only row fetched deleted while the fetch of the next one fails, or a
// filter that hides the first packets. First goes on fetching until a row is
// shown, so a walk from it meets every row left once, as sqlite3 reads them,
// before the save and after it. The failed delete stays, and its after-delete
// and after-scroll events fire, the totals following it.
TEST_F(PontaAPonta, FirstFetchesOnWhileNothingFetchedIsShown) {
    const uint16_t tamanho = TamanhoPacote;
    const struct {
        const char* nome;
        int pacote;
        const char* filtro;
        bool apaga;          // the first row, while the next packet's fetch fails
        bool caminhaAntes;   // a walk before the save
        bool mata = false;   // the server killed before the delete and started again after it
    } casos[] = {{"packets of 1, the delete's fetch fails, walked and saved", 1, "", true, true},
                 {"packets of 1, the delete's fetch fails, saved and walked", 1, "", true, false},
                 {"packets of 1, the server killed at the delete, walked and saved", 1, "", true, true, true},
                 {"packets of 1, the server killed at the delete, saved and walked", 1, "", true, false, true},
                 {"packets of 1, a filter hides the first four", 1, "A > 4", false, true},
                 {"packets of 2, a filter hides the first two packets", 2, "A > 4", false, true}};
    int numero = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString tabela = QStringLiteral("T47_F%1").arg(++numero);
        ASSERT_EQ(standins->Comando(QStringLiteral("sql CREATE TABLE OXGLO.%1 (A NUMBER(9) PRIMARY KEY, B VARCHAR2(10)); "
                                                   "INSERT INTO OXGLO.%1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                                   "SELECT i + 1 FROM n WHERE i < 10) SELECT i, 'b' || i FROM n")
                                        .arg(tabela)),
                  QStringLiteral("FEITO"));
        const QString onde = *c.filtro ? QStringLiteral(" WHERE ") + QString::fromLatin1(c.filtro) : QString();
        const QString restantes = QStringLiteral("SELECT A FROM OXGLO.%1%2 ORDER BY A").arg(tabela, onde);
        TamanhoPacote = static_cast<uint16_t>(c.pacote);
        TOxClientDataSet ds;
        ds.SetFilter(QString::fromLatin1(c.filtro));
        ds.SetFiltered(*c.filtro != 0);
        int depoisDeApagar = 0, depoisDeRolar = 0;
        abre(ds, tabela, QStringLiteral("SELECT * FROM OXGLO.%1 ORDER BY A").arg(tabela));
        ds.OnAfterDelete = [&](data::TDataSet*) { ++depoisDeApagar; };
        ds.OnAfterScroll = [&](data::TDataSet*) { ++depoisDeRolar; };
        const auto caminha = [&] {
            QStringList lidas;
            for (ds.First(); !ds.Eof() && lidas.size() < 20; ds.Next()) lidas << ds.FieldByName(QStringLiteral("A"))->AsString();
            return lidas.join(QLatin1Char(',')).toStdString();
        };
        QStringList esperado = noBanco(banco, restantes);
        ASSERT_FALSE(ds.Eof());
        if (!c.apaga) EXPECT_EQ(ds.FieldByName(QStringLiteral("A"))->AsString(), esperado.value(0));
        if (c.apaga) {
            ASSERT_EQ(ds.FieldByName(QStringLiteral("A"))->AsInteger(), 1);
            const QStringList portas = standins->MesmasPortas();
            if (c.mata) standins->Mata();
            else
                ASSERT_EQ(standins->Comando(QStringLiteral("falha AS_GetRecords EOxError|ORA-01555: snapshot too old")),
                          QStringLiteral("FEITO"));
            QString erro;
            try {
                ds.Delete();
            } catch (const rtl::Exception& e) {
                erro = e.Message;
            }
            if (c.mata) {
                EXPECT_FALSE(erro.isEmpty());
                standins = std::make_unique<ProcessoStandins>(banco, portas);
                ASSERT_EQ(standins->PortaServidor, portas.at(3).toInt());
            } else {
                EXPECT_TRUE(erro.contains(QStringLiteral("ORA-01555: snapshot too old"))) << erro.toStdString();
            }
            EXPECT_EQ(ds.ChangeCount(), 1);
            EXPECT_EQ(depoisDeApagar, 1);
            EXPECT_EQ(depoisDeRolar, 1);
            esperado.removeFirst();
        }
        if (c.caminhaAntes) EXPECT_EQ(caminha(), esperado.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(ds.ApplyUpdates(0), 0);
        EXPECT_EQ(noBanco(banco, restantes).join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(caminha(), esperado.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(caminha(), esperado.join(QLatin1Char(',')).toStdString());
    }
    TamanhoPacote = tamanho;
}

// A read-then-Next loop over one cursor of a table fetched in packets of 2
// while another cursor on the same records (its source, or a clone of it)
// deletes the record the loop stands on after the loop asked for Eof and
// before it read the fields. The loop reads the record that followed, fetched
// when it was not yet (as after a Delete of its own), and goes on: it meets
// every row left once, never the one before again. A record gone with none
// left after it reads no values, and the loop ends. A clone walks the rows
// its source has not fetched yet too. The source's save then deletes the row
// once, as sqlite3 reads the table.
TEST_F(PontaAPonta, ALoopOverACloneMeetsEveryRowLeftOnceWhenTheOtherCursorDeletesItsRecord) {
    const uint16_t tamanho = TamanhoPacote;
    const QStringList dez{"a|1|x", "b|2|y", "c|3|z", "d|4|w", "e|5|v", "f|6|u", "g|7|t", "h|8|s", "i|9|r", "j|10|q"};
    const struct {
        const char* nome;
        bool laco;       // the loop walks the clone (else the source, and the clone deletes)
        bool tudo;       // the source fetched every row before the loop
        int em;          // RecNo of the loop's record that goes; 0: none goes
        QStringList lidas;
    } casos[] = {
        {"the clone walks past what its source fetched", true, false, 0, dez},
        {"the clone's last row, deleted by the source, which had fetched all", true, true, 10, dez.mid(0, 9) << "||"},
        {"the clone's row, the last the source fetched, deleted by the source", true, false, 2,
         QStringList{dez[0]} + dez.mid(2)},
        {"the source's row, the last it fetched, deleted through the clone", false, false, 2, QStringList{dez[0]} + dez.mid(2)},
        {"the source's row in a packet, deleted through the clone", false, false, 3, dez.mid(0, 2) + dez.mid(3)}};
    int numero = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TOxClientDataSet ds;
        const QString colunas = abreABC(ds, QStringLiteral("T47_C%1").arg(++numero), dez, false, 2);
        ASSERT_FALSE(HasFatalFailure());
        if (c.tudo) ds.Last();
        ds.First();
        TOxClientDataSet clone;
        clone.CloneCursor(&ds, false);
        TOxClientDataSet& laco = c.laco ? clone : ds;
        TOxClientDataSet& outro = c.laco ? ds : clone;
        auto linha = [&] {
            return QStringLiteral("%1|%2|%3").arg(laco.FieldByName(QStringLiteral("A"))->AsString(),
                                                  laco.FieldByName(QStringLiteral("B"))->AsString(),
                                                  laco.FieldByName(QStringLiteral("C"))->AsString());
        };
        QStringList lidas;
        QString erro;
        try {
            for (laco.First(); !laco.Eof() && lidas.size() < 20; laco.Next()) {
                if (laco.RecNo() == c.em && lidas.size() == c.em - 1) {
                    outro.SetRecNo(c.em);
                    ASSERT_EQ(outro.RecNo(), c.em);
                    outro.Delete();
                }
                lidas << linha();
            }
        } catch (const rtl::Exception& e) {
            erro = e.Message;
        }
        EXPECT_EQ(erro.toStdString(), "");
        EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), c.lidas.join(QLatin1Char(',')).toStdString());
        QStringList esperado = dez;
        if (c.em > 0) esperado.removeAt(c.em - 1);
        EXPECT_EQ(ds.ChangeCount(), c.em > 0 ? 1 : 0);
        EXPECT_EQ(ds.ApplyUpdates(0), 0);
        EXPECT_EQ(noBanco(banco, colunas).join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
    }
    TamanhoPacote = tamanho;
}

// A clone standing on the last row its source fetched, in packets of 2; the
// server killed and started again; the source deletes that row, and its fetch
// of the next packet, meeting the new server, reads the rows anew. The clone
// follows the rows read anew: walked from the first and from the last, it
// meets each row left once and not the deleted one, and a step on from where
// it stands reads the row that followed the deleted one. The source's save
// deletes the row once.
TEST_F(PontaAPonta, ACloneFollowsItsSourceWhenTheSourceReadsItsRowsAnew) {
    const uint16_t tamanho = TamanhoPacote;
    const QStringList dez{"a|1|x", "b|2|y", "c|3|z", "d|4|w", "e|5|v", "f|6|u", "g|7|t", "h|8|s", "i|9|r", "j|10|q"};
    TOxClientDataSet ds;
    const QString colunas = abreABC(ds, QStringLiteral("T47_CR"), dez, true, 2);
    ASSERT_FALSE(HasFatalFailure());
    TOxClientDataSet clone;
    clone.CloneCursor(&ds, false);
    auto linha = [](TOxClientDataSet& d) {
        return QStringLiteral("%1|%2|%3").arg(d.FieldByName(QStringLiteral("A"))->AsString(),
                                              d.FieldByName(QStringLiteral("B"))->AsString(),
                                              d.FieldByName(QStringLiteral("C"))->AsString());
    };
    clone.SetRecNo(2);
    ASSERT_EQ(linha(clone).toStdString(), dez[1].toStdString());
    ASSERT_NO_FATAL_FAILURE(reinicia(true));
    ds.SetRecNo(2);
    ASSERT_EQ(linha(ds).toStdString(), dez[1].toStdString());
    ds.Delete();
    QStringList esperado = dez;
    esperado.removeAt(1);
    EXPECT_EQ(linha(ds).toStdString(), dez[2].toStdString());
    // The clone's row went and none after it is read yet: it stands on the one
    // before, and a step on reads the row that followed the deleted one.
    EXPECT_EQ(linha(clone).toStdString(), dez[0].toStdString());
    clone.Next();
    EXPECT_EQ(linha(clone).toStdString(), dez[2].toStdString());
    QStringList lidas;
    for (clone.First(); !clone.Eof() && lidas.size() < 20; clone.Next()) lidas << linha(clone);
    EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
    QStringList paraTras;
    for (clone.Last(); !clone.Bof() && paraTras.size() < 20; clone.Prior()) paraTras.prepend(linha(clone));
    EXPECT_EQ(paraTras.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
    EXPECT_EQ(ds.ChangeCount(), 1);
    EXPECT_EQ(clone.ChangeCount(), 1);
    EXPECT_EQ(ds.ApplyUpdates(0), 0);
    EXPECT_EQ(noBanco(banco, colunas).join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
    lidas.clear();
    for (clone.First(); !clone.Eof() && lidas.size() < 20; clone.Next()) lidas << linha(clone);
    EXPECT_EQ(lidas.join(QLatin1Char(',')).toStdString(), esperado.join(QLatin1Char(',')).toStdString());
    TamanhoPacote = tamanho;
}

// Date-times on both sides of 30/12/1899, written with sqlite3: ordered by
// the date field, and filtered by it, they follow the instants as SQLite's
// julianday orders them, not the stored numbers (before the base day the
// time of day counts away from zero).
TEST_F(PontaAPonta, DateTimesBeforeTheBaseDaySortAndFilterByTheirInstant) {
    ASSERT_EQ(standins->Comando(QStringLiteral(
                  "sql CREATE TABLE OXGLO.T47_DAT (ID NUMBER(9) PRIMARY KEY, D TIMESTAMP); INSERT INTO OXGLO.T47_DAT VALUES "
                  "(1, '1800-06-01 10:00:00'), (2, '1700-03-04 05:06:07'), (3, '1899-12-30 06:00:00'), "
                  "(4, '1899-12-29 12:00:00.500'), (5, '1900-01-01'), (6, '2020-05-06 07:08:09'), (7, '1800-06-01'), "
                  "(8, '1899-12-29'), (9, '1899-12-28 23:59:59'), (10, '1899-12-30'), (19, '1899-12-29 02:00:00'), "
                  "(20, '1899-12-29 21:00:00'), (21, '1800-06-01 23:00:00'), (22, '1800-06-01 01:00:00')")),
              QStringLiteral("FEITO"));
    TOxClientDataSet ds;
    abre(ds, QStringLiteral("T47_DAT"), QStringLiteral("SELECT * FROM OXGLO.T47_DAT ORDER BY ID"));
    ds.SetIndexFieldNames(QStringLiteral("D"));
    const struct { const char* filtro; const char* onde; } casos[] = {
        {"", ""},
        {"D >= '1899-12-29 06:00:00'", "julianday(D) >= julianday('1899-12-29 06:00:00')"},
        {"D > '1800-06-01 12:00:00'", "julianday(D) > julianday('1800-06-01 12:00:00')"},
        {"D < '1800-06-01 12:00:00'", "julianday(D) < julianday('1800-06-01 12:00:00')"},
        {"D <= '1899-12-29 12:00:00'", "julianday(D) <= julianday('1899-12-29 12:00:00')"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.filtro);
        ds.SetFilter(QString::fromLatin1(c.filtro));
        ds.SetFiltered(*c.filtro != 0);
        QStringList lidos;
        for (ds.First(); !ds.Eof() && lidos.size() < 20; ds.Next()) lidos << ds.FieldByName(QStringLiteral("ID"))->AsString();
        const QString onde = *c.onde ? QStringLiteral(" WHERE ") + QString::fromLatin1(c.onde) : QString();
        EXPECT_EQ(lidos.join(QLatin1Char(',')).toStdString(),
                  noBanco(banco, QStringLiteral("SELECT ID FROM OXGLO.T47_DAT%1 ORDER BY julianday(D)").arg(onde))
                      .join(QLatin1Char(','))
                      .toStdString());
    }
}

// Another user changes a row the dataset holds a change to, and sqlite3 leaves
// a text that is no date in its date column: the save is refused, and the
// server's copy of the row it sends back with the refusal is read as a fetch
// reads it: the save fails naming the column and the row, and none of it stays
// (the other row's change neither), instead of the refusal carrying the stored
// text as the row's date. The date mended, the same save stores the other row
// and is refused for that one as usual.
TEST_F(PontaAPonta, TheServersCopyOfARefusedRowReadsItsDateAsTheFetchDoes) {
    ASSERT_NO_FATAL_FAILURE(EscreveNoBanco(
        banco, QStringLiteral("CREATE TABLE OXGLO.F8_RECUSA (ID NUMBER(9) PRIMARY KEY, NOME VARCHAR(20), D DATE); "
                              "INSERT INTO OXGLO.F8_RECUSA VALUES (1, 'um', '2024-01-05'), (2, 'dois', '2024-01-06 10:00:00')")));
    const QString linhas = QStringLiteral("SELECT ID, NOME, D FROM OXGLO.F8_RECUSA ORDER BY ID");
    TOxClientDataSet ds;
    ds.SetName(QStringLiteral("CDS_Recusa_"));
    abre(ds, QStringLiteral("F8_RECUSA"), linhas);
    for (const auto& [id, nome] : {std::pair{1, "uno"}, std::pair{2, "two"}}) {
        ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), Variant(id)));
        ds.Edit();
        ds.FieldByName(QStringLiteral("NOME"))->SetAsString(QString::fromLatin1(nome));
        ds.Post();
    }
    ASSERT_NO_FATAL_FAILURE(
        EscreveNoBanco(banco, QStringLiteral("UPDATE OXGLO.F8_RECUSA SET NOME = 'outro', D = 'abc' WHERE ID = 2")));
    const auto salva = [&] {
        try {
            ds.ApplyUpdates(-1);
        } catch (const rtl::Exception& e) {
            return e.Message;
        }
        return QString();
    };
    EXPECT_EQ(salva().toStdString(), "Coluna D, linha ID = 2: o valor 'abc' não se lê como data entre os anos 1 e 9999");
    EXPECT_EQ(noBanco(banco, linhas), (QStringList{"1|um|2024-01-05", "2|outro|abc"}));
    EXPECT_EQ(ds.ChangeCount(), 2);

    ASSERT_NO_FATAL_FAILURE(EscreveNoBanco(banco, QStringLiteral("UPDATE OXGLO.F8_RECUSA SET D = '2024-03-01' WHERE ID = 2")));
    EXPECT_EQ(salva().toStdString(), "E17:Alterar|CDS_Recusa_|Registro não encontrado ou alterado por outro usuário");
    EXPECT_EQ(noBanco(banco, linhas), (QStringList{"1|uno|2024-01-05", "2|outro|2024-03-01"}));
    EXPECT_EQ(ds.ChangeCount(), 1);
}
