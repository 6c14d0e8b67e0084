// bench_datasets [--linhas N] [--repeticoes R] [--so-usuario | --leituras] [--pacotes 100,1000,10000] [--programa OxStandins]
// First the user's path: a framework dataset (TOxClientDataSet) on a remote
// server logged in through the load balancer, fetching from the stand-ins
// program started as its own process, every field of every row read, in
// packets of 100, 1 000 and 10 000 rows. Measured in pairs with the same rows
// read by sqlite3, at least 7 pairs, the order within a pair alternating;
// each figure is the median of the pairs' ratios, with the machine's load
// beside it: the client on a warmed stand-in, the client on a fresh stand-in
// (a new program for each pair, with the time it took to get ready), and a
// plain floor (two processes on blocking loopback sockets doing the same
// exchanges with the same sizes). Then the first fetch of a fresh client
// process beside its second, with what its start cost up to it (--so-usuario
// stops there).
// Then a platform client dataset on a stand-in provider over loopback TCP, fetches
// every row (packets of 100, then all at once) and reads every field; then
// reads the same rows of the same database file with sqlite3 directly. Prints
// rows per second for each and the ratio; medians of at least 7 alternated
// pairs, as above. Then the
// memory a fetch takes above the process's base against the packet bytes (and
// the bytes allocated while the dataset is open), and the fetch time at N/2, N
// and 2N rows (linear when the time per row holds).
#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtilProcessos.h"
#include "remoting/BigEndian.h"
#include "remoting/Channels.h"
#include "rtl/SysUtils.h"
#include "standins/AppServerStandin.h"
#include "ui/Forms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using rtl::Variant;

namespace {

// The first n rows of the sample table.
QString consulta(int n) {
    return QStringLiteral("SELECT * FROM OXGLO.GLO_PESSOA ORDER BY PES_IN_CODIGO LIMIT %1").arg(n);
}

[[noreturn]] void morre(const QString& msg) {
    std::fprintf(stderr, "bench_datasets: %s\n", qPrintable(msg));
    std::exit(1);
}

struct Opcoes {
    int linhas = 100000;
    int repeticoes = 3;
    bool soUsuario = false;
    bool eco = false;  // run as the floor's echo peer
    bool leituras = false;  // only the field reads, for callgrind
    int primeira = 0;  // run as a fresh client process against this manager port
    std::vector<int> pacotes{100, 1000, 10000};
    QString programa = QStringLiteral(PROGRAMA_STANDINS);  // the stand-ins program to start
};

Opcoes lerArgumentos(int argc, char** argv) {
    Opcoes o;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        bool ok = i + 1 < argc;
        if (a == QLatin1String("--so-usuario")) {
            o.soUsuario = true;
            continue;
        }
        if (a == QLatin1String("--eco")) {
            o.eco = true;
            continue;
        }
        if (a == QLatin1String("--leituras")) {
            o.leituras = true;
            continue;
        }
        if (ok && a == QLatin1String("--primeira")) {
            o.primeira = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
        } else if (ok && a == QLatin1String("--pacotes")) {
            o.pacotes.clear();
            for (const QString& t : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','))) {
                bool numero = false;
                const int k = t.toInt(&numero);
                if (!numero || k < 1 || k > 65535) ok = false;  // a packet size is 16 bits
                else o.pacotes.push_back(k);
            }
        } else if (ok && a == QLatin1String("--programa")) {
            o.programa = QString::fromLocal8Bit(argv[++i]);
        } else if (ok && a == QLatin1String("--linhas")) o.linhas = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
        else if (ok && a == QLatin1String("--repeticoes")) o.repeticoes = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
        else ok = false;
        if (!ok || o.linhas < 1 || o.repeticoes < 1) {
            std::fprintf(stderr, "usage: bench_datasets [--linhas N] [--repeticoes R] [--so-usuario | --leituras] [--pacotes 100,1000,10000] [--programa OxStandins]\n");
            std::exit(2);
        }
    }
    return o;
}

// What a pass read, so every variant is seen to read the same rows: totals,
// and a digest of every field of every row in order, so a value changed for
// another of the same length, or two changes that cancel in a sum, still show.
struct Leitura {
    qint64 linhas = 0;
    qint64 inteiros = 0;  // sum of the integer fields
    qint64 textos = 0;    // characters of the text fields
    double reais = 0;     // sum of the real fields
    qint64 datas = 0;     // dates read
    uint64_t resumo = 14695981039346656037ull;  // 64-bit FNV-1a over every value, see the Soma* below
    bool operator==(const Leitura& o) const {
        return linhas == o.linhas && inteiros == o.inteiros && textos == o.textos && reais == o.reais &&
               datas == o.datas && resumo == o.resumo;
    }
};

// The digest: each value as a tag byte, then its canonical bytes, so a NULL
// differs from an empty text and a value from its neighbour's.
enum Marca : unsigned char { mNulo = 0, mInteiro = 1, mReal = 2, mData = 3, mTexto = 4 };

inline void soma(uint64_t& h, unsigned char b) {
    h = (h ^ b) * 1099511628211ull;
}

inline void soma8(uint64_t& h, uint64_t v) {
    for (int i = 0; i < 8; ++i) soma(h, static_cast<unsigned char>(v >> (8 * i)));
}

inline void SomaNulo(uint64_t& h) { soma(h, mNulo); }

inline void SomaInteiro(uint64_t& h, int64_t v) {
    soma(h, mInteiro);
    soma8(h, static_cast<uint64_t>(v));
}

inline void SomaReal(uint64_t& h, double v) {
    if (v == 0) v = 0;  // -0 reads as 0
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    soma(h, mReal);
    soma8(h, bits);
}

