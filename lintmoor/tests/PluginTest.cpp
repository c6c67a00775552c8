#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

TEST(LintmoorPlugin, AddsEightModelsInOrder) {
    PluginFixture plugin;
    EXPECT_EQ(plugin.modelSlugs(),
              (std::vector<std::string>{"QuantizerSequencer4", "QuantizerSequencer", "QuantizerSequencer16",
                                        "ZolvoLFO", "Glimsy", "Fennick", "Tarnwail", "TarnwailKnobs"}));
    EXPECT_EQ(pluginInstance, &plugin.plugin());
}

namespace {

// The module's JSON without its id, which the engine hands out anew.
std::string stateOf(ModuleFixture& fixture) {
    json_t* j = fixture.toJson();
    json_object_del(j, "id");
    const std::string text = zazivi::testing::dumpJson(j);
    json_decref(j);
    return text;
}

}  // namespace

// Every model runs with finite outputs, and its whole state (knobs moved off their defaults, and
// whatever it saves of its own) comes back unchanged through its JSON.
TEST(LintmoorPlugin, EveryModelRunsAndRestoresItsState) {
    PluginFixture plugin;
    for (const std::string& slug : plugin.modelSlugs()) {
        ModuleFixture fixture(plugin.model(slug));
        rack::engine::Module& m = fixture.module();
        for (int id = 0; id < m.getNumParams(); ++id) {
            rack::engine::ParamQuantity* q = m.getParamQuantity(id);
            if (q) fixture.setParam(id, q->getMinValue() + 0.7f * (q->getMaxValue() - q->getMinValue()));
        }
        fixture.run(64);
        for (int i = 0; i < m.getNumOutputs(); ++i)
            EXPECT_TRUE(std::isfinite(fixture.output(i))) << slug << " output " << i;

        auto restored = fixture.roundTrip();
        EXPECT_EQ(stateOf(*restored), stateOf(fixture)) << slug;
        restored->run(64);
        for (int i = 0; i < restored->module().getNumOutputs(); ++i)
            EXPECT_TRUE(std::isfinite(restored->output(i))) << slug << " restored, output " << i;
    }
}
