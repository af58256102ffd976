#!/usr/bin/env python3
"""Writes tavlo.wav, the motion sound of virtual mode: a soft motor hum of our own making.

Half a second of mono 16-bit PCM at 22050 Hz: a 110 Hz fundamental with a few quieter
harmonics and a slow ripple. Every component completes whole periods in the half second, so
the sound loops without a click.
Usage: make_motion_sound.py OUTPUT.wav
"""

import math
import struct
import sys
import wave

RATE = 22050
SECONDS = 0.5
PARTIALS = [(110, 0.50), (220, 0.22), (330, 0.12), (440, 0.06), (660, 0.03)]
RIPPLE_HZ = 8  # four ripples in the half second


def main(path):
    frames = int(RATE * SECONDS)
    samples = []
    for n in range(frames):
        t = n / RATE
        hum = sum(amp * math.sin(2 * math.pi * f * t) for f, amp in PARTIALS)
        ripple = 0.85 + 0.15 * math.sin(2 * math.pi * RIPPLE_HZ * t)
        samples.append(int(round(hum * ripple * 0.6 * 32767)))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % frames, *samples))


if __name__ == "__main__":
    main(sys.argv[1])
