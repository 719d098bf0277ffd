#!/usr/bin/env bash
# What the program costs around a proxy report: the report of the
# one-million-line squid bench log (the generator's, every section of the
# bench template, look-ups off) run as a scheduled event by VEXLANE.exe,
# against the same report through Brokkan's exports alone
# (proxy_report_bench). Interleaved rounds; the best and the median of each
# are compared, by wall and by processor time.
#   bench/proxy_batch_overhead.sh [LINES] [ROUNDS]
#   PAIRED=1  runs the two at the same time in each round (the engine starts
#             when the event is due), so the load of a shared machine, which
#             drifts by tens of percent from one run to the next, weighs on
#             both alike; the per-round ratios are then the figure to read.
# The proxy module takes no batch lines and the program does not end by
# itself after a scheduled run: its run is timed from its start to the
# scheduler log's "Success" line (polled every 20 ms), its processor time
# read from the process at that moment, and the program is then stopped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
rounds=${2:-5}
out="$here/out"
mkdir -p "$out"
limit=600
source "$here/proxy_peers.sh"
proxy_log 7 "$lines"
log=$plog

source "$root/scripts/env.sh"
source "$here/proxy_bench_tree.sh"
vx_install
[ -n "${NOBUILD:-}" ] || vx_build product_tree proxy_report_bench >/dev/null
vx_start_runtime

win() { winepath -w "$1"; }
tree="$out/proxy_batch_tree"
reports="$out/proxy_batch_reports"
proxy_bench_tree "$tree"
mkdir -p "$tree/vxm_prox/datfiles"
# The first-start offer to look for web servers' logs was answered before.
python3 - "$tree/VEXLANE.INI" <<'PY'
import os, re, sys
p = sys.argv[1]
s = open(p, newline="").read() if os.path.exists(p) else ""
if re.search(r"^\[Defaults\]", s, flags=re.I | re.M):
    s = re.sub(r"(\[Defaults\]\r?\n)", r"\1AutoDetectLogFiles=1\r\n", s, count=1, flags=re.I)
else:
    s += "\r\n[Defaults]\r\nAutoDetectLogFiles=1\r\n"
open(p, "w", newline="").write(s)
PY
# The generator's logs start on 1 May 2024 (UTC) and last 30 days.
first=1714521600
last=$((first + 30 * 86400 - 1))
ini_log=$(win "$log")
printf '[Profile]\r\nDescription=Proxy of the bench office\r\nLogFilePath=%s\r\nDNSLookup=0\r\n[Filter1]\r\nName=Include Everything\r\nFilterType=include\r\n' \
  "$ini_log" >"$tree/vxm_prox/datfiles/0000BE0C.prx"
ticks=$(getconf CLK_TCK)

engine_tree="$out/proxy_batch_engine_tree"
rm -rf "$engine_tree" && cp -r "$tree" "$engine_tree"
rm -f "$engine_tree/vxm_prox/datfiles/"*.prx

# The event, due six seconds after the program starts (an event whose time
# has passed when the program reads its schedule is not made up), is a
# one-shot request, which runs without the ten-second count-down that
# ordinary scheduled runs offer the user; the run is the same.
write_event() {
  printf '[Main]\r\nVersion=256\r\nActive=1\r\nTime=%s\r\nRepeatIncrement=0\r\nRepeatType=0\r\nSetName=0000BE0C\r\nSetExtension=prx\r\nSetDescription=Proxy of the bench office\r\nRemote=1\r\nSaveAs=%s\r\n' \
    "$1" "$(win "$reports/program/proxy.htm")" >"$tree/vxm_prox/datfiles/prx0000.pas"
}

