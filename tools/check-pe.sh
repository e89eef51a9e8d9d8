#!/usr/bin/env bash
# check-pe.sh PROGRAM [MAP]: a 32-bit (PE32, i386) Windows GUI program that,
# stripped, takes at most 128 KiB, that the loader of every Windows from 95 on
# starts, and that holds no instruction a 486 lacks (MAP: its link map, when
# not beside it).
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
exe=$1
headers=$(i686-w64-mingw32-objdump -p "$exe")
fail=0
grep -q 'file format pei-i386' <<<"$headers" || { echo "$exe: not an i386 PE file"; fail=1; }
grep -qE '^Magic\s+010b\s+\(PE32\)' <<<"$headers" || { echo "$exe: not PE32"; fail=1; }
grep -qE '^Subsystem\s+00000002\s+\(Windows GUI\)' <<<"$headers" || { echo "$exe: not a GUI program"; fail=1; }
size=$(stat -c %s "$exe")
limit=$((128 * 1024))
[ "$size" -le "$limit" ] || { echo "$exe: $size bytes, more than $limit"; fail=1; }
"$here/check-loader.py" "$exe" || fail=1
"$here/check-486.py" "$exe" ${2:+"$2"} || fail=1
[ $fail -eq 0 ] && echo "$exe: PE32 i386 GUI program, $size bytes"
exit $fail
