#include "plugin.hpp"
#include "tuner/Tune.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PanelFixture;
using zazivi::testing::PluginFixture;

namespace {

class TuneTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    std::unique_ptr<ModuleFixture> f = std::make_unique<ModuleFixture>(plugin.model("Tune"));
    Tune& m() { return f->as<Tune>(); }

    void feed(float hz, float seconds) {
        const int n = static_cast<int>(seconds * 48000.f);
        for (int i = 0; i < n; ++i) {
            f->setInput(Tune::AUDIO_INPUT, 5.f * std::sin(2.f * float(M_PI) * hz * i / 48000.f));
            f->run(1);
        }
    }
};

TEST_F(TuneTest, PitchVoltageOfTheMeasuredFrequency) {
    // 11840 Hz reads as 160 Hz, its alias in the audio-range tracker's average of four samples;
    // 9500 Hz, a period of about two and a half of the high-range tracker's samples, as 4752.6 Hz,
    // two periods.
    for (auto [hz, volts] :
         {std::pair{261.6256f, 0.f}, {523.25f, 1.f}, {130.81f, -1.f}, {11840.f, -0.709f}, {9500.f, 4.183f}}) {
        f = std::make_unique<ModuleFixture>(plugin.model("Tune"));
        feed(hz, 1.f);
        EXPECT_NEAR(f->output(Tune::FREQUENCY_OUTPUT), volts, 0.01f) << hz;
    }
}

TEST_F(TuneTest, NoteNamesAndCents) {
    TuneNote a = TuneNote::of(440.f);
    EXPECT_STREQ(a.name, "A");
    EXPECT_EQ(a.octave, 4);
    EXPECT_EQ(a.cents, 0);
    TuneNote sharp = TuneNote::of(446.f);
    EXPECT_STREQ(sharp.name, "A");
    EXPECT_EQ(sharp.cents, 23);
    EXPECT_EQ(TuneNote::of(261.6256f).octave, 4);
    EXPECT_STREQ(TuneNote::of(261.6256f).name, "C");
}

TEST_F(TuneTest, UnpatchedInputShowsNoPitchAndThruCarriesOneChannel) {
    f->connectOutput(Tune::AUDIO_OUTPUT);
    f->run(48000);
    EXPECT_EQ(m().displayFrequency.load(), -1.f);
    EXPECT_EQ(f->output(Tune::FREQUENCY_OUTPUT), 0.f);
    EXPECT_EQ(f->outputChannels(Tune::AUDIO_OUTPUT), 1);
}

TEST_F(TuneTest, ScopeSpansTheChosenCycles) {
    f->setParam(Tune::SCOPE_WIDTH_PARAM, 5.f);
    feed(480.f, 1.f);
    EXPECT_EQ(m().cycles(), 12.f);
    // Count rising crossings of the trace: twelve periods across the sweep.
    int crossings = 0;
    for (int i = 1; i < Tune::kScopeSize - 1; ++i)
        crossings += m().scope[i - 1].load() < 0.f && m().scope[i].load() >= 0.f;
    EXPECT_NEAR(crossings, 12, 1);
}

TEST_F(TuneTest, SavedStateAndMenu) {
    struct Case {
        const char* json;
        int32_t skip;
    };
    for (const Case& c : {Case{R"({"analysisSkip": 2})", 1}, Case{R"({"analysisSkip": 3})", 3}, Case{"{}", 1},
                          Case{R"({"analysisSkip": 0})", 0}}) {
        json_t* j = json_loads(c.json, 0, nullptr);
        m().dataFromJson(j);
        json_decref(j);
        EXPECT_EQ(m().analysisSkip.load(), c.skip) << c.json;
    }
    PanelFixture panel(plugin.model("Tune"));
    rack::ui::Menu* menu = panel.openContextMenu();
    ASSERT_NE(menu, nullptr);
    rack::ui::Menu* speed = panel.openSubmenu(menu, "Analysis speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_TRUE(panel.clickMenuItem(speed, "Light: slower lock, less CPU"));
    EXPECT_EQ(panel.as<Tune>().analysisSkip.load(), 3);
}

}  // namespace
