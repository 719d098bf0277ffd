#!/usr/bin/env bash
# Times the real-time update of the bench log into the file database, a
# SQLite mirror and a PostgreSQL mirror (a throw-away cluster started here
# and stopped at the end), each with the report of everything stored, in one
# run. Work files go under bench/out/odbc/, wiped at start; the written
# reports of the three stores are compared at the end.
#   bench/odbc_bench.sh [LINES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
out="$here/out"
source "$here/bench_log.sh"
bench_log "$lines"

source "$root/scripts/env.sh"
vx_install
vx_build >/dev/null
vx_start_runtime

work="$out/odbc"
rm -rf "$work"
mkdir -p "$work"
cp -r "$VX_BUILD_DIR/Vexlane" "$work/tree"
pg="$root/engine/tests/support/pg_cluster.sh"
trap 'sh "$pg" stop "$work/pg"; vx_stop_runtime' EXIT
sh "$pg" start "$work/pg"
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
WINEPATH="$(win "$work/tree")" "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/odbc_bench.exe" \
  "$(win "$log")" "$(win "$work/tree")\\" "$(win "$work")" "DRIVER=SQLite3;Database=$work/mirror.db;" \
  "$(cat "$work/pg/connect.txt")"
# The pages differ only where they say when they were made.
for store in sqlite postgresql; do
  if diff -rq -I 'Created\|created\|[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "$work/report_files" "$work/report_$store" >/dev/null; then
    echo "report pages of $store: same as the file database"
  else
    echo "report pages of $store: DIFFER from the file database (diff -r $work/report_files $work/report_$store)"
  fi
done
