// Program entry: unit initialisations, then the integrator window and the message loop.
#include "framework/services/cUtil.h"
#include "integration/uFormIntegracao_Lumeira.h"
#include "ui/Forms.h"

int main(int argc, char** argv) {
    ui::QtRuntime qt(argc, argv);
    InicializaCUtil();

    ui::TApplication application;
    ui::Application->Initialize();
    ui::Application->MainFormOnTaskbar = true;
    ui::Application->SetTitle(QStringLiteral("Integrador - Orvex/Lumeira"));
    ui::Application->CreateForm(integracao::Form_Integracao_Lumeira);
    ui::Application->Run();
    return 0;
}
