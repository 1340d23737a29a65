#!/usr/bin/env bash
# Builds the Debian packages (kestrova, kestrova-sensor-sim, libvintaro1,
# libvintaro-dev) from this tree, without network and without signing.
#
#   scripts/build-packages.sh [FOLDER]
#
# The packages land in FOLDER (default: build-deb/). The build works on a
# copy of the tree in FOLDER/src, so the tree itself stays as it is, and keeps
# its configured build in FOLDER/obj, so that a second run only builds what
# changed. Extra dpkg-buildpackage options may come in DEB_BUILD_OPTIONS
# (for example "noautodbgsym" to skip the debug symbol packages).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=$(realpath -m "${1:-build-deb}")
mkdir -p "$out"

# The tree's files as git knows them (tracked, and new ones not ignored), or
# everything but the build folders outside a git checkout; their times are
# kept, so the build in FOLDER/obj sees only real changes.
rm -rf "$out/src"
mkdir "$out/src"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$top" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar -C "$top" --null -T - -cf - | tar -C "$out/src" -xf -
else
  tar -C "$top" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$out/src" -xf -
fi

# A compiler launcher (ccache) keeps its usual cache: the package build gives
# the tools a home of their own.
if [ -n "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && [ -z "${CCACHE_DIR:-}" ] && command -v ccache >/dev/null; then
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR
fi

rm -f "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
# -nc: the copy is fresh and the build folder is kept on purpose.
(cd "$out/src" && KESTROVA_DEB_BUILDDIR=../obj dpkg-buildpackage -b -us -uc -nc -j"$(nproc)")
echo "Packages in $out:"
(cd "$out" && ls -1 ./*.deb)
