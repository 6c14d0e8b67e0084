/*
 * Keeps a table of per-step counts for the current run, writes each error and wait to stderr as it
 * happens, and prints the summary to stdout. inicioRodada clears the table. etapa names the
 * current step, and atual finds or appends that step's row, so paraInserir, inseridos and erro all
 * land on it. fimRodada records the outcome for codigoSaida and prints textoResumo. AvisoDeEspera
 * arms one shared watcher thread, which prints the wait line only if the wait lasts three seconds.
 */
#include "RelatorioExecucao.h"

#include <QDateTime>
#include <QRegularExpression>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace integracao {

namespace {

QString carimbo() { return rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), rtl::Now()); }

// Flushes after every line, so a line reaches a pipe or a log at once rather than when the buffer
// fills.
void escreve(FILE* saida, const QString& linha) {
    const QByteArray b = (linha + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), saida);
    std::fflush(saida);
}

}  // namespace

// A function-local static, built on the first call; every caller gets the same instance.
RelatorioExecucao& Relatorio() {
    static RelatorioExecucao r;
    return r;
}

void RelatorioExecucao::inicioRodada() {
    etapas_.clear();
    etapaAtual_.clear();
    encerrada_ = false;
}

void RelatorioExecucao::etapa(const QString& chave) {
    etapaAtual_ = chave;
    atual(QString());
}

RelatorioExecucao::Etapa& RelatorioExecucao::atual(const QString& descricao) {
    // Once a step has been named, counts go to that step's row whatever description is passed.
    // Before that, the description itself names the row. Equal names share one row.
    const QString nome = etapaAtual_.isEmpty() ? descricao : etapaAtual_;
    for (auto& e : etapas_)
        if (e.nome == nome) return e;
    etapas_.append(Etapa{nome});
    return etapas_.last();
}

void RelatorioExecucao::paraInserir(const QString& descricao, int quantidade) {
    // A retried step keeps the count of its first attempt: later attempts
    // find staging partly copied already.
    Etapa& e = atual(descricao);
    // -1 means the step has not said yet. A first attempt of 500 followed by a retry of 200 still
    // shows 500.
    if (e.paraInserir < 0) e.paraInserir = quantidade;
    // Reset at each attempt, so an attempt that fails before reporting shows "-" rather than a
    // count left over from an earlier attempt.
    e.inseridos = -1;
}

void RelatorioExecucao::inseridos(const QString& descricao, int quantidade) { atual(descricao).inseridos = quantidade; }

void RelatorioExecucao::erro(const QString& onde, const QString& mensagem, bool tentativaFalhou) {
    // Only a failed attempt inside a named step is counted. Errors before the first step, or ones
    // not flagged, are printed but counted nowhere.
    if (tentativaFalhou && !etapaAtual_.isEmpty()) ++atual(QString()).erros;
    // Takes the first non-empty line: "\r\nORA-1\nmore" yields "ORA-1". Only its first 500
    // characters go out.
    const QString primeira = mensagem.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0, QString::SectionSkipEmpty);
    escreve(stderr, QStringLiteral("%1 ERRO em %2: %3").arg(carimbo(), onde, primeira.left(500)));
}

void RelatorioExecucao::espera(const QString& porque, rtl::TDateTime ate) {
    escreve(stderr, QStringLiteral("%1 %2 (até %3)").arg(carimbo(), porque, rtl::FormatDateTime(QStringLiteral("hh:nn"), ate)));
}

void RelatorioExecucao::fimRodada(DesfechoExecucao desfecho) {
    ultimo_ = desfecho;
    encerrada_ = true;
    etapaAtual_.clear();
    const QByteArray b = textoResumo(desfecho).toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fflush(stdout);
}

QString RelatorioExecucao::textoResumo(DesfechoExecucao desfecho) const {
    // Indexed by the enum's value, so these six texts must stay in the enum's declaration order.
    static const char* const textos[] = {"nenhuma", "concluída", "abandonada", "interrompida", "bloqueada", "parada por sinal"};
    QString r = QStringLiteral("Resumo da integração (%1):\n").arg(QString::fromUtf8(textos[static_cast<int>(desfecho)]));
    const auto num = [](int n) { return n < 0 ? QStringLiteral("-") : QString::number(n); };
    // A negative width left-aligns the 34-character name column; the numeric columns are
    // right-aligned.
    r += QStringLiteral("  %1 %2 %3 %4\n")
             .arg(QStringLiteral("Etapa"), -34)
             .arg(QStringLiteral("a inserir"), 10)
             .arg(QStringLiteral("inseridos"), 10)
             .arg(QStringLiteral("erros"), 6);
    for (const auto& e : etapas_)
        r += QStringLiteral("  %1 %2 %3 %4\n").arg(e.nome, -34).arg(num(e.paraInserir), 10).arg(num(e.inseridos), 10).arg(e.erros, 6);
    return r;
}

namespace {

// One thread for every wait: armed when a wait begins, disarmed when it ends.
struct Vigia {
    std::mutex m;
    std::condition_variable cv;
    bool armado = false;
    unsigned long long geracao = 0;
    std::chrono::steady_clock::time_point desde;
    QString linha;

    Vigia() {
        // Detached and capturing this, so the Vigia must outlive the process's use of it; vigia()
        // never deletes it.
        std::thread([this] { vigia(); }).detach();
    }
    void vigia() {
        std::unique_lock l(m);
        for (;;) {
            cv.wait(l, [this] { return armado; });
            // The generation identifies this arming. A new AvisoDeEspera bumps it, and the wait
            // below then restarts with the new start time.
            const unsigned long long g = geracao;
            const auto mudou = [this, g] { return !armado || geracao != g; };
            // Returns true if the wait was disarmed or re-armed within three seconds; nothing is
            // printed in that case.
            if (cv.wait_until(l, desde + std::chrono::seconds(3), mudou)) continue;
            const QString texto = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss ")) + linha;
            // The mutex is released while writing, so AvisoDeEspera's constructor and destructor
            // never block on a slow stderr.
            l.unlock();
            escreve(stderr, texto);
            l.lock();
            // After printing, the thread waits until this wait ends or another begins, so each
            // wait is announced at most once.
            cv.wait(l, mudou);
        }
    }
};

Vigia& vigia() {
    static Vigia* v = new Vigia;  // its thread lives as long as the process
    return *v;
}

}  // namespace

AvisoDeEspera::AvisoDeEspera(const QString& porque, rtl::TDateTime ate) {
    Vigia& v = vigia();
    // The line is built before taking the lock, to keep the critical section short.
    const QString linha = QStringLiteral("%1 (até %2)").arg(porque, rtl::FormatDateTime(QStringLiteral("hh:nn"), ate));
    {
        std::lock_guard l(v.m);
        v.linha = linha;
        v.desde = std::chrono::steady_clock::now();
        v.armado = true;
        ++v.geracao;
    }
    v.cv.notify_all();
}

AvisoDeEspera::~AvisoDeEspera() {
    Vigia& v = vigia();
    {
        std::lock_guard l(v.m);
        v.armado = false;
    }
    v.cv.notify_all();
}

}  // namespace integracao
