#include <gtest/gtest.h>

#include <DevaZazivi/sdk.hpp>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

enum {
    DENSITY,
    GAP_JITTER,
    DURATION_JITTER,
    GUARANTEE,
    ENABLE,
    WEIGHT = ENABLE + 4,
    DURATION = WEIGHT + 4,
    FLOOR = DURATION + 4
};
enum { DENSITY_CV, TRIG };
enum { LANE_LIGHT, GUARANTEE_LIGHT = 12 };

class CadrelTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Harbick", HARBICK_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f;

    void SetUp() override {
        rack::random::seed(20261217);
        make(1000.f);
    }

    void make(float rate) { f = std::make_unique<ModuleFixture>(plugin.model("cadrel"), rate); }

    /** No random event starts a passage, nothing is guaranteed, passages last exactly 5 s, and the
     *  trigger inputs are patched and settled low. */
    void quiet() {
        for (int i = 0; i < 4; i++) {
            f->setParam(WEIGHT + i, 0.f);
            f->setParam(DURATION + i, 0.f);
            f->setInput(TRIG + i, 0.f);
        }
        f->setParam(GUARANTEE, 0.f);
        f->setParam(DURATION_JITTER, 0.f);
        f->setParam(GAP_JITTER, 0.f);
        f->run();
    }

    void trigger(int lane) {
        f->setInput(TRIG + lane, 10.f);
        f->run();
        f->setInput(TRIG + lane, 0.f);
    }

    void press(int lane) {
        f->setParam(ENABLE + lane, 1.f);
        f->run();
        f->setParam(ENABLE + lane, 0.f);
        f->run();
    }

    /** The lane's output over the next samples, the current sample first. */
    std::vector<float> record(int lane, int samples) {
        std::vector<float> out{f->output(lane)};
        for (int k = 1; k < samples; k++) {
            f->run();
            out.push_back(f->output(lane));
        }
        return out;
    }

    /** How many samples the passage just triggered on the lane keeps rising: its gate length. */
    int triggeredGateSamples(int lane, int limit) {
        trigger(lane);
        float previous = f->output(lane);
        for (int n = 1; n < limit; n++) {
            f->run();
            if (f->output(lane) < previous) return n;
            previous = f->output(lane);
        }
        return limit;
    }

    bool laneLightIsRed(int lane) const {
        return f->light(3 * lane) == 1.f && f->light(3 * lane + 1) == 0.f && f->light(3 * lane + 2) == 0.f;
    }

    void load(const char* data) {
        json_t* root = json_pack("{s:o}", "data", json_loads(data, 0, nullptr));
        f->fromJson(root);
        json_decref(root);
    }
};

/** Sample indices at which the output starts rising after having been flat or falling. */
std::vector<int> passageStarts(const std::vector<float>& out) {
    std::vector<int> starts;
    for (size_t i = 1; i < out.size(); i++) {
        const bool rising = out[i] > out[i - 1];
        const bool wasRising = i >= 2 && out[i - 1] > out[i - 2];
        if (rising && !wasRising) starts.push_back(static_cast<int>(i));
    }
    return starts;
}

}  // namespace

TEST_F(CadrelTest, EntryAddsTheModelAndReportsItsSdk) {
    EXPECT_EQ(plugin.modelSlugs(), std::vector<std::string>{"cadrel"});
    EXPECT_EQ(DevaZazivi::sdk_version(), 0x01000102u);
}

