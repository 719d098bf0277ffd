#!/bin/bash
# Runs the input fuzz driver (vxlogfuzz.exe) in several processes for a while
# and adds up their totals. A process that crashed or hung is started again
# after the seed that did it; every finding is kept in the run's log.
#   tools/logfuzz/run.sh [PROCESSES] [MINUTES] [FIRST_SEED]
# VX_WINEDEBUG sets Wine's debug channels of the run (warn+heap: heap checks);
# VX_FUZZ_MODE=remote fuzzes remote log downloads instead of the input;
# VX_FUZZ_MODE=proxy fuzzes the proxy engine's reader (the junk count of
# the totals is then the mutated lines).
# Build first (scripts/test or cmake --build build).
set -u
cd "$(dirname "$0")/../.."
# shellcheck source=../../scripts/env.sh
source scripts/env.sh
procs=${1:-4}
minutes=${2:-5}
base=${3:-1}
exe="$VX_BUILD_DIR/tools-bin/vxlogfuzz.exe"
[ -f "$exe" ] || { echo "no $exe: build first" >&2; exit 2; }
out="$VX_BUILD_DIR/logfuzz"
product="$VX_BUILD_DIR/Vexlane"
mkdir -p "$out"
rm -f "$out"/*.log
# A copy, so that a build during the run does not change the program, and a
# Wine prefix of its own, so that a test run ending its wineserver does not
# end this run.
cp "$exe" "$out/vxlogfuzz.exe"
exe="$out/vxlogfuzz.exe"
VX_BUILD_DIR="$out" vx_start_runtime
[ -z "${VX_WINEDEBUG:-}" ] || export WINEDEBUG=$VX_WINEDEBUG
export WINEPATH
WINEPATH=$(winepath -w "$product")

worker() {
  local n=$1 seed=$2 end=$(( $(date +%s) + minutes * 60 ))
  while [ "$(date +%s)" -lt "$end" ]; do
    local left=$(( end - $(date +%s) ))
    local t0 t1 me=$BASHPID
    t0=$(awk '{print $16 + $17}' "/proc/$me/stat")
    timeout $(( left + 300 )) "$VX_ROOT/scripts/wine-run" "$exe" --seed "$seed" --cases 100000000 \
      --minutes "$(awk "BEGIN{print $left/60}")" --mode "${VX_FUZZ_MODE:-input}" >>"$out/worker$n.log" 2>&1
    # Processor time of the finished program (children's ticks of this shell).
    t1=$(awk '{print $16 + $17}' "/proc/$me/stat")
    echo "CPU ticks=$(( t1 - t0 ))" >>"$out/worker$n.log"
    local last
    last=$(grep -o 'CASE seed=[0-9]*' "$out/worker$n.log" | tail -1 | cut -d= -f2)
    grep -q "TOTALS done" <(tail -1 "$out/worker$n.log") && break
    seed=$(( ${last:-$seed} + 1 ))
  done
}

pids=()
for n in $(seq "$procs"); do
  worker "$n" $(( base + (n - 1) * 100000000 )) &
  pids+=($!)
done
# Only the workers: the display server started above runs on.
wait "${pids[@]}"

grep -h '^FINDING' "$out"/worker*.log | sort | uniq -c | sort -rn | head -50
# Each process prints its totals now and then and at its end: add up the
# last totals of every process.
cat "$out"/worker*.log | awk '
  function flush() { n = split(last, f, " "); for (i = 3; i <= n; ++i) { split(f[i], kv, "="); sum[kv[1]] += kv[2]; order[i] = kv[1] } last = "" }
  /^START/ { flush() }
  /^TOTALS/ { last = $0 }
  /^CPU/ { split($2, kv, "="); ticks += kv[2] }
  END { flush(); line = "TOTAL"; for (i = 3; i in order; ++i) line = line " " order[i] "=" sum[order[i]]
        printf "%s cpu-minutes=%.1f\n", line, ticks / '"$(getconf CLK_TCK)"' / 60 }'
