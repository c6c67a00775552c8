// The host's own additions to panels: SVG lights, light sliders, lit buttons and the faders' handle
// travel.
#include <gtest/gtest.h>

#include <rack.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include "TestPanel.hpp"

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

// A fader whose owner gives no handle travel slides its handle along the whole background art,
// centred across it: at the bottom for the minimum, at the top for the maximum.
TEST(ModuleWidget, AFaderWithoutATravelOfItsOwnRunsTheLengthOfItsArt) {
    zazivi::testing::PanelFixture f{zazivi::uitest::testModel()};
    auto art = [](const char* size) {
        auto svg = std::make_shared<window::Svg>();
        svg->loadString(std::string("<svg xmlns='http://www.w3.org/2000/svg' ") + size + "/>");
        return svg;
    };
    auto* fader = new app::SvgSlider;
    fader->setBackgroundSvg(art("width='14' height='70'"));
    fader->setHandleSvg(art("width='10' height='6'"));
    fader->module = &f.module();
    fader->paramId = zazivi::uitest::TestModule::CUTOFF_PARAM;
    f.panel().addParam(fader);
    for (const auto& [value, top] : {std::pair{0.f, 64.f}, {0.25f, 48.f}, {1.f, 0.f}}) {
        f.module().params[zazivi::uitest::TestModule::CUTOFF_PARAM].setValue(value);
        f.step();
        EXPECT_EQ(fader->handle->box.pos, math::Vec(2.f, top)) << value;
    }
}
