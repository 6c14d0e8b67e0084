/*
 * Checks how TOxConfig reads two files: the client file, which gives each computer a group of
 * server slots, and the flags file. Each test builds a temporary folder tree with the executable
 * path pointing inside it. Constructing TOxConfig reads both files at once, fills the globals
 * ParametrosCliente and ParametrosConfig, moves the current folder to the application folder and
 * hands the server table to whatever balancer BalanceadorConfig returns. SetUp resets those
 * globals, fixes the computer name and installs a fake balancer that records each table. TearDown
 * restores the name source and leaves the temporary tree so that it can be removed.
 */
#include "framework/services/cOxConfig.h"
#include "framework/services/cUtil.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Turns the UTF-8 literals of the cases, some with accented letters, into QString.
QString S(const char* s) { return QString::fromUtf8(s); }

// Keeps, in order, every table the configuration hands over, and reports as selected whatever the
// test stores in selecionado.
struct BalanceadorFalso : IOxBalanceadorConfig {
    std::vector<TOxServidoresCliente> recebidos;
    TOxServidorConfig selecionado;
    void RecebeServidores(const TOxServidoresCliente& t) override { recebidos.push_back(t); }
    TOxServidorConfig ServidorSelecionado() const override { return selecionado; }
};

// One connection manager as OrvexClient.xml lists it.
QString Srv(const char* nome, const char* ativo, const char* host, const char* porta, const char* tipo = nullptr) {
    // CONNECTTYPE is written only when a type is given, so a null tipo exercises the default
    // connection type.
    QString x = QStringLiteral("<%1><ACTIVE>%2</ACTIVE><APPLSERVER>%3</APPLSERVER><SERVERPORT>%4</SERVERPORT>")
                    .arg(S(nome), S(ativo), S(host), S(porta));
    if (tipo) x += QStringLiteral("<CONNECTTYPE>%1</CONNECTTYPE>").arg(S(tipo));
    return x + QStringLiteral("</%1>").arg(S(nome));
}

QString Cliente(const QString& computadores, const QString& grupos) {
    return QStringLiteral("<?xml version=\"1.0\"?>\n<ORVEX>\n<COMPUTADORES>%1</COMPUTADORES>\n"
                          "<GRUPO_CONFIG>%2</GRUPO_CONFIG>\n</ORVEX>\n")
        .arg(computadores, grupos);
}

// An all-empty slot: what an unused, inactive or refused server position compares equal to.
const TOxServidorConfig kVazio{};

// A folder tree with the executable at <root>/<exe> and the files the test writes.
class Config : public ::testing::Test {
protected:
    // Holds the executable's folder and every file written; it is deleted with its contents when
    // the fixture ends.
    QTemporaryDir raiz;
    BalanceadorFalso balanceador;