// A date as its Julian day number and the milliseconds into that day.
inline void SomaData(uint64_t& h, int64_t diaJuliano, int64_t ms) {
    soma(h, mData);
    soma8(h, static_cast<uint64_t>(diaJuliano));
    soma8(h, static_cast<uint64_t>(ms));
}

// A text's UTF-8 bytes, then their count.
inline void SomaTexto(uint64_t& h, const unsigned char* p, int n) {
    soma(h, mTexto);
    for (int i = 0; i < n; ++i) soma(h, p[i]);
    soma8(h, static_cast<uint64_t>(n));
}

// The same for text held as UTF-16, encoded to UTF-8 on the way.
inline void SomaTexto(uint64_t& h, const QString& s) {
    soma(h, mTexto);
    uint64_t n = 0;
    const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype k = s.size();
    for (qsizetype i = 0; i < k; ++i) {
        uint32_t c = u[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < k && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00u);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // a lone surrogate, as QString::toUtf8 writes it
        if (c < 0x80) {
            soma(h, static_cast<unsigned char>(c));
            n += 1;
        } else if (c < 0x800) {
            soma(h, static_cast<unsigned char>(0xC0 | (c >> 6)));
            soma(h, static_cast<unsigned char>(0x80 | (c & 0x3F)));
            n += 2;
        } else if (c < 0x10000) {
            soma(h, static_cast<unsigned char>(0xE0 | (c >> 12)));
            soma(h, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            soma(h, static_cast<unsigned char>(0x80 | (c & 0x3F)));
            n += 3;
        } else {
            soma(h, static_cast<unsigned char>(0xF0 | (c >> 18)));
            soma(h, static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
            soma(h, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            soma(h, static_cast<unsigned char>(0x80 | (c & 0x3F)));
            n += 4;
        }
    }
    soma8(h, n);
}

// A date-time of the dataset (days since 1899-12-30, the time of day as the
// fraction's magnitude) as a Julian day number and milliseconds.
inline void SomaData(uint64_t& h, double d) {
    const double dia = std::trunc(d);
    int64_t ms = std::llround(std::fabs(d - dia) * 86400000.0);
    int64_t jd = static_cast<int64_t>(dia) + 2415019;
    if (ms >= 86400000) {
        ms -= 86400000;
        ++jd;
    }
    SomaData(h, jd, ms);
}

// The number the n digits at p make, or -1.
inline int numero(const unsigned char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// A date stored by sqlite as text ("YYYY-MM-DD", maybe " HH:MM:SS[.SSS]"),
// as a Julian day number (the Fliegel-Van Flandern formula) and milliseconds;
// text that is no such date goes in as text.
inline void SomaDataTexto(uint64_t& h, const unsigned char* t, int n) {
    const int a = n >= 10 && t[4] == '-' && t[7] == '-' ? numero(t, 4) : -1;
    const int m = a >= 0 ? numero(t + 5, 2) : -1, d = a >= 0 ? numero(t + 8, 2) : -1;
    if (a < 0 || m < 1 || m > 12 || d < 1 || d > 31) return SomaTexto(h, t, n);
    int64_t ms = 0;
    if (n >= 19 && (t[10] == ' ' || t[10] == 'T') && t[13] == ':' && t[16] == ':') {
        const int hh = numero(t + 11, 2), mi = numero(t + 14, 2), ss = numero(t + 17, 2);
        const int mil = n >= 23 && t[19] == '.' ? numero(t + 20, 3) : 0;
        if (hh >= 0 && mi >= 0 && ss >= 0 && mil >= 0) ms = ((hh * 60LL + mi) * 60 + ss) * 1000 + mil;
    }
    const int64_t k = (m - 14) / 12;
    const int64_t jd = (1461 * (a + 4800 + k)) / 4 + (367 * (m - 2 - 12 * k)) / 12 - (3 * ((a + 4900 + k) / 100)) / 4 + d - 32075;
    SomaData(h, jd, ms);
}

// The sample table grows to n rows; the stand-in's first rows stay as they are.
void preenche(standins::ProvedoresStandin& p, int n) {
    p.Executa(QStringLiteral(
                  "BEGIN;"
                  "WITH RECURSIVE s(i) AS (SELECT MAX(PES_IN_CODIGO) + 1 FROM OXGLO.GLO_PESSOA "
                  "UNION ALL SELECT i + 1 FROM s WHERE i < %N) "
                  "INSERT INTO OXGLO.GLO_PESSOA SELECT i, printf('Pessoa %06d', i), printf('%011d', 10000000000 + i * 7), "
                  "i % 3 + 1, date('2020-01-01', '+' || (i % 3000) || ' days'), i * 10.5, 'S' FROM s;"
                  "COMMIT;")
                  .replace(QStringLiteral("%N"), QString::number(n)));
    if (p.Consulta(QStringLiteral("SELECT COUNT(*) FROM OXGLO.GLO_PESSOA")).AsInteger() != n)
        morre(QStringLiteral("the sample table does not hold %1 rows").arg(n));
}

// Memory of the process from /proc/self/status, in bytes (VmRSS, VmHWM).
qint64 memoria(const char* campo) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith(campo)) return linha.mid(static_cast<qsizetype>(std::strlen(campo))).trimmed().split(' ')[0].toLongLong() * 1024;
    return -1;
}

// Frees what the allocator holds unused and restarts the peak (VmHWM) from the current size.
qint64 base() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
    return memoria("VmRSS:");
}

// What one open took: the peak above the base, what stays while the dataset is
// open, and the bytes of its rows as one data packet. Those RSS figures count
// only pages touched anew, so a fetch that fills holes an earlier one left in
// the heap looks smaller than it is; the allocator's count of bytes in use
// while the dataset is open (vivo) does not depend on that history.
struct Memoria {
    qint64 pico = 0, retido = 0, pacote = 0, vivo = 0;
};

qint64 emUso() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<qint64>(m.uordblks + m.hblkhd);
}

