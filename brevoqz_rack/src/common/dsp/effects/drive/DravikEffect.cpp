#include "DravikEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"

namespace kestdsp {

namespace {
// NaN reads as 0.
float clamp01(float x) {
    return x > 0.f ? std::min(x, 1.f) : 0.f;
}
// A phase's remainder in [0, 1); one that is not finite (an infinite tempo) starts again from 0
// rather than staying NaN, which would index outside the sine table.
float wrapPhase(float x) {
    return std::isfinite(x) ? x - std::floor(x) : 0.f;
}
float fractionOf(float x) {
    return x - std::floor(x);
}
}  // namespace

DravikModulator::DravikModulator() {
    for (int i = 0; i < table_size; ++i)
        table[i] = static_cast<float>(std::sin(2 * 3.141592653589793 * i / table_size));
}

float DravikModulator::draw() {
    // Formed in double, so the largest draw stays below 0 (in float it would round up to 0).
    return static_cast<float>(static_cast<double>(std::rand()) / 2147483648.0 - 1.0);
}

void DravikModulator::take(float v, float d) {
    value.newValue(v);
    depth.newValue(d);
}

namespace {
using slot_spec::active;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S dravikSlots[] = {val(0, "Drive", 27, 1, 0.f),       val(1, "Squash", 1, 1, 0.5f, true),
                             val(2, "Stab", 1, 1, 0.5f, true),  val(3, "Asymmetry", 1, 1, 1.f, true),
                             val(4, "Bias", 1, 1, 0.f),         val(5, "Frequency", 38, 3, 70.f, true),
                             val(6, "Separation", 45, 3, 0.5f), val(7, "Waveform", 107, 5, 0.f),
                             active(8, "Rate", 64, 5, -2.f),    val(9, "Depth", 1, 5, 0.f),
                             val(10, "Width", 27, 7, 0.f),      val(11, "Gain", 27, 7, 0.f)};
}  // namespace

DravikEffect::DravikEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(dravikSlots)) {
    for (auto* set : {&upsamplers, &downsamplers})
        for (auto& f : *set) f = std::make_unique<HalfRate>(3, false);
    DravikEffect::takeSampleRate();
}

void DravikEffect::takeSampleRate() {
    modulator.sample_rate = storage->sampleRate;
    modulator.sample_rate_inv = storage->sampleRateInv;
}

void DravikEffect::prepareBuffers() {
    const ProcessSpec setup{4.0 * storage->sampleRateDouble, block_size, 1};
    for (Comb* c : {&comb_left, &comb_right}) c->prepare(setup);
}

void DravikEffect::init() {
    for (Smoother* s : {&input_weight, &drive_weight, &state_weight, &asymmetry_weight, &gate_bias,
                        &delay_left, &delay_right})
        s->reset(smoothing_steps);
    for (auto* set : {&upsamplers, &downsamplers})
        for (auto& f : *set) f->reset();
    std::fill(std::begin(os_left), std::end(os_left), 0.f);
    std::fill(std::begin(os_right), std::end(os_right), 0.f);
    const ProcessSpec setup{4.0 * storage->sampleRateDouble, block_size, 1};
    for (Comb* c : {&comb_left, &comb_right}) {
        c->prepare(setup);
        c->setDelay(0.f);
    }
    state_left = state_right = 0.f;

    // A gentle high-pass at about 5.6 Hz, taking effect at once.
    dc_blocker.reset();
    dc_blocker.coeff_HP(35.0 / storage->sampleRate, kDcBlockerQ, vlk::filters::Biquad::Normalise::Division);

    width_ramp.instantize();
    gain_ramp.setInstant(1.f);
    output_ramp.setInstant(0.f);
}

const char* DravikEffect::group_label(int id) {
    static const char* const labels[] = {"Distortion", "Comb", "Modulation", "Output"};
    return id >= 0 && id < 4 ? labels[id] : nullptr;
}

int DravikEffect::group_label_ypos(int id) {
    static constexpr int rows[] = {1, 13, 19, 27};
    return id >= 0 && id < 4 ? rows[id] : 0;
}

void DravikEffect::update_parameters() {
    // Drive acts in decibels from 0 to 1 only, in the cell and in the loudness term alike: above 1 dB
    // it acts as 1 dB, below 0 as 0.
    const float drive = clamp01(*param_float[Drive]);
    const float bias = clamp01(*param_float[Bias]);
    input_weight.setTargetValue(20.f * clamp01(*param_float[Squash]));
    drive_weight.setTargetValue(storage->db_to_linear(drive));
    state_weight.setTargetValue(5.f * clamp01(*param_float[Stab]));
    asymmetry_weight.setTargetValue(0.9f * clamp01(*param_float[Asymmetry]));
    gate_bias.setTargetValue(6.f * bias - 1.f);

    const float sr = storage->sampleRate;
    const float frequency = *param_float[Frequency];
    const float omegaLeft = 2764.601535159018f * storage->note_to_pitch_ignoring_tuning(frequency);
    const float omegaRight =
        2764.601535159018f * storage->note_to_pitch_ignoring_tuning(frequency + *param_float[Separation]);
    delay_left.setTargetValue((1.f / omegaLeft) * 0.5f * sr * 4.f);
    delay_right.setTargetValue((1.f / omegaRight) * 0.5f * sr * 4.f);

    update_modulator();

    gain_ramp.setTargetSmoothed((0.9f + 6.f * std::pow(bias, 7.5f)) * (1.f + std::exp(-0.11898f * drive)));
    width_ramp.setTargetSmoothed(storage->db_to_linear(*param_float[Width]));
    output_ramp.setTargetSmoothed(storage->db_to_linear(*param_float[Gain]));
}

