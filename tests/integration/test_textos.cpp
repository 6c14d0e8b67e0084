// The statements each kind of step sends, compared whole, and the encodings
// of values in the generated SQL.
#include "Apoio.h"
#include "Fixture.h"

#include <QRegularExpression>
#include <cctype>

namespace {

// Log rows are one statement whose line breaks are free: they are compared
// with the breaks as blanks and the sequence key as #.
QString normaliza(const Instrucao& i) {
    QString s = i.sql;
    // Only the two log inserts are flattened; every other statement keeps its line breaks, so the
    // modalidade inserts below are expected with their embedded newlines.
    if (s.startsWith(QLatin1String("INSERT INTO oxopf.opf_log_integracao")) || s.startsWith(QLatin1String("INSERT INTO integ.log"))) {
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The first value of a log row is the key read from the sequence just before it, which
        // differs from run to run, so it is masked as # to make whole-list comparison possible.
        static const QRegularExpression chave(QStringLiteral("VALUES\\(\\d+,"));
        s.replace(chave, QStringLiteral("VALUES(#,"));
    }
    // The prefix records which connection sent the statement, so a statement sent to the wrong
    // database fails the comparison even when its text matches.
    return (i.portal ? QStringLiteral("P: ") : QStringLiteral("E: ")) + s;
}

// Keeps capture order, so a whole step's traffic can be compared to one expected list with a
// single EXPECT_EQ.
QStringList normalizadas(const CapturaInstrucoes& c) {
    QStringList l;
    for (const auto& i : c.instrucoes) l << normaliza(i);
    return l;
}

// Quotes a value the way the generated SQL does, doubling inner apostrophes: D'Ávila becomes
// 'D''Ávila'. The copy is needed because replace changes the string in place.
QString qs(const QString& s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// Each ERP log row is two statements, the sequence read and the insert. A null texto becomes the
// bare word NULL; an empty but non-null texto would still be quoted as ''.
QStringList logErp(const QString& descricao, const QString& texto) {
    return {QStringLiteral("E: SELECT oxopf.opf_seq_log_integracao.NEXTVAL Log_in_Cod from dual"),
            QStringLiteral("E: INSERT INTO oxopf.opf_log_integracao(LOG_IN_CODIGO, LOG_DT_CADASTRO, LOG_ST_DESCRICAO, "
                           "LOG_ST_TEXTO) VALUES(#, sysdate, %1, %2)")
                .arg(qs(descricao), texto.isNull() ? QStringLiteral("NULL") : qs(texto))};
}
// registros goes in unquoted, so the default is the SQL keyword NULL and fim passes a bare number.
QString logPortal(const QString& tabela, const QString& atividade, const QString& registros = QStringLiteral("NULL")) {
    return QStringLiteral("P: INSERT INTO integ.log(tabela, atividade, registros, dthora) VALUES(%1, %2, %3, getdate())")
        .arg(qs(tabela), qs(atividade), registros);
}
// A zero quantity passes a null QString, which logErp turns into NULL; with 2 the text is '2
// registro(s) para inserir'. The ERP start rows come before the portal INI row.
QStringList inicio(const QString& descricao, const QString& rotulo, int quantidade) {
    return logErp(QStringLiteral("Inicio da integração ") + descricao,
                  quantidade ? QStringLiteral("%1 registro(s) para inserir").arg(quantidade) : QString())
           << logPortal(rotulo, QStringLiteral("INI"));
}
// Unlike inicio, the count is always written, even 0, both as text in the ERP row and as a bare
// number in the portal row.
QStringList fim(const QString& descricao, const QString& rotulo, int quantidade) {
    return logErp(QStringLiteral("Fim da integração ") + descricao, QStringLiteral("Inserido(s) %1 registro(s)").arg(quantidade))
           << logPortal(rotulo, QStringLiteral("FIM"), QString::number(quantidade));
}

// Top-level items of a list "a, f(b, c), 'd,e'" (quotes and parentheses kept whole).
QStringList itens(const QString& lista) {
    // Splits at commas that are outside quotes and at parenthesis depth zero; each item is trimmed
    // of surrounding blanks.
    QStringList r;
    QString atual;
    int nivel = 0;
    bool aspas = false;
    for (QChar ch : lista) {
        // A doubled apostrophe toggles twice and so stays inside the string: in 'a''b' the state
        // goes in, out, in, out, and the whole literal stays one item.
        if (ch == QLatin1Char('\'')) aspas = !aspas;
        if (!aspas && ch == QLatin1Char('(')) ++nivel;
        if (!aspas && ch == QLatin1Char(')')) --nivel;
        // Parentheses are only counted outside quotes, so a ')' inside a string never closes a
        // call such as to_date(...).
        if (!aspas && nivel == 0 && ch == QLatin1Char(',')) {
            r << atual.trimmed();
            atual.clear();
        } else {
            atual += ch;
        }
    }
    // The last item has no trailing comma; an empty list yields one empty item.
    r << atual.trimmed();
    return r;
}

// The value written for one column by a single-row INSERT.
QString valorDaColuna(QString insert, const QString& coluna) {
    // Line breaks become blanks so inserts spread over several lines parse like single-line ones.
    insert.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The first '(' is taken as the start of the column list, which holds as long as the table
    // name has none.
    const int abre = insert.indexOf(QLatin1Char('('));
    // Case-insensitive so both the portal's "VALUES(" and the ERP's "VALUES(" forms are found.
    const int meio = insert.indexOf(QStringLiteral(") VALUES("), 0, Qt::CaseInsensitive);
    // Sentinel texts make the caller's EXPECT_EQ fail with a readable value instead of indexing
    // past the string.
    if (abre < 0 || meio < 0) return QStringLiteral("<no insert>");
    const QStringList cols = itens(insert.mid(abre + 1, meio - abre - 1));
    // 9 is the length of ") VALUES(", so resto starts at the first value.
    QString resto = insert.mid(meio + 9).trimmed();
    // The city inserts end with ';', the others do not; both shapes are reduced to the list plus
    // its closing parenthesis.
    if (resto.endsWith(QLatin1Char(';'))) resto.chop(1);
    resto.chop(1);  // the closing parenthesis
    const QStringList vals = itens(resto);
    // Columns and values are matched by position, so the lookup relies on both lists splitting
    // into the same number of items.
    const int i = cols.indexOf(coluna);
    return i >= 0 && i < vals.size() ? vals[i] : QStringLiteral("<no column>");
}

// Fixture shared by all statement-text tests; each test builds its own connected window.
class TextosTest : public IntegradorTest {
protected:
    // A window on a generated pair, connected, with no run done.
    TForm_Integracao_Lumeira* janela(int contratos = 12) { return janelaConectada(contratos); }
};

// One batching case: how many staging rows are seeded and the expected size of each flush, in
// order.
struct CasoLote {
    int linhas;
    QList<int> lotes;  // rows in each flush
};

class LoteTest : public TextosTest, public ::testing::WithParamInterface<CasoLote> {};

// Seeds n banks with zero-padded codes, row 7 carrying an apostrophe, then checks that the step
// sends batches of at most 120 inserts, each followed by an ERP block deleting exactly those rows.
TEST_P(LoteTest, CopiaDeBancosEnviaLotesDeCentoEVinteComSuasExclusoes) {
    auto* f = janela();
    const int n = GetParam().linhas;
    // The recursive CTE generates rows 1..n; the doubled apostrophe in the SQL literal stores a
    // single one, which the step must quote again.
    sql(QStringLiteral("erp.db"),
        QStringLiteral("delete from opf_tmp_integra_banco; "
                       "with recursive i(n) as (select 1 union all select n + 1 from i where n < %1) "
                       "insert into opf_tmp_integra_banco(codigo, nome, cod_orvex) "
                       "select printf('%03d', n), 'Banco ' || n || case n when 7 then ' D''Ávila' else '' end, n from i")
            .arg(n));
    // The capture covers the step run below, so the expected list starts with the step's own count
    // query.
    CapturaInstrucoes cap;
    f->Execucao().ExecutaEtapa(QStringLiteral("InsereIntegBanco"));

    QStringList esperado{QStringLiteral("E: select count(*)total_inserir from oxopf.opf_tmp_integra_banco")};
    esperado << inicio(QStringLiteral("Tabela Banco"), QStringLiteral("Banco"), n)
             << QStringLiteral("E: select * from oxopf.opf_tmp_integra_banco");
    // linha runs on across batches, so batch two starts at row 121 and codes stay aligned with the
    // seeded rows.
    int linha = 1;
    for (int tamanho : GetParam().lotes) {
        QString insert, del;
        // Each batch becomes one portal statement made of all its INSERTs joined with no
        // separator, and one ERP delete block with one Delete per row.
        for (int k = 0; k < tamanho; ++k, ++linha) {
            // Width 3 with '0' padding matches the printf('%03d') used when seeding: row 7 gives
            // 007.
            const QString codigo = QStringLiteral("%1").arg(linha, 3, 10, QLatin1Char('0'));
            const QString nome = QStringLiteral("Banco %1").arg(linha) + (linha == 7 ? QStringLiteral(" D'Ávila") : QString());
            insert += QStringLiteral("INSERT INTO integ.banco(codigo, nome, cod_orvex, dthora) VALUES(%1, %2, %3, getdate())")
                          .arg(qs(codigo), qs(nome), qs(QString::number(linha)));
            del += QStringLiteral("Delete oxopf.opf_tmp_integra_banco where codigo=%1;").arg(qs(codigo));
        }
        // Within a batch the portal insert comes before the ERP delete; the order is part of what
        // is compared.
        esperado << QStringLiteral("P: ") + insert << QStringLiteral("E: begin ") + del + QStringLiteral(" end;");
    }
    // After the batches the portal table is counted, then the end log rows carry n.
    esperado << QStringLiteral("P: select count(*)total_inserido from integ.banco") << fim(QStringLiteral("Tabela Banco"), QStringLiteral("Banco"), n);
    EXPECT_EQ(normalizadas(cap), esperado);
    // Every row reached the portal and every staging row was deleted.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from banco")), n);
    EXPECT_EQ(conta(QStringLiteral("erp.db"), QStringLiteral("select count(*) from opf_tmp_integra_banco")), 0);
    EXPECT_TRUE(f->LbBancosOK->Visible());
}

// Makes failure messages show the row count instead of the raw bytes of the struct.
void PrintTo(const CasoLote& c, std::ostream* os) { *os << c.linhas << " rows"; }

// Cases cover an exact multiple of 120, one row over it (a third flush of 1), and fewer rows than
// a single batch. Test names read like 241Linhas.
INSTANTIATE_TEST_SUITE_P(Lotes, LoteTest,
                         ::testing::Values(CasoLote{240, {120, 120}}, CasoLote{241, {120, 120, 1}}, CasoLote{5, {5}}),
                         [](const ::testing::TestParamInfo<CasoLote>& i) { return std::to_string(i.param.linhas) + "Linhas"; });

// Modalidade is reloaded: the portal table is truncated and each row gets its own INSERT, whose
// line breaks survive because normaliza flattens only log rows.
TEST_F(TextosTest, RecargaDeModalidadesUmInsertPorLinhaEmVariasLinhas) {
    auto* f = janela();
    sql(QStringLiteral("erp.db"), QStringLiteral("delete from opf_tmp_integra_modalidade; insert into opf_tmp_integra_modalidade "
                                                 "values('REC', 'Recursos próprios'), ('MCMV', 'Minha Casa O''Brien')"));
    CapturaInstrucoes cap;
    f->Execucao().ExecutaEtapa(QStringLiteral("InsereIntegModalidade"));
    QStringList esperado{QStringLiteral("E: select count(*)total_inserir from oxopf.opf_tmp_integra_modalidade")};
    esperado << inicio(QStringLiteral("Tabela Modalidade"), QStringLiteral("Modalidade"), 2)
             << QStringLiteral("E: select * from oxopf.opf_tmp_integra_modalidade")
             << QStringLiteral("P: truncate table integ.modalidade");
    // The seed SQL doubles the apostrophe to store one; qs doubles it again for the expected
    // statement.
    for (const auto& [cod, nome] : {std::pair{"REC", "Recursos próprios"}, std::pair{"MCMV", "Minha Casa O'Brien"}})
        esperado << QStringLiteral("P: INSERT INTO integ.modalidade(cod_modalidade, nome, dthora) VALUES(\n%1,\n%2,\ngetdate())")
                        .arg(qs(QString::fromUtf8(cod)), qs(QString::fromUtf8(nome)));
    esperado << fim(QStringLiteral("Tabela Modalidade"), QStringLiteral("Modalidade"), 2);
    EXPECT_EQ(normalizadas(cap), esperado);
}

// Cities are rewritten only when the two counts differ: 2 staging rows against 1 portal row here,
// so the portal is truncated and refilled.
TEST_F(TextosTest, RecargaDeCidadesQuandoAsContagensDiferem) {
    auto* f = janela();
    sql(QStringLiteral("erp.db"), QStringLiteral("delete from opf_tmp_integra_cidade; insert into opf_tmp_integra_cidade "
                                                 "values('3550308', 'São Paulo', 'SP', 1), ('5300108', 'Brasília', 'DF', 2)"));
    sql(QStringLiteral("portal.db"), QStringLiteral("delete from cidade; insert into cidade values('1', 'Velha', 'XX', null)"));
    CapturaInstrucoes cap;
    f->Execucao().ExecutaEtapa(QStringLiteral("InsereIntegCidade"));
    // Quantity 0 here because this step's start log has a null text; the ERP count query seen in
    // other steps is not expected.
    QStringList esperado = inicio(QStringLiteral("Tabela Cidade"), QStringLiteral("Cidade"), 0);
    // Both cities go in one statement, each INSERT ending with ';', with blanks before the commas
    // as the step writes them.
    esperado << QStringLiteral("E: select * from oxopf.opf_tmp_integra_cidade") << QStringLiteral("P: select * from integ.cidade")
             << QStringLiteral("P: truncate table integ.cidade")
             << QStringLiteral("P: INSERT INTO integ.cidade(cod_cidade , nome , estado , dthora) VALUES('3550308' ,'São Paulo' ,'SP' ,getdate());"
                               "INSERT INTO integ.cidade(cod_cidade , nome , estado , dthora) VALUES('5300108' ,'Brasília' ,'DF' ,getdate());");
    esperado << fim(QStringLiteral("Tabela Cidade"), QStringLiteral("Cidade"), 2);
    EXPECT_EQ(normalizadas(cap), esperado);
    EXPECT_TRUE(f->LbCidadeOK->Visible());

    // Same counts, other contents: nothing written, OK mark, 0 rows.
    sql(QStringLiteral("portal.db"), QStringLiteral("update cidade set nome = 'Outra'"));
    // Clears the capture so the second run is compared on its own.
    cap.limpa();
    // Now both sides hold 2 rows although the names differ; only the counts are compared, so
    // nothing is truncated or written and the end log shows 0.
    f->Execucao().ExecutaEtapa(QStringLiteral("InsereIntegCidade"));
    esperado = inicio(QStringLiteral("Tabela Cidade"), QStringLiteral("Cidade"), 0);
    esperado << QStringLiteral("E: select * from oxopf.opf_tmp_integra_cidade") << QStringLiteral("P: select * from integ.cidade")
             << fim(QStringLiteral("Tabela Cidade"), QStringLiteral("Cidade"), 0);
    EXPECT_EQ(normalizadas(cap), esperado);
    // Both portal rows keep the changed name, showing that the second run did not overwrite them.
    EXPECT_EQ(conta(QStringLiteral("portal.db"), QStringLiteral("select count(*) from cidade where nome = 'Outra'")), 2);
}

// ERP column order of the return insert; valores below must follow it position by position.
const QStringList kColunasRetorno = {
    QStringLiteral("contrato_nro"), QStringLiteral("flx_re_valorcri"), QStringLiteral("flx_re_valoritbi"),
    QStringLiteral("flx_re_valoroutrastx"), QStringLiteral("tipo_renda"), QStringLiteral("previsao_processo"),
    QStringLiteral("posicao_processo"), QStringLiteral("analista"), QStringLiteral("dt_envio_assessoria"),
    QStringLiteral("vlr_fgts_aprovado"), QStringLiteral("vlr_subsidio_aprovado"), QStringLiteral("vlr_financiamento"),
    QStringLiteral("taxa_banco"), QStringLiteral("banco_financiamento"), QStringLiteral("taxa_vmd"),
    QStringLiteral("lote_associativo"), QStringLiteral("dt_lote_associativo"), QStringLiteral("cod_modalidade"),
    QStringLiteral("cod_orvex"), QStringLiteral("num_contrato_ag_fin"), QStringLiteral("dt_congelamento"),
    QStringLiteral("flg_negconcluida"), QStringLiteral("vlr_finan_cred"), QStringLiteral("flg_associativo")};

// Three portal rows, but only the first is copied: row two has an empty cod_orvex, and row three's
// null cod_unidade makes "<> ''" not true. Hence the end count of 1.
TEST_F(TextosTest, RetornoLeOPortalInsereNoErpEChamaAProcedure) {
    auto* f = janela();
    sql(QStringLiteral("portal.db"),
        QStringLiteral("delete from contrato_retorno; insert into contrato_retorno(cod_orvex, cod_unidade, vlr_cri, analista, "
                       "dt_envio_assessoria, taxa_banco, flg_fim_negoc) values('1', 'U1', 7.5, 'O''Brien', '2025-12-31', 8.1234, 'S'), "
                       "('', 'U2', 1, null, null, null, null), ('3', null, 1, null, null, null, null)"));
    CapturaInstrucoes cap;
    f->Execucao().ExecutaEtapa(QStringLiteral("InsereContratoRetorno"));
    // The portal select is expected as these pieces joined with line breaks, every column after
    // the first prefixed with " , ".
    QStringList select{QStringLiteral("select cod_orvex ")};
    for (const char* c : {"vlr_cri", "vlr_itbi", "vlr_outras_taxas", "tipo_renda", "previsao_processo", "posicao_processo",
                          "analista", "Convert(char(10), dt_envio_assessoria,103)dt_envio_assessoria", "vlr_fgts_aprovado",
                          "vlr_subsidio_aprovado", "vlr_financiamento", "taxa_banco", "banco_financiamento", "taxa_vmd",
                          "lote_associativo", "Convert(char(10), dt_lote_associativo,103)dt_lote_associativo", "cod_modalidade",
                          "num_contrato_ag_fin", "Convert(char(10), dt_congelamento,103)dt_congelamento", "flg_fim_negoc",
                          "vlr_finan_cred", "flg_associativo"})
        select << QStringLiteral(" , ") + QString::fromLatin1(c);
    // Empty codes on either side exclude the row on the portal side, before any value reaches the
    // ERP.
    select << QStringLiteral(" from integ.contrato_retorno where cod_orvex <> '' and cod_unidade <> ''");
    // Encodings traced from the seeded row: vlr_cri 7.5 becomes 750/100, null numbers 0/100,
    // taxa_banco 8.1234 becomes 812.34/100, null texts '', the date 2025-12-31 becomes
    // to_date('31/12/2025','DD/MM/YYYY'), null dates null. cod_orvex '1' fills both contrato_nro
    // and cod_orvex, and flg_fim_negoc fills flg_negconcluida.
    const QStringList valores{QStringLiteral("'1'"), QStringLiteral("750/100"), QStringLiteral("0/100"), QStringLiteral("0/100"),
                              QStringLiteral("''"), QStringLiteral("''"), QStringLiteral("''"), QStringLiteral("'O''Brien'"),
                              QStringLiteral("to_date('31/12/2025','DD/MM/YYYY')"), QStringLiteral("0/100"), QStringLiteral("0/100"),
                              QStringLiteral("0/100"), QStringLiteral("812.34/100"), QStringLiteral("''"), QStringLiteral("0/100"),
                              QStringLiteral("''"), QStringLiteral("null"), QStringLiteral("''"), QStringLiteral("'1'"),
                              QStringLiteral("''"), QStringLiteral("null"), QStringLiteral("'S'"), QStringLiteral("0/100"),
                              QStringLiteral("''")};
    QStringList esperado = inicio(QStringLiteral("Tabela Contrato Retorno"), QStringLiteral("Contrato_Retorno"), 0);
    esperado << QStringLiteral("P: ") + select.join(QLatin1Char('\n'))
             << QStringLiteral("E: truncate table oxopf.opf_tmp_integra_ctos_retorno")
             << QStringLiteral("E: insert into oxopf.opf_tmp_integra_ctos_retorno(") + kColunasRetorno.join(QStringLiteral(", ")) +
                    QStringLiteral(") VALUES(") + valores.join(QStringLiteral(" ,")) + QLatin1Char(')')
             << QStringLiteral("E: begin\noxopf.pck_opf_integracao.prc_opf_integra_cto_retorno;\nend;")
             << fim(QStringLiteral("Tabela Contrato Retorno"), QStringLiteral("Contrato_Retorno"), 1);
    EXPECT_EQ(normalizadas(cap), esperado);
    // The ERP keeps 8.1234 in full, so the division by 100 in the text restores the source value
    // exactly.
    EXPECT_EQ(sql(QStringLiteral("erp.db"), QStringLiteral("select contrato_nro, flx_re_valorcri, analista, date(dt_envio_assessoria), "
                                                           "taxa_banco from opf_tmp_integra_ctos_retorno")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("7.5"), QStringLiteral("O'Brien"), QStringLiteral("2025-12-31"),
                                   QStringLiteral("8.1234")}}));
    EXPECT_TRUE(f->LbRetornoOK->Visible());
}

