#!/usr/bin/env bash
# Times the real-time update of the bench log (generated as for
# session_bench.sh) into an empty file database, and the report of all it
# stored, beside the plain read-only and analysis sessions on the same log
# (look-ups off). The database, its report and a copy of the product tree
# go under bench/out/realtime/, wiped at start.
#   bench/realtime_bench.sh [LINES] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
runs=${2:-1}
out="$here/out"
source "$here/bench_log.sh"
bench_log "$lines"

source "$root/scripts/env.sh"
vx_install
vx_build >/dev/null
vx_start_runtime

work="$out/realtime"
rm -rf "$work"
mkdir -p "$work"
# A copy of the product, so the build tree's data folder stays clean.
cp -r "$VX_BUILD_DIR/Vexlane" "$work/tree"
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
WINEPATH="$(win "$work/tree")" "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/realtime_bench.exe" \
  "$(win "$log")" "$(win "$work/tree")\\" "$(win "$work/db")" "$(win "$work/report")" "$runs"
