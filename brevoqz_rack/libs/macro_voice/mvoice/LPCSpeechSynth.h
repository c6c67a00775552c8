#pragma once
// Speech from linear-prediction frames: a bank of packed words decoded into frames, a synthesizer
// that plays one frame at a time through a 10-pole lattice at an 8 kHz-like rate, and a controller
// that picks the frames (vowels by address, consonants and words on a trigger, words scanned by
// address) and resamples the synthesizer to the 48 kHz voice rate.
#include <cstdint>

#include "dsputil/BufferAllocator.h"

namespace mvoice {

// One glottal pulse, 20 synthesis samples long, 32 times oversampled (value / 128).
extern const int8_t lut_lpc_excitation_pulse[640];

struct LPCSpeechSynthWordBankData {
    const uint8_t* data;
    int size;  // bytes
};
// Packed words: each starts on a byte boundary and ends with a stop code.
extern const uint8_t bank_0[];
extern const uint8_t bank_1[];
extern const uint8_t bank_2[];
extern const uint8_t bank_3[];
extern const uint8_t bank_4[];
extern const LPCSpeechSynthWordBankData word_banks_[5];

class LPCSpeechSynth {
  public:
    // Reflection coefficients k0, k1 are scaled by 32768, k2..k9 by 128.
    struct Frame {
        uint8_t energy;  // / 256 when played
        uint8_t period;  // synthesis samples; 0 = unvoiced
        int16_t k0;
        int16_t k1;
        int8_t k2, k3, k4, k5, k6, k7, k8, k9;
    };
    // The word bank's buffer holds 1024 frames in 14336 bytes.
    static_assert(sizeof(Frame) == 14);

    void Init();
    // Loads the parameters at position t (0..1) from f1 to f2.
    void PlayFrame(const Frame& f1, const Frame& f2, float t);
    // One synthesis sample per output sample; pitch_shift scales the frame's pitch (or the flat
    // 100 Hz that prosody_amount 0 plays).
    void Render(float prosody_amount, float pitch_shift, float* excitation, float* output, unsigned int size);

  private:
    static constexpr int kPulseLength = 640;

    float phase_;
    float frequency_;  // cycles per synthesis sample
    float noise_energy_;
    float pulse_energy_;
    float next_sample_;
    int pulse_position_;
    float k_[10];
    float s_[10];
};

class LPCSpeechSynthWordBank {
  public:
    static constexpr int kMaxFrames = 1024;
    static constexpr int kMaxWords = 31;

    void Init(const LPCSpeechSynthWordBankData* banks, int num_banks, dsputil::BufferAllocator* allocator);
    void Reset();
    // Decodes the word starting at data, reading at most size bytes, and appends its frames while the
    // frame buffer has room. Returns the bytes it took bits from. A word cut off by the end of the
    // data ends there, without its unfinished frame.
    int LoadNextWord(const uint8_t* data, int size);
    // Decodes bank unless it is the one loaded or does not exist; true when it decoded.
    bool Load(int bank);

    int num_frames() const { return num_frames_; }
    int num_words() const { return num_words_; }
    // Index of the first frame of word w; word_boundary(num_words()) is the frame count.
    int word_boundary(int w) const { return word_boundaries_[w]; }
    const LPCSpeechSynth::Frame* frames() const { return frames_; }
    int loaded_bank() const { return loaded_bank_; }

    static const uint8_t energy_lut_[16];
    static const uint8_t period_lut_[64];
    static const int16_t k0_lut_[32];
    static const int16_t k1_lut_[32];
    static const int8_t k2_lut_[16];
    static const int8_t k3_lut_[16];
    static const int8_t k4_lut_[16];
    static const int8_t k5_lut_[16];
    static const int8_t k6_lut_[16];
    static const int8_t k7_lut_[8];
    static const int8_t k8_lut_[8];
    static const int8_t k9_lut_[8];

  private:
    const LPCSpeechSynthWordBankData* banks_;
    int num_banks_;
    int loaded_bank_;
    int num_frames_;
    int num_words_;
    int word_boundaries_[kMaxWords + 1];
    LPCSpeechSynth::Frame* frames_;  // kMaxFrames from the allocator, or null
};

class LPCSpeechSynthController {
  public:
    void Init(LPCSpeechSynthWordBank* word_bank);
    // bank -1 plays the built-in vowels (scanned by address) and consonants (on a trigger); a bank
    // number plays that bank's words on a trigger, or scans all its frames by address when no word
    // plays. Frequencies are cycles per voice sample; address and formant_shift are 0..1.
    void Render(bool free_running, bool trigger, int bank, float frequency, float prosody_amount, float speed,
                float address, float formant_shift, float gain, float* excitation, float* output,
                unsigned int size);

    static const LPCSpeechSynth::Frame phonemes_[15];

  private:
    static constexpr int kNumVowels = 5;
    static constexpr int kBaseFrameDuration = 1200;  // voice samples: 25 ms

    // Frame i of a source of size frames, held to the last one (a silent frame for an empty source).
    static const LPCSpeechSynth::Frame& FrameAt(const LPCSpeechSynth::Frame* frames, int size, int i);

    float clock_phase_;
    float sample_[2];       // the last synthesizer sample (excitation, output)
    float next_sample_[2];  // the band-limited correction owed to the next output sample
    float gain_;
    LPCSpeechSynth synth_;
    int playback_frame_;
    int last_playback_frame_;
    int remaining_frame_samples_;
    LPCSpeechSynthWordBank* word_bank_;
};

}  // namespace mvoice
