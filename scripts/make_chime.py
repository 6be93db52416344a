#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the default new-mail sound data/Sound/nmG.wav: two soft bell tones, the second a fifth higher,
16-bit mono 22050 Hz, 0.7 s. Standard library only, so the result is reproducible byte for byte."""
import math
import pathlib
import struct
import sys
import wave

RATE = 22050
LENGTH = 0.7  # seconds
PEAK = 0.5  # of full scale: a notice, not an alarm


def tone(t, start, frequency):
    """A bell-like tone from `start`: 5 ms attack, exponential decay, a quiet octave overtone."""
    t -= start
    if t < 0:
        return 0.0
    envelope = min(1.0, t / 0.005) * math.exp(-t * 6.0)
    return envelope * (math.sin(2 * math.pi * frequency * t) + 0.25 * math.sin(4 * math.pi * frequency * t))


def main():
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent / "data" / "Sound" / "nmG.wav"
    frames = int(RATE * LENGTH)
    fade = int(RATE * 0.05)  # the last 50 ms fade to silence: no click at the end
    values = []
    for i in range(frames):
        t = i / RATE
        value = tone(t, 0.0, 880.0) + tone(t, 0.12, 1318.5)
        if i >= frames - fade:
            value *= (frames - i) / fade
        values.append(value)
    scale = PEAK * 32767 / max(abs(v) for v in values)
    samples = struct.pack(f"<{frames}h", *(round(v * scale) for v in values))
    target.parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(target), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(samples)
    print(f"{target}: {frames / RATE:.2f} s, {target.stat().st_size} bytes")


if __name__ == "__main__":
    main()
