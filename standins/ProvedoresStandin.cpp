#include "ProvedoresStandin.h"
#include "MensagensStandins.h"
#include "TabelasGerais.h"
#include "ParametrosStandin.h"

#include "data/DBClient.h"
#include "rtl/SysUtils.h"
#include "remoting/Dispatcher.h"
#include "remoting/Exceptions.h"
#include "rtl/DateTimeParts.h"

#include <QDate>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <QDateTime>
#include <QRegularExpression>
#include <atomic>
#include <optional>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

namespace standins {

using data::TDataPacket;
using data::TFieldType;
using data::TPacketField;
using data::TPacketRow;

namespace {

// What the server raises; the text is what a client shows.
[[noreturn]] void falha(const String& texto) { throw remoting::EROException(texto); }

QByteArray utf8(const String& s) { return s.toUtf8(); }

const QDate kBaseData(1899, 12, 30);

// The milliseconds kept: a time read with them is written back as it was.
String textoData(rtl::TDateTime d) {
    int64_t dias = 0, ms = 0;
    rtl::SplitDateTime(d, dias, ms);
    const QDateTime dt(kBaseData.addDays(dias), QTime(0, 0).addMSecs(static_cast<int>(ms)));
    if (ms == 0) return dt.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(ms % 1000 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The digits at p[0..n), or -1. Parsed by hand: QDateTime's parser asks the
// time zone for every value, which dominated reading a table with dates.
int digitos(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Days from 0000-03-01 to the given day of the proleptic Gregorian calendar,
// as QDate counts them (Julian days, shifted).
int64_t diasCivis(int a, int m, int d) {
    a -= m <= 2;
    const int era = a / 400;  // a >= 0 here
    const int anoDaEra = a - era * 400;
    const int diaDoAno = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int diaDaEra = anoDaEra * 365 + anoDaEra / 4 - anoDaEra / 100 + diaDoAno;
    return int64_t(era) * 146097 + diaDaEra;
}

// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" as a date-time, counted by hand: a
// QDate and QTime per value cost more than reading the row. valida: the text
// starts with a valid day of the calendar (years from 1).
bool leDataSimples(const char* t, int n, double& out, bool& valida) {
    valida = false;
    if (n < 10 || t[4] != '-' || t[7] != '-') return false;
    const int a = digitos(t, 4), m = digitos(t + 5, 2), d = digitos(t + 8, 2);
    if (a <= 0 || m < 1 || m > 12 || d < 1) return false;  // QDate has no year 0
    static constexpr int diasDoMes[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissexto = a % 4 == 0 && (a % 100 != 0 || a % 400 == 0);
    if (d > diasDoMes[m - 1] + (m == 2 && bissexto)) return false;
    valida = true;
    int ms = 0;
    if (n == 19 && t[10] == ' ' && t[13] == ':' && t[16] == ':') {
        const int h = digitos(t + 11, 2), mi = digitos(t + 14, 2), se = digitos(t + 17, 2);
        if (h < 0 || h >= 24 || mi < 0 || mi >= 60 || se < 0 || se >= 60) return false;
        ms = ((h * 60 + mi) * 60 + se) * 1000;
    } else if (n != 10) {
        return false;
    }
    static const int64_t base = diasCivis(1899, 12, 30);
    out = rtl::DateTimeFromDays(diasCivis(a, m, d) - base, ms);
    return true;
}

// A stored text as a date-time, as SQLite's julianday reads it: a day of the
// calendar and the time after it (seconds or not, their fractions to the
// millisecond, 'T', 24:00, a zone), or a time alone. False when SQLite reads
// no date in it or one outside years 1 to 9999, for a day the calendar does
// not have (julianday would roll 2023-02-30 over into March), and for "now",
// which is the clock's, not a stored instant.
bool leData(sqlite3* db, const char* t, int n, double& out) {
    bool valida = false;
    if (leDataSimples(t, n, out, valida)) return true;
    if (!valida && n >= 10 && t[4] == '-' && t[7] == '-') return false;
    if (n == 3 && qstrnicmp(t, "now", 3) == 0) return false;
    sqlite3_stmt* st = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db, "SELECT julianday(?1)", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, t, n, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
            // SQLite holds the instant in whole milliseconds; 1899-12-30 is Julian day 2415018.5.
            const int64_t ms = std::llround(sqlite3_column_double(st, 0) * 86400000.0) - int64_t(24150185) * 8640000;
            const int64_t dias = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
            out = rtl::DateTimeFromDays(dias, ms - dias * 86400000);
            ok = rtl::IsValidDateTime(out);
        }
    }
    sqlite3_finalize(st);
    return ok;
}

// The patterns of names and declared types, compiled when the server starts
// (ProvedoresStandin's constructor asks for them), not by the first request
// that needs them while its client waits.
struct Expressoes {
    QRegularExpression identificador{QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$")};
    QRegularExpression tamanho{QStringLiteral("\\(\\s*(\\d+)")};
    // NUMBER(p) without decimals holds whole numbers.
    QRegularExpression inteiro{QStringLiteral("^NUMBER\\s*\\(\\s*\\d+\\s*(,\\s*0\\s*)?\\)$")};
    Expressoes() {
        for (QRegularExpression* e : {&identificador, &tamanho, &inteiro}) e->optimize();
    }
};

const Expressoes& expressoes() {
    static const Expressoes e;
    return e;
}

bool identificador(const String& s) { return expressoes().identificador.match(s).hasMatch(); }

String coluna(const String& nome) {
    if (!identificador(nome)) falha(mensagens::Texto(mensagens::kNomeCampoInvalido).arg(nome));
    return nome;
}

QStringList lista(const String& s) {
    QStringList out;
    for (const String& p : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty()) out << coluna(p.trimmed());
    return out;
}

// The field type for a declared column type; size for texts.
TFieldType tipoDeclarado(const String& declarado, int& tamanho) {
    const String d = declarado.toUpper();
    tamanho = 0;
    if (d.contains(QLatin1String("CLOB")) || d == QLatin1String("TEXT")) return data::ftMemo;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT"))) {
        const auto m = expressoes().tamanho.match(d);
        tamanho = m.hasMatch() ? m.captured(1).toInt() : 255;
        return data::ftString;
    }
    if (d.contains(QLatin1String("BLOB"))) return data::ftBlob;
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME"))) return data::ftDateTime;
    if (d.contains(QLatin1String("INT"))) return data::ftInteger;
    if (d.contains(QLatin1String("NUMBER"))) {
        return expressoes().inteiro.match(d).hasMatch() ? data::ftInteger : data::ftFloat;
    }
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")) ||
        d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DEC")))
        return data::ftFloat;
    return data::ftUnknown;
}

// A column without a declared type (an expression) takes the type of its first value.
TFieldType tipoDoValor(int tipoSqlite, int& tamanho) {
    tamanho = 0;
    switch (tipoSqlite) {
    case SQLITE_FLOAT: return data::ftFloat;
    case SQLITE_TEXT: tamanho = 255; return data::ftString;
    case SQLITE_BLOB: return data::ftBlob;
    default: return data::ftInteger;
    }
}

// How every reader of the server reads a column's value as a field of type
// tipo: a fetch into its packet, a single-value query, the copy of a refused
// row. A value that the field's type cannot hold as it is (a text or a
// fraction in a whole-number field, a day outside years 1 to 9999, a text no
// date is read in...) is not turned into another: the reason is returned and
// nothing is given to the destination (a packet writer, or a Variant's).
template <class Destino>
std::optional<String> converteValor(Destino& w, sqlite3_value* v, sqlite3* db, TFieldType tipo) {
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) {
        w.AddNull();
        return std::nullopt;
    }
    auto comoTexto = [&] { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)); };
    auto recusa = [&](const char* como) -> std::optional<String> {
        const String valor = t == SQLITE_BLOB ? mensagens::Texto(mensagens::kValorBinario).arg(sqlite3_value_bytes(v))
                                              : QLatin1Char('\'') + comoTexto().left(40) + QLatin1Char('\'');
        return mensagens::Texto(mensagens::kValorNaoCabe).arg(valor, mensagens::Texto(como));
    };
    // Beyond 2^53 a double no longer holds every whole number.
    constexpr double exato = 9007199254740992.0;
    switch (tipo) {
    case data::ftInteger: case data::ftSmallint: case data::ftLargeint:
        if (t == SQLITE_INTEGER) {
            w.AddInteger(sqlite3_value_int64(v));
        } else if (const double d = sqlite3_value_double(v); t == SQLITE_FLOAT && d == std::trunc(d) && std::fabs(d) <= exato) {
            w.AddInteger(static_cast<int64_t>(d));
        } else {
            return recusa(mensagens::kComoInteiro);
        }
        return std::nullopt;
    case data::ftFloat:
        if (t == SQLITE_FLOAT || (t == SQLITE_INTEGER && std::llabs(sqlite3_value_int64(v)) <= int64_t(exato)))
            w.AddDouble(sqlite3_value_double(v));
        else
            return recusa(mensagens::kComoNumero);
        return std::nullopt;
    case data::ftDateTime:
        if (t == SQLITE_TEXT) {
            const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const int n = sqlite3_value_bytes(v);
            double d = 0;
            if (n == 0) w.AddNull();  // no date, as the ERP's database stores the empty text
            else if (leData(db, s, n, d)) w.AddDate(d);
            else return recusa(mensagens::kComoData);
        } else if (t != SQLITE_BLOB && rtl::IsValidDateTime(sqlite3_value_double(v))) {
            w.AddDate(sqlite3_value_double(v));
        } else {
            return recusa(mensagens::kComoData);
        }
        return std::nullopt;
    case data::ftBlob: {
        if (t != SQLITE_BLOB && t != SQLITE_TEXT) return recusa(mensagens::kComoBinario);
        const char* b = static_cast<const char*>(sqlite3_value_blob(v));
        w.AddLatin1(b, sqlite3_value_bytes(v));
        return std::nullopt;
    }
    default: {
        // A number reads as the text SQLite gives it; bytes are no text.
        if (t == SQLITE_BLOB) return recusa(mensagens::kComoTexto);
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
        w.AddUtf8(s, sqlite3_value_bytes(v));
        return std::nullopt;
    }
    }
}

// A column's value straight into a packet without a Variant.
std::optional<String> escreveValor(data::TPacketWriter& w, sqlite3_stmt* st, int i, TFieldType tipo) {
    // One lookup of the column's value; it stays valid until the next step.
    return converteValor(w, sqlite3_column_value(st, i), sqlite3_db_handle(st), tipo);
}

// A value read as a Variant, as converteValor's destination.
struct ValorLido {
    Variant v;
    void AddNull() { v = Variant::Null(); }
    void AddInteger(int64_t i) { v = i >= INT32_MIN && i <= INT32_MAX ? Variant(static_cast<int>(i)) : Variant(i); }
    void AddDouble(double d) { v = Variant(d); }
    void AddDate(double d) { v = Variant::FromDate(d); }
    void AddUtf8(const char* s, qsizetype n) { v = Variant(QString::fromUtf8(s, n)); }
    void AddLatin1(const char* s, qsizetype n) { v = Variant(QString::fromLatin1(s, n)); }
};

// Column i of the current row as a Variant; a value its type cannot hold
// fails as a fetch fails on it, naming the column and the row (linha).
Variant leValor(sqlite3_stmt* st, int i, TFieldType tipo, const String& linha = QStringLiteral("1")) {
    ValorLido l;
    if (const std::optional<String> erro = converteValor(l, sqlite3_column_value(st, i), sqlite3_db_handle(st), tipo))
        falha(mensagens::Texto(mensagens::kValorIlegivel).arg(QString::fromUtf8(sqlite3_column_name(st, i)), linha, *erro));
    return l.v;
}

void bindValor(sqlite3_stmt* st, int i, const Variant& v, TFieldType tipo = data::ftUnknown) {
    if (v.IsEmptyOrNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    if (v.IsArray() || tipo == data::ftBlob) {
        const QByteArray b = TDataPacket::VariantToBytes(v.IsArray() ? v : Variant(v.AsString()));
        sqlite3_bind_blob(st, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        return;
    }
    switch (v.VarType()) {
    case rtl::varBoolean: sqlite3_bind_int(st, i, v.AsBoolean() ? 1 : 0); break;
    case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte: case rtl::varWord:
    case rtl::varLongWord: case rtl::varInt64: case rtl::varUInt64:
        sqlite3_bind_int64(st, i, v.AsInt64());
        break;
    case rtl::varSingle: case rtl::varDouble: case rtl::varCurrency: sqlite3_bind_double(st, i, v.AsDouble()); break;
    case rtl::varDate: {
        const QByteArray t = utf8(textoData(v.AsDouble()));
        sqlite3_bind_text(st, i, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = utf8(v.AsString());
        sqlite3_bind_text(st, i, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    }
}

// Parameters as TParams::Pack makes them: [[name, value, type, param type], ...].
Variant valorParametro(const Variant& params, const String& nome, bool& achou) {
    achou = false;
    if (!params.IsArray()) return Variant::Null();
    for (int i = params.LowBound(); i <= params.HighBound(); ++i) {
        const Variant& e = params[i];
        if (!e.IsArray() || e.Count() < 2) continue;
        if (e[e.LowBound()].AsString().compare(nome, Qt::CaseInsensitive) == 0) {
            achou = true;
            return e[e.LowBound() + 1];
        }
    }
    return Variant::Null();
}

struct Stmt {
    sqlite3_stmt* st = nullptr;
    ~Stmt() { sqlite3_finalize(st); }
};

const char* const kEsquema = R"SQL(
CREATE TABLE main.DICIONARIO (OWNER TEXT NOT NULL, TABELA TEXT NOT NULL, CAMPO TEXT NOT NULL, ROTULO TEXT,
  PROTEGIDO CHAR(1) DEFAULT 'N', HABILITADO CHAR(1) DEFAULT 'S', PRIMARY KEY (OWNER, TABELA, CAMPO));
CREATE TABLE main.SEQUENCIAS (NOME TEXT PRIMARY KEY, VALOR INTEGER NOT NULL);
CREATE TABLE OXGLO.GLO_CONFIG (GRU_IN_CODIGO INTEGER NOT NULL, CON_ST_NOME VARCHAR(60) NOT NULL, CON_BL_CONFIG BLOB,
  PRIMARY KEY (GRU_IN_CODIGO, CON_ST_NOME));
CREATE TABLE OXGLO.GLO_UF (UF_ST_SIGLA CHAR(2) NOT NULL PRIMARY KEY, UF_ST_NOME VARCHAR(40) NOT NULL);
CREATE TABLE OXGLO.GLO_CIDADE (CID_IN_CODIGO NUMBER(9) NOT NULL PRIMARY KEY, CID_ST_NOME VARCHAR(60) NOT NULL,
  UF_ST_SIGLA CHAR(2) NOT NULL REFERENCES GLO_UF (UF_ST_SIGLA), CID_RE_ALIQUOTA NUMBER(9,4));
CREATE TABLE OXGLO.GLO_PESSOA (PES_IN_CODIGO NUMBER(9) NOT NULL PRIMARY KEY, PES_ST_NOME VARCHAR(80) NOT NULL,
  PES_ST_CPF VARCHAR(14), CID_IN_CODIGO NUMBER(9) REFERENCES GLO_CIDADE (CID_IN_CODIGO), PES_DT_CADASTRO DATE,
  PES_RE_LIMITE NUMBER(15,2), PES_CH_ATIVO CHAR(1) DEFAULT 'S' CHECK (PES_CH_ATIVO IN ('S', 'N')));
CREATE TABLE OXGLO.GLO_PADRAO (FIL_ST_CODIGO VARCHAR(10) NOT NULL, TAB_IN_CODIGO NUMBER(9) NOT NULL,
  PAD_ST_TEXTO VARCHAR(60), PAD_DT_INICIO DATE NOT NULL, PAD_IN_CODIGO NUMBER(9) NOT NULL, PAD_RE_NUMERO NUMBER(15,2));
INSERT INTO OXGLO.GLO_UF VALUES ('PR', 'Paraná'), ('SC', 'Santa Catarina'), ('SP', 'São Paulo');
INSERT INTO OXGLO.GLO_CIDADE VALUES (1, 'Curitiba', 'PR', 0.02), (2, 'Joinville', 'SC', 0.03), (3, 'Campinas', 'SP', NULL);
INSERT INTO main.SEQUENCIAS VALUES ('SEQ_GLO_CIDADE', 3);
INSERT INTO OXGLO.GLO_CONFIG VALUES (0, 'GRADE_PESSOAS', CAST('<DOCUMENT><LARGURA>80</LARGURA></DOCUMENT>' AS BLOB)),
  (7, 'GRADE_PESSOAS', CAST('<DOCUMENT><LARGURA>120</LARGURA></DOCUMENT>' AS BLOB));
INSERT INTO OXGLO.GLO_PADRAO VALUES ('01', 60, NULL, '2020-01-01', 3, 0), ('01', 60, NULL, '2024-01-01', 4, 12),
  ('01', 53, 'CONTABIL', '2020-01-01', 7, 0);
INSERT INTO main.DICIONARIO (OWNER, TABELA, CAMPO, ROTULO, PROTEGIDO, HABILITADO) VALUES
  ('OXGLO', 'GLO_PESSOA', 'PES_IN_CODIGO', 'Código', 'N', 'S'),
  ('OXGLO', 'GLO_PESSOA', 'PES_ST_NOME', 'Nome', 'N', 'S'),
  ('OXGLO', 'GLO_PESSOA', 'PES_ST_CPF', 'CPF', 'S', 'S'),
  ('OXGLO', 'GLO_PESSOA', 'CID_IN_CODIGO', 'Cidade', 'N', 'S'),
  ('OXGLO', 'GLO_PESSOA', 'PES_RE_LIMITE', 'Limite de crédito', 'N', 'N'),
  ('OXGLO', 'GLO_CIDADE', 'CID_IN_CODIGO', 'Código', 'N', 'S'),
  ('OXGLO', 'GLO_CIDADE', 'CID_ST_NOME', 'Cidade', 'N', 'S'),
  ('OXGLO', 'GLO_CIDADE', 'UF_ST_SIGLA', 'UF', 'N', 'S'),
  ('OXGLO', 'GLO_CONFIG', 'CON_ST_NOME', 'Documento', 'N', 'S');
)SQL";

}  // namespace

struct ProvedoresStandin::Coluna {
    String Nome, Tipo;
    bool NotNull = false, Pk = false;
    String FkTabela, FkColuna;
    String Rotulo;
    bool Protegido = false, Habilitado = true;
};

struct ProvedoresStandin::Tabela {
    String Owner, Nome;
    std::vector<Coluna> Colunas;
    const Coluna* Acha(const String& nome) const {
        for (const Coluna& c : Colunas)
            if (c.Nome.compare(nome, Qt::CaseInsensitive) == 0) return &c;
        return nullptr;
    }
    String Qualificado() const { return Owner.isEmpty() ? Nome : Owner + QLatin1Char('.') + Nome; }
};

namespace {
// Every open or close of any cursor takes a new number: work queued for a
// cursor finds out whether it is still the one it was queued for.
std::atomic<uint64_t> proximaGeracao{1};
}  // namespace

// Rows of the open cursor read before the client asked for them, as a packet's
// bytes. The next fetches take them first, whatever count they ask: the cursor
// has gone past them, so none may be dropped.
struct ProvedoresStandin::Adiantado {
    QByteArray bytes;
    qsizetype inicio = 0;          // where the first row not yet given begins
    std::vector<qsizetype> fins;   // where each row not yet given ends
    std::optional<String> falha;   // reading them failed: the next fetch reports it
};

struct ProvedoresStandin::Provedor {
    String Nome, Owner, Tabela, Sql;
    sqlite3_stmt* cursor = nullptr;
    bool temLinha = false;
    int64_t proximoId = 1;
    int passo = 0;  // the packet size the client asked for last
    uint64_t geracao = 0;
    std::optional<Adiantado> adiantado;
    // The packet header of the open cursor, kept while its fields cannot change.
    struct Cabecalho {
        uint64_t geracao = 0, versao = 0;
        QByteArray bytes;
        std::vector<TFieldType> tipos;
    };
    mutable std::optional<Cabecalho> cabecalho;
    ~Provedor() { sqlite3_finalize(cursor); }
    void fecha() {
        sqlite3_finalize(cursor);
        cursor = nullptr;
        temLinha = false;
        proximoId = 1;
        passo = 0;
        geracao = proximaGeracao++;
        adiantado.reset();
        cabecalho.reset();
    }
};

ProvedoresStandin::ProvedoresStandin(const String& arquivo) {
    expressoes();
    const QByteArray nome = arquivo.isEmpty() ? QByteArray(":memory:") : utf8(arquivo);
    // Every use of the connection holds lock_, so SQLite's own mutex is not needed.
    if (sqlite3_open_v2(nome.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const String msg = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_close(db_);
        db_ = nullptr;
        falha(mensagens::Texto(mensagens::kBancoNaoAbre).arg(msg));
    }
    RegistraFuncoesOracle(db_);
    const String oxglo = arquivo.isEmpty() ? QStringLiteral(":memory:") : arquivo + QStringLiteral(".oxglo");
    Executa(QStringLiteral("ATTACH DATABASE '%1' AS OXGLO").arg(String(oxglo).replace(QLatin1Char('\''), QStringLiteral("''"))));
    Executa(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Pages read through a mapping, not a system call each: a fetch of a small
    // packet reads a page or two, and the call costs more than the rows.
    Executa(QStringLiteral("PRAGMA main.mmap_size = 1073741824"));
    Executa(QStringLiteral("PRAGMA OXGLO.mmap_size = 1073741824"));
    // A file made by an earlier run keeps its rows.
    if (Consulta(QStringLiteral("SELECT COUNT(*) FROM OXGLO.sqlite_master WHERE name = 'GLO_CONFIG'")).AsInteger() == 0) {
        Executa(QStringLiteral("BEGIN"));
        Executa(QString::fromUtf8(kEsquema));
        Stmt s;
        sqlite3_prepare_v2(db_,
                           "INSERT INTO OXGLO.GLO_PESSOA VALUES (?, ?, ?, ?, ?, ?, 'S')", -1, &s.st, nullptr);
        for (int i = 1; i <= RegistrosExemplo; ++i) {
            sqlite3_reset(s.st);
            bindValor(s.st, 1, Variant(i));
            bindValor(s.st, 2, Variant(QStringLiteral("Pessoa %1").arg(i, 3, 10, QLatin1Char('0'))));
            bindValor(s.st, 3, Variant(QStringLiteral("%1").arg(10000000000LL + i * 7, 11, 10, QLatin1Char('0'))));
            bindValor(s.st, 4, Variant(i % 3 + 1));
            bindValor(s.st, 5, Variant::FromDate(rtl::EncodeDate(2020, 1, 1) + i));
            bindValor(s.st, 6, Variant(i * 10.5));
            if (sqlite3_step(s.st) != SQLITE_DONE) falha(QString::fromUtf8(sqlite3_errmsg(db_)));
        }
        Executa(QStringLiteral("COMMIT"));
    }
    AdicionaProvedor(QString::fromLatin1(ProvedorConfig), QStringLiteral("OXGLO"), QStringLiteral("GLO_CONFIG"),
                     QStringLiteral("SELECT * FROM OXGLO.GLO_CONFIG WHERE GRU_IN_CODIGO = :GRU_IN_CODIGO AND "
                                    "CON_ST_NOME = :CON_ST_NOME"));
    AdicionaProvedor(QStringLiteral("RDM_PR_CONSULTA_PESSOA"), QStringLiteral("OXGLO"), QStringLiteral("GLO_PESSOA"),
                     QStringLiteral("SELECT P.*, C.CID_ST_NOME FROM OXGLO.GLO_PESSOA P LEFT JOIN OXGLO.GLO_CIDADE C "
                                    "ON C.CID_IN_CODIGO = P.CID_IN_CODIGO ORDER BY P.PES_IN_CODIGO"));
    AdicionaTabelasGerais(*this);
    Executa(QStringLiteral("CREATE TABLE IF NOT EXISTS main.PROVEDORES_EMITIDOS (ULTIMO INTEGER NOT NULL)"));
    seq_ = Consulta(QStringLiteral("SELECT IFNULL(MAX(ULTIMO), 0) FROM main.PROVEDORES_EMITIDOS")).AsInt64();
    reservaNomes();
    mapeiaArquivos();
}

void ProvedoresStandin::reservaNomes() {
    // A block at a time: one write per block, not per provider. A run that
    // ends (or is killed) leaves the rest of its block unused.
    constexpr int64_t bloco = 1000;
    const int64_t ate = seq_ + bloco;
    // Straight to the file, not through Executa: no cursor reads this table,
    // so none has to read its rest first. One statement, so one transaction:
    // each costs the file several waits for the disk, and the start makes one
    // for each database.
    const QByteArray sql = QStringLiteral("INSERT OR REPLACE INTO main.PROVEDORES_EMITIDOS (rowid, ULTIMO) VALUES (1, %1)")
                               .arg(ate)
                               .toUtf8();
    char* erro = nullptr;
    if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &erro) != SQLITE_OK) {
        const String msg = QString::fromUtf8(erro ? erro : sqlite3_errmsg(db_));
        sqlite3_free(erro);
        falha(msg);
    }
    reservado_ = ate;
}

// The files' pages mapped into the process now, as a server that has run a
// while holds them: otherwise a fresh server's first fetches fault every page
// they read in one at a time while the client waits.
void ProvedoresStandin::mapeiaArquivos() {
    // Read locks on every file while their mappings are used: no other
    // connection may shrink them meanwhile.
    Executa(QStringLiteral("BEGIN"));
    try {
        for (int i = 0; const char* esquema = sqlite3_db_name(db_, i); ++i) {
            if (std::strcmp(esquema, "temp") == 0) continue;
            Consulta(QStringLiteral("SELECT COUNT(*) FROM \"%1\".sqlite_master").arg(QString::fromUtf8(esquema)));
            sqlite3_file* f = nullptr;
            if (sqlite3_file_control(db_, esquema, SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods ||
                f->pMethods->iVersion < 3)
                continue;
            sqlite3_int64 tamanho = 0;
            if (f->pMethods->xFileSize(f, &tamanho) != SQLITE_OK || tamanho <= 0) continue;
            tamanho = std::min<sqlite3_int64>(tamanho, sqlite3_int64(256) << 20);  // a start-up of a moment, whatever the file
            void* m = nullptr;
            // Null when the file is not mapped (in memory, or mapping off): nothing to do.
            if (f->pMethods->xFetch(f, 0, static_cast<int>(tamanho), &m) != SQLITE_OK || !m) continue;
#ifdef MADV_POPULATE_READ
            if (madvise(m, static_cast<size_t>(tamanho), MADV_POPULATE_READ) != 0)
#endif
            {
                const volatile char* b = static_cast<const volatile char*>(m);
                for (sqlite3_int64 k = 0; k < tamanho; k += 4096) (void)b[k];
            }
            f->pMethods->xUnfetch(f, 0, m);
        }
    } catch (...) {
        // Only a start-up that takes longer: the pages come in as they are read.
    }
    Executa(QStringLiteral("COMMIT"));
}

ProvedoresStandin::~ProvedoresStandin() {
    provedores_.clear();  // statements go before the connection
    sqlite3_close(db_);
}

void ProvedoresStandin::Executa(const String& sql) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const QByteArray texto = utf8(sql);
    const char* resto = texto.constData();
    while (*resto) {
        Stmt s;
        if (sqlite3_prepare_v2(db_, resto, -1, &s.st, &resto) != SQLITE_OK) falha(QString::fromUtf8(sqlite3_errmsg(db_)));
        if (!s.st) continue;  // blanks or a comment
        // A rollback may undo what a cursor opened in the transaction has still to read.
        if (!sqlite3_stmt_readonly(s.st) || QByteArray(sqlite3_sql(s.st)).trimmed().toUpper().startsWith("ROLLBACK"))
            preservaCursores();
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) falha(QString::fromUtf8(sqlite3_errmsg(db_)));
    }
}

qint64 ProvedoresStandin::AquecePaginas() {
    // On a virtual machine a page mapped in by the system still costs the
    // process a fault of its own, unseen by it, at its first read: a fresh
    // server's first fetch paid one for every page of rows it read.
    std::lock_guard<std::recursive_mutex> g(lock_);
    QList<QByteArray> esquemas;
    {
        Stmt s;
        s.st = prepara(QStringLiteral("PRAGMA database_list"), Variant());
        while (sqlite3_step(s.st) == SQLITE_ROW) esquemas << reinterpret_cast<const char*>(sqlite3_column_text(s.st, 1));
    }
    const auto pagina = static_cast<qint64>(sysconf(_SC_PAGESIZE));
    qint64 lidos = 0;
    for (const QByteArray& esquema : esquemas) {
        sqlite3_file* f = nullptr;
        if (sqlite3_file_control(db_, esquema.constData(), SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods ||
            f->pMethods->iVersion < 3)
            continue;
        sqlite3_int64 tamanho = 0;
        if (f->pMethods->xFileSize(f, &tamanho) != SQLITE_OK || tamanho <= 0 || tamanho > INT_MAX) continue;
        // The mapping SQLite reads through itself; none when the file is not mapped.
        void* p = nullptr;
        if (f->pMethods->xFetch(f, 0, static_cast<int>(tamanho), &p) != SQLITE_OK || !p) continue;
        const auto* b = static_cast<const volatile unsigned char*>(p);
        unsigned soma = 0;
        for (qint64 i = 0; i < tamanho; i += pagina) soma += b[i];
        (void)soma;
        f->pMethods->xUnfetch(f, 0, p);
        lidos += tamanho;
    }
    return lidos;
}

Variant ProvedoresStandin::Consulta(const String& sql) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Stmt s;
    s.st = prepara(sql, Variant());
    const int rc = sqlite3_step(s.st);
    if (rc == SQLITE_ROW) {
        int tam = 0;
        const char* d = sqlite3_column_decltype(s.st, 0);
        TFieldType t = d ? tipoDeclarado(QString::fromUtf8(d), tam) : data::ftUnknown;
        if (t == data::ftUnknown) t = tipoDoValor(sqlite3_column_type(s.st, 0), tam);
        return leValor(s.st, 0, t);
    }
    if (rc != SQLITE_DONE) falha(QString::fromUtf8(sqlite3_errmsg(db_)));
    return Variant::Null();
}

void ProvedoresStandin::AdicionaProvedor(const String& nome, const String& owner, const String& tabela, const String& sql) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto p = std::make_unique<Provedor>();
    p->Nome = nome;
    p->Owner = owner.toUpper();
    p->Tabela = tabela.toUpper();
    p->Sql = sql;
    if (!provedores_.count(nome.toUpper())) ordem_ << nome;
    provedores_[nome.toUpper()] = std::move(p);
}

QStringList ProvedoresStandin::Provedores() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return ordem_;
}

void ProvedoresStandin::EsqueceProvedores() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    provedores_.clear();
    ordem_.clear();
}

