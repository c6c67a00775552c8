// The plug-in entry and its model registry.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <zazivi/testing/ModuleFixture.hpp>

#include "BrevoQZ.h"
#include "FrameworkTestSupport.h"
#include "panel/ModelRow.h"
#include "mixer/MixerWidget.h"

using vlk::brevoqz_rack::modelRegistry;

namespace {

// The order in which the host sees the models; patches and the host's list depend on it.
const std::vector<std::string> hostOrder{
    "BrevoQZOSCClassic",
    "BrevoQZOSCModern",
    "BrevoQZOSCWavetable",
    "BrevoQZOSCWindow",
    "BrevoQZOSCSine",
    "BrevoQZOSCFM2",
    "BrevoQZOSCFM3",
    "BrevoQZOSCSHNoise",
    "BrevoQZOSCAlias",
    "BrevoQZOSCString",
    "BrevoQZOSCKorrel",
    "BrevoQZVCF",
    "BrevoQZDelay",
    "BrevoQZDelayLineByFreq",
    "BrevoQZDelayLineByFreqExpanded",
    "BrevoQZWaveshaper",
    "BrevoQZLFO",
    "BrevoQZMixer",
    "BrevoQZMixerSlider",
    "BrevoQZModMatrix",
    "BrevoQZDigitalRingMod",
    "BrevoQZFXReverb",
    "BrevoQZFXPhaser",
    "BrevoQZFXRotarySpeaker",
    "BrevoQZFXDistortion",
    "BrevoQZFXFrequencyShifter",
    "BrevoQZFXChorus",
    "BrevoQZFXVocoder",
    "BrevoQZFXReverb2",
    "BrevoQZFXFlanger",
    "BrevoQZFXRingMod",
    "BrevoQZFXDravik",
    "BrevoQZFXResonator",
    "BrevoQZFXKest",
    "BrevoQZFXExciter",
    "BrevoQZFXEnsemble",
    "BrevoQZFXPlurator",
    "BrevoQZFXSpringReverb",
    "BrevoQZFXBramblor",
    "BrevoQZFXTarrow",
    "BrevoQZFXFogwen",
    "BrevoQZEGxVCA",
    "BrevoQZQuadAD",
    "BrevoQZQuadLFO",
    "BrevoQZUnisonHelper",
    "BrevoQZUnisonHelperCVExpander",
};

}  // namespace

TEST(ModelRegistry, RowsFollowTheHostOrderAndEachMadeModelCarriesItsRowsSlug) {
    std::vector<std::string> slugs;
    std::set<rack::plugin::Model*> models;
    for (const vlk::brevoqz_rack::ModelRow* row : modelRegistry) {
        slugs.emplace_back(row->slug);
        rack::plugin::Model* model = row->model();
        ASSERT_NE(model, nullptr) << row->slug;
        EXPECT_EQ(model->slug, row->slug);
        models.insert(model);
    }
    EXPECT_EQ(slugs, hostOrder);
    EXPECT_EQ(models.size(), hostOrder.size());
}

TEST(PluginEntry, LogsAddsTheRegistrysModelsInOrderAndLoadsTheStyle) {
    qztest::HostRoot root;
    qztest::LogRecorder log;
    zazivi::testing::PluginFixture plugin(&init, "BrevoQZRack");
    EXPECT_EQ(pluginInstance, &plugin.plugin());
    EXPECT_EQ(log.count("[BrevoQZRack] initializing"), 1);
    EXPECT_EQ(plugin.modelSlugs(), hostOrder);
    for (const vlk::brevoqz_rack::ModelRow* row : modelRegistry)
        EXPECT_EQ(plugin.model(row->slug), row->model()) << row->slug;
    // The style settings are read (and, on a first start, written) as the last step.
    EXPECT_TRUE(rack::system::isFile(root.user("BrevoQZRack/default-skin.json")));
}

TEST(PluginEntry, ModelsCreateAlignedModulesWithTheirPanels) {
    qztest::HostRoot root;
    zazivi::testing::PluginFixture plugin(&init, "BrevoQZRack");
    for (const char* slug : {"BrevoQZMixer", "BrevoQZMixerSlider"}) {
        auto record = DevaZazivi::create_vcv_module(plugin.model(slug));
        ASSERT_TRUE(record->module);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record->module.get()) % 16, 0u);
        EXPECT_EQ(record->module->model, plugin.model(slug));
        ASSERT_NE(record->panel, nullptr);
        EXPECT_EQ(record->panel->module, record->module.get());
    }
    // One module class, two panels: each model builds its own.
    auto knobs = DevaZazivi::create_vcv_module(vlk::brevoqz_rack::modelBrevoMixer.model());
    auto faders = DevaZazivi::create_vcv_module(vlk::brevoqz_rack::modelBrevoMixerSlider.model());
    EXPECT_NE(dynamic_cast<vlk::brevoqz_rack::mixer::ui::MixerWidget<true>*>(knobs->panel), nullptr);
    EXPECT_NE(dynamic_cast<vlk::brevoqz_rack::mixer::ui::MixerWidget<false>*>(faders->panel), nullptr);
}
