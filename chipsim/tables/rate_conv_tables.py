#!/usr/bin/env python3
"""Generates the rate_conv_*.inc files: the polyphase tables of the effect
unit's rate converter between the output rate and 48 kHz.

The 24000 and 32000 Hz sets are fixed data and are copied as they stand. For
22050 and 44100 Hz only phase 0 of each table is fixed; the other phases are
designed here. Each such table is the polyphase split of one symmetric low-pass
prototype h(t) on [-T/2, T/2] (t in taps, T taps, P phases):

    row k, tap j = h(j - T/2 + k/P)

so that row 0 holds the samples at t = j - T/2 and row P - k is row k reversed.

The prototype is a Kaiser-windowed sinc plus a smooth correction (symmetric
cubic B-splines, knots every quarter tap): the fixed rows are not a windowed
sinc on their own. The correction is chosen by least squares under exact
constraints: h passes through the fixed phase-0 row and has no response at whole
multiples of the tap rate (all phases share one sum), while the weighted error
over pass and stop band is made small, reweighted round by round (Lawson) so
that the largest error, not the total, comes down. Every phase is then scaled
to the fixed row's sum and rounded so that its integer sum equals it exactly,
row 0 coming out as the fixed row.

The two up tables (22050 and 44100 Hz into 48 kHz) share one prototype in units
of input samples: the 44100 table's phase k is the 22050 table's phase 2k.

Pure Python 3, no third-party modules; run from anywhere:
    python3 chipsim/tables/rate_conv_tables.py
"""

import math
import os

# ---- fixed data --------------------------------------------------------------

UP_24000 = [[16384, 16384], [32768, 0]]
DOWN_24000 = [[32768]]

UP_32000 = [
    [-83, 223, 814, -1434, 2961, -6165, 20588, 20588, -6165, 2961, -1434, 814, 223],
    [-173, 800, -319, 212, 490, -2603, 29616, 7625, -3817, 2399, -1458, 1171, -126],
    [-126, 1171, -1458, 2399, -3817, 7625, 29616, -2603, 490, 212, -319, 800, -173],
]
DOWN_32000 = [
    [-62, -258, 203, 747, -590, -511, 2062, -1031, -3530, 9449, 20643, 9449, -3530, -1031,
     2062, -511, -590, 747, 203, -258],
    [-176, -155, 635, 262, -1074, 934, 1470, -3661, 1195, 17374, 17374, 1195, -3661, 1470,
     934, -1074, 262, 635, -155, -176],
]

# Phase 0 of the designed tables.
UP_ROW0 = [-28, 338, -459, 696, -957, 1208, -1418, 1557, 31162, 1557, -1418, 1208, -957,
           696, -459, 338]
DOWN_44100_ROW0 = [-101, -537, 617, -409, -137, 1778, -5247, 20308, 20308, -5247, 1778,
                   -137, -409, 617, -537]
DOWN_22050_ROW0 = [-115, -97, -59, 251, 539, 207, -574, -580, 673, 1397, -329, -2709,
                   -1018, 6094, 13101, 13101, 6094, -1018, -2709, -329, 1397, 673, -580,
                   -574, 207, 539, 251, -59, -97]

# Prototype targets, frequencies in cycles per tap. Pass edge: the band
# held flat; stop edge: where images and aliases of the pass band must vanish.
#   up (input-rate taps): pass to 0.40 (17.6 kHz at 44100), stop from 0.60.
#   down 44100 (48 kHz taps): pass to 0.36 (17.3 kHz), stop from 0.54, the first
#     image of 22.05 kHz content.
#   down 22050 (48 kHz taps): pass to 0.17 (8.2 kHz), stop from 0.28 (13.4 kHz,
#     whose alias lands above 8.6 kHz).
# The pass weight says how much a pass-band error counts against a stop-band
# error. The fixed rows carry a pass-band ripple of about 0.2 dB of their own
# (it shows in the response of row 0 alone), so holding the pass band much
# flatter than that would only push the ripple into the stop band.
DESIGNS = {
    "up": dict(row0=UP_ROW0, phases=320, pass_edge=0.40, stop_edge=0.60, pass_weight=0.02),
    "down_44100": dict(row0=DOWN_44100_ROW0, phases=147, pass_edge=0.36, stop_edge=0.54,
                       pass_weight=0.03),
    "down_22050": dict(row0=DOWN_22050_ROW0, phases=147, pass_edge=0.17, stop_edge=0.28,
                       pass_weight=0.02),
}

