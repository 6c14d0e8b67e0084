/*
 * Keeps one report data module in RelatorioAtual, created by class name from ClasseRelatorio
 * through the component registry. InicializaDM_OxReportAbs registers the base class once and makes
 * the first instance; PreparaRelatorio loads the report package when its class is absent and
 * replaces the instance; FinalizaDM_OxReportAbs frees it.
 */
#include "framework/services/uDM_OxReportAbs.h"

#include "classes/Packages.h"

#include <mutex>

const classes::TClassInfo* ClasseRelatorio = nullptr;
TDM_OxReportAbs* RelatorioAtual = nullptr;

TDM_OxReportAbs::TDM_OxReportAbs(classes::TComponent* AOwner) : TDataModule(AOwner) {
    // Only an ownerless module gets this fixed name.
    if (!AOwner) SetName(QStringLiteral("DM_OxReportAbs"));
}

void TDM_OxReportAbs::ImprimeGrid(classes::TComponent*, const String&, const String&) {}

namespace {

TDM_OxReportAbs* NovoRelatorio() {
    if (!ClasseRelatorio) return nullptr;
    const String nome = QString::fromLatin1(ClasseRelatorio->Name);
    classes::TComponent* c = classes::CreateComponent(nome, nullptr);
    // A registered class that is not a TDM_OxReportAbs is freed and reported instead of returned.
    auto* relatorio = dynamic_cast<TDM_OxReportAbs*>(c);
    if (!relatorio) {
        delete c;
        throw rtl::EComponentError(
            QStringLiteral("A classe de relatório %1 não pode ser criada como TDM_OxReportAbs.").arg(nome));
    }
    return relatorio;
}

}  // namespace

void PreparaRelatorio() {
    if (!classes::GetClass(QStringLiteral("TDM_OxReport"))) classes::LoadPackage(QStringLiteral("OxReport.bpl"));
    // The old object is freed before the new one is made, so a failing creation leaves
    // RelatorioAtual null.
    classes::FreeAndNil(RelatorioAtual);
    RelatorioAtual = NovoRelatorio();
    if (!RelatorioAtual) throw rtl::EComponentError(QStringLiteral("Nenhuma classe de relatório registrada."));
}

void ImprimeGridRelatorio(classes::TComponent* Grid, const String& NomeConfig, const String& Titulo) {
    PreparaRelatorio();
    RelatorioAtual->ImprimeGrid(Grid, NomeConfig, Titulo);
}

void InicializaDM_OxReportAbs() {
    static std::once_flag once;
    std::call_once(once, [] {
        classes::RegisterComponentClass<TDM_OxReportAbs>();
        ClasseRelatorio = classes::GetClass(QStringLiteral("TDM_OxReportAbs"));
    });
    // Runs on every call; an existing object is kept.
    if (!RelatorioAtual) RelatorioAtual = NovoRelatorio();
}

void FinalizaDM_OxReportAbs() { classes::FreeAndNil(RelatorioAtual); }
