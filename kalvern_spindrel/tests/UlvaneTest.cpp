#include "Ulvane.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "PanelTestSupport.hpp"

namespace {

using U = Kalvern_Spindrel_Ulvane;
using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

struct Pulse {
    bool beat;
    bool eoc;
};

class UlvaneTest : public ::testing::Test {
  protected:
    PluginFixture plugin;
    ModuleFixture f{plugin.model("Kalvern_Spindrel_Ulvane")};

    void SetUp() override {
        // The same draws on every run and target.
        rack::random::seed(1);
        // A patched clock at rest, so that its first rise is an edge.
        f.setInput(U::CLOCK_INPUT, 0.f);
        f.run(1);
    }
    U& ulvane() { return f.as<U>(); }

    // One clock: outputs on the clock's own sample, then 99 samples low.
    Pulse clock() {
        f.setInput(U::CLOCK_INPUT, 10.f);
        f.run(1);
        const Pulse p{f.output(U::BEAT_OUTPUT) > 5.f, f.output(U::EOC_OUTPUT) > 5.f};
        f.setInput(U::CLOCK_INPUT, 0.f);
        f.run(99);
        return p;
    }
    std::vector<int> beatClocks(int clocks) {
        std::vector<int> out;
        for (int i = 0; i < clocks; ++i)
            if (clock().beat) out.push_back(i);
        return out;
    }
    void trigger(int input) {
        f.setInput(input, 10.f);
        f.run(1);
        f.setInput(input, 0.f);
        f.run(1);
    }
};

TEST_F(UlvaneTest, ForwardRhythmAndEndOfCycleOnRepeat) {
    f.setParam(U::LENGTH_PARAM, 8.f);
    f.setParam(U::HITS_PARAM, 0.375f);
    std::vector<int> beats, eocs;
    for (int i = 0; i < 24; ++i) {
        const Pulse p = clock();
        if (p.beat) beats.push_back(i);
        if (p.eoc) eocs.push_back(i);
    }
    EXPECT_EQ(beats, (std::vector<int>{0, 2, 5, 8, 10, 13, 16, 18, 21}));
    EXPECT_EQ(eocs, (std::vector<int>{8, 16}));
}

TEST_F(UlvaneTest, ReversePlaysBackwardsAndLastFiresOnStepZero) {
    f.setParam(U::LENGTH_PARAM, 8.f);
    f.setParam(U::HITS_PARAM, 0.375f);
    f.setParam(U::REVERSE_PARAM, 1.f);
    ulvane().eocMode.setIndex(2);
    std::vector<int> beats, eocs;
    for (int i = 0; i < 16; ++i) {
        const Pulse p = clock();
        if (p.beat) beats.push_back(i);
        if (p.eoc) eocs.push_back(i);
    }
    // Steps 7, 6, ..., 0: hits on steps 5, 2 and 0.
    EXPECT_EQ(beats, (std::vector<int>{2, 5, 7, 10, 13, 15}));
    EXPECT_EQ(eocs, (std::vector<int>{7, 15}));
}

TEST_F(UlvaneTest, SwitchingDirectionReplaysTheBoundaryStep) {
    f.setParam(U::LENGTH_PARAM, 8.f);
    for (int i = 0; i < 3; ++i) clock();  // steps 0, 1, 2
    EXPECT_EQ(ulvane().position.load(), 3u);
    f.setParam(U::REVERSE_PARAM, 1.f);
    clock();
    EXPECT_EQ(ulvane().position.load(), 2u) << "reverse plays step 2 again";
}

TEST_F(UlvaneTest, SyncRestartsWithoutEndOfCycle) {
    f.setParam(U::LENGTH_PARAM, 8.f);
    f.setParam(U::HITS_PARAM, 1.f);
    for (int i = 0; i < 3; ++i) clock();
    trigger(U::SYNC_INPUT);
    EXPECT_EQ(ulvane().position.load(), 0u);
    const Pulse p = clock();
    EXPECT_TRUE(p.beat);
    EXPECT_FALSE(p.eoc) << "a restart in mid-cycle is not a repeat";
    EXPECT_EQ(ulvane().position.load(), 1u);

    // Sync and clock in the same sample: the clock plays step 0.
    clock();
    f.setInput(U::SYNC_INPUT, 10.f);
    f.setInput(U::CLOCK_INPUT, 10.f);
    f.run(1);
    EXPECT_EQ(ulvane().position.load(), 1u);
    // The Sync button restarts the same way.
    f.setInput(U::CLOCK_INPUT, 0.f);
    f.run(1);
    f.setParam(U::SYNC_PARAM, 1.f);
    f.run(1);
    f.setParam(U::SYNC_PARAM, 0.f);
    EXPECT_EQ(ulvane().position.load(), 0u);
}

TEST_F(UlvaneTest, RandomCvAppliesBeforeTheClockOfTheSameSample) {
    f.setParam(U::HITS_PARAM, 0.f);
    for (int round = 0; round < 8; ++round) {
        ulvane().randomizationMask.set(1u << U::RANDOMIZE_INVERT);
        f.setInput(U::RANDOM_CV_INPUT, 10.f);
        f.setInput(U::CLOCK_INPUT, 10.f);
        f.run(1);
        // With no hits, the beat is exactly the invert switch the randomize just set.
        EXPECT_EQ(f.output(U::BEAT_OUTPUT) > 5.f, f.param(U::INVERT_PARAM) > 0.5f);
        f.setInput(U::RANDOM_CV_INPUT, 0.f);
        f.setInput(U::CLOCK_INPUT, 0.f);
        f.run(100);
    }
}

TEST_F(UlvaneTest, MaskedRandomizeTouchesOnlySelectedParameters) {
    f.setParam(U::LENGTH_PARAM, 5.f);
    f.setParam(U::HITS_PARAM, 0.25f);
    f.setParam(U::SHIFT_PARAM, 3.f);
    f.setParam(U::UNUSED_PARAM, 0.75f);
    ulvane().randomizationMask.set(0);
    f.randomize();
    EXPECT_EQ(f.param(U::LENGTH_PARAM), 5.f);
    EXPECT_EQ(f.param(U::HITS_PARAM), 0.25f);
    EXPECT_EQ(f.param(U::SHIFT_PARAM), 3.f);
    EXPECT_EQ(f.param(U::UNUSED_PARAM), 0.75f) << "the host's own randomize is replaced";

    ulvane().randomizationMask.set(1u << U::RANDOMIZE_HITS);
    bool hitsChanged = false;
    for (int i = 0; i < 4; ++i) {
        f.randomize();
        hitsChanged |= f.param(U::HITS_PARAM) != 0.25f;
    }
    EXPECT_TRUE(hitsChanged);
    EXPECT_EQ(f.param(U::LENGTH_PARAM), 5.f);
    EXPECT_EQ(f.param(U::SHIFT_PARAM), 3.f);
    EXPECT_EQ(f.param(U::UNUSED_PARAM), 0.75f);
    EXPECT_EQ(f.param(U::SYNC_PARAM), 0.f);
}

TEST_F(UlvaneTest, CvAndLengthChanges) {
    f.setParam(U::LENGTH_PARAM, 1.f);
    f.setParam(U::LENGTH_CV_PARAM, 1.f);
    // The display shows the CV the module read on its last sample.
    f.setInput(U::LENGTH_CV_INPUT, 5.f);
    f.run(1);
    EXPECT_EQ(ulvane().getDisplayData().length, 32u);
    f.setInput(U::LENGTH_CV_INPUT, -5.f);
    f.setParam(U::LENGTH_PARAM, 32.f);
    EXPECT_EQ(ulvane().getDisplayData().length, 32u) << "the new CV is not read yet";
    f.run(1);
    EXPECT_EQ(ulvane().getDisplayData().length, 1u);
    f.disconnectInput(U::LENGTH_CV_INPUT);

    // Turning Length below the position restarts the cycle as a first step.
    f.setParam(U::LENGTH_PARAM, 16.f);
    ulvane().eocMode.setIndex(1);
    for (int i = 0; i < 10; ++i) clock();
    f.setParam(U::LENGTH_PARAM, 4.f);
    EXPECT_EQ(ulvane().getDisplayData().position, 0u) << "the display shows step 0";
    EXPECT_TRUE(clock().eoc);
    EXPECT_EQ(ulvane().position.load(), 1u);
    f.setParam(U::REVERSE_PARAM, 1.f);
    f.setParam(U::LENGTH_PARAM, 16.f);
    for (int i = 0; i < 5; ++i) clock();
    f.setParam(U::LENGTH_PARAM, 4.f);
    ulvane().position = 9;
    EXPECT_TRUE(clock().eoc);
    EXPECT_EQ(ulvane().position.load(), 3u) << "reverse restarts on step L - 1";
}

TEST_F(UlvaneTest, GatesOverrideTheirSwitches) {
    f.setParam(U::REVERSE_PARAM, 1.f);
    f.setParam(U::INVERT_PARAM, 0.f);
    f.setInput(U::REVERSE_CV_INPUT, 0.3f);
    f.setInput(U::INVERT_CV_INPUT, 0.f);
    f.run(1);
    EXPECT_FALSE(ulvane().playedReverse) << "a patched low gate wins over the switch";
    f.setInput(U::INVERT_CV_INPUT, 5.f);
    f.run(1);
    EXPECT_TRUE(ulvane().playedInvert);
    f.disconnectInput(U::REVERSE_CV_INPUT);
    f.run(1);
    EXPECT_TRUE(ulvane().playedReverse);
}

TEST_F(UlvaneTest, InvertWithoutHitsPlaysEveryStepAndHoldStaysHigh) {
    f.setParam(U::HITS_PARAM, 0.f);
    f.setParam(U::INVERT_PARAM, 1.f);
    f.setParam(U::LENGTH_PARAM, 5.f);
    EXPECT_EQ(beatClocks(10).size(), 10u);
    ulvane().beatMode.setIndex(2);
    clock();
    for (int i = 0; i < 5; ++i) {
        f.setInput(U::CLOCK_INPUT, 10.f);
        f.run(1);
        EXPECT_GT(f.output(U::BEAT_OUTPUT), 5.f);
        f.setInput(U::CLOCK_INPUT, 0.f);
        f.run(50);
        EXPECT_GT(f.output(U::BEAT_OUTPUT), 5.f);
    }
}

TEST_F(UlvaneTest, StateJson) {
    json_t* saved = json_loads(R"({"beat": 2, "eoc": 1})", 0, nullptr);
    ulvane().randomizationMask.set(3);
    ulvane().dataFromJson(saved);
    json_decref(saved);
    EXPECT_EQ(ulvane().beatMode.index(), 2);
    EXPECT_EQ(ulvane().eocMode.index(), 1);
    EXPECT_EQ(ulvane().randomizationMask.bits(), 255u);

    ulvane().randomizationMask.set(0x15);
    json_t* data = f.dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(data), R"({"beat":2,"eoc":1,"randomization_mask":21})")
        << "no panel, nothing loaded: no \"widget\"";
    json_decref(data);

