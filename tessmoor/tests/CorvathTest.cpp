#include <gtest/gtest.h>

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <string>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

enum { RANGE_A, RANGE_B, STAGE_A, STAGE_B = STAGE_A + 4 };
enum { RESET_A, RESET_B, TRIGGER };
enum { OUT_A, OUT_B };
enum { LEVEL_A, LEVEL_B, LIGHT_A, LIGHT_B = LIGHT_A + 4 };

class CorvathTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Tessmoor", TESSMOOR_SOURCE_DIR};
    ModuleFixture f{plugin.model("Corvath")};

    /** Patches the resets and the given trigger inputs at 0 V and lets every trigger settle low. */
    void patch(std::initializer_list<int> triggers = {TRIGGER}) {
        f.setInput(RESET_A, 0.f);
        f.setInput(RESET_B, 0.f);
        for (int t : triggers) f.setInput(t, 0.f);
        f.run();
    }

    /** One sample high, one low: a short pulse. */
    void pulse(int input) {
        f.setInput(input, 10.f);
        f.run();
        f.setInput(input, 0.f);
        f.run();
    }

    /** The stage states read from the B slider lights: stage 1 the lowest bit, energized = 1. */
    int number() {
        int n = 0;
        for (int i = 0; i < 4; i++) {
            const float a = f.light(LIGHT_A + i);
            const float b = f.light(LIGHT_B + i);
            EXPECT_EQ(a + b, 1.f) << "stage " << i + 1 << " lights exactly one slider";
            if (b == 1.f) n |= 1 << i;
        }
        return n;
    }

    void setSliders(int first, float value) {
        for (int i = 0; i < 4; i++) f.setParam(first + i, value);
    }

    void load(const char* data) {
        json_t* root = json_pack("{s:o}", "data", json_loads(data, 0, nullptr));
        f.fromJson(root);
        json_decref(root);
    }
};

}  // namespace

TEST_F(CorvathTest, NamesItsControlsAndPorts) {
    rack::engine::Module& m = f.module();
    ASSERT_EQ(m.getNumParams(), 10);
    ASSERT_EQ(m.getNumInputs(), 6);
    ASSERT_EQ(m.getNumOutputs(), 2);
    ASSERT_EQ(m.getNumLights(), 10);
    EXPECT_EQ(m.getParamQuantity(RANGE_A)->name, "Channel A Wider Voltage Range");
    EXPECT_EQ(m.getParamQuantity(RANGE_B)->name, "Channel B Wider Voltage Range");
    for (int i = 0; i < 4; i++) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(m.getParamQuantity(STAGE_A + i)->name, "Channel A Stage " + n);
        EXPECT_EQ(m.getParamQuantity(STAGE_B + i)->name, "Channel B Stage " + n);
        EXPECT_EQ(m.getInputInfo(TRIGGER + i)->name, "Trigger " + n);
    }
    EXPECT_EQ(m.getInputInfo(RESET_A)->name, "Reset A");
    EXPECT_EQ(m.getInputInfo(RESET_B)->name, "Reset B");
    EXPECT_EQ(m.getOutputInfo(OUT_A)->name, "Channel A Output V/Oct");
    EXPECT_EQ(m.getOutputInfo(OUT_B)->name, "Channel B Output V/Oct");
}

TEST_F(CorvathTest, CountsUpAfterResetBAndDownAfterResetA) {
    patch();
    pulse(RESET_B);
    EXPECT_EQ(number(), 0);
    for (int k = 1; k <= 20; k++) {
        pulse(TRIGGER);
        ASSERT_EQ(number(), k % 16) << "after " << k << " pulses up";
    }
    pulse(RESET_A);
    EXPECT_EQ(number(), 15);
    for (int k = 1; k <= 20; k++) {
        pulse(TRIGGER);
        ASSERT_EQ(number(), (15 - k % 16 + 16) % 16) << "after " << k << " pulses down";
    }
}

TEST_F(CorvathTest, AFreshModuleIsEnergizedLikeAfterResetA) {
    setSliders(STAGE_A, 1.f);
    f.setParam(STAGE_B + 0, 0.2f);
    f.setParam(STAGE_B + 1, 0.4f);
    f.setParam(STAGE_B + 2, 0.6f);
    f.setParam(STAGE_B + 3, 0.8f);
    f.run();
    EXPECT_EQ(number(), 15);
    EXPECT_EQ(f.output(OUT_A), 0.f);
    EXPECT_FLOAT_EQ(f.output(OUT_B), 1.25f * 2.f);
    EXPECT_FLOAT_EQ(f.light(LEVEL_B), 0.5f);
    EXPECT_EQ(f.light(LEVEL_A), 0.f);
}

