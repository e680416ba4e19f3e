# Sourced: keep_wine_to DIR exports what keeps Wine to the prefix in DIR, as
# tests/harness/wine-prefix makes it: Wine's home and the XDG folders in
# DIR/home, no debugging output, no Mono or Gecko, and the menu builder,
# which would add menu entries and icons to the desktop, off.
keep_wine_to() {
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export HOME=$1/home XDG_CONFIG_HOME=$1/home/.config XDG_DATA_HOME=$1/home/.local/share \
        XDG_CACHE_HOME=$1/home/.cache
}
