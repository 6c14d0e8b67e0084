// The lookups' search window: shows the candidate records a lookup hands it,
// narrows them as the operator types in the positioning edit (the dataset's
// WHERE is rebuilt from its base SQL), marks summary rows as synthetic and
// may bar them from being chosen. A record is chosen with "&Selecionar",
// Enter or a double click; the modal result is then OK. It keeps the
// maintenance grid form's working grid, search bar and filter page.
#pragma once

#include "framework/controls/cOxLegenda.h"
#include "framework/forms/uFormPadraoCxGrid.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "ui/StdCtrls.h"

#include <functional>

// ---------------------------------------------------------------- the request
// Left by the lookup before the window is shown.
extern TOxClientDataSet* DataSetConsultaPedido;
extern String FieldSintetico;
extern String ValueSintetico;
extern bool SelecionaSintetico;
extern bool ExibirSintetico;
extern int FormEdicaoPedido;
extern bool AbreVazioPedido;
// The lookup's drawing handlers handed to the window (each may be unset).
using TDesenhaCelulaConsulta = std::function<void(grid::TcxCustomGridView* Sender, int RecordIndex,
                                                  grid::TcxGridColumn* Item, grid::TcxContentStyle& Style, bool& Done)>;
using TAntesDesenharCampoConsulta = std::function<void(grid::TcxCustomGridView* Sender, int RecordIndex,
                                                       grid::TcxGridColumn* Item, String& Text)>;
extern TDesenhaCelulaConsulta DesenhaCelulaPedido;
extern TAntesDesenharCampoConsulta AntesDesenharCampoPedido;

// The positioning condition for a field and the typed text. Aplica false:
// nothing is to change. W empty with Aplica true: the list goes back to the
// base SQL with no condition.
struct TCondicaoPosiciona {
    bool Aplica = false;
    String W;  // the condition
    String R;  // the column reference ordered by
};
TCondicaoPosiciona MontaCondicaoPosiciona(data::TField* Campo, const String& Texto);

// The local filter after showing (or hiding) the synthetic rows.
String FiltroSintetico(const String& Filtro, const String& Campo, const String& Valor, bool Exibir);

class TFormCxConsulta : public TFormPadraoCxGrid {
    OX_OBJECT(TFormCxConsulta, TFormPadraoCxGrid)
public:
    explicit TFormCxConsulta(classes::TComponent* AOwner = nullptr);
    ~TFormCxConsulta() override;

    // ------------------------------------------------ components
    ToxPanel* Panel3 = nullptr;
    ui::TEdit* Ed_Posiciona = nullptr;
    ToxPanel* Pn_BaseLegenda = nullptr;
    TOxLegenda* Lg_Sintetico = nullptr;
    TOxBitBtn *Sb_Editar = nullptr, *Bo_Atualizar = nullptr, *Bo_Imprimir = nullptr;
    TOxDataSource* Ds_Consulta = nullptr;
    ToxTimer* oxTimer1 = nullptr;
    ToxTimer* Tm_FocaPosicionamento = nullptr;

    // ------------------------------------------------ state
    TOxClientDataSet* DataSetConsulta = nullptr;
    String SQLBase;
    String TextoPosicionado;
    bool ProviderPedido = false;
    String ProviderOriginal;
    int FormEdicao = 0;
    int ContadorRoda = 0;
    bool FechaAoMostrar = true;
    // The field the working view was last sorted on, and its direction.
    String CampoOrdenado;
    bool Descendente = true;

    // ------------------------------------------------ overrides
    void ProcessaTecla(uint16_t Tecla, ui::TShiftState Shift) override;
    void ExecutaAcaoTecla(uint8_t Acao) override;
    // The search bar's field list is kept after a layout change.
    void LayoutGridAlterado() override {}
    virtual void AtualizaBotaoSelecionar();

    // ------------------------------------------------ handlers
    void Bo_PropriedadesClick(classes::TObject* Sender) override;
    void Bo_FecharClick(classes::TObject* Sender);
    void Sb_EditarClick(classes::TObject* Sender);
    void Bo_AtualizarClick(classes::TObject* Sender);
    void Bo_ImprimirClick(classes::TObject* Sender);
    void oxTimer1Timer(classes::TObject* Sender);
    void Tm_FocaPosicionamentoTimer(classes::TObject* Sender);
    void Ed_PosicionaChange(classes::TObject* Sender);
    void Pc_GridChange(classes::TObject* Sender);
    void Gd_EdicaoTableViewColumnHeaderClick(grid::TcxCustomGridView* Sender, grid::TcxGridColumn* Column);
    void Gd_EdicaoTableViewSortingChanged(grid::TcxCustomGridView* Sender);
    void Gd_EdicaoTableViewGroupingChanged(grid::TcxGridDataController* Sender);
    void Gd_FiltroTableViewColumnHeaderClick(grid::TcxCustomGridView* Sender, grid::TcxGridColumn* Column);
    void EstiloConteudo(grid::TcxCustomGridView* Sender, int RecordIndex, grid::TcxGridColumn* Item,
                        grid::TcxContentStyle& Style);
    void FormMouseWheelDown();
    void FormMouseWheelUp();
    void FormCloseQuery(classes::TObject* Sender, bool& CanClose);
    // The current record is a synthetic row the operator may not choose.
    bool SinteticoBarrado(data::TDataSet* DataSet) const;
    // The page "Filtro" is the active one.
    bool NoFiltro() const;

protected:
    void FormCreate(classes::TObject* Sender) override;
    void FormShow(classes::TObject* Sender) override;
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action) override;
    // The window's wheel notifications reach FormMouseWheelDown/Up.
    QWidget* CreatePeer(QWidget* parentWidget) override;

private:
    void roda(bool Abaixo);
};

// Makes the class known by name, so the module window creates its instance.
void RegistraFormCxConsulta();
