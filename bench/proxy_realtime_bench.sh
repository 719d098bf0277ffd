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
#   NOBUILD=1  takes the build as it is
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
tree="$out/proxy_realtime_tree"
proxy_bench_tree "$tree"
mkdir -p "$tree/vxm_prox/datfiles"
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
vx_start_runtime
pg="$root/engine/tests/support/pg_cluster.sh"
trap 'sh "$pg" stop "$out/proxy_realtime_pg"' EXIT
sh "$pg" start "$out/proxy_realtime_pg"
rm -f "$out/proxy_realtime.sqlite"
# The reports are written into the current folder.
cd "$out"
echo "== $(basename "$squid") ($(wc -l <"$squid") lines), machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
WINEPATH="$(win "$tree")" /usr/bin/time -f "process: %e s wall, %U+%S cpu-s, %M KB peak" \
  wine "$VX_BUILD_DIR/bench-bin/proxy_realtime_bench.exe" "$(win "$tree")" "$(win "$squid")" \
  "$(win "$tree/vxm_prox/datfiles/growing.log")" "DRIVER=SQLite3;Database=$out/proxy_realtime.sqlite;" \
  "$(cat "$out/proxy_realtime_pg/connect.txt")" 2>&1 | grep -v "^[0-9a-f]*:fixme:"
