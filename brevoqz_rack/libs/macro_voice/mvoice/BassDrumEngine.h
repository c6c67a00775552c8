#pragma once
// Engine 13 ("Analog Kick"): on the main output a pulse-struck resonant band-pass whose pitch is
// punched up by the strike, through a drive; on the auxiliary output a distorted sine/triangle body
// with a swept pitch, a click and a breath of noise. With no trigger patched both play a steady tone.
#include "Engine.h"
#include "dsputil/DspUtil.h"

namespace mvoice {

// A saturator that reaches +-1 at +-3 with zero slope and is odd and smooth between.
inline float RationalSoftClip(float x) {
    if (x < -3.f) return -1.f;
    if (x > 3.f) return 1.f;
    return x * (27.f + x * x) / (27.f + 9.f * x * x);
}

// Passes the positive half, squashes the negative half toward -0.7.
inline float NegativeSoftKnee(float x) {
    if (x >= 0.f) return x;
    const float y = 2.f * x;
    return 0.7f * y / (-y + 1.f);
}

// A resonator struck by a short pulse, its pitch raised during the attack; sustained, a sine at the
// resonator's pitch takes its place.
class ResonatorKick {
  public:
    void Init();
    // f0 in cycles per voice sample; the other controls 0..1.
    void Render(bool sustain, bool strike, float accent, float f0, float tone, float decay,
                float attack_fm_amount, float self_fm_amount, float* out, unsigned size);

  private:
    int pulse_remaining_;
    int fm_pulse_remaining_;
    float pulse_;
    float pulse_height_;
    float pulse_lp_;
    float fm_pulse_lp_;
    float retrig_pulse_;
    float lp_out_;
    float tone_lp_;
    float sustain_gain_;
    dsputil::StateVariableFilter resonator_;
    float phase_;
};

// A distorted sine/triangle body whose pitch sweeps down after the strike, with click and noise.
class SyntheticBassDrum {
  public:
    void Init();
    void Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay, float dirtiness,
                float fm_envelope_amount, float fm_envelope_decay, float* out, unsigned size);

  private:
    // What lasts from block to block. Render works on a local copy: members would be reloaded after
    // every store to out and every random draw.
    struct State {
        float f0;
        float phase;
        float phase_noise;
        float fm;
        float fm_lp;
        float body_env;
        float body_env_lp;
        float transient_env;
        float transient_env_lp;
        float sustain_gain;
        float tone_lp;
        float click_ramp;
        float click_ramp_lp;
        dsputil::StateVariableFilter click_filter;
        float noise;
        float noise_lp;
        int transient_remaining;
        int fm_pulse_remaining;
    };
    // The struck drum's decays for one block.
    struct StrikeDecay {
        float fm;
        float body;
        float fm_envelope_amount;
    };
    // One sample of the struck drum: its phase with the pitch sweep, then its envelopes.
    static void AdvanceStruck(State& s, const StrikeDecay& decay, dsputil::StoredRamp& f0_ramp);
    // One sample of the click and the noise that colour the strike.
    static float StrikeNoise(State& s, uint32_t word);
    // The body at phase q: a soft-clipped triangle, blended toward a sine as the dirt goes.
    static float BodyWave(float q, float dirt);

    State state_;
};

// Gain into and back out of a rational saturator; more drive pushes harder, unity level kept.
class SoftClipDrive {
  public:
    void Init() { pre_gain_ = post_gain_ = 0.f; }
    void Process(float drive, float* inout, unsigned size);

  private:
    float pre_gain_;
    float post_gain_;
};

class BassDrumEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    ResonatorKick resonator_kick_;
    SyntheticBassDrum synthetic_;
    SoftClipDrive drive_;
};

}  // namespace mvoice
