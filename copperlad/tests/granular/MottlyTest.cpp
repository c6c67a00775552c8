#include "granular/Mottly.hpp"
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

class MottlyTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f = std::make_unique<ModuleFixture>(plugin.model("Mottly"));
    Mottly& m() { return f->as<Mottly>(); }

    // Controls as the engine host asks for them at a block boundary.
    copperlad_rivor::BlockControls read() {
        copperlad_rivor::BlockControls c{};
        m().ReadControls(&c);
        return c;
    }
    void load(const char* json) {
        json_t* root = json_loads(json, 0, nullptr);
        m().dataFromJson(root);
        json_decref(root);
    }
};

}  // namespace

TEST_F(MottlyTest, StartsLockedAndAShortPressUnlocks) {
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_LOCKED);
    auto* seed = dynamic_cast<copperlad_rivor::LitButtonQuantity<rack::engine::ParamQuantity>*>(
        m().getParamQuantity(Mottly::SEED_PARAM));
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->stateText(), "Seed: Locked");
    f->run(1);
    f->setParam(Mottly::SEED_PARAM, 1.0f);
    f->run(480);
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_PRESSED);
    f->setParam(Mottly::SEED_PARAM, 0.0f);
    f->run(1);
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_RELEASED);
    EXPECT_EQ(seed->stateText(), "Seed: Unlocked");
}

TEST_F(MottlyTest, FourSecondsOfHoldingLockAndAButtonHeldAtStartIsIgnored) {
    f->setParam(Mottly::SEED_PARAM, 1.0f);
    f->run(4800);
    // Held since construction: nothing happens until it is released once.
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_LOCKED);
    EXPECT_FLOAT_EQ(m().seedHoldTime, 0.0f);
    f->setParam(Mottly::SEED_PARAM, 0.0f);
    f->run(1);
    f->setParam(Mottly::SEED_PARAM, 1.0f);
    f->run(47000 * 4);  // a little under four seconds
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_PRESSED);
    f->run(48000 / 10);
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_LOCKED);
    f->setParam(Mottly::SEED_PARAM, 0.0f);
    f->run(48000);
    EXPECT_EQ(read().seed_button, rivor::SEED_BUTTON_LOCKED);
    EXPECT_GE(f->light(Mottly::SEED_LIGHT), 0.25f);
}

TEST(ScalePitchLock, Quantize) {
    struct Case {
        int scale, root;
        float in, out;
    };
    copperlad_rivor::ScalePitchLock lock;
    for (Case c :
         {Case{1, 0, 6.0f, 0.0f}, Case{1, 0, 6.5f, 12.0f}, Case{1, 0, -7.0f, -12.0f}, Case{1, 5, 6.5f, 12.0f},
          Case{2, 0, 4.0f, 7.0f}, Case{2, 0, 2.0f, 0.0f}, Case{2, 0, -3.0f, -5.0f}, Case{2, 9, 4.0f, 7.0f},
          Case{4, 2, 1.4f, 1.0f}, Case{4, 2, 3.2f, 4.0f}, Case{4, 0, 1.5f, 2.0f}, Case{3, 4, 0.4f, 0.0f},
          Case{4, 0, NAN, 0.0f}}) {
        lock.Set(c.scale, c.root);
        EXPECT_EQ(lock.Quantize(c.in), c.out) << c.scale << " " << c.root << " " << c.in;
    }
}

TEST_F(MottlyTest, PitchKnobDisplayAndEntry) {
    rack::engine::ParamQuantity* q = m().getParamQuantity(Mottly::PITCH_PARAM);
    struct Shown {
        float knob;
        const char* text;
    };
    for (Shown s :
         {Shown{0.5f, "0"}, Shown{0.6f, "1"}, Shown{0.55f, "0.4"}, Shown{1.0f, "24"}, Shown{0.25f, "-4"}}) {
        q->setValue(s.knob);
        EXPECT_EQ(q->getDisplayValueString(), s.text) << s.knob;
    }
    EXPECT_EQ(q->getUnit(), " st");
    struct Typed {
        float semitones, knob;
    };
    for (Typed t : {Typed{12.0f, 0.930556f}, Typed{0.0f, 0.5f}, Typed{-12.0f, 0.069444f},
                    Typed{2.0f, 0.638889f}, Typed{30.0f, 1.0f}}) {
        q->setDisplayValue(t.semitones);
        EXPECT_NEAR(q->getValue(), t.knob, 1e-5) << t.semitones;
    }
}

