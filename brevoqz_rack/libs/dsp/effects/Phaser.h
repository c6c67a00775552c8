#pragma once
// A stereo phaser: per channel the input plus feedback from the chain's last output runs through 1 to
// 16 second-order allpass stages swept by an LFO (the right LFO read at a phase offset), then an
// optional tone section, a width stage and the mix. Controls update every 8th block (64 samples).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "effects/BlockRamp.h"
#include "effects/CoreControls.h"
#include "effects/ParamRecords.h"

namespace vlk::effects::phaser {

/** A sine-table LFO with its smoothed output and amplitude, and the held value of the random shapes. */
struct TableLFO {
    static constexpr int tableSize = 8192;

    core::StepRamp output_smooth{0.125f};
    core::StepRamp amplitude_smooth{0.125f};
    float phase{0.f};  // 0..1 while running; the step number 0..15 while Rate is deactivated
    float held_random{0.f};
    float sine_table[tableSize];

    TableLFO() {
        for (int i = 0; i < tableSize; ++i)
            sine_table[i] = static_cast<float>(std::sin(2.0 * 3.141592653589793 * i / tableSize));
    }

    float sine(float p) const {
        const float x = p * tableSize;
        const int i = static_cast<int>(x);
        const float f = x - static_cast<float>(i);
        return sine_table[i & (tableSize - 1)] * (1.f - f) + sine_table[(i + 1) & (tableSize - 1)] * f;
    }
};

class Phaser {
    using Biquad = core::Biquad;
    using Controls = core::Controls;
    // Stage filters live apart, each at 16-byte alignment.
    struct alignas(16) StageFilter {
        Biquad f{nullptr};
    };

  public:
    static constexpr int numParams = 12;
    static constexpr const char* effectName = "phaser";
    static constexpr int maxStages = 16;

    enum Param {
        Center,
        Feedback,
        Sharpness,
        Rate,
        Depth,
        Stereo,
        Mix,
        Width,
        Count,
        Spread,
        Waveform,
        Tone
    };
    enum Shape { Sine, Triangle, Saw, Noise, SampleAndHold, Square };

    Phaser() {
        // Every stage a Count can ask for is made here, so a Count change never allocates.
        for (auto& f : stage_filters) f = new StageFilter;
    }
    ~Phaser() {
        for (StageFilter* f : stage_filters) delete f;
    }
    Phaser(const Phaser&) = delete;
    Phaser& operator=(const Phaser&) = delete;

    static core::ParamMetaData paramAt(int index) {
        using namespace core;
        switch (index & 0xff) {  // the parameter number is an 8-bit quantity
            case Center:
                return percentBipolar("Center", 0.f);
            case Feedback:
                return percentBipolar("Feedback", 0.f);
            case Sharpness:
                return percentBipolar("Sharpness", 0.f);
            case Rate: {
                auto m = powerOfTwoFloat("Rate", -7.f, 9.f, 0.f, "Hz");
                m.canTemposync = true;
                m.syncFactor = -1.f;
                m.canDeactivate = true;
                return m;
            }
            case Depth:
                return percent("Depth", 0.f);
            case Stereo:
                return percent("Stereo", 0.f);
            case Mix:
                return percent("Mix", 0.5f);
            case Width:
                return linearFloat("Width", -24.f, 24.f, 0.f, "dB");
            case Count: {
                auto m = linearFloat("Count", 1.f, 16.f, 4.f, "stages");
                m.valueKind = ParamMetaData::INT;
                m.textAtMin = "Legacy (4 Stages)";
                return m;
            }
            case Spread:
                return percent("Spread", 0.f);
            case Waveform:
                return choiceInt("Waveform", {"Sine", "Triangle", "Saw", "Noise", "Sample & Hold", "Square"});
            case Tone: {
                auto m = percentBipolar("Tone", 0.f);
                m.canDeactivate = true;
                return m;
            }
            default:
                return unknownParam(index);
        }
    }

