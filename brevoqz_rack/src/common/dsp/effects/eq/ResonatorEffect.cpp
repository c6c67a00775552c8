#include "ResonatorEffect.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <cmath>
#include <cstring>

#include "PatchStorageTypes.h"
#include "dsp/effects/NativeEffectMath.h"
#include "filters/FilterUnits.h"
#include "waveshapers/QuadWaveshaper.h"

namespace {
using vlk::filters::FilterType;

struct ModeRow {
    FilterType type;
    float resonance_factor;
    float middle_sign;
};
constexpr ModeRow modeRows[4] = {{vlk::filters::fut_lp12, 0.75f, 1.f},
                                 {vlk::filters::fut_bp12, 0.9f, 1.f},
                                 {vlk::filters::fut_bp12, 0.9f, -1.f},
                                 {vlk::filters::fut_hp12, 0.75f, 1.f}};

}  // namespace

namespace {
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S resonatorSlots[] = {val(0, "Frequency 1", 128, 1, -18.6305f),
                                val(1, "Resonance 1", 133, 1, 0.75f, true),
                                val(2, "Gain 1", 24, 1, 0.7937005f, true),
                                val(3, "Frequency 2", 129, 3, 8.038216f),
                                val(4, "Resonance 2", 133, 3, 0.75f, true),
                                val(5, "Gain 2", 24, 3, 0.7937005f, true),
                                val(6, "Frequency 3", 130, 5, 35.901348f),
                                val(7, "Resonance 3", 133, 5, 0.75f, true),
                                val(8, "Gain 3", 24, 5, 0.7937005f, true),
                                val(9, "Mode", 131, 7, 1.f),
                                val(10, "Gain", 26, 7, 0.f),
                                val(11, "Mix", 1, 7, 1.f, true)};
}  // namespace

ResonatorEffect::ResonatorEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(resonatorSlots)) {
    std::memset(static_cast<void*>(filter_states), 0, sizeof(filter_states));
    for (Maker& m : band_coefficients) {
        m.sampleRate = 48000.f;
        m.sampleRateInv = 1.f / 48000.f;
        m.blockSize = 32;
        m.blockSizeInv = 1.f / 32.f;
    }
    for (int b = 0; b < bands; ++b)
        for (Lag* l : {&frequency_lag[b], &resonance_lag[b], &gain_lag[b]}) l->setRate(0.004f, 0.996f);
}

void ResonatorEffect::sampleRateReset() {
    for (BandSets& memo : band_sets) memo.known = false;
    // The bands run 16 samples a block at twice the rate.
    for (Maker& m : band_coefficients) {
        m.sampleRate = static_cast<float>(storage->sampleRateOversampled);
        m.sampleRateInv = static_cast<float>(storage->sampleRateOversampledInv);
        m.blockSize = os_block;
        m.blockSizeInv = 0.0625f;
    }
}

void ResonatorEffect::init() {
    sampleRateReset();
    setvars(true);
    block_counter = 0;
}