ProvedoresStandin::Provedor& ProvedoresStandin::provedor(const String& nome) {
    const auto it = provedores_.find(nome.toUpper());
    // The client asks for a new provider when the text names the one it lost.
    if (it == provedores_.end()) falha(mensagens::Texto(mensagens::kProvedorNaoEncontrado).arg(nome));
    return *it->second;
}

void ProvedoresStandin::EsqueceTabela(const String& owner, const String& nome) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    tabelas_.erase((owner + QLatin1Char('.') + nome).toUpper());
    ++versaoTabelas_;
}

const ProvedoresStandin::Tabela& ProvedoresStandin::tabela(const String& owner, const String& nome) {
    const String chave = (owner + QLatin1Char('.') + nome).toUpper();
    auto it = tabelas_.find(chave);
    if (it != tabelas_.end()) return *it->second;
    auto t = std::make_unique<Tabela>();
    t->Owner = owner.toUpper();
    t->Nome = nome.toUpper();
    if (!identificador(t->Nome) || (!t->Owner.isEmpty() && !identificador(t->Owner)))
        falha(mensagens::Texto(mensagens::kNomeTabelaInvalido).arg(t->Qualificado()));
    const String esquema = t->Owner.isEmpty() ? QStringLiteral("main") : t->Owner;
    {
        Stmt s;
        s.st = prepara(QStringLiteral("PRAGMA %1.table_info(%2)").arg(esquema, t->Nome), Variant());
        while (sqlite3_step(s.st) == SQLITE_ROW) {
            Coluna c;
            c.Nome = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.st, 1))).toUpper();
            c.Tipo = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.st, 2)));
            c.NotNull = sqlite3_column_int(s.st, 3) != 0;
            c.Pk = sqlite3_column_int(s.st, 5) != 0;
            t->Colunas.push_back(c);
        }
    }
    if (t->Colunas.empty()) falha(QStringLiteral("ORA-00942: table or view does not exist (%1)").arg(t->Qualificado()));
    {
        Stmt s;
        s.st = prepara(QStringLiteral("PRAGMA %1.foreign_key_list(%2)").arg(esquema, t->Nome), Variant());
        while (sqlite3_step(s.st) == SQLITE_ROW) {
            const String alvo = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.st, 2))).toUpper();
            const String de = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.st, 3)));
            const auto* paraTxt = reinterpret_cast<const char*>(sqlite3_column_text(s.st, 4));
            for (Coluna& c : t->Colunas)
                if (c.Nome.compare(de, Qt::CaseInsensitive) == 0) {
                    c.FkTabela = t->Owner.isEmpty() ? alvo : t->Owner + QLatin1Char('.') + alvo;
                    c.FkColuna = paraTxt ? QString::fromUtf8(paraTxt).toUpper() : c.Nome;
                }
        }
    }
    {
        Stmt s;
        s.st = prepara(QStringLiteral("SELECT CAMPO, ROTULO, PROTEGIDO, HABILITADO FROM main.DICIONARIO "
                                      "WHERE OWNER = :OWNER AND TABELA = :TABELA"),
                       Variant::Of({Variant::Of({Variant(QStringLiteral("OWNER")), Variant(t->Owner)}),
                                    Variant::Of({Variant(QStringLiteral("TABELA")), Variant(t->Nome)})}));
        while (sqlite3_step(s.st) == SQLITE_ROW) {
            const String campo = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.st, 0)));
            for (Coluna& c : t->Colunas)
                if (c.Nome.compare(campo, Qt::CaseInsensitive) == 0) {
                    c.Rotulo = leValor(s.st, 1, data::ftString).IsNull() ? String() : leValor(s.st, 1, data::ftString).AsString();
                    c.Protegido = rtl::VarToStr(leValor(s.st, 2, data::ftString)) == QLatin1String("S");
                    c.Habilitado = rtl::VarToStr(leValor(s.st, 3, data::ftString)) != QLatin1String("N");
                }
        }
    }
    return *tabelas_.emplace(chave, std::move(t)).first->second;
}

