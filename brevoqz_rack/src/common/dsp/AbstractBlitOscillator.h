#pragma once
// Shared state of the oscillators that build their waveforms from band-limited impulses (Classic,
// S&H Noise, Wavetable): unison voices with their clocks, drift and pan gains, and the accumulation
// rings into which windowed-sinc kernels are added ahead of the samples they belong to.
#include <algorithm>

#include "Oscillator.h"
#include "PatchStorageTypes.h"
#include "OscillatorUtilities.h"

class AbstractBlitOscillator : public Oscillator {
  public:
    static constexpr int block_size = 16;
    static constexpr int ring_size = 32;
    static constexpr int kernel_taps = 12;
    static constexpr int buffer_size = ring_size + kernel_taps;
    static constexpr int max_unison = 16;

    AbstractBlitOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);

    // Voice gain 1 / sqrt(n), detune offsets from -1 to +1 and the alternating pan law.
    void prepare_unison(int voices);

    // Where an impulse lands: whole-sample delay D after the base, kernel row and row fraction.
    struct ImpulsePosition {
        int index;  // base + D
        int row;
        float fraction;
    };
    // tau samples after base. Non-finite or negative times land on the base; the delay is bounded
    // so that the kernel stays inside the ring and its overflow.
    static ImpulsePosition impulseAt(int base, float tau, bool wholeSamples = true);
    // Adds gain times the interpolated kernel at the position; kernels is the storage's table.
    static void addKernel(const float* kernels, float* buffer, const ImpulsePosition& at, float gain);
    void addKernel(float* buffer, const ImpulsePosition& at, float gain) const {
        addKernel(engineStorage->sincTable12Narrow, buffer, at, gain);
    }
    // The kernel interpolated once, added into the left buffer with one gain and the right with
    // the other.
    void addKernelPair(const float* kernels, const ImpulsePosition& at, float gainLeft, float gainRight);
    // The kernel into the left buffer, and in stereo into both with the voice's pan gains.
    void addImpulse(const ImpulsePosition& at, float gain, int voice, bool stereo) {
        if (stereo)
            addKernelPair(engineStorage->sincTable12Narrow, at, gain * pan_left[voice],
                          gain * pan_right[voice]);
        else
            addKernel(impulse_buffer, at, gain);
    }
    // Clears the block just read from each buffer in use, advances read_pos and, on wrap-around,
    // moves the overflow to the start of the ring.
    void finishBlock(bool left, bool right, bool dc);

    // One voice has both pan gains 1: a stereo block adds the same kernels to both rings and runs
    // the same integrator over them. So while only stereo blocks follow an init that cleared both
    // sides, the right side is the left's bit for bit; it is then not worked out but copied. Whether
    // this block works out its right side: a block on the left alone first makes the right ring and
    // integrators the copies of the left's that they would be, and ends the following.
    bool rightWorkedOut(bool stereo) {
        if (!right_follows_left) return stereo;
        if (stereo) return false;
        std::copy(std::begin(impulse_buffer), std::end(impulse_buffer), std::begin(impulse_buffer_right));
        integrator_out_right = integrator_out;
        character_out_right = character_out;
        right_follows_left = false;
        return false;
    }
    // After an init that cleared both sides and set voice_count.
    void startFollowing() { right_follows_left = voice_count == 1; }

    alignas(16) float impulse_buffer[buffer_size];
    alignas(16) float impulse_buffer_right[buffer_size];
    alignas(16) float dc_buffer[buffer_size];
    float integrator_out{0};
    float character_out{0};
    float integrator_out_right{0};
    float character_out_right{0};
    float leak_ceiling;
    float cycles_per_sample{1};
    float samples_per_cycle{1};
    int read_pos{0};
    int voice_count{1};
    float voice_gain{1};
    float detune_start{0};
    float detune_step{1};
    float phase_time[max_unison]{};
    float sync_time[max_unison]{};
    Brevo::Oscillator::DriftLFO<> drift_sources[max_unison];
    float pan_left[max_unison]{};
    float pan_right[max_unison]{};
    int voice_state[max_unison]{};
    bool right_follows_left{false};

  protected:
    // A pitch from a CV can be NaN or infinite: NaN plays note 0, the rest is held to the table's
    // range and to the highest note these oscillators render.
    static float boundedPitch(float pitch) {
        if (pitch != pitch) return 0.f;
        return std::clamp(pitch, -256.f, 148.f);
    }
    // The FM rate factor, held to 0.1..1.9 (a NaN source sample gives 0.1).
    static float fmFactor(float depth, float source) {
        const float f = 1.f + depth * source;
        if (!(f >= 0.1f)) return 0.1f;
        return std::min(f, 1.9f);
    }
    void clearBuffers();
};

// Inline: every placed edge runs these.
inline AbstractBlitOscillator::ImpulsePosition AbstractBlitOscillator::impulseAt(int base, float tau,
                                                                                 bool wholeSamples) {
    // tau * 2^24 truncated: bits 24.. the delay, 16..23 the row, 0..15 the fraction. Bounded first,
    // as the conversion of a value outside the unsigned range is undefined.
    if (!(tau >= 0.f)) tau = 0.f;
    tau = std::min(tau, 63.f);
    const uint32_t p = static_cast<uint32_t>(tau * 16777216.f);
    int delay = wholeSamples ? static_cast<int>((p >> 24) & 63) : 0;
    delay = std::min(delay, ring_size - base);
    return {base + delay, static_cast<int>((p >> 16) & 255), static_cast<float>(p & 0xffff)};
}

inline void AbstractBlitOscillator::addKernel(const float* kernels, float* buffer, const ImpulsePosition& at,
                                              float gain) {
    const float* k = kernels + at.row * 2 * kernel_taps;
    const __m128 g = _mm_set1_ps(gain);
    const __m128 f = _mm_set1_ps(at.fraction);
    float* out = buffer + at.index;
    for (int j = 0; j < kernel_taps; j += 4) {
        const __m128 tap = _mm_add_ps(_mm_load_ps(k + j), _mm_mul_ps(f, _mm_load_ps(k + kernel_taps + j)));
        _mm_storeu_ps(out + j, _mm_add_ps(_mm_loadu_ps(out + j), _mm_mul_ps(g, tap)));
    }
}

inline void AbstractBlitOscillator::addKernelPair(const float* kernels, const ImpulsePosition& at,
                                                  float gainLeft, float gainRight) {
    const float* k = kernels + at.row * 2 * kernel_taps;
    const __m128 gl = _mm_set1_ps(gainLeft), gr = _mm_set1_ps(gainRight);
    const __m128 f = _mm_set1_ps(at.fraction);
    float* left = impulse_buffer + at.index;
    float* right = impulse_buffer_right + at.index;
    for (int j = 0; j < kernel_taps; j += 4) {
        const __m128 tap = _mm_add_ps(_mm_load_ps(k + j), _mm_mul_ps(f, _mm_load_ps(k + kernel_taps + j)));
        _mm_storeu_ps(left + j, _mm_add_ps(_mm_loadu_ps(left + j), _mm_mul_ps(gl, tap)));
        _mm_storeu_ps(right + j, _mm_add_ps(_mm_loadu_ps(right + j), _mm_mul_ps(gr, tap)));
    }
}
