// The future-date limit columns of the ERP's parameter table
// OXGLO.GLO_ORVEX2000PARAMETROS (every row of the stand-in's table carries the
// same limit, as the ERP's single parameter row does) and the few Oracle
// functions the client's queries on it use, made to work on SQLite:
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

class ProvedoresStandin;

// Registers the functions above on a connection.
void RegistraFuncoesOracle(sqlite3* db);
// The bare word sysdate becomes a call of the registered function.
rtl::String TraduzSqlOracle(const rtl::String& sql);
// Adds the limit columns to the parameter table once per database file (no
// limit in the sample rows); creates the table when the catalogue has none.
void AdicionaParametros(ProvedoresStandin& Provedores);

}  // namespace standins
