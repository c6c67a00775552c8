#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "dsputil/BufferAllocator.h"
#include "dsputil/Random.h"
#include "mvoice/FormantSpeechSynth.h"
#include "mvoice/LPCSpeechSynth.h"
#include "mvoice/Resources.h"
#include "mvoice/SpeechEngine.h"
#include "mvoice/Voice.h"

using namespace mvoice;
using Frame = LPCSpeechSynth::Frame;
using Bank = LPCSpeechSynthWordBank;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
constexpr int kFrameBufferBytes = 1024 * 14;

// A word's bit stream as the decoder reads it: bytes fill from their least significant bit, fields go
// out most significant bit first.
struct BitStream {
    std::vector<uint8_t> bytes;
    int bit{0};
    void put(int value, int width) {
        for (int j = width - 1; j >= 0; --j, ++bit) {
            if (bit % 8 == 0) bytes.push_back(0);
            if ((value >> j) & 1) bytes.back() |= static_cast<uint8_t>(1 << (bit % 8));
        }
    }
    void voiced(int energy, int period, std::vector<int> k) {
        put(energy, 4);
        put(0, 1);
        put(period, 6);
        const int widths[10] = {5, 5, 4, 4, 4, 4, 4, 3, 3, 3};
        for (size_t i = 0; i < k.size(); ++i) put(k[i], widths[i]);
    }
    void stop() {
        put(15, 4);
        bit = static_cast<int>(bytes.size()) * 8;
    }
};

// A word bank over its own exactly sized heap buffer, so a read outside the frames is caught.
struct BankRig {
    std::vector<uint8_t> memory;
    dsputil::BufferAllocator allocator;
    std::vector<LPCSpeechSynthWordBankData> table;
    Bank bank;
    explicit BankRig(std::vector<LPCSpeechSynthWordBankData> banks, size_t bytes = kFrameBufferBytes)
        : memory(bytes), allocator(memory.data(), bytes), table(std::move(banks)) {
        bank.Init(table.data(), static_cast<int>(table.size()), &allocator);
    }
};

double goertzel(const std::vector<float>& x, double hz, double rate) {
    double s1 = 0, s2 = 0;
    const double c = 2 * std::cos(2 * kPi * hz / rate);
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2));
}

// Reflection coefficients of a cascade of two-pole resonators (Hz, bandwidth Hz at 8 kHz), by the
// step-down recursion, quantised to the decoder's nearest codes.
Frame designedVowel(const std::vector<std::pair<double, double>>& formants, uint8_t energy, uint8_t period) {
    std::vector<double> a{1.0};
    for (auto [f, b] : formants) {
        const double r = std::exp(-kPi * b / 8000.0);
        const double c[3] = {1.0, -2.0 * r * std::cos(2 * kPi * f / 8000.0), r * r};
        std::vector<double> out(a.size() + 2, 0.0);
        for (size_t i = 0; i < a.size(); ++i)
            for (int j = 0; j < 3; ++j) out[i + j] += a[i] * c[j];
        a = out;
    }
    std::vector<double> p(a.begin() + 1, a.end());
    double k[10];
    for (int m = 10; m >= 1; --m) {
        const double km = p[m - 1];
        k[m - 1] = km;
        std::vector<double> q(m - 1);
        for (int i = 0; i < m - 1; ++i) q[i] = (p[i] - km * p[m - 2 - i]) / (1 - km * km);
        p = q;
    }
    auto nearest = [](const auto* table, int n, double value) {
        int best = 0;
        for (int c = 1; c < n; ++c)
            if (std::fabs(table[c] - value) < std::fabs(table[best] - value)) best = c;
        return table[best];
    };
    return {energy,
            period,
            nearest(Bank::k0_lut_, 32, k[0] * 32768),
            nearest(Bank::k1_lut_, 32, k[1] * 32768),
            nearest(Bank::k2_lut_, 16, k[2] * 128),
            nearest(Bank::k3_lut_, 16, k[3] * 128),
            nearest(Bank::k4_lut_, 16, k[4] * 128),
            nearest(Bank::k5_lut_, 16, k[5] * 128),
            nearest(Bank::k6_lut_, 16, k[6] * 128),
            nearest(Bank::k7_lut_, 8, k[7] * 128),
            nearest(Bank::k8_lut_, 8, k[8] * 128),
            nearest(Bank::k9_lut_, 8, k[9] * 128)};
}

