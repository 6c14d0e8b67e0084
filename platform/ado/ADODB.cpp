/*
 * Implements the ADO connection and query components over a detail::Backend. A connection resolves
 * its connection string, merging a .udl file's properties with the string's own, opens the backend
 * on demand and keeps the list of queries that use it. A query joins its SQL lines, writes them to
 * the optional trace file, passes them to the statement hook, then executes them and keeps the
 * whole result set in memory, with a cursor moving over it. Each TField reads its value through
 * its query at the current row, so a field lives only while the query stays open. Closing a
 * connection closes every attached query, and transactions are one level deep, tracked by a flag.
 */
#include "ado/ADODB.h"
#include "ado/MensagensAdo.h"

#include "ado/Backend.h"
#include "ado/Udl.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace ado {

using mensagens::Texto;

using rtl::String;
using rtl::Variant;

// ---------------------------------------------------------------- TField

bool TField::IsNull() const { return query_->nullAt(index_); }

// The result set's text path comes first. Only when textAt declines does the Variant get read,
// with NULL or Empty turned into ''. A closed or empty query answers through textAt itself with
// ''.
String TField::AsString() const {
    String s;
    if (query_->textAt(index_, s)) return s;
    const Variant v = query_->valueAt(index_);
    return v.IsEmptyOrNull() ? String() : v.AsString();
}

// Same two-step read as AsString. A string Variant is parsed with StrToFloat, and NULL or Empty
// gives 0.
double TField::AsFloat() const {
    double d = 0;
    if (query_->numberAt(index_, d)) return d;
    const Variant v = query_->valueAt(index_);
    if (v.IsEmptyOrNull()) return 0;
    if (v.IsString()) return rtl::StrToFloat(v.AsString());
    return v.AsDouble();
}

// Goes through AsLargeInt, so strings are parsed and NULL gives 0, then narrows the result with
// static_cast.
int TField::AsInteger() const { return static_cast<int>(AsLargeInt()); }

// Has no fast path and reads only the Variant. A string that TryStrToInt64 rejects raises
// EConvertError naming the text.
int64_t TField::AsLargeInt() const {
    const Variant v = query_->valueAt(index_);
    if (v.IsEmptyOrNull()) return 0;
    if (v.IsString()) {
        int64_t out = 0;
        if (!rtl::TryStrToInt64(v.AsString(), out))
            throw rtl::EConvertError(Texto(rtl::mensagens::kInteiroInvalido).arg(v.AsString()));
        return out;
    }
    return v.AsInt64();
}

// Maps Empty to Null, so callers test for a single kind of absent value.
Variant TField::Value() const {
    const Variant v = query_->valueAt(index_);
    return v.IsEmptyOrNull() ? Variant::Null() : v;
}

// ---------------------------------------------------------------- statement trace

namespace {

// $OX_ADO_RASTRO names a file that receives, in order, every statement sent
// through any connection and every open, close and transaction: the stream a
// whole run sends, to compare between two builds. Each record is a header line
// "-- <connection> <event>" and, for a statement, its text and a line feed.
std::FILE* arquivoRastro() {
    // The function-local static opens the file once, on the first trace. With the variable unset
    // or fopen failing, f stays null and every later trace costs one null check.
    static std::FILE* f = [] {
        const QByteArray nome = qgetenv("OX_ADO_RASTRO");
        return nome.isEmpty() ? nullptr : std::fopen(nome.constData(), "ab");
    }();
    return f;
}

// c is null for a query with no connection; it is traced as "(sem conexão)".
void rastreia(const TADOConnection* c, const char* evento, const String* texto = nullptr) {
    std::FILE* f = arquivoRastro();
    if (!f) return;
    QByteArray r = "-- " + (c ? c->Name().toUtf8() : QByteArray("(sem conexão)")) + ' ' + evento + '\n';
    if (texto) r += texto->toUtf8() + '\n';
    std::fwrite(r.constData(), 1, size_t(r.size()), f);
    std::fflush(f);  // a run that ends by abort or signal keeps what it sent
}

}  // namespace

// ---------------------------------------------------------------- TADOConnection

TADOConnection::TADOConnection(classes::TComponent* AOwner) : classes::TComponent(AOwner) {}

// Loops over a copy because SetConnection(nullptr) calls detach, which erases from queries_. Each
// query is closed and left with no connection pointer.
TADOConnection::~TADOConnection() {
    for (TADOQuery* q : std::vector<TADOQuery*>(queries_)) q->SetConnection(nullptr);
    backend_.reset();
}

// An unchanged string keeps the connection open. Any change closes first, so the next Open uses
// the new string.
void TADOConnection::SetConnectionString(const String& value) {
    if (value == connectionString_) return;
    Close();
    connectionString_ = value;
}

