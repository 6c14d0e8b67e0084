// The maintenance window with the DevExpress-style grid of the filter page;
// it answers the grid questions of the maintenance base (selected rows, the
// working grid's source).
#pragma once

#include "framework/controls/cOxCxGrid.h"
#include "framework/controls/cOxCxGridViews.h"
#include "framework/forms/uFormPadraoPrimManutencao.h"

class TFormPadraoCxManutencao : public TFormPadraoPrimManutencao {
    OX_OBJECT(TFormPadraoCxManutencao, TFormPadraoPrimManutencao)
public:
    explicit TFormPadraoCxManutencao(classes::TComponent* AOwner = nullptr);

    TOxCxGrid* Gd_Filtro = nullptr;
    TOxCxGridDBTableView* Gd_FiltroTableView = nullptr;

    void ExibeResultadoFiltro() override;
    int GetQtdeSelecionados() override;
    data::TDataSource* GetDataSourceGrid() override;

protected:
    void FormCreate(classes::TObject* Sender) override;
    // Gives the view the grids' style sheet "Windows Standard" of the shared
    // style module (nothing when the module is not there).
    static void AplicaFolhaEstilo(grid::TcxCustomGridView* Vista);
};
