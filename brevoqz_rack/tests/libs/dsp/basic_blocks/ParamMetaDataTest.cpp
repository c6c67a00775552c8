#include <gtest/gtest.h>

#include "basic_blocks/params/ParamMetaData.h"

using vlk::basic_blocks::params::ParamMetaData;
using FS = ParamMetaData::FeatureState;

TEST(ParamMetaData, FreshRecordAndPresets) {
    ParamMetaData fresh;
    EXPECT_EQ(fresh.valueKind, ParamMetaData::FLOAT);
    EXPECT_EQ(fresh.minValue, 0.f);
    EXPECT_EQ(fresh.maxValue, 1.f);
    EXPECT_EQ(fresh.displayFactor, 0.f);
    EXPECT_EQ(fresh.decimals, 2);
    EXPECT_EQ(fresh.extendFactor, 1.f);
    EXPECT_EQ(fresh.syncFactor, 1.f);

    ParamMetaData mix;
    mix.name = "Mix";
    EXPECT_EQ(mix.asPercent().name, "Mix");
    EXPECT_EQ(ParamMetaData{}.asLog2SecondsRange(-3, 4, 10).defaultValue, 4.f);
    EXPECT_EQ(ParamMetaData{}.asLog2SecondsRange(-3, 4, -8).defaultValue, -3.f);
    ParamMetaData one;
    one.decimals = 1;
    EXPECT_EQ(one.asDecibelNarrow().decimals, 1);
    EXPECT_EQ(ParamMetaData{}.asPercentBipolar().minValue, -1.f);
}

TEST(ParamMetaData, CopiesAreDeep) {
    auto first = std::make_unique<ParamMetaData>();
    first->choiceNames = {{0, "a"}, {1, "b"}, {2, "c"}};
    ParamMetaData copy = *first;
    first.reset();
    EXPECT_EQ(copy.choiceNames.at(2), "c");
}

TEST(ParamMetaData, ValueTexts) {
    const auto pct = ParamMetaData{}.asPercent();
    EXPECT_EQ(*pct.valueToString(0.5f, {}), "50.00 %");
    EXPECT_EQ(*pct.valueToString(0.5f, FS{true, false, false, false}), "50.000000 %");
    const auto freq = ParamMetaData{}.asAudibleFrequency();
    EXPECT_EQ(*freq.valueToString(0.f, {}), "440.00 Hz");
    EXPECT_EQ(*freq.valueToString(12.f, {}), "880.00 Hz");
    const auto secs = ParamMetaData{}.asLog2SecondsRange(-3, 4, 0);
    EXPECT_EQ(*secs.valueToString(0.f, {}), "1.00 s");
    EXPECT_EQ(*secs.valueToString(-1.f, {}), "500.00 ms");
    EXPECT_EQ(*secs.valueToString(1.f, FS{false, false, false, true}), "whole note");
    EXPECT_EQ(*ParamMetaData{}.asDecibelNarrow().valueToString(-6.f, {}), "-6.00 dB");

    ParamMetaData cube;
    cube.displayMode = ParamMetaData::CUBED_DECIBELS;
    EXPECT_EQ(*cube.valueToString(0.f, {}), "-inf");
    EXPECT_EQ(*cube.valueToString(-1.f, {}), "-inf");
    EXPECT_EQ(*cube.valueToString(1.f, {}), "0.00 dB");

    ParamMetaData note;
    note.valueKind = ParamMetaData::INT;
    note.displayMode = ParamMetaData::NOTE_NAMES;
    EXPECT_EQ(*note.valueToString(61.f, {}), "C#4");
    EXPECT_EQ(*note.valueToString(-1.f, {}), "");

    ParamMetaData onOff;
    onOff.valueKind = ParamMetaData::BOOL;
    EXPECT_EQ(*onOff.valueToString(0.49f, {}), "Off");
    EXPECT_EQ(*onOff.valueToString(0.5f, {}), "On");

    auto withMax = ParamMetaData{}.asPercent();
    withMax.textAtMax = "Max";
    withMax.extendFactor = 2.f;
    withMax.extendOffset = -1.f;
    EXPECT_EQ(*withMax.valueToString(1.f, {}), "Max");
    EXPECT_EQ(*withMax.valueToString(1.f, FS{false, true, false, false}), "Max");  // x = 2 * 1 - 1 = 1

    ParamMetaData choices;
    choices.valueKind = ParamMetaData::INT;
    choices.displayMode = ParamMetaData::NAMED_CHOICES;
    choices.choiceNames = {{1, "One"}};
    EXPECT_EQ(*choices.valueToString(1.f, {}), "One");
    EXPECT_FALSE(choices.valueToString(2.f, {}).has_value());
}