bool sameCoefficients(const Frame& a, const Frame& b) {
    return a.k0 == b.k0 && a.k1 == b.k1 && a.k2 == b.k2 && a.k3 == b.k3 && a.k4 == b.k4 && a.k5 == b.k5 &&
           a.k6 == b.k6 && a.k7 == b.k7 && a.k8 == b.k8 && a.k9 == b.k9;
}

double rms(const std::vector<float>& x, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / double(to - from));
}
}  // namespace

TEST(KorrelSpeechTables, TranscribedEntriesAndTheExcitationPulse) {
    EXPECT_EQ(Bank::energy_lut_[15], 255);
    EXPECT_EQ(Bank::period_lut_[29], 45);
    EXPECT_EQ(Bank::period_lut_[63], 160);
    EXPECT_EQ(Bank::k0_lut_[23], 0);
    EXPECT_EQ(Bank::k1_lut_[31], 32384);
    EXPECT_EQ(Bank::k9_lut_[5], 32);
    const Frame& f = LPCSpeechSynthController::phonemes_[9];
    EXPECT_EQ(f.energy, 224);
    EXPECT_EQ(f.k0, 18368);
    EXPECT_EQ(f.k9, 32);
    EXPECT_EQ(NaiveSpeechSynth::phonemes_[1][3][1][1], 16);
    EXPECT_EQ(NaiveSpeechSynth::phonemes_[4][4][0][0], 63);
    EXPECT_EQ(SAMSpeechSynth::phonemes_[8].formant[2].amplitude, 14);
    EXPECT_EQ(SAMSpeechSynth::phonemes_[3].formant[1].frequency, 189);
    EXPECT_EQ(SAMSpeechSynth::formant_amplitude_lut[15], 0.493745f);

    const int start[16] = {0, 0, 0, 0, 1, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9};
    const int every32[20] = {0,   48, 127, 1,  -30, -35, -25, -29, -64, -19,
                             -13, 21, 13,  34, 21,  26,  11,  6,   -7,  -2};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(lut_lpc_excitation_pulse[i], start[i]) << i;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(lut_lpc_excitation_pulse[32 * i], every32[i]) << i;
    EXPECT_EQ(lut_lpc_excitation_pulse[61], 127);
    EXPECT_EQ(lut_lpc_excitation_pulse[245], -73);
    EXPECT_EQ(lut_lpc_excitation_pulse[639], 0);
    int lo = 0, hi = 0;
    for (int i = 0; i < 640; ++i) {
        lo = std::min<int>(lo, lut_lpc_excitation_pulse[i]);
        hi = std::max<int>(hi, lut_lpc_excitation_pulse[i]);
    }
    EXPECT_EQ(hi, 127);
    EXPECT_EQ(lo, -73);
}

