/*
 * Builds the filter page's grid and answers the maintenance base's grid questions through
 * VisaoGrid: the selected row count (0 without a view) and the source of the view's data
 * controller (nullptr without one).
 */
#include "uFormPadraoCxManutencao.h"

#include "framework/forms/uDataModuleStyles.h"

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

void TFormPadraoCxManutencao::FormCreate(classes::TObject* Sender) {
    TFormPadraoPrimManutencao::FormCreate(Sender);
    AplicaFolhaEstilo(Gd_FiltroTableView);
}

void TFormPadraoCxManutencao::AplicaFolhaEstilo(grid::TcxCustomGridView* Vista) {
    // With no style module there is no styling, and the view keeps its defaults.
    if (!DM_Styles) return;
    if (TcxGridTableViewStyleSheet* f = DM_Styles->FolhaEstilo(QStringLiteral("Windows Standard"))) f->Aplica(Vista);
}

void TFormPadraoCxManutencao::ExibeResultadoFiltro() {
    // Binding the filter source again and laying the grid out anew makes it read the filter's
    // current rows.
    Gd_FiltroTableView->DataController().SetDataSource(DataSourceFiltro);
    Gd_Filtro->LayoutChanged();
}

int TFormPadraoCxManutencao::GetQtdeSelecionados() { return VisaoGrid ? VisaoGrid->SelectedRecordCount() : 0; }

data::TDataSource* TFormPadraoCxManutencao::GetDataSourceGrid() {
    return VisaoGrid ? VisaoGrid->DataController().DataSource() : nullptr;
}
