/*
 * Keeps saved grid layouts in the shared configuration store. Each directory document is loaded
 * into OxConfig->Documento, and the anonymous helpers walk that document's element children, so
 * Valor, DefineValor and RemoveValor act on whichever directory was loaded last. The public
 * writers therefore reload the logged user's directory first, then change DEFAULT or the entry
 * titles, and then save or delete it. Keys join a group number and an entry name with a hyphen,
 * and a new entry is numbered after the largest trailing number found. Free functions decide when
 * a sort order stays out of a layout, and pack or unpack a list grid's entry as a small XML
 * document.
 */
#include "framework/controls/cOxConfigGrid.h"

#include "framework/services/cOxConfig.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilProcessos.h"
#include "xml/Dom.h"

#include <QRegularExpression>

const String TConfiguracoesGrid::kDefault = QStringLiteral("DEFAULT");
const String kMensagemOrdenacaoNaoSalva = QStringLiteral(
    "Por questões de desempenho, como a consulta tem mais de 1000 linhas, a ordenação não será salva "
    "juntamente com a configuração da grid.");

namespace {

bool Conectado() { return OxLoadBalance()->Connected; }

// Only the root's element children count; text and comment nodes are dropped. A missing store or
// an empty document gives an empty list, so every lookup below then finds nothing.
std::vector<xml::Node> Filhos() {
    std::vector<xml::Node> r;
    if (!OxConfig || !OxConfig->Documento) return r;
    for (const xml::Node& n : OxConfig->Documento.documentElement().childNodes().snapshot())
        if (n.type() == xml::NodeType::Element) r.push_back(n);
    return r;
}

// The first match under case-insensitive comparison wins. A default-constructed node, which
// callers test as false, means no match.
xml::Node Filho(const String& nome) {
    for (const xml::Node& n : Filhos())
        if (n.nodeName().compare(nome, Qt::CaseInsensitive) == 0) return n;
    return {};
}

// The store keeps whatever it loaded last; this walks it.
QList<TEntradaGrid> Entradas(int grupo, String* padrao) {
    QList<TEntradaGrid> r;
    for (const xml::Node& n : Filhos()) {
        // The DEFAULT child is reported through padrao rather than listed, so a directory holding
        // DEFAULT, A and B returns two entries.
        if (n.nodeName().compare(TConfiguracoesGrid::kDefault, Qt::CaseInsensitive) == 0) {
            if (padrao) *padrao = n.text();
            continue;
        }
        r.append(TEntradaGrid{n.nodeName(), n.text(), grupo});
    }
    return r;
}

}  // namespace

String TEntradaGrid::Chave() const { return TConfiguracoesGrid::Chave(Grupo, Nome); }

bool TConfiguracoesGrid::UsuarioOrvex() {
    return OxLoadBalance()->UserName.compare(QLatin1String("ORVEX"), Qt::CaseInsensitive) == 0;
}

int TConfiguracoesGrid::GrupoUsuario() { return UsuarioOrvex() ? 0 : UsuarioLogado; }

// Example: group 12 and entry VENDAS_CONFIG_3 give "12-VENDAS_CONFIG_3".
String TConfiguracoesGrid::Chave(int Grupo, const String& Entrada) {
    return QString::number(Grupo) + QLatin1Char('-') + Entrada;
}

bool TConfiguracoesGrid::SeparaChave(const String& Chave, int& Grupo, String& Entrada) {
    const int p = Chave.indexOf(QLatin1Char('-'));
    // p <= 0 rejects both a key with no hyphen and one that starts with it. "12-A-B" splits into
    // 12 and "A-B", because only the first hyphen counts. "x-A" fills Entrada but returns false,
    // because its prefix is no number.
    if (p <= 0) return false;
    bool ok = false;
    Grupo = Chave.left(p).toInt(&ok);
    Entrada = Chave.mid(p + 1);
    return ok;
}

int TConfiguracoesGrid::ProximoNumero(const QStringList& Nomes) {
    static const QRegularExpression digitos(QStringLiteral("(\\d+)$"));
    qint64 maior = 0;
    for (const String& n : Nomes) {
        const auto m = digitos.match(n);
        // Only the last nine digits of each run are read, which keeps the value within int range
        // before one is added. Example: X_CONFIG_2 and X_CONFIG_10 give 11; names without trailing
        // digits give 1.
        if (m.hasMatch()) maior = std::max(maior, m.captured(1).right(9).toLongLong());
    }
    return static_cast<int>(maior + 1);
}

String TConfiguracoesGrid::NomeDiretorio() const { return NomeBase.toUpper() + QStringLiteral("_CONFIG"); }