// Does nothing when already open. With "File Name" given, the .udl's properties are the base and
// the string's other keys only fill gaps: "File Name=a.udl;Provider=P" keeps the file's provider
// if it names one, else takes P. provider_ applies only when neither names one.
void TADOConnection::Open() {
    if (backend_) return;
    detail::OpenOptions opts;
    TInitString given = TInitString::Parse(connectionString_);
    const String udl = given.Value(QStringLiteral("File Name"));
    if (given.Has(QStringLiteral("File Name"))) {
        opts.props = TInitString::Parse(ReadUdlFile(udl));
        opts.baseFolder = QFileInfo(udl).absolutePath();
        given.Remove(QStringLiteral("File Name"));
        for (const auto& kv : given.Items())  // the connection string adds what the file does not say
            if (!opts.props.Has(kv.first)) opts.props.Set(kv.first, kv.second);
    } else {
        opts.props = given;
    }
    if (!opts.props.Has(QStringLiteral("Provider"))) opts.props.Set(QStringLiteral("Provider"), provider_);
    rastreia(this, "open");
    opts.connectTimeout = connectionTimeout_;
    opts.commandTimeout = commandTimeout_;
    backend_ = detail::OpenBackend(opts);
    // A fresh backend starts outside any transaction.
    inTransaction_ = false;
}

void TADOConnection::Close() {
    // Traces "close" only when a backend exists, but the queries are closed either way.
    if (backend_) rastreia(this, "close");
    for (TADOQuery* q : std::vector<TADOQuery*>(queries_)) q->Close();
    backend_.reset();  // an open transaction is rolled back with the connection
    inTransaction_ = false;
}

// The ReconnectScope object lives through Close, SetConnectionString and Open. The explicit Close
// makes the same string reopen too, since SetConnectionString alone would do nothing.
void TADOConnection::Reconnect(const String& connectionString) {
    const detail::ReconnectScope reconnecting;
    Close();
    SetConnectionString(connectionString);
    Open();
}

detail::Backend& TADOConnection::Backend() {
    if (!backend_) Open();
    return *backend_;
}

// Only one level is allowed and the result is always 1. The flag is set only after beginTrans
// returns, so a failed begin leaves it false.
int TADOConnection::BeginTrans() {
    if (inTransaction_) throw rtl::EOleException(Texto(mensagens::kTransacaoAtiva));
    rastreia(this, "begin");
    Backend().beginTrans();
    inTransaction_ = true;
    return 1;
}

// The flag is cleared before commitTrans, so a commit that throws still leaves the connection
// outside the transaction.
void TADOConnection::CommitTrans() {
    if (!inTransaction_ || !backend_) throw rtl::EOleException(Texto(mensagens::kSemTransacao));
    rastreia(this, "commit");
    inTransaction_ = false;
    backend_->commitTrans();
}

// Clears the flag before the backend call, as CommitTrans does.
void TADOConnection::RollbackTrans() {
    if (!inTransaction_ || !backend_) throw rtl::EOleException(Texto(mensagens::kSemTransacao));
    rastreia(this, "rollback");
    inTransaction_ = false;
    backend_->rollbackTrans();
}

// Ignores duplicates, so the list holds each query once.
void TADOConnection::attach(TADOQuery* q) {
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end()) queries_.push_back(q);
}

void TADOConnection::detach(TADOQuery* q) { queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end()); }

// ---------------------------------------------------------------- TADOQuery

TADOQuery::TADOQuery(classes::TComponent* AOwner) : classes::TComponent(AOwner) {}

TADOQuery::~TADOQuery() {
    if (connection_) connection_->detach(this);
}

// Closes first so that no result set of the old connection survives, then moves the query from one
// connection's list to the other's.
void TADOQuery::SetConnection(TADOConnection* value) {
    if (value == connection_) return;
    Close();
    if (connection_) connection_->detach(this);
    connection_ = value;
    if (connection_) connection_->attach(this);
}

// Ends every line with CR LF, the last included. commandText, the text actually sent, joins with
// LF and sends a single line as it is.
String TADOQuery::SQLText() const {
    String out;
    for (const String& line : sql_) out += line + QStringLiteral("\r\n");
    return out;
}

static detail::Backend& backendOf(TADOConnection* c) {
    if (!c) throw rtl::EDatabaseError(Texto(mensagens::kSemConexao));
    return c->Backend();
}

namespace {
// A function-local static, empty until SetStatementHook is called.
TStatementHook& statementHook() {
    static TStatementHook h;
    return h;
}
}  // namespace

void SetStatementHook(TStatementHook hook) { statementHook() = std::move(hook); }

