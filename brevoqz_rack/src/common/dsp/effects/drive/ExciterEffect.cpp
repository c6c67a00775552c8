#include "ExciterEffect.h"

#include <algorithm>
#include <cmath>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"

namespace kestdsp {

namespace {
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S exciterSlots[] = {val(0, "Drive", 1, 1, 0.5f, true), val(1, "Tone", 1, 1, 0.5f, true),
                              val(2, "Attack", 139, 3, 0.5f, true), val(3, "Release", 140, 3, 0.5f, true),
                              val(4, "Mix", 1, 5, 0.5f, true)};
}  // namespace

ExciterEffect::ExciterEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(exciterSlots)),
      upsampler(std::make_unique<HalfRate>(3, false)),
      downsampler(std::make_unique<HalfRate>(3, false)),
      highpass(storage) {}

void ExciterEffect::init_ctrltypes() {
    SlotTableEffect::init_ctrltypes();
    // Limits that keep 2^(value x k) between 5 and 20 whatever the type's exponent k.
    for (int i : {Attack, Release}) {
        Parameter& p = fx_storage->p[i];
        p.min_value.f = 2.321928f / exponent(i);
        p.max_value.f = 4.321928f / exponent(i);
    }
}

void ExciterEffect::init() {
    // The filter's rest state: silent, gliding to its first real coefficients.
    highpass.a1 = {2.0, 2.0};
    highpass.a2 = {0.9999999999999999, 0.9999999999999999};
    highpass.b0 = {0.0, 0.0};
    highpass.b1 = {-0.0, -0.0};
    highpass.b2 = {0.0, 0.0};
    highpass.s1[0] = highpass.s1[1] = highpass.s2[0] = highpass.s2[1] = 0.0;
    highpass.snap_next = false;
    detector.reset(storage->sampleRate);
    memo = {};  // the detector's time constants start again from its new rate
    gain_ramp.setInstant(1.f);
    mix_ramp.setInstant(0.f);
}

void ExciterEffect::restartAfterNonFinite() {
    init();
    upsampler->reset();
    downsampler->reset();
}

const char* ExciterEffect::group_label(int id) {
    static const char* const labels[] = {"Exciter", "Shape", "Output"};
    return id >= 0 && id < 3 ? labels[id] : nullptr;
}

int ExciterEffect::group_label_ypos(int id) {
    return id >= 0 && id < 3 ? 6 * id + 1 : 0;
}

float ExciterEffect::attack_ms() const {
    return std::clamp(std::pow(2.f, *param_float[Attack] * exponent(Attack)), 2.5f, 40.f);
}

float ExciterEffect::release_ms() const {
    return std::clamp(10.f * std::pow(2.f, *param_float[Release] * exponent(Release)), 25.f, 400.f);
}

void ExciterEffect::update_parameters() {
    const float sr = storage->sampleRate;
    const float t = std::clamp(*param_float[Tone], 0.f, 1.f);
    if (!(t == memo.tone && sr == memo.sampleRate)) {
        const float fc = std::min(500.f * std::pow(20.f, t), 0.48f * sr);
        // The corner for the doubled rate.
        highpass.coeff_HP(3.141592653589793 * fc / sr, kHighPassQ, vlk::filters::Biquad::Normalise::Division);
        memo.toneGain = std::pow(0.2f, 1.f - t);
        memo.tone = t;
        memo.sampleRate = sr;
    }

    const float d = std::clamp(*param_float[Drive], 0.f, 1.f);
    if (!(d == memo.drive)) {
        memo.drivePower = std::pow(d, 1.5f);
        memo.drive = d;
    }
    gain_ramp.setTargetSmoothed(memo.toneGain * 8.f * memo.drivePower);

    const float attack = *param_float[Attack], attackExponent = exponent(Attack);
    if (!(attack == memo.attack && attackExponent == memo.attackExponent)) {
        detector.set_attack_time(attack_ms());
        memo.attack = attack;
        memo.attackExponent = attackExponent;
    }
    const float release = *param_float[Release], releaseExponent = exponent(Release);
    if (!(release == memo.release && releaseExponent == memo.releaseExponent)) {
        detector.set_release_time(release_ms());
        memo.release = release;
        memo.releaseExponent = releaseExponent;
    }
    mix_ramp.setTargetSmoothed(std::clamp(*param_float[Mix], 0.f, 1.f));
}

void ExciterEffect::process(float* dataL, float* dataR) {
    update_parameters();
    std::copy_n(dataL, block_size, dry_left);
    std::copy_n(dataR, block_size, dry_right);
    for (int k = 0; k < block_size; ++k) {
        os_left[k] = dataL[k] * gain_ramp.ramp[k];
        os_right[k] = dataR[k] * gain_ramp.ramp[k];
    }
    // Interpolation halves the level; the decimation below has unit gain.
    upsampler->process_block_U2(os_left, os_right, os_left, os_right, 2 * block_size);

    for (int i = 0; i < 2 * block_size; ++i) {
        for (auto* c : {&highpass.a1, &highpass.a2, &highpass.b0, &highpass.b1, &highpass.b2}) c->glide();
        float yL, yR;
        highpass.process_sample_nosmooth(os_left[i], os_right[i], yL, yR);
        // The envelope is not rectified: a negative band drives it, and the saturated band, negative.
        const float levelL = detector.step(5.f * (std::exp(std::min(1.9305019f * yL, 80.18193f)) - 1.f));
        os_left[i] = std::tanh(yL) * levelL;
        const float levelR = detector.step(5.f * (std::exp(std::min(1.9305019f * yR, 80.18193f)) - 1.f));
        os_right[i] = std::tanh(yR) * levelR;
    }

    downsampler->process_block_D2(os_left, os_right, 2 * block_size);
    for (int k = 0; k < block_size; ++k) {
        dataL[k] = dry_left[k] + os_left[k] * mix_ramp.ramp[k];
        dataR[k] = dry_right[k] + os_right[k] * mix_ramp.ramp[k];
    }
}

}  // namespace kestdsp
