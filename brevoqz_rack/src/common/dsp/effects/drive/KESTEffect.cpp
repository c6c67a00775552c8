#include "KESTEffect.h"

#include <algorithm>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"

namespace kestdsp {

namespace {
using slot_spec::S;
using slot_spec::typed;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S kestSlots[] = {val(0, "Threshold", 33, 1, -24.f), val(1, "Ratio", 134, 1, 10.f),
                           typed(2, "Flip", 87, 1), val(3, "Mix", 1, 3, 1.f, true)};
}  // namespace

KESTEffect::KESTEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(kestSlots)) {
    for (auto* set : {&upsamplers, &downsamplers})
        for (auto& f : *set) f = std::make_unique<HalfRate>(3, false);
}

void KESTEffect::init() {
    for (auto* set : {&upsamplers, &downsamplers})
        for (auto& f : *set) f->reset();
    std::fill(std::begin(os_left), std::end(os_left), 0.f);
    std::fill(std::begin(os_right), std::end(os_right), 0.f);
    gain_ramp.setInstant(1.f);
    mix_ramp.setInstant(1.f);
    threshold_smoother.reset(smoothing_steps);
    ratio_smoother.reset(smoothing_steps);
}

const char* KESTEffect::group_label(int id) {
    static const char* const labels[] = {"Truculate", "Output"};
    return id >= 0 && id < 2 ? labels[id] : nullptr;
}

int KESTEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 9};
    return id >= 0 && id < 2 ? rows[id] : 0;
}

void KESTEffect::update_parameters() {
    const Parameter& t = fx_storage->p[Threshold];
    const Parameter& r = fx_storage->p[Ratio];
    const float thresholdDb = std::clamp(*param_float[Threshold], t.min_value.f, t.max_value.f);
    const float ratio = std::clamp(*param_float[Ratio], r.min_value.f, r.max_value.f);
    const float makeup = 4.f * storage->db_to_linear((thresholdDb / 12.f) * (1.f / ratio - 1.f) - 1.f);
    gain_ramp.setTargetSmoothed(makeup);
    threshold_smoother.setTargetValue(storage->db_to_linear(thresholdDb));
    ratio_smoother.setTargetValue(ratio);
}

void KESTEffect::process(float* dataL, float* dataR) {
    update_parameters();
    std::copy_n(dataL, block_size, dry_left);
    std::copy_n(dataR, block_size, dry_right);

    // Two interpolation stages, each halving the level: the shaper sees a quarter of the input.
    std::copy_n(dataL, block_size, os_left);
    std::copy_n(dataR, block_size, os_right);
    upsamplers[0]->process_block_U2(os_left, os_right, os_left, os_right, 2 * block_size);
    upsamplers[1]->process_block_U2(os_left, os_right, os_left, os_right, 4 * block_size);

    float t = 1.f, r = 1.f;
    bool flip = false;
    for (int i = 0; i < 4 * block_size; ++i) {
        if (i % 4 == 0) {
            t = threshold_smoother.getNextValue();
            r = ratio_smoother.getNextValue();
            flip = fx_storage->p[Flip].value.b;
        }
        for (float* x : {&os_left[i], &os_right[i]}) {
            if (!flip) {
                if (*x > t) *x = t + (*x - t) / r;
            } else if (*x < -t) {
                *x = (*x + t) / r - t;
            }
        }
    }

    downsamplers[1]->process_block_D2(os_left, os_right, 4 * block_size);
    downsamplers[0]->process_block_D2(os_left, os_right, 2 * block_size);

    mix_ramp.setTargetSmoothed(std::clamp(*param_float[Mix], 0.f, 1.f));
    for (int k = 0; k < block_size; ++k) {
        const float g = gain_ramp.ramp[k], w = mix_ramp.ramp[k];
        dataL[k] = dry_left[k] * (1.f - w) + os_left[k] * g * w;
        dataR[k] = dry_right[k] * (1.f - w) + os_right[k] * g * w;
    }
}

}  // namespace kestdsp
