#include "SpringReverbEffect.h"

#include <algorithm>

#include "BrevoStorage.h"

namespace kestdsp {

namespace {
float clamp01(float x) {
    return std::clamp(x, 0.f, 1.f);
}
}  // namespace

namespace {
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S springReverbSlots[] = {
    val(0, "Size", 1, 1, 0.5f, true),       val(1, "Decay", 158, 1, 0.5f, true),
    val(2, "Reflections", 1, 1, 1.f, true), val(3, "HF Damping", 1, 1, 0.5f, true),
    val(4, "Spin", 1, 3, 0.5f, true),       val(5, "Chaos", 1, 3, 0.f, true),
    val(6, "Knock", 138, 3, 0.f, true),     val(7, "Mix", 1, 5, 0.5f, true)};
}  // namespace

SpringReverbEffect::SpringReverbEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(springReverbSlots)) {}

SpringReverbEffect::SpringReverbEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values, uint32_t seed)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(springReverbSlots)), proc(seed) {}

void SpringReverbEffect::prepareBuffers() {
    proc.prepare(storage->sampleRate, block_size);
}

void SpringReverbEffect::init() {
    proc.prepare(storage->sampleRate, block_size);
    mix_ramp.setInstant(1.f);
}

const char* SpringReverbEffect::group_label(int id) {
    static const char* const labels[] = {"Reverb", "Modulation", "Output"};
    return id >= 0 && id < 3 ? labels[id] : nullptr;
}

int SpringReverbEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 11, 19};
    return id >= 0 && id < 3 ? rows[id] : 0;
}

void SpringReverbEffect::process(float* dataL, float* dataR) {
    const SpringReverbProc::Params p{clamp01(*param_float[Size]),        clamp01(*param_float[Decay]),
                                     clamp01(*param_float[Reflections]), clamp01(*param_float[Spin]),
                                     clamp01(*param_float[HFDamping]),   clamp01(*param_float[Chaos]),
                                     *param_float[Knock] > 0.5f};
    proc.setParams(p, block_size);
    std::copy_n(dataL, block_size, wet_left);
    std::copy_n(dataR, block_size, wet_right);
    proc.processBlock(wet_left, wet_right, block_size);

    mix_ramp.setTargetSmoothed(clamp01(*param_float[Mix]));
    for (int k = 0; k < block_size; ++k) {
        const float w = mix_ramp.ramp[k];
        dataL[k] = dataL[k] * (1.f - w) + wet_left[k] * w;
        dataR[k] = dataR[k] * (1.f - w) + wet_right[k] * w;
    }
}

}  // namespace kestdsp
