#include "common/Settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using shapes::treat;

namespace {

TEST(ShapeTreat, TableOfCases) {
    struct Case {
        double x;
        shapes::Treat t;
        double f;
        double expected;
    };
    const Case cases[] = {
        {0.7, shapes::TREAT_FIT, 0.5, 0.7},    {3.0, shapes::TREAT_FIT, 2.0, 1.5},
        {-4.0, shapes::TREAT_CLIP, 1.0, -1.0}, {0.3, shapes::TREAT_CLIP, 1.0, 0.3},
        {10.0, shapes::TREAT_SOFT_CLIP, 1, 1}, {-10.0, shapes::TREAT_SOFT_CLIP, 1, -1},
        {1.5, shapes::TREAT_FOLD, 1.0, 0.5},   {-1.5, shapes::TREAT_FOLD, 1.0, -0.5},
        {3.0, shapes::TREAT_FOLD, 1.0, -1.0},  {1.0, shapes::TREAT_WRAP, 1.0, -1.0},
        {0.5, shapes::TREAT_WRAP, 1.0, 0.5},   {0.9, static_cast<shapes::Treat>(9), 1.0, 0.9},
    };
    for (const Case& c : cases) EXPECT_NEAR(treat(c.x, c.t, c.f), c.expected, 1e-12) << c.x << " " << c.t;
    EXPECT_NEAR(treat(1.0, shapes::TREAT_SOFT_CLIP, 1.0), 1.0, 1e-12);
    EXPECT_NEAR(treat(0.25, shapes::TREAT_SOFT_CLIP, 1.0), std::tanh(0.375) * 1.104791392982512, 1e-15);
}

TEST(ShapeRange, VoltsAndNonFinite) {
    EXPECT_FLOAT_EQ(shapes::rangeVolts(1.0, 0), 5.f);
    EXPECT_FLOAT_EQ(shapes::rangeVolts(-1.0, 1), 0.f);
    EXPECT_FLOAT_EQ(shapes::rangeVolts(1.0, 2), 5.f);
    EXPECT_FLOAT_EQ(shapes::rangeVolts(-1.0, 3), -10.f);
    EXPECT_EQ(shapes::rangeVolts(std::numeric_limits<double>::quiet_NaN(), 3), 0.f);
    EXPECT_EQ(shapes::rangeVolts(1e300, 3), 0.f);
}

json_t* parse(const char* text) {
    return json_loads(text, 0, nullptr);
}

TEST(ShapeSettings, JsonRoundTripAndFallbacks) {
    shapeui::Settings s;
    s.range = 3;
    s.treat = 4;
    s.slewMs = 20.f;
    s.pulsesPerCycle = 96;
    json_t* root = json_object();
    s.toJson(root);
    shapeui::Settings back;
    back.fromJson(root);
    json_decref(root);
    EXPECT_EQ(back.range.load(), 3);
    EXPECT_EQ(back.treat.load(), 4);
    EXPECT_EQ(back.slewMs.load(), 20.f);
    EXPECT_EQ(back.pulsesPerCycle.load(), 96);

    const char* refused[] = {
        R"({"range": 7, "treat": 5, "slewMs": 3, "pulsesPerCycle": 12})",
        R"({"range": -1, "treat": -2, "slewMs": "5", "pulsesPerCycle": 4.0})",
        R"({})",
    };
    for (const char* text : refused) {
        json_t* j = parse(text);
        back.fromJson(j);
        json_decref(j);
        EXPECT_EQ(back.range.load(), 0) << text;
        EXPECT_EQ(back.treat.load(), 0) << text;
        EXPECT_EQ(back.slewMs.load(), 0.f) << text;
        EXPECT_EQ(back.pulsesPerCycle.load(), 4) << text;
    }
}

TEST(ShapeSettings, MenuChecksTheStoredChoice) {
    shapeui::Settings s;
    rack::ui::Menu menu;
    shapeui::appendSettingsMenu(&menu, nullptr, &s);
    ASSERT_EQ(menu.children.size(), 4u);
    auto* range = dynamic_cast<rack::ui::MenuItem*>(menu.children.front());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->text, "Output range");
    s.range = 3;
    range->step();
    EXPECT_EQ(range->rightText.rfind("+-10 V", 0), 0u);
    s.range = 1;
    range->step();
    EXPECT_EQ(range->rightText.rfind("0-10 V", 0), 0u);

    std::unique_ptr<rack::ui::Menu> sub(range->createChildMenu());
    auto* third = dynamic_cast<rack::ui::MenuItem*>(*std::next(sub->children.begin(), 2));
    ASSERT_NE(third, nullptr);
    rack::widget::Widget::ActionEvent e;
    third->onAction(e);
    EXPECT_EQ(s.range.load(), 2);

    auto* pulses = dynamic_cast<rack::ui::MenuItem*>(menu.children.back());
    EXPECT_EQ(pulses->text, "Clock pulses per cycle");
    s.pulsesPerCycle = 12;
    pulses->step();
    EXPECT_EQ(pulses->rightText.rfind("4", 0), 0u);
}

TEST(ShapeTempo, BpmOfAndPulses) {
    EXPECT_DOUBLE_EQ(shapeui::bpmOf(12.345f), 20.0);
    EXPECT_NEAR(shapeui::bpmOf(133.3333f), 133.33, 1e-12);
    EXPECT_DOUBLE_EQ(shapeui::bpmOf(400.f), 300.0);
    EXPECT_DOUBLE_EQ(shapeui::bpmOf(std::nanf("")), 300.0);
    EXPECT_EQ(shapeui::validPulses(0), 4);
    EXPECT_EQ(shapeui::validPulses(96), 96);
    EXPECT_EQ(shapeui::validPulses(12), 4);
}

TEST(ShapeTempo, ConfigBpmMakesATempoKnob) {
    rack::engine::Module m;
    m.config(2, 0, 0, 0);
    m.configParam(1, 0.f, 1.f, 0.f, "placeholder");
    shapeui::BpmQuantity* q = shapeui::configBpm(&m, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(m.paramQuantities[1], q);
    EXPECT_EQ(m.params[1].getValue(), 120.f);
    EXPECT_FALSE(q->randomizeEnabled);
    EXPECT_EQ(q->getDisplayValueString(), "120.00");
    q->setValue(133.3333f);
    EXPECT_EQ(q->getDisplayValueString(), "133.33");
}

TEST(ShapeSlew, FollowsAtOnceWhenOffAndSettlesWhenOn) {
    shapeui::OutputSlew slew;
    EXPECT_EQ(slew.process(3.f, 0.f, 48000.f), 3.f);
    slew.reset();
    float v = 0.f;
    for (int i = 0; i < 240; ++i) v = slew.process(1.f, 5.f, 48000.f);  // one time constant
    EXPECT_NEAR(v, 1.f - std::exp(-1.f), 1e-3);
}

}  // namespace
