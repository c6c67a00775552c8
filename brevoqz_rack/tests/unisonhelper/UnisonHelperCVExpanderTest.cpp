// The CV expander beside its UnisonHelper in one rack: routing by the voice layout, status lines,
// chains of expanders, and losing the UnisonHelper by a move or a removal.
#include <gtest/gtest.h>

#include <zazivi/testing/RackFixture.hpp>

#include "unisonhelper/UnisonHelper.h"
#include "unisonhelper/UnisonHelperCVExpander.h"
#include "UtilityTestSupport.h"

using vlk::brevoqz_rack::unisonhelper::UnisonHelper;
using vlk::brevoqz_rack::unisonhelper::UnisonHelperCVExpander;
using zazivi::testing::ModuleFixture;
using zazivi::testing::RackFixture;

namespace {
struct CVExpanderTest : ::testing::Test, utiltest::UtilityWorld {
    RackFixture rack;
    ModuleFixture& helper = rack.add(plugin.model("BrevoQZUnisonHelper"));

    /** Two input channels of three voices on sub VCO 1. */
    void patchHelper() {
        helper.setInputs(0, {0.f, 0.f});
        helper.setInput(1, 0.f);
        helper.connectOutput(2);
        helper.connectOutput(0);
    }
    ModuleFixture& addExpander() {
        ModuleFixture& x = rack.add(plugin.model("BrevoQZUnisonHelperCVExpander"));
        for (int o = 0; o < 8; ++o) x.connectOutput(o);
        return x;
    }
    static std::string line(ModuleFixture& x, int i) {
        return x.as<UnisonHelperCVExpander>().statusLines[i].get();
    }
};
}  // namespace

TEST_F(CVExpanderTest, RoutesEachCVChannelToTheSlotsOfItsVoices) {
    patchHelper();
    ModuleFixture& x = addExpander();
    x.setInputs(0, {3.f, 7.f});
    x.setInput(1, -2.f);
    rack.run(20);
    EXPECT_EQ(x.as<UnisonHelperCVExpander>().unisonModule.load(), &helper.as<UnisonHelper>());
    EXPECT_EQ(x.outputChannels(0), 4);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(x.output(0, s), 3.f) << s;
    EXPECT_EQ(x.output(0, 3), 7.f);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(x.output(4, s), -2.f) << s;  // one channel serves them all
    EXPECT_EQ(x.outputChannels(1), 1) << "untouched beyond the last sub VCO driven";
    EXPECT_EQ(line(x, 0), "CONNECTED");
    EXPECT_EQ(line(x, 1), "2 IN");
    EXPECT_EQ(line(x, 2), "3 VOICES");

    x.setInput(1, 5.f);
    rack.run(2);
    x.disconnectInput(1);
    rack.run(4);
    EXPECT_EQ(x.output(4, 0), 5.f) << "an unpatched CV leaves its outputs as they were";
}

TEST_F(CVExpanderTest, ChainedExpandersServeTheSameHelperAndDropItWhenItGoes) {
    patchHelper();
    ModuleFixture& first = addExpander();
    ModuleFixture& second = addExpander();
    second.setInputs(0, {1.f, 2.f});
    rack.run(20);
    EXPECT_EQ(second.as<UnisonHelperCVExpander>().unisonModule.load(), &helper.as<UnisonHelper>());
    EXPECT_EQ(second.output(0, 3), 2.f);
    EXPECT_EQ(line(first, 2), "3 VOICES");

    // Only the first expander is the helper's neighbour; the second must not keep a stale link.
    rack.remove(helper);
    rack.run(1);
    EXPECT_EQ(first.as<UnisonHelperCVExpander>().unisonModule.load(), nullptr);
    EXPECT_EQ(second.as<UnisonHelperCVExpander>().unisonModule.load(), nullptr);
    EXPECT_EQ(line(second, 0), "DISCONNECTED");
    EXPECT_EQ(line(second, 1), "");
    second.setInputs(0, {9.f, 9.f});
    rack.run(4);
    EXPECT_EQ(second.output(0, 3), 2.f) << "outputs hold their last values";
}

TEST_F(CVExpanderTest, AnotherModuleOnTheLeftOrNothingDisconnects) {
    patchHelper();
    ModuleFixture& x = addExpander();
    rack.run(300);
    EXPECT_EQ(line(x, 0), "CONNECTED");
    rack.move(x, 10);
    rack.run(1);
    EXPECT_EQ(line(x, 0), "DISCONNECTED");
    EXPECT_EQ(line(x, 2), "");

    ModuleFixture& other = rack.add(plugin.model("BrevoQZMixer"), 9);
    (void)other;
    rack.run(1);
    EXPECT_EQ(x.as<UnisonHelperCVExpander>().unisonModule.load(), nullptr);
    rack.move(x, 1);  // back beside the helper: the lines follow at the next refresh
    rack.run(256);
    EXPECT_EQ(line(x, 0), "CONNECTED");
}
