#pragma once
// Turns trigger events into grains: windowed readings of the delay line at a chosen position,
// length, pitch, window shape and stereo placement, summed into the output frame.
#include "common/TableIndex.hpp"
#include "common/Frame.hpp"
#include "granular/engine/Parameters.hpp"
#include "common/Random.hpp"
#include "granular/engine/Tables.hpp"
#include "granular/engine/TriggerGenerator.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rivor {

struct DelayGrain {
    int32_t remaining;  // samples left of the nominal length; the key of the list order
    int32_t serial;
    int32_t duration;
    float output_level;
    uint8_t state;  // 0 attack, 1 sustain, 2 release, 3 finished
    float phase;
    float increment[4];
    float blend;
    float min_attack;
    float min_release;
    float amplitude;
    float amplitude_decrement;
    float gain_ll, gain_lr, gain_rl, gain_rr;
    int32_t position;  // 1/1024 sample behind the write position
    int32_t position_increment;
    int32_t start_position;
    float pan;

    bool active() const { return state <= 2 && amplitude > 0.0f; }
};

struct Grain {
    static bool Compare(const DelayGrain* a, const DelayGrain* b) { return a->remaining < b->remaining; }
};

template <typename GrainType, int kNumGrains>
class GranularPlayer {
  public:
    void Init(float sample_rate) {
        sample_rate_ = sample_rate;
        long_fade_ = static_cast<int32_t>(0.1f * sample_rate);
        short_fade_ = static_cast<int32_t>(0.005f * sample_rate);
        sort_threshold_ = static_cast<int32_t>(0.025f * sample_rate);
        max_grain_size_ = 4.0f * sample_rate;
        samples_since_last_start_ = 1;
        ResetSlots();
    }

    // Every slot idle again and the list in slot order; the time since the last start is kept.
    void ResetSlots() {
        for (int i = 0; i < kNumGrains; ++i) {
            GrainType& g = grains_[i];
            int32_t serial = g.serial;
            g = {};
            g.serial = serial;
            g.state = 3;
            g.increment[0] = g.increment[1] = g.increment[2] = 0.5f;
            g.increment[3] = 0.0f;
            g.min_attack = 0.0005f * sample_rate_;
            g.min_release = 0.01f * sample_rate_;
            g.amplitude = 1.0f;
            g.gain_ll = g.gain_lr = g.gain_rl = g.gain_rr = 0.5f;
            g.position_increment = 1024;
            grain_list_[i] = &grains_[i];
        }
        active_mask_ = 0;
    }

    void ComputeGrainAmplitudeAndPan(const TriggerGenerator::Output& trigger, const Parameters& p,
                                     float* gain, float* pan) const {
        int n = __builtin_popcount(active_mask_);
        *gain = 1.0f / std::sqrt(static_cast<float>(n + 1));
        auto depth = [](const RandomizedParameter& r) {
            if (!r.cv_patched) return std::fabs(r.amount);
            return r.amount < 0.0f ? -r.amount : 0.0f;
        };
        float t = depth(p.time) - trigger.regularity + depth(p.size) + depth(p.shape) + depth(p.pitch);
        float k = t > 0.0f ? 1.0f : t + 1.0f;
        uint32_t u1 = copperlad_dsputil::Random::GetWord();
        uint32_t u2 = copperlad_dsputil::Random::GetWord();
        float spread = static_cast<float>(u2) * (1.0f / 8589934592.0f) * static_cast<float>(n + 1) * k;
        float uniform = static_cast<float>(u1) * (1.0f / 4294967296.0f);
        *pan = spread > 1.0f ? uniform : 0.5f + (uniform - 0.5f) * spread;
    }

    void SortGrainList(bool /*sort_flag*/) {
        int32_t samples = samples_since_last_start_;
        int32_t d[4];
        if (samples < sort_threshold_) {
            // Grains come fast: rotate, the grain just started going to the back.
            std::rotate(grain_list_, grain_list_ + 1, grain_list_ + kNumGrains);
            if (short_fade_ < samples) {
                d[0] = short_fade_, d[1] = short_fade_, d[2] = samples + 1, d[3] = long_fade_;
            } else {
                d[0] = samples + 1, d[1] = short_fade_, d[2] = short_fade_, d[3] = long_fade_;
            }
        } else {
            std::partial_sort(grain_list_, grain_list_ + 4, grain_list_ + kNumGrains, Grain::Compare);
            d[0] = short_fade_, d[1] = short_fade_, d[2] = std::min(samples, long_fade_),
            d[3] = std::max(samples, long_fade_);
        }
        // The slots next in line for reuse fade out in advance.
        for (int i = 0; i < 4; ++i) {
            GrainType* g = grain_list_[i];
            if (g->remaining > d[i]) {
                g->remaining = static_cast<int32_t>(static_cast<float>(d[i]) * g->amplitude);
                g->amplitude_decrement = 1.0f / static_cast<float>(d[i]);
            }
        }
        samples_since_last_start_ = 0;
    }

