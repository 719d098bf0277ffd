# The outside proxy analysers and the many-clients log, sourced by the proxy
# benches. Expects $here (bench folder), $out (output folder) and $limit
# (seconds a peer may run).

# proxy_log FORMAT LINES: the generator's log, made once; sets $plog.
proxy_log() {
  plog="$out/proxy_${1}_${2}.log"
  if [ ! -s "$plog" ]; then
    echo "generating $plog ..."
    python3 "$here/gen_proxy_log.py" --format "$1" --lines "$2" --days 30 --out "$plog.tmp" 2>/dev/null
    mv "$plog.tmp" "$plog"
  fi
}

# many_clients_log SQUIDLOG: the same lines, each from one of 200,000
# clients to one of 100,000 sites (the path and everything else kept);
# made once, sets $many.
many_clients_log() {
  many="$out/$(basename "$1" .log | sed 's/^proxy_7_/proxy_7_clients200k_/').log"
  [ -s "$many" ] && return
  python3 - "$1" "$many.tmp" <<'PY'
import sys
with open(sys.argv[1]) as src, open(sys.argv[2], "w") as dst:
    for n, line in enumerate(src, 1):
        f = line.split()
        f[2] = f"10.{n % 200000 // 65536}.{n % 65536 // 256}.{n % 256}"
        scheme, sep, rest = f[6].partition("://")
        if sep:
            f[6] = f"{scheme}://s{n * 7919 % 100000}.example" + rest[len(rest.split("/", 1)[0]):]
        dst.write(" ".join(f) + "\n")
PY
  mv "$many.tmp" "$many"
}

# The peers and the timer, when missing.
install_proxy_peers() {
  for p in sarg calamaris lightsquid time; do
    dpkg -s "$p" >/dev/null 2>&1 ||
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null 2>&1 ||
      echo "$p: cannot be installed here"
  done
}

# run NAME LOG COMMAND...: one program over one log, measured from outside.
run() {
  local name=$1 f=$2; shift 2
  local stats="$out/time.txt" rc=0
  /usr/bin/time -f "%e %U %S %M" -o "$stats" "$@" >"$out/run.txt" 2>&1 || rc=$?
  if [ "$rc" = 124 ]; then
    echo "$name: stopped after $limit s, not finished ($(tail -1 "$stats" | cut -d' ' -f2,3 | tr ' ' +) cpu-s so far)"
    return
  elif [ "$rc" != 0 ]; then
    echo "$name: exited with $rc: $(tail -c 300 "$out/run.txt" | tr '\n' ' ')"
    return
  fi
  python3 - "$(wc -l <"$f")" "$name" "$(tail -1 "$stats")" <<'PY'
import sys
n, name = int(sys.argv[1]), sys.argv[2]
wall, user, system, peak = sys.argv[3].split()
wall, cpu = float(wall), float(user) + float(system)
print(f"{name:<12} {n:8d} lines {wall:7.2f} s {n / wall:10.0f} lines/s "
      f"{cpu:7.2f} cpu-s {cpu / n * 1e6:6.2f} cpu-us/line {int(peak) / 1024:7.0f} MB peak")
PY
  grep -h "analysis session\|thread time\|analysis:\|writing:" "$out/run.txt" | sed 's/^/    in process: /' || true
}

sarg_run() {
  if ! command -v sarg >/dev/null; then echo "SARG: not installed"; return; fi
  rm -rf "$out/sarg" && mkdir -p "$out/sarg"
  run "SARG" "$1" timeout "$limit" sarg -l "$1" -o "$out/sarg"
}
calamaris_run() {
  if ! command -v calamaris >/dev/null; then echo "Calamaris: not installed"; return; fi
  run "Calamaris" "$1" timeout "$limit" sh -c 'calamaris -a -n <"$1" >"$2"' calamaris "$1" "$out/calamaris.txt"
}
# LightSquid's parser reads "access.log.N" of its log folder and writes its
# day files into its report folder: both private here, its settings as
# Debian ships them otherwise.
lightsquid_run() {
  local app=/usr/share/lightsquid ls="$out/lightsquid"
  if [ ! -f "$app/lightparser.pl" ]; then echo "LightSquid: not installed"; return; fi
  rm -rf "$ls" && mkdir -p "$ls/bin" "$ls/logs" "$ls/report"
  cp "$app/common.pl" "$ls/bin/" && ln -s "$app/ip2name" "$ls/bin/ip2name"
  # Debian's parser skips every line after 2020 unless asked for one day:
  # the same bound, moved to 2037.
  sed 's/timelocal(59,59,23,31,12-1,2020-1900)/timelocal(59,59,23,31,12-1,2037-1900)/' "$app/lightparser.pl" \
    >"$ls/bin/lightparser.pl"
  sed -e "s|^\$reportpath *=.*|\$reportpath=\"$ls/report\";|" -e "s|^\$logpath *=.*|\$logpath=\"$ls/logs\";|" \
    /etc/lightsquid/lightsquid.cfg >"$ls/bin/lightsquid.cfg"
  ln -s "$1" "$ls/logs/access.log.1"
  run "LightSquid" "$1" timeout "$limit" perl "$ls/bin/lightparser.pl" access.log.1
}
load() { echo "  machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"; }
