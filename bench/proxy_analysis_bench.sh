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
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
limit=${PEER_LIMIT:-600}
out="$here/out"
mkdir -p "$out"

# proxy_log FORMAT LINES: the generator's log, made once; sets $plog.
proxy_log() {
  plog="$out/proxy_${1}_${2}.log"
  if [ ! -s "$plog" ]; then
    echo "generating $plog ..."
    python3 "$here/gen_proxy_log.py" --format "$1" --lines "$2" --days 30 --out "$plog.tmp" 2>/dev/null
    mv "$plog.tmp" "$plog"
  fi
}
proxy_log 7 "$lines"
squid=$plog
# The same lines, each from one of 200,000 clients to one of 100,000 sites
# (the path and everything else kept).
many="$out/proxy_7_clients200k_${lines}.log"
if [ ! -s "$many" ]; then
  python3 - "$squid" "$many.tmp" <<'PY'
import sys
with open(sys.argv[1]) as src, open(sys.argv[2], "w") as dst:
    for n, line in enumerate(src, 1):
        f = line.split()
        f[2] = f"10.{n % 200000 // 65536}.{n % 65536 // 256}.{n % 256}"
        scheme, sep, rest = f[6].partition("://")
        if sep:
            f[6] = f"{scheme}://s{n * 7919 % 100000}.example" + rest[len(rest.split("/", 1)[0]):]
        dst.write(" ".join(f) + "\n")
PY
  mv "$many.tmp" "$many"
fi
source "$here/bench_log.sh"
bench_log "$lines"

source "$root/scripts/env.sh"
vx_install
# The peers and the timer, when missing.
for p in sarg calamaris lightsquid time; do
  dpkg -s "$p" >/dev/null 2>&1 ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null 2>&1 ||
    echo "$p: cannot be installed here"
done
[ -n "${NOBUILD:-}" ] || vx_build

source "$here/proxy_bench_tree.sh"
tree="$out/proxy_tree"
proxy_bench_tree "$tree"

win() { echo "Z:$(echo "$1" | tr / '\\')"; }
vx_start_runtime

# run NAME LOG COMMAND...: one program over one log, measured from outside.
run() {
  local name=$1 f=$2; shift 2
  local stats="$out/time.txt" rc=0
  /usr/bin/time -f "%e %U %S %M" -o "$stats" "$@" >"$out/run.txt" 2>&1 || rc=$?
  if [ "$rc" = 124 ]; then
    echo "$name: stopped after $limit s, not finished ($(tail -1 "$stats" | cut -d' ' -f2,3 | tr ' ' +) cpu-s so far)"
    return
  elif [ "$rc" != 0 ]; then
    echo "$name: exited with $rc: $(tail -c 300 "$out/run.txt" | tr '\n' ' ')"
    return
  fi
  python3 - "$(wc -l <"$f")" "$name" "$(tail -1 "$stats")" <<'PY'
import sys
n, name = int(sys.argv[1]), sys.argv[2]
wall, user, system, peak = sys.argv[3].split()
wall, cpu = float(wall), float(user) + float(system)
print(f"{name:<12} {n:8d} lines {wall:7.2f} s {n / wall:10.0f} lines/s "
      f"{cpu:7.2f} cpu-s {cpu / n * 1e6:6.2f} cpu-us/line {int(peak) / 1024:7.0f} MB peak")
PY
  grep -h "analysis session\|thread time" "$out/run.txt" | sed 's/^/    in process: /' || true
}
proxy_engine() {
  WINEPATH="$(win "$tree")" VX_CPUTIME=1 run "Vexlane" "$1" wine "$VX_BUILD_DIR/bench-bin/proxy_analysis_bench.exe" \
    "$(win "$tree")" "$(win "$1")"
}
web_engine() {
  WINEPATH="$(win "$tree")" VX_CPUTIME=1 run "Vexlane web" "$1" wine "$VX_BUILD_DIR/bench-bin/analysis_bench.exe" \
    "$(win "$tree/vxm_log/datfiles")\\" "$(win "$tree/vxm_log/template/template.var")" "$(win "$1")"
}
sarg_run() {
  if ! command -v sarg >/dev/null; then echo "SARG: not installed"; return; fi
  rm -rf "$out/sarg" && mkdir -p "$out/sarg"
  run "SARG" "$1" timeout "$limit" sarg -l "$1" -o "$out/sarg"
}
calamaris_run() {
  if ! command -v calamaris >/dev/null; then echo "Calamaris: not installed"; return; fi
  run "Calamaris" "$1" timeout "$limit" sh -c 'calamaris -a -n <"$1" >"$2"' calamaris "$1" "$out/calamaris.txt"
}
# LightSquid's parser reads "access.log.N" of its log folder and writes its
# day files into its report folder: both private here, its settings as
# Debian ships them otherwise.
lightsquid_run() {
  local app=/usr/share/lightsquid ls="$out/lightsquid"
  if [ ! -f "$app/lightparser.pl" ]; then echo "LightSquid: not installed"; return; fi
  rm -rf "$ls" && mkdir -p "$ls/bin" "$ls/logs" "$ls/report"
  cp "$app/common.pl" "$ls/bin/" && ln -s "$app/ip2name" "$ls/bin/ip2name"
  # Debian's parser skips every line after 2020 unless asked for one day:
  # the same bound, moved to 2037.
  sed 's/timelocal(59,59,23,31,12-1,2020-1900)/timelocal(59,59,23,31,12-1,2037-1900)/' "$app/lightparser.pl" \
    >"$ls/bin/lightparser.pl"
  sed -e "s|^\$reportpath *=.*|\$reportpath=\"$ls/report\";|" -e "s|^\$logpath *=.*|\$logpath=\"$ls/logs\";|" \
    /etc/lightsquid/lightsquid.cfg >"$ls/bin/lightsquid.cfg"
  ln -s "$1" "$ls/logs/access.log.1"
  run "LightSquid" "$1" timeout "$limit" perl "$ls/bin/lightparser.pl" access.log.1
}
load() { echo "  machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"; }

for f in "$squid" "$many"; do
  echo
  echo "== $(basename "$f") ($(wc -c <"$f") bytes)"
  load
  proxy_engine "$f"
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
