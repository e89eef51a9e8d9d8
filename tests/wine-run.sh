#!/usr/bin/env bash
# Runs a Windows test program under Wine in the prefix that ctest names.
set -eu
here=$(dirname "$(readlink -f "$0")")
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
export WINEPREFIX
. "$here/wine-env.sh"
exec "$WINE" "$@"
