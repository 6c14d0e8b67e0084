// The frame above a filter panel that keeps named sets of the values typed
// into the panel's controls, per user, in the configuration document
// "FILTRO_" + NomeConfiguracao. The set "Último Filtro" holds the last search.
#pragma once

#include "framework/controls/cOxButton.h"
#include "framework/services/XMLCursor.h"
#include "ui/ComCtrls.h"
#include "ui/Frames.h"

class TSalvaFiltros : public ui::TFrame {
    OX_OBJECT(TSalvaFiltros, ui::TFrame)
public:
    // Builds the frame's controls; NomeConfiguracao starts as the owner's name.
    explicit TSalvaFiltros(classes::TComponent* AOwner = nullptr);
    ~TSalvaFiltros() override;

    ui::TComboBox* Cb_Filtros;
    TOxSpeedButton* Bo_NovoFiltro;
    TOxSpeedButton* Bo_ExcluiFiltro;
    TOxSpeedButton* Bo_LimpaFiltro;
    TOxSpeedButton* Bo_SalvaConfig;

    IXMLCursor Documento;    // the root element
    IXMLCursor Filtros;      // the FILTRO elements being walked
    IXMLCursor FiltroAtual;  // the FILTRO element being written
    ui::TWinControl* Painel = nullptr;  // not owned
    bool FiltroAlterado = false;
    String NomeConfiguracao;
    String NomePadrao;

    // The owner's order: NomeConfiguracao (optional), the panel's controls,
    // Inicia, and SalvaUltimoFiltro when the user confirms the panel.
    void Inicia(ui::TWinControl* APainel);
    // Reads the user's document and lists its sets; unreadable content is ignored.
    void CarregaLista();
    // Fills the panel from the set chosen in Cb_Filtros (nothing when it has none).
    void CarregaFiltro();
    // Replaces the chosen set by the panel's values; only while FiltroAlterado.
    void GravaFiltroAtual();
    // Writes the whole document to the user's configuration entry.
    void GravaDocumento();
    void SalvaUltimoFiltro();
    void LimpaControles(ui::TWinControl* Controle);
    void GravaValoresControles(ui::TWinControl* Controle);
    void LeValoresControles(ui::TWinControl* Controle);

    void Bo_NovoFiltroClick(classes::TObject* Sender);
    void Bo_ExcluiFiltroClick(classes::TObject* Sender);
    void Bo_LimpaFiltroClick(classes::TObject* Sender);
    void Bo_SalvaConfigClick(classes::TObject* Sender);
    void Cb_FiltrosSelect(classes::TObject* Sender);

private:
    String nomeEntrada() const;
    // Every FILTRO element under FILTROS, walked by Filtros from its first.
    void selecionaFiltros();
    void excluiFiltros(const String& Titulo);
};
