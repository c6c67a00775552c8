#include "EOCGenerator.hpp"

#include <iterator>

bool eocModeOnRepeat(bool first, bool, bool previousLast) {
    return first && previousLast;
}
bool eocModeFirst(bool first, bool, bool) {
    return first;
}
bool eocModeLast(bool, bool last, bool) {
    return last;
}

std::vector<std::string> EOCMode::getOptions() const {
    std::vector<std::string> names;
    for (const EOCModeOption& option : eoc_mode_options) names.emplace_back(option.name);
    return names;
}

json_t* EOCMode::dataToJson() const {
    return json_integer(index);
}

void EOCMode::dataFromJson(json_t* value) {
    if (!json_is_integer(value)) return;
    const json_int_t v = json_integer_value(value);
    if (v >= 0 && v < static_cast<json_int_t>(std::size(eoc_mode_options))) index = static_cast<uint8_t>(v);
}

bool EOCGenerator::update(const EOCMode& mode, bool first, bool last) {
    const uint8_t index = mode.index < std::size(eoc_mode_options) ? mode.index : 0;
    const bool fired = eoc_mode_options[index].decide(first, last, previousLast_);
    if (fired && timer_ < kPulseSeconds) timer_ = kPulseSeconds;
    previousLast_ = last;
    return fired;
}

bool EOCGenerator::process(float sampleTime) {
    if (timer_ > 0.f) {
        timer_ -= sampleTime;
        return true;
    }
    return false;
}
