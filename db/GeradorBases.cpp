/*
 * Builds two SQLite database files in a given folder, plus a .udl link file for each. gerarBases
 * drives the run. For each file, criarBase deletes any old copy and opens it through Banco. Inside
 * one transaction it runs the DDL from script() and stores the procedure bodies that
 * lerProcedimentos splits out of marked scripts. For the ERP file only, Gerador then fills the
 * source tables, drawing every value from one seeded Sorteio and writing through prepared Insercao
 * statements. If either file fails, both are deleted and the error reaches the caller as
 * ErroGeracao.
 */
#include "GeradorBases.h"

#include "db/ScriptsEmulados.h"

#include "ado/SchemaScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <cmath>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace dbgen {

namespace {

// Where each file keeps its procedures' bodies (see lerProcedimentos).
const char* const kTabelaProcedimentos =
    "CREATE TABLE ox_procedimento (\n"
    "  nome       TEXT PRIMARY KEY COLLATE NOCASE,\n"
    "  parametros TEXT,\n"
    "  corpo      TEXT\n"
    ")";

// The file's DDL: the procedures' table, the real server's scripts as the emulation
// translates them, then what the emulated file adds.
QString script(std::initializer_list<const char*> servidor, ado::sql::Dialect dialeto, const QString& esquema,
               const char* emulado) {
  // The procedures' table comes first, so it exists before any translated statement runs. The
  // server scripts follow in the order given.
  QStringList instrucoes{QString::fromLatin1(kTabelaProcedimentos)};
  try {
    // Each server script is translated into the target dialect and schema. An rtl::Exception from
    // the translator is rethrown as ErroGeracao, so callers catch a single error type.
    for (const char* s : servidor) instrucoes << ado::sql::TranslateSchemaScript(QString::fromUtf8(s), dialeto, esquema);
  } catch (const rtl::Exception& e) {
    throw ErroGeracao(e.Message.toStdString());
  }
  // Statements are joined by ";" and a blank line, and the last one gets its own ";". The result
  // is one text that Banco::executar runs in a single sqlite3_exec call, which executes the
  // statements in turn.
  QString texto = instrucoes.join(QStringLiteral(";\n\n")) + QStringLiteral(";\n");
  // The emulated part is appended untranslated after a newline. A null pointer means there is
  // none, as for the portal.
  if (emulado) texto += QLatin1Char('\n') + QString::fromUtf8(emulado);
  return texto;
}

}  // namespace

// ERP file: the Oracle table and sequence scripts translated for schema oxopf, then the ERP's
// emulated additions.
QString scriptErp() {
  return script({scripts::oracleTabelas, scripts::oracleSequencia}, ado::sql::Dialect::Oracle, QStringLiteral("oxopf"),
                scripts::erpEmulado);
}
// Portal file: only the SQL Server table script, translated for schema integ, with nothing
// emulated added.
QString scriptPortal() {
  return script({scripts::sqlserverTabelas}, ado::sql::Dialect::SqlServer, QStringLiteral("integ"), nullptr);
}
QList<Procedimento> procedimentosErp() { return lerProcedimentos(QString::fromUtf8(scripts::erpProcedimentos)); }
QList<Procedimento> procedimentosPortal() { return lerProcedimentos(QString::fromUtf8(scripts::portalProcedimentos)); }

// Splits a script at marker lines. Example: "-- @procedimento pkg.calc( a , b )" gives name
// "pkg.calc" and parameters "a,b", and "()" gives an empty parameter string. Lines before the
// first marker are dropped. Each body is the following non-comment lines up to the next marker,
// joined by newlines and trimmed. Repeated names are all kept in the list.
QList<Procedimento> lerProcedimentos(const QString& texto) {
  // Matched against the trimmed line, so indentation before "--" is allowed. A name may hold only
  // letters, digits, underscores and dots, and the parameter list cannot contain ")".
  static const QRegularExpression marca(QStringLiteral(R"(^--\s*@procedimento\s+([A-Za-z0-9_.]+)\s*\(([^)]*)\)\s*$)"));
  QList<Procedimento> lista;
  QStringList corpo;
  // Closes the body of the procedure added last. It runs at each new marker and once more after
  // the loop, so the final procedure also gets its body.
  auto fechar = [&] {
    if (!lista.isEmpty()) lista.last().corpo = corpo.join(QLatin1Char('\n')).trimmed();
    corpo.clear();
  };
  for (const QString& linha : texto.split(QLatin1Char('\n'))) {
    const auto m = marca.match(linha.trimmed());
    if (m.hasMatch()) {
      fechar();
      QStringList nomes;
      for (const QString& p : m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts)) nomes << p.trimmed();
      // The body starts empty; fechar fills it in when the next marker or the end of the text
      // arrives.
      lista.append({m.captured(1), nomes.join(QLatin1Char(',')), {}});
    } else if (!lista.isEmpty() && !linha.trimmed().startsWith(QLatin1String("--"))) {
      corpo << linha;  // whole-line comments stay in the script, not in the stored body
    }
  }
  fechar();
  return lista;
}

// Builds the text of a link file: an [oledb] header, a comment line, and a provider string naming
// the database file and its dialect, with CRLF line ends.
QByteArray conteudoUdl(const QString& arquivoDb, const QString& dialeto) {
  const QString texto = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                       "Provider=OxSQLite.1;Data Source=%1;Extended Properties=\"Dialect=%2\"\r\n")
                            .arg(arquivoDb, dialeto);
  // The bytes are little-endian UTF-16 after the FF FE byte order mark. Each character is written
  // low byte first, so 'A' (0x0041) becomes 41 00.
  QByteArray bytes("\xFF\xFE", 2);
  for (const QChar c : texto) {
    const char16_t u = c.unicode();
    bytes.append(char(u & 0xFF));
    bytes.append(char(u >> 8));
  }
  return bytes;
}

