#!/usr/bin/env bash
# gui-session.sh up|run|down STATE-DIR [PROGRAM ARGS...]
#   up:   a virtual X server, a fresh Wine prefix set for the window tests
#         (virtual desktop, fonts), and one warm wineserver.
#   run:  PROGRAM under Wine in that session.
#   restart: a new wineserver, as at a machine's boot: the kernel's shared page
#         takes the Windows version that the prefix names when the server starts.
#   display: the session's X display.
#   down: ends the session and removes its prefix.
#   with: PROGRAM ARGS... in a session of its own, made first and ended after,
#         whatever the outcome: each test that needs a window has its own.
set -eu
here=$(dirname "$(readlink -f "$0")")
action=$1
state=$(mkdir -p "$2" && readlink -f "$2")
shift 2
export WINEPREFIX=$state/prefix
. "$here/../wine-env.sh"
# The report's one non-ASCII text must reach us in Windows-1252.
export LANG=en_US.UTF-8 LC_ALL=

case "$action" in
  up)
    "$0" down "$state" >/dev/null 2>&1 || true
    exec 3>"$state/display"
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    exec 3>&-
    for _ in $(seq 100); do [ -s "$state/display" ] && break; sleep 0.1; done
    [ -s "$state/display" ] || { echo "Xvfb did not start:" >&2; cat "$state/xvfb.log" >&2; exit 1; }
    export DISPLAY=:$(cat "$state/display")
    wine_new_prefix "$here/gui-prefix.reg"
    exec "$0" restart "$state"
    ;;
  run)
    export DISPLAY=:$(cat "$state/display")
    exec "$WINE" "$@"
    ;;
  restart)
    export DISPLAY=:$(cat "$state/display")
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w
    "$WINESERVER" -p </dev/null >/dev/null 2>&1
    # Start the prefix's services now, so that none holds a test's output open: their output
    # goes to a file. A boot that fails says Wine's words on standard error, where the caller
    # tells one that did not start and starts it again.
    if ! "$WINE" wineboot </dev/null >"$state/wineboot.log" 2>&1; then
      cat "$state/wineboot.log" >&2
      exit 1
    fi
    ;;
  with)
    "$0" up "$state"
    trap '"$0" down "$state" >/dev/null 2>&1 || true' EXIT
    trap 'exit 143' TERM INT
    status=0
    "$@" || status=$?
    exit $status
    ;;
  display)
    echo ":$(cat "$state/display")"
    ;;
  down)
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    if [ -f "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
    rm -f "$state/xvfb.pid" "$state/display"
    wine_remove_prefix "$WINEPREFIX"
    ;;
  *)
    echo "usage: $0 up|run|restart|display|down|with STATE-DIR [PROGRAM ARGS...]" >&2
    exit 2
    ;;
esac
