// The framework started as the program starts it: the application object
// first, then the framework's whole start-up (services, class registrations,
// message box, error dialog, data modules). Tests call this and register,
// install or create nothing that the start-up does. The start-up runs once
// per process, so the application object lives as long as the process.
#pragma once

#include "framework/forms/uInicializacaoForms.h"
#include "ui/Forms.h"

namespace teste {

inline void IniciaFrameworkComoPrograma() {
    ui::EnsureQtApplication();
    static ui::TApplication* aplicacao = ui::Application ? ui::Application : new ui::TApplication();
    (void)aplicacao;
    InicializaFrameworkForms();
}

}  // namespace teste