// Named parameters from the packed params; "?" ones from extras, in order.
sqlite3_stmt* ProvedoresStandin::prepara(const String& sql, const Variant& params) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, utf8(TraduzSqlOracle(sql)).constData(), -1, &st, nullptr) != SQLITE_OK) {
        const String msg = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st);
        falha(msg);
    }
    if (!st) falha(mensagens::Texto(mensagens::kComandoVazio));
    if (!sqlite3_stmt_readonly(st)) preservaCursores();
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const char* n = sqlite3_bind_parameter_name(st, i);
        if (!n) continue;
        bool achou = false;
        bindValor(st, i, valorParametro(params, QString::fromUtf8(n + 1), achou));
    }
    return st;
}

Variant ProvedoresStandin::le(sqlite3_stmt* st, const Provedor* p, int count, bool& temLinha, int64_t& proximoId,
                              int* lidas, Adiantado* antes, std::vector<qsizetype>* fins) {
    const int n = sqlite3_column_count(st);
    // A provider's cursor gives every packet the same header: it is made once.
    const bool doCursor = p && st == p->cursor;
    std::optional<data::TPacketWriter> w;
    std::vector<TFieldType> avulsos;
    const std::vector<TFieldType>* tipos = &avulsos;
    if (doCursor && p->cabecalho && p->cabecalho->geracao == p->geracao && p->cabecalho->versao == versaoTabelas_) {
        w.emplace(p->cabecalho->bytes, static_cast<size_t>(n));
        tipos = &p->cabecalho->tipos;
    } else {
        TDataPacket pk;
        const Tabela* t = nullptr;
        if (p && !p->Tabela.isEmpty()) {
            t = &tabela(p->Owner, p->Tabela);
            pk.SetAttribute(QStringLiteral("TableOwner"), p->Owner);
            pk.SetAttribute(QStringLiteral("TableName"), p->Tabela);
        }
        // A column without a declared type takes the type of its first value.
        for (int i = 0; i < n; ++i) {
            TPacketField f;
            f.Name = QString::fromUtf8(sqlite3_column_name(st, i));
            const char* d = sqlite3_column_decltype(st, i);
            f.DataType = d ? tipoDeclarado(QString::fromUtf8(d), f.Size) : data::ftUnknown;
            if (f.DataType == data::ftUnknown) {
                f.DataType = tipoDoValor(temLinha ? sqlite3_column_type(st, i) : SQLITE_NULL, f.Size);
            }
            const Coluna* c = t ? t->Acha(f.Name) : nullptr;
            if (!c) {
                f.ProviderFlags = 0;  // not a column of the table changes go to
            } else {
                f.Required = c->NotNull || c->Pk;
                if (c->Pk) f.ProviderFlags |= data::pfInKey;
                if (f.DataType == data::ftBlob || f.DataType == data::ftMemo) f.ProviderFlags &= ~unsigned(data::pfInWhere);
                if (!c->Rotulo.isEmpty()) f.Attributes.emplace_back(QStringLiteral("DISPLAYLABEL"), Variant(c->Rotulo));
                f.Attributes.emplace_back(QStringLiteral("PrimaryKey"), Variant(c->Pk));
                f.Attributes.emplace_back(QStringLiteral("ForeingKey"), Variant(!c->FkTabela.isEmpty()));
                if (!c->FkTabela.isEmpty()) {
                    f.Attributes.emplace_back(QStringLiteral("TableSource"), Variant(c->FkTabela));
                    if (c->FkColuna.compare(c->Nome, Qt::CaseInsensitive) != 0)
                        f.Attributes.emplace_back(QStringLiteral("FieldNameFK"), Variant(c->FkColuna));
                }
                f.Attributes.emplace_back(QStringLiteral("Protegido"), Variant(c->Protegido));
                f.Attributes.emplace_back(QStringLiteral("Habilitado"), Variant(c->Habilitado));
                f.Attributes.emplace_back(QStringLiteral("Required"), Variant(f.Required));
            }
            pk.Fields.push_back(std::move(f));
        }
        w.emplace(pk.Attributes, pk.Fields);
        for (const TPacketField& f : pk.Fields) avulsos.push_back(f.DataType);
        // A column without a declared type keeps the type of the cursor's first
        // row in every packet: a later value that type cannot hold is refused.
        if (doCursor) {
            p->cabecalho = Provedor::Cabecalho{p->geracao, versaoTabelas_, w->Header(), std::move(avulsos)};
            tipos = &p->cabecalho->tipos;
        }
    }
    // Rows read ahead come first; the cursor stands after them.
    if (antes && !antes->fins.empty()) {
        const size_t k = count < 0 ? antes->fins.size() : std::min(antes->fins.size(), static_cast<size_t>(count));
        if (k > 0) {
            const qsizetype fim = antes->fins[k - 1];
            w->AddEncodedRows(antes->bytes.constData() + antes->inicio, fim - antes->inicio, static_cast<int>(k));
            antes->inicio = fim;
            antes->fins.erase(antes->fins.begin(), antes->fins.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    if (fins) fins->push_back(w->RowsAt());
    // Rows go straight into the packet's bytes, one row of values at a time.
    while (temLinha && (!antes || antes->fins.empty()) && (count < 0 || w->RowCount() < count)) {
        const int64_t linha = proximoId;
        w->BeginRow(data::usUnmodified, proximoId++);
        for (int i = 0; i < n; ++i)
            if (const std::optional<String> erro = escreveValor(*w, st, i, (*tipos)[static_cast<size_t>(i)])) {
                // The row stays the cursor's next: a fetch that needs it meets the same failure.
                --proximoId;
                falha(mensagens::Texto(mensagens::kValorIlegivel)
                          .arg(QString::fromUtf8(sqlite3_column_name(st, i)))
                          .arg(linha)
                          .arg(*erro));
            }
        w->EndRow();
        if (fins) fins->push_back(w->Size());
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) falha(QString::fromUtf8(sqlite3_errmsg(db_)));
        temLinha = rc == SQLITE_ROW;
    }
    if (lidas) *lidas = w->RowCount();
    return TDataPacket::BytesToVariant(w->Finish());
}

Variant ProvedoresStandin::pacote(const String& sql, const Variant& params, const Provedor* p) {
    Stmt s;
    s.st = prepara(sql, params);
    const int rc = sqlite3_step(s.st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) falha(QString::fromUtf8(sqlite3_errmsg(db_)));
    bool tem = rc == SQLITE_ROW;
    int64_t id = 1;
    return le(s.st, p, -1, tem, id);
}

Variant ProvedoresStandin::Pacote(const String& sql, const Variant& params) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return pacote(sql, params, nullptr);
}

// ------------------------------------------------------------ numbered requests

String ProvedoresStandin::novoProvedor(const String& owner, const String& tab, const String& sql) {
    tabela(owner, tab);  // an unknown table fails here, as the server would
    if (seq_ >= reservado_) reservaNomes();
    const String nome = QString::fromLatin1(PrefixoFastScript) + QString::number(++seq_);
    AdicionaProvedor(nome, owner, tab,
                     sql.trimmed().isEmpty() ? QStringLiteral("SELECT * FROM %1.%2").arg(owner.toUpper(), tab.toUpper()) : sql);
    return nome;
}

Variant ProvedoresStandin::Opcode(const Variant& pedido) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const int lo = pedido.LowBound();
    const int n = pedido.Count();
    auto arg = [&](int i) { return i < n ? pedido[lo + i] : Variant(); };
    switch (arg(0).AsInteger()) {
    case 1: return padrao(pedido);
    case 9: {
        if (n == 2) {
            const Provedor& p = provedor(rtl::VarToStr(arg(1)));
            // A provider made on request is one client's: asking for it by name
            // gives the asker its own copy, so neither's SQL or release touches the other.
            if (p.Nome.startsWith(QLatin1String(PrefixoFastScript), Qt::CaseInsensitive) && !p.Tabela.isEmpty()) {
                const String sql = p.Sql;
                return Variant::Of({Variant(novoProvedor(p.Owner, p.Tabela, sql)), Variant(sql)});
            }
            return Variant::Of({Variant(p.Nome), Variant(p.Sql)});
        }
        if (n < 4) falha(mensagens::Texto(mensagens::kPedidoProvedorSemNome));
        return Variant(novoProvedor(rtl::VarToStr(arg(2)), rtl::VarToStr(arg(3)), rtl::VarToStr(arg(4))));
    }
    case 10: {
        const auto it = provedores_.find(rtl::VarToStr(arg(1)).toUpper());
        if (it != provedores_.end()) {
            ordem_.removeAll(it->second->Nome);
            provedores_.erase(it);
        }
        return Variant::Null();
    }
    case 56: {
        Provedor& p = provedor(rtl::VarToStr(arg(1)));
        if (!rtl::VarToStr(arg(2)).isEmpty() && !rtl::VarToStr(arg(3)).isEmpty()) {
            tabela(rtl::VarToStr(arg(2)), rtl::VarToStr(arg(3)));
            if (p.Tabela.isEmpty()) {
                p.cabecalho.reset();  // its packets now carry the table's field metadata
                p.Owner = rtl::VarToStr(arg(2)).toUpper();
                p.Tabela = rtl::VarToStr(arg(3)).toUpper();
            } else if (p.Owner.compare(rtl::VarToStr(arg(2)), Qt::CaseInsensitive) != 0 ||
                       p.Tabela.compare(rtl::VarToStr(arg(3)), Qt::CaseInsensitive) != 0) {
                // Not the provider the caller was given: moving it would send
                // its owner's reads and saves to the caller's table. Unknown to
                // the caller, who asks for one of its own.
                falha(mensagens::Texto(mensagens::kProvedorNaoEncontrado).arg(rtl::VarToStr(arg(1))));
            }
        }
        // The client registers its command before every fetch: an open cursor
        // stays while the command is the same, so paging goes on.
        const String sql = rtl::VarToStr(arg(4));
        if (!sql.trimmed().isEmpty() && sql != p.Sql) {
            p.Sql = sql;
            p.fecha();
        }
        return Variant::Null();
    }
    default: falha(mensagens::Texto(mensagens::kOpcodeNaoEProvedor).arg(arg(0).AsInteger()));
    }
}

