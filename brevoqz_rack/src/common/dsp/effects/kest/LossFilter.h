#pragma once
// The playback losses of a tape head (spacing, coating thickness, head gap) as a linear-phase FIR
// designed from the loss spectrum, crossfaded to a new design when a value changes, and the head
// bump as a peaking biquad.

#include <memory>
#include <vector>

#include <zazivi/simd.hpp>

#include "BrevoStorage.h"
#include "dsp/effects/EffectBiquad.h"

namespace kestdsp {

/**
 * An FIR over both channels. The ring keeps each stereo sample as a pair, every pair twice (N
 * apart), so the N pairs a sample needs are contiguous and both channels share one vector multiply;
 * each channel still sums its taps one by one in tap order.
 */
struct LossFIR {
    explicit LossFIR(const std::vector<float>& designed)
        : taps(designed), order(static_cast<int>(designed.size())), ring(4 * designed.size()) {}

    /** Filters a block of both channels in place. */
    void process(float* l, float* r, int n);
    /** Stores a block in the ring without computing anything. */
    void store(const float* l, const float* r, int n);
    /**
     * Two sections over the same input history (both always take every sample): a's output into l
     * and r, b's into bl and br, which hold copies of the same block. Lanes 0 and 1 carry a, 2 and 3
     * b; `pairedTaps` holds {a, a, b, b} per tap.
     */
    static void processPair(LossFIR& a, LossFIR& b, const std::vector<float>& pairedTaps, float* l, float* r,
                            float* bl, float* br, int n);

    std::vector<float> taps;
    int order;
    std::vector<float> ring;  // (left, right) pairs at positions 0 .. 2N - 1
    int position{0};

  private:
    void write(float l, float r) {
        ring[2 * position] = ring[2 * (position + order)] = l;
        ring[2 * position + 1] = ring[2 * (position + order) + 1] = r;
    }
    void stepBack() { position = position == 0 ? order - 1 : position - 1; }
};

class LossFilter {
  public:
    using Biquad = EffectBiquad;
    static constexpr int block_size = 8;
    static constexpr int fade_length = 1024;

    LossFilter(BrevoStorage* storage, int baseOrder);

    void prepare(float sampleRate, int blockSize);
    void set_params(float newSpeed, float newSpacing, float newGap, float newThickness);
    void process(float* left, float* right);
    void calcCoefs();
    void calcHeadBumpFilter(float speedIps, float gapMeters, Biquad& filter);

    std::unique_ptr<LossFIR> fir_sections[2];
    int active_section{0};
    Biquad head_bump;
    int fade_count{0};
    float fade_left[block_size]{}, fade_right[block_size]{};
    float speed{30.f}, prev_speed{30.f};
    float spacing{0.1f}, prev_spacing{0.1f};
    float thickness{0.1f}, prev_thickness{0.1f};
    float gap{1.f}, prev_gap{1.f};
    float sample_rate{48000.f}, rate_factor{1.f}, bin_width{100.f};
    int base_order;
    int tap_count{0};
    std::vector<float> design_taps;
    std::vector<float> design_spectrum;
    std::vector<float> paired_taps;  // {active, active, other, other} per tap, during a crossfade
    BrevoStorage* storage;
};

}  // namespace kestdsp
