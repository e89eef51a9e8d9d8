#!/usr/bin/env bash
# Everything: packages, the three builds, the native and the Wine tests.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
tools/install-deps.sh
for preset in native fuzz mingw-i686 mingw-x86_64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
done
tools/check-pe.sh build/mingw-i686/app/ZorvikDemo.exe
ctest --preset native
ctest --preset fuzz
ctest --preset mingw-x86_64
