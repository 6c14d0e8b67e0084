/*
 * Holds the process-wide state of the formula-interpreter contract and the base bodies an
 * implementation overrides, most of which do nothing or return a neutral value.
 * InicializaOxFastScriptAbs publishes the interpreter's two properties, registers its class and
 * then looks up the two class references by name, all once per process. FinalizaOxFastScriptAbs
 * clears only the formula's name and text.
 */
#include "framework/services/cOxFastScriptAbs.h"

#include "classes/Published.h"

#include <mutex>

const classes::TClassInfo* ClasseScript = nullptr;
const classes::TClassInfo* ClasseInterpretador = nullptr;
String FormulaNome;
String FormulaTexto;
ToxFastScriptInterpretadorAbs* InterpretadorAtual = nullptr;
bool EditandoScript = false;

ToxDadosFS::ToxDadosFS(classes::TComponent* AOwner) : TComponent(AOwner) {}

void ToxDadosFS::GetDados() {
    if (OnGetDados) OnGetDados(this);
}

ToxFastScriptInterpretadorAbs::ToxFastScriptInterpretadorAbs(classes::TComponent* AOwner) : TComponent(AOwner) {}

void ToxFastScriptInterpretadorAbs::SetDadosAtual(ToxDadosFS*) {}

// The base answers True without touching Formula, so a caller reads the unchanged text as the
// edited one.
bool ToxFastScriptInterpretadorAbs::EditaFormula(classes::TObject*, ToxDadosFS*, const String&, String&, bool) {
    return true;
}

// The base returns a default-constructed Variant.
rtl::Variant ToxFastScriptInterpretadorAbs::VerificaSintaxe(const String&, const String&, bool) {
    return {};
}

void ToxFastScriptInterpretadorAbs::ExecutaFormula(classes::TObject*, ToxDadosFS*, const String&, const String&) {}

void ToxFastScriptInterpretadorAbs::ConverteFormula(classes::TObject*, ToxDadosFS*, const String&, const String&,
                                                    const String&, const String&) {}

void ToxFastScriptInterpretadorAbs::AdicionaTabela(classes::TObject*, ToxDadosFS*, const String&, const String&) {}

void ToxFastScriptInterpretadorAbs::SetaVariaveis() {}

void ToxFastScriptInterpretadorAbs::BuscaVariaveis() {}

void ToxFastScriptInterpretadorAbs::EditaFormulas() {}

namespace {

void publicaPropriedades() {
    using namespace classes::published;
    using I = ToxFastScriptInterpretadorAbs;
    const auto* cls = I::StaticClassInfo();
    // DadosAtual is read through the getter and written through the virtual SetDadosAtual, so an
    // override runs when the property is set by name.
    classes::RegisterProperty(cls, Object<I>(QStringLiteral("DadosAtual"), QStringLiteral("ToxDadosFS"), &I::DadosAtual,
                                             &I::SetDadosAtual));
    classes::RegisterProperty(cls, Bool<I>(QStringLiteral("Servidor"), &I::Servidor, &I::SetServidor));
}

}  // namespace

void InicializaOxFastScriptAbs() {
    static std::once_flag once;
    // call_once keeps a second start-up call from registering the class again; the lookups run
    // after registration, so the interpreter name can resolve.
    std::call_once(once, [] {
        publicaPropriedades();
        classes::RegisterComponentClass<ToxFastScriptInterpretadorAbs>();
        ClasseScript = classes::GetClass(QStringLiteral("ToxFastScriptAbs"));
        ClasseInterpretador = classes::GetClass(QStringLiteral("ToxFastScriptInterpretadorAbs"));
    });
}

// The class references, InterpretadorAtual and EditandoScript keep their values.
void FinalizaOxFastScriptAbs() {
    FormulaNome.clear();
    FormulaTexto.clear();
}
