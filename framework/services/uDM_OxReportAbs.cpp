#include "framework/services/uDM_OxReportAbs.h"

#include "classes/Packages.h"

#include <mutex>

const classes::TClassInfo* ClasseRelatorio = nullptr;
TDM_OxReportAbs* RelatorioAtual = nullptr;

TDM_OxReportAbs::TDM_OxReportAbs(classes::TComponent* AOwner) : TDataModule(AOwner) {
    if (!AOwner) SetName(QStringLiteral("DM_OxReportAbs"));
}

void TDM_OxReportAbs::ImprimeGrid(classes::TComponent*, const String&, const String&) {}

namespace {

TDM_OxReportAbs* NovoRelatorio() {
    if (!ClasseRelatorio) return nullptr;
    const String nome = QString::fromLatin1(ClasseRelatorio->Name);
    classes::TComponent* c = classes::CreateComponent(nome, nullptr);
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
    const String pacote = QStringLiteral("OxReport.bpl");
    if (!classes::GetClass(QStringLiteral("TDM_OxReport")) && classes::PackageExists(pacote))
        classes::LoadPackage(pacote);
    classes::FreeAndNil(RelatorioAtual);
    RelatorioAtual = NovoRelatorio();
}

void InicializaDM_OxReportAbs() {
    static std::once_flag once;
    std::call_once(once, [] {
        classes::RegisterComponentClass<TDM_OxReportAbs>();
        ClasseRelatorio = classes::GetClass(QStringLiteral("TDM_OxReportAbs"));
        RelatorioAtual = NovoRelatorio();
    });
}

void FinalizaDM_OxReportAbs() { classes::FreeAndNil(RelatorioAtual); }
