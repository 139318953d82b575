#!/usr/bin/env bash
# Makes a release as the README's release steps make it, from a game folder, signed with a
# throw-away self-signed certificate made here by openssl instead of a maker's own, and checks it:
#   - the signed quillfen-setup.exe verifies against that certificate, and carries the pin of
#     the archive it is bound to;
#   - it does not verify against another certificate;
#   - anyone with the commit and the download checks it in one command (scripts/check-release.sh):
#     the installer rebuilt for the published quillfen.zip is, byte for byte, the downloaded one with
#     its signature removed, and has the SHA-256 published for it; a download whose installer is
#     another is told apart;
#   - the distribution made without a certificate is not signed;
#   - build/win32/bound/, build/dist/ and build/dist.not-shipped/ (the maker's release) are as they
#     were: every distribution here is made in this run's own folders.
# Prints one line per check and "N passed, N failed"; exits 1 when a check failed.
# Usage: scripts/sign-check.sh [build-dir]   (default: build/win32, the build that ships; run scripts/build.sh first)
set -uo pipefail
QF_SCRIPT=sign-check
source "$(dirname "$0")/lib/common.sh"

bin="${1:-$QF_BUILD/win32}"
work="$(mktemp -d)"
qf_on_exit "rm -rf '$work'"
# The maker's own release, which nothing here may touch: every file's SHA-256, and the folders.
snapshot() {
  local d
  for d in "$bin/bound" "$QF_BUILD/dist" "$QF_BUILD/dist.not-shipped"; do
    [[ -e "$d" ]] || { echo "absent $d"; continue; }
    find "$d" -printf '%y %p\n' | sort
    find "$d" -type f -exec sha256sum {} + | sort
  done
}
snapshot >"$work/before.txt"
passed=0 failed=0
check() {  # check NAME COMMAND...: passes when the command succeeds
  local name="$1"
  shift
  if "$@" >"$work/last.log" 2>&1; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    sed 's/^/     /' "$work/last.log"
    failed=$((failed + 1))
  fi
}
fails() { ! "$@"; }

# A certificate for code signing, valid for two days, and its PKCS#12 bundle with a password.
make_certificate() {  # make_certificate NAME
  openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Tarnwick $1/O=Tarnwick" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$work/$1.key" -out "$work/$1.pem" >/dev/null 2>&1 &&
    openssl pkcs12 -export -inkey "$work/$1.key" -in "$work/$1.pem" -out "$work/$1.p12" \
      -passout "fd:3" 3< <(printf '%s' "$password") >/dev/null 2>&1
}
password="pruebas-$RANDOM$RANDOM"
make_certificate firma || qf_die "openssl could not make the throw-away certificate"
make_certificate otra || qf_die "openssl could not make the second certificate"

# The maker's game folder: the demo's files and its program.
game="$work/juego"
mkdir -p "$game/datos/partidas"
cp -r "$QF_ROOT/demo/files/." "$game/" && cp "$bin/quillfen.exe" "$game/" || qf_die "no game to sign: run scripts/build.sh first"

check "make-dist signs the game's installer with the certificate named by QF_SIGN_PKCS12" \
  env QF_SIGN_PKCS12="$work/firma.p12" QF_SIGN_PASSWORD="$password" "$QF_ROOT/scripts/make-dist.sh" \
  --game "$game" --build "$bin" --out "$work/signed"
# Published with the release: the installer that ships, before signing, kept beside the distribution.
published="$(sha256sum "$work/signed.not-shipped/quillfen-setup-unsigned.exe" | cut -d' ' -f1)"
check "make-dist keeps that SHA-256 in release.txt" \
  grep -q "before signing.*: $published" "$work/signed.not-shipped/release.txt"
check "the signed installer verifies against that certificate" \
  osslsigncode verify -in "$work/signed/quillfen-setup.exe" -CAfile "$work/firma.pem"
check "the signed installer carries the SHA-256 of the archive beside it, under the signature" \
  bash -c 'grep -q -a "$(sha256sum "$0/quillfen.zip" | cut -d" " -f1)" "$0/quillfen-setup.exe"' "$work/signed"
check "the signed installer does not verify against another certificate" \
  fails osslsigncode verify -in "$work/signed/quillfen-setup.exe" -CAfile "$work/otra.pem"

# Checking the release as anyone can: the published archive bound again, the download unsigned.
mkdir -p "$work/downloaded"
cp "$work/signed/quillfen.zip" "$work/signed/quillfen-setup.exe" "$work/downloaded/"
check "check-release.sh finds the download, signature removed, to be what the commit builds for its quillfen.zip" \
  bash -c '"$0" --build "$1" "$2" >"$3" && grep -q "^MATCH: .*installer SHA-256 $4" "$3" && (($(wc -l <"$3") == 1))' \
  "$QF_ROOT/scripts/check-release.sh" "$bin" "$work/downloaded" "$work/verdict.txt" "$published"
check "the download with its signature removed has the SHA-256 published for it" \
  bash -c 'osslsigncode remove-signature -in "$0/quillfen-setup.exe" -out "$0.unsigned.exe" &&
    [[ "$(sha256sum "$0.unsigned.exe" | cut -d" " -f1)" == "$1" ]]' "$work/downloaded" "$published"
check "the plain installer (not bound) is not what ships" \
  fails cmp -s "$work/downloaded.unsigned.exe" "$bin/quillfen-setup.exe"
mkdir -p "$work/other"
cp "$work/signed/quillfen.zip" "$work/other/" && cp "$bin/quillfen-setup.exe" "$work/other/"
check "check-release.sh tells a download with another installer apart" \
  bash -c '"$0" --build "$1" "$2" >"$3"; (($? == 1)) && grep -q "^NO MATCH: " "$3"' \
  "$QF_ROOT/scripts/check-release.sh" "$bin" "$work/other" "$work/verdict.txt"
check "a wrong password signs nothing, and leaves no distribution" \
  bash -c '! QF_SIGN_PKCS12="$0" QF_SIGN_PASSWORD="no-es-esta" "$1" "$2" "$3" && [[ ! -e "$3" ]]' \
  "$work/firma.p12" "$QF_ROOT/scripts/make-dist.sh" "$bin" "$work/wrong"
check "without a certificate the installer is left unsigned" \
  bash -c '"$0" "$1" "$2" && ! osslsigncode verify -in "$2/quillfen-setup.exe" -CAfile "$3"' \
  "$QF_ROOT/scripts/make-dist.sh" "$bin" "$work/unsigned" "$work/firma.pem"

snapshot >"$work/after.txt"
check "the maker's release (build/win32/bound/, build/dist/, build/dist.not-shipped/) is as it was" \
  diff "$work/before.txt" "$work/after.txt"

echo "$passed passed, $failed failed"
((failed == 0))
