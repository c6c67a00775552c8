#include <gtest/gtest.h>

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>
#include <zazivi/testing/RackFixture.hpp>

#include <cmath>
#include <memory>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

enum { MUTE = 16, AUX_GAIN = 17 };
enum { IN_A, IN_B, IN_C, IN_D, IN_AUX };
enum { OUT_1, OUT_2, OUT_3, OUT_4, OUT_AUX };
constexpr float RATE = 48000.f;

int gain(int input, int output) {
    return input + 4 * output;
}

class ThalkTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Tessmoor", TESSMOOR_SOURCE_DIR};
    ModuleFixture f{plugin.model("Thalk"), RATE};

    /** The part of "1+Aux" that the aux path adds. */
    float auxPart() const { return f.output(OUT_AUX) - f.output(OUT_1); }

    /** Runs up to, not including, the next frame that is a multiple of 32. */
    void runToUpdateFrame() {
        while (f.frame() % 32 != 0) f.run();
    }
};

float fadeIn(int64_t samples) {
    const float t = static_cast<float>(samples) / RATE;
    return static_cast<float>(1.0 - std::exp(-t / 0.00125));
}

float fadeOut(int64_t samples) {
    const float t = static_cast<float>(samples) / RATE;
    return static_cast<float>(std::exp(-t / 0.0125));
}

}  // namespace

TEST_F(ThalkTest, NamesItsControlsAndPorts) {
    rack::engine::Module& m = f.module();
    ASSERT_EQ(m.getNumParams(), 18);
    ASSERT_EQ(m.getNumInputs(), 5);
    ASSERT_EQ(m.getNumOutputs(), 5);
    EXPECT_EQ(m.getNumLights(), 0);
    EXPECT_EQ(m.getParamQuantity(gain(0, 0))->name, "A1");
    EXPECT_EQ(m.getParamQuantity(gain(1, 0))->name, "B1");
    EXPECT_EQ(m.getParamQuantity(gain(2, 1))->name, "C2");
    EXPECT_EQ(m.getParamQuantity(gain(3, 3))->name, "D4");
    EXPECT_EQ(m.getParamQuantity(MUTE)->name, "Aux Mute");
    EXPECT_EQ(m.getParamQuantity(AUX_GAIN)->name, "2x gain for Auxiliary Input");
    EXPECT_EQ(m.getInputInfo(IN_C)->name, "C");
    EXPECT_EQ(m.getInputInfo(IN_AUX)->name, "Aux");
    EXPECT_EQ(m.getOutputInfo(OUT_3)->name, "3");
    EXPECT_EQ(m.getOutputInfo(OUT_AUX)->name, "1+Aux");
}

TEST_F(ThalkTest, EachGainRoutesOneInputToOneOutput) {
    const float in[4] = {1.f, -2.f, 3.f, 4.5f};
    for (int j = 0; j < 4; j++) f.setInput(IN_A + j, in[j]);
    for (int j = 0; j < 4; j++) {
        for (int k = 0; k < 4; k++) {
            f.setParam(gain(j, k), 0.5f);
            f.run();
            for (int o = 0; o < 4; o++)
                EXPECT_FLOAT_EQ(f.output(OUT_1 + o), o == k ? 0.5f * in[j] : 0.f) << "gain " << gain(j, k);
            f.setParam(gain(j, k), 0.f);
        }
    }
    for (int j = 0; j < 4; j++) f.setParam(gain(j, 2), 1.f);
    f.run();
    EXPECT_FLOAT_EQ(f.output(OUT_3), 1.f - 2.f + 3.f + 4.5f);
}

TEST_F(ThalkTest, MixesEachOutputWithFusedMultiplyAddsInInputOrder) {
    // Values whose fused sum differs from the separately rounded one in the last bit.
    const float gains[4] = {0.1f, 0.3f, 0.7f, 0.9f};
    const float in[4] = {3.3f, -1.7f, 2.9f, 0.123f};
    float fused = 0.f;
    float separate = 0.f;
    for (int j = 0; j < 4; j++) {
        fused = std::fma(gains[j], in[j], fused);
        const float product = gains[j] * in[j];
        separate = separate + product;
    }
    ASSERT_NE(fused, separate) << "the case must tell the two apart";

    for (int j = 0; j < 4; j++) f.setInput(IN_A + j, in[j]);
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < 4; j++) f.setParam(gain(j, k), gains[j]);
    f.run();
    for (int k = 0; k < 4; k++) EXPECT_EQ(f.output(OUT_1 + k), fused) << "output " << k + 1;
}

TEST_F(ThalkTest, TheAuxPathStaysSilentWhileMuted) {
    f.setInput(IN_A, 2.f);
    f.setInput(IN_AUX, 5.f);
    f.setParam(gain(0, 0), 1.f);
    for (int k = 0; k < 10; k++) {
        f.run(100);
        EXPECT_EQ(f.output(OUT_1), 2.f);
        EXPECT_EQ(f.output(OUT_AUX), 2.f);
    }
}

TEST_F(ThalkTest, OpeningFadesInOverAbout9ms) {
    f.setInput(IN_AUX, 1.f);
    f.run(64);
    runToUpdateFrame();
    f.setParam(MUTE, 1.f);
    f.run();
    EXPECT_EQ(auxPart(), 0.f) << "the curve starts at 0 in the sample of the change";

    for (int64_t elapsed = 1; elapsed <= 416; elapsed++) {
        f.run();
        const int64_t updated = elapsed - elapsed % 32;
        const float expected = updated >= 416 ? 1.f : fadeIn(updated);
        ASSERT_FLOAT_EQ(auxPart(), expected) << elapsed << " samples after opening";
    }
    EXPECT_LT(fadeIn(384), 0.999f);
    EXPECT_EQ(auxPart(), 1.f) << "snaps open once above 0.999";
}

