// The base form's per-form script: loading from the cache of the general data
// module, creation through the interpreter contract, events, the functions a
// script may call, the syntax check and the Ctrl+F11 editor.
#include "framework/forms/uFormORVEX.h"

#include "classes/Packages.h"
#include "framework/services/cDbUtil.h"
#include "framework/services/cOxDataAccess.h"
#include "framework/services/cOxFastScriptAbs.h"
#include "framework/services/cOxLoadBalance.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/cUtilProcessos.h"
#include "ui/Dialogs.h"
#include "ui/Screen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

using rtl::Variant;
using namespace ui;

namespace {

// The name CriaScript gives the script component. The loaders look the form up by this name, so a
// form that already owns a script reuses it instead of getting a second one.
const char* const NomeComponenteScript = "OXFASTSCRIPT";

// True only when a load-balance object exists and reports itself connected. Both loaders return
// early otherwise.
bool conectado() { return OxLoadBalance() && OxLoadBalance()->Connected; }

// What a script function hands a form it opens: the opener values of the
// calling form, its caption rebuilt, the name it was asked by.
void preparaOpener(const TFormORVEX* chamador) {
    // The module and system of the calling form go into the opener globals here. criaForm calls
    // this before CreateComponent, so the new form sees them while it is built.
    ModuloChamador = chamador->Modulo;
    SistemaChamador = chamador->Sistema;
}

// Gives the i-th parameter as a string, or an empty string when the index is past the end or the
// value is null or empty. For example, with two parameters, param(p, 4) gives "" instead of
// reading past the vector.
String param(const std::vector<Variant>& p, size_t i) {
    return i < p.size() && !p[i].IsNull() && !p[i].IsEmpty() ? p[i].AsString() : String();
}

// Objects travel through the script engine as their address in an integer.
Variant objeto(classes::TObject* o) { return Variant(static_cast<int64_t>(reinterpret_cast<intptr_t>(o))); }
// Reverses objeto: a null or empty Variant gives nullptr, and any other value is read as a 64-bit
// integer and turned back into an address.
classes::TObject* deObjeto(const Variant& v) {
    return v.IsNull() || v.IsEmpty() ? nullptr : reinterpret_cast<classes::TObject*>(static_cast<intptr_t>(v.AsInt64()));
}

// Searches the screen's open forms and returns the first whose Name equals Nome exactly, or
// nullptr. Callers pass a trimmed, upper-cased name, so only a Name spelled that way matches.
TCustomForm* formAberto(const String& Nome) {
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Name() == Nome) return Screen->Forms(i);
    return nullptr;
}

}  // namespace

// The key for the form's script is NomeScript when set, else the component name, trimmed and
// upper-cased. For example, a form named "FormClientes" with no NomeScript gives "FORMCLIENTES".
String TFormORVEX::GetNomeForm() const { return AllTrim(NomeScript.isEmpty() ? Name() : NomeScript).toUpper(); }

void TFormORVEX::CriaScript() {
    // Both registered classes are needed. Without either one, the form simply gets no script.
    if (!ClasseScript || !ClasseInterpretador) return;
    auto* inter = dynamic_cast<ToxFastScriptInterpretadorAbs*>(
        classes::CreateComponent(QString::fromLatin1(ClasseInterpretador->Name), this));
    auto* script = dynamic_cast<ToxFastScriptAbs*>(classes::CreateComponent(QString::fromLatin1(ClasseScript->Name), this));
    // If either component is not of the expected type, both are deleted so no half-pair stays
    // owned by the form. Deleting nullptr does nothing.
    if (!inter || !script) {
        delete inter;
        delete script;
        return;
    }
    // Both members are assigned before Prepara and the function setup run, so a later exception
    // caught in carregaComo can still free the pair through descartaScript.
    Interpretador = inter;
    Script = script;
    inter->Script = script;
    inter->Flag = 1;
    if (DM_Geral) inter->SetDadosAtual(DM_Geral->DadosScript);
    script->SetName(QString::fromLatin1(NomeComponenteScript));
    script->Prepara();
    AdicionaFuncoesScript(script);
    // The data module's remote server is used only when the script has none after Prepara.
    if (!script->RemoteServer && DM_Geral) script->RemoteServer = DM_Geral->Rs_Orvex2000;
    script->DefineForm(this);
}

