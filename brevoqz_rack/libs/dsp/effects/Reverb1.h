#pragma once
// A feedback-delay-network reverb: the mono sum, pre-delayed, feeds 16 lines whose damped outputs
// return through a Householder matrix with per-line decay gains and are panned across the stereo
// field; the wet signal passes a low cut, a peak band and a high cut, a width stage and the mix.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <zazivi/simd.hpp>

#include "effects/BlockRamp.h"
#include "effects/CoreControls.h"
#include "effects/ParamRecords.h"

namespace vlk::effects::reverb1 {

class Reverb1 {
    using Biquad = core::Biquad;
    using Controls = core::Controls;

  public:
    static constexpr int numParams = 11;
    static constexpr const char* effectName = "reverb1";
    static constexpr int lineCount = 16;
    static constexpr int lineFrames = 32768;  // a power of two: positions wrap with a mask
    static constexpr int lineMask = lineFrames - 1;
    static constexpr int blockFrames = 8;
    // Base lengths in 1/256 sample at Size 0.5, one row per room shape.
    static constexpr int32_t baseLengths[4][lineCount] = {
        {1339934, 962710, 1004427, 1103966, 1198575, 1743348, 1033425, 933313, 949407, 1402754, 1379894,
         1225304, 1135598, 1402107, 956152, 1137737},
        {1265607, 844703, 856159, 1406425, 786608, 1163557, 1091206, 1129434, 1270379, 896997, 1415393,
         782808, 868582, 1234463, 1000336, 968299},
        {1293101, 1334867, 1178781, 1850949, 1663760, 1982922, 1211021, 1824481, 1520266, 1351822, 1102711,
         1513696, 1057618, 1671799, 1406360, 1170468},
        {1833435, 2462309, 2711583, 2219764, 1664194, 2109157, 1626137, 1434473, 2271242, 1621375, 1831218,
         2640903, 1577737, 1871624, 2439164, 1427343}};

    enum Param {
        PreDelay,
        RoomShape,
        Size,
        DecayTime,
        HFDamping,
        LowCut,
        PeakFreq,
        PeakGain,
        HighCut,
        Mix,
        Width
    };

    static core::ParamMetaData paramAt(int i) {
        using namespace core;
        switch (i) {
            case PreDelay:
                return named(ParamMetaData().asLog2SecondsRange(-8.f, 5.f, -4.f), "Pre-Delay");
            case RoomShape:
                return choiceInt("Room Shape", {"Type 1", "Type 2", "Type 3", "Type 4"});
            case Size:
                return percent("Size", 0.5f);
            case DecayTime:
                return powerOfTwoFloat("Decay Time", -4.f, 6.f, 1.f, "s");
            case HFDamping:
                return percent("HF Damping", 0.2f);
            case LowCut:
                return audibleFrequency("Low Cut", -24.f, true);
            case PeakFreq:
                return audibleFrequency("Peak Freq", 0.f, false);
            case PeakGain:
                return linearFloat("Peak Gain", -48.f, 48.f, 0.f, "dB");
            // Above the range on purpose: stored data carries 72, which passes everything at 44.1 and 48 kHz.
            case HighCut:
                return audibleFrequency("High Cut", 72.f, true);
            case Mix:
                return percent("Mix", 0.5f);
            case Width:
                return named(ParamMetaData().asDecibelNarrow(), "Width");
            default:
                return unknownParam(i);
        }
    }

    void init(const Controls& c) {
        peak_filter = Biquad(&c);
        low_cut_filter = Biquad(&c);
        high_cut_filter = Biquad(&c);
        update_counter = 0;
        room_shape = 0;
        loaded_shape = 0;
        computeLengths(c);
        computeGains(c);
        mix_ramp.setInstant(1.f);
        width_ramp.setInstant(1.f);
        for (int t = 0; t < lineCount; ++t) {
            damp_state[t] = 0.f;
            const float x = 0.005f + 0.99f * static_cast<float>(t) / 15.f;
            out_weight_left[t] = std::sqrt(1.f - x);
            out_weight_right[t] = std::sqrt(x);
        }
        write_pos = 0;
        clearLines();
    }

