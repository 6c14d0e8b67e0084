// The integration run: step sequence with retry, staging procedures and the
// copies between the ERP and the portal.
#include "uFormIntegracao_Lumeira.h"
#include "ConjuntoTextos.h"
#include "Etapas.h"
#include "EncerramentoPorSinal.h"
#include "GeracaoSql.h"
#include "RelatorioExecucao.h"

#include "framework/services/cUtil.h"
#include "rtl/Clock.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <unordered_map>
#include <charconv>
#include <cmath>
#include <cstring>
#include <QRegularExpression>

namespace integracao {

using namespace ui;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A step that fails is tried again after a pause, up to kTentativas attempts
// in all; then the run is abandoned. The ERP log's abandon row has always
// counted the retries alone.
constexpr int kTentativas = 71;
constexpr int kTentativasNoLogErp = kTentativas - 1;
constexpr unsigned kPausaEntreTentativasMs = 300000;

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

struct Coluna {
    const char* nome;
    const char* fonte;
    Cod cod;
};

// Amounts go out scaled by 100 so two-decimal values carry no decimal point.
// The scaling moves the decimal point in the shortest text that reads back as
// the same double, so the statement carries the exact value; any remaining
// fraction is written with a dot, never the process decimal comma, which
// would split the value into two columns. Written in place, as every amount of
// every row passes here.
void acrescentaValorEscalado(QString& saida, double v) {
    if (v == 0.0 || !std::isfinite(v)) {
        saida += QLatin1Char('0');
        return;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char* p = buf;
    const bool negativo = *p == '-';
    if (negativo) ++p;
    char mant[32];
    int n = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') mant[n++] = *p;
    int expoente = 0;
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, expoente);
    // value = mant * 10^(exp - (digits - 1)); scaled by 100
    const int exp10 = expoente - (n - 1) + 2;
    char out[700];
    int o = 0;
    if (negativo) out[o++] = '-';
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

bool numeroSimples(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return re.match(s).hasMatch();
}

// Appends s as a quoted literal, its quotes doubled: 'O''Brien'.
void acrescentaAspas(QString& out, QStringView s) {
    // Sized once and written in place: this runs for nearly every value of every row.
    qsizetype aspas = 0;
    for (const QChar c : s) aspas += c == QLatin1Char('\'');
    const qsizetype de = out.size();
    out.resize(de + s.size() + aspas + 2);
    QChar* w = out.data() + de;
    *w++ = QLatin1Char('\'');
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
    case Cod::ValorPortal:
        acrescentaValorEscalado(out, f->AsFloat());
        out += QLatin1String("/100.00");
        return;
    case Cod::ValorErp:
        acrescentaValorEscalado(out, f->AsFloat());
        out += QLatin1String("/100");
        return;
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
    out += QLatin1String("null");
}

bool leCampo(const Coluna& c) { return c.cod != Cod::Agora && c.cod != Cod::Nulo; }

QString codifica(ado::TADOQuery* q, const Coluna& c) {
    QString s;
    codificaEm(s, leCampo(c) ? q->FieldByName(QString::fromLatin1(c.fonte)) : nullptr, c);
    return s;
}

// The fields the columns read in q's current opening, found by name once rather
// than per row (nullptr for a column that reads none). Raises as FieldByName does.
std::vector<ado::TField*> camposDe(ado::TADOQuery* q, const std::vector<Coluna>& cols) {
    std::vector<ado::TField*> r;
    r.reserve(cols.size());
    for (const auto& c : cols) r.push_back(leCampo(c) ? q->FieldByName(QString::fromLatin1(c.fonte)) : nullptr);
    return r;
}

// Appends the values of the current row, separated by sep.
void acrescentaValores(QString& out, const std::vector<ado::TField*>& campos, const std::vector<Coluna>& cols, QLatin1String sep) {
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i) out += sep;
        codificaEm(out, campos[i], cols[i]);
    }
}

QString listaColunas(const std::vector<Coluna>& cols, const QString& sep) {
    QStringList l;
    for (const auto& c : cols) l << QString::fromLatin1(c.nome);
    return l.join(sep);
}

QStringList valores(ado::TADOQuery* q, const std::vector<Coluna>& cols) {
    QStringList l;
    for (const auto& c : cols) l << codifica(q, c);
    return l;
}

// ---------------------------------------------------------------- batched copies

struct DefLote {
    const char* chave;
    const char* tabelaContada;
    const char* descricao;
    const char* rotulo;
    QStringList select;
    const char* alvo;
    std::vector<Coluna> colunas;
    const char* terminador;  // ";" or ""
    std::function<QString(ado::TADOQuery*)> del;
    const char* rotuloLinha;
    const char* campoChave;
    const char* contada;
    bool limpaConsulta;
    bool erroSoPortal;       // the row error quotes only the portal query's text
    int reconectaACada;      // rows between extra portal reconnects, 0 for none
};

// The names the copies read on every row, made once: campo is always a literal.
const QString& nomeCampo(const char* campo) {
    static std::unordered_map<const char*, QString> nomes;
    auto it = nomes.find(campo);
    if (it == nomes.end()) it = nomes.emplace(campo, QString::fromLatin1(campo)).first;
    return it->second;
}

QString q(ado::TADOQuery* qr, const char* campo) {
    const QString v = qr->FieldByName(nomeCampo(campo))->AsString();
    QString s;
    s.reserve(v.size() + 2);
    acrescentaAspas(s, v);
    return s;
}

QStringList linhasSelect(const char* primeira, std::initializer_list<const char*> resto, const char* from) {
    QStringList l;
    l << QString::fromUtf8(primeira);
    for (const char* r : resto) l << QStringLiteral(",") + QString::fromUtf8(r);
    l << QString::fromUtf8(from);
    return l;
}

