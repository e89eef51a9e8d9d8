#!/usr/bin/env bash
# Builds what is needed and runs the demo under Wine: in a window on your
# display when DISPLAY is set; otherwise in a virtual X server, where it
# prints the report read from the window and saves a screenshot.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
# Only what the demo needs: the tests' servers, browsers and other compilers are ./test.sh's.
tools/install-deps.sh demo
# The program that ships: 32-bit, under WOW64 in Wine's 64-bit prefix.
tools/configure-preset.sh mingw-i686
cmake --build --preset mingw-i686 -j"$(nproc)" --target ZorvikDemo zauto >/dev/null
demo=build/mingw-i686/app/ZorvikDemo.exe

if [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX=$PWD/build/wineprefix-run
  . tests/wine-env.sh
  wine_new_prefix demo/app/run-prefix.reg
  exec "$WINE" "$demo"
fi

state=build/run
trap 'tests/gui/gui-session.sh down "$state" >/dev/null 2>&1 || true' EXIT
tests/gui/gui-session.sh up "$state"
tests/gui/show-demo.sh "$state" build/mingw-i686/tests/gui/zauto.exe "$demo" "$state/ZorvikDemo.png"
echo "Screenshot: $PWD/$state/ZorvikDemo.png"
