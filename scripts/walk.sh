#!/usr/bin/env bash
# The headless walk-through of a built distribution: a fresh prefix (the same template every test
# uses), a private Xvfb, and tests/e2e/walkthrough.py, which installs the demo game, prints what the
# install made, starts again, uninstalls and prints what is left, with a screenshot of each look in
# the output folder. One line per step, then "N passed, N failed"; exits non-zero when a step fails.
# scripts/run.sh --headless and the test layer `walk` both run exactly this.
# Usage: scripts/walk.sh [--dist DIR] [--out DIR] [--prefix DIR]
set -euo pipefail
QF_SCRIPT=${QF_SCRIPT:-walk}
source "$(dirname "$0")/lib/common.sh"

dist="$QF_BUILD/dist" out="$QF_BUILD/run" prefix="$QF_WINE_DIR/prefix-run-headless"
while (($#)); do
  case "$1" in
    --dist) dist="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --prefix) prefix="$2"; shift 2 ;;
    *) qf_die "usage: scripts/walk.sh [--dist DIR] [--out DIR] [--prefix DIR]" ;;
  esac
done
[[ -f "$dist/quillfen-setup.exe" && -f "$dist/quillfen.zip" ]] ||
  qf_die "no distribution in $dist (scripts/make-dist.sh assembles it)"
# The i686 installer (the one that ships) walks in a WoW64 prefix, beside the i686 probe.
qf_select_build_of "$dist/quillfen-setup.exe"

qf_fresh_prefix "$prefix"
qf_on_exit "qf_stop_prefix '$prefix'"
qf_start_xvfb
qf_log "walking through the installer on $DISPLAY"
qf_python "$QF_ROOT/tests/e2e/walkthrough.py" --prefix "$prefix" --dist "$dist" --out "$out" ||
  qf_die "the walk-through failed (see above; its screenshots are in $out)"
