#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "basic_blocks/dsp/DcBlocker.h"
#include "dsputil/BufferAllocator.h"
#include "dsputil/DspUtil.h"
#include "dsputil/Random.h"
#include "mvoice/BandLimited.h"
#include "mvoice/Resources.h"
#include "mvoice/VirtualAnalogEngine.h"
#include "mvoice/Voice.h"

using namespace mvoice;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// FNV-1a over the frames: pins the voice's exact output on both targets.
uint32_t hashFrames(const std::vector<Voice::Frame>& frames) {
    zazivi::testing::Fnv1aDigest<uint32_t> h;
    for (const auto& f : frames)
        for (int16_t v : {f.out, f.aux}) h.addWord(static_cast<uint16_t>(v));
    return h.value();
}

// Records what the voice hands an engine and plays a fixed value on both outputs.
class ProbeEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator*) override {}
    void Reset() override { ++resets; }
    void Render(const EngineParameters& p, float* out, float* aux, unsigned size, bool* enveloped) override {
        last = p;
        ++renders;
        if (setEnveloped) *enveloped = true;
        for (unsigned i = 0; i < size; ++i) out[i] = aux[i] = level;
    }
    EngineParameters last{};
    int resets{0}, renders{0};
    float level{0.f};
    bool setEnveloped{false};
};

struct VoiceRig {
    alignas(16) unsigned char buffer[16384];
    dsputil::BufferAllocator allocator{buffer, sizeof(buffer)};
    Voice voice;
    Patch patch{};
    Modulations mods{};
    ProbeEngine probe;
    Voice::Frame frames[24];

    explicit VoiceRig(int probeAt = -1, float outGain = 0.8f, float auxGain = 0.8f) {
        voice.Init(&allocator);
        if (probeAt >= 0) {
            probe.SetSettings(outGain, auxGain, false);
            voice.RegisterEngine(probeAt, &probe);
            patch.engine = probeAt;
        }
    }
    void render(unsigned n = 12) { voice.Render(patch, mods, frames, n); }
};
}  // namespace

TEST(MacroVoiceBlocks, PitchRatioNoteFrequencyAndTables) {
    EXPECT_FLOAT_EQ(dsputil::PitchRatioFromSemitones(0.f), 1.f);
    EXPECT_FLOAT_EQ(dsputil::PitchRatioFromSemitones(12.f), 2.f);
    EXPECT_FLOAT_EQ(dsputil::PitchRatioFromSemitones(-128.f), std::exp2(-128.f / 12.f));
    EXPECT_NEAR(dsputil::PitchRatioFromSemitones(0.5f), std::exp2(0.5f / 12.f), 1e-6);
    EXPECT_EQ(dsputil::lut_pitch_ratio_high[256], 0.f);
    EXPECT_EQ(dsputil::lut_pitch_ratio_low[256], 0.f);

    EXPECT_NEAR(NoteFrequency(69.f), 440.f / 48000.f, 1e-7);
    EXPECT_NEAR(NoteFrequency(81.f), 880.f / 48000.f, 2e-7);
    // Out of range, NaN and infinite notes stay on the tables' ends.
    const float bottom = NoteFrequency(-200.f), top = NoteFrequency(500.f);
    EXPECT_EQ(NoteFrequency(kNaN), bottom);
    EXPECT_EQ(NoteFrequency(-kInf), bottom);
    EXPECT_EQ(NoteFrequency(kInf), top);
    EXPECT_NEAR(top, 13.75f * std::exp2(127.f / 12.f) / 48000.f, 1e-3);

    EXPECT_EQ(lut_sine[0], 0.f);
    EXPECT_FLOAT_EQ(lut_sine[256], 1.f);
    EXPECT_FLOAT_EQ(lut_sine[1280], 1.f);  // the extra quarter: cosine reads
    EXPECT_FLOAT_EQ(Sine(0x40000000u), 1.f);
    EXPECT_NEAR(Sine(0.125f), std::sqrt(0.5f), 1e-5);
    EXPECT_FLOAT_EQ(lut_svf_shift[0], 0.75f);
    for (int i = 1; i < 257; ++i) EXPECT_GE(lut_svf_shift[i], lut_svf_shift[i - 1]);
    EXPECT_LT(lut_svf_shift[256], 1.f);
}