// Runs one loader step under a single error policy. Carga returns false to stop quietly and true
// to go on. An rtl or std exception discards the half-made script and shows the form key with the
// message, so no such exception leaves this method.
void TFormORVEX::carregaComo(const std::function<bool()>& Carga) {
    const String chave = GetNomeForm();
    try {
        if (!Carga()) return;
        // Without a script of its own the form is known to the script of the data module's owner.
        if (!Script)
            if (auto* dono = dynamic_cast<TFormORVEX*>(DM_Geral->Owner()); dono && dono->Script && dono->Script->Script())
                dono->Script->Script()->AddForm(this);
    } catch (const rtl::Exception& e) {
        descartaScript();
        ShowMessage(QStringLiteral("ATENÇÃO: Erro executando Script %1 \r%2").arg(chave, e.Message));
    } catch (const std::exception& e) {
        descartaScript();
        ShowMessage(QStringLiteral("ATENÇÃO: Erro executando Script %1 \r%2").arg(chave, QString::fromUtf8(e.what())));
    }
}

// Loads the text under Nome, then runs the script's OnFormCreate at once and throws its result
// away. Script must not be null; both callers check this first.
void TFormORVEX::carregaTexto(const String& Nome, const String& Texto) {
    Script->CarregaTexto(Nome, Texto);
    Variant r;
    ExecutaEventoScript(QStringLiteral("OnFormCreate"), r);
}

// A load that failed half-way leaves the form without a script.
void TFormORVEX::descartaScript() {
    // The current-interpreter pointer is cleared only when it points at this form's interpreter,
    // so it does not dangle after the delete below.
    if (InterpretadorAtual && InterpretadorAtual == Interpretador) InterpretadorAtual = nullptr;
    delete Script;
    delete Interpretador;
    // Nulling both members makes ExecutaEventoScript and the loaders treat the form as having no
    // script.
    Script = nullptr;
    Interpretador = nullptr;
}

// Loads the script from the general data module's cache. There is no script for the key: true, and
// the form stays without one. Scripts are disabled: a message and false. The script is inactive:
// false. A component with the fixed name already exists: it is reused with no text loaded.
// Otherwise one is created and, when text exists, loaded, and OnFormCreate runs.
void TFormORVEX::CarregaScript() {
    if (!UsaScripts || !conectado() || !DM_Geral) return;
    carregaComo([this] {
        const String chave = GetNomeForm();
        // Set before any test, so it is true even when no script exists or loading stops.
        CarregaScriptAoCriar = true;
        if (!DM_Geral->ExisteScript(chave)) return true;
        if (!ScriptsHabilitados) {
            ShowMessage(QStringLiteral("ATENÇÃO: Execução de Scripts DESABILITADA !!!"));
            return false;
        }
        if (!DM_Geral->ScriptAtivo(chave)) return false;
        Script = dynamic_cast<ToxFastScriptAbs*>(FindComponent(QString::fromLatin1(NomeComponenteScript)));
        if (Script) return true;
        CriaScript();
        if (Script && DM_Geral->TemScript(chave)) carregaTexto(chave, DM_Geral->GetScript(chave));
        return true;
    });
}

// Follows the same steps as CarregaScript, but reads the forms dataset row whose FOR_ST_NOME
// equals the key. Unlike CarregaScript, a script already found by name still gets the row's text,
// and a blank formula leaves the script without text.
void TFormORVEX::CarregaScriptForms() {
    if (!UsaScripts || !conectado() || !DM_Geral) return;
    TOxClientDataSet* forms = DM_Geral->DataSet(QStringLiteral("CL_Forms_"));
    try {
        if (!forms->Active()) forms->Open();
    } catch (...) {
        CarregaScriptAoCriar = false;
        return;
    }
    carregaComo([this, forms] {
        // A missing row is not an error: the step returns true and the form stays without a
        // script.
        if (!forms->Locate(QStringLiteral("FOR_ST_NOME"), Variant(GetNomeForm()))) return true;
        if (!ScriptsHabilitados) {
            ShowMessage(QStringLiteral("ATENÇÃO: Execução de Scripts DESABILITADA !!!"));
            return false;
        }
        data::TField* status = forms->FindField(QStringLiteral("FOR_CH_STATUS"));
        // Status "I" stops loading. A dataset without the status field counts as active.
        if (status && status->AsString() == QLatin1String("I")) return false;
        Script = dynamic_cast<ToxFastScriptAbs*>(FindComponent(QString::fromLatin1(NomeComponenteScript)));
        if (!Script) CriaScript();
        const String texto = forms->FieldByName(QStringLiteral("FOR_ST_FORMULA"))->AsString();
        if (Script && !AllTrim(texto).isEmpty()) carregaTexto(forms->FieldByName(QStringLiteral("FOR_ST_NOME"))->AsString(), texto);
        return true;
    });
}

