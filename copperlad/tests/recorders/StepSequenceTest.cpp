#include "recorders/StepSequence.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using recorders::StepSequence;

namespace {

StepSequence withValues(std::initializer_list<float> values) {
    StepSequence seq;
    for (float v : values) {
        seq.values[seq.length] = v;
        seq.durations[seq.length] = 0.1f * (seq.length + 1);
        ++seq.length;
    }
    recorders::resetMatchingSet(seq);
    return seq;
}

}  // namespace

TEST(StepSequence, DefaultSequence) {
    StepSequence seq = recorders::defaultSequence();
    EXPECT_EQ(seq.length, 8);
    EXPECT_EQ(seq.setSize, 1);
    EXPECT_FLOAT_EQ(seq.durations[7], 0.125f);
    EXPECT_TRUE(seq.grid);
    EXPECT_FALSE(seq.trigRow);
}

TEST(StepSequence, MatchingSetKeepsValuesApart) {
    StepSequence seq;
    recorders::addToSet(seq, 1.000f);
    recorders::addToSet(seq, 1.004f);
    EXPECT_EQ(seq.setSize, 1);
    // 1.005 as a float lies just under 0.005 V above 1.0, so the next value apart is a little higher.
    recorders::addToSet(seq, 1.005f);
    EXPECT_EQ(seq.setSize, 1);
    recorders::addToSet(seq, 1.006f);
    recorders::addToSet(seq, -3.f);
    ASSERT_EQ(seq.setSize, 3);
    EXPECT_FLOAT_EQ(seq.set[0], -3.f);
    EXPECT_FLOAT_EQ(seq.set[2], 1.006f);

    StepSequence full;
    for (int i = 0; i < recorders::kMaxSetEntries; ++i) recorders::addToSet(full, -9.f + i * 0.01f);
    full.length = 1;
    recorders::setStep(full, 0, 9.99f, recorders::EDIT_CONTINUOUS);
    EXPECT_EQ(full.setSize, recorders::kMaxSetEntries);
    EXPECT_FLOAT_EQ(full.values[0], 9.99f);
    recorders::setStep(full, 1, 1.f, recorders::EDIT_CONTINUOUS);  // outside the sequence
    EXPECT_FLOAT_EQ(full.values[1], 0.f);
}

TEST(StepSequence, KnobMappings) {
    StepSequence seq = withValues({0.f, 1.f, 2.f});
    EXPECT_FLOAT_EQ(recorders::valueForKnob(seq, 0.5, recorders::EDIT_MATCHING, -5, 5), 1.f);
    EXPECT_FLOAT_EQ(recorders::valueForKnob(StepSequence{}, 0.5, recorders::EDIT_MATCHING, -5, 5), 0.f);
    EXPECT_NEAR(recorders::valueForKnob(seq, 0.51, recorders::EDIT_CHROMATIC, -5, 5), 1.0 / 12, 1e-6);
    EXPECT_FLOAT_EQ(recorders::valueForKnob(seq, 2.0, recorders::EDIT_CONTINUOUS, -5, 5), 5.f);
    EXPECT_FLOAT_EQ(recorders::valueForKnob(seq, 0.5, 7, -5, 5), 0.f);
    // Halfway between two entries: the lower one.
    EXPECT_DOUBLE_EQ(recorders::knobForValue(seq, 0.5f, recorders::EDIT_MATCHING, -5, 5), 0.0);
    EXPECT_DOUBLE_EQ(recorders::knobForValue(seq, 1.9f, recorders::EDIT_MATCHING, -5, 5), 1.0);
    EXPECT_DOUBLE_EQ(recorders::knobForValue(withValues({3.f}), 9.f, recorders::EDIT_MATCHING, -5, 5), 0.5);
    EXPECT_DOUBLE_EQ(recorders::knobForValue(seq, 2.5f, recorders::EDIT_CONTINUOUS, -5, 5), 0.75);
    EXPECT_DOUBLE_EQ(recorders::knobForValue(seq, 2.5f, recorders::EDIT_CONTINUOUS, 1, 1), 0.5);
}

