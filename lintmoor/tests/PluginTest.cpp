#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

TEST(LintmoorPlugin, AddsEightModelsInOrder) {
    PluginFixture plugin;
    EXPECT_EQ(plugin.modelSlugs(),
              (std::vector<std::string>{"QuantizerSequencer4", "QuantizerSequencer", "QuantizerSequencer16",
                                        "ZolvoLFO", "Glimsy", "Fennick", "Tarnwail", "TarnwailKnobs"}));
    EXPECT_EQ(pluginInstance, &plugin.plugin());
}

TEST(LintmoorPlugin, EveryModelMakesAModuleThatRuns) {
    PluginFixture plugin;
    for (const std::string& slug : plugin.modelSlugs()) {
        ModuleFixture fixture(plugin.model(slug));
        fixture.run(64);
        for (int i = 0; i < fixture.module().getNumOutputs(); ++i)
            EXPECT_TRUE(std::isfinite(fixture.output(i))) << slug << " output " << i;
        auto restored = fixture.roundTrip();
        restored->run(1);
    }
}
