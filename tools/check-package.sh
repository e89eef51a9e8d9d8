#!/usr/bin/env bash
# check-package.sh BUILD-DIR: the two release ZIPs of a Windows build.
# - The program ZIP holds README.txt, the licence, the fleet's Prometheus rules
#   and configurations as prometheus/ has them, and exactly the programs that
#   were built: the demo, a GUI program, and osinfo, a console program; the
#   32-bit ones start on Windows 95 and a 486, and the 64-bit ZIP's README says
#   x64 Windows; no file names a path of the machine that built it.
# - The developer ZIP holds the headers, the library, the DLL with its .def and
#   import libraries, the CMake and pkg-config files, a README and the licence,
#   and no path of the machine that built it; the DLL starts on Windows 95 and
#   loads late on XP; the 32-bit library and DLL hold no instruction a 486 lacks.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
build=$(readlink -f "$1")
source=$(dirname "$here")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The build's version names its ZIPs: a tree built at an earlier version also holds theirs.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
unpack() {  # unpack PATTERN: the one ZIP of that name, into a folder of its own
  local zips=("$build"/$1)
  [ -f "${zips[0]}" ] || { echo "no $1 in $build"; exit 1; }
  [ ${#zips[@]} -eq 1 ] || { echo "more than one $1 in $build: ${zips[*]}"; exit 1; }
  zip=${zips[0]}
  rm -rf "$out/zip" && mkdir "$out/zip" && unzip -q "$zip" -d "$out/zip"
}

# Relocatable: no file of a ZIP, the library included, names a folder of this machine.
no_machine_paths() {
  for path in "$source" "$build" "${HOME:-/root}" /usr/ /tmp/; do
    if found=$(grep -rlaF -- "$path" "$out/zip"); then
      echo "$zip: names $path in ${found//$out\/zip\//}"
      exit 1
    fi
  done
}

if [ -f "$build/app/ZorvikDemo.exe" ]; then
  if i686-w64-mingw32-objdump -f "$build/app/ZorvikDemo.exe" 2>/dev/null | grep -q pei-i386; then
    system=win32 objdump=i686-w64-mingw32-objdump
  else
    system=win64 objdump=x86_64-w64-mingw32-objdump
  fi
  unpack "ZorvikDemo-$version-$system.zip"
  fleet="zorvik_osinfo.rules.yml zorvik_lifecycle.rules.yml zorvik_updates.rules.yml zorvik_secure_boot.rules.yml zorvik_osinfo.global.rules.yml prometheus.yml alertmanager.yml
    prometheus.shard.yml prometheus.global.yml
    zorvik_fleet.dashboard.json consoles/zorvik-fleet.html consoles/zorvik-machine.html
    targets/windows.yml targets/pushgateway.yml targets/alertmanagers.yml targets/shards.yml"
  for f in ZorvikDemo.exe osinfo.exe README.txt LICENSE $fleet; do
    [ -f "$out/zip/$f" ] || { echo "$zip: $f missing"; exit 1; }
  done
  cmp -s "$out/zip/ZorvikDemo.exe" "$build/app/ZorvikDemo.exe" || { echo "$zip: not the program built"; exit 1; }
  cmp -s "$out/zip/osinfo.exe" "$build/osinfo/osinfo.exe" || { echo "$zip: not the osinfo built"; exit 1; }
  headers=$($objdump -p "$out/zip/osinfo.exe")
  grep -qE '^Subsystem\s+00000003\s+\(Windows CUI\)' <<<"$headers" ||
    { echo "$zip: osinfo.exe is not a console program"; exit 1; }
  for f in $fleet; do
    cmp -s "$out/zip/$f" "$source/prometheus/$f" || { echo "$zip: $f is not the source's"; exit 1; }
  done
  if [ $system = win32 ]; then
    "$here/check-pe.sh" "$out/zip/ZorvikDemo.exe" "$build/app/ZorvikDemo.map"
    "$here/check-loader.py" "$out/zip/osinfo.exe"
    "$here/check-486.py" "$out/zip/osinfo.exe" "$build/osinfo/osinfo.map"
  else
    # 64-bit programs: x64 Windows only, which their README must say, not the 32-bit ZIP's
    # Windows 95 and 486.
    for f in ZorvikDemo.exe osinfo.exe; do
      $objdump -f "$out/zip/$f" | grep -q 'file format pei-x86-64' ||
        { echo "$zip: $f is not a 64-bit program"; exit 1; }
    done
    if grep -qE '486|Windows 95 through' "$out/zip/README.txt"; then
      echo "$zip: its README.txt promises what only the 32-bit programs keep"
      exit 1
    fi
  fi
  no_machine_paths
  echo "$zip: the built programs, the rules and the fleet's configurations, README and licence; no path of this machine"

  # The MSI: the osinfo built and the source's rules, the 32-bit one starting on Windows 95 and
  # a 486 as the ZIP's; no path of this machine in its tables or files.
  msi="$build/ZorvikOSInfo-$version-$system.msi"
  [ -f "$msi" ] || { echo "no ZorvikOSInfo-$version-$system.msi in $build"; exit 1; }
  rm -rf "$out/zip" && mkdir "$out/zip" && cp "$msi" "$out/zip/"
  (cd "$out/zip" && msiextract "$(basename "$msi")" >/dev/null)
  found=$(cd "$out/zip" && find . -type f ! -name '*.msi' | sed 's|^\./||' | sort | tr '\n' ' ')
  # msiextract names the 32-bit Program Files, and no folder for the 64-bit one.
  folder=$([ $system = win32 ] && echo "Program Files/Zorvik" || echo "Zorvik")
  want="$folder/osinfo.exe $folder/prometheus/zorvik_lifecycle.rules.yml $folder/prometheus/zorvik_osinfo.global.rules.yml $folder/prometheus/zorvik_osinfo.rules.yml $folder/prometheus/zorvik_secure_boot.rules.yml $folder/prometheus/zorvik_updates.rules.yml "
  [ "$found" = "$want" ] || { echo "$msi: holds $found, not $want"; exit 1; }
  cmp -s "$out/zip/$folder/osinfo.exe" "$build/osinfo/osinfo.exe" || { echo "$msi: not the osinfo built"; exit 1; }
  for f in zorvik_osinfo.rules.yml zorvik_lifecycle.rules.yml zorvik_updates.rules.yml zorvik_secure_boot.rules.yml zorvik_osinfo.global.rules.yml; do
    cmp -s "$out/zip/$folder/prometheus/$f" "$source/prometheus/$f" || { echo "$msi: $f is not the source's"; exit 1; }
  done
  [ $system = win32 ] && "$here/check-loader.py" "$out/zip/$folder/osinfo.exe"
  zip=$msi
  no_machine_paths
  echo "$msi: the osinfo built and the rules; no path of this machine"
fi

unpack "ZorvikOSInfo-$version-win*-dev.zip"
expected="include/zorvik/Machine.h include/zorvik/Report.h include/zorvik/UOSInfo.h include/zorvik/WinInfo.h include/zorvik/rtl/Classes.h
include/zorvik/rtl/Registry.h include/zorvik/rtl/SysUtils.h include/zorvik/winapi/WinApi.h include/zorvik/osinfo.h include/zorvik/osinfo_version.h
lib/libzorvik-osinfo.a bin/zorvik-osinfo.dll lib/libzorvik-osinfo.dll.a lib/zorvik-osinfo.lib lib/zorvik-osinfo.def
lib/cmake/ZorvikOSInfo/ZorvikOSInfoConfig.cmake
lib/cmake/ZorvikOSInfo/ZorvikOSInfoConfigVersion.cmake lib/pkgconfig/zorvik-osinfo.pc
share/doc/ZorvikOSInfo/README.md share/doc/ZorvikOSInfo/LICENSE share/doc/ZorvikOSInfo/cpp-library.md
share/doc/ZorvikOSInfo/dll.md"
for f in $expected; do
  [ -f "$out/zip/$f" ] || { echo "$zip: $f missing"; exit 1; }
done
cmp -s "$out/zip/lib/libzorvik-osinfo.a" "$build/library/libzorvik-osinfo.a" || { echo "$zip: not the library built"; exit 1; }
cmp -s "$out/zip/bin/zorvik-osinfo.dll" "$build/dll/zorvik-osinfo.dll" || { echo "$zip: not the DLL built"; exit 1; }
if [[ $zip == *-win32-dev.zip ]]; then
  # As small as the program it ships beside: at most 128 KiB, with 4 KiB left for what comes.
  size=$(stat -c %s "$out/zip/bin/zorvik-osinfo.dll")
  [ "$size" -le $((124 * 1024)) ] || { echo "$zip: zorvik-osinfo.dll is $size bytes, less than 4 KiB under 128 KiB"; exit 1; }
  "$here/check-loader.py" "$out/zip/bin/zorvik-osinfo.dll"
  "$here/check-486.py" "$out/zip/lib/libzorvik-osinfo.a"
  "$here/check-486.py" "$out/zip/bin/zorvik-osinfo.dll" "$build/dll/zorvik_osinfo_dll.map"
fi
# Whoever links it picks the processor: its packages ask for none.
if grep -rqE -- '-march|-mtune' "$out/zip/lib/cmake" "$out/zip/lib/pkgconfig"; then
  echo "$zip: its CMake or pkg-config files name a processor"
  exit 1
fi
no_machine_paths
# Its pages' links lead somewhere inside it.
python3 "$here/check-links.py" "$out/zip/share/doc/ZorvikOSInfo/"*.md >/dev/null ||
  { python3 "$here/check-links.py" "$out/zip/share/doc/ZorvikOSInfo/"*.md; echo "$zip: a page's link leads nowhere in it"; exit 1; }
echo "$zip: headers, library, DLL and import libraries, CMake and pkg-config files, README and licence; no path of this machine; no link that leads outside it"