TEST_F(ThalkTest, MutingRestartsTheCurveAndFadesOutOverAbout86ms) {
    f.setInput(IN_AUX, 1.f);
    f.setParam(MUTE, 1.f);
    f.run(32 * 4);  // partly open: 3 updates = 2 ms
    runToUpdateFrame();
    ASSERT_LT(auxPart(), 1.f);
    ASSERT_GT(auxPart(), 0.5f);

    f.run(5);
    f.setParam(MUTE, 0.f);
    f.run();
    const float before = auxPart();
    runToUpdateFrame();
    f.run();
    EXPECT_FLOAT_EQ(auxPart(), fadeOut(27)) << "restarts from exp(0), not from the partial fade";
    EXPECT_GT(auxPart(), before);

    // 86.3 ms is 4145 samples; the first update after that is 27 + 32 * 129 samples in.
    f.run(32 * 129 - 1);
    EXPECT_GT(auxPart(), 0.f);
    f.run();
    EXPECT_EQ(auxPart(), 0.f) << "snaps shut once below 0.001";
}

TEST_F(ThalkTest, DoubleGainDoublesTheOpenAuxPath) {
    f.setInput(IN_AUX, 1.5f);
    f.setInput(IN_A, 1.f);
    f.setParam(gain(0, 0), 1.f);
    f.setParam(MUTE, 1.f);
    f.run(1000);
    EXPECT_FLOAT_EQ(f.output(OUT_AUX), 1.f + 1.5f);
    f.setParam(AUX_GAIN, 1.f);
    f.run();
    EXPECT_FLOAT_EQ(f.output(OUT_AUX), 1.f + 3.f);
    f.setParam(AUX_GAIN, 0.5f);
    f.run();
    EXPECT_FLOAT_EQ(f.output(OUT_AUX), 1.f + 1.5f) << "only above 0.5 doubles";
}

// A module whose switch is already open when it starts sees no switch change: its fade-in counts
// from the host's frame 0, so it opens at the first multiple of 32 fully once the host has run more
// than 8.6 ms, and partly before that.
TEST_F(ThalkTest, AModuleLoadedOpenCountsItsFadeInFromTheHostsFrameZero) {
    const struct {
        int64_t hostFrames;  // run before the module is added
        int64_t firstUpdate;
        float open;
    } cases[] = {{10 * 48000, 10 * 48000, 1.f}, {100, 128, fadeIn(128)}};
    for (const auto& c : cases) {
        zazivi::testing::RackFixture rack(RATE);
        rack.run(c.hostFrames);
        ModuleFixture& m = rack.add(plugin.model("Thalk"));
        m.setParam(MUTE, 1.f);
        m.setInput(IN_AUX, 1.f);
        m.connectOutput(OUT_AUX);
        if (c.firstUpdate > c.hostFrames) {
            m.run(c.firstUpdate - c.hostFrames);
            EXPECT_EQ(m.output(OUT_AUX), 0.f) << c.hostFrames << ": shut until the first update";
        }
        m.run();
        EXPECT_FLOAT_EQ(m.output(OUT_AUX), c.open) << c.hostFrames;
    }
}

TEST(ThalkPanel, PlacesTheGridAndTogglesTheAuxFromSwitchAndMenu) {
    PluginFixture plugin(&init, "Tessmoor", TESSMOOR_SOURCE_DIR);
    zazivi::testing::PanelFixture p(plugin.model("Thalk"));
    const auto centreMm = [&](rack::widget::Widget* w) {
        EXPECT_NE(w, nullptr);
        return w ? p.centerOf(w).div(rack::window::mm2px(1.f)) : rack::math::Vec();
    };
    EXPECT_NEAR(centreMm(p.param(gain(2, 1))).x, 23.17f, 0.01f) << "row C, column 2";
    EXPECT_NEAR(centreMm(p.param(gain(2, 1))).y, 90.5f, 0.01f);
    EXPECT_NEAR(centreMm(p.param(gain(3, 3))).x, 52.37f, 0.01f);
    EXPECT_NEAR(centreMm(p.param(gain(3, 3))).y, 106.55f, 0.01f);
    EXPECT_NEAR(centreMm(p.input(IN_AUX)).x, 54.15f, 0.01f);
    EXPECT_NEAR(centreMm(p.output(OUT_4)).y, 32.4f, 0.01f);

    auto* mute = dynamic_cast<rack::app::SvgSwitch*>(p.param(MUTE));
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->frames.size(), 2u);
    EXPECT_NEAR(centreMm(mute).x, 52.9f, 0.01f);
    EXPECT_NEAR(centreMm(mute).y, 45.25f, 0.01f);
    p.click(mute);
    EXPECT_EQ(p.module().params[MUTE].getValue(), 1.f) << "the switch opens the aux path";

    rack::ui::Menu* menu = p.openContextMenu();
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> texts = p.menuTexts(menu);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "----");
    EXPECT_EQ(texts.back(), "2x gain for Auxiliary Input");
    EXPECT_TRUE(p.clickMenuItem(menu, "2x gain for Auxiliary Input"));
    EXPECT_EQ(p.module().params[AUX_GAIN].getValue(), 1.f);
    menu = p.openContextMenu();
    EXPECT_EQ(p.menuTexts(menu).back(), "2x gain for Auxiliary Input [✔]");
    EXPECT_TRUE(p.clickMenuItem(menu, "2x gain for Auxiliary Input"));
    EXPECT_EQ(p.module().params[AUX_GAIN].getValue(), 0.f);
}
