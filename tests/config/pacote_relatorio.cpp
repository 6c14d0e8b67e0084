// A report package for the tests: loaded by name, it registers TDM_OxReport
// and takes over the report class, as a real printing package would.
#include "framework/services/uDM_OxReportAbs.h"

namespace {

int& Instancias() {
    static int n = 0;
    return n;
}

class TDM_OxReport : public TDM_OxReportAbs {
    OX_OBJECT(TDM_OxReport, TDM_OxReportAbs)
public:
    explicit TDM_OxReport(classes::TComponent* AOwner = nullptr) : TDM_OxReportAbs(AOwner) { ++Instancias(); }

    // "Prints" by counting on the grid's Tag and keeping what it was asked.
    void ImprimeGrid(classes::TComponent* Grid, const String& NomeConfig, const String& Titulo) override {
        Grid->SetTag(Grid->Tag() + 1);
        FUltima = NomeConfig + QLatin1Char('|') + Titulo;
    }
    String Ultima() const { return FUltima; }

private:
    String FUltima;
};

struct Registro {
    Registro() {
        classes::TPropInfo ultima;
        ultima.Name = QStringLiteral("UltimaImpressao");
        ultima.Kind = classes::tkUString;
        ultima.TypeName = QStringLiteral("string");
        ultima.Get = [](const classes::TObject* o) {
            return rtl::Variant(static_cast<const TDM_OxReport*>(o)->Ultima());
        };
        classes::RegisterProperty(TDM_OxReport::StaticClassInfo(), ultima);
        classes::TPropInfo instancias;
        instancias.Name = QStringLiteral("Instancias");
        instancias.Kind = classes::tkInteger;
        instancias.TypeName = QStringLiteral("Integer");
        instancias.Get = [](const classes::TObject*) { return rtl::Variant(Instancias()); };
        classes::RegisterProperty(TDM_OxReport::StaticClassInfo(), instancias);

        classes::RegisterComponentClass<TDM_OxReport>();
        ClasseRelatorio = TDM_OxReport::StaticClassInfo();
    }
} registro;

}  // namespace
