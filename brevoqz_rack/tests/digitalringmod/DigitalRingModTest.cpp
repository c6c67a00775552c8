// The digital ring modulator: the combining functions, the half-band levels, the stereo and
// channel rules, the link, the idle outputs, and the panel's algorithm displays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <zazivi/testing/PanelFixture.hpp>

#include "DelayModulesTestSupport.h"
#include "digitalringmod/DigitalRingMod.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"

using vlk::brevoqz_rack::digitalrm::DigitalRingMod;
using zazivi::testing::ModuleFixture;
using M = DigitalRingMod;

namespace {
struct RingModTest : ::testing::Test {
    delaytest::DelayWorld world;
    ModuleFixture f{world.model("BrevoQZDigitalRingMod")};
    M& m = f.as<M>();
};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}  // namespace

TEST_F(RingModTest, CombiningFunctions) {
    const struct {
        uint8_t k;
        float a, b, z;
    } cases[] = {
        {0, 2.5f, 2.5f, 6.25f}, {4, 2.f, 3.f, 6.f},   {5, 2.f, 3.f, 6.f},     {200, 2.f, 3.f, 6.f},
        {1, 1.f, 1.5f, -1.f},   {1, -1.f, 1.5f, 1.f}, {1, -1.f, -1.5f, -1.f}, {1, 0.f, 1.5f, 0.f},
        {1, 0.f, -1.5f, 0.f},   {2, 1.f, 2.f, 1.f},   {3, 1.f, 2.f, 1.f},     {8, 1.f, 2.f, 1.f},
        {9, 2.f, 1.f, 1.f},     {9, 2.f, 3.f, 0.f},   {9, 2.f, -1.f, 2.f},    {10, 1.f, 2.f, 1.f},
        {11, 1.f, 2.f, 1.f},    {12, 1.f, 2.f, 1.f},  {6, 1.f, 2.f, 2.f},     {7, 1.f, 2.f, 1.f},
        {1, kNaN, 2.f, -2.f},  // a NaN operand gives way to the other
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(M::combine(c.k, c.a, c.b), c.z) << int(c.k) << " " << c.a << " " << c.b;
}

TEST_F(RingModTest, SteadyInputsMeetAtHalfTheirLevel) {
    EXPECT_EQ(delaytest::record(f, 0, 8), std::vector<float>(8, 0.f));  // the first block is silent
    f.setInput(0, 5.f);
    f.setInput(2, 5.f);
    f.run(2000);
    EXPECT_NEAR(f.output(0), 6.25f, 1e-3f);
    EXPECT_EQ(f.output(0), f.output(1));  // the missing rights take their left partners
    f.setParam(M::ALGORITHM_1, 1.f);
    const struct {
        float a, b, out;
    } cases[] = {{2.f, 3.f, -1.f}, {-2.f, 3.f, 1.f}, {-2.f, -3.f, -1.f}, {0.f, 3.f, 0.f}};
    for (const auto& c : cases) {
        f.setInput(0, c.a);
        f.setInput(2, c.b);
        f.run(2000);
        EXPECT_NEAR(f.output(0), c.out, 1e-3f) << c.a << " " << c.b;
    }
}

TEST_F(RingModTest, EachAlgorithmSettingCombinesWithItsOwnFunction) {
    // Steady inputs reach the combining function at half their level; its result comes out whole.
    f.setInput(0, 3.f);
    f.setInput(2, -1.f);
    f.setInput(4, -1.5f);
    f.setInput(6, 2.5f);
    for (int k = 0; k < M::numAlgorithms; ++k) {
        f.setParam(M::ALGORITHM_1, float(k));
        f.setParam(M::ALGORITHM_2, float(12 - k));
        f.run(3000);
        EXPECT_NEAR(f.output(0), M::combine(uint8_t(k), 1.5f, -0.5f), 1e-3f) << k;
        EXPECT_NEAR(f.output(2), M::combine(uint8_t(12 - k), -0.75f, 1.25f), 1e-3f) << k;
    }
}

TEST_F(RingModTest, TheLinkFeedsTheSecondUnitTheFirstUnitsA) {
    f.setParam(M::LINK, 1.f);
    f.setInput(0, 4.f);
    f.setInput(2, 4.f);
    f.run(2000);
    EXPECT_NEAR(f.output(2), 0.f, 1e-6f);  // ring modulation with a silent B
    f.setInput(6, 2.f);
    f.run(2000);
    EXPECT_NEAR(f.output(2), 2.f, 1e-3f);  // 4 V from the first unit's A times its own 2 V, halved each
}

TEST_F(RingModTest, EachChannelReadsItsOwnSlotOfEveryInput) {
    f.setInputs(0, {4.f, 4.f, 4.f});
    f.setInput(2, 4.f);
    f.run(2000);
    EXPECT_EQ(f.outputChannels(0), 3);
    EXPECT_NEAR(f.output(0, 0), 4.f, 1e-3f);
    EXPECT_NEAR(f.output(0, 1), 0.f, 1e-6f);  // the mono B carries nothing in channel 1
}

TEST_F(RingModTest, AnIdleUnitOutputsZero) {
    f.setInput(4, 4.f);
    f.setInput(6, 4.f);
    f.run(2000);
    EXPECT_NEAR(f.output(2), 4.f, 1e-3f);
    f.disconnectInput(4);
    f.disconnectInput(6);
    f.run(20);
    EXPECT_EQ(f.output(2), 0.f);
    EXPECT_EQ(f.output(3), 0.f);
}

TEST_F(RingModTest, ANonFiniteInputDoesNotPoisonTheFilters) {
    f.setInput(0, kNaN);
    f.setInput(2, 4.f);
    f.run(100);
    f.setInput(0, 4.f);
    f.run(2000);
    EXPECT_NEAR(f.output(0), 4.f, 1e-3f);
}

TEST_F(RingModTest, PanelDisplaysTheAlgorithmAndOpensItsMenu) {
    zazivi::testing::PanelFixture p(world.model("BrevoQZDigitalRingMod"));
    auto displays =
        zazivi::testing::descendantsOfType<vlk::brevoqz_rack::widgets::PlotAreaMenuItem>(p.panel());
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0]->getParamQuantity()->getDisplayValueString(), "Ring Modulation");
    p.as<M>().params[M::ALGORITHM_1].setValue(4.f);
    EXPECT_EQ(displays[0]->getParamQuantity()->getDisplayValueString(), "Mode 3");
    p.click(displays[1]);
    p.step();
    rack::ui::Menu* menu = p.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(delaytest::hasEntry(p.menuTexts(menu), "CXOR 2 Algorithm"));
}

