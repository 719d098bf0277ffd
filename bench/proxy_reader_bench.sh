#!/usr/bin/env bash
# Generates one-million-line proxy logs (fixed seed) of the formats 7, 3, 11
# and a mix of every format into bench/out/, and reports the proxy engine's
# record reader in lines per second under Wine, through Brokkan.dll's
# exports, beside the plain read-and-split loop on each file; then, in the
# same run, the web engine's reader on the combined bench log.
#   bench/proxy_reader_bench.sh [LINES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
out="$here/out"
source "$here/bench_log.sh"
bench_log "$lines"

proxy_logs=()
for format in 7 3 11 mixed; do
  p="$out/proxy_${format}_${lines}.log"
  if [ ! -s "$p" ]; then
    echo "generating $p ..."
    python3 "$here/gen_proxy_log.py" --format "$format" --lines "$lines" --out "$p.tmp"
    mv "$p.tmp" "$p"
  fi
  proxy_logs+=("$p")
done

source "$root/scripts/env.sh"
vx_install
vx_build
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
product=$(win "$VX_BUILD_DIR/Vexlane")
args=()
for p in "${proxy_logs[@]}"; do args+=("$(win "$p")"); done
echo
echo "Proxy engine (Brokkan.dll, ProxReadNextRecord):"
WINEPATH="$product" "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/proxy_reader_bench.exe" \
  "$product\\Brokkan.dll" "${args[@]}"
echo
echo "Web engine (Quillan.dll, ReadLogRecord) on the combined log:"
WINEPATH="$product" "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/reader_bench.exe" "$(win "$log")"