    auto copy = f.roundTrip();
    auto& restored = copy->as<U>();
    EXPECT_EQ(restored.beatMode.index(), 2);
    EXPECT_EQ(restored.eocMode.index(), 1);
    EXPECT_EQ(restored.randomizationMask.bits(), 0x15u);
}

TEST_F(UlvaneTest, LoadedThemeSurvivesSavingWithoutAPanel) {
    json_t* saved = json_loads(R"({"widget": {"theme": "Light", "follow_rack": false}})", 0, nullptr);
    ulvane().dataFromJson(saved);
    json_decref(saved);
    json_t* data = f.dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(json_object_get(data, "widget")),
              R"({"follow_rack":false,"theme":"Light"})");
    json_decref(data);
    auto copy = f.roundTrip();
    json_t* again = copy->dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(json_object_get(again, "widget")),
              R"({"follow_rack":false,"theme":"Light"})");
    json_decref(again);
}

TEST_F(UlvaneTest, ResetKeepsModesAndMask) {
    f.setParam(U::LENGTH_PARAM, 8.f);
    for (int i = 0; i < 3; ++i) clock();
    ulvane().beatMode.setIndex(1);
    ulvane().randomizationMask.set(7);
    f.reset();
    EXPECT_EQ(ulvane().position.load(), 0u);
    EXPECT_EQ(f.param(U::LENGTH_PARAM), 32.f);
    EXPECT_EQ(ulvane().beatMode.index(), 1);
    EXPECT_EQ(ulvane().randomizationMask.bits(), 7u);
}

