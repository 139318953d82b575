#!/usr/bin/env bash
# Assembles the distribution folder a user gets: quillfen-setup.exe beside quillfen.zip, the game
# archive packed with Info-ZIP from demo/files/ plus the built stand-in game quillfen.exe.
# Usage: scripts/make-dist.sh [build-dir [dist-dir]]   (defaults: build/win64, build/dist)
set -euo pipefail
QF_SCRIPT=make-dist
source "$(dirname "$0")/lib/common.sh"

bin="${1:-$QF_BUILD/win64}"
dist="${2:-$QF_BUILD/dist}"
for f in quillfen-setup.exe quillfen.exe; do
  [[ -f "$bin/$f" ]] || qf_die "$bin/$f is missing: run scripts/build.sh first"
done

stage="$dist.stage"
rm -rf "$stage" "$dist"
mkdir -p "$stage" "$dist"
if [[ -d "$QF_ROOT/demo/files" ]]; then
  cp -a "$QF_ROOT/demo/files/." "$stage/"
else
  qf_log "warning: demo/files/ is missing; the archive holds only the game program"
fi
cp "$bin/quillfen.exe" "$stage/"
# Git keeps no empty folders, but the archive has one, as a real game's would (saved games).
mkdir -p "$stage/datos/partidas"

(cd "$stage" && zip -q -r -X "$dist/quillfen.zip" .)
cp "$bin/quillfen-setup.exe" "$dist/"
rm -rf "$stage"
qf_log "distribution in $dist: $(cd "$dist" && ls | tr '\n' ' ')($(unzip -Z1 "$dist/quillfen.zip" | wc -l) archive entries)"
