// The models Lintmoor's golden test runs, with the data states each loads in turn; the test itself
// is the host's shared golden test source.
#include <zazivi/testing/GoldenOutput.hpp>

std::vector<zazivi::testing::GoldenCase> zazivi::testing::pluginGoldenCases() {
    return {
        GoldenCase{"QuantizerSequencer4", {}},
        GoldenCase{"QuantizerSequencer", {}},
        GoldenCase{"QuantizerSequencer16", {}},
        GoldenCase{"ZolvoLFO", {}},
        GoldenCase{"Glimsy", {}},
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
            {R"({"channels": [{"quantize": true}, {"quantize": false}, {"quantize": true}, {"quantize": true}]})"}}};
}