    const GrainType* grains() const { return grains_; }
    GrainType* const* grain_list() const { return grain_list_; }
    float sample_rate() const { return sample_rate_; }
    // The grains sounding: every slot outside the mask is finished or silent.
    uint32_t active_count() const { return static_cast<uint32_t>(__builtin_popcount(active_mask_)); }

  protected:
    GrainType grains_[kNumGrains] = {};
    GrainType* grain_list_[kNumGrains] = {};
    int32_t long_fade_ = 0;
    int32_t short_fade_ = 0;
    int32_t sort_threshold_ = 0;
    float max_grain_size_ = 0.0f;
    float sample_rate_ = 48000.0f;
    int32_t samples_since_last_start_ = 1;
    // One bit per slot that is sounding, so a sample visits only the playing grains.
    uint32_t active_mask_ = 0;
};

class DelayGranularPlayer : public GranularPlayer<DelayGrain, 32> {
  public:
    template <typename Line>
    void Render(const Line& line, const TriggerGenerator::Output& trigger, const Parameters& p,
                Frame<float>* frame) {
        if (trigger.trigger) StartGrain(line, line.frozen(), trigger, p);
        // In slot order, as the grains are summed. The sum is kept in a local so that the
        // compiler need not reload a grain's fields after every addition to the frame.
        // What the grains share of the line is read once, not once per grain.
        Frame<float> sum = *frame;
        const int32_t advance = line.frozen() ? 0 : 1024;
        const int32_t newest = line.newest();
        uint32_t still_active = active_mask_;
        for (uint32_t mask = active_mask_; mask != 0; mask &= mask - 1) {
            const uint32_t slot = static_cast<uint32_t>(__builtin_ctz(mask));
            if (!PlaySample(line, advance, newest, grains_ + slot, &sum)) still_active &= ~(1u << slot);
        }
        active_mask_ = still_active;
        *frame = sum;
        ++samples_since_last_start_;
    }

    // The line at one sample of a block whose writes were all made before the grains play.
    struct LineMoment {
        int32_t newest;
        int32_t advance;  // 1024 while recording, 0 while frozen
        bool frozen;
    };

    // Render for every sample of a block, grain by grain: between two starts each grain plays its
    // run of samples with its state in locals. Each sample's frame still gets the grains added in
    // slot order, and a start sees the grains that ended before it, as sample by sample.
    // `read(newest, position, i)` is the line's value at sample i; `out` starts silent.
    template <typename Line, typename Read>
    [[gnu::always_inline]] void RenderBlock(const Line& line, const TriggerGenerator::Output* triggers,
                                            const Parameters& p, const LineMoment* moments, const Read& read,
                                            Frame<float>* out, size_t size) {
        size_t begin = 0;
        while (begin < size) {
            if (triggers[begin].trigger) StartGrain(line, moments[begin].frozen, triggers[begin], p);
            size_t end = begin + 1;
            while (end < size && !triggers[end].trigger) ++end;
            uint32_t still_active = active_mask_;
            for (uint32_t mask = active_mask_; mask != 0; mask &= mask - 1) {
                const uint32_t slot = static_cast<uint32_t>(__builtin_ctz(mask));
                if (!PlayRun<Line::kLength>(grains_[slot], moments, read, out, begin, end))
                    still_active &= ~(1u << slot);
            }
            active_mask_ = still_active;
            samples_since_last_start_ += static_cast<int32_t>(end - begin);
            begin = end;
        }
    }

  private:
    // Fades out where new audio meets old instead of clicking: only within 256 frames of either
    // end of the line, which one unsigned comparison rules out for most reads.
    template <int32_t kLength>
    static float EdgeFade(int32_t position) {
        constexpr uint32_t kFar = static_cast<uint32_t>(kLength - 512) * 1024u;
        if (static_cast<uint32_t>(position - 256 * 1024) < kFar) return 1.0f;
        int32_t q = position;
        if (q > (kLength / 2) * 1024 - 1) q -= kLength * 1024;
        q = q < 0 ? -q : q;
        return q < 256 * 1024 ? Smoothstep(static_cast<float>(q) / (256.0f * 1024.0f)) : 1.0f;
    }

