#include "BramblorEffect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"

namespace {
using slot_spec::atMax;
using slot_spec::atMin;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S bramblorSlots[] = {val(0, "Threshold", 33, 1, -24.f, true),
                               val(1, "Speed", 1, 1, 0.5f, true),
                               atMin(2, "Low Cut", 40, 1, S::Clear),
                               atMax(3, "High Cut", 41, 1, S::Clear),
                               val(4, "Pitch", 18, 3, 0.f),
                               val(5, "Ring Modulation", 1, 3, 0.5f, true),
                               val(6, "Width", 5, 5, 1.f),
                               val(7, "Mix", 1, 5, 1.f, true)};
}  // namespace

BramblorEffect::BramblorEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(bramblorSlots)),
      high_cut_filter(storage),
      low_cut_filter(storage) {}

const char* BramblorEffect::group_label(int id) {
    static const char* const labels[] = {"Pitch Detection", "Oscillator", "Output"};
    return id >= 0 && id < 3 ? labels[id] : nullptr;
}

int BramblorEffect::group_label_ypos(int id) {
    static const int rows[] = {1, 11, 17};
    return id >= 0 && id < 3 ? rows[id] : 0;
}

void BramblorEffect::setCutCoefficients() {
    low_cut_filter.coeff_HP(low_cut_filter.omega_from_note(*param_float[LowCut]), 0.707);
    high_cut_filter.coeff_LP_decramped(high_cut_filter.omega_from_note(*param_float[HighCut]), 0.707);
}

void BramblorEffect::setvars(bool /*init*/) {
    low_cut_filter.reset();
    high_cut_filter.reset();
    setCutCoefficients();

    ring_modulation_ramp.setInstant(1.f);
    width_ramp.setInstant(0.f);
    mix_ramp.setInstant(1.f);

    left_oscillator.r = 0.f;
    left_oscillator.i = -1.f;
    right_oscillator.r = 1.f;
    right_oscillator.i = 4.371139e-08f;  // a quarter cycle ahead of the left
    for (QuadratureOscillator* o : {&left_oscillator, &right_oscillator}) {
        o->c = 1.f;
        o->s = 0.f;
    }

    // 5 ms and 500 ms to fall to 1 %.
    attack_coefficient = std::pow(0.01, 1.0 / (storage->sampleRateDouble * 5 * 0.001));
    release_coefficient = std::pow(0.01, 1.0 / (storage->sampleRateDouble * 500 * 0.001));
    follower_coefficients_bounded = attack_coefficient >= 0.0 && attack_coefficient <= 1.0 &&
                                    release_coefficient >= 0.0 && release_coefficient <= 1.0;
    envelope[0] = envelope[1] = 0.f;
    for (int c = 0; c < 2; ++c) {
        crossing_counter[c] = measured_period[c] = smoothed_period[c] = 100.f;
        first_detection[c] = true;
    }
}

[[gnu::always_inline]] inline void BramblorEffect::countCrossing(int c, float u, float threshold) {
    if (previous_filtered[c] < 0.f && u >= 0.f) {
        if (threshold < u && crossing_counter[c] > 16.f) {
            // An interval ten times the followed period is a dropout, not a new pitch.
            measured_period[c] =
                crossing_counter[c] <= 10.f * smoothed_period[c] ? crossing_counter[c] : smoothed_period[c];
            if (first_detection[c]) {
                smoothed_period[c] = crossing_counter[c];
                first_detection[c] = false;
            }
        }
        crossing_counter[c] = 1.f;
    } else {
        crossing_counter[c] += 1.f;
    }
    previous_filtered[c] = u;
}

[[gnu::always_inline]] inline bool BramblorEffect::followerStaysFinite(const float* dataL,
                                                                       const float* dataR) const {
    // Each step mixes the sample with the envelope by a coefficient within [0, 1]: the result lies
    // between the two, and is finite whenever both are. A float is a NaN or an infinity exactly when
    // its exponent bits are all set; the largest exponent field tells, taken without a float
    // compare or a branch per sample.
    if (!follower_coefficients_bounded) return false;
    constexpr uint32_t exponent = 0x7f800000u;
    const auto field = [](float v) { return std::bit_cast<uint32_t>(v) & exponent; };
    uint32_t largest = std::max(field(envelope[0]), field(envelope[1]));
    for (int j = 0; j < block_size; ++j) largest = std::max({largest, field(dataL[j]), field(dataR[j])});
    return largest != exponent;
}

