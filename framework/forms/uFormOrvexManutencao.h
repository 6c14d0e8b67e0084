// The base of the framework's modal edit dialogs: a page control with the
// page "Geral" for the subclass's editors, the OK/Cancela pair, an optional
// Fechar button, Enter moving to the next field, Ctrl+Enter confirming, and a
// status bar whose popup gives the window information and help.
#pragma once

#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxStandard.h"
#include "framework/forms/uFormORVEX.h"
#include "ui/ComCtrls.h"
#include "ui/Menus.h"

class TFormOrvexManutencao : public TFormORVEX {
    OX_OBJECT(TFormOrvexManutencao, TFormORVEX)
public:
    explicit TFormOrvexManutencao(classes::TComponent* AOwner = nullptr);

    ToxPanel* Pn_ToolBarEdicao = nullptr;
    ToxPanel* Pn_Base = nullptr;
    ui::TPageControl* PageControl1 = nullptr;
    ui::TTabSheet* Ts_Geral = nullptr;
    ToxPanel* Pn_ToolBar = nullptr;
    ToxPanel* Pn_BaseBotoesAux = nullptr;
    TOxBitBtn* Bo_OK = nullptr;
    TOxBitBtn* Bo_Cancela = nullptr;
    ToxPanel* Pn_Base_Fechar = nullptr;
    TOxBitBtn* Bo_Fechar = nullptr;
    ToxPanel* Pn_SpaceBottom = nullptr;
    ui::TStatusBar* StatusBar1 = nullptr;
    ToxPopupMenu* Mn_FormInform = nullptr;
    ui::TMenuItem* mi_InformacoesJanela = nullptr;
    ui::TMenuItem* mi_AjudaProcesso = nullptr;
    ui::TMenuItem* mi_AjudaTela = nullptr;
    ui::TMenuItem* mi_HistoricoModificacoes = nullptr;

    void ExibeCampoPesquisa() override;

    virtual void Bo_OKClick(classes::TObject* Sender);
    virtual void Bo_CancelaClick(classes::TObject* Sender);
    // Writes the active editor's value, then closes leaving the modal result at none.
    virtual void Bo_FecharClick(classes::TObject* Sender);
    // The window's name, number, title, class and system, from the server.
    void mi_InformacoesJanelaClick(classes::TObject* Sender);

protected:
    void FormCreate(classes::TObject* Sender) override;
    void FormShow(classes::TObject* Sender) override;
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action) override;
    void FormKeyDown(classes::TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;
    void FormKeyPress(classes::TObject* Sender, QChar& Key) override;

private:
    bool popupLigado_ = false;
};
