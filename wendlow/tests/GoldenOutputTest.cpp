// Every model's outputs over its test patch, and the demo patch's, bit for bit as recorded: the
// modules may be made faster, never different. Record anew with ZAZIVI_RECORD_GOLDEN=1 only when an
// output is meant to change.
#include <zazivi/testing/GoldenOutput.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zazivi::testing::BuiltPlugin;
using zazivi::testing::GoldenCase;

namespace {

const BuiltPlugin& plugin() {
    static BuiltPlugin built("Wendlow");
    return built;
}

std::string golden(const std::string& name) {
    return std::string(WENDLOW_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, TestPatchMatchesTheRecording) {
    EXPECT_EQ(zazivi::testing::matchGoldenCase(plugin(), GetParam(), golden(GetParam().model)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Models, GoldenOutput,
    ::testing::Values(
        GoldenCase{"spoolwick-seq", {}},
        GoldenCase{
            "spoolwick-evo",
            {R"({"noteActiveL": [true, false, true, false, true, true, false, true, false, true, false, true],
                                      "noteActiveR": [true, false, false, true, false, false, true, false, false, true, false, false],
                                      "phraseActive": [true, true, false, true], "mutationEngine": 1})",
             R"({"noteActiveL": [false, true, false, false, false, false, false, true, false, false, false, false],
                                      "phraseActive": [false, true, true, true], "mutationEngine": 2})"}}),
    [](const auto& info) { return zazivi::testing::goldenCaseName(info.param); });

TEST(GoldenOutput, DemoPatchMatchesTheRecording) {
    const std::string patch = std::string(WENDLOW_SOURCE_DIR) + "/../examples/wendlow.json";
    EXPECT_EQ(plugin().runPatch(patch, 3 * 48000).matchFile(golden("demo")), "");
}

}  // namespace
