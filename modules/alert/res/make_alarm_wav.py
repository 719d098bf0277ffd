"""Writes the module's alarm sound: one second of two alternating tones
(880 Hz and 660 Hz, a quarter second each), 22,050 samples a second, mono,
16 bits, with short fades so that no tone starts with a click.

make_alarm_wav.py OUT.wav
"""
import math
import struct
import sys
import wave

RATE = 22050
TONES = (880.0, 660.0, 880.0, 660.0)
FADE = RATE // 200  # 5 ms


def samples():
    part = RATE // len(TONES)
    for tone in TONES:
        for i in range(part):
            gain = min(1.0, i / FADE, (part - 1 - i) / FADE)
            yield int(12000 * gain * math.sin(2 * math.pi * tone * i / RATE))


def main(out):
    data = b"".join(struct.pack("<h", s) for s in samples())
    with wave.open(out + ".tmp", "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)
    import os
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main(sys.argv[1])
