// The connection check with its LogConexao.log lines, a SQL Server refused through
// FreeTDS, and the log rows both databases receive.
#include "Fixture.h"

#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ui;

namespace {

// Line end used by the log file and the data link file, whose expected texts are built with it.
const QString CRLF = QStringLiteral("\r\n");

// A loopback port nobody listens on: bound to learn a free number, then released.
int portaFechada() {
    // The socket is bound with port 0 from the zeroed address, so the system picks a free loopback
    // port and getsockname reports it.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    // Closing frees the port again, so a connection to it is refused at once instead of waiting
    // for the time-out.
    if (s >= 0) close(s);
    // If creating, binding or querying the socket failed, port 1 is returned.
    return ok ? ntohs(a.sin_port) : 1;
}

// As Windows writes a data link file: UTF-16LE with BOM.
QByteArray udl(const QString& initString) {
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") + initString + CRLF;
    // The two bytes are the UTF-16LE byte order mark; the text follows as raw 16-bit units, two
    // bytes per QChar.
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return b;
}

// Rows as "a|b|c" texts, which a failing comparison prints readably.
std::vector<std::string> texto(const QList<QStringList>& linhas) {
    std::vector<std::string> out;
    for (const QStringList& l : linhas) out.push_back(l.join(QLatin1Char('|')).toStdString());
    return out;
}

// Restores the process's long time format.
struct FormatoHora {
    // Saves the current long time format and installs the given one; the destructor puts the saved
    // one back, so in the loop below each case's format lasts one iteration only.
    explicit FormatoHora(const QString& f) : antes(rtl::FormatSettings().LongTimeFormat) { rtl::FormatSettings().LongTimeFormat = f; }
    ~FormatoHora() { rtl::FormatSettings().LongTimeFormat = antes; }
    QString antes;
};

// Fixed-width labels: the system name and the status are padded so the timestamp that follows each
// one starts in the same column.
const QString kOracleOk = QStringLiteral("Conexão com o Oracle     : OK      ");
const QString kOracleFalha = QStringLiteral("Conexão com o Oracle     : Falha   ");
const QString kSqlOk = QStringLiteral("Conexão com o SQL Server : OK      ");
const QString kSqlFalha = QStringLiteral("Conexão com o SQL Server : Falha   ");

}  // namespace

// Adds to the shared fixture a window set up for connection tests, a way to point it at data link
// files, and readers for the log file and both log tables.
class ConexoesTest : public IntegradorTest {
protected:
    // 10/12/2025 09:05:03, a window that ran nothing at creation, and the emulated bases.
    TForm_Integracao_Lumeira* janela() {
        // Moves the fixture clock forward 75,903,000 ms (21 h 05 min 03 s), the point at which the
        // expected log lines read 09:05:03.
        relogio.clock.Advance((21 * 3600 + 5 * 60 + 3) * 1000);
        escreveIni(QString());
        auto* f = criaJanela();
        criaBases(5);
        // The log file is removed so each test starts without it; the append test checks that it
        // is absent.
        QFile::remove(caminho(QStringLiteral("LogConexao.log")));
        QFile s(caminho(QStringLiteral("sqlserver.udl")));
        EXPECT_TRUE(s.open(QIODevice::WriteOnly));
        // Data Source points at the closed loopback port, so connecting through this file is
        // refused; the password in it is checked later not to reach the log row.
        s.write(udl(QStringLiteral("Provider=SQLOLEDB.1;Password=Senha123;Persist Security Info=True;User ID=sa;"
                                   "Initial Catalog=portal;Data Source=127.0.0.1,%1")
                        .arg(portaFechada())));
        s.close();
        // A refused connection answers at once; the short time-out only guards a filtered port.
        f->Execucao().Conecta_SQLServer->SetConnectionTimeout(5);
        return f;
    }
    void aponta(TForm_Integracao_Lumeira* f, const QString& sqlServer, const QString& oracle) {
        // Both paths are written into the ini and ArquivoIni is then called with "L"; each test
        // calls aponta before connecting, so the window picks up the new paths.
        escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n").arg(caminho(sqlServer), caminho(oracle)));
        f->ArquivoIni(QStringLiteral("L"));
    }
    // The file's bytes.
    std::string logConexao() {
        QFile f(caminho(QStringLiteral("LogConexao.log")));
        // A missing file yields "<ausente>", so a failed comparison prints that instead of an
        // empty text.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<ausente>");
    }
    QList<QStringList> linhasErp() {
        // ifnull turns a NULL text into "<null>", so a NULL and an empty text compare as different
        // rows.
        return sql(QStringLiteral("erp.db"), QStringLiteral("select log_in_codigo, log_dt_cadastro, log_st_descricao, "
                                                             "ifnull(log_st_texto, '<null>') from opf_log_integracao order by log_in_codigo"));
    }
    QList<QStringList> linhasPortal() {
        return sql(QStringLiteral("portal.db"), QStringLiteral("select ifnull(tabela, '<null>'), atividade, ifnull(registros, '<null>'), "
                                                                "dthora from log order by id"));
    }
};

