-- Package that fills the integrator's staging tables (sample bodies for a test server).
CREATE OR REPLACE PACKAGE pck_opf_integracao AS
  PROCEDURE prc_opf_integra_ctos(p_calcula_saldo IN VARCHAR2);
  PROCEDURE prc_opf_integra_cessao;
  PROCEDURE prc_opf_integra_participante;
  PROCEDURE prc_opf_integra_cliente;
  PROCEDURE prc_opf_integra_contato;
  PROCEDURE prc_opf_integra_bloco;
  PROCEDURE prc_opf_integra_banco;
  PROCEDURE prc_opf_integra_empreendimento;
  PROCEDURE prc_opf_integra_assessoria;
  PROCEDURE prc_opf_integra_cidade;
  PROCEDURE prc_opf_integra_modalidade;
  PROCEDURE prc_opf_integra_cto_status;
  PROCEDURE prc_opf_integra_extrato_cli;
  PROCEDURE prc_opf_integra_cto_retorno;
END pck_opf_integracao;
/

-- Each procedure empties its staging table and fills it again from the ERP tables;
-- only contracts of associations with ass_bo_gestaorepasse = 'S' are taken.
CREATE OR REPLACE PACKAGE BODY pck_opf_integracao AS

  PROCEDURE prc_opf_integra_ctos(p_calcula_saldo IN VARCHAR2) IS
  BEGIN
    DELETE FROM opf_tmp_integra_ctos;
    INSERT INTO opf_tmp_integra_ctos (
      contrato_nro, cliente, ass_in_codigo, cod_bloco, unidade, dt_contrato,
      vlr_contrato, vlr_fgts, vlr_subsidio, vlr_financ,
      flx_re_valorcri, flx_re_valoritbi, flx_re_valoroutrastx, vlr_terreno,
      total_saldo, percentual_pro_soluto, total_pago_contrato,
      tipo_contrato, flag_cessao, tipo_renda, vlr_avaliacao, situacao_original,
      previsao_processo, posicao_processo, analista, dt_envio_assessoria,
      vlr_fgts_aprovado, vlr_subsidio_aprovado, vlr_financiamento, taxa_banco,
      banco_financiamento, taxa_vmd, lote_associativo, dt_lote_associativo,
      cod_orvex, cod_unidade, dt_hora, vlr_multa, vlr_juros, total_pago_c, total_pago_nc,
      vlr_recurso_proprio, dt_congelamento, flx_bo_sfh, cnpj_assessoria, cod_assessoria,
      num_contrato_ag_fin, vlr_total_aporte, vlr_total_devolucao, cto_renegociado,
      cpf_resp_pasta, garagem)
    SELECT c.cto_st_numero, cl.cli_st_nome, c.ass_in_codigo, b.blo_st_codigo, c.cto_st_unidade, c.cto_dt_contrato,
           c.cto_re_valor, c.cto_re_fgts, c.cto_re_subsidio, c.cto_re_financ,
           c.flx_re_valorcri, c.flx_re_valoritbi, c.flx_re_valoroutrastx, c.cto_re_terreno,
           CASE WHEN p_calcula_saldo = 'S' THEN coalesce(p.saldo, 0) END,
           CASE WHEN c.cto_re_valor > 0
                THEN round((c.cto_re_valor - coalesce(c.cto_re_financ, 0) - coalesce(c.cto_re_fgts, 0)
                            - coalesce(c.cto_re_subsidio, 0)) * 100.0 / c.cto_re_valor, 4) END,
           CASE WHEN p_calcula_saldo = 'S' THEN coalesce(p.pago, 0) END,
           c.cto_ch_tipo,
           CASE WHEN EXISTS (SELECT 1 FROM opf_contrato_cessao s WHERE s.cto_in_codigo = c.cto_in_codigo)
                THEN 'S' ELSE 'N' END,
           c.cto_st_tiporenda, c.cto_re_avaliacao, c.cto_st_situacaooriginal,
           c.cto_st_previsaoprocesso, c.cto_st_posicaoprocesso, c.cto_st_analista, c.cto_dt_envioassessoria,
           c.cto_re_fgtsaprovado, c.cto_re_subsidioaprovado, c.cto_re_financiamento, c.cto_re_taxabanco,
           c.cto_st_bancofinanciamento, c.cto_re_taxavmd, c.cto_st_loteassociativo, c.cto_dt_loteassociativo,
           c.cto_in_codigo, c.cto_st_codunidade, SYSDATE,
           CASE WHEN p_calcula_saldo = 'S' THEN coalesce(p.multa, 0) END,
           CASE WHEN p_calcula_saldo = 'S' THEN coalesce(p.juros, 0) END,
           CASE WHEN p_calcula_saldo = 'S' THEN coalesce(p.pago_c, 0) END,
           CASE WHEN p_calcula_saldo = 'S' THEN coalesce(p.pago_nc, 0) END,
           c.cto_re_recursoproprio, c.cto_dt_congelamento, c.flx_bo_sfh, asr.asr_st_cnpj, c.asr_in_codigo,
           c.cto_st_numctoagfin, c.cto_re_totalaporte, c.cto_re_totaldevolucao, c.cto_bo_renegociado,
           c.cto_st_cpfresppasta, c.cto_st_garagem
      FROM opf_contrato c
      JOIN opf_associativo a ON a.ass_in_codigo = c.ass_in_codigo AND a.ass_bo_gestaorepasse = 'S'
      JOIN opf_bloco b ON b.blo_in_codigo = c.blo_in_codigo
      JOIN opf_cliente cl ON cl.cli_in_codigo = c.cli_in_codigo
      LEFT JOIN opf_assessoria asr ON asr.asr_in_codigo = c.asr_in_codigo
      LEFT JOIN (SELECT x.cto_in_codigo,
                        sum(CASE WHEN coalesce(x.par_ch_situacao, 'A') <> 'P'
                                 THEN coalesce(x.par_re_corrigido, x.par_re_original, 0)
                                      + coalesce(x.par_re_multa, 0) + coalesce(x.par_re_juros, 0)
                                      - coalesce(x.par_re_pago, 0)
                                 ELSE 0 END) AS saldo,
                        sum(coalesce(x.par_re_pago, 0)) AS pago,
                        sum(CASE WHEN x.par_ch_tipo <> 'TX' THEN coalesce(x.par_re_pago, 0) ELSE 0 END) AS pago_c,
                        sum(CASE WHEN x.par_ch_tipo = 'TX' THEN coalesce(x.par_re_pago, 0) ELSE 0 END) AS pago_nc,
                        sum(coalesce(x.par_re_multa, 0)) AS multa,
                        sum(coalesce(x.par_re_juros, 0)) AS juros
                   FROM opf_parcela x
                  WHERE p_calcula_saldo = 'S'
                  GROUP BY x.cto_in_codigo) p ON p.cto_in_codigo = c.cto_in_codigo;
  END prc_opf_integra_ctos;

  PROCEDURE prc_opf_integra_cessao IS
  BEGIN
    DELETE FROM opf_tmp_integra_cto_cessao;
    INSERT INTO opf_tmp_integra_cto_cessao (contrato_nro, dt_hora, cpf_cliente, dt_cessao, cod_cliente)
    SELECT c.cto_st_numero, SYSDATE, cl.cli_st_cpfcnpj, s.ces_dt_cessao, s.cli_in_codigo
      FROM opf_contrato_cessao s
      JOIN opf_contrato c ON c.cto_in_codigo = s.cto_in_codigo
      JOIN opf_associativo a ON a.ass_in_codigo = c.ass_in_codigo AND a.ass_bo_gestaorepasse = 'S'
      JOIN opf_cliente cl ON cl.cli_in_codigo = s.cli_in_codigo
     WHERE c.cto_st_numero IS NOT NULL;
  END prc_opf_integra_cessao;

  PROCEDURE prc_opf_integra_participante IS
  BEGIN
    DELETE FROM opf_tmp_integra_participante;
    INSERT INTO opf_tmp_integra_participante
           (contrato_nro, cpf_cliente, cod_orvex, percent_participacao, participantes, flag_principal)
    SELECT c.cto_st_numero, cl.cli_st_cpfcnpj, p.cli_in_codigo, p.par_re_percentual,
           (SELECT count(*) FROM opf_contrato_participante q WHERE q.cto_in_codigo = p.cto_in_codigo),
           p.par_bo_principal
      FROM opf_contrato_participante p
      JOIN opf_contrato c ON c.cto_in_codigo = p.cto_in_codigo
      JOIN opf_associativo a ON a.ass_in_codigo = c.ass_in_codigo AND a.ass_bo_gestaorepasse = 'S'
      JOIN opf_cliente cl ON cl.cli_in_codigo = p.cli_in_codigo
     WHERE c.cto_st_numero IS NOT NULL;
  END prc_opf_integra_participante;

  PROCEDURE prc_opf_integra_cliente IS
  BEGIN
    DELETE FROM opf_tmp_integra_cliente;
    INSERT INTO opf_tmp_integra_cliente (
      nome, tipo, cpf_cnpj, rg, dt_emissao_rg, end_logradouro, end_num, end_cidade, end_cep, end_bairro,
      email, email_comerc, dt_nasc, local_nasc, nome_pai, nome_mae, nacionalidade, estado_civil, sexo,
      regime_matrimonio, conjuge_cpf, cod_orvex, profissao, conj_nome, conj_profissao, conj_rg,
      conj_dt_emissao_rg, conj_sexo, conj_nacionalidade, conj_dt_nasc, dt_hora)
    SELECT cl.cli_st_nome, cl.cli_ch_tipo, cl.cli_st_cpfcnpj, cl.cli_st_rg, cl.cli_dt_emissaorg,
           cl.cli_st_logradouro, cl.cli_st_numero, ci.cid_st_nome, cl.cli_st_cep, cl.cli_st_bairro,
           cl.cli_st_email, cl.cli_st_emailcomerc, cl.cli_dt_nascimento, cl.cli_st_localnasc,
           cl.cli_st_nomepai, cl.cli_st_nomemae, cl.cli_st_nacionalidade, cl.cli_st_estadocivil, cl.cli_ch_sexo,
           cl.cli_st_regimematrimonio, cl.cli_st_conjcpf, cl.cli_in_codigo, cl.cli_st_profissao,
           cl.cli_st_conjnome, cl.cli_st_conjprofissao, cl.cli_st_conjrg, cl.cli_dt_conjemissaorg,
           cl.cli_ch_conjsexo, cl.cli_st_conjnacionalidade, cl.cli_dt_conjnascimento, SYSDATE
      FROM opf_cliente cl
      LEFT JOIN opf_cidade ci ON ci.cid_in_codigo = cl.cid_in_codigo
     WHERE cl.cli_in_codigo IN (SELECT g.cli_in_codigo FROM opf_vw_cliente_gestao g);
  END prc_opf_integra_cliente;

  PROCEDURE prc_opf_integra_contato IS
  BEGIN
    DELETE FROM opf_tmp_integra_contato;
    INSERT INTO opf_tmp_integra_contato (cpf_cliente, fone, tipo, dt_hora, cod_orvex)
    SELECT cl.cli_st_cpfcnpj, k.con_st_fone, k.con_st_tipo, SYSDATE, k.cli_in_codigo
      FROM opf_cliente_contato k
      JOIN opf_cliente cl ON cl.cli_in_codigo = k.cli_in_codigo
     WHERE k.cli_in_codigo IN (SELECT g.cli_in_codigo FROM opf_vw_cliente_gestao g);
  END prc_opf_integra_contato;

  PROCEDURE prc_opf_integra_bloco IS
  BEGIN
    DELETE FROM opf_tmp_integra_bloco;
    INSERT INTO opf_tmp_integra_bloco (
      cod_bloco, nome, unidades, andares, dt_lancamento, conta_bancaria, dt_ref_juros, cod_empreendimento,
      dt_hora, cod_orvex, cod_banco, emp_est_in_codigo, ag_bancaria, bloco_tipo)
    SELECT b.blo_st_codigo, b.blo_st_nome, b.blo_in_unidades, b.blo_in_andares, b.blo_dt_lancamento,
           b.blo_st_contabancaria, b.blo_dt_refjuros, b.emp_in_codigo, SYSDATE,
           b.blo_in_codigo, bn.ban_st_numero, b.est_in_codigo, b.blo_st_agencia, b.blo_ch_tipo
      FROM opf_bloco b
      LEFT JOIN opf_banco bn ON bn.ban_in_codigo = b.ban_in_codigo
     WHERE EXISTS (SELECT 1
                     FROM opf_contrato c
                     JOIN opf_associativo a ON a.ass_in_codigo = c.ass_in_codigo AND a.ass_bo_gestaorepasse = 'S'
                    WHERE c.blo_in_codigo = b.blo_in_codigo);
  END prc_opf_integra_bloco;

  PROCEDURE prc_opf_integra_banco IS
  BEGIN
    DELETE FROM opf_tmp_integra_banco;
    INSERT INTO opf_tmp_integra_banco (codigo, nome, cod_orvex)
    SELECT bn.ban_st_numero, bn.ban_st_nome, bn.ban_in_codigo
      FROM opf_banco bn;
  END prc_opf_integra_banco;

  PROCEDURE prc_opf_integra_empreendimento IS
  BEGIN
    DELETE FROM opf_tmp_integra_empreendimento;
    INSERT INTO opf_tmp_integra_empreendimento (
      cod_empreend, nome, unidades, cidade, endereco, dt_lancamento, dt_habitesse, dt_averbacao,
      dt_condominio, conta_bancaria, situacao, blocos, dt_hora, cod_orvex, cod_banco, ag_bancaria,
      cod_cidade, estado, spe, nome_real, end_numero, end_complemento, end_bairro, end_cep)
    SELECT e.emp_in_codigo, e.emp_st_nome, e.emp_in_unidades, ci.cid_st_nome, e.emp_st_endereco,
           e.emp_dt_lancamento, e.emp_dt_habitese, e.emp_dt_averbacao, e.emp_dt_condominio,
           e.emp_st_contabancaria, e.emp_st_situacao,
           (SELECT count(*) FROM opf_bloco b WHERE b.emp_in_codigo = e.emp_in_codigo),
           SYSDATE, e.emp_in_codigo, bn.ban_st_numero, e.emp_st_agencia,
           ci.cid_st_ibge, ci.cid_st_uf, e.emp_st_spe, e.emp_st_nomereal, e.emp_st_numero,
           e.emp_st_complemento, e.emp_st_bairro, e.emp_st_cep
      FROM opf_empreendimento e
      LEFT JOIN opf_cidade ci ON ci.cid_in_codigo = e.cid_in_codigo
      LEFT JOIN opf_banco bn ON bn.ban_in_codigo = e.ban_in_codigo
     WHERE EXISTS (SELECT 1
                     FROM opf_bloco b
                     JOIN opf_contrato c ON c.blo_in_codigo = b.blo_in_codigo
                     JOIN opf_associativo a ON a.ass_in_codigo = c.ass_in_codigo AND a.ass_bo_gestaorepasse = 'S'
                    WHERE b.emp_in_codigo = e.emp_in_codigo);
  END prc_opf_integra_empreendimento;

  PROCEDURE prc_opf_integra_assessoria IS
  BEGIN
    DELETE FROM opf_tmp_integra_assessoria;
    INSERT INTO opf_tmp_integra_assessoria (nome, endereco, email, telefone, cnpj, razao_social, cod_orvex)
    SELECT r.asr_st_nome, r.asr_st_endereco, r.asr_st_email, r.asr_st_telefone, r.asr_st_cnpj,
           r.asr_st_razaosocial, r.asr_in_codigo
      FROM opf_assessoria r;
  END prc_opf_integra_assessoria;

  PROCEDURE prc_opf_integra_cidade IS
  BEGIN
    DELETE FROM opf_tmp_integra_cidade;
    INSERT INTO opf_tmp_integra_cidade (cod_cidade, nome, uf, cod_orvex)
    SELECT ci.cid_st_ibge, ci.cid_st_nome, ci.cid_st_uf, ci.cid_in_codigo
      FROM opf_cidade ci;
  END prc_opf_integra_cidade;

  PROCEDURE prc_opf_integra_modalidade IS
  BEGIN
    DELETE FROM opf_tmp_integra_modalidade;
    INSERT INTO opf_tmp_integra_modalidade (cod_modalidade, nome)
    SELECT m.mod_st_codigo, m.mod_st_nome
      FROM opf_modalidade m;
  END prc_opf_integra_modalidade;

  PROCEDURE prc_opf_integra_cto_status IS
  BEGIN
    DELETE FROM opf_tmp_integra_cto_status;
    INSERT INTO opf_tmp_integra_cto_status (cod_orvex, stat, dt_status, dthora)
    SELECT c.cto_in_codigo, st.sta_st_nome, c.cto_dt_status, SYSDATE
      FROM opf_contrato c
      JOIN opf_associativo a ON a.ass_in_codigo = c.ass_in_codigo AND a.ass_bo_gestaorepasse = 'S'
      JOIN opf_status_contrato st ON st.sta_in_codigo = c.sta_in_codigo;
  END prc_opf_integra_cto_status;

  PROCEDURE prc_opf_integra_extrato_cli IS
  BEGIN
    DELETE FROM opf_tmp_integra_extratocli;
    INSERT INTO opf_tmp_integra_extratocli (
      contrato_nro, parcela_nro, parcela_tipo, sequencia, dt_venc, vlr_original, vlr_corrigido, vlr_atraso,
      vlr_multa, vlr_juros, vlr_desconto, vlr_taxas, vlr_pago, vlr_presente, vlr_residuoagerar, dt_pgto,
      receita_pgto, situacao, receita_parcela)
    SELECT c.cto_st_numero, x.par_st_numero, x.par_ch_tipo, x.par_in_sequencia, x.par_dt_vencimento,
           x.par_re_original, x.par_re_corrigido, x.par_re_atraso, x.par_re_multa, x.par_re_juros,
           x.par_re_desconto, x.par_re_taxas, x.par_re_pago, x.par_re_presente, x.par_re_residuo,
           x.par_dt_pagamento, x.par_st_receitapgto, x.par_ch_situacao, x.par_st_receita
      FROM opf_parcela x
      JOIN opf_contrato c ON c.cto_in_codigo = x.cto_in_codigo
      JOIN opf_associativo a ON a.ass_in_codigo = c.ass_in_codigo AND a.ass_bo_gestaorepasse = 'S'
     WHERE c.cto_st_numero IS NOT NULL;
  END prc_opf_integra_extrato_cli;

  PROCEDURE prc_opf_integra_cto_retorno IS
  BEGIN
    MERGE INTO opf_contrato c
      USING (SELECT r.*, ROW_NUMBER() OVER (PARTITION BY r.cod_orvex ORDER BY ROWNUM) AS ordem
               FROM opf_tmp_integra_ctos_retorno r) r
         ON (c.cto_in_codigo = r.cod_orvex AND r.ordem = 1)
      WHEN MATCHED THEN UPDATE SET
           flx_re_valorcri           = r.flx_re_valorcri,
           flx_re_valoritbi          = r.flx_re_valoritbi,
           flx_re_valoroutrastx      = r.flx_re_valoroutrastx,
           cto_st_tiporenda          = r.tipo_renda,
           cto_st_previsaoprocesso   = r.previsao_processo,
           cto_st_posicaoprocesso    = r.posicao_processo,
           cto_st_analista           = r.analista,
           cto_dt_envioassessoria    = r.dt_envio_assessoria,
           cto_re_fgtsaprovado       = r.vlr_fgts_aprovado,
           cto_re_subsidioaprovado   = r.vlr_subsidio_aprovado,
           cto_re_financiamento      = r.vlr_financiamento,
           cto_re_taxabanco          = r.taxa_banco,
           cto_st_bancofinanciamento = r.banco_financiamento,
           cto_re_taxavmd            = r.taxa_vmd,
           cto_st_loteassociativo    = r.lote_associativo,
           cto_dt_loteassociativo    = r.dt_lote_associativo,
           mod_st_codigo             = r.cod_modalidade,
           cto_st_numctoagfin        = r.num_contrato_ag_fin,
           cto_dt_congelamento       = r.dt_congelamento,
           cto_bo_negconcluida       = r.flg_negconcluida,
           cto_re_financred          = r.vlr_finan_cred,
           cto_bo_associativo        = r.flg_associativo,
           cto_dt_retorno            = SYSDATE;
  END prc_opf_integra_cto_retorno;

END pck_opf_integracao;
/