// A step written from a value that is not finite (a NaN from a cable or a knob) holds 0 V, in the
// sequence and in the matching set, instead of a NaN that every later comparison would skip.
TEST(StepSequence, NotFiniteValuesHoldZero) {
    const float nan = std::nanf("");
    for (float bad : {nan, INFINITY, -INFINITY}) {
        StepSequence seq = withValues({1.f, 2.f});
        recorders::setStep(seq, 1, bad, recorders::EDIT_CONTINUOUS);
        EXPECT_EQ(seq.values[1], 0.f) << bad;
        ASSERT_EQ(seq.setSize, 3) << bad;
        for (int i = 0; i < seq.setSize; ++i) EXPECT_TRUE(std::isfinite(seq.set[i])) << bad;
    }
    EXPECT_EQ(recorders::valueForKnob(StepSequence{}, std::nan(""), recorders::EDIT_CONTINUOUS, -5, 5), 0.f);
    EXPECT_EQ(recorders::valueForKnob(StepSequence{}, 0.5, recorders::EDIT_CONTINUOUS, std::nan(""), 5), 0.f);
}

TEST(StepSequence, RotateToggleAndDouble) {
    StepSequence seq = withValues({1, 2, 3, 4});
    seq.trigOff[0] = 1;
    recorders::rotate(seq, -1, 3);
    EXPECT_EQ((std::vector<float>(seq.values.begin(), seq.values.begin() + 4)),
              (std::vector<float>{2, 3, 1, 4}));
    EXPECT_EQ(seq.trigOff[2], 1);
    EXPECT_FLOAT_EQ(seq.durations[2], 0.1f);
    recorders::rotate(seq, 1, 0);  // all four
    EXPECT_EQ((std::vector<float>(seq.values.begin(), seq.values.begin() + 4)),
              (std::vector<float>{4, 2, 3, 1}));

    recorders::toggleTrig(seq, 4);
    EXPECT_FALSE(seq.trigRow);
    recorders::toggleTrig(seq, 1);
    EXPECT_TRUE(seq.trigRow);
    EXPECT_EQ(seq.trigOff[1], 1);

    StepSequence half;
    half.length = 128;
    half.values[127] = 7.f;
    EXPECT_TRUE(recorders::doubleSteps(half, 0));
    EXPECT_EQ(half.length, 256);
    EXPECT_FLOAT_EQ(half.values[255], 7.f);
    StepSequence over;
    over.length = 129;
    EXPECT_FALSE(recorders::doubleSteps(over, 200));
    EXPECT_EQ(over.length, 129);
    StepSequence empty;
    EXPECT_FALSE(recorders::doubleSteps(empty, 1));
}

TEST(StepSequence, NoteNames) {
    struct Case {
        float volts;
        const char* text;
    };
    const Case cases[] = {{0.f, "C4 +0c"}, {1.f, "C5 +0c"}, {-0.05f, "B3 +40c"}, {0.26f, "D#4 +12c"}};
    for (const Case& c : cases) {
        char buffer[16];
        recorders::noteName(c.volts, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text) << c.volts;
    }
    char small[3];
    recorders::noteName(1.f, small, sizeof small);
    EXPECT_STREQ(small, "C5");
}

TEST(StepSequence, QuantizerTiesGoUp) {
    struct Case {
        float volts;
        int scale, root;
        float expected;
    };
    const Case cases[] = {
        {0.04f, 1, 0, 0.f}, {1.f / 12, 2, 0, 2.f / 12}, {NAN, 2, 2, 1.f / 12},      {NAN, 0, 0, 0.f},
        {12.f, 0, 0, 10.f}, {0.3f, 16, 0, 0.3f},        {-0.04f, 15, 1, -1.f / 12},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(recorders::quantizeToScale(c.volts, c.scale, c.root), c.expected, 1e-6)
            << c.volts << " " << c.scale << " " << c.root;
}
