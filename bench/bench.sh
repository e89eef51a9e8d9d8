#!/usr/bin/env bash
# bench/bench.sh [SECONDS]: the time from launch to the window showing its whole
# report, against an empty window of the same size (the floor) and against that
# window with only a text box, in turn, in one virtual X server, for about
# SECONDS (60) of rounds; then the sizes of the stripped 32-bit programs.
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
  cmake --build --preset "$preset" -j"$(nproc)" --target ZorvikDemo EmptyWindow TextBoxWindow >/dev/null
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
tests/gui/gui-session.sh run "$state" build/mingw-x86_64/bench/bench.exe \
  "$(winpath "$programs/app/ZorvikDemo.exe")" \
  "$(winpath "$programs/bench/EmptyWindow.exe")" \
  "$(winpath "$programs/bench/TextBoxWindow.exe")" "$seconds" 1.05
# The sizes, each with the file it is of.
size() { [ -f "$2" ] && printf '%s: %s bytes (%s KiB)%s\n' "$1" "$(stat -c %s "$2")" "$(($(stat -c %s "$2") / 1024))" "${3:-}"; return 0; }
program=$(stat -c %s build/mingw-i686/app/ZorvikDemo.exe)
dll=$(stat -c %s build/mingw-i686/dll/zorvik-osinfo.dll)
size "stripped i686 program" build/mingw-i686/app/ZorvikDemo.exe \
  ", goal at most 128 KiB: $([ "$program" -le $((128 * 1024)) ] && echo met || echo NOT met)"
size "stripped i686 empty window (floor)" build/mingw-i686/bench/EmptyWindow.exe
size "stripped i686 osinfo" build/mingw-i686/osinfo/osinfo.exe
size "stripped i686 zorvik-osinfo.dll" build/mingw-i686/dll/zorvik-osinfo.dll \
  ", goal at most 128 KiB: $([ "$dll" -le $((128 * 1024)) ] && echo met || echo NOT met)"
size "stripped x86_64 zorvik-osinfo.dll" build/mingw-x86_64/dll/zorvik-osinfo.dll
for tarball in build/npm/zorvik-osinfo-*.tgz; do size "the npm package's tarball" "$tarball"; done
