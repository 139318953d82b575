#!/usr/bin/env bash
# Install benchmark: a whole install of a generated, seeded game under Wine, quillfen-setup.exe
# against an NSIS installer of the same files (bench/quillfen.nsi, zlib), alternating, each run in
# a fresh copy of the template prefix, on a private Xvfb.
#
#   scripts/bench-install.sh [--size MB] [--runs N] [--seed S] [--poll-ms MS] [--settle S] [--profile]
#                            [--no-i686]
#   scripts/bench-install.sh --small      a brief run for CI: 20 MB, 1 run each
#
# Each run prints its time and when it passed each milestone (record false, Temp made, Temp gone,
# first shortcut, record true); the summary gives the medians, each phase's median and the ratio,
# and the phases a user waits through after the click in ours (the reveal, the checks, the
# extraction, the swap and the clean-up, the shortcuts and the record), from the times of its log.
# Then the same for the build that ships, the i686 one bound to the archive, against NSIS's 32-bit
# stub, both in WoW64 prefixes (so both under the emulator here); --no-i686 leaves that out. The
# last two lines give the ratio of each.
# Ours is the installer bound to its archive, as make-dist.sh ships it: the summary also gives the
# time its check of the archive's SHA-256 took, from the installer's own log, and a run per round of
# the plain installer (no record, no check) beside it.
# --profile adds a run per round of our archive component alone under Wine, with no window
# (bench/win32/extract_wine.cpp), to split our extraction into engine and progress display, and
# at the end the cost of each kind of call under Wine (bench/win32/wine_costs.cpp): per file its
# create, write and close; one message turn; one paint of the window; and the system's SHA-256
# against the reading of the archive (bench/win32/hash_wine.cpp).
#
# Defaults: 300 MB, 3 runs each, seed 1, record polled every 10 ms. The game (quillfen.zip and the
# NSIS installer) is made once per size and seed and kept in the build folder; the installer is
# built from the working tree each time. Figures only: this never fails on a slow run.
# QF_BENCH_INSTALL_BUILD picks the build folder; QF_BENCH_LOG_DIR, a folder to keep each of our runs' logs
# in, to read the times of their steps by hand.
set -euo pipefail
QF_SCRIPT=bench-install
source "$(dirname "$0")/lib/common.sh"

size=300 runs=3 seed=1 poll=10 settle=3 profile=0 i686=1
while (($#)); do
  case $1 in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --poll-ms) poll=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --profile) profile=1; shift ;;
    --no-i686) i686=0; shift ;;
    --small) size=20 runs=1; shift ;;
    *) echo "usage: $0 [--size MB] [--runs N] [--seed S] [--poll-ms MS] [--settle S] [--profile] [--no-i686] | --small" >&2; exit 2 ;;
  esac
done
build=${QF_BENCH_INSTALL_BUILD:-$QF_BUILD/bench-install}

"$QF_ROOT/scripts/install-deps.sh" >/dev/null
# The installer and the two Wine-side tools (targets of the win64 build). QF_BENCH_INSTALL_WIN64
# names a win64 build folder to use as it is (the preset's build/win64, say) instead of a build here.
win64=${QF_BENCH_INSTALL_WIN64:-$build/win64}
if [[ -z ${QF_BENCH_INSTALL_WIN64:-} ]]; then
  cmake -S "$QF_ROOT" -B "$win64" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$QF_ROOT/cmake/toolchain-mingw.cmake" -DQF_MINGW_PROCESSOR=x86_64 >/dev/null
fi
cmake --build "$win64" -j2 --target quillfen quillfen-setup record_watch extract_wine wine_costs hash_wine >/dev/null
mkdir -p "$build"
for tool in record_watch extract_wine wine_costs hash_wine; do cp "$win64/$tool.exe" "$build/$tool.exe"; done

# The game: the seeded tree of the extraction benchmark, plus the stand-in program and its help
# page, which the shortcuts point at. Packed once as a ZIP (as make-dist.sh packs it) and by NSIS.
data=$build/data
game=$data/game-${size}mb-seed${seed}
if [[ ! -f $game/nsis-setup.exe ]]; then
  qf_log "making a ${size} MB game (seed ${seed}) and packing it twice"
  rm -rf "$game"
  mkdir -p "$game"
  python3 "$QF_ROOT/bench/make_game.py" "$game/tree" "$size" "$seed"
  cp -a "$QF_ROOT/demo/files/." "$game/tree/"
  cp "$win64/quillfen.exe" "$game/tree/"  # the build's stand-in, of its own processor: --any-program
  qf_python "$QF_ROOT/tools/pack_game.py" "$game/tree" "$game/quillfen.zip" --any-program
  makensis -V1 -DGAME_DIR="$game/tree" -DOUT_FILE="$game/nsis-setup.exe.part" "$QF_ROOT/bench/quillfen.nsi"
  mv "$game/nsis-setup.exe.part" "$game/nsis-setup.exe"
  rm -rf "$game/tree"
