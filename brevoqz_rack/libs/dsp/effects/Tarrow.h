#pragma once
// A colouring effect in five groups: input gain, bass boost, saturation with four curves and a bias
// filter, a noise that follows the programme's movement, and dulling with output gain and mix. All
// state lives in one float array, sliced per stage; fixed-frequency coefficients are precomputed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "effects/CoreControls.h"
#include "effects/ParamRecords.h"
#include "effects/TarrowStages.h"

namespace vlk::effects::tarrow {

class Tarrow {
    using Controls = core::Controls;

  public:
    static constexpr int numParams = 11;
    static constexpr const char* effectName = "tarrow";
    static constexpr int stateSize = 102;
    static constexpr int coefCount = 25;
    static constexpr float coefFrequencies[coefCount] = {
        0.001f, 10,   20,   30,   50,   70,   99,   100,  160,  200,  500,   700,  900,
        1000,   1200, 1280, 1300, 2000, 3000, 3000, 4690, 6000, 8000, 11000, 22000};
    // Indices into onepole_coefs, named by frequency.
    enum Coef {
        G0_001,
        G10,
        G20,
        G30,
        G50,
        G70,
        G99,
        G100,
        G160,
        G200,
        G500,
        G700,
        G900,
        G1000,
        G1200,
        G1280,
        G1300,
        G2000,
        G3000a,
        G3000b,
        G4690,
        G6000,
        G8000,
        G11000,
        G22000
    };
    // Where each owner's slice of dsp_state starts.
    enum Slot {
        InGain = 0,
        OutGain = 1,
        MixSmooth = 2,
        InDC = 3,
        BassBoost = 5,
        TapeSat = 34,
        TapeNoise = 60,
        Age = 84,
        OutDC = 100
    };
    enum Param {
        InputGain,
        BassAmount,
        BassDistort,
        BiasFilter,
        SatType,
        SatAmount,
        Sensitivity,
        NoiseGain,
        Dull,
        OutputGain,
        Mix
    };

    static core::ParamMetaData paramAt(int i) {
        using namespace core;
        switch (i) {
            case InputGain:
                return named(ParamMetaData().asDecibelNarrow(), "Gain");
            case BassAmount: {
                auto m = named(ParamMetaData().asDecibelNarrow(), "Amount");
                m.canExtend = true;
                m.canDeform = true;
                return m;
            }
            case BassDistort:
                return percent("Distort", 0.25f);
            case BiasFilter:
                return choiceInt("Bias Filter", {"Tilt", "Pull Mids"});
            case SatType:
                return choiceInt("Type", {"Gentle", "Normal", "Hard", "Harsh"});
            case SatAmount:
                return percent("Amount", 0.25f);
            case Sensitivity:
                return percent("Sensitivity", 0.25f);
            case NoiseGain:
                return withDefault(named(ParamMetaData().asDecibelNarrow(), "Gain"), -12.f);
            case Dull:
                return percent("Dull", 0.f);
            case OutputGain:
                return named(ParamMetaData().asDecibelNarrow(), "Gain");
            case Mix:
                return percent("Mix", 1.f);
            case numParams:
                throw std::logic_error("getParam called with num_params");
            default:
                return unknownParam(i);
        }
    }

    void init(const Controls& ctl) {
        std::fill(dsp_state, dsp_state + stateSize, 0.f);
        sample_rate = ctl.sampleRate();
        for (int k = 0; k < coefCount; ++k)
            onepole_coefs[k] = onePoleCoefficient(coefFrequencies[k], sample_rate);
        dsp_state[TapeNoise] = 1.f;
        dsp_state[TapeNoise + 1] = 2.f;
    }

