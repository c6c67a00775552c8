#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "KorrelEngineRig.h"
#include "dsputil/BufferAllocator.h"
#include "dsputil/Random.h"
#include "mvoice/NoiseEngine.h"
#include "mvoice/ParticleEngine.h"
#include "mvoice/Resources.h"
#include "mvoice/SwarmEngine.h"
#include "mvoice/Voice.h"

using namespace mvoice;
using namespace korrel_test;

namespace {
float energy(const float* x, unsigned n) {
    float e = 0.f;
    for (unsigned i = 0; i < n; ++i) e += x[i] * x[i];
    return e;
}
}  // namespace

// Exact outputs, the same on every target.
TEST(KorrelNoiseEngines, OutputsArePinnedAndIndependentOfPriorMemory) {
    const PinnedCase cases[] = {
        {"swarm", pinnedRun<SwarmEngine>},
        {"noise", pinnedRun<NoiseEngine>},
        {"particle", pinnedRun<ParticleEngine>},
    };
    for (const auto& c : cases) expectPinned(c);
}

TEST(SwarmEngine, UndetunedVoicesPlayTheNoteAndATriggerOpensTheGrains) {
    // harmonics 0: no spread; morph 1: continuous play. All eight saws coincide at 440 Hz.
    EngineRig<SwarmEngine> rig;
    dsputil::Random::Seed(7);
    const EngineParameters steady{TRIGGER_UNPATCHED, 69.f, 0.5f, 1.f, 0.f, 0.f};
    int falls = 0;
    float previous = 0.f, aux_peak = 0.f;
    bool falling = false;
    const int blocks = 2000;
    for (int b = 0; b < blocks; ++b) {
        rig.render(steady, 24);
        for (int i = 0; i < 24; ++i) {
            // A band-limited edge may spread over two samples.
            const bool fall = rig.out[i] - previous < -0.5f;
            if (b >= 100 && fall && !falling) ++falls;
            falling = fall;
            previous = rig.out[i];
            if (b >= 100) aux_peak = std::max(aux_peak, std::fabs(rig.aux[i]));
        }
    }
    const double expected = 440.0 * (blocks - 100) * 24 / 48000.0;
    EXPECT_NEAR(falls, expected, 2.0);
    const double f = NoteFrequency(69.f);
    EXPECT_NEAR(aux_peak, (1.0 - 4.0 * f), 0.02);

    // Patched trigger input, no edge yet: the grain clock stands still outside its window (morph 0:
    // grains 1/16 of a period wide), so the voices fade to silence; an edge puts every grain at its
    // peak.
    EngineRig<SwarmEngine> gated;
    const EngineParameters waiting{TRIGGER_LOW, 60.f, 0.5f, 0.f, 0.5f, 0.f};
    for (int b = 0; b < 400; ++b) gated.render(waiting, 24);
    const float before = energy(gated.out, 24);
    EngineParameters edge = waiting;
    edge.trigger = TRIGGER_RISING_EDGE;
    gated.render(edge, 24);
    gated.render(waiting, 24);
    EXPECT_LT(before, 1e-6f);
    EXPECT_GT(energy(gated.out, 24), 0.1f);
}

TEST(NoiseEngine, ClockedNoiseHoldsStepsAndTurnsWhiteAtFullRate) {
    float out[24];
    ClockedNoise noise;
    noise.Init();
    // A restart at a slow clock: the first sample is half way to the fresh value (the band-limited
    // step), the next ones hold it.
    dsputil::Random::Seed(99);
    const float fresh = 2.f * (static_cast<float>(dsputil::Random::Step(99)) / 4294967296.f) - 1.f;
    noise.Restart();
    noise.Render(0.0001f, out, 12);
    EXPECT_NEAR(out[0], 0.5f * fresh, 1e-4f);
    for (int i = 1; i < 12; ++i) EXPECT_NEAR(out[i], fresh, 1e-4f) << i;

    // At a clock of 1, once the rate ramp has arrived, every sample is a fresh draw.
    noise.Render(1.f, out, 12);
    dsputil::Random::Seed(5);
    noise.Render(1.f, out, 12);
    dsputil::Random::Seed(5);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(out[i], 2.f * dsputil::Random::GetFloat() - 1.f, 1e-6f) << i;
}

