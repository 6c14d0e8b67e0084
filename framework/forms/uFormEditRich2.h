// The small word processor on one field of a dataset: a data-aware rich edit
// with menus, a format and file tool bar, a ruler, a status bar with the time
// and the lock keys, find and replace, open, save and print.
#pragma once

#include "framework/controls/cDBRichEdit.h"
#include "framework/controls/cOxStandard.h"
#include "framework/controls/uFormRichEdit.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/FindDialogs.h"
#include "ui/Forms.h"
#include "ui/Menus.h"

namespace data {
class TDataSource;
class TField;
}  // namespace data

class TFormEditRich : public ui::TForm {
    OX_OBJECT(TFormEditRich, ui::TForm)
public:
    explicit TFormEditRich(classes::TComponent* AOwner = nullptr);
    ~TFormEditRich() override;

    ToxDBRichEdit* oxDBRichEdit = nullptr;
    ui::TPanel* Pn_BaseToolBar = nullptr;
    TLinhaFormatoRich Formato;  // Sb_Negrito ... Cb_Fonte of the tool bar
    TOxSpeedButton *Sb_New = nullptr, *Sb_Open = nullptr, *Sb_Save = nullptr, *Sb_Print = nullptr,
                   *Sb_Config = nullptr, *Sb_Find = nullptr, *Sb_Replace = nullptr, *Sb_Fonts = nullptr,
                   *Sb_Cut = nullptr, *Sb_Copy = nullptr, *Sb_Paste = nullptr;
    ui::TPaintBox* PaintBox1 = nullptr;
    ui::TStatusBar* StatusBar = nullptr;
    ToxPanel *Pn_Bottom = nullptr, *Pn_BotaoFechar = nullptr;
    TOxSpeedButton* Bo_Fechar = nullptr;
    ui::TMainMenu* MainMenu1 = nullptr;
    ui::TMenuItem *mi_Arquivo = nullptr, *mi_Novo = nullptr, *mi_Abrir = nullptr, *mi_SalvarComo = nullptr,
                  *mi_Config = nullptr, *mi_Print = nullptr, *mi_Sair = nullptr;
    ui::TMenuItem *mi_Editar = nullptr, *mi_Cut = nullptr, *mi_Copy = nullptr, *mi_Paste = nullptr,
                  *mi_Excluir = nullptr;
    ui::TMenuItem *mi_Exibir = nullptr, *mi_ToolBar = nullptr, *mi_Status = nullptr, *mi_Regua = nullptr;
    ui::TMenuItem *mi_Formatar = nullptr, *mi_Fonts = nullptr, *mi_Mem = nullptr;
    ui::TMenuItem *mi_Pesquisar = nullptr, *mi_Find = nullptr, *mi_Replace = nullptr;
    ui::TOpenDialog* OpenDialog1 = nullptr;
    ui::TSaveDialog* SaveDialog1 = nullptr;
    ui::TFontDialog* FontDialog1 = nullptr;
    ui::TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;
    ui::TFindDialog* FindDialog1 = nullptr;
    ui::TReplaceDialog* ReplaceDialog1 = nullptr;
    ui::TTimer *Timer1 = nullptr, *TimerDataHora = nullptr;
    // The open dialog's history of files.
    QStringList HistoricoArquivos;

    // Asks to save changes ("Deseja Salvar as Alterações???"), then closes (hidden, kept for reuse).
    void Fechar();
    void Novo();
    void Abrir();
    void SalvarComo();
    void Imprimir();
    void ConfiguraImpressora();
    void Fontes();
    void Localizar();
    void Substituir();
    // The find dialog's "Localizar Próxima": selects the next occurrence, or leaves an empty selection.
    void AchaTexto(ui::TFindDialog* Dialogo);
    // The replace dialog's "Substituir" and "Substituir Todas".
    void TrocaTexto();
    // "&Editar" opening: cut and copy with a selection, paste with text on the clipboard.
    void AbreMenuEditar();
    // The status panels: lock keys (every 100 ms), date and time (every second).
    void AtualizaTravas();
    void AtualizaDataHora();
    // Paints the ruler on the paint box.
    void DesenhaRegua(QPainter& Painter, int PixelsPorPolegada);

protected:
    // The menu items' shortcuts work while the window is active.
    void PeerCreated() override;

private:
    void montaMenus();
    void montaBarra();
    void dicaAplicacao(classes::TObject* Sender);
    ui::TNotifyEvent dicaAnterior_;
    bool selecionandoMenu_ = false;
};

// Shows the editor on that field (reusing the open one), modeless, above Owner when it is a form.
void ExibeEditorRich(classes::TComponent* Owner, data::TDataSource* Fonte, data::TField* Campo);