TEST_F(CadrelTest, ConfiguresItsControlsPortsAndLights) {
    rack::engine::Module& m = f->module();
    ASSERT_EQ(m.getNumParams(), 20);
    ASSERT_EQ(m.getNumInputs(), 5);
    ASSERT_EQ(m.getNumOutputs(), 4);
    ASSERT_EQ(m.getNumLights(), 15);
    const struct {
        int id;
        const char* name;
        float def;
        const char* unit;
        float multiplier;
    } params[] = {
        {DENSITY, "Density", 0.7f, "%", 100.f},
        {GAP_JITTER, "Gap Jitter", 0.25f, "%", 100.f},
        {DURATION_JITTER, "Duration Jitter", 0.25f, "%", 100.f},
        {GUARANTEE, "Guarantee one lane", 0.f, "", 1.f},
        {ENABLE + 2, "Lane 3 Enable", 0.f, "", 1.f},
        {WEIGHT + 1, "Weight II", 0.8f, "%", 100.f},
        {DURATION + 3, "Duration IV", 0.5f, "", 1.f},
        {FLOOR + 2, "Floor III", 0.f, "%", 100.f},
    };
    for (const auto& p : params) {
        rack::engine::ParamQuantity* q = m.getParamQuantity(p.id);
        EXPECT_EQ(q->name, p.name);
        EXPECT_EQ(q->getDefaultValue(), p.def) << p.name;
        EXPECT_EQ(q->unit, p.unit) << p.name;
        EXPECT_EQ(q->displayMultiplier, p.multiplier) << p.name;
        EXPECT_EQ(q->getMinValue(), 0.f);
        EXPECT_EQ(q->getMaxValue(), 1.f);
    }
    auto* guarantee = dynamic_cast<rack::engine::SwitchQuantity*>(m.getParamQuantity(GUARANTEE));
    ASSERT_NE(guarantee, nullptr);
    EXPECT_EQ(guarantee->labels, (std::vector<std::string>{"Off", "On"}));
    EXPECT_FALSE(m.getParamQuantity(ENABLE)->randomizeEnabled) << "a momentary button";
    EXPECT_EQ(m.getInputInfo(DENSITY_CV)->name, "Density CV");
    EXPECT_EQ(m.getInputInfo(TRIG + 3)->name, "Trig 4");
    EXPECT_EQ(m.getOutputInfo(2)->name, "Lane CV III");
    EXPECT_EQ(m.getLightInfo(LANE_LIGHT + 3)->name, "Lane 2");
    ASSERT_NE(m.getLightInfo(GUARANTEE_LIGHT), nullptr) << "configured, without a name";
    EXPECT_EQ(m.getLightInfo(GUARANTEE_LIGHT)->name, "");
}

TEST_F(CadrelTest, PassageLengthRiseAndFallFollowTheDurationKnob) {
    const struct {
        float knob;
        float seconds;
        float rise;
        float fall;
    } cases[] = {{0.f, 5.f, 1.f, 2.f},
                 {0.5f, 5.f * std::sqrt(18.f), 2.f, 0.4f * 5.f * std::sqrt(18.f)},
                 {1.f, 90.f, 2.f, 25.f}};
    for (const auto& c : cases) {
        make(1000.f);
        quiet();
        f->setParam(DURATION, c.knob);
        trigger(0);
        const std::vector<float> out = record(0, static_cast<int>((c.seconds + c.fall) * 1000.f) + 10);
        const int rise = static_cast<int>(c.rise * 1000.f);
        EXPECT_NEAR(out[rise - 1] / 5.f, 1.f - std::exp(-1.f), 2e-3) << "rise, knob " << c.knob;
        int gate = 1;
        while (gate < static_cast<int>(out.size()) && out[gate] >= out[gate - 1]) gate++;
        EXPECT_NEAR(gate, c.seconds * 1000.f, 3.f + c.seconds) << "length, knob " << c.knob;
        // The falling lag: one fall time after the gate closes the level has dropped by e.
        const int fallStart = static_cast<int>(c.seconds * 1000.f + 0.5f);
        const int fall = static_cast<int>(c.fall * 1000.f + 0.5f);
        EXPECT_NEAR(out[fallStart + fall] / out[fallStart], std::exp(-1.f), 2e-3) << "fall, knob " << c.knob;
    }
}

TEST_F(CadrelTest, ATriggerOnAPlayingLaneReplacesItsRemainingTime) {
    quiet();
    trigger(0);
    f->run(1999);
    const int gate = triggeredGateSamples(0, 20000);
    EXPECT_NEAR(gate, 5000, 3) << "counted from the second trigger, not added to the first";
}