TEST(KorrelSpeechWordBank, DecodesFieldsRepeatsUnvoicedAndSilentFrames) {
    // Raw bytes: a silent frame, then energy code 1 (bits 0001 from bit 4 up), a repeat with period
    // code 32, then the stop code: three bytes.
    const uint8_t raw[3] = {0x80, 0x83, 0x07};
    BankRig rig({{raw, 3}});
    EXPECT_EQ(rig.bank.LoadNextWord(raw, 3), 3);
    ASSERT_EQ(rig.bank.num_frames(), 2);
    EXPECT_EQ(rig.bank.frames()[0].energy, 0);
    EXPECT_EQ(rig.bank.frames()[1].energy, 2);
    EXPECT_EQ(rig.bank.frames()[1].period, 51);

    BitStream s;
    s.voiced(9, 5, {1, 2, 3, 4, 5, 6, 7, 1, 2, 3});
    s.put(12, 4);  // repeat: new energy and period, old coefficients
    s.put(1, 1);
    s.put(7, 6);
    s.put(3, 4);  // unvoiced: k0..k3 only
    s.put(0, 1);
    s.put(0, 6);
    for (int c : {31, 30}) s.put(c, 5);
    for (int c : {15, 14}) s.put(c, 4);
    s.put(0, 4);  // silent: keeps period and coefficients
    s.stop();
    const int first = static_cast<int>(s.bytes.size());
    s.put(0, 4);  // a new word starts from zeroed fields
    s.stop();
    BankRig words({{s.bytes.data(), static_cast<int>(s.bytes.size())}});
    ASSERT_TRUE(words.bank.Load(0));
    EXPECT_EQ(words.bank.num_words(), 2);
    EXPECT_EQ(words.bank.word_boundary(1), 4);
    ASSERT_EQ(words.bank.num_frames(), 5);
    const Frame* f = words.bank.frames();
    EXPECT_EQ(f[0].energy, 32);
    EXPECT_EQ(f[0].period, 20);
    EXPECT_EQ(f[0].k0, Bank::k0_lut_[1]);
    EXPECT_EQ(f[0].k1, Bank::k1_lut_[2]);
    EXPECT_EQ(f[0].k6, Bank::k6_lut_[7]);
    EXPECT_EQ(f[0].k9, Bank::k9_lut_[3]);
    EXPECT_EQ(f[1].energy, 81);
    EXPECT_EQ(f[1].period, 22);
    EXPECT_TRUE(sameCoefficients(f[1], f[0]));
    EXPECT_EQ(f[2].period, 0);
    EXPECT_EQ(f[2].k0, Bank::k0_lut_[31]);
    EXPECT_EQ(f[2].k3, Bank::k3_lut_[14]);
    EXPECT_EQ(f[2].k4, f[0].k4);
    EXPECT_EQ(f[2].k9, f[0].k9);
    EXPECT_EQ(f[3].energy, 0);
    EXPECT_TRUE(sameCoefficients(f[3], f[2]));
    EXPECT_EQ(f[4].period, 0);
    EXPECT_EQ(f[4].k0, 0);
    EXPECT_EQ(f[4].k9, 0);
    words.bank.Reset();
    EXPECT_EQ(words.bank.LoadNextWord(s.bytes.data(), first), first);
}

TEST(KorrelSpeechWordBank, TheBanksHoldTheirWordsWithinTheLimits) {
    const int words[5] = {7, 11, 26, 26, 22};
    const int frames[5] = {229, 229, 524, 604, 926};
    BankRig rig({word_banks_, word_banks_ + 5});
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE(b);
        ASSERT_TRUE(rig.bank.Load(b));
        EXPECT_FALSE(rig.bank.Load(b));
        EXPECT_EQ(rig.bank.num_words(), words[b]);
        EXPECT_NEAR(rig.bank.num_frames(), frames[b], frames[b] / 20);
        EXPECT_LE(rig.bank.num_frames(), Bank::kMaxFrames);
        int unvoiced = 0, voiced = 0;
        for (int w = 0; w < rig.bank.num_words(); ++w) {
            ASSERT_GT(rig.bank.word_boundary(w + 1), rig.bank.word_boundary(w) + 1);
            // Words end in silence, so a held last frame is quiet.
            EXPECT_EQ(rig.bank.frames()[rig.bank.word_boundary(w + 1) - 1].energy, 0);
        }
        for (int i = 0; i < rig.bank.num_frames(); ++i) {
            const Frame& f = rig.bank.frames()[i];
            if (f.energy == 0) continue;
            ++(f.period == 0 ? unvoiced : voiced);
        }
        EXPECT_GT(unvoiced, 0);
        EXPECT_GT(voiced, rig.bank.num_frames() / 2);

        // Word by word, the decoder uses up exactly the bank's bytes.
        int offset = 0, n = 0;
        while (offset < word_banks_[b].size) {
            offset += rig.bank.LoadNextWord(word_banks_[b].data + offset, word_banks_[b].size - offset);
            ++n;
        }
        EXPECT_EQ(offset, word_banks_[b].size);
        EXPECT_EQ(n, words[b]);
    }
    EXPECT_FALSE(rig.bank.Load(5));
    EXPECT_EQ(rig.bank.loaded_bank(), 4);
    rig.bank.Reset();
    EXPECT_EQ(rig.bank.num_frames(), 0);
    EXPECT_TRUE(rig.bank.Load(4));
}

