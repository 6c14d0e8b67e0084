// End to end as users run it: the built program, started as a process from a
// folder holding Conexao.ini and two .udl files, performs one whole run on a
// generated pair and ends by itself.
#include "Apoio.h"
#include "Fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#ifndef PROGRAMA_INTEGRADOR
#error "PROGRAMA_INTEGRADOR must name the built program"
#endif

namespace {

// Encodings of a portal column, as the copy writes them.
enum Cod : char { T = 'T', A = 'A', R = 'R', D = 'D', Dn = 'd', V = 'V', N = 'N', G = 'G', De = 'E' };

struct Col {
    const char* destino;
    const char* origem;
    Cod cod;
};

// Condition that a destination row x holds the value of source row t.
QString condicao(const Col& c, bool erp) {
    const QString x = QStringLiteral("x.") + QString::fromLatin1(c.destino);
    const QString t = QStringLiteral("t.") + QString::fromLatin1(c.origem);
    switch (c.cod) {
    case T:
        // The ERP reads an empty text as NULL.
        if (erp) return QStringLiteral("cast(coalesce(%1,'') as text) IS cast(coalesce(%2,'') as text)").arg(x, t);
        return QStringLiteral("%1 IS cast(coalesce(%2,'') as text)").arg(x, t);
    case A: return QStringLiteral("%1 IS trim(cast(coalesce(%2,'') as text))").arg(x, t);
    case R: return QStringLiteral("cast(%1 as text) IS cast(%2 as text)").arg(x, t);
    case D: return QStringLiteral("%1 IS date(%2)").arg(x, t);
    case Dn: return QStringLiteral("%1 IS coalesce(date(%2),'1900-01-01')").arg(x, t);
    case V: return QStringLiteral("abs(%1 - coalesce(%2,0)) < 0.0000001").arg(x, t);
    case N: return QStringLiteral("%1 IS NULL").arg(x);
    case G: return QStringLiteral("%1 IS NOT NULL").arg(x);
    case De: return QStringLiteral("date(%1) IS date(%2)").arg(x, t);
    }
    return QString();
}

struct Copia {
    const char* origem;   // schema.table of the source rows
    const char* destino;  // schema.table of the copy
    std::vector<Col> cols;
    const char* filtro;   // which source rows are copied
};

const std::vector<Copia>& copiasEmLote() {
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
         "coalesce(t.contrato_nro,'') = '' or t.dt_cessao is null or coalesce(t.cod_cliente,'') = ''"},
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
const std::vector<Copia>& recargas() {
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

class Banco {
public:
    Banco() { sqlite3_open(":memory:", &db_); }
    ~Banco() { sqlite3_close(db_); }
    void anexa(const QString& arquivo, const char* nome) {
        exec(QStringLiteral("ATTACH DATABASE '%1' AS %2").arg(arquivo, QString::fromLatin1(nome)));
    }
    // Runs every statement of the text; :p_calcula_saldo is bound to 'S'.
    void exec(const QString& texto) {
        const QByteArray b = texto.toUtf8();
        const char* resto = b.constData();
        while (resto && *resto) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, resto, -1, &st, &resto) != SQLITE_OK) {
                ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << texto.left(300).toStdString();
                return;
            }
            if (!st) continue;
            const int p = sqlite3_bind_parameter_index(st, ":p_calcula_saldo");
            if (p > 0) sqlite3_bind_text(st, p, "S", 1, SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_finalize(st);
        }
    }
    QList<QStringList> linhas(const QString& consulta) {
        if (sqlite3_prepare_v2(db_, consulta.toUtf8().constData(), -1, &teste_, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << consulta.toStdString();
        sqlite3_finalize(teste_);
        return linhasSqlite(db_, consulta);
    }
    int conta(const QString& consulta) { return linhas(consulta).value(0).value(0).toInt(); }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* teste_ = nullptr;
};

// Source rows without a matching copy, or a copy with a different count.
void verificaCopia(Banco& b, const Copia& c, bool comFiltro) {
    QStringList conds;
    for (const auto& col : c.cols) conds << condicao(col, QByteArray(c.destino).startsWith("e."));
    const QString origem = QString::fromLatin1(c.origem), destino = QString::fromLatin1(c.destino);
    const QString onde = comFiltro && c.filtro ? QStringLiteral(" where ") + QString::fromLatin1(c.filtro) : QString();
    const int fonte = b.conta(QStringLiteral("select count(*) from %1 t%2").arg(origem, onde));
    EXPECT_EQ(b.conta(QStringLiteral("select count(*) from %1").arg(destino)), fonte) << c.destino;
    const auto faltam = b.linhas(QStringLiteral("select * from %1 t%2%3 not exists (select 1 from %4 x where %5)")
                                     .arg(origem, onde, onde.isEmpty() ? QStringLiteral(" where") : QStringLiteral(" and"),
                                          destino, conds.join(QStringLiteral(" and "))));
    EXPECT_TRUE(faltam.isEmpty()) << c.destino << ": " << faltam.size() << " rows not copied as written, e.g. "
                                  << (faltam.isEmpty() ? std::string() : faltam[0].join(QLatin1Char('|')).toStdString());
}

TEST(ProgramaIntegrador, ExecucaoCompletaComoProcessoSemDialogoETerminaSozinho) {
    QTemporaryDir pasta{pastaTemporaria()};
    ASSERT_TRUE(pasta.isValid());
    dbgen::OpcoesGeracao o;
    o.contratos = 200;
    dbgen::gerarBases(pasta.path(), o);
    {
        // A cession without date: its staging delete cannot match, by design.
        Banco b;
        b.anexa(pasta.filePath(QStringLiteral("erp.db")), "e");
        b.exec(QStringLiteral("update e.opf_contrato_cessao set ces_dt_cessao = null where rowid = (select min(s.rowid) "
                              "from e.opf_contrato_cessao s join e.opf_contrato c on c.cto_in_codigo = s.cto_in_codigo "
                              "join e.opf_associativo a on a.ass_in_codigo = c.ass_in_codigo "
                              "where a.ass_bo_gestaorepasse = 'S' and c.cto_st_numero is not null)"));
    }
    // The staging rows the ERP procedures will produce, from a copy taken now.
    ASSERT_TRUE(QFile::copy(pasta.filePath(QStringLiteral("erp.db")), pasta.filePath(QStringLiteral("esperado.db"))));
    {
        Banco b;
        b.anexa(pasta.filePath(QStringLiteral("esperado.db")), "oxopf");
        for (const auto& p : b.linhas(QStringLiteral("select corpo from oxopf.ox_procedimento where nome like "
                                                     "'pck_opf_integracao.prc_opf_integra_%' and nome not like '%retorno'")))
            b.exec(p[0]);
    }

    const QString programa = pasta.filePath(QStringLiteral("Proj_Integracao_Lumeira"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PROGRAMA_INTEGRADOR), programa));
    QFile ini(pasta.filePath(QStringLiteral("Conexao.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n[CALCULASALDO]\r\nBOOLEAN=S\r\n"
                             "[INTEGRAEXTRATO]\r\nBOOLEAN=S\r\n")
                  .arg(pasta.filePath(QStringLiteral("portal.udl")), pasta.filePath(QStringLiteral("erp.udl")))
                  .toUtf8());
    ini.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());  // the program finds its files beside itself
    p.start(programa, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool terminou = p.waitForFinished(120000);
    if (!terminou) p.kill();
    ASSERT_TRUE(terminou) << "the program did not end by itself";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    Banco b;
    b.anexa(pasta.filePath(QStringLiteral("esperado.db")), "s");
    b.anexa(pasta.filePath(QStringLiteral("erp.db")), "e");
    b.anexa(pasta.filePath(QStringLiteral("portal.db")), "p");

    // Batched copies: each staging row is in its portal table as encoded, and
    // gone from staging unless its delete cannot match (a NULL key).
    for (const auto& c : copiasEmLote()) {
        verificaCopia(b, c, false);
        const QString e = QString::fromLatin1(c.origem).replace(QStringLiteral("s."), QStringLiteral("e."));
        EXPECT_EQ(b.conta(QStringLiteral("select count(*) from %1").arg(e)),
                  b.conta(QStringLiteral("select count(*) from %1 t where %2").arg(QString::fromLatin1(c.origem),
                                                                                   QString::fromLatin1(c.filtro))))
            << c.origem;
    }
    EXPECT_GT(b.conta(QStringLiteral("select count(*) from p.contrato")), 120);
    EXPECT_GT(b.conta(QStringLiteral("select count(*) from e.opf_tmp_integra_cto_cessao")), 0)
        << "the cession without date stays in staging";
    // Reloads, the city rule, the return and the dashboard.
    for (const auto& c : recargas()) verificaCopia(b, c, true);
    EXPECT_GT(b.conta(QStringLiteral("select count(*) from e.opf_tmp_integra_ctos_retorno")), 0);
    // The return procedure took the returned values into the contracts.
    EXPECT_EQ(b.conta(QStringLiteral("select count(*) from e.opf_contrato where cto_dt_retorno is not null")),
              b.conta(QStringLiteral("select count(distinct r.contrato_nro) from e.opf_tmp_integra_ctos_retorno r "
                                     "join e.opf_contrato c on c.cto_in_codigo = r.contrato_nro")));

    // The ERP log: start and end of the run and of each step, no error.
    QStringList esperado{QStringLiteral("***Inicio da integração (Orvex -> Lumeira)***"),
                         QStringLiteral("Inicio da integração - Limpando tabelas temporárias")};
    for (const char* proc : {"prc_opf_integra_ctos('S')", "prc_opf_integra_cessao", "prc_opf_integra_participante",
                             "prc_opf_integra_cliente", "prc_opf_integra_contato", "prc_opf_integra_bloco",
                             "prc_opf_integra_banco", "prc_opf_integra_empreendimento", "prc_opf_integra_assessoria",
                             "prc_opf_integra_cidade", "prc_opf_integra_modalidade", "prc_opf_integra_cto_status",
                             "prc_opf_integra_extrato_cli"})
        esperado << QStringLiteral("Inicio da integração - oxopf.pck_opf_integracao.") + QString::fromLatin1(proc);
    esperado << QStringLiteral("Inicio da integração - Limpando tabelas SQL Server");
    const char* etapas[][3] = {
        {"Tabela Contrato", "Contrato", "p.contrato"},
        {"Tabela Contrato Cessão", "Contrato_Cessao", "p.contrato_cessao"},
        {"Tabela Contrato Participante", "Contrato_Participante", "p.contrato_participante"},
        {"Tabela Cliente", "Cliente", "p.cliente"},
        {"Tabela Cliente Contato", "Cliente_Contato", "p.cliente_contato"},
        {"Tabela Bloco", "Bloco", "p.bloco"},
        {"Tabela Banco", "Banco", "p.banco"},
        {"Tabela Empreendimento", "Empreendimento", "p.empreend"},
        {"Tabela Assessoria", "Assessoria", "p.assessoria"},
        {"Tabela Cidade", "Cidade", "p.cidade"},
        {"Tabela Modalidade", "Modalidade", "p.modalidade"},
        {"Tabela Contrato_Status", "Contrato_Status", "p.Contrato_Status"},
        {"Tabela Extrato", "Extrato", "p.Extrato"},
        {"Proc sp_integracao_orvex", "sp_integracao_orvex", nullptr},
        {"Tabela Contrato Retorno", "Contrato_Retorno", "e.opf_tmp_integra_ctos_retorno"},
        {"Tabela Repasse DashBoard", "Repasse_DashBoard", "e.opf_tmp_repassedashboard"}};
    QList<QStringList> portal{{QStringLiteral("<null>"), QStringLiteral("INI"), QStringLiteral("<null>")},
                              {QStringLiteral("Procedures Oracle"), QStringLiteral("INI"), QStringLiteral("<null>")},
                              {QStringLiteral("- Limpando tabelas temporárias"), QStringLiteral("INI"), QStringLiteral("<null>")}};
    for (int i = 2; i < 15; ++i)
        portal << QStringList{QStringLiteral("- ") + esperado[i].mid(QStringLiteral("Inicio da integração - ").size() + 25),
                              QStringLiteral("INI"), QStringLiteral("<null>")};
    portal << QStringList{QStringLiteral("Procedures Oracle"), QStringLiteral("FIM"), QStringLiteral("0")};
    for (const auto& e : etapas) {
        const int n = e[2] ? b.conta(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(e[2]))) : 0;
        esperado << QStringLiteral("Inicio da integração ") + QString::fromUtf8(e[0])
                 << QStringLiteral("Fim da integração ") + QString::fromUtf8(e[0]);
        portal << QStringList{QString::fromLatin1(e[1]), QStringLiteral("INI"), QStringLiteral("<null>")}
               << QStringList{QString::fromLatin1(e[1]), QStringLiteral("FIM"), QString::number(n)};
    }
    esperado << QStringLiteral("***Fim da integração (Orvex -> Lumeira)***");
    portal << QStringList{QStringLiteral("<null>"), QStringLiteral("FIM"), QStringLiteral("<null>")};
    QStringList erp;
    for (const auto& l : b.linhas(QStringLiteral("select log_st_descricao from e.opf_log_integracao order by log_in_codigo")))
        erp << l[0];
    EXPECT_EQ(erp, esperado);
    EXPECT_EQ(b.linhas(QStringLiteral("select tabela, atividade, registros from p.log order by rowid")), portal);
    // The end row of the contract copy counts what is in the portal table.
    EXPECT_EQ(b.linhas(QStringLiteral("select log_st_texto from e.opf_log_integracao where log_st_descricao = "
                                      "'Fim da integração Tabela Contrato'"))[0][0],
              QStringLiteral("Inserido(s) %1 registro(s)").arg(b.conta(QStringLiteral("select count(*) from p.contrato"))));

    QFile log(pasta.filePath(QStringLiteral("LogConexao.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    const QStringList linhas = texto.split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 3) << texto.toStdString();  // two lines, each ending with CR LF
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Conexão com o Oracle     : OK      "))) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Conexão com o SQL Server : OK      "))) << linhas[1].toStdString();
    EXPECT_TRUE(linhas[2].isEmpty());
}

}  // namespace
