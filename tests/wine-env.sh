# Sourced: the Wine settings every test run shares. WINEPREFIX is set by the caller.
export WINEDEBUG=${WINEDEBUG:--all}  # a caller may ask for a trace
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
