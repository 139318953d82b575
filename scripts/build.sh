#!/usr/bin/env bash
# Configures and builds the presets of CMakePresets.json:
#   native  Linux: the unit tests, benchmark and tools over the portable logic
#   asan    Linux: the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer (clang)
#   win64   x86_64 Windows: quillfen-setup.exe, the demo game, wine_tests.exe, e2e_probe.exe and
#           the install benchmark's tools
#   win32   i686 Windows: the same targets, built so that the 32-bit build keeps compiling and linking
# --target NAME (again for more) builds only those targets of each preset named, instead of the
# preset's own list.
# Usage: scripts/build.sh [--target NAME]... [preset...]   (default: native win64 win32)
set -euo pipefail
QF_SCRIPT=build
source "$(dirname "$0")/lib/common.sh"
cd "$QF_ROOT"

presets=() targets=() names=()
while (($#)); do
  case "$1" in
    --target) (($# > 1)) || qf_die "--target needs a name"; targets+=(--target "$2") names+=("$2"); shift 2 ;;
    -*) qf_die "usage: scripts/build.sh [--target NAME]... [preset...]" ;;
    *) presets+=("$1"); shift ;;
  esac
done
((${#presets[@]})) || presets=(native win64 win32)

mkdir -p "$QF_BUILD"
for preset in "${presets[@]}"; do
  qf_log "configuring $preset"
  log="$QF_BUILD/configure-$preset.log"
  cmake --preset "$preset" >"$log" 2>&1 || { cat "$log" >&2; qf_die "configure of $preset failed"; }
  qf_log "building $preset"
  cmake --build --preset "$preset" "${targets[@]}" -j"$QF_JOBS" || qf_die "build of $preset failed"
done
qf_log "built: ${presets[*]}${names[*]:+ (${names[*]})}"
