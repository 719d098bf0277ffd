#!/usr/bin/env bash
# A 100 MB activity-detail text (fixed seed, colour codes on its data
# lines) opened in the text-view control, scrolled and searched for a word
# on its last line; grep -c of the same word in the same file beside it.
#   bench/viewer_bench.sh [MEGABYTES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$root/scripts/env.sh"
vx_build viewer_bench ctlkit4 >/dev/null
vx_start_runtime
export WINEPATH=$(winepath -w "$VX_BUILD_DIR/Vexlane")
text="$VX_BUILD_DIR/bench-bin/activity_detail.txt"
python3 - "$text" "${1:-100}" <<'PY'
import random, sys
path, megabytes = sys.argv[1], int(sys.argv[2])
r = random.Random(41)
methods = ["GET", "POST", "HEAD"]
with open(path, "wb") as out:
    size = 0
    visit = 0
    while size < megabytes * 1000000:
        visit += 1
        block = (b"----------------------------------------------------------------------\r\n"
                 b"Address:\t\x01\x0e198.51.100.%d\r\nBrowser:\t\x01\x0eMozilla/5.0\r\n" % (visit % 250)
                 + b"".join(b"%02d:%02d:%02d\t\x01\x0a%s\x01\x01\t%7.3fK\t/dir%d/\x01\x09page%03d.html\r\n"
                            % (r.randrange(24), r.randrange(60), r.randrange(60), methods[r.randrange(3)].encode(),
                               r.random() * 100, r.randrange(40), r.randrange(1000)) for _ in range(r.randrange(5, 40))))
        out.write(block)
        size += len(block)
    out.write(b"End of the activity detail: zebrafinch\r\n")
PY
echo "file: $(stat -c %s "$text") bytes"
"$root/scripts/wine-run" "$VX_BUILD_DIR/bench-bin/viewer_bench.exe" "$(winepath -w "$text")" zebrafinch
start=$(date +%s%N)
count=$(grep -c zebrafinch "$text")
echo "grep -c zebrafinch: $count in $(( ($(date +%s%N) - start) / 1000000 )) ms"
rm -f "$text"
