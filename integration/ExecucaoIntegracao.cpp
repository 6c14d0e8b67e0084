// The integration run: step sequence with retry, staging procedures and the
// copies between the ERP and the portal.
#include "ExecucaoIntegracao.h"
#include "ConjuntoTextos.h"
#include "Etapas.h"
#include "EncerramentoPorSinal.h"
#include "GeracaoSql.h"
#include "RelatorioExecucao.h"

#include "framework/services/cUtil.h"
#include "rtl/Clock.h"
#include "rtl/IniFiles.h"

#include <QFile>
#include <algorithm>
#include <unordered_map>
#include <charconv>
#include <cmath>
#include <cstring>
#include <QRegularExpression>

namespace integracao {

namespace {

// Line end of the connection log and of the failure texts, which put the error, the statement and
// a final line end each on their own line.
const QString CRLF = QStringLiteral("\r\n");

// A step that fails is tried again after a pause, up to kTentativas attempts
// in all; then the run is abandoned. The ERP log's abandon row has always
// counted the retries alone.
constexpr int kTentativas = 71;
// 70 with the 71 attempts; the summary report's retry and abandon lines count attempts with
// kTentativas itself.
constexpr int kTentativasNoLogErp = kTentativas - 1;
// Five minutes: a step that fails every time pauses 70 times, 350 minutes, before the run is
// abandoned, not counting the attempts themselves.
constexpr unsigned kPausaEntreTentativasMs = 300000;

// How codificaEm turns a column of the current row into SQL text. DescricaoLote names the values
// by position, so its name list must follow this order.
enum class Cod {
    Texto,          // quoted literal, NULL gives ''
    TextoAparado,   // quoted after trimming
    TextoBruto,     // unquoted when a plain number, '' when NULL
    DataPortal,     // CONVERT(Date,'dd/mm/yyyy',103) or null
    DataPortalSemNulo,
    ValorPortal,    // amount*100 + "/100.00"
    ValorErp,       // amount*100 + "/100"
    DataErp,        // to_date('dd/mm/yyyy','DD/MM/YYYY') or null
    Agora,          // getdate()
    Nulo,           // the word null
};

}  // namespace

// One target column: nome goes into the INSERT's column list, fonte is the source field read, and
// cod picks the encoding. Agora and Nulo columns leave fonte empty, as they read no field.
struct Coluna {
    const char* nome;
    const char* fonte;
    Cod cod;
};

namespace {

// Amounts go out scaled by 100 so two-decimal values carry no decimal point.
// The scaling moves the decimal point in the shortest text that reads back as
// the same double, so the statement carries the exact value; any remaining
// fraction is written with a dot, never the process decimal comma, which
// would split the value into two columns. Written in place, as every amount of
// every row passes here.
void acrescentaValorEscalado(QString& saida, double v) {
    // Zero gives '0' directly, and a NaN or infinite amount is written as 0 too, so ValorPortal
    // then yields 0/100.00.
    if (v == 0.0 || !std::isfinite(v)) {
        saida += QLatin1Char('0');
        return;
    }
    char buf[64];
    // The shortest round-trip text in scientific form: 1234.5 gives '1.2345e+03'.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char* p = buf;
    const bool negativo = *p == '-';
    if (negativo) ++p;
    char mant[32];
    int n = 0;
    // Collects the mantissa digits without the point: '1.2345' gives '12345', n = 5.
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') mant[n++] = *p;
    int expoente = 0;
    // from_chars takes no leading '+', so it is skipped; a '-' is parsed as part of the exponent.
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, expoente);
    // value = mant * 10^(exp - (digits - 1)); scaled by 100
    const int exp10 = expoente - (n - 1) + 2;
    // 700 characters cover the widest output: a double's decimal exponent stays within about ±324
    // and its shortest mantissa has at most 17 digits, plus sign, point and the two places of the
    // scaling.
    char out[700];
    int o = 0;
    if (negativo) out[o++] = '-';
    // For 1234.5, exp10 = 3 - 4 + 2 = 1: the digits '12345' and one zero give 123450.
    if (exp10 >= 0) {
        std::memcpy(out + o, mant, size_t(n));
        o += n;
        std::memset(out + o, '0', size_t(exp10));
        o += exp10;
    } else if (const int inteiros = n + exp10; inteiros > 0) {
        std::memcpy(out + o, mant, size_t(inteiros));
        o += inteiros;
        out[o++] = '.';
        std::memcpy(out + o, mant + inteiros, size_t(n - inteiros));
        o += n - inteiros;
    } else {
        out[o++] = '0';
        out[o++] = '.';
        std::memset(out + o, '0', size_t(-inteiros));
        o += -inteiros;
        std::memcpy(out + o, mant, size_t(n));
        o += n;
    }
    saida += QLatin1String(out, o);
}

// Matches an optional minus, digits, and an optional point followed by digits. '1e5', '+3', '.5',
// '1.' and ' 12' fail and are quoted instead.
bool numeroSimples(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return re.match(s).hasMatch();
}

// Appends s as a quoted literal, its quotes doubled: 'O''Brien'.
void acrescentaAspas(QString& out, QStringView s) {
    // Sized once and written in place: this runs for nearly every value of every row.
    qsizetype aspas = 0;
    // Quotes are counted first so the string grows once: 'O'Brien', 7 characters with one quote,
    // takes 7 + 1 + 2 = 10.
    for (const QChar c : s) aspas += c == QLatin1Char('\'');
    const qsizetype de = out.size();
    out.resize(de + s.size() + aspas + 2);
    QChar* w = out.data() + de;
    *w++ = QLatin1Char('\'');
    // Without quotes inside, the text is copied as one block.
    if (aspas == 0) {
        std::copy_n(s.data(), s.size(), w);
        w += s.size();
    } else {
        for (const QChar c : s) {
            *w++ = c;
            if (c == QLatin1Char('\'')) *w++ = c;
        }
    }
    *w = QLatin1Char('\'');
}

// Appends the SQL text of column c of the current row; f is the column's field
// (none for the columns that read no field).
void codificaEm(QString& out, ado::TField* f, const Coluna& c) {
    switch (c.cod) {
    case Cod::Agora: out += QLatin1String("getdate()"); return;
    case Cod::Nulo: out += QLatin1String("null"); return;
    // Texto and TextoAparado quote whatever AsString gives; a quote in the value is doubled, so it
    // never closes the literal.
    case Cod::Texto: acrescentaAspas(out, f->AsString()); return;
    case Cod::TextoAparado: acrescentaAspas(out, AllTrim(f->AsString())); return;
    case Cod::TextoBruto: {
        // Only a plain number goes out unquoted: anything else in the field
        // would otherwise run as SQL on the portal.
        if (f->IsNull()) {
            out += QLatin1String("''");
            return;
        }
        const QString t = f->AsString();
        if (numeroSimples(t)) out += t;
        else acrescentaAspas(out, t);
        return;
    }
    // A null field gives null. Otherwise the case falls through to the same CONVERT as
    // DataPortalSemNulo, whose style 103 reads the dd/mm/yyyy text the staging selects produce
    // with to_char.
    case Cod::DataPortal:
        if (f->IsNull()) {
            out += QLatin1String("null");
            return;
        }
        [[fallthrough]];
    case Cod::DataPortalSemNulo:
        out += QLatin1String("CONVERT(Date,");
        acrescentaAspas(out, f->AsString());
        out += QLatin1String(",103)");
        return;
    // The .00 makes SQL Server divide as decimals: 123450/100.00 reads back 1234.50.
    case Cod::ValorPortal:
        acrescentaValorEscalado(out, f->AsFloat());
        out += QLatin1String("/100.00");
        return;
    case Cod::ValorErp:
        acrescentaValorEscalado(out, f->AsFloat());
        out += QLatin1String("/100");
        return;
    // The explicit mask matches the dd/mm/yyyy text that the portal selects produce with Convert
    // style 103.
    case Cod::DataErp:
        if (f->IsNull()) {
            out += QLatin1String("null");
            return;
        }
        out += QLatin1String("to_date(");
        acrescentaAspas(out, f->AsString());
        out += QLatin1String(",'DD/MM/YYYY')");
        return;
    }
    // Reached only when c.cod holds none of the enumerators the switch lists.
    out += QLatin1String("null");
}

// Agora and Nulo read no field, so FieldByName is never asked for their empty fonte.
bool leCampo(const Coluna& c) { return c.cod != Cod::Agora && c.cod != Cod::Nulo; }

// Finds the field by name on each call; used by the per-row reloads, through valores.
QString codifica(ado::TADOQuery* q, const Coluna& c) {
    QString s;
    codificaEm(s, leCampo(c) ? q->FieldByName(QString::fromLatin1(c.fonte)) : nullptr, c);
    return s;
}

// The fields the columns read in q's current opening, found by name once rather
// than per row (nullptr for a column that reads none). Raises as FieldByName does.
std::vector<ado::TField*> camposDe(ado::TADOQuery* q, const std::vector<Coluna>& cols) {
    // Index i holds the field of cols[i], which acrescentaValores relies on.
    std::vector<ado::TField*> r;
    r.reserve(cols.size());
    for (const auto& c : cols) r.push_back(leCampo(c) ? q->FieldByName(QString::fromLatin1(c.fonte)) : nullptr);
    return r;
}

// Appends the values of the current row, separated by sep.
void acrescentaValores(QString& out, const std::vector<ado::TField*>& campos, const std::vector<Coluna>& cols, QLatin1String sep) {
    // campos and cols are read in parallel, so campos must be at least as long as cols.
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i) out += sep;
        codificaEm(out, campos[i], cols[i]);
    }
}

// Column names only, in definition order, for example 'nome, dthora'.
QString listaColunas(const std::vector<Coluna>& cols, const QString& sep) {
    QStringList l;
    for (const auto& c : cols) l << QString::fromLatin1(c.nome);
    return l.join(sep);
}

// One encoded text per column, each field found afresh by name.
QStringList valores(ado::TADOQuery* q, const std::vector<Coluna>& cols) {
    QStringList l;
    for (const auto& c : cols) l << codifica(q, c);
    return l;
}

// ---------------------------------------------------------------- batched copies

}  // namespace

// A key column of a staging delete; nuloComIsNull: a row without value is
// matched with "is null" (elsewhere the empty literal, which matches nothing).
struct ChaveApagar {
    // The field's name in both the staging row and the delete's where clause.
    const char* campo;
    // Only contrato_nro of the contract copy sets it.
    bool nuloComIsNull = false;
};

// One batched copy: what it reads from staging, what it inserts on the portal, how each row's
// staging delete is built, and how its failures and counts are reported.
struct DefLote {
    // Matches the definicao of the step's row in the step table.
    const char* chave;
    const char* tabelaContada;  // staging table, also of the deletes
    // The ERP select, one line each; its column aliases are the fonte names the columns read.
    QStringList select;
    // The portal table the INSERTs name.
    const char* alvo;
    std::vector<Coluna> colunas;
    // Appended after each INSERT; with '' a batch's statements run together, separated only by the
    // next INSERT keyword.
    const char* terminador;  // ";" or ""
    std::vector<ChaveApagar> chavesApagar;  // what a row's staging delete matches on
    // Written before the key value in a row's failure text: 'Contrato ', then the key, then ':'.
    const char* rotuloLinha;
    // The field whose value names the row in a failure text and in an owed row.
    const char* campoChave;
    // The portal table counted after the copy to give the rows inserted.
    const char* contada;
    // When set, the portal query is closed and emptied before the first batch, so a failure before
    // any batch quotes no earlier statement.
    bool limpaConsulta;
    bool erroSoPortal;       // the row error quotes only the portal query's text
    // Only the statement copy sets one, 2500: every 2500th staging row reconnects the portal
    // before the row is added.
    int reconectaACada;      // rows between extra portal reconnects, 0 for none
};