// [1, branch, table code, text, date, sign]: the padrão in force at that date.
Variant ProvedoresStandin::padrao(const Variant& pedido) {
    const int lo = pedido.LowBound();
    if (pedido.Count() < 5) falha(mensagens::Texto(mensagens::kOpcodeSemArgumento).arg(1).arg(mensagens::Texto(mensagens::kFilialTabelaTextoData)));
    Stmt s;
    s.st = prepara(QStringLiteral("SELECT PAD_IN_CODIGO, PAD_RE_NUMERO FROM OXGLO.GLO_PADRAO "
                                  "WHERE FIL_ST_CODIGO = :F AND TAB_IN_CODIGO = :T "
                                  "AND (PAD_ST_TEXTO IS NULL OR PAD_ST_TEXTO = :X) AND PAD_DT_INICIO <= :D "
                                  "ORDER BY PAD_ST_TEXTO IS NULL, PAD_DT_INICIO DESC LIMIT 1"),
                   Variant::Of({Variant::Of({Variant("F"), Variant(rtl::VarToStr(pedido[lo + 1]))}),
                                Variant::Of({Variant("T"), Variant(pedido[lo + 2].AsInteger())}),
                                Variant::Of({Variant("X"), Variant(rtl::VarToStr(pedido[lo + 3]))}),
                                Variant::Of({Variant("D"), Variant::FromDate(pedido[lo + 4].AsDouble())})}));
    const int rc = sqlite3_step(s.st);
    if (rc == SQLITE_ROW)
        return Variant::Of({leValor(s.st, 0, data::ftInteger), Variant(sqlite3_column_double(s.st, 1))});
    if (rc != SQLITE_DONE) falha(QString::fromUtf8(sqlite3_errmsg(db_)));
    return Variant::Of({Variant(0), Variant(0.0)});
}

