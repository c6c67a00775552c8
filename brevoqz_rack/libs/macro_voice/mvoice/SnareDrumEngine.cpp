#include "SnareDrumEngine.h"

#include <algorithm>
#include <cmath>

#include "BassDrumEngine.h"
#include "Resources.h"
#include "Voice.h"
#include "dsputil/Random.h"

namespace mvoice {
namespace {
using dsputil::PitchRatioFromSemitones;
using dsputil::StateVariableFilter;
using dsputil::TanApproximation;

constexpr float kWordToUnit = 1.f / 4294967296.f;

float AccurateG(float c) {
    return StateVariableFilter::Tan<TanApproximation::Accurate>(c);
}

// Bends the decay control so its middle lasts shorter than a straight line would.
float DecayCurve(float decay) {
    return decay * (1.f + decay * (decay - 1.f));
}

// How "Snappy" shares the synthetic snare between drum and noise, and the noise filter's damping.
struct SnareBalance {
    float noise_gain = 0.f;
    float drum_gain = 1.f;
    float noise_r = 2.f;
};

SnareBalance SnareBalanceOf(float snappy) {
    SnareBalance b;
    float s = 1.1f * snappy - 0.05f;
    if (s >= 0.f) {
        s = std::min(s, 1.f);
        b.noise_gain = std::sqrt(s);
        b.drum_gain = std::sqrt(1.f - s);
        b.noise_r = 1.f / (0.5f + 2.f * s);
    }
    return b;
}

// One sample's step of the two drum oscillators at f and 1.47 f. Coupled, a phase past the
// threshold folds back instead of wrapping, so each resets the other.
[[gnu::always_inline]] inline void AdvanceDrumPhases(float (&phase)[2], float f, float coupling) {
    const int above = (phase[0] > 0.5f ? 1 : 0) + (phase[1] > 0.5f ? 1 : 0);
    const float c = 2.f - 2.f * static_cast<float>(above);
    const float threshold = 1.f + 0.025f * coupling * c;
    phase[0] += f;
    phase[1] += 1.47f * f;
    for (float& p : phase) {
        if (coupling > 0.1f) {
            if (p >= threshold) p = 1.f - p;
        } else if (p >= 1.f) {
            p -= 1.f;
        }
    }
}

}  // namespace

void AnalogSnareDrum::Init() {
    pulse_remaining_ = 0;
    pulse_ = pulse_height_ = pulse_lp_ = noise_envelope_ = sustain_gain_ = 0.f;
    for (auto& r : resonator_) r.Init();
    noise_filter_.Init();
    for (float& p : phase_) p = 0.f;
}

void AnalogSnareDrum::Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay,
                             float snappy, float* out, unsigned size) {
    // Shell modes of a circular membrane, relative to the fundamental.
    static constexpr float kModeRatios[kNumModes] = {1.f, 2.f, 3.18f, 4.16f, 5.62f};

    const float resonance_ratio = PitchRatioFromSemitones(84.f * DecayCurve(decay));
    const float noise_decay = 1.f - 0.0017f * PitchRatioFromSemitones(-decay * (50.f + 10.f * snappy));
    const float snappy_amount = std::clamp(1.1f * snappy - 0.05f, 0.f, 1.f);
    const float leak = 0.1f * snappy * (2.f - snappy);
    if (trigger) {
        pulse_remaining_ = 48;
        pulse_height_ = 3.f + 7.f * accent;
        noise_envelope_ = 2.f;
    }

    float f[kNumModes];
    for (int k = 0; k < kNumModes; ++k) {
        f[k] = std::min(kModeRatios[k] * f0, 0.499f);
        // The fundamental rings four times longer than the overtones.
        const float q_scale = k == 0 ? 2000.f : 500.f;
        resonator_[k].SetGR(AccurateG(f[k]), 1.f / (1.f + q_scale * resonance_ratio * f[k]));
    }

    float gain[kNumModes];
    if (tone < 0.666667f) {
        const float x = 1.5f * tone;
        gain[0] = 1.5f + (1.f - x) * (1.f - x) * 4.5f;
        gain[1] = 0.15f + 2.f * x;
        gain[2] = gain[3] = gain[4] = 0.f;
    } else {
        const float x = 3.f * (tone - 0.666667f);
        gain[0] = 1.5f - 0.5f * x;
        gain[1] = 2.15f - 0.7f * x;
        gain[2] = x;
        gain[3] = x * x;
        gain[4] = x * x * x * x;
    }

    const float noise_c = std::min(16.f * f0, 0.499f);
    noise_filter_.SetGR(AccurateG(noise_c), 1.f / (1.f + 1.5f * noise_c));
    // Locals through the loop: members would be reloaded after every store to out and every random
    // draw.
    int pulse_remaining = pulse_remaining_;
    float pulse = pulse_, pulse_lp = pulse_lp_, noise_envelope = noise_envelope_, gain_value = sustain_gain_;
    StateVariableFilter resonator[kNumModes], noise_filter = noise_filter_;
    float phase[kNumModes];
    for (int k = 0; k < kNumModes; ++k) {
        resonator[k] = resonator_[k];
        phase[k] = phase_[k];
    }
    dsputil::StoredRamp sustain_gain(gain_value, decay * accent, size);

    // One noise word per sample, drawn for the whole block at once.
    uint32_t words[Voice::kMaxBlockSize];
    dsputil::Random::GetWords(words, size);
    for (unsigned i = 0; i < size; ++i) {
        if (pulse_remaining > 0) {
            --pulse_remaining;
            pulse = pulse_remaining ? pulse_height_ : pulse_height_ - 1.f;
        } else {
            pulse *= 0.7916667f;
        }
        pulse_lp += (pulse - pulse_lp) * 0.75f;
        const float level = sustain_gain.next();

        float shell = 0.f;
        if (sustain) {
            for (int k = 0; k < kNumModes; ++k) {
                phase[k] += std::min(f[k], 0.5f);
                if (phase[k] >= 1.f) phase[k] -= 1.f;
                shell += gain[k] * Sine(phase[k]) * level * 0.25f;
            }
        } else {
            for (int k = 0; k < kNumModes; ++k) {
                const float e = k == 0 ? (pulse - pulse_lp) + 0.006f * pulse : 0.026f * pulse;
                shell += gain[k] * (resonator[k].Process(e).bp + leak * e);
            }
        }
        shell = RationalSoftClip(shell);

        const float w = static_cast<float>(words[i]) * kWordToUnit;
        const float n = std::max(0.f, 2.f * w - 1.f);
        noise_envelope *= noise_decay;
        const float noise_level = snappy_amount * (sustain ? level : noise_envelope);
        const float noise = noise_filter.Process(2.f * noise_level * n).bp;
        out[i] = (1.f - snappy_amount) * shell + noise;
    }
    pulse_remaining_ = pulse_remaining;
    pulse_ = pulse;
    pulse_lp_ = pulse_lp;
    noise_envelope_ = noise_envelope;
    sustain_gain_ = gain_value;
    noise_filter_ = noise_filter;
    for (int k = 0; k < kNumModes; ++k) {
        resonator_[k] = resonator[k];
        phase_[k] = phase[k];
    }
}

