#include "loopers/LoopWaveformRenderer.hpp"
#include "loopers/LooperCore.hpp"
#include "plugin.hpp"

#include <DevaZazivi/ModuleRegistry.hpp>
#include <DevaZazivi/PixelFormat.hpp>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/Notifications.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace DevaZazivi;

namespace {

uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return packARGB(r, g, b, a);
}

TEST(LooperRegistration, BothLoopersRegisterWithTheirTables) {
    zazivi::testing::PluginFixture plugin{&init, "Copperlad"};
    const NativeModuleRecord* rindle = NativeModules::find("Copperlad", "Rindle");
    const NativeModuleRecord* skiv = NativeModules::find("Copperlad", "Skiv");
    ASSERT_NE(rindle, nullptr);
    ASSERT_NE(skiv, nullptr);
    EXPECT_EQ(rindle->elements.size(), 92u);
    EXPECT_EQ(rindle->width_hp, 38u);
    EXPECT_EQ(rindle->faceplate, "Copperlad/Rindle/Rindle.png");
    EXPECT_EQ(rindle->counts.num_params, 44);
    EXPECT_EQ(rindle->counts.num_inputs, 37);
    EXPECT_EQ(rindle->counts.num_outputs, 10);
    EXPECT_EQ(rindle->counts.num_lights, 2);
    EXPECT_EQ(skiv->elements.size(), 28u);
    EXPECT_EQ(skiv->counts.num_params, 14);
    EXPECT_EQ(skiv->counts.num_inputs, 11);
    EXPECT_EQ(skiv->counts.num_outputs, 2);
    // Spot checks of the index tables against the element names.
    EXPECT_EQ(elementName(rindle->elements[5 + 6 * 2 + 2]), "Blue Speed");
    EXPECT_EQ(rindle->indices[5 + 6 * 2 + 2].param_idx, 7 + 6 * 2);
    EXPECT_EQ(elementName(rindle->elements[91]), "Display");
    EXPECT_EQ(rindle->indices[91].light_idx, 1);
    EXPECT_EQ(elementName(skiv->elements[27]), "Display");
    EXPECT_EQ(skiv->indices[27].light_idx, 1);
}

class RindleTest : public ::testing::Test {
  protected:
    std::unique_ptr<RindleCore> core = std::make_unique<RindleCore>();

    void SetUp() override {
        // Panel defaults as the host sets them.
        const auto& elements = RindleInfo::Elements;
        const auto& indices = CoreHelper<RindleInfo>::kIndices;
        for (size_t i = 0; i < elements.size(); ++i)
            if (const auto* k = std::get_if<Knob>(&elements[i]))
                core->set_param(indices[i].param_idx, k->default_value);
    }
    void run(int samples) {
        for (int i = 0; i < samples; ++i) core->update();
    }
    void press(int param) {
        core->set_param(param, 1.f);
        core->update();
        core->set_param(param, 0.f);
        core->update();
    }
};

TEST_F(RindleTest, SpeedKnobMapping) {
    struct Case {
        float knob, cv;
        bool voct;
        float speed;
    };
    const Case cases[] = {{0.5f, 0.f, false, 0.f},   {0.75f, 0.f, false, 1.f}, {0.74f, 0.f, false, 1.f},
                          {0.25f, 0.f, false, -1.f}, {0.75f, 1.f, true, 2.f},  {1.f, 5.f, true, 16.f},
                          {0.75f, 1.f, false, 1.4f}};
    for (const Case& c : cases) {
        core->set_param(7, c.knob);
        core->set_param(36, c.voct ? 1.f : 0.f);
        core->set_input(7, c.cv);
        core->update();
        EXPECT_NEAR(core->engine().head(0).speed, c.speed, 1e-6) << c.knob << " " << c.cv;
    }
}

