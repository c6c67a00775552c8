#!/usr/bin/env python3
"""Writes the speech engine's data: the LPC excitation pulse and five banks of nonsense words coded
as linear-prediction frames.

The words are synthetic. Each phoneme is a set of formant targets (frequency and bandwidth at the
8 kHz synthesis rate); a frame's formants become an all-pole filter, the step-down recursion turns its
polynomial into reflection coefficients (signs checked against the synthesizer's lattice below), and
every value is quantised to the nearest code of the decoder's tables. Energy and pitch follow
syllable-level contours; stops close with silent frames and open with an unvoiced burst. Everything
is computed here from fixed numbers, with a fixed generator, so the output never changes.

usage: make_korrel_speech.py OUTPUT.cpp
"""
import math
import sys

RATE = 8000.0

# The decoder's coding tables (value per code).
ENERGY = [0, 2, 3, 4, 5, 7, 10, 15, 20, 32, 41, 57, 81, 114, 161, 255]
PERIOD = [0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
          39, 40, 41, 42, 43, 45, 47, 49, 51, 53, 54, 57, 59, 61, 63, 66, 69, 71, 73, 77, 79, 81, 85, 87,
          92, 95, 99, 102, 106, 110, 115, 119, 123, 128, 133, 138, 143, 149, 154, 160]
K_TABLES = [
    ([-32064, -31872, -31808, -31680, -31552, -31424, -31232, -30848, -30592, -30336, -30016, -29696,
      -29376, -28928, -28480, -27968, -26368, -24256, -21632, -18368, -14528, -10048, -5184, 0, 5184,
      10048, 14528, 18368, 21632, 24256, 26368, 27968], 32768.0),
    ([-20992, -19328, -17536, -15552, -13440, -11200, -8768, -6272, -3712, -1088, 1536, 4160, 6720,
      9216, 11584, 13824, 15936, 17856, 19648, 21248, 22656, 24000, 25152, 26176, 27072, 27840, 28544,
      29120, 29632, 30080, 30464, 32384], 32768.0),
    ([-110, -97, -83, -70, -56, -43, -29, -16, -2, 11, 25, 38, 52, 65, 79, 92], 128.0),
    ([-82, -68, -54, -40, -26, -12, 1, 15, 29, 43, 57, 71, 85, 99, 113, 126], 128.0),
    ([-82, -70, -59, -47, -35, -24, -12, -1, 11, 23, 34, 46, 57, 69, 81, 92], 128.0),
    ([-64, -53, -42, -31, -20, -9, 3, 14, 25, 36, 47, 58, 69, 80, 91, 102], 128.0),
    ([-77, -65, -53, -41, -29, -17, -5, 7, 19, 31, 43, 55, 67, 79, 90, 102], 128.0),
    ([-64, -40, -16, 7, 31, 55, 79, 102], 128.0),
    ([-64, -44, -24, -4, 16, 37, 57, 77], 128.0),
    ([-51, -33, -15, 4, 22, 32, 59, 77], 128.0),
]
K_BITS = [5, 5, 4, 4, 4, 4, 4, 3, 3, 3]
STOP_CODE = 15
MAX_WORDS = 31
MAX_FRAMES = 1024


# ---------------------------------------------------------------------------------------------
# The excitation pulse: 20 samples at 32 times oversampling, a monotone cubic through its anchors.

PULSE_LENGTH = 640
PULSE_START = [0, 0, 0, 0, 1, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9]
PULSE_EVERY_32 = [0, 48, 127, 1, -30, -35, -25, -29, -64, -19, -13, 21, 13, 34, 21, 26, 11, 6, -7, -2]
PULSE_EXTREMES = {61: 127, 245: -73}


