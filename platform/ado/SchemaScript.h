// The schema scripts of the real servers (Oracle, SQL Server) as the embedded engine takes them.
#pragma once

#include "ado/SqlValues.h"

#include <QStringList>

namespace ado::sql {

// Splits a script of tables, indexes, views and sequences into its statements and
// translates each into the engine's own, keeping the statement's text (its layout
// and the comments inside it) wherever the two agree, so that a column's declared
// type reads as the script wrote it:
// - the database's own schema prefix goes (the emulated file is that schema);
// - Oracle: VARCHAR2(n CHAR) becomes VARCHAR2(n); a sequence becomes its row of
//   ox_sequencia, the table the emulation draws NEXTVAL from;
// - SQL Server: "GO" lines separate batches; INT IDENTITY(1,1) PRIMARY KEY becomes
//   INTEGER PRIMARY KEY AUTOINCREMENT; the guard that creates the schema is dropped.
// Raises rtl::EOleException on a statement the emulation has no counterpart for.
QStringList TranslateSchemaScript(const rtl::String& script, Dialect dialect, const rtl::String& schema);

}  // namespace ado::sql