// ------------------------------------------------------------ lookup commands

Variant ProvedoresStandin::Comando(const String& nome, const Variant& dados) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!dados.IsArray() || dados.Count() == 0) falha(mensagens::Texto(mensagens::kPedidoProvedorSemComando));
    const int lo = dados.LowBound();
    const int n = dados.Count();
    auto arg = [&](int i) { return i < n ? dados[lo + i] : Variant(); };
    const String cmd = rtl::VarToStr(arg(0)).toUpper();
    Provedor& p = provedor(nome);
    if (cmd == QLatin1String("SQLATUAL")) return Variant(p.Sql);
    const String base = QStringLiteral("SELECT * FROM (%1) ").arg(p.Sql);
    // The provider's own parameters plus the command's values, as named parameters.
    Variant params = arg(1).IsArray() ? arg(1) : Variant::CreateArray(0, -1);
    auto comValores = [&](const std::vector<Variant>& valores) {
        Variant out = Variant::CreateArray(0, params.Count() + static_cast<int>(valores.size()) - 1);
        int k = 0;
        for (int i = params.LowBound(); i <= params.HighBound(); ++i) out[k++] = params[i];
        for (size_t i = 0; i < valores.size(); ++i)
            out[k++] = Variant::Of({Variant(QStringLiteral("V%1_").arg(i)), valores[i]});
        return out;
    };
    if (cmd == QLatin1String("E")) {
        const String campo = coluna(rtl::VarToStr(arg(2)));
        return pacote(QStringLiteral("SELECT COUNT(*) AS EXISTE FROM (%1) WHERE %2 = :V0_").arg(p.Sql, campo),
                      comValores({arg(3)}), nullptr);
    }
    if (cmd == QLatin1String("P")) {
        const QStringList campos = lista(rtl::VarToStr(arg(2)));
        const Variant texto(rtl::VarToStr(arg(3)));
        // Exact match field by field in priority order, then the text as a prefix.
        for (const char* forma : {"CAST(%1 AS TEXT) = :V0_", "UPPER(CAST(%1 AS TEXT)) LIKE UPPER(:V0_) || '%'"})
            for (const String& c : campos) {
                const Variant r = pacote(base + QStringLiteral("WHERE ") + QString::fromLatin1(forma).arg(c),
                                         comValores({texto}), &p);
                if (!TDataPacket::FromVariant(r).Rows.empty()) return r;
            }
        return pacote(base + QStringLiteral("WHERE 0"), params, &p);
    }
    if (cmd == QLatin1String("L")) {
        const QStringList campos = lista(rtl::VarToStr(arg(2)));
        if (campos.isEmpty()) falha(mensagens::Texto(mensagens::kSemChaveLocalizar));
        std::vector<Variant> valores;
        const Variant v = arg(3);
        for (int i = 0; i < campos.size(); ++i)
            valores.push_back(v.IsArray() ? (i < v.Count() ? v[v.LowBound() + i] : Variant::Null()) : v);
        QStringList cond;
        for (int i = 0; i < campos.size(); ++i) cond << QStringLiteral("%1 = :V%2_").arg(campos[i]).arg(i);
        return pacote(base + QStringLiteral("WHERE ") + cond.join(QStringLiteral(" AND ")), comValores(valores), &p);
    }
    if (cmd == QLatin1String("M")) {
        const QStringList campos = lista(rtl::VarToStr(arg(2)));
        if (campos.isEmpty()) falha(mensagens::Texto(mensagens::kSemChaveMaximo));
        return pacote(QStringLiteral("SELECT MAX(%1) AS MAXIMO FROM (%2)").arg(campos.last(), p.Sql), params, nullptr);
    }
    if (cmd == QLatin1String("S")) {
        String seq = rtl::VarToStr(arg(1)).toUpper();
        if (seq.contains(QLatin1Char('.'))) seq = seq.mid(seq.lastIndexOf(QLatin1Char('.')) + 1);
        const Variant ps = Variant::Of({Variant::Of({Variant("N"), Variant(seq)})});
        {
            Stmt s;
            s.st = prepara(QStringLiteral("UPDATE main.SEQUENCIAS SET VALOR = VALOR + 1 WHERE NOME = :N"), ps);
            if (sqlite3_step(s.st) != SQLITE_DONE) falha(QString::fromUtf8(sqlite3_errmsg(db_)));
        }
        if (sqlite3_changes(db_) == 0) falha(QStringLiteral("ORA-02289: sequence %1 does not exist").arg(seq));
        return pacote(QStringLiteral("SELECT VALOR AS NEXTVAL FROM main.SEQUENCIAS WHERE NOME = :N"), ps, nullptr);
    }
    falha(mensagens::Texto(mensagens::kComandoProvedorDesconhecido).arg(cmd));
}

