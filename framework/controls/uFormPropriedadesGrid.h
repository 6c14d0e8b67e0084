// The saved-layout dialogs of a grid, in the logged user's group: the list
// ("Propriedades do Grid": insert, edit, delete, and the default chosen at
// closing) and the editor of one entry ("Edição de Campos da Grid": title and
// visible columns, with the real grid moved in as a live preview).
#pragma once

#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxConfigGrid.h"
#include "grid/cxGrid.h"
#include "ui/Forms.h"
#include "ui/MoreStdCtrls.h"

#include "data/DBClient.h"

class TOxDBGrid;

class TFormPropriedadesGrid : public ui::TForm {
    OX_OBJECT(TFormPropriedadesGrid, ui::TForm)
public:
    // Fills the list from the user's directory; Grid is the TOxCxGrid or TOxDBGrid configured.
    TFormPropriedadesGrid(classes::TComponent* AOwner, ui::TWinControl* Grid, data::TDataSource* FonteDados,
                          const String& NomeGrid);
    ~TFormPropriedadesGrid() override;

    data::TDataSource* FonteDados = nullptr;
    String NomeGrid;
    ui::TWinControl* Grid = nullptr;
    bool ListaVazia = false;  // the list was empty when "Fechar" closed it

    ui::TPanel* Pn_ListaConfig;
    grid::TcxGrid* Gd_ListaConfig;
    grid::TcxGridDBTableView* Tv_ListaConfig;
    ui::TPanel* Pn_BotoesConfig;
    TOxSpeedButton* Bt_InsereConfig;
    TOxSpeedButton* Bt_EditaConfig;
    TOxSpeedButton* Bt_ExcluiConfig;
    ui::TPanel* FlowPanel2;
    TOxSpeedButton* Bt_Fechar;
    data::TClientDataSet* CL_Config_;
    data::TDataSource* Ds_Config_;

    void Bt_InsereConfigClick(classes::TObject* Sender = nullptr);
    void Bt_EditaConfigClick(classes::TObject* Sender = nullptr);
    void Tv_ListaConfigDblClick(classes::TObject* Sender = nullptr) { Bt_EditaConfigClick(Sender); }
    void Bt_ExcluiConfigClick(classes::TObject* Sender = nullptr);
    void Bt_FecharClick(classes::TObject* Sender = nullptr);
    void CL_Config_AfterDelete(data::TDataSet* DataSet);
    void HabilitaDesabilitaBtnEditaExcluir();
    void CarregaListaConfiguracoes();
    // The listed entries in row order and the focused row's index.
    QList<TEntradaGrid> Entradas(int* Focada = nullptr) const;
};

class TFormPropriedadesGridEd : public ui::TForm {
    OX_OBJECT(TFormPropriedadesGridEd, ui::TForm)
public:
    // Entrada nullptr inserts; otherwise the entry being altered.
    TFormPropriedadesGridEd(TFormPropriedadesGrid* AOwner, ui::TWinControl* Grid, const String& NomeGrid,
                            rtl::TStream* Entrada, data::TDataSource* FonteDados);
    ~TFormPropriedadesGridEd() override;

    data::TClientDataSet* Configuracoes = nullptr;
    data::TDataSource* FonteDados = nullptr;
    String Modo;  // "I" insert, "A" alter
    String NomeGrid;
    grid::TcxGrid* GridCx = nullptr;
    TOxDBGrid* GridLista = nullptr;
    ui::TWinControl* PaiOriginal = nullptr;

    ui::TPanel* Pn_TituloConfigGrid;
    ui::TLabel* Lb_Titulo;
    ui::TEdit* Ed_Titulo;
    ui::TGroupBox* Gb_Colunas;
    grid::TcxGrid* Gd_SelecaoColunas;
    grid::TcxGridDBTableView* Tv_SelecaoColunas;
    ui::TGroupBox* Gb_ConfigTemp;
    ui::TPanel* Pn_Rodape;
    ui::TCheckBox* Cb_MarcaTodos;
    TOxSpeedButton* Bt_Ok;
    TOxSpeedButton* Bt_Cancelar;
    data::TClientDataSet* CL_Colunas_;
    data::TDataSource* Ds_Colunas_;

    void FormShow(classes::TObject* Sender = nullptr);
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action);
    void Bt_OkClick(classes::TObject* Sender = nullptr);
    void Bt_CancelarClick(classes::TObject* Sender = nullptr);
    void Cb_MarcaTodosClick(classes::TObject* Sender = nullptr);
    void Tv_SelecaoColunasCOL_BO_VISIVELPropertiesEditValueChanged(classes::TObject* /*Sender*/ = nullptr) {
        AplicaColunas();
    }
    static bool ColunaDisponivelParaConfiguracao(data::TField* Field);
    void CarregaColunas();
    void AplicaColunas();
    String ProximoNomeConfiguracao();

private:
    // The grid the preview moved, of either family.
    ui::TWinControl* gradeMovida() const;
    bool fechando_ = false;
};
