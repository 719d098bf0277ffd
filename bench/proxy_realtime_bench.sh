#!/usr/bin/env bash
# Times the proxy real-time database: the squid native bench log (30 days,
# fixed seed) fed into a growing log one day at a time, with real-time
# passes after each step until nothing is new, beside one plain analysis of
# the whole log; then the database report of the whole range beside the
# plain report. The days go into a file database and, in the same run,
# into the ODBC tables of a SQLite file and of a throw-away PostgreSQL
# cluster. Main-thread processor seconds, all in one process under Wine,
# with the process's wall time and peak memory from /usr/bin/time.
#   bench/proxy_realtime_bench.sh [LINES]
#   NOBUILD=1          takes the build as it is
#   VX_BASE_BUILD=DIR  also times another build's Brokkan.dll (its product
#                      tree, this bench program), rounds taking turns
#   ROUNDS=N           rounds (1)
#   NO_ODBC=1          the file database only
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
out="$here/out"
mkdir -p "$out"
squid="$out/proxy_7_${lines}.log"
if [ ! -s "$squid" ]; then
  echo "generating $squid ..."
  python3 "$here/gen_proxy_log.py" --format 7 --lines "$lines" --days 30 --out "$squid.tmp" 2>/dev/null
  mv "$squid.tmp" "$squid"
fi
source "$root/scripts/env.sh"
vx_install
[ -n "${NOBUILD:-}" ] || vx_build
source "$here/proxy_bench_tree.sh"
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
# tree NAME BUILD: the product tree of a build to run in.
tree() {
  local t="$out/proxy_realtime_$1"
  VX_BUILD_DIR=$2 proxy_bench_tree "$t"
  mkdir -p "$t/vxm_prox/datfiles"
}
tree tree "$VX_BUILD_DIR"
[ -z "${VX_BASE_BUILD:-}" ] || tree base "$VX_BASE_BUILD"
vx_start_runtime
pg="$root/engine/tests/support/pg_cluster.sh"
[ -n "${NO_ODBC:-}" ] || trap 'sh "$pg" stop "$out/proxy_realtime_pg"' EXIT
# The reports are written into the current folder.
cd "$out"
# run NAME: one run in the tree NAME.
run() {
  local t="$out/proxy_realtime_$1" sqlite="" postgres=""
  rm -rf "$t/vxm_prox/datfiles" && mkdir -p "$t/vxm_prox/datfiles"
  if [ -z "${NO_ODBC:-}" ]; then
    rm -f "$out/proxy_realtime.sqlite"
    sqlite="DRIVER=SQLite3;Database=$out/proxy_realtime.sqlite;"
    # Each run starts with no tables: a new cluster.
    sh "$pg" start "$out/proxy_realtime_pg"
    postgres=$(cat "$out/proxy_realtime_pg/connect.txt")
  fi
  WINEPATH="$(win "$t")" /usr/bin/time -f "process: %e s wall, %U+%S cpu-s, %M KB peak" \
    wine "$VX_BUILD_DIR/bench-bin/proxy_realtime_bench.exe" "$(win "$t")" "$(win "$squid")" \
    "$(win "$t/vxm_prox/datfiles/growing.log")" "$sqlite" "$postgres" 2>&1 | grep -v "^[0-9a-f]*:fixme:"
}
echo "== $(basename "$squid") ($(wc -l <"$squid") lines), machine: $(nproc) processors"
for ((r = 1; r <= ${ROUNDS:-1}; r++)); do
  if [ -n "${VX_BASE_BUILD:-}" ]; then
    echo "-- round $r, base ($VX_BASE_BUILD), load $(cut -d' ' -f1-3 /proc/loadavg)"
    run base
  fi
  echo "-- round $r, this build, load $(cut -d' ' -f1-3 /proc/loadavg)"
  run tree
done
