#!/usr/bin/env bash
# Builds the i686 installer and the stand-in game, assembles the distribution folder (build/dist:
# quillfen-setup.exe beside quillfen.zip) and starts the installer in the project's own Wine prefix.
#   With a display: the installer opens on it and is yours to use. The prefix build/wine/prefix-run
#   is kept between runs (so an install can be followed by an uninstall); --fresh starts it anew.
#   Without one (or with --headless): the installer runs on a private Xvfb in a new prefix, and a
#   walk-through installs the demo game, prints what the install made (files, record, shortcuts),
#   starts again, uninstalls and prints what is left; a screenshot of each look lands in build/run/.
#   Exits non-zero when any step of the walk fails.
# Usage: scripts/run.sh [--fresh] [--headless]
set -euo pipefail
QF_SCRIPT=run
source "$(dirname "$0")/lib/common.sh"

fresh=0 headless=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    --headless) headless=1 ;;
    *) qf_die "usage: scripts/run.sh [--fresh] [--headless]" ;;
  esac
done

"$QF_ROOT/scripts/install-deps.sh"
# Only what this runs: the i686 installer and the game it packs (make-dist.sh builds the installer
# bound to the archive), and the window inspector the walk-through reads the installer with. The
# tests' builds are scripts/test.sh's.
"$QF_ROOT/scripts/build.sh" --target quillfen-setup --target quillfen --target e2e_probe win32
"$QF_ROOT/scripts/make-dist.sh"
dist="$QF_BUILD/dist"

if ((!headless)) && qf_display_reachable; then
  # The distribution's installer is the i686 build: a WoW64 prefix runs it (one made before the
  # 32-bit Wine was there cannot, and is made anew).
  qf_select_build_of "$dist/quillfen-setup.exe"
  prefix="$QF_WINE_DIR/prefix-run"
  if ((fresh)) || [[ ! -f "$prefix/system.reg" ]] ||
     { [[ "$QF_WOW64" == 1 ]] && [[ ! -e "$prefix/drive_c/windows/syswow64/kernel32.dll" ]]; }; then
    qf_fresh_prefix "$prefix"
  fi
  qf_log "starting the installer on $DISPLAY (prefix $prefix)"
  cd "$dist"
  code=0
  WINEPREFIX="$prefix" "$WINE" quillfen-setup.exe || code=$?
  qf_log "the installer ended with code $code"
  exit "$code"
fi

qf_log "no display: walking through the installer"
exec "$QF_ROOT/scripts/walk.sh" --dist "$dist" --out "$QF_BUILD/run"
