/*
 * Records SIGTERM and SIGINT in an atomic flag that the rest of the program acts on in three ways.
 * Between runs, a 200 ms timer ends the application. During a run, VerificaParada raises
 * ParadaPorSinal so the run stops at its next statement. While an EsperaInterrompivel lives, the
 * handler itself writes a timestamped notice to stderr and the prepared summary to stdout, then
 * exits with a stopped run's status. The handler uses only write, time and arithmetic on buffers
 * the waiting object filled beforehand.
 */
#include "EncerramentoPorSinal.h"

#include "RelatorioExecucao.h"
#include "ExecucaoIntegracao.h"
#include "ui/Forms.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <atomic>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace integracao {

namespace {

std::atomic<int> sinalRecebido{0};
std::atomic<bool> emEspera{false};

// What the handler writes when it ends the program in a wait: prepared
// beforehand, as a handler may only write bytes.
char resumo[16384];
size_t tamanhoResumo = 0;
char aviso[] = " ERRO em programa: sinal ";
const size_t tamanhoAviso = sizeof aviso - 1;
char avisoFim[256];
size_t tamanhoAvisoFim = 0;
long deslocamentoUtc = 0;  // seconds east of UTC when the wait began

void escreveTudo(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= size_t(w);
    }
}

// "dd/mm/yyyy hh:nn:ss" of now, with arithmetic only.
void carimboAgora(char* s) {
    // Floor division: t = -1 gives dias -1 and seg 86399, that is 23:59:59 of the day before.
    long t = long(::time(nullptr)) + deslocamentoUtc;
    const long dias = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    long seg = t - dias * 86400;
    // Civil date from days since 1970-01-01.
    long z = dias + 719468;
    // Days are shifted to start on 1 March of year 0 and split into 400-year eras of 146097 days.
    // Each year runs from March to February, so January and February count to the next year. At t
    // = 0: z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, giving day 1, month 1, year 1970.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    const long campos[] = {d, m, y, seg / 3600, (seg / 60) % 60, seg % 60};
    const int larguras[] = {2, 2, 4, 2, 2, 2};
    const char seps[] = {'/', '/', ' ', ':', ':', '\0'};
    int o = 0;
    // Writes 19 characters plus a trailing NUL, each field zero-padded from right to left within
    // its width.
    for (int i = 0; i < 6; ++i) {
        long v = campos[i];
        for (int k = larguras[i] - 1; k >= 0; --k) {
            s[o + k] = char('0' + v % 10);
            v /= 10;
        }
        o += larguras[i];
        s[o++] = seps[i];
    }
}

void aoReceberSinal(int sinal) {
    // Recorded first, so the timer or the next VerificaParada sees it when no wait is on.
    sinalRecebido = sinal;
    if (!emEspera.load()) return;
    char carimbo[24];
    carimboAgora(carimbo);
    escreveTudo(2, carimbo, 19);
    escreveTudo(2, aviso, tamanhoAviso);
    char numero[4] = {char('0' + sinal / 10 % 10), char('0' + sinal % 10), 0, 0};
    // One digit below 10, else the last two digits: 2 writes "2", 15 writes "15".
    if (sinal < 10) escreveTudo(2, numero + 1, 1);
    else escreveTudo(2, numero, 2);
    escreveTudo(2, avisoFim, tamanhoAvisoFim);
    escreveTudo(1, resumo, tamanhoResumo);
    ::_exit(RelatorioExecucao::codigoDe(DesfechoExecucao::Parada));
}

}  // namespace

void EncerraAoReceberSinal() {
    struct sigaction sa {};
    sa.sa_handler = aoReceberSinal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Between runs the message loop acts on the signal; during a run the
    // run does, at its next statement.
    auto* vigia = new QTimer(QCoreApplication::instance());
    QObject::connect(vigia, &QTimer::timeout, [] {
        if (sinalRecebido.load() == 0 || !ui::Application) return;
        if (ExecucaoIntegracao::HaExecucaoEmCurso()) return;
        // exchange clears the flag, so a later signal is handled afresh.
        const int s = sinalRecebido.exchange(0);
        Relatorio().erro(QStringLiteral("programa"), QStringLiteral("sinal %1 recebido; o programa termina").arg(s));
        ui::Application->Terminate();
    });
    vigia->start(200);
}

int SinalDeParada() { return sinalRecebido.load(); }

void VerificaParada() {
    if (const int s = sinalRecebido.load()) throw ParadaPorSinal{s};
}

EsperaInterrompivel::EsperaInterrompivel() {
    const QByteArray r = Relatorio().textoResumo(DesfechoExecucao::Parada).toUtf8();
    tamanhoResumo = size_t(std::min<qsizetype>(r.size(), qsizetype(sizeof resumo)));
    std::memcpy(resumo, r.constData(), tamanhoResumo);
    const QByteArray a = QStringLiteral(" recebido; a integração para e o programa termina\n").toUtf8();
    tamanhoAvisoFim = size_t(std::min<qsizetype>(a.size(), qsizetype(sizeof avisoFim)));
    std::memcpy(avisoFim, a.constData(), tamanhoAvisoFim);
    deslocamentoUtc = QDateTime::currentDateTime().offsetFromUtc();
    emEspera = true;
    // A signal that came before emEspera was set found no wait and only set the flag, so it is
    // acted on here by raising ParadaPorSinal.
    if (sinalRecebido.load() != 0) {
        emEspera = false;
        VerificaParada();
    }
}

EsperaInterrompivel::~EsperaInterrompivel() { emEspera = false; }

}  // namespace integracao
