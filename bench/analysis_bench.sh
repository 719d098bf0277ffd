#!/usr/bin/env bash
# Times a full analysis (every report section, DNS off) of the one-million-
# line combined log, and of a log with 200,000 distinct clients, beside the
# peers Analog, Webalizer and GoAccess on the same files (installed from
# Debian when missing; none of them looks up names here either).
#   bench/analysis_bench.sh [LINES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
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
vx_build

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

win() { echo "Z:$(echo "$1" | tr / '\\')"; }
vx_start_runtime
for f in "$log" "$many"; do
  echo
  echo "== $(basename "$f")"
  WINEPATH="$(win "$tree")" wine "$VX_BUILD_DIR/bench-bin/analysis_bench.exe" "$(win "$tree/vxm_log/datfiles")\\" \
    "$(win "$tree/vxm_log/template/template.var")" "$(win "$f")"
  peer() {
    local name=$1; shift
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
    python3 -c "import sys; n=int(sys.argv[1]); t=float(sys.argv[3])-float(sys.argv[2]); print(f'{sys.argv[4]:<34} {n:8d} lines {t:8.2f} s {n/t:12.0f} lines/s')" \
      "$(wc -l <"$f")" "$t0" "$t1" "$name"
  }
  peer "Analog" analog -G +C"LOGFILE $f" +C"OUTFILE $out/analog.html" +C"DNS NONE"
  rm -rf "$out/webalizer" && mkdir -p "$out/webalizer"
  peer "Webalizer" webalizer -Q -p -o "$out/webalizer" "$f"
  peer "GoAccess" goaccess "$f" --log-format=COMBINED -o "$out/goaccess.html" --no-global-config
done
