// The main window of an ERP module: its menu, ribbon and tool bar, the
// working-period selectors, and the logged user's rights per screen
// component. At every opening of a form and whenever the logged user changes
// it reads the rights of the user's profile for the module's system
// (OXGLO.GLO_COMP_NIVELACESSO) and hides tab sheets, controls, menu items,
// actions and bar items, sets the access bits of the framework datasets and
// refuses the forms the user may not open. The first module window creates
// the shared query form, the progress window and the hint controller; they
// go with it. The server hears when the module opens (68) and closes (50).
#pragma once

#include "framework/forms/uFormORVEX.h"
#include "ui/ActnList.h"
#include "ui/Bars.h"
#include "ui/Menus.h"

class TOxDataSource;
class TFormMensagem;

class TFormModulo : public TFormORVEX, public IVerificaPermissaoForm {
    OX_OBJECT(TFormModulo, TFormORVEX)
public:
    // The message of a refused form.
    static constexpr const char* MensagemNaoAutorizado =
        "ATENÇÃO !!! Usuário NÃO Autorizado a executar este Cadastro/Processo.";

    explicit TFormModulo(classes::TComponent* AOwner = nullptr);
    ~TFormModulo() override;

    // ------------------------------------------------ components
    ui::TdxBarManager* OxBarManagerModulo = nullptr;
    ui::TdxRibbon* OxRibbonModulo = nullptr;
    ui::TdxRibbonTab* OxRibbonModuloTab = nullptr;
    ui::TActionList* OxActionListModulo = nullptr;
    ui::TMainMenu* Mn_Modulo = nullptr;
    ToxDock97* Dk_Top = nullptr;
    ToxToolBar97* Tb_Top = nullptr;
    TOxSpeedButton* Bo_Mes = nullptr;
    TOxSpeedButton* Bo_Ano = nullptr;
    TOxSpeedButton* Bo_Relatorios = nullptr;
    TOxSpeedButton* Sb_Cursors = nullptr;
    TOxSpeedButton* Bo_Recortar = nullptr;
    TOxSpeedButton* Bo_Copiar = nullptr;
    TOxSpeedButton* Bo_Colar = nullptr;
    ui::TPopupMenu* Pm_Meses = nullptr;
    ui::TPopupMenu* Pm_Anos = nullptr;
    ui::TPopupMenu* Pm_Rels = nullptr;
    ui::TMenuItem* mi_ProxAno = nullptr;
    ui::TMenuItem* mi_PrevAno = nullptr;
    ui::TMenuItem* mi_Cancelar = nullptr;
    ToxListBox* Lb_OpenFiles = nullptr;
    TOxClientDataSet* CL_Comp_Usuario_ = nullptr;
    TOxDataSource* Ds_Comp_Usuario_ = nullptr;

    // ------------------------------------------------ fields
    int SistemaModulo = 0;    // SIS_IN_CODIGO, set by the concrete module window
    int CodigoModulo = 0;     // the module's number in the open/close notices
    String ParametroModulo;
    int UltimoUsuario = 0;    // user whose rights AtualizaOrganizacao applied last

    // ------------------------------------------------ hooks (in this order)
    // Applies the rights of the user now in DM_Geral when the user changed:
    // lifts every right, reloads, applies them again.
    void AtualizaOrganizacao() override;
    virtual void SetParametroModulo(const String& Texto);
    // Loads the rights unless the dataset is open and its key is unchanged.
    virtual void CarregaPermissoes();
    // Refuses FormID ("FM" row not visible) with EOxError; otherwise sets the
    // opener values the next form inherits. FormIDChamador is set either way.
    void VerificaPermissaoForm(ui::TForm* Form, QWidget* Janela, int FormID) override;
    virtual void FechaModulo(int Usuario);
    void AtualizaPeriodo() override {}

    // ------------------------------------------------ operations
    // Aplica false lifts (every named component shown); true hides what the
    // user may not see. The rights' filter is gone afterwards, also on errors.
    void AplicaPermissoesForm(ui::TForm* Form, bool Aplica);
    // Access bits of the data modules' datasets named by "CL" rows (15 when lifting).
    void AplicaPermissoesDataSets(bool Aplica);

    // IOxJanelaPeriodo
    bool JanelaModulo() const override { return true; }
    void LegendasAno(const String& Proximo, const String& Anterior) override;
    void ClicaMes(int Posicao) override;

    // The published help-topics handler.
    void TopicosAjuda(classes::TObject* Sender);

protected:
    void FormCreate(classes::TObject* Sender) override;
    // Module windows skip the base form's activation.
    void FormActivate(classes::TObject*) override {}
    void FormShow(classes::TObject* Sender) override;
    void FormClose(classes::TObject* Sender, ui::TCloseAction& Action) override;
    virtual void FormCloseQuery(classes::TObject* Sender, bool& CanClose);
    void Notification(classes::TComponent* AComponent, classes::TOperation Operation) override;

    void MesClick(classes::TObject* Sender);
    void AnoClick(classes::TObject* Sender);
    void MostraHint(classes::TObject* Sender, String& HintStr, bool& CanShow, ui::THintInfo& HintInfo);

private:
    // Each open base form of this module's system.
    template <class F>
    void paraCadaFormDoSistema(F&& f);
    // Walks the rights rows under Filtro, always leaving the dataset unfiltered.
    template <class F>
    void percorre(const String& Filtro, F&& f);
    bool mantemPermissoes_ = false;  // lifting: keep the rows loaded now
};

// The shared windows and the hint controller of the module windows; nullptr
// until the first module window makes them, and again once their owner goes.
// The query form is made by class name ("TFormCxConsulta") when that class is registered.
extern ui::TForm* FormCxConsultaGlobal;
extern TOxHint* HintGlobal;

// Registers TFormModulo by class name; the framework's start-up calls it.
void RegistraFormModulo();
