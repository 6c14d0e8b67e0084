/*
 * Adds an audit module to the application-server test peer. AtivaAuditoria switches on SQLite
 * providers, attaches an OXADT audit database (given a schema and sample rows when it lacks them)
 * and an in-memory SYS dictionary, registers seven named providers over them, and answers opcodes
 * 204, 205 and 211. For opcode 205, linhasFiltro reads the table/condition filter out of the
 * request, and ocorrenciasDaLinha turns each row into a pivot SELECT of matching occurrence
 * numbers. sqlListaOcorrencias joins those SELECTs, and the result is run or returned as text.
 * Opcode 204 lists one occurrence's field changes, and 211 formats a day-count date; every failure
 * goes through falha.
 */
#include "AuditoriaStandin.h"
#include "MensagensStandins.h"

#include "data/DataPacket.h"
#include "remoting/Exceptions.h"
#include "rtl/DateTimeParts.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace standins {

namespace {

// Marked noreturn so callers can guard with a bare "if (...) falha(...)" and go on as if the check
// passed.
[[noreturn]] void falha(const String& texto) { throw remoting::EROException(texto); }

// Audit tables plus sample rows: two processes, and two occurrences of process 1 with their field
// changes. AtivaAuditoria runs this only when OXADT has no ADT_PROCESSO table, so a file-backed
// OXADT keeps its rows across runs.
const char* const kEsquema = R"(
CREATE TABLE OXADT.ADT_PROCESSO (ADP_IN_CODIGO NUMBER(9) NOT NULL PRIMARY KEY, ADP_ST_DESCRICAO VARCHAR(100),
  ADP_ST_TABELAS TEXT, ADP_CH_STATUS CHAR(1), SIS_IN_CODIGO NUMBER(9), ADP_BL_IMAGEM BLOB, SIS_ST_SISTEMA VARCHAR(28),
  ADP_BO_OBRIGATORIO CHAR(1), ADP_ST_CMPSNAOAUDITADOS TEXT);
CREATE TABLE OXADT.ADT_OCORRENCIA (ADP_IN_CODIGO NUMBER(9) NOT NULL, ADO_IN_OCORRENCIA NUMBER(9) NOT NULL,
  ADO_DT_INCLUSAO DATE, ADO_CH_OPERACAO CHAR(1), USU_IN_CODIGO NUMBER(9), ADO_ST_CLIENTE VARCHAR(200),
  ADO_ST_SERVIDOR VARCHAR(200), GRU_ST_NOME VARCHAR(50), ADO_ST_SISTEMA VARCHAR(200), ADO_ST_USUARIODB VARCHAR(200),
  ADO_ST_USUARIOSO VARCHAR(200), ADO_ST_OBSERVACAO TEXT, PRIMARY KEY (ADP_IN_CODIGO, ADO_IN_OCORRENCIA));
CREATE TABLE OXADT.ADT_OCORRENCIACAMPO (ADP_IN_CODIGO NUMBER(9) NOT NULL, ADO_IN_OCORRENCIA NUMBER(9) NOT NULL,
  OCO_IN_SEQUENCIAL NUMBER(9) NOT NULL, OCO_ST_TABELA VARCHAR(50) NOT NULL, OCO_ST_CAMPO VARCHAR(50) NOT NULL,
  OCO_ST_CHAVEPRIMARIA VARCHAR(500), OCO_ST_OLD VARCHAR(250), OCO_ST_NEW VARCHAR(250), OCO_ST_COMMENT VARCHAR(50),
  PRIMARY KEY (ADP_IN_CODIGO, ADO_IN_OCORRENCIA, OCO_IN_SEQUENCIAL));
CREATE TABLE OXADT.ADT_PROCESSOFILTROCAMPO (ADP_IN_CODIGO NUMBER(9) NOT NULL, APF_ST_FILTROTABELACAMPO VARCHAR(100) NOT NULL,
  FIELD_COMMENT VARCHAR(250), PRIMARY KEY (ADP_IN_CODIGO, APF_ST_FILTROTABELACAMPO));
CREATE TABLE OXADT.ADT_PROCESSOCAMPO (ADP_IN_CODIGO NUMBER(9) NOT NULL, ADC_ST_TABELA VARCHAR(61) NOT NULL,
  ADC_ST_CAMPO VARCHAR(30) NOT NULL, PRIMARY_KEY CHAR(1), AUDITAR CHAR(1), ADC_CH_FILTRO CHAR(1), FIELD_COMMENT VARCHAR(250),
  PRIMARY KEY (ADP_IN_CODIGO, ADC_ST_TABELA, ADC_ST_CAMPO));

INSERT INTO OXADT.ADT_PROCESSO VALUES (1, 'Cadastro de Pessoas', 'OXGLO.GLO_PESSOA;OXGLO.GLO_CIDADE', 'A', 1, NULL,
  'Global', 'S', NULL);
INSERT INTO OXADT.ADT_PROCESSO VALUES (2, 'Configurações', 'OXGLO.GLO_CONFIG', 'A', 1, NULL, 'Global', 'N', NULL);
INSERT INTO OXADT.ADT_OCORRENCIA VALUES (1, 1, '2026-03-02 09:15:00', 'I', 7, 'ESTACAO-07', 'SRV-ERP', 'ana',
  'Orvex Empresarial', 'OXGLO', 'ana', NULL);
INSERT INTO OXADT.ADT_OCORRENCIA VALUES (1, 2, '2026-03-05 14:40:12', 'U', 8, 'ESTACAO-12', 'SRV-ERP', 'joão',
  'Orvex Empresarial', 'OXGLO', 'joao', 'Correção do nome');
INSERT INTO OXADT.ADT_OCORRENCIACAMPO VALUES (1, 1, 1, 'OXGLO.GLO_PESSOA', 'PES_IN_CODIGO', 'PES_IN_CODIGO=1', NULL, '1', 'Código');
INSERT INTO OXADT.ADT_OCORRENCIACAMPO VALUES (1, 1, 2, 'OXGLO.GLO_PESSOA', 'PES_ST_NOME', 'PES_IN_CODIGO=1', NULL, 'Pessoa 01', 'Nome');
INSERT INTO OXADT.ADT_OCORRENCIACAMPO VALUES (1, 2, 1, 'OXGLO.GLO_PESSOA', 'PES_IN_CODIGO', 'PES_IN_CODIGO=1', '1', '1', 'Código');
INSERT INTO OXADT.ADT_OCORRENCIACAMPO VALUES (1, 2, 2, 'OXGLO.GLO_PESSOA', 'PES_ST_NOME', 'PES_IN_CODIGO=1', 'Pessoa 01', 'Pessoa 001', 'Nome');
INSERT INTO OXADT.ADT_OCORRENCIACAMPO VALUES (1, 2, 3, 'OXGLO.GLO_PESSOA', 'CID_IN_CODIGO', 'PES_IN_CODIGO=1', '2', '2', 'Cidade');
INSERT INTO OXADT.ADT_PROCESSOFILTROCAMPO VALUES (1, 'PES_ST_NOME', 'Nome da pessoa');
INSERT INTO OXADT.ADT_PROCESSOCAMPO VALUES (1, 'OXGLO.GLO_PESSOA', 'PES_IN_CODIGO', 'S', 'S', 'N', 'Código');
INSERT INTO OXADT.ADT_PROCESSOCAMPO VALUES (1, 'OXGLO.GLO_PESSOA', 'PES_ST_NOME', 'N', 'S', 'S', 'Nome');
)";

