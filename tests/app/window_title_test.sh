#!/usr/bin/env bash
# Under a real X server with a window manager, the main window's X name is exactly
# "Tessaro – <supplier>": the toolkit must not append the program's name a second time.
# Usage: window_title_test.sh TESSARO SOURCE_DIR
set -euo pipefail
app=$1
src=$2
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "$tool fehlt: übersprungen"; exit 77; }
done
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display number of our own; -displayfd tells which one the server took.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x900x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 -u "$fd" display || { echo "Xvfb startet nicht"; cat "$tmp/xvfb.log"; exit 1; }
export DISPLAY=:$display
openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
sleep 1
TESSARO_CONFIG_DIR=$tmp/config QT_QPA_PLATFORM=xcb "$app" "$src/examples/dn5/DATANORM.001" \
  >"$tmp/app.log" 2>&1 &
pids+=($!)

expected="Tessaro – Kelmora Installationsbedarf GmbH & Co. KG"
for _ in $(seq 1 100); do
  for id in $(xdotool search --onlyvisible --name "^Tessaro" 2>/dev/null); do
    name=$(xprop -id "$id" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
    if [[ $name == "$expected" ]]; then
      echo "Fenstername: $name"
      exit 0
    fi
    last=$name
  done
  sleep 0.2
done
echo "Fenstername nach dem Laden: \"${last:-}\", erwartet: \"$expected\""
cat "$tmp/app.log"
exit 1