    void process(const Controls& ctl, float* dataL, float* dataR) {
        float gin[8], gout[8], mix[8];
        smooth(InGain, ctl.dbToLinear(extended(ctl, InputGain) - 24.f), gin);
        smooth(OutGain, ctl.dbToLinear(extended(ctl, OutputGain) + 20.f), gout);
        smooth(MixSmooth, ctl.floatParam(Mix), mix);

        float aL[8], aR[8], bL[8], bR[8];
        const float G10v = onepole_coefs[G10];
        for (int k = 0; k < 8; ++k) {
            aL[k] = highpass(dsp_state[InDC], G10v, gin[k] * dataL[k]);
            aR[k] = highpass(dsp_state[InDC + 1], G10v, gin[k] * dataR[k]);
        }
        bass_boost(ctl, dsp_state, BassBoost, ctl.dbToLinear(extended(ctl, BassAmount)),
                   3.f * ctl.floatParam(BassDistort), aL, aR, bL, bR);
        tape_sat(ctl, dsp_state, TapeSat, std::clamp(ctl.floatParam(SatAmount), 0.f, 1.f),
                 ctl.intParam(SatType), ctl.intParam(BiasFilter), bL, bR, aL, aR);
        tape_noise(ctl, dsp_state, TapeNoise, ctl.floatParam(Sensitivity),
                   ctl.dbToLinear(ctl.floatParam(NoiseGain)), aL, aR, bL, bR);
        age(ctl, dsp_state, Age, ctl.floatParam(Dull), bL, bR, aL, aR);
        for (int k = 0; k < 8; ++k) {
            const float wL = highpass(dsp_state[OutDC], G10v, aL[k]);
            const float wR = highpass(dsp_state[OutDC + 1], G10v, aR[k]);
            dataL[k] = dataL[k] + mix[k] * (gout[k] * wL - dataL[k]);
            dataR[k] = dataR[k] + mix[k] * (gout[k] * wR - dataR[k]);
        }
    }

    static int ringoutBlocks() { return -1; }

    /** Boosts and saturates the low band (20-50 Hz and 30-200 Hz) and adds it back. */
    void bass_boost(const Controls& ctl, float* st, int first, float amount, float distortion,
                    const float* inL, const float* inR, float* outL, float* outR) {
        const float d = distortion;
        const float e = static_cast<float>(d * (1.0 / 3.0));
        float k0[8], k2[8], k3[8], k4[8], k5[8], k6[8];
        const float oneMinusE = 1.f - e;
        smooth(first + 0, 0.025f - 0.015f * (1.f - oneMinusE * oneMinusE), k0);
        smooth(first + 2, 0.5f + 9.5f * d * d, k2);
        smooth(first + 3, 1.f + 4.f * d * d, k3);
        smooth(first + 4, 0.075f - 0.05f * e, k4);
        smooth(first + 5, 0.1f - 0.025f * e, k5);
        smooth(first + 6, amount, k6);

        // Everything up to the shaper's argument runs sample by sample; the shaper then takes the
        // block at once, and the last low-pass smooths what it returns.
        const float* c = onepole_coefs;
        auto argument = [&](float* f, float x, int k) {
            const float h1 = highpass(f[0], c[G20], x);
            const float band = lowpass(f[1], c[G50], h1);
            const float y1 = lowpass(f[2], c[G50], k0[k] * T(band / k0[k]));
            const float h3 = highpass(f[3], c[G30], x);
            const float l4 = lowpass(f[4], c[G200], h3);
            const float l5 = lowpass(f[5], c[G200], l4);
            const float cl = std::clamp(l5, -0.01f, 0.01f);
            const float l6 = lowpass(f[6], c[G200], cl);
            const float y2 = lowpass(f[7], c[G200], k4[k] * T(k3[k] * l5 / k4[k]));
            const float p = k2[k] * (cl - l6) + 2.f * y2;
            const float hp = highpass(f[8], c[G30], p);
            const float q = lowpass(f[9], c[G500], (20.f * y1 + 5.f * l5 + hp) * 0.16666667f);
            return k6[k] * q / k5[k];
        };
        auto band = [&](float* f, float a, int k) { return lowpass(f[10], c[G500], k5[k] * a); };
        float* left = st + first + 7;
        float* right = st + first + 18;
        alignas(16) float z[16];
        if (ctl.paramDeformType(BassAmount) == 1) {
            for (int k = 0; k < 8; ++k) z[k] = argument(left, (inL[k] + inR[k]) * 0.5f, k);
            A(z, 8);
            for (int k = 0; k < 8; ++k) {
                const float b = band(left, z[k], k);
                outL[k] = inL[k] + b;
                outR[k] = inR[k] + b;
            }
        } else {
            for (int k = 0; k < 8; ++k) z[k] = argument(left, inL[k], k);
            for (int k = 0; k < 8; ++k) z[8 + k] = argument(right, inR[k], k);
            A(z, 16);
            for (int k = 0; k < 8; ++k) outL[k] = inL[k] + band(left, z[k], k);
            for (int k = 0; k < 8; ++k) outR[k] = inR[k] + band(right, z[8 + k], k);
        }
    }

