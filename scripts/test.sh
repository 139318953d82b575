#!/usr/bin/env bash
# Runs every test: installs the packages, builds the presets (the i686 build must compile and
# link), then runs each layer and prints a per-layer table and one line "N passed, N failed".
#   unit   native GoogleTest over the portable logic and the layer check (ctest --preset native)
#   asan   the same unit tests built with ASan + UBSan (ctest --preset asan)
#   wine   the Win32 adapters against Wine's real registry, files and shell (ctest --preset win64)
#   fuzz   the fuzz targets' smoke run (scripts/fuzz.sh, when present)
#   bench  the extraction and install benchmarks at their small sizes (scripts/bench-*.sh)
#   sign   a signed distribution made with a throw-away certificate, verified (scripts/sign-check.sh)
#   walk   the headless walk-through (scripts/walk.sh) of the x86_64 build, a test per step
#   e2e    the real installer under Wine + Xvfb, driven with the mouse (tests/e2e/run_e2e.py), x86_64
#   wine32 the i686 build, which ships, in WoW64 prefixes: its adapter tests, the walk-through as
#          scripts/run.sh --headless runs it, and some end-to-end tests (scripts/wine32.sh)
#   repro  the distribution's installer built twice, in two clean folders elsewhere: the same bytes
#          (scripts/repro-check.sh)
# Exits 1 when any test failed. Logs: build/test-logs/; screenshots of failing end-to-end tests:
# build/e2e-artifacts/.
# Usage: scripts/test.sh [layer...]   (default: all)
set -uo pipefail
QF_SCRIPT=test
source "$(dirname "$0")/lib/common.sh"
cd "$QF_ROOT"

