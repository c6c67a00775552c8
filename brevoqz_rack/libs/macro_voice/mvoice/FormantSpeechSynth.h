#pragma once
// Two small vowel synthesizers for the low end of the speech engine: a pulse train through five
// band-pass formants from a vowel x register table, and three sine formants restarted with each pitch
// period. Both turn a trigger into a 2400-sample (50 ms) consonant or click.
#include <cstdint>

#include "dsputil/DspUtil.h"

namespace mvoice {

class NaiveSpeechSynth {
  public:
    void Init();
    // Frequency in cycles per voice sample; vowel and formant_shift 0..1. unused is not touched.
    void Render(bool click, float frequency, float vowel, float formant_shift, float* unused,
                float* excitation, float* output, unsigned int size);

    // [vowel][register][formant] of {note (33 = 55 Hz), amplitude / 256}.
    static const uint8_t phonemes_[5][5][5][2];

  private:
    static constexpr int kNumFormants = 5;
    static constexpr int kClickDuration = 2400;

    float phase_;
    float next_sample_;
    float lp_state_;
    float previous_sample_;
    float frequency_;
    int click_samples_;
    dsputil::StateVariableFilter filter_[kNumFormants];
    dsputil::StateVariableFilter pulse_coloration_;
};

class SAMSpeechSynth {
  public:
    void Init();
    // Phase increments (a full turn is 2^32) and amplitudes of the three formants at a phoneme
    // position (0..16, between records) and formant shift (0..1).
    void InterpolatePhonemeData(float phoneme, float formant_shift, uint32_t* increments, float* amplitudes);
    void Render(bool consonant, float frequency, float vowel, float formant_shift, float* excitation,
                float* output, unsigned int size);

    struct Phoneme {
        struct {
            uint8_t frequency;  // 8 Hz units at formant shift 0
            uint8_t amplitude;  // a formant_amplitude_lut code
        } formant[3];
    };
    static const Phoneme phonemes_[17];
    static const float formant_amplitude_lut[16];

  private:
    static constexpr int kNumVowels = 9;
    static constexpr int kNumConsonants = 8;
    static constexpr int kConsonantDuration = 2400;

    float phase_;
    float frequency_;
    float next_sample_;
    float pulse_;
    uint32_t formant_phase_[3];
    int consonant_samples_;
    float consonant_index_;
};

}  // namespace mvoice