// Same filter as the return step, but the row goes to the dashboard table and no procedure block
// follows the insert.
TEST_F(TextosTest, DashboardLeOPortalEInsereNoErpSemProcedure) {
    auto* f = janela();
    sql(QStringLiteral("portal.db"),
        QStringLiteral("delete from contrato_retorno; insert into contrato_retorno(cod_orvex, cod_unidade, unidade, dt_emissao, "
                       "tempo_medio, grupo_processo) values('9', 'U9', '101', '2024-02-29', 42, 'Concluído')"));
    CapturaInstrucoes cap;
    f->Execucao().ExecutaEtapa(QStringLiteral("InsereDashBoard"));
    // Here each column after the first starts its own line with a leading comma, and dates are
    // read as text in format 103.
    const QStringList select{QStringLiteral("select cod_orvex"), QStringLiteral(",unidade"), QStringLiteral(",banco_financiamento"),
                             QStringLiteral(",banco_finan_nome"), QStringLiteral(",CONVERT(CHAR(10), dt_alt_etapa, 103) dt_alt_etapa"),
                             QStringLiteral(",tipo_etapa"), QStringLiteral(",CONVERT(CHAR(10), dt_emissao, 103) dt_emissao"),
                             QStringLiteral(",CONVERT(CHAR(10), dt_fora_repasse, 103) dt_fora_repasse"), QStringLiteral(",tempo_medio"),
                             QStringLiteral(",CONVERT(CHAR(10), dt_tempo_medio, 103) dt_tempo_medio"),
                             QStringLiteral(",qtd_dias_atraso"), QStringLiteral(",grupo_processo"), QStringLiteral(",posicao_processo"),
                             QStringLiteral("from integ.contrato_retorno where cod_orvex <> '' and cod_unidade <> ''")};
    // One row passes the filter, so the end log carries 1.
    QStringList esperado = inicio(QStringLiteral("Tabela Repasse DashBoard"), QStringLiteral("Repasse_DashBoard"), 0);
    esperado << QStringLiteral("P: ") + select.join(QLatin1Char('\n'))
             << QStringLiteral("E: truncate table oxopf.opf_tmp_repassedashboard")
             << QStringLiteral("E: insert into oxopf.opf_tmp_repassedashboard(cto_in_codigo, est_st_codigo, ban_in_numero, "
                               "rep_st_nomebanco, rep_dt_altetapa, rep_ch_tipoetapa, rep_dt_emissao, rep_dt_forarepasse, "
                               "rep_in_tempomedio, rep_dt_tempomedio, rep_in_qtdediasatraso, rep_st_grupoprocesso, "
                               "rep_st_posicaoprocesso) VALUES('9' ,'101' ,'' ,'' ,null ,'' ,to_date('29/02/2024','DD/MM/YYYY') ,null "
                               ",'42' ,null ,'' ,'Concluído' ,'')")
             << fim(QStringLiteral("Tabela Repasse DashBoard"), QStringLiteral("Repasse_DashBoard"), 1);
    EXPECT_EQ(normalizadas(cap), esperado);
}

