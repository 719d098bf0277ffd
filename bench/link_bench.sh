#!/usr/bin/env bash
# Spiders the generated benchmark site (tests/support/link_site.py, fixed
# seed: 2,000 pages of about 15 links, 200 images, 100 broken internal
# links, 80 redirects, 200 outside links on 127.0.0.2 of which 67 are
# broken) served by a private nginx, with LinkChecker and wget in the same
# run, round by round, and prints for each: URLs checked per second, wall
# and processor seconds, peak memory and the broken links it reported
# against the site's own list.
#   bench/link_bench.sh [ROUNDS] [PRESET]     (PRESET bench or bench20k)
# VX_LINK_BENCH_BEFORE=DIR (a folder with another vxlink_scan.exe and its
# vx_ui.dll) adds that build's 20-thread run to each round, to compare.
# VX_LINK_BENCH_OURS_ONLY=1 leaves LinkChecker and wget out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rounds=${1:-3}
preset=${2:-bench}
out="$here/out/link_bench"
mkdir -p "$out"

# The comparison tools, from Debian, when missing (GNU time measures them).
missing=""
command -v linkchecker >/dev/null 2>&1 || missing="$missing linkchecker"
command -v wget >/dev/null 2>&1 || missing="$missing wget"
[ -x /usr/bin/time ] || missing="$missing time"
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

source "$root/scripts/env.sh"
vx_install

# The site and its servers, stopped on every exit.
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
start="http://localhost:$port/index.html"
manifest="$site/manifest.json"

# LinkChecker: 10 threads, outside links checked, its per-host rate limit
# lifted (the servers send the header it asks for), robots.txt not read.
rc="$out/linkcheckerrc"
cat >"$rc" <<EOF
[checking]
threads=10
maxrequestspersecond=1000
robotstxt=0
[filtering]
checkextern=1
EOF
chmod 644 "$rc"

# Prints "URLS BROKEN" from a tool's output: the number of URLs it checked
# and the broken links it reported, compared with the manifest.
compare() { /usr/bin/python3 "$here/link_bench_compare.py" "$manifest" "$@"; }

# One measured run: TOOL NAME COMMAND...; GNU time gives wall, user,
# system seconds and the peak resident set in KB.
measure() {
  local name=$1 parse=$2
  shift 2
  local result="$out/$name.out" timing="$out/$name.time"
  /usr/bin/time -f '%e %U %S %M' -o "$timing" "$@" >"$result" 2>&1 || true
  # The last line: GNU time puts a line of its own before it when the
  # tool's exit status is not 0 (both exit 1 or 8 when they find broken links).
  read -r wall user sys peak < <(tail -n 1 "$timing") || { echo "$name: no timing"; tail -3 "$result"; return; }
  read -r urls reported missed extra < <(compare "$parse" "$result")
  awk -v n="$name" -v u="$urls" -v w="$wall" -v c="$(awk -v a="$user" -v b="$sys" 'BEGIN { print a + b }')" \
      -v m="$peak" -v r="$reported" -v x="$missed" -v e="$extra" \
    'BEGIN { printf "  %-18s %7d URLs %8.1f URLs/s  wall %7.2f s  cpu %7.2f s  peak %6.1f MB  broken %4d (missed %d, extra %d)\n",
             n, u, (w > 0 ? u / w : 0), w, c, m / 1024, r, x, e }'
}

# Our spider, through the scan tool, at 20 and 60 threads: a program
# folder of its own with the tool, DOZAZADO.INI (the extension lists and
# NumThreads) and a .LAP for the site, run under Wine on the test display.
tool_dir="$VX_BUILD_DIR/tools-bin"
if [ -f "$tool_dir/vxlink_scan.exe" ]; then
  vx_start_runtime >/dev/null 2>&1
  # The runtime put its own exit trap in place of the servers' one.
  trap 'kill -TERM $servers 2>/dev/null; wait $servers 2>/dev/null || true; vx_stop_runtime' EXIT
fi
ours() {
  local threads=$1 prog="$out/ours$1" tools=${2:-$tool_dir} name=${3:-vxlink_scan $1}
  if [ ! -f "$tools/vxlink_scan.exe" ]; then
    printf '  %-18s (the scan tool is not built: vx_build vxlink_scan)\n' "vxlink_scan $threads"
    return
  fi
  rm -rf "$prog"
  mkdir -p "$prog/VXM_LINK"
  cp "$tools/vxlink_scan.exe" "$tools/vx_ui.dll" "$prog/"
  printf '[Main]\r\nNumThreads=%s\r\n[FileExtensions]\r\nHTML=html htm\r\nGraphicsImages=gif jpg png\r\nText=txt\r\nCompressed=zip\r\nExecutable=exe\r\nDocuments=pdf\r\nShockwave=swf\r\n' \
    "$threads" >"$prog/VXM_LINK/DOZAZADO.INI"
  printf '[Main]\r\nWebServerName=localhost:%s\r\nStartingPage=/index.html\r\nStayBelow=0\r\nDontUseProxy=1\r\n' \
    "$port" >"$prog/VXM_LINK/SITE.LAP"
  (cd "$prog" && measure "$name" ours "$root/scripts/wine-run" "$prog/vxlink_scan.exe" 'VXM_LINK\SITE.LAP')
}

broken=$(/usr/bin/python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))['broken']))" "$manifest")
echo "site: $preset at $start, $(find "$site/site" -name '*.html' | wc -l) pages, $broken broken links in the manifest"
echo "$rounds rounds"
for ((r = 1; r <= rounds; r++)); do
  echo "round $r"
  [ -n "${VX_LINK_BENCH_BEFORE:-}" ] && ours 20 "$VX_LINK_BENCH_BEFORE" "before 20"
  ours 20
  [ -z "${VX_LINK_BENCH_OURS_ONLY:-}" ] &&
    measure linkchecker linkchecker linkchecker -f "$rc" --check-extern -t 10 --no-status "$start"
  ours 60
  if [ -z "${VX_LINK_BENCH_OURS_ONLY:-}" ]; then
    rm -rf "$out/wget"
    measure wget wget wget --spider -r -l inf -nv -P "$out/wget" "$start"
  fi
done
