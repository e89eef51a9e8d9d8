# Sourced: the Wine settings every test run shares. WINEPREFIX is set by the caller.
# A caller may ask for a trace. Wine's loader says on err+virtual alone when a new process
# could not map the shared user data page and so exits with status 1 before the program runs
# (about once in a thousand starts here): tests/matrix/presented.py then starts it again.
export WINEDEBUG=${WINEDEBUG:--all,err+virtual}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# wine64 hands a 32-bit program to 32-bit Wine itself; the wineserver is
# always the native 64-bit one, which makes the prefix's 32-bit programs WOW64.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# The Windows path of a Unix file: drive Z: is the Unix root in every prefix.
winpath() { echo "Z:$(readlink -f "$1" | tr / '\\')"; }

# Removes a prefix whose DLLs are links to Wine's own: drive_c, which holds the
# links, before the .update-timestamp that keeps wineboot from updating it.
# A wineboot that found a prefix without its stamp but with its links (a
# process of an interrupted run, started while rm ran) would write its stub
# DLLs through them, over Wine's own files.
wine_remove_prefix() {
  rm -rf "$1/drive_c"
  rm -rf "$1"
}

# A new prefix, made without prompts, with the settings of REG-FILE and the
# fonts Wine ships but does not install (Marlett, MS Sans Serif). It is a copy
# of one made once by wineboot (about 3 s against 20), for this build of Wine,
# whose own DLLs it links instead of copying them, and then once for each
# REG-FILE's settings; each copy is made beside its place and then renamed, so
# no process ever sees one half made. Leaves no wineserver running: settings
# such as the virtual desktop apply from the next start.
here_tests=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")")
WINE_TEMPLATE=$(dirname "$here_tests")/build/wineprefix-template
# Tests run side by side: the first to need a template makes it, holding a lock that the
# others wait on, and each reads it only once it is whole.
wine_template() {
  local wine_build
  wine_build=$("$WINE" --version)
  mkdir -p "$(dirname "$WINE_TEMPLATE")"
  (
    flock 9
    if [ "$(cat "$WINE_TEMPLATE/.wine-build" 2>/dev/null)" != "$wine_build" ]; then
      wine_remove_prefix "$WINE_TEMPLATE"
      WINEPREFIX=$WINE_TEMPLATE "$WINE" wineboot -i </dev/null >/dev/null 2>&1
      WINEPREFIX=$WINE_TEMPLATE "$WINESERVER" -w
      python3 "$here_tests/wine-link-builtins.py" "$WINE_TEMPLATE" >/dev/null
      echo "$wine_build" >"$WINE_TEMPLATE/.wine-build"
    fi
  ) 9>"$WINE_TEMPLATE.lock"
}
# The template with REG-FILE's settings, named by its text, kept in WINE_SETTINGS_TEMPLATE.
wine_settings_template() {
  wine_template
  WINE_SETTINGS_TEMPLATE=$WINE_TEMPLATE-$(sha1sum <"$1" | cut -c1-12)
  local template=$WINE_SETTINGS_TEMPLATE
  (
    flock 9
    if ! cmp -s "$WINE_TEMPLATE/.wine-build" "$template/.wine-build"; then
      wine_remove_prefix "$template"
      wine_remove_prefix "$template.new"
      cp -a "$WINE_TEMPLATE" "$template.new"
      WINEPREFIX=$template.new "$WINE" regedit /S "$(winpath "$1")" </dev/null >/dev/null 2>&1
      WINEPREFIX=$template.new "$WINESERVER" -k 2>/dev/null || true
      WINEPREFIX=$template.new "$WINESERVER" -w
      ln -sf /usr/share/wine/fonts/* "$template.new/drive_c/windows/Fonts/"
      mv -T "$template.new" "$template"
    fi
  ) 9>"$template.lock"
}
wine_new_prefix() {
  wine_settings_template "$1"
  wine_remove_prefix "$WINEPREFIX"
  wine_remove_prefix "$WINEPREFIX.new"
  mkdir -p "$(dirname "$WINEPREFIX")"
  cp -a "$WINE_SETTINGS_TEMPLATE" "$WINEPREFIX.new"
  mv -T "$WINEPREFIX.new" "$WINEPREFIX"
}
