#include "BadInputRecovery.hpp"
#include "filters/KQ31Filter.hpp"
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

class KQ31FilterTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f = std::make_unique<ModuleFixture>(plugin.model("KQ31Filter"));
    KQ31Filter& m() { return f->as<KQ31Filter>(); }

    void load(const char* text) {
        json_t* j = json_loads(text, 0, nullptr);
        m().dataFromJson(j);
        json_decref(j);
    }
    // Feeds a sine on the left input and returns the output's peak over the last half.
    float sinePeak(float hz, int samples = 9600) {
        float peak = 0.f;
        for (int i = 0; i < samples; ++i) {
            f->setInput(KQ31Filter::AUDIO_L_INPUT, 2.f * std::sin(2.f * float(M_PI) * hz * i / 48000.f));
            f->run(1);
            if (i > samples / 2) peak = std::max(peak, std::fabs(f->output(KQ31Filter::AUDIO_L_OUTPUT)));
        }
        return peak;
    }
};

TEST_F(KQ31FilterTest, EveryRevisionPassesTheBandAndCutsAbove) {
    for (int32_t mode : {0, 1, 2, 3}) {
        f = std::make_unique<ModuleFixture>(plugin.model("KQ31Filter"));
        m().filterMode = mode;
        f->setParam(KQ31Filter::LP_RESONANCE_PARAM, 0.f);
        f->setParam(KQ31Filter::HP_RESONANCE_PARAM, 0.f);
        f->setParam(KQ31Filter::DRIVE_PARAM, 1.f);
        float pass = sinePeak(400.f);
        float stop = sinePeak(12000.f);
        EXPECT_GT(pass, 0.5f) << mode;
        EXPECT_LT(stop, 0.2f * pass) << mode;
    }
}

TEST_F(KQ31FilterTest, UnpatchedRightCopiesLeftAndPolyVoicesRun) {
    f->setInputs(KQ31Filter::AUDIO_L_INPUT, {1.f, -2.f, 0.5f});
    for (int i = 0; i < 500; ++i) {
        f->run(1);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(f->output(KQ31Filter::AUDIO_R_OUTPUT, c), f->output(KQ31Filter::AUDIO_L_OUTPUT, c));
    }
    EXPECT_EQ(m().activeVoices(), 3);
    EXPECT_EQ(f->outputChannels(KQ31Filter::AUDIO_L_OUTPUT), 3);

    // Audio L unpatched, Audio R with two channels: two voices, the left side filters 0 V.
    f = std::make_unique<ModuleFixture>(plugin.model("KQ31Filter"));
    m().limitResonanceOption = 1;
    f->setInputs(KQ31Filter::AUDIO_R_INPUT, {3.f, 3.f});
    f->run(2000);
    EXPECT_EQ(m().activeVoices(), 2);
    EXPECT_EQ(f->output(KQ31Filter::AUDIO_L_OUTPUT, 1), 0.f);
}

TEST_F(KQ31FilterTest, SavedStateTable) {
    struct Case {
        const char* json;
        int32_t mode;
        uint8_t limit;
        int32_t quality;
    };
    const Case cases[] = {
        {"{}", 0, 1, 0},
        {R"({"_filterMode": 7, "_limit": 5, "_quality": 2})", 0, 1, 2},
        {R"({"_filterMode": 3, "_limit": 0, "_quality": -1})", 3, 0, 0},
        {R"({"_filterMode": -1, "_limit": "no", "_quality": 1})", 0, 1, 1},
    };
    for (const Case& c : cases) {
        load(c.json);
        EXPECT_EQ(m().filterMode.load(), c.mode) << c.json;
        EXPECT_EQ(m().limitResonanceOption.load(), c.limit) << c.json;
        EXPECT_EQ(m().quality.load(), c.quality) << c.json;
    }
    m().filterMode = 1;
    m().limitResonanceOption = 0;
    m().quality = 2;
    auto back = f->roundTrip();
    KQ31Filter& b = back->as<KQ31Filter>();
    EXPECT_EQ(b.filterMode.load(), 1);
    EXPECT_EQ(b.limitResonanceOption.load(), 0);
    EXPECT_EQ(b.quality.load(), 2);
}

