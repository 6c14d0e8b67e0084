// The record-maintenance window: a data form with the working grid on the
// page "Tabela", the button bar (insert, delete, edit, refresh, close, zoom,
// listing), the search bar of the tool bar, an optional zoom panel under the
// grid and the insert/edit/delete keys. Concrete windows bind their own edit
// dialog to Bo_PropriedadesClick and Bo_AdicionarClick.
#pragma once

#include "framework/controls/cDBBtn.h"
#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxDataControls.h"
#include "framework/forms/cPanelExpert.h"
#include "framework/forms/uFormPadrao.h"
#include "ui/ExtCtrls.h"

namespace grid {
class TcxCustomGridView;
}

class TFormPadraoPrimManutencao : public TFormPadrao {
    OX_OBJECT(TFormPadraoPrimManutencao, TFormPadrao)
public:
    explicit TFormPadraoPrimManutencao(classes::TComponent* AOwner = nullptr);

    // ------------------------------------------------ search bar
    ToxPanel* Pn_Combo = nullptr;
    ui::TLabel* Lb_Procurar = nullptr;
    TOxDBComboBox *Cb_Procurar = nullptr, *Cb_Tipo = nullptr;
    ToxEdit *Ed_Procurar = nullptr, *Ed_ProcurarNum = nullptr;
    TOxDBNumEdit* Ed_ProcurarFloat = nullptr;
    TOxDBDateEdit* Ed_ProcurarDate = nullptr;
    TOxBitBtn* Sb_Procurar = nullptr;
    // ------------------------------------------------ pages and zoom
    ToxExtPageControl* Pc_Grid = nullptr;
    ui::TTabSheet *Ts_Grid = nullptr, *Ts_Filtro = nullptr;
    ui::TSplitter* SplitterZoom = nullptr;
    ToxPanel* Pn_Zoom = nullptr;
    ToxPanel* Pn_BaseTreeView = nullptr;
    // ------------------------------------------------ button bar
    Tc_PanelExpert* Pn_BaseBotoes = nullptr;
    ToxPanel *Pn_BaseBotoesAux = nullptr, *Pn_BaseBotoesLeft = nullptr;
    TOxBitBtn *Bo_Refresh = nullptr, *Bo_Adicionar = nullptr, *Bo_Remover = nullptr, *Bo_Propriedades = nullptr,
              *Bo_Fechar = nullptr, *Sb_Zoom = nullptr, *Bo_Listagem = nullptr, *Bo_Importacao = nullptr;
    ToxDBBtn *Bo_First = nullptr, *Bo_Prev = nullptr, *Bo_Next = nullptr, *Bo_Last = nullptr;
    ui::TMenuItem *miAtualizar = nullptr, *mi_Atualizar = nullptr;
    TOxDataSource* Ds_Manutencao = nullptr;

    // The working grid's view (not owned); nullptr in forms without a grid.
    grid::TcxCustomGridView* VisaoGrid = nullptr;

    // ------------------------------------------------ virtual operations (in slot order)
    virtual void ExibeResultadoFiltro() = 0;
    virtual int GetQtdeSelecionados() = 0;
    virtual data::TDataSource* GetDataSourceGrid() = 0;
    virtual void AtualizaProgresso(int Posicao, bool NoMaximo);
    virtual void CarregaCamposProcurar(data::TDataSet* DataSet);

    // ------------------------------------------------ overrides
    void ExecutaAcaoTecla(uint8_t Acao) override;
    void LayoutGridAlterado() override;
    void RegistraDataSources(const std::vector<data::TDataSource*>& Fontes) override;
    void AbreDataSet(data::TDataSource* Fonte) override;

    // ------------------------------------------------ handlers
    virtual void Bo_AdicionarClick(classes::TObject* Sender);
    virtual void Bo_PropriedadesClick(classes::TObject* Sender);
    virtual void Bo_RemoverClick(classes::TObject* Sender);
    void mi_AtualizarClick(classes::TObject* Sender);
    void Bo_FecharClick(classes::TObject* Sender);
    void Sb_ZoomClick(classes::TObject* Sender);
    void Pn_ZoomEnter(classes::TObject* Sender);
    void Pn_ZoomExit(classes::TObject* Sender);
    void Bo_ListagemClick(classes::TObject* Sender);
    void Cb_ProcurarChange(classes::TObject* Sender);
    void Ed_ProcurarKeyPress(classes::TObject* Sender, QChar& Key);

    // The nine search conditions; their index is the condition code.
    static const QStringList& Condicoes();
    // The working dataset (the registered master's).
    data::TDataSet* DataSetTrabalho() const;

protected:
    void FormCreate(classes::TObject* Sender) override;
    void FormShow(classes::TObject* Sender) override;
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action) override;
    // Deletes the selected rows of the working grid; True when it went through.
    virtual bool ExcluiSelecionados();

private:
    bool botaoAtivo(const TOxBitBtn* b) const;
    void fechaZoom();
    void reabre(data::TDataSet* ds);
};
