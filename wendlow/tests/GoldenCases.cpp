// The models Wendlow's golden test runs, with the data states each loads in turn; the test itself
// is the host's shared golden test source.
#include <zazivi/testing/GoldenOutput.hpp>

std::vector<zazivi::testing::GoldenCase> zazivi::testing::pluginGoldenCases() {
    return {
        GoldenCase{"spoolwick-seq", {}},
        GoldenCase{
            "spoolwick-evo",
            {R"({"noteActiveL": [true, false, true, false, true, true, false, true, false, true, false, true],
                                      "noteActiveR": [true, false, false, true, false, false, true, false, false, true, false, false],
                                      "phraseActive": [true, true, false, true], "mutationEngine": 1})",
             R"({"noteActiveL": [false, true, false, false, false, false, false, true, false, false, false, false],
                                      "phraseActive": [false, true, true, true], "mutationEngine": 2})"}}};
}
