// Program entry: the framework's start-up, then the integrator window and the message loop.
#include "framework/forms/uInicializacaoForms.h"
#include "framework/services/uInicializacao.h"
#include "integration/uFormIntegracao_Lumeira.h"
#include "ui/Forms.h"

int main(int argc, char** argv) {
    ui::QtRuntime qt(argc, argv);
    ui::TApplication application;
    // The framework's units set themselves up before any window exists; the
    // application owns what they create.
    InicializaFrameworkForms();

    ui::Application->Initialize();
    ui::Application->MainFormOnTaskbar = true;
    ui::Application->SetTitle(QStringLiteral("Integrador - Orvex/Lumeira"));
    ui::Application->CreateForm(integracao::Form_Integracao_Lumeira);
    ui::Application->Run();
    FinalizaFramework();
    // Non-zero when the framework asked the program to end (version mismatch, ...).
    return rtl::ExitCode;
}
