#include "SpoolwickEvoWidget.hpp"
#include "plugin.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <algorithm>
#include <string>
#include <vector>

using zazivi::testing::descendantsOfType;
using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;
using zazivi::testing::PluginFixture;
using Evo = SpoolwickEvo;

namespace {

rack::math::Vec mm(float x, float y) {
    return rack::mm2px(rack::math::Vec(x, y));
}

void expectNear(rack::math::Vec a, rack::math::Vec b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 0.01f) << what;
    EXPECT_NEAR(a.y, b.y, 0.01f) << what;
}

class EvoPanelTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&::init, "Wendlow", WENDLOW_DIR};
    PanelFixture panel{plugin.model("spoolwick-evo")};
    Evo& module() { return panel.as<Evo>(); }

    EvoStaticLabel* label(const std::string& text) {
        for (EvoStaticLabel* l : descendantsOfType<EvoStaticLabel>(panel.panel()))
            if (l->text == text) return l;
        return nullptr;
    }
    rack::app::ModuleLightWidget* light(int id) {
        for (auto* l : descendantsOfType<rack::app::ModuleLightWidget>(panel.panel()))
            if (l->firstLightId == id) return l;
        return nullptr;
    }
};

}  // namespace

TEST_F(EvoPanelTest, PlacesControlsPortsAndLights) {
    struct Place {
        char kind;  // p param, i input, o output, l light
        int id;
        float x, y;
    };
    const Place places[] = {
        {'p', Evo::RUN_PARAM, 16.596f, 15.5f},
        {'l', Evo::RUNNING_LIGHT, 16.596f, 15.5f},
        {'p', Evo::LENGTH_PARAM, 16.596f, 33.f},
        {'p', Evo::ENGINE_PARAM, 7.096f, 55.f},
        {'l', Evo::GAUSSIAN_LIGHT, 7.096f, 62.f},
        {'l', Evo::MARKOV_LIGHT, 7.096f, 68.f},
        {'l', Evo::INTERVAL_LIGHT, 7.096f, 74.f},
        {'p', Evo::RISE_PARAM, 12.096f, 92.f},
        {'p', Evo::FALL_PARAM, 21.096f, 92.f},
        {'o', Evo::PITCH_OUTPUT, 12.096f, 103.f},
        {'o', Evo::ENVELOPE_OUTPUT, 21.096f, 103.f},
        {'i', Evo::CLOCK_INPUT, 12.096f, 114.f},
        {'i', Evo::LINK_INPUT, 21.096f, 114.f},
        {'p', Evo::PHRASE_ACTIVE_PARAM + 0, 41.206f, 15.5f},
        {'p', Evo::ENTROPY_PARAM + 1, 88.033f, 15.5f},
        {'l', Evo::RECALL_LIGHT + 2, 41.206f, 61.468f},
        {'l', Evo::DRIFT_LIGHT + 3, 88.033f, 61.468f},
        {'l', Evo::PHRASE_ACTIVE_LIGHT + 3, 73.033f, 45.468f},
        {'p', Evo::NOTE_LEFT_PARAM + 0, 52.432f, 118.73f},
        {'p', Evo::NOTE_LEFT_PARAM + 1, 44.432f, 115.305f},
        {'l', Evo::NOTE_LEFT_LIGHT + 11, 52.432f, 77.63f},
        {'p', Evo::NOTE_RIGHT_PARAM + 6, 76.259f, 94.755f},
        {'l', Evo::NOTE_RIGHT_LIGHT + 9, 84.259f, 84.48f},
    };
    for (const Place& p : places) {
        rack::widget::Widget* w = nullptr;
        switch (p.kind) {
            case 'p':
                w = panel.param(p.id);
                break;
            case 'i':
                w = panel.input(p.id);
                break;
            case 'o':
                w = panel.output(p.id);
                break;
            default:
                w = light(p.id);
                break;
        }
        std::string what(1, p.kind);
        what += std::to_string(p.id);
        ASSERT_NE(w, nullptr) << what;
        expectNear(panel.centerOf(w), mm(p.x, p.y), what);
    }
    EXPECT_EQ(descendantsOfType<rack::app::ParamWidget>(panel.panel()).size(), 37u);
    EXPECT_EQ(descendantsOfType<rack::app::ModuleLightWidget>(panel.panel()).size(), 40u);
    EXPECT_EQ(descendantsOfType<rack::componentlibrary::ThemedScrew>(panel.panel()).size(), 4u);
}

TEST_F(EvoPanelTest, CaptionsTheEnvelopeOutputGate) {
    EXPECT_EQ(label("Env"), nullptr);
    EvoStaticLabel* gate = label("Gate");
    ASSERT_NE(gate, nullptr);
    expectNear(gate->box.pos, mm(17.096f, 106.5f), "Gate");
    expectNear(gate->box.size, mm(8.f, 5.f), "Gate size");
}

