// The expected end state of a run, computed from the staging rows by the
// copies' rules written out here (columns, encodings, which staging rows a
// DELETE can match), on SQLite directly: never from the program's own output.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

#include "Apoio.h"

namespace oraculo {
// Encodings of a portal column, as the copy writes them.
enum Cod : char { T = 'T', A = 'A', R = 'R', D = 'D', Dn = 'd', V = 'V', N = 'N', G = 'G', De = 'E' };

// One written column of a copy, read by condicao and mesmaLinha; computed columns (encodings N and
// G) have an empty source name in the tables below.
struct Col {
    // Destination column name, used under the alias x of the copy's row.
    const char* destino;
    // Source column name, used under the aliases t and t2 of staging rows; N and G ignore it.
    const char* origem;
    // Decides which SQL comparison condicao and mesmaLinha produce for this column.
    Cod cod;
};

// Decimals an amount keeps in a column of the ERP (number(15,4)) or of the portal (decimal(15,2)).
inline int escala(bool erp) { return erp ? 4 : 2; }

// Condition that a destination row x holds the value of source row t.
inline QString condicao(const Col& c, bool erp) {
    // x is the destination row and t the source row in verificaCopia's correlated subquery.
    const QString x = QStringLiteral("x.") + QString::fromLatin1(c.destino);
    const QString t = QStringLiteral("t.") + QString::fromLatin1(c.origem);
    // Each branch returns an SQL boolean; IS instead of = makes NULL match NULL rather than yield
    // NULL.
    switch (c.cod) {
    case T:
        // The ERP reads an empty text as NULL.
        if (erp) return QStringLiteral("cast(coalesce(%1,'') as text) IS cast(coalesce(%2,'') as text)").arg(x, t);
        // On the portal a NULL source must arrive as '', so x = NULL fails where the source is
        // NULL.
        return QStringLiteral("%1 IS cast(coalesce(%2,'') as text)").arg(x, t);
    // A source ' 123 ' must arrive as '123'; NULL as ''.
    case A: return QStringLiteral("%1 IS trim(cast(coalesce(%2,'') as text))").arg(x, t);
    // The destination is cast to text so a value stored as a number still matches its source text,
    // e.g. 7 against '7'.
    case R: return QStringLiteral("cast(%1 as text) IS cast(coalesce(%2,'') as text)").arg(x, t);
    // date() keeps only the day, so a source '2020-05-01 10:30' expects '2020-05-01'; a NULL
    // source expects NULL.
    case D: return QStringLiteral("%1 IS date(%2)").arg(x, t);
    // A NULL or unparseable source date expects the placeholder '1900-01-01' instead of NULL.
    case Dn: return QStringLiteral("%1 IS coalesce(date(%2),'1900-01-01')").arg(x, t);
    // Rounded to the column's scale: within half a unit of its last decimal, and on one.
    case V:
        return QStringLiteral("abs(%1 - coalesce(%2,0)) <= 0.5e-%3 + 1e-9 and abs(%1 * 1e%3 - round(%1 * 1e%3)) < 1e-6")
            .arg(x, t)
            .arg(escala(erp));
    // N: the destination must be NULL whatever the source holds.
    case N: return QStringLiteral("%1 IS NULL").arg(x);
    // G: the value is produced by the copy itself, such as dthora, so only its presence is
    // checked.
    case G: return QStringLiteral("%1 IS NOT NULL").arg(x);
    // De: both sides cut to the day, so a destination written with a time of day still matches.
    case De: return QStringLiteral("date(%1) IS date(%2)").arg(x, t);
    }
    // Reached only by a Cod value outside the listed ones.
    return QString();
}

// One copy to verify; the prefix of each name is the alias its file is attached under, and a
// destination starting with "e." selects the ERP scale.
struct Copia {
    const char* origem;   // schema.table of the source rows
    const char* destino;  // schema.table of the copy
    std::vector<Col> cols;
    // Written against the alias t; verificaCopia rewrites it for t2, and nullptr means every
    // source row.
    const char* filtro;   // which source rows are copied
};

// Batch copies from the staging tables under s into portal tables under p, checked with or without
// their filters.
inline const std::vector<Copia>& copiasEmLote() {
    // Built once on first call and shared by every caller.
    static const std::vector<Copia> c = {
        {"s.opf_tmp_integra_ctos", "p.contrato",
         {{"contrato_nro", "contrato_nro", T}, {"cod_bloco", "cod_bloco", T}, {"unidade", "unidade", T},
          {"dt_contrato", "dt_contrato", D}, {"vlr_contrato", "vlr_contrato", V}, {"vlr_fgts", "vlr_fgts", V},
          {"vlr_subsidio", "vlr_subsidio", V}, {"vlr_financ", "vlr_financ", V}, {"vlr_cri", "flx_re_valorcri", V},
          {"vlr_itbi", "flx_re_valoritbi", V}, {"vlr_outras_taxas", "flx_re_valoroutrastx", V},
          {"vlr_terreno", "vlr_terreno", V}, {"total_saldo", "total_saldo", V},
          {"percentual_pro_soluto", "percentual_pro_soluto", V}, {"total_pago_contrato", "total_pago_contrato", V},
          {"tipo_contrato", "tipo_contrato", T}, {"tipo_renda", "tipo_renda", T}, {"vlr_avaliacao", "vlr_avaliacao", V},
          {"situacao_original", "situacao_original", T}, {"previsao_processo", "previsao_processo", T},
          {"analista", "analista", T}, {"dt_envio_assessoria", "dt_envio_assessoria", D},
          {"vlr_fgts_aprovado", "vlr_fgts_aprovado", V}, {"vlr_subsidio_aprovado", "vlr_subsidio_aprovado", V},
          {"vlr_financiamento", "vlr_financiamento", V}, {"taxa_banco", "taxa_banco", V},
          {"banco_financiamento", "banco_financiamento", T}, {"taxa_vmd", "taxa_vmd", V},
          {"vlr_total_aporte", "vlr_total_aporte", V}, {"vlr_total_devolucao", "vlr_total_devolucao", V},
          {"lote_associativo", "lote_associativo", R}, {"dt_lote_associativo", "dt_lote_associativo", D},
          {"cod_orvex", "cod_orvex", T}, {"cod_unidade", "cod_unidade", T}, {"dthora", "", G},
          {"vlr_multa", "vlr_multa", V}, {"vlr_juros", "vlr_juros", V}, {"total_pago_nc", "total_pago_nc", V},
          {"total_pago_c", "total_pago_c", V}, {"vlr_recurso_proprio", "vlr_recurso_proprio", V},
          {"cod_assessoria", "cod_assessoria", T}, {"dt_congelamento", "dt_congelamento", D},
          {"cto_renegociado", "cto_renegociado", T}, {"cpf_resp_pasta", "cpf_resp_pasta", T}, {"garagem", "garagem", T},
          {"num_contrato_ag_fin", "num_contrato_ag_fin", T}},
         "coalesce(t.ass_in_codigo,'') = '' or coalesce(t.cod_bloco,'') = '' or coalesce(t.unidade,'') = ''"},
        {"s.opf_tmp_integra_cto_cessao", "p.contrato_cessao",
         {{"contrato_nro", "contrato_nro", T}, {"dthora", "", G}, {"cpf_cliente", "cpf_cliente", T},
          {"dt_cessao", "dt_cessao", D}, {"cod_cliente", "cod_cliente", T}},
         // The delete compares the date with its day's text: a time of day never matches.
         "coalesce(t.contrato_nro,'') = '' or t.dt_cessao is null or coalesce(t.cod_cliente,'') = '' "
         "or t.dt_cessao <> date(t.dt_cessao)"},
        {"s.opf_tmp_integra_participante", "p.contrato_participante",
         {{"contrato_nro", "contrato_nro", T}, {"cpf_cliente", "cpf_cliente", A}, {"dthora", "", G},
          {"cod_cliente", "cod_orvex", T}, {"pecent_participacao", "percent_participacao", V},
          {"participantes", "participantes", T}, {"flg_principal", "flag_principal", T}},
         "coalesce(t.contrato_nro,'') = '' or coalesce(t.cod_orvex,'') = ''"},
        {"s.opf_tmp_integra_cliente", "p.cliente",
         {{"nome", "nome", T}, {"tipo", "tipo", T}, {"cpf_cnpj", "cpf_cnpj", T}, {"rg", "rg", T},
          {"dt_emissao_rg", "dt_emissao_rg", D}, {"end_logradouro", "end_logradouro", T},
          {"end_cidade", "end_cidade", T}, {"end_cep", "end_cep", T}, {"end_bairro", "end_bairro", T},
          {"email", "email", T}, {"email2", "", N}, {"dt_nasc", "dt_nasc", D}, {"local_nasc", "local_nasc", T},
          {"nome_pai", "nome_pai", T}, {"nome_mae", "nome_mae", T}, {"nacionalidade", "nacionalidade", T},
          {"estado_civil", "estado_civil", T}, {"sexo", "sexo", T}, {"regime_matrimonio", "regime_matrimonio", T},
          {"conjuge_cpf", "conjuge_cpf", T}, {"cod_orvex", "cod_orvex", T}, {"profissao", "profissao", T},
          {"conj_nome", "conj_nome", T}, {"conj_profissao", "conj_profissao", T}, {"conj_rg", "conj_rg", T},
          {"conj_dt_emissao_rg", "conj_dt_emissao_rg", D}, {"conj_sexo", "conj_sexo", T},
          {"conj_nacionalidade", "conj_nacionalidade", T}, {"conj_dt_nasc", "conj_dt_nasc", D}, {"dthora", "", G}},
         "coalesce(t.cod_orvex,'') = ''"},
        {"s.opf_tmp_integra_contato", "p.cliente_contato",
         {{"cpf_cliente", "cpf_cliente", T}, {"fone", "fone", T}, {"tipo", "tipo", T}, {"cod_cliente", "cod_orvex", T},
          {"dthora", "", G}},
         "coalesce(t.cod_orvex,'') = '' or coalesce(t.fone,'') = ''"},
        {"s.opf_tmp_integra_banco", "p.banco",
         {{"codigo", "codigo", T}, {"nome", "nome", T}, {"cod_orvex", "cod_orvex", T}, {"dthora", "", G}},
         "coalesce(t.codigo,'') = ''"},
        {"s.opf_tmp_integra_cto_status", "p.Contrato_Status",
         {{"cod_orvex", "cod_orvex", T}, {"stat", "stat", T}, {"dt_status", "dt_status", D}, {"dthora", "", G}},
         "coalesce(t.cod_orvex,'') = ''"},
        {"s.opf_tmp_integra_extratocli", "p.Extrato",
         {{"contrato_nro", "contrato_nro", T}, {"parcela_nro", "parcela_nro", T}, {"parcela_tipo", "parcela_tipo", T},
          {"sequencia", "sequencia", T}, {"dt_venc", "dt_venc", D}, {"vlr_original", "vlr_original", V},
          {"vlr_corrigido", "vlr_corrigido", V}, {"vlr_multa", "vlr_multa", V}, {"vlr_juros", "vlr_juros", V},
          {"vlr_atraso", "vlr_atraso", V}, {"vlr_desconto", "vlr_desconto", V}, {"vlr_taxas", "vlr_taxas", V},
          {"vlr_pago", "vlr_pago", V}, {"vlr_presente", "vlr_presente", V},
          {"vlr_residuoagerar", "vlr_residuoagerar", V}, {"dt_pgto", "dt_pgto", D},
          {"receita_pgto", "receita_pgto", T}, {"situacao", "situacao", T}, {"dthora", "", G},
          {"receita", "receita_parcela", T}},
         "coalesce(t.contrato_nro,'') = '' or coalesce(t.parcela_nro,'') = ''"},
    };
    return c;
}

// Reloads: the staging rows stay, the portal table holds one row for each.
inline const std::vector<Copia>& recargas() {
    // The first five reload ERP staging into the portal with no filter; the last two go from
    // p.contrato_retorno back to ERP tables, so their amounts use scale 4.
    static const std::vector<Copia> c = {
        {"e.opf_tmp_integra_bloco", "p.bloco",
         {{"cod_bloco", "cod_bloco", T}, {"nome", "nome", T}, {"unidades", "unidades", T}, {"andares", "andares", T},
          {"dt_lancamento", "dt_lancamento", Dn}, {"conta_bancaria", "conta_bancaria", T},
          {"dt_ref_juros", "dt_ref_juros", Dn}, {"cod_empreend", "cod_empreendimento", T}, {"cod_orvex", "cod_orvex", T},
          {"cod_banco", "cod_banco", T}, {"ag_bancaria", "ag_bancaria", T}, {"bloco_tipo", "bloco_tipo", T},
          {"dthora", "", G}},
         nullptr},
        {"e.opf_tmp_integra_empreendimento", "p.empreend",
         {{"cod_empreend", "cod_empreend", T}, {"nome", "nome", T}, {"unidades", "unidades", T},
          {"dt_lancamento", "dt_lancamento", D}, {"dt_habitesse", "dt_habitesse", D}, {"dt_averbacao", "dt_averbacao", D},
          {"dt_condominio", "dt_condominio", D}, {"conta_bancaria", "conta_bancaria", T}, {"situacao", "situacao", T},
          {"blocos", "blocos", T}, {"dthora", "", G}, {"cod_orvex", "cod_orvex", T}, {"cod_banco", "cod_banco", T},
          {"cod_cidade", "cod_cidade", T}, {"cod_cidade_uf", "estado", T}, {"ag_bancaria", "ag_bancaria", T},
          {"spe", "spe", T}, {"nome_real", "nome_real", T}, {"end_endereco", "endereco", T},
          {"end_numero", "end_numero", T}, {"end_complemento", "end_complemento", T}, {"end_bairro", "end_bairro", T},
          {"end_cep", "end_cep", T}},
         nullptr},
        {"e.opf_tmp_integra_assessoria", "p.assessoria",
         {{"nome", "nome", T}, {"endereco", "endereco", T}, {"email", "email", T}, {"telefone", "telefone", T},
          {"cnpj", "cnpj", T}, {"cod_regional", "", N}, {"razao_social", "razao_social", T}, {"dthora", "", G},
          {"cod_assessoria", "cod_orvex", T}},
         nullptr},
        {"e.opf_tmp_integra_modalidade", "p.modalidade",
         {{"cod_modalidade", "cod_modalidade", T}, {"nome", "nome", T}, {"dthora", "", G}}, nullptr},
        {"e.opf_tmp_integra_cidade", "p.cidade",
         {{"cod_cidade", "cod_cidade", T}, {"nome", "nome", T}, {"estado", "uf", T}, {"dthora", "", G}}, nullptr},
        // Back to the ERP: the returned rows with a contract and a unit.
        {"p.contrato_retorno", "e.opf_tmp_integra_ctos_retorno",
         {{"contrato_nro", "cod_orvex", T}, {"flx_re_valorcri", "vlr_cri", V}, {"flx_re_valoritbi", "vlr_itbi", V},
          {"flx_re_valoroutrastx", "vlr_outras_taxas", V}, {"tipo_renda", "tipo_renda", T},
          {"previsao_processo", "previsao_processo", T}, {"posicao_processo", "posicao_processo", T},
          {"analista", "analista", T}, {"dt_envio_assessoria", "dt_envio_assessoria", De},
          {"vlr_fgts_aprovado", "vlr_fgts_aprovado", V}, {"vlr_subsidio_aprovado", "vlr_subsidio_aprovado", V},
          {"vlr_financiamento", "vlr_financiamento", V}, {"taxa_banco", "taxa_banco", V},
          {"banco_financiamento", "banco_financiamento", T}, {"taxa_vmd", "taxa_vmd", V},
          {"lote_associativo", "lote_associativo", T}, {"dt_lote_associativo", "dt_lote_associativo", De},
          {"cod_modalidade", "cod_modalidade", T}, {"cod_orvex", "cod_orvex", T},
          {"num_contrato_ag_fin", "num_contrato_ag_fin", T}, {"dt_congelamento", "dt_congelamento", De},
          {"flg_negconcluida", "flg_fim_negoc", T}, {"vlr_finan_cred", "vlr_finan_cred", V},
          {"flg_associativo", "flg_associativo", T}},
         "t.cod_orvex <> '' and t.cod_unidade <> ''"},
        {"p.contrato_retorno", "e.opf_tmp_repassedashboard",
         {{"cto_in_codigo", "cod_orvex", T}, {"est_st_codigo", "unidade", T}, {"ban_in_numero", "banco_financiamento", T},
          {"rep_st_nomebanco", "banco_finan_nome", T}, {"rep_dt_altetapa", "dt_alt_etapa", De},
          {"rep_ch_tipoetapa", "tipo_etapa", T}, {"rep_dt_emissao", "dt_emissao", De},
          {"rep_dt_forarepasse", "dt_fora_repasse", De}, {"rep_in_tempomedio", "tempo_medio", T},
          {"rep_dt_tempomedio", "dt_tempo_medio", De}, {"rep_in_qtdediasatraso", "qtd_dias_atraso", T},
          {"rep_st_grupoprocesso", "grupo_processo", T}, {"rep_st_posicaoprocesso", "posicao_processo", T}},
         "t.cod_orvex <> '' and t.cod_unidade <> ''"},
    };
    return c;
}

// An in-memory SQLite connection where files are attached under aliases, so one query can join
// across them; errors become non-fatal test failures.
class Banco {
public:
    // The main database holds nothing; all data lives in the attached files.
    Banco() { sqlite3_open(":memory:", &db_); }
    ~Banco() { sqlite3_close(db_); }
    // anexa(copia, "oxopf") makes the file's tables reachable as oxopf.<table>.
    void anexa(const QString& arquivo, const char* nome) {
        exec(QStringLiteral("ATTACH DATABASE '%1' AS %2").arg(arquivo, QString::fromLatin1(nome)));
    }
    // Runs every statement of the text; :p_calcula_saldo is bound to 'S'.
    void exec(const QString& texto) {
        // b keeps the UTF-8 bytes alive while resto points into them.
        const QByteArray b = texto.toUtf8();
        const char* resto = b.constData();
        // Each prepare compiles the first statement and moves resto past it, until the terminating
        // NUL.
        while (resto && *resto) {
            sqlite3_stmt* st = nullptr;
            // A statement that does not compile is reported and the rest of the text is skipped.
            if (sqlite3_prepare_v2(db_, resto, -1, &st, &resto) != SQLITE_OK) {
                ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << texto.left(300).toStdString();
                return;
            }
            // A remainder of only whitespace or comments gives no statement; resto has still
            // advanced.
            if (!st) continue;
            // The index is 0 when the statement does not name the parameter, so only statements
            // using it get 'S'.
            const int p = sqlite3_bind_parameter_index(st, ":p_calcula_saldo");
            if (p > 0) sqlite3_bind_text(st, p, "S", 1, SQLITE_STATIC);
            // Stepped to completion with rows discarded; only the statement's effects matter.
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_finalize(st);
        }
    }
    // Prepared once only to report a syntax error with its message, since linhasSqlite returns an
    // empty list silently.
    QList<QStringList> linhas(const QString& consulta) {
        if (sqlite3_prepare_v2(db_, consulta.toUtf8().constData(), -1, &teste_, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << consulta.toStdString();
        // Finalizing a null statement after a failed prepare does nothing.
        sqlite3_finalize(teste_);
        return linhasSqlite(db_, consulta);
    }
    // First column of the first row as an integer, 0 when there are no rows.
    int conta(const QString& consulta) { return linhas(consulta).value(0).value(0).toInt(); }

private:
    sqlite3* db_ = nullptr;
    // Only used inside linhas, finalized before it returns.
    sqlite3_stmt* teste_ = nullptr;
};

// Condition that source rows t2 and t give the same written values.
inline QString mesmaLinha(const Col& c, bool erp) {
    // Used to count how many source rows would produce the same written row as t, so identical
    // rows are expected as many times as they occur.
    const QString a = QStringLiteral("t2.") + QString::fromLatin1(c.origem);
    const QString t = QStringLiteral("t.") + QString::fromLatin1(c.origem);
    switch (c.cod) {
    case T:
    // NULL and '' count as the same value, as both are written as ''.
    case R: return QStringLiteral("cast(coalesce(%1,'') as text) IS cast(coalesce(%2,'') as text)").arg(a, t);
    // ' 123' and '123 ' count as the same after trimming.
    case A: return QStringLiteral("trim(cast(coalesce(%1,'') as text)) IS trim(cast(coalesce(%2,'') as text))").arg(a, t);
    case D:
    // Rows that differ only in time of day write the same date.
    case De: return QStringLiteral("date(%1) IS date(%2)").arg(a, t);
    // NULL and an unparseable date both become '1900-01-01', so they count as equal.
    case Dn: return QStringLiteral("coalesce(date(%1),'1900-01-01') IS coalesce(date(%2),'1900-01-01')").arg(a, t);
    // At scale 2, 1.234 and 1.2349 both round to 1.23 and write the same amount.
    case V: return QStringLiteral("round(coalesce(%1,0), %3) = round(coalesce(%2,0), %3)").arg(a, t).arg(escala(erp));
    case N:
    // Values not taken from the source never tell two source rows apart.
    case G: return QStringLiteral("1");
    }
    return QStringLiteral("1");
}

// The copy holds every source row (under the filter when asked) as many
// times as the source holds rows with its written values: nothing lost,
// nothing doubled, identical rows included.
inline void verificaCopia(Banco& b, const Copia& c, bool comFiltro, const std::string& onde = std::string()) {
    // conds says a destination row holds a source row; iguais says two source rows write the same
    // thing.
    QStringList conds, iguais;
    for (const auto& col : c.cols) {
        // The destination side decides the scale: p.contrato_retorno copied to
        // e.opf_tmp_integra_ctos_retorno compares amounts to 4 decimals.
        const bool erp = QByteArray(c.destino).startsWith("e.");
        conds << condicao(col, erp);
        iguais << mesmaLinha(col, erp);
    }
    const QString origem = QString::fromLatin1(c.origem), destino = QString::fromLatin1(c.destino);
    // "1" keeps every row when no filter is asked for or the copy has none.
    const QString filtro = comFiltro && c.filtro ? QString::fromLatin1(c.filtro) : QStringLiteral("1");
    // The inner subquery ranges over its own alias t2, so the filter is restated for it.
    const QString filtro2 = QString(filtro).replace(QStringLiteral("t."), QStringLiteral("t2."));
    const int fonte = b.conta(QStringLiteral("select count(*) from %1 t where %2").arg(origem, filtro));
    // Checked first: the totals must agree before each row's multiplicity is examined.
    EXPECT_EQ(b.conta(QStringLiteral("select count(*) from %1").arg(destino)), fonte) << c.destino << onde;
    // For each filtered source row, the destination rows matching all its columns must equal the
    // filtered source rows writing the same values; two identical source rows copied once would
    // both be listed.
    const auto erradas =
        b.linhas(QStringLiteral("select * from %1 t where (%2) and (select count(*) from %3 x where %4) <> "
                                "(select count(*) from %1 t2 where (%5) and %6)")
                     .arg(origem, filtro, destino, conds.join(QStringLiteral(" and ")), filtro2,
                          iguais.join(QStringLiteral(" and "))));
    // Reports how many source rows failed and the first one, joined by '|'.
    EXPECT_TRUE(erradas.isEmpty()) << c.destino << onde << ": " << erradas.size()
                                   << " rows not copied once each as written, e.g. "
                                   << (erradas.isEmpty() ? std::string() : erradas[0].join(QLatin1Char('|')).toStdString());
}

// The staging rows the ERP procedures give: a copy of the ERP file with the
// stored procedure bodies run on it by SQLite directly.
inline void stagingEsperada(const QString& erp, const QString& copia) {
    // QFile::copy does not overwrite, so any earlier copy is removed first.
    QFile::remove(copia);
    // On failure the assertion leaves the function before anything runs on a missing file.
    ASSERT_TRUE(QFile::copy(erp, copia));
    Banco b;
    // The query below reads the procedures under the alias oxopf, and their bodies run on this
    // same connection.
    b.anexa(copia, "oxopf");
    // The integration procedures except those whose name ends in 'retorno'; with no ORDER BY they
    // run in the order the query returns.
    for (const auto& p : b.linhas(QStringLiteral("select corpo from oxopf.ox_procedimento where nome like "
                                                 "'pck_opf_integracao.prc_opf_integra_%' and nome not like '%retorno'")))
        b.exec(p[0]);
}

}  // namespace oraculo
