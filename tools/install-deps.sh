#!/usr/bin/env bash
# Installs what the build and the tests need, when missing: the Debian packages
# (among them Prometheus, node_exporter, the Pushgateway and Alertmanager that the fleet test
# runs, wixl and msitools, which build and read the MSIs, Go and Rust's Windows target for
# the DLL page's examples, and Chromium, which opens the console pages),
# the sources that the 486 run-time is built from (gcc-12-source, and a deb-src
# line for mingw-w64's), and 32-bit Wine, which the tests run the shipped 32-bit
# program with. Where the
# kernel runs no 32-bit code, 32-bit Wine runs under qemu's user-mode emulation,
# registered for 32-bit programs with binfmt_misc (again after each reboot).
#
# tools/install-deps.sh demo installs only what ./run.sh needs to build the 32-bit programs and
# show the window: the MinGW compilers, the 486 run-time's sources, Wine, Xvfb and ImageMagick.
set -euo pipefail
demo=(
  cmake make ninja-build g++ git g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  wine wine64 xvfb fonts-wine fonts-liberation2 imagemagick python3 gcc-12-source patch patchutils
)
packages=("${demo[@]}"
  clang clang-format ruby-mdl libclang-rt-14-dev lld llvm googletest libgtest-dev
  g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 zip unzip curl pkgconf
  prometheus prometheus-node-exporter prometheus-pushgateway prometheus-alertmanager wixl msitools
  golang-go rustc libstd-rust-dev-windows chromium
)
only_demo=false
if [ "${1:-}" = demo ]; then
  only_demo=true
  packages=("${demo[@]}")
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
apt_install() {
  # Without apt-utils, debconf says on every package that it waits; errors still show.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@" \
    >/dev/null 2> >(grep -v '^debconf: delaying package configuration' >&2)
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  apt_install "${missing[@]}"
fi

# The npm package is packed, installed and tested with Node and npm: the
# machine's own where it has them, else Debian's.
if ! $only_demo && ! command -v npm >/dev/null; then
  echo "Installing: nodejs npm"
  $sudo apt-get update -qq
  apt_install nodejs npm
fi

# tools/build-runtime-486.sh fetches MinGW's start-up code with apt-get source.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  . /etc/os-release
  echo "Adding a deb-src line for $VERSION_CODENAME to apt's sources, for mingw-w64's source"
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: $VERSION_CODENAME" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    $sudo tee /etc/apt/sources.list.d/$VERSION_CODENAME-sources.sources >/dev/null
  $sudo apt-get update -qq
fi

binfmt=/proc/sys/fs/binfmt_misc
# Does this machine run this 93-byte 32-bit program (it exits with 0)?
runs_32bit() {
  local elf
  elf=$(mktemp)
  printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000\061\333\270\001\000\000\000\315\200' >"$elf"
  chmod +x "$elf"
  local status=0
  "$elf" 2>/dev/null || status=1
  rm -f "$elf"
  return $status
}
# qemu 8.1 or newer: 7.2 serves Wine's start-up address-space probe page by
# page and spends about a minute of CPU on each 32-bit process.
qemu_new_enough() {
  local version
  version=$(qemu-i386 --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9.]*\).*/\1/p')
  [ -n "$version" ] && [ "$(printf '8.1\n%s\n' "$version" | sort -V | head -1)" = 8.1 ]
}
register_qemu() {
  mountpoint -q "$binfmt" || $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
  # F: the kernel opens the emulator now, so it is found inside any root later.
  $sudo sh -c "printf '%s' ':qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:/usr/bin/qemu-i386:F' >$binfmt/register"
}

if [ ! -e "$binfmt/qemu-i386" ] && ! runs_32bit; then
  if ! qemu_new_enough; then
    . /etc/os-release
    backports=/etc/apt/sources.list.d/$VERSION_CODENAME-backports.sources
    if [ ! -f "$backports" ]; then
      echo "Adding $VERSION_CODENAME-backports to apt's sources, for qemu 8.1 or newer"
      printf '%s\n' "Types: deb" "URIs: http://deb.debian.org/debian" \
        "Suites: $VERSION_CODENAME-backports" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | $sudo tee "$backports" >/dev/null
    fi
    echo "Installing qemu-user from $VERSION_CODENAME-backports: this kernel runs no 32-bit code"
    $sudo apt-get update -qq
    apt_install -t "$VERSION_CODENAME-backports" qemu-user
  fi
  echo "Registering qemu-i386 for 32-bit programs (binfmt_misc)"
  register_qemu
  runs_32bit || { echo "32-bit programs still do not run" >&2; exit 1; }
fi

if ! installed wine32:i386; then
  echo "Installing 32-bit Wine (wine32:i386, with the i386 architecture)"
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  apt_install wine32:i386
fi
