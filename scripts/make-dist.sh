#!/usr/bin/env bash
# Assembles the distribution folder a player downloads: quillfen-setup.exe beside quillfen.zip.
#
#   scripts/make-dist.sh [--game DIR] [--out DIR] [--build DIR]
#   scripts/make-dist.sh --archive ZIP [--out DIR] [--build DIR]
#   scripts/make-dist.sh [build-dir [dist-dir]]
#
#   --game DIR     the game folder to pack (it must hold quillfen.exe). Without it the demo is
#                  packed: demo/files/ plus the built stand-in quillfen.exe, every entry at the time
#                  of the checkout's commit (git keeps no times for files).
#   --archive ZIP  an archive packed before (a published quillfen.zip): it is read back and bound
#                  as it is, which is how anyone rebuilds a release's installer to compare it.
#   --out DIR      the distribution folder (default build/dist); it is made anew.
#   --build DIR    the Windows build (default build/win32). The two positional arguments mean
#                  --build and --out, as they always did.
#
# What ships is the i686 build (build/win32): it starts on 32-bit Windows too, and on 64-bit Windows
# it installs where the 32-bit game has always lived, in Program Files (x86). The x86_64 build is
# for the tests that need speed: scripts/make-dist.sh build/win64 DIR assembles one of it.
#
# The game folder is checked before anything is written (tools/game_folder.py: names Windows cannot
# hold, names that differ only in case, paths too long once unpacked, links, a missing quillfen.exe,
# a quillfen-setup.exe at the top); every fault is told with its file's name, and the command fails.
# The archive is packed by tools/pack_game.py, the same bytes for the same files on any machine and
# path, with its progress shown. Then the installer's own archive component reads it back natively
# (tools/read_back.cpp, built in build/native): every name, size and CRC-32 it would write must be
# what was packed.
#
# The installer is bound to the archive: the SHA-256 of the quillfen.zip assembled here goes into
# build-dir/bound/quillfen.zip.sha256, and the target quillfen-setup-bound (the plain installer's
# twin, cmake/BoundInstaller.cmake) is built with it inside; that installer installs this archive
# and no other. A changed archive needs this script run again. build-dir/bound/quillfen-setup.exe
# is the file that ships, before signing; its SHA-256 is printed, to be published.
#
# Signing (Authenticode, with osslsigncode): when QF_SIGN_PKCS12 names a PKCS#12 file (.p12/.pfx:
# the code-signing certificate with its private key), quillfen-setup.exe is signed with it. Its
# password comes from QF_SIGN_PASSWORD; it is handed to osslsigncode through a file descriptor,
# never on a command line, and never printed. QF_SIGN_TIMESTAMP_URL, when set, names a
# time-stamping server (the signature then stays valid after the certificate expires).
set -euo pipefail
QF_SCRIPT=make-dist
source "$(dirname "$0")/lib/common.sh"

usage() { sed -n '4,6p' "$0" | sed 's/^# */usage: /' >&2; exit 2; }
game="" archive="" bin="" dist="" positional=()
while (($#)); do
  case $1 in
    --game) game="${2:?}"; shift 2 ;;
    --archive) archive="${2:?}"; shift 2 ;;
    --out) dist="${2:?}"; shift 2 ;;
    --build) bin="${2:?}"; shift 2 ;;
    -h | --help) usage ;;
    -*) qf_log "unknown option $1"; usage ;;
    *) positional+=("$1"); shift ;;
  esac
