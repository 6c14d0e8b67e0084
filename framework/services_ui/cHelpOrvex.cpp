/*
 * Opens the online knowledge base for the active form once an internet connection is found. The
 * check and the opening both go through an IServicoAjudaOnline, by default the desktop one, which
 * looks in /proc for an up interface with a default route and then resolves the base's host within
 * a time limit; SetServicoAjudaOnline swaps in another. The search text comes from the active
 * form's IJanelaAjuda: its title cleaned by LimpaTituloAjuda and the system name read through
 * DM_Geral's Cl_Query, with GetInformacoesJanela filling what is missing. EnderecoAjuda builds the
 * search address from both.
 */
#include "cHelpOrvex.h"

#include "cUtilJanelas.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilPropriedades.h"
#include "classes/DataModule.h"
#include "ui/Forms.h"
#include "ui/Screen.h"

// Must come before the include so pcre2.h declares the 16-bit functions, which match QString's
// UTF-16 directly.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <thread>

const char* const EnderecoBaseConhecimento = "https://orvex.zendesk.com/hc/pt-br/";

namespace {

class ServicoDesktop : public IServicoAjudaOnline {
public:
    bool ExisteConexaoInternet() override { return VerificaConexaoInternet(); }
    void AbreEndereco(const String& Endereco) override {
        QDesktopServices::openUrl(QUrl(Endereco, QUrl::StrictMode));
    }
};

ServicoDesktop servicoDesktop;
// Null means the desktop service is in use.
IServicoAjudaOnline* servicoInstalado = nullptr;

// The interface of a route-table line, when the line is a default route of
// an interface other than loopback. IPv4 lines: "iface dest gateway flags ...",
// dest in hex; IPv6 lines: "dest prefixlen src srclen next metric ref use flags iface".
QStringList InterfacesComRotaPadrao() {
    QStringList r;
    QFile v4(QStringLiteral("/proc/net/route"));
    if (v4.open(QIODevice::ReadOnly)) {
        v4.readLine();  // header
        for (QByteArray l = v4.readLine(); !l.isEmpty(); l = v4.readLine()) {
            const QList<QByteArray> c = l.simplified().split(' ');
            // Column 3 holds the hex flags; a zero destination (column 1) and zero mask (column 7)
            // mark the default route.
            const bool ativa = c.size() > 7 && (c[3].toUInt(nullptr, 16) & 0x1);  // RTF_UP
            if (ativa && c[1] == "00000000" && c[7] == "00000000") r << QString::fromLatin1(c[0]);
        }
    }
    QFile v6(QStringLiteral("/proc/net/ipv6_route"));
    if (v6.open(QIODevice::ReadOnly)) {
        for (QByteArray l = v6.readLine(); !l.isEmpty(); l = v6.readLine()) {
            const QList<QByteArray> c = l.simplified().split(' ');
            // A prefix length of 00 and a destination of 32 zero hex digits make the IPv6 default
            // route.
            if (c.size() < 10 || c[1] != "00") continue;
            const unsigned flags = c[8].toUInt(nullptr, 16);
            // A reject route (RTF_REJECT) is the kernel's "no route".
            if ((flags & 0x1) && !(flags & 0x0200) && c[0].count('0') == 32) r << QString::fromLatin1(c[9]);
        }
    }
    // Loopback never counts as a way out.
    r.removeAll(QStringLiteral("lo"));
    return r;
}

bool InterfaceAtiva(const QString& nome) {
    ifaddrs* lista = nullptr;
    if (getifaddrs(&lista) != 0) return false;
    bool ativa = false;
    // A name can appear once per address family; any up entry is enough.
    for (ifaddrs* i = lista; i; i = i->ifa_next)
        if (i->ifa_name && nome == QLatin1String(i->ifa_name) && (i->ifa_flags & IFF_UP)) ativa = true;
    freeifaddrs(lista);
    return ativa;
}

// The resolver may wait for seconds on a network that drops its queries: it
// runs on its own thread, and a late answer is simply dropped.
bool ResolveNome(const QByteArray& host, int tempoMaximoMs) {
    struct Estado {
        std::mutex m;
        std::condition_variable cv;
        bool pronto = false, resolvido = false;
    };
    // Shared ownership keeps the state alive for a resolver thread that finishes after this
    // function has returned.
    auto estado = std::make_shared<Estado>();
    std::thread([estado, host] {
        addrinfo dica{};
        dica.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        // Port 443 with a stream socket asks for the addresses a secure web connection would use.
        const bool ok = getaddrinfo(host.constData(), "443", &dica, &res) == 0 && res;
        if (res) freeaddrinfo(res);
        std::lock_guard<std::mutex> g(estado->m);
        estado->pronto = true;
        estado->resolvido = ok;
        estado->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> g(estado->m);
    estado->cv.wait_for(g, std::chrono::milliseconds(tempoMaximoMs), [&] { return estado->pronto; });
    // On timeout resolvido is still false, so a slow resolver counts as no connection.
    return estado->resolvido;
}

// Blanks become "+"; everything outside the unreserved characters is
// percent-encoded as UTF-8, so "&", "+", "#" or "=" of a caption stay part of
// the search text instead of cutting the query.
QString CodificaTermo(const String& Texto) {
    // Splitting on single blanks keeps runs of them: "a  b" becomes "a++b".
    QStringList partes = Texto.split(QLatin1Char(' '));
    for (QString& parte : partes) parte = QString::fromLatin1(parte.toUtf8().toPercentEncoding());
    return partes.join(QLatin1Char('+'));
}

}  // namespace

IServicoAjudaOnline* SetServicoAjudaOnline(IServicoAjudaOnline* Servico) {
    // Returns the service in effect before, the desktop one when none was installed, so a caller
    // can put it back; passing null restores the desktop service.
    IServicoAjudaOnline* anterior = servicoInstalado ? servicoInstalado : &servicoDesktop;
    servicoInstalado = Servico;
    return anterior;
}

IServicoAjudaOnline& ServicoAjudaOnline() { return servicoInstalado ? *servicoInstalado : servicoDesktop; }

IServicoAjudaOnline& ServicoAjudaDesktop() { return servicoDesktop; }

String LimpaTituloAjuda(const String& Titulo) {
    if (Titulo.isEmpty()) return String();
    // Code units, not UTF-16 characters: the pattern's letters are ASCII, and
    // a caption with a lone surrogate still matches.
    static const QString padrao = QStringLiteral("(\\(CE?\\))?(.*?)(\\[.*$)?");
    // Compiled once; with both anchors the whole caption must match, so group 2 takes what lies
    // between an optional "(C)" or "(CE)" prefix and the first "[": "(C) Clientes [F2]" gives
    // "Clientes" after trimming.
    static const std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> re = [] {
        int erro = 0;
        PCRE2_SIZE posErro = 0;
        return std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(padrao.utf16()), static_cast<PCRE2_SIZE>(padrao.size()),
                          PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_ANCHORED | PCRE2_ENDANCHORED, &erro, &posErro,
                          nullptr),
            &pcre2_code_free);
    }();
    // A pattern that failed to compile leaves the caption only trimmed.
    if (!re) return AllTrim(Titulo);
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
        pcre2_match_data_create_from_pattern(re.get(), nullptr), &pcre2_match_data_free);
    const int rc = pcre2_match(re.get(), reinterpret_cast<PCRE2_SPTR>(Titulo.utf16()),
                               static_cast<PCRE2_SIZE>(Titulo.size()), 0, 0, md.get(), nullptr);
    // No match (negative rc), or group 2 not reported, falls back to the trimmed caption.
    if (rc < 3) return AllTrim(Titulo);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    if (ov[4] == PCRE2_UNSET) return String();
    // ov[4] and ov[5] are group 2's start and end in UTF-16 code units, the same units
    // QString::mid counts.
    return AllTrim(Titulo.mid(static_cast<int>(ov[4]), static_cast<int>(ov[5] - ov[4])));
}