TEST(ParamMetaData, ReadingTexts) {
    std::string err;
    const auto pct = ParamMetaData{}.asPercent();
    EXPECT_FLOAT_EQ(*pct.valueFromString("25", err, {}), 0.25f);
    EXPECT_FALSE(pct.valueFromString("150", err, {}).has_value());
    EXPECT_EQ(err, "0.00 % < val < 100.00 %");
    EXPECT_FLOAT_EQ(*ParamMetaData{}.asAudibleFrequency().valueFromString("220", err, {}), -12.f);
    const auto secs = ParamMetaData{}.asLog2SecondsRange(-3, 4, 0);
    EXPECT_FLOAT_EQ(*secs.valueFromString("250 ms", err, {}), -2.f);
    EXPECT_FLOAT_EQ(*secs.valueFromString("2 s", err, {}), 1.f);

    ParamMetaData cube;
    cube.displayMode = ParamMetaData::CUBED_DECIBELS;
    EXPECT_EQ(*cube.valueFromString("-inf", err, {}), 0.f);

    ParamMetaData note;
    note.valueKind = ParamMetaData::INT;
    note.displayMode = ParamMetaData::NOTE_NAMES;
    EXPECT_EQ(*note.valueFromString("c#4", err, {}), 61.f);
    EXPECT_EQ(*note.valueFromString("Db4", err, {}), 61.f);
    EXPECT_EQ(*note.valueFromString("A-1", err, {}), 9.f);
    EXPECT_EQ(*note.valueFromString("72", err, {}), 72.f);

    ParamMetaData onOff;
    onOff.valueKind = ParamMetaData::BOOL;
    EXPECT_EQ(*onOff.valueFromString("True", err, {}), 1.f);
    err.clear();
    EXPECT_FALSE(onOff.valueFromString("TRUE", err, {}).has_value());
    EXPECT_EQ(err, "Off < val < On");
}

TEST(ParamMetaData, ModulationTexts) {
    const auto pct = ParamMetaData{}.asPercent();
    auto md = pct.modulationNaturalToString(0.5f, 0.25f, false, {});
    ASSERT_TRUE(md);
    EXPECT_EQ(md->depthText, "25.00 %");
    EXPECT_EQ(md->upperValueText, "75.00");
    EXPECT_EQ(md->rangeText, "50.00 % > 75.00 %");
    EXPECT_EQ(md->lowerValueText, "");
    md = pct.modulationNaturalToString(0.5f, -0.25f, true, {});
    EXPECT_EQ(md->depthSummary, "-/+ 25.00 %");
    EXPECT_EQ(md->rangeText, "75.00 % < 50.00 % > 25.00 %");

    md = ParamMetaData{}.asAudibleFrequency().modulationNaturalToString(0.f, 12.f, true, {});
    EXPECT_EQ(md->depthText, "440.00 Hz");
    EXPECT_EQ(md->lowerValueText, "220.00");
    EXPECT_EQ(md->lowerChangeText, "220.00");

    ParamMetaData ints;
    ints.valueKind = ParamMetaData::INT;
    EXPECT_FALSE(ints.modulationNaturalToString(1.f, 1.f, false, {}).has_value());
}
