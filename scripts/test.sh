#!/usr/bin/env bash
# Runs every test: installs the packages, builds the presets (the i686 build must compile and
# link), then runs each layer and prints a per-layer table (counts and time) and one line
# "N passed, N failed".
#   unit   native GoogleTest over the portable logic, the layer check, the install script's test and
#          the maker's tools' tests, which make distributions of the i686 build (ctest --preset native)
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
# Two lanes run side by side. The Wine lane (wine, walk, e2e, sign, wine32) has the display and
# the prefixes, and the processor first. The native lane (unit, asan, fuzz, bench, repro, and the
# native and i686 builds they need) shares neither (the install benchmark has a display and a
# prefix of its own) and runs at a low priority, mostly in the time the Wine lane leaves while it
# waits on windows, so it slows their timings little (nice 10, not 19: it is never held back so
# long that a test of its own runs out of time). Its layers' output goes to their logs; a failing
# one's end is printed at the close.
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
started=$SECONDS

wants() { local l; for l in "${layers[@]}"; do [[ "$l" == "$1" ]] && return 0; done; return 1; }
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# record LAYER EXIT_CODE LOG SECONDS [JUNIT]: takes the counts into LAYER's result file (the lanes
# are processes of their own). A CTest layer's come from its JUnit report; a runner that prints
# "N passed, N failed" is believed; otherwise the layer counts as one test. A non-zero exit with
# no failure counted is one failure, so a crash never passes.
record() {
  local layer="$1" code="$2" log="$3" seconds="$4" junit="${5:-}" p=0 f=0 line
  line="$(tr -d '\r' <"$log" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -1)"
  if [[ -n "$junit" && -s "$junit" ]]; then
    read -r p f < <(qf_python "$QF_ROOT/tools/junit_counts.py" "$junit")
  elif [[ -n "$line" ]]; then
    p="${line%% passed*}"; f="${line#*, }"; f="${f%% failed*}"
  elif ((code == 0)); then
    p=1
  fi
  ((code != 0 && f == 0)) && f=1
  echo "$p $f $seconds" >"$logs/$layer.result"
  qf_log "$layer: $p passed, $f failed (exit $code, $(minutes "$seconds"))"
}

# run_layer LAYER TIMEOUT COMMAND...: runs it with its output kept in the layer's log, and shown
# unless QF_QUIET_LANE is set. QF_JUNIT, when set, names the JUnit report the command writes.
run_layer() {
  local layer="$1" limit="$2" code=0 from=$SECONDS
  shift 2
  qf_log "--- $layer: $*"
  if [[ -n "${QF_QUIET_LANE:-}" ]]; then
    in_lane timeout --kill-after=30 "$limit" "$@" >"$logs/$layer.log" 2>&1
    code=$?
  else
    timeout --kill-after=30 "$limit" "$@" 2>&1 | tee "$logs/$layer.log"
    code=${PIPESTATUS[0]}
  fi
  ((code == 124)) && echo "$layer: stopped after ${limit}" | tee -a "$logs/$layer.log"
  record "$layer" "$code" "$logs/$layer.log" $((SECONDS - from)) "${QF_JUNIT:-}"
}

# in_lane COMMAND...: runs it; in the native lane as a job of its own, which the lane stops when it
# is stopped (timeout, which each command runs under, passes that on to all of its processes).
in_lane() {
  if [[ -n "${QF_QUIET_LANE:-}" ]]; then
    "$@" &
    QF_LANE_JOB=$!
    wait "$QF_LANE_JOB"
  else
    "$@"
  fi
}

# run_ctest LAYER TIMEOUT PRESET [ENV...]: one CTest preset as a layer, counted from its JUnit report.
run_ctest() {
  local layer="$1" limit="$2" preset="$3" junit="$logs/$1.junit.xml"
  shift 3
  rm -f "$junit"
  QF_JUNIT="$junit" run_layer "$layer" "$limit" env "$@" ctest --preset "$preset" --output-junit "$junit"
}

