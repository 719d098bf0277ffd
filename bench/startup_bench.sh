#!/usr/bin/env bash
# Times a full analysis (every report section, look-ups off) of a ten-line
# log from the start of the process to its end, beside a program that does
# nothing and one that only loads the window, common-control and shell
# libraries, in interleaved rounds: wall and processor seconds and peak
# memory, medians of the rounds. The ten-line peak is also the figure that
# a run's own memory is measured from.
#   bench/startup_bench.sh
#   ROUNDS=N   rounds (default 10)
#   NOBUILD=1  takes the build as it is
#   VX_BASE_BUILD=DIR  also runs the engine of another build tree (its
#              Vexlane/ and bench-bin/), as "Vexlane base"
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rounds=${ROUNDS:-10}
out="$here/out"
mkdir -p "$out"

source "$root/scripts/env.sh"
vx_install
[ -x /usr/bin/time ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends time >/dev/null
[ -n "${NOBUILD:-}" ] || vx_build

source "$here/bench_log.sh"
bench_log 1000000 >/dev/null
ten="$out/ten_lines.log"
head -10 "$log" >"$ten"

# Product trees with look-ups off, as analysis_bench.sh makes them.
make_tree() {
  rm -rf "$2" && cp -rL "$1/Vexlane" "$2"
  mkdir -p "$2/vxm_log/datfiles"
  python3 - "$2/vxm_log/vxm_log.ini" <<'PY'
import sys, re
p = sys.argv[1]
s = open(p, newline="").read()
s = re.sub(r"(\[Defaults\]\r?\n)", r"\1DisableServerLookup=1\r\n", s, count=1, flags=re.I)
open(p, "w", newline="").write(s)
PY
}
make_tree "$VX_BUILD_DIR" "$out/startup_tree"
[ -z "${VX_BASE_BUILD:-}" ] || make_tree "$VX_BASE_BUILD" "$out/startup_tree_base"

win() { echo "Z:$(echo "$1" | tr / '\\')"; }
vx_start_runtime

stats="$out/startup_times.txt"
: >"$stats"
timed() {
  local name=$1; shift
  /usr/bin/time -f "$name|%e|%U|%S|%M" -a -o "$stats" "$@" >/dev/null 2>&1 || true
}
engine() {
  local name=$1 t=$2 exe=$3
  WINEPATH="$(win "$t")" timed "$name" wine "$exe" \
    "$(win "$t/vxm_log/datfiles")\\" "$(win "$t/vxm_log/template/template.var")" "$(win "$ten")"
}
for ((r = 1; r <= rounds; r++)); do
  timed "bare program" wine "$VX_BUILD_DIR/bench-bin/bare_program.exe"
  timed "bare + UI libraries" wine "$VX_BUILD_DIR/bench-bin/bare_ui_program.exe"
  [ -z "${VX_BASE_BUILD:-}" ] ||
    engine "Vexlane base" "$out/startup_tree_base" "$VX_BASE_BUILD/bench-bin/analysis_bench.exe"
  engine "Vexlane" "$out/startup_tree" "$VX_BUILD_DIR/bench-bin/analysis_bench.exe"
done

echo "ten-line runs, medians of $rounds interleaved rounds ($(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg))"
python3 - "$stats" <<'PY'
import sys, statistics, collections
runs = collections.OrderedDict()
for line in open(sys.argv[1]):
    parts = line.strip().split("|")
    if len(parts) != 5:
        continue
    name, wall, user, system, peak = parts
    runs.setdefault(name, []).append((float(wall), float(user) + float(system), int(peak) / 1024))
for name, r in runs.items():
    wall = statistics.median(x[0] for x in r)
    cpu = statistics.median(x[1] for x in r)
    peak = statistics.median(x[2] for x in r)
    print(f"{name:<20} {wall:6.3f} s {cpu:6.3f} cpu-s {peak:6.1f} MB peak")
PY
