// The emulated databases: schema, procedure bodies, sample data and .udl files.
#include "db/GeradorBases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// A connection that sees the two files the way the engine does: ERP as oxopf, portal as integ.
class Conexao {
 public:
  explicit Conexao(const QString& pasta) {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    executar("ATTACH '" + QDir(pasta).filePath("erp.db").toStdString() + "' AS oxopf");
    executar("ATTACH '" + QDir(pasta).filePath("portal.db").toStdString() + "' AS integ");
  }
  ~Conexao() { sqlite3_close(db_); }

  // Runs every statement of sql, binding named parameters; throws on the first error.
  void executar(const std::string& sql, const std::map<std::string, std::string>& params = {}) {
    const char* resto = sql.c_str();
    while (*resto) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db_, resto, -1, &st, &resto) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
      if (!st) continue;
      for (const auto& [nome, valor] : params)
        if (int i = sqlite3_bind_parameter_index(st, (":" + nome).c_str()))
          sqlite3_bind_text(st, i, valor.c_str(), -1, SQLITE_TRANSIENT);
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
      sqlite3_finalize(st);
      if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }
  }

  // All values of a query as one text, NULL shown as <null>; rows on separate lines.
  std::string texto(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_) + (": " + sql));
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* v = sqlite3_column_text(st, c);
        out += (c ? "|" : "") + (v ? std::string(reinterpret_cast<const char*>(v)) : "<null>");
      }
      out += "\n";
    }
    sqlite3_finalize(st);
    if (!out.empty()) out.pop_back();
    return out;
  }
  long long numero(const std::string& sql) { return std::stoll(texto(sql)); }

  void chamar(const QString& banco, const QString& procedimento, const std::map<std::string, std::string>& params = {}) {
    const std::string corpo =
        texto("SELECT corpo FROM " + banco.toStdString() + ".ox_procedimento WHERE nome = '" +
              procedimento.toStdString() + "'");
    ASSERT_FALSE(corpo.empty()) << procedimento.toStdString();
    executar("SAVEPOINT proc");
    try {
      executar(corpo, params);
    } catch (...) {
      executar("ROLLBACK TO proc; RELEASE proc");
      throw;
    }
    executar("RELEASE proc");
  }

 private:
  sqlite3* db_ = nullptr;
};

// Each test gets fresh files: the procedures change them.
class BasesEmuladas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    dbgen::gerarBases(dir_.path(), {120, 7});
  }
  QString pasta() const { return dir_.path(); }
  QTemporaryDir dir_;
};