    void process(const Controls& c, float* dataL, float* dataR) {
        updateControls(c);

        const int predelay = predelaySamples(c);
        const float damping = std::clamp(c.floatParam(HFDamping), 0.01f, 0.99f);
        float wetL[blockFrames], wetR[blockFrames];
        // Where every line is long enough, the block reads only frames written before it (a line of
        // n frames reads the frame written n + 1 samples before): its taps are all read first, and
        // each step runs over the whole block before the next.
        if (shortest_frames + 1 >= blockFrames)
            linesAhead(predelay, damping, dataL, dataR, wetL, wetR);
        else
            linesFrameByFrame(predelay, damping, dataL, dataR, wetL, wetR);

        if (!c.paramDeactivated(LowCut)) low_cut_filter.process_block(wetL, wetR);
        peak_filter.process_block(wetL, wetR);
        if (!c.paramDeactivated(HighCut)) high_cut_filter.process_block(wetL, wetR);

        for (int i = 0; i < 8; ++i) {
            const float mid = (wetL[i] + wetR[i]) * 0.5f;
            const float side = (wetL[i] - wetR[i]) * 0.5f * width_ramp.ramp[i];
            const float m = mix_ramp.ramp[i];
            dataL[i] = dataL[i] * (1.f - m) + (mid + side) * m;
            dataR[i] = dataR[i] * (1.f - m) + (mid - side) * m;
        }
    }

    int ringoutBlocks() const { return ringout_blocks; }

    float out_weight_left[lineCount];
    float out_weight_right[lineCount];
    float line_gain[lineCount];
    alignas(16) float delay_lines[lineFrames * lineCount];  // frame f holds sample f of every line
    float damp_state[lineCount];
    float predelay_line[lineFrames];
    int32_t line_length[lineCount];  // 1/256 sample
    int32_t shortest_frames{0};      // the shortest line, in whole frames
    core::BlockRamp mix_ramp;
    core::BlockRamp width_ramp;
    int32_t write_pos{0};
    int32_t room_shape{0};
    float last_size;
    float last_decay;
    Biquad peak_filter{nullptr};
    Biquad low_cut_filter{nullptr};
    Biquad high_cut_filter{nullptr};
    int32_t ringout_blocks;
    int32_t update_counter{0};
    float decay_floor{0.001f};  // -60 dB: the level the decay time refers to

  private:
    static constexpr double twoPi440 = 2764.601535159018;
    static constexpr float kLargestLossyGain = 0.99999994f;  // the largest float below 1
    static constexpr float kLongestRingout = 2147483520.f;   // the largest float below 2^31
    static constexpr float kLongestLength = 2147483520.f;    // likewise, in 1/256 sample
    int loaded_shape{0};  // the base-length row in use; a shape outside 0..3 keeps the last one
    static constexpr int quads = lineCount / 4;

    // Size held at 0 below (NaN as 0): a negative length gives the lines a gain above one and the
    // tank grows without bound. Above it is not limited: the taps wrap within the store and the
    // gains follow the lengths, so only a length past what an int32 holds is held, in computeLengths.
    static float heldSize(const Controls& c) {
        const float v = c.floatParam(Size);
        return v >= 0.f ? v : 0.f;
    }

    static core::ParamMetaData audibleFrequency(const char* name, float def, bool deactivatable) {
        auto m = core::withDefault(core::named(core::ParamMetaData().asAudibleFrequency(), name), def);
        m.canDeactivate = deactivatable;
        return m;
    }

    void clearLines() {
        std::memset(delay_lines, 0, sizeof delay_lines);
        std::memset(predelay_line, 0, sizeof predelay_line);
    }

