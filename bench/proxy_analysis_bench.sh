#!/usr/bin/env bash
# Times a full proxy analysis (all 34 sections, look-ups off) through
# Brokkan.dll's exports, pumped as the proxy module pumps it, over a squid
# native log from the generator (30 days, fixed seed) and over the same
# traffic from 200,000 clients on 100,000 sites; beside it, on the same
# files in the same run, SARG, Calamaris and LightSquid's parser (installed
# from Debian when missing; a peer that cannot run says why), and the web
# engine's full analysis of the combined bench log of as many lines. Each
# program runs under /usr/bin/time: wall-clock lines/s, processor seconds
# (user + system) and peak resident memory of the whole process (Wine's
# own included for the engines). The peers' times include their reports.
# Then proxy_dump prints every table of a session over the 100,000-line
# squid log and a mixed-format one, twice each, into bench/out/ and says
# whether the two runs agree.
#   bench/proxy_analysis_bench.sh [LINES]
#   NOBUILD=1  takes the build as it is
#   PEER_LIMIT=S  stops a peer after S seconds (default 600)
#   NODUMP=1   leaves out the dumps
#   ROUNDS=N   runs the proxy engine (and the base build's) N times on each
#     log, the logs and builds taking turns, with the per-line ratio of the
#     two logs for each round; the peers and the web engine run once
#   VX_BASE_BUILD=DIR  also runs the proxy engine of another build tree
#     (its product folder and bench program) right after this one's, on
#     each log
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
limit=${PEER_LIMIT:-600}
rounds=${ROUNDS:-1}
out="$here/out"
mkdir -p "$out"

source "$here/proxy_peers.sh"
proxy_log 7 "$lines"
squid=$plog
many_clients_log "$squid"
source "$here/bench_log.sh"
bench_log "$lines"

source "$root/scripts/env.sh"
vx_install
install_proxy_peers
[ -n "${NOBUILD:-}" ] || vx_build

source "$here/proxy_bench_tree.sh"
tree="$out/proxy_tree"
proxy_bench_tree "$tree"
if [ -n "${VX_BASE_BUILD:-}" ]; then
  base_tree="$out/proxy_tree_base"
  VX_BUILD_DIR="$VX_BASE_BUILD" proxy_bench_tree "$base_tree"
fi

win() { echo "Z:$(echo "$1" | tr / '\\')"; }
vx_start_runtime

proxy_engine() {
  WINEPATH="$(win "$tree")" VX_CPUTIME=1 run "Vexlane" "$1" wine "$VX_BUILD_DIR/bench-bin/proxy_analysis_bench.exe" \
    "$(win "$tree")" "$(win "$1")"
}
proxy_engine_base() {
  WINEPATH="$(win "$base_tree")" VX_CPUTIME=1 run "Vexlane base" "$1" wine "$VX_BASE_BUILD/bench-bin/proxy_analysis_bench.exe" \
    "$(win "$base_tree")" "$(win "$1")"
}
web_engine() {
  WINEPATH="$(win "$tree")" VX_CPUTIME=1 run "Vexlane web" "$1" wine "$VX_BUILD_DIR/bench-bin/analysis_bench.exe" \
    "$(win "$tree/vxm_log/datfiles")\\" "$(win "$tree/vxm_log/template/template.var")" "$(win "$1")"
}
# Processor seconds of the last program run (user + system).
last_cpu() { awk '{ print $2 + $3 }' "$out/time.txt" | tail -1; }
# The two logs take turns within each round, so that the machine's slow
# spells fall on both: the per-line ratio of the many-clients log to the
# squid log (same line count) is printed for each build.
for ((r = 1; r <= rounds; r++)); do
  echo
  echo "-- round $r"
  declare -A cpu=()
  for f in "$squid" "$many"; do
    echo "== $(basename "$f") ($(wc -c <"$f") bytes)"
    load
    proxy_engine "$f"
    cpu["this $f"]=$(last_cpu)
    [ -z "${VX_BASE_BUILD:-}" ] && continue
    proxy_engine_base "$f"
    cpu["base $f"]=$(last_cpu)
  done
  for b in this base; do
    [ -n "${cpu["$b $squid"]:-}" ] && [ -n "${cpu["$b $many"]:-}" ] || continue
    awk -v b="$b" -v a="${cpu["$b $squid"]}" -v m="${cpu["$b $many"]}" \
      'BEGIN { if (a > 0) printf "200,000 clients / squid log, processor time per line (%s): %.3f\n", b, m / a }'
  done
  unset cpu
done
for f in "$squid" "$many"; do
  echo
  echo "== $(basename "$f"), the peers"
  sarg_run "$f"
  calamaris_run "$f"
  lightsquid_run "$f"
done
echo
echo "== $(basename "$log"), the web engine"
load
web_engine "$log"

[ -n "${NODUMP:-}" ] && exit 0
echo
echo "== every table of a session (proxy_dump)"
proxy_log 7 100000
dump_logs=("$plog")
proxy_log mixed 100000
dump_logs+=("$plog")
for f in "${dump_logs[@]}"; do
  d="$out/$(basename "$f" .log).dump"
  for r in 1 2; do
    WINEPATH="$(win "$tree")" wine "$VX_BUILD_DIR/bench-bin/proxy_dump.exe" "$(win "$tree")" "$(win "$f")" \
      "$(win "$d.$r")" 2>"$out/dump.err" || { echo "proxy_dump failed: $(tail -c 300 "$out/dump.err")"; break; }
  done
  [ -s "$d.2" ] || continue
  if cmp -s "$d.1" "$d.2"; then same="two runs identical"; else same="two runs DIFFER"; fi
  mv "$d.1" "$d" && rm -f "$d.2"
  echo "$(basename "$f"): $d, $(wc -c <"$d") bytes, $(wc -l <"$d") lines, sha256 $(sha256sum "$d" | cut -c1-16), $same"
done
