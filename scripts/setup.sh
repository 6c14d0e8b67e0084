#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6sql6-sqlite libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-dev sqlite3
  unixodbc-dev unixodbc odbcinst tdsodbc libsqliteodbc
  postgresql odbc-postgresql
  libxml2-dev libxml2-utils libmsgpack-dev libmsgpack-cxx-dev
  zlib1g-dev libminizip-dev libpcre2-dev libjpeg-dev
  libxxhash-dev
  fonts-dejavu-core
  qt6-translations-l10n
  wamerican wbrazilian
  iproute2 util-linux
  xvfb openbox xdotool x11-utils xclip
  libreoffice-writer-nogui
  libreoffice-calc-nogui
  libcups2-dev
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# Debian's tdsodbc may leave FreeTDS unregistered; the SQL Server providers use it by name.
if ! odbcinst -q -d -n FreeTDS >/dev/null 2>&1 && [ -f /usr/share/tdsodbc/odbcinst.ini ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO odbcinst -i -d -f /usr/share/tdsodbc/odbcinst.ini
fi
