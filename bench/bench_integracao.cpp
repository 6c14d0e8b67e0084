// bench_integracao [--contratos N] [--pasta DIR] [--semente S]   (--gera-em DIR: only generate, for itself)
// Times a whole integration run on the emulated databases and prints it as ratios
// measured in the same process against two anchors, each on a fresh copy of the
// same generated pair with the staging tables filled by the same procedures:
// (a) the run's own portal INSERT batches and ERP DELETE blocks, captured with the
//     statement hook, their dialect parts translated, replayed straight into SQLite
//     through its C API, one transaction per batch (120 rows);
// (a') the same rows inserted through one prepared INSERT per table with bound
//     values, one transaction per batch of the run (120 rows), and the same DELETE
//     blocks replayed as in (a): the engine's cost without its parser;
// (b) one INSERT ... SELECT + DELETE per table, timed in process and as the
//     sqlite3 shell (a process of its own) runs the same statements.
// Also the run's peak memory (VmHWM, reset before the run), the whole process's
// peak (getrusage), and the peak of the program itself as a user starts it on
// another copy of the pair (its own process; wait4's ru_maxrss, as /usr/bin/time
// reports it). Growth: run it at two sizes.
#include "db/GeradorBases.h"
#include "framework/services/cUtil.h"
#include "integration/GeracaoSql.h"
#include "integration/uFormIntegracao_Lumeira.h"
#include "rtl/SysUtils.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

struct Opcoes {
    qint64 contratos = 100000;
    quint64 semente = 1;
    QString pasta;
    QString geraEm;  // only generate the pair there and end (the child process below)
};

[[noreturn]] void morre(const QString& msg) {
    std::fprintf(stderr, "bench_integracao: %s\n", qPrintable(msg));
    std::exit(1);
}

Opcoes lerArgumentos(int argc, char** argv) {
    Opcoes o;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool temValor = i + 1 < argc;
        bool ok = true;
        if (a == QLatin1String("--contratos") && temValor) o.contratos = QString::fromLocal8Bit(argv[++i]).toLongLong(&ok);
        else if (a == QLatin1String("--semente") && temValor) o.semente = QString::fromLocal8Bit(argv[++i]).toULongLong(&ok);
        else if (a == QLatin1String("--pasta") && temValor) o.pasta = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--gera-em") && temValor) o.geraEm = QString::fromLocal8Bit(argv[++i]);
        else ok = false;
        if (!ok || o.contratos < 0) {
            std::fprintf(stderr, "usage: bench_integracao [--contratos N] [--pasta DIR] [--semente S]\n");
            std::exit(2);
        }
    }
    return o;
}

// Memory-backed when the system offers it: the run commits every batch.
QString baseTemporaria() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

class Sqlite {
public:
    Sqlite() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) morre(QStringLiteral("sqlite3_open failed"));
    }
    ~Sqlite() { sqlite3_close(db_); }
    void exec(const QString& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString m = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
            sqlite3_free(err);
            morre(m + QStringLiteral(" in ") + sql.left(300));
        }
    }
    QList<QStringList> linhas(const QString& sql) {
        QList<QStringList> out;
        sqlite3_stmt* st = nullptr;
        const QByteArray b = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, b.constData(), b.size(), &st, nullptr) != SQLITE_OK)
            morre(QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(" in ") + sql);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList l;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                l << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            out << l;
        }
        sqlite3_finalize(st);
        return out;
    }
    qint64 numero(const QString& sql) { return linhas(sql).value(0).value(0).toLongLong(); }
    qint64 alteradas() const { return sqlite3_changes64(db_); }
    qint64 total() const { return sqlite3_total_changes64(db_); }
    sqlite3* handle() const { return db_; }
    void anexa(const QString& arquivo, const QString& nome) {
        exec(QStringLiteral("ATTACH DATABASE '%1' AS %2").arg(QString(arquivo).replace(QLatin1Char('\''), QStringLiteral("''")), nome));
    }
    // The pair in a folder under the schema names the run uses, journalled as the emulation journals them.
    void anexaPar(const QString& pasta) {
        anexa(QDir(pasta).filePath(QStringLiteral("erp.db")), QStringLiteral("oxopf"));
        anexa(QDir(pasta).filePath(QStringLiteral("portal.db")), QStringLiteral("integ"));
        for (const char* s : {"oxopf", "integ"})
            exec(QStringLiteral("PRAGMA %1.journal_mode=WAL; PRAGMA %1.synchronous=NORMAL").arg(QString::fromLatin1(s)));
    }

private:
    sqlite3* db_ = nullptr;
};

// A log row of the run, stamped when its statement went out.
struct Marca {
    qint64 ms;
    QString descricao;
};

struct Etapa {
    QString nome;
    qint64 ms = 0;
    qint64 linhas = -1;  // -1: a procedure step, no rows counted
};

// Step durations from the log rows: "Inicio da integração X" to "Fim da integração X",
// a staging procedure ("Inicio da integração - proc") to the next log row.
QList<Etapa> etapas(const QList<Marca>& marcas, const QHash<QString, qint64>& linhasPorEtapa) {
    static const QString ini = QStringLiteral("Inicio da integração ");
    static const QString fim = QStringLiteral("Fim da integração ");
    QList<Etapa> out;
    for (int i = 0; i < marcas.size(); ++i) {
        if (!marcas[i].descricao.startsWith(ini)) continue;
        const QString nome = marcas[i].descricao.mid(ini.size());
        if (nome.startsWith(QLatin1String("- "))) {
            if (i + 1 < marcas.size()) out.append({nome, marcas[i + 1].ms - marcas[i].ms, -1});
            continue;
        }
        for (int j = i + 1; j < marcas.size(); ++j)
            if (marcas[j].descricao == fim + nome) {
                out.append({nome, marcas[j].ms - marcas[i].ms, linhasPorEtapa.value(nome, -1)});
                break;
            }
    }
    return out;
}

