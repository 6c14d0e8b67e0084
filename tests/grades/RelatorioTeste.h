// A printing package as a host installs one: it keeps what it was asked to print.
#pragma once

#include "framework/services/uDM_OxReportAbs.h"

#include <QStringList>

class TDM_OxReport : public TDM_OxReportAbs {
    OX_OBJECT(TDM_OxReport, TDM_OxReportAbs)
public:
    using TDM_OxReportAbs::TDM_OxReportAbs;
    void ImprimeGrid(classes::TComponent* Grid, const String& NomeConfig, const String& Titulo) override {
        Impressos() << QStringLiteral("%1|%2|%3").arg(Grid->Name(), NomeConfig, Titulo);
    }
    static QStringList& Impressos() {
        static QStringList l;
        return l;
    }
};