TEST(MacroVoiceBlocks, RandomIsOneSharedSequence) {
    dsputil::Random::Seed(33);
    const uint32_t first = 33u * 1664525u + 1013904223u;
    EXPECT_EQ(dsputil::Random::GetFloat(), static_cast<float>(first) / 4294967296.f);
    EXPECT_EQ(dsputil::Random::GetWord(), first * 1664525u + 1013904223u);
    EXPECT_EQ(dsputil::Random::rng_state_.load(), first * 1664525u + 1013904223u);
    dsputil::Random::Seed(0xffffffffu);
    EXPECT_LT(dsputil::Random::GetFloat(), 1.f);
}

TEST(MacroVoiceBlocks, RampsInterpolationAndFilters) {
    float stored = 2.f;
    dsputil::StoredRamp one(stored, 5.f, 1);
    EXPECT_EQ(one.next(), 5.f);
    EXPECT_EQ(stored, 5.f);
    dsputil::StoredRamp four(stored, 1.f, 4);
    EXPECT_EQ(four.next(), 4.f);
    four.next();
    four.next();
    EXPECT_EQ(four.next(), 1.f);

    const float table[] = {0.f, 10.f, 30.f};
    EXPECT_EQ(dsputil::TableLerp(table, 0.75f, 2.f), 20.f);

    // A line written at decreasing positions: position write + k holds k's sample.
    float line[16];
    for (int k = 0; k < 16; ++k) line[(5 + k) & 15] = static_cast<float>(k * k);
    EXPECT_EQ(dsputil::HermiteRead(line, 15, 5, 3.f), 9.f);
    EXPECT_EQ(dsputil::LinearRead(line, 15, 5, 3.f), 9.f);
    EXPECT_EQ(dsputil::LinearRead(line, 15, 5, 3.5f), 12.5f);
    EXPECT_NEAR(dsputil::HermiteRead(line, 15, 5, 3.5f), 12.25f, 1e-5);  // exact on a parabola

    dsputil::StateVariableFilter svf;
    svf.Init();
    svf.SetFQ<dsputil::TanApproximation::Accurate>(0.01f, 0.7f);
    dsputil::StateVariableFilter::Outputs o{};
    for (int i = 0; i < 5000; ++i) o = svf.Process(1.f);
    EXPECT_NEAR(o.lp, 1.f, 1e-4);
    EXPECT_NEAR(o.hp, 0.f, 1e-4);
    EXPECT_NEAR(dsputil::StateVariableFilter::Tan<dsputil::TanApproximation::Precise>(0.1f),
                std::tan(3.14159265f * 0.1f), 1e-5);
    EXPECT_NEAR(dsputil::StateVariableFilter::Tan<dsputil::TanApproximation::Fast>(0.01f), 0.03142751f, 1e-7);

    vlk::basic_blocks::dsp::DcBlocker<> dc;
    dc.init(0.99f);
    float y = 0;
    for (int i = 0; i < 2000; ++i) y = dc.process(3.f);
    EXPECT_NEAR(y, 0.f, 1e-6);
    // Four lanes give each lane the scalar form's bits.
    vlk::basic_blocks::dsp::DcBlocker<> scalar;
    vlk::basic_blocks::dsp::DcBlocker<vlk::basic_blocks::dsp::FourLanes> quad;
    scalar.init(0.9995f);
    quad.init(_mm_set1_ps(0.9995f));
    for (int i = 0; i < 64; ++i) {
        const float x = std::sin(0.37f * static_cast<float>(i)) + 0.25f;
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, quad.process(_mm_set1_ps(x)));
        const float expected = scalar.process(x);
        for (float lane : lanes)
            ASSERT_EQ(std::bit_cast<uint32_t>(lane), std::bit_cast<uint32_t>(expected)) << i;
    }

    EXPECT_EQ(ThisBlepSample(0.f), 0.f);
    EXPECT_EQ(NextBlepSample(0.f), -0.5f);
    EXPECT_EQ(ThisIntegratedBlepSample(1.f), 0.1875f);
    EXPECT_EQ(NextIntegratedBlepSample(1.f), 0.f);
}

