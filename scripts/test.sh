#!/usr/bin/env bash
# Builds everything and runs every test (unit, window and end-to-end, and
# the Debian packages' test).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The Debian packages: built, checked, installed, checked again and purged
# (installing needs root; without it that part is skipped).
packages_status=0
scripts/test-packages.sh || packages_status=$?
ctest --preset default "$@"
if [ "$packages_status" -ne 0 ]; then
  echo "The package test failed (scripts/test-packages.sh, above)."
  exit "$packages_status"
fi
