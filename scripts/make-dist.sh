#!/usr/bin/env bash
# Assembles the distribution folder a player downloads: quillfen-setup.exe beside quillfen.zip.
#
#   scripts/make-dist.sh [--game DIR] [--out DIR] [--build DIR]
#   scripts/make-dist.sh --archive ZIP [--out DIR] [--build DIR]
#   scripts/make-dist.sh [build-dir [dist-dir]]
#
#   --game DIR     the game folder to pack (it must hold quillfen.exe, a 32-bit Windows program).
#                  Without it the demo is packed: demo/files/ plus the built stand-in quillfen.exe,
#                  every entry at the time of the checkout's commit (git keeps no times for files).
#   --archive ZIP  an archive packed before (a published quillfen.zip): it is read back and bound
#                  as it is, which is how anyone rebuilds a release's installer to compare it
#                  (scripts/check-release.sh does that for a downloaded release).
#   --out DIR      the distribution folder (default build/dist). The two positional arguments mean
#   --build DIR    --build and --out; --build is the Windows build (default build/win32).
#   -h, --help     this text.
#
# What ships is the i686 build (build/win32): it starts on 32-bit Windows too, and on 64-bit Windows
# it installs where the 32-bit game has always lived, in Program Files (x86). The x86_64 build is
# for the tests that need speed: scripts/make-dist.sh build/win64 DIR assembles one of it.
#
# What is kept and does not ship goes into DIR.not-shipped/, beside the distribution:
# quillfen-setup.debug (the debug file the installer's .gnu_debuglink names, checked by its CRC-32),
# quillfen-setup-unsigned.exe (the installer before signing, whose SHA-256 is published),
# release.txt (the commit, SOURCE_DATE_EPOCH and the two SHA-256 to publish) and shipped.sha256.
#
# Nothing the maker had is lost. --out and DIR.not-shipped are written only when they do not exist,
# are empty folders, or hold what this script made: DIR.not-shipped/shipped.sha256 lists the
# distribution's files with their SHA-256, and DIR must hold exactly those files with those sums
# (DIR.not-shipped only the files above). Neither may be the game folder or hold it, nor hold the
# file --archive names. Everything is made in a work folder beside DIR (.NAME.make-dist-XXXXXX) and
# put in place whole at the end, each folder in one step (tools/put_in_place.py), so a run that
# fails or is stopped leaves DIR as it was; the work folder of a run killed outright (kill -9) is
# removed by the next run.
#
# The game folder is checked before anything is written (tools/game_folder.py: names Windows cannot
# hold, names that differ only in case, paths too long once unpacked, links, a missing quillfen.exe
# or one that is not a 32-bit Windows program, a quillfen-setup.exe at the top); every fault is told
# with its file's name, and the command fails. The archive is packed by tools/pack_game.py, the same
# bytes for the same files on any machine and path, with its progress shown. Each entry takes its
# file's time; SOURCE_DATE_EPOCH, when set, is the latest time an entry gets (a later file gets that
# time), so a copy of the game made without its files' times gives the same archive. Then the
# installer's own archive component reads it back natively (tools/read_back.cpp, built in
# build/native; QF_READ_BACK names another reader): every name, size and CRC-32 it would write must
# be what was packed.
#
# The installer is bound to the archive: the SHA-256 of the quillfen.zip assembled here goes into
# build-dir/binding/quillfen.zip.sha256, and the target quillfen-setup-bound (the plain installer's
# twin, cmake/BoundInstaller.cmake) is built with it inside; that installer installs this archive
# and no other. binding/ is a workbench, used by one run at a time (binding.lock); the installer and
# its debug file are copied out of it at once. A changed archive needs this script run again.
#
# Signing (Authenticode, with osslsigncode): when QF_SIGN_PKCS12 names a PKCS#12 file (.p12/.pfx:
# the code-signing certificate with its private key), quillfen-setup.exe is signed with it. Its
# password comes from QF_SIGN_PASSWORD; it is handed to osslsigncode through a file descriptor,
# never on a command line, and never printed. QF_SIGN_TIMESTAMP_URL, when set, names a
# time-stamping server (the signature then stays valid after the certificate expires).
#
# Exit codes: 0 made; 1 the game folder cannot ship, or a step failed; 2 the command is wrong (an
# unknown option, a missing value, a path that does not exist or is of the wrong kind, an --out it
# will not write).
set -euo pipefail
QF_SCRIPT=make-dist
source "$(dirname "$0")/lib/common.sh"

