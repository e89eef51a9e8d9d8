#!/usr/bin/env bash
# check-pe.sh PROGRAM: a 32-bit (PE32, i386) Windows GUI program that imports
# Windows system DLLs only and, stripped, takes at most 160 KiB.
set -euo pipefail
exe=$1
headers=$(i686-w64-mingw32-objdump -p "$exe")
fail=0
grep -q 'file format pei-i386' <<<"$headers" || { echo "$exe: not an i386 PE file"; fail=1; }
grep -qE '^Magic\s+010b\s+\(PE32\)' <<<"$headers" || { echo "$exe: not PE32"; fail=1; }
grep -qE '^Subsystem\s+00000002\s+\(Windows GUI\)' <<<"$headers" || { echo "$exe: not a GUI program"; fail=1; }
while read -r dll; do
  case "${dll^^}" in
    KERNEL32.DLL | USER32.DLL | GDI32.DLL | ADVAPI32.DLL | MSVCRT.DLL) ;;
    *) echo "$exe: imports $dll, which Windows does not ship"; fail=1 ;;
  esac
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
size=$(stat -c %s "$exe")
limit=$((160 * 1024))
[ "$size" -le "$limit" ] || { echo "$exe: $size bytes, more than $limit"; fail=1; }
[ $fail -eq 0 ] && echo "$exe: PE32 i386 GUI program, system DLLs only, $size bytes"
exit $fail