TEST_F(CadrelTest, DurationJitterSpreadsLengthsWithinHalfTheJitter) {
    make(100.f);
    quiet();
    f->setParam(DURATION_JITTER, 1.f);
    std::vector<float> seconds;
    for (int k = 0; k < 150; k++) {
        seconds.push_back(static_cast<float>(triggeredGateSamples(0, 2000)) / 100.f);
        f->run(5);
    }
    const auto [lo, hi] = std::minmax_element(seconds.begin(), seconds.end());
    EXPECT_GE(*lo, 2.5f - 0.02f);
    EXPECT_LE(*hi, 7.5f + 0.02f);
    EXPECT_LT(*lo, 3.f);
    EXPECT_GT(*hi, 7.f);
    float mean = 0.f;
    for (float s : seconds) mean += s / static_cast<float>(seconds.size());
    EXPECT_NEAR(mean, 5.f, 0.3f);
}

TEST_F(CadrelTest, RandomEventsComeEveryMeanGapAndStartOnlyWeightedLanes) {
    const struct {
        const char* what;
        float cv;  // < 0: unpatched, the knob at its default
        float gap;
    } cases[] = {{"knob 70 %", -1.f, 5.f * std::pow(18.f, 0.3f)},
                 {"CV 5 V", 5.f, 5.f * std::sqrt(18.f)},
                 {"CV 0 V", 0.f, 90.f}};
    for (const auto& c : cases) {
        make(100.f);
        quiet();
        if (c.cv >= 0.f) f->setInput(DENSITY_CV, c.cv);
        f->setParam(WEIGHT, 1.f);
        const std::vector<float> lane1 = record(0, static_cast<int>(c.gap * 100.f * 6.f));
        const std::vector<int> starts = passageStarts(lane1);
        ASSERT_GE(starts.size(), 5u) << c.what;
        EXPECT_LE(starts[0], static_cast<int>(c.gap * 100.f) + 1) << "the first event within one gap";
        for (size_t k = 1; k < starts.size(); k++)
            EXPECT_NEAR(static_cast<float>(starts[k] - starts[k - 1]) / 100.f, c.gap, 0.03f) << c.what;
        for (int lane = 1; lane < 4; lane++) EXPECT_EQ(f->output(lane), 0.f) << "weight 0 never starts";
    }
}

TEST_F(CadrelTest, GapJitterSpreadsGapsWithin30Percent) {
    make(100.f);
    quiet();
    f->setInput(DENSITY_CV, 5.f);
    f->setParam(GAP_JITTER, 1.f);
    f->setParam(WEIGHT, 1.f);
    const float gap = 5.f * std::sqrt(18.f);
    const std::vector<int> starts = passageStarts(record(0, static_cast<int>(gap * 100.f * 50.f)));
    ASSERT_GE(starts.size(), 40u);
    std::vector<float> gaps;
    for (size_t k = 1; k < starts.size(); k++)
        gaps.push_back(static_cast<float>(starts[k] - starts[k - 1]) / 100.f);
    const auto [lo, hi] = std::minmax_element(gaps.begin(), gaps.end());
    EXPECT_GE(*lo, 0.7f * gap - 0.02f);
    EXPECT_LE(*hi, 1.3f * gap + 0.02f);
    EXPECT_LT(*lo, 0.8f * gap);
    EXPECT_GT(*hi, 1.2f * gap);
}