// One provider: the name it is registered under, its table as OWNER.TABLE (split at the dot on
// registration), and its SQL with named parameters.
struct ProvedorAuditoria {
    const char* Nome;
    const char* Tabela;
    const char* Sql;
};

// The ":P IS NULL OR col = :P" pattern makes each parameter optional: a Null value drops that
// test. Pr_ProcessoCampos_ returns every field when PALLFIELDS is 'S', else only filter fields. In
// Pr_FiltraCamposTabela_, LISTATABELA is a ";" list wrapped in ";" on both sides so only whole
// entries match: "OXGLO.GLO_PESSOA" finds ";OXGLO.GLO_PESSOA;" but not a table whose name merely
// contains it.
const ProvedorAuditoria kProvedores[] = {
    {"Pr_Processos_", "OXADT.ADT_PROCESSO",
     "SELECT * FROM OXADT.ADT_PROCESSO WHERE :ADP_IN_CODIGO IS NULL OR ADP_IN_CODIGO = :ADP_IN_CODIGO "
     "ORDER BY ADP_IN_CODIGO"},
    {"Pr_Ocorrencia_", "OXADT.ADT_OCORRENCIA",
     "SELECT * FROM OXADT.ADT_OCORRENCIA WHERE ADP_IN_CODIGO = :ADP_IN_CODIGO "
     "AND (:ADO_IN_OCORRENCIA IS NULL OR ADO_IN_OCORRENCIA = :ADO_IN_OCORRENCIA) "
     "AND (:ADO_DT_INCLUSAO IS NULL OR date(ADO_DT_INCLUSAO) = date(:ADO_DT_INCLUSAO)) "
     "AND (:ADO_CH_OPERACAO IS NULL OR ADO_CH_OPERACAO = :ADO_CH_OPERACAO) "
     "AND (:USU_IN_CODIGO IS NULL OR USU_IN_CODIGO = :USU_IN_CODIGO) "
     "AND (:GRU_ST_NOME IS NULL OR GRU_ST_NOME = :GRU_ST_NOME) "
     "AND (:ADO_ST_CLIENTE IS NULL OR ADO_ST_CLIENTE = :ADO_ST_CLIENTE) "
     "AND (:ADO_ST_SERVIDOR IS NULL OR ADO_ST_SERVIDOR = :ADO_ST_SERVIDOR) "
     "AND (:ADO_ST_SISTEMA IS NULL OR ADO_ST_SISTEMA = :ADO_ST_SISTEMA) ORDER BY ADO_IN_OCORRENCIA"},
    {"Pr_CamposFiltro_", "OXADT.ADT_PROCESSOFILTROCAMPO",
     "SELECT * FROM OXADT.ADT_PROCESSOFILTROCAMPO WHERE ADP_IN_CODIGO = :ADP_IN_CODIGO ORDER BY APF_ST_FILTROTABELACAMPO"},
    {"Pr_ProcessoCampos_", "OXADT.ADT_PROCESSOCAMPO",
     "SELECT * FROM OXADT.ADT_PROCESSOCAMPO WHERE ADP_IN_CODIGO = :ADP_IN_CODIGO "
     "AND (:PALLFIELDS = 'S' OR ADC_CH_FILTRO = 'S') ORDER BY ADC_ST_TABELA, ADC_ST_CAMPO"},
    {"Pr_ListaCamposFiltro_", "OXADT.ADT_PROCESSOCAMPO",
     "SELECT * FROM OXADT.ADT_PROCESSOCAMPO WHERE AUDITAR = 'S' AND ADC_CH_FILTRO = 'S' "
     "ORDER BY ADP_IN_CODIGO, ADC_ST_TABELA, ADC_ST_CAMPO"},
    {"Pr_TabelaOracle_", "SYS.ALL_TABLES", "SELECT * FROM SYS.ALL_TABLES ORDER BY OWNER, TABLE_NAME"},
    {"Pr_FiltraCamposTabela_", "SYS.ALL_TAB_COLUMNS",
     "SELECT * FROM SYS.ALL_TAB_COLUMNS WHERE instr(';' || :LISTATABELA || ';', ';' || OWNER || '.' || TABLE_NAME || ';') > 0 "
     "ORDER BY OWNER, TABLE_NAME, COLUMN_ID"},
};

