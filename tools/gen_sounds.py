#!/usr/bin/env python3
"""Writes the game's sound effects into assets/sounds/ as small 16-bit mono WAVs.

The sounds are synthesised (tones, sweeps and noise under an envelope) so the
repository carries no recorded audio. The output is reproducible: run it again
after changing a recipe and commit the files it writes.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 16000


def envelope(i, count, attack, release):
    t = i / RATE
    left = (count - i) / RATE
    e = 1.0
    if attack > 0 and t < attack:
        e = t / attack
    if release > 0 and left < release:
        e = min(e, left / release)
    return e


def render(seconds, voice, attack=0.005, release=0.05, volume=0.6, seed=1):
    rng = random.Random(seed)
    count = int(seconds * RATE)
    out = []
    for i in range(count):
        v = voice(i / RATE, i / max(1, count - 1), rng)
        out.append(max(-1.0, min(1.0, v * envelope(i, count, attack, release) * volume)))
    return out


def sweep(f0, f1):
    phase = [0.0]

    def tone(_t, along, _rng):
        phase[0] = (phase[0] + (f0 + (f1 - f0) * along) / RATE) % 1.0
        return math.sin(2 * math.pi * phase[0])
    return tone


def door_open():
    # A pneumatic hiss that fades, over a low slide.
    slide = sweep(140, 90)
    return render(0.6, lambda t, a, r: 0.55 * (r.uniform(-1, 1) * (1 - a)) + 0.45 * slide(t, a, r),
                  attack=0.02, release=0.15, volume=0.5, seed=11)


def door_close():
    # The slide, then a thump as the leaves meet.
    slide = sweep(110, 70)

    def voice(t, a, r):
        thump = math.exp(-max(0.0, t - 0.32) * 30) * math.sin(2 * math.pi * 55 * t) if t > 0.32 else 0.0
        return 0.35 * r.uniform(-1, 1) * (1 - a) + 0.3 * slide(t, a, r) + 0.9 * thump
    return render(0.5, voice, attack=0.01, release=0.08, volume=0.6, seed=12)


def brake_squeal():
    # Loopable: whole periods of two close tones beating, with a little grit.
    def voice(t, _a, r):
        return 0.5 * math.sin(2 * math.pi * 2000 * t) + 0.35 * math.sin(2 * math.pi * 2004 * t) + 0.1 * r.uniform(-1, 1)
    return render(1.0, voice, attack=0.0, release=0.0, volume=0.35, seed=13)


def crash():
    # A noise burst with a falling rumble.
    rumble = sweep(80, 30)

    def voice(t, a, r):
        return 0.7 * r.uniform(-1, 1) * math.exp(-t * 3.5) + 0.5 * rumble(t, a, r)
    return render(1.2, voice, attack=0.002, release=0.3, volume=0.8, seed=14)


def explosion():
    # A sharp crack, a deep boom that sinks, and crackling debris that thins out.
    boom = sweep(60, 22)

    def voice(t, a, r):
        crack = r.uniform(-1, 1) * math.exp(-t * 25)
        debris = r.uniform(-1, 1) * (1.0 if r.random() < 0.08 * math.exp(-t * 2) else 0.0)
        return 0.6 * crack + 0.7 * boom(t, a, r) * math.exp(-t * 1.8) + 0.5 * debris
    return render(1.8, voice, attack=0.001, release=0.4, volume=0.9, seed=16)


def click():
    return render(0.05, lambda t, a, r: math.sin(2 * math.pi * 1500 * t) * math.exp(-t * 80),
                  attack=0.001, release=0.01, volume=0.6, seed=15)


SOUNDS = {
    "door_open": door_open,
    "door_close": door_close,
    "brake_squeal": brake_squeal,
    "crash": crash,
    "click": click,
    "explosion": explosion,
}


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")
    os.makedirs(root, exist_ok=True)
    for name, make in SOUNDS.items():
        path = os.path.join(root, name + ".wav")
        write(path, make())
        print(os.path.relpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
