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
    static BuiltPlugin built("Tessmoor");
    return built;
}

std::string golden(const std::string& name) {
    return std::string(TESSMOOR_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, TestPatchMatchesTheRecording) {
    EXPECT_EQ(zazivi::testing::matchGoldenCase(plugin(), GetParam(), golden(GetParam().model)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Models, GoldenOutput,
    ::testing::Values(
        GoldenCase{
            "Corvath",
            {R"({"energized_channel0": 1, "energized_channel1": 0, "energized_channel2": 1, "energized_channel3": 1})"}},
        GoldenCase{"Gorvine", {}}, GoldenCase{"Thalk", {}}),
    [](const auto& info) { return zazivi::testing::goldenCaseName(info.param); });

TEST(GoldenOutput, DemoPatchMatchesTheRecording) {
    const std::string patch = std::string(TESSMOOR_SOURCE_DIR) + "/../examples/tessmoor.json";
    EXPECT_EQ(plugin().runPatch(patch, 3 * 48000).matchFile(golden("demo")), "");
}

}  // namespace
