/*
 * Reads the client's start-up settings from two XML files and keeps named configuration rows, one
 * per user or common to all, in a table on the application server. OrvexClient.xml yields the
 * server table, API host and report settings for this computer's group, falling back to DEFAULT.
 * OrvexConfig.xml yields the general parameters. The constructor reads the client file before the
 * config file, so the report-in-database version check happens in LeArquivoConfig on first start.
 * CarregaDocumento loads a row into an XML document; GetValor, SetValor and RemoveValor work on
 * its top-level elements; SalvaDocumento writes it back through GravaConfiguracao.
 */
#include "framework/services/cOxConfig.h"

#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilProcessos.h"
#include "framework/services/cOxJanelas.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <vector>

using rtl::ApplicationExeName;
using rtl::ApplicationFolder;

// Gives the balancer that receives the server table; when empty or when it answers null, the table
// is only kept here.
std::function<IOxBalanceadorConfig*()> BalanceadorConfig;
TOxParametrosCliente ParametrosCliente;
TOxParametrosConfig ParametrosConfig;
TOxConfig* OxConfig = nullptr;
std::function<String()> TOxConfig::FonteNomeComputador = [] { return GetNomeComputador(); };
// Without an interface the documents' server and dataset are not made here; each read or write
// makes them on first use through CriaServidorDocumentos.
std::function<void(TOxConfig&)> TOxConfig::CriaServidorConfig = [](TOxConfig& c) {
    if (!ModoSemInterface) c.CriaServidorDocumentos();
};
// When true, each read and save first sends an empty request; if it fails, a read leaves the
// stream untouched and a save does nothing.
bool TOxConfig::SondaServidor = false;