def monotone_cubic(xs, ys, x):
    """A piecewise cubic with limited slopes: never overshoots its knots, so the extremes stay where they are
    placed."""
    n = len(xs)
    d = [(ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) for i in range(n - 1)]
    m = [0.0] * n
    m[0], m[-1] = d[0], d[-1]
    for i in range(1, n - 1):
        if d[i - 1] * d[i] <= 0:
            m[i] = 0.0
        else:
            h0, h1 = xs[i] - xs[i - 1], xs[i + 1] - xs[i]
            w0, w1 = 2 * h1 + h0, h1 + 2 * h0
            m[i] = (w0 + w1) / (w0 / d[i - 1] + w1 / d[i])
    for i in range(n - 1):
        if xs[i] <= x <= xs[i + 1]:
            h = xs[i + 1] - xs[i]
            t = (x - xs[i]) / h
            t2, t3 = t * t, t * t * t
            return ((2 * t3 - 3 * t2 + 1) * ys[i] + (t3 - 2 * t2 + t) * h * m[i] +
                    (-2 * t3 + 3 * t2) * ys[i + 1] + (t3 - t2) * h * m[i + 1])
    raise ValueError(x)


def excitation_pulse():
    knots = {i: v for i, v in enumerate(PULSE_START)}
    knots.update({32 * i: v for i, v in enumerate(PULSE_EVERY_32)})
    knots.update(PULSE_EXTREMES)
    knots[PULSE_LENGTH - 1] = 0
    xs = sorted(knots)
    ys = [float(knots[x]) for x in xs]
    table = [max(-128, min(127, int(math.floor(monotone_cubic(xs, ys, i) + 0.5)))) for i in range(PULSE_LENGTH)]
    for x, v in knots.items():
        assert table[x] == v, (x, table[x], v)
    assert max(table) == 127 and min(table) == -73
    return table


# ---------------------------------------------------------------------------------------------
# Formant targets to reflection coefficients.

def all_pole(formants):
    """A(z) = 1 + a1 z^-1 + ... of a cascade of two-pole resonators (frequency, bandwidth in Hz)."""
    a = [1.0]
    for f, b in formants:
        r = math.exp(-math.pi * b / RATE)
        c = [1.0, -2.0 * r * math.cos(2 * math.pi * f / RATE), r * r]
        out = [0.0] * (len(a) + 2)
        for i, x in enumerate(a):
            for j, y in enumerate(c):
                out[i + j] += x * y
        a = out
    return a


def step_down(a):
    """Reflection coefficients k1..kp of A(z), last-to-first by the step-down recursion."""
    a = a[1:]
    p = len(a)
    k = [0.0] * p
    for m in range(p, 0, -1):
        km = a[m - 1]
        assert abs(km) < 1.0
        k[m - 1] = km
        a = [(a[i] - km * a[m - 2 - i]) / (1 - km * km) for i in range(m - 1)]
    return k


def lattice_response(k, n):
    """Impulse response of the synthesizer's lattice (the same recursion as the C++ code)."""
    s = [0.0] * 10
    out = []
    for i in range(n):
        x = 1.0 if i == 0 else 0.0
        u = [0.0] * 10
        u[9] = x - k[9] * s[9]
        for j in range(8, -1, -1):
            u[j] = u[j + 1] - k[j] * s[j]
        y = u[0]
        for j in range(8, 0, -1):
            s[j + 1] = s[j] + k[j] * u[j]
        s[1] = s[0] + k[0] * y
        s[0] = y
        out.append(y)
    return out


def direct_response(a, n):
    y = []
    for i in range(n):
        v = 1.0 if i == 0 else 0.0
        for j in range(1, len(a)):
            if i - j >= 0:
                v -= a[j] * y[i - j]
        y.append(v)
    return y


def check_lattice_signs():
    a = all_pole([(700, 90), (1220, 110), (2600, 160), (3300, 250), (3750, 300)])
    k = step_down(a)
    for x, y in zip(lattice_response(k, 64), direct_response(a, 64)):
        assert abs(x - y) < 1e-9


def nearest_code(table, scale, value):
    target = value * scale
    return min(range(len(table)), key=lambda c: (abs(table[c] - target), c))


# ---------------------------------------------------------------------------------------------
# Phonemes. Five formants each (Hz, bandwidth Hz) at the 8 kHz rate; kind, loudness (0..1).

# A fourth formant and a wide, low pole pair that gives voiced sounds the falling tilt of speech.
FIVE_AND_UP = [(3300, 250), (0, 2000)]


def vowel(f1, f2, f3):
    return [(f1, 80), (f2, 100), (f3, 150)] + FIVE_AND_UP


