#!/usr/bin/env bash
# Checks that the installer is reproducible: the same sources, copied to two other places and built
# there in clean folders (the i686 preset, the build that ships), give the very same bytes of
# quillfen-setup.exe, and so does build/win32 when it is there. Before signing, that is: a
# signature is made at a moment and differs each time.
# Prints one line per comparison and "N passed, N failed"; exits 1 when the bytes differ.
# Usage: scripts/repro-check.sh
set -uo pipefail
QF_SCRIPT=repro-check
source "$(dirname "$0")/lib/common.sh"
cd "$QF_ROOT"

work="$QF_BUILD/repro"
rm -rf "$work"
mkdir -p "$work"
# Nothing is set for the builds (no SOURCE_DATE_EPOCH, say): a maker's plain build must be reproducible.
unset SOURCE_DATE_EPOCH

# Two copies of the working tree's files (those git knows or would add), at paths of different
# lengths, so a build path left in the .exe shows. They build at the same time, so a time stamp
# would be the same in both: build/win32, built earlier, is the third to compare.
copies=("$work/one/src" "$work/another/place/quillfen-setup-src")
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  git ls-files -z --cached --others --exclude-standard | xargs -0 -I{} sh -c '[ -e "$1" ] && printf "%s\0" "$1"' _ {} |
    tar -c --null -T - | tar -x -C "$copy"
done

jobs=$(((QF_JOBS + 1) / 2))
# The shipped installer is the one bound to its archive (make-dist.sh): both copies bind to one record.
record=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
build_one() {
  cmake -S "$1" --preset win32 >"$1.configure.log" 2>&1 &&
    mkdir -p "$1/build/win32/bound" && echo "$record" >"$1/build/win32/bound/quillfen.zip.sha256" &&
    cmake --build "$1/build/win32" -j"$jobs" --target quillfen-setup quillfen-setup-bound >"$1.build.log" 2>&1
}
pids=()
for copy in "${copies[@]}"; do build_one "$copy" & pids+=($!); done
built=1
for i in "${!pids[@]}"; do
  wait "${pids[i]}" || { built=0; qf_log "the build in ${copies[i]} failed:"; tail -20 "${copies[i]}.build.log" >&2; }
done

passed=0 failed=0
same() {  # same NAME FILE FILE
  if cmp -s "$2" "$3"; then
    echo "ok   $1"
    passed=$((passed + 1))
  else
    echo "FAIL $1"
    echo "     $(stat -c %s "$2") and $(stat -c %s "$3") bytes; the first bytes that differ (offset, octal):"
    cmp -l "$2" "$3" 2>&1 | head -5 | sed 's/^/     /'
    failed=$((failed + 1))
  fi
}
if ((built)); then
  a="${copies[0]}/build/win32/quillfen-setup.exe" b="${copies[1]}/build/win32/quillfen-setup.exe"
  same "quillfen-setup.exe built in two other places is the same" "$a" "$b"
  same "quillfen-setup.debug built in two other places is the same" "${a%.exe}.debug" "${b%.exe}.debug"
  same "the bound quillfen-setup.exe built in two other places is the same" \
    "${copies[0]}/build/win32/bound/quillfen-setup.exe" "${copies[1]}/build/win32/bound/quillfen-setup.exe"
  if [[ -f "$QF_BUILD/win32/quillfen-setup.exe" ]]; then
    same "build/win32's quillfen-setup.exe is the same as those" "$a" "$QF_BUILD/win32/quillfen-setup.exe"
  fi
else
  failed=$((failed + 1))
fi
((failed)) || rm -rf "$work"
echo "$passed passed, $failed failed"
((failed == 0))
