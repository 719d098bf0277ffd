#!/usr/bin/env bash
# Downloads a 100 MB file (fixed seed) from a pyftpdlib server on 127.0.0.1
# through FTP4W32.DLL under Wine, and with curl from the same server in the
# same run, alternating; prints both rates per round.
#   bench/ftp_bench.sh [MEGABYTES] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
mb=${1:-100}
rounds=${2:-3}
out="$here/out"
served="$out/ftp_root"
big="$served/big_${mb}.bin"
mkdir -p "$served"
if [ ! -s "$big" ]; then
  echo "generating $big ..."
  /usr/bin/python3 -c "import random,sys; sys.stdout.buffer.write(random.Random(20261213).randbytes($mb*1024*1024))" >"$big.tmp"
  mv "$big.tmp" "$big"
fi

source "$root/scripts/env.sh"
vx_install
vx_build
vx_start_runtime

state="$out/ftp_bench_server.ini"
/usr/bin/python3 "$root/libs/ftp4w32/tests/ftp_test_server.py" start "$state" "$served"
trap '/usr/bin/python3 "$root/libs/ftp4w32/tests/ftp_test_server.py" stop "$state"; vx_stop_runtime' EXIT
key() { sed -n "s/^$1 = //p" "$state"; }
port=$(key port) user=$(key user) pass=$(key password)
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
dll=$(win "$VX_BUILD_DIR/Vexlane/FTP4W32.DLL")
name=$(basename "$big")

echo "file: $big ($(stat -c %s "$big") bytes), $rounds rounds"
for ((r = 1; r <= rounds; r++)); do
  rm -f "$out/curl_copy.bin" "$out/ftp4w32_copy.bin"
  curl_rate=$(curl -s --user "$user:$pass" -o "$out/curl_copy.bin" -w '%{speed_download}' "ftp://127.0.0.1:$port/$name")
  ours=$("$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/ftp_bench.exe" "$dll" "$port" "$user" "$pass" \
    "$name" "$(win "$out/ftp4w32_copy.bin")")
  cmp -s "$big" "$out/ftp4w32_copy.bin" || { echo "round $r: FTP4W32 copy differs"; exit 1; }
  printf 'round %d: curl %.1f MB/s; FTP4W32 %s\n' "$r" "$(awk -v b="$curl_rate" 'BEGIN { print b / 1e6 }')" "$ours"
done
rm -f "$out/curl_copy.bin" "$out/ftp4w32_copy.bin"