TEST_F(RingModTest, InputsWhoseProductPassesTheFloatRangeLeaveNoNumberBehind) {
    // The product of two 1e30 V inputs is infinite; the half-band filters are cleared rather than
    // holding what that makes of them.
    for (float huge : {1e30f, -1e30f, INFINITY}) {
        f.setInput(0, huge);
        f.setInput(2, huge);
        f.run(64);
        f.setInput(0, 1.f);
        f.setInput(2, 1.f);
        f.run(2 * M::blockSize);
        for (int k = 0; k < 480; ++k) {
            f.run(1);
            ASSERT_TRUE(std::isfinite(f.output(0))) << huge << " at " << k;
        }
    }
}

// The title's baseline 18.588 px down, each caption's 14.764 px below its box's top: 4 px above
// the bottom of boxes 22.588 and 18.764 px tall.
TEST_F(RingModTest, CaptionsSitOnTheirBaselines) {
    zazivi::testing::PanelFixture p(world.model("BrevoQZDigitalRingMod"));
    using vlk::brevoqz_rack::widgets::Label;
    int captions = 0;
    bool title = false;
    for (auto* l : zazivi::testing::descendantsOfType<Label>(p.panel())) {
        const float baseline = l->box.pos.y + l->box.size.y - l->baselineDrop;
        if (l->text == "CXOR") {
            title = true;
            EXPECT_NEAR(l->box.size.y, 22.588f, 1e-3f);
            EXPECT_NEAR(baseline, 18.588f, 1e-3f);
        } else {
            ++captions;
            EXPECT_NEAR(l->box.size.y, 18.764f, 1e-3f) << l->text;
            EXPECT_NEAR(baseline - l->box.pos.y, 14.764f, 1e-3f) << l->text;
        }
    }
    EXPECT_TRUE(title);
    EXPECT_EQ(captions, 12);
}
