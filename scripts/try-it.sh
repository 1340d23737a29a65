#!/usr/bin/env bash
# Builds the station and runs it on a simulated sensor.
#
# The simulated sensor lives in a private directory for this run; its
# offsets are kept in ~/.local/state/kestrova/sim-offsets so they survive a
# restart as the real sensor's do. Without a display the station runs on a
# virtual one (Xvfb) where its window cannot be seen; its files can. Ctrl+C
# ends it the way closing its window does: the day's files are saved. At the
# end the script lists the files the station wrote.
# KESTROVA_TRY_SECONDS=N stops it after N seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

# The documents folder as the station finds it: XDG_DOCUMENTS_DIR from
# user-dirs.dirs, else ~/Documents.
documents_folder() {
  local dirs="${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs" value=""
  if [ -r "$dirs" ]; then
    value=$(sed -n 's/^XDG_DOCUMENTS_DIR=//p' "$dirs" | tail -n 1)
    value=${value#\"}
    value=${value%\"}
    value=${value/#\$HOME/$HOME}
  fi
  case "$value" in
    /*) printf '%s\n' "${value%/}" ;;
    *) printf '%s\n' "$HOME/Documents" ;;
  esac
}
data_dir="$(documents_folder)/Kestrova"
settings_file="${XDG_CONFIG_HOME:-$HOME/.config}/Kestrova/Kestrova.ini"
# Every measurement also goes to the archive (File > History... shows it).
archive_file="${XDG_DATA_HOME:-$HOME/.local/share}/kestrova/archive.sqlite"

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-try.XXXXXX")
sim_dir="$run_dir/sim"
mkdir "$sim_dir"
state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/kestrova"
mkdir -p -m 700 "$state_dir"
export KESTROVA_SIM_DIR="$sim_dir"

sim_pid=""
xvfb_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$run_dir"
}
trap cleanup EXIT

build/tools/sim/kestrova-sensor-sim --dir "$sim_dir" --pressure 1013.25 --temperature 21.5 \
  --drift 2 --state "$state_dir/sim-offsets" &
sim_pid=$!
for _ in $(seq 100); do [ -S "$sim_dir/sensor" ] && break; sleep 0.05; done

display_note=""
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # A virtual display of our own, in a session of its own: Ctrl+C in this
  # terminal reaches the station only, which then still has its display while
  # it saves and closes.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$run_dir/display" 2>"$run_dir/xvfb.log" </dev/null &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$run_dir/display" ] && break; sleep 0.05; done
  if [ ! -s "$run_dir/display" ]; then
    echo "The virtual display (Xvfb) did not start:" >&2
    cat "$run_dir/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$run_dir/display")"
  display_note="No display was found, so the station runs on a virtual display (Xvfb $DISPLAY):
its window cannot be seen here, but its files can."
fi

station=(build/station/kestrova)
stop_note="End it with Ctrl+C (or by closing its window): the station then closes as when
its window is closed, saving the day's files."
if [ -n "${KESTROVA_TRY_SECONDS:-}" ]; then
  # --foreground keeps the station in this terminal's process group, so Ctrl+C
  # still reaches it.
  station=(timeout --foreground --preserve-status -s TERM "$KESTROVA_TRY_SECONDS" "${station[@]}")
  stop_note="It stops by itself after $KESTROVA_TRY_SECONDS seconds; Ctrl+C ends it sooner,
saving the day's files."
fi

cat <<EOF

Running the Kestrova station ($PWD/build/station/kestrova) on a simulated
sensor (kestrova-sensor-sim: 1013.25 hPa, 21.5 °C, drifting slowly).
${display_note:+$display_note
}
The day's files go to $data_dir/:
the measurement list (<day>.txt, .csv or .xls, as set under Settings) and the
graphs P_<day>.png and T_<day>.png. They are written when the station ends
and at every day change. Its settings are kept in
$settings_file.
$stop_note

EOF

marker="$run_dir/started"
touch "$marker"
# While the station runs, Ctrl+C is its to handle; this script carries on
# afterwards to list what was written.
trap ':' INT
status=0
"${station[@]}" || status=$?
trap - INT

echo
if [ "$status" -ne 0 ]; then
  echo "The station ended with status $status."
fi
written=$( { [ -d "$data_dir" ] && find "$data_dir" -maxdepth 1 -type f -newer "$marker" -printf '%10s bytes  %p\n'
             [ -f "$settings_file" ] && find "$settings_file" -newer "$marker" -printf '%10s bytes  %p\n'
             [ -f "$archive_file" ] && find "$archive_file" -newer "$marker" -printf '%10s bytes  %p\n'
           } 2>/dev/null | sort -k3 || true)
if [ -n "$written" ]; then
  echo "Files the station wrote:"
  printf '%s\n' "$written"
else
  echo "The station wrote no files."
fi
