#!/usr/bin/env bash
# bench/bench.sh [SECONDS]: the time from launch to the window showing its whole
# report, against an empty window of the same size and against the text-box
# floor (that window with a text box, which makes the Windows calls that the
# demo's answers make and puts the 31 lines in at once), in turn, in one virtual
# X server, for about SECONDS (60) of rounds and on until the goal (at most 1.02
# times the floor) is decided; first that the floor's calls are the demo's, by
# Wine's relay trace; then the table of the start-up's phases, from the build
# made for it; then the sizes of the stripped 32-bit programs, beside 1.2.0's.
# Times the 32-bit programs that ship where this kernel runs 32-bit code, and
# their 64-bit twins where 32-bit code is emulated, which would swamp the ratios
# (BENCH_ARCH=i686 or x86_64 chooses).
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
seconds=${1:-60}
tools/install-deps.sh
emulated=no
if grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386; then emulated=yes; fi
if [ -z "${BENCH_ARCH:-}" ]; then
  BENCH_ARCH=i686
  [ $emulated = no ] || BENCH_ARCH=x86_64
fi
programs=build/mingw-$BENCH_ARCH
for preset in mingw-i686 "mingw-$BENCH_ARCH"; do
  tools/configure-preset.sh "$preset"
  cmake --build --preset "$preset" -j"$(nproc)" --target ZorvikDemo EmptyWindow TextBoxWindow \
    ZorvikDemoPhases >/dev/null
done
# The driver only starts and watches the programs: the 64-bit one, never emulated.
tools/configure-preset.sh mingw-x86_64
cmake --build --preset mingw-x86_64 --target bench >/dev/null
. tests/wine-env.sh  # for winpath

case $BENCH_ARCH,$emulated in
  i686,no) echo "timed: the 32-bit programs that ship ($programs); this kernel runs 32-bit code" ;;
  i686,yes) echo "timed: the 32-bit programs that ship ($programs), under qemu-i386's emulation" ;;
  *) echo "timed: the 64-bit twins ($programs) of the 32-bit programs that ship" ;;
esac
state=build/bench
trap 'tests/gui/gui-session.sh down "$state" >/dev/null 2>&1 || true' EXIT
tests/gui/gui-session.sh up "$state"
# The new prefix (and whatever ran before) is still being written out: let the
# disk settle before timing.
sync
python3 bench/floor_calls.py "$state" "$programs/app/ZorvikDemo.exe" "$programs/bench/TextBoxWindow.exe"
sync
tests/gui/gui-session.sh run "$state" build/mingw-x86_64/bench/bench.exe \
  "$(winpath "$programs/app/ZorvikDemo.exe")" \
  "$(winpath "$programs/bench/EmptyWindow.exe")" \
  "$(winpath "$programs/bench/TextBoxWindow.exe")" "$seconds" 1.02
tests/gui/gui-session.sh run "$state" build/mingw-x86_64/bench/bench.exe --phases \
  "$(winpath "$programs/bench/ZorvikDemoPhases.exe")" 30
# The sizes, each with the file it is of and what 1.2.0 took: its commit (15f8dd4) built by the
# same compilers, before one record of the machine made each answer and before C++20 kept
# std::string's unused members out.
size() {  # size LABEL FILE BYTES-IN-1.2.0 [GOAL-TEXT]
  [ -f "$2" ] || return 0
  local bytes
  bytes=$(stat -c %s "$2")
  printf '%s: %s bytes (%s KiB); 1.2.0: %s bytes, %+d%s\n' "$1" "$bytes" "$((bytes / 1024))" \
    "$3" "$((bytes - $3))" "${4:-}"
}
under() {  # under FILE: how far under 128 KiB, as the goal's verdict
  local room=$((128 * 1024 - $(stat -c %s "$1")))
  if [ $room -ge 0 ]; then echo ", goal at most 128 KiB: met, $room bytes under"
  else echo ", goal at most 128 KiB: NOT met, $((-room)) bytes over"; fi
}
size "stripped i686 program" build/mingw-i686/app/ZorvikDemo.exe 110592 \
  "$(under build/mingw-i686/app/ZorvikDemo.exe)"
size "stripped i686 empty window (floor)" build/mingw-i686/bench/EmptyWindow.exe 18944
size "stripped i686 osinfo" build/mingw-i686/osinfo/osinfo.exe 142336
size "stripped i686 zorvik-osinfo.dll" build/mingw-i686/dll/zorvik-osinfo.dll 131072 \
  "$(under build/mingw-i686/dll/zorvik-osinfo.dll)"
size "stripped x86_64 zorvik-osinfo.dll" build/mingw-x86_64/dll/zorvik-osinfo.dll 96256
version=$(sed -n 's/^  "version": "\(.*\)",$/\1/p' npm/package.json)
tarball=build/npm/zorvik-osinfo-$version.tgz
[ ! -f "$tarball" ] || printf "the npm package's tarball: %s bytes (%s KiB)\n" \
  "$(stat -c %s "$tarball")" "$(($(stat -c %s "$tarball") / 1024))"
