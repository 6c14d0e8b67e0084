// The formula-interpreter contract of the per-form scripts. The working
// interpreter and script classes come from the run-time package "OxCustom.bpl";
// the bodies here are empty.
#pragma once

#include "classes/Component.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <vector>

using rtl::String;

class ToxDadosFS;
class ToxFastScriptInterpretadorAbs;

using ToxNotifyEventFS = std::function<void(classes::TObject* Sender)>;
using ToxAdicionaFormulasFS = std::function<rtl::Variant(int pSistema)>;
using ToxAdicionaTabelasFS = std::function<void(ToxFastScriptInterpretadorAbs* Inter, const String& DM)>;
using ToxEventHelpVarFS = std::function<void(rtl::TStringList* pVarList)>;
using ToxConverteFormulaFS =
    std::function<void(const String& pNome, const String& pFormula, const String& pDM, const String& pVar)>;
using ToxCheckSyntaxFS = std::function<rtl::Variant(const String& aNome, const String& aFormulaSt, bool aShowMsg)>;
using ToxGetDadosFS = std::function<void(ToxDadosFS* Dados)>;

// The data handed to scripts; its owner fills it through OnGetDados.
class ToxDadosFS : public classes::TComponent {
    OX_OBJECT(ToxDadosFS, classes::TComponent)
public:
    explicit ToxDadosFS(classes::TComponent* AOwner = nullptr);

    int32_t Mes = 0;
    int32_t Ano = 0;
    int32_t Organizacao = 0;
    int32_t Filial = 0;
    int32_t Usuario = 0;
    String NomeUsuario;
    String ComputadorAplicacao;

    ToxGetDadosFS OnGetDados;
    // Asks the owner for the current values; nothing without a handler.
    void GetDados();
};

class TOxRemoteServer;

// A registered function's call handler: the object and method the script
// called and the call's parameters (the handler may write them back).
using TfsCallMethodEvent = std::function<rtl::Variant(classes::TObject* Instance, const String& ClassName,
                                                      const String& MethodName, std::vector<rtl::Variant>& Params)>;

// The script engine's script as the forms use it: its text, its compilation
// and what the form registers in it. The bodies do nothing; an engine replaces them.
class TfsScript {
public:
    virtual ~TfsScript() = default;
    rtl::TStringList Lines;
    // False with ErrorMsg and ErrorPos set when the text does not compile.
    virtual bool Compile() { return true; }
    virtual String ErrorMsg() const { return String(); }
    virtual String ErrorPos() const { return String(); }
    // The form and its components become script objects.
    virtual void AddForm(classes::TComponent* Form) { (void)Form; }
    virtual void AddMethod(const String& Syntax, TfsCallMethodEvent CallEvent, const String& Category) {
        (void)Syntax, (void)CallEvent, (void)Category;
    }
    virtual void AddConst(const String& Name, const String& Type, const rtl::Variant& Value) {
        (void)Name, (void)Type, (void)Value;
    }
    virtual void AddClass(const classes::TClassInfo* Class, const String& Ancestor) { (void)Class, (void)Ancestor; }
};

// The script object of a form. The bodies do nothing; the package that
// supplies the interpreter supplies the working class.
class ToxFastScriptAbs : public classes::TComponent {
    OX_OBJECT(ToxFastScriptAbs, classes::TComponent)
public:
    explicit ToxFastScriptAbs(classes::TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    // The server the script's datasets use; the form gives Rs_Orvex2000 when empty.
    TOxRemoteServer* RemoteServer = nullptr;
    // The engine's script; nullptr when there is none.
    virtual TfsScript* Script() { return nullptr; }
    // Loads a named script text.
    virtual void CarregaTexto(const String& Nome, const String& Texto) { (void)Nome, (void)Texto; }
    // Calls the script function Nome; Unassigned when it has none.
    virtual rtl::Variant ExecutaFuncao(const String& Nome, std::vector<rtl::Variant>& Params) {
        (void)Nome, (void)Params;
        return rtl::Variant();
    }
    // Set-up after creation.
    virtual void Prepara() {}
    // The form the script runs for.
    virtual void DefineForm(classes::TComponent* Form) { (void)Form; }
    // Appends the text of linked scripts.
    virtual void AdicionaVinculados(const String& Texto) { (void)Texto; }
    // Puts a starting text for the form into the script's lines.
    virtual void GeraScriptPadrao(classes::TComponent* Form) { (void)Form; }
};

class ToxFastScriptInterpretadorAbs : public classes::TComponent {
    OX_OBJECT(ToxFastScriptInterpretadorAbs, classes::TComponent)
public:
    explicit ToxFastScriptInterpretadorAbs(classes::TComponent* AOwner = nullptr);

    // Published: DadosAtual (written through SetDadosAtual) and Servidor.
    ToxDadosFS* DadosAtual() const { return FDadosAtual; }
    bool Servidor() const { return FServidor; }
    void SetServidor(bool Value) { FServidor = Value; }

    ToxAdicionaFormulasFS OnAdicionaFormulas;
    ToxAdicionaTabelasFS OnAdicionaTabelas;
    ToxNotifyEventFS OnSetaVariaveis;
    ToxNotifyEventFS OnBuscaVariaveis;
    ToxEventHelpVarFS OnBuscaHelpVar;
    ToxNotifyEventFS OnEditaFormulas;
    ToxConverteFormulaFS OnConverteFormula;
    ToxCheckSyntaxFS OnCheckSyntax;

    // The script object the base form gives, and the flag it sets to 1.
    ToxFastScriptAbs* Script = nullptr;
    int Flag = 0;

    // The operations an implementation replaces, in this order.
    // The base ignores the value.
    virtual void SetDadosAtual(ToxDadosFS* Value);
    // Opens the formula editor; True means Formula now holds the edited text.
    // The base answers True and leaves Formula as it is.
    virtual bool EditaFormula(classes::TObject* Sender, ToxDadosFS* Dados, const String& Nome, String& Formula,
                              bool Flag);
    virtual rtl::Variant VerificaSintaxe(const String& aNome, const String& aFormulaSt, bool aShowMsg);
    virtual void ExecutaFormula(classes::TObject* Sender, ToxDadosFS* Dados, const String& pNome,
                                const String& pFormula);
    virtual void ConverteFormula(classes::TObject* Sender, ToxDadosFS* Dados, const String& pNome,
                                 const String& pFormula, const String& pDM, const String& pVar);
    virtual void AdicionaTabela(classes::TObject* Sender, ToxDadosFS* Dados, const String& pNome, const String& pDM);
    virtual void SetaVariaveis();
    virtual void BuscaVariaveis();
    virtual void EditaFormulas();

protected:
    ToxDadosFS* FDadosAtual = nullptr;

private:
    bool FServidor = false;
};

// Classes registered as "ToxFastScriptAbs" (none in this program) and as
// "ToxFastScriptInterpretadorAbs", taken at start-up.
extern const classes::TClassInfo* ClasseScript;
extern const classes::TClassInfo* ClasseInterpretador;
// Name and text of the formula being edited.
extern String FormulaNome;
extern String FormulaTexto;
// The interpreter the plug-in works with: that of the form last activated or
// shown with a script, or of the form being edited.
extern ToxFastScriptInterpretadorAbs* InterpretadorAtual;
// True only while the interpreter's editor runs.
extern bool EditandoScript;

// Start-up of the unit: registers the interpreter and its published
// properties, then takes the two class references. Runs once.
void InicializaOxFastScriptAbs();
// Clears the formula's name and text.
void FinalizaOxFastScriptAbs();
