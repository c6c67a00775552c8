#pragma once
#include <cstdint>

namespace rack::engine {

struct Module;

/** A patch cable from an output to an input. */
struct Cable {
    int64_t id = -1;
    Module* outputModule = nullptr;
    int outputId = -1;
    Module* inputModule = nullptr;
    int inputId = -1;
};

}  // namespace rack::engine
