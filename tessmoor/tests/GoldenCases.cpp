// The models Tessmoor's golden test runs, with the data states each loads in turn; the test itself
// is the host's shared golden test source.
#include <zazivi/testing/GoldenOutput.hpp>

std::vector<zazivi::testing::GoldenCase> zazivi::testing::pluginGoldenCases() {
    return {
        GoldenCase{
            "Corvath",
            {R"({"energized_channel0": 1, "energized_channel1": 0, "energized_channel2": 1, "energized_channel3": 1})"}},
        GoldenCase{"Gorvine", {}}, GoldenCase{"Thalk", {}}};
}
