// The framework's base form: every window that works with the application
// server derives from it. It inherits the opener's module, system and form
// number, shows the active company and working period in its caption bar,
// finds fields by their caption (Ctrl+F), answers the hot keys, offers the
// printer popup, opens the online help, asks the server for the window's
// information, holds the per-form script, and carries the hooks the module
// window, the maintenance forms and the grids override or call.
//
// Create a form with CriaForm<T>(Owner): construction builds the components,
// then the creation handler runs (FormCreate, which descendants extend by
// calling the base first) and the script loads. An exception on the way
// reaches the caller and the form is freed.
#pragma once

#include "cNiveis.h"
#include "framework/controls/cOxAdditional.h"
#include "framework/controls/cOxButton.h"
#include "framework/controls/cOxConfigGrid.h"
#include "framework/controls/cOxStandard.h"
#include "framework/forms/uFormOrvexPrim.h"
#include "framework/services_ui/cHelpOrvex.h"
#include "framework/services/cOxClientDataSet.h"

#include <map>
#include <memory>

class ToxFastScriptInterpretadorAbs;

// ------------------------------------------------------------ process-wide state

// Ctrl+F10: while True, activating a form writes each control's identity into its hint.
extern bool MostraInfoControles;
// Identity hints shown (the module window adds them); cleared at every form creation.
extern rtl::TStringList* ListaHintsInfo;
// Developer keys' procedures; nothing in the framework assigns them.
using TProcTeclaCtrlAltF5 = void (*)(ui::TForm* Form);
using TProcTeclaCtrlAltF8 = void (*)(std::vector<data::TDataSource*>* DataSources, int Auxiliar, ui::TForm* Form);
extern TProcTeclaCtrlAltF5 ProcTeclaCtrlAltF5;
extern TProcTeclaCtrlAltF8 ProcTeclaCtrlAltF8;
// Script switches: nothing loads a script unless UsaScripts is on; with
// ScriptsHabilitados off a form with a script row is told so; the Ctrl+F11
// editor needs EditorScriptHabilitado and the developer switch.
extern bool UsaScripts;
extern bool ScriptsHabilitados;
extern bool EditorScriptHabilitado;

// The month abbreviations of the caption's period, three letters each.
inline constexpr const char* MesesCaption = "JanFevMarAbrMaiJunJulAgoSetOutNovDez";
// Colours of the field search.
inline constexpr ui::TColor CorMarcaPesquisa = 0x00FFFF;     // every hit
inline constexpr ui::TColor CorAtualPesquisa = 4495863;      // the current hit
inline constexpr ui::TColor CorContadorPesquisa = 16640452;
inline constexpr ui::TColor CorSemResultado = 11319547;
// The module window's request to open a form: it checks the user's right and
// prepares the opener values. The module window implements it.
class IVerificaPermissaoForm {
public:
    virtual ~IVerificaPermissaoForm() = default;
    virtual void VerificaPermissaoForm(ui::TForm* Form, QWidget* Janela, int FormID) = 0;
};

class TFormORVEX : public TFormORVEXPrim, public IJanelaAjuda, public IGradeLayoutAlterado {
    OX_OBJECT(TFormORVEX, TFormORVEXPrim)
public:
    explicit TFormORVEX(classes::TComponent* AOwner = nullptr);
    ~TFormORVEX() override;

    // Runs the creation handler, then loads the script while CarregaScriptAoCriar is set.
    virtual void AfterConstruction();

    // ------------------------------------------------ components
    ToxMinMax* MinMax = nullptr;
    ToxPanel* Pn_BasePesquisa = nullptr;
    ToxEdit* Ed_Pesq_Campo = nullptr;
    ToxEdit* Ed_Qtdd = nullptr;
    ToxPanel* Pn_BaseBotoesPesquisa = nullptr;
    TOxSpeedButton* Bt_Pesq_Anterior = nullptr;
    TOxSpeedButton* Bt_Pesq_Proximo = nullptr;
    TOxSpeedButton* Bt_FechaPesquisa = nullptr;
    TOxStaticText* Lb_Qtdd = nullptr;
    ToxPopupMenu* oxPopupImpressao = nullptr;
    TOxClientDataSet* CL_CampoEncontrado_ = nullptr;
    TOxClientDataSet* CL_HerancaDoCampoEncontrado_ = nullptr;

    // ------------------------------------------------ fields
    ToxFastScriptAbs* Script = nullptr;
    ToxFastScriptInterpretadorAbs* Interpretador = nullptr;
    String NomeScript;
    bool CarregaScriptAoCriar = true;
    bool ScriptSuspenso = false;
    bool ModoDesenho = false;
    // Printer address by printer name, refilled whenever the printer popup opens.
    std::map<String, String> Impressoras;
    std::unique_ptr<TNiveis> Niveis;
    ToxMSOfficeCaption* BarraTitulo = nullptr;

    // Published events; the base fires OnFormShow and OnFormDestroy, on a form with a script.
    std::function<void(classes::TObject*, ui::TCloseAction&)> OnFormClose;
    ui::TNotifyEvent OnFormCreate, OnFormDestroy, OnFormHide, OnFormShow;