namespace {

// ---------------------------------------------------------------------------
// Thin sqlite3 wrappers
// ---------------------------------------------------------------------------

class Banco {
 public:
  // Opens or creates the file for reading and writing, without SQLite's per-connection mutex.
  // sqlite3_open_v2 can return a handle even on failure, so the message is read from it and the
  // handle is closed before throwing. A null handle means SQLite could not allocate one.
  explicit Banco(const QString& caminho) {
    if (sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw ErroGeracao("cannot create " + caminho.toStdString() + ": " + msg);
    }
  }
  // Every Insercao on this connection must be destroyed first, because sqlite3_close does not
  // close a connection that still has prepared statements. Copying is deleted so a handle is never
  // closed twice.
  ~Banco() { sqlite3_close(db_); }
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  // Runs one or more semicolon-separated statements. sqlite3_exec stops at the first failure; its
  // SQLite-allocated message is copied, freed and thrown as ErroGeracao.
  void executar(const QString& sql) {
    char* erro = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &erro) != SQLITE_OK) {
      const std::string msg = erro ? erro : "unknown error";
      sqlite3_free(erro);
      throw ErroGeracao(msg);
    }
  }
  // Raw handle for Insercao and for the ROLLBACK in criarBase; ownership stays with Banco.
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A prepared INSERT: values are bound in order, then gravar() runs and resets it.
class Insercao {
 public:
  // Prepares the statement once, and every row then reuses it. A preparation error quotes the SQL,
  // which shows which statement failed.
  Insercao(Banco& banco, const char* sql) : db_(banco.handle()) {
    if (sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr) != SQLITE_OK)
      throw ErroGeracao(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
  }
  ~Insercao() { sqlite3_finalize(st_); }
  Insercao(const Insercao&) = delete;
  Insercao& operator=(const Insercao&) = delete;

  // Each v() binds the next parameter. i_ is pre-incremented because SQLite numbers parameters
  // from 1. The v() calls for a row must match the "?" count in the SQL, and any parameter left
  // unbound stays NULL.
  Insercao& v(std::nullopt_t) { sqlite3_bind_null(st_, ++i_); return *this; }
  Insercao& v(long long n) { sqlite3_bind_int64(st_, ++i_, n); return *this; }
  // An int is widened, so ids and counts all bind as 64-bit integers.
  Insercao& v(int n) { return v(static_cast<long long>(n)); }
  // Every amount goes into a number(15,4) column of the ERP: written as the column holds it,
  // or the staging rows that the package rounds on their way in would differ from their source.
  Insercao& v(double x) { sqlite3_bind_double(st_, ++i_, std::round(x * 1e4) / 1e4); return *this; }
  // SQLITE_TRANSIENT makes SQLite copy the text at bind time, so temporaries such as fmt()'s
  // result may die before gravar() runs.
  Insercao& v(const std::string& s) { sqlite3_bind_text(st_, ++i_, s.data(), int(s.size()), SQLITE_TRANSIENT); return *this; }
  Insercao& v(const char* s) { sqlite3_bind_text(st_, ++i_, s, -1, SQLITE_TRANSIENT); return *this; }
  // An empty optional binds NULL. A filled one goes to the overload for its value type, so Texto
  // binds text and Valor binds a double rounded to four places.
  template <class T>
  Insercao& v(const std::optional<T>& o) { return o ? v(*o) : v(std::nullopt); }

  // A successful INSERT step reports SQLITE_DONE; anything else, such as a duplicate key, throws.
  // Reset and clear_bindings then leave every parameter NULL, and i_ goes back to 0 so the next
  // row binds from parameter 1.
  void gravar() {
    if (sqlite3_step(st_) != SQLITE_DONE) throw ErroGeracao(sqlite3_errmsg(db_));
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    i_ = 0;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
  int i_ = 0;
};

using Texto = std::optional<std::string>;
using Valor = std::optional<double>;

// ---------------------------------------------------------------------------
// Deterministic pseudo-random source (splitmix64): same seed, same data on any platform
// ---------------------------------------------------------------------------

class Sorteio {
 public:
  explicit Sorteio(quint64 semente) : s_(semente) {}
  // Each call advances the state by a fixed increment and returns a mix of it, so every result
  // depends only on the seed and on how many calls came before.
  std::uint64_t proximo() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // n must be positive, since zero would divide by zero. For example, ate(3) yields 0, 1 or 2.
  int ate(int n) { return int(proximo() % std::uint64_t(n)); }  // 0 .. n-1
  // ate(100) returns 0..99, so chance(0) never succeeds and chance(100) always does.
  bool chance(int porcento) { return ate(100) < porcento; }
  // Picks one element of a fixed-size array, with the index drawn over the whole array.
  template <class T, std::size_t N>
  const T& um(const T (&lista)[N]) { return lista[ate(int(N))]; }

 private:
  std::uint64_t s_;
};

// Every conversion in the pattern must be %lld; unused arguments are ignored. snprintf cuts off
// any output longer than 63 characters.
std::string fmt(const char* f, long long a, long long b = 0, long long c = 0, long long d = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, a, b, c, d);
  return buf;
}

