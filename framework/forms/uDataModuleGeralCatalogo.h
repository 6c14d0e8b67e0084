// The general data module's catalogue of datasets over the ERP's global
// tables, as data: one row per dataset, one per lookup, one per table of
// new-row defaults. CriaCatalogo walks the rows and makes the components;
// the rules that are not plain values (opening parameters, saving, field
// protection, the duplicate reference type) are the module's handlers, bound
// by dataset name in the same walk.
#pragma once

#include <QString>
#include <vector>

class TDM_Geral;

enum class TServidorCatalogo {
    Orvex2000,  // Rs_Orvex2000
    Usuario,    // Rs_Usuario
    Nenhum,     // no remote server
    Memoria,    // in-memory dataset, no provider
};

struct TItemCatalogo {
    const char* Nome = "";
    const char* Provider = "";
    const char* Tabela = "";      // "OWNER.TABLE"; empty: none
    const char* Chave = "";       // PkFields
    const char* Mestre = "";      // master dataset, linked by its key
    const char* Filtro = "";      // switched on
    const char* Indice = "";      // IndexFieldNames
    int Pacote = -1;              // records per packet; -1: the default
    const char* Padrao = "";      // FieldPadrao: table-code field;padrão field;table code
    const char* Sequencial = "";  // FieldSequencial
    const char* Titulo = "";
    const char* Legenda = "";     // CaptionFields
    const char* Controle = "";    // ControlType: field;CheckBox;checked;unchecked
    bool Filtrado = false;        // Filtered on without a filter text of its own
    bool DadoProtegido = false;   // UsaDadoProtegido
    const char* Fonte = "";       // the data source's name when not NomeFonte's
    TServidorCatalogo Servidor = TServidorCatalogo::Orvex2000;
};

struct TItemLookup {
    const char* Nome = "";
    const char* Fonte = "";       // the source dataset
    const char* Colunas = "";     // Selected: "FIELD|width|title;..."
    const char* Prioridade = "";
};

// New-row values of one dataset, set in order.
struct TValorPadrao {
    const char* Campo;
    const char* Valor;  // text; a number when Numero is set
    bool Numero = false;
};
struct TPadroesNovoRegistro {
    const char* DataSet;
    std::vector<TValorPadrao> Valores;
};

const std::vector<TItemCatalogo>& CatalogoDataSets();
const std::vector<TItemLookup>& CatalogoLookups();
const std::vector<TPadroesNovoRegistro>& CatalogoPadroes();

// The data source's name of a catalogue dataset: "Ds_" (or "LkDs_" for a
// lookup dataset) + the name without its "CL_"/"LkCL_" prefix.
QString NomeFonte(const QString& NomeDataSet);

// Makes every dataset, data source and lookup of the catalogue in the module
// and binds the module's rules.
void CriaCatalogo(TDM_Geral* Modulo);
