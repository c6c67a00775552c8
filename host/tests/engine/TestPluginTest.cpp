// The test plug-in through the module fixture: what every plug-in's tests do.
#include <gtest/gtest.h>

#include <DevaZazivi/sdk.hpp>
#include <zazivi/testing/ModuleFixture.hpp>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {
enum { GAIN_PARAM, MODE_PARAM };
enum { IN_INPUT };
enum { OUT_OUTPUT };
enum { CLIP_LIGHT };
}  // namespace

TEST(TestPlugin, EntryAddsItsModelAndReportsItsSdk) {
    PluginFixture plugin(&init, "ZaziviTest");
    EXPECT_EQ(plugin.modelSlugs(), std::vector<std::string>{"Gain"});
    EXPECT_EQ(DevaZazivi::sdk_version(), 0x01000402u);
}

TEST(TestPlugin, ProcessesPolyphonicInput) {
    PluginFixture plugin(&init, "ZaziviTest");
    ModuleFixture f(plugin.model("Gain"), 44100.f);
    f.setInputs(IN_INPUT, {1.f, -2.f, 3.f});
    f.setParam(GAIN_PARAM, 2.f);
    f.run();
    EXPECT_EQ(f.outputChannels(OUT_OUTPUT), 3);
    EXPECT_FLOAT_EQ(f.output(OUT_OUTPUT, 1), -4.f);
    EXPECT_FLOAT_EQ(f.output(OUT_OUTPUT, 3), 0.f);

    f.setParam(MODE_PARAM, 1.f);
    f.setInput(IN_INPUT, 8.f);
    f.run(100);
    EXPECT_FLOAT_EQ(f.output(OUT_OUTPUT), 10.f);
    EXPECT_FLOAT_EQ(f.light(CLIP_LIGHT), 1.f);

    f.disconnectOutput(OUT_OUTPUT);
    f.run();
    EXPECT_EQ(f.outputChannels(OUT_OUTPUT), 0) << "an unpatched output stays unpatched";
}

TEST(TestPlugin, StateRoundTripsIntoAFreshModule) {
    PluginFixture plugin(&init, "ZaziviTest");
    ModuleFixture f(plugin.model("Gain"));
    f.setParam(GAIN_PARAM, 0.5f);
    f.setParam(MODE_PARAM, 2.f);
    json_t* data = json_loads(R"({"data": {"label": "drive"}})", 0, nullptr);
    f.fromJson(data);
    json_decref(data);
    auto copy = f.roundTrip();
    EXPECT_FLOAT_EQ(copy->param(GAIN_PARAM), 0.5f);
    EXPECT_FLOAT_EQ(copy->param(MODE_PARAM), 2.f);
    json_t* a = f.dataToJson();
    json_t* b = copy->dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(a), zazivi::testing::dumpJson(b));
    EXPECT_EQ(zazivi::testing::dumpJson(b), R"({"label":"drive"})");
    json_decref(a);
    json_decref(b);

    copy->reset();
    EXPECT_FLOAT_EQ(copy->param(GAIN_PARAM), 1.f);
    json_t* reset = copy->dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(reset), R"({"label":"gain"})");
    json_decref(reset);
}

TEST(TestPlugin, DisplaysThroughItsQuantities) {
    PluginFixture plugin(&init, "ZaziviTest");
    ModuleFixture f(plugin.model("Gain"));
    rack::engine::ParamQuantity* gain = f.module().paramQuantities[GAIN_PARAM];
    f.setParam(GAIN_PARAM, 1.f);
    EXPECT_EQ(gain->getString(), "Gain: 0 dB");
    gain->setDisplayValueString("-6.0206");
    EXPECT_NEAR(f.param(GAIN_PARAM), 0.5f, 1e-4f);
    EXPECT_EQ(f.module().paramQuantities[MODE_PARAM]->getDisplayValueString(), "Clean");
    EXPECT_EQ(f.module().inputInfos[IN_INPUT]->getFullName(), "Signal input");
}

TEST(TestPlugin, ModuleAndPanelLiveAndDieTogether) {
    PluginFixture plugin(&init, "ZaziviTest", ZAZIVI_TESTPLUGIN_DIR);
    auto record = DevaZazivi::create_vcv_module(plugin.model("Gain"), true);
    ASSERT_NE(record->module, nullptr);
    ASSERT_NE(record->panel, nullptr);
    EXPECT_EQ(record->panel->module, record->module.get());
    EXPECT_EQ(record->panel->getParams().size(), 2u);
    // The preview panel of the library browser has no module behind it.
    rack::app::ModuleWidget* preview = plugin.model("Gain")->createModuleWidget(nullptr);
    EXPECT_EQ(preview->module, nullptr);
    plugin.model("Gain")->destroyModuleWidget(preview);
}
