-- Emulated ERP database (schema oxopf when attached).
-- Dates: 'YYYY-MM-DD' in DATE columns, 'YYYY-MM-DD HH:MM:SS' in DATETIME columns.
-- Amounts: NUMBER(15,4), as on the real server: a value is stored rounded to 4 decimals. Flags: 'S'/'N'. Codes that are numbers in the ERP: NUMBER(n).

-- Engine support: stored procedures and sequences.
CREATE TABLE ox_procedimento (
  nome       TEXT PRIMARY KEY COLLATE NOCASE,
  parametros TEXT,
  corpo      TEXT
);

CREATE TABLE ox_sequencia (
  nome  TEXT PRIMARY KEY COLLATE NOCASE,
  valor INTEGER NOT NULL DEFAULT 0
);
INSERT INTO ox_sequencia(nome, valor) VALUES('opf_seq_log_integracao', 0);

-- ---------------------------------------------------------------------------
-- ERP source tables
-- ---------------------------------------------------------------------------

CREATE TABLE opf_associativo (
  ass_in_codigo        NUMBER(10) PRIMARY KEY,
  ass_st_nome          VARCHAR2(100),
  ass_st_cnpj          VARCHAR2(18),
  ass_bo_gestaorepasse CHAR(1) NOT NULL DEFAULT 'N',
  ass_dt_cadastro      DATE
);

CREATE TABLE opf_cidade (
  cid_in_codigo NUMBER(10) PRIMARY KEY,
  cid_st_ibge   VARCHAR2(7),
  cid_st_nome   VARCHAR2(100),
  cid_st_uf     CHAR(2)
);

CREATE TABLE opf_banco (
  ban_in_codigo NUMBER(10) PRIMARY KEY,
  ban_st_numero VARCHAR2(5) NOT NULL,
  ban_st_nome   VARCHAR2(100)
);

CREATE TABLE opf_modalidade (
  mod_st_codigo VARCHAR2(10) PRIMARY KEY,
  mod_st_nome   VARCHAR2(100)
);

CREATE TABLE opf_status_contrato (
  sta_in_codigo NUMBER(5) PRIMARY KEY,
  sta_st_nome   VARCHAR2(60)
);

CREATE TABLE opf_assessoria (
  asr_in_codigo      NUMBER(10) PRIMARY KEY,
  asr_st_nome        VARCHAR2(100),
  asr_st_razaosocial VARCHAR2(150),
  asr_st_endereco    VARCHAR2(200),
  asr_st_email       VARCHAR2(100),
  asr_st_telefone    VARCHAR2(20),
  asr_st_cnpj        VARCHAR2(18)
);

CREATE TABLE opf_empreendimento (
  emp_in_codigo        NUMBER(10) PRIMARY KEY,
  emp_st_nome          VARCHAR2(100),
  emp_st_nomereal      VARCHAR2(150),
  emp_in_unidades      NUMBER(6),
  cid_in_codigo        NUMBER(10) REFERENCES opf_cidade(cid_in_codigo),
  emp_st_endereco      VARCHAR2(200),
  emp_st_numero        VARCHAR2(10),
  emp_st_complemento   VARCHAR2(60),
  emp_st_bairro        VARCHAR2(60),
  emp_st_cep           VARCHAR2(9),
  emp_dt_lancamento    DATE,
  emp_dt_habitese      DATE,
  emp_dt_averbacao     DATE,
  emp_dt_condominio    DATE,
  emp_st_contabancaria VARCHAR2(20),
  emp_st_agencia       VARCHAR2(10),
  ban_in_codigo        NUMBER(10) REFERENCES opf_banco(ban_in_codigo),
  emp_st_situacao      VARCHAR2(30),
  emp_st_spe           VARCHAR2(100)
);