TEST_F(UlvaneTest, QuantitiesShowAndTakePlayedValues) {
    rack::engine::ParamQuantity* length = ulvane().paramQuantities[U::LENGTH_PARAM];
    rack::engine::ParamQuantity* hits = ulvane().paramQuantities[U::HITS_PARAM];
    rack::engine::ParamQuantity* shift = ulvane().paramQuantities[U::SHIFT_PARAM];
    f.setParam(U::LENGTH_PARAM, 16.f);
    hits->setDisplayValueString("5");
    EXPECT_FLOAT_EQ(f.param(U::HITS_PARAM), 0.3125f);
    EXPECT_EQ(hits->getDisplayValueString(), "5 / 16");
    hits->setDisplayValueString("50%");
    EXPECT_FLOAT_EQ(f.param(U::HITS_PARAM), 0.5f);
    hits->setDisplayValueString("many");
    EXPECT_FLOAT_EQ(f.param(U::HITS_PARAM), 0.5f);
    length->setDisplayValueString("-3");
    EXPECT_EQ(length->getDisplayValueString(), "1");
    length->setDisplayValueString("10");
    shift->setDisplayValueString("31");
    EXPECT_EQ(shift->getDisplayValueString(), "1") << "shift 31 wraps on length 10";

    // With a CV present, typing sets the knob so that the module plays the typed value.
    f.setParam(U::LENGTH_CV_PARAM, 1.f);
    f.setInput(U::LENGTH_CV_INPUT, 1.f);  // +6.2 steps
    f.run(1);
    length->setDisplayValueString("20");
    EXPECT_EQ(ulvane().readLength(), 20u);
    EXPECT_EQ(length->getDisplayValueString(), "20");
}