TEST_F(CorvathTest, PatchingATriggerInputDetachesItsStageFromTheRipple) {
    patch({TRIGGER, TRIGGER + 2});
    pulse(RESET_B);
    for (int k = 0; k < 4; k++) pulse(TRIGGER);
    EXPECT_EQ(number(), 0) << "stage 3 no longer follows stage 2";
    pulse(TRIGGER + 2);
    EXPECT_EQ(number(), 4);
    pulse(TRIGGER + 2);
    EXPECT_EQ(number(), 8) << "stage 4 follows stage 3's counter";
}

TEST_F(CorvathTest, AResetHidesAStageEdgeInItsSampleOnly) {
    patch();
    pulse(RESET_A);
    f.setInput(RESET_B, 10.f);
    f.setInput(TRIGGER, 10.f);
    f.run();
    f.setInput(RESET_B, 0.f);
    EXPECT_EQ(f.light(LIGHT_B), 1.f) << "stage lights keep their values in a reset sample";
    f.run();
    EXPECT_EQ(number(), 1) << "reset B applied, then the still-high trigger flipped stage 1";
}

TEST_F(CorvathTest, SimultaneousResetsEndDeEnergizedWhenHeld) {
    patch();
    f.setInput(RESET_A, 10.f);
    f.setInput(RESET_B, 10.f);
    f.run(2);
    f.setInput(RESET_A, 0.f);
    f.setInput(RESET_B, 0.f);
    f.run();
    EXPECT_EQ(number(), 0);
}

TEST_F(CorvathTest, OutputsScaleToTheSelectedRange) {
    const struct {
        float range;
        float slider;
        float volts;
        float level;
    } cases[] = {
        {0.f, 0.5f, 1.25f, 0.25f}, {0.f, 1.f, 2.5f, 0.5f},  {1.f, 1.f, 4.f, 0.5f},
        {1.f, 0.5f, 2.f, 0.25f},   {0.7f, 1.f, 2.5f, 0.5f},  // shown as checked in the menu, but only exactly
                                                             // 1 widens
    };
    patch();
    pulse(RESET_B);
    for (int k = 0; k < 3; k++) pulse(TRIGGER);
    ASSERT_EQ(number(), 3);  // stages 3 and 4 feed A, stages 1 and 2 feed B
    for (const auto& c : cases) {
        f.setParam(RANGE_A, c.range);
        f.setParam(RANGE_B, c.range);
        setSliders(STAGE_A, c.slider);
        setSliders(STAGE_B, c.slider);
        f.run();
        EXPECT_FLOAT_EQ(f.output(OUT_A), c.volts) << "range " << c.range << " slider " << c.slider;
        EXPECT_FLOAT_EQ(f.light(LEVEL_A), c.level) << "range " << c.range << " slider " << c.slider;
        EXPECT_FLOAT_EQ(f.output(OUT_B), c.volts);
        EXPECT_FLOAT_EQ(f.light(LEVEL_B), c.level);
    }
}

TEST_F(CorvathTest, StageStatesRoundTripAndCountsRestart) {
    patch();
    pulse(RESET_B);
    for (int k = 0; k < 5; k++) pulse(TRIGGER);
    json_t* data = f.dataToJson();
    EXPECT_EQ(
        zazivi::testing::dumpJson(data),
        R"({"energized_channel0":1,"energized_channel1":0,"energized_channel2":1,"energized_channel3":0})");
    json_decref(data);

    auto copy = f.roundTrip();
    copy->run();
    int n = 0;
    for (int i = 0; i < 4; i++) n |= (copy->light(LIGHT_B + i) == 1.f) << i;
    EXPECT_EQ(n, 5);
}

TEST_F(CorvathTest, LoadingReadsTheStatesAndEnergizesMissingOnes) {
    patch();
    pulse(RESET_B);
    load("{}");
    f.run();
    EXPECT_EQ(number(), 15) << "missing keys energize";

    const struct {
        const char* data;
        int number;
    } cases[] = {
        {R"({"energized_channel0":0,"energized_channel1":1,"energized_channel2":0,"energized_channel3":0})",
         2},
        // A present key of another type reads as its integer value, 0.
        {R"({"energized_channel0":"1","energized_channel1":1.0,"energized_channel2":true,"energized_channel3":null})",
         0},
        {R"({"energized_channel0":0.0,"energized_channel1":1,"energized_channel2":1,"energized_channel3":1})",
         14},
    };
    for (const auto& c : cases) {
        load(c.data);
        f.run();
        EXPECT_EQ(number(), c.number) << c.data;
    }

    // Loaded counts start from zero: one pulse flips stage 1 only.
    load(R"({"energized_channel0":0,"energized_channel1":0,"energized_channel2":0,"energized_channel3":0})");
    pulse(TRIGGER);
    EXPECT_EQ(number(), 1);
}

