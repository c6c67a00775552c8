#include "SpeechEngine.h"

#include <algorithm>

#include "Resources.h"

namespace mvoice {
namespace {
constexpr unsigned kMaxBlockSize = 24;
constexpr int kNumBanks = 5;
}  // namespace

void SpeechEngine::Init(dsputil::BufferAllocator* allocator) {
    sam_speech_synth_.Init();
    naive_speech_synth_.Init();
    lpc_speech_synth_word_bank_.Init(word_banks_, kNumBanks, allocator);
    lpc_speech_synth_controller_.Init(&lpc_speech_synth_word_bank_);
    word_bank_quantizer_ = 0;
    temp_buffer_[0] = allocator->Allocate<float>(kMaxBlockSize);
    temp_buffer_[1] = allocator->Allocate<float>(kMaxBlockSize);
    prosody_amount_ = 0.f;
    speed_ = 1.f;
}

void SpeechEngine::Reset() {
    lpc_speech_synth_word_bank_.Reset();
}

void SpeechEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                          bool* already_enveloped) {
    const float f0 = NoteFrequency(parameters.note);
    const bool free_running = (parameters.trigger & TRIGGER_UNPATCHED) != 0;
    const bool rising_edge = (parameters.trigger & TRIGGER_RISING_EDGE) != 0;
    const bool edge = parameters.trigger == TRIGGER_RISING_EDGE;

    float d = 6.f * parameters.harmonics;
    if (!(d >= 0.f)) d = 0.f;
    if (d <= 2.f) {
        *already_enveloped = false;
        if (d <= 1.f) {
            naive_speech_synth_.Render(edge, f0, parameters.morph, parameters.timbre, nullptr, aux, out,
                                       size);
        } else {
            lpc_speech_synth_controller_.Render(free_running, rising_edge, -1, f0, 0.f, 0.f, parameters.morph,
                                                parameters.timbre, 1.f, aux, out, size);
            d = 2.f - d;
        }
        // Without its scratch memory the sine-formant synthesizer sits out: the other source plays.
        if (!temp_buffer_[0] || !temp_buffer_[1]) return;
        sam_speech_synth_.Render(edge, f0, parameters.morph, parameters.timbre, temp_buffer_[0],
                                 temp_buffer_[1], size);
        // Smoothstep twice: each source holds longer before the crossfade.
        float g = d * d * (3.f - 2.f * d);
        g = g * g * (3.f - 2.f * g);
        for (unsigned int i = 0; i < size; ++i) {
            aux[i] += (temp_buffer_[0][i] - aux[i]) * g;
            out[i] += (temp_buffer_[1][i] - out[i]) * g;
        }
        return;
    }

    // Banks: a quarter step of hysteresis around each boundary.
    float x = (d - 2.f) * 0.275f * 5.f;
    x += x > static_cast<float>(word_bank_quantizer_) ? -0.25f : 0.25f;
    const int step = std::clamp(static_cast<int>(x + 0.5f), 0, kNumBanks);
    word_bank_quantizer_ = step;

    int bank = -1;
    float gain = 1.f;
    *already_enveloped = false;
    if (step > 0) {
        bank = step - 1;
        // A patched trigger plays each word once, shaped by its own energy and the accent.
        if (!free_running) {
            gain = parameters.accent;
            *already_enveloped = true;
        }
    }
    lpc_speech_synth_controller_.Render(free_running, rising_edge, bank, f0, prosody_amount_, speed_,
                                        parameters.morph, parameters.timbre, gain, aux, out, size);
}

}  // namespace mvoice
