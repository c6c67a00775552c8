#pragma once
// A flanger of tuned combs: each channel reads its delay line through four taps whose base delays are
// the periods of a base pitch plus 0..3 spacings, each swept by its own LFO; in the arpeggio modes the
// combs sound one at a time. A soft-clipped, high-passed feedback path, a comb count, a dry/comb mode,
// level compensation, a soft clipper and a width stage complete it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "basic_blocks/dsp/OnePoleSmoother.h"
#include "effects/BlockRamp.h"
#include "effects/CoreControls.h"
#include "effects/ParamRecords.h"

namespace vlk::effects::flanger {

class Flanger {
    using Controls = core::Controls;

  public:
    static constexpr int numParams = 11;
    static constexpr const char* effectName = "flanger";
    static constexpr int lineLength = 32768;  // a power of two: indices wrap with a mask
    static constexpr int lineMask = lineLength - 1;
    static constexpr int combsPerChannel = 4;
    static constexpr int tableSize = 8192;

    enum Param { Mode, Waveform, Rate, Depth, Count, BasePitch, Spacing, Feedback, HFDamping, Width, Mix };
    enum Modes { DryAndCombs, CombsOnly, DryAndArpCombs, ArpCombsOnly };
    enum Shape { Sine, Triangle, Sawtooth, Noise, SampleAndHold, Square };

    struct DelayLine {
        float samples[lineLength];
        int32_t write_pos;  // the most recently written sample
        bool clamp_reads;
    };

    Flanger() {
        for (auto& l : delay_lines) {
            std::memset(l.samples, 0, sizeof l.samples);
            l.write_pos = 0;
            l.clamp_reads = true;
        }
    }

    static core::ParamMetaData paramAt(int index) {
        using namespace core;
        switch (index & 0xff) {  // the parameter number is an 8-bit quantity
            case Mode:
                return choiceInt("Mode", {"Dry + Combs", "Combs Only", "Dry + Arp Combs", "Arp Combs Only"});
            case Waveform:
                return choiceInt("Waveform",
                                 {"Sine", "Triangle", "Sawtooth", "Noise", "Sample & Hold", "Square"});
            case Rate: {
                auto m = powerOfTwoFloat("Rate", -7.f, 9.f, -2.f, "Hz", 3);
                m.canTemposync = true;
                m.syncFactor = -1.f;
                return m;
            }
            case Depth:
                return percent("Depth", 1.f);
            case Count:
                return linearFloat("Count", 1.f, 4.f, 4.f, "Voices");
            case BasePitch:
                return linearFloat("Base Pitch", 0.f, 127.f, 60.f, "semitones", 1.f, 0);
            case Spacing:
                return linearFloat("Spacing", 0.f, 12.f, 0.f, "semitones");
            case Feedback:
                return percent("Feedback", 0.f);
            case HFDamping:
                return percent("HF Damping", 0.1f);
            case Width:
                return linearFloat("Width", -24.f, 24.f, 0.f, "dB");
            case Mix:
                return percentBipolar("Mix", 0.8f);
            case numParams:
                throw std::logic_error("getParam called with num_params");
            default:
                return unknownParam(index);
        }
    }

    void init() {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < combsPerChannel; ++i) lfo_phase[4 * c + i] = 0.25f * i + 0.125f * c;
        std::fill(held_random, held_random + 8, 0.f);
        arp_phase[0] = 0.f;
        arp_phase[1] = 0.5f;
        for (int i = 0; i < tableSize; ++i)
            sine_table[i] = static_cast<float>(std::sin(2.0 * 3.141592653589793 * i / tableSize));
        started = false;
    }

    /** Silence in the lines and the loop, which init keeps: nothing a non-finite input left
     * survives. */
    void clearSignal() {
        for (auto& l : delay_lines) std::fill(std::begin(l.samples), std::end(l.samples), 0.f);
        std::fill(std::begin(feedback_lowpass), std::end(feedback_lowpass), 0.f);
    }

