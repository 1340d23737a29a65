#!/bin/bash
# `kestrova --service` with its web server on, over a decade of 1-minute rows
# (the archive bench_archive keeps in its cache): the time of the statistics
# and series of a decade, a year and an unaligned range (curl, the median of
# 5), the service's resident memory when it has answered once, after those
# requests and after 200 connections asking for a decade's series at 1-day
# steps from an unaligned start (wrk, 10 s: requests/s and p99).
# Goal: resident memory under 80 MiB after the requests.
#
# Runs as: service_decade.sh KESTROVA ARCHIVE [version-1]
#   KESTROVA  the program to run (a build of any version)
#   ARCHIVE   build/bench/archive/cache/decade-1min.sqlite (copied, never changed)
#   version-1 the copy made as the earlier archive version left it (for a
#             program built before the days kept their changes)
set -euo pipefail
program=$1
archive=$2
mode=${3:-}
home=$(mktemp -d)
port=$((20000 + RANDOM % 20000))
service=
cleanup() {
  # A program still answering what wrk left queued is not waited for.
  if [ -n "$service" ]; then
    kill "$service" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$service" 2>/dev/null || break; sleep 0.2; done
    kill -9 "$service" 2>/dev/null || true
    wait "$service" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT

mkdir -p "$home/.config/Kestrova" "$home/.local/share/kestrova"
cp "$archive" "$home/.local/share/kestrova/archive.sqlite"
if [ "$mode" = version-1 ]; then
  sql="ALTER TABLE station DROP COLUMN writes;"
  for c in first_at first_off last_at last_off; do sql+="ALTER TABLE day_summary DROP COLUMN $c;"; done
  for p in p_ t_; do for k in fall3_ rise3_ fall24_ rise24_; do for x in from from_at from_off to to_at to_off; do
    sql+="ALTER TABLE day_summary DROP COLUMN $p$k$x;"
  done; done; done
  sqlite3 "$home/.local/share/kestrova/archive.sqlite" "$sql PRAGMA user_version=1; VACUUM;"
fi
printf '[Archive]\r\nStationName=bench-station\r\n[Web]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=%d\r\n' "$port" \
  >"$home/.config/Kestrova/Kestrova.ini"

HOME=$home XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_STATE_HOME= TZ=Europe/Amsterdam QT_QPA_PLATFORM=offscreen \
  "$program" --service >"$home/service.log" 2>&1 &
service=$!
base="http://127.0.0.1:$port"
for _ in $(seq 300); do
  curl -sf "$base/api/stats?from=2020-01-01T00:00:00%2B01:00&to=2020-01-02T00:00:00%2B01:00" >/dev/null && break
  sleep 0.2
done
rss() { awk '/VmRSS/ {printf "%.1f MiB", $2 / 1024}' "/proc/$service/status"; }
echo "resident after the first answer: $(rss)"

# The median of 5 requests' total time, in ms.
timed() {
  local times=()
  for _ in 1 2 3 4 5; do times+=("$(curl -s -o /dev/null -w '%{time_total}' "$base$1")"); done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {printf "%.1f ms", a[3] * 1000}'
}
decade='from=2015-01-01T00:00:00%2B01:00&to=2025-01-01T00:00:00%2B01:00'
unaligned='from=2015-01-01T14:23:17%2B01:00&to=2024-12-31T14:23:17%2B01:00'
year='from=2020-01-01T00:00:00%2B01:00&to=2021-01-01T00:00:00%2B01:00'
odd='from=2017-03-14T13:47:12%2B01:00&to=2023-08-02T09:13:55%2B02:00'
echo "statistics of a decade:            $(timed "/api/stats?$decade")"
echo "statistics of a year:              $(timed "/api/stats?$year")"
echo "statistics of an unaligned range:  $(timed "/api/stats?$odd")"
echo "series of a decade, 1 d:           $(timed "/api/series?$decade&step=1d")"
echo "series of a decade, 1 d unaligned: $(timed "/api/series?$unaligned&step=1d")"
echo "series of a year, 1 h unaligned:   $(timed "/api/series?from=2020-01-01T14:23:17%2B01:00&to=2020-12-31T14:23:17%2B01:00&step=1h")"
echo "resident after those requests: $(rss)"

wrk -t2 -c200 -d10s --timeout 5s --latency "$base/api/series?$unaligned&step=1d" |
  grep -E 'Requests/sec|99%|Socket errors|Non-2xx' || true
echo "resident after wrk: $(rss)"