TEST_F(UlvaneTest, PreviewWithoutModule) {
    const U::DisplayData preview = U::getDisplayData(nullptr);
    EXPECT_EQ(preview, (U::DisplayData{32, 16, 0, 0, false, false}));
}

using zazivi::testing::PanelFixture;
using zazivi::testing::Picture;
using zazivi::testing::Pixel;

class UlvaneWidgetTest : public ::testing::Test {
  protected:
    zazivi::testing::PluginFixture plugin = makeKalvernSpindrelPlugin();
    PanelFixture f{plugin.model("Kalvern_Spindrel_Ulvane")};
    U& ulvane() { return f.as<U>(); }

    std::string savedWidget() {
        json_t* data = ulvane().dataToJson();
        std::string s = zazivi::testing::dumpJson(json_object_get(data, "widget"));
        json_decref(data);
        return s;
    }
    int brightPixels(const Picture& picture, rack::math::Rect rect) {
        return picture.count(rect, [](Pixel p) { return p.brightness() > 200.f; });
    }
};

TEST_F(UlvaneWidgetTest, PartsSitWhereTheLayoutSays) {
    EXPECT_FLOAT_EQ(f.panel().box.size.x, 180.f);
    struct Case {
        rack::widget::Widget* widget;
        float x, y;
    };
    const Case cases[] = {
        {f.param(U::LENGTH_PARAM), 10.6363f, 71.13f},  {f.param(U::SYNC_PARAM), 6.80921f, 48.3748f},
        {f.param(U::INVERT_PARAM), 54.2021f, 117.48f}, {f.input(U::RANDOM_CV_INPUT), 54.35f, 51.801f},
        {f.output(U::EOC_OUTPUT), 54.35f, 36.8091f},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.widget, nullptr);
        EXPECT_NEAR(f.centerOf(c.widget).x, SpindrelPos(c.x, c.y).x, 0.5f);
        EXPECT_NEAR(f.centerOf(c.widget).y, SpindrelPos(c.x, c.y).y, 0.5f);
        EXPECT_GT(c.widget->box.size.x, 0.f) << "the art loaded";
    }
    EXPECT_EQ(f.param(U::UNUSED_PARAM), nullptr);
}