TEST(MacroVoiceBlocks, BufferAllocatorBumpsAndRewinds) {
    unsigned char bytes[100];
    dsputil::BufferAllocator a(bytes, sizeof(bytes));
    EXPECT_EQ(a.Allocate(40), bytes);
    EXPECT_EQ(a.Allocate<float>(10), reinterpret_cast<float*>(bytes + 40));
    EXPECT_EQ(a.Allocate(21), nullptr);  // 20 left: refused, nothing taken
    EXPECT_EQ(a.free(), 20u);
    EXPECT_EQ(a.Allocate(20), bytes + 80);
    a.Free();
    EXPECT_EQ(a.free(), 100u);
    EXPECT_EQ(a.Allocate(1), bytes);
}

TEST(MacroVoice, TriggerHysteresisCodesAndEngineLatch) {
    VoiceRig rig(3);
    rig.render();
    EXPECT_EQ(rig.probe.last.trigger, TRIGGER_UNPATCHED);
    EXPECT_EQ(rig.probe.resets, 1);  // the first block after Init resets its engine

    rig.mods.trigger_connected = true;
    struct Step {
        float trigger;
        int code;
    };
    // Rises above 0.3; 0.2 keeps it high; it must fall below 0.1 before the next edge counts.
    const Step steps[] = {{0.5f, 1}, {0.5f, 0}, {0.2f, 0}, {0.5f, 0}, {0.05f, 0}, {0.31f, 1}, {0.3f, 0}};
    for (const auto& s : steps) {
        rig.mods.trigger = s.trigger;
        rig.render();
        EXPECT_EQ(rig.probe.last.trigger, s.code) << s.trigger;
    }

    // With a trigger patched, the engine CV is sampled on rising edges only.
    rig.mods.trigger = 0.f;
    rig.render();
    rig.mods.engine = 1.f / 15.f;
    rig.render();
    EXPECT_EQ(rig.voice.active_engine(), 3);
    rig.mods.trigger = 1.f;
    rig.render();
    EXPECT_EQ(rig.voice.active_engine(), 4);
}

TEST(MacroVoice, EngineSelectorHasHysteresis) {
    VoiceRig rig(2);
    rig.render();
    ASSERT_EQ(rig.voice.active_engine(), 2);
    struct Step {
        float cv;
        int engine;
    };
    // q = 2: v must reach 2.75 for engine 3; q = 3: v must fall below 2.25 for engine 2.
    const Step steps[] = {{0.6f, 2}, {0.75f, 3}, {0.3f, 3},  {0.25f, 3},
                          {0.2f, 2}, {-5.f, 0},  {30.f, 15}, {kNaN, 0}};
    for (const auto& s : steps) {
        rig.mods.engine = s.cv / 15.f;
        rig.render();
        EXPECT_EQ(rig.voice.active_engine(), s.engine) << s.cv;
    }
}