fi
# NSIS's 32-bit stub of the same files, the peer of the i686 build (from the archive's own files).
if ((i686)) && [[ ! -f $game/nsis-setup-x86.exe ]]; then
  rm -rf "$game/tree"
  mkdir -p "$game/tree"
  (cd "$game/tree" && unzip -q "$game/quillfen.zip")
  makensis -V1 -DX86 -DGAME_DIR="$game/tree" -DOUT_FILE="$game/nsis-setup-x86.exe.part" "$QF_ROOT/bench/quillfen.nsi"
  mv "$game/nsis-setup-x86.exe.part" "$game/nsis-setup-x86.exe"
  rm -rf "$game/tree"
fi
# The installer as make-dist.sh ships it: bound to the archive, so every install hashes the whole
# archive before it replaces anything (the log's figure for that is printed at the end).
# bound_dist BUILD DIST: DIST holds BUILD's installer bound to the game's archive, beside the archive.
# The build's binding workbench is make-dist.sh's too: one run at a time binds it (binding.lock).
bound_dist() {
  local bin=$1 out=$2
  mkdir -p "$bin/binding"
  (
    flock 8
    sha256sum "$game/quillfen.zip" | cut -d' ' -f1 >"$bin/binding/quillfen.zip.sha256.new"
    if cmp -s "$bin/binding/quillfen.zip.sha256.new" "$bin/binding/quillfen.zip.sha256"; then
      rm -f "$bin/binding/quillfen.zip.sha256.new"
    else
      mv "$bin/binding/quillfen.zip.sha256.new" "$bin/binding/quillfen.zip.sha256"
    fi
    cmake --build "$bin" -j2 --target quillfen-setup-bound >/dev/null
    rm -rf "$out"
    mkdir -p "$out"
    cp "$bin/binding/quillfen-setup.exe" "$out/"
  ) 8>"$bin/binding.lock" || return 1
  ln -s "$game/quillfen.zip" "$out/quillfen.zip"
}
dist=$build/dist
bound_dist "$win64" "$dist"
# The same without the record, for the check's cost as a difference.
plain=$build/dist-plain
rm -rf "$plain"
mkdir -p "$plain"
cp "$win64/quillfen-setup.exe" "$plain/"
ln -s "$game/quillfen.zip" "$plain/quillfen.zip"

# The build that ships: the i686 installer, bound to the same archive. QF_BENCH_INSTALL_WIN32 names
# an i686 build folder to use as it is (the preset's build/win32, say).
if ((i686)); then
  win32=${QF_BENCH_INSTALL_WIN32:-$build/win32}
  if [[ -z ${QF_BENCH_INSTALL_WIN32:-} ]]; then
    cmake -S "$QF_ROOT" -B "$win32" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$QF_ROOT/cmake/toolchain-mingw.cmake" -DQF_MINGW_PROCESSOR=i686 >/dev/null
  fi
  cmake --build "$win32" -j2 --target quillfen-setup >/dev/null
  dist32=$build/dist-i686
  bound_dist "$win32" "$dist32"
fi

engine=()
((profile)) && engine=(--engine "$build/extract_wine.exe")
qf_start_xvfb
summary=$build/summary.txt
: >"$summary"
qf_on_exit "WINEPREFIX='$build/prefix' '$WINESERVER' -k; rm -rf '$build/prefix'"
qf_python "$QF_ROOT/bench/install_bench.py" --dist "$dist" --nsis "$game/nsis-setup.exe" \
  --watch "$build/record_watch.exe" --work "$build" --runs "$runs" --poll-ms "$poll" --settle "$settle" \
  --plain-dist "$plain" --label "x86_64 (bound) against NSIS amd64-unicode" "${engine[@]}" | tee -a "$summary"

if ((i686)); then
  echo
  echo "the build that ships, i686 (bound), against NSIS's 32-bit stub, both in WoW64 prefixes:"
  work32=$build/i686
  mkdir -p "$work32"
  qf_on_exit "WINEPREFIX='$work32/prefix' '$WINESERVER' -k; rm -rf '$work32/prefix'"
  QF_WOW64=1 qf_python "$QF_ROOT/bench/install_bench.py" --bits 32 --dist "$dist32" \
    --nsis "$game/nsis-setup-x86.exe" --watch "$build/record_watch.exe" --work "$work32" --runs "$runs" \
    --poll-ms "$poll" --settle "$settle" --label "i686 (bound, ships) against NSIS x86-unicode" | tee -a "$summary"
fi

if ((profile)); then
  costs=$build/costs-prefix
  qf_fresh_prefix "$costs"
  qf_on_exit "qf_stop_prefix '$costs'; rm -rf '$costs'"
  mkdir -p "$costs/drive_c/costs"
  echo "the cost of each kind of call under Wine (a fresh prefix; 2000 files of 100 KiB in folders of 20, the game's means):"
  WINEPREFIX=$costs "$WINE" "$build/wine_costs.exe" 'C:\costs' 2000 100 20
  echo "the system's SHA-256 under Wine (CNG, as the bound installer hashes its archive) against reading the archive:"
  WINEPREFIX=$costs "$WINE" "$build/hash_wine.exe" "Z:$(realpath "$game/quillfen.zip" | tr / '\\')" 256
fi

echo
grep -E '^(x86_64|i686) \(' "$summary" || true
