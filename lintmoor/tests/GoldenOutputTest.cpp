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
    static BuiltPlugin built("Lintmoor");
    return built;
}

std::string golden(const std::string& name) {
    return std::string(LINTMOOR_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, TestPatchMatchesTheRecording) {
    EXPECT_EQ(zazivi::testing::matchGoldenCase(plugin(), GetParam(), golden(GetParam().model)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Models, GoldenOutput,
    ::testing::Values(
        GoldenCase{"QuantizerSequencer4", {}}, GoldenCase{"QuantizerSequencer", {}},
        GoldenCase{"QuantizerSequencer16", {}}, GoldenCase{"ZolvoLFO", {}}, GoldenCase{"Glimsy", {}},
        GoldenCase{"Fennick", {}},
        GoldenCase{
            "Tarnwail",
            {R"({"channels": [{"wave": 1, "quantize": true, "sequencer": false, "sequence": []},
                                                   {"wave": 5, "quantize": false, "sequencer": true, "sequence": [0, 0.5, -1.25, 2]},
                                                   {"wave": 3, "quantize": true, "sequencer": false, "sequence": []},
                                                   {"wave": 1, "quantize": false, "sequencer": false, "sequence": []}]})",
             R"({"channels": [{"wave": 5, "quantize": false, "sequencer": true, "sequence": [0, 1, 0.25]},
                                                   {"wave": 2, "quantize": true, "sequencer": false, "sequence": []},
                                                   {"wave": 4, "quantize": false, "sequencer": true, "sequence": [0, -0.5]},
                                                   {"wave": 4, "quantize": true, "sequencer": true, "sequence": [0, 0.75, 1.5]}]})",
             R"({"channels": [{"wave": 0, "quantize": false, "sequencer": false, "sequence": []},
                                                   {"wave": 1, "quantize": false, "sequencer": false, "sequence": []},
                                                   {"wave": 5, "quantize": false, "sequencer": false, "sequence": []},
                                                   {"wave": 2, "quantize": false, "sequencer": false, "sequence": []}]})",
             R"({"channels": [{"wave": 3}, {"wave": 4}, {"wave": 0}, {"wave": 3}]})",
             R"({"channels": [{"wave": 2}, {"wave": 3}, {"wave": 5}, {"wave": 5}]})"}},
        GoldenCase{
            "TarnwailKnobs",
            {R"({"channels": [{"quantize": true}, {"quantize": false}, {"quantize": true}, {"quantize": true}]})"}}),
    [](const auto& info) { return zazivi::testing::goldenCaseName(info.param); });

TEST(GoldenOutput, DemoPatchMatchesTheRecording) {
    const std::string patch = std::string(LINTMOOR_SOURCE_DIR) + "/../examples/lintmoor.json";
    EXPECT_EQ(plugin().runPatch(patch, 3 * 48000).matchFile(golden("demo")), "");
}

}  // namespace
