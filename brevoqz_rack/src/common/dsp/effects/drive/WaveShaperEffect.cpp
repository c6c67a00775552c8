#include "WaveShaperEffect.h"

#include <algorithm>
#include <cmath>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "WaveShaperSelectorMapper.h"

namespace {
constexpr int upsampled = 2 * Effect::block_size;
// The shaper sees the input six times louder and gives back a third of its output.
constexpr float inputScale = 6.f;
constexpr float outputScale = 1.f / 3.f;
}  // namespace

namespace {
using slot_spec::atMax;
using slot_spec::atMin;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S waveShaperSlots[] = {atMin(0, "Low Cut", 40, 1, S::Raise),
                                 atMax(1, "High Cut", 41, 1, S::Raise),
                                 val(2, "Shape", 76, 3, 0.f),
                                 val(3, "Bias", 5, 3, 0.f),
                                 {4, "Drive", 29, 3, S::TypeDefault},
                                 atMin(5, "Low Cut", 40, 5, S::Clear),
                                 atMax(6, "High Cut", 41, 5, S::Clear),
                                 {7, "Gain", 29, 7, S::TypeDefault},
                                 val(8, "Mix", 1, 7, 1.f)};
}  // namespace

WaveShaperEffect::WaveShaperEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(waveShaperSlots)),
      pre_high_cut(storage),
      pre_low_cut(storage),
      post_high_cut(storage),
      post_low_cut(storage) {
    shaper_state.reset();
}

void WaveShaperEffect::init_ctrltypes() {
    SlotTableEffect::init_ctrltypes();
    static WaveShaperSelectorMapper mapper;
    fx_storage->p[Shape].set_user_data(&mapper);
}

const char* WaveShaperEffect::group_label(int id) {
    static const char* const labels[] = {"Pre-Shaper", "Shaper", "Post-Shaper", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int WaveShaperEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 7, 15, 21};
    return id >= 0 && id < 4 ? rows[id] : 0;
}

float WaveShaperEffect::driveGain(float x) {
    return std::min(8.f, std::pow(2.f, (3.f * x) / 18.f));
}

float WaveShaperEffect::outputGain(float x) {
    return std::min(2.f, std::pow(2.f, x / 18.f));
}

void WaveShaperEffect::setvars(bool /*initial*/) {
    downsampler.reset();
    upsampler.reset();
    for (Biquad* f : {&pre_high_cut, &pre_low_cut, &post_high_cut, &post_low_cut}) f->reset();
    for (auto* d : {&pre_high_design, &pre_low_design, &post_high_design, &post_low_design}) d->clear();
    pre_low_design.lowCut(pre_low_cut, *param_float[PreLowCut]);
    pre_high_design.highCut(pre_high_cut, *param_float[PreHighCut]);
    post_low_design.lowCut(post_low_cut, *param_float[PostLowCut]);
    post_high_design.highCut(post_high_cut, *param_float[PostHighCut]);
    mix_ramp.instantize();
    gain_ramp.instantize();
    drive_lag.snapTo(driveGain(*param_float[Drive]));
    bias_lag.snapTo(std::clamp(*param_float[Bias], -1.f, 1.f));
}

void WaveShaperEffect::process(float* dataL, float* dataR) {
    mix_ramp.setTargetSmoothed(std::clamp(*param_float[Mix], 0.f, 1.f));
    gain_ramp.setTargetSmoothed(outputGain(*param_float[Gain]));
    drive_lag.newValue(driveGain(*param_float[Drive]));
    bias_lag.newValue(std::clamp(*param_float[Bias], -1.f, 1.f));

    alignas(16) float wetL[block_size], wetR[block_size];
    std::copy(dataL, dataL + block_size, wetL);
    std::copy(dataR, dataR + block_size, wetR);

    const auto& p = fx_storage->p;
    pre_low_design.lowCut(pre_low_cut, *param_float[PreLowCut]);
    pre_high_design.highCut(pre_high_cut, *param_float[PreHighCut]);
    if (!p[PreHighCut].deactivated) pre_high_cut.process_block(wetL, wetR);
    if (!p[PreLowCut].deactivated) pre_low_cut.process_block(wetL, wetR);

    const int shape = *param_int[Shape];
    if (shape != last_shape) {
        last_shape = shape;
        shaper_state.reset();
    }

    alignas(16) float upL[upsampled], upR[upsampled];
    upsampler.process_block_U2(wetL, wetR, upL, upR, upsampled);
    const auto kernel =
        shape >= 1 && shape < static_cast<int>(vlk::waveshapers::WaveshaperType::n_ws_types)
            ? vlk::waveshapers::GetQuadWaveshaper(static_cast<vlk::waveshapers::WaveshaperType>(shape))
            : nullptr;
    if (kernel) {
        for (int i = 0; i < upsampled; ++i) {
            const float bias = bias_lag.value;
            alignas(16) float r[4];
            _mm_store_ps(r,
                         kernel(&shaper_state,
                                _mm_setr_ps(bias + inputScale * upL[i], bias + inputScale * upR[i], 0.f, 0.f),
                                _mm_set1_ps(drive_lag.value)));
            bias_lag.process();
            upL[i] = r[0] * outputScale;
            upR[i] = r[1] * outputScale;
            drive_lag.process();
        }
    }
    downsampler.process_block_D2(upL, upR, upsampled, wetL, wetR);

    post_low_design.lowCut(post_low_cut, *param_float[PostLowCut]);
    post_high_design.highCut(post_high_cut, *param_float[PostHighCut]);
    if (!p[PostHighCut].deactivated) post_high_cut.process_block(wetL, wetR);
    if (!p[PostLowCut].deactivated) post_low_cut.process_block(wetL, wetR);

    gain_ramp.scaleStereo(wetL, wetR);
    mix_ramp.crossfadeStereo(dataL, dataR, wetL, wetR);
}
