#include <gtest/gtest.h>

#include <rack.hpp>

namespace {

struct TwoParams : rack::engine::Module {
    TwoParams() { config(3, 0, 0); }
};

}  // namespace

TEST(ParamQuantity, SetValueClampsAndSnaps) {
    TwoParams m;
    auto* q = m.configParam(0, -1.f, 1.f, 0.5f, "Level");
    EXPECT_FLOAT_EQ(m.params[0].getValue(), 0.5f) << "default applied by configParam";
    q->setValue(3.f);
    EXPECT_FLOAT_EQ(q->getValue(), 1.f);
    q->setValue(-3.f);
    EXPECT_FLOAT_EQ(q->getValue(), -1.f);
    q->setValue(NAN);
    EXPECT_FLOAT_EQ(q->getValue(), -1.f) << "NaN is ignored";
    q->snapEnabled = true;
    q->setValue(0.4f);
    EXPECT_FLOAT_EQ(q->getValue(), 0.f);
    q->reset();
    EXPECT_FLOAT_EQ(q->getValue(), 1.f) << "0.5 snaps away from zero";
}

TEST(ParamQuantity, DisplayScalingBothWays) {
    struct Case {
        float base, mult, offset, value, display;
    };
    // linear, exponential (base^v) and logarithmic (log(v)/log(-base))
    for (Case c : {Case{0.f, 10.f, 1.f, 0.5f, 6.f}, Case{2.f, 100.f, 0.f, 3.f, 800.f},
                   Case{-10.f, 20.f, 0.f, 0.1f, -20.f}}) {
        TwoParams m;
        auto* q = m.configParam(0, 0.f, 4.f, 0.f, "P", "", c.base, c.mult, c.offset);
        q->setValue(c.value);
        EXPECT_NEAR(q->getDisplayValue(), c.display, 1e-4f) << "base " << c.base;
        q->setValue(0.f);
        q->setDisplayValue(c.display);
        EXPECT_NEAR(q->getValue(), c.value, 1e-5f) << "base " << c.base;
    }
}

TEST(ParamQuantity, TextWithNoValueBehindItChangesNothing) {
    struct Case {
        float base, mult;
        const char* text;
    };
    // An exponential display has no value for a negative reading; a zero multiplier none at all.
    for (Case c : {Case{2.f, 1.f, "-5"}, Case{2.f, 1.f, "0"}, Case{0.f, 0.f, "3"}, Case{0.f, 1.f, "inf"},
                   Case{0.f, 1.f, "nan"}, Case{0.f, 1.f, ""}}) {
        TwoParams m;
        auto* q = m.configParam(0, 0.f, 4.f, 1.5f, "P", "", c.base, c.mult);
        q->setDisplayValueString(c.text);
        EXPECT_FLOAT_EQ(q->getValue(), 1.5f) << "base " << c.base << " text \"" << c.text << "\"";
    }
}

TEST(ParamQuantity, TextShowsFiveSignificantDigitsAndParses) {
    TwoParams m;
    auto* q = m.configParam(0, 0.f, 1000.f, 0.f, "Freq", " Hz");
    q->setValue(123.456789f);
    EXPECT_EQ(q->getDisplayValueString(), "123.46");
    EXPECT_EQ(q->getString(), "Freq: 123.46 Hz");
    q->setDisplayValueString(" 42.5 ");
    EXPECT_FLOAT_EQ(q->getValue(), 42.5f);
    q->setDisplayValueString("abc");
    EXPECT_FLOAT_EQ(q->getValue(), 42.5f) << "text that is no number changes nothing";
    auto* unnamed = m.configParam(1, 0.f, 1.f, 0.f);
    EXPECT_EQ(unnamed->getLabel(), "#2");
}

TEST(SwitchQuantity, LabelsReadAndParse) {
    TwoParams m;
    auto* q = m.configSwitch(2, 0.f, 2.f, 1.f, "Mode", {"Sine", "Saw", "Square"});
    EXPECT_EQ(q->getDisplayValueString(), "Saw");
    q->setDisplayValueString("square");
    EXPECT_FLOAT_EQ(q->getValue(), 2.f);
    q->setDisplayValueString("0");
    EXPECT_FLOAT_EQ(q->getValue(), 0.f);
    EXPECT_TRUE(q->snapEnabled);
}

TEST(ParamQuantity, RandomizeStaysInRangeAndResetHonoursFlags) {
    TwoParams m;
    auto* q = m.configParam(0, -5.f, 5.f, 1.f);
    auto* s = m.configSwitch(1, 0.f, 3.f, 0.f, "S", {"a", "b", "c", "d"});
    auto* fixed = m.configParam(2, 0.f, 1.f, 0.25f);
    fixed->randomizeEnabled = false;
    fixed->resetEnabled = false;
    rack::random::seed(7);
    bool seen[4] = {};
    for (int i = 0; i < 400; i++) {
        m.onRandomize(rack::engine::Module::RandomizeEvent{});
        EXPECT_GE(q->getValue(), -5.f);
        EXPECT_LE(q->getValue(), 5.f);
        float v = s->getValue();
        ASSERT_EQ(v, std::round(v));
        seen[int(v)] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]) << "every switch position comes up";
    EXPECT_FLOAT_EQ(fixed->getValue(), 0.25f);
    fixed->setValue(0.75f);
    m.onReset(rack::engine::Module::ResetEvent{});
    EXPECT_FLOAT_EQ(q->getValue(), 1.f);
    EXPECT_FLOAT_EQ(fixed->getValue(), 0.75f);
}
