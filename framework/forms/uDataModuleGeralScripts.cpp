/*
 * Binds the handlers of the formula datasets over table 60 and keeps the script cache
 * Cl_FormsCache_, an in-memory dataset filled on demand from the server. ExisteScript is the entry
 * of every cache read: it positions the cache on the row of that name, fetching it through
 * CarregaScriptsCache when absent, and GetScript, GetClasseScript, ScriptAtivo and TemScript then
 * read that current row. Rows are appended into the columns RecriaFormsCache defines, and a save
 * through CL_Forms_ drops that row from the cache so the next read fetches it again. Edits of
 * restricted rows go through VerificaAcessoFormula, which throws to stop them.
 */
#include "framework/forms/uDataModuleGeralScripts.h"

#include "framework/forms/uDataModuleGeral.h"
#include "framework/services/cDbUtil.h"
#include "framework/services/cOxFields.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"

#include <memory>

using rtl::Variant;

namespace {

// Table code of the formulas: the FOR_TAB_IN_CODIGO parameter, the key ProximoCodigo gets for new
// codes, and the table given to RetornaPadrao and to the server requests.
constexpr int TabelaFormulas = 60;

// A two-element array (name, value), the shape SetParametros takes for each parameter.
Variant par(const char* Nome, const Variant& Valor) { return Variant::Of({Variant(QString::fromLatin1(Nome)), Valor}); }

data::TField* campo(data::TDataSet* D, const char* Nome) { return D->FindField(QString::fromLatin1(Nome)); }
// Writes the field only if the dataset has it; a missing field is skipped without error, so one
// handler can serve datasets with fewer columns.
void poe(data::TDataSet* D, const char* Nome, const Variant& V) {
    if (data::TField* f = campo(D, Nome)) f->SetValue(V);
}
// Empty string when the field is absent, so comparisons against a code simply come out false.
String texto(data::TDataSet* D, const char* Nome) {
    data::TField* f = campo(D, Nome);
    return f ? f->AsString() : String();
}

// Unchecked downcast: assumes the dataset the handler runs on is a TOxClientDataSet.
TOxClientDataSet* ox(data::TDataSet* D) { return static_cast<TOxClientDataSet*>(D); }

// The columns of OXGLO.GLO_FORMULA as the cache keeps them, plus SELECTED.
struct ColunaCache {
    const char* Nome;
    data::TFieldType Tipo;
    // Size for ftString columns; 0 for the other types.
    int Tamanho;
};
const ColunaCache kColunasCache[] = {
    {"FOR_IN_CODIGO", data::ftInteger, 0},     {"FOR_ST_NOME", data::ftString, 100},
    {"FOR_ST_DESCRICAO", data::ftString, 500}, {"FOR_CH_TIPOFORMULA", data::ftString, 1},
    {"FOR_ST_FORMULA", data::ftMemo, 0},       {"FOR_CH_LINGUAGEM", data::ftString, 2},
    {"FOR_IN_NIVEL", data::ftInteger, 0},      {"FOR_ST_ORDEM", data::ftString, 50},
    {"PAI_FOR_IN_CODIGO", data::ftInteger, 0}, {"FOR_TAB_IN_CODIGO", data::ftInteger, 0},
    {"FOR_PAD_IN_CODIGO", data::ftInteger, 0}, {"SIS_IN_CODIGO", data::ftInteger, 0},
    {"USU_IN_INCLUSAO", data::ftInteger, 0},   {"USU_IN_ALTERACAO", data::ftInteger, 0},
    {"FOR_BO_GLOBAL", data::ftString, 1},      {"FOR_CH_STATUS", data::ftString, 1},
    {"FOR_IN_CHECK", data::ftInteger, 0},      {"FOR_CL_FORM", data::ftMemo, 0},
    {"FOR_ST_FORMCLASS", data::ftString, 50},  {"FOR_CH_CONVERSAO", data::ftString, 1},
    {"FOR_DT_INCLUSAO", data::ftDateTime, 0},  {"FOR_DT_ALTERACAO", data::ftDateTime, 0},
    {"FOR_BO_HASH", data::ftString, 1},        {"SELECTED", data::ftString, 1},
};

// The description, language and text of a synthetic formula are the server's.
void protegeSintetica(data::TDataSet* D) {
    // The protect flag is true only when the row's kind is 'S'; a row without the kind field reads
    // as empty, so the flag is false there.
    ProtegeCampos(D, QStringLiteral("FOR_ST_DESCRICAO;FOR_CH_LINGUAGEM;FOR_ST_FORMULA"),
                  texto(D, "FOR_CH_TIPOFORMULA") == QLatin1String("S"));
}

// A system code still at -1 is turned into 0 and stored back in the module, so this parameter and
// every later reader see 0.
int sistemaFormulas(TDM_Geral* M) {
    if (M->SistemaFormulas == -1) M->SistemaFormulas = 0;
    return M->SistemaFormulas;
}

}  // namespace