namespace {

// Default report paths, relative to the executable's folder; a path equal to one of them (with or
// without the final slash) gets the prefix of the folder where the file was found.
const QString kFormatos = QStringLiteral("../FORMATOS/");
const QString kTemp = QStringLiteral("../TEMP");

// Element children in document order (text, comments and blanks skipped).
std::vector<xml::Node> Elementos(const xml::Node& pai) {
    std::vector<xml::Node> r;
    if (!pai) return r;
    for (const xml::Node& n : pai.childNodes().snapshot())
        if (n.type() == xml::NodeType::Element) r.push_back(n);
    return r;
}

// Element names are matched without regard to case: host names on Linux are
// lower case, the files were written by hand in upper case.
xml::Node Filho(const xml::Node& pai, const String& nome) {
    for (const xml::Node& n : Elementos(pai))
        if (n.nodeName().compare(nome, Qt::CaseInsensitive) == 0) return n;
    // An absent parent yields no elements, so a lookup under a missing section returns an empty
    // node instead of failing.
    return {};
}

String Texto(const xml::Node& pai, const String& nome) {
    const xml::Node n = Filho(pai, nome);
    // Absent and blank both give an empty string, so callers can use one "empty means default"
    // test.
    return n ? n.text().trimmed() : String();
}

// Only "S" in any case, spaces trimmed, is on; "SIM" or "Y" are off.
bool Ligado(const String& valor) { return valor.trimmed().toUpper() == QLatin1String("S"); }

// Paths of the files were written for Windows.
String CaminhoLocal(const String& caminho) {
    String r = caminho;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return r;
}

bool IgualA(const String& valor, const String& a) { return valor.compare(a, Qt::CaseInsensitive) == 0; }

// With padrao "../FORMATOS/", both "../formatos" and "../FORMATOS/" match.
bool EhPadrao(const String& valor, const String& padrao) {
    String semBarra = padrao;
    if (semBarra.endsWith(QLatin1Char('/'))) semBarra.chop(1);
    return IgualA(valor, semBarra) || IgualA(valor, semBarra + QLatin1Char('/'));
}

// cleanPath folds the ".." steps, so "Config/../Config/OrvexClient.xml" ends up as
// Config/OrvexClient.xml under the executable's folder.
String Arquivo(const String& relativo) { return QDir::cleanPath(ApplicationFolder() + relativo); }

// Loads a file, turning a parse or read failure into a clear error that names it.
template <class F>
void Carrega(const String& arquivo, F carrega) {
    // Exceptions of other types pass through unchanged.
    try {
        carrega();
    } catch (const xml::EParseError& e) {
        throw EOxError(QStringLiteral("Arquivo %1 inválido: linha %2, coluna %3: %4")
                           .arg(arquivo, QString::number(e.Line), QString::number(e.Column), e.Reason.trimmed()));
    } catch (const rtl::Exception& e) {
        throw EOxError(QStringLiteral("Arquivo %1 não pôde ser lido: %2").arg(arquivo, e.Message));
    }
}

// Makes relative paths in the files resolve from the executable's folder.
void VaiParaPastaExecutavel() { QDir::setCurrent(ApplicationFolder()); }

// One child of SERVERS; false when inactive. A port that is not a number gives
// 0 when PortaLivre, else refuses; a number is a port only from 1 to 65535,
// and so is the TCP port it gives (100 above it).
bool LeServidor(const xml::Node& n, TOxServidorConfig& s, bool portaLivre, const String& arquivo) {
    if (Texto(n, QStringLiteral("ACTIVE")).toUpper() != QLatin1String("TRUE")) return false;
    s.Host = Texto(n, QStringLiteral("APPLSERVER"));
    // An empty host or LOCAL_SERVERS means this machine.
    if (s.Host.isEmpty() || IgualA(s.Host, QStringLiteral("LOCAL_SERVERS"))) s.Host = QStringLiteral("127.0.0.1");
    const String textoPorta = Texto(n, QStringLiteral("SERVERPORT"));
    String tipo = Texto(n, QStringLiteral("CONNECTTYPE")).toUpper();
    if (tipo.isEmpty()) tipo = QStringLiteral("TCP");
    // A missing CONNECTTYPE is TCP; any other value means HTTP.
    s.UsaHttp = tipo != QLatin1String("TCP");
    bool ok = false;
    const qlonglong porta = textoPorta.toLongLong(&ok);
    if (!ok) {
        if (!portaLivre)
            throw EOxError(QStringLiteral("%1: o servidor %2 tem SERVERPORT inválido (\"%3\").")
                               .arg(arquivo, n.nodeName(), textoPorta));
        // Only report servers accept this; port 0 is later filled from the balancer's selected
        // server.
        s.Port = 0;
        return true;
    }
    // TCP shifts the port by 100, so its top is 65435: SERVERPORT 211 over TCP gives 311, while
    // 8080 over HTTP stays 8080.
    const int maior = s.UsaHttp ? 65535 : 65535 - 100;
    if (porta < 1 || porta > maior)
        throw EOxError(QStringLiteral("%1: o servidor %2 tem SERVERPORT fora da faixa (\"%3\"): a porta vai de 1 a %4%5.")
                           .arg(arquivo, n.nodeName(), textoPorta, QString::number(maior),
                                s.UsaHttp ? QString() : QStringLiteral(" em TCP, que usa a porta + 100")));
    s.Port = static_cast<int>(porta) + (s.UsaHttp ? 0 : 100);
    return true;
}

// SERVERS of a group section into the slots; answers the number of active servers.
int LeServidores(const xml::Node& secao, TOxServidoresCliente& t, const String& arquivo) {
    // Slots are cleared first and filled by child position, so an inactive child leaves an empty
    // slot and a shorter list leaves no stale entries.
    t.Servers.fill({});
    const std::vector<xml::Node> filhos = Elementos(Filho(secao, QStringLiteral("SERVERS")));
    // More children than slots refuses the whole file instead of dropping servers.
    if (static_cast<int>(filhos.size()) > OxMaxServidores)
        throw EOxError(QStringLiteral("%1: a seção %2 lista %3 servidores em SERVERS; o máximo é %4.")
                           .arg(arquivo, secao.nodeName(), QString::number(filhos.size()),
                                QString::number(OxMaxServidores)));
    int ativos = 0;
    for (size_t i = 0; i < filhos.size(); ++i)
        if (LeServidor(filhos[i], t.Servers[i], false, arquivo)) ++ativos;
    return ativos;
}

// CRYSTAL: the texts and the report server (the first active child of its SERVERS).
void LeCrystal(const xml::Node& crystal, TOxServidoresCliente& t, TOxParametrosCliente& p, const String& arquivo) {
    p.PathFormatos = CaminhoLocal(Texto(crystal, QStringLiteral("PATHFORMATOS")));
    p.PathTemp = CaminhoLocal(Texto(crystal, QStringLiteral("PATHTEMP")));
    p.UsaCrystalLocal = Texto(crystal, QStringLiteral("USACRYSTALLOCAL"));
    p.UsaCrystalDireto = Texto(crystal, QStringLiteral("USACRYSTALDIRETO"));
    p.RelatorioNoBanco = Ligado(Texto(crystal, QStringLiteral("RELATORIONOBANCO")));
    // Reset so that a group with no active report server leaves Host empty, which makes the caller
    // read DEFAULT's CRYSTAL section.
    t.ReportServer = {};
    for (const xml::Node& n : Elementos(Filho(crystal, QStringLiteral("SERVERS")))) {
        TOxServidorConfig s;
        if (LeServidor(n, s, true, arquivo)) {
            t.ReportServer = s;
            break;
        }
    }
}

}  // namespace