TEST_F(EvoPanelTest, SetsEachLabelsStyle) {
    struct Style {
        const char* text;
        float x, y, size;
        bool blur, left;
    };
    const Style styles[] = {
        {"Run", 10.596f, 19.5f, 9, false, false},    {"Model", 4.096f, 52.5f, 11, true, false},
        {"Gaussian", 9.096f, 59.5f, 8, false, true}, {"Interval", 9.096f, 71.5f, 8, false, true},
        {"1v/O", 8.096f, 106.5f, 8, false, false},   {"Link", 17.096f, 117.5f, 8, false, false},
    };
    for (const Style& s : styles) {
        EvoStaticLabel* l = label(s.text);
        ASSERT_NE(l, nullptr) << s.text;
        expectNear(l->box.pos, mm(s.x, s.y), s.text);
        EXPECT_EQ(l->fontSize, s.size) << s.text;
        EXPECT_EQ(l->blur, s.blur) << s.text;
        EXPECT_EQ(l->leftAlign, s.left) << s.text;
    }
    auto labels = descendantsOfType<EvoStaticLabel>(panel.panel());
    for (const char* perPhrase : {"Entropy", "Recall", "Drift"})
        EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                                [&](EvoStaticLabel* l) { return l->text == perPhrase; }),
                  4)
            << perPhrase;
    EXPECT_EQ(labels.size(), 11u + 12u);
}

TEST_F(EvoPanelTest, DrawsGreyNumeralsAndTheEngineGroupBehindItsButton) {
    auto numerals = descendantsOfType<EvoPoolNumeral>(panel.panel());
    ASSERT_EQ(numerals.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(numerals[i]->text, std::to_string(i + 1));
        EXPECT_FLOAT_EQ(numerals[i]->color.r, 160.f / 255.f);
    }
    expectNear(numerals[3]->box.pos, mm(66.033f, 40.635f), "numeral 4");
    expectNear(numerals[3]->box.size, mm(28.451f, 31.6f), "numeral size");

    auto groups = descendantsOfType<EvoGroupBox>(panel.panel());
    ASSERT_EQ(groups.size(), 1u);
    expectNear(groups[0]->box.pos, mm(3.596f, 50.f), "group");
    const auto& children = panel.panel().children;
    const auto groupAt = std::find(children.begin(), children.end(), groups[0]);
    const auto buttonAt = std::find(children.begin(), children.end(), panel.param(Evo::ENGINE_PARAM));
    EXPECT_LT(std::distance(children.begin(), groupAt), std::distance(children.begin(), buttonAt));

    zazivi::testing::Picture picture = panel.draw(1.f);
    // Grey numeral strokes inside the first numeral's box.
    const rack::math::Rect numeralBox = panel.boxOf(numerals[0]);
    EXPECT_GT(
        picture.count(numeralBox, [](Pixel p) { return p.r > 120 && p.r < 200 && p.r == p.g && p.g == p.b; }),
        20);
    // The group's reddish tint just inside its corner.
    const Pixel tint = picture.atPanel(mm(3.596f + 1.5f, 50.f + 1.5f));
    EXPECT_GT(tint.r, tint.g);
}

TEST_F(EvoPanelTest, TheLengthDisplayFollowsTheModuleAndIsAbsentInPreviews) {
    auto displays = descendantsOfType<EvoLengthDisplay>(panel.panel());
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0]->length, &module().length);
    expectNear(displays[0]->box.pos, mm(10.596f, 37.f), "display");

    rack::plugin::Model* model = plugin.model("spoolwick-evo");
    rack::app::ModuleWidget* preview = model->createModuleWidget(nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(descendantsOfType<EvoLengthDisplay>(*preview).empty());
    EXPECT_EQ(descendantsOfType<EvoPoolNumeral>(*preview).size(), 4u);
    EXPECT_EQ(descendantsOfType<EvoStaticLabel>(*preview).size(), 23u);
    model->destroyModuleWidget(preview);
}

TEST_F(EvoPanelTest, ANoteKeyTogglesItsPitchClass) {
    panel.run(1);
    rack::app::ParamWidget* key = panel.param(Evo::NOTE_RIGHT_PARAM + 4);
    panel.press(panel.centerOf(key));
    panel.run(1);
    panel.release(panel.centerOf(key));
    panel.run(1);
    EXPECT_TRUE(module().noteActiveR[4]);
    EXPECT_FLOAT_EQ(module().lights[Evo::NOTE_RIGHT_LIGHT + 4].getBrightness(), 0.25f);
}