const std::vector<DefLote>& definicoesLote() {
    static const std::vector<DefLote> defs = {
        {"InsereIntegContrato", "OPF_TMP_INTEGRA_CTOS", "Tabela Contrato", "Contrato",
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
         [](ado::TADOQuery* r) {
             const bool nulo = r->FieldByName(QStringLiteral("contrato_nro"))->IsNull();
             return QStringLiteral("Delete oxopf.opf_tmp_integra_ctos") + QStringLiteral(" where ") +
                    (nulo ? QStringLiteral("contrato_nro is null ") : QStringLiteral("contrato_nro=") + q(r, "contrato_nro")) +
                    QStringLiteral(" and ass_in_codigo=") + q(r, "ass_in_codigo") + QStringLiteral(" and cod_bloco=") +
                    q(r, "cod_bloco") + QStringLiteral(" and unidade=") + q(r, "unidade") + QStringLiteral(";");
         },
         "Contrato ", "contrato_nro", "integ.contrato", true, false, 0},
        {"InsereIntegContratoCessao", "opf_tmp_integra_cto_cessao", "Tabela Contrato Cessão", "Contrato_Cessao",
         QStringList{QStringLiteral("select CONTRATO_NRO,"), QStringLiteral("to_char(DT_HORA, 'DD/MM/YYYY') DT_HORA,"),
                     QStringLiteral("CPF_CLIENTE,"), QStringLiteral("to_char(DT_CESSAO, 'DD/MM/YYYY') DT_CESSAO,"),
                     QStringLiteral("COD_CLIENTE"), QStringLiteral("  from oxopf.opf_tmp_integra_cto_cessao")},
         "INTEG.contrato_cessao",
         {{"contrato_nro", "contrato_nro", Cod::Texto}, {"dthora", "", Cod::Agora}, {"cpf_cliente", "cpf_cliente", Cod::Texto},
          {"dt_cessao", "dt_cessao", Cod::DataPortal}, {"cod_cliente", "cod_cliente", Cod::Texto}},
         "",
         [](ado::TADOQuery* r) {
             return QStringLiteral("Delete oxopf.opf_tmp_integra_cto_cessao") + QStringLiteral(" where contrato_nro=") +
                    q(r, "contrato_nro") + QStringLiteral(" and dt_cessao=") + q(r, "dt_cessao") +
                    QStringLiteral(" and cod_cliente=") + q(r, "cod_cliente") + QStringLiteral(";");
         },
         "Contrato ", "contrato_nro", "integ.contrato_cessao", false, false, 0},
        {"InsereIntegContratoParticipante", "opf_tmp_integra_participante", "Tabela Contrato Participante",
         "Contrato_Participante", QStringList{QStringLiteral("select * from oxopf.opf_tmp_integra_participante")},
         "integ.contrato_participante",
         {{"contrato_nro", "contrato_nro", Cod::Texto}, {"cpf_cliente", "cpf_cliente", Cod::TextoAparado},
          {"dthora", "", Cod::Agora}, {"cod_cliente", "cod_orvex", Cod::Texto},
          {"pecent_participacao", "percent_participacao", Cod::ValorPortal}, {"participantes", "participantes", Cod::Texto},
          {"flg_principal", "flag_principal", Cod::Texto}},
         ";",
         [](ado::TADOQuery* r) {
             return QStringLiteral("Delete oxopf.opf_tmp_integra_participante") + QStringLiteral(" where contrato_nro=") +
                    q(r, "contrato_nro") + QStringLiteral(" and cod_orvex=") + q(r, "cod_orvex") + QStringLiteral(";");
         },
         "AgenteParticip ", "cod_orvex", "integ.contrato_participante", true, false, 0},
        {"InsereIntegCliente", "opf_tmp_integra_cliente", "Tabela Cliente", "Cliente",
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
         [](ado::TADOQuery* r) {
             return QStringLiteral("Delete oxopf.opf_tmp_integra_cliente") + QStringLiteral(" where cod_orvex=") +
                    q(r, "cod_orvex") + QStringLiteral(";");
         },
         "Cliente ", "cod_orvex", "integ.cliente", true, false, 0},
        {"InsereIntegClienteContato", "opf_tmp_integra_contato", "Tabela Cliente Contato", "Cliente_Contato",
         linhasSelect("select cpf_cliente", {"fone", "tipo", "to_char(dt_hora, 'DD/MM/YYYY')dt_hora", "cod_orvex"},
                      "  from oxopf.opf_tmp_integra_contato"),
         "INTEG.CLIENTE_CONTATO",
         {{"cpf_cliente", "cpf_cliente", Cod::Texto}, {"fone", "fone", Cod::Texto}, {"tipo", "tipo", Cod::Texto},
          {"cod_cliente", "cod_orvex", Cod::Texto}, {"dthora", "", Cod::Agora}},
         ";",
         [](ado::TADOQuery* r) {
             return QStringLiteral("Delete oxopf.opf_tmp_integra_contato") + QStringLiteral(" where cod_orvex=") +
                    q(r, "cod_orvex") + QStringLiteral(" and fone=") + q(r, "fone") + QStringLiteral(";");
         },
         "Cpf_cliente ", "cpf_cliente", "integ.cliente_contato", true, false, 0},
        {"InsereIntegBanco", "opf_tmp_integra_banco", "Tabela Banco", "Banco",
         QStringList{QStringLiteral("select * from oxopf.opf_tmp_integra_banco")}, "integ.banco",
         {{"codigo", "codigo", Cod::Texto}, {"nome", "nome", Cod::Texto}, {"cod_orvex", "cod_orvex", Cod::Texto},
          {"dthora", "", Cod::Agora}},
         "",
         [](ado::TADOQuery* r) {
             return QStringLiteral("Delete oxopf.opf_tmp_integra_banco") + QStringLiteral(" where codigo=") +
                    q(r, "codigo") + QStringLiteral(";");
         },
         "Banco ", "codigo", "integ.banco", false, false, 0},
        {"InsereIntegContratoStatus", "opf_tmp_integra_cto_status", "Tabela Contrato_Status", "Contrato_Status",
         linhasSelect("select cod_orvex",
                      {"stat", "to_char(dt_status, 'DD/MM/YYYY')dt_status", "to_char(dthora, 'DD/MM/YYYY')dthora"},
                      " from oxopf.opf_tmp_integra_cto_status"),
         "integ.Contrato_Status",
         {{"cod_orvex", "cod_orvex", Cod::Texto}, {"stat", "stat", Cod::Texto},
          {"dt_status", "dt_status", Cod::DataPortal}, {"dthora", "", Cod::Agora}},
         ";",
         [](ado::TADOQuery* r) {
             return QStringLiteral("Delete oxopf.opf_tmp_integra_cto_status") + QStringLiteral(" where cod_orvex=") +
                    q(r, "cod_orvex") + QStringLiteral(";");
         },
         "Contrato ", "cod_orvex", "integ.Contrato_Status", false, true, 0},
        {"InsereIntegExtrato", "opf_tmp_integra_extratocli", "Tabela Extrato", "Extrato",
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
         [](ado::TADOQuery* r) {
             return QStringLiteral("Delete oxopf.opf_tmp_integra_extratocli") + QStringLiteral(" where contrato_nro=") +
                    q(r, "contrato_nro") + QStringLiteral(" and parcela_nro=") + q(r, "parcela_nro") + QStringLiteral(";");
         },
         "Parcela ", "parcela_nro", "integ.extrato", true, false, 2500},
    };
    return defs;
}

