// The emulated databases: schema, procedure bodies, sample data and .udl files.
#include "db/GeradorBases.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// A connection that sees the two files the way the engine does: ERP as oxopf, portal as integ.
class Conexao {
 public:
  // One in-memory database with the two generated files attached under the schema names the
  // scripts use, so queries name tables as oxopf.x or integ.x.
  explicit Conexao(const QString& pasta) {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    executar("ATTACH '" + QDir(pasta).filePath("erp.db").toStdString() + "' AS oxopf");
    executar("ATTACH '" + QDir(pasta).filePath("portal.db").toStdString() + "' AS integ");
    // The engine gives the bodies its clock as ox_now(); here it is the system's.
    sqlite3_create_function(db_, "ox_now", 0, SQLITE_UTF8, nullptr, [](sqlite3_context* ctx, int, sqlite3_value**) {
      // SQLITE_TRANSIENT makes SQLite copy the text. This is needed because the QByteArray is a
      // temporary that is gone when this statement ends.
      sqlite3_result_text(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8().constData(), -1,
                          SQLITE_TRANSIENT);
    }, nullptr, nullptr);
  }
  ~Conexao() { sqlite3_close(db_); }

  // Runs every statement of sql, binding named parameters; throws on the first error.
  void executar(const std::string& sql, const std::map<std::string, std::string>& params = {}) {
    // prepare_v2 sets resto to the text after the statement it just compiled, so the loop walks a
    // script one statement at a time.
    const char* resto = sql.c_str();
    while (*resto) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db_, resto, -1, &st, &resto) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
      // Text with no statement in it, such as trailing whitespace or a comment, compiles to no
      // statement while still moving resto on.
      if (!st) continue;
      // Only parameters the statement names as :name are bound. The others are skipped, since
      // their index is 0, so one map serves every statement of a body.
      for (const auto& [nome, valor] : params)
        if (int i = sqlite3_bind_parameter_index(st, (":" + nome).c_str()))
          sqlite3_bind_text(st, i, valor.c_str(), -1, SQLITE_TRANSIENT);
      int rc;
      // Result rows are read and thrown away; a statement must run to SQLITE_DONE.
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
      sqlite3_finalize(st);
      // Any other end code throws with the connection's message, and the statements after it are
      // not run.
      if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }
  }

  // All values of a query as one text, NULL shown as <null>; rows on separate lines.
  std::string texto(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_) + (": " + sql));
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* v = sqlite3_column_text(st, c);
        // A NULL column shows as <null>, so it differs from empty text, which shows as nothing
        // between the separators.
        out += (c ? "|" : "") + (v ? std::string(reinterpret_cast<const char*>(v)) : "<null>");
      }
      out += "\n";
    }
    sqlite3_finalize(st);
    // The last newline is dropped so the text compares with lines joined by newlines; no rows
    // gives an empty string.
    if (!out.empty()) out.pop_back();
    return out;
  }
  // Meant for one-value queries: std::stoll reads the leading number and throws on empty text.
  long long numero(const std::string& sql) { return std::stoll(texto(sql)); }

  void chamar(const QString& banco, const QString& procedimento, const std::map<std::string, std::string>& params = {}) {
    // The body is read from the ox_procedimento table of the given schema, matched on its name.
    const std::string corpo =
        texto("SELECT corpo FROM " + banco.toStdString() + ".ox_procedimento WHERE nome = '" +
              procedimento.toStdString() + "'");
    // In a void function ASSERT_FALSE returns at once, so an unknown procedure runs nothing.
    ASSERT_FALSE(corpo.empty()) << procedimento.toStdString();
    // The body runs under a savepoint. On failure its partial changes are rolled back and the
    // savepoint released before the error goes on to the test.
    executar("SAVEPOINT proc");
    try {
      executar(corpo, params);
    } catch (...) {
      executar("ROLLBACK TO proc; RELEASE proc");
      throw;
    }
    executar("RELEASE proc");
  }

 private:
  sqlite3* db_ = nullptr;
};

// Each test gets fresh files: the procedures change them.
class BasesEmuladas : public ::testing::Test {
 protected:
  // Every test gets new files in its own temporary folder, since the procedures write to them.
  // With {120, 7} the ERP holds 120 contracts, as one test checks; the second value changes the
  // data, as the seed test shows.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    dbgen::gerarBases(dir_.path(), {120, 7});
  }
  // The folder holding erp.db, portal.db and the .udl files.
  QString pasta() const { return dir_.path(); }
  QTemporaryDir dir_;
};

