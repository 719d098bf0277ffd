#!/usr/bin/env bash
# Pictures of the main panel with the recorder module's profiles at
# 800x600 and 1280x1024, each on a display of that size, into
# build/screenshots/main_panel_<size>.png. Run by hand after a build; the
# pictures are for a person to look at.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/env.sh"
vx_start_runtime
out="$VX_BUILD_DIR/screenshots"
mkdir -p "$out"
for size in 800x600 1280x1024; do
  d=150
  while [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ]; do d=$((d + 1)); done
  Xvfb ":$d" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$d" ] && break; sleep 0.1; done
  # Wine keeps the screen's size per prefix: each size has its own.
  export WINEPREFIX="$VX_BUILD_DIR/wineprefix-$size"
  [ -f "$WINEPREFIX/system.reg" ] || { DISPLAY=":$d" wineboot -i >/dev/null 2>&1 || true; WINEPREFIX="$WINEPREFIX" wineserver -w; }
  tmp=$(mktemp -d)
  cp -r "$VX_BUILD_DIR/Vexlane/." "$tmp/"
  cp "$VX_BUILD_DIR/test-bin/vxm_testrec.dll" "$tmp/"
  printf 'www.example.com\r\nIntranet server\r\nShop front\r\nStatistics mirror\r\n' > "$tmp/vxm_testrec.dll.profiles"
  printf 'Shop front 5400\r\n' > "$tmp/vxm_testrec.dll.events"
  DISPLAY=":$d" "$root/scripts/wine-run" "$tmp/VEXLANE.exe" &
  program=$!
  # The panel is up when its window is mapped; then give it a moment to draw.
  for _ in $(seq 300); do
    DISPLAY=":$d" xwininfo -root -tree 2>/dev/null | grep -q '"Vexlanes [0-9]' && break
    sleep 0.2
  done
  sleep 3
  /usr/bin/import -display ":$d" -window root "$out/main_panel_$size.png"
  echo "$out/main_panel_$size.png"
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
done
