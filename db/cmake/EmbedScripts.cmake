# Writes OUT, a header holding each script of DIR (the db folder) as a raw string literal.
set(text "// Generated from db/*/*.sql; do not edit.\n#pragma once\nnamespace dbgen::scripts {\n")
foreach(pair "oracleTabelas=oracle/01_tabelas.sql" "oracleSequencia=oracle/02_sequencia.sql"
             "sqlserverTabelas=sqlserver/01_tabelas.sql" "erpEmulado=emulated/erp.sql"
             "erpProcedimentos=emulated/erp_procedimentos.sql" "portalProcedimentos=emulated/portal_procedimentos.sql")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(READ "${DIR}/${file}" content)
  string(APPEND text "inline constexpr const char ${name}[] = R\"__sql__(${content})__sql__\";\n")
endforeach()
string(APPEND text "}  // namespace dbgen::scripts\n")
file(WRITE "${OUT}" "${text}")
