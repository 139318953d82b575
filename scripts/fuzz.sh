#!/usr/bin/env bash
# Builds the libFuzzer target of the ZIP reader and extractor (clang, ASan/UBSan) and runs it for a
# bounded time over the committed corpus and every crash found so far.
#
#   scripts/fuzz.sh [SECONDS]        default 60
#   scripts/fuzz.sh --smoke          the bounded run CI makes (60 s)
#
# Exits non-zero when the fuzzer finds a crash; the input is left in <build>/fuzz-run/crashes/.
# Keep it: copy it into tests/fixtures/zip/crashes/ (unit_tests replays that folder), then fix.
# QF_FUZZ_BUILD picks the build folder (default: the fuzz preset's, build/fuzz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[[ $seconds == --smoke ]] && seconds=60
build=${QF_FUZZ_BUILD:-$root/build/fuzz}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQF_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target fuzz_zip_reader >/dev/null

run=$build/fuzz-run
mkdir -p "$run/corpus" "$run/crashes"
# New inputs go to the first folder (not committed); the others are seeds.
"$build/fuzz_zip_reader" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
  -print_final_stats=1 -artifact_prefix="$run/crashes/" \
  "$run/corpus" "$root/fuzz/corpus" "$root/tests/fixtures/zip/crashes"
echo "fuzz: no crash in ${seconds} s"
