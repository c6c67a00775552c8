#include "plugin.hpp"

// The order is the order of the stored codes and must not be sorted.
const std::vector<std::string> kQualityNames{"Bright digital", "Cold digital", "Sunny tape",
                                             "Scorched cassette"};
