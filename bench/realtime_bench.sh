#!/usr/bin/env bash
# Times the real-time update of the bench log (generated as for
# session_bench.sh) into an empty file database, and the report of all it
# stored, beside the plain read-only and analysis sessions on the same log
# (look-ups off). The database, its report and a copy of the product tree
# go under bench/out/realtime/, wiped at start.
#   bench/realtime_bench.sh [LINES] [RUNS]
#   VX_BASE_BUILD=DIR  also runs the bench of another build tree, one run of
#                      each program in turn for RUNS rounds (interleaved, for
#                      a shared machine; which goes first alternates), its
#                      files under realtime/base/.
#   NOBUILD=1          takes the build as it is (a source edited while a
#                      loop of rounds runs then changes nothing measured)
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
[ -n "${NOBUILD:-}" ] || vx_build >/dev/null
vx_start_runtime

work="$out/realtime"
rm -rf "$work"
mkdir -p "$work"
# A copy of the product, so the build tree's data folder stays clean.
cp -r "$VX_BUILD_DIR/Vexlane" "$work/tree"
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
# bench BUILD FOLDER RUNS: the bench program of a build, its files in FOLDER.
bench() {
  WINEPATH="$(win "$2/tree")" "$root/scripts/wine-run" "$1/bench-bin/realtime_bench.exe" \
    "$(win "$log")" "$(win "$2/tree")\\" "$(win "$2/db")" "$(win "$2/report")" "$3"
}
if [ -z "${VX_BASE_BUILD:-}" ]; then
  bench "$VX_BUILD_DIR" "$work" "$runs"
  exit
fi
mkdir -p "$work/base"
cp -rL "$VX_BASE_BUILD/Vexlane" "$work/base/tree"
# The order alternates by round, so neither build always runs first.
shown="^(plain|real-time|database|hits|bytes|visits|COUNTS|A RUN)"
side() {
  if [ "$1" = base ]; then
    echo "-- base ($VX_BASE_BUILD)"
    bench "$VX_BASE_BUILD" "$work/base" 1 | grep -E "$shown"
  else
    echo "-- this build"
    bench "$VX_BUILD_DIR" "$work" 1 | grep -E "$shown"
  fi
}
for ((r = 1; r <= runs; r++)); do
  echo "== round $r, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  if ((r % 2)); then side base; side this; else side this; side base; fi
done