// ------------------------------------------------------------ rules of the table's datasets

void LigaRegrasFormulas(TDM_Geral* M) {
    auto ds = [M](const char* n) { return M->DataSet(QString::fromLatin1(n)); };
    for (const char* n : {"Cl_Formula_", "CL_Forms_"}) {
        TOxClientDataSet* d = ds(n);
        // Both datasets open with the same three parameters: table 60, the default from
        // PadraoFormulas and the system code after the -1 to 0 step.
        d->OnBeforeOpen = [M](data::TDataSet* D) {
            ox(D)->SetParametros(Variant::Of({par("FOR_TAB_IN_CODIGO", Variant(TabelaFormulas)),
                                              par("FOR_PAD_IN_CODIGO", Variant(M->PadraoFormulas())),
                                              par("SIS_IN_CODIGO", Variant(sistemaFormulas(M)))}));
        };
        // Defaults of a new formula: kind 'A', language 'VB', global 'S', conversion 'C', the next
        // code of table 60 and the current user as creator.
        d->OnCLNewRecord = [M](data::TDataSet* D) {
            poe(D, "FOR_CH_TIPOFORMULA", Variant(QStringLiteral("A")));
            poe(D, "FOR_CH_LINGUAGEM", Variant(QStringLiteral("VB")));
            poe(D, "USU_IN_INCLUSAO", Variant(M->Usuario));
            poe(D, "FOR_BO_GLOBAL", Variant(QStringLiteral("S")));
            poe(D, "FOR_IN_CODIGO", Variant(M->ProximoCodigo(TabelaFormulas)));
            poe(D, "FOR_CH_CONVERSAO", Variant(QStringLiteral("C")));
            if (campo(D, "FOR_CH_STATUS")) poe(D, "FOR_CH_STATUS", Variant(QStringLiteral("A")));
        };
        d->OnProtegeCampos = protegeSintetica;
    }
    // Cl_Formula_ saves under the module's system code as it stands, without the -1 to 0 step of
    // sistemaFormulas, and stamps the user as last editor.
    ds("Cl_Formula_")->OnBeforePost = [M](data::TDataSet* D) {
        poe(D, "SIS_IN_CODIGO", Variant(M->SistemaFormulas));
        poe(D, "USU_IN_ALTERACAO", Variant(M->Usuario));
    };
    // CL_Forms_ saves every row with system 0 and check 0; a hash flag left null becomes 'N',
    // while one already set is kept.
    ds("CL_Forms_")->OnBeforePost = [M](data::TDataSet* D) {
        poe(D, "FOR_IN_CHECK", Variant(0));
        poe(D, "SIS_IN_CODIGO", Variant(0));
        poe(D, "USU_IN_ALTERACAO", Variant(M->Usuario));
        if (data::TField* h = campo(D, "FOR_BO_HASH"); h && h->IsNull()) h->SetAsString(QStringLiteral("N"));
    };
    // After a save the row's cached copy is dropped, so the next ExisteScript for that name
    // fetches the saved version from the server.
    ds("CL_Forms_")->OnAfterPost = [M](data::TDataSet* D) {
        if (data::TField* c = campo(D, "FOR_IN_CODIGO")) M->RemoveScriptCache(c->AsInteger());
    };
    // A kind changed to synthetic protects the fields at once; the status is shown by name.
    for (const char* n : {"Cl_Formula_", "CL_Forms_"})
        ds(n)->OnAfterOpen = [](data::TDataSet* D) {
            // The field objects belong to this opening, so the change handler is bound again on
            // every open; changing the kind re-runs the protection at once.
            if (data::TField* t = campo(D, "FOR_CH_TIPOFORMULA"))
                t->OnChange = [](data::TField* F) { protegeSintetica(F->DataSet()); };
            // The status list is only for CL_Forms_; every other name stops here.
            if (D->Name() != QLatin1String("CL_Forms_")) return;
            // Only a field of type TOxCampo takes the display list; any other field type is left
            // as it is.
            if (auto* s = dynamic_cast<TOxCampo*>(campo(D, "FOR_CH_STATUS"))) {
                rtl::TStringList itens;
                itens.Add(QStringLiteral("Ativa\tA"));
                itens.Add(QStringLiteral("Inativa\tI"));
                s->MapList = true;
                s->SetDisplayItems(itens);
            }
        };
    // Shared by the lookup and its copies, told apart by name. Parameter order: system code,
    // second and third system codes only when not negative, table 60, default. Example:
    // SistemaFormulas2 = -1 and SistemaFormulas3 = 4 give four pairs, SIS_IN_CODIGO,
    // SIS_IN_CODIGO3, FOR_TAB_IN_CODIGO, FOR_PAD_IN_CODIGO, in an array indexed 0 to 3.
    ds("LkCl_Formula_")->OnBeforeOpen = [M](data::TDataSet* D) {
        std::vector<Variant> p{par("SIS_IN_CODIGO", Variant(M->SistemaFormulas))};
        if (M->SistemaFormulas2 >= 0) p.push_back(par("SIS_IN_CODIGO2", Variant(M->SistemaFormulas2)));
        if (M->SistemaFormulas3 >= 0) p.push_back(par("SIS_IN_CODIGO3", Variant(M->SistemaFormulas3)));
        p.push_back(par("FOR_TAB_IN_CODIGO", Variant(TabelaFormulas)));
        p.push_back(par("FOR_PAD_IN_CODIGO", Variant(M->PadraoFormulas())));
        const String nome = D->Name().toUpper();
        // This copy replaces the first pair with system 0; the system pair is pushed first so that
        // it is the one at the front.
        if (nome == QLatin1String("CL_ATUAL_LK_FORMS_S_")) p.front() = par("SIS_IN_CODIGO", Variant(0));
        // SetParametros takes a variant array, so the vector is copied into one with bounds 0 to
        // size - 1.
        Variant lista = Variant::CreateArray(0, static_cast<int>(p.size()) - 1);
        for (size_t i = 0; i < p.size(); ++i) lista[static_cast<int>(i)] = p[i];
        ox(D)->SetParametros(lista);
        String filtro;
        // The two '_S_' copies see only kind 'S' and CL_ATUAL_LK_FORMULA_A_ only kind 'A'; any
        // other name leaves the dataset's filter as it was.
        if (nome == QLatin1String("CL_ATUAL_LK_FORMULA_S_") || nome == QLatin1String("CL_ATUAL_LK_FORMS_S_"))
            filtro = QStringLiteral("FOR_CH_TIPOFORMULA = 'S'");
        else if (nome == QLatin1String("CL_ATUAL_LK_FORMULA_A_"))
            filtro = QStringLiteral("FOR_CH_TIPOFORMULA = 'A'");
        if (!filtro.isEmpty()) {
            D->SetFilter(filtro);
            D->SetFiltered(true);
        }
    };
    // The same three parameters as the catalogue datasets, but the system code is taken as it
    // stands, without the -1 to 0 step.
    ds("LkCl_Formula_Agente_")->OnBeforeOpen = [M](data::TDataSet* D) {
        ox(D)->SetParametros(Variant::Of({par("FOR_TAB_IN_CODIGO", Variant(TabelaFormulas)),
                                          par("FOR_PAD_IN_CODIGO", Variant(M->PadraoFormulas())),
                                          par("SIS_IN_CODIGO", Variant(M->SistemaFormulas))}));
    };
    // Every edit of these three checks access first; the exception thrown for a barred user
    // propagates out of the edit. A dataset without the code field checks code 0.
    for (const char* n : {"Cl_Formula_", "LkCl_Formula_", "LkCl_Formula_Agente_"})
        ds(n)->OnBeforeEdit = [M](data::TDataSet* D) {
            data::TField* c = campo(D, "FOR_IN_CODIGO");
            M->VerificaAcessoFormula(D, c ? c->AsInteger() : 0);
        };
}

