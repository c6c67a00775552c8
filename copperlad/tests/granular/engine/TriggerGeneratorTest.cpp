#include "common/Random.hpp"
#include "granular/engine/TriggerGenerator.hpp"

#include <gtest/gtest.h>

#include <vector>

using rivor::TriggerGenerator;

namespace {

constexpr float kRate = 48000.0f;

struct Rendered {
    std::vector<TriggerGenerator::Output> out;
    int triggers() const {
        int n = 0;
        for (auto& o : out) n += o.trigger;
        return n;
    }
    int firstTrigger() const {
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i].trigger) return static_cast<int>(i);
        return -1;
    }
};

Rendered render(TriggerGenerator& g, rivor::SeedButtonState seed, const std::vector<uint8_t>* flags,
                float value, size_t samples, float cv_far = 0.0f) {
    Rendered r;
    r.out.resize(samples);
    for (size_t done = 0; done < samples; done += 12)
        g.Render(seed, flags ? flags->data() + done : nullptr, value, 0.0f, cv_far, r.out.data() + done,
                 std::min<size_t>(12, samples - done));
    return r;
}

// Clock flags with a rising edge every `period` samples, high for half of it.
std::vector<uint8_t> clock(size_t samples, size_t period) {
    std::vector<uint8_t> f(samples);
    bool previous = false;
    for (size_t i = 0; i < samples; ++i) {
        bool high = (i % period) < period / 2;
        f[i] = high ? (previous ? 1 : 3) : (previous ? 4 : 0);
        previous = high;
    }
    return f;
}

}  // namespace

TEST(TriggerGenerator, RegularGrainsRunOnlyWhileTheSeedIsHeld) {
    TriggerGenerator g;
    g.Init(kRate);
    EXPECT_EQ(render(g, rivor::SEED_BUTTON_RELEASED, nullptr, 0.2f, 4800).triggers(), 0);
    Rendered held = render(g, rivor::SEED_BUTTON_PRESSED, nullptr, 0.2f, 48000);
    EXPECT_EQ(held.firstTrigger(), 0);  // the first grain starts with the press
    // 130.8 Hz x 2^-3.2 = 14.2 Hz.
    EXPECT_NEAR(held.triggers(), 14.2, 1.0);
    EXPECT_EQ(held.out[5].regularity, 1.0f);
}

TEST(TriggerGenerator, CentreBandIsByHandAndSilentWhenLocked) {
    TriggerGenerator g;
    g.Init(kRate);
    EXPECT_EQ(render(g, rivor::SEED_BUTTON_LOCKED, nullptr, 0.5f, 4800).triggers(), 0);
    // A latched seed keeps the internal gate high: the next press needs a release first.
    render(g, rivor::SEED_BUTTON_RELEASED, nullptr, 0.5f, 240);
    Rendered press = render(g, rivor::SEED_BUTTON_PRESSED, nullptr, 0.5f, 240);
    EXPECT_EQ(press.triggers(), 1);
    EXPECT_NEAR(press.out[0].regularity, 0.5f, 1e-5);
    render(g, rivor::SEED_BUTTON_RELEASED, nullptr, 0.5f, 240);
    EXPECT_EQ(render(g, rivor::SEED_BUTTON_PRESSED, nullptr, 0.5f, 240).triggers(), 1);
}

TEST(TriggerGenerator, RandomGrainsAreIrregularAndReproducibleFromTheState) {
    auto once = [] {
        copperlad_dsputil::Random::Seed(99);
        TriggerGenerator g;
        g.Init(kRate);
        Rendered r = render(g, rivor::SEED_BUTTON_LOCKED, nullptr, 1.0f, 48000);
        return r;
    };
    Rendered a = once(), b = once();
    EXPECT_EQ(a.triggers(), b.triggers());
    // Mean 65.4 Hz with exponential spacing.
    EXPECT_GT(a.triggers(), 30);
    EXPECT_LT(a.triggers(), 110);
    EXPECT_EQ(a.out[100].regularity, 0.0f);
}

TEST(TriggerGenerator, ClockDivisionCountsFromTheFirstEdge) {
    TriggerGenerator g;
    g.Init(kRate);
    auto flags = clock(48000, 4800);
    Rendered r = render(g, rivor::SEED_BUTTON_RELEASED, &flags, 0.1f, 48000);
    EXPECT_EQ(g.division_index, 1);
    // Ten edges, every second one triggers, starting with the first.
    EXPECT_EQ(r.triggers(), 5);
    EXPECT_TRUE(r.out[0].trigger);
    EXPECT_FALSE(r.out[4800].trigger);
    EXPECT_TRUE(r.out[9600].trigger);
}

TEST(TriggerGenerator, ClockProbabilityRightOfCentre) {
    copperlad_dsputil::Random::Seed(5);
    TriggerGenerator g;
    g.Init(kRate);
    auto flags = clock(480000, 2400);
    Rendered r = render(g, rivor::SEED_BUTTON_RELEASED, &flags, 0.75f, 480000);
    // (0.23 x 2.15)^2 = 0.245 of 200 edges.
    EXPECT_NEAR(r.triggers(), 49, 15);
    Rendered none = render(g, rivor::SEED_BUTTON_RELEASED, &flags, 0.5f, 48000);
    EXPECT_EQ(none.triggers(), 0);
}

TEST(TriggerGenerator, FastClockLocksItsOwnPhaseWithSubsampleOffsets) {
    TriggerGenerator g;
    g.Init(kRate);
    auto flags = clock(48000, 480);
    Rendered r = render(g, rivor::SEED_BUTTON_RELEASED, &flags, 0.2f, 48000);
    EXPECT_TRUE(g.synced);
    bool fractional = false;
    for (auto& o : r.out) fractional |= o.trigger && o.subsample_offset > 0.0f;
    EXPECT_TRUE(fractional);
    // Density 0.2: a = 2.94, division 4: one grain every four edges.
    EXPECT_NEAR(r.triggers(), 25, 2);
}
