#include "uInicializacaoForms.h"

#include "framework/controls/cOxAdditional.h"
#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxDialogs.h"
#include "framework/controls/cOxStandard.h"
#include "framework/forms/uFormMessageDlg.h"
#include "framework/services/uInicializacao.h"

void InicializaFrameworkForms() {
    InicializaFramework();
    static bool feito = false;
    if (feito) return;
    feito = true;
    RegistraClassesOxButton();
    RegistraClassesOxAdditional();
    RegistraClassesOxDialogs();
    RegistraClassesOxStandard();
    InstalaMensagemDlg();
}
