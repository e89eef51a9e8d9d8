#!/usr/bin/env bash
# check-package.sh BUILD-DIR: the release ZIP holds README, the licence and
# exactly the program that was built, and that program is a PE32 GUI program.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
build=$1
zips=("$build"/ZorvikDemo-*.zip)
zip=${zips[0]}
[ -f "$zip" ] || { echo "no release ZIP in $build"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
unzip -q "$zip" -d "$out"
for f in ZorvikDemo.exe README.md LICENSE; do
  [ -f "$out/$f" ] || { echo "$zip: $f missing"; exit 1; }
done
cmp -s "$out/ZorvikDemo.exe" "$build/app/ZorvikDemo.exe" || { echo "$zip: not the program built"; exit 1; }
"$here/check-pe.sh" "$out/ZorvikDemo.exe"
echo "$zip: the built program, README and licence"
