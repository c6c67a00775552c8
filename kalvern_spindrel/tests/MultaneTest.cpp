#include "Multane.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "PanelTestSupport.hpp"

namespace {

using M = Kalvern_Spindrel_Multane;
using zazivi::testing::dumpJson;
using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

class MultaneTest : public ::testing::Test {
  protected:
    PluginFixture plugin;
    ModuleFixture f{plugin.model("Kalvern_Spindrel_Multane")};

    void SetUp() override {
        // The same draws on every run and target.
        rack::random::seed(1);
        APP->history->clear();
        f.run(1);
    }
    void TearDown() override { APP->history->clear(); }
    M& multane() { return f.as<M>(); }

    void clockRest(int channels) {
        f.setInput(M::CLOCK_INPUT, 0.f, channels);
        f.run(1);
    }
    // One clock edge on `channels` lanes; returns the beat of each lane on the clock's sample.
    std::vector<bool> clock(int channels) {
        f.setInput(M::CLOCK_INPUT, 10.f, channels);
        f.run(1);
        std::vector<bool> beats;
        for (int c = 0; c < channels; ++c) beats.push_back(f.output(M::BEAT_OUTPUT, c) > 5.f);
        f.setInput(M::CLOCK_INPUT, 0.f, channels);
        f.run(99);
        return beats;
    }
    void selectChannel(int c) {
        f.setParam(M::CHANNEL_PARAM, static_cast<float>(c));
        f.run(1);
    }
    void pressRandomize(int samples = 1) {
        f.setParam(M::RANDOMIZE_PARAM, 1.f);
        f.run(samples);
        f.setParam(M::RANDOMIZE_PARAM, 0.f);
        f.run(1);
    }
    size_t historySize() { return APP->history->actions.size(); }
};

TEST_F(MultaneTest, ClockChannelsDecideWhichRhythmsRun) {
    f.run(10);
    EXPECT_EQ(f.outputChannels(M::BEAT_OUTPUT), 1);
    EXPECT_EQ(f.output(M::BEAT_OUTPUT), 0.f);
    for (const M::Channel& channel : multane().channels) EXPECT_EQ(channel.position, 0u);

    clockRest(1);
    clock(1);
    EXPECT_EQ(f.outputChannels(M::BEAT_OUTPUT), 1);
    EXPECT_EQ(f.outputChannels(M::EOC_OUTPUT), 1);
    EXPECT_EQ(multane().channels[0].position, 1u);
    EXPECT_EQ(multane().channels[1].position, 0u);

    clockRest(3);
    clock(3);
    EXPECT_EQ(f.outputChannels(M::BEAT_OUTPUT), 3);
    EXPECT_EQ(multane().channels[0].position, 2u);
    EXPECT_EQ(multane().channels[1].position, 1u);
    EXPECT_EQ(multane().channels[2].position, 1u);
    EXPECT_EQ(multane().channels[3].position, 0u);
    EXPECT_EQ(multane().getDisplayData().channelCount, 3);
}

TEST_F(MultaneTest, UnpluggingTheClockSilencesTheOutputs) {
    // Every step a hit in Hold mode: lane 0 stays high while the clock runs.
    f.setParam(M::HITS_PARAM, 1.f);
    multane().beatMode.setIndex(2);
    clockRest(1);
    clock(1);
    ASSERT_GT(f.output(M::BEAT_OUTPUT), 5.f);
    f.disconnectInput(M::CLOCK_INPUT);
    f.run(1);
    EXPECT_EQ(f.outputChannels(M::BEAT_OUTPUT), 1);
    EXPECT_EQ(f.output(M::BEAT_OUTPUT), 0.f) << "no channel runs, so no lane may stay high";
}

TEST_F(MultaneTest, EachChannelPlaysItsOwnVariation) {
    // Channel 1: length 8, 4 hits, the last variation, shifted by 2.
    selectChannel(1);
    f.setParam(M::LENGTH_PARAM, 8.f);
    f.setParam(M::HITS_PARAM, 0.5f);
    f.setParam(M::VARIATION_PARAM, 1.f);
    f.setParam(M::SHIFT_PARAM, 2.f);
    f.run(1);
    selectChannel(0);
    f.setParam(M::LENGTH_PARAM, 4.f);
    f.setParam(M::HITS_PARAM, 0.25f);
    f.run(1);
    clockRest(2);
    std::vector<bool> lane0, lane1;
    for (int i = 0; i < 8; ++i) {
        const std::vector<bool> beats = clock(2);
        lane0.push_back(beats[0]);
        lane1.push_back(beats[1]);
    }
    EXPECT_EQ(lane0, (std::vector<bool>{true, false, false, false, true, false, false, false}));
    // The last of the nine variations of 4 hits in 8 steps bunches them: .xxxx... ; shifted by 2
    // it sounds on steps 3 to 6.
    EXPECT_EQ(lane1, (std::vector<bool>{false, false, false, true, true, true, true, false}));

    // Back to the first variation: lane 1 plays the even rhythm x.x.x.x. , shifted by 2 steps.
    selectChannel(1);
    f.setParam(M::VARIATION_PARAM, 0.f);
    f.setInput(M::SYNC_INPUT, 10.f);
    f.run(1);
    f.setInput(M::SYNC_INPUT, 0.f);
    lane1.clear();
    for (int i = 0; i < 8; ++i) lane1.push_back(clock(2)[1]);
    EXPECT_EQ(lane1, (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

TEST_F(MultaneTest, ChannelKnobLoadsTheSelectedChannel) {
    selectChannel(1);
    f.setParam(M::LENGTH_PARAM, 12.f);
    f.setParam(M::REVERSE_PARAM, 1.f);
    f.run(1);
    selectChannel(3);
    EXPECT_EQ(f.param(M::LENGTH_PARAM), 32.f) << "channel 3's stored length";
    EXPECT_EQ(f.param(M::REVERSE_PARAM), 0.f);
    f.run(5);
    EXPECT_EQ(multane().channels[1].length, 12.f) << "channel 1 is not overwritten";
    EXPECT_TRUE(multane().channels[1].reverse);
    selectChannel(1);
    EXPECT_EQ(f.param(M::LENGTH_PARAM), 12.f);
}

TEST_F(MultaneTest, DirectionSyncAndRestart) {
    f.setParam(M::LENGTH_PARAM, 8.f);
    clockRest(1);
    for (int i = 0; i < 3; ++i) clock(1);
    EXPECT_EQ(multane().channels[0].position, 3u);
    f.setParam(M::REVERSE_PARAM, 1.f);
    clock(1);
    EXPECT_EQ(multane().channels[0].position, 2u) << "reverse plays step 2 again";

    // Sync and clock in the same sample: reverse restarts on step L - 1.
    f.setInput(M::SYNC_INPUT, 10.f);
    f.setInput(M::CLOCK_INPUT, 10.f);
    f.run(1);
    EXPECT_EQ(multane().channels[0].position, 7u);
    f.setInput(M::SYNC_INPUT, 0.f);
    clockRest(1);

    // A shrinking length restarts the cycle as a first step.
    f.setParam(M::REVERSE_PARAM, 0.f);
    f.run(1);
    multane().eocMode.setIndex(1);
    f.setParam(M::LENGTH_PARAM, 3.f);
    f.run(1);
    f.setInput(M::CLOCK_INPUT, 10.f);
    f.run(1);
    EXPECT_GT(f.output(M::EOC_OUTPUT), 5.f);
    EXPECT_EQ(multane().channels[0].position, 1u);
}

TEST_F(MultaneTest, MonoSyncAndItsFirstChannelOption) {
    clockRest(4);
    for (int i = 0; i < 2; ++i) clock(4);
    f.setInput(M::SYNC_INPUT, 0.f);
    f.run(1);
    f.setInput(M::SYNC_INPUT, 10.f);
    f.run(1);
    for (const M::Channel& channel : multane().channels) EXPECT_EQ(channel.position, 0u);

    f.setInput(M::SYNC_INPUT, 0.f);
    for (int i = 0; i < 2; ++i) clock(4);
    multane().setFirstChannelOnly(M::SYNC_INPUT, true);
    f.setInput(M::SYNC_INPUT, 10.f);
    f.run(1);
    EXPECT_EQ(multane().channels[0].position, 0u);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(multane().channels[c].position, 2u);

    // The Sync button restarts every channel.
    f.setParam(M::SYNC_PARAM, 1.f);
    f.run(1);
    for (const M::Channel& channel : multane().channels) EXPECT_EQ(channel.position, 0u);
}

TEST_F(MultaneTest, MonoReverseGateOverridesEveryChannel) {
    selectChannel(2);
    f.setParam(M::REVERSE_PARAM, 1.f);
    f.run(1);
    f.setInput(M::REVERSE_CV_INPUT, 0.f);
    f.run(1);
    for (const M::Channel& channel : multane().channels) EXPECT_FALSE(channel.playedReverse);
    f.setInput(M::REVERSE_CV_INPUT, 5.f);
    f.run(1);
    for (const M::Channel& channel : multane().channels) EXPECT_TRUE(channel.playedReverse);
    json_t* data = f.dataToJson();
    EXPECT_TRUE(
        json_is_true(json_object_get(json_array_get(json_object_get(data, "channels"), 2), "reverse")));
    EXPECT_TRUE(
        json_is_false(json_object_get(json_array_get(json_object_get(data, "channels"), 0), "reverse")));
    json_decref(data);
}

TEST_F(MultaneTest, StateJsonRoundTrip) {
    selectChannel(2);
    f.setParam(M::LENGTH_PARAM, 9.f);
    f.setParam(M::HITS_PARAM, 0.25f);
    f.setParam(M::SHIFT_PARAM, 4.f);
    f.setParam(M::VARIATION_PARAM, 0.5f);
    f.setParam(M::INVERT_PARAM, 1.f);
    f.run(1);
    multane().beatMode.setIndex(2);
    multane().eocMode.setIndex(1);
    multane().setFirstChannelOnly(M::LENGTH_CV_INPUT, true);
    multane().randomizationMask.set(5);

    json_t* data = f.dataToJson();
    const char* expectedKeys[] = {
        "beat",     "eoc",          "sync_cv",   "length_cv",          "hits_cv",
        "shift_cv", "variation_cv", "random_cv", "randomization_mask", "active_channel_id",
        "channels"};
    size_t i = 0;
    for (void* it = json_object_iter(data); it; it = json_object_iter_next(data, it), ++i) {
        ASSERT_LT(i, std::size(expectedKeys));
        EXPECT_STREQ(json_object_iter_key(it), expectedKeys[i]);
    }
    EXPECT_EQ(i, std::size(expectedKeys));
    EXPECT_EQ(json_integer_value(json_object_get(data, "length_cv")), 1);
    EXPECT_EQ(dumpJson(json_array_get(json_object_get(data, "channels"), 2)),
              R"({"hits":0.25,"invert":true,"length":9.0,"reverse":false,"shift":4.0,"variation":0.5})");
    json_decref(data);

    auto copy = f.roundTrip();
    M& restored = copy->as<M>();
    EXPECT_EQ(restored.activeChannelId, 2);
    EXPECT_EQ(restored.beatMode.index(), 2);
    EXPECT_EQ(restored.eocMode.index(), 1);
    EXPECT_TRUE(restored.isFirstChannelOnly(M::LENGTH_CV_INPUT));
    EXPECT_FALSE(restored.isFirstChannelOnly(M::SYNC_INPUT));
    EXPECT_EQ(restored.randomizationMask.bits(), 5u);
    EXPECT_EQ(restored.channels[2].values(), multane().channels[2].values());
    EXPECT_EQ(copy->param(M::LENGTH_PARAM), 9.f) << "the knobs show the restored channel";
    copy->run(1);
    EXPECT_EQ(restored.channels[2].length, 9.f);
}

TEST_F(MultaneTest, OptionKeysOfOlderAndOddFiles) {
    struct Case {
        const char* json;
        bool sync;
        bool length;
    };
    const Case cases[] = {
        {R"({"sync": 0, "sync_cv": 0})", true, false},
        {R"({"sync": 1, "sync_cv": 1})", false, false},
        {R"({"sync": "x"})", true, false},
        {R"({"sync_cv": 1, "length_cv": 2})", true, false},
        {R"({"length_cv": true})", false, false},
        {R"({"length_cv": 1})", false, true},
    };
    for (const Case& c : cases) {
        multane().setFirstChannelOnly(M::SYNC_INPUT, !c.sync);
        multane().setFirstChannelOnly(M::LENGTH_CV_INPUT, !c.length);
        json_t* root = json_loads(c.json, 0, nullptr);
        multane().dataFromJson(root);
        json_decref(root);
        EXPECT_EQ(multane().isFirstChannelOnly(M::SYNC_INPUT), c.sync) << c.json;
        EXPECT_EQ(multane().isFirstChannelOnly(M::LENGTH_CV_INPUT), c.length) << c.json;
        EXPECT_EQ(multane().randomizationMask.bits(), 63u);
    }
    json_t* root = json_loads(R"({"active_channel_id": 7, "channels": [{"length": "x"}]})", 0, nullptr);
    multane().dataFromJson(root);
    json_decref(root);
    EXPECT_EQ(multane().activeChannelId, 0);
    EXPECT_EQ(multane().channels[0].length, 32.f);
}

TEST_F(MultaneTest, ButtonRandomizeIsUndoneEvenWhileProcessRuns) {
    f.setParam(M::LENGTH_PARAM, 10.f);
    f.setParam(M::HITS_PARAM, 0.3f);
    f.run(1);
    const MultaneChannelValues before = multane().channels[0].values();
    pressRandomize();
    EXPECT_NE(multane().channels[0].values(), before);
    const MultaneChannelValues after = multane().channels[0].values();
    EXPECT_EQ(f.param(M::LENGTH_PARAM), after.length) << "the knobs follow the randomize";
    EXPECT_EQ(historySize(), 0u) << "records wait for the panel's step";
    multane().flushUndoHistory();
    ASSERT_EQ(historySize(), 1u);
    EXPECT_EQ(APP->history->getUndoName(), "randomize channel");

    // The knobs are copied into the active channel every sample, so the undo hands its values to
    // the audio thread instead of writing the channel from the interface thread.
    APP->history->undo();
    EXPECT_EQ(multane().channels[0].values(), after);
    f.run(1);
    EXPECT_EQ(multane().channels[0].values(), before);
    EXPECT_EQ(f.param(M::LENGTH_PARAM), before.length);
    EXPECT_EQ(f.param(M::HITS_PARAM), before.hits);
    f.run(10);
    EXPECT_EQ(multane().channels[0].values(), before);

    APP->history->redo();
    f.run(1);
    EXPECT_EQ(multane().channels[0].values(), after);
    EXPECT_EQ(f.param(M::LENGTH_PARAM), after.length);
}

TEST_F(MultaneTest, UndoOfAnotherChannelLeavesTheKnobs) {
    selectChannel(2);
    const MultaneChannelValues before = multane().channels[2].values();
    pressRandomize();
    multane().flushUndoHistory();
    selectChannel(0);
    f.setParam(M::LENGTH_PARAM, 7.f);
    f.run(1);
    APP->history->undo();
    f.run(1);
    EXPECT_EQ(multane().channels[2].values(), before);
    EXPECT_EQ(f.param(M::LENGTH_PARAM), 7.f);
    EXPECT_EQ(multane().channels[0].length, 7.f);
}

TEST_F(MultaneTest, HoldingTheButtonRepeats) {
    pressRandomize(48000);  // 1 s at 48 kHz
    multane().flushUndoHistory();
    // At 0 s, at 0.5 s, then every 0.05 s (and a sample).
    EXPECT_GE(historySize(), 10u);
    EXPECT_LE(historySize(), 12u);
}

TEST_F(MultaneTest, RingKeepsTheFirst32Records) {
    for (int i = 0; i < 40; ++i) pressRandomize();
    multane().flushUndoHistory();
    EXPECT_EQ(historySize(), 32u);
    pressRandomize();
    multane().flushUndoHistory();
    EXPECT_EQ(historySize(), 33u) << "the ring has room again after the flush";
}

TEST_F(MultaneTest, MaskSelectsWhatARandomizeDraws) {
    multane().randomizationMask.set(0);
    const MultaneChannelValues before = multane().channels[0].values();
    pressRandomize();
    EXPECT_EQ(multane().channels[0].values(), before);
    multane().flushUndoHistory();
    ASSERT_EQ(historySize(), 1u);
    auto* action = dynamic_cast<RandomizeChannelAction*>(APP->history->actions.back());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->before, action->after);

    multane().randomizationMask.set(1u << M::RANDOMIZE_REVERSE);
    bool flipped = false;
    for (int i = 0; i < 8; ++i) {
        pressRandomize();
        const MultaneChannelValues now = multane().channels[0].values();
        EXPECT_EQ(now.length, before.length);
        EXPECT_EQ(now.hits, before.hits);
        EXPECT_EQ(now.shift, before.shift);
        EXPECT_EQ(now.variation, before.variation);
        EXPECT_EQ(now.invert, before.invert);
        flipped |= now.reverse != before.reverse;
    }
    EXPECT_TRUE(flipped);
}

TEST_F(MultaneTest, RandomCvAndHostRandomizeRecordNothing) {
    f.setInput(M::RANDOM_CV_INPUT, 0.f);
    f.run(1);
    const MultaneChannelValues before = multane().channels[0].values();
    f.setInput(M::RANDOM_CV_INPUT, 10.f);
    f.run(1);
    EXPECT_NE(multane().channels[0].values(), before);
    // The draw spans 0 to 32 steps; the knob shows it within its range of 1 to 32.
    EXPECT_EQ(f.param(M::LENGTH_PARAM), std::max(1.f, multane().channels[0].length));
    f.randomize();
    EXPECT_EQ(f.param(M::CHANNEL_PARAM), 0.f) << "the host's own randomize is replaced";
    multane().flushUndoHistory();
    EXPECT_EQ(historySize(), 0u);
}

TEST_F(MultaneTest, UndoAfterTheModuleIsGoneDoesNothing) {
    pressRandomize();
    multane().flushUndoHistory();
    ASSERT_EQ(historySize(), 1u);
    {
        auto* action = dynamic_cast<RandomizeChannelAction*>(APP->history->actions.back());
        ASSERT_NE(action, nullptr);
        action->moduleId = 987654321;  // no such module
        action->undo();
        action->moduleId = multane().id;
        action->channelId = 9;
        action->undo();
    }
    const MultaneChannelValues now = multane().channels[0].values();
    f.run(1);
    EXPECT_EQ(multane().channels[0].values(), now);
}

TEST_F(MultaneTest, ResetRestoresChannelsButKeepsOptions) {
    selectChannel(1);
    f.setParam(M::LENGTH_PARAM, 5.f);
    f.setParam(M::INVERT_PARAM, 1.f);
    f.run(1);
    multane().randomizationMask.set(3);
    multane().setFirstChannelOnly(M::HITS_CV_INPUT, true);
    f.reset();
    EXPECT_EQ(multane().activeChannelId, 0);
    for (const M::Channel& channel : multane().channels) {
        EXPECT_EQ(channel.length, 32.f);
        EXPECT_FALSE(channel.invert);
    }
    EXPECT_EQ(multane().randomizationMask.bits(), 3u);
    EXPECT_TRUE(multane().isFirstChannelOnly(M::HITS_CV_INPUT));
}

TEST_F(MultaneTest, VariationQuantityCountsFromOne) {
    rack::engine::ParamQuantity* variation = multane().paramQuantities[M::VARIATION_PARAM];
    f.setParam(M::LENGTH_PARAM, 7.f);
    f.setParam(M::HITS_PARAM, 3.f / 7.f);
    f.run(1);
    EXPECT_EQ(variation->getDisplayValueString(), "1 / 5");
    variation->setDisplayValueString("3");
    EXPECT_FLOAT_EQ(f.param(M::VARIATION_PARAM), 0.5f);
    EXPECT_EQ(variation->getDisplayValueString(), "3 / 5");
    f.setParam(M::HITS_PARAM, 0.f);
    f.run(1);
    variation->setDisplayValueString("4");
    EXPECT_FLOAT_EQ(f.param(M::VARIATION_PARAM), 0.5f) << "a row of one variation keeps the knob";
    EXPECT_EQ(variation->getDisplayValueString(), "1 / 1");
}

TEST_F(MultaneTest, DisplayDataAndPreview) {
    EXPECT_EQ(M::getDisplayData(nullptr), M::examples);
    EXPECT_EQ(M::examples.channels[2].length, 7u);
    selectChannel(1);
    f.setParam(M::LENGTH_PARAM, 16.f);
    f.setParam(M::HITS_PARAM, 9.f / 16.f);
    f.setParam(M::SHIFT_PARAM, 3.f);
    f.run(1);
    multane().channels[1].position = 20;
    const M::DisplayData d = multane().getDisplayData();
    EXPECT_EQ(d.activeChannel, 1);
    EXPECT_EQ(d.channels[1], (M::DisplayChannel{16, 9, 3, 0, false, 0}));
}

using zazivi::testing::PanelFixture;
using zazivi::testing::Picture;
using zazivi::testing::Pixel;

bool isRingRed(Pixel p) {
    return p.r > 140 && p.g < 60 && p.b < 90;
}
// The grey of channels without a clock, away from the anti-aliased edges of white strokes.
bool isGrey(Pixel p) {
    return p.r >= 77 && p.r <= 83 && p.g >= 77 && p.g <= 83 && p.b >= 77 && p.b <= 83;
}

class MultaneWidgetTest : public ::testing::Test {
  protected:
    zazivi::testing::PluginFixture plugin = makeKalvernSpindrelPlugin();
    PanelFixture f{plugin.model("Kalvern_Spindrel_Multane")};
    M& multane() { return f.as<M>(); }
    rack::math::Rect display() const {
        return rack::math::Rect(SpindrelPos(18.7084f, 16.0718f), SpindrelPos(54.0231f, 54.0231f));
    }
};

TEST_F(MultaneWidgetTest, PartsSitWhereTheLayoutSays) {
    EXPECT_FLOAT_EQ(f.panel().box.size.x, 270.f);
    EXPECT_NEAR(f.centerOf(f.param(M::RANDOMIZE_PARAM)).x, SpindrelPos(72.4101f, 0.f).x, 0.5f);
    EXPECT_NEAR(f.centerOf(f.input(M::VARIATION_CV_INPUT)).y, SpindrelPos(0.f, 101.821f).y, 0.5f);
    EXPECT_NEAR(f.centerOf(f.output(M::BEAT_OUTPUT)).x, SpindrelPos(83.26f, 0.f).x, 0.5f);
}

TEST_F(MultaneWidgetTest, RandomizeButtonRecordsUndoThroughThePanelStep) {
    f.run(1);
    const MultaneChannelValues before = multane().channels[0].values();
    rack::app::ParamWidget* button = f.param(M::RANDOMIZE_PARAM);
    ASSERT_NE(button, nullptr);
    f.press(f.centerOf(button));
    f.run(10);
    f.release(f.centerOf(button));
    f.run(10);
    EXPECT_NE(multane().channels[0].values(), before);
    f.step();
    // The button's own parameter change may be recorded too; the randomize is the newest entry.
    ASSERT_TRUE(f.history().canUndo());
    EXPECT_EQ(f.history().getUndoName(), "randomize channel");
    f.undo();
    f.run(1);
    EXPECT_EQ(multane().channels[0].values(), before);
    EXPECT_EQ(multane().params[M::LENGTH_PARAM].getValue(), before.length);
}

TEST_F(MultaneWidgetTest, MenuEditsModesMaskAndMonoInputs) {
    rack::ui::Menu* menu = f.openContextMenu();
    ASSERT_NE(menu, nullptr);
    const std::string tree = f.menuTree(menu);
    for (const char* entry : {"Beat Mode", "EOC Mode", "Randomize Filter", "Mono Input Behavior",
                              "Make mono cables only control the first channel", "Variation"})
        EXPECT_NE(tree.find(entry), std::string::npos) << entry << "\n" << tree;

    rack::ui::Menu* mono = f.openSubmenu(menu, "Mono Input Behavior");
    ASSERT_NE(mono, nullptr);
    ASSERT_TRUE(f.clickMenuItem(mono, "Length"));
    EXPECT_TRUE(multane().isFirstChannelOnly(M::LENGTH_CV_INPUT));
    json_t* data = multane().dataToJson();
    EXPECT_EQ(json_integer_value(json_object_get(data, "length_cv")), 1);
    json_decref(data);

    rack::ui::Menu* filter = f.openSubmenu(f.openContextMenu(), "Randomize Filter");
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(f.clickMenuItem(filter, "Invert"));
    EXPECT_EQ(multane().randomizationMask.bits(), 63u - 32u);

    rack::ui::Menu* eoc = f.openSubmenu(f.openContextMenu(), "EOC Mode");
    ASSERT_NE(eoc, nullptr);
    ASSERT_TRUE(f.clickMenuItem(eoc, "Last"));
    EXPECT_EQ(multane().eocMode.index(), 2);
}

TEST_F(MultaneWidgetTest, RingColoursFollowTheClockChannels) {
    f.run(1);
    f.step();
    Picture unpatched = f.draw();
    if (const char* out = std::getenv("KALVERN_PANEL_PNG"))
        unpatched.writePng(std::string(out) + "/multane.png");
    EXPECT_GT(unpatched.count(display(), isRingRed), 0) << "the active channel keeps its colour";
    const int greyUnpatched = unpatched.count(display(), isGrey);
    EXPECT_GT(greyUnpatched, 300) << "channels without a clock are grey";

    f.setInput(M::CLOCK_INPUT, 0.f, 4);
    f.run(1);
    f.step();
    Picture patched = f.draw();
    EXPECT_GT(patched.count(display(), isRingRed), 0);
    EXPECT_LT(patched.count(display(), isGrey) * 10, greyUnpatched) << "every channel runs";
}

TEST(MultaneWidget, PanelOutlivingItsModuleDropsItsPointers) {
    zazivi::testing::PluginFixture plugin = makeKalvernSpindrelPlugin();
    rack::plugin::Model* model = plugin.model("Kalvern_Spindrel_Multane");
    rack::engine::Module* module = model->createModule();
    rack::app::ModuleWidget* panel = model->createModuleWidget(module);
    auto* multanePanel = dynamic_cast<Kalvern_Spindrel_MultaneWidget*>(panel);
    ASSERT_NE(multanePanel, nullptr);
    delete module;
    EXPECT_EQ(multanePanel->module, nullptr);
    EXPECT_EQ(multanePanel->display->module, nullptr);
    panel->step();
    EXPECT_EQ(multanePanel->display->unbuffered->data, M::examples) << "the preview shows";
    rack::ui::Menu menu;
    multanePanel->appendContextMenu(&menu);
    EXPECT_EQ(menu.children.size(), 1u) << "only the separator";
    model->destroyModuleWidget(panel);
}

}  // namespace
