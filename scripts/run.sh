#!/usr/bin/env bash
# Installs what is missing, builds, lays the embedded default databases beside
# the program (once) and runs one whole integration unattended.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
APP=build/app
DADOS="$PWD/build/dados"
if [ ! -f "$DADOS/erp.db" ] || [ ! -f "$DADOS/portal.db" ]; then
  mkdir -p "$DADOS"
  ./build/db/gerar_bases "$DADOS" --contratos "${CONTRATOS:-50}"
fi
if [ ! -f "$APP/Conexao.ini" ]; then
  printf '[SQLSERVER]\r\nCAMINHO=%s\r\n[ORACLE]\r\nCAMINHO=%s\r\n[CALCULASALDO]\r\nBOOLEAN=S\r\n[INTEGRAEXTRATO]\r\nBOOLEAN=S\r\n' \
    "$DADOS/portal.udl" "$DADOS/erp.udl" > "$APP/Conexao.ini"
fi
"$APP/Proj_Integracao_Lumeira" "$@"
echo "Run finished. Connection log: $APP/LogConexao.log"
echo "ERP log rows:"
sqlite3 "$DADOS/erp.db" "select log_in_codigo, log_dt_cadastro, log_st_descricao, ifnull(log_st_texto,'') from opf_log_integracao order by log_in_codigo desc limit 5"