TEST_F(ConexoesTest, SqlServerRecusadoPeloFreeTdsDeixaFalhaNoLogENoErp) {
    auto* f = janela();
    aponta(f, QStringLiteral("sqlserver.udl"), QStringLiteral("erp.udl"));
    const QString udlSql = caminho(QStringLiteral("sqlserver.udl"));
    // The connection made first by ConectarOracle is written first, so its line comes before the
    // other one in the log file.
    f->Execucao().ConectarOracle();
    f->Execucao().ConectarSQLServer();
    EXPECT_EQ(f->Execucao().FalhaConexao(), 1);
    EXPECT_FALSE(f->Execucao().Conecta_SQLServer->Connected());
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());  // the connection tab shows nothing
    EXPECT_EQ(logConexao(), (kOracleOk + QStringLiteral("10/12/2025 09:05:03") + CRLF + kSqlFalha +
                             QStringLiteral("10/12/2025 09:05:03") + CRLF).toStdString());

    // Two spaces come before "Erro:"; what follows the prefix is the driver's own message.
    const QString prefixo = QStringLiteral("Não foi possível estabelecer conexão com o Sql Server através da udl indicada no caminho: ") +
                            udlSql + QStringLiteral("  Erro: ");
    const auto erp = linhasErp();
    ASSERT_EQ(erp.size(), 1);
    EXPECT_EQ(erp[0].mid(0, 3).join(QLatin1Char('|')),
              QStringLiteral("1|2025-12-10 09:05:03|##Erro ao conectar a base de dados SQL Server"));
    ASSERT_TRUE(erp[0][3].startsWith(prefixo)) << erp[0][3].toStdString();
    // The driver's message is kept, because the dialog shown later must end with the same text.
    const QString driver = erp[0][3].mid(prefixo.size());
    EXPECT_TRUE(driver.contains(QStringLiteral("[FreeTDS]")) && driver.contains(QStringLiteral("Unable to connect")))
        << driver.toStdString();
    // The message written to the log row must not carry the password from the data link file.
    EXPECT_FALSE(erp[0][3].contains(QStringLiteral("Senha123")));

    // Off the connection tab the failure is shown and the caller stops.
    f->PC_Integracao->SetActivePage(f->Ts_Integracao);
    // One second later, so the appended line reads 09:05:04 and can be told apart from the earlier
    // one.
    relogio.clock.Advance(1000);
    EXPECT_THROW(f->Execucao().ConectarSQLServer(), rtl::EAbort);
    ASSERT_EQ(dialogos.dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogos.dialogs.Messages[0].Type, mtError);
    // The dialog splits the message that the log row holds over three lines separated by CRLF,
    // with the driver text last.
    EXPECT_EQ(dialogos.dialogs.Messages[0].Text, QStringLiteral("Não foi possível estabelecer conexão com o SQL Server") + CRLF +
                                                     QStringLiteral("através da udl indicada no caminho: ") + udlSql + CRLF + driver);
    EXPECT_TRUE(QString::fromStdString(logConexao()).endsWith(kSqlFalha + QStringLiteral("10/12/2025 09:05:04") + CRLF));
    // The failed retry adds its own error row.
    EXPECT_EQ(linhasErp().size(), 2);
}