// Runs an ERP procedure process and then the SQL Server cleanup, checking that the procedure is
// wrapped in Begin/End while the truncates are sent bare.
TEST_F(TextosTest, ProcedimentosDoErpEntreBeginEEndETruncamentosSemEles) {
    auto* f = janela();
    // Both the checkbox and the ini value are set off, and the call below is expected with 'N' as
    // its argument.
    f->ck_CalculaSaldo->SetChecked(false);
    // The ini keeps CRLF line ends and points both connections at the test's udl files.
    escreveIni(QStringLiteral("[SQLSERVER]\r\nCAMINHO=%1\r\n[ORACLE]\r\nCAMINHO=%2\r\n[CALCULASALDO]\r\nBOOLEAN=N\r\n")
                   .arg(caminho(QStringLiteral("portal.udl")), caminho(QStringLiteral("erp.udl"))));
    f->ArquivoIni(QStringLiteral("L"));
    CapturaInstrucoes cap;
    f->Execucao().ExecutaProcesso(QStringLiteral("PopulaContrato"));
    f->Execucao().LimpaTabelasSQLServer();
    // Neither part writes end rows; the start rows have a null ERP text, and the cleanup writes
    // only an ERP row.
    QStringList esperado = logErp(QStringLiteral("Inicio da integração - oxopf.pck_opf_integracao.prc_opf_integra_ctos('N')"), QString());
    esperado << logPortal(QStringLiteral("- prc_opf_integra_ctos('N')"), QStringLiteral("INI"))
             << QStringLiteral("E: Begin\noxopf.pck_opf_integracao.prc_opf_integra_ctos('N');\nEnd;")
             << logErp(QStringLiteral("Inicio da integração - Limpando tabelas SQL Server"), QString());
    // Eight portal tables, each with its own truncate and in this order; the mixed case of
    // Contrato_Status is compared as written.
    for (const char* t : {"contrato", "contrato_cessao", "contrato_participante", "cliente", "cliente_contato", "banco",
                          "Contrato_Status", "extrato"})
        esperado << QStringLiteral("P: truncate table integ.") + QString::fromLatin1(t);
    EXPECT_EQ(normalizadas(cap), esperado);
}

