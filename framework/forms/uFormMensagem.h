// The modeless progress window: two lines of text, a progress bar with its
// percentage, and Esc asking whether to cancel. One shared instance.
#pragma once

#include "framework/controls/cOxStandard.h"
#include "framework/services/cUtil.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/MsgCtrls.h"
#include "ui/StdCtrls.h"

class TFormMensagem : public ui::TForm {
    OX_OBJECT(TFormMensagem, ui::TForm)
public:
    explicit TFormMensagem(classes::TComponent* AOwner = nullptr);

    ui::TPanel* Mensagem;
    ui::TImage* Im_Orvex;
    ui::TLabel* Lb_Linha1;
    ui::TLabel* Lb_Linha2;
    ui::TProgressBar* PB;
    ToxPanel* Pn_Percent;

    rtl::String Linha1, Linha2;  // empty while hidden
    int Maximo = 0;              // 0 or less: no bar
    int Posicao = 0;
    bool Cancelado = false;      // the user asked to cancel; the caller reads it

    // Each does nothing for an unchanged value, so loops may call them every step.
    void SetLinha1(const rtl::String& Texto);  // also empties the second line
    void SetLinha2(const rtl::String& Texto);
    void SetMaximo(int Valor);
    // Shows the percentage and lets pending events (Esc among them) run.
    void SetPosicao(int Valor);

    void FormShow(classes::TObject* Sender);
    void FormHide(classes::TObject* Sender);
    void FormKeyUp(classes::TObject* Sender, int& Key, ui::TShiftState Shift);

    // Hiding runs FormHide and takes the window off the screen.
    void SetVisible(bool v) override;

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;

private:
    void repintaJa();
    int teclaPressionada_ = 0;
};

// Created by the first module window; nullptr until then.
extern TFormMensagem* FormMensagemGlobal;
