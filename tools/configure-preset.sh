#!/usr/bin/env bash
# tools/configure-preset.sh PRESET: cmake --preset PRESET, quietly. A build tree made with
# another generator (an older checkout's Makefiles) is configured afresh, since CMake will not
# switch a tree's generator in place; the objects in it are rebuilt.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
tree=build/$1
if [ -f "$tree/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$tree/CMakeCache.txt"; then
  echo "build/$1 was made with another generator: configuring it afresh with Ninja"
  rm -rf "$tree/CMakeCache.txt" "$tree/CMakeFiles"
fi
cmake --preset "$1" >/dev/null
