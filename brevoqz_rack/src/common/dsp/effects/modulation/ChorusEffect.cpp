#include "ChorusEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PatchStorageTypes.h"

namespace {
constexpr double twoPi440 = 2764.601535159018;
constexpr const char* groupLabels[] = {"Modulation", "Delay", "EQ", "Output"};
constexpr int groupRows[] = {1, 7, 13, 19};
}  // namespace

namespace {
using slot_spec::active;
using slot_spec::S;
using slot_spec::val;

// The slots the effect sets up: name, control type, row and what it stores.
constexpr S chorusSlots[] = {val(0, "Time", ctl_chorus_time, 7, -6.f),
                             val(1, "Rate", ctl_lfo_rate, -1, -2.f),
                             val(2, "Depth", ctl_percent, -1, 0.3f),
                             val(3, "Feedback", ctl_percent, 3, 0.5f),
                             active(4, "Low Cut", ctl_freq_audible_deactivatable_low, 5, -36.f),
                             active(5, "High Cut", ctl_freq_audible_deactivatable_high, 5, 36.f),
                             val(6, "Mix", ctl_percent, 9, 1.f),
                             val(7, "Width", ctl_decibel_narrow, 5, 0.f)};
}  // namespace

template <int v>
ChorusEffect<v>::ChorusEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : SlotTableEffect(storage, fxdata, values, slot_spec::layoutOf(chorusSlots)),
      high_cut_filter(storage),
      low_cut_filter(storage) {
    for (auto& lag : delay_time) lag.setRate(0.004f, 0.996f);
}

template <int v>
float ChorusEffect<v>::value(int i, bool fromSlot) const {
    return fromSlot ? fx_storage->p[i].value.f : *param_float[i];
}

template <int v>
void ChorusEffect<v>::init() {
    std::memset(delay_buffer, 0, sizeof delay_buffer);
    write_pos = 0;
    for (auto& lag : delay_time) lag.setRate(0.001f, 0.999f);
    for (int i = 0; i < v; ++i) {
        lfo_phase[i] = static_cast<double>(i) / (v - 1);
        const float x = static_cast<float>(i) / (v - 1);
        for (int lane = 0; lane < 4; ++lane) {
            voice_pan_left[i][lane] = 0.5f * std::sqrt(1.f - x);
            voice_pan_right[i][lane] = 0.5f * std::sqrt(x);
        }
    }
    setvars(true);
}

template <int v>
void ChorusEffect<v>::setvars(bool init) {
    const float feedback = std::max(value(Feedback, init), 0.f);
    const float gains[3] = {0.5f * feedback * feedback * feedback, value(Mix, init),
                            storage->db_to_linear(value(Width, init))};
    vlk::effects::core::BlockRamp* ramps[3] = {&feedback_ramp, &mix_ramp, &width_ramp};
    for (int k = 0; k < 3; ++k) {
        if (init)
            ramps[k]->setTarget(gains[k]);
        else
            ramps[k]->setTargetSmoothed(gains[k]);
    }

    if (!init) {
        float inc = storage->envelope_rate_linear(-*param_float[Rate]);
        if (fx_storage->p[Rate].temposync) inc *= storage->tempoSyncRatio;
        float tm = storage->note_to_pitch_ignoring_tuning(12.f * *param_float[Time]);
        if (fx_storage->p[Time].temposync) tm *= storage->tempoSyncRatioInv;
        const double depth = *param_float[Depth];
        for (int i = 0; i < v; ++i) {
            lfo_phase[i] += inc;
            if (lfo_phase[i] > 1.0) lfo_phase[i] = std::fmod(lfo_phase[i], 1.0);
            const double tri = 2.0 * std::fabs(2.0 * lfo_phase[i] - 1.0) - 1.0;
            delay_time[i].newValue(static_cast<float>((1.0 + depth * tri) * tm * storage->sampleRate));
        }
    }

    const double inv = storage->sampleRateDoubleInv;
    high_cut_filter.coeff_LP_decramped(
        twoPi440 * storage->note_to_pitch_ignoring_tuning(value(HighCut, init)) * inv, 0.707);
    low_cut_filter.coeff_HP(twoPi440 * storage->note_to_pitch_ignoring_tuning(value(LowCut, init)) * inv,
                            0.707);
}

template <int v>
void ChorusEffect<v>::process(float* dataL, float* dataR) {
    setvars(false);

    const float* sinc = storage->sincTable12Wide;
    alignas(16) float wetL[block_size]{}, wetR[block_size]{};
    for (int k = 0; k < block_size; ++k) {
        for (int i = 0; i < v; ++i) {
            delay_time[i].process();
            const float d = delay_time[i].value;
            int D;
            if (!(d >= minDelay))
                D = minDelay;
            else if (d >= maxDelay)
                D = maxDelay;
            else
                D = static_cast<int>(d);
            const int row = std::clamp(static_cast<int>(256.f * (static_cast<float>(D + 1) - d)), 0, 255);
            const int start = (write_pos + k - D - taps) & lineMask;
            const float* kernel = sinc + row * taps;
            const float* line = delay_buffer + start;
            float out = 0.f;
            for (int j = 0; j < taps; ++j) out += kernel[j] * line[j];
            wetL[k] += voice_pan_left[i][0] * out;
            wetR[k] += voice_pan_right[i][0] * out;
        }
    }

    if (!fx_storage->p[HighCut].deactivated) high_cut_filter.process_block(wetL, wetR);
    if (!fx_storage->p[LowCut].deactivated) low_cut_filter.process_block(wetL, wetR);

    for (int k = 0; k < block_size; ++k) {
        const float fb =
            std::clamp(feedback_ramp.ramp[k] * (wetL[k] + wetR[k]), -1.f, 1.f) + dataL[k] + dataR[k];
        const int at = (write_pos + k) & lineMask;
        delay_buffer[at] = fb;
        if (at < taps) delay_buffer[at + lineLength] = fb;
    }

    for (int k = 0; k < block_size; ++k) {
        const float side = 0.5f * (wetL[k] - wetR[k]) * width_ramp.ramp[k];
        const float mid = 0.5f * (wetL[k] + wetR[k]);
        const float m = mix_ramp.ramp[k];
        dataL[k] = (1.f - m) * dataL[k] + m * (mid + side);
        dataR[k] = (1.f - m) * dataR[k] + m * (mid - side);
    }
    write_pos = (write_pos + block_size) & lineMask;
}

template <int v>
void ChorusEffect<v>::handleStreamingMismatches(int streamingRevision, int /*currentRevision*/) {
    if (streamingRevision <= 15) {
        fx_storage->p[LowCut].deactivated = false;
        fx_storage->p[HighCut].deactivated = false;
    }
}

template <int v>
const char* ChorusEffect<v>::group_label(int id) {
    return id >= 0 && id < 4 ? groupLabels[id] : nullptr;
}

template <int v>
int ChorusEffect<v>::group_label_ypos(int id) {
    return id >= 0 && id < 4 ? groupRows[id] : 0;
}

template class ChorusEffect<4>;