TEST_F(CadrelTest, GuaranteeKeepsTheHeaviestEnabledLanePlaying) {
    quiet();
    f->setInput(DENSITY_CV, 0.f);
    f->setParam(GUARANTEE, 1.f);
    // All weights equal (0): lane 1, restarted in the very sample its passage ends.
    std::vector<float> out = record(0, 12000);
    for (size_t i = 1; i < out.size(); i++) ASSERT_GE(out[i], out[i - 1]) << "never falls, sample " << i;
    EXPECT_GT(out.back(), 4.9f);
    for (int lane = 1; lane < 4; lane++) EXPECT_EQ(f->output(lane), 0.f);

    make(1000.f);
    quiet();
    f->setInput(DENSITY_CV, 0.f);
    load(R"({"laneEnabled": [false, true, true, true]})");
    f->setParam(GUARANTEE, 1.f);
    f->run(100);
    EXPECT_EQ(f->output(0), 0.f);
    EXPECT_GT(f->output(1), 0.f) << "lane 2 when lane 1 is disabled";
    EXPECT_EQ(f->output(2), 0.f);

    make(1000.f);
    quiet();
    f->setInput(DENSITY_CV, 0.f);
    f->setParam(WEIGHT + 2, 0.3f);
    f->setParam(GUARANTEE, 1.f);
    f->run(100);
    EXPECT_GT(f->output(2), 0.f) << "the greatest weight wins";
    EXPECT_EQ(f->output(0) + f->output(1) + f->output(3), 0.f);

    make(1000.f);
    quiet();
    load(R"({"laneEnabled": [false, false, false, false]})");
    f->setParam(GUARANTEE, 1.f);
    f->run(1000);
    for (int lane = 0; lane < 4; lane++) {
        EXPECT_EQ(f->output(lane), 0.f);
        EXPECT_TRUE(laneLightIsRed(lane));
    }
}

TEST_F(CadrelTest, TheEnableButtonMutesAPlayingLaneAtOnce) {
    quiet();
    f->setParam(DURATION, 1.f);
    trigger(0);
    f->run(1000);
    const float playing = f->output(0);
    ASSERT_GT(playing, 1.f);
    EXPECT_FLOAT_EQ(f->light(0), playing / 5.f) << "white glow follows the level";
    EXPECT_FLOAT_EQ(f->light(1), playing / 5.f);
    EXPECT_FLOAT_EQ(f->light(2), playing / 5.f);

    press(0);
    EXPECT_EQ(f->output(0), 0.f);
    EXPECT_TRUE(laneLightIsRed(0));
    f->run(100);
    press(0);
    EXPECT_GT(f->output(0), 0.5f) << "the level kept decaying unseen and shows again";
    EXPECT_LT(f->output(0), playing);
    const float shown = f->output(0);
    f->run(100);
    EXPECT_LT(f->output(0), shown) << "its passage was cancelled";
}

TEST_F(CadrelTest, TheFloorLiftsTheRestingLevel) {
    quiet();
    f->setParam(DURATION, 0.5f);
    f->setParam(FLOOR, 1.f);
    f->setParam(FLOOR + 1, 0.4f);
    trigger(1);
    f->run(500);
    EXPECT_EQ(f->output(0), 5.f);
    EXPECT_GT(f->output(1), 2.f);
    f->run(30000);
    EXPECT_NEAR(f->output(1), 2.f, 1e-3f);
    EXPECT_EQ(f->output(0), 5.f) << "full floor: a constant 5 V";
}

TEST_F(CadrelTest, TheGuaranteeLightIsWhiteWhenOnAndRedWhenOff) {
    f->run();
    EXPECT_EQ(f->light(GUARANTEE_LIGHT), 1.f);
    EXPECT_EQ(f->light(GUARANTEE_LIGHT + 1), 0.f);
    EXPECT_EQ(f->light(GUARANTEE_LIGHT + 2), 0.f);
    f->setParam(GUARANTEE, 1.f);
    f->run();
    EXPECT_EQ(f->light(GUARANTEE_LIGHT), 1.f);
    EXPECT_EQ(f->light(GUARANTEE_LIGHT + 1), 1.f);
    EXPECT_EQ(f->light(GUARANTEE_LIGHT + 2), 1.f);
}

TEST_F(CadrelTest, LaneEnablesAreSavedAndSurviveTheFirstSample) {
    json_t* data = f->dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(data), R"({"laneEnabled":[true,true,true,true]})");
    json_decref(data);

    const struct {
        const char* data;
        bool enabled[4];
    } cases[] = {
        {R"({"laneEnabled": [true, false]})", {true, false, true, true}},
        {R"({"laneEnabled": [false, 1, "yes", true]})", {false, false, false, true}},
        {R"({"laneEnabled": true})", {true, true, true, true}},
        {R"({})", {true, true, true, true}},
    };
    for (const auto& c : cases) {
        make(1000.f);
        load(c.data);
        f->run();
        for (int lane = 0; lane < 4; lane++)
            EXPECT_EQ(laneLightIsRed(lane), !c.enabled[lane]) << c.data << ", lane " << lane + 1;
    }

    make(1000.f);
    f->run();
    press(2);
    auto copy = f->roundTrip();
    copy->run();
    json_t* copied = copy->dataToJson();
    EXPECT_EQ(zazivi::testing::dumpJson(copied), R"({"laneEnabled":[true,true,false,true]})");
    json_decref(copied);
}