CREATE TABLE opf_bloco (
  blo_in_codigo        NUMBER(10) PRIMARY KEY,
  emp_in_codigo        NUMBER(10) NOT NULL REFERENCES opf_empreendimento(emp_in_codigo),
  est_in_codigo        NUMBER(10),
  blo_st_codigo        VARCHAR2(10) NOT NULL,
  blo_st_nome          VARCHAR2(100),
  blo_ch_tipo          CHAR(1),
  blo_in_unidades      NUMBER(6),
  blo_in_andares       NUMBER(4),
  blo_dt_lancamento    DATE,
  blo_dt_refjuros      DATE,
  blo_st_contabancaria VARCHAR2(20),
  blo_st_agencia       VARCHAR2(10),
  ban_in_codigo        NUMBER(10) REFERENCES opf_banco(ban_in_codigo)
);
CREATE INDEX ix_opf_bloco_emp ON opf_bloco(emp_in_codigo);

CREATE TABLE opf_cliente (
  cli_in_codigo            NUMBER(10) PRIMARY KEY,
  cli_st_nome              VARCHAR2(150),
  cli_ch_tipo              CHAR(1),
  cli_st_cpfcnpj           VARCHAR2(20),
  cli_st_rg                VARCHAR2(20),
  cli_dt_emissaorg         DATE,
  cli_st_logradouro        VARCHAR2(200),
  cli_st_numero            VARCHAR2(10),
  cid_in_codigo            NUMBER(10) REFERENCES opf_cidade(cid_in_codigo),
  cli_st_cep               VARCHAR2(9),
  cli_st_bairro            VARCHAR2(60),
  cli_st_email             VARCHAR2(100),
  cli_st_emailcomerc       VARCHAR2(100),
  cli_dt_nascimento        DATE,
  cli_st_localnasc         VARCHAR2(100),
  cli_st_nomepai           VARCHAR2(150),
  cli_st_nomemae           VARCHAR2(150),
  cli_st_nacionalidade     VARCHAR2(40),
  cli_st_estadocivil       VARCHAR2(30),
  cli_ch_sexo              CHAR(1),
  cli_st_regimematrimonio  VARCHAR2(60),
  cli_st_profissao         VARCHAR2(60),
  cli_st_conjnome          VARCHAR2(150),
  cli_st_conjcpf           VARCHAR2(20),
  cli_st_conjprofissao     VARCHAR2(60),
  cli_st_conjrg            VARCHAR2(20),
  cli_dt_conjemissaorg     DATE,
  cli_ch_conjsexo          CHAR(1),
  cli_st_conjnacionalidade VARCHAR2(40),
  cli_dt_conjnascimento    DATE
);

CREATE TABLE opf_cliente_contato (
  cli_in_codigo NUMBER(10) NOT NULL REFERENCES opf_cliente(cli_in_codigo),
  con_st_fone   VARCHAR2(20) NOT NULL,
  con_st_tipo   VARCHAR2(20),
  PRIMARY KEY (cli_in_codigo, con_st_fone)
);

