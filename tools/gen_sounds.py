#!/usr/bin/env python3
"""Writes the game's sound effects and music into assets/sounds/ as small 16-bit mono WAVs.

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


def rail_rumble():
    # Loopable: low, filtered noise over whole periods of a 60 Hz hum; the
    # rolling sound's slow layer.
    state = [0.0]

    def voice(t, _a, r):
        state[0] += 0.06 * (r.uniform(-1, 1) - state[0])
        return 2.2 * state[0] + 0.35 * math.sin(2 * math.pi * 60 * t)
    return render(1.0, voice, attack=0.0, release=0.0, volume=0.5, seed=16)


def rail_clatter():
    # Loopable: the wheels over rail joints, four knocks a second, over a
    # brighter grind; the rolling sound's fast layer.
    state = [0.0]

    def voice(t, _a, r):
        state[0] += 0.35 * (r.uniform(-1, 1) - state[0])
        knock_t = t % 0.25
        knock = math.exp(-knock_t * 60) * math.sin(2 * math.pi * 180 * knock_t)
        return 0.5 * state[0] + 0.8 * knock
    return render(1.0, voice, attack=0.0, release=0.0, volume=0.45, seed=17)


SOUNDS = {
    "door_open": door_open,
    "door_close": door_close,
    "brake_squeal": brake_squeal,
    "crash": crash,
    "click": click,
    "rail_rumble": rail_rumble,
    "rail_clatter": rail_clatter,
    "explosion": explosion,
}


MUSIC_RATE = 11025


def note_hz(semitone):
    # Semitones from A4.
    return 440.0 * 2 ** (semitone / 12.0)


def compose(bpm, bars, chords, melody, seed, lead=0.22, bass=0.28, drums=True, tail=0.0):
    """A loop of `bars` 4/4 bars: a bass on the chord roots, a soft pad, a
    plucked lead and, optionally, a light kick and hat. Chords and melody are
    semitone offsets from A4; a melody entry is (beat, semitone, beats)."""
    rng = random.Random(seed)
    beat = 60.0 / bpm
    seconds = bars * 4 * beat + tail
    count = int(seconds * MUSIC_RATE)
    out = [0.0] * count

    def add(start, length, f, level, decay, shape):
        first = int(start * MUSIC_RATE)
        n = min(count - first, int(length * MUSIC_RATE))
        phase = 0.0
        for i in range(max(0, n)):
            t = i / MUSIC_RATE
            phase = (phase + f / MUSIC_RATE) % 1.0
            env = min(1.0, t / 0.01) * math.exp(-t * decay) * min(1.0, (n - i) / (0.02 * MUSIC_RATE))
            out[first + i] += level * env * shape(phase)

    sine = lambda ph: math.sin(2 * math.pi * ph)
    soft_square = lambda ph: math.tanh(3 * math.sin(2 * math.pi * ph)) * 0.7
    for bar in range(bars):
        chord = chords[bar % len(chords)]
        start = bar * 4 * beat
        for b in range(4):
            add(start + b * beat, beat * 0.9, note_hz(chord[0] - 24), bass, 3.0, soft_square)
        for semitone in chord:
            add(start, 4 * beat, note_hz(semitone - 12), 0.06, 0.4, sine)
        if drums:
            for b in range(4):
                t0 = start + b * beat
                add(t0, 0.15, 60, 0.5, 25.0, sine)
                first = int((t0 + beat / 2) * MUSIC_RATE)
                for i in range(int(0.03 * MUSIC_RATE)):
                    if first + i < count:
                        out[first + i] += 0.05 * rng.uniform(-1, 1) * (1 - i / (0.03 * MUSIC_RATE))
    loop_beats = bars * 4
    for at, semitone, beats in melody:
        if at < loop_beats:
            add(at * beat, beats * beat, note_hz(semitone), lead, 2.5, sine)
    peak = max(1e-6, max(abs(v) for v in out))
    return [0.8 * v / peak for v in out]


def menu_music():
    # C, A minor, F, G; a bright walking tune over it.
    chords = [[3, 7, 10], [0, 3, 7], [-4, 0, 3], [-2, 2, 5]]
    tune = [0, 3, 7, 10, 7, 5, 3, 5]
    melody = [(i * 2, tune[i % len(tune)] + (12 if (i // 8) % 2 else 0), 1.5) for i in range(32)]
    return compose(112, 16, chords, melody, seed=21)


def drive_music(seed, chords, tune, bpm):
    melody = [(i, tune[i % len(tune)], 0.8) for i in range(0, 64, 1) if i % 4 != 3]
    return compose(bpm, 16, chords, melody, seed=seed, lead=0.15)


def level_music_1():
    return drive_music(31, [[0, 3, 7], [-4, 0, 3], [-9, -5, -2], [-2, 2, 5]], [12, 10, 7, 10, 12, 15, 12, 10], 124)


def level_music_2():
    return drive_music(32, [[-2, 2, 5], [3, 7, 10], [0, 3, 7], [5, 8, 12]], [5, 7, 10, 12, 10, 7, 5, 3], 132)


def level_complete():
    # A rising fanfare that ends on the tonic.
    melody = [(0, 3, 0.5), (0.5, 7, 0.5), (1, 10, 0.5), (1.5, 15, 2.5)]
    return compose(120, 2, [[3, 7, 10], [3, 7, 15]], melody, seed=41, lead=0.35, drums=False, tail=0.5)


def level_failed():
    # A falling line over a minor chord.
    melody = [(0, 7, 0.7), (0.75, 6, 0.7), (1.5, 5, 0.7), (2.25, 0, 2.5)]
    return compose(100, 1, [[0, 3, 7]], melody, seed=42, lead=0.35, drums=False, tail=1.0)


MUSIC = {
    "menu_music": menu_music,
    "level_music_1": level_music_1,
    "level_music_2": level_music_2,
    "level_complete": level_complete,
    "level_failed": level_failed,
}


def write(path, samples, rate=RATE):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")
    os.makedirs(root, exist_ok=True)
    for name, make in SOUNDS.items():
        path = os.path.join(root, name + ".wav")
        write(path, make())
        print(os.path.relpath(path))
    for name, make in MUSIC.items():
        path = os.path.join(root, name + ".wav")
        write(path, make(), MUSIC_RATE)
        print(os.path.relpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