void SyntheticSnareDrum::Init() {
    phase_[0] = phase_[1] = 0.f;
    drum_amplitude_ = snare_amplitude_ = fm_ = sustain_gain_ = 0.f;
    hold_remaining_ = 0;
    drum_lp_.Init();
    snare_hp_.Init();
    snare_lp_.Init();
}

void SyntheticSnareDrum::Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay,
                                float snappy, float* out, unsigned size) {
    const float decay_curve = DecayCurve(decay);
    const float snare_decay = 1.f - PitchRatioFromSemitones(-60.f * decay - 7.f * snappy) / 480.f;
    const float drum_decay =
        1.f - PitchRatioFromSemitones(-72.f * decay_curve - 12.f * tone * tone + 7.f * snappy) / 720.f;
    const float fm_amount = tone * tone;

    const SnareBalance balance = SnareBalanceOf(snappy);
    const float noise_gain = balance.noise_gain, drum_gain = balance.drum_gain;
    const float noise_c = std::min(35.f * f0, 0.5f);
    snare_lp_.SetGR(AccurateG(noise_c), balance.noise_r);
    drum_lp_.SetG(AccurateG(3.f * f0));
    snare_hp_.SetG(AccurateG(std::min(10.f * f0, 0.5f)));

    if (trigger) {
        drum_amplitude_ = snare_amplitude_ = 0.3f + 0.7f * accent;
        fm_ = 1.f;
        phase_[0] = phase_[1] = 0.f;
        // The snares sound flat for 40 to 70 ms before they decay.
        hold_remaining_ = static_cast<int>((0.04f + 0.03f * decay) * 48000.f);
    }
    // Locals through the loop: members would be reloaded after every store to out and every random
    // draw.
    float phase[2] = {phase_[0], phase_[1]};
    float drum_amplitude = drum_amplitude_, snare_amplitude = snare_amplitude_, fm_envelope = fm_;
    float gain_value = sustain_gain_;
    int hold_remaining = hold_remaining_;
    dsputil::OnePoleFilter drum_lp = drum_lp_, snare_hp = snare_hp_;
    StateVariableFilter snare_lp = snare_lp_;
    dsputil::StoredRamp sustain_gain(gain_value, decay * accent, size);
    // How far the oscillators reset each other: fully on low notes, not at all from 6 kHz up.
    const float reset_x = std::clamp((0.125f - f0) * 8.f, 0.f, 1.f);
    const float reset_depth = reset_x * reset_x;
    const float coupling = fm_amount * reset_depth;

    // One noise word per sample, drawn for the whole block at once.
    uint32_t words[Voice::kMaxBlockSize];
    dsputil::Random::GetWords(words, size);
    for (unsigned i = 0; i < size; ++i) {
        float fm;
        if (!sustain) {
            // Near silence the drum decays on every other sample only, so its tail lasts longer.
            if (drum_amplitude > 0.03f || ((size - 1 - i) & 1u) == 0) drum_amplitude *= drum_decay;
            if (hold_remaining > 0) {
                --hold_remaining;
            } else {
                snare_amplitude *= snare_decay;
            }
            fm_envelope *= 0.9970238f;
            fm = 4.f * fm_envelope;
        } else {
            drum_amplitude = snare_amplitude = sustain_gain.next();
            fm_envelope = 0.f;
            fm = 0.f;
        }

        AdvanceDrumPhases(phase, (1.f + fm_amount * fm) * f0, coupling);
        float shape[2];
        for (int k = 0; k < 2; ++k) {
            const float t = phase[k] < 0.5f ? phase[k] : 1.f - phase[k];
            const float u = 4.f * t - 1.3f;
            shape[k] = 2.f * u / (std::fabs(u) + 1.f);
        }
        const float drum = drum_gain * drum_amplitude * (0.6f * shape[0] - 0.1f + 0.25f * shape[1]);
        const float d = drum_lp.Process(drum).lp;

        const float w = static_cast<float>(words[i]) * kWordToUnit;
        const float v = snare_lp.Process(w).lp;
        const float n = snare_hp.Process(v).hp;
        out[i] = d + (snare_amplitude + fm_envelope) * (n + 0.1f) * noise_gain;
    }
    phase_[0] = phase[0];
    phase_[1] = phase[1];
    drum_amplitude_ = drum_amplitude;
    snare_amplitude_ = snare_amplitude;
    fm_ = fm_envelope;
    sustain_gain_ = gain_value;
    hold_remaining_ = hold_remaining;
    drum_lp_ = drum_lp;
    snare_hp_ = snare_hp;
    snare_lp_ = snare_lp;
}

void SnareDrumEngine::Init(dsputil::BufferAllocator*) {
    analog_.Init();
    synthetic_.Init();
}

void SnareDrumEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                             bool*) {
    const float f0 = NoteFrequency(parameters.note);
    const bool sustain = (parameters.trigger & TRIGGER_UNPATCHED) != 0;
    const bool trigger = (parameters.trigger & TRIGGER_RISING_EDGE) != 0;
    analog_.Render(sustain, trigger, parameters.accent, f0, parameters.timbre, parameters.morph,
                   parameters.harmonics, out, size);
    synthetic_.Render(sustain, trigger, parameters.accent, f0, parameters.timbre, parameters.morph,
                      parameters.harmonics, aux, size);
}

}  // namespace mvoice