KNOT_SPACING = 0.25   # taps between B-spline knots of the correction
KAISER_BETA = 5.0
LAWSON_ROUNDS = 30
REGULARISATION = 1e-9 # keeps the correction small where the bands do not care
STOP_LIMIT = 3.0      # the stop band is fitted up to here (beyond, all terms decay fast)
FREQ_STEP = 0.005


# ---- small numerics -------------------------------------------------------------

def sinc(x):
    return 1.0 if x == 0.0 else math.sin(math.pi * x) / (math.pi * x)


def bessel_i0(x):
    total, term, k = 1.0, 1.0, 1
    while term > 1e-17 * total:
        term *= (x / (2 * k)) ** 2
        total += term
        k += 1
    return total


def kaiser(u, beta):
    if abs(u) > 1.0:
        return 0.0
    return bessel_i0(beta * math.sqrt(1.0 - u * u)) / bessel_i0(beta)


def cubic_bspline(x):
    x = abs(x)
    if x < 1.0:
        return 2.0 / 3.0 - x * x + 0.5 * x ** 3
    if x < 2.0:
        return (2.0 - x) ** 3 / 6.0
    return 0.0


def solve(a, b):
    """Gaussian elimination with partial pivoting; a is square, b a vector."""
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for col in range(n):
        piv = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[piv] = m[piv], m[col]
        if m[col][col] == 0.0:
            raise ValueError("singular system")
        for r in range(col + 1, n):
            f = m[r][col] / m[col][col]
            if f != 0.0:
                row_r, row_c = m[r], m[col]
                for c in range(col, n + 1):
                    row_r[c] -= f * row_c[c]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        s = m[r][n] - sum(m[r][c] * x[c] for c in range(r + 1, n))
        x[r] = s / m[r][r]
    return x


# ---- prototype design -----------------------------------------------------------

