#!/usr/bin/env bash
# Renders the station's icon (data/kestrova.svg) into the PNG sizes a desktop
# asks for, under data/icons/hicolor/. The PNGs are kept in the tree, so that
# building needs no SVG renderer and the icon does not change with the fonts
# of the machine it is built on; run this again after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "render-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  dir="data/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert --width "$size" --height "$size" --output "$dir/kestrova.png" data/kestrova.svg
done