template <bool guarded>
void BramblorEffect::followBlock(float* const (&data)[2], const float* const (&band)[2], float threshold,
                                 float (&follower)[2][block_size]) {
    QuadratureOscillator* oscillators[2] = {&left_oscillator, &right_oscillator};
    for (int j = 0; j < block_size; ++j) {
        for (int c = 0; c < 2; ++c) {
            const double x = data[c][j];
            const double k = x > envelope[c] ? attack_coefficient : release_coefficient;
            const auto followed = static_cast<float>(x + k * (envelope[c] - x));
            // A follower that took a non-finite sample starts again from silence: its release would
            // never bring an infinity down, nor a NaN.
            if constexpr (guarded)
                envelope[c] = std::isfinite(followed) ? followed : 0.f;
            else
                envelope[c] = followed;
            envelope_level[c][j] = envelope[c];

            countCrossing(c, band[c][j], threshold);
            oscillators[c]->process();
            wet[c][j] = oscillators[c]->r;
            follower[c][j] = oscillators[c]->r * envelope[c];
        }
    }
}

void BramblorEffect::process(float* dataL, float* dataR) {
    const Parameter& threshold = fx_storage->p[Threshold];
    const float T = storage->db_to_linear(
        std::clamp(*param_float[Threshold], threshold.min_value.f, threshold.max_value.f));

    // The band-limited copy the crossings are taken from.
    alignas(16) float bandL[block_size], bandR[block_size];
    std::copy(dataL, dataL + block_size, bandL);
    std::copy(dataR, dataR + block_size, bandR);
    if (!fx_storage->p[LowCut].deactivated) {
        low_cut_filter.coeff_HP(low_cut_filter.omega_from_note(*param_float[LowCut]), 0.707);
        low_cut_filter.process_block(bandL, bandR);
    }
    if (!fx_storage->p[HighCut].deactivated) {
        high_cut_filter.coeff_LP_decramped(high_cut_filter.omega_from_note(*param_float[HighCut]), 0.707);
        high_cut_filter.process_block(bandL, bandR);
    }

    const double s = std::clamp(*param_float[Speed], 0.f, 1.f);
    const float alpha = static_cast<float>(0.9999 - 0.0999 * s * s * s * s * 0.0078125);

    // The followed period moves by as many steps per block as 384 kHz has samples per sample.
    float before[2] = {smoothed_period[0], smoothed_period[1]};
    const float steps = storage->sampleRateInv * 384000.f;
    if (steps > 0.f) {
        int count = 0;
        do {
            for (int c = 0; c < 2; ++c)
                smoothed_period[c] = (1.f - alpha) * measured_period[c] + alpha * smoothed_period[c];
            ++count;
        } while (static_cast<float>(count) < steps);
    }

    const float pitchRatio = std::pow(2.f, *param_float[Pitch] * 0.0833333358f);
    QuadratureOscillator* oscillators[2] = {&left_oscillator, &right_oscillator};
    for (int c = 0; c < 2; ++c) {
        const double pOld = std::max(2.f, before[c]), pNew = std::max(2.f, smoothed_period[c]);
        const double sr = storage->sampleRate;
        const double oOld = std::log2((sr / pOld) / note0_hz);
        const double oNew = std::log2((sr / pNew) / note0_hz);
        for (int j = 0; j < block_size; ++j)
            detected_pitch[c][j] = static_cast<float>(oOld + (oNew - oOld) * 0.125 * j);
        oscillators[c]->setRateAndRenormalise(2 * std::numbers::pi / std::max(2.0, pNew) *
                                              static_cast<double>(pitchRatio));
    }

    float* data[2] = {dataL, dataR};
    const float* band[2] = {bandL, bandR};
    float follower[2][block_size];
    if (followerStaysFinite(dataL, dataR))
        followBlock<false>(data, band, T, follower);
    else
        followBlock<true>(data, band, T, follower);

    ring_modulation_ramp.setTargetSmoothed(std::clamp(*param_float[RingModulation], 0.f, 1.f));
    for (int c = 0; c < 2; ++c) {
        for (int j = 0; j < block_size; ++j) {
            const float r = ring_modulation_ramp.ramp[j];
            wet[c][j] = (1.f - r) * follower[c][j] + r * (wet[c][j] * data[c][j]);
        }
    }

    width_ramp.setTargetSmoothed(std::clamp(*param_float[Width], -1.f, 1.f));
    for (int j = 0; j < block_size; ++j) {
        const float side = 0.5f * (wet[0][j] - wet[1][j]) * width_ramp.ramp[j];
        const float mid = 0.5f * (wet[0][j] + wet[1][j]);
        wet[0][j] = mid + side;
        wet[1][j] = mid - side;
    }

    mix_ramp.setTargetSmoothed(std::clamp(*param_float[Mix], 0.f, 1.f));
    mix_ramp.crossfadeStereo(dataL, dataR, wet[0], wet[1]);
}
