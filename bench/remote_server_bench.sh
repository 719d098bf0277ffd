#!/usr/bin/env bash
# Load on the remote-administration server: ab with CONCURRENCY clients for
# SECONDS seconds against a static page and a report image (through a
# session), then python3 -m http.server serving the same two files in the
# same run. Prints requests per second and failed requests of each, and the
# program's resident memory and thread count before and after.
#   bench/remote_server_bench.sh [SECONDS] [CONCURRENCY]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${1:-60}
clients=${2:-200}
out="$here/out/remote_bench"

source "$root/scripts/env.sh"
VX_PACKAGES="$VX_PACKAGES apache2-utils"
vx_install
vx_build
vx_start_runtime

rm -rf "$out"
mkdir -p "$out/static"
tree="$out/Vexlane"
cp -r "$VX_BUILD_DIR/Vexlane" "$tree"
cp "$VX_BUILD_DIR/test-bin/VEXLANE_remote_test.exe" "$tree/VEXLANE.exe"
account() { sed -n "s/^#define $1 \"\(.*\)\"/\1/p" "$VX_BUILD_DIR/remote_test_accounts.h"; }
user=$(account VX_TEST_PLAIN_USER) password=$(account VX_TEST_PLAIN_PASSWORD)
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
printf '[Defaults]\r\nWebEnable=TRUE\r\nWebAddress=127.0.0.1:%s\r\nWebLogging=0\r\nWebNoDays=0\r\n' "$port" >"$tree/VEXLANE.INI"
# The same two files for both servers.
/usr/bin/python3 -c "import sys; sys.stdout.write('<html><body>' + 'Vexlanes bench page. ' * 240 + '</body></html>')" \
  >"$tree/wwwroot/bench.htm"
report="$tree/Reports/Remote Reports/users/$user/1"
mkdir -p "$report"
cp "$tree/Base/Images/vxlogoss.gif" "$report/rep.gif"
cp "$tree/wwwroot/bench.htm" "$out/static/bench.htm"
cp "$report/rep.gif" "$out/static/rep.gif"

(cd "$tree" && exec "$root/scripts/wine-run" "$tree/VEXLANE.exe") >/dev/null 2>&1 &
program=$!
python_server=""
cleanup() {
  [ -n "$python_server" ] && kill "$python_server" 2>/dev/null || true
  kill "$program" 2>/dev/null || true
  vx_stop_runtime
}
trap cleanup EXIT
for _ in $(seq 240); do
  curl -s -o /dev/null "http://127.0.0.1:$port/default.htm" && break
  sleep 0.5
done
token=$(curl -s -D - -o /dev/null "http://127.0.0.1:$port/logon.htm?Username=$user&Password=$password" |
  sed -n 's/.*User=\([0-9]\{40\}\).*/\1/p' | tr -d '\r')
[ -n "$token" ] || { echo "no logon" >&2; exit 1; }

# wine-run execs the loader, which becomes the Windows process: its pid is
# the one started above.
usage() { awk '/^VmRSS|^Threads/ {printf "%s %s %s  ", $1, $2, $3}' "/proc/$program/status" 2>/dev/null; echo; }

echo "program before: $(usage)"
run_ab() {  # name url
  local result
  result=$(ab -q -c "$clients" -t "$seconds" -n 10000000 "$2" 2>&1 || true)
  printf '%-28s %10s req/s   failed %s   non-2xx %s\n' "$1" \
    "$(echo "$result" | sed -n 's/^Requests per second: *\([0-9.]*\).*/\1/p')" \
    "$(echo "$result" | sed -n 's/^Failed requests: *//p')" \
    "$(echo "$result" | sed -n 's/^Non-2xx responses: *//p' | grep . || echo 0)"
  echo "$result" | grep -q '^Requests per second' || echo "$result" | tail -3
}
run_ab "ours: static page" "http://127.0.0.1:$port/bench.htm"
run_ab "ours: report image" "http://127.0.0.1:$port/$token/$user/1/rep.gif"
sleep 5
echo "program after:  $(usage)"

python_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server "$python_port" --bind 127.0.0.1 --directory "$out/static" >/dev/null 2>&1 &
python_server=$!
sleep 1
run_ab "http.server: static page" "http://127.0.0.1:$python_port/bench.htm"
run_ab "http.server: report image" "http://127.0.0.1:$python_port/rep.gif"
