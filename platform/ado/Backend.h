// What a connection talks to: a real server through ODBC or the embedded emulation.
#pragma once

#include "ado/Udl.h"
#include "rtl/Variant.h"

#include <bit>
#include <memory>
#include <vector>

namespace ado::detail {

// The rows of a query as typed cells: a type byte and eight bytes per value, texts in
// shared UTF-8 blocks. A Variant is made only when a field is read, so a large staging
// read costs about its raw size rather than a Variant object per value.
// Appended to and read by index, in chunks of a fixed size: growing never copies
// what is held, so a large result set never needs its size twice over while it grows.
template <class T>
class ChunkedVector {
public:
    void push_back(T v) {
        if (size_ % kChunk == 0) chunks_.push_back(std::make_unique<T[]>(kChunk));
        chunks_.back()[size_ % kChunk] = v;
        ++size_;
    }
    T operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t kChunk = 16384;
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

class ResultSet {
public:
    QStringList columns;

    int rowCount() const { return columns.isEmpty() ? 0 : int(types_.size() / std::size_t(columns.size())); }
    // Cells are appended row by row, left to right.
    void addNull() { push(Null, 0); }
    void addInteger(int64_t v) { push(Int, uint64_t(v)); }
    void addReal(double v) { push(Real, std::bit_cast<uint64_t>(v)); }
    void addDate(double v) { push(Date, std::bit_cast<uint64_t>(v)); }
    void addText(const char* utf8, std::size_t bytes);
    void addVariant(const rtl::Variant& v);  // any other kind, kept whole

    bool isNull(int row, int column) const { return types_[index(row, column)] == Null; }
    rtl::Variant value(int row, int column) const;  // Null for NULL
    int64_t integerAt(int row, int column) const;   // a number or a text holding one
    // Read on every field of every row a copy sends: without making a Variant. textAt
    // gives NULL and text cells ('' for NULL), numberAt NULL and number cells (0 for NULL);
    // both return false, leaving out alone, for the other kinds.
    bool textAt(int row, int column, rtl::String& out) const;
    bool numberAt(int row, int column, double& out) const;

private:
    enum Type : uint8_t { Null, Int, Real, Date, Text, Boxed };
    void push(Type t, uint64_t payload) {
        types_.push_back(t);
        payloads_.push_back(payload);
    }
    std::size_t index(int row, int column) const { return std::size_t(row) * std::size_t(columns.size()) + std::size_t(column); }

    ChunkedVector<uint8_t> types_;
    ChunkedVector<uint64_t> payloads_;  // Text: block << 44 | position << 24 | length
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0, blockSize_ = 0;
    std::vector<rtl::Variant> boxed_;
};

struct ExecResult {
    bool hasResultSet = false;  // the first result set of the command, when it returned any
    ResultSet data;
    qint64 rowsAffected = 0;    // summed over the statements that changed rows
};

class Backend {
public:
    virtual ~Backend() = default;
    // Runs a command text whole; raises rtl::EOleException with the server's text.
    virtual ExecResult execute(const rtl::String& sql, int timeoutSeconds) = 0;
    virtual void beginTrans() = 0;
    virtual void commitTrans() = 0;
    virtual void rollbackTrans() = 0;
};

struct OpenOptions {
    TInitString props;      // the init string, with the provider resolved
    rtl::String baseFolder; // folder of the .udl file, for relative paths
    int connectTimeout = 15;
    int commandTimeout = 30;
};

// Timeouts in seconds: 0 and negatives mean "no limit", absurd values are capped.
int ClampTimeout(int seconds, int maxSeconds);

std::unique_ptr<Backend> OpenOdbc(const rtl::String& odbcConnectionString, const OpenOptions& opts);
std::unique_ptr<Backend> OpenEmulation(const OpenOptions& opts);

// While one lives, a connection closed on this thread hands its embedded engine back
// with the write-ahead log flushed to disk but not emptied into the database file: the
// reconnect that follows takes the same engine straight back. When the last one ends,
// the engines left idle have their logs emptied, as a plain close leaves them.
class ReconnectScope {
public:
    ReconnectScope();
    ~ReconnectScope();
    ReconnectScope(const ReconnectScope&) = delete;
    ReconnectScope& operator=(const ReconnectScope&) = delete;
};
// Picks the backend from the provider name.
std::unique_ptr<Backend> OpenBackend(const OpenOptions& opts);
// The ODBC connection string for a provider of a real server ('' for the emulation).
rtl::String OdbcConnectionString(const TInitString& props);

}  // namespace ado::detail
