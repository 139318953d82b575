#!/usr/bin/env bash
# Configures and builds the presets of CMakePresets.json:
#   native  Linux: the unit tests, benchmark and tools over the portable logic
#   asan    Linux: the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer (clang)
#   win64   x86_64 Windows: quillfen-setup.exe, the demo game, wine_tests.exe, e2e_probe.exe and
#           the install benchmark's tools
#   win32   i686 Windows: the same targets, built so that the 32-bit build keeps compiling and linking
# Usage: scripts/build.sh [preset...]   (default: native win64 win32)
set -euo pipefail
QF_SCRIPT=build
source "$(dirname "$0")/lib/common.sh"
cd "$QF_ROOT"

presets=("$@")
((${#presets[@]})) || presets=(native win64 win32)

mkdir -p "$QF_BUILD"
for preset in "${presets[@]}"; do
  qf_log "configuring $preset"
  log="$QF_BUILD/configure-$preset.log"
  cmake --preset "$preset" >"$log" 2>&1 || { cat "$log" >&2; qf_die "configure of $preset failed"; }
  qf_log "building $preset"
  cmake --build --preset "$preset" -j"$QF_JOBS" || qf_die "build of $preset failed"
done
qf_log "built: ${presets[*]}"
