#include <gtest/gtest.h>

#include <DevaZazivi/sdk.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

using zazivi::testing::PluginFixture;

TEST(TessmoorPlugin, EntryAddsItsModelsInOrderAndReportsItsSdk) {
    PluginFixture plugin(&init, "Tessmoor", TESSMOOR_SOURCE_DIR);
    EXPECT_EQ(plugin.modelSlugs(), (std::vector<std::string>{"Corvath", "Gorvine", "Thalk"}));
    EXPECT_EQ(DevaZazivi::sdk_version(), 0x01000402u);
}

TEST(TessmoorPlugin, BrowserPanelsBuildWithoutAModuleAndOfferNoMenuItems) {
    PluginFixture plugin(&init, "Tessmoor", TESSMOOR_SOURCE_DIR);
    for (const char* slug : {"Corvath", "Gorvine", "Thalk"}) {
        rack::plugin::Model* model = plugin.model(slug);
        rack::app::ModuleWidget* preview = model->createModuleWidget(nullptr);
        ASSERT_NE(preview, nullptr) << slug;
        EXPECT_FALSE(preview->getInputs().empty()) << slug;
        rack::ui::Menu menu;
        preview->appendContextMenu(&menu);
        EXPECT_TRUE(menu.children.empty()) << slug << ": items would read a module that is not there";
        model->destroyModuleWidget(preview);
    }
}
