// Knobs and faders: art placement, value and modulation rings, deactivation.
#include <gtest/gtest.h>

#include <cmath>

#include <zazivi/testing/PanelFixture.hpp>

#include "GalleryPanel.h"

using namespace vlk::brevoqz_rack::widgets;
using qztest::GalleryPanel;
using vlk::brevoqz_rack::style::QZStyle;
using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;

namespace st = vlk::brevoqz_rack::style;

namespace {

class KnobsTest : public ::testing::Test {
  protected:
    ~KnobsTest() override {
        st::defaultGlobalStyle = QZStyle::MID;
        st::showShadows = true;
        st::showKnobValuesAtRest = true;
        st::showModulationAnimationOnKnobs = true;
    }
    GalleryPanel& panel() { return f.panelAs<GalleryPanel>(); }
    qztest::TestQZModule& module() { return f.as<qztest::TestQZModule>(); }
    Knob16* knob() { return panel().knob; }
    rack::math::Vec knobCenter() { return f.centerOf(knob()); }
    void value(float v) {
        knob()->getParamQuantity()->setValue(v);
        f.step();
    }
    /** Where the value dot is: the brightest white spot on the ring. */
    rack::math::Vec dot() {
        auto picture = f.draw(4.f);
        rack::math::Vec c = knobCenter();
        const float r = knob()->ringRadius();
        rack::math::Vec sum;
        int n = 0;
        for (float a = 0; a < 2 * M_PI; a += 0.005f) {
            rack::math::Vec p(c.x + r * std::sin(a), c.y - r * std::cos(a));
            Pixel px = picture.atPanel(p);
            if (px.r > 240 && px.g > 240 && px.b > 240) {
                sum = sum.plus(p);
                n++;
            }
        }
        return n ? sum.div(n).minus(c) : rack::math::Vec(NAN, NAN);
    }

    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
    PanelFixture f{qztest::galleryModel()};
};

float angleOf(rack::math::Vec d) {
    return std::atan2(d.x, -d.y);  // 0 at the top, clockwise
}

}  // namespace

TEST_F(KnobsTest, BoxIsTheBodyPlusAMarginAndCentredOnThePosition) {
    const float side = (16 + 1.9f) * 2.952756f;
    EXPECT_NEAR(knob()->box.size.x, side, 1e-3f);
    EXPECT_NEAR(knobCenter().x, GalleryPanel::knobX, 1e-3f);
    EXPECT_NEAR(knobCenter().y, GalleryPanel::knobY, 1e-3f);
    EXPECT_EQ(panel().cornerKnob->box.pos, rack::math::Vec(100, 180));
    EXPECT_FLOAT_EQ(knob()->minAngle, -2.443461f);
    EXPECT_FLOAT_EQ(knob()->shadowHeightMM, 16 * 0.9911f);
    EXPECT_FLOAT_EQ(knob()->lowerShadowWidthMM, 15.5f);
}

TEST_F(KnobsTest, BodyAndPointerAreConcentricWithTheRing) {
    value(0.5f);  // pointer straight up
    st::showShadows = false;
    auto picture = f.draw(4.f);
    rack::math::Vec c = knobCenter();
    const float bodyR = 8 * 2.952756f;
    // The body's left and right edges (where its dark fill meets the lighter rim) are equally far
    // from the centre.
    auto isBody = [](Pixel p) { return p.a == 255 && p.brightness() < 65; };
    auto edge = [&](float direction) {
        float d = 0;
        while (d < bodyR + 4 && isBody(picture.atPanel(rack::math::Vec(c.x + direction * d, c.y))))
            d += 0.25f;
        return d;
    };
    const float left = edge(-1), right = edge(1);
    EXPECT_NEAR(left, right, 0.6f);
    EXPECT_NEAR(left, bodyR, 1.5f);
    // The pointer's white pixels are centred on x = c.x.
    rack::math::Vec sum;
    int n = 0;
    for (float y = c.y - bodyR; y < c.y; y += 0.25f)
        for (float x = c.x - 4; x < c.x + 4; x += 0.25f)
            if (picture.atPanel(rack::math::Vec(x, y)).brightness() > 230) {
                sum = sum.plus(rack::math::Vec(x, y));
                n++;
            }
    ASSERT_GT(n, 10);
    EXPECT_NEAR(sum.x / n, c.x, 0.5f);
}

