#!/usr/bin/env bash
# Signs a distribution as a maker does with their own certificate, but with a throw-away
# self-signed one made here by openssl, and checks the signature with osslsigncode:
#   - the signed quillfen-setup.exe verifies against that certificate, and carries the record of
#     the archive it is bound to;
#   - it does not verify against another certificate;
#   - the distribution made without a certificate is not signed.
# Prints one line per check and "N passed, N failed"; exits 1 when a check failed.
# Usage: scripts/sign-check.sh [build-dir]   (default: build/win32, the build that ships; run scripts/build.sh first)
set -uo pipefail
QF_SCRIPT=sign-check
source "$(dirname "$0")/lib/common.sh"

bin="${1:-$QF_BUILD/win32}"
work="$(mktemp -d)"
qf_on_exit "rm -rf '$work'"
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

check "make-dist signs with the certificate named by QF_SIGN_PKCS12" \
  env QF_SIGN_PKCS12="$work/firma.p12" QF_SIGN_PASSWORD="$password" "$QF_ROOT/scripts/make-dist.sh" "$bin" "$work/signed"
check "the signed installer verifies against that certificate" \
  osslsigncode verify -in "$work/signed/quillfen-setup.exe" -CAfile "$work/firma.pem"
check "the signed installer carries the SHA-256 of the archive beside it, under the signature" \
  bash -c 'grep -q -a "$(sha256sum "$0/quillfen.zip" | cut -d" " -f1)" "$0/quillfen-setup.exe"' "$work/signed"
check "the signed installer does not verify against another certificate" \
  fails osslsigncode verify -in "$work/signed/quillfen-setup.exe" -CAfile "$work/otra.pem"
check "a wrong password signs nothing" \
  fails env QF_SIGN_PKCS12="$work/firma.p12" QF_SIGN_PASSWORD="no-es-esta" "$QF_ROOT/scripts/make-dist.sh" "$bin" "$work/wrong"
check "without a certificate the installer is left unsigned" \
  bash -c '"$0" "$1" "$2" && ! osslsigncode verify -in "$2/quillfen-setup.exe" -CAfile "$3"' \
  "$QF_ROOT/scripts/make-dist.sh" "$bin" "$work/unsigned" "$work/firma.pem"

echo "$passed passed, $failed failed"
((failed == 0))
