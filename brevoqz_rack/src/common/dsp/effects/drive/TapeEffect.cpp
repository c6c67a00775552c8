#include "TapeEffect.h"

#include <algorithm>
#include <cmath>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "ParameterHooks.h"
#include "PatchStorageTypes.h"
#include "basic_blocks/dsp/Clamp.h"

namespace kestdsp {

namespace {
// A NaN takes the lower bound: it would otherwise reach the loss filters' designs and the chew's
// sample counts, where a float turned integer must be a number.
using vlk::basic_blocks::dsp::clampNanLow;

/** Shows the parameters of a switched-off group switched off too. */
struct TapeEffectDeact : public ParameterDynamicDeactivationFunction {
    static int slotIndex(const Parameter* p, FxStorage*& slot) {
        if (!p->storage) return -1;
        slot = &p->storage->getPatch().fx_slots[p->ctrlgroup_entry];
        for (int i = 0; i < Effect::n_params; ++i)
            if (&slot->p[i] == p) return i;
        return -1;
    }
    Parameter* getPrimaryDeactivationDriver(const Parameter* p) const override {
        FxStorage* slot = nullptr;
        const int i = slotIndex(p, slot);
        if (i >= 1 && i <= 3) return &slot->p[TapeEffect::Drive];
        if (i >= 5 && i <= 7) return &slot->p[TapeEffect::Speed];
        if (i == 9 || i == 10) return &slot->p[TapeEffect::Depth];
        return nullptr;
    }
    bool getValue(const Parameter* p) const override {
        const Parameter* driver = getPrimaryDeactivationDriver(p);
        return driver && driver->deactivated;
    }
};
}  // namespace

namespace {
using slot_spec::active;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S tapeSlots[] = {{0, "Drive", 152, 1, S::Value, 0.85f, S::Clear, 0.85f, 1},
                           val(1, "Saturation", 1, 1, 0.5f, true),
                           val(2, "Bias", 1, 1, 0.5f, true),
                           val(3, "Tone", 5, 1, 0.f, true),
                           active(4, "Speed", 154, 3, 30.f),
                           // Stored at 1.0 while the parameter's default is 10.
                           {5, "Gap", 153, 3, S::Value, 1.f, S::Leave, 10.f, -1, 1.f, 50.f},
                           {6, "Spacing", 153, 3, S::Value, 0.1f, S::Leave, 0.1f, -1, 0.1f, 20.f},
                           {7, "Thickness", 153, 3, S::Value, 0.1f, S::Leave, 0.1f, -1, 0.1f, 50.f},
                           active(8, "Depth", 2, 5, 0.f, true),
                           val(9, "Amount", 1, 5, 0.f, true),
                           val(10, "Variance", 1, 5, 0.f, true),
                           val(11, "Mix", 1, 7, 1.f, true)};
}  // namespace

TapeEffect::TapeEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(tapeSlots)), loss(storage, 48) {}

TapeEffect::TapeEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values, uint32_t seed)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(tapeSlots)),
      loss(storage, 48),
      degrade(seed),
      chew(seed + 1) {}

void TapeEffect::init_ctrltypes() {
    SlotTableEffect::init_ctrltypes();
    static TapeEffectDeact tapeGroupDeact;
    for (int i : {Saturation, Bias, Tone, Gap, Spacing, Thickness, Amount, Variance})
        fx_storage->p[i].dynamic_deactivation = &tapeGroupDeact;
}

void TapeEffect::prepare() {
    const float fs = storage->sampleRate;
    hysteresis.reset(fs);
    tone.prepare(fs);
    loss.prepare(fs, block_size);
    degrade.prepareToPlay(fs, block_size);
    chew.prepare(fs, block_size);
}

void TapeEffect::init() {
    prepare();
    std::fill(std::begin(wet_left), std::end(wet_left), 0.f);
    std::fill(std::begin(wet_right), std::end(wet_right), 0.f);
    mix_ramp.setInstant(1.f);
    gain_ramp.setInstant(hysteresis_gain);
}

const char* TapeEffect::group_label(int id) {
    static const char* const labels[] = {"Hysteresis", "Loss", "Degrade", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int TapeEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 11, 21, 29};
    return id >= 0 && id < 4 ? rows[id] : 0;
}

bool TapeEffect::off(int i) const {
    return fx_storage->p[i].deactivated;
}

void TapeEffect::process(float* dataL, float* dataR) {
    std::copy_n(dataL, block_size, wet_left);
    std::copy_n(dataR, block_size, wet_right);

    if (!off(Drive)) {
        hysteresis.set_params(clampNanLow(*param_float[Drive], 0.f, 1.f),
                              clampNanLow(*param_float[Saturation], 0.f, 1.f),
                              clampNanLow(*param_float[Bias], 0.f, 1.f));
        hysteresis.set_solver(fx_storage->p[Drive].deform_type);
        tone.set_params(clampNanLow(*param_float[Tone], -1.f, 1.f));
        tone.processBlockIn(wet_left, wet_right);
        hysteresis.process_block(wet_left, wet_right);
        for (int k = 0; k < block_size; ++k) {
            wet_left[k] *= gain_ramp.ramp[k];
            wet_right[k] *= gain_ramp.ramp[k];
        }
    }
    if (!off(Speed)) {
        loss.set_params(
            clampNanLow(*param_float[Speed], 1.f, 30.f), clampNanLow(*param_float[Spacing], 0.1f, 20.f),
            clampNanLow(*param_float[Gap], 1.f, 50.f), clampNanLow(*param_float[Thickness], 0.1f, 50.f));
        loss.process(wet_left, wet_right);
    }
    if (!off(Depth)) {
        const float depth = clampNanLow(*param_float[Depth], 0.f, 1.f);
        const float amount = clampNanLow(*param_float[Amount], 0.f, 1.f);
        const float variance = clampNanLow(*param_float[Variance], 0.f, 1.f);
        chew.set_params(std::fma(-0.8f, amount, 0.9f), 0.15f * depth, variance);
        chew.process_block(wet_left, wet_right);
        degrade.set_params(depth, amount, variance);
        degrade.process_block(wet_left, wet_right);
    }

    mix_ramp.setTargetSmoothed(clampNanLow(*param_float[Mix], 0.f, 1.f));
    for (int k = 0; k < block_size; ++k) {
        const float w = mix_ramp.ramp[k];
        dataL[k] = dataL[k] * (1.f - w) + wet_left[k] * w;
        dataR[k] = dataR[k] * (1.f - w) + wet_right[k] * w;
    }
}

}  // namespace kestdsp
