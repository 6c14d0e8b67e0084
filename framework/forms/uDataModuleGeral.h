// The framework's general data module "DM_Geral": the application server's
// remote servers, the working period, the logged user's identity, the client
// version and its check against the server, the script data, the general query
// dataset and the catalogue of datasets over the ERP's global tables
// (uDataModuleGeralCatalogo.h). One per process, made by
// InicializaDataModuleGeral before any window exists.
#pragma once

#include "classes/DataModule.h"
#include "framework/services/cOxClientDataSet.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxFastScriptAbs.h"
#include "framework/services/cOxFields.h"

#include <cstdint>
#include <map>
#include <memory>

// Posted to the main form after the module's creation.
inline constexpr unsigned WM_PERIODOALTERADO = 32778;

// What a period change reaches in the windows: the main form hears
// PeriodoAlterado; a module window (JanelaModulo true) also gets its year
// captions, AtualizaPeriodo and the click of its month item.
class IOxJanelaPeriodo {
public:
    virtual ~IOxJanelaPeriodo() = default;
    virtual void PeriodoAlterado() {}
    virtual bool JanelaModulo() const { return false; }
    // mi_ProxAno and mi_PrevAno captions.
    virtual void LegendasAno(const String& Proximo, const String& Anterior) { (void)Proximo, (void)Anterior; }
    virtual void AtualizaPeriodo() {}
    // Clicks the item at Posicao (0 = January) of the month menu.
    virtual void ClicaMes(int Posicao) { (void)Posicao; }
};

class TDM_Geral : public classes::TDataModule {
    OX_OBJECT(TDM_Geral, classes::TDataModule)
public:
    // Versions that never end the program, upper-case, as one text.
    static constexpr const char* VersoesIsentas = "DEBUG, TESTE, DEMO";
    // SistemaVersao that skips the version check.
    static constexpr int SistemaSemVersao = 343;
    // The word in the executable's upper-cased name that switches on the credit hint.
    static constexpr const char* MarcaExecutavel = "LUMEIRA";

    // Builds the servers, Cl_Query and the catalogue, then runs the creation
    // steps (no server is contacted).
    explicit TDM_Geral(classes::TComponent* AOwner = nullptr);
    ~TDM_Geral() override;

    TOxRemoteServer* Rs_Orvex2000 = nullptr;
    TOxRemoteServer* Rs_Usuario = nullptr;
    TOxRemoteServer* Rs_Crystal = nullptr;
    TOxClientDataSet* Cl_Query = nullptr;

    uint16_t Ano = 0, Mes = 0;
    rtl::TDateTime FimPeriodo = 0;
    int Usuario = 0;
    int UsuarioAuxiliar = 0;
    String NomeUsuario;
    String VersaoClient;
    int SistemaVersao = 0;
    int Sistema = 0;
    int SistemaFormulas = 0, SistemaFormulas2 = -1, SistemaFormulas3 = -1;
    String NomeFormPrincipal;
    String DiretorioExe;
    bool AvisaPeriodo = true;
    bool ExecutavelMarcado = false;
    ToxDadosFS* DadosScript = nullptr;

    void SetVersao(const String& Texto) { VersaoClient = Texto; }
    // Connects Rs_Orvex2000 when needed and checks the version; failures become
    // EOxError "Erro ao Conectar com o SERVIDOR DE APLICAÇÕES.\r" + message.
    void ConectaServidor();
    // Opcode 46 against VersaoClient; a mismatch shows EOxIncompativel, asks
    // the program to end with a non-zero status and raises the silent abort.
    void VerificaVersao();
    // Same value: nothing but FimPeriodo recomputed.
    void SetAno(uint16_t Valor);
    // 0 selects January; other values outside 1..12 raise EOxError and change nothing.
    void SetMes(uint16_t Valor);
    // Opcode 2: the next free code of a table.
    int ProximoCodigo(int Tabela);
    // Opcodes 16 and 54 after ConectaServidor.
    rtl::TDateTime DataHoraServidor();
    rtl::TDateTime DataLoginServidor();
    // Every TOxClientDataSet of every data module and form forgets its padrão.
    static void LimpaPadroes();
    // The level callbacks of TNiveis (opcodes 22, 23, 24): close the dataset and load the reply.
    void BuscaNivel1(classes::TObject* Sender, data::TClientDataSet* DataSet, int A, int B);
    void BuscaNivel2(classes::TObject* Sender, data::TClientDataSet* DataSet, const std::vector<rtl::Variant>& Valores);
    void BuscaNivel3(classes::TObject* Sender, data::TClientDataSet* DataSet, const std::vector<rtl::Variant>& Valores);
    // The script data's request handler.
    void PreencheDadosScript(ToxDadosFS* Dados);

    // ------------------------------------------------ per-form scripts
    // The cache of script rows (Cl_FormsCache_) is recreated empty; absent names
    // are asked again at every use, fetched rows stay until RemoveScriptCache.
    void RecriaFormsCache();
    // Whether a row named Nome is in the cache, fetching it (opcode 543) when missing.
    bool ExisteScript(const String& Nome);
    String GetScript(const String& Nome);
    String GetClasseScript(const String& Nome);
    bool ScriptAtivo(const String& Nome);
    bool TemScript(const String& Nome);
    void CarregaScriptsCache(const String& Nome);
    // Opcode 544: the text of the scripts linked to Nome.
    String GetScriptsVinculados(const String& Nome);
    void RemoveScriptCache(int Codigo);
    // Editing a row open only to some groups: raises unless the user's group is
    // among them. The row is the calling dataset's current one.
    void VerificaAcessoFormula(data::TDataSet* DataSet, int Codigo);
    // The padrão of the scripts' table (60) for the current period.
    int PadraoFormulas();

    // A catalogue dataset, data source or lookup by name (nullptr when absent).
    TOxClientDataSet* DataSet(const String& Nome) const;
    TOxDataSource* DataSource(const String& Nome) const;
    TOxCLookup* Lookup(const String& Nome) const;

private:
    void DM_GeralCreate(classes::TObject* Sender);
    void DM_GeralDestroy(classes::TObject* Sender);
    void CalculaFimPeriodo();
    void avisaJanelas(bool Ano);
    void carregaNivel(data::TClientDataSet* DataSet, std::vector<rtl::Variant> Pedido);

    std::unique_ptr<rtl::TStringList> auxiliar_;
};

// The process-wide module; nullptr before InicializaDataModuleGeral.
extern TDM_Geral* DM_Geral;

// The unit's start-up: creates the module (owned by ui::Application when there
// is one) and makes its Rs_Orvex2000 the default server. A second call does nothing.
void InicializaDataModuleGeral();
void FinalizaDataModuleGeral();
