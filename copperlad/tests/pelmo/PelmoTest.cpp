#include "pelmo/Pelmo.hpp"
#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PanelFixture;
using zazivi::testing::PluginFixture;

namespace {

class PelmoTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f = std::make_unique<ModuleFixture>(plugin.model("Pelmo"));
    Pelmo& m() { return f->as<Pelmo>(); }

    // Rising zero crossings per second over one second, after a settling second.
    double frequency() {
        f->run(48000);
        int crossings = 0;
        float previous = f->output(Pelmo::AUDIO_OUTPUT);
        float peak = 0.0f;
        for (int i = 0; i < 48000; ++i) {
            f->run(1);
            float v = f->output(Pelmo::AUDIO_OUTPUT);
            crossings += previous < 0.0f && v >= 0.0f;
            previous = v;
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LE(peak, 5.0f);
        EXPECT_GT(peak, 1.0f);
        return crossings;
    }
};

}  // namespace

TEST_F(PelmoTest, PlaysMiddleCAndTwoOctavesUp) {
    EXPECT_NEAR(frequency(), 261.62, 2.0);
    f->setParam(Pelmo::PITCH_PARAM, 1.0f);
    EXPECT_EQ(m().getParamQuantity(Pelmo::PITCH_PARAM)->getDisplayValueString(), "24");
    EXPECT_NEAR(frequency(), 4 * 261.62, 4.0);
}

TEST_F(PelmoTest, BankHysteresis) {
    struct Step {
        float k;
        int bank;
    };
    // Up needs 12 k - 0.5 >= 0.548, down needs it below 0.452.
    for (Step s : {Step{0.085f, 0}, Step{0.0875f, 1}, Step{0.080f, 1}, Step{0.0790f, 0}}) {
        f->setParam(Pelmo::BANK_PARAM, s.k);
        f->run(1);
        EXPECT_EQ(m().bank, s.bank) << s.k;
    }
}

TEST_F(PelmoTest, NonFiniteInputsAreReplaced) {
    f->setInput(Pelmo::PITCH_INPUT, NAN);
    f->setInput(Pelmo::POSITION_INPUT, INFINITY);
    f->setParam(Pelmo::POSITION_AMOUNT_PARAM, 1.0f);
    f->run(4800);
    EXPECT_TRUE(std::isfinite(f->output(Pelmo::AUDIO_OUTPUT)));
    EXPECT_EQ(m().displayPosition.load(), 0.0f);
}

TEST_F(PelmoTest, OversamplingStateAndTheConverterDelay) {
    struct Case {
        const char* json;
        int factor;
    };
    for (Case c : {Case{R"({"oversampling": 3})", 2}, Case{R"({"oversampling": 8})", 4},
                   Case{R"({"oversampling": 0})", 1}, Case{R"({})", 1}}) {
        json_t* root = json_loads(c.json, 0, nullptr);
        m().dataFromJson(root);
        json_decref(root);
        EXPECT_EQ(m().oversampling.load(), c.factor) << c.json;
    }
    m().oversampling.store(2);
    for (int i = 0; i < 18; ++i) {
        f->run(1);
        EXPECT_EQ(f->output(Pelmo::AUDIO_OUTPUT), 0.0f) << i;
    }
    auto restored = f->roundTrip();
    EXPECT_EQ(restored->as<Pelmo>().oversampling.load(), 2);
    m().onReset(rack::engine::Module::ResetEvent{});
    EXPECT_EQ(m().oversampling.load(), 1);
}

TEST(WaveTrace, PositionOneDrawsTheLastWave) {
    float at_one[256], last[256];
    rivor::waveTrace(3, 1.0f, at_one);
    // Wave 15 alone: position 14/15 + 1/15 of the way, i.e. weight 1 on wave 15.
    rivor::waveTrace(3, 15.0f / 15.0f, last);
    float peak = 0.0f;
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(at_one[k], last[k]);
        peak = std::max(peak, std::fabs(at_one[k]));
    }
    EXPECT_FLOAT_EQ(peak, 1.0f);
}

TEST(PelmoPanel, AntiAliasingMenuAndDisplay) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    PanelFixture p(plugin.model("Pelmo"));
    EXPECT_FLOAT_EQ(p.panel().box.size.x, 120.0f);
    rack::ui::Menu* menu = p.openContextMenu();
    ASSERT_NE(menu, nullptr);
    rack::ui::Menu* sub = p.openSubmenu(menu, "Anti-aliasing");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(p.clickMenuItem(sub, "4x oversampling"));
    EXPECT_EQ(p.as<Pelmo>().oversampling.load(), 4);
    // The display draws a bright cyan cycle on its dark screen.
    p.run(4800);
    p.step(2);
    zazivi::testing::Picture picture = p.draw();
    rack::math::Rect screen(rack::mm2px(rack::math::Vec(3.0f, 9.4f)),
                            rack::mm2px(rack::math::Vec(34.64f, 24.5f)));
    int cyan = picture.count(
        screen, [](zazivi::testing::Pixel px) { return px.b > 150 && px.g > 120 && px.r < 100; });
    EXPECT_GT(cyan, 100);
}