// The portal procedure is sent as a plain exec with no schema, unlike the ERP ones, and framed by
// the usual start and end logs with count 0.
TEST_F(TextosTest, PortalProcedureSemEsquema) {
    auto* f = janela();
    CapturaInstrucoes cap;
    f->Execucao().ExecutaEtapa(QStringLiteral("Exec_SP_Integracao_Orvex"));
    QStringList esperado = inicio(QStringLiteral("Proc sp_integracao_orvex"), QStringLiteral("sp_integracao_orvex"), 0);
    esperado << QStringLiteral("P: exec sp_integracao_orvex") << fim(QStringLiteral("Proc sp_integracao_orvex"), QStringLiteral("sp_integracao_orvex"), 0);
    EXPECT_EQ(normalizadas(cap), esperado);
    EXPECT_TRUE(f->LbExecPrcSqlOK->Visible());
}

// ---------------------------------------------------------------- encodings

struct CasoCodificacao {
    const char* nome;
    // An empty string, not null, marks the cases with no procedure, since the test checks its
    // first character.
    const char* procedimento;  // fills the staging table ("" when the source is written directly)
    const char* preparo;       // SQL on erp.db (or portal.db for the return) leaving one source row
    bool preparoNoPortal;
    const char* etapa;
    // The last captured statement starting with this text is the one inspected.
    const char* prefixo;       // of the statement that carries the row
    const char* coluna;
    // Compared with the value item that valorDaColuna extracts, so it must keep its quoting
    // exactly.
    const char* escrito;       // the value as written in the statement
    const char* consulta;      // reads the stored value
    // First cell of the consulta's result, compared as text.
    const char* guardado;
};