namespace {

// The names the copies read on every row, made once: campo is always a literal.
const QString& nomeCampo(const char* campo) {
    // Keyed by the literal's address, not its text, so each literal is converted once and the
    // field lookups on every row reuse the QString.
    static std::unordered_map<const char*, QString> nomes;
    auto it = nomes.find(campo);
    if (it == nomes.end()) it = nomes.emplace(campo, QString::fromLatin1(campo)).first;
    return it->second;
}

// The field quoted as an SQL literal, for the city copy.
QString q(ado::TADOQuery* qr, const char* campo) {
    const QString v = qr->FieldByName(nomeCampo(campo))->AsString();
    QString s;
    s.reserve(v.size() + 2);
    acrescentaAspas(s, v);
    return s;
}

// The first line as given, each further column on its own line after a comma, then the FROM line:
// ('select a', {'b'}, 'from t') gives 'select a', ',b', 'from t'.
QStringList linhasSelect(const char* primeira, std::initializer_list<const char*> resto, const char* from) {
    QStringList l;
    l << QString::fromUtf8(primeira);
    for (const char* r : resto) l << QStringLiteral(",") + QString::fromUtf8(r);
    l << QString::fromUtf8(from);
    return l;
}

// Built once on first use, in the DefLote field order. Dates leave the ERP as dd/mm/yyyy text
// through to_char, so the DataPortal columns can convert them with style 103. Every copy stamps
// dthora with getdate() rather than reading the staging dt_hora.
const std::vector<DefLote>& definicoesLote() {
    static const std::vector<DefLote> defs = {
        {"InsereIntegContrato", "OPF_TMP_INTEGRA_CTOS",
         linhasSelect("SELECT CONTRATO_NRO",
                      {"CLIENTE", "ASS_IN_CODIGO", "COD_BLOCO", "UNIDADE", "to_char(DT_CONTRATO, 'DD/MM/YYYY') DT_CONTRATO",
                       "VLR_CONTRATO", "VLR_FGTS", "VLR_SUBSIDIO", "VLR_FINANC", "FLX_RE_VALORCRI", "FLX_RE_VALORITBI",
                       "FLX_RE_VALOROUTRASTX", "VLR_TERRENO", "TOTAL_SALDO", "PERCENTUAL_PRO_SOLUTO", "TOTAL_PAGO_CONTRATO",
                       "TIPO_CONTRATO", "FLAG_CESSAO", "TIPO_RENDA", "VLR_AVALIACAO", "SITUACAO_ORIGINAL", "PREVISAO_PROCESSO",
                       "POSICAO_PROCESSO", "ANALISTA", "to_char(DT_ENVIO_ASSESSORIA, 'DD/MM/YYYY') DT_ENVIO_ASSESSORIA",
                       "VLR_FGTS_APROVADO", "VLR_SUBSIDIO_APROVADO", "VLR_FINANCIAMENTO", "TAXA_BANCO", "BANCO_FINANCIAMENTO",
                       "TAXA_VMD", "LOTE_ASSOCIATIVO", "to_char(DT_LOTE_ASSOCIATIVO, 'DD/MM/YYYY') DT_LOTE_ASSOCIATIVO",
                       "COD_ORVEX", "COD_UNIDADE", "to_char(DT_HORA, 'DD/MM/YYYY')DT_HORA", "VLR_MULTA", "VLR_JUROS",
                       "TOTAL_PAGO_C", "TOTAL_PAGO_NC", "VLR_RECURSO_PROPRIO", "to_char(DT_CONGELAMENTO, 'DD/MM/YYYY') DT_CONGELAMENTO",
                       "FLX_BO_SFH", "CNPJ_ASSESSORIA", "COD_ASSESSORIA", "NUM_CONTRATO_AG_FIN", "VLR_TOTAL_APORTE",
                       "VLR_TOTAL_DEVOLUCAO", "CTO_RENEGOCIADO", "CPF_RESP_PASTA", "GARAGEM"},
                      "  FROM OXOPF.OPF_TMP_INTEGRA_CTOS"),
         "integ.contrato",
         {{"contrato_nro", "contrato_nro", Cod::Texto}, {"cod_bloco", "cod_bloco", Cod::Texto},
          {"unidade", "unidade", Cod::Texto}, {"dt_contrato", "dt_contrato", Cod::DataPortal},
          {"vlr_contrato", "vlr_contrato", Cod::ValorPortal}, {"vlr_fgts", "vlr_fgts", Cod::ValorPortal},
          {"vlr_subsidio", "vlr_subsidio", Cod::ValorPortal}, {"vlr_financ", "vlr_financ", Cod::ValorPortal},
          {"vlr_cri", "flx_re_valorcri", Cod::ValorPortal}, {"vlr_itbi", "flx_re_valoritbi", Cod::ValorPortal},
          {"vlr_outras_taxas", "flx_re_valoroutrastx", Cod::ValorPortal}, {"vlr_terreno", "vlr_terreno", Cod::ValorPortal},
          {"total_saldo", "total_saldo", Cod::ValorPortal}, {"percentual_pro_soluto", "percentual_pro_soluto", Cod::ValorPortal},
          {"total_pago_contrato", "total_pago_contrato", Cod::ValorPortal}, {"tipo_contrato", "tipo_contrato", Cod::Texto},
          {"tipo_renda", "tipo_renda", Cod::Texto}, {"vlr_avaliacao", "vlr_avaliacao", Cod::ValorPortal},
          {"situacao_original", "situacao_original", Cod::Texto}, {"previsao_processo", "previsao_processo", Cod::Texto},
          {"analista", "analista", Cod::Texto}, {"dt_envio_assessoria", "dt_envio_assessoria", Cod::DataPortal},
          {"vlr_fgts_aprovado", "vlr_fgts_aprovado", Cod::ValorPortal},
          {"vlr_subsidio_aprovado", "vlr_subsidio_aprovado", Cod::ValorPortal},
          {"vlr_financiamento", "vlr_financiamento", Cod::ValorPortal}, {"taxa_banco", "taxa_banco", Cod::ValorPortal},
          {"banco_financiamento", "banco_financiamento", Cod::Texto}, {"taxa_vmd", "taxa_vmd", Cod::ValorPortal},
          {"vlr_total_aporte", "vlr_total_aporte", Cod::ValorPortal},
          {"vlr_total_devolucao", "vlr_total_devolucao", Cod::ValorPortal},
          {"lote_associativo", "lote_associativo", Cod::TextoBruto},
          {"dt_lote_associativo", "dt_lote_associativo", Cod::DataPortal}, {"cod_orvex", "cod_orvex", Cod::Texto},
          {"cod_unidade", "cod_unidade", Cod::Texto}, {"dthora", "", Cod::Agora}, {"vlr_multa", "vlr_multa", Cod::ValorPortal},
          {"vlr_juros", "vlr_juros", Cod::ValorPortal}, {"total_pago_nc", "total_pago_nc", Cod::ValorPortal},
          {"total_pago_c", "total_pago_c", Cod::ValorPortal}, {"vlr_recurso_proprio", "vlr_recurso_proprio", Cod::ValorPortal},
          {"cod_assessoria", "cod_assessoria", Cod::Texto}, {"dt_congelamento", "dt_congelamento", Cod::DataPortal},
          {"cto_renegociado", "cto_renegociado", Cod::Texto}, {"cpf_resp_pasta", "cpf_resp_pasta", Cod::Texto},
          {"garagem", "garagem", Cod::Texto}, {"num_contrato_ag_fin", "num_contrato_ag_fin", Cod::Texto}},
         ";",
         {{"contrato_nro", true}, {"ass_in_codigo"}, {"cod_bloco"}, {"unidade"}},
         "Contrato ", "contrato_nro", "integ.contrato", true, false, 0},
        {"InsereIntegContratoCessao", "opf_tmp_integra_cto_cessao",
         QStringList{QStringLiteral("select CONTRATO_NRO,"), QStringLiteral("to_char(DT_HORA, 'DD/MM/YYYY') DT_HORA,"),
                     QStringLiteral("CPF_CLIENTE,"), QStringLiteral("to_char(DT_CESSAO, 'DD/MM/YYYY') DT_CESSAO,"),
                     QStringLiteral("COD_CLIENTE"), QStringLiteral("  from oxopf.opf_tmp_integra_cto_cessao")},
         "INTEG.contrato_cessao",
         {{"contrato_nro", "contrato_nro", Cod::Texto}, {"dthora", "", Cod::Agora}, {"cpf_cliente", "cpf_cliente", Cod::Texto},
          {"dt_cessao", "dt_cessao", Cod::DataPortal}, {"cod_cliente", "cod_cliente", Cod::Texto}},
         "",
         {{"contrato_nro"}, {"dt_cessao"}, {"cod_cliente"}},
         "Contrato ", "contrato_nro", "integ.contrato_cessao", false, false, 0},
        {"InsereIntegContratoParticipante", "opf_tmp_integra_participante", QStringList{QStringLiteral("select * from oxopf.opf_tmp_integra_participante")},
         "integ.contrato_participante",
         {{"contrato_nro", "contrato_nro", Cod::Texto}, {"cpf_cliente", "cpf_cliente", Cod::TextoAparado},
          {"dthora", "", Cod::Agora}, {"cod_cliente", "cod_orvex", Cod::Texto},
          {"pecent_participacao", "percent_participacao", Cod::ValorPortal}, {"participantes", "participantes", Cod::Texto},
          {"flg_principal", "flag_principal", Cod::Texto}},
         ";",
         {{"contrato_nro"}, {"cod_orvex"}},
         "AgenteParticip ", "cod_orvex", "integ.contrato_participante", true, false, 0},
        {"InsereIntegCliente", "opf_tmp_integra_cliente",
         linhasSelect("select nome",
                      {"tipo", "cpf_cnpj", "rg", "to_char(dt_emissao_rg,'DD/MM/YYYY')dt_emissao_rg", "end_logradouro", "end_num",
                       "end_cidade", "end_cep", "end_bairro", "email", "email_comerc", "to_char(dt_nasc,'DD/MM/YYYY')dt_nasc",
                       "local_nasc", "nome_pai", "nome_mae", "nacionalidade", "estado_civil", "sexo", "regime_matrimonio",
                       "conjuge_cpf", "cod_orvex", "profissao", "conj_nome", "conj_profissao", "conj_rg",
                       "to_char(conj_dt_emissao_rg,'DD/MM/YYYY')conj_dt_emissao_rg", "conj_sexo", "conj_nacionalidade",
                       "to_char(conj_dt_nasc,'DD/MM/YYYY')conj_dt_nasc", "to_char(dt_hora,'DD/MM/YYYY')dt_hora"},
                      "     from oxopf.opf_tmp_integra_cliente"),
         "integ.cliente",
         {{"nome", "nome", Cod::Texto}, {"tipo", "tipo", Cod::Texto}, {"cpf_cnpj", "cpf_cnpj", Cod::Texto},
          {"rg", "rg", Cod::Texto}, {"dt_emissao_rg", "dt_emissao_rg", Cod::DataPortal},
          {"end_logradouro", "end_logradouro", Cod::Texto}, {"end_cidade", "end_cidade", Cod::Texto},
          {"end_cep", "end_cep", Cod::Texto}, {"end_bairro", "end_bairro", Cod::Texto}, {"email", "email", Cod::Texto},
          {"email2", "", Cod::Nulo}, {"dt_nasc", "dt_nasc", Cod::DataPortal}, {"local_nasc", "local_nasc", Cod::Texto},
          {"nome_pai", "nome_pai", Cod::Texto}, {"nome_mae", "nome_mae", Cod::Texto},
          {"nacionalidade", "nacionalidade", Cod::Texto}, {"estado_civil", "estado_civil", Cod::Texto},
          {"sexo", "sexo", Cod::Texto}, {"regime_matrimonio", "regime_matrimonio", Cod::Texto},
          {"conjuge_cpf", "conjuge_cpf", Cod::Texto}, {"cod_orvex", "cod_orvex", Cod::Texto},
          {"profissao", "profissao", Cod::Texto}, {"conj_nome", "conj_nome", Cod::Texto},
          {"conj_profissao", "conj_profissao", Cod::Texto}, {"conj_rg", "conj_rg", Cod::Texto},
          {"conj_dt_emissao_rg", "conj_dt_emissao_rg", Cod::DataPortal}, {"conj_sexo", "conj_sexo", Cod::Texto},
          {"conj_nacionalidade", "conj_nacionalidade", Cod::Texto}, {"conj_dt_nasc", "conj_dt_nasc", Cod::DataPortal},
          {"dthora", "", Cod::Agora}},
         ";",
         {{"cod_orvex"}},
         "Cliente ", "cod_orvex", "integ.cliente", true, false, 0},
        {"InsereIntegClienteContato", "opf_tmp_integra_contato",
         linhasSelect("select cpf_cliente", {"fone", "tipo", "to_char(dt_hora, 'DD/MM/YYYY')dt_hora", "cod_orvex"},
                      "  from oxopf.opf_tmp_integra_contato"),
         "INTEG.CLIENTE_CONTATO",
         {{"cpf_cliente", "cpf_cliente", Cod::Texto}, {"fone", "fone", Cod::Texto}, {"tipo", "tipo", Cod::Texto},
          {"cod_cliente", "cod_orvex", Cod::Texto}, {"dthora", "", Cod::Agora}},
         ";",
         {{"cod_orvex"}, {"fone"}},
         "Cpf_cliente ", "cpf_cliente", "integ.cliente_contato", true, false, 0},
        {"InsereIntegBanco", "opf_tmp_integra_banco",
         QStringList{QStringLiteral("select * from oxopf.opf_tmp_integra_banco")}, "integ.banco",
         {{"codigo", "codigo", Cod::Texto}, {"nome", "nome", Cod::Texto}, {"cod_orvex", "cod_orvex", Cod::Texto},
          {"dthora", "", Cod::Agora}},
         "",
         {{"codigo"}},
         "Banco ", "codigo", "integ.banco", false, false, 0},
        {"InsereIntegContratoStatus", "opf_tmp_integra_cto_status",
         linhasSelect("select cod_orvex",
                      {"stat", "to_char(dt_status, 'DD/MM/YYYY')dt_status", "to_char(dthora, 'DD/MM/YYYY')dthora"},
                      " from oxopf.opf_tmp_integra_cto_status"),
         "integ.Contrato_Status",
         {{"cod_orvex", "cod_orvex", Cod::Texto}, {"stat", "stat", Cod::Texto},
          {"dt_status", "dt_status", Cod::DataPortal}, {"dthora", "", Cod::Agora}},
         ";",
         {{"cod_orvex"}},
         "Contrato ", "cod_orvex", "integ.Contrato_Status", false, true, 0},
        {"InsereIntegExtrato", "opf_tmp_integra_extratocli",
         linhasSelect("select contrato_nro",
                      {"parcela_nro", "parcela_tipo", "sequencia", "to_char(dt_venc, 'DD/MM/YYYY')dt_venc", "vlr_original",
                       "vlr_corrigido", "vlr_atraso", "vlr_multa", "vlr_juros", "vlr_desconto", "vlr_taxas", "vlr_pago",
                       "vlr_presente", "vlr_residuoagerar", "to_char(dt_pgto, 'DD/MM/YYYY')dt_pgto", "receita_pgto",
                       "situacao", "receita_parcela"},
                      "  from oxopf.opf_tmp_integra_extratocli"),
         "integ.Extrato",
         {{"contrato_nro", "contrato_nro", Cod::Texto}, {"parcela_nro", "parcela_nro", Cod::Texto},
          {"parcela_tipo", "parcela_tipo", Cod::Texto}, {"sequencia", "sequencia", Cod::Texto},
          {"dt_venc", "dt_venc", Cod::DataPortal}, {"vlr_original", "vlr_original", Cod::ValorPortal},
          {"vlr_corrigido", "vlr_corrigido", Cod::ValorPortal}, {"vlr_multa", "vlr_multa", Cod::ValorPortal},
          {"vlr_juros", "vlr_juros", Cod::ValorPortal}, {"vlr_atraso", "vlr_atraso", Cod::ValorPortal},
          {"vlr_desconto", "vlr_desconto", Cod::ValorPortal}, {"vlr_taxas", "vlr_taxas", Cod::ValorPortal},
          {"vlr_pago", "vlr_pago", Cod::ValorPortal}, {"vlr_presente", "vlr_presente", Cod::ValorPortal},
          {"vlr_residuoagerar", "vlr_residuoagerar", Cod::ValorPortal}, {"dt_pgto", "dt_pgto", Cod::DataPortal},
          {"receita_pgto", "receita_pgto", Cod::Texto}, {"situacao", "situacao", Cod::Texto}, {"dthora", "", Cod::Agora},
          {"receita", "receita_parcela", Cod::Texto}},
         ";",
         {{"contrato_nro"}, {"parcela_nro"}},
         "Parcela ", "parcela_nro", "integ.extrato", true, false, 2500},
    };
    return defs;
}

// Exact, case-sensitive match on the definition name; an unknown name raises rtl::Exception.
const DefLote& defLote(const char* chave) {
    for (const auto& d : definicoesLote())
        if (qstrcmp(d.chave, chave) == 0) return d;
    throw rtl::Exception(QStringLiteral("etapa de cópia não definida: %1").arg(QString::fromLatin1(chave)));
}

// ---------------------------------------------------------------- per-row reloads

}  // namespace

