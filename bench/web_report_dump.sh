#!/usr/bin/env bash
# Writes the web engine's reports of the bench logs with one build, or
# compares the reports of two builds byte for byte: a change to the shared
# report code must leave every page and chart of the web reports as it was.
#   bench/web_report_dump.sh write OUT [BENCH_EXE] [PRODUCT_DIR] [LINES]
#   bench/web_report_dump.sh keep DIR        copies this build's bench program
#                                            and product tree to DIR (a baseline)
#   bench/web_report_dump.sh compare A B     0 when both folders are identical
# BENCH_EXE and PRODUCT_DIR default to this tree's build (bench-bin/
# summary_bench.exe and Vexlane/); LINES (default 100000) sizes the combined
# log. The report's run time and its creation time are the only texts that
# differ between two runs of one build; compare masks those two lines.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
out="$here/out"
source "$root/scripts/env.sh"

# Report texts that carry the clock, not the analysis.
mask() { sed -E 's/[0-9]{1,2}:[0-9]{2}:[0-9]{2}( ?[AP]M)?/<time>/g; s/[0-9]{1,2}\/[0-9]{1,2}\/[0-9]{2,4}/<date>/g' "$1"; }

case "${1:-}" in
  keep)
    dest=${2:?folder}
    mkdir -p "$dest"
    cp "$VX_BUILD_DIR/bench-bin/summary_bench.exe" "$dest/"
    rm -rf "$dest/Vexlane" && cp -r "$VX_BUILD_DIR/Vexlane" "$dest/Vexlane"
    echo "kept in $dest"
    ;;
  write)
    dest=${2:?folder}
    exe=${3:-$VX_BUILD_DIR/bench-bin/summary_bench.exe}
    product=${4:-$VX_BUILD_DIR/Vexlane}
    lines=${5:-100000}
    source "$here/bench_log.sh"
    bench_log "$lines"
    combined=$log
    varied="$out/varied_20000.log"
    [ -s "$varied" ] || python3 "$here/gen_varied.py" "$varied" 20000 11
    vx_start_runtime
    export WINEPATH=$(winepath -w "$product")
    for input in "$combined" "$varied"; do
      name=$(basename "$input" .log)
      rm -rf "${dest:?}/$name" && mkdir -p "$dest/$name"
      # The chart folder is shared by every report of the tree: start clean.
      "$root/scripts/wine-run" "$exe" "$(winepath -w "$input")" "$(winepath -w "$dest/$name")" \
        "$(winepath -w "$product")\\" | sed "s/^/$name: /"
    done
    ;;
  compare)
    a=${2:?first folder}
    b=${3:?second folder}
    status=0
    while IFS= read -r file; do
      rel=${file#"$a"/}
      if [ ! -f "$b/$rel" ]; then
        echo "only in $a: $rel"; status=1
      elif ! cmp -s "$file" "$b/$rel"; then
        case "$rel" in
          *.htm | *.html)
            if ! diff -q <(mask "$file") <(mask "$b/$rel") >/dev/null; then
              echo "differs: $rel"; diff <(mask "$file") <(mask "$b/$rel") | head -20; status=1
            fi ;;
          *) echo "differs: $rel"; status=1 ;;
        esac
      fi
    done < <(find "$a" -type f | sort)
    while IFS= read -r file; do
      rel=${file#"$b"/}
      [ -f "$a/$rel" ] || { echo "only in $b: $rel"; status=1; }
    done < <(find "$b" -type f | sort)
    count=$(find "$a" -type f | wc -l)
    [ $status -eq 0 ] && echo "identical: $count files"
    exit $status
    ;;
  *)
    sed -n '2,13p' "$0"
    exit 2
    ;;
esac