// Compares as text: "4" is greater than "3", "3" is not.
bool VersaoMaior(const String& A, const String& B) { return A > B; }

TOxConfig::TOxConfig(classes::TComponent* AOwner) : TComponent(AOwner) {
    // The hook runs first, so the documents' server can exist before any file is read.
    if (CriaServidorConfig) CriaServidorConfig(*this);
    // Start-up must go on with a broken file: the balancer reads OrvexClient.xml
    // again at connect and reports the failure there.
    try {
        LeArquivoCliente();
    } catch (const rtl::Exception& e) {
        // Failures are collected, joined by CR LF, in FErroLeitura instead of stopping
        // construction.
        FErroLeitura = e.Message;
    }
    try {
        LeArquivoConfig();
    } catch (const rtl::Exception& e) {
        if (!FErroLeitura.isEmpty()) FErroLeitura += QStringLiteral("\r\n");
        FErroLeitura += e.Message;
    }
}

TOxConfig::~TOxConfig() {
    // Clears the global only when it points at this instance.
    if (OxConfig == this) OxConfig = nullptr;
    // The dataset goes before its server, which it still refers to.
    delete Cds_Config;
    delete Rs_Config;
}

// The name is used as an XML element name under COMPUTADORES, and such names cannot start with a
// digit: "123PC" becomes "COMPUTADOR_123PC".
String TOxConfig::NomeComputador() {
    const String nome = FonteNomeComputador ? FonteNomeComputador() : String();
    if (!nome.isEmpty() && nome.at(0) >= QLatin1Char('0') && nome.at(0) <= QLatin1Char('9'))
        return QStringLiteral("COMPUTADOR_") + nome;
    return nome;
}