    /** Pre-emphasis, one of four curves, de-emphasis, then a treble lift that follows the drive. */
    void tape_sat(const Controls& ctl, float* st, int first, float amount, int type, int bias,
                  const float* inL, const float* inR, float* outL, float* outR) {
        const float a = amount;
        const float B = 1.f - (1.f - a) * (1.f - a);
        float drive[8], level[8], gain[8];
        smooth(first + 1, ctl.dbToLinear(0.5f + 1.25f * (a * a + a)), drive);
        smooth(first + 2, 0.15f - 0.125f * B, level);
        smooth(first + 3, ctl.dbToLinear(12.f * a), gain);

        // Three passes over both sides, each filter seeing its samples in order, so that each shaper
        // takes sixteen values at once: emphasis and the curve's argument, de-emphasis and the
        // drive's argument, then the treble lift.
        const float* c = onepole_coefs;
        const bool pullMids = bias == 1;
        float* filters[2] = {st + first + 4, st + first + 15};
        const float* in[2] = {inL, inR};
        float* out[2] = {outL, outR};
        alignas(16) float x[16], v[16];
        for (int side = 0; side < 2; ++side) {
            float* f = filters[side];
            for (int k = 0; k < 8; ++k) {
                const float xk = gain[k] * in[side][k];
                float pre;
                if (pullMids) {
                    const float y = xk + 7.9432826f * (xk - lowpass(f[0], c[G11000], xk)) -
                                    0.17782794f * lowpass(f[1], c[G6000], xk);
                    pre = 1.4125376f *
                          (y + lowpass(f[2], c[G10], y) - 0.70794576f * lowpass(f[3], c[G3000a], y));
                } else {
                    pre = xk + 4.7315125f * (xk - lowpass(f[0], c[G4690], xk)) -
                          0.8222426f * lowpass(f[1], c[G1280], xk);
                }
                x[8 * side + k] = xk;
                v[8 * side + k] = pre / level[k];
            }
        }
        curve(type, v);
        for (int side = 0; side < 2; ++side) {
            float* f = filters[side];
            for (int k = 0; k < 8; ++k) {
                const float cv = level[k] * v[8 * side + k];
                float de;
                if (pullMids) {
                    const float y2 = cv - 0.9172759f * (cv - lowpass(f[4], c[G1300], cv)) +
                                     0.25118864f * lowpass(f[5], c[G700], cv);
                    de = 0.70794576f * (y2 - 3.1622777f * lowpass(f[6], c[G70], y2) +
                                        2.818383f * lowpass(f[7], c[G900], y2));
                } else {
                    de = cv - 0.85113806f * (cv - lowpass(f[4], c[G160], cv)) +
                         4.7315125f * lowpass(f[5], c[G99], cv);
                }
                v[8 * side + k] = 10.f * drive[k] * de;
            }
        }
        A(v, 16);
        for (int side = 0; side < 2; ++side) {
            float* f = filters[side];
            for (int k = 0; k < 8; ++k) {
                const float xk = x[8 * side + k];
                const float s = static_cast<float>(0.1 * static_cast<double>(v[8 * side + k]));
                const float env = lowpass(f[8], c[G20], std::fabs(6.f * s) - std::fabs(6.f * drive[k] * xk));
                const float w = 1.f / (1.f + std::fabs(env));
                const float t = s + w * w * (s - lowpass(f[9], c[G3000b], s));
                out[side][k] = t + w * w * w * (t - lowpass(f[10], c[G8000], t));
            }
        }
    }