all_layers=(unit asan wine fuzz bench sign walk e2e wine32 repro)
layers=("$@")
((${#layers[@]})) || layers=("${all_layers[@]}")
logs="$QF_BUILD/test-logs"

declare -A passed failed
order=()

summary() {
  local total_p=0 total_f=0 l
  printf '\n%-8s %7s %7s\n' layer passed failed
  for l in "${order[@]}"; do
    printf '%-8s %7d %7d\n' "$l" "${passed[$l]}" "${failed[$l]}"
    total_p=$((total_p + passed[$l])) total_f=$((total_f + failed[$l]))
  done
  if ((${failed[e2e]:-0})); then
    echo "screenshots of failing end-to-end tests: $QF_BUILD/e2e-artifacts"
  fi
  if ((${failed[wine32]:-0})); then
    echo "screenshots of failing i686 end-to-end tests: $QF_BUILD/e2e-artifacts-win32"
  fi
  echo "logs: $logs"
  echo "$total_p passed, $total_f failed"
  ((total_f == 0))
}

# record LAYER EXIT_CODE LOG [JUNIT]: takes the counts. A CTest layer's come from its JUnit report;
# a runner that prints "N passed, N failed" is believed; otherwise the layer counts as one test. A
# non-zero exit with no failure counted is one failure, so a crash never passes.
record() {
  local layer="$1" code="$2" log="$3" junit="${4:-}" p=0 f=0 line
  line="$(tr -d '\r' <"$log" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -1)"
  if [[ -n "$junit" && -s "$junit" ]]; then
    read -r p f < <(qf_python "$QF_ROOT/tools/junit_counts.py" "$junit")
  elif [[ -n "$line" ]]; then
    p="${line%% passed*}"; f="${line#*, }"; f="${f%% failed*}"
  elif ((code == 0)); then
    p=1
  fi
  ((code != 0 && f == 0)) && f=1
  passed[$layer]=$p failed[$layer]=$f
  order+=("$layer")
  qf_log "$layer: $p passed, $f failed (exit $code)"
}

# run_layer LAYER TIMEOUT COMMAND...: runs it with its output shown and kept in the layer's log.
# QF_JUNIT, when set, names the JUnit report the command writes.
run_layer() {
  local layer="$1" limit="$2" code=0
  shift 2
  qf_log "--- $layer: $*"
  timeout --kill-after=30 "$limit" "$@" 2>&1 | tee "$logs/$layer.log"
  code=${PIPESTATUS[0]}
  ((code == 124)) && echo "$layer: stopped after ${limit}" | tee -a "$logs/$layer.log"
  record "$layer" "$code" "$logs/$layer.log" "${QF_JUNIT:-}"
}

# run_ctest LAYER TIMEOUT PRESET [ENV...]: one CTest preset as a layer, counted from its JUnit report.
run_ctest() {
  local layer="$1" limit="$2" preset="$3" junit="$logs/$1.junit.xml"
  shift 3
  rm -f "$junit"
  QF_JUNIT="$junit" run_layer "$layer" "$limit" env "$@" ctest --preset "$preset" --output-junit "$junit"
}

wants() { local l; for l in "${layers[@]}"; do [[ "$l" == "$1" ]] && return 0; done; return 1; }

"$QF_ROOT/scripts/install-deps.sh" || qf_die "installing the packages failed"
mkdir -p "$logs"
presets=(native win64 win32)
wants asan && presets+=(asan)
if ! "$QF_ROOT/scripts/build.sh" "${presets[@]}" 2>&1 | tee "$logs/build.log"; then
  passed[build]=0 failed[build]=1 order+=(build)
  qf_log "the build failed; no test ran"
  summary
  exit 1
fi

if wants wine || wants e2e || wants wine32; then
  qf_start_xvfb
  qf_template_prefix
fi

if wants unit; then
  run_ctest unit 15m native
fi

if wants asan; then
  run_ctest asan 20m asan
fi

if wants wine; then
  wine_prefix="$QF_WINE_DIR/prefix-wine-tests"
  qf_fresh_prefix "$wine_prefix"
  qf_on_exit "qf_stop_prefix '$wine_prefix'"
  # One server for the whole layer, each test a process of its own; the first start of a new prefix
  # is slow, so it happens here rather than inside the first test's time limit.
  WINEPREFIX="$wine_prefix" "$WINESERVER" -p
  WINEPREFIX="$wine_prefix" timeout 300 "$WINE" build/win64/wine_tests.exe --gtest_list_tests >/dev/null 2>&1 || true
  run_ctest wine 20m win64 WINEPREFIX="$wine_prefix"
fi

# Short runs: the fuzzer for half a minute over its corpus and the replayed crashes, the benchmark
# on a small archive, once. They take their own build folders.
if wants fuzz && [[ -f scripts/fuzz.sh ]]; then
  run_layer fuzz 15m bash scripts/fuzz.sh 30
fi

if wants bench && [[ -f scripts/bench-extract.sh ]]; then
  # The install benchmark reuses the win64 build made above and runs one small install each way;
  # its i686 line reuses build/win32 when this run built it.
  i686=(--no-i686)
  [[ -f build/win32/quillfen-setup.exe ]] && i686=()
  run_layer bench 20m bash -c 'scripts/bench-extract.sh --size 5 --runs 1 &&
    QF_BENCH_INSTALL_WIN64=build/win64 QF_BENCH_INSTALL_WIN32=build/win32 scripts/bench-install.sh --small --profile "$@"' \
    bench "${i686[@]}"
fi

if wants sign && [[ -f scripts/sign-check.sh ]]; then
  run_layer sign 10m bash scripts/sign-check.sh
fi

# The walk and the end-to-end tests run the x86_64 build, in a distribution of its own (the one
# that ships is the i686 build, which the wine32 layer runs): one test per step of the walk.
dist64="$QF_BUILD/dist-win64"
if wants walk || wants e2e; then
  "$QF_ROOT/scripts/make-dist.sh" "$QF_BUILD/win64" "$dist64" || qf_die "assembling $dist64 failed"
fi
if wants walk; then
  run_layer walk 15m "$QF_ROOT/scripts/walk.sh" --dist "$dist64" --out "$QF_BUILD/run-win64"
fi

if wants e2e; then
  rm -rf "$QF_BUILD/e2e-artifacts"
  qf_on_exit 'for p in "$QF_WINE_DIR"/e2e/*/; do qf_stop_prefix "$p"; done'
  run_layer e2e 45m env QF_DIST="$dist64" "$(command -v /usr/bin/python3 || command -v python3)" -u tests/e2e/run_e2e.py
fi

if wants wine32; then
  "$QF_ROOT/scripts/make-dist.sh" || qf_die "assembling build/dist failed"
  run_layer wine32 25m "$QF_ROOT/scripts/wine32.sh"
fi

if wants repro; then
  run_layer repro 20m "$QF_ROOT/scripts/repro-check.sh"
fi

summary