TEST_F(KnobsTest, TheDotFollowsTheValueFromMinusToPlus140Degrees) {
    value(0.f);
    EXPECT_NEAR(angleOf(dot()), -2.443461f, 0.08f);
    value(1.f);
    EXPECT_NEAR(angleOf(dot()), 2.443461f, 0.08f);
    module().bipolarParam = 0;
    value(0.5f);
    EXPECT_NEAR(angleOf(dot()), 0.f, 0.08f);
}

TEST_F(KnobsTest, ModulationArcIsClampedAndHiddenWhenAnimationIsOff) {
    st::defaultGlobalStyle = QZStyle::DARK;
    value(0.9f);
    module().modulationDisplay = 0.4f;  // would run past +140 degrees
    f.step();
    EXPECT_EQ(knob()->lastModulationDisplayValue, 0.4f);
    auto picture = f.draw(4.f);
    rack::math::Vec c = knobCenter();
    const float r = knob()->ringRadius();
    const NVGcolor blue = QZStyle::lightColorColor(QZStyle::BLUE);
    auto isBlue = [&](Pixel p) {
        return std::abs(p.b - blue.b * 255) < 30 && std::abs(p.r - blue.r * 255) < 40;
    };
    auto blueAt = [&](float theta) {
        return isBlue(picture.atPanel(rack::math::Vec(c.x + r * std::sin(theta), c.y - r * std::cos(theta))));
    };
    EXPECT_TRUE(blueAt(2.3f));
    EXPECT_FALSE(blueAt(2.7f));  // beyond the clamp

    st::showModulationAnimationOnKnobs = false;
    module().modulationDisplay = 0.2f;
    f.step();
    EXPECT_EQ(knob()->lastModulationDisplayValue, 0.f);
}

TEST_F(KnobsTest, ADeactivatedKnobHidesItsPointerAndIgnoresTheMouse) {
    value(0.5f);
    knob()->isDeactivatedFn = [](vlk::brevoqz_rack::modules::QZModule*) { return true; };
    f.step();
    EXPECT_TRUE(knob()->isDeactivated);
    EXPECT_FALSE(knob()->sw->visible);
    f.drag(knobCenter(), rack::math::Vec(0, -60));
    EXPECT_EQ(module().params[0].getValue(), 0.5f);
    knob()->isDeactivatedFn = nullptr;
    knob()->isDeactivated = false;
    f.drag(knobCenter(), rack::math::Vec(0, -60));
    EXPECT_GT(module().params[0].getValue(), 0.5f);
}

TEST_F(KnobsTest, ModEditingHidesTheValueLayerAndShadowsFollowTheStyle) {
    value(1.f);
    knob()->setIsModEditing(true);
    EXPECT_TRUE(std::isnan(dot().x));
    knob()->setIsModEditing(false);
    EXPECT_FALSE(std::isnan(dot().x));

    st::defaultGlobalStyle = QZStyle::LIGHT;
    auto below = [&] {
        auto p = f.drawWidget(knob()->bdwShadow, 2.f);
        return p.count(rack::math::Rect(0, 0, knob()->box.size.x, knob()->box.size.y),
                       [](Pixel px) { return px.a > 0; });
    };
    EXPECT_GT(below(), 50);
    st::showShadows = false;
    EXPECT_EQ(below(), 0);
}

TEST_F(KnobsTest, FadersTakeTheSkinsArtCentredOnTheirPosition) {
    VerticalSlider* fader = panel().fader;
    EXPECT_NEAR(f.centerOf(fader).x, 40.f, 1e-3f);
    EXPECT_NEAR(f.centerOf(fader).y, 230.f, 1e-3f);
    EXPECT_EQ(fader->background->svg, rack::window::Svg::load(rack::asset::plugin(
                                          pluginInstance, "res/qz/mid/components/fader_bg.svg")));
    EXPECT_EQ(fader->asWidget(), fader);
}
