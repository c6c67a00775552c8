#include "ClassicOscillator.h"

#include <algorithm>
#include <cmath>

#include "BrevoPatch.h"
#include "StorageQueries.h"

namespace {
// 1 / 8.175798915 (note 0 in Hz) in single precision.
constexpr double kNoteZeroPeriod = 0.12231219559907913;
constexpr double kNoteZeroHz = 8.175798915;
}  // namespace

ClassicOscillator::ClassicOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : AbstractBlitOscillator(storage, slot, values), character(storage) {}

void ClassicOscillator::init_ctrltypes() {
    auto& p = slotStorage->param;
    p[co_shape].set_name("Shape");
    p[co_shape].set_type(ctl_percent_bipolar);
    p[co_width].set_name("Width 1");
    p[co_width].set_type(ctl_percent);
    p[co_width].default_value.f = 0.5f;
    p[co_width2].set_name("Width 2");
    p[co_width2].set_type(ctl_percent);
    p[co_width2].default_value.f = 0.5f;
    p[co_sub_mix].set_name("Sub Mix");
    p[co_sub_mix].set_type(ctl_percent);
    p[co_sync].set_name("Sync");
    p[co_sync].set_type(ctl_sync_pitch);
    p[co_unison_detune].set_name("Unison Detune");
    p[co_unison_detune].set_type(ctl_unison_detune);
    p[co_unison_voices].set_name("Unison Voices");
    p[co_unison_voices].set_type(ctl_unison_voices);
}

void ClassicOscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[co_shape].value.f = 0.f;
    p[co_width].value.f = 0.5f;
    p[co_width2].value.f = 0.5f;
    p[co_sub_mix].value.f = 0.f;
    p[co_sync].value.f = 0.f;
    p[co_unison_detune].value.f = 0.1f;
    p[co_unison_voices].value.i = 1;
}

void ClassicOscillator::setTargets() {
    l_sync.newValue(std::max(0.f, value(id_sync)));
    l_pw.newValue(std::clamp(value(id_pw), 0.001f, 0.999f));
    l_pw2.newValue(std::clamp(value(id_pw2), 0.001f, 0.999f));
    l_shape.newValue(std::clamp(value(id_shape), -1.f, 1.f));
    l_sub.newValue(std::clamp(value(id_sub), 0.f, 1.f));
}

float ClassicOscillator::leakCoefficient() const {
    const double f = kNoteZeroHz * engineStorage->note_to_pitch_centred(pitch + l_sync.value) *
                     engineStorage->sampleRateOversampledInv;
    return std::min(leak_ceiling, std::pow(0.995f, 4.f * static_cast<float>(std::min(1.0, f))));
}

float ClassicOscillator::detuneAmount() const {
    return slotStorage->param[co_unison_detune].get_extended(value(id_detune));
}

void ClassicOscillator::init(float pitch0, bool is_display, bool random_drift_start) {
    if (!canRender()) return renderSilence();
    const BrevoPatch* patch = Brevo::StorageQueries::patchOf(engineStorage);
    character.init(patch ? patch->characterValue() : 1);

    integrator_out = character_out = integrator_out_right = character_out_right = 0.f;
    read_pos = 0;
    dc_sum = 0.f;
    previous_cycles_per_sample = 0.f;
    auto& p = slotStorage->param;
    id_shape = p[co_shape].id;
    id_pw = p[co_width].id;
    id_pw2 = p[co_width2].id;
    id_sub = p[co_sub_mix].id;
    id_sync = p[co_sync].id;
    id_detune = p[co_unison_detune].id;
    for (auto* s : {&l_pw, &l_pw2, &l_shape, &l_sub, &l_sync}) s->setRate(0.05f, 0.95f);

    voice_count = is_display ? 1 : std::clamp(p[co_unison_voices].value.i, 1, max_unison);
    prepare_unison(voice_count);
    clearBuffers();
    pitch = boundedPitch(pitch0);

    setTargets();
    leak_ramp.setInstant(leakCoefficient());
    for (auto* s : {&l_pw, &l_pw2, &l_shape, &l_sub, &l_sync}) s->snap();

    const float a = detuneAmount();
    const bool fixedStart = is_display || slotStorage->retrigger.value.b;
    for (int v = 0; v < voice_count; ++v) {
        const float offset = (detune_start + v * detune_step) * a;
        phase_time[v] = fixedStart ? 0.f
                                   : engineStorage->random_unit() * 0.5f *
                                         engineStorage->note_to_pitch_inv_centred(offset);
        sync_time[v] = phase_time[v];
        level[v] = slope[v] = 0.f;
        voice_state[v] = 0;
        width1_latched[v] = std::clamp(l_pw.value, 0.001f, 0.999f);
        drift_sources[v].start(random_drift_start);
    }
    startFollowing();
}

