// One whole batch of every batched copy, compared with the INSERT batch and
// the DELETE block written out here from the columns, encodings and
// statements that the copy's description gives: quotes, accents, NULL in each
// kind of column, trimmed text, dates and amounts.
#include "Apoio.h"
#include "Fixture.h"

#include <QRegularExpression>

namespace {

// One case per batched copy: two staging rows, one filled with quotes, accents, a date and
// amounts, the other leaving most columns NULL, and the exact texts both rows must produce. The
// expected texts are compared whole, so every space, quote and separator in them counts, such as
// the two spaces after "is null" in the contract delete.
struct LoteInteiro {
    // Becomes the test name through the generator below and through PrintTo, so it must be unique
    // in kLotes and contain only letters, digits or underscores.
    const char* nome;
    // The step key given to ExecutaProcesso; it selects which copy runs and so which staging table
    // is read.
    const char* etapa;
    const char* staging;  // SQL filling the staging table
    const char* insert;   // the INSERT batch as sent to the portal
    const char* del;      // the DELETE block as sent to the ERP
};

// Lets gtest print a case by its name in failure messages instead of printing the struct's bytes.
void PrintTo(const LoteInteiro& c, std::ostream* os) { *os << c.nome; }

// The contract INSERT up to its values: 46 columns in the order given.
#define INSERT_CONTRATO                                                                                              \
    "INSERT INTO integ.contrato(contrato_nro, cod_bloco, unidade, dt_contrato, vlr_contrato, vlr_fgts, vlr_subsidio, " \
    "vlr_financ, vlr_cri, vlr_itbi, vlr_outras_taxas, vlr_terreno, total_saldo, percentual_pro_soluto, "               \
    "total_pago_contrato, tipo_contrato, tipo_renda, vlr_avaliacao, situacao_original, previsao_processo, analista, "  \
    "dt_envio_assessoria, vlr_fgts_aprovado, vlr_subsidio_aprovado, vlr_financiamento, taxa_banco, "                   \
    "banco_financiamento, taxa_vmd, vlr_total_aporte, vlr_total_devolucao, lote_associativo, dt_lote_associativo, "    \
    "cod_orvex, cod_unidade, dthora, vlr_multa, vlr_juros, total_pago_nc, total_pago_c, vlr_recurso_proprio, "         \
    "cod_assessoria, dt_congelamento, cto_renegociado, cpf_resp_pasta, garagem, num_contrato_ag_fin) "

// The encodings the cases pin down, traced from staging to portal: a quote is doubled ('U''1'); an
// ISO date becomes CONVERT(Date,...,103) in day/month/year, e.g. '2025-12-31' gives '31/12/2025';
// an amount is sent as cents over 100.00, e.g. 1234.56 gives 123456/100.00 and 12.5 gives
// 1250/100.00; a NULL amount gives 0/100.00, a NULL text usually '' and a NULL date null. The
// number codes go out quoted, e.g. 11 gives '11', and text is trimmed ('  123.456 ' gives
// '123.456'). In the deletes, a NULL contract number is matched with "is null" and a NULL cession
// date with dt_cessao=''.
const LoteInteiro kLotes[] = {
    {"Contratos", "InsereIntegContrato",
     "insert into opf_tmp_integra_ctos(contrato_nro, cliente, ass_in_codigo, cod_bloco, unidade, dt_contrato, vlr_contrato,"
     " analista, lote_associativo, cod_orvex) values('C1', 'Cliente', 7, 'B1', 'U''1', '2025-12-31', 1234.56, 'José', '42', 11);"
     "insert into opf_tmp_integra_ctos(contrato_nro, ass_in_codigo, cod_bloco, unidade) values(null, 8, 'B2', 'U2');",
     INSERT_CONTRATO 
     "VALUES('C1', 'B1', 'U''1', CONVERT(Date,'31/12/2025',103), 123456/100.00, 0/100.00, 0/100.00, 0/100.00, "
     "0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, '', '', 0/100.00, '', '', 'José', null, "
     "0/100.00, 0/100.00, 0/100.00, 0/100.00, '', 0/100.00, 0/100.00, 0/100.00, 42, null, '11', '', getdate(), "
     "0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, '', null, '', '', '', '');"
     INSERT_CONTRATO 
     "VALUES('', 'B2', 'U2', null, 0/100.00, 0/100.00, 0/100.00, 0/100.00, "
     "0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, '', '', 0/100.00, '', '', '', null, "
     "0/100.00, 0/100.00, 0/100.00, 0/100.00, '', 0/100.00, 0/100.00, 0/100.00, '', null, '', '', getdate(), "
     "0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, '', null, '', '', '', '');",
     "begin Delete oxopf.opf_tmp_integra_ctos where contrato_nro='C1' and ass_in_codigo='7' and cod_bloco='B1' and "
     "unidade='U''1';Delete oxopf.opf_tmp_integra_ctos where contrato_nro is null  and ass_in_codigo='8' and "
     "cod_bloco='B2' and unidade='U2'; end;"},
    {"Cessoes", "InsereIntegContratoCessao",
     "insert into opf_tmp_integra_cto_cessao(contrato_nro, cpf_cliente, dt_cessao, cod_cliente) values('C''1', '123', '2024-02-29', 31);"
     "insert into opf_tmp_integra_cto_cessao(contrato_nro, cpf_cliente, dt_cessao, cod_cliente) values('C2', null, null, 32);",
     "INSERT INTO INTEG.contrato_cessao(contrato_nro, dthora, cpf_cliente, dt_cessao, cod_cliente) "
     "VALUES('C''1', getdate(), '123', CONVERT(Date,'29/02/2024',103), '31')"
     "INSERT INTO INTEG.contrato_cessao(contrato_nro, dthora, cpf_cliente, dt_cessao, cod_cliente) "
     "VALUES('C2', getdate(), '', null, '32')",
     "begin Delete oxopf.opf_tmp_integra_cto_cessao where contrato_nro='C''1' and dt_cessao='29/02/2024' and "
     "cod_cliente='31';Delete oxopf.opf_tmp_integra_cto_cessao where contrato_nro='C2' and dt_cessao='' and "
     "cod_cliente='32'; end;"},
    {"Participantes", "InsereIntegContratoParticipante",
     "insert into opf_tmp_integra_participante values('C1', '  123.456 ', 9, 12.5, 2, 'S');"
     "insert into opf_tmp_integra_participante values('C2', null, 10, null, null, null);",
     "INSERT INTO integ.contrato_participante(contrato_nro, cpf_cliente, dthora, cod_cliente, pecent_participacao, "
     "participantes, flg_principal) VALUES('C1', '123.456', getdate(), '9', 1250/100.00, '2', 'S');"
     "INSERT INTO integ.contrato_participante(contrato_nro, cpf_cliente, dthora, cod_cliente, pecent_participacao, "
     "participantes, flg_principal) VALUES('C2', '', getdate(), '10', 0/100.00, '', '');",
     "begin Delete oxopf.opf_tmp_integra_participante where contrato_nro='C1' and cod_orvex='9';"
     "Delete oxopf.opf_tmp_integra_participante where contrato_nro='C2' and cod_orvex='10'; end;"},
    {"Clientes", "InsereIntegCliente",
     "insert into opf_tmp_integra_cliente(nome, tipo, cpf_cnpj, dt_emissao_rg, end_logradouro, end_num, end_cidade, end_cep,"
     " end_bairro, email, email_comerc, cod_orvex, conj_dt_nasc) values('O''Brien', 'F', '1', '2020-01-15', 'Rua 1', '5',"
     " 'São Paulo', '01000', 'Centro', 'a@b', 'x@y', 21, '1980-05-01');"
     "insert into opf_tmp_integra_cliente(cod_orvex) values(22);",
     "INSERT INTO integ.cliente(nome, tipo, cpf_cnpj, rg, dt_emissao_rg, end_logradouro, end_cidade, end_cep, end_bairro, "
     "email, email2, dt_nasc, local_nasc, nome_pai, nome_mae, nacionalidade, estado_civil, sexo, regime_matrimonio, "
     "conjuge_cpf, cod_orvex, profissao, conj_nome, conj_profissao, conj_rg, conj_dt_emissao_rg, conj_sexo, "
     "conj_nacionalidade, conj_dt_nasc, dthora) VALUES('O''Brien', 'F', '1', '', CONVERT(Date,'15/01/2020',103), "
     "'Rua 1', 'São Paulo', '01000', 'Centro', 'a@b', null, null, '', '', '', '', '', '', '', '', '21', '', '', '', '', "
     "null, '', '', CONVERT(Date,'01/05/1980',103), getdate());"
     "INSERT INTO integ.cliente(nome, tipo, cpf_cnpj, rg, dt_emissao_rg, end_logradouro, end_cidade, end_cep, end_bairro, "
     "email, email2, dt_nasc, local_nasc, nome_pai, nome_mae, nacionalidade, estado_civil, sexo, regime_matrimonio, "
     "conjuge_cpf, cod_orvex, profissao, conj_nome, conj_profissao, conj_rg, conj_dt_emissao_rg, conj_sexo, "
     "conj_nacionalidade, conj_dt_nasc, dthora) VALUES('', '', '', '', null, "
     "'', '', '', '', '', null, null, '', '', '', '', '', '', '', '', '22', '', '', '', '', "
     "null, '', '', null, getdate());",
     "begin Delete oxopf.opf_tmp_integra_cliente where cod_orvex='21';"
     "Delete oxopf.opf_tmp_integra_cliente where cod_orvex='22'; end;"},
    {"Contatos", "InsereIntegClienteContato",
     "insert into opf_tmp_integra_contato(cpf_cliente, fone, tipo, cod_orvex) values('1', '(11) 9999', 'C', 21);"
     "insert into opf_tmp_integra_contato(cpf_cliente, fone, tipo, cod_orvex) values(null, '2', null, 22);",
     "INSERT INTO INTEG.CLIENTE_CONTATO(cpf_cliente, fone, tipo, cod_cliente, dthora) VALUES('1', '(11) 9999', 'C', '21', getdate());"
     "INSERT INTO INTEG.CLIENTE_CONTATO(cpf_cliente, fone, tipo, cod_cliente, dthora) VALUES('', '2', '', '22', getdate());",
     "begin Delete oxopf.opf_tmp_integra_contato where cod_orvex='21' and fone='(11) 9999';"
     "Delete oxopf.opf_tmp_integra_contato where cod_orvex='22' and fone='2'; end;"},
    {"SituacoesDeContrato", "InsereIntegContratoStatus",
     "insert into opf_tmp_integra_cto_status(cod_orvex, stat, dt_status) values(11, 'Em análise', '2025-01-02');"
     "insert into opf_tmp_integra_cto_status(cod_orvex, stat, dt_status) values(12, null, null);",
     "INSERT INTO integ.Contrato_Status(cod_orvex, stat, dt_status, dthora) VALUES('11', 'Em análise', "
     "CONVERT(Date,'02/01/2025',103), getdate());"
     "INSERT INTO integ.Contrato_Status(cod_orvex, stat, dt_status, dthora) VALUES('12', '', null, getdate());",
     "begin Delete oxopf.opf_tmp_integra_cto_status where cod_orvex='11';"
     "Delete oxopf.opf_tmp_integra_cto_status where cod_orvex='12'; end;"},
    {"Extrato", "InsereIntegExtrato",
     "insert into opf_tmp_integra_extratocli values('C1', '1', 'M', 3, '2025-03-10', 100, 100.1, null, 2, 0.5, null, null,"
     " 102.5, null, null, null, null, 'P', 'R1');"
     "insert into opf_tmp_integra_extratocli(contrato_nro, parcela_nro) values('C1', '2');",
     "INSERT INTO integ.Extrato(contrato_nro, parcela_nro, parcela_tipo, sequencia, dt_venc, vlr_original, vlr_corrigido, "
     "vlr_multa, vlr_juros, vlr_atraso, vlr_desconto, vlr_taxas, vlr_pago, vlr_presente, vlr_residuoagerar, dt_pgto, "
     "receita_pgto, situacao, dthora, receita) VALUES('C1', '1', 'M', '3', CONVERT(Date,'10/03/2025',103), "
     "10000/100.00, 10010/100.00, 200/100.00, 50/100.00, 0/100.00, 0/100.00, 0/100.00, 10250/100.00, 0/100.00, "
     "0/100.00, null, '', 'P', getdate(), 'R1');"
     "INSERT INTO integ.Extrato(contrato_nro, parcela_nro, parcela_tipo, sequencia, dt_venc, vlr_original, vlr_corrigido, "
     "vlr_multa, vlr_juros, vlr_atraso, vlr_desconto, vlr_taxas, vlr_pago, vlr_presente, vlr_residuoagerar, dt_pgto, "
     "receita_pgto, situacao, dthora, receita) VALUES('C1', '2', '', '', null, "
     "0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, 0/100.00, "
     "0/100.00, null, '', '', getdate(), '');",
     "begin Delete oxopf.opf_tmp_integra_extratocli where contrato_nro='C1' and parcela_nro='1';"
     "Delete oxopf.opf_tmp_integra_extratocli where contrato_nro='C1' and parcela_nro='2'; end;"},
};

// Runs the single test below once per entry of kLotes, with the connected-window setup of
// IntegradorTest.
class LoteInteiroTest : public IntegradorTest, public ::testing::WithParamInterface<LoteInteiro> {};

TEST_P(LoteInteiroTest, LoteComoODescritoNaCopia) {
    auto* f = janelaConectada(4);
    // Latin-1 is enough for the step key, which is plain ASCII; the staging and expected texts are
    // read as UTF-8 because they hold accented letters such as José and São Paulo.
    const QString etapa = QString::fromLatin1(GetParam().etapa);
    // All seven staging tables are emptied, not only this case's, so each case starts from the
    // same state and the step reads exactly the two rows of its own staging SQL. The expected
    // texts hold those two rows and nothing else. The deletes are joined in front of the case's
    // inserts and sent as a single SQL call.
    sql(QStringLiteral("erp.db"), QStringLiteral("delete from opf_tmp_integra_ctos; delete from opf_tmp_integra_cto_cessao; "
                                                 "delete from opf_tmp_integra_participante; delete from opf_tmp_integra_cliente; "
                                                 "delete from opf_tmp_integra_contato; delete from opf_tmp_integra_cto_status; "
                                                 "delete from opf_tmp_integra_extratocli;") +
                                      QString::fromUtf8(GetParam().staging));
    // No falha predicate is given here, unlike the repeated-row tests, so the run is expected to
    // go through without a failed statement and a retry.
    CapturaInstrucoes cap;
    f->Execucao().ExecutaProcesso(etapa);
    // A failed statement would start a retry, and the retry's statements would then appear among
    // the captured texts.
    EXPECT_EQ(cap.falhas, 0);
    // The negative lookahead drops the INSERTs into integ.log, which the run writes next to the
    // copy, and keeps only the copied table's batch. The lookahead is case-sensitive, so "INSERT
    // INTO INTEG.CLIENTE_CONTATO" and "INSERT INTO INTEG.contrato_cessao" still pass the filter.
    const QStringList inserts = cap.textos(true, QStringLiteral("INSERT INTO ")).filter(QRegularExpression(QStringLiteral("^INSERT INTO (?!integ\\.log)")));
    // The first argument picks the delete side, as the field comments note that the delete block
    // goes to the ERP while the INSERT batch goes to the portal. The "begin Delete" prefix keeps
    // only the block form, which has one Delete per row closed by "end;".
    const QStringList deletes = cap.textos(false, QStringLiteral("begin Delete"));
    // Comparing against a one-element list requires both rows to leave in a single INSERT text. A
    // copy that split them into two batches, or sent a row twice, would give a longer list and
    // fail here.
    EXPECT_EQ(inserts, QStringList{QString::fromUtf8(GetParam().insert)});
    // Likewise exactly one delete block is expected, with its Delete statements in staging order,
    // the filled row first and the row of NULLs second.
    EXPECT_EQ(deletes, QStringList{QString::fromUtf8(GetParam().del)});
}

// ValuesIn takes the array's length from its type, so a case added to kLotes runs with no other
// change. The generator names each instance after the case's nome field.
INSTANTIATE_TEST_SUITE_P(Copias, LoteInteiroTest, ::testing::ValuesIn(kLotes),
                         [](const ::testing::TestParamInfo<LoteInteiro>& i) { return std::string(i.param.nome); });

}  // namespace