    // The grain's envelope in its attack (0), sustain (1) and release (2) states; 0 once done.
    static float Envelope(uint32_t state, float phase, float blend) {
        switch (state) {
            case 0:
                return phase + blend * (Smoothstep(phase) - phase);
            case 1:
                return 1.0f;
            case 2: {
                float v = 1.0f - phase;
                float v4 = v * v * v * v;
                return v4 + blend * (Smoothstep(v) - v4);
            }
            default:
                return 0.0f;
        }
    }

    // Samples begin..end of one grain, the same steps as PlaySample's; false once it has ended.
    template <int32_t kLength, typename Read>
    static bool PlayRun(DelayGrain& grain, const LineMoment* moments, const Read& read, Frame<float>* out,
                        size_t begin, size_t end) {
        int32_t position = grain.position;
        float phase = grain.phase;
        uint32_t state = grain.state;
        float amplitude = grain.amplitude;
        float level = grain.output_level;
        int32_t remaining = grain.remaining;
        const int32_t position_increment = grain.position_increment;
        const float amplitude_decrement = grain.amplitude_decrement;
        const float blend = grain.blend;
        const float gain_ll = grain.gain_ll, gain_lr = grain.gain_lr;
        const float gain_rl = grain.gain_rl, gain_rr = grain.gain_rr;
        float increment = grain.increment[state & 3];
        bool ended = false;
        for (size_t i = begin; i < end && !ended; ++i) {
            position -= position_increment;
            position += moments[i].advance;
            float e = 0.0f;
            const bool left_recording =
                static_cast<uint32_t>(position) > static_cast<uint32_t>(kLength) * 1024u - 1u;
            float distance_factor = 1.0f;
            Frame<float> x{0.0f, 0.0f};
            if (left_recording) {
                state = 3;
                position = 0;
            } else {
                distance_factor = EdgeFade<kLength>(position);
                x = read(moments[i].newest, position, i);
                e = Envelope(state, phase, blend);
                const float old_increment = increment;
                phase += old_increment;
                if (phase >= 1.0f) {
                    phase -= 1.0f;
                    ++state;
                    increment = grain.increment[state & 3];
                    phase = phase / old_increment * increment;
                }
            }
            amplitude -= amplitude_decrement;
            level = std::max(amplitude, 0.0f) * e;
            if (!left_recording) {
                float xl = x.l * distance_factor * level;
                float xr = x.r * distance_factor * level;
                out[i].l += xl * gain_ll + xr * gain_lr;
                out[i].r += xl * gain_rl + xr * gain_rr;
            }
            --remaining;
            ended = amplitude <= 0.0f || state == 3;
            if (ended) remaining = 0;
        }
        grain.position = position;
        grain.phase = phase;
        grain.state = static_cast<uint8_t>(state);
        grain.amplitude = amplitude;
        grain.output_level = level;
        grain.remaining = remaining;
        return !ended;
    }