TEST(KorrelSpeechWordBank, LoadingIsBoundedByTheBufferTheTableAndTheBanksEnd) {
    // No stop code: the word ends with the bank's last whole frame.
    BitStream open;
    open.voiced(9, 5, {1, 2, 3, 4, 5, 6, 7, 1, 2, 3});
    open.put(9, 4);
    BankRig cut({{open.bytes.data(), static_cast<int>(open.bytes.size())}});
    ASSERT_TRUE(cut.bank.Load(0));
    EXPECT_EQ(cut.bank.num_words(), 1);
    EXPECT_EQ(cut.bank.num_frames(), 1);

    // 40 words: the boundary table keeps 31.
    BitStream many;
    for (int w = 0; w < 40; ++w) {
        many.put(0, 4);
        many.stop();
    }
    BankRig table({{many.bytes.data(), static_cast<int>(many.bytes.size())}});
    ASSERT_TRUE(table.bank.Load(0));
    EXPECT_EQ(table.bank.num_words(), Bank::kMaxWords);
    EXPECT_EQ(table.bank.word_boundary(Bank::kMaxWords), Bank::kMaxWords);

    // 1100 frames: the buffer keeps 1024.
    BitStream longWord;
    for (int i = 0; i < 1100; ++i) longWord.put(0, 4);
    longWord.stop();
    BankRig buffer({{longWord.bytes.data(), static_cast<int>(longWord.bytes.size())}});
    ASSERT_TRUE(buffer.bank.Load(0));
    EXPECT_EQ(buffer.bank.num_frames(), Bank::kMaxFrames);
    EXPECT_EQ(buffer.bank.word_boundary(1), Bank::kMaxFrames);
}

TEST(KorrelSpeechController, NoFramesOrOneFrameNeverReadsOutsideTheBank) {
    BitStream one;
    one.voiced(12, 30, {10, 12, 3, 4, 5, 6, 7, 1, 2, 3});
    one.stop();
    BankRig single({{one.bytes.data(), static_cast<int>(one.bytes.size())}});
    BankRig empty({{one.bytes.data(), 0}});
    // Too little memory for the frame buffer: the banks are empty.
    BankRig none({word_banks_, word_banks_ + 5}, 1000);
    ASSERT_TRUE(none.bank.Load(2));
    EXPECT_EQ(none.bank.num_words(), 0);
    none.bank.Reset();

    for (Bank* bank : {&single.bank, &empty.bank, &none.bank}) {
        LPCSpeechSynthController controller;
        controller.Init(bank);
        float ex[12], out[12];
        double energy = 0;
        for (int b = 0; b < 400; ++b) {
            const bool trigger = b % 100 == 0;
            for (float address : {1.f, 0.f}) {
                controller.Render(b >= 200, trigger, 0, 0.004f, 0.5f, 0.f, address, 0.5f, 1.f, ex, out, 12);
                for (float v : out) {
                    ASSERT_TRUE(std::isfinite(v));
                    energy += v * v;
                }
            }
        }
        if (bank != &single.bank)
            EXPECT_EQ(energy, 0.0);
        else
            EXPECT_GT(energy, 0.0);
    }
}

