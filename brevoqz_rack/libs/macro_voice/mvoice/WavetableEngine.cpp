#include "WavetableEngine.h"

#include <algorithm>
#include <cmath>

#include "DesignedTables.h"
#include "Resources.h"

namespace mvoice {
namespace {
// With q = 1 a position snaps to whole waves, crossfading only around each half-way point.
float Quantize(float v, float q) {
    const float n = std::floor(v);
    const float r = v - n;
    const float steep = std::clamp((r - 0.5f) * 16.f, -0.5f, 0.5f) + 0.5f;
    return n + r + (steep - r) * q;
}

// A grid position (0..7) as a cell and the fraction towards the next; the last cell is reached as
// the full fraction from the one before, so that no read goes past the grid.
struct Cell {
    int index;
    float fraction;
};
Cell Split(float v) {
    const int i = std::min(static_cast<int>(v), 6);
    return {i, v - static_cast<float>(i)};
}

struct Layer {
    int offset, multiplier;
};
// Per level of harmonics: the lower and upper layer. Offset 192 with multiplier 101 scatters the grid
// over all three banks.
const Layer kLayers[7][2] = {
    {{0, 1}, {64, 1}},      {{64, 1}, {128, 1}}, {{128, 1}, {192, 101}}, {{192, 101}, {192, 101}},
    {{192, 101}, {128, 1}}, {{128, 1}, {64, 1}}, {{64, 1}, {0, 1}},
};

float ReadWave(int wave, int i, float t) {
    const int16_t* w = wav_integrated_waves.data() + wave * kWaveLength + i;
    return dsputil::Hermite4(w[0], w[1], w[2], w[3], t);
}

float ReadLayer(const Layer& layer, Cell column, Cell row, int i, float t) {
    auto wave = [&](int c, int r) { return ((layer.offset + c + 8 * r) * layer.multiplier) % kNumWaves; };
    const float v00 = ReadWave(wave(column.index, row.index), i, t);
    const float v10 = ReadWave(wave(column.index + 1, row.index), i, t);
    const float v01 = ReadWave(wave(column.index, row.index + 1), i, t);
    const float v11 = ReadWave(wave(column.index + 1, row.index + 1), i, t);
    const float a = v00 + column.fraction * (v10 - v00);
    const float b = v01 + column.fraction * (v11 - v01);
    return a + row.fraction * (b - a);
}
}  // namespace

void WavetableEngine::Init(dsputil::BufferAllocator*) {
    phase_ = 0.f;
    x_ = y_ = z_ = 0.f;
    x_lp_ = y_lp_ = z_lp_ = 0.f;
    x_pre_lp_ = y_pre_lp_ = z_pre_lp_ = 0.f;
    frequency_ = 0.00114583f;
    differentiator_ = previous_value_ = 0.f;
}

void WavetableEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                             bool*) {
    const float f0 = NoteFrequency(parameters.note);
    x_ += 0.2f * (6.9999f * parameters.timbre - x_);
    y_ += 0.2f * (6.9999f * parameters.morph - y_);
    z_ += 0.05f * (6.9999f * parameters.harmonics - z_);
    const float q = std::clamp(z_ - 3.f, 0.f, 1.f);
    const float c = std::clamp(2.f * f0 * (4.f - 3.f * q), 0.01f, 0.1f);

    dsputil::StoredRamp x_ramp(x_pre_lp_, Quantize(x_, q), size);
    dsputil::StoredRamp y_ramp(y_pre_lp_, Quantize(y_, q), size);
    dsputil::StoredRamp z_ramp(z_pre_lp_, Quantize(z_, q), size);
    dsputil::StoredRamp frequency(frequency_, f0, size);

    for (unsigned n = 0; n < size; ++n) {
        x_lp_ += c * (x_ramp.next() - x_lp_);
        y_lp_ += c * (y_ramp.next() - y_lp_);
        z_lp_ += c * (z_ramp.next() - z_lp_);
        const float f = frequency.next();
        phase_ += f;
        if (phase_ >= 1.f) phase_ -= 1.f;

        const Cell column = Split(x_lp_);
        const Cell row = Split(y_lp_);
        const Cell level = Split(z_lp_);
        const float p = phase_ * 256.f;
        const int i = static_cast<int>(p);
        const float t = p - static_cast<float>(i);
        const float lower = ReadLayer(kLayers[level.index][0], column, row, i, t);
        const float upper = ReadLayer(kLayers[level.index][1], column, row, i, t);
        const float value = lower + level.fraction * (upper - lower);

        const float d = value - previous_value_;
        previous_value_ = value;
        differentiator_ += std::min(256.f * f, 1.f) * (d - differentiator_);
        // The integrated waves play at about (difference of consecutive samples) x 0.95/512.
        out[n] = differentiator_ * (0.95f - f) / (f * 131072.f);
        aux[n] = std::trunc(out[n] * 32.f) / 32.f;
    }
}

}  // namespace mvoice
