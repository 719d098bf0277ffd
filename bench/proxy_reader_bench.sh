#!/usr/bin/env bash
# Generates one-million-line proxy logs (fixed seed) of the formats 7, 3, 11
# and a mix of every format into bench/out/, and reports the proxy engine's
# record reader in lines per second under Wine, through Brokkan.dll's
# exports, beside the plain read-and-split loop on each file; then, in the
# same run, the web engine's reader on the combined bench log.
#   bench/proxy_reader_bench.sh [LINES]
#   NOBUILD=1  takes the build as it is
#   ROUNDS=N   runs the proxy reader N times (default 1)
#   FORMATS="7 3"  only these of the proxy logs (default 7 3 11 mixed)
#   VX_BASE_BUILD=DIR  also runs the proxy reader of another build tree (its
#              Vexlane/ and bench-bin/), interleaved, in this build's Wine
#              prefix; the medians of both close the run
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
out="$here/out"
source "$here/bench_log.sh"
bench_log "$lines"

proxy_logs=()
for format in ${FORMATS:-7 3 11 mixed}; do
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
[ -n "${NOBUILD:-}" ] || vx_build
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
product=$(win "$VX_BUILD_DIR/Vexlane")
args=()
for p in "${proxy_logs[@]}"; do args+=("$(win "$p")"); done
builds=("$VX_BUILD_DIR")
[ -n "${VX_BASE_BUILD:-}" ] && builds=("$VX_BASE_BUILD" "$VX_BUILD_DIR")
rounds=${ROUNDS:-1}
runs="$out/proxy_reader_runs.txt"
: >"$runs"
for round in $(seq "$rounds"); do
  for build in "${builds[@]}"; do
    echo
    echo "Proxy engine (Brokkan.dll, ProxReadNextRecord) of $build, round $round:"
    dir=$(win "$build/Vexlane")
    echo "build $build" >>"$runs"
    WINEPATH="$dir" "$root/scripts/wine-run" "$build/bench-bin/proxy_reader_bench.exe" \
      "$dir\\Brokkan.dll" "${args[@]}" | tee -a "$runs"
  done
done
if [ "${#builds[@]}" -gt 1 ] || [ "$rounds" -gt 1 ]; then
  echo
  echo "Medians over $rounds round(s): reader lines/s, and its share of the loop's rate"
  python3 - "$runs" <<'PY'
import collections, statistics, sys
rate = collections.defaultdict(list)
share = collections.defaultdict(list)
build = path = None
for line in open(sys.argv[1]):
    if line.startswith("build "):
        build = line[6:].strip()
    elif not line.startswith(" "):
        path = line.strip().split("\\")[-1]
    elif "ProxReadNextRecord" in line:
        rate[build, path].append(float(line.split()[-2]))
    elif "of the loop's rate" in line:
        share[build, path].append(float(line.split(";")[1].split()[0]))
for key in sorted(rate, key=lambda k: (k[1], k[0])):
    print(f"  {key[1]:<28} {statistics.median(rate[key]):>10.0f} lines/s  {statistics.median(share[key]):.2f}  {key[0]}")
PY
fi
echo
echo "Web engine (Quillan.dll, ReadLogRecord) on the combined log:"
WINEPATH="$product" "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/reader_bench.exe" "$(win "$log")"
