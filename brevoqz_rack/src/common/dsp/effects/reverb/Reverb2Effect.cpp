#include "Reverb2Effect.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "basic_blocks/dsp/Clamp.h"
#include "dsp/effects/NativeEffectMath.h"

namespace {
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S reverb2Slots[] = {val(0, "Pre-Delay", 61, 1, -4.f),   val(1, "Room Size", 5, 3, 0.f),
                              val(2, "Decay Time", 60, 3, 0.75f), val(3, "Diffusion", 1, 3, 1.f),
                              val(4, "Buildup", 1, 3, 1.f),       val(5, "Modulation", 1, 3, 0.5f),
                              val(6, "LF Damping", 1, 5, 0.2f),   val(7, "HF Damping", 1, 5, 0.2f),
                              val(8, "Width", 27, 7, 0.f),        val(9, "Mix", 1, 7, 0.33f)};
}  // namespace

Reverb2Effect::Reverb2Effect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(reverb2Slots)) {}

namespace {
// Delay times in ms at scale 1, per loop block.
constexpr float inputAllpassMs[4] = {4.76f, 6.81f, 10.13f, 16.72f};
constexpr float firstAllpassMs[4] = {38.2f, 44.f, 48.3f, 38.9f};
constexpr float secondAllpassMs[4] = {53.4f, 41.f, 60.5f, 42.2f};
constexpr float delayMs[4] = {178.8f, 126.5f, 106.1f, 139.4f};
constexpr float leftTapMs[4] = {80.3f, 59.3f, 97.7f, 122.6f};
constexpr float rightTapMs[4] = {35.5f, 101.6f, 73.9f, 80.3f};
constexpr float tapGains[4] = {0.375f, 0.3f, 0.25f, 0.2f};
constexpr int predelayLimit = Reverb2Effect::predelay_size - 1;
}  // namespace

void Reverb2Effect::init() {
    std::copy(std::begin(tapGains), std::end(tapGains), tap_gain_left);
    std::copy(std::begin(tapGains), std::end(tapGains), tap_gain_right);
    calc_size(1.f);
}

void Reverb2Effect::restartAfterNonFinite() {
    init();
    clear_signal();
}

void Reverb2Effect::clear_signal() {
    for (Allpass& a : input_allpasses) std::fill(std::begin(a.ring), std::end(a.ring), 0.f);
    for (Allpass& a : block_allpasses) std::fill(std::begin(a.ring), std::end(a.ring), 0.f);
    for (DelayLine& line : block_delays) std::fill(std::begin(line.ring), std::end(line.ring), 0.f);
    std::fill(std::begin(predelay_buffer), std::end(predelay_buffer), 0.f);
    std::fill(std::begin(damping_state), std::end(damping_state), 0.f);
    loop_feedback = 0.f;
}

const char* Reverb2Effect::group_label(int id) {
    static const char* const labels[] = {"Pre-Delay", "Reverb", "EQ", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int Reverb2Effect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 5, 17, 23};
    return id >= 0 && id < 4 ? rows[id] : 0;
}

void Reverb2Effect::calc_size(float scale) {
    using brevo::nativefx::truncClamped;
    using brevo::nativefx::truncToInt;
    const float sr = storage->sampleRate;
    auto samples = [&](float ms) { return sr * ms * 0.001f * scale; };
    auto length = [&](float ms) { return truncClamped(samples(ms), 0, ring_mask); };
    for (int k = 0; k < 4; ++k) {
        input_allpasses[k].length = length(inputAllpassMs[k]);
        block_allpasses[2 * k].length = length(firstAllpassMs[k]);
        block_allpasses[2 * k + 1].length = length(secondAllpassMs[k]);
        block_delays[k].length = length(delayMs[k]);
        tap_time_left[k] = truncToInt(samples(leftTapMs[k]));
        tap_time_right[k] = truncToInt(samples(rightTapMs[k]));
    }
}

float Reverb2Effect::predelay_seconds() const {
    float p = std::pow(2.f, value(PreDelay));
    if (fx_storage->p[PreDelay].temposync) p *= storage->tempoSyncRatioInv;
    return p;
}

float Reverb2Effect::allpassCoefficient(Param p) const {
    constexpr float kLargestBelowOne = 0.99999994f;
    return vlk::basic_blocks::dsp::clampNanTo(0.7f * value(p), -kLargestBelowOne, kLargestBelowOne, 0.f);
}

