// What the services ask of the program's windows, without depending on them:
// the framework's start-up installs the windowed implementation; a process
// without windows keeps the plain one, which owns nothing, shows on stderr
// and has no window to notify.
#pragma once

#include "classes/Component.h"
#include "rtl/SysUtils.h"

#include <cstdint>

class IOxJanelas {
public:
    virtual ~IOxJanelas() = default;
    // The owner of the process-wide components (the application); nullptr
    // when there is none, and the caller frees what it made.
    virtual classes::TComponent* Aplicacao() = 0;
    // Shows an exception as the application shows it.
    virtual void MostraExcecao(const rtl::Exception& E) = 0;
    // A message with an OK button.
    virtual void MostraMensagem(const rtl::String& Texto) = 0;
    // Posts the message to the main window; false when there is none.
    virtual bool PostaJanelaPrincipal(unsigned Msg, intptr_t WParam, intptr_t LParam) = 0;
    // Posts (Posta) or sends the message, parameters 0, to the active window;
    // false when there is none.
    virtual bool AvisaJanelaAtiva(unsigned Msg, bool Posta) = 0;
    // Lets the windows handle what is pending.
    virtual void ProcessaMensagens() = 0;
    // Asks the application to end its message loop.
    virtual void Termina() = 0;
    // Shows the SQL wait cursor over every window and returns the cursor it
    // replaced, for RestauraCursor.
    virtual int MostraEsperaSQL() = 0;
    virtual void RestauraCursor(int Anterior) = 0;
    // Paints the active window's data controls as their fields' protection says.
    virtual void ReaplicaProtecao() = 0;
};

IOxJanelas& Janelas();
// Installing nullptr puts the plain one back.
void InstalaJanelas(IOxJanelas* Janelas);
