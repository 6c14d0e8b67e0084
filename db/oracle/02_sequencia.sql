-- Key of opf_log_integracao.
CREATE SEQUENCE opf_seq_log_integracao START WITH 1 INCREMENT BY 1 NOCACHE;