// The direct copy's expression for a portal column: the value the run's
// encoding stores, computed by the engine itself. An amount is stored as the
// real server stores it, rounded half away from zero to its column's scale
// (escala, -1 when the column declares none), which SQLite's round() does on
// the decimal too; raw text is '' when NULL.
QString expressao(const integracao::ColunaLote& c, int escala) {
    const QString f = QStringLiteral("s.") + c.fonte;
    if (c.codificacao == QLatin1String("Texto")) return QStringLiteral("coalesce(%1, '')").arg(f);
    if (c.codificacao == QLatin1String("TextoAparado")) return QStringLiteral("trim(coalesce(%1, ''))").arg(f);
    if (c.codificacao == QLatin1String("TextoBruto")) return QStringLiteral("coalesce(%1, '')").arg(f);
    if (c.codificacao.startsWith(QLatin1String("DataPortal"))) return QStringLiteral("date(%1)").arg(f);
    if (c.codificacao == QLatin1String("ValorPortal"))
        return escala >= 0 ? QStringLiteral("round(coalesce(%1, 0), %2)").arg(f).arg(escala) : QStringLiteral("coalesce(%1, 0)").arg(f);
    if (c.codificacao == QLatin1String("Agora")) return QStringLiteral("datetime('now', 'localtime')");
    return QStringLiteral("NULL");
}

void copiaArquivos(const QString& de, const QString& para) {
    QDir().mkpath(para);
    for (const char* n : {"erp.db", "portal.db", "erp.udl", "portal.udl"}) {
        const QString alvo = QDir(para).filePath(QString::fromLatin1(n));
        QFile::remove(alvo);
        if (!QFile::copy(QDir(de).filePath(QString::fromLatin1(n)), alvo)) morre(QStringLiteral("cannot copy ") + QString::fromLatin1(n));
    }
}

// CPU time of this thread in ms: on a loaded machine the wall clock also counts
// the time other processes held the cores, the CPU time does not.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The machine's load averages, as uptime prints them.
QString carga() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QStringLiteral("?");
}

double porSegundo(qint64 linhas, double ms) { return ms > 0 ? linhas * 1000.0 / ms : 0.0; }

// A program run to its end as a process of its own, its input from a file and
// its output to another: wall time, CPU time (user + system) and peak resident
// memory, as /usr/bin/time reports them (wait4).
struct Processo {
    double ms = 0, cpuMs = 0;
    long picoKiB = 0;
    int status = -1;  // the exit status; -1 when it did not end by itself
};