void PrintTo(const CasoCodificacao& c, std::ostream* os) { *os << c.nome; }

class CodificacaoTest : public TextosTest, public ::testing::WithParamInterface<CasoCodificacao> {};

// Generic round trip: fill staging with one row, run one step, check how one column was written in
// the SQL text and what the destination database stored.
TEST_P(CodificacaoTest, ValorEscritoEGuardado) {
    const CasoCodificacao& c = GetParam();
    auto* f = janela();
    // Runs the staging procedure only when one is named; the return cases seed the portal source
    // directly.
    if (*c.procedimento) f->Execucao().ExecutaProcedureOracle(QString::fromLatin1(c.procedimento));
    // preparoNoPortal picks which side the preparation SQL runs on.
    sql(c.preparoNoPortal ? QStringLiteral("portal.db") : QStringLiteral("erp.db"), QString::fromUtf8(c.preparo));
    CapturaInstrucoes cap;
    f->Execucao().ExecutaEtapa(QString::fromLatin1(c.etapa));
    QString insert;
    // With one source row this keeps that row's insert; a later match would replace an earlier
    // one.
    for (const auto& i : cap.instrucoes)
        if (i.sql.startsWith(QLatin1String(c.prefixo))) insert = i.sql;
    // ASSERT, because without the statement the column lookup has nothing to parse.
    ASSERT_FALSE(insert.isEmpty()) << c.nome;
    EXPECT_EQ(valorDaColuna(insert, QString::fromLatin1(c.coluna)), QString::fromUtf8(c.escrito)) << c.nome;
    // The database is picked from the query text: ERP table names carry the opf_ prefix, portal
    // ones do not.
    const bool noErp = QByteArray(c.consulta).contains("opf_");
    EXPECT_EQ(sql(noErp ? QStringLiteral("erp.db") : QStringLiteral("portal.db"), QString::fromUtf8(c.consulta)).value(0).value(0),
              QString::fromUtf8(c.guardado))
        << c.nome;
}