bool TOxConfig::LeArquivoCliente() {
    // The balancer first receives an empty table, so a file that fails to load leaves it with no
    // servers; ParametrosCliente is changed only at the end, through the copy p.
    IOxBalanceadorConfig* balanceador = BalanceadorConfig ? BalanceadorConfig() : nullptr;
    FServidoresCliente = {};
    FServidoresAtivos = 0;
    if (balanceador) balanceador->RecebeServidores(FServidoresCliente);

    VaiParaPastaExecutavel();
    String prefixo;
    String arquivo = Arquivo(QStringLiteral("../Config/OrvexClient.xml"));
    // Search order: ../Config, then ../../Config, then, only for the administration program or the
    // service, Config under the executable's folder; none found answers false with the table left
    // empty.
    if (!QFileInfo::exists(arquivo)) {
        prefixo = QStringLiteral("../");
        arquivo = Arquivo(QStringLiteral("../../Config/OrvexClient.xml"));
        if (!QFileInfo::exists(arquivo)) {
            // The administration program and the service live in the installation's root.
            String programa = QFileInfo(ApplicationExeName()).fileName().toUpper();
            // "OrvexErpAdmin.exe" gives "ORVEXERPADMIN".
            if (programa.endsWith(QLatin1String(".EXE"))) programa.chop(4);
            if (programa != QLatin1String("ORVEXERPADMIN") && programa != QLatin1String("ORVEXWINDOWSSERVICE"))
                return false;
            prefixo = QStringLiteral("Config/");
            arquivo = Arquivo(QStringLiteral("Config/../Config/OrvexClient.xml"));
            if (!QFileInfo::exists(arquivo)) return false;
        }
    }

    // Set before loading, so it stays even when the file fails to parse.
    ParametrosCliente.PathIdiomas = QStringLiteral("../") + prefixo + QStringLiteral("Idiomas");
    xml::Document doc = xml::Document::create();
    Carrega(arquivo, [&] { doc.load(arquivo); });
    const xml::Node raiz = doc.documentElement();
    // COMPUTADORES maps this computer's name to a group name; an unknown computer gives an empty
    // group and only DEFAULT is used.
    const String grupo = Texto(Filho(raiz, QStringLiteral("COMPUTADORES")), NomeComputador()).toUpper();
    const xml::Node grupos = Filho(raiz, QStringLiteral("GRUPO_CONFIG"));
    const xml::Node padrao = Filho(grupos, QStringLiteral("DEFAULT"));
    const xml::Node doGrupo = grupo.isEmpty() ? xml::Node() : Filho(grupos, grupo);

    TOxServidoresCliente tabela;
    TOxParametrosCliente p = ParametrosCliente;
    int ativos = doGrupo ? LeServidores(doGrupo, tabela, arquivo) : 0;
    // The group's servers are used only when at least one is active; otherwise DEFAULT's list is
    // read into the same table, replacing it.
    if (ativos == 0) ativos = LeServidores(padrao, tabela, arquivo);

    const xml::Node api = Filho(doGrupo, QStringLiteral("API"));
    // A group without API takes DEFAULT's; an absent group gives an empty node here too.
    p.ApiHost = Texto(api ? api : Filho(padrao, QStringLiteral("API")), QStringLiteral("HOST"));

    if (doGrupo) LeCrystal(Filho(doGrupo, QStringLiteral("CRYSTAL")), tabela, p, arquivo);
    // When the group names no report server, DEFAULT's CRYSTAL is read and its texts replace the
    // group's.
    if (tabela.ReportServer.Host.isEmpty()) LeCrystal(Filho(padrao, QStringLiteral("CRYSTAL")), tabela, p, arquivo);
    // Only when the config file was already read; at construction it was not, and LeArquivoConfig
    // applies the same check.
    if (p.RelatorioNoBanco && FArquivoConfigLido)
        p.RelatorioNoBanco = VersaoMaior(ParametrosConfig.VersaoBackOffice, QStringLiteral("3"));

    const TOxServidorConfig selecionado = balanceador ? balanceador->ServidorSelecionado() : TOxServidorConfig();
    // A report server still lacking host or port borrows the balancer's selected one; without a
    // balancer these stay empty and 0.
    if (tabela.ReportServer.Host.isEmpty()) tabela.ReportServer.Host = selecionado.Host;
    if (tabela.ReportServer.Port == 0) tabela.ReportServer.Port = selecionado.Port;

    if (p.PathFormatos.isEmpty()) p.PathFormatos = kFormatos;
    if (p.PathTemp.isEmpty()) p.PathTemp = kTemp;
    if (p.UsaCrystalLocal.isEmpty()) p.UsaCrystalLocal = QStringLiteral("N");
    if (p.UsaCrystalDireto.isEmpty()) p.UsaCrystalDireto = QStringLiteral("N");
    // Only default paths get the prefix, so "Config/" turns "../FORMATOS/" into
    // "Config/../FORMATOS/"; explicit paths are kept as written.
    if (EhPadrao(p.PathFormatos, kFormatos)) p.PathFormatos = prefixo + p.PathFormatos;
    if (EhPadrao(p.PathTemp, kTemp)) p.PathTemp = prefixo + p.PathTemp;

    ParametrosCliente = p;
    FServidoresCliente = tabela;
    FServidoresAtivos = ativos;
    if (balanceador) balanceador->RecebeServidores(FServidoresCliente);
    return true;
}