# build PRESET...: builds them, each once, its log in build-PRESET.log and its outcome in
# build-PRESET.result ("0 1 SECONDS" when it failed); true when all were built.
build() {
  local preset from ok=0
  for preset in "$@"; do
    from=$SECONDS
    if in_lane timeout --kill-after=30 60m "$QF_ROOT/scripts/build.sh" "$preset" >"$logs/build-$preset.log" 2>&1; then
      echo "- - $((SECONDS - from))" >"$logs/build-$preset.result"
      qf_log "built $preset ($(minutes $((SECONDS - from))))"
    else
      echo "0 1 $((SECONDS - from))" >"$logs/build-$preset.result"
      tail -40 "$logs/build-$preset.log" >&2
      qf_log "the build of $preset failed; the layers that need it do not run"
      ok=1
    fi
  done
  return "$ok"
}
built() { [[ -f "$logs/build-$1.result" && "$(cut -d' ' -f2 "$logs/build-$1.result")" != 1 ]]; }
# await_build PRESET: waits for the other lane to build it; true when it was built.
await_build() {
  while [[ ! -f "$logs/build-$1.result" ]]; do
    kill -0 "$native_lane" 2>/dev/null || break
    sleep 2
  done
  built "$1"
}

summary() {
  local total_p=0 total_f=0 l p f s
  printf '\n%-12s %7s %7s %8s\n' layer passed failed time
  for l in build-win64 build-native build-win32 build-asan "${all_layers[@]}"; do
    [[ -f "$logs/$l.result" ]] || continue
    read -r p f s <"$logs/$l.result"
    printf '%-12s %7s %7s %8s\n' "$l" "$p" "$f" "$(minutes "$s")"
    [[ "$p" == - ]] && continue
    total_p=$((total_p + p)) total_f=$((total_f + f))
  done
  printf '%-12s %7s %7s %8s\n' all "" "" "$(minutes $((SECONDS - started)))"
  for l in "${native_layers[@]}"; do  # the native lane's output went to its logs only
    [[ -f "$logs/$l.result" ]] && read -r p f s <"$logs/$l.result" && [[ "$f" != 0 ]] || continue
    echo "--- the end of $logs/$l.log:"
    tail -60 "$logs/$l.log"
  done
  if [[ -f "$logs/e2e.result" && "$(cut -d' ' -f2 "$logs/e2e.result")" != 0 ]]; then
    echo "screenshots of failing end-to-end tests: $QF_BUILD/e2e-artifacts"
  fi
  if [[ -f "$logs/wine32.result" && "$(cut -d' ' -f2 "$logs/wine32.result")" != 0 ]]; then
    echo "screenshots of failing i686 end-to-end tests: $QF_BUILD/e2e-artifacts-win32"
  fi
  echo "logs: $logs"
  echo "$total_p passed, $total_f failed"
  ((total_f == 0))
}

