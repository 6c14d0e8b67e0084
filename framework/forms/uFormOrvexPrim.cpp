/*
 * Gives the root form's hooks neutral defaults: the checks report true, most hooks do nothing, and
 * messages are handed on to a framework main form.
 */
#include "framework/forms/uFormOrvexPrim.h"

TFormORVEXPrim::TFormORVEXPrim(classes::TComponent* AOwner) : ui::TForm(AOwner) {}

bool TFormORVEXPrim::VerificaSintaxeScript(String&) { return true; }

void TFormORVEXPrim::AbreFormID(ui::TForm*, QWidget*, int) {}

bool TFormORVEXPrim::ExisteBPL(const String&) { return true; }

void TFormORVEXPrim::ModuloFechado(ui::TForm*) {}

void TFormORVEXPrim::AdicionaFuncoesModulo(ToxFastScriptAbs*) {}

int TFormORVEXPrim::RepassaMensagemPrincipal(const String& Texto) {
    auto* principal = ui::Application ? dynamic_cast<TFormORVEXPrim*>(ui::Application->MainForm()) : nullptr;
    // 0 when there is no application, the main form is not a framework form, or it is this form.
    // The last case stops the main form from calling itself.
    if (!principal || principal == this) return 0;
    return principal->RepassaMensagemPrincipal(Texto);
}
