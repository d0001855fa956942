#!/usr/bin/env python3
"""Generates sound_rom_image.inc, the chip's built-in 64 KB sample data.

Every sample is signed 16-bit, big-endian. Layout (byte addresses):

  0x0000-0x3FFF  32 single-cycle waveforms, 256 samples (512 bytes) each;
                 waveform w starts at w * 0x200:
                   0 sine, 1 triangle, 2 saw, 3 square, 4 pulse 25 %,
                   5 pulse 12.5 %, 6 half-wave sine, 7 full-wave sine,
                   8-15 organ drawbar mixes, 16-23 odd/even harmonic blends,
                   24-31 spectra falling off as 1/n^p, p = 0.5 to 2.25
  0x4000-0xFFFF  one-shot sounds at a nominal 24000 Hz:
                   0x4000 kick     4096 samples
                   0x6000 snare    4096 samples
                   0x8000 closed hat 1024 samples
                   0x8800 open hat 3072 samples
                   0xA000 tom      3072 samples
                   0xB800 clap     2048 samples
                   0xC800 pluck    4096 samples (220 Hz)
                   0xE800 noise    3072 samples (white, loopable)

All sounds are synthesised here; run from this folder: python3 sound_rom_gen.py
"""
import math

RATE = 24000.0
WAVE_LEN = 256
PEAK = 30000


class Lcg:
    """Deterministic white noise in -1 .. 1."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.s >> 8) / float(1 << 23) - 1.0


def normalise(xs, peak=PEAK):
    m = max(abs(x) for x in xs) or 1.0
    return [int(round(x * peak / m)) for x in xs]


def additive(amps, phases=None):
    """One cycle from harmonic amplitudes amps[0] (fundamental) upwards."""
    out = []
    for i in range(WAVE_LEN):
        t = 2.0 * math.pi * i / WAVE_LEN
        s = 0.0
        for n, a in enumerate(amps, start=1):
            if a:
                ph = phases[n - 1] if phases else 0.0
                s += a * math.sin(n * t + ph)
        out.append(s)
    return normalise(out)


def waveforms():
    h = 48  # harmonics kept below the 256-sample Nyquist limit of 128
    waves = []
    waves.append(additive([1.0]))
    waves.append(additive([((-1) ** ((n - 1) // 2)) / (n * n) if n % 2 else 0.0
                           for n in range(1, h + 1)]))
    waves.append(additive([1.0 / n for n in range(1, h + 1)]))
    waves.append(additive([1.0 / n if n % 2 else 0.0 for n in range(1, h + 1)]))
    for duty in (0.25, 0.125):
        # Pulse: a_n = sin(pi n d) / n with cosine phase.
        waves.append(additive([math.sin(math.pi * n * duty) / n for n in range(1, h + 1)],
                              [math.pi / 2] * h))
    half = [max(0.0, math.sin(2 * math.pi * i / WAVE_LEN)) for i in range(WAVE_LEN)]
    mean = sum(half) / WAVE_LEN
    waves.append(normalise([x - mean for x in half]))
    full = [abs(math.sin(2 * math.pi * i / WAVE_LEN)) for i in range(WAVE_LEN)]
    mean = sum(full) / WAVE_LEN
    waves.append(normalise([x - mean for x in full]))
    drawbars = [
        [8, 8, 8, 0, 0, 0, 0, 0], [8, 0, 8, 0, 8, 0, 0, 0], [8, 6, 4, 2, 0, 0, 0, 0],
        [6, 8, 0, 6, 0, 0, 4, 0], [8, 0, 0, 8, 0, 0, 0, 8], [4, 8, 8, 4, 2, 0, 0, 0],
        [8, 4, 0, 0, 4, 0, 0, 2], [8, 8, 6, 6, 4, 4, 2, 2],
    ]
    for bars in drawbars:
        waves.append(additive([b / 8.0 for b in bars]))
    for k in range(8):
        even = k / 7.0
        waves.append(additive([(1.0 if n % 2 else even) / n for n in range(1, h + 1)]))
    for k in range(8):
        p = 0.5 + 0.25 * k
        waves.append(additive([1.0 / n ** p for n in range(1, h + 1)]))
    assert len(waves) == 32
    return waves


def env(i, tau):
    return math.exp(-i / (tau * RATE))


def kick(n):
    out, ph = [], 0.0
    for i in range(n):
        f = 45.0 + 105.0 * env(i, 0.03)
        ph += 2 * math.pi * f / RATE
        out.append(math.sin(ph) * env(i, 0.09))
    return normalise(out)


def snare(n):
    rnd, out, ph = Lcg(1), [], 0.0
    for i in range(n):
        ph += 2 * math.pi * 185.0 / RATE
        out.append(0.6 * rnd.next() * env(i, 0.05) + 0.5 * math.sin(ph) * env(i, 0.03))
    return normalise(out)


def hat(n, tau, seed):
    rnd, out, prev = Lcg(seed), [], 0.0
    for i in range(n):
        x = rnd.next()
        out.append((x - prev) * env(i, tau))  # first difference: a crude high-pass
        prev = x
    return normalise(out, 20000)


def tom(n):
    out, ph = [], 0.0
    for i in range(n):
        f = 110.0 + 90.0 * env(i, 0.05)
        ph += 2 * math.pi * f / RATE
        out.append(math.sin(ph) * env(i, 0.12))
    return normalise(out)


def clap(n):
    rnd, out = Lcg(7), []
    bursts = [0, 240, 480, 720]
    for i in range(n):
        e = 0.0
        for b in bursts:
            if i >= b:
                e = max(e, env(i - b, 0.006 if b < 720 else 0.03))
        out.append(rnd.next() * e)
    return normalise(out, 24000)


def pluck(n, freq=220.0):
    rnd = Lcg(11)
    period = int(round(RATE / freq))
    line = [rnd.next() for _ in range(period)]
    out = []
    for i in range(n):
        j = i % period
        x = line[j]
        out.append(x)
        line[j] = 0.996 * 0.5 * (x + line[(j + 1) % period])
    return normalise(out)


def noise(n):
    rnd = Lcg(23)
    return normalise([rnd.next() for _ in range(n)], 24000)


def build():
    samples = []
    for w in waveforms():
        samples += w
    layout = [(0x4000, kick(4096)), (0x6000, snare(4096)), (0x8000, hat(1024, 0.01, 3)),
              (0x8800, hat(3072, 0.06, 5)), (0xA000, tom(3072)), (0xB800, clap(2048)),
              (0xC800, pluck(4096)), (0xE800, noise(3072))]
    for addr, sound in layout:
        assert len(samples) * 2 == addr, hex(addr)
        samples += sound
    assert len(samples) * 2 == 0x10000
    image = bytearray()
    for s in samples:
        assert -32768 <= s <= 32767
        image += (s & 0xFFFF).to_bytes(2, "big")
    return image


def main():
    image = build()
    with open("sound_rom_image.inc", "w", newline="\n") as f:
        f.write("// Generated by sound_rom_gen.py; do not edit.\n")
        for i in range(0, len(image), 16):
            f.write(",".join("0x%02X" % b for b in image[i:i + 16]) + ",\n")


if __name__ == "__main__":
    main()
