#include "BassDrumEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Resources.h"
#include "Voice.h"
#include "dsputil/Random.h"

namespace mvoice {
namespace {
using dsputil::PitchRatioFromSemitones;

// The fractional part, always in [0, 1), so a phase that dips below 0 still reads the table.
float Wrap(float x) {
    x -= std::floor(x);
    return x >= 1.f ? x - 1.f : x;
}

float Cosine(float phase) {
    return dsputil::TableLerp(lut_sine.data() + 256, phase, 1024.f);
}

constexpr float kWordToUnit = 1.f / 4294967296.f;

bool SameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// One step of the strike pulse and its low-pass, giving the shaped pulse. settled is set when an
// undriven step left both as they were.
float StepPulse(int& remaining, float height, bool sustain, float& pulse, float& pulse_lp, bool& settled) {
    const bool undriven = remaining == 0;
    const float pulse_before = pulse, pulse_lp_before = pulse_lp;
    if (remaining > 0) {
        --remaining;
        pulse = remaining ? height : height - 1.f;
    } else {
        pulse *= 0.8958333f;
    }
    const float x = sustain ? 0.f : pulse;
    pulse_lp += (x - pulse_lp) * 0.2083333f;
    settled = undriven && SameBits(pulse, pulse_before) && SameBits(pulse_lp, pulse_lp_before);
    return NegativeSoftKnee((x - pulse_lp) + 0.044f * x);
}
}  // namespace

void ResonatorKick::Init() {
    pulse_remaining_ = fm_pulse_remaining_ = 0;
    pulse_ = pulse_height_ = pulse_lp_ = fm_pulse_lp_ = retrig_pulse_ = 0.f;
    lp_out_ = tone_lp_ = sustain_gain_ = 0.f;
    resonator_.Init();
    phase_ = 0.f;
}

void ResonatorKick::Render(bool sustain, bool strike, float accent, float f0, float tone, float decay,
                           float attack_fm_amount, float self_fm_amount, float* out, unsigned size) {
    const float scale = 0.001f / f0;
    const float q = 1500.f * PitchRatioFromSemitones(80.f * decay);
    const float tone_coefficient = std::min(4.f * f0 * PitchRatioFromSemitones(108.f * tone), 1.f);
    const float leak = 0.08f * (tone + 0.25f);
    if (strike) {
        pulse_remaining_ = 48;      // 1 ms
        fm_pulse_remaining_ = 288;  // 6 ms
        pulse_height_ = 3.f + 7.f * accent;
        lp_out_ = 0.f;
    }
    dsputil::StoredRamp sustain_gain(sustain_gain_, sustain ? accent * decay : sustain_gain_, size);

    // The state lives in locals through the loop: the compiler cannot keep members in registers
    // across the stores to out.
    int pulse_remaining = pulse_remaining_, fm_pulse_remaining = fm_pulse_remaining_;
    float pulse = pulse_, pulse_lp = pulse_lp_, fm_pulse_lp = fm_pulse_lp_, retrig_pulse = retrig_pulse_;
    float lp_out = lp_out_, tone_lp = tone_lp_, phase = phase_;
    dsputil::StateVariableFilter resonator = resonator_;
    // The resonator's coefficients are set for f anew in each block: q may have moved.
    uint32_t resonator_f = std::bit_cast<uint32_t>(-1.f);
    // The decays after a strike settle, often on subnormal values that are slow to compute. A decay
    // whose undriven step left its state as it was would do so again: it is not stepped further in
    // this block, and its output (p for the pulse) is kept.
    bool pulse_settled = false, fm_settled = false, retrig_settled = false;
    float p = 0.f, leak_p = 0.f, drive = 0.f, f = 0.f;
    for (unsigned i = 0; i < size; ++i) {
        // The products of settled values are kept with them: a subnormal operand costs as much.
        bool drive_moved = !pulse_settled;
        if (!pulse_settled) {
            p = StepPulse(pulse_remaining, pulse_height_, sustain, pulse, pulse_lp, pulse_settled);
            leak_p = leak * p;
        }

        float fm_input = 0.f;
        const bool fm_undriven = fm_pulse_remaining == 0, f_moved = !fm_settled || self_fm_amount != 0.f;
        if (fm_pulse_remaining > 0) {
            --fm_pulse_remaining;
            fm_input = sustain ? 0.f : 1.f;
            retrig_pulse = fm_pulse_remaining ? 0.f : -0.8f;
            drive_moved = true;
        } else if (!retrig_settled) {
            const float before = retrig_pulse;
            retrig_pulse *= 0.9995833f;
            retrig_settled = SameBits(retrig_pulse, before);
            drive_moved = true;
        }
        if (drive_moved) drive = scale * (p - 0.2f * retrig_pulse);
        if (!fm_settled) {
            const float before = fm_pulse_lp;
            fm_pulse_lp += (fm_input - fm_pulse_lp) * 0.2083333f;
            // Undriven and below 1e-30, the decay moves f's sum 1 + 1.7 a x (|a| <= 1) by far less
            // than half an ulp of 1, and a strike's first step absorbs it whole: it ends at 0
            // here instead of crawling through the subnormals, each step a slow assist.
            if (fm_undriven && std::fabs(fm_pulse_lp) < 1e-30f && std::fabs(attack_fm_amount) <= 1.f)
                fm_pulse_lp = 0.f;
            fm_settled = fm_undriven && SameBits(fm_pulse_lp, before);
        }

        // Without self-modulation the punch term is a zero that costs a division; with the attack's
        // sweep rung out f stays put, and so do the resonator's coefficients.
        if (f_moved) {
            const float self_fm = self_fm_amount == 0.f ? 0.f
                                                        : 0.08f * self_fm_amount *
                                                              (0.7f + NegativeSoftKnee(10.f * lp_out - 1.f));
            f = std::clamp(f0 * (1.f + 1.7f * attack_fm_amount * fm_pulse_lp + self_fm), 0.f, 0.4f);
        }

        float resonance;
        if (!sustain) {
            if (std::bit_cast<uint32_t>(f) != resonator_f) {
                resonator_f = std::bit_cast<uint32_t>(f);
                const float g = dsputil::StateVariableFilter::Tan<dsputil::TanApproximation::Fast>(f);
                resonator.SetGR(g, 1.f / (1.f + q * f));
            }
            const auto y = resonator.Process(drive);
            resonance = y.bp;
            lp_out = y.lp;
        } else {
            const float gain = sustain_gain.next();
            phase += f;
            if (phase >= 1.f) phase -= 1.f;
            resonance = gain * Sine(phase);
            lp_out = gain * Cosine(phase);
        }
        tone_lp += tone_coefficient * ((resonance + leak_p) - tone_lp);
        out[i] = tone_lp;
    }
    pulse_remaining_ = pulse_remaining;
    fm_pulse_remaining_ = fm_pulse_remaining;
    pulse_ = pulse;
    pulse_lp_ = pulse_lp;
    fm_pulse_lp_ = fm_pulse_lp;
    retrig_pulse_ = retrig_pulse;
    lp_out_ = lp_out;
    tone_lp_ = tone_lp;
    phase_ = phase;
    resonator_ = resonator;
}

void SyntheticBassDrum::Init() {
    State& s = state_;
    s.f0 = s.phase = s.phase_noise = 0.f;
    s.fm = s.fm_lp = s.body_env = s.body_env_lp = s.transient_env = s.transient_env_lp = 0.f;
    s.sustain_gain = s.tone_lp = s.click_ramp = s.click_ramp_lp = 0.f;
    // 5 kHz, Q 2: the click's colour.
    s.click_filter.Init();
    s.click_filter.SetFQ<dsputil::TanApproximation::Accurate>(5000.f / 48000.f, 2.f);
    s.noise = s.noise_lp = 0.f;
    s.transient_remaining = s.fm_pulse_remaining = 0;
}

[[gnu::always_inline]] inline void SyntheticBassDrum::AdvanceStruck(State& s, const StrikeDecay& decay,
                                                                    dsputil::StoredRamp& f0_ramp) {
    if (s.fm_pulse_remaining > 0) {
        --s.fm_pulse_remaining;
        s.phase = 0.25f;
    } else {
        const float f0_now = f0_ramp.next();
        s.fm *= decay.fm;
        const float f = std::min((1.f + 3.5f * decay.fm_envelope_amount * s.fm_lp) * f0_now, 0.5f);
        s.phase += f;
        if (s.phase >= 1.f) s.phase -= 1.f;
    }
    if (s.transient_remaining > 0) {
        --s.transient_remaining;
    } else {
        s.transient_env *= 0.99583334f;
        s.body_env *= decay.body;
    }
    s.transient_env_lp += (s.transient_env - s.transient_env_lp) * 0.1f;
    s.fm_lp += (s.fm - s.fm_lp) * 0.1f;
    s.body_env_lp += (s.body_env - s.body_env_lp) * 0.1f;
}

[[gnu::always_inline]] inline float SyntheticBassDrum::StrikeNoise(State& s, uint32_t word) {
    const float target = s.transient_remaining == 0 ? 1.f : 0.f;
    s.click_ramp += (target - s.click_ramp) * (target > s.click_ramp ? 0.5f : 0.1f);
    s.click_ramp_lp += (s.click_ramp - s.click_ramp_lp) * 0.04f;
    const float click = s.click_filter.Process(s.click_ramp - s.click_ramp_lp).lp;
    s.noise += (static_cast<float>(word) * kWordToUnit - s.noise) * 0.05f;
    s.noise_lp += (s.noise - s.noise_lp) * 0.005f;
    return (s.noise - s.noise_lp) + click;
}

[[gnu::always_inline]] inline float SyntheticBassDrum::BodyWave(float q, float dirt) {
    const float triangle = q < 0.5f ? q : 1.f - q;
    const float t = 4.f * triangle - 1.f;
    const float shaped = 2.f * t / (std::fabs(t) + 1.f);
    return shaped + (1.f - dirt) * (Sine(Wrap(q + 0.75f)) - shaped) - 0.6f;
}

void SyntheticBassDrum::Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay,
                               float dirtiness, float fm_envelope_amount, float fm_envelope_decay, float* out,
                               unsigned size) {
    const float tone_ratio = PitchRatioFromSemitones(108.f * tone);
    const float decay_ratio = PitchRatioFromSemitones(-60.f * decay * decay);
    if (trigger) {
        state_.fm = 1.f;
        state_.body_env = state_.transient_env = 0.3f + 0.7f * accent;
        state_.transient_remaining = 48;
        state_.fm_pulse_remaining = 62;
    }
    State s = state_;
    dsputil::StoredRamp f0_ramp(s.f0, f0, size);
    dsputil::StoredRamp sustain_gain(s.sustain_gain, sustain ? accent * decay * decay : s.sustain_gain, size);

    // The FM envelope's time constant runs from 8 ms to 40 ms.
    const StrikeDecay strike_decay{
        1.f - 1.f / ((1.f + 4.f * fm_envelope_decay * fm_envelope_decay) * 0.008f * 48000.f),
        1.f - decay_ratio * 0.0010416667f, fm_envelope_amount};
    const float tone_coefficient = std::min(4.f * f0 * tone_ratio, 1.f);
    const float dirt = std::max(0.f, 1.f - 8.f * f0) * dirtiness;

    // One word per sample for the phase noise, and a second for the noise while struck.
    uint32_t words[2 * Voice::kMaxBlockSize];
    dsputil::Random::GetWords(words, sustain ? size : 2 * size);
    const uint32_t* word = words;
    for (unsigned i = 0; i < size; ++i) {
        s.phase_noise += ((static_cast<float>(*word++) * kWordToUnit - 0.5f) - s.phase_noise) * 0.002f;
        float gain = 0.f;
        if (sustain) {
            const float f = f0_ramp.next();
            s.phase += f;
            if (s.phase >= 1.f) s.phase -= 1.f;
            gain = sustain_gain.next();
        } else {
            AdvanceStruck(s, strike_decay, f0_ramp);
        }

        const float q = Wrap(s.phase + s.phase_noise * dirt);
        const float noise = sustain ? 0.f : StrikeNoise(s, *word++);
        const float v = BodyWave(q, dirt);

        float y;
        if (!sustain) {
            const float b = v * s.body_env_lp;
            y = -(3.f * b / (std::fabs(b) + 2.f) + 0.3f * s.body_env_lp) - tone * s.transient_env_lp * noise;
        } else {
            const float b = v * gain;
            y = -(3.f * b / (std::fabs(b) + 2.f) + 0.3f * gain);
        }
        s.tone_lp += (y - s.tone_lp) * tone_coefficient;
        out[i] = s.tone_lp;
    }
    state_ = s;
}

