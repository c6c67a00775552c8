// Knob switches, glowing momentary buttons and toggles.
#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

#include "GalleryPanel.h"

using namespace vlk::brevoqz_rack::widgets;
using qztest::GalleryPanel;
using vlk::brevoqz_rack::style::QZStyle;
using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;

namespace {

class ButtonsTest : public ::testing::Test {
  protected:
    ButtonsTest() { savedHalo = rack::settings::haloBrightness; }
    ~ButtonsTest() override { rack::settings::haloBrightness = savedHalo; }
    GalleryPanel& panel() { return f.panelAs<GalleryPanel>(); }
    int litPixels(rack::widget::Widget* w, NVGcolor lit) {
        auto p = f.draw(4.f);
        return p.count(f.boxOf(w), [&](Pixel px) {
            return std::abs(px.r - lit.r * 255) < 20 && std::abs(px.g - lit.g * 255) < 20 &&
                   std::abs(px.b - lit.b * 255) < 20;
        });
    }
    /** Pixels around the switch (outside its core) tinted by a glow. */
    int glowPixels(ActivateKnobSwitch* s) {
        auto p = f.draw(4.f);
        rack::math::Rect ring = f.boxOf(s);
        const rack::math::Vec c = ring.getCenter();
        int n = 0;
        for (float y = ring.pos.y; y < ring.getBottom(); y += 0.25f)
            for (float x = ring.pos.x; x < ring.getRight(); x += 0.25f) {
                const float d = std::hypot(x - c.x, y - c.y);
                if (d > s->coreRadius + 0.5f && d < s->box.size.x / 2 - 0.5f &&
                    p.atPanel(rack::math::Vec(x, y)).g > 120)
                    n++;
            }
        return n;
    }

    float savedHalo;
    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
    PanelFixture f{qztest::galleryModel()};
};

}  // namespace

TEST_F(ButtonsTest, KnobSwitchesTakeTheirKindsFramesAroundTheirCentre) {
    ActivateKnobSwitch* s = panel().vintageSwitch;
    ASSERT_EQ(s->frames.size(), 2u);
    EXPECT_EQ(s->frames[1], rack::window::Svg::load(rack::asset::plugin(
                                pluginInstance, "res/devazazivi/activate-vintage-on.svg")));
    EXPECT_NEAR(f.centerOf(s).x, 115.f, 1e-3f);
    EXPECT_NEAR(f.centerOf(s).y, 270.f, 1e-3f);
}

TEST_F(ButtonsTest, AHalfValueIsLitAndGlowFollowsTheHalo) {
    const NVGcolor green = QZStyle::lightColorColor(QZStyle::GREEN);
    ActivateKnobSwitch* power = panel().powerSwitch;
    EXPECT_EQ(litPixels(power, green), 0);
    f.module().params[power->paramId].setValue(0.5f);
    rack::settings::haloBrightness = 0.f;
    f.step();
    EXPECT_GT(litPixels(power, green), 0);
    EXPECT_EQ(glowPixels(power), 0);
    rack::settings::haloBrightness = 0.8f;
    f.step();
    EXPECT_TRUE(power->bdwLight->dirty);
    EXPECT_GT(glowPixels(power), 0);

    ActivateKnobSwitch* extended = panel().extendedSwitch;
    f.module().params[extended->paramId].setValue(1.f);
    f.step();
    EXPECT_GT(litPixels(extended, green), 0);
}

TEST_F(ButtonsTest, AMomentaryButtonHoldsOneWhilePressedWithAnyButton) {
    MomentaryParamButton* b = panel().momentary;
    const int id = b->paramId;
    for (int button : {GLFW_MOUSE_BUTTON_LEFT, GLFW_MOUSE_BUTTON_RIGHT}) {
        f.press(f.centerOf(b), button);
        EXPECT_EQ(f.module().params[id].getValue(), 1.f);
        EXPECT_TRUE(b->isLit);
        f.release(f.centerOf(b), button);
        EXPECT_EQ(f.module().params[id].getValue(), 0.f);
        EXPECT_FALSE(b->isLit);
    }
    EXPECT_FALSE(f.menuOpen());  // no context menu of its own
}

TEST_F(ButtonsTest, HoverBrightensTheUnlitFace) {
    MomentaryParamButton* b = panel().momentary;
    const float before = f.draw(2.f).atPanel(f.centerOf(b)).brightness();
    f.hover(f.centerOf(b));
    EXPECT_TRUE(b->isHovered);
    EXPECT_GT(f.draw(2.f).atPanel(f.centerOf(b)).brightness(), before);
}

TEST_F(ButtonsTest, ShowModTogglesFlipTheirSwitch) {
    ModToggleParamButton* t = panel().showMod1;
    ASSERT_EQ(t->frames.size(), 2u);
    f.click(t);
    EXPECT_EQ(f.module().params[qztest::TestQZModule::N_PARAMS].getValue(), 1.f);
}
