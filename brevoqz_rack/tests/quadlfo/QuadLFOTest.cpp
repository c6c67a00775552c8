// QuadLFO: names and defaults by mode, knob texts and entry, the five modes, clock, polyphony and
// state; the tempo-sync label abbreviation.
#include <gtest/gtest.h>

#include <cmath>

#include "ModulatorTestSupport.h"
#include "quadlfo/QuadLFO.h"
#include "framework/TempoSyncSupport.h"

using vlk::brevoqz_rack::quadlfo::QuadLFO;
using vlk::brevoqz_rack::temposync_support::abbreviateBrevoTemposyncLabel;
using zazivi::testing::ModuleFixture;

namespace {

struct QuadLFOTest : ::testing::Test {
    modtest::ModulatorWorld world;
    ModuleFixture f{world.model("BrevoQZQuadLFO")};
    QuadLFO& m = f.as<QuadLFO>();

    std::string text(int id) { return m.paramQuantities[id]->getDisplayValueString(); }
    void enter(int id, const std::string& s) { m.paramQuantities[id]->setDisplayValueString(s); }
    void mode(int k) {
        f.setParam(QuadLFO::INTERPLAY_MODE, static_cast<float>(k));
        f.run(8);
    }
};

}  // namespace

TEST_F(QuadLFOTest, ANewModuleRunsFourOneHertzSines) {
    EXPECT_EQ(m.params.size(), 53u);
    EXPECT_EQ(m.inputInfos[1]->getName(), "Trigger 2");
    EXPECT_EQ(m.paramQuantities[0]->name, "Rate 1");
    EXPECT_EQ(m.paramQuantities[16]->name, "Mod 1 to Rate 1");
    EXPECT_FLOAT_EQ(m.params[0].getValue(), 5.f / 13.f);
    f.run(48000 / 4 + 8);  // a quarter cycle, plus the block the output trails by
    for (int o = 0; o < 4; ++o) {
        EXPECT_NEAR(f.output(o), 5.f, 0.01f) << o;
        EXPECT_EQ(f.outputChannels(o), 1);
    }
}

TEST_F(QuadLFOTest, PortNamesAndDefaultsFollowTheMode) {
    mode(QuadLFO::PHASE_OFFSET);
    EXPECT_EQ(m.inputInfos[0]->getName(), "Trigger");
    EXPECT_EQ(m.inputInfos[1]->getName(), "Clock");
    EXPECT_EQ(m.inputInfos[2]->getName(), "Freeze");
    EXPECT_EQ(m.inputInfos[3]->getName(), "Reverse");
    for (int i = 1; i < 4; ++i) {
        m.paramQuantities[i]->reset();
        EXPECT_FLOAT_EQ(m.params[i].getValue(), 0.25f * i);
    }
    EXPECT_EQ(m.paramQuantities[1]->getLabel(), "Phase Offset 2");
    mode(QuadLFO::INDEPENDENT);
    EXPECT_EQ(m.inputInfos[1]->getName(), "Trigger 2");
    EXPECT_FLOAT_EQ(m.paramQuantities[3]->getDefaultValue(), 5.f / 13.f);
}

TEST_F(QuadLFOTest, ATempoSyncedClockMovesTheFirstRateDefault) {
    mode(QuadLFO::RATIO);
    // Sync starts once two edges have measured a tempo.
    for (int edge = 0; edge < 2; ++edge) {
        f.setInput(1, 0.f);
        f.run(1);
        f.setInput(1, 10.f);
        f.run(24000);
    }
    EXPECT_TRUE(m.tempoSyncActive);
    EXPECT_FLOAT_EQ(m.paramQuantities[0]->getDefaultValue(), 7.f / 13.f);
    f.disconnectInput(1);
    f.run(1);
    EXPECT_FALSE(m.tempoSyncActive);
    EXPECT_FLOAT_EQ(m.paramQuantities[0]->getDefaultValue(), 5.f / 13.f);
}

