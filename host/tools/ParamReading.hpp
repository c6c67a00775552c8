#pragma once
// How a parameter's value reads on the panel, as `info` and `menu` print it: only once the module
// has run with the value. A module hands its knobs to its engine once a block, and a second text (a
// period, a note) reads what the engine holds, so a module that never ran reads its start values.
#include <rack/engine/ParamQuantity.hpp>

#include <cstdint>
#include <string>

namespace zazivi::tools {

// Frames the module runs after values are set before they are read.
constexpr int64_t kSettleFrames = 512;

// A display text may span lines ("0.00\n62.50 ms @ 0v"); a printed line shows its lines joined.
inline std::string oneLine(std::string text) {
    for (size_t at = text.find_first_of("\r\n"); at != std::string::npos;
         at = text.find_first_of("\r\n", at)) {
        size_t end = text.find_first_not_of("\r\n", at);
        text.replace(at, (end == std::string::npos ? text.size() : end) - at, " / ");
        at += 3;
    }
    return text;
}

// The quantity's display text and its unit, as the panel shows them now.
inline std::string reading(rack::engine::ParamQuantity& q) {
    return oneLine(q.getDisplayValueString()) + q.getUnit();
}

}  // namespace zazivi::tools
