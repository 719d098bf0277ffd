#!/usr/bin/env bash
# The alerting module's monitors under load, beside Monit: 1,000 TCP
# monitors of 127.0.0.1 (half on ports that listen, accepting and closing
# every connection, half on closed ports), each due every second, for
# SECONDS. Ours: profiles written as files, the module object with WORKERS
# workers (monitor_bench.exe prints polls per second, the share started
# more than 1 s past due, and processor seconds). Then Monit with the same
# 1,000 port checks at "set daemon 1" in the foreground, its checks counted
# from its verbose log and its processor seconds from the kernel.
#   bench/monitor_bench.sh [SECONDS] [WORKERS] [COUNT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${1:-60}
workers=${2:-10}
count=${3:-1000}
out="$here/out/monitor_bench"
rm -rf "$out"
mkdir -p "$out"

# Monit, from Debian, when missing; its daemon is not started by the install.
if ! command -v monit >/dev/null 2>&1; then
  echo "Installing: monit"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  policy=/usr/sbin/policy-rc.d own_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null && $sudo chmod 755 "$policy" && own_policy=1
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends monit
  [ -n "$own_policy" ] && $sudo rm -f "$policy"
fi

source "$root/scripts/env.sh"
vx_install
vx_build
vx_start_runtime

# The ports: COUNT/2 listening ones served by one process, and as many
# closed ones (bound once to find free numbers, then let go).
/usr/bin/python3 - "$out/ports.txt" "$count" >"$out/listeners.log" 2>&1 <<'PY' &
import selectors, socket, sys
path, count = sys.argv[1], int(sys.argv[2])
sel = selectors.DefaultSelector()
lines = []
for _ in range(count // 2):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(128)
    s.setblocking(False)
    sel.register(s, selectors.EVENT_READ)
    lines.append("up %d" % s.getsockname()[1])
# Closed ports below the ephemeral range: a connection from a port of
# that range to itself would connect.
candidate = 20000
closed = []
while len(closed) < count - count // 2:
    candidate += 1
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", candidate))
        closed.append(candidate)
    except OSError:
        pass
    s.close()
lines += ["down %d" % p for p in closed]
with open(path + ".tmp", "w") as f:
    f.write("\n".join(lines) + "\n")
import os
os.rename(path + ".tmp", path)
while True:
    for key, _ in sel.select():
        try:
            c, _ = key.fileobj.accept()
            c.close()
        except OSError:
            pass
PY
listeners=$!
trap 'kill -TERM $listeners 2>/dev/null || true; wait $listeners 2>/dev/null || true; vx_stop_runtime' EXIT
for _ in $(seq 100); do [ -s "$out/ports.txt" ] && break; sleep 0.1; done
[ -s "$out/ports.txt" ] || { cat "$out/listeners.log"; exit 1; }

echo "== load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors (other work on this machine shares them)"
echo "== ours: $count monitors, $workers workers, $seconds s"
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
mkdir -p "$out/ours/vxm_alrt"
cp "$root/product_files/vxm_alrt/ipmon.ini" "$out/ours/vxm_alrt/ipmon.ini"
WINEPATH=$(win "$VX_BUILD_DIR/Vexlane") "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/monitor_bench.exe" \
  "$(win "$out/ours")" "$(win "$out/ports.txt")" "$(win "$VX_BUILD_DIR/Vexlane/vx_logstat.dll")" "$seconds" "$workers"

echo "== Monit: the same $count port checks, set daemon 1, $seconds s"
rc="$out/monitrc"
{
  echo "set daemon 1"
  echo "set logfile $out/monit.log"
  echo "set pidfile $out/monit.pid"
  echo "set idfile $out/monit.id"
  echo "set statefile $out/monit.state"
  n=0
  while read -r kind port; do
    n=$((n + 1))
    echo "check host m$n with address 127.0.0.1"
    echo "  if failed port $port type tcp then alert"
  done <"$out/ports.txt"
} >"$rc"
chmod 600 "$rc"
monit -I -v -c "$rc" >/dev/null 2>&1 &
monit_pid=$!
sleep "$seconds"
read -r utime stime < <(awk '{print $14, $15}' "/proc/$monit_pid/stat")
kill -TERM $monit_pid
wait $monit_pid 2>/dev/null || true
ticks=$(getconf CLK_TCK)
checks=$(grep -cE "' (failed protocol test|succeeded testing protocol) " "$out/monit.log" || true)
cycles=$(grep -cE "' (failed protocol test|succeeded testing protocol) .*\[127\.0\.0\.1\]:$(head -1 "$out/ports.txt" | cut -d' ' -f2) " "$out/monit.log" || true)
awk -v c="$checks" -v s="$seconds" -v n="$count" -v cy="$cycles" -v u="$utime" -v k="$stime" -v t="$ticks" 'BEGIN {
  printf "checks: %d, checks per second: %.1f (%.0f%% of the %d due per second)\n", c, c / s, 100 * c / s / n, n
  printf "cycles of the first check: %d in %d s\n", cy, s
  printf "processor seconds: %.2f\n", (u + k) / t
}'
