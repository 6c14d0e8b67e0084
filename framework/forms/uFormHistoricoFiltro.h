// The list of a compound filter's conditions, one readable line each, where
// the user undoes single lines or leaves compound mode.
#pragma once

#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxDBGrid.h"
#include "framework/controls/cOxStandard.h"
#include "framework/forms/uFormORVEX.h"
#include "framework/services/cOxClientDataSet.h"

// The form that owns the filter: its readable lines, one per condition and in
// the conditions' order, and the removal of conditions with their lines.
class IDonoFiltro {
public:
    virtual ~IDonoFiltro() = default;
    virtual QStringList LinhasHistorico() const = 0;
    // Removes the conditions and history lines at these indexes and reapplies the filter.
    virtual void RemoveCondicoes(const QStringList& Indices) = 0;
};

class TFormHistoricoFiltro : public TFormORVEX {
    OX_OBJECT(TFormHistoricoFiltro, TFormORVEX)
public:
    explicit TFormHistoricoFiltro(classes::TComponent* AOwner = nullptr);

    TOxClientDataSet* CL_Items_ = nullptr;
    data::TDataSource* Ds_Items = nullptr;
    TOxDBGrid* Gd_Items = nullptr;
    TOxBitBtn* Bo_Desfazer = nullptr;
    TOxBitBtn* Bo_Desativar = nullptr;
    TOxBitBtn* Bo_Fechar = nullptr;
    ToxListBox* Lb_Items = nullptr;
    IDonoFiltro* Dono = nullptr;
    // Set on showing; "&Desativar" toggles it: the caller leaves compound mode.
    bool Desativar = false;

    // The owner's lines into the list and the grid.
    void Carrega(IDonoFiltro* ADono);
    // Undoes the line at Indice; the dialog closes when none is left.
    void ApagaLinhaFiltro(int Indice);

protected:
    void FormShow(classes::TObject* Sender) override;
    // A title bar without the system menu and its buttons.
    QWidget* CreatePeer(QWidget* parentWidget) override;

private:
    void preencheItens();
};
