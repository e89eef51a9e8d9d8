#!/usr/bin/env bash
# npm-fetch.sh NAME VERSION INTEGRITY DIR: a package of the npm registry,
# unpacked into DIR/NAME-VERSION (its package/ folder), when its tarball's
# SHA-512 is the INTEGRITY recorded by the caller ("sha512-..."); kept there
# for the next run. Prints the folder.
set -euo pipefail
name=$1 version=$2 integrity=$3
dir=$(mkdir -p "$4" && readlink -f "$4")
target=$dir/$name-$version
if [ "$(cat "$target/.integrity" 2>/dev/null)" = "$integrity" ]; then
  echo "$target/package"
  exit 0
fi
rm -rf "$target" && mkdir -p "$target"
tarball=$(cd "$target" && npm pack "$name@$version" --silent --pack-destination "$target" 2>/dev/null | tail -1)
got=sha512-$(python3 -c 'import base64, hashlib, sys
print(base64.b64encode(hashlib.sha512(open(sys.argv[1], "rb").read()).digest()).decode())' "$target/$tarball")
if [ "$got" != "$integrity" ]; then
  echo "$name@$version: the tarball's hash is $got, not the recorded $integrity" >&2
  rm -rf "$target"
  exit 1
fi
tar -xzf "$target/$tarball" -C "$target"
rm "$target/$tarball"
echo "$integrity" >"$target/.integrity"
echo "$target/package"