TEST_F(KQ31FilterTest, QualityChangeKeepsFilterStateFamilyChangeClearsIt) {
    f->setInput(KQ31Filter::AUDIO_L_INPUT, 1.f);
    f->run(480);
    EXPECT_EQ(m().oversampling(), 4);
    m().quality = 2;
    f->setInput(KQ31Filter::AUDIO_L_INPUT, 0.f);
    f->run(1);
    EXPECT_EQ(m().oversampling(), 8);
    EXPECT_EQ(m().voice(0).left.activeOversampling(), 8);
    EXPECT_NE(f->output(KQ31Filter::AUDIO_L_OUTPUT), 0.f);  // the filter rings on

    m().filterMode = KQ31Filter::OTA_CLASSIC;
    f->run(1);
    // Entering the classic family cleared the voice and snapped the smoothers onto their targets.
    const KQ31Filter::VoiceBlock& v = m().voice(0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(v.smooth[s].value, v.target[s]);
    EXPECT_NEAR(v.target[2], 0.85f, 1e-6);
}

// The classic revisions glide from the construction values on their first tick, after
// construction and after a reset: with both cutoffs at their lowest and Total at -5 oct the targets
// sit at 1 Hz, yet the start values let a 5 V step through for the first few milliseconds.
TEST_F(KQ31FilterTest, ClassicRevisionsGlideFromTheStartValuesOnTheirFirstTick) {
    const struct {
        int32_t mode;
        bool reset;
        float at24;  // output at the 24th sample; 0 where only the glide is checked
    } cases[] = {
        {KQ31Filter::OTA_CLASSIC, false, 3.8809f},
        {KQ31Filter::OTA_CLASSIC, true, 0.f},
        {KQ31Filter::KORG35_CLASSIC, false, 0.f},
        {KQ31Filter::KORG35_CLASSIC, true, 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.reset ? " after a reset" : ""));
        f = std::make_unique<ModuleFixture>(plugin.model("KQ31Filter"));
        if (c.reset) {
            f->run(480);  // has run OTA
            f->reset();
        }
        m().filterMode = c.mode;
        f->setParam(KQ31Filter::TOTAL_PARAM, -5.f);
        f->setParam(KQ31Filter::LP_CUTOFF_PARAM, 4.321928f);
        f->setParam(KQ31Filter::HP_CUTOFF_PARAM, 4.321928f);
        f->setInput(KQ31Filter::AUDIO_L_INPUT, 5.f);
        f->run(1);
        const KQ31Filter::VoiceBlock& v = m().voice(0);
        EXPECT_LT(v.target[0], 0.001f);
        EXPECT_GT(v.smooth[0].value, 0.0488f);  // one step from 0.0491, not on the target
        f->run(23);
        if (c.at24 != 0.f) EXPECT_NEAR(f->output(KQ31Filter::AUDIO_L_OUTPUT), c.at24, 1e-3f);
        EXPECT_GT(f->output(KQ31Filter::AUDIO_L_OUTPUT), 1.f);
    }
}

TEST_F(KQ31FilterTest, OutputLimitByQuality) {
    f->setParam(KQ31Filter::DRIVE_PARAM, 8.f);
    f->setParam(KQ31Filter::LP_CUTOFF_PARAM, 14.287712f);
    for (int32_t q : {0, 1}) {
        m().quality = q;
        for (int i = 0; i < 4800; ++i) {
            f->setInput(KQ31Filter::AUDIO_L_INPUT, i % 40 < 20 ? 10.f : -10.f);
            f->run(1);
            ASSERT_LE(std::fabs(f->output(KQ31Filter::AUDIO_L_OUTPUT)), 11.7f);
        }
    }
}

TEST_F(KQ31FilterTest, NonFiniteInputRecovers) {
    f->setInput(KQ31Filter::AUDIO_L_INPUT, NAN);
    f->run(10);
    f->setInput(KQ31Filter::AUDIO_L_INPUT, 0.f);
    f->run(4800);
    EXPECT_TRUE(std::isfinite(f->output(KQ31Filter::AUDIO_L_OUTPUT)));
}

// A bad value on every input, four channels each, leaves every revision finite once one block of
// sane input has passed: no lane, ring or smoother keeps it.
TEST_F(KQ31FilterTest, NonFiniteOnEveryInputClearsWithinOneBlock) {
    const int32_t modes[] = {KQ31Filter::OTA, KQ31Filter::KORG35, KQ31Filter::OTA_CLASSIC,
                             KQ31Filter::KORG35_CLASSIC};
    for (int32_t mode : modes)
        for (float bad : {NAN, INFINITY, -INFINITY}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << bad);
            f = std::make_unique<ModuleFixture>(plugin.model("KQ31Filter"));
            m().filterMode = mode;
            expectFiniteAfterBadInput(*f, KQ31Filter::NUM_INPUTS, bad,
                                      {KQ31Filter::AUDIO_L_OUTPUT, KQ31Filter::AUDIO_R_OUTPUT});
        }
}

TEST_F(KQ31FilterTest, PanelAndMenu) {
    PanelFixture panel(plugin.model("KQ31Filter"));
    rack::ui::Menu* menu = panel.openContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(panel.menuItem(menu, "Quality"), nullptr);
    EXPECT_NE(panel.menuItem(menu, "Limit resonance"), nullptr);
    rack::ui::Menu* revisions = panel.openSubmenu(menu, "Filter revision");
    ASSERT_NE(revisions, nullptr);
    EXPECT_TRUE(panel.clickMenuItem(revisions, "Korg35 classic"));
    EXPECT_EQ(panel.as<KQ31Filter>().filterMode.load(), KQ31Filter::KORG35_CLASSIC);
    menu = panel.openContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(panel.menuItem(menu, "Quality"), nullptr);
}

}  // namespace
