#include "StringVoice.h"

#include <algorithm>
#include <cmath>

#include "Resources.h"
#include "Voice.h"
#include "dsputil/Random.h"

namespace mvoice {
namespace {
using dsputil::StateVariableFilter;
using dsputil::TanApproximation;

constexpr float kDcBlockerPole = 0.99958330f;  // 1 - 20 Hz / 48 kHz
constexpr float kMaxLoopLength = 1020.f;       // leaves room in the line for the interpolators' taps

// How many times the loop runs in a block: the resampling phase's own steps, taken ahead so that
// its noise can be drawn in one step of the shared generator.
unsigned LoopSteps(float phase, float ratio, unsigned size) {
    unsigned steps = 0;
    for (unsigned i = 0; i < size; ++i) {
        phase += ratio;
        if (phase > 1.f) {
            phase -= 1.f;
            ++steps;
        }
    }
    return steps;
}

float WordToUnit(uint32_t word) {
    return static_cast<float>(word) * (1.f / 4294967296.f);
}

// Period in samples as a burst length: at least 1/f0 > 0 for any note; a stopped string plays none.
uint32_t BurstLength(float f0) {
    const float period = 1.f / f0;
    if (!(period < 4.0e9f)) return 0;
    return static_cast<uint32_t>(period);
}
}  // namespace

void RenderDust(float density, float scale, float accent, float* out, unsigned size) {
    // Drawn a block at a time: one step of the shared generator per block, not per sample.
    uint32_t words[Voice::kMaxBlockSize];
    for (unsigned start = 0; start < size; start += Voice::kMaxBlockSize) {
        const unsigned n = std::min(size - start, Voice::kMaxBlockSize);
        dsputil::Random::GetWords(words, n);
        for (unsigned i = 0; i < n; ++i) {
            const float u = WordToUnit(words[i]);
            out[start + i] = u < density ? scale * (u / density) * accent : 0.f;
        }
    }
}

void String::Init(dsputil::BufferAllocator* allocator) {
    delay_line_ = allocator->Allocate<float>(kDelayLineSize);
    stretch_line_ = allocator->Allocate<float>(kStretchLineSize);
    delay_ = 100.f;
    Reset();
}

void String::Reset() {
    std::fill(delay_line_, delay_line_ + kDelayLineSize, 0.f);
    std::fill(stretch_line_, stretch_line_ + kStretchLineSize, 0.f);
    write_position_ = 0;
    stretch_write_position_ = 0;
    damping_filter_.Init();
    dc_blocker_.init(kDcBlockerPole);
    dispersion_noise_ = 0.f;
    curved_bridge_ = 0.f;
    src_phase_ = 0.f;
    out_sample_[0] = out_sample_[1] = 0.f;
}

void String::Process(float f0, float non_linearity, float brightness, float damping, const float* in,
                     float* out, unsigned size) {
    if (non_linearity <= 0.f)
        ProcessInternal<STRING_NON_LINEARITY_CURVED_BRIDGE>(f0, -non_linearity, brightness, damping, in, out,
                                                            size);
    else
        ProcessInternal<STRING_NON_LINEARITY_DISPERSION>(f0, non_linearity, brightness, damping, in, out,
                                                         size);
}

template <StringNonLinearity kNonLinearity>
void String::ProcessInternal(float f0, float non_linearity, float brightness, float damping, const float* in,
                             float* out, unsigned size) {
    constexpr uint32_t kMask = kDelayLineSize - 1;
    constexpr uint32_t kStretchMask = kStretchLineSize - 1;

    // Periods longer than the line run the loop slower than the voice and interpolate its output.
    const float delay = std::min(std::max(1.f / f0, 4.f), kMaxLoopLength);
    float src_ratio = delay * f0;
    if (src_ratio >= 0.9999f) {
        src_phase_ = 1.f;
        src_ratio = 1.f;
    }

    float damping_cutoff = std::min(12.f + damping * damping * 60.f + brightness * 24.f, 84.f);
    float damping_f = std::min(f0 * dsputil::PitchRatioFromSemitones(damping_cutoff), 0.499f);
    // The top of the damping range opens the filter fully: an almost endless ring.
    if (damping >= 0.95f) {
        const float t = (damping - 0.95f) * 20.f;
        damping_f += t * (0.4999f - damping_f);
        damping_cutoff += t * (128.f - damping_cutoff);
        if constexpr (kNonLinearity == STRING_NON_LINEARITY_DISPERSION) brightness += t * (1.f - brightness);
    }
    damping_filter_.SetGR(StateVariableFilter::Tan<TanApproximation::Accurate>(damping_f), 2.f);

    // The damping filter delays the loop by part of a period: shorten the line by as much.
    const float compensation = dsputil::TableLerp(lut_svf_shift.data(), damping_cutoff, 1.f);
    dsputil::StoredRamp delay_ramp(delay_, delay * compensation, size);

    float noise_filter = 0.f, noise_amount = 0.f, stretch_point = 0.f, k = 0.f, stretch_correction = 0.f;
    if constexpr (kNonLinearity == STRING_NON_LINEARITY_DISPERSION) {
        noise_filter = 0.06f + 0.94f * brightness * brightness;
        if (non_linearity > 0.75f) {
            const float x = 4.f * (non_linearity - 0.75f);
            noise_amount = 0.1f * x * x;
        }
        stretch_point = non_linearity * (2.f - non_linearity) * 0.225f;
        k = -0.618f * non_linearity / (std::fabs(non_linearity) + 0.15f);
        stretch_correction = std::min(std::max(delay / 300.f, 1.f), 2.1f);
    }
    const float bridge_amount = non_linearity * non_linearity * 0.01f;
    uint32_t noise_words[Voice::kMaxBlockSize];
    const uint32_t* noise_word = noise_words;
    if constexpr (kNonLinearity == STRING_NON_LINEARITY_DISPERSION)
        dsputil::Random::GetWords(noise_words, LoopSteps(src_phase_, src_ratio, size));

    for (unsigned i = 0; i < size; ++i) {
        src_phase_ += src_ratio;
        if (src_phase_ > 1.f) {
            src_phase_ -= 1.f;
            const float loop_delay = delay_ramp.next();
            float s;
            if constexpr (kNonLinearity == STRING_NON_LINEARITY_CURVED_BRIDGE) {
                const float position = (1.f - curved_bridge_ * bridge_amount) * loop_delay;
                s = dsputil::HermiteRead(delay_line_, kMask, write_position_, position);
                // Twice the swing beyond 0.025, bent harder on the negative side.
                const float x = std::fabs(s) - 0.025f;
                curved_bridge_ = (std::fabs(x) + x) * (s > 0.f ? 1.f : -1.5f);
            } else {
                const float u = WordToUnit(*noise_word++);
                dispersion_noise_ += noise_filter * ((u - 0.5f) - dispersion_noise_);
                const float total_delay = loop_delay * (1.f + dispersion_noise_ * noise_amount);
                const float stretch_length = stretch_point * total_delay;
                const float main_length =
                    total_delay - stretch_correction * (0.408f - 0.308f * stretch_point) * stretch_length;
                if (stretch_length >= 4.f && main_length >= 4.f) {
                    s = dsputil::LinearRead(delay_line_, kMask, write_position_, main_length);
                    const uint32_t tap =
                        static_cast<uint32_t>(stretch_write_position_ + static_cast<int32_t>(stretch_length));
                    const float y = stretch_line_[tap & kStretchMask];
                    const float v = s + k * y;
                    stretch_line_[static_cast<uint32_t>(stretch_write_position_) & kStretchMask] = v;
                    stretch_write_position_ = static_cast<int32_t>(
                        static_cast<uint32_t>(stretch_write_position_ - 1) & kStretchMask);
                    s = y - k * v;
                } else {
                    s = dsputil::HermiteRead(delay_line_, kMask, write_position_, total_delay);
                }
            }
            s += in[i];
            s = std::min(std::max(s, -20.f), 20.f);
            s = dc_blocker_.process(s);
            s = damping_filter_.Process(s).lp;
            delay_line_[static_cast<uint32_t>(write_position_) & kMask] = s;
            write_position_ = static_cast<int32_t>(static_cast<uint32_t>(write_position_ - 1) & kMask);
            out_sample_[1] = out_sample_[0];
            out_sample_[0] = s;
        }
        out[i] += out_sample_[1] + (out_sample_[0] - out_sample_[1]) * src_phase_;
    }
}

void StringVoice::Init(dsputil::BufferAllocator* allocator) {
    excitation_filter_.Init();
    string_.Init(allocator);
    remaining_noise_samples_ = 0;
}

void StringVoice::Render(bool sustain, bool trigger, float accent, float f0, float structure,
                         float brightness, float damping, float* temp, float* out, float* aux,
                         unsigned size) {
    const float density = brightness * brightness * brightness * brightness * 0.99995f + 0.00005f;
    brightness += 0.25f * accent * (1.f - brightness);
    damping += 0.25f * accent * (1.f - damping);

    if (sustain || trigger) {
        const float range = 72.f;
        const float f = 4.f * f0;
        const float cutoff = std::min(
            f * dsputil::PitchRatioFromSemitones(range * (brightness * (2.f - brightness) - 0.5f)), 0.499f);
        const float g = StateVariableFilter::Tan<TanApproximation::Fast>(cutoff);
        remaining_noise_samples_ = BurstLength(f0);
        if (sustain) {
            // Bowing: sparse dust, louder per impulse the sparser it is.
            excitation_filter_.SetGR(g, 1.f);
            RenderDust(density, 8.f - 6.f * density, accent, temp, size);
        } else {
            excitation_filter_.SetGR(g, 2.f);
        }
    }
    // Plucking: one period of white noise, possibly over several blocks, then silence.
    unsigned excited = size;
    if (!sustain) {
        excited = std::min<uint32_t>(size, remaining_noise_samples_);
        remaining_noise_samples_ -= excited;
        uint32_t words[Voice::kMaxBlockSize];
        dsputil::Random::GetWords(words, excited);
        for (unsigned i = 0; i < excited; ++i) temp[i] = 2.f * WordToUnit(words[i]) - 1.f;
    }
    for (unsigned i = 0; i < excited; ++i) temp[i] = excitation_filter_.Process(temp[i]).lp;
    excitation_filter_.ProcessSilenceLp(temp + excited, size - excited);
    for (unsigned i = 0; i < size; ++i) aux[i] += temp[i];

    // Structure around a quarter leaves the string linear; below bends the bridge, above disperses.
    float non_linearity = 0.f;
    if (structure < 0.24f)
        non_linearity = (structure - 0.24f) * 4.166f;
    else if (structure > 0.26f)
        non_linearity = (structure - 0.26f) * 1.35135f;
    string_.Process(f0, non_linearity, brightness, damping, temp, out, size);
}

}  // namespace mvoice
