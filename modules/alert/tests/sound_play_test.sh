#!/bin/sh
# Runs the real-sound test program with ALSA's default device replaced by a
# file (through a HOME of its own with an .asoundrc), then measures the
# file with sox: two plays of the one-second alarm, at full tone. Each play
# opens the device again and the plugin writes a file from its start, so
# the output goes through a pipe that appends.
#   sound_play_test.sh WINE_RUN TEST_PROGRAM
set -eu
work=$(mktemp -d /tmp/vx_alert_sound_XXXXXX)
trap 'rm -rf "$work"' EXIT
cat >"$work/.asoundrc" <<CONF
pcm.!default {
  type file
  slave.pcm "null"
  file "|cat >> $work/out.raw"
  format "raw"
}
CONF
HOME=$work "$1" "$2" --gtest_brief=1
# The pipe's cat may still be writing the last period.
for _ in $(seq 50); do
  [ "$(stat -c %s "$work/out.raw" 2>/dev/null || echo 0)" -ge 88000 ] && break
  sleep 0.1
done
[ -s "$work/out.raw" ] || { echo "nothing reached the sound device"; exit 1; }
stat=$(sox -t raw -r 22050 -e signed -b 16 -c 1 "$work/out.raw" -n stat 2>&1)
echo "$stat" | head -5
echo "$stat" | awk '
  /^Length \(seconds\)/ { length_s = $3 }
  /^Maximum amplitude/ { peak = $3 }
  END {
    if (length_s < 1.95 || length_s > 2.6) { print "played " length_s " s, expected 2"; exit 1 }
    if (peak < 0.3) { print "peak " peak ", expected the alarm tone"; exit 1 }
  }'
