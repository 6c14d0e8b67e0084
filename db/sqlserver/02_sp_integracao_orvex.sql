-- Portal load procedure called by the integrator as "exec sp_integracao_orvex" (no schema:
-- it resolves in the login's default schema, then dbo). Sample body for a test server:
-- one return row per contract, with the stage data taken from the contract's latest status.
IF OBJECT_ID('dbo.sp_integracao_orvex', 'P') IS NOT NULL DROP PROCEDURE dbo.sp_integracao_orvex;
GO
CREATE PROCEDURE dbo.sp_integracao_orvex
AS
BEGIN
  SET NOCOUNT ON;
  BEGIN TRANSACTION;

  DELETE FROM integ.contrato_retorno;

  WITH contratos AS (
    SELECT c.*, ROW_NUMBER() OVER (PARTITION BY c.cod_orvex ORDER BY c.dthora DESC) AS ordem
      FROM integ.contrato c
     WHERE c.cod_orvex IS NOT NULL
  ), k AS (
    SELECT c.*, s.stat, s.dt_status,
           CASE WHEN s.stat IS NULL THEN NULL
                WHEN s.stat IN ('Contrato assinado', 'Registrado') THEN 'Concluído'
                WHEN s.stat IN ('Distratado', 'Cancelado') THEN 'Fora do repasse'
                WHEN s.stat IN ('Em análise', 'Documentação pendente') THEN 'Análise de crédito'
                ELSE 'Em andamento' END AS grupo
      FROM contratos c
      OUTER APPLY (SELECT TOP 1 s2.stat, s2.dt_status
                     FROM integ.Contrato_Status s2
                    WHERE s2.cod_orvex = c.cod_orvex
                    ORDER BY s2.dt_status DESC) s
     WHERE c.ordem = 1
  )
  INSERT INTO integ.contrato_retorno (
    cod_orvex, cod_unidade, unidade, vlr_cri, vlr_itbi, vlr_outras_taxas, tipo_renda, previsao_processo,
    posicao_processo, analista, dt_envio_assessoria, vlr_fgts_aprovado, vlr_subsidio_aprovado,
    vlr_financiamento, taxa_banco, banco_financiamento, banco_finan_nome, taxa_vmd, lote_associativo,
    dt_lote_associativo, cod_modalidade, num_contrato_ag_fin, dt_congelamento, flg_fim_negoc,
    vlr_finan_cred, flg_associativo, dt_alt_etapa, tipo_etapa, dt_emissao, dt_fora_repasse, tempo_medio,
    dt_tempo_medio, qtd_dias_atraso, grupo_processo, dthora)
  SELECT k.cod_orvex, k.cod_unidade, k.unidade, k.vlr_cri, k.vlr_itbi, k.vlr_outras_taxas, k.tipo_renda,
         k.previsao_processo, COALESCE(k.stat, k.situacao_original), k.analista, k.dt_envio_assessoria,
         k.vlr_fgts_aprovado, k.vlr_subsidio_aprovado, k.vlr_financiamento, k.taxa_banco,
         k.banco_financiamento,
         (SELECT TOP 1 b.nome FROM integ.banco b WHERE b.codigo = k.banco_financiamento),
         k.taxa_vmd, k.lote_associativo, k.dt_lote_associativo,
         (SELECT TOP 1 m.cod_modalidade FROM integ.modalidade m
           WHERE m.cod_modalidade = CASE
                   WHEN COALESCE(k.vlr_financiamento, k.vlr_financ, 0) = 0 THEN 'REC'
                   WHEN COALESCE(k.vlr_subsidio_aprovado, k.vlr_subsidio, 0) > 0 THEN 'MCMV'
                   ELSE 'SBPE' END),
         k.num_contrato_ag_fin, k.dt_congelamento,
         CASE WHEN k.grupo = 'Concluído' THEN 'S' ELSE 'N' END,
         COALESCE(k.vlr_financiamento, k.vlr_financ),
         CASE WHEN COALESCE(k.lote_associativo, '') <> '' THEN 'S' ELSE 'N' END,
         k.dt_status, k.stat, k.dt_contrato,
         CASE WHEN k.grupo = 'Fora do repasse' THEN k.dt_status END,
         DATEDIFF(day, k.dt_contrato, k.dt_status),
         CASE WHEN k.grupo IN ('Análise de crédito', 'Em andamento') THEN DATEADD(day, 30, k.dt_status) END,
         CASE WHEN k.grupo IN ('Análise de crédito', 'Em andamento') AND DATEDIFF(day, k.dt_status, GETDATE()) > 30
              THEN DATEDIFF(day, k.dt_status, GETDATE()) - 30 ELSE 0 END,
         k.grupo,
         GETDATE()
    FROM k;

  COMMIT TRANSACTION;
END;
GO