TEST(KorrelSpeechSynth, ADesignedVowelPeaksNearItsFormants) {
    struct Case {
        double f1, f2, f3;
    } cases[] = {{720, 1220, 2600}, {290, 2250, 3000}, {540, 860, 2450}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f1);
        const Frame vowel =
            designedVowel({{c.f1, 80}, {c.f2, 100}, {c.f3, 150}, {3300, 250}, {0, 2000}}, 20, 80);
        LPCSpeechSynth synth;
        synth.Init();
        synth.PlayFrame(vowel, vowel, 0.f);
        std::vector<float> ex(8800), out(8800);
        synth.Render(0.f, 1.f, ex.data(), out.data(), 8800);
        ex.erase(ex.begin(), ex.begin() + 800);
        out.erase(out.begin(), out.begin() + 800);
        // The response at each 100 Hz harmonic: output over excitation.
        std::vector<double> h;
        for (int k = 1; k < 40; ++k)
            h.push_back(goertzel(out, 100.0 * k, 8000) / goertzel(ex, 100.0 * k, 8000));
        auto peakNear = [&](double hz) {
            for (size_t i = 1; i + 1 < h.size(); ++i) {
                const double at = 100.0 * double(i + 1);
                if (std::fabs(at - hz) <= 100 && h[i] >= h[i - 1] && h[i] >= h[i + 1]) return true;
            }
            return false;
        };
        EXPECT_TRUE(peakNear(c.f1));
        EXPECT_TRUE(peakNear(c.f2));
        EXPECT_TRUE(peakNear(c.f3));
    }

    // The data's open vowel is this design: bank 0 holds its exact coefficients.
    const Frame a = designedVowel({{720, 80}, {1220, 100}, {2600, 150}, {3300, 250}, {0, 2000}}, 20, 80);
    BankRig rig({word_banks_, word_banks_ + 5});
    ASSERT_TRUE(rig.bank.Load(0));
    int found = 0;
    for (int i = 0; i < rig.bank.num_frames(); ++i) found += sameCoefficients(rig.bank.frames()[i], a);
    EXPECT_GT(found, 0);
}

TEST(KorrelSpeechController, FrameDurationFollowsFormantShiftAndSpeed) {
    // A triggered word plays a frame per duration, then holds its silent last frame.
    struct Case {
        float formant, speed;
        int duration;
    } cases[] = {{0.5f, 0.f, 1200}, {0.4f, 0.f, 1200}, {0.6f, 0.f, 1200},
                 {0.f, 0.f, 3394},  {1.f, 0.f, 424},   {0.5f, 1.f, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formant + 10 * c.speed);
        BankRig rig({word_banks_, word_banks_ + 5});
        LPCSpeechSynthController controller;
        controller.Init(&rig.bank);
        std::vector<float> out(12 * 10000);
        float ex[12];
        for (size_t b = 0; b < out.size() / 12; ++b)
            controller.Render(false, b == 0, 0, NoteFrequency(60.f), 0.5f, c.speed, 0.f, c.formant, 1.f, ex,
                              out.data() + 12 * b, 12);
        const size_t frameSamples = 12 * ((c.duration + 11) / 12);
        const size_t silentFrom = static_cast<size_t>(rig.bank.word_boundary(1) - 1) * frameSamples;
        ASSERT_LT(silentFrom + 12000, out.size());
        EXPECT_GT(rms(out, silentFrom / 2 - 600, silentFrom / 2 + 600), 0.005);
        EXPECT_GT(rms(out, silentFrom - 24, silentFrom), 1e-4);
        EXPECT_LT(rms(out, silentFrom + 9600, silentFrom + 12000), 1e-4);
    }
}

TEST(KorrelSpeechController, AVowelModeConsonantLastsOneFrame) {
    // Address 0.9 picks the last consonant. Once its frame has passed, the triggered run rejoins the
    // plain vowel.
    std::vector<float> plain(24000), triggered(24000);
    for (auto* out : {&plain, &triggered}) {
        dsputil::Random::Seed(7);
        LPCSpeechSynthController controller;
        controller.Init(nullptr);
        float ex[12];
        for (size_t b = 0; b < out->size() / 12; ++b)
            controller.Render(false, out == &triggered && b == 100, -1, NoteFrequency(60.f), 0.f, 0.f, 0.9f,
                              0.5f, 1.f, ex, out->data() + 12 * b, 12);
    }
    double during = 0, after = 0;
    for (size_t i = 1200; i < 2400; ++i)
        during = std::max(during, double(std::fabs(plain[i] - triggered[i])));
    for (size_t i = 12000; i < plain.size(); ++i)
        after = std::max(after, double(std::fabs(plain[i] - triggered[i])));
    EXPECT_GT(during, 0.05);
    EXPECT_LT(after, 1e-5);
}

