#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the installer needs.
# Safe to run again: packages already present are skipped, and apt is asked only when one is missing.
set -euo pipefail

packages=(
  # Windows cross build
  cmake g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-x86-64-dev mingw-w64-i686-dev
  libz-mingw-w64-dev
  # native unit tests, fuzzing, benchmark
  g++ libgtest-dev zlib1g-dev clang libclang-rt-14-dev
  # running the real program
  wine64 fonts-wine xvfb xauth xdotool imagemagick
  # independent readers and writers of the formats we produce and consume
  liblnk-utils zip unzip p7zip-full libarchive-tools python3 nsis
  # Authenticode signing of the installer (scripts/make-dist.sh), and the throw-away certificate
  # that CI signs with (scripts/sign-check.sh)
  osslsigncode openssl
  # peak memory of each tool in the extraction benchmark
  time
  # redrawing the artwork (tools/make_artwork.py, with imagemagick); the build uses the committed pictures
  fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "install-deps: all packages present"