// The result is reset first, so callers get an empty Variant when the script is suspended or
// absent. Events are always called with no parameters.
void TFormORVEX::ExecutaEventoScript(const String& Nome, Variant& Resultado) {
    Resultado = Variant();
    if (ScriptSuspenso || !Script) return;
    std::vector<Variant> params;
    Resultado = Script->ExecutaFuncao(Nome, params);
}

// Compiles FormulaTexto in a throwaway interpreter and script, freed through the interpreter that
// owns the script, so the form's own script is untouched. It returns true whenever the script
// class, the components or the engine script cannot be had. On a compile error it sets Posicao,
// shows the message and returns false.
bool TFormORVEX::VerificaSintaxeScript(String& Posicao) {
    Posicao.clear();
    // The package is loaded only when the class is not yet registered.
    if (!classes::GetClass(QStringLiteral("TOxFastScript"))) classes::LoadPackage(QStringLiteral("OxCustom.bpl"));
    if (!classes::GetClass(QStringLiteral("TOxFastScript")) || !ClasseScript || !ClasseInterpretador) return true;
    std::unique_ptr<ToxFastScriptInterpretadorAbs> inter(dynamic_cast<ToxFastScriptInterpretadorAbs*>(
        classes::CreateComponent(QString::fromLatin1(ClasseInterpretador->Name), nullptr)));
    if (!inter) return true;
    auto* script = dynamic_cast<ToxFastScriptAbs*>(classes::CreateComponent(QString::fromLatin1(ClasseScript->Name), inter.get()));
    if (!script) return true;
    inter->Script = script;
    inter->Flag = 1;
    if (DM_Geral) inter->SetDadosAtual(DM_Geral->DadosScript);
    TfsScript* fs = script->Script();
    if (!fs) return true;
    fs->Lines.SetText(FormulaTexto);
    script->Prepara();
    AdicionaFuncoesScript(script);
    if (fs->Compile()) return true;
    Posicao = fs->ErrorPos();
    MessageDlg(QStringLiteral("Sintaxe não está correta!\r") + fs->ErrorMsg() + QStringLiteral(" Pos: ") + Posicao,
               mtInformation, mbOK, 0);
    return false;
}

// Registers this form, the script-callable functions, two constants, FormAtivo, every data module,
// module-form functions, script data modules, the custom extensions and the linked scripts with
// the engine. It does nothing when there is no engine script.
void TFormORVEX::AdicionaFuncoesScript(ToxFastScriptAbs* Script) {
    TfsScript* fs = Script ? Script->Script() : nullptr;
    if (!fs) return;
    fs->AddForm(this);
    // One callback serves every method. ExecutaFuncaoScript chooses the action by the method name.
    const TfsCallMethodEvent chamada = [this](classes::TObject* i, const String& c, const String& m, std::vector<Variant>& p) {
        return ExecutaFuncaoScript(i, c, m, p);
    };
    const String categoria = QStringLiteral("ctForms");
    for (const char* sintaxe : {
             "function CarregaDataModuleCustom(Name: String): TForm",
             "procedure ExecutaFormID(ID: Integer)",
             "function ExecutaForm(Name: String): TForm",
             "function ExecutaFormBPL(BPL: String; Name: String): TForm",
             "procedure ExecutaExe(Name: String; Params: String)",
             "procedure ExecutaRelatorio(Sender: TComponent; pOutput: Char; pNomeRPT, pNomeDevice, pParametros, "
             "pModuloStr: String; pMostraMensagem: Boolean; pRelInCodigo: Integer);",
             "procedure ExecutaRelatorioVersao(Sender: TComponent; pOutput: Char; pNomeRPT, pNomeDevice, pParametros, "
             "pModuloStr: String; pMostraMensagem: Boolean; pRelInCodigo: Integer; pNomeMnu : String; "
             "pVersaoGerador:Integer);",
             "procedure ShellExecute(hwnd: Integer; lpOperation, lpFile, lpParameters, lpDirectory : String; nShowCmd : "
             "Integer);",
         })
        fs->AddMethod(QString::fromUtf8(sintaxe), chamada, categoria);
    // These values match the Win32 show-window constants, so scripts written for ShellExecute
    // compile.
    fs->AddConst(QStringLiteral("SW_SHOW"), QStringLiteral("Integer"), Variant(5));
    fs->AddConst(QStringLiteral("SW_SHOWNORMAL"), QStringLiteral("Integer"), Variant(1));
    // The declared return type is this form's runtime class name, so a script reaches the form's
    // own published members through FormAtivo.
    fs->AddMethod(QStringLiteral("function FormAtivo: ") + ClassName(), chamada, categoria);
    for (int i = 0; i < Screen->DataModuleCount(); ++i) fs->AddForm(Screen->DataModules(i));
    // Forms derived from TFORMMODULOPADRAO add their module functions to other forms' scripts, but
    // not to the script of a form that is itself derived from it.
    const bool souModuloPadrao = ClassParentName().toUpper() == QLatin1String("TFORMMODULOPADRAO");
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* f = Screen->Forms(i);
        if (f->ClassParentName().toUpper() == QLatin1String("TFORMMODULOPADRAO") && !souModuloPadrao)
            if (auto* prim = dynamic_cast<TFormORVEXPrim*>(f)) prim->AdicionaFuncoesModulo(Script);
        if (f->ClassName().toUpper() == QLatin1String("TFORMSCRIPTDATAMODULE")) fs->AddForm(f);
    }
    AdicionaFuncoesScriptCustom(Script);
    // Linked scripts are looked up by the trimmed, upper-cased component name, not by GetNomeForm,
    // so NomeScript plays no part here.
    if (DM_Geral) Script->AdicionaVinculados(DM_Geral->GetScriptsVinculados(AllTrim(Name().toUpper())));
}