const DefLote& defLote(const char* chave) {
    for (const auto& d : definicoesLote())
        if (qstrcmp(d.chave, chave) == 0) return d;
    throw rtl::Exception(QStringLiteral("etapa de cópia não definida: %1").arg(QString::fromLatin1(chave)));
}

// ---------------------------------------------------------------- per-row reloads

struct DefRecarga {
    const char* chave;
    const char* tabelaContada;
    const char* descricao;
    const char* rotulo;
    QStringList select;
    const char* alvo;
    std::vector<Coluna> colunas;
    const char* rotuloLinha;
    const char* campoChave;
    bool contaInseridos;   // count the inserts instead of the portal table
    bool erroEmpreendimento;
};

const std::vector<DefRecarga>& definicoesRecarga() {
    static const std::vector<DefRecarga> defs = {
        {"InsereIntegBloco", "opf_tmp_integra_bloco", "Tabela Bloco", "Bloco",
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
        {"InsereIntegEmpreendimento", "opf_tmp_integra_empreendimento", "Tabela Empreendimento", "Empreendimento",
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
        {"InsereIntegAssessoria", "opf_tmp_integra_assessoria", "Tabela Assessoria", "Assessoria",
         QStringList{QStringLiteral("select * from oxopf.opf_tmp_integra_assessoria")}, "integ.assessoria",
         {{"nome", "nome", Cod::Texto}, {"endereco", "endereco", Cod::Texto}, {"email", "email", Cod::Texto},
          {"telefone", "telefone", Cod::Texto}, {"cnpj", "cnpj", Cod::Texto}, {"cod_regional", "", Cod::Nulo},
          {"razao_social", "razao_social", Cod::Texto}, {"dthora", "", Cod::Agora},
          {"cod_assessoria", "cod_orvex", Cod::Texto}},
         "Agente ", "cod_orvex", false, false},
        {"InsereIntegModalidade", "opf_tmp_integra_modalidade", "Tabela Modalidade", "Modalidade",
         QStringList{QStringLiteral("select * from oxopf.opf_tmp_integra_modalidade")}, "integ.modalidade",
         {{"cod_modalidade", "cod_modalidade", Cod::Texto}, {"nome", "nome", Cod::Texto}, {"dthora", "", Cod::Agora}},
         "Modalidade ", "cod_modalidade", true, false},
    };
    return defs;
}

const DefRecarga& defRecarga(const char* chave) {
    for (const auto& d : definicoesRecarga())
        if (qstrcmp(d.chave, chave) == 0) return d;
    throw rtl::Exception(QStringLiteral("reload step not defined: %1").arg(QString::fromLatin1(chave)));
}

// "INSERT INTO target(columns) VALUES(" of a batch, built once.
const QString& cabecalhoInsert(const DefLote& d) {
    static std::unordered_map<const DefLote*, QString> feitos;
    auto it = feitos.find(&d);
    if (it == feitos.end())
        it = feitos.emplace(&d, QStringLiteral("INSERT INTO ") + QString::fromLatin1(d.alvo) + QLatin1Char('(') +
                                    listaColunas(d.colunas, QStringLiteral(", ")) + QStringLiteral(") VALUES(")).first;
    return it->second;
}

// campos: the row's fields as camposDe finds them, found here when empty.
QString textoInsert(const DefLote& d, ado::TADOQuery* linha, std::vector<ado::TField*>& campos) {
    if (campos.empty()) campos = camposDe(linha, d.colunas);
    const QString& cabecalho = cabecalhoInsert(d);
    QString s;
    s.reserve(cabecalho.size() + 40 * qsizetype(d.colunas.size()));
    s += cabecalho;
    acrescentaValores(s, campos, d.colunas, QLatin1String(", "));
    s += QLatin1Char(')');
    s += QLatin1String(d.terminador);
    return s;
}

QString textoInsert(const DefLote& d, ado::TADOQuery* linha) {
    std::vector<ado::TField*> campos;
    return textoInsert(d, linha, campos);
}

void abre(ado::TADOQuery* qr, const QStringList& linhas) {
    VerificaParada();
    qr->Close();
    qr->SQL().clear();
    qr->SQL().append(linhas);
    qr->Open();
}

void executa(ado::TADOQuery* qr, const QStringList& linhas) {
    VerificaParada();
    qr->Close();
    qr->SQL().clear();
    qr->SQL().append(linhas);
    qr->ExecSQL();
}

// The ERP start row of a copy whose staging table is counted; the summary
// compares that count with the rows inserted.
void inicioComFonte(TForm_Integracao_Lumeira* f, const QString& descricao, const QString& tabela) {
    const int total = f->TotalInserirOracle(tabela);
    Relatorio().paraInserir(descricao, total);
    f->GravaLogInicioOracle(descricao, total);
}

}  // namespace

// ---------------------------------------------------------------- marks and messages

// The row's OK mark after a step that ended well, its X otherwise.
void TForm_Integracao_Lumeira::marca(int linha) { acompanhamento_->mostraMarca(linha, UltimaMensagemErro_.isEmpty(), true); }

// The row of a step's marks; the first row for a name that is no step.
int TForm_Integracao_Lumeira::linhaDoProcesso(const String& processo) const {
    const Etapa* e = AchaEtapa(processo);
    return e ? e->linha : LinhaStaging;
}

void TForm_Integracao_Lumeira::repinta() { acompanhamento_->repinta(); }

void TForm_Integracao_Lumeira::processaMensagens() { acompanhamento_->processaMensagens(); }

void TForm_Integracao_Lumeira::OcultaIndicadores() {
    for (int i = 0; i < QtdeLinhasEtapa; ++i) acompanhamento_->mostraMarca(i, true, false);
    for (int i = 0; i < QtdeLinhasEtapa; ++i) acompanhamento_->mostraMarca(i, false, false);
}

// ---------------------------------------------------------------- the run

bool TForm_Integracao_Lumeira::ExisteContratoRepasse() {
    abre(Cl_Temp_, {QStringLiteral("select * from oxopf.opf_associativo a"),
                    QStringLiteral("where a.ass_bo_gestaorepasse = 'S'")});
    return Cl_Temp_->RecordCount() > 0;
}

void TForm_Integracao_Lumeira::Bt_Exec_IntegracaoClick(TObject*) {
    // A click that arrives while a run is processing its messages is ignored.
    if (emExecucao_) return;
    emExecucao_ = true;
    struct Fim {
        TForm_Integracao_Lumeira* f;
        ~Fim() {
            f->emExecucao_ = false;
            // An hourly tick that came during the run and was due to end the
            // program does so now.
            if (f->fimPendente_) {
                f->fimPendente_ = false;
                f->Timer->SetEnabled(false);
                if (Application) Application->Terminate();
            }
        }
    } fim{this};
    travaBases();
    Relatorio().inicioRodada();
    try {
        executaRodada();
    } catch (const ParadaPorSinal& p) {
        Relatorio().erro(QStringLiteral("programa"),
                         QStringLiteral("sinal %1 recebido; a integração para e o programa termina").arg(p.sinal));
        Relatorio().fimRodada(DesfechoExecucao::Parada);
        fimPendente_ = false;
        Timer->SetEnabled(false);
        if (Application) Application->Terminate();
        rtl::Abort();
    } catch (const rtl::Exception& e) {
        if (!Relatorio().encerrada()) {
            if (!e.InheritsFrom(QStringLiteral("EAbort"))) Relatorio().erro(QStringLiteral("integração"), e.Message);
            Relatorio().fimRodada(DesfechoExecucao::Interrompida);
        }
        throw;
    }
    Relatorio().fimRodada(DesfechoExecucao::Concluida);
}

// Two runs on the same databases would each delete and send the other's
// staging rows: the second start leaves without running.
void TForm_Integracao_Lumeira::travaBases() {
    if (Ed_Oracle->Text().isEmpty() || Ed_SQLSERVER->Text().isEmpty()) return;  // the connection says what is missing
    QString emUso, quem;
    if (trava_.trava({Ed_Oracle->Text(), Ed_SQLSERVER->Text()}, emUso, quem)) return;
    Relatorio().semRodada(DesfechoExecucao::Bloqueada);
    avisa(QStringLiteral("%1 está em uso por outra execução do integrador (%2); esta termina sem integrar").arg(emUso, quem),
          mtError);
    if (semOperador_) {
        Timer->SetEnabled(false);
        if (Application) Application->Terminate();
    }
    rtl::Abort();
}

void TForm_Integracao_Lumeira::executaRodada() {
    OcultaIndicadores();
    conectaBases();
    GravaLogInicioOracle(String(), 0);
    GravaLogInicioSQLServer(String());
    if (ExisteContratoRepasse()) {
        for (const Etapa& e : Etapas())
            if (EtapaRoda(e, ck_IntegrarExtrato->Checked())) ExecutaProcesso(QString::fromLatin1(e.chave));
    } else {
        const int codigo = ProximoCodigoLog();
        executa(Cl_Temp_, {QStringLiteral("INSERT INTO oxopf.opf_log_integracao(LOG_IN_CODIGO,LOG_DT_CADASTRO,LOG_ST_DESCRICAO,LOG_ST_TEXTO)"),
                           QStringLiteral("VALUES(%1, sysdate, 'Não foram encontrados contratos de Gestão de Repasses.', '')").arg(codigo)});
    }
    GravaLogFimOracle(String(), 0);
    GravaLogFimSQLServer(String(), 0);
}

bool TForm_Integracao_Lumeira::passoAtual(const String& p) {
    const Etapa* e = AchaEtapa(p);
    // The option may have been turned off meanwhile: nothing to do then.
    if (e && EtapaRoda(*e, ck_IntegrarExtrato->Checked())) executaEtapa(*e);
    return true;
}

void TForm_Integracao_Lumeira::ExecutaProcesso(const String& Processo) {
    emProcesso_ = true;
    limpaContagens();
    struct Guardas {
        TForm_Integracao_Lumeira* f;
        ~Guardas() {
            f->emProcesso_ = false;
            f->limpaContagens();
        }
    } guardas{this};
    Relatorio().etapa(Processo);
    int Tentativas = 1;
    unsigned char Continuar = 1;
    String TabelaLog;
    while (Continuar == 1) {
        VerificaParada();
        try {
            if (Tentativas > 1) acompanhamento_->mostraMarca(linhaDoProcesso(Processo), false, false);
            passoAtual(Processo);
            Continuar = 0;
        } catch (const rtl::Exception& e) {
            Relatorio().erro(Processo + QStringLiteral(" (tentativa %1 de %2)").arg(Tentativas).arg(kTentativas), e.Message, true);
            if (Tentativas >= kTentativas) {
                Continuar = 0;
                UltimaMensagemErro_ = e.Message;
            } else {
                ++Tentativas;
                try {
                    GravaLogErroOracle(QStringLiteral("##Erro ao executar ") + Processo, e.Message);
                } catch (const rtl::Exception&) {
                    // the retry goes on even when the ERP log is out of reach
                }
                // The marks on screen are those of the steps that finished,
                // this one's X included, for the five minutes of the pause.
                acompanhamento_->mostraMarca(linhaDoProcesso(Processo), false, true);
                repinta();
                Relatorio().espera(Processo + QStringLiteral(": nova tentativa em 5 minutos"),
                                   rtl::Now() + kPausaEntreTentativasMs / 86400000.0);
                {
                    EsperaInterrompivel espera;
                    rtl::Sleep(kPausaEntreTentativasMs);
                }
            }
            if (Continuar == 0) {
                acompanhamento_->mostraMarca(linhaDoProcesso(Processo), false, true);
                const Etapa* etapa = AchaEtapa(Processo);
                TabelaLog = QString::fromLatin1(etapa ? etapa->tabelaLog : kTabelaLogErp);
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
                if (Application) Application->Terminate();
                rtl::Abort();
            }
        }
    }
}

// ---------------------------------------------------------------- staging procedures

void TForm_Integracao_Lumeira::LimpaTabelas() {
    GravaLogInicioOracle(QStringLiteral("- Limpando tabelas temporárias"), 0);
    GravaLogInicioSQLServer(QStringLiteral("- Limpando tabelas temporárias"));
    static const char* tabelas[] = {
        "opf_tmp_integra_ctos", "opf_tmp_integra_cto_cessao", "opf_tmp_integra_participante", "opf_tmp_integra_cliente",
        "opf_tmp_integra_contato", "opf_tmp_integra_bloco", "opf_tmp_integra_banco", "opf_tmp_integra_empreendimento",
        "opf_tmp_integra_assessoria", "opf_tmp_integra_cidade", "opf_tmp_integra_modalidade",
        "opf_tmp_integra_cto_status", "opf_tmp_integra_extratocli"};
    for (const char* t : tabelas) ExecutaSQLOracle(QStringLiteral("truncate table oxopf.") + QString::fromLatin1(t), false);
}

void TForm_Integracao_Lumeira::ExecutaProcedureOracle(const String& Procedimento) {
    GravaLogInicioOracle(QStringLiteral("- ") + Procedimento, 0);
    GravaLogInicioSQLServer(QStringLiteral("- ") + Procedimento.mid(25));
    ExecutaSQLOracle(Procedimento + QStringLiteral(";"), false);
}

void TForm_Integracao_Lumeira::LimpaTabelasSQLServer() {
    GravaLogInicioOracle(QStringLiteral("- Limpando tabelas SQL Server"), 0);
    static const char* tabelas[] = {"contrato", "contrato_cessao", "contrato_participante", "cliente",
                                    "cliente_contato", "banco", "Contrato_Status", "extrato"};
    for (const char* t : tabelas) ExecutaSQLServer(QStringLiteral("truncate table integ.") + QString::fromLatin1(t));
}

// ---------------------------------------------------------------- batched copy

class CopiaLote {
public:
    static void executa(TForm_Integracao_Lumeira* f, const DefLote& d, int linha) {
        if (!f->emProcesso_) f->limpaContagens();
        f->ReconectaOracle();
        f->ReconectaSQLServer();
        f->UltimaMensagemErro_.clear();
        f->QtdeInserida = 0;
        inicioComFonte(f, QString::fromUtf8(d.descricao), QString::fromLatin1(d.tabelaContada));
        f->GravaLogInicioSQLServer(QString::fromUtf8(d.rotulo));
        Tentativa t;
        copia(f, d, t, linha);
        f->GravaLogFimOracle(QString::fromUtf8(d.descricao), f->QtdeInserida);
        f->GravaLogFimSQLServer(QString::fromUtf8(d.rotulo), f->QtdeInserida);
        f->processaMensagens();
    }

private:
    using Impressao = ContagemTextos::Impressao;
    struct Linha {
        QString insert;
        QString del;
        QString chave;
        Impressao impressao;   // of insert
        bool novo;             // its INSERT is in this batch's text
        bool gravada = false;  // that batch is committed to the portal
    };
    // One attempt of a copy: the batch being built, the DELETE statements
    // whose block has succeeded since the staging rows were read, and the
    // INSERTs queued but not yet committed.
    struct Tentativa {
        std::vector<Linha> lote;
        ConjuntoTextos apagadas;
        ContagemTextos naFila;
        // No earlier attempt of the step read the whole of staging: this one
        // sends every row it reads, and counts them.
        bool contando = false;
        bool linhaAtualNoLote = false;  // the cursor's current row is in lote (or flushed)
    };

    // Rows of this kind the portal still lacks, besides those queued now.
    static int falta(const TForm_Integracao_Lumeira* f, const Tentativa& t, const Impressao& i) {
        return f->lidas_.valor(i) - f->gravadas_.valor(i) - t.naFila.valor(i);
    }

    // Reads the staging rows and sends them, batch by batch.
    static void copia(TForm_Integracao_Lumeira* f, const DefLote& d, Tentativa& t, int linha) {
        abre(f->Cl_Temp_, d.select);
        f->Cl_Temp_->Last();
        f->Cl_Temp_->First();
        if (!f->lidasCompletas_) {
            f->lidas_.clear();
            t.contando = true;
        }
        // Rows owed by earlier attempts that the portal still lacks.
        std::vector<std::pair<Impressao, TForm_Integracao_Lumeira::LinhaDevida>> devidas;
        for (auto it = f->devidas_.begin(); it != f->devidas_.end();) {
            if (t.contando || falta(f, t, it->first) > 0) {
                devidas.emplace_back(*it);
                ++it;
            } else {
                it = f->devidas_.erase(it);
            }
        }
        const bool temLinhas = f->Cl_Temp_->RecordCount() > 0 || !devidas.empty();
        if (temLinhas) {
            f->SqlInsert.clear();
            f->SqlDelete.clear();
            f->QtdeLote = 0;
            if (d.limpaConsulta) {
                f->Qr_SQl_Temp_->Close();
                f->Qr_SQl_Temp_->SQL().clear();
            }
            t.apagadas.reserve(f->Cl_Temp_->RecordCount() + devidas.size());  // grown once, not rehashed row by row
            std::vector<ado::TField*> campos;  // of the staging query, found on its first row
            QString chave;  // key field of the last row read, for the error text
            int lidas = 0;
            // Rows owed by the previous attempts go first, then the staging rows.
            for (const auto& [impressao, dv] : devidas) {
                try {
                    chave = dv.chave;
                    if (t.contando) {
                        f->lidas_.soma(impressao);
                        acrescenta(f, t, Linha{dv.insert, dv.del, dv.chave, impressao, true});
                    } else {
                        while (falta(f, t, impressao) > 0) acrescenta(f, t, Linha{dv.insert, dv.del, dv.chave, impressao, true});
                    }
                } catch (const rtl::Exception& e) {
                    erroLinha(f, d, t, e, chave);
                }
            }
            while (!f->Cl_Temp_->Eof()) {
                t.linhaAtualNoLote = false;
                try {
                    chave = f->Cl_Temp_->FieldByName(nomeCampo(d.campoChave))->AsString();
                    if (d.reconectaACada > 0 && ++lidas == d.reconectaACada) {
                        f->ReconectaSQLServer();
                        lidas = 0;
                    }
                    Linha l{textoInsert(d, f->Cl_Temp_, campos), d.del(f->Cl_Temp_), chave, {}, true};
                    l.impressao = ConjuntoTextos::impressao(l.insert);
                    // A row of a kind never read before is new to the step, and sent.
                    if (t.contando || f->lidas_.valor(l.impressao) == 0) f->lidas_.soma(l.impressao);
                    else l.novo = falta(f, t, l.impressao) > 0;  // else in the portal already: only its delete goes
                    t.linhaAtualNoLote = true;
                    acrescenta(f, t, std::move(l));
                } catch (const rtl::Exception& e) {
                    erroLinha(f, d, t, e, chave);
                }
                f->Cl_Temp_->Next();
            }
            if (t.contando) f->lidasCompletas_ = true;
            if (f->QtdeLote >= 1) {
                try {
                    descarrega(f, t);
                } catch (const rtl::Exception& e) {
                    erroLinha(f, d, t, e, chave);
                }
            }
        }
        // What the portal table holds, also when an earlier attempt did the copying.
        f->QtdeInserida = f->TotalInseridoSQLServer(QString::fromLatin1(d.contada));
        if (temLinhas || !f->gravadas_.isEmpty()) f->marca(linha);
    }

    static void acrescenta(TForm_Integracao_Lumeira* f, Tentativa& t, Linha&& l) {
        if (l.novo) {
            f->SqlInsert += l.insert;
            t.naFila.soma(l.impressao);
        }
        f->SqlDelete += l.del;
        t.lote.push_back(std::move(l));
        ++f->QtdeLote;
        if (f->QtdeLote == 120) descarrega(f, t);
    }

    static void descarrega(TForm_Integracao_Lumeira* f, Tentativa& t) {
        VerificaParada();
        if (!f->SqlInsert.isEmpty()) {
            // The batch goes in as one transaction: either every row of it is
            // in the portal or none is, so a retry never finds half a batch.
            f->UltimaMensagemErro_.clear();
            f->ReconectaSQLServer();
            try {
                f->Conecta_SQLServer->BeginTrans();
                f->Qr_SQl_Temp_->Close();
                f->Qr_SQl_Temp_->SQL().clear();
                f->Qr_SQl_Temp_->SQL().append(f->SqlInsert);
                AvisoDeEspera aviso(QStringLiteral("aguarda a resposta do SQL Server a um lote de INSERTs"),
                                    rtl::Now() + std::min(f->Qr_SQl_Temp_->CommandTimeout(), 24 * 3600) / 86400.0);
                f->Qr_SQl_Temp_->ExecSQL();
                f->Conecta_SQLServer->CommitTrans();
            } catch (const rtl::Exception& e) {
                try {
                    if (f->Conecta_SQLServer->InTransaction()) f->Conecta_SQLServer->RollbackTrans();
                } catch (const rtl::Exception&) {
                }
                f->falhaInstrucao(e, f->SqlInsert);
            }
            for (auto& l : t.lote)
                if (l.novo) {
                    l.gravada = true;
                    t.naFila.soma(l.impressao, -1);
                    f->gravadas_.soma(l.impressao);
                }
        }
        // A failed delete block leaves the batch's rows in staging; the
        // counts keep the retry from sending them again.
        f->ExecutaSQLOracle(f->SqlDelete, true);
        for (const auto& l : t.lote) t.apagadas.insert(l.del);
        t.lote.clear();
        f->QtdeLote = 0;
        // Room for the next batch at once, with a quarter to spare: batches differ a little
        // in length, and a text grown row by row is copied a dozen times over.
        const qsizetype insert = f->SqlInsert.size(), del = f->SqlDelete.size();
        f->SqlInsert.clear();
        f->SqlDelete.clear();
        f->SqlInsert.reserve(insert + insert / 4);
        f->SqlDelete.reserve(del + del / 4);
    }

    // On a failure: rows of this attempt not in the portal whose staging row
    // may be gone (a delete block with their delete has succeeded) are owed
    // to the next attempt, as are the uncommitted rows of the batch in hand;
    // owed rows of earlier attempts stay owed until the portal holds them.
    // An attempt that was counting staging counts the rows it did not reach.
    static void guardaDevidas(TForm_Integracao_Lumeira* f, const DefLote& d, const Tentativa& t) {
        if (!f->emProcesso_) return;
        for (const auto& l : t.lote)
            if (l.novo && !l.gravada) f->devidas_.try_emplace(l.impressao, TForm_Integracao_Lumeira::LinhaDevida{l.insert, l.del, l.chave});
        if ((!t.contando && t.apagadas.isEmpty()) || !f->Cl_Temp_->Active()) return;
        // The failing row itself when building it failed, and the rows after it.
        if (t.linhaAtualNoLote && !f->Cl_Temp_->Eof()) f->Cl_Temp_->Next();
        for (; !f->Cl_Temp_->Eof(); f->Cl_Temp_->Next()) {
            const QString del = d.del(f->Cl_Temp_);
            const bool apagada = t.apagadas.contains(del);
            if (!apagada && !t.contando) continue;
            QString insert = textoInsert(d, f->Cl_Temp_);
            const Impressao i = ConjuntoTextos::impressao(insert);
            if (t.contando) f->lidas_.soma(i);
            if (apagada)
                f->devidas_.try_emplace(i, TForm_Integracao_Lumeira::LinhaDevida{
                                               std::move(insert), del,
                                               f->Cl_Temp_->FieldByName(QString::fromLatin1(d.campoChave))->AsString()});
        }
        if (t.contando) f->lidasCompletas_ = true;
    }

    static void erroLinha(TForm_Integracao_Lumeira* f, const DefLote& d, const Tentativa& t, const rtl::Exception& e,
                          const QString& chave) {
        try {
            guardaDevidas(f, d, t);
        } catch (const rtl::Exception&) {
            // the row's own failure is the one to report
        }
        f->UltimaMensagemErro_ = f->Qr_SQl_Temp_->SQLText();
        if (!d.erroSoPortal && f->UltimaMensagemErro_.isEmpty()) f->UltimaMensagemErro_ = f->Cl_TempDel_->SQLText();
        f->UltimaMensagemErro_ = cortaUtf8(e.Message + CRLF + QString::fromLatin1(d.rotuloLinha) + chave + QStringLiteral(":") +
                                  f->UltimaMensagemErro_ + CRLF, 3955);
        throw rtl::Exception(f->UltimaMensagemErro_);
    }
};

void TForm_Integracao_Lumeira::limpaContagens() {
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

TabelaLote DescricaoLote(const QString& etapa) {
    // In the order of Cod.
    static const char* const nomes[] = {"Texto",     "TextoAparado", "TextoBruto", "DataPortal", "DataPortalSemNulo",
                                        "ValorPortal", "ValorErp",   "DataErp",    "Agora",      "Nulo"};
    const DefLote& d = defLote(etapa.toLatin1().constData());
    TabelaLote t{QString::fromLatin1(d.alvo), QString::fromLatin1(d.tabelaContada), QString::fromUtf8(d.descricao), {}};
    for (const Coluna& c : d.colunas)
        t.colunas.append({QString::fromLatin1(c.nome), QString::fromLatin1(c.fonte),
                          QString::fromLatin1(nomes[static_cast<int>(c.cod)])});
    return t;
}

QStringList SelectLote(const QString& etapa) { return defLote(etapa.toLatin1().constData()).select; }

QString InsertLote(const QString& etapa, ado::TADOQuery* linha) {
    return textoInsert(defLote(etapa.toLatin1().constData()), linha);
}

// ---------------------------------------------------------------- per-row reloads

namespace {

void recarga(TForm_Integracao_Lumeira* f, const DefRecarga& d, int linha, String& ultimaMensagem,
             int& qtdeInserida, const std::function<void()>& processa,
             const std::function<void(int)>& marca) {
    f->ReconectaOracle();
    f->ReconectaSQLServer();
    ultimaMensagem.clear();
    qtdeInserida = 0;
    inicioComFonte(f, QString::fromUtf8(d.descricao), QString::fromLatin1(d.tabelaContada));
    f->GravaLogInicioSQLServer(QString::fromUtf8(d.rotulo));
    abre(f->Cl_Temp_, d.select);
    executa(f->Qr_SQl_Temp_, {QStringLiteral("truncate table ") + QString::fromLatin1(d.alvo)});
    f->Cl_Temp_->Last();
    f->Cl_Temp_->First();
    const bool temLinhas = f->Cl_Temp_->RecordCount() > 0;
    if (temLinhas) {
        while (!f->Cl_Temp_->Eof()) {
            VerificaParada();
            try {
                QStringList linhas;
                linhas << QStringLiteral("INSERT INTO ") + QString::fromLatin1(d.alvo) + QLatin1Char('(') +
                              listaColunas(d.colunas, QStringLiteral(", ")) + QStringLiteral(") VALUES(");
                const QStringList v = valores(f->Cl_Temp_, d.colunas);
                for (int i = 0; i < v.size(); ++i) linhas << v[i] + (i + 1 < v.size() ? QStringLiteral(",") : QStringLiteral(")"));
                executa(f->Qr_SQl_Temp_, linhas);
                if (d.contaInseridos) ++qtdeInserida;
            } catch (const rtl::Exception& e) {
                const QString sql = f->Qr_SQl_Temp_->SQLText();
                const QString chave = f->Cl_Temp_->FieldByName(QString::fromLatin1(d.campoChave))->AsString();
                if (d.erroEmpreendimento)
                    ultimaMensagem = cortaUtf8(sql + QString::fromLatin1(d.rotuloLinha) + chave + QStringLiteral(":") + CRLF +
                                      e.Message + CRLF, 3955);
                else
                    ultimaMensagem = cortaUtf8(e.Message + CRLF + QString::fromLatin1(d.rotuloLinha) + chave + QStringLiteral(":") +
                                      sql + CRLF, 3955);
                throw rtl::Exception(ultimaMensagem);
            }
            f->Cl_Temp_->Next();
        }
    }
    if (!d.contaInseridos) qtdeInserida = f->TotalInseridoSQLServer(QString::fromLatin1(d.alvo));
    if (temLinhas) marca(linha);
    f->GravaLogFimOracle(QString::fromUtf8(d.descricao), qtdeInserida);
    f->GravaLogFimSQLServer(QString::fromUtf8(d.rotulo), qtdeInserida);
    processa();
}

}  // namespace

void TForm_Integracao_Lumeira::copiaCidade(const Etapa& e) {
    ReconectaOracle();
    ReconectaSQLServer();
    UltimaMensagemErro_.clear();
    QtdeInserida = 0;
    GravaLogInicioOracle(QStringLiteral("Tabela Cidade"), 0);
    GravaLogInicioSQLServer(QStringLiteral("Cidade"));
    abre(Cl_Temp_, {QStringLiteral("select * from oxopf.opf_tmp_integra_cidade")});
    try {
        abre(Qr_SQl_Temp_, {QStringLiteral("select * from integ.cidade")});
    } catch (const rtl::Exception& e) {
        UltimaMensagemErro_ = Qr_SQl_Temp_->SQLText();
        UltimaMensagemErro_ = cortaUtf8(e.Message + CRLF + QStringLiteral("##Erro ao buscar registros na integ.cidade:") +
                               UltimaMensagemErro_ + CRLF, 3955);
    }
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
                    SqlInsert += QStringLiteral("INSERT INTO integ.cidade(cod_cidade , nome , estado , dthora) VALUES(") +
                                 q(Cl_Temp_, "cod_cidade") + QStringLiteral(" ,") + q(Cl_Temp_, "nome") +
                                 QStringLiteral(" ,") + q(Cl_Temp_, "uf") + QStringLiteral(" ,getdate());");
                    ++QtdeLote;
                    if (QtdeLote == 120) {
                        envia();
                        QtdeLote = 0;
                        SqlInsert.clear();
                    }
                } catch (const rtl::Exception& e) {
                    UltimaMensagemErro_ = Qr_SQl_Temp_->SQLText();
                    UltimaMensagemErro_ = cortaUtf8(e.Message + CRLF + QStringLiteral("Cidade ") +
                                           Cl_Temp_->FieldByName(QStringLiteral("cod_orvex"))->AsString() +
                                           QStringLiteral(":") + UltimaMensagemErro_ + CRLF, 3955);
                    throw rtl::Exception(UltimaMensagemErro_);
                }
                ++QtdeInserida;
                Cl_Temp_->Next();
            }
            if (QtdeLote > 0) envia();
        }
    }
    marca(e.linha);
    GravaLogFimOracle(QStringLiteral("Tabela Cidade"), QtdeInserida);
    GravaLogFimSQLServer(QStringLiteral("Cidade"), QtdeInserida);
    processaMensagens();
}

