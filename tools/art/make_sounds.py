#!/usr/bin/env python3
"""Synthesises the sounds the test server's demo game plays: a chime when a
player joins, a pop when the bot speaks and a hum that loops at the spinner.
Short mono 16-bit WAV files, made with the standard library only:

    python3 tools/art/make_sounds.py assets/sounds
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 16000  # samples per second


def chime(t):
    """Two bell partials dying away."""
    decay = math.exp(-5.0 * t)
    return decay * (0.6 * math.sin(2 * math.pi * 880 * t) + 0.3 * math.sin(2 * math.pi * 1320 * t))


def pop(t):
    """A short falling blip."""
    frequency = 700 - 2500 * t
    return math.exp(-30.0 * t) * 0.8 * math.sin(2 * math.pi * frequency * t)


def hum(t):
    """A low drone; every partial and the wobble fit whole cycles into the
    loop, so it repeats without a click."""
    wobble = 1.0 + 0.15 * math.sin(2 * math.pi * 2 * t)
    return 0.35 * wobble * (math.sin(2 * math.pi * 110 * t) + 0.5 * math.sin(2 * math.pi * 220 * t))


# name, shape, seconds, fade out at the end (a loop must not fade)
SOUNDS = [
    ("chime", chime, 0.9, True),
    ("pop", pop, 0.15, True),
    ("hum", hum, 1.0, False),
]


def samples(shape, seconds, fade_out):
    count = int(RATE * seconds)
    out = []
    for index in range(count):
        t = index / RATE
        value = shape(t)
        if fade_out:
            value *= min(1.0, (count - index) / (0.01 * RATE))
        out.append(max(-32767, min(32767, int(round(value * 32767)))))
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sounds.py OUTPUT_FOLDER")
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, shape, seconds, fade_out in SOUNDS:
        with wave.open(str(folder / (name + ".wav")), "wb") as file:
            file.setnchannels(1)
            file.setsampwidth(2)
            file.setframerate(RATE)
            values = samples(shape, seconds, fade_out)
            file.writeframes(struct.pack("<%dh" % len(values), *values))


if __name__ == "__main__":
    main()