    void init(const Controls& c) {
        update_counter = 0;
        last_left = last_right = 0.f;
        for (StageFilter* f : stage_filters) f->f = Biquad(&c);
        std::fill(wet_left, wet_left + 8, 0.f);
        std::fill(wet_right, wet_right + 8, 0.f);
        tone_lowpass = Biquad(&c);
        tone_highpass = Biquad(&c);
        mix_ramp.setInstant(1.f);
        width_ramp.instantize();
    }

    void process(const Controls& c, float* dataL, float* dataR) {
        if (update_counter == 0) setvars(c);
        update_counter = (update_counter + 1) & 7;

        for (int j = 0; j < 8; ++j) {
            feedback_smooth.advance();
            const float g = feedback_smooth.value;
            float xl = std::clamp(dataL[j] + g * last_left, -32.f, 32.f);
            float xr = std::clamp(dataR[j] + g * last_right, -32.f, 32.f);
            for (int k = 0; k < stage_count; ++k) {
                xl = runStage(stage_filters[2 * k]->f, xl);
                xr = runStage(stage_filters[2 * k + 1]->f, xr);
            }
            last_left = wet_left[j] = xl;
            last_right = wet_right[j] = xr;
        }

        if (!c.paramDeactivated(Tone)) {
            tone_lowpass.process_block(wet_left, wet_right);
            tone_highpass.process_block(wet_left, wet_right);
        }

        mix_ramp.setTargetSmoothed(std::clamp(c.floatParam(Mix), 0.f, 1.f));
        for (int j = 0; j < 8; ++j) {
            const float mid = (wet_left[j] + wet_right[j]) * 0.5f;
            const float side = (wet_left[j] - wet_right[j]) * 0.5f * width_ramp.ramp[j];
            const float m = mix_ramp.ramp[j];
            dataL[j] = dataL[j] * (1.f - m) + (mid + side) * m;
            dataR[j] = dataR[j] * (1.f - m) + (mid - side) * m;
        }
    }

    /** Blocks of ring-out: longer the closer the feedback is to 1, endless beyond it. */
    static int ringoutBlocks(const Controls& c) {
        const float f = c.floatParam(Feedback);
        if (f > 1.f || f < -1.f) return -1;
        const double a = std::fabs(static_cast<double>(f));
        if (a > 0.9) return 5000;
        if (a > 0.5) return 3000;
        return 1000;
    }

    core::BlockRamp width_ramp;
    core::BlockRamp mix_ramp;
    float wet_left[8];
    float wet_right[8];
    core::StepRamp feedback_smooth{1.f / 64.f};  // one step per sample across the 64-sample update
    core::StepRamp tone_smooth{0.125f};
    int32_t stage_count{4};
    float last_left;
    float last_right;
    StageFilter* stage_filters[2 * maxStages]{};  // stage k: 2k left, 2k + 1 right
    Biquad tone_lowpass{nullptr};
    Biquad tone_highpass{nullptr};
    int32_t update_counter{0};
    float legacy_base[4]{0.125f, 1.625f, 2.0f, 4.0f};  // octaves
    float legacy_span[4]{2.0f, 1.5f, 1.0f, 0.5f};      // octaves
    TableLFO lfo_left;
    TableLFO lfo_right;
    double spread_position[maxStages];
    int spread_count{0};  // the count spread_position holds; 0: none yet

  private:
    static constexpr double twoPi440 = 2764.601535159018;
    static constexpr double pi = 3.141592653589793;
    // The legacy layout (Count 1) runs all four of its stage pairs, as its name says.
    static constexpr int legacyStages = 4;

    static float runStage(Biquad& b, float in) {
        b.a1.glide();
        b.a2.glide();
        b.b0.glide();
        b.b1.glide();
        b.b2.glide();
        const double x = in;
        const double y = b.b0.current * x + b.s1[0];
        b.s1[0] = b.b1.current * x - b.a1.current * y + b.s2[0];
        b.s2[0] = b.b2.current * x - b.a2.current * y;
        return static_cast<float>(y);
    }