def design_prototype(row0, phases, pass_edge, stop_edge, pass_weight):
    """Prototype values on the grid t = -T/2 + n/P, n = 0 .. P*T - 1."""
    taps = len(row0)
    half = taps / 2.0
    grid = [-half + n / phases for n in range(phases * taps)]
    target_sum = sum(row0)

    cutoff = 0.5 * (pass_edge + stop_edge)
    def base_shape(t):
        return 2.0 * cutoff * sinc(2.0 * cutoff * t) * kaiser(t / half, KAISER_BETA)
    row0_t = [j - half for j in range(taps)]
    scale = target_sum / sum(base_shape(t) for t in row0_t)
    base = [scale * base_shape(t) for t in grid]

    # Symmetric correction basis: b_m(t) = B((t - m d)/d) + B((t + m d)/d).
    d = KNOT_SPACING
    count = int(math.ceil((half + d) / d)) + 1
    def basis(m, t):
        if m == 0:
            return cubic_bspline(t / d)
        return cubic_bspline((t - m * d) / d) + cubic_bspline((t + m * d) / d)
    support = []  # per basis: [(grid index, value)]
    for m in range(count):
        pts = []
        for n, t in enumerate(grid):
            v = basis(m, t)
            if v != 0.0:
                pts.append((n, v))
        support.append(pts)

    def response_rows(freqs):
        """Real responses of base and each basis function at the frequencies."""
        out = []
        for f in freqs:
            w = 2.0 * math.pi * f
            cosines = [math.cos(w * t) for t in grid]
            hb = sum(v * c for v, c in zip(base, cosines))
            hm = [sum(v * cosines[n] for n, v in pts) for pts in support]
            out.append((hb, hm))
        return out

    nb = count
    steps = int(round((STOP_LIMIT - stop_edge) / FREQ_STEP))
    stop_freqs = [stop_edge + i * FREQ_STEP for i in range(steps + 1)]
    pass_freqs = [i * FREQ_STEP for i in range(int(pass_edge / FREQ_STEP) + 1)]
    (hb0, hm0), = response_rows([0.0])
    # Error terms e(f) = e0 + sum a_m e_m: the response itself in the stop band,
    # its departure from the DC gain in the pass band (weighted).
    terms = [(hb, hm) for hb, hm in response_rows(stop_freqs)]
    terms += [(pass_weight * (hb - hb0), [pass_weight * (a - b) for a, b in zip(hm, hm0)])
              for hb, hm in response_rows(pass_freqs)]
    # Exact passage through row 0: one constraint per distinct |t| of row 0.
    distinct = sorted({abs(t) for t in row0_t})
    cons, cons_rhs = [], []
    for a in distinct:
        j = row0_t.index(-a)
        cons.append([basis(m, a) for m in range(nb)])
        cons_rhs.append(row0[j] - scale * base_shape(row0_t[j]))
    # Equal phase sums: no response at whole multiples of the tap rate, so that
    # scaling each phase to the common sum leaves the prototype as designed.
    for k in range(1, int(STOP_LIMIT) + 1):
        (hb, hm), = response_rows([float(k)])
        cons.append(hm)
        cons_rhs.append(-hb)
    nc = len(cons)

    # Least squares under the constraints, reweighted (Lawson) towards the
    # smallest largest error over both bands.
    weights = [1.0] * len(terms)
    coef = None
    for _ in range(LAWSON_ROUNDS):
        gram = [[0.0] * nb for _ in range(nb)]
        rhs = [0.0] * nb
        for w, (e0, em) in zip(weights, terms):
            for i in range(nb):
                rhs[i] -= w * e0 * em[i]
                gi, wi = gram[i], w * em[i]
                for k in range(nb):
                    gi[k] += wi * em[k]
        norm = max(gram[i][i] for i in range(nb))
        kkt = [[0.0] * (nb + nc) for _ in range(nb + nc)]
        vec = [0.0] * (nb + nc)
        for i in range(nb):
            for k in range(nb):
                kkt[i][k] = 2.0 * gram[i][k]
            kkt[i][i] += 2.0 * REGULARISATION * norm
            vec[i] = 2.0 * rhs[i]
        for c in range(nc):
            for m in range(nb):
                kkt[nb + c][m] = cons[c][m]
                kkt[m][nb + c] = cons[c][m]
            vec[nb + c] = cons_rhs[c]
        coef = solve(kkt, vec)[:nb]
        errors = [abs(e0 + sum(a * b for a, b in zip(coef, em))) for e0, em in terms]
        total = sum(w * e for w, e in zip(weights, errors))
        weights = [w * e / total for w, e in zip(weights, errors)]

    proto = base[:]
    for m, pts in enumerate(support):
        for n, v in pts:
            proto[n] += coef[m] * v
    return proto


def round_to_sum(values, target, pairs):
    """Rounds values so that their integer sum is target; pairs (i, k) of
    positions that must stay equal are adjusted together."""
    out = [int(math.floor(v + 0.5)) for v in values]
    groups = []
    seen = set()
    for i, k in pairs:
        groups.append((i, k) if i != k else (i,))
        seen.update((i, k))
    groups += [(i,) for i in range(len(values)) if i not in seen]
    diff = target - sum(out)
    while diff != 0:
        sign = 1 if diff > 0 else -1
        # The group whose rounding moved it furthest the other way, fitting in diff.
        cands = [g for g in groups if len(g) <= abs(diff)]
        if not cands:
            raise ValueError("cannot reach the row sum")
        g = max(cands, key=lambda g: sign * (values[g[0]] - out[g[0]]))
        for i in g:
            out[i] += sign
        diff -= sign * len(g)
    return out


