// The grid-printing contract. The working report module lives in the run-time
// package "OxReport.bpl"; without it printing does nothing.
#pragma once

#include "classes/DataModule.h"
#include "rtl/SysUtils.h"

using rtl::String;

class TDM_OxReportAbs : public classes::TDataModule {
    OX_OBJECT(TDM_OxReportAbs, classes::TDataModule)
public:
    explicit TDM_OxReportAbs(classes::TComponent* AOwner = nullptr);

    // Prints Grid under the saved configuration NomeConfig with the title Titulo.
    // The base prints nothing.
    virtual void ImprimeGrid(classes::TComponent* Grid, const String& NomeConfig, const String& Titulo);
};

// The class the report object is made from: the one registered as
// "TDM_OxReportAbs" at start-up. A package that takes over replaces it.
extern const classes::TClassInfo* ClasseRelatorio;
// The current report object, owned by nobody.
extern TDM_OxReportAbs* RelatorioAtual;

// Loads "OxReport.bpl" when no "TDM_OxReport" is registered, then makes a new
// RelatorioAtual from ClasseRelatorio. A package that is missing or cannot be
// loaded raises classes::EPackageError (its text names the package), and
// RelatorioAtual stays as it was.
void PreparaRelatorio();
// What a grid's print command calls: PreparaRelatorio, then ImprimeGrid.
void ImprimeGridRelatorio(classes::TComponent* Grid, const String& NomeConfig, const String& Titulo);

// Start-up of the unit: registers TDM_OxReportAbs and takes ClasseRelatorio
// (once), and makes RelatorioAtual when there is none.
void InicializaDM_OxReportAbs();
// Frees RelatorioAtual.
void FinalizaDM_OxReportAbs();
