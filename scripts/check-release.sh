#!/usr/bin/env bash
# Checks a downloaded release against this checkout: rebuilds the installer for the download's
# quillfen.zip (scripts/make-dist.sh --archive, in a folder of its own that is removed afterwards)
# and compares it, byte for byte, with the download's quillfen-setup.exe with its signature removed
# (osslsigncode remove-signature; an unsigned download is compared as it is). The checkout must be
# at the release's commit, with build/win32 built (scripts/build.sh win32).
# Says in one line whether it matches, with the SHA-256 of the download's installer before signing
# (the one published with the release) and of its quillfen.zip.
# Exit codes: 0 it matches; 1 it does not, or the rebuild failed; 2 the command is wrong.
# Usage: scripts/check-release.sh [--build DIR] DOWNLOADED-DIR   (DIR: the Windows build, default build/win32)
set -uo pipefail
QF_SCRIPT=check-release
source "$(dirname "$0")/lib/common.sh"

usage() { echo "usage: scripts/check-release.sh [--build DIR] DOWNLOADED-DIR" >&2; exit 2; }
bin="$QF_BUILD/win32" download=""
while (($#)); do
  case $1 in
    --build) (($# > 1)) && [[ -n "$2" ]] || { qf_log "--build needs a value"; usage; }; bin="$2"; shift 2 ;;
    -h | --help) sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) qf_log "unknown option $1"; usage ;;
    *) [[ -z "$download" ]] || { qf_log "one downloaded folder only"; usage; }; download="$1"; shift ;;
  esac
done
[[ -n "$download" ]] || { qf_log "the downloaded folder is missing"; usage; }
[[ -e "$download" ]] || { qf_log "error: $download does not exist"; exit 2; }
[[ -d "$download" ]] || { qf_log "error: $download is not a folder"; exit 2; }
for f in quillfen-setup.exe quillfen.zip; do
  [[ -f "$download/$f" ]] || { qf_log "error: $download holds no $f"; exit 2; }
done
command -v osslsigncode >/dev/null || qf_die "osslsigncode is missing: run scripts/install-deps.sh"

mkdir -p "$QF_BUILD"
work="$(mktemp -d "$QF_BUILD/check-release.XXXXXX")"
qf_on_exit "rm -rf '$work'"
if ! "$QF_ROOT/scripts/make-dist.sh" --archive "$download/quillfen.zip" --build "$bin" --out "$work/rebuilt" \
    >"$work/rebuild.log" 2>&1; then
  cat "$work/rebuild.log" >&2
  qf_die "the installer could not be rebuilt for $download/quillfen.zip (above)"
fi
# A signed download less its signature; an unsigned one as it is.
unsigned="$work/unsigned.exe"
if ! osslsigncode remove-signature -in "$download/quillfen-setup.exe" -out "$unsigned" >"$work/unsign.log" 2>&1; then
  cp "$download/quillfen-setup.exe" "$unsigned"
fi
sum="$(sha256sum "$unsigned" | cut -d' ' -f1)"
zip_sum="$(sha256sum "$download/quillfen.zip" | cut -d' ' -f1)"
commit="$(git -C "$QF_ROOT" rev-parse --short HEAD 2>/dev/null || echo "this checkout")"
if cmp -s "$unsigned" "$work/rebuilt/quillfen-setup.exe"; then
  echo "MATCH: $download/quillfen-setup.exe, signature removed, is what commit $commit builds for its quillfen.zip (installer SHA-256 $sum, quillfen.zip SHA-256 $zip_sum)"
else
  echo "NO MATCH: $download/quillfen-setup.exe, signature removed (SHA-256 $sum), is not what commit $commit builds for its quillfen.zip (the rebuilt installer SHA-256 $(sha256sum "$work/rebuilt/quillfen-setup.exe" | cut -d' ' -f1), quillfen.zip SHA-256 $zip_sum)"
  exit 1
fi
