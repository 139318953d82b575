#!/usr/bin/env bash
# Packing benchmark: tools/pack_game.py (what scripts/make-dist.sh packs with, its pieces deflated
# side by side) against plain Info-ZIP `zip -r -q`, in alternating rounds, on one generated, seeded
# game (bench/make_game.py); then the native read-back of our archive (tools/read_back), which
# make-dist.sh also runs. Prints seconds, MB/s and archive sizes; figures only, never a verdict.
#
#   scripts/bench-pack.sh [--size MB] [--runs N] [--seed S] [--workers N]
#
# Defaults: 1000 MB, 3 rounds, seed 1, one worker per core. The game is made once per size and seed
# and kept in build/bench-pack; the archives are written beside it and removed at the end.
set -euo pipefail
QF_SCRIPT=bench-pack
source "$(dirname "$0")/lib/common.sh"

size=1000 runs=3 seed=1 workers=$(nproc)
while (($#)); do
  case $1 in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    *) echo "usage: $0 [--size MB] [--runs N] [--seed S] [--workers N]" >&2; exit 2 ;;
  esac
done
work="$QF_BUILD/bench-pack"
game="$work/game-${size}mb-seed${seed}"
if [[ ! -d "$game" ]]; then
  qf_log "making a ${size} MB game (seed ${seed})"
  qf_python "$QF_ROOT/bench/make_game.py" "$game.part" "$size" "$seed"
  mv "$game.part" "$game"
fi
native="$QF_BUILD/native"
[[ -f "$native/CMakeCache.txt" ]] || (cd "$QF_ROOT" && cmake --preset native >/dev/null)
cmake --build "$native" --target read_back -j2 >/dev/null
qf_on_exit "rm -rf '$work/ours.zip' '$work/zip.zip' '$work/read-back'"

time_of() {  # time_of COMMAND...: seconds, to standard output
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
bytes=$(du -sb "$game" | cut -f1)
echo "game: $game ($(find "$game" -type f | wc -l) files, $((bytes / 1000000)) MB), $workers workers, $runs rounds"
for ((round = 1; round <= runs; round++)); do
  rm -f "$work/ours.zip" "$work/zip.zip"
  ours=$(time_of qf_python "$QF_ROOT/tools/pack_game.py" "$game" "$work/ours.zip" --workers "$workers" --any-program)
  ours1=$(time_of qf_python "$QF_ROOT/tools/pack_game.py" "$game" "$work/ours.zip" --workers 1 --any-program)
  plain=$(time_of bash -c 'cd "$0" && zip -r -q "$1" .' "$game" "$work/zip.zip")
  rm -rf "$work/read-back"
  back=$(time_of "$native/read_back" "$work/ours.zip" "$work/read-back")
  printf 'round %d: pack_game %6.2f s (%5.1f MB/s), pack_game 1 worker %6.2f s, zip -r %6.2f s (%5.1f MB/s), read back %5.2f s\n' \
    "$round" "$ours" "$(echo "$bytes / $ours / 1000000" | bc -l)" "$ours1" "$plain" \
    "$(echo "$bytes / $plain / 1000000" | bc -l)" "$back"
done
echo "archive sizes: pack_game $(stat -c %s "$work/ours.zip") bytes, zip -r $(stat -c %s "$work/zip.zip") bytes"