const char* ResonatorEffect::group_label(int id) {
    static const char* const labels[] = {"Band 1", "Band 2", "Band 3", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int ResonatorEffect::group_label_ypos(int id) {
    return id >= 0 && id < 4 ? 8 * id + 1 : 0;
}

void ResonatorEffect::setvars(bool init) {
    if (init) {
        for (int b = 0; b < bands; ++b)
            for (Lag* l : {&frequency_lag[b], &resonance_lag[b], &gain_lag[b]}) l->snap();
        gain_ramp.setInstant(1.f);
        mix_ramp.setInstant(1.f);
        downsampler.reset();
        upsampler.reset();
        return;
    }
    for (int b = 0; b < bands; ++b) {
        const Parameter& f = fx_storage->p[3 * b];
        const Parameter& r = fx_storage->p[3 * b + 1];
        frequency_lag[b].newValue(f.get_extended(value(3 * b)));
        resonance_lag[b].newValue(r.get_extended(value(3 * b + 1)));
        const float g = std::max(0.f, value(3 * b + 2));
        gain_lag[b].newValue(g * g * g);
    }
}

template <typename Push>
void ResonatorEffect::design_band(FilterMode mode, float frequency, float resonance, Push&& push) const {
    const ModeRow& row = modeRows[mode];
    const float n = std::clamp(frequency, -55.f, 75.f);
    float sf, cf;
    storage->note_to_omega_ignoring_tuning(n, sf, cf);
    const double s = sf, c = cf;
    const float rs = row.resonance_factor * resonance;
    const double comp = 1.f - 0.5f * rs * rs;
    // The resonance fades out above 58 semitones.
    const double fade = std::max(0.0, 1.0 - std::max(0.0, 0.05 * (static_cast<double>(n) - 58.0)));
    const double r = rs * fade;
    const double G = std::pow(10.f, 0.55f * n * 0.05f) / 64.f;
    const double poleLimit = std::sqrt(1.0 - static_cast<double>(cf * cf)) - 0.0001;
    auto alpha = [&](double q) { return std::min(poleLimit, s * (1 - 1.05 * q)); };
    const double A1 = -2.f * cf;
    const double qWide = std::max(0.001, 1 - (1 - r) * (1 - r));

    if (row.type == vlk::filters::fut_bp12) {
        for (double q : {qWide, std::clamp(r, 0.001, 1.0)}) {
            const double a = alpha(q);
            const double B0 = a * comp / (1 - 1.05 * q);
            push(1 / (1 + a), A1, 1 - a, B0, 0, -B0, G);
        }
        return;
    }
    const double a = alpha(qWide);
    const double sign = row.type == vlk::filters::fut_lp12 ? 1.0 : -1.0;
    const double edge = 1 - sign * c;  // 1 - c for low-pass, 1 + c for high-pass
    const double B0 = 0.5 * edge * comp;
    push(1 / (1 + a), A1, 1 - a, B0, sign * edge * comp, B0, G);
}

void ResonatorEffect::push_band_coefficients(Maker& left, Maker& right, FilterMode mode, float frequency,
                                             float resonance) {
    design_band(mode, frequency, resonance,
                [&](double a0inv, double a1, double a2, double b0, double b1, double b2, double g) {
                    for (Maker* m : {&left, &right}) m->ToCoupledForm(a0inv, a1, a2, b0, b1, b2, g);
                });
}

const ResonatorEffect::BandSets& ResonatorEffect::sets_for(int band, FilterMode mode, float frequency,
                                                           float resonance) {
    BandSets& memo = band_sets[band];
    const auto frequencyBits = std::bit_cast<uint32_t>(frequency);
    const auto resonanceBits = std::bit_cast<uint32_t>(resonance);
    const auto sampleRateBits = std::bit_cast<uint32_t>(storage->sampleRate);
    if (memo.known && memo.mode == mode && memo.frequencyBits == frequencyBits &&
        memo.resonanceBits == resonanceBits && memo.sampleRateBits == sampleRateBits)
        return memo;
    memo.count = 0;
    design_band(mode, frequency, resonance,
                [&](double a0inv, double a1, double a2, double b0, double b1, double b2, double g) {
                    // A set of no number is turned away, leaving the reader fresh; the makers turn
                    // away any set of no number alike, so one such set stands for it.
                    set_reader.Reset();
                    set_reader.ToCoupledForm(a0inv, a1, a2, b0, b1, b2, g);
                    float* set = memo.sets[memo.count++];
                    if (set_reader.firstRun)
                        std::fill_n(set, vlk::filters::n_cm_coeffs, std::numeric_limits<float>::quiet_NaN());
                    else
                        std::copy(std::begin(set_reader.targetC), std::end(set_reader.targetC), set);
                });
    memo.known = true;
    memo.mode = mode;
    memo.frequencyBits = frequencyBits;
    memo.resonanceBits = resonanceBits;
    memo.sampleRateBits = sampleRateBits;
    return memo;
}

void ResonatorEffect::process(float* dataL, float* dataR) {
    if (block_counter == 0) setvars(false);
    block_counter = (block_counter + 1) & 7;

    alignas(16) float xL[os_block], xR[os_block];
    upsampler.process_block_U2(dataL, dataR, xL, xR, os_block);

    const int modeValue = *param_int[Mode];
    const bool filtered = modeValue >= 0 && modeValue < 4;
    const FilterMode mode = filtered ? static_cast<FilterMode>(modeValue) : Lowpass;
    const auto unit = filtered ? vlk::filters::GetQFPtrFilterUnit(modeRows[mode].type, 1) : nullptr;
    const float middleSign = filtered ? modeRows[mode].middle_sign : 1.f;

    for (int b = 0; b < bands; ++b) {
        const Parameter& f = fx_storage->p[3 * b];
        const Parameter& r = fx_storage->p[3 * b + 1];
        frequency_lag[b].newValue(std::clamp(f.get_extended(value(3 * b)), f.min_value.f, f.max_value.f));
        const float res = value(3 * b + 1);
        resonance_lag[b].newValue(r.extend_range ? res : std::clamp(res, r.min_value.f, r.max_value.f));
        const float g = std::max(0.f, value(3 * b + 2));
        gain_lag[b].newValue(g * g * g);
    }

    // Both channels' bands see the same smoothed values: one set each, pushed into both makers.
    if (unit)
        for (int b = 0; b < bands; ++b) {
            const BandSets& sets = sets_for(b, mode, frequency_lag[b].value, resonance_lag[b].value);
            for (int k = 0; k < sets.count; ++k)
                for (Maker* m : {&band_coefficients[2 * b], &band_coefficients[2 * b + 1]})
                    m->FromDirect(sets.sets[k]);
        }
    // Band b runs in lane b of its channel's unit.
    using brevo::nativefx::spreadLanes;
    using brevo::nativefx::threeLanes;
    for (int c = 0; c < 2; ++c) {
        auto& st = filter_states[c];
        const Maker &m0 = band_coefficients[c], &m1 = band_coefficients[2 + c],
                    &m2 = band_coefficients[4 + c];
        for (int k = 0; k < vlk::filters::n_cm_coeffs; ++k) {
            st.C[k] = threeLanes(m0.C[k], m1.C[k], m2.C[k]);
            st.dC[k] = threeLanes(m0.dC[k], m1.dC[k], m2.dC[k]);
        }
        for (int k = 0; k < vlk::filters::n_filter_registers; ++k)
            st.R[k] = threeLanes(band_registers[c][k], band_registers[2 + c][k], band_registers[4 + c][k]);
        st.active[0] = st.active[1] = st.active[2] = -1;
        st.active[3] = 0;
        st.sampleRate = m0.sampleRate;
        st.sampleRateInv = m0.sampleRateInv;
    }

    const float* const asym = brevo::nativefx::shapeTable(vlk::waveshapers::wst_asym);
    const float* const soft = brevo::nativefx::shapeTable(vlk::waveshapers::wst_soft);
    using brevo::nativefx::shapeFrom;
    for (int i = 0; i < os_block; ++i) {
        const float uL = shapeFrom(asym, xL[i]);
        const float uR = shapeFrom(asym, xR[i]);
        alignas(16) float yL[4], yR[4];
        _mm_store_ps(yL, unit ? unit(&filter_states[0], _mm_set1_ps(uL)) : _mm_set1_ps(uL));
        _mm_store_ps(yR, unit ? unit(&filter_states[1], _mm_set1_ps(uR)) : _mm_set1_ps(uR));
        float aL = 0.f, aR = 0.f;
        for (int b = 0; b < bands; ++b) {
            const float k = b == 1 ? middleSign * gain_lag[b].value : gain_lag[b].value;
            aL = shapeFrom(soft, aL + k * yL[b]);
            aR = shapeFrom(soft, aR + k * yR[b]);
            // The smoothers step once per base-rate sample.
            if ((i & 1) == 0)
                for (Lag* l : {&frequency_lag[b], &resonance_lag[b], &gain_lag[b]}) l->process();
        }
        xL[i] = aL;
        xR[i] = aR;
    }

    for (int c = 0; c < 2; ++c) {
        const auto& st = filter_states[c];
        Maker &m0 = band_coefficients[c], &m1 = band_coefficients[2 + c], &m2 = band_coefficients[4 + c];
        for (int k = 0; k < vlk::filters::n_cm_coeffs; ++k) spreadLanes(st.C[k], m0.C[k], m1.C[k], m2.C[k]);
        for (int k = 0; k < vlk::filters::n_filter_registers; ++k)
            spreadLanes(st.R[k], band_registers[c][k], band_registers[2 + c][k], band_registers[4 + c][k]);
    }

    downsampler.process_block_D2(xL, xR, os_block);
    std::copy_n(xL, block_size, wet_left);
    std::copy_n(xR, block_size, wet_right);

    gain_ramp.setTargetSmoothed(std::pow(10.f, value(Gain) * 0.05f));
    gain_ramp.scaleStereo(wet_left, wet_right);
    mix_ramp.setTargetSmoothed(std::clamp(value(Mix), -1.f, 1.f));
    mix_ramp.crossfadeStereo(dataL, dataR, wet_left, wet_right);
}
