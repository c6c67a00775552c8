#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dsputil/BufferAllocator.h"
#include "dsputil/Random.h"
#include "mvoice/BassDrumEngine.h"
#include "mvoice/HiHatEngine.h"
#include "mvoice/Resources.h"
#include "mvoice/SnareDrumEngine.h"
#include "mvoice/Voice.h"

using namespace mvoice;

namespace {
// FNV-1a over the float bit patterns: pins an engine's exact output on both targets.
uint32_t hashFloats(const std::vector<float>& v,
                    uint32_t h = zazivi::testing::Fnv1aDigest<uint32_t>::kOffsetBasis) {
    zazivi::testing::Fnv1aDigest<uint32_t> digest(h);
    for (float x : v) digest.addBytesOf(x);
    return digest.value();
}

// One drum engine from Init, rendering block by block into two growing recordings.
struct DrumRig {
    alignas(16) unsigned char buffer[16384];
    dsputil::BufferAllocator allocator{buffer, sizeof(buffer)};
    BassDrumEngine kick;
    SnareDrumEngine snare;
    HiHatEngine hat;
    Engine* engine;
    std::vector<float> out, aux;

    explicit DrumRig(int number) {
        dsputil::Random::Seed(dsputil::Random::kInitialState);
        engine = number == 13   ? static_cast<Engine*>(&kick)
                 : number == 14 ? static_cast<Engine*>(&snare)
                                : &hat;
        engine->Init(&allocator);
    }
    void render(const EngineParameters& p, unsigned size) {
        float o[24], a[24];
        bool enveloped = true;
        engine->Render(p, o, a, size, &enveloped);
        EXPECT_TRUE(enveloped);
        out.insert(out.end(), o, o + size);
        aux.insert(aux.end(), a, a + size);
    }
    // A strike, then blocks without a new edge.
    void strike(EngineParameters p, int blocks, unsigned size = 12) {
        p.trigger = TRIGGER_RISING_EDGE;
        render(p, size);
        p.trigger = TRIGGER_LOW;
        for (int b = 1; b < blocks; ++b) render(p, size);
    }
};

float rms(const std::vector<float>& v, size_t from, size_t to) {
    double s = 0.0;
    for (size_t i = from; i < to; ++i) s += static_cast<double>(v[i]) * v[i];
    return static_cast<float>(std::sqrt(s / static_cast<double>(to - from)));
}

// Rising zero crossings per sample over a stretch: the frequency of a clean ringing tone.
float crossingRate(const std::vector<float>& v, size_t from, size_t to) {
    size_t first = 0, last = 0;
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (v[i - 1] < 0.f && v[i] >= 0.f) {
            if (n == 0) first = i;
            last = i;
            ++n;
        }
    return n < 2 ? 0.f : static_cast<float>(n - 1) / static_cast<float>(last - first);
}
}  // namespace

