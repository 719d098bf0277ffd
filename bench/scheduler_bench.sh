#!/usr/bin/env bash
# Times the scheduler's steps with 10,000 events (or EVENTS) under Wine.
#   bench/scheduler_bench.sh [EVENTS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$root/scripts/env.sh"
vx_build >/dev/null
vx_start_runtime
export WINEPATH=$(winepath -w "$VX_BUILD_DIR/Vexlane")
"$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/scheduler_bench.exe" "${1:-10000}"
