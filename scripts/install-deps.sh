#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the simulator need.
# Does nothing when all of them are present already. With --list it only
# prints the list, one package a line.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libhidapi-dev libudev-dev libcurl4-openssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth python3 python3-pyftpdlib python3-openssl openssl
  libmosquitto-dev mosquitto
  dbus-daemon dunst
  libsqlite3-dev sqlite3 libpq-dev postgresql
  libmicrohttpd-dev libjs-dygraphs chromium chromium-driver python3-selenium wrk
  faketime libfaketime
  debhelper dpkg-dev lintian appstream desktop-file-utils man-db systemd
  umockdev libumockdev-dev
)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
