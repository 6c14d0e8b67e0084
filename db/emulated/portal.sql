-- Emulated portal database (schema integ when attached).
-- Dates: 'YYYY-MM-DD' in DATE columns, 'YYYY-MM-DD HH:MM:SS' in DATETIME columns.
-- Amounts: DECIMAL(15,2), as on the real server: a value is stored rounded to 2 decimals. Codes from the ERP arrive as text.

CREATE TABLE ox_procedimento (
  nome       TEXT PRIMARY KEY COLLATE NOCASE,
  parametros TEXT,
  corpo      TEXT
);

CREATE TABLE contrato (
  contrato_nro          VARCHAR(20),
  cod_bloco             VARCHAR(10),
  unidade               VARCHAR(20),
  dt_contrato           DATE,
  vlr_contrato          DECIMAL(15,2),
  vlr_fgts              DECIMAL(15,2),
  vlr_subsidio          DECIMAL(15,2),
  vlr_financ            DECIMAL(15,2),
  vlr_cri               DECIMAL(15,2),
  vlr_itbi              DECIMAL(15,2),
  vlr_outras_taxas      DECIMAL(15,2),
  vlr_terreno           DECIMAL(15,2),
  total_saldo           DECIMAL(15,2),
  percentual_pro_soluto DECIMAL(15,2),
  total_pago_contrato   DECIMAL(15,2),
  tipo_contrato         VARCHAR(1),
  tipo_renda            VARCHAR(30),
  vlr_avaliacao         DECIMAL(15,2),
  situacao_original     VARCHAR(30),
  previsao_processo     VARCHAR(60),
  analista              VARCHAR(60),
  dt_envio_assessoria   DATE,
  vlr_fgts_aprovado     DECIMAL(15,2),
  vlr_subsidio_aprovado DECIMAL(15,2),
  vlr_financiamento     DECIMAL(15,2),
  taxa_banco            DECIMAL(15,2),
  banco_financiamento   VARCHAR(5),
  taxa_vmd              DECIMAL(15,2),
  vlr_total_aporte      DECIMAL(15,2),
  vlr_total_devolucao   DECIMAL(15,2),
  lote_associativo      VARCHAR(20),
  dt_lote_associativo   DATE,
  cod_orvex             VARCHAR(20),
  cod_unidade           VARCHAR(30),
  dthora                DATETIME,
  vlr_multa             DECIMAL(15,2),
  vlr_juros             DECIMAL(15,2),
  total_pago_nc         DECIMAL(15,2),
  total_pago_c          DECIMAL(15,2),
  vlr_recurso_proprio   DECIMAL(15,2),
  cod_assessoria        VARCHAR(20),
  dt_congelamento       DATE,
  cto_renegociado       VARCHAR(1),
  cpf_resp_pasta        VARCHAR(20),
  garagem               VARCHAR(20),
  num_contrato_ag_fin   VARCHAR(30)
);
CREATE INDEX ix_contrato_cod_orvex ON contrato(cod_orvex);

CREATE TABLE contrato_cessao (
  contrato_nro VARCHAR(20),
  dthora       DATETIME,
  cpf_cliente  VARCHAR(20),
  dt_cessao    DATE,
  cod_cliente  VARCHAR(20)
);

CREATE TABLE contrato_participante (
  contrato_nro        VARCHAR(20),
  cpf_cliente         VARCHAR(20),
  dthora              DATETIME,
  cod_cliente         VARCHAR(20),
  pecent_participacao DECIMAL(15,2),
  participantes       VARCHAR(10),
  flg_principal       VARCHAR(1)
);

CREATE TABLE cliente (
  nome               VARCHAR(150),
  tipo               VARCHAR(1),
  cpf_cnpj           VARCHAR(20),
  rg                 VARCHAR(20),
  dt_emissao_rg      DATE,
  end_logradouro     VARCHAR(200),
  end_cidade         VARCHAR(100),
  end_cep            VARCHAR(9),
  end_bairro         VARCHAR(60),
  email              VARCHAR(100),
  email2             VARCHAR(100),
  dt_nasc            DATE,
  local_nasc         VARCHAR(100),
  nome_pai           VARCHAR(150),
  nome_mae           VARCHAR(150),
  nacionalidade      VARCHAR(40),
  estado_civil       VARCHAR(30),
  sexo               VARCHAR(1),
  regime_matrimonio  VARCHAR(60),
  conjuge_cpf        VARCHAR(20),
  cod_orvex          VARCHAR(20),
  profissao          VARCHAR(60),
  conj_nome          VARCHAR(150),
  conj_profissao     VARCHAR(60),
  conj_rg            VARCHAR(20),
  conj_dt_emissao_rg DATE,
  conj_sexo          VARCHAR(1),
  conj_nacionalidade VARCHAR(40),
  conj_dt_nasc       DATE,
  dthora             DATETIME
);

CREATE TABLE cliente_contato (
  cpf_cliente VARCHAR(20),
  fone        VARCHAR(20),
  tipo        VARCHAR(20),
  cod_cliente VARCHAR(20),
  dthora      DATETIME
);