    /** Adds a stereo noise whose level follows how fast the programme moves. */
    void tape_noise(const Controls& ctl, float* st, int first, float sensitivity, float gain,
                    const float* inL, const float* inR, float* outL, float* outR) {
        float rA[8], rB[8];
        generate(st[first], rA);
        generate(st[first + 1], rB);
        float nL[8], nR[8];
        for (int k = 0; k < 8; ++k) {
            nL[k] = rA[k] + 0.5f * rB[k];
            nR[k] = rA[k] - 0.5f * rB[k];
        }
        const float s = sensitivity;
        const float B = 1.f - (1.f - s) * (1.f - s);
        float level[8], kappa[8], theta[8], gamma[8];
        smooth(first + 2, 0.25f * gain, level);
        smooth(first + 3, onepole_coefs[G500] + (onepole_coefs[G50] - onepole_coefs[G500]) * B, kappa);
        smooth(first + 4, 0.125f - 0.125f * B, theta);
        smooth(first + 5, 100.f - 50.f * s, gamma);
        const float sigma = static_cast<float>(static_cast<double>(ctl.sampleRate()) * 0.001);
        float mL[8], mR[8];
        noise_channel(st, first + 6, gamma, kappa, theta, sigma, inL, nL, mL);
        noise_channel(st, first + 15, gamma, kappa, theta, sigma, inR, nR, mR);
        for (int k = 0; k < 8; ++k) {
            outL[k] =
                inL[k] + lowpass(st[first + 14], onepole_coefs[G2000], 0.1f * T(10.f * level[k] * mL[k]));
            outR[k] =
                inR[k] + lowpass(st[first + 23], onepole_coefs[G2000], 0.1f * T(10.f * level[k] * mR[k]));
        }
    }

    void noise_channel(float* st, int c, const float* gamma, const float* kappa, const float* theta,
                       float sigma, const float* in, const float* noise, float* out) {
        const float* g = onepole_coefs;
        float* f = st + c;
        for (int k = 0; k < 8; ++k) {
            const float n = std::clamp(noise[k], -1.f, 1.f);
            const float a = lowpass(f[0], g[G1000], n);
            const float b = lowpass(f[2], g[G50], lowpass(f[1], g[G50], n));
            const float F = lowpass(f[4], g[G1000], lowpass(f[3], g[G50], in[k]) + in[k] + b);
            const float delta = (F - f[5]) * sigma;
            f[5] = F;
            const float q = std::max(std::fabs(delta) - theta[k], 0.f);
            const float env = lowpass(f[6], kappa[k], gamma[k] * q * q);
            const float y = a * env;
            out[k] = highpass(f[7], g[G500], y);
        }
    }