// Every field of every row, from the first row to the end.
[[gnu::noinline]] Leitura percorre(data::TDataSet& ds) {
    std::vector<data::TField*> campos;
    for (int i = 0; i < ds.Fields().Count(); ++i) campos.push_back(ds.Fields()[i]);
    Leitura r;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++r.linhas;
        for (data::TField* f : campos) {
            if (f->IsNull()) {
                SomaNulo(r.resumo);
                continue;
            }
            switch (f->DataType()) {
            case data::ftInteger: {
                const int v = f->AsInteger();
                r.inteiros += v;
                SomaInteiro(r.resumo, v);
                break;
            }
            case data::ftFloat: {
                const double v = f->AsFloat();
                r.reais += v;
                SomaReal(r.resumo, v);
                break;
            }
            case data::ftDateTime: {
                const rtl::TDateTime v = f->AsDateTime();
                r.datas += v > 0;
                SomaData(r.resumo, v);
                break;
            }
            default: {
                const String v = f->AsString();
                r.textos += v.size();
                SomaTexto(r.resumo, v);
            }
            }
        }
    }
    return r;
}

// A provider of the first n rows, asked of the server (opcode 9); its name.
String pedeProvedor(TOxProvedorRemoto& servidor, int linhas) {
    return servidor
        .AS_DataRequest(String(), Variant::Of({Variant::Typed(rtl::varByte, 9), Variant(QStringLiteral("PR_OXFASTSCRIPT_")),
                                               Variant(QStringLiteral("OXGLO")), Variant(QStringLiteral("GLO_PESSOA")),
                                               Variant(consulta(linhas))}))
        .AsString();
}

// Releases a provider pedeProvedor asked for (opcode 10).
void liberaProvedor(TOxProvedorRemoto& servidor, const String& nome) {
    servidor.AS_DataRequest(String(), Variant::Of({Variant::Typed(rtl::varByte, 10), Variant(nome)}));
}

// Provider request, open, fetch and walk of every row, close and release.
Leitura viaDataset(TOxProvedorRemoto& servidor, int packetRecords, int linhas, Memoria* mem = nullptr) {
    const qint64 inicio = mem ? base() : 0;
    const qint64 usoInicio = mem ? emUso() : 0;
    const String nome = pedeProvedor(servidor, linhas);
    data::TClientDataSet cds;
    cds.SetAppServer(&servidor);
    cds.SetProviderName(nome);
    cds.PacketRecords = packetRecords;
    cds.Open();
    const Leitura r = percorre(cds);
    if (mem) {
        mem->pico = memoria("VmHWM:") - inicio;
        mem->vivo = emUso() - usoInicio;
        malloc_trim(0);
        mem->retido = memoria("VmRSS:") - inicio;
        mem->pacote = data::TDataPacket::VariantToBytes(cds.Data()).size();
    }
    cds.Close();
    liberaProvedor(servidor, nome);
    return r;
}

