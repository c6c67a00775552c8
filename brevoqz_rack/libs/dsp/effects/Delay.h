#pragma once
// A stereo feedback delay: separate left and right times (free or synced), feedback and crossfeed
// with a choice of clippers and a high and low cut in the loop, a slow opposite modulation of the
// two times, an input channel position, width and mix. Reads are 12-tap sinc interpolated.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "basic_blocks/dsp/OnePoleSmoother.h"
#include "effects/BlockRamp.h"
#include "effects/CoreControls.h"
#include "effects/ParamRecords.h"
#include "filters/utilities/SincTable.h"

namespace vlk::effects::delay {

class Delay {
    using Biquad = core::Biquad;
    using Controls = core::Controls;

  public:
    static constexpr int numParams = 12;
    static constexpr const char* effectName = "delay";
    static constexpr int lineLength = 1 << 18;  // a power of two, and a multiple of the block size
    static constexpr int lineMask = lineLength - 1;
    static constexpr int taps = 12;  // also the guard that mirrors the line's first samples
    static constexpr int minDelay = 8;
    static constexpr int maxDelay = lineLength - 13;

    enum Param {
        Left,
        Right,
        Feedback,
        Crossfeed,
        LowCut,
        HighCut,
        Rate,
        Depth,
        Channel,
        Unused,
        Mix,
        Width
    };

    static core::ParamMetaData paramAt(int i) {
        using namespace core;
        switch (i) {
            case Left:
                return named(ParamMetaData().asLog2SecondsRange(-8.f, 5.f, -1.f), "Left");
            case Right: {
                auto m = named(ParamMetaData().asLog2SecondsRange(-8.f, 5.f, -1.f), "Right");
                m.canDeactivate = true;
                return m;
            }
            case Feedback: {
                auto m = extendedTwice(percent("Feedback", 0.f));
                m.canDeform = true;
                return m;
            }
            case Crossfeed:
                return extendedTwice(percent("Crossfeed", 0.f));
            case LowCut:
                return audibleFrequency("Low Cut", -60.f);
            case HighCut:
                return audibleFrequency("High Cut", 70.f);
            case Rate: {
                auto m = powerOfTwoFloat("Rate", -7.f, 9.f, 0.f, "Hz");
                m.canTemposync = true;
                m.syncFactor = -1.f;
                return m;
            }
            case Depth: {
                auto m = linearFloat("Depth", 0.f, 2.f, 0.f, "cents", 100.f);
                m.canExtend = true;
                m.extendFactor = 6.f;
                return m;
            }
            case Channel: {
                auto m = linearFloat("Channel", -1.f, 1.f, 0.f, "%", 100.f);
                m.textAtMin = "-100.00 % (Left)";
                m.textAtMax = "100.00 % (Right)";
                m.textAtDefault = "0.00 % (Stereo)";
                return m;
            }
            case Unused: {
                ParamMetaData m;
                m.valueKind = ParamMetaData::NONE;
                return m;
            }
            case Mix:
                return percent("Mix", 0.5f);
            case Width:
                return linearFloat("Width", -24.f, 24.f, 0.f, "dB");
            default:
                return ParamMetaData();
        }
    }

    void init(const Controls& c) {
        std::memset(delay_lines, 0, sizeof delay_lines);
        write_pos = 0;
        mod_phase = 0.0;
        mod_offset = 0.f;
        mod_rising = true;
        invert_feedback = false;
        high_cut_filter = Biquad(&c);
        low_cut_filter = Biquad(&c);
        tempo_seen = c.tempoKnown();
        setvars(c, true);
        tempo_seen = c.tempoKnown();
    }