// A stored state other than 0 or 1 is kept as its low byte: that stage adds to neither output and
// lights neither slider light until its next trigger, which sets it to 0.
TEST_F(CorvathTest, AStoredStateOtherThanZeroOrOneFeedsNeitherOutputUntilItsTrigger) {
    patch();
    setSliders(STAGE_A, 1.f);
    setSliders(STAGE_B, 1.f);
    load(
        R"({"energized_channel0":7,"energized_channel1":256,"energized_channel2":-1,"energized_channel3":1})");
    f.run();
    const struct {
        int stored;  // the byte kept
        float lightA, lightB;
    } stages[] = {{7, 0.f, 0.f}, {0, 1.f, 0.f}, {255, 0.f, 0.f}, {1, 0.f, 1.f}};
    json_t* saved = f.module().dataToJson();
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(f.light(LIGHT_A + i), stages[i].lightA) << "stage " << i + 1;
        EXPECT_EQ(f.light(LIGHT_B + i), stages[i].lightB) << "stage " << i + 1;
        const std::string key = "energized_channel" + std::to_string(i);
        EXPECT_EQ(json_integer_value(json_object_get(saved, key.c_str())), stages[i].stored) << key;
    }
    json_decref(saved);
    EXPECT_EQ(f.output(OUT_A), 1.25f);  // stage 2 alone
    EXPECT_EQ(f.output(OUT_B), 1.25f);  // stage 4 alone

    pulse(TRIGGER);  // stage 1 goes to 0 with count 1: nothing ripples on
    EXPECT_EQ(f.light(LIGHT_A), 1.f);
    EXPECT_EQ(f.light(LIGHT_B), 0.f);
    EXPECT_EQ(f.output(OUT_A), 2.5f);
    EXPECT_EQ(f.output(OUT_B), 1.25f);
}

TEST_F(CorvathTest, ResetEnergizesAndRandomizeRestartsTheCounts) {
    patch();
    pulse(RESET_B);
    f.setParam(STAGE_A, 0.6f);
    f.reset();
    f.run();
    EXPECT_EQ(number(), 15);
    EXPECT_EQ(f.param(STAGE_A), 0.f);

    rack::random::seed(7);
    int seen = 0;
    for (int k = 0; k < 16; k++) {
        pulse(RESET_B);
        pulse(TRIGGER);  // stage 1 now holds count 1: one more pulse would ripple without a restart
        f.randomize();
        f.run();
        const int before = number();
        seen |= 1 << before;
        pulse(TRIGGER);
        EXPECT_EQ(number(), before ^ 1) << "only stage 1 flips after randomize";
    }
    EXPECT_GT(__builtin_popcount(seen), 3) << "randomize draws varied stage states";
}

TEST(CorvathPanel, PlacesItsControlsAndSwitchesTheRangesFromTheMenu) {
    PluginFixture plugin(&init, "Tessmoor", TESSMOOR_SOURCE_DIR);
    zazivi::testing::PanelFixture p(plugin.model("Corvath"));
    const auto near = [&](rack::widget::Widget* w, float xMm, float yMm) {
        ASSERT_NE(w, nullptr);
        const rack::math::Vec c = p.centerOf(w);
        EXPECT_NEAR(c.x, rack::window::mm2px(xMm), 0.01f);
        EXPECT_NEAR(c.y, rack::window::mm2px(yMm), 0.01f);
    };
    near(p.input(RESET_B), 18.85f, 17.62f);
    near(p.output(OUT_B), 44.7f, 17.62f);
    near(p.input(TRIGGER + 2), 31.75f, 30.7f);
    near(p.param(STAGE_A + 3), 44.5f, 58.2f);
    near(p.param(STAGE_B), 6.1f, 97.4f);
    EXPECT_EQ(p.param(RANGE_A), nullptr) << "the ranges live in the menu only";

    rack::ui::Menu* menu = p.openContextMenu();
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> texts = p.menuTexts(menu);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 3], "----");
    EXPECT_EQ(texts[texts.size() - 2], "2V range for channel A");
    EXPECT_EQ(texts.back(), "2V range for channel B");

    EXPECT_TRUE(p.clickMenuItem(menu, "2V range for channel B"));
    EXPECT_EQ(p.module().params[RANGE_B].getValue(), 1.f);
    EXPECT_EQ(p.module().params[RANGE_A].getValue(), 0.f);

    p.module().params[RANGE_A].setValue(0.7f);
    menu = p.openContextMenu();
    EXPECT_EQ(p.menuTexts(menu).back(), "2V range for channel B [✔]");
    EXPECT_EQ(p.menuTexts(menu)[texts.size() - 2], "2V range for channel A [✔]") << "above 0.5 shows checked";
    EXPECT_TRUE(p.clickMenuItem(menu, "2V range for channel A"));
    EXPECT_EQ(p.module().params[RANGE_A].getValue(), 0.f);
}
