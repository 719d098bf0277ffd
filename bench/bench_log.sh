# Sourced by the bench scripts: the generated combined log of LINES lines
# (fixed seed) in bench/out/, made once.
#   bench_log LINES   sets $log
bench_log() {
  local lines=$1
  log="$out/combined_${lines}.log"
  mkdir -p "$out"
  if [ ! -s "$log" ]; then
    echo "generating $log ..."
    python3 "$here/gen_combined.py" "$log.tmp" "$lines" 20240611
    mv "$log.tmp" "$log"
  fi
  echo "log: $log ($(wc -c <"$log") bytes)"
}