    void setvars(const Controls& c, bool force) {
        if (!tempo_seen && c.tempoKnown()) {
            // The first block with a known tempo jumps to the synced times.
            force = true;
            tempo_seen = true;
        }
        float f = c.floatParam(Feedback);
        invert_feedback = false;
        if (c.paramExtended(Feedback)) {
            f = 2.f * f - 1.f;
            invert_feedback = f < 0.f;
        }
        const float g = std::fabs(f);
        feedback_ramp.setTargetSmoothed(g * g * g);

        float cross = c.floatParam(Crossfeed);
        if (c.paramExtended(Crossfeed)) cross = c.paramExtendedValue(Crossfeed, cross);
        cross = std::max(cross, 0.f);
        crossfeed_ramp.setTargetSmoothed(cross * cross * cross);

        float inc = c.envelopeRateLinear(-c.floatParam(Rate));
        if (c.paramTemposynced(Rate)) inc *= c.tempoRatio();
        mod_phase += inc;
        if (mod_phase > 0.5) {
            mod_phase -= 1.0;
            mod_rising = !mod_rising;
        }
        float d = c.floatParam(Depth);
        if (c.paramExtended(Depth)) d = c.paramExtendedValue(Depth, d);
        const float step = 8.f * (std::pow(2.f, d / 12.f) - 1.f);
        mod_offset = mod_rising ? 0.99f * mod_offset + step : 0.99f * mod_offset - step;

        const int right = c.paramDeactivated(Right) ? Left : Right;
        time_left_lag.newValue(static_cast<float>(timeInSamples(c, Left) + mod_offset - 6.0));
        time_right_lag.newValue(static_cast<float>(timeInSamples(c, right) - mod_offset - 6.0));
        if (force) {
            time_left_lag.snap();
            time_right_lag.snap();
        }

        mix_ramp.setTargetSmoothed(c.floatParam(Mix));
        width_ramp.setTargetSmoothed(c.dbToLinear(c.floatParam(Width)));
        input_pan_ramp.setTargetSmoothed(std::clamp(c.floatParam(Channel), -1.f, 1.f));

        high_cut_filter.coeff_LP_decramped(omegaOf(c, HighCut), 0.707);
        low_cut_filter.coeff_HP(omegaOf(c, LowCut), 0.707);
        if (force) {
            for (auto* r : {&feedback_ramp, &crossfeed_ramp, &input_pan_ramp, &mix_ramp, &width_ramp})
                r->instantize();
            snap(high_cut_filter);
            snap(low_cut_filter);
        }
    }

    void process(const Controls& c, float* dataL, float* dataR) {
        setvars(c, false);

        float wetL[8], wetR[8];
        for (int i = 0; i < 8; ++i) {
            time_left_lag.process();
            time_right_lag.process();
            wetL[i] = read(delay_lines[0], time_left_lag.value, i);
            wetR[i] = read(delay_lines[1], time_right_lag.value, i);
        }
        if (invert_feedback) {
            for (int i = 0; i < 8; ++i) {
                wetL[i] = -wetL[i];
                wetR[i] = -wetR[i];
            }
        }
        const int deform = c.paramDeformType(Feedback);
        for (int i = 0; i < 8; ++i) {
            wetL[i] = clip(deform, wetL[i]);
            wetR[i] = clip(deform, wetR[i]);
        }
        if (!c.paramDeactivated(HighCut)) high_cut_filter.process_block(wetL, wetR);
        if (!c.paramDeactivated(LowCut)) low_cut_filter.process_block(wetL, wetR);

        for (int i = 0; i < 8; ++i) {
            const float p = input_pan_ramp.ramp[i];
            const float pp = std::max(p, 0.f), pn = std::min(p, 0.f);
            const float inL = (1.f - pp) * dataL[i] - pn * dataR[i];
            const float inR = pp * dataL[i] + (1.f + pn) * dataR[i];
            const float fb = feedback_ramp.ramp[i], cf = crossfeed_ramp.ramp[i];
            const int at = write_pos + i;
            delay_lines[0][at] = inL + fb * wetL[i] + cf * wetR[i];
            delay_lines[1][at] = inR + fb * wetR[i] + cf * wetL[i];
            if (at < taps) {
                delay_lines[0][at + lineLength] = delay_lines[0][at];
                delay_lines[1][at + lineLength] = delay_lines[1][at];
            }
        }

        for (int i = 0; i < 8; ++i) {
            const float s = (wetL[i] - wetR[i]) / 2.f * width_ramp.ramp[i];
            const float m = wetL[i] + wetR[i];
            const float mix = mix_ramp.ramp[i];
            dataL[i] = dataL[i] * (1.f - mix) + (m / 2.f + s) * mix;
            dataR[i] = dataR[i] * (1.f - mix) + (m / 2.f - s) * mix;
        }
        write_pos = (write_pos + 8) & lineMask;
    }

