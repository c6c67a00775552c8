#!/usr/bin/env python3
"""Writes the plain SVG art of the KalvernSpindrel panels and parts into res/.

    python3 tools/make_panel_art.py

Sizes are panel pixels at 75 dpi (1 mm = 2.952756 px); the panel layouts place every part by its
centre, so only the part sizes matter here. Labels on the faceplates sit at the same millimetre
positions the panels use for their controls.

Labels are drawn as strokes of a small built-in capital font, so that the art needs no font and
looks the same wherever SVG text is not rendered.
"""
import os

MM = 75.0 / 25.4
HEIGHT = 380
RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")

THEMES = {
    "dark": {"panel": "#1e1f24", "edge": "#3a3c44", "text": "#e8e6e0", "accent": "#c00039",
             "port": "#9a9ca4", "screw": "#5a5c64", "switch": "#2c2e35"},
    "light": {"panel": "#e9e6de", "edge": "#b9b5aa", "text": "#22232a", "accent": "#1f5fbf",
              "port": "#6c6e76", "screw": "#a9a59a", "switch": "#d3cfc4"},
}


def write(name, body, w, h):
    with open(os.path.join(RES, name), "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
                f'viewBox="0 0 {w} {h}">\n{body}</svg>\n')


# Strokes of each capital on a 4 x 6 grid (x right, y down), as polylines.
GLYPHS = {
    "A": [[(0, 6), (0, 2), (2, 0), (4, 2), (4, 6)], [(0, 3.5), (4, 3.5)]],
    "B": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)], [(0, 0), (3, 0), (4, 1), (4, 2), (3, 3)]],
    "C": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5)]],
    "D": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 1), (3, 0), (0, 0)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "F": [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]],
    "G": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 3), (2, 3)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "I": [[(1, 0), (3, 0)], [(2, 0), (2, 6)], [(1, 6), (3, 6)]],
    "K": [[(0, 0), (0, 6)], [(4, 0), (0, 4)], [(1.5, 2.8), (4, 6)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "M": [[(0, 6), (0, 0), (2, 3), (4, 0), (4, 6)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "O": [[(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]],
    "P": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "S": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 2), (1, 3), (3, 3), (4, 4), (4, 5), (3, 6), (1, 6), (0, 5)]],
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "U": [[(0, 0), (0, 5), (1, 6), (3, 6), (4, 5), (4, 0)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "Y": [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
}


def text(x_mm, y_mm, s, color, size=7, weight="normal"):
    """A label centred on x, its baseline at y; size is the cap height in pixels plus a little."""
    scale = size / 8.0
    advance = 5.5 * scale
    width = advance * len(s) - 1.5 * scale
    x0 = x_mm * MM - width / 2
    top = y_mm * MM - 6 * scale
    stroke = (1.4 if weight == "bold" else 1.0) * scale
    paths = []
    for i, ch in enumerate(s):
        for line in GLYPHS.get(ch, []):
            pts = " ".join(f"{x0 + i * advance + x * scale:.2f},{top + y * scale:.2f}" for x, y in line)
            paths.append(f'<polyline points="{pts}"/>')
    return (f'<g fill="none" stroke="{color}" stroke-width="{stroke:.2f}" stroke-linecap="round" '
            f'stroke-linejoin="round">' + "".join(paths) + "</g>\n")


def panel(name, width_px, title, labels, display, theme):
    t = THEMES[theme]
    body = (f'<rect width="{width_px}" height="{HEIGHT}" fill="{t["panel"]}"/>\n'
            f'<rect x="1" y="1" width="{width_px - 2}" height="{HEIGHT - 2}" fill="none" '
            f'stroke="{t["edge"]}" stroke-width="2"/>\n')
    body += text(width_px / 2 / MM, 4.6, title, t["text"], 10, "bold")
    x, y, size = display
    body += (f'<rect x="{x * MM:.2f}" y="{y * MM:.2f}" width="{size * MM:.2f}" '
             f'height="{size * MM:.2f}" rx="6" fill="#000000" stroke="{t["edge"]}"/>\n')
    for x_mm, y_mm, label in labels:
        body += text(x_mm, y_mm, label, t["text"], 6)
    body += (f'<rect x="0" y="{HEIGHT - 4}" width="{width_px}" height="4" fill="{t["accent"]}"/>\n')
    write(f"{name}-{theme}-panel.svg", body, width_px, HEIGHT)


def knob(name, diameter, fill, ring):
    r = diameter / 2
    body = (f'<circle cx="{r}" cy="{r}" r="{r - 0.5}" fill="{ring}"/>\n'
            f'<circle cx="{r}" cy="{r}" r="{r * 0.78:.2f}" fill="{fill}"/>\n'
            f'<rect x="{r - 1}" y="1.5" width="2" height="{r * 0.7:.2f}" rx="1" fill="#ffffff"/>\n')
    write(name, body, diameter, diameter)


def screw(name, fill, slot):
    body = (f'<polygon points="7.5,0.8 13.3,4.15 13.3,10.85 7.5,14.2 1.7,10.85 1.7,4.15" '
            f'fill="{fill}"/>\n'
            f'<circle cx="7.5" cy="7.5" r="2.6" fill="{slot}"/>\n')
    write(name, body, 15, 15)


def port(name, t):
    body = (f'<circle cx="12" cy="12" r="11.5" fill="{t["port"]}"/>\n'
            f'<circle cx="12" cy="12" r="8" fill="{t["edge"]}"/>\n'
            f'<circle cx="12" cy="12" r="5" fill="#0b0b0d"/>\n')
    write(name, body, 24, 24)


def toggle(name, t, on, glyph):
    # A rounded key with its glyph; lit in the accent colour when on.
    fill = t["accent"] if on else t["switch"]
    ink = "#ffffff" if on else t["text"]
    body = (f'<rect x="0.5" y="0.5" width="25" height="17" rx="4" fill="{fill}" '
            f'stroke="{t["edge"]}"/>\n'
            + text(13 / MM, 12 / MM, glyph, ink, 7.5, "bold"))
    write(name, body, 26, 18)


def main():
    os.makedirs(RES, exist_ok=True)
    ulvane_labels = [
        (6.67, 14.3, "CLOCK"), (6.67, 31.0, "SYNC"), (54.35, 14.3, "BEAT"), (54.35, 31.0, "EOC"),
        (54.35, 46.0, "RANDOM"), (10.6363, 62.0, "LENGTH"), (30.48, 62.0, "HITS"),
        (50.3238, 62.0, "SHIFT"), (30.48, 84.0, "CV"), (7.10457, 111.0, "REV"),
        (54.2021, 111.0, "INV"),
    ]
    multane_labels = [
        (8.67833, 14.3, "CLOCK"), (8.67833, 31.0, "SYNC"), (83.26, 14.3, "BEAT"),
        (83.26, 31.0, "EOC"), (79.4349, 48.2, "RANDOM"), (18.4596, 58.5, "CHANNEL"),
        (13.97, 77.0, "LENGTH"), (35.1367, 77.0, "HITS"), (56.3033, 77.0, "SHIFT"),
        (77.47, 77.0, "VARIATION"), (13.97, 110.5, "REV"), (77.47, 110.5, "INV"),
    ]
    for theme, t in THEMES.items():
        panel("ulvane", 180, "ULVANE", ulvane_labels, (14.48, 15.1036, 32.0), theme)
        panel("multane", 270, "MULTANE", multane_labels, (18.7084, 16.0718, 54.0231), theme)
        screw(f"{theme}-hex-screw.svg", t["screw"], t["panel"])
        port(f"{theme}-port.svg", t)
        for kind, glyph in (("rev", "REV"), ("inv", "INV"), ("sync", "SYNC")):
            toggle(f"{theme}-{kind}-switch-off.svg", t, False, glyph)
            toggle(f"{theme}-{kind}-switch-on.svg", t, True, glyph)
    knob("red-knob-large.svg", 30, "#c00039", "#2a2b31")
    knob("blue-knob-large.svg", 30, "#1f5fbf", "#c9c5ba")
    knob("red-knob-small.svg", 20, "#c00039", "#2a2b31")
    knob("blue-knob-small.svg", 20, "#1f5fbf", "#c9c5ba")
    knob("grey-knob-small.svg", 20, "#8a8c94", "#2a2b31")
    toggle("rnd-switch-off.svg", THEMES["dark"], False, "RND")
    toggle("rnd-switch-on.svg", THEMES["dark"], True, "RND")


if __name__ == "__main__":
    main()
