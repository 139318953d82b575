#!/usr/bin/env bash
# Checks that the distribution is reproducible: two checkouts of this commit, made at different
# times (their files' times a day apart) and at paths of different lengths, each build the whole
# distribution in clean folders (the i686 preset, the build that ships, and scripts/make-dist.sh
# with the demo game), and give the very same bytes of quillfen.zip and of the installer that ships
# (build/dist.not-shipped/quillfen-setup-unsigned.exe, bound to that archive, and its debug file),
# and of the plain installer and its debug file; build/win32's plain installer, when it is there,
# is the same as theirs. Before signing, that is: a signature is made at a moment and differs each
# time. Then a game folder (the demo's files and program, as a maker's folder) is copied twice
# without its files' times (cp -r), a day apart, and each copy made into a distribution (by the
# first checkout) with --game and SOURCE_DATE_EPOCH set: the same quillfen.zip and installer again.
# Each checkout is the commit with the working tree's changes laid over it, so that what is being
# changed is checked too.
# Prints one line per comparison, the SHA-256 of the two files, and "N passed, N failed"; exits 1
# when the bytes differ.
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

commit="$(git rev-parse HEAD)" || qf_die "not a git checkout"
copies=("$work/one/src" "$work/another/place/quillfen-setup-src")
when=("$(date +%s)" "$(($(date +%s) + 86400))")
for i in "${!copies[@]}"; do
  copy="${copies[i]}"
  mkdir -p "$(dirname "$copy")"
  git clone -q --no-checkout "$QF_ROOT" "$copy" && git -C "$copy" checkout -q --detach "$commit" ||
    qf_die "checking out $commit in $copy failed"
  # The working tree's files (those git knows or would add) over the commit's.
  git ls-files -z --cached --others --exclude-standard | xargs -0 -I{} sh -c '[ -e "$1" ] && printf "%s\0" "$1"' _ {} |
    tar -c --null -T - | tar -x -m -C "$copy"
  find "$copy" -path "$copy/.git" -prune -o -exec touch -h -d "@${when[i]}" {} +
done

jobs=$(((QF_JOBS + 1) / 2))
build_one() {
  cmake -S "$1" --preset win32 >"$1.configure.log" 2>&1 &&
    cmake --build "$1/build/win32" -j"$jobs" --target quillfen-setup quillfen >"$1.build.log" 2>&1 &&
    QF_JOBS=$jobs "$1/scripts/make-dist.sh" >"$1.dist.log" 2>&1
}
pids=()
for copy in "${copies[@]}"; do build_one "$copy" & pids+=($!); done
built=1
for i in "${!pids[@]}"; do
  wait "${pids[i]}" || {
    built=0
    qf_log "the distribution in ${copies[i]} failed:"
    tail -20 "${copies[i]}.build.log" "${copies[i]}.dist.log" >&2 2>/dev/null
  }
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
  one="${copies[0]}/build" two="${copies[1]}/build"
  same "quillfen.zip from two checkouts is the same" "$one/dist/quillfen.zip" "$two/dist/quillfen.zip"
  same "the shipped (bound) quillfen-setup.exe from two checkouts is the same" \
    "$one/dist.not-shipped/quillfen-setup-unsigned.exe" "$two/dist.not-shipped/quillfen-setup-unsigned.exe"
  same "the distribution's quillfen-setup.exe is the bound one" \
    "$one/dist/quillfen-setup.exe" "$one/dist.not-shipped/quillfen-setup-unsigned.exe"
  same "the kept debug file of the bound installer from two checkouts is the same" \
    "$one/dist.not-shipped/quillfen-setup.debug" "$two/dist.not-shipped/quillfen-setup.debug"
  same "the plain quillfen-setup.exe from two checkouts is the same" \
    "$one/win32/quillfen-setup.exe" "$two/win32/quillfen-setup.exe"
  same "quillfen-setup.debug from two checkouts is the same" \
    "$one/win32/quillfen-setup.debug" "$two/win32/quillfen-setup.debug"
  if [[ -f "$QF_BUILD/win32/quillfen-setup.exe" ]]; then
    same "build/win32's quillfen-setup.exe is the same as those" "$one/win32/quillfen-setup.exe" \
      "$QF_BUILD/win32/quillfen-setup.exe"
  fi
  for i in "${!copies[@]}"; do
    echo "     checkout $((i + 1)) (${copies[i]}):"
    (cd "${copies[i]}/build" && sha256sum dist/quillfen.zip dist.not-shipped/quillfen-setup-unsigned.exe |
      sed 's/^/       /')
  done

  # A maker's game folder, copied without its times at two moments a day apart; each copy packed
  # with the release's SOURCE_DATE_EPOCH (the commit's time), which every later file time gives way to.
  game="$work/game"
  mkdir -p "$game/datos/partidas"
  cp -r "$QF_ROOT/demo/files/." "$game/" && cp "$one/win32/quillfen.exe" "$game/"
  epoch="$(git log -1 --format=%ct "$commit")"
  for i in "${!copies[@]}"; do
    cp -r "$game" "$work/game-copy$i"
    find "$work/game-copy$i" -exec touch -h -d "@${when[i]}" {} +
    SOURCE_DATE_EPOCH="$epoch" "${copies[0]}/scripts/make-dist.sh" --game "$work/game-copy$i" \
      --build "$one/win32" --out "$work/game-dist$i" >"$work/game-dist$i.log" 2>&1 ||
      { tail -20 "$work/game-dist$i.log" >&2; qf_log "the distribution of game copy $i failed"; }
  done
  same "quillfen.zip from two copies of a game folder without their times, with SOURCE_DATE_EPOCH, is the same" \
    "$work/game-dist0/quillfen.zip" "$work/game-dist1/quillfen.zip"
  same "and so is the installer that ships" \
    "$work/game-dist0/quillfen-setup.exe" "$work/game-dist1/quillfen-setup.exe"
  echo "     SOURCE_DATE_EPOCH $epoch; the copies' distributions:"
  (cd "$work" && sha256sum game-dist0/quillfen.zip game-dist0/quillfen-setup.exe | sed 's/^/       /')
else
  failed=$((failed + 1))
fi
((failed)) || rm -rf "$work"
echo "$passed passed, $failed failed"
((failed == 0))
