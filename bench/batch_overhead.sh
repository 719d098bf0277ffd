#!/usr/bin/env bash
# What the program costs around a report: the one-million-line bench log's
# report (every chapter of the standard template, look-ups off) run by
# VEXLANE.exe from a batch file, against the same report through the
# engine's exports alone (bench/batch_engine.cpp). Both are timed from the
# start of their process to its end, in interleaved rounds; the best and the
# median of each are compared, by wall and by processor time.
#   bench/batch_overhead.sh [LINES] [ROUNDS]
#   VX_BASE_BUILD=DIR  also runs that build tree's two programs in every
#                      round, after this build's, and compares them the same
#                      way (its files under batch_base_*).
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

# The display of our runs has no window manager, and the runtime's prefix has
# Wine hide windows at once instead of waiting two seconds for a window
# manager that never comes. VX_MANAGED=1 runs in a copy of the prefix that
# waits, as Wine does by default.
if [ "${VX_MANAGED:-0}" = 1 ]; then
  shared_prefix=$WINEPREFIX
  bench_prefix="$out/batch_prefix"
  rm -rf "$bench_prefix"
  cp -a "$WINEPREFIX" "$bench_prefix"
  export WINEPREFIX="$bench_prefix"
  wineserver -p >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d Y /f >/dev/null 2>&1
  trap 'wineserver -k >/dev/null 2>&1 || true; WINEPREFIX=$shared_prefix vx_stop_runtime' EXIT
fi

win() { echo "Z:$(echo "$1" | tr / '\\')"; }
# A product tree of BUILD with the bench profile and its batch file.
#   set_up BUILD TREE REPORTS
set_up() {
  rm -rf "$2" "$3"
  cp -rL "$1/Vexlane" "$2"
  mkdir -p "$3/program" "$3/engine"
  WINEPATH="$(win "$2")" wine "$1/tools-bin/vxdemo_profile.exe" "$(win "$log")" "bench site" \
    "bench report" "$(win "$3/program/site.htm")" >/dev/null
  printf '/r "bench site" "bench report"\r\n' >"$2/bench.batch"
}
builds=(this)
set_up "$VX_BUILD_DIR" "$out/batch_tree" "$out/batch_reports"
if [ -n "${VX_BASE_BUILD:-}" ]; then
  builds+=(base)
  set_up "$VX_BASE_BUILD" "$out/batch_base_tree" "$out/batch_base_reports"
fi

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
# One run of each program of a build: BUILD NAME TREE REPORTS
round_of() {
  local build=$1 name=$2 tree=$3 reports=$4
  rm -f "$reports/engine/"* "$reports/program/"*
  WINEPATH="$(win "$tree")" timed "$name-engine" wine "$build/bench-bin/batch_engine.exe" "$(win "$log")" \
    "$(win "$reports/engine/site.htm")"
  (cd "$tree" && timed "$name-program" wine "$tree/VEXLANE.exe" /batch "$(win "$tree/bench.batch")")
  [ -s "$reports/engine/site.htm" ] || { echo "the engine of $build wrote no report"; exit 1; }
  [ -s "$reports/program/site.htm" ] || { echo "VEXLANE.exe of $build wrote no report"; cat "$tree/SCHEDULE.LOG"; exit 1; }
  tail -2 "$times" | awk -v r="$round" -v n="$name" '{w[$1]=$2; c[$1]=$3}
    END {printf "round %d%s: engine alone %6.2f s (%6.2f cpu-s), VEXLANE.exe /batch %6.2f s (%6.2f cpu-s)\n",
         r, n == "this" ? "" : " (" n ")", w[n "-engine"], c[n "-engine"], w[n "-program"], c[n "-program"]}'
}
: >"$times"
for round in $(seq "$rounds"); do
  round_of "$VX_BUILD_DIR" this "$out/batch_tree" "$out/batch_reports"
  [ -z "${VX_BASE_BUILD:-}" ] || round_of "$VX_BASE_BUILD" base "$out/batch_base_tree" "$out/batch_base_reports"
done
python3 - "$lines" "$times" "${builds[@]}" <<'PY'
import statistics, sys
lines = int(sys.argv[1])
runs = {}
for row in open(sys.argv[2]):
    kind, wall, cpu = row.split()
    runs.setdefault(kind, []).append((float(wall), float(cpu)))
for build in sys.argv[3:]:
    print()
    if len(sys.argv) > 4:
        print(f"{build} build:")
    for label, pick in (("best", min), ("median", statistics.median)):
        e = {k: pick(r[k] for r in runs[build + "-engine"]) for k in (0, 1)}
        p = {k: pick(r[k] for r in runs[build + "-program"]) for k in (0, 1)}
        print(f"{label:<7} engine alone {e[0]:6.2f} s {lines / e[0]:8.0f} lines/s {e[1]:6.2f} cpu-s | "
              f"VEXLANE.exe /batch {p[0]:6.2f} s {lines / p[0]:8.0f} lines/s {p[1]:6.2f} cpu-s | "
              f"overhead {(p[0] / e[0] - 1) * 100:+5.1f} % wall, {(p[1] / e[1] - 1) * 100:+5.1f} % cpu")
PY
