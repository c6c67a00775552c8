#include "SampleAndHoldOscillator.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kNoteZeroHz = 8.175798915;
// The display oscillator's noise repeats from one plot to the next.
constexpr uint32_t kDisplaySeed = 2;
}  // namespace

SampleAndHoldOscillator::SampleAndHoldOscillator(BrevoStorage* storage, OscillatorStorage* slot,
                                                 pdata* values)
    : AbstractBlitOscillator(storage, slot, values), cut(storage) {}

void SampleAndHoldOscillator::init_ctrltypes() {
    auto& p = slotStorage->param;
    p[shn_correlation].set_name("Correlation");
    p[shn_correlation].set_type(ctl_percent_bipolar);
    p[shn_width].set_name("Width");
    p[shn_width].set_type(ctl_percent);
    p[shn_width].default_value.f = 0.5f;
    p[shn_lowcut].set_name("Low Cut");
    p[shn_lowcut].set_type(ctl_freq_audible_deactivatable_low);
    p[shn_highcut].set_name("High Cut");
    p[shn_highcut].set_type(ctl_freq_audible_deactivatable_high);
    p[shn_sync].set_name("Sync");
    p[shn_sync].set_type(ctl_sync_pitch);
    p[shn_unison_detune].set_name("Unison Detune");
    p[shn_unison_detune].set_type(ctl_unison_detune);
    p[shn_unison_voices].set_name("Unison Voices");
    p[shn_unison_voices].set_type(ctl_unison_voices);
}

void SampleAndHoldOscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[shn_correlation].value.f = 0.f;
    p[shn_width].value.f = 0.5f;
    p[shn_lowcut].value.f = p[shn_lowcut].min_value.f;
    p[shn_lowcut].deactivated = true;
    p[shn_highcut].value.f = p[shn_highcut].max_value.f;
    p[shn_highcut].deactivated = true;
    p[shn_sync].value.f = 0.f;
    p[shn_unison_detune].value.f = 0.1f;
    p[shn_unison_voices].value.i = 1;
}

void SampleAndHoldOscillator::handleStreamingMismatches(int streamingRevision, int) {
    if (streamingRevision > 12) return;
    auto& p = slotStorage->param;
    p[shn_lowcut].value.f = p[shn_lowcut].min_value.f;
    p[shn_lowcut].deactivated = true;
    p[shn_highcut].value.f = p[shn_highcut].max_value.f;
    p[shn_highcut].deactivated = true;
}

void SampleAndHoldOscillator::setTargets() {
    l_sync.newValue(std::max(0.f, value(id_sync)));
    l_pw.newValue(std::clamp(value(id_pw), 0.001f, 0.999f));
    l_correlation.newValue(value(id_correlation));
}

float SampleAndHoldOscillator::leakCoefficient() const {
    const double f = kNoteZeroHz *
                     engineStorage->note_to_pitch_centred(pitch + static_cast<float>(l_sync.value)) *
                     engineStorage->sampleRateOversampledInv;
    return std::min(leak_ceiling, std::pow(0.995f, 4.f * static_cast<float>(std::min(1.0, f))));
}

void SampleAndHoldOscillator::init(float pitch0, bool is_display, bool random_drift_start) {
    if (!canRender()) return renderSilence();
    auto& p = slotStorage->param;
    read_pos = 0;
    integrator_out = integrator_out_right = 0.f;
    id_correlation = p[shn_correlation].id;
    id_pw = p[shn_width].id;
    id_lowcut = p[shn_lowcut].id;
    id_highcut = p[shn_highcut].id;
    id_sync = p[shn_sync].id;
    id_detune = p[shn_unison_detune].id;
    for (auto* s : {&l_pw, &l_correlation, &l_sync}) s->setRate(0.05f, 0.95f);

    if (is_display) {
        voice_count = 1;
        noise_source.seed(kDisplaySeed);
    } else {
        voice_count = std::clamp(p[shn_unison_voices].value.i, 1, max_unison);
        noise_source.seed(engineStorage->random_state());
    }
    prepare_unison(voice_count);
    clearBuffers();
    pitch = boundedPitch(pitch0);

    setTargets();
    leak_ramp.setInstant(leakCoefficient());
    for (auto* s : {&l_pw, &l_correlation, &l_sync}) s->snap();

    const float a = p[shn_unison_detune].get_extended(value(id_detune));
    const bool fixedStart = is_display || slotStorage->retrigger.value.b;
    for (int v = 0; v < voice_count; ++v) {
        const float offset = (detune_start + v * detune_step) * a;
        phase_time[v] =
            fixedStart ? 0.f
                       : 0.5f * engineStorage->random_unit() * engineStorage->note_to_pitch_centred(offset);
        sync_time[v] = phase_time[v];
        last_value[v] = 0.f;
        width_latched[v] = std::clamp(static_cast<float>(l_pw.value), 0.001f, 0.999f);
        voice_state[v] = 0;
        drift_sources[v].start(random_drift_start);
    }
    cut.start(p[shn_lowcut], p[shn_highcut]);
}

