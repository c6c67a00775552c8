#include <gtest/gtest.h>

#include <DevaZazivi/sdk.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

using zazivi::testing::PluginFixture;

TEST(TessmoorPlugin, EntryAddsItsModelsInOrderAndReportsItsSdk) {
  PluginFixture plugin(&init, "Tessmoor", TESSMOOR_SOURCE_DIR);
  EXPECT_EQ(plugin.modelSlugs(), (std::vector<std::string>{"Corvath", "Gorvine", "Thalk"}));
  EXPECT_EQ(DevaZazivi::sdk_version(), 0x01000402u);
}