    // A line's tap, ((w - length) & lineMask) * lineCount + t, is w * lineCount less the line's
    // offset, wrapped to the whole store: t < lineCount, so the wrap of the frame is the wrap of the
    // sum. The lengths hold for the block, so each sample's taps are the last one's a frame on,
    // wrapped again.
    static constexpr int32_t storeMask = lineFrames * lineCount - 1;
    void firstTaps(int32_t (&tapAt)[lineCount]) const {
        for (int t = 0; t < lineCount; ++t)
            tapAt[t] = (write_pos * lineCount - ((line_length[t] >> 8) * lineCount - t)) & storeMask;
    }

    // The pre-delayed input of one sample; the mono sum goes into the pre-delay line.
    float predelayed(int predelay, float inL, float inR) {
        const int w = write_pos;
        const float x = (inL + inR) * 0.5f;
        const float p = predelay_line[(w - predelay) & lineMask];
        const int next = (w + 1) & lineMask;
        write_pos = next;
        predelay_line[next] = x;
        return p;
    }

    // The lines' element-wise steps run four lines a vector, each line's values computed as a
    // scalar line would compute them; the sums across the lines keep their order (line 0 first).
    // A line's damping state: damping * state + (1 - damping) * tap.
    static __m128 damped(__m128 damping, __m128 keep, __m128 state, const float* tap) {
        return _mm_add_ps(_mm_mul_ps(damping, state), _mm_mul_ps(keep, _mm_load_ps(tap)));
    }

    // What goes back into four lines: gain * ((p + state) - householder).
    static __m128 fedBack(__m128 gain, __m128 p, __m128 state, __m128 householder) {
        return _mm_mul_ps(gain, _mm_sub_ps(_mm_add_ps(p, state), householder));
    }

