#include "BadInputRecovery.hpp"
#include "filters/Durrak.hpp"
#include "plugin.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PanelFixture;
using zazivi::testing::PluginFixture;

namespace {

class DurrakTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f = std::make_unique<ModuleFixture>(plugin.model("Durrak"));
    Durrak& m() { return f->as<Durrak>(); }

    void load(const char* text) {
        json_t* j = json_loads(text, 0, nullptr);
        m().dataFromJson(j);
        json_decref(j);
    }
};

TEST_F(DurrakTest, MonoLeftFeedsBothOutputs) {
    f->setInputs(Durrak::AUDIO_L_INPUT, {1.f, -1.f, 0.5f, 2.f});
    for (int i = 0; i < 2000; ++i) {
        f->run(1);
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(f->output(Durrak::AUDIO_R_OUTPUT, c), f->output(Durrak::AUDIO_L_OUTPUT, c));
    }
    EXPECT_EQ(m().activeChannels(), 4);
}

TEST_F(DurrakTest, ModeCvHysteresis) {
    f->setInput(Durrak::MODE_CV_INPUT, 0.55f);
    f->run(240);
    EXPECT_EQ(m().tapMix().toTap, 0);
    f->setInput(Durrak::MODE_CV_INPUT, 0.65f);
    f->run(240);
    EXPECT_EQ(m().tapMix().toTap, 1);
    f->setInput(Durrak::MODE_CV_INPUT, 2.55f);
    f->run(240);
    EXPECT_EQ(m().tapMix().toTap, 3);
    f->setInput(Durrak::MODE_CV_INPUT, 3.5f);
    f->run(240);
    EXPECT_EQ(m().tapMix().toTap, 3);
}

TEST_F(DurrakTest, TamedModeChangeCrossfadesOverFiveMs) {
    m().vintageDrift = false;
    f->run(10);
    f->setParam(Durrak::MODE_PARAM, 3.f);
    f->run(120);
    EXPECT_EQ(m().tapMix().toTap, 3);
    EXPECT_LT(m().tapMix().fade, 1.f);
    f->run(240);
    EXPECT_EQ(m().tapMix().fade, 1.f);
}

TEST_F(DurrakTest, ControlUpdateCases) {
    f->setSampleRate(44100.f);
    EXPECT_EQ(m().controlInterval(), 110);
    load(R"({"vintageDrift": false, "oversample": 2, "voicing": 0})");
    f->setParam(Durrak::CUTOFF_PARAM, 4.321928f);
    f->run(1);
    EXPECT_NEAR(m().channel(0).left.leak, 94.24778f / 88200.f * 4.f, 1e-9);
    // 40 kHz asked: held at the 0.245 x 88200 Hz limit.
    f->setParam(Durrak::CUTOFF_PARAM, 14.287712f);
    f->setInput(Durrak::CUTOFF_CV_INPUT, 1.f);
    f->run(110);
    EXPECT_NEAR(m().channel(0).target[durrak::Channel::G], std::tan(float(M_PI) * 21609.f / 88200.f), 1e-5);

    // Resonance CV of +5 V with the knob at 0: full resonance; above 23520 Hz the cutoff term is fixed.
    f->setParam(Durrak::RESONANCE_PARAM, 0.f);
    f->setInput(Durrak::RESONANCE_CV_INPUT, 5.f);
    f->setParam(Durrak::AMP_DRIVE_PARAM, 0.f);
    f->run(110);
    EXPECT_NEAR(m().channel(0).target[durrak::Channel::RES], 1.08f * 0.f - 0.015f - 0.12107368f, 1e-6);
    EXPECT_EQ(m().channel(0).left.ampTarget, 1.f);
    f->setInput(Durrak::AMP_DRIVE_CV_INPUT, 10.f);
    f->setParam(Durrak::AMP_DRIVE_PARAM, 0.5f);
    f->run(110);
    EXPECT_EQ(m().channel(0).left.ampTarget, 8.91251f);

    f->setSampleRate(300.f);
    EXPECT_EQ(m().controlInterval(), 0);
}

TEST_F(DurrakTest, SavedStateTable) {
    load("{}");
    EXPECT_FALSE(m().newVoicing.load());
    EXPECT_FALSE(m().vintageDrift.load());
    EXPECT_EQ(m().oversample.load(), 2);
    load(R"({"oversample": 4, "voicing": 1, "vintageDrift": true})");
    EXPECT_TRUE(m().newVoicing.load());
    EXPECT_TRUE(m().vintageDrift.load());
    EXPECT_EQ(m().oversample.load(), 4);
    load(R"({"oversample": 3})");
    EXPECT_EQ(m().oversample.load(), 2);
    m().oversample = 4;
    auto back = f->roundTrip();
    EXPECT_EQ(back->as<Durrak>().oversample.load(), 4);
}

TEST_F(DurrakTest, OversamplingChangeResetsAndStaysBounded) {
    f->setInput(Durrak::AUDIO_L_INPUT, 5.f);
    f->run(480);
    m().oversample = 4;
    f->run(1);
    EXPECT_EQ(m().activeOversample(), 4);
    for (int i = 0; i < 4800; ++i) {
        f->setInput(Durrak::AUDIO_L_INPUT, i % 30 < 15 ? 10.f : -10.f);
        f->run(1);
        ASSERT_LE(std::fabs(f->output(Durrak::AUDIO_L_OUTPUT)), 10.f);
    }
}

// A bad value on every input, four channels each, leaves both voicings finite once one block of
// sane input has passed: no interpolator, decimator, DC blocker or drifted bias keeps it.
TEST_F(DurrakTest, NonFiniteOnEveryInputClearsWithinOneBlock) {
    for (bool fresh : {true, false})
        for (float bad : {NAN, INFINITY, -INFINITY}) {
            SCOPED_TRACE(testing::Message() << "new voicing " << fresh << ", " << bad);
            f = std::make_unique<ModuleFixture>(plugin.model("Durrak"));
            m().newVoicing = fresh;
            expectFiniteAfterBadInput(*f, Durrak::NUM_INPUTS, bad,
                                      {Durrak::AUDIO_L_OUTPUT, Durrak::AUDIO_R_OUTPUT});
        }
}

TEST_F(DurrakTest, PanelAndMenu) {
    PanelFixture panel(plugin.model("Durrak"));
    rack::ui::Menu* menu = panel.openContextMenu();
    ASSERT_NE(menu, nullptr);
    rack::ui::Menu* over = panel.openSubmenu(menu, "Oversampling");
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(panel.clickMenuItem(over, "High quality (4x)"));
    EXPECT_EQ(panel.as<Durrak>().oversample.load(), 4);
    menu = panel.openContextMenu();
    rack::ui::Menu* voicing = panel.openSubmenu(menu, "Voicing");
    ASSERT_NE(voicing, nullptr);
    EXPECT_TRUE(panel.clickMenuItem(voicing, "Classic"));
    EXPECT_FALSE(panel.as<Durrak>().newVoicing.load());
}

}  // namespace
