#!/usr/bin/env bash
# Everything: packages, the builds, the native and the Wine tests.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
tools/install-deps.sh
# Formatting is part of the build's hygiene.
git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror

# Five chains at once, none of which needs another's build: each Linux build and its tests, for
# each architecture the programs (mingw-i686, mingw-x86_64), then the tests of them, and the Wine
# tests' prefix template. Each chain's output goes to build/logs/CHAIN.log and is shown when the
# chain ends.
build() {  # build PRESET...: configures and builds each, in turn
  for preset; do
    tools/configure-preset.sh "$preset"
    cmake --build --preset "$preset" -j"$(nproc)"
  done
}
built_and_tested() {
  build "$1"
  ctest --preset "$1"
}
mkdir -p build/logs
names=() pids=()
chain() {  # chain NAME COMMAND...: in the background
  ( set -e; "${@:2}" ) >"build/logs/$1.log" 2>&1 &
  names+=("$1") pids+=($!)
}
chain native built_and_tested native
chain fuzz built_and_tested fuzz
for arch in i686 x86_64; do chain "windows-$arch" build "mingw-$arch" "mingw-$arch-tests"; done
# The template of the Wine tests' prefixes, which a fresh clone has not made yet.
chain wine-template tests/wine-prefix.sh template
failed=0
for i in "${!names[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  cat "build/logs/${names[$i]}.log"
  [ $status -eq 0 ] || { echo "${names[$i]} failed with status $status" >&2; failed=1; }
done
[ $failed -eq 0 ] || exit 1

tools/check-pe.sh build/mingw-i686/app/ZorvikDemo.exe
# The release ZIPs and MSIs of each architecture: the program ZIP, the developer ZIP and the MSI.
for preset in mingw-i686 mingw-x86_64; do
  cmake --build --preset "$preset" --target package >/dev/null
  tools/check-package.sh "build/$preset"
done
# The npm package, of both DLLs.
npm/build.sh build/npm
# The Wine tests, side by side (the test presets hold as many at once as there are processors).
ctest --preset mingw-i686
ctest --preset mingw-x86_64
# The speed figures, and the sizes again (printed, not a gate: times depend on the machine), on
# a machine that nothing else uses now: 40 s of rounds, and on to at most 120 s until the goal
# is decided (bench/bench.sh 60 or more for the figures of docs/proof.md).
bench/bench.sh 40