bool ExisteConexaoInternet() { return ServicoAjudaOnline().ExisteConexaoInternet(); }

bool VerificaConexaoInternet(int TempoMaximoMs) {
    bool rota = false;
    // Any one up interface with a default route is enough; the name is resolved only then.
    for (const QString& i : InterfacesComRotaPadrao()) rota = rota || InterfaceAtiva(i);
    if (!rota) return false;
    // The host of the knowledge-base address is the one resolved.
    const QByteArray host = QUrl(QString::fromLatin1(EnderecoBaseConhecimento)).host().toLatin1();
    return ResolveNome(host, TempoMaximoMs);
}

String GetNomeSistema(int Codigo) {
    TOxClientDataSet* q = nullptr;
    // Without DM_Geral or its Cl_Query the name is empty.
    if (classes::TDataModule* dm = ProcuraDataModule(QStringLiteral("DM_Geral")))
        q = dm->Find<TOxClientDataSet>(QStringLiteral("Cl_Query"));
    if (!q) return String();
    q->Close();
    rtl::TStringList sql;
    sql.Add(QStringLiteral("SELECT SIS_ST_NOME FROM OXGLO.GLO_SISTEMA"));
    sql.Add(QStringLiteral("WHERE SIS_IN_CODIGO = :SIS_IN_CODIGO"));
    q->SetSQL(sql);
    data::TParams& p = q->Params();
    // The parameter is created only when setting the SQL did not already make it.
    if (!p.FindParam(QStringLiteral("SIS_IN_CODIGO")))
        p.CreateParam(data::ftInteger, QStringLiteral("SIS_IN_CODIGO"), data::ptInput);
    p.ParamByName(QStringLiteral("SIS_IN_CODIGO")).SetAsInteger(Codigo);
    q->Open();
    if (q->IsEmpty()) return String();
    return q->FieldByName(QStringLiteral("SIS_ST_NOME"))->AsString();
}

