// Relational databases: the ADO connection and query components.
#pragma once

#include "classes/Component.h"
#include "rtl/Variant.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace ado {

namespace detail {
class Backend;
struct ResultSet;
}  // namespace detail

class TADOQuery;
class TADOConnection;

// Sees every statement before it is sent. Tests capture the texts and inject
// failures: a hook that throws stops the statement before it reaches the database.
using TStatementHook = std::function<void(const TADOConnection* connection, const rtl::String& sql)>;
void SetStatementHook(TStatementHook hook);

// One column of an open query, read at the current row.
class TField {
public:
    TField(const TADOQuery* query, int index, const rtl::String& name) : query_(query), index_(index), name_(name) {}
    rtl::String FieldName() const { return name_; }
    int Index() const { return index_; }
    bool IsNull() const;
    rtl::String AsString() const;   // NULL gives ''
    double AsFloat() const;         // NULL gives 0
    int AsInteger() const;
    int64_t AsLargeInt() const;
    rtl::Variant Value() const;     // Null for NULL

private:
    const TADOQuery* query_;
    int index_;
    rtl::String name_;
};

class TADOConnection : public classes::TComponent {
    OX_OBJECT(TADOConnection, classes::TComponent)
public:
    explicit TADOConnection(classes::TComponent* AOwner = nullptr);
    ~TADOConnection() override;

    // "FILE NAME=<path of a .udl file>" or an init string of its own.
    rtl::String ConnectionString() const { return connectionString_; }
    void SetConnectionString(const rtl::String& value);
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool value) { loginPrompt_ = value; }  // never prompts: there is no one to ask
    int ConnectionTimeout() const { return connectionTimeout_; }
    void SetConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    int CommandTimeout() const { return commandTimeout_; }
    void SetCommandTimeout(int seconds) { commandTimeout_ = seconds; }
    // A provider set here is overridden by one named in the connection string or .udl file.
    rtl::String Provider() const { return provider_; }
    void SetProvider(const rtl::String& value) { provider_ = value; }

    void Open();
    void Close();  // closes the queries that use the connection
    // Close, then Open under the given connection string. An embedded database that is
    // opened again goes straight to the new session, its write-ahead log flushed to disk
    // rather than emptied into the file in between.
    void Reconnect(const rtl::String& connectionString);
    bool Connected() const { return backend_ != nullptr; }
    void SetConnected(bool value) { value ? Open() : Close(); }

    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return inTransaction_; }

    detail::Backend& Backend();  // opens on demand, as ADO does for its commands

private:
    friend class TADOQuery;
    void attach(TADOQuery* q);
    void detach(TADOQuery* q);

    rtl::String connectionString_;
    rtl::String provider_ = QStringLiteral("MSDASQL.1");
    bool loginPrompt_ = true;
    int connectionTimeout_ = 15;
    int commandTimeout_ = 30;
    bool inTransaction_ = false;
    std::unique_ptr<detail::Backend> backend_;
    std::vector<TADOQuery*> queries_;
};

class TADOQuery : public classes::TComponent {
    OX_OBJECT(TADOQuery, classes::TComponent)
public:
    explicit TADOQuery(classes::TComponent* AOwner = nullptr);
    ~TADOQuery() override;

    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* value);
    // The statement as lines, sent joined by line breaks.
    QStringList& SQL() { return sql_; }
    const QStringList& SQL() const { return sql_; }
    rtl::String SQLText() const;  // each line followed by CR LF
    int CommandTimeout() const { return commandTimeout_; }
    void SetCommandTimeout(int seconds) { commandTimeout_ = seconds; }

    void Open();     // static cursor: every row is fetched
    int ExecSQL();   // rows affected
    void Close();
    bool Active() const { return active_; }
    void SetActive(bool value) { value ? Open() : Close(); }
    int RowsAffected() const { return rowsAffected_; }

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const { return active_ && rowCount() > 0 ? current_ + 1 : 0; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const;
    TField* FieldByName(const rtl::String& name) const;  // raises EDatabaseError when absent
    TField* FindField(const rtl::String& name) const;    // nullptr when absent

private:
    friend class TField;
    friend class TADOConnection;
    int rowCount() const;
    rtl::Variant valueAt(int column) const;
    bool nullAt(int column) const;
    bool textAt(int column, rtl::String& out) const;  // see detail::ResultSet
    bool numberAt(int column, double& out) const;
    void checkActive() const;
    // A batch is one long line: shared, not copied.
    rtl::String commandText() const { return sql_.size() == 1 ? sql_.front() : sql_.join(QLatin1Char('\n')); }

    TADOConnection* connection_ = nullptr;
    QStringList sql_;
    int commandTimeout_ = 30;
    bool active_ = false;
    int rowsAffected_ = 0;
    std::unique_ptr<detail::ResultSet> data_;
    std::vector<std::unique_ptr<TField>> fields_;
    mutable QHash<rtl::String, TField*> porNome_;  // by name as spelt by the columns, upper-cased or asked for
    int current_ = 0;
    bool eof_ = true;
    bool bof_ = true;
};

}  // namespace ado
