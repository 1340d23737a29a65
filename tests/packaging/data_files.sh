#!/usr/bin/env bash
# data_files.sh SOURCE_DIR PROJECT_VERSION
#
# The files a desktop reads pass their validators (the desktop entry, the
# AppStream file), each icon PNG has the size its folder names, and the
# version is one: the build's, the Debian changelog's, the AppStream file's
# newest release and the manual pages'.
set -euo pipefail
src=$1
version=$2
status=0
fail() { echo "$*"; status=1; }

desktop-file-validate "$src/data/kestrova.desktop" || fail "kestrova.desktop does not validate"
metainfo=$(ls "$src"/data/*.metainfo.xml)
appstreamcli validate --no-net --no-color "$metainfo" || fail "$(basename "$metainfo") does not validate"

# The AppStream file is named after its component ID, and launches the desktop entry.
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "$(basename "$metainfo") is not named after its ID $id"
grep -q '<launchable type="desktop-id">kestrova.desktop</launchable>' "$metainfo" ||
  fail "$(basename "$metainfo") does not launch kestrova.desktop"

for png in "$src"/data/icons/hicolor/*/apps/kestrova.png; do
  folder=$(basename "$(dirname "$(dirname "$png")")")
  size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [ "$size" = "$folder" ] || fail "$png is $size"
done

changelog=$(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$src/debian/changelog")
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$changelog" = "$version" ] || fail "debian/changelog is at $changelog, the build at $version"
[ "$release" = "$version" ] || fail "the newest release in $(basename "$metainfo") is $release, the build is at $version"
for page in "$src"/data/man/*.1; do
  grep -q "^\.TH .* \"Kestrova $version\"" "$page" || fail "$(basename "$page") is not for Kestrova $version"
done
[ $status -eq 0 ] && echo "The desktop entry, the AppStream file, the icons and version $version agree."
exit $status