"$QF_ROOT/scripts/install-deps.sh" || qf_die "installing the packages failed"
mkdir -p "$logs"
rm -f "$logs"/*.result
# Made once the Wine lane has assembled its x86_64 distribution (or will not).
dist64_made="$logs/dist-win64.made"
rm -f "$dist64_made"

# The native lane: the native, i686 and sanitizer builds and the layers that need no display and
# no prefix. The i686 build comes early, since the Wine lane's last layers wait for it.
native_layers=(unit asan fuzz bench repro)
(
  QF_CLEANUPS=()
  trap qf_run_cleanups EXIT
  trap 'exit 130' INT TERM
  qf_on_exit 'kill "${QF_LANE_JOB:-}"'
  renice -n 10 -p "$BASHPID" >/dev/null
  ionice -c 2 -n 7 -p "$BASHPID" 2>/dev/null
  export QF_QUIET_LANE=1
  # The unit layer reads the built installers (the check of the program's own file runs on their
  # bytes, and the tests of the maker's tools make distributions of the i686 build): the i686 one is
  # built here first, and the x86_64 one is awaited from the other lane.
  build native
  build win32
  if built native && wants unit; then
    while [[ ! -f "$logs/build-win64.result" ]]; do sleep 2; done
    run_ctest unit 15m native
  fi
  if wants asan && build asan; then
    run_ctest asan 20m asan
  fi
  # The fuzzer for half a minute over its corpus and the replayed crashes, in its own build folder
  # (a configuration of its own: clang's fuzzer instrumentation).
  if wants fuzz && [[ -f scripts/fuzz.sh ]]; then
    run_layer fuzz 15m bash scripts/fuzz.sh 30
  fi
  # The benchmarks on a small archive, once: the extraction one in the native build, the install
  # one with the win64 build, on a display and in a prefix of its own. The install one binds
  # build/win64's installer to its own archive, so it waits until the Wine lane has assembled its
  # distribution of that build.
  if wants bench && [[ -f scripts/bench-extract.sh ]] && built native; then
    while [[ ! -e "$dist64_made" ]]; do sleep 2; done
    if built win64; then
      # Its i686 line reuses build/win32, built above when it could be.
      i686=(--no-i686)
      built win32 && i686=()
      run_layer bench 20m env QF_BENCH_NATIVE="$QF_BUILD/native" QF_BENCH_INSTALL_WIN64="$QF_BUILD/win64" \
        QF_BENCH_INSTALL_WIN32="$QF_BUILD/win32" bash -c 'scripts/bench-extract.sh --size 5 --runs 1 &&
          scripts/bench-pack.sh --size 5 --runs 1 && scripts/bench-install.sh --small --profile "$@"' \
        bench "${i686[@]}"
    fi
  fi
  if wants repro && built win32; then
    run_layer repro 30m "$QF_ROOT/scripts/repro-check.sh"
  fi
) &
native_lane=$!
qf_on_exit "kill $native_lane"

# The Wine lane: the x86_64 build first, for the layers that run it.
if build win64; then
  if wants wine || wants e2e || wants wine32; then
    qf_start_xvfb
    qf_template_prefix
  fi

  if wants wine; then
    wine_prefix="$QF_WINE_DIR/prefix-wine-tests"
    qf_fresh_prefix "$wine_prefix"
    qf_on_exit "qf_stop_prefix '$wine_prefix'"
    # Each test a process of its own, each with a server of its own: a server kept for the whole
    # layer leaves the shell's state of one test to the next, and a shortcut test then fails there
    # though it passes alone. The first start of a new prefix is slow, so it happens here rather
    # than inside the first test's time limit.
    WINEPREFIX="$wine_prefix" timeout 300 "$WINE" build/win64/wine_tests.exe --gtest_list_tests >/dev/null 2>&1 || true
    run_ctest wine 20m win64 WINEPREFIX="$wine_prefix"
    qf_stop_prefix "$wine_prefix"
  fi

  # The walk and the end-to-end tests run the x86_64 build, in a distribution of its own (the one
  # that ships is the i686 build, which the wine32 layer runs): one test per step of the walk.
  dist64="$QF_BUILD/dist-win64"
  # make-dist.sh reads the archive back with a tool of the native build: the other lane builds it.
  if { wants walk || wants e2e; } && await_build native; then
    "$QF_ROOT/scripts/make-dist.sh" "$QF_BUILD/win64" "$dist64" || qf_die "assembling $dist64 failed"
  fi
  touch "$dist64_made"
  if wants walk; then
    run_layer walk 15m "$QF_ROOT/scripts/walk.sh" --dist "$dist64" --out "$QF_BUILD/run-win64"
  fi

  if wants e2e; then
    rm -rf "$QF_BUILD/e2e-artifacts"
    qf_on_exit 'for p in "$QF_WINE_DIR"/e2e/*/; do qf_stop_prefix "$p"; done'
    run_layer e2e 45m env QF_DIST="$dist64" "$(command -v /usr/bin/python3 || command -v python3)" -u tests/e2e/run_e2e.py
  fi
else
  touch "$dist64_made"
fi

# The i686 build's layers, once the other lane has built it. Signing and the i686 distribution
# both bind in build/win32's workbench (binding/, one run at a time), so they take turns here.
if { wants sign || wants wine32; } && await_build win32; then
  if wants sign && [[ -f scripts/sign-check.sh ]]; then
    run_layer sign 10m bash scripts/sign-check.sh
  fi
  if wants wine32; then
    "$QF_ROOT/scripts/make-dist.sh" || qf_die "assembling build/dist failed"
    run_layer wine32 25m "$QF_ROOT/scripts/wine32.sh"
  fi
fi

wait "$native_lane"
summary
