#include "ProgramaIntegrador.h"

#include "PreparaAmbiente.h"
#include "framework/forms/uInicializacaoForms.h"
#include "framework/services_ui/uInicializacao.h"
#include "integration/EncerramentoPorSinal.h"
#include "integration/RelatorioExecucao.h"
#include "integration/uFormIntegracao_Lumeira.h"
#include "rtl/SysUtils.h"
#include "ui/Forms.h"

#include <QFile>

namespace {

// The file mapped at the address, from /proc/self/maps.
QString arquivoMapeadoEm(const void* endereco) {
    QFile mapas(QStringLiteral("/proc/self/maps"));
    if (!endereco || !mapas.open(QIODevice::ReadOnly)) return QString();
    const auto a = reinterpret_cast<quintptr>(endereco);
    for (const QByteArray& linha : mapas.readAll().split('\n')) {
        // "55d0c-55d0f r-xp 00001000 00:1a 1234   /path/to/program"
        const int traco = linha.indexOf('-'), espaco = linha.indexOf(' ');
        if (traco < 0 || espaco < traco) continue;
        bool ok1 = false, ok2 = false;
        const quintptr de = linha.left(traco).toULongLong(&ok1, 16);
        const quintptr ate = linha.mid(traco + 1, espaco - traco - 1).toULongLong(&ok2, 16);
        if (!ok1 || !ok2 || a < de || a >= ate) continue;
        const int barra = linha.indexOf('/');
        return barra < 0 ? QString() : QFile::decodeName(linha.mid(barra).trimmed());
    }
    return QString();
}

}  // namespace

int ExecutaIntegrador(int argc, char** argv, const void* marca) {
    rtl::KeepFreedMemory();
    if (const QString programa = arquivoMapeadoEm(marca); !programa.isEmpty()) rtl::SetApplicationExeName(programa);
    PreparaAmbienteQt();
    ui::QtRuntime qt(argc, argv);
    ui::TApplication application;
    // The framework's units set themselves up before any window exists; the
    // application owns what they create.
    InicializaFrameworkForms();

    ui::Application->Initialize();
    ui::Application->MainFormOnTaskbar = true;
    ui::Application->SetTitle(QStringLiteral("Integrador - Orvex/Lumeira"));
    integracao::EncerraAoReceberSinal();
    ui::Application->CreateForm(integracao::Form_Integracao_Lumeira);
    ui::Application->Run();
    FinalizaFramework();
    // Non-zero when the framework asked the program to end (version mismatch,
    // forced disconnection); otherwise 0 only when the last run completed.
    if (rtl::ExitCode != 0) return rtl::ExitCode;
    return integracao::Relatorio().codigoSaida();
}
