// The Alias VCO model of the entry: its engine controls, its context menu acting on the engine, and
// its sound, with the Audio In wave following the module's audio input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include "BrevoQZ.h"
#include "FrameworkTestSupport.h"
#include "dsp/AliasOscillator.h"
#include "vco/ui/VCOWidget.h"

using namespace vlk::brevoqz_rack;
using zazivi::testing::descendantsOfType;
using zazivi::testing::PanelFixture;

namespace {
struct VCOAliasTest : ::testing::Test {
    qztest::HostRoot root;
    zazivi::testing::PluginFixture plugin{
        &init, "BrevoQZRack",
        std::string(std::getenv("ZAZIVI_PLUGIN_DIR") ? std::getenv("ZAZIVI_PLUGIN_DIR") : ".") +
            "/BrevoQZRack"};
};

// The shape knob's position for a wave (the quantity spreads the 18 waves over 0.005..0.995).
float shapePosition(int wave) {
    return static_cast<float>(wave * 0.99 / 17 + 0.005);
}

double outputRms(PanelFixture& f, int samples) {
    double s = 0;
    for (int i = 0; i < samples; ++i) {
        f.run(1);
        const double v = f.module().outputs[0].getVoltage();
        s += v * v;
    }
    return std::sqrt(s / samples);
}
}  // namespace

TEST_F(VCOAliasTest, EngineControlsMenuAndSound) {
    PanelFixture f(plugin.model("BrevoQZOSCAlias"));
    auto& m = f.as<vco::VCO<ot_alias>>();
    f.harness().holdOutput(m, 0);
    EXPECT_EQ(m.oscStorage->param[0].user_data, &AliasOscillator::waveRemapper());
    EXPECT_EQ(m.oscStorage->param[3].user_data, &vco::ALWAYS255COUNTEDSET);
    EXPECT_EQ(m.oscStorage->param[6].max_value.i, 16);
    EXPECT_EQ(m.paramQuantities[1]->getDisplayValueString(), "Sine");

    // The context menu's unison item reaches the engine's detune parameter.
    f.openContextMenu();
    auto items = descendantsOfType<rack::ui::MenuItem>(*f.menu());
    auto absolute =
        std::find_if(items.begin(), items.end(), [](auto* i) { return i->text == "Absolute Unison Detune"; });
    ASSERT_NE(absolute, items.end());
    (*absolute)->doAction();
    f.run(16);
    EXPECT_TRUE(m.oscStorage->param[5].absolute);

    // The default sine sounds, within the module's output range.
    f.run(480);
    const double sine = outputRms(f, 960);
    EXPECT_GT(sine, 1.0);
    EXPECT_LT(sine, 10.0);

    // Audio In: the wave follows the module's audio input (0 V reads the lowest byte).
    m.paramQuantities[1]->setValue(shapePosition(AliasOscillator::aow_audiobuffer));
    f.setInput(6, 2.5f);
    f.run(960);
    const double quiet = outputRms(f, 960);
    f.setInput(6, 0.f);
    f.run(960);
    const double loud = outputRms(f, 960);
    EXPECT_GT(loud, quiet + 0.2);
}

TEST_F(VCOAliasTest, PanelDrawsWithAndWithoutAModule) {
    PanelFixture f(plugin.model("BrevoQZOSCAlias"));
    const auto withModule = f.draw();
    const rack::math::Rect whole(0, 0, f.panel().box.size.x, f.panel().box.size.y);
    EXPECT_GT(withModule.count(whole, [](zazivi::testing::Pixel p) { return p.a > 0; }), 1000);

    // The browser's preview: the same panel with no module behind it.
    rack::plugin::Model* model = plugin.model("BrevoQZOSCAlias");
    rack::app::ModuleWidget* preview = model->createModuleWidget(nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(preview->getPanel(), nullptr);  // the faceplate
    std::vector<std::string> captions;
    for (auto* l : descendantsOfType<widgets::Label>(*preview)) {
        l->step();
        captions.push_back(l->text);
    }
    for (const char* c : {"WARP", "MASK", "THRESH", "CRUSH", "DETUNE"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), c), captions.end()) << c;
    const auto alone = f.drawWidget(preview);
    EXPECT_GT(alone.count(whole, [](zazivi::testing::Pixel p) { return p.a > 0; }), 1000);
    model->destroyModuleWidget(preview);
}