template <bool FM>
void SampleAndHoldOscillator::convolute(int v, bool stereo) {
    BrevoStorage& s = *engineStorage;
    const bool absolute = slotStorage->param[shn_unison_detune].absolute;
    float detune = blockDrift * drift_sources[v].output;
    if (voice_count > 1)
        detune += (detune_start + v * detune_step) *
                  slotStorage->param[shn_unison_detune].get_extended(value(id_detune));

    float time = phase_time[v];
    float sigma = 1.f;
    if (phase_time[v] > sync_time[v]) {
        // Hard-sync restart: the pattern begins again every two master periods.
        const float ts = sync_time[v];
        time = ts;
        phase_time[v] = ts;
        sigma = voice_state[v] == 1 ? -1.f : 1.f;
        voice_state[v] = 0;
        const float master = absolute
                                 ? s.note_to_pitch_inv_ignoring_tuning(
                                       16.f * detune * s.note_to_pitch_inv_ignoring_tuning(pitch) / 0.9443f)
                                 : s.note_to_pitch_inv_centred(detune);
        sync_time[v] = std::max(0.f, ts + 2.f * master);
    }
    const float tau = FM ? time * samples_per_cycle * fm_rate_inverse : time * samples_per_cycle;
    const ImpulsePosition at = impulseAt(FM ? read_pos + fm_sample : read_pos, tau, !FM);

    const float S = static_cast<float>(l_sync.value);
    const float r =
        absolute
            ? std::max(0.1f, s.note_to_pitch_inv_ignoring_tuning(
                                 16.f * detune * s.note_to_pitch_inv_ignoring_tuning(pitch) / 0.9443f + S))
            : s.note_to_pitch_inv_centred(detune + S);

    const float kappa = 0.8f * static_cast<float>(l_correlation.value) * sigma;
    const float u = noise_source();
    const float spread = 1.f - std::fabs(kappa);
    const float level =
        std::clamp((spread * u - kappa * last_value[v]) * reciprocalRefined(spread), -0.5f, 0.5f);

    if (voice_state[v] == 0) width_latched[v] = static_cast<float>(l_pw.value);
    addImpulse(at, (level - last_value[v]) * voice_gain, v, stereo);
    last_value[v] = level;

    const float w = width_latched[v];
    const float length = voice_state[v] == 0 ? w * r : (1.f - w) * r;
    phase_time[v] = std::max(0.f, phase_time[v] + length);
    voice_state[v] = (voice_state[v] + 1) & 1;
}

void SampleAndHoldOscillator::process_block(float pitch0, float drift, bool stereo, bool FM, float FMdepth) {
    if (!canRender()) return renderSilence();
    pitch = boundedPitch(pitch0);
    samples_per_cycle = static_cast<float>(std::max(
        1.0, engineStorage->note_to_pitch_inv(pitch) * engineStorage->sampleRateOversampled / kNoteZeroHz));
    cycles_per_sample = 1.f / samples_per_cycle;
    blockDrift = drift;

    setTargets();
    leak_ramp.setTarget(leakCoefficient());
    for (auto* s : {&l_pw, &l_correlation, &l_sync}) s->process();

    // The sync clock is tested whatever Sync is, but moved back with the block only while Sync is
    // above 0: at Sync 0 it soon lies beyond every block and restarts stop.
    const bool syncOn = l_sync.value > 0.0;
    if (FM && fmSource) {
        for (int v = 0; v < voice_count; ++v) drift_sources[v].next();
        for (int k = 0; k < block_size; ++k) {
            const float factor = fmFactor(FMdepth, fmSource[k]);
            const float inc = cycles_per_sample * factor;
            fm_rate_inverse = reciprocalRefined(factor);
            fm_sample = k;
            for (int v = 0; v < voice_count; ++v) {
                while (sync_time[v] < inc || phase_time[v] < inc) convolute<true>(v, stereo);
                phase_time[v] -= inc;
                if (syncOn) sync_time[v] -= inc;
            }
        }
    } else {
        const float B = block_size * cycles_per_sample;
        for (int v = 0; v < voice_count; ++v) {
            drift_sources[v].next();
            while (sync_time[v] < B || phase_time[v] < B) convolute<false>(v, stereo);
            phase_time[v] -= B;
            if (syncOn) sync_time[v] -= B;
        }
    }

    for (int k = 0; k < block_size; ++k) {
        const float c = leak_ramp.ramp[k];
        integrator_out = integrator_out * c + impulse_buffer[read_pos + k];
        outputLeft[k] = integrator_out;
        if (stereo) {
            integrator_out_right = integrator_out_right * c + impulse_buffer_right[read_pos + k];
            outputRight[k] = integrator_out_right;
        }
    }
    finishBlock(true, stereo, true);
    applyFilter();
}

void SampleAndHoldOscillator::applyFilter() {
    auto& p = slotStorage->param;
    cut.apply(p[shn_lowcut], value(id_lowcut), p[shn_highcut], value(id_highcut), outputLeft, outputRight);
}