    void process(const Controls& ctl, float* dataL, float* dataR) {
        const float fs = ctl.sampleRate();
        const int mode = ctl.intParam(Mode);
        const float feedbackScale = updateCombs(ctl, fs, mode);
        updateFeedback(ctl, fs, feedbackScale);
        updateGains(ctl, mode);

        const float dryGain = (mode == DryAndCombs || mode == DryAndArpCombs) ? 1.f : 0.f;
        float* data[2] = {dataL, dataR};
        for (int s = 0; s < 8; ++s) {
            float acc[2];
            for (int c = 0; c < 2; ++c) acc[c] = readCombs(c);
            const float q = feedback_smooth.value;
            for (int c = 0; c < 2; ++c) {
                const float in = data[c][s];
                float w = in;
                if (q > 0.f) {
                    float y = std::clamp(q * acc[c], -1.f, 1.f);
                    y = 1.5f * y - 0.5f * y * y * y;
                    const float h = std::clamp(damping_smooth.value, 0.01f, 0.99f);
                    feedback_lowpass[c] = h * y + (1.f - h) * feedback_lowpass[c];
                    // The low-passed part stays out of the loop: what returns is y minus its low-pass.
                    w = in - (y - feedback_lowpass[c]);
                }
                DelayLine& line = delay_lines[c];
                line.write_pos = (line.write_pos + 1) & lineMask;
                line.samples[line.write_pos] = w;
            }
            const float mx = mix_smooth.value;
            const float g = 1.f + compensation(mode, count_smooth.value) - 0.07f * mx;
            for (int c = 0; c < 2; ++c) {
                float out = std::clamp(g * (mx * acc[c] + dryGain * data[c][s]), -1.f, 1.f);
                data[c][s] = 1.5f * out - 0.5f * out * out * out;
            }
            depth_smooth.advance();
            mix_smooth.advance();
            count_smooth.advance();
            feedback_smooth.advance();
            damping_smooth.advance();
        }

        width_ramp.setTargetSmoothed(ctl.dbToLinear(ctl.floatParam(Width)) / 3.f);
        for (int j = 0; j < 8; ++j) {
            const float m = dataL[j] + dataR[j];
            const float d = (dataL[j] - dataR[j]) / 2.f * width_ramp.ramp[j];
            dataL[j] = d + m / 2.f;
            dataR[j] = m / 2.f - d;
        }
    }

    int ringoutBlocks() const { return ringout; }

    DelayLine delay_lines[2];
    float lfo_phase[8];  // left combs 0..3, then right combs 0..3, as every per-comb array
    float arp_phase[2];  // 0..4
    float feedback_lowpass[2]{};
    core::StepRamp lfo_smooth[8];
    core::StepRamp delay_smooth[8];  // base delay in samples
    core::StepRamp depth_smooth, mix_smooth, count_smooth;
    core::StepRamp feedback_smooth, damping_smooth;
    basic_blocks::dsp::OnePoleSmoother<float> base_pitch_lag;
    float held_random[8];
    float comb_gain[8];
    core::BlockRamp width_ramp;
    bool started{false};
    float sine_table[tableSize];
    int32_t ringout{-1};  // in blocks; -1: never stop

  private:
    // 1 / 8.1757989 Hz, the period in seconds of note 0.
    static constexpr float noteZeroPeriod = 0.1223122f;

    float shape(const Controls& ctl, int wave, float x, int k, bool wrapped, float inc) {
        switch (wave) {
            case Sine: {
                const float z = tableSize * x;
                const int m = static_cast<int>(z);
                const float f = z - static_cast<float>(m);
                return (1.f - f) * sine_table[m & (tableSize - 1)] +
                       f * sine_table[(m + 1) & (tableSize - 1)];
            }
            case Triangle:
                return 2.f * std::fabs(2.f * x - 1.f) - 1.f;
            case Sawtooth:
                return x < 0.98f ? 2.f * x / 0.98f - 1.f : 2.f * (1.f - (x - 0.98f) / 0.02f) - 1.f;
            case Noise:
            case SampleAndHold: {
                // Drawn over [-1, 0), never above 0: the random sweep stays on one side of the base
                // delay.
                if (wrapped) held_random[k] = ctl.rand01() - 1.f;
                if (wave == SampleAndHold) return held_random[k];
                const float h = held_random[k], v = lfo_smooth[k].value;
                return inc >= 0.5f ? h : v + 2.f * inc * (h - v);
            }
            case Square: {
                const double xd = x;
                if (xd < static_cast<double>(0.49f)) return 1.f;
                if (xd < static_cast<double>(0.51f)) return 50.f - 100.f * x;
                if (x > 0.98f) return 100.f * x - 99.f;
                return -1.f;
            }
            default:
                return 0.f;
        }
    }