// Every table and column the integrator reads or writes. exato: the table holds just these.
struct Tabela { const char* esquema; const char* nome; const char* colunas; bool exato; };
const Tabela kTabelas[] = {
    {"oxopf", "opf_associativo", "ass_in_codigo ass_bo_gestaorepasse", false},
    {"oxopf", "opf_tmp_integra_ctos",
     "CONTRATO_NRO CLIENTE ASS_IN_CODIGO COD_BLOCO UNIDADE DT_CONTRATO VLR_CONTRATO VLR_FGTS VLR_SUBSIDIO "
     "VLR_FINANC FLX_RE_VALORCRI FLX_RE_VALORITBI FLX_RE_VALOROUTRASTX VLR_TERRENO TOTAL_SALDO "
     "PERCENTUAL_PRO_SOLUTO TOTAL_PAGO_CONTRATO TIPO_CONTRATO FLAG_CESSAO TIPO_RENDA VLR_AVALIACAO "
     "SITUACAO_ORIGINAL PREVISAO_PROCESSO POSICAO_PROCESSO ANALISTA DT_ENVIO_ASSESSORIA VLR_FGTS_APROVADO "
     "VLR_SUBSIDIO_APROVADO VLR_FINANCIAMENTO TAXA_BANCO BANCO_FINANCIAMENTO TAXA_VMD LOTE_ASSOCIATIVO "
     "DT_LOTE_ASSOCIATIVO COD_ORVEX COD_UNIDADE DT_HORA VLR_MULTA VLR_JUROS TOTAL_PAGO_C TOTAL_PAGO_NC "
     "VLR_RECURSO_PROPRIO DT_CONGELAMENTO FLX_BO_SFH CNPJ_ASSESSORIA COD_ASSESSORIA NUM_CONTRATO_AG_FIN "
     "VLR_TOTAL_APORTE VLR_TOTAL_DEVOLUCAO CTO_RENEGOCIADO CPF_RESP_PASTA GARAGEM", true},
    {"oxopf", "opf_tmp_integra_cto_cessao", "contrato_nro dt_hora cpf_cliente dt_cessao cod_cliente", true},
    {"oxopf", "opf_tmp_integra_participante",
     "contrato_nro cpf_cliente cod_orvex percent_participacao participantes flag_principal", true},
    {"oxopf", "opf_tmp_integra_cliente",
     "nome tipo cpf_cnpj rg dt_emissao_rg end_logradouro end_num end_cidade end_cep end_bairro email "
     "email_comerc dt_nasc local_nasc nome_pai nome_mae nacionalidade estado_civil sexo regime_matrimonio "
     "conjuge_cpf cod_orvex profissao conj_nome conj_profissao conj_rg conj_dt_emissao_rg conj_sexo "
     "conj_nacionalidade conj_dt_nasc dt_hora", true},
    {"oxopf", "opf_tmp_integra_contato", "cpf_cliente fone tipo dt_hora cod_orvex", true},
    {"oxopf", "opf_tmp_integra_bloco",
     "cod_bloco nome unidades andares dt_lancamento conta_bancaria dt_ref_juros cod_empreendimento dt_hora "
     "cod_orvex cod_banco emp_est_in_codigo ag_bancaria bloco_tipo", true},
    {"oxopf", "opf_tmp_integra_banco", "codigo nome cod_orvex", true},
    {"oxopf", "opf_tmp_integra_empreendimento",
     "cod_empreend nome unidades cidade endereco dt_lancamento dt_habitesse dt_averbacao dt_condominio "
     "conta_bancaria situacao blocos dt_hora cod_orvex cod_banco ag_bancaria cod_cidade estado spe nome_real "
     "end_numero end_complemento end_bairro end_cep", true},
    {"oxopf", "opf_tmp_integra_assessoria", "nome endereco email telefone cnpj razao_social cod_orvex", true},
    {"oxopf", "opf_tmp_integra_cidade", "cod_cidade nome uf cod_orvex", true},
    {"oxopf", "opf_tmp_integra_modalidade", "cod_modalidade nome", true},
    {"oxopf", "opf_tmp_integra_cto_status", "cod_orvex stat dt_status dthora", true},
    {"oxopf", "opf_tmp_integra_extratocli",
     "contrato_nro parcela_nro parcela_tipo sequencia dt_venc vlr_original vlr_corrigido vlr_atraso vlr_multa "
     "vlr_juros vlr_desconto vlr_taxas vlr_pago vlr_presente vlr_residuoagerar dt_pgto receita_pgto situacao "
     "receita_parcela", true},
    {"oxopf", "opf_tmp_integra_ctos_retorno",
     "contrato_nro flx_re_valorcri flx_re_valoritbi flx_re_valoroutrastx tipo_renda previsao_processo "
     "posicao_processo analista dt_envio_assessoria vlr_fgts_aprovado vlr_subsidio_aprovado vlr_financiamento "
     "taxa_banco banco_financiamento taxa_vmd lote_associativo dt_lote_associativo cod_modalidade cod_orvex "
     "num_contrato_ag_fin dt_congelamento flg_negconcluida vlr_finan_cred flg_associativo", true},
    {"oxopf", "opf_tmp_repassedashboard",
     "cto_in_codigo est_st_codigo ban_in_numero rep_st_nomebanco rep_dt_altetapa rep_ch_tipoetapa rep_dt_emissao "
     "rep_dt_forarepasse rep_in_tempomedio rep_dt_tempomedio rep_in_qtdediasatraso rep_st_grupoprocesso "
     "rep_st_posicaoprocesso", true},
    {"oxopf", "opf_log_integracao", "LOG_IN_CODIGO LOG_DT_CADASTRO LOG_ST_DESCRICAO LOG_ST_TEXTO", true},
    {"oxopf", "ox_sequencia", "nome valor", true},
    {"oxopf", "ox_procedimento", "nome parametros corpo", true},
    {"integ", "ox_procedimento", "nome parametros corpo", true},
    {"integ", "contrato",
     "contrato_nro cod_bloco unidade dt_contrato vlr_contrato vlr_fgts vlr_subsidio vlr_financ vlr_cri vlr_itbi "
     "vlr_outras_taxas vlr_terreno total_saldo percentual_pro_soluto total_pago_contrato tipo_contrato "
     "tipo_renda vlr_avaliacao situacao_original previsao_processo analista dt_envio_assessoria "
     "vlr_fgts_aprovado vlr_subsidio_aprovado vlr_financiamento taxa_banco banco_financiamento taxa_vmd "
     "vlr_total_aporte vlr_total_devolucao lote_associativo dt_lote_associativo cod_orvex cod_unidade dthora "
     "vlr_multa vlr_juros total_pago_nc total_pago_c vlr_recurso_proprio cod_assessoria dt_congelamento "
     "cto_renegociado cpf_resp_pasta garagem num_contrato_ag_fin", true},
    {"integ", "contrato_cessao", "contrato_nro dthora cpf_cliente dt_cessao cod_cliente", true},
    {"integ", "contrato_participante",
     "contrato_nro cpf_cliente dthora cod_cliente pecent_participacao participantes flg_principal", true},
    {"integ", "cliente",
     "nome tipo cpf_cnpj rg dt_emissao_rg end_logradouro end_cidade end_cep end_bairro email email2 dt_nasc "
     "local_nasc nome_pai nome_mae nacionalidade estado_civil sexo regime_matrimonio conjuge_cpf cod_orvex "
     "profissao conj_nome conj_profissao conj_rg conj_dt_emissao_rg conj_sexo conj_nacionalidade conj_dt_nasc "
     "dthora", true},
    {"integ", "cliente_contato", "cpf_cliente fone tipo cod_cliente dthora", true},
    {"integ", "bloco",
     "cod_bloco nome unidades andares dt_lancamento conta_bancaria dt_ref_juros cod_empreend cod_orvex "
     "cod_banco ag_bancaria bloco_tipo dthora", true},
    {"integ", "banco", "codigo nome cod_orvex dthora", true},
    {"integ", "empreend",
     "cod_empreend nome unidades dt_lancamento dt_habitesse dt_averbacao dt_condominio conta_bancaria situacao "
     "blocos dthora cod_orvex cod_banco cod_cidade cod_cidade_uf ag_bancaria spe nome_real end_endereco "
     "end_numero end_complemento end_bairro end_cep", true},
    {"integ", "assessoria",
     "nome endereco email telefone cnpj cod_regional razao_social dthora cod_assessoria", true},
    {"integ", "cidade", "cod_cidade nome estado dthora", true},
    {"integ", "modalidade", "cod_modalidade nome dthora", true},
    {"integ", "Contrato_Status", "cod_orvex stat dt_status dthora", true},
    {"integ", "Extrato",
     "contrato_nro parcela_nro parcela_tipo sequencia dt_venc vlr_original vlr_corrigido vlr_multa vlr_juros "
     "vlr_atraso vlr_desconto vlr_taxas vlr_pago vlr_presente vlr_residuoagerar dt_pgto receita_pgto situacao "
     "dthora receita", true},
    {"integ", "contrato_retorno",
     "cod_orvex cod_unidade vlr_cri vlr_itbi vlr_outras_taxas tipo_renda previsao_processo posicao_processo "
     "analista dt_envio_assessoria vlr_fgts_aprovado vlr_subsidio_aprovado vlr_financiamento taxa_banco "
     "banco_financiamento taxa_vmd lote_associativo dt_lote_associativo cod_modalidade num_contrato_ag_fin "
     "dt_congelamento flg_fim_negoc vlr_finan_cred flg_associativo unidade banco_finan_nome dt_alt_etapa "
     "tipo_etapa dt_emissao dt_fora_repasse tempo_medio dt_tempo_medio qtd_dias_atraso grupo_processo", false},
    {"integ", "log", "tabela atividade registros dthora", false},
};

