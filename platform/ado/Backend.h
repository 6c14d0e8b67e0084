// What a connection talks to: a real server through ODBC or the embedded emulation.
#pragma once

#include "ado/Udl.h"
#include "rtl/Variant.h"

#include <memory>
#include <vector>

namespace ado::detail {

// The rows of a query as typed cells: numbers in place, texts in shared UTF-16 blocks.
// A Variant is made only when a field is read, so a large staging read costs about
// its raw size rather than a Variant object per value.
class ResultSet {
public:
    QStringList columns;

    int rowCount() const { return columns.isEmpty() ? 0 : int(cells_.size() / std::size_t(columns.size())); }
    // Cells are appended row by row, left to right.
    void addNull() { cells_.push_back(Cell{Cell::Null, 0, {0}}); }
    void addInteger(int64_t v) { Cell c{Cell::Int, 0, {0}}; c.i = v; cells_.push_back(c); }
    void addReal(double v) { Cell c{Cell::Real, 0, {0}}; c.d = v; cells_.push_back(c); }
    void addDate(double v) { Cell c{Cell::Date, 0, {0}}; c.d = v; cells_.push_back(c); }
    void addText(const char16_t* text, std::size_t length);
    void addVariant(const rtl::Variant& v);  // any other kind, kept whole

    bool isNull(int row, int column) const { return at(row, column).type == Cell::Null; }
    rtl::Variant value(int row, int column) const;  // Null for NULL
    int64_t integerAt(int row, int column) const;   // a number or a text holding one

private:
    struct Cell {
        enum Type : uint8_t { Null, Int, Real, Date, Text, Boxed } type;
        uint32_t length;  // Text: characters
        union {
            int64_t i;
            double d;
            struct { uint32_t block, pos; } t;  // Text: where its characters are
            std::size_t boxed;                   // Boxed: index in boxed_
        };
    };
    const Cell& at(int row, int column) const { return cells_[std::size_t(row) * std::size_t(columns.size()) + std::size_t(column)]; }

    std::vector<Cell> cells_;
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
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
// Picks the backend from the provider name.
std::unique_ptr<Backend> OpenBackend(const OpenOptions& opts);
// The ODBC connection string for a provider of a real server ('' for the emulation).
rtl::String OdbcConnectionString(const TInitString& props);

}  // namespace ado::detail