void TOxConfig::LeArquivoConfig() {
    // Read once per instance; a missing or broken file is not retried.
    if (FArquivoConfigLido) return;
    // Read once, also when the file is missing or broken.
    FArquivoConfigLido = true;
    VaiParaPastaExecutavel();
    FXMLConfig = TXMLCursor::Create();
    FPastaArquivoConfig.clear();
    ParametrosConfig = TOxParametrosConfig();

    // Search order: executable's folder, ../Config/, ../../Config/, Config/; the first existing
    // file wins, and with none every parameter takes its default.
    for (const char* pasta : {"", "../Config/", "../../Config/", "Config/"}) {
        const String arquivo = Arquivo(QString::fromLatin1(pasta) + QStringLiteral("OrvexConfig.xml"));
        if (!QFileInfo::exists(arquivo)) continue;
        FPastaArquivoConfig = QString::fromLatin1(pasta);
        const IXMLCursor cursor = TXMLCursor::Create();
        Carrega(arquivo, [&] { cursor->Load(arquivo); });
        // Assigned only after a successful load; on a parse failure the cursor created above
        // stays.
        FXMLConfig = cursor;
        break;
    }

    TOxParametrosConfig p;
    const String crystal = QStringLiteral("CRYSTAL");
    String valor;
    GetParametroSecao(crystal, QStringLiteral("PATHFORMATOS"), valor, kFormatos);
    p.PathFormatos = CaminhoLocal(valor);
    GetParametroSecao(crystal, QStringLiteral("PATHFORMATOSTEMP"), valor, kTemp);
    p.PathFormatosTemp = CaminhoLocal(valor);
    p.PesquisaEmBranco = GetParametro(QStringLiteral("PESQUISAEMBRANCO"), QStringLiteral("N")).toUpper();
    p.VersaoBackOffice = GetParametro(QStringLiteral("VERSAOBACKOFFICE"), QStringLiteral("4"));
    GetParametroSecao(crystal, QStringLiteral("RELATORIONOBANCO"), valor, QStringLiteral("N"));
    p.RelatorioNoBanco = Ligado(valor);
    GetParametroSecao(crystal, QStringLiteral("RELATORIOEXCEL"), valor, QStringLiteral("N"));
    p.RelatorioExcel = Ligado(valor);
    // The version check is applied to both the config parameter and the client one, because the
    // client file was read first.
    if (p.RelatorioNoBanco || ParametrosCliente.RelatorioNoBanco) {
        const bool versaoAceita = VersaoMaior(p.VersaoBackOffice, QStringLiteral("3"));
        p.RelatorioNoBanco = p.RelatorioNoBanco && versaoAceita;
        ParametrosCliente.RelatorioNoBanco = ParametrosCliente.RelatorioNoBanco && versaoAceita;
    }

    // Removing "../Config/" turns "../../Config/" into "../", "../Config/" into "", and leaves
    // "Config/" unchanged; that becomes the default paths' prefix.
    const String pasta = String(FPastaArquivoConfig).remove(QStringLiteral("../Config/"), Qt::CaseInsensitive);
    if (EhPadrao(p.PathFormatos, kFormatos)) p.PathFormatos = pasta + p.PathFormatos;
    if (EhPadrao(p.PathFormatosTemp, kTemp)) p.PathFormatosTemp = pasta + p.PathFormatosTemp;

    p.Desconexao = Ligado(GetParametro(QStringLiteral("DESCONEXAO"), QStringLiteral("N")));
    p.UsaGarbageCollector = Ligado(GetParametro(QStringLiteral("USAGARBAGECOLLECTOR"), QStringLiteral("N")));
    ParametrosConfig = p;
}

void TOxConfig::GetParametro(const String& Nome, const String& Padrao, String& Valor) const {
    // Looks only among direct children of the cursor's current node; an empty value takes the
    // default.
    Valor = FXMLConfig ? Texto(FXMLConfig->CurrentNode(), Nome) : String();
    if (Valor.isEmpty()) Valor = Padrao;
}

String TOxConfig::GetParametro(const String& Nome, const String& Padrao) const {
    String valor;
    GetParametro(Nome, Padrao, valor);
    return valor;
}

void TOxConfig::GetParametroSecao(const String& Secao, const String& Nome, String& Valor, const String& Padrao) const {
    // Looks up the section first, then the name inside it; a missing section or value gives the
    // default.
    const xml::Node secao = FXMLConfig ? Filho(FXMLConfig->CurrentNode(), Secao) : xml::Node();
    Valor = secao ? Texto(secao, Nome) : String();
    if (Valor.isEmpty()) Valor = Padrao;
}

// ================================================================ documents

