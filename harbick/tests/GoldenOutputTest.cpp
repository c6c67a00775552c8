// Every model's outputs over its test patch, and the demo patch's, bit for bit as recorded: the
// modules may be made faster, never different. Record anew with ZAZIVI_RECORD_GOLDEN=1 only when an
// output is meant to change.
#include <zazivi/testing/GoldenOutput.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using zazivi::testing::BuiltPlugin;
using zazivi::testing::TestPatch;

namespace {

const BuiltPlugin& plugin() {
    static BuiltPlugin built("Harbick");
    return built;
}

std::string golden(const std::string& name) {
    return std::string(HARBICK_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

struct GoldenCase {
    const char* model;
    std::vector<std::string> dataStates;  // module data loaded in turn while the patch runs
};

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, TestPatchMatchesTheRecording) {
    const GoldenCase& c = GetParam();
    rack::plugin::Model* model = plugin().model(c.model);
    ASSERT_NE(model, nullptr);
    TestPatch patch;
    patch.dataStates = c.dataStates;
    EXPECT_EQ(zazivi::testing::runTestPatch(*model, patch).matchFile(golden(c.model)), "");
}

INSTANTIATE_TEST_SUITE_P(Models, GoldenOutput,
                         ::testing::Values(GoldenCase{
                             "cadrel",
                             {R"({"laneEnabled": [true, false, true, false, true, true]})",
                              R"({"laneEnabled": [false, true, false, true, false, false]})"}}),
                         [](const auto& info) {
                             std::string name = info.param.model;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(GoldenOutput, DemoPatchMatchesTheRecording) {
    const std::string patch = std::string(HARBICK_SOURCE_DIR) + "/../examples/harbick.json";
    EXPECT_EQ(plugin().runPatch(patch, 3 * 48000).matchFile(golden("demo")), "");
}

}  // namespace