// ------------------------------------------------------------ application-server interface

void ProvedoresStandin::abre(Provedor& p, const String& sql, const Variant& params) {
    p.fecha();
    p.cursor = prepara(sql, params);
    const int rc = sqlite3_step(p.cursor);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const String msg = QString::fromUtf8(sqlite3_errmsg(db_));
        p.fecha();
        falha(msg);
    }
    p.temLinha = rc == SQLITE_ROW;
}

// After the reply is out, the connection reads ahead while the client walks
// this packet, so that two packets of the same size are ready: the next request
// is answered at once and the read after it overlaps the client again.
void ProvedoresStandin::agendaLeitura(const Provedor& p, int count) {
    if (count <= 0 || !p.temLinha) return;
    remoting::AfterReply([this, nome = p.Nome, g = p.geracao, count] { adianta(nome, g, count); });
}

void ProvedoresStandin::adianta(const String& nome, uint64_t geracao, int count) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const auto it = provedores_.find(nome.toUpper());
    if (it == provedores_.end() || it->second->geracao != geracao) return;
    // A second packet only while packets are small: a large one is held once at most.
    leAdiante(*it->second, static_cast<size_t>(count) + static_cast<size_t>(std::min(count, 4096)), count);
}

void ProvedoresStandin::leAdiante(Provedor& p, size_t alvo, int count) {
    Adiantado a;
    if (p.adiantado) a = std::move(*p.adiantado);
    // A packet at a time, so that a failure keeps the packets read before it.
    while (p.cursor && p.temLinha && !a.falha && a.fins.size() < alvo) {
        try {
            std::vector<qsizetype> fins;
            const int n = static_cast<int>(std::min(static_cast<size_t>(count), alvo - a.fins.size()));
            const QByteArray novos =
                TDataPacket::VariantToBytes(le(p.cursor, &p, n, p.temLinha, p.proximoId, nullptr, nullptr, &fins));
            if (a.fins.empty()) {
                a.bytes = novos;
                a.inicio = fins.front();
                a.fins.assign(fins.begin() + 1, fins.end());
            } else {
                // The new rows go after those not given yet, in the same buffer:
                // the rows given are dropped in place and its room is reused, so
                // no packet's bytes are copied into a fresh allocation each time.
                a.bytes.truncate(a.fins.back());
                if (a.inicio > 0) {
                    a.bytes.remove(0, a.inicio);
                    for (qsizetype& f : a.fins) f -= a.inicio;
                    a.inicio = 0;
                }
                const qsizetype desloca = a.fins.back() - fins.front();
                a.bytes.append(novos.constData() + fins.front(), fins.back() - fins.front());
                for (size_t i = 1; i < fins.size(); ++i) a.fins.push_back(fins[i] + desloca);
            }
        } catch (const std::exception& e) {
            // The cursor is where a fetch of that packet would have left it: the
            // fetch that needs rows past those kept reports the failure.
            const auto* ex = dynamic_cast<const rtl::Exception*>(&e);
            a.falha = ex ? ex->Message : QString::fromLocal8Bit(e.what());
        }
    }
    if (!a.fins.empty() || a.falha) p.adiantado = std::move(a);
    else p.adiantado.reset();
}