    // Uniform over [-1, 0), never above 0, from the C library's generator (0 .. 2^31 - 1): the random
    // shapes sweep the stages to one side of their centre. Formed in double, so the largest draw
    // stays below 0 (in float it would round up to exactly 0).
    static float drawRandom() {
        return static_cast<float>(-1.0 + static_cast<double>(std::rand()) * 0x1p-31);
    }

    // A phase above 1 takes its remainder; one that is not finite (an infinite rate or tempo)
    // starts again from 0 rather than staying NaN for good.
    static float wrap(float x) {
        if (!std::isfinite(x)) return 0.f;
        return x > 1.f ? std::fmod(x, 1.f) : x;
    }

    struct Read {
        float phase;
        bool wrapped;
    };

    float shapeValue(TableLFO& lfo, Read r, int wave, bool phaseMode, float inc) {
        switch (wave) {
            case Sine:
                return lfo.sine(r.phase);
            case Triangle:
                return 2.f * std::fabs(2.f * r.phase - 1.f) - 1.f;
            case Saw:
                return r.phase < 0.98f ? 2.f * r.phase / 0.98f - 1.f
                                       : 1.f - 2.f * (r.phase - 0.98f) / (1.f - 0.98f);
            case Square:
                if (r.phase < 0.49f) return 1.f;
                if (r.phase < 0.51f) return 50.f - 100.f * r.phase;
                if (r.phase <= 0.98f) return -1.f;
                return 100.f * r.phase - 99.f;
            case Noise:
            case SampleAndHold: {
                float g = std::max(inc, 0.f);
                if (phaseMode) {
                    const float q = 16.f * r.phase;
                    const float step = static_cast<float>(static_cast<int>(q));
                    if (step != lfo.phase) {
                        lfo.phase = step;
                        lfo.held_random = drawRandom();
                    }
                    g = 0.98f * (q <= 1.f ? q : std::fmod(q, 1.f));
                } else if (r.wrapped) {
                    lfo.held_random = drawRandom();
                }
                if (wave == SampleAndHold) return lfo.held_random;
                const float v = lfo.output_smooth.value;
                if (g >= 0.98f) return lfo.held_random;
                return std::clamp(v + (lfo.held_random - v) * 2.f * g, -1.f, 1.f);
            }
            default:
                return 0.f;
        }
    }

    // Where Spread puts stage k of n: 2^(2 (k + 1) / n), worked out again only when the count changes.
    double spreadPosition(int n, int k) {
        if (n != spread_count) {
            for (int j = 0; j < n; ++j)
                spread_position[j] = std::pow(2.f, 2.f * static_cast<float>(j + 1) / static_cast<float>(n));
            spread_count = n;
        }
        return spread_position[k];
    }

    static constexpr float kLeastSharpness = -1.24999988f;  // the float next above -1.25