// Handles every function registered in AdicionaFuncoesScript, matched by upper-cased method name.
// Functions that return a form give its address as an integer through objeto. Procedures and
// unknown names return 0.
Variant TFormORVEX::ExecutaFuncaoScript(classes::TObject*, const String&, const String& MethodName,
                                        std::vector<Variant>& Params) {
    Variant resultado(0);
    const String metodo = MethodName.toUpper();
    // The class is registered with the engine as a TCustomForm and the opener values are set. The
    // component is created under dono, and a component that is not a form is freed with nullptr
    // returned. Framework forms then run AfterConstruction, naming, the by-script hook and a
    // caption refresh. If any step throws, the form is freed and the exception rethrown.
    auto criaForm = [this, &Params](const classes::TClassInfo* classe, const String& nome, classes::TComponent* dono,
                                    bool porScript, bool filho) -> TCustomForm* {
        if (Script && Script->Script()) Script->Script()->AddClass(classe, QStringLiteral("TCustomForm"));
        preparaOpener(this);
        classes::TComponent* novo = classes::CreateComponent(QString::fromLatin1(classe->Name), dono);
        auto* form = dynamic_cast<TCustomForm*>(novo);
        if (!form) {
            delete novo;
            return nullptr;
        }
        auto* ox = dynamic_cast<TFormORVEX*>(form);
        try {
            if (ox) ox->AfterConstruction();
            form->SetName(nome);
            if (ox && porScript) ox->AposCriarPorScript();
            if (ox) ox->AtualizaCaption(nullptr, true);
            // The caller's window owns the new one.
            if (filho) form->Handle()->setParent(Handle(), form->Handle()->windowFlags() | Qt::Window);
        } catch (...) {
            delete form;
            throw;
        }
        (void)Params;
        return form;
    };
    if (metodo == QLatin1String("EXECUTAFORMID")) {
        // A missing ID is passed as 0.
        ExecutaFormID(Params.empty() ? 0 : Params[0].AsInteger());
    } else if (metodo == QLatin1String("FORMATIVO")) {
        resultado = objeto(this);
    } else if (metodo == QLatin1String("EXECUTAFORM") || metodo == QLatin1String("CARREGADATAMODULECUSTOM")) {
        // Clearing the suspension flag lets events run on this form again.
        ScriptSuspenso = false;
        const String nome = AllTrim(param(Params, 0).toUpper());
        // Stays as a null object when no script exists for the name or its class is not
        // registered.
        resultado = objeto(nullptr);
        // An open form of that name is returned as it is, so a second call gives the same window
        // and not a new one.
        if (TCustomForm* aberto = formAberto(nome)) return objeto(aberto);
        if (DM_Geral && DM_Geral->ExisteScript(nome)) {
            if (const classes::TClassInfo* classe = classes::GetClass(DM_Geral->GetClasseScript(nome))) {
                const bool dm = metodo == QLatin1String("CARREGADATAMODULECUSTOM");
                // Data modules are owned by the main form, when there is an application, and are
                // not parented. Forms are owned by this form and parented to its window.
                classes::TComponent* dono = dm && Application ? static_cast<classes::TComponent*>(Application->MainForm())
                                                              : static_cast<classes::TComponent*>(this);
                resultado = objeto(criaForm(classe, nome, dono, true, !dm));
            }
        }
    } else if (metodo == QLatin1String("EXECUTAFORMBPL")) {
        // The second parameter is the form name. The class looked up is "T" plus that name as
        // passed, not upper-cased: ("vendas.bpl", "FormPedido") looks for TFormPedido in
        // VENDAS.BPL.
        const String nome = AllTrim(param(Params, 1).toUpper());
        if (TCustomForm* aberto = formAberto(nome)) return objeto(aberto);
        // The name is upper-cased, its extension dropped and ".BPL" appended. For example,
        // "vendas.bpl" becomes "VENDAS.BPL", its base name is "VENDAS", and the result is
        // "VENDAS.BPL".
        const String pacote = QFileInfo(param(Params, 0).toUpper()).completeBaseName() + QStringLiteral(".BPL");
        if (!classes::PackageExists(pacote)) throw EOxError(QStringLiteral("BPL (%1) não encontrada!").arg(pacote));
        const String classeNome = QStringLiteral("T") + param(Params, 1);
        const classes::TClassInfo* classe = classes::GetClass(classeNome);
        if (!classe) {
            classes::LoadPackage(pacote);
            classe = classes::GetClass(classeNome);
        }
        if (!classe) throw EOxError(QStringLiteral("Form (%1) não encontrado na BPL (%2)").arg(param(Params, 1), pacote));
        resultado = objeto(criaForm(classe, nome, this, false, true));
    } else if (metodo == QLatin1String("EXECUTAEXE")) {
        const String exe = param(Params, 0);
        // The file must exist. The second parameter is passed as "/PARAMS=<value>", so "a=1"
        // becomes "/PARAMS=a=1".
        if (!QFileInfo::exists(exe)) throw EOxError(QStringLiteral("Aplicativo (%1) não encontrado!").arg(exe));
        ExecutaAplicativo(exe, QStringLiteral("/PARAMS=%1").arg(param(Params, 1)), false);
    } else if (metodo == QLatin1String("EXECUTARELATORIO") || metodo == QLatin1String("EXECUTARELATORIOVERSAO")) {
        const bool versao = metodo == QLatin1String("EXECUTARELATORIOVERSAO");
        // Pads with empty Variants to 8 parameters, or 10 for the version form, so the indexed
        // reads below stay in range. For the version form, pRelInCodigo at index 7 is then set to
        // 0.
        Params.resize(std::max<size_t>(Params.size(), versao ? 10 : 8));
        if (versao) Params[7] = Variant(0);
        const classes::TClassInfo* classe = classes::GetClass(QStringLiteral("TFormModuloOxGlobal"));
        if (!classe) {
            classes::LoadPackage(QStringLiteral("OxGlobal.bpl"));
            classe = classes::GetClass(QStringLiteral("TFormModuloOxGlobal"));
        }
        // The report runs on the first open form whose class is exactly TFormModuloOxGlobal. If
        // none is open, or the class cannot be loaded, nothing happens and 0 is returned.
        if (classe)
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (auto* modulo = dynamic_cast<TFormORVEX*>(Screen->Forms(i)); modulo && modulo->ClassInfo() == classe) {
                    const String saida = param(Params, 1);
                    // The output is the first character of the second parameter, or a null char.
                    // The menu name and generator version are passed only for the version form,
                    // and the generator defaults to -1 when absent.
                    modulo->ExecutaRelatorio(dynamic_cast<classes::TComponent*>(deObjeto(Params[0])),
                                             saida.isEmpty() ? QChar() : saida.at(0), param(Params, 2), param(Params, 3),
                                             param(Params, 4), param(Params, 5), Params[6].AsBoolean(),
                                             Params[7].AsInteger(), versao ? param(Params, 8) : String(),
                                             versao && !Params[9].IsNull() && !Params[9].IsEmpty() ? Params[9].AsInteger() : -1);
                    break;
                }
    } else if (metodo == QLatin1String("SHELLEXECUTE")) {
        // The desktop opens the file or address with its own program.
        const String arquivo = param(Params, 2);
        const String pasta = param(Params, 4);
        // lpFile is resolved against lpDirectory. The window handle, operation, parameters and
        // show command are not used.
        QDesktopServices::openUrl(QUrl::fromUserInput(arquivo, pasta));
    }
    return resultado;
}

