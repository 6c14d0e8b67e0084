-- Body of the portal procedure, stored in ox_procedimento.
-- Each body starts at a line "-- @procedimento name(parameters)" and runs to the next one;
-- whole-line comments are not stored with the body.
-- The portal file is attached as integ, so every table carries that prefix.

-- @procedimento sp_integracao_orvex()
-- One return row per contract (the last copy of a contract loaded twice wins), with the
-- portal's stage data taken from the contract's latest status.
DELETE FROM integ.contrato_retorno;
INSERT INTO integ.contrato_retorno (
  cod_orvex, cod_unidade, unidade, vlr_cri, vlr_itbi, vlr_outras_taxas, tipo_renda, previsao_processo,
  posicao_processo, analista, dt_envio_assessoria, vlr_fgts_aprovado, vlr_subsidio_aprovado,
  vlr_financiamento, taxa_banco, banco_financiamento, banco_finan_nome, taxa_vmd, lote_associativo,
  dt_lote_associativo, cod_modalidade, num_contrato_ag_fin, dt_congelamento, flg_fim_negoc,
  vlr_finan_cred, flg_associativo, dt_alt_etapa, tipo_etapa, dt_emissao, dt_fora_repasse, tempo_medio,
  dt_tempo_medio, qtd_dias_atraso, grupo_processo, dthora)
SELECT k.cod_orvex, k.cod_unidade, k.unidade, k.vlr_cri, k.vlr_itbi, k.vlr_outras_taxas, k.tipo_renda,
       k.previsao_processo, coalesce(k.stat, k.situacao_original), k.analista, k.dt_envio_assessoria,
       k.vlr_fgts_aprovado, k.vlr_subsidio_aprovado, k.vlr_financiamento, k.taxa_banco,
       k.banco_financiamento,
       (SELECT b.nome FROM integ.banco b WHERE b.codigo = k.banco_financiamento LIMIT 1),
       k.taxa_vmd, k.lote_associativo, k.dt_lote_associativo,
       (SELECT m.cod_modalidade FROM integ.modalidade m
         WHERE m.cod_modalidade = CASE
                 WHEN coalesce(k.vlr_financiamento, k.vlr_financ, 0) = 0 THEN 'REC'
                 WHEN coalesce(k.vlr_subsidio_aprovado, k.vlr_subsidio, 0) > 0 THEN 'MCMV'
                 ELSE 'SBPE' END
         LIMIT 1),
       k.num_contrato_ag_fin, k.dt_congelamento,
       CASE WHEN k.grupo = 'Concluído' THEN 'S' ELSE 'N' END,
       coalesce(k.vlr_financiamento, k.vlr_financ),
       CASE WHEN coalesce(k.lote_associativo, '') <> '' THEN 'S' ELSE 'N' END,
       k.dt_status, k.stat, k.dt_contrato,
       CASE WHEN k.grupo = 'Fora do repasse' THEN k.dt_status END,
       CAST(julianday(k.dt_status) - julianday(k.dt_contrato) AS INTEGER),
       CASE WHEN k.grupo IN ('Análise de crédito', 'Em andamento') THEN date(k.dt_status, '+30 days') END,
       CASE WHEN k.grupo IN ('Análise de crédito', 'Em andamento')
            THEN max(0, CAST(julianday(ox_now()) - julianday(k.dt_status) AS INTEGER) - 30)
            ELSE 0 END,
       k.grupo,
       ox_now()
  FROM (SELECT c.*, s.stat, s.dt_status,
               CASE WHEN s.stat IS NULL THEN NULL
                    WHEN s.stat IN ('Contrato assinado', 'Registrado') THEN 'Concluído'
                    WHEN s.stat IN ('Distratado', 'Cancelado') THEN 'Fora do repasse'
                    WHEN s.stat IN ('Em análise', 'Documentação pendente') THEN 'Análise de crédito'
                    ELSE 'Em andamento' END AS grupo
          FROM integ.contrato c
          LEFT JOIN integ.Contrato_Status s
                 ON s.rowid = (SELECT s2.rowid FROM integ.Contrato_Status s2
                                WHERE s2.cod_orvex = c.cod_orvex
                                ORDER BY s2.dt_status DESC, s2.rowid DESC LIMIT 1)
         WHERE c.rowid = (SELECT max(c2.rowid) FROM integ.contrato c2 WHERE c2.cod_orvex = c.cod_orvex)) k;