TEST(MacroVoice, ModulationAmountsAndTheSpeechEnvelope) {
    VoiceRig rig(7);
    rig.patch.note = 60.f;
    rig.patch.fm_amount = 0.05f;
    rig.render();
    EXPECT_FLOAT_EQ(rig.probe.last.note, 60.f + 0.05f * 0.05f * 1.05f);  // dead zone still modulates
    EXPECT_FLOAT_EQ(rig.probe.last.accent, 0.8f);

    rig.patch.fm_amount = 1.f;
    rig.patch.timbre_amount = 1.f;
    rig.patch.morph_amount = 1.f;
    rig.patch.harmonics = 0.5f;  // above 1/3: the speech engine's envelope amplitude is 0
    rig.mods.trigger_connected = true;
    rig.mods.trigger = 1.f;
    rig.render();
    EXPECT_FLOAT_EQ(rig.probe.last.note, 60.f);
    EXPECT_FLOAT_EQ(rig.probe.last.morph, 0.f);
    EXPECT_NEAR(rig.probe.last.timbre, 0.9975f * 0.9f, 1e-5);  // timbre still follows the decay

    rig.patch.harmonics = 0.f;
    rig.mods.trigger = 0.f;
    rig.render();
    rig.mods.trigger = 1.f;
    rig.render();
    EXPECT_GT(rig.probe.last.note, 95.f);
    EXPECT_LE(rig.probe.last.note, 120.f);  // clamped

    rig.patch.note = kNaN;
    rig.render();
    EXPECT_FALSE(std::isnan(rig.probe.last.note));
}

TEST(MacroVoice, UngatedFramesAreInvertedClippedAndLimited) {
    VoiceRig rig(0, 0.8f, 0.5f);
    struct Case {
        float level;
        int16_t out, aux;
    };
    const Case cases[] = {
        {0.f, 1, 1},
        {0.5f, static_cast<int16_t>(1 + static_cast<int>(0.5f * 0.8f * -32767.f)),
         static_cast<int16_t>(1 + static_cast<int>(0.5f * 0.5f * -32767.f))},
        {-2.f, 32767, 32767},
        {2.f, -32768, -32766},
        {kNaN, 0, 0},
        {kInf, -32768, -32768},
    };
    for (const auto& c : cases) {
        rig.probe.level = c.level;
        rig.render(3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rig.frames[i].out, c.out) << c.level;
            EXPECT_EQ(rig.frames[i].aux, c.aux) << c.level;
        }
    }

    // A negative gain runs the peak limiter: a loud input settles near 0.8 of full scale.
    VoiceRig limited(9, -1.f, -1.f);
    limited.probe.level = 4.f;
    for (int b = 0; b < 400; ++b) limited.render(24);
    EXPECT_NEAR(limited.frames[23].out, -0.8f * 32767.f, 400.f);
}

TEST(MacroVoice, GateFollowsLevelOrTrigger) {
    // Level only: a fast rise toward L and a slow fall.
    VoiceRig level(0);
    level.probe.level = 0.5f;
    level.mods.level_connected = true;
    level.mods.level = 1.f;
    std::vector<int> peaks;
    for (int b = 0; b < 20; ++b) {
        level.render();
        peaks.push_back(std::abs(level.frames[11].out));
    }
    EXPECT_GT(peaks[19], 10000);
    level.mods.level = 0.f;
    level.render();
    EXPECT_GT(std::abs(level.frames[11].out), peaks[19] / 2);

    // Trigger only: ramps up from silence, then decays.
    VoiceRig trig(0);
    trig.probe.level = 0.5f;
    trig.patch.note = 60.f;
    trig.patch.lpg_decay = 0.3f;
    trig.mods.trigger_connected = true;
    trig.render();
    EXPECT_LE(std::abs(trig.frames[11].out), 2);
    trig.mods.trigger = 1.f;
    int maximum = 0, last = 0;
    for (int b = 0; b < 2000; ++b) {
        trig.render();
        last = std::abs(trig.frames[11].out);
        maximum = std::max(maximum, last);
    }
    EXPECT_GT(maximum, 5000);
    EXPECT_LT(last, maximum / 10);

    // An engine that envelopes itself bypasses the gate.
    VoiceRig self(0);
    self.probe.level = 0.5f;
    self.probe.setEnveloped = true;
    self.mods.trigger_connected = true;
    self.render(4);
    EXPECT_EQ(self.frames[3].out, static_cast<int16_t>(1 + static_cast<int>(0.5f * 0.8f * -32767.f)));
}

