#!/usr/bin/env bash
# Builds the station and runs it on a simulated sensor.
#
# The simulated sensor lives in a private directory for this run; its
# offsets are kept in ~/.local/state/kestrova/sim-offsets so they survive a
# restart as the real sensor's do. Without a display the station runs on a
# virtual one (Xvfb). KESTROVA_TRY_SECONDS=N stops it after N seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

sim_dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-sim.XXXXXX")
state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/kestrova"
mkdir -p "$state_dir"
export KESTROVA_SIM_DIR="$sim_dir"

build/tools/sim/kestrova-sensor-sim --dir "$sim_dir" --pressure 1013.25 --temperature 21.5 \
  --drift 2 --state "$state_dir/sim-offsets" &
sim_pid=$!
cleanup() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  rm -rf "$sim_dir"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -S "$sim_dir/sensor" ] && break; sleep 0.05; done

station=(build/station/kestrova)
if [ -n "${KESTROVA_TRY_SECONDS:-}" ]; then
  station=(timeout --preserve-status -s TERM "$KESTROVA_TRY_SECONDS" "${station[@]}")
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the station on a virtual display (Xvfb)."
  xvfb-run -a -s "-screen 0 1280x1024x24" "${station[@]}"
else
  "${station[@]}"
fi