    void linesAhead(int predelay, float damping, const float* dataL, const float* dataR, float* wetL,
                    float* wetR) {
        int32_t tapAt[lineCount];
        firstTaps(tapAt);
        alignas(16) float state[blockFrames][lineCount];
        gatherBlock(tapAt, state);
        // The damping states, sample by sample, in place of the taps.
        const __m128 vDamping = _mm_set1_ps(damping), vKeep = _mm_set1_ps(1.f - damping);
        for (int q = 0; q < quads; ++q) {
            __m128 d = _mm_loadu_ps(&damp_state[4 * q]);
            for (int i = 0; i < blockFrames; ++i) {
                d = damped(vDamping, vKeep, d, &state[i][4 * q]);
                _mm_store_ps(&state[i][4 * q], d);
            }
            _mm_storeu_ps(&damp_state[4 * q], d);
        }
        // The sums across the lines, four samples a vector: the states turned to one vector per
        // line, of four samples.
        alignas(16) float householder[blockFrames];
        for (int i0 = 0; i0 < blockFrames; i0 += 4) {
            __m128 sum = _mm_setzero_ps(), l = _mm_setzero_ps(), r = _mm_setzero_ps();
            for (int q = 0; q < quads; ++q) {
                __m128 line0 = _mm_load_ps(&state[i0][4 * q]), line1 = _mm_load_ps(&state[i0 + 1][4 * q]);
                __m128 line2 = _mm_load_ps(&state[i0 + 2][4 * q]), line3 = _mm_load_ps(&state[i0 + 3][4 * q]);
                _MM_TRANSPOSE4_PS(line0, line1, line2, line3);
                const __m128 lines[4] = {line0, line1, line2, line3};
                for (int k = 0; k < 4; ++k) {
                    const int t = 4 * q + k;
                    sum = _mm_add_ps(sum, lines[k]);
                    l = _mm_add_ps(l, _mm_mul_ps(_mm_set1_ps(out_weight_left[t]), lines[k]));
                    r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(out_weight_right[t]), lines[k]));
                }
            }
            _mm_store_ps(&householder[i0], _mm_mul_ps(_mm_set1_ps(0.125f), sum));
            _mm_storeu_ps(&wetL[i0], l);
            _mm_storeu_ps(&wetR[i0], r);
        }
        __m128 gain[quads];
        for (int q = 0; q < quads; ++q) gain[q] = _mm_loadu_ps(&line_gain[4 * q]);
        for (int i = 0; i < blockFrames; ++i) {
            const __m128 p = _mm_set1_ps(predelayed(predelay, dataL[i], dataR[i]));
            const __m128 h = _mm_set1_ps(householder[i]);
            float* frame = &delay_lines[write_pos * lineCount];
            for (int q = 0; q < quads; ++q)
                _mm_store_ps(&frame[4 * q], fedBack(gain[q], p, _mm_load_ps(&state[i][4 * q]), h));
        }
    }

    void linesFrameByFrame(int predelay, float damping, const float* dataL, const float* dataR, float* wetL,
                           float* wetR) {
        int32_t tapAt[lineCount];
        firstTaps(tapAt);
        __m128 damp[quads];
        for (int q = 0; q < quads; ++q) damp[q] = _mm_loadu_ps(&damp_state[4 * q]);
        const __m128 vDamping = _mm_set1_ps(damping), vKeep = _mm_set1_ps(1.f - damping);
        for (int i = 0; i < blockFrames; ++i) {
            alignas(16) float tap[lineCount], d[lineCount];
            for (int t = 0; t < lineCount; ++t) tap[t] = delay_lines[tapAt[t]];
            for (int t = 0; t < lineCount; ++t) tapAt[t] = (tapAt[t] + lineCount) & storeMask;
            for (int q = 0; q < quads; ++q) {
                damp[q] = damped(vDamping, vKeep, damp[q], &tap[4 * q]);
                _mm_store_ps(&d[4 * q], damp[q]);
            }
            const __m128 p = _mm_set1_ps(predelayed(predelay, dataL[i], dataR[i]));
            float sum = 0.f;
            for (int t = 0; t < lineCount; ++t) sum += d[t];
            const __m128 h = _mm_set1_ps(0.125f * sum);
            float* frame = &delay_lines[write_pos * lineCount];
            alignas(16) float partL[lineCount], partR[lineCount];
            for (int q = 0; q < quads; ++q) {
                _mm_store_ps(&frame[4 * q], fedBack(_mm_loadu_ps(&line_gain[4 * q]), p, damp[q], h));
                _mm_store_ps(&partL[4 * q], _mm_mul_ps(_mm_loadu_ps(&out_weight_left[4 * q]), damp[q]));
                _mm_store_ps(&partR[4 * q], _mm_mul_ps(_mm_loadu_ps(&out_weight_right[4 * q]), damp[q]));
            }
            float l = 0.f, r = 0.f;
            for (int t = 0; t < lineCount; ++t) {
                l += partL[t];
                r += partR[t];
            }
            wetL[i] = l;
            wetR[i] = r;
        }
        for (int q = 0; q < quads; ++q) _mm_storeu_ps(&damp_state[4 * q], damp[q]);
    }

    // Every line's taps of a block, read a line at a time: a line's frame advances by lineCount
    // floats a sample, so the block's reads are fixed offsets from the first unless it wraps.
    void gatherBlock(const int32_t (&tapAt)[lineCount], float (&taps)[blockFrames][lineCount]) const {
        for (int t = 0; t < lineCount; ++t) {
            const int32_t at = tapAt[t];
            if (at <= storeMask - (blockFrames - 1) * lineCount) {
                const float* line = &delay_lines[at];
                for (int i = 0; i < blockFrames; ++i) taps[i][t] = line[i * lineCount];
            } else {
                for (int i = 0; i < blockFrames; ++i)
                    taps[i][t] = delay_lines[(at + i * lineCount) & storeMask];
            }
        }
    }

    void computeLengths(const Controls& c) {
        const float size = heldSize(c);
        for (int t = 0; t < lineCount; ++t) {
            const float length = static_cast<float>(baseLengths[loaded_shape][t]) * (2.f * size);
            line_length[t] = length < kLongestLength ? static_cast<int32_t>(length) : INT32_MAX;
        }
        shortest_frames = line_length[0] >> 8;
        for (int t = 1; t < lineCount; ++t) shortest_frames = std::min(shortest_frames, line_length[t] >> 8);
        last_size = size;
    }

    void computeGains(const Controls& c) {
        const float decay = c.floatParam(DecayTime);
        const float seconds = std::pow(2.f, decay);
        const float sr = c.sampleRate();
        int32_t longest = 0;
        for (int t = 0; t < lineCount; ++t) {
            const double e = line_length[t] / (256.0 * sr * seconds);
            line_gain[t] = std::pow(decay_floor, static_cast<float>(e));
            // A decay time far past its knob rounds a line's gain up to 1: the loop would lose
            // nothing at DC, where the damping passes everything, and what gathers there would never
            // decay. Such a line keeps the largest gain below 1. (At Size 0 every line is one sample
            // long and its gain is 1, as the lengths give.)
            if (e > 0.0) line_gain[t] = std::min(line_gain[t], kLargestLossyGain);
            longest = std::max(longest, line_length[t]);
        }
        // Counted in floats and held to what the counter holds: a decay time far past its knob
        // would make the count overflow it.
        const float blocks = (static_cast<float>(longest >> 8) + 2.f * sr * seconds) * 0.125f;
        ringout_blocks = blocks < kLongestRingout ? static_cast<int32_t>(blocks) : INT32_MAX;
        last_decay = decay;
    }

    void updateControls(const Controls& c) {
        const int shape = c.intParam(RoomShape);
        if (static_cast<float>(shape) != static_cast<float>(room_shape)) {
            clearLines();
            room_shape = shape;
            if (shape >= 0 && shape < 4) loaded_shape = shape;
            computeLengths(c);
            computeGains(c);
        }
        if (update_counter == 0) {
            if (std::fabs(heldSize(c) - last_size) > 0.001f) {
                computeLengths(c);
                computeGains(c);
            } else if (std::fabs(c.floatParam(DecayTime) - last_decay) > 0.001f) {
                computeGains(c);
            }
            computeEQ(c);
        } else if (std::fabs(c.floatParam(DecayTime) - last_decay) > 0.001f) {
            computeGains(c);
        }
        update_counter = (update_counter + 1) & 31;
        mix_ramp.setTargetSmoothed(c.floatParam(Mix));
        width_ramp.setTargetSmoothed(c.dbToLinear(c.floatParam(Width)));
    }

    static double omegaOf(const Controls& c, int param) {
        return twoPi440 * c.noteToPitchIgnoringTuning(c.floatParam(param)) * c.sampleRateInv();
    }

    void computeEQ(const Controls& c) {
        peak_filter.coeff_peakEQ(omegaOf(c, PeakFreq), 2.0, c.floatParam(PeakGain));
        low_cut_filter.coeff_HP(omegaOf(c, LowCut), 0.5);
        high_cut_filter.coeff_LP_decramped(omegaOf(c, HighCut), 0.5);
    }

    // A synced pre-delay scales by the tempo ratio itself (tempo / 120), so a faster tempo lengthens
    // it, unlike the synced times of the other effects. A pre-delay of a line's length or more wraps
    // round the line: 1 s at 48 kHz reads 48000 - 32768 = 15232 samples back.
    static int predelaySamples(const Controls& c) {
        float seconds = c.noteToPitchIgnoringTuning(12.f * c.floatParam(PreDelay));
        if (c.paramTemposynced(PreDelay)) seconds *= c.tempoRatio();
        const float wrapped = std::fmod(static_cast<float>(static_cast<int>(c.sampleRate())) * seconds,
                                        static_cast<float>(lineFrames));
        // Only a non-finite time (a tempo ratio of no number) leaves no remainder to read at.
        if (std::isnan(wrapped)) return 0;
        return static_cast<int>(wrapped);
    }
};

}  // namespace vlk::effects::reverb1