PHONEMES = {
    # vowels
    "a": ("vowel", 1.0, vowel(720, 1220, 2600)),
    "e": ("vowel", 0.9, vowel(500, 1850, 2500)),
    "i": ("vowel", 0.8, vowel(290, 2250, 3000)),
    "o": ("vowel", 0.95, vowel(540, 860, 2450)),
    "u": ("vowel", 0.8, vowel(320, 800, 2250)),
    "y": ("vowel", 0.85, vowel(450, 1500, 2450)),
    # voiced continuants
    "m": ("nasal", 0.35, [(260, 90), (1050, 200), (2150, 250)] + FIVE_AND_UP),
    "n": ("nasal", 0.35, [(260, 90), (1650, 200), (2600, 250)] + FIVE_AND_UP),
    "l": ("liquid", 0.55, [(360, 100), (1250, 140), (2750, 200)] + FIVE_AND_UP),
    "r": ("liquid", 0.55, [(430, 100), (1250, 140), (1700, 180)] + FIVE_AND_UP),
    "v": ("liquid", 0.3, [(280, 120), (1300, 300), (2300, 400)] + FIVE_AND_UP),
    # unvoiced fricatives
    "s": ("fricative", 0.3, [(2900, 500), (3600, 300), (1800, 800), (1000, 900), (500, 900)]),
    "x": ("fricative", 0.35, [(2200, 300), (2900, 400), (3500, 500), (1200, 800), (500, 900)]),
    "f": ("fricative", 0.15, [(1500, 900), (2600, 900), (3500, 800), (800, 900), (300, 900)]),
    "h": ("aspirate", 0.2, None),  # takes the next vowel's formants, widened
    # stops: closure, then a burst
    "p": ("stop", 0.35, [(800, 500), (1600, 700), (2600, 800), (3400, 800), (400, 900)]),
    "t": ("stop", 0.4, [(3000, 400), (3600, 400), (1800, 800), (900, 900), (400, 900)]),
    "k": ("stop", 0.4, [(1900, 300), (2700, 400), (3500, 600), (1000, 900), (400, 900)]),
    "b": ("vstop", 0.4, [(300, 150), (900, 300), (2200, 400)] + FIVE_AND_UP),
    "d": ("vstop", 0.4, [(300, 150), (1700, 300), (2700, 400)] + FIVE_AND_UP),
    "g": ("vstop", 0.4, [(300, 150), (2000, 300), (2600, 400)] + FIVE_AND_UP),
}
VOWELS = "aeiouy"
CONSONANTS = "mnlrvsxfhptkbdg"


