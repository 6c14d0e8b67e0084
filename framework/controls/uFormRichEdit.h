// The floating format bar of the rich edit, and the format row it shares
// with the rich-text editor's tool bar.
#pragma once

#include "framework/controls/cOxButton.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

class ToxCustomRichEdit;

// Bold, italic and underline toggles, three alignment buttons, the size and
// font boxes, acting on the selection of a rich edit.
class TLinhaFormatoRich {
public:
    TOxSpeedButton *Sb_Negrito = nullptr, *Sb_Italico = nullptr, *Sb_Sub = nullptr;
    TOxSpeedButton *Sb_AlEsquerda = nullptr, *Sb_AlCentro = nullptr, *Sb_AlDireita = nullptr;
    ui::TComboBox *Cb_FontSize = nullptr, *Cb_Fonte = nullptr;

    // Creates the controls, owned by owner, on parent from (x, y).
    void Monta(classes::TComponent* owner, ui::TWinControl* parent, int x, int y);
    // The edit acted on (nullptr: the controls do nothing).
    std::function<ToxCustomRichEdit*()> Edit;
    // The floating bar gives the focus back to the edit and refreshes it after each change.
    bool DevolveFoco = false;
    // The font box takes the screen's fonts, sorted.
    void ListaFontes();
    // Boxes and buttons show the selection's font, size, style and alignment.
    void AcompanhaSelecao();

private:
    void estilo(TOxSpeedButton* b);
    void alinhamento(TOxSpeedButton* b);
    void depois();
};

class TRichFloatBar : public ui::TForm {
    OX_OBJECT(TRichFloatBar, ui::TForm)
public:
    explicit TRichFloatBar(classes::TComponent* AOwner = nullptr);
    ~TRichFloatBar() override;

    ui::TPanel* Panel1 = nullptr;
    TLinhaFormatoRich Linha;

    // The rich edit the bar serves (set by whoever shows it).
    ToxCustomRichEdit* RichEdit() const { return edit_; }
    void SetRichEdit(ToxCustomRichEdit* e);
    // The font box lists the screen's fonts and the boxes show the selection.
    void Ativa();
    void AcompanhaSelecao() { Linha.AcompanhaSelecao(); }

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void Notification(classes::TComponent* c, classes::TOperation op) override;

private:
    ToxCustomRichEdit* edit_ = nullptr;
};

// Frees a component once the event loop is back, unless something freed it first.
void LiberaDepois(classes::TComponent* c);
