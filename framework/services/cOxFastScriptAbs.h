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

// The script object's contract; its operations come with the per-form scripts.
class ToxFastScriptAbs : public classes::TComponent {
    OX_OBJECT(ToxFastScriptAbs, classes::TComponent)
public:
    explicit ToxFastScriptAbs(classes::TComponent* AOwner = nullptr) : TComponent(AOwner) {}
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

// Start-up of the unit: registers the interpreter and its published
// properties, then takes the two class references. Runs once.
void InicializaOxFastScriptAbs();
// Clears the formula's name and text.
void FinalizaOxFastScriptAbs();