TEST_F(RindleTest, HeadControlsWithTheirCvsStayWithinTheirRange) {
    // Head 0: size, position, jitter and level knobs 5, 6, 8, 10 with their CVs on inputs 5, 6, 8, 10.
    struct Case {
        float knob, cv, expected;
    };
    const float nan = std::nanf("");
    const Case cases[] = {{0.5f, 3.f, 0.8f}, {0.5f, 20.f, 1.f},  {0.5f, -20.f, 0.f},
                          {0.f, -0.f, 0.f},  {0.9f, 1e30f, 1.f}, {0.5f, -1e30f, 0.f}};
    for (const Case& c : cases) {
        for (int id : {5, 6, 8, 10}) {
            core->set_param(id, c.knob);
            core->set_input(id, c.cv);
        }
        core->update();
        const auto& head = core->engine().head(0);
        EXPECT_FLOAT_EQ(head.size, c.expected) << c.knob << " " << c.cv;
        EXPECT_FLOAT_EQ(head.position, c.expected) << c.knob << " " << c.cv;
        EXPECT_FLOAT_EQ(head.level, c.expected) << c.knob << " " << c.cv;
        EXPECT_FLOAT_EQ(head.jitter, c.expected) << c.knob << " " << c.cv;
    }
    // A NaN CV turns jitter off rather than carrying the NaN into the next pass.
    core->set_input(8, nan);
    core->update();
    EXPECT_EQ(core->engine().head(0).jitter, 0.f);
    EXPECT_EQ(core->engine().head(0).jitterNext, 0.f);
}

TEST_F(RindleTest, GateModeStopsOnlyOnTheFallingEdge) {
    core->set_param(29, 1.f);  // "Gate"
    core->set_input(2, 0.f);
    press(0);
    EXPECT_TRUE(core->engine().recording());
    core->set_input(2, 5.f);  // a rising gate while recording does nothing
    run(100);
    EXPECT_TRUE(core->engine().recording());
    core->set_input(2, 0.f);
    core->update();
    EXPECT_FALSE(core->engine().recording());
    EXPECT_GT(core->engine().loopLength(), 0u);
}

TEST_F(RindleTest, LockRefusesOverdubsAndKeepsTheWriteMode) {
    core->set_param(1, 0.75f);  // "Replace"
    core->update();
    EXPECT_EQ(core->engine().writeMode(), LoopEngine::WriteMode::Replace);
    press(0);
    run(100);
    press(0);
    core->set_param(1, 1.f);   // "Lock"
    core->set_param(30, 1.f);  // "Keeps overdubbing" has no effect
    press(0);
    EXPECT_FALSE(core->engine().recording());
    EXPECT_EQ(core->engine().writeMode(), LoopEngine::WriteMode::Replace);
}

TEST_F(RindleTest, FirstPassIsHeardAtUnityAndOutputsAreClipped) {
    core->set_param(4, 0.f);  // all dry would still be the input; the wet side is the input too
    core->set_input(0, 3.f);
    press(0);
    core->update();
    EXPECT_NEAR(core->get_output(0), 3.f, 1e-4);
    EXPECT_NEAR(core->get_output(1), 3.f, 1e-4);  // one patched input feeds both channels
    core->set_input(0, 40.f);
    run(10);
    EXPECT_LE(core->get_output(0), 11.7f);
    EXPECT_EQ(looperSoftClip(1.6f), 8.f);
    EXPECT_EQ(looperSoftClip(-10.f), -11.7f);
    EXPECT_NEAR(looperSoftClip(3.8199f), looperSoftClip(3.8201f), 1e-3);
    EXPECT_EQ(core->get_led_brightness(0), 1.f);
}

TEST_F(RindleTest, JumpCvHysteresisAndUnplug) {
    core->set_input(0, 1.f);
    press(0);
    run(4800);
    press(0);
    core->set_param(5, 1.f);
    core->set_param(7, 0.5f);  // held still
    core->set_input(12, 5.f);
    core->update();
    const double at = core->engine().head(0).phase;
    EXPECT_NEAR(at, 0.5 * 4799, 2.0);
    core->set_input(12, 5.04f);
    core->update();
    EXPECT_EQ(core->engine().head(0).phase, at);
    core->mark_input_unpatched(12);
    core->update();
    EXPECT_EQ(core->engine().head(0).phase, 0.0);
}

TEST_F(RindleTest, BypassPassesTheInputs) {
    core->set_bypassed(true);
    core->set_input(0, 2.f);
    core->set_input(1, -3.f);
    core->update();
    EXPECT_EQ(core->get_output(0), 2.f);
    EXPECT_EQ(core->get_output(1), -3.f);
    EXPECT_EQ(core->get_output(2), 0.f);
}