TEST(VirtualAnalogEngine, DetuneSetsTheSawAndAuxIsTheSyncedDifference) {
    alignas(16) unsigned char bytes[256];
    dsputil::BufferAllocator allocator(bytes, sizeof(bytes));
    // Saw frequency (morph 0.5: a plain ramp; timbre 0: no square) follows the detune: -24, 0, +24 semitones.
    struct Case {
        float harmonics, semitones;
    };
    for (const auto& c : {Case{0.f, -24.f}, Case{0.5f, 0.f}, Case{1.f, 24.f}, Case{0.625f, 7.f}}) {
        VirtualAnalogEngine e;
        allocator.Free();
        e.Init(&allocator);
        EngineParameters p{TRIGGER_UNPATCHED, 69.f, 0.f, 0.5f, c.harmonics, 0.8f};
        float out[24], aux[24];
        bool env = false;
        int wraps = 0;
        float previous = 0.f, auxPeak = 0.f;
        bool falling = false;
        const int blocks = 4000;
        for (int b = 0; b < blocks; ++b) {
            e.Render(p, out, aux, 24, &env);
            for (int i = 0; i < 24; ++i) {
                // The saw's falling edge, which band-limiting may spread over two samples.
                const bool fall = out[i] - previous < -0.3f;
                if (b > 10 && fall && !falling) ++wraps;
                falling = fall;
                previous = out[i];
                auxPeak = std::max(auxPeak, std::fabs(aux[i]));
            }
        }
        const double expected = 440.0 * std::exp2(c.semitones / 12.0) * (blocks - 11) * 24 / 48000.0;
        EXPECT_NEAR(wraps, expected, expected * 0.01 + 2) << c.harmonics;
        if (c.semitones == 0.f)
            EXPECT_EQ(auxPeak, 0.f);
        else
            EXPECT_GT(auxPeak, 0.3f);
    }
}

TEST(VirtualAnalogEngine, StaysBoundedOverTheControlRangeAndHighNotes) {
    alignas(16) unsigned char bytes[256];
    dsputil::BufferAllocator allocator(bytes, sizeof(bytes));
    VirtualAnalogEngine e;
    e.Init(&allocator);
    float out[24], aux[24];
    bool env = false;
    float peak = 0.f;
    for (float note : {0.f, 48.f, 96.f, 120.f})
        for (float t : {0.f, 0.3f, 0.7f, 1.f})
            // A NaN morph is held at the low end of each shape control instead of reaching the output.
            for (float m : {0.f, 0.4f, 0.66f, 1.f, std::numeric_limits<float>::quiet_NaN()})
                for (float h : {0.f, 0.3f, 1.f}) {
                    EngineParameters p{TRIGGER_UNPATCHED, note, t, m, h, 0.8f};
                    for (int b = 0; b < 20; ++b) {
                        e.Render(p, out, aux, 24, &env);
                        for (int i = 0; i < 24; ++i) {
                            ASSERT_TRUE(std::isfinite(out[i]) && std::isfinite(aux[i]));
                            peak = std::max({peak, std::fabs(out[i]), std::fabs(aux[i])});
                        }
                    }
                }
    EXPECT_LT(peak, 2.5f);
    EXPECT_GT(peak, 0.5f);
}

TEST(MacroVoice, EngineZeroIsPinnedAndTheEngineSettingPicksAnEngine) {
    VoiceRig rig;
    rig.patch = {48.f, 0.3f, 0.6f, 0.4f, 0.f, 0.f, 0.f, 0, 0.5f, 0.5f};
    std::vector<Voice::Frame> all;
    for (unsigned size : {12u, 1u, 4u, 24u}) {
        for (int b = 0; b < 50; ++b) {
            rig.render(size);
            all.insert(all.end(), rig.frames, rig.frames + size);
        }
    }
    EXPECT_TRUE(zazivi::testing::matchesPinned("macro-voice/engine-0", hashFrames(all)));

    rig.patch.engine = 12;
    rig.render(12);
    EXPECT_EQ(rig.voice.active_engine(), 12);
}
