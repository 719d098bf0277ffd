#!/usr/bin/env bash
# Times a full analysis (every report section, DNS off) of the one-million-
# line combined log, and of a log with 200,000 distinct clients, beside the
# peers Analog, Webalizer and GoAccess on the same files (installed from
# Debian when missing; none of them looks up names here either). Each program
# runs under /usr/bin/time: wall-clock lines/s, processor seconds (user +
# system) and peak resident memory of the whole process, Wine's own included
# for the engine, and beside it the program's own memory: that peak minus
# the same program's peak over the log's first ten lines, measured first in
# the same run. Then a loaded run: a busy process on every processor, and
# the engine and Analog again.
#   bench/analysis_bench.sh [LINES]
#   ROUNDS=N   runs the programs N times, interleaved (default 1)
#   NOLOAD=1   leaves out the loaded run
#   NOBUILD=1  takes the build as it is
#   VX_BASE_BUILD=DIR  also runs the engine of another build tree (its
#              Vexlane/ and bench-bin/), interleaved, as "Vexlane base"
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
rounds=${ROUNDS:-1}
out="$here/out"
mkdir -p "$out"

source "$here/bench_log.sh"
bench_log "$lines"
# The same traffic with every hit from one of 200,000 distinct clients.
many="$out/clients200k_${lines}.log"
if [ ! -s "$many" ]; then
  awk 'BEGIN { srand(7) } { $1 = "10." int(NR % 200000 / 65536) "." int(NR % 65536 / 256) "." (NR % 256); print }' \
    "$log" >"$many"
fi

source "$root/scripts/env.sh"
vx_install
for p in analog webalizer goaccess; do
  command -v "$p" >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done
[ -x /usr/bin/time ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends time >/dev/null
[ -n "${NOBUILD:-}" ] || vx_build

# A copy of the installed product with look-ups off, so the build tree's
# own settings stay as shipped.
tree="$out/tree"
rm -rf "$tree" && cp -r "$VX_BUILD_DIR/Vexlane" "$tree"
mkdir -p "$tree/vxm_log/datfiles"
python3 - "$tree/vxm_log/vxm_log.ini" <<'PY'
import sys, re
p = sys.argv[1]
s = open(p, newline="").read()
s = re.sub(r"(\[Defaults\]\r?\n)", r"\1DisableServerLookup=1\r\n", s, count=1, flags=re.I)
open(p, "w", newline="").write(s)
PY

base_tree="$out/tree_base"
if [ -n "${VX_BASE_BUILD:-}" ]; then
  rm -rf "$base_tree" && cp -rL "$VX_BASE_BUILD/Vexlane" "$base_tree"
  mkdir -p "$base_tree/vxm_log/datfiles" && cp "$tree/vxm_log/vxm_log.ini" "$base_tree/vxm_log/vxm_log.ini"
fi

win() { echo "Z:$(echo "$1" | tr / '\\')"; }
vx_start_runtime

# Each program's peak (KB) over ten lines, by name: what its own memory is
# counted from.
declare -A ten_peak=()
calibrating=

# run NAME LOG COMMAND...: one program over one log, measured from outside.
run() {
  local name=$1 f=$2; shift 2
  local stats="$out/time.txt"
  /usr/bin/time -f "%e %U %S %M" -o "$stats" "$@" >"$out/run.txt" 2>&1 || true
  if [ -n "$calibrating" ]; then
    ten_peak[$name]=$(tail -1 "$stats" | cut -d' ' -f4)
    return
  fi
  python3 - "$(wc -l <"$f")" "$name" "$(tail -1 "$stats")" "${ten_peak[$name]:-}" <<'PY'
import sys
n, name = int(sys.argv[1]), sys.argv[2]
wall, user, system, peak = sys.argv[3].split()
wall, cpu = float(wall), float(user) + float(system)
own = f"{(int(peak) - int(sys.argv[4])) / 1024:7.0f} MB own" if sys.argv[4] else ""
print(f"{name:<12} {n:8d} lines {wall:7.2f} s {n / wall:10.0f} lines/s "
      f"{cpu:7.2f} cpu-s {cpu / n * 1e6:6.2f} cpu-us/line {int(peak) / 1024:7.0f} MB peak {own}")
PY
  # The engine's own timing of the session alone (without Wine's start-up),
  # and its thread's processor time: on a loaded machine the clock also
  # counts the waits for Wine's server and the other programs.
  grep -h "Vexlane analysis session\|thread time" "$out/run.txt" | sed 's/^/    in process: /' || true
}
engine_in() {
  local name=$1 t=$2 exe=$3 f=$4
  WINEPATH="$(win "$t")" VX_CPUTIME=1 run "$name" "$f" wine "$exe" \
    "$(win "$t/vxm_log/datfiles")\\" "$(win "$t/vxm_log/template/template.var")" "$(win "$f")"
}
engine() {
  [ -z "${VX_BASE_BUILD:-}" ] || engine_in "Vexlane base" "$base_tree" "$VX_BASE_BUILD/bench-bin/analysis_bench.exe" "$1"
  engine_in "Vexlane" "$tree" "$VX_BUILD_DIR/bench-bin/analysis_bench.exe" "$1"
}
analog_run() { run "Analog" "$1" analog -G +C"LOGFILE $1" +C"OUTFILE $out/analog.html" +C"DNS NONE"; }
webalizer_run() {
  rm -rf "$out/webalizer" && mkdir -p "$out/webalizer"
  run "Webalizer" "$1" webalizer -Q -p -o "$out/webalizer" "$1"
}
goaccess_run() { run "GoAccess" "$1" goaccess "$1" --log-format=COMBINED -o "$out/goaccess.html" --no-global-config; }
load() { echo "  machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"; }

ten="$out/ten_lines.log"
head -10 "$log" >"$ten"
calibrating=1
engine "$ten"
analog_run "$ten"
webalizer_run "$ten"
goaccess_run "$ten"
calibrating=
echo "peaks over ten lines (KB): $(for k in "${!ten_peak[@]}"; do printf '%s %s; ' "$k" "${ten_peak[$k]}"; done)"

for f in "$log" "$many"; do
  echo
  echo "== $(basename "$f")"
  for ((r = 1; r <= rounds; r++)); do
    [ "$rounds" -gt 1 ] && echo "-- round $r"
    load
    engine "$f"
    analog_run "$f"
    webalizer_run "$f"
    goaccess_run "$f"
  done
done

[ -n "${NOLOAD:-}" ] && exit 0
# Busy processes on every processor, ended by their own ids afterwards.
busy=()
trap 'for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
for ((i = 0; i < $(nproc); i++)); do
  bash -c 'while :; do :; done' &
  busy+=($!)
done
sleep 1
for f in "$log" "$many"; do
  echo
  echo "== $(basename "$f"), loaded: a busy process on each of $(nproc) processors"
  for ((r = 1; r <= rounds; r++)); do
    load
    engine "$f"
    analog_run "$f"
  done
done