void GetDadosAjuda(String& Titulo, String& Sistema) {
    Titulo.clear();
    Sistema.clear();
    ui::TCustomForm* form = ui::Screen->ActiveForm();
    IJanelaAjuda* janela = dynamic_cast<IJanelaAjuda*>(form);
    if (!janela) return;
    Titulo = LimpaTituloAjuda(janela->TextoEmpresaAjuda());
    if (Titulo.isEmpty()) Titulo = LimpaTituloAjuda(form->Caption());
    int codigo = 0;
    // Walks up the owners while they are help windows and stops at the first nonzero system code;
    // an owner that is not a help window ends the walk.
    for (classes::TComponent* c = form; c && !codigo; c = c->Owner()) {
        IJanelaAjuda* j = dynamic_cast<IJanelaAjuda*>(c);
        if (!j) break;
        codigo = j->SistemaAjuda();
    }
    Sistema = GetNomeSistema(codigo);
    // Only the missing parts come from GetInformacoesJanela: item 0 for the title, item 2 for the
    // system.
    if (Titulo.isEmpty() || Sistema.isEmpty()) {
        rtl::Variant info;
        janela->GetInformacoesJanela(info);
        if (Titulo.isEmpty()) Titulo = info[0].AsString();
        if (Sistema.isEmpty()) Sistema = info[2].AsString();
    }
}

String EnderecoAjuda(const String& Titulo, const String& Sistema) {
    String endereco = QString::fromLatin1(EnderecoBaseConhecimento);
    // Without both parts the bare base address is opened; otherwise the system name comes before
    // the title in the query.
    if (!Titulo.isEmpty() && !Sistema.isEmpty())
        endereco += QStringLiteral("search?utf8=%E2%9C%93&query=") + CodificaTermo(Sistema) + QLatin1Char('+') +
                    CodificaTermo(Titulo);
    return endereco;
}

void AbreAjudaOnline(int Contexto) {
    (void)Contexto;
    // The installed service decides connectivity, so a replaced service also replaces this check.
    if (!ExisteConexaoInternet())
        throw EOxError(QStringLiteral(
            "Ops! Estamos tentando conectar com a base de conhecimento, mas seu computador não possui uma conexão "
            "com a internet. Por favor, verifique sua conexão com a internet."));
    String titulo, sistema;
    GetDadosAjuda(titulo, sistema);
    ServicoAjudaOnline().AbreEndereco(EnderecoAjuda(titulo, sistema));
}
