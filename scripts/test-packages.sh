#!/usr/bin/env bash
# Builds the Debian packages, checks them as Debian does (lintian, the
# AppStream tree), installs them with apt, checks the installed files, then
# purges them and checks that nothing of them is left.
#
# Installing needs root; without it only the build and the checks of the
# packages run. Packages of ours that were installed before are put back
# afterwards (from these builds, when they are the same version; another
# version is left alone and the install checks are skipped). The build folder
# build-deb/ is kept, so a second run only builds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=$top/build-deb
packages=(kestrova kestrova-sensor-sim libvintaro1 libvintaro-dev)

passed=0
failed=0
ok() {
  echo "ok - $*"
  passed=$((passed + 1))
}
not_ok() {
  echo "FAILED - $*"
  failed=$((failed + 1))
}
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then ok "$what"; else not_ok "$what"; fi
}
finish() {
  echo "packages: $passed passed, $failed failed"
  if [ "$failed" -eq 0 ]; then exit 0; fi
  exit 1
}

# --- build -------------------------------------------------------------------
mkdir -p "$out"
started=$(date +%s)
DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }noautodbgsym" scripts/build-packages.sh "$out" >"$out/build.log" 2>&1 ||
  {
    tail -n 40 "$out/build.log"
    not_ok "the packages build (log: $out/build.log)"
    finish
  }
ok "the packages build in $(($(date +%s) - started)) s (log: $out/build.log)"

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
declare -A deb
for p in "${packages[@]}"; do
  deb[$p]=$out/${p}_${version}_$arch.deb
  [ -f "${deb[$p]}" ] || not_ok "$p: no ${deb[$p]}"
done
[ "$failed" -eq 0 ] || finish
for p in "${packages[@]}"; do
  printf '  %-22s installed size %6s KiB, package %6s KiB\n' "$p" \
    "$(dpkg-deb -f "${deb[$p]}" Installed-Size)" "$(($(stat -c %s "${deb[$p]}") / 1024))"
done

# lintian on every package; each override in debian/ says why.
lintian_output=$(lintian --fail-on error,warning --info --display-level '>=info' \
  "$out/kestrova_${version}_$arch.changes" 2>&1) && lintian_status=0 || lintian_status=$?
# (As root it also says that root is not recommended: the build is ours.)
lintian_output=$(grep -v '^running with root privileges' <<<"$lintian_output" || true)
[ -z "$lintian_output" ] || printf '%s\n' "$lintian_output"
check "lintian finds no error or warning" [ "$lintian_status" -eq 0 ]
check "the package's desktop entry, AppStream file and icons validate as installed" \
  appstreamcli validate-tree --no-net --no-color "$out/src/debian/kestrova"

# --- install -----------------------------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the packages needs root"
  finish
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-packages.XXXXXX")
sim_pid=""
service_pid=""
# Packages of ours installed before this test, with their version and mark.
declare -A before_version=() before_auto=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ]; then
    before_version[$p]=$(dpkg-query -W -f='${Version}' "$p")
    apt-mark showauto "$p" | grep -qx "$p" && before_auto[$p]=1
  fi
done
for p in "${!before_version[@]}"; do
  if [ "${before_version[$p]}" != "$version" ]; then
    echo "skipped: $p ${before_version[$p]} is installed, not $version; it is left as it is"
    rm -rf "$work"
    finish
  fi
done

apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -q "$@"; }
# apt reads local packages as its own unprivileged user.
mkdir "$work/debs"
for p in "${packages[@]}"; do cp "${deb[$p]}" "$work/debs/"; done
chmod 755 "$work" "$work/debs"
chmod 644 "$work"/debs/*.deb
install_ours() { apt_get install -y --no-install-recommends "${@/#/$work/debs/}" >"$work/apt.log" 2>&1; }

cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  local installed=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$' && installed+=("$p")
  done
  [ ${#installed[@]} -eq 0 ] || apt_get purge -y "${installed[@]}" >/dev/null 2>&1 || true
  # What was installed before comes back, as it was marked.
  if [ ${#before_version[@]} -gt 0 ]; then
    local again=()
    for p in "${!before_version[@]}"; do again+=("$(basename "${deb[$p]}")"); done
    install_ours "${again[@]}" || cat "$work/apt.log"
    for p in "${!before_version[@]}"; do
      if [ -n "${before_auto[$p]:-}" ]; then apt-mark auto "$p" >/dev/null; else apt-mark manual "$p" >/dev/null; fi
    done
    echo "put back as before: ${!before_version[*]}"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ ${#before_version[@]} -gt 0 ]; then
  echo "installed before this test, purged for it and put back after: ${!before_version[*]}"
  apt_get purge -y "${!before_version[@]}" >/dev/null
fi

# Everything else on the system stays as it was: the packages' dependencies
# come from the install list (scripts/install-deps.sh), so apt (asked first
# what it would do) installs nothing else and removes nothing.
debs=()
for p in "${packages[@]}"; do debs+=("$(basename "${deb[$p]}")"); done
others=$(apt_get install -s --no-install-recommends "${debs[@]/#/$work/debs/}" 2>&1 |
  sed -n 's/^\(Inst\|Remv\) \([^ ]*\).*/\1 \2/p' | grep -vxE "Inst ($(IFS='|'; echo "${packages[*]}"))" || true)
if [ -n "$others" ]; then
  not_ok "installing the packages would change other packages too (missing from scripts/install-deps.sh?):" $others
  finish
fi
ok "installing them needs no other package and removes none"
# The paths of the packages that do not exist yet, to be gone again after.
for p in "${packages[@]}"; do dpkg-deb -c "${deb[$p]}" | awk '{ print $6 }' | sed 's:^\./:/:; s:/$::'; done |
  grep -v '^$' | sort -u | while read -r path; do [ -e "$path" ] || [ -L "$path" ] || echo "$path"; done >"$work/new-paths"

if ! install_ours "${debs[@]}"; then
  cat "$work/apt.log"
  not_ok "apt installs the packages with what the install list brings"
  finish
fi
ok "apt installs ${packages[*]}"
for p in "${packages[@]}"; do dpkg -L "$p"; done | sort -u >"$work/listed"

# --- the installed files -----------------------------------------------------
check "kestrova --version answers $version" [ "$(/usr/bin/kestrova --version)" = "kestrova $version" ]
check "kestrova --help answers" bash -c '/usr/bin/kestrova --help | grep -q "^Usage: kestrova"'
check "vintaro-read --help answers" bash -c '/usr/bin/vintaro-read --help | grep -q "^Usage: vintaro-read"'
check "kestrova-sensor-sim --help answers" bash -c '/usr/bin/kestrova-sensor-sim --help | grep -q "^Usage: kestrova-sensor-sim"'

for page in kestrova vintaro-read kestrova-sensor-sim; do
  check "man $page opens the installed page" bash -c \
    "[ \"\$(MANPATH=/usr/share/man man -w $page)\" = /usr/share/man/man1/$page.1.gz ] &&
     MANPATH=/usr/share/man MANWIDTH=80 man -P cat $page 2>/dev/null | grep -q '^NAME'"
done

rule=/usr/lib/udev/rules.d/69-kestrova-sensor.rules
# The rules udev reads, in the order it applies them.
udev_rules=$(systemd-analyze cat-config udev/rules.d 2>/dev/null | sed -n 's/^# \(\/.*\.rules\)$/\1/p')
check "udev reads the sensor rule ($rule)" grep -qx "$rule" <<<"$udev_rules"
rule_before_seat_late() {
  grep -e '/69-kestrova-sensor.rules$' -e '/73-seat-late.rules$' <<<"$udev_rules" | head -n 1 | grep -q kestrova
}
check "the sensor rule comes before 73-seat-late.rules, which applies uaccess" rule_before_seat_late

unit=/usr/lib/systemd/user/kestrova.service
check "the user unit is where the user's systemd looks ($unit)" bash -c \
  "[ -f $unit ] && systemd-analyze --user unit-paths 2>/dev/null | grep -qx /usr/lib/systemd/user"
