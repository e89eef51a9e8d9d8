#!/usr/bin/env bash
# npm/build.sh OUT: the zorvik-osinfo package, packed by npm into
# OUT/zorvik-osinfo-<version>.tgz. It holds the JavaScript, its types, and for
# ia32 and x64 the DLL and osinfo.exe of build/mingw-i686 and build/mingw-x86_64
# (build both presets first), with the Node-API addon that calls the DLL,
# compiled here by MinGW against Node-API's headers from npm.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source=$(dirname "$here")
out=$(mkdir -p "$1" && readlink -f "$1")

version=$(sed -n 's/^project(ZorvikDemo VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
packaged=$(sed -n 's/^  "version": "\(.*\)",$/\1/p' "$here/package.json")
[ "$packaged" = "$version" ] || { echo "npm/package.json has version $packaged, the library $version" >&2; exit 1; }

headers=$("$source/tools/npm-fetch.sh" node-api-headers 1.9.0 \
  sha512-2oNILP4jXwRB4ywnYKjVk1YyJ96n2D4EOVJO6S3oYZ5PtbJrw3Yt9TpAuX3nBLMuzn74rnfGQrv13pS9vC+YiA== \
  "$source/build/npm-deps")

stage=$out/package
rm -rf "$stage" && mkdir -p "$stage"
cp "$here"/{package.json,index.js,index.mjs,index.d.ts,cli.js,README.md} "$source/LICENSE" "$stage/"
for pair in ia32:i686 x64:x86_64; do
  arch=${pair%:*} preset=mingw-${pair#*:}
  prebuilt=$stage/prebuilds/win32-$arch
  dll=$source/build/$preset/dll/zorvik-osinfo.dll
  program=$source/build/$preset/osinfo/osinfo.exe
  for file in "$dll" "$program"; do
    [ -f "$file" ] || { echo "$file is missing: build the $preset preset first" >&2; exit 1; }
  done
  mkdir -p "$prebuilt"
  cp "$dll" "$program" "$prebuilt/"
  "${pair#*:}-w64-mingw32-gcc-win32" -std=gnu99 -O2 -Wall -Wextra -Werror -shared -static-libgcc -s \
    -I"$headers/include" -I"$source/include" -o "$prebuilt/zorvik_osinfo.node" \
    "$here/addon/zorvik_osinfo.c"
done
rm -f "$out"/zorvik-osinfo-*.tgz
(cd "$stage" && npm pack --silent --pack-destination "$out" >/dev/null)
tarball=$out/zorvik-osinfo-$version.tgz
[ -f "$tarball" ] || { echo "npm pack made no $tarball" >&2; exit 1; }
echo "$tarball: $(stat -c %s "$tarball") bytes, $(tar -tzf "$tarball" | wc -l) files"
