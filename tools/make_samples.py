#!/usr/bin/python3
"""Writes the bundled sample folders for the sample player under data/samples: short mono
16-bit wav sounds, made from a fixed seed, so the same script always gives the same files.
  tones/   twelve bell tones, one per semitone from A4, named 0.wav .. 11.wav
  plucks/  five plucked strings (a delay line with a damped average)
  hits/    four noise hits of different colour
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    data = b"".join(struct.pack("<h", int(32000 * s / peak)) for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(data)


def bell(freq, seconds=0.25):
    n = int(RATE * seconds)
    return [
        math.exp(-12 * i / n)
        * (math.sin(2 * math.pi * freq * i / RATE) + 0.3 * math.sin(2 * math.pi * 2.76 * freq * i / RATE))
        * min(1.0, i / 40)
        for i in range(n)
    ]


def pluck(rng, freq, seconds=0.3):
    period = int(RATE / freq)
    line = [rng.uniform(-1, 1) for _ in range(period)]
    out = []
    for i in range(int(RATE * seconds)):
        j = i % period
        out.append(line[j])
        line[j] = 0.996 * 0.5 * (line[j] + line[(j + 1) % period])
    return out


def hit(rng, smooth, seconds=0.12):
    n = int(RATE * seconds)
    out, last = [], 0.0
    for i in range(n):
        last += smooth * (rng.uniform(-1, 1) - last)
        out.append(last * math.exp(-30 * i / n))
    return out


def main(folder):
    rng = random.Random(14)
    for name in ("tones", "plucks", "hits"):
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    for k in range(12):
        write(os.path.join(folder, "tones", "%d.wav" % k), bell(440 * 2 ** (k / 12)))
    for k, freq in enumerate((196, 247, 294, 392, 494)):
        write(os.path.join(folder, "plucks", "%d.wav" % k), pluck(rng, freq))
    for k, smooth in enumerate((1.0, 0.5, 0.2, 0.05)):
        write(os.path.join(folder, "hits", "%d.wav" % k), hit(rng, smooth))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "samples"))
