// The few Oracle functions the client's queries on the ERP's parameter table
// OXGLO.GLO_ORVEX2000PARAMETROS (one row, made with the global tables) use,
// made to work on SQLite:
//   nvl(a, b)                      b when a is NULL
//   decode(x, s1, r1, ..., [d])    the r of the first s equal to x (NULL equals NULL), else d or NULL
//   trunc(n)                       n without its fraction (a date without its time)
//   sysdate                        the stand-in's clock, days since 30/12/1899
// Dates of this table are stored as those day numbers, so date arithmetic
// ("trunc(sysdate) + 30") works as on Oracle.
#pragma once

#include "rtl/Variant.h"

struct sqlite3;

namespace standins {

// Registers the functions above on a connection.
void RegistraFuncoesOracle(sqlite3* db);
// The bare word sysdate becomes a call of the registered function.
rtl::String TraduzSqlOracle(const rtl::String& sql);

}  // namespace standins
