/*
 * Attaches the module's behaviour to the catalogue datasets, which are looked up by name once
 * CriaCatalogo has made them. RegrasAbertura pairs dataset names with functions that build the
 * parameters sent before opening. LigaRegras binds those, fills new rows from CatalogoPadroes
 * followed by any extra step, and attaches the save checks, the field-protection handlers and a
 * calculated field. The helpers in the anonymous namespace read and write fields by name.
 */
#include "framework/forms/uDataModuleGeralRegras.h"

#include "framework/forms/uDataModuleGeral.h"
#include "framework/forms/uDataModuleGeralCatalogo.h"
#include "framework/services/cDbUtil.h"
#include "framework/services/cUtil.h"
#include "framework/services/cUtilErros.h"
#include "framework/services/tcpip.h"

#include <cmath>
#include <map>

using rtl::Variant;

// Shown when a new action's code is above LimiteCodigoAcao.
const char* const MensagemLimiteAcao =
    "O limite da numeração do Código de Ação (999 registros) foi atingido, preencha o Código da Ação com um "
    "número ainda não utilizado!";

namespace {

// Makes a name/value pair as a two-element Variant array; each opening rule returns an array of
// these pairs to SetParametros.
Variant par(const char* Nome, const Variant& Valor) { return Variant::Of({Variant(QString::fromLatin1(Nome)), Valor}); }

// Field names are converted from Latin-1, so they must be plain ASCII names as used here.
data::TField* campo(data::TDataSet* D, const char* Nome) { return D->FieldByName(QString::fromLatin1(Nome)); }
String texto(data::TDataSet* D, const char* Nome) { return campo(D, Nome)->AsString(); }
void poe(data::TDataSet* D, const char* Nome, const Variant& V) { campo(D, Nome)->SetValue(V); }

// ACAO_BO_GRUPO other than "N" protects what only a movement action uses.
const char* const kCamposGrupo =
    "ACAO_ST_TIPO;ACAO_CH_TIPOAGENTE;ACAO_BO_DEVOLUCAO;ACAO_BO_CPAG;ACAO_BO_CREC;ACAO_BO_MOVFIN;ACAO_BO_CONTAB;"
    "ACAO_BO_IMOB;ACAO_BO_FISCAL;ACAO_BO_ORCAMENTO;ACAO_DT_LIMITE";

// In each call, a true third argument protects the fields. The parent action's code can be changed
// only while a row is being inserted.
void protegeAcao(data::TDataSet* D) {
    // Protected in the Edit state as well as in Browse.
    ProtegeCampos(D, QStringLiteral("PAI_ACAO_IN_CODIGO"), D->State() != data::dsInsert);
    // The advance fields are open only when ACAO_BO_ADIANTAMENTO is exactly "S".
    ProtegeCampos(D, QStringLiteral("ACAO_CH_TPAGNADIANT;ADIANT_TPD_ST_CODIGO"),
                  texto(D, "ACAO_BO_ADIANTAMENTO") != QLatin1String("S"));
    // Same test that ligaCamposAcao repeats on every change of TREF_ST_CODIGO.
    ProtegeCampos(D, QStringLiteral("CAUCAO_TPD_ST_CODIGO"), texto(D, "TREF_ST_CODIGO") != QLatin1String("CAUCAO"));
}

// Bound after opening, because fields exist only then; FindField lets a dataset without the field
// skip that binding. Each assignment replaces the field's earlier OnChange.
void ligaCamposAcao(data::TDataSet* D, bool ComTref) {
    if (data::TField* g = D->FindField(QStringLiteral("ACAO_BO_GRUPO")))
        g->OnChange = [](data::TField* F) {
            ProtegeCampos(F->DataSet(), QString::fromLatin1(kCamposGrupo), F->AsString() != QLatin1String("N"));
        };
    // The lookup copy LkCL_Pai_Acao_ passes false and gets only the group handler.
    if (!ComTref) return;
    if (data::TField* t = D->FindField(QStringLiteral("TREF_ST_CODIGO")))
        t->OnChange = [](data::TField* F) {
            ProtegeCampos(F->DataSet(), QStringLiteral("CAUCAO_TPD_ST_CODIGO"), F->AsString() != QLatin1String("CAUCAO"));
        };
}

// Runs after the CatalogoPadroes values for CL_Acao_ have been written.
void novaAcao(data::TDataSet* D) {
    data::TField* codigo = campo(D, "ACAO_IN_CODIGO");
    // A null code passes, and only a code above the limit is cleared, after a warning the user
    // must confirm.
    if (!codigo->IsNull() && codigo->AsInteger() > LimiteCodigoAcao) {
        MensagemDlg(QString::fromUtf8(MensagemLimiteAcao), tmAtencao, {bmOK}, 0, 0, 0, true);
        codigo->Clear();
    }
    // Set on every new action, after the table of values.
    poe(D, "ACAO_CH_TIPOVINCDOC", Variant(QStringLiteral("S")));
}

// Runs only when the row has no parent action: it then makes the action its own parent and marks
// it as a group. For example, action 7 with no parent is saved with PAI_ACAO_IN_CODIGO 7,
// ACAO_BO_GRUPO "S" and ACAO_ST_TIPO "GRUPO".
void gravaAcao(data::TDataSet* D) {
    if (!campo(D, "PAI_ACAO_IN_CODIGO")->IsNull()) return;
    poe(D, "PAI_ACAO_TAB_IN_CODIGO", campo(D, "ACAO_TAB_IN_CODIGO")->Value());
    poe(D, "PAI_ACAO_PAD_IN_CODIGO", campo(D, "ACAO_PAD_IN_CODIGO")->Value());
    poe(D, "PAI_ACAO_IN_CODIGO", campo(D, "ACAO_IN_CODIGO")->Value());
    poe(D, "ACAO_BO_GRUPO", Variant(QStringLiteral("S")));
    poe(D, "ACAO_ST_TIPO", Variant(QStringLiteral("GRUPO")));
}

// Fills the organisation key from the branch before the row is saved. The table and pattern codes
// are fixed here, and the branch is taken from FILIAL.
void gravaEncerramento(TDM_Geral* M, data::TDataSet* D) {
    // Must come first, because the organisation code below may read FIL_IN_CODIGO.
    poe(D, "FIL_IN_CODIGO", campo(D, "FILIAL")->Value());
    poe(D, "ORG_TAB_IN_CODIGO", Variant(53));
    poe(D, "ORG_PAD_IN_CODIGO", Variant(1));
    // When ORG_BO_CONSOLIDADOR is "E", the branch just copied is the organisation; any other value
    // takes the parent organisation.
    poe(D, "ORG_IN_CODIGO", texto(D, "ORG_BO_CONSOLIDADOR") == QLatin1String("E") ? campo(D, "FIL_IN_CODIGO")->Value()
                                                                                   : campo(D, "PAI_ORG_IN_CODIGO")->Value());
    poe(D, "ORG_TAU_ST_CODIGO", Variant(QStringLiteral("G")));
    // The module's current system, also sent as a parameter when these datasets open.
    poe(D, "SIS_IN_CODIGO", Variant(M->Sistema));
}

// Trims the branch list and keeps an interval only for frequency "D". The default frequency "O"
// from CatalogoPadroes therefore clears AGD_ST_INTERVALO.
void gravaAgenda(data::TDataSet* D) {
    data::TField* filiais = campo(D, "AGD_ST_FILIAIS");
    if (!filiais->IsNull()) filiais->SetAsString(filiais->AsString().trimmed());
    if (texto(D, "AGD_CH_FREQUENCIA") != QLatin1String("D")) campo(D, "AGD_ST_INTERVALO")->Clear();
}

// A reference type only once per action: a duplicate is replaced by a new
// pending row carrying its values, and the save fails.
void verificaTref(TDM_Geral* M, TOxClientDataSet* D) {
    // Each value is read as text from the row just posted.
    const auto valor = [D](const char* n) { return texto(D, n); };
    const String tref = valor("TREF_ST_CODIGO");
    // Matches rows with the same action key and reference type. Single quotes in the reference
    // type are doubled so the text stays one literal.
    const String filtro = QStringLiteral("ACAO_TAB_IN_CODIGO = ") + valor("ACAO_TAB_IN_CODIGO") +
                          QStringLiteral("and ACAO_PAD_IN_CODIGO = ") + valor("ACAO_PAD_IN_CODIGO") +
                          QStringLiteral("and ACAO_IN_CODIGO = ") + valor("ACAO_IN_CODIGO") +
                          QStringLiteral("and TREF_ST_CODIGO = '") + String(tref).replace(QLatin1Char('\''), QStringLiteral("''")) +
                          QLatin1Char('\'');
    // The copy is destroyed when the function returns or throws.
    std::unique_ptr<TOxClientDataSet> temp(new TOxClientDataSet(M));
    // A copy of all of D's rows, so filtering it leaves D's own filter and position untouched.
    temp->SetData(D->Data());
    // Values are compared whole, not as partial matches.
    temp->SetFilterOptions(data::foNoPartialCompare);
    temp->SetFilter(filtro);
    temp->SetFiltered(true);
    // One match is the row just posted; only a second match is a duplicate.
    if (temp->RecordCount() <= 1) return;
    // Read before Delete, which moves D off the row.
    const String codigo = valor("ACAO_IN_CODIGO");
    D->Delete();
    D->Append();
    // Copies every field of the copy's current row, which is one of the matching rows, into D's
    // field of the same name, if D has one.
    for (int i = 0; i < temp->Fields().Count(); ++i) {
        data::TField* origem = temp->Fields()[i];
        if (data::TField* destino = D->FindField(origem->FieldName())) destino->SetValue(origem->Value());
    }
    throw EOxError(QStringLiteral("O tipo de referência ") + tref + QStringLiteral(" já foi adicionado para o código de ação ") +
                   codigo + QStringLiteral(". Exclua ou altere o último tipo de referência inserido ou alterado."));
}

// Unchecked cast; it relies on every catalogue dataset being a TOxClientDataSet, as CriaCatalogo
// makes them.
TOxClientDataSet* ox(data::TDataSet* D) { return static_cast<TOxClientDataSet*>(D); }

}  // namespace

