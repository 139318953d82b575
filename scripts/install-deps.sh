#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the installer needs, and lets
# this machine run the 32-bit Windows build under Wine.
# Safe to run again: each step checks first, and apt is asked only when something is missing.
set -euo pipefail

packages=(
  # Windows cross build
  cmake g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-x86-64-dev mingw-w64-i686-dev
  libz-mingw-w64-dev
  # native unit tests, fuzzing, benchmark
  g++ libgtest-dev zlib1g-dev clang libclang-rt-14-dev
  # the format check of the unit layer
  clang-format-14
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
# The 32-bit Wine, for the i686 build (the one that ships): its loader and preloader, and the same
# X libraries the 64-bit Wine has here, so both draw alike.
packages_i386=(
  wine32:i386 wine32-preloader:i386
  libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386 libxcomposite1:i386
  libxinerama1:i386 libxfixes3:i386 libxxf86vm1:i386
)
# This kernel runs no 32-bit Linux program by itself; qemu's user-mode emulator runs Wine's 32-bit
# half. Bookworm's own qemu (7.2) crashes Wine's 32-bit processes; 10.0 from backports does not.
qemu_min_version=1:10.0

SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
backports="${codename}-backports"
updated=0
apt_update() { ((updated)) || { $SUDO apt-get update -qq; updated=1; }; }
apt_install() { apt_update; $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null; }
# The named packages that are not installed, in one query.
missing_of() {
  local installed
  installed="$(dpkg-query -W -f='${binary:Package} ${Status}\n' "$@" 2>/dev/null |
    awk '$NF == "installed" { print $1 }')"
  local p
  for p in "$@"; do
    grep -qxF -e "$p" -e "${p%:amd64}:amd64" <<<"$installed" || echo "$p"
  done
}

# The backports suite (for qemu) and the i386 architecture (for the 32-bit Wine); either new one
# needs a fresh package list.
if [[ -n "$codename" ]] && ! grep -rqs "$backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "install-deps: adding the $backports suite"
  printf '%s\n' "Types: deb" "URIs: http://deb.debian.org/debian" "Suites: $backports" "Components: main" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    $SUDO tee /etc/apt/sources.list.d/quillfen-backports.sources >/dev/null
  updated=0
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "install-deps: adding the i386 architecture"
  $SUDO dpkg --add-architecture i386
  updated=0
fi

mapfile -t missing < <(missing_of "${packages[@]}")
if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  apt_install "${missing[@]}"
fi

qemu_version="$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)"
if [[ -z "$qemu_version" ]] || dpkg --compare-versions "$qemu_version" lt "$qemu_min_version"; then
  echo "install-deps: installing qemu-user from $backports"
  apt_install -t "$backports" qemu-user
fi

# The i386 handler (Debian registers none on amd64), before the i386 packages, whose install
# scripts run 32-bit programs. F: the kernel opens qemu now, so it works in any mount namespace;
# P: the program keeps its own argv[0].
binfmt=/proc/sys/fs/binfmt_misc
if [[ ! -e "$binfmt/register" ]]; then
  $SUDO mount -t binfmt_misc binfmt_misc "$binfmt" || { echo "install-deps: cannot mount binfmt_misc" >&2; exit 1; }
fi
if [[ ! -e "$binfmt/qemu-i386" ]]; then
  echo "install-deps: registering qemu-i386 for 32-bit programs"
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf '%s' ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386:FP" | $SUDO tee "$binfmt/register" >/dev/null
fi

mapfile -t missing < <(missing_of "${packages_i386[@]}")
if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  apt_install "${missing[@]}"
fi
echo "install-deps: all packages present"