    void SetUp() override {
        ASSERT_TRUE(raiz.isValid());
        // Both parameter globals are reset so that one test's reading cannot leak into the next.
        ParametrosCliente = TOxParametrosCliente();
        ParametrosConfig = TOxParametrosConfig();
        // A fixed computer name, so the group lookup does not depend on the machine running the
        // tests.
        TOxConfig::FonteNomeComputador = [] { return QStringLiteral("lab7"); };
        BalanceadorConfig = [this] { return &balanceador; };
        Executavel("inst/bin/Orvex");
    }
    void TearDown() override {
        TOxConfig::FonteNomeComputador = [] { return GetNomeComputador(); };
        BalanceadorConfig = nullptr;
        // Reading the configuration moves the current folder into the temporary tree, and moving
        // out lets that tree be removed.
        QDir::setCurrent(QDir::tempPath());
    }
    void Executavel(const char* relativo) {
        const QString exe = raiz.filePath(S(relativo));
        QDir().mkpath(QFileInfo(exe).path());
        // Only the folder is created; the executable file itself never exists.
        rtl::SetApplicationExeName(exe);
    }
    void Escreve(const char* relativo, const QString& texto) {
        const QString f = raiz.filePath(S(relativo));
        QDir().mkpath(QFileInfo(f).path());
        QFile arq(f);
        // Truncate, so a shorter text written over a longer one leaves nothing of the old file.
        ASSERT_TRUE(arq.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arq.write(texto.toUtf8());
    }
    void EscreveCliente(const QString& texto) { Escreve("inst/Config/OrvexClient.xml", texto); }
};

// ------------------------------------------------------------ OrvexClient.xml

TEST_F(Config, ClientFileIsLookedForAboveTheExecutableAndSetsThePrefix) {
    // The folder where the client file is found decides the relative paths. From bin it is one
    // level up and from bin/x86 two. The admin and service programs read a Config folder beside
    // themselves, but a plain program does not.
    const QString xml = Cliente({}, QStringLiteral("<DEFAULT><SERVERS>%1</SERVERS></DEFAULT>")
                                        .arg(Srv("S1", "TRUE", "mgr", "211")));
    const struct {
        const char* exe;
        const char* arquivo;  // empty: no file
        bool achou;
        const char* idiomas;
        const char* formatos;
        const char* temp;
    } casos[] = {
        {"inst/bin/Orvex", "inst/Config/OrvexClient.xml", true, "../Idiomas", "../FORMATOS/", "../TEMP"},
        {"inst/bin/x86/Orvex", "inst/Config/OrvexClient.xml", true, "../../Idiomas", "../../FORMATOS/", "../../TEMP"},
        {"z/adm/OrvexErpAdmin.exe", "z/adm/Config/OrvexClient.xml", true, "../Config/Idiomas", "Config/../FORMATOS/",
         "Config/../TEMP"},
        {"z/svc/orvexwindowsservice", "z/svc/Config/OrvexClient.xml", true, "../Config/Idiomas", "Config/../FORMATOS/",
         "Config/../TEMP"},
        {"z/other/Orvex", "z/other/Config/OrvexClient.xml", false, "", "", ""},  // Config beside a plain program
        {"none/bin/Orvex", "", false, "", "", ""},
        {"z/adm2/OrvexErpAdmin", "", false, "", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.exe);
        // Reset for each case, or paths found for the previous executable would remain.
        ParametrosCliente = TOxParametrosCliente();
        balanceador.recebidos.clear();
        Executavel(c.exe);
        if (*c.arquivo) Escreve(c.arquivo, xml);
        TOxConfig cfg;
        // A missing file is not an error: ErroLeitura stays empty and LeArquivoCliente just
        // returns false.
        EXPECT_TRUE(cfg.ErroLeitura().isEmpty()) << cfg.ErroLeitura().toStdString();
        EXPECT_EQ(cfg.LeArquivoCliente(), c.achou);
        EXPECT_EQ(QDir::current().canonicalPath(), QDir(rtl::ApplicationFolder()).canonicalPath());
        EXPECT_EQ(ParametrosCliente.PathIdiomas, S(c.idiomas));
        EXPECT_EQ(ParametrosCliente.PathFormatos, S(c.formatos));
        EXPECT_EQ(ParametrosCliente.PathTemp, S(c.temp));
        // The written port 211 becomes 311. A server with no type uses TCP, whose port is 100
        // above the one written.
        const TOxServidorConfig esperado =
            c.achou ? TOxServidorConfig{QStringLiteral("mgr"), 311, false} : kVazio;
        EXPECT_EQ(cfg.ServidoresCliente().Servers[0], esperado);
        // Every reading hands the balancer an emptied table first, then the one read.
        ASSERT_FALSE(balanceador.recebidos.empty());
        EXPECT_EQ(balanceador.recebidos.front().Servers[0], kVazio);
        EXPECT_EQ(balanceador.recebidos.back().Servers[0], esperado);
    }
}

TEST_F(Config, MalformedOrUnreadableClientFileGivesAClearErrorAndAnEmptyTable) {
    // Each text breaks the file a different way: bad XML, an empty file, a port with letters, or a
    // port out of range. The TCP limit is 65435 because 100 is added, HTTP may go up to 65535, and
    // 0 and negatives are refused.
    const struct { const char* texto; const char* trecho; } casos[] = {
        {"<ORVEX><COMPUTADORES></ORVEX>", "linha 1"},
        {"", "OrvexClient.xml"},
        {"<ORVEX>\n<GRUPO_CONFIG><DEFAULT><SERVERS>\n<S1><ACTIVE>TRUE</ACTIVE><SERVERPORT>21a</SERVERPORT></S1>"
         "</SERVERS></DEFAULT></GRUPO_CONFIG></ORVEX>",
         "SERVERPORT"},
        // Ports are 1 to 65535; over TCP the port used is 100 above the one written.
        {"<ORVEX><GRUPO_CONFIG><DEFAULT><SERVERS><S1><ACTIVE>TRUE</ACTIVE><SERVERPORT>2147483647</SERVERPORT></S1>"
         "</SERVERS></DEFAULT></GRUPO_CONFIG></ORVEX>",
         "SERVERPORT fora da faixa (\"2147483647\"): a porta vai de 1 a 65435 em TCP"},
        {"<ORVEX><GRUPO_CONFIG><DEFAULT><SERVERS><S1><ACTIVE>TRUE</ACTIVE><SERVERPORT>70000</SERVERPORT>"
         "<CONNECTTYPE>HTTP</CONNECTTYPE></S1></SERVERS></DEFAULT></GRUPO_CONFIG></ORVEX>",
         "SERVERPORT fora da faixa (\"70000\"): a porta vai de 1 a 65535."},
        {"<ORVEX><GRUPO_CONFIG><DEFAULT><SERVERS><S1><ACTIVE>TRUE</ACTIVE><SERVERPORT>65436</SERVERPORT></S1>"
         "</SERVERS></DEFAULT></GRUPO_CONFIG></ORVEX>",
         "SERVERPORT fora da faixa (\"65436\")"},
        {"<ORVEX><GRUPO_CONFIG><DEFAULT><SERVERS><S1><ACTIVE>TRUE</ACTIVE><SERVERPORT>0</SERVERPORT></S1>"
         "</SERVERS></DEFAULT></GRUPO_CONFIG></ORVEX>",
         "SERVERPORT fora da faixa (\"0\")"},
        {"<ORVEX><GRUPO_CONFIG><DEFAULT><SERVERS><S1><ACTIVE>TRUE</ACTIVE><SERVERPORT>-5</SERVERPORT></S1>"
         "</SERVERS></DEFAULT></GRUPO_CONFIG></ORVEX>",
         "SERVERPORT fora da faixa (\"-5\")"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EscreveCliente(S(c.texto));
        balanceador.recebidos.clear();
        TOxConfig cfg;  // made all the same
        // The error is kept at construction and names both the file and what is wrong.
        EXPECT_TRUE(cfg.ErroLeitura().contains(S(c.trecho))) << cfg.ErroLeitura().toStdString();
        EXPECT_TRUE(cfg.ErroLeitura().contains(QStringLiteral("OrvexClient.xml")));
        // LeArquivoCliente raises the kept error as EOxError with the same text.
        try {
            cfg.LeArquivoCliente();
            ADD_FAILURE() << "no error";
        } catch (const EOxError& e) {
            EXPECT_TRUE(e.Message.contains(S(c.trecho))) << e.Message.toStdString();
        }
        // A refused file leaves no active server and an empty table. The balancer's last table is
        // empty too, so no earlier server stays in use.
        EXPECT_EQ(cfg.ServidoresAtivos(), 0);
        EXPECT_EQ(cfg.ServidoresCliente().Servers[0], kVazio);
        ASSERT_FALSE(balanceador.recebidos.empty());
        EXPECT_EQ(balanceador.recebidos.back().Servers[0], kVazio);
    }
}

// A configuration file a person broke by hand: the box says why in Portuguese,
// after the file, line and column; one broken file after another, each read anew.
TEST_F(Config, ABrokenClientFileIsExplainedInPortuguese) {
    const struct { const char* texto; const char* motivo; } casos[] = {
        {"<ORVEX><COMPUTADORES></ORVEX>", "A marca <COMPUTADORES> é fechada por </ORVEX>"},
        {"", "O documento está vazio"},
        {"<ORVEX a='1' a='2'/>", "O atributo a aparece mais de uma vez"},
        {"<ORVEX/><OUTRO/>", "Há conteúdo depois do fim do documento"},
        {"<ORVEX>&nada;</ORVEX>", "A entidade 'nada' não foi definida"},
        {"<ORVEX><GRUPO_CONFIG>", "Os dados terminam antes do fechamento da marca <GRUPO_CONFIG>"},
        {"<ORVEX a=1/>", "Esperava-se \" ou ' no início do valor do atributo"},
    };
    // The message holds the cleaned path, then the line and column, then the reason after a colon.
    const QString arquivo = QDir::cleanPath(raiz.filePath(QStringLiteral("inst/Config/OrvexClient.xml")));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EscreveCliente(S(c.texto));
        TOxConfig cfg;
        const QString erro = cfg.ErroLeitura();
        EXPECT_TRUE(erro.startsWith(QStringLiteral("Arquivo %1 inválido: linha ").arg(arquivo))) << erro.toStdString();
        EXPECT_TRUE(erro.endsWith(QStringLiteral(": ") + QString::fromUtf8(c.motivo))) << erro.toStdString();
    }
}

TEST_F(Config, ComputerKeyAndGroupMatchWithoutRegardToCase) {
    // Three groups, each with one HTTP server on port 1000; the host tells which group was chosen.
    const QString grupos =
        QStringLiteral("<DEFAULT><SERVERS>%1</SERVERS></DEFAULT>"
                       "<LABS><SERVERS>%2</SERVERS></LABS>"
                       "<SALA><SERVERS>%3</SERVERS></SALA>")
            .arg(Srv("S", "TRUE", "default", "1000", "HTTP"), Srv("S", "TRUE", "labs", "1000", "HTTP"),
                 Srv("S", "TRUE", "sala", "1000", "HTTP"));
    // The keys are LAB7, COMPUTADOR_7LAB for a name that starts with a digit (an XML element name
    // cannot start with one), and fin01, which points to a group that is not defined.
    EscreveCliente(Cliente(QStringLiteral("<LAB7>labs</LAB7><COMPUTADOR_7LAB>Sala</COMPUTADOR_7LAB>"
                                          "<fin01>naoexiste</fin01>"),
                           grupos));
    const struct { const char* host; const char* chave; const char* servidor; } casos[] = {
        {"lab7", "lab7", "labs"},              // element LAB7, group text in lower case
        {"LAB7", "LAB7", "labs"},
        {"7lab", "COMPUTADOR_7lab", "sala"},   // leading digit
        {"fin01", "fin01", "default"},         // a group that GRUPO_CONFIG lacks
        {"outro", "outro", "default"},         // not listed
        {"", "", "default"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.host);
        const QString host = S(c.host);
        TOxConfig::FonteNomeComputador = [host] { return host; };
        // NomeComputador keeps the host's case and adds the COMPUTADOR_ prefix before a leading
        // digit, so 7lab becomes COMPUTADOR_7lab even though the file writes COMPUTADOR_7LAB.
        EXPECT_EQ(TOxConfig::NomeComputador(), S(c.chave));
        TOxConfig cfg;
        // Element names and group text match regardless of case. An unlisted host, an empty one,
        // or a group that GRUPO_CONFIG lacks all fall back to DEFAULT.
        EXPECT_EQ(cfg.ServidoresCliente().Servers[0].Host, S(c.servidor));
    }
}

TEST_F(Config, ServersFillTheirSlotsWithHostsPortsAndChannels) {
    // Six servers in one group. Slots follow the order in the file, and an inactive server leaves
    // its slot empty instead of moving the others up.
    const QString servidores = Srv("A", "TRUE", "mgr-a", "211") +            // no type: super-TCP
                               Srv("B", "false", "mgr-b", "212") +           // inactive: slot left empty
                               Srv("C", "True", "LOCAL_SERVERS", "213", "tcp") +
                               Srv("D", " TRUE ", "", "8080", "http") +      // empty host
                               Srv("E", "TRUE", "local_servers", "8081", "HTTPS") +
                               Srv("F", "", "mgr-f", "1");
    EscreveCliente(Cliente(QStringLiteral("<LAB7>LABS</LAB7>"),
                           QStringLiteral("<LABS><SERVERS>%1</SERVERS></LABS>"
                                          "<DEFAULT><SERVERS>%2</SERVERS></DEFAULT>")
                               .arg(servidores, Srv("X", "TRUE", "fallback", "9"))));
    TOxConfig cfg;
    ASSERT_TRUE(cfg.ErroLeitura().isEmpty()) << cfg.ErroLeitura().toStdString();
    // A, with no type, is TCP: 211 becomes 311. C's tcp does the same: 213 becomes 313. D and E,
    // over HTTP and HTTPS, keep 8080 and 8081 and set the flag. LOCAL_SERVERS in any case, and an
    // empty host, become the loopback address. ACTIVE is compared without case or surrounding
    // spaces, and an empty ACTIVE counts as inactive.
    const TOxServidorConfig esperados[] = {
        {QStringLiteral("mgr-a"), 311, false}, kVazio, {QStringLiteral("127.0.0.1"), 313, false},
        {QStringLiteral("127.0.0.1"), 8080, true}, {QStringLiteral("127.0.0.1"), 8081, true}, kVazio, kVazio,
    };
    for (int i = 0; i < 7; ++i) EXPECT_EQ(cfg.ServidoresCliente().Servers[i], esperados[i]) << i;
    // Four are active: A, C, D and E. DEFAULT's server is not used because LABS has active ones.
    EXPECT_EQ(cfg.ServidoresAtivos(), 4);
}

TEST_F(Config, GroupWithoutActiveServersOrReportServerFallsBackToDefault) {
    // DEFAULT holds one inactive and one HTTP server, an API host, and a report section. That
    // section has a backslash formats path, a local flag, and two TCP report servers, one inactive
    // and one active.
    const QString padrao =
        QStringLiteral("<DEFAULT><SERVERS>%1%2</SERVERS><API><HOST>api-default</HOST></API>"
                       "<CRYSTAL><PATHFORMATOS>\\\\rede\\formatos\\</PATHFORMATOS><USACRYSTALLOCAL>S</USACRYSTALLOCAL>"
                       "<SERVERS>%3%4</SERVERS></CRYSTAL></DEFAULT>")
            .arg(Srv("S1", "FALSE", "off", "1"), Srv("S2", "TRUE", "dflt", "500", "HTTP"),
                 Srv("R0", "FALSE", "off", "1"), Srv("R1", "TRUE", "rep-default", "700"));
    // A group with no active server takes DEFAULT's server list whole: slot 0 is empty and slot 1
    // is DEFAULT's HTTP server. The group's own API host still wins. A group with active servers
    // fills the slots itself, so 10 becomes 110.
    const struct {
        const char* nome;
        QString grupo;
        TOxServidorConfig slot0, slot1, relatorio;
        const char* api;
        const char* formatos;
    } casos[] = {
        {"no active server", QStringLiteral("<G><SERVERS>%1</SERVERS><API><HOST>api-g</HOST></API></G>")
                                 .arg(Srv("S", "FALSE", "g", "1")),
         kVazio, {QStringLiteral("dflt"), 500, true}, {QStringLiteral("rep-default"), 800, false}, "api-g",
         "//rede/formatos/"},
        {"active servers, no CRYSTAL", QStringLiteral("<G><SERVERS>%1</SERVERS></G>").arg(Srv("S", "TRUE", "g", "10")),
         {QStringLiteral("g"), 110, false}, kVazio, {QStringLiteral("rep-default"), 800, false}, "api-default",
         "//rede/formatos/"},
        {"own CRYSTAL with a report server",
         QStringLiteral("<G><SERVERS>%1</SERVERS><CRYSTAL><PATHFORMATOS>..\\formatos</PATHFORMATOS>"
                        "<SERVERS>%2</SERVERS></CRYSTAL></G>")
             .arg(Srv("S", "TRUE", "g", "10"), Srv("R", "TRUE", "rep-g", "90", "http")),
         {QStringLiteral("g"), 110, false}, kVazio, {QStringLiteral("rep-g"), 90, true}, "api-default",
         "../formatos"},
        {"CRYSTAL without an active server",
         QStringLiteral("<G><SERVERS>%1</SERVERS><CRYSTAL><PATHFORMATOS>x</PATHFORMATOS><SERVERS>%2</SERVERS>"
                        "</CRYSTAL></G>")
             .arg(Srv("S", "TRUE", "g", "10"), Srv("R", "FALSE", "rep-g", "90")),
         {QStringLiteral("g"), 110, false}, kVazio, {QStringLiteral("rep-default"), 800, false}, "api-default",
         "//rede/formatos/"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EscreveCliente(Cliente(QStringLiteral("<LAB7>G</LAB7>"), c.grupo + padrao));
        TOxConfig cfg;
        ASSERT_TRUE(cfg.ErroLeitura().isEmpty()) << cfg.ErroLeitura().toStdString();
        // The report server comes from the group's section only when that section has an active
        // server. Otherwise it is DEFAULT's R1, port 700 raised to 800, with the inactive R0
        // skipped.
        EXPECT_EQ(cfg.ServidoresCliente().Servers[0], c.slot0);
        EXPECT_EQ(cfg.ServidoresCliente().Servers[1], c.slot1);
        EXPECT_EQ(cfg.ServidoresCliente().ReportServer, c.relatorio);
        EXPECT_EQ(ParametrosCliente.ApiHost, S(c.api));
        // The formats path follows the section the report server came from, with backslashes
        // turned into slashes. The group's ..\formatos gives ../formatos, and in the last case x
        // is ignored.
        EXPECT_EQ(ParametrosCliente.PathFormatos, S(c.formatos));
    }
}

TEST_F(Config, ReportServerFallsBackToTheSelectedManagerAndDefaultsApply) {
    // The manager the balancer reports as selected; it is used when the file gives no usable
    // report server.
    balanceador.selecionado = {QStringLiteral("escolhido"), 311, false};
    // With no report section, the selected manager is the report server. A report server whose
    // port is not a number keeps its host but ends with TCP port 311, like the selected manager.
    // An HTTP one with an empty host gets the loopback address and keeps port 81.
    const struct { const char* nome; QString crystal; TOxServidorConfig relatorio; } casos[] = {
        {"no CRYSTAL", QString(), {QStringLiteral("escolhido"), 311, false}},
        {"port not a number", QStringLiteral("<CRYSTAL><SERVERS>%1</SERVERS></CRYSTAL>").arg(Srv("R", "TRUE", "rep", "x")),
         {QStringLiteral("rep"), 311, false}},
        {"http report server", QStringLiteral("<CRYSTAL><SERVERS>%1</SERVERS></CRYSTAL>").arg(Srv("R", "TRUE", "", "81", "HTTP")),
         {QStringLiteral("127.0.0.1"), 81, true}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EscreveCliente(Cliente({}, QStringLiteral("<DEFAULT><SERVERS>%1</SERVERS>%2</DEFAULT>")
                                       .arg(Srv("S", "TRUE", "m", "1"), c.crystal)));
        TOxConfig cfg;
        EXPECT_EQ(cfg.ServidoresCliente().ReportServer, c.relatorio);
        // The balancer receives the same report server that the configuration keeps.
        EXPECT_EQ(balanceador.recebidos.back().ReportServer, c.relatorio);
        // None of these files sets paths or report flags, so every default applies.
        EXPECT_EQ(ParametrosCliente.PathFormatos, QStringLiteral("../FORMATOS/"));
        EXPECT_EQ(ParametrosCliente.PathTemp, QStringLiteral("../TEMP"));
        EXPECT_EQ(ParametrosCliente.UsaCrystalLocal, QStringLiteral("N"));
        EXPECT_EQ(ParametrosCliente.UsaCrystalDireto, QStringLiteral("N"));
        EXPECT_FALSE(ParametrosCliente.RelatorioNoBanco);
    }
}

TEST_F(Config, WithoutABalancerTheTableIsKeptByTheConfiguration) {
    // With no balancer the configuration keeps the table itself. Port 5 becomes 105, and there is
    // no selected manager for the report server to fall back on.
    BalanceadorConfig = nullptr;
    EscreveCliente(Cliente({}, QStringLiteral("<DEFAULT><SERVERS>%1</SERVERS></DEFAULT>").arg(Srv("S", "TRUE", "m", "5"))));
    TOxConfig cfg;
    EXPECT_EQ(cfg.ServidoresCliente().Servers[0], (TOxServidorConfig{QStringLiteral("m"), 105, false}));
    EXPECT_EQ(cfg.ServidoresCliente().ReportServer, kVazio);  // nothing selected to fall back on
}

TEST_F(Config, MoreServersThanTheBalancerHasSlotsAreRefused) {
    // Exactly OxMaxServidores servers fit; one more is refused.
    for (const int n : {OxMaxServidores, OxMaxServidores + 1}) {
        SCOPED_TRACE(n);
        QString servidores;
        for (int i = 0; i < n; ++i)
            servidores += Srv("S", i == n - 1 ? "TRUE" : "FALSE", QByteArray::number(i).constData(), "10");
        EscreveCliente(Cliente({}, QStringLiteral("<DEFAULT><SERVERS>%1</SERVERS></DEFAULT>").arg(servidores)));
        TOxConfig cfg;
        if (n <= OxMaxServidores) {
            EXPECT_TRUE(cfg.ErroLeitura().isEmpty());
            EXPECT_EQ(cfg.ServidoresCliente().Servers[n - 1].Host, QString::number(n - 1));
            EXPECT_EQ(cfg.ServidoresAtivos(), 1);
        } else {
            // The message names both the count found and the maximum. The whole table is refused
            // rather than cut short.
            EXPECT_TRUE(cfg.ErroLeitura().contains(QStringLiteral("102 servidores"))) << cfg.ErroLeitura().toStdString();
            EXPECT_TRUE(cfg.ErroLeitura().contains(QStringLiteral("máximo é 101")));
            EXPECT_THROW(cfg.LeArquivoCliente(), EOxError);
            EXPECT_EQ(cfg.ServidoresAtivos(), 0);
            EXPECT_EQ(balanceador.recebidos.back().Servers[0], kVazio);
        }
    }
}

// ------------------------------------------------------------ OrvexConfig.xml

TEST_F(Config, FlagsFileIsLookedForBesideAndAboveTheExecutable) {
    // Element names match without case, and so do flag values: t is kept as T, and s turns
    // RELATORIOEXCEL on.
    const QString flags = QStringLiteral(
        "<CONFIG><pesquisaembranco>t</pesquisaembranco><VERSAOBACKOFFICE>4</VERSAOBACKOFFICE>"
        "<DESCONEXAO>S</DESCONEXAO><ORACLE>orcl</ORACLE>"
        "<CRYSTAL><RELATORIOEXCEL>s</RELATORIOEXCEL><PATHFORMATOSTEMP>..\\Temp\\</PATHFORMATOSTEMP></CRYSTAL>"
        "</CONFIG>");
    const struct { const char* arquivo; const char* pasta; const char* formatos; const char* temp; } casos[] = {
        {"inst/bin/OrvexConfig.xml", "", "../FORMATOS/", "../Temp/"},
        {"inst/Config/OrvexConfig.xml", "../Config/", "../FORMATOS/", "../Temp/"},
        {"Config/OrvexConfig.xml", "../../Config/", "../../FORMATOS/", "../../Temp/"},
        {"inst/bin/Config/OrvexConfig.xml", "Config/", "Config/../FORMATOS/", "Config/../Temp/"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        // The tree is cleared each time so that only one flags file exists.
        QDir(raiz.path()).removeRecursively();
        QDir().mkpath(raiz.path());
        Executavel("inst/bin/Orvex");
        Escreve(c.arquivo, flags);
        TOxConfig cfg;
        EXPECT_TRUE(cfg.ArquivoConfigLido());
        EXPECT_TRUE(cfg.ErroLeitura().isEmpty()) << cfg.ErroLeitura().toStdString();
        EXPECT_EQ(cfg.PastaArquivoConfig(), S(c.pasta));
        EXPECT_EQ(ParametrosConfig.PesquisaEmBranco, QStringLiteral("T"));
        EXPECT_TRUE(ParametrosConfig.Desconexao);
        // UsaGarbageCollector is absent from the file and keeps its default.
        EXPECT_FALSE(ParametrosConfig.UsaGarbageCollector);
        EXPECT_TRUE(ParametrosConfig.RelatorioExcel);
        EXPECT_EQ(ParametrosConfig.PathFormatos, S(c.formatos));
        EXPECT_EQ(ParametrosConfig.PathFormatosTemp, S(c.temp));
        EXPECT_EQ(cfg.GetParametro(QStringLiteral("ORACLE")), QStringLiteral("orcl"));
        // A name missing from the file returns the default passed in.
        EXPECT_EQ(cfg.GetParametro(QStringLiteral("connecttype"), QStringLiteral("TCP")), QStringLiteral("TCP"));
    }
}

TEST_F(Config, MissingOrMalformedFlagsFileLeavesTheDefaults) {
    // A null text means no file at all; the other text is XML that is never closed.
    for (const char* texto : {static_cast<const char*>(nullptr), "<CONFIG><DESCONEXAO>S</DESCONEXAO>"}) {
        SCOPED_TRACE(texto ? texto : "missing");
        QFile::remove(raiz.filePath(QStringLiteral("inst/bin/OrvexConfig.xml")));
        if (texto) Escreve("inst/bin/OrvexConfig.xml", S(texto));
        ParametrosConfig.Desconexao = true;  // a previous reading is forgotten
        TOxConfig cfg;
        // ArquivoConfigLido is true even with no file or a broken one. Only the broken file leaves
        // an error, and that error names the file.
        EXPECT_TRUE(cfg.ArquivoConfigLido());
        EXPECT_EQ(cfg.ErroLeitura().contains(QStringLiteral("OrvexConfig.xml")), texto != nullptr)
            << cfg.ErroLeitura().toStdString();
        EXPECT_NO_THROW(cfg.LeArquivoConfig());  // read once: a later call returns at once
        EXPECT_FALSE(ParametrosConfig.Desconexao);
        EXPECT_EQ(ParametrosConfig.PesquisaEmBranco, QStringLiteral("N"));
        // The back office version defaults to 4.
        EXPECT_EQ(ParametrosConfig.VersaoBackOffice, QStringLiteral("4"));
        EXPECT_EQ(ParametrosConfig.PathFormatos, QStringLiteral("../FORMATOS/"));
        EXPECT_EQ(ParametrosConfig.PathFormatosTemp, QStringLiteral("../TEMP"));
        EXPECT_EQ(cfg.GetParametro(QStringLiteral("CONNECTTYPE"), QStringLiteral("TCP")), QStringLiteral("TCP"));
        QString v;
        cfg.GetParametroSecao(QStringLiteral("CRYSTAL"), QStringLiteral("RELATORIOEXCEL"), v, QStringLiteral("N"));
        EXPECT_EQ(v, QStringLiteral("N"));
    }
}

TEST_F(Config, SectionValuesFallBackToTheirDefault) {
    // VAZIO is present but empty, to show that an empty value counts as absent.
    Escreve("inst/bin/OrvexConfig.xml",
            QStringLiteral("<CONFIG><CRYSTAL><X>1</X><VAZIO></VAZIO></CRYSTAL><API><HOST>h</HOST></API></CONFIG>"));
    TOxConfig cfg;
    const struct { const char* secao; const char* nome; const char* valor; } casos[] = {
        {"CRYSTAL", "X", "1"}, {"crystal", "x", "1"}, {"API", "HOST", "h"},
        {"CRYSTAL", "VAZIO", "padrao"}, {"CRYSTAL", "Y", "padrao"}, {"NADA", "X", "padrao"},
    };
    // Section and name match without case. An empty or missing value, or a missing section, gives
    // the default.
    for (const auto& c : casos) {
        QString v;
        cfg.GetParametroSecao(S(c.secao), S(c.nome), v, QStringLiteral("padrao"));
        EXPECT_EQ(v, S(c.valor)) << c.secao << "/" << c.nome;
    }
}

TEST_F(Config, ReportsInTheDatabaseNeedABackOfficeAboveVersion3) {
    // Reports go to the database only when the file says S and VERSAOBACKOFFICE, taken from the
    // flags file, is above 3 as text. The client file and the flags file each keep their own flag.
    const struct { const char* versao; const char* cliente; const char* config; bool noBancoCliente, noBancoConfig; } casos[] = {
        {"4", "S", "S", true, true},
        {"3", "S", "S", false, false},
        {"10", "S", "N", false, false},  // compared as text: "10" comes before "3"
        {"2", "N", "S", false, false},
        {"5", "N", "N", false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        EscreveCliente(Cliente({}, QStringLiteral("<DEFAULT><CRYSTAL><RELATORIONOBANCO>%1</RELATORIONOBANCO>"
                                                  "</CRYSTAL></DEFAULT>")
                                       .arg(S(c.cliente))));
        Escreve("inst/bin/OrvexConfig.xml",
                QStringLiteral("<CONFIG><VERSAOBACKOFFICE>%1</VERSAOBACKOFFICE><CRYSTAL><RELATORIONOBANCO>%2"
                               "</RELATORIONOBANCO></CRYSTAL></CONFIG>")
                    .arg(S(c.versao), S(c.config)));
        TOxConfig cfg;
        EXPECT_EQ(ParametrosCliente.RelatorioNoBanco, c.noBancoCliente);
        EXPECT_EQ(ParametrosConfig.RelatorioNoBanco, c.noBancoConfig);
        // Read again once the flags file is known: the version still rules.
        ASSERT_TRUE(cfg.LeArquivoCliente());
        EXPECT_EQ(ParametrosCliente.RelatorioNoBanco, c.noBancoCliente);
    }
}

TEST(VersaoMaior, VersionsCompareAsText) {
    // Versions compare as text. A leading space sorts before digits, so " 4" is not above "3".
    // Letters sort after digits, so "abc" is. "4.1" is above "3" by its first character.
    const struct { const char* a; const char* b; bool maior; } casos[] = {
        {"4", "3", true}, {"3", "3", false}, {"10", "3", false}, {"2", "3", false},
        {" 4", "3", false}, {"4.1", "3", true}, {"", "3", false}, {"abc", "3", true},
    };
    for (const auto& c : casos) EXPECT_EQ(VersaoMaior(S(c.a), S(c.b)), c.maior) << c.a;
}

}  // namespace

// Both ends of the range are accepted: TCP 65435 becomes 65535, HTTP 65535 stays as it is, and the
// lowest port, 1, becomes 101.
TEST_F(Config, PortsAtTheEdgesOfTheRangeAreTaken) {
    EscreveCliente(Cliente(QString(), QStringLiteral("<DEFAULT><SERVERS>%1%2%3</SERVERS></DEFAULT>")
                                          .arg(Srv("S1", "TRUE", "a", "65435"), Srv("S2", "TRUE", "b", "65535", "HTTP"),
                                               Srv("S3", "TRUE", "c", "1"))));
    TOxConfig cfg;
    EXPECT_TRUE(cfg.ErroLeitura().isEmpty()) << cfg.ErroLeitura().toStdString();
    EXPECT_EQ(cfg.ServidoresCliente().Servers[0], (TOxServidorConfig{QStringLiteral("a"), 65535, false}));
    EXPECT_EQ(cfg.ServidoresCliente().Servers[1], (TOxServidorConfig{QStringLiteral("b"), 65535, true}));
    EXPECT_EQ(cfg.ServidoresCliente().Servers[2], (TOxServidorConfig{QStringLiteral("c"), 101, false}));
}
