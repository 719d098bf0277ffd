#!/usr/bin/env bash
# One poll of a Log File monitor over LINES new lines of the bench's
# combined log (appended to a watched file), with a field filter that
# matches about 0.1% of them (the size field ending in "999"), beside awk
# applying the same field test to the same file in the same run.
#   bench/logfile_bench.sh [LINES] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
rounds=${2:-3}
out="$here/out/logfile_bench"
mkdir -p "$out"

source "$root/scripts/env.sh"
source "$here/bench_log.sh"
vx_install
vx_build
vx_start_runtime
trap vx_stop_runtime EXIT
bench_log "$lines"

win() { echo "Z:$(echo "$1" | tr / '\\')"; }
# Our splitter keeps a quoted request as one field, so the size is field 8;
# awk splits at every blank, where it is $10.
for round in $(seq "$rounds"); do
  rm -rf "$out/base"
  mkdir -p "$out/base"
  WINEPATH=$(win "$VX_BUILD_DIR/Vexlane") "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/logfile_bench.exe" \
    "$(win "$out/base")" "$(win "$log")" "$(win "$VX_BUILD_DIR/Vexlane/vx_logstat.dll")" 8 999
  start=$(date +%s.%N)
  matches=$(awk '$10 ~ /999$/ { n++ } END { print n + 0 }' "$log")
  end=$(date +%s.%N)
  awk -v n="$lines" -v s="$start" -v e="$end" -v m="$matches" \
    'BEGIN { printf "awk:          %d lines in %.3f s = %.0f lines/s, %d matches\n", n, e - s, n / (e - s), m }'
done