// Harmonics sweeps the main output's filter from low-pass through band-pass to high-pass (at the
// note, 440 Hz). The energy of the output's sample-to-sample differences over its own energy
// measures how much of it lies high (timbre 1: sources held at about 13 kHz).
TEST(NoiseEngine, HarmonicsMorphsTheFilterResponse) {
    struct Case {
        float harmonics;
        double lo, hi;  // bounds of the difference ratio
    };
    for (const auto& c : {Case{0.f, 0.f, 0.01}, Case{0.5f, 0.02, 0.1}, Case{1.f, 0.25, 1.f}}) {
        EngineRig<NoiseEngine> rig;
        dsputil::Random::Seed(21);
        double energy = 0.0, difference = 0.0;
        float previous = 0.f;
        for (int b = 0; b < 400; ++b) {
            rig.render({TRIGGER_UNPATCHED, 69.f, 1.f, 0.f, c.harmonics, 0.f}, 24);
            for (float x : rig.out) {
                if (b >= 20) {
                    energy += x * x;
                    difference += (x - previous) * (x - previous);
                }
                previous = x;
            }
        }
        EXPECT_GT(difference / energy, c.lo) << c.harmonics;
        EXPECT_LT(difference / energy, c.hi) << c.harmonics;
    }
}

TEST(ParticleEngine, TriggerFiresEveryParticleAndTheDiffuserSaturates) {
    EngineRig<ParticleEngine> rig;
    dsputil::Random::Seed(11);
    // timbre 0: sparse dust, so nothing but the trigger's six impulses of height 1.
    rig.render({TRIGGER_RISING_EDGE, 60.f, 0.f, 0.7f, 0.5f, 0.f}, 12);
    EXPECT_EQ(rig.aux[0], 6.f);
    for (int i = 1; i < 12; ++i) EXPECT_EQ(rig.aux[i], 0.f) << i;
    EXPECT_NE(rig.out[1], 0.f);

    // Huge input: the 16-bit memory holds at most 8, so once the input stops the tail is bounded.
    alignas(16) int16_t memory[Diffuser::kSize];
    Diffuser diffuser;
    diffuser.Init(memory);
    float block[24];
    std::fill(block, block + 24, 1e6f);
    for (int b = 0; b < 20; ++b) diffuser.Process(0.8f, 0.75f, block, 24);
    float tail_peak = 0.f;
    for (int b = 0; b < 400; ++b) {
        std::fill(block, block + 24, 0.f);
        diffuser.Process(0.8f, 0.75f, block, 24);
        for (float x : block) tail_peak = std::max(tail_peak, std::fabs(x));
    }
    EXPECT_GT(tail_peak, 1.f);
    EXPECT_LT(tail_peak, 100.f);
}

// Through the voice (limiters, gains, registry): each engine's frames, pinned.
TEST(KorrelNoiseEngines, VoicePlaysEachEngineAtItsNumber) {
    for (int engine : {8, 9, 10, 11, 12}) {
        alignas(16) unsigned char buffer[16384];
        dsputil::BufferAllocator allocator{buffer, sizeof(buffer)};
        Voice voice;
        voice.Init(&allocator);
        dsputil::Random::Seed(77);
        Patch patch{48.f, 0.3f, 0.6f, 0.4f, 0.f, 0.f, 0.f, engine, 0.5f, 0.5f};
        Modulations mods{};
        Voice::Frame frames[12];
        zazivi::testing::Fnv1aDigest<uint32_t> h;
        int peak = 0;
        for (int b = 0; b < 300; ++b) {
            voice.Render(patch, mods, frames, 12);
            for (const auto& f : frames)
                for (int16_t v : {f.out, f.aux}) {
                    peak = std::max(peak, std::abs(static_cast<int>(v)));
                    h.addWord(static_cast<uint16_t>(v));
                }
        }
        EXPECT_EQ(voice.active_engine(), engine);
        EXPECT_GT(peak, 3000) << engine;
        EXPECT_TRUE(
            zazivi::testing::matchesPinned("korrel/voice/engine-" + std::to_string(engine), h.value()));
    }
}