// Days since 1970-01-01 to 'YYYY-MM-DD'.
std::string data(long long dias) {
  // Converts a day count to a civil date: the count is shifted, split into 400-year eras, then
  // into year of era, day of year and month. Trace for 0: dias becomes 719468, era 4, doe 135080,
  // yoe 369, doy 306, mp 10, d 1, m 1, y 1970, giving "1970-01-01".
  dias += 719468;
  const long long era = (dias >= 0 ? dias : dias - 146096) / 146097;
  const long long doe = dias - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = yoe + era * 400 + (m <= 2);
  return fmt("%04lld-%02lld-%02lld", y, m, d);
}

constexpr long long k2018 = 17532;  // 2018-01-01

// ---------------------------------------------------------------------------
// Reference data
// ---------------------------------------------------------------------------

const char* const kPrenomes[] = {"João", "Maria", "José", "Ana", "Antônio", "Francisca", "Conceição", "Luís",
                                 "Márcia", "Sebastião", "Fábio", "Patrícia", "Raimundo", "Luíza", "Andréa",
                                 "Cláudio", "Ângela", "Otávio", "Inês", "Jéssica", "Sean", "Rafael"};
// Several entries contain apostrophes and accented letters. Insercao binds them as UTF-8 text, so
// they are never spliced into SQL.
const char* const kSobrenomes[] = {"Silva", "Santos", "Oliveira", "Souza", "O'Brien", "D'Ávila", "da Conceição",
                                   "Pereira", "Gonçalves", "Araújo", "Sant'Anna", "Magalhães", "Brandão",
                                   "Simões", "Lima", "Ferreira", "Assunção", "D'Angelo", "Câmara", "Peçanha"};
const char* const kRuas[] = {"Rua Sant'Ana", "Avenida São João", "Rua da Conceição", "Travessa D'Ávila",
                             "Rua Marechal Deodoro", "Avenida Brasil", "Rua das Acácias", "Alameda Jaú"};
const char* const kBairros[] = {"Centro", "Jardim América", "Vila São José", "Setor Bueno", "Boa Viagem",
                                "Água Verde", "Itaim Bibi", "Trindade"};
const char* const kProfissoes[] = {"Professora", "Técnico em edificações", "Autônomo", "Engenheira civil",
                                   "Auxiliar administrativo", "Motorista", "Comerciante", "Enfermeira"};
const char* const kEstadosCivis[] = {"Solteiro(a)", "Casado(a)", "União estável", "Divorciado(a)", "Viúvo(a)"};
const char* const kRegimes[] = {"Comunhão parcial de bens", "Comunhão universal de bens", "Separação total de bens"};
const char* const kRendas[] = {"Formal", "Informal", "Mista"};
const char* const kSituacoes[] = {"Ativo", "Em cessão", "Quitado", "Inadimplente"};
const char* const kPrevisoes[] = {"Março/2025", "Até 30 dias", "Aguardando vistoria", "Após habite-se"};
const char* const kTiposFone[] = {"Celular", "Residencial", "Comercial", "Recado"};
const char* const kReceitas[] = {"Boleto", "Débito automático", "Transferência", "Repasse FGTS"};

// City rows hold a municipal code, a name and a state. Each opf_cidade id is the city's 1-based
// position in kCidades, so 1 + s_.ate(nCidades_) and kCidades[s_.ate(nCidades_)] draw from the
// same cities.
struct Cidade { int ibge; const char* nome; const char* uf; };
const Cidade kCidades[] = {
    {3550308, "São Paulo", "SP"},         {3304557, "Rio de Janeiro", "RJ"},
    {4205407, "Florianópolis", "SC"},     {5208707, "Goiânia", "GO"},
    {5300108, "Brasília", "DF"},          {3543402, "Ribeirão Preto", "SP"},
    {3545803, "Santa Bárbara d'Oeste", "SP"}, {2611606, "Recife", "PE"},
    {3106200, "Belo Horizonte", "MG"},    {4106902, "Curitiba", "PR"},
    {2927408, "Salvador", "BA"},          {3117306, "Conceição do Mato Dentro", "MG"},
    {2705903, "Olho d'Água das Flores", "AL"}, {4314902, "Porto Alegre", "RS"},
    {2304400, "Fortaleza", "CE"},         {1501402, "Belém", "PA"},
};

// Bank ids are also 1-based positions. The bank number is kept as text, so leading zeros such as
// "001" survive.
struct InfoBanco { const char* numero; const char* nome; };
const InfoBanco kBancos[] = {{"001", "Banco do Brasil S.A."},  {"104", "Caixa Econômica Federal"},
                          {"237", "Banco Bradesco S.A."},   {"341", "Itaú Unibanco S.A."},
                          {"033", "Banco Santander (Brasil) S.A."}, {"756", "Banco Cooperativo Sicoob"},
                          {"070", "BRB - Banco de Brasília"}};

// Each modality is inserted as its code and description, with the code as the only key.
const char* const kModalidades[][2] = {{"MCMV", "Minha Casa, Minha Vida"}, {"SBPE", "SBPE - Poupança"},
                                       {"SFH", "Sistema Financeiro da Habitação"}, {"REC", "Recursos próprios"},
                                       {"CCA", "Crédito associativo"}};

// Status ids are 1-based positions; contratos stores an id together with the text kStatus[status -
// 1].
const char* const kStatus[] = {"Em análise", "Documentação pendente", "Aprovado", "Em assinatura",
                               "Contrato assinado", "Registrado", "Distratado", "Conformidade de crédito"};

const char* const kAssessorias[] = {"Assessoria Imobiliária D'Ávila", "Repasse Fácil", "Conceição & Filhos",
                                    "Habitar Crédito", "São Jorge Repasses", "Lar Doce Lar"};