// One attempt pair per row, each appending to the same file, which the first creates.
TEST_F(ConexoesTest, LogConexaoRecebeUmaLinhaPorTentativa) {
    auto* f = janela();
    // Each case gives the data link files for both connections, the time format in force, the
    // lines the attempt pair appends, the expected FalhaConexao, and whether the second connection
    // throws.
    const struct {
        const char* sqlServer;
        const char* oracle;
        const char* formatoHora;
        QString linhas;
        int falha;
        bool sqlServerLevanta;  // the ERP row cannot be written either
    } casos[] = {
        {"portal.udl", "erp.udl", "hh:nn:ss", kOracleOk + "10/12/2025 09:05:03\r\n" + kSqlOk + "10/12/2025 09:05:03\r\n", 0, false},
        {"portal.udl", "nao_existe.udl", "h:nn:ss", kOracleFalha + "10/12/2025 9:05:03\r\n" + kSqlOk + "10/12/2025 9:05:03\r\n", 0, false},
        {"sqlserver.udl", "erp.udl", "hh:nn", kOracleOk + "10/12/2025 09:05\r\n" + kSqlFalha + "10/12/2025 09:05\r\n", 1, false},
        {"sqlserver.udl", "nao_existe.udl", "hh:nn:ss", kOracleFalha + "10/12/2025 09:05:03\r\n" + kSqlFalha + "10/12/2025 09:05:03\r\n", 1, true},
    };
    // The file is appended to and never truncated, so the expected content grows by one case's
    // lines per iteration.
    std::string esperado;
    ASSERT_FALSE(QFile::exists(caminho(QStringLiteral("LogConexao.log"))));
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.sqlServer) + " / " + c.oracle);
        FormatoHora formato(QString::fromLatin1(c.formatoHora));
        aponta(f, QString::fromLatin1(c.sqlServer), QString::fromLatin1(c.oracle));
        f->Execucao().ConectarOracle();
        // With the first connection failed as well, the error row for the refused one cannot be
        // written to the ERP base, and the exception escapes.
        if (c.sqlServerLevanta) EXPECT_THROW(f->Execucao().ConectarSQLServer(), rtl::EOleException);
        else f->Execucao().ConectarSQLServer();
        EXPECT_EQ(f->Execucao().FalhaConexao(), c.falha);
        esperado += c.linhas.toStdString();
        EXPECT_EQ(logConexao(), esperado);
    }
    // The window stays on the connection tab, where failures show no dialog.
    EXPECT_TRUE(dialogos.dialogs.Messages.empty());

    QFile::remove(caminho(QStringLiteral("LogConexao.log")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("LogConexao.log")));  // cannot be opened as a file
    // Called directly, the write failure surfaces as an exception; within a connection attempt it
    // is only reported, as the later test shows.
    EXPECT_THROW(f->Execucao().GravaLogConexao(QStringLiteral("x")), rtl::EInOutError);
}

