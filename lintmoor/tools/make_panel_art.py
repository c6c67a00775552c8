#!/usr/bin/env python3
"""Writes Lintmoor's plain faceplates and control art into lintmoor/res/.

Every panel is 128.5 mm high (3U); widths and lettering positions follow the panel layouts in the
module sources. Lettering is part of the art: the panels attach no text widgets.
Run from anywhere: python3 lintmoor/tools/make_panel_art.py
"""
import os

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
HEIGHT = 128.5
BACKGROUND = "#23262e"
TEXT = "#ffffff"
ACCENT = "#1e90ff"


def write(path, content):
    full = os.path.join(RES, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(content)


def text(x, y, s, size_px, angle=0):
    # Font sizes are given in panel pixels (75 per inch); the faceplate is drawn in millimetres.
    size_mm = size_px * 25.4 / 75.0
    rotate = f' transform="rotate({angle} {x} {y})"' if angle else ""
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans, sans-serif" font-size="{size_mm:.3f}" '
            f'fill="{TEXT}" text-anchor="middle" dominant-baseline="central"{rotate}>{s}</text>')


def faceplate(width, items, extra=""):
    body = "\n  ".join(text(*item) for item in items)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}mm" height="{HEIGHT}mm" '
            f'viewBox="0 0 {width} {HEIGHT}">\n'
            f'  <rect width="{width}" height="{HEIGHT}" fill="{BACKGROUND}"/>\n'
            f'  <rect x="0" y="0" width="{width}" height="1" fill="{ACCENT}"/>\n'
            f'  <rect x="0" y="{HEIGHT - 1}" width="{width}" height="1" fill="{ACCENT}"/>\n'
            f'  {extra}\n  {body}\n</svg>\n')


def quantizer_sequencer(n):
    x0 = {4: 8.48, 8: 5.8, 16: 5.52}[n]
    width = {4: 60.96, 8: 101.6, 16: 193.04}[n]
    title_x = {4: 30.48, 8: 50.8, 16: 96.52}[n]
    items = [(title_x, 6, f"QSEQ {n}", 15), (x0 / 2, 68.5, "C", 8)]
    for s in range(n):
        items.append((x0 + 11.5 * s + 4.75, 14.5, str(s + 1), 10))
    controls = {
        4: [("CLOCK", 12.48, 78), ("RESET", 24.48, 78), ("LENGTH", 36.48, 78), ("SCALE", 48.48, 78),
            ("CV IN", 14.23, 105.5), ("S&amp;H", 26.23, 105.5), ("OUT", 43.23, 105.5)],
        8: [("CLOCK", 10, 89), ("RESET", 22, 89), ("LENGTH", 34, 89), ("SCALE", 46, 89),
            ("CV IN", 60, 89), ("S&amp;H", 72, 89), ("OUT", 89, 89)],
        16: [("CLOCK", 55.72, 89), ("RESET", 67.72, 89), ("LENGTH", 79.72, 89), ("SCALE", 91.72, 89),
             ("CV IN", 105.72, 89), ("S&amp;H", 117.72, 89), ("OUT", 134.72, 89)],
    }[n]
    # Smaller than the other captions: the jacks stand only 12 mm apart.
    items += [(x, y, label, 8) for label, x, y in controls]
    # A darker well behind the keyboards.
    well = f'<rect x="{x0 - 1.5}" y="21.5" width="{11.5 * (n - 1) + 12.5}" height="52" rx="1.5" fill="#181a20"/>'
    name = "QuantizerSequencer.svg" if n == 8 else f"QuantizerSequencer{n}.svg"
    write(name, faceplate(width, items, well))


def zolvo_lfo():
    items = [(35.56, 6, "ZolvoLFo", 15), (14, 15.5, "DELAY", 10), (35.56, 15.5, "RISE", 10),
             (57.12, 15.5, "RELEASE", 10), (14, 41, "SPEED", 10), (35.56, 41, "AMP", 10),
             (57.12, 41, "OFFSET", 10), (14, 67, "GATE", 10), (35.56, 67, "CLOCK", 10), (57.12, 67, "OUT", 10)]
    for i, name in enumerate(["TRI", "SINE", "SQR", "UP", "DOWN"]):
        items.append((9.56 + 13 * i, 84, name, 8))
    write("ZolvoLFO.svg", faceplate(71.12, items))


