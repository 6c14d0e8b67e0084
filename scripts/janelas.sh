#!/usr/bin/env bash
# Builds the stand-ins program and the framework's windows program, starts the
# stand-ins on 127.0.0.2, writes build/Config/OrvexClient.xml naming their
# manager, opens the framework window named by the arguments and stops the
# stand-ins when that program ends. The arguments go to build/app/OxJanelas
# (without any: the list of its windows). The script ends with its status.
#   JOBS=N       parallel build jobs (the number of processors)
#   BANCO=file   the stand-ins' SQLite file (build/standins.db)
#   HOST=addr    the loopback address they listen on (127.0.0.2)
#   GERENCIADOR=port  the manager's TCP port (8090; 0: any free port)
#   BUILD=dir    the build folder (build); PULA_BUILD=1 uses it as it is
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${PULA_BUILD:-}" ]; then
  bash scripts/setup.sh
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  [ -f "${BUILD:-build}/build.ninja" ] ||
    cmake -S . -B "${BUILD:-build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUNITY_BUILDS=ON >/dev/null
  cmake --build "${BUILD:-build}" --parallel "${JOBS:-$(nproc)}" --target OxStandins OxJanelas
fi
BUILD="${BUILD:-build}"
BANCO="${BANCO:-$PWD/$BUILD/standins.db}"
HOST="${HOST:-127.0.0.2}"
GERENCIADOR="${GERENCIADOR:-8090}"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$PWD/$BUILD/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
# The stand-ins read their commands from the script and run until it closes
# their input; what they print goes to $BUILD/standins.log once they are ready.
coproc STANDINS { exec "$BUILD/standins/OxStandins" --banco "$BANCO" --host "$HOST" --gerenciador "$GERENCIADOR" \
  --servidor 0 2>&1; }
# Plain descriptors: a coprocess's own are not seen by the commands run in the background.
exec {SAIDA}<&"${STANDINS[0]}" {ENTRADA}>&"${STANDINS[1]}"
trap 'eval "exec $ENTRADA>&- ${STANDINS[1]:-}>&-" 2>/dev/null; wait 2>/dev/null || true' EXIT
IFS= read -r pronto <&"$SAIDA" || true
case "$pronto" in PRONTO*) echo "$pronto" ;; *) echo "os substitutos não iniciaram: $pronto" >&2; exit 1 ;; esac
PORTA=${pronto#*gerenciador=}
PORTA=${PORTA%% *}
# A TCP manager is written 100 below the port it listens on.
mkdir -p "$BUILD/Config"
cat > "$BUILD/Config/OrvexClient.xml" <<XML
<ORVEX><COMPUTADORES/><GRUPO_CONFIG><DEFAULT><SERVERS>
  <SERVER1><ACTIVE>TRUE</ACTIVE><APPLSERVER>$HOST</APPLSERVER>
    <SERVERPORT>$((PORTA - 100))</SERVERPORT><CONNECTTYPE>TCP</CONNECTTYPE></SERVER1>
</SERVERS></DEFAULT></GRUPO_CONFIG></ORVEX>
XML
# Lines of MENSAGENS (one a line) go to the stand-ins before the window opens,
# e.g. MENSAGENS="mensagem 20 A O período está encerrado.|Causa|Solução".
if [ -n "${MENSAGENS:-}" ]; then
  while IFS= read -r comando; do
    [ -n "$comando" ] || continue
    printf '%s\n' "$comando" >&"$ENTRADA"
    IFS= read -r resposta <&"$SAIDA"
    [ "$resposta" = FEITO ] || { echo "substitutos: $comando: $resposta" >&2; exit 1; }
  done <<< "$MENSAGENS"
fi
cat <&"$SAIDA" > "$BUILD/standins.log" &
status=0
"$BUILD/app/OxJanelas" "$@" || status=$?
exit "$status"
