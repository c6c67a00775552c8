#include "SpoolwickWidget.hpp"
#include "plugin.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <vector>

using zazivi::testing::descendantsOfType;
using zazivi::testing::PanelFixture;
using zazivi::testing::PluginFixture;

namespace {

rack::math::Vec mm(float x, float y) {
    return rack::mm2px(rack::math::Vec(x, y));
}

void expectNear(rack::math::Vec a, rack::math::Vec b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 0.01f) << what;
    EXPECT_NEAR(a.y, b.y, 0.01f) << what;
}

class SpoolwickPanelTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&::init, "Wendlow", WENDLOW_DIR};
    PanelFixture panel{plugin.model("spoolwick-seq")};
    Spoolwick& module() { return panel.as<Spoolwick>(); }
};

}  // namespace

TEST_F(SpoolwickPanelTest, PlacesBothLanesControlsAndPortsOnTheirCentres) {
    struct Place {
        bool output;
        int id;
        float x, y;
    };
    const Place places[] = {
        {false, Spoolwick::LANE_A_RUN_PARAM, 14, 20},
        {false, Spoolwick::LANE_B_RUN_PARAM, 36.5f, 20},
        {false, Spoolwick::LANE_A_RANDOMIZE_PARAM, 14, 32},
        {false, Spoolwick::LANE_B_RANDOMIZE_PARAM, 36.5f, 32},
        {false, Spoolwick::LANE_A_LENGTH_PARAM, 14, 48},
        {false, Spoolwick::LANE_B_LENGTH_PARAM, 36.5f, 48},
        {false, Spoolwick::LANE_A_BPM_PARAM, 14, 69},
        {false, Spoolwick::LANE_B_BPM_PARAM, 36.5f, 69},
        {false, Spoolwick::LANE_A_DYNAMICS_PARAM, 14, 90},
        {false, Spoolwick::LANE_B_DYNAMICS_PARAM, 36.5f, 90},
        {false, Spoolwick::LANE_A_RISE_PARAM, 9.5f, 105},
        {false, Spoolwick::LANE_B_RISE_PARAM, 32, 105},
        {false, Spoolwick::LANE_A_FALL_PARAM, 18.5f, 105},
        {false, Spoolwick::LANE_B_FALL_PARAM, 41, 105},
        {true, Spoolwick::PITCH_A_OUTPUT, 9.5f, 117},
        {true, Spoolwick::PITCH_B_OUTPUT, 32, 117},
        {true, Spoolwick::ENVELOPE_A_OUTPUT, 18.5f, 117},
        {true, Spoolwick::ENVELOPE_B_OUTPUT, 41, 117},
    };
    for (const Place& p : places) {
        rack::widget::Widget* w = p.output ? static_cast<rack::widget::Widget*>(panel.output(p.id))
                                           : static_cast<rack::widget::Widget*>(panel.param(p.id));
        ASSERT_NE(w, nullptr) << p.id;
        expectNear(panel.centerOf(w), mm(p.x, p.y), p.output ? "output" : "param");
    }
    EXPECT_NE(dynamic_cast<rack::componentlibrary::TL1105*>(panel.param(Spoolwick::LANE_A_RANDOMIZE_PARAM)),
              nullptr);
    EXPECT_NE(
        dynamic_cast<rack::componentlibrary::RoundSmallBlackKnob*>(panel.param(Spoolwick::LANE_B_FALL_PARAM)),
        nullptr);

    auto lights = descendantsOfType<rack::app::ModuleLightWidget>(panel.panel());
    ASSERT_EQ(lights.size(), 2u);
    expectNear(panel.centerOf(lights[0]), mm(14, 20), "light A");
    expectNear(panel.centerOf(lights[1]), mm(36.5f, 20), "light B");
    EXPECT_EQ(descendantsOfType<rack::componentlibrary::ThemedScrew>(panel.panel()).size(), 4u);
    EXPECT_FLOAT_EQ(panel.panel().box.size.x, 150.f);
}

TEST_F(SpoolwickPanelTest, BindsItsDisplaysToTheLaneLengthsAndTempoKnobs) {
    auto lengths = descendantsOfType<LengthDisplay>(panel.panel());
    auto tempos = descendantsOfType<BPMDisplay>(panel.panel());
    ASSERT_EQ(lengths.size(), 2u);
    ASSERT_EQ(tempos.size(), 2u);
    EXPECT_EQ(lengths[0]->length, &module().laneA.length);
    EXPECT_EQ(lengths[1]->length, &module().laneB.length);
    EXPECT_EQ(tempos[0]->bpm, &module().params[Spoolwick::LANE_A_BPM_PARAM].value);
    EXPECT_EQ(tempos[1]->bpm, &module().params[Spoolwick::LANE_B_BPM_PARAM].value);
    expectNear(lengths[1]->box.pos, mm(30.5f, 52), "length B");
    expectNear(tempos[0]->box.pos, mm(8, 73), "tempo A");
    expectNear(tempos[0]->box.size, mm(12, 11), "tempo size");

    auto labels = descendantsOfType<StaticLabel>(panel.panel());
    ASSERT_EQ(labels.size(), 2u);
    for (StaticLabel* label : labels) EXPECT_EQ(label->text, "Dyn");
    expectNear(labels[1]->box.pos, mm(30.5f, 95), "label B");

    // The displays draw dark text into their boxes.
    zazivi::testing::Picture picture = panel.draw(2.f);
    rack::math::Rect box(panel.boxOf(lengths[0]));
    EXPECT_GT(picture.count(box, [](zazivi::testing::Pixel p) { return p.a > 0 && p.brightness() < 80; }), 5);
}

TEST_F(SpoolwickPanelTest, TheRunButtonStartsItsLane) {
    panel.run(1);
    rack::app::ParamWidget* run = panel.param(Spoolwick::LANE_B_RUN_PARAM);
    panel.press(panel.centerOf(run));
    panel.run(1);
    panel.release(panel.centerOf(run));
    panel.run(1);
    EXPECT_TRUE(module().laneB.running);
    EXPECT_FALSE(module().laneA.running);
    EXPECT_EQ(module().params[Spoolwick::LANE_B_RUN_PARAM].getValue(), 0.f);  // momentary
}

TEST_F(SpoolwickPanelTest, TheBrowserPreviewHasNoDisplays) {
    rack::plugin::Model* model = plugin.model("spoolwick-seq");
    rack::app::ModuleWidget* preview = model->createModuleWidget(nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(descendantsOfType<LengthDisplay>(*preview).empty());
    EXPECT_TRUE(descendantsOfType<BPMDisplay>(*preview).empty());
    EXPECT_EQ(descendantsOfType<StaticLabel>(*preview).size(), 2u);
    EXPECT_EQ(descendantsOfType<rack::app::ParamWidget>(*preview).size(), 14u);
    model->destroyModuleWidget(preview);
}
