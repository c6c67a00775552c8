#!/usr/bin/env python3
"""Draws the panel art of the three skins into res/: the components the widgets load (jacks,
knob bodies and pointers, faders, modulation buttons, the invisible depth-editor art), the
panel faces the panels name, and the skin-independent switch frames and "lcd-param.svg".

Sizes are written in panel pixels (2.952756 per millimetre). A knob's box is its body plus
0.95 mm all round; the body document is the body's diameter and the pointer document the
pointer's size, and the knob places both centred in its box, so body, pointer, ring and shadow
share a centre.

Run: tools/make_panel_art.py [res-folder]  (default: the res/ beside this script)."""
import os
import sys

PX_PER_MM = 2.952756
SKINS = {
    # face, face edge, knob body, knob rim, pointer, jack ring, jack hole, fader track, handle
    "dark": dict(face="#26272b", edge="#3d3f45", body="#3a3c42", rim="#55575e", pointer="#f2f2f2",
                 jack="#8d9098", hole="#0c0c0e", track="#141416", handle="#c8c9cc"),
    "mid": dict(face="#4a4c52", edge="#62646b", body="#2f3035", rim="#4b4d53", pointer="#f2f2f2",
                jack="#a3a6ad", hole="#0c0c0e", track="#202024", handle="#d6d7da"),
    "light": dict(face="#dcdcdf", edge="#b9babf", body="#45474d", rim="#64666d", pointer="#f7f7f7",
                  jack="#8d9098", hole="#0c0c0e", track="#9a9ba0", handle="#f0f0f2"),
}
KNOBS = {9: 6.9, 12: 9.9, 14: 11.9, 16: 13.9}  # body diameter -> pointer art size, mm
FACES = {  # group/name -> width in HP (5.08 mm); all 128.5 mm high
    "vco/BlankVCO": 12, "fx/BlankNoDisplay": 12, "other/blank6hp": 6, "other/EGLFO": 12,
    "other/FourOuts": 12, "other/Mixer": 12, "other/Matrix": 12,
}
# The faceplates the host shows behind each model's panel ("res/faceplates/<slug>.svg"), by width in HP.
FACEPLATES = {
    "BrevoQZOSCClassic": 12, "BrevoQZOSCModern": 12, "BrevoQZOSCWavetable": 12, "BrevoQZOSCWindow": 12,
    "BrevoQZOSCFM2": 12, "BrevoQZOSCFM3": 12, "BrevoQZOSCSHNoise": 12,
    "BrevoQZOSCAlias": 12,
    "BrevoQZOSCSine": 12,
    "BrevoQZOSCKorrel": 12,
    "BrevoQZOSCString": 12,
}
# The utility and modulator modules: ModMatrix, the two Mixers, UnisonHelper and its CV expander.
FACEPLATES.update({
    "BrevoQZModMatrix": 12, "BrevoQZMixer": 12, "BrevoQZMixerSlider": 12, "BrevoQZUnisonHelper": 12,
    "BrevoQZUnisonHelperCVExpander": 6,
})
# The modulators: the LFO panel is 300 px (20 HP) wide, QuadAD and QuadLFO 180 px.
FACES["other/EGLFO"] = 20
FACEPLATES.update({"BrevoQZLFO": 20, "BrevoQZQuadAD": 12, "BrevoQZQuadLFO": 12})
# The delays, the digital ring modulator and the envelope amplifier.
FACEPLATES.update({
    "BrevoQZDelay": 12, "BrevoQZDelayLineByFreq": 6, "BrevoQZDelayLineByFreqExpanded": 12,
    "BrevoQZDigitalRingMod": 6, "BrevoQZEGxVCA": 12,
})
# The effect modules, one per effect type: plain 12 HP plates (180 x 380 px).
FACEPLATES.update({"BrevoQZFX" + suffix: 12 for suffix in (
    "Reverb", "Phaser", "RotarySpeaker", "Distortion", "FrequencyShifter", "Chorus", "Vocoder", "Reverb2",
    "Flanger", "RingMod", "Dravik", "Resonator", "Kest", "Exciter", "Ensemble", "Plurator", "Fogwen",
    "SpringReverb", "Bramblor", "Tarrow")})
# The VCF and the Waveshaper.
FACEPLATES.update({"BrevoQZVCF": 12, "BrevoQZWaveshaper": 12})


def mm(v):
    return v * PX_PER_MM


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w:.4f}" height="{h:.4f}" '
            f'viewBox="0 0 {w:.4f} {h:.4f}">\n{body}</svg>\n')


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def knob_body(size_mm, c):
    s = mm(size_mm)
    r = s / 2
    return svg(s, s, f'<circle cx="{r:.4f}" cy="{r:.4f}" r="{r - 0.5:.4f}" fill="{c["body"]}" '
                     f'stroke="{c["rim"]}" stroke-width="1"/>\n')


