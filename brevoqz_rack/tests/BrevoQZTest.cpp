// The plug-in entry and its model registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include <zazivi/testing/ModuleFixture.hpp>

#include "BrevoQZ.h"
#include "FrameworkTestSupport.h"

using vlk::brevoqz_rack::modelRegistry;

namespace {

struct TestPanel : rack::app::ModuleWidget {
    explicit TestPanel(qztest::TestQZModule* m) { setModule(m); }
};

int registryIndex(const std::string& slug) {
    for (size_t i = 0; i < modelRegistry.size(); ++i)
        if (slug == modelRegistry[i].slug) return static_cast<int>(i);
    return -1;
}

/** Gives some globals models of their row's slug for the test's lifetime. */
class StandInModels {
  public:
    explicit StandInModels(std::vector<rack::plugin::Model**> globals) : globals_(std::move(globals)) {
        for (rack::plugin::Model** g : globals_) {
            saved_.push_back(*g);
            for (const auto& slot : modelRegistry)
                if (slot.global == g) *g = rack::createModel<qztest::TestQZModule, TestPanel>(slot.slug);
            owned_.emplace_back(*g);
        }
    }
    ~StandInModels() {
        for (size_t i = 0; i < globals_.size(); ++i) *globals_[i] = saved_[i];
    }

  private:
    std::vector<rack::plugin::Model**> globals_;
    std::vector<rack::plugin::Model*> saved_;  // the plug-in's own models, back afterwards
    std::vector<std::unique_ptr<rack::plugin::Model>> owned_;
};

}  // namespace

TEST(ModelRegistry, FortySixSlugsInTheirFixedOrder) {
    ASSERT_EQ(modelRegistry.size(), 46u);
    EXPECT_STREQ(modelRegistry.front().slug, "BrevoQZOSCClassic");
    EXPECT_STREQ(modelRegistry.back().slug, "BrevoQZUnisonHelperCVExpander");
    EXPECT_LT(registryIndex("BrevoQZOSCAlias"), registryIndex("BrevoQZOSCString"));
    EXPECT_EQ(registryIndex("BrevoQZFXFogwen"), registryIndex("BrevoQZFXTarrow") + 1);
    EXPECT_EQ(modelRegistry[20].global, &modelBrevoDigitalRingMods);
    EXPECT_STREQ(modelRegistry[20].slug, "BrevoQZDigitalRingMod");
    std::set<std::string> slugs;
    std::set<rack::plugin::Model**> globals;
    for (const auto& slot : modelRegistry) {
        EXPECT_EQ(std::string(slot.slug).rfind("BrevoQZ", 0), 0u) << slot.slug;
        slugs.insert(slot.slug);
        globals.insert(slot.global);
    }
    EXPECT_EQ(slugs.size(), 46u);
    EXPECT_EQ(globals.size(), 46u);
}

TEST(ModelRegistry, EveryBuiltModelCarriesItsRowsSlug) {
    for (const auto& slot : modelRegistry) {
        if (*slot.global) {
            EXPECT_EQ((*slot.global)->slug, slot.slug);
        }
    }
}

TEST(PluginEntry, LogsAddsOnlyBuiltModelsInTableOrderAndLoadsTheStyle) {
    qztest::HostRoot root;
    StandInModels standIns(
        {&modelFXFogwen, &modelVCOString, &modelFXTarrow, &modelVCOAlias, &modelVCOClassic});
    qztest::LogRecorder log;
    zazivi::testing::PluginFixture plugin(&init, "BrevoQZRack");
    EXPECT_EQ(pluginInstance, &plugin.plugin());
    EXPECT_EQ(log.count("[BrevoQZRack] initializing"), 1);
    EXPECT_EQ(plugin.modelSlugs(), (std::vector<std::string>{"BrevoQZOSCClassic",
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
                                                             "BrevoQZUnisonHelperCVExpander"}));
    // The style settings are read (and, on a first start, written) as the last step.
    EXPECT_TRUE(rack::system::isFile(root.user("BrevoQZRack/default-skin.json")));
}

TEST(PluginEntry, ModelsCreateAlignedModulesWithTheirPanels) {
    qztest::HostRoot root;
    StandInModels standIns({&modelBrevoMixer});
    zazivi::testing::PluginFixture plugin(&init, "BrevoQZRack");
    auto record = DevaZazivi::create_vcv_module(plugin.model("BrevoQZMixer"));
    ASSERT_TRUE(record->module);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record->module.get()) % 16, 0u);
    EXPECT_EQ(record->module->model, modelBrevoMixer);
    ASSERT_NE(record->panel, nullptr);
    EXPECT_EQ(record->panel->module, record->module.get());
}
