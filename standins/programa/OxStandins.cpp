// The stand-ins as a program: a connection manager and one application server
// (login service, numbered requests, providers over a SQLite file) on the
// ports given, every request printed on its own line as it arrives, before it
// is answered. It runs until its standard input closes (or Ctrl+D),
// then stops both servers and ends.
//
//   OxStandins --banco dados.db [--gerenciador 8090] [--servidor 8111] [--http] [--versao 8.1_10.2]
//              [--hoje 2026-03-15]
//
// While it runs, lines on its standard input inject a failure or run SQL
// (see the loop at the end); each is acknowledged before the next request.
//
// The first line printed is "PRONTO gerenciador=<port> servidor=<port>" with
// the ports actually listened on (0 asks for any free port). The audit
// server runs beside them on its own port (--auditoria), over the SQLite file
// <banco>.auditoria, and the manager reports that port for its name.
#include "standins/AppServerStandin.h"
#include "standins/AuditoriaStandin.h"
#include "standins/ConnectionManagerStandin.h"
#include "rtl/Clock.h"
#include "rtl/SysUtils.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <iostream>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rtl::String;

void descreve(std::string& linha, const String& peer, const String& metodo, const remoting::Params& parametros);

// Standard output. A request's line is written as the request arrives, before
// it runs: the line of every request answered is out of the program before
// its reply, and stays there when the program is killed right after. When the
// output cannot take a line at once (a pipe whose reader has stopped reading),
// that line and every later one wait, in order, for a writer thread, instead
// of holding up the request and every client's after it.
class Saida {
public:
    Saida() {
        struct stat st {};
        if (fstat(STDOUT_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
            // A description of the pipe of its own that never blocks; the one
            // the program was given stays blocking for whoever shares it.
            semEspera_ = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            propria_ = semEspera_ >= 0;
        } else {
            semEspera_ = STDOUT_FILENO;  // a file or a terminal takes a line without waiting for a reader
        }
        escritor_ = std::thread([this] { escreveAtrasadas(); });
    }
    ~Saida() {
        {
            std::lock_guard<std::mutex> g(m_);
            fim_ = true;
        }
        acorda_.notify_one();
        escritor_.join();
        if (propria_) ::close(semEspera_);
    }
    void Pedido(const String& peer, const String& metodo, const remoting::Params& parametros) {
        // Made in a buffer the thread keeps: a request's line costs no allocation.
        thread_local std::string linha;
        linha.clear();
        descreve(linha, peer, metodo, parametros);
        linha.push_back('\n');
        escreve(linha.data(), static_cast<qsizetype>(linha.size()));
    }
    void Agora(const QString& linha) {
        const QByteArray bytes = (linha + QLatin1Char('\n')).toUtf8();
        escreve(bytes.constData(), bytes.size());
    }

private:
    // Out now when nothing waits before it and the output takes it; the rest
    // of it goes after what waits.
    void escreve(const char* linha, qsizetype tamanho) {
        std::lock_guard<std::mutex> g(m_);
        qsizetype feito = 0;
        if (atrasadas_.isEmpty() && !escrevendo_ && semEspera_ >= 0) {
            while (feito < tamanho) {
                const ssize_t n = ::write(semEspera_, linha + feito, static_cast<size_t>(tamanho - feito));
                if (n > 0) feito += n;
                else if (n < 0 && errno == EINTR) continue;
                else break;  // full, or a failure the writer meets again
            }
        }
        if (feito < tamanho) {
            atrasadas_.append(linha + feito, tamanho - feito);
            acorda_.notify_one();
        }
    }
    void escreveAtrasadas() {
        std::unique_lock<std::mutex> g(m_);
        for (;;) {
            acorda_.wait(g, [this] { return !atrasadas_.isEmpty() || fim_; });
            if (atrasadas_.isEmpty()) return;  // the end, with everything out
            QByteArray lote;
            lote.swap(atrasadas_);
            escrevendo_ = true;
            g.unlock();
            for (qsizetype feito = 0; feito < lote.size();) {
                const ssize_t n = ::write(STDOUT_FILENO, lote.constData() + feito, static_cast<size_t>(lote.size() - feito));
                if (n > 0) feito += n;
                else if (n < 0 && errno == EINTR) continue;
                else break;  // the output is gone: nothing can be written to it
            }
            g.lock();
            escrevendo_ = false;
        }
    }
    std::mutex m_;
    std::condition_variable acorda_;
    int semEspera_ = -1;   // where a line goes at once, or -1: every line waits for the writer
    bool propria_ = false;  // semEspera_ opened here
    QByteArray atrasadas_;  // lines the output did not take at once, in order
    bool escrevendo_ = false;  // the writer has lines out of atrasadas_ on their way
    bool fim_ = false;
    std::thread escritor_;  // last: starts when the rest is ready
};

Saida& saida() {
    static Saida s;
    return s;
}

void imprime(const QString& linha) { saida().Agora(linha); }

// s appended as UTF-8; names, methods and opcodes are ASCII and need no conversion.
void poe(std::string& linha, QStringView s) {
    const char16_t* c = s.utf16();
    const size_t n = static_cast<size_t>(s.size());
    for (size_t i = 0; i < n; ++i)
        if (c[i] >= 0x80) {
            const QByteArray utf8 = s.toUtf8();
            linha.append(utf8.constData(), static_cast<size_t>(utf8.size()));
            return;
        }
    const size_t antes = linha.size();
    linha.resize(antes + n);
    for (size_t i = 0; i < n; ++i) linha[antes + i] = static_cast<char>(c[i]);
}

// The parameter's name is qual (ASCII letters), in any case.
bool chamado(const String& nome, std::string_view qual) {
    if (static_cast<size_t>(nome.size()) != qual.size()) return false;
    const auto* c = nome.utf16();
    for (size_t i = 0; i < qual.size(); ++i)
        if (c[i] >= 0x80 || std::tolower(c[i]) != std::tolower(static_cast<unsigned char>(qual[i]))) return false;
    return true;
}

// "peer Service.Method", with the opcode or the provider of a data request.
// Made on every request before it runs, so the parameters are looked at in
// one pass and the line goes straight into bytes.
void descreve(std::string& linha, const String& peer, const String& metodo, const remoting::Params& parametros) {
    const remoting::Param *provedor = nullptr, *data = nullptr, *delta = nullptr, *owner = nullptr;
    for (const remoting::Param& p : parametros.List()) {
        // The first of a name counts, as a lookup by name finds it.
        if (!provedor && chamado(p.Name, "ProviderName")) provedor = &p;
        else if (!data && chamado(p.Name, "Data")) data = &p;
        else if (!delta && chamado(p.Name, "Delta")) delta = &p;
        else if (!owner && chamado(p.Name, "OwnerData")) owner = &p;
    }
    poe(linha, peer);
    linha.push_back(' ');
    poe(linha, metodo);
    if (provedor && provedor->Val.IsScalar()) {
        const QString nome = provedor->Val.AsVariant().AsString();
        if (!nome.isEmpty()) {
            linha.push_back(' ');
            poe(linha, nome);
        }
    }
    if (data && data->Val.IsScalar()) {
        const rtl::Variant& dados = data->Val.AsVariant();
        if (dados.IsArray() && dados.Count() > 0 && !dados[dados.LowBound()].IsArray()) {
            linha.push_back(' ');
            poe(linha, rtl::VarToStr(dados[dados.LowBound()]));
        }
    }
    // A combined apply: the shape of its delta array and its owner data.
    if (delta && delta->Val.IsScalar()) {
        const rtl::Variant& v = delta->Val.AsVariant();
        if (v.IsArray() && (v.VarType() & 0x0FFF) == rtl::varVariant) {
            linha += " Delta[" + std::to_string(v.LowBound()) + ".." + std::to_string(v.HighBound()) + "]=";
            for (int i = v.LowBound(); i <= v.HighBound(); ++i) {
                if (i > v.LowBound()) linha.push_back(',');
                linha += v[i].IsNull() ? "Null" : v[i].IsEmpty() ? "vazio" : "pacote";
            }
        }
    }
    if (owner && owner->Val.IsScalar()) {
        const rtl::Variant& v = owner->Val.AsVariant();
        if (v.IsString()) {
            linha += " OwnerData=";
            poe(linha, v.AsString());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Every packet is built in fresh memory: kept when freed, the next one
    // reuses it instead of faulting its pages in again; the heap's first
    // 32 MiB are in place before the first client comes.
    rtl::KeepFreedMemory();
    // Every connection is a thread of its own: with an arena per thread, each
    // new one (a client's first fetch) built its packets in pages never touched,
    // and what the log keeps of each request spread them further. One heap for
    // all of them: what one connection freed serves the next.
    mallopt(M_ARENA_MAX, 1);
    QCoreApplication programa(argc, argv);
    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("Substitutos do gerenciador de conexões e do servidor de aplicação"));
    opcoes.addHelpOption();
    const QCommandLineOption banco(QStringLiteral("banco"), QStringLiteral("Arquivo SQLite dos provedores."),
                                   QStringLiteral("arquivo"));
    const QCommandLineOption gerenciador(QStringLiteral("gerenciador"), QStringLiteral("Porta do gerenciador de conexões."),
                                         QStringLiteral("porta"), QStringLiteral("0"));
    const QCommandLineOption servidor(QStringLiteral("servidor"), QStringLiteral("Porta do servidor de aplicação."),
                                      QStringLiteral("porta"), QStringLiteral("0"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Endereço em que escutam."),
                                  QStringLiteral("endereco"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption http(QStringLiteral("http"), QStringLiteral("Os dois servidores por HTTP em vez de TCP."));
    const QCommandLineOption usuarios(QStringLiteral("usuarios"), QStringLiteral("Usuários que o gerenciador informa."),
                                      QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption incompativel(QStringLiteral("versao-incompativel"),
                                          QStringLiteral("Todo pedido numerado falha com versão incompatível."));
    const QCommandLineOption versao(QStringLiteral("versao"), QStringLiteral("A versão do servidor (opcode 46)."),
                                    QStringLiteral("texto"));
    const QCommandLineOption hoje(QStringLiteral("hoje"), QStringLiteral("A data dos servidores ao meio-dia (sysdate), fixa."),
                                  QStringLiteral("aaaa-mm-dd"));
    const QCommandLineOption auditoria(QStringLiteral("auditoria"), QStringLiteral("Porta do servidor de auditoria."),
                                       QStringLiteral("porta"), QStringLiteral("0"));
    opcoes.addOptions({banco, gerenciador, servidor, host, http, usuarios, incompativel, versao, hoje, auditoria});
    opcoes.process(programa);
    std::unique_ptr<rtl::FakeClock> relogio;
    if (opcoes.isSet(hoje)) {
        const QDate d = QDate::fromString(opcoes.value(hoje), Qt::ISODate);
        if (!d.isValid()) {
            std::fputs("OxStandins: --hoje pede uma data aaaa-mm-dd\n", stderr);
            return 2;
        }
        relogio = std::make_unique<rtl::FakeClock>(QDate(1899, 12, 30).daysTo(d) + 0.5);
        rtl::SetClock(relogio.get());
    }
    if (!opcoes.isSet(banco)) {
        std::fputs("OxStandins: --banco é obrigatório\n", stderr);
        return 2;
    }

    auto log = std::make_shared<standins::CallLog>();
    // Nothing reads the requests back here: only their lines are kept, on the output.
    log->SetEco([](const String& peer, const String& metodo, const remoting::Params& parametros) {
        saida().Pedido(peer, metodo, parametros);
    }, false);
    try {
        standins::ConnectionManagerStandin cm(QStringLiteral("cm"), log);
        standins::AppServerStandin app(QStringLiteral("app"), log);
        app.AtivaProvedores(opcoes.value(banco));
        standins::AppServerStandin aud(QStringLiteral("aud"), log);
        standins::AtivaAuditoria(aud, opcoes.value(banco) + QStringLiteral(".auditoria"));
        // Their files' pages in place before the first client comes, as in a server up for a while.
        app.Provedores()->AquecePaginas();
        aud.Provedores()->AquecePaginas();
        if (opcoes.isSet(versao)) app.SetVersao(opcoes.value(versao));
        if (opcoes.isSet(incompativel)) {
            standins::Falha f = standins::Falha::VersaoIncompativel();
            f.SoMetodo = QStringLiteral("AS_DataRequest");
            app.InjetaFalha(f, 1000000);
        }
        const bool porHttp = opcoes.isSet(http);
        const QString endereco = opcoes.value(host);
        const int portaApp = porHttp ? app.IniciaHttp(endereco, opcoes.value(servidor).toInt())
                                     : app.IniciaTcp(endereco, opcoes.value(servidor).toInt());
        // The client reaches a TCP server at the reported port + 100.
        cm.SetPortaPadrao(porHttp ? portaApp : portaApp - 100);
        const int portaAud = porHttp ? aud.IniciaHttp(endereco, opcoes.value(auditoria).toInt())
                                     : aud.IniciaTcp(endereco, opcoes.value(auditoria).toInt());
        cm.SetPortaServidor(QString::fromLatin1(standins::ServidorAuditoria), porHttp ? portaAud : portaAud - 100);
        cm.SetUsuarios(opcoes.value(usuarios).toInt());
        const int portaCm = porHttp ? cm.IniciaHttp(endereco, opcoes.value(gerenciador).toInt())
                                    : cm.IniciaTcp(endereco, opcoes.value(gerenciador).toInt());
        imprime(QStringLiteral("PRONTO gerenciador=%1 servidor=%2").arg(portaCm).arg(portaApp));
        std::string linha;
        // Commands on standard input, each but a blank line answered by "FEITO" (or "ERRO <text>"):
        //   falha <method> <class>|<message>   the next request of that method fails so
        //   provedor <name> <select>           a provider of that query with no table to apply to
        //   sql <statement>                    runs on the providers' database
        //   derruba <method> antes|depois|tarde [sql]
        //                                      the next request of that method closes the
        //                                      connection without a reply: before it runs,
        //                                      after it ran and committed, or before it runs
        //                                      while it is kept to run at "atrasados"; the
        //                                      statement, when given, runs at the drop as
        //                                      another user's change
        //   reinicia <method>                  the next request of that method runs and is
        //                                      answered "SERVER WAS RESET"
        //   atrasados                          runs the requests kept by "derruba ... tarde"
        //   mensagem <number> <kind> <text>[|<cause>|<solution>|<additional information>]
        //                                      the numbered message the server gives from then
        //                                      on (kind A, I, E or C), as opcode 63 answers it
        //   esquece                            every provider is forgotten, as after a restart
        while (std::getline(std::cin, linha)) {
            const QString cmd = QString::fromStdString(linha).trimmed();
            try {
                if (cmd.startsWith(QLatin1String("falha "))) {
                    const QString resto = cmd.mid(6);
                    const QString metodo = resto.section(QLatin1Char(' '), 0, 0);
                    const QString corpo = resto.section(QLatin1Char(' '), 1);
                    app.InjetaFalha(standins::Falha{.Classe = corpo.section(QLatin1Char('|'), 0, 0),
                                                    .Mensagem = corpo.section(QLatin1Char('|'), 1),
                                                    .SoMetodo = metodo});
                    imprime(QStringLiteral("FEITO"));
                } else if (cmd.startsWith(QLatin1String("provedor "))) {
                    // A provider without a table: it reads but cannot apply.
                    app.Provedores()->AdicionaProvedor(cmd.section(QLatin1Char(' '), 1, 1), QString(), QString(),
                                                       cmd.section(QLatin1Char(' '), 2));
                    imprime(QStringLiteral("FEITO"));
                } else if (cmd.startsWith(QLatin1String("derruba "))) {
                    const QString quando = cmd.section(QLatin1Char(' '), 2, 2);
                    using Q = standins::Falha::Queda;
                    const Q queda = quando == QLatin1String("antes")    ? Q::AntesDeExecutar
                                    : quando == QLatin1String("depois") ? Q::DepoisDeExecutar
                                    : quando == QLatin1String("tarde")  ? Q::Tarde
                                                                        : Q::Nenhuma;
                    if (queda == Q::Nenhuma) throw std::runtime_error("derruba pede antes, depois ou tarde");
                    standins::Falha f = standins::Falha::Derrubada(cmd.section(QLatin1Char(' '), 1, 1), queda);
                    f.SqlDeOutroUsuario = cmd.section(QLatin1Char(' '), 3);
                    app.InjetaFalha(f);
                    imprime(QStringLiteral("FEITO"));
                } else if (cmd.startsWith(QLatin1String("reinicia "))) {
                    app.InjetaFalha(standins::Falha::ReiniciadoAposExecutar(cmd.section(QLatin1Char(' '), 1, 1)));
                    imprime(QStringLiteral("FEITO"));
                } else if (cmd == QLatin1String("esquece")) {
                    app.Provedores()->EsqueceProvedores();
                    imprime(QStringLiteral("FEITO"));
                } else if (cmd == QLatin1String("atrasados")) {
                    app.ExecutaAtrasados();
                    imprime(QStringLiteral("FEITO"));
                } else if (cmd.startsWith(QLatin1String("mensagem "))) {
                    bool numero = false;
                    const int n = cmd.section(QLatin1Char(' '), 1, 1).toInt(&numero);
                    const QString tipo = cmd.section(QLatin1Char(' '), 2, 2);
                    const QStringList textos = cmd.section(QLatin1Char(' '), 3).split(QLatin1Char('|'));
                    if (!numero || tipo.size() != 1 || !QStringLiteral("AIEC").contains(tipo) || textos.first().isEmpty())
                        throw std::runtime_error("mensagem pede um número, um tipo (A, I, E ou C) e um texto");
                    app.SetMensagem(n, {tipo, textos.value(0), textos.value(1), textos.value(2), textos.value(3)});
                    imprime(QStringLiteral("FEITO"));
                } else if (cmd.startsWith(QLatin1String("sql "))) {
                    app.Provedores()->Executa(cmd.mid(4));
                    imprime(QStringLiteral("FEITO"));
                } else if (!cmd.isEmpty()) {
                    // Whoever feeds the lines waits for an answer to each one.
                    throw std::runtime_error("comando desconhecido ou incompleto: " + cmd.toStdString());
                }
            } catch (const std::exception& e) {
                imprime(QStringLiteral("ERRO ") + QString::fromUtf8(e.what()));
            }
        }
        // Both servers stop here, before the state their handlers use goes.
        cm.Para();
        aud.Para();
        app.Para();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "OxStandins: %s\n", e.what());
        return 1;
    }
    return 0;
}