// An active query is left as it is; running it again needs Close first. The trace is written
// before the hook, so statements the hook stops are traced too.
void TADOQuery::Open() {
    if (active_) return;
    rowsAffected_ = 0;
    const String text = commandText();  // joined once: a batch is long
    rastreia(connection_, "open query", &text);
    if (statementHook()) statementHook()(connection_, text);
    detail::ExecResult r = backendOf(connection_).execute(text, commandTimeout_);
    rowsAffected_ = static_cast<int>(r.rowsAffected);
    // The statement has already run when this raises, and rowsAffected_ keeps its count.
    if (!r.hasResultSet) throw rtl::EDatabaseError(Texto(mensagens::kSemConjuntoRegistros));
    data_ = std::make_unique<detail::ResultSet>(std::move(r.data));
    fields_.clear();
    porNome_.clear();
    // Fields follow column order, and each name is stored both as spelt and upper-cased.
    for (int i = 0; i < data_->columns.size(); ++i) {
        fields_.push_back(std::make_unique<TField>(this, i, data_->columns[i]));
        // The first of a repeated name wins, under its own spelling and upper-cased.
        for (const rtl::String& chave : {data_->columns[i], data_->columns[i].toUpper()})
            if (!porNome_.contains(chave)) porNome_.insert(chave, fields_.back().get());
    }
    active_ = true;
    // Puts the cursor on row 0, with Eof true only when there are no rows.
    First();
}

// Any open result set is closed before the command is sent.
int TADOQuery::ExecSQL() {
    Close();
    rowsAffected_ = 0;  // a failed command must not show the count of the one before
    const String text = commandText();  // joined once: a batch is long
    rastreia(connection_, "exec", &text);
    if (statementHook()) statementHook()(connection_, text);
    const detail::ExecResult r = backendOf(connection_).execute(text, commandTimeout_);
    rowsAffected_ = static_cast<int>(r.rowsAffected);
    return rowsAffected_;
}

// Leaves rowsAffected_ alone, so the count stays readable after closing.
void TADOQuery::Close() {
    active_ = false;
    fields_.clear();
    porNome_.clear();
    data_.reset();
    current_ = 0;
    eof_ = bof_ = true;
}

int TADOQuery::rowCount() const { return data_ ? data_->rowCount() : 0; }

void TADOQuery::checkActive() const {
    if (!active_) throw rtl::EDatabaseError(Texto(mensagens::kConjuntoFechado).arg(Name()));
}

void TADOQuery::First() {
    checkActive();
    current_ = 0;
    bof_ = true;
    eof_ = rowCount() == 0;
}

// Eof is true even when there are rows. With 3 rows current_ is 2, and a Prior then moves to 1 and
// clears Eof.
void TADOQuery::Last() {
    checkActive();
    current_ = std::max(0, rowCount() - 1);
    eof_ = true;
    bof_ = rowCount() == 0;
}

// At the last row, Eof is set without moving. With 2 rows, First gives 0, Next gives 1, and the
// next Next sets Eof with current_ still 1.
void TADOQuery::Next() {
    checkActive();
    if (current_ + 1 < rowCount()) {
        ++current_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void TADOQuery::Prior() {
    checkActive();
    if (current_ > 0) {
        --current_;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

// Does not require an open query: a closed one reports empty, while RecordCount raises.
bool TADOQuery::IsEmpty() const { return rowCount() == 0; }

int TADOQuery::RecordCount() const {
    checkActive();
    return rowCount();
}

TField* TADOQuery::Fields(int index) const {
    // On a closed query FieldCount is 0, so every index raises.
    if (index < 0 || index >= FieldCount()) throw rtl::EListError(Texto(mensagens::kIndiceForaDosLimites).arg(index));
    return fields_[index].get();
}

TField* TADOQuery::FindField(const String& name) const {
    // Copies read every column of every row by name: a hash keeps that cheap. A name
    // found under another spelling is remembered under the one asked for, so that the
    // next row finds it without an upper-cased copy.
    auto it = porNome_.constFind(name);
    if (it != porNome_.constEnd()) return it.value();
    // For a column "Nome", asking "nome" misses the exact key, finds "NOME", and is then cached
    // under "nome". A miss is not cached, so each later miss scans again.
    it = porNome_.constFind(name.toUpper());
    TField* found = it != porNome_.constEnd() ? it.value() : nullptr;
    for (const auto& f : fields_)
        if (!found && f->FieldName().compare(name, Qt::CaseInsensitive) == 0) found = f.get();
    if (found) porNome_.insert(name, found);
    return found;
}

TField* TADOQuery::FieldByName(const String& name) const {
    if (TField* f = FindField(name)) return f;
    throw rtl::EDatabaseError(Texto(mensagens::kCampoNaoEncontrado).arg(name));
}

Variant TADOQuery::valueAt(int column) const {
    // A closed or empty query reads as Null. textAt and numberAt answer that case themselves with
    // '' and 0.
    if (!active_ || rowCount() == 0) return Variant::Null();
    return data_->value(current_, column);
}

bool TADOQuery::textAt(int column, String& out) const {
    if (!active_ || rowCount() == 0) {
        out = String();
        return true;
    }
    return data_->textAt(current_, column, out);
}

bool TADOQuery::numberAt(int column, double& out) const {
    if (!active_ || rowCount() == 0) {
        out = 0;
        return true;
    }
    return data_->numberAt(current_, column, out);
}

// Also true on a closed or empty query.
bool TADOQuery::nullAt(int column) const { return !active_ || rowCount() == 0 || data_->isNull(current_, column); }

}  // namespace ado
