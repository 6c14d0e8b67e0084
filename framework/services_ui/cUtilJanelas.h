// cUtilJanelas: the services' routines that reach the program's windows (the
// forms and data modules on the screen, the painting of protected controls,
// the count of main windows) and the windowed side the services ask for
// through IOxJanelas.
#pragma once

#include "classes/Component.h"
#include "rtl/SysUtils.h"

namespace ui {
class TControl;
class TCustomForm;
class TForm;
class TFont;
}  // namespace ui
namespace classes {
class TDataModule;
}

// Installs the windows of the application (ui::Application, the screen, the
// dialog service) as the ones the services ask for.
void InstalaJanelasAplicacao();

// ---------------------------------------------------------------- forms

// Open forms and data modules, as the screen lists them; names compare exactly.
ui::TForm* ProcuraForm(const rtl::String& Nome);
classes::TDataModule* ProcuraDataModule(const rtl::String& Nome);
// The first open form of exactly that class (descendants do not count).
ui::TForm* ProcuraFormClasse(const classes::TClassInfo* Info);
ui::TFont* GetPropFont(const classes::TObject* Obj);

// One top-level window found: the form and its class name.
class TObjectHandle {
public:
    TObjectHandle(ui::TCustomForm* Handle, const rtl::String& NomeClasse) : Handle(Handle), NomeClasse(NomeClasse) {}
    ui::TCustomForm* Handle;
    rtl::String NomeClasse;
};

// The framework main windows ("TFORMPRINC" in the upper-cased class name)
// among this program's top-level forms.
int ContaJanelasPrincipais();

// ---------------------------------------------------------------- protection

void PintaControleProtegido(ui::TControl* Controle, bool Protegido, bool FonteLegivel);
void AplicaProtecaoControles(classes::TComponent* Componente);