// SQLite lets an open statement of a connection see that connection's later
// writes; a server cursor reads as of its opening. The rest of each open
// cursor is read first, so no row written afterwards reaches a client twice or
// a changed one as changed.
void ProvedoresStandin::preservaCursores() {
    for (auto& [nome, p] : provedores_)
        if (p->cursor && p->temLinha) leAdiante(*p, SIZE_MAX, p->passo > 0 ? p->passo : 4096);
}

Variant ProvedoresStandin::GetRecords(const String& nome, int count, int& recsOut, int options,
                                      const String& commandText, const Variant& params) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Provedor& p = provedor(nome);
    if (!p.cursor || (options & (data::grReset | data::grMetaData))) {
        abre(p, commandText.trimmed().isEmpty() ? p.Sql : commandText, params);
    } else if (p.adiantado && p.adiantado->falha && (count < 0 || p.adiantado->fins.size() < size_t(count))) {
        const String msg = *p.adiantado->falha;
        p.adiantado.reset();
        falha(msg);
    }
    int lidas = 0;
    const Variant pk = le(p.cursor, &p, count, p.temLinha, p.proximoId, &lidas, p.adiantado ? &*p.adiantado : nullptr);
    if (p.adiantado && p.adiantado->fins.empty() && !p.adiantado->falha) p.adiantado.reset();
    recsOut = lidas;
    p.passo = count;
    agendaLeitura(p, count);
    return pk;
}