    /** Dulling: four shaped emphasis steps, a variable low-pass and high-pass, then a soft clip. */
    void age(const Controls& ctl, float* st, int first, float dull, const float* inL, const float* inR,
             float* outL, float* outR) {
        const float d = dull;
        const float b = 1.f - (1.f - d) * (1.f - d);
        const float* g = onepole_coefs;
        float e[8], phi[8], eta[8], clip[8];
        smooth(first + 0, ctl.dbToLinear(39.f * b - 36.f), e);
        smooth(first + 1, onePoleCoefficient(std::max(20000.f - 18000.f * b, 0.001f), ctl.sampleRate()), phi);
        // A dull far past its knob (beyond about 12 at 48 kHz) would carry the high-pass's coefficient
        // to 1 and past, where the one-pole no longer decays: it is held at the coefficient of the
        // Nyquist frequency, the largest any corner gives.
        const float highPass = g[G0_001] + d * d * (g[G100] - g[G0_001]);
        smooth(first + 2, std::min(highPass, onePoleCoefficient(0.5f * ctl.sampleRate(), ctl.sampleRate())),
               eta);
        smooth(first + 3, 0.25f - 0.175f * b, clip);
        auto scaled = [](float scale, float x) {
            return static_cast<float>(static_cast<double>(scale) * static_cast<double>(x));
        };
        // Each emphasis step's filter sees only that step's input, so a step runs over both sides'
        // blocks and its shaper takes all sixteen values at once.
        float* filters[2] = {st + first + 4, st + first + 10};
        alignas(16) float y[16], v[16];
        for (int k = 0; k < 8; ++k) {
            y[k] = inL[k];
            y[8 + k] = inR[k];
        }
        auto step = [&](float amount, auto argument) {
            for (int side = 0; side < 2; ++side)
                for (int k = 0; k < 8; ++k) v[8 * side + k] = argument(filters[side], y[8 * side + k], k);
            A(v, 16);
            for (int i = 0; i < 16; ++i) y[i] = y[i] + scaled(amount, v[i]);
        };
        step(0.02f,
             [&](float* f, float x, int k) { return -50.f * e[k] * (x - lowpass(f[0], g[G3000a], x)); });
        step(0.05f, [&](float* f, float x, int k) { return 20.f * e[k] * (x - lowpass(f[1], g[G2000], x)); });
        step(0.075f,
             [&](float* f, float x, int k) { return -13.333333f * e[k] * lowpass(f[2], g[G700], x); });
        step(0.04f, [&](float* f, float x, int k) { return 25.f * e[k] * lowpass(f[3], g[G1200], x); });
        float* out[2] = {outL, outR};
        for (int side = 0; side < 2; ++side) {
            float* f = filters[side];
            for (int k = 0; k < 8; ++k) {
                const float y5 = lowpass(f[4], phi[k], y[8 * side + k]);
                const float y6 = y5 - lowpass(f[5], eta[k], y5);
                out[side][k] = clip[k] * T(y6 / clip[k]);
            }
        }
    }

    float dsp_state[stateSize]{};
    float sample_rate{0.f};
    float onepole_coefs[coefCount]{};

  private:
    static float extended(const Controls& ctl, int i) {
        const float v = ctl.floatParam(i);
        return ctl.paramExtended(i) ? ctl.paramExtendedValue(i, v) : v;
    }

    /** The 20 Hz control smoother over one block toward a constant target. */
    void smooth(int slot, float target, float* out) {
        for (int k = 0; k < 8; ++k) out[k] = lowpass(dsp_state[slot], onepole_coefs[G20], target);
    }

    /** Eight steps of a linear congruential generator whose state is kept as a float between blocks. */
    static void generate(float& seed, float* out) {
        uint32_t state = static_cast<uint32_t>(static_cast<int64_t>(seed));
        for (int k = 0; k < 8; ++k) {
            state = 1103515245u * state + 12345u;
            out[k] = static_cast<float>(static_cast<int32_t>(state)) * 4.6567e-10f;
        }
        seed = static_cast<float>(static_cast<int32_t>(state));
    }

    /** One of the four curves over both sides' sixteen values in place. */
    static void curve(int type, float* u) {
        if (type == 0) {
            A(u, 16);
            return;
        }
        for (int i = 0; i < 16; ++i) u[i] = curve(type, u[i]);
    }

    static float curve(int type, float u) {
        switch (type) {
            case 0:
                return A(u);
            case 2: {
                const double ud = u;
                return static_cast<float>(5.0 * ud * (21.0 + 2.0 * ud * ud) /
                                          (105.0 + 0.6825 * ud * ud * (45.0 + 6.0 * ud * ud)));
            }
            case 3: {
                const double v = u / 8.0;
                const double sech = 2.0 / (std::exp(v) + std::exp(-v));
                return static_cast<float>((sech + 0.125) * std::sin(static_cast<double>(u)) +
                                          0.5 * T(u / 8.f));
            }
            default:
                return T(u);
        }
    }
};

}  // namespace vlk::effects::tarrow