CREATE TABLE opf_contrato (
  cto_in_codigo            NUMBER(10) PRIMARY KEY,
  cto_st_numero            VARCHAR2(20),
  ass_in_codigo            NUMBER(10) NOT NULL REFERENCES opf_associativo(ass_in_codigo),
  blo_in_codigo            NUMBER(10) NOT NULL REFERENCES opf_bloco(blo_in_codigo),
  cto_st_unidade           VARCHAR2(20) NOT NULL,
  cto_st_codunidade        VARCHAR2(30),
  cli_in_codigo            NUMBER(10) NOT NULL REFERENCES opf_cliente(cli_in_codigo),
  cto_dt_contrato          DATE,
  cto_re_valor             NUMBER(15,4),
  cto_re_fgts              NUMBER(15,4),
  cto_re_subsidio          NUMBER(15,4),
  cto_re_financ            NUMBER(15,4),
  flx_re_valorcri          NUMBER(15,4),
  flx_re_valoritbi         NUMBER(15,4),
  flx_re_valoroutrastx     NUMBER(15,4),
  cto_re_terreno           NUMBER(15,4),
  cto_re_avaliacao         NUMBER(15,4),
  cto_re_recursoproprio    NUMBER(15,4),
  cto_re_totalaporte       NUMBER(15,4),
  cto_re_totaldevolucao    NUMBER(15,4),
  cto_ch_tipo              CHAR(1),
  cto_st_tiporenda         VARCHAR2(30),
  cto_st_situacaooriginal  VARCHAR2(30),
  cto_st_previsaoprocesso  VARCHAR2(60),
  cto_st_posicaoprocesso   VARCHAR2(60),
  cto_st_analista          VARCHAR2(60),
  cto_dt_envioassessoria   DATE,
  cto_re_fgtsaprovado      NUMBER(15,4),
  cto_re_subsidioaprovado  NUMBER(15,4),
  cto_re_financiamento     NUMBER(15,4),
  cto_re_taxabanco         NUMBER(15,4),
  cto_st_bancofinanciamento VARCHAR2(5),
  cto_re_taxavmd           NUMBER(15,4),
  cto_st_loteassociativo   VARCHAR2(20),
  cto_dt_loteassociativo   DATE,
  cto_dt_congelamento      DATE,
  flx_bo_sfh               CHAR(1),
  asr_in_codigo            NUMBER(10) REFERENCES opf_assessoria(asr_in_codigo),
  cto_st_numctoagfin       VARCHAR2(30),
  cto_bo_renegociado       CHAR(1),
  cto_st_cpfresppasta      VARCHAR2(20),
  cto_st_garagem           VARCHAR2(20),
  sta_in_codigo            NUMBER(5) REFERENCES opf_status_contrato(sta_in_codigo),
  cto_dt_status            DATE,
  -- Values taken back from the portal by the return procedure.
  mod_st_codigo            VARCHAR2(10),
  cto_bo_negconcluida      CHAR(1),
  cto_re_financred         NUMBER(15,4),
  cto_bo_associativo       CHAR(1),
  cto_dt_retorno           DATETIME
);
CREATE INDEX ix_opf_contrato_ass ON opf_contrato(ass_in_codigo);
CREATE INDEX ix_opf_contrato_blo ON opf_contrato(blo_in_codigo);

CREATE TABLE opf_contrato_participante (
  cto_in_codigo     NUMBER(10) NOT NULL REFERENCES opf_contrato(cto_in_codigo),
  cli_in_codigo     NUMBER(10) NOT NULL REFERENCES opf_cliente(cli_in_codigo),
  par_re_percentual NUMBER(15,4),
  par_bo_principal  CHAR(1) NOT NULL DEFAULT 'N',
  PRIMARY KEY (cto_in_codigo, cli_in_codigo)
);

CREATE TABLE opf_contrato_cessao (
  ces_in_codigo NUMBER(10) PRIMARY KEY,
  cto_in_codigo NUMBER(10) NOT NULL REFERENCES opf_contrato(cto_in_codigo),
  cli_in_codigo NUMBER(10) NOT NULL REFERENCES opf_cliente(cli_in_codigo),
  ces_dt_cessao DATE
);
CREATE INDEX ix_opf_contrato_cessao_cto ON opf_contrato_cessao(cto_in_codigo);

