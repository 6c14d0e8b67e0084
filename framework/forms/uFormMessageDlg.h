// The framework's modal message box: message, icon and caption by kind, a row
// of buttons chosen by the caller, an optional help context, and a mode in
// which only its buttons close it.
#pragma once

#include "framework/services/cUtil.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

#include <functional>

// The message posted to the main form for a help request on the box.
constexpr unsigned WM_AJUDACONTEXTO = 0x8023;

class TFormMessageDlg : public ui::TForm {
    OX_OBJECT(TFormMessageDlg, ui::TForm)
public:
    explicit TFormMessageDlg(classes::TComponent* AOwner = nullptr);

    // Window options, applied to the window when it is made.
    bool BotaoAjuda = false;      // the caption's help button
    bool Fechavel = true;         // false: the close command is greyed and refused
    bool SempreVisivel = false;   // stays on top of other windows

    // A help request (F1 or the caption's help button): posts WM_AJUDACONTEXTO
    // with the help context to the main form; the platform's help is not called.
    void FormHelp();
    // Swallows Alt+F4.
    void FormKeyDown(classes::TObject* Sender, int& Key, ui::TShiftState Shift);

    // The buttons in their row order, and the ones Enter and Esc press.
    std::vector<ui::TButton*> Botoes() const;
    ui::TButton* BotaoPadrao() const;
    ui::TButton* BotaoCancelar() const;

protected:
    friend int ExibeMessageDlg(const rtl::String&, uint8_t, const TBotoesMsg&, int, int, int, bool);
    QWidget* CreatePeer(QWidget* parentWidget) override;
    // Enter presses the focused button, else the default one; Esc the cancel one.
    bool DialogKey(int key, ui::TShiftState shift) override;

private:
    // In row order; they were made in tab order, which is the window's focus chain.
    std::vector<ui::TButton*> botoes_;
};

// The system icon of a kind (0 warning, 1 error, 2 information, 3 question),
// 32 x 32: the style's own when it has one, else drawn.
QImage IconeDoTipo(int tipo);

// Builds, shows modally and frees a TFormMessageDlg; returns the pressed
// button's result, or 2 when the window was closed. A kind or a button kind
// outside the tables raises EOxError.
int ExibeMessageDlg(const rtl::String& Msg, uint8_t Tipo, const TBotoesMsg& Botoes, int HelpCtx,
                    int LarguraBotao, int IndiceFoco, bool Fechavel);

// Makes MensagemDlg show through ExibeMessageDlg; the program calls it at start-up.
void InstalaMensagemDlg();
