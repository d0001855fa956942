#!/usr/bin/env python3
"""Generates the FM engine's constant tables (fm_*.inc) beside this script.

Pure Python 3, no third-party modules. Run once after changing a rule:
    python3 chipsim/tables/fm_tables_gen.py
Where a printed reference value differs from the rule, the printed value wins;
those entries are listed in the OVERRIDES of each table below.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
RATES = [32000, 48000, 44100, 24000, 22050]  # block order of every per-rate table


def nearest(x):
    return int(math.floor(x + 0.5))


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


# ---------------------------------------------------------------- waveforms
def base_shape(shape, j):
    j %= 1024
    if shape == 0:
        return nearest(32766.845 * math.sin(2 * math.pi * (j + 0.5) / 1024))
    if shape == 1:
        v = nearest(1.4142136 * 32766.845 * math.sin(2 * math.pi * (j + 0.5) / 1024))
        return clamp(v, -32767, 32767)
    if shape == 2:
        if j <= 256:
            return min(128 * j, 32767)
        if j <= 511:
            return 128 * (512 - j)
        k = j - 512
        t = k / 256 if k <= 256 else (512 - k) / 256
        return -int(32767 * t)
    # sawtooth
    if j <= 511:
        return 64 * j
    return -int(32767 * (1024 - j) / 512)


def pulse(shape, i):
    if shape == 0:
        return 32767 if i < 512 else -32767
    if shape == 1:
        return 32767 if i < 512 else 0
    if shape == 2:
        return 32767 if i % 512 < 256 else 0
    return 32767 if i < 256 else 0


def waveform_slot(slot):
    shape, variant = divmod(slot, 8)
    if variant == 7 and shape != 0:
        return [0] * 1024  # user waveform slots 15, 23, 31
    if slot == 27:
        out = []
        for i in range(1024):
            if i < 128:
                out.append(64 * i)
            elif i < 512:
                out.append(0)
            elif i < 768:
                out.append(128 * (i - 512))
            else:
                out.append(0)
        return out
    out = []
    for i in range(1024):
        if variant == 0:
            v = base_shape(shape, i)
        elif variant == 1:
            v = base_shape(shape, i) if i < 512 else 0
        elif variant == 2:
            v = base_shape(shape, i % 512)
        elif variant == 3:
            v = base_shape(shape, i % 512) if i % 512 < 256 else 0
        elif variant == 4:
            v = base_shape(shape, 2 * i) if i < 512 else 0
        elif variant == 5:
            v = base_shape(shape, (2 * i) % 512) if i < 512 else 0
        elif variant == 6:
            v = pulse(shape, i)
        else:  # slot 7: exponential half wave, mirrored
            v = None
        out.append(v)
    if variant == 7:
        half = [nearest(32767 * (2 ** (1 - (i + 0.5) / 512) - 1)) for i in range(512)]
        out = half + [-half[1023 - i] for i in range(512, 1024)]
    return out


# ---------------------------------------------------------------- envelopes
# Attack time from silence to full scale at 22050 Hz, in ms, rate index 4-58.
ATTACK_MS_22050 = [
    2373.55, 1977.94, 1695.39, 1483.45, 1186.78, 988.97, 847.69, 741.73, 593.38,
    494.49, 423.85, 370.87, 296.69, 247.24, 211.92, 185.43, 148.35, 123.62, 105.96,
    92.72, 74.17, 61.81, 52.98, 46.36, 37.09, 30.91, 26.49, 23.18, 18.54, 15.45,
    13.25, 11.59, 9.27, 7.73, 6.62, 5.8, 4.64, 3.86, 3.31, 2.9, 2.32, 1.93, 1.66,
    1.45, 1.16, 0.97, 0.83, 0.4, 0.32, 0.27, 0.23, 0.2, 0.16, 0.13, 0.12]
RATE_FACTOR_22050 = 0.9658
ATTACK_OVERRIDES = {32000: {50: 78088421, 51: 162033474}}


def attack_seconds(i, rate):
    """Attack time of rate index i (4-58). At 22050 Hz the printed times hold. The
    other rates run 1 / 0.9658 slower: up to entry 49 the times are exactly
    12288 ms / (5 + i mod 4), halving per group of four (2457.6 ms at 4, 2048 ms
    at 5, 1 ms at 49; the printed 22050 Hz times are these x 0.9658, rounded),
    beyond that the printed time / 0.9658."""
    if rate == 22050:
        return ATTACK_MS_22050[i - 4] / 1000.0
    if i <= 49:
        return 12.288 / (5 + i % 4) / 2 ** (i // 4 - 1)
    return ATTACK_MS_22050[i - 4] / 1000.0 / RATE_FACTOR_22050


def attack_block(rate):
    out = []
    for i in range(64):
        if i < 4:
            out.append(0)
        elif i >= 59:
            out.append(0x80000000)
        else:
            t = attack_seconds(i, rate)
            out.append(min(nearest(2 ** 31 / (rate * t)), 0x80000000))
    for i, v in ATTACK_OVERRIDES.get(rate, {}).items():
        out[i] = v
    return out


DECAY_OVERRIDES = {32000: {4: 0x3FFFDE51, 11: 0x3FFF8A1C, 60: 0x381F9E91}}


def decay_block(rate):
    out = []
    for i in range(64):
        if i < 4:
            out.append(0x40000000)
            continue
        k = min(i, 60)
        d = 172.032 / ((4 + (k % 4)) * 2 ** ((k // 4) - 1))
        if rate == 22050:
            d *= RATE_FACTOR_22050
        out.append(nearest(2 ** 30 * 10 ** (-96 / (20 * rate * d))))
    for i, v in DECAY_OVERRIDES.get(rate, {}).items():
        out[i] = v
    for i in range(61, 64):
        out[i] = out[60]
    return out


LFO_STEPS = {
    32000: [255014, 563714, 818728, 966367],
    48000: [170009, 375810, 545819, 644245],
    44100: [185044, 409045, 594088, 701219],
    24000: [340018, 751620, 1091638, 1288490],
    22050: [370088, 818089, 1188177, 1402438],
}

# ---------------------------------------------------------------- pitch
DETUNE = [
    [0] * 32,
    [0, 0, 0, 0, 3277, 3277, 3277, 3277, 3277, 3277, 3277, 3277, 5898, 5898, 5898, 5898,
     5898, 9175, 9175, 9175, 11796, 11796, 11796, 15073, 15073, 17695, 17695, 20971,
     24248, 24248, 24248, 24248],
    [3277, 3277, 3277, 3277, 5898, 5898, 5898, 5898, 5898, 9175, 9175, 9175, 11796,
     11796, 11796, 15073, 15073, 17695, 17695, 20971, 24248, 24248, 26870, 30147, 32768,
     36045, 38666, 41943, 47841, 47841, 47841, 47841],
    [5898, 5898, 5898, 5898, 9175, 9175, 9175, 9175, 11796, 11796, 11796, 15073, 15073,
     18350, 18350, 20972, 24248, 24248, 26870, 30147, 32768, 36045, 38666, 41943, 47841,
     51118, 57016, 59638, 65536, 65536, 65536, 65536],
]
NOTE = [0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3]
MULTIPLE = [16384, 32768, 65536, 98304, 131072, 163840, 196608, 229376, 262144, 294912,
            327680, 46341, 393216, 49086, 29196, 491520]


def vibrato_row(r):
    c = 3.35 * r
    rmax = 2 ** (c / 1200)
    rmin = 2 ** (-c / 1200)
    out = []
    for i in range(4096):
        if i <= 1024:
            x = 1 + (rmax - 1) * i / 1024
        elif i <= 2048:
            x = rmax - (rmax - 1) * (i - 1024) / 1024
        elif i <= 3072:
            x = 1 - (1 - rmin) * (i - 2048) / 1024
        else:
            x = rmin + (1 - rmin) * (i - 3072) / 1024
        out.append(nearest(2 ** 20 * x))
    return out


TREMOLO_DB = [1.3, 2.8, 5.8, 11.8]


def tremolo_row(a):
    out = []
    for i in range(4096):
        t = i / 2048 if i <= 2048 else (4096 - i) / 2048
        out.append(nearest(32768 * 10 ** (-a * t / 20)))
    return out


# ---------------------------------------------------------------- levels
def sustain_table():
    return [nearest(2 ** 31 * 10 ** (-3 * k / 20)) for k in range(15)] + [0xBBCC]


def total_level_table():
    return [min(nearest(32768 * 10 ** (-0.75 * k / 20)), 32767) for k in range(64)]


KSL_K = [0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64]
KSL_UNIT_DB = [0.1875, 0.375, 0.75]


def key_scale_row(row):
    k = list(KSL_K)
    if row == 1:
        k[3] = 43
    out = []
    for x in range(128):
        f, b = divmod(x, 8)
        units = max(0, k[f] - 8 * (8 - b))
        out.append(min(nearest(32768 * 10 ** (-units * KSL_UNIT_DB[row] / 20)), 32767))
    return out


FEEDBACK_SHIFT = [0, 8, 7, 6, 5, 4, 3, 2]
FEEDBACK_MASK = [1023, 1023, 1023, 1023, 1023, 1023, 1022, 1020]


# ---------------------------------------------------------------- output
def rows_text(rows, per_line, fmt):
    lines = []
    for row in rows:
        lines.append("{")
        for s in range(0, len(row), per_line):
            lines.append("    " + ", ".join(fmt(v) for v in row[s:s + per_line]) + ",")
        lines.append("},")
    return "\n".join(lines)


def flat_text(row, per_line, fmt):
    return "\n".join(", ".join(fmt(v) for v in row[s:s + per_line]) + ","
                     for s in range(0, len(row), per_line))


def write(name, body, what):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("// Generated by fm_tables_gen.py: " + what + ". Do not edit.\n")
        f.write(body + "\n")


def dec(v):
    return str(v)


def hexu(v):
    return "0x%08Xu" % v


def main():
    write("fm_waveforms.inc", rows_text([waveform_slot(s) for s in range(32)], 16, dec),
          "32 waveform slots of 1024 samples")
    write("fm_attack.inc", rows_text([attack_block(r) for r in RATES], 8, hexu),
          "attack addend by rate index, rates 32000 48000 44100 24000 22050")
    write("fm_decay.inc", rows_text([decay_block(r) for r in RATES], 8, hexu),
          "Q30 decay multiplier by rate index, rates 32000 48000 44100 24000 22050")
    write("fm_lfo_step.inc", rows_text([LFO_STEPS[r] for r in RATES], 4, dec),
          "LFO phase steps, rates 32000 48000 44100 24000 22050")
    write("fm_detune.inc", rows_text(DETUNE, 16, dec), "detune offsets, Hz in Q16")
    write("fm_note.inc", flat_text(NOTE, 16, dec), "detune key code low part")
    write("fm_multiple.inc", flat_text(MULTIPLE, 8, dec), "frequency multiples, Q15")
    write("fm_vibrato.inc", rows_text([vibrato_row(r) for r in range(1, 32)], 12, dec),
          "vibrato ratios, Q20, rows 1-31")
    write("fm_tremolo.inc", rows_text([tremolo_row(a) for a in TREMOLO_DB], 16, dec),
          "tremolo gains, Q15, rows 1-4")
    write("fm_sustain.inc", flat_text(sustain_table(), 4, hexu), "sustain targets")
    write("fm_total_level.inc", flat_text(total_level_table(), 16, dec),
          "total level gains, Q15")
    write("fm_key_scale.inc", rows_text([key_scale_row(r) for r in range(3)], 16, dec),
          "key-scale gains, Q15")
    write("fm_feedback_shift.inc", flat_text(FEEDBACK_SHIFT, 8, dec), "feedback shifts")
    write("fm_feedback_mask.inc", flat_text(FEEDBACK_MASK, 8, dec),
          "modulation index masks")


if __name__ == "__main__":
    main()