Variant ProvedoresStandin::ApplyUpdates(const String& nome, const Variant& delta, int maxErrors, int& errorCount) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Provedor& p = provedor(nome);
    if (p.Tabela.isEmpty()) falha(mensagens::Texto(mensagens::kProvedorSemTabelaAplicar).arg(p.Nome));
    const Tabela& t = tabela(p.Owner, p.Tabela);
    const TDataPacket d = TDataPacket::FromVariant(delta);

    // Packet fields that are columns of the table, and which of them identify a row.
    std::vector<int> cols, chave;
    // A packet read through a provider without a table carries no update
    // flags: the table's own columns decide then, as a server's provider does.
    bool semFlags = true;
    for (const TPacketField& f : d.Fields)
        if (f.ProviderFlags & data::pfInUpdate) semFlags = false;
    for (int k = 0; k < static_cast<int>(d.Fields.size()); ++k) {
        const TPacketField& f = d.Fields[static_cast<size_t>(k)];
        const Coluna* c = t.Acha(f.Name);
        if (!c || !(semFlags || (f.ProviderFlags & data::pfInUpdate))) continue;
        cols.push_back(k);
        if (c->Pk) chave.push_back(k);
    }
    if (chave.empty())
        for (int k : cols)
            if (d.Fields[static_cast<size_t>(k)].ProviderFlags & data::pfInKey) chave.push_back(k);
    auto ehBlob = [&](int k) {
        const TFieldType ft = d.Fields[static_cast<size_t>(k)].DataType;
        return ft == data::ftBlob || ft == data::ftMemo;
    };
    if (chave.empty())
        for (int k : cols)
            if (!ehBlob(k)) chave.push_back(k);
    auto nomeCol = [&](int k) { return coluna(d.Fields[static_cast<size_t>(k)].Name); };
    auto executa = [&](const String& sql, const std::vector<std::pair<Variant, TFieldType>>& valores) {
        Stmt s;
        s.st = prepara(sql, Variant());
        for (size_t i = 0; i < valores.size(); ++i) bindValor(s.st, static_cast<int>(i) + 1, valores[i].first, valores[i].second);
        if (sqlite3_step(s.st) != SQLITE_DONE) falha(QString::fromUtf8(sqlite3_errmsg(db_)));
        return sqlite3_changes(db_);
    };
    auto tipo = [&](int k) { return d.Fields[static_cast<size_t>(k)].DataType; };
    // The row's field k holds valor. A date matches whatever text of the same
    // instant is stored ('T', without seconds...), as it was read; no date
    // matches NULL and the empty text, both read as no date.
    auto igual = [&](int k, const Variant& valor, QStringList& cond, std::vector<std::pair<Variant, TFieldType>>& vs) {
        if (tipo(k) == data::ftDateTime && valor.IsEmptyOrNull()) {
            cond << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(nomeCol(k));
            return;
        }
        if (tipo(k) == data::ftDateTime && valor.VarType() == rtl::varDate) {
            cond << QStringLiteral("(%1 IS ? OR julianday(%1) = julianday(?))").arg(nomeCol(k));
            vs.emplace_back(valor, tipo(k));
        } else {
            cond << nomeCol(k) + QStringLiteral(" IS ?");
        }
        vs.emplace_back(valor, tipo(k));
    };
    // The row as the server holds it now, by packet field; Null when it is gone.
    auto atual = [&](const std::vector<Variant>& orig) -> Variant {
        QStringList cond;
        std::vector<std::pair<Variant, TFieldType>> vs;
        for (int k : chave) igual(k, orig[static_cast<size_t>(k)], cond, vs);
        QStringList sel;
        for (const TPacketField& f : d.Fields) sel << (t.Acha(f.Name) ? coluna(f.Name) : QStringLiteral("NULL"));
        Stmt s;
        s.st = prepara(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(sel.join(QLatin1Char(',')), t.Qualificado(),
                                                                        cond.join(QStringLiteral(" AND "))), Variant());
        for (size_t i = 0; i < vs.size(); ++i) bindValor(s.st, static_cast<int>(i) + 1, vs[i].first, vs[i].second);
        if (sqlite3_step(s.st) != SQLITE_ROW) return Variant::Null();
        // The row is named by its key, as the user knows it.
        QStringList linha;
        for (int k : chave) linha << nomeCol(k) + QStringLiteral(" = ") + rtl::VarToStr(orig[static_cast<size_t>(k)]);
        Variant out = Variant::CreateArray(0, static_cast<int>(d.Fields.size()) - 1);
        for (int k = 0; k < static_cast<int>(d.Fields.size()); ++k)
            out[k] = leValor(s.st, k, tipo(k), linha.join(QStringLiteral(", ")));
        return out;
    };
    const String naoAchado = mensagens::Texto(mensagens::kRegistroAlterado);
    // A change is for one row: without a key, exact copies would all take it.
    String varios;
    auto umaLinha = [&](int linhas) {
        if (linhas == 0) falha(naoAchado);
        if (linhas > 1) {
            varios = mensagens::Texto(mensagens::kMaisDeUmRegistro).arg(linhas);
            falha(varios);
        }
    };

    std::vector<Variant> recusas;
    Executa(QStringLiteral("SAVEPOINT APLICA"));
    for (const TPacketRow& r : d.Rows) {
        Executa(QStringLiteral("SAVEPOINT LINHA"));
        try {
            const std::vector<Variant>& orig = r.Status == data::usModified ? r.Original : r.Values;
            QStringList cond;
            std::vector<std::pair<Variant, TFieldType>> vs;
            switch (r.Status) {
            case data::usInserted: {
                QStringList nomes, marcas;
                for (int k : cols)
                    if (!r.Values[static_cast<size_t>(k)].IsEmptyOrNull()) {
                        nomes << nomeCol(k);
                        marcas << QStringLiteral("?");
                        vs.emplace_back(r.Values[static_cast<size_t>(k)], tipo(k));
                    }
                executa(nomes.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t.Qualificado())
                                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(t.Qualificado(), nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                        vs);
                break;
            }
            case data::usModified: {
                QStringList sets;
                std::vector<int> mudou;
                for (int k : cols)
                    if (r.Values[static_cast<size_t>(k)] != r.Original[static_cast<size_t>(k)]) {
                        sets << nomeCol(k) + QStringLiteral(" = ?");
                        vs.emplace_back(r.Values[static_cast<size_t>(k)], tipo(k));
                        mudou.push_back(k);
                    }
                if (sets.isEmpty()) break;
                // Keys plus the changed fields as they were: another user's change is caught.
                for (int k : cols)
                    if (std::find(chave.begin(), chave.end(), k) != chave.end() ||
                        (std::find(mudou.begin(), mudou.end(), k) != mudou.end() && !ehBlob(k)))
                        igual(k, orig[static_cast<size_t>(k)], cond, vs);
                umaLinha(executa(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                     .arg(t.Qualificado(), sets.join(QLatin1Char(',')), cond.join(QStringLiteral(" AND "))),
                                 vs));
                break;
            }
            case data::usDeleted: {
                for (int k : chave) igual(k, orig[static_cast<size_t>(k)], cond, vs);
                umaLinha(executa(QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.Qualificado(), cond.join(QStringLiteral(" AND "))),
                                 vs));
                break;
            }
            case data::usUnmodified: break;
            }
            Executa(QStringLiteral("RELEASE LINHA"));
        } catch (const rtl::Exception& e) {
            const int codigo = e.Message == naoAchado || e.Message == varios ? 0 : sqlite3_extended_errcode(db_);
            Executa(QStringLiteral("ROLLBACK TO LINHA; RELEASE LINHA"));
            const std::vector<Variant>& orig = r.Status == data::usModified ? r.Original : r.Values;
            Variant cur;
            try {
                cur = r.Status == data::usInserted ? Variant::Null() : atual(orig);
            } catch (...) {
                // A row the server cannot read fails the save, as it fails a
                // fetch; the rows already applied go with it, as the client
                // keeps them all pending.
                Executa(QStringLiteral("ROLLBACK TO APLICA; RELEASE APLICA"));
                throw;
            }
            recusas.push_back(Variant::Of({Variant(r.RowId), Variant(e.Message), Variant(codigo), cur}));
        }
    }
    errorCount = static_cast<int>(recusas.size());
    if (maxErrors >= 0 && errorCount > maxErrors) Executa(QStringLiteral("ROLLBACK TO APLICA"));
    Executa(QStringLiteral("RELEASE APLICA"));
    if (recusas.empty()) return Variant::Null();
    Variant out = Variant::CreateArray(0, static_cast<int>(recusas.size()) - 1);
    for (size_t i = 0; i < recusas.size(); ++i) out[static_cast<int>(i)] = recusas[i];
    return out;
}

void ProvedoresStandin::ApplyUpdatesCombinado(const String& Provedores, const Variant& Deltas) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const QStringList entradas = Provedores.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!entradas.isEmpty() && (!Deltas.IsArray() || Deltas.Count() < entradas.size()))
        falha(mensagens::Texto(mensagens::kMenosDeltas).arg(entradas.size()));
    Executa(QStringLiteral("SAVEPOINT COMBINADO"));
    try {
        for (int i = 0; i < entradas.size(); ++i) {
            const String nome = entradas[i].section(QLatin1Char(','), 0, 0);
            int erros = 0;
            const Variant r = ApplyUpdates(nome, Deltas[Deltas.LowBound() + i], 0, erros);
            if (erros > 0) {
                const Variant& primeira = r[r.LowBound()];
                falha(QStringLiteral("%1: %2").arg(nome, rtl::VarToStr(primeira[primeira.LowBound() + 1])));
            }
        }
    } catch (...) {
        Executa(QStringLiteral("ROLLBACK TO COMBINADO; RELEASE COMBINADO"));
        throw;
    }
    Executa(QStringLiteral("RELEASE COMBINADO"));
}

void ProvedoresStandin::Execute(const String& nome, const String& commandText, const Variant& params) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Provedor& p = provedor(nome);
    Stmt s;
    s.st = prepara(commandText.trimmed().isEmpty() ? p.Sql : commandText, params);
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) falha(QString::fromUtf8(sqlite3_errmsg(db_)));
}

Variant ProvedoresStandin::GetParams(const String& nome) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Provedor& p = provedor(nome);
    Stmt s;
    s.st = prepara(p.Sql, Variant());
    QStringList nomes;
    for (int i = 1; i <= sqlite3_bind_parameter_count(s.st); ++i)
        if (const char* n = sqlite3_bind_parameter_name(s.st, i)) nomes << QString::fromUtf8(n + 1);
    if (nomes.isEmpty()) return Variant::Null();
    Variant out = Variant::CreateArray(0, static_cast<int>(nomes.size()) - 1);
    for (int i = 0; i < nomes.size(); ++i)
        out[i] = Variant::Of({Variant(nomes[i]), Variant::Null(), Variant(static_cast<int>(data::ftUnknown)),
                              Variant(static_cast<int>(data::ptInput))});
    return out;
}

// The rows of a packet read again from the table by their keys.
Variant ProvedoresStandin::RowRequest(const String& nome, const Variant& row) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Provedor& p = provedor(nome);
    if (p.Tabela.isEmpty()) falha(mensagens::Texto(mensagens::kProvedorSemTabela).arg(p.Nome));
    const Tabela& t = tabela(p.Owner, p.Tabela);
    const TDataPacket d = TDataPacket::FromVariant(row);
    TDataPacket out;
    for (const TPacketRow& r : d.Rows) {
        QStringList cond;
        std::vector<Variant> vs;
        for (size_t k = 0; k < d.Fields.size(); ++k)
            if (const Coluna* c = t.Acha(d.Fields[k].Name); c && c->Pk) {
                cond << QStringLiteral("%1 = :V%2_").arg(coluna(c->Nome)).arg(vs.size());
                vs.push_back(r.Values[k]);
            }
        if (cond.isEmpty()) falha(mensagens::Texto(mensagens::kLinhaSemChave).arg(t.Qualificado()));
        Variant ps = Variant::CreateArray(0, static_cast<int>(vs.size()) - 1);
        for (size_t i = 0; i < vs.size(); ++i) ps[static_cast<int>(i)] = Variant::Of({Variant(QStringLiteral("V%1_").arg(i)), vs[i]});
        TDataPacket um = TDataPacket::FromVariant(
            pacote(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(t.Qualificado(), cond.join(QStringLiteral(" AND "))), ps, &p));
        if (out.Fields.empty()) out.Fields = um.Fields;
        for (TPacketRow& x : um.Rows) {
            x.RowId = r.RowId;
            out.Rows.push_back(std::move(x));
        }
    }
    return out.ToVariant();
}

Variant ProvedoresStandin::ProviderNames() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    Variant out = Variant::CreateArray(0, static_cast<int>(ordem_.size()) - 1);
    for (int i = 0; i < ordem_.size(); ++i) out[i] = Variant(ordem_[i]);
    return out;
}

}  // namespace standins
