#include "WaveshapingEngine.h"

#include <algorithm>
#include <cmath>

#include "BandLimited.h"
#include "DesignedTables.h"
#include "Resources.h"

namespace mvoice {
namespace {
template <typename F>
std::array<int16_t, 257> curve(F f) {
    std::array<int16_t, 257> t{};
    for (int i = 0; i < 257; ++i) t[i] = static_cast<int16_t>(std::lround(32767.0 * f((i - 128) / 128.0)));
    return t;
}

constexpr double kPi = 3.141592653589793238462643383279;

// A folding curve read at (x + 0.5) x 512. The index is held inside the table so that even a
// triangle overshooting its band-limited corners cannot read past it.
float Fold(const std::array<float, 516>& table, float x) {
    const float p = std::clamp((x + 0.5f) * 512.f, 0.f, 512.f);
    const int j = static_cast<int>(p);
    return dsputil::Hermite4(table[j], table[j + 1], table[j + 2], table[j + 3], p - static_cast<float>(j));
}
}  // namespace

// Built during the library's static initialisation, before any voice exists; read only afterwards.
const std::array<int16_t, 257> lut_ws_linear = curve([](double x) { return x; });
const std::array<int16_t, 257> lut_ws_inverse_sin = curve([](double x) {
    if (x == 0.0) return 0.0;
    const double y = 0.5 + std::asin(2.0 * std::fabs(x) - 1.0) / kPi;
    return x > 0.0 ? y : -y;
});
const std::array<int16_t, 257> lut_ws_double_bump = curve([](double x) { return std::sin(1.5 * kPi * x); });
const int16_t* const lookup_table_i16_table[6] = {
    lut_ws_inverse_tan.data(), lut_ws_inverse_sin.data(), lut_ws_linear.data(),
    lut_ws_bump.data(),        lut_ws_double_bump.data(), lut_ws_double_bump.data(),
};

void SlopeOscillator::Init() {
    phase_ = 0.5f;
    next_sample_ = 0.f;
    high_ = true;
    frequency_ = 0.001f;
    pw_ = 0.5f;
}

void SlopeOscillator::Render(float frequency, float pw, float* out, unsigned size) {
    dsputil::StoredRamp fr(frequency_, frequency, size);
    dsputil::StoredRamp pwm(pw_, pw, size);
    float next_sample = next_sample_;
    for (unsigned i = 0; i < size; ++i) {
        const float f = fr.next();
        const float p = pwm.next();
        phase_ += f;
        const float slope_up = 1.f / p;
        const float slope_down = 1.f / (1.f - p);
        float this_sample = next_sample;
        next_sample = 0.f;

        if (high_ != (phase_ < p)) {
            high_ = phase_ < p;
            const float t = (phase_ - p) / f;
            const float d = -f * (slope_up + slope_down);
            this_sample += d * ThisIntegratedBlepSample(t);
            next_sample += d * NextIntegratedBlepSample(t);
        }
        if (phase_ >= 1.f) {
            phase_ -= 1.f;
            high_ = true;
            const float t = phase_ / f;
            const float d = f * (slope_up + slope_down);
            this_sample += d * ThisIntegratedBlepSample(t);
            next_sample += d * NextIntegratedBlepSample(t);
        }
        next_sample += phase_ <= p ? phase_ * slope_up : 1.f - (phase_ - p) * slope_down;
        out[i] = 2.f * this_sample - 1.f;
    }
    next_sample_ = next_sample;
}

void WaveshapingEngine::Init(dsputil::BufferAllocator*) {
    slope_.Init();
    triangle_.Init();
    shape_ = wavefolder_gain_ = overtone_gain_ = 0.f;
}

void WaveshapingEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                               bool*) {
    const float f0 = NoteFrequency(parameters.note);
    const float frequency = f0 < 0.000001f ? 0.000001f : std::min(f0, 0.25f);
    const float pw =
        std::min(std::max(0.5f + 0.45f * parameters.morph, 2.f * frequency), 1.f - 2.f * frequency);
    slope_.Render(frequency, pw, out, size);
    triangle_.Render(frequency, 0.5f, aux, size);

    // Shaping and folding add overtones: high notes get less of both so that they do not alias.
    const float shape_amount = 2.f * std::fabs(parameters.harmonics - 0.5f);
    const float slope = 3.f + 5.f * std::fabs(parameters.morph - 0.5f);
    float a1 = std::clamp(1.f - (slope * f0 - 0.03125f) / 0.46875f, 0.f, 1.f);
    a1 = a1 * a1 * a1;
    float a2 = std::clamp(1.f - ((3.f + 5.f * shape_amount * a1) * slope * f0 - 0.041666668f) / 0.45833334f,
                          0.f, 1.f);
    a2 = a2 * a2 * a2;

    const float timbre = parameters.timbre;
    const float t = timbre * (2.f - timbre);
    dsputil::StoredRamp shape(shape_, 0.5f + (parameters.harmonics - 0.5f) * a1, size);
    dsputil::StoredRamp wavefolder_gain(wavefolder_gain_, 0.03f + 0.46f * timbre * a2, size);
    dsputil::StoredRamp overtone_gain(overtone_gain_, t * (2.f - t), size);

    for (unsigned i = 0; i < size; ++i) {
        const float s = shape.next() * 3.9999f;
        const float g = wavefolder_gain.next();
        const float o = overtone_gain.next();

        const float x = out[i] * 127.f + 128.f;
        const int xi = static_cast<int>(x);
        const float fi = x - static_cast<float>(xi);
        const int index = xi & 255;  // wraps, as the 8-bit index of the curves
        const int k = static_cast<int>(s);
        const float fk = s - static_cast<float>(k);
        const int16_t* a = lookup_table_i16_table[k];
        const int16_t* b = lookup_table_i16_table[k + 1];
        const float va = (a[index] + fi * static_cast<float>(a[index + 1] - a[index])) * (1.f / 32768.f);
        const float vb = (b[index] + fi * static_cast<float>(b[index + 1] - b[index])) * (1.f / 32768.f);
        const float shaped = (va + fk * (vb - va)) * g;
        out[i] = Fold(lut_fold, shaped);

        const float sine = SineOfCycles(0.5f + 0.25f * aux[i]);
        aux[i] = sine + (-Fold(lut_fold_2, shaped) - sine) * o;
    }
}

}  // namespace mvoice
