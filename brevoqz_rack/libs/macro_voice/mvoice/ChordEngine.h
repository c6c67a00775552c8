#pragma once
// Engine 6 ("Chords"): five voices play the four notes of one of eleven chords. Timbre walks the chord
// through its inversions; morph first changes the organ-like registration of divide-down voices, then
// crossfades voice by voice to a wavetable sweep. The voice or voices holding the root also go to aux.
#include <cstdint>

#include "Engine.h"

namespace mvoice {

constexpr int kNumChords = 11;
constexpr int kChordNotes = 4;
constexpr int kChordVoices = 5;
extern const float chords[kNumChords][kChordNotes];  // semitones above the root
extern const float registrations[8][6];
extern const float fade_point[kChordVoices];
extern const int16_t* const wavetable[15];  // waves of the sweep, in playing order

// Saws at 1, 2, 4 and 8 times a frequency from one phase counting 0..8, mixed as saws and squares of
// three octaves; each edge band-limited (one sample late).
class DivideDownVoice {
  public:
    void Init();
    // Adds to out. registration holds 7 component amplitudes.
    void Render(float frequency, float gain, const float* registration, float* out, unsigned size);

  private:
    float phase_, next_sample_;
    int segment_;
    float frequency_;
    float saw_gain_[4];
};

// Reads a point of the wavetable sweep as a running sum and differentiates it.
class WavetableVoice {
  public:
    void Init();
    // Adds to out. The amplitude is the voice's share before the level correction for frequency.
    void Render(float frequency, float amplitude, float wave_position, float* out, unsigned size);

  private:
    float phase_, frequency_, amplitude_, wave_position_;
    float smoother_, differentiator_, previous_value_;
};

class ChordEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override;
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

    // Each voice's frequency ratio and amplitude for a chord at an inversion (0..1); returns the mask
    // of the voices that carry the root.
    int ComputeChordInversion(int chord, float inversion, float* ratio, float* amplitude) const;

  private:
    DivideDownVoice divide_down_voice_[kChordVoices];
    WavetableVoice wavetable_voice_[kChordVoices];
    float morph_lp_, timbre_lp_;
    float* ratios_;  // kNumChords x kChordNotes pitch ratios, from the voice's allocator
};

}  // namespace mvoice