// The same query on the same file, read with the sqlite3 C API.
[[gnu::noinline]] Leitura viaSqlite(const QString& arquivo, int linhas) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(arquivo.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        morre(QStringLiteral("cannot open %1").arg(arquivo));
    const QByteArray attach = QStringLiteral("ATTACH DATABASE '%1.oxglo' AS OXGLO").arg(arquivo).toUtf8();
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = consulta(linhas).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) morre(QString::fromUtf8(sqlite3_errmsg(db)));
    // Each column read as its declared type, as the dataset's fields are.
    enum Tipo { Inteiro, Real, Data, Texto };
    std::vector<Tipo> tipos;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const std::string d = sqlite3_column_decltype(st, i);
        tipos.push_back(d.find("CHAR") != std::string::npos ? Texto
                        : d == "DATE"                       ? Data
                        : d.find(',') != std::string::npos  ? Real
                                                            : Inteiro);
    }
    const int n = static_cast<int>(tipos.size());
    Leitura r;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++r.linhas;
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                SomaNulo(r.resumo);
                continue;
            }
            switch (tipos[static_cast<size_t>(i)]) {
            case Inteiro: {
                const sqlite3_int64 v = sqlite3_column_int64(st, i);
                r.inteiros += v;
                SomaInteiro(r.resumo, v);
                break;
            }
            case Real: {
                const double v = sqlite3_column_double(st, i);
                r.reais += v;
                SomaReal(r.resumo, v);
                break;
            }
            case Data: {
                const unsigned char* t = sqlite3_column_text(st, i);
                r.datas += t[0] != 0;
                SomaDataTexto(r.resumo, t, sqlite3_column_bytes(st, i));
                break;
            }
            case Texto: {
                const unsigned char* t = sqlite3_column_text(st, i);
                const int n = sqlite3_column_bytes(st, i);
                r.textos += n;
                SomaTexto(r.resumo, t, n);
                break;
            }
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

// CPU time of the process (both ends of the loopback), in seconds: on a loaded
// machine the wall clock also counts the time other processes held the cores.
double cpu() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Best wall time of r passes, in seconds; every pass must read what the first did.
// cpuBest: the best CPU time of the same passes.
double melhor(int r, const std::function<Leitura()>& passo, Leitura& lido, double* cpuBest = nullptr) {
    double best = 1e300;
    for (int i = 0; i < r; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpu();
        const Leitura l = passo();
        if (cpuBest) *cpuBest = std::min(*cpuBest, cpu() - c0);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        if (i == 0) lido = l;
        else if (!(l == lido)) morre(QStringLiteral("two passes read different rows"));
    }
    return best;
}

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Median times of at least 7 rounds, each a sqlite3 pass and a dataset pass,
// their order alternating, so both see the same load on a busy machine; both
// must read the same rows every time.
struct Par {
    double sqlite = 0, dataset = 0;
    double cpuSqlite = 0, cpuDataset = 0;
};
Par lado_a_lado(int r, const std::function<Leitura()>& sqlite, const std::function<Leitura()>& dataset) {
    std::vector<double> s, d, cs, cd;
    Leitura ref, lido;
    for (int i = 0; i < std::max(7, r); ++i) {
        double c1 = 1e300, c2 = 1e300;
        if (i % 2 == 0) {
            s.push_back(melhor(1, sqlite, ref, &c1));
            d.push_back(melhor(1, dataset, lido, &c2));
        } else {
            d.push_back(melhor(1, dataset, lido, &c2));
            s.push_back(melhor(1, sqlite, ref, &c1));
        }
        cs.push_back(c1);
        cd.push_back(c2);
        if (!(lido == ref)) morre(QStringLiteral("the dataset read other rows than sqlite3"));
    }
    return {mediana(s), mediana(d), mediana(cs), mediana(cd)};
}

void confere(const char* nome, const Leitura& lido, const Leitura& ref) {
    if (!(lido == ref))
        morre(QStringLiteral("%1 read other rows than sqlite3: %2 %3 %4 %5 %6 against %7 %8 %9 %10 %11")
                  .arg(QString::fromLatin1(nome))
                  .arg(lido.linhas).arg(lido.inteiros).arg(lido.textos).arg(lido.datas).arg(lido.resumo, 16, 16, QLatin1Char('0'))
                  .arg(ref.linhas).arg(ref.inteiros).arg(ref.textos).arg(ref.datas).arg(ref.resumo, 16, 16, QLatin1Char('0')));
}

// The machine's load averages, as uptime prints them.
QString carga() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The stand-ins program as its own process, over a database file made
// beforehand. Its request lines go to a file, so a full pipe never holds it up.
class ProgramaStandins {
public:
    ProgramaStandins(const QString& programa, const QString& banco, const QString& saida) : saida_(saida) {
        QFile::remove(saida);
        p_.setProgram(programa);
        p_.setArguments({QStringLiteral("--banco"), banco});
        p_.setStandardOutputFile(saida);
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer espera;
        espera.start();
        p_.start();
        if (!p_.waitForStarted(10000)) morre(QStringLiteral("OxStandins did not start: ") + p_.errorString());
        for (;;) {
            QFile f(saida);
            const QByteArray primeira = f.open(QIODevice::ReadOnly) ? f.readLine() : QByteArray();
            if (primeira.endsWith('\n')) {
                Inicio = espera.nsecsElapsed() / 1e9;
                CpuInicio = Cpu();
                const QList<QByteArray> partes = primeira.trimmed().split(' ');
                if (partes.size() != 3 || partes[0] != "PRONTO") morre(QStringLiteral("OxStandins said ") + QString::fromUtf8(primeira));
                PortaGerenciador = partes[1].mid(partes[1].indexOf('=') + 1).toInt();
                PortaServidor = partes[2].mid(partes[2].indexOf('=') + 1).toInt();
                return;
            }
            if (p_.state() != QProcess::Running || espera.elapsed() > 60000) morre(QStringLiteral("OxStandins did not get ready"));
            QThread::msleep(2);
        }
    }
    ~ProgramaStandins() {
        p_.closeWriteChannel();  // the program ends when its input closes
        if (!p_.waitForFinished(15000)) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    // The request lines the program has printed after its first line, from the
    // given one on; Linhas() with no argument counts them all. The program
    // prints them in batches: a command's answer comes after every line before it.
    QList<QByteArray> Linhas(qsizetype desde = 0) {
        p_.write("sql SELECT 1\n");
        p_.waitForBytesWritten(10000);
        ++comandos_;
        QElapsedTimer espera;
        espera.start();
        for (;;) {
            QFile f(saida_);
            QList<QByteArray> l = f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
            if (!l.isEmpty() && l.back().isEmpty()) l.removeLast();
            if (l.count("FEITO") >= comandos_) {
                l.removeAll("FEITO");
                return l.mid(1 + desde);
            }
            if (p_.state() != QProcess::Running || espera.elapsed() > 60000) morre(QStringLiteral("OxStandins did not answer"));
            QThread::msleep(1);
        }
    }
    // CPU time of the program, every thread, in seconds (the system's ticks).
    double Cpu() const {
        QFile f(QStringLiteral("/proc/%1/stat").arg(p_.processId()));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        const QByteArray stat = f.readAll();
        // Fields after the command name (which may hold spaces): state is the 3rd field, utime the 14th.
        const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (campos.size() < 13) return 0;
        return (campos[11].toLongLong() + campos[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    int PortaGerenciador = 0;
    int PortaServidor = 0;
    double Inicio = 0;     // seconds from its start until it said it was ready
    double CpuInicio = 0;  // its CPU time by then, in seconds

private:
    QProcess p_;
    QString saida_;
    qsizetype comandos_ = 0;
};

// A login through the load balancer, pointed at a stand-ins program's
// connection manager (in place of OrvexClient.xml), and the remote server the
// datasets use; both go at the end.
class Sessao {
public:
    explicit Sessao(int portaGerenciador) {
        ModoSemInterface = true;
        UsuarioLogado = 7;
        TOxLoadBalance* balanceador = OxLoadBalance();
        TOxServidoresCliente tabela;
        tabela.Servers[0] = TOxServidorConfig{QStringLiteral("127.0.0.1"), portaGerenciador, false};
        balanceador->LeArquivoCliente = [balanceador, tabela] {
            balanceador->RecebeServidores(tabela);
            return true;
        };
        balanceador->LeArquivoConfig = [] {};
        balanceador->IniciaGerenciador = [] {};
        balanceador->FazPing = [](const rtl::String&, int) { return true; };
        balanceador->Connect(7, QStringLiteral("ana"), QStringLiteral("pw"));
        servidor_ = std::make_unique<TOxRemoteServer>();
        servidor_->ServerName = QStringLiteral("SrvOx2000.DM_Orvex2000_Server");
        servidor_->SetName(QStringLiteral("Rs_Orvex2000"));
    }
    ~Sessao() {
        servidor_.reset();
        FinalizaOxLoadBalance();
        UsuarioLogado = 0;
    }
    TOxRemoteServer& Servidor() { return *servidor_; }

private:
    std::unique_ptr<TOxRemoteServer> servidor_;
};

// The user's path: a framework dataset on its table, opened as a form opens
// it, every field of every row read, then closed and freed (which releases
// its provider).
Leitura viaFramework(TOxRemoteServer& servidor, int linhas) {
    TOxClientDataSet ds;
    ds.SetName(QStringLiteral("CDS_Pessoa"));
    ds.SetServidorRemoto(&servidor);
    ds.TableOwner = QStringLiteral("OXGLO");
    ds.TableName = QStringLiteral("GLO_PESSOA");
    ds.SQL().SetText(consulta(linhas));
    ds.Open();
    const Leitura r = percorre(ds);
    ds.Close();
    return r;
}

// ------------------------------------------------------------ the plain floor

// Exactly n bytes, blocking; false when the peer went away.
bool leTudo(int fd, char* p, size_t n) {
    while (n > 0) {
        const ssize_t k = ::recv(fd, p, n, 0);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool escreveTudo(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

void semAtraso(int fd) {
    const int um = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
}

// The floor's peer (--eco): on one TCP connection with plain blocking sockets,
// answers each frame (4 bytes big-endian length, then the body, whose first 4
// bytes ask the reply's length) with a frame of that many bytes, written at once.
int eco() {
    const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t t = sizeof a;
    if (::bind(escuta, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta, 1) != 0 ||
        ::getsockname(escuta, reinterpret_cast<sockaddr*>(&a), &t) != 0)
        return 1;
    std::printf("PORTA %d\n", ntohs(a.sin_port));
    std::fflush(stdout);
    const int c = ::accept(escuta, nullptr, nullptr);
    semAtraso(c);
    std::vector<char> pedido(1 << 16), resposta(4);
    for (;;) {
        char cabeca[4];
        if (!leTudo(c, cabeca, 4)) return 0;
        const uint32_t n = remoting::be::Get32(cabeca);
        if (n < 4 || n > pedido.size() || !leTudo(c, pedido.data(), n)) return 0;
        const uint32_t m = remoting::be::Get32(pedido.data());
        resposta.resize(std::max<size_t>(resposta.size(), m + 4));
        remoting::be::Put32(resposta.data(), m);
        if (!escreveTudo(c, resposta.data(), m + 4)) return 0;
    }
}

// The client side of the floor: the echo peer as its own process, one
// connection; a pass makes the same two exchanges per packet as the user's
// path (on the wire, a request of 192 bytes answered by 21, then one of 200
// answered by the packet's bytes and their envelope), nothing read or decoded.
class Piso {
public:
    Piso(int pacotes, qsizetype bytesPacote) : pacotes_(pacotes), resposta_(static_cast<size_t>(bytesPacote) + 61) {
        par_.setProgram(QCoreApplication::applicationFilePath());
        par_.setArguments({QStringLiteral("--eco")});
        par_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        par_.start();
        if (!par_.waitForStarted(10000) || !par_.waitForReadyRead(10000)) morre(QStringLiteral("the echo peer did not start"));
        const QByteArray linha = par_.readLine().trimmed();
        if (!linha.startsWith("PORTA ")) morre(QStringLiteral("the echo peer said ") + QString::fromUtf8(linha));
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(linha.mid(6).toInt()));
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) morre(QStringLiteral("no connection to the echo peer"));
        semAtraso(fd_);
        auto pedido = [](size_t tamanho, size_t resposta) {
            std::string p(tamanho, 'x');
            remoting::be::Put32(p.data(), static_cast<uint32_t>(tamanho - 4));
            remoting::be::Put32(p.data() + 4, static_cast<uint32_t>(resposta - 4));
            return p;
        };
        registra_ = pedido(192, 21);
        busca_ = pedido(200, resposta_.size());
    }
    ~Piso() {
        ::close(fd_);
        par_.waitForFinished(10000);
    }
    void Passo() {
        for (int i = 0; i < pacotes_; ++i) {
            if (!escreveTudo(fd_, registra_.data(), registra_.size()) || !leTudo(fd_, resposta_.data(), 21) ||
                !escreveTudo(fd_, busca_.data(), busca_.size()) || !leTudo(fd_, resposta_.data(), resposta_.size()))
                morre(QStringLiteral("the echo peer answered short"));
        }
    }

private:
    QProcess par_;
    int fd_ = -1;
    int pacotes_;
    std::vector<char> resposta_;
    std::string registra_, busca_;
};

// ------------------------------------------------------------ pairs and medians

struct Tempo {
    double wall = 0, cpu = 0;
};

// Wall and CPU time of one call of f.
template <typename F>
Tempo mede(F&& f) {
    QElapsedTimer t;
    t.start();
    const double c0 = cpu();
    f();
    return {t.nsecsElapsed() / 1e9, cpu() - c0};
}

// "median (min-max)" of a list of ratios.
QString faixa(const std::vector<double>& v) {
    return QStringLiteral("%1x (%2-%3)")
        .arg(mediana(v), 0, 'f', 2)
        .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 2)
        .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 2);
}

// A fresh client process (--primeira): logs in, fetches twice in packets of
// TamanhoPacote as the user's path does, and prints its start-up's CPU time
// and page faults (up to the first fetch), then for each fetch its wall and
// CPU time, its page faults and the sums and digest it read.
int primeiraBusca(const Opcoes& o) {
    ui::EnsureQtApplication();
    TamanhoPacote = static_cast<uint16_t>(o.pacotes.front());
    Sessao sessao(o.primeira);
    rusage inicio{};
    getrusage(RUSAGE_SELF, &inicio);
    std::printf("%.6f %ld\n", inicio.ru_utime.tv_sec + inicio.ru_stime.tv_sec + (inicio.ru_utime.tv_usec + inicio.ru_stime.tv_usec) / 1e6,
                inicio.ru_minflt);
    for (int i = 0; i < 2; ++i) {
        rusage r0{}, r1{};
        getrusage(RUSAGE_SELF, &r0);
        Leitura l;
        const Tempo t = mede([&] { l = viaFramework(sessao.Servidor(), o.linhas); });
        getrusage(RUSAGE_SELF, &r1);
        auto s = [](const timeval& a, const timeval& b) { return (b.tv_sec - a.tv_sec) + (b.tv_usec - a.tv_usec) / 1e6; };
        std::printf("%.6f %.6f %ld %lld %lld %lld %.6f %.6f %016llx\n", t.wall, t.cpu, r1.ru_minflt - r0.ru_minflt,
                    static_cast<long long>(l.linhas), static_cast<long long>(l.inteiros), static_cast<long long>(l.textos),
                    s(r0.ru_utime, r1.ru_utime), s(r0.ru_stime, r1.ru_stime), static_cast<unsigned long long>(l.resumo));
    }
    std::fflush(stdout);
    return 0;
}

// The user's path in packets of 100, 1 000 and 10 000 rows, pair by pair
// against sqlite3, with the floor and a fresh stand-in in the same rounds;
// then the first fetch of fresh client processes.
void caminhoDoUsuario(const Opcoes& o, const QString& arquivo, const QString& pasta,
                      const std::function<qsizetype(int)>& bytesDoPacote) {
    const int n = o.linhas, pares = std::max(7, o.repeticoes);
    ProgramaStandins programa(o.programa, arquivo, pasta + QStringLiteral("/OxStandins.out"));
    std::printf("  user's path: TOxClientDataSet through the load balancer, OxStandins as its own process (tcp 127.0.0.1),\n"
                "  every field of every row, %d rows; medians (min-max) of %d pairs against sqlite3, the order alternating:\n",
                n, pares);
    const uint16_t tamanhoAntes = TamanhoPacote;
    for (const int pacote : o.pacotes) {
        TamanhoPacote = static_cast<uint16_t>(pacote);
        const qsizetype bytes = bytesDoPacote(pacote);
        Piso piso((n + pacote - 1) / pacote + 1, bytes);
        const QString cargaAntes = carga();
        std::vector<double> cliente, cpuCliente, cpuAmbos, fresco, chao, alemDoChao;
        Leitura ref, lido;
        qsizetype pedidos = 0, buscas = 0, buscasApos56 = 0;
        {
            Sessao sessao(programa.PortaGerenciador);
            viaFramework(sessao.Servidor(), n);  // the stand-in warmed
            for (int i = 0; i < pares; ++i) {
                Tempo s, c, f;
                double servidor = 0;
                auto lado = [&] {
                    const double s0 = programa.Cpu();
                    c = mede([&] { lido = viaFramework(sessao.Servidor(), n); });
                    servidor = programa.Cpu() - s0;
                };
                if (i % 2 == 0) {
                    s = mede([&] { ref = viaSqlite(arquivo, n); });
                    lado();
                } else {
                    lado();
                    s = mede([&] { ref = viaSqlite(arquivo, n); });
                }
                confere("the user's path", lido, ref);
                f = mede([&] { piso.Passo(); });
                cliente.push_back(c.wall / s.wall);
                cpuCliente.push_back(c.cpu / s.cpu);
                cpuAmbos.push_back((c.cpu + servidor) / s.cpu);
                chao.push_back(f.wall / s.wall);
                alemDoChao.push_back((c.wall - f.wall) / s.wall);
                if (i == 0) {
                    // Every fetch must still follow its own registration of the SQL (opcode 56).
                    const qsizetype p0 = programa.Linhas().size();
                    viaFramework(sessao.Servidor(), n);
                    const QList<QByteArray> linhas = programa.Linhas(p0);
                    pedidos = linhas.size();
                    for (qsizetype k = 0; k < linhas.size(); ++k) {
                        if (!linhas[k].contains("AS_GetRecords")) continue;
                        ++buscas;
                        if (k > 0 && linhas[k - 1].contains("AS_DataRequest") && linhas[k - 1].endsWith(" 56")) ++buscasApos56;
                    }
                }
            }
        }
        const QString cargaMeio = carga();
        // A fresh stand-in for each pair: its first requests are the client's wait too.
        std::vector<double> inicioFresco, cpuInicioFresco;  // each fresh stand-in's start, until it is ready
        for (int i = 0; i < pares; ++i) {
            ProgramaStandins novo(o.programa, arquivo, pasta + QStringLiteral("/OxStandins.novo.out"));
            inicioFresco.push_back(novo.Inicio);
            cpuInicioFresco.push_back(novo.CpuInicio);
            Sessao sessao(novo.PortaGerenciador);
            Tempo s, c;
            if (i % 2 == 0) {
                s = mede([&] { ref = viaSqlite(arquivo, n); });
                c = mede([&] { lido = viaFramework(sessao.Servidor(), n); });
            } else {
                c = mede([&] { lido = viaFramework(sessao.Servidor(), n); });
                s = mede([&] { ref = viaSqlite(arquivo, n); });
            }
            confere("the user's path on a fresh stand-in", lido, ref);
            fresco.push_back(c.wall / s.wall);
        }
        const double meta = pacote == 100 ? 2.5 : pacote == 10000 ? 1.7 : 0;
        std::printf("  packets of %5d: warmed stand-in %s the sqlite3 time", pacote, qPrintable(faixa(cliente)));
        if (meta > 0) std::printf(" (goal <= %.1fx%s)", meta, pacote == 100 ? " idle, <= 3.5x loaded" : "");
        std::printf("  CPU: client %s, client + server %s  load %s\n", qPrintable(faixa(cpuCliente)), qPrintable(faixa(cpuAmbos)),
                    qPrintable(cargaAntes));
        std::printf("                    plain floor (blocking sockets, 2 exchanges of the same sizes per packet, %lld bytes a packet):"
                    " %s; the client beyond it %s (goal <= 1.2x idle, <= 2x loaded)  load %s\n",
                    static_cast<long long>(bytes), qPrintable(faixa(chao)), qPrintable(faixa(alemDoChao)), qPrintable(cargaMeio));
        std::printf("                    fresh stand-in for each pair: %s; its start until ready: %.0f ms, CPU %.0f ms  load %s\n",
                    qPrintable(faixa(fresco)), 1000 * mediana(inicioFresco), 1000 * mediana(cpuInicioFresco), qPrintable(carga()));
        std::printf("                    one pass: %lld requests, %lld fetches, %lld right after an opcode 56\n",
                    static_cast<long long>(pedidos), static_cast<long long>(buscas), static_cast<long long>(buscasApos56));
        std::fflush(stdout);

        // The first fetch of a fresh client process against its second, on the warmed stand-in.
        std::vector<double> cpuPrimeira, wallPrimeira;
        std::vector<double> faltas1, faltas2, sistema1, sistema2;  // page faults; the kernel's share of the CPU
        std::vector<double> cpuInicio, faltasInicio;  // the process's start-up, up to its first fetch
        for (int i = 0; i < pares; ++i) {
            QProcess filho;
            filho.setProgram(QCoreApplication::applicationFilePath());
            filho.setArguments({QStringLiteral("--primeira"), QString::number(programa.PortaGerenciador), QStringLiteral("--linhas"),
                                QString::number(n), QStringLiteral("--pacotes"), QString::number(pacote)});
            filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            filho.start();
            if (!filho.waitForFinished(600000) || filho.exitCode() != 0) morre(QStringLiteral("the fresh client process failed"));
            const QList<QByteArray> l = filho.readAllStandardOutput().trimmed().split('\n');
            if (l.size() != 3) morre(QStringLiteral("the fresh client process said ") + QString::fromUtf8(l.join('|')));
            const QList<QByteArray> i0 = l[0].split(' '), a = l[1].split(' '), b = l[2].split(' ');
            if (i0.size() != 2) morre(QStringLiteral("the fresh client process said ") + QString::fromUtf8(l[0]));
            cpuInicio.push_back(i0[0].toDouble());
            faltasInicio.push_back(i0[1].toDouble());
            if (a.size() != 9 || b.size() != 9 || a[3].toLongLong() != ref.linhas || a[4].toLongLong() != ref.inteiros ||
                a[5].toLongLong() != ref.textos || a[8].toULongLong(nullptr, 16) != ref.resumo || a.mid(3, 3) != b.mid(3, 3) ||
                a[8] != b[8])
                morre(QStringLiteral("the fresh client process read other rows than sqlite3"));
            wallPrimeira.push_back(a[0].toDouble() / b[0].toDouble());
            cpuPrimeira.push_back(a[1].toDouble() / b[1].toDouble());
            faltas1.push_back(a[2].toDouble());
            faltas2.push_back(b[2].toDouble());
            sistema1.push_back(a[7].toDouble() / a[1].toDouble());
            sistema2.push_back(b[7].toDouble() / b[1].toDouble());
        }
        std::printf("                    first fetch of a fresh client process against its second: CPU %s (goal <= 1.3x), wall %s,"
                    " page faults %.0f against %.0f, the kernel's share of the CPU %.0f%% against %.0f%%; the process's start"
                    " up to it (the login included): CPU %.0f ms, page faults %.0f  load %s\n",
                    qPrintable(faixa(cpuPrimeira)), qPrintable(faixa(wallPrimeira)), mediana(faltas1), mediana(faltas2),
                    100 * mediana(sistema1), 100 * mediana(sistema2), 1000 * mediana(cpuInicio), mediana(faltasInicio),
                    qPrintable(carga()));
        std::fflush(stdout);
    }
    TamanhoPacote = tamanhoAntes;
}
}  // namespace

// --leituras: the rows fetched in process at once, then every field of every
// row read (percorre) and the same rows read by sqlite3 (viaSqlite), once
// each, so that callgrind --toggle-collect on either counts its instructions
// per field read.
int soLeituras(const Opcoes& o, standins::AppServerStandin& app, const QString& arquivo) {
    TOxProvedorRemoto local(std::make_shared<remoting::LocalChannel>(app.GetDispatcher()));
    const String nome = pedeProvedor(local, o.linhas);
    data::TClientDataSet cds;
    cds.SetAppServer(&local);
    cds.SetProviderName(nome);
    cds.PacketRecords = -1;
    cds.Open();
    const Leitura lido = percorre(cds);
    const Leitura ref = viaSqlite(arquivo, o.linhas);
    confere("the fields read", lido, ref);
    std::printf("%lld rows, %d fields a row: %lld field reads each\n", static_cast<long long>(lido.linhas),
                cds.Fields().Count(), static_cast<long long>(lido.linhas * cds.Fields().Count()));
    cds.Close();
    liberaProvedor(local, nome);
    return 0;
}

int main(int argc, char** argv) {
    rtl::KeepFreedMemory();  // as the program does
    const Opcoes o = lerArgumentos(argc, argv);
    if (o.eco) return eco();
    if (o.primeira > 0) return primeiraBusca(o);
    ui::EnsureQtApplication();
    QElapsedTimer total;
    total.start();
    QTemporaryDir pasta;
    if (!pasta.isValid()) morre(QStringLiteral("no temporary folder"));
    const QString arquivo = pasta.filePath(QStringLiteral("provedores.db"));

    standins::AppServerStandin app;
    standins::ProvedoresStandin& provedores = app.AtivaProvedores(arquivo);
    const int n = o.linhas;
    preenche(provedores, 2 * n);
    if (o.leituras) {
        const int r = soLeituras(o, app, arquivo);
        app.Para();
        return r;
    }
    std::printf("bench_datasets: %d rows of 7 fields, %d rounds asked (7 at least), nproc %d, load %s\n", n, o.repeticoes,
                QThread::idealThreadCount(), qPrintable(carga()));
    std::fflush(stdout);
    {
        // The bytes of a fetch of k rows, for the transport's floor: the mean
        // of the packets after the first, which carry the most of the read.
        TOxProvedorRemoto emProcesso(std::make_shared<remoting::LocalChannel>(app.GetDispatcher()));
        caminhoDoUsuario(o, arquivo, pasta.path(), [&](int k) {
            const String nome = pedeProvedor(emProcesso, n);
            Variant params, owner;
            qsizetype bytes = 0, pacotes = 0;
            for (int lidas = k, i = 0; lidas == k && i < 10; ++i) {
                const qsizetype b = data::TDataPacket::VariantToBytes(
                                        emProcesso.AS_GetRecords(nome, k, lidas, i == 0 ? data::grMetaData : 0, String(), params, owner))
                                        .size();
                if (i == 0 && lidas == k) continue;  // more follow: the first stands apart
                bytes += b;
                ++pacotes;
            }
            bytes /= std::max<qsizetype>(pacotes, 1);
            liberaProvedor(emProcesso, nome);
            return bytes;
        });
    }
    if (o.soUsuario) {
        app.Para();
        return 0;
    }
    const int porta = app.IniciaTcp(QStringLiteral("127.0.0.1"));
    TOxProvedorRemoto tcp(std::make_shared<remoting::TcpChannel>(QStringLiteral("127.0.0.1"), porta));
    TOxProvedorRemoto local(std::make_shared<remoting::LocalChannel>(app.GetDispatcher()));

    Leitura ref;
    const double sqlite = melhor(o.repeticoes, [&] { return viaSqlite(arquivo, n); }, ref);
    std::printf("  %-34s %8.3f s  %12.0f rows/s\n", "sqlite3 direct", sqlite, n / sqlite);
    std::fflush(stdout);
    struct Variante {
        const char* nome;
        TOxProvedorRemoto* servidor;
        int packetRecords;
        double meta;  // goal, as a multiple of the sqlite3 time (0: none)
    };
    const Variante variantes[] = {{"tcp 127.0.0.1, PacketRecords 100", &tcp, 100, 2},
                                  {"tcp 127.0.0.1, PacketRecords -1", &tcp, -1, 3},
                                  {"in process, PacketRecords 100", &local, 100, 0},
                                  {"in process, PacketRecords -1", &local, -1, 0}};
    for (const Variante& v : variantes) {
        const Par p = lado_a_lado(o.repeticoes, [&] { return viaSqlite(arquivo, n); },
                                  [&] { return viaDataset(*v.servidor, v.packetRecords, n); });
        const double s = p.dataset;
        std::printf("  %-34s %8.3f s  %12.0f rows/s  %6.1fx the sqlite3 time (%.3f s)", v.nome, s, n / s,
                    s / p.sqlite, p.sqlite);
        if (v.meta > 0) std::printf("  (goal <= %.0fx)", v.meta);
        std::printf("  CPU %.1fx\n", p.cpuDataset / p.cpuSqlite);
        std::fflush(stdout);
    }

    // Memory: one open each, the dataset kept open while it is measured.
    std::printf("  memory above the base (the stand-in server runs in this process; its share is in the peak):\n");
    for (const Variante& v : variantes) {
        if (v.servidor != &tcp) continue;
        Memoria m;
        confere(v.nome, viaDataset(*v.servidor, v.packetRecords, n, &m), ref);
        std::printf("  %-34s packet %7.1f MiB  peak %7.1f MiB (%4.1fx)  held open %7.1f MiB (%4.1fx)  (goal <= 2x)"
                    "  allocated while open %7.1f MiB (%4.1fx)\n",
                    v.nome, m.pacote / 1048576.0, m.pico / 1048576.0, double(m.pico) / m.pacote,
                    m.retido / 1048576.0, double(m.retido) / m.pacote, m.vivo / 1048576.0, double(m.vivo) / m.pacote);
        std::fflush(stdout);
    }

    // Growth: the same fetch at n/2, n and 2n rows; linear keeps the time per row.
    std::printf("  fetch time as rows grow, tcp 127.0.0.1, PacketRecords 100 (goal: linear, per-row time ratio ~1):\n");
    double porLinha0 = 0;
    for (const int k : {n / 2, n, 2 * n}) {
        const Par p = lado_a_lado(o.repeticoes, [&] { return viaSqlite(arquivo, k); },
                                  [&] { return viaDataset(tcp, 100, k); });
        const double q = p.sqlite, s = p.dataset;
        if (porLinha0 == 0) porLinha0 = s / k;
        std::printf("  %8d rows %8.3f s  %6.1fx the sqlite3 time  per-row time %4.2fx that at %d rows  CPU %.1fx\n", k, s,
                    s / q, (s / k) / porLinha0, n / 2, p.cpuDataset / p.cpuSqlite);
        std::fflush(stdout);
    }
    app.Para();
    std::printf("  wall time %.1f s\n", total.nsecsElapsed() / 1e9);
    return 0;
}
