#!/usr/bin/env bash
# Times the whole proxy report of the million-line squid native log (the
# generator's, 30 days, fixed seed) and of the same traffic from 200,000
# clients: the analysis and then the writing of the product template's
# every section and chart, each in seconds and in processor seconds,
# through Brokkan.dll's exports as the proxy module calls them. Beside
# them, on the same files in the same run, SARG's and Calamaris' whole runs
# (log to HTML or text report), and the web engine's report of the combined
# bench log of as many lines (summary_bench). Then the proxy report
# is opened in headless Chromium (proxy_engine/tests/report/report_browser_check.py): no variable
# left, every picture readable, every section table with rows; its
# screenshots go to the build folder.
#   bench/proxy_report_bench.sh [LINES]
#   NOBUILD=1  takes the build as it is
#   PEER_LIMIT=S  stops a peer after S seconds (default 600)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=${1:-1000000}
out="$here/out"
mkdir -p "$out"

limit=${PEER_LIMIT:-600}
source "$here/proxy_peers.sh"
proxy_log 7 "$lines"
squid=$plog
many_clients_log "$squid"
source "$here/bench_log.sh"
bench_log "$lines"

source "$root/scripts/env.sh"
install_proxy_peers
[ -n "${NOBUILD:-}" ] || vx_build >/dev/null
vx_start_runtime

# A copy of the installed product, so the run's profile and working
# templates stay out of the build's tree.
tree="$out/proxy_report_tree"
rm -rf "$tree" && cp -r "$VX_BUILD_DIR/Vexlane" "$tree"
mkdir -p "$tree/vxm_prox/datfiles" "$tree/vxm_log/datfiles"
# A style as the style wizard writes one: the report is looked at as a
# user would see it.
cat >>"$tree/Style.ini" <<'INI'
[Office]
Page Background Color=FFFFFF
Page Text Color=1F1F1F
Section Background Color=1F4E79
Section Text Color=FFFFFF
Title Background Color=D9E2F3
Title Text Color=1F1F1F
Sub Title Background Color=2E75B6
Sub Title Text Color=FFFFFF
Odd Row Background Color=F2F2F2
Odd Row Text Color=1F1F1F
Even Row Background Color=FFFFFF
Even Row Text Color=1F1F1F
Table Frame Color=A6A6A6
Standard Font=Arial
Section Font=Arial
Title Font=Arial
Sub Title Font=Arial
Table Data Font=Arial
Table Columns=012
Number Alignment=RIGHT
INI
# The generator's logs start on 1 May 2024 (UTC) and last 30 days.
first=1714521600
last=$((first + 30 * 86400 - 1))
report_dir="$out/proxy_report"
rm -rf "$report_dir" && mkdir -p "$report_dir"
web_dir="$out/web_report"
rm -rf "$web_dir" && mkdir -p "$web_dir"
win() { winepath -w "$1"; }

for f in "$squid" "$many"; do
  dir="$report_dir"
  [ "$f" = "$squid" ] || { dir="$out/proxy_report_200k" && rm -rf "$dir" && mkdir -p "$dir"; }
  echo
  echo "== proxy report: $(basename "$f") ($(wc -c <"$f") bytes)"
  load
  WINEPATH="$(win "$tree")" /usr/bin/time -f "  whole process: %e s, %U user + %S system cpu-s, %M KB peak" \
    "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/proxy_report_bench.exe" "$(win "$tree")" "$(win "$f")" \
    "$(win "$dir/proxy.htm")" Office "$first" "$last" 2>&1 | grep -v "wine32\|multiarch\|dpkg --add-arch\|apt-get install wine32" | sed 's/^/  /'
  echo "  report: $dir/proxy.htm, $(ls "$dir" | wc -l) files, $(du -sk "$dir" | cut -f1) KB"
  sarg_run "$f"
  calamaris_run "$f"
done

echo
echo "== web report: $(basename "$log") ($(wc -c <"$log") bytes)"
load
WINEPATH="$(win "$tree")" /usr/bin/time -f "  whole process: %e s, %U user + %S system cpu-s, %M KB peak" \
  "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/summary_bench.exe" "$(win "$log")" "$(win "$web_dir")" \
  "$(win "$tree")\\" 2>&1 | sed 's/^/  /'

echo
echo "== the proxy report in headless Chromium"
python3 "$root/proxy_engine/tests/report/report_browser_check.py" "$report_dir/proxy.htm" "$VX_BUILD_DIR/proxy_report_shots"
