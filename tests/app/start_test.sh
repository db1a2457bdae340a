#!/usr/bin/env bash
# The desktop program's command line without a screen: "--help" prints the usage and ends
# before any window (or display connection) is made.
# Usage: TESSARO_APP=path/to/tessaro start_test.sh
source "$(dirname "$0")/../test_common.sh"
app=${TESSARO_APP:?}

# No display at all: a window would make the program abort.
for args in "--help" "-h" "/nicht/da.001 --help"; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$app" $args >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [[ $rc == 0 ]] || fail "'tessaro $args' endete mit $rc: $(cat "$tmp/err")"
  [[ -s $tmp/err ]] && fail "'tessaro $args' schrieb auf stderr: $(cat "$tmp/err")"
  [[ $(head -1 "$tmp/out") == "Aufruf: tessaro [DATEI...]" ]] ||
    fail "'tessaro $args' beginnt nicht mit der Aufrufzeile: $(head -1 "$tmp/out")"
  grep -qxF "  -h, --help   diese Hilfe anzeigen" "$tmp/out" || fail "'tessaro $args': keine Option -h"
  grep -qxF "Ohne Fenster lesen und exportieren: tessaro-cli --help" "$tmp/out" ||
    fail "'tessaro $args': kein Hinweis auf tessaro-cli"
done

finish "Alle Prüfungen des Programmaufrufs bestanden."
