// The shared JSON state and the sample-rate reaction of the module base.
#include <gtest/gtest.h>

#include <zazivi/testing/ModuleFixture.hpp>

#include "FrameworkTestSupport.h"

using qztest::TestQZModule;
using Style = vlk::brevoqz_rack::style::QZStyle;

namespace {
json_t* parse(const char* text) {
    json_error_t e;
    return json_loads(text, 0, &e);
}
}  // namespace

TEST(QZModuleState, ANewModuleWritesItsStyleDefaultsAndNoSpecificObject) {
    TestQZModule m(false);
    json_t* root = m.dataToJson();
    json_t* shared = json_object_get(root, "qzshared");
    ASSERT_TRUE(json_is_object(shared));
    const char* keys[] = {"streamingVersion",        "buildInfo",
                          "isCoupledToGlobalStyle",  "localStyle",
                          "localDisplayRegionColor", "localModulationColor",
                          "localControlValueColor",  "localPowerButtonColor"};
    const char* key;
    json_t* value;
    int i = 0;
    json_object_foreach(shared, key, value) {
        ASSERT_LT(i, 8);
        EXPECT_STREQ(key, keys[i++]);
    }
    EXPECT_EQ(i, 8);
    EXPECT_EQ(json_integer_value(json_object_get(shared, "streamingVersion")), 1);
    EXPECT_EQ(
        std::string(json_string_value(json_object_get(shared, "buildInfo"))).rfind("os:unknown brevo:", 0),
        0u);
    EXPECT_TRUE(json_is_true(json_object_get(shared, "isCoupledToGlobalStyle")));
    EXPECT_EQ(json_integer_value(json_object_get(shared, "localStyle")), 10003);
    EXPECT_EQ(json_integer_value(json_object_get(shared, "localDisplayRegionColor")), 900001);
    EXPECT_EQ(json_integer_value(json_object_get(shared, "localModulationColor")), 900005);
    EXPECT_EQ(json_integer_value(json_object_get(shared, "localControlValueColor")), 900001);
    EXPECT_EQ(json_integer_value(json_object_get(shared, "localPowerButtonColor")), 900003);
    EXPECT_EQ(json_object_get(root, "modulespecific"), nullptr);
    json_decref(root);
}

TEST(QZModuleState, ReadingTakesPresentKeysAsTheyAreAndLeavesTheRest) {
    TestQZModule m(false);
    json_t* root = parse(R"({"qzshared": {"isCoupledToGlobalStyle": 1, "localStyle": 10001,
                             "localModulationColor": 900007, "localPowerButtonColor": "green",
                             "streamingVersion": 99}})");
    m.dataFromJson(root);
    json_decref(root);
    EXPECT_FALSE(m.isCoupledToGlobalStyle);  // an integer is not JSON true
    EXPECT_EQ(m.localStyle, Style::DARK);
    EXPECT_EQ(m.localModulationColor, Style::PINK);
    EXPECT_EQ(m.localPowerButtonColor, 0u);  // not an integer: 0, left for the style to handle
    EXPECT_EQ(m.localDisplayRegionColor, Style::ORANGE);
    EXPECT_EQ(m.localControlValueColor, Style::ORANGE);
    EXPECT_EQ(m.specificReads, 0);

    // Out-of-range values are kept (16 bits for the skin) and no "qzshared" changes nothing.
    root = parse(R"({"qzshared": {"localStyle": 75537}})");
    m.dataFromJson(root);
    json_decref(root);
    EXPECT_EQ(m.localStyle, static_cast<Style::Style>(75537 & 0xFFFF));
    root = parse(R"({"modulespecific": [1, 2]})");
    m.dataFromJson(root);
    json_decref(root);
    EXPECT_EQ(m.localStyle, static_cast<Style::Style>(75537 & 0xFFFF));
    EXPECT_EQ(m.specificReads, 1);
    EXPECT_EQ(m.lastSpecificRead, "[1,2]");
}

TEST(QZModuleState, TheModulesOwnObjectRoundTrips) {
    TestQZModule m(false);
    m.specificToWrite = parse(R"({"clockStyle": 1})");
    m.isCoupledToGlobalStyle = false;
    m.localStyle = Style::MID;
    json_t* root = m.dataToJson();
    json_decref(m.specificToWrite);
    TestQZModule restored(false);
    restored.dataFromJson(root);
    json_decref(root);
    EXPECT_EQ(restored.lastSpecificRead, R"({"clockStyle":1})");
    EXPECT_FALSE(restored.isCoupledToGlobalStyle);
    EXPECT_EQ(restored.localStyle, Style::MID);
}

TEST(QZModuleSampleRate, AClocklessModuleRunsAtOneBpm) {
    TestQZModule m;
    EXPECT_EQ(m.tempoBPM, 1.f);
    EXPECT_FLOAT_EQ(m.storage->tempoSyncRatio, 1.f / 120.f);
    EXPECT_FLOAT_EQ(m.storage->tempoSyncRatioInv, 120.f);
    EXPECT_EQ(m.sampleRateChanges, 1);

    rack::engine::Module::SampleRateChangeEvent e;
    e.sampleRate = 96000.f;
    e.sampleTime = 1.f / 96000.f;
    m.onSampleRateChange(e);
    EXPECT_EQ(m.storage->sampleRate, 96000.f);
    EXPECT_EQ(m.sampleRateChanges, 2);
}

TEST(QZModuleSampleRate, AModuleWithoutStorageIgnoresRateChanges) {
    qztest::LogRecorder log;
    TestQZModule m(false);
    m.onSampleRateChange();
    EXPECT_EQ(m.sampleRateChanges, 0);
    EXPECT_EQ(m.tempoBPM, -1.f);
    EXPECT_EQ(log.count("Instance:"), 0);
}