// One reload: the portal table is emptied and refilled with one INSERT per staging row.
struct DefRecarga {
    const char* chave;
    // The staging table counted for the ERP start row.
    const char* tabelaContada;
    QStringList select;
    const char* alvo;
    std::vector<Coluna> colunas;
    // rotuloLinha and campoChave name the failing row in the failure text, as prefix and key
    // field.
    const char* rotuloLinha;
    const char* campoChave;
    bool contaInseridos;   // count the inserts instead of the portal table
    // Puts the failing statement before the error message in the failure text, where the other
    // reloads put the message first.
    bool erroEmpreendimento;
};

namespace {

// Bloco's two dates use DataPortalSemNulo, so they are always converted. Modalidade is the only
// reload that counts its inserts instead of the portal table.
const std::vector<DefRecarga>& definicoesRecarga() {
    static const std::vector<DefRecarga> defs = {
        {"InsereIntegBloco", "opf_tmp_integra_bloco",
         linhasSelect("select cod_bloco",
                      {"nome", "unidades", "andares", "to_char(dt_lancamento, 'DD/MM/YYYY')dt_lancamento", "conta_bancaria",
                       "to_char(dt_ref_juros, 'DD/MM/YYYY')dt_ref_juros", "cod_empreendimento",
                       "to_char(dt_hora, 'DD/MM/YYYY')dt_hora", "cod_orvex", "cod_banco", "emp_est_in_codigo", "ag_bancaria",
                       "bloco_tipo"},
                      " from oxopf.opf_tmp_integra_bloco"),
         "integ.bloco",
         {{"cod_bloco", "cod_bloco", Cod::Texto}, {"nome", "nome", Cod::Texto}, {"unidades", "unidades", Cod::Texto},
          {"andares", "andares", Cod::Texto}, {"dt_lancamento", "dt_lancamento", Cod::DataPortalSemNulo},
          {"conta_bancaria", "conta_bancaria", Cod::Texto}, {"dt_ref_juros", "dt_ref_juros", Cod::DataPortalSemNulo},
          {"cod_empreend", "cod_empreendimento", Cod::Texto}, {"cod_orvex", "cod_orvex", Cod::Texto},
          {"cod_banco", "cod_banco", Cod::Texto}, {"ag_bancaria", "ag_bancaria", Cod::Texto},
          {"bloco_tipo", "bloco_tipo", Cod::Texto}, {"dthora", "", Cod::Agora}},
         "Bloco ", "cod_orvex", false, false},
        {"InsereIntegEmpreendimento", "opf_tmp_integra_empreendimento",
         linhasSelect("select cod_empreend",
                      {"nome", "unidades", "cidade", "endereco", "to_char(dt_lancamento, 'DD/MM/YYYY')dt_lancamento",
                       "to_char(dt_habitesse, 'DD/MM/YYYY')dt_habitesse", "to_char(dt_averbacao, 'DD/MM/YYYY')dt_averbacao",
                       "to_char(dt_condominio, 'DD/MM/YYYY')dt_condominio", "conta_bancaria", "situacao", "blocos",
                       "to_char(dt_hora, 'DD/MM/YYYY')dt_hora", "cod_orvex", "cod_banco", "ag_bancaria", "cod_cidade",
                       "estado", "spe", "nome_real", "end_numero", "end_complemento", "end_bairro", "end_cep"},
                      "  from oxopf.opf_tmp_integra_empreendimento"),
         "integ.empreend",
         {{"cod_empreend", "cod_empreend", Cod::Texto}, {"nome", "nome", Cod::Texto}, {"unidades", "unidades", Cod::Texto},
          {"dt_lancamento", "dt_lancamento", Cod::DataPortal}, {"dt_habitesse", "dt_habitesse", Cod::DataPortal},
          {"dt_averbacao", "dt_averbacao", Cod::DataPortal}, {"dt_condominio", "dt_condominio", Cod::DataPortal},
          {"conta_bancaria", "conta_bancaria", Cod::Texto}, {"situacao", "situacao", Cod::Texto},
          {"blocos", "blocos", Cod::Texto}, {"dthora", "", Cod::Agora}, {"cod_orvex", "cod_orvex", Cod::Texto},
          {"cod_banco", "cod_banco", Cod::Texto}, {"cod_cidade", "cod_cidade", Cod::Texto},
          {"cod_cidade_uf", "estado", Cod::Texto}, {"ag_bancaria", "ag_bancaria", Cod::Texto}, {"spe", "spe", Cod::Texto},
          {"nome_real", "nome_real", Cod::Texto}, {"end_endereco", "endereco", Cod::Texto},
          {"end_numero", "end_numero", Cod::Texto}, {"end_complemento", "end_complemento", Cod::Texto},
          {"end_bairro", "end_bairro", Cod::Texto}, {"end_cep", "end_cep", Cod::Texto}},
         "Empreendimento ", "cod_orvex", false, true},
        {"InsereIntegAssessoria", "opf_tmp_integra_assessoria",
         QStringList{QStringLiteral("select * from oxopf.opf_tmp_integra_assessoria")}, "integ.assessoria",
         {{"nome", "nome", Cod::Texto}, {"endereco", "endereco", Cod::Texto}, {"email", "email", Cod::Texto},
          {"telefone", "telefone", Cod::Texto}, {"cnpj", "cnpj", Cod::Texto}, {"cod_regional", "", Cod::Nulo},
          {"razao_social", "razao_social", Cod::Texto}, {"dthora", "", Cod::Agora},
          {"cod_assessoria", "cod_orvex", Cod::Texto}},
         "Agente ", "cod_orvex", false, false},
        {"InsereIntegModalidade", "opf_tmp_integra_modalidade",
         QStringList{QStringLiteral("select * from oxopf.opf_tmp_integra_modalidade")}, "integ.modalidade",
         {{"cod_modalidade", "cod_modalidade", Cod::Texto}, {"nome", "nome", Cod::Texto}, {"dthora", "", Cod::Agora}},
         "Modalidade ", "cod_modalidade", true, false},
    };
    return defs;
}

// The same lookup as defLote, over the reloads.
const DefRecarga& defRecarga(const char* chave) {
    for (const auto& d : definicoesRecarga())
        if (qstrcmp(d.chave, chave) == 0) return d;
    throw rtl::Exception(QStringLiteral("reload step not defined: %1").arg(QString::fromLatin1(chave)));
}

// "INSERT INTO target(columns) VALUES(" of a batch, built once.
const QString& cabecalhoInsert(const DefLote& d) {
    // Cached by the definition's address, which stays put in the static vector. For the cession
    // copy: 'INSERT INTO INTEG.contrato_cessao(contrato_nro, dthora, cpf_cliente, dt_cessao,
    // cod_cliente) VALUES('.
    static std::unordered_map<const DefLote*, QString> feitos;
    auto it = feitos.find(&d);
    if (it == feitos.end())
        it = feitos.emplace(&d, QStringLiteral("INSERT INTO ") + QString::fromLatin1(d.alvo) + QLatin1Char('(') +
                                    listaColunas(d.colunas, QStringLiteral(", ")) + QStringLiteral(") VALUES(")).first;
    return it->second;
}

// campos: the row's fields as camposDe finds them, found here when empty.
QString textoInsert(const DefLote& d, ado::TADOQuery* linha, std::vector<ado::TField*>& campos) {
    // campos is filled from the first row and then reused for every row of the same opening;
    // leLote starts each opening with an empty vector.
    if (campos.empty()) campos = camposDe(linha, d.colunas);
    const QString& cabecalho = cabecalhoInsert(d);
    QString s;
    // About 40 characters per value, so most rows fit without regrowing.
    s.reserve(cabecalho.size() + 40 * qsizetype(d.colunas.size()));
    s += cabecalho;
    acrescentaValores(s, campos, d.colunas, QLatin1String(", "));
    // ')' closes VALUES, then the definition's terminator follows.
    s += QLatin1Char(')');
    s += QLatin1String(d.terminador);
    return s;
}

// Looks the fields up afresh, for a single row on a query the caller may have moved or reopened.
QString textoInsert(const DefLote& d, ado::TADOQuery* linha) {
    std::vector<ado::TField*> campos;
    return textoInsert(d, linha, campos);
}

// Checks for a stop signal before every query it opens; the previous statement is closed and
// replaced entirely.
void abre(ado::TADOQuery* qr, const QStringList& linhas) {
    VerificaParada();
    qr->Close();
    qr->SQL().clear();
    qr->SQL().append(linhas);
    qr->Open();
}

// The same, for statements that return no rows.
void executa(ado::TADOQuery* qr, const QStringList& linhas) {
    VerificaParada();
    qr->Close();
    qr->SQL().clear();
    qr->SQL().append(linhas);
    qr->ExecSQL();
}


// "Delete oxopf.<staging> where " of a batch, built once; the deletes have
// always named the staging table in lower case.
const QString& cabecalhoDelete(const DefLote& d) {
    // Cached like the INSERT header: 'Delete oxopf.opf_tmp_integra_ctos where ' for the contract
    // copy.
    static std::unordered_map<const DefLote*, QString> feitos;
    auto it = feitos.find(&d);
    if (it == feitos.end())
        it = feitos.emplace(&d, QStringLiteral("Delete oxopf.") + QString::fromLatin1(d.tabelaContada).toLower() +
                                    QStringLiteral(" where ")).first;
    return it->second;
}

// The staging delete of the row on which r is positioned, and the
// fingerprint of the key values it matches on: two rows share it exactly when
// their deletes are the same statement.
void apagaLinha(const DefLote& d, ado::TADOQuery* r, QString& del, ConjuntoTextos::Impressao& apagar) {
    // For the contract copy, the statement reads like "Delete oxopf.opf_tmp_integra_ctos where
    // contrato_nro='10' and ass_in_codigo='7' and cod_bloco='3' and unidade='101';".
    del = cabecalhoDelete(d);
    QString valores;
    bool primeira = true;
    for (const ChaveApagar& k : d.chavesApagar) {
        ado::TField* f = r->FieldByName(nomeCampo(k.campo));
        const QString v = f->AsString();
        if (!primeira) del += QLatin1String(" and ");
        primeira = false;
        del += QLatin1String(k.campo);
        // Only a key flagged nuloComIsNull, and actually null, uses 'is null'. The N and V markers
        // then keep a null key apart from a non-null key whose text is the same.
        if (k.nuloComIsNull && f->IsNull()) {
            del += QLatin1String(" is null ");
            valores += QLatin1Char('N');
        } else {
            del += QLatin1Char('=');
            acrescentaAspas(del, v);
            if (k.nuloComIsNull) valores += QLatin1Char('V');
        }
        // Length first: no value can run into the next.
        valores += QString::number(v.size()) + QLatin1Char(':') + v;
    }
    del += QLatin1Char(';');
    // Values '12' and '3' give '2:121:3', while '1' and '23' give '1:12:23', so different keys
    // never share a fingerprint text.
    apagar = ConjuntoTextos::impressao(valores);
}

QString texto(const QString& s) { return rtl::QuotedStr(s); }

// Runs of the process under way (more than one only in tests).
int execucoesEmCurso = 0;

}  // namespace

