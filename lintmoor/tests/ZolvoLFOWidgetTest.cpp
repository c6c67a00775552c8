#include "ZolvoLFOWidget.hpp"
#include "PanelTestSupport.hpp"

#include <gtest/gtest.h>

using lintmoor::testing::isWhite;
using lintmoor::testing::loadPlugin;
using lintmoor::testing::mmRect;
using lintmoor::testing::patchInput;
using zazivi::testing::PanelFixture;

namespace {

class ZolvoLFOWidgetTest : public ::testing::Test {
  protected:
    zazivi::testing::PluginFixture plugin = loadPlugin();
    PanelFixture f{plugin.model("ZolvoLFO")};

    RatioPopup& popup() { return *f.find<RatioPopup>(); }

    // White pixels of the popup's box; the faceplate's title adds a few hundred at most.
    int whiteInPopup() { return f.draw().count(mmRect(19.56f, 1.5f, 32.f, 11.f), isWhite); }

    void setSpeed(float value) {
        f.module().params[ZolvoLFO::SPEED_PARAM].setValue(value);
        f.step();
    }
};

}  // namespace

TEST_F(ZolvoLFOWidgetTest, RatioChangeWhileClockedShowsThePopup) {
    patchInput(f, ZolvoLFO::CLOCK_INPUT, 0.f);
    f.step();
    EXPECT_EQ(popup().lastIndex, 3);
    EXPECT_LT(whiteInPopup(), 1000);  // patching alone shows nothing

    setSpeed(4.f / 6.f);
    EXPECT_EQ(popup().lastIndex, 4);
    EXPECT_GT(whiteInPopup(), 2000);

    popup().showTime -= 1.5;  // a second and a half later
    EXPECT_LT(whiteInPopup(), 1000);
}

TEST_F(ZolvoLFOWidgetTest, UnpatchingHidesThePopupAtOnce) {
    patchInput(f, ZolvoLFO::CLOCK_INPUT, 0.f);
    f.step();
    setSpeed(1.f);
    ASSERT_GT(whiteInPopup(), 2000);
    f.disconnectInput(ZolvoLFO::CLOCK_INPUT);
    f.step();
    EXPECT_EQ(popup().lastIndex, -1);
    EXPECT_LT(whiteInPopup(), 1000);
}

TEST_F(ZolvoLFOWidgetTest, FreeRunningSpeedShowsNothing) {
    setSpeed(0.1f);
    setSpeed(0.9f);
    EXPECT_LT(whiteInPopup(), 1000);
}

TEST_F(ZolvoLFOWidgetTest, FadersCarryTheWaveLights) {
    for (int i = 0; i < ZolvoLFO::WAVES; ++i) {
        auto* fader = dynamic_cast<BlueFader*>(f.param(ZolvoLFO::WAVE_PARAM + i));
        ASSERT_NE(fader, nullptr) << i;
        EXPECT_EQ(fader->getLight()->firstLightId, ZolvoLFO::WAVE_LIGHT + i);
    }
}
