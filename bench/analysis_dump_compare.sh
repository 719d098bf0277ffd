#!/usr/bin/env bash
# Writes every section table of a full analysis (bench/analysis_dump) of the
# bench logs, the one-million-line combined log and the same traffic from
# 200,000 clients, and compares them with another build's dumps of the same
# logs: a change meant only for speed leaves them byte for byte the same.
#   VX_BASE_BUILD=DIR bench/analysis_dump_compare.sh [LINES]
#   NOBUILD=1  takes this build as it is
# Without VX_BASE_BUILD only this build's dumps are written (to
# bench/out/dump_*.txt). Exits 1 when a dump differs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
out="$here/out"
mkdir -p "$out"

source "$here/bench_log.sh"
bench_log "$lines"
many="$out/clients200k_${lines}.log"
if [ ! -s "$many" ]; then
  awk 'BEGIN { srand(7) } { $1 = "10." int(NR % 200000 / 65536) "." int(NR % 65536 / 256) "." (NR % 256); print }' \
    "$log" >"$many"
fi

source "$root/scripts/env.sh"
[ -n "${NOBUILD:-}" ] || vx_build analysis_dump Quillan
vx_start_runtime
win() { echo "Z:$(echo "$1" | tr / '\\')"; }

# tree NAME BUILD: a copy of the build's product with look-ups off.
tree() {
  local t="$out/dump_tree_$1"
  rm -rf "$t" && cp -rL "$2/Vexlane" "$t"
  mkdir -p "$t/vxm_log/datfiles"
  python3 - "$t/vxm_log/vxm_log.ini" <<'PY'
import sys, re
p = sys.argv[1]
s = open(p, newline="").read()
s = re.sub(r"(\[Defaults\]\r?\n)", r"\1DisableServerLookup=1\r\n", s, count=1, flags=re.I)
open(p, "w", newline="").write(s)
PY
  echo "$t"
}

# dump NAME BUILD LOG: that build's dump of the log; prints its file.
dump() {
  local t="$out/dump_tree_$1" d
  d="$out/dump_$1_$(basename "$3" .log).txt"
  rm -f "$d"
  WINEPATH="$(win "$t")" wine "$2/bench-bin/analysis_dump.exe" "$(win "$t/vxm_log/datfiles")\\" \
    "$(win "$t/vxm_log/template/template.var")" "$(win "$3")" "$(win "$d")" >/dev/null 2>"$out/dump.err" ||
    { echo "analysis_dump ($1) failed: $(tail -c 300 "$out/dump.err")" >&2; return 1; }
  echo "$d"
}

tree this "$VX_BUILD_DIR" >/dev/null
[ -z "${VX_BASE_BUILD:-}" ] || tree base "$VX_BASE_BUILD" >/dev/null
status=0
for f in "$log" "$many"; do
  mine=$(dump this "$VX_BUILD_DIR" "$f")
  if [ -z "${VX_BASE_BUILD:-}" ]; then
    echo "$(basename "$f"): $mine ($(wc -l <"$mine") lines)"
    continue
  fi
  theirs=$(dump base "$VX_BASE_BUILD" "$f")
  if cmp -s "$mine" "$theirs"; then
    echo "$(basename "$f"): identical ($(wc -l <"$mine") lines, $(md5sum <"$mine" | cut -c1-12))"
  else
    echo "$(basename "$f"): DIFFERENT"
    diff "$theirs" "$mine" | head -20
    status=1
  fi
done
exit $status