TEST_F(MottlyTest, ControlsReachTheEngineScaled) {
    f->setParam(Mottly::FEEDBACK_PARAM, 1.0f);
    f->setParam(Mottly::DRY_WET_PARAM, 0.0f);
    f->setParam(Mottly::DRY_WET_AMOUNT_PARAM, 1.0f);
    f->setInput(Mottly::DRY_WET_CV_INPUT, 5.0f);
    f->setParam(Mottly::SIZE_PARAM, -1.0f);
    copperlad_rivor::BlockControls c{};
    for (int i = 0; i < 400; ++i) c = read();  // the CV readers glide
    EXPECT_EQ(c.mix.feedback, 1.0f);
    EXPECT_NEAR(c.mix.dry_wet, 1.0f, 1e-5);
    EXPECT_EQ(c.parameters.size.base, -1.0f);  // unmapped: the engine clamps it
    EXPECT_EQ(c.modulated.cv, 0.0f);           // no cable in "Density CV"
    EXPECT_EQ(c.parameters.pitch_lock, nullptr);
    EXPECT_EQ(c.manual_gain, 0);
}

TEST_F(MottlyTest, StateRoundTripsAndReadsDefensively) {
    load(R"({"pitchScale": 9, "pitchRoot": -4, "manualGainDb": 12, "autoGain": false})");
    EXPECT_EQ(m().pitchScale.load(), 7);
    EXPECT_EQ(m().pitchRoot.load(), 0);
    EXPECT_EQ(m().manualGainDb.load(), 0.0f);  // the gain is a real: an integer reads as 0 dB
    EXPECT_TRUE(m().seedLocked);
    EXPECT_TRUE(m().tapeHiss.load());
    EXPECT_EQ(read().manual_gain, ManualGainCode(false, 0.0f));
    load(R"({"manualGainDb": 12.0, "autoGain": false})");
    EXPECT_EQ(m().manualGainDb.load(), 12.0f);
    EXPECT_EQ(read().manual_gain, ManualGainCode(false, 12.0f));
    load(R"({"pitchLock": 5, "manualGainDb": 40.0, "seedState": 1})");
    EXPECT_EQ(m().pitchScale.load(), 2);
    EXPECT_EQ(m().manualGainDb.load(), 32.0f);
    EXPECT_FALSE(m().seedLocked);

    m().pitchScale.store(4);
    m().pitchRoot.store(2);
    auto restored = f->roundTrip();
    Mottly& r = restored->as<Mottly>();
    EXPECT_EQ(r.pitchScale.load(), 4);
    EXPECT_EQ(r.pitchRoot.load(), 2);
    EXPECT_FALSE(r.seedLocked);
    copperlad_rivor::BlockControls c{};
    r.ReadControls(&c);
    EXPECT_EQ(c.parameters.pitch_lock, &r.pitchLock);
    EXPECT_EQ(r.pitchLock.root, 2);

    // "pitchLock" counts only where "pitchScale" is missing: a present one of another type reads 0.
    for (const char* data :
         {R"({"pitchScale": 3.0, "pitchLock": 2})", R"({"pitchScale": "4", "pitchLock": 1})",
          R"({"pitchScale": null, "pitchLock": 2})", R"({"pitchLock": 1.0})"}) {
        m().pitchScale.store(4);
        load(data);
        EXPECT_EQ(m().pitchScale.load(), 0) << data;
    }
}

TEST(ManualGainCode, FourthRootScale) {
    EXPECT_EQ(ManualGainCode(true, 12.0f), 0);
    EXPECT_EQ(ManualGainCode(false, 0.0f), 1);
    EXPECT_EQ(ManualGainCode(false, 32.0f), 255);
}