TEST_F(QuadLFOTest, RateAndDeformTextsByMode) {
    const struct {
        int mode, id;
        float value;
        const char* text;
    } shown[] = {
        {0, 0, 5.f / 13.f, "1.00 Hz"},
        {0, 0, 0.f, "0.03 Hz"},
        {0, 0, 1.f, "256.0 Hz"},
        {1, 1, 13.f / 22.f, "x3"},
        {1, 1, 9.f / 22.f, "/3"},
        {1, 1, 0.5f, "x1"},
        {1, 1, 1.f, "x32"},
        {2, 2, 0.5f, "50%"},
        {3, 3, 0.125f, "45.0\u00b0"},
        {4, 4, 1.f / 3.f, "x 2.00"},
        {4, 4, -1.f / 3.f, "/ 2.00"},
        {4, 4, 0.f, "x 1"},
        {4, 5, -1.f, "-270.0\u00b0"},
        {0, 5, 0.25f, "0.25"},
    };
    for (const auto& c : shown) {
        mode(c.mode);
        m.params[c.id].setValue(c.value);
        EXPECT_EQ(text(c.id), c.text) << c.mode << " " << c.id;
    }
}

TEST_F(QuadLFOTest, RateAndDeformEntryByMode) {
    const struct {
        int mode, id;
        const char* text;
        float value;
    } typed[] = {
        {0, 0, "4", 7.f / 13.f},   {0, 0, "-3", 5.f / 13.f},    {0, 0, "0", 0.f},     {0, 0, "abc", 0.f},
        {1, 1, "x3", 13.f / 22.f}, {1, 1, "/3", 9.f / 22.f},    {1, 1, "x32", 1.f},   {1, 1, "/32", 0.f},
        {1, 1, "1.05", 0.5f},      {1, 1, "x2.9", 13.f / 22.f}, {3, 2, "45", 0.125f}, {4, 4, "x16", 1.f},
        {4, 4, "/2", -1.f / 3.f},  {4, 5, "-90", 0.f},
    };
    for (const auto& c : typed) {
        mode(c.mode);
        enter(c.id, c.text);
        EXPECT_NEAR(m.params[c.id].getValue(), c.value, 1e-6f) << c.mode << " " << c.text;
    }
}

TEST_F(QuadLFOTest, BipolarFlagsByMode) {
    EXPECT_TRUE(m.isBipolar(5));
    EXPECT_FALSE(m.isBipolar(2));
    EXPECT_FALSE(m.isBipolar(0));
    mode(QuadLFO::RATIO);
    EXPECT_TRUE(m.isBipolar(2));
    mode(QuadLFO::SPREAD);
    EXPECT_TRUE(m.isBipolar(2));
    EXPECT_FALSE(m.isBipolar(1));
    EXPECT_EQ(m.modulationDisplayValue(8), 0.f);
}

TEST_F(QuadLFOTest, RatioStepsSpanOneThirtySecondToThirtyTwo) {
    EXPECT_FLOAT_EQ(QuadLFO::ratioOctaves(QuadLFO::ratioStep(0.5f)), 0.f);
    EXPECT_FLOAT_EQ(QuadLFO::ratioOctaves(QuadLFO::ratioStep(0.f)), -5.f);
    EXPECT_FLOAT_EQ(QuadLFO::ratioOctaves(QuadLFO::ratioStep(1.f)), 5.f);
    EXPECT_FLOAT_EQ(QuadLFO::ratioOctaves(-3), 0.f);
    EXPECT_EQ(QuadLFO::ratioStep(NAN), 0);
}

TEST_F(QuadLFOTest, QuadratureRunsAQuarterCycleApartWithKnobAmplitudes) {
    mode(QuadLFO::QUADRATURE);
    for (int i = 1; i < 4; ++i) m.paramQuantities[i]->reset();  // full amplitude
    f.setParam(2, 0.5f);
    f.run(16);
    // A sine a quarter cycle ahead starts near its peak.
    EXPECT_NEAR(f.output(1), 5.f, 0.05f);
    EXPECT_NEAR(f.output(2), 0.f, 0.05f);
    EXPECT_NEAR(f.output(3), -5.f, 0.05f);
    f.run(48000 / 4);
    EXPECT_NEAR(f.output(2), -2.5f, 0.05f);
}

TEST_F(QuadLFOTest, EntangledWithoutSpreadGivesFourEqualLFOs) {
    mode(QuadLFO::SPREAD);
    for (int i = 0; i < 8; ++i) m.paramQuantities[i]->reset();
    f.run(1000);
    for (int o = 1; o < 4; ++o) EXPECT_FLOAT_EQ(f.output(o), f.output(0));
    EXPECT_NE(f.output(0), 0.f);
}

