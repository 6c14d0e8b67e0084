// The maintenance window with the DevExpress-style grid of its working
// dataset on the page "Tabela".
#pragma once

#include "framework/forms/uFormPadraoCxManutencao.h"

class TFormPadraoCxGrid : public TFormPadraoCxManutencao {
    OX_OBJECT(TFormPadraoCxGrid, TFormPadraoCxManutencao)
public:
    explicit TFormPadraoCxGrid(classes::TComponent* AOwner = nullptr);

    TOxCxGrid* Gd_Edicao = nullptr;
    TOxCxGridDBTableView* Gd_EdicaoTableView = nullptr;
    // False: the grid loads only the visible rows; True: every row, for totals.
    bool PermiteTotalizador = false;

    void RegistraDataSources(const std::vector<data::TDataSource*>& Fontes) override;

protected:
    void FormCreate(classes::TObject* Sender) override;
    void FormShow(classes::TObject* Sender) override;
};
