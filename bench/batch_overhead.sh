#!/usr/bin/env bash
# What the program costs around a report: the one-million-line bench log's
# report (every chapter of the standard template, look-ups off) run by
# VEXLANE.exe from a batch file, against the same report through the
# engine's exports alone (bench/batch_engine.cpp). Both are timed from the
# start of their process to its end, in interleaved rounds; the best of each
# is compared.
#   bench/batch_overhead.sh [LINES] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
rounds=${2:-3}
out="$here/out"
source "$here/bench_log.sh"
bench_log "$lines"

source "$root/scripts/env.sh"
vx_install
vx_build product_tree vxdemo_profile batch_engine
vx_start_runtime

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

now() { date +%s.%N; }
best_program=""
best_engine=""
for round in $(seq "$rounds"); do
  rm -f "$reports/engine/"* "$reports/program/"*
  t0=$(now)
  WINEPATH="$(win "$tree")" wine "$VX_BUILD_DIR/bench-bin/batch_engine.exe" "$(win "$log")" \
    "$(win "$reports/engine/site.htm")" >/dev/null
  t1=$(now)
  (cd "$tree" && wine "$tree/VEXLANE.exe" /batch "$(win "$batch")")
  t2=$(now)
  [ -s "$reports/engine/site.htm" ] || { echo "the engine wrote no report"; exit 1; }
  [ -s "$reports/program/site.htm" ] || { echo "VEXLANE.exe wrote no report"; cat "$tree/SCHEDULE.LOG"; exit 1; }
  engine=$(echo "$t1 - $t0" | bc -l)
  program=$(echo "$t2 - $t1" | bc -l)
  printf 'round %d: engine alone %7.2f s, VEXLANE.exe /batch %7.2f s\n' "$round" "$engine" "$program"
  if [ -z "$best_engine" ] || [ "$(echo "$engine < $best_engine" | bc -l)" = 1 ]; then best_engine=$engine; fi
  if [ -z "$best_program" ] || [ "$(echo "$program < $best_program" | bc -l)" = 1 ]; then best_program=$program; fi
done
overhead=$(echo "($best_program / $best_engine - 1) * 100" | bc -l)
printf '\n%-30s %8.2f s  %10.0f lines/s\n' "engine alone (best)" "$best_engine" "$(echo "$lines / $best_engine" | bc -l)"
printf '%-30s %8.2f s  %10.0f lines/s\n' "VEXLANE.exe /batch (best)" "$best_program" \
  "$(echo "$lines / $best_program" | bc -l)"
printf '%-30s %+7.1f %%\n' "program overhead" "$overhead"