-- Installments of a contract (the client's statement).
CREATE TABLE opf_parcela (
  par_in_codigo      NUMBER(12) PRIMARY KEY,
  cto_in_codigo      NUMBER(10) NOT NULL REFERENCES opf_contrato(cto_in_codigo),
  par_st_numero      VARCHAR2(10) NOT NULL,
  par_ch_tipo        CHAR(2),
  par_in_sequencia   NUMBER(4),
  par_dt_vencimento  DATE,
  par_re_original    NUMBER(15,4),
  par_re_corrigido   NUMBER(15,4),
  par_re_atraso      NUMBER(15,4),
  par_re_multa       NUMBER(15,4),
  par_re_juros       NUMBER(15,4),
  par_re_desconto    NUMBER(15,4),
  par_re_taxas       NUMBER(15,4),
  par_re_pago        NUMBER(15,4),
  par_re_presente    NUMBER(15,4),
  par_re_residuo     NUMBER(15,4),
  par_dt_pagamento   DATE,
  par_st_receitapgto VARCHAR2(30),
  par_ch_situacao    CHAR(1),
  par_st_receita     VARCHAR2(30)
);
CREATE INDEX ix_opf_parcela_cto ON opf_parcela(cto_in_codigo);

-- Clients (participants and assignees) of contracts under transfer management.
CREATE VIEW opf_vw_cliente_gestao AS
SELECT p.cli_in_codigo
  FROM opf_contrato_participante p
  JOIN opf_contrato c ON c.cto_in_codigo = p.cto_in_codigo
  JOIN opf_associativo a ON a.ass_in_codigo = c.ass_in_codigo AND a.ass_bo_gestaorepasse = 'S'
UNION
SELECT s.cli_in_codigo
  FROM opf_contrato_cessao s
  JOIN opf_contrato c ON c.cto_in_codigo = s.cto_in_codigo
  JOIN opf_associativo a ON a.ass_in_codigo = c.ass_in_codigo AND a.ass_bo_gestaorepasse = 'S';

-- ---------------------------------------------------------------------------
-- Staging tables filled by pck_opf_integracao and read by the integrator
-- ---------------------------------------------------------------------------

CREATE TABLE opf_tmp_integra_ctos (
  contrato_nro          VARCHAR2(20),
  cliente               VARCHAR2(150),
  ass_in_codigo         NUMBER(10),
  cod_bloco             VARCHAR2(10),
  unidade               VARCHAR2(20),
  dt_contrato           DATE,
  vlr_contrato          NUMBER(15,4),
  vlr_fgts              NUMBER(15,4),
  vlr_subsidio          NUMBER(15,4),
  vlr_financ            NUMBER(15,4),
  flx_re_valorcri       NUMBER(15,4),
  flx_re_valoritbi      NUMBER(15,4),
  flx_re_valoroutrastx  NUMBER(15,4),
  vlr_terreno           NUMBER(15,4),
  total_saldo           NUMBER(15,4),
  percentual_pro_soluto NUMBER(15,4),
  total_pago_contrato   NUMBER(15,4),
  tipo_contrato         CHAR(1),
  flag_cessao           CHAR(1),
  tipo_renda            VARCHAR2(30),
  vlr_avaliacao         NUMBER(15,4),
  situacao_original     VARCHAR2(30),
  previsao_processo     VARCHAR2(60),
  posicao_processo      VARCHAR2(60),
  analista              VARCHAR2(60),
  dt_envio_assessoria   DATE,
  vlr_fgts_aprovado     NUMBER(15,4),
  vlr_subsidio_aprovado NUMBER(15,4),
  vlr_financiamento     NUMBER(15,4),
  taxa_banco            NUMBER(15,4),
  banco_financiamento   VARCHAR2(5),
  taxa_vmd              NUMBER(15,4),
  lote_associativo      VARCHAR2(20),
  dt_lote_associativo   DATE,
  cod_orvex             NUMBER(10),
  cod_unidade           VARCHAR2(30),
  dt_hora               DATETIME,
  vlr_multa             NUMBER(15,4),
  vlr_juros             NUMBER(15,4),
  total_pago_c          NUMBER(15,4),
  total_pago_nc         NUMBER(15,4),
  vlr_recurso_proprio   NUMBER(15,4),
  dt_congelamento       DATE,
  flx_bo_sfh            CHAR(1),
  cnpj_assessoria       VARCHAR2(18),
  cod_assessoria        NUMBER(10),
  num_contrato_ag_fin   VARCHAR2(30),
  vlr_total_aporte      NUMBER(15,4),
  vlr_total_devolucao   NUMBER(15,4),
  cto_renegociado       CHAR(1),
  cpf_resp_pasta        VARCHAR2(20),
  garagem               VARCHAR2(20)
);

CREATE TABLE opf_tmp_integra_cto_cessao (
  contrato_nro VARCHAR2(20),
  dt_hora      DATETIME,
  cpf_cliente  VARCHAR2(20),
  dt_cessao    DATE,
  cod_cliente  NUMBER(10)
);

CREATE TABLE opf_tmp_integra_participante (
  contrato_nro         VARCHAR2(20),
  cpf_cliente          VARCHAR2(20),
  cod_orvex            NUMBER(10),
  percent_participacao NUMBER(15,4),
  participantes        NUMBER(3),
  flag_principal       CHAR(1)
);

CREATE TABLE opf_tmp_integra_cliente (
  nome               VARCHAR2(150),
  tipo               CHAR(1),
  cpf_cnpj           VARCHAR2(20),
  rg                 VARCHAR2(20),
  dt_emissao_rg      DATE,
  end_logradouro     VARCHAR2(200),
  end_num            VARCHAR2(10),
  end_cidade         VARCHAR2(100),
  end_cep            VARCHAR2(9),
  end_bairro         VARCHAR2(60),
  email              VARCHAR2(100),
  email_comerc       VARCHAR2(100),
  dt_nasc            DATE,
  local_nasc         VARCHAR2(100),
  nome_pai           VARCHAR2(150),
  nome_mae           VARCHAR2(150),
  nacionalidade      VARCHAR2(40),
  estado_civil       VARCHAR2(30),
  sexo               CHAR(1),
  regime_matrimonio  VARCHAR2(60),
  conjuge_cpf        VARCHAR2(20),
  cod_orvex          NUMBER(10),
  profissao          VARCHAR2(60),
  conj_nome          VARCHAR2(150),
  conj_profissao     VARCHAR2(60),
  conj_rg            VARCHAR2(20),
  conj_dt_emissao_rg DATE,
  conj_sexo          CHAR(1),
  conj_nacionalidade VARCHAR2(40),
  conj_dt_nasc       DATE,
  dt_hora            DATETIME
);

CREATE TABLE opf_tmp_integra_contato (
  cpf_cliente VARCHAR2(20),
  fone        VARCHAR2(20),
  tipo        VARCHAR2(20),
  dt_hora     DATETIME,
  cod_orvex   NUMBER(10)
);

CREATE TABLE opf_tmp_integra_bloco (
  cod_bloco          VARCHAR2(10),
  nome               VARCHAR2(100),
  unidades           NUMBER(6),
  andares            NUMBER(4),
  dt_lancamento      DATE,
  conta_bancaria     VARCHAR2(20),
  dt_ref_juros       DATE,
  cod_empreendimento NUMBER(10),
  dt_hora            DATETIME,
  cod_orvex          NUMBER(10),
  cod_banco          VARCHAR2(5),
  emp_est_in_codigo  NUMBER(10),
  ag_bancaria        VARCHAR2(10),
  bloco_tipo         CHAR(1)
);

CREATE TABLE opf_tmp_integra_banco (
  codigo    VARCHAR2(5),
  nome      VARCHAR2(100),
  cod_orvex NUMBER(10)
);

CREATE TABLE opf_tmp_integra_empreendimento (
  cod_empreend    NUMBER(10),
  nome            VARCHAR2(100),
  unidades        NUMBER(6),
  cidade          VARCHAR2(100),
  endereco        VARCHAR2(200),
  dt_lancamento   DATE,
  dt_habitesse    DATE,
  dt_averbacao    DATE,
  dt_condominio   DATE,
  conta_bancaria  VARCHAR2(20),
  situacao        VARCHAR2(30),
  blocos          NUMBER(4),
  dt_hora         DATETIME,
  cod_orvex       NUMBER(10),
  cod_banco       VARCHAR2(5),
  ag_bancaria     VARCHAR2(10),
  cod_cidade      VARCHAR2(7),
  estado          CHAR(2),
  spe             VARCHAR2(100),
  nome_real       VARCHAR2(150),
  end_numero      VARCHAR2(10),
  end_complemento VARCHAR2(60),
  end_bairro      VARCHAR2(60),
  end_cep         VARCHAR2(9)
);

CREATE TABLE opf_tmp_integra_assessoria (
  nome         VARCHAR2(100),
  endereco     VARCHAR2(200),
  email        VARCHAR2(100),
  telefone     VARCHAR2(20),
  cnpj         VARCHAR2(18),
  razao_social VARCHAR2(150),
  cod_orvex    NUMBER(10)
);

CREATE TABLE opf_tmp_integra_cidade (
  cod_cidade VARCHAR2(7),
  nome       VARCHAR2(100),
  uf         CHAR(2),
  cod_orvex  NUMBER(10)
);

CREATE TABLE opf_tmp_integra_modalidade (
  cod_modalidade VARCHAR2(10),
  nome           VARCHAR2(100)
);

CREATE TABLE opf_tmp_integra_cto_status (
  cod_orvex NUMBER(10),
  stat      VARCHAR2(60),
  dt_status DATE,
  dthora    DATETIME
);

CREATE TABLE opf_tmp_integra_extratocli (
  contrato_nro      VARCHAR2(20),
  parcela_nro       VARCHAR2(10),
  parcela_tipo      CHAR(2),
  sequencia         NUMBER(4),
  dt_venc           DATE,
  vlr_original      NUMBER(15,4),
  vlr_corrigido     NUMBER(15,4),
  vlr_atraso        NUMBER(15,4),
  vlr_multa         NUMBER(15,4),
  vlr_juros         NUMBER(15,4),
  vlr_desconto      NUMBER(15,4),
  vlr_taxas         NUMBER(15,4),
  vlr_pago          NUMBER(15,4),
  vlr_presente      NUMBER(15,4),
  vlr_residuoagerar NUMBER(15,4),
  dt_pgto           DATE,
  receita_pgto      VARCHAR2(30),
  situacao          CHAR(1),
  receita_parcela   VARCHAR2(30)
);

-- Filled by the integrator from the portal's return table.
-- The copy deletes staged rows one by one by these keys.
CREATE INDEX ix_tmp_ctos_chave ON opf_tmp_integra_ctos(contrato_nro);
CREATE INDEX ix_tmp_cessao_chave ON opf_tmp_integra_cto_cessao(contrato_nro);
CREATE INDEX ix_tmp_participante_chave ON opf_tmp_integra_participante(contrato_nro);
CREATE INDEX ix_tmp_cliente_chave ON opf_tmp_integra_cliente(cod_orvex);
CREATE INDEX ix_tmp_contato_chave ON opf_tmp_integra_contato(cod_orvex);
CREATE INDEX ix_tmp_banco_chave ON opf_tmp_integra_banco(codigo);
CREATE INDEX ix_tmp_cto_status_chave ON opf_tmp_integra_cto_status(cod_orvex);
CREATE INDEX ix_tmp_extratocli_chave ON opf_tmp_integra_extratocli(contrato_nro, parcela_nro);

CREATE TABLE opf_tmp_integra_ctos_retorno (
  contrato_nro          VARCHAR2(20),
  flx_re_valorcri       NUMBER(15,4),
  flx_re_valoritbi      NUMBER(15,4),
  flx_re_valoroutrastx  NUMBER(15,4),
  tipo_renda            VARCHAR2(30),
  previsao_processo     VARCHAR2(60),
  posicao_processo      VARCHAR2(60),
  analista              VARCHAR2(60),
  dt_envio_assessoria   DATE,
  vlr_fgts_aprovado     NUMBER(15,4),
  vlr_subsidio_aprovado NUMBER(15,4),
  vlr_financiamento     NUMBER(15,4),
  taxa_banco            NUMBER(15,4),
  banco_financiamento   VARCHAR2(5),
  taxa_vmd              NUMBER(15,4),
  lote_associativo      VARCHAR2(20),
  dt_lote_associativo   DATE,
  cod_modalidade        VARCHAR2(10),
  cod_orvex             NUMBER(10),
  num_contrato_ag_fin   VARCHAR2(30),
  dt_congelamento       DATE,
  flg_negconcluida      CHAR(1),
  vlr_finan_cred        NUMBER(15,4),
  flg_associativo       CHAR(1)
);

CREATE TABLE opf_tmp_repassedashboard (
  cto_in_codigo          NUMBER(10),
  est_st_codigo          VARCHAR2(20),
  ban_in_numero          VARCHAR2(5),
  rep_st_nomebanco       VARCHAR2(100),
  rep_dt_altetapa        DATE,
  rep_ch_tipoetapa       VARCHAR2(60),
  rep_dt_emissao         DATE,
  rep_dt_forarepasse     DATE,
  rep_in_tempomedio      NUMBER(6),
  rep_dt_tempomedio      DATE,
  rep_in_qtdediasatraso  NUMBER(6),
  rep_st_grupoprocesso   VARCHAR2(60),
  rep_st_posicaoprocesso VARCHAR2(60)
);

CREATE TABLE opf_log_integracao (
  log_in_codigo    NUMBER(10) PRIMARY KEY,
  log_dt_cadastro  DATETIME,
  log_st_descricao VARCHAR2(4000),
  log_st_texto     VARCHAR2(4000)
);
