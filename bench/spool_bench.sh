#!/usr/bin/env bash
# The alert spool under a backlog: COUNT e-mail alerts enqueued while the
# senders are stopped (as during a mail outage), then delivered to an
# aiosmtpd server on 127.0.0.1. Prints the time per enqueue as the backlog
# grows and the delivery rate, with the product's pauses for PAUSED seconds
# and then without them.
#   bench/spool_bench.sh [COUNT] [PAUSED]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
count=${1:-5000}
paused=${2:-20}
out="$here/out/spool_bench"
rm -rf "$out"
mkdir -p "$out"

source "$root/scripts/env.sh"
vx_install
vx_build
vx_start_runtime

state="$out/smtp.ini"
server="$root/tests/support/smtp_test_server.py"
ini="$VX_BUILD_DIR/bench-bin/VEXLANE.INI"
saved="$out/VEXLANE.INI.saved"
[ -f "$ini" ] && cp "$ini" "$saved"
restore() {
  if [ -f "$saved" ]; then cp "$saved" "$ini"; else rm -f "$ini"; fi
  /usr/bin/python3 "$server" stop "$state"
  vx_stop_runtime
}
trap restore EXIT
/usr/bin/python3 "$server" start "$state"
port=$(sed -n 's/^port = //p' "$state")
mail_folder=$(sed -n 's/^folder = Z://p' "$state" | tr '\\' /)
printf '[eMail]\r\nSMTPServer=127.0.0.1:%s\r\nFrom=vexlane@example.com\r\nReplyTo=vexlane@example.com\r\n' "$port" >"$ini"

win() { echo "Z:$(echo "$1" | tr / '\\')"; }
WINEPATH=$(win "$VX_BUILD_DIR/Vexlane") "$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/spool_bench.exe" "$(win "$out")" "$count" "$paused"
echo "messages the server took: $(ls "$mail_folder" | grep -c '^message_' || true)"
