#!/usr/bin/env bash
# show-demo.sh STATE-DIR ZAUTO PROGRAM SHOT.png: in a running session, starts
# the program, prints the report read from its window, writes a screenshot of
# the window as it stands on the virtual desktop (unless SHOT is "-"), then
# closes the program.
set -eu
here=$(dirname "$(readlink -f "$0")")
state=$1 zauto=$2 program=$3 shot=$4
session=$here/gui-session.sh
display=$("$session" display "$state")
. "$here/../wine-env.sh"
coproc ZAUTO { "$session" run "$state" "$zauto" "$(winpath "$program")"; }
out=${ZAUTO[0]} in=${ZAUTO[1]}
if ! read -r x y w h <&"$out"; then
  wait "$ZAUTO_PID" || true
  echo "show-demo: the window did not show" >&2
  exit 1
fi
while IFS= read -r line <&"$out"; do
  [ "$line" = "--end--" ] && break
  printf '%s\n' "${line%$'\r'}"
done
if [ "$shot" != "-" ]; then
  DISPLAY=$display import -window root -crop "${w}x${h}+${x}+${y}" +repage "$shot"
fi
echo >&"$in"
wait "$ZAUTO_PID"
