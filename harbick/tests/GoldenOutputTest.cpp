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
    static BuiltPlugin built("Harbick");
    return built;
}

std::string golden(const std::string& name) {
    return std::string(HARBICK_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, TestPatchMatchesTheRecording) {
    EXPECT_EQ(zazivi::testing::matchGoldenCase(plugin(), GetParam(), golden(GetParam().model)), "");
}

INSTANTIATE_TEST_SUITE_P(Models, GoldenOutput,
                         ::testing::Values(GoldenCase{
                             "cadrel",
                             {R"({"laneEnabled": [true, false, true, false, true, true]})",
                              R"({"laneEnabled": [false, true, false, true, false, false]})"}}),
                         [](const auto& info) { return zazivi::testing::goldenCaseName(info.param); });

TEST(GoldenOutput, DemoPatchMatchesTheRecording) {
    const std::string patch = std::string(HARBICK_SOURCE_DIR) + "/../examples/harbick.json";
    EXPECT_EQ(plugin().runPatch(patch, 3 * 48000).matchFile(golden("demo")), "");
}

}  // namespace
