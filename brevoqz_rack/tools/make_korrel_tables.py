#!/usr/bin/env python3
"""Writes the designed tables of the macro-oscillator's engines as C++ sources:

- the waveshaping curves `lut_ws_inverse_tan` and `lut_ws_bump` and the folding curves `lut_fold` and
  `lut_fold_2`: shape-preserving cubic curves through a few anchor values, made odd by mirroring;
- `wav_integrated_waves`: 192 band-limited single cycles of 256 samples, stored as their running sums
  (so the wavetable engines differentiate them back), each followed by a copy of its first 4 samples.

Pure Python and fully deterministic: running it again reproduces the committed sources byte for byte.

usage: make_korrel_tables.py [--check] OUTPUT_DIR   (normally brevoqz_rack/libs/macro_voice/mvoice)
       --check writes nothing and fails when the sources there differ from what the script writes.
"""
import math
import os
import sys

HEADER = "// clang-format off\n// Written by brevoqz_rack/tools/make_korrel_tables.py: edit the script, not this file.\n"


# --- Curves through anchors -------------------------------------------------------------------------

def pchip(xs, ys, at):
    """Monotone piecewise cubic Hermite interpolation (Fritsch-Carlson): passes through every anchor,
    adds no extremum between two of them, and has a continuous slope."""
    n = len(xs)
    h = [xs[k + 1] - xs[k] for k in range(n - 1)]
    delta = [(ys[k + 1] - ys[k]) / h[k] for k in range(n - 1)]
    d = [0.0] * n
    for k in range(1, n - 1):
        if delta[k - 1] * delta[k] <= 0:
            d[k] = 0.0
        else:
            w1 = 2 * h[k] + h[k - 1]
            w2 = h[k] + 2 * h[k - 1]
            d[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k])
    for end, (k0, k1) in ((0, (0, 1)), (n - 1, (n - 2, n - 3))):
        # One-sided three-point slope, kept to the sign of the end segment.
        hk0 = h[0] if end == 0 else h[n - 2]
        hk1 = h[1] if end == 0 else h[n - 3]
        dk0 = delta[0] if end == 0 else delta[n - 2]
        dk1 = delta[1] if end == 0 else delta[n - 3]
        s = ((2 * hk0 + hk1) * dk0 - hk0 * dk1) / (hk0 + hk1)
        if s * dk0 <= 0:
            s = 0.0
        elif dk0 * dk1 <= 0 and abs(s) > abs(3 * dk0):
            s = 3 * dk0
        d[end] = s
    out = []
    k = 0
    for x in at:
        while k < n - 2 and x > xs[k + 1]:
            k += 1
        t = (x - xs[k]) / h[k]
        t2, t3 = t * t, t * t * t
        out.append((2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h[k] * d[k]
                   + (-2 * t3 + 3 * t2) * ys[k + 1] + (t3 - t2) * h[k] * d[k + 1])
    return out


def odd_curve_257(anchors):
    """257 values for x = (i - 128)/128 from anchors on the negative half (index: value), odd about
    index 128. The slope at 0 comes from the mirrored anchors."""
    pts = dict(anchors)
    for i, v in anchors:
        pts[256 - i] = -v
    xs = sorted(pts)
    vals = pchip(xs, [float(pts[x]) for x in xs], range(257))
    table = [0] * 257
    for i in range(128):
        table[i] = int(round(vals[i]))
        table[256 - i] = -table[i]
    for i, v in anchors:
        assert table[i] == v
    return table


def fold_curve_516(anchors):
    """516 values odd about entry 256 from anchors on entries 256..515."""
    pts = dict(anchors)
    for i, v in anchors:
        if 256 < i <= 512:
            pts[512 - i] = -v
    xs = sorted(pts)
    vals = pchip(xs, [pts[x] for x in xs], range(516))
    table = [0.0] * 516
    for i in range(256, 516):
        table[i] = vals[i]
    for k in range(1, 257):
        table[256 - k] = -table[256 + k]
    table[256] = 0.0
    return table


WS_INVERSE_TAN = [(0, -32767), (1, -26872), (32, -17537), (64, -16384), (96, -15230), (127, -5895), (128, 0)]
WS_BUMP = [(0, 0), (8, -2752), (16, -11327), (32, -28018), (48, -28846), (64, -24861), (96, -8990),
           (112, -2454), (128, 0)]
FOLD = [(256, 0.0), (257, 0.07834), (264, 0.5614), (272, 0.7793), (280, 0.5417), (288, 0.0337),
        (296, -0.4028), (304, -0.503), (320, 0.2024), (336, 0.6923), (360, 0.3668), (384, 0.6793),
        (416, 0.826), (448, 0.911), (480, 0.9625), (512, 0.9981), (514, 1.0), (515, 1.0)]
FOLD_2 = [(256, 0.0), (257, 0.09636), (264, 0.475), (272, 0.6202), (288, -0.2577), (304, -0.6101),
          (320, 0.2501), (336, 0.4319), (360, -0.6612), (392, 0.565), (416, -0.6557), (448, -0.9036),
          (480, -0.9695), (512, -1.0), (514, -1.00137), (515, -1.00137)]


# --- Integrated single cycles ------------------------------------------------------------------------

CYCLE = 256
HARMONICS = 64
# A wave plays at (difference of consecutive stored samples) x 0.95/512.
PLAY_SCALE = 512.0 / 0.95
INTEGRAL_LIMIT = 32000.0


def sigma(k):
    """Lanczos sigma factor: tapers the top harmonics so no cycle rings."""
    x = math.pi * k / (HARMONICS + 1)
    return math.sin(x) / x


def gaussian(x):
    return math.exp(-0.5 * x * x)


# A spectrum is a list of (sine, cosine) amplitude pairs for harmonics 1..HARMONICS.

def classic(u, v):
    """Bank 0: from a near-sine (u = 0) to a full saw (u = 1); v removes the even harmonics (square)."""
    tilt = 1.0 + 3.0 * (1.0 - u)
    return [((1.0 - v if k % 2 == 0 else 1.0) * k ** -tilt, 0.0) for k in range(1, HARMONICS + 1)]


def formant(u, v):
    """Bank 1: a soft fundamental under a resonance that climbs with u and widens with v."""
    centre = 2.0 + 14.0 * u
    width = 3.0 + 4.0 * v
    return [(0.25 / k + gaussian((k - centre) / width), 0.0) for k in range(1, HARMONICS + 1)]


def pulse(u, v):
    """Bank 2: a pulse narrowing from square (u = 0) to a thin spike, darkened by v."""
    width = 0.5 - 0.4 * u
    return [(0.0, 2.0 * math.sin(math.pi * k * width) / (math.pi * k) * k ** (-0.8 * v))
            for k in range(1, HARMONICS + 1)]


def sweep(s):
    """The chord engine's sweep, s = 0..1: a mellow tone brightening while a resonance rises."""
    return [((1.0 / k) * math.exp(-(k - 1) / (1.0 + 24.0 * s * s)) + 0.6 * gaussian((k - (2.0 + 22.0 * s)) / 2.0), 0.0)
            for k in range(1, HARMONICS + 1)]


# The chord engine plays these 15 waves in this order as one sweep: which cells carry which point.
CHORD_WAVES = [177, 182, 180, 48, 49, 50, 55, 167, 166, 165, 164, 163, 162, 161, 160]
# Per bank, rows that carry the sweep: row -> sweep position (in 14ths) of columns 0..7. Columns not
# on the sweep take values that keep each row changing gently.
SWEEP_ROWS = {
    0: {6: [3.0, 4.0, 5.0, 5.2, 5.4, 5.6, 5.8, 6.0]},
    2: {4: [14.0 - c for c in range(8)], 6: [0.0, 0.0, 0.7, 1.4, 2.0, 1.5, 1.0, 0.5]},
}
SWEEP_REACH = 3.0  # rows over which a sweep row fades into its bank's own family
FAMILIES = [classic, formant, pulse]


def mix(spectra):
    """Weighted sum of spectra, each brought to unit power first so that neither drowns the other."""
    out = [(0.0, 0.0)] * HARMONICS
    for weight, spectrum in spectra:
        weight /= math.sqrt(sum(a * a + b * b for a, b in spectrum))
        out = [(a + weight * b, c + weight * d) for (a, c), (b, d) in zip(out, spectrum)]
    return out


def sweep_weights(bank, row):
    """How much each sweep row of a bank contributes to a row: fully on its own row, shared linearly
    between two sweep rows, fading into the bank's own family over SWEEP_REACH rows outside them."""
    marked = sorted(SWEEP_ROWS.get(bank, {}))
    if not marked:
        return {}
    if row in marked:
        return {row: 1.0}
    for lo, hi in zip(marked, marked[1:]):
        if lo < row < hi:
            t = (row - lo) / (hi - lo)
            return {lo: 1.0 - t, hi: t}
    nearest = min(marked, key=lambda r: abs(r - row))
    return {nearest: max(0.0, 1.0 - abs(row - nearest) / SWEEP_REACH)}


def cell_spectrum(bank, column, row):
    u, v = column / 7.0, row / 7.0
    parts = []
    rest = 1.0
    for sweep_row, w in sweep_weights(bank, row).items():
        parts.append((w, sweep(SWEEP_ROWS[bank][sweep_row][column] / 14.0)))
        rest -= w
    if rest > 0.0:
        parts.append((rest, FAMILIES[bank](u, v)))
    return mix(parts)


def render(spectrum):
    wave = []
    for n in range(CYCLE):
        x = 0.0
        for k, (a, b) in enumerate(spectrum, start=1):
            phase = 2.0 * math.pi * ((k * n) % CYCLE) / CYCLE
            x += sigma(k) * (a * math.sin(phase) + b * math.cos(phase))
        wave.append(x)
    mean = sum(wave) / CYCLE
    return [x - mean for x in wave]


def integrated_wave(spectrum):
    """The running sum of one cycle at near full level, centred, inside 16 bits, plus the wrap copy."""
    wave = render(spectrum)
    wave = [x / max(abs(x) for x in wave) for x in wave]
    running, total = [], 0.0
    for x in wave:
        total += x * PLAY_SCALE
        running.append(total)
    centre = (max(running) + min(running)) / 2.0
    running = [x - centre for x in running]
    peak = max(abs(x) for x in running)
    gain = min(1.0, INTEGRAL_LIMIT / peak)
    cycle = [int(round(x * gain)) for x in running]
    return cycle + cycle[:4]


def waves():
    out = []
    for bank in range(3):
        for row in range(8):
            for column in range(8):
                out.append(integrated_wave(cell_spectrum(bank, column, row)))
    return out


# --- Output ------------------------------------------------------------------------------------------

def rows(values, fmt, per_line):
    items = [fmt(v) for v in values]
    return ",\n".join("    " + ", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line))


def f32(x):
    s = "%.9g" % x
    if "." not in s and "e" not in s:
        s += ".0"
    return s + "f"


def curves_source():
    text = HEADER + '#include "DesignedTables.h"\n\nnamespace mvoice {\n\n'
    for name, table in (("lut_ws_inverse_tan", odd_curve_257(WS_INVERSE_TAN)),
                        ("lut_ws_bump", odd_curve_257(WS_BUMP))):
        text += "const std::array<int16_t, 257> %s = {{\n%s,\n}};\n\n" % (name, rows(table, str, 12))
    for name, table in (("lut_fold", fold_curve_516(FOLD)), ("lut_fold_2", fold_curve_516(FOLD_2))):
        text += "const std::array<float, 516> %s = {{\n%s,\n}};\n\n" % (name, rows(table, f32, 6))
    return text + "}  // namespace mvoice\n"


def waves_source():
    data = [x for wave in waves() for x in wave]
    text = HEADER + '#include "DesignedTables.h"\n\nnamespace mvoice {\n\n'
    text += "const std::array<int16_t, %d> wav_integrated_waves = {{\n%s,\n}};\n\n" % (len(data), rows(data, str, 13))
    return text + "}  // namespace mvoice\n"


def main():
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    if check:
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    stale = []
    for name, source in (("DesignedCurves.cpp", curves_source()), ("DesignedWaves.cpp", waves_source())):
        path = os.path.join(args[0], name)
        if check:
            with open(path) as f:
                if f.read() != source:
                    stale.append(path)
        else:
            with open(path, "w") as f:
                f.write(source)
    if stale:
        sys.exit("not what make_korrel_tables.py writes: " + ", ".join(stale))


if __name__ == "__main__":
    main()
