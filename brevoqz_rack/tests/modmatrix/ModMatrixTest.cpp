// ModMatrix: base knobs plus four modulators scaled by their depths, per channel, unclamped.
#include <gtest/gtest.h>

#include "modmatrix/ModMatrix.h"
#include "UtilityTestSupport.h"

using vlk::brevoqz_rack::modmatrix::ModMatrix;
using zazivi::testing::ModuleFixture;

namespace {
struct ModMatrixTest : ::testing::Test, utiltest::UtilityWorld {
    ModuleFixture f{plugin.model("BrevoQZModMatrix")};
    ModMatrix& m = f.as<ModMatrix>();
};
}  // namespace

TEST_F(ModMatrixTest, ParametersAndPortsAreNamedAsTheyRoute) {
    EXPECT_EQ(m.paramQuantities.size(), 44u);
    EXPECT_EQ(m.paramQuantities[0]->name, "Target 1");
    EXPECT_EQ(m.paramQuantities[0]->unit, "V");
    EXPECT_EQ(m.paramQuantities[9]->name, "Mod 2 to Target 1");
    EXPECT_EQ(m.paramQuantities[39]->name, "Mod 4 to Target 8");
    EXPECT_EQ(m.paramQuantities[39]->getDisplayValue(), 0.f);
    EXPECT_FALSE(m.paramQuantities[12]->randomizeEnabled);
    EXPECT_EQ(m.paramQuantities[40]->name, "Show Mod 1");
    EXPECT_EQ(m.inputInfos[3]->name, "Modulator 4");
    EXPECT_EQ(m.outputInfos[7]->name, "Modulated Target 8");
    EXPECT_TRUE(m.isBipolar(7));
    EXPECT_FALSE(m.isBipolar(8));
    EXPECT_FALSE(m.isBipolar(-1));
    EXPECT_EQ(m.blockPos, 8);  // the first sample runs the set-up
}

TEST_F(ModMatrixTest, OutputsAreTheTargetPlusTwiceDepthTimesVoltage) {
    struct Case {
        float target, voltage, depth, expected;
    } cases[] = {
        {2.5f, 0.f, 0.f, 2.5f},   // nothing modulates: the knob
        {0.f, 10.f, 0.5f, 10.f},  // 10 V at 50 %
        {0.f, 5.f, -1.f, -10.f},  // inverted
        {10.f, 10.f, 1.f, 30.f},  // never clamped
        {-3.f, 7.f, 0.f, -3.f},   // a connected modulator at depth 0 leaves the base exact
    };
    for (const Case& c : cases) {
        f.setParam(0, c.target);
        f.setParam(ModMatrix::depthParamId(0, 1), c.depth);
        f.setInput(1, c.voltage);
        f.run(9);
        EXPECT_FLOAT_EQ(f.output(0), c.expected) << c.target << " " << c.voltage << " " << c.depth;
        EXPECT_EQ(f.outputChannels(0), 1);
    }
    f.setParam(ModMatrix::depthParamId(0, 0), 1.f);
    f.setParam(ModMatrix::depthParamId(0, 1), 0.f);
    f.setInput(0, 5.f);
    f.run(9);
    EXPECT_FLOAT_EQ(m.modulationDisplayValue(0), 0.5f);  // 10 V over the 20 V range
}

TEST_F(ModMatrixTest, ChannelsFollowTheWidestModulatorOneBlockLate) {
    f.setParam(ModMatrix::depthParamId(0, 0), 0.5f);
    f.setParam(ModMatrix::depthParamId(0, 1), 0.5f);
    f.setInput(0, 1.f);
    f.setInput(1, 2.f);
    f.run(16);
    f.setInputs(0, {1.f, 3.f, 5.f});
    f.run(1);  // the set-up of this block still used one channel
    EXPECT_EQ(f.outputChannels(0), 3);
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(f.output(0, c), 1.f + 2.f) << c;
    f.run(8);
    // Modulator 2's single voltage serves every channel.
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(f.output(0, c), (1.f + 2.f * c) + 2.f) << c;
    f.setInput(0, 1.f);
    f.run(8);
    EXPECT_EQ(f.outputChannels(0), 1);
    EXPECT_EQ(f.output(0, 1), 0.f);
    EXPECT_EQ(f.output(0, 2), 0.f);
}

TEST_F(ModMatrixTest, AnUnpatchedOutputStaysUnpatched) {
    f.disconnectOutput(5);
    f.setInputs(0, {1.f, 2.f});
    f.run(20);
    EXPECT_EQ(f.outputChannels(5), 0);
    EXPECT_EQ(f.outputChannels(4), 2);
}

TEST_F(ModMatrixTest, SavesNoModuleSpecificState) {
    json_t* data = f.dataToJson();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(json_object_get(data, "modulespecific"), nullptr);
    json_decref(data);
}