TEST(DrumEngines, SaturatorsAndKnee) {
    struct Case {
        float x, clip, knee;
    } cases[] = {
        {0.f, 0.f, 0.f},
        {1.f, 28.f / 36.f, 1.f},
        {-1.f, -28.f / 36.f, -1.4f / 3.f},
        {3.f, 1.f, 3.f},
        {-3.f, -1.f, -4.2f / 7.f},
        {40.f, 1.f, 40.f},
        {-40.f, -1.f, -56.f / 81.f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(RationalSoftClip(c.x), c.clip) << c.x;
        EXPECT_FLOAT_EQ(NegativeSoftKnee(c.x), c.knee) << c.x;
    }
}

// A block's words taken at once are the words single draws give, and the state moves on past them.
TEST(DrumEngines, BlockDrawsContinueTheSharedSequence) {
    dsputil::Random::Seed(dsputil::Random::kInitialState);
    uint32_t single[7];
    for (auto& w : single) w = dsputil::Random::GetWord();
    const uint32_t after = dsputil::Random::GetWord();
    dsputil::Random::Seed(dsputil::Random::kInitialState);
    uint32_t block[7];
    dsputil::Random::GetWords(block, 3);
    dsputil::Random::GetWords(block + 3, 0);
    dsputil::Random::GetWords(block + 3, 4);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(block[i], single[i]) << i;
    EXPECT_EQ(dsputil::Random::GetWord(), after);
}

// Nothing sounds before the first strike; with the trigger unpatched and morph (decay) at 0 the
// steady variants are silent too.
TEST(DrumEngines, SilentUntilStruckOrWithoutDecay) {
    for (int number : {13, 14, 15}) {
        for (int trigger : {int{TRIGGER_LOW}, int{TRIGGER_UNPATCHED}}) {
            DrumRig rig(number);
            const EngineParameters p{trigger, 48.f, 0.5f, 0.f, 0.5f, 0.8f};
            for (int b = 0; b < 40; ++b) rig.render(p, 12);
            for (size_t i = 0; i < rig.out.size(); ++i) {
                ASSERT_EQ(rig.out[i], 0.f) << number << " trigger " << trigger << " at " << i;
                ASSERT_EQ(rig.aux[i], 0.f) << number << " trigger " << trigger << " at " << i;
            }
        }
    }
}

// With the trigger unpatched the engines hold a steady tone: its level follows accent x decay on the
// main outputs and falls faster with decay on the kick's auxiliary (accent x decay^2).
TEST(DrumEngines, UnpatchedTriggerPlaysSteadyLevels) {
    for (int number : {13, 14, 15}) {
        float main[2], side[2];
        for (int k = 0; k < 2; ++k) {
            DrumRig rig(number);
            const float decay = k == 0 ? 0.5f : 1.f;
            const EngineParameters p{TRIGGER_UNPATCHED, 36.f, 0.5f, decay, 0.2f, 0.8f};
            for (int b = 0; b < 400; ++b) rig.render(p, 12);
            main[k] = rms(rig.out, 2400, 4800);
            side[k] = rms(rig.aux, 2400, 4800);
            // Steady: the two halves of the last stretch carry the same level.
            EXPECT_NEAR(rms(rig.out, 2400, 3600) / rms(rig.out, 3600, 4800), 1.f, 0.1f) << number;
        }
        EXPECT_NEAR(main[1] / main[0], 2.f, 0.15f) << number;
        // The kick's body saturates, so its squared decay shows as less than a fourfold step.
        if (number == 13) {
            EXPECT_GT(side[1] / side[0], 2.6f);
        } else {
            EXPECT_NEAR(side[1] / side[0], 2.f, 0.15f) << number;
        }
    }
}

// Struck without pitch punch (harmonics 0) the resonant kick rings at the note and dies away, longer
// with a longer decay.
TEST(BassDrumEngine, StrikeRingsAtTheNoteAndDecays) {
    float tails[2];
    for (int k = 0; k < 2; ++k) {
        DrumRig rig(13);
        const EngineParameters p{TRIGGER_LOW, 36.f, 0.3f, k == 0 ? 0.2f : 0.8f, 0.f, 0.8f};
        rig.strike(p, 400);
        const float f0 = NoteFrequency(36.f);
        EXPECT_NEAR(crossingRate(rig.out, 480, 2880), f0, 0.03f * f0);
        if (k == 0) {
            EXPECT_GT(rms(rig.out, 0, 960), 4.f * rms(rig.out, 3600, 4800));
            EXPECT_GT(rms(rig.aux, 0, 960), 4.f * rms(rig.aux, 3600, 4800));
        }
        EXPECT_GT(rms(rig.aux, 0, 960), 0.05f);
        tails[k] = rms(rig.out, 2400, 4800);
    }
    EXPECT_GT(tails[1], 2.f * tails[0]);
}

TEST(SnareDrumEngine, SnappyBlendsShellAndNoise) {
    // Snappy 0: the main output is the soft-clipped shell alone, within +-1; snappy 1: noise alone,
    // which carries far more high-frequency energy (sample-to-sample differences).
    auto roughness = [](const std::vector<float>& v) {
        double d = 0.0, s = 0.0;
        for (size_t i = 1; i < v.size(); ++i) {
            d += std::fabs(v[i] - v[i - 1]);
            s += std::fabs(v[i]);
        }
        return d / s;
    };
    DrumRig shell(14), noise(14);
    shell.strike({TRIGGER_LOW, 48.f, 0.5f, 0.5f, 0.f, 0.8f}, 100);
    noise.strike({TRIGGER_LOW, 48.f, 0.5f, 0.5f, 1.f, 0.8f}, 100);
    for (float x : shell.out) ASSERT_LE(std::fabs(x), 1.f);
    EXPECT_GT(rms(shell.out, 0, 480), 0.05f);
    EXPECT_GT(rms(noise.out, 0, 480), 0.01f);
    EXPECT_GT(roughness(noise.out), 4.0 * roughness(shell.out));
}

TEST(HiHatEngine, ScratchBuffersComeFromTheAllocator) {
    alignas(16) unsigned char buffer[256];
    dsputil::BufferAllocator allocator(buffer, sizeof(buffer));
    HiHatEngine hat;
    hat.Init(&allocator);
    EXPECT_EQ(allocator.free(), sizeof(buffer) - 2 * 24 * sizeof(float));
}

// Every control extreme, the note range's ends and each block size keep the outputs finite and
// bounded.
TEST(DrumEngines, StayBoundedOverControlsNotesAndBlockSizes) {
    for (int number : {13, 14, 15}) {
        float peak = 0.f;
        for (float note : {-119.f, 0.f, 60.f, 120.f})
            for (float x : {0.f, 0.5f, 1.f})
                for (float harmonics : {0.f, 0.3f, 1.f}) {
                    DrumRig rig(number);
                    for (unsigned size : {1u, 4u, 12u, 24u}) {
                        rig.strike({TRIGGER_LOW, note, x, 1.f - x, harmonics, x}, 20, size);
                        for (int b = 0; b < 20; ++b)
                            rig.render({TRIGGER_UNPATCHED, note, x, 1.f - x, harmonics, x}, size);
                    }
                    for (size_t i = 0; i < rig.out.size(); ++i) {
                        ASSERT_TRUE(std::isfinite(rig.out[i]) && std::isfinite(rig.aux[i]))
                            << number << " note " << note << " x " << x << " h " << harmonics << " at " << i;
                        peak = std::max({peak, std::fabs(rig.out[i]), std::fabs(rig.aux[i])});
                    }
                }
        EXPECT_LT(peak, 8.f) << number;
        EXPECT_GT(peak, 0.1f) << number;
    }
}

// Exact outputs, the same on both targets: strikes at several settings, held blocks, a retrigger
// while ringing, the unpatched variant and every block size, from the shared random sequence.
TEST(DrumEngines, OutputsArePinned) {
    for (int number : {13, 14, 15}) {
        DrumRig rig(number);
        for (unsigned size : {12u, 1u, 4u, 24u}) {
            rig.strike({TRIGGER_LOW, 40.f, 0.3f, 0.6f, 0.2f, 0.9f}, 30, size);
            rig.strike({TRIGGER_LOW, 52.f, 0.8f, 0.3f, 0.7f, 0.4f}, 10, size);
            rig.strike({TRIGGER_LOW, 45.f, 0.5f, 0.9f, 0.45f, 0.7f}, 30, size);
            for (int b = 0; b < 20; ++b) rig.render({TRIGGER_UNPATCHED, 57.f, 0.6f, 0.7f, 0.8f, 0.6f}, size);
        }
        const uint32_t h = hashFloats(rig.aux, hashFloats(rig.out));
        EXPECT_TRUE(zazivi::testing::matchesPinned("korrel/drum/engine-" + std::to_string(number), h));
    }
}

// The kick rung out long after its pitch punch, so the punch's decay reaches the subnormals, then
// struck again and held; exact outputs, the same on both targets.
TEST(BassDrumEngine, LongRingIsPinned) {
    DrumRig rig(13);
    for (float harmonics : {0.2f, 0.25f}) {
        rig.strike({TRIGGER_LOW, 40.f, 0.7f, 0.8f, harmonics, 0.9f}, 120);
        rig.strike({TRIGGER_LOW, 47.f, 0.4f, 0.5f, harmonics, 0.6f}, 40);
        for (int b = 0; b < 40; ++b) rig.render({TRIGGER_UNPATCHED, 44.f, 0.6f, 0.7f, harmonics, 0.6f}, 12);
    }
    const uint32_t h = hashFloats(rig.aux, hashFloats(rig.out));
    EXPECT_TRUE(zazivi::testing::matchesPinned("korrel/drum/engine-13-long-ring", h));
}

// The voice plays the drums at engine numbers 13 to 15: a trigger edge strikes them.
TEST(DrumEngines, VoiceRegistersTheDrums) {
    alignas(16) static unsigned char buffer[16384];
    dsputil::BufferAllocator allocator(buffer, sizeof(buffer));
    static Voice voice;
    voice.Init(&allocator);
    for (int number : {13, 14, 15}) {
        Patch patch{48.f, 0.5f, 0.5f, 0.5f, 0.f, 0.f, 0.f, number, 0.5f, 0.5f};
        Modulations mods{};
        mods.trigger_connected = true;
        Voice::Frame frames[12];
        int loud = 0;
        for (int b = 0; b < 40; ++b) {
            mods.trigger = b < 2 ? 1.f : 0.f;
            voice.Render(patch, mods, frames, 12);
            for (const auto& f : frames) loud += std::abs(f.out) > 300 && std::abs(f.aux) > 30;
        }
        EXPECT_EQ(voice.active_engine(), number);
        EXPECT_GT(loud, 20) << number;
    }
}
