#!/usr/bin/env bash
# Everything: packages, the builds, the native and the Wine tests.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
tools/install-deps.sh
# Formatting is part of the build's hygiene.
git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror
# The programs (mingw-i686, mingw-x86_64) before the tests of them.
for preset in native fuzz mingw-i686 mingw-x86_64 mingw-i686-tests mingw-x86_64-tests; do
  tools/configure-preset.sh "$preset"
  cmake --build --preset "$preset" -j"$(nproc)"
done
tools/check-pe.sh build/mingw-i686/app/ZorvikDemo.exe
# The release ZIPs: the program and the developer ZIP, and the 64-bit developer ZIP.
for preset in mingw-i686 mingw-x86_64; do
  cmake --build --preset "$preset" --target package >/dev/null
  tools/check-package.sh "build/$preset"
done
# The npm package, of both DLLs.
npm/build.sh build/npm
ctest --preset native
ctest --preset fuzz
ctest --preset mingw-i686
ctest --preset mingw-x86_64
# The speed figures, and the sizes again (printed, not a gate: times depend on the machine).
bench/bench.sh 60
