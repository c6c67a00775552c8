#include "ChordEngine.h"

#include <algorithm>
#include <cmath>

#include "BandLimited.h"
#include "DesignedTables.h"
#include "Resources.h"

namespace mvoice {

const float chords[kNumChords][kChordNotes] = {
    {0.f, 0.01f, 11.99f, 12.f},  // oct
    {0.f, 7.01f, 7.f, 12.f},     // 5
    {0.f, 5.f, 7.f, 12.f},       // sus4
    {0.f, 3.f, 7.f, 12.f},       // m
    {0.f, 3.f, 7.f, 10.f},       // m7
    {0.f, 3.f, 10.f, 14.f},      // m9
    {0.f, 3.f, 10.f, 17.f},      // m11
    {0.f, 2.f, 9.f, 16.f},       // 6/9
    {0.f, 4.f, 11.f, 14.f},      // M9
    {0.f, 4.f, 7.f, 11.f},       // M7
    {0.f, 4.f, 7.f, 12.f},       // M
};

// Saw and square at the lowest octave, one octave up, two octaves up.
const float registrations[8][6] = {
    {0.f, 1.f, 0.f, 0.f, 0.f, 0.f},       {1.f, 0.f, 0.f, 0.f, 0.f, 0.f},
    {0.5f, 0.f, 0.5f, 0.f, 0.f, 0.f},     {0.33f, 0.f, 0.33f, 0.f, 0.33f, 0.f},
    {0.33f, 0.f, 0.f, 0.33f, 0.f, 0.33f}, {0.5f, 0.f, 0.f, 0.f, 0.f, 0.5f},
    {0.f, 0.5f, 0.f, 0.f, 0.f, 0.5f},     {0.f, 0.1f, 0.1f, 0.f, 0.2f, 0.6f},
};

const float fade_point[kChordVoices] = {0.55f, 0.47f, 0.49f, 0.51f, 0.53f};

namespace {
const int16_t* Wave(int n) {
    return wav_integrated_waves.data() + n * kWaveLength;
}
}  // namespace

const int16_t* const wavetable[15] = {
    Wave(177), Wave(182), Wave(180), Wave(48),  Wave(49),  Wave(50),  Wave(55),  Wave(167),
    Wave(166), Wave(165), Wave(164), Wave(163), Wave(162), Wave(161), Wave(160),
};

void DivideDownVoice::Init() {
    phase_ = next_sample_ = 0.f;
    segment_ = 0;
    frequency_ = 0.001f;
    std::fill(saw_gain_, saw_gain_ + 4, 0.f);
}

void DivideDownVoice::Render(float frequency, float gain, const float* registration, float* out,
                             unsigned size) {
    // The phase counts eight periods of the top saw: keep that saw at or below a quarter of the rate
    // and move the registration up by an octave for each halving.
    float f = 8.f * frequency;
    int shift = 0;
    while (f > 0.5f) {
        f *= 0.5f;
        shift += 2;
    }
    if (shift > 7) return;
    float c[7];
    for (int j = 0; j < 7; ++j) c[j] = j >= shift ? registration[j - shift] : 0.f;

    // A square is twice its saw less the saw an octave up.
    dsputil::StoredRamp fr(frequency_, f, size);
    dsputil::StoredRamp g1(saw_gain_[0], gain * (c[0] + 2.f * c[1]), size);
    dsputil::StoredRamp g2(saw_gain_[1], gain * (c[2] - c[1] + 2.f * c[3]), size);
    dsputil::StoredRamp g3(saw_gain_[2], gain * (c[4] - c[3] + 2.f * c[5]), size);
    dsputil::StoredRamp g4(saw_gain_[3], gain * (c[6] - c[5]), size);
    float next_sample = next_sample_;
    for (unsigned i = 0; i < size; ++i) {
        const float fi = fr.next();
        const float a = g1.next(), b = g2.next(), s = g3.next(), d4 = g4.next();
        float this_sample = next_sample;
        float correction = 0.f;
        phase_ += fi;
        int seg = static_cast<int>(phase_);
        float d = 0.f;
        if (seg == 8) {
            seg = 0;
            phase_ -= 8.f;
            d = -(a + b + s + d4);
        } else if (seg != segment_) {
            d = seg % 4 == 0 ? -(b + s + d4) : seg % 2 == 0 ? -(s + d4) : -d4;
        }
        if (d != 0.f) {
            const float t = (phase_ - static_cast<float>(seg)) / fi;
            this_sample += d * ThisBlepSample(t);
            correction = d * NextBlepSample(t);
        }
        out[i] += 2.f * this_sample;
        const float p4 = phase_ - static_cast<float>(seg & 4);
        const float p2 = phase_ - static_cast<float>(seg & 6);
        const float p1 = phase_ - static_cast<float>(seg);
        next_sample = correction + a * (phase_ - 4.f) * 0.125f + b * (p4 - 2.f) * 0.25f +
                      s * (p2 - 1.f) * 0.5f + d4 * (p1 - 0.5f);
        segment_ = seg;
    }
    next_sample_ = next_sample;
}

void WavetableVoice::Init() {
    phase_ = frequency_ = amplitude_ = wave_position_ = 0.f;
    smoother_ = differentiator_ = previous_value_ = 0.f;
}

void WavetableVoice::Render(float frequency, float amplitude, float wave_position, float* out,
                            unsigned size) {
    const float fw = std::min(1.004f * frequency, 0.25f);
    // The running sum's differences grow with frequency: (0.95 - f) / (f x 131072) brings them back.
    dsputil::StoredRamp fr(frequency_, fw, size);
    dsputil::StoredRamp am(amplitude_, (1.f - 2.f * fw) * amplitude * (0.95f - fw) / (fw * 131072.f), size);
    dsputil::StoredRamp wp(wave_position_, wave_position, size);
    for (unsigned i = 0; i < size; ++i) {
        const float f = fr.next();
        const float a = am.next();
        const float position = wp.next();
        const float c = std::min(256.f * f, 1.f);
        phase_ += f;
        if (phase_ >= 1.f) phase_ -= 1.f;
        const int j = static_cast<int>(position);
        const float fj = position - static_cast<float>(j);
        const float p = phase_ * 256.f;
        const int s = static_cast<int>(p);
        const float fs = p - static_cast<float>(s);
        const int16_t* w0 = wavetable[j];
        const int16_t* w1 = wavetable[j + 1];
        const float v0 = w0[s] + fs * static_cast<float>(w0[s + 1] - w0[s]);
        const float v1 = w1[s] + fs * static_cast<float>(w1[s + 1] - w1[s]);
        const float v = v0 + fj * (v1 - v0);
        differentiator_ += c * ((v - previous_value_) - differentiator_);
        previous_value_ = v;
        smoother_ += 0.5f * c * (differentiator_ - smoother_);
        out[i] += smoother_ * a;
    }
}

void ChordEngine::Init(dsputil::BufferAllocator* allocator) {
    for (auto& v : divide_down_voice_) v.Init();
    for (auto& v : wavetable_voice_) v.Init();
    morph_lp_ = timbre_lp_ = 0.f;
    ratios_ = allocator->Allocate<float>(kNumChords * kChordNotes);
}

void ChordEngine::Reset() {
    // The buffer is shared with the other engines: rebuilt whenever this engine is picked.
    for (int c = 0; c < kNumChords; ++c)
        for (int n = 0; n < kChordNotes; ++n)
            ratios_[c * kChordNotes + n] = dsputil::PitchRatioFromSemitones(chords[c][n]);
}

int ChordEngine::ComputeChordInversion(int chord, float inversion, float* ratio, float* amplitude) const {
    const float* notes = ratios_ + chord * kChordNotes;
    const float x = 20.f * inversion;
    const int k = static_cast<int>(x);
    const int rotations = k / 4;
    const int r = k % 4;
    const float frac = x - static_cast<float>(k);
    int mask = 0;
    for (int i = 0; i < kChordNotes; ++i) {
        const int v = (i - rotations + kChordVoices) % kChordVoices;
        const int u = (v + kChordVoices - 1) % kChordVoices;
        const float octaves = static_cast<float>(1 << ((k + 3 - i) / 4));
        const float note = notes[i] * octaves * 0.25f;
        if (i < r) {
            ratio[u] = note;
            amplitude[u] = 0.25f;
        } else if (i == r) {
            ratio[v] = note;
            amplitude[v] = 0.25f * (1.f - frac);
            ratio[u] = 2.f * note;
            amplitude[u] = 0.25f * frac;
        } else {
            ratio[v] = note;
            amplitude[v] = 0.25f;
        }
        if (i == 0) mask = r > 0 ? 1 << u : (1 << u) | (1 << v);
    }
    return mask;
}

void ChordEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                         bool*) {
    const int chord = static_cast<int>(std::min(std::max(11.f * parameters.harmonics, 0.f), 10.f));
    morph_lp_ += 0.1f * (parameters.morph - morph_lp_);
    timbre_lp_ += 0.1f * (parameters.timbre - timbre_lp_);

    const float p = std::max(1.f - 2.15f * morph_lp_, 0.f) * 6.999f;
    const int row = static_cast<int>(p);
    const float fraction = p - static_cast<float>(row);
    float registration[7];
    for (int j = 0; j < 6; ++j)
        registration[j] =
            registrations[row][j] + fraction * (registrations[row + 1][j] - registrations[row][j]);
    registration[6] = 0.f;

    float ratio[kChordVoices], amplitude[kChordVoices];
    const int root_mask = ComputeChordInversion(chord, timbre_lp_, ratio, amplitude);
    std::fill(out, out + size, 0.f);
    std::fill(aux, aux + size, 0.f);

    const float f = NoteFrequency(parameters.note) * 0.998f;
    const float wave_position = std::max((morph_lp_ - 0.535f) * 2.15f, 0.f) * 13.9999f;
    for (int v = 0; v < kChordVoices; ++v) {
        const float fv = f * ratio[v];
        float* destination = (root_mask & (1 << v)) ? aux : out;
        const float w = std::min(std::max((morph_lp_ - fade_point[v]) * 50.f, 0.f), 1.f);
        // The divide-down sound stops above an eighth of the rate, where its top saw would alias.
        const float headroom = 4.f - 32.f * fv;
        const float divide_down_gain = headroom < 0.f ? 0.f : std::min(headroom, 1.f) * (1.f - w);
        if (w != 0.f) wavetable_voice_[v].Render(fv, w * amplitude[v], wave_position, destination, size);
        if (divide_down_gain != 0.f)
            divide_down_voice_[v].Render(fv, divide_down_gain * amplitude[v], registration, destination,
                                         size);
    }
    for (unsigned i = 0; i < size; ++i) {
        out[i] += aux[i];
        aux[i] *= 3.f;
    }
}

}  // namespace mvoice