// ---------------------------------------------------------------- portal procedure, return, dashboard

void TForm_Integracao_Lumeira::executaProcedurePortal(const Etapa& e) {
    ReconectaOracle();
    ReconectaSQLServer();
    UltimaMensagemErro_.clear();
    QtdeInserida = 0;
    GravaLogInicioOracle(QStringLiteral("Proc sp_integracao_orvex"), 0);
    GravaLogInicioSQLServer(QStringLiteral("sp_integracao_orvex"));
    try {
        executa(Qr_SQl_Temp_, {QStringLiteral("exec sp_integracao_orvex")});
    } catch (const rtl::Exception& e) {
        UltimaMensagemErro_ = cortaUtf8(QStringLiteral("##Erro ao executar a procedure sp_integracao_orvex:") + CRLF + e.Message + CRLF, 3955);
        throw rtl::Exception(UltimaMensagemErro_);
    }
    marca(e.linha);
    GravaLogFimOracle(QStringLiteral("Proc sp_integracao_orvex"), QtdeInserida);
    GravaLogFimSQLServer(QStringLiteral("sp_integracao_orvex"), QtdeInserida);
    processaMensagens();
}

namespace {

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

QStringList selectRetorno() {
    QStringList l{QStringLiteral("select cod_orvex ")};
    for (const char* c : {"vlr_cri", "vlr_itbi", "vlr_outras_taxas", "tipo_renda", "previsao_processo", "posicao_processo",
                          "analista", "Convert(char(10), dt_envio_assessoria,103)dt_envio_assessoria", "vlr_fgts_aprovado",
                          "vlr_subsidio_aprovado", "vlr_financiamento", "taxa_banco", "banco_financiamento", "taxa_vmd",
                          "lote_associativo", "Convert(char(10), dt_lote_associativo,103)dt_lote_associativo",
                          "cod_modalidade", "num_contrato_ag_fin", "Convert(char(10), dt_congelamento,103)dt_congelamento",
                          "flg_fim_negoc", "vlr_finan_cred", "flg_associativo"})
        l << QStringLiteral(" , ") + QString::fromLatin1(c);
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
static void copiaParaErp(TForm_Integracao_Lumeira* f, String& ultima, String& sqlInsert, int& qtde,
                         const QStringList& select, const QString& truncate, const QString& tabela,
                         const std::vector<Coluna>& cols, const std::function<void()>& depois) {
    try {
        abre(f->Qr_SQl_Temp_, select);
    } catch (const rtl::Exception& e) {
        ultima = f->Qr_SQl_Temp_->SQLText();
        ultima = cortaUtf8(e.Message + CRLF + QStringLiteral("##Erro ao buscar registros na integ.contrato_retorno:") + ultima + CRLF, 3955);
        throw rtl::Exception(ultima);
    }
    executa(f->Cl_Temp_, {truncate});
    f->Qr_SQl_Temp_->Last();
    f->Qr_SQl_Temp_->First();
    if (f->Qr_SQl_Temp_->RecordCount() > 0) {
        f->Cl_Temp_->Close();
        f->Cl_Temp_->SQL().clear();
        const QString cabecalho = QStringLiteral("insert into ") + tabela + QLatin1Char('(') + listaColunas(cols, QStringLiteral(", ")) +
                                  QStringLiteral(") VALUES(");
        std::vector<ado::TField*> campos;  // found on the first row
        while (!f->Qr_SQl_Temp_->Eof()) {
            VerificaParada();
            try {
                if (campos.empty()) campos = camposDe(f->Qr_SQl_Temp_, cols);
                QString texto = cabecalho;
                acrescentaValores(texto, campos, cols, QLatin1String(" ,"));
                texto += QLatin1Char(')');
                sqlInsert = std::move(texto);
                f->Cl_Temp_->SQL().append(sqlInsert);
                f->Cl_Temp_->ExecSQL();
                f->Cl_Temp_->Close();
                f->Cl_Temp_->SQL().clear();
                ++qtde;
            } catch (const rtl::Exception& e) {
                ultima = f->Cl_Temp_->SQLText();
                ultima = cortaUtf8(e.Message + CRLF + QStringLiteral("Contrato ") +
                          f->Qr_SQl_Temp_->FieldByName(QStringLiteral("cod_orvex"))->AsString() + QStringLiteral(":") + ultima + CRLF, 3955);
                throw rtl::Exception(ultima);
            }
            f->Qr_SQl_Temp_->Next();
        }
        if (depois) depois();
    }
}

void TForm_Integracao_Lumeira::copiaRetorno(const Etapa& e) {
    ReconectaOracle();
    ReconectaSQLServer();
    UltimaMensagemErro_.clear();
    QtdeInserida = 0;
    GravaLogInicioOracle(QStringLiteral("Tabela Contrato Retorno"), 0);
    GravaLogInicioSQLServer(QStringLiteral("Contrato_Retorno"));
    copiaParaErp(this, UltimaMensagemErro_, SqlInsert, QtdeInserida, selectRetorno(),
                 QStringLiteral("truncate table oxopf.opf_tmp_integra_ctos_retorno"),
                 QStringLiteral("oxopf.opf_tmp_integra_ctos_retorno"), colunasRetorno(), [this] { ExecutaProcRetorno(); });
    marca(e.linha);
    GravaLogFimOracle(QStringLiteral("Tabela Contrato Retorno"), QtdeInserida);
    GravaLogFimSQLServer(QStringLiteral("Contrato_Retorno"), QtdeInserida);
    processaMensagens();
}

void TForm_Integracao_Lumeira::ExecutaProcRetorno() {
    ReconectaOracle();
    try {
        executa(Cl_Temp_, {QStringLiteral("begin"), QStringLiteral("oxopf.pck_opf_integracao.prc_opf_integra_cto_retorno;"),
                           QStringLiteral("end;")});
    } catch (const rtl::Exception& e) {
        UltimaMensagemErro_ = Cl_Temp_->SQLText();
        UltimaMensagemErro_ = cortaUtf8(e.Message + CRLF + QStringLiteral("##Erro ao executar procedure prc_opf_integra_cto_retorno:") +
                               UltimaMensagemErro_ + CRLF, 3955);
        throw rtl::Exception(UltimaMensagemErro_);
    }
}

void TForm_Integracao_Lumeira::copiaDashboard(const Etapa& e) {
    ReconectaOracle();
    ReconectaSQLServer();
    UltimaMensagemErro_.clear();
    QtdeInserida = 0;
    GravaLogInicioOracle(QStringLiteral("Tabela Repasse DashBoard"), 0);
    GravaLogInicioSQLServer(QStringLiteral("Repasse_DashBoard"));
    copiaParaErp(this, UltimaMensagemErro_, SqlInsert, QtdeInserida, selectDashboard(),
                 QStringLiteral("truncate table oxopf.opf_tmp_repassedashboard"),
                 QStringLiteral("oxopf.opf_tmp_repassedashboard"), colunasDashboard(), nullptr);
    marca(e.linha);
    GravaLogFimOracle(QStringLiteral("Tabela Repasse DashBoard"), QtdeInserida);
    GravaLogFimSQLServer(QStringLiteral("Repasse_DashBoard"), QtdeInserida);
    processaMensagens();
}

// ---------------------------------------------------------------- one step

void TForm_Integracao_Lumeira::ExecutaEtapa(const String& chave) { executaEtapa(EtapaPorChave(chave)); }

void TForm_Integracao_Lumeira::executaEtapa(const Etapa& e) {
    const QString definicao = QString::fromLatin1(e.definicao);
    switch (e.tipo) {
    case TipoEtapa::LimpaStaging:
        GravaLogInicioSQLServer(QString::fromLatin1(e.tabelaLog));
        LimpaTabelas();
        return;
    case TipoEtapa::ProcedimentoErp: ExecutaProcedureOracle(definicao); return;
    case TipoEtapa::ProcedimentoSaldo:
        ExecutaProcedureOracle(definicao + IIf(ck_CalculaSaldo->Checked(), "('S')", "('N')"));
        return;
    case TipoEtapa::UltimoProcedimentoErp:
        ExecutaProcedureOracle(definicao);
        GravaLogFimSQLServer(QString::fromLatin1(e.tabelaLog), 0);
        acompanhamento_->mostraMarca(e.linha, true, true);
        processaMensagens();
        return;
    case TipoEtapa::LimpaPortal: LimpaTabelasSQLServer(); return;
    case TipoEtapa::CopiaLote: CopiaLote::executa(this, defLote(e.definicao), e.linha); return;
    case TipoEtapa::Recarga:
        recarga(this, defRecarga(e.definicao), e.linha, UltimaMensagemErro_, QtdeInserida, [this] { processaMensagens(); },
                [this](int linha) { marca(linha); });
        return;
    case TipoEtapa::Cidade: copiaCidade(e); return;
    case TipoEtapa::ProcedimentoPortal: executaProcedurePortal(e); return;
    case TipoEtapa::Retorno: copiaRetorno(e); return;
    case TipoEtapa::Dashboard: copiaDashboard(e); return;
    }
}

}  // namespace integracao
