#include "EncerramentoPorSinal.h"

#include "RelatorioExecucao.h"
#include "ui/Forms.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>

namespace integracao {

namespace {
std::atomic<int> sinalRecebido{0};
void aoReceberSinal(int sinal) { sinalRecebido = sinal; }
}  // namespace

void EncerraAoReceberSinal() {
    std::signal(SIGTERM, aoReceberSinal);
    std::signal(SIGINT, aoReceberSinal);
    // The handler only notes the signal; the message loop acts on it.
    auto* vigia = new QTimer(QCoreApplication::instance());
    QObject::connect(vigia, &QTimer::timeout, [] {
        const int s = sinalRecebido.exchange(0);
        if (s == 0 || !ui::Application) return;
        Relatorio().erro(QStringLiteral("programa"), QStringLiteral("sinal %1 recebido; o programa termina").arg(s));
        ui::Application->Terminate();
    });
    vigia->start(200);
}

}  // namespace integracao