// ------------------------------------------------------------ the script cache

int TDM_Geral::PadraoFormulas() { return RetornaPadrao(DataSet(QStringLiteral("CL_Forms_")), TabelaFormulas); }

// Drops every cached row: the dataset is closed, its columns rebuilt from kColunasCache and an
// empty in-memory dataset created.
void TDM_Geral::RecriaFormsCache() {
    TOxClientDataSet* cache = DataSet(QStringLiteral("Cl_FormsCache_"));
    cache->Close();
    cache->FieldDefs().Clear();
    for (const ColunaCache& c : kColunasCache) cache->FieldDefs().Add(QString::fromLatin1(c.Nome), c.Tipo, c.Tamanho);
    cache->CreateDataSet();
}

// On success the cache cursor stays on the found row, which the readers below rely on. A miss
// triggers one server fetch and a second lookup; a name still absent returns false, and each later
// call fetches again.
bool TDM_Geral::ExisteScript(const String& Nome) {
    TOxClientDataSet* cache = DataSet(QStringLiteral("Cl_FormsCache_"));
    if (cache->Locate(QStringLiteral("FOR_ST_NOME"), Variant(Nome))) return true;
    CarregaScriptsCache(Nome);
    return cache->Locate(QStringLiteral("FOR_ST_NOME"), Variant(Nome));
}

