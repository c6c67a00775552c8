#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "KorrelEngineRig.h"
#include "dsputil/Random.h"
#include "mvoice/ModalEngine.h"
#include "mvoice/ModalVoice.h"
#include "mvoice/Resources.h"
#include "mvoice/StringEngine.h"

using namespace mvoice;
using namespace korrel_test;

namespace {
// The period of x in samples: the lag within 0.7..1.3 times the expected period T where x best
// matches itself. Harmonics do not fool it, as their own peaks fall at T/2, T/3...
int period(const std::vector<float>& x, double expected) {
    const int lo = static_cast<int>(0.7 * expected), hi = static_cast<int>(1.3 * expected);
    const size_t n = x.size() - static_cast<size_t>(hi);
    int best = lo;
    double best_score = -1e300;
    for (int lag = lo; lag <= hi; ++lag) {
        double score = 0.0;
        for (size_t i = 0; i < n; ++i) score += static_cast<double>(x[i]) * x[i + static_cast<size_t>(lag)];
        if (score > best_score) {
            best_score = score;
            best = lag;
        }
    }
    return best;
}

// Renders blocks of 24 with a trigger edge in the first, keeping out from block `from` on.
std::vector<float> pluck(StringEngine& e, float* out, float* aux, float note, int blocks, int from) {
    std::vector<float> kept;
    bool env = true;
    for (int b = 0; b < blocks; ++b) {
        e.Render({b == 0 ? TRIGGER_RISING_EDGE : TRIGGER_LOW, note, 0.5f, 0.8f, 0.25f, 0.5f}, out, aux, 24,
                 &env);
        if (b >= from) kept.insert(kept.end(), out, out + 24);
    }
    return kept;
}
}  // namespace

TEST(KorrelResonatorEngines, OutputsArePinnedAndIndependentOfPriorMemory) {
    const PinnedCase cases[] = {
        {"string", pinnedRun<StringEngine>},
        {"modal", pinnedRun<ModalEngine>},
    };
    for (const auto& c : cases) expectPinned(c);
}

// A plucked string rings at its note, also below 47 Hz where the loop runs slower than the voice.
TEST(StringEngine, PluckRingsAtTheNote) {
    for (float note : {57.f, 69.f, 24.f}) {
        EngineRig<StringEngine> rig;
        dsputil::Random::Seed(3);
        const double samples = 48000.0 / (440.0 * std::exp2((note - 69.f) / 12.0));
        const std::vector<float> ring = pluck(*rig.engine, rig.out, rig.aux, note, 400, 100);
        EXPECT_NEAR(period(ring, samples), samples, std::max(0.01 * samples, 1.0)) << note;
    }
}

// The string a trigger leaves keeps the note of 14 blocks before it: a note change shortly before
// the trigger goes to the next string only, one longer before goes to both.
TEST(StringEngine, LeftStringKeepsTheNoteOfFourteenBlocksBefore) {
    for (int change_before : {5, 20}) {
        EngineRig<StringEngine> rig;
        dsputil::Random::Seed(5);
        bool env = true;
        auto render = [&](int trigger, float note) {
            rig.engine->Render({trigger, note, 0.5f, 0.9f, 0.25f, 0.5f}, rig.out, rig.aux, 24, &env);
        };
        render(TRIGGER_RISING_EDGE, 45.f);  // 110 Hz on the first string
        for (int b = 0; b < 100; ++b) render(TRIGGER_LOW, 45.f);
        for (int b = 0; b < change_before; ++b) render(TRIGGER_LOW, 94.f);
        render(TRIGGER_RISING_EDGE, 94.f);  // 1865 Hz on the second
        std::vector<float> ring;
        for (int b = 0; b < 400; ++b) {
            render(TRIGGER_LOW, 94.f);
            if (b >= 100) ring.insert(ring.end(), rig.out, rig.out + 24);
        }
        const double at_110 = power(ring, 110.0 / 48000.0), at_140 = power(ring, 140.0 / 48000.0);
        if (change_before < 14)
            EXPECT_GT(at_110, 100.0 * at_140);
        else
            EXPECT_LT(at_110, 10.0 * at_140);
    }
}

// Structure just above a quarter: no stiffness, so the modes sit on the harmonics of the note. A
// structure of 1 reads the end of the stiffness table, not past it.
TEST(ModalVoice, ModesSitOnHarmonicsAndStructureSpansTheTable) {
    const double f0 = NoteFrequency(57.f);
    std::vector<float> in(4800, 0.f), out(4800, 0.f);
    in[0] = 1.f;
    Resonator resonator;
    resonator.Init(0.015f, 24);
    for (size_t i = 0; i < in.size(); i += 24) resonator.Process(f0, 0.27f, 0.5f, 0.5f, &in[i], &out[i], 24);
    const double between = power(out, 1.5 * f0);
    EXPECT_GT(power(out, f0), 100.0 * between);
    EXPECT_GT(power(out, 2.0 * f0), 100.0 * between);

    EXPECT_EQ(lut_stiffness[0], -0.0625f);
    EXPECT_EQ(lut_stiffness[20], 0.0010095821f);
    EXPECT_EQ(lut_stiffness[64], 2.f);
    float top[24] = {}, near_top[24] = {};
    float impulse[24] = {1.f};
    Resonator a, b;
    a.Init(0.015f, 24);
    b.Init(0.015f, 24);
    a.Process(f0, 1.f, 0.5f, 0.5f, impulse, top, 24);
    b.Process(f0, 0.9999999f, 0.5f, 0.5f, impulse, near_top, 24);
    for (int i = 0; i < 24; ++i) EXPECT_NEAR(top[i], near_top[i], 1e-5f) << i;
}

TEST(ModalEngine, HarmonicsJumpMovesTheStructureOnePercentPerBlock) {
    // The engine's structure after a jump from 0 to 1 matches a resonator fed 1 - 0.99^n.
    EngineRig<ModalEngine> rig;
    Resonator reference;
    reference.Init(0.015f, 24);
    float temp[24], out[24], aux[24];
    dsputil::Random::Seed(8);
    float structure = 0.f;
    for (int b = 0; b < 60; ++b) {
        const int trigger = b == 0 ? TRIGGER_RISING_EDGE : TRIGGER_LOW;
        rig.render({trigger, 60.f, 0.6f, 0.5f, 1.f, 0.f}, 24);
        structure += 0.01f * (1.f - structure);
        // The excitation the engine wrote to aux drives the reference.
        std::copy(rig.aux, rig.aux + 24, temp);
        std::fill(out, out + 24, 0.f);
        std::fill(aux, aux + 24, 0.f);
        const float brightness = 0.6f;
        const float damping = 0.5f;
        reference.Process(NoteFrequency(60.f), structure, brightness, damping, temp, out, 24);
        for (int i = 0; i < 24; ++i) ASSERT_EQ(rig.out[i], out[i]) << b << " " << i;
    }
}