void SoftClipDrive::Process(float drive, float* inout, unsigned size) {
    const float d = 0.5f + 0.5f * drive;
    const float d5 = d * d * d * d * d;
    const float pre = 0.5f * d + d * d * (24.f * d5 - 0.5f * d);
    const float x = 0.33f + (2.f - d) * d * (pre - 0.33f);
    // The output gain undoes the saturated gain of a mid-level signal.
    const float post = 1.f / RationalSoftClip(x);
    dsputil::StoredRamp pre_gain(pre_gain_, pre, size);
    dsputil::StoredRamp post_gain(post_gain_, post, size);
    for (unsigned i = 0; i < size; ++i) {
        const float a = pre_gain.next();
        const float b = post_gain.next();
        inout[i] = b * RationalSoftClip(a * inout[i]);
    }
}

void BassDrumEngine::Init(dsputil::BufferAllocator*) {
    resonator_kick_.Init();
    synthetic_.Init();
    drive_.Init();
}

void BassDrumEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                            bool*) {
    const float f0 = NoteFrequency(parameters.note);
    const bool sustain = (parameters.trigger & TRIGGER_UNPATCHED) != 0;
    const bool strike = (parameters.trigger & TRIGGER_RISING_EDGE) != 0;
    const float harmonics = parameters.harmonics;

    resonator_kick_.Render(sustain, strike, parameters.accent, f0, parameters.timbre, parameters.morph,
                           std::min(4.f * harmonics, 1.f), std::clamp(4.f * harmonics - 1.f, 0.f, 1.f), out,
                           size);
    drive_.Process(std::max(0.f, 1.f - 16.f * f0) * std::max(0.f, 2.f * harmonics - 1.f), out, size);

    const float morph = parameters.morph;
    synthetic_.Render(sustain, strike, parameters.accent, f0, parameters.timbre, morph,
                      sustain ? harmonics : 0.4f - 0.25f * morph * morph, std::min(2.f * harmonics, 1.f),
                      std::max(2.f * harmonics - 1.f, 0.f), aux, size);
}

}  // namespace mvoice
