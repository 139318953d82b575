#!/usr/bin/env bash
# Assembles the distribution folder a user gets: quillfen-setup.exe beside quillfen.zip, the game
# archive packed with Info-ZIP from demo/files/ plus the built stand-in game quillfen.exe.
# What ships is the i686 build (build/win32): it starts on 32-bit Windows too, and on 64-bit
# Windows it installs where the 32-bit game has always lived, in Program Files (x86). The x86_64
# build is for the tests that need speed: scripts/make-dist.sh build/win64 DIR assembles one of it.
# Usage: scripts/make-dist.sh [build-dir [dist-dir]]   (defaults: build/win32, build/dist)
#
# The installer is bound to the archive: the SHA-256 of the quillfen.zip assembled here goes into
# build-dir/bound/quillfen.zip.sha256, and the target quillfen-setup-bound (the plain installer's
# twin, cmake/BoundInstaller.cmake) is built with it inside; that installer installs this archive
# and no other. A changed archive needs this script run again.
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

# The record, rewritten only when the archive changed (an unchanged one relinks nothing), and the
# installer that carries it; it is signed below with the record inside.
command -v cmake >/dev/null || qf_die "cmake is missing: run scripts/install-deps.sh"
mkdir -p "$bin/bound"
record="$bin/bound/quillfen.zip.sha256"
sha256sum "$dist/quillfen.zip" | cut -d' ' -f1 >"$record.new"
if cmp -s "$record.new" "$record"; then rm -f "$record.new"; else mv "$record.new" "$record"; fi
if ! cmake --build "$bin" --target quillfen-setup-bound -j"$QF_JOBS" >"$stage.bind.log" 2>&1; then
  cat "$stage.bind.log" >&2
  rm -f "$stage.bind.log"
  qf_die "building the installer bound to quillfen.zip failed"
fi
rm -f "$stage.bind.log"
installer="$bin/bound/quillfen-setup.exe"
qf_log "quillfen-setup.exe bound to quillfen.zip (SHA-256 $(cat "$record"))"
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
rm -rf "$stage"
qf_log "distribution in $dist: $(cd "$dist" && ls | tr '\n' ' ')($(unzip -Z1 "$dist/quillfen.zip" | wc -l) archive entries)"
