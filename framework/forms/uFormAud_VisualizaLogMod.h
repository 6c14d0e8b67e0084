// The audit-log viewer of a data form's records: the occurrences of the
// records at the left, who changed them at the right, and below the changed
// fields of the selected occurrence grouped by table, key and operation, the
// values that differ in red. Shown modally by ExibeLogAuditoria, one at a time.
#pragma once

#include "framework/controls/cOxButton.h"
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

class QTreeWidget;

// The occurrence list: one node per record of its source (text OCO_DATA,
// key ADO_IN_OCORRENCIA); choosing a node moves the dataset there and a move
// of the dataset selects its node.
class TArvoreOcorrencias : public ui::TWinControl {
    OX_OBJECT(TArvoreOcorrencias, ui::TWinControl)
public:
    explicit TArvoreOcorrencias(classes::TComponent* AOwner = nullptr);
    ~TArvoreOcorrencias() override;
    void SetDataSource(data::TDataSource* Fonte);
    // Rebuilds every node from the dataset.
    void FullRefresh();
    QTreeWidget* Arvore();

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void PeerCreated() override { FullRefresh(); }

private:
    class Link;
    void selecionaAtual();
    std::unique_ptr<Link> link_;
    bool sincronizando_ = false;
};

// The log's table view: the visible columns, and rows grouped by the group
// columns in their order; every data cell asks OnGetContentStyle for its style.
class TVisaoLog : public ui::TWinControl {
    OX_OBJECT(TVisaoLog, ui::TWinControl)
public:
    struct Coluna {
        String Nome;   // the column's name ("Tv_Log" + field)
        String Campo;
        bool Visivel = true;
        int Grupo = -1;  // group index; -1: not grouped
    };
    explicit TVisaoLog(classes::TComponent* AOwner = nullptr);
    ~TVisaoLog() override;
    void SetDataSource(data::TDataSource* Fonte);
    std::vector<Coluna> Colunas;
    // The record's value of a column, by the column's name, as text.
    String Valor(int Linha, const String& NomeColuna) const;
    // Style of one data cell of the row Linha; nullptr keeps the view's own.
    std::function<TcxStyle*(TVisaoLog* Sender, int Linha, const Coluna& C)> OnGetContentStyle;
    // Told after the grouping changed.
    std::function<void(TVisaoLog* Sender)> OnGroupingChanged;
    int GroupingCount() const;
    // Groups a column (Indice >= 0) or ungroups it (-1).
    void SetGrupo(const String& NomeColuna, int Indice);
    // Every group open (closed); a rebuild keeps the last of the two.
    void FullExpand();
    void FullCollapse();
    void Reconstroi();
    QTreeWidget* Arvore();

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void PeerCreated() override { Reconstroi(); }

private:
    class Link;
    std::unique_ptr<Link> link_;
    std::vector<std::vector<String>> linhas_;  // the records' values, by column
    bool reconstruindo_ = false;
    bool expandido_ = false;  // the last FullExpand or FullCollapse, kept by a rebuild
};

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
    TArvoreOcorrencias* Tv_Ocorrencia;
    ui::TSplitter* Sp_Ocorrencias;
    ToxPanel* Pn_Direita;
    ToxGroupBox* Gb_Alterador;
    TOxDBText *Ed_Ocorrencia, *Ed_USUARIOOrvex, *Ed_Data, *Ed_MaqServidora, *Ed_MaqCliente, *Ed_Operacao, *Ed_Sistema,
        *Ed_UsuarioOracle, *Ed_UsuarioSO;
    TOxDBMemo* Mm_Observacao;
    TVisaoLog* Tv_Log;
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
    TcxStyle* Tv_LogStylesGetContentStyle(int Linha);

private:
    void criaComponentes();
    void atualizaNavegacao();
    class LinkNavegacao;
    std::unique_ptr<LinkNavegacao> navegacao_;
};

// The viewer being shown; nullptr otherwise.
extern TFormAud_VisualizaLogMod* FormAud_VisualizaLogMod;
