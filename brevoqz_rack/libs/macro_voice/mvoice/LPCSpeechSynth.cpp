#include "LPCSpeechSynth.h"

#include <algorithm>

#include "BandLimited.h"
#include "dsputil/DspUtil.h"
#include "dsputil/Random.h"
#include "basic_blocks/dsp/Clamp.h"

namespace mvoice {
namespace {
using vlk::basic_blocks::dsp::clampNanLow;

float Lerp(float a, float b, float t) {
    return a + t * (b - a);
}

// Fields of a word's bit stream: bits are taken from each byte least significant first, and a field's
// first bit is its most significant.
class BitReader {
  public:
    BitReader(const uint8_t* data, int size) : data_(data), bits_(size > 0 ? size * 8 : 0) {}

    // False, and nothing read, when the data ends first.
    bool Read(int width, int& value) {
        if (position_ + width > bits_) return false;
        value = 0;
        for (int i = 0; i < width; ++i, ++position_)
            value = (value << 1) | ((data_[position_ >> 3] >> (position_ & 7)) & 1);
        return true;
    }
    int bytes_used() const { return (position_ + 7) >> 3; }

  private:
    const uint8_t* data_;
    int bits_;
    int position_{0};
};
}  // namespace

const uint8_t LPCSpeechSynthWordBank::energy_lut_[16] = {0,  2,  3,  4,  5,  7,   10,  15,
                                                         20, 32, 41, 57, 81, 114, 161, 255};
const uint8_t LPCSpeechSynthWordBank::period_lut_[64] = {
    0,  16, 17, 18, 19, 20, 21, 22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34, 35, 36,
    37, 38, 39, 40, 41, 42, 43, 45,  47,  49,  51,  53,  54,  57,  59,  61,  63,  66,  69,  71, 73, 77,
    79, 81, 85, 87, 92, 95, 99, 102, 106, 110, 115, 119, 123, 128, 133, 138, 143, 149, 154, 160};
const int16_t LPCSpeechSynthWordBank::k0_lut_[32] = {
    -32064, -31872, -31808, -31680, -31552, -31424, -31232, -30848, -30592, -30336, -30016,
    -29696, -29376, -28928, -28480, -27968, -26368, -24256, -21632, -18368, -14528, -10048,
    -5184,  0,      5184,   10048,  14528,  18368,  21632,  24256,  26368,  27968};
const int16_t LPCSpeechSynthWordBank::k1_lut_[32] = {
    -20992, -19328, -17536, -15552, -13440, -11200, -8768, -6272, -3712, -1088, 1536,
    4160,   6720,   9216,   11584,  13824,  15936,  17856, 19648, 21248, 22656, 24000,
    25152,  26176,  27072,  27840,  28544,  29120,  29632, 30080, 30464, 32384};
const int8_t LPCSpeechSynthWordBank::k2_lut_[16] = {-110, -97, -83, -70, -56, -43, -29, -16,
                                                    -2,   11,  25,  38,  52,  65,  79,  92};
const int8_t LPCSpeechSynthWordBank::k3_lut_[16] = {-82, -68, -54, -40, -26, -12, 1,   15,
                                                    29,  43,  57,  71,  85,  99,  113, 126};
const int8_t LPCSpeechSynthWordBank::k4_lut_[16] = {-82, -70, -59, -47, -35, -24, -12, -1,
                                                    11,  23,  34,  46,  57,  69,  81,  92};
const int8_t LPCSpeechSynthWordBank::k5_lut_[16] = {-64, -53, -42, -31, -20, -9, 3,  14,
                                                    25,  36,  47,  58,  69,  80, 91, 102};
const int8_t LPCSpeechSynthWordBank::k6_lut_[16] = {-77, -65, -53, -41, -29, -17, -5, 7,
                                                    19,  31,  43,  55,  67,  79,  90, 102};
const int8_t LPCSpeechSynthWordBank::k7_lut_[8] = {-64, -40, -16, 7, 31, 55, 79, 102};
const int8_t LPCSpeechSynthWordBank::k8_lut_[8] = {-64, -44, -24, -4, 16, 37, 57, 77};
const int8_t LPCSpeechSynthWordBank::k9_lut_[8] = {-51, -33, -15, 4, 22, 32, 59, 77};

const LPCSpeechSynth::Frame LPCSpeechSynthController::phonemes_[15] = {
    {192, 80, -18368, 11584, 52, 29, 23, 14, -17, 79, 37, 4},
    {192, 80, -14528, 1536, 38, 29, 11, 14, -41, 79, 57, 4},
    {192, 80, 14528, 9216, 25, -54, -70, 36, 19, 79, 57, 22},
    {192, 80, -14528, -13440, 38, 57, 57, 14, -53, 7, 37, 77},
    {192, 80, -26368, 4160, 11, 15, -1, 36, -41, 31, 77, 22},
    {15, 0, 5184, 9216, -29, -12, 0, 0, 0, 0, 0, 0},
    {10, 0, 27968, 17856, 25, 43, -24, -20, -53, 55, -4, -51},
    {128, 160, 14528, -3712, -43, -26, -24, -20, -53, 55, -4, -51},
    {128, 160, 10048, 11584, -16, 15, 0, 0, 0, 0, 0, 0},
    {224, 100, 18368, -13440, -97, -26, -12, -53, -41, 7, 57, 32},
    {192, 80, -10048, 9216, -70, 15, 34, -20, -17, 31, -24, 22},
    {96, 160, -18368, 17856, -29, -12, -35, 3, -5, 7, 37, 22},
    {64, 80, -21632, -6272, -83, 29, 57, 3, -5, 7, 16, 32},
    {192, 80, 0, -1088, 11, -26, -24, -9, -5, 55, 37, 22},
    {64, 80, 21632, -17536, -97, 85, 57, -20, -17, 31, -4, 59},
};

// ------------------------------------------------------------------------------------------------

void LPCSpeechSynth::Init() {
    phase_ = 0.f;
    frequency_ = 0.0125f;
    noise_energy_ = 0.f;
    pulse_energy_ = 0.f;
    next_sample_ = 0.f;
    pulse_position_ = 0;
    std::fill(k_, k_ + 10, 0.f);
    std::fill(s_, s_ + 10, 0.f);
}

void LPCSpeechSynth::PlayFrame(const Frame& f1, const Frame& f2, float t) {
    const float e1 = static_cast<float>(f1.energy) / 256.f;
    const float e2 = static_cast<float>(f2.energy) / 256.f;
    const bool voiced1 = f1.period != 0;
    const bool voiced2 = f2.period != 0;
    const float p1 = voiced1 ? 1.f / static_cast<float>(f1.period) : 0.f;
    const float p2 = voiced2 ? 1.f / static_cast<float>(f2.period) : 0.f;
    // An unvoiced frame has no pitch of its own: the voiced neighbour's pitch glides from or to the
    // one playing now.
    if (voiced1 && voiced2) {
        frequency_ = Lerp(p1, p2, t);
        pulse_energy_ = Lerp(e1, e2, t);
        noise_energy_ = 0.f;
    } else if (voiced1) {
        frequency_ = Lerp(p1, frequency_, t);
        pulse_energy_ = e1 * (1.f - t);
        noise_energy_ = t * e2;
    } else if (voiced2) {
        frequency_ = Lerp(frequency_, p2, t);
        pulse_energy_ = t * e2;
        noise_energy_ = e1 * (1.f - t);
    } else {
        pulse_energy_ = 0.f;
        noise_energy_ = Lerp(e1, e2, t);
    }

    const int16_t wide1[2] = {f1.k0, f1.k1};
    const int16_t wide2[2] = {f2.k0, f2.k1};
    for (int i = 0; i < 2; ++i)
        k_[i] = Lerp(static_cast<float>(wide1[i]) / 32768.f, static_cast<float>(wide2[i]) / 32768.f, t);
    const int8_t narrow1[8] = {f1.k2, f1.k3, f1.k4, f1.k5, f1.k6, f1.k7, f1.k8, f1.k9};
    const int8_t narrow2[8] = {f2.k2, f2.k3, f2.k4, f2.k5, f2.k6, f2.k7, f2.k8, f2.k9};
    for (int i = 0; i < 8; ++i)
        k_[i + 2] = Lerp(static_cast<float>(narrow1[i]) / 128.f, static_cast<float>(narrow2[i]) / 128.f, t);
}

void LPCSpeechSynth::Render(float prosody_amount, float pitch_shift, float* excitation, float* output,
                            unsigned int size) {
    // Prosody 0 flattens the pitch to 100 Hz at 8 kHz.
    const float f = clampNanLow((0.0125f + (frequency_ - 0.0125f) * prosody_amount) * pitch_shift, 0.f, 0.5f);
    for (unsigned int i = 0; i < size; ++i) {
        float this_sample = next_sample_;
        phase_ += f;
        if (phase_ >= 1.f) {
            phase_ -= 1.f;
            const float t = phase_ / f;
            // The restarting pulse cuts off the old one: a step the size of where the old pulse would
            // have been, band-limited. Positions past the pulse's end contribute nothing.
            float d = 0.f;
            const int offset = static_cast<int>(32.f * t);
            if (pulse_position_ < kPulseLength) {
                pulse_position_ -= offset;
                d = -(pulse_energy_ * static_cast<float>(lut_lpc_excitation_pulse[pulse_position_]) / 128.f);
            }
            pulse_position_ = offset;
            this_sample += d * ThisBlepSample(t);
            next_sample_ = d * NextBlepSample(t);
        } else {
            next_sample_ = 0.f;
        }

        const uint32_t word = dsputil::Random::GetWord();
        const float noise = static_cast<int32_t>(word) < 65536 ? -noise_energy_ : noise_energy_;

        if (pulse_position_ < kPulseLength) {
            next_sample_ +=
                pulse_energy_ * static_cast<float>(lut_lpc_excitation_pulse[pulse_position_]) / 128.f;
            pulse_position_ += 32;
        }

        const float x = (this_sample + noise) * 1.5f;
        float u[10];
        u[9] = x - k_[9] * s_[9];
        for (int j = 8; j >= 0; --j) u[j] = u[j + 1] - k_[j] * s_[j];
        const float y = clampNanLow(u[0], -2.f, 2.f);
        for (int j = 8; j >= 1; --j) s_[j + 1] = s_[j] + k_[j] * u[j];
        s_[1] = s_[0] + k_[0] * y;
        s_[0] = y;

        excitation[i] = x;
        output[i] = y;
    }
}

// ------------------------------------------------------------------------------------------------

void LPCSpeechSynthWordBank::Init(const LPCSpeechSynthWordBankData* banks, int num_banks,
                                  dsputil::BufferAllocator* allocator) {
    banks_ = banks;
    num_banks_ = banks ? num_banks : 0;
    frames_ = allocator->Allocate<LPCSpeechSynth::Frame>(kMaxFrames);
    Reset();
}

void LPCSpeechSynthWordBank::Reset() {
    num_frames_ = 0;
    loaded_bank_ = -1;
    num_words_ = 0;
    std::fill(word_boundaries_, word_boundaries_ + kMaxWords + 1, 0);
}

int LPCSpeechSynthWordBank::LoadNextWord(const uint8_t* data, int size) {
    BitReader bits(data, size);
    // What a frame does not send it keeps from the previous frame of the same word.
    LPCSpeechSynth::Frame frame{};
    auto append = [this](const LPCSpeechSynth::Frame& f) {
        if (frames_ && num_frames_ < kMaxFrames) frames_[num_frames_++] = f;
    };
    for (;;) {
        int code;
        if (!bits.Read(4, code) || code == 15) break;
        if (code == 0) {
            frame.energy = 0;
            append(frame);
            continue;
        }
        int repeat, period;
        if (!bits.Read(1, repeat) || !bits.Read(6, period)) break;
        LPCSpeechSynth::Frame next = frame;
        next.energy = energy_lut_[code];
        next.period = period_lut_[period];
        if (!repeat) {
            int c[10];
            const int widths[10] = {5, 5, 4, 4, 4, 4, 4, 3, 3, 3};
            // Unvoiced frames send only the first four coefficients.
            const int count = next.period == 0 ? 4 : 10;
            bool complete = true;
            for (int i = 0; i < count && complete; ++i) complete = bits.Read(widths[i], c[i]);
            if (!complete) break;
            next.k0 = k0_lut_[c[0]];
            next.k1 = k1_lut_[c[1]];
            next.k2 = k2_lut_[c[2]];
            next.k3 = k3_lut_[c[3]];
            if (count == 10) {
                next.k4 = k4_lut_[c[4]];
                next.k5 = k5_lut_[c[5]];
                next.k6 = k6_lut_[c[6]];
                next.k7 = k7_lut_[c[7]];
                next.k8 = k8_lut_[c[8]];
                next.k9 = k9_lut_[c[9]];
            }
        }
        frame = next;
        append(frame);
    }
    return bits.bytes_used();
}

bool LPCSpeechSynthWordBank::Load(int bank) {
    if (bank < 0 || bank >= num_banks_ || bank == loaded_bank_) return false;
    num_frames_ = 0;
    num_words_ = 0;
    const LPCSpeechSynthWordBankData& b = banks_[bank];
    // Without a frame buffer the bank is taken as empty. Words past the boundary table and frames
    // past the buffer are left out.
    int offset = 0;
    while (frames_ && b.data && offset < b.size && num_words_ < kMaxWords) {
        word_boundaries_[num_words_] = num_frames_;
        const int used = LoadNextWord(b.data + offset, b.size - offset);
        if (used <= 0) break;
        ++num_words_;
        offset += used;
    }
    word_boundaries_[num_words_] = num_frames_;
    loaded_bank_ = bank;
    return true;
}

// ------------------------------------------------------------------------------------------------

void LPCSpeechSynthController::Init(LPCSpeechSynthWordBank* word_bank) {
    clock_phase_ = 0.f;
    sample_[0] = sample_[1] = 0.f;
    next_sample_[0] = next_sample_[1] = 0.f;
    gain_ = 0.f;
    synth_.Init();
    playback_frame_ = -1;
    last_playback_frame_ = -1;
    remaining_frame_samples_ = 0;
    word_bank_ = word_bank;
}

const LPCSpeechSynth::Frame& LPCSpeechSynthController::FrameAt(const LPCSpeechSynth::Frame* frames, int size,
                                                               int i) {
    static const LPCSpeechSynth::Frame kSilence{};
    if (size <= 0) return kSilence;
    return frames[std::clamp(i, 0, size - 1)];
}

void LPCSpeechSynthController::Render(bool free_running, bool trigger, int bank, float frequency,
                                      float prosody_amount, float speed, float address, float formant_shift,
                                      float gain, float* excitation, float* output, unsigned int size) {
    address = clampNanLow(address, 0.f, 1.f);
    formant_shift = clampNanLow(formant_shift, 0.f, 1.f);
    frequency = clampNanLow(frequency, 0.f, 0.5f);

    const float clock_ratio = dsputil::PitchRatioFromSemitones((formant_shift - 0.5f) * 36.f);
    // Shifting the formants far also stretches or shortens the frames; speed shortens them.
    float rate_offset = 0.f;
    if (formant_shift < 0.4f)
        rate_offset = -45.f * (formant_shift - 0.4f);
    else if (formant_shift > 0.6f)
        rate_offset = -45.f * (formant_shift - 0.6f);
    rate_offset = clampNanLow(rate_offset - 24.f * speed, -96.f, 96.f);
    const int duration = static_cast<int>(static_cast<float>(kBaseFrameDuration) *
                                          dsputil::PitchRatioFromSemitones(rate_offset));

    // The source: the built-in vowels and consonants, or a decoded bank.
    const LPCSpeechSynth::Frame* frames = phonemes_;
    int stored = 15;
    int scanned = kNumVowels;
    if (bank != -1) {
        if (word_bank_->Load(bank)) playback_frame_ = last_playback_frame_ = -1;
        frames = word_bank_->frames();
        stored = scanned = word_bank_->num_frames();
    }

    if (trigger) {
        if (bank == -1) {
            // One consonant, picked by the controls at the moment of the trigger.
            const int v = static_cast<int>(8.f * (address + 3.f * formant_shift + 7.f * frequency)) % 10;
            playback_frame_ = v + kNumVowels;
            last_playback_frame_ = v + kNumVowels + 1;
        } else {
            const int n = word_bank_->num_words();
            const int w = std::min(static_cast<int>(static_cast<float>(n) * address), n - 1);
            if (n > 0 && word_bank_->word_boundary(w + 1) > word_bank_->word_boundary(w)) {
                playback_frame_ = word_bank_->word_boundary(w);
                last_playback_frame_ = word_bank_->word_boundary(w + 1) - 1;
            } else {
                playback_frame_ = last_playback_frame_ = -1;
            }
        }
        remaining_frame_samples_ = 0;
    }

    const int block = static_cast<int>(size);
    if (playback_frame_ != -1 && remaining_frame_samples_ == 0) {
        const int p = playback_frame_;
        synth_.PlayFrame(FrameAt(frames, stored, p), FrameAt(frames, stored, p + 1), 0.f);
        playback_frame_ = p + 1;
        // Vowel mode and looping words go back to scanning; a triggered word holds its last frame.
        if (playback_frame_ >= last_playback_frame_)
            playback_frame_ = free_running || bank == -1 ? -1 : last_playback_frame_;
        remaining_frame_samples_ = std::max(duration - block, 0);
    } else if (remaining_frame_samples_ > 0) {
        remaining_frame_samples_ = std::max(remaining_frame_samples_ - block, 0);
    } else if (scanned < 2) {
        synth_.PlayFrame(FrameAt(frames, stored, 0), FrameAt(frames, stored, 0), 0.f);
    } else {
        const float x = (static_cast<float>(scanned) - 1.0001f) * address;
        const int i = static_cast<int>(x);
        synth_.PlayFrame(FrameAt(frames, stored, i), FrameAt(frames, stored, i + 1),
                         x - static_cast<float>(i));
    }

    // The synthesizer runs at clock_ratio x 8 kHz; each of its samples is a step, band-limited where
    // it falls between two voice samples.
    const float step = clock_ratio / 6.f;
    const float pitch_shift = frequency * 48000.f / (100.f * clock_ratio);
    dsputil::StoredRamp gain_ramp(gain_, gain, size);
    for (unsigned int i = 0; i < size; ++i) {
        float this_sample[2] = {next_sample_[0], next_sample_[1]};
        next_sample_[0] = next_sample_[1] = 0.f;
        clock_phase_ += step;
        if (clock_phase_ >= 1.f) {
            clock_phase_ -= 1.f;
            const float t = clock_phase_ / step;
            float rendered[2];
            synth_.Render(prosody_amount, pitch_shift, &rendered[0], &rendered[1], 1);
            for (int j = 0; j < 2; ++j) {
                const float d = rendered[j] - sample_[j];
                this_sample[j] += d * ThisBlepSample(t);
                next_sample_[j] += d * NextBlepSample(t);
                sample_[j] = rendered[j];
            }
        }
        next_sample_[0] += sample_[0];
        next_sample_[1] += sample_[1];
        const float g = gain_ramp.next();
        excitation[i] = this_sample[0] * g;
        output[i] = this_sample[1] * g;
    }
}

}  // namespace mvoice
