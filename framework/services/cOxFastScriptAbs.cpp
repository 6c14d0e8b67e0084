#include "framework/services/cOxFastScriptAbs.h"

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

bool ToxFastScriptInterpretadorAbs::EditaFormula(classes::TObject*, ToxDadosFS*, const String&, String&, bool) {
    return true;
}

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

void RegistraPropriedades() {
    using I = ToxFastScriptInterpretadorAbs;
    classes::TPropInfo dados;
    dados.Name = QStringLiteral("DadosAtual");
    dados.Kind = classes::tkClass;
    dados.TypeName = QStringLiteral("ToxDadosFS");
    dados.GetObject = [](const classes::TObject* o) -> classes::TObject* {
        return static_cast<const I*>(o)->DadosAtual();
    };
    dados.SetObject = [](classes::TObject* o, classes::TObject* v) {
        static_cast<I*>(o)->SetDadosAtual(dynamic_cast<ToxDadosFS*>(v));
    };
    classes::RegisterProperty(I::StaticClassInfo(), dados);

    classes::TPropInfo servidor;
    servidor.Name = QStringLiteral("Servidor");
    servidor.Kind = classes::tkEnumeration;
    servidor.TypeName = QStringLiteral("Boolean");
    servidor.EnumNames = QStringList{QStringLiteral("False"), QStringLiteral("True")};
    servidor.Get = [](const classes::TObject* o) { return rtl::Variant(static_cast<const I*>(o)->Servidor()); };
    servidor.Set = [](classes::TObject* o, const rtl::Variant& v) { static_cast<I*>(o)->SetServidor(v.AsBoolean()); };
    classes::RegisterProperty(I::StaticClassInfo(), servidor);
}

}  // namespace

void InicializaOxFastScriptAbs() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegistraPropriedades();
        classes::RegisterComponentClass<ToxFastScriptInterpretadorAbs>();
        ClasseScript = classes::GetClass(QStringLiteral("ToxFastScriptAbs"));
        ClasseInterpretador = classes::GetClass(QStringLiteral("ToxFastScriptInterpretadorAbs"));
    });
}

void FinalizaOxFastScriptAbs() {
    FormulaNome.clear();
    FormulaTexto.clear();
}