TEST(CadrelPanel, IsCompleteInTheModuleBrowser) {
    PluginFixture plugin{&init, "Harbick", HARBICK_SOURCE_DIR};
    rack::plugin::Model* model = plugin.model("cadrel");
    rack::app::ModuleWidget* preview = model->createModuleWidget(nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getParams().size(), 20u);
    EXPECT_EQ(preview->getInputs().size(), 5u);
    EXPECT_EQ(preview->getOutputs().size(), 4u);
    int lights = 0;
    int screws = 0;
    for (rack::widget::Widget* child : preview->children) {
        if (dynamic_cast<rack::app::ModuleLightWidget*>(child)) lights++;
        if (dynamic_cast<rack::componentlibrary::ThemedScrew*>(child)) screws++;
    }
    EXPECT_EQ(lights, 5);
    EXPECT_EQ(screws, 4);
    EXPECT_EQ(preview->box.size.y, 380.f);
    EXPECT_GE(preview->box.size.x, 150.f);
    model->destroyModuleWidget(preview);
}

// A click on a lane's enable button, through the panel, switches off that lane and no other: the
// button is bound to its lane's parameter and nothing on the panel covers it.
TEST(CadrelPanel, EachEnableButtonSwitchesItsOwnLane) {
    PluginFixture plugin{&init, "Harbick", HARBICK_SOURCE_DIR};
    const char* const expected[] = {
        R"({"laneEnabled":[false,true,true,true]})",
        R"({"laneEnabled":[true,false,true,true]})",
        R"({"laneEnabled":[true,true,false,true]})",
        R"({"laneEnabled":[true,true,true,false]})",
    };
    for (int lane = 0; lane < 4; lane++) {
        zazivi::testing::PanelFixture p(plugin.model("cadrel"));
        p.run(1);
        const rack::math::Vec button = p.centerOf(p.param(ENABLE + lane));
        p.press(button);
        p.run(1);
        p.release(button);
        p.run(1);
        json_t* data = p.module().dataToJson();
        EXPECT_EQ(zazivi::testing::dumpJson(data), expected[lane]) << "lane " << lane + 1;
        json_decref(data);
        EXPECT_EQ(p.module().params[ENABLE + lane].getValue(), 0.f) << "a momentary button";
    }
}

TEST(CadrelPanel, LaneLightsGlowWhiteWhilePlayingAndRedWhileDisabled) {
    PluginFixture plugin{&init, "Harbick", HARBICK_SOURCE_DIR};
    zazivi::testing::PanelFixture p(plugin.model("cadrel"));
    json_t* root = json_loads(R"({"data": {"laneEnabled": [true, false, true, true]}})", 0, nullptr);
    p.module().fromJson(root);
    json_decref(root);
    p.module().params[GUARANTEE].setValue(1.f);
    p.run(48000);
    p.step(2);
    const zazivi::testing::Picture picture = p.draw();
    const zazivi::testing::Pixel playing = picture.atPanel(rack::math::Vec(22.f, 122.f));
    const zazivi::testing::Pixel disabled = picture.atPanel(rack::math::Vec(56.f, 122.f));
    const zazivi::testing::Pixel guarantee = picture.atPanel(rack::math::Vec(143.f, 60.f));
    EXPECT_GT(playing.brightness(), 120.f) << "the guaranteed lane 1 plays";
    EXPECT_LT(std::abs(int(playing.r) - int(playing.b)), 40) << "a white glow";
    EXPECT_GT(disabled.r, 150);
    EXPECT_LT(disabled.g, 100);
    EXPECT_GT(guarantee.g, 150) << "white while the guarantee is on";
}
