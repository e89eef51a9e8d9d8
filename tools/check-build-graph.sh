#!/usr/bin/env bash
# tools/check-build-graph.sh [PRESET...]: builds each target of each preset on its own, from a
# freshly configured build tree, with the Makefile generator at 4 x the cores. That generator
# writes one set of rules per directory, so a file that one directory makes and another uses
# without naming the target that makes it fails here at once, rather than on the machine whose
# scheduling happens to reach it first. Without arguments: the four presets of Windows
# programs. Trees and logs under build/graph/; prints each target's time and a summary.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
tools/install-deps.sh
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(mingw-i686 mingw-x86_64 mingw-i686-tests mingw-x86_64-tests)
jobs=$((4 * $(nproc)))
root=$PWD/build/graph
failed=()
count=0
start=$SECONDS
for preset in "${presets[@]}"; do
  tree=$root/$preset
  rm -rf "$tree" "$tree.tar" && mkdir -p "$tree/.cmake/api/v1/query" "$root/logs"
  # CMake's file API names every target the configure step made.
  touch "$tree/.cmake/api/v1/query/codemodel-v2"
  cmake --preset "$preset" -G "Unix Makefiles" -B "$tree" >"$root/logs/$preset.configure.log"
  mapfile -t targets < <(python3 - "$tree/.cmake/api/v1/reply" <<'PY'
import glob, json, os, sys
reply = sys.argv[1]
index = json.load(open(max(glob.glob(os.path.join(reply, "index-*.json")))))
model = json.load(open(os.path.join(reply, index["reply"]["codemodel-v2"]["jsonFile"])))
for target in model["configurations"][0]["targets"]:
    # CTest's dashboard targets submit to a server: not ours to build.
    if not target["name"].startswith(("Experimental", "Nightly", "Continuous")):
        print(target["name"])
PY
  )
  # The clean tree, put back before each target.
  tar -C "$root" -cf "$tree.tar" "$preset"
  for target in "${targets[@]}"; do
    rm -rf "$tree" && tar -C "$root" -xf "$tree.tar"
    log=$root/logs/$preset.$target.log
    began=$SECONDS
    if cmake --build "$tree" --target "$target" -j"$jobs" >"$log" 2>&1; then
      echo "$preset $target: built alone in $((SECONDS - began)) s"
    else
      echo "$preset $target: FAILED alone ($log):"
      grep -E 'Error|error:|No rule' "$log" | head -5 | sed 's/^/  /'
      failed+=("$preset:$target")
    fi
    count=$((count + 1))
  done
  rm -rf "$tree" "$tree.tar"
done
echo "$count targets of ${#presets[@]} presets, each built alone at -j$jobs, in $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Not buildable alone: ${failed[*]}" >&2
  exit 1
fi