    int ringoutBlocks() const { return -1; }

    filters::utilities::SincTable interp_table;
    core::BlockRamp feedback_ramp;
    core::BlockRamp crossfeed_ramp;
    core::BlockRamp input_pan_ramp;
    core::BlockRamp mix_ramp;
    core::BlockRamp width_ramp;
    alignas(16) float delay_lines[2][lineLength + taps];
    basic_blocks::dsp::OnePoleSmoother<float> time_left_lag{.rate = 0.0001f, .keep = 0.9999f};
    basic_blocks::dsp::OnePoleSmoother<float> time_right_lag{.rate = 0.0001f, .keep = 0.9999f};
    bool tempo_seen;
    int32_t write_pos;
    Biquad high_cut_filter{nullptr};
    Biquad low_cut_filter{nullptr};
    double mod_phase;
    float mod_offset;
    bool mod_rising;
    bool invert_feedback;

  private:
    static constexpr double twoPi440 = 2764.6015351590181;

    static core::ParamMetaData extendedTwice(core::ParamMetaData m) {
        m.canExtend = true;
        m.extendFactor = 2.f;
        m.extendOffset = -1.f;
        return m;
    }

    static core::ParamMetaData audibleFrequency(const char* name, float def) {
        auto m = core::withDefault(core::named(core::ParamMetaData().asAudibleFrequency(), name), def);
        m.canDeactivate = true;
        return m;
    }

    double timeInSamples(const Controls& c, int param) const {
        const double t = c.noteToPitchIgnoringTuning(12.f * c.floatParam(param));
        const double sync = c.paramTemposynced(param) ? c.tempoRatioInverse() : 1.0;
        return t * c.sampleRate() * sync;
    }

    static double omegaOf(const Controls& c, int param) {
        return twoPi440 * c.noteToPitchIgnoringTuning(c.floatParam(param)) * c.sampleRateInv();
    }

    static void snap(Biquad& b) {
        for (auto* c : {&b.a1, &b.a2, &b.b0, &b.b1, &b.b2}) c->current = c->target;
    }

    float read(const float* line, float v, int i) const {
        int d;
        if (!(v >= minDelay))
            d = minDelay;
        else if (v >= maxDelay)
            d = maxDelay;
        else
            d = static_cast<int>(v);
        const int q = (write_pos - d + i - taps) & lineMask;
        const int row = std::clamp(static_cast<int>((static_cast<float>(d + 1) - v) * 256.f), 0, 255);
        const float* kernel = interp_table.sincWide[row];
        float sum = 0.f;
        for (int k = 0; k < taps; ++k) sum += kernel[k] * line[q + k];
        return sum;
    }

    static float clip(int deform, float x) {
        switch (deform) {
            case 1:
                x = std::clamp(x, -1.5f, 1.5f);
                return x - 0.148148149f * x * x * x;
            case 2: {
                x = std::clamp(x, -1.13900006f, 1.13900006f);
                const float x2 = x * x;
                return x * (1.f - 0.333333343f * x2 + 0.13333334f * x2 * x2 - 0.0539682545f * x2 * x2 * x2);
            }
            case 3:
                return std::clamp(x, -1.f, 1.f);
            case 4:
                return std::clamp(x, -8.f, 8.f);
            default:
                return x;
        }
    }
};

}  // namespace vlk::effects::delay
