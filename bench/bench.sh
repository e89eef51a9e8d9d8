#!/usr/bin/env bash
# bench/bench.sh [PAIRS]: the time from launch to the window showing its whole
# report, against an empty window of the same size (the floor) and against that
# window with only a text box, in turn, in one virtual X server; then the sizes
# of the stripped 32-bit programs.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
pairs=${1:-9}
tools/install-deps.sh
for preset in mingw-i686 mingw-x86_64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)" --target ZorvikDemo EmptyWindow TextBoxWindow >/dev/null
done
cmake --build --preset mingw-x86_64 --target bench >/dev/null
. tests/wine-env.sh  # for winpath

state=build/bench
trap 'tests/gui/gui-session.sh down "$state" >/dev/null 2>&1 || true' EXIT
tests/gui/gui-session.sh up "$state"
# The new prefix (and whatever ran before) is still being written out: let the
# disk settle before timing.
sync
result=$(tests/gui/gui-session.sh run "$state" build/mingw-x86_64/bench/bench.exe \
  "$(winpath build/mingw-x86_64/app/ZorvikDemo.exe)" \
  "$(winpath build/mingw-x86_64/bench/EmptyWindow.exe)" \
  "$(winpath build/mingw-x86_64/bench/TextBoxWindow.exe)" "$pairs")
echo "$result"
own=$(sed -n 's/^median ratio of the demo to the text box only: //p' <<<"$result")
program=$(stat -c %s build/mingw-i686/app/ZorvikDemo.exe)
floor=$(stat -c %s build/mingw-i686/bench/EmptyWindow.exe)
awk -v r="$own" -v p="$program" -v f="$floor" 'BEGIN {
  printf "time ratio (demo / text box only): %.3f, goal at most 1.05: %s\n", r, r <= 1.05 ? "met" : "NOT met"
  printf "stripped i686 program: %.1f KiB, goal at most 128 KiB: %s\n", p / 1024, p <= 128 * 1024 ? "met" : "NOT met"
  printf "stripped i686 empty window (floor): %.1f KiB\n", f / 1024
}'
