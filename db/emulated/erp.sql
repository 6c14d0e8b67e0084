-- What the emulated ERP file adds to the server's objects (db/oracle/01_tabelas.sql and
-- 02_sequencia.sql, translated by the emulation), run after them.

-- The copy deletes staged rows one by one by these keys: without them each delete reads
-- its whole staging table.
CREATE INDEX ix_tmp_ctos_chave ON opf_tmp_integra_ctos(contrato_nro);
CREATE INDEX ix_tmp_cessao_chave ON opf_tmp_integra_cto_cessao(contrato_nro);
CREATE INDEX ix_tmp_participante_chave ON opf_tmp_integra_participante(contrato_nro);
CREATE INDEX ix_tmp_cliente_chave ON opf_tmp_integra_cliente(cod_orvex);
CREATE INDEX ix_tmp_contato_chave ON opf_tmp_integra_contato(cod_orvex);
CREATE INDEX ix_tmp_banco_chave ON opf_tmp_integra_banco(codigo);
CREATE INDEX ix_tmp_cto_status_chave ON opf_tmp_integra_cto_status(cod_orvex);
CREATE INDEX ix_tmp_extratocli_chave ON opf_tmp_integra_extratocli(contrato_nro, parcela_nro);
