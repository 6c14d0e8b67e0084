// Test peer of the audit application server: an application-server stand-in
// whose providers serve the audit schema OXADT (processes, occurrences, the
// changed fields of each occurrence, filter fields) and the dictionary views
// SYS.ALL_TABLES and SYS.ALL_TAB_COLUMNS, and which answers three numbered
// requests:
//
//   [204, process, occurrence]            -> packet: the occurrence's changed fields
//       OCO_ST_TABELA, OCO_ST_CAMPO, OCO_ST_CHAVEPRIMARIA, OCO_ST_OPERACAO,
//       OCO_ST_OLD, OCO_ST_NEW, OCO_IN_SEQUENCIAL, OCO_ST_COMMENT and
//       OCO_BL_MAISCEMREG (True on every row when the occurrence's day holds
//       more than 100 occurrences of the process);
//   [205, process, filter]                -> packet: the occurrences of the filtered records
//   [205, process, filter, True]          -> the same as the SQL text of a query
//   [211, date]                           -> the date as this server writes it in
//                                            its tables: "yyyy-MM-dd HH:mm:ss"
//
// The filter is the two-dimensional record filter (rows of "OWNER.TABLE" and
// a condition "F_NEW=v OR F_OLD=v;G_NEW=w OR G_OLD=w"). Each row selects the
// occurrences of that table whose recorded key values satisfy the condition:
// the condition is evaluated by SQLite over a view of one row per occurrence
// with a column F_NEW and F_OLD per key field named in it. Parts are split at
// ";" outside quoted texts.
//
// Storage: OXADT.ADT_OCORRENCIACAMPO holds one row per field of an
// occurrence with its table as "OWNER.TABLE"; key fields are recorded on
// every occurrence, dates as "yyyy-MM-dd HH:mm:ss".
#pragma once

#include "AppServerStandin.h"

namespace standins {

// The server name the framework's audit data module connects to.
inline constexpr const char* ServidorAuditoria = "SrvOrvexAuditoria.DM_Auditoria_Server";

// Makes app the audit server: providers over the SQLite file arquivo (empty:
// in memory) with the audit schema attached from arquivo + ".oxadt", sample
// processes and occurrences when the schema is new, and the requests above.
void AtivaAuditoria(AppServerStandin& app, const String& arquivo);

}  // namespace standins
