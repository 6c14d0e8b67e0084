// Program entry: unit initialisations, then the integrator window and the message loop.
#include "framework/controls/cOxAdditional.h"
#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxDialogs.h"
#include "framework/controls/cOxStandard.h"
#include "framework/forms/uFormMessageDlg.h"
#include "framework/services/cUtil.h"
#include "integration/uFormIntegracao_Lumeira.h"
#include "ui/Forms.h"

namespace {

// The framework's units set themselves up before any window exists.
void InicializaUnidades() {
    InicializaCUtil();
    RegistraClassesOxButton();
    RegistraClassesOxAdditional();
    RegistraClassesOxDialogs();
    RegistraClassesOxStandard();
    InstalaMensagemDlg();
}

}  // namespace

int main(int argc, char** argv) {
    ui::QtRuntime qt(argc, argv);
    InicializaUnidades();

    ui::TApplication application;
    ui::Application->Initialize();
    ui::Application->MainFormOnTaskbar = true;
    ui::Application->SetTitle(QStringLiteral("Integrador - Orvex/Lumeira"));
    ui::Application->CreateForm(integracao::Form_Integracao_Lumeira);
    ui::Application->Run();
    return 0;
}
