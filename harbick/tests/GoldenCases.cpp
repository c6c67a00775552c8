// The models Harbick's golden test runs, with the data states each loads in turn; the test itself
// is the host's shared golden test source.
#include <zazivi/testing/GoldenOutput.hpp>

std::vector<zazivi::testing::GoldenCase> zazivi::testing::pluginGoldenCases() {
    return {GoldenCase{"cadrel",
                       {R"({"laneEnabled": [true, false, true, false, true, true]})",
                        R"({"laneEnabled": [false, true, false, true, false, false]})"}}};
}
