// The framework's configuration object: OrvexClient.xml (connection managers
// and report server of this computer), OrvexConfig.xml (client flags) and,
// through its own remote server, the named documents of OXGLO.GLO_CONFIG.
#pragma once

#include "classes/Component.h"
#include "framework/services/XMLCursor.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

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

// True when version text A is greater than B, compared as text character by
// character ("4" > "3", but "10" < "3").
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

    // The document store, rows of OXGLO.GLO_CONFIG: GRU_IN_CODIGO the user (0:
    // common), CON_ST_NOME the upper-cased name, CON_BL_CONFIG the XML. While
    // the balancer's user is "ORVEX" every user number given here becomes 0.
    // Write and delete failures are shown as messages, or raised under ModoSemInterface.
    virtual void ExcluiConfiguracao(const String& Nome, int Usuario);
    virtual void ExcluiConfiguracaoUsuario(const String& Nome);
    // Appends the row's XML to Stream (nothing when there is no row) and rewinds it.
    // Through the provider "Pr_Config_" (Cds_Config) or a table dataset made for the call.
    virtual void LeConfiguracaoEx(const String& Nome, rtl::TStream& Stream, bool ViaProvider, int Usuario);
    virtual void LeConfiguracao(const String& Nome, rtl::TStream& Stream, int Usuario);
    virtual void LeConfiguracaoUsuario(const String& Nome, rtl::TStream& Stream);
    // The whole of Stream becomes the row's XML, the row inserted when missing.
    virtual void GravaConfiguracao(const String& Nome, rtl::TStream& Stream, int Usuario);
    virtual void GravaConfiguracaoUsuario(const String& Nome, rtl::TStream& Stream);
    virtual void ExcluiConfiguracaoComum(const String& Nome);
    virtual void LeConfiguracaoComum(const String& Nome, rtl::TStream& Stream);
    virtual void GravaConfiguracaoComum(const String& Nome, rtl::TStream& Stream);

    // The loaded document, root "DOCUMENT": loading another name or user drops
    // the one held; a missing row leaves an empty document.
    void CarregaDocumento(const String& Nome, int Usuario, bool ViaProvider = true);
    // The text of the root's child Nome, Padrao when missing or empty; Null while
    // the balancer is not connected. EOxError "13" without a loaded document.
    void GetValor(const String& Nome, const rtl::Variant& Padrao, rtl::Variant& Valor) const;
    rtl::Variant GetValor(const String& Nome, const rtl::Variant& Padrao = rtl::Variant()) const;
    // Set or remove the child Nome; nothing while the balancer is not connected.
    void SetValor(const String& Nome, const rtl::Variant& Valor);
    void RemoveValor(const String& Nome);
    // Writes the loaded document under its name for Usuario; nothing without one.
    void SalvaDocumento(int Usuario);
    void SalvaDocumentoUsuario();

    // The user of the *Usuario operations: UsuarioLogado, or UsuarioConfig under ModoSemInterface.
    int UsuarioAtual() const;
    // The user a row is read, written or deleted for: 0 while the balancer's user is "ORVEX".
    static int UsuarioEfetivo(int Usuario);
    // When on, each read and write first sends [0] on Rs_Config's server and does
    // nothing when that fails. Nothing turns it on.
    static bool SondaServidor;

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
    xml::Document Documento;
    String NomeDocumento;
    uint16_t UsuarioDocumento = 0;
    int UsuarioConfig = 0;

    // Seam for the document side, run by the constructor: by default makes
    // Rs_Config and its dataset when the process has a user interface. Empty:
    // they are made on the first use of the store.
    static std::function<void(TOxConfig&)> CriaServidorConfig;
    // Makes Rs_Config (server "SrvOx2000.DM_Orvex2000_Server") and Cds_Config when missing.
    void CriaServidorDocumentos();

private:
    bool sonda();
    // Opens the row of Nome and Usuario; the temporary dataset when not through the provider.
    TOxClientDataSet* abreLinha(const String& Nome, int Usuario, bool ViaProvider,
                                std::unique_ptr<TOxClientDataSet>& Temporario);
    // Opens the row, lets Altera change it (false: nothing to apply), applies and
    // closes; a failure is shown with Falha (the name for %1) or raised.
    void escreveLinha(const String& Nome, int Usuario, const char* Falha,
                      const std::function<bool(TOxClientDataSet&)>& Altera);

    bool FArquivoConfigLido = false;
    String FPastaArquivoConfig;
    IXMLCursor FXMLConfig;
    TOxServidoresCliente FServidoresCliente;
    int FServidoresAtivos = 0;
    String FErroLeitura;
};

// The process's configuration object, made and freed by the start-up code.
extern TOxConfig* OxConfig;
