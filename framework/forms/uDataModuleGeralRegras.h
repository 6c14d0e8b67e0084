// The general data module's table rules: opening parameters, new-row values,
// saving, field protection and the duplicate reference type. Handlers work on
// the dataset they are called for, so a lookup's copy of a catalogue dataset
// (which takes over its events) follows the same rules.
#pragma once

#include "framework/services/cOxClientDataSet.h"

#include <functional>
#include <vector>

class TDM_Geral;

// Opening parameters of one dataset: (name, value) pairs for SetParametros.
struct TRegraAbertura {
    std::vector<const char*> DataSets;
    std::function<rtl::Variant(TDM_Geral* Modulo, TOxClientDataSet* DataSet)> Parametros;
};
const std::vector<TRegraAbertura>& RegrasAbertura();

// The limit of action codes and the message shown when a new row passes it.
inline constexpr int LimiteCodigoAcao = 999;
extern const char* const MensagemLimiteAcao;

// Binds every rule to the module's catalogue datasets.
void LigaRegras(TDM_Geral* Modulo);