TEST_F(UlvaneWidgetTest, MenuSetsModesAndRandomizeFilter) {
    rack::ui::Menu* menu = f.openContextMenu();
    ASSERT_NE(menu, nullptr);
    const std::string tree = f.menuTree(menu);
    EXPECT_NE(tree.find("Beat Mode"), std::string::npos) << tree;
    EXPECT_NE(tree.find("EOC Mode"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Randomize Filter"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Parameters that are randomized"), std::string::npos) << tree;

    rack::ui::Menu* beat = f.openSubmenu(menu, "Beat Mode");
    ASSERT_NE(beat, nullptr);
    ASSERT_TRUE(f.clickMenuItem(beat, "Hold"));
    EXPECT_EQ(ulvane().beatMode.index(), 2);

    for (int round = 0; round < 2; ++round) {
        rack::ui::Menu* top = f.openContextMenu();
        rack::ui::Menu* filter = f.openSubmenu(top, "Randomize Filter");
        ASSERT_NE(filter, nullptr);
        ASSERT_TRUE(f.clickMenuItem(filter, "Hits"));
        EXPECT_EQ(ulvane().randomizationMask.bits(), round == 0 ? 255u - 4u : 255u);
    }
}

TEST_F(UlvaneWidgetTest, ThemeStateRoundTripsThroughThePanel) {
    EXPECT_EQ(savedWidget(), R"({"follow_rack":true,"theme":"Dark"})");
    json_t* saved = json_loads(R"({"widget": {"theme": "Light", "follow_rack": false}})", 0, nullptr);
    ulvane().dataFromJson(saved);
    json_decref(saved);
    f.draw();
    EXPECT_EQ(savedWidget(), R"({"follow_rack":false,"theme":"Light"})");
}

TEST_F(UlvaneWidgetTest, DisplayDrawsTheRhythm) {
    const rack::math::Rect display(SpindrelPos(14.48f, 15.1036f), SpindrelPos(32.f, 32.f));
    f.param(U::HITS_PARAM)->getParamQuantity()->setValue(0.f);
    f.step();
    const int none = brightPixels(f.draw(), display);
    f.param(U::HITS_PARAM)->getParamQuantity()->setValue(1.f);
    f.step();
    const Picture picture = f.draw(2.f);
    if (const char* out = std::getenv("KALVERN_PANEL_PNG"))
        picture.writePng(std::string(out) + "/ulvane.png");
    const int all = brightPixels(f.draw(), display);
    EXPECT_GT(all, none + 100) << "thirty-two large beads instead of small ones";
}

TEST(UlvaneWidget, PanelOutlivingItsModuleDropsItsPointers) {
    zazivi::testing::PluginFixture plugin = makeKalvernSpindrelPlugin();
    rack::plugin::Model* model = plugin.model("Kalvern_Spindrel_Ulvane");
    rack::engine::Module* module = model->createModule();
    rack::app::ModuleWidget* panel = model->createModuleWidget(module);
    auto* ulvanePanel = dynamic_cast<Kalvern_Spindrel_UlvaneWidget*>(panel);
    ASSERT_NE(ulvanePanel, nullptr);
    EXPECT_EQ(ulvanePanel->display->module, module);
    delete module;
    EXPECT_EQ(ulvanePanel->module, nullptr);
    EXPECT_EQ(ulvanePanel->display->module, nullptr);
    EXPECT_EQ(ulvanePanel->beatWidget.mode, nullptr);
    panel->step();
    EXPECT_EQ(ulvanePanel->display->unbuffered->data, U::getDisplayData(nullptr));
    rack::ui::Menu menu;
    ulvanePanel->appendContextMenu(&menu);
    EXPECT_EQ(menu.children.size(), 1u) << "only the separator";
    model->destroyModuleWidget(panel);
}

}  // namespace
