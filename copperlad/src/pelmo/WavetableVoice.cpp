#include "pelmo/WavetableVoice.hpp"

#include "common/Finite.hpp"
#include "common/TableIndex.hpp"
#include "common/Random.hpp"
#include "common/PitchRatio.hpp"
#include "pelmo/WavetableData.hpp"

#include <algorithm>
#include <cmath>

namespace rivor {

namespace {
const int16_t* Wave(int bank, int wave) {
    return wav_integrated_waves + (bank * kWavesPerBank + wave) * kWaveStride;
}

float Hermite(const int16_t* x, float t) {
    float xm1 = x[0], x0 = x[1], x1 = x[2], x2 = x[3];
    float c = (x1 - xm1) * 0.5f;
    float v = x0 - x1;
    float w = c + v;
    float a = w + v + (x2 - x0) * 0.5f;
    return ((a * t - (w + a)) * t + c) * t + x0;
}
// std::trunc, bit for bit, without the library call armv7 makes of it: below 2^23 in magnitude
// through the integer cast (the sign put back for a zero), above it every float is whole already
// (NaN and the infinities among them).
float Truncate(float x) {
    return std::fabs(x) < 8388608.0f ? std::copysign(static_cast<float>(static_cast<int32_t>(x)), x) : x;
}
}  // namespace

void WavetableVoice::Init(float r) {
    phase = 0.0f;
    random_phase = 0.0f;
    random_previous = 0.0f;
    random_next = 1.0f;
    lp1 = lp2 = previous = position = 0.0f;
    bank = target_bank = fade_counter = 0;
    fade_length = static_cast<int>(r * 0.025f);
    base_frequency = frequency = 130.81f / r;
    random_increment = 1.01f / r;
}

float WavetableVoice::RandomStep(bool gate, float rate) {
    random_phase += (gate ? 0.0f : 1.0f) * random_increment * rate;
    if (random_phase >= 1.0f) {
        random_phase -= 1.0f;
        random_previous = random_next;
        random_next = copperlad_dsputil::Random::GetSignedFloat();
    }
    float t = random_phase;
    return random_previous + (3.0f - 2.0f * t) * t * t * (random_next - random_previous);
}

void WavetableVoice::Render(int b, int bits, const bool* gate, const Parameters& p, Frame<float>* out,
                            unsigned size) {
    for (unsigned n = 0; n < size; ++n) {
        if (b != bank && fade_counter == 0) {
            target_bank = b;
            fade_counter = fade_length;
        }
        float f = copperlad_dsputil::SemitonesToRatio(p.pitch.base) * base_frequency;
        float a, g;
        if (f <= 0.25f) {
            a = 256.0f * f;
            g = 7.6293945e-06f / f;
        } else {
            f = 0.25f;
            a = 1.0f;
            g = 3.0517578e-05f;
        }
        if (f > 1.0f / 256.0f) a = 1.0f;

        bool gate_high = gate && gate[n];
        float x = p.time.base;
        float m = p.time.amount;
        if (!p.time.cv_patched) {
            x += RandomStep(gate_high, m > 0.0f ? 4.0f : 0.25f) * m;
        } else if (m >= 0.0f) {
            x += p.time.cv * m;
        } else {
            x += -m * RandomStep(gate_high, 4.0f) * std::max(p.time.cv, 0.0f);
        }
        x = copperlad::clampNaNOr(x, 0.0f, 1.0f, 1.0f);

        phase += f;
        if (phase >= 1.0f) phase -= 1.0f;
        position += (x - position) * 0.025f;
        // x is held in [0, 1] (NaN made 1) above, so position, which moves towards it, stays there,
        // and the wave index is the cast's; the clamp only meets rounding at the top.
        float w = position * 15.0f;
        int wi = std::clamp(static_cast<int>(w), 0, 15);
        if (fade_counter != 0) {
            --fade_counter;
            if (fade_counter == fade_length / 2) bank = target_bank;
        }
        // At wave 15 the neighbour's weight is 0: wave 15 stands in for it.
        int next = std::min(wi + 1, 15);
        // The step f is finite and in [0, 0.25], so phase stays in [0, 1) and the sample index in
        // [0, 255].
        float jf = phase * 256.0f;
        int j = std::min(static_cast<int>(jf), 255);
        float t = jf - static_cast<float>(j);
        float ya = Hermite(Wave(bank, wi) + j, t);
        float yb = Hermite(Wave(bank, next) + j, t);
        float y = ya + (w - static_cast<float>(wi)) * (yb - ya);

        float d = (y - previous) * g;
        previous = y;
        lp1 += a * (d - lp1);
        lp2 += a * (lp1 - lp2);
        float scale = static_cast<float>(1 << bits);
        float v = Truncate(lp2 * scale);
        // The bank crossfade is a V-shaped dip with the change at its bottom.
        float s = static_cast<float>(std::abs(fade_counter - fade_length / 2)) * 2.0f /
                  (static_cast<float>(fade_length) * scale) * v;
        s = std::clamp(s, -1.0f, 1.0f);
        out[n].l += s;
        out[n].r += s;
        frequency = f;
    }
}

void waveTrace(int bank, float position, float* v) {
    bank = std::clamp(bank, 0, kWaveBanks - 1);
    float p = copperlad::clampNaNOr(position, 0.0f, 1.0f, 0.0f);
    int wi = copperlad::tableIndex(p * 15.0f, 14);
    float h = p * 15.0f - static_cast<float>(wi);
    const int16_t* a = Wave(bank, wi);
    const int16_t* b = Wave(bank, wi + 1);
    float m = 1e-6f;
    for (int k = 0; k < 256; ++k) {
        float da = static_cast<float>(a[k + 2] - a[k + 1]);
        float db = static_cast<float>(b[k + 2] - b[k + 1]);
        v[k] = da + h * (db - da);
        m = std::max(m, std::fabs(v[k]));
    }
    for (int k = 0; k < 256; ++k) v[k] /= m;
}

}  // namespace rivor

namespace copperlad_rivor {

void PelmoVoice::Init(float host_rate, int requested) {
    factor = std::clamp(requested, 1, 4);
    float r = static_cast<float>(factor) * host_rate;
    voice.Init(r);
    if (requested < 2) return;
    converter.Reset(r, host_rate);
}

float PelmoVoice::Process(int bank) {
    const bool gate = false;
    if (factor == 1) {
        rivor::Frame<float> frame{0.0f, 0.0f};
        voice.Render(bank, 16, &gate, parameters, &frame, 1);
        return frame.l;
    }
    for (int i = 0; i < factor; ++i) {
        rivor::Frame<float> frame{0.0f, 0.0f};
        voice.Render(bank, 16, &gate, parameters, &frame, 1);
        converter.Write({frame.l});
    }
    float out = 0.0f;
    while (converter.CanRead()) out = converter.Read()[0];
    return out;
}

}  // namespace copperlad_rivor
