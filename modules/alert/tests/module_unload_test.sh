#!/bin/sh
# Runs the module's load-to-unload test under Wine's heap checks and fails
# on any complaint they print (a block freed twice, written past its end,
# or freed while still in use).
#   module_unload_test.sh WINE_RUN TEST_PROGRAM
set -u
out=$(mktemp /tmp/vx_alert_unload_XXXXXX)
trap 'rm -f "$out"' EXIT
WINEDEBUG=warn+heap "$1" "$2" --gtest_brief=1 >"$out" 2>&1
rc=$?
complaints=$(grep -E '(err|warn|fixme):heap' "$out")
if [ -n "$complaints" ]; then
  echo "heap complaints:"
  echo "$complaints" | head -40
  exit 1
fi
grep -E '^\[  (PASSED|FAILED) ' "$out" || tail -20 "$out"
exit $rc
