#include "ProgramaIntegrador.h"

#include "PreparaAmbiente.h"
#include "framework/forms/uInicializacaoForms.h"
#include "framework/services/uInicializacao.h"
#include "integration/EncerramentoPorSinal.h"
#include "integration/RelatorioExecucao.h"
#include "integration/uFormIntegracao_Lumeira.h"
#include "rtl/SysUtils.h"
#include "ui/Forms.h"

int ExecutaIntegrador(int argc, char** argv) {
    rtl::KeepFreedMemory();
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
