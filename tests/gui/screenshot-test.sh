#!/usr/bin/env bash
# The window as a person sees it: the report text, the screenshot's size, and
# the icon in the title bar (its yellow and navy, which Wine's default lacks).
set -eu
here=$(dirname "$(readlink -f "$0")")
state=$1 zauto=$2 program=$3
shot=$state/window.png
report=$("$here/show-demo.sh" "$state" "$zauto" "$program" "$shot")
fail=0
lines=$(printf '%s\n' "$report" | wc -l)
[ "$lines" -eq 31 ] || { echo "report has $lines lines, not 31"; fail=1; }
[ "$(printf '%s\n' "$report" | head -1)" = "TOSInfo methods" ] || { echo "first line differs"; fail=1; }
size=$(identify -format '%wx%h' "$shot")
[ "$size" = "481x376" ] || { echo "screenshot is $size, not 481x376"; fail=1; }
corner=$(convert "$shot" -crop 28x28+0+0 +repage txt:-)
grep -qi '#FFFF00' <<<"$corner" || { echo "no icon yellow in the title bar"; fail=1; }
grep -qi '#000080' <<<"$corner" || { echo "no icon navy in the title bar"; fail=1; }
[ $fail -eq 0 ] && echo "screenshot: $shot"
exit $fail