// Counts UTF-8 bytes per character: 1 below 0x80, 2 below 0x800, 3 for the rest of the BMP and for
// a lone surrogate, 4 for a surrogate pair. It stops before the first character that would pass
// the byte limit. With bytes 5, 'aé€' needs 1 + 2 + 3 and comes back as 'aé'; a pair is never
// split.
QString cortaUtf8(const QString& s, int bytes) {
    int usados = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const char32_t c = s[i].unicode();
        const bool par = QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate();
        const int n = par ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (usados + n > bytes) break;
        usados += n;
        i += par ? 2 : 1;
    }
    return s.left(i);
}

// ---------------------------------------------------------------- settings file

String ArquivoConexaoIni() { return rtl::ApplicationFolder() + QStringLiteral("Conexao.ini"); }

// Missing sections read as empty paths, with both options on.
ParametrosExecucao LeConexaoIni(bool exigeArquivo) {
    rtl::TIniFile ini(ArquivoConexaoIni());
    // Read again before each statement of a run: a settings file gone
    // meanwhile fails the statement under its own name, not as empty paths.
    if (exigeArquivo && !QFile::exists(ArquivoConexaoIni()))
        throw rtl::EInOutError(QStringLiteral("arquivo de configuração %1 não encontrado").arg(ArquivoConexaoIni()));
    ParametrosExecucao p;
    p.sqlServer = ini.ReadString(QStringLiteral("SQLSERVER"), QStringLiteral("CAMINHO"), String());
    p.oracle = ini.ReadString(QStringLiteral("ORACLE"), QStringLiteral("CAMINHO"), String());
    // Only an exact 'N' turns an option off: 'n', 'S' or nothing leave it on.
    p.calculaSaldo = ini.ReadString(QStringLiteral("CALCULASALDO"), QStringLiteral("BOOLEAN"), String()) != QLatin1String("N");
    p.integraExtrato = ini.ReadString(QStringLiteral("INTEGRAEXTRATO"), QStringLiteral("BOOLEAN"), String()) != QLatin1String("N");
    return p;
}

// Options are written as 'S' or 'N', which LeConexaoIni reads back.
void GravaConexaoIni(const ParametrosExecucao& p) {
    rtl::TIniFile ini(ArquivoConexaoIni());
    ini.WriteString(QStringLiteral("SQLSERVER"), QStringLiteral("CAMINHO"), p.sqlServer);
    ini.WriteString(QStringLiteral("ORACLE"), QStringLiteral("CAMINHO"), p.oracle);
    ini.WriteString(QStringLiteral("CALCULASALDO"), QStringLiteral("BOOLEAN"), IIf(p.calculaSaldo, "S", "N"));
    ini.WriteString(QStringLiteral("INTEGRAEXTRATO"), QStringLiteral("BOOLEAN"), IIf(p.integraExtrato, "S", "N"));
}

// ---------------------------------------------------------------- the engine

ExecucaoIntegracao::ExecucaoIntegracao(AcompanhaExecucao& acompanhamento, classes::TComponent* AOwner)
    : TComponent(AOwner), acompanhamento_(acompanhamento) {
    // Each connection is owned by this component and prompts for no login. The connection timeout
    // is later read as seconds, capped at 3600, for the wait notice's deadline.
    auto conexao = [this](const char* name) {
        auto* c = new ado::TADOConnection(this);
        c->SetName(QString::fromLatin1(name));
        c->SetLoginPrompt(false);
        c->SetConnectionTimeout(15000);
        c->SetCommandTimeout(999999999);
        return c;
    };
    Conecta_SQLServer = conexao("Conecta_SQLServer");
    // Only the portal connection names its provider here; the rest of both connection strings
    // comes from the .udl file that conectar gives.
    Conecta_SQLServer->SetProvider(QStringLiteral("SQLOLEDB"));
    Conecta_Oracle = conexao("Conecta_Oracle");

    // Qr_SQl_Temp_ runs on the portal. Cl_Temp_ and Cl_TempDel_ both run on the ERP, with
    // Cl_TempDel_ taking the delete blocks so Cl_Temp_ stays positioned on the staging rows a copy
    // is reading.
    auto consulta = [this](const char* name, ado::TADOConnection* c) {
        auto* q = new ado::TADOQuery(this);
        q->SetName(QString::fromLatin1(name));
        q->SetConnection(c);
        q->SetCommandTimeout(600000);
        return q;
    };
    Qr_SQl_Temp_ = consulta("Qr_SQl_Temp_", Conecta_SQLServer);
    Cl_Temp_ = consulta("Cl_Temp_", Conecta_Oracle);
    Cl_TempDel_ = consulta("Cl_TempDel_", Conecta_Oracle);
}

ExecucaoIntegracao::~ExecucaoIntegracao() = default;

// The signal timer checks this to leave a stop to the run.
bool ExecucaoIntegracao::HaExecucaoEmCurso() { return execucoesEmCurso > 0; }

// ---------------------------------------------------------------- connections