// A single unquoted SQL identifier: a letter or "_" first, then letters, digits, "_", "$" or "#".
// Built once and shared.
const QRegularExpression& identificador() {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    return re;
}

// Doubles each single quote and wraps the text in quotes, so "O'X" becomes 'O''X'.
String literal(const String& s) { return QLatin1Char('\'') + String(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// The parts of a condition, split at ";" outside quoted texts.
QStringList partes(const String& condicao) {
    QStringList out;
    String atual;
    bool aspas = false;
    // A doubled quote inside a text toggles twice and leaves the state unchanged. For "A_NEW =
    // 'x;y'; B_NEW = 2" the parts are "A_NEW = 'x;y'" and " B_NEW = 2".
    for (const QChar c : condicao) {
        if (c == QLatin1Char('\'')) aspas = !aspas;
        if (c == QLatin1Char(';') && !aspas) {
            out << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    // An odd number of quotes leaves a text unclosed, which is refused rather than split wrongly.
    if (aspas) falha(mensagens::Texto(mensagens::kFiltroTextoSemFim).arg(condicao));
    out << atual;
    return out;
}

// The occurrences of one filter row, as a SELECT of their numbers.
String ocorrenciasDaLinha(int processo, const String& tabela, const String& condicao) {
    // The table must be exactly OWNER.NAME with both halves valid identifiers, since it is later
    // placed into the SQL as a quoted literal.
    const QStringList t = tabela.split(QLatin1Char('.'));
    if (t.size() != 2 || !identificador().match(t[0]).hasMatch() || !identificador().match(t[1]).hasMatch())
        falha(mensagens::Texto(mensagens::kFiltroTabelaInvalida).arg(tabela));
    // Each part must open with a comparison on FIELD_NEW, optionally after "(". The capture is the
    // field without the "_NEW", so "(PES_ST_NOME_NEW = 'x')" yields PES_ST_NOME.
    static const QRegularExpression campo(QStringLiteral("^\\s*\\(?\\s*([A-Za-z_][A-Za-z0-9_$#]*)_NEW\\s*="));
    QStringList colunas, condicoes;
    for (const String& p : partes(condicao)) {
        if (p.trimmed().isEmpty()) continue;
        const auto m = campo.match(p);
        if (!m.hasMatch()) falha(mensagens::Texto(mensagens::kFiltroCondicaoInvalida).arg(p));
        const String f = m.captured(1).toUpper();
        // Pivots the field-change rows so each occurrence becomes one row with FIELD_NEW and
        // FIELD_OLD columns. Only fields that open some part get columns, so a condition naming
        // any other field's column fails when the SQL runs.
        colunas << QStringLiteral("MAX(CASE WHEN OCO_ST_CAMPO = '%1' THEN OCO_ST_NEW END) AS %1_NEW, "
                                  "MAX(CASE WHEN OCO_ST_CAMPO = '%1' THEN OCO_ST_OLD END) AS %1_OLD")
                       .arg(f);
        // Each part is parenthesised before the parts are joined with AND, so an OR inside one
        // part cannot spread to the others.
        condicoes << QLatin1Char('(') + p + QLatin1Char(')');
    }
    // A condition with only blank parts is refused, because it would give a WHERE with nothing
    // after it.
    if (condicoes.isEmpty()) falha(mensagens::Texto(mensagens::kFiltroCondicaoVazia).arg(tabela));
    // Table names are compared in upper case on both sides, so the stored OCO_ST_TABELA may be in
    // any case.
    return QStringLiteral("SELECT ADO_IN_OCORRENCIA FROM (SELECT ADO_IN_OCORRENCIA, %1 FROM OXADT.ADT_OCORRENCIACAMPO "
                          "WHERE ADP_IN_CODIGO = %2 AND upper(OCO_ST_TABELA) = %3 GROUP BY ADO_IN_OCORRENCIA) WHERE %4")
        .arg(colunas.join(QStringLiteral(", ")))
        .arg(processo)
        .arg(literal(tabela.toUpper()), condicoes.join(QStringLiteral(" AND ")));
}

// The record filter from a request whose element at posicao is either the
// array itself or the flattening header "ArrayMultiDimensional;n;lo1,hi1;lo2,hi2"
// with the cells after the request's first n elements.
std::vector<std::pair<String, String>> linhasFiltro(const Variant& pedido, int posicao) {
    std::vector<std::pair<String, String>> linhas;
    const int lo = pedido.LowBound();
    // A request too short to reach posicao, or a Null or empty element there, gives an empty
    // filter.
    if (pedido.Count() <= posicao) return linhas;
    const Variant& f = pedido[lo + posicao];
    if (f.IsEmptyOrNull()) return linhas;
    // Two-dimensional array form: each row gives its first two columns as table and condition, and
    // any further columns are ignored.
    if (f.IsArray() && f.DimCount() == 2) {
        for (int i = f.LowBound(1); i <= f.HighBound(1); ++i)
            linhas.emplace_back(rtl::VarToStr(f.At({i, f.LowBound(2)})), rtl::VarToStr(f.At({i, f.LowBound(2) + 1})));
        return linhas;
    }
    // Any other value must be the four-part header; a plain scalar fails here.
    const String cab = rtl::VarToStr(f);
    const QStringList p = cab.split(QLatin1Char(';'));
    if (p.size() != 4 || p[0] != QLatin1String("ArrayMultiDimensional")) falha(mensagens::Texto(mensagens::kFiltroRegistrosInvalido));
    const int n = p[1].toInt();
    const int lo1 = p[2].section(QLatin1Char(','), 0, 0).toInt(), hi1 = p[2].section(QLatin1Char(','), 1).toInt();
    const int lo2 = p[3].section(QLatin1Char(','), 0, 0).toInt(), hi2 = p[3].section(QLatin1Char(','), 1).toInt();
    const int largura = hi2 - lo2 + 1;
    // Each row needs at least two cells, there must be at least one row, and the request must hold
    // all the flattened cells after its first n elements.
    if (largura < 2 || hi1 < lo1 || pedido.Count() < n + (hi1 - lo1 + 1) * largura)
        falha(mensagens::Texto(mensagens::kFiltroRegistrosInvalido));
    for (int i = 0; i <= hi1 - lo1; ++i) {
        // Cells are laid out row by row. With header "ArrayMultiDimensional;4;0,1;0,1", largura is
        // 2, so row 0 is at lo+4 and lo+5 and row 1 is at lo+6 and lo+7.
        const int k = lo + n + i * largura;
        linhas.emplace_back(rtl::VarToStr(pedido[k]), rtl::VarToStr(pedido[k + 1]));
    }
    return linhas;
}

// Selects the process's occurrences matched by any filter row. Rows are joined with UNION, so an
// occurrence qualifies if it meets any one row. The result is ordered newest first.
String sqlListaOcorrencias(int processo, const std::vector<std::pair<String, String>>& filtro) {
    QStringList selecoes;
    for (const auto& [tabela, condicao] : filtro) {
        // Rows with a blank table or condition are skipped rather than refused.
        if (tabela.trimmed().isEmpty() || condicao.trimmed().isEmpty()) continue;
        selecoes << ocorrenciasDaLinha(processo, tabela.trimmed(), condicao);
    }
    // With no usable rows, "SELECT NULL WHERE 0" yields nothing, so the IN list matches no
    // occurrence and the result is empty.
    const String numeros = selecoes.isEmpty() ? QStringLiteral("SELECT NULL WHERE 0") : selecoes.join(QStringLiteral(" UNION "));
    // Built by concatenation: the printf and strftime formats hold "%" marks.
    return QStringLiteral(
               "SELECT O.ADP_IN_CODIGO, O.ADO_IN_OCORRENCIA, O.ADO_DT_INCLUSAO, O.ADO_CH_OPERACAO, O.USU_IN_CODIGO, "
               "O.ADO_ST_CLIENTE, O.ADO_ST_SERVIDOR, O.GRU_ST_NOME, "
               "CAST(coalesce(O.ADO_ST_CLIENTE, '') || ' / ' || coalesce(O.ADO_ST_SISTEMA, '') AS VARCHAR(250)) AS MAQUINA_SISTEMA, "
               "O.ADO_ST_SISTEMA, O.ADO_ST_USUARIODB, O.ADO_ST_USUARIOSO, "
               "CAST(printf('%06d - %s', O.ADO_IN_OCORRENCIA, strftime('%d/%m/%Y %H:%M:%S', O.ADO_DT_INCLUSAO)) AS VARCHAR(50)) "
               "AS OCO_DATA, O.ADO_ST_OBSERVACAO FROM OXADT.ADT_OCORRENCIA O WHERE O.ADP_IN_CODIGO = ") +
           QString::number(processo) + QStringLiteral(" AND O.ADO_IN_OCORRENCIA IN (") + numeros +
           QStringLiteral(") ORDER BY O.ADO_DT_INCLUSAO DESC, O.ADO_IN_OCORRENCIA DESC");
}

Variant dadosOcorrencia(ProvedoresStandin& p, int processo, int ocorrencia) {
    const Variant pacote = p.Pacote(
        QStringLiteral("SELECT C.OCO_ST_TABELA, C.OCO_ST_CAMPO, C.OCO_ST_CHAVEPRIMARIA, O.ADO_CH_OPERACAO AS OCO_ST_OPERACAO, "
                       "C.OCO_ST_OLD, C.OCO_ST_NEW, C.OCO_IN_SEQUENCIAL, coalesce(C.OCO_ST_COMMENT, C.OCO_ST_CAMPO) AS OCO_ST_COMMENT "
                       "FROM OXADT.ADT_OCORRENCIACAMPO C JOIN OXADT.ADT_OCORRENCIA O ON O.ADP_IN_CODIGO = C.ADP_IN_CODIGO "
                       "AND O.ADO_IN_OCORRENCIA = C.ADO_IN_OCORRENCIA WHERE C.ADP_IN_CODIGO = %1 AND C.ADO_IN_OCORRENCIA = %2 "
                       "ORDER BY C.OCO_IN_SEQUENCIAL")
            .arg(processo)
            .arg(ocorrencia));
    // Counts the occurrences of the same process sharing this occurrence's day. A is the
    // occurrence itself, so the flag is set when more than 100 share that day, and an unknown
    // occurrence gives false.
    const bool corte =
        p.Consulta(QStringLiteral("SELECT COUNT(*) > 100 FROM OXADT.ADT_OCORRENCIA A JOIN OXADT.ADT_OCORRENCIA B "
                                  "ON B.ADP_IN_CODIGO = A.ADP_IN_CODIGO AND date(B.ADO_DT_INCLUSAO) = date(A.ADO_DT_INCLUSAO) "
                                  "WHERE A.ADP_IN_CODIGO = %1 AND A.ADO_IN_OCORRENCIA = %2")
                       .arg(processo)
                       .arg(ocorrencia))
            .AsInteger() != 0;
    // The flag is appended as a last field, and each row gets one matching value, so the field and
    // value counts stay equal.
    data::TDataPacket pk = data::TDataPacket::FromVariant(pacote);
    data::TPacketField f;
    f.Name = QStringLiteral("OCO_BL_MAISCEMREG");
    f.DataType = data::ftBoolean;
    pk.Fields.push_back(f);
    for (data::TPacketRow& r : pk.Rows) r.Values.push_back(Variant(corte));
    return pk.ToVariant();
}

// Turns a day-count date (whole days from 1899-12-30 plus a time of day) into server-style text.
// SplitDateTime gives the days and the milliseconds into the day, which are added to that base
// date and to midnight.
String textoServidor(double d) {
    int64_t dias = 0, ms = 0;
    rtl::SplitDateTime(d, dias, ms);
    const QDateTime dt(QDate(1899, 12, 30).addDays(dias), QTime(0, 0).addMSecs(static_cast<int>(ms)));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// SYS.ALL_TABLES and SYS.ALL_TAB_COLUMNS over the attached ERP schemas.
void preencheDicionario(ProvedoresStandin& p) {
    // SYS was just attached in memory, so these tables start empty on each activation.
    p.Executa(QStringLiteral("CREATE TABLE SYS.ALL_TABLES (OWNER VARCHAR(30) NOT NULL, TABLE_NAME VARCHAR(30) NOT NULL, "
                             "PRIMARY KEY (OWNER, TABLE_NAME));"
                             "CREATE TABLE SYS.ALL_TAB_COLUMNS (OWNER VARCHAR(30) NOT NULL, TABLE_NAME VARCHAR(30) NOT NULL, "
                             "COLUMN_NAME VARCHAR(30) NOT NULL, DATA_TYPE VARCHAR(106), COLUMN_ID NUMBER(9));"));
    for (const char* esquema : {"OXGLO", "OXADT"}) {
        const String e = QString::fromLatin1(esquema);
        // Dictionary names are upper-cased to match the upper-case names the providers and filters
        // use.
        p.Executa(QStringLiteral("INSERT INTO SYS.ALL_TABLES SELECT '%1', upper(name) FROM %1.sqlite_master WHERE type = 'table'").arg(e));
        // COLUMN_ID is cid + 1, so columns count from 1 in table order.
        p.Executa(QStringLiteral("INSERT INTO SYS.ALL_TAB_COLUMNS SELECT '%1', upper(m.name), upper(c.name), c.type, c.cid + 1 "
                                 "FROM %1.sqlite_master m, pragma_table_info(m.name, '%1') c WHERE m.type = 'table'")
                      .arg(e));
    }
}

}  // namespace

void AtivaAuditoria(AppServerStandin& app, const String& arquivo) {
    ProvedoresStandin& p = app.AtivaProvedores(arquivo);
    // With no file name OXADT lives in memory; otherwise it is a separate file named after the
    // providers' file with ".oxadt" appended.
    const String oxadt = arquivo.isEmpty() ? QStringLiteral(":memory:") : arquivo + QStringLiteral(".oxadt");
    p.Executa(QStringLiteral("ATTACH DATABASE %1 AS OXADT").arg(literal(oxadt)));
    p.Executa(QStringLiteral("ATTACH DATABASE ':memory:' AS SYS"));
    // The schema and sample rows go in as one transaction, and only when the database lacks them.
    if (p.Consulta(QStringLiteral("SELECT COUNT(*) FROM OXADT.sqlite_master WHERE name = 'ADT_PROCESSO'")).AsInteger() == 0) {
        p.Executa(QStringLiteral("BEGIN"));
        p.Executa(QString::fromUtf8(kEsquema));
        p.Executa(QStringLiteral("COMMIT"));
    }
    // The dictionary is filled after the schema exists, so the OXADT tables appear in it.
    preencheDicionario(p);
    for (const ProvedorAuditoria& pr : kProvedores) {
        const String tabela = QString::fromLatin1(pr.Tabela);
        p.AdicionaProvedor(QString::fromLatin1(pr.Nome), tabela.section(QLatin1Char('.'), 0, 0),
                           tabela.section(QLatin1Char('.'), 1), QString::fromLatin1(pr.Sql));
    }
    // The answers below are stored in app and outlive this call, so they capture a pointer to the
    // providers object instead of the local reference.
    ProvedoresStandin* prov = &p;
    // Request [204, process, occurrence]: the occurrence's field changes as a data packet.
    app.SetResposta(204, [prov](const Variant& pedido) {
        const int lo = pedido.LowBound();
        if (pedido.Count() < 3) falha(mensagens::Texto(mensagens::kOpcodeSemArgumento).arg(204).arg(mensagens::Texto(mensagens::kProcessoOcorrencia)));
        return dadosOcorrencia(*prov, pedido[lo + 1].AsInteger(), pedido[lo + 2].AsInteger());
    });
    // Request [205, process, filter, flag]. The filter is read from element 2 by linhasFiltro.
    app.SetResposta(205, [prov](const Variant& pedido) {
        const int lo = pedido.LowBound();
        if (pedido.Count() < 3) falha(mensagens::Texto(mensagens::kOpcodeSemArgumento).arg(205).arg(mensagens::Texto(mensagens::kProcessoFiltro)));
        const int processo = pedido[lo + 1].AsInteger();
        const String sql = sqlListaOcorrencias(processo, linhasFiltro(pedido, 2));
        // The flattened cells follow the request's own elements: its flag is
        // the fourth element only when the header says there were four.
        bool comoSQL = false;
        const String cab = rtl::VarToStr(pedido[lo + 2]);
        const int n = cab.startsWith(QLatin1String("ArrayMultiDimensional;")) ? cab.section(QLatin1Char(';'), 1, 1).toInt()
                                                                              : pedido.Count();
        if (n >= 4) comoSQL = pedido[lo + 3].AsBoolean();
        // With the flag set, the SQL text itself is returned rather than a data packet of its
        // rows.
        if (comoSQL) return Variant(sql);
        return prov->Pacote(sql);
    });
    // Request [211, date]: element 1 is read as a day-count double and returned as text.
    app.SetResposta(211, [](const Variant& pedido) {
        if (pedido.Count() < 2) falha(mensagens::Texto(mensagens::kOpcodeSemArgumento).arg(211).arg(mensagens::Texto(mensagens::kUmaData)));
        return Variant(textoServidor(pedido[pedido.LowBound() + 1].AsDouble()));
    });
}

}  // namespace standins