times="$out/proxy_batch_times.txt"
timed_engine() {
  local stats="$out/proxy_batch_time.txt"
  rm -f "$engine_tree/vxm_prox/datfiles/"*.prx
  WINEPATH="$(win "$engine_tree")" /usr/bin/time -f "%e %U %S" -o "$stats" wine "$VX_BUILD_DIR/bench-bin/proxy_report_bench.exe" \
    "$(win "$engine_tree")" "$(win "$log")" "$(win "$reports/engine/proxy.htm")" "(Default)" "$first" "$last" >/dev/null 2>&1
  read -r wall user system <"$stats"
  echo "engine $wall $(echo "$user + $system" | bc -l) 0 0" >>"$times"
}
# The program's wall time is that of the scheduled run, from its first
# scheduler-log line to its "Success"; its processor time is that of the
# whole process (start-up included) at the end of the run. The time from
# the start to the run (start-up and the wait for the event's time) is
# printed beside them.
timed_program() {
  : >"$tree/SCHEDULE.LOG"
  local launch run="" run_stat="" end pid stat
  launch=$(date +%s.%N)
  write_event $(( ${launch%.*} + 6 ))
  (cd "$tree" && exec wine "$tree/VEXLANE.exe" >/dev/null 2>&1) &
  pid=$!
  local paired=""
  if [ -n "${PAIRED:-}" ]; then
    (while [ "$(date +%s)" -lt $(( ${launch%.*} + 6 )) ]; do sleep 0.05; done; timed_engine) &
    paired=$!
  fi
  for _ in $(seq 30000); do
    if [ -z "$run" ] && [ -s "$tree/SCHEDULE.LOG" ]; then
      run=$(date +%s.%N)
      run_stat=$(cut -d')' -f2 "/proc/$pid/stat")
    fi
    grep -q "Success\|Failed" "$tree/SCHEDULE.LOG" 2>/dev/null && break
    sleep 0.02
  done
  end=$(date +%s.%N)
  # utime and stime of the program's process (all its threads).
  stat=$(cut -d')' -f2 "/proc/$pid/stat")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -z "$paired" ] || wait "$paired"
  grep -q Success "$tree/SCHEDULE.LOG" || { echo "VEXLANE.exe made no report:"; cat "$tree/SCHEDULE.LOG"; exit 1; }
  local cpu run_cpu
  cpu=$(echo "$stat" | awk -v t="$ticks" '{print ($12 + $13) / t}')
  run_cpu=$(echo "$run_stat" | awk -v t="$ticks" '{print ($12 + $13) / t}')
  echo "program $(echo "$end - $run" | bc -l) $cpu $(echo "$run - $launch" | bc -l) $run_cpu" >>"$times"
}

: >"$times"
for round in $(seq "$rounds"); do
  rm -rf "$reports" && mkdir -p "$reports/engine" "$reports/program"
  [ -n "${PAIRED:-}" ] || timed_engine
  timed_program
  [ -s "$reports/engine/proxy.htm" ] || { echo "the engine wrote no report"; exit 1; }
  [ -s "$reports/program/proxy.htm" ] || { echo "VEXLANE.exe wrote no report"; exit 1; }
  tail -2 "$times" | awk -v r="$round" '{w[$1]=$2; c[$1]=$3; s[$1]=$4; sc[$1]=$5}
    END {printf "round %d: engine alone %6.2f s (%6.2f cpu-s), VEXLANE.exe scheduled run %6.2f s (%6.2f cpu-s;" \
           " %4.2f s and %4.2f cpu-s from start to run) | run cpu %+5.1f %%\n",
         r, w["engine"], c["engine"], w["program"], c["program"], s["program"], sc["program"],
         ((c["program"] - sc["program"]) / c["engine"] - 1) * 100}'
done
echo "report files: engine $(ls "$reports/engine" | wc -l) ($(du -sk "$reports/engine" | cut -f1) KB)," \
  "program $(ls "$reports/program" | wc -l) ($(du -sk "$reports/program" | cut -f1) KB)"
python3 - "$lines" "$times" <<'PY'
import statistics, sys
lines = int(sys.argv[1])
runs = {}
for row in open(sys.argv[2]):
    kind, wall, cpu, _, start_cpu = row.split()
    runs.setdefault(kind, []).append((float(wall), float(cpu), float(cpu) - float(start_cpu)))
print()
for label, pick in (("best", min), ("median", statistics.median)):
    e = {k: pick(r[k] for r in runs["engine"]) for k in (0, 1)}
    p = {k: pick(r[k] for r in runs["program"]) for k in (0, 1, 2)}
    print(f"{label:<7} engine alone {e[0]:6.2f} s {lines / e[0]:8.0f} lines/s {e[1]:6.2f} cpu-s | "
          f"VEXLANE.exe scheduled run {p[0]:6.2f} s {lines / p[0]:8.0f} lines/s, {p[1]:6.2f} cpu-s in all, "
          f"{p[2]:6.2f} in the run | overhead {(p[0] / e[0] - 1) * 100:+5.1f} % wall, "
          f"{(p[1] / e[1] - 1) * 100:+5.1f} % cpu in all, {(p[2] / e[1] - 1) * 100:+5.1f} % cpu in the run")
# Round by round (the two runs of a round met the same load).
ratios = [p[2] / e[1] for e, p in zip(runs["engine"], runs["program"])]
print(f"rounds  cpu in the run over the engine's: median {(statistics.median(ratios) - 1) * 100:+5.1f} %, "
      "each " + " ".join(f"{(r - 1) * 100:+.0f}%" for r in ratios))
PY
