/*
 * Builds the editing grid of the working dataset on the "Tabela" page and links it to the
 * maintenance base. The constructor makes a multi-select table view, FormCreate hands it over as
 * VisaoGrid, and RegistraDataSources opens the master and binds the view to it.
 */
#include "uFormPadraoCxGrid.h"

TFormPadraoCxGrid::TFormPadraoCxGrid(classes::TComponent* AOwner) : TFormPadraoCxManutencao(AOwner) {
    Gd_Edicao = new TOxCxGrid(this);
    Gd_Edicao->SetName(QStringLiteral("Gd_Edicao"));
    Gd_Edicao->SetParent(Ts_Grid);
    Gd_Edicao->SetAlign(ui::alClient);
    Gd_Edicao->OxOrderByEnabled = false;
    Gd_EdicaoTableView = new TOxCxGridDBTableView(this);
    Gd_EdicaoTableView->SetName(QStringLiteral("Gd_EdicaoTableView"));
    Gd_EdicaoTableView->MultiSelect = true;
    Gd_Edicao->AddView(Gd_EdicaoTableView);
}

void TFormPadraoCxGrid::FormCreate(classes::TObject* Sender) {
    // Set before the base FormCreate runs, so the base's grid questions already reach this view; a
    // subclass may change PermiteTotalizador before it registers its sources.
    VisaoGrid = Gd_EdicaoTableView;
    PermiteTotalizador = false;
    TFormPadraoCxManutencao::FormCreate(Sender);
    AplicaFolhaEstilo(Gd_EdicaoTableView);
}

void TFormPadraoCxGrid::FormShow(classes::TObject* Sender) {
    TFormPadraoCxManutencao::FormShow(Sender);
    if (!Pc_Grid->ActivePage() && Pc_Grid->PageCount() > 0) Pc_Grid->SetActivePageIndex(0);
    if (Ts_Grid->TabVisible && Gd_Edicao->CanFocus()) Gd_Edicao->SetFocus();
}

void TFormPadraoCxGrid::RegistraDataSources(const std::vector<data::TDataSource*>& Fontes) {
    TFormPadraoCxManutencao::RegistraDataSources(Fontes);
    data::TDataSource* mestre = GetDataSourceMestre();
    AbreDataSet(mestre);
    grid::TcxGridDataController& dc = Gd_EdicaoTableView->DataController();
    // The mode first: binding in full mode would load every record.
    dc.SetGridMode(!PermiteTotalizador);
    // A source bound earlier is kept.
    if (!dc.DataSource()) dc.SetDataSource(mestre);
}