TEST_F(RindleTest, DisplayDrawsWhenThereIsSomethingToShow) {
    std::vector<uint32_t> pixels(240 * 80, 0);
    core->show_graphic_display(1, pixels, 240, nullptr);
    EXPECT_TRUE(core->draw_graphic_display(1));   // showing forces one draw
    EXPECT_FALSE(core->draw_graphic_display(1));  // empty and idle
    EXPECT_FALSE(core->draw_graphic_display(2));
    core->set_input(0, 1.f);
    press(0);
    run(4800);
    press(0);
    EXPECT_TRUE(core->draw_graphic_display(1));
    // Four lanes of 10 rows under a 40-row waveform; the background shows between.
    const uint32_t background = pack(16, 20, 24, 255);
    EXPECT_EQ(pixels[79 * 240 + 5], background);    // the last row of a lane stays background
    EXPECT_NE(pixels[40 * 240 + 120], background);  // the red head's window
    core->hide_graphic_display(1);
    EXPECT_FALSE(core->draw_graphic_display(1));
}

TEST_F(RindleTest, RateChangesWhileTheDisplayDraws) {
    // An empty looper reallocates its buffers on every rate change; the display must never read
    // a buffer being replaced.
    // A loop, then a clear and a rate change: a draw that saw the loop may still be reading.
    std::vector<uint32_t> pixels(120 * 40, 0);
    core->show_graphic_display(1, pixels, 120, nullptr);
    core->set_input(0, 1.f);
    std::atomic<bool> done{false};
    std::thread drawer([&] {
        while (!done) core->draw_graphic_display(1);
    });
    for (int i = 0; i < 6; ++i) {
        press(0);
        run(200);
        press(0);
        press(2);
        core->set_samplerate(i % 2 ? 48000.f : 44100.f);
    }
    done = true;
    drawer.join();
    EXPECT_EQ(core->engine().sampleRate(), 48000.f);
}

TEST(LooperMessages, MaxLoopTimeInTenths) {
    EXPECT_EQ(looperMemoryMessage("Rindle", 2880000, 96000.f),
              "Rindle: not enough memory at this sample rate. Max loop time now 30.0 sec");
    EXPECT_EQ(looperMemoryMessage("Skiv", 100000, 44100.f),
              "Skiv: not enough memory at this sample rate. Max loop time now 2.2 sec");
    EXPECT_EQ(looperMemoryMessage("Skiv", 100000, 0.f),
              "Skiv: not enough memory at this sample rate. Max loop time now 0.0 sec");
}

TEST_F(RindleTest, ARateTheBuffersCannotHoldIsReportedAndTheOldBuffersStay) {
    zazivi::testing::takeNotifications();
    core->set_samplerate(1e7f);  // 60 s would need more frames than an engine allows
    auto shown = zazivi::testing::takeNotifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Rindle: not enough memory at this sample rate. Max loop time now 0.2 sec");
    EXPECT_EQ(shown[0].durationMs, 3000);
    EXPECT_EQ(core->engine().capacityFrames(), 2880000u);
    core->set_input(0, 1.f);
    press(0);
    run(100);
    press(0);
    EXPECT_GT(core->engine().loopLength(), 100u);  // the old buffers record on
}

TEST(LoopWaveformRenderer, GridBarsOfSixteen) {
    std::vector<uint32_t> pixels(240 * 24, 0);
    LoopWaveformRenderer::drawGridBars(pixels.data(), 240, 24, 16, &pack);
    auto painted = [&](int x, int y) { return pixels[y * 240 + x] != 0; };
    for (int x : {60, 120, 180}) EXPECT_TRUE(painted(x, 12)) << x;  // quarters: full height
    for (int x : {30, 90, 150, 210}) {
        EXPECT_TRUE(painted(x, 5));
        EXPECT_FALSE(painted(x, 6));  // ticks of height / 4
    }
    for (int x : {15, 45, 225}) {
        EXPECT_TRUE(painted(x, 3));
        EXPECT_FALSE(painted(x, 4));  // ticks of height / 6
    }
    EXPECT_FALSE(painted(16, 0));
}

TEST(SkivCore, OneHeadUnweighted) {
    SkivCore core;
    core.set_param(0, 1.f);
    core.set_param(2, 0.75f);
    core.set_param(4, 1.f);
    core.set_input(0, 2.f);
    core.set_param(5, 1.f);
    core.update();
    core.set_param(5, 0.f);
    for (int i = 0; i < 1000; ++i) core.update();
    core.set_param(5, 1.f);
    core.update();
    core.set_param(5, 0.f);
    core.set_input(0, 0.f);
    for (int i = 0; i < 4800; ++i) core.update();
    EXPECT_EQ(core.engine().numHeads, 1);
    EXPECT_NEAR(core.get_output(0), 2.f, 0.05f);  // the loop of 2 V plays back at unity
}

}  // namespace
