#include "FMEngine.h"

#include <algorithm>

#include "Resources.h"

namespace mvoice {

const std::array<float, 129> lut_fm_frequency_quantizer = {
    -12,       -12,       -12,       -11.84,    -11.84,    -11.84,    -11.11,    -10.38,    -9.65,
    -8.92,     -8.19,     -7.46,     -6.73,     -6,        -6,        -6,        -5.545512, -5.091023,
    -4.636535, -4.182046, -4.182046, -4.182046, -3.659291, -3.136535, -2.613779, -2.091023, -1.568267,
    -1.045512, -0.522756, 0,         0,         0,         0.16,      0.16,      0.16,      0.89,
    1.62,      2.35,      3.08,      3.81,      4.54,      5.27,      6,         6,         6,
    6.454488,  6.908977,  7.363465,  7.817954,  7.817954,  7.817954,  8.28553,   8.753106,  9.220683,
    9.688259,  9.688259,  9.688259,  10.266194, 10.84413,  11.422065, 12,        12,        12,
    12.16,     12.16,     12.16,     12.629775, 13.09955,  13.569325, 14.0391,   14.0391,   14.0391,
    14.907619, 15.776139, 16.644659, 17.51318,  17.51318,  17.51318,  18,        18,        18,
    18.509775, 19.01955,  19.01955,  19.01955,  19.817953, 19.817953, 19.817953, 20.663864, 21.509775,
    21.509775, 21.509775, 22.132332, 22.754887, 23.377443, 24,        24,        24,        24.509775,
    25.01955,  25.01955,  25.01955,  25.474039, 25.928526, 26.383015, 26.837503, 26.837503, 26.837503,
    27.350321, 27.863136, 27.863136, 27.863136, 28.397352, 28.931568, 29.465784, 30,        30,
    30,        30.75,     31.5,      32.25,     33,        33.75,     34.5,      35.25,     36,
    36,        36,        36,
};

namespace {
constexpr float kPhaseScale = 4294967296.f;  // one cycle of a 32-bit phase

// An offset of x cycles (|x| < 4) as a 32-bit phase, computed from a positive value so that the
// conversion is defined for negative offsets too.
uint32_t PhaseOffset(float x) {
    return static_cast<uint32_t>((x + 4.f) * 536870912.f) << 3;
}

// The symmetric 8-tap decimator at the fourfold rate, evaluated once per output sample.
float Decimate(const float x[4], float& memory) {
    const float y =
        memory + 0.21547332f * x[0] + 0.16712938f * x[1] + 0.09297315f * x[2] + 0.02442415f * x[3];
    memory = 0.02442415f * x[0] + 0.09297315f * x[1] + 0.16712938f * x[2] + 0.21547332f * x[3];
    return y;
}
}  // namespace

void FMEngine::Init(dsputil::BufferAllocator*) {
    carrier_phase_ = modulator_phase_ = sub_phase_ = 0;
    carrier_frequency_ = modulator_frequency_ = 0.00114583f;
    amount_ = feedback_ = previous_sample_ = 0.f;
    sub_fir_ = carrier_fir_ = 0.f;
}

void FMEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size, bool*) {
    // The table's last entry is read alone, so that harmonics = 1 reads no entry past it.
    const float h = parameters.harmonics;
    const float ratio = h >= 1.f ? lut_fm_frequency_quantizer[128]
                                 : dsputil::TableLerp(lut_fm_frequency_quantizer.data(), h, 128.f);
    // Four times oversampled: every frequency is taken two octaves down.
    const float carrier_note = parameters.note - 24.f;
    const float modulator_note = carrier_note + ratio;
    float taming = std::clamp(1.f - (modulator_note - 72.f) * 0.025f, 0.f, 1.f);
    taming *= taming;

    dsputil::StoredRamp carrier_frequency(carrier_frequency_, NoteFrequency(carrier_note), size);
    dsputil::StoredRamp modulator_frequency(modulator_frequency_,
                                            std::clamp(NoteFrequency(modulator_note), 0.f, 0.5f), size);
    dsputil::StoredRamp amount(amount_, 2.f * parameters.timbre * parameters.timbre * taming, size);
    dsputil::StoredRamp feedback(feedback_, 2.f * parameters.morph - 1.f, size);

    for (unsigned i = 0; i < size; ++i) {
        const float fc = carrier_frequency.next();
        const float fm = modulator_frequency.next();
        const float a = amount.next();
        const float f = feedback.next();
        const uint32_t c = static_cast<uint32_t>(fc * kPhaseScale);
        const uint32_t s = c >> 1;
        float carrier[4], sub[4];
        for (int k = 0; k < 4; ++k) {
            float phase_feedback = 0.f, frequency_feedback = 1.f;
            if (f > 0.f)
                phase_feedback = 0.25f * f * f * previous_sample_;
            else if (f < 0.f)
                frequency_feedback = 1.f + 0.5f * f * f * previous_sample_;
            modulator_phase_ += static_cast<uint32_t>(frequency_feedback * fm * kPhaseScale);
            const float modulator = Sine(modulator_phase_ + PhaseOffset(phase_feedback));
            carrier_phase_ += c;
            carrier[k] = Sine(carrier_phase_ + PhaseOffset(a * modulator));
            previous_sample_ += 0.05f * (carrier[k] - previous_sample_);
            sub_phase_ += s;
            sub[k] = Sine(sub_phase_ + PhaseOffset(0.25f * a * carrier[k]));
        }
        out[i] = Decimate(carrier, carrier_fir_);
        aux[i] = Decimate(sub, sub_fir_);
    }
}

}  // namespace mvoice
