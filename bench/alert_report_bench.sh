#!/usr/bin/env bash
# One complete alert report (the event table, range "All of log") over a
# status log of ENTRIES entries spread over PROFILES profiles: the log is
# read through vx_logstat, the entries of one profile summarised, and the
# report written by vx_script. Printed: the seconds of each stage and the
# peak memory, for a ten-entry log first (the program's own share), then
# for ENTRIES and twice ENTRIES (the time should grow in line with them),
# and last for ENTRIES of a single profile, every one a row of the table.
#   bench/alert_report_bench.sh [ENTRIES] [PROFILES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
entries=${1:-100000}
profiles=${2:-1000}
out="$here/out/alert_report_bench"
rm -rf "$out"
mkdir -p "$out"

source "$root/scripts/env.sh"
vx_install
vx_build
vx_start_runtime
trap 'vx_stop_runtime' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }

echo "== load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors (other work on this machine shares them)"
for n in 10 "$entries" $((entries * 2)); do
  p=$profiles
  [ "$n" -lt "$p" ] && p=1
  echo "== $n entries, $p profiles"
  VX_PRODUCT=$(win "$VX_BUILD_DIR/Vexlane") WINEPATH=$(win "$VX_BUILD_DIR/Vexlane") \
    "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/alert_report_bench.exe" "$(win "$out/run$n")" "$n" "$p"
done
echo "== $entries entries, 1 profile"
VX_PRODUCT=$(win "$VX_BUILD_DIR/Vexlane") WINEPATH=$(win "$VX_BUILD_DIR/Vexlane") \
  "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/alert_report_bench.exe" "$(win "$out/one")" "$entries" 1
