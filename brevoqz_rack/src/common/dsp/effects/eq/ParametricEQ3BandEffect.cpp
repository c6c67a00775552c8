#include "ParametricEQ3BandEffect.h"

#include <algorithm>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "dsp/effects/EffectSlotLookup.h"

namespace {
using P = ParametricEQ3BandEffect;

// A band's frequency and bandwidth show switched off while its gain is.
struct EQD : public FollowsDriverDeactivation {
    Parameter* getPrimaryDeactivationDriver(const Parameter* p) const override {
        FxStorage* slot = nullptr;
        switch (effectSlotIndex(p, slot)) {
            case P::Freq1:
            case P::BW1:
                return &slot->p[P::Gain1];
            case P::Freq2:
            case P::BW2:
                return &slot->p[P::Gain2];
            case P::Freq3:
            case P::BW3:
                return &slot->p[P::Gain3];
            default:
                return nullptr;
        }
    }
};
}  // namespace

namespace {
using slot_spec::active;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S parametricEQSlots[] = {
    active(0, "Gain 1", 37, 1, 0.f), val(1, "Frequency 1", 38, 1, -30.f), val(2, "Bandwidth 1", 51, 1, 2.f),
    active(3, "Gain 2", 37, 3, 0.f), val(4, "Frequency 2", 38, 3, 6.f),   val(5, "Bandwidth 2", 51, 3, 2.f),
    active(6, "Gain 3", 37, 5, 0.f), val(7, "Frequency 3", 38, 5, 54.f),  val(8, "Bandwidth 3", 51, 5, 2.f),
    val(9, "Gain", 26, 7, 0.f),      val(10, "Mix", 5, 7, 1.f, true)};
}  // namespace

ParametricEQ3BandEffect::ParametricEQ3BandEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(parametricEQSlots)),
      bands{Biquad(storage), Biquad(storage), Biquad(storage)} {}

void ParametricEQ3BandEffect::init_ctrltypes() {
    SlotTableEffect::init_ctrltypes();
    static EQD eqGroupDeact;
    for (int i : {Freq1, BW1, Freq2, BW2, Freq3, BW3}) fx_storage->p[i].dynamic_deactivation = &eqGroupDeact;
}

void ParametricEQ3BandEffect::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    if (streamingRevision > 15) return;
    if (streamingRevision <= 12) fx_storage->p[Mix].value.f = 1.f;
    for (int i : {Gain1, Gain2, Gain3}) fx_storage->p[i].deactivated = false;
}

void ParametricEQ3BandEffect::init() {
    setvars(true);
    for (Biquad& b : bands) b.reset();
    block_counter = 0;
}

void ParametricEQ3BandEffect::setvars(bool initial) {
    if (initial) {
        output_gain.setInstant(1.f);
        mix.setInstant(1.f);
        return;
    }
    for (int b = 0; b < n_bands; ++b) {
        const float note = *param_float[3 * b + 1], bandwidth = *param_float[3 * b + 2],
                    gain = *param_float[3 * b];
        if (designs[b].needs(bands[b], note, storage->sampleRateDoubleInv, bandwidth, gain))
            bands[b].coeff_peakEQ(bands[b].omega_from_note(note), bandwidth, gain);
    }
}

void ParametricEQ3BandEffect::process(float* dataL, float* dataR) {
    if (block_counter == 0) setvars(false);
    block_counter = (block_counter + 1) & 7;
    std::copy(dataL, dataL + block_size, wetL);
    std::copy(dataR, dataR + block_size, wetR);
    for (int b = 0; b < n_bands; ++b)
        if (!fx_storage->p[3 * b].deactivated) bands[b].process_block(wetL, wetR);
    output_gain.setTargetSmoothed(storage->db_to_linear(*param_float[OutputGain]));
    output_gain.scaleStereo(wetL, wetR);
    mix.setTargetSmoothed(std::clamp(*param_float[Mix], -1.f, 1.f));
    mix.crossfadeStereo(dataL, dataR, wetL, wetR);
}

const char* ParametricEQ3BandEffect::group_label(int id) {
    static const char* const labels[] = {"Band 1", "Band 2", "Band 3", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int ParametricEQ3BandEffect::group_label_ypos(int id) {
    return id >= 0 && id < 4 ? 8 * id + 1 : 0;
}
