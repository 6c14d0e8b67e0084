// The framework's configuration object: OrvexClient.xml (connection managers
// and report server of this computer), OrvexConfig.xml (client flags) and,
// through its own remote server, the named documents of OXGLO.GLO_CONFIG.
#pragma once

#include "classes/Component.h"
#include "framework/services/XMLCursor.h"
#include "rtl/SysUtils.h"

#include <array>
#include <cstdint>
#include <functional>

using rtl::String;

// Slots of the load balancer's server table: OrvexClient.xml may list no more
// connection managers in one SERVERS section.
inline constexpr int OxMaxServidores = 101;

// One connection manager as the load balancer reaches it. Ports of super-TCP
// servers are already raised by 100.
struct TOxServidorConfig {
    String Host;  // empty: unused slot
    int Port = 0;
    bool UsaHttp = false;
    bool operator==(const TOxServidorConfig&) const = default;
};

// What OrvexClient.xml gives the load balancer.
struct TOxServidoresCliente {
    std::array<TOxServidorConfig, OxMaxServidores> Servers;  // slot i = i-th child of SERVERS
    TOxServidorConfig ReportServer;
};

// The load balancer's side of reading OrvexClient.xml; the balancer implements it.
class IOxBalanceadorConfig {
public:
    virtual ~IOxBalanceadorConfig() = default;
    // A forced refresh: the balancer marks its probe pending, empties its port
    // cache and replaces its server table and report server by Tabela.
    virtual void RecebeServidores(const TOxServidoresCliente& Tabela) = 0;
    // The connection manager chosen so far (empty host when none).
    virtual TOxServidorConfig ServidorSelecionado() const = 0;
};

// Seam for the load balancer's unit: answers the one balancer, creating it when
// none exists. While empty, the table read lives only in TOxConfig.
extern std::function<IOxBalanceadorConfig*()> BalanceadorConfig;

// Values read from OrvexClient.xml, kept for the whole process. Paths use "/".
struct TOxParametrosCliente {
    String PathIdiomas;  // the language folder
    String PathFormatos;
    String PathTemp;
    String UsaCrystalLocal;
    String UsaCrystalDireto;
    bool RelatorioNoBanco = false;
    String ApiHost;
};

// Values read from OrvexConfig.xml, kept for the whole process; defaults until read.
struct TOxParametrosConfig {
    String PesquisaEmBranco = QStringLiteral("N");  // "T": every search, "E": lookups that ask for it
    String VersaoBackOffice = QStringLiteral("4");
    bool Desconexao = false;
    bool UsaGarbageCollector = false;
    String PathFormatos = QStringLiteral("../FORMATOS/");  // section CRYSTAL
    String PathFormatosTemp = QStringLiteral("../TEMP");
    bool RelatorioNoBanco = false;
    bool RelatorioExcel = false;
};

extern TOxParametrosCliente ParametrosCliente;
extern TOxParametrosConfig ParametrosConfig;

// True when version text A is greater than B: numbers compare as numbers
// ("10" > "3"), anything else as text.
bool VersaoMaior(const String& A, const String& B);

// Types of the document side, defined by the application-server client.
class TOxRemoteServer;
class TOxClientDataSet;

class TOxConfig : public classes::TComponent {
    OX_OBJECT(TOxConfig, classes::TComponent)
public:
    // Makes the document store's server (through CriaServidorConfig), then reads both files.
    // A failure of either read is kept in ErroLeitura; the object is still made.
    explicit TOxConfig(classes::TComponent* AOwner = nullptr);
    ~TOxConfig() override;

    // Reads OrvexClient.xml into the server table. False when no file is found;
    // a malformed file or one listing more than OxMaxServidores servers raises EOxError.
    virtual bool LeArquivoCliente();

    // The document store's operations (slots 2 to 11) come with the document side.

    // Reads OrvexConfig.xml once; later calls return at once. A malformed file
    // leaves every flag at its default and raises EOxError.
    void LeArquivoConfig();
    // Top-level value of OrvexConfig.xml; Padrao when missing or empty.
    void GetParametro(const String& Nome, const String& Padrao, String& Valor) const;
    String GetParametro(const String& Nome, const String& Padrao = String()) const;
    // Value inside a section of OrvexConfig.xml; Padrao when either is missing or the value empty.
    void GetParametroSecao(const String& Secao, const String& Nome, String& Valor, const String& Padrao) const;
    // The key of this computer under COMPUTADORES ("COMPUTADOR_" before a leading digit).
    static String NomeComputador();
    // Where the computer's name comes from; tests replace it.
    static std::function<String()> FonteNomeComputador;

    bool ArquivoConfigLido() const { return FArquivoConfigLido; }
    // Folder of OrvexConfig.xml relative to the executable's ("", "../Config/", ...).
    String PastaArquivoConfig() const { return FPastaArquivoConfig; }
    IXMLCursor XMLConfig() const { return FXMLConfig; }
    // The table of the last reading of OrvexClient.xml.
    const TOxServidoresCliente& ServidoresCliente() const { return FServidoresCliente; }
    int ServidoresAtivos() const { return FServidoresAtivos; }
    // The failure of the reads made at creation, empty when none.
    String ErroLeitura() const { return FErroLeitura; }

    // The document store: its remote server "Rs_Config" and dataset on "Pr_Config_",
    // the loaded document, its name and user, and the user number used without interface.
    TOxRemoteServer* Rs_Config = nullptr;
    TOxClientDataSet* Cds_Config = nullptr;
    IXMLCursor Documento;
    String NomeDocumento;
    uint16_t UsuarioDocumento = 0;
    int UsuarioConfig = 0;

    // Seam for the document side: makes Rs_Config and its dataset when the process
    // has a user interface. Empty: the object has no document store.
    static std::function<void(TOxConfig&)> CriaServidorConfig;

private:
    bool FArquivoConfigLido = false;
    String FPastaArquivoConfig;
    IXMLCursor FXMLConfig;
    TOxServidoresCliente FServidoresCliente;
    int FServidoresAtivos = 0;
    String FErroLeitura;
};

// The process's configuration object, made and freed by the start-up code.
extern TOxConfig* OxConfig;