TEST_F(QuadLFOTest, FreezeHoldsAboveTwoVolts) {
    mode(QuadLFO::RATIO);
    f.setInput(2, 2.f);
    f.run(1000);
    const float before = f.output(0);
    f.setInput(2, 2.01f);
    f.run(8);
    const float held = f.output(0);
    EXPECT_NE(held, before);
    f.run(1000);
    EXPECT_EQ(f.output(0), held);
}

TEST_F(QuadLFOTest, UnipolarAndRandomTriggerRanges) {
    f.setParam(QuadLFO::BIPOLAR_0, 0.f);
    f.setParam(QuadLFO::SHAPE_0 + 1, 7.f);
    float lo0 = 100, hi0 = -100, lo1 = 100, hi1 = -100;
    for (int i = 0; i < 48000; ++i) {
        f.run(1);
        lo0 = std::min(lo0, f.output(0));
        hi0 = std::max(hi0, f.output(0));
        lo1 = std::min(lo1, f.output(1));
        hi1 = std::max(hi1, f.output(1));
    }
    EXPECT_NEAR(lo0, 0.f, 0.01f);
    EXPECT_NEAR(hi0, 10.f, 0.01f);
    EXPECT_GE(lo1, 0.f);
    EXPECT_LE(hi1, 10.f);
}

TEST_F(QuadLFOTest, ForcedPolyphonyAndItsStateAreBoundedToSixteen) {
    m.forcePolyphony = 8;
    f.run(8);
    EXPECT_EQ(m.nChan[0], 8);
    EXPECT_EQ(f.outputChannels(0), 4);
    json_t* o = json_pack("{s:i}", "forcePolyphony", 40);
    m.readModuleSpecificJson(o);
    json_decref(o);
    f.run(16);
    EXPECT_EQ(m.nChan[3], 16);
    o = json_pack("{s:i}", "clockStyle", 1);
    m.readModuleSpecificJson(o);
    json_decref(o);
    EXPECT_EQ(m.forcePolyphony.load(), -1);
    EXPECT_EQ(m.clockProc.clockStyle.load(), 1);
    auto copy = f.roundTrip();
    EXPECT_EQ(copy->as<QuadLFO>().clockProc.clockStyle.load(), 1);
}

TEST_F(QuadLFOTest, AClockInModeZeroIsIgnored) {
    f.setInput(1, 0.f);
    f.run(1);
    f.setInput(1, 10.f);
    f.run(1);
    EXPECT_FALSE(m.tempoSyncActive);
}

TEST(TempoSyncAbbreviation, ShortensForSmallDisplays) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"1/8 note", "1/8 "},
                 {"1/8 dotted", "1/8D"},
                 {"1/4 triplet", "1/4T"},
                 {"whole note", "W"},
                 {"double whole note", "2x W"},
                 {"whole triplet", "WT"},
                 {"3 whole notes", "3 Ws"},
                 {"3 whole triplets", "3 WTs"},
                 {"note note", " note"},
                 {"", ""},
                 {"ab", "ab"}};
    for (const auto& c : cases) EXPECT_EQ(abbreviateBrevoTemposyncLabel(c.in), c.out) << c.in;
}

TEST_F(QuadLFOTest, ATriggerResetsAfterTheShiftInQuadratureAndBeforeItWhenEntangled) {
    const float inc = m.storage->envelope_rate_linear_nowrap(0.f);  // 1 Hz, one block
    auto triggerAndBlock = [&] {
        f.setInput(0, 0.f);
        while (m.blockPos != QuadLFO::blockSize) f.run(1);
        f.run(8);
        f.setInput(0, 10.f);
        while (m.blockPos != QuadLFO::blockSize) f.run(1);
        f.run(1);  // the block that sees the edge
    };
    mode(QuadLFO::QUADRATURE);
    f.run(1000);
    triggerAndBlock();
    EXPECT_NEAR(m.lfos[1][0]->cyclePhase, inc, 1e-6f);  // restarted with LFO 1
    f.run(8);
    EXPECT_NEAR(m.lfos[1][0]->cyclePhase, 0.25f + 2 * inc, 1e-5f);  // its offset again a block later

    mode(QuadLFO::SPREAD);
    f.setParam(1, 0.f);                      // phase base
    f.setParam(QuadLFO::DEFORM_0 + 1, 1.f);  // phase spread: LFO 2 a quarter ahead
    f.run(1000);
    triggerAndBlock();
    EXPECT_NEAR(m.lfos[1][0]->cyclePhase, 0.25f + inc, 1e-5f);
}