TEST(KorrelSpeechController, FreeRunningWordsGoBackToScanning) {
    BankRig rig({word_banks_, word_banks_ + 5});
    LPCSpeechSynthController controller;
    controller.Init(&rig.bank);
    std::vector<float> out(96000);
    float ex[12];
    for (size_t b = 0; b < out.size() / 12; ++b)
        controller.Render(true, b == 0, 0, NoteFrequency(60.f), 0.5f, 0.f, 0.f, 0.5f, 1.f, ex,
                          out.data() + 12 * b, 12);
    ASSERT_LT(static_cast<size_t>(rig.bank.word_boundary(1)) * 1200 + 12000, out.size());
    EXPECT_GT(rms(out, out.size() - 12000, out.size()), 0.001);
}

TEST(KorrelFormantSpeech, PhonemeInterpolationConsonantsAndLimits) {
    SAMSpeechSynth sam;
    sam.Init();
    uint32_t inc[3];
    float amp[3];
    sam.InterpolatePhonemeData(16.f, 0.f, inc, amp);
    EXPECT_NEAR(inc[0], 13.0 * 8 * 4294967296.0 / 48000, 2.0);
    EXPECT_EQ(amp[2], SAMSpeechSynth::formant_amplitude_lut[14]);
    sam.InterpolatePhonemeData(0.5f, 1.f, inc, amp);
    EXPECT_NEAR(inc[1], 3.5 * (90 + 114) / 2 * 8 * 4294967296.0 / 48000, 2000.0);
    EXPECT_NEAR(amp[0], (0.493745f + 0.341729f) / 2, 1e-6);

    // Every synthesizer stays finite and bounded for any control value.
    NaiveSpeechSynth naive;
    naive.Init();
    float ex[24], out[24];
    for (float f : {0.f, 0.01f, 0.3f, kNaN})
        for (float v : {0.f, 1.f, kNaN})
            for (bool trig : {true, false}) {
                naive.Render(trig, f, v, v, nullptr, ex, out, 24);
                for (float x : out) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 100.f);
                sam.Render(trig, f, v, 1.f - v, ex, out, 24);
                for (float x : out) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 4.f);
            }
}

namespace {
struct EngineRig {
    alignas(16) unsigned char buffer[16384];
    dsputil::BufferAllocator allocator{buffer, sizeof(buffer)};
    SpeechEngine engine;
    EngineRig() { engine.Init(&allocator); }
};
}  // namespace

TEST(KorrelSpeechEngine, HarmonicsPicksEachSourceAlone) {
    const float f0 = NoteFrequency(57.f);
    EngineParameters p{TRIGGER_UNPATCHED, 57.f, 0.3f, 0.6f, 0.f, 0.8f};
    float out[12], aux[12], ref[12], refAux[12];
    bool env = true;

    EngineRig naiveRig;
    NaiveSpeechSynth naive;
    naive.Init();
    for (int b = 0; b < 100; ++b) {
        naiveRig.engine.Render(p, out, aux, 12, &env);
        naive.Render(false, f0, 0.6f, 0.3f, nullptr, refAux, ref, 12);
        for (int i = 0; i < 12; ++i) ASSERT_EQ(out[i], ref[i]);
        EXPECT_FALSE(env);
    }

    EngineRig samRig;
    SAMSpeechSynth sam;
    sam.Init();
    p.harmonics = 1.f / 6.f;
    for (int b = 0; b < 100; ++b) {
        samRig.engine.Render(p, out, aux, 12, &env);
        sam.Render(false, f0, 0.6f, 0.3f, refAux, ref, 12);
        for (int i = 0; i < 12; ++i) ASSERT_NEAR(out[i], ref[i], 1e-6f);
    }

    EngineRig lpcRig;
    BankRig bank({word_banks_, word_banks_ + 5});
    LPCSpeechSynthController lpc;
    lpc.Init(&bank.bank);
    p.harmonics = 2.f / 6.f;
    for (int b = 0; b < 100; ++b) {
        dsputil::Random::Seed(b);
        lpcRig.engine.Render(p, out, aux, 12, &env);
        dsputil::Random::Seed(b);
        lpc.Render(true, false, -1, f0, 0.f, 0.f, 0.6f, 0.3f, 1.f, refAux, ref, 12);
        for (int i = 0; i < 12; ++i) ASSERT_EQ(out[i], ref[i]);
    }
}