// Makes sure the forms dataset has the status column and a row for this form's key. It then loads
// the script through CarregaScriptForms and fills an empty formula with the generated default.
// Finally it opens the interpreter's editor and writes the text back only when it differs from the
// row after trimming.
void TFormORVEX::editaScript() {
    if (!DM_Geral) return;
    MostraInfoControles = true;
    const String chave = GetNomeForm();
    TOxClientDataSet* forms = DM_Geral->DataSet(QStringLiteral("CL_Forms_"));
    forms->Open();
    if (!forms->FindField(QStringLiteral("FOR_CH_STATUS"))) {
        // When the status column is missing, the server is called and the dataset is reopened with
        // its definitions and fields rebuilt.
        ChamaServidor(DM_Geral->Rs_Orvex2000, {Variant(510)});
        forms->Close();
        forms->FieldDefs().Clear();
        // Fields made for the old columns go too, so the new column shows.
        LiberaCampos(forms);
        forms->Open();
    }
    if (!forms->Locate(QStringLiteral("FOR_ST_NOME"), Variant(chave))) {
        // A row holding only the name is posted, so that CarregaScriptForms finds it.
        forms->Append();
        forms->FieldByName(QStringLiteral("FOR_ST_NOME"))->SetAsString(chave);
        forms->Post();
    }
    CarregaScriptForms();
    // With no script there is nothing to edit, for example when scripts are disabled or the status
    // is "I".
    if (!Script) return;
    TfsScript* fs = Script->Script();
    String linhas = fs ? fs->Lines.Text() : String();
    if (forms->Locate(QStringLiteral("FOR_ST_NOME"), Variant(chave)) &&
        forms->FieldByName(QStringLiteral("FOR_ST_FORMULA"))->AsString().isEmpty()) {
        // An empty formula is replaced by the default script generated for this form and stored in
        // the row at once.
        Script->GeraScriptPadrao(this);
        linhas = fs ? fs->Lines.Text() : String();
        forms->Edit();
        forms->FieldByName(QStringLiteral("FOR_ST_FORMULA"))->SetAsString(linhas);
        forms->Post();
    }
    // EditandoScript is true only while the editor is open. It is cleared on both the normal and
    // the exception path.
    InterpretadorAtual = Interpretador;
    EditandoScript = true;
    FormulaNome = chave;
    FormulaTexto = linhas;
    try {
        // The edited text is taken only when the editor returns true. Otherwise linhas keeps the
        // text from before.
        if (Interpretador &&
            Interpretador->EditaFormula(this, Interpretador->DadosAtual(), FormulaNome, FormulaTexto, false)) {
            linhas = FormulaTexto;
            if (fs) fs->Lines.SetText(linhas);
        }
    } catch (...) {
        EditandoScript = false;
        throw;
    }
    EditandoScript = false;
    // The trimmed text is compared with the row's formula, or with an empty string when the row is
    // gone. Equal means nothing is saved.
    if (AllTrim(linhas) == AllTrim(forms->Locate(QStringLiteral("FOR_ST_NOME"), Variant(chave))
                                         ? forms->FieldByName(QStringLiteral("FOR_ST_FORMULA"))->AsString()
                                         : String()))
        return;
    if (forms->Locate(QStringLiteral("FOR_ST_NOME"), Variant(chave))) {
        forms->Edit();
    } else {
        // If the row has vanished, a new one is filled with the fixed value 60, the default pad
        // and the next code for 60.
        forms->Append();
        forms->FieldByName(QStringLiteral("FOR_TAB_IN_CODIGO"))->SetAsInteger(60);
        forms->FieldByName(QStringLiteral("FOR_PAD_IN_CODIGO"))->SetAsInteger(DM_Geral->PadraoFormulas());
        forms->FieldByName(QStringLiteral("FOR_IN_CODIGO"))->SetAsInteger(DM_Geral->ProximoCodigo(60));
        forms->FieldByName(QStringLiteral("FOR_ST_NOME"))->SetAsString(chave);
    }
    forms->FieldByName(QStringLiteral("FOR_ST_FORMULA"))->SetAsString(linhas);
    forms->Post();
    // Sends the cached changes, including rows appended earlier in this method, to the server.
    forms->ApplyUpdates(0);
}
