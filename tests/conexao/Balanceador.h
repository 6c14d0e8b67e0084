// The process's balancer pointed at a table of managers (instead of reading
// OrvexClient.xml), with every manager answering the ping, and user 7 ("ana")
// logged in at the least loaded one.
#pragma once

#include "framework/services/cOxLoadBalance.h"

inline TOxLoadBalance* ConectaBalanceador(const TOxServidoresCliente& tabela) {
    TOxLoadBalance* g = OxLoadBalance();
    g->LeArquivoCliente = [g, tabela] {
        g->RecebeServidores(tabela);
        return true;
    };
    g->LeArquivoConfig = [] {};
    g->IniciaGerenciador = [] {};
    g->FazPing = [](const rtl::String&, int) { return true; };
    g->Connect(7, QStringLiteral("ana"), QStringLiteral("pw"));
    return g;
}
