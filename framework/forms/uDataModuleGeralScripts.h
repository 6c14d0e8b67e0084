// The general data module's side of the per-form scripts: the rules of the
// datasets over OXGLO.GLO_FORMULA (opening parameters, new rows, saving,
// protection, the restricted-row check). The cache operations are members of
// TDM_Geral (uDataModuleGeral.h).
#pragma once

class TDM_Geral;

// Binds the rules to the module's formula datasets.
void LigaRegrasFormulas(TDM_Geral* Modulo);
