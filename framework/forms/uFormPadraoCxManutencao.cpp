#include "uFormPadraoCxManutencao.h"

TFormPadraoCxManutencao::TFormPadraoCxManutencao(classes::TComponent* AOwner) : TFormPadraoPrimManutencao(AOwner) {
    Gd_Filtro = new TOxCxGrid(this);
    Gd_Filtro->SetName(QStringLiteral("Gd_Filtro"));
    Gd_Filtro->SetParent(Ts_Filtro);
    Gd_Filtro->SetAlign(ui::alClient);
    Gd_Filtro->OxOrderByEnabled = false;
    Gd_FiltroTableView = new TOxCxGridDBTableView(this);
    Gd_FiltroTableView->SetName(QStringLiteral("Gd_FiltroTableView"));
    Gd_FiltroTableView->MultiSelect = true;
    Gd_Filtro->AddView(Gd_FiltroTableView);
}

void TFormPadraoCxManutencao::ExibeResultadoFiltro() {
    Gd_FiltroTableView->DataController().SetDataSource(DataSourceFiltro);
    Gd_Filtro->LayoutChanged();
}

int TFormPadraoCxManutencao::GetQtdeSelecionados() { return VisaoGrid ? VisaoGrid->SelectedRecordCount() : 0; }

data::TDataSource* TFormPadraoCxManutencao::GetDataSourceGrid() {
    return VisaoGrid ? VisaoGrid->DataController().DataSource() : nullptr;
}