String TConfiguracoesGrid::NovaEntrada(const QStringList& Nomes, bool MaiusculasPopup) const {
    // Example: base "Vendas" with existing names ending in 3 gives "VENDAS_CONFIG_4" for the popup
    // and "Vendas_CONFIG_4" otherwise.
    const String base = MaiusculasPopup ? NomeBase.toUpper() : NomeBase;
    return base + QStringLiteral("_CONFIG_") + QString::number(ProximoNumero(Nomes));
}

QList<TEntradaGrid> TConfiguracoesGrid::CarregaDiretorio(int Grupo, String* Default) const {
    if (Default) Default->clear();
    // A process without the configuration store has no saved layouts.
    if (!OxConfig) return {};
    try {
        // The third argument is true only for group 0, the common directory.
        OxConfig->CarregaDocumento(NomeDiretorio(), Grupo, Grupo == 0);
    } catch (const rtl::Exception&) {
        // A damaged directory lists nothing; the store holds an empty one.
        return {};
    }
    return Entradas(Grupo, Default);
}

void TConfiguracoesGrid::CarregaDiretorioUsuario(QList<TEntradaGrid>* Lista, String* Default) const {
    QList<TEntradaGrid> r = CarregaDiretorio(GrupoUsuario(), Default);
    if (Lista) *Lista = r;
}

TLayoutsGrid TConfiguracoesGrid::LeLayouts() const {
    TLayoutsGrid r;
    String padrao;
    r.Comuns = CarregaDiretorio(0, &padrao);
    r.Default = padrao;
    // carregado records which group's directory the store holds after the reads above. The
    // DEFAULT's own group is therefore reloaded only when it differs.
    int carregado = 0;
    if (!UsuarioOrvex()) {
        // Cleared so that padrao reflects only the user's directory. An empty user DEFAULT leaves
        // the common one in force.
        padrao.clear();
        r.DoUsuario = CarregaDiretorio(UsuarioLogado, &padrao);
        carregado = UsuarioLogado;
        r.DiretorioUsuarioVazio = r.DoUsuario.isEmpty() && padrao.isEmpty();
        if (!padrao.isEmpty()) r.Default = padrao;
    }
    int grupo = 0;
    String entrada;
    // A DEFAULT of "DEFAULT" means the designed layout, and a malformed key is ignored. Only a
    // real key fills the TemEntradaPadrao fields.
    if (!r.Default.isEmpty() && r.Default != kDefault && SeparaChave(r.Default, grupo, entrada)) {
        // Valor reads the loaded document, so the named group's directory must be in the store
        // before its title is read. Example: user 7 whose DEFAULT is "0-X_CONFIG_2" reloads group
        // 0.
        if (grupo != carregado) CarregaDiretorio(grupo);
        r.TemEntradaPadrao = true;
        r.GrupoPadrao = grupo;
        r.EntradaPadrao = entrada;
        r.TituloPadrao = Valor(entrada);
    }
    return r;
}

String TConfiguracoesGrid::Valor(const String& Nome, const String& Padrao) {
    const xml::Node n = Filho(Nome);
    const String t = n ? n.text() : String();
    // A missing element and an empty one both give Padrao.
    return t.isEmpty() ? Padrao : t;
}

void TConfiguracoesGrid::DefineValor(const String& Nome, const String& Texto) {
    // Nothing is written without a connection or a loaded document. A missing child is appended at
    // the end of the root.
    if (!Conectado() || !OxConfig->Documento) return;
    xml::Node n = Filho(Nome);
    if (!n) {
        xml::Node raiz = OxConfig->Documento.documentElement();
        n = raiz.appendChild(OxConfig->Documento.createElement(Nome));
    }
    n.setText(Texto);
}

void TConfiguracoesGrid::RemoveValor(const String& Nome) {
    if (!Conectado()) return;
    while (xml::Node n = Filho(Nome)) n.remove();
}

void TConfiguracoesGrid::EscolheLayout(const String& Chave) const {
    // The reload makes DEFAULT land in the user's own directory, not in whatever an earlier call
    // left in the store.
    CarregaDiretorioUsuario();
    DefineValor(kDefault, Chave);
    OxConfig->SalvaDocumentoUsuario();
}

void TConfiguracoesGrid::EscolheOriginal() const {
    CarregaDiretorioUsuario();
    // With "DEFAULT" as the fallback, a missing DEFAULT also counts as already original, so
    // nothing is saved then.
    if (Valor(kDefault, kDefault) == kDefault) return;
    DefineValor(kDefault, kDefault);
    OxConfig->SalvaDocumentoUsuario();
}

String TConfiguracoesGrid::CriaEntradaPopup(const String& Titulo) const {
    QList<TEntradaGrid> lista;
    CarregaDiretorioUsuario(&lista);
    QStringList nomes;
    for (const TEntradaGrid& e : lista) nomes << e.Nome;
    // Numbered after the user's entries only; common entries are not consulted.
    const String entrada = NovaEntrada(nomes, true);
    try {
        DefineValor(kDefault, Chave(GrupoUsuario(), entrada));
        DefineValor(entrada, Titulo);
    } catch (...) {
        OxConfig->SalvaDocumento(UsuarioLogado);
        throw;
    }
    OxConfig->SalvaDocumento(UsuarioLogado);
    return entrada;
}

