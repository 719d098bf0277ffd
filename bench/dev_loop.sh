#!/usr/bin/env bash
# The everyday loop, timed: scripts/demo on a built tree, a build in which
# nothing changed, and a build after one engine source was touched; with
# --suite also scripts/test on a fresh clone held to two processors (that
# takes long). Each is timed by the clock and by the processor seconds
# (user + system) of the command and the processes it waited for; the
# wineserver, a daemon, is not among them.
#   bench/dev_loop.sh [--suite] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
suite=""
rounds=1
for a in "$@"; do
  case "$a" in
    --suite) suite=yes ;;
    *) rounds=$a ;;
  esac
done
out="$here/out"
mkdir -p "$out"
stats="$out/dev_loop_time.txt"
# The source touched: one the engine's DLL, its tests and benchmarks all
# take, as an everyday edit would be.
touched="$root/engine/src/report/report_writer.cpp"

# NAME COMMAND...: runs it, prints "NAME wall s, cpu-s" and fails with it.
timed() {
  local name=$1 log="$out/dev_loop_$1.log"
  shift
  if ! /usr/bin/time -f "%e %U %S" -o "$stats" "$@" >"$log" 2>&1; then
    echo "$name failed; its output is in $log" >&2
    exit 1
  fi
  read -r wall user system <"$stats"
  printf '%-22s %8.1f s %9.1f cpu-s\n' "$name" "$wall" "$(echo "$user + $system" | bc -l)"
}
build=(bash -c 'source "$1/scripts/env.sh"; vx_build' _ "$root")

echo "Machine: $(nproc) processors; $(uptime | sed 's/.*load/load/')"
echo "Building the tree first (not timed)"
"${build[@]}" >"$out/dev_loop_prepare.log" 2>&1 || { echo "the build failed: $out/dev_loop_prepare.log" >&2; exit 1; }
"$root/scripts/demo" >>"$out/dev_loop_prepare.log" 2>&1 || { echo "the demo failed: $out/dev_loop_prepare.log" >&2; exit 1; }

for round in $(seq "$rounds"); do
  echo "round $round:"
  timed demo "$root/scripts/demo"
  [ -s "${VX_BUILD_DIR:-$root/build}/demo-report/site.htm" ] || { echo "the demo wrote no report" >&2; exit 1; }
  timed no-op-build "${build[@]}"
  touch "$touched"
  # What an edit costs: the touched source is compiled, not taken from the
  # compiler cache.
  timed touched-engine-build env CCACHE_DISABLE=1 "${build[@]}"
done

if [ -n "$suite" ]; then
  clone="$out/dev_loop_clone"
  rm -rf "$clone"
  git clone -q "$root" "$clone"
  echo "scripts/test on a fresh clone ($clone), processors 0 and 1 only:"
  # As CI would run it: no compiler cache from elsewhere, no display.
  timed two-processor-suite env -u CCACHE_DIR -u DISPLAY VX_JOBS=2 taskset -c 0,1 "$clone/scripts/test"
  tail -3 "$out/dev_loop_two-processor-suite.log"
fi