done
((${#positional[@]} <= 2)) || usage
[[ -z "$game" || -z "$archive" ]] || qf_die "--game and --archive do not go together"
bin="${bin:-${positional[0]:-$QF_BUILD/win32}}"
dist="$(realpath -m "${dist:-${positional[1]:-$QF_BUILD/dist}}")"
pack=(qf_python "$QF_ROOT/tools/pack_game.py")

# The game folder first: nothing is written for a folder that cannot ship.
if [[ -n "$game" ]]; then
  [[ -d "$game" ]] || qf_die "$game is not a folder"
  game="$(realpath "$game")"
  case "$dist/" in "$game"/*) qf_die "the distribution folder $dist lies inside the game folder $game" ;; esac
  "${pack[@]}" --check "$game" || qf_die "the game folder $game cannot ship as it is (the faults above)"
elif [[ -n "$archive" ]]; then
  [[ -f "$archive" ]] || qf_die "$archive is not a file"
  archive="$(realpath "$archive")"
  [[ "$archive" != "$dist/quillfen.zip" ]] || qf_die "--archive names the very file the distribution gets"
fi
need=(quillfen-setup.exe)
[[ -n "$game$archive" ]] || need+=(quillfen.exe)
for f in "${need[@]}"; do
  [[ -f "$bin/$f" ]] || qf_die "$bin/$f is missing: run scripts/build.sh first"
done
command -v cmake >/dev/null || qf_die "cmake is missing: run scripts/install-deps.sh"

# The engine's reader, built natively from the same sources as the installer.
native="$QF_BUILD/native"
if [[ ! -f "$native/CMakeCache.txt" ]]; then
  (cd "$QF_ROOT" && cmake --preset native >"$QF_BUILD/configure-native.log" 2>&1) ||
    { cat "$QF_BUILD/configure-native.log" >&2; qf_die "configuring build/native (for tools/read_back) failed"; }
fi
cmake --build "$native" --target read_back -j"$QF_JOBS" >"$QF_BUILD/read_back.build.log" 2>&1 ||
  { cat "$QF_BUILD/read_back.build.log" >&2; qf_die "building tools/read_back failed"; }

stage="$dist.stage"
rm -rf "$stage" "$dist"
mkdir -p "$stage" "$dist"
qf_on_exit "rm -rf '$stage'"

if [[ -n "$archive" ]]; then
  cp "$archive" "$dist/quillfen.zip"
else
  time_args=()
  if [[ -z "$game" ]]; then
    game="$stage/demo"
    mkdir -p "$game"
    if [[ -d "$QF_ROOT/demo/files" ]]; then
      cp -r "$QF_ROOT/demo/files/." "$game/"
    else
      qf_log "warning: demo/files/ is missing; the archive holds only the game program"
    fi
    cp "$bin/quillfen.exe" "$game/"
    # Git keeps no empty folders, but the archive has one, as a real game's would (saved games).
    mkdir -p "$game/datos/partidas"
    # Nor times: every entry gets the commit's.
    commit_time="$(git -C "$QF_ROOT" log -1 --format=%ct 2>/dev/null || true)"
    commit_time="${commit_time:-${SOURCE_DATE_EPOCH:-}}"
    [[ -n "$commit_time" ]] || qf_die "no commit time for the demo's entries (not a git checkout; set SOURCE_DATE_EPOCH)"
    time_args=(--time "$commit_time")
  fi
  "${pack[@]}" "$game" "$dist/quillfen.zip" --manifest "$stage/packed.txt" --workers "$QF_JOBS" "${time_args[@]}" ||
    qf_die "packing $game failed"
fi

# Read back as the installer reads it; for a packed game, it must give back what was packed.
qf_log "reading quillfen.zip back through the installer's archive component"
if ! "$native/read_back" "$dist/quillfen.zip" "$stage/read-back" >"$stage/read.txt"; then
  qf_die "the installer's archive component does not read $dist/quillfen.zip whole (above)"
fi
if [[ -f "$stage/packed.txt" ]] && ! cmp -s "$stage/packed.txt" "$stage/read.txt"; then
  diff "$stage/packed.txt" "$stage/read.txt" | head -20 >&2 || true
  qf_die "the archive read back is not what was packed (< packed, > read back)"
fi

# The pin, rewritten only when the archive changed (an unchanged one relinks nothing), and the
# installer that carries it; it is signed below with the pin inside.
mkdir -p "$bin/bound"
pin="$bin/bound/quillfen.zip.sha256"
sha256sum "$dist/quillfen.zip" | cut -d' ' -f1 >"$pin.new"
if cmp -s "$pin.new" "$pin"; then rm -f "$pin.new"; else mv "$pin.new" "$pin"; fi
if ! cmake --build "$bin" --target quillfen-setup-bound -j"$QF_JOBS" >"$stage.bind.log" 2>&1; then
  cat "$stage.bind.log" >&2
  rm -f "$stage.bind.log"
  qf_die "building the installer bound to quillfen.zip failed"
fi
rm -f "$stage.bind.log"
installer="$bin/bound/quillfen-setup.exe"
qf_log "quillfen-setup.exe bound to quillfen.zip (SHA-256 $(cat "$pin"))"
if [[ -n "${QF_SIGN_PKCS12:-}" ]]; then
  command -v osslsigncode >/dev/null || qf_die "osslsigncode is missing: run scripts/install-deps.sh"
  [[ -f "$QF_SIGN_PKCS12" ]] || qf_die "QF_SIGN_PKCS12 names no file"
  timestamp=()
  [[ -n "${QF_SIGN_TIMESTAMP_URL:-}" ]] && timestamp=(-ts "$QF_SIGN_TIMESTAMP_URL")
  # osslsigncode's output is shown only when it fails.
  if ! osslsigncode sign -pkcs12 "$QF_SIGN_PKCS12" -readpass <(printf '%s' "${QF_SIGN_PASSWORD:-}") \
      -h sha256 -n "Instalador de Quillfen" -i "http://www.tarnwick.example/" "${timestamp[@]}" \
      -in "$installer" -out "$dist/quillfen-setup.exe" >"$stage.sign.log" 2>&1; then
    cat "$stage.sign.log" >&2
    rm -f "$stage.sign.log"
    qf_die "signing quillfen-setup.exe failed (wrong password, or not a code-signing PKCS#12 file?)"
  fi
  rm -f "$stage.sign.log"
  qf_log "quillfen-setup.exe signed"
else
  cp "$installer" "$dist/quillfen-setup.exe"
fi
qf_log "distribution in $dist: $(cd "$dist" && ls | tr '\n' ' ')($(grep -c . "$stage/read.txt") archive entries)"
qf_log "SHA-256 of the installer before signing, to publish: $(sha256sum "$installer" | cut -d' ' -f1) ($installer)"
qf_log "SHA-256 of quillfen.zip: $(cat "$pin")"
