#!/usr/bin/env bash
# wine-prefix.sh up PREFIX REG-FILE | down PREFIX | with PREFIX REG-FILE PROGRAM ARGS... |
# template: a new prefix (no prompts) with the settings, and one wineserver kept warm for the
# run; down ends the server and removes the prefix; with runs PROGRAM (WINEPREFIX set) between
# the two, whatever its outcome, so that each test has a prefix of its own; template makes the
# template that every new prefix is a copy of, when this build of Wine has none yet.
set -eu
here=$(dirname "$(readlink -f "$0")")
action=$1
export WINEPREFIX=$(readlink -m "${2:-.}")  # Wine takes an absolute path only
. "$here/wine-env.sh"
case "$action" in
  up)
    wine_new_prefix "$3"
    # Started servers must not hold the caller's output open.
    # A server already running for the prefix may be on its way out: replace it.
    if ! "$WINESERVER" -p </dev/null >/dev/null 2>&1; then
      "$WINESERVER" -k 2>/dev/null || true
      "$WINESERVER" -w
      "$WINESERVER" -p </dev/null >/dev/null 2>&1
    fi
    # Start the prefix's services now, so that none holds a test's output open.
    "$WINE" wineboot </dev/null >/dev/null 2>&1
    "$WINE" regedit /S "$(winpath "$3")" </dev/null >/dev/null 2>&1
    ;;
  template)
    wine_template
    ;;
  with)
    "$0" up "$WINEPREFIX" "$3"
    trap '"$0" down "$WINEPREFIX" >/dev/null 2>&1 || true' EXIT
    trap 'exit 143' TERM INT
    shift 3
    status=0
    "$@" || status=$?
    exit $status
    ;;
  down)
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w
    wine_remove_prefix "$WINEPREFIX"
    ;;
  *)
    echo "usage: $0 up PREFIX REG-FILE | down PREFIX | with PREFIX REG-FILE PROGRAM ARGS... | template" >&2
    exit 2
    ;;
esac