Processo executa(const QString& programa, const QStringList& argumentos, const QString& entrada, const QString& saida,
                 const QString& pastaDeTrabalho = QString()) {
    std::vector<std::string> partes{programa.toStdString()};
    for (const QString& a : argumentos) partes.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : partes) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string de = entrada.isEmpty() ? std::string("/dev/null") : entrada.toStdString();
    const std::string para = saida.toStdString();
    const std::string cwd = pastaDeTrabalho.toStdString();
    QElapsedTimer t;
    t.start();
    const pid_t pid = ::fork();
    if (pid < 0) morre(QStringLiteral("cannot start ") + programa);
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const int in = ::open(de.c_str(), O_RDONLY);
        const int out = ::open(para.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int st = 0;
    rusage u{};
    if (::wait4(pid, &st, 0, &u) != pid) morre(QStringLiteral("lost the process of ") + programa);
    Processo r;
    r.ms = t.nsecsElapsed() / 1e6;
    r.cpuMs = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    r.picoKiB = u.ru_maxrss;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The process's peak resident memory is measured from here on.
void zeraPicoMemoria() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

qint64 picoMemoriaKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The peak resident memory of the whole process since it started, as /usr/bin/time
// reports it. zeraPicoMemoria also resets the figure getrusage reads, so the
// peak before the reset is kept here (a start again through exec keeps its own).
qint64 picoAntesDoZeroKiB = 0;
qint64 picoProcessoKiB() {
    rusage u{};
    const qint64 agora = getrusage(RUSAGE_SELF, &u) == 0 ? static_cast<qint64>(u.ru_maxrss) : 0;
    return std::max({picoAntesDoZeroKiB, agora, picoMemoriaKiB()});
}

// The dialect parts of a captured statement, in SQLite: portal dates and getdate();
// an ERP block's statements with FROM, its day/month/year texts compared with dates.
QString paraSqlite(bool portal, QString sql) {
    static const QRegularExpression convert(QStringLiteral("CONVERT\\(Date,'(\\d\\d)/(\\d\\d)/(\\d{4})',103\\)"));
    static const QRegularExpression dataErp(QStringLiteral("='(\\d\\d)/(\\d\\d)/(\\d{4})'"));
    if (portal) {
        sql.replace(convert, QStringLiteral("'\\3-\\2-\\1'"));
        sql.replace(QStringLiteral("CONVERT(Date,'',103)"), QStringLiteral("'1900-01-01'"));
        sql.replace(QStringLiteral("getdate()"), QStringLiteral("datetime('now','localtime')"));
        sql.replace(QStringLiteral(")INSERT INTO "), QStringLiteral(");INSERT INTO "), Qt::CaseInsensitive);  // glued T-SQL statements
        return sql;
    }
    sql = sql.mid(6);                       // "begin "
    sql.chop(sql.endsWith(QLatin1String(" end;")) ? 5 : 0);
    sql.replace(QStringLiteral("Delete oxopf."), QStringLiteral("DELETE FROM oxopf."));
    sql.replace(dataErp, QStringLiteral("='\\3-\\2-\\1'"));
    return sql;
}

// Writes the captured statements to a file on a thread of its own: converting and writing
// tens of megabytes is the benchmark's work, not the run's, and must not count in its time.
// The texts are shared, not copied, until written.
class Captura {
public:
    explicit Captura(const QString& arquivo) : f_(arquivo) {
        if (!f_.open(QIODevice::WriteOnly | QIODevice::Truncate)) morre(QStringLiteral("cannot write captura.sql"));
        escritor_ = std::thread([this] { escreve(); });
    }
    ~Captura() { fecha(); }
    void acrescenta(char tipo, const QString& sql) {
        {
            std::lock_guard<std::mutex> l(m_);
            fila_.emplace_back(tipo, sql);
        }
        cv_.notify_one();
    }
    void fecha() {
        if (!escritor_.joinable()) return;
        {
            std::lock_guard<std::mutex> l(m_);
            fim_ = true;
        }
        cv_.notify_one();
        escritor_.join();
        f_.close();
        if (falhou_) morre(QStringLiteral("cannot write captura.sql"));
    }

private:
    void escreve() {
        std::deque<std::pair<char, QString>> lote;
        for (;;) {
            {
                std::unique_lock<std::mutex> l(m_);
                cv_.wait(l, [this] { return fim_ || !fila_.empty(); });
                if (fila_.empty()) return;
                lote.swap(fila_);
            }
            for (const auto& [tipo, sql] : lote) {
                const QByteArray b = sql.toUtf8();
                const QByteArray cab = QByteArray(1, tipo) + ' ' + QByteArray::number(b.size()) + '\n';
                if (f_.write(cab) != cab.size() || f_.write(b) != b.size()) falhou_ = true;
            }
            lote.clear();
        }
    }
    QFile f_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::pair<char, QString>> fila_;
    bool fim_ = false;
    bool falhou_ = false;
    std::thread escritor_;
};

// Time and CPU time of the work done in one transaction, added up; returns the rows it changed.
struct Tempo {
    double ms = 0, cpu = 0;
};
template <typename F>
qint64 emTransacao(Sqlite& db, Tempo& t, F corpo) {
    QElapsedTimer te;
    te.start();
    const double c0 = cpuMs();
    db.exec(QStringLiteral("BEGIN"));
    const qint64 antes = db.total();
    corpo();
    const qint64 alteradas = db.total() - antes;
    db.exec(QStringLiteral("COMMIT"));
    t.ms += te.nsecsElapsed() / 1e6;
    t.cpu += cpuMs() - c0;
    return alteradas;
}

// Each captured statement in the run's order, its dialect parts in SQLite: f(portal, sql).
template <typename F>
void percorreCaptura(const QString& arquivo, F f) {
    QFile c(arquivo);
    if (!c.open(QIODevice::ReadOnly)) morre(QStringLiteral("cannot read captura.sql"));
    while (!c.atEnd()) {
        const QByteArray cab = c.readLine().trimmed();
        const bool portal = cab.startsWith('P');
        f(portal, paraSqlite(portal, QString::fromUtf8(c.read(cab.mid(2).toLongLong()))));
    }
}

// Fills the staging tables of a copied pair through the emulation, as the run's procedures do.
void preencheStaging(const QString& pasta) {
    ado::TADOConnection erp;
    erp.SetConnectionString(QStringLiteral("FILE NAME=") + QDir(pasta).filePath(QStringLiteral("erp.udl")));
    erp.Open();
    ado::TADOQuery q;
    q.SetConnection(&erp);
    for (const char* p : {"prc_opf_integra_ctos('S')", "prc_opf_integra_cessao", "prc_opf_integra_participante",
                          "prc_opf_integra_cliente", "prc_opf_integra_contato", "prc_opf_integra_banco",
                          "prc_opf_integra_cto_status", "prc_opf_integra_extrato_cli"}) {
        q.SQL().clear();
        q.SQL() << QStringLiteral("Begin") << QStringLiteral("oxopf.pck_opf_integracao.") + QString::fromLatin1(p) + QStringLiteral(";")
                << QStringLiteral("End;");
        try {
            q.ExecSQL();
        } catch (const rtl::Exception& e) {
            morre(QStringLiteral("staging procedure failed: ") + e.Message);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    rtl::KeepFreedMemory();  // as the program does
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows while the run goes on
    const Opcoes o = lerArgumentos(argc, argv);
    if (!o.geraEm.isEmpty()) {
        try {
            dbgen::OpcoesGeracao g;
            g.contratos = o.contratos;
            g.semente = o.semente;
            dbgen::gerarBases(o.geraEm, g);
        } catch (const std::exception& e) {
            morre(QString::fromUtf8(e.what()));
        }
        return 0;
    }
    ui::EnsureQtApplication();
    InicializaCUtil();

    std::unique_ptr<QTemporaryDir> temporaria;
    QString pasta = o.pasta;
    if (pasta.isEmpty()) {
        temporaria = std::make_unique<QTemporaryDir>(baseTemporaria() + QStringLiteral("/bench-integracao-XXXXXX"));
        if (!temporaria->isValid()) morre(QStringLiteral("cannot create a temporary folder"));
        pasta = temporaria->path();
    }
    QDir().mkpath(pasta);
    const QDir dir(pasta);
    const QString execucao = dir.filePath(QStringLiteral("execucao"));
    const QString direto = dir.filePath(QStringLiteral("direto"));
    const QString repeticao = dir.filePath(QStringLiteral("repeticao"));
    const QString preparada = dir.filePath(QStringLiteral("preparada"));
    const QStorageInfo disco(pasta);
    std::printf("machine: %d hardware threads, load %s; files in %s (%s on %s)\n", QThread::idealThreadCount(),
                qPrintable(carga()), qPrintable(pasta), disco.fileSystemType().constData(), disco.device().constData());

    // One generated pair, copied so that the run and the direct copy start from the same data.
    // Generated by a process of its own, as the program finds its databases made
    // beforehand: the whole process's peak is then the run's, not the generator's.
    QElapsedTimer t;
    t.start();
    {
        QProcess gerador;
        gerador.setProcessChannelMode(QProcess::ForwardedChannels);
        gerador.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gera-em"), execucao, QStringLiteral("--contratos"),
                                                          QString::number(o.contratos), QStringLiteral("--semente"),
                                                          QString::number(o.semente)});
        if (!gerador.waitForFinished(-1) || gerador.exitStatus() != QProcess::NormalExit || gerador.exitCode() != 0)
            morre(QStringLiteral("generating the databases failed"));
    }
    copiaArquivos(execucao, direto);
    copiaArquivos(execucao, repeticao);
    copiaArquivos(execucao, preparada);
    const QString usuario = dir.filePath(QStringLiteral("usuario"));
    copiaArquivos(execucao, usuario);
    std::printf("generated %lld contracts (seed %llu) in %.1f s\n", static_cast<long long>(o.contratos),
                static_cast<unsigned long long>(o.semente), t.elapsed() / 1000.0);

    // ------------------------------------------------------------ the run
    ui::ScopedScriptedDialogs dialogos;  // a message box would wait for no one
    rtl::SetApplicationExeName(QDir(execucao).filePath(QStringLiteral("Proj_Integracao_Lumeira")));
    auto escreveIni = [&](bool comCaminhos) {
        QFile f(QDir(execucao).filePath(QStringLiteral("Conexao.ini")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) morre(QStringLiteral("cannot write Conexao.ini"));
        QString ini = QStringLiteral("[CALCULASALDO]\r\nBOOLEAN=S\r\n[INTEGRAEXTRATO]\r\nBOOLEAN=S\r\n");
        if (comCaminhos)
            ini += QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                       .arg(QDir(execucao).filePath(QStringLiteral("portal.udl")), QDir(execucao).filePath(QStringLiteral("erp.udl")));
        f.write(ini.toUtf8());
    };
    // Created without connections so that creating the window does not start the run.
    escreveIni(false);
    auto* app = new ui::TApplication();
    app->CreateForm(integracao::Form_Integracao_Lumeira);
    integracao::TForm_Integracao_Lumeira* janela = integracao::Form_Integracao_Lumeira;
    if (!janela) morre(QStringLiteral("the window was not created"));
    escreveIni(true);
    janela->ArquivoIni(QStringLiteral("L"));

    QList<Marca> marcas;
    qint64 comandos = 0;
    // The run's portal INSERTs and ERP DELETE blocks, kept on disk so that they do not count in its memory.
    Captura captura(dir.filePath(QStringLiteral("captura.sql")));
    QElapsedTimer relogio;
    static const QRegularExpression reLog(QStringLiteral("opf_log_integracao\\(LOG_IN_CODIGO.*VALUES\\(\\d+, sysdate, '((?:[^']|'')*)'"),
                                          QRegularExpression::DotMatchesEverythingOption);
    ado::SetStatementHook([&](const ado::TADOConnection*, const rtl::String& sql) {
        ++comandos;
        const bool insercao = sql.startsWith(QLatin1String("INSERT INTO integ."), Qt::CaseInsensitive);
        if (insercao || sql.startsWith(QLatin1String("begin Delete "), Qt::CaseInsensitive)) {
            captura.acrescenta(insercao ? 'P' : 'E', sql);
            return;
        }
        if (!sql.contains(QLatin1String("opf_log_integracao(LOG_IN_CODIGO"))) return;
        const auto m = reLog.match(sql);
        if (m.hasMatch()) marcas.append({relogio.elapsed(), m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"))});
    });
    picoAntesDoZeroKiB = picoProcessoKiB();
    zeraPicoMemoria();
    const double cpuInicio = cpuMs();
    relogio.start();
    try {
        janela->Bt_Exec_IntegracaoClick(nullptr);
    } catch (const rtl::Exception& e) {
        morre(QStringLiteral("the run failed: ") + e.Message);
    }
    const qint64 msExecucao = relogio.elapsed();
    const double cpuExecucao = cpuMs() - cpuInicio;
    const double picoMiB = picoMemoriaKiB() / 1024.0;
    const double picoProcessoMiB = picoProcessoKiB() / 1024.0;
    ado::SetStatementHook(nullptr);
    captura.fecha();
    delete app;
    rtl::SetApplicationExeName(QString());

    // Rows moved, as the run logged them at the end of each copy step.
    Sqlite exec;
    exec.anexa(QDir(execucao).filePath(QStringLiteral("erp.db")), QStringLiteral("erp"));
    exec.anexa(QDir(execucao).filePath(QStringLiteral("portal.db")), QStringLiteral("portal"));
    if (const qint64 erros = exec.numero(QStringLiteral("SELECT count(*) FROM erp.opf_log_integracao WHERE log_st_descricao LIKE '##%'")))
        morre(QStringLiteral("the run logged %1 error(s)").arg(erros));
    QHash<QString, qint64> linhasPorEtapa;
    qint64 linhasExecucao = 0;
    static const QRegularExpression reQtde(QStringLiteral("^Inserido\\(s\\) (\\d+) registro"));
    for (const QStringList& l : exec.linhas(QStringLiteral("SELECT substr(log_st_descricao, 19), log_st_texto FROM erp.opf_log_integracao "
                                                            "WHERE log_st_descricao LIKE 'Fim da integra% Tabela %' ORDER BY log_in_codigo"))) {
        const auto m = reQtde.match(l.value(1));
        if (!m.hasMatch()) continue;
        linhasPorEtapa[l.value(0)] = m.captured(1).toLongLong();
        linhasExecucao += m.captured(1).toLongLong();
    }

    const QList<Etapa> passos = etapas(marcas, linhasPorEtapa);
    std::printf("\nwhole run (Bt_Exec_IntegracaoClick, %lld statements sent):\n", static_cast<long long>(comandos));
    for (const Etapa& e : passos) {
        if (e.linhas >= 0)
            std::printf("  %-40s %9.3f s %10lld rows %10.0f rows/s\n", qPrintable(e.nome), e.ms / 1000.0,
                        static_cast<long long>(e.linhas), porSegundo(e.linhas, e.ms));
        else
            std::printf("  %-40s %9.3f s\n", qPrintable(e.nome), e.ms / 1000.0);
    }
    std::printf("  total: %lld rows moved in %.1f s = %.0f rows/s\n", static_cast<long long>(linhasExecucao),
                msExecucao / 1000.0, porSegundo(linhasExecucao, msExecucao));

    // ------------------------------------------------------------ the direct copy
    std::printf("  peak memory of the run: %.0f MiB (reset just before it); the whole process's so far: %.0f MiB "
                "(as /usr/bin/time; the databases were generated by another process)\n",
                picoMiB, picoProcessoMiB);

    // ------------------------------------------------------------ anchor (a): the captured statements replayed
    // Staging filled by the same procedures through the same emulation, outside the timing.
    preencheStaging(repeticao);
    qint64 insercoesRepetidas = 0, apagadasRepetidas = 0, lotesRepetidos = 0;
    Tempo tempoRepeticao;
    {
        Sqlite rep;
        rep.anexaPar(repeticao);
        percorreCaptura(dir.filePath(QStringLiteral("captura.sql")), [&](bool portal, const QString& sql) {
            (portal ? insercoesRepetidas : apagadasRepetidas) += emTransacao(rep, tempoRepeticao, [&] { rep.exec(sql); });
            ++lotesRepetidos;
        });
    }
    std::printf("\nanchor (a): %lld captured portal INSERT batches and ERP DELETE blocks replayed through the SQLite C API,\n"
                "  one transaction each: %lld rows inserted, %lld deleted in %.2f s\n",
                static_cast<long long>(lotesRepetidos), static_cast<long long>(insercoesRepetidas),
                static_cast<long long>(apagadasRepetidas), tempoRepeticao.ms / 1000.0);

    // ------------------------------------------------------------ anchor (a'): the same rows, prepared and bound
    // Each captured batch is run untimed into an empty scratch copy of its table,
    // which gives the rows as SQLite typed them for (a); the timed part binds
    // those values into one prepared INSERT per table shape, one transaction per
    // batch. The DELETE blocks are replayed as in (a).
    preencheStaging(preparada);
    qint64 insercoesPreparadas = 0, apagadasPreparadas = 0, lotesPreparados = 0;
    Tempo tempoPreparada;
    {
        Sqlite prep;
        prep.anexaPar(preparada);
        Sqlite rascunho;
        rascunho.exec(QStringLiteral("ATTACH DATABASE ':memory:' AS integ"));
        QSet<QString> criadas;
        struct Preparado {
            sqlite3_stmt* insercao = nullptr;
            sqlite3_stmt* leitura = nullptr;
            int colunas = 0;
        };
        QHash<QString, Preparado> preparados;  // by table and column list
        auto prepara = [](sqlite3* db, const QString& sql) {
            sqlite3_stmt* st = nullptr;
            const QByteArray b = sql.toUtf8();
            if (sqlite3_prepare_v2(db, b.constData(), static_cast<int>(b.size()), &st, nullptr) != SQLITE_OK)
                morre(QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" in ") + sql);
            return st;
        };
        static const QRegularExpression reInsercao(QStringLiteral("^\\s*INSERT INTO (integ\\.\\w+)\\s*\\(([^)]*)\\)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        std::vector<sqlite3_value*> valores;
        percorreCaptura(dir.filePath(QStringLiteral("captura.sql")), [&](bool portal, const QString& sql) {
            ++lotesPreparados;
            if (!portal) {
                apagadasPreparadas += emTransacao(prep, tempoPreparada, [&] { prep.exec(sql); });
                return;
            }
            const auto m = reInsercao.match(sql);
            if (!m.hasMatch()) morre(QStringLiteral("a captured batch is not an INSERT: ") + sql.left(200));
            const QString tabela = m.captured(1), colunas = m.captured(2);
            const QString chave = tabela + QLatin1Char('(') + colunas + QLatin1Char(')');
            if (!criadas.contains(tabela)) {
                const QString ddl = prep.linhas(QStringLiteral("SELECT sql FROM integ.sqlite_master WHERE type = 'table' AND lower(name) = lower('%1')")
                                                    .arg(tabela.section(QLatin1Char('.'), 1)))
                                        .value(0)
                                        .value(0);
                if (ddl.isEmpty()) morre(QStringLiteral("no table ") + tabela);
                // The scratch table has the columns and types, not the constraints a batch never meets twice.
                rascunho.exec(QString(ddl).replace(QRegularExpression(QStringLiteral("^CREATE TABLE\\s+(\\S+\\.)?"),
                                                                      QRegularExpression::CaseInsensitiveOption),
                                                   QStringLiteral("CREATE TABLE integ.")));
                criadas.insert(tabela);
            }
            Preparado& p = preparados[chave];
            if (!p.insercao) {
                const QStringList nomes = colunas.split(QLatin1Char(','));
                QStringList marcas;
                for (int i = 0; i < nomes.size(); ++i) marcas << QStringLiteral("?");
                p.colunas = static_cast<int>(nomes.size());
                p.insercao = prepara(prep.handle(), QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(tabela, colunas, marcas.join(QLatin1Char(','))));
                p.leitura = prepara(rascunho.handle(), QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(colunas, tabela));
            }
            // Untimed: the batch's rows as SQLite typed them.
            rascunho.exec(QStringLiteral("DELETE FROM ") + tabela);
            rascunho.exec(sql);
            for (sqlite3_value* v : valores) sqlite3_value_free(v);
            valores.clear();
            while (sqlite3_step(p.leitura) == SQLITE_ROW)
                for (int c = 0; c < p.colunas; ++c) valores.push_back(sqlite3_value_dup(sqlite3_column_value(p.leitura, c)));
            sqlite3_reset(p.leitura);
            const int linhas = static_cast<int>(valores.size() / static_cast<size_t>(p.colunas));
            insercoesPreparadas += emTransacao(prep, tempoPreparada, [&] {
                for (int l = 0; l < linhas; ++l) {
                    for (int c = 0; c < p.colunas; ++c)
                        sqlite3_bind_value(p.insercao, c + 1, valores[static_cast<size_t>(l) * static_cast<size_t>(p.colunas) + static_cast<size_t>(c)]);
                    if (sqlite3_step(p.insercao) != SQLITE_DONE)
                        morre(QString::fromUtf8(sqlite3_errmsg(prep.handle())) + QStringLiteral(" in ") + chave);
                    sqlite3_reset(p.insercao);
                }
            });
        });
        for (sqlite3_value* v : valores) sqlite3_value_free(v);
        for (const Preparado& p : preparados) {
            sqlite3_finalize(p.insercao);
            sqlite3_finalize(p.leitura);
        }
    }
    if (insercoesPreparadas != insercoesRepetidas || apagadasPreparadas != apagadasRepetidas)
        morre(QStringLiteral("anchor (a') moved other rows than (a): %1/%2 against %3/%4")
                  .arg(insercoesPreparadas).arg(apagadasPreparadas).arg(insercoesRepetidas).arg(apagadasRepetidas));
    std::printf("\nanchor (a'): the same rows through one prepared INSERT per table with bound values, one transaction per\n"
                "  batch, and the same DELETE blocks: %lld transactions, %lld rows inserted, %lld deleted in %.2f s\n",
                static_cast<long long>(lotesPreparados), static_cast<long long>(insercoesPreparadas),
                static_cast<long long>(apagadasPreparadas), tempoPreparada.ms / 1000.0);

    // ------------------------------------------------------------ anchor (b): the direct copy
    t.restart();
    preencheStaging(direto);
    const qint64 msStaging = t.elapsed();

    // The same statements for the sqlite3 shell, on a copy of the filled pair.
    const QString shell = dir.filePath(QStringLiteral("shell"));
    copiaArquivos(direto, shell);
    QString roteiro = QStringLiteral(".bail on\n");
    auto anexo = [](const QString& arquivo, const char* nome) {
        return QStringLiteral("ATTACH DATABASE '%1' AS %2;\n").arg(QString(arquivo).replace(QLatin1Char('\''), QStringLiteral("''")), QString::fromLatin1(nome));
    };
    roteiro += anexo(QDir(shell).filePath(QStringLiteral("erp.db")), "oxopf") + anexo(QDir(shell).filePath(QStringLiteral("portal.db")), "integ");
    for (const char* sc : {"oxopf", "integ"})
        roteiro += QStringLiteral("PRAGMA %1.journal_mode=WAL;\nPRAGMA %1.synchronous=NORMAL;\n").arg(QString::fromLatin1(sc));
    // Both files attached to one connection, journalled as the emulation journals them.
    Sqlite dir2;
    dir2.anexaPar(direto);
    std::printf("\ndirect copy (one sqlite3 connection, both files attached; per batched table, in one transaction:\n"
                "  INSERT INTO portal table SELECT the step's columns FROM its staging table, encodings as SQL\n"
                "  expressions, then DELETE the staging rows; staging filled beforehand by the same procedures, %.1f s):\n",
                msStaging / 1000.0);
    qint64 linhasDireto = 0;
    double msDireto = 0, cpuDireto = 0;
    // A table's rows compared between the run and the direct copy: the columns and
    // the expressions compared.
    struct Comparacao {
        QString tabela;
        QStringList nomes, expressoes;
    };
    QList<Comparacao> comparacoes;
    for (const QString& etapa : integracao::EtapasLote()) {
        const integracao::TabelaLote tb = integracao::DescricaoLote(etapa);
        // The scale each portal column declares, DECIMAL(15,2) -> 2.
        QHash<QString, int> escalas;
        static const QRegularExpression reEscala(QStringLiteral("\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"));
        for (const QStringList& l : dir2.linhas(QStringLiteral("SELECT lower(name), type FROM pragma_table_info('%1', 'integ')")
                                                    .arg(tb.alvo.section(QLatin1Char('.'), 1)))) {
            const auto m = reEscala.match(l.value(1));
            escalas[l.value(0)] = m.hasMatch() ? m.captured(1).toInt() : -1;
        }
        const auto escala = [&](const integracao::ColunaLote& c) { return escalas.value(c.destino.toLower(), -1); };
        QStringList destino, origem;
        for (const auto& c : tb.colunas) {
            destino << c.destino;
            origem << expressao(c, escala(c));
        }
        const QString limpa = QStringLiteral("DELETE FROM %1").arg(tb.alvo);
        const QString insere = QStringLiteral("INSERT INTO %1(%2) SELECT %3 FROM oxopf.%4 s")
                                   .arg(tb.alvo, destino.join(QStringLiteral(", ")), origem.join(QStringLiteral(", ")), tb.staging);
        const QString apaga = QStringLiteral("DELETE FROM oxopf.%1").arg(tb.staging);
        roteiro += QStringLiteral("BEGIN;\n%1;\n%2;\n%3;\nCOMMIT;\n").arg(limpa, insere, apaga);
        QElapsedTimer te;
        te.start();
        const double c0 = cpuMs();
        dir2.exec(QStringLiteral("BEGIN"));
        dir2.exec(limpa);
        dir2.exec(insere);
        const qint64 n = dir2.alteradas();
        dir2.exec(apaga);
        dir2.exec(QStringLiteral("COMMIT"));
        const double ms = te.nsecsElapsed() / 1e6;
        cpuDireto += cpuMs() - c0;
        linhasDireto += n;
        msDireto += ms;
        std::printf("  %-40s %9.3f s %10lld rows %10.0f rows/s\n", qPrintable(tb.alvo), ms / 1000.0, static_cast<long long>(n),
                    porSegundo(n, ms));

        // Same rows as the run stored? Columns the clock fills are left out;
        // amounts are compared at their column's scale, as both stored them.
        Comparacao cmp;
        cmp.tabela = tb.alvo.section(QLatin1Char('.'), 1);
        for (const auto& c : tb.colunas) {
            if (c.codificacao == QLatin1String("Agora")) continue;
            cmp.nomes << c.destino;
            cmp.expressoes << (c.codificacao == QLatin1String("ValorPortal")
                                   ? QStringLiteral("round(%1, %2)").arg(c.destino).arg(escala(c) >= 0 ? escala(c) : 6)
                                   : c.destino);
        }
        comparacoes << cmp;
    }
    std::printf("  total: %lld rows in %.2f s = %.0f rows/s\n", static_cast<long long>(linhasDireto), msDireto / 1000.0,
                porSegundo(linhasDireto, msDireto));

    // (b) as the sqlite3 shell runs it: a process of its own, the statements from a file.
    const QString arquivoRoteiro = dir.filePath(QStringLiteral("direto.sql"));
    {
        QFile f(arquivoRoteiro);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(roteiro.toUtf8()) < 0) morre(QStringLiteral("cannot write ") + arquivoRoteiro);
    }
    const QString cargaShell = carga();
    const Processo sqliteShell = executa(QStringLiteral(SQLITE3_SHELL), {QStringLiteral(":memory:")}, arquivoRoteiro,
                                         dir.filePath(QStringLiteral("direto.sql.out")));
    if (sqliteShell.status != 0) morre(QStringLiteral("the sqlite3 shell failed on ") + arquivoRoteiro);
    {
        Sqlite confere;
        confere.anexaPar(shell);
        qint64 linhasShell = 0;
        for (const QString& etapa : integracao::EtapasLote())
            linhasShell += confere.numero(QStringLiteral("SELECT count(*) FROM %1").arg(integracao::DescricaoLote(etapa).alvo));
        if (linhasShell != linhasDireto)
            morre(QStringLiteral("the sqlite3 shell stored %1 rows, the direct copy %2").arg(linhasShell).arg(linhasDireto));
    }
    std::printf("  the same statements in the sqlite3 shell (its own process): %.2f s, CPU %.2f s  load %s\n",
                sqliteShell.ms / 1000.0, sqliteShell.cpuMs / 1000.0, qPrintable(cargaShell));

    // The run's own batched copy steps, for a like-for-like ratio.
    qint64 linhasLote = 0, msLote = 0;
    for (const QString& etapa : integracao::EtapasLote()) {
        const QString descricao = integracao::DescricaoLote(etapa).descricao;
        for (const Etapa& e : passos)
            if (e.nome == descricao) {
                linhasLote += e.linhas;
                msLote += e.ms;
            }
    }
    dir2.anexa(QDir(execucao).filePath(QStringLiteral("portal.db")), QStringLiteral("portal"));
    std::printf("\nrows the run stored but the direct copy did not / the direct copy stored but the run did not\n"
                "(amounts at their column's scale, the column the clock fills left out):\n");
    qint64 diferencas = 0;
    for (const Comparacao& c : comparacoes) {
        const QString lista = c.expressoes.join(QStringLiteral(", "));
        const qint64 soExecucao = dir2.numero(QStringLiteral("SELECT count(*) FROM (SELECT %2 FROM portal.%1 EXCEPT SELECT %2 FROM integ.%1)").arg(c.tabela, lista));
        const qint64 soDireta = dir2.numero(QStringLiteral("SELECT count(*) FROM (SELECT %2 FROM integ.%1 EXCEPT SELECT %2 FROM portal.%1)").arg(c.tabela, lista));
        const qint64 nExecucao = dir2.numero(QStringLiteral("SELECT count(*) FROM portal.%1").arg(c.tabela));
        const qint64 nDireta = dir2.numero(QStringLiteral("SELECT count(*) FROM integ.%1").arg(c.tabela));
        std::printf("  %-24s %8lld / %-8lld (rows: run %lld, direct copy %lld)\n", qPrintable(c.tabela), static_cast<long long>(soExecucao),
                    static_cast<long long>(soDireta), static_cast<long long>(nExecucao), static_cast<long long>(nDireta));
        diferencas += soExecucao + soDireta + (nExecucao != nDireta);
        if (soExecucao == 0 && soDireta == 0) continue;
        // Which columns: the rows paired in the order each stored them (both copy the
        // staging rows in their order), the first differing pair of each column shown.
        QStringList a, b;
        for (int i = 0; i < c.expressoes.size(); ++i) {
            a << QStringLiteral("%1 AS c%2").arg(c.expressoes[i]).arg(i);
            b << QStringLiteral("%1 AS c%2").arg(c.expressoes[i]).arg(i);
        }
        const QString pares = QStringLiteral("(SELECT row_number() OVER (ORDER BY rowid) n, %2 FROM portal.%1) r "
                                             "JOIN (SELECT row_number() OVER (ORDER BY rowid) n, %3 FROM integ.%1) d USING (n)")
                                  .arg(c.tabela, a.join(QStringLiteral(", ")), b.join(QStringLiteral(", ")));
        for (int i = 0; i < c.expressoes.size(); ++i) {
            const QList<QStringList> l = dir2.linhas(QStringLiteral("SELECT count(*) OVER (), n, quote(r.c%1), quote(d.c%1), quote(r.c0) FROM %2 "
                                                                    "WHERE r.c%1 IS NOT d.c%1 ORDER BY n LIMIT 1")
                                                         .arg(i)
                                                         .arg(pares));
            if (l.isEmpty()) continue;
            std::printf("      column %-24s %8s rows differ; first: row %s (%s) run %s, direct copy %s\n", qPrintable(c.nomes[i]),
                        qPrintable(l[0].value(0)), qPrintable(l[0].value(1)), qPrintable(l[0].value(4)), qPrintable(l[0].value(2)),
                        qPrintable(l[0].value(3)));
        }
    }
    std::printf("  %s\n", diferencas == 0 ? "the run stored the same rows as the direct copy" : "THE RUN'S ROWS DIFFER FROM THE DIRECT COPY'S");

    const auto razao = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\nbatched copy steps of the run: %lld rows in %.1f s = %.0f rows/s\n", static_cast<long long>(linhasLote),
                msLote / 1000.0, porSegundo(linhasLote, msLote));
    std::printf("\nfigures (%lld contracts, %lld rows moved):\n", static_cast<long long>(o.contratos),
                static_cast<long long>(linhasExecucao));
    std::printf("  whole run: %.0f rows/s, %.1f s\n", porSegundo(linhasExecucao, msExecucao), msExecucao / 1000.0);
    std::printf("  whole run against (a) the replayed batches:        %.2fx slower (goal <= 1.3x)\n", razao(msExecucao, tempoRepeticao.ms));
    std::printf("  whole run against (a') the same rows prepared:     %.2fx slower (report)\n", razao(msExecucao, tempoPreparada.ms));
    std::printf("  whole run against (b) INSERT ... SELECT + DELETE:  %.1fx slower (report)\n", razao(msExecucao, msDireto));
    std::printf("  whole run against (b) in the sqlite3 shell:        %.1fx slower, CPU %.1fx (report)\n",
                razao(msExecucao, sqliteShell.ms), razao(cpuExecucao, sqliteShell.cpuMs));
    std::printf("  the same in CPU time (run %.1f s): against (a) %.2fx, against (a') %.2fx, against (b) %.1fx\n",
                cpuExecucao / 1000.0, razao(cpuExecucao, tempoRepeticao.cpu), razao(cpuExecucao, tempoPreparada.cpu), razao(cpuExecucao, cpuDireto));
    std::printf("  (a') against (a): %.2fx the time (the parser's share of (a))\n", razao(tempoPreparada.ms, tempoRepeticao.ms));
    std::printf("  peak memory of the run:                            %.0f MiB (goal <= 150 MiB at 100 000 contracts)\n", picoMiB);
    std::printf("  peak memory of the whole process at the run's end: %.0f MiB (as /usr/bin/time)\n", picoProcessoMiB);
    {
        // The program as a user starts it: its own copy beside Conexao.ini naming
        // the .udl files of a fresh copy of the pair; one unattended run, then it ends.
        const QString programa = QDir(usuario).filePath(QStringLiteral("Proj_Integracao_Lumeira"));
        QFile::remove(programa);
        if (!QFile::copy(QStringLiteral(PROGRAMA_INTEGRADOR), programa)) morre(QStringLiteral("cannot copy the program"));
        QFile ini(QDir(usuario).filePath(QStringLiteral("Conexao.ini")));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) morre(QStringLiteral("cannot write Conexao.ini"));
        ini.write(QStringLiteral("[CALCULASALDO]\r\nBOOLEAN=S\r\n[INTEGRAEXTRATO]\r\nBOOLEAN=S\r\n[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n")
                      .arg(QDir(usuario).filePath(QStringLiteral("portal.udl")), QDir(usuario).filePath(QStringLiteral("erp.udl")))
                      .toUtf8());
        ini.close();
        const QString cargaPrograma = carga();
        const Processo p = executa(programa, {}, QString(), QDir(usuario).filePath(QStringLiteral("saida.txt")), usuario);
        if (p.status != 0) morre(QStringLiteral("the program ended with status %1 (see %2)").arg(p.status).arg(QDir(usuario).filePath(QStringLiteral("saida.txt"))));
        std::printf("  the program as a user starts it (its own process, a fresh copy of the pair): %.1f s, CPU %.1f s,\n"
                    "    peak memory %.0f MiB (wait4 ru_maxrss, as /usr/bin/time; goal <= 150 MiB at 100 000 contracts)  load %s\n",
                    p.ms / 1000.0, p.cpuMs / 1000.0, p.picoKiB / 1024.0, qPrintable(cargaPrograma));
    }
    std::printf("  load average at the end: %s\n", qPrintable(carga()));
    std::printf("ratio, direct copy rows/s over whole-run rows/s:          %.1f\n",
                razao(porSegundo(linhasDireto, msDireto), porSegundo(linhasExecucao, msExecucao)));
    std::printf("ratio, direct copy rows/s over the run's batched steps:   %.1f\n",
                razao(porSegundo(linhasDireto, msDireto), porSegundo(linhasLote, msLote)));
    std::printf("peak memory of this whole benchmark process, anchors included (compare /usr/bin/time): %.0f MiB\n",
                picoProcessoKiB() / 1024.0);
    return diferencas == 0 ? 0 : 3;
}