namespace {

// Root element of a new document, and the columns of the configuration row: user, name and
// content.
const QString kRaiz = QStringLiteral("DOCUMENT");
const QString kUsuario = QStringLiteral("GRU_IN_CODIGO");
const QString kNome = QStringLiteral("CON_ST_NOME");
const QString kConteudo = QStringLiteral("CON_BL_CONFIG");

// The XML text of a stored row, decoded as its declaration says (old rows
// were written in Latin-1), else by its byte order mark or as UTF-8.
String TextoXML(const QByteArray& bytes) {
    static const QRegularExpression decl(QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([^"']+)["'])"));
    const auto m = decl.match(QString::fromLatin1(bytes.left(256)));
    if (m.hasMatch()) {
        QStringDecoder d(m.captured(1).toLatin1().constData());
        if (d.isValid()) return d.decode(bytes);
    }
    return rtl::DecodeText(bytes);
}

// Unlike Filho, the match is exact in case and only among direct children of the root.
xml::Node FilhoExato(const xml::Document& doc, const String& nome) {
    for (const xml::Node& n : Elementos(doc.documentElement()))
        if (n.nodeName() == nome) return n;
    return {};
}

bool BalanceadorConectado() { return OxLoadBalance()->Connected; }

// Blob fields give their raw bytes; any other field type gives its text as UTF-8.
QByteArray Conteudo(data::TField* f) {
    if (auto* b = dynamic_cast<data::TBlobField*>(f)) return b->AsBytes();
    return f->AsString().toUtf8();
}

void DefineConteudo(data::TField* f, const QByteArray& bytes) {
    // Cleared first, so that the new content replaces the old one.
    f->Clear();
    if (auto* b = dynamic_cast<data::TBlobField*>(f)) b->SetAsBytes(bytes);
    else f->SetAsString(QString::fromUtf8(bytes));
}

// Cancels a pending insert or edit and closes, swallowing any failure so the caller's own
// exception is the one raised.
void DescartaEdicao(TOxClientDataSet* ds) {
    if (!ds) return;
    try {
        if (ds->State() == data::dsEdit || ds->State() == data::dsInsert) ds->Cancel();
        ds->Close();
    } catch (...) {
        // The failure being reported is the one that matters.
    }
}

}  // namespace

// Each object is made only when missing, so repeated calls are harmless; both are owned by this
// component.
void TOxConfig::CriaServidorDocumentos() {
    if (!Rs_Config) {
        Rs_Config = new TOxRemoteServer(this);
        Rs_Config->SetName(QStringLiteral("Rs_Config"));
        Rs_Config->ServerName = QStringLiteral("SrvOx2000.DM_Orvex2000_Server");
    }
    if (!Cds_Config) {
        Cds_Config = new TOxClientDataSet(this);
        Cds_Config->SetName(QStringLiteral("Cds_Config"));
        Cds_Config->SetServidorRemoto(Rs_Config);
        Cds_Config->SetProviderName(QStringLiteral("Pr_Config_"));
    }
}

// Without an interface the configured user stands in for the logged-in one.
int TOxConfig::UsuarioAtual() const { return ModoSemInterface ? UsuarioConfig : UsuarioLogado; }

int TOxConfig::UsuarioEfetivo(int Usuario) {
    // When the balancer's user is ORVEX in any case, every read and write goes to user 0, the
    // common rows.
    return OxLoadBalance()->UserName.compare(QLatin1String("ORVEX"), Qt::CaseInsensitive) == 0 ? 0 : Usuario;
}

bool TOxConfig::sonda() {
    if (!SondaServidor) return true;
    try {
        if (!Rs_Config->Connected()) Rs_Config->SetConnected(true);
        // An empty request only tests the server; its reply is not used.
        Rs_Config->AS_DataRequest(String(), rtl::Variant::Of({rtl::Variant::Typed(rtl::varByte, 0)}));
        return true;
    } catch (const rtl::Exception&) {
        return false;
    }
}

TOxClientDataSet* TOxConfig::abreLinha(const String& Nome, int Usuario, bool ViaProvider,
                                       std::unique_ptr<TOxClientDataSet>& Temporario) {
    TOxClientDataSet* ds = Cds_Config;
    if (!ViaProvider) {
        Temporario = std::make_unique<TOxClientDataSet>();
        ds = Temporario.get();
        ds->SetServidorRemoto(Rs_Config);
        ds->TableOwner = QStringLiteral("OXGLO");
        ds->TableName = QStringLiteral("GLO_CONFIG");
        ds->SQL().SetText(QStringLiteral(
            "SELECT * FROM OXGLO.GLO_CONFIG WHERE GRU_IN_CODIGO = :GRU_IN_CODIGO AND CON_ST_NOME = :CON_ST_NOME"));
    }
    ds->Close();
    data::TParams& p = ds->Params();
    // Parameters are created only the first time and reused on later calls.
    if (!p.FindParam(kUsuario)) p.CreateParam(data::ftInteger, kUsuario, data::ptInput);
    if (!p.FindParam(kNome)) p.CreateParam(data::ftString, kNome, data::ptInput);
    p.ParamByName(kUsuario).SetAsInteger(Usuario);
    // Names are stored in upper case, so lookups ignore case.
    p.ParamByName(kNome).SetAsString(Nome.toUpper());
    ds->Open();
    return ds;
}

void TOxConfig::LeConfiguracaoEx(const String& Nome, rtl::TStream& Stream, bool ViaProvider, int Usuario) {
    CriaServidorDocumentos();
    Usuario = UsuarioEfetivo(Usuario);
    // When the probe fails the stream is returned untouched, not even rewound.
    if (!sonda()) return;
    std::unique_ptr<TOxClientDataSet> temporario;
    TOxClientDataSet* ds = Cds_Config;
    try {
        ds = abreLinha(Nome, Usuario, ViaProvider, temporario);
        // No row leaves the stream as it was; content is written at its current position.
        if (!ds->IsEmpty()) Stream.WriteBytes(Conteudo(ds->FieldByName(kConteudo)));
    } catch (...) {
        DescartaEdicao(ds);
        throw;
    }
    // Rewound so the caller reads from the start.
    Stream.SetPosition(0);
    ds->Close();
}

void TOxConfig::LeConfiguracao(const String& Nome, rtl::TStream& Stream, int Usuario) {
    LeConfiguracaoEx(Nome, Stream, true, Usuario);
}

void TOxConfig::LeConfiguracaoUsuario(const String& Nome, rtl::TStream& Stream) {
    LeConfiguracao(Nome, Stream, UsuarioAtual());
}

void TOxConfig::LeConfiguracaoComum(const String& Nome, rtl::TStream& Stream) { LeConfiguracao(Nome, Stream, 0); }

void TOxConfig::escreveLinha(const String& Nome, int Usuario, const char* Falha,
                             const std::function<bool(TOxClientDataSet&)>& Altera) {
    CriaServidorDocumentos();
    Usuario = UsuarioEfetivo(Usuario);
    std::unique_ptr<TOxClientDataSet> semUso;
    try {
        TOxClientDataSet* ds = abreLinha(Nome, Usuario, true, semUso);
        if (Altera(*ds) && ds->ApplyUpdates(0) != 0)
            throw EOxError(QStringLiteral("O servidor recusou a configuração %1").arg(Nome.toUpper()));
        ds->Close();
    } catch (const rtl::Exception& e) {
        // Nothing may stay pending in the store's dataset.
        DescartaEdicao(Cds_Config);
        // Without an interface the failure is raised; otherwise it is shown, with Falha filled
        // with the name, and swallowed.
        if (ModoSemInterface) throw;
        Janelas().MostraMensagem(QString::fromUtf8(Falha).arg(Nome) + QLatin1Char('\r') + e.Message);
    }
}

void TOxConfig::GravaConfiguracao(const String& Nome, rtl::TStream& Stream, int Usuario) {
    if (!sonda()) return;
    // The effective user is worked out here, for the row written, and again inside escreveLinha,
    // for the row opened.
    const int usuario = UsuarioEfetivo(Usuario);
    escreveLinha(Nome, Usuario, "Erro ao gravar a configuração %1", [&](TOxClientDataSet& ds) {
        // The existing row is edited only when it belongs to the effective user; otherwise a new
        // row is appended.
        if (!ds.IsEmpty() && ds.FieldByName(kUsuario)->AsInteger() == usuario)
            ds.Edit();
        else
            ds.Append();
        // Rewound, so the whole stream is stored whatever position the caller left it at.
        Stream.SetPosition(0);
        DefineConteudo(ds.FieldByName(kConteudo), Stream.ReadBytes(Stream.Size()));
        ds.FieldByName(kUsuario)->SetAsInteger(usuario);
        ds.FieldByName(kNome)->SetAsString(Nome.toUpper());
        ds.Post();
        return true;
    });
}

void TOxConfig::GravaConfiguracaoUsuario(const String& Nome, rtl::TStream& Stream) {
    GravaConfiguracao(Nome, Stream, UsuarioAtual());
}

void TOxConfig::GravaConfiguracaoComum(const String& Nome, rtl::TStream& Stream) { GravaConfiguracao(Nome, Stream, 0); }

void TOxConfig::ExcluiConfiguracao(const String& Nome, int Usuario) {
    escreveLinha(Nome, Usuario, "Erro ao excluir a configuração %1", [](TOxClientDataSet& ds) {
        // No row: nothing is sent and no error raised.
        if (ds.IsEmpty()) return false;
        ds.Delete();
        return true;
    });
}

void TOxConfig::ExcluiConfiguracaoUsuario(const String& Nome) { ExcluiConfiguracao(Nome, UsuarioAtual()); }

void TOxConfig::ExcluiConfiguracaoComum(const String& Nome) { ExcluiConfiguracao(Nome, 0); }

void TOxConfig::CarregaDocumento(const String& Nome, int Usuario, bool ViaProvider) {
    // A document for another name (any case) or user is dropped; the same name and user keep the
    // one in memory.
    if (Documento && (NomeDocumento.compare(Nome, Qt::CaseInsensitive) != 0 || UsuarioDocumento != Usuario))
        Documento = xml::Document();
    NomeDocumento = Nome;
    // Stored as 16 bits.
    UsuarioDocumento = static_cast<uint16_t>(Usuario);
    if (!Documento) {
        Documento = xml::Document::create();
        Documento.asNode().appendChild(Documento.createElement(kRaiz));
    }
    rtl::TMemoryStream stream;
    LeConfiguracaoEx(Nome, stream, ViaProvider, Usuario);
    // No stored row, or a failed probe, keeps the document as it is: a fresh empty root, or the
    // one already held for this name and user.
    if (stream.Size() == 0) return;
    try {
        // Loading replaces the whole document with the stored one.
        Documento.loadXML(TextoXML(stream.Bytes()));
    } catch (const xml::EParseError& e) {
        throw EOxError(QStringLiteral("A configuração %1 guardada no banco é inválida: linha %2, coluna %3: %4")
                           .arg(Nome.toUpper(), QString::number(e.Line), QString::number(e.Column), e.Reason.trimmed()));
    }
}

void TOxConfig::GetValor(const String& Nome, const rtl::Variant& Padrao, rtl::Variant& Valor) const {
    // While the balancer is disconnected the answer is Null, not the default.
    if (!BalanceadorConectado()) {
        Valor = rtl::Variant::Null();
        return;
    }
    // CarregaDocumento must run first.
    if (!Documento) throw EOxError(QStringLiteral("13"));
    const xml::Node n = FilhoExato(Documento, Nome);
    const String texto = n ? n.text() : String();
    // A missing element or empty text gives Padrao.
    Valor = texto.isEmpty() ? Padrao : rtl::Variant(texto);
}

rtl::Variant TOxConfig::GetValor(const String& Nome, const rtl::Variant& Padrao) const {
    rtl::Variant v;
    GetValor(Nome, Padrao, v);
    return v;
}

void TOxConfig::SetValor(const String& Nome, const rtl::Variant& Valor) {
    if (!BalanceadorConectado()) return;
    if (!Documento) throw EOxError(QStringLiteral("13"));
    xml::Node n = FilhoExato(Documento, Nome);
    // A missing element is appended at the end of the root; the value is stored as text.
    if (!n) n = Documento.documentElement().appendChild(Documento.createElement(Nome));
    n.setText(rtl::VarToStr(Valor));
}

void TOxConfig::RemoveValor(const String& Nome) {
    if (!BalanceadorConectado()) return;
    if (!Documento) throw EOxError(QStringLiteral("13"));
    // Removes only the first exact-name match among the root's children.
    if (xml::Node n = FilhoExato(Documento, Nome)) n.remove();
}

void TOxConfig::SalvaDocumento(int Usuario) {
    if (!Documento) return;
    rtl::TMemoryStream stream;
    // Saved under the loaded document's name, but for the user given here, which may differ from
    // UsuarioDocumento.
    stream.WriteBytes(Documento.toBytes());
    GravaConfiguracao(NomeDocumento, stream, Usuario);
}

void TOxConfig::SalvaDocumentoUsuario() { SalvaDocumento(UsuarioAtual()); }
