#!/usr/bin/env bash
# build-consumers.sh PROGRAMS-DIR OUT-DIR: builds the example (osinfo/) for
# 32-bit Windows three ways, as other people's programs use the library:
#   package:    find_package against the unpacked developer ZIP;
#   pkg-config: the compiler given what pkg-config says of the same ZIP;
#   source:     add_subdirectory of this source tree, which builds only the library;
# then the programs of tests/consumer (<windows.h> first, headers named like
# ours, warnings of their own) from the package and from the source tree,
# through FetchContent.
# Each example is built as the product is, and must pass the loader check.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source=$(readlink -f "$here/../..")
programs=$(readlink -f "$1")
out=$(mkdir -p "$2" && readlink -f "$2")
zips=("$programs"/ZorvikOSInfo-*-win32-dev.zip)
[ -f "${zips[0]}" ] || { echo "no developer ZIP in $programs: build its package target first"; exit 1; }

rm -rf "${out:?}"/*
unzip -q "${zips[0]}" -d "$out/dev"
cxx=i686-w64-mingw32-g++-win32
cross=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=i686 -DCMAKE_CXX_COMPILER=$cxx
       -DCMAKE_C_COMPILER=i686-w64-mingw32-gcc-win32
       -DCMAKE_RC_COMPILER=i686-w64-mingw32-windres -DCMAKE_BUILD_TYPE=MinSizeRel)
cmake_build() {  # cmake_build SOURCE BUILD-DIR ARGS...: configure and build, quietly unless it fails
  local log=$2.log
  if ! { cmake -S "$1" -B "$2" "${cross[@]}" "${@:3}" && cmake --build "$2" -j"$(nproc)"; } >"$log" 2>&1; then
    cat "$log"
    echo "build of $1 in $2 failed"
    exit 1
  fi
}

cmake_build "$source/osinfo" "$out/package" -DCMAKE_PREFIX_PATH="$out/dev"
mkdir -p "$out/pkg-config"
flags=$(PKG_CONFIG_LIBDIR="$out/dev/lib/pkgconfig" pkg-config --cflags --libs zorvik-osinfo)
(cd "$source/osinfo" && i686-w64-mingw32-windres osinfo.rc -O coff -o "$out/pkg-config/osinfo.res.o")
# shellcheck disable=SC2086 # the flags are words
$cxx -std=c++17 -Os -o "$out/pkg-config/osinfo.exe" "$source/osinfo/osinfo.cpp" "$source/osinfo/TextFile.cpp" \
  "$source/osinfo/FileApiWindows.cpp" "$source/osinfo/Schedule.cpp" "$source/osinfo/TaskApiWindows.cpp" \
  "$source/osinfo/Updates.cpp" "$source/osinfo/Push.cpp" "$source/osinfo/NetApiWindows.cpp" \
  "$out/pkg-config/osinfo.res.o" $flags -static
cmake_build "$source/osinfo" "$out/source" -DZORVIK_SOURCE_DIR="$source"
# As a subproject the tree builds the library and nothing else.
built=$(find "$out/source/zorvik" -name '*.exe' -o -name '*.a' | sed "s|$out/source/zorvik/||")
[ "$built" = library/libzorvik-osinfo.a ] || { echo "the subproject built more than the library:"; echo "$built"; exit 1; }

for from in package source; do
  args=(-DCMAKE_PREFIX_PATH="$out/dev")
  [ $from = source ] && args=(-DZORVIK_SOURCE_DIR="$source")
  cmake_build "$here" "$out/consumer-$from" "${args[@]}"
  # The consumer's warnings were there, and stayed warnings.
  grep -q "OwnWarnings.cpp.*warning: unused variable" "$out/consumer-$from.log" ||
    { echo "consumer-$from: no warning of its own seen"; exit 1; }
done

for way in package pkg-config source; do
  python3 "$source/tools/check-loader.py" "$out/$way/osinfo.exe"
done
# The C program of the package's DLL target takes its functions from the DLL.
# Read whole first: grep -q stops at the match, and the pipe's writer then fails under pipefail.
imports=$(i686-w64-mingw32-objdump -p "$out/consumer-package/dll_consumer.exe")
grep -q "DLL Name: zorvik-osinfo.dll" <<<"$imports" ||
  { echo "consumer-package/dll_consumer.exe does not import zorvik-osinfo.dll"; exit 1; }
size=$(i686-w64-mingw32-strip -o "$out/osinfo-stripped.exe" "$out/package/osinfo.exe" && stat -c %s "$out/osinfo-stripped.exe")
echo "osinfo built three ways; stripped example $size bytes; library $(stat -c %s "$out/dev/lib/libzorvik-osinfo.a") bytes"