void TDM_Geral::CarregaScriptsCache(const String& Nome) {
    // Request 543 with table, default and name returns a data packet, loaded into a temporary
    // dataset that is freed when the call ends.
    const Variant pacote = ChamaServidor(Rs_Orvex2000, {Variant(543), Variant(TabelaFormulas), Variant(PadraoFormulas()), Variant(Nome)});
    std::unique_ptr<TOxClientDataSet> temp(new TOxClientDataSet(this));
    temp->SetData(pacote);
    TOxClientDataSet* cache = DataSet(QStringLiteral("Cl_FormsCache_"));
    for (temp->First(); !temp->Eof(); temp->Next()) {
        cache->Append();
        for (int i = 0; i < temp->Fields().Count(); ++i) {
            data::TField* origem = temp->Fields()[i];
            // Columns are matched by name: packet columns the cache lacks are dropped, and cache
            // columns the packet lacks stay null.
            if (data::TField* destino = cache->FindField(origem->FieldName())) destino->SetValue(origem->Value());
        }
        cache->Post();
    }
    temp->Close();
}

// Empty when the script is absent; otherwise the formula text of the row ExisteScript positioned.
String TDM_Geral::GetScript(const String& Nome) {
    return ExisteScript(Nome) ? texto(DataSet(QStringLiteral("Cl_FormsCache_")), "FOR_ST_FORMULA") : String();
}

String TDM_Geral::GetClasseScript(const String& Nome) {
    return ExisteScript(Nome) ? texto(DataSet(QStringLiteral("Cl_FormsCache_")), "FOR_ST_FORMCLASS") : String();
}