TEST(KorrelSpeechEngine, BankStepsHaveHysteresisAndTriggeredWordsEnvelopeThemselves) {
    EngineRig rig;
    float out[12], aux[12];
    // x is the unrounded bank step; a quarter step of hysteresis around each boundary.
    auto enveloped = [&](float x, int trigger) {
        EngineParameters p{trigger, 60.f, 0.5f, 0.2f, 2.f / 6.f + x / (1.375f * 6.f), 0.7f};
        bool env = false;
        rig.engine.Render(p, out, aux, 12, &env);
        return env;
    };
    EXPECT_FALSE(enveloped(0.6f, TRIGGER_LOW));
    EXPECT_TRUE(enveloped(0.8f, TRIGGER_LOW));
    EXPECT_TRUE(enveloped(0.6f, TRIGGER_LOW));
    EXPECT_FALSE(enveloped(0.2f, TRIGGER_LOW));
    EXPECT_TRUE(enveloped(5.5f, TRIGGER_RISING_EDGE));
    EXPECT_FALSE(enveloped(5.5f, TRIGGER_UNPATCHED));

    for (float h : {0.f, 0.25f, 0.34f, 1.f}) {
        bool env = false;
        EngineParameters p{TRIGGER_RISING_EDGE, kNaN, kNaN, kNaN, h, 0.7f};
        for (int b = 0; b < 50; ++b) {
            rig.engine.Render(p, out, aux, 12, &env);
            for (int i = 0; i < 12; ++i) ASSERT_TRUE(std::isfinite(out[i]) && std::isfinite(aux[i]));
        }
    }
}

TEST(KorrelSpeechEngine, VoiceOutputIsPinned) {
    dsputil::Random::Seed(dsputil::Random::kInitialState);
    alignas(16) static unsigned char buffer[16384];
    dsputil::BufferAllocator allocator{buffer, sizeof(buffer)};
    static Voice voice;
    voice.Init(&allocator);
    Patch patch{55.f, 0.f, 0.4f, 0.3f, 0.5f, 0.2f, 0.3f, 7, 0.5f, 0.5f};
    Modulations mods{};
    mods.trigger_connected = true;
    Voice::Frame frames[24];
    zazivi::testing::Fnv1aDigest<uint32_t> h;
    int block = 0;
    for (float harmonics : {0.f, 0.1f, 0.25f, 0.33f, 0.4f, 0.6f, 0.8f, 1.f})
        for (unsigned size : {12u, 1u, 4u, 24u}) {
            patch.harmonics = harmonics;
            for (int b = 0; b < 150; ++b, ++block) {
                mods.trigger = block % 200 < 4 ? 1.f : 0.f;
                voice.Render(patch, mods, frames, size);
                for (unsigned i = 0; i < size; ++i)
                    for (int16_t v : {frames[i].out, frames[i].aux}) h.addWord(static_cast<uint16_t>(v));
            }
        }
    EXPECT_EQ(voice.active_engine(), 7);
    EXPECT_TRUE(zazivi::testing::matchesPinned("korrel/speech/voice", h.value()));
}
