#!/usr/bin/env bash
# Times RIR_DoSummary against the analysis of the one-million-line bench log
# (generated as for reader_bench.sh); the report goes to bench/out/report.
#   bench/summary_bench.sh [LINES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
out="$here/out"
source "$here/bench_log.sh"
bench_log "$lines"
source "$root/scripts/env.sh"
vx_build >/dev/null
vx_start_runtime
export WINEPATH=$(winepath -w "$VX_BUILD_DIR/Vexlane")
"$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/summary_bench.exe" "$(winepath -w "$log")" "$(winepath -w "$out/report")" "$(winepath -w "$VX_BUILD_DIR/Vexlane")\\"
