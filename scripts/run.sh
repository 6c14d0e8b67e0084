#!/usr/bin/env bash
# Installs what is missing, builds the program and the database generator,
# lays the embedded default databases beside the program and runs one whole
# integration unattended. The program prints its own summary; this script
# ends with the program's exit status.
#   CONTRATOS=N  contracts in the generated databases (50); a new value
#                generates them again
#   JOBS=N       parallel build jobs (the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUNITY_BUILDS=ON >/dev/null
cmake --build build --parallel "${JOBS:-$(nproc)}" --target Proj_Integracao_Lumeira gerar_bases
APP=build/app
DADOS="$PWD/build/dados"
CONTRATOS="${CONTRATOS:-50}"
if [ ! -f "$DADOS/erp.db" ] || [ ! -f "$DADOS/portal.db" ] || [ "$(cat "$DADOS/contratos" 2>/dev/null)" != "$CONTRATOS" ]; then
  mkdir -p "$DADOS"
  ./build/db/gerar_bases "$DADOS" --contratos "$CONTRATOS"
  echo "$CONTRATOS" > "$DADOS/contratos"
fi
if [ ! -f "$APP/Conexao.ini" ]; then
  printf '[SQLSERVER]\r\nCAMINHO=%s\r\n[ORACLE]\r\nCAMINHO=%s\r\n[CALCULASALDO]\r\nBOOLEAN=S\r\n[INTEGRAEXTRATO]\r\nBOOLEAN=S\r\n' \
    "$DADOS/portal.udl" "$DADOS/erp.udl" > "$APP/Conexao.ini"
fi
# Qt wants a private runtime folder; without a session there is none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$PWD/build/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
status=0
"$APP/Proj_Integracao_Lumeira" "$@" || status=$?
echo "Status de saída $status. Log de conexão: $APP/LogConexao.log; log do ERP: tabela opf_log_integracao de $DADOS/erp.db; log do portal: tabela log de $DADOS/portal.db"
exit "$status"
