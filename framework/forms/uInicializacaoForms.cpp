/*
 * Runs the start-up for a program with windows on top of the services' own start-up.
 * InicializaFramework is called on every entry. A function-local flag lets the registrations of
 * controls, dialogs, data modules, grids and forms run only on the first call.
 */
#include "uInicializacaoForms.h"

#include "framework/controls/cOxStandard.h"
#include "framework/controls/cOxCxGridViews.h"
#include "framework/forms/uDataModuleGeral.h"
#include "framework/forms/uDataModuleStyles.h"
#include "framework/forms/uDM_Auditoria.h"
#include "framework/forms/uFormErroOrvex.h"
#include "framework/forms/uFormMessageDlg.h"
#include "framework/forms/uFormORVEX.h"
#include "framework/services_ui/uInicializacao.h"
#include "framework/controls/cOxDBGrid.h"
#include "framework/forms/uFormEditRich2.h"
#include "framework/forms/uFormModulo.h"
#include "framework/forms/uFormCxConsulta.h"
#include "ui/Idioma.h"

void InicializaFrameworkForms() {
    // This call comes before the flag is checked, so a repeated call still reaches it.
    InicializaFramework();
    static bool feito = false;
    if (feito) return;
    // The flag is set before the steps run, so a call made again from inside one of them returns
    // at once instead of starting over.
    feito = true;
    // Qt's own windows (file dialogs, calendars, buttons) speak the users' language.
    ui::UsaIdiomaDoUsuario();
    RegistraClassesControles();
    InstalaMensagemDlg();
    InstalaDialogoErro();
    InicializaDataModuleGeral();
    InicializaOxCxGrid();
    InicializaDMStyles();
    InicializaDMAuditoria();
    InicializaFormORVEX();
    // The list grid opens memo cells in the rich-text editor.
    RegistraEditorRichGrid(ExibeEditorRich);
    RegistraFormModulo();
    RegistraFormCxConsulta();
}