QSet<QString> conjunto(const QString& texto) {
  QSet<QString> s;
  for (const QString& c : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts)) s.insert(c.toLower());
  return s;
}

TEST_F(BasesEmuladas, TemTodasAsTabelasEColunasDoIntegrador) {
  Conexao c(pasta());
  for (const Tabela& t : kTabelas) {
    SCOPED_TRACE(std::string(t.esquema) + "." + t.nome);
    const auto existentes = conjunto(QString::fromStdString(
        c.texto(std::string("SELECT group_concat(name, ' ') FROM pragma_table_info('") + t.nome + "', '" +
                t.esquema + "')")));
    const auto esperadas = conjunto(QString::fromUtf8(t.colunas));
    ASSERT_FALSE(existentes.isEmpty()) << "table missing";
    for (const QString& col : esperadas) EXPECT_TRUE(existentes.contains(col)) << col.toStdString();
    if (t.exato) { EXPECT_EQ(existentes.size(), esperadas.size()); }
  }
  EXPECT_EQ(c.texto("SELECT valor FROM oxopf.ox_sequencia WHERE nome = 'OPF_SEQ_LOG_INTEGRACAO'"), "0");
}

struct Chamada { const char* procedimento; const char* staging; };
const Chamada kPacote[] = {
    {"prc_opf_integra_ctos", "opf_tmp_integra_ctos"},
    {"prc_opf_integra_cessao", "opf_tmp_integra_cto_cessao"},
    {"prc_opf_integra_participante", "opf_tmp_integra_participante"},
    {"prc_opf_integra_cliente", "opf_tmp_integra_cliente"},
    {"prc_opf_integra_contato", "opf_tmp_integra_contato"},
    {"prc_opf_integra_bloco", "opf_tmp_integra_bloco"},
    {"prc_opf_integra_banco", "opf_tmp_integra_banco"},
    {"prc_opf_integra_empreendimento", "opf_tmp_integra_empreendimento"},
    {"prc_opf_integra_assessoria", "opf_tmp_integra_assessoria"},
    {"prc_opf_integra_cidade", "opf_tmp_integra_cidade"},
    {"prc_opf_integra_modalidade", "opf_tmp_integra_modalidade"},
    {"prc_opf_integra_cto_status", "opf_tmp_integra_cto_status"},
    {"prc_opf_integra_extrato_cli", "opf_tmp_integra_extratocli"},
};