// Active means status exactly 'A'; a cached row with a null status counts as inactive.
bool TDM_Geral::ScriptAtivo(const String& Nome) {
    return ExisteScript(Nome) && texto(DataSet(QStringLiteral("Cl_FormsCache_")), "FOR_CH_STATUS") == QLatin1String("A");
}

// True only for a found script with non-empty text, so a registered name without formula text
// gives false.
bool TDM_Geral::TemScript(const String& Nome) {
    return ExisteScript(Nome) && !texto(DataSet(QStringLiteral("Cl_FormsCache_")), "FOR_ST_FORMULA").isEmpty();
}

String TDM_Geral::GetScriptsVinculados(const String& Nome) {
    // Request 544 goes straight to the server, bypassing the cache; a null or empty reply becomes
    // an empty string.
    const Variant r = ChamaServidor(Rs_Orvex2000, {Variant(544), Variant(TabelaFormulas), Variant(PadraoFormulas()), Variant(Nome)});
    return r.IsNull() || r.IsEmpty() ? String() : r.AsString();
}

void TDM_Geral::RemoveScriptCache(int Codigo) {
    TOxClientDataSet* cache = DataSet(QStringLiteral("Cl_FormsCache_"));
    // Does nothing when the cache is not open or has no row with that code.
    if (cache->Active() && cache->Locate(QStringLiteral("FOR_IN_CODIGO"), Variant(Codigo))) cache->Delete();
}

void TDM_Geral::VerificaAcessoFormula(data::TDataSet* DataSet, int Codigo) {
    // Only rows marked non-global 'N' are checked; a null dataset, a missing field or any other
    // value lets the edit through.
    if (!DataSet || texto(DataSet, "FOR_BO_GLOBAL") != QLatin1String("N")) return;
    const String de = QStringLiteral("FROM OXGLO.GLO_GRUPO_USUARIO GRU, OXGLO.GLO_USUARIOS_FORMULA FUS");
    const String onde = QStringLiteral("WHERE GRU.GRU_IN_CODIGO = FUS.GRU_IN_CODIGO");
    const String codigo = QStringLiteral("  AND FOR_IN_CODIGO     = ") + QString::number(Codigo);
    rtl::TStringList sql;
    sql.Add(QStringLiteral("SELECT GRU.GRU_IN_CODIGO, GRU.GRU_ST_NOME"));
    sql.Add(de);
    sql.Add(onde);
    sql.Add(QStringLiteral("  AND GRU.GRU_IN_CODIGO = ") + QString::number(Usuario));
    sql.Add(codigo);
    // First query: a link between this formula and the group whose code equals Usuario; any row
    // found grants access and leaves Cl_Query open.
    Cl_Query->Close();
    Cl_Query->SetSQL(sql);
    Cl_Query->Open();
    if (!Cl_Query->IsEmpty()) return;
    Cl_Query->Close();
    sql.Clear();
    // Second query lists every group linked to the formula; their names, each followed by two
    // spaces, go into the message, which is empty when no group is linked.
    sql.Add(QStringLiteral("SELECT GRU.GRU_IN_CODIGO, GRU_ST_NOME"));
    sql.Add(de);
    sql.Add(onde);
    sql.Add(codigo);
    Cl_Query->SetSQL(sql);
    Cl_Query->Open();
    String nomes;
    for (Cl_Query->First(); !Cl_Query->Eof(); Cl_Query->Next())
        nomes += Cl_Query->FieldByName(QStringLiteral("GRU_ST_NOME"))->AsString() + QStringLiteral("  ");
    // Cl_Query is closed and its SQL cleared before the throw, so the next caller starts from a
    // blank query.
    Cl_Query->Close();
    Cl_Query->SetSQL(rtl::TStringList());
    throw rtl::Exception(QStringLiteral("O Usuário ") + NomeUsuario + QStringLiteral(" não possui direito de Acesso nesta formula") +
                         QStringLiteral("\r") + QStringLiteral("Apenas os Usuários ") + nomes + QStringLiteral("\r") +
                         QStringLiteral("Podem ter acesso a essa formula."));
}
