// What a connection talks to: a real server through ODBC or the embedded emulation.
#pragma once

#include "ado/Udl.h"
#include "rtl/Variant.h"

#include <memory>
#include <vector>

namespace ado::detail {

struct ResultSet {
    QStringList columns;
    std::vector<std::vector<rtl::Variant>> rows;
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
