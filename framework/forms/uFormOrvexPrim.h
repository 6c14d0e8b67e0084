// The root of the framework's forms: the window identity every form carries
// (module, system, form number, its own title) and the first hooks, which the
// main window and the module window override.
#pragma once

#include "framework/forms/uDataModuleGeral.h"
#include "ui/Forms.h"

class ToxFastScriptAbs;

class TFormORVEXPrim : public ui::TForm, public IOxJanelaPeriodo {
    OX_OBJECT(TFormORVEXPrim, ui::TForm)
public:
    explicit TFormORVEXPrim(classes::TComponent* AOwner = nullptr);

    // The window's own title (module windows and forms without a dataset show it).
    String TituloJanela;
    // Module name, system code (SIS_IN_CODIGO) and form number, copied from
    // the opener values at creation.
    String Modulo;
    int Sistema = 0;
    int FormID = 0;

    // Hooks, in this order.
    // Checks the script text under edit; Posicao gets the error position. True here.
    virtual bool VerificaSintaxeScript(String& Posicao);
    // The working year or month changed (the general data module calls it on the main form).
    void PeriodoAlterado() override {}
    // Opens the ERP form FormID on behalf of Form; the hosting main window implements it.
    virtual void AbreFormID(ui::TForm* Form, QWidget* Janela, int FormID);
    // Whether the package Nome exists. True here.
    virtual bool ExisteBPL(const String& Nome);
    // A module window closed (called on the main form).
    virtual void ModuloFechado(ui::TForm* Form);
    // A module form's functions for another form's script.
    virtual void AdicionaFuncoesModulo(ToxFastScriptAbs* Script);
    // Hands the text to the main form when it is another framework form; 0 otherwise.
    virtual int RepassaMensagemPrincipal(const String& Texto);
};
