#include "AbstractBlitOscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

AbstractBlitOscillator::AbstractBlitOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : Oscillator(storage, slot, values) {
    const float inv = storage ? storage->sampleRateInv : 1.f / 48000.f;
    const float c = 1.f - 40.f * inv;
    leak_ceiling = c * c;
    clearBuffers();
}

void AbstractBlitOscillator::clearBuffers() {
    std::fill(std::begin(impulse_buffer), std::end(impulse_buffer), 0.f);
    std::fill(std::begin(impulse_buffer_right), std::end(impulse_buffer_right), 0.f);
    std::fill(std::begin(dc_buffer), std::end(dc_buffer), 0.f);
}

void AbstractBlitOscillator::prepare_unison(int voices) {
    const float r = static_cast<float>(std::sqrt(static_cast<double>(voices)));
    voice_gain = 1.f / r;
    if (voices == 1) {
        detune_start = 0.f;
        detune_step = 1.f;
        pan_left[0] = pan_right[0] = 1.f;
        return;
    }
    detune_start = -1.f;
    detune_step = static_cast<float>(2.0 / (voices - 1));
    const int n = std::min(voices, max_unison);
    const float mid = 0.5f * voices - 0.5f;
    for (int i = 0; i < n; ++i) {
        const float d = std::fabs(static_cast<float>(i) - mid) / mid;
        float sign = (i & 1) ? -1.f : 1.f;
        if ((voices & 1) && i >= voices / 2) sign = -sign;
        pan_left[i] = 1.f - sign * d;
        pan_right[i] = 1.f + sign * d;
    }
}

AbstractBlitOscillator::ImpulsePosition AbstractBlitOscillator::impulseAt(int base, float tau,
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

void AbstractBlitOscillator::addKernel(float* buffer, const ImpulsePosition& at, float gain) const {
    const float* k = engineStorage->sincTable12Narrow + at.row * 2 * kernel_taps;
    const __m128 g = _mm_set1_ps(gain);
    const __m128 f = _mm_set1_ps(at.fraction);
    float* out = buffer + at.index;
    for (int j = 0; j < kernel_taps; j += 4) {
        const __m128 tap = _mm_add_ps(_mm_load_ps(k + j), _mm_mul_ps(f, _mm_load_ps(k + kernel_taps + j)));
        _mm_storeu_ps(out + j, _mm_add_ps(_mm_loadu_ps(out + j), _mm_mul_ps(g, tap)));
    }
}

void AbstractBlitOscillator::finishBlock(bool left, bool right, bool dc) {
    float* buffers[3] = {left ? impulse_buffer : nullptr, right ? impulse_buffer_right : nullptr,
                         dc ? dc_buffer : nullptr};
    for (float* b : buffers)
        if (b) std::fill(b + read_pos, b + read_pos + block_size, 0.f);
    read_pos = (read_pos + block_size) & (ring_size - 1);
    if (read_pos != 0) return;
    for (float* b : buffers) {
        if (!b) continue;
        std::copy(b + ring_size, b + buffer_size, b);
        std::fill(b + ring_size, b + buffer_size, 0.f);
    }
}
