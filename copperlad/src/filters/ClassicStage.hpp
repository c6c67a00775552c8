#pragma once
// The classic KQ31 revisions: an input stage and two base-rate two-pole stages, each with a clipped
// resonance feedback (OTA law) or an asymmetric shaper before it (Korg35 law).
#include "filters/Saturation.hpp"

#include <cstdint>
#include <initializer_list>

namespace kq31 {

/** Asymmetric soft clipper with continuous slope: 1 inside -0.75..0.9, 1/4 beyond the knees. */
inline float shapeClassic(float v) {
    if (v >= 1.1f) return 0.25f * v + 0.75f;
    if (v > 0.9f) return v - 1.875f * (v - 0.9f) * (v - 0.9f);
    if (v >= -0.75f) return v;
    if (v > -0.95f) return v + 1.875f * (v + 0.75f) * (v + 0.75f);
    return 0.25f * v - 0.6375f;
}

/** One classic stage. */
struct KQ31Filter {
    float s1 = 0.f;
    float s2 = 0.f;
    float level = 1.f;        // OTA feedback clip level E
    float kneeSlope = 0.25f;  // OTA slope beyond E
    float inputGain = 1.f;    // Korg35 drive before the shaper
    float clipLevel = 1.f;    // Korg35 feedback clip level h
    int32_t law = 0;          // 1: Korg35, anything else: OTA

    struct Out {
        float hp, lp;
    };

    void clear() { s1 = s2 = 0.f; }

    Out process(float v, float g, float k) { return law == 1 ? processKorg(v, g, k) : processOta(v, g, k); }

  private:
    Out finish(float bp, float g, float highpass) {
        const float lp = s2 + g * bp;
        s1 = 2.f * bp - s1;
        s2 = 2.f * lp - s2;
        return {highpass - lp, lp};
    }

    Out processOta(float v, float g, float k) {
        const float w = (1.f + g) * (1.f + g);
        const float kk = 2.f * k;
        const float e = level, h = kneeSlope;
        const float f = s1 + g * (v - s2);
        const float den = w - g * kk;
        float bp, fb;
        if (std::fabs(kk * f) <= e * den) {
            bp = f / den;
            fb = kk * bp;
        } else {
            const float sigma = f > 0.f ? 1.f : -1.f;
            bp = (f + sigma * g * e * (1.f - h)) / (w - g * kk * h);
            fb = sigma * e * (1.f - h) + h * kk * bp;
        }
        return finish(bp, g, v + fb - 2.f * bp);
    }

    Out processKorg(float v, float g, float k) {
        const float w = (1.f + g) * (1.f + g) + (2.f / 3.f) * g;
        const float kk = (8.f / 3.f) * k;
        const float h = clipLevel;
        const float shaped = shapeClassic(inputGain * v);
        const float f = s1 + g * (shaped - s2);
        const float den = w - g * kk;
        float bp, fb;
        if (den > 0.f && std::fabs(kk * f) <= h * den) {
            bp = f / den;
            fb = kk * bp;
        } else {
            const float sigma = f > 0.f ? 1.f : -1.f;
            bp = (f + 0.75f * g * h * sigma) / (w - 0.25f * g * kk);
            fb = 0.75f * h * sigma + 0.25f * kk * bp;
        }
        return finish(bp, g, fb + shaped - (8.f / 3.f) * bp);
    }
};

/** The module values a classic side reads, refreshed every sample. */
struct ClassicDrive {
    float gD = 1.f;               // smoothed square root of the drive
    float level = 1.f;            // smoothed OTA clip level E
    float clipLevel = 1.f;        // smoothed Korg35 clip level h
    float offset = 0.000000001f;  // Y, flips sign every sample
    int32_t revision = 0;         // 0: OTA classic, 1: Korg35 classic
};

/** One side of one voice: highpass stage then lowpass stage; x and the result in volts. */
inline float processClassicSide(KQ31Filter& first, KQ31Filter& second, float x, float gHp, float gLp,
                                float kHp, float kLp, const ClassicDrive& m) {
    for (KQ31Filter* s : {&first, &second}) {
        s->level = m.level;
        s->kneeSlope = m.level * 0.25f;
        s->inputGain = m.gD;
        s->clipLevel = m.clipLevel;
    }
    float xi = x + m.offset;
    if (m.revision == 0) {
        xi *= m.gD;
        if (xi > 5.f) xi = 5.f + (xi - 5.f) * 0.25f;
        if (xi < -5.f) xi = -5.f + (xi + 5.f) * 0.25f;
    }
    const float v = 0.2f * xi;
    const float hp1 = first.process(v, gHp, kHp).hp;
    const float lp2 = second.process(hp1, gLp, kLp).lp;
    return copperlad::softLimit(5.f * lp2);
}

}  // namespace kq31
