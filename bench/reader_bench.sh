#!/usr/bin/env bash
# Generates a one-million-line combined log (fixed seed) into bench/out/ and
# reports the reader's lines per second under Wine, beside a plain
# read-and-split loop on the same file; then the same lines split into
# PARTS files of one profile, read in time order through the log sources:
# dealt line by line to PARTS servers whose logs interleave, and cut into
# PARTS consecutive files of one server.
#   bench/reader_bench.sh [LINES] [PARTS]
#   NOBUILD=1  takes the build as it is
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
parts=${2:-4}
out="$here/out"
source "$here/bench_log.sh"
bench_log "$lines"

split_dir="$out/split_${lines}_${parts}"
if [ ! -s "$split_dir/done" ]; then
  rm -rf "$split_dir" && mkdir -p "$split_dir"
  awk -v n="$parts" -v d="$split_dir" '{ print > (d "/server" (NR - 1) % n ".log") }' "$log"
  split -n "l/$parts" -d --additional-suffix=.log "$log" "$split_dir/day"
  echo ok >"$split_dir/done"
fi
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
servers=() files=()
for ((i = 0; i < parts; i++)); do servers+=("$(win "$split_dir/server$i.log")"); done
# Later paths of one server are bare names in the first one's folder.
for f in "$split_dir"/day*.log; do
  if [ ${#files[@]} -eq 0 ]; then files+=("$(win "$f")"); else files+=("$(basename "$f")"); fi
done

source "$root/scripts/env.sh"
vx_install
[ -n "${NOBUILD:-}" ] || vx_build
exe="$VX_BUILD_DIR/bench-bin/reader_bench.exe"
winlog=$(win "$log")
# The engine DLL sits in the product folder.
WINEPATH="Z:$(echo "$VX_BUILD_DIR/Vexlane" | tr / '\\')" "$root/scripts/wine-run" "$exe" "$winlog" --servers "${servers[@]}" --files "${files[@]}"

# The same traffic as a W3C extended log, read through the same reader.
w3c="$out/w3c_${lines}.log"
if [ ! -s "$w3c" ]; then
  echo "generating $w3c ..."
  python3 "$here/gen_combined.py" "$w3c.tmp" "$lines" 20240611 w3c
  mv "$w3c.tmp" "$w3c"
fi
echo
echo "W3C extended log: $w3c ($(wc -c <"$w3c") bytes)"
WINEPATH="Z:$(echo "$VX_BUILD_DIR/Vexlane" | tr / '\\')" "$root/scripts/wine-run" "$exe" "$(win "$w3c")"