class Generator:
    """A 32-bit linear congruential generator: the same words from any Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0xFFFFFFFF
        return (self.state >> 16) % n


# ---------------------------------------------------------------------------------------------
# Words to frames.

class Frame:
    def __init__(self, energy, f0, formants):
        self.energy = energy      # linear, 0..1 of full scale
        self.f0 = f0              # Hz, 0 = unvoiced
        self.formants = formants  # None = silent


def make_word(syllables, gen, base_f0, tempo):
    """Frames of one word: a list of (consonants, vowel, coda) syllables."""
    stressed = gen.next(len(syllables))
    segments = []  # (phoneme, frames, stress)
    for n, (onset, nucleus, coda) in enumerate(syllables):
        stress = 1.0 if n == stressed else 0.7
        for c in onset:
            segments.append((c, 2 if PHONEMES[c][0] in ("stop", "vstop") else max(2, round(2.5 * tempo)), stress))
        vowel_frames = max(3, round((6 if n == stressed else 4) * tempo))
        if n == len(syllables) - 1:
            vowel_frames += 2  # the last vowel is drawn out
        segments.append((nucleus, vowel_frames, stress))
        for c in coda:
            segments.append((c, max(2, round(2 * tempo)), stress))

    frames = []
    total = sum(s[1] for s in segments)
    position = 0
    for index, (ph, count, stress) in enumerate(segments):
        kind, loudness, formants = PHONEMES[ph]
        following = next((s[0] for s in segments[index + 1:] if s[0] in VOWELS), "a")
        for i in range(count):
            t = (position + i) / max(1, total - 1)
            # Pitch: a gentle fall over the word with a rise on the stressed syllable.
            f0 = base_f0 * (1.08 - 0.25 * t) * (1.0 + 0.12 * (stress - 0.7) / 0.3)
            if kind == "stop":
                if i == 0:
                    frames.append(Frame(0.0, 0.0, None))  # closure
                else:
                    frames.append(Frame(loudness * stress, 0.0, formants))
            elif kind == "vstop":
                if i == 0:
                    frames.append(Frame(0.08, f0, [(200, 120)] + formants[1:]))  # voice bar
                else:
                    frames.append(Frame(loudness * stress, f0, formants))
            elif kind == "fricative":
                frames.append(Frame(loudness * stress, 0.0, formants))
            elif kind == "aspirate":
                widened = [(f, b * 3) for f, b in PHONEMES[following][2]]
                frames.append(Frame(loudness * stress, 0.0, widened))
            else:
                # Vowels and voiced continuants swell in and fade out.
                shape = 1.0
                if kind == "vowel":
                    if i == 0:
                        shape = 0.75
                    elif i == count - 1:
                        shape = 0.7
                frames.append(Frame(loudness * stress * shape, f0, formants))
        position += count

    # Coarticulation: voiced neighbours pull each other's formants halfway along the boundary.
    smoothed = []
    for i, fr in enumerate(frames):
        if fr.formants is None or fr.f0 == 0.0:
            smoothed.append(fr)
            continue
        mixed = list(fr.formants)
        for j in (i - 1, i + 1):
            if 0 <= j < len(frames) and frames[j].formants is not None and frames[j].f0 > 0 and \
                    frames[j].formants is not fr.formants:
                mixed = [((f + g) / 2, (b + c) / 2) if n < 3 else (f, b)
                         for n, ((f, b), (g, c)) in enumerate(zip(mixed, frames[j].formants))]
        smoothed.append(Frame(fr.energy, fr.f0, mixed))
    smoothed.append(Frame(0.0, 0.0, None))  # a word ends, and holds, in silence
    return smoothed


_gains = {}


def filter_gain(codes):
    """RMS gain of the quantised lattice, so a frame's energy sets its output level."""
    key = tuple(codes)
    if key not in _gains:
        h = lattice_response([K_TABLES[i][0][c] / K_TABLES[i][1] for i, c in enumerate(codes)], 512)
        _gains[key] = math.sqrt(sum(x * x for x in h))
    return _gains[key]


def quantise(frame):
    """(energy code, period code, k codes or None)."""
    if frame.formants is None or frame.energy <= 0.0:
        return 0, 0, None
    period_code = 0 if frame.f0 == 0.0 else max(1, nearest_code(PERIOD, 1.0, RATE / frame.f0))
    k = step_down(all_pole(frame.formants))
    codes = [nearest_code(table, scale, k[i]) for i, (table, scale) in enumerate(K_TABLES)]
    # A loud vowel (1.0) plays near full scale; no code reaches the stop code.
    level = min(1.0, frame.energy * 1.2 / filter_gain(codes))
    energy_code = max(1, min(14, nearest_code(ENERGY, 161.0, level)))
    return energy_code, period_code, codes


class BitWriter:
    """Bits fill each byte from its least significant bit; a field goes out most significant bit
    first."""

    def __init__(self):
        self.bytes = []
        self.bit = 0

    def write(self, value, width):
        for j in range(width - 1, -1, -1):
            if self.bit % 8 == 0:
                self.bytes.append(0)
            if (value >> j) & 1:
                self.bytes[-1] |= 1 << (self.bit % 8)
            self.bit += 1

    def finish_byte(self):
        self.bit = 8 * len(self.bytes)


def encode_word(frames, stats):
    """One word as the decoder reads it; returns its bytes. The decoder's carried values start at 0
    in each word, and a frame whose coefficients equal them is sent as a repeat."""
    w = BitWriter()
    carried = [0] * 10  # decoded coefficient values
    for fr in frames:
        energy_code, period_code, codes = quantise(fr)
        if energy_code == 0:
            w.write(0, 4)
            stats["silent"] += 1
            continue
        values = [K_TABLES[i][0][c] for i, c in enumerate(codes)]
        sent = 4 if period_code == 0 else 10
        w.write(energy_code, 4)
        repeat = values[:sent] == carried[:sent]
        w.write(1 if repeat else 0, 1)
        w.write(period_code, 6)
        if repeat:
            stats["repeat"] += 1
        else:
            for i in range(sent):
                w.write(codes[i], K_BITS[i])
                carried[i] = values[i]
        stats["unvoiced" if period_code == 0 else "voiced"] += 1
    w.write(STOP_CODE, 4)
    w.finish_byte()
    return w.bytes


