#include "plugin.hpp"

#include <DevaZazivi/sdk.hpp>
#include <gtest/gtest.h>
#include <zazivi/testing/ModuleFixture.hpp>

using zazivi::testing::PluginFixture;

TEST(WendlowPlugin, AddsBothModelsInOrderAndRemembersItsRecord) {
    PluginFixture fixture(&::init, "Wendlow");
    EXPECT_EQ(fixture.modelSlugs(), (std::vector<std::string>{"spoolwick-seq", "spoolwick-evo"}));
    EXPECT_EQ(pluginInstance, &fixture.plugin());
    EXPECT_EQ(fixture.model("spoolwick-seq"), modelSpoolwick);
    EXPECT_EQ(fixture.model("spoolwick-evo"), modelSpoolwickEvo);
}

TEST(WendlowPlugin, ReportsItsSdkVersion) {
    EXPECT_EQ(DevaZazivi::sdk_version(), 0x01000102u);
}
