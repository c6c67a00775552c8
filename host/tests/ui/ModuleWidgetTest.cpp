// The host's own additions to panels: SVG lights, light sliders and lit buttons.
#include <gtest/gtest.h>

#include <rack.hpp>

using namespace rack;

namespace {
using BlueLight = componentlibrary::TBlueLight<>;
}

TEST(ModuleWidget, SvgLightsTakeTheArtsSizeAroundTheirCentre) {
    app::ModuleWidget mw;
    auto* light = createLightCentered<BlueLight>(math::Vec(50, 60), nullptr, 0);
    mw.addSvgLight(light, "res/ComponentLibrary/MediumLight.svg");
    EXPECT_EQ(light->parent, &mw);
    EXPECT_NEAR(light->box.size.x, mm2px(3.f), 1e-3f);
    EXPECT_NEAR(light->box.getCenter().x, 50.f, 1e-3f);
    EXPECT_NEAR(light->box.getCenter().y, 60.f, 1e-3f);

    // A light that already has a size keeps it.
    auto* sized = createLightCentered<componentlibrary::SmallLight<BlueLight>>(math::Vec(10, 10), nullptr, 1);
    math::Rect before = sized->box;
    mw.addSvgLight("res/ComponentLibrary/MediumLight.svg", sized);
    EXPECT_EQ(sized->box, before);
}

TEST(ModuleWidget, LightSlidersCarryTheirLightOnTheHandleAndLitButtonsInTheMiddle) {
    app::ModuleWidget mw;
    auto* slider = createParamCentered<componentlibrary::VCVSlider>(math::Vec(30, 100), nullptr, 0);
    auto* light = new componentlibrary::RectangleLight<BlueLight>;
    light->box.size = math::Vec(8, 2);
    mw.addLightSlider(slider, light);
    EXPECT_EQ(slider->parent, &mw);
    EXPECT_EQ(light->parent, slider->handle);
    EXPECT_EQ(light->box.getCenter(), slider->handle->box.size.div(2));
    EXPECT_EQ(mw.getParam(0), slider);

    auto* button = createParamCentered<componentlibrary::VCVButton>(math::Vec(60, 100), nullptr, 1);
    auto* lamp = new BlueLight;
    mw.addLightSwitch(button, lamp);
    EXPECT_EQ(lamp->parent, button);
    EXPECT_EQ(lamp->box, button->box.zeroPos());
}

TEST(ModuleWidget, PanelArtSetsTheWidthInWholePitches) {
    app::ModuleWidget mw;
    auto svg = std::make_shared<window::Svg>();
    svg->loadString("<svg xmlns='http://www.w3.org/2000/svg' width='50.8mm' height='128.5mm'/>");
    mw.setPanel(svg);
    EXPECT_EQ(mw.box.size, math::Vec(150, RACK_GRID_HEIGHT));
    EXPECT_NE(mw.getPanel(), nullptr);
}