void ExecucaoIntegracao::GravaLogConexao(const String& Linha) {
    // Appends one UTF-8 line ending in CRLF; a file that cannot be opened, or a write that falls
    // short, raises EInOutError.
    QFile f(rtl::ApplicationFolder() + QStringLiteral("LogConexao.log"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw rtl::EInOutError(QStringLiteral("Erro de E/S: %1").arg(f.errorString()));
    const QByteArray line = (Linha + CRLF).toUtf8();
    if (f.write(line) != line.size()) throw rtl::EInOutError(QStringLiteral("Erro de E/S: %1").arg(f.errorString()));
}

void ExecucaoIntegracao::conectar(bool oracle) {
    // Paths come from the window's current parameters, so a changed .udl path is used on the next
    // connection.
    const String caminho = oracle ? acompanhamento_.parametros().oracle : acompanhamento_.parametros().sqlServer;
    ado::TADOConnection* con = oracle ? Conecta_Oracle : Conecta_SQLServer;
    const String nomeBanco = oracle ? QStringLiteral("Oracle") : QStringLiteral("SQL Server");
    const String prefixo = oracle ? QStringLiteral("Conexão com o Oracle     : ") : QStringLiteral("Conexão com o SQL Server : ");
    if (caminho.isEmpty()) {
        acompanhamento_.avisa(QStringLiteral("Não foi parametrizado o arquivo .udl que fará a conexão com o %1.")
                                  .arg(oracle ? QStringLiteral("Oracle") : QStringLiteral("SQl Server")) +
                              CRLF + QStringLiteral("Cadastre o arquivo e tente novamente."),
                          false);
        // Abort's exception ends the run; Executa does not log an EAbort as an error.
        rtl::Abort();
    }
    // The date and time of each log row, read at the moment the row is written.
    const auto agora = [] { return rtl::DateToStr(rtl::Now()) + QLatin1Char(' ') + rtl::TimeToStr(rtl::Now()); };
    // The connection log is the program's own file: a folder it cannot
    // write to is reported as such and the connections go on.
    const auto registra = [this](const String& linha) {
        try {
            GravaLogConexao(linha);
        } catch (const rtl::Exception& e) {
            Relatorio().erro(rtl::ApplicationFolder() + QStringLiteral("LogConexao.log"), e.Message);
        }
    };
    try {
        con->Close();
        // The connection string is just the .udl file's path.
        con->SetConnectionString(QStringLiteral("FILE NAME=") + caminho);
        {
            EsperaInterrompivel espera;
            AvisoDeEspera aviso(QStringLiteral("aguarda a conexão com o %1 (%2)").arg(nomeBanco, caminho),
                                rtl::Now() + std::min(con->ConnectionTimeout(), 3600) / 86400.0);
            con->Open();
        }
    } catch (const rtl::Exception& e) {
        // 1 after a failed connection, 0 after a successful one.
        FalhaConexao_ = 1;
        Relatorio().erro(QStringLiteral("conexão com o ") + nomeBanco + QStringLiteral(" (") + caminho + QLatin1Char(')'),
                         e.Message);
        registra(prefixo + QStringLiteral("Falha   ") + agora());
        // Only the portal's failure gets an ERP log row, written on the ERP connection, which
        // ConectaBases opens first.
        if (!oracle)
            GravaLogErroConexao(QStringLiteral("SQL Server"),
                                QStringLiteral("Não foi possível estabelecer conexão com o Sql Server através da udl indicada no caminho: ") +
                                    caminho + QStringLiteral("  Erro: ") + e.Message);
        // Stops the run only when the window asks. Otherwise the failure is only logged, and the
        // first statement on the closed connection fails into the step's retries.
        if (acompanhamento_.paraNaFalhaDeConexao()) {
            acompanhamento_.avisa(QStringLiteral("Não foi possível estabelecer conexão com o ") + nomeBanco + CRLF +
                                      QStringLiteral("através da udl indicada no caminho: ") + caminho + CRLF + e.Message,
                                  true);
            rtl::Abort();
        }
        return;
    }
    // A success also gets a line in the connection log.
    registra(prefixo + QStringLiteral("OK      ") + agora());
    FalhaConexao_ = 0;
}

void ExecucaoIntegracao::ConectarOracle() { conectar(true); }
void ExecucaoIntegracao::ConectarSQLServer() { conectar(false); }

// The ERP comes first because the portal's failure row is written on it. An empty path stops with
// a notice before any attempt.
void ExecucaoIntegracao::ConectaBases() {
    if (acompanhamento_.parametros().oracle.isEmpty()) {
        acompanhamento_.avisa(QStringLiteral("Conexão Oracle não encontrada!"), true);
        rtl::Abort();
    }
    ConectarOracle();
    if (acompanhamento_.parametros().sqlServer.isEmpty()) {
        acompanhamento_.avisa(QStringLiteral("Conexão SQL Server não encontrada!"), true);
        rtl::Abort();
    }
    ConectarSQLServer();
}

// During a run a missing Conexao.ini raises; between runs it reads as empty paths with options on.
void ExecucaoIntegracao::releParametros() { acompanhamento_.parametrosLidos(LeConexaoIni(emExecucao_)); }

// Reads the settings again before each reconnect, so a path the operator changed between
// statements applies to the next one. A failed reconnect is swallowed.
void ExecucaoIntegracao::reconectar(bool oracle) {
    releParametros();
    VerificaParada();
    ado::TADOConnection* con = oracle ? Conecta_Oracle : Conecta_SQLServer;
    try {
        // While the reconnect waits, a stop signal ends the program at once.
        EsperaInterrompivel espera;
        const ParametrosExecucao p = acompanhamento_.parametros();
        const String caminho = oracle ? p.oracle : p.sqlServer;
        AvisoDeEspera aviso(QStringLiteral("aguarda a conexão com o %1 (%2)")
                                .arg(oracle ? QStringLiteral("Oracle") : QStringLiteral("SQL Server"), caminho),
                            rtl::Now() + std::min(con->ConnectionTimeout(), 3600) / 86400.0);
        con->Reconnect(QStringLiteral("FILE NAME=") + caminho);
    } catch (const rtl::Exception&) {
        // A statement on the closed connection reports the failure itself.
    }
}

void ExecucaoIntegracao::ReconectaOracle() { reconectar(true); }
void ExecucaoIntegracao::ReconectaSQLServer() { reconectar(false); }

void ExecucaoIntegracao::ExecutaSQLOracle(const String& Sql, bool Bloco) {
    VerificaParada();
    UltimaMensagemErro_.clear();
    try {
        // Delete blocks run on Cl_TempDel_ without a reconnect, leaving Cl_Temp_ on the staging
        // rows being read; begin/end makes a batch's deletes one PL/SQL block.
        if (Bloco) {
            Cl_TempDel_->Close();
            Cl_TempDel_->SQL().clear();
            Cl_TempDel_->SQL().append(QStringLiteral("begin ") + Sql + QStringLiteral(" end;"));
            Cl_TempDel_->ExecSQL();
        } else {
            // Other statements reconnect the ERP first and run on Cl_Temp_.
            ReconectaOracle();
            Cl_Temp_->Close();
            Cl_Temp_->SQL().clear();
            // TRUNCATE is DDL and cannot stand in a PL/SQL block, so it goes bare. Any other text
            // is wrapped as 'Begin', the statement, 'End;'.
            const bool truncate = Sql.toUpper().contains(QLatin1String("TRUNCATE"));
            if (!truncate) Cl_Temp_->SQL().append(QStringLiteral("Begin"));
            Cl_Temp_->SQL().append(Sql);
            if (!truncate) Cl_Temp_->SQL().append(QStringLiteral("End;"));
            Cl_Temp_->ExecSQL();
        }
    } catch (const rtl::Exception& e) {
        // Raises, with the failure text kept for the abandon rows.
        falhaInstrucao(e, Sql);
    }
}

void ExecucaoIntegracao::ExecutaSQLServer(const String& Sql) {
    VerificaParada();
    UltimaMensagemErro_.clear();
    try {
        // Every portal statement reconnects first.
        ReconectaSQLServer();
        enviaAoPortal(Sql, QStringLiteral("aguarda a resposta do SQL Server a uma instrução"));
    } catch (const rtl::Exception& e) {
        falhaInstrucao(e, Sql);
    }
}

// Runs sql on the portal, saying on stderr what the run waits for when the
// answer is slow.
void ExecucaoIntegracao::enviaAoPortal(const String& sql, const QString& espera) {
    Qr_SQl_Temp_->Close();
    Qr_SQl_Temp_->SQL().clear();
    Qr_SQl_Temp_->SQL().append(sql);
    // The wait notice's deadline: the command timeout in seconds, capped at a day.
    AvisoDeEspera aviso(espera, rtl::Now() + std::min(Qr_SQl_Temp_->CommandTimeout(), 24 * 3600) / 86400.0);
    Qr_SQl_Temp_->ExecSQL();
}

void ExecucaoIntegracao::falhaInstrucao(const rtl::Exception& e, const String& Sql) {
    // The message, the statement and a final CRLF, cut to 3995 UTF-8 bytes.
    falhaComTexto(cortaUtf8(e.Message + CRLF + Sql + CRLF, 3995));
}

// The step's failure text, kept for the abandon rows, and raised.
void ExecucaoIntegracao::falhaComTexto(const String& texto) {
    // Kept before raising, for ExecutaProcesso's abandon rows and for marca.
    UltimaMensagemErro_ = texto;
    throw rtl::Exception(UltimaMensagemErro_);
}

// The one number a count query on q gives, under the field's name.
static int contagem(ado::TADOQuery* q, const QString& sql, const QString& campo) {
    // Opens the count on q, leaving q open on that one row.
    q->Close();
    q->SQL().clear();
    q->SQL().append(sql);
    q->Open();
    return q->FieldByName(campo)->AsInteger();
}

int ExecucaoIntegracao::TotalInserirOracle(const String& Tabela) {
    // Tabela is appended as is, after the oxopf schema.
    return contagem(Cl_Temp_, QStringLiteral("select count(*)total_inserir from oxopf.") + Tabela, QStringLiteral("total_inserir"));
}

int ExecucaoIntegracao::TotalInseridoSQLServer(const String& Tabela) {
    return contagem(Qr_SQl_Temp_, QStringLiteral("select count(*)total_inserido from ") + Tabela,
                    QStringLiteral("total_inserido"));
}

// ---------------------------------------------------------------- logs

int ExecucaoIntegracao::ProximoCodigoLog() {
    // The next value of the ERP log sequence, read on Cl_Temp_. Calling it moves Cl_Temp_ off any
    // result it held.
    Cl_Temp_->Close();
    Cl_Temp_->SQL().clear();
    Cl_Temp_->SQL().append(QStringLiteral("SELECT oxopf.opf_seq_log_integracao.NEXTVAL Log_in_Cod from dual"));
    Cl_Temp_->Open();
    return Cl_Temp_->FieldByName(QStringLiteral("Log_in_Cod"))->AsInteger();
}

// One ERP log row; a null text is written as the word null.
void ExecucaoIntegracao::gravaLogOracle(const String& descricao, const String& textoSql) {
    // The code is fetched first, since both use Cl_Temp_. descricao is quoted here, but textoSql
    // goes in as given, so callers pass a quoted literal or the word NULL.
    const int codigo = ProximoCodigoLog();
    Cl_Temp_->Close();
    Cl_Temp_->SQL().clear();
    Cl_Temp_->SQL().append(QStringLiteral("INSERT INTO oxopf.opf_log_integracao(LOG_IN_CODIGO, LOG_DT_CADASTRO, LOG_ST_DESCRICAO, LOG_ST_TEXTO)"));
    Cl_Temp_->SQL().append(QStringLiteral("VALUES(%1, sysdate, %2, %3)").arg(codigo).arg(texto(descricao), textoSql));
    Cl_Temp_->ExecSQL();
}

// An empty description marks the run's own start row, with NULL text. A step's start row carries
// 'n registro(s) para inserir' only when n is nonzero.
void ExecucaoIntegracao::GravaLogInicioOracle(const String& Descricao, int Quantidade) {
    ReconectaOracle();
    if (Descricao.isEmpty())
        gravaLogOracle(QStringLiteral("***Inicio da integração (Orvex -> Lumeira)***"), QStringLiteral("NULL"));
    else
        gravaLogOracle(QStringLiteral("Inicio da integração ") + Descricao,
                       Quantidade != 0 ? texto(QString::number(Quantidade) + QStringLiteral(" registro(s) para inserir"))
                                       : QStringLiteral("NULL"));
}

void ExecucaoIntegracao::GravaLogFimOracle(const String& Descricao, int Quantidade) {
    // The summary report gets the count before the ERP log is written, so it has the count even if
    // that write fails.
    if (!Descricao.isEmpty()) Relatorio().inseridos(Descricao, Quantidade);
    ReconectaOracle();
    if (Descricao.isEmpty())
        gravaLogOracle(QStringLiteral("***Fim da integração (Orvex -> Lumeira)***"), QStringLiteral("NULL"));
    else
        gravaLogOracle(QStringLiteral("Fim da integração ") + Descricao,
                       texto(QStringLiteral("Inserido(s) ") + QString::number(Quantidade) + QStringLiteral(" registro(s)")));
}

void ExecucaoIntegracao::GravaLogErroOracle(const String& Descricao, const String& Texto) {
    ReconectaOracle();
    // The error text is cut to 3995 UTF-8 bytes and quoted.
    gravaLogOracle(Descricao, texto(cortaUtf8(Texto, 3995)));
}

void ExecucaoIntegracao::GravaLogErroConexao(const String& Banco, const String& Texto) {
    // No reconnect here: conectar calls it right after the portal failed, on the ERP connection as
    // it stands.
    gravaLogOracle(QStringLiteral("##Erro ao conectar a base de dados ") + Banco, texto(cortaUtf8(Texto, 3995)));
}

// All three values arrive as SQL text: quoted literals, a number or NULL.
void ExecucaoIntegracao::gravaLogSQLServer(const String& tabela, const String& atividade, const String& registros) {
    Qr_SQl_Temp_->Close();
    Qr_SQl_Temp_->SQL().clear();
    Qr_SQl_Temp_->SQL().append(QStringLiteral("INSERT INTO integ.log(tabela, atividade, registros, dthora)"));
    Qr_SQl_Temp_->SQL().append(QStringLiteral("VALUES(%1, %2, %3, getdate())").arg(tabela, atividade, registros));
    Qr_SQl_Temp_->ExecSQL();
}

void ExecucaoIntegracao::GravaLogInicioSQLServer(const String& Tabela) {
    ReconectaSQLServer();
    // An empty table name marks the run's own INI row.
    gravaLogSQLServer(Tabela.isEmpty() ? QStringLiteral("NULL") : texto(Tabela), texto(QStringLiteral("INI")),
                      QStringLiteral("NULL"));
}

void ExecucaoIntegracao::GravaLogFimSQLServer(const String& Tabela, int Quantidade) {
    ReconectaSQLServer();
    // The run's own FIM row carries NULL for the count.
    gravaLogSQLServer(Tabela.isEmpty() ? QStringLiteral("NULL") : texto(Tabela), texto(QStringLiteral("FIM")),
                      Tabela.isEmpty() ? QStringLiteral("NULL") : QString::number(Quantidade));
}

void ExecucaoIntegracao::GravaLogErroSQLServer(const String& Tabela, const String& Texto) {
    // A closed portal connection skips the row without an error.
    if (!Conecta_SQLServer->Connected()) return;
    // Cut to 190 characters, the '###ERRO: ' prefix included.
    gravaLogSQLServer(texto(Tabela), texto((QStringLiteral("###ERRO: ") + Texto).left(190)), QStringLiteral("NULL"));
}

// The ERP start row of a copy whose staging table is counted; the summary
// compares that count with the rows inserted.
void ExecucaoIntegracao::inicioComFonte(const QString& descricao, const QString& tabela) {
    // The staging count goes both to the summary and into the ERP start row's text.
    const int total = TotalInserirOracle(tabela);
    Relatorio().paraInserir(descricao, total);
    GravaLogInicioOracle(descricao, total);
}

// The start and end rows of a step in both logs, as its row of the step table
// describes them; the end row with the rows inserted, and then the window
// is given its turn.
QString ExecucaoIntegracao::descricaoLog(const Etapa& e) { return QString::fromUtf8(e.descricaoLog); }
// Descriptions are read as UTF-8, since they hold accented letters, as in 'Tabela Contrato
// Cessão'.
QString ExecucaoIntegracao::rotuloLog(const Etapa& e) { return QString::fromUtf8(e.rotuloLog); }

// The common start of the copy steps: both connections again, no failure, nothing inserted.
void ExecucaoIntegracao::comecoDaEtapa() {
    // Reconnects both sides, clears the last failure and zeroes the count.
    ReconectaOracle();
    ReconectaSQLServer();
    UltimaMensagemErro_.clear();
    QtdeInserida = 0;
}

void ExecucaoIntegracao::inicioDaEtapa(const Etapa& e) {
    // A count of 0 makes the ERP row's text NULL.
    GravaLogInicioOracle(descricaoLog(e), 0);
    GravaLogInicioSQLServer(rotuloLog(e));
}

void ExecucaoIntegracao::fimDaEtapa(const Etapa& e) {
    GravaLogFimOracle(descricaoLog(e), QtdeInserida);
    GravaLogFimSQLServer(rotuloLog(e), QtdeInserida);
    // Lets the window handle clicks and paints between steps.
    acompanhamento_.processaMensagens();
}

// ---------------------------------------------------------------- marks

// The row's OK mark after a step that ended well, its X otherwise.
void ExecucaoIntegracao::marca(int linha) { acompanhamento_.mostraMarca(linha, UltimaMensagemErro_.isEmpty(), true); }

// The row of a step's marks; the first row for a name that is no step.
int ExecucaoIntegracao::linhaDoProcesso(const String& processo) const {
    // An unknown name falls back to the staging row.
    const Etapa* e = AchaEtapa(processo);
    return e ? e->linha : LinhaStaging;
}

void ExecucaoIntegracao::OcultaIndicadores() {
    // Hides both marks of every row, OK first, then X.
    for (int i = 0; i < QtdeLinhasEtapa; ++i) acompanhamento_.mostraMarca(i, true, false);
    for (int i = 0; i < QtdeLinhasEtapa; ++i) acompanhamento_.mostraMarca(i, false, false);
}

// ---------------------------------------------------------------- the run

bool ExecucaoIntegracao::ExisteContratoRepasse() {
    // True when any ERP contract is flagged for repass management; without one, the run writes
    // only a log row.
    abre(Cl_Temp_, {QStringLiteral("select * from oxopf.opf_associativo a"),
                    QStringLiteral("where a.ass_bo_gestaorepasse = 'S'")});
    return Cl_Temp_->RecordCount() > 0;
}

void ExecucaoIntegracao::Executa() {
    // A call while a run is on returns without running.
    if (emExecucao_) return;
    emExecucao_ = true;
    ++execucoesEmCurso;
    // Clears the flag and lowers the count on every way out, exceptions included.
    struct Fim {
        ExecucaoIntegracao* e;
        ~Fim() {
            e->emExecucao_ = false;
            --execucoesEmCurso;
        }
    } fim{this};
    // Runs before the report's round starts, so a blocked start records only that no round ran.
    travaBases();
    Relatorio().inicioRodada();
    try {
        executaRodada();
    } catch (const ParadaPorSinal& p) {
        Relatorio().erro(QStringLiteral("programa"),
                         QStringLiteral("sinal %1 recebido; a integração para e o programa termina").arg(p.sinal));
        Relatorio().fimRodada(DesfechoExecucao::Parada);
        acompanhamento_.encerraPrograma(true);
        rtl::Abort();
    } catch (const rtl::Exception& e) {
        // A round that ExecutaProcesso already closed as abandoned is not closed again.
        if (!Relatorio().encerrada()) {
            // An EAbort ends the round as interrupted without an error line.
            if (!e.InheritsFrom(QStringLiteral("EAbort"))) Relatorio().erro(QStringLiteral("integração"), e.Message);
            Relatorio().fimRodada(DesfechoExecucao::Interrompida);
        }
        // The caller sees the failure too.
        throw;
    }
    Relatorio().fimRodada(DesfechoExecucao::Concluida);
}

// Two runs on the same databases would each delete and send the other's
// staging rows: the second start leaves without running.
void ExecucaoIntegracao::travaBases() {
    const ParametrosExecucao p = acompanhamento_.parametros();
    // Without both paths there is nothing to lock; ConectaBases reports the missing one.
    if (p.oracle.isEmpty() || p.sqlServer.isEmpty()) return;  // the connection says what is missing
    QString emUso, quem;
    // The lock covers both paths; on refusal, emUso and quem name the path in use and who holds
    // it.
    if (trava_.trava({p.oracle, p.sqlServer}, emUso, quem)) return;
    Relatorio().semRodada(DesfechoExecucao::Bloqueada);
    acompanhamento_.avisa(QStringLiteral("%1 está em uso por outra execução do integrador (%2); esta termina sem integrar").arg(emUso, quem),
                          true);
    // Without an operator, the program ends with its hourly re-run; either way, Abort ends this
    // start.
    if (acompanhamento_.semOperador()) acompanhamento_.encerraPrograma(true);
    rtl::Abort();
}

void ExecucaoIntegracao::executaRodada() {
    OcultaIndicadores();
    // Connects before the run's start rows, which are written on both connections.
    ConectaBases();
    GravaLogInicioOracle(String(), 0);
    GravaLogInicioSQLServer(String());
    // Each step is checked against the statement option as it stands when the step comes up.
    if (ExisteContratoRepasse()) {
        for (const Etapa& e : Etapas())
            if (EtapaRoda(e, acompanhamento_.parametros().integraExtrato)) ExecutaProcesso(QString::fromLatin1(e.chave));
    } else {
        // Without repass contracts no step runs; one ERP row says so, with an empty text.
        const int codigo = ProximoCodigoLog();
        executa(Cl_Temp_, {QStringLiteral("INSERT INTO oxopf.opf_log_integracao(LOG_IN_CODIGO,LOG_DT_CADASTRO,LOG_ST_DESCRICAO,LOG_ST_TEXTO)"),
                           QStringLiteral("VALUES(%1, sysdate, 'Não foram encontrados contratos de Gestão de Repasses.', '')").arg(codigo)});
    }
    GravaLogFimOracle(String(), 0);
    GravaLogFimSQLServer(String(), 0);
}

// Always returns true; a name that is no step, or a step the option now turns off, does nothing.
bool ExecucaoIntegracao::passoAtual(const String& p) {
    const Etapa* e = AchaEtapa(p);
    // The option may have been turned off meanwhile: nothing to do then.
    if (e && EtapaRoda(*e, acompanhamento_.parametros().integraExtrato)) executaEtapa(*e);
    return true;
}
void ExecucaoIntegracao::ExecutaProcesso(const String& Processo) {
    emProcesso_ = true;
    // Counts start clean for each step and are cleared again on the way out; inside a step they
    // carry from one attempt to the next.
    limpaContagens();
    struct Guardas {
        ExecucaoIntegracao* f;
        ~Guardas() {
            f->emProcesso_ = false;
            f->limpaContagens();
        }
    } guardas{this};
    Relatorio().etapa(Processo);
    int Tentativas = 1;
    // 1 while another attempt is due, 0 after success or abandonment.
    unsigned char Continuar = 1;
    String TabelaLog;
    while (Continuar == 1) {
        // Before each attempt, a stop signal raises ParadaPorSinal, which the rtl::Exception
        // handler below does not catch.
        VerificaParada();
        try {
            // A retry first hides the X the failed attempt left.
            if (Tentativas > 1) acompanhamento_.mostraMarca(linhaDoProcesso(Processo), false, false);
            passoAtual(Processo);
            Continuar = 0;
        } catch (const rtl::Exception& e) {
            // Each failure goes to the summary as attempt n of 71.
            Relatorio().erro(Processo + QStringLiteral(" (tentativa %1 de %2)").arg(Tentativas).arg(kTentativas), e.Message, true);
            // The 71st failure abandons the run; its message is kept for the abandon rows.
            if (Tentativas >= kTentativas) {
                Continuar = 0;
                UltimaMensagemErro_ = e.Message;
            } else {
                ++Tentativas;
                // The error row of each failed attempt except the last.
                try {
                    GravaLogErroOracle(QStringLiteral("##Erro ao executar ") + Processo, e.Message);
                } catch (const rtl::Exception&) {
                    // the retry goes on even when the ERP log is out of reach
                }
                // The marks on screen are those of the steps that finished,
                // this one's X included, for the five minutes of the pause.
                acompanhamento_.mostraMarca(linhaDoProcesso(Processo), false, true);
                acompanhamento_.repinta();
                Relatorio().espera(Processo + QStringLiteral(": nova tentativa em 5 minutos"),
                                   rtl::Now() + kPausaEntreTentativasMs / 86400000.0);
                {
                    // A stop signal during the five-minute pause ends the program at once.
                    EsperaInterrompivel espera;
                    rtl::Sleep(kPausaEntreTentativasMs);
                }
            }
            // Reached only after the last attempt has failed.
            if (Continuar == 0) {
                acompanhamento_.mostraMarca(linhaDoProcesso(Processo), false, true);
                const Etapa* etapa = AchaEtapa(Processo);
                // The step's log table comes from the step table; a name that is no step logs
                // under the ERP procedures' table.
                TabelaLog = QString::fromLatin1(etapa ? etapa->tabelaLog : kTabelaLogErp);
                // Both log writes are tried and their failures dropped, so the summary and the
                // program's end still come.
                try {
                    GravaLogErroOracle(QStringLiteral("##Não foi possível executar o processo ") + Processo +
                                           QStringLiteral(". Foram realizadas ") + QString::number(kTentativasNoLogErp) +
                                           QStringLiteral(" tentativas. A integração será abortada."),
                                       UltimaMensagemErro_);
                } catch (const rtl::Exception&) {
                }
                try {
                    GravaLogErroSQLServer(TabelaLog, UltimaMensagemErro_);
                } catch (const rtl::Exception&) {
                }
                Relatorio().erro(Processo, QStringLiteral("%1 tentativas falharam; a integração foi abandonada e o programa termina").arg(kTentativas));
                Relatorio().fimRodada(DesfechoExecucao::Abandonada);
                // Ends the program but leaves the hourly re-run as it is; Abort then unwinds out
                // of the run.
                acompanhamento_.encerraPrograma(false);
                rtl::Abort();
            }
        }
    }
}

// ---------------------------------------------------------------- staging procedures

void ExecucaoIntegracao::LimpaTabelas() {
    // Writes the step's start rows, then truncates the thirteen staging tables one by one.
    inicioDaEtapa(EtapaPorChave(QStringLiteral("LimpaTabelas")));
    static const char* tabelas[] = {
        "opf_tmp_integra_ctos", "opf_tmp_integra_cto_cessao", "opf_tmp_integra_participante", "opf_tmp_integra_cliente",
        "opf_tmp_integra_contato", "opf_tmp_integra_bloco", "opf_tmp_integra_banco", "opf_tmp_integra_empreendimento",
        "opf_tmp_integra_assessoria", "opf_tmp_integra_cidade", "opf_tmp_integra_modalidade",
        "opf_tmp_integra_cto_status", "opf_tmp_integra_extratocli"};
    // Each truncate reconnects the ERP. A failure stops at that table, and the retry truncates
    // them all again.
    for (const char* t : tabelas) ExecutaSQLOracle(QStringLiteral("truncate table oxopf.") + QString::fromLatin1(t), false);
}

void ExecucaoIntegracao::ExecutaProcedureOracle(const String& Procedimento) {
    GravaLogInicioOracle(QStringLiteral("- ") + Procedimento, 0);
    // mid(25) drops 'oxopf.pck_opf_integracao.', so the portal row names the procedure alone, for
    // example '- prc_opf_integra_ctos('S')'.
    GravaLogInicioSQLServer(QStringLiteral("- ") + Procedimento.mid(25));
    // The ';' closes the call inside the Begin/End that ExecutaSQLOracle wraps around it.
    ExecutaSQLOracle(Procedimento + QStringLiteral(";"), false);
}

void ExecucaoIntegracao::LimpaTabelasSQLServer() {
    // Only the ERP start row, since the step's row has no portal label.
    GravaLogInicioOracle(descricaoLog(EtapaPorChave(QStringLiteral("LimpaTabelasSQLServer"))), 0);
    // The eight portal tables the batched copies fill; the reloads and the city copy empty their
    // own tables.
    static const char* tabelas[] = {"contrato", "contrato_cessao", "contrato_participante", "cliente",
                                    "cliente_contato", "banco", "Contrato_Status", "extrato"};
    for (const char* t : tabelas) ExecutaSQLServer(QStringLiteral("truncate table integ.") + QString::fromLatin1(t));
}

// ---------------------------------------------------------------- batched copy

void ExecucaoIntegracao::copiaLote(const Etapa& e, const DefLote& d) {
    // Outside ExecutaProcesso, as through ExecutaEtapa, no earlier attempt's counts apply.
    if (!emProcesso_) limpaContagens();
    comecoDaEtapa();
    inicioComFonte(descricaoLog(e), QString::fromLatin1(d.tabelaContada));
    GravaLogInicioSQLServer(rotuloLog(e));
    // Holds, for this attempt, what is queued, what was deleted and whether staging is being
    // counted.
    TentativaLote t;
    leLote(d, t, e.linha);
    fimDaEtapa(e);
    acompanhamento_.processaMensagens();
}

// The copies of this row the portal still lacks: read 3 times, with 1 committed and 1 queued,
// leaves 1.
int ExecucaoIntegracao::falta(const TentativaLote& t, const Impressao& i) const {
    return lidas_.valor(i) - gravadas_.valor(i) - t.naFila.valor(i);
}

// Reads the staging rows and sends them, batch by batch.
void ExecucaoIntegracao::leLote(const DefLote& d, TentativaLote& t, int linha) {
    // Reopened on every attempt. Rows an earlier attempt deleted from staging are no longer there,
    // and the owed rows make up for them.
    abre(Cl_Temp_, d.select);
    Cl_Temp_->Last();
    Cl_Temp_->First();
    // The first attempt, or one after an attempt that failed before counting every staging row,
    // counts them again from scratch.
    if (!lidasCompletas_) {
        lidas_.clear();
        t.contando = true;
    }
    // Rows owed by earlier attempts that the portal still lacks.
    std::vector<std::pair<Impressao, LinhaDevida>> devidas;
    for (auto it = devidas_.begin(); it != devidas_.end();) {
        // While counting, every owed row is kept, since the counts are being rebuilt; otherwise
        // only those still missing are kept.
        if (t.contando || falta(t, it->first) > 0) {
            devidas.emplace_back(*it);
            ++it;
        } else {
            it = devidas_.erase(it);
        }
    }
    // Either staging rows or owed rows make a copy to do.
    const bool temLinhas = Cl_Temp_->RecordCount() > 0 || !devidas.empty();
    if (temLinhas) {
        SqlInsert.clear();
        SqlDelete.clear();
        QtdeLote = 0;
        if (d.limpaConsulta) {
            Qr_SQl_Temp_->Close();
            Qr_SQl_Temp_->SQL().clear();
        }
        t.apagadas.reserve(Cl_Temp_->RecordCount() + devidas.size());  // grown once, not rehashed row by row
        std::vector<ado::TField*> campos;  // of the staging query, found on its first row
        QString chave;  // key field of the last row read, for the error text
        int lidas = 0;
        // Rows owed by the previous attempts go first, then the staging rows.
        for (const auto& [impressao, dv] : devidas) {
            try {
                chave = dv.chave;
                // A counting attempt reads each owed row once. Otherwise the row is queued once
                // per copy still missing, so identical rows owed twice go in twice.
                if (t.contando) {
                    lidas_.soma(impressao);
                    acrescentaLote(t, LinhaLote{dv.insert, dv.del, dv.chave, impressao, dv.apagar, true});
                } else {
                    while (falta(t, impressao) > 0)
                        acrescentaLote(t, LinhaLote{dv.insert, dv.del, dv.chave, impressao, dv.apagar, true});
                }
            } catch (const rtl::Exception& e) {
                erroLinhaLote(d, t, e, chave);
            }
        }
        while (!Cl_Temp_->Eof()) {
            // False until the row is queued, so guardaDevidas knows whether the failing row itself
            // still needs handling.
            t.linhaAtualNoLote = false;
            try {
                chave = Cl_Temp_->FieldByName(nomeCampo(d.campoChave))->AsString();
                // With 2500, rows 2500, 5000, and so on reconnect the portal first.
                if (d.reconectaACada > 0 && ++lidas == d.reconectaACada) {
                    ReconectaSQLServer();
                    lidas = 0;
                }
                LinhaLote l{textoInsert(d, Cl_Temp_, campos), QString(), chave, {}, {}, true};
                apagaLinha(d, Cl_Temp_, l.del, l.apagar);
                // The INSERT's text is the row's identity for the counts, so identical rows share
                // it.
                l.impressao = ConjuntoTextos::impressao(l.insert);
                // A row of a kind never read before is new to the step, and sent.
                if (t.contando || lidas_.valor(l.impressao) == 0) lidas_.soma(l.impressao);
                else l.novo = falta(t, l.impressao) > 0;  // else in the portal already: only its delete goes
                t.linhaAtualNoLote = true;
                acrescentaLote(t, std::move(l));
            } catch (const rtl::Exception& e) {
                erroLinhaLote(d, t, e, chave);
            }
            Cl_Temp_->Next();
        }
        // Every staging row was read, so later attempts keep these counts.
        if (t.contando) lidasCompletas_ = true;
        // Sends the last, short batch.
        if (QtdeLote >= 1) {
            try {
                descarregaLote(t);
            } catch (const rtl::Exception& e) {
                erroLinhaLote(d, t, e, chave);
            }
        }
    }
    // What the portal table holds, also when an earlier attempt did the copying.
    QtdeInserida = TotalInseridoSQLServer(QString::fromLatin1(d.contada));
    // A step with nothing to copy and nothing committed gets no mark.
    if (temLinhas || !gravadas_.isEmpty()) marca(linha);
}

void ExecucaoIntegracao::acrescentaLote(TentativaLote& t, LinhaLote&& l) {
    // Only new rows add an INSERT; every row adds its staging delete.
    if (l.novo) {
        SqlInsert += l.insert;
        t.naFila.soma(l.impressao);
    }
    SqlDelete += l.del;
    t.lote.push_back(std::move(l));
    ++QtdeLote;
    // 120 rows make a batch.
    if (QtdeLote == 120) descarregaLote(t);
}

void ExecucaoIntegracao::descarregaLote(TentativaLote& t) {
    // A stop here comes between batches, never inside one.
    VerificaParada();
    // A batch of known rows only sends no INSERT, just the deletes.
    if (!SqlInsert.isEmpty()) {
        // The batch goes in as one transaction: either every row of it is
        // in the portal or none is, so a retry never finds half a batch.
        UltimaMensagemErro_.clear();
        ReconectaSQLServer();
        try {
            Conecta_SQLServer->BeginTrans();
            enviaAoPortal(SqlInsert, QStringLiteral("aguarda a resposta do SQL Server a um lote de INSERTs"));
            Conecta_SQLServer->CommitTrans();
        } catch (const rtl::Exception& e) {
            try {
                // A failed rollback is dropped; the insert's failure is the one raised.
                if (Conecta_SQLServer->InTransaction()) Conecta_SQLServer->RollbackTrans();
            } catch (const rtl::Exception&) {
            }
            falhaInstrucao(e, SqlInsert);
        }
        // Committed rows leave the queue count and join the committed count.
        for (auto& l : t.lote)
            if (l.novo) {
                l.gravada = true;
                t.naFila.soma(l.impressao, -1);
                gravadas_.soma(l.impressao);
            }
    }
    // A failed delete block leaves the batch's rows in staging; the
    // counts keep the retry from sending them again.
    ExecutaSQLOracle(SqlDelete, true);
    // The batch's rows are now known to be deleted from staging.
    for (const auto& l : t.lote) t.apagadas.insert(l.apagar);
    t.lote.clear();
    QtdeLote = 0;
    // Room for the next batch at once, with a quarter to spare: batches differ a little
    // in length, and a text grown row by row is copied a dozen times over.
    const qsizetype insert = SqlInsert.size(), del = SqlDelete.size();
    SqlInsert.clear();
    SqlDelete.clear();
    SqlInsert.reserve(insert + insert / 4);
    SqlDelete.reserve(del + del / 4);
}

// On a failure: rows of this attempt not in the portal whose staging row
// may be gone (a delete block with their delete has succeeded) are owed
// to the next attempt, as are the uncommitted rows of the batch in hand;
// owed rows of earlier attempts stay owed until the portal holds them.
// An attempt that was counting staging counts the rows it did not reach.
void ExecucaoIntegracao::guardaDevidas(const DefLote& d, const TentativaLote& t) {
    // Only a step under ExecutaProcesso keeps owed rows; a direct call has no retry.
    if (!emProcesso_) return;
    // Queued rows that were not committed are owed; try_emplace keeps the first entry of a
    // fingerprint.
    for (const auto& l : t.lote)
        if (l.novo && !l.gravada) devidas_.try_emplace(l.impressao, LinhaDevida{l.insert, l.del, l.chave, l.apagar});
    // Nothing more to do when no delete block has succeeded and staging is not being counted, or
    // when the staging query is closed.
    if ((!t.contando && t.apagadas.isEmpty()) || !Cl_Temp_->Active()) return;
    // The failing row itself when building it failed, and the rows after it.
    if (t.linhaAtualNoLote && !Cl_Temp_->Eof()) Cl_Temp_->Next();
    for (; !Cl_Temp_->Eof(); Cl_Temp_->Next()) {
        QString del;
        Impressao apagar;
        apagaLinha(d, Cl_Temp_, del, apagar);
        const bool apagada = t.apagadas.contains(apagar);
        // A row whose delete has not run is still in staging, and only counting needs it.
        if (!apagada && !t.contando) continue;
        QString insert = textoInsert(d, Cl_Temp_);
        const Impressao i = ConjuntoTextos::impressao(insert);
        // A counting attempt counts every remaining row, deleted or not.
        if (t.contando) lidas_.soma(i);
        // A row whose delete ran is gone from staging, so it is kept as owed; the next attempt
        // drops it if the portal already has every copy.
        if (apagada)
            devidas_.try_emplace(i, LinhaDevida{std::move(insert), del,
                                                Cl_Temp_->FieldByName(QString::fromLatin1(d.campoChave))->AsString(), apagar});
    }
    if (t.contando) lidasCompletas_ = true;
}

void ExecucaoIntegracao::erroLinhaLote(const DefLote& d, const TentativaLote& t, const rtl::Exception& e,
                                       const QString& chave) {
    try {
        // Collecting owed rows may itself fail; the row's failure is reported regardless.
        guardaDevidas(d, t);
    } catch (const rtl::Exception&) {
        // the row's own failure is the one to report
    }
    // The failing statement is the portal query's text; for copies that allow it, the delete
    // block's text is used when the portal text is empty.
    UltimaMensagemErro_ = Qr_SQl_Temp_->SQLText();
    if (!d.erroSoPortal && UltimaMensagemErro_.isEmpty()) UltimaMensagemErro_ = Cl_TempDel_->SQLText();
    // Cut to 3955 UTF-8 bytes, naming the row as rotuloLinha, key and ':'.
    falhaComTexto(cortaUtf8(e.Message + CRLF + QString::fromLatin1(d.rotuloLinha) + chave + QStringLiteral(":") +
                                UltimaMensagemErro_ + CRLF, 3955));
}

// Forgets the counts and owed rows between steps.
void ExecucaoIntegracao::limpaContagens() {
    lidas_.clear();
    lidasCompletas_ = false;
    gravadas_.clear();
    devidas_.clear();
}

QStringList EtapasLote() {
    QStringList l;
    for (const auto& d : definicoesLote()) l << QString::fromLatin1(d.chave);
    return l;
}

// One row per column: target, source field and the encoding's name.
TabelaLote DescricaoLote(const QString& etapa) {
    // In the order of Cod.
    static const char* const nomes[] = {"Texto",     "TextoAparado", "TextoBruto", "DataPortal", "DataPortalSemNulo",
                                        "ValorPortal", "ValorErp",   "DataErp",    "Agora",      "Nulo"};
    // The name is converted to Latin-1 to match the definitions' literals; an unknown name raises.
    const DefLote& d = defLote(etapa.toLatin1().constData());
    TabelaLote t{QString::fromLatin1(d.alvo), QString::fromLatin1(d.tabelaContada),
                 QString::fromUtf8(EtapaPorChave(etapa).descricaoLog), {}};
    for (const Coluna& c : d.colunas)
        t.colunas.append({QString::fromLatin1(c.nome), QString::fromLatin1(c.fonte),
                          QString::fromLatin1(nomes[static_cast<int>(c.cod)])});
    return t;
}

QStringList SelectLote(const QString& etapa) { return defLote(etapa.toLatin1().constData()).select; }

// For a single row on linha, with its fields looked up afresh.
QString InsertLote(const QString& etapa, ado::TADOQuery* linha) {
    return textoInsert(defLote(etapa.toLatin1().constData()), linha);
}

// ---------------------------------------------------------------- per-row reloads

void ExecucaoIntegracao::recarga(const Etapa& e, const DefRecarga& d) {
    // Truncates the portal table after opening staging and before the first insert, so a retry
    // refills it from empty.
    comecoDaEtapa();
    inicioComFonte(descricaoLog(e), QString::fromLatin1(d.tabelaContada));
    GravaLogInicioSQLServer(rotuloLog(e));
    abre(Cl_Temp_, d.select);
    executa(Qr_SQl_Temp_, {QStringLiteral("truncate table ") + QString::fromLatin1(d.alvo)});
    Cl_Temp_->Last();
    Cl_Temp_->First();
    const bool temLinhas = Cl_Temp_->RecordCount() > 0;
    if (temLinhas) {
        while (!Cl_Temp_->Eof()) {
            VerificaParada();
            try {
                QStringList linhas;
                // The header, then one line per value, with ',' after each but the last, which
                // gets ')'. Three values give 'INSERT … VALUES(', then ''a',', ''b',', and
                // 'getdate())'.
                linhas << QStringLiteral("INSERT INTO ") + QString::fromLatin1(d.alvo) + QLatin1Char('(') +
                              listaColunas(d.colunas, QStringLiteral(", ")) + QStringLiteral(") VALUES(");
                const QStringList v = valores(Cl_Temp_, d.colunas);
                for (int i = 0; i < v.size(); ++i) linhas << v[i] + (i + 1 < v.size() ? QStringLiteral(",") : QStringLiteral(")"));
                executa(Qr_SQl_Temp_, linhas);
                // Only Modalidade counts here; the others count the portal table after the loop.
                if (d.contaInseridos) ++QtdeInserida;
            } catch (const rtl::Exception& ex) {
                const QString sql = Qr_SQl_Temp_->SQLText();
                const QString chave = Cl_Temp_->FieldByName(QString::fromLatin1(d.campoChave))->AsString();
                // Empreendimento's text puts the statement first. falhaComTexto raises, so only
                // one of the two calls runs.
                if (d.erroEmpreendimento)
                    falhaComTexto(cortaUtf8(sql + QString::fromLatin1(d.rotuloLinha) + chave + QStringLiteral(":") + CRLF +
                                                ex.Message + CRLF, 3955));
                falhaComTexto(cortaUtf8(ex.Message + CRLF + QString::fromLatin1(d.rotuloLinha) + chave + QStringLiteral(":") +
                                            sql + CRLF, 3955));
            }
            Cl_Temp_->Next();
        }
    }
    // Counts the portal table after the loop.
    if (!d.contaInseridos) QtdeInserida = TotalInseridoSQLServer(QString::fromLatin1(d.alvo));
    // A source without rows leaves the row unmarked.
    if (temLinhas) marca(e.linha);
    fimDaEtapa(e);
}

void ExecucaoIntegracao::copiaCidade(const Etapa& e) {
    // Reloads cities only when the staging and portal counts differ.
    comecoDaEtapa();
    inicioDaEtapa(e);
    abre(Cl_Temp_, {QStringLiteral("select * from oxopf.opf_tmp_integra_cidade")});
    try {
        // A failed portal read is kept as the step's failure text but not raised, so the step ends
        // with an X and no reload.
        abre(Qr_SQl_Temp_, {QStringLiteral("select * from integ.cidade")});
    } catch (const rtl::Exception& ex) {
        UltimaMensagemErro_ = Qr_SQl_Temp_->SQLText();
        UltimaMensagemErro_ = cortaUtf8(ex.Message + CRLF + QStringLiteral("##Erro ao buscar registros na integ.cidade:") +
                                            UltimaMensagemErro_ + CRLF, 3955);
    }
    // Equal counts leave the portal table as it is, with QtdeInserida at 0.
    if (UltimaMensagemErro_.isEmpty() && Cl_Temp_->RecordCount() != Qr_SQl_Temp_->RecordCount()) {
        executa(Qr_SQl_Temp_, {QStringLiteral("truncate table integ.cidade")});
        Cl_Temp_->Last();
        Cl_Temp_->First();
        if (Cl_Temp_->RecordCount() > 0) {
            Qr_SQl_Temp_->Close();
            Qr_SQl_Temp_->SQL().clear();
            SqlInsert.clear();
            QtdeLote = 0;
            auto envia = [this] {
                VerificaParada();
                Qr_SQl_Temp_->SQL().append(SqlInsert);
                Qr_SQl_Temp_->ExecSQL();
                Qr_SQl_Temp_->Close();
                Qr_SQl_Temp_->SQL().clear();
            };
            while (!Cl_Temp_->Eof()) {
                try {
                    // Each INSERT ends with ';', so up to 120 go as one statement.
                    SqlInsert += QStringLiteral("INSERT INTO integ.cidade(cod_cidade , nome , estado , dthora) VALUES(") +
                                 q(Cl_Temp_, "cod_cidade") + QStringLiteral(" ,") + q(Cl_Temp_, "nome") +
                                 QStringLiteral(" ,") + q(Cl_Temp_, "uf") + QStringLiteral(" ,getdate());");
                    ++QtdeLote;
                    if (QtdeLote == 120) {
                        envia();
                        QtdeLote = 0;
                        SqlInsert.clear();
                    }
                } catch (const rtl::Exception& ex) {
                    // The failure text names the row by its key field and quotes the batch text
                    // last sent.
                    falhaComTexto(cortaUtf8(ex.Message + CRLF + QStringLiteral("Cidade ") +
                                                Cl_Temp_->FieldByName(QStringLiteral("cod_orvex"))->AsString() +
                                                QStringLiteral(":") + Qr_SQl_Temp_->SQLText() + CRLF, 3955));
                }
                // Counts every row added, including those in a batch not yet sent.
                ++QtdeInserida;
                Cl_Temp_->Next();
            }
            // Sends the last, short batch.
            if (QtdeLote > 0) envia();
        }
    }
    marca(e.linha);
    fimDaEtapa(e);
}

// ---------------------------------------------------------------- portal procedure, return, dashboard

void ExecucaoIntegracao::executaProcedurePortal(const Etapa& e) {
    // Writes the start rows, runs the portal procedure, then writes the marks and end rows; a
    // failure raises a text naming the procedure.
    comecoDaEtapa();
    inicioDaEtapa(e);
    try {
        executa(Qr_SQl_Temp_, {QStringLiteral("exec ") + QString::fromLatin1(e.definicao)});
    } catch (const rtl::Exception& ex) {
        falhaComTexto(cortaUtf8(QStringLiteral("##Erro ao executar a procedure sp_integracao_orvex:") + CRLF + ex.Message + CRLF, 3955));
    }
    marca(e.linha);
    fimDaEtapa(e);
}

namespace {

// The reverse direction: nome is the ERP staging column, fonte the portal field, and amounts and
// dates use the ERP encodings.
const std::vector<Coluna>& colunasRetorno() {
    static const std::vector<Coluna> c = {
        {"contrato_nro", "cod_orvex", Cod::Texto}, {"flx_re_valorcri", "vlr_cri", Cod::ValorErp},
        {"flx_re_valoritbi", "vlr_itbi", Cod::ValorErp}, {"flx_re_valoroutrastx", "vlr_outras_taxas", Cod::ValorErp},
        {"tipo_renda", "tipo_renda", Cod::Texto}, {"previsao_processo", "previsao_processo", Cod::Texto},
        {"posicao_processo", "posicao_processo", Cod::Texto}, {"analista", "analista", Cod::Texto},
        {"dt_envio_assessoria", "dt_envio_assessoria", Cod::DataErp},
        {"vlr_fgts_aprovado", "vlr_fgts_aprovado", Cod::ValorErp},
        {"vlr_subsidio_aprovado", "vlr_subsidio_aprovado", Cod::ValorErp},
        {"vlr_financiamento", "vlr_financiamento", Cod::ValorErp}, {"taxa_banco", "taxa_banco", Cod::ValorErp},
        {"banco_financiamento", "banco_financiamento", Cod::Texto}, {"taxa_vmd", "taxa_vmd", Cod::ValorErp},
        {"lote_associativo", "lote_associativo", Cod::Texto}, {"dt_lote_associativo", "dt_lote_associativo", Cod::DataErp},
        {"cod_modalidade", "cod_modalidade", Cod::Texto}, {"cod_orvex", "cod_orvex", Cod::Texto},
        {"num_contrato_ag_fin", "num_contrato_ag_fin", Cod::Texto}, {"dt_congelamento", "dt_congelamento", Cod::DataErp},
        {"flg_negconcluida", "flg_fim_negoc", Cod::Texto}, {"vlr_finan_cred", "vlr_finan_cred", Cod::ValorErp},
        {"flg_associativo", "flg_associativo", Cod::Texto}};
    return c;
}

// Dashboard columns, with dates read back through to_date.
const std::vector<Coluna>& colunasDashboard() {
    static const std::vector<Coluna> c = {
        {"cto_in_codigo", "cod_orvex", Cod::Texto}, {"est_st_codigo", "unidade", Cod::Texto},
        {"ban_in_numero", "banco_financiamento", Cod::Texto}, {"rep_st_nomebanco", "banco_finan_nome", Cod::Texto},
        {"rep_dt_altetapa", "dt_alt_etapa", Cod::DataErp}, {"rep_ch_tipoetapa", "tipo_etapa", Cod::Texto},
        {"rep_dt_emissao", "dt_emissao", Cod::DataErp}, {"rep_dt_forarepasse", "dt_fora_repasse", Cod::DataErp},
        {"rep_in_tempomedio", "tempo_medio", Cod::Texto}, {"rep_dt_tempomedio", "dt_tempo_medio", Cod::DataErp},
        {"rep_in_qtdediasatraso", "qtd_dias_atraso", Cod::Texto}, {"rep_st_grupoprocesso", "grupo_processo", Cod::Texto},
        {"rep_st_posicaoprocesso", "posicao_processo", Cod::Texto}};
    return c;
}

// Portal dates leave as dd/mm/yyyy text through Convert style 103, which the DataErp columns read
// back with to_date.
QStringList selectRetorno() {
    QStringList l{QStringLiteral("select cod_orvex ")};
    for (const char* c : {"vlr_cri", "vlr_itbi", "vlr_outras_taxas", "tipo_renda", "previsao_processo", "posicao_processo",
                          "analista", "Convert(char(10), dt_envio_assessoria,103)dt_envio_assessoria", "vlr_fgts_aprovado",
                          "vlr_subsidio_aprovado", "vlr_financiamento", "taxa_banco", "banco_financiamento", "taxa_vmd",
                          "lote_associativo", "Convert(char(10), dt_lote_associativo,103)dt_lote_associativo",
                          "cod_modalidade", "num_contrato_ag_fin", "Convert(char(10), dt_congelamento,103)dt_congelamento",
                          "flg_fim_negoc", "vlr_finan_cred", "flg_associativo"})
        l << QStringLiteral(" , ") + QString::fromLatin1(c);
    // Rows without a contract or unit code are left out.
    l << QStringLiteral(" from integ.contrato_retorno where cod_orvex <> '' and cod_unidade <> ''");
    return l;
}

QStringList selectDashboard() {
    return linhasSelect("select cod_orvex",
                        {"unidade", "banco_financiamento", "banco_finan_nome",
                         "CONVERT(CHAR(10), dt_alt_etapa, 103) dt_alt_etapa", "tipo_etapa",
                         "CONVERT(CHAR(10), dt_emissao, 103) dt_emissao", "CONVERT(CHAR(10), dt_fora_repasse, 103) dt_fora_repasse",
                         "tempo_medio", "CONVERT(CHAR(10), dt_tempo_medio, 103) dt_tempo_medio", "qtd_dias_atraso",
                         "grupo_processo", "posicao_processo"},
                        "from integ.contrato_retorno where cod_orvex <> '' and cod_unidade <> ''");
}

}  // namespace

// Shared body of the return and dashboard copies: portal rows, one ERP insert each.
void ExecucaoIntegracao::copiaParaErp(const QStringList& select, const QString& tabela, const std::vector<Coluna>& cols,
                                      bool depoisProcRetorno) {
    // The portal select must succeed before anything is truncated on the ERP.
    try {
        abre(Qr_SQl_Temp_, select);
    } catch (const rtl::Exception& e) {
        // Both selects read integ.contrato_retorno, so the text names it for either copy.
        falhaComTexto(cortaUtf8(e.Message + CRLF + QStringLiteral("##Erro ao buscar registros na integ.contrato_retorno:") +
                                    Qr_SQl_Temp_->SQLText() + CRLF, 3955));
    }
    // The ERP staging table is emptied before the rows go in, so a retry starts it afresh.
    executa(Cl_Temp_, {QStringLiteral("truncate table ") + tabela});
    Qr_SQl_Temp_->Last();
    Qr_SQl_Temp_->First();
    if (Qr_SQl_Temp_->RecordCount() > 0) {
        Cl_Temp_->Close();
        Cl_Temp_->SQL().clear();
        const QString cabecalho = QStringLiteral("insert into ") + tabela + QLatin1Char('(') + listaColunas(cols, QStringLiteral(", ")) +
                                  QStringLiteral(") VALUES(");
        std::vector<ado::TField*> campos;  // found on the first row
        // One insert per portal row, counted after it runs.
        while (!Qr_SQl_Temp_->Eof()) {
            VerificaParada();
            try {
                if (campos.empty()) campos = camposDe(Qr_SQl_Temp_, cols);
                QString texto = cabecalho;
                acrescentaValores(texto, campos, cols, QLatin1String(" ,"));
                texto += QLatin1Char(')');
                // SqlInsert keeps the last row's statement.
                SqlInsert = std::move(texto);
                Cl_Temp_->SQL().append(SqlInsert);
                Cl_Temp_->ExecSQL();
                Cl_Temp_->Close();
                Cl_Temp_->SQL().clear();
                ++QtdeInserida;
            } catch (const rtl::Exception& e) {
                falhaComTexto(cortaUtf8(e.Message + CRLF + QStringLiteral("Contrato ") +
                                            Qr_SQl_Temp_->FieldByName(QStringLiteral("cod_orvex"))->AsString() +
                                            QStringLiteral(":") + Cl_Temp_->SQLText() + CRLF, 3955));
            }
            Qr_SQl_Temp_->Next();
        }
        // The return procedure runs only when rows were copied.
        if (depoisProcRetorno) ExecutaProcRetorno();
    }
}

void ExecucaoIntegracao::copiaRetorno(const Etapa& e) {
    comecoDaEtapa();
    inicioDaEtapa(e);
    copiaParaErp(selectRetorno(), QStringLiteral("oxopf.opf_tmp_integra_ctos_retorno"), colunasRetorno(), true);
    marca(e.linha);
    fimDaEtapa(e);
}

// Reconnects the ERP and runs the return procedure in its own block.
void ExecucaoIntegracao::ExecutaProcRetorno() {
    ReconectaOracle();
    try {
        executa(Cl_Temp_, {QStringLiteral("begin"), QStringLiteral("oxopf.pck_opf_integracao.prc_opf_integra_cto_retorno;"),
                           QStringLiteral("end;")});
    } catch (const rtl::Exception& e) {
        falhaComTexto(cortaUtf8(e.Message + CRLF + QStringLiteral("##Erro ao executar procedure prc_opf_integra_cto_retorno:") +
                                    Cl_Temp_->SQLText() + CRLF, 3955));
    }
}

void ExecucaoIntegracao::copiaDashboard(const Etapa& e) {
    comecoDaEtapa();
    inicioDaEtapa(e);
    copiaParaErp(selectDashboard(), QStringLiteral("oxopf.opf_tmp_repassedashboard"), colunasDashboard(), false);
    marca(e.linha);
    fimDaEtapa(e);
}

// ---------------------------------------------------------------- one step

void ExecucaoIntegracao::ExecutaEtapa(const String& chave) { executaEtapa(EtapaPorChave(chave)); }

void ExecucaoIntegracao::executaEtapa(const Etapa& e) {
    // Read as Latin-1; every procedure and copy name in the step table is plain ASCII.
    const QString definicao = QString::fromLatin1(e.definicao);
    switch (e.tipo) {
    case TipoEtapa::LimpaStaging:
        // The staging phase's portal INI row, under the ERP log table's name, comes before
        // LimpaTabelas writes the step's own rows.
        GravaLogInicioSQLServer(QString::fromLatin1(e.tabelaLog));
        LimpaTabelas();
        return;
    case TipoEtapa::ProcedimentoErp: ExecutaProcedureOracle(definicao); return;
    case TipoEtapa::ProcedimentoSaldo:
        // The balance option as an 'S' or 'N' argument: 'prc_opf_integra_ctos('S')'.
        ExecutaProcedureOracle(definicao + IIf(acompanhamento_.parametros().calculaSaldo, "('S')", "('N')"));
        return;
    case TipoEtapa::UltimoProcedimentoErp:
        ExecutaProcedureOracle(definicao);
        // Closes the staging phase with the portal FIM row, an OK on the staging row, and a turn
        // for the window.
        GravaLogFimSQLServer(QString::fromLatin1(e.tabelaLog), 0);
        acompanhamento_.mostraMarca(e.linha, true, true);
        acompanhamento_.processaMensagens();
        return;
    case TipoEtapa::LimpaPortal: LimpaTabelasSQLServer(); return;
    // definicao names the copy's definition; an unknown name raises.
    case TipoEtapa::CopiaLote: copiaLote(e, defLote(e.definicao)); return;
    case TipoEtapa::Recarga: recarga(e, defRecarga(e.definicao)); return;
    case TipoEtapa::Cidade: copiaCidade(e); return;
    case TipoEtapa::ProcedimentoPortal: executaProcedurePortal(e); return;
    case TipoEtapa::Retorno: copiaRetorno(e); return;
    case TipoEtapa::Dashboard: copiaDashboard(e); return;
    }
}

}  // namespace integracao