void TConfiguracoesGrid::FechaLista(const QList<TEntradaGrid>& Lista, int Focada) const {
    CarregaDiretorioUsuario();
    String padrao = kDefault;
    try {
        if (!Lista.isEmpty()) {
            // An out-of-range focus, including -1, falls back to the first entry.
            const int i = (Focada >= 0 && Focada < Lista.size()) ? Focada : 0;
            padrao = Chave(GrupoUsuario(), Lista[i].Nome);
            DefineValor(kDefault, padrao);
            for (const TEntradaGrid& e : Lista) DefineValor(e.Nome, e.Titulo);
        }
    } catch (...) {
        // The directory is still settled below.
    }
    // An empty list leaves padrao on "DEFAULT", and the user's directory is deleted instead of
    // saved. Once a key has been chosen, the directory is saved even if setting the titles failed.
    if (padrao == kDefault)
        OxConfig->ExcluiConfiguracaoUsuario(NomeDiretorio());
    else
        OxConfig->SalvaDocumento(UsuarioLogado);
}

void TConfiguracoesGrid::ExcluiEntrada(const String& Entrada) const {
    // The entry's row goes first; then its child is removed from the freshly loaded user
    // directory, which is saved.
    OxConfig->ExcluiConfiguracaoUsuario(Entrada);
    CarregaDiretorioUsuario();
    RemoveValor(Entrada);
    OxConfig->SalvaDocumento(GrupoUsuario());
}

void TConfiguracoesGrid::LeEntrada(int Grupo, const String& Entrada, rtl::TStream& Stream) {
    // Row names are upper-cased, matching the upper-case names the popup creates.
    OxConfig->LeConfiguracao(Entrada.toUpper(), Stream, Grupo);
}

void TConfiguracoesGrid::LeEntradaUsuario(const String& Entrada, rtl::TStream& Stream) {
    OxConfig->LeConfiguracaoUsuario(Entrada.toUpper(), Stream);
}

void TConfiguracoesGrid::GravaEntrada(const String& Entrada, rtl::TStream& Stream) {
    OxConfig->GravaConfiguracaoUsuario(Entrada.toUpper(), Stream);
}

void TConfiguracoesGrid::LeLayoutAntigo(rtl::TStream& Stream) const {
    if (!OxConfig) return;
    OxConfig->LeConfiguracaoUsuario(NomeBase.toUpper(), Stream);
}

bool OrdenacaoForaDoLayout(int Registros, bool TemColunaOrdenada) {
    // Example: 1000 records keep the sort order. 1001 records leave it out, with the notice shown
    // only when a column is sorted.
    if (Registros <= 1000) return false;
    if (TemColunaOrdenada) MensagemDlg(kMensagemOrdenacaoNaoSalva, tmInformacao, {bmOK});
    return true;
}

QByteArray MontaEntradaLista(const String& Titulo, const QStringList& Campos) {
    // Builds DOCUMENT with TITULO, plus one FIELD per string carrying that string as its NAME
    // attribute; LeEntradaLista reads the same shape back.
    xml::Document doc = xml::Document::create();
    xml::Node raiz = doc.asNode().appendChild(doc.createElement(QStringLiteral("DOCUMENT")));
    raiz.appendChild(doc.createElement(QStringLiteral("TITULO"))).setText(Titulo);
    xml::Node campos = raiz.appendChild(doc.createElement(QStringLiteral("FIELDS")));
    for (const String& c : Campos)
        campos.appendChild(doc.createElement(QStringLiteral("FIELD"))).setAttribute(QStringLiteral("NAME"), c);
    return doc.toBytes();
}

bool LeEntradaLista(const QByteArray& Bytes, String& Titulo, QStringList& Campos) {
    // The outputs are cleared first, so a false result leaves both empty.
    Titulo.clear();
    Campos.clear();
    xml::Document doc = xml::Document::create();
    try {
        doc.loadXML(rtl::DecodeText(Bytes));
    } catch (const rtl::Exception&) {
        return false;
    }
    const xml::Node raiz = doc.documentElement();
    // Another root element returns false. A missing TITULO leaves the title empty but still
    // returns true.
    if (!raiz || raiz.nodeName() != QStringLiteral("DOCUMENT")) return false;
    if (xml::Node t = raiz.selectSingleNode(QStringLiteral("TITULO"))) Titulo = t.text();
    const xml::NodeList campos = raiz.selectNodes(QStringLiteral("FIELDS/FIELD"));
    for (int i = 0; i < campos.count(); ++i) Campos << campos.item(i).getAttribute(QStringLiteral("NAME"));
    return true;
}
