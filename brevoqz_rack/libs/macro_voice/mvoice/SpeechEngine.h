#pragma once
// Engine 7 ("Vowels/Speech"): harmonics walks from the pulse-train formant synthesizer through the
// sine-formant synthesizer to the LPC vowels (each crossfaded with the next), then through the five
// LPC word banks. The main output is the speech, the auxiliary output its excitation.
#include "Engine.h"
#include "FormantSpeechSynth.h"
#include "LPCSpeechSynth.h"

namespace mvoice {

class SpeechEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    // Forgets the decoded bank, so the next word request decodes it again.
    void Reset() override;
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

    // Set by the voice before each block: how much of the words' own pitch contour plays, and how
    // much faster their frames go.
    void set_prosody_amount(float prosody_amount) { prosody_amount_ = prosody_amount; }
    void set_speed(float speed) { speed_ = speed; }

  private:
    int word_bank_quantizer_;  // the last bank step, for hysteresis
    NaiveSpeechSynth naive_speech_synth_;
    SAMSpeechSynth sam_speech_synth_;
    LPCSpeechSynthController lpc_speech_synth_controller_;
    LPCSpeechSynthWordBank lpc_speech_synth_word_bank_;
    float* temp_buffer_[2];  // 24 floats each from the voice's allocator, or null
    float prosody_amount_;
    float speed_;
};

}  // namespace mvoice