def polyphase_table(proto, row0, phases):
    taps = len(row0)
    target = sum(row0)
    table = [None] * phases
    table[0] = list(row0)
    for k in range(1, phases // 2 + 1):
        raw = [proto[j * phases + k] for j in range(taps)]
        s = sum(raw)
        scaled = [v * target / s for v in raw]
        if 2 * k == phases:  # its own mirror image
            pairs = [(j, taps - 1 - j) for j in range(taps // 2)]
            if taps % 2:
                pairs.append((taps // 2, taps // 2))
        else:
            pairs = []
        table[k] = round_to_sum(scaled, target, pairs)
        table[phases - k] = table[k][::-1]
    return table


# ---- checks and report --------------------------------------------------------------

def table_response_db(table, freqs):
    """Magnitude in dB (relative to DC) of the prototype a table spells out."""
    phases, taps = len(table), len(table[0])
    pts = []
    for k in range(phases):
        for j in range(taps):
            pts.append((j - taps / 2.0 + k / phases, table[k][j]))
    dc = sum(v for _, v in pts)
    out = []
    for f in freqs:
        w = 2.0 * math.pi * f
        re = sum(v * math.cos(w * t) for t, v in pts)
        im = sum(v * math.sin(w * t) for t, v in pts)
        out.append(20.0 * math.log10(max(math.hypot(re, im) / dc, 1e-12)))
    return out


def check_table(name, table, row0, pass_edge, stop_edge, report):
    phases, taps = len(table), len(table[0])
    assert table[0] == row0, name
    for k in range(1, phases):
        assert table[phases - k] == table[k][::-1], (name, k)
        assert sum(table[k]) == sum(row0), (name, k)
    pass_db = table_response_db(table, [pass_edge * i / 40 for i in range(41)])
    stop_db = table_response_db(table, [stop_edge + (phases / 2.0 - stop_edge) * i / 1500
                                        for i in range(1501)])
    report.append("%s: %d phases x %d taps, pass band (to %.2f) %+.2f .. %+.2f dB, "
                  "stop band (from %.2f) below %.1f dB"
                  % (name, phases, taps, pass_edge, min(pass_db), max(pass_db), stop_edge,
                     max(stop_db)))


def c_rows(table):
    lines = []
    for row in table:
        lines.append("    " + ", ".join(str(v) for v in row) + ",")
    return "\n".join(lines)


def main():
    protos = {name: design_prototype(design["row0"], design["phases"], design["pass_edge"],
                                     design["stop_edge"], design["pass_weight"])
              for name, design in DESIGNS.items()}
    up_22050 = polyphase_table(protos["up"], UP_ROW0, 320)
    up_44100 = [up_22050[2 * k] for k in range(160)]
    down_44100 = polyphase_table(protos["down_44100"], DOWN_44100_ROW0, 147)
    down_22050 = polyphase_table(protos["down_22050"], DOWN_22050_ROW0, 147)

    report = []
    up = DESIGNS["up"]
    check_table("up 22050", up_22050, UP_ROW0, up["pass_edge"], up["stop_edge"], report)
    check_table("up 44100", up_44100, UP_ROW0, up["pass_edge"], up["stop_edge"], report)
    for name, table in (("down 44100", down_44100), ("down 22050", down_22050)):
        design = DESIGNS[name.replace(" ", "_")]
        check_table(name, table, design["row0"], design["pass_edge"], design["stop_edge"], report)

    tables = [
        ("rate_conv_up_22050", up_22050), ("rate_conv_down_22050", down_22050),
        ("rate_conv_up_24000", UP_24000), ("rate_conv_down_24000", DOWN_24000),
        ("rate_conv_up_32000", UP_32000), ("rate_conv_down_32000", DOWN_32000),
        ("rate_conv_up_44100", up_44100), ("rate_conv_down_44100", down_44100),
    ]
    here = os.path.dirname(os.path.abspath(__file__))
    notes = {"rate_conv_up_22050": report[0], "rate_conv_up_44100": report[1],
             "rate_conv_down_44100": report[2], "rate_conv_down_22050": report[3]}
    for name, table in tables:
        lines = ["// Generated by rate_conv_tables.py; do not edit.",
                 "// %d phases x %d taps, tap 0 multiplying the newest sample."
                 % (len(table), len(table[0]))]
        if name in notes:
            lines.append("// Designed: " + notes[name].split("taps, ", 1)[1] + ".")
        lines.append(c_rows(table))
        with open(os.path.join(here, name + ".inc"), "w") as f:
            f.write("\n".join(lines) + "\n")
    for line in report:
        print(line)


if __name__ == "__main__":
    main()