// Each entry lists the datasets that share one parameter function; LigaRegras runs that function
// before each open of those datasets.
const std::vector<TRegraAbertura>& RegrasAbertura() {
    static const std::vector<TRegraAbertura> regras{
        {{"CL_Tabela_"}, [](TDM_Geral* M, TOxClientDataSet*) { return Variant::Of({par("SIS_IN_CODIGO", Variant(M->Sistema))}); }},
        {{"CL_EncerraSistema_", "Cl_Log_EncerramentoSistema_"},
         [](TDM_Geral* M, TOxClientDataSet*) {
             // The computer name, user and system identify the session whose closings are listed.
             return Variant::Of({par("COMP_ST_NOME", Variant(GetNomeComputadorAplicacao())),
                                 par("USU_IN_CODIGO", Variant(M->Usuario)), par("SIS_IN_CODIGO", Variant(M->Sistema))});
         }},
        {{"CL_Rel_Registro_"},
         [](TDM_Geral* M, TOxClientDataSet*) {
             // Reads the current row of CL_Org_PaginaRel_, so that dataset must be open on the
             // wanted record before CL_Rel_Registro_ opens.
             TOxClientDataSet* p = M->DataSet(QStringLiteral("CL_Org_PaginaRel_"));
             return Variant::Of({par("REL_IN_CODIGO", campo(p, "REL_IN_CODIGO")->Value()),
                                 par("ORG_IN_CODIGO", campo(p, "ORG_IN_CODIGO")->Value())});
         }},
        {{"LkCl_Relatorio_"},
         [](TDM_Geral* M, TOxClientDataSet*) { return Variant::Of({par("SIS_IN_CODIGO", Variant(M->SistemaFormulas))}); }},
        {{"CL_AcaoContab0_", "CL_AcaoTREF_"},
         [](TDM_Geral* M, TOxClientDataSet*) {
             // Both datasets ask RetornaPadrao about CL_AcaoContab0_, not about the dataset being
             // opened.
             return Variant::Of({par("CONT_PAD_IN_CODIGO", Variant(RetornaPadrao(M->DataSet(QStringLiteral("CL_AcaoContab0_")), 40)))});
         }},
        {{"CL_AcaoClasse0_", "CL_AcaoClasse1_", "CL_AcaoClasse2_"},
         [](TDM_Geral* M, TOxClientDataSet*) {
             // All three class datasets take their pattern from CL_AcaoClasse0_.
             return Variant::Of({par("CLA_PAD_IN_CODIGO", Variant(RetornaPadrao(M->DataSet(QStringLiteral("CL_AcaoClasse0_")), 350)))});
         }},
        {{"CL_Usuario_"},
         [](TDM_Geral* M, TOxClientDataSet*) {
             // The floor keeps only the day part of the server's login date, dropping the time of
             // day.
             return Variant::Of({par("USU_DT_LOGIN", Variant::FromDate(std::floor(M->DataLoginServidor()))),
                                 par("USU_IN_CODIGO", Variant(M->Usuario)), par("USU_ST_ENDERECOIP", Variant(GetLocalIPStr()))});
         }},
    };
    // Same static lifetime as the catalogue tables.
    return regras;
}