TEST_F(MottlyTest, QualitySwitchRoundsAndMonoSumsWithoutARightCable) {
    f->setInput(Mottly::LEFT_INPUT, 0.0f);
    m().params[Mottly::QUALITY_PARAM].setValue(2.6f);
    f->run(1);
    EXPECT_EQ(m().qualityState, 3);
    m().params[Mottly::QUALITY_PARAM].setValue(-0.4f);
    f->run(1);
    EXPECT_EQ(m().qualityState, 0);
    // Dry signal through: 1000 clearing blocks, then the input comes back summed into the left.
    f->setParam(Mottly::DRY_WET_PARAM, 0.0f);
    f->setInput(Mottly::LEFT_INPUT, 2.0f);
    f->disconnectOutput(Mottly::RIGHT_OUTPUT);
    f->run(48000);
    EXPECT_NEAR(f->output(Mottly::LEFT_OUTPUT), 2.0f * 0.75f * 1.8f, 0.2f);
}

TEST_F(MottlyTest, ResetRaisesClearAndGainResetRequests) {
    f->run(1);
    m().onReset();
    EXPECT_EQ(m().clearRequested.load(), 1);
    EXPECT_EQ(m().gainResetRequested.load(), 1);
    read();
    EXPECT_EQ(m().clearRequested.load(), 0);
    EXPECT_EQ(m().gainResetRequested.load(), 0);
}

TEST(MottlyPanel, MenuAndPlacement) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    PanelFixture p(plugin.model("Mottly"));
    EXPECT_FLOAT_EQ(p.panel().box.size.x, 225.0f);
    EXPECT_NEAR(p.centerOf(p.param(Mottly::QUALITY_PARAM)).x, 112.5f, 1e-3);
    rack::ui::Menu* menu = p.openContextMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> texts = p.menuTexts(menu);
    auto has = [&](const std::string& prefix) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    };
    for (const char* entry : {"Auto gain", "Gain", "Input", "Tape hiss (Scorched cassette)", "Lock pitch",
                              "Root", "Clear buffer"})
        EXPECT_TRUE(has(entry)) << entry;
    // A fresh buffer holds only silence: clearing it is offered disabled.
    rack::ui::MenuItem* clear = p.menuItem(menu, "Clear buffer");
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->disabled);
    ASSERT_TRUE(p.openSubmenu(menu, "Lock pitch"));
    EXPECT_TRUE(p.clickMenuItem(p.menu(), "Major"));
    EXPECT_EQ(p.as<Mottly>().pitchScale.load(), 4);
    EXPECT_EQ(p.as<Mottly>().pitchLockChanged.load(), 1);

    menu = p.openContextMenu();
    EXPECT_TRUE(p.clickMenuItem(menu, "Auto gain"));
    EXPECT_FALSE(p.as<Mottly>().autoGain.load());
    p.as<Mottly>().gainResetRequested.store(0);
    menu = p.openContextMenu();
    EXPECT_TRUE(p.clickMenuItem(menu, "Auto gain"));
    EXPECT_EQ(p.as<Mottly>().gainResetRequested.load(), 1);
}

// The top row: the freeze latch and the seed button 8.5 mm in from their jacks.
TEST(MottlyPanel, TopRowStandsWhereItsTableSays) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    PanelFixture p(plugin.model("Mottly"));
    auto near = [&](rack::widget::Widget* w, float xMM) {
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(p.centerOf(w).x, rack::mm2px(xMM), 1e-3f);
        EXPECT_NEAR(p.centerOf(w).y, rack::mm2px(15.875f), 1e-3f);
    };
    near(p.input(Mottly::HOLD_INPUT), 11.9f);
    near(p.param(Mottly::FREEZE_PARAM), 20.4f);
    near(p.param(Mottly::SEED_PARAM), 55.8f);
    near(p.input(Mottly::CLOCK_INPUT), 64.3f);
}
