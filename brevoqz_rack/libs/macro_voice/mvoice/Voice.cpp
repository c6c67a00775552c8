#include "Voice.h"

#include <algorithm>
#include <cmath>

#include "Resources.h"
#include "basic_blocks/dsp/Clamp.h"

namespace mvoice {
namespace {
struct EngineSettings {
    float out_gain, aux_gain;
    bool already_enveloped;
};
// In engine order. Negative gains put the peak limiter on that output.
const EngineSettings kEngineSettings[Voice::kNumEngines] = {
    {0.8f, 0.8f, false},  {0.7f, 0.6f, false},   {0.6f, 0.6f, false},  {0.7f, 0.6f, false},
    {0.8f, 0.8f, false},  {0.6f, 0.6f, false},   {0.8f, 0.8f, false},  {-0.7f, 0.8f, false},
    {-3.0f, 1.0f, false}, {-1.0f, -1.0f, false}, {-2.0f, 1.0f, false}, {-1.0f, 0.8f, true},
    {-1.0f, 0.8f, true},  {0.8f, 0.8f, true},    {0.8f, 0.8f, true},   {0.8f, 0.8f, true},
};
constexpr int kSpeechEngine = 7;

using vlk::basic_blocks::dsp::clampNanLow;

// clip16(1 + trunc(y)), defined for any y.
int16_t Clip16(float y) {
    if (!(y > -32769.f)) return y != y ? 0 : -32768;
    if (y >= 32766.f) return 32767;
    return static_cast<int16_t>(1 + static_cast<int32_t>(y));
}

// A small dead zone around zero for the modulation attenuverters.
float EffectiveAmount(float a) {
    return a * std::max(std::fabs(a) - 0.05f, 0.05f) * 1.05f;
}

// The level CV's soft curve toward 1.3; negative or NaN reads as closed.
float LevelFromCv(float cv) {
    float level = cv * 1.3f / (std::fabs(cv) + 0.3f);
    if (!(level >= 0.f)) level = 0.f;
    return level;
}

void PeakLimit(float* x, unsigned size, float pre_gain, float& peak) {
    for (unsigned i = 0; i < size; ++i) {
        const float s = x[i] * pre_gain;
        const float d = std::fabs(s) - peak;
        peak += d * (d > 0.f ? 0.05f : 0.00002f);
        x[i] = peak <= 1.f ? s * 0.8f : s * 0.8f / peak;
    }
}
}  // namespace

Voice::Voice() {
    for (auto& e : engines_) e = nullptr;
}

void Voice::ChannelOutput::Init() {
    limiter_peak = 0.5f;
    gate_gain = 0.f;
    gate_filter.Init();
}

void Voice::Init(dsputil::BufferAllocator* allocator) {
    Engine* const engines[kNumEngines] = {
        &virtual_analog_engine_, &waveshaping_engine_, &fm_engine_,         &grain_engine_,
        &additive_engine_,       &wavetable_engine_,   &chord_engine_,      &speech_engine_,
        &swarm_engine_,          &noise_engine_,       &particle_engine_,   &string_engine_,
        &modal_engine_,          &bass_drum_engine_,   &snare_drum_engine_, &hi_hat_engine_,
    };
    for (int i = 0; i < kNumEngines; ++i) RegisterEngine(i, engines[i]);
    num_engines_ = kNumEngines;
    for (int i = 0; i < num_engines_; ++i) {
        const EngineSettings& s = kEngineSettings[i];
        engines_[i]->SetSettings(s.out_gain, s.aux_gain, s.already_enveloped);
        allocator->Free();
        engines_[i]->Init(allocator);
    }

    last_quantised_ = 0;
    previous_engine_index_ = -1;
    engine_cv_ = 0.f;
    previous_note_modulation_ = 0.f;
    trigger_state_ = false;
    decay_ = 0.f;
    gate_ = {0.f, 1.f, 0.5f, 0.f, false};
    out_channel_.Init();
    aux_channel_.Init();
}

int Voice::SelectEngine(float v) {
    // Hysteresis: a quarter of an engine past the midpoint before the choice moves.
    const float offset = v > static_cast<float>(last_quantised_) ? -0.25f : 0.25f;
    const float x = v + offset + 0.5f;
    int i = 0;
    if (x >= static_cast<float>(num_engines_))
        i = num_engines_ - 1;
    else if (x >= 0.f)
        i = static_cast<int>(x);
    last_quantised_ = i;
    return i;
}

void Voice::Render(const Patch& patch, const Modulations& modulations, Frame* frames, unsigned int size) {
    EngineParameters p;
    p.trigger = FollowTrigger(modulations);
    const int engine_index =
        SelectEngine(static_cast<float>(patch.engine) + static_cast<float>(kNumEngines - 1) * engine_cv_);
    Engine* e = engines_[engine_index];
    if (engine_index != previous_engine_index_) {
        e->Reset();
        out_channel_.limiter_peak = 0.5f;
        previous_engine_index_ = engine_index;
    }

    const float note_modulation = (modulations.note + previous_note_modulation_) * 0.5f;
    previous_note_modulation_ = modulations.note;

    const float short_decay = 0.05f * dsputil::PitchRatioFromSemitones(-96.f * patch.lpg_decay);
    decay_ *= 1.f - 2.f * short_decay;
    const float level = LevelFromCv(modulations.level);
    p.accent = modulations.level_connected ? level : 0.8f;
    ModulateParameters(patch, modulations, engine_index, note_modulation, p);

    bool already_enveloped = e->already_enveloped();
    e->Render(p, out_buffer_, aux_buffer_, size, &already_enveloped);

    const bool bypass = already_enveloped || (!modulations.level_connected && !modulations.trigger_connected);
    if (!bypass) UpdateGate(patch, modulations.level_connected, level, p.note, short_decay);

    Output(out_channel_, e->out_gain(), out_buffer_, frames, false, size, bypass);
    Output(aux_channel_, e->aux_gain(), aux_buffer_, frames, true, size, bypass);
}

// Trigger, with hysteresis between 0.1 and 0.3: a rising edge restarts the decay, takes the engine
// CV and, without a level CV, opens the gate. Returns the engines' view of the trigger.
int Voice::FollowTrigger(const Modulations& modulations) {
    const bool previous_trigger_state = trigger_state_;
    const float t = modulations.trigger;
    if (!trigger_state_ && t > 0.3f) {
        trigger_state_ = true;
        decay_ = 1.f;
        engine_cv_ = modulations.engine;
        if (!modulations.level_connected) gate_.ramp_up = true;
    } else if (trigger_state_ && t < 0.1f) {
        trigger_state_ = false;
    }
    if (!modulations.trigger_connected) {
        engine_cv_ = modulations.engine;
        return TRIGGER_UNPATCHED;
    }
    return trigger_state_ && !previous_trigger_state ? TRIGGER_RISING_EDGE : TRIGGER_LOW;
}

// Harmonics, note, timbre and morph: each knob plus its attenuverted CV or, with none patched and a
// trigger patched, the decay envelope.
void Voice::ModulateParameters(const Patch& patch, const Modulations& modulations, int engine_index,
                               float note_modulation, EngineParameters& p) {
    const float e_value = decay_;
    p.harmonics = clampNanLow(patch.harmonics + modulations.harmonics, 0.f, 1.f);
    const float amplitude =
        engine_index == kSpeechEngine ? PrepareSpeech(patch, modulations, p.harmonics) : 1.f;

    const float note_x = modulations.frequency_connected ? modulations.frequency
                         : modulations.trigger_connected ? amplitude * e_value * e_value * 48.f
                                                         : 1.f;
    p.note = patch.note + note_modulation + EffectiveAmount(patch.fm_amount) * note_x;
    // Kept NaN-free: the gate's attack and every engine read tables at this note.
    p.note = clampNanLow(p.note, -119.f, 120.f);
    const float timbre_x = modulations.timbre_connected    ? modulations.timbre
                           : modulations.trigger_connected ? e_value
                                                           : 0.f;
    p.timbre = clampNanLow(patch.timbre + EffectiveAmount(patch.timbre_amount) * timbre_x, 0.f, 1.f);
    const float morph_x = modulations.morph_connected     ? modulations.morph
                          : modulations.trigger_connected ? amplitude * e_value
                                                          : 0.f;
    p.morph = clampNanLow(patch.morph + EffectiveAmount(patch.morph_amount) * morph_x, 0.f, 1.f);
}

// The speech engine's prosody and speed; returns how much of the envelope its note and morph take.
float Voice::PrepareSpeech(const Patch& patch, const Modulations& modulations, float harmonics) {
    // With a trigger patched, the FM and morph attenuverters that no CV claims set how much of the
    // words' pitch contour plays and how fast they go.
    const bool triggered = modulations.trigger_connected;
    speech_engine_.set_prosody_amount(triggered && !modulations.frequency_connected ? patch.fm_amount : 0.f);
    speech_engine_.set_speed(triggered && !modulations.morph_connected ? patch.morph_amount : 0.f);
    return clampNanLow(2.f - 6.f * harmonics, 0.f, 1.f);
}

// The low-pass gate's next gain, cutoff and bleed: it follows the level CV or, without one, opens
// on a trigger in a ramp and closes along the decay.
void Voice::UpdateGate(const Patch& patch, bool level_connected, float level, float note, float short_decay) {
    const float lpg_response = patch.lpg_response;
    const float tail =
        0.005f * dsputil::PitchRatioFromSemitones(12.f * lpg_response - 72.f * patch.lpg_decay) - short_decay;
    float v = gate_.value;
    float target;
    if (level_connected) {
        target = level;
    } else {
        if (gate_.ramp_up) {
            v += 2.f * 12.f * NoteFrequency(note);
            if (v >= 1.f) {
                v = 1.f;
                gate_.ramp_up = false;
            }
        }
        target = gate_.ramp_up ? v : 0.f;
    }
    const float v2 = v * v;
    const float w = v2 * v2;
    const float u = (1.f - v) * (1.f - v);
    const float error = target - v;
    const float coefficient = error > 0.f ? 0.6f : short_decay + tail * (1.f - w);
    gate_.value = v + coefficient * error;
    gate_.gain = gate_.value;
    gate_.frequency = 0.003f + 0.3f * w + 0.04f * lpg_response;
    gate_.bleed = (u + (1.f - u) * lpg_response) * lpg_response * lpg_response;
}

void Voice::Output(ChannelOutput& channel, float gain, float* buffer, Frame* frames, bool aux, unsigned size,
                   bool bypass) {
    float post_gain;
    if (gain < 0.f) {
        PeakLimit(buffer, size, -gain, channel.limiter_peak);
        post_gain = -32767.f;
    } else {
        post_gain = gain * -32767.f;
    }
    auto write = [&](unsigned i, int16_t v) { (aux ? frames[i].aux : frames[i].out) = v; };
    if (bypass) {
        for (unsigned i = 0; i < size; ++i) write(i, Clip16(buffer[i] * post_gain));
        return;
    }
    const float f = gate_.frequency;
    channel.gate_filter.SetGR(f * (3.14159265f + 11.583945f * f * f), 2.5f);
    dsputil::StoredRamp gain_ramp(channel.gate_gain, gate_.gain * post_gain, size);
    const float bleed = gate_.bleed;
    for (unsigned i = 0; i < size; ++i) {
        const float s = buffer[i] * gain_ramp.next();
        const float lp = channel.gate_filter.Process(s).lp;
        write(i, Clip16(lp + (s - lp) * bleed));
    }
}

}  // namespace mvoice
