// Every model's outputs over its test patch, and the demo patch's, bit for bit as recorded: the
// modules may be made faster, never different. Record anew with ZAZIVI_RECORD_GOLDEN=1 only when an
// output is meant to change.
//
// One source for every plug-in's golden test: zazivi_golden_test in cmake/ZaziviPlugin.cmake builds
// it with the plug-in's slug, folder and demo patch, beside the plug-in's tests/GoldenCases.cpp.
#include <zazivi/testing/GoldenOutput.hpp>

#include <gtest/gtest.h>

#include <string>

using zazivi::testing::BuiltPlugin;
using zazivi::testing::GoldenCase;

namespace {

const BuiltPlugin& plugin() {
    static BuiltPlugin built(ZAZIVI_GOLDEN_PLUGIN);
    return built;
}

std::string golden(const std::string& name) {
    return std::string(ZAZIVI_GOLDEN_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, TestPatchMatchesTheRecording) {
    EXPECT_EQ(zazivi::testing::matchGoldenCase(plugin(), GetParam(), golden(GetParam().model)), "");
}

INSTANTIATE_TEST_SUITE_P(Models, GoldenOutput, ::testing::ValuesIn(zazivi::testing::pluginGoldenCases()),
                         [](const auto& info) { return zazivi::testing::goldenCaseName(info.param); });

TEST(GoldenOutput, DemoPatchMatchesTheRecording) {
    EXPECT_EQ(plugin().runPatch(ZAZIVI_GOLDEN_DEMO_PATCH, 3 * 48000).matchFile(golden("demo")), "");
}

}  // namespace
