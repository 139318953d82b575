#!/usr/bin/env bash
# The i686 build, the one that ships, under the 32-bit Wine in WoW64 prefixes (qemu runs the 32-bit
# half here: scripts/install-deps.sh sets it up). Three parts, each counted by its tests:
#   - the i686 wine_tests.exe (ctest --preset win32), one prefix for all;
#   - the headless walk-through of the distribution (scripts/walk.sh, as scripts/run.sh --headless);
#   - the end-to-end tests that fit its time (about 20 minutes in all), with the i686 installer.
# Prints each part's lines and one last line "N passed, N failed"; exits 1 when a test failed.
# Needs build/win32 and the distribution (scripts/make-dist.sh); test.sh runs it as the layer wine32.
# Usage: scripts/wine32.sh
set -uo pipefail
QF_SCRIPT=wine32
source "$(dirname "$0")/lib/common.sh"
cd "$QF_ROOT"

export QF_WOW64=1 QF_BIN="$QF_BUILD/win32" QF_DIST="$QF_BUILD/dist"
export QF_E2E_ARTIFACTS="$QF_BUILD/e2e-artifacts-win32" QF_E2E_PREFIXES="$QF_WINE_DIR/e2e-wow64"
# The tests read the installer's windows with the x86_64 probe where there is one: under the
# emulator the i686 one takes seconds to start, long enough for a short extraction to end unseen.
[[ -f "$QF_BUILD/win64/e2e_probe.exe" ]] && export QF_PROBE="$QF_BUILD/win64/e2e_probe.exe"
logs="$QF_BUILD/test-logs/wine32"
mkdir -p "$logs"
[[ -f "$QF_BIN/wine_tests.exe" ]] || qf_die "$QF_BIN/wine_tests.exe is missing: run scripts/build.sh win32"
qf_is_pe32 "$QF_DIST/quillfen-setup.exe" || qf_die "$QF_DIST holds no i686 installer: run scripts/make-dist.sh"
qf_display_reachable || qf_start_xvfb

# The end-to-end tests run here (run_e2e.py -k patterns): one of each kind of thing the 32-bit
# build does differently (where it installs, the views it reads and writes, its window and dialogs),
# chosen to fit the time. The close-while-busy test stays with the x86_64 layer: it must act while a
# slowed extraction runs, and under the emulator the probe's turns can outlast it.
e2e_patterns=(${QF_WINE32_E2E:-test_start test_install test_uninstall test_failures.KilledRunTest
  test_failures.ReinstallWithoutArchiveTest test_failures.SmallDriveTest test_settings_apps})

passed=0 failed=0
count() {  # count PART EXIT_CODE PASSED FAILED
  local part="$1" code="$2" p="$3" f="$4"
  ((code != 0 && f == 0)) && f=1
  qf_log "$part: $p passed, $f failed"
  passed=$((passed + p)) failed=$((failed + f))
}
counted_line() { tr -d '\r' <"$1" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -1; }

# 1. The adapter tests.
prefix="$QF_WINE_DIR/prefix-wine-tests-wow64"
qf_fresh_prefix "$prefix"
qf_on_exit "qf_stop_prefix '$prefix'"
WINEPREFIX="$prefix" "$WINESERVER" -p
WINEPREFIX="$prefix" timeout 300 "$WINE" "$QF_BIN/wine_tests.exe" --gtest_list_tests >/dev/null 2>&1 || true
junit="$logs/wine.junit.xml"
rm -f "$junit"
WINEPREFIX="$prefix" timeout 900 ctest --preset win32 --output-junit "$junit" 2>&1 | tee "$logs/wine.log"
code=${PIPESTATUS[0]}
p=0 f=0
[[ -s "$junit" ]] && read -r p f < <(qf_python tools/junit_counts.py "$junit")
count "wine_tests (i686)" "$code" "$p" "$f"
qf_stop_prefix "$prefix"

# 2. The walk-through.
timeout 600 scripts/walk.sh --dist "$QF_DIST" --out "$QF_BUILD/run-win32" \
  --prefix "$QF_WINE_DIR/prefix-walk-wow64" 2>&1 | tee "$logs/walk.log"
code=${PIPESTATUS[0]}
line="$(counted_line "$logs/walk.log")" p=0 f=0
[[ -n "$line" ]] && { p="${line%% passed*}"; f="${line#*, }"; f="${f%% failed*}"; }
count "walk-through (i686)" "$code" "$p" "$f"

# 3. The end-to-end tests.
rm -rf "$QF_E2E_ARTIFACTS"
qf_on_exit 'for p in "$QF_E2E_PREFIXES"/*/; do qf_stop_prefix "$p"; done'
k=()
for pattern in "${e2e_patterns[@]}"; do k+=(-k "$pattern"); done
timeout 1200 "$(command -v /usr/bin/python3 || command -v python3)" -u tests/e2e/run_e2e.py "${k[@]}" 2>&1 |
  tee "$logs/e2e.log"
code=${PIPESTATUS[0]}
line="$(counted_line "$logs/e2e.log")" p=0 f=0
[[ -n "$line" ]] && { p="${line%% passed*}"; f="${line#*, }"; f="${f%% failed*}"; }
count "end-to-end (i686)" "$code" "$p" "$f"

echo "$passed passed, $failed failed"
((failed == 0))