// What a real server's script declares, read here on its own from the scripts in
// db/oracle and db/sqlserver: each table's columns as "name|type|not null|default|key|reference",
// the indexes as "table(columns)", the views and each sequence's first value.
struct Declarado {
  // Maps each table name, in lower case, to its column lines in declared order, each line in the
  // same six fields the schema query builds.
  QMap<QString, QStringList> tabelas;
  // Maps each index name to "table(columns)", all in lower case and without spaces.
  QMap<QString, QString> indices;
  QStringList visoes;
  // Maps each sequence name to its START WITH value, or 1 when none is given.
  QMap<QString, qint64> sequencias;
  // Set when any parsed column is an IDENTITY column.
  bool identidade = false;
};

// PASTA_DB is a string-literal macro naming the db folder. A file that does not open fails the
// check and yields empty text.
QString lerScript(const QString& relativo) {
  QFile f(QStringLiteral(PASTA_DB "/") + relativo);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relativo.toStdString();
  QString texto;
  for (const QString& linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
    texto += linha.left(linha.indexOf(QStringLiteral("--")) < 0 ? linha.size() : linha.indexOf(QStringLiteral("--"))) + '\n';
  return texto;
}

void lerDeclaracoes(const QString& relativo, Declarado& d) {
  const QString texto = lerScript(relativo);
  const auto opcoes = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
  // The body runs up to the first ")" that starts a line and is followed by ";", so a table's
  // closing parenthesis must be on its own line. A schema prefix and square brackets around the
  // name are allowed.
  static const QRegularExpression tabela(QStringLiteral(R"(CREATE\s+TABLE\s+(?:\w+\.)?\[?(\w+)\]?\s*\((.*?)\n\)\s*;)"), opcoes);
  // Matches the name, then the type up to the first column keyword; the rest of the line, from
  // that keyword on, is group 3.
  static const QRegularExpression coluna(
      QStringLiteral(R"(^(\w+)\s+(.+?)(\s+(?:PRIMARY\s+KEY|NOT\s+NULL|DEFAULT|REFERENCES|IDENTITY)\b.*)?$)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression chaveComposta(QStringLiteral(R"(^PRIMARY\s+KEY\s*\(([^)]*)\))"), QRegularExpression::CaseInsensitiveOption);
  // A default is either a quoted string or a run of characters up to whitespace or a comma.
  static const QRegularExpression padrao(QStringLiteral(R"(DEFAULT\s+('[^']*'|[^\s,]+))"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression referencia(QStringLiteral(R"(REFERENCES\s+(?:\w+\.)?(\w+)\s*\((\w+)\))"), QRegularExpression::CaseInsensitiveOption);
  // Lengths count characters in the engine: VARCHAR2(n CHAR) is VARCHAR2(n).
  static const QRegularExpression semantica(QStringLiteral(R"(\((\d+)\s+(?:CHAR|BYTE)\))"), QRegularExpression::CaseInsensitiveOption);
  for (auto it = tabela.globalMatch(texto); it.hasNext();) {
    const auto t = it.next();
    QList<QStringList> colunas;
    QStringList chave;
    // Each column must stand on its own line.
    for (QString linha : t.captured(2).split(QLatin1Char('\n'))) {
      linha = linha.trimmed();
      if (linha.endsWith(QLatin1Char(','))) linha.chop(1);
      if (linha.isEmpty()) continue;
      // A table-level PRIMARY KEY line gives the key's columns in order; they are matched to
      // columns after all lines are read.
      if (const auto k = chaveComposta.match(linha); k.hasMatch()) {
        for (const QString& n : k.captured(1).split(QLatin1Char(','))) chave << n.trimmed().toLower();
        continue;
      }
      const auto c = coluna.match(linha);
      // Any other line must parse as a column, or the check fails and names it.
      EXPECT_TRUE(c.hasMatch()) << linha.toStdString();
      const QString resto = c.captured(3).toUpper();
      QString tipo = c.captured(2);
      // Example: VARCHAR2(20 CHAR) becomes VARCHAR2(20), since the engine counts characters either
      // way.
      tipo.replace(semantica, QStringLiteral("(\\1)"));
      // SQL Server's counter: the engine's own, an INTEGER PRIMARY KEY.
      if (resto.contains(QStringLiteral("IDENTITY"))) {
        tipo = QStringLiteral("INTEGER");
        d.identidade = true;
      }
      const auto p = padrao.match(c.captured(3));
      const auto r = referencia.match(c.captured(3));
      // The six fields are: name; type; 1 or 0 for NOT NULL; the default as written; 1 or 0 for an
      // inline PRIMARY KEY; and the referenced table.column.
      colunas << QStringList{c.captured(1).toLower(), tipo, resto.contains(QStringLiteral("NOT NULL")) ? "1" : "0",
                             p.hasMatch() ? p.captured(1) : QString(), resto.contains(QStringLiteral("PRIMARY KEY")) ? "1" : "0",
                             r.hasMatch() ? (r.captured(1) + '.' + r.captured(2)).toLower() : QString()};
    }
    QStringList linhas;
    for (QStringList& c : colunas) {
      if (chave.contains(c[0])) c[4] = QString::number(chave.indexOf(c[0]) + 1);
      linhas << c.join(QLatin1Char('|'));
    }
    d.tabelas.insert(t.captured(1).toLower(), linhas);
  }
  static const QRegularExpression indice(QStringLiteral(R"(CREATE\s+INDEX\s+(\w+)\s+ON\s+(?:\w+\.)?\[?(\w+)\]?\s*\(([^)]*)\))"), opcoes);
  for (auto it = indice.globalMatch(texto); it.hasNext();) {
    const auto m = it.next();
    // Example: ON T (A, B) is kept as t(a,b).
    d.indices.insert(m.captured(1).toLower(), (m.captured(2) + '(' + m.captured(3).remove(QLatin1Char(' ')) + ')').toLower());
  }
  static const QRegularExpression visao(QStringLiteral(R"(CREATE\s+VIEW\s+(?:\w+\.)?(\w+))"), opcoes);
  for (auto it = visao.globalMatch(texto); it.hasNext();) d.visoes << it.next().captured(1).toLower();
  static const QRegularExpression sequencia(QStringLiteral(R"(CREATE\s+SEQUENCE\s+(?:\w+\.)?(\w+)([^;]*);)"), opcoes);
  static const QRegularExpression inicio(QStringLiteral(R"(START\s+WITH\s+(-?\d+))"), QRegularExpression::CaseInsensitiveOption);
  for (auto it = sequencia.globalMatch(texto); it.hasNext();) {
    const auto m = it.next();
    const auto i = inicio.match(m.captured(2));
    // With no START WITH, the sequence is taken to start at 1.
    d.sequencias.insert(m.captured(1).toLower(), i.hasMatch() ? i.captured(1).toLongLong() : 1);
  }
}

// Joins the lines the way texto returns rows, so both sides compare as one string.
std::string linhas(const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); }

// One attached schema and the scripts that declare it.
struct Banco {
  const char* esquema;
  QStringList scripts;   // the real server's, in the order they run
  const char* emulado;   // what the emulated file adds to them, or nullptr
};

TEST_F(BasesEmuladas, EsquemaEODosScriptsDosServidores) {
  Conexao c(pasta());
  for (const Banco& b : {Banco{"oxopf", {"oracle/01_tabelas.sql", "oracle/02_sequencia.sql"}, "emulated/erp.sql"},
                         Banco{"integ", {"sqlserver/01_tabelas.sql"}, nullptr}}) {
    SCOPED_TRACE(b.esquema);
    const std::string e = b.esquema;
    Declarado d;
    for (const QString& s : b.scripts) lerDeclaracoes(s, d);
    // Requiring more than 10 tables guards against patterns that match nothing, which would make
    // every later check pass on empty lists.
    ASSERT_GT(d.tabelas.size(), 10);
    Declarado emulado;
    if (b.emulado) lerDeclaracoes(QString::fromLatin1(b.emulado), emulado);
    // The emulated file may only add indexes to what the server scripts declare.
    EXPECT_TRUE(emulado.tabelas.isEmpty()) << "the emulated file adds no tables of the server's";

    for (auto t = d.tabelas.begin(); t != d.tabelas.end(); ++t) {
      SCOPED_TRACE(t.key().toStdString());
      const std::string no = "pragma_table_info('" + t.key().toStdString() + "', '" + e + "')";
      // Builds the same six fields as lerDeclaracoes, in column order. notnull is quoted because
      // it is a keyword, and an absent default or reference becomes empty text.
      const std::string sql =
          "SELECT lower(c.name) || '|' || c.type || '|' || c.\"notnull\" || '|' || coalesce(c.dflt_value, '') || '|' || c.pk || '|' || "
          "coalesce((SELECT lower(f.\"table\" || '.' || f.\"to\") FROM pragma_foreign_key_list('" + t.key().toStdString() + "', '" + e +
          "') f WHERE f.\"from\" = c.name), '') FROM " + no + " c ORDER BY c.cid";
      EXPECT_EQ(c.texto(sql), linhas(t.value()));
    }
    // Besides the declared tables, the file must hold ox_procedimento, plus ox_sequencia when
    // sequences are declared and sqlite_sequence, which SQLite makes for AUTOINCREMENT tables,
    // when an identity column is; nothing else.
    QStringList tabelas = d.tabelas.keys();
    tabelas << "ox_procedimento";
    if (!d.sequencias.isEmpty()) tabelas << "ox_sequencia";
    if (d.identidade) tabelas << "sqlite_sequence";
    tabelas.sort();
    EXPECT_EQ(c.texto("SELECT lower(name) FROM " + e + ".sqlite_master WHERE type = 'table' ORDER BY 1"), linhas(tabelas));
    EXPECT_EQ(c.texto("SELECT lower(name) FROM " + e + ".sqlite_master WHERE type = 'view' ORDER BY 1"), linhas(d.visoes));

    QMap<QString, QString> indices = d.indices;
    // Indexes from the emulated file join the server's; a name found in both takes the emulated
    // definition.
    indices.insert(emulado.indices);
    QStringList esperados, obtidos;
    for (auto i = indices.begin(); i != indices.end(); ++i) esperados << i.key() + ' ' + i.value();
    // SQLite's own sqlite_autoindex entries, made for key and unique constraints, are left out.
    // Each other index is rebuilt as "name table(columns)", with its columns in key order.
    for (const QString& nome : QString::fromStdString(c.texto("SELECT lower(name) FROM " + e + ".sqlite_master WHERE type = 'index' "
                                                             "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY 1"))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      obtidos << nome + ' ' +
                     QString::fromStdString(c.texto("SELECT lower(tbl_name) FROM " + e + ".sqlite_master WHERE name = '" +
                                                    nome.toStdString() + "'") +
                                            "(" +
                                            c.texto("SELECT group_concat(lower(name), ',') FROM (SELECT name FROM pragma_index_info('" +
                                                    nome.toStdString() + "', '" + e + "') ORDER BY seqno)") +
                                            ")");
    EXPECT_EQ(linhas(obtidos), linhas(esperados));

    QStringList sequencias;
    // The stored value is one less than the start: a sequence starting with 1000 is expected as
    // 999, the last value given out.
    for (auto s = d.sequencias.begin(); s != d.sequencias.end(); ++s) sequencias << s.key() + '|' + QString::number(s.value() - 1);
    if (!sequencias.isEmpty()) {
      EXPECT_EQ(c.texto("SELECT lower(nome) || '|' || valor FROM " + e + ".ox_sequencia ORDER BY 1"), linhas(sequencias));
    }
    // The procedure table's columns and their order are fixed, and chamar reads corpo by name.
    EXPECT_EQ(c.texto("SELECT group_concat(name, ' ') FROM pragma_table_info('ox_procedimento', '" + e + "')"), "nome parametros corpo");
  }
}

struct Chamada { const char* procedimento; const char* staging; };
// Each package procedure paired with the staging table it fills.
const Chamada kPacote[] = {
    {"prc_opf_integra_ctos", "opf_tmp_integra_ctos"},
    {"prc_opf_integra_cessao", "opf_tmp_integra_cto_cessao"},
    {"prc_opf_integra_participante", "opf_tmp_integra_participante"},
    {"prc_opf_integra_cliente", "opf_tmp_integra_cliente"},
    {"prc_opf_integra_contato", "opf_tmp_integra_contato"},
    {"prc_opf_integra_bloco", "opf_tmp_integra_bloco"},
    {"prc_opf_integra_banco", "opf_tmp_integra_banco"},
    {"prc_opf_integra_empreendimento", "opf_tmp_integra_empreendimento"},
    {"prc_opf_integra_assessoria", "opf_tmp_integra_assessoria"},
    {"prc_opf_integra_cidade", "opf_tmp_integra_cidade"},
    {"prc_opf_integra_modalidade", "opf_tmp_integra_modalidade"},
    {"prc_opf_integra_cto_status", "opf_tmp_integra_cto_status"},
    {"prc_opf_integra_extrato_cli", "opf_tmp_integra_extratocli"},
};

TEST_F(BasesEmuladas, CadaProcedimentoDoPacotePreencheSuaTabelaSemDuplicar) {
  Conexao c(pasta());
  for (const Chamada& k : kPacote) {
    SCOPED_TRACE(k.procedimento);
    const QString nome = QStringLiteral("pck_opf_integracao.") + QString::fromUtf8(k.procedimento);
    // Every procedure gets the balance flag; where a body does not name it, the parameter is
    // skipped.
    c.chamar("oxopf", nome, {{"p_calcula_saldo", "S"}});
    const long long linhas = c.numero(std::string("SELECT count(*) FROM oxopf.") + k.staging);
    EXPECT_GT(linhas, 0);
    // A second call must leave the same count, since the procedures replace the staging rows
    // instead of adding to them.
    c.chamar("oxopf", nome, {{"p_calcula_saldo", "S"}});
    EXPECT_EQ(c.numero(std::string("SELECT count(*) FROM oxopf.") + k.staging), linhas);
  }
  // Only contracts of associations under transfer management, and some are not.
  const long long geridos = c.numero(
      "SELECT count(*) FROM oxopf.opf_contrato c JOIN oxopf.opf_associativo a USING (ass_in_codigo) "
      "WHERE a.ass_bo_gestaorepasse = 'S'");
  // The contracts staging table holds exactly the contracts whose association has transfer
  // management set to 'S'.
  EXPECT_EQ(c.numero("SELECT count(*) FROM oxopf.opf_tmp_integra_ctos"), geridos);
  // Some contracts are left out, which shows that the filter acts.
  EXPECT_LT(geridos, c.numero("SELECT count(*) FROM oxopf.opf_contrato"));
  EXPECT_EQ(c.numero("SELECT count(*) FROM oxopf.opf_tmp_integra_ctos t JOIN oxopf.opf_associativo a "
                     "USING (ass_in_codigo) WHERE a.ass_bo_gestaorepasse <> 'S'"), 0);
}

TEST_F(BasesEmuladas, SaldoSoECalculadoComS) {
  Conexao c(pasta());
  const std::string saldos =
      "SELECT count(total_saldo), count(total_pago_contrato), count(total_pago_c), count(vlr_multa), "
      "count(*) FROM oxopf.opf_tmp_integra_ctos";
  // The name is in upper case here and lower case below, so the body lookup has to find it either
  // way.
  c.chamar("oxopf", "PCK_OPF_INTEGRACAO.PRC_OPF_INTEGRA_CTOS", {{"p_calcula_saldo", "N"}});
  const long long n = c.numero("SELECT count(*) FROM oxopf.opf_tmp_integra_ctos");
  // With "N" the four balance columns stay NULL on every row.
  EXPECT_EQ(c.texto(saldos), "0|0|0|0|" + std::to_string(n));
  c.chamar("oxopf", "pck_opf_integracao.prc_opf_integra_ctos", {{"p_calcula_saldo", "S"}});
  const std::string todos = std::to_string(n);
  // With "S" every row gets all four.
  EXPECT_EQ(c.texto(saldos), todos + "|" + todos + "|" + todos + "|" + todos + "|" + todos);
  EXPECT_GT(c.numero("SELECT count(*) FROM oxopf.opf_tmp_integra_ctos WHERE total_saldo > 0"), 0);
}

TEST_F(BasesEmuladas, ProcedimentoDoPortalDerivaUmRetornoPorContrato) {
  Conexao c(pasta());
  // These fill the staging tables the portal rows are copied from.
  for (const char* p : {"prc_opf_integra_ctos", "prc_opf_integra_cto_status", "prc_opf_integra_banco"})
    c.chamar("oxopf", QStringLiteral("pck_opf_integracao.") + p, {{"p_calcula_saldo", "S"}});
  // Loaded the way the integrator loads them: codes as text; the first contract loaded twice.
  c.executar(
      "INSERT INTO integ.contrato(contrato_nro, cod_bloco, unidade, dt_contrato, vlr_contrato, vlr_financ, "
      "vlr_subsidio, vlr_financiamento, vlr_subsidio_aprovado, banco_financiamento, lote_associativo, analista, "
      "cod_orvex, cod_unidade, dthora) "
      "SELECT contrato_nro, cod_bloco, unidade, dt_contrato, vlr_contrato, vlr_financ, vlr_subsidio, "
      "vlr_financiamento, vlr_subsidio_aprovado, banco_financiamento, lote_associativo, analista, "
      "CAST(cod_orvex AS TEXT), cod_unidade, datetime('now') FROM oxopf.opf_tmp_integra_ctos;"
      "INSERT INTO integ.contrato(cod_orvex, unidade, analista) "
      "SELECT CAST(min(cod_orvex) AS TEXT), 'X', 'Sean O''Brien' FROM oxopf.opf_tmp_integra_ctos;"
      "INSERT INTO integ.Contrato_Status(cod_orvex, stat, dt_status) "
      "SELECT CAST(cod_orvex AS TEXT), stat, dt_status FROM oxopf.opf_tmp_integra_cto_status;"
      "INSERT INTO integ.banco(codigo, nome, cod_orvex) SELECT codigo, nome, cod_orvex FROM oxopf.opf_tmp_integra_banco;"
      "INSERT INTO integ.modalidade(cod_modalidade, nome) SELECT mod_st_codigo, mod_st_nome FROM oxopf.opf_modalidade;");
  c.chamar("integ", "sp_integracao_orvex");

  // There is one return row per distinct code, so the duplicate collapses into one.
  EXPECT_EQ(c.numero("SELECT count(*) FROM integ.contrato_retorno"),
            c.numero("SELECT count(DISTINCT cod_orvex) FROM integ.contrato"));
  // For the code loaded twice, the values of the second row are the ones returned.
  EXPECT_EQ(c.texto("SELECT unidade || '|' || analista FROM integ.contrato_retorno WHERE cod_orvex = "
                    "(SELECT min(cod_orvex) FROM oxopf.opf_tmp_integra_ctos)"),
            "X|Sean O'Brien");
  // Dashboard fields come from the contract's status and the bank table.
  EXPECT_EQ(c.numero("SELECT count(*) FROM integ.contrato_retorno r JOIN integ.Contrato_Status s "
                     "ON s.cod_orvex = r.cod_orvex WHERE r.tipo_etapa IS NOT s.stat OR r.dt_alt_etapa IS NOT s.dt_status "
                     "OR r.grupo_processo IS NULL"), 0);
  EXPECT_GT(c.numero("SELECT count(*) FROM integ.contrato_retorno WHERE banco_finan_nome IS NOT NULL "
                     "AND cod_modalidade IS NOT NULL AND flg_fim_negoc IN ('S','N')"), 0);
  // A second call replaces the rows.
  c.chamar("integ", "sp_integracao_orvex");
  EXPECT_EQ(c.numero("SELECT count(*) FROM integ.contrato_retorno"),
            c.numero("SELECT count(DISTINCT cod_orvex) FROM integ.contrato"));
}

TEST_F(BasesEmuladas, RetornoGravaOsValoresNoContratoDoErp) {
  Conexao c(pasta());
  // max gives the highest contract code as text, used as both contract number and code.
  const std::string codigo = c.texto("SELECT max(cto_in_codigo) FROM oxopf.opf_contrato");
  // The second row's code matches no contract and must change nothing.
  c.executar("INSERT INTO oxopf.opf_tmp_integra_ctos_retorno(contrato_nro, cod_orvex, analista, vlr_finan_cred, "
             "dt_congelamento, cod_modalidade, flg_negconcluida) VALUES('" + codigo + "', '" + codigo +
             "', 'Sean O''Brien', 1234.5678, '2025-12-31', 'SBPE', 'S'), ('999999999', '999999999', 'x', 1, NULL, NULL, 'N')");
  c.chamar("oxopf", "pck_opf_integracao.prc_opf_integra_cto_retorno");
  // The values are written as given, with four decimals kept and the apostrophe intact.
  EXPECT_EQ(c.texto("SELECT cto_st_analista, cto_re_financred, cto_dt_congelamento, mod_st_codigo, "
                    "cto_bo_negconcluida FROM oxopf.opf_contrato WHERE cto_in_codigo = " + codigo),
            "Sean O'Brien|1234.5678|2025-12-31|SBPE|S");
  // Only the matched contract gets its return date set.
  EXPECT_EQ(c.numero("SELECT count(*) FROM oxopf.opf_contrato WHERE cto_dt_retorno IS NOT NULL"), 1);
}

TEST_F(BasesEmuladas, DadosTemAspasNulosAcentosVaziosEMaisDeDuasCasas) {
  Conexao c(pasta());
  // Every query but the last must find rows, so the data holds quotes, accents, empty text, NULLs,
  // padded values and more than two decimals. The last query must find none.
  const char* const casos[] = {
      "SELECT count(*) FROM oxopf.opf_cliente WHERE cli_st_nome LIKE '%''%'",
      "SELECT count(*) FROM oxopf.opf_cidade WHERE cid_st_nome IN ('São Paulo', 'Santa Bárbara d''Oeste')",
      "SELECT count(*) FROM oxopf.opf_cliente WHERE cli_st_nome LIKE '%João%' OR cli_st_nome LIKE '%Conceição%'",
      "SELECT count(*) FROM oxopf.opf_cliente WHERE cli_st_email = ''",
      "SELECT count(*) FROM oxopf.opf_cliente WHERE cli_st_email IS NULL",
      "SELECT count(*) FROM oxopf.opf_cliente WHERE cli_st_cpfcnpj <> trim(cli_st_cpfcnpj)",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE cto_dt_envioassessoria IS NULL",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE cto_re_fgts IS NULL",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE cto_st_numero IS NULL",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE cto_st_codunidade = ''",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE abs(cto_re_valor * 100 - round(cto_re_valor * 100)) > 1e-6",
      "SELECT count(*) FROM oxopf.opf_parcela WHERE abs(par_re_original * 100 - round(par_re_original * 100)) > 1e-6",
      "SELECT count(*) FROM oxopf.opf_contrato WHERE cto_dt_contrato NOT GLOB '[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]'",
  };
  // i + 1 < size leaves out the last query, which is checked on its own.
  for (std::size_t i = 0; i + 1 < std::size(casos); ++i) EXPECT_GT(c.numero(casos[i]), 0) << casos[i];
  EXPECT_EQ(c.numero(casos[std::size(casos) - 1]), 0) << "dates are ISO text";
  // 120 is the count passed to gerarBases in SetUp.
  EXPECT_EQ(c.numero("SELECT count(*) FROM oxopf.opf_contrato"), 120);
}

// The sample ERP holds only what its number(p,s) columns can hold on the real server: at most
// s decimals and fewer than p - s digits before the point.
TEST_F(BasesEmuladas, ValoresCabemNasColunasNumericas) {
  Conexao c(pasta());
  // One table name per line, covering all the opf tables of the ERP.
  const std::string tabelas = c.texto("SELECT name FROM oxopf.sqlite_master WHERE type = 'table' AND name LIKE 'opf%'");
  ASSERT_FALSE(tabelas.empty());
  int colunas = 0;
  std::size_t de = 0;
  while (de < tabelas.size()) {
    // find returns npos on the last name, so min stops at the end of the text.
    const std::size_t ate = std::min(tabelas.find('\n', de), tabelas.size());
    const std::string tabela = tabelas.substr(de, ate - de);
    de = ate + 1;
    const std::string tipos = c.texto("SELECT name || '|' || type FROM pragma_table_info('" + tabela + "', 'oxopf')");
    // Only NUMBER(p) and NUMBER(p,s) columns are checked; a missing scale is read as 0.
    const QRegularExpression numero(QStringLiteral("^(\\w+)\\|NUMBER\\((\\d+)(?:,(\\d+))?\\)$"), QRegularExpression::MultilineOption);
    for (auto it = numero.globalMatch(QString::fromStdString(tipos)); it.hasNext();) {
      const auto m = it.next();
      const std::string col = m.captured(1).toStdString();
      const int p = m.captured(2).toInt(), escala = m.captured(3).toInt();
      // Example: NUMBER(15,2) gives fator 1e2 and limite 1e13. So 123.456 fails, because 12345.6
      // is not whole, and so does any value with 13 digits before the point.
      const std::string fator = "1e" + std::to_string(escala);
      const std::string limite = "1e" + std::to_string(p - escala);
      ++colunas;
      // A margin of 1e-6 absorbs float error on the scaled value; NULLs are left out.
      EXPECT_EQ(c.numero("SELECT count(*) FROM oxopf." + tabela + " WHERE " + col + " IS NOT NULL AND (abs(" + col + " * " +
                         fator + " - round(" + col + " * " + fator + ")) > 1e-6 OR abs(" + col + ") >= " + limite + ")"),
                0)
          << tabela << "." << col;
    }
  }
  // More than 50 numeric columns shows that the pattern matched the declared types.
  EXPECT_GT(colunas, 50);
}

TEST_F(BasesEmuladas, MesmaSementeMesmosDados) {
  QTemporaryDir outra, diferente;
  // The same arguments as SetUp go into another folder, and a second value of 8 into a third.
  dbgen::gerarBases(outra.path(), {120, 7});
  dbgen::gerarBases(diferente.path(), {120, 8});
  // Rows are ordered by the first column, so the comparison does not depend on insertion order.
  const std::string sql = "SELECT * FROM oxopf.opf_contrato JOIN oxopf.opf_cliente USING (cli_in_codigo) ORDER BY 1";
  // Each Conexao is a temporary that closes after its query.
  const std::string base = Conexao(pasta()).texto(sql);
  EXPECT_EQ(Conexao(outra.path()).texto(sql), base);
  EXPECT_NE(Conexao(diferente.path()).texto(sql), base);
}

TEST_F(BasesEmuladas, UdlEmUtf16ComBom) {
  struct Caso { const char* arquivo; const char* dialeto; const char* db; };
  for (const Caso& k : {Caso{"erp.udl", "Oracle", "erp.db"}, Caso{"portal.udl", "SQLServer", "portal.db"}}) {
    QFile f(QDir(pasta()).filePath(k.arquivo));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << k.arquivo;
    const QByteArray bytes = f.readAll();
    ASSERT_GE(bytes.size(), 2);
    // FF FE is the UTF-16 little-endian byte order mark, which must open the file.
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    // The rest is read as UTF-16 code units after the two mark bytes.
    const QString texto = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                             (bytes.size() - 2) / 2);
    // Lines end with CRLF and so does the text, which split turns into a trailing empty entry.
    EXPECT_EQ(texto.split(QStringLiteral("\r\n")),
              (QStringList{"[oledb]", "; Everything after this line is an OLE DB initstring",
                           QStringLiteral("Provider=OxSQLite.1;Data Source=%1;Extended Properties=\"Dialect=%2\"")
                               .arg(k.db, k.dialeto),
                           ""}));
    // The Data Source is a file name relative to the .udl, and that file must exist beside it.
    EXPECT_TRUE(QFileInfo::exists(QDir(pasta()).filePath(k.db)));
  }
}

TEST(GeradorBases, FalhaClaramenteSemDeixarBaseMeioFeita) {
  QTemporaryDir dir;
  QFile arquivo(dir.filePath("ocupado"));
  ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
  arquivo.close();
  // A path under a regular file cannot be made into a folder, and a negative count is refused;
  // both throw ErroGeracao.
  EXPECT_THROW(dbgen::gerarBases(dir.filePath("ocupado/sub"), {5, 1}), dbgen::ErroGeracao);
  EXPECT_THROW(dbgen::gerarBases(dir.path(), {-1, 1}), dbgen::ErroGeracao);
}

TEST(GeradorBases, LeProcedimentosPorMarcas) {
  // A header before the first marker is dropped. Each "-- @procedimento" line starts a procedure,
  // and other comment lines inside a body are dropped too.
  const auto lista = dbgen::lerProcedimentos(
      "-- header\n-- @procedimento a.b(p1, p2)\n-- note; it's ignored\nSELECT 1;\nSELECT 2;\n"
      "-- @procedimento c()\nSELECT 3;\n");
  ASSERT_EQ(lista.size(), 2);
  EXPECT_EQ(lista[0].nome, "a.b");
  // Spaces in the parameter list are removed: "p1, p2" becomes "p1,p2".
  EXPECT_EQ(lista[0].parametros, "p1,p2");
  // The body keeps its statements line by line, without the final newline.
  EXPECT_EQ(lista[0].corpo, "SELECT 1;\nSELECT 2;");
  EXPECT_EQ(lista[1].parametros, "");
  EXPECT_EQ(lista[1].corpo, "SELECT 3;");
}

}  // namespace
