#!/usr/bin/env python3
"""Lays out the engine's data folder: copies the hand-written files (configuration, effect presets,
format notes) and renders the binary ones (the window table and our factory wavetables) from the
formulas below, so no binary file lives in the repository.

usage: make_brevo_data.py SOURCE_DIR OUTPUT_DIR
"""
import math
import os
import shutil
import struct
import sys

WT_INT16 = 4


def write_wt(path, frames, int16=False):
    """A ".wt" file: "dorx", samples per frame, frame count, flags, then the frames."""
    n = len(frames[0])
    flags = WT_INT16 if int16 else 0
    with open(path, "wb") as f:
        f.write(b"dorx" + struct.pack("<ihH", n, len(frames), flags))
        for frame in frames:
            if int16:
                # 16-bit data at 2^-14 full scale: 1.0 is 16384.
                f.write(struct.pack("<%dh" % n, *[max(-32768, min(32767, int(round(v * 16384)))) for v in frame]))
            else:
                f.write(struct.pack("<%df" % n, *frame))


def chunk(tag, body):
    pad = b"\0" if len(body) % 2 else b""
    return tag + struct.pack("<I", len(body)) + body + pad


def write_wav(path, samples, float32, extra_chunks=()):
    """A mono RIFF/WAVE file, 16-bit PCM or 32-bit float, with extra metadata chunks before the data."""
    if float32:
        fmt = struct.pack("<HHIIHH", 3, 1, 48000, 48000 * 4, 4, 32)
        data = struct.pack("<%df" % len(samples), *samples)
    else:
        fmt = struct.pack("<HHIIHH", 1, 1, 48000, 48000 * 2, 2, 16)
        data = struct.pack("<%dh" % len(samples),
                           *[max(-32768, min(32767, int(round(v * 32767)))) for v in samples])
    body = b"WAVE" + chunk(b"fmt ", fmt)
    for tag, payload in extra_chunks:
        body += chunk(tag, payload)
    body += chunk(b"data", data)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def additive(n, amplitudes):
    """One cycle of n samples from harmonic amplitudes (sine phase), peak-normalised."""
    out = [0.0] * n
    for h, a in enumerate(amplitudes, start=1):
        if a == 0.0:
            continue
        w = 2.0 * math.pi * h / n
        for i in range(n):
            out[i] += a * math.sin(w * i)
    peak = max(abs(v) for v in out) or 1.0
    return [v / peak for v in out]


def windows(n):
    """The nine grain windows, in the order the Window oscillator names them."""
    def tri(x):
        return 1.0 - abs(2.0 * x - 1.0)

    def cosine(x):
        return 0.5 - 0.5 * math.cos(2.0 * math.pi * x)

    def blend(k):
        return lambda x: (1.0 - k) * tri(x) + k * cosine(x) ** 0.5

    shapes = [
        tri,
        cosine,
        blend(0.25),
        blend(0.5),
        blend(0.75),
        lambda x: 1.0 - x,                                  # sawtooth: sharp attack, linear fall
        lambda x: math.sin(math.pi * x),                    # sine (half period)
        lambda x: 1.0 if 0.02 < x < 0.98 else 0.0,          # square: nearly the whole grain
        lambda x: 1.0 if 0.25 <= x < 0.75 else 0.0,         # rectangle: the middle half
    ]
    return [[s(i / n) for i in range(n)] for s in shapes]


def render(out):
    write_wt(os.path.join(out, "windows.wt"), windows(1024), int16=True)

    wt = os.path.join(out, "wavetables")
    basic = os.path.join(wt, "Basic")
    additive_dir = os.path.join(wt, "Additive")
    sweeps = os.path.join(wt, "Sweeps")
    for d in (basic, additive_dir, sweeps):
        os.makedirs(d, exist_ok=True)

    # Basic: sine growing into a saw by adding one harmonic per frame.
    write_wt(os.path.join(basic, "Sine To Saw.wt"),
             [additive(2048, [1.0 / h if h <= k else 0.0 for h in range(1, 33)]) for k in range(1, 17)])
    # Basic: pulse width from 50 % down to 3 %, band-limited by 48 harmonics, 16-bit.
    pulses = []
    for k in range(32):
        duty = 0.5 - 0.47 * k / 31.0
        amps = [2.0 * math.sin(math.pi * h * duty) / (math.pi * h) for h in range(1, 49)]
        n = 1024
        frame = [sum(a * math.cos(2.0 * math.pi * h * i / n) for h, a in enumerate(amps, start=1)) for i in range(n)]
        peak = max(abs(v) for v in frame)
        pulses.append([v / peak for v in frame])
    write_wt(os.path.join(basic, "Pulse Width.wt"), pulses, int16=True)

    # Additive: odd harmonics thinning out from square-like to pure sine.
    write_wt(os.path.join(additive_dir, "Odd Series.wt"),
             [additive(2048, [(1.0 / h if h % 2 == 1 and h <= 31 - 4 * k else 0.0) for h in range(1, 32)])
              for k in range(8)])
    # Additive: organ-like drawbar registrations.
    drawbars = [
        [1, 0, 0, 0, 0, 0, 0, 0],
        [1, 1, 0, 0, 0, 0, 0, 0],
        [1, 0.8, 0.6, 0, 0, 0, 0, 0],
        [1, 0.8, 0.6, 0.5, 0, 0.3, 0, 0.2],
        [0.6, 1, 0.3, 0.8, 0, 0.5, 0, 0.4],
        [0.3, 0.5, 1, 0.3, 0.6, 0, 0.2, 0.5],
    ]
    write_wt(os.path.join(additive_dir, "Drawbars.wt"), [additive(1024, [float(a) for a in d]) for d in drawbars])

    # Sweeps (".wav"): a formant-like band moving up, 16-bit with our own frame-size chunk.
    frames = []
    for k in range(16):
        centre = 2.0 + k * 1.5
        amps = [math.exp(-((h - centre) ** 2) / 8.0) for h in range(1, 41)]
        frames.extend(additive(2048, amps))
    write_wav(os.path.join(sweeps, "Formant Sweep.wav"), frames, float32=False,
              extra_chunks=[(b"brve", struct.pack("<II", 0, 2048))])
    # Sweeps: a sine folded harder frame by frame, float, frame size from the tool chunk "clm ".
    frames = []
    for k in range(8):
        drive = 1.0 + 1.2 * k
        frames.extend([math.sin(drive * math.sin(2.0 * math.pi * i / 2048)) for i in range(2048)])
    write_wav(os.path.join(sweeps, "Sine Fold.wav"), frames, float32=True,
              extra_chunks=[(b"clm ", b"<!>2048 01000000 wavetable brevo")])
    # Sweeps: an untagged sound (a decaying chirp) that the reader splits automatically.
    n = 24000
    chirp = [math.exp(-3.0 * i / n) * math.sin(2.0 * math.pi * (40.0 * i / 48000 + 400.0 * (i / 48000) ** 2))
             for i in range(n)]
    write_wav(os.path.join(sweeps, "Chirp One Shot.wav"), chirp, float32=False)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, out = sys.argv[1], sys.argv[2]
    if os.path.isdir(out):
        shutil.rmtree(out)
    shutil.copytree(source, out)
    render(out)


if __name__ == "__main__":
    main()