// Must run after CriaCatalogo has made every dataset. Each assignment replaces any handler already
// present on that event.
void LigaRegras(TDM_Geral* M) {
    auto ds = [M](const char* n) { return M->DataSet(QString::fromLatin1(n)); };

    for (const TRegraAbertura& r : RegrasAbertura())
        for (const char* nome : r.DataSets)
            ds(nome)->OnBeforeOpen = [M, regra = r.Parametros](data::TDataSet* D) { ox(D)->SetParametros(regra(M, ox(D))); };
    // Only the lookups' copy offers group actions.
    ds("LkCL_Pai_Acao_")->OnBeforeOpen = [](data::TDataSet* D) {
        // The filter is applied only when the dataset's name, in upper case, equals this exact
        // text; otherwise the handler returns at once.
        if (D->Name().toUpper() != QLatin1String("CL_ATUAL_LK_PAI_ACAO_")) return;
        D->SetFilter(QStringLiteral("ACAO_BO_GRUPO = 'S'"));
        D->SetFiltered(true);
    };

    // New rows: the table of values first, then what is not a plain value.
    std::map<QString, std::function<void(data::TDataSet*)>> depois{
        {QStringLiteral("CL_Acao_"), novaAcao},
        {QStringLiteral("CL_AcaoMovimento_"),
         [M](data::TDataSet* D) {
             poe(D, "ACAOM_DT_INCLUSAO", Variant::FromDate(M->DataHoraServidor()));
             poe(D, "ACAOM_DT_ALTERACAO", Variant::FromDate(M->DataHoraServidor()));
             poe(D, "USU_IN_INCLUSAO", Variant(M->Usuario));
             poe(D, "USU_IN_ALTERACAO", Variant(M->Usuario));
         }},
        {QStringLiteral("CL_Relatorio_"),
         [](data::TDataSet* D) { poe(D, "REL_PAD_IN_CODIGO", Variant(RetornaPadrao(D, 51))); }},
    };
    // A dataset with a table of values gets one handler that writes the values and then runs its
    // extra step. For example, CL_Acao_ gets its defaults, then novaAcao.
    for (const TPadroesNovoRegistro& p : CatalogoPadroes()) {
        const auto valores = p.Valores;
        // Extracting removes the entry, so the loop below sees only datasets without a table;
        // CL_AcaoMovimento_ is the one left. Each dataset must appear once in CatalogoPadroes, or
        // the later handler replaces the earlier one.
        auto resto = depois.extract(QString::fromLatin1(p.DataSet));
        std::function<void(data::TDataSet*)> extra = resto ? resto.mapped() : nullptr;
        ds(p.DataSet)->OnCLNewRecord = [valores, extra](data::TDataSet* D) {
            for (const TValorPadrao& v : valores)
                poe(D, v.Campo, v.Numero ? Variant(QString::fromLatin1(v.Valor).toDouble()) : Variant(QString::fromUtf8(v.Valor)));
            if (extra) extra(D);
        };
    }
    // Binds the extra steps of datasets that have no table of values.
    for (auto& [nome, f] : depois) M->DataSet(nome)->OnCLNewRecord = f;

    // Saving.
    ds("CL_Acao_")->OnBeforePost = gravaAcao;
    for (const char* n : {"CL_EncerraSistema_", "Cl_Log_EncerramentoSistema_"})
        ds(n)->OnBeforePost = [M](data::TDataSet* D) { gravaEncerramento(M, D); };
    ds("CL_AgendaInt_")->OnBeforePost = gravaAgenda;
    // The motive is trimmed right after editing starts, not at save.
    ds("CL_EncerraSistema_")->OnAfterEdit = [](data::TDataSet* D) {
        data::TField* f = campo(D, "LOG_ST_MOTIVO");
        if (!f->IsNull()) f->SetAsString(f->AsString().trimmed());
    };
    // Runs after the post, so the row just saved is part of the data that verificaTref copies and
    // counts.
    ds("CL_AcaoTREF_")->OnAfterPost = [M](data::TDataSet* D) { verificaTref(M, ox(D)); };

    // Field protection.
    ds("CL_Acao_")->OnProtegeCampos = protegeAcao;
    // Field handlers are bound on each open, because the fields exist only once the dataset is
    // open.
    ds("CL_Acao_")->OnAfterOpen = [](data::TDataSet* D) { ligaCamposAcao(D, true); };
    ds("LkCL_Pai_Acao_")->OnAfterOpen = [](data::TDataSet* D) { ligaCamposAcao(D, false); };

    // Whether a process runs a statement.
    ds("CL_Processo_")->AdicionaCampoCalculado(QStringLiteral("PRC_BO_SQL"), data::ftBoolean);
    // PRC_BO_SQL is true exactly when PRC_ST_SQL is not null.
    ds("CL_Processo_")->OnCalcFields = [](data::TDataSet* D) {
        campo(D, "PRC_BO_SQL")->SetAsBoolean(!campo(D, "PRC_ST_SQL")->IsNull());
    };
}