CREATE TABLE bloco (
  cod_bloco      VARCHAR(10),
  nome           VARCHAR(100),
  unidades       VARCHAR(10),
  andares        VARCHAR(10),
  dt_lancamento  DATE,
  conta_bancaria VARCHAR(20),
  dt_ref_juros   DATE,
  cod_empreend   VARCHAR(20),
  cod_orvex      VARCHAR(20),
  cod_banco      VARCHAR(5),
  ag_bancaria    VARCHAR(10),
  bloco_tipo     VARCHAR(1),
  dthora         DATETIME
);

CREATE TABLE banco (
  codigo    VARCHAR(5),
  nome      VARCHAR(100),
  cod_orvex VARCHAR(20),
  dthora    DATETIME
);

CREATE TABLE empreend (
  cod_empreend    VARCHAR(20),
  nome            VARCHAR(100),
  unidades        VARCHAR(10),
  dt_lancamento   DATE,
  dt_habitesse    DATE,
  dt_averbacao    DATE,
  dt_condominio   DATE,
  conta_bancaria  VARCHAR(20),
  situacao        VARCHAR(30),
  blocos          VARCHAR(10),
  dthora          DATETIME,
  cod_orvex       VARCHAR(20),
  cod_banco       VARCHAR(5),
  cod_cidade      VARCHAR(7),
  cod_cidade_uf   VARCHAR(2),
  ag_bancaria     VARCHAR(10),
  spe             VARCHAR(100),
  nome_real       VARCHAR(150),
  end_endereco    VARCHAR(200),
  end_numero      VARCHAR(10),
  end_complemento VARCHAR(60),
  end_bairro      VARCHAR(60),
  end_cep         VARCHAR(9)
);

CREATE TABLE assessoria (
  nome           VARCHAR(100),
  endereco       VARCHAR(200),
  email          VARCHAR(100),
  telefone       VARCHAR(20),
  cnpj           VARCHAR(18),
  cod_regional   VARCHAR(20),
  razao_social   VARCHAR(150),
  dthora         DATETIME,
  cod_assessoria VARCHAR(20)
);

CREATE TABLE cidade (
  cod_cidade VARCHAR(7),
  nome       VARCHAR(100),
  estado     VARCHAR(2),
  dthora     DATETIME
);

CREATE TABLE modalidade (
  cod_modalidade VARCHAR(10),
  nome           VARCHAR(100),
  dthora         DATETIME
);

CREATE TABLE Contrato_Status (
  cod_orvex VARCHAR(20),
  stat      VARCHAR(60),
  dt_status DATE,
  dthora    DATETIME
);
CREATE INDEX ix_contrato_status_cod_orvex ON Contrato_Status(cod_orvex);

CREATE TABLE Extrato (
  contrato_nro      VARCHAR(20),
  parcela_nro       VARCHAR(10),
  parcela_tipo      VARCHAR(2),
  sequencia         VARCHAR(10),
  dt_venc           DATE,
  vlr_original      DECIMAL(15,2),
  vlr_corrigido     DECIMAL(15,2),
  vlr_multa         DECIMAL(15,2),
  vlr_juros         DECIMAL(15,2),
  vlr_atraso        DECIMAL(15,2),
  vlr_desconto      DECIMAL(15,2),
  vlr_taxas         DECIMAL(15,2),
  vlr_pago          DECIMAL(15,2),
  vlr_presente      DECIMAL(15,2),
  vlr_residuoagerar DECIMAL(15,2),
  dt_pgto           DATE,
  receita_pgto      VARCHAR(30),
  situacao          VARCHAR(1),
  dthora            DATETIME,
  receita           VARCHAR(30)
);

-- Derived by sp_integracao_orvex; read back by the integrator.
CREATE TABLE contrato_retorno (
  cod_orvex             VARCHAR(20),
  cod_unidade           VARCHAR(30),
  unidade               VARCHAR(20),
  vlr_cri               DECIMAL(15,2),
  vlr_itbi              DECIMAL(15,2),
  vlr_outras_taxas      DECIMAL(15,2),
  tipo_renda            VARCHAR(30),
  previsao_processo     VARCHAR(60),
  posicao_processo      VARCHAR(60),
  analista              VARCHAR(60),
  dt_envio_assessoria   DATE,
  vlr_fgts_aprovado     DECIMAL(15,2),
  vlr_subsidio_aprovado DECIMAL(15,2),
  vlr_financiamento     DECIMAL(15,2),
  taxa_banco            DECIMAL(15,2),
  banco_financiamento   VARCHAR(5),
  banco_finan_nome      VARCHAR(100),
  taxa_vmd              DECIMAL(15,2),
  lote_associativo      VARCHAR(20),
  dt_lote_associativo   DATE,
  cod_modalidade        VARCHAR(10),
  num_contrato_ag_fin   VARCHAR(30),
  dt_congelamento       DATE,
  flg_fim_negoc         VARCHAR(1),
  vlr_finan_cred        DECIMAL(15,2),
  flg_associativo       VARCHAR(1),
  dt_alt_etapa          DATE,
  tipo_etapa            VARCHAR(60),
  dt_emissao            DATE,
  dt_fora_repasse       DATE,
  tempo_medio           INTEGER,
  dt_tempo_medio        DATE,
  qtd_dias_atraso       INTEGER,
  grupo_processo        VARCHAR(60),
  dthora                DATETIME
);

CREATE TABLE log (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  tabela    VARCHAR(100),
  atividade VARCHAR(200),
  registros INTEGER,
  dthora    DATETIME
);