TEST_F(BasesEmuladas, CadaProcedimentoDoPacotePreencheSuaTabelaSemDuplicar) {
  Conexao c(pasta());
  for (const Chamada& k : kPacote) {
    SCOPED_TRACE(k.procedimento);
    const QString nome = QStringLiteral("pck_opf_integracao.") + QString::fromUtf8(k.procedimento);
    c.chamar("oxopf", nome, {{"p_calcula_saldo", "S"}});
    const long long linhas = c.numero(std::string("SELECT count(*) FROM oxopf.") + k.staging);
    EXPECT_GT(linhas, 0);
    c.chamar("oxopf", nome, {{"p_calcula_saldo", "S"}});
    EXPECT_EQ(c.numero(std::string("SELECT count(*) FROM oxopf.") + k.staging), linhas);
  }
  // Only contracts of associations under transfer management, and some are not.
  const long long geridos = c.numero(
      "SELECT count(*) FROM oxopf.opf_contrato c JOIN oxopf.opf_associativo a USING (ass_in_codigo) "
      "WHERE a.ass_bo_gestaorepasse = 'S'");
  EXPECT_EQ(c.numero("SELECT count(*) FROM oxopf.opf_tmp_integra_ctos"), geridos);
  EXPECT_LT(geridos, c.numero("SELECT count(*) FROM oxopf.opf_contrato"));
  EXPECT_EQ(c.numero("SELECT count(*) FROM oxopf.opf_tmp_integra_ctos t JOIN oxopf.opf_associativo a "
                     "USING (ass_in_codigo) WHERE a.ass_bo_gestaorepasse <> 'S'"), 0);
}

