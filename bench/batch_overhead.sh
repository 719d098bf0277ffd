#!/usr/bin/env bash
# What the program costs around a report: the one-million-line bench log's
# report (every chapter of the standard template, look-ups off) run by
# VEXLANE.exe from a batch file, against the same report through the
# engine's exports alone (bench/batch_engine.cpp). Both are timed from the
# start of their process to its end, in interleaved rounds; the best and the
# median of each are compared, by wall and by processor time.
#   bench/batch_overhead.sh [LINES] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
rounds=${2:-5}
out="$here/out"
source "$here/bench_log.sh"
bench_log "$lines"

source "$root/scripts/env.sh"
vx_install
vx_build product_tree vxdemo_profile batch_engine
vx_start_runtime

# The display of our runs has no window manager: Wine then waits two seconds
# for each window it hides to be withdrawn (the splash, the progress dialog,
# the panel), which a desktop never does. Both runs use a copy of the prefix
# whose windows Wine does not hand to a window manager; VX_MANAGED=1 keeps the
# shared prefix and its waits.
if [ "${VX_MANAGED:-0}" != 1 ]; then
  shared_prefix=$WINEPREFIX
  bench_prefix="$out/batch_prefix"
  rm -rf "$bench_prefix"
  cp -a "$WINEPREFIX" "$bench_prefix"
  export WINEPREFIX="$bench_prefix"
  wineserver -p >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  trap 'wineserver -k >/dev/null 2>&1 || true; WINEPREFIX=$shared_prefix vx_stop_runtime' EXIT
fi

win() { echo "Z:$(echo "$1" | tr / '\\')"; }
tree="$out/batch_tree"
reports="$out/batch_reports"
rm -rf "$tree" "$reports"
cp -r "$VX_BUILD_DIR/Vexlane" "$tree"
mkdir -p "$reports/program" "$reports/engine"
WINEPATH="$(win "$tree")" wine "$VX_BUILD_DIR/tools-bin/vxdemo_profile.exe" "$(win "$log")" "bench site" \
  "bench report" "$(win "$reports/program/site.htm")" >/dev/null
batch="$tree/bench.batch"
printf '/r "bench site" "bench report"\r\n' >"$batch"

# Wall seconds and processor seconds (user + system) of each run; the
# machine may be shared, so the best and the median of the rounds are
# printed, and processor time, which other work disturbs less.
times="$out/batch_times.txt"
timed() { # KIND COMMAND...: appends "KIND WALL CPU" to $times
  local kind=$1 stats="$out/batch_time.txt"
  shift
  /usr/bin/time -f "%e %U %S" -o "$stats" "$@" >/dev/null
  read -r wall user system <"$stats"
  echo "$kind $wall $(echo "$user + $system" | bc -l)" >>"$times"
}
: >"$times"
for round in $(seq "$rounds"); do
  rm -f "$reports/engine/"* "$reports/program/"*
  WINEPATH="$(win "$tree")" timed engine wine "$VX_BUILD_DIR/bench-bin/batch_engine.exe" "$(win "$log")" \
    "$(win "$reports/engine/site.htm")"
  (cd "$tree" && timed program wine "$tree/VEXLANE.exe" /batch "$(win "$batch")")
  [ -s "$reports/engine/site.htm" ] || { echo "the engine wrote no report"; exit 1; }
  [ -s "$reports/program/site.htm" ] || { echo "VEXLANE.exe wrote no report"; cat "$tree/SCHEDULE.LOG"; exit 1; }
  tail -2 "$times" | awk -v r="$round" '{w[$1]=$2; c[$1]=$3}
    END {printf "round %d: engine alone %6.2f s (%6.2f cpu-s), VEXLANE.exe /batch %6.2f s (%6.2f cpu-s)\n",
         r, w["engine"], c["engine"], w["program"], c["program"]}'
done
python3 - "$lines" "$times" <<'PY'
import statistics, sys
lines = int(sys.argv[1])
runs = {"engine": [], "program": []}
for row in open(sys.argv[2]):
    kind, wall, cpu = row.split()
    runs[kind].append((float(wall), float(cpu)))
print()
for label, pick in (("best", min), ("median", statistics.median)):
    e = {k: pick(r[k] for r in runs["engine"]) for k in (0, 1)}
    p = {k: pick(r[k] for r in runs["program"]) for k in (0, 1)}
    print(f"{label:<7} engine alone {e[0]:6.2f} s {lines / e[0]:8.0f} lines/s {e[1]:6.2f} cpu-s | "
          f"VEXLANE.exe /batch {p[0]:6.2f} s {lines / p[0]:8.0f} lines/s {p[1]:6.2f} cpu-s | "
          f"overhead {(p[0] / e[0] - 1) * 100:+5.1f} % wall, {(p[1] / e[1] - 1) * 100:+5.1f} % cpu")
PY