usage() { sed -n '4,6p' "$0" | sed 's/^# *//'; }
usage_fault() {
  qf_log "$*"
  usage | sed 's/^/usage: /' >&2
  echo "(scripts/make-dist.sh --help tells more)" >&2
  exit 2
}
refuse() { qf_log "error: $*"; exit 2; }

# needs_value OPTION [VALUE...]: the option is followed by a value (not empty, not another option).
needs_value() { (($# > 1)) && [[ -n "$2" && "$2" != -* ]] || usage_fault "$1 needs a value"; }
game="" archive="" bin="" dist="" positional=()
while (($#)); do
  case $1 in
    --game) needs_value "$@"; game="$2"; shift 2 ;;
    --archive) needs_value "$@"; archive="$2"; shift 2 ;;
    --out) needs_value "$@"; dist="$2"; shift 2 ;;
    --build) needs_value "$@"; bin="$2"; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) usage_fault "unknown option $1" ;;
    *) positional+=("$1"); shift ;;
  esac
done
((${#positional[@]} <= 2)) || usage_fault "too many arguments: ${positional[*]}"
[[ -z "$game" || -z "$archive" ]] || usage_fault "--game and --archive do not go together"
bin="${bin:-${positional[0]:-$QF_BUILD/win32}}"
dist="$(realpath -m -- "${dist:-${positional[1]:-$QF_BUILD/dist}}")"
kept="$dist.not-shipped"
[[ "$dist" != / ]] || refuse "--out cannot be /"
if [[ -n "${SOURCE_DATE_EPOCH:-}" && ! "$SOURCE_DATE_EPOCH" =~ ^[0-9]+$ ]]; then
  usage_fault "SOURCE_DATE_EPOCH must be whole seconds since 1970 (it is '$SOURCE_DATE_EPOCH')"
fi
pack=(qf_python "$QF_ROOT/tools/pack_game.py")

# The paths named, before anything is written.
if [[ -n "$game" ]]; then
  [[ -e "$game" ]] || refuse "the game folder $game does not exist"
  [[ -d "$game" ]] || refuse "the game folder $game is not a folder"
  game="$(realpath "$game")"
elif [[ -n "$archive" ]]; then
  [[ -e "$archive" ]] || refuse "the archive $archive does not exist"
  [[ -f "$archive" ]] || refuse "the archive $archive is not a file"
  archive="$(realpath "$archive")"
fi

# within PATH FOLDER: PATH is FOLDER or lies inside it.
within() { [[ "$1" == "$2" || "$1" == "$2"/* ]]; }
# only_files DIR NAME...: DIR holds plain files of those names and nothing else.
only_files() {
  local dir="$1" entry name ok
  shift
  for entry in "$dir"/* "$dir"/.*; do
    name="${entry##*/}"
    [[ "$name" == . || "$name" == .. ]] && continue
    [[ -e "$entry" || -L "$entry" ]] || continue
    [[ -f "$entry" && ! -L "$entry" ]] || return 1
    ok=0
    for allowed in "$@"; do [[ "$name" == "$allowed" ]] && ok=1; done
    ((ok)) || return 1
  done
}
# ours: DIST holds exactly the files that DIST.not-shipped/shipped.sha256 lists, with those sums.
ours() {
  local record="$kept/shipped.sha256" names
  [[ -f "$record" ]] || return 1
  names="$(sed -E 's/^[0-9a-f]{64}  //' "$record" | sort -u | tr '\n' ' ')"
  [[ "$names" == "quillfen-setup.exe quillfen.zip " ]] || return 1
  only_files "$dist" quillfen-setup.exe quillfen.zip &&
    [[ -f "$dist/quillfen-setup.exe" && -f "$dist/quillfen.zip" ]] || return 1
  local file sum
  for file in quillfen-setup.exe quillfen.zip; do
    sum="$(sha256sum "$dist/$file" | cut -d' ' -f1)"
    grep -qx "$sum  $file" "$record" || return 1
  done
}
empty() { [[ -d "$1" && -z "$(ls -A "$1")" ]]; }
kept_files=(quillfen-setup.debug quillfen-setup-unsigned.exe release.txt shipped.sha256)
for target in "$dist" "$kept"; do
  what="the distribution folder $dist"
  [[ "$target" == "$kept" ]] && what="$kept (the files kept beside the distribution)"
  if [[ -n "$game" ]]; then
    within "$game" "$target" && refuse "$what would hold the game folder $game, which it replaces: choose another --out"
    within "$target" "$game" && refuse "$what lies inside the game folder $game: choose another --out"
  fi
  if [[ -n "$archive" ]] && within "$archive" "$target"; then
    refuse "$what holds $archive, the archive to bind: choose another --out"
  fi
  [[ -e "$target" || -L "$target" ]] || continue
  [[ -d "$target" && ! -L "$target" ]] || refuse "$what is there and is not a folder: nothing was written"
done
if [[ -e "$dist" ]] && ! empty "$dist" && ! ours; then
  refuse "the distribution folder $dist holds files this script did not make (or they have changed since):" \
    "nothing was written; choose another --out, or empty it yourself"
fi
if [[ -e "$kept" ]] && ! empty "$kept" && ! only_files "$kept" "${kept_files[@]}"; then
  refuse "$kept holds files this script did not put there: nothing was written; move them, or choose another --out"
fi

# The game folder next: nothing is written for a folder that cannot ship.
if [[ -n "$game" ]]; then
  "${pack[@]}" --check "$game" || qf_die "the game folder $game cannot ship as it is (the faults above)"
fi
[[ -e "$bin" ]] || refuse "the build folder $bin does not exist: run scripts/build.sh first"
[[ -d "$bin" ]] || refuse "the build folder $bin is not a folder"
bin="$(realpath "$bin")"
need=(quillfen-setup.exe)
[[ -n "$game$archive" ]] || need+=(quillfen.exe)
for f in "${need[@]}"; do
  [[ -f "$bin/$f" ]] || qf_die "$bin/$f is missing: run scripts/build.sh first"
done
command -v cmake >/dev/null || qf_die "cmake is missing: run scripts/install-deps.sh"

# The engine's reader, built natively from the same sources as the installer.
reader="${QF_READ_BACK:-}"
if [[ -z "$reader" ]]; then
  native="$QF_BUILD/native"
  if [[ ! -f "$native/CMakeCache.txt" ]]; then
    (cd "$QF_ROOT" && cmake --preset native >"$QF_BUILD/configure-native.log" 2>&1) ||
      { cat "$QF_BUILD/configure-native.log" >&2; qf_die "configuring build/native (for tools/read_back) failed"; }
  fi
  cmake --build "$native" --target read_back -j"$QF_JOBS" >"$QF_BUILD/read_back.build.log" 2>&1 ||
    { cat "$QF_BUILD/read_back.build.log" >&2; qf_die "building tools/read_back failed"; }
  reader="$native/read_back"
fi

# The work folder, beside the distribution folder so that putting it in place is a rename. Those
# of runs killed outright (their process gone) go first.
parent="$(dirname "$dist")"
mkdir -p "$parent"
for old in "$parent/.${dist##*/}.make-dist-"*; do
  [[ -f "$old/pid" ]] || continue
  kill -0 "$(cat "$old/pid")" 2>/dev/null || rm -rf "$old"
done
stage="$(mktemp -d "$parent/.${dist##*/}.make-dist-XXXXXX")"
qf_on_exit "rm -rf '$stage'"
echo $$ >"$stage/pid"
out="$stage/out" keep="$stage/not-shipped" work="$stage/work"
mkdir "$out" "$keep" "$work"

time_args=()
if [[ -n "$archive" ]]; then
  cp "$archive" "$out/quillfen.zip"
else
  if [[ -z "$game" ]]; then
    game="$work/demo"
    mkdir -p "$game"
    if [[ -d "$QF_ROOT/demo/files" ]]; then
      cp -r "$QF_ROOT/demo/files/." "$game/"
    else
      qf_log "warning: demo/files/ is missing; the archive holds only the game program"
    fi
    cp "$bin/quillfen.exe" "$game/"
    # Git keeps no empty folders, but the archive has one, as a real game's would (saved games).
    mkdir -p "$game/datos/partidas"
    # Nor times: every entry gets the commit's. The stand-in is the build's own, of either processor.
    commit_time="$(git -C "$QF_ROOT" log -1 --format=%ct 2>/dev/null || true)"
    commit_time="${commit_time:-${SOURCE_DATE_EPOCH:-}}"
    [[ -n "$commit_time" ]] || qf_die "no commit time for the demo's entries (not a git checkout; set SOURCE_DATE_EPOCH)"
    time_args=(--time "$commit_time" --any-program)
  elif [[ -n "${SOURCE_DATE_EPOCH:-}" ]]; then
    time_args=(--clamp "$SOURCE_DATE_EPOCH")
  fi
  "${pack[@]}" "$game" "$out/quillfen.zip" --manifest "$work/packed.txt" --workers "$QF_JOBS" "${time_args[@]}" ||
    qf_die "packing $game failed"
fi

# Read back as the installer reads it; for a packed game, it must give back what was packed.
qf_log "reading quillfen.zip back through the installer's archive component"
if ! "$reader" "$out/quillfen.zip" "$work/read-back" >"$work/read.txt"; then
  qf_die "the installer's archive component does not read quillfen.zip whole (above)"
fi
if [[ -f "$work/packed.txt" ]] && ! cmp -s "$work/packed.txt" "$work/read.txt"; then
  diff "$work/packed.txt" "$work/read.txt" | head -20 >&2 || true
  qf_die "the archive read back is not what was packed (< packed, > read back)"
fi

# The pin, rewritten only when the archive changed (an unchanged one relinks nothing), and the
# installer that carries it, copied out of the workbench with its debug file while no other run
# can bind it to another archive.
bench="$bin/binding"
mkdir -p "$bench"
exec 8>"$bin/binding.lock"
flock -n 8 || { qf_log "waiting for another run binding $bin"; flock 8; }
pin="$bench/quillfen.zip.sha256"
sha256sum "$out/quillfen.zip" | cut -d' ' -f1 >"$pin.new"
if cmp -s "$pin.new" "$pin"; then rm -f "$pin.new"; else mv "$pin.new" "$pin"; fi
if ! cmake --build "$bin" --target quillfen-setup-bound -j"$QF_JOBS" >"$work/bind.log" 2>&1; then
  cat "$work/bind.log" >&2
  qf_die "building the installer bound to quillfen.zip failed"
fi
installer="$keep/quillfen-setup-unsigned.exe"
cp "$bench/quillfen-setup.exe" "$installer"
cp "$bench/quillfen-setup.debug" "$keep/quillfen-setup.debug"
exec 8>&-
zip_sum="$(sha256sum "$out/quillfen.zip" | cut -d' ' -f1)"
grep -qa "$zip_sum" "$installer" || qf_die "the bound installer does not carry the pin of this quillfen.zip"
qf_python "$QF_ROOT/tools/debuglink.py" "$installer" "$keep/quillfen-setup.debug" >/dev/null ||
  qf_die "the debug file does not match the bound installer's .gnu_debuglink"
qf_log "quillfen-setup.exe bound to quillfen.zip (SHA-256 $zip_sum)"

if [[ -n "${QF_SIGN_PKCS12:-}" ]]; then
  command -v osslsigncode >/dev/null || qf_die "osslsigncode is missing: run scripts/install-deps.sh"
  [[ -f "$QF_SIGN_PKCS12" ]] || qf_die "QF_SIGN_PKCS12 names no file"
  timestamp=()
  [[ -n "${QF_SIGN_TIMESTAMP_URL:-}" ]] && timestamp=(-ts "$QF_SIGN_TIMESTAMP_URL")
  # osslsigncode's output is shown only when it fails.
  if ! osslsigncode sign -pkcs12 "$QF_SIGN_PKCS12" -readpass <(printf '%s' "${QF_SIGN_PASSWORD:-}") \
      -h sha256 -n "Instalador de Quillfen" -i "http://www.tarnwick.example/" "${timestamp[@]}" \
      -in "$installer" -out "$out/quillfen-setup.exe" >"$work/sign.log" 2>&1; then
    cat "$work/sign.log" >&2
    qf_die "signing quillfen-setup.exe failed (wrong password, or not a code-signing PKCS#12 file?)"
  fi
  qf_log "quillfen-setup.exe signed"
else
  cp "$installer" "$out/quillfen-setup.exe"
fi

unsigned_sum="$(sha256sum "$installer" | cut -d' ' -f1)"
if [[ -n "$archive" ]]; then
  epoch="none (the archive was bound as it is)"
else
  epoch="${time_args[1]:-none (each entry has the time of its file)}"
  [[ "${time_args[0]:-}" != --time ]] || epoch="$epoch (the commit's time, which every entry has)"
fi
(cd "$out" && sha256sum quillfen-setup.exe quillfen.zip) >"$work/shipped.sha256"
cp "$work/shipped.sha256" "$keep/shipped.sha256"
{
  echo "Made by scripts/make-dist.sh; kept with the release, not shipped."
  echo "commit: $(git -C "$QF_ROOT" rev-parse HEAD 2>/dev/null || echo unknown)"
  echo "SOURCE_DATE_EPOCH: $epoch"
  echo "SHA-256 of quillfen.zip: $zip_sum"
  echo "SHA-256 of quillfen-setup.exe before signing (quillfen-setup-unsigned.exe): $unsigned_sum"
  echo "debug file: quillfen-setup.debug, CRC-32 $(qf_python "$QF_ROOT/tools/debuglink.py" "$installer" | cut -d' ' -f2)"
} >"$keep/release.txt"

# In place, the kept files first. Until the distribution is in place too, their record also names
# the distribution made before, so that a run stopped between the two steps leaves both folders
# told apart from a maker's own.
if [[ -f "$kept/shipped.sha256" ]]; then cat "$kept/shipped.sha256" >>"$keep/shipped.sha256"; fi
qf_python "$QF_ROOT/tools/put_in_place.py" "$keep" "$kept" || qf_die "putting $kept in place failed"
qf_python "$QF_ROOT/tools/put_in_place.py" "$out" "$dist" || qf_die "putting $dist in place failed"
mv -f "$work/shipped.sha256" "$kept/shipped.sha256"

qf_log "distribution in $dist: quillfen-setup.exe quillfen.zip ($(grep -c . "$work/read.txt") archive entries)"
qf_log "kept, not shipped, in $kept: quillfen-setup.debug (the debug file the installer names), quillfen-setup-unsigned.exe, release.txt"
qf_log "SOURCE_DATE_EPOCH: $epoch"
qf_log "SHA-256 of quillfen.zip: $zip_sum"
qf_log "SHA-256 of the installer before signing, to publish: $unsigned_sum"
