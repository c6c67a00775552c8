#include "BeatGenerator.hpp"

#include <iterator>

bool beatModePulse(bool pulse, bool) {
    return pulse;
}
bool beatModeGate(bool pulse, bool beat) {
    return beat && !pulse;
}
bool beatModeHold(bool, bool beat) {
    return beat;
}

std::vector<std::string> BeatMode::getOptions() const {
    std::vector<std::string> names;
    for (const BeatModeOption& option : beat_mode_options) names.emplace_back(option.name);
    return names;
}

json_t* BeatMode::dataToJson() const {
    return json_integer(index);
}

void BeatMode::dataFromJson(json_t* value) {
    if (!json_is_integer(value)) return;
    const json_int_t v = json_integer_value(value);
    if (v >= 0 && v < static_cast<json_int_t>(std::size(beat_mode_options))) index = static_cast<uint8_t>(v);
}

void BeatGenerator::update(bool beat) {
    beat_ = beat;
    if (beat && timer_ < kPulseSeconds) timer_ = kPulseSeconds;
}

bool BeatGenerator::process(const BeatMode& mode, float sampleTime) {
    const bool pulse = timer_ > 0.f;
    if (pulse) timer_ -= sampleTime;
    // The index is written by the menu; an out-of-range byte would otherwise read past the table.
    const uint8_t index = mode.index < std::size(beat_mode_options) ? mode.index : 0;
    return beat_mode_options[index].decide(pulse, beat_);
}
