#!/usr/bin/env bash
# Extraction benchmark: our engine (bench_extract) with one worker and with one per core against
# unzip -o -q, bsdtar -xf and a bare zlib loop (bench_bare_inflate) on one thread and on as many
# threads as cores, alternating, on one generated, seeded game archive.
#
#   scripts/bench-extract.sh [--size MB] [--runs N] [--seed S]
#   scripts/bench-extract.sh --small      a brief run for CI: 10 MB, 3 rounds
#
# Needs GNU time (/usr/bin/time) for the peak memory of each tool.
# Defaults: 300 MB, 5 rounds, seed 1. The archive is made once per size and seed and kept in the
# build folder. Figures only: this never fails on a slow run. QF_BENCH_BUILD picks the build folder;
# QF_BENCH_NATIVE names a native build folder to use as it is (the preset's build/native, say).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
size=300 runs=5 seed=1
while (($#)); do
  case $1 in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --small) size=10 runs=3; shift ;;
    *) echo "usage: $0 [--size MB] [--runs N] [--seed S] | --small" >&2; exit 2 ;;
  esac
done
build=${QF_BENCH_NATIVE:-${QF_BENCH_BUILD:-$root/build/bench}}

build=$(realpath -m "$build")  # the game is packed from inside another folder
[[ -n ${QF_BENCH_NATIVE:-} ]] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target bench_extract bench_bare_inflate >/dev/null

data=$build/bench-data
archive=$data/game-${size}mb-seed${seed}.zip
if [[ ! -f $archive ]]; then
  echo "bench: making a ${size} MB game (seed ${seed})"
  rm -rf "$data/game-tree"
  mkdir -p "$data"
  python3 "$root/bench/make_game.py" "$data/game-tree" "$size" "$seed"
  (cd "$data/game-tree" && zip -r -q -X "$archive.part" .)
  mv "$archive.part" "$archive"
  rm -rf "$data/game-tree"
fi

cores=$(nproc)
((cores > 1)) || cores=2
python3 "$root/bench/run_bench.py" "$archive" "$data/work" "$runs" \
  "ours=$build/bench_extract {archive} {dir} $cores" \
  "ours-1=$build/bench_extract {archive} {dir} 1" \
  "unzip=unzip -o -q {archive} -d {dir}" \
  "bsdtar=bsdtar -xf {archive} -C {dir}" \
  "bare=$build/bench_bare_inflate {archive} {dir}" \
  "bare-$cores=$build/bench_bare_inflate {archive} {dir} $cores"