    template <typename Line>
    void StartGrain(const Line& line, bool frozen, const TriggerGenerator::Output& trigger,
                    const Parameters& p) {
        constexpr float kLineLength = static_cast<float>(Line::kLength);
        // Each evaluation may draw from the shared generator: the order of the steps is behaviour.
        float sz = p.size.value(nullptr, 0, 1.0f, true);
        float gain, pan;
        ComputeGrainAmplitudeAndPan(trigger, p, &gain, &pan);
        float readable = static_cast<float>(line.recorded_count() - 514);
        float r;
        if (p.pitch_lock) {
            r = copperlad_dsputil::SemitonesToRatio(
                p.pitch_lock->Quantize(p.pitch.value(nullptr, 0, 24.0f, false)));
        } else {
            r = p.pitch.pitch_value();
        }
        DelayGrain& g = *grain_list_[0];
        float start = 257.0f + readable * p.time.value(nullptr, 0, 1.0f, true);
        // The longest grains at both ends of the size range, the shortest around a third.
        float s;
        if (sz < 0.33333331f) {
            float x = 3.0f * sz;
            s = x * (2.0f - x);
            r = -r;
        } else {
            s = 1.0f + (0.33333331f - sz) * 1.5f;
        }
        float factor = s >= 0.97560978f ? copperlad_dsputil::lut_pitch_ratio_high[20]
                                        : copperlad_dsputil::SemitonesToRatio(-110.7f * s);
        float length = factor * max_grain_size_;
        float sh = p.shape.value(nullptr, 0, 1.0f, true);
        float speed = frozen ? r : r - 1.0f;
        g.pan = pan;
        float o = trigger.subsample_offset;
        start -= o * speed;
        if (speed != 0.0f) {
            // A grain crosses at most one line length and never reaches the write position or
            // runs past the oldest sample.
            if (kLineLength / std::fabs(speed) < length) length = kLineLength / std::fabs(speed);
            if (speed > 0.0f)
                start = std::max(start, length * speed);
            else
                start = std::min(start, kLineLength + length * speed);
        }
        if constexpr (Line::kChannels == 1) {
            g.gain_ll = gain * (1.0f + pan) * (1.0f - pan);
            g.gain_rl = gain * pan * (2.0f - pan);
            g.gain_lr = g.gain_rr = 0.0f;
        } else if (pan < 0.5f) {
            float q = 2.0f * pan;
            g.gain_ll = gain;
            g.gain_rl = 0.0f;
            g.gain_rr = gain * q * (2.0f - q);
            g.gain_lr = gain * (1.0f + q) * (1.0f - q);
        } else {
            float q = 2.0f * (1.0f - pan);
            g.gain_rr = gain;
            g.gain_lr = 0.0f;
            g.gain_ll = gain * q * (2.0f - q);
            g.gain_rl = gain * (1.0f + q) * (1.0f - q);
        }
        g.position_increment = static_cast<int32_t>(r * 1024.0f);
        g.position = g.start_position = copperlad::tableIndex(start * 1024.0f, Line::kLength * 1024 - 1);
        g.state = 0;
        float attack, sustain, release;
        if (sh <= 0.33333334f) {
            float a = 3.0f * sh;
            attack = (4.0f - 3.0f * a) * g.min_attack;
            sustain = (1.0f - a) * length;
            release = std::max(a * length, g.min_release);
            g.blend = 0.0f;
        } else {
            float u = (sh - 1.0f / 3.0f) * 1.5f;
            if (sh < 0.66666669f) u = 4.0f * u * u * u;
            attack = std::max(u * length, g.min_attack);
            sustain = 0.0f;
            release = std::max((1.0f - u) * length, g.min_release);
            g.blend = u < 0.5f ? 2.0f * u : 2.0f * (1.0f - u);
        }
        g.increment[0] = 1.0f / attack;
        g.increment[1] = sustain >= 2.0f ? 1.0f / sustain : 0.5f;
        g.increment[2] = 1.0f / release;
        g.increment[3] = 0.0f;
        g.phase = o * g.increment[0];
        if (g.phase >= 1.0f) {
            g.state = 1;
            g.phase = (g.phase - 1.0f) * attack * g.increment[1];
        }
        g.remaining = g.duration = static_cast<int32_t>(length);
        g.amplitude_decrement = 0.0f;
        g.amplitude = 1.0f;
        ++g.serial;
        active_mask_ |= 1u << static_cast<uint32_t>(&g - grains_);
        SortGrainList(p.sort_flag);
    }

    // One sample of one grain added to the frame; false once the grain has ended. `advance` is
    // the line's movement this sample (1024 while recording, 0 while frozen).
    template <typename Line>
    static bool PlaySample(const Line& line, int32_t advance, int32_t newest, DelayGrain* grain,
                           Frame<float>* frame) {
        DelayGrain& g = *grain;
        constexpr int32_t kLength = Line::kLength;
        g.position -= g.position_increment;
        g.position += advance;
        float e = 0.0f;
        bool left_recording = static_cast<uint32_t>(g.position) > static_cast<uint32_t>(kLength) * 1024u - 1u;
        Frame<float> x{0.0f, 0.0f};
        float distance_factor = 1.0f;
        if (left_recording) {
            g.state = 3;
            g.position = 0;
        } else {
            distance_factor = EdgeFade<kLength>(g.position);
            x = line.ReadHermiteFrom(newest, g.position);
            float ph = g.phase;
            e = Envelope(g.state, ph, g.blend);
            float old_increment = g.increment[g.state];
            g.phase += old_increment;
            if (g.phase >= 1.0f) {
                g.phase -= 1.0f;
                ++g.state;
                g.phase = g.phase / old_increment * g.increment[g.state];
            }
        }
        g.amplitude -= g.amplitude_decrement;
        float level = std::max(g.amplitude, 0.0f) * e;
        g.output_level = level;
        if (!left_recording) {
            float xl = x.l * distance_factor * level;
            float xr = x.r * distance_factor * level;
            frame->l += xl * g.gain_ll + xr * g.gain_lr;
            frame->r += xl * g.gain_rl + xr * g.gain_rr;
        }
        --g.remaining;
        const bool ended = g.amplitude <= 0.0f || g.state == 3;
        if (ended) g.remaining = 0;
        return !ended;
    }
};

}  // namespace rivor
