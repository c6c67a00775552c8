#include "FormantSpeechSynth.h"

#include <algorithm>

#include "BandLimited.h"
#include "Resources.h"
#include "basic_blocks/dsp/Clamp.h"

namespace mvoice {
using vlk::basic_blocks::dsp::clampNanLow;

const uint8_t NaiveSpeechSynth::phonemes_[5][5][5][2] = {
    {{{74, 255}, {83, 114}, {97, 90}, {98, 90}, {100, 25}},
     {{75, 255}, {84, 128}, {100, 114}, {101, 101}, {103, 20}},
     {{76, 255}, {85, 128}, {100, 18}, {102, 16}, {104, 3}},
     {{79, 255}, {85, 161}, {101, 25}, {104, 4}, {110, 0}},
     {{79, 255}, {85, 128}, {101, 6}, {106, 25}, {110, 0}}},
    {{{67, 255}, {91, 64}, {98, 90}, {101, 64}, {102, 32}},
     {{67, 255}, {92, 51}, {99, 64}, {103, 51}, {105, 25}},
     {{69, 255}, {93, 51}, {100, 32}, {102, 25}, {103, 25}},
     {{67, 255}, {91, 16}, {100, 8}, {103, 4}, {110, 0}},
     {{65, 255}, {95, 25}, {101, 45}, {105, 2}, {110, 0}}},
    {{{59, 255}, {92, 8}, {99, 40}, {102, 20}, {104, 10}},
     {{61, 255}, {94, 45}, {101, 32}, {103, 25}, {105, 8}},
     {{60, 255}, {93, 16}, {101, 16}, {104, 4}, {105, 4}},
     {{65, 255}, {92, 25}, {100, 8}, {105, 4}, {110, 0}},
     {{60, 255}, {96, 64}, {101, 12}, {106, 12}, {110, 1}}},
    {{{67, 255}, {78, 72}, {98, 22}, {99, 25}, {101, 2}},
     {{67, 255}, {79, 80}, {99, 64}, {101, 64}, {102, 12}},
     {{68, 255}, {79, 80}, {100, 12}, {102, 20}, {103, 5}},
     {{69, 255}, {79, 90}, {101, 40}, {104, 10}, {110, 0}},
     {{69, 255}, {79, 72}, {101, 20}, {106, 20}, {110, 0}}},
    {{{65, 255}, {74, 25}, {98, 6}, {100, 10}, {101, 4}},
     {{65, 255}, {74, 25}, {100, 36}, {101, 51}, {103, 12}},
     {{66, 255}, {75, 25}, {100, 18}, {102, 8}, {104, 5}},
     {{63, 255}, {77, 64}, {99, 8}, {104, 2}, {110, 0}},
     {{63, 255}, {77, 40}, {100, 4}, {106, 2}, {110, 0}}},
};

const SAMSpeechSynth::Phoneme SAMSpeechSynth::phonemes_[17] = {
    {{{60, 15}, {90, 13}, {200, 1}}},  {{{40, 13}, {114, 12}, {139, 6}}}, {{{33, 14}, {155, 12}, {209, 7}}},
    {{{22, 13}, {189, 10}, {247, 8}}}, {{{51, 15}, {99, 12}, {195, 1}}},  {{{29, 13}, {65, 8}, {180, 0}}},
    {{{13, 12}, {103, 3}, {182, 0}}},  {{{20, 15}, {114, 3}, {213, 0}}},  {{{13, 7}, {164, 3}, {222, 14}}},
    {{{13, 9}, {121, 9}, {254, 0}}},   {{{40, 12}, {112, 10}, {114, 5}}}, {{{24, 13}, {54, 8}, {157, 0}}},
    {{{33, 14}, {155, 12}, {166, 7}}}, {{{36, 14}, {83, 8}, {249, 1}}},   {{{40, 14}, {114, 12}, {139, 6}}},
    {{{13, 5}, {58, 5}, {182, 5}}},    {{{13, 7}, {164, 10}, {222, 14}}},
};

const float SAMSpeechSynth::formant_amplitude_lut[16] = {
    0.03125f,  0.037563f, 0.045151f, 0.054273f, 0.065237f, 0.078415f, 0.094256f, 0.113298f,
    0.136186f, 0.163697f, 0.196767f, 0.236517f, 0.284297f, 0.341729f, 0.410764f, 0.493745f};

// ------------------------------------------------------------------------------------------------

void NaiveSpeechSynth::Init() {
    phase_ = 0.5f;
    next_sample_ = 0.f;
    lp_state_ = 1.f;
    previous_sample_ = 0.f;
    frequency_ = 0.001f;
    click_samples_ = 0;
    for (auto& f : filter_) f.Init();
    // A broad 800 Hz band-pass that colours the pulse train.
    pulse_coloration_.Init();
    pulse_coloration_.SetGR(0.05241351f, 2.f);
}

void NaiveSpeechSynth::Render(bool click, float frequency, float vowel, float formant_shift, float*,
                              float* excitation, float* output, unsigned int size) {
    if (click) click_samples_ = kClickDuration;
    click_samples_ = std::max(click_samples_ - static_cast<int>(size), 0);
    // A click drops the pitch and the first formant by an octave.
    const bool clicking = click_samples_ != 0;
    if (clicking) frequency *= 0.5f;
    frequency = clampNanLow(frequency, 0.000001f, 0.25f);

    // A band-limited saw, differentiated into a pulse train and softened by a one-pole low-pass.
    dsputil::StoredRamp frequency_ramp(frequency_, frequency, size);
    for (unsigned int i = 0; i < size; ++i) {
        const float f = frequency_ramp.next();
        float this_sample = next_sample_;
        phase_ += f;
        if (phase_ >= 1.f) {
            phase_ -= 1.f;
            const float t = phase_ / f;
            this_sample -= ThisBlepSample(t);
            next_sample_ = phase_ - NextBlepSample(t);
        } else {
            next_sample_ = phase_;
        }
        lp_state_ += ((previous_sample_ - this_sample) - lp_state_) * 0.25f;
        excitation[i] = 4.f * lp_state_;
        previous_sample_ = this_sample;
    }
    for (unsigned int i = 0; i < size; ++i) excitation[i] = 4.f * pulse_coloration_.Process(excitation[i]).bp;

    vowel = clampNanLow(vowel, 0.f, 1.f) * 3.999f;
    formant_shift = clampNanLow(formant_shift, 0.f, 1.f) * 3.999f;
    const int v = static_cast<int>(vowel);
    const float v_fraction = vowel - static_cast<float>(v);
    const int r = static_cast<int>(formant_shift);
    const float r_fraction = formant_shift - static_cast<float>(r);
    auto interpolate = [&](int k, int field) {
        const float a0 = phonemes_[v][r][k][field];
        const float a1 = phonemes_[v][r + 1][k][field];
        const float b0 = phonemes_[v + 1][r][k][field];
        const float b1 = phonemes_[v + 1][r + 1][k][field];
        const float a = a0 + (a1 - a0) * r_fraction;
        const float b = b0 + (b1 - b0) * r_fraction;
        return a + (b - a) * v_fraction;
    };

    std::fill(output, output + size, 0.f);
    for (int k = 0; k < kNumFormants; ++k) {
        const float note = std::min(interpolate(k, 0), 160.f);
        // 0.0011458333 is 55 Hz (note 33) at the 48 kHz voice rate.
        float c = dsputil::PitchRatioFromSemitones(note - 33.f) * 0.0011458333f;
        if (k == 0 && clicking) c *= 0.5f;
        filter_[k].SetGR(c * (3.1415927f + 11.583945f * c * c), 0.05f);
        const float amplitude = interpolate(k, 1) / 256.f;
        for (unsigned int i = 0; i < size; ++i) output[i] += amplitude * filter_[k].Process(excitation[i]).bp;
    }
}

// ------------------------------------------------------------------------------------------------

void SAMSpeechSynth::Init() {
    phase_ = 0.f;
    frequency_ = 0.f;
    next_sample_ = 0.f;
    pulse_ = 0.f;
    formant_phase_[0] = formant_phase_[1] = formant_phase_[2] = 0;
    consonant_samples_ = 0;
    consonant_index_ = 0.f;
}

void SAMSpeechSynth::InterpolatePhonemeData(float phoneme, float formant_shift, uint32_t* increments,
                                            float* amplitudes) {
    phoneme = clampNanLow(phoneme, 0.f, static_cast<float>(kNumVowels + kNumConsonants - 1));
    formant_shift = clampNanLow(formant_shift, 0.f, 1.f);
    const int p = static_cast<int>(phoneme);
    const float x = phoneme - static_cast<float>(p);
    // At a whole position the next record plays no part (the last one has none).
    const int q = x > 0.f ? p + 1 : p;
    const float scale = (1.f + 2.5f * formant_shift) * 8.f * 4294967296.f / 48000.f;
    for (int k = 0; k < 3; ++k) {
        const auto& a = phonemes_[p].formant[k];
        const auto& b = phonemes_[q].formant[k];
        const float f = static_cast<float>(a.frequency);
        increments[k] = static_cast<uint32_t>(scale * (f + x * (static_cast<float>(b.frequency) - f)));
        const float la = formant_amplitude_lut[a.amplitude];
        amplitudes[k] = la + x * (formant_amplitude_lut[b.amplitude] - la);
    }
}

void SAMSpeechSynth::Render(bool consonant, float frequency, float vowel, float formant_shift,
                            float* excitation, float* output, unsigned int size) {
    frequency = clampNanLow(frequency, 0.f, 0.0625f);
    vowel = clampNanLow(vowel, 0.f, 1.f);
    formant_shift = clampNanLow(formant_shift, 0.f, 1.f);

    // The consonant depends on the controls at the moment of the trigger.
    if (consonant) {
        consonant_index_ = static_cast<float>(
            static_cast<int>(8.f * (vowel + 3.f * frequency + 7.f * formant_shift)) % kNumConsonants);
        consonant_samples_ = kConsonantDuration;
    }
    consonant_samples_ = std::max(consonant_samples_ - static_cast<int>(size), 0);
    const float phoneme =
        consonant_samples_ ? consonant_index_ + static_cast<float>(kNumVowels) : vowel * 7.9999f;
    uint32_t increments[3];
    float amplitudes[3];
    InterpolatePhonemeData(phoneme, formant_shift, increments, amplitudes);

    // Each pitch period restarts the formant sines, windowed by the falling ramp of the period.
    dsputil::StoredRamp frequency_ramp(frequency_, frequency, size);
    for (unsigned int i = 0; i < size; ++i) {
        const float f = frequency_ramp.next();
        float this_sample = next_sample_;
        phase_ += f;
        if (phase_ >= 1.f) {
            phase_ -= 1.f;
            const float t = phase_ / f;
            for (int k = 0; k < 3; ++k)
                formant_phase_[k] = static_cast<uint32_t>(static_cast<float>(increments[k]) * t);
            this_sample -= ThisBlepSample(t);
            next_sample_ = -NextBlepSample(t);
        } else {
            for (int k = 0; k < 3; ++k) formant_phase_[k] += increments[k];
            next_sample_ = 0.f;
        }
        const float a = this_sample - 0.5f - pulse_;
        pulse_ += a * std::min(16.f * f, 1.f);
        excitation[i] = a;

        float s = 0.f;
        for (int k = 0; k < 3; ++k) s += lut_sine[formant_phase_[k] >> 22] * amplitudes[k];
        output[i] = (1.f - phase_) * s;
        next_sample_ += phase_;
    }
}

}  // namespace mvoice