def glimsy():
    items = [(25.4, 6, "GLIMSY", 15), (9.6, 15, "WIDTH", 10), (25.4, 15, "DIST", 10), (41.2, 15, "AMP", 10),
             (17, 94.5, "1", 8), (37, 94.5, "2", 8), (12, 104, "IN", 10), (38.8, 104, "OUT", 10)]
    write("Glimsy.svg", faceplate(50.8, items))


def fennick():
    # The title reads upward down the panel's middle, over the strip from 9.5 mm to 54.5 mm that its
    # 45 mm long box covers once turned.
    items = [(10.16, 9.5 + 22.5, "FENNICK", 15, -90), (10.16, 55.5, "GAIN", 10), (10.16, 82, "IN", 10),
             (10.16, 104, "OUT", 10)]
    write("Fennick.svg", faceplate(20.32, items))


def tarnwail():
    items = [(50.8, 6.5, "TARNWAIL", 15), (11, 16, "GATE", 10), (22, 16, "V/OCT", 10), (33, 16, "MOD", 10),
             (46, 16, "FREQ", 10), (59.5, 16, "XMOD", 10), (75, 16, "OUT", 10), (90, 16, "LEVEL", 10),
             (34.5, 95, "WAVEFORM SELECT", 10), (82.5, 96, "MIX", 10)]
    for c, y in enumerate([27, 45, 63, 81]):
        items.append((4.5, y, str(c + 1), 15))
    for y, top, bottom in [(27, "SYNC", "1&gt;2"), (45, "RING", "1&gt;2"), (63, "RING", "1&gt;3")]:
        items += [(62.5, y - 1.8, top, 7.5), (62.5, y + 1.8, bottom, 7.5)]
    write("Tarnwail.svg", faceplate(101.6, items))


def key(colour, on):
    w, h = (9.5, 7.0) if colour == "white" else (5.8, 4.4)
    fill = {("white", False): "#e8e8e8", ("white", True): "#7fbfff",
            ("black", False): "#202020", ("black", True): "#1060d8"}[(colour, on)]
    write(f"keys/{colour}-{'on' if on else 'off'}.svg",
          f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}mm" height="{h}mm" viewBox="0 0 {w} {h}">\n'
          f'  <rect x="0.15" y="0.15" width="{w - 0.3}" height="{h - 0.3}" rx="0.5" fill="{fill}" '
          f'stroke="#101010" stroke-width="0.3"/>\n</svg>\n')


def knob(name, diameter):
    r = diameter / 2
    write(f"knobs/{name}.svg",
          f'<svg xmlns="http://www.w3.org/2000/svg" width="{diameter}mm" height="{diameter}mm" '
          f'viewBox="0 0 {diameter} {diameter}">\n'
          f'  <circle cx="{r}" cy="{r}" r="{r - 0.1}" fill="#c8ccd2" stroke="#7a7f88" stroke-width="0.2"/>\n'
          f'  <circle cx="{r}" cy="{r}" r="{r * 0.72}" fill="#dde0e5"/>\n'
          f'  <rect x="{r - 0.4}" y="0.4" width="0.8" height="{r * 0.75}" rx="0.3" fill="#23262e"/>\n</svg>\n')


def fader_track():
    w, h = 4.0, 26.0
    write("sliders/fader-track.svg",
          f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}mm" height="{h}mm" viewBox="0 0 {w} {h}">\n'
          f'  <rect x="1.3" y="0" width="1.4" height="{h}" rx="0.7" fill="#101216" stroke="#3a3f4a" '
          f'stroke-width="0.2"/>\n</svg>\n')


if __name__ == "__main__":
    for n in (4, 8, 16):
        quantizer_sequencer(n)
    zolvo_lfo()
    glimsy()
    fennick()
    tarnwail()
    for colour in ("white", "black"):
        for on in (False, True):
            key(colour, on)
    knob("silver-knob", 6.5)
    knob("silver-knob-medium", 9.0)
    fader_track()