TEST_F(ConexoesTest, LinhasDeLogDoErpEDoPortal) {
    auto* f = janela();
    aponta(f, QStringLiteral("portal.udl"), QStringLiteral("erp.udl"));
    // 5000 characters with a quote as the last one kept on each side.
    QString longo = QString(5000, QLatin1Char('x'));
    // Every 100 characters, the first five are replaced by the zero-padded offset (index 300
    // becomes "00300"), so the place where a cut falls can be read in the stored text.
    for (int i = 0; i < longo.size(); i += 100) longo.replace(i, 5, QString::number(i).rightJustified(5, QLatin1Char('0')));
    // Index 3994 is the last of the 3995 characters that the ERP row is expected to keep.
    longo[3994] = QLatin1Char('\'');
    // Index 180 falls at position 189 once the nine-character "###ERRO: " prefix is added, which
    // is the last of the 190 characters that the portal row keeps.
    longo[190 - 9 - 1] = QLatin1Char('\'');

    // The expected rows below show the rules: an empty table name writes the whole-run start or
    // end row with NULL text, whatever the count; a named start row has NULL text when the count
    // is 0; a named end row always states the count, even 0.
    f->Execucao().GravaLogInicioOracle(QString(), 0);
    f->Execucao().GravaLogInicioOracle(QString(), 15);
    f->Execucao().GravaLogInicioOracle(QStringLiteral("Tabela Contrato"), 0);
    f->Execucao().GravaLogInicioOracle(QStringLiteral("Tabela Contrato"), 1523);
    f->Execucao().GravaLogFimOracle(QStringLiteral("Tabela Contrato"), 0);
    f->Execucao().GravaLogFimOracle(QStringLiteral("Tabela d'Água"), 1523);
    f->Execucao().GravaLogFimOracle(QString(), 7);
    f->Execucao().GravaLogErroOracle(QStringLiteral("##Erro ao executar O'Brien"), longo);
    f->Execucao().GravaLogErroConexao(QStringLiteral("SQL Server"), QStringLiteral("it's 'quoted'"));
    // The clock is not advanced in this test, so every row carries the same timestamp.
    const QString quando = QStringLiteral("2025-12-10 09:05:03");
    const QList<QStringList> erp{
        {"1", quando, "***Inicio da integração (Orvex -> Lumeira)***", "<null>"},
        {"2", quando, "***Inicio da integração (Orvex -> Lumeira)***", "<null>"},
        {"3", quando, "Inicio da integração Tabela Contrato", "<null>"},
        {"4", quando, "Inicio da integração Tabela Contrato", "1523 registro(s) para inserir"},
        {"5", quando, "Fim da integração Tabela Contrato", "Inserido(s) 0 registro(s)"},
        {"6", quando, "Fim da integração Tabela d'Água", "Inserido(s) 1523 registro(s)"},
        {"7", quando, "***Fim da integração (Orvex -> Lumeira)***", "<null>"},
        {"8", quando, "##Erro ao executar O'Brien", longo.left(3995)},
        {"9", quando, "##Erro ao conectar a base de dados SQL Server", "it's 'quoted'"},
    };
    EXPECT_EQ(texto(linhasErp()), texto(erp));

    // On the portal an empty table name is stored as NULL and a zero count as "0", but a count
    // passed with an empty name is stored as NULL.
    f->Execucao().GravaLogInicioSQLServer(QString());
    f->Execucao().GravaLogInicioSQLServer(QStringLiteral("Contrato"));
    f->Execucao().GravaLogFimSQLServer(QStringLiteral("Contrato"), 0);
    f->Execucao().GravaLogFimSQLServer(QStringLiteral("Contrato"), 1523);
    f->Execucao().GravaLogFimSQLServer(QString(), 15);
    // The error row with an empty table name stores an empty text, not NULL, unlike the start and
    // end rows.
    f->Execucao().GravaLogErroSQLServer(QString(), longo);
    f->Execucao().GravaLogErroSQLServer(QStringLiteral("Cessão d'Água"), QStringLiteral("it's"));
    f->Execucao().Conecta_SQLServer->Close();
    f->Execucao().GravaLogErroSQLServer(QStringLiteral("Contrato"), QStringLiteral("sem conexão"));  // writes nothing
    EXPECT_FALSE(f->Execucao().Conecta_SQLServer->Connected());
    const QString erro190 = (QStringLiteral("###ERRO: ") + longo).left(190);
    ASSERT_EQ(erro190.size(), 190);
    ASSERT_TRUE(erro190.endsWith(QLatin1Char('\'')));
    const QList<QStringList> portal{
        {"<null>", "INI", "<null>", quando},
        {"Contrato", "INI", "<null>", quando},
        {"Contrato", "FIM", "0", quando},
        {"Contrato", "FIM", "1523", quando},
        {"<null>", "FIM", "<null>", quando},
        {"", erro190, "<null>", quando},
        {"Cessão d'Água", "###ERRO: it's", "<null>", quando},
    };
    EXPECT_EQ(texto(linhasPortal()), texto(portal));
}