    // Phases, LFO values and comb delays; returns the feedback scale before the mode and wave terms.
    float updateCombs(const Controls& ctl, float fs, int mode) {
        if (!started) {
            const float v = ctl.floatParam(BasePitch);
            if (v > 0.f) started = true;
            base_pitch_lag.snapTo(v);
        }
        float inc = ctl.envelopeRateLinear(-std::clamp(ctl.floatParam(Rate), -8.f, 10.f));
        if (ctl.paramTemposynced(Rate)) inc *= ctl.tempoRatio();
        for (float& a : arp_phase) {
            a += inc;
            if (a >= 4.f) a = std::fmod(a, 4.f);
            if (!std::isfinite(a)) a = 0.f;  // an infinite rate or tempo starts the steps again
        }
        const float depth = std::clamp(ctl.floatParam(Depth), 0.f, 2.f);
        const int wave = ctl.intParam(Waveform);
        base_pitch_lag.newValue(ctl.floatParam(BasePitch));
        base_pitch_lag.process();
        const float bp = base_pitch_lag.value;
        const float spacing = ctl.floatParam(Spacing);
        const bool arp = mode == DryAndArpCombs || mode == ArpCombsOnly;

        float sum = 0.f;
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < combsPerChannel; ++i) {
                const int k = 4 * c + i;
                float p = lfo_phase[k] + inc;
                const bool wrapped = p > 1.f;  // a phase of exactly 1 stays for this block
                if (wrapped) p = std::fmod(p, 1.f);
                if (!std::isfinite(p)) p = 0.f;  // rather than NaN for good
                lfo_phase[k] = p;
                const float x = arp ? arp_phase[c] - std::floor(arp_phase[c]) : p;
                lfo_smooth[k].newValue(shape(ctl, wave, x, k, wrapped, inc));
                float dt = static_cast<float>(static_cast<double>(fs) * noteZeroPeriod *
                                              ctl.noteToPitchInv(bp + static_cast<float>(i) * spacing));
                // Keeps the longest swept read inside the line.
                const float longest = 1.f + (depth + 1.f) * dt;
                if (longest >= static_cast<float>(lineLength)) dt = dt * 0.999f * lineLength / longest;
                delay_smooth[k].newValue(dt);
                sum += dt;
            }
        }
        base_pitch_lag.process();
        depth_smooth.newValue(depth);
        mix_smooth.newValue(ctl.floatParam(Mix));
        count_smooth.newValue(std::clamp(ctl.floatParam(Count), 1.f, 4.f));

        // The LFO frequency in Hz times the mean comb delay in samples times the depth.
        const float x = inc * fs / 8.f * (sum / 8.f) * depth;
        return 0.4f * std::sqrt((std::clamp(x, 2.f, 60.f) + 30.f) / 100.f);
    }

    void updateFeedback(const Controls& ctl, float fs, float s) {
        const int mode = ctl.intParam(Mode);
        const int wave = ctl.intParam(Waveform);
        switch (mode) {
            case DryAndCombs:
            case CombsOnly:
                s += 0.45f * (3.f - (count_smooth.value - 1.f)) / 3.f;
                break;
            case DryAndArpCombs:
                s += 0.3f;
                break;
            case ArpCombsOnly:
                s += 0.2f;
                s += 0.3f;
                break;
            default:
                break;
        }
        if (wave == Sawtooth || wave == SampleAndHold) s *= 0.7f;
        const float fb = ctl.floatParam(Feedback);
        float g = 0.f;
        if (fb > 0.f) {
            ringout = static_cast<int32_t>(fs * 32.f);
            g = fb < 1.f ? s * std::sqrt(fb) : s * fb;
        } else {
            ringout = 1024;
        }
        feedback_smooth.newValue(g);
        damping_smooth.newValue(0.4f * ctl.floatParam(HFDamping));
    }

    void updateGains(const Controls& ctl, int mode) {
        if (mode == DryAndArpCombs || mode == ArpCombsOnly) {
            std::fill(comb_gain, comb_gain + 8, 0.f);
            for (int c = 0; c < 2; ++c) {
                const float a = arp_phase[c];
                int j = static_cast<int>(a);
                const float f = a - static_cast<float>(j);
                j &= 3;
                if (f <= 0.9f) {
                    comb_gain[4 * c + j] = 1.f;
                } else {
                    const float y = (f - 0.9f) * 10.f;
                    comb_gain[4 * c + j] = std::sqrt(1.f - y);
                    comb_gain[4 * c + ((j + 1) & 3)] = std::sqrt(y);
                }
            }
            return;
        }
        const float n = std::clamp(ctl.floatParam(Count), 1.f, 4.f);
        const int whole = static_cast<int>(n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < combsPerChannel; ++i)
                comb_gain[4 * c + i] = i < whole ? 1.f : (i == whole ? n - static_cast<float>(whole) : 0.f);
    }

    float readCombs(int c) {
        const DelayLine& line = delay_lines[c];
        float acc = 0.f;
        for (int i = 0; i < combsPerChannel; ++i) {
            const int k = 4 * c + i;
            if (comb_gain[k] > 0.f) {
                float d = static_cast<float>(
                    1.0 + (1.0 + static_cast<double>(lfo_smooth[k].value) * depth_smooth.value) *
                              delay_smooth[k].value);
                // NaN reads as the shortest delay: as a read distance it would leave the line.
                if (line.clamp_reads || std::isnan(d)) d = d >= 0.f ? std::min(d, 32766.f) : 0.f;
                d = std::min(d, 32766.f);
                const int m = static_cast<int>(d);
                const float f = d - static_cast<float>(m);
                const float a = line.samples[(line.write_pos - m) & lineMask];
                const float b = line.samples[(line.write_pos - m - 1) & lineMask];
                acc += comb_gain[k] * ((1.f - f) * a + f * b);
            }
            lfo_smooth[k].advance();
            delay_smooth[k].advance();
        }
        return acc;
    }

    static float compensation(int mode, float n) {
        switch (mode) {
            case DryAndCombs:
                return -1.f / std::sqrt(7.f - n);
            case CombsOnly:
                return -1.f / std::sqrt(8.f - n);
            case DryAndArpCombs:
                return -0.4082483f;
            case ArpCombsOnly:
                return -0.3779645f;
            default:
                return 0.f;
        }
    }
};

}  // namespace vlk::effects::flanger
