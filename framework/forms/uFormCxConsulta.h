// The lookups' search window: shows the candidate records a lookup hands it,
// narrows them as the operator types in the positioning edit (the dataset's
// WHERE is rebuilt from its base SQL), marks summary rows as synthetic and
// may bar them from being chosen. A record is chosen with "&Selecionar",
// Enter or a double click; the modal result is then OK.
#pragma once

#include "framework/controls/cDBBtn.h"
#include "framework/controls/cOxCxGrid.h"
#include "framework/controls/cOxCxGridViews.h"
#include "framework/controls/cOxLegenda.h"
#include "framework/forms/uFormPadrao.h"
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

class TFormCxConsulta : public TFormPadrao {
    OX_OBJECT(TFormCxConsulta, TFormPadrao)
public:
    explicit TFormCxConsulta(classes::TComponent* AOwner = nullptr);
    ~TFormCxConsulta() override;

    // ------------------------------------------------ components
    TOxCxGrid* Gd_Edicao = nullptr;
    TOxCxGridDBTableView* Gd_EdicaoTableView = nullptr;
    ui::TPanel* Panel3 = nullptr;
    ui::TEdit* Ed_Posiciona = nullptr;
    ui::TPanel* Pn_BaseLegenda = nullptr;
    TOxLegenda* Lg_Sintetico = nullptr;
    ui::TButton *Bo_Propriedades = nullptr, *Bo_Fechar = nullptr, *Sb_Editar = nullptr, *Bo_Atualizar = nullptr,
                *Bo_Imprimir = nullptr;
    ToxDBBtn *Bt_Primeiro = nullptr, *Bt_Anterior = nullptr, *Bt_Proximo = nullptr, *Bt_Ultimo = nullptr;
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
    // Information beeps given (the operator chose a barred synthetic row).
    int Avisos = 0;

    virtual void AtualizaBotaoSelecionar();
    void ProcessaTecla(uint16_t Tecla, ui::TShiftState Shift) override;
    void ExecutaAcaoTecla(uint8_t Acao) override;

    void Bo_PropriedadesClick(classes::TObject* Sender);
    void Bo_FecharClick(classes::TObject* Sender);
    void Sb_EditarClick(classes::TObject* Sender);
    void Bo_AtualizarClick(classes::TObject* Sender);
    void oxTimer1Timer(classes::TObject* Sender);
    void Tm_FocaPosicionamentoTimer(classes::TObject* Sender);
    void Ed_PosicionaChange(classes::TObject* Sender);
    void FormMouseWheelDown();
    void FormMouseWheelUp();
    void FormCloseQuery(classes::TObject* Sender, bool& CanClose);
    // The current record is a synthetic row the operator may not choose.
    bool SinteticoBarrado(data::TDataSet* DataSet) const;

protected:
    void FormCreate(classes::TObject* Sender) override;
    void FormShow(classes::TObject* Sender) override;
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action) override;

private:
    void roda(bool Abaixo);
};

// Makes the class known by name, so the module window creates its instance.
void RegistraFormCxConsulta();