    // ------------------------------------------------ hooks (in this order)
    bool VerificaSintaxeScript(String& Posicao) override;
    void AbreFormID(ui::TForm* Form, QWidget* Janela, int FormID) override;
    // Whether "<Nome>.BPL" exists beside the executable.
    bool ExisteBPL(const String& Nome) override;
    // Every key typed in a child control, with its shift state.
    virtual void ProcessaTecla(uint16_t Tecla, ui::TShiftState Shift);
    // Action keys of child controls: 1 Enter, 2 Ctrl+Enter, 3 Esc, 5 Ctrl+Insert, 6 Ctrl+Delete.
    virtual void ExecutaAcaoTecla(uint8_t Acao);
    // Ctrl+F: shows the field-search strip (descendants that have one).
    virtual void ExibeCampoPesquisa();
    // The modal result of the first open form of that class, else of a new one
    // owned by Owner; 0 when none could be had.
    virtual int ExecutaFormModal(classes::TComponent* Owner, const classes::TClassInfo* Classe);
    // Asks the main form to open form FormID for this form: a module window
    // checks the right first; any other main form opens it through AbreFormID.
    virtual void ExecutaFormID(int FormID);
    virtual void AtualizaOrganizacao();
    // A printer chosen in the printer popup: its name and its address.
    virtual void ImpressoraSelecionada(const String& Legenda, const String& Impressora);
    virtual void ExecutaRelatorio(classes::TComponent* Sender, QChar pOutput, const String& pNomeRPT,
                                  const String& pNomeDevice, const String& pParametros, const String& pModuloStr,
                                  bool pMostraMensagem, int pRelInCodigo, const String& pNomeMnu, int pVersaoGerador);
    virtual void AposCriarPorScript();
    virtual void AtivaModoDesenho();
    // A saved grid layout changed the columns of one of this form's grids.
    void LayoutGridAlterado() override;
    virtual void AdicionaFuncoesScript(ToxFastScriptAbs* Script);
    virtual void AdicionaFuncoesScriptCustom(ToxFastScriptAbs* Script);
    virtual std::vector<data::TDataSource*>* GetDataSources();
    virtual int GetDadosAuxiliares();
    // The window's information record from the server (opcode 508): element 0
    // the title, element 2 the system name. Server errors propagate.
    void GetInformacoesJanela(rtl::Variant& Informacoes) override;

    // ------------------------------------------------ operations
    // Rebuilds the caption bar; only when Forcar is set or this is the active form.
    void AtualizaCaption(data::TDataSet* DataSet, bool Forcar);
    // The text the caption shows for the period: "[company - Mmm/yyyy]" or "[company]".
    String TextoPeriodo() const;
    void FocaCampoEncontrado();
    void ExecutaEventoScript(const String& Nome, rtl::Variant& Resultado);
    void ExecutaListagem(ui::TForm* Form, const String& NomeRelatorio, int Sistema, const String& Titulo);
    void ExibeAjudaTela();
    void ExibeHistoricoAlteracoes();
    // NomeScript (or Name), upper-cased and trimmed.
    String GetNomeForm() const;

    // Field search.
    void PesquisaCampo();
    // 0 next, 1 previous, 2 first, 3 first on page 0; nothing without hits.
    void NavegaCampoEncontrado(int Modo);
    void FechaPesquisa();
    // The counter under the strip ("n de m", "0 de 0" or empty).
    String TextoContador() const { return Lb_Qtdd->Caption(); }

    // Scripts.
    void CarregaScript();
    void CarregaScriptForms();
    void CriaScript();
    rtl::Variant ExecutaFuncaoScript(classes::TObject* Instance, const String& ClassName, const String& MethodName,
                                     std::vector<rtl::Variant>& Params);

    // IJanelaAjuda
    String TextoEmpresaAjuda() const override { return BarraTitulo->CompanyText.Caption; }
    int SistemaAjuda() const override { return Sistema; }

protected:
    // Creation, activation, showing, closing and destruction handlers.
    virtual void FormCreate(classes::TObject* Sender);
    virtual void FormActivate(classes::TObject* Sender);
    virtual void FormShow(classes::TObject* Sender);
    virtual void FormClose(classes::TObject* Sender, ui::TCloseAction& Action);
    virtual void FormDestroy(classes::TObject* Sender);
    // The platform's help request; true when answered here.
    virtual bool FormHelp(int Comando, int Dados);
    virtual void FormKeyDown(classes::TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
    virtual void FormKeyUp(classes::TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
    virtual void FormKeyPress(classes::TObject* Sender, QChar& Key);
    // A key typed in a child control; true when handled here.
    virtual bool ChildKey(uint16_t Key, ui::TShiftState Shift);
    virtual void Ed_Pesq_CampoChange(classes::TObject* Sender);
    void oxPopupImpressaoPopup(classes::TObject* Sender);

    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

    // Marks (or clears) the identity hints of every control.
    void AtualizaHintsInfo(bool Remove);
    // Labels and check boxes back to their parent's colour.
    void RestauraCores();
    // The strip slides between these tops, one pixel and 10 ms per step.
    void DeslizaPesquisa(int De, int Ate);
    // Empties the search box; a hidden strip slides in at the right edge; the box takes the focus.
    void MostraPesquisa();
    void AtualizaContador();
    // The control that has the keyboard focus in this form, or nullptr.
    ui::TWinControl* ControleAtivo() const;
    void FocaProximoControle();
    void editaScript();
    void descartaScript();
    // Runs a load; false from Carga stops it. Failures are shown and leave no script.
    void carregaComo(const std::function<bool()>& Carga);
    void carregaTexto(const String& Nome, const String& Texto);

private:
    bool destruido_ = false;
};

// A form of class T owned by Owner, created as the framework creates its forms.
template <class T>
T* CriaForm(classes::TComponent* Owner) {
    auto* f = new T(Owner);
    try {
        f->AfterConstruction();
    } catch (...) {
        delete f;
        throw;
    }
    return f;
}

// The unit's start-up and shutdown: the identity hint list.
void InicializaFormORVEX();
void FinalizaFormORVEX();
