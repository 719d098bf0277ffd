#!/usr/bin/env bash
# Writes the HTML link report of the generated benchmark site's database
# (tests/support/link_site.py: 2,000 pages with preset bench, 20,000 with
# bench20k), alone: the site is scanned once with 20 workers, then the
# report is written from the database ROUNDS times, and each round prints
# the wall and processor seconds of the whole program run and the report's
# own milliseconds.
# Then the whole job, ROUNDS interleaved rounds: our scan of the site with
# its HTML report after it, beside LinkChecker checking the same site with
# outside links and writing its own HTML report (the servers send the
# header that lifts its per-host rate limit; VX_LINK_REPORT_WHOLE=0
# leaves this part out).
#   bench/link_report_bench.sh [ROUNDS] [PRESET]     (PRESET bench or bench20k)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rounds=${1:-3}
preset=${2:-bench}
out="$here/out/link_report_bench"
mkdir -p "$out"
[ -x /usr/bin/time ] || { echo "GNU time (Debian package time) is needed"; exit 1; }
whole=${VX_LINK_REPORT_WHOLE:-1}
if [ "$whole" != 0 ] && ! command -v linkchecker >/dev/null 2>&1; then
  echo "Installing: linkchecker"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends linkchecker >/dev/null
fi

source "$root/scripts/env.sh"
vx_install
build="$root/build"

site="$out/$preset"
rm -f "$site/servers.json"
/usr/bin/python3 "$root/tests/support/link_servers.py" serve "$site" --preset "$preset" --rate-header \
  --seconds 14400 >"$out/servers.log" 2>&1 &
servers=$!
trap 'kill -TERM $servers 2>/dev/null; wait $servers 2>/dev/null || true' EXIT
for _ in $(seq 600); do
  [ -s "$site/servers.json" ] && break
  kill -0 $servers 2>/dev/null || { cat "$out/servers.log"; exit 1; }
  sleep 0.2
done
[ -s "$site/servers.json" ] || { echo "the servers did not start"; exit 1; }
port=$(/usr/bin/python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['site_port'])" "$site/servers.json")

# A program folder of the scan tool with the module's report files.
prog="$out/program"
rm -rf "$prog"
mkdir -p "$prog/VXM_LINK"
cp "$build/tools-bin/vxlink_scan.exe" "$build/tools-bin/vx_ui.dll" "$prog/"
cp -r "$build/Vexlane/VXM_LINK/TEMPLATE" "$build/Vexlane/VXM_LINK/IMAGES" "$prog/VXM_LINK/"
printf '[Main]\r\nNumThreads=20\r\nGeneralPurposeTimeout=10\r\nDialupTimeout=10\r\n[FileExtensions]\r\nHTML=html htm\r\nGraphicsImages=gif jpg png\r\nText=txt\r\nCompressed=zip\r\nExecutable=exe\r\nDocuments=pdf\r\nShockwave=swf\r\n' \
  >"$prog/VXM_LINK/DOZAZADO.INI"
printf '[Main]\r\nWebServerName=localhost:%s\r\nStartingPage=/index.html\r\nDescription=Benchmark site\r\nStayBelow=0\r\nDontUseProxy=1\r\nOutsideLinks=1\r\n' \
  "$port" >"$prog/VXM_LINK/SITE.LAP"
report="$out/report"
mkdir -p "$report"
winreport="Z:$(echo "$report/SITE.HTM" | tr / '\\')"

cd "$prog"
echo "Scanning the $preset site once..."
VX_BUILD_DIR="$build" "$root/scripts/wine-run" ./vxlink_scan.exe 'VXM_LINK\SITE.LAP' --unattended >"$out/scan.out" 2>&1
grep -E '^(records|complete) ' "$out/scan.out" | tr '\n' ' '
echo
printf '%-8s %10s %10s %10s %12s\n' round wall_s user_s sys_s report_ms
one_round() {
  /usr/bin/time -f '%e %U %S' -o "$out/round.time" env VX_BUILD_DIR="$build" "$root/scripts/wine-run" \
    ./vxlink_scan.exe 'VXM_LINK\SITE.LAP' --unattended --no-scan --report "$winreport" >"$out/round.out" 2>&1 || true
  grep -q '^report 1' "$out/round.out"
}
for r in $(seq "$rounds"); do
  # A program that did not start under a busy Wine gets one more try.
  one_round || one_round || { echo "round $r: no report"; tail -5 "$out/round.out"; exit 1; }
  read -r wall user sys < <(tail -1 "$out/round.time")
  ms=$(sed -n 's/^report_ms //p' "$out/round.out")
  printf '%-8s %10s %10s %10s %12s\n' "$r" "$wall" "$user" "$sys" "$ms"
done

[ "$whole" != 0 ] || exit 0
# The whole job. LinkChecker as the spider benchmark runs it (10 threads,
# its per-host rate limit lifted, robots.txt not read), writing HTML.
rc="$out/linkcheckerrc"
printf '[checking]\nthreads=10\nmaxrequestspersecond=1000\nrobotstxt=0\n[filtering]\ncheckextern=1\n' >"$rc"
chmod 644 "$rc"
whole_report="$out/whole"
mkdir -p "$whole_report"
winwhole="Z:$(echo "$whole_report/SITE.HTM" | tr / '\\')"
echo
echo "Whole job: scan and HTML report of the $preset site"
printf '%-8s %-12s %10s %10s\n' round tool wall_s cpu_s
timed() {
  local name=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$out/whole.time" "$@" >"$out/whole_$name.out" 2>&1 || true
  read -r wall user sys < <(tail -1 "$out/whole.time")
  awk -v r="$round" -v n="$name" -v w="$wall" -v u="$user" -v s="$sys" \
    'BEGIN { printf "%-8s %-12s %10.2f %10.2f\n", r, n, w, u + s }'
}
for round in $(seq "$rounds"); do
  rm -f "$whole_report"/*
  timed vexlane env VX_BUILD_DIR="$build" "$root/scripts/wine-run" ./vxlink_scan.exe 'VXM_LINK\SITE.LAP' \
    --unattended --report "$winwhole"
  grep -q '^report 1' "$out/whole_vexlane.out" || echo "round $round: our report was not written"
  timed linkchecker linkchecker -f "$rc" --check-extern -t 10 --no-status -o html \
    "http://localhost:$port/index.html"
  mv "$out/whole_linkchecker.out" "$out/linkchecker_report.html"
done