void Reverb2Effect::process(float* dataL, float* dataR) {
    using brevo::nativefx::truncClamped;
    using brevo::nativefx::truncToInt;
    const float sr = storage->sampleRate;
    const float roomScale = std::pow(2.f, value(RoomSize));
    calc_size(roomScale);

    const float T = value(DecayTime);
    const float decaySeconds = std::pow(2.f, T);
    if (!ringout_known || std::fabs(T - last_decay_time) > 0.001f) {
        const float seconds = 2.f * std::max(1.f, decaySeconds) + 2.f * std::max(0.1f, predelay_seconds());
        ringout_blocks = std::max(0, truncToInt(seconds * sr * 0.125f));
        ringout_known = true;
    }
    last_decay_time = T;

    // One pass through the four lines (550.8 ms at scale 1) loses 60 dB in the decay time.
    const float loopSeconds = static_cast<float>(static_cast<double>(roomScale) * 0.5508);
    loop_gain_glide.newValue(std::pow(0.001f, loopSeconds / (4.f * decaySeconds)));
    diffusion_glide.newValue(allpassCoefficient(Diffusion));
    buildup_glide.newValue(allpassCoefficient(Buildup));
    hf_damping_glide.newValue(static_cast<float>(0.8 * static_cast<double>(value(HFDamping))));
    lf_damping_glide.newValue(static_cast<float>(0.2 * static_cast<double>(value(LFDamping))));
    modulation_glide.newValue(value(Modulation) * sr * 0.001f * 5.f);

    width_ramp.setTargetSmoothed(storage->db_to_linear(value(Width)));
    mix_ramp.setTargetSmoothed(value(Mix));

    // A quarter turn a second, renormalised once a block.
    lfo.setRate(static_cast<float>(1.5707963267948966 * storage->sampleRateDoubleInv));
    lfo.renormaliseByDivision();

    const int32_t D = truncClamped(predelay_seconds() * sr, 1, predelayLimit);

    float wetL[block_size], wetR[block_size];
    for (int j = 0; j < block_size; ++j) {
        const float x = 0.5f * (dataL[j] + dataR[j]);
        if (++predelay_position >= predelay_size) predelay_position = 0;
        int32_t at = predelay_position - D;
        if (at < 0) at += predelay_size;
        float y = predelay_buffer[at];
        predelay_buffer[predelay_position] = x;

        const float cd = diffusion_glide.value;
        for (auto& ap : input_allpasses) y = ap.step(y, cd);

        const float h = std::clamp(hf_damping_glide.value, 0.01f, 0.99f);
        const float l = std::clamp(lf_damping_glide.value, 0.01f, 0.99f);
        const float o[4] = {lfo.r, lfo.i, -lfo.r, -lfo.i};
        const float cb = buildup_glide.value;
        const float depth = modulation_glide.value;
        const float loopGain = loop_gain_glide.value;
        float A = 0.f, B = 0.f, f = loop_feedback;
        for (int k = 0; k < 4; ++k) {
            float u = y + f;
            u = block_allpasses[2 * k].step(u, cb);
            u = block_allpasses[2 * k + 1].step(u, cb);
            float& lp = damping_state[k];
            float& lf = damping_state[4 + k];
            lp = (1.f - h) * u + h * lp;
            lf = l * lp + (1.f - l) * lf;
            const float v = lp - lf;

            DelayLine& line = block_delays[k];
            const int32_t p = (line.position + 1) & ring_mask;
            line.position = p;
            const int32_t q = truncToInt(depth * o[k] * 256.f);
            const int32_t i = q >> 8;
            const int32_t phi = q & 255;
            const uint32_t i0 =
                (static_cast<uint32_t>(p) - static_cast<uint32_t>(line.length) + static_cast<uint32_t>(i)) &
                ring_mask;
            const uint32_t i1 = (i0 + 1) & ring_mask;
            const float r =
                (line.ring[i0] * static_cast<float>(256 - phi) + line.ring[i1] * static_cast<float>(phi)) *
                (1.f / 256.f);
            A += tap_gain_left[k] *
                 line.ring[(static_cast<uint32_t>(p) - static_cast<uint32_t>(tap_time_left[k])) & ring_mask];
            B += tap_gain_right[k] *
                 line.ring[(static_cast<uint32_t>(p) - static_cast<uint32_t>(tap_time_right[k])) & ring_mask];
            line.ring[p] = v;
            f = loopGain * r;
        }
        loop_feedback = f;
        lfo.process();
        for (ValueRamp* g : {&loop_gain_glide, &diffusion_glide, &buildup_glide, &hf_damping_glide,
                             &lf_damping_glide, &modulation_glide})
            g->advance();

        const float mid = 0.5f * (A + B);
        const float side = 0.5f * (A - B) * width_ramp.ramp[j];
        wetL[j] = mid + side;
        wetR[j] = mid - side;
    }
    mix_ramp.crossfadeStereo(dataL, dataR, wetL, wetR);
}