void DravikEffect::update_modulator() {
    DravikModulator& m = modulator;
    const Parameter& rp = fx_storage->p[Rate];
    const float rateValue = *param_float[Rate];
    const float rate = std::clamp(rateValue, -8.f, 10.f);
    float increment = storage->envelope_rate_linear(-rate);
    if (rp.temposync) increment *= storage->tempoSyncRatio;
    const float depth = std::clamp(*param_float[Depth], 0.f, 2.f);
    const int shape = *param_int[Waveform];

    float smoothing;  // how far a smoothed random value moves towards its next draw
    if (rp.deactivated) {
        const float position = std::fmod(
            std::fabs(clamp01((rateValue - rp.min_value.f) / (rp.max_value.f - rp.min_value.f))), 1.f);
        m.phase = position;
        smoothing = 0.98f * m.phase;
        if (shape == 3 || shape == 4) {
            const float steps = 16.f * position;
            const int step = static_cast<int>(steps);
            if (step != m.held_step) {
                m.held_step = step;
                m.held_random = DravikModulator::draw();
            }
            smoothing = 0.98f * fractionOf(steps);
        }
    } else {
        m.phase = wrapPhase(std::fmod(m.phase + std::max(increment, 0.f), 1.f));
        if (m.phase - increment <= 0.f) m.held_random = DravikModulator::draw();
        smoothing = increment > 0.f ? increment : 0.98f * m.phase;
    }

    const float phi = m.phase;
    const float r = m.held_random;
    float v = 0.f;
    switch (shape) {
        case 0: {
            const float x = DravikModulator::table_size * phi;
            const int k = static_cast<int>(x);
            const float f = x - static_cast<float>(k);
            constexpr int mask = DravikModulator::table_size - 1;
            v = m.table[k & mask] * (1.f - f) + m.table[(k + 1) & mask] * f;
            break;
        }
        case 1:
            v = 2.f * std::fabs(2.f * phi - 1.f) - 1.f;
            break;
        case 2:
            v = phi < 0.98f ? 2.f * phi / 0.98f - 1.f : 2.f * (1.f - (phi - 0.98f) / 0.01999998f) - 1.f;
            break;
        case 3:
            v = smoothing >= 0.98f
                    ? r
                    : std::clamp(m.value.target + (r - m.value.target) * 2.f * smoothing, -1.f, 1.f);
            break;
        case 4:
            v = r;
            break;
        case 5:
            if (phi < 0.49f)
                v = 1.f;
            else if (phi <= 0.51f)
                v = 50.f - 100.f * phi;
            else if (phi > 0.98f)
                v = 100.f * phi - 99.f;
            else
                v = -1.f;
            break;
        default:
            break;
    }
    m.take(v, depth);
}

// Inlined into process: it runs twice every oversampled sample.
[[gnu::always_inline]] inline float DravikEffect::cell(float x, float h) {
    const float wz = input_weight.getNextValue();
    const float uz = state_weight.getNextValue();
    const float bz = gate_bias.getNextValue();
    const float g = 1.f / (1.f + std::exp(-(x * wz + uz * h + bz)));
    const float wh = drive_weight.getNextValue();
    const float uh = asymmetry_weight.getNextValue();
    return g * h + (1.f - g) * std::tanh(x * wh + g * uh * h);
}

void DravikEffect::process(float* dataL, float* dataR) {
    update_parameters();

    // Two interpolation stages, each halving the level: the cells see a quarter of the input.
    std::copy_n(dataL, block_size, os_left);
    std::copy_n(dataR, block_size, os_right);
    upsamplers[0]->process_block_U2(os_left, os_right, os_left, os_right, 2 * block_size);
    upsamplers[1]->process_block_U2(os_left, os_right, os_left, os_right, 4 * block_size);

    const float m = modulator.factor();
    for (int i = 0; i < 4 * block_size; ++i) {
        os_left[i] = cell(os_left[i], state_left);
        os_right[i] = cell(os_right[i], state_right);
        comb_left.setDelay(m * delay_left.getNextValue());
        comb_right.setDelay(m * delay_right.getNextValue());
        comb_left.pushSample(0, os_left[i]);
        comb_right.pushSample(0, os_right[i]);
        state_left = comb_left.popSample(0);
        state_right = comb_right.popSample(0);
    }

    downsamplers[1]->process_block_D2(os_left, os_right, 4 * block_size);
    downsamplers[0]->process_block_D2(os_left, os_right, 2 * block_size);
    std::copy_n(os_left, block_size, dataL);
    std::copy_n(os_right, block_size, dataR);

    dc_blocker.process_block(dataL, dataR);
    for (int k = 0; k < block_size; ++k) {
        const float l = dataL[k] * gain_ramp.ramp[k], r = dataR[k] * gain_ramp.ramp[k];
        const float mid = (l + r) * 0.5f, side = (l - r) * 0.5f * width_ramp.ramp[k];
        dataL[k] = (mid + side) * output_ramp.ramp[k];
        dataR[k] = (mid - side) * output_ramp.ramp[k];
    }
    modulator.advance();
}

}  // namespace kestdsp
