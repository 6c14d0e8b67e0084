// The audit-log viewer of a data form's records: the occurrences of the
// records at the left, who changed them at the right, and below the changed
// fields of the selected occurrence grouped by table, key and operation, the
// values that differ in red. Shown modally by ExibeLogAuditoria, one at a time.
#pragma once

#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxCxGrid.h"
#include "framework/controls/cOxCxGridViews.h"
#include "framework/controls/cOxDBGrid.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/controls/cOxStandard.h"
#include "framework/forms/uDataModuleStyles.h"
#include "framework/forms/uFormORVEX.h"
#include "framework/services/cOxClientDataSet.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

#include <memory>
#include <vector>

class TFormAud_VisualizaLogMod : public TFormORVEX {
    OX_OBJECT(TFormAud_VisualizaLogMod, TFormORVEX)
public:
    static constexpr int ContextoAjuda = 347008;

    // Opens the process's record; raises EOxError "Não foi possível localizar
    // o processo " + the code when there is none.
    TFormAud_VisualizaLogMod(classes::TComponent* AOwner, int Processo);
    ~TFormAud_VisualizaLogMod() override;

    int Processo = 0;

    ToxPanel* Pn_CabecalhoProcesso;
    ui::TImage* Im_Cabecalho;
    ToxLabel* Lb_Titulo;
    ToxLabel* Lb_NomeEdicao;
    TOxSpeedButton* Bt_Help;
    ToxGroupBox* Gb_Ocorrencias;
    TOxDBGrid* Tv_Ocorrencia;  // the occurrences, one OCO_DATA per row
    ui::TSplitter* Sp_Ocorrencias;
    ToxPanel* Pn_Direita;
    ToxGroupBox* Gb_Alterador;
    TOxDBText *Ed_Ocorrencia, *Ed_USUARIOOrvex, *Ed_Data, *Ed_MaqServidora, *Ed_MaqCliente, *Ed_Operacao, *Ed_Sistema,
        *Ed_UsuarioOracle, *Ed_UsuarioSO;
    TOxDBMemo* Mm_Observacao;
    TOxCxGrid* Gd_Log;
    TOxCxGridDBTableView* Tv_Log;
    TOxDBGrid* Gd_CorrigeAction;
    ToxPanel* Pn_Rodape;
    ui::TShape* Sh_Legenda;
    ToxLabel* Lb_Legenda;
    TOxBitBtn* Bo_FechaFiltro;
    TOxSpeedButton *Bt_CloseNodes, *Bt_ExpandNodes, *Bt_Primeiro, *Bt_Anterior, *Bt_Proximo, *Bt_Ultimo;
    ToxCheckBox* Cb_SomenteDiferencas;

    // The record filter of a data form's datasets (master first): rows of
    // "OWNER.TABLE" and the record's key condition; Null when there is none.
    static rtl::Variant MontaFiltroAuditoria(const std::vector<TOxClientDataSet*>& DataSets);
    // The first process (in the server's order) whose tables hold a filter row's table.
    static int LocalizaProcessoAuditoria(const rtl::Variant& Filtro);
    // Shows the log of the filter's records modally; the viewer is freed after.
    static void ExibeLogAuditoria(const rtl::Variant& Filtro);

    void Bt_CloseNodesClick(classes::TObject* Sender);
    void Bt_ExpandNodesClick(classes::TObject* Sender);
    void Bt_HelpClick(classes::TObject* Sender);
    void Cb_SomenteDiferencasClick(classes::TObject* Sender);
    // The base form's handling first.
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action) override;
    void FormKeyDown(classes::TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;
    void Tv_LogDataControllerGroupingChanged(classes::TObject* Sender);
    // The style of a data cell of the log's record RecordIndex.
    TcxStyle* Tv_LogStylesGetContentStyle(int RecordIndex);

private:
    void criaComponentes();
    void atualizaNavegacao();
    class LinkNavegacao;
    std::unique_ptr<LinkNavegacao> navegacao_;
    class LinkLog;
    std::unique_ptr<LinkLog> log_;
};

// The viewer being shown; nullptr otherwise.
extern TFormAud_VisualizaLogMod* FormAud_VisualizaLogMod;