// ---------------------------------------------------------------------------
// Generator of the ERP source rows
// ---------------------------------------------------------------------------

class Gerador {
 public:
  // The counts of cities, firms, associations and blocks are set by the earlier steps and read by
  // the later ones.
  Gerador(Banco& banco, const OpcoesGeracao& o) : b_(banco), s_(o.semente), n_(o.contratos) {}

  // The order is required: contratos reads nBlocos_, nAssessorias_, nAssociacoes_ and nCidades_,
  // which the first two steps set. Reordering would also change which random value each column
  // receives.
  void gerar() {
    referencias();
    empreendimentos();
    contratos();
  }

 private:
  std::string nomePessoa() {
    std::string nome = std::string(s_.um(kPrenomes)) + " " + s_.um(kSobrenomes);
    if (s_.chance(50)) nome += std::string(" ") + s_.um(kSobrenomes);
    return nome;
  }
  // Shaped like a CPF, with all digits drawn at random, the last two included.
  std::string cpf() {
    return fmt("%03lld.%03lld.%03lld-%02lld", s_.ate(1000), s_.ate(1000), s_.ate(1000), s_.ate(100));
  }
  // Mostly cents; now and then four decimals, as the ERP's calculated amounts have.
  double valor(int minimo, int faixa) {
    // Example: valor(300, 4000) gives a whole part from 300 to 4299. Most results add cents, like
    // 1234.56; 12% get four decimals, like 1234.5678, which the four-place rounding keeps.
    const double inteiro = minimo + s_.ate(faixa);
    if (s_.chance(12)) return inteiro + s_.ate(10000) / 10000.0;
    return inteiro + s_.ate(100) / 100.0;
  }
  // Returns NULL with probability nulos percent; otherwise returns a valor() from the same range.
  Valor valorOuNulo(int minimo, int faixa, int nulos) {
    if (s_.chance(nulos)) return std::nullopt;
    return valor(minimo, faixa);
  }
  // dia is computed by the caller before this draw, so any random numbers used for it are spent
  // even when the result is NULL.
  Texto dataOuNula(long long dia, int nulos) {
    if (s_.chance(nulos)) return std::nullopt;
    return data(dia);
  }
  // An optional free text: NULL, empty, or the value.
  Texto textoLivre(std::string t, int nulos, int vazios) {
    // One draw decides all three outcomes. With nulos 10 and vazios 20, r 0–9 gives NULL, 10–29 an
    // empty string and 30–99 the text.
    const int r = s_.ate(100);
    if (r < nulos) return std::nullopt;
    if (r < nulos + vazios) return std::string();
    return t;
  }
  static std::string emailDe(long long codigo) { return fmt("cliente%lld@exemplo.com.br", codigo); }

  void referencias() {
    Insercao cid(b_, "INSERT INTO opf_cidade VALUES(?,?,?,?)");
    long long id = 0;
    for (const Cidade& c : kCidades) cid.v(++id).v(std::to_string(c.ibge)).v(c.nome).v(c.uf).gravar();
    nCidades_ = int(id);

    Insercao ban(b_, "INSERT INTO opf_banco VALUES(?,?,?)");
    id = 0;
    for (const InfoBanco& x : kBancos) ban.v(++id).v(x.numero).v(x.nome).gravar();

    Insercao mod(b_, "INSERT INTO opf_modalidade VALUES(?,?)");
    for (const auto& m : kModalidades) mod.v(m[0]).v(m[1]).gravar();

    Insercao sta(b_, "INSERT INTO opf_status_contrato VALUES(?,?)");
    id = 0;
    for (const char* st : kStatus) sta.v(++id).v(st).gravar();

    // Six firms plus one per 5000 contracts. For example, 12000 contracts give 8 firms, and firms
    // 7 and 8 reuse the first two names with " 7" and " 8" appended.
    nAssessorias_ = int(std::size(kAssessorias)) + int(n_ / 5000);
    Insercao asr(b_, "INSERT INTO opf_assessoria VALUES(?,?,?,?,?,?,?)");
    for (int i = 1; i <= nAssessorias_; ++i) {
      std::string nome = kAssessorias[(i - 1) % std::size(kAssessorias)];
      if (i > int(std::size(kAssessorias))) nome += fmt(" %lld", i);
      asr.v(i).v(nome).v(nome + " Ltda.")
          .v(textoLivre(std::string(s_.um(kRuas)) + fmt(", %lld", 1 + s_.ate(2000)), 10, 10))
          .v(textoLivre(fmt("contato%lld@assessoria.com.br", i), 20, 10))
          .v(fmt("(%02lld) 3%03lld-%04lld", 11 + s_.ate(80), s_.ate(1000), s_.ate(10000)))
          .v(fmt("%02lld.%03lld.%03lld/0001-%02lld", s_.ate(100), s_.ate(1000), s_.ate(1000), s_.ate(100)))
          .gravar();
    }

    // Every third association is outside transfer management.
    nAssociacoes_ = 3 + int(n_ / 1000);
    // Three associations plus one per 1000 contracts. The date is NULL one time in five.
    Insercao ass(b_, "INSERT INTO opf_associativo VALUES(?,?,?,?,?)");
    for (int i = 1; i <= nAssociacoes_; ++i)
      ass.v(i).v("Associação Habitacional " + std::string(s_.um(kSobrenomes)))
          .v(fmt("%02lld.%03lld.%03lld/0001-%02lld", s_.ate(100), s_.ate(1000), s_.ate(1000), s_.ate(100)))
          .v(i % 3 == 0 ? "N" : "S").v(dataOuNula(k2018 - s_.ate(2000), 20)).gravar();
  }