// A LogConexao.log that cannot be written is reported under its own name on
// stderr; both connections are still made and the run can go on.
TEST_F(ConexoesTest, LogConexaoQueNaoSeEscreveNaoDerrubaAsConexoes) {
    auto* f = janela();
    aponta(f, QStringLiteral("portal.udl"), QStringLiteral("erp.udl"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("LogConexao.log")));  // cannot be opened as a file
    ::testing::internal::CaptureStderr();
    f->Execucao().ConectarOracle();
    f->Execucao().ConectarSQLServer();
    const QString erros = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(f->Execucao().FalhaConexao(), 0);
    EXPECT_TRUE(f->Execucao().Conecta_Oracle->Connected());
    EXPECT_TRUE(f->Execucao().Conecta_SQLServer->Connected());
    const QString onde = QStringLiteral("ERRO em %1: Erro de E/S").arg(caminho(QStringLiteral("LogConexao.log")));
    // One report for each of the two connection attempts, each naming the file's path.
    EXPECT_EQ(erros.count(onde), 2) << erros.toStdString();
    // Only the write failure reaches stderr, not the status line that could not be written.
    EXPECT_FALSE(erros.contains(QStringLiteral("conexão com o"))) << erros.toStdString();
    EXPECT_TRUE(linhasErp().isEmpty());  // no connection error row
}

// Error texts in the ERP log fit its column of 4000 bytes whatever the
// characters: cut on a character boundary, the beginning kept.
TEST_F(ConexoesTest, TextoDeErroCabeEmQuatroMilBytes) {
    auto* f = janela();
    aponta(f, QStringLiteral("portal.udl"), QStringLiteral("erp.udl"));
    f->Execucao().ConectarOracle();
    // For the last text, 3993 ASCII bytes plus two 4-byte characters give 4001 bytes, one over the
    // limit, so the cut must drop the whole second emoji rather than half of its surrogate pair.
    const QString textos[] = {QString(5000, QChar(0x94f6)),                                   // CJK, 3 bytes each
                              QStringLiteral("ação ").repeated(1000),                          // accents, 2 bytes
                              QStringLiteral("x").repeated(3993) + QString::fromUtf8("😀😀")};  // 4 bytes, a pair of UTF-16 units
    // A step's error and a connection's error (whose text may carry a long path).
    for (const QString& t : textos) {
        f->Execucao().GravaLogErroOracle(QStringLiteral("##Erro"), t);
        f->Execucao().GravaLogErroConexao(QStringLiteral("SQL Server"), t);
    }
    // Casting to blob makes SQLite's length count bytes instead of characters.
    const auto linhas = sql(QStringLiteral("erp.db"), QStringLiteral("select length(cast(log_st_texto as blob)), log_st_texto "
                                                                      "from opf_log_integracao order by log_in_codigo"));
    // Two rows per text, in the order written, so row i belongs to textos[i / 2].
    ASSERT_EQ(linhas.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const int bytes = linhas[i][0].toInt();
        EXPECT_LE(bytes, 4000) << i;
        EXPECT_GE(bytes, 3990) << i;  // no more than one character short of the room
        EXPECT_TRUE(textos[i / 2].startsWith(linhas[i][1])) << i;
        // Re-encoding the stored text gives the same byte count, which a cut that left part of a
        // character would not.
        EXPECT_EQ(linhas[i][1].toUtf8().size(), bytes) << i;  // whole characters only
    }
}

