// The models KalvernSpindrel's golden test runs, with the data states each loads in turn; the test
// itself is the host's shared golden test source.
#include <zazivi/testing/GoldenOutput.hpp>

std::vector<zazivi::testing::GoldenCase> zazivi::testing::pluginGoldenCases() {
    return {
        GoldenCase{"Kalvern_Spindrel_Ulvane",
                   {R"({"beat": 1, "eoc": 1, "randomization_mask": 255})",
                    R"({"beat": 2, "eoc": 2, "randomization_mask": 7})"}},
        GoldenCase{
            "Kalvern_Spindrel_Multane",
            {R"({"beat": 1, "eoc": 0, "sync_cv": 0, "length_cv": 0, "hits_cv": 0, "shift_cv": 0, "variation_cv": 0,
                        "random_cv": 0, "randomization_mask": 63, "active_channel_id": 0,
                        "channels": [{"length": 16.0, "hits": 0.25, "shift": 0.0, "variation": 0.0, "reverse": false, "invert": false},
                                     {"length": 12.0, "hits": 0.42, "shift": 2.0, "variation": 0.5, "reverse": false, "invert": false},
                                     {"length": 7.0, "hits": 0.43, "shift": 0.0, "variation": 1.0, "reverse": true, "invert": false},
                                     {"length": 5.0, "hits": 0.4, "shift": 1.0, "variation": 0.0, "reverse": false, "invert": true}]})",
             R"({"beat": 2, "eoc": 1, "sync_cv": 1, "length_cv": 1, "hits_cv": 0, "shift_cv": 1, "variation_cv": 0,
                        "random_cv": 1, "randomization_mask": 21, "active_channel_id": 2,
                        "channels": [{"length": 3.0, "hits": 0.9, "shift": 1.0, "variation": 0.2, "reverse": true, "invert": true},
                                     {"length": 32.0, "hits": 0.1, "shift": 5.0, "variation": 0.7, "reverse": false, "invert": true},
                                     {"length": 9.0, "hits": 0.6, "shift": 3.0, "variation": 0.0, "reverse": false, "invert": false},
                                     {"length": 1.0, "hits": 1.0, "shift": 0.0, "variation": 0.3, "reverse": true, "invert": false}]})"}}};
}
