// The ERP's global tables behind the general data module's datasets, with
// sample rows, and the providers that serve them (one per catalogue dataset).
// Providers with parameters select by them (":NAME" in their SQL).
#pragma once

namespace standins {

class ProvedoresStandin;

// Creates the tables once per database file and registers the providers.
void AdicionaTabelasGerais(ProvedoresStandin& Provedores);

}  // namespace standins