    static void setAllpass(const Controls& c, Biquad& b, float note, float sharpness) {
        const double w = twoPi440 * c.noteToPitchIgnoringTuning(note) * c.sampleRateInv();
        if (w >= 0.0 && w <= pi) {
            // The quality 1 + 0.8 S is not limited above; at S = -1.25 it reaches 0, and below the
            // stage's poles leave the unit circle. A Sharpness modulated that far (or of no number)
            // holds at the least one above -1.25, where the quality is still positive.
            const double q = 1.0 + 0.8 * std::fmax(sharpness, kLeastSharpness);
            const double alpha = std::sin(w) / (2.0 * q);
            const double n = 1.0 / (1.0 + alpha);
            const double b0 = (1.0 - alpha) * n, b1 = -2.0 * std::cos(w) * n;
            b.store_coefficients(1.0, b1, b0, b0, b1, 1.0);
        } else {
            b.store_coefficients(1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
        }
    }

    static double toneOmega(const Controls& c, double note) {
        return twoPi440 * c.noteToPitchIgnoringTuning(static_cast<float>(note)) * c.sampleRateInv();
    }

    void setvars(const Controls& c) {
        // The slot's range is 1..16; anything beyond would overrun the 32-entry filter table.
        const int n = std::clamp(c.intParam(Count), 1, maxStages);
        const int running = n == 1 ? legacyStages : n;
        stage_count = running;

        float r = c.envelopeRateLinear(-c.floatParam(Rate));
        if (c.paramTemposynced(Rate)) r *= c.tempoRatio();
        const float inc = 8.f * r;  // one update spans 8 blocks
        const float depth = std::clamp(c.floatParam(Depth), 0.f, 2.f);
        const int wave = c.intParam(Waveform);
        const float stereo = c.floatParam(Stereo);

        Read left{}, right{};
        const bool phaseMode = c.paramDeactivated(Rate);
        if (phaseMode) {
            const float p = std::clamp((c.floatParam(Rate) + 7.f) * 0.0625f, 0.f, 1.f);
            left.phase = std::fmod(p, 1.f);
            right.phase = std::fmod(std::fabs(p + 0.5f * stereo), 1.f);
        } else {
            const float offset = std::fmod(std::fabs(0.5f * stereo), 1.f);
            if (inc > 0.f) {
                lfo_left.phase = wrap(lfo_left.phase + inc);
                left = {lfo_left.phase, lfo_left.phase - inc <= 0.f};
                lfo_right.phase = wrap(lfo_right.phase + inc);
                right.phase = wrap(lfo_right.phase + offset);
                right.wrapped = right.phase - inc <= 0.f;
            } else {
                left = {0.f, false};
                right = {offset, false};
            }
        }
        const float sl = shapeValue(lfo_left, left, wave, phaseMode, inc);
        const float sr = shapeValue(lfo_right, right, wave, phaseMode, inc);
        lfo_left.output_smooth.newValue(sl);
        lfo_left.amplitude_smooth.newValue(depth);
        lfo_right.output_smooth.newValue(sr);
        lfo_right.amplitude_smooth.newValue(depth);
        const float lL = lfo_left.output_smooth.value * lfo_left.amplitude_smooth.value;
        const float lR = lfo_right.output_smooth.value * lfo_right.amplitude_smooth.value;

        const float center = c.floatParam(Center), sharp = c.floatParam(Sharpness);
        if (n >= 2) {
            const float spread = c.floatParam(Spread);
            for (int k = 0; k < n; ++k) {
                const double pos = spreadPosition(n, k);
                const double base = 2.0 * center + static_cast<double>(spread) * pos;
                const double sweep = 2.0 / (k + 1);
                setAllpass(c, stage_filters[2 * k]->f, static_cast<float>(12.0 * (base + sweep * lL)), sharp);
                setAllpass(c, stage_filters[2 * k + 1]->f, static_cast<float>(12.0 * (base + sweep * lR)),
                           sharp);
            }
        } else {
            for (int i = 0; i < legacyStages; ++i) {
                setAllpass(c, stage_filters[2 * i]->f,
                           12.f * (legacy_base[i] + 2.f * center + legacy_span[i] * lL), sharp);
                setAllpass(c, stage_filters[2 * i + 1]->f,
                           12.f * (legacy_base[i] + 2.f * center + legacy_span[i] * lR), sharp);
            }
        }

        feedback_smooth.newValue(c.floatParam(Feedback) * 0.95f);

        tone_smooth.newValue(std::clamp(c.floatParam(Tone), -1.f, 1.f));
        const double t = tone_smooth.value;
        const double lpNote = t > 0 ? 43.0 : ((67.0 + 79.0 * t) / 12.0 - 2.0) * 12.0;
        const double hpNote =
            t > 0 ? ((-33.0 + 100.0 * t) / 12.0 - 2.0) * 12.0 : ((-33.0) / 12.0 - 2.0) * 12.0;
        tone_lowpass.coeff_LP(toneOmega(c, lpNote), 0.707);
        tone_highpass.coeff_HP(toneOmega(c, hpNote), 0.707);

        // Not limited: modulated past the knob, the side grows louder still.
        width_ramp.setTargetSmoothed(c.dbToLinear(c.floatParam(Width)));
    }
};

}  // namespace vlk::effects::phaser