def syllable(gen, shape):
    onset = ""
    if "C" in shape[:2]:
        onset = CONSONANTS[gen.next(len(CONSONANTS))]
        if shape.startswith("CC"):
            second = "lr"[gen.next(2)]
            if PHONEMES[onset][0] in ("stop", "vstop", "fricative"):
                onset += second
    coda = ""
    if shape.endswith("VC"):
        coda = "mnlsx"[gen.next(5)]
    return onset, VOWELS[gen.next(len(VOWELS))], coda


def name_of(syllables):
    return "".join(o + v + c for o, v, c in syllables)


# Per bank: words, target frame count, syllables per word (min, max), base pitch (Hz), seed.
BANKS = [
    (7, 229, (3, 4), 110.0, 1),
    (11, 229, (2, 2), 130.0, 2),
    (26, 524, (1, 2), 150.0, 3),
    (26, 604, (2, 2), 120.0, 4),
    (22, 926, (3, 4), 170.0, 5),
]
SHAPES = ["CV", "CV", "CVC", "CCV", "V"]


def make_bank(words, target, syllable_range, base_f0, seed):
    """Words whose frame count lands near target: the tempo is nudged until it does."""
    best = None
    for step in range(60):
        tempo = 0.6 + 0.025 * step
        gen = Generator(seed)
        plans = []
        for _ in range(words):
            n = syllable_range[0] + gen.next(syllable_range[1] - syllable_range[0] + 1)
            plans.append([syllable(gen, SHAPES[gen.next(len(SHAPES))] if i else "CV") for i in range(n)])
        frames = [make_word(p, Generator(seed * 7919 + i), base_f0, tempo) for i, p in enumerate(plans)]
        count = sum(len(f) for f in frames)
        if best is None or abs(count - target) < abs(best[0] - target):
            best = (count, plans, frames)
    return best


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    check_lattice_signs()
    pulse = excitation_pulse()
    out = ["// clang-format off",
           "// Written by brevoqz_rack/tools/make_korrel_speech.py; edit the script, not this file.",
           "#include \"LPCSpeechSynth.h\"",
           "",
           "namespace mvoice {",
           "",
           "// One glottal pulse, 20 synthesis samples long at 32 times oversampling (value / 128).",
           "const int8_t lut_lpc_excitation_pulse[%d] = {" % PULSE_LENGTH]
    for i in range(0, PULSE_LENGTH, 16):
        out.append("    " + ", ".join("%d" % v for v in pulse[i:i + 16]) + ",")
    out.append("};")
    sizes = []
    for b, settings in enumerate(BANKS):
        count, plans, frames = make_bank(*settings)
        assert len(plans) <= MAX_WORDS and 2 <= count <= MAX_FRAMES
        stats = {"silent": 0, "repeat": 0, "unvoiced": 0, "voiced": 0}
        data = []
        for f in frames:
            data += encode_word(f, stats)
        sizes.append(len(data))
        out.append("")
        out.append("// %d words, %d frames (%d voiced, %d unvoiced, %d silent; %d repeats):" %
                   (len(plans), count, stats["voiced"], stats["unvoiced"], stats["silent"], stats["repeat"]))
        names = [name_of(p) for p in plans]
        for i in range(0, len(names), 8):
            out.append("//   " + " ".join(names[i:i + 8]))
        out.append("const uint8_t bank_%d[%d] = {" % (b, len(data)))
        for i in range(0, len(data), 16):
            out.append("    " + ", ".join("%d" % v for v in data[i:i + 16]) + ",")
        out.append("};")
    out.append("")
    out.append("const LPCSpeechSynthWordBankData word_banks_[%d] = {" % len(BANKS))
    for b, size in enumerate(sizes):
        out.append("    {bank_%d, %d}," % (b, size))
    out.append("};")
    out.append("")
    out.append("}  // namespace mvoice")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