check "the user unit starts the installed station" grep -qx 'ExecStart=/usr/bin/kestrova --service' "$unit"
check "the user unit is not enabled for every user" bash -c '! ls /etc/systemd/user/*/kestrova.service 2>/dev/null | grep -q .'
check "the desktop entry, AppStream file and icons are where a desktop looks" bash -c \
  '[ -f /usr/share/applications/kestrova.desktop ] && [ -f /usr/share/metainfo/org.example.kestrova.metainfo.xml ] &&
   [ -f /usr/share/icons/hicolor/scalable/apps/kestrova.svg ] &&
   for s in 16 22 24 32 48 64 128 256; do [ -f /usr/share/icons/hicolor/${s}x$s/apps/kestrova.png ] || exit 1; done'

# A host built against the installed library with pkg-config.
if cc -o "$work/vintaro_host" tests/packaging/vintaro_host.c $(pkg-config --cflags --libs vintaro) -lm 2>"$work/cc.log"; then
  ok "a program builds against pkg-config vintaro"
  loaded=$(ldd "$work/vintaro_host" | awk '$1 == "libvintaro.so.1" { print $3 }')
  check "it runs on the installed libvintaro.so.1 ($loaded)" \
    [ "$(realpath -e "$loaded")" = "$(realpath -e "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libvintaro.so.1")" ]
  check "with no sensor it gets VINTARO_NO_DEVICE and its outputs stay untouched" \
    env -u KESTROVA_SIM_DIR VINTARO_NO_DIALOG=1 "$work/vintaro_host" none
  mkdir -p "$work/sim"
  /usr/bin/kestrova-sensor-sim --dir "$work/sim" --pressure 998.4 --temperature 17.25 >"$work/sim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do [ -S "$work/sim/sensor" ] && break; sleep 0.05; done
  check "on the installed simulator it reads 998.4 hPa and 17.25 C" \
    env KESTROVA_SIM_DIR="$work/sim" VINTARO_NO_DIALOG=1 "$work/vintaro_host" 998.4 17.25
  # One reading, "998.41 hPa 17.25 C": the values within the chip's resolution.
  reads_simulator() {
    KESTROVA_SIM_DIR="$work/sim" /usr/bin/vintaro-read |
      awk '$2 == "hPa" && $4 == "C" && ($1 - 998.4)^2 < 0.01 && ($3 - 17.25)^2 < 0.01 { found = 1 } END { exit !found }'
  }
  check "vintaro-read reads the installed simulator" reads_simulator
else
  cat "$work/cc.log"
  not_ok "a program builds against pkg-config vintaro"
fi

# The installed station starts without a screen and ends on SIGTERM.
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
  XDG_STATE_HOME="$work/home/state" KESTROVA_SIM_DIR="$work/sim" \
  /usr/bin/kestrova --service 2>"$work/service.log" &
service_pid=$!
sleep 3
kill -TERM "$service_pid"
service_status=0
wait "$service_pid" || service_status=$?
service_pid=""
check "kestrova --service starts and ends with status 0 on SIGTERM" [ "$service_status" -eq 0 ]
check "its log names version $version" grep -q "$version" "$work/service.log"
[ "$service_status" -eq 0 ] && grep -q "$version" "$work/service.log" || cat "$work/service.log"
[ -n "$sim_pid" ] && kill "$sim_pid" && wait "$sim_pid" 2>/dev/null
sim_pid=""

# --- purge -------------------------------------------------------------------
apt_get purge -y "${packages[@]}" >"$work/apt.log" 2>&1 || cat "$work/apt.log"
left_installed=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || echo not-installed)" = not-installed ] ||
    left_installed+=("$p")
done
check "apt purges them (none left installed or with config files)" [ ${#left_installed[@]} -eq 0 ]
left_files=$(while read -r path; do
  if [ -L "$path" ] || { [ -e "$path" ] && [ ! -d "$path" ]; }; then echo "$path"; fi
done <"$work/listed")
check "no file that dpkg -L listed is left${left_files:+: $left_files}" [ -z "$left_files" ]
left_folders=$(while read -r path; do if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi; done <"$work/new-paths")
check "no folder they made is left${left_folders:+: $left_folders}" [ -z "$left_folders" ]
check "nothing of them is left in /etc/systemd/user" bash -c '! find /etc/systemd/user -name "kestrova*" 2>/dev/null | grep -q .'
finish