  void empreendimentos() {
    // Two developments plus one per 300 contracts, each with 1 to 4 blocks. All block counts are
    // drawn first so nBlocos_ is set before unidadesDoBloco divides by it.
    const int nEmp = 2 + int(n_ / 300);
    Insercao emp(b_, "INSERT INTO opf_empreendimento VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insercao blo(b_, "INSERT INTO opf_bloco VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    static const char* const kSituacoesEmp[] = {"Em obras", "Concluído", "Lançamento", "Habite-se concedido"};
    static const char* const kNomes[] = {"Residencial", "Condomínio", "Parque", "Jardins"};
    std::vector<int> blocosPorEmp;
    for (int e = 1; e <= nEmp; ++e) blocosPorEmp.push_back(1 + s_.ate(4));
    nBlocos_ = 0;
    for (int q : blocosPorEmp) nBlocos_ += q;
    long long blocoId = 0;
    for (int e = 1; e <= nEmp; ++e) {
      // lanc is the launch day, up to 900 days after 2018-01-01. The later optional dates are
      // offsets from it, so when present they fall after launch.
      const long long lanc = k2018 + s_.ate(900);
      const std::string nome = std::string(s_.um(kNomes)) + " " + s_.um(kSobrenomes) + fmt(" %lld", e);
      long long unidades = 0;
      // A development's blocks take consecutive ids after the previous development's. Its unit
      // total is therefore summed over those ids before the blocks are written.
      const long long primeiro = blocoId + 1;
      for (int q = 0; q < blocosPorEmp[e - 1]; ++q) unidades += unidadesDoBloco(primeiro + q);
      emp.v(e).v(nome).v("SPE " + nome + " Empreendimentos Ltda.").v(unidades).v(1 + s_.ate(nCidades_))
          .v(s_.um(kRuas)).v(std::to_string(1 + s_.ate(3000))).v(textoLivre("Quadra " + std::to_string(1 + s_.ate(40)), 30, 20))
          .v(s_.um(kBairros)).v(fmt("%05lld-%03lld", s_.ate(100000), s_.ate(1000)))
          .v(data(lanc)).v(dataOuNula(lanc + 500 + s_.ate(400), 40)).v(dataOuNula(lanc + 700 + s_.ate(400), 50))
          .v(dataOuNula(lanc + 800 + s_.ate(300), 50)).v(fmt("%05lld-%lld", s_.ate(100000), s_.ate(10)))
          .v(fmt("%04lld", s_.ate(10000))).v(1 + s_.ate(int(std::size(kBancos)))).v(s_.um(kSituacoesEmp))
          .v("SPE " + nome).gravar();
      for (int q = 0; q < blocosPorEmp[e - 1]; ++q) {
        ++blocoId;
        // Uses the same formula as the total, so the block rows add up to their development's
        // units. Floors are unid / 8 rounded up, so 10 units give 2 floors, matching the 8 units
        // per floor used for unit names.
        const long long unid = unidadesDoBloco(blocoId);
        // The drawn letter sets both the code prefix and the label. For example, the second block
        // of type T has code "T02" and label "Torre B", and its number in development 3 is 3002.
        const char tipo = "TBQ"[s_.ate(3)];
        blo.v(blocoId).v(e).v(e * 1000 + q + 1).v(std::string(1, tipo) + fmt("%02lld", q + 1))
            .v(std::string(tipo == 'T' ? "Torre " : tipo == 'B' ? "Bloco " : "Quadra ") + char('A' + q))
            .v(std::string(1, tipo)).v(unid).v((unid + 7) / 8).v(dataOuNula(lanc + s_.ate(60), 15))
            .v(dataOuNula(lanc + 30 + s_.ate(200), 30)).v(fmt("%05lld-%lld", s_.ate(100000), s_.ate(10)))
            .v(fmt("%04lld", s_.ate(10000))).v(1 + s_.ate(int(std::size(kBancos)))).gravar();
      }
    }
  }

  // Contract i goes to block ((i - 1) % nBlocos) + 1, so a block's units are known in advance.
  long long unidadesDoBloco(long long bloco) const {
    // Splits n_ contracts evenly, with the first n_ % nBlocos_ blocks taking one extra. For 10
    // contracts over 3 blocks this gives 4, 3, 3, exactly how contracts 1..10 fall under (i - 1) %
    // 3 + 1.
    return n_ / nBlocos_ + ((bloco - 1) < n_ % nBlocos_ ? 1 : 0);
  }

  long long novoCliente(Insercao& cli, Insercao& con, bool juridica) {
    // Client ids are one sequence from 1, shared by holders, co-buyers and assignees.
    const long long id = ++clientes_;
    const std::string nome = juridica ? "Construtora " + std::string(s_.um(kSobrenomes)) + " Ltda." : nomePessoa();
    const bool casado = !juridica && s_.chance(40);
    // Birth dates fall 7000 to 21999 days before 2018-01-01.
    const long long nasc = k2018 - 7000 - s_.ate(15000);
    std::string doc = juridica ? fmt("%02lld.%03lld.%03lld/0001-%02lld", s_.ate(100), s_.ate(1000), s_.ate(1000), s_.ate(100)) : cpf();
    // One document in twenty gets blanks added: a space before it, or two spaces after it.
    if (s_.chance(5)) doc = s_.chance(50) ? " " + doc : doc + "  ";  // blanks typed around the document
    const char* sexo = s_.chance(50) ? "M" : "F";
    // Binds the first 22 of the 30 columns. The personal fields are NULL for a company, and the
    // marital regime is set only for married clients.
    cli.v(id).v(nome).v(juridica ? "J" : "F").v(doc)
        .v(textoLivre(fmt("%lld.%03lld.%03lld", 1 + s_.ate(50), s_.ate(1000), s_.ate(1000)), 10, 5))
        .v(dataOuNula(nasc + 6570 + s_.ate(3000), 25))
        .v(std::string(s_.um(kRuas)) + ", apto " + std::to_string(1 + s_.ate(300)))
        .v(textoLivre(std::to_string(1 + s_.ate(3000)), 10, 10)).v(1 + s_.ate(nCidades_))
        .v(fmt("%05lld-%03lld", s_.ate(100000), s_.ate(1000))).v(s_.um(kBairros))
        .v(textoLivre(emailDe(id), 10, 10)).v(textoLivre("comercial" + emailDe(id), 60, 10))
        .v(juridica ? Texto() : Texto(data(nasc))).v(juridica ? Texto() : Texto(kCidades[s_.ate(nCidades_)].nome))
        .v(juridica ? Texto() : textoLivre(nomePessoa(), 15, 5)).v(juridica ? Texto() : Texto(nomePessoa()))
        .v(juridica ? Texto() : Texto("Brasileira")).v(juridica ? Texto() : Texto(casado ? "Casado(a)" : s_.um(kEstadosCivis)))
        .v(juridica ? Texto() : Texto(sexo)).v(casado ? Texto(s_.um(kRegimes)) : Texto())
        .v(juridica ? Texto() : Texto(s_.um(kProfissoes)));
    // The last 8 columns describe a spouse. They are bound in both branches, so every row gets all
    // 30 values. The spouse's sex is the opposite of the client's.
    if (casado) {
      cli.v(nomePessoa()).v(cpf()).v(s_.um(kProfissoes)).v(textoLivre(fmt("%lld.%03lld.%03lld", 1 + s_.ate(50), s_.ate(1000), s_.ate(1000)), 10, 10))
          .v(dataOuNula(nasc + 6570 + s_.ate(3000), 30)).v(sexo[0] == 'M' ? "F" : "M").v("Brasileira")
          .v(dataOuNula(nasc + s_.ate(2000) - 1000, 10));
    } else {
      for (int i = 0; i < 8; ++i) cli.v(std::nullopt);
    }
    cli.gravar();
    // Each client gets 1 to 3 phone rows. The middle digits come from (id * 3 + f) % 10000, so one
    // client's numbers differ there.
    const int fones = 1 + s_.ate(3);
    for (int f = 0; f < fones; ++f)
      con.v(id).v(fmt("(%02lld) 9%04lld-%04lld", 11 + s_.ate(80), (id * 3 + f) % 10000, s_.ate(10000)))
          .v(s_.um(kTiposFone)).gravar();
    return id;
  }

  void contratos() {
    // Prepared once, for every client the loop creates: holders, co-buyers and assignees.
    Insercao cli(b_, "INSERT INTO opf_cliente VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insercao con(b_, "INSERT INTO opf_cliente_contato VALUES(?,?,?)");
    Insercao cto(b_, "INSERT INTO opf_contrato(cto_in_codigo, cto_st_numero, ass_in_codigo, blo_in_codigo, "
                     "cto_st_unidade, cto_st_codunidade, cli_in_codigo, cto_dt_contrato, cto_re_valor, cto_re_fgts, "
                     "cto_re_subsidio, cto_re_financ, flx_re_valorcri, flx_re_valoritbi, flx_re_valoroutrastx, "
                     "cto_re_terreno, cto_re_avaliacao, cto_re_recursoproprio, cto_re_totalaporte, "
                     "cto_re_totaldevolucao, cto_ch_tipo, cto_st_tiporenda, cto_st_situacaooriginal, "
                     "cto_st_previsaoprocesso, cto_st_posicaoprocesso, cto_st_analista, cto_dt_envioassessoria, "
                     "cto_re_fgtsaprovado, cto_re_subsidioaprovado, cto_re_financiamento, cto_re_taxabanco, "
                     "cto_st_bancofinanciamento, cto_re_taxavmd, cto_st_loteassociativo, cto_dt_loteassociativo, "
                     "cto_dt_congelamento, flx_bo_sfh, asr_in_codigo, cto_st_numctoagfin, cto_bo_renegociado, "
                     "cto_st_cpfresppasta, cto_st_garagem, sta_in_codigo, cto_dt_status) "
                     "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insercao par(b_, "INSERT INTO opf_contrato_participante VALUES(?,?,?,?)");
    Insercao ces(b_, "INSERT INTO opf_contrato_cessao VALUES(?,?,?,?)");
    Insercao pcl(b_, "INSERT INTO opf_parcela VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Next unit index for each block, indexed by block id; slot 0 is unused.
    std::vector<long long> proximaUnidade(std::size_t(nBlocos_) + 1, 0);
    long long cessoes = 0, parcelas = 0;
    const char* const analistas[] = {"Conceição Araújo", "Tiago D'Ávila", "Mônica Brandão", "Sean O'Brien"};
    static const char* const kTiposParcela[] = {"M", "M", "M", "I", "C", "TX"};

    for (long long i = 1; i <= n_; ++i) {
      const long long bloco = (i - 1) % nBlocos_ + 1;
      const long long k = proximaUnidade[std::size_t(bloco)]++;
      // Unit index k becomes floor k / 8 + 1 and position k % 8 + 1, so k 0 gives "101" and k 9
      // gives "202".
      const std::string unidade = fmt("%lld%02lld", k / 8 + 1, k % 8 + 1);
      // About 4% of holders are companies.
      const long long titular = novoCliente(cli, con, s_.chance(4));
      const long long dia = k2018 + 200 + s_.ate(2200);
      const double vlr = valor(120000, 380000);
      // Financing is 50% to 89% of the price, cut down to whole cents. For example, 200000.50 at
      // 60% gives 12000030, then 120000.30.
      const double financ = double(static_cast<long long>(vlr * (50 + s_.ate(40)))) / 100.0;
      // Assigned, not chosen by ?:, so that the optimizer does not take the empty one's value for read.
      Valor subsidio;
      if (s_.chance(35)) subsidio = valor(0, 47500);
      const bool lote = s_.chance(40);
      const int status = 1 + s_.ate(int(std::size(kStatus)));
      const char* banco = kBancos[s_.ate(int(std::size(kBancos)))].numero;

      // A contract now and then still has no number, or its unit has no register code yet.
      Texto numero = (i % 97 == 13) ? Texto() : Texto(fmt("%04lld/%06lld", 2018 + (dia - k2018) / 365, i));
      // The contract number is NULL for i 13, 110, 207 and so on. The unit code looks like
      // "B0003-101"; it is NULL when i % 23 == 5 and otherwise empty when i % 29 == 7, so i 5
      // gives NULL and i 7 gives "".
      Texto codUnidade = fmt("B%04lld-", bloco) + unidade;
      if (i % 23 == 5) codUnidade = std::nullopt;
      else if (i % 29 == 7) codUnidade = std::string();

      // Binds all 44 listed columns in order. subsidio fills both the subsidy column and the
      // approved-subsidy column, so when present the two are equal. The bank rate is 8.1234 in 15%
      // of contracts and 7.66 to 10.65 otherwise. Lot codes follow 1 + i / 40, so ids 40..79 share
      // LT-00002.
      cto.v(i).v(numero).v(1 + s_.ate(nAssociacoes_)).v(bloco).v(unidade).v(codUnidade).v(titular)
          .v(dataOuNula(dia, 3)).v(vlr).v(valorOuNulo(0, 30000, 40)).v(subsidio).v(financ)
          .v(valorOuNulo(800, 3000, 25)).v(valorOuNulo(1500, 8000, 25)).v(valorOuNulo(0, 1500, 50))
          .v(valorOuNulo(10000, 60000, 30)).v(valorOuNulo(130000, 400000, 20)).v(valorOuNulo(0, 40000, 40))
          .v(valorOuNulo(0, 20000, 70)).v(valorOuNulo(0, 5000, 85))
          .v(s_.chance(70) ? "I" : "A").v(s_.um(kRendas)).v(s_.um(kSituacoes))
          .v(textoLivre(s_.um(kPrevisoes), 30, 10)).v(kStatus[status - 1]).v(textoLivre(s_.um(analistas), 20, 10))
          .v(dataOuNula(dia + 15 + s_.ate(60), 30)).v(valorOuNulo(0, 30000, 40)).v(subsidio)
          .v(valorOuNulo(int(financ * 0.8), int(financ * 0.2) + 1, 30)).v(s_.chance(15) ? 8.1234 : 7.66 + s_.ate(300) / 100.0)
          .v(banco).v(s_.chance(50) ? Valor(0.5) : Valor())
          .v(lote ? Texto(fmt("LT-%05lld", 1 + i / 40)) : Texto()).v(lote ? dataOuNula(dia + s_.ate(30), 10) : Texto())
          .v(dataOuNula(dia + 200, 80)).v(s_.chance(60) ? "S" : "N")
          .v(s_.chance(15) ? std::optional<long long>() : std::optional<long long>(1 + s_.ate(nAssessorias_)))
          .v(textoLivre(fmt("8.%04lld.%07lld-%lld", s_.ate(10000), i, s_.ate(10)), 40, 5))
          .v(s_.chance(10) ? "S" : "N").v(textoLivre(cpf(), 30, 5))
          .v(textoLivre(fmt("G-%lld", 1 + s_.ate(300)), 40, 15)).v(status).v(dataOuNula(dia + 30 + s_.ate(300), 5))
          .gravar();

      // Participants: the holder and sometimes one or two co-buyers.
      const int extras = s_.chance(30) ? 1 + s_.ate(2) : 0;
      // With two co-buyers, fatia is 33.33… percent: each co-buyer gets fatia and the holder gets
      // 100 minus their total. A holder alone gets 100. The holder is marked "S" and co-buyers
      // "N".
      const double fatia = 100.0 / (extras + 1);
      par.v(i).v(titular).v(extras ? 100.0 - fatia * extras : 100.0).v("S").gravar();
      for (int p = 0; p < extras; ++p) par.v(i).v(novoCliente(cli, con, false)).v(fatia).v("N").gravar();

      // One contract in twenty gets an assignment to a new client. Assignment ids form one
      // sequence across all contracts.
      if (s_.chance(5))
        ces.v(++cessoes).v(i).v(novoCliente(cli, con, false)).v(dataOuNula(dia + 100 + s_.ate(400), 10)).gravar();

      // Each contract gets 0 to 6 installments. sequencia numbers each type's installments from 1.
      // "M" fills three of the six slots, so about half the installments are of that type.
      const int nParcelas = s_.ate(7);
      int sequencia[std::size(kTiposParcela)] = {};
      for (int p = 1; p <= nParcelas; ++p) {
        const int t = s_.ate(int(std::size(kTiposParcela)));
        const long long venc = dia + 30LL * p;
        const double original = valor(300, 4000);
        // A paid installment has a zero balance, a paid amount equal to the corrected value, a
        // payment date 0–4 days before the due date, and a receipt method. An unpaid one has a
        // balance, zero paid, and NULL payment fields.
        const bool paga = s_.chance(55);
        // The correction adds 0% to 4.99% to the original amount.
        const double corrigido = original * (1.0 + s_.ate(500) / 10000.0);
        pcl.v(++parcelas).v(i).v(fmt("%03lld", p)).v(kTiposParcela[t]).v(++sequencia[t]).v(data(venc))
            .v(original).v(corrigido).v(paga ? 0.0 : valor(0, 300)).v(valorOuNulo(0, 80, 60)).v(valorOuNulo(0, 120, 60))
            .v(valorOuNulo(0, 50, 80)).v(valorOuNulo(0, 30, 80)).v(paga ? Valor(corrigido) : Valor(0.0))
            .v(corrigido * 0.97).v(valorOuNulo(0, 100, 70)).v(paga ? Texto(data(venc - s_.ate(5))) : Texto())
            .v(paga ? Texto(s_.um(kReceitas)) : Texto()).v(paga ? "P" : "A").v(s_.um(kReceitas)).gravar();
      }
    }
  }

  // Gerador holds only a reference, so the Banco must outlive it.
  Banco& b_;
  Sorteio s_;
  long long n_;
  int nCidades_ = 0;
  int nAssessorias_ = 0;
  int nAssociacoes_ = 0;
  // Starts at 1, so unidadesDoBloco never divides by zero before empreendimentos sets the real
  // count, which is at least 2.
  long long nBlocos_ = 1;
  // Last client id used; novoCliente pre-increments it.
  long long clientes_ = 0;
};

// The name is a primary key compared without case, so two procedures whose names differ only in
// case make gravar() throw.
void gravarProcedimentos(Banco& banco, const QList<Procedimento>& lista) {
  Insercao ins(banco, "INSERT INTO ox_procedimento(nome, parametros, corpo) VALUES(?,?,?)");
  for (const Procedimento& p : lista)
    ins.v(p.nome.toStdString()).v(p.parametros.toStdString()).v(p.corpo.toStdString()).gravar();
}

// Deletes the file and SQLite's -journal, -wal and -shm side files, so no leftover journal is
// applied to the new database. A file that exists but cannot be removed stops the run.
void removerArquivo(const QString& caminho) {
  for (const QString& c : {caminho, caminho + QStringLiteral("-journal"), caminho + QStringLiteral("-wal"),
                           caminho + QStringLiteral("-shm")})
    if (QFileInfo::exists(c) && !QFile::remove(c))
      throw ErroGeracao("cannot replace " + c.toStdString());
}

void criarBase(const QString& caminho, const QString& ddl, const QList<Procedimento>& procs,
               const OpcoesGeracao* dados) {
  removerArquivo(caminho);
  Banco banco(caminho);
  // A fresh file that is deleted on failure needs no journal.
  banco.executar(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144; BEGIN;"));
  // The whole build runs as one transaction. On any exception, ROLLBACK's result is ignored and
  // the original exception is rethrown, and gerarBases then deletes the file.
  try {
    // The DDL runs before the procedures are stored because it creates ox_procedimento.
    banco.executar(ddl);
    gravarProcedimentos(banco, procs);
    // Only the ERP file gets generated rows; the portal call passes null and keeps its tables
    // empty.
    if (dados) Gerador(banco, *dados).gerar();
    banco.executar(QStringLiteral("COMMIT;"));
  } catch (...) {
    sqlite3_exec(banco.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Truncates any existing file. A failed open, write or flush throws with Qt's error text.
void gravarUdl(const QString& caminho, const QString& arquivoDb, const QString& dialeto) {
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudoUdl(arquivoDb, dialeto)) < 0 ||
      !f.flush())
    throw ErroGeracao("cannot write " + caminho.toStdString() + ": " + f.errorString().toStdString());
}

}  // namespace

void gerarBases(const QString& pasta, const OpcoesGeracao& opcoes) {
  // Zero contracts is accepted: reference tables, developments and blocks are still written, but
  // no contracts or clients.
  if (opcoes.contratos < 0) throw ErroGeracao("the number of contracts cannot be negative");
  if (!QDir().mkpath(pasta)) throw ErroGeracao("cannot create folder " + pasta.toStdString());
  const QDir dir(pasta);
  const QString erp = dir.filePath(QStringLiteral("erp.db"));
  const QString portal = dir.filePath(QStringLiteral("portal.db"));
  // The ERP is built before the portal. If either fails, both files are removed, even an ERP that
  // was already complete.
  try {
    criarBase(erp, scriptErp(), procedimentosErp(), &opcoes);
    criarBase(portal, scriptPortal(), procedimentosPortal(), nullptr);
  } catch (...) {
    QFile::remove(erp);  // never leave a half-filled database behind
    QFile::remove(portal);
    throw;
  }
  // Link files are written only after both databases exist. Each names its database by file name
  // alone, not by full path.
  gravarUdl(dir.filePath(QStringLiteral("erp.udl")), QStringLiteral("erp.db"), QStringLiteral("Oracle"));
  gravarUdl(dir.filePath(QStringLiteral("portal.udl")), QStringLiteral("portal.db"), QStringLiteral("SQLServer"));
}

}  // namespace dbgen
