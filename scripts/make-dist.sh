#!/usr/bin/env bash
# Assembles the distribution folder a user gets: quillfen-setup.exe beside quillfen.zip, the game
# archive packed with Info-ZIP from demo/files/ plus the built stand-in game quillfen.exe.
# What ships is the i686 build (build/win32): it starts on 32-bit Windows too, and on 64-bit
# Windows it installs where the 32-bit game has always lived, in Program Files (x86). The x86_64
# build is for the tests that need speed: scripts/make-dist.sh build/win64 DIR assembles one of it.
# Usage: scripts/make-dist.sh [build-dir [dist-dir]]   (defaults: build/win32, build/dist)
#
# Signing (Authenticode, with osslsigncode): when QF_SIGN_PKCS12 names a PKCS#12 file (.p12/.pfx:
# the code-signing certificate with its private key), quillfen-setup.exe is signed with it. Its
# password comes from QF_SIGN_PASSWORD; it is handed to osslsigncode through a file descriptor,
# never on a command line, and never printed. QF_SIGN_TIMESTAMP_URL, when set, names a
# time-stamping server (the signature then stays valid after the certificate expires).
set -euo pipefail
QF_SCRIPT=make-dist
source "$(dirname "$0")/lib/common.sh"

bin="${1:-$QF_BUILD/win32}"
dist="$(realpath -m "${2:-$QF_BUILD/dist}")"  # the archive is packed from inside the stage
for f in quillfen-setup.exe quillfen.exe; do
  [[ -f "$bin/$f" ]] || qf_die "$bin/$f is missing: run scripts/build.sh first"
done

stage="$dist.stage"
rm -rf "$stage" "$dist"
mkdir -p "$stage" "$dist"
if [[ -d "$QF_ROOT/demo/files" ]]; then
  cp -a "$QF_ROOT/demo/files/." "$stage/"
else
  qf_log "warning: demo/files/ is missing; the archive holds only the game program"
fi
cp "$bin/quillfen.exe" "$stage/"
# Git keeps no empty folders, but the archive has one, as a real game's would (saved games).
mkdir -p "$stage/datos/partidas"

(cd "$stage" && zip -q -r -X "$dist/quillfen.zip" .)
if [[ -n "${QF_SIGN_PKCS12:-}" ]]; then
  command -v osslsigncode >/dev/null || qf_die "osslsigncode is missing: run scripts/install-deps.sh"
  [[ -f "$QF_SIGN_PKCS12" ]] || qf_die "QF_SIGN_PKCS12 names no file"
  timestamp=()
  [[ -n "${QF_SIGN_TIMESTAMP_URL:-}" ]] && timestamp=(-ts "$QF_SIGN_TIMESTAMP_URL")
  # osslsigncode's output is shown only when it fails.
  if ! osslsigncode sign -pkcs12 "$QF_SIGN_PKCS12" -readpass <(printf '%s' "${QF_SIGN_PASSWORD:-}") \
      -h sha256 -n "Instalador de Quillfen" -i "http://www.tarnwick.example/" "${timestamp[@]}" \
      -in "$bin/quillfen-setup.exe" -out "$dist/quillfen-setup.exe" >"$stage.sign.log" 2>&1; then
    cat "$stage.sign.log" >&2
    rm -f "$stage.sign.log"
    qf_die "signing quillfen-setup.exe failed (wrong password, or not a code-signing PKCS#12 file?)"
  fi
  rm -f "$stage.sign.log"
  qf_log "quillfen-setup.exe signed"
else
  cp "$bin/quillfen-setup.exe" "$dist/"
fi
rm -rf "$stage"
qf_log "distribution in $dist: $(cd "$dist" && ls | tr '\n' ' ')($(unzip -Z1 "$dist/quillfen.zip" | wc -l) archive entries)"
