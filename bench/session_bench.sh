#!/usr/bin/env bash
# Generates a one-million-line combined log (fixed seed) into bench/out/ and
# reports a whole report session's lines per second under Wine (look-ups
# off), beside the log-source reader alone on the same file.
#   bench/session_bench.sh [LINES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
out="$here/out"
source "$here/bench_log.sh"
bench_log "$lines"

source "$root/scripts/env.sh"
vx_install
vx_build
exe="$VX_BUILD_DIR/bench-bin/session_bench.exe"
winlog="Z:$(echo "$log" | tr / '\\')"
mkdir -p "$out/session_data"
windata="Z:$(echo "$out/session_data/" | tr / '\\')"
# The engine DLL sits in the product folder.
WINEPATH="Z:$(echo "$VX_BUILD_DIR/Vexlane" | tr / '\\')" "$root/scripts/wine-run" "$exe" "$winlog" "$windata"