template <bool FM>
void ClassicOscillator::convolute(int v, bool stereo) {
    const bool absolute = slotStorage->param[co_unison_detune].absolute;
    float detune = blockDrift * drift_sources[v].output;
    if (voice_count > 1) detune += (detune_start + v * detune_step) * detuneAmount();
    BrevoStorage& s = *engineStorage;
    const float sync = l_sync.value;

    float time = phase_time[v];
    if (sync > 0.f && sync_time[v] < phase_time[v]) {
        // A hard-sync restart comes first: one state cycle spans two master periods.
        const float ts = sync_time[v];
        const float master = absolute
                                 ? s.note_to_pitch_inv_ignoring_tuning(
                                       16.f * detune * s.note_to_pitch_inv_ignoring_tuning(pitch) / 0.9443f)
                                 : s.note_to_pitch_inv_centred(detune);
        sync_time[v] = std::max(0.f, ts + 2.f * master);
        voice_state[v] = 0;
        level[v] += slope[v] * (phase_time[v] - ts);
        phase_time[v] = ts;
        time = ts;
    }

    const float tau = FM ? time * samples_per_cycle * fm_rate_inverse : time * samples_per_cycle;
    const ImpulsePosition at = impulseAt(FM ? read_pos + fm_sample : read_pos, tau, !FM);

    const float S = std::min(sync, 156.f - pitch);
    const float r =
        absolute
            ? std::max(0.01f, s.note_to_pitch_inv_ignoring_tuning(
                                  16.f * detune * s.note_to_pitch_inv_ignoring_tuning(pitch) / 0.9443f + S))
            : s.note_to_pitch_inv_centred(detune + S);
    const float t = reciprocalRefined(r);

    const float u = l_sub.value;
    const float hs = l_shape.value;
    const int state = voice_state[v];
    if (state == 0) {
        width1_latched[v] = l_pw.value;
        width2_latched[v] = 2.f * l_pw2.value;
    }
    const float w1 = width1_latched[v];
    const float w2 = width2_latched[v];
    const float main = 1.f - u;
    float h;
    switch (state) {
        case 0: {
            const float L = u * 0.5f * (2.f - w2) + main * ((hs + 1.f) * 0.5f - hs * (1.f - w1));
            h = L - level[v];
            level[v] = L - main * w1 * w2 * (hs + 1.f);
            break;
        }
        case 1:
            h = -u + main * hs;
            level[v] += h - main * (1.f - w1) * (2.f - w2) * (hs + 1.f);
            break;
        case 2:
            h = 1.f - u;
            level[v] += h - main * (2.f - w2) * w1 * (hs + 1.f);
            break;
        default:
            h = u + main * hs;
            level[v] += h - main * (1.f - w1) * w2 * (hs + 1.f);
            break;
    }
    addImpulse(at, h * voice_gain, v, stereo);

    const float newSlope = (hs + 1.f) * t * main;
    dc_buffer[at.index + slope_latency] += newSlope - slope[v];
    slope[v] = newSlope;

    const int next = (state + 1) & 3;
    const float length = ((state & 1) ? (1.f - w1) * r : w1 * r) * (next >= 2 ? 2.f - w2 : w2);
    phase_time[v] = std::max(0.f, phase_time[v] + length);
    voice_state[v] = next;
}

void ClassicOscillator::process_block(float pitch0, float drift, bool stereo, bool FM, float FMdepth) {
    if (!canRender()) return renderSilence();
    const bool right = rightWorkedOut(stereo);
    pitch = boundedPitch(pitch0);
    blockDrift = drift;
    samples_per_cycle =
        static_cast<float>(std::max(1.0, engineStorage->note_to_pitch_inv(pitch) *
                                             engineStorage->sampleRateOversampled * kNoteZeroPeriod));
    cycles_per_sample = 1.f / samples_per_cycle;

    setTargets();
    leak_ramp.setTarget(leakCoefficient());
    for (auto* s : {&l_pw, &l_pw2, &l_shape, &l_sub, &l_sync}) s->process();

    const bool sync = l_sync.value > 0.f;
    if (FM && fmSource) {
        for (int v = 0; v < voice_count; ++v) drift_sources[v].next();
        for (int k = 0; k < block_size; ++k) {
            const float factor = fmFactor(FMdepth, fmSource[k]);
            const float step = cycles_per_sample * factor;
            fm_rate_inverse = reciprocalRefined(factor);
            fm_sample = k;
            for (int v = 0; v < voice_count; ++v) {
                while ((sync && sync_time[v] < step) || phase_time[v] < step) convolute<true>(v, right);
                phase_time[v] -= step;
                if (sync) sync_time[v] -= step;
            }
        }
    } else {
        const float B = block_size * cycles_per_sample;
        for (int v = 0; v < voice_count; ++v) {
            drift_sources[v].next();
            while ((sync && sync_time[v] < B) || phase_time[v] < B) convolute<false>(v, right);
            phase_time[v] -= B;
            if (sync) sync_time[v] -= B;
        }
    }

    const float g = voice_gain * cycles_per_sample;
    // A synced slave's first samples after a pitch change take the previous block's rate (see
    // previous_cycles_per_sample); every other block scales its whole slope sum by its own rate.
    const bool lagged =
        sync && previous_cycles_per_sample > 0.f && previous_cycles_per_sample != cycles_per_sample;
    const float gLagged = lagged ? voice_gain * previous_cycles_per_sample : g;
    previous_cycles_per_sample = cycles_per_sample;
    const float B0 = character.B0, B1 = character.B1, A1 = character.A1;
    for (int k = 0; k < block_size; ++k) {
        dc_sum += dc_buffer[read_pos + k];
        const float c = leak_ramp.ramp[k];
        const float dc = dc_sum * (k < slope_latency ? gLagged : g);
        const float x = integrator_out * c + impulse_buffer[read_pos + k] - dc;
        const float y = B0 * x + B1 * integrator_out + A1 * character_out;
        integrator_out = x;
        character_out = y;
        outputLeft[k] = y;
        if (right) {
            const float xr = integrator_out_right * c + impulse_buffer_right[read_pos + k] - dc;
            const float yr = B0 * xr + B1 * integrator_out_right + A1 * character_out_right;
            integrator_out_right = xr;
            character_out_right = yr;
            outputRight[k] = yr;
        }
    }
    if (stereo && !right) std::copy(std::begin(outputLeft), std::end(outputLeft), std::begin(outputRight));
    finishBlock(true, right, true);
}
