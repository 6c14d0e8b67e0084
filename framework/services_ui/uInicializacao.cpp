/*
 * Runs each framework unit's start-up once, recording its name in a list, and undoes them in
 * FinalizaFramework, which also empties the list so the start-up can run again.
 * EtapasInicializacao hands out a copy of that list.
 */
#include "uInicializacao.h"

#include "cUtilJanelas.h"
#include "data/DBClient.h"
#include "framework/services/OrvexLibrary_Intf.h"
#include "framework/services/cOxAppServer.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cOxROException.h"
#include "framework/services/cOxFastScriptAbs.h"
#include "framework/services/cOxJanelas.h"
#include "framework/services/cUtil.h"
#include "framework/services/uDM_OxReportAbs.h"

namespace {

QStringList etapas;

// A step whose function throws is not recorded, so the next InicializaFramework tries it again; a
// step already recorded is skipped.
void etapa(const char* nome, void (*f)()) {
    const String n = QString::fromLatin1(nome);
    if (etapas.contains(n)) return;
    f();
    etapas << n;
}

}  // namespace

// InstalaJanelasAplicacao runs on every call, outside the once-only steps.
void InicializaFramework() {
    // The services reach the program's windows from the first step on.
    InstalaJanelasAplicacao();
    etapa("OrvexLibrary_Intf", [] {
        InicializaOrvexLibrary();
        RegistraOxROException();
    });
    etapa("cOxLoadBalance", [] { InicializaOxLoadBalance(); });
    etapa("cOxDataAccess", [] {
        data::RegisterClientDataClasses();
        RegistraClassesOxClientDataSet();
        InicializaOxDataAccess();
    });
    etapa("cUtil", [] { InicializaCUtil(); });
    etapa("uDM_OxReportAbs", [] { InicializaDM_OxReportAbs(); });
    etapa("cOxFastScriptAbs", [] { InicializaOxFastScriptAbs(); });
}

void FinalizaFramework() {
    FinalizaOxFastScriptAbs();
    FinalizaDM_OxReportAbs();
    FinalizaOxDataAccess();
    FinalizaOxLoadBalance();
    // Last, so failures of the final logout still arrive as the framework's class.
    DesregistraOxROException();
    // Detaches the windows installed at start-up.
    InstalaJanelas(nullptr);
    // Emptied last, so every step runs again on the next InicializaFramework.
    etapas.clear();
}

QStringList EtapasInicializacao() { return etapas; }