TEST_F(BasesEmuladas, SaldoSoECalculadoComS) {
  Conexao c(pasta());
  const std::string saldos =
      "SELECT count(total_saldo), count(total_pago_contrato), count(total_pago_c), count(vlr_multa), "
      "count(*) FROM oxopf.opf_tmp_integra_ctos";
  c.chamar("oxopf", "PCK_OPF_INTEGRACAO.PRC_OPF_INTEGRA_CTOS", {{"p_calcula_saldo", "N"}});
  const long long n = c.numero("SELECT count(*) FROM oxopf.opf_tmp_integra_ctos");
  EXPECT_EQ(c.texto(saldos), "0|0|0|0|" + std::to_string(n));
  c.chamar("oxopf", "pck_opf_integracao.prc_opf_integra_ctos", {{"p_calcula_saldo", "S"}});
  const std::string todos = std::to_string(n);
  EXPECT_EQ(c.texto(saldos), todos + "|" + todos + "|" + todos + "|" + todos + "|" + todos);
  EXPECT_GT(c.numero("SELECT count(*) FROM oxopf.opf_tmp_integra_ctos WHERE total_saldo > 0"), 0);
}

TEST_F(BasesEmuladas, ProcedimentoDoPortalDerivaUmRetornoPorContrato) {
  Conexao c(pasta());
  for (const char* p : {"prc_opf_integra_ctos", "prc_opf_integra_cto_status", "prc_opf_integra_banco"})
    c.chamar("oxopf", QStringLiteral("pck_opf_integracao.") + p, {{"p_calcula_saldo", "S"}});
  // Loaded the way the integrator loads them: codes as text; the first contract loaded twice.
  c.executar(
      "INSERT INTO integ.contrato(contrato_nro, cod_bloco, unidade, dt_contrato, vlr_contrato, vlr_financ, "
      "vlr_subsidio, vlr_financiamento, vlr_subsidio_aprovado, banco_financiamento, lote_associativo, analista, "
      "cod_orvex, cod_unidade, dthora) "
      "SELECT contrato_nro, cod_bloco, unidade, dt_contrato, vlr_contrato, vlr_financ, vlr_subsidio, "
      "vlr_financiamento, vlr_subsidio_aprovado, banco_financiamento, lote_associativo, analista, "
      "CAST(cod_orvex AS TEXT), cod_unidade, datetime('now') FROM oxopf.opf_tmp_integra_ctos;"
      "INSERT INTO integ.contrato(cod_orvex, unidade, analista) "
      "SELECT CAST(min(cod_orvex) AS TEXT), 'X', 'Sean O''Brien' FROM oxopf.opf_tmp_integra_ctos;"
      "INSERT INTO integ.Contrato_Status(cod_orvex, stat, dt_status) "
      "SELECT CAST(cod_orvex AS TEXT), stat, dt_status FROM oxopf.opf_tmp_integra_cto_status;"
      "INSERT INTO integ.banco(codigo, nome, cod_orvex) SELECT codigo, nome, cod_orvex FROM oxopf.opf_tmp_integra_banco;"
      "INSERT INTO integ.modalidade(cod_modalidade, nome) SELECT mod_st_codigo, mod_st_nome FROM oxopf.opf_modalidade;");
  c.chamar("integ", "sp_integracao_orvex");

  EXPECT_EQ(c.numero("SELECT count(*) FROM integ.contrato_retorno"),
            c.numero("SELECT count(DISTINCT cod_orvex) FROM integ.contrato"));
  EXPECT_EQ(c.texto("SELECT unidade || '|' || analista FROM integ.contrato_retorno WHERE cod_orvex = "
                    "(SELECT min(cod_orvex) FROM oxopf.opf_tmp_integra_ctos)"),
            "X|Sean O'Brien");
  // Dashboard fields come from the contract's status and the bank table.
  EXPECT_EQ(c.numero("SELECT count(*) FROM integ.contrato_retorno r JOIN integ.Contrato_Status s "
                     "ON s.cod_orvex = r.cod_orvex WHERE r.tipo_etapa IS NOT s.stat OR r.dt_alt_etapa IS NOT s.dt_status "
                     "OR r.grupo_processo IS NULL"), 0);
  EXPECT_GT(c.numero("SELECT count(*) FROM integ.contrato_retorno WHERE banco_finan_nome IS NOT NULL "
                     "AND cod_modalidade IS NOT NULL AND flg_fim_negoc IN ('S','N')"), 0);
  // A second call replaces the rows.
  c.chamar("integ", "sp_integracao_orvex");
  EXPECT_EQ(c.numero("SELECT count(*) FROM integ.contrato_retorno"),
            c.numero("SELECT count(DISTINCT cod_orvex) FROM integ.contrato"));
}

