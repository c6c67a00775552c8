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