// Deletes every row but the one with the lowest rowid, leaving exactly one source row; the
// string-literal pasting lets it prefix each case's update.
#define UMA_LINHA(t) "delete from " t " where rowid <> (select min(rowid) from " t "); "
const char* const kCtos = "oxopf.pck_opf_integracao.prc_opf_integra_ctos('S')";
const auto kContrato = "InsereIntegContrato";
const auto kRetorno = "InsereContratoRetorno";
// One portal return row that passes the filter, with a value, a date and a null date to check the
// ERP-side encodings.
const char* const kUmRetorno = "delete from contrato_retorno; insert into contrato_retorno(cod_orvex, cod_unidade, vlr_cri, "
                               "dt_envio_assessoria, dt_congelamento) values('1', 'U1', 7.5, '2025-12-31', null)";

// Worked cases: 12.5 is written 1250/100.00 and stored 12.5; 1234567.123456789 is written
// 123456712.3456789/100.00 and stored 1234567.12; a null amount becomes 0/100.00. Portal divisors
// carry .00, ERP ones do not. A null date is null where the step tests it and
// CONVERT(Date,'',103), stored as 1900-01-01, where it does not. A numeric lote goes unquoted, a
// textual one quoted, a null one as ''.
INSTANTIATE_TEST_SUITE_P(
    Casos, CodificacaoTest,
    ::testing::Values(
        CasoCodificacao{"aspas", kCtos, UMA_LINHA("opf_tmp_integra_ctos") "update opf_tmp_integra_ctos set analista = 'O''Brien'",
                        false, kContrato, "INSERT INTO integ.contrato", "analista", "'O''Brien'",
                        "select analista from contrato", "O'Brien"},
        CasoCodificacao{"valor", kCtos, UMA_LINHA("opf_tmp_integra_ctos") "update opf_tmp_integra_ctos set vlr_contrato = 12.5",
                        false, kContrato, "INSERT INTO integ.contrato", "vlr_contrato", "1250/100.00",
                        "select vlr_contrato from contrato", "12.5"},
        CasoCodificacao{"valor nulo", kCtos, UMA_LINHA("opf_tmp_integra_ctos") "update opf_tmp_integra_ctos set vlr_fgts = null",
                        false, kContrato, "INSERT INTO integ.contrato", "vlr_fgts", "0/100.00",
                        "select vlr_fgts from contrato", "0"},
        CasoCodificacao{"mais de duas casas", kCtos,
                        UMA_LINHA("opf_tmp_integra_ctos") "update opf_tmp_integra_ctos set taxa_banco = 8.1234", false,
                        kContrato, "INSERT INTO integ.contrato", "taxa_banco", "812.34/100.00",
                        // decimal(15,2) keeps two decimals
                        "select taxa_banco from contrato", "8.12"},
        CasoCodificacao{"dezesseis digitos", kCtos,
                        UMA_LINHA("opf_tmp_integra_ctos") "update opf_tmp_integra_ctos set vlr_terreno = 1234567.123456789", false,
                        kContrato, "INSERT INTO integ.contrato", "vlr_terreno", "123456712.3456789/100.00",
                        "select vlr_terreno from contrato", "1234567.12"},
        CasoCodificacao{"data nula com teste", kCtos,
                        UMA_LINHA("opf_tmp_integra_ctos") "update opf_tmp_integra_ctos set dt_envio_assessoria = null", false,
                        kContrato, "INSERT INTO integ.contrato", "dt_envio_assessoria", "null",
                        "select ifnull(dt_envio_assessoria, 'NULL') from contrato", "NULL"},
        CasoCodificacao{"data", kCtos,
                        UMA_LINHA("opf_tmp_integra_ctos") "update opf_tmp_integra_ctos set dt_contrato = '2025-12-31'", false,
                        kContrato, "INSERT INTO integ.contrato", "dt_contrato", "CONVERT(Date,'31/12/2025',103)",
                        "select dt_contrato from contrato", "2025-12-31"},
        CasoCodificacao{"lote numerico", kCtos,
                        UMA_LINHA("opf_tmp_integra_ctos") "update opf_tmp_integra_ctos set lote_associativo = '42'", false,
                        kContrato, "INSERT INTO integ.contrato", "lote_associativo", "42",
                        "select lote_associativo from contrato", "42"},
        CasoCodificacao{"lote texto", kCtos,
                        UMA_LINHA("opf_tmp_integra_ctos") "update opf_tmp_integra_ctos set lote_associativo = 'LT-1''; x'", false,
                        kContrato, "INSERT INTO integ.contrato", "lote_associativo", "'LT-1''; x'",
                        "select lote_associativo from contrato", "LT-1'; x"},
        CasoCodificacao{"lote nulo", kCtos,
                        UMA_LINHA("opf_tmp_integra_ctos") "update opf_tmp_integra_ctos set lote_associativo = null", false,
                        kContrato, "INSERT INTO integ.contrato", "lote_associativo", "''",
                        "select ifnull(lote_associativo, 'NULL') from contrato", ""},
        CasoCodificacao{"data nula sem teste", "oxopf.pck_opf_integracao.prc_opf_integra_bloco",
                        UMA_LINHA("opf_tmp_integra_bloco") "update opf_tmp_integra_bloco set dt_lancamento = null", false,
                        "InsereIntegBloco", "INSERT INTO integ.bloco", "dt_lancamento",
                        "CONVERT(Date,'',103)", "select dt_lancamento from bloco", "1900-01-01"},
        CasoCodificacao{"data nula na recarga com teste", "oxopf.pck_opf_integracao.prc_opf_integra_empreendimento",
                        UMA_LINHA("opf_tmp_integra_empreendimento") "update opf_tmp_integra_empreendimento set dt_lancamento = null",
                        false, "InsereIntegEmpreendimento", "INSERT INTO integ.empreend",
                        "dt_lancamento", "null", "select ifnull(dt_lancamento, 'NULL') from empreend", "NULL"},
        CasoCodificacao{"cpf aparado", "oxopf.pck_opf_integracao.prc_opf_integra_participante",
                        UMA_LINHA("opf_tmp_integra_participante") "update opf_tmp_integra_participante set cpf_cliente = '  123.456.789-09 '",
                        false, "InsereIntegContratoParticipante",
                        "INSERT INTO integ.contrato_participante", "cpf_cliente", "'123.456.789-09'",
                        "select cpf_cliente from contrato_participante", "123.456.789-09"},
        CasoCodificacao{"valor ao erp", "", kUmRetorno, true, kRetorno, "insert into oxopf.opf_tmp_integra_ctos_retorno",
                        "flx_re_valorcri", "750/100", "select flx_re_valorcri from opf_tmp_integra_ctos_retorno", "7.5"},
        CasoCodificacao{"data ao erp", "", kUmRetorno, true, kRetorno, "insert into oxopf.opf_tmp_integra_ctos_retorno",
                        "dt_envio_assessoria", "to_date('31/12/2025','DD/MM/YYYY')",
                        "select date(dt_envio_assessoria) from opf_tmp_integra_ctos_retorno", "2025-12-31"},
        CasoCodificacao{"data nula ao erp", "", kUmRetorno, true, kRetorno, "insert into oxopf.opf_tmp_integra_ctos_retorno",
                        "dt_congelamento", "null", "select ifnull(dt_congelamento, 'NULL') from opf_tmp_integra_ctos_retorno",
                        "NULL"}),
    [](const ::testing::TestParamInfo<CasoCodificacao>& i) {
        // gtest accepts only letters, digits and underscores in test names, so "valor nulo"
        // becomes valor_nulo; the unsigned cast keeps isalnum defined for bytes above 127.
        std::string n = i.param.nome;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

}  // namespace
