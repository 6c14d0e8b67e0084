// The row-copy engine's SQL generation, reachable without running a step:
// the benchmarks time it on rows already fetched and copy the same columns
// directly for comparison.
#pragma once

#include "ado/ADODB.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace integracao {

// The batched copy steps (e.g. "InsereIntegContrato"), in run order.
QStringList EtapasLote();

// The SELECT a batched copy step opens on its ERP staging table, as lines.
QStringList SelectLote(const QString& etapa);

// The INSERT that step sends to the portal for the staging row on which
// linha is positioned, exactly as the run builds it.
QString InsertLote(const QString& etapa, ado::TADOQuery* linha);

// A portal column of a batched step: its staging source (empty when none)
// and how the value is written ("Texto", "TextoAparado", "TextoBruto",
// "DataPortal", "DataPortalSemNulo", "ValorPortal", "Agora", "Nulo").
struct ColunaLote {
    QString destino;
    QString fonte;
    QString codificacao;
};

struct TabelaLote {
    QString alvo;     // portal table, schema-qualified
    QString staging;  // ERP staging table, without schema
    QString descricao;  // the step's name in the ERP log
    QList<ColunaLote> colunas;
};

TabelaLote DescricaoLote(const QString& etapa);

}  // namespace integracao