TEST_F(BasesEmuladas, RetornoGravaOsValoresNoContratoDoErp) {
  Conexao c(pasta());
  const std::string codigo = c.texto("SELECT max(cto_in_codigo) FROM oxopf.opf_contrato");
  c.executar("INSERT INTO oxopf.opf_tmp_integra_ctos_retorno(contrato_nro, cod_orvex, analista, vlr_finan_cred, "
             "dt_congelamento, cod_modalidade, flg_negconcluida) VALUES('" + codigo + "', '" + codigo +
             "', 'Sean O''Brien', 1234.5678, '2025-12-31', 'SBPE', 'S'), ('999999999', '999999999', 'x', 1, NULL, NULL, 'N')");
  c.chamar("oxopf", "pck_opf_integracao.prc_opf_integra_cto_retorno");
  EXPECT_EQ(c.texto("SELECT cto_st_analista, cto_re_financred, cto_dt_congelamento, mod_st_codigo, "
                    "cto_bo_negconcluida FROM oxopf.opf_contrato WHERE cto_in_codigo = " + codigo),
            "Sean O'Brien|1234.5678|2025-12-31|SBPE|S");
  EXPECT_EQ(c.numero("SELECT count(*) FROM oxopf.opf_contrato WHERE cto_dt_retorno IS NOT NULL"), 1);
}

TEST_F(BasesEmuladas, DadosTemAspasNulosAcentosVaziosEMaisDeDuasCasas) {
  Conexao c(pasta());
  const char* const casos[] = {
      "SELECT count(*) FROM oxopf.opf_cliente WHERE cli_st_nome LIKE '%''%'",
      "SELECT count(*) FROM oxopf.opf_cidade WHERE cid_st_nome IN ('São Paulo', 'Santa Bárbara d''Oeste')",
      "SELECT count(*) FROM oxopf.opf_cliente WHERE cli_st_nome LIKE '%João%' OR cli_st_nome LIKE '%Conceição%'",
      "SELECT count(*) FROM oxopf.opf_cliente WHERE cli_st_email = ''",
      "SELECT count(*) FROM oxopf.opf_cliente WHERE cli_st_email IS NULL",
      "SELECT count(*) FROM oxopf.opf_cliente WHERE cli_st_cpfcnpj <> trim(cli_st_cpfcnpj)",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE cto_dt_envioassessoria IS NULL",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE cto_re_fgts IS NULL",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE cto_st_numero IS NULL",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE cto_st_codunidade = ''",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE abs(cto_re_valor * 100 - round(cto_re_valor * 100)) > 1e-6",
      "SELECT count(*) FROM oxopf.opf_parcela WHERE abs(par_re_original * 100 - round(par_re_original * 100)) > 1e-6",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE cto_dt_contrato NOT GLOB '[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]'",
  };
  for (std::size_t i = 0; i + 1 < std::size(casos); ++i) EXPECT_GT(c.numero(casos[i]), 0) << casos[i];
  EXPECT_EQ(c.numero(casos[std::size(casos) - 1]), 0) << "dates are ISO text";
  EXPECT_EQ(c.numero("SELECT count(*) FROM oxopf.opf_contrato"), 120);
}