def knob_pointer(pointer_mm, c):
    p = mm(pointer_mm)
    half = p / 2
    return svg(p, p, f'<rect x="{half - 0.75:.4f}" y="{p * 0.04:.4f}" width="1.5" height="{half * 0.78:.4f}" '
                     f'rx="0.75" fill="{c["pointer"]}"/>\n')


def port(c):
    return svg(24, 24, f'<circle cx="12" cy="12" r="11.5" fill="{c["jack"]}"/>\n'
                       f'<circle cx="12" cy="12" r="8" fill="{c["body"]}"/>\n'
                       f'<circle cx="12" cy="12" r="5" fill="{c["hole"]}"/>\n')


def fader_bg(length_mm, c):
    w, h = mm(5), mm(length_mm)
    return svg(w, h, f'<rect x="{w / 2 - 1:.4f}" y="2" width="2" height="{h - 4:.4f}" rx="1" fill="{c["track"]}"/>\n')


def fader_handle(c):
    w, h = mm(5), mm(2.5)
    return svg(w, h, f'<rect x="0.5" y="0.5" width="{w - 1:.4f}" height="{h - 1:.4f}" rx="1.5" '
                     f'fill="{c["handle"]}" stroke="{c["rim"]}"/>\n'
                     f'<rect x="1.5" y="{h / 2 - 0.5:.4f}" width="{w - 3:.4f}" height="1" fill="{c["hole"]}"/>\n')


def invisible(w, h):
    return svg(w, h, f'<rect width="{w:.4f}" height="{h:.4f}" fill="none"/>\n')


def mod_button(c, on):
    s = mm(3.4)
    fill = c["pointer"] if on else c["body"]
    return svg(s, s, f'<circle cx="{s / 2:.4f}" cy="{s / 2:.4f}" r="{s / 2 - 0.5:.4f}" fill="{fill}" '
                     f'stroke="{c["rim"]}"/>\n')


def face(hp, c):
    w, h = mm(hp * 5.08), mm(128.5)
    return svg(w, h, f'<rect width="{w:.4f}" height="{h:.4f}" fill="{c["face"]}"/>\n'
                     f'<rect x="1" y="1" width="{w - 2:.4f}" height="{h - 2:.4f}" fill="none" '
                     f'stroke="{c["edge"]}" stroke-width="1"/>\n')


def activate_frame(kind, on):
    # The switch draws its face and light itself; the frames only fill its box, without colour.
    s = mm(3.5)
    return svg(s, s, f'<rect width="{s:.4f}" height="{s:.4f}" fill="none"/>\n')


def main():
    res = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
    for skin, c in SKINS.items():
        comp = os.path.join(res, "qz", skin, "components")
        write(os.path.join(comp, "port.svg"), port(c))
        for size, pointer in KNOBS.items():
            write(os.path.join(comp, f"knob-{size}.svg"), knob_body(size, c))
            write(os.path.join(comp, f"knob-pointer-{size}.svg"), knob_pointer(pointer, c))
            ring = mm(size + 1.4 + 1)
            write(os.path.join(comp, f"knob-mod-invisible-{size}.svg"), invisible(ring, ring))
        write(os.path.join(comp, "fader_bg.svg"), fader_bg(18, c))
        write(os.path.join(comp, "fader_bg_25.svg"), fader_bg(25, c))
        write(os.path.join(comp, "fader_handle.svg"), fader_handle(c))
        write(os.path.join(comp, "fader-mod-invisible.svg"), invisible(mm(2), mm(18)))
        write(os.path.join(comp, "fader-mod-invisible-25.svg"), invisible(mm(2), mm(25)))
        write(os.path.join(comp, "fader-handle-mod-invisible.svg"), invisible(mm(2), mm(2.5)))
        write(os.path.join(comp, "mod-button.svg"), mod_button(c, False))
        write(os.path.join(comp, "mod-button-on.svg"), mod_button(c, True))
        for name, hp in FACES.items():
            write(os.path.join(res, "qz", skin, "panels", name + ".svg"), face(hp, c))
    for kind in ("power", "extended", "vintage"):
        for state in ("off", "on"):
            write(os.path.join(res, "devazazivi", f"activate-{kind}-{state}.svg"), activate_frame(kind, state == "on"))
    write(os.path.join(res, "devazazivi", "lcd-param.svg"), invisible(mm(10), mm(4)))
    # The four-position light selector: a plain slot (the widget draws its sockets), no handle.
    write(os.path.join(res, "devazazivi", "four-lights-bg.svg"),
          svg(mm(4.1), mm(15.8), f'<rect width="{mm(4.1):.4f}" height="{mm(15.8):.4f}" rx="{mm(1):.4f}" '
                                 'fill="#000000" fill-opacity="0.15"/>\n'))
    write(os.path.join(res, "devazazivi", "four-lights-handle.svg"), invisible(mm(0.5), mm(0.5)))
    for slug, hp in FACEPLATES.items():
        write(os.path.join(res, "faceplates", slug + ".svg"), face(hp, SKINS["light"]))


if __name__ == "__main__":
    main()