// The sample ERP holds only what its number(p,s) columns can hold on the real server: at most
// s decimals and fewer than p - s digits before the point.
TEST_F(BasesEmuladas, ValoresCabemNasColunasNumericas) {
  Conexao c(pasta());
  const std::string tabelas = c.texto("SELECT name FROM oxopf.sqlite_master WHERE type = 'table' AND name LIKE 'opf%'");
  ASSERT_FALSE(tabelas.empty());
  int colunas = 0;
  std::size_t de = 0;
  while (de < tabelas.size()) {
    const std::size_t ate = std::min(tabelas.find('\n', de), tabelas.size());
    const std::string tabela = tabelas.substr(de, ate - de);
    de = ate + 1;
    const std::string tipos = c.texto("SELECT name || '|' || type FROM pragma_table_info('" + tabela + "', 'oxopf')");
    const QRegularExpression numero(QStringLiteral("^(\\w+)\\|NUMBER\\((\\d+)(?:,(\\d+))?\\)$"), QRegularExpression::MultilineOption);
    for (auto it = numero.globalMatch(QString::fromStdString(tipos)); it.hasNext();) {
      const auto m = it.next();
      const std::string col = m.captured(1).toStdString();
      const int p = m.captured(2).toInt(), escala = m.captured(3).toInt();
      const std::string fator = "1e" + std::to_string(escala);
      const std::string limite = "1e" + std::to_string(p - escala);
      ++colunas;
      EXPECT_EQ(c.numero("SELECT count(*) FROM oxopf." + tabela + " WHERE " + col + " IS NOT NULL AND (abs(" + col + " * " +
                         fator + " - round(" + col + " * " + fator + ")) > 1e-6 OR abs(" + col + ") >= " + limite + ")"),
                0)
          << tabela << "." << col;
    }
  }
  EXPECT_GT(colunas, 50);
}

TEST_F(BasesEmuladas, MesmaSementeMesmosDados) {
  QTemporaryDir outra, diferente;
  dbgen::gerarBases(outra.path(), {120, 7});
  dbgen::gerarBases(diferente.path(), {120, 8});
  const std::string sql = "SELECT * FROM oxopf.opf_contrato JOIN oxopf.opf_cliente USING (cli_in_codigo) ORDER BY 1";
  const std::string base = Conexao(pasta()).texto(sql);
  EXPECT_EQ(Conexao(outra.path()).texto(sql), base);
  EXPECT_NE(Conexao(diferente.path()).texto(sql), base);
}

TEST_F(BasesEmuladas, UdlEmUtf16ComBom) {
  struct Caso { const char* arquivo; const char* dialeto; const char* db; };
  for (const Caso& k : {Caso{"erp.udl", "Oracle", "erp.db"}, Caso{"portal.udl", "SQLServer", "portal.db"}}) {
    QFile f(QDir(pasta()).filePath(k.arquivo));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << k.arquivo;
    const QByteArray bytes = f.readAll();
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    const QString texto = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                             (bytes.size() - 2) / 2);
    EXPECT_EQ(texto.split(QStringLiteral("\r\n")),
              (QStringList{"[oledb]", "; Everything after this line is an OLE DB initstring",
                           QStringLiteral("Provider=OxSQLite.1;Data Source=%1;Extended Properties=\"Dialect=%2\"")
                               .arg(k.db, k.dialeto),
                           ""}));
    EXPECT_TRUE(QFileInfo::exists(QDir(pasta()).filePath(k.db)));
  }
}

TEST(GeradorBases, FalhaClaramenteSemDeixarBaseMeioFeita) {
  QTemporaryDir dir;
  QFile arquivo(dir.filePath("ocupado"));
  ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
  arquivo.close();
  EXPECT_THROW(dbgen::gerarBases(dir.filePath("ocupado/sub"), {5, 1}), dbgen::ErroGeracao);
  EXPECT_THROW(dbgen::gerarBases(dir.path(), {-1, 1}), dbgen::ErroGeracao);
}

TEST(GeradorBases, LeProcedimentosPorMarcas) {
  const auto lista = dbgen::lerProcedimentos(
      "-- header\n-- @procedimento a.b(p1, p2)\n-- note; it's ignored\nSELECT 1;\nSELECT 2;\n"
      "-- @procedimento c()\nSELECT 3;\n");
  ASSERT_EQ(lista.size(), 2);
  EXPECT_EQ(lista[0].nome, "a.b");
  EXPECT_EQ(lista[0].parametros, "p1,p2");
  EXPECT_EQ(lista[0].corpo, "SELECT 1;\nSELECT 2;");
  EXPECT_EQ(lista[1].parametros, "");
  EXPECT_EQ(lista[1].corpo, "SELECT 3;");
}

}  // namespace
